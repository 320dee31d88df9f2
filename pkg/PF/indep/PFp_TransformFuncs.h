/*
 * PFp_TransformFuncs.h -- the std function table slots of the layer transform (PF_Transform*.cpp).
 */
#ifndef PFP_TRANSFORMFUNCS_H
#define PFP_TRANSFORMFUNCS_H

#include "PF.h"

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. */
struct PFp_TransformFuncs {
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
inline void PFp_FillTransformFuncs(PFp_TransformFuncs *) {}

#endif
