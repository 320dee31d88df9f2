/*
 * Shared world validation and rectangle helpers: a check run before pixels are touched, conversion
 * of an optional 16-bit rect to 32-bit edges, and clipping to a world.
 */
#include "PF/indep/PFp.h"

#include <algorithm>

ErrCode PFp_CheckWorld(const PF_LayerDef *world, int32_t site, ErrCode code)
{
	if (world == nullptr || world->width < 0 || world->height < 0)
		return PFp_BadParam(site, code);
	// A world with no pixels passes without its data or stride being examined.
	if (world->width == 0 || world->height == 0)
		return VT_ErrNone;
	int64_t rowBytes = world->row_bytes;
	// The absolute value lets a negative stride pass; for a 10-pixel-wide world of 4-byte pixels,
	// |row_bytes| must be at least 40.
	if (world->data == nullptr || std::abs(rowBytes) < int64_t{world->width} * PFp_PixelBytes(*world))
		return PFp_BadParam(site, code);
	return VT_ErrNone;
}

M_LRect PFp_RectOrWhole(const PF_LayerDef &world, const M_Rect *rect)
{
	if (rect == nullptr)
		return M_LRect{0, 0, world.height, world.width};
	return M_LRect{rect->top, rect->left, rect->bottom, rect->right};
}

M_LRect PFp_ClipToWorld(const PF_LayerDef &world, M_LRect rect)
{
	rect.top = std::max(rect.top, int32_t{0});
	rect.left = std::max(rect.left, int32_t{0});
	rect.bottom = std::min(rect.bottom, world.height);
	rect.right = std::min(rect.right, world.width);
	return rect;
}
