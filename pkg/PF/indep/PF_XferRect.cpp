/*
 * Transfers a rectangle of one world onto another through a mode's row kernel. PF_TransferRect
 * calls the installed transfer_rect, by default PF_TransferRect_S. That function checks its
 * arguments, uses PFp_XferPlace to clip the source rect, placed at (x, y), against both worlds,
 * clears outside the placement for stencil modes, and runs TransferRows at the worlds' depth. An
 * optional mask is sampled row by row into scratch as alpha-only pixels. A field of 1 or 2 limits
 * the work to even or odd rows, and a progress callback found in the effect reference can stop the
 * transfer.
 */
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Std.h"
#include "PF/indep/PFp_XferFuncs.h"
#include "U.h"

#include <algorithm>
#include <cstring>

namespace {

// ProgressOf trusts an effect reference only when its head carries this mark.
constexpr int16_t kEffectRefMark = 16025;
// Progress is reported once every this many processed rows.
constexpr int32_t kProgressRows = 128;
// After each row, this step times that row's number is added to the dissolve seed, so successive
// rows start from different states.
constexpr uint32_t kRowSeedStep = 12281;

/* The head of an effect reference: itself, its abort and progress callbacks, its mark. */
struct EffectRefHead {
	void *self;
	void *abort;
	PF_ProgressFunc progress;
	int16_t mark;
};

PF_ProgressFunc ProgressOf(PF_ProgPtr ref)
{
	// A null or unrecognised reference simply means no progress reports.
	if (ref == nullptr)
		return nullptr;
	const EffectRefHead *head = static_cast<const EffectRefHead *>(ref);
	// The head must point to itself and carry the mark before its progress callback is used.
	if (head->self != ref || head->mark != kEffectRefMark)
		return nullptr;
	return head->progress;
}

bool InField(int32_t field, int32_t y)
{
	// A field of 1 keeps even rows and 2 keeps odd rows; any other value keeps all rows.
	if (field == 1)
		return (y & 1) == 0;
	if (field == 2)
		return (y & 1) != 0;
	return true;
}

int32_t FieldRows(int32_t field, int32_t top, int32_t bottom)
{
	int32_t n = 0;
	for (int32_t y = top; y < bottom; ++y)
		n += InField(field, y) ? 1 : 0;
	return n;
}

template <typename P>
void ClearSpan(PF_LayerDef &world, int32_t y, int32_t left, int32_t right)
{
	// An empty span clears nothing, so a covered rect that reaches a world edge leaves nothing to
	// clear on that side.
	if (right > left)
		std::memset(PFp_PixelAt<P>(world, left, y), 0, static_cast<size_t>(right - left) * sizeof(P));
}

/* The stencil modes cut the destination away wherever the source does not reach. */
template <typename P>
void ClearOutside(PF_LayerDef &dst, const M_LRect &covered, int32_t field)
{
	// Rows outside the field are left alone, so the other field keeps its pixels.
	for (int32_t y = 0; y < dst.height; ++y) {
		if (!InField(field, y))
			continue;
		if (y < covered.top || y >= covered.bottom) {
			ClearSpan<P>(dst, y, 0, dst.width);
			continue;
		}
		ClearSpan<P>(dst, y, 0, covered.left);
		ClearSpan<P>(dst, y, covered.right, dst.width);
	}
}

int32_t MaskAlpha8(const PF_LayerDef &mask, int32_t x, int32_t y)
{
	// A 16-bit alpha maps to 8 bits with rounding: 32768 gives (32768 × 255 + 16384) >> 15 = 255.
	if (PFp_IsDeep(mask))
		return (PFp_PixelAt<PF_Pixel16>(mask, x, y)->alpha * 255 + 16384) >> 15;
	return PFp_PixelAt<PF_Pixel8>(mask, x, y)->alpha;
}

int32_t MaskAlpha16(const PF_LayerDef &mask, int32_t x, int32_t y)
{
	if (PFp_IsDeep(mask))
		return PFp_PixelAt<PF_Pixel16>(mask, x, y)->alpha;
	// An 8-bit alpha maps up with rounding: 255 gives (255 × 32768 + 128) / 255 = 32768.
	return (PFp_PixelAt<PF_Pixel8>(mask, x, y)->alpha * 32768 + 128) / 255;
}

/* The mask's alphas under destination pixels left..right - 1 of row y, at the row's depth; 0
 * where the mask does not reach. */
template <typename P>
void PrepareMaskRow(const PF_MaskWorld &mask, int32_t y, int32_t left, int32_t right, P *row)
{
	// The row is zeroed first so that pixels the mask does not cover get alpha 0.
	std::memset(row, 0, static_cast<size_t>(right - left) * sizeof(P));
	// 64-bit arithmetic keeps the subtraction of the origin from overflowing.
	int64_t my = int64_t{y} - mask.origin.v;
	if (my < 0 || my >= mask.mask.height)
		return;
	// Only the overlap of the destination span and the mask's columns is sampled.
	int64_t from = std::max<int64_t>(left, int64_t{mask.origin.h});
	int64_t to = std::min<int64_t>(right, int64_t{mask.origin.h} + mask.mask.width);
	for (int64_t x = from; x < to; ++x) {
		int32_t mx = static_cast<int32_t>(x - mask.origin.h);
		// An 8-byte pixel is the 16-bit kind, so it takes the 16-bit alpha.
		if constexpr (sizeof(P) == 8)
			row[x - left].alpha = static_cast<uint16_t>(MaskAlpha16(mask.mask, mx, static_cast<int32_t>(my)));
		else
			row[x - left].alpha = static_cast<uint8_t>(MaskAlpha8(mask.mask, mx, static_cast<int32_t>(my)));
	}
}

template <typename P>
struct RowKernelOf;
template <>
struct RowKernelOf<PF_Pixel8> {
	static PF_XferRowFunc8 Get(uint32_t mode) { return PFp_Std().xfer.rows8[mode]; }
};
template <>
struct RowKernelOf<PF_Pixel16> {
	static PF_XferRowFunc16 Get(uint32_t mode) { return PFp_Std().xfer.rows16[mode]; }
};

struct TransferJob {
	PF_ProgPtr ref;
	int32_t field;
	const PF_LayerDef *src;
	const PF_TransferDesc *desc;
	const PF_MaskWorld *mask;
	PF_LayerDef *dst;
	PFp_XferPlacement at;
};

template <typename P>
ErrCode TransferRows(const TransferJob &job, void *scratch)
{
	const M_LRect &r = job.at.dst;
	auto kernel = RowKernelOf<P>::Get(job.desc->mode);
	PF_ProgressFunc progress = ProgressOf(job.ref);
	int32_t total = FieldRows(job.field, r.top, r.bottom);
	int32_t count = r.right - r.left;
	P *maskRow = static_cast<P *>(scratch);
	PF_TransferDesc rowDesc = *job.desc;
	// The seed for each row starts at the descriptor's seed plus the rect's left edge.
	rowDesc.seed = job.desc->seed + static_cast<uint32_t>(r.left);
	int32_t done = 0;
	// The seed advances after every row, including rows the field skips, by kRowSeedStep times the
	// row just finished: with top 2, row 3 uses seed + left + 12281 × 2.
	for (int32_t y = r.top; y < r.bottom; rowDesc.seed += kRowSeedStep * static_cast<uint32_t>(y), ++y) {
		if (!InField(job.field, y))
			continue;
		if (job.mask != nullptr)
			PrepareMaskRow<P>(*job.mask, y, r.left, r.right, maskRow);
		// Source rows follow destination rows one for one, starting at srcTop.
		const P *src = PFp_PixelAt<const P>(*job.src, job.at.srcLeft, job.at.srcTop + (y - r.top));
		kernel(&rowDesc, count, src, job.mask != nullptr ? maskRow : nullptr,
		       PFp_PixelAt<P>(*job.dst, r.left, y));
		// Progress is called after processed rows 0, 128, 256 and so on, reporting done + 1 of
		// total. A nonzero answer stops the transfer and is returned, and rows already written
		// stay written.
		if (progress != nullptr && done % kProgressRows == 0) {
			if (ErrCode err = progress(job.ref, done + 1, total))
				return err;
		}
		++done;
	}
	return VT_ErrNone;
}

ErrCode CheckTransferArgs(const PF_LayerDef *src, const PF_TransferDesc *desc,
                          const PF_MaskWorld *mask, const PF_LayerDef *dst)
{
	if (desc == nullptr)
		return PFp_BadParam(PFp_SiteXferRect, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckWorld(src, PFp_SiteXferRect, VT_ErrBadParam))
		return err;
	if (ErrCode err = PFp_CheckWorld(dst, PFp_SiteXferRect, VT_ErrBadParam))
		return err;
	if (mask != nullptr)
		if (ErrCode err = PFp_CheckWorld(&mask->mask, PFp_SiteXferRect, VT_ErrBadParam))
			return err;
	// The kernel takes source and destination of one pixel type, so their depths must match; the
	// mask may differ because each of its pixels is converted.
	if (PFp_IsDeep(*src) != PFp_IsDeep(*dst))
		return PFp_Report(PFp_SiteXferRect, VT_ErrBadParam, PFp_StrTransferDepth);
	if (ErrCode err = PFp_CheckXferMode(desc, PFp_SiteXferRect))
		return err;
	return PFp_CheckTables(PFp_SiteXferRect);
}

} // namespace

ErrCode PF_TransferRect_S(PF_ProgPtr ref, int32_t quality, int32_t qualityFlags, int32_t field,
                          const M_Rect *srcRect, const PF_LayerDef *src, const PF_TransferDesc *desc,
                          const PF_MaskWorld *mask, int32_t x, int32_t y, PF_LayerDef *dst)
{
	if (ErrCode err = CheckTransferArgs(src, desc, mask, dst))
		return err;
	bool deep = PFp_IsDeep(*dst);
	TransferJob job{ref, field, src, desc, mask, dst, PFp_XferPlace(*src, srcRect, x, y, *dst)};
	Ptr scratch = nullptr;
	if (mask != nullptr && !PFp_IsEmpty(job.at.dst)) {
		// One destination-width row, the most PrepareMaskRow can fill for a clipped placement.
		uint32_t rowBytes = static_cast<uint32_t>(dst->width) * (deep ? 8u : 4u);
		scratch = U_AllocatePtr(VT_LOC(VT_PkgPF, PFp_SiteXferRectScratch),
		                        PFp_Str(PFp_StrBlendScratch), rowBytes, 0);
		if (scratch == nullptr)
			return VT_ErrOutOfMemory;
	}
	// The clear runs before the empty check, so a stencil transfer that places nothing clears
	// every row of the destination within the field.
	if (desc->mode == PF_XferMode_StencilAlpha || desc->mode == PF_XferMode_StencilLuma)
		deep ? ClearOutside<PF_Pixel16>(*dst, job.at.dst, field)
		     : ClearOutside<PF_Pixel8>(*dst, job.at.dst, field);
	if (PFp_IsEmpty(job.at.dst))
		return VT_ErrNone;
	// Scratch is freed whether the rows finish or progress stops them early.
	ErrCode err = deep ? TransferRows<PF_Pixel16>(job, scratch) : TransferRows<PF_Pixel8>(job, scratch);
	if (scratch != nullptr)
		U_FreePtr(scratch);
	return err;
}

ErrCode PF_TransferRect(PF_ProgPtr ref, int32_t quality, int32_t qualityFlags, int32_t field,
                        const M_Rect *srcRect, const PF_LayerDef *src, const PF_TransferDesc *desc,
                        const PF_MaskWorld *mask, int32_t x, int32_t y, PF_LayerDef *dst)
{
	return PFp_Std().xfer.transfer_rect(ref, quality, qualityFlags, field, srcRect, src, desc, mask, x,
	                                    y, dst);
}

// Example: a 100 × 100 source with no rect placed at x = -10, y = 5 on a 50 × 50 destination gives
// the destination rect top 5, left 0, bottom 50, right 50, with srcLeft 10 and srcTop 0. The
// arithmetic is 64-bit so offsets cannot overflow, and an empty result leaves the placement
// zeroed.
PFp_XferPlacement PFp_XferPlace(const PF_LayerDef &src, const M_Rect *srcRect, int32_t x, int32_t y,
                                const PF_LayerDef &dst)
{
	M_LRect from = PFp_RectOrWhole(src, srcRect);
	M_LRect inside = PFp_ClipToWorld(src, from);
	int64_t dx = int64_t{x} - from.left, dy = int64_t{y} - from.top;
	int64_t left = std::max<int64_t>(inside.left + dx, 0);
	int64_t top = std::max<int64_t>(inside.top + dy, 0);
	int64_t right = std::min<int64_t>(inside.right + dx, dst.width);
	int64_t bottom = std::min<int64_t>(inside.bottom + dy, dst.height);
	PFp_XferPlacement p{};
	if (right <= left || bottom <= top || PFp_IsEmpty(inside))
		return p;
	p.dst = M_LRect{static_cast<int32_t>(top), static_cast<int32_t>(left),
	                static_cast<int32_t>(bottom), static_cast<int32_t>(right)};
	p.srcLeft = static_cast<int32_t>(left - dx);
	p.srcTop = static_cast<int32_t>(top - dy);
	return p;
}
