/*
 * U_Strings.cpp -- bounded copies, case changes, searches and comparisons that treat a
 * double-byte character as one, length-prefixed strings and byte-order reversal.
 */
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

/* Whether a double-byte character starts at text[i]. */
bool StartsDoubleByte(const char *text, size_t i)
{
	// A lead byte followed by the terminator counts as a single byte, so the walk never steps past
	// the end.
	return EMUL_IsLeadByte((uint8_t)text[i]) && text[i + 1] != '\0';
}

/* Calls visit(i) for each character start of text; a true answer stops and is answered. */
template <typename Visit>
bool ForEachCharacter(const char *text, Visit visit)
{
	for (size_t i = 0; text[i] != '\0'; i += StartsDoubleByte(text, i) ? 2 : 1)
		if (visit(i))
			return true;
	return false;
}

template <typename Change>
ErrCode ChangeCase(char *text, const char *fnName, Change change)
{
	if (!text)
		return Up_ReportBadParam(Up_SiteStrings, fnName);
	ForEachCharacter(text, [&](size_t i) {
		// Bytes of double-byte characters are left untouched; only single-byte ASCII letters
		// change case.
		if (!StartsDoubleByte(text, i))
			text[i] = change(text[i]);
		return false;
	});
	return VT_ErrNone;
}

char Upper(char c)
{
	return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

char Lower(char c)
{
	return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

int32_t CompareBytes(const char *a, const char *b, bool ignoreCase)
{
	// A null string orders before any non-null one, and two nulls are equal.
	if (!a || !b)
		return a == b ? 0 : a ? 1 : -1;
	// secondByte marks the trailing byte of a double-byte character, which is compared without
	// case folding. Because all bytes so far are equal, a's character layout also holds for b.
	bool secondByte = false;
	for (size_t i = 0;; ++i) {
		uint8_t ca = (uint8_t)a[i], cb = (uint8_t)b[i];
		if (ignoreCase && !secondByte) {
			ca = (uint8_t)Lower((char)ca);
			cb = (uint8_t)Lower((char)cb);
		}
		if (ca != cb)
			return ca < cb ? -1 : 1;
		if (ca == 0)
			return 0;
		secondByte = !secondByte && StartsDoubleByte(a, i);
	}
}

template <typename T>
T Reversed(T value)
{
	unsigned char bytes[sizeof(T)];
	std::memcpy(bytes, &value, sizeof(T));
	// Swaps byte i with byte size-1-i across the first half; copying through a byte array lets
	// this work for float and double alike.
	for (size_t i = 0; i < sizeof(T) / 2; ++i) {
		const unsigned char t = bytes[i];
		bytes[i] = bytes[sizeof(T) - 1 - i];
		bytes[sizeof(T) - 1 - i] = t;
	}
	std::memcpy(&value, bytes, sizeof(T));
	return value;
}

} // namespace

ErrCode U_CopyString(const char *source, int32_t maxSize, char *destination)
{
	if (!source || !destination || maxSize < 1)
		return Up_ReportBadParam(Up_SiteStrings, "U_CopyString");
	// maxSize counts the terminator, so maxSize 4 copies at most 3 bytes, or 2 if the third would
	// begin a double-byte character. memmove allows the source and destination to overlap.
	const size_t length = Up_SafeCut(source, (size_t)maxSize - 1);
	std::memmove(destination, source, length);
	destination[length] = '\0';
	return VT_ErrNone;
}

ErrCode U_ConcatString(const char *source, int32_t maxSize, char *destination)
{
	if (!source || !destination || maxSize < 1)
		return Up_ReportBadParam(Up_SiteStrings, "U_ConcatString");
	const size_t used = std::strlen(destination);
	// A full destination is left as it is and reported as success. Otherwise the copy gets the
	// room remaining, maxSize minus the bytes already used.
	if (used + 1 >= (size_t)maxSize)
		return VT_ErrNone;
	return U_CopyString(source, maxSize - (int32_t)used, destination + used);
}

ErrCode U_StringToUpper(char *text)
{
	return ChangeCase(text, "U_StringToUpper", Upper);
}

ErrCode U_StringToLower(char *text)
{
	return ChangeCase(text, "U_StringToLower", Lower);
}

const char *U_strstr(const char *text, const char *pattern)
{
	if (!text || !pattern)
		return nullptr;
	const size_t length = std::strlen(pattern);
	// An empty pattern matches at the start, as in strstr. Matches are tried only at character
	// starts, never inside a double-byte character.
	if (length == 0)
		return text;
	const char *found = nullptr;
	ForEachCharacter(text, [&](size_t i) {
		if (std::strncmp(text + i, pattern, length) != 0)
			return false;
		found = text + i;
		return true;
	});
	return found;
}

const char *U_strrstr(const char *text, const char *pattern)
{
	if (!text || !pattern)
		return nullptr;
	const size_t length = std::strlen(pattern);
	// An empty pattern gives the end of text. Otherwise the last match found during the walk is
	// kept.
	if (length == 0)
		return text + std::strlen(text);
	const char *found = nullptr;
	ForEachCharacter(text, [&](size_t i) {
		if (std::strncmp(text + i, pattern, length) == 0)
			found = text + i;
		return false;
	});
	return found;
}

const char *U_strchr(const char *text, int32_t c)
{
	if (!text)
		return nullptr;
	// Searching for the terminator returns its address, as strchr does.
	if ((char)c == '\0')
		return text + std::strlen(text);
	const char *found = nullptr;
	ForEachCharacter(text, [&](size_t i) {
		// A byte equal to c that begins a double-byte character is not a match.
		if (StartsDoubleByte(text, i) || text[i] != (char)c)
			return false;
		found = text + i;
		return true;
	});
	return found;
}

const char *U_strrchr(const char *text, int32_t c)
{
	if (!text)
		return nullptr;
	if ((char)c == '\0')
		return text + std::strlen(text);
	const char *found = nullptr;
	ForEachCharacter(text, [&](size_t i) {
		if (!StartsDoubleByte(text, i) && text[i] == (char)c)
			found = text + i;
		return false;
	});
	return found;
}

int32_t U_strcmp(const char *a, const char *b)
{
	return CompareBytes(a, b, false);
}

int32_t U_stricmp(const char *a, const char *b)
{
	return CompareBytes(a, b, true);
}

int32_t U_CharByte(const char *text, int32_t index)
{
	// Null text and indexes outside the string are answered U_CharSingle without asking the
	// platform.
	if (!text || index < 0 || (size_t)index >= std::strlen(text))
		return U_CharSingle;
	return EMUL_CharByte(text, index);
}

int32_t U_CharByteFromScript(const char *text, int32_t index, int32_t doubleByte)
{
	// Switches the platform's double-byte mode for this one lookup only and restores the previous
	// setting afterwards.
	const int32_t current = EMUL_IsDoubleByteScript();
	EMUL_SetDoubleByteScript(doubleByte != 0);
	const int32_t answer = U_CharByte(text, index);
	EMUL_SetDoubleByteScript(current);
	return answer;
}

ErrCode U_Pstrcpy(unsigned char *destination, const unsigned char *source)
{
	if (!destination || !source)
		return Up_ReportBadParam(Up_SiteStrings, "U_Pstrcpy");
	// Copies the length byte plus that many bytes, so destination needs source[0] + 1 bytes.
	std::memmove(destination, source, (size_t)source[0] + 1);
	return VT_ErrNone;
}

ErrCode U_Pstrcat(unsigned char *destination, const unsigned char *source)
{
	if (!destination || !source)
		return Up_ReportBadParam(Up_SiteStrings, "U_Pstrcat");
	// Appends only enough to bring the length to 255 and drops the rest; for example, length 250
	// plus 10 appends 5.
	const size_t room = 255 - (size_t)destination[0];
	const size_t added = source[0] < room ? source[0] : room;
	std::memmove(destination + 1 + destination[0], source + 1, added);
	destination[0] = (unsigned char)(destination[0] + added);
	return VT_ErrNone;
}

uint32_t U_LongSwap(uint32_t value)
{
	return Reversed(value);
}

uint16_t U_ShortSwap(uint16_t value)
{
	return Reversed(value);
}

double U_FpLongSwap(double value)
{
	return Reversed(value);
}

float U_FpShortSwap(float value)
{
	return Reversed(value);
}
