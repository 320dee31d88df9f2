/*
 * BEE_CacheJudge.cpp -- what a request really asks for (snapping) and whether a cached frame can
 * stand for it: stale, unusable, exact or sufficient.
 */
#include "BEE/indep/BEEp_Cache.h"

#include <algorithm>
#include <numeric>

namespace {

// A ratio with a zero scale has no value to compare, so it matches only a ratio with the same zero
// scale and value. Otherwise the cross products are compared in 128 bits, so 1/2 equals 2/4 and no
// product can overflow.
bool SameRatio(const M_Ratio &a, const M_Ratio &b)
{
	if (a.scale == 0 || b.scale == 0)
		return a.scale == b.scale && a.value == b.value;
	return (__int128)a.value * b.scale == (__int128)b.value * a.scale;
}

// The cache tests only ask whether depth is positive, so any two positive depths count as the
// same.
bool Deep(const BEE_RenderOptions &options)
{
	return options.depth > 0;
}

// All four region entries must match exactly.
bool SameRegion(const BEE_RenderOptions &a, const BEE_RenderOptions &b)
{
	return std::equal(a.region, a.region + 4, b.region);
}

/* floor(a / b) of two positive-scaled times, b > 0. */
int64_t FloorSteps(const T_Time &time, const T_Time &step)
{
	// Computes time / step as (time.value * step.scale) / (time.scale * step.value). For example,
	// 7/4 over a step of 1/2 gives 14/4, which floors to 3.
	const __int128 num = (__int128)time.value * step.scale;
	const __int128 den = (__int128)time.scale * step.value;
	__int128 q = num / den;
	// C++ division truncates toward zero, so an inexact negative quotient is moved down by one:
	// -7/2 gives -3 from the division and -4 after this step.
	if (num % den != 0 && num < 0)
		--q;
	return (int64_t)q;
}

/* The span a frame's pixels depend on: the frame, widened to the shutter when motion blur
 * applies. */
ErrCode FrameSpan(const BEE_RenderOptions &options, T_Time *start, T_Time *duration)
{
	*start = options.time;
	*duration = options.frameDuration;
	const M_Ratio &angle = options.shutterAngle;
	const M_Ratio &phase = options.shutterPhase;
	// With no shutter, meaning either ratio has a zero scale or both values are zero, the span is
	// exactly the frame.
	if (angle.scale == 0 || phase.scale == 0 || (angle.value == 0 && phase.value == 0))
		return VT_ErrNone;
	// The span runs from the earlier of the frame start and the shutter start to the later of the
	// frame end and the shutter end. Take a frame at 10 lasting 1, with phase -1/2 and angle 1:
	// the shutter runs from 9.5 to 10.5, so the span starts at 9.5 and lasts 1.5. Each step runs
	// only while err is zero, so the first failing time operation's error is the one returned.
	T_Time shutterStart{}, shutterLength{}, shutterEnd{}, frameEnd{}, end{};
	ErrCode err = T_MulTime(&options.frameDuration, &phase, &shutterStart);
	if (!err)
		err = T_AddTime(&options.time, &shutterStart, &shutterStart);
	if (!err)
		err = T_MulTime(&options.frameDuration, &angle, &shutterLength);
	if (!err)
		err = T_AddTime(&shutterStart, &shutterLength, &shutterEnd);
	if (!err)
		err = T_AddTime(&options.time, &options.frameDuration, &frameEnd);
	if (!err)
		err = T_MinTime(&options.time, &shutterStart, start);
	if (!err)
		err = T_MaxTime(&frameEnd, &shutterEnd, &end);
	if (!err)
		err = T_SubTime(&end, start, duration);
	return err;
}

/* The approximate-reuse test of item's kind (the options' common rules already passed). */
ErrCode KindSufficient(BEE_ItemH item, const BEE_RenderOptions &have, const BEE_RenderOptions &want,
                       int32_t depth, bool *sufficient)
{
	*sufficient = false;
	// An exact match of the options is enough, whatever the kind.
	if (BEEp_CacheExact(have, want)) {
		*sufficient = true;
		return VT_ErrNone;
	}
	const BEE_Item &rec = BEEp_Rec(item);
	// An item drawn through its proxy is never approximately sufficient.
	if ((rec.flags & BEE_ItemFlagUseProxy) && rec.proxy)
		return VT_ErrNone;
	// A solid counts as sufficient under any options that passed the common rules.
	if (rec.kind == BEE_ItemSolid) {
		*sufficient = true;
		return VT_ErrNone;
	}
	// Only compositions are examined further. Other kinds are not sufficient, and neither is
	// nesting deeper than 64 levels, which also stops recursion through compositions that contain
	// each other.
	if (rec.kind != BEE_ItemComp || depth > 64)
		return VT_ErrNone;
	LIST_Handle layers = rec.u.comp.layers;
	// A composition is sufficient only if every layer with a source is sufficient. Layers without
	// a source are skipped, so a composition with no layers, or with none that have sources, is
	// sufficient.
	const int32_t count = layers ? BEEp_Count(layers) : 0;
	for (int32_t i = 0; i < count; ++i) {
		BEE_ItemH source = nullptr;
		if (ErrCode err = BEE_GetLayerSourceNullOK(BEEp_At<BEE_LayerH>(layers, i), &source))
			return err;
		if (source == nullptr)
			continue;
		bool layerSufficient = false;
		if (ErrCode err = KindSufficient(source, have, want, depth + 1, &layerSufficient))
			return err;
		if (!layerSufficient)
			return VT_ErrNone;
	}
	*sufficient = true;
	return VT_ErrNone;
}

} // namespace

// A non-composition keeps the request unchanged. A composition always takes its own frame
// duration, and its time is moved down onto the frame or half-frame grid only when a snap flag is
// set.
ErrCode BEEp_CacheSnapOptions(BEE_ItemH item, const BEE_RenderOptions *options,
                              BEE_RenderOptions *snapped)
{
	*snapped = *options;
	const BEE_Item &rec = BEEp_Rec(item);
	if (rec.kind != BEE_ItemComp)
		return VT_ErrNone;
	const BEE_CompPart &comp = rec.u.comp;
	snapped->frameDuration = comp.frameDuration;
	if (!(comp.flags & (BEE_CompFlagSnapFrames | BEE_CompFlagSnapHalfFrames)))
		return VT_ErrNone;
	T_Time step = comp.frameDuration;
	// A non-positive step value or a zero scale leaves no grid to snap to.
	if (step.value <= 0 || step.scale == 0)
		return BEEp_BadParam(BEEp_SiteCacheSnap, "frame grid");
	// To get half a frame, the value is halved when it is even and the scale is doubled otherwise.
	// So 2/30 becomes 1/30, and 1001/30000 becomes 1001/60000. A scale that would overflow 32 bits
	// is refused.
	if (comp.flags & BEE_CompFlagSnapHalfFrames) {
		if (step.value % 2 == 0)
			step.value /= 2;
		else if (step.scale <= UINT32_MAX / 2)
			step.scale *= 2;
		else
			return BEEp_BadParam(BEEp_SiteCacheSnap, "frame grid");
	}
	// The time is floored onto the grid. With step 1/30, time 7/60 is 3.5 steps, which floors to
	// 3; that gives value 3 over scale 30.
	const int64_t steps = FloorSteps(options->time, step);
	int64_t value = steps * step.value;
	uint64_t scale = step.scale;
	/* a time far from the origin at a fine scale: keep the fraction reduced */
	const int64_t divisor = std::gcd(value, (int64_t)scale);
	if (divisor > 1) {
		value /= divisor;
		scale /= (uint64_t)divisor;
	}
	// T_Time holds a 32-bit value, so a reduced value outside that range is refused.
	if (value < INT32_MIN || value > INT32_MAX)
		return BEEp_BadParam(BEEp_SiteCacheSnap, "frame grid");
	snapped->time = T_Time{(int32_t)value, (uint32_t)scale};
	return VT_ErrNone;
}

// These are the hard requirements: a cached frame whose dsf, field or region differs cannot stand
// for the request, even approximately.
bool BEEp_CacheUsable(const BEE_RenderOptions &have, const BEE_RenderOptions &want)
{
	return have.dsf == want.dsf && have.field == want.field && SameRegion(have, want);
}

// Time and frame duration are not compared here, and depth counts only as deep or not deep.
bool BEEp_CacheExact(const BEE_RenderOptions &have, const BEE_RenderOptions &want)
{
	return have.field == want.field && have.bestQuality == want.bestQuality &&
	       have.pairedSwitch == want.pairedSwitch && have.reuseFlags[0] == want.reuseFlags[0] &&
	       have.reuseFlags[1] == want.reuseFlags[1] && have.layerLimit == want.layerLimit &&
	       SameRegion(have, want) && have.dsf == want.dsf && Deep(have) == Deep(want) &&
	       have.further[0] == want.further[0] && have.further[1] == want.further[1] &&
	       SameRatio(have.shutterAngle, want.shutterAngle) &&
	       SameRatio(have.shutterPhase, want.shutterPhase);
}

// A frame is stale when the item changed after stamp. Solids, and frames without a valid duration
// (zero scale or a negative value), are checked over all time. Other frames are checked only over
// FrameSpan's range, so a change outside the shutter-widened frame leaves them fresh.
ErrCode BEEp_CacheStale(BEE_ItemH item, const BEE_RenderOptions &have, uint32_t stamp, bool *stale)
{
	*stale = false;
	int32_t newer = 0;
	const bool timeless = BEEp_Rec(item).kind == BEE_ItemSolid || have.frameDuration.scale == 0 ||
	                      have.frameDuration.value < 0;
	if (timeless) {
		if (ErrCode err = BEE_IsItemNewerThan(item, BEE_StampVideo, nullptr, nullptr, stamp, &newer))
			return err;
	} else {
		T_Time start{}, duration{};
		if (ErrCode err = FrameSpan(have, &start, &duration))
			return err;
		if (ErrCode err = BEE_IsItemNewerThan(item, BEE_StampVideo, &start, &duration, stamp, &newer))
			return err;
	}
	*stale = newer != 0;
	return VT_ErrNone;
}

ErrCode BEEp_CacheSufficient(BEE_ItemH item, const BEE_RenderOptions &have, uint32_t stamp,
                             const BEE_RenderOptions &want, bool *sufficient)
{
	*sufficient = false;
	bool stale = false;
	if (ErrCode err = BEEp_CacheStale(item, have, stamp, &stale))
		return err;
	// These rules hold even for approximate reuse: depth class, layer limit and the first reuse
	// flag must match, and a stale frame never qualifies.
	if (stale || Deep(have) != Deep(want) || have.layerLimit != want.layerLimit ||
	    have.reuseFlags[0] != want.reuseFlags[0])
		return VT_ErrNone;
	if (BEEp_CacheExact(have, want)) {
		*sufficient = true;
		return VT_ErrNone;
	}
	BEE_Prefs prefs{};
	BEE_GetPrefs(&prefs);
	// Inexact reuse happens only when the approximateReuse preference is on, and then only through
	// the per-kind test.
	if (!prefs.approximateReuse)
		return VT_ErrNone;
	return KindSufficient(item, have, want, 0, sufficient);
}

// The answer is cleared first, so a caller sees 0 after any error. A have time with a zero scale
// is refused.
ErrCode BEE_IsItemROSufficient(BEE_ItemH item, const BEE_RenderOptions *have, uint32_t haveStamp,
                               const BEE_RenderOptions *want, int32_t *sufficient)
{
	if (sufficient)
		*sufficient = 0;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteCacheSufficient))
		return err;
	if (have == nullptr || want == nullptr || sufficient == nullptr || have->time.scale == 0)
		return BEEp_BadParam(BEEp_SiteCacheSufficient, "BEE_IsItemROSufficient");
	bool answer = false;
	if (ErrCode err = BEEp_CacheSufficient(item, *have, haveStamp, *want, &answer))
		return err;
	*sufficient = answer;
	return VT_ErrNone;
}

// A purge watch matches a frame by depth class and dsf alone.
bool BEEp_CacheWatchMatches(const BEE_RenderOptions &watched, const BEE_RenderOptions &frame)
{
	return Deep(watched) == Deep(frame) && watched.dsf == frame.dsf;
}
