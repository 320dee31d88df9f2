/*
 * BEE_Layer.h -- layers: the records that place a source item, a light or a camera in a
 * composition's time and space, their switches and standard streams, their masks, the three time
 * bases (composition, layer and source time) and the tests that say when a layer is seen or heard.
 *
 * A composition's layers are the BEE_LayerH handles of its layer list (BEE_CompPart.layers), top
 * layer first; index 0 is the top. The record is the engine's: read it freely, change it only
 * through the operations below and the layer commands (BEE_LayerCmd.h), which keep the undo
 * stack, the stamps and the dirty flag right.
 *
 * Results follow BEE.h. A null or dead layer handle, or one whose record lacks BEE_LAYER_MAGIC,
 * reports "damaged layer." with severity 16 and answers 2.
 */
#ifndef BEE_LAYER_H
#define BEE_LAYER_H

#include "BEE.h"
#include "OM.h"
#include "TDB.h"

VT_EXTERN_C_BEGIN

#define BEE_LAYER_MAGIC 0x1A7E4u
#define BEE_MASK_MAGIC 0x3A5Cu

/* Layer kinds. */
enum {
	BEE_LayerAV = 0,        /* audio/video layer: places its source item */
	BEE_LayerLight = 1,
	BEE_LayerCamera = 2
};

/* Layer switches. */
enum {
	BEE_SwitchVideo = 0x1,
	BEE_SwitchAudio = 0x2,
	BEE_SwitchEffects = 0x4,          /* the effect parade is applied (when not empty) */
	BEE_SwitchMotionBlur = 0x8,
	BEE_SwitchPaired = 0x10,          /* effective only with BEE_CompFlagLayerSwitch10 */
	BEE_SwitchAutoOrientPath = 0x100, /* auto-orient along the motion path */
	BEE_SwitchAdjustment = 0x200,     /* adjustment layer */
	BEE_Switch3D = 0x400,
	BEE_SwitchSolo = 0x800,
	BEE_SwitchOrientCamera = 0x2000,  /* a 3D audio/video layer faces the active camera */
	BEE_SwitchOrientPOI = 0x4000,     /* a light or camera faces its point of interest */
	BEE_SwitchAnchorAtOrigin = 0x8000 /* the anchor point's default is (0, 0) */
};

/* Quality. */
enum { BEE_QualityWireframe = 0, BEE_QualityStandard = 1, BEE_QualityBest = 2 };

/* Track matte types (the matte is the layer directly above). */
enum {
	BEE_MatteNone = 0,
	BEE_MatteAlpha = 1,
	BEE_MatteAlphaInverted = 2,
	BEE_MatteLuma = 3,
	BEE_MatteLumaInverted = 4
};

/* Standard stream types of a layer (BEE_GetStream). */
enum {
	BEE_StreamAnchor = 2,           /* "Anchor Point"; lights and cameras: "Point of Interest" */
	BEE_StreamPosition = 3,
	BEE_StreamScale = 4,
	BEE_StreamZRotation = 5,
	BEE_StreamOpacity = 6,
	BEE_StreamAudioLevels = 7,
	BEE_StreamMarker = 8,
	BEE_StreamTimeRemap = 9,
	BEE_StreamXRotation = 10,
	BEE_StreamYRotation = 11,
	BEE_StreamZoom = 12,
	BEE_StreamDepthOfField = 13,
	BEE_StreamFocusDistance = 14,
	BEE_StreamAperture = 15,
	BEE_StreamBlurLevel = 16,
	BEE_StreamIntensity = 17,
	BEE_StreamColor = 18,
	BEE_StreamConeAngle = 19,
	BEE_StreamConeFeather = 20,
	BEE_StreamCastsShadows = 21,
	BEE_StreamAcceptsShadows = 22,
	BEE_StreamAcceptsLights = 23,
	BEE_StreamAmbient = 24,
	BEE_StreamDiffuse = 25,
	BEE_StreamSpecular = 26,
	BEE_StreamShininess = 27,
	BEE_StreamOrientation = 28,
	BEE_StreamShadowDarkness = 29,
	BEE_StreamShadowDiffusion = 30,
	BEE_StreamLightTransmission = 31,
	BEE_StreamMetal = 32,
	BEE_STREAM_STANDARD_END = 33    /* standard types are 2..32 */
};
/* Mask streams: mask i owns BEE_MASK_STREAM(i, part), part 0 shape, 1 feather, 2 opacity,
 * 3 expansion. */
#define BEE_MASK_STREAM(i, part) (BEE_STREAM_TYPE_FIRST_MASK + 4 * (i) + (part))
enum { BEE_MaskPartShape = 0, BEE_MaskPartFeather = 1, BEE_MaskPartOpacity = 2, BEE_MaskPartExpansion = 3 };
#define BEE_MAX_MASKS 127
#define BEE_MAX_EFFECTS 31

/* Light types ("Light Type"); types 2 and 3 have no orientation. */
enum { BEE_LightParallel = 0, BEE_LightSpot = 1, BEE_LightPoint = 2, BEE_LightAmbient = 3 };

/* The value of a marker key (the custom value of stream 8): a header whose first word is the
 * marker's duration in the stream's time scale (the other two are kept), then four texts, each
 * NUL-terminated: the comment, the chapter, the web address and the frame target. */
#define BEE_MARKER_COMMENT_SIZE 64
#define BEE_MARKER_TEXT_SIZE 1024
typedef struct BEE_MarkerValue {
	uint32_t header[3];
	char comment[BEE_MARKER_COMMENT_SIZE];
	char chapter[BEE_MARKER_TEXT_SIZE];
	char url[BEE_MARKER_TEXT_SIZE];
	char frameTarget[BEE_MARKER_TEXT_SIZE];
} BEE_MarkerValue;

/* The value of an orientation key (the custom value of stream 28): x, y and z in degrees. */
typedef struct BEE_OrientationValue {
	double angles[3];
} BEE_OrientationValue;

/* Mask flags. */
enum { BEE_MaskInverted = 0x1, BEE_MaskLocked = 0x2, BEE_MaskMotionBlur = 0x4 };

/* One mask of a layer. Its shape stream is an OM shape stream; the other three are ordinary
 * one-dimensional streams (feather in pixels, opacity in percent, expansion in pixels). */
typedef struct BEE_Mask {
	uint16_t magic;             /* BEE_MASK_MAGIC */
	uint32_t id;
	char name[BEE_NAME_SIZE];
	uint32_t mode;              /* the rasterizer's mask mode */
	uint32_t flags;             /* BEE_Mask... */
	uint32_t color;             /* display colour, 0x00RRGGBB */
	OM_StreamHandle shape;
	TDB_StreamHandle feather;
	TDB_StreamHandle opacity;
	TDB_StreamHandle expansion;
} BEE_Mask;
typedef BEE_Mask **BEE_MaskH;

/* The shell's window record of an item or layer, in its shared (file) form. */
typedef struct BEE_WindowShared {
	uint8_t bytes[14];
} BEE_WindowShared;

typedef struct BEE_Layer {
	uint32_t kind;              /* BEE_Layer... */
	uint32_t magic;             /* BEE_LAYER_MAGIC */
	uint32_t id;                /* unique within the composition; parents and views refer to it */
	char name[BEE_NAME_SIZE];   /* lights and cameras their own; audio/video "" shows the source's */
	BEE_ItemH comp;             /* the composition holding the layer (null while in none) */
	int32_t parentID;           /* 0: no parent */
	T_Time inPoint;             /* layer time */
	T_Time outPoint;            /* layer time */
	T_Time startTime;           /* composition time of layer time 0 */
	int32_t stretchNum;         /* stretch = stretchNum / stretchDen; negative: reversed */
	uint32_t stretchDen;
	uint32_t switches;          /* BEE_Switch... */
	uint16_t quality;           /* BEE_Quality... */
	int16_t label;              /* colour index */
	BEE_ItemH source;           /* audio/video: the source item; null for lights and cameras */
	LIST_Handle masks;          /* BEE_MaskH, first mask first (null: none yet) */
	Handle parade;              /* the effect stack (the effects host's), null when none */
	/* By stream type (2..32); null where the layer has no such stream. Type 8 holds
	 * BEE_MarkerValue keys, type 28 BEE_OrientationValue keys (custom streams). */
	TDB_StreamHandle streams[BEE_STREAM_STANDARD_END];
	uint32_t transferMode;      /* the pixel engine's transfer mode */
	uint32_t transferFlags;     /* bit 0 preserve underlying transparency, bit 1 needs layer time */
	uint32_t trackMatte;        /* BEE_Matte... */
	uint32_t lightType;         /* lights: BEE_Light... */
	uint32_t cameraMode;        /* cameras: 1 applies the camera's "Scale" stream */
	uint32_t cameraValue;       /* cameras: kept */
	double filmSize;            /* cameras: the film size in pixels (BEE_CmdSetCameraFilmSize) */
	uint32_t values[4];         /* kept */
	uint16_t value16;           /* kept */
	uint8_t value8a;            /* kept */
	uint8_t value8b;            /* kept */
	BEE_WindowShared window;    /* the shell's window record */
	Handle comment;             /* NUL-terminated text, or null */
	LIST_Handle guides;         /* the shell's guides (null: none) */
} BEE_Layer;

/* ---- records --------------------------------------------------------------------------------- */

/* What a layer tells in one call. */
typedef struct BEE_LayerInfo {
	uint32_t kind;
	uint32_t switches;
	uint16_t quality;
	int16_t reserved;
	int32_t stretchNum;
	uint32_t stretchDen;
	char name[BEE_NAME_SIZE];          /* the name the layer shows */
	int16_t sourceKind;                /* 0 without a source */
	int16_t reserved2;
	char sourceName[64];               /* footage: the import pipeline's sequence name */
} BEE_LayerInfo;

/* ---- time ------------------------------------------------------------------------------------- */

/* Which time BEE_GetLayerTime answers. */
enum {
	BEE_LayerTimeIn = 0,        /* in point, limited to the source duration */
	BEE_LayerTimeOut = 1,       /* out point, limited to the source duration */
	BEE_LayerTimeStart = 2,
	BEE_LayerTimeStretch = 3,   /* the stretch as numerator and denominator (value, scale) */
	BEE_LayerTimeInRaw = 4,
	BEE_LayerTimeOutRaw = 5
};
/* Any other which: the inconsistency report, 1. */
VT_EXPORT ErrCode BEE_GetLayerTime(BEE_LayerH layer, int32_t which, T_Time *time);
VT_EXPORT ErrCode BEE_LayerToCompTime(BEE_LayerH layer, const T_Time *layerTime, T_Time *compTime);
VT_EXPORT ErrCode BEE_CompToLayerTime(BEE_LayerH layer, const T_Time *compTime, T_Time *layerTime);
VT_EXPORT ErrCode BEE_LayerToCompDuration(BEE_LayerH layer, const T_Time *layerDuration, T_Time *compDuration);
VT_EXPORT ErrCode BEE_CompToLayerDuration(BEE_LayerH layer, const T_Time *compDuration, T_Time *layerDuration);
VT_EXPORT ErrCode BEE_LayerToSourceTime(BEE_LayerH layer, const T_Time *layerTime, T_Time *sourceTime);
VT_EXPORT ErrCode BEE_LayerToSourceTimeSpan(BEE_LayerH layer, const T_Time *start, const T_Time *duration,
                                            T_Time *sourceStart, T_Time *sourceDuration);
VT_EXPORT ErrCode BEE_GetSourceDuration(BEE_LayerH layer, T_Time *duration);
VT_EXPORT ErrCode BEE_ClipToSourceDuration(BEE_LayerH layer, const T_Time *time, T_Time *limited);
/* The time scale of the layer's position stream (the layer's time base). */
VT_EXPORT ErrCode BEE_GetLayerTimeScale(BEE_LayerH layer, uint32_t *scale);

/* ---- seen and heard ----------------------------------------------------------------------------- */

/* *yes and, when layerTime is not null, the layer time computed for the test. */
VT_EXPORT ErrCode BEE_LayerActive(BEE_LayerH layer, const T_Time *compTime, int32_t *yes, T_Time *layerTime);
VT_EXPORT ErrCode BEE_LayerInRange(BEE_LayerH layer, const T_Time *compTime, int32_t *yes, T_Time *layerTime);
VT_EXPORT ErrCode BEE_LayerActiveOrTrackMatte(BEE_LayerH layer, const T_Time *compTime, int32_t *yes,
                                              T_Time *layerTime);
VT_EXPORT ErrCode BEE_LayerVideoReallyOn(BEE_LayerH layer, int32_t *yes);
VT_EXPORT ErrCode BEE_LayerAudioReallyOn(BEE_LayerH layer, int32_t *yes);
/* The solos of the composition holding layer. */
VT_EXPORT ErrCode BEE_CompGetNumVideoSolos(BEE_LayerH layer, int32_t *count);
VT_EXPORT ErrCode BEE_CompGetNumAudioSolos(BEE_LayerH layer, int32_t *count);
VT_EXPORT ErrCode BEE_LayerHasAudio(BEE_LayerH layer, int32_t *yes);
VT_EXPORT ErrCode BEE_IsFXLayer(BEE_LayerH layer, int32_t *yes);
/* Whether the layer below has a track matte (and, with checkVideo, its video is really on). */
VT_EXPORT ErrCode BEE_LayerIsUsedAsTrackMatte(BEE_LayerH layer, int32_t checkVideo, int32_t *yes);

/* ---- queries ------------------------------------------------------------------------------------ */

VT_EXPORT ErrCode BEE_GetLayerInfo(BEE_LayerH layer, BEE_LayerInfo *info);
/* Lights, cameras and layers without a source report their message and answer 3. */
VT_EXPORT ErrCode BEE_GetLayerSource(BEE_LayerH layer, BEE_ItemH *source);
/* The same without a report: null when there is none. */
VT_EXPORT ErrCode BEE_GetLayerSourceNullOK(BEE_LayerH layer, BEE_ItemH *source);
/* The parent layer, null without one. */
VT_EXPORT ErrCode BEE_GetLayerParentLayer(BEE_LayerH layer, BEE_LayerH *parent);
/* The layer's index in its composition (0: top). */
VT_EXPORT ErrCode BEE_LayerIndex(BEE_LayerH layer, int32_t *index);
/* The layer at index of comp; out of range: null and 0. */
VT_EXPORT ErrCode BEE_GetIndLayer(BEE_ItemH comp, int32_t index, BEE_LayerH *layer);
/* The layer of comp with the ID; none: null and 0. */
VT_EXPORT ErrCode BEE_LookupLayerID(BEE_ItemH comp, uint32_t id, BEE_LayerH *layer);
/* The name the layer shows (BEE_NAME_SIZE bytes). */
VT_EXPORT ErrCode BEE_GetLayerName(BEE_LayerH layer, char *name);

/* ---- streams ------------------------------------------------------------------------------------ */

/* The stream of type (standard 2..32, mask streams from 128: their feather, opacity and
 * expansion streams; a mask shape answers the shape stream's inner stream). A type the layer does
 * not have: null and 0. */
VT_EXPORT ErrCode BEE_GetStream(BEE_LayerH layer, int32_t type, TDB_StreamHandle *stream);
/* The mask's shape stream of mask index; out of range: null and 0. */
VT_EXPORT ErrCode BEE_GetMaskShapeStream(BEE_LayerH layer, int32_t index, OM_StreamHandle *stream);
/* The default of a standard or mask stream in display units, one double per dimension (up to 4;
 * the rest 0); *dimensions receives the count (may be null). Types without a default (markers,
 * mask shapes, types the kind lacks): 3. */
VT_EXPORT ErrCode BEE_GetDefaultFixedStreamFPV(BEE_LayerH layer, int32_t type, double values[4],
                                               int32_t *dimensions);
/* The display name of a stream type on this layer (static text; "" for types it lacks). */
VT_EXPORT ErrCode BEE_GetStreamName(BEE_LayerH layer, int32_t type, const char **name);
/* The unit and the labels of the first four dimensions of a stream type on this layer (each at
 * most 15 characters, "" where there is none): anchor point, point of interest and position are
 * "X", "Y", "Z" in "pixels"; audio levels "Left" and "Right". Either output may be null. */
VT_EXPORT ErrCode BEE_GetStreamLabels(BEE_LayerH layer, int32_t type, char unit[16], char labels[4][16]);
/* Whether the stream differs from a fresh default one (keys, an expression, or another value). */
VT_EXPORT ErrCode BEE_IsStreamModified(BEE_LayerH layer, int32_t type, int32_t *modified);

/* ---- building blocks of the layer commands, the project file and tests ------------------------
 * These change layers without undo. */

/* A new layer of kind for comp (not yet in its list): a fresh ID within comp, the switches
 * video, effects (and audio when the source has audio) on, lights and cameras also facing their
 * point of interest (BEE_SwitchOrientPOI; lights are spot lights), quality best, stretch 1/1,
 * start 0, in point 0, out point the source duration (lights and cameras: the composition's
 * duration), the standard streams of its kind with their defaults, no masks. Times and streams
 * count in the composition's frame-duration scale. source: audio/video layers only, a
 * composition, solid or footage item (a composition may not hold itself, even through other
 * compositions: 3). name null: "" (lights and cameras get a unique "Light <n>" / "Camera <n>"). */
VT_EXPORT ErrCode BEEp_NewLayer(BEE_ItemH comp, uint32_t kind, BEE_ItemH source, const char *name,
                                BEE_LayerH *layer);
/* Disposes of a layer that is in no composition's list (else 3), with its streams, masks and
 * parade. A composition disposes of the layers in its list itself (they also leave their sources'
 * users then). */
VT_EXPORT ErrCode BEEp_DisposeLayer(BEE_LayerH layer);
/* Puts a layer into its composition's list at index (-1: last) and registers it as a user of its
 * source. */
VT_EXPORT ErrCode BEEp_InsertLayer(BEE_LayerH layer, int32_t index);
/* Takes a layer out of its composition's list (it keeps comp) and out of its source's users;
 * *index (may be null) gets where. A layer not in the list: 3. */
VT_EXPORT ErrCode BEEp_RemoveLayer(BEE_LayerH layer, int32_t *index);
/* A copy of layer with copies of everything it owns (streams, masks with fresh mask IDs, parade,
 * comment, guides), a fresh ID, the same composition and source, not in any list. */
VT_EXPORT ErrCode BEEp_DuplicateLayer(BEE_LayerH layer, BEE_LayerH *copy);
/* Makes the layer's standard streams those its kind, switches, light type and camera mode call for,
 * after one of them changed (the change itself already made): kept streams keep their handles and
 * values, anchor, position and scale change between 2 and 3 dimensions (new components at their
 * defaults: 0, or 100 % for scale), missing streams are made at their defaults, and streams the
 * layer no longer has are disposed of -- a caller that must bring them back (undo) keeps a copy
 * first (BEEp_DuplicateLayer). */
VT_EXPORT ErrCode BEEp_RebuildLayerStreams(BEE_LayerH layer);
/* A new mask with its four streams (an empty shape stream, the defaults) named name (null: a
 * unique "Mask <n>"), mode 1 (add), not in the layer's list; a fresh project-wide ID. */
VT_EXPORT ErrCode BEEp_NewMask(BEE_LayerH layer, const char *name, BEE_MaskH *mask);
/* Disposes of a mask that is in no layer's list, with its streams. A null or damaged mask: "damaged
 * mask." (severity 16), 2. */
VT_EXPORT ErrCode BEEp_DisposeMask(BEE_MaskH mask);
/* Puts mask into the layer's list at index (-1: last); the 128th: "can't apply more than 127
 * masks to one layer." and 3. A light or camera takes no masks (3). */
VT_EXPORT ErrCode BEEp_InsertMask(BEE_LayerH layer, int32_t index, BEE_MaskH mask);
/* Takes mask index out of the layer's list; *mask (may be null) receives it (the caller's then).
 * An index out of range: 3. */
VT_EXPORT ErrCode BEEp_RemoveMask(BEE_LayerH layer, int32_t index, BEE_MaskH *mask);
/* A copy of mask with copies of its streams, the same name, a fresh ID, in no list. */
VT_EXPORT ErrCode BEEp_DuplicateMask(BEE_MaskH mask, BEE_MaskH *copy);
/* The number of masks and the mask at an index (null when out of range). */
VT_EXPORT ErrCode BEE_GetNumMasks(BEE_LayerH layer, int32_t *count);
VT_EXPORT ErrCode BEE_GetIndMask(BEE_LayerH layer, int32_t index, BEE_MaskH *mask);

VT_EXTERN_C_END

#endif
