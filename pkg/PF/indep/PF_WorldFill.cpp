/*
 * Fills a rectangle of a world with one colour. PF_Fill and PF_Fill16 dispatch through the
 * installed std table, whose defaults FillBody and Fill16Body get a checked and clipped area from
 * FillArea. They then convert the colour to the world's depth and write it row by row with
 * FillRect.
 */
#include "PF_World.h"

#include "EMUL.h"
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Kernels.h"
#include "PF/indep/PFp_Std.h"

namespace {

template <typename P>
void FillRect(const PF_LayerDef &world, const M_LRect &r, const P &color)
{
	// Each row is located through row_bytes, so padding between rows is never written.
	for (int32_t y = r.top; y < r.bottom; ++y) {
		P *row = PFp_PixelAt<P>(world, r.left, y);
		for (int32_t x = 0; x < r.right - r.left; ++x)
			row[x] = color;
	}
}

/* The rectangle of world a fill writes, after the world is checked. */
ErrCode FillArea(const M_Rect *rect, const PF_LayerDef *world, M_LRect *area)
{
	*area = M_LRect{};
	if (world == nullptr || world->data == nullptr)
		return PFp_BadParam(PFp_SiteFill, paramErr);
	if (ErrCode err = PFp_CheckWorld(world, PFp_SiteFill, paramErr))
		return err;
	*area = PFp_ClipToWorld(*world, PFp_RectOrWhole(*world, rect));
	return VT_ErrNone;
}

ErrCode FillBody(PF_ProgPtr ref, const PF_Pixel8 *color, const M_Rect *rect, PF_LayerDef *world)
{
	M_LRect area;
	if (ErrCode err = FillArea(rect, world, &area))
		return err;
	if (PFp_IsEmpty(area))
		return VT_ErrNone;
	// A null colour fills with all-zero pixels.
	const PF_Pixel8 c = color ? *color : PF_Pixel8{0, 0, 0, 0};
	// The colour is converted to the world's depth, so either fill call works on both 8-bit and
	// deep worlds.
	if (PFp_IsDeep(*world))
		FillRect(*world, area, PFp_Pixel8To16(c));
	else
		FillRect(*world, area, c);
	return VT_ErrNone;
}

ErrCode Fill16Body(PF_ProgPtr ref, const PF_Pixel16 *color, const M_Rect *rect,
                   PF_LayerDef *world)
{
	M_LRect area;
	if (ErrCode err = FillArea(rect, world, &area))
		return err;
	if (PFp_IsEmpty(area))
		return VT_ErrNone;
	const PF_Pixel16 c = color ? *color : PF_Pixel16{0, 0, 0, 0};
	if (PFp_IsDeep(*world))
		FillRect(*world, area, c);
	else
		FillRect(*world, area, PFp_Pixel16To8(c));
	return VT_ErrNone;
}

} // namespace

// Installs the default bodies; PF_Fill and PF_Fill16 call whatever the table holds.
void PFp_FillWorldFillFuncs(PFp_StdFuncs *std)
{
	std->fill = FillBody;
	std->fill16 = Fill16Body;
}

ErrCode PF_Fill(PF_ProgPtr ref, const PF_Pixel8 *color, const M_Rect *rect, PF_LayerDef *world)
{
	return PFp_Std().fill(ref, color, rect, world);
}

ErrCode PF_Fill16(PF_ProgPtr ref, const PF_Pixel16 *color, const M_Rect *rect, PF_LayerDef *world)
{
	return PFp_Std().fill16(ref, color, rect, world);
}
