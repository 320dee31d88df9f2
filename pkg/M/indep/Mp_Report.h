/*
 * Mp_Report.h -- M's message indices, report sites and its reporting call (private to the library).
 */
#ifndef MP_REPORT_H
#define MP_REPORT_H

#include "M.h"

/* Indices into Mp_G_STRtab. The error texts come first, in code order. */
enum {
	Mp_StrOverflow = 0,          /* "overflow %s." */
	Mp_StrUnderflow,             /* "underflow %s." */
	Mp_StrDivideByZero,          /* "divide by zero %s." */
	Mp_StrUnrequestedService,    /* "attempt to use unrequested math service (%s)." */
	Mp_StrZeroDenominator,       /* "zero denominator %s." */
	Mp_StrMatrixInvert,
	Mp_StrMatrixDecompose,
	Mp_StrNormalVector,
	Mp_StrPlaneIntersect,
	Mp_StrUnknownError,          /* "unknown error (%ld)." */
	Mp_StrRatioAddition,
	Mp_StrRatioSubtraction,
	Mp_StrRatioMultiply,
	Mp_StrRatioDivide,
	Mp_StrConvertingDenominators,
	Mp_StrComparingRatios,
	Mp_StrRatioSpan,
	Mp_StrInvalidRationalRange,
	Mp_StrReducingRatio,
	Mp_StrConvertingDouble,
	Mp_StrNullRatioPointer,
	Mp_StrBadGlobals,
	Mp_StrCount
};

/* Site numbers of M's location codes, (17 << 16) | site. */
enum {
	Mp_SiteAddSub = 16,
	Mp_SiteMulDiv = 17,
	Mp_SiteConv = 18,
	Mp_SiteShortConv = 19,
	Mp_SiteBirth = 0x14,
	Mp_SiteDeath = 0x15,
	Mp_SiteGetGlobals = 0x16,
	Mp_SiteSetGlobals = 0x17,
	Mp_SiteRange = 0x18,
	Mp_SiteCompare = 0x19,
	Mp_SiteSpan = 0x1A,
	Mp_SiteReduce = 0x1B,
	Mp_SiteFpLong = 0x1C
};

/* Reports code at (17 << 16) | site: M's own codes with their text, "%s" filled with the phrase
 * string phraseIndex; other codes with the phrase followed by the code's English text. Severity 8,
 * 4 for underflow. Answers code. */
ErrCode Mp_ReportError(ErrCode code, int32_t phraseIndex, int32_t site);

#endif
