/*
 * BEE_RenderItem.cpp -- frames of items: the check-out that fetches a frame from the frame cache or
 * renders it (solids, compositions, compositions at another downsample factor) and stores it with
 * its cost, and the frames of layers' sources.
 */
#include "BEE/indep/BEEp_Render.h"

#include "PF_World.h"

namespace {

/* Nested compositions deeper than this are a damaged project (a composition that holds itself). */
constexpr int32_t kMaxNesting = 64;
int32_t g_nesting = 0;

class NestingGuard {
public:
	NestingGuard() { ++g_nesting; }
	~NestingGuard() { --g_nesting; }
	NestingGuard(const NestingGuard &) = delete;
	NestingGuard &operator=(const NestingGuard &) = delete;
};

/* Solids are opaque; their colour is 0x00RRGGBB. */
BM_Color SolidColor(uint32_t color)
{
	auto channel = [](uint32_t c) { return (uint16_t)((c * PF_MAX_CHAN16 + 128) / 255); };
	return {PF_MAX_CHAN16, channel((color >> 16) & 0xFF), channel((color >> 8) & 0xFF), channel(color & 0xFF)};
}

/* Renders the composition at its own factor and scales that frame into world. */
ErrCode RenderCompAtOwnFactor(BEE_ItemH comp, const BEE_RenderOptions &options, BM_WorldH world)
{
	BEE_RenderOptions own = options;
	own.dsf = BEEp_Rec(comp).u.comp.dsf;
	own.region[0] = own.region[1] = own.region[2] = own.region[3] = 0;
	BEEp_FrameGuard inner;
	if (ErrCode err = BEE_CheckoutItemFrame(comp, &own, 0, &inner.frame))
		return err;
	if (options.bestQuality)
		return PF_WorldCopy_HQ_Straight(nullptr, nullptr, inner.frame.world, nullptr, world);
	return PF_WorldCopy(nullptr, nullptr, inner.frame.world, nullptr, world);
}

ErrCode RenderByKind(BEE_ItemH item, const BEE_RenderOptions &options, BM_WorldH world)
{
	const BEE_Item &rec = BEEp_Rec(item);
	if (rec.kind == BEE_ItemSolid) {
		const BM_Color color = SolidColor(rec.u.solid.color);
		return BM_FillWorldWithColor(world, &color);
	}
	if (options.dsf != rec.u.comp.dsf)
		return RenderCompAtOwnFactor(item, options, world);
	return BEEp_RenderCompInto(item, options, world);
}

/* Whether the item's kind renders here; reports the others. */
ErrCode CheckRenderable(BEE_ItemH item)
{
	const BEE_Item &rec = BEEp_Rec(item);
	if (rec.kind == BEE_ItemFootage || ((rec.flags & BEE_ItemFlagUseProxy) && rec.proxy))
		return Up_ReportPkgErrString(BEEp_Loc(BEEp_SiteRenderCheckout), U_SevError, VT_ErrUnimplemented,
		                             BEEp_Str(BEEp_StrRenderNoFootage));
	if (rec.kind != BEE_ItemComp && rec.kind != BEE_ItemSolid)
		return BEEp_ReportStrange(BEEp_SiteRenderCheckout, BEEp_StrCtxItemType, rec.kind);
	return VT_ErrNone;
}

/* Renders a frame that the cache does not hold and stores it there, checked out into *frame. */
ErrCode RenderAndStore(BEE_ItemH item, const BEE_RenderOptions &options, BEE_ItemFrame *frame)
{
	if (g_nesting >= kMaxNesting)
		return BEEp_BadParam(BEEp_SiteRenderCheckout, "composition nesting");
	NestingGuard nesting;
	const uint32_t start = BEEp_RenderTicks();
	int32_t width = 0, height = 0;
	if (ErrCode err = BEEp_FrameSize(item, options, &width, &height))
		return err;
	BEEp_WorldGuard world;
	if (ErrCode err = world.Make(width, height, options.depth > 0))
		return err;
	if (ErrCode err = RenderByKind(item, options, world.world))
		return err;
	return BEEp_CacheAddFrame(item, &options, world.Release(), BEEp_RenderTicks() - start, frame);
}

} // namespace

/* ---- guards ------------------------------------------------------------------------------------ */

BEEp_FrameGuard::~BEEp_FrameGuard()
{
	if (frame.world || frame.receipt)
		BEE_CheckinItemFrame(&frame);
}

BEEp_WorldGuard::~BEEp_WorldGuard()
{
	if (world)
		BM_DisposeWorld(world);
}

ErrCode BEEp_WorldGuard::Make(int32_t width, int32_t height, bool deep)
{
	if (ErrCode err = BM_NewWorld(width, height, deep ? 64 : 32, &world))
		return err;
	if (ErrCode err = BM_LoadLockPixels(world, nullptr))
		return err;
	locked = true;
	return VT_ErrNone;
}

BM_WorldH BEEp_WorldGuard::Release()
{
	if (locked)
		BM_UnlockPixels(world);
	locked = false;
	BM_WorldH w = world;
	world = nullptr;
	return w;
}

/* ---- frames ------------------------------------------------------------------------------------ */

ErrCode BEEp_FrameSize(BEE_ItemH item, const BEE_RenderOptions &options, int32_t *width, int32_t *height)
{
	int32_t w = 0, h = 0;
	if (ErrCode err = BEE_GetItemDimensions(item, &w, &h))
		return err;
	return BEE_AdjustForDSF(w, h, options.dsf, width, height);
}

ErrCode BEE_CheckoutItemFrame(BEE_ItemH item, const BEE_RenderOptions *options, uint32_t flags,
                              BEE_ItemFrame *frame)
{
	if (frame)
		*frame = BEE_ItemFrame{};
	if (!frame)
		return BEEp_BadParam(BEEp_SiteRenderCheckout, "BEE_CheckoutItemFrame");
	if (ErrCode err = BEEp_CheckOptions(options, BEEp_SiteRenderCheckout, "BEE_CheckoutItemFrame"))
		return err;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteRenderCheckout))
		return err;
	if (ErrCode err = CheckRenderable(item))
		return err;
	BEE_RenderOptions snapped = *options;
	if (ErrCode err = BEEp_SnapOptions(item, &snapped))
		return err;
	int32_t found = 0, reused = 0;
	BEE_ItemFrame cached = {};
	if (ErrCode err = BEE_CheckoutCachedItemFrame(nullptr, item, &snapped, flags, &found, &reused, &cached))
		return err;
	if (!found) {
		if (ErrCode err = RenderAndStore(item, snapped, &cached))
			return err;
		if (flags & BEE_FrameWritable) {
			/* a fresh frame is checked out for reading; look it up again as the caller asks */
			if (ErrCode err = BEE_CheckinItemFrame(&cached))
				return err;
			/* in low memory mode the cache itself holds the item's newest frame: it lets go, so
			 * that the caller can have the frame alone */
			if (BEEp_CacheMemoryMode() == BEE_MemoryLow)
				if (ErrCode err = BEEp_CacheRelease(item))
					return err;
			if (ErrCode err = BEE_CheckoutCachedItemFrame(nullptr, item, &snapped, flags, &found, &reused, &cached))
				return err;
			if (!found)
				return BEEp_BadParam(BEEp_SiteRenderCheckout, "BEE_CheckoutItemFrame");
		}
	}
	*frame = cached;
	return VT_ErrNone;
}

ErrCode BEE_RenderCompFrameCheckout(BEE_ItemH comp, const BEE_RenderOptions *options, BEE_ItemFrame *frame)
{
	if (frame)
		*frame = BEE_ItemFrame{};
	if (ErrCode err = BEEp_CheckItem(comp, BEEp_SiteRenderCheckout))
		return err;
	if (BEEp_Rec(comp).kind != BEE_ItemComp)
		return BEEp_ReportStrange(BEEp_SiteRenderCheckout, BEEp_StrCtxComp, BEEp_Rec(comp).kind);
	return BEE_CheckoutItemFrame(comp, options, 0, frame);
}

ErrCode BEE_RenderCompFrameCheckin(BEE_ItemFrame *frame)
{
	return BEE_CheckinItemFrame(frame);
}

/* ---- layers' sources ---------------------------------------------------------------------------- */

namespace {

/* The source of layer and the options of its frame at the source time of options->time. */
ErrCode SourceRequest(BEE_LayerH layer, const BEE_RenderOptions *options, const char *operation,
                      BEE_ItemH *source, BEE_RenderOptions *sourceOptions)
{
	if (ErrCode err = BEEp_CheckOptions(options, BEEp_SiteRenderSource, operation))
		return err;
	if (ErrCode err = BEE_GetLayerSource(layer, source))
		return err;
	*sourceOptions = *options;
	return BEE_LayerToSourceTime(layer, &options->time, &sourceOptions->time);
}

} // namespace

ErrCode BEE_CheckoutLayerSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options, BEE_ItemFrame *frame)
{
	if (frame)
		*frame = BEE_ItemFrame{};
	if (!frame)
		return BEEp_BadParam(BEEp_SiteRenderSource, "BEE_CheckoutLayerSourceFrame");
	BEE_ItemH source = nullptr;
	BEE_RenderOptions sourceOptions;
	if (ErrCode err = SourceRequest(layer, options, "BEE_CheckoutLayerSourceFrame", &source, &sourceOptions))
		return err;
	return BEE_CheckoutItemFrame(source, &sourceOptions, 0, frame);
}

ErrCode BEE_CheckoutCachedLayerSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options, int32_t *found,
                                           BEE_ItemFrame *frame)
{
	if (frame)
		*frame = BEE_ItemFrame{};
	if (found)
		*found = 0;
	if (!frame || !found)
		return BEEp_BadParam(BEEp_SiteRenderSource, "BEE_CheckoutCachedLayerSourceFrame");
	BEE_ItemH source = nullptr;
	BEE_RenderOptions sourceOptions;
	if (ErrCode err = SourceRequest(layer, options, "BEE_CheckoutCachedLayerSourceFrame", &source, &sourceOptions))
		return err;
	if (ErrCode err = BEEp_SnapOptions(source, &sourceOptions))
		return err;
	int32_t reused = 0;
	return BEE_CheckoutCachedItemFrame(nullptr, source, &sourceOptions, 0, found, &reused, frame);
}
