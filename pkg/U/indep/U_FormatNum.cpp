/*
 * U_FormatNum.cpp -- numbers formatted for display, and the locale's decimal and thousands
 * characters put in and taken out.
 */
#include <charconv>
#include <cmath>
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

/* A fixed-point form this long or longer is printed in scientific notation instead. */
constexpr int kLongestPlainForm = 24;

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

/* Walks text one character at a time (a double-byte character is one step) and lets change
 * rewrite each single-byte character, knowing whether a digit follows it. */
template <typename Change>
void ForEachSingleByte(char *text, Change change)
{
	for (size_t i = 0; text[i] != '\0';) {
		if (EMUL_IsLeadByte((uint8_t)text[i]) && text[i + 1] != '\0') {
			i += 2;
			continue;
		}
		change(text[i], IsDigit(text[i + 1]));
		++i;
	}
}

/* The integer part padded to width and, with U_NumGroup, its digits grouped by three. */
size_t BuildIntegerPart(const char *digits, size_t digitCount, uint8_t flags, int32_t width, char *out)
{
	const size_t padding = (size_t)width > digitCount ? (size_t)width - digitCount : 0;
	const char padChar = (flags & U_NumPadSpaces) ? ' ' : '0';
	char padded[U_NUM_TEXT_SIZE];
	std::memset(padded, padChar, padding);
	std::memcpy(padded + padding, digits, digitCount);
	const size_t paddedLength = padding + digitCount;

	if (!(flags & U_NumGroup)) {
		std::memcpy(out, padded, paddedLength);
		return paddedLength;
	}
	/* Only digits (padding zeros included) are grouped; padding spaces stay in front. */
	const size_t firstDigit = padChar == ' ' ? padding : 0;
	size_t n = 0;
	std::memcpy(out, padded, firstDigit);
	n += firstDigit;
	const size_t groupedCount = paddedLength - firstDigit;
	for (size_t i = 0; i < groupedCount; ++i) {
		out[n++] = padded[firstDigit + i];
		const size_t remaining = groupedCount - i - 1;
		if (remaining > 0 && remaining % 3 == 0)
			out[n++] = ',';
	}
	return n;
}

void TrimZeros(char *text)
{
	if (!std::strchr(text, '.'))
		return;
	size_t length = std::strlen(text);
	while (length > 0 && text[length - 1] == '0')
		--length;
	if (length > 0 && text[length - 1] == '.')
		--length;
	text[length] = '\0';
}

char FullWidthToAscii(uint8_t lead, uint8_t trail)
{
	if (lead == 0x81) {
		switch (trail) {
		case 0x40: return ' ';
		case 0x42:
		case 0x44: return '.';
		case 0x46: return ':';
		case 0x47: return ';';
		case 0x7B: return '+';
		case 0x7C: return '-';
		default: return '@';
		}
	}
	if (trail >= 0x4F && trail <= 0x58)
		return (char)('0' + (trail - 0x4F));
	if (trail == 0x64)
		return 'E';
	if (trail == 0x85)
		return 'e';
	return '@';
}

} // namespace

ErrCode U_FormatNum(double value, uint8_t flags, int32_t width, int32_t decimals, char *text)
{
	if (!text || width < 0 || width > U_NUM_MAX_WIDTH || decimals < 0) {
		if (text)
			text[0] = '\0';
		return Up_ReportBadParam(Up_SiteFormatNum, "U_FormatNum");
	}

	const bool negative = value < 0; /* false for 0, -0 and NaN */
	const double magnitude = std::fabs(value);
	/* Any precision above this gives a form too long for the plain notation anyway. */
	const int precision = decimals > kLongestPlainForm ? kLongestPlainForm : (int)decimals;
	/* to_chars, unlike printf, ignores the C locale: the digits always come with '.', and the
	 * locale's characters are put in afterwards. */
	char digits[U_NUM_TEXT_SIZE];
	auto printed = std::to_chars(digits, digits + kLongestPlainForm - 1, magnitude,
	                             std::chars_format::fixed, precision);
	const bool fits = printed.ec == std::errc();
	if (!fits)
		printed = std::to_chars(digits, digits + sizeof digits - 1, magnitude,
		                        std::chars_format::scientific, 6);
	*printed.ptr = '\0';
	const bool plainForm = fits && std::isfinite(magnitude);

	size_t n = 0;
	if (negative)
		text[n++] = '-';
	else if (flags & U_NumPlusSign)
		text[n++] = '+';
	else if (flags & U_NumSpaceSign)
		text[n++] = ' ';

	if (plainForm) {
		const size_t integerLength = std::strcspn(digits, ".");
		n += BuildIntegerPart(digits, integerLength, flags, width, text + n);
		const size_t fractionLength = std::strlen(digits + integerLength);
		std::memcpy(text + n, digits + integerLength, fractionLength);
		n += fractionLength;
		text[n] = '\0';
		if (flags & U_NumTrimZeros)
			TrimZeros(text);
	} else {
		const size_t length = std::strlen(digits);
		std::memcpy(text + n, digits, length);
		text[n + length] = '\0';
	}

	if (!(flags & U_NumKeepDotComma))
		U_InternationalizeNum(text);
	return VT_ErrNone;
}

ErrCode U_InternationalizeNum(char *text)
{
	if (!text)
		return Up_ReportBadParam(Up_SiteInternationalize, "U_InternationalizeNum");
	const char decimal = U_DecimalChar();
	const char thousands = U_ThousandsChar();
	ForEachSingleByte(text, [&](char &c, bool digitFollows) {
		if (!digitFollows)
			return;
		if (c == '.')
			c = decimal;
		else if (c == ',')
			c = thousands;
	});
	return VT_ErrNone;
}

ErrCode U_DeInternationalizeNum(char *text)
{
	if (!text)
		return Up_ReportBadParam(Up_SiteDeInternationalize, "U_DeInternationalizeNum");
	const char decimal = U_DecimalChar();
	const char thousands = U_ThousandsChar();
	ForEachSingleByte(text, [&](char &c, bool digitFollows) {
		if (!digitFollows)
			return;
		if (c == decimal)
			c = '.';
		else if (c == thousands)
			c = ',';
	});

	/* Full-width digits, signs and punctuation of the double-byte script become ASCII. */
	size_t from = 0;
	size_t to = 0;
	while (text[from] != '\0') {
		const uint8_t lead = (uint8_t)text[from];
		if (EMUL_IsLeadByte(lead) && text[from + 1] != '\0') {
			if (lead == 0x81 || lead == 0x82) {
				text[to++] = FullWidthToAscii(lead, (uint8_t)text[from + 1]);
			} else {
				text[to++] = text[from];
				text[to++] = text[from + 1];
			}
			from += 2;
		} else {
			text[to++] = text[from++];
		}
	}
	text[to] = '\0';
	return VT_ErrNone;
}
