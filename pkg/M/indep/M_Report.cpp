#include "M/indep/Mp_Report.h"

#include <cstdio>
#include <string_view>

#include "STR.h"
#include "U.h"

namespace {

/* Fills a message of M's table: "%s" takes the phrase, "%ld" the number, "%%" is a percent sign;
 * anything else is copied as it stands. The table may come from an override resource, so the text
 * is never handed to printf as a format. */
void FormatMessage(std::string_view text, std::string_view phrase, long number, char *dst, size_t size)
{
	size_t used = 0;
	auto put = [&](std::string_view piece) {
		for (char c : piece) {
			if (used + 1 >= size)
				return;
			dst[used++] = c;
		}
	};
	char numberText[24];
	const std::string_view numberView(numberText,
	                                  (size_t)std::snprintf(numberText, sizeof numberText, "%ld", number));
	for (size_t i = 0; i < text.size(); ++i) {
		const std::string_view rest = text.substr(i);
		if (rest.starts_with("%s")) {
			put(phrase);
			i += 1;
		} else if (rest.starts_with("%ld")) {
			put(numberView);
			i += 2;
		} else if (rest.starts_with("%%")) {
			put("%");
			i += 1;
		} else {
			put(rest.substr(0, 1));
		}
	}
	dst[used] = '\0';
}

int32_t TextIndexOf(ErrCode code)
{
	if (code >= M_ErrOverflow && code <= M_ErrPlaneIntersect)
		return Mp_StrOverflow + (code - M_ErrOverflow);
	return -1;
}

} // namespace

ErrCode Mp_ReportError(ErrCode code, int32_t phraseIndex, int32_t site)
{
	const LocCode loc = VT_LOC(VT_PkgM, site);
	const int32_t severity = code == M_ErrUnderflow ? U_SevWarning : U_SevError;
	const char *phrase = STRp_Lookup(&Mp_G_STRs, phraseIndex);
	const int32_t textIndex = TextIndexOf(code);

	if (textIndex < 0 && U_GetErrEnglish(code) != nullptr) {
		Up_ReportPkgErrString(loc, severity, code, phrase);
		return code;
	}
	const char *text = STRp_Lookup(&Mp_G_STRs, textIndex >= 0 ? textIndex : Mp_StrUnknownError);
	FormatMessage(text, phrase, (long)code, Up_G_buffer, U_BUFFER_SIZE);
	Up_G_err_buf = 0;
	Up_ReportError(loc, severity);
	return code;
}
