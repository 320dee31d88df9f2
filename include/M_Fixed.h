/*
 * M_Fixed.h -- fixed-point numbers, points, rectangles and bit functions of the M package
 * (included by M.h).
 *
 * 16.16 fixed (M_Fixed) is value / 65536; a failed 16.16 operation answers the marker
 * M_FIXED_MARKER instead of wrapping silently. 8.24 fixed is value / 2^24, range [-128, 128).
 * Rectangles are right- and bottom-exclusive; one is empty when right - left < 1 or
 * bottom - top < 1.
 */
#ifndef M_FIXED_H
#define M_FIXED_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

typedef int32_t M_Fixed;
typedef uint32_t M_UFixed;
typedef int32_t M_Fix24;

#define M_FIXED_ONE 0x10000
#define M_FIX24_ONE 0x1000000
#define M_FIXED_MARKER ((M_Fixed)0x80000000)

#pragma pack(push, 2)

/* Vertical first, as stored; M_SetPt takes horizontal, vertical. */
typedef struct M_Point {
	int16_t v;
	int16_t h;
} M_Point;

typedef struct M_LPoint {
	int32_t h;
	int32_t v;
} M_LPoint;

typedef struct M_FixedPoint {
	M_Fixed h;
	M_Fixed v;
} M_FixedPoint;

typedef struct M_FloatPoint {
	double h;
	double v;
} M_FloatPoint;

typedef struct M_Rect {
	int16_t top;
	int16_t left;
	int16_t bottom;
	int16_t right;
} M_Rect;

typedef struct M_LRect {
	int32_t top;
	int32_t left;
	int32_t bottom;
	int32_t right;
} M_LRect;

/* Note the order: left, top, right, bottom (not the order of M_Rect). */
typedef struct M_FixedRect {
	M_Fixed left;
	M_Fixed top;
	M_Fixed right;
	M_Fixed bottom;
} M_FixedRect;

/* Origin and size, stored in the argument order of M_SetWHRect. */
typedef struct M_WHRect {
	int16_t h;
	int16_t v;
	int16_t width;
	int16_t height;
} M_WHRect;

#pragma pack(pop)

VT_EXTERN_C_END

#endif
