/*
 * BEE_LayerCmd.h -- the commands on layers and their masks: new layers (from an item, solids,
 * lights, cameras), removal, duplication, order, names, times, stretch, quality, transfer modes and
 * track mattes, switches, parents, light types, camera film sizes, labels and comments; adding,
 * removing, ordering and changing masks.
 *
 * Each BEE_Cmd... operation below is one undo group of numbered commands (BEE_DoCommand), named by
 * its command's undo name; BEE_EndGroup closes it on every path, and the first error is answered.
 * Undo gives back exactly the state before the step; redo the state after it.
 *
 * Arguments. A layer must be a layer of a composition of the project's tree (its comp field names
 * the composition and the layer is in its list); a composition must be a composition item of the
 * project's tree. A null or damaged layer reports "damaged layer." (severity 16) and answers 2; a
 * damaged item "damaged item." and 2; a layer or item outside the project, a kind that the command
 * does not serve, or a value out of range reports "command #<n> -- a bad parameter was passed."
 * (severity 8) and answers 3. A refused command changes nothing.
 *
 * Layers taken out of their composition (a removed layer, or a new one whose creation was undone)
 * belong to the undo entry that took them out, and are disposed of with it; so do masks.
 */
#ifndef BEE_LAYERCMD_H
#define BEE_LAYERCMD_H

#include "BEE.h"
#include "BEE_Layer.h"

VT_EXTERN_C_BEGIN

/* Numbered layer and mask commands, with their argument words (see BEE_DoCommand; word[0] gives a
 * result back). Layer and mask indices count from 0 at the top layer / first mask. */
enum {
	BEE_CmdIdPasteLayer = 9,        /* [2] comp, [3] BEE_ScrapH of layers, [4] index of the first
	                                 * pasted layer (-1: top); [0] the first pasted layer */
	BEE_CmdIdNewLayer = 12,         /* [2] comp, [3] source item (footage, solid or composition),
	                                 * [4] index (-1: top); [0] the layer */
	BEE_CmdIdNewSolidLayer = 13,    /* [2] comp, [3] const char *name (0: "Solid"), [4] width,
	                                 * [5] height (1..30000), [6] colour 0x00RRGGBB, [7] index (-1:
	                                 * top); [0] the layer; its solid item lives in the layer */
	BEE_CmdIdClearLayer = 22,       /* [2] layer: taken out of its composition; layers parented to
	                                 * it lose their parent */
	BEE_CmdIdLayerTimeChange = 27,  /* [2] layer, [3] BEE_LayerTimeIn / Out / Start, [4] [5] time
	                                 * value and scale; the in point stays before the out point */
	BEE_CmdIdLayerReorder = 32,     /* [2] layer, [3] new index */
	BEE_CmdIdLayerStretch = 34,     /* [2] layer, [3] numerator (not 0), [4] denominator (not 0);
	                                 * the start time moves so that the in point stays where it was
	                                 * in composition time */
	BEE_CmdIdQualityChange = 35,    /* [2] layer, [3] BEE_Quality... */
	BEE_CmdIdTransferMode = 36,     /* [2] layer, [3] transfer mode (0..33), [4] transfer flags
	                                 * (bits 0 and 1), [5] track matte (BEE_Matte...) */
	BEE_CmdIdMaskInvert = 37,       /* [2] layer, [3] mask index, [4] on (0 or 1) */
	BEE_CmdIdToggleSwitch = 38,     /* [2] layer, [3] switch bits, [4] on (0 or 1); a change of the
	                                 * 3D bit of an audio/video layer, or of the point-of-interest
	                                 * bit of a light or camera, rebuilds the layer's streams */
	BEE_CmdIdDuplicateLayer = 41,   /* [2] layer; [0] the copy, placed directly above it */
	BEE_CmdIdLayerName = 54,        /* [2] layer, [3] const char *name (cut to 31 characters) */
	BEE_CmdIdMaskInvertToggle = 65, /* the same as 37 */
	BEE_CmdIdMaskName = 66,         /* [2] layer, [3] mask index, [4] const char *name */
	BEE_CmdIdMaskMode = 67,         /* [2] layer, [3] mask index, [4] mode (0..BEE_MASK_MODE_MAX) */
	BEE_CmdIdMaskColor = 68,        /* [2] layer, [3] mask index, [4] colour 0x00RRGGBB */
	BEE_CmdIdMaskMotionBlur = 69,   /* [2] layer, [3] mask index, [4] on (0 or 1) */
	BEE_CmdIdAddMask = 70,          /* [2] layer, [3] index (-1: last), [4] const char *name (0: a
	                                 * unique "Mask <n>"); [0] the mask */
	BEE_CmdIdDeleteMask = 71,       /* [2] layer, [3] mask index */
	BEE_CmdIdMaskReorder = 72,      /* [2] layer, [3] mask index, [4] its new index */
	BEE_CmdIdLayerLabel = 78,       /* [2] layer, [3] label (-32768..32767) */
	BEE_CmdIdLayerComment = 80,     /* [2] layer, [3] const char *comment (0 or "": none) */
	BEE_CmdIdMaskLock = 83,         /* [2] layer, [3] mask index, [4] on (0 or 1) */
	BEE_CmdIdNewLight = 84,         /* [2] comp, [3] const char *name (0: a unique default name),
	                                 * [4] light type (BEE_Light...); [0] the layer, at the top */
	BEE_CmdIdNewCamera = 85,        /* [2] comp, [3] const char *name (0: a unique default name);
	                                 * [0] the layer, at the top */
	BEE_CmdIdSetLayerParent = 88,   /* [2] layer, [3] parent layer of the same composition (0:
	                                 * none); neither the layer itself nor one of its descendants */
	BEE_CmdIdLightType = 91,        /* [2] light layer, [3] BEE_Light...; the streams are rebuilt */
	BEE_CmdIdCameraFilmSize = 92    /* [2] camera layer, [3] const double * film size in pixels
	                                 * (finite, above 0) */
};

/* Mask modes are the rasterizer's: 2 subtract, 3 intersect, 4 lighten, 5 darken, 6 difference,
 * 7 sum; 0 and 1 add. */
#define BEE_MASK_MODE_MAX 7
/* Transfer modes 0..33 and the transfer flags. */
#define BEE_TRANSFER_MODE_MAX 33
enum {
	BEE_TransferPreserveAlpha = 0x1,   /* preserve the underlying transparency */
	BEE_TransferNeedsLayerTime = 0x2
};

/* ---- switches and parents ------------------------------------------------------------------------ */

/* Sets (on non-zero) or clears the switch bits of mask on layer, as the step "Toggle Switch". A
 * change of the 3D bit rebuilds the spatial streams for the new number of dimensions (components
 * kept, new ones at their defaults); undo brings the streams back exactly. When the change turns
 * something off on a soloed layer that afterwards neither shows (video switch off) nor sounds
 * (audio switch off, or no audio), the solo bit is cleared in the same step. mask 0: 3. */
VT_EXPORT ErrCode BEE_CmdSetLayerSwitch(BEE_LayerH layer, uint32_t mask, int32_t on);
/* Makes parent (null: none) the layer's parent, keeping its stored values ("Set Layer Parent").
 * parent must be another layer of the same composition, and not one of layer's descendants. */
VT_EXPORT ErrCode BEE_CmdSetLayerParent(BEE_LayerH layer, BEE_LayerH parent);

/* ---- new layers, removal, copies, order -------------------------------------------------------- */

/* A new layer of comp placing source (a footage, solid or composition item of the project; a
 * composition may not hold itself, directly or through the layers of the compositions it holds)
 * at index (-1: the top). *layer (may be null) receives it. "New Layer". */
VT_EXPORT ErrCode BEE_CmdNewLayer(BEE_ItemH comp, BEE_ItemH source, int32_t index, BEE_LayerH *layer);
/* A new solid item (name null: "Solid"; width and height 1..30000; colour 0x00RRGGBB), kept inside
 * a new layer of comp at index (-1: the top). The solid is not in the project's folders: it lives
 * and dies with its layer. "New Layer". */
VT_EXPORT ErrCode BEE_CmdNewSolidLayer(BEE_ItemH comp, const char *name, int32_t width, int32_t height,
                                       uint32_t color, int32_t index, BEE_LayerH *layer);
/* A new light of type lightType (BEE_Light...) / a new camera at the top of comp; name null: a
 * unique default name. "New Light" / "New Camera". */
VT_EXPORT ErrCode BEE_CmdNewLight(BEE_ItemH comp, const char *name, int32_t lightType, BEE_LayerH *layer);
VT_EXPORT ErrCode BEE_CmdNewCamera(BEE_ItemH comp, const char *name, BEE_LayerH *layer);
/* Takes the layer out of its composition ("Clear Layer"); layers parented to it lose their parent.
 * The handle stays valid while the step can be undone. */
VT_EXPORT ErrCode BEE_CmdRemoveLayer(BEE_LayerH layer);
/* A copy of layer (streams, masks, effects, switches; a fresh ID) directly above it. *copy (may be
 * null) receives it. "Duplicate Layer". */
VT_EXPORT ErrCode BEE_CmdDuplicateLayer(BEE_LayerH layer, BEE_LayerH *copy);
/* Moves the layer to index of its composition (0: top). "Layer Reordering". */
VT_EXPORT ErrCode BEE_CmdMoveLayer(BEE_LayerH layer, int32_t index);

/* ---- the layer's own values ----------------------------------------------------------------------- */

/* name: cut to 31 characters; "" lets an audio/video layer show its source's name. null: 3. */
VT_EXPORT ErrCode BEE_CmdSetLayerName(BEE_LayerH layer, const char *name);
/* which: BEE_LayerTimeIn, BEE_LayerTimeOut (layer time; the in point must stay before the out
 * point) or BEE_LayerTimeStart (composition time of layer time 0). "Layer Time Change". */
VT_EXPORT ErrCode BEE_CmdSetLayerTime(BEE_LayerH layer, int32_t which, const T_Time *time);
/* The stretch as numerator and denominator (value, scale; negative: reversed; neither may be 0).
 * The in point keeps its composition time (the start time moves). "Layer Stretch". */
VT_EXPORT ErrCode BEE_CmdSetLayerStretch(BEE_LayerH layer, const M_Ratio *stretch);
VT_EXPORT ErrCode BEE_CmdSetLayerQuality(BEE_LayerH layer, int32_t quality);
/* The transfer mode (0..33) and flags (BEE_Transfer...), the track matte kept. "Transfer Mode". */
VT_EXPORT ErrCode BEE_CmdSetLayerTransferMode(BEE_LayerH layer, int32_t mode, uint32_t flags);
/* The track matte type (BEE_Matte...; the matte is the layer directly above). It travels with the
 * transfer mode, in command 36: the step is named "Transfer Mode". */
VT_EXPORT ErrCode BEE_CmdSetLayerTrackMatte(BEE_LayerH layer, int32_t matte);
/* Lights only: the light type (BEE_Light...); the streams are rebuilt for it (types 2 and 3 have
 * no point of interest and no orientation). "Light Type". */
VT_EXPORT ErrCode BEE_CmdSetLightType(BEE_LayerH layer, int32_t lightType);
/* Cameras only: the film size in pixels (finite, above 0). "Camera Film Size". */
VT_EXPORT ErrCode BEE_CmdSetCameraFilmSize(BEE_LayerH layer, double filmSize);
/* label: -32768..32767. "Label Change". */
VT_EXPORT ErrCode BEE_CmdSetLayerLabel(BEE_LayerH layer, int32_t label);
/* comment null or "": none. "Comment Change". */
VT_EXPORT ErrCode BEE_CmdSetLayerComment(BEE_LayerH layer, const char *comment);

/* ---- masks --------------------------------------------------------------------------------------- */

/* A new mask (empty shape, default feather, opacity and expansion) at index of the layer's masks
 * (-1: last), named name (null: a unique "Mask <n>"). Only audio/video layers hold masks (a light
 * or camera answers 3). A layer holds at most 127 masks: the 128th reports "can't apply more than
 * 127 masks to one layer." and answers 3. *mask (may be null) receives it. "Add Mask". */
VT_EXPORT ErrCode BEE_CmdAddMask(BEE_LayerH layer, int32_t index, const char *name, BEE_MaskH *mask);
/* "Delete Mask"; the mask's handle stays valid while the step can be undone. */
VT_EXPORT ErrCode BEE_CmdDeleteMask(BEE_LayerH layer, int32_t index);
/* Moves mask index to newIndex. "Mask Reordering". */
VT_EXPORT ErrCode BEE_CmdMoveMask(BEE_LayerH layer, int32_t index, int32_t newIndex);
/* name: not null, cut to 31 characters. "Mask Name". */
VT_EXPORT ErrCode BEE_CmdSetMaskName(BEE_LayerH layer, int32_t index, const char *name);
/* mode: 0..BEE_MASK_MODE_MAX. "Mask Mode". */
VT_EXPORT ErrCode BEE_CmdSetMaskMode(BEE_LayerH layer, int32_t index, int32_t mode);
/* color: 0x00RRGGBB (the top byte 0). "Mask Color". */
VT_EXPORT ErrCode BEE_CmdSetMaskColor(BEE_LayerH layer, int32_t index, uint32_t color);
/* The flags BEE_MaskInverted ("Mask Invert"), BEE_MaskMotionBlur ("Mask Motion Blur") and
 * BEE_MaskLocked ("Mask Lock"), set (on non-zero) or cleared. */
VT_EXPORT ErrCode BEE_CmdSetMaskInverted(BEE_LayerH layer, int32_t index, int32_t on);
VT_EXPORT ErrCode BEE_CmdSetMaskMotionBlur(BEE_LayerH layer, int32_t index, int32_t on);
VT_EXPORT ErrCode BEE_CmdSetMaskLocked(BEE_LayerH layer, int32_t index, int32_t on);

/* ---- copying and pasting layers ------------------------------------------------------------------ */

/* A new layers scrap (the caller's, until BEE_CmdSetScrap hands it to a clipboard slot) holding
 * copies of count layers of one composition, in their order there (top first; a layer given twice
 * is copied once), and a header describing that composition (frame duration, size, pixel aspect).
 * Layers of different compositions, or outside the project: 3. */
VT_EXPORT ErrCode BEE_CopyLayersToScrap(const BEE_LayerH *layers, int32_t count, BEE_ScrapH *scrap);
/* Pastes copies of a layers scrap's layers into comp, the first at index (-1: the top) and the
 * others below it in their order ("Paste Layer"); the scrap is left as it is. The pasted layers get
 * fresh IDs; parents among them are kept, others only when pasting into the composition they were
 * copied from. A layer whose source composition holds comp (directly or through its layers) would
 * make comp hold itself: "a layer being pasted has a source that references this composition.
 * Since circular references are not permitted, a red solid will be substituted." is reported as a
 * warning and the layer gets a red solid named "Was Circular Reference" of that composition's
 * size. A layer whose source has left the project: 3, nothing pasted. *first (may be null)
 * receives the first pasted layer. */
VT_EXPORT ErrCode BEE_CmdPasteLayersIntoComp(BEE_ItemH comp, BEE_ScrapH scrap, int32_t index, BEE_LayerH *first);

VT_EXTERN_C_END

#endif
