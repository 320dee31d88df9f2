/*
 * BEE_LayerTime.cpp -- the three time bases of a layer: composition time, layer time (through the
 * start time and the stretch) and source time (through time remapping), and the source duration
 * that limits the in and out points.
 */
#include "BEE/indep/BEEp_Layer.h"

#include <cmath>
#include <limits>

namespace {

/* A reversed layer's times are shifted by 1/300 second so that its frames land where they would
 * playing forwards. */
constexpr T_Time kReverseShift = {1, 300};

// Written into outputs before anything else is tried, so an output holds a valid time only once
// its call has succeeded.
const T_Time kInvalid = {T_INVALID_VALUE, T_INVALID_SCALE};

bool Reversed(const BEE_Layer &rec)
{
	// The sign of the stretch numerator carries the direction, so any negative stretch means the
	// layer plays backwards.
	return rec.stretchNum < 0;
}

bool FullSpeed(const BEE_Layer &rec)
{
	// The sign test comes first so that a negative numerator is never compared as a large unsigned
	// value. A stretch of 100/100 counts as full speed, and the conversions then skip the
	// multiply.
	return rec.stretchNum >= 0 && (uint32_t)rec.stretchNum == rec.stretchDen;
}

// The stretch as a rational time. For example, 200/100 makes the layer twice as long in
// composition time.
T_Time Stretch(const BEE_Layer &rec)
{
	return {rec.stretchNum, rec.stretchDen};
}

// Swaps numerator and denominator and keeps the sign on the new numerator. For example, -50/100
// becomes -100/50. Zero on either side is rejected, as is a denominator above INT32_MAX, because
// the denominator becomes the signed numerator.
ErrCode InverseStretch(const BEE_Layer &rec, int32_t site, T_Time *inverse)
{
	if (rec.stretchNum == 0 || rec.stretchDen == 0 || rec.stretchDen > (uint32_t)INT32_MAX)
		return BEEp_BadParam(site, "layer stretch");
	const int32_t den = (int32_t)rec.stretchDen;
	*inverse = {rec.stretchNum < 0 ? -den : den, (uint32_t)std::abs((int64_t)rec.stretchNum)};
	return VT_ErrNone;
}

/* Checks the layer and the pointers of a conversion; *out invalid until it succeeds. */
ErrCode Begin(BEE_LayerH layer, const void *in, T_Time *out, int32_t site, const char *operation)
{
	// Both pointers are checked before *out is touched. The layer is checked only after *out has
	// been invalidated, so a bad layer leaves *out invalid.
	if (!out || !in)
		return BEEp_BadParam(site, operation);
	*out = kInvalid;
	return BEEp_CheckLayer(layer, site);
}

// Layer to composition time: add the reverse shift (reversed layers only), multiply by the
// stretch, then add the start time. For example, 2 s at stretch 200/100 with start 1 s gives 2·2+1
// = 5 s. For durations, only the stretch applies.
ErrCode LayerToComp(const BEE_Layer &rec, bool duration, T_Time t, T_Time *out)
{
	if (!duration && Reversed(rec))
		if (ErrCode err = T_AddTime(&t, &kReverseShift, &t))
			return err;
	if (!FullSpeed(rec)) {
		const T_Time stretch = Stretch(rec);
		if (ErrCode err = T_MulTime(&t, &stretch, &t))
			return err;
	}
	if (!duration && rec.startTime.value != 0)
		if (ErrCode err = T_AddTime(&t, &rec.startTime, &t))
			return err;
	*out = t;
	return VT_ErrNone;
}

// The exact inverse of LayerToComp, with the steps in reverse order: subtract the start, multiply
// by the inverse stretch, then subtract the reverse shift. For example, 5 s with start 1 s and
// stretch 200/100 gives (5−1)·100/200 = 2 s.
ErrCode CompToLayer(const BEE_Layer &rec, bool duration, T_Time t, T_Time *out)
{
	if (!duration && rec.startTime.value != 0)
		if (ErrCode err = T_SubTime(&t, &rec.startTime, &t))
			return err;
	if (!FullSpeed(rec)) {
		T_Time inverse;
		// The inverse is built only when it is needed. This is where a zero stretch is rejected as
		// a bad parameter, while LayerToComp simply multiplies by it.
		if (ErrCode err = InverseStretch(rec, BEEp_SiteLayerConvert, &inverse))
			return err;
		if (ErrCode err = T_MulTime(&t, &inverse, &t))
			return err;
	}
	if (!duration && Reversed(rec))
		if (ErrCode err = T_SubTime(&t, &kReverseShift, &t))
			return err;
	*out = t;
	return VT_ErrNone;
}

using Conversion = ErrCode (*)(const BEE_Layer &, bool, T_Time, T_Time *);

// Shared path of the four public conversions. The result goes into a local first, so *out keeps
// the invalid time on any failure.
ErrCode Convert(BEE_LayerH layer, const T_Time *in, T_Time *out, Conversion convert, bool duration,
                const char *operation)
{
	if (ErrCode err = Begin(layer, in, out, BEEp_SiteLayerConvert, operation))
		return err;
	T_Time result;
	if (ErrCode err = convert(BEEp_LayerRec(layer), duration, *in, &result))
		return err;
	*out = result;
	return VT_ErrNone;
}

// Reads the time-remap stream's value in seconds at the layer time, then converts it to the
// stream's own time scale. For example, 1.5 s at scale 30 becomes floor(45.00003+0.5) = 45, giving
// {45, 30}.
ErrCode RemappedTime(BEE_LayerH layer, const T_Time *layerTime, T_Time *sourceTime)
{
	TDB_StreamHandle remap = BEEp_LayerRec(layer).streams[BEE_StreamTimeRemap];
	double seconds = 0;
	if (ErrCode err = TDB_GetValueF(remap, layerTime, 0, &seconds, nullptr))
		return err;
	// Written as a negated test so that zero, negative values and NaN all become 0.
	if (!(seconds > 0))
		seconds = 0;
	// The microsecond nudge is added before rounding to the nearest unit.
	seconds += 0.000001;
	const uint32_t scale = (**remap).timeScale;
	const double units = std::floor(seconds * scale + 0.5);
	*sourceTime = {units >= (double)INT32_MAX ? INT32_MAX : (int32_t)units, scale};
	return VT_ErrNone;
}

// Only an AV layer with active time remapping is mapped through the remap stream. Every other
// layer's source time equals its layer time.
ErrCode SourceTime(BEE_LayerH layer, const T_Time *layerTime, T_Time *sourceTime)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	if (rec.kind == BEE_LayerAV && BEEp_TimeRemapOn(rec))
		return RemappedTime(layer, layerTime, sourceTime);
	*sourceTime = *layerTime;
	return VT_ErrNone;
}

// The layer's composition duration. If the composition item is of some other kind, this is
// reported as strange and fails.
ErrCode CompDuration(const BEE_Layer &rec, T_Time *duration)
{
	if (ErrCode err = BEEp_CheckItem(rec.comp, BEEp_SiteSourceDuration))
		return err;
	if (BEEp_Rec(rec.comp).kind != BEE_ItemComp)
		return BEEp_ReportStrange(BEEp_SiteSourceDuration, BEEp_StrCtxComp, BEEp_Rec(rec.comp).kind);
	*duration = BEEp_Rec(rec.comp).u.comp.duration;
	return VT_ErrNone;
}

// Picks the span the in and out points are limited to. Non-AV layers, layers without a source, and
// sources of zero length fall back to the composition duration. With remapping on, the longer of
// source and composition wins. Otherwise the source duration is used.
ErrCode SourceDuration(BEE_LayerH layer, T_Time *duration)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	T_Time comp;
	if (ErrCode err = CompDuration(rec, &comp))
		return err;
	if (rec.kind != BEE_LayerAV || !rec.source) {
		*duration = comp;
		return VT_ErrNone;
	}
	if (ErrCode err = BEEp_CheckItem(rec.source, BEEp_SiteSourceDuration))
		return err;
	// Solids are never asked for a duration. They keep zero and so take the composition duration
	// below.
	T_Time source = {0, BEE_TICKS_SCALE};
	if (BEEp_Rec(rec.source).kind != BEE_ItemSolid)
		if (ErrCode err = BEE_GetItemDuration(rec.source, &source, nullptr))
			return err;
	if (source.value == 0) {
		*duration = comp;
		return VT_ErrNone;
	}
	if (BEEp_TimeRemapOn(BEEp_LayerRec(layer)))
		return T_MaxTime(&source, &comp, duration);
	*duration = source;
	return VT_ErrNone;
}

// Caps a time at the source duration. For example, an out point of 12 s with a 10 s source yields
// 10 s.
ErrCode Limited(BEE_LayerH layer, const T_Time &time, T_Time *limited)
{
	T_Time duration;
	if (ErrCode err = SourceDuration(layer, &duration))
		return err;
	return T_MinTime(&time, &duration, limited);
}

} // namespace

// Remapping counts as on only when the stream exists, is not constant, and has at least one key. A
// failed key count also counts as off.
bool BEEp_TimeRemapOn(const BEE_Layer &rec)
{
	TDB_StreamHandle remap = rec.streams[BEE_StreamTimeRemap];
	if (!remap || ((**remap).flags & TDB_StreamConstant))
		return false;
	int32_t keys = 0;
	return TDB_GetNumKeys(remap, &keys) == VT_ErrNone && keys > 0;
}

ErrCode BEE_LayerToCompTime(BEE_LayerH layer, const T_Time *layerTime, T_Time *compTime)
{
	return Convert(layer, layerTime, compTime, LayerToComp, false, "BEE_LayerToCompTime");
}

ErrCode BEE_CompToLayerTime(BEE_LayerH layer, const T_Time *compTime, T_Time *layerTime)
{
	return Convert(layer, compTime, layerTime, CompToLayer, false, "BEE_CompToLayerTime");
}

ErrCode BEE_LayerToCompDuration(BEE_LayerH layer, const T_Time *layerDuration, T_Time *compDuration)
{
	return Convert(layer, layerDuration, compDuration, LayerToComp, true, "BEE_LayerToCompDuration");
}

ErrCode BEE_CompToLayerDuration(BEE_LayerH layer, const T_Time *compDuration, T_Time *layerDuration)
{
	return Convert(layer, compDuration, layerDuration, CompToLayer, true, "BEE_CompToLayerDuration");
}

ErrCode BEE_LayerToSourceTime(BEE_LayerH layer, const T_Time *layerTime, T_Time *sourceTime)
{
	if (ErrCode err = Begin(layer, layerTime, sourceTime, BEEp_SiteSourceTime, "BEE_LayerToSourceTime"))
		return err;
	T_Time result;
	if (ErrCode err = SourceTime(layer, layerTime, &result))
		return err;
	*sourceTime = result;
	return VT_ErrNone;
}

// The source span is source(start+duration) minus source(start), so with remapping the span
// follows the remap curve rather than the stretch. Without remapping, start 1 s and duration 2 s
// give start 1 s and duration 2 s.
ErrCode BEE_LayerToSourceTimeSpan(BEE_LayerH layer, const T_Time *start, const T_Time *duration,
                                  T_Time *sourceStart, T_Time *sourceDuration)
{
	// Invalidated before the argument checks, so a failing call never leaves an old value here.
	if (sourceDuration)
		*sourceDuration = kInvalid;
	if (!duration || !sourceDuration)
		return BEEp_BadParam(BEEp_SiteSourceTime, "BEE_LayerToSourceTimeSpan");
	if (ErrCode err = Begin(layer, start, sourceStart, BEEp_SiteSourceTime, "BEE_LayerToSourceTimeSpan"))
		return err;
	T_Time end, first, last, length;
	if (ErrCode err = T_AddTime(start, duration, &end))
		return err;
	if (ErrCode err = SourceTime(layer, start, &first))
		return err;
	if (ErrCode err = SourceTime(layer, &end, &last))
		return err;
	if (ErrCode err = T_SubTime(&last, &first, &length))
		return err;
	*sourceStart = first;
	*sourceDuration = length;
	return VT_ErrNone;
}

ErrCode BEE_GetSourceDuration(BEE_LayerH layer, T_Time *duration)
{
	if (!duration)
		return BEEp_BadParam(BEEp_SiteSourceDuration, "BEE_GetSourceDuration");
	*duration = kInvalid;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteSourceDuration))
		return err;
	T_Time result;
	if (ErrCode err = SourceDuration(layer, &result))
		return err;
	*duration = result;
	return VT_ErrNone;
}

ErrCode BEE_ClipToSourceDuration(BEE_LayerH layer, const T_Time *time, T_Time *limited)
{
	if (ErrCode err = Begin(layer, time, limited, BEEp_SiteSourceDuration, "BEE_ClipToSourceDuration"))
		return err;
	T_Time result;
	if (ErrCode err = Limited(layer, *time, &result))
		return err;
	*limited = result;
	return VT_ErrNone;
}

// In and out points are returned capped to the source duration. The raw variants, the start and
// the stretch come back exactly as stored. Any other selector is reported as strange.
ErrCode BEE_GetLayerTime(BEE_LayerH layer, int32_t which, T_Time *time)
{
	if (!time)
		return BEEp_BadParam(BEEp_SiteLayerTime, "BEE_GetLayerTime");
	*time = kInvalid;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerTime))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	T_Time result;
	switch (which) {
	case BEE_LayerTimeIn:
	case BEE_LayerTimeOut:
		if (ErrCode err = Limited(layer, which == BEE_LayerTimeIn ? rec.inPoint : rec.outPoint, &result))
			return err;
		break;
	case BEE_LayerTimeStart: result = rec.startTime; break;
	case BEE_LayerTimeStretch: result = Stretch(rec); break;
	case BEE_LayerTimeInRaw: result = rec.inPoint; break;
	case BEE_LayerTimeOutRaw: result = rec.outPoint; break;
	default:
		return BEEp_ReportStrange(BEEp_SiteLayerTime, BEEp_StrCtxType, which);
	}
	*time = result;
	return VT_ErrNone;
}

ErrCode BEE_GetLayerTimeScale(BEE_LayerH layer, uint32_t *scale)
{
	if (!scale)
		return BEEp_BadParam(BEEp_SiteTimeScale, "BEE_GetLayerTimeScale");
	*scale = 0;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteTimeScale))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	TDB_StreamHandle position = rec.streams[BEE_StreamPosition];
	*scale = position ? (**position).timeScale : BEEp_LayerStreamScale(rec);
	return VT_ErrNone;
}
