/*
 * Blends two worlds of equal size and depth into a third at a ratio, pixel by pixel. The public
 * entry points call through the standard function table. Its blend and premultiplied slots both
 * get the plain per-channel mix, and its straight slot gets a mix whose colours are weighted by
 * alpha. Worlds are checked before any pixel is written.
 */
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Std.h"
#include "PF/indep/PFp_XferFuncs.h"

#include <algorithm>

namespace {

constexpr int64_t kOne = M_FIXED_ONE;

/* c1 + (c2 - c1) * ratio, rounded to nearest (ratio in 0..kOne). */
inline int32_t Mix(int32_t c1, int32_t c2, int64_t ratio)
{
	// Adding kOne / 2 before the shift rounds to nearest rather than down; the difference c2 - c1
	// may be negative, so the product is taken in 64 bits.
	return c1 + static_cast<int32_t>(((c2 - c1) * ratio + kOne / 2) >> 16);
}

template <typename P>
void MixPixel(const P &p1, const P &p2, int64_t ratio, P *out)
{
	using Chan = decltype(p1.alpha);
	out->alpha = static_cast<Chan>(Mix(p1.alpha, p2.alpha, ratio));
	out->red = static_cast<Chan>(Mix(p1.red, p2.red, ratio));
	out->green = static_cast<Chan>(Mix(p1.green, p2.green, ratio));
	out->blue = static_cast<Chan>(Mix(p1.blue, p2.blue, ratio));
}

/* Straight colours mix weighted by their alphas, so that a transparent pixel lends no colour. */
template <typename P>
void MixStraightPixel(const P &p1, const P &p2, int64_t ratio, P *out)
{
	using Chan = decltype(p1.alpha);
	// w1 and w2 are each pixel's alpha times its share of the ratio, and colours divide by their
	// sum. Example: p1 alpha 0 and p2 alpha 255 at any ratio above 0 give w1 = 0, so the colour is
	// exactly p2's.
	int64_t w1 = int64_t{p1.alpha} * (kOne - ratio);
	int64_t w2 = int64_t{p2.alpha} * ratio;
	int64_t w = w1 + w2;
	auto colour = [&](int32_t c1, int32_t c2) {
		// When both weights are zero there is no colour to keep, and the result is 0.
		return w == 0 ? Chan{0} : static_cast<Chan>((c1 * w1 + c2 * w2 + w / 2) / w);
	};
	// Building into a local means p1 and p2 are only read until every channel is computed, so out
	// may be one of the sources.
	P mixed;
	mixed.alpha = static_cast<Chan>(Mix(p1.alpha, p2.alpha, ratio));
	mixed.red = colour(p1.red, p2.red);
	mixed.green = colour(p1.green, p2.green);
	mixed.blue = colour(p1.blue, p2.blue);
	*out = mixed;
}

template <typename P, bool Straight>
void BlendWorlds(const PF_LayerDef &src1, const PF_LayerDef &src2, int64_t ratio, PF_LayerDef &dst)
{
	// Each row is found through PFp_PixelAt, so each world's own row_bytes applies;
	// CheckBlendWorlds ensures all three share width and height.
	for (int32_t y = 0; y < dst.height; ++y) {
		const P *a = PFp_PixelAt<const P>(src1, 0, y);
		const P *b = PFp_PixelAt<const P>(src2, 0, y);
		P *out = PFp_PixelAt<P>(dst, 0, y);
		for (int32_t x = 0; x < dst.width; ++x) {
			if constexpr (Straight)
				MixStraightPixel(a[x], b[x], ratio, &out[x]);
			else
				MixPixel(a[x], b[x], ratio, &out[x]);
		}
	}
}

ErrCode CheckBlendWorlds(const PF_LayerDef *src1, const PF_LayerDef *src2, const PF_LayerDef *dst)
{
	for (const PF_LayerDef *w : {src1, src2, dst})
		if (ErrCode err = PFp_CheckWorld(w, PFp_SiteBlend, VT_ErrBadParam))
			return err;
	// All three worlds must match in width, height and depth; any mismatch reports a bad parameter
	// and nothing is written.
	bool same = src1->width == dst->width && src2->width == dst->width &&
	            src1->height == dst->height && src2->height == dst->height &&
	            PFp_IsDeep(*src1) == PFp_IsDeep(*dst) && PFp_IsDeep(*src2) == PFp_IsDeep(*dst);
	return same ? VT_ErrNone : PFp_BadParam(PFp_SiteBlend, VT_ErrBadParam);
}

template <bool Straight>
ErrCode Blend_S(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2, M_Fixed ratio,
                PF_LayerDef *dst)
{
	if (ErrCode err = CheckBlendWorlds(src1, src2, dst))
		return err;
	// A ratio outside 0..kOne is clamped, so a negative ratio copies src1 and one above kOne
	// copies src2.
	int64_t r = std::clamp<int64_t>(ratio, 0, kOne);
	if (PFp_IsDeep(*dst))
		BlendWorlds<PF_Pixel16, Straight>(*src1, *src2, r, *dst);
	else
		BlendWorlds<PF_Pixel8, Straight>(*src1, *src2, r, *dst);
	return VT_ErrNone;
}

} // namespace

void PFp_FillBlendFuncs(PFp_XferFuncs *funcs)
{
	// The premultiplied slot shares the plain mix, because premultiplied colours already carry
	// their alpha.
	funcs->blend = Blend_S<false>;
	funcs->blend_straight = Blend_S<true>;
	funcs->blend_premul = Blend_S<false>;
}

ErrCode PF_Blend(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2, M_Fixed ratio,
                 PF_LayerDef *dst)
{
	return PFp_Std().xfer.blend(ref, src1, src2, ratio, dst);
}

ErrCode PF_Blend_Straight(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2,
                          M_Fixed ratio, PF_LayerDef *dst)
{
	return PFp_Std().xfer.blend_straight(ref, src1, src2, ratio, dst);
}

ErrCode PF_Blend_Premul(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2,
                        M_Fixed ratio, PF_LayerDef *dst)
{
	return PFp_Std().xfer.blend_premul(ref, src1, src2, ratio, dst);
}
