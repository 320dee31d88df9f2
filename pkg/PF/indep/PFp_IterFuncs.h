/*
 * PFp_IterFuncs.h -- the std function table slots of pixel iteration (PF_Iter*.cpp).
 */
#ifndef PFP_ITERFUNCS_H
#define PFP_ITERFUNCS_H

#include "PF.h"

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. */
struct PFp_IterFuncs {
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
inline void PFp_FillIterFuncs(PFp_IterFuncs *) {}

#endif
