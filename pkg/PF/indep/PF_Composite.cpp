/*
 * Composites a rectangle of one world in front of another at a 16.16 position with an 8-bit
 * opacity, for 8- and 16-bit pixels with straight or premultiplied alpha. PFp_FillCompositeFuncs
 * installs four CompositeRect_S instantiations in the transfer table, and the public
 * PF_CompositeRect* calls go through that table. Draft mode, and Best at a whole-pixel position,
 * round the position and blend rows directly with CompositeRows. Best at a fractional position
 * first resamples each source row into a one-row scratch world with ShiftedRow, then blends that
 * row. Straight rows use the table's in-front row function, and premultiplied rows use
 * PremulOverRow.
 */
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Std.h"
#include "PF/indep/PFp_XferFuncs.h"
#include "PF/indep/PFp_XferPixel.h"
#include "U.h"

#include <algorithm>

using pfxfer::Depth16;
using pfxfer::Depth8;

namespace {

// Maps a pixel type to the pfxfer depth traits used by PremulOverRow.
template <typename P>
struct DepthOf;
template <>
struct DepthOf<PF_Pixel8> {
	using D = Depth8;
};
template <>
struct DepthOf<PF_Pixel16> {
	using D = Depth16;
};

/* In front on premultiplied pixels: every channel becomes s' + d * (1 - sa'), s' the source
 * scaled by the opacity. */
template <class D>
void PremulOverRow(int32_t count, const typename D::Pixel *src, int32_t opacity,
                   typename D::Pixel *dst)
{
	using Chan = typename D::Chan;
	for (int32_t i = 0; i < count; ++i) {
		const typename D::Pixel &s = src[i];
		// The effective source alpha; when it is zero the destination pixel stays as it was.
		int32_t sa = D::Mul(s.alpha, opacity);
		if (sa == 0)
			continue;
		if (sa == D::M) { /* only at full opacity: the source as it is */
			dst[i] = s;
			continue;
		}
		// Destination weight: what the scaled source alpha leaves uncovered.
		int32_t keep = D::M - sa;
		auto over = [&](int32_t sc, int32_t dc) {
			// Colours are already premultiplied, so they are scaled by opacity alone; the min caps
			// any overshoot at the channel maximum D::M.
			return static_cast<Chan>(std::min(D::M, D::Mul(sc, opacity) + D::Mul(dc, keep)));
		};
		typename D::Pixel &d = dst[i];
		d.red = over(s.red, d.red);
		d.green = over(s.green, d.green);
		d.blue = over(s.blue, d.blue);
		// Alpha uses sa directly, which is s.alpha already scaled by opacity.
		d.alpha = static_cast<Chan>(std::min(D::M, sa + D::Mul(d.alpha, keep)));
	}
}

/* srcRect of src in front of dst at whole pixel (x, y). */
template <typename P>
void CompositeRows(const PF_LayerDef &src, const M_Rect *srcRect, uint8_t opacity, bool premul,
                   int32_t x, int32_t y, PF_LayerDef &dst)
{
	using D = typename DepthOf<P>::D;
	// PFp_XferPlace clips the placed source rectangle against dst, giving the destination
	// rectangle and the matching source top-left.
	PFp_XferPlacement at = PFp_XferPlace(src, srcRect, x, y, dst);
	if (PFp_IsEmpty(at.dst))
		return;
	// The descriptor feeds only the straight path, which takes the opacity in its 8-bit form; the
	// premultiplied path converts it with D::Opacity.
	PF_TransferDesc desc{};
	desc.mode = PF_XferMode_InFront;
	desc.opacity = opacity;
	int32_t count = at.dst.right - at.dst.left;
	for (int32_t row = at.dst.top; row < at.dst.bottom; ++row) {
		const P *s = PFp_PixelAt<const P>(src, at.srcLeft, at.srcTop + (row - at.dst.top));
		P *d = PFp_PixelAt<P>(dst, at.dst.left, row);
		if (premul)
			PremulOverRow<D>(count, s, D::Opacity(opacity), d);
		else if constexpr (sizeof(P) == 8)
			PFp_Std().xfer.rows16[PF_XferMode_InFront](&desc, count, s, nullptr, d);
		else
			PFp_Std().xfer.rows8[PF_XferMode_InFront](&desc, count, s, nullptr, d);
	}
}

/* One row of the source shifted right and down by the fractions fx, fy (16-bit fixed): output
 * pixel i of row j mixes source pixels i - 1, i of rows j - 1, j (outside the rectangle:
 * transparent). Straight colours are weighted by alpha; premultiplied ones mix as they are. */
template <typename P>
void ShiftedRow(const PF_LayerDef &src, const M_LRect &r, int32_t j, int64_t fx, int64_t fy,
                bool premul, P *out)
{
	using Chan = decltype(out->alpha);
	// The output row is w + 1 pixels wide, since a fractional shift spreads the last source column
	// into one more pixel.
	int32_t w = r.right - r.left, h = r.bottom - r.top;
	// Index 0 weights the earlier row or column by the fraction, and index 1 weights the current
	// one by its complement. For example, fx = 0x4000 and fy = 0 make output pixel i one quarter
	// of source i - 1 and three quarters of source i. Output pixel 0 becomes three quarters of
	// source 0 over transparency.
	const int64_t wy[2] = {fy, 65536 - fy};
	const int64_t wx[2] = {fx, 65536 - fx};
	for (int32_t i = 0; i <= w; ++i) {
		int64_t a = 0, c[3] = {0, 0, 0};
		for (int ty = 0; ty < 2; ++ty) {
			int32_t sy = j - 1 + ty;
			if (sy < 0 || sy >= h)
				continue;
			for (int tx = 0; tx < 2; ++tx) {
				int32_t sx = i - 1 + tx;
				if (sx < 0 || sx >= w)
					continue;
				const P &p = *PFp_PixelAt<const P>(src, r.left + sx, r.top + sy);
				// The four weights of an output pixel total 2^32 (65536 * 65536), counting the
				// ones skipped outside the rectangle.
				int64_t weight = wy[ty] * wx[tx];
				// Straight colours are also weighted by alpha, so a transparent neighbour adds
				// nothing to the colour instead of darkening it.
				int64_t colourWeight = premul ? weight : weight * p.alpha;
				a += weight * p.alpha;
				c[0] += colourWeight * p.red;
				c[1] += colourWeight * p.green;
				c[2] += colourWeight * p.blue;
			}
		}
		P &o = out[i];
		// Alpha is the weighted sum divided by 2^32, rounded to nearest.
		o.alpha = static_cast<Chan>((a + (int64_t{1} << 31)) >> 32);
		// Straight colours are divided by the accumulated alpha weight, giving an alpha-weighted
		// mean; premultiplied ones are divided by 2^32. A pixel with no alpha weight gets colour
		// 0.
		int64_t div = premul ? (int64_t{1} << 32) : a;
		Chan *colour[3] = {&o.red, &o.green, &o.blue};
		for (int k = 0; k < 3; ++k)
			*colour[k] = div == 0 ? Chan{0} : static_cast<Chan>((c[k] + div / 2) / div);
	}
}

template <typename P>
ErrCode CompositeShifted(const PF_LayerDef &src, const M_Rect *srcRect, uint8_t opacity, bool premul,
                         M_Fixed x, M_Fixed y, PF_LayerDef &dst)
{
	// The source rectangle is clipped to src first; an empty result does nothing.
	M_LRect r = PFp_ClipToWorld(src, PFp_RectOrWhole(src, srcRect));
	if (PFp_IsEmpty(r))
		return VT_ErrNone;
	// Arithmetic shifts floor the position, leaving a non-negative fraction. For example, x =
	// 0x28000 (2.5) gives ix = 2 and fraction 0x8000, and x = -0x8000 (-0.5) gives ix = -1 with
	// the same fraction.
	int32_t ix = x >> 16, iy = y >> 16;
	int32_t w = r.right - r.left, h = r.bottom - r.top;
	// Scratch for one resampled row, freed after the loop. Running out of memory returns before
	// dst is touched.
	uint32_t bytes = static_cast<uint32_t>(w + 1) * sizeof(P);
	Ptr scratch = U_AllocatePtr(VT_LOC(VT_PkgPF, PFp_SiteCompositeScratch), PFp_Str(PFp_StrBlendScratch),
	                            bytes, 0);
	if (scratch == nullptr)
		return VT_ErrOutOfMemory;
	P *row = reinterpret_cast<P *>(scratch);
	PF_LayerDef rowWorld{};
	// The one-row world carries the source's DEEP flag so it reads as the same depth as the
	// source.
	rowWorld.flags = src.flags & PF_WorldFlag_DEEP;
	rowWorld.data = row;
	rowWorld.row_bytes = static_cast<int32_t>(bytes);
	rowWorld.width = w + 1;
	rowWorld.height = 1;
	// There are h + 1 output rows, since the vertical fraction also spreads the last row into one
	// more.
	for (int32_t j = 0; j <= h; ++j) {
		int64_t dy = int64_t{iy} + j;
		// Rows that land outside dst vertically are skipped before resampling; horizontal clipping
		// is left to CompositeRows.
		if (dy < 0 || dy >= dst.height)
			continue;
		ShiftedRow<P>(src, r, j, x & 0xFFFF, y & 0xFFFF, premul, row);
		CompositeRows<P>(rowWorld, nullptr, opacity, premul, ix, static_cast<int32_t>(dy), dst);
	}
	U_FreePtr(scratch);
	return VT_ErrNone;
}

ErrCode CheckCompositeArgs(const PF_LayerDef *src, const PF_LayerDef *dst)
{
	if (ErrCode err = PFp_CheckWorld(src, PFp_SiteComposite, VT_ErrBadParam))
		return err;
	if (ErrCode err = PFp_CheckWorld(dst, PFp_SiteComposite, VT_ErrBadParam))
		return err;
	// Both worlds must pass PFp_CheckWorld and share one depth before PFp_CheckTables is
	// consulted.
	if (PFp_IsDeep(*src) != PFp_IsDeep(*dst))
		return PFp_Report(PFp_SiteComposite, VT_ErrBadParam, PFp_StrTransferDepth);
	return PFp_CheckTables(PFp_SiteComposite);
}

/* Draft rounds the position to the nearest whole pixel; Best resamples for a fractional one. */
template <bool Best, bool Premul>
ErrCode CompositeRect_S(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                        uint8_t opacity, M_Fixed x, M_Fixed y, PF_LayerDef *dst)
{
	if (ErrCode err = CheckCompositeArgs(src, dst))
		return err;
	bool deep = PFp_IsDeep(*dst);
	// Only Best with a non-zero fraction in x or y resamples; a whole-pixel position takes the
	// direct path in both qualities.
	bool fraction = ((x | y) & 0xFFFF) != 0;
	if (Best && fraction)
		return deep ? CompositeShifted<PF_Pixel16>(*src, srcRect, opacity, Premul, x, y, *dst)
		            : CompositeShifted<PF_Pixel8>(*src, srcRect, opacity, Premul, x, y, *dst);
	// Rounds half up to whole pixels in 64 bits so adding 0x8000 cannot overflow: 0x18000 (1.5)
	// gives 2, and 0x14000 (1.25) gives 1.
	int32_t ix = static_cast<int32_t>((int64_t{x} + 0x8000) >> 16);
	int32_t iy = static_cast<int32_t>((int64_t{y} + 0x8000) >> 16);
	if (deep)
		CompositeRows<PF_Pixel16>(*src, srcRect, opacity, Premul, ix, iy, *dst);
	else
		CompositeRows<PF_Pixel8>(*src, srcRect, opacity, Premul, ix, iy, *dst);
	return VT_ErrNone;
}

} // namespace

void PFp_FillCompositeFuncs(PFp_XferFuncs *funcs)
{
	// Template arguments are Best, then Premul.
	funcs->composite_draft_straight = CompositeRect_S<false, false>;
	funcs->composite_best_straight = CompositeRect_S<true, false>;
	funcs->composite_draft_premul = CompositeRect_S<false, true>;
	funcs->composite_best_premul = CompositeRect_S<true, true>;
}

ErrCode PF_CompositeRectDraft_Straight(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                       uint8_t opacity, M_Fixed x, M_Fixed y, PF_LayerDef *dst)
{
	return PFp_Std().xfer.composite_draft_straight(ref, srcRect, src, opacity, x, y, dst);
}

ErrCode PF_CompositeRectBest_Straight(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                      uint8_t opacity, M_Fixed x, M_Fixed y, PF_LayerDef *dst)
{
	return PFp_Std().xfer.composite_best_straight(ref, srcRect, src, opacity, x, y, dst);
}

ErrCode PF_CompositeRectDraft_Premul(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                     uint8_t opacity, M_Fixed x, M_Fixed y, PF_LayerDef *dst)
{
	return PFp_Std().xfer.composite_draft_premul(ref, srcRect, src, opacity, x, y, dst);
}

ErrCode PF_CompositeRectBest_Premul(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                    uint8_t opacity, M_Fixed x, M_Fixed y, PF_LayerDef *dst)
{
	return PFp_Std().xfer.composite_best_premul(ref, srcRect, src, opacity, x, y, dst);
}
