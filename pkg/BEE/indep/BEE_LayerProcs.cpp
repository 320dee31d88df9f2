/*
 * BEE_LayerProcs.cpp -- what the layer model does for BEE's item code: the names layers show and
 * their masks' names, the composition holding a layer, the conversion of a layer to a new time
 * scale, the question whether what a layer shows changed after a stamp, and disposal with its
 * composition.
 */
#include "BEE/indep/BEEp_Layer.h"

#include <utility>

namespace {

ErrCode GetName(BEE_LayerH layer, char name[BEE_NAME_SIZE])
{
	// The name is cleared first, so a failed check leaves an empty string.
	name[0] = '\0';
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerProcs))
		return err;
	BEEp_ShownLayerName(BEEp_LayerRec(layer), name);
	return VT_ErrNone;
}

ErrCode ForEachMaskName(BEE_LayerH layer, BEEp_NameFunc fn, void *refcon)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerProcs))
		return err;
	const LIST_Handle masks = BEEp_LayerRec(layer).masks;
	for (int32_t i = 0; i < BEEp_Count(masks); ++i) {
		BEE_MaskH mask = BEEp_At<BEE_MaskH>(masks, i);
		if (ErrCode err = BEEp_CheckMask(mask, BEEp_SiteLayerProcs))
			return err;
		char name[BEE_NAME_SIZE];
		// Each name is copied and forcibly terminated before the callback sees it.
		std::memcpy(name, (**mask).name, BEE_NAME_SIZE);
		name[BEE_NAME_SIZE - 1] = '\0';
		// The first nonzero callback result stops the walk and is returned.
		if (ErrCode err = fn(refcon, name))
			return err;
	}
	return VT_ErrNone;
}

ErrCode GetComp(BEE_LayerH layer, BEE_ItemH *comp)
{
	*comp = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerProcs))
		return err;
	*comp = BEEp_LayerRec(layer).comp;
	return VT_ErrNone;
}

ErrCode ConvertTime(T_Time &time, uint32_t newScale)
{
	T_Time converted;
	if (ErrCode err = T_ConvTime(&time, newScale, &converted, nullptr))
		return err;
	// time is replaced only when the conversion succeeds.
	time = converted;
	return VT_ErrNone;
}

ErrCode ConvertScale(BEE_LayerH layer, uint32_t newScale)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerProcs))
		return err;
	// Order: layer streams, then masks, then the in, out and start times. A failure midway leaves
	// the earlier parts converted.
	for (TDB_StreamHandle stream : BEEp_LayerRec(layer).streams)
		if (stream)
			if (ErrCode err = TDB_RescaleStream(stream, newScale, TDB_RescaleRound))
				return err;
	if (ErrCode err = BEEp_RescaleMasks(layer, newScale))
		return err;
	BEE_Layer &rec = BEEp_LayerRec(layer);
	for (T_Time *time : {&rec.inPoint, &rec.outPoint, &rec.startTime})
		if (ErrCode err = ConvertTime(*time, newScale))
			return err;
	return VT_ErrNone;
}

/* The span of source time that the layer shows within the composition span [start, start +
 * duration]; *shows false when the layer's in and out points lie outside it. */
ErrCode SourceSpan(BEE_LayerH layer, const T_Time &start, const T_Time &duration, bool *shows,
                   T_Time *sourceStart, T_Time *sourceDuration)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	T_Time a, b, from, length;
	// Both points are mapped into composition time and swapped if needed, so a <= b even for a
	// reversed layer.
	if (ErrCode err = BEE_LayerToCompTime(layer, &rec.inPoint, &a))
		return err;
	if (ErrCode err = BEE_LayerToCompTime(layer, &BEEp_LayerRec(layer).outPoint, &b))
		return err;
	int32_t order = 0;
	if (ErrCode err = T_CompareTime(&a, &b, &order))
		return err;
	if (order > 0)
		std::swap(a, b);
	T_Time queryEnd, extent;
	if (ErrCode err = T_AddTime(&start, &duration, &queryEnd))
		return err;
	int32_t startsBeforeOut = 0, endsAfterIn = 0;
	if (ErrCode err = T_CompareTime(&start, &b, &startsBeforeOut))
		return err;
	if (ErrCode err = T_CompareTime(&queryEnd, &a, &endsAfterIn))
		return err;
	*shows = startsBeforeOut < 0 && endsAfterIn >= 0;
	if (!*shows)
		return VT_ErrNone;
	if (ErrCode err = T_SubTime(&b, &a, &extent))
		return err;
	if (ErrCode err = T_IntersectSpanTime(&start, &duration, &a, &extent, &from, &length))
		return err;
	T_Time end;
	if (ErrCode err = T_AddTime(&from, &length, &end))
		return err;
	T_Time layerStart, layerEnd, layerLength;
	if (ErrCode err = BEE_CompToLayerTime(layer, &from, &layerStart))
		return err;
	if (ErrCode err = BEE_CompToLayerTime(layer, &end, &layerEnd))
		return err;
	if (ErrCode err = T_SubTime(&layerEnd, &layerStart, &layerLength))
		return err;
	if (ErrCode err = BEE_LayerToSourceTimeSpan(layer, &layerStart, &layerLength, sourceStart, sourceDuration))
		return err;
	// A negative source duration, from reversed playback, is turned forward. For example, start 10
	// with duration -3 becomes start 7 with duration 3.
	if (sourceDuration->value < 0) {
		T_Time flipped;
		if (ErrCode err = T_AddTime(sourceStart, sourceDuration, &flipped))
			return err;
		*sourceStart = flipped;
		sourceDuration->value = -sourceDuration->value;
	}
	return VT_ErrNone;
}

ErrCode IsNewerThan(BEE_LayerH layer, int32_t which, const T_Time *start, const T_Time *duration, uint32_t stamp,
                    BEE_CScanState *scan, int32_t *newer)
{
	*newer = 0;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerProcs))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	// A non-AV layer or a layer without a source reports not newer.
	if (rec.kind != BEE_LayerAV || !rec.source)
		return VT_ErrNone;
	BEE_ItemH source = rec.source;
	if (!start || !duration || BEEp_TimeRemapOn(rec))
		return BEEp_IsItemNewerInScan(source, which, nullptr, nullptr, stamp, scan, newer);
	bool shows = false;
	T_Time sourceStart, sourceDuration;
	if (ErrCode err = SourceSpan(layer, *start, *duration, &shows, &sourceStart, &sourceDuration))
		return err;
	// A layer that shows nothing of the span reports not newer without asking its source.
	if (!shows)
		return VT_ErrNone;
	return BEEp_IsItemNewerInScan(source, which, &sourceStart, &sourceDuration, stamp, scan, newer);
}

ErrCode DisposeOfComp(BEE_LayerH layer)
{
	return BEEp_DisposeLayerOfComp(layer);
}

} // namespace

BEEp_LayerProcs BEEp_LayerModelProcs(void)
{
	// The table starts zeroed, so any member not assigned below stays null.
	BEEp_LayerProcs procs = {};
	procs.getName = GetName;
	procs.forEachMaskName = ForEachMaskName;
	procs.getComp = GetComp;
	procs.convertScale = ConvertScale;
	procs.isNewerThan = IsNewerThan;
	procs.dispose = DisposeOfComp;
	return procs;
}
