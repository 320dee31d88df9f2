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

/* ---- fixed-point arithmetic ------------------------------------------------------------------------
 * Results are values, not ErrCodes. */

/* The 16.16 product a * b. The 16 fraction bits to drop are taken from the operands' low zero bits
 * when they have 17 between them (then the product is exact); otherwise 8 fraction bits of each
 * operand are dropped (rounding each toward -infinity) before multiplying. A product outside the
 * 32-bit range answers M_FIXED_MARKER. Nothing is reported. */
VT_EXPORT M_Fixed M_FixMul(M_Fixed a, M_Fixed b);
/* The 16.16 quotient a / b, truncated toward zero. The dividend is shifted up as far as its leading
 * zeros allow and the divisor down by what is missing of 16 bits (so a large dividend costs divisor
 * precision). b = 0, a divisor shifted to 0 and a quotient outside the 32-bit range answer
 * M_FIXED_MARKER. Nothing is reported. */
VT_EXPORT M_Fixed M_FixDiv(M_Fixed a, M_Fixed b);
/* The 8.24 product a * b, computed in double precision and rounded half away from zero. A product
 * that 8.24 cannot hold (outside [-128, 128)) reports 0x1102 "overflow in fix24 multiply." at
 * (17 << 16) | 8 and answers M_FIXED_MARKER. */
VT_EXPORT M_Fix24 M_Fix24Mul(M_Fix24 a, M_Fix24 b);
/* The 8.24 value of the integer ratio a / b, rounded half away from zero. b = 0 reports 0x1104
 * "divide by zero in fix24 divide." at (17 << 16) | 9; a ratio outside [-128, 128) reports 0x1102
 * "overflow in fix24 divide." there. Both answer M_FIXED_MARKER. */
VT_EXPORT M_Fix24 M_Fix24Ratio(int32_t a, int32_t b);

/* ---- points and rectangles -------------------------------------------------------------------------
 * Every form (M_Rect / M_Point with 16-bit, L with 32-bit, Fixed with 16.16 coordinates) behaves the
 * same; fixed-point rectangles are computed in raw units (1 = 1/65536), so a fixed-point rectangle is
 * empty when right <= left or bottom <= top.
 *
 * Arguments are passed by pointer and an output may be the same record as an input. A null pointer
 * (other than an optional output) reports a verification failure "null point or rectangle" naming
 * the operation at (17 << 16) | 0x30; operations that answer an ErrCode then answer 3 without
 * writing, predicates answer their "no" (0; M_EmptyRect and its forms 1; the compare functions
 * M_RectsDisjoint). An edge that does not fit its record reports 0x1102 ("overflow in rectangle
 * arithmetic." or "overflow converting rectangle.") at (17 << 16) | 0x31 and answers 0x1102; a
 * rectangle changed in place is then left as it was, any other output is all zeros. */

VT_EXPORT ErrCode M_SetPt(M_Point *pt, int16_t h, int16_t v);
VT_EXPORT ErrCode M_SetLPt(M_LPoint *pt, int32_t h, int32_t v);
VT_EXPORT ErrCode M_SetFixedPt(M_FixedPoint *pt, M_Fixed h, M_Fixed v);
/* *dst = *src. */
VT_EXPORT ErrCode M_CopyPt(const M_Point *src, M_Point *dst);
VT_EXPORT ErrCode M_CopyLPt(const M_LPoint *src, M_LPoint *dst);
VT_EXPORT ErrCode M_CopyFixedPt(const M_FixedPoint *src, M_FixedPoint *dst);
/* 1 when both coordinates are equal, else 0. */
VT_EXPORT int32_t M_EqualPt(const M_Point *a, const M_Point *b);
VT_EXPORT int32_t M_EqualLPt(const M_LPoint *a, const M_LPoint *b);
VT_EXPORT int32_t M_EqualFixedPt(const M_FixedPoint *a, const M_FixedPoint *b);

/* Fill r (note the argument order: left, top, right, bottom, whatever the record's field order). */
VT_EXPORT ErrCode M_SetRect(M_Rect *r, int16_t left, int16_t top, int16_t right, int16_t bottom);
VT_EXPORT ErrCode M_SetLRect(M_LRect *r, int32_t left, int32_t top, int32_t right, int32_t bottom);
VT_EXPORT ErrCode M_SetFixedRect(M_FixedRect *r, M_Fixed left, M_Fixed top, M_Fixed right,
                                 M_Fixed bottom);
/* Origin (h, v) and size, stored as given. */
VT_EXPORT ErrCode M_SetWHRect(M_WHRect *r, int16_t h, int16_t v, int16_t width, int16_t height);
/* *dst = *src. */
VT_EXPORT ErrCode M_CopyRect(const M_Rect *src, M_Rect *dst);
VT_EXPORT ErrCode M_CopyLRect(const M_LRect *src, M_LRect *dst);
VT_EXPORT ErrCode M_CopyFixedRect(const M_FixedRect *src, M_FixedRect *dst);
VT_EXPORT ErrCode M_CopyWHRect(const M_WHRect *src, M_WHRect *dst);
/* 1 when all four fields are equal, else 0 (two different empty rectangles are not equal). */
VT_EXPORT int32_t M_EqualRect(const M_Rect *a, const M_Rect *b);
VT_EXPORT int32_t M_EqualLRect(const M_LRect *a, const M_LRect *b);
VT_EXPORT int32_t M_EqualFixedRect(const M_FixedRect *a, const M_FixedRect *b);
VT_EXPORT int32_t M_EqualWHRect(const M_WHRect *a, const M_WHRect *b);

/* Relations answered by M_RectCompare, M_LRectCompare and M_FixedRectCompare (a against b), tested
 * in this order:
 *  M_RectsEqual     all four fields are equal (also for two identical empty rectangles);
 *  M_RectsDisjoint  a or b is empty, or they share no area (touching along an edge shares none);
 *  M_RectInside     a lies within b;
 *  M_RectContains   b lies within a;
 *  M_RectsOverlap   they share some area and neither contains the other. */
enum {
	M_RectsEqual = 0,
	M_RectsDisjoint = 1,
	M_RectInside = 2,
	M_RectContains = 3,
	M_RectsOverlap = 4
};
VT_EXPORT int32_t M_RectCompare(const M_Rect *a, const M_Rect *b);
VT_EXPORT int32_t M_LRectCompare(const M_LRect *a, const M_LRect *b);
VT_EXPORT int32_t M_FixedRectCompare(const M_FixedRect *a, const M_FixedRect *b);

/* Moves left and right inward by dh, top and bottom by dv (negative amounts grow r). A rectangle
 * inset until it is empty becomes all zeros. */
VT_EXPORT ErrCode M_InsetRect(M_Rect *r, int32_t dh, int32_t dv);
VT_EXPORT ErrCode M_InsetLRect(M_LRect *r, int32_t dh, int32_t dv);
VT_EXPORT ErrCode M_InsetFixedRect(M_FixedRect *r, M_Fixed dh, M_Fixed dv);
/* Moves r by dh horizontally and dv vertically. */
VT_EXPORT ErrCode M_OffsetRect(M_Rect *r, int32_t dh, int32_t dv);
VT_EXPORT ErrCode M_OffsetLRect(M_LRect *r, int32_t dh, int32_t dv);
VT_EXPORT ErrCode M_OffsetFixedRect(M_FixedRect *r, M_Fixed dh, M_Fixed dv);
/* out = r, same size, moved so that its centre meets the centre of within. Where the centres
 * cannot meet exactly (an odd difference of sizes), out lies half a unit up and to the left: the
 * extra unit of a smaller r goes to the right and bottom margins, and a larger r overhangs one
 * unit more on the left and top. */
VT_EXPORT ErrCode M_CenterRect(const M_Rect *r, const M_Rect *within, M_Rect *out);
VT_EXPORT ErrCode M_CenterLRect(const M_LRect *r, const M_LRect *within, M_LRect *out);
VT_EXPORT ErrCode M_CenterFixedRect(const M_FixedRect *r, const M_FixedRect *within, M_FixedRect *out);

/* The intersection of a and b into out (which may be null): 1 when it is not empty; otherwise 0 and
 * out all zeros. Rectangles that only touch along an edge do not intersect. */
VT_EXPORT int32_t M_SectRect(const M_Rect *a, const M_Rect *b, M_Rect *out);
VT_EXPORT int32_t M_SectLRect(const M_LRect *a, const M_LRect *b, M_LRect *out);
VT_EXPORT int32_t M_SectFixedRect(const M_FixedRect *a, const M_FixedRect *b, M_FixedRect *out);
/* The bounding rectangle of a and b. A rectangle with right == left or bottom == top is left out:
 * one left out gives a copy of the other, both left out give all zeros. */
VT_EXPORT ErrCode M_UnionRect(const M_Rect *a, const M_Rect *b, M_Rect *out);
VT_EXPORT ErrCode M_UnionLRect(const M_LRect *a, const M_LRect *b, M_LRect *out);
VT_EXPORT ErrCode M_UnionFixedRect(const M_FixedRect *a, const M_FixedRect *b, M_FixedRect *out);
/* 1 when right - left < 1 or bottom - top < 1, else 0. */
VT_EXPORT int32_t M_EmptyRect(const M_Rect *r);
VT_EXPORT int32_t M_EmptyLRect(const M_LRect *r);
VT_EXPORT int32_t M_EmptyFixedRect(const M_FixedRect *r);
/* 1 when left <= h < right and top <= v < bottom, else 0. */
VT_EXPORT int32_t M_PtInRect(const M_Point *pt, const M_Rect *r);
VT_EXPORT int32_t M_PtInLRect(const M_LPoint *pt, const M_LRect *r);
VT_EXPORT int32_t M_PtInFixedRect(const M_FixedPoint *pt, const M_FixedRect *r);
/* The rectangle with a and b as opposite corners (the smaller coordinates become left and top). */
VT_EXPORT ErrCode M_Pt2Rect(const M_Point *a, const M_Point *b, M_Rect *out);
VT_EXPORT ErrCode M_LPt2LRect(const M_LPoint *a, const M_LPoint *b, M_LRect *out);
VT_EXPORT ErrCode M_FixedPt2FixedRect(const M_FixedPoint *a, const M_FixedPoint *b, M_FixedRect *out);

/* Fixed-point to integer rectangles. The plain forms round every edge to the nearest integer
 * (halves up); the In forms give the largest integer rectangle inside (left and top rounded up,
 * right and bottom truncated); the Out forms the smallest one containing it (left and top
 * truncated, right and bottom rounded up). Rounding is toward -infinity / +infinity, also for
 * negative edges. */
VT_EXPORT ErrCode M_FixedRect2Rect(const M_FixedRect *in, M_Rect *out);
VT_EXPORT ErrCode M_FixedRect2LRect(const M_FixedRect *in, M_LRect *out);
VT_EXPORT ErrCode M_FixedRect2RectIn(const M_FixedRect *in, M_Rect *out);
VT_EXPORT ErrCode M_FixedRect2LRectIn(const M_FixedRect *in, M_LRect *out);
VT_EXPORT ErrCode M_FixedRect2RectOut(const M_FixedRect *in, M_Rect *out);
VT_EXPORT ErrCode M_FixedRect2LRectOut(const M_FixedRect *in, M_LRect *out);
/* Integer to fixed-point rectangles (exact; an M_LRect edge beyond +-32767 overflows). */
VT_EXPORT ErrCode M_Rect2FixedRect(const M_Rect *in, M_FixedRect *out);
VT_EXPORT ErrCode M_LRect2FixedRect(const M_LRect *in, M_FixedRect *out);

/* ---- bits ------------------------------------------------------------------------------------------ */

/* Zero bits above the highest set bit of x; 32 for 0. */
VT_EXPORT int32_t M_LeadingZeros(uint32_t x);
/* Zero bits below the lowest set bit of x; 32 for 0. */
VT_EXPORT int32_t M_TrailingZeros(uint32_t x);
/* x when it is a power of two, else the next larger one; 1 for 0, and 0 when the result would
 * not fit 32 bits (x above 2^31). */
VT_EXPORT uint32_t M_RoundUpToPowerOf2(uint32_t x);
/* The largest power of two not above x; 0 for 0. */
VT_EXPORT uint32_t M_RoundDownToPowerOf2(uint32_t x);
/* The number of significant bits of x: 32 - M_LeadingZeros(x); 0 for 0. */
VT_EXPORT int32_t M_BitsUsed(uint32_t x);

VT_EXTERN_C_END

#endif
