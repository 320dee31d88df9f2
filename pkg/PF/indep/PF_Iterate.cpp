/*
 * Runs per-pixel and generic callbacks over worlds. Each public entry point calls its body through
 * the PFp_Std().iter table, which PFp_FillIterFuncs fills with the bodies here. A body checks the
 * callback, builds a plan holding the progress values, and lets PFp_PlanIteration check the worlds
 * and clip the area. It then hands the plan to PFp_IteratePixels with a lambda that forwards each
 * pixel to the callback. PFp_ReportRowProgress passes row counts to the host's progress callback
 * and returns PF_Interrupt_Cancel when the host cancels.
 */
#include "PF_Iterate.h"

#include <algorithm>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_IterFuncs.h"
#include "PF/indep/PFp_Std.h"

namespace {

// Rejects a world that has no pixel data before running the general world check.
ErrCode CheckIterWorld(const PF_LayerDef *world, int32_t site)
{
	if (world == nullptr || world->data == nullptr)
		return PFp_BadParam(site, PF_Err_InvalidParam);
	return PFp_CheckWorld(world, site, PF_Err_InvalidParam);
}

/* The 8-bit or 16-bit body of PF_Iterate and PF_IterateOrigin; a deep world's pixels reach the
 * callback through its PF_Pixel8 pointers. */
ErrCode IteratePlan(const PFp_IterPlan &plan, void *refcon, PF_IteratePixel8Func fn)
{
	// A deep world's PF_Pixel16 pointers are passed to the 8-bit callback type without conversion,
	// so the callback must treat them as 16-bit pixels.
	if (PFp_IsDeep(*plan.dst)) {
		return PFp_IteratePixels<PF_Pixel16>(plan, [&](int32_t x, int32_t y, PF_Pixel16 *in, PF_Pixel16 *out) {
			return fn(refcon, x, y, reinterpret_cast<PF_Pixel8 *>(in), reinterpret_cast<PF_Pixel8 *>(out));
		});
	}
	return PFp_IteratePixels<PF_Pixel8>(plan, [&](int32_t x, int32_t y, PF_Pixel8 *in, PF_Pixel8 *out) {
		return fn(refcon, x, y, in, out);
	});
}

PFp_IterPlan MakePlan(const PF_InData *in_data, int32_t base, int32_t final)
{
	// The plan is zero-initialised, so the area and origin start at 0 for every entry point.
	PFp_IterPlan plan{};
	plan.in_data = in_data;
	plan.progress_base = base;
	plan.progress_final = final;
	return plan;
}

ErrCode Iterate_S(const PF_InData *in_data, int32_t base, int32_t final, const PF_LayerDef *src,
                  const M_Rect *area, void *refcon, PF_IteratePixel8Func fn, PF_LayerDef *dst)
{
	if (fn == nullptr)
		return PFp_BadParam(PFp_SiteIterate, PF_Err_InvalidParam);
	PFp_IterPlan plan = MakePlan(in_data, base, final);
	if (ErrCode err = PFp_PlanIteration(src, area, dst, true, PFp_SiteIterate, &plan))
		return err;
	return IteratePlan(plan, refcon, fn);
}

ErrCode Iterate16_S(const PF_InData *in_data, int32_t base, int32_t final, const PF_LayerDef *src,
                    const M_Rect *area, void *refcon, PF_IteratePixel16Func fn, PF_LayerDef *dst)
{
	// A non-deep destination is rejected here, while a null one is left for PFp_PlanIteration to
	// report.
	if (fn == nullptr || (dst != nullptr && !PFp_IsDeep(*dst)))
		return PFp_BadParam(PFp_SiteIterate16, PF_Err_InvalidParam);
	PFp_IterPlan plan = MakePlan(in_data, base, final);
	if (ErrCode err = PFp_PlanIteration(src, area, dst, true, PFp_SiteIterate16, &plan))
		return err;
	return PFp_IteratePixels<PF_Pixel16>(plan, [&](int32_t x, int32_t y, PF_Pixel16 *in, PF_Pixel16 *out) {
		return fn(refcon, x, y, in, out);
	});
}

ErrCode IterateOrigin_S(const PF_InData *in_data, int32_t base, int32_t final, const PF_LayerDef *src,
                        const M_Rect *area, int32_t originX, int32_t originY, void *refcon,
                        PF_IteratePixel8Func fn, PF_LayerDef *dst)
{
	if (fn == nullptr)
		return PFp_BadParam(PFp_SiteIterateOrigin, PF_Err_InvalidParam);
	PFp_IterPlan plan = MakePlan(in_data, base, final);
	// Passing false means the area is tested only against the destination's edges, not the
	// source's.
	if (ErrCode err = PFp_PlanIteration(src, area, dst, false, PFp_SiteIterateOrigin, &plan))
		return err;
	// The origin is stored after planning, since PFp_PlanIteration writes only the area, src and
	// dst.
	plan.origin_x = originX;
	plan.origin_y = originY;
	return IteratePlan(plan, refcon, fn);
}

ErrCode IterateGeneric_S(int32_t count, void *refcon, PF_IterateGenericFunc fn)
{
	if (fn == nullptr)
		return PFp_BadParam(PFp_SiteIterateGeneric, PF_Err_InvalidParam);
	// A count of −1 makes a single call with total 1. A count of zero or any other negative value
	// makes no calls and succeeds.
	if (count == -1)
		return fn(refcon, 0, 0, 1);
	for (int32_t i = 0; i < count; ++i) {
		// The first error stops the loop and is returned.
		if (ErrCode err = fn(refcon, 0, i, count))
			return err;
	}
	return VT_ErrNone;
}

} // namespace

ErrCode PFp_PlanIteration(const PF_LayerDef *src, const M_Rect *area, PF_LayerDef *dst,
                          bool checkSourceEdges, int32_t site, PFp_IterPlan *plan)
{
	// The area is cleared first so that every early return, error or not, leaves it empty.
	plan->area = M_LRect{};
	if (ErrCode err = CheckIterWorld(dst, site))
		return err;
	if (src != nullptr) {
		if (ErrCode err = CheckIterWorld(src, site))
			return err;
		if (PFp_IsDeep(*src) != PFp_IsDeep(*dst))
			return PFp_Report(site, VT_ErrBadParam, PFp_StrIterateDepth);
	}
	plan->src = src;
	plan->dst = dst;
	if (area != nullptr) {
		// An area that lies wholly above or left of the world, or starts past its right or bottom
		// edge, is skipped. The call still returns success, with the plan's area left cleared.
		auto reaches = [&](const PF_LayerDef &w) { return area->left <= w.width && area->top <= w.height; };
		if (area->right <= 0 || area->bottom <= 0 || !reaches(*dst) ||
		    (checkSourceEdges && src != nullptr && !reaches(*src)))
			return VT_ErrNone;
	}
	// A null area means the whole destination, and the result is clipped to the destination.
	plan->area = PFp_ClipToWorld(*dst, PFp_RectOrWhole(*dst, area));
	// Any empty rectangle is normalised to all zeros.
	if (PFp_IsEmpty(plan->area))
		plan->area = M_LRect{};
	return VT_ErrNone;
}

ErrCode PFp_ReportRowProgress(const PFp_IterPlan &plan, int32_t rowsDone)
{
	// Progress is skipped when progress_final is 0 or the host gave no progress callback.
	if (plan.progress_final == 0 || plan.in_data == nullptr || plan.in_data->progress == nullptr)
		return VT_ErrNone;
	// The sum is formed in 64 bits and then narrowed to 32.
	const int32_t current = static_cast<int32_t>(static_cast<int64_t>(plan.progress_base) + rowsDone);
	// Only a cancel is passed back; any other result from the host callback is ignored.
	if (plan.in_data->progress(plan.in_data->effect_ref, current, plan.progress_final) == PF_Interrupt_Cancel)
		return PF_Interrupt_Cancel;
	return VT_ErrNone;
}

// PF_Iterate and the other public entry points call whatever these fields hold, through
// PFp_Std().iter.
void PFp_FillIterFuncs(PFp_IterFuncs *f)
{
	f->iterate = Iterate_S;
	f->iterate16 = Iterate16_S;
	f->iterate_origin = IterateOrigin_S;
	f->iterate_lut = PFp_IterateLUT_S;
	f->iterate_generic = IterateGeneric_S;
}

ErrCode PF_Iterate(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                   const PF_LayerDef *src, const M_Rect *area, void *refcon, PF_IteratePixel8Func pix_fn,
                   PF_LayerDef *dst)
{
	return PFp_Std().iter.iterate(in_data, progress_base, progress_final, src, area, refcon, pix_fn, dst);
}

ErrCode PF_Iterate16(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                     const PF_LayerDef *src, const M_Rect *area, void *refcon, PF_IteratePixel16Func pix_fn,
                     PF_LayerDef *dst)
{
	return PFp_Std().iter.iterate16(in_data, progress_base, progress_final, src, area, refcon, pix_fn, dst);
}

ErrCode PF_IterateOrigin(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                         const PF_LayerDef *src, const M_Rect *area, int32_t origin_x, int32_t origin_y,
                         void *refcon, PF_IteratePixel8Func pix_fn, PF_LayerDef *dst)
{
	return PFp_Std().iter.iterate_origin(in_data, progress_base, progress_final, src, area, origin_x, origin_y,
	                                     refcon, pix_fn, dst);
}

ErrCode PF_IterateLUT(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                      const PF_LayerDef *src, const M_Rect *area, const uint8_t *a_lut, const uint8_t *r_lut,
                      const uint8_t *g_lut, const uint8_t *b_lut, PF_LayerDef *dst)
{
	return PFp_Std().iter.iterate_lut(in_data, progress_base, progress_final, src, area, a_lut, r_lut, g_lut,
	                                  b_lut, dst);
}

ErrCode PF_IterateGeneric(int32_t count, void *refcon, PF_IterateGenericFunc fn)
{
	return PFp_Std().iter.iterate_generic(count, refcon, fn);
}
