/*
 * Copies a rectangle of one 8- or 16-bit world into a rectangle of another, converting depth per
 * pixel. PFp_PlanCopy validates both worlds, resolves the rectangles and classifies the copy as
 * one of three kinds. Nothing copies nothing; Direct is used when both rectangles have the same
 * size, with the area clipped so source and destination stay inside their worlds; Scaled covers
 * every other case. PFp_CopyDirect moves Direct plans as one block or row by row, and
 * PF_CopyBits_Draft_Static resamples Scaled plans by nearest pixel. PFp_FillCopyFuncs installs the
 * draft implementation and two HQ ones in the PFp_Std() table, through which the public
 * PF_CopyBits* entries call; PF_ChannelCopy reuses the same plan.
 */
#include "PF_World.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PF/indep/PFp_Copy.h"
#include "PF/indep/PFp_Kernels.h"
#include "PF/indep/PFp_Std.h"

namespace {

/* A rectangle that copies nothing: empty, starting at or beyond the world's right or bottom
 * edge, or ending at or before its left or top edge. */
bool CopiesNothing(const M_LRect &r, const PF_LayerDef &world)
{
	return PFp_IsEmpty(r) || r.left >= world.width || r.top >= world.height || r.right < 1 ||
	       r.bottom < 1;
}

int32_t Width(const M_LRect &r)
{
	return r.right - r.left;
}
int32_t Height(const M_LRect &r)
{
	return r.bottom - r.top;
}

/* Equal sizes: the source area inside src whose image (shifted by the rectangles' offset) lies
 * inside dst. */
void PlanDirect(const PF_LayerDef &src, const PF_LayerDef &dst, PFp_CopyPlan *plan)
{
	// Offset taking a source pixel to its destination pixel.
	const int32_t dx = plan->dstRect.left - plan->srcRect.left;
	const int32_t dy = plan->dstRect.top - plan->srcRect.top;
	M_LRect s = PFp_ClipToWorld(src, plan->srcRect);
	// Example: with src 100 and dst 50 pixels wide, copying the whole source to a 100-wide
	// rectangle starting at dst column 10 gives dx = 10. Right then becomes min(100, 40) = 40, and
	// dstArea spans columns 10 to 50. A negative dx likewise raises the left edge to -dx.
	s.left = std::max(s.left, -dx);
	s.top = std::max(s.top, -dy);
	s.right = std::min(s.right, dst.width - dx);
	s.bottom = std::min(s.bottom, dst.height - dy);
	// An empty intersection leaves kind as PFp_PlanCopy reset it, so nothing is copied.
	if (PFp_IsEmpty(s))
		return;
	plan->kind = PFp_CopyPlan::Direct;
	plan->srcArea = s;
	// M_LRect fields run top, left, bottom, right.
	plan->dstArea = M_LRect{s.top + dy, s.left + dx, s.bottom + dy, s.right + dx};
}

/* Rows of one depth may overlap (a rectangle moved within one world): when the destination lies
 * after the source in memory, the rows go from the last to the first. */
template <typename S, typename D>
void CopyRows(const PF_LayerDef &src, const PF_LayerDef &dst, const PFp_CopyPlan &plan)
{
	const int32_t count = Width(plan.srcArea);
	const int32_t height = Height(plan.srcArea);
	const auto first = reinterpret_cast<uintptr_t>(
		PFp_PixelAt<S>(src, plan.srcArea.left, plan.srcArea.top));
	const auto target = reinterpret_cast<uintptr_t>(
		PFp_PixelAt<D>(dst, plan.dstArea.left, plan.dstArea.top));
	// Reverse row order is used only for same-depth copies whose destination starts later in
	// memory, so each row is read before a row written earlier can overwrite it. Within a row,
	// memmove covers overlap.
	const bool backwards = std::is_same_v<S, D> && target > first;
	for (int32_t i = 0; i < height; ++i) {
		const int32_t y = backwards ? height - 1 - i : i;
		const S *in = PFp_PixelAt<S>(src, plan.srcArea.left, plan.srcArea.top + y);
		D *out = PFp_PixelAt<D>(dst, plan.dstArea.left, plan.dstArea.top + y);
		if constexpr (std::is_same_v<S, PF_Pixel8> && std::is_same_v<D, PF_Pixel16>)
			PFp_CopyRow8To16(count, in, out);
		else if constexpr (std::is_same_v<S, PF_Pixel16> && std::is_same_v<D, PF_Pixel8>)
			PFp_CopyRow16To8(count, in, out);
		else
			std::memmove(out, in, static_cast<size_t>(count) * sizeof(S));
	}
}

/* Whole worlds of one depth whose rows hold no padding move as one block. */
bool MoveAsOneBlock(const PF_LayerDef &src, const PF_LayerDef &dst, const PFp_CopyPlan &plan)
{
	// Bytes in one unpadded row.
	const int32_t rowBytes = src.width * PFp_PixelBytes(src);
	// A whole-source area with equal world sizes survives PlanDirect's clipping only at zero
	// offset. Source and destination then line up byte for byte, and one memmove covers every row.
	return PFp_IsDeep(src) == PFp_IsDeep(dst) && src.width == dst.width &&
	       src.height == dst.height && Width(plan.srcArea) == src.width &&
	       Height(plan.srcArea) == src.height && src.row_bytes == rowBytes &&
	       dst.row_bytes == rowBytes;
}

template <typename P>
P Convert(const PF_Pixel8 &p)
{
	if constexpr (std::is_same_v<P, PF_Pixel8>)
		return p;
	else
		return PFp_Pixel8To16(p);
}

template <typename P>
P Convert(const PF_Pixel16 &p)
{
	if constexpr (std::is_same_v<P, PF_Pixel16>)
		return p;
	else
		return PFp_Pixel16To8(p);
}

/* Scales by the nearest source pixel. */
template <typename S, typename D>
void ScaleNearest(const PF_LayerDef &src, const PF_LayerDef &dst, const PFp_CopyPlan &plan)
{
	const M_LRect &s = plan.srcRect;
	const M_LRect &d = plan.dstRect;
	const M_LRect &area = plan.dstArea;
	// Source columns depend only on the destination column, so they are computed once and reused
	// for every row.
	std::vector<int32_t> columns(Width(area));
	for (int32_t x = area.left; x < area.right; ++x)
		columns[x - area.left] = PFp_NearestSource(x - d.left, Width(d), s.left, Width(s), src.width);
	for (int32_t y = area.top; y < area.bottom; ++y) {
		const int32_t sy = PFp_NearestSource(y - d.top, Height(d), s.top, Height(s), src.height);
		// Row start; columns[] holds absolute source x values.
		const S *in = PFp_PixelAt<S>(src, 0, sy);
		D *out = PFp_PixelAt<D>(dst, area.left, y);
		for (size_t i = 0; i < columns.size(); ++i)
			out[i] = Convert<D>(in[columns[i]]);
	}
}

} // namespace

int32_t PFp_NearestSource(int32_t d, int32_t dstLen, int32_t srcStart, int32_t srcLen,
                          int32_t limit)
{
	// Maps the centre of destination pixel d into the source, in 64 bits. With dstLen 4 and srcLen
	// 2, d = 0..3 gives offsets 0, 0, 1, 1, doubling each source pixel.
	const int64_t offset = (2 * int64_t{d} + 1) * srcLen / (2 * int64_t{dstLen});
	// Clamping to 0..limit-1 makes a source rectangle reaching outside its world repeat the edge
	// pixels.
	return static_cast<int32_t>(std::clamp<int64_t>(srcStart + offset, 0, limit - 1));
}

ErrCode PFp_PlanCopy(const M_Rect *srcRect, const PF_LayerDef *src, const M_Rect *dstRect,
                     const PF_LayerDef *dst, int32_t site, PFp_CopyPlan *plan)
{
	*plan = PFp_CopyPlan{};
	// The plan was reset above, so every early return hands back the reset plan.
	if (ErrCode err = PFp_CheckWorld(src, site, VT_ErrBadParam))
		return err;
	if (ErrCode err = PFp_CheckWorld(dst, site, VT_ErrBadParam))
		return err;
	plan->srcRect = PFp_RectOrWhole(*src, srcRect);
	plan->dstRect = PFp_RectOrWhole(*dst, dstRect);
	// Rectangles lying wholly off their worlds end planning with the reset plan.
	if (CopiesNothing(plan->srcRect, *src) || CopiesNothing(plan->dstRect, *dst))
		return VT_ErrNone;
	if (Width(plan->srcRect) == Width(plan->dstRect) &&
	    Height(plan->srcRect) == Height(plan->dstRect)) {
		PlanDirect(*src, *dst, plan);
		return VT_ErrNone;
	}
	// Scaled plans leave srcArea unset because ScaleNearest clamps source positions itself;
	// dstArea is just dstRect clipped to dst.
	plan->kind = PFp_CopyPlan::Scaled;
	plan->dstArea = PFp_ClipToWorld(*dst, plan->dstRect);
	return VT_ErrNone;
}

void PFp_CopyDirect(const PF_LayerDef &src, const PF_LayerDef &dst, const PFp_CopyPlan &plan)
{
	// Only whole, unpadded, same-size, same-depth worlds take the single-block move; everything
	// else goes row by row with depth conversion.
	if (MoveAsOneBlock(src, dst, plan)) {
		std::memmove(dst.data, src.data, static_cast<size_t>(src.row_bytes) * src.height);
		return;
	}
	const bool srcDeep = PFp_IsDeep(src);
	const bool dstDeep = PFp_IsDeep(dst);
	if (srcDeep && dstDeep)
		CopyRows<PF_Pixel16, PF_Pixel16>(src, dst, plan);
	else if (srcDeep)
		CopyRows<PF_Pixel16, PF_Pixel8>(src, dst, plan);
	else if (dstDeep)
		CopyRows<PF_Pixel8, PF_Pixel16>(src, dst, plan);
	else
		CopyRows<PF_Pixel8, PF_Pixel8>(src, dst, plan);
}

ErrCode PF_CopyBits_Draft_Static(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                 const M_Rect *dstRect, PF_LayerDef *dst)
{
	PFp_CopyPlan plan;
	if (ErrCode err = PFp_PlanCopy(srcRect, src, dstRect, dst, PFp_SiteCopyDraft, &plan))
		return err;
	if (plan.kind == PFp_CopyPlan::Nothing)
		return VT_ErrNone;
	if (plan.kind == PFp_CopyPlan::Direct) {
		PFp_CopyDirect(*src, *dst, plan);
		return VT_ErrNone;
	}
	const bool srcDeep = PFp_IsDeep(*src);
	const bool dstDeep = PFp_IsDeep(*dst);
	if (srcDeep && dstDeep)
		ScaleNearest<PF_Pixel16, PF_Pixel16>(*src, *dst, plan);
	else if (srcDeep)
		ScaleNearest<PF_Pixel16, PF_Pixel8>(*src, *dst, plan);
	else if (dstDeep)
		ScaleNearest<PF_Pixel8, PF_Pixel16>(*src, *dst, plan);
	else
		ScaleNearest<PF_Pixel8, PF_Pixel8>(*src, *dst, plan);
	return VT_ErrNone;
}

// Calls the draft implementation directly, not through the PFp_Std() table.
ErrCode PF_CopyBits2_LO_Straight(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                 const M_Rect *dstRect, PF_LayerDef *dst)
{
	return PF_CopyBits_Draft_Static(ref, srcRect, src, dstRect, dst);
}

ErrCode PF_CopyBits_Draft(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                          const M_Rect *dstRect, PF_LayerDef *dst)
{
	return PFp_Std().copy_bits_draft(ref, srcRect, src, dstRect, dst);
}

ErrCode PF_CopyBits_HQ_Straight(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                const M_Rect *dstRect, PF_LayerDef *dst)
{
	return PFp_Std().copy_bits_hq_straight(ref, srcRect, src, dstRect, dst);
}

ErrCode PF_CopyBits_HQ_Premul(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                              const M_Rect *dstRect, PF_LayerDef *dst)
{
	return PFp_Std().copy_bits_hq_premul(ref, srcRect, src, dstRect, dst);
}

void PFp_FillCopyFuncs(PFp_StdFuncs *std)
{
	// Fills the three copy entries of the table that the public PF_CopyBits* functions call
	// through.
	std->copy_bits_draft = PF_CopyBits_Draft_Static;
	std->copy_bits_hq_straight = PF_CopyBits_HQ_Straight_Static;
	std->copy_bits_hq_premul = PF_CopyBits_HQ_Premul_Static;
}
