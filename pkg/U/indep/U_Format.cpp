/*
 * U_Format.cpp -- checking replaced printf templates against the conversions their callers pass.
 */
#include <cstring>

#include "U/indep/Up_Format.h"

// Walks the conversions in fmt in order. Each conversion's length modifiers plus its letter must
// equal the next string in conversions, and no strings may be left over. Flags and widths are
// skipped and "%%" is ignored. A null fmt, or one that ends inside a conversion, fails. Example:
// "%5ld items" matches {"ld"}.
bool Up_FormatMatches(const char *fmt, std::initializer_list<const char *> conversions)
{
	if (!fmt)
		return false;
	auto next = conversions.begin();
	for (const char *p = fmt; *p; ++p) {
		if (*p != '%')
			continue;
		++p;
		if (*p == '%')
			continue;
		while (*p && std::strchr("-+ #0", *p))
			++p;
		while (*p >= '0' && *p <= '9')
			++p;
		const char *conversion = p;
		while (*p == 'l' || *p == 'h')
			++p;
		if (!*p)
			return false;
		const size_t length = (size_t)(p - conversion) + 1;
		if (next == conversions.end() || std::strlen(*next) != length ||
		    std::strncmp(conversion, *next, length) != 0)
			return false;
		++next;
	}
	return next == conversions.end();
}

// Falls back to builtIn whenever fmt's conversions differ from the ones the caller will pass.
const char *Up_SafeFormat(const char *fmt, const char *builtIn,
                          std::initializer_list<const char *> conversions)
{
	return Up_FormatMatches(fmt, conversions) ? fmt : builtIn;
}
