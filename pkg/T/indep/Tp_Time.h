/*
 * Tp_Time.h -- T's message indices, report sites and shared helpers (private to the library).
 */
#ifndef TP_TIME_H
#define TP_TIME_H

#include "T.h"

/* Indices into Tp_G_STRtab. */
enum {
	Tp_StrRatioOverflow = 0,     /* "ratio overflow." */
	Tp_StrNullTimePointer,
	Tp_StrBadFrameRate,
	Tp_StrZeroFrameDuration,
	Tp_StrCount
};

/* Site numbers of T's location codes, (63 << 16) | site. */
enum {
	Tp_SiteAdd = 2,
	Tp_SiteSub,
	Tp_SiteMul,
	Tp_SiteConv,
	Tp_SiteShortConv,
	Tp_SiteCompare,
	Tp_SiteMinMax,
	Tp_SiteClip,
	Tp_SiteSpanClip,
	Tp_SiteReduce,
	Tp_SiteFrameRate,
	Tp_SiteCountFrames,
	Tp_SiteRoundToNearest = 14,
	Tp_SiteSpans,
	Tp_SiteSwap
};
static_assert(Tp_SiteCountFrames < Tp_SiteRoundToNearest);

inline constexpr T_Time Tp_InvalidTime = {T_INVALID_VALUE, T_INVALID_SCALE};

/* Reports 3 with one of T's phrases (" -- a bad parameter was passed." follows) at site. */
ErrCode Tp_ReportBadParam(int32_t site, int32_t phraseIndex);

/* Stores result in out when err is 0, else the invalid time; answers err. */
inline ErrCode Tp_Store(ErrCode err, const T_Time &result, T_Time *out)
{
	*out = err == VT_ErrNone ? result : Tp_InvalidTime;
	return err;
}

/* For an output the M operation has written itself: the invalid time replaces it on failure. */
inline ErrCode Tp_Finish(ErrCode err, T_Time *out)
{
	if (err != VT_ErrNone)
		*out = Tp_InvalidTime;
	return err;
}

#endif
