/*
 * Mp_Fixed.h -- what the fixed-point, rectangle and bit sources of M share (private to the library):
 * the bit counts in inline form, and the sites and reporting of their failures.
 */
#ifndef MP_FIXED_H
#define MP_FIXED_H

#include <cfloat>

#include "M_Fixed.h"

/* The fixed-point conversions round doubles and must give the same bits in every build. */
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not be carried out in extended precision");
#if defined(__FAST_MATH__)
#error "M's fixed-point code needs IEEE double arithmetic; do not build it with -ffast-math"
#endif

/* Leading zeros of x (32 for 0): normalise by 16, 8 and 4 bits, then look the top nibble up. */
inline int32_t Mp_LeadingZeros(uint32_t x)
{
	static constexpr int8_t kNibbleLeadingZeros[16] = {4, 3, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
	int32_t count = 0;
	if (x <= 0xFFFFu) {
		count += 16;
		x <<= 16;
	}
	if (x <= 0xFFFFFFu) {
		count += 8;
		x <<= 8;
	}
	if (x <= 0xFFFFFFFu) {
		count += 4;
		x <<= 4;
	}
	return count + kNibbleLeadingZeros[x >> 28];
}

/* Trailing zeros of x (32 for 0). */
inline int32_t Mp_TrailingZeros(uint32_t x)
{
	return x == 0 ? 32 : __builtin_ctz(x);
}

/* Site numbers of the fixed-point and rectangle operations, (17 << 16) | site. */
enum {
	Mp_SiteFix24Mul = 8,
	Mp_SiteFix24Div = 9,
	Mp_SiteGeometryArgs = 0x34, /* a null point or rectangle */
	Mp_SiteGeometryRange = 0x35 /* a rectangle edge that does not fit its record */
};

/* Reports "overflow <phrase>." (code 0x1102) or "divide by zero <phrase>." (0x1104) with severity 8
 * at (17 << 16) | site; answers code. */
ErrCode Mp_ReportFixedError(ErrCode code, const char *phrase, int32_t site);

#endif
