/*
 * Runs the two character cleaners, STR_MakeDBCSSafeStr and STR_CleanTo7BitOnly, over a table of
 * inputs. For each row it checks the output string, the changed count and that the byte at dstSize
 * is left alone. A second test checks which parameters are refused. Each row sets the emulated
 * double-byte script, and the table test switches it off again at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EMUL.h"
#include "STR.h"
#include "VT_TestSupport.h"

namespace {

// One row: sevenBit picks STR_CleanTo7BitOnly, and only that cleaner takes replacement. dstSize
// bounds the output including its terminator, so "abcdef" into 4 gives "abc".
struct CleanCase {
	bool sevenBit;
	bool doubleByte;
	const char *src;
	char replacement;
	int32_t dstSize;
	const char *expected;
	int32_t changed;
};

// A multi-byte substitute is written whole or not at all, and output stops where it does not fit:
// "ab" plus "(C)" needs 6 bytes, so size 5 gives "ab". A zero replacement leaves unlisted high
// bytes unchanged.
const CleanCase kCases[] = {
	{false, false, "", 0, 8, "", 0},
	{false, false, "plain", 0, 16, "plain", 0},
	{false, false, "\x99\xA9\xB0\xB7\xBC", 0, 32, "TM(C)dgr*d", 1},
	{false, false, "caf\xE9", 0, 16, "caf\xE9", 0},
	{false, false, "ab\xA9", 0, 5, "ab", 0},      /* "(C)" does not fit: output stops */
	{false, false, "ab\xA9", 0, 6, "ab(C)", 1},
	{false, false, "abcdef", 0, 4, "abc", 0},
	{false, false, "abc", 0, 1, "", 0},
	{true, false, "caf\xE9 \xA9", '?', 16, "caf? (C)", 1},
	{true, false, "caf\xE9", 0, 16, "caf\xE9", 0},   /* no replacement character: kept */
	{true, false, "\x82\xA0", '?', 16, "??", 1},    /* single-byte script: two bytes */
	{true, true, "\x82\xA0x", '?', 16, "?x", 1},    /* double-byte script: one character */
	{true, true, "x\x82", '?', 16, "x?", 1},        /* a lead byte at the end stands alone */
	{false, true, "\x82\xA0", 0, 16, "\x82\xA0", 0},
	{true, false, "\x99", '?', 16, "TM", 1},
};

TEST(CharacterCleaning, Table)
{
	for (const CleanCase &c : kCases) {
		EMUL_SetDoubleByteScript(c.doubleByte);
		char dst[64];
		// The 'Z' fill lets the check after the call see whether the byte at dstSize was
		// overwritten.
		std::memset(dst, 'Z', sizeof dst);
		// Starting at -1 makes a cleaner that never stores changed fail the comparison.
		int32_t changed = -1;
		const ErrCode err = c.sevenBit ? STR_CleanTo7BitOnly(c.src, c.replacement, c.dstSize, dst, &changed)
		                               : STR_MakeDBCSSafeStr(c.src, c.dstSize, dst, &changed);
		EXPECT_EQ(err, 0);
		EXPECT_STREQ(dst, c.expected) << c.src;
		EXPECT_EQ(changed, c.changed) << c.src;
		EXPECT_EQ(dst[c.dstSize], 'Z') << "wrote past dstSize for " << c.src;
	}
	EMUL_SetDoubleByteScript(0);
}

TEST(CharacterCleaning, BadParameters)
{
	vt_test::MessageCapture messages;
	messages.Install();
	char dst[8];
	// Starting at 1 shows that a refused call with a null source still clears changed to 0.
	int32_t changed = 1;
	EXPECT_EQ(STR_MakeDBCSSafeStr(nullptr, 8, dst, &changed), VT_ErrBadParam);
	EXPECT_EQ(changed, 0);
	// A dstSize of 0 and a null dst are refused, but a null changed pointer is accepted.
	EXPECT_EQ(STR_MakeDBCSSafeStr("x", 0, dst, nullptr), VT_ErrBadParam);
	EXPECT_EQ(STR_CleanTo7BitOnly("x", '?', 8, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(STR_MakeDBCSSafeStr("x", 8, dst, nullptr), 0);
	EXPECT_STREQ(dst, "x");
}

} // namespace
