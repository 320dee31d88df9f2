/*
 * PFp_TransformFuncs.h -- the std function table slots of the layer transform (PF_Transform*.cpp),
 * its per-row kernels and its report sites.
 */
#ifndef PFP_TRANSFORMFUNCS_H
#define PFP_TRANSFORMFUNCS_H

#include "PF.h"
#include "PF_Transform.h"

/* Site numbers of the layer transform, (37 << 16) | site, in the range 700..799. */
enum {
	PFp_SiteTransform = 700,
	PFp_SiteTransformScratch,
	PFp_SiteGetBatchFunc
};

typedef ErrCode (*PFp_TransformWorldFunc)(const PF_LayerDef *src, PF_LayerDef *dst,
                                          int32_t num_matrices, const M_Matrix3 *matrices,
                                          int32_t best_quality, uint8_t opacity8, uint16_t opacity15,
                                          const PF_CompositeMode *mode, const PF_LayerDef *matte,
                                          uint32_t matte_flags);
typedef ErrCode (*PFp_GetBatchFuncFunc)(int32_t best, int32_t deep, PF_BatchFunc *func);

/* Slots of the std function table that belong to this topic. batch8 / batch16 hold the row
 * samplers, indexed by quality (0 nearest, 1 bilinear): a faster sampler (vector code) replaces its
 * entry here and the transform picks it up, since it chooses samplers only through PF_GetBatchFunc,
 * which reads these arrays. */
struct PFp_TransformFuncs {
	PF_BatchFunc batch8[2];
	PF_BatchFunc batch16[2];
	PFp_GetBatchFuncFunc get_batch_func;
	PFp_TransformWorldFunc transform_world;
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
void PFp_FillTransformFuncs(PFp_TransformFuncs *funcs);

/* The portable row samplers (PF_TransformBatch.cpp), into batch8 and batch16. */
void PFp_FillTransformBatchFuncs(PFp_TransformFuncs *funcs);

/* ---- the per-row kernels of the transform (PF_TransformRows.cpp) ----------------------------------
 * Each works on count pixels (count >= 0) of rows the caller has checked; P is PF_Pixel8 or
 * PF_Pixel16. */

/* One sum per pixel of several samples: alpha, and each colour weighted by its sample's alpha. */
struct PFp_SampleSum {
	int64_t alpha;
	int64_t red;
	int64_t green;
	int64_t blue;
};

/* Adds count samples into count sums. */
template <typename P>
void PFp_TransformAccumulateRow(int32_t count, const P *samples, PFp_SampleSum *sums);
/* The average of n samples per pixel (PF_TransformWorld's rounding) from count sums into out. */
template <typename P>
void PFp_TransformAverageRow(int32_t count, const PFp_SampleSum *sums, int32_t n, P *out);
/* Each alpha of row scaled by opacity (full scale: unchanged), 8-bit or 16-bit product. */
template <typename P>
void PFp_TransformOpacityRow(int32_t count, int32_t opacity, P *row);
/* Each alpha of row scaled by the weight of the matte pixel under it (matte row of PM pixels,
 * either depth; PF_MatteFlag_ flags). */
template <typename P, typename PM>
void PFp_TransformMatteRow(int32_t count, const PM *matte, uint32_t flags, P *row);
/* The destination's transparency kept aside: the alphas of dst saved into saved (whole pixels) and
 * set to full; PFp_TransformRestoreAlphaRow puts each alpha back, and the whole pixel where it was
 * 0. */
template <typename P>
void PFp_TransformOpaqueRow(int32_t count, P *dst, P *saved);
template <typename P>
void PFp_TransformRestoreAlphaRow(int32_t count, const P *saved, P *dst);

#endif
