/*
 * Premultiplies or unpremultiplies colour by alpha for a whole world, a rectangle, one colour or a
 * run of pixels. PF_Premul and PF_PremulRect go through premul_rect in the PFp_Std() table, which
 * PFp_FillPremulFuncs sets to PremulRectBody. That body, like the colour and run entry points,
 * picks its row function from the same table by forward and by depth. The 8-bit paths need the
 * lookup tables, checked with PFp_CheckTables, while the 16-bit rows compute directly.
 */
#include "PF_World.h"

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Kernels.h"
#include "PF/indep/PFp_Std.h"

namespace {

ErrCode CheckForward(int32_t forward, int32_t site)
{
	// forward must be exactly 0 (unpremultiply) or 1 (premultiply); any other value is an error.
	return forward == 0 || forward == 1 ? VT_ErrNone : PFp_BadParam(site, VT_ErrBadParam);
}

ErrCode PremulRectBody(PF_ProgPtr ref, int32_t forward, const M_Rect *rect, PF_LayerDef *world)
{
	if (ErrCode err = PFp_CheckWorld(world, PFp_SitePremul, VT_ErrBadParam))
		return err;
	if (ErrCode err = CheckForward(forward, PFp_SitePremul))
		return err;
	// A null rect means the whole world. The rectangle is clipped to the world, and an empty
	// result does nothing.
	const M_LRect area = PFp_ClipToWorld(*world, PFp_RectOrWhole(*world, rect));
	if (PFp_IsEmpty(area))
		return VT_ErrNone;
	const int32_t count = area.right - area.left;
	const PFp_StdFuncs &std = PFp_Std();
	if (PFp_IsDeep(*world)) {
		// Rows are converted in place: each row function gets a null source and the row itself as
		// destination.
		const PFp_PremulRow16Func row = forward ? std.premul_row16 : std.unpremul_row16;
		for (int32_t y = area.top; y < area.bottom; ++y)
			row(count, nullptr, PFp_PixelAt<PF_Pixel16>(*world, area.left, y));
	} else {
		// Only the 8-bit rows read the tables, so only this branch requires them.
		if (ErrCode err = PFp_CheckTables(PFp_SitePremul))
			return err;
		const PFp_PremulRow8Func row = forward ? std.premul_row8 : std.unpremul_row8;
		for (int32_t y = area.top; y < area.bottom; ++y)
			row(count, nullptr, PFp_PixelAt<PF_Pixel8>(*world, area.left, y));
	}
	return VT_ErrNone;
}

/* Checks the arguments of a run routine; the 8-bit runs also need the tables. */
ErrCode CheckRun(int32_t count, const void *dst, bool needsTables)
{
	if (count < 0 || dst == nullptr)
		return PFp_BadParam(PFp_SiteMatte, VT_ErrBadParam);
	return needsTables ? PFp_CheckTables(PFp_SiteMatte) : VT_ErrNone;
}

} // namespace

void PFp_FillPremulFuncs(PFp_StdFuncs *std)
{
	std->premul_rect = PremulRectBody;
	std->premul_row8 = PFp_PremulRow8;
	std->unpremul_row8 = PFp_UnpremulRow8;
	std->premul_row16 = PFp_PremulRow16;
	std->unpremul_row16 = PFp_UnpremulRow16;
}

ErrCode PF_Premul(PF_ProgPtr ref, int32_t forward, PF_LayerDef *world)
{
	// A null rect makes this call cover the whole world.
	return PFp_Std().premul_rect(ref, forward, nullptr, world);
}

ErrCode PF_PremulRect(PF_ProgPtr ref, int32_t forward, const M_Rect *rect, PF_LayerDef *world)
{
	return PFp_Std().premul_rect(ref, forward, rect, world);
}

ErrCode PF_PremulColor(int32_t forward, PF_Pixel8 *color)
{
	if (color == nullptr)
		return PFp_BadParam(PFp_SitePremulColor, VT_ErrBadParam);
	if (ErrCode err = CheckForward(forward, PFp_SitePremulColor))
		return err;
	// The 8-bit colour needs the tables; the single pixel is then converted in place.
	if (ErrCode err = PFp_CheckTables(PFp_SitePremulColor))
		return err;
	(forward ? PFp_Std().premul_row8 : PFp_Std().unpremul_row8)(1, nullptr, color);
	return VT_ErrNone;
}

ErrCode PF_PremulColor16(int32_t forward, PF_Pixel16 *color)
{
	if (color == nullptr)
		return PFp_BadParam(PFp_SitePremulColor, VT_ErrBadParam);
	if (ErrCode err = CheckForward(forward, PFp_SitePremulColor))
		return err;
	(forward ? PFp_Std().premul_row16 : PFp_Std().unpremul_row16)(1, nullptr, color);
	return VT_ErrNone;
}

ErrCode PF_BlackMatte(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst)
{
	// Passing true requires the tables for the 8-bit run. src may be null, which converts dst in
	// place.
	if (ErrCode err = CheckRun(count, dst, true))
		return err;
	PFp_Std().premul_row8(count, src, dst);
	return VT_ErrNone;
}

ErrCode PF_DeBlackMatte(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst)
{
	if (ErrCode err = CheckRun(count, dst, true))
		return err;
	PFp_Std().unpremul_row8(count, src, dst);
	return VT_ErrNone;
}

ErrCode PF_BlackMatte16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst)
{
	// Passing false skips the table check, since the 16-bit run computes without tables.
	if (ErrCode err = CheckRun(count, dst, false))
		return err;
	PFp_Std().premul_row16(count, src, dst);
	return VT_ErrNone;
}

ErrCode PF_DeBlackMatte16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst)
{
	if (ErrCode err = CheckRun(count, dst, false))
		return err;
	PFp_Std().unpremul_row16(count, src, dst);
	return VT_ErrNone;
}
