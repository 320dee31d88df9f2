/*
 * BEE_LayerStreams.cpp -- the standard streams of a layer: which kinds have which, their
 * dimensions, interpolations and defaults, their display names, and the rebuild that follows a
 * change of the 3D switch.
 *
 * Values are stored in display units: percent for scale and opacity, degrees for rotations,
 * decibels for audio levels, seconds for time remapping, 0..255 for colour channels, pixels for
 * positions and distances. Switch-like streams (depth of field, shadows, lights) only hold.
 */
#include "BEE/indep/BEEp_Layer.h"

#include <algorithm>
#include <array>

#include "BEE_Geometry.h"

namespace {

// Each TDB interpolation kind k maps to bit k-1 of a mask.
constexpr uint16_t kMaskLinear = 1u << (TDB_InterpLinear - 1);
constexpr uint16_t kMaskBezier = 1u << (TDB_InterpBezier - 1);
constexpr uint16_t kMaskHold = 1u << (TDB_InterpHold - 1);
constexpr uint16_t kMaskAll = kMaskLinear | kMaskBezier | kMaskHold;
/* Spatial paths: straight or Bezier. */
constexpr uint16_t kSpatialMask = kMaskLinear | (1u << (TDB_SPATIAL_BEZIER_PATH - 1));

// Lights and cameras are always 3D; AV layers are 3D only with the 3D switch on.
bool Is3D(const BEE_Layer &rec)
{
	return rec.kind != BEE_LayerAV || (rec.switches & BEE_Switch3D);
}

bool IsSpatial(int32_t type)
{
	return type == BEE_StreamAnchor || type == BEE_StreamPosition;
}

bool IsCustom(int32_t type)
{
	// Markers and orientations hold value structs described by their own TDB_ValueDesc rather than
	// numeric components, so dimension conversion leaves them alone.
	return type == BEE_StreamMarker || type == BEE_StreamOrientation;
}

/* Streams that are switched on or off rather than animated smoothly. */
bool HoldsOnly(int32_t type)
{
	// These streams accept only hold interpolation and start with a hold key.
	switch (type) {
	case BEE_StreamMarker:
	case BEE_StreamDepthOfField:
	case BEE_StreamCastsShadows:
	case BEE_StreamAcceptsShadows:
	case BEE_StreamAcceptsLights:
		return true;
	default:
		return false;
	}
}

uint16_t InterpMask(int32_t type)
{
	return HoldsOnly(type) ? kMaskHold : kMaskAll;
}

int32_t FirstInterp(int32_t type)
{
	return HoldsOnly(type) ? TDB_InterpHold : TDB_InterpLinear;
}

// NameIndex relies on the stream-name strings following the stream types in order. The assertion
// checks only the span from Position to Metal.
static_assert(BEEp_StrStreamMetal - BEEp_StrStreamPosition == BEE_StreamMetal - BEE_StreamPosition,
              "stream names in type order");

int32_t NameIndex(int32_t type)
{
	// For example, type BEE_StreamPosition + 3 yields BEEp_StrStreamPosition + 3.
	return BEEp_StrStreamPosition + (type - BEE_StreamPosition);
}

bool HasItemDimensions(BEE_ItemH item, int32_t *width, int32_t *height)
{
	*width = *height = 0;
	return BEEp_IsItem(item) && BEE_GetItemDimensions(item, width, height) == VT_ErrNone;
}

void CompCentre(const BEE_Layer &rec, double values[4])
{
	// Writes only x and y, as half the comp's size. A 1920 by 1080 comp gives (960, 540).
	int32_t width = 0, height = 0;
	HasItemDimensions(rec.comp, &width, &height);
	values[0] = width / 2.0;
	values[1] = height / 2.0;
}

/* The default in display units of a standard stream the layer has. */
ErrCode StandardDefault(const BEE_Layer &rec, int32_t type, double values[4])
{
	// Everything starts at zero, so any component a case does not set stays 0.
	std::fill(values, values + 4, 0.0);
	double distance = 0;
	switch (type) {
	case BEE_StreamAnchor:
		// Lights and cameras point at the comp centre. AV layers anchor at the centre of their
		// source unless the anchor-at-origin switch is on; with no valid source they stay at (0,
		// 0).
		if (rec.kind != BEE_LayerAV) {
			CompCentre(rec, values);
		} else if (!(rec.switches & BEE_SwitchAnchorAtOrigin)) {
			int32_t width = 0, height = 0;
			HasItemDimensions(rec.source, &width, &height);
			values[0] = width / 2.0;
			values[1] = height / 2.0;
		}
		return VT_ErrNone;
	case BEE_StreamPosition:
		CompCentre(rec, values);
		// AV layers sit at the comp centre. For a 1000 by 1000 comp with a camera distance of
		// 1000, a camera sits at (500, 500, -1000) and a light at (530, 470, -250).
		if (rec.kind == BEE_LayerAV)
			return VT_ErrNone;
		if (ErrCode err = BEEp_LayerCameraDistance(rec, &distance))
			return err;
		if (rec.kind == BEE_LayerCamera) {
			values[2] = -distance;
		} else {
			values[0] += 0.03 * distance;
			values[1] -= 0.03 * distance;
			values[2] = -distance / 4;
		}
		return VT_ErrNone;
	case BEE_StreamZoom:
	// Zoom and focus distance both default to the comp's default camera distance to the image
	// plane.
	case BEE_StreamFocusDistance:
		if (ErrCode err = BEEp_LayerCameraDistance(rec, &distance))
			return err;
		values[0] = distance;
		return VT_ErrNone;
	case BEE_StreamScale:
		// Scale fills three components with 100. A 2D layer's stream has only two dimensions, so
		// it uses only the first two.
		std::fill(values, values + 3, 100.0);
		return VT_ErrNone;
	case BEE_StreamColor:
		std::fill(values, values + 4, 255.0);
		return VT_ErrNone;
	case BEE_StreamOpacity:
	case BEE_StreamBlurLevel:
	case BEE_StreamIntensity:
	case BEE_StreamAmbient:
	case BEE_StreamShadowDarkness:
	case BEE_StreamMetal:
		values[0] = 100;
		return VT_ErrNone;
	case BEE_StreamConeAngle:
		values[0] = 90;
		return VT_ErrNone;
	case BEE_StreamConeFeather:
	case BEE_StreamDiffuse:
	case BEE_StreamSpecular:
		values[0] = 50;
		return VT_ErrNone;
	case BEE_StreamAcceptsShadows:
	case BEE_StreamAcceptsLights:
		values[0] = 1;
		return VT_ErrNone;
	case BEE_StreamShininess:
		values[0] = 5;
		return VT_ErrNone;
	default:
		return VT_ErrNone; /* rotations, audio levels, time remapping, switches off: 0 */
	}
}

/* A new constant stream holding values. */
ErrCode NewConstant(int32_t dimensions, uint32_t scale, bool spatial, int32_t type, const TDB_ValueDesc *desc,
                    const void *value, bool asDoubles, TDB_StreamHandle *stream)
{
	// The stream takes the type's interpolation mask and, only for anchor and position, the
	// spatial path mask. It then gets one key whose in and out interpolation are hold for
	// switch-like streams and linear otherwise.
	TDB_StreamHandle made = nullptr;
	if (ErrCode err = TDB_NewStream(dimensions, scale, 1, spatial, InterpMask(type),
	                                spatial ? kSpatialMask : 0, desc, &made))
		return err;
	const int32_t interp = FirstInterp(type);
	// Numeric streams go through the double API; orientation passes its raw value struct.
	ErrCode err = asDoubles
		? TDB_InsertKeyF(made, nullptr, 0, 1, static_cast<const double *>(value), interp, interp)
		: TDB_InsertKey(made, nullptr, 0, 1, value, interp, interp);
	// A stream whose key could not be added is disposed here, so the caller never receives a
	// half-made stream.
	if (err) {
		TDB_DisposeStream(made);
		return err;
	}
	*stream = made;
	return VT_ErrNone;
}

/* Sets component from.. of every value of stream (the constant value or each key) to defaults. */
ErrCode FillComponents(TDB_StreamHandle stream, int32_t from, const double defaults[4])
{
	int32_t count = 0;
	if (ErrCode err = TDB_GetNumKeys(stream, &count))
		return err;
	// A constant stream has only value 0 to rewrite; otherwise every key is visited.
	const bool constant = ((**stream).flags & TDB_StreamConstant) != 0;
	const int32_t dimensions = (**stream).dimensions;
	for (int32_t index = 0; index < (constant ? 1 : count); ++index) {
		std::array<double, 5 * 4> data{};
		int32_t in = 0, out = 0;
		if (ErrCode err = TDB_GetKeyF(stream, index, data.data(), &in, &out))
			return err == TDB_ErrNoKeys ? VT_ErrNone : err;
		// Only components from `from` up to the smaller of the stream's dimensions and 4 are
		// overwritten. For example, a 2D scale value of (50, 50) grows to (50, 50, 100).
		for (int32_t d = from; d < dimensions && d < 4; ++d)
			data[(size_t)d] = defaults[d];
		if (ErrCode err = TDB_SetKeyF(stream, index, data.data(), in, out))
			return err;
	}
	return VT_ErrNone;
}

/* Brings a kept stream to the dimensions the layer now has, new components at their defaults. */
ErrCode ConvertDimensions(BEE_LayerH layer, int32_t type)
{
	TDB_StreamHandle stream = BEEp_LayerRec(layer).streams[type];
	// The wanted count is computed from the current record, so it already reflects a changed 3D
	// switch.
	const int32_t wanted = BEEp_StreamDimensions(BEEp_LayerRec(layer), type);
	const int32_t had = (**stream).dimensions;
	if (IsCustom(type) || wanted == had)
		return VT_ErrNone;
	if (ErrCode err = TDB_ConvertStreamDim(stream, wanted))
		return err;
	// Shrinking just drops the trailing components. Growing fills the new ones with defaults
	// computed from the layer as it now is.
	if (wanted < had)
		return VT_ErrNone;
	double defaults[4];
	if (ErrCode err = StandardDefault(BEEp_LayerRec(layer), type, defaults))
		return err;
	return FillComponents(stream, had, defaults);
}

} // namespace

/* ---- shared with the other layer sources ------------------------------------------------------- */

const TDB_ValueDesc &BEEp_MarkerDesc(void)
{
	// These descriptors are static and shared by every marker or orientation stream. Only
	// orientation supplies an interpolation callback, since markers hold only.
	static const TDB_ValueDesc desc = {sizeof(BEE_MarkerValue), 0, 0, {0, 0, 0}, nullptr};
	return desc;
}

const TDB_ValueDesc &BEEp_OrientationDesc(void)
{
	static const TDB_ValueDesc desc = {sizeof(BEE_OrientationValue), 0, 0, {0, 0, 0}, BEEp_InterpOrientation};
	return desc;
}

uint32_t BEEp_LayerStreamScale(const BEE_Layer &rec)
{
	// Uses the comp's frame-duration scale. It falls back to BEE_TICKS_SCALE when comp is invalid,
	// is not a composition, or has a zero scale.
	if (BEEp_IsItem(rec.comp) && BEEp_Rec(rec.comp).kind == BEE_ItemComp &&
	    BEEp_Rec(rec.comp).u.comp.frameDuration.scale != 0)
		return BEEp_Rec(rec.comp).u.comp.frameDuration.scale;
	return BEE_TICKS_SCALE;
}

ErrCode BEEp_LayerCameraDistance(const BEE_Layer &rec, double *distance)
{
	return BEE_GetDefaultCameraDistanceToImagePlane(rec.comp, distance);
}

bool BEEp_LayerHasStreamType(const BEE_Layer &rec, int32_t type)
{
	const bool av = rec.kind == BEE_LayerAV;
	const bool light = rec.kind == BEE_LayerLight;
	const bool camera = rec.kind == BEE_LayerCamera;
	switch (type) {
	case BEE_StreamAnchor:
		// AV layers always have an anchor. Lights and cameras have one only while orienting to
		// their point of interest, and point and ambient lights never have one.
		return av || ((rec.switches & BEE_SwitchOrientPOI) &&
		              !(light && (rec.lightType == BEE_LightPoint || rec.lightType == BEE_LightAmbient)));
	case BEE_StreamPosition:
	case BEE_StreamZRotation:
	case BEE_StreamMarker:
		return true;
	case BEE_StreamScale:
		// Cameras have scale only when cameraMode equals 1.
		return av || (camera && rec.cameraMode == 1);
	case BEE_StreamOpacity:
	case BEE_StreamAudioLevels:
	case BEE_StreamTimeRemap:
	case BEE_StreamAcceptsShadows:
	case BEE_StreamAcceptsLights:
	case BEE_StreamAmbient:
	case BEE_StreamDiffuse:
	case BEE_StreamSpecular:
	case BEE_StreamShininess:
	case BEE_StreamLightTransmission:
	case BEE_StreamMetal:
		return av;
	case BEE_StreamXRotation:
	case BEE_StreamYRotation:
	case BEE_StreamOrientation:
		return Is3D(rec);
	case BEE_StreamZoom:
	case BEE_StreamDepthOfField:
	case BEE_StreamFocusDistance:
	case BEE_StreamAperture:
	case BEE_StreamBlurLevel:
		return camera;
	case BEE_StreamIntensity:
	case BEE_StreamColor:
	case BEE_StreamConeAngle:
	case BEE_StreamConeFeather:
	case BEE_StreamShadowDarkness:
	case BEE_StreamShadowDiffusion:
		return light;
	case BEE_StreamCastsShadows:
		return av || light;
	default:
		return false;
	}
}

int32_t BEEp_StreamDimensions(const BEE_Layer &rec, int32_t type)
{
	// 0 means the layer lacks the stream; BEEp_NewLayerStream treats that as a bad parameter.
	if (!BEEp_LayerHasStreamType(rec, type))
		return 0;
	switch (type) {
	case BEE_StreamAnchor:
	case BEE_StreamPosition:
	case BEE_StreamScale:
		// Anchor, position and scale gain a z component on 3D layers. Audio levels have left and
		// right, colour has four channels, and all others have one.
		return Is3D(rec) ? 3 : 2;
	case BEE_StreamAudioLevels:
		return 2;
	case BEE_StreamColor:
		return 4;
	default:
		return 1;
	}
}

ErrCode BEEp_NewLayerStream(BEE_LayerH layer, int32_t type, TDB_StreamHandle *stream)
{
	*stream = nullptr;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	const int32_t dimensions = BEEp_StreamDimensions(rec, type);
	if (dimensions == 0)
		return BEEp_BadParam(BEEp_SiteGetStream, "BEEp_NewLayerStream");
	const uint32_t scale = BEEp_LayerStreamScale(rec);
	// A marker stream starts with no keys and allows only hold. Orientation gets a single key of
	// zero angles.
	if (type == BEE_StreamMarker)
		return TDB_NewStream(1, scale, 0, 0, kMaskHold, 0, &BEEp_MarkerDesc(), stream);
	if (type == BEE_StreamOrientation) {
		const BEE_OrientationValue zero = {{0, 0, 0}};
		return NewConstant(1, scale, false, type, &BEEp_OrientationDesc(), &zero, false, stream);
	}
	double values[4];
	if (ErrCode err = StandardDefault(rec, type, values))
		return err;
	return NewConstant(dimensions, scale, IsSpatial(type), type, nullptr, values, true, stream);
}

ErrCode BEEp_AddMissingStreams(BEE_LayerH layer)
{
	for (int32_t type = BEE_StreamAnchor; type < BEE_STREAM_STANDARD_END; ++type) {
		// Only empty slots that the layer should have are filled; existing streams are left
		// untouched. On failure, the streams made so far stay in the record.
		if (BEEp_LayerRec(layer).streams[type] || !BEEp_LayerHasStreamType(BEEp_LayerRec(layer), type))
			continue;
		TDB_StreamHandle stream = nullptr;
		if (ErrCode err = BEEp_NewLayerStream(layer, type, &stream))
			return err;
		BEEp_LayerRec(layer).streams[type] = stream;
	}
	return VT_ErrNone;
}

void BEEp_DisposeLayerStreams(BEE_Layer &rec)
{
	// Every slot is passed to TDB_DisposeStream, null ones included, and then cleared.
	for (TDB_StreamHandle &stream : rec.streams) {
		TDB_DisposeStream(stream);
		stream = nullptr;
	}
}

/* ---- public -------------------------------------------------------------------------------------- */

ErrCode BEEp_RebuildLayerStreams(BEE_LayerH layer)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteRebuildStreams))
		return err;
	// Streams the layer no longer has are unhooked before disposal, and kept ones are converted to
	// the new dimensions. Newly needed streams are then added. Turning 3D on for an AV layer adds
	// X and Y rotation and orientation, and takes anchor, position and scale from 2 to 3
	// components.
	for (int32_t type = BEE_StreamAnchor; type < BEE_STREAM_STANDARD_END; ++type) {
		TDB_StreamHandle stream = BEEp_LayerRec(layer).streams[type];
		if (!stream)
			continue;
		if (!BEEp_LayerHasStreamType(BEEp_LayerRec(layer), type)) {
			BEEp_LayerRec(layer).streams[type] = nullptr;
			TDB_DisposeStream(stream);
		} else if (ErrCode err = ConvertDimensions(layer, type)) {
			return err;
		}
	}
	return BEEp_AddMissingStreams(layer);
}

ErrCode BEE_GetStream(BEE_LayerH layer, int32_t type, TDB_StreamHandle *stream)
{
	if (!stream)
		return BEEp_BadParam(BEEp_SiteGetStream, "BEE_GetStream");
	*stream = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteGetStream))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	// A standard type indexes the slot directly, which may hold null for a stream the layer lacks.
	if (type >= 0 && type < BEE_STREAM_STANDARD_END) {
		*stream = rec.streams[type];
		return VT_ErrNone;
	}
	// Effect types and out-of-range types yield null with success.
	if (type < BEE_STREAM_TYPE_FIRST_MASK || type >= BEE_STREAM_TYPE_FIRST_EFFECT)
		return VT_ErrNone;
	BEE_MaskH mask = nullptr;
	// Each mask takes four consecutive type numbers. For example, FIRST_MASK + 6 selects mask 1,
	// part 2; a missing mask yields null.
	if (ErrCode err = BEE_GetIndMask(layer, (type - BEE_STREAM_TYPE_FIRST_MASK) / 4, &mask))
		return err;
	if (!mask)
		return VT_ErrNone;
	const BEE_Mask &m = **mask;
	switch ((type - BEE_STREAM_TYPE_FIRST_MASK) % 4) {
	// The shape's stream is the progress stream of its shape block, or null when there is no
	// shape. Any part other than the three named ones maps to expansion.
	case BEE_MaskPartShape: *stream = m.shape ? (**m.shape).progress : nullptr; break;
	case BEE_MaskPartFeather: *stream = m.feather; break;
	case BEE_MaskPartOpacity: *stream = m.opacity; break;
	default: *stream = m.expansion; break;
	}
	return VT_ErrNone;
}

ErrCode BEE_GetDefaultFixedStreamFPV(BEE_LayerH layer, int32_t type, double values[4], int32_t *dimensions)
{
	if (dimensions)
		*dimensions = 0;
	if (!values)
		return BEEp_BadParam(BEEp_SiteStreamDefault, "BEE_GetDefaultFixedStreamFPV");
	// values is zeroed before the layer check, and *dimensions stays 0 on every failure.
	std::fill(values, values + 4, 0.0);
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteStreamDefault))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	int32_t count = 0;
	if (type >= BEE_STREAM_TYPE_FIRST_MASK && type < BEE_STREAM_TYPE_FIRST_EFFECT) {
		const int32_t part = (type - BEE_STREAM_TYPE_FIRST_MASK) % 4;
		int32_t masks = 0;
		BEE_GetNumMasks(layer, &masks);
		// A mask shape has no fixed default, and a mask index past the current count is refused.
		// Opacity defaults to 100 and the other parts to 0.
		if (part == BEE_MaskPartShape || (type - BEE_STREAM_TYPE_FIRST_MASK) / 4 >= masks)
			return BEEp_BadParam(BEEp_SiteStreamDefault, "BEE_GetDefaultFixedStreamFPV");
		values[0] = part == BEE_MaskPartOpacity ? 100 : 0;
		count = 1;
	} else if (type == BEE_StreamMarker || !BEEp_LayerHasStreamType(rec, type)) {
		return BEEp_BadParam(BEEp_SiteStreamDefault, "BEE_GetDefaultFixedStreamFPV");
	} else if (type == BEE_StreamOrientation) {
		count = 3;
	} else {
		if (ErrCode err = StandardDefault(rec, type, values)) {
			std::fill(values, values + 4, 0.0);
			return err;
		}
		count = BEEp_StreamDimensions(rec, type);
		// Components past the stream's dimensions are zeroed, so a 2D layer's scale reads (100,
		// 100, 0, 0) with a count of 2.
		std::fill(values + count, values + 4, 0.0);
	}
	if (dimensions)
		*dimensions = count;
	return VT_ErrNone;
}

ErrCode BEE_GetStreamName(BEE_LayerH layer, int32_t type, const char **name)
{
	if (!name)
		return BEEp_BadParam(BEEp_SiteStreamName, "BEE_GetStreamName");
	*name = "";
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteStreamName))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	if (type >= BEE_STREAM_TYPE_FIRST_MASK && type < BEE_STREAM_TYPE_FIRST_EFFECT) {
		int32_t masks = 0;
		BEE_GetNumMasks(layer, &masks);
		if ((type - BEE_STREAM_TYPE_FIRST_MASK) / 4 < masks)
			*name = BEEp_Str(BEEp_StrStreamMaskShape + (type - BEE_STREAM_TYPE_FIRST_MASK) % 4);
		return VT_ErrNone;
	}
	if (!BEEp_LayerHasStreamType(rec, type))
		return VT_ErrNone;
	// The anchor is named by kind: anchor for AV layers and point of interest for lights and
	// cameras.
	if (type == BEE_StreamAnchor)
		*name = BEEp_Str(rec.kind == BEE_LayerAV ? BEEp_StrStreamAnchor : BEEp_StrStreamPointOfInterest);
	else
		*name = BEEp_Str(NameIndex(type));
	return VT_ErrNone;
}

ErrCode BEE_GetStreamLabels(BEE_LayerH layer, int32_t type, char unit[16], char labels[4][16])
{
	// Both outputs are optional and cleared first. Types with no unit or labels leave them empty.
	if (unit)
		unit[0] = '\0';
	if (labels)
		for (int32_t i = 0; i < 4; ++i)
			labels[i][0] = '\0';
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteStreamLabels))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	if (!BEEp_LayerHasStreamType(rec, type))
		return VT_ErrNone;
	if (IsSpatial(type)) {
		if (unit)
			U_CopyString(BEEp_Str(BEEp_StrUnitPixels), 16, unit);
		const int32_t axes[3] = {BEEp_StrLabelX, BEEp_StrLabelY, BEEp_StrLabelZ};
		// One axis label is written per dimension, so a 3D position gets X, Y and Z and a 2D one
		// gets X and Y.
		for (int32_t i = 0; labels && i < BEEp_StreamDimensions(rec, type); ++i)
			U_CopyString(BEEp_Str(axes[i]), 16, labels[i]);
	} else if (type == BEE_StreamAudioLevels && labels) {
		U_CopyString(BEEp_Str(BEEp_StrLabelLeft), 16, labels[0]);
		U_CopyString(BEEp_Str(BEEp_StrLabelRight), 16, labels[1]);
	}
	return VT_ErrNone;
}

namespace {

bool ConstantDiffers(BEE_LayerH layer, int32_t type, TDB_StreamHandle stream)
{
	// Any read failure or dimension mismatch counts as a change. Orientation is compared with zero
	// angles.
	if (type == BEE_StreamOrientation) {
		BEE_OrientationValue value = {};
		if (TDB_GetKey(stream, 0, &value, nullptr, nullptr) != VT_ErrNone)
			return true;
		return value.angles[0] != 0 || value.angles[1] != 0 || value.angles[2] != 0;
	}
	double defaults[4];
	int32_t dimensions = 0;
	if (BEE_GetDefaultFixedStreamFPV(layer, type, defaults, &dimensions) != VT_ErrNone ||
	    dimensions != (**stream).dimensions)
		return true;
	double values[4] = {};
	if (TDB_GetKeyF(stream, 0, values, nullptr, nullptr) != VT_ErrNone)
		return true;
	// Exact double comparison over the stream's dimensions. For example, an opacity of 100 matches
	// its default, while 50 does not.
	return !std::equal(values, values + dimensions, defaults);
}

} // namespace

ErrCode BEE_IsStreamModified(BEE_LayerH layer, int32_t type, int32_t *modified)
{
	if (!modified)
		return BEEp_BadParam(BEEp_SiteStreamModified, "BEE_IsStreamModified");
	*modified = 0;
	TDB_StreamHandle stream = nullptr;
	if (ErrCode err = BEE_GetStream(layer, type, &stream))
		return err;
	// A stream the layer lacks reports unmodified with success.
	if (!stream)
		return VT_ErrNone;
	int32_t keys = 0;
	Handle expression = nullptr;
	if (ErrCode err = TDB_GetNumKeys(stream, &keys))
		return err;
	if (ErrCode err = TDB_GetStreamExpression(stream, &expression))
		return err;
	const bool isMaskShape = type >= BEE_STREAM_TYPE_FIRST_MASK &&
	                         (type - BEE_STREAM_TYPE_FIRST_MASK) % 4 == BEE_MaskPartShape;
	const bool constant = ((**stream).flags & TDB_StreamConstant) != 0;
	// A freshly made stream is constant except for markers and mask shapes. A stream counts as
	// modified when it has keys, has an expression, differs from that constancy, or as a constant
	// holds a value other than the default.
	const bool freshConstant = type != BEE_StreamMarker && !isMaskShape;
	*modified = keys > 0 || expression || constant != freshConstant ||
	            (constant && ConstantDiffers(layer, type, stream));
	return VT_ErrNone;
}
