/*
 * BEE_Render.h -- frames of items: the render options of a request, the frame record a check-out
 * gives, the progress record of a render, and the operations that render, fetch, draw and save
 * frames of items and compositions.
 *
 * A frame is checked out (rendered, or found in the frame cache) and must be checked in again;
 * its pixels stay locked while it is out.
 *
 * Pixels. Frames are display-bitmap worlds (BM.h) of straight (not premultiplied) alpha, red,
 * green and blue: 8 bits per channel, or 16 bits per channel (0..32768) when the options' depth is
 * above 0. An item of width w and height h renders at ((w - 1) / fh + 1) x ((h - 1) / fv + 1)
 * pixels for the options' downsample factor (fh, fv); pixel (i, j) of such a frame shows the
 * item's pixel (i fh, j fv).
 *
 * A composition frame. The time is snapped to the composition's frame grid when its flag 0x20
 * (whole frames) or 0x40 (half frames) is set; the frame is looked up in the frame cache and, when
 * it is not there, rendered and stored there with the ticks the render took. Rendering clears the
 * frame to transparent black (with field 1 or 2, only that field's lines: field 1 the even lines
 * 0, 2, 4 ..., field 2 the odd ones; the other lines are left undefined) and draws the layers from
 * the bottom of the stack up. Each two-dimensional layer that is active at the time (or serves as
 * the track matte of the layer below) goes through:
 *   - its track matte, the layer directly above it, rendered first into a world of its own (unless
 *     the layer's quality is wireframe);
 *   - quality 0 (wireframe): only the outline of the layer's rectangle is drawn, one pixel wide, in
 *     opaque white (full alpha and colour), and the layer stops there;
 *   - its source item's frame at the source time (a nested composition rendered recursively), or,
 *     with switch BEE_SwitchCollapse on a layer whose composition source may be collapsed (see
 *     BEE_CouldLayerCompFlatten), the source composition's own layers drawn straight into this
 *     frame, their matrices concatenated with the collapsing layer's and their opacity scaled by
 *     its opacity;
 *   - masks and effects: not applied yet (a layer with masks or effects renders without them);
 *   - the transform and composite (PF_TransformWorld): the layer-to-composition matrix scaled by
 *     the downsample factors, nearest-pixel sampling unless the layer's quality is best, the
 *     opacity (the "Opacity" stream in percent, as 8 and 15 bits), the transfer mode and its
 *     preserve-transparency flag (transfer flags bit 0; with bit 1 the dissolve pattern is seeded
 *     with the layer time in the layer's time scale, else with 0), and the track matte with its
 *     flags. With motion blur (the layer's switch 0x8 and the composition's flag 0x8, and a frame
 *     of non-zero duration) the matrices at 17 times t0 + i d, i = 0..16, are averaged, where
 *     t0 = time + frame duration x shutter phase and d = frame duration x shutter angle / 16.
 *     A layer whose opacity is 0, or whose scale is 0 or not a number in x or y, is not drawn.
 * Lights and cameras draw nothing. A run of adjacent three-dimensional layers (3D layers whose
 * source has video) needs a 3D renderer that can render; none can yet, so such a frame fails with
 * "No rendering plug-in for 3D layers" (3).
 *
 * Region. A non-empty region (top, left, bottom, right, in pixels of the frame, right and bottom
 * exclusive, clipped to the frame) limits the composite to that rectangle: pixels outside it are
 * cleared and nothing else.
 *
 * Progress and abort. While a composition renders, the shell callback (BEE_SetCallbackFunc) gets
 * message 0 (BEE_MsgPollAbort) at most once every 3 ticks of 1/60 s, before each layer and between
 * them; a non-zero answer stops the render with PF_Interrupt_Cancel (517), which is not reported
 * and is answered unchanged. Before each layer of a run, and when the run is done, message 1
 * (BEE_MsgRenderProgress) carries a BEE_RenderProgress record: at most once every 15 ticks unless
 * its phase changed since the last one; a non-zero answer stops the render and is answered. When a
 * composition frame has been rendered, message 71 (BEE_MsgCompFrameRendered) carries the
 * composition; a non-zero answer fails the check-out.
 *
 * Failures. Every error stops the frame: the worlds made for it are disposed of, the frames taken
 * from the cache for it are checked in, and the caller's frame record stays zeroed. Reports follow
 * BEE.h: a damaged item or layer (2), a bad argument "<operation> -- a bad parameter was passed."
 * (3), a kind that cannot render (a folder) "strange situation [...]" (1). A lack of memory is
 * reported by the package that met it and answered as 4.
 */
#ifndef BEE_RENDER_H
#define BEE_RENDER_H

#include "BEE_Layer.h"
#include "BM.h"

VT_EXTERN_C_BEGIN

/* The options of one frame request (68 bytes: 17 words). */
typedef struct BEE_RenderOptions {
	T_Time time;                /* the time asked for, in the item's time */
	T_Time frameDuration;       /* one frame of the item (a layer: the composition's, in layer time) */
	uint8_t field;              /* 0 whole frame; 1 and 2 the two fields */
	uint8_t bestQuality;        /* 1 when the layer's quality is best */
	uint8_t pairedSwitch;       /* layer switch 0x10 together with composition flag 0x10 */
	uint8_t reuseFlags[2];      /* compared when a cached frame is reused */
	uint8_t reserved[3];
	int32_t layerLimit;         /* render at most this many layers of a composition; -1 all */
	int16_t region[4];          /* top, left, bottom, right; all 0 for the whole frame */
	BEE_DSF dsf;
	int32_t depth;              /* > 0: 16 bits per channel; else 8 */
	int32_t further[2];         /* carried unchanged */
	M_Ratio shutterAngle;       /* 0/1 when motion blur does not apply */
	M_Ratio shutterPhase;       /* 0/1 when motion blur does not apply */
} BEE_RenderOptions;
#ifdef __cplusplus
static_assert(sizeof(BEE_RenderOptions) == 68, "render options");
#endif

/* A checked-out frame. Zeroed by a successful check-in. */
typedef struct BEE_ItemFrame {
	BM_WorldH world;            /* the pixels (locked while the frame is out) */
	void *receipt;              /* the frame cache's check-out receipt */
	BEE_ItemH item;
	uint32_t stamp;             /* the render time stamp (BEE_Now when it was rendered) */
	uint32_t flags;             /* kept by the cache */
} BEE_ItemFrame;

/* The progress record sent with shell message 1 (BEE_MsgRenderProgress). */
typedef struct BEE_RenderProgress {
	BEE_ItemH item;             /* the composition being rendered */
	int32_t phase;              /* 0 layers, 1 the run is done */
	int32_t index;              /* the entry being rendered */
	int32_t count;              /* entries of the run */
} BEE_RenderProgress;

enum { BEE_ProgressLayers = 0, BEE_ProgressRunDone = 1 };

/* The layer switch that collapses a composition source into the layer's composition. */
enum { BEE_SwitchCollapse = 0x80 };

/* ---- options ---------------------------------------------------------------------------------- */

/* Sets the shutter angle and phase of options from a composition whose flag 0x8 (motion blur) is
 * set, else (and for other kinds) to 0/1 and 0/1. Nothing else changes. */
VT_EXPORT ErrCode BEE_SetupROShutterFromItem(BEE_ItemH item, BEE_RenderOptions *options);
/* The options of a layer at time (a layer time): a zeroed record with that time; the composition's
 * frame duration in layer time (through the stretch); best quality when the layer's quality is 2;
 * the paired switch (layer switch 0x10 with composition flag 0x10); layer limit -1; the
 * composition's downsample factor; the composition's shutter (BEE_SetupROShutterFromItem) when the
 * layer's motion-blur switch is on, else 0/1 and 0/1. Lights and cameras get the same. */
VT_EXPORT ErrCode BEE_SetupLayerRO(BEE_LayerH layer, const T_Time *time, BEE_RenderOptions *options);

/* The time a composition frame request renders: unchanged unless the composition's flag 0x20 or
 * 0x40 is set; then the largest multiple of the grid step (the frame duration, halved with 0x40)
 * that is not after time. Other kinds: unchanged. */
VT_EXPORT ErrCode BEE_SnapItemTime(BEE_ItemH item, const T_Time *time, T_Time *snapped);

/* The shutter of the composition's frame at time: start = time and duration = one frame; with the
 * composition's motion blur flag, start = time + frame duration x shutter phase and duration =
 * frame duration x shutter angle. */
VT_EXPORT ErrCode BEE_GetCompShutterRange(BEE_ItemH comp, const T_Time *time, T_Time *start,
                                          T_Time *duration);
/* The span a frame at time needs: the frame itself; with motion blur, from the earlier of time and
 * the shutter start to the later of time + frame duration and the shutter end. */
VT_EXPORT ErrCode BEE_GetCompBlurFrameRange(BEE_ItemH comp, const T_Time *time, T_Time *start,
                                            T_Time *duration);

/* ---- fields ----------------------------------------------------------------------------------- */

#define BEE_FIELD_LABEL_TAG "LEIF"
#define BEE_FIELD_LABEL_VERSION 1

#pragma pack(push, 2)
/* The import pipeline's field record (14 bytes). */
typedef struct BEE_FieldLabel {
	char tag[4];                /* "LEIF" */
	uint8_t version;            /* 1 */
	uint8_t reserved;           /* 0 */
	uint32_t numFields;         /* 1 for an interlaced source, 0 otherwise */
	uint32_t dominance;         /* 1 when the lower field comes first */
} BEE_FieldLabel;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(BEE_FieldLabel) == 14, "field label");
#endif

/* Field orders: 0 none (progressive), 1 upper field first, 2 lower field first. */
enum { BEE_FieldOrderNone = 0, BEE_FieldOrderUpper = 1, BEE_FieldOrderLower = 2 };

/* The field label of a field order: one field for orders 1 and 2 (dominance 1 for order 2), none
 * for any other order. */
VT_EXPORT ErrCode BEE_FieldRenderConversion(const int32_t *fieldOrder, BEE_FieldLabel *label);
/* The field order of a label: one field gives 2 with dominance, else 1; 0, 2 or 3 fields give 0;
 * any other count is reported as "strange situation [field label/<count>]." and answers 1. */
VT_EXPORT ErrCode BEE_FieldLabelConversion(const BEE_FieldLabel *label, int32_t *fieldOrder);

/* ---- frames ----------------------------------------------------------------------------------- */

/* Checks out the frame of item (a composition, a solid; footage needs the import pipeline and
 * answers 5 until it can draw) for options: fetched from the frame cache when a usable frame is
 * there, else rendered and stored. flags: BEE_FrameWritable (BEE_Cache.h). *frame receives the checked-out
 * frame (zeroed on failure); check it in with BEE_CheckinItemFrame (BEE_Cache.h). A composition asked at a
 * downsample factor other than its own renders at its own and is scaled into the frame (nearest
 * pixel, or an area filter with best quality). A solid is filled with its colour. Errors: a null
 * options or frame, a field above 2, or a factor below 1 in either half: 3. */
VT_EXPORT ErrCode BEE_CheckoutItemFrame(BEE_ItemH item, const BEE_RenderOptions *options, uint32_t flags,
                                        BEE_ItemFrame *frame);
/* BEE_CheckoutItemFrame for a composition (another kind: "strange situation", 1). */
VT_EXPORT ErrCode BEE_RenderCompFrameCheckout(BEE_ItemH comp, const BEE_RenderOptions *options,
                                              BEE_ItemFrame *frame);
/* Checks a frame of BEE_RenderCompFrameCheckout back in (BEE_CheckinItemFrame). */
VT_EXPORT ErrCode BEE_RenderCompFrameCheckin(BEE_ItemFrame *frame);

/* The frame of an audio/video layer's source at the source time of options->time (a layer time;
 * the other options as BEE_CheckoutItemFrame takes them, e.g. from BEE_SetupLayerRO). A layer
 * without a source (lights, cameras): "layer does not have a source." and 3 (BEE_GetLayerSource). */
VT_EXPORT ErrCode BEE_CheckoutLayerSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options,
                                               BEE_ItemFrame *frame);
/* The same, taken only from the frame cache: *found 0 and a zeroed frame when the cache holds no
 * usable frame (nothing is rendered). */
VT_EXPORT ErrCode BEE_CheckoutCachedLayerSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options,
                                                     int32_t *found, BEE_ItemFrame *frame);

/* Whether the layer's source can be drawn by its layer instead of as a frame of its own: a
 * composition source can (its layers are drawn straight into the layer's composition); other
 * sources cannot yet. */
VT_EXPORT ErrCode BEE_CouldLayerRasterize(BEE_LayerH layer, int32_t *yes);
/* Whether collapsing the layer's composition source keeps its picture: an audio/video layer whose
 * source is a composition, that is two-dimensional and has no masks, no effects applied, no track
 * matte, and the in-front transfer mode (2) without preserve-transparency (each of these works on
 * the layer's picture as a whole, which a collapsed source never has). */
VT_EXPORT ErrCode BEE_CouldLayerCompFlatten(BEE_LayerH layer, int32_t *yes);

/* ---- drawing and export ------------------------------------------------------------------------
 * These check out a frame, draw or hand it on, and check it in again. dst is the caller's world
 * (32 or 64 bits per pixel); dstRect (null: the whole world; clipped to it) is where the frame is
 * drawn, scaled to fill it (nearest pixel, or an area filter when the options ask for best
 * quality). Only dstRect's pixels change. */

/* The item's frame composited in front of an opaque background colour (null: black), so the
 * drawn pixels are opaque. */
VT_EXPORT ErrCode BEE_DrawMattedItemFrame(BEE_ItemH item, const BEE_RenderOptions *options,
                                          const BM_Color *background, BM_WorldH dst, const M_Rect *dstRect);
/* The item's frame as it is, alpha included (dstRect's pixels are replaced). */
VT_EXPORT ErrCode BEE_DrawUnmattedItemFrame(BEE_ItemH item, const BEE_RenderOptions *options,
                                            BM_WorldH dst, const M_Rect *dstRect);
/* The same for a layer's source frame (options as BEE_CheckoutLayerSourceFrame takes them). */
VT_EXPORT ErrCode BEE_DrawMattedSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options,
                                            const BM_Color *background, BM_WorldH dst,
                                            const M_Rect *dstRect);
VT_EXPORT ErrCode BEE_DrawUnmattedSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options,
                                              BM_WorldH dst, const M_Rect *dstRect);
/* A thumbnail of the item at time (null: its current time) drawn into dst: the whole of dst is
 * cleared to transparent black and the frame (8 bits, best quality, its own downsample factor,
 * whole frame) scaled to fit inside dst with its pixel aspect kept, centred. */
VT_EXPORT ErrCode BEE_DrawItemThumbnail(BEE_ItemH item, const T_Time *time, BM_WorldH dst);

/* A frame handed to a writer: straight pixels in the order alpha, red, green, blue; rows top to
 * bottom, rowBytes apart. Valid only during the call. */
typedef struct BEE_FrameImage {
	int32_t width;
	int32_t height;
	int32_t bitsPerChannel;     /* 8, or 16 (channels 0..32768) */
	int32_t rowBytes;
	const void *pixels;
} BEE_FrameImage;
/* Writes image (to a file of its own choosing); a non-zero answer fails BEE_SaveFrameAs and is
 * answered (the writer reports its own failures). */
typedef ErrCode (*BEE_FrameWriteFunc)(void *refcon, const BEE_FrameImage *image);
/* Saves the item's frame for options. With writer, it is called once with the frame (path is not
 * used). Without one, the frame is written to path as raw pixels: rows top to bottom without
 * padding, each pixel alpha, red, green, blue, 16-bit channels big-endian; the file is written
 * under a temporary name beside path and moved into place at the end, so a failure leaves no
 * partial file (and an earlier file at path as it was). File errors are reported by the file
 * package and answered. */
VT_EXPORT ErrCode BEE_SaveFrameAs(BEE_ItemH item, const BEE_RenderOptions *options,
                                  BEE_FrameWriteFunc writer, void *refcon, const char *path);

/* ---- for tests and shells --------------------------------------------------------------------- */

/* The clock the render's rate limits and costs read (ticks of 1/60 s; null: TickCount). */
typedef uint32_t (*BEE_TickSource)(void);
VT_EXPORT ErrCode BEEp_SetRenderTickSource(BEE_TickSource source);
/* Forgets when the shell was last polled and told of progress, so that the next poll and report
 * go out at once. */
VT_EXPORT ErrCode BEEp_ResetRenderProgress(void);

VT_EXTERN_C_END

#endif
