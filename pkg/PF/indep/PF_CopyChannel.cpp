/*
 * Copies one channel of a source rectangle into one channel of a same-depth destination, placed
 * with its top-left at (dstX, dstY). PF_ChannelCopy builds a destination rectangle of the source's
 * size and lets PFp_PlanCopy clip both areas, so only a Direct plan copies anything. CopyChannel
 * then assigns the chosen channel pixel by pixel through the references Channel returns.
 */
#include "PF_World.h"

#include "PF/indep/PFp_Copy.h"

namespace {

template <typename P>
auto &Channel(P &p, int32_t channel)
{
	// Any value other than alpha, red or green selects blue; PF_ChannelCopy first rejects values
	// outside PF_Channel_ALPHA..PF_Channel_BLUE.
	switch (channel) {
	case PF_Channel_ALPHA:
		return p.alpha;
	case PF_Channel_RED:
		return p.red;
	case PF_Channel_GREEN:
		return p.green;
	default:
		return p.blue;
	}
}

template <typename P>
void CopyChannel(const PF_LayerDef &src, int32_t srcChannel, const PF_LayerDef &dst,
                 int32_t dstChannel, const PFp_CopyPlan &plan)
{
	const int32_t width = plan.srcArea.right - plan.srcArea.left;
	for (int32_t y = 0; y < plan.srcArea.bottom - plan.srcArea.top; ++y) {
		P *in = PFp_PixelAt<P>(src, plan.srcArea.left, plan.srcArea.top + y);
		P *out = PFp_PixelAt<P>(dst, plan.dstArea.left, plan.dstArea.top + y);
		for (int32_t x = 0; x < width; ++x)
			Channel(out[x], dstChannel) = Channel(in[x], srcChannel);
	}
}

bool IsChannel(int32_t channel)
{
	return channel >= PF_Channel_ALPHA && channel <= PF_Channel_BLUE;
}

} // namespace

ErrCode PF_ChannelCopy(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                       int32_t srcChannel, int32_t dstX, int32_t dstY, PF_LayerDef *dst,
                       int32_t dstChannel)
{
	if (ErrCode err = PFp_CheckWorld(src, PFp_SiteChannelCopy, VT_ErrBadParam))
		return err;
	if (ErrCode err = PFp_CheckWorld(dst, PFp_SiteChannelCopy, VT_ErrBadParam))
		return err;
	if (PFp_IsDeep(*src) != PFp_IsDeep(*dst))
		return PFp_Report(PFp_SiteChannelCopy, VT_ErrBadParam, PFp_StrChannelDepth);
	if (!IsChannel(srcChannel) || !IsChannel(dstChannel))
		return PFp_BadParam(PFp_SiteChannelCopy, VT_ErrBadParam);
	const M_LRect s = PFp_RectOrWhole(*src, srcRect);
	// 64-bit sums catch a destination edge beyond int16_t range. For example, a 10 x 5 source at
	// dstX 3, dstY 4 gives the rectangle {4, 3, 9, 13}.
	const int64_t right = int64_t{dstX} + (s.right - s.left);
	const int64_t bottom = int64_t{dstY} + (s.bottom - s.top);
	if (right > INT16_MAX || bottom > INT16_MAX || dstX < INT16_MIN || dstY < INT16_MIN)
		return VT_ErrNone; /* wholly beyond any world */
	const M_Rect dstRect{static_cast<int16_t>(dstY), static_cast<int16_t>(dstX),
	                     static_cast<int16_t>(bottom), static_cast<int16_t>(right)};
	const M_Rect whole{static_cast<int16_t>(s.top), static_cast<int16_t>(s.left),
	                   static_cast<int16_t>(s.bottom), static_cast<int16_t>(s.right)};
	PFp_CopyPlan plan;
	// Equal rectangle sizes make the plan Direct, or Nothing when clipping leaves no area.
	if (ErrCode err = PFp_PlanCopy(srcRect ? srcRect : &whole, src, &dstRect, dst,
	                               PFp_SiteChannelCopy, &plan))
		return err;
	if (plan.kind != PFp_CopyPlan::Direct)
		return VT_ErrNone;
	// The depths match, so one pixel type serves both worlds.
	if (PFp_IsDeep(*src))
		CopyChannel<PF_Pixel16>(*src, srcChannel, *dst, dstChannel, plan);
	else
		CopyChannel<PF_Pixel8>(*src, srcChannel, *dst, dstChannel, plan);
	return VT_ErrNone;
}
