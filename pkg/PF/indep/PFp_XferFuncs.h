/*
 * PFp_XferFuncs.h -- the std function table slots of transfer modes (PF_Xfer*.cpp).
 */
#ifndef PFP_XFERFUNCS_H
#define PFP_XFERFUNCS_H

#include "PF.h"

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. */
struct PFp_XferFuncs {
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
inline void PFp_FillXferFuncs(PFp_XferFuncs *) {}

#endif
