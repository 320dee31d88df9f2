/*
 * PFp_XferFuncs.h -- the std function table slots of transfer modes (PF_Xfer*.cpp, PF_Blend*.cpp,
 * PF_Composite*.cpp), and the report sites of those files.
 */
#ifndef PFP_XFERFUNCS_H
#define PFP_XFERFUNCS_H

#include "PF.h"
#include "PF_Xfer.h"

/* Site numbers of the transfer-mode sources, (37 << 16) | site, in the range 200..399. */
enum {
	PFp_SiteXferRand = 200,
	PFp_SiteXferGetFunc,
	PFp_SiteXferGetDesc,
	PFp_SiteXferFlags,
	PFp_SiteXferBlendDesc,
	PFp_SiteXferBlendDescPlus,
	PFp_SiteXferBlendDescUniv,
	PFp_SiteXferRect,
	PFp_SiteXferRectScratch,
	PFp_SiteBlend,
	PFp_SiteComposite,
	PFp_SiteCompositeScratch
};

typedef ErrCode (*PFp_GetTransferFuncFunc)(const PF_TransferDesc *desc, PF_XferRowFunc8 *func);
typedef ErrCode (*PFp_GetTransferFunc16Func)(const PF_TransferDesc *desc, PF_XferRowFunc16 *func);
typedef ErrCode (*PFp_GetTransferDescFunc)(const PF_TransferDesc *desc, PF_TransferDesc *out);
typedef ErrCode (*PFp_GetTransferFlagsFunc)(const PF_TransferDesc *desc, uint32_t *flags);
typedef ErrCode (*PFp_BlendDescFuncFunc)(const PF_TransferDesc *desc, int32_t count,
                                         const PF_Pixel8 *src, const PF_Pixel8 *mask, PF_Pixel8 *dst);
typedef ErrCode (*PFp_BlendDescUnivFuncFunc)(const PF_TransferDesc *desc, int32_t deep,
                                             int32_t count, const void *src, const void *mask,
                                             void *dst);
typedef ErrCode (*PFp_TransferRectFunc)(PF_ProgPtr ref, int32_t quality, int32_t qualityFlags,
                                        int32_t field, const M_Rect *srcRect, const PF_LayerDef *src,
                                        const PF_TransferDesc *desc, const PF_MaskWorld *mask,
                                        int32_t x, int32_t y, PF_LayerDef *dst);
typedef ErrCode (*PFp_BlendFunc)(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2,
                                 M_Fixed ratio, PF_LayerDef *dst);
typedef ErrCode (*PFp_CompositeRectFunc)(PF_ProgPtr ref, const M_Rect *srcRect,
                                         const PF_LayerDef *src, uint8_t opacity, M_Fixed x,
                                         M_Fixed y, PF_LayerDef *dst);

/* Slots of the std function table that belong to this topic. rows8 / rows16 hold the row kernel of
 * each mode: the generic ones first; a faster kernel for some mode (vector code) replaces its
 * entry here and every caller picks it up, since rows are chosen only through these arrays. */
struct PFp_XferFuncs {
	PF_XferRowFunc8 rows8[PF_XferMode_Count];
	PF_XferRowFunc16 rows16[PF_XferMode_Count];
	PFp_GetTransferFuncFunc get_transfer_func;
	PFp_GetTransferFunc16Func get_transfer_func16;
	PFp_GetTransferDescFunc get_transfer_desc;
	PFp_GetTransferDescFunc get_transfer_desc_plus;
	PFp_GetTransferFlagsFunc get_transfer_flags;
	PFp_BlendDescFuncFunc blend_desc_func;
	PFp_BlendDescFuncFunc blend_desc_func_plus;
	PFp_BlendDescUnivFuncFunc blend_desc_univ_func;
	PFp_TransferRectFunc transfer_rect;
	PFp_BlendFunc blend;
	PFp_BlendFunc blend_straight;
	PFp_BlendFunc blend_premul;
	PFp_CompositeRectFunc composite_draft_straight;
	PFp_CompositeRectFunc composite_best_straight;
	PFp_CompositeRectFunc composite_draft_premul;
	PFp_CompositeRectFunc composite_best_premul;
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
void PFp_FillXferFuncs(PFp_XferFuncs *funcs);

/* The generic (portable) row kernels of every mode, into rows8 and rows16. */
void PFp_FillGenericXferRows(PFp_XferFuncs *funcs);

/* The bodies behind the slots, one group per source file. */
void PFp_FillXferDescFuncs(PFp_XferFuncs *funcs);     /* PF_XferDesc.cpp */
void PFp_FillBlendFuncs(PFp_XferFuncs *funcs);        /* PF_Blend.cpp */
void PFp_FillCompositeFuncs(PFp_XferFuncs *funcs);    /* PF_Composite.cpp */

/* Where srcRect of src (null: whole, clipped to src) lands when its top left corner is put at
 * (x, y) of dst: dst, the covered destination rectangle (empty when nothing lands), and the source
 * pixel on its top left corner. */
struct PFp_XferPlacement {
	M_LRect dst;
	int32_t srcLeft;
	int32_t srcTop;
};
PFp_XferPlacement PFp_XferPlace(const PF_LayerDef &src, const M_Rect *srcRect, int32_t x, int32_t y,
                                const PF_LayerDef &dst);

/* Answers 5 ("unimplemented transfer mode." reported at site) for a mode above 33, else 0. */
ErrCode PFp_CheckXferMode(const PF_TransferDesc *desc, int32_t site);

#endif
