/*
 * PFp_Copy.h -- what the copy routines share: the plan of a rectangle copy (what is read, what is
 * written, whether it scales) and the one-to-one row copier.
 */
#ifndef PFP_COPY_H
#define PFP_COPY_H

#include "PF/indep/PFp.h"

struct PFp_CopyPlan {
	enum Kind { Nothing, Direct, Scaled } kind = Nothing;
	/* Direct: src area and dst area of equal size, both inside their worlds. Scaled: srcRect and
	 * dstRect as given (unclipped), dstArea the part of dstRect inside dst. */
	M_LRect srcRect{};
	M_LRect dstRect{};
	M_LRect srcArea{};
	M_LRect dstArea{};
};

/* Checks both worlds (3 at site) and plans the copy of srcRect of src onto dstRect of dst. */
ErrCode PFp_PlanCopy(const M_Rect *srcRect, const PF_LayerDef *src, const M_Rect *dstRect,
                     const PF_LayerDef *dst, int32_t site, PFp_CopyPlan *plan);
/* Copies a Direct plan one to one, converting between depths. */
void PFp_CopyDirect(const PF_LayerDef &src, const PF_LayerDef &dst, const PFp_CopyPlan &plan);
/* Map from destination coordinate d (relative to a dstLen span) to the source index whose centre
 * is nearest, within a srcLen span starting at srcStart, clamped to 0..limit - 1. */
int32_t PFp_NearestSource(int32_t d, int32_t dstLen, int32_t srcStart, int32_t srcLen,
                          int32_t limit);

#endif
