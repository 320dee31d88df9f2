/*
 * U_NumberScan.cpp -- numbers read back from display text.
 */
#include <charconv>
#include <cmath>
#include <cstring>

#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

/* Display numbers are short; longer text is read from its first characters only. */
constexpr int32_t kLongestNumberText = 31;

} // namespace

ErrCode U_ScanNum(const char *text, uint8_t flags, double *value)
{
	if (value)
		*value = 0;
	if (!text || !value)
		return Up_ReportBadParam(Up_SiteScanNum, "U_ScanNum");
	char plain[kLongestNumberText + 1];
	U_CopyString(text, sizeof plain, plain);
	if (!(flags & U_NumKeepDotComma))
		U_DeInternationalizeNum(plain);
	/* from_chars, unlike strtod, ignores the C locale: the text now uses '.' whatever locale the
	 * shell set. Leading blanks and a '+' are accepted as strtod accepts them. */
	const char *start = plain + std::strspn(plain, " \t\n\v\f\r");
	const bool negative = *start == '-';
	if (*start == '+' || negative)
		++start;
	double magnitude = 0;
	const auto result = std::from_chars(start, plain + std::strlen(plain), magnitude);
	if (result.ec == std::errc::result_out_of_range)
		/* too small for a double reads as 0, too large as infinity */
		magnitude = std::strpbrk(start, "eE") && std::strstr(start, "-") ? 0 : HUGE_VAL;
	else if (result.ec != std::errc())
		magnitude = 0;
	*value = negative ? -magnitude : magnitude;
	return VT_ErrNone;
}
