#include "M.h"

#include "M/indep/Mp_Ratio.h"
#include "M/indep/Mp_Report.h"

namespace {

/* value / scale in units of 1 / newScale, rounded to nearest with halves up; false when the result
 * does not fit 32 bits. exact tells whether no rounding happened. */
bool ConvertValue(int32_t value, uint32_t scale, uint32_t newScale, int32_t &converted, bool &exact)
{
	if (scale == newScale) {
		converted = value;
		exact = true;
		return true;
	}
	const double x = value * ((double)newScale / (double)scale);
	if (!(x >= -2147483648.0 && x <= 2147483647.0))
		return false;
	converted = (int32_t)M_RoundDouble(x);
	/* Both products stay below 2^63 in magnitude, so the test is exact. */
	exact = (int64_t)converted * scale == (int64_t)value * newScale;
	return true;
}

struct Conversion {
	ErrCode err;
	int32_t value;
	bool exact;
};

/* The shared body of both conversions: zero scales and overflow per the overflow byte. */
Conversion Convert(int32_t value, uint32_t scale, uint32_t newScale, uint8_t *overflow, int32_t site)
{
	if (scale == 0 || newScale == 0)
		return {Mp_ReportError(M_ErrZeroDenominator, Mp_StrConvertingDenominators, site), 0, false};
	Conversion result = {VT_ErrNone, 0, false};
	if (ConvertValue(value, scale, newScale, result.value, result.exact))
		return result;
	result.value = 0;
	if (overflow != nullptr)
		*overflow = 1;
	else
		result.err = Mp_ReportError(M_ErrOverflow, Mp_StrConvertingDenominators, site);
	return result;
}

} // namespace

ErrCode M_ConvRatio(const M_Ratio *a, uint32_t newScale, M_Ratio *out, uint8_t *exact, uint8_t *overflow)
{
	if (exact != nullptr)
		*exact = 0;
	if (overflow != nullptr)
		*overflow = 0;
	if (a == nullptr || out == nullptr) {
		if (out != nullptr)
			*out = Mp_ZeroRatio;
		return Mp_ReportError(VT_ErrBadParam, Mp_StrNullRatioPointer, Mp_SiteConv);
	}
	const Conversion c = Convert(a->value, a->scale, newScale, overflow, Mp_SiteConv);
	const bool converted = c.err == VT_ErrNone && (overflow == nullptr || *overflow == 0);
	*out = converted ? M_Ratio{c.value, newScale} : Mp_ZeroRatio;
	if (exact != nullptr)
		*exact = converted && c.exact;
	return c.err;
}

ErrCode M_ShortConvRatio(int32_t value, uint32_t scale, uint32_t newScale, int32_t *outValue,
                         uint8_t *overflow)
{
	if (overflow != nullptr)
		*overflow = 0;
	if (outValue == nullptr)
		return Mp_ReportError(VT_ErrBadParam, Mp_StrNullRatioPointer, Mp_SiteShortConv);
	const Conversion c = Convert(value, scale, newScale, overflow, Mp_SiteShortConv);
	*outValue = c.value;
	return c.err;
}
