/*
 * BM.h -- display-bitmap worlds.
 *
 * A display-bitmap world is a rectangle of pixels that the display and the renderer share: width x
 * height pixels of 32 bits (four 8-bit channels, 0..255) or 64 bits (four 16-bit channels,
 * 0..32768) each, in the channel order alpha, red, green, blue -- the order of the pixel engine's
 * worlds, which wrap these pixels directly. Rows are padded so that every row starts on a
 * BM_ROW_ALIGN-byte boundary (row bytes are a multiple of BM_ROW_ALIGN and the first row is
 * aligned), which lets vector kernels load whole rows.
 *
 * The pixels live at a fixed address for the world's life. Code that touches them locks them first
 * (BM_LoadLockPixels, counted) and unlocks after (BM_UnlockPixels); a world may be disposed locked.
 *
 * Errors: a null or damaged world, a size outside 1..BM_MAX_SIDE, a depth other than 32 or 64 or a
 * colour channel above 32768 reports and answers 3 (a world record whose validity mark is wrong: 2);
 * out of memory reports and answers 4. Outputs are neutral (null / zero) on failure.
 */
#ifndef BM_H
#define BM_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define BM_MAJOR_VERSION 30
#define BM_MINOR_VERSION 12

VT_EXPORT int32_t BM_PkgObjectVersion(void);
/* Checks, on the first call, the packages BM depends on; then compares BM's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode BM_CheckVersions(LocCode loc, int32_t expectedMajor);

#define BM_ROW_ALIGN 64
#define BM_MAX_SIDE 32767

/* An opaque display-bitmap world. */
typedef struct BM_World *BM_WorldH;

/* A colour for BM_FillWorldWithColor: 16-bit channels on the 0..32768 scale. */
typedef struct BM_Color {
	uint16_t alpha;
	uint16_t red;
	uint16_t green;
	uint16_t blue;
} BM_Color;

/* What a world is made of. baseAddr is the first pixel of row 0; use it only while the pixels are
 * locked. */
typedef struct BM_WorldInfo {
	int32_t width;
	int32_t height;
	int32_t depth;      /* bits per pixel: 32 or 64 */
	int32_t rowBytes;   /* a multiple of BM_ROW_ALIGN, at least width * depth / 8 */
	void *baseAddr;
	int32_t lockCount;
} BM_WorldInfo;

/* A new world of width x height pixels (each 1..BM_MAX_SIDE) and depth 32 or 64 bits per pixel,
 * its pixels unlocked and their contents undefined. The caller owns it (BM_DisposeWorld). */
VT_EXPORT ErrCode BM_NewWorld(int32_t width, int32_t height, int32_t depth, BM_WorldH *world);
/* Frees the world and its pixels, locked or not. A null world answers 3. */
VT_EXPORT ErrCode BM_DisposeWorld(BM_WorldH world);
/* Locks the pixels (counted) and answers their base address in *baseAddr (may be null). */
VT_EXPORT ErrCode BM_LoadLockPixels(BM_WorldH world, void **baseAddr);
/* Undoes one BM_LoadLockPixels; unlocking pixels that are not locked answers 3. */
VT_EXPORT ErrCode BM_UnlockPixels(BM_WorldH world);
/* Sets every byte of every row to zero (the row padding included). */
VT_EXPORT ErrCode BM_ClearWorldToZeros(BM_WorldH world);
/* Sets every pixel to color; a 32-bit world receives each channel as (c * 255 + 16384) >> 15. */
VT_EXPORT ErrCode BM_FillWorldWithColor(BM_WorldH world, const BM_Color *color);
/* Describes the world. */
VT_EXPORT ErrCode BM_GetWorldInfo(BM_WorldH world, BM_WorldInfo *info);

/* BM's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table BMp_G_STRs;
VT_EXPORT extern const char *const BMp_G_STRtab[];

VT_EXTERN_C_END

#endif
