/*
 * PFp_Std.h -- the std function table: one routine pointer per operation that the exported
 * wrappers call through, filled at PF birth with the engine's own routines.
 */
#ifndef PFP_STD_H
#define PFP_STD_H

#include "PF.h"
#include "PF/indep/PFp_BlurFuncs.h"
#include "PF/indep/PFp_IterFuncs.h"
#include "PF/indep/PFp_SampFuncs.h"
#include "PF/indep/PFp_TransformFuncs.h"
#include "PF/indep/PFp_XferFuncs.h"

/* A rectangle copy: srcRect of src onto dstRect of dst (null rectangles: whole worlds). */
typedef ErrCode (*PFp_CopyBitsFunc)(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                    const M_Rect *dstRect, PF_LayerDef *dst);
/* forward 1 premultiplies, 0 unpremultiplies rect (null: whole) of world in place. */
typedef ErrCode (*PFp_PremulRectFunc)(PF_ProgPtr ref, int32_t forward, const M_Rect *rect,
                                      PF_LayerDef *world);
/* count pixels of src written to dst; a null src, or src == dst, works in place. */
typedef void (*PFp_PremulRow8Func)(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst);
typedef void (*PFp_PremulRow16Func)(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst);
typedef ErrCode (*PFp_FillFunc)(PF_ProgPtr ref, const PF_Pixel8 *color, const M_Rect *rect,
                                PF_LayerDef *world);
typedef ErrCode (*PFp_Fill16Func)(PF_ProgPtr ref, const PF_Pixel16 *color, const M_Rect *rect,
                                  PF_LayerDef *world);

struct PFp_StdFuncs {
	/* worlds (PF_World.h) */
	PFp_CopyBitsFunc copy_bits_draft;
	PFp_CopyBitsFunc copy_bits_hq_straight;
	PFp_CopyBitsFunc copy_bits_hq_premul;
	PFp_PremulRectFunc premul_rect;
	PFp_PremulRow8Func premul_row8;
	PFp_PremulRow8Func unpremul_row8;
	PFp_PremulRow16Func premul_row16;
	PFp_PremulRow16Func unpremul_row16;
	PFp_FillFunc fill;
	PFp_Fill16Func fill16;
	/* the topics */
	PFp_XferFuncs xfer;
	PFp_SampFuncs samp;
	PFp_BlurFuncs blur;
	PFp_IterFuncs iter;
	PFp_TransformFuncs transform;
};

/* The filled table. It is filled by PF_Birth, or here on first use should a wrapper run before
 * birth, so a slot is never null. */
const PFp_StdFuncs &PFp_Std();
/* Fills every slot, the world slots and each topic's (PF_Birth calls it). */
void PFp_FillStdFuncs();
/* The world slots, filled by the files that hold their bodies. */
void PFp_FillCopyFuncs(PFp_StdFuncs *std);
void PFp_FillPremulFuncs(PFp_StdFuncs *std);
void PFp_FillWorldFillFuncs(PFp_StdFuncs *std);

#endif
