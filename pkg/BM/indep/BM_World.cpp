/*
 * Allocates pixel worlds of 32 or 64 bits per pixel whose rows begin at a BM_ROW_ALIGN-aligned
 * address, and lets callers lock, clear, fill and describe them. BM_NewWorld stamps each record
 * with a mark, and every other call runs Check on it before touching any field. Locking only
 * counts: it hands out the same pixel address each time and does not move the block. Failures are
 * reported with texts that BMp_G_STRs looks up by the indices of the enum below.
 */
#include "BM.h"

#include <cstring>

#include "STR.h"
#include "U.h"

const char *const BMp_G_STRtab[] = {
	"invalid display bitmap parameter",
	"damaged display bitmap world",
	"display bitmap pixels are not locked",
	"display bitmap",
	"display bitmap pixels",
	STR_TAB_END,
};

STR_Table BMp_G_STRs = {};

namespace {

enum {
	kStrBadParam = 0,
	kStrDamaged,
	kStrNotLocked,
	kStrWorldName,
	kStrPixelsName,
	kStrCount
};
// The table needs one text per enumerator plus the STR_TAB_END terminator, so a message added
// without its index, or an index added without its message, stops the build here.
static_assert(sizeof BMp_G_STRtab / sizeof BMp_G_STRtab[0] == kStrCount + 1);

enum {
	kSiteNew = 1,
	kSiteDispose,
	kSiteLock,
	kSiteUnlock,
	kSiteClear,
	kSiteFill,
	kSiteInfo
};

// BM_NewWorld writes this and BM_DisposeWorld zeroes it; Check reports a record without it as
// damaged rather than as a bad parameter.
constexpr uint32_t kWorldMark = 0x424D5744; /* 'BMWD' */

} // namespace

struct BM_World {
	uint32_t mark;
	int32_t width;
	int32_t height;
	int32_t depth;
	int32_t rowBytes;
	int32_t lockCount;
	Ptr block;       /* the allocation, BM_ROW_ALIGN - 1 bytes larger than the rows */
	uint8_t *pixels; /* the first aligned byte of block */
};

namespace {

const char *Str(int32_t index)
{
	return STRp_Lookup(&BMp_G_STRs, index);
}

ErrCode Report(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportErrString(VT_LOC(VT_PkgBM, site), U_SevError, Str(textIndex));
	return code;
}

ErrCode Check(BM_WorldH world, int32_t site)
{
	if (world == nullptr)
		return Report(site, VT_ErrBadParam, kStrBadParam);
	if (world->mark != kWorldMark)
		return Report(site, VT_ErrInternalDamaged, kStrDamaged);
	return VT_ErrNone;
}

uint8_t *RowAt(BM_World &world, int32_t y)
{
	// Widening y before the multiply keeps y * rowBytes from overflowing int32 on large worlds.
	return world.pixels + static_cast<size_t>(y) * world.rowBytes;
}

// Channel is uint8_t for 32-bit worlds and uint16_t for 64-bit worlds, so each pixel takes four
// channels in ARGB order; only width pixels are written per row, which leaves any row padding
// untouched.
template <typename Channel>
void FillRows(BM_World &world, const Channel (&argb)[4])
{
	for (int32_t y = 0; y < world.height; ++y) {
		auto *p = reinterpret_cast<Channel *>(RowAt(world, y));
		for (int32_t x = 0; x < world.width; ++x, p += 4)
			std::memcpy(p, argb, sizeof argb);
	}
}

uint8_t To8(uint16_t value)
{
	// Scales 0..32768 to 0..255 with rounding: 16384 gives (4177920 + 16384) >> 15 = 128, and
	// 32768 gives 255.
	return static_cast<uint8_t>((value * 255 + 16384) >> 15);
}

} // namespace

ErrCode BM_NewWorld(int32_t width, int32_t height, int32_t depth, BM_WorldH *world)
{
	if (world == nullptr)
		return Report(kSiteNew, VT_ErrBadParam, kStrBadParam);
	*world = nullptr;
	if (width < 1 || width > BM_MAX_SIDE || height < 1 || height > BM_MAX_SIDE ||
	    (depth != 32 && depth != 64))
		return Report(kSiteNew, VT_ErrBadParam, kStrBadParam);
	// Rounds the bytes of one row up to a multiple of BM_ROW_ALIGN; the int64 math keeps width
	// times 8 from overflowing.
	const int64_t rowBytes =
		(int64_t{width} * (depth / 8) + BM_ROW_ALIGN - 1) / BM_ROW_ALIGN * BM_ROW_ALIGN;
	// The extra BM_ROW_ALIGN - 1 bytes leave room for every row after the start is moved up to
	// alignment; the size goes to U_AllocatePtr as its low and high 32 bits.
	const uint64_t bytes = static_cast<uint64_t>(rowBytes) * height + BM_ROW_ALIGN - 1;
	const LocCode loc = VT_LOC(VT_PkgBM, kSiteNew);
	Ptr record = U_AllocatePtrClear(loc, Str(kStrWorldName), sizeof(BM_World), 0);
	if (record == nullptr)
		return VT_ErrOutOfMemory;
	Ptr block = U_AllocatePtr(loc, Str(kStrPixelsName), static_cast<uint32_t>(bytes),
	                          static_cast<uint32_t>(bytes >> 32));
	// Frees the record so that a failed pixel allocation leaves nothing behind.
	if (block == nullptr) {
		U_FreePtr(record);
		return VT_ErrOutOfMemory;
	}
	auto *w = reinterpret_cast<BM_World *>(record);
	const uintptr_t start = reinterpret_cast<uintptr_t>(block);
	// The mask rounds up correctly only when BM_ROW_ALIGN is a power of two.
	const uintptr_t aligned = (start + BM_ROW_ALIGN - 1) & ~uintptr_t{BM_ROW_ALIGN - 1};
	*w = BM_World{kWorldMark, width, height, depth, static_cast<int32_t>(rowBytes), 0, block,
	              reinterpret_cast<uint8_t *>(block) + (aligned - start)};
	*world = w;
	return VT_ErrNone;
}

ErrCode BM_DisposeWorld(BM_WorldH world)
{
	if (ErrCode err = Check(world, kSiteDispose))
		return err;
	U_FreePtr(world->block);
	world->mark = 0;
	U_FreePtr(reinterpret_cast<Ptr>(world));
	return VT_ErrNone;
}

ErrCode BM_LoadLockPixels(BM_WorldH world, void **baseAddr)
{
	// The address is nulled first, so a failing call leaves null; a null baseAddr still counts the
	// lock.
	if (baseAddr != nullptr)
		*baseAddr = nullptr;
	if (ErrCode err = Check(world, kSiteLock))
		return err;
	++world->lockCount;
	if (baseAddr != nullptr)
		*baseAddr = world->pixels;
	return VT_ErrNone;
}

ErrCode BM_UnlockPixels(BM_WorldH world)
{
	if (ErrCode err = Check(world, kSiteUnlock))
		return err;
	// An unlock without a matching lock is refused, so the count never goes below zero.
	if (world->lockCount == 0)
		return Report(kSiteUnlock, VT_ErrBadParam, kStrNotLocked);
	--world->lockCount;
	return VT_ErrNone;
}

ErrCode BM_ClearWorldToZeros(BM_WorldH world)
{
	if (ErrCode err = Check(world, kSiteClear))
		return err;
	// Clears the padding at the end of each row as well.
	std::memset(world->pixels, 0, static_cast<size_t>(world->rowBytes) * world->height);
	return VT_ErrNone;
}

ErrCode BM_FillWorldWithColor(BM_WorldH world, const BM_Color *color)
{
	if (ErrCode err = Check(world, kSiteFill))
		return err;
	// Each channel runs from 0 to 32768, where 32768 is full intensity.
	if (color == nullptr || color->alpha > 32768 || color->red > 32768 || color->green > 32768 ||
	    color->blue > 32768)
		return Report(kSiteFill, VT_ErrBadParam, kStrBadParam);
	if (world->depth == 64) {
		const uint16_t argb[4] = {color->alpha, color->red, color->green, color->blue};
		FillRows(*world, argb);
	} else {
		const uint8_t argb[4] = {To8(color->alpha), To8(color->red), To8(color->green),
		                         To8(color->blue)};
		FillRows(*world, argb);
	}
	return VT_ErrNone;
}

ErrCode BM_GetWorldInfo(BM_WorldH world, BM_WorldInfo *info)
{
	if (info == nullptr)
		return Report(kSiteInfo, VT_ErrBadParam, kStrBadParam);
	*info = BM_WorldInfo{};
	if (ErrCode err = Check(world, kSiteInfo))
		return err;
	*info = BM_WorldInfo{world->width, world->height, world->depth, world->rowBytes, world->pixels,
	                     world->lockCount};
	return VT_ErrNone;
}
