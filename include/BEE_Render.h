/*
 * BEE_Render.h -- frames of items: the render options of a request, the frame record a check-out
 * gives, and the progress record of a render.
 *
 * A frame is checked out (rendered, or found in the frame cache) and must be checked in again;
 * its pixels stay locked while it is out.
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

VT_EXTERN_C_END

#endif
