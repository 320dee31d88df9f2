/*
 * PFp_BlurFuncs.h -- the std function table slots of blur and convolution (PF_Blur*.cpp, PF_Gauss*.cpp).
 */
#ifndef PFP_BLURFUNCS_H
#define PFP_BLURFUNCS_H

#include "PF.h"

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. */
struct PFp_BlurFuncs {
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
inline void PFp_FillBlurFuncs(PFp_BlurFuncs *) {}

#endif
