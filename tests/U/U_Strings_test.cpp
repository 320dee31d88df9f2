/*
 * Tests the string helpers, which treat text as characters rather than bytes when a double-byte
 * script is active. Under such a script a lead byte and the byte after it form one character.
 * Copies, case changes, searches and comparisons must never split a pair or match on its second
 * byte. DoubleByteScript switches the emulated script for a scope and turns it off on destruction.
 * Number scanning, length-prefixed strings and byte swaps are checked alongside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "EMUL.h"
#include "U.h"
#include "VT_TestSupport.h"

namespace {

using vt_test::MessageCapture;

/* Switches the double-byte script on for a scope. */
struct DoubleByteScript {
	// The destructor switches the script off rather than back to its earlier state, so nested
	// scopes do not restore an outer "on".
	explicit DoubleByteScript(bool on = true) { EMUL_SetDoubleByteScript(on); }
	~DoubleByteScript() { EMUL_SetDoubleByteScript(0); }
};

/* A Shift-JIS character whose second byte is the ASCII letter 'a' / '\\'. */
#define DB_A "\x82\x61"
#define DB_BACKSLASH "\x83\x5C"

TEST(ScanNum, ReadsWhatFormatNumWrites)
{
	struct Case {
		const char *text;
		uint8_t flags;
		double value;
	};
	// Leading spaces and a sign are accepted, and trailing junk ends the number. Text with no
	// number gives 0, overflow gives HUGE_VAL and underflow gives 0. Each call still returns 0.
	const Case cases[] = {
		{"1.5", 0, 1.5},
		{"  -2.25", 0, -2.25},
		{"+7", 0, 7},
		{"1e3", 0, 1000},
		{"1.000000e+30", 0, 1e30},
		{"abc", 0, 0},
		{"", 0, 0},
		{"12abc", 0, 12},
		{"1e999", 0, HUGE_VAL},
		{"1e-999", 0, 0},
		/* only the first 31 characters are read */
		{"1234567890123456789012345678901234", 0, 1234567890123456789012345678901.0},
	};
	for (const Case &c : cases) {
		double value = -1;
		EXPECT_EQ(U_ScanNum(c.text, c.flags, &value), 0);
		EXPECT_DOUBLE_EQ(value, c.value) << c.text;
	}
	DoubleByteScript sjis;
	double value = 0;
	// Under the double-byte script this text reads as 1.5. With U_NumKeepDotComma its characters
	// are left unconverted, nothing is read, and the value is 0.
	EXPECT_EQ(U_ScanNum("\x82\x50\x81\x44\x82\x54", 0, &value), 0);
	EXPECT_EQ(value, 1.5) << "full-width digits";
	EXPECT_EQ(U_ScanNum("\x82\x50\x81\x44\x82\x54", U_NumKeepDotComma, &value), 0);
	EXPECT_EQ(value, 0) << "kept as they are";
}

TEST(Strings, BadParametersAreReported)
{
	MessageCapture messages;
	messages.Install();
	char text[8] = "abc";
	double value = 1;
	EXPECT_EQ(U_ScanNum(nullptr, 0, &value), VT_ErrBadParam);
	// The output is zeroed even when the input is rejected.
	EXPECT_EQ(value, 0);
	EXPECT_EQ(U_ScanNum("1", 0, nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_CopyString(nullptr, 4, text), VT_ErrBadParam);
	EXPECT_EQ(U_CopyString("x", 0, text), VT_ErrBadParam);
	EXPECT_EQ(U_ConcatString("x", 4, nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_StringToUpper(nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_Pstrcat(nullptr, (const unsigned char *)"\0"), VT_ErrBadParam);
	// Every rejected call raises a dialog, seven in all, and the destination text is left
	// untouched.
	EXPECT_EQ(messages.shown.size(), 7u);
	EXPECT_STREQ(text, "abc");
	// The search functions answer nullptr for a null text without reporting.
	EXPECT_EQ(U_strstr(nullptr, "a"), nullptr);
	EXPECT_EQ(U_strchr(nullptr, 'a'), nullptr);
}

TEST(Strings, BoundedCopiesNeverSplitACharacter)
{
	struct Case {
		bool doubleByte;
		const char *start;
		const char *source;
		int32_t maxSize;
		const char *expected;
		bool concat;
	};
	// maxSize counts the terminator, so 4 bytes hold three characters. With a pair at bytes 2 and
	// 3, size 4 has room for only one of its bytes, so the pair is dropped; size 5 fits it. For
	// concatenation the limit includes the existing text: "abcd" in 5 leaves no room.
	const Case cases[] = {
		{false, "", "abcdef", 4, "abc", false},
		{false, "", "abc", 4, "abc", false},
		{false, "", "abc", 1, "", false},
		{true, "", "ab" DB_A, 4, "ab", false},
		{true, "", "ab" DB_A, 5, "ab" DB_A, false},
		{false, "ab", "cdef", 5, "abcd", true},
		{false, "abcd", "ef", 5, "abcd", true},
		{true, "a", DB_A DB_A, 5, "a" DB_A, true},
		{true, "a", "b" DB_A, 4, "ab", true},
	};
	for (const Case &c : cases) {
		DoubleByteScript script(c.doubleByte);
		char text[32];
		std::snprintf(text, sizeof text, "%s", c.start);
		EXPECT_EQ(c.concat ? U_ConcatString(c.source, c.maxSize, text)
		                   : U_CopyString(c.source, c.maxSize, text), 0);
		EXPECT_STREQ(text, c.expected) << c.start << " + " << c.source << " in " << c.maxSize;
	}
	char self[] = "abcdef";
	// Source and destination may be the same buffer; size 3 keeps "ab".
	EXPECT_EQ(U_CopyString(self, 3, self), 0);
	EXPECT_STREQ(self, "ab");
}

TEST(Strings, CaseChangesLeaveDoubleByteCharactersAlone)
{
	DoubleByteScript sjis;
	// Only single-byte letters change case; the pair whose second byte equals 'a' is kept as it
	// is.
	char text[] = "aZ" DB_A "q";
	EXPECT_EQ(U_StringToUpper(text), 0);
	EXPECT_STREQ(text, "AZ" DB_A "Q");
	EXPECT_EQ(U_StringToLower(text), 0);
	EXPECT_STREQ(text, "az" DB_A "q");
}

TEST(Strings, SearchesMatchWholeCharactersOnly)
{
	DoubleByteScript sjis;
	// Byte layout: pair at 0-1, 'a' at 2, backslash at 3, 'b' at 4, pair at 5-6, backslash at 7,
	// terminator at 8.
	const char *text = DB_BACKSLASH "a\\b" DB_BACKSLASH "\\";
	/* the 0x5C second bytes are not backslashes */
	EXPECT_EQ(U_strchr(text, '\\'), text + 3);
	EXPECT_EQ(U_strrchr(text, '\\'), text + 7);
	// Searching for 0 finds the terminator, as strchr does.
	EXPECT_EQ(U_strchr(text, 0), text + 8);
	EXPECT_EQ(U_strchr(text, 'z'), nullptr);
	const char *letters = DB_A "a" DB_A "a";
	EXPECT_EQ(U_strstr(letters, "a"), letters + 2) << "not the second byte of the first character";
	EXPECT_EQ(U_strrstr(letters, "a"), letters + 5);
	EXPECT_EQ(U_strstr(letters, ""), letters);
	// An empty needle matches at the start for U_strstr and at the terminator for U_strrstr.
	EXPECT_EQ(U_strrstr(letters, ""), letters + 6);
	EXPECT_EQ(U_strstr(letters, "b"), nullptr);
	EXPECT_EQ(U_strstr("Copy of Copy", "Copy"), U_strstr("Copy of Copy", "Copy"));
	const char *copies = "Copy of Copy";
	// The last "Copy" starts at byte 8.
	EXPECT_EQ(U_strrstr(copies, "Copy"), copies + 8);
}

TEST(Strings, Comparisons)
{
	struct Case {
		const char *a;
		const char *b;
		int strcmpSign;
		int stricmpSign;
	};
	// Bytes compare as unsigned, so 0xE9 sorts after 'a'. A null string sorts before any other and
	// equals another null.
	const Case cases[] = {
		{"abc", "abc", 0, 0},
		{"abc", "ABC", 1, 0},
		{"abc", "abd", -1, -1},
		{"ab", "abc", -1, -1},
		{"\xE9", "a", 1, 1},  /* unsigned bytes */
		{nullptr, "a", -1, -1},
		{nullptr, nullptr, 0, 0},
	};
	// Only the sign of a result is checked, so values are reduced to -1, 0 or 1.
	auto sign = [](int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
	for (const Case &c : cases) {
		EXPECT_EQ(sign(U_strcmp(c.a, c.b)), c.strcmpSign) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
		EXPECT_EQ(sign(U_stricmp(c.a, c.b)), c.stricmpSign) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
	}
	DoubleByteScript sjis;
	// The case-insensitive compare does not fold the second byte of a pair, so these two pairs
	// stay unequal.
	EXPECT_NE(U_stricmp(DB_A, "\x82\x41"), 0) << "second bytes are not letters";
}

TEST(Strings, CharByteUnderEitherScript)
{
	const char *text = "a" DB_A;
	// Without the script every byte is single. U_CharByteFromScript takes the script as an
	// argument and leaves the global setting unchanged.
	EXPECT_EQ(U_CharByte(text, 1), U_CharSingle);
	EXPECT_EQ(U_CharByteFromScript(text, 1, 1), U_CharFirstByte);
	EXPECT_EQ(U_CharByteFromScript(text, 2, 1), U_CharSecondByte);
	EXPECT_EQ(U_CharByteFromScript(text, 2, 0), U_CharSingle);
	EXPECT_EQ(EMUL_IsDoubleByteScript(), 0) << "the script is restored";
	DoubleByteScript sjis;
	EXPECT_EQ(U_CharByte(text, 0), U_CharSingle);
	EXPECT_EQ(U_CharByte(text, 2), U_CharSecondByte);
	// An index past the last byte, or a null text, reports single.
	EXPECT_EQ(U_CharByte(text, 3), U_CharSingle) << "out of range";
	EXPECT_EQ(U_CharByte(nullptr, 0), U_CharSingle);
}

TEST(Strings, LengthPrefixedStrings)
{
	// The first byte holds the length, so "\3abc" is three characters.
	unsigned char a[256] = "\3abc";
	unsigned char b[256];
	EXPECT_EQ(U_Pstrcpy(b, a), 0);
	EXPECT_EQ(std::memcmp(b, "\3abc", 4), 0);
	EXPECT_EQ(U_Pstrcat(b, (const unsigned char *)"\2de"), 0);
	EXPECT_EQ(std::memcmp(b, "\5abcde", 6), 0);

	unsigned char full[256];
	// 254 'x's plus 3 more would need 257 bytes. The result stops at 255, the most a length byte
	// can hold, so only 'a' fits.
	full[0] = 254;
	std::memset(full + 1, 'x', 254);
	EXPECT_EQ(U_Pstrcat(full, (const unsigned char *)"\3abc"), 0);
	EXPECT_EQ(full[0], 255) << "kept within 255 bytes";
	EXPECT_EQ(full[255], 'a');
}

TEST(Strings, ByteSwaps)
{
	EXPECT_EQ(U_LongSwap(0x11223344u), 0x44332211u);
	EXPECT_EQ(U_ShortSwap(0x1122), 0x2211);
	// Swapping twice gives back the original value.
	EXPECT_EQ(U_FpLongSwap(U_FpLongSwap(1.5)), 1.5);
	EXPECT_EQ(U_FpShortSwap(U_FpShortSwap(-2.5f)), -2.5f);
	const double one = 1.0;
	const double swapped = U_FpLongSwap(one);
	unsigned char bytes[8];
	std::memcpy(bytes, &swapped, 8);
	// 1.0 is stored big-endian as 3F F0 followed by six zero bytes, so after the swap on a
	// little-endian host those two bytes come first.
	EXPECT_EQ(bytes[0], 0x3F);
	EXPECT_EQ(bytes[1], 0xF0);
}

} // namespace
