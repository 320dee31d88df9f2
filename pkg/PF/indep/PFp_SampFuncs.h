/*
 * PFp_SampFuncs.h -- the std function table slots of sampling and resampling (PF_Samp*.cpp).
 */
#ifndef PFP_SAMPFUNCS_H
#define PFP_SAMPFUNCS_H

#include "PF.h"
#include "PF_Sample.h"

typedef ErrCode (*PFp_Sample8Func)(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                   PF_Pixel8 *dst);
typedef ErrCode (*PFp_Sample16Func)(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                    PF_Pixel16 *dst);
typedef ErrCode (*PFp_BatchSample8Func)(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                        int32_t count, PF_Pixel8 *dst);
typedef ErrCode (*PFp_BatchSample16Func)(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                         int32_t count, PF_Pixel16 *dst);
typedef ErrCode (*PFp_SamplePlus8Func)(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                       PF_Pixel8 *dst, M_Fixed *coverage);
typedef ErrCode (*PFp_SamplePlus16Func)(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                        PF_Pixel16 *dst, M_Fixed *coverage);
typedef ErrCode (*PFp_ComputeWeightFunc)(M_Fixed fx, M_Fixed fy, double weights[4]);

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. The _4 slots write four pixels. */
struct PFp_SampFuncs {
	PFp_Sample8Func nn_sample;
	PFp_Sample16Func nn_sample16;
	PFp_Sample8Func subpixel_straight;
	PFp_Sample16Func subpixel_straight16;
	PFp_Sample8Func subpixel_premul;
	PFp_Sample8Func subpixel_noclip_straight;
	PFp_Sample16Func subpixel_noclip_straight16;
	PFp_Sample8Func subpixel_noclip_straight_4;
	PFp_Sample8Func translate_noclip_straight;
	PFp_Sample16Func translate_noclip_straight16;
	PFp_Sample8Func translate_noclip_straight_4;
	PFp_BatchSample8Func batch_translate_noclip_straight;
	PFp_BatchSample16Func batch_translate_noclip_straight16;
	PFp_SamplePlus8Func subpixel_plus_straight;
	PFp_SamplePlus16Func subpixel_plus_straight16;
	PFp_Sample8Func area_straight;
	PFp_Sample16Func area_straight16;
	PFp_Sample8Func area_premul;
	PFp_ComputeWeightFunc compute_weight;
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
void PFp_FillSampFuncs(PFp_SampFuncs *funcs);

/* The area samplers' bodies (PF_SampArea.cpp). */
ErrCode PFp_AreaSample_Straight_S(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                  PF_Pixel8 *dst);
ErrCode PFp_AreaSample_Straight16_S(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                    PF_Pixel16 *dst);
ErrCode PFp_AreaSample_Premul_S(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                PF_Pixel8 *dst);

/* Checks a sampling context for a routine that reads 8-bit (deep false) or deep worlds: a null
 * context, a null or damaged world or a world of the other depth reports "invalid parameter" at
 * site and answers 516. */
ErrCode PFp_CheckSampleContext(const PF_SampPB *params, bool deep, int32_t site);

/* Report sites of sampling and resampling. */
enum {
	PFp_SiteSample = 400,
	PFp_SiteSampleWeights,
	PFp_SiteAreaSample,
	PFp_SiteSatBuild,
	PFp_SiteSatSample,
	PFp_SiteDecimate
};

#endif
