/*
 * Wraps BM bitmaps as PF_LayerDef worlds and hands the bitmap or pixels back. PF_NewWorld
 * allocates and locks a 32- or 64-bit bitmap, describes it through DescribeBitmap and stamps the
 * world, so that PF_DisposeWorld will later unlock and free it. The MakeBMIntoPF calls only
 * describe a caller's bitmap and never set world_stamp, so PF_DisposeWorld refuses their worlds.
 * Each entry that fills an output clears it first when the pointer is given, so a failure leaves
 * an empty world or a null pointer.
 */
#include "PF_World.h"

#include <cstring>

#include "PF/indep/PFp.h"

namespace {

// Largest side PF_NewWorld accepts; it stays below the 16-bit limit of the extent_hint edges that
// DescribeBitmap casts to.
constexpr int32_t kMaxSide = 30000;

/* Fills world (already zeroed) with the pixels of a locked or lockable bitmap; rect names the part
 * covered (checked inside the bitmap). */
void DescribeBitmap(BM_WorldH bitmap, const BM_WorldInfo &info, const M_LRect &r,
                    PF_LayerDef *world)
{
	// 4 bytes per pixel at depth 32 and 8 at depth 64; BitmapInfo admits no other depth.
	const int32_t pixelBytes = info.depth / 8;
	world->flags = PF_WorldFlag_WRITEABLE | (info.depth == 64 ? PF_WorldFlag_DEEP : 0u);
	// data points at the rect's top-left pixel rather than at the bitmap base, while row_bytes
	// keeps the bitmap's stride: for top 2, left 3, rowBytes 400 and depth 32 it is base + 800 +
	// 12.
	world->data = static_cast<char *>(info.baseAddr) + static_cast<intptr_t>(r.top) * info.rowBytes +
	              static_cast<intptr_t>(r.left) * pixelBytes;
	world->row_bytes = info.rowBytes;
	world->width = r.right - r.left;
	world->height = r.bottom - r.top;
	// The hint covers the whole described area in the world's own coordinates, starting at (0, 0).
	world->extent_hint = M_Rect{0, 0, static_cast<int16_t>(world->height),
	                            static_cast<int16_t>(world->width)};
	// Kept so that PF_GetBMFromPF and PF_DisposeWorld can find the bitmap again.
	world->platform_world = bitmap;
}

/* The bitmap's description, checked to be a depth a world can take. */
ErrCode BitmapInfo(BM_WorldH bitmap, int32_t site, BM_WorldInfo *info)
{
	if (bitmap == nullptr)
		return PFp_BadParam(site, VT_ErrBadParam);
	if (ErrCode err = BM_GetWorldInfo(bitmap, info))
		return err;
	if (info->depth != 32 && info->depth != 64)
		return PFp_Report(site, VT_ErrBadParam, PFp_StrBMDepth);
	return VT_ErrNone;
}

} // namespace

ErrCode PF_NewWorld(PF_ProgPtr ref, int32_t width, int32_t height, int32_t flags,
                    PF_LayerDef *world)
{
	if (world == nullptr)
		return PFp_BadParam(PFp_SiteNewWorld, VT_ErrBadParam);
	*world = PF_LayerDef{};
	// Each side must lie between 1 and kMaxSide; a zero side is refused rather than producing an
	// empty world.
	if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
		return PFp_BadParam(PFp_SiteNewWorld, PF_Err_InvalidParam);
	const bool deep = flags < 4 && (flags & PF_NewWorldFlag_DEEP_PIXELS) != 0;
	const bool clear = (flags & PF_NewWorldFlag_CLEAR_PIXELS) != 0;
	BM_WorldH bitmap = nullptr;
	if (ErrCode err = BM_NewWorld(width, height, deep ? 64 : 32, &bitmap))
		return err;
	void *base = nullptr;
	// The pixels stay locked for the world's whole life; PF_DisposeWorld unlocks them before
	// freeing.
	if (ErrCode err = BM_LoadLockPixels(bitmap, &base)) {
		BM_DisposeWorld(bitmap);
		return err;
	}
	BM_WorldInfo info;
	if (ErrCode err = BM_GetWorldInfo(bitmap, &info)) {
		BM_DisposeWorld(bitmap);
		return err;
	}
	DescribeBitmap(bitmap, info, M_LRect{0, 0, height, width}, world);
	// Clearing spans row_bytes × height bytes, so any padding at the end of each row is zeroed
	// too.
	if (clear)
		std::memset(world->data, 0, static_cast<size_t>(world->row_bytes) * height);
	// The stamp marks the world as allocated here; PF_DisposeWorld refuses any world that lacks
	// it.
	world->world_stamp = PF_WORLD_STAMP;
	return VT_ErrNone;
}

ErrCode PF_DisposeWorld(PF_ProgPtr ref, PF_LayerDef *world)
{
	if (world == nullptr)
		return PFp_BadParam(PFp_SiteDisposeWorld, PF_Err_InvalidParam);
	// Worlds described by PF_MakeBMIntoPF carry no stamp, so they are rejected here and their
	// bitmap stays with its owner.
	if (world->world_stamp != PF_WORLD_STAMP)
		return PFp_Report(PFp_SiteDisposeWorld, PF_Err_InvalidParam, PFp_StrDisposeForeign);
	auto bitmap = static_cast<BM_WorldH>(world->platform_world);
	if (bitmap == nullptr)
		return PFp_Report(PFp_SiteDisposeWorld, PF_Err_InvalidParam, PFp_StrDisposeForeign);
	// Matches the lock taken in PF_NewWorld.
	BM_UnlockPixels(bitmap);
	if (BM_DisposeWorld(bitmap) != VT_ErrNone)
		return PF_Err_InvalidParam;
	*world = PF_LayerDef{};
	return VT_ErrNone;
}

ErrCode PF_GetBMFromPF(const PF_LayerDef *world, BM_WorldH *bitmap)
{
	// The output is nulled before the checks, so every failure leaves it null.
	if (bitmap != nullptr)
		*bitmap = nullptr;
	if (world == nullptr || bitmap == nullptr || world->platform_world == nullptr)
		return PFp_BadParam(PFp_SiteGetBM, VT_ErrBadParam);
	*bitmap = static_cast<BM_WorldH>(world->platform_world);
	return VT_ErrNone;
}

ErrCode PF_MakeBMIntoPF(BM_WorldH bitmap, const M_Rect *rect, PF_LayerDef *world)
{
	if (world == nullptr)
		return PFp_BadParam(PFp_SiteMakeBM, VT_ErrBadParam);
	*world = PF_LayerDef{};
	BM_WorldInfo info;
	if (ErrCode err = BitmapInfo(bitmap, PFp_SiteMakeBM, &info))
		return err;
	const M_LRect whole{0, 0, info.height, info.width};
	// A given rect is widened to 32-bit edges; with none, the whole bitmap is used.
	const M_LRect r = rect ? M_LRect{rect->top, rect->left, rect->bottom, rect->right} : whole;
	// The rect must be non-empty and inside the bitmap. On a 100 × 100 bitmap, top 10, left 20,
	// bottom 30, right 40 gives a 20 × 20 world whose first pixel is bitmap pixel (20, 10).
	if (PFp_IsEmpty(r) || r.top < 0 || r.left < 0 || r.bottom > info.height || r.right > info.width)
		return PFp_BadParam(PFp_SiteMakeBM, VT_ErrBadParam);
	DescribeBitmap(bitmap, info, r, world);
	return VT_ErrNone;
}

ErrCode PF_MakeBMIntoPF_Layer(BM_WorldH bitmap, const M_Rect *rect, PF_LayerDef *world)
{
	if (world == nullptr)
		return PFp_BadParam(PFp_SiteMakeBMLayer, VT_ErrBadParam);
	*world = PF_LayerDef{};
	BM_WorldInfo info;
	if (ErrCode err = BitmapInfo(bitmap, PFp_SiteMakeBMLayer, &info))
		return err;
	const M_LRect whole{0, 0, info.height, info.width};
	// The whole bitmap is always described, and the cleared flag marks it read-only.
	DescribeBitmap(bitmap, info, whole, world);
	world->flags &= ~static_cast<uint32_t>(PF_WorldFlag_WRITEABLE);
	// rect narrows only extent_hint, clipped to the world; an empty clip gives an all-zero hint.
	if (rect != nullptr) {
		const M_LRect r = PFp_ClipToWorld(*world, M_LRect{rect->top, rect->left, rect->bottom,
		                                                  rect->right});
		world->extent_hint = PFp_IsEmpty(r)
			? M_Rect{0, 0, 0, 0}
			: M_Rect{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left),
			         static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right)};
	}
	return VT_ErrNone;
}

namespace {

template <typename P>
ErrCode GetPixelData(PF_LayerDef *world, P **pixels, bool deep)
{
	if (pixels != nullptr)
		*pixels = nullptr;
	// The depth must match: the 8-bit getter needs a world without the deep flag, and the 16-bit
	// getter needs one with it.
	if (world == nullptr || pixels == nullptr || PFp_IsDeep(*world) != deep)
		return PFp_BadParam(PFp_SiteGetPixelData, VT_ErrBadParam);
	*pixels = static_cast<P *>(world->data);
	return VT_ErrNone;
}

} // namespace

ErrCode PF_GetPixelData8(PF_LayerDef *world, PF_Pixel8 **pixels)
{
	return GetPixelData(world, pixels, false);
}

ErrCode PF_GetPixelData16(PF_LayerDef *world, PF_Pixel16 **pixels)
{
	return GetPixelData(world, pixels, true);
}
