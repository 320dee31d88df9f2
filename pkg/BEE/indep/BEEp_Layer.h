/*
 * BEEp_Layer.h -- what the layer sources share (private to the library): the layers' messages,
 * their report sites, the checks every layer operation starts with and the stream helpers.
 */
#ifndef BEEP_LAYER_H
#define BEEP_LAYER_H

#include "BEE/indep/BEEp_Cmd.h"
#include "BEE_Layer.h"

/* The layers' messages, appended to BEE's string table after the commands' block, in this order
 * (X(index name, text)). New ones go at the end. */
#define BEEp_LAYER_STRINGS(X) \
	X(DamagedLayer, "damaged layer.") \
	X(LightNoSource, "light layers do not have a source.") \
	X(CameraNoSource, "camera layers do not have a source.") \
	X(LayerNoSource, "layer does not have a source.") \
	X(TooManyMasks, "can't apply more than 127 masks to one layer.") \
	X(DamagedMask, "damaged mask.") \
	X(DefaultLightName, "Light") \
	X(DefaultCameraName, "Camera") \
	X(DefaultMaskName, "Mask") \
	X(AllocLayer, "layer") \
	X(AllocMask, "mask") \
	X(StreamAnchor, "Anchor Point") \
	X(StreamPointOfInterest, "Point of Interest") \
	X(StreamPosition, "Position") \
	X(StreamScale, "Scale") \
	X(StreamZRotation, "Z Rotation") \
	X(StreamOpacity, "Opacity") \
	X(StreamAudioLevels, "Audio Levels") \
	X(StreamMarker, "Marker") \
	X(StreamTimeRemap, "Time Remap") \
	X(StreamXRotation, "X Rotation") \
	X(StreamYRotation, "Y Rotation") \
	X(StreamZoom, "Zoom") \
	X(StreamDepthOfField, "Depth of Field") \
	X(StreamFocusDistance, "Focus Distance") \
	X(StreamAperture, "Aperture") \
	X(StreamBlurLevel, "Blur Level") \
	X(StreamIntensity, "Intensity") \
	X(StreamColor, "Color") \
	X(StreamConeAngle, "Cone Angle") \
	X(StreamConeFeather, "Cone Feather") \
	X(StreamCastsShadows, "Casts Shadows") \
	X(StreamAcceptsShadows, "Accepts Shadows") \
	X(StreamAcceptsLights, "Accepts Lights") \
	X(StreamAmbient, "Ambient") \
	X(StreamDiffuse, "Diffuse") \
	X(StreamSpecular, "Specular") \
	X(StreamShininess, "Shininess") \
	X(StreamOrientation, "Orientation") \
	X(StreamShadowDarkness, "Shadow Darkness") \
	X(StreamShadowDiffusion, "Shadow Diffusion") \
	X(StreamLightTransmission, "Light Transmission") \
	X(StreamMetal, "Metal") \
	X(StreamMaskShape, "Mask Shape") \
	X(StreamMaskFeather, "Mask Feather") \
	X(StreamMaskOpacity, "Mask Opacity") \
	X(StreamMaskExpansion, "Mask Expansion") \
	X(LabelX, "X") \
	X(LabelY, "Y") \
	X(LabelZ, "Z") \
	X(LabelLeft, "Left") \
	X(LabelRight, "Right") \
	X(UnitPixels, "pixels")

#define BEEp_LAYER_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrLayerBefore = BEEp_StrCmdEnd - 1,
	BEEp_LAYER_STRINGS(BEEp_LAYER_STRING_INDEX)
	BEEp_StrLayerAfter
};

/* Report sites of the layer model: 1000..1099. */
enum {
	BEEp_SiteLayerFirst = 1000,
	BEEp_SiteLayerCheck = BEEp_SiteLayerFirst,
	BEEp_SiteNewLayer,
	BEEp_SiteDisposeLayer,
	BEEp_SiteInsertLayer,
	BEEp_SiteRemoveLayer,
	BEEp_SiteDuplicateLayer,
	BEEp_SiteRebuildStreams,
	BEEp_SiteGetStream,
	BEEp_SiteStreamDefault,
	BEEp_SiteStreamName,
	BEEp_SiteStreamModified,
	BEEp_SiteLayerTime,
	BEEp_SiteLayerConvert,
	BEEp_SiteSourceTime,
	BEEp_SiteSourceDuration,
	BEEp_SiteTimeScale,
	BEEp_SiteLayerActive,
	BEEp_SiteReallyOn,
	BEEp_SiteSolos,
	BEEp_SiteTrackMatte,
	BEEp_SiteLayerInfo,
	BEEp_SiteLayerSource,
	BEEp_SiteLayerParent,
	BEEp_SiteLayerIndex,
	BEEp_SiteIndLayer,
	BEEp_SiteLookupLayer,
	BEEp_SiteLayerName,
	BEEp_SiteNewMask,
	BEEp_SiteDisposeMask,
	BEEp_SiteInsertMask,
	BEEp_SiteRemoveMask,
	BEEp_SiteDuplicateMask,
	BEEp_SiteMasks,
	BEEp_SiteLayerProcs,
	BEEp_SiteOrientation,
	BEEp_SiteStreamLabels,
	BEEp_SiteLayerEnd
};
static_assert(BEEp_SiteLayerEnd <= 1100, "the layer model's sites end before the layer commands'");

/* Whether layer is a live handle to a record carrying BEE_LAYER_MAGIC (nothing reported). */
bool BEEp_IsLayer(BEE_LayerH layer);
/* BEEp_IsLayer, else "damaged layer." at site (severity 16), answer 2. */
ErrCode BEEp_CheckLayer(BEE_LayerH layer, int32_t site);
/* Whether mask is a live handle to a record carrying BEE_MASK_MAGIC (nothing reported). */
bool BEEp_IsMask(BEE_MaskH mask);
/* BEEp_IsMask, else "damaged mask." at site (severity 16), answer 2. */
ErrCode BEEp_CheckMask(BEE_MaskH mask, int32_t site);

inline BEE_Layer &BEEp_LayerRec(BEE_LayerH layer)
{
	return **layer;
}

/* ---- streams -------------------------------------------------------------------------------- */

/* Whether a layer of its kind, switches, light type and camera mode has the standard stream type. */
bool BEEp_LayerHasStreamType(const BEE_Layer &rec, int32_t type);
/* The number of dimensions of standard stream type on the layer (0 for types it lacks; custom
 * streams 1). */
int32_t BEEp_StreamDimensions(const BEE_Layer &rec, int32_t type);
/* A new stream of type for the layer with its default value (markers: keyed, without keys). */
ErrCode BEEp_NewLayerStream(BEE_LayerH layer, int32_t type, TDB_StreamHandle *stream);
/* Creates every standard stream the layer has and lacks, at its default. */
ErrCode BEEp_AddMissingStreams(BEE_LayerH layer);
/* Disposes of every standard stream. */
void BEEp_DisposeLayerStreams(BEE_Layer &rec);
/* The value descriptions of the custom streams (markers, orientation). */
const TDB_ValueDesc &BEEp_MarkerDesc(void);
const TDB_ValueDesc &BEEp_OrientationDesc(void);
/* The orientation stream's evaluator: rotations between keys go the shortest way. */
ErrCode BEEp_InterpOrientation(TDB_StreamHandle stream, int32_t time, int32_t indexA);
/* The layer's time scale: its composition's frame-duration scale (600 without one). */
uint32_t BEEp_LayerStreamScale(const BEE_Layer &rec);
/* The default camera distance of the layer's composition. */
ErrCode BEEp_LayerCameraDistance(const BEE_Layer &rec, double *distance);

/* ---- masks ---------------------------------------------------------------------------------- */

/* Disposes of every mask of the layer and the list. */
void BEEp_DisposeLayerMasks(BEE_Layer &rec);
/* Copies of every mask of source into a new list (*copy null when source has none). */
ErrCode BEEp_DuplicateMaskList(LIST_Handle source, LIST_Handle *copy);
/* Converts every mask stream of the layer to a new time scale. */
ErrCode BEEp_RescaleMasks(BEE_LayerH layer, uint32_t newScale);

/* ---- time ----------------------------------------------------------------------------------- */

/* Whether the layer's time remapping is on (its "Time Remap" stream varies over time). */
bool BEEp_TimeRemapOn(const BEE_Layer &rec);
/* Whether the layer can show video: a light or camera, or an audio/video layer whose source has
 * video. */
bool BEEp_LayerCanShowVideo(const BEE_Layer &rec);
/* Whether the layer can sound: an audio/video layer whose source has audio. */
bool BEEp_LayerCanSound(const BEE_Layer &rec);

/* ---- the layer procedures -------------------------------------------------------------------- */

/* Disposes of a layer of a composition being disposed of: it leaves its source's users, and its
 * record goes with what it owns. */
ErrCode BEEp_DisposeLayerOfComp(BEE_LayerH layer);
/* The name the layer shows. */
void BEEp_ShownLayerName(const BEE_Layer &rec, char name[BEE_NAME_SIZE]);

#endif
