/*
 * BEE_RenderDraw.cpp -- what is built on a check-out: frames drawn into the caller's worlds (matted
 * over a background or not, scaled to a rectangle), thumbnails, and frames saved through a writer
 * or as raw pixels.
 */
#include "BEE/indep/BEEp_Render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "FILE.h"
#include "PF_Transform.h"
#include "PF_World.h"
#include "PF_Xfer.h"

namespace {

/* Pixels of a caller's world locked for the length of a scope. */
class PixelLock {
public:
	explicit PixelLock(BM_WorldH world) : world_(world) {}
	// Pixels are unlocked only if Lock succeeded, and the deleted copies ensure this happens at
	// most once.
	~PixelLock()
	{
		if (locked_)
			BM_UnlockPixels(world_);
	}
	PixelLock(const PixelLock &) = delete;
	PixelLock &operator=(const PixelLock &) = delete;
	ErrCode Lock()
	{
		if (ErrCode err = BM_LoadLockPixels(world_, nullptr))
			return err;
		locked_ = true;
		return VT_ErrNone;
	}

private:
	BM_WorldH world_;
	bool locked_ = false;
};

/* dstRect (null: the whole world) clipped to the world. */
ErrCode DrawRect(BM_WorldH dst, const M_Rect *dstRect, M_Rect *rect, BM_WorldInfo *info)
{
	if (ErrCode err = BM_GetWorldInfo(dst, info))
		return err;
	// Rectangles are top, left, bottom, right. For a world 100 wide and 80 high, dstRect {-10, 20,
	// 90, 150} clips to {0, 20, 80, 100}; a dstRect wholly outside the world gives an empty
	// rectangle.
	const M_Rect whole = {0, 0, (int16_t)info->height, (int16_t)info->width};
	const M_Rect r = dstRect ? *dstRect : whole;
	*rect = {std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min(r.bottom, whole.bottom),
	         std::min(r.right, whole.right)};
	return VT_ErrNone;
}

bool Empty(const M_Rect &r)
{
	// A zero or negative height or width counts as empty.
	return r.bottom <= r.top || r.right <= r.left;
}

/* The frame scaled into rect of dst, replacing its pixels. */
ErrCode DrawUnmatted(BM_WorldH frame, bool best, BM_WorldH dst, const M_Rect &rect)
{
	// bestQuality chooses the high-quality copy; both copies write over rect without blending.
	if (best)
		return PF_WorldCopy_HQ_Straight(nullptr, nullptr, frame, &rect, dst);
	return PF_WorldCopy(nullptr, nullptr, frame, &rect, dst);
}

/* The frame scaled into rect of dst in front of an opaque background. */
ErrCode DrawMatted(BM_WorldH frame, bool best, const BM_Color *background, BM_WorldH dst, const M_Rect &rect,
                   bool deep)
{
	BEEp_WorldGuard temp;
	// The scratch world has the rectangle's size and, through deep, dst's depth.
	if (ErrCode err = temp.Make(rect.right - rect.left, rect.bottom - rect.top, deep))
		return err;
	BM_Color color = background ? *background : BM_Color{0, 0, 0, 0};
	// A null background means black, and alpha is forced to full so that the fill is opaque
	// whatever the caller's alpha.
	color.alpha = PF_MAX_CHAN16;
	if (ErrCode err = BM_FillWorldWithColor(temp.world, &color))
		return err;
	BM_WorldInfo info;
	if (ErrCode err = BM_GetWorldInfo(frame, &info))
		return err;
	PF_LayerDef src, under;
	if (ErrCode err = PF_MakeBMIntoPF(frame, nullptr, &src))
		return err;
	if (ErrCode err = PF_MakeBMIntoPF(temp.world, nullptr, &under))
		return err;
	/* pixel centres of the frame land on pixel centres of the rectangle */
	M_Matrix3 m;
	m.SetIdentity();
	m.Translate(0.5, 0.5);
	// The scale is the rectangle's size over the frame's; a 200 x 100 frame drawn into a 100 x 50
	// rectangle scales by 0.5 each way.
	m.Scale((double)under.width / info.width, (double)under.height / info.height);
	m.Translate(-0.5, -0.5);
	// The frame is composited in front of the opaque fill at full opacity and with no matte, and
	// the result then replaces rect of dst.
	const PF_CompositeMode inFront = {PF_XferMode_InFront, 0, 0, 0};
	if (ErrCode err = PF_TransformWorld(&src, &under, 1, &m, best, PF_MAX_CHAN8, PF_MAX_CHAN16, &inFront, nullptr, 0))
		return err;
	return PF_WorldCopy(nullptr, nullptr, temp.world, &rect, dst);
}

/* Draws a checked-out frame (of dst's depth) into dst. */
ErrCode DrawFrame(const BEE_ItemFrame &frame, const BEE_RenderOptions &options, bool matted,
                  const BM_Color *background, BM_WorldH dst, const M_Rect &rect, bool deep)
{
	// dst stays locked only while it is drawn into and is unlocked on every return.
	PixelLock lock(dst);
	if (ErrCode err = lock.Lock())
		return err;
	if (matted)
		return DrawMatted(frame.world, options.bestQuality, background, dst, rect, deep);
	return DrawUnmatted(frame.world, options.bestQuality, dst, rect);
}

using Checkout = ErrCode (*)(void *subject, const BEE_RenderOptions *options, BEE_ItemFrame *frame);

ErrCode CheckoutItem(void *subject, const BEE_RenderOptions *options, BEE_ItemFrame *frame)
{
	return BEE_CheckoutItemFrame(static_cast<BEE_ItemH>(subject), options, 0, frame);
}

ErrCode CheckoutSource(void *subject, const BEE_RenderOptions *options, BEE_ItemFrame *frame)
{
	return BEE_CheckoutLayerSourceFrame(static_cast<BEE_LayerH>(subject), options, frame);
}

/* Checks out a frame at dst's depth and draws it into dstRect of dst. */
ErrCode Draw(Checkout checkout, void *subject, const BEE_RenderOptions *options, bool matted,
             const BM_Color *background, BM_WorldH dst, const M_Rect *dstRect, const char *operation)
{
	if (!options || !dst)
		return BEEp_BadParam(BEEp_SiteRenderDraw, operation);
	BM_WorldInfo info;
	M_Rect rect;
	if (ErrCode err = DrawRect(dst, dstRect, &rect, &info))
		return err;
	BEE_RenderOptions o = *options;
	// Requesting depth 1 for a 64-bit dst and 0 otherwise makes the frame match dst's depth, which
	// DrawFrame relies on.
	o.depth = info.depth == 64 ? 1 : 0;
	BEEp_FrameGuard frame;
	// The frame is checked out before the empty test, so an empty rectangle still reports checkout
	// errors; the guard checks the frame in on every return.
	if (ErrCode err = checkout(subject, &o, &frame.frame))
		return err;
	if (Empty(rect))
		return VT_ErrNone;
	return DrawFrame(frame.frame, o, matted, background, dst, rect, info.depth == 64);
}

} // namespace

ErrCode BEE_DrawMattedItemFrame(BEE_ItemH item, const BEE_RenderOptions *options, const BM_Color *background,
                                BM_WorldH dst, const M_Rect *dstRect)
{
	return Draw(CheckoutItem, item, options, true, background, dst, dstRect, "BEE_DrawMattedItemFrame");
}

ErrCode BEE_DrawUnmattedItemFrame(BEE_ItemH item, const BEE_RenderOptions *options, BM_WorldH dst,
                                  const M_Rect *dstRect)
{
	return Draw(CheckoutItem, item, options, false, nullptr, dst, dstRect, "BEE_DrawUnmattedItemFrame");
}

ErrCode BEE_DrawMattedSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options, const BM_Color *background,
                                  BM_WorldH dst, const M_Rect *dstRect)
{
	return Draw(CheckoutSource, layer, options, true, background, dst, dstRect, "BEE_DrawMattedSourceFrame");
}

ErrCode BEE_DrawUnmattedSourceFrame(BEE_LayerH layer, const BEE_RenderOptions *options, BM_WorldH dst,
                                    const M_Rect *dstRect)
{
	return Draw(CheckoutSource, layer, options, false, nullptr, dst, dstRect, "BEE_DrawUnmattedSourceFrame");
}

/* ---- thumbnails -------------------------------------------------------------------------------- */

namespace {

/* The rectangle of dst (width x height) that a frame of w x h pixels of pixel aspect fits into,
 * centred. */
M_Rect FitRect(int32_t width, int32_t height, int32_t w, int32_t h, double aspect)
{
	const double shown = w * aspect;
	// The smaller of the two ratios fits the frame inside dst. For a 160 x 120 dst and a 720 x 480
	// frame of aspect 1, scale is min(0.222, 0.25), fw is 160, fh is 107 and top is 6, giving {6,
	// 0, 113, 160}. The clamps keep each side between 1 pixel and dst's size.
	const double scale = std::min(width / shown, (double)height / h);
	const int32_t fw = std::clamp((int32_t)std::lround(shown * scale), 1, width);
	const int32_t fh = std::clamp((int32_t)std::lround(h * scale), 1, height);
	const int16_t left = (int16_t)((width - fw) / 2), top = (int16_t)((height - fh) / 2);
	return {top, left, (int16_t)(top + fh), (int16_t)(left + fw)};
}

ErrCode ThumbnailOptions(BEE_ItemH item, const T_Time *time, BEE_RenderOptions *options)
{
	// Options start from zero; the time is the caller's, or else the item's current time.
	BEE_RenderOptions o = {};
	if (time)
		o.time = *time;
	else if (ErrCode err = BEE_GetItemCurrentTime(item, &o.time, nullptr))
		return err;
	o.bestQuality = 1;
	o.layerLimit = -1;
	// Compositions render at their own downsample factor, and other items at 1:1.
	o.dsf = BEEp_Rec(item).kind == BEE_ItemComp ? BEEp_Rec(item).u.comp.dsf : BEE_MAKE_DSF(1, 1);
	if (ErrCode err = BEE_SetupROShutterFromItem(item, &o))
		return err;
	*options = o;
	return VT_ErrNone;
}

} // namespace

ErrCode BEE_DrawItemThumbnail(BEE_ItemH item, const T_Time *time, BM_WorldH dst)
{
	if (!dst)
		return BEEp_BadParam(BEEp_SiteRenderDraw, "BEE_DrawItemThumbnail");
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteRenderDraw))
		return err;
	int32_t w = 0, h = 0;
	M_Ratio aspect = {1, 1};
	BM_WorldInfo info;
	BEE_RenderOptions options;
	if (ErrCode err = BEE_GetItemDimensions(item, &w, &h))
		return err;
	if (ErrCode err = BEE_GetItemHSF(item, &aspect))
		return err;
	if (ErrCode err = BM_GetWorldInfo(dst, &info))
		return err;
	if (ErrCode err = ThumbnailOptions(item, time, &options))
		return err;
	// dst is cleared before the size test, so an item without pixels leaves a blank thumbnail.
	if (ErrCode err = BM_ClearWorldToZeros(dst))
		return err;
	if (w <= 0 || h <= 0)
		return VT_ErrNone;
	// The pixel aspect is used only when its scale is nonzero and its value positive; otherwise it
	// is 1.0.
	const double a = aspect.scale && aspect.value > 0 ? BEEp_RatioValue(aspect) : 1.0;
	const M_Rect rect = FitRect(info.width, info.height, w, h, a);
	return BEE_DrawUnmattedItemFrame(item, &options, dst, &rect);
}

/* ---- saving ------------------------------------------------------------------------------------ */

namespace {

ErrCode ImageOf(const BEE_ItemFrame &frame, BEE_FrameImage *image)
{
	BM_WorldInfo info;
	if (ErrCode err = BM_GetWorldInfo(frame.world, &info))
		return err;
	*image = {info.width, info.height, info.depth == 64 ? 16 : 8, info.rowBytes, info.baseAddr};
	return VT_ErrNone;
}

/* One row as the raw file holds it: 16-bit channels big-endian. */
void RawRow(const BEE_FrameImage &image, int32_t y, std::vector<uint8_t> &row)
{
	const uint8_t *p = static_cast<const uint8_t *>(image.pixels) + (intptr_t)y * image.rowBytes;
	// 8-bit rows are copied unchanged at 4 bytes per pixel. Each 16-bit channel is split high byte
	// first, so 0x1234 becomes 0x12, 0x34; row must already hold width x 8 bytes.
	if (image.bitsPerChannel == 8) {
		row.assign(p, p + (size_t)image.width * 4);
		return;
	}
	const uint16_t *c = reinterpret_cast<const uint16_t *>(p);
	for (size_t i = 0; i < (size_t)image.width * 4; ++i) {
		row[2 * i] = (uint8_t)(c[i] >> 8);
		row[2 * i + 1] = (uint8_t)(c[i] & 0xFF);
	}
}

ErrCode WriteRows(FILE_Spec file, const BEE_FrameImage &image)
{
	// width x (bits / 2) is width x 4 bytes for 8 bits and width x 8 bytes for 16 bits, which is
	// one 4-channel row in each case.
	std::vector<uint8_t> row((size_t)image.width * (image.bitsPerChannel / 2));
	for (int32_t y = 0; y < image.height; ++y) {
		RawRow(image, y, row);
		if (ErrCode err = FILE_Write(file, (int64_t)row.size(), row.data()))
			return err;
	}
	return VT_ErrNone;
}

/* Writes the raw file under temp, then moves it to path. */
ErrCode WriteRaw(const BEE_FrameImage &image, const std::string &path, const std::string &temp)
{
	FILE_Spec file = nullptr;
	if (ErrCode err = FILE_New(temp.c_str(), &file))
		return err;
	ErrCode err = FILE_OpenPlus(file, FILE_PermWrite, FILE_OpenCreate | FILE_OpenTruncate);
	// created records that the file was opened, so only an opened file is closed or deleted. A
	// close error counts only when nothing failed before it.
	bool created = err == VT_ErrNone;
	if (!err)
		err = WriteRows(file, image);
	if (created)
		if (ErrCode closed = FILE_Close(file); !err)
			err = closed;
	// The file is renamed only after every write and the close have succeeded. On any error after
	// creation the partial temp file is deleted, and the spec is disposed on every path.
	if (!err && std::rename(temp.c_str(), path.c_str()) != 0)
		err = Up_ReportSyserrString(BEEp_Loc(BEEp_SiteRenderSave), U_SevError, FILE_TranslateError(errno),
		                            BEEp_Str(BEEp_StrRenderSaveFailed));
	if (err && created)
		FILE_Delete(file);
	FILE_Dispose(file);
	return err;
}

ErrCode SaveRaw(const BEE_FrameImage &image, const char *path)
{
	try {
		const std::string target = path;
		// The temporary file is path with ".part" appended, so it lies in the same directory as
		// the target.
		return WriteRaw(image, target, target + ".part");
	} catch (const std::bad_alloc &) {
		return Up_ReportPkgErrString(BEEp_Loc(BEEp_SiteRenderSave), U_SevError, VT_ErrOutOfMemory,
		                             BEEp_Str(BEEp_StrRenderAllocSave));
	}
}

} // namespace

ErrCode BEE_SaveFrameAs(BEE_ItemH item, const BEE_RenderOptions *options, BEE_FrameWriteFunc writer,
                        void *refcon, const char *path)
{
	// A writer takes precedence; a path is needed, and must not be empty, only when there is no
	// writer.
	if (!options || (!writer && (!path || !*path)))
		return BEEp_BadParam(BEEp_SiteRenderSave, "BEE_SaveFrameAs");
	BEEp_FrameGuard frame;
	if (ErrCode err = BEE_CheckoutItemFrame(item, options, 0, &frame.frame))
		return err;
	BEE_FrameImage image;
	if (ErrCode err = ImageOf(frame.frame, &image))
		return err;
	// image points into the checked-out frame, which stays valid until the guard checks it in
	// after the writer or SaveRaw returns.
	return writer ? writer(refcon, &image) : SaveRaw(image, path);
}
