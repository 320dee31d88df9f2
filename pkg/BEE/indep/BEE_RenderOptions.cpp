/*
 * BEE_RenderOptions.cpp -- the render options of items and layers, the frame grid a request snaps
 * to, the shutter and blur ranges of composition frames, field labels, and the target a
 * composite draws into.
 */
#include "BEE/indep/BEEp_Render.h"

#include <algorithm>
#include <cstring>

#include "PF_World.h"

namespace {

// Ratio 0/1: a zero shutter angle and phase, which BEEp_RatioValue turns into 0.0.
const M_Ratio kNoShutter = {0, 1};
// Written into output times before any check, so a call that fails leaves the caller an invalid
// time rather than a stale one.
const T_Time kInvalidTime = {T_INVALID_VALUE, T_INVALID_SCALE};

// Reads the item's record without checking it, so callers run BEEp_CheckItem first.
bool IsComp(BEE_ItemH item)
{
	return BEEp_Rec(item).kind == BEE_ItemComp;
}

/* Checks a composition argument of a public operation. */
ErrCode CheckComp(BEE_ItemH comp, int32_t site)
{
	// The item is checked before its kind is read, so a bad handle is reported as such and not as
	// a wrong kind.
	if (ErrCode err = BEEp_CheckItem(comp, site))
		return err;
	// A valid item that is not a composition is reported together with the kind it actually has.
	if (!IsComp(comp))
		return BEEp_ReportStrange(site, BEEp_StrCtxComp, BEEp_Rec(comp).kind);
	return VT_ErrNone;
}

} // namespace

// A zero scale yields 0.0 instead of a division by zero; for example {180, 360} gives 0.5.
double BEEp_RatioValue(const M_Ratio &ratio)
{
	return ratio.scale ? (double)ratio.value / ratio.scale : 0.0;
}

ErrCode BEEp_CheckOptions(const BEE_RenderOptions *options, int32_t site, const char *operation)
{
	// Accepted options have field 0, 1 or 2, both downsample factors at least 1, and a non-zero
	// time scale; a null pointer fails the same way.
	if (!options || options->field > 2 || BEE_DSF_H(options->dsf) < 1 || BEE_DSF_V(options->dsf) < 1 ||
	    options->time.scale == 0)
		return BEEp_BadParam(site, operation);
	return VT_ErrNone;
}

ErrCode BEEp_SnapOptions(BEE_ItemH item, BEE_RenderOptions *options)
{
	/* the frame cache's grid, so that a request and the frame it stores always agree */
	const BEE_RenderOptions asked = *options;
	// The request is copied first, so the cache reads the caller's original values while it writes
	// the snapped ones back into options.
	return BEEp_CacheSnapOptions(item, &asked, options);
}

ErrCode BEE_SnapItemTime(BEE_ItemH item, const T_Time *time, T_Time *snapped)
{
	// The output is invalidated before validation, so every failing path leaves an invalid time.
	if (snapped)
		*snapped = kInvalidTime;
	if (!time || !snapped || time->scale == 0)
		return BEEp_BadParam(BEEp_SiteRenderOptions, "BEE_SnapItemTime");
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteRenderOptions))
		return err;
	// Only the time is set; every other option stays zero, so the snapped time depends only on the
	// item and the requested time.
	BEE_RenderOptions options = {};
	options.time = *time;
	if (ErrCode err = BEEp_SnapOptions(item, &options))
		return err;
	*snapped = options.time;
	return VT_ErrNone;
}

ErrCode BEE_SetupROShutterFromItem(BEE_ItemH item, BEE_RenderOptions *options)
{
	if (!options)
		return BEEp_BadParam(BEEp_SiteRenderOptions, "BEE_SetupROShutterFromItem");
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteRenderOptions))
		return err;
	// The shutter is reset first, so non-compositions and compositions without motion blur both
	// end up with a zero shutter.
	options->shutterAngle = kNoShutter;
	options->shutterPhase = kNoShutter;
	if (IsComp(item) && (BEEp_Rec(item).u.comp.flags & BEE_CompFlagMotionBlur)) {
		options->shutterAngle = BEEp_Rec(item).u.comp.shutterAngle;
		options->shutterPhase = BEEp_Rec(item).u.comp.shutterPhase;
	}
	return VT_ErrNone;
}

ErrCode BEE_SetupLayerRO(BEE_LayerH layer, const T_Time *time, BEE_RenderOptions *options)
{
	// Cleared first, so a failure leaves zeroed options; the result is built in o and copied out
	// only when every step succeeds.
	if (options)
		*options = BEE_RenderOptions{};
	if (!time || !options)
		return BEEp_BadParam(BEEp_SiteRenderOptions, "BEE_SetupLayerRO");
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteRenderOptions))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	if (ErrCode err = CheckComp(rec.comp, BEEp_SiteRenderOptions))
		return err;
	const BEE_CompPart &comp = BEEp_Rec(rec.comp).u.comp;
	BEE_RenderOptions o = {};
	o.time = *time;
	// One composition frame, converted below into the layer's own time.
	const T_Time compFrame = comp.frameDuration;
	if (ErrCode err = BEE_CompToLayerDuration(layer, &compFrame, &o.frameDuration))
		return err;
	o.bestQuality = rec.quality == BEE_QualityBest;
	// Both the layer's switch and the composition's flag must be set.
	o.pairedSwitch = (rec.switches & BEE_SwitchPaired) && (comp.flags & BEE_CompFlagLayerSwitch10);
	o.layerLimit = -1;
	o.dsf = comp.dsf;
	o.shutterAngle = kNoShutter;
	o.shutterPhase = kNoShutter;
	// The layer switch alone is not enough: BEE_SetupROShutterFromItem copies the shutter only
	// when the composition's own motion blur flag is also set.
	if (rec.switches & BEE_SwitchMotionBlur)
		if (ErrCode err = BEE_SetupROShutterFromItem(rec.comp, &o))
			return err;
	*options = o;
	return VT_ErrNone;
}

/* ---- shutter and blur ranges ------------------------------------------------------------------ */

namespace {

ErrCode BeginRange(BEE_ItemH comp, const T_Time *time, T_Time *start, T_Time *duration,
                   const char *operation)
{
	// Both outputs are invalidated before the checks, so every failure leaves them invalid.
	if (start)
		*start = kInvalidTime;
	if (duration)
		*duration = kInvalidTime;
	if (!time || !start || !duration)
		return BEEp_BadParam(BEEp_SiteRenderShutter, operation);
	return CheckComp(comp, BEEp_SiteRenderShutter);
}

bool MotionBlurOn(BEE_ItemH comp)
{
	// Reads the composition part directly, so it is only called after CheckComp has passed.
	return (BEEp_Rec(comp).u.comp.flags & BEE_CompFlagMotionBlur) != 0;
}

/* The shutter of a composition with motion blur: time + frame x phase, frame x angle. */
ErrCode Shutter(BEE_ItemH comp, const T_Time &time, T_Time *start, T_Time *duration)
{
	// For example, a frame of 1/24 s, a phase of 1/4 and an angle of 1/2 open the shutter 1/96 s
	// after time and keep it open for 1/48 s.
	const BEE_CompPart &c = BEEp_Rec(comp).u.comp;
	const T_Time frame = c.frameDuration, phase = c.shutterPhase, angle = c.shutterAngle;
	T_Time offset;
	if (ErrCode err = T_MulTime(&frame, &phase, &offset))
		return err;
	if (ErrCode err = T_AddTime(&time, &offset, start))
		return err;
	return T_MulTime(&frame, &angle, duration);
}

} // namespace

ErrCode BEE_GetCompShutterRange(BEE_ItemH comp, const T_Time *time, T_Time *start, T_Time *duration)
{
	if (ErrCode err = BeginRange(comp, time, start, duration, "BEE_GetCompShutterRange"))
		return err;
	// Without motion blur the range is just time plus one composition frame.
	T_Time s = *time, d = BEEp_Rec(comp).u.comp.frameDuration;
	if (MotionBlurOn(comp))
		if (ErrCode err = Shutter(comp, *time, &s, &d))
			return err;
	*start = s;
	*duration = d;
	return VT_ErrNone;
}

// The range covers both the frame [time, time + frame) and the shutter interval, because the
// shutter can open before the frame or close after it.
ErrCode BEE_GetCompBlurFrameRange(BEE_ItemH comp, const T_Time *time, T_Time *start, T_Time *duration)
{
	if (ErrCode err = BeginRange(comp, time, start, duration, "BEE_GetCompBlurFrameRange"))
		return err;
	const T_Time frame = BEEp_Rec(comp).u.comp.frameDuration;
	if (!MotionBlurOn(comp)) {
		*start = *time;
		*duration = frame;
		return VT_ErrNone;
	}
	T_Time shutterStart, shutterLength, shutterEnd, frameEnd, first, last, length;
	if (ErrCode err = Shutter(comp, *time, &shutterStart, &shutterLength))
		return err;
	if (ErrCode err = T_AddTime(&shutterStart, &shutterLength, &shutterEnd))
		return err;
	if (ErrCode err = T_AddTime(time, &frame, &frameEnd))
		return err;
	// Worked example: time 0, frame 4/96, shutter from -1/96 lasting 4/96; then first = -1/96,
	// last = max(4/96, 3/96) = 4/96, and the length is 5/96.
	if (ErrCode err = T_MinTime(time, &shutterStart, &first))
		return err;
	if (ErrCode err = T_MaxTime(&frameEnd, &shutterEnd, &last))
		return err;
	if (ErrCode err = T_SubTime(&last, &first, &length))
		return err;
	*start = first;
	*duration = length;
	return VT_ErrNone;
}

/* ---- field labels ------------------------------------------------------------------------------ */

ErrCode BEE_FieldRenderConversion(const int32_t *fieldOrder, BEE_FieldLabel *label)
{
	// Cleared first, so a failure leaves an all-zero label.
	if (label)
		*label = BEE_FieldLabel{};
	if (!fieldOrder || !label)
		return BEEp_BadParam(BEEp_SiteRenderField, "BEE_FieldRenderConversion");
	BEE_FieldLabel l = {};
	// Copies exactly sizeof l.tag bytes, so BEE_FIELD_LABEL_TAG must be at least that long.
	std::memcpy(l.tag, BEE_FIELD_LABEL_TAG, sizeof l.tag);
	l.version = BEE_FIELD_LABEL_VERSION;
	// Only upper and lower order count as interlaced; any other value gives a label with no
	// fields.
	const bool interlaced = *fieldOrder == BEE_FieldOrderUpper || *fieldOrder == BEE_FieldOrderLower;
	l.numFields = interlaced ? 1 : 0;
	// Dominance is 1 only for lower field first, so upper and progressive both store 0.
	l.dominance = *fieldOrder == BEE_FieldOrderLower ? 1 : 0;
	*label = l;
	return VT_ErrNone;
}

ErrCode BEE_FieldLabelConversion(const BEE_FieldLabel *label, int32_t *fieldOrder)
{
	// Set to none first, so failures and labels other than one field all answer none.
	if (fieldOrder)
		*fieldOrder = BEE_FieldOrderNone;
	if (!label || !fieldOrder)
		return BEEp_BadParam(BEEp_SiteRenderField, "BEE_FieldLabelConversion");
	const uint32_t fields = label->numFields;
	const uint32_t dominance = label->dominance;
	// Only a one-field label yields an order. Labels with 0, 2 or 3 fields are accepted but give
	// none, and any other count is reported as strange. Labels made by BEE_FieldRenderConversion
	// only ever have 0 or 1 field.
	switch (fields) {
	case 1:
		*fieldOrder = dominance ? BEE_FieldOrderLower : BEE_FieldOrderUpper;
		return VT_ErrNone;
	case 0:
	case 2:
	case 3:
		return VT_ErrNone;
	default:
		return BEEp_ReportStrange(BEEp_SiteRenderField, BEEp_StrRenderCtxFieldLabel, (int32_t)fields);
	}
}

/* ---- the target of a composite ----------------------------------------------------------------- */

namespace {

// A half-open range [from, to) of rows or columns; clipping can leave to at or below from, which
// callers treat as empty.
struct Span {
	int32_t from, to;
};

/* The region's rectangle clipped to the frame (the whole frame when the region is all 0). */
void RegionRect(const BEE_RenderOptions &options, int32_t width, int32_t height, Span *rows, Span *cols)
{
	// The region is read as top, left, bottom, right: rows come from r[0] and r[2], columns from
	// r[1] and r[3].
	const int16_t *r = options.region;
	if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) {
		*rows = {0, height};
		*cols = {0, width};
		return;
	}
	rows->from = std::max<int32_t>(r[0], 0);
	rows->to = std::min<int32_t>(r[2], height);
	cols->from = std::max<int32_t>(r[1], 0);
	cols->to = std::min<int32_t>(r[3], width);
}

} // namespace

ErrCode BEEp_MakeTarget(BM_WorldH world, const BEE_RenderOptions &options, BEEp_Target *target)
{
	BM_WorldInfo info;
	if (ErrCode err = BM_GetWorldInfo(world, &info))
		return err;
	PF_LayerDef view;
	if (ErrCode err = PF_MakeBMIntoPF(world, nullptr, &view))
		return err;
	Span rows, cols;
	RegionRect(options, info.width, info.height, &rows, &cols);
	// A field render covers every other row; field 1 uses even rows and field 2 odd rows.
	const int32_t step = options.field ? 2 : 1;
	// Moves the start to the field's parity. For example, field 2 over rows 0 to 5 starts at row 1
	// and gives (5 - 1 + 1) / 2 = 2 lines, rows 1 and 3.
	if (options.field && (rows.from & 1) != options.field - 1)
		++rows.from;
	const int32_t lines = rows.to > rows.from ? (rows.to - rows.from + step - 1) / step : 0;
	const int32_t width = cols.to > cols.from ? cols.to - cols.from : 0;
	// An empty target keeps the view of the whole world unchanged.
	target->empty = lines == 0 || width == 0;
	// Bytes per pixel from the depth in bits; 32 bits gives 4.
	const int32_t pixelBytes = info.depth / 8;
	if (!target->empty) {
		// Moves the data pointer to the first row and column of the region. The intptr_t casts
		// keep the offset arithmetic in pointer width.
		view.data = static_cast<char *>(view.data) + (intptr_t)rows.from * view.row_bytes +
		            (intptr_t)cols.from * pixelBytes;
		// Doubling the stride makes each line of the view skip the other field's row.
		view.row_bytes *= step;
		view.width = width;
		view.height = lines;
		// The extent is given in the view's own coordinates and cast to 16 bits.
		view.extent_hint = {0, 0, (int16_t)lines, (int16_t)width};
	}
	target->view = view;
	// The matrix undoes the downsample factors, moves the clipped origin (after the field parity
	// adjustment) to 0,0, and for fields halves the row scale.
	M_Matrix3 &m = target->fromComp;
	m.SetIdentity();
	m.Scale(1.0 / BEE_DSF_H(options.dsf), 1.0 / BEE_DSF_V(options.dsf));
	m.Translate(-cols.from, -rows.from);
	if (options.field)
		m.Scale(1.0, 0.5);
	return VT_ErrNone;
}
