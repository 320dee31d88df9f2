/*
 * Does frame arithmetic on rational times. It turns a 16.16 frame rate into a frame duration,
 * counts the frames in a duration, snaps a time to the nearest frame boundary, and intersects or
 * joins two start-plus-duration spans. The work goes through T's checked add, subtract, multiply,
 * min and max. Each public function checks its pointers and leaves the invalid time in a time
 * output on failure. Rounding is first done exactly at the frame's scale and falls back to double
 * precision when that overflows.
 */
#include "T.h"

#include <cmath>
#include <cstdlib>

#include "STR.h"
#include "T/indep/Tp_Time.h"
#include "U.h"

namespace {

/* Rates whose frame durations are kept exact instead of 65536 / rate. */
struct ExactRate {
	int32_t rate;         /* 16.16 frames per second */
	T_Time frameDuration;
};
// A rate within 1/65536 frame per second of one of these takes the listed duration. For example,
// 1964113 gets 100/2997 seconds rather than 65536/1964113.
constexpr ExactRate kExactRates[] = {
	{1964114, {100, 2997}},   /* 29.97 */
	{3928228, {100, 5994}},   /* 59.94 */
	{1571291, {1000, 23976}}, /* 23.976 */
};

/* |t|, exact when it can be: -INT32_MIN / scale goes through the subtraction's fallbacks. */
ErrCode Magnitude(const T_Time &t, T_Time &magnitude)
{
	if (t.value >= 0) {
		magnitude = t;
		return VT_ErrNone;
	}
	const T_Time zero = {0, 1};
	// Negating through 0 − t keeps the M subtraction's overflow handling, where plain negation of
	// INT32_MIN would overflow.
	return M_SubRatio(&zero, &t, &magnitude, M_APPROX_SILENT);
}

/* The double-precision fallback of T_RoundToNearestTime, halves rounding up. */
ErrCode RoundInDoublePrecision(const T_Time &t, const T_Time &frameDuration, T_Time &rounded)
{
	// The frame length is taken as a magnitude, so negative frame durations round the same as
	// positive ones.
	const double frame = std::fabs((double)frameDuration.value / (double)frameDuration.scale);
	const double x = (double)t.value / (double)t.scale;
	double remainder = std::fmod(x, frame);
	// fmod keeps the sign of x, so the remainder is moved into [0, frame). For x = −2.5 and frame
	// 1: the remainder −0.5 becomes 0.5, below is −3, and 0.5 ≥ 0.5 gives −2.
	if (remainder < 0)
		remainder += frame;
	const double below = x - remainder;
	const double nearest = remainder >= frame / 2 ? below + frame : below;
	uint8_t outOfRange = 0;
	M_FpLong2Ratio(nearest, &rounded, &outOfRange);
	// A result outside the ratio's range is reported as a failed verification and answered as a
	// bad parameter.
	if (outOfRange) {
		U_ReportFailedVerification(VT_LOC(VT_PkgT, Tp_SiteRoundToNearest), __LINE__, nullptr,
		                           STRp_Lookup(&Tp_G_STRs, Tp_StrRatioOverflow));
		return VT_ErrBadParam;
	}
	return VT_ErrNone;
}

/* The frame of both span operations: the two ends, the chosen start and end, the duration between
 * them clamped at 0. */
template <typename PickStart, typename PickEnd>
ErrCode CombineSpans(const T_Time *aStart, const T_Time *aDuration, const T_Time *bStart,
                     const T_Time *bDuration, T_Time *outStart, T_Time *outDuration, PickStart pickStart,
                     PickEnd pickEnd)
{
	// On any null pointer, whichever outputs exist are set to the invalid time.
	if (outStart == nullptr || outDuration == nullptr || aStart == nullptr || aDuration == nullptr
	    || bStart == nullptr || bDuration == nullptr) {
		if (outStart != nullptr)
			*outStart = Tp_InvalidTime;
		if (outDuration != nullptr)
			*outDuration = Tp_InvalidTime;
		return Tp_ReportBadParam(Tp_SiteSpans, Tp_StrNullTimePointer);
	}
	T_Time aEnd, bEnd, start, end, duration;
	// Each step runs only while the previous ones succeeded, so the first error is the one
	// returned.
	ErrCode err = T_AddTime(aStart, aDuration, &aEnd);
	if (err == VT_ErrNone)
		err = T_AddTime(bStart, bDuration, &bEnd);
	if (err == VT_ErrNone)
		err = pickStart(aStart, bStart, &start);
	if (err == VT_ErrNone)
		err = pickEnd(&aEnd, &bEnd, &end);
	if (err == VT_ErrNone)
		err = T_SubTime(&end, &start, &duration);
	// Disjoint spans make the intersection's end fall before its start. For [0,10) and [20,25),
	// start 20 and end 10 give −10, which becomes 0.
	if (err == VT_ErrNone && duration.value < 0)
		duration.value = 0;
	// Both outputs are written, and on any error both hold the invalid time.
	Tp_Store(err, duration, outDuration);
	return Tp_Store(err, start, outStart);
}

} // namespace

// The duration is 65536 / rate seconds, reduced. For example, 30 fps (1966080) becomes 1/30.
ErrCode T_FrameRate2Duration(int32_t rate, T_Time *out)
{
	if (out == nullptr)
		return Tp_ReportBadParam(Tp_SiteFrameRate, Tp_StrNullTimePointer);
	if (rate <= 0) {
		*out = Tp_InvalidTime;
		return Tp_ReportBadParam(Tp_SiteFrameRate, Tp_StrBadFrameRate);
	}
	T_Time duration = {0x10000, (uint32_t)rate};
	for (const ExactRate &exact : kExactRates)
		if (std::abs(rate - exact.rate) < 2)
			duration = exact.frameDuration;
	return T_ReduceTime(&duration, out, nullptr);
}

// The frame count is |duration| × |1 / frameDuration|, divided down to an integer. With duration
// 1/2 and frame 1/3, frames is 3/2: the count is 1 truncated, or (3 − 1) / 2 + 1 = 2 rounded up.
ErrCode T_CountFrames(const T_Time *duration, const T_Time *frameDuration, uint8_t roundUp, int32_t *count)
{
	if (count == nullptr)
		return Tp_ReportBadParam(Tp_SiteCountFrames, Tp_StrNullTimePointer);
	*count = 0;
	if (duration == nullptr || frameDuration == nullptr)
		return Tp_ReportBadParam(Tp_SiteCountFrames, Tp_StrNullTimePointer);
	T_Time framesPerSecond, frames, length;
	ErrCode err = M_RecipRatio(frameDuration, &framesPerSecond, M_APPROX_SILENT);
	if (err == VT_ErrNone)
		err = Magnitude(framesPerSecond, framesPerSecond);
	if (err == VT_ErrNone)
		err = Magnitude(*duration, length);
	if (err == VT_ErrNone)
		err = T_MulTime(&length, &framesPerSecond, &frames);
	// Zero frames leave the count at 0. This also keeps value − 1 from wrapping when roundUp is
	// set.
	if (err != VT_ErrNone || frames.value == 0)
		return err;
	const uint32_t value = (uint32_t)frames.value;
	*count = (int32_t)(roundUp ? (value - 1) / frames.scale + 1 : value / frames.scale);
	return VT_ErrNone;
}

// Rounds t to the nearest multiple of frameDuration and expresses it in the frame's scale. For
// example, t = 1/1 and frame 3/10 convert to 10/10, and the nearest multiple of 3 gives 9/10.
ErrCode T_RoundToNearestTime(const T_Time *t, const T_Time *frameDuration, T_Time *out)
{
	if (out == nullptr)
		return Tp_ReportBadParam(Tp_SiteRoundToNearest, Tp_StrNullTimePointer);
	if (t == nullptr || frameDuration == nullptr) {
		*out = Tp_InvalidTime;
		return Tp_ReportBadParam(Tp_SiteRoundToNearest, Tp_StrNullTimePointer);
	}
	const T_Time time = *t;
	const T_Time frame = *frameDuration;
	if (frame.value == 0 && frame.scale != 0) {
		*out = Tp_InvalidTime;
		return Tp_ReportBadParam(Tp_SiteRoundToNearest, Tp_StrZeroFrameDuration);
	}

	/* An overflow of the conversion is expected for long times on fine frame scales: it is handled
	 * below, so only other failures reach the user. */
	int32_t deferred[3];
	// Reports raised during the conversion are held back and released only when the failure is
	// something other than an overflow.
	U_DeferredReportingStart(U_SevFatal, deferred);
	T_Time converted;
	ErrCode err = T_ConvTime(&time, frame.scale, &converted, nullptr);
	U_DeferredReportingEnd(err != VT_ErrNone && err != M_ErrOverflow, nullptr, deferred);

	T_Time rounded = Tp_InvalidTime;
	if (err == VT_ErrNone) {
		// The multiple is computed in 64 bits. A value outside int32 is treated like a conversion
		// overflow.
		const int64_t multiple = M_RoundToNearestMult(converted.value, frame.value);
		if (multiple >= INT32_MIN && multiple <= INT32_MAX)
			rounded = {(int32_t)multiple, frame.scale};
		else
			err = M_ErrOverflow;
	}
	// Both a conversion overflow and an oversized multiple take the double-precision path.
	if (err == M_ErrOverflow)
		err = RoundInDoublePrecision(time, frame, rounded);
	return Tp_Store(err, rounded, out);
}

ErrCode T_IntersectSpanTime(const T_Time *aStart, const T_Time *aDuration, const T_Time *bStart,
                            const T_Time *bDuration, T_Time *outStart, T_Time *outDuration)
{
	// Intersection: the later start and the earlier end.
	return CombineSpans(aStart, aDuration, bStart, bDuration, outStart, outDuration, T_MaxTime, T_MinTime);
}

ErrCode T_UnionSpanTime(const T_Time *aStart, const T_Time *aDuration, const T_Time *bStart,
                        const T_Time *bDuration, T_Time *outStart, T_Time *outDuration)
{
	// Union: the earlier start and the later end. Disjoint spans include the gap, so [0,10) and
	// [20,25) give start 0 and duration 25.
	return CombineSpans(aStart, aDuration, bStart, bDuration, outStart, outDuration, T_MinTime, T_MaxTime);
}
