/*
 * PFp_SampFuncs.h -- the std function table slots of sampling and resampling (PF_Samp*.cpp).
 */
#ifndef PFP_SAMPFUNCS_H
#define PFP_SAMPFUNCS_H

#include "PF.h"

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. */
struct PFp_SampFuncs {
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
inline void PFp_FillSampFuncs(PFp_SampFuncs *) {}

#endif
