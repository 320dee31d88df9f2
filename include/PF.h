/*
 * PF.h -- the pixel engine.
 */
#ifndef PF_H
#define PF_H

#include "VT_Base.h"
#include "M_Fixed.h"

/*
 * This header holds the records every part of the pixel engine shares: the four pixel records and
 * the world record PF_LayerDef. The operations live in topic headers that include this one:
 * PF_World.h (worlds, fills, premultiplication, copies, world classes), PF_Xfer.h (transfer
 * modes), PF_Sample.h (sampling and resampling), PF_Blur.h (blur and convolution), PF_Iterate.h
 * (pixel iteration) and PF_Transform.h (the layer transform and composite).
 */

VT_EXTERN_C_BEGIN

#define PF_MAJOR_VERSION 16
#define PF_MINOR_VERSION 13

/* Result codes of the pixel engine's own (plug-in facing) range. */
enum {
	PF_Err_BadCallbackParam = 513,      /* unsupported depth or float premultiply in the world classes */
	PF_Err_Unimplemented = 515,         /* obsolete or unavailable routine */
	PF_Err_InvalidParam = 516,          /* bad world size, foreign world disposed */
	PF_Interrupt_Cancel = 517           /* a progress callback asked to stop */
};

/* Channel ranges: 8-bit channels run 0..255; 16-bit channels run 0..32768 (full scale 0x8000). */
#define PF_MAX_CHAN8 255
#define PF_MAX_CHAN16 32768
#define PF_HALF_CHAN16 16384

#pragma pack(push, 2)

typedef struct PF_Pixel8 {
	uint8_t alpha;
	uint8_t red;
	uint8_t green;
	uint8_t blue;
} PF_Pixel8;

typedef PF_Pixel8 PF_Pixel;

typedef struct PF_Pixel16 {
	uint16_t alpha;
	uint16_t red;
	uint16_t green;
	uint16_t blue;
} PF_Pixel16;

/* Channel order alpha, red, green, blue, as in the integer pixels. */
typedef struct PF_PixelFloat {
	float alpha;
	float red;
	float green;
	float blue;
} PF_PixelFloat;

/* The float pixel plus two extra planes: u and v (e.g. normal or motion-vector data a renderer
 * hands along). */
typedef struct PF_PixelFloatPlus {
	float alpha;
	float red;
	float green;
	float blue;
	float u;
	float v;
} PF_PixelFloatPlus;

/* World flags. */
enum {
	PF_WorldFlag_DEEP = 1u << 0,      /* 16 bits per channel, 8 bytes per pixel */
	PF_WorldFlag_WRITEABLE = 1u << 1,
	PF_WorldFlag_OWNS_PIXELS = 1u << 31 /* set only by the world classes */
};

/* world_stamp of a world allocated by PF_NewWorld. */
#define PF_WORLD_STAMP 0xAAAABBBBu

/* Opaque effect reference handed through the engine to progress callbacks. */
typedef void *PF_ProgPtr;

/* The world record (76 bytes in an ILP32 build), handed to plug-ins as is. Pixel (x, y) lies at
 * data + y * row_bytes + x * 4 (8-bit) or x * 8 (deep). */
typedef struct PF_LayerDef {
	int32_t reserved0;
	int32_t reserved1;
	uint32_t flags;
	void *data;
	int32_t row_bytes;
	int32_t width;
	int32_t height;
	M_Rect extent_hint; /* top, left, bottom, right */
	int32_t reserved2;
	void *platform_world; /* the display-bitmap world holding the pixels (a BM_WorldH) */
	uint32_t world_stamp;
	int32_t reserved3[7];
} PF_LayerDef;

typedef PF_LayerDef PF_EffectWorld;

#pragma pack(pop)

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(PF_LayerDef) == 76, "PF_LayerDef is 76 bytes");
static_assert(offsetof(PF_LayerDef, data) == 12, "data at 12");
static_assert(offsetof(PF_LayerDef, extent_hint) == 28, "extent_hint at 28");
static_assert(offsetof(PF_LayerDef, platform_world) == 40, "platform_world at 40");
static_assert(offsetof(PF_LayerDef, world_stamp) == 44, "world_stamp at 44");
#endif

VT_EXPORT int32_t PF_PkgObjectVersion(void);
/* Checks, on the first call, the packages PF depends on; then compares PF's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PF_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
