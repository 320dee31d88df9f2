/*
 * BEE_Comp.cpp -- composition settings, the frame duration that follows the frame rate, and the
 * dimensions a downsample factor gives.
 */
#include "BEE/indep/BEEp.h"

namespace {

/* Frame-duration scales are kept in this range so that layer times in the composition's scale
 * resolve sub-frame positions without overflowing. */
constexpr uint32_t kMinFrameScale = 2000;
// BEEp_FrameDurationForRate doubles or halves a frame duration's value and scale together until
// the scale lies between kMinFrameScale and this bound.
constexpr uint32_t kMaxFrameScale = 115200;

// Rounds the division up, so each partial block still counts as a pixel. With factor 3, 1920 gives
// 1919 / 3 + 1 = 640 and 1921 gives 641. A size of 0 stays 0. factor must be at least 1, which
// BEE_AdjustForDSF checks before calling.
int32_t Downsample(int32_t size, int32_t factor)
{
	return size == 0 ? 0 : (size - 1) / factor + 1;
}

// Checks that the handle is a live item, then that its kind is a composition. Any other kind is
// reported against the site with the kind number as context.
ErrCode CheckComp(BEE_ItemH item, int32_t site)
{
	if (ErrCode err = BEEp_CheckItem(item, site))
		return err;
	const int32_t kind = BEEp_Rec(item).kind;
	return kind == BEE_ItemComp ? VT_ErrNone : BEEp_ReportStrange(site, BEEp_StrCtxComp, kind);
}

/* Converts each element of list with convert (a missing procedure for a non-empty list is the
 * inconsistency error: the layer model owns those elements). */
template <typename H>
ErrCode ConvertList(LIST_Handle list, ErrCode (*convert)(H, uint32_t), uint32_t scale)
{
	const int32_t count = BEEp_Count(list);
	// A null procedure is accepted only for an empty list. With elements present it is reported,
	// with the element count as context.
	if (count > 0 && !convert)
		return BEEp_ReportStrange(BEEp_SiteSetCompFrameRate, BEEp_StrCtxLayer, count);
	// Stops at the first failing element, so elements before it stay converted.
	for (int32_t i = 0; i < count; ++i)
		if (ErrCode err = convert(BEEp_At<H>(list, i), scale))
			return err;
	return VT_ErrNone;
}

} // namespace

// Turns a frame rate into a frame duration whose scale lies in the range given by kMinFrameScale
// and kMaxFrameScale. On any failure the output is left marked invalid rather than holding partial
// data.
ErrCode BEEp_FrameDurationForRate(M_Fixed rate, T_Time *frameDuration)
{
	if (!frameDuration)
		return BEEp_BadParam(BEEp_SiteSetCompFrameRate, "BEEp_FrameDurationForRate");
	*frameDuration = {T_INVALID_VALUE, T_INVALID_SCALE};
	if (rate <= 0)
		return BEEp_BadParam(BEEp_SiteSetCompFrameRate, "BEEp_FrameDurationForRate");
	T_Time duration;
	if (ErrCode err = T_FrameRate2Duration(rate, &duration))
		return err;
	// Doubling value and scale together keeps the ratio. A 1/30 duration, for example, goes 30 →
	// 60 → … → 3840 after seven doublings, with value 128.
	while (duration.scale < kMinFrameScale) {
		duration.value *= 2;
		duration.scale *= 2;
	}
	// Halving uses integer division, so an odd value is truncated.
	while (duration.scale > kMaxFrameScale) {
		duration.value /= 2;
		duration.scale /= 2;
	}
	*frameDuration = duration;
	return VT_ErrNone;
}

// Sets a composition's rate and frame duration. When the duration's scale changes, every layer
// list of the composition is first converted to the new scale through the layer procedures.
ErrCode BEEp_SetCompFrameRate(BEE_ItemH comp, M_Fixed rate)
{
	if (ErrCode err = CheckComp(comp, BEEp_SiteSetCompFrameRate))
		return err;
	T_Time frameDuration;
	if (ErrCode err = BEEp_FrameDurationForRate(rate, &frameDuration))
		return err;
	BEE_CompPart &part = BEEp_Rec(comp).u.comp;
	// With an unchanged scale, no layer needs converting and only the stored rate and duration are
	// replaced.
	if (frameDuration.scale != part.frameDuration.scale) {
		const BEEp_LayerProcs &layers = BEEp_Layers();
		const uint32_t scale = frameDuration.scale;
		if (ErrCode err = ConvertList<BEE_LayerH>(part.layers, layers.convertScale, scale))
			return err;
		// Each extra list in further is converted with the further-element procedure. A failure
		// returns before the rate is stored, so the lists converted so far keep the new scale.
		for (LIST_Handle further : BEEp_Rec(comp).u.comp.further)
			if (ErrCode err = ConvertList<Handle>(further, layers.convertFurther, scale))
				return err;
	}
	// The record is read again after the conversions, so the writes land on the record as it
	// stands after those calls.
	BEE_CompPart &after = BEEp_Rec(comp).u.comp;
	after.frameRate = rate;
	after.frameDuration = frameDuration;
	return VT_ErrNone;
}

// The output is cleared before the composition is checked, so a failed call still hands back a
// zeroed settings struct.
ErrCode BEE_GetCompSettings(BEE_ItemH item, BEE_CompSettings *settings)
{
	if (!settings)
		return BEEp_BadParam(BEEp_SiteGetCompSettings, "BEE_GetCompSettings");
	*settings = BEE_CompSettings{};
	if (ErrCode err = CheckComp(item, BEEp_SiteGetCompSettings))
		return err;
	const BEE_Item &rec = BEEp_Rec(item);
	const BEE_CompPart &c = rec.u.comp;
	settings->item = item;
	// Copies the full fixed-size name buffer, including any bytes after the terminator.
	std::memcpy(settings->name, rec.name, BEE_NAME_SIZE);
	settings->duration = c.duration;
	settings->furtherTime = c.furtherTime;
	settings->width = c.width;
	settings->height = c.height;
	settings->frameRate = c.frameRate;
	settings->pixelAspect = c.pixelAspect;
	settings->dsf = c.dsf;
	settings->flags = c.flags;
	settings->shutterAngle = c.shutterAngle;
	settings->shutterPhase = c.shutterPhase;
	return VT_ErrNone;
}

// Both outputs are zeroed before validation. Each factor must be at least 1 and the sizes must not
// be negative. For example, 1920 × 1080 at 2 × 2 gives 960 × 540.
ErrCode BEE_AdjustForDSF(int32_t width, int32_t height, BEE_DSF dsf, int32_t *w, int32_t *h)
{
	if (!w || !h)
		return BEEp_BadParam(BEEp_SiteAdjustForDSF, "BEE_AdjustForDSF");
	*w = *h = 0;
	const int32_t fh = BEE_DSF_H(dsf);
	const int32_t fv = BEE_DSF_V(dsf);
	if (fh < 1 || fv < 1 || width < 0 || height < 0)
		return BEEp_BadParam(BEEp_SiteAdjustForDSF, "BEE_AdjustForDSF");
	*w = Downsample(width, fh);
	*h = Downsample(height, fv);
	return VT_ErrNone;
}

// Gives the composition's size under a downsample factor. The rect output, when asked for, spans
// from the origin to the resulting height and width.
ErrCode BEE_GetCompDimensionsDSF(BEE_ItemH item, const BEE_DSFOptions *options, int32_t *width,
                                 int32_t *height, BEE_Rect *rect)
{
	if (!width || !height)
		return BEEp_BadParam(BEEp_SiteGetCompDimensionsDSF, "BEE_GetCompDimensionsDSF");
	*width = *height = 0;
	if (rect)
		*rect = BEE_Rect{};
	if (ErrCode err = CheckComp(item, BEEp_SiteGetCompDimensionsDSF))
		return err;
	const BEE_CompPart &c = BEEp_Rec(item).u.comp;
	BEE_DSF dsf = c.dsf;
	// The caller's factor replaces the composition's own only when both its parts are nonzero and
	// the composition lacks BEE_CompFlagOwnDSF.
	if (options && BEE_DSF_H(options->dsf) != 0 && BEE_DSF_V(options->dsf) != 0 &&
	    !(c.flags & BEE_CompFlagOwnDSF))
		dsf = options->dsf;
	if (ErrCode err = BEE_AdjustForDSF(c.width, c.height, dsf, width, height))
		return err;
	if (rect)
		*rect = BEE_Rect{0, 0, *height, *width};
	return VT_ErrNone;
}
