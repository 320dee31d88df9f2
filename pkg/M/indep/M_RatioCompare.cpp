/*
 * Orders, picks and clips rational times and spans of time, all through Mp_Order, which compares
 * ratios of possibly different scales. Each public function checks its pointers and scales first
 * and writes 0/0 to every non-null output on any error. The span functions compute the end as
 * start plus duration through Mp_Add with approximation allowed. An overflow fails them only when
 * that approximation also fails.
 */
#include "M.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "M/indep/Mp_Ratio.h"
#include "M/indep/Mp_Report.h"

namespace {

/* Pointer and scale checks; on failure every non-null output gets 0/0. */
ErrCode CheckArguments(std::initializer_list<const M_Ratio *> inputs,
                       std::initializer_list<M_Ratio *> outputs, int32_t phrase, int32_t site)
{
	const auto isNull = [](const M_Ratio *r) { return r == nullptr; };
	ErrCode err = VT_ErrNone;
	// Nulls are tested before any scale is read, so the zero-scale test never dereferences a null
	// input.
	if (std::ranges::any_of(inputs, isNull) || std::ranges::any_of(outputs, isNull))
		err = Mp_ReportError(VT_ErrBadParam, Mp_StrNullRatioPointer, site);
	else if (std::ranges::any_of(inputs, [](const M_Ratio *r) { return r->scale == 0; }))
		err = Mp_ReportError(M_ErrZeroDenominator, phrase, site);
	if (err != VT_ErrNone)
		for (M_Ratio *out : outputs)
			if (out != nullptr)
				*out = Mp_ZeroRatio;
	return err;
}

/* start + duration for the span operations; an overflow that even the approximation cannot absorb
 * is reported with the span phrase. */
ErrCode SpanEnd(M_Ratio start, M_Ratio duration, M_Ratio &end)
{
	if (Mp_Add(start, duration, false, true, end) == Mp_Outcome::Failed)
		return Mp_ReportError(M_ErrOverflow, Mp_StrRatioSpan, Mp_SiteSpan);
	return VT_ErrNone;
}

ErrCode ClipToSpan(M_Ratio t, M_Ratio start, M_Ratio duration, M_Ratio &clipped)
{
	// A time at or before the start returns the start without computing the end, so such a call
	// cannot fail on an overflowing end.
	if (Mp_Order(t, start) <= 0) {
		clipped = start;
		return VT_ErrNone;
	}
	M_Ratio end;
	if (const ErrCode err = SpanEnd(start, duration, end))
		return err;
	// A time at or past the end yields the end: start 1/2, duration 1/2 and t = 3/2 give 2/2, the
	// equal-scale sum from Mp_Add.
	clipped = Mp_Order(t, end) < 0 ? t : end;
	return VT_ErrNone;
}

} // namespace

// Only the sign of the result is meaningful: it may be a raw value difference, an exact
// difference's value, or -1/0/1 from the cross products, so callers compare it with 0.
int32_t Mp_Order(M_Ratio a, M_Ratio b)
{
	/* Equal scales: the difference of the values, as the subtraction below would give it. */
	int32_t difference;
	if (a.scale == b.scale && b.value != INT32_MIN && !__builtin_sub_overflow(a.value, b.value, &difference))
		return difference;
	M_Ratio exact;
	// Approximation is turned off here, and an exact difference has a positive scale, so the sign
	// of its value is the order.
	if (Mp_Add(a, b, true, false, exact) == Mp_Outcome::Exact)
		return exact.value;
	/* |value| <= 2^31 and scale < 2^32: both cross products fit 64 bits exactly. */
	const int64_t left = (int64_t)a.value * b.scale;
	const int64_t right = (int64_t)b.value * a.scale;
	return left < right ? -1 : left > right ? 1 : 0;
}

ErrCode M_CompareRatio(const M_Ratio *a, const M_Ratio *b, int32_t *order)
{
	if (a == nullptr || b == nullptr || order == nullptr) {
		if (order != nullptr)
			*order = 0;
		return Mp_ReportError(VT_ErrBadParam, Mp_StrNullRatioPointer, Mp_SiteCompare);
	}
	if (a->scale == 0 || b->scale == 0) {
		*order = 0;
		return Mp_ReportError(M_ErrZeroDenominator, Mp_StrComparingRatios, Mp_SiteCompare);
	}
	*order = Mp_Order(*a, *b);
	return VT_ErrNone;
}

ErrCode M_MinRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out)
{
	if (const ErrCode err = CheckArguments({a, b}, {out}, Mp_StrComparingRatios, Mp_SiteCompare))
		return err;
	*out = Mp_Order(*a, *b) <= 0 ? *a : *b;
	return VT_ErrNone;
}

ErrCode M_MaxRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out)
{
	if (const ErrCode err = CheckArguments({a, b}, {out}, Mp_StrComparingRatios, Mp_SiteCompare))
		return err;
	*out = Mp_Order(*a, *b) >= 0 ? *a : *b;
	return VT_ErrNone;
}

ErrCode M_ClipRatio(const M_Ratio *t, const M_Ratio *lo, const M_Ratio *hi, M_Ratio *out)
{
	if (const ErrCode err = CheckArguments({t, lo, hi}, {out}, Mp_StrComparingRatios, Mp_SiteCompare))
		return err;
	// A reversed range is reported with its own phrase and site, not the comparison ones.
	if (Mp_Order(*lo, *hi) > 0) {
		*out = Mp_ZeroRatio;
		return Mp_ReportError(VT_ErrBadParam, Mp_StrInvalidRationalRange, Mp_SiteRange);
	}
	const M_Ratio clipped = Mp_Order(*t, *lo) <= 0 ? *lo : Mp_Order(*t, *hi) < 0 ? *t : *hi;
	*out = clipped;
	return VT_ErrNone;
}

ErrCode M_ClipRatioToSpan(const M_Ratio *t, const M_Ratio *start, const M_Ratio *duration, M_Ratio *out)
{
	if (const ErrCode err = CheckArguments({t, start, duration}, {out}, Mp_StrRatioSpan, Mp_SiteSpan))
		return err;
	M_Ratio clipped;
	const ErrCode err = ClipToSpan(*t, *start, *duration, clipped);
	*out = err == VT_ErrNone ? clipped : Mp_ZeroRatio;
	return err;
}

ErrCode M_ClipSpanToSpan(const M_Ratio *start, const M_Ratio *duration, const M_Ratio *clipStart,
                         const M_Ratio *clipDuration, M_Ratio *outStart, M_Ratio *outDuration)
{
	if (const ErrCode err = CheckArguments({start, duration, clipStart, clipDuration},
	                                       {outStart, outDuration}, Mp_StrRatioSpan, Mp_SiteSpan))
		return err;
	M_Ratio end, clippedStart, clippedEnd, clippedDuration;
	// Example: span 0 for 10 clipped to 2 for 5 clips the start to 2 and the end 10 to 7.
	ErrCode err = ClipToSpan(*start, *clipStart, *clipDuration, clippedStart);
	if (err == VT_ErrNone)
		err = SpanEnd(*start, *duration, end);
	if (err == VT_ErrNone)
		err = ClipToSpan(end, *clipStart, *clipDuration, clippedEnd);
	// The output duration is the clipped end minus the clipped start, 7 - 2 = 5 in the example,
	// approximated if it is not exact.
	if (err == VT_ErrNone && Mp_Add(clippedEnd, clippedStart, true, true, clippedDuration)
	                             == Mp_Outcome::Failed)
		err = Mp_ReportError(M_ErrOverflow, Mp_StrRatioSpan, Mp_SiteSpan);
	*outStart = err == VT_ErrNone ? clippedStart : Mp_ZeroRatio;
	*outDuration = err == VT_ErrNone ? clippedDuration : Mp_ZeroRatio;
	return err;
}
