#include "M_Fixed.h"

#include <cmath>
#include <cstdio>

#include "M.h"
#include "M/indep/Mp_Fixed.h"
#include "U.h"

namespace {

constexpr const char *kOverflowTemplate = "overflow %s.";
constexpr const char *kDivideByZeroTemplate = "divide by zero %s.";
constexpr const char *kFix24MultiplyPhrase = "in fix24 multiply";
constexpr const char *kFix24DividePhrase = "in fix24 divide";

constexpr double kFix24Scale = 16777216.0;

/* The 8.24 value of x, rounded half away from zero. The rounded value must fit 32 bits: x in
 * [-128, 128) apart from the last half unit at either end. Otherwise reports an overflow. */
M_Fix24 RoundToFix24(double x, const char *phrase, int32_t site)
{
	if (x > -129.0 && x < 128.0) {
		const double scaled = x * kFix24Scale;
		const double rounded = std::trunc(x < 0.0 ? scaled - 0.5 : scaled + 0.5);
		if (rounded >= -2147483648.0 && rounded <= 2147483647.0)
			return (M_Fix24)rounded;
	}
	Mp_ReportFixedError(M_ErrOverflow, phrase, site);
	return M_FIXED_MARKER;
}

} // namespace

ErrCode Mp_ReportFixedError(ErrCode code, const char *phrase, int32_t site)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, code == M_ErrDivideByZero ? kDivideByZeroTemplate : kOverflowTemplate,
	              phrase);
	Up_ReportErrString(VT_LOC(VT_PkgM, site), U_SevError, text);
	return code;
}

M_Fixed M_FixMul(M_Fixed a, M_Fixed b)
{
	/* Drop as few fraction bits as possible: an operand whose low bits are zero loses nothing when
	 * shifted. A negative number has as many trailing zeros as its magnitude. */
	const int32_t aZeros = Mp_TrailingZeros((uint32_t)a);
	const int32_t bZeros = Mp_TrailingZeros((uint32_t)b);
	int64_t product;
	if (aZeros >= 17)
		product = (int64_t)(a >> 16) * b;
	else if (aZeros + bZeros >= 17)
		product = (int64_t)(b >> (16 - aZeros)) * (a >> aZeros);
	else
		product = (int64_t)(a >> 8) * (b >> 8);
	/* Any product that leaves 32 bits is an overflow, also one whose wrapped value would have had
	 * the expected sign. */
	if (product < INT32_MIN || product > INT32_MAX)
		return M_FIXED_MARKER;
	return (M_Fixed)product;
}

M_Fixed M_FixDiv(M_Fixed a, M_Fixed b)
{
	if (b == 0)
		return M_FIXED_MARKER;
	const bool negative = (a < 0) != (b < 0);
	const uint32_t magnitudeA = a < 0 ? 0u - (uint32_t)a : (uint32_t)a;
	const uint32_t magnitudeB = b < 0 ? 0u - (uint32_t)b : (uint32_t)b;
	/* The dividend is shifted up as far as it goes; what is missing of 16 bits is taken off the
	 * divisor instead. */
	const int32_t headroom = Mp_LeadingZeros(magnitudeA);
	uint32_t quotient;
	if (headroom < 16) {
		const uint32_t divisor = magnitudeB >> (16 - headroom);
		if (divisor == 0)
			return M_FIXED_MARKER;
		quotient = (magnitudeA << headroom) / divisor;
	} else {
		quotient = (magnitudeA << 16) / magnitudeB;
	}
	if (quotient > (uint32_t)INT32_MAX)
		return M_FIXED_MARKER;
	return negative ? -(M_Fixed)quotient : (M_Fixed)quotient;
}

M_Fix24 M_Fix24Mul(M_Fix24 a, M_Fix24 b)
{
	const double product = ((double)a / kFix24Scale) * ((double)b / kFix24Scale);
	return RoundToFix24(product, kFix24MultiplyPhrase, Mp_SiteFix24Mul);
}

M_Fix24 M_Fix24Ratio(int32_t a, int32_t b)
{
	if (b == 0) {
		Mp_ReportFixedError(M_ErrDivideByZero, kFix24DividePhrase, Mp_SiteFix24Div);
		return M_FIXED_MARKER;
	}
	return RoundToFix24((double)a / (double)b, kFix24DividePhrase, Mp_SiteFix24Div);
}
