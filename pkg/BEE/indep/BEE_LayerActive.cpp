/*
 * BEE_LayerActive.cpp -- whether a layer is seen or heard: its switches against the solos of its
 * composition, whether its source has video or audio, its in and out points, and track mattes.
 */
#include "BEE/indep/BEEp_Layer.h"

namespace {

/* In and out points are tested 1/600 second early (late for a reversed layer), so that a frame
 * time that falls a rounding error short of a point lands on the side it belongs to. */
constexpr T_Time kRangeSlack = {1, 600};

// Declared ahead because it and LayerSounds call each other: a composition's audio depends on its
// layers, and each layer's audio depends on its source item.
bool ItemHasAudio(BEE_ItemH item, int32_t depth);

bool LayerSounds(const BEE_Layer &rec, int32_t depth)
{
	// Only an AV layer can sound, and only when its source item has audio; depth grows by one for
	// each nesting level, so ItemHasAudio can stop the recursion.
	return rec.kind == BEE_LayerAV && ItemHasAudio(rec.source, depth + 1);
}

/* A composition has audio when one of its layers can sound. */
bool ItemHasAudio(BEE_ItemH item, int32_t depth)
{
	// Past 64 nested levels the answer is no audio, which ends the recursion even when
	// compositions contain each other.
	if (!BEEp_IsItem(item) || depth > 64)
		return false;
	const BEE_Item &rec = BEEp_Rec(item);
	// The item's own audio flag decides first; only a composition without that flag is searched
	// through its layers.
	if (rec.flags & BEE_ItemFlagHasAudio)
		return true;
	if (rec.kind != BEE_ItemComp)
		return false;
	const LIST_Handle layers = rec.u.comp.layers;
	// The first layer that can sound ends the search with true; entries that are not valid layers
	// are skipped.
	for (int32_t i = 0; i < BEEp_Count(layers); ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		if (BEEp_IsLayer(layer) && LayerSounds(BEEp_LayerRec(layer), depth))
			return true;
	}
	return false;
}

LIST_Handle CompLayers(const BEE_Layer &rec)
{
	// Null when the layer's recorded composition is not a valid item of composition kind.
	return BEEp_IsItem(rec.comp) && BEEp_Rec(rec.comp).kind == BEE_ItemComp ? BEEp_Rec(rec.comp).u.comp.layers
	                                                                        : nullptr;
}

// Counts the listed layers of the composition holding of, of itself included when listed, that
// have both the solo switch and the video (or audio) switch set.
int32_t CountSolos(const BEE_Layer &of, bool video)
{
	const LIST_Handle layers = CompLayers(of);
	int32_t count = 0;
	for (int32_t i = 0; i < BEEp_Count(layers); ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		if (!BEEp_IsLayer(layer))
			continue;
		const BEE_Layer &rec = BEEp_LayerRec(layer);
		const uint32_t want = BEE_SwitchSolo | (video ? BEE_SwitchVideo : BEE_SwitchAudio);
		// Both bits must be on, so a soloed layer with video off is no video solo; a video solo
		// must also be able to show video.
		if ((rec.switches & want) == want && (!video || BEEp_LayerCanShowVideo(rec)))
			++count;
	}
	return count;
}

bool VideoReallyOn(const BEE_Layer &rec)
{
	if (!(rec.switches & BEE_SwitchVideo))
		return false;
	// Solo rule: a layer with video on is seen when it is soloed itself or when its composition
	// has no video solo. With layers A, B and C where only B is soloed, A and C count as off.
	return (rec.switches & BEE_SwitchSolo) || CountSolos(rec, true) == 0;
}

bool AudioReallyOn(const BEE_Layer &rec)
{
	// Audio also needs a source that can sound here, while VideoReallyOn leaves its source test to
	// its callers.
	if (!(rec.switches & BEE_SwitchAudio) || !BEEp_LayerCanSound(rec))
		return false;
	return (rec.switches & BEE_SwitchSolo) || CountSolos(rec, false) == 0;
}

// Maps compTime into layer time and tells whether that time lies in [in point, out point) once
// both bounds are shifted by the slack; *layerTime is set whether or not the time is in range.
ErrCode InRange(BEE_LayerH layer, const T_Time *compTime, bool *yes, T_Time *layerTime)
{
	T_Time t;
	if (ErrCode err = BEE_CompToLayerTime(layer, compTime, &t))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	// The slack's sign follows the stretch, so a negative stretch shifts both bounds 1/600 s later
	// instead of earlier.
	const T_Time slack = {rec.stretchNum < 0 ? -kRangeSlack.value : kRangeSlack.value, kRangeSlack.scale};
	T_Time from, to;
	// For a forward layer with in 2 s and out 5 s, the test becomes 2 - 1/600 <= t < 5 - 1/600.
	if (ErrCode err = T_SubTime(&rec.inPoint, &slack, &from))
		return err;
	if (ErrCode err = T_SubTime(&rec.outPoint, &slack, &to))
		return err;
	int32_t afterStart = 0, beforeEnd = 0;
	if (ErrCode err = T_CompareTime(&t, &from, &afterStart))
		return err;
	if (ErrCode err = T_CompareTime(&t, &to, &beforeEnd))
		return err;
	*yes = afterStart >= 0 && beforeEnd < 0;
	*layerTime = t;
	return VT_ErrNone;
}

// Seen at compTime means in range, video really on under the solo rule, and either a non-AV layer
// or a source with video.
ErrCode Active(BEE_LayerH layer, const T_Time *compTime, bool *yes, T_Time *layerTime)
{
	bool inRange = false;
	if (ErrCode err = InRange(layer, compTime, &inRange, layerTime))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	*yes = inRange && VideoReallyOn(rec) && BEEp_LayerCanShowVideo(rec);
	return VT_ErrNone;
}

/* The layer directly below layer in its composition, or null. */
BEE_LayerH LayerBelow(BEE_LayerH layer)
{
	// Finds the layer by handle in its composition's list and returns the next entry; the last
	// layer, or a layer not found, has none.
	const LIST_Handle layers = CompLayers(BEEp_LayerRec(layer));
	const int32_t count = BEEp_Count(layers);
	for (int32_t i = 0; i + 1 < count; ++i)
		if (BEEp_At<BEE_LayerH>(layers, i) == layer) {
			BEE_LayerH below = BEEp_At<BEE_LayerH>(layers, i + 1);
			return BEEp_IsLayer(below) ? below : nullptr;
		}
	return nullptr;
}

using Test = ErrCode (*)(BEE_LayerH, const T_Time *, bool *, T_Time *);

// Front end of the three public time tests. It clears the outputs first, so any error leaves *yes
// at 0 and *layerTime invalid. yes and compTime are required; layerTime is optional.
ErrCode RunTest(BEE_LayerH layer, const T_Time *compTime, int32_t *yes, T_Time *layerTime, Test test,
                const char *operation)
{
	if (layerTime)
		*layerTime = {T_INVALID_VALUE, T_INVALID_SCALE};
	if (yes)
		*yes = 0;
	if (!yes || !compTime)
		return BEEp_BadParam(BEEp_SiteLayerActive, operation);
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerActive))
		return err;
	bool result = false;
	T_Time t;
	// The test writes into locals, and the outputs are set only after it succeeds.
	if (ErrCode err = test(layer, compTime, &result, &t))
		return err;
	*yes = result;
	if (layerTime)
		*layerTime = t;
	return VT_ErrNone;
}

// A layer that is not seen itself still counts as active when the layer below it has a track matte
// mode and is active. *layerTime stays the tested layer's own time.
ErrCode ActiveOrMatte(BEE_LayerH layer, const T_Time *compTime, bool *yes, T_Time *layerTime)
{
	if (ErrCode err = Active(layer, compTime, yes, layerTime))
		return err;
	if (*yes)
		return VT_ErrNone;
	BEE_LayerH below = LayerBelow(layer);
	if (!below || BEEp_LayerRec(below).trackMatte == BEE_MatteNone)
		return VT_ErrNone;
	T_Time belowTime;
	// The lower layer's time is dropped; only its yes answer is kept.
	return Active(below, compTime, yes, &belowTime);
}

/* Checks the layer and the flag output of a yes-or-no query. */
ErrCode BeginQuery(BEE_LayerH layer, void *out, int32_t site, const char *operation)
{
	// A null output fails as a bad parameter before the layer is checked.
	if (!out)
		return BEEp_BadParam(site, operation);
	return BEEp_CheckLayer(layer, site);
}

} // namespace

bool BEEp_LayerCanShowVideo(const BEE_Layer &rec)
{
	// Non-AV layers count as able to show video; an AV layer counts only when its source is a
	// valid item flagged as having video.
	return rec.kind != BEE_LayerAV ||
	       (BEEp_IsItem(rec.source) && (BEEp_Rec(rec.source).flags & BEE_ItemFlagHasVideo));
}

bool BEEp_LayerCanSound(const BEE_Layer &rec)
{
	// Starts the recursive audio search at depth 0.
	return LayerSounds(rec, 0);
}

ErrCode BEE_LayerInRange(BEE_LayerH layer, const T_Time *compTime, int32_t *yes, T_Time *layerTime)
{
	return RunTest(layer, compTime, yes, layerTime, InRange, "BEE_LayerInRange");
}

ErrCode BEE_LayerActive(BEE_LayerH layer, const T_Time *compTime, int32_t *yes, T_Time *layerTime)
{
	return RunTest(layer, compTime, yes, layerTime, Active, "BEE_LayerActive");
}

ErrCode BEE_LayerActiveOrTrackMatte(BEE_LayerH layer, const T_Time *compTime, int32_t *yes, T_Time *layerTime)
{
	return RunTest(layer, compTime, yes, layerTime, ActiveOrMatte, "BEE_LayerActiveOrTrackMatte");
}

ErrCode BEE_LayerVideoReallyOn(BEE_LayerH layer, int32_t *yes)
{
	// The output is cleared before the checks, so a failed call leaves 0.
	if (yes)
		*yes = 0;
	if (ErrCode err = BeginQuery(layer, yes, BEEp_SiteReallyOn, "BEE_LayerVideoReallyOn"))
		return err;
	*yes = VideoReallyOn(BEEp_LayerRec(layer));
	return VT_ErrNone;
}

ErrCode BEE_LayerAudioReallyOn(BEE_LayerH layer, int32_t *yes)
{
	if (yes)
		*yes = 0;
	if (ErrCode err = BeginQuery(layer, yes, BEEp_SiteReallyOn, "BEE_LayerAudioReallyOn"))
		return err;
	*yes = AudioReallyOn(BEEp_LayerRec(layer));
	return VT_ErrNone;
}

ErrCode BEE_CompGetNumVideoSolos(BEE_LayerH layer, int32_t *count)
{
	if (count)
		*count = 0;
	if (ErrCode err = BeginQuery(layer, count, BEEp_SiteSolos, "BEE_CompGetNumVideoSolos"))
		return err;
	*count = CountSolos(BEEp_LayerRec(layer), true);
	return VT_ErrNone;
}

ErrCode BEE_CompGetNumAudioSolos(BEE_LayerH layer, int32_t *count)
{
	if (count)
		*count = 0;
	if (ErrCode err = BeginQuery(layer, count, BEEp_SiteSolos, "BEE_CompGetNumAudioSolos"))
		return err;
	*count = CountSolos(BEEp_LayerRec(layer), false);
	return VT_ErrNone;
}

ErrCode BEE_LayerHasAudio(BEE_LayerH layer, int32_t *yes)
{
	if (yes)
		*yes = 0;
	if (ErrCode err = BeginQuery(layer, yes, BEEp_SiteReallyOn, "BEE_LayerHasAudio"))
		return err;
	*yes = BEEp_LayerCanSound(BEEp_LayerRec(layer));
	return VT_ErrNone;
}

ErrCode BEE_IsFXLayer(BEE_LayerH layer, int32_t *yes)
{
	if (yes)
		*yes = 0;
	if (ErrCode err = BeginQuery(layer, yes, BEEp_SiteReallyOn, "BEE_IsFXLayer"))
		return err;
	*yes = (BEEp_LayerRec(layer).switches & BEE_SwitchAdjustment) != 0;
	return VT_ErrNone;
}

ErrCode BEE_LayerIsUsedAsTrackMatte(BEE_LayerH layer, int32_t checkVideo, int32_t *yes)
{
	if (yes)
		*yes = 0;
	if (ErrCode err = BeginQuery(layer, yes, BEEp_SiteTrackMatte, "BEE_LayerIsUsedAsTrackMatte"))
		return err;
	// A layer is used as a track matte when the layer below it has a matte mode other than
	// BEE_MatteNone; with checkVideo nonzero, that lower layer's video must also be really on.
	BEE_LayerH below = LayerBelow(layer);
	*yes = below && BEEp_LayerRec(below).trackMatte != BEE_MatteNone &&
	       (!checkVideo || VideoReallyOn(BEEp_LayerRec(below)));
	return VT_ErrNone;
}
