/*
 * Holds T's phrase table and bad-parameter reporting, and wraps the M package's ratio operations
 * as time operations. Each wrapper reports a null pointer at its own site and writes the invalid
 * time to any output it has when inputs are missing or the operation fails. Otherwise it passes
 * M's result and error through. The two conversions retry once on the reduced time when the first
 * try flags an overflow.
 */
#include "T.h"

#include "STR.h"
#include "T/indep/Tp_Time.h"
#include "U.h"

// The order must match the Tp_Str indices; the assertion checks the count plus the end marker.
const char *const Tp_G_STRtab[] = {
	"ratio overflow.",
	"null time pointer",
	"frame rate not above zero",
	"zero frame duration",
	STR_TAB_END,
};
static_assert(sizeof Tp_G_STRtab / sizeof Tp_G_STRtab[0] == Tp_StrCount + 1);

STR_Table Tp_G_STRs = {};

ErrCode Tp_ReportBadParam(int32_t site, int32_t phraseIndex)
{
	return Up_ReportPkgErrString(VT_LOC(VT_PkgT, site), U_SevError, VT_ErrBadParam,
	                             STRp_Lookup(&Tp_G_STRs, phraseIndex));
}

namespace {

ErrCode ReportNull(int32_t site)
{
	return Tp_ReportBadParam(site, Tp_StrNullTimePointer);
}

/* The frame of the operations of two times with one time out: null checks, then the M operation
 * (which reads its inputs before it writes out, so out may be an input), then the invalid time on
 * failure. */
template <typename Operation>
ErrCode Binary(const T_Time *a, const T_Time *b, T_Time *out, int32_t site, Operation operation)
{
	// Without an output there is nothing to mark invalid; the null is only reported.
	if (out == nullptr)
		return ReportNull(site);
	if (a == nullptr || b == nullptr) {
		*out = Tp_InvalidTime;
		return ReportNull(site);
	}
	return Tp_Finish(operation(a, b, out), out);
}

} // namespace

ErrCode T_AddTime(const T_Time *a, const T_Time *b, T_Time *out)
{
	return Binary(a, b, out, Tp_SiteAdd, [](const T_Time *x, const T_Time *y, T_Time *r) {
		return M_AddRatio(x, y, r, M_APPROX_SILENT);
	});
}

ErrCode T_SubTime(const T_Time *a, const T_Time *b, T_Time *out)
{
	return Binary(a, b, out, Tp_SiteSub, [](const T_Time *x, const T_Time *y, T_Time *r) {
		return M_SubRatio(x, y, r, M_APPROX_SILENT);
	});
}

ErrCode T_MulTime(const T_Time *a, const T_Time *b, T_Time *out)
{
	return Binary(a, b, out, Tp_SiteMul, [](const T_Time *x, const T_Time *y, T_Time *r) {
		return M_MulRatio(x, y, r, M_APPROX_SILENT);
	});
}

ErrCode T_MinTime(const T_Time *a, const T_Time *b, T_Time *out)
{
	// M_MinRatio and M_MaxRatio have the same (a, b, out) form as the lambdas, so they are passed
	// directly.
	return Binary(a, b, out, Tp_SiteMinMax, M_MinRatio);
}

ErrCode T_MaxTime(const T_Time *a, const T_Time *b, T_Time *out)
{
	return Binary(a, b, out, Tp_SiteMinMax, M_MaxRatio);
}

ErrCode T_ConvTime(const T_Time *t, uint32_t newScale, T_Time *out, uint8_t *exact)
{
	// Cleared first, so exact reads 0 on every early return.
	if (exact != nullptr)
		*exact = 0;
	if (out == nullptr)
		return ReportNull(Tp_SiteConv);
	if (t == nullptr) {
		*out = Tp_InvalidTime;
		return ReportNull(Tp_SiteConv);
	}
	// Because the input is a local copy, out may be the same object as t, and the retry below
	// still reads the original time.
	const T_Time time = *t;
	uint8_t overflow = 0;
	ErrCode err = M_ConvRatio(&time, newScale, out, exact, &overflow);
	// On the first try's overflow flag, the time is reduced and converted again. For example, 2/4
	// becomes 1/2, whose smaller terms may fit.
	if (err == VT_ErrNone && overflow) {
		/* The reduced time may round differently; this time an overflow is reported. */
		T_Time reduced;
		err = M_ReduceRatio(&time, &reduced, nullptr);
		if (err == VT_ErrNone)
			err = M_ConvRatio(&reduced, newScale, out, exact, nullptr);
	}
	return Tp_Finish(err, out);
}

ErrCode T_ShortConvTime(int32_t value, uint32_t scale, uint32_t newScale, int32_t *out)
{
	if (out == nullptr)
		return ReportNull(Tp_SiteShortConv);
	int32_t converted = 0;
	uint8_t overflow = 0;
	// Same overflow-and-retry pattern on a bare value and scale. On failure, out holds
	// T_INVALID_VALUE.
	ErrCode err = M_ShortConvRatio(value, scale, newScale, &converted, &overflow);
	if (err == VT_ErrNone && overflow) {
		T_Time reduced;
		const T_Time original = {value, scale};
		err = M_ReduceRatio(&original, &reduced, nullptr);
		if (err == VT_ErrNone)
			err = M_ShortConvRatio(reduced.value, reduced.scale, newScale, &converted, nullptr);
	}
	*out = err == VT_ErrNone ? converted : T_INVALID_VALUE;
	return err;
}

ErrCode T_CompareTime(const T_Time *a, const T_Time *b, int32_t *order)
{
	if (a == nullptr || b == nullptr || order == nullptr) {
		// order is 0 whenever a pointer is null.
		if (order != nullptr)
			*order = 0;
		return ReportNull(Tp_SiteCompare);
	}
	return M_CompareRatio(a, b, order);
}

ErrCode T_ClipTime(const T_Time *t, const T_Time *lo, const T_Time *hi, T_Time *out)
{
	if (out == nullptr)
		return ReportNull(Tp_SiteClip);
	if (t == nullptr || lo == nullptr || hi == nullptr) {
		*out = Tp_InvalidTime;
		return ReportNull(Tp_SiteClip);
	}
	return Tp_Finish(M_ClipRatio(t, lo, hi, out), out);
}

ErrCode T_SpanClipTime(const T_Time *t, const T_Time *start, const T_Time *duration, T_Time *out)
{
	if (out == nullptr)
		return ReportNull(Tp_SiteSpanClip);
	if (t == nullptr || start == nullptr || duration == nullptr) {
		*out = Tp_InvalidTime;
		return ReportNull(Tp_SiteSpanClip);
	}
	return Tp_Finish(M_ClipRatioToSpan(t, start, duration, out), out);
}

ErrCode T_ReduceTime(const T_Time *t, T_Time *out, uint8_t *changed)
{
	if (changed != nullptr)
		*changed = 0;
	if (out == nullptr)
		return ReportNull(Tp_SiteReduce);
	if (t == nullptr) {
		*out = Tp_InvalidTime;
		return ReportNull(Tp_SiteReduce);
	}
	return Tp_Finish(M_ReduceRatio(t, out, changed), out);
}

// Reverses the byte order of both fields in place, so value 1 becomes 0x01000000. Swapping twice
// restores the time.
ErrCode T_TimeSwap(T_Time *t)
{
	if (t == nullptr)
		return ReportNull(Tp_SiteSwap);
	t->value = (int32_t)__builtin_bswap32((uint32_t)t->value);
	t->scale = __builtin_bswap32(t->scale);
	return VT_ErrNone;
}
