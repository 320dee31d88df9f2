/*
 * PFp_IterFuncs.h -- the std function table slots of pixel iteration (PF_Iter*.cpp), and what the
 * iterators share.
 */
#ifndef PFP_ITERFUNCS_H
#define PFP_ITERFUNCS_H

#include "PF.h"
#include "PF_Iterate.h"
#include "PF/indep/PFp.h"

typedef ErrCode (*PFp_IterateFunc)(const PF_InData *in_data, int32_t progress_base,
                                   int32_t progress_final, const PF_LayerDef *src, const M_Rect *area,
                                   void *refcon, PF_IteratePixel8Func pix_fn, PF_LayerDef *dst);
typedef ErrCode (*PFp_Iterate16Func)(const PF_InData *in_data, int32_t progress_base,
                                     int32_t progress_final, const PF_LayerDef *src, const M_Rect *area,
                                     void *refcon, PF_IteratePixel16Func pix_fn, PF_LayerDef *dst);
typedef ErrCode (*PFp_IterateOriginFunc)(const PF_InData *in_data, int32_t progress_base,
                                         int32_t progress_final, const PF_LayerDef *src,
                                         const M_Rect *area, int32_t origin_x, int32_t origin_y,
                                         void *refcon, PF_IteratePixel8Func pix_fn, PF_LayerDef *dst);
typedef ErrCode (*PFp_IterateLUTFunc)(const PF_InData *in_data, int32_t progress_base,
                                      int32_t progress_final, const PF_LayerDef *src, const M_Rect *area,
                                      const uint8_t *a_lut, const uint8_t *r_lut, const uint8_t *g_lut,
                                      const uint8_t *b_lut, PF_LayerDef *dst);
typedef ErrCode (*PFp_IterateGenericFunc)(int32_t count, void *refcon, PF_IterateGenericFunc fn);

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. */
struct PFp_IterFuncs {
	PFp_IterateFunc iterate;
	PFp_Iterate16Func iterate16;
	PFp_IterateOriginFunc iterate_origin;
	PFp_IterateLUTFunc iterate_lut;
	PFp_IterateGenericFunc iterate_generic;
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
void PFp_FillIterFuncs(PFp_IterFuncs *funcs);

/* The lookup-table iterator's body (PF_IterLUT.cpp). */
ErrCode PFp_IterateLUT_S(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                         const PF_LayerDef *src, const M_Rect *area, const uint8_t *a_lut,
                         const uint8_t *r_lut, const uint8_t *g_lut, const uint8_t *b_lut,
                         PF_LayerDef *dst);

/* Report sites of pixel iteration. */
enum {
	PFp_SiteIterate = 600,
	PFp_SiteIterate16,
	PFp_SiteIterateOrigin,
	PFp_SiteIterateLUT,
	PFp_SiteIterateGeneric
};

/* The rows of an iteration: the checked worlds, the clipped area (empty: nothing to do), the
 * source offset, and the progress reporting. */
struct PFp_IterPlan {
	const PF_InData *in_data;
	int32_t progress_base;
	int32_t progress_final;
	const PF_LayerDef *src; /* null: the input is the destination */
	PF_LayerDef *dst;
	M_LRect area;
	int32_t origin_x;
	int32_t origin_y;
};

/* Checks the worlds (see PF_Iterate.h) and fills plan->area; answers the reported error. With
 * checkSourceEdges the area's left and top are also checked against the source. */
ErrCode PFp_PlanIteration(const PF_LayerDef *src, const M_Rect *area, PF_LayerDef *dst,
                          bool checkSourceEdges, int32_t site, PFp_IterPlan *plan);

/* After row rowsDone: the progress report, answering 517 when it asks to stop, else 0. */
ErrCode PFp_ReportRowProgress(const PFp_IterPlan &plan, int32_t rowsDone);

/* Calls op(x, y, &input, output) for every pixel of the plan's area, rows top to bottom and pixels
 * left to right, input being a copy of the source pixel (transparent black outside the source) or
 * of the destination pixel when there is no source; reports progress after each row. Answers the
 * first nonzero answer of op, or 517 when the progress callback stops the iteration. */
template <typename P, typename PixelOp>
ErrCode PFp_IteratePixels(const PFp_IterPlan &plan, PixelOp op)
{
	const PF_LayerDef &dst = *plan.dst;
	const M_LRect &r = plan.area;
	for (int32_t y = r.top; y < r.bottom; ++y) {
		P *out = PFp_PixelAt<P>(dst, r.left, y);
		const P *srcRow = nullptr;
		int64_t srcLeft = 0, srcRight = 0; /* destination x range that lies inside the source */
		if (plan.src != nullptr) {
			const int64_t sy = int64_t{y} + plan.origin_y;
			if (sy >= 0 && sy < plan.src->height) {
				srcRow = PFp_PixelAt<P>(*plan.src, 0, static_cast<int32_t>(sy));
				srcLeft = -int64_t{plan.origin_x};
				srcRight = srcLeft + plan.src->width;
			}
		}
		for (int32_t x = r.left; x < r.right; ++x, ++out) {
			P input{};
			if (plan.src == nullptr)
				input = *out;
			else if (srcRow != nullptr && x >= srcLeft && x < srcRight)
				input = srcRow[x + plan.origin_x];
			if (ErrCode err = op(x, y, &input, out))
				return err;
		}
		if (ErrCode err = PFp_ReportRowProgress(plan, y - r.top + 1))
			return err;
	}
	return VT_ErrNone;
}

#endif
