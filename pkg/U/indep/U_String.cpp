/*
 * U_String.cpp -- cutting strings without splitting a double-byte character.
 */
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"

// Gives the number of bytes to keep: the full length when it fits, else the limit, minus one when
// the last kept byte would begin a double-byte character. For example, a limit of 5 with a first
// byte at index 4 keeps 4.
size_t Up_SafeCut(const char *text, size_t length)
{
	const size_t full = std::strlen(text);
	if (full <= length)
		return full;
	if (length > 0 && EMUL_CharByte(text, (int32_t)(length - 1)) == EMUL_FirstByte)
		return length - 1;
	return length;
}

ErrCode U_TruncateString(int32_t length, char *text)
{
	if (!text || length < 0)
		return Up_ReportBadParam(Up_SiteTruncateString, "U_TruncateString");
	text[Up_SafeCut(text, (size_t)length)] = '\0';
	return VT_ErrNone;
}
