/*
 * Tests U_FormatNum's flags, width and decimals, its parameter checks and its widest output,
 * U_DeInternationalizeNum on full-width text of a double-byte script, and the locale's decimal and
 * thousands characters, which are read at U_Birth. Format wraps one call in a std::string and
 * fails the expectation on any nonzero answer. The locale test switches LC_NUMERIC before birth.
 * Its TearDown sets the C locale again, repeats the birth and checks the decimal dot is back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "EMUL.h"
#include "U.h"
#include "VT_TestSupport.h"

namespace {

using vt_test::MessageCapture;

std::string Format(double value, uint8_t flags, int32_t width, int32_t decimals)
{
	char text[U_NUM_TEXT_SIZE];
	EXPECT_EQ(U_FormatNum(value, flags, width, decimals, text), 0);
	return text;
}

TEST(FormatNum, FlagsWidthAndDecimals)
{
	struct Case {
		double value;
		uint8_t flags;
		int32_t width;
		int32_t decimals;
		const char *text;
	};
	// Width counts integer digits and pads with zeros unless U_NumPadSpaces is set, and grouping
	// groups the padding zeros too ('00,007'). The plus sign wins over the space sign, and -0
	// prints unsigned. Huge values, or too many decimals, switch to exponent form, which ignores
	// width, grouping and trimming. Infinity and NaN print as inf and nan.
	const Case cases[] = {
		{1234.5, U_NumGroup | U_NumKeepDotComma, 0, 2, "1,234.50"},
		{1234.5, U_NumGroup | U_NumKeepDotComma | U_NumTrimZeros, 0, 2, "1,234.5"},
		{1234567, U_NumGroup | U_NumKeepDotComma, 0, 0, "1,234,567"},
		{123, U_NumGroup, 0, 0, "123"},
		{7, 0, 3, 0, "007"},
		{7, U_NumPadSpaces, 3, 0, "  7"},
		{7, U_NumGroup, 5, 0, "00,007"},
		{7, U_NumGroup | U_NumPadSpaces, 5, 0, "    7"},
		{-7, 0, 3, 1, "-007.0"},
		{-2, U_NumPlusSign, 0, 0, "-2"},
		{2, U_NumPlusSign, 0, 0, "+2"},
		{2, U_NumSpaceSign, 0, 0, " 2"},
		{2, U_NumPlusSign | U_NumSpaceSign, 0, 0, "+2"},
		{0, U_NumPlusSign, 0, 0, "+0"},
		{-0.0, 0, 0, 1, "0.0"},
		{2.5, U_NumTrimZeros, 0, 3, "2.5"},
		{2.0, U_NumTrimZeros, 0, 3, "2"},
		{100, U_NumTrimZeros, 0, 0, "100"},
		{0.125, 0, 0, 2, "0.12"},
		{1e30, 0, 0, 2, "1.000000e+30"},
		{-1e30, U_NumTrimZeros | U_NumGroup, 8, 2, "-1.000000e+30"},
		{0.5, 0, 0, 30, "5.000000e-01"},
		{INFINITY, U_NumPlusSign, 5, 1, "+inf"},
		{NAN, 0, 5, 1, "nan"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Format(c.value, c.flags, c.width, c.decimals), c.text)
			<< c.value << " flags " << (int)c.flags << " width " << c.width << " decimals " << c.decimals;
}

TEST(FormatNum, BadParametersLeaveAnEmptyText)
{
	MessageCapture messages;
	messages.Install();
	// Each refusal empties the text when one is given and shows one message: six calls give six
	// messages.
	char text[U_NUM_TEXT_SIZE] = "junk";
	EXPECT_EQ(U_FormatNum(1, 0, -1, 0, text), VT_ErrBadParam);
	EXPECT_STREQ(text, "");
	EXPECT_EQ(U_FormatNum(1, 0, U_NUM_MAX_WIDTH + 1, 0, text), VT_ErrBadParam);
	EXPECT_EQ(U_FormatNum(1, 0, 0, -1, text), VT_ErrBadParam);
	EXPECT_EQ(U_FormatNum(1, 0, 0, 0, nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_InternationalizeNum(nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_DeInternationalizeNum(nullptr), VT_ErrBadParam);
	EXPECT_EQ(messages.shown.size(), 6u);
}

TEST(FormatNum, WidestFormFits)
{
	// The widest case here, a 13-digit negative number with grouping, the largest width and nine
	// decimals, must fit U_NUM_TEXT_SIZE with its terminator.
	const std::string text = Format(-1234567890123.0, U_NumGroup, U_NUM_MAX_WIDTH, 9);
	EXPECT_LT(text.size(), (size_t)U_NUM_TEXT_SIZE);
	EXPECT_EQ(text.front(), '-');
}

TEST(DeInternationalizeNum, FullWidthCharactersOfADoubleByteScript)
{
	struct Case {
		const char *text;
		const char *expected;
	};
	// Each expected string is what the conversion must leave. The fifth case's leading pair is
	// kept unchanged, and plain ASCII passes through.
	const Case cases[] = {
		{"\x82\x50\x81\x44\x82\x54", "1.5"},
		{"\x81\x7C\x82\x58\x81\x42\x82\x4F\x82\x64\x81\x7B\x82\x51", "-9.0E+2"},
		{"\x82\x85\x81\x40\x81\x46\x81\x47", "e :;"},
		{"\x82\xA0\x81\x60", "@@"},
		{"\x88\x9F" "1", "\x88\x9F" "1"},
		{"1.5", "1.5"},
	};
	EMUL_SetDoubleByteScript(1);
	for (const Case &c : cases) {
		char text[32];
		// The conversion works in place, so each case is copied into a writable buffer first.
		std::snprintf(text, sizeof text, "%s", c.text);
		EXPECT_EQ(U_DeInternationalizeNum(text), 0);
		EXPECT_STREQ(text, c.expected);
	}
	EMUL_SetDoubleByteScript(0);

	// With the double-byte script switched off, the same bytes are not converted.
	char text[] = "\x82\x50";
	U_DeInternationalizeNum(text);
	EXPECT_STREQ(text, "\x82\x50") << "no conversion in a single-byte script";
}

/* ---- locale characters ------------------------------------------------------------------------
 * The characters are read at U_Birth; a locale with ',' as decimal character is needed. */

class CommaLocaleTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		messages.Install();
		// Tries a few common names for a decimal-comma locale and keeps the first that setlocale
		// accepts. Without one the test is skipped before birth, and TearDown then leaves U alone.
		for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
			if (std::setlocale(LC_NUMERIC, name)) {
				found_ = true;
				break;
			}
		}
		if (!found_)
			GTEST_SKIP() << "no locale with a decimal comma is installed";
		ASSERT_EQ(U_Birth("Vantor test", 0), 0);
	}
	void TearDown() override
	{
		if (!found_)
			return;
		std::setlocale(LC_NUMERIC, "C");
		EXPECT_EQ(U_Death(), 0);
		ASSERT_EQ(U_Birth("Vantor test", 0), 0);
		EXPECT_EQ(U_DecimalChar(), '.');
		EXPECT_EQ(U_Death(), 0);
	}
	MessageCapture messages;
	bool found_ = false;
};

TEST_F(CommaLocaleTest, NumbersUseTheLocaleCharactersBothWays)
{
	// Formatting uses the locale characters unless U_NumKeepDotComma is set, and
	// U_DeInternationalizeNum turns locale text back into dot-and-comma form. U_ScanNum reads the
	// locale form by default and the dot form with U_NumKeepDotComma. The ^F1 directive of
	// U_SubString gives 2,25 for 2.25.
	EXPECT_EQ(U_DecimalChar(), ',');
	EXPECT_NE(U_ThousandsChar(), ',');
	EXPECT_EQ(Format(0.5, 0, 0, 1), "0,5");
	const std::string grouped = Format(1234.5, U_NumGroup, 0, 1);
	EXPECT_EQ(grouped, std::string("1") + U_ThousandsChar() + "234,5");
	EXPECT_EQ(Format(1234.5, U_NumGroup | U_NumKeepDotComma, 0, 1), "1,234.5");

	char text[U_NUM_TEXT_SIZE];
	std::snprintf(text, sizeof text, "%s", grouped.c_str());
	ASSERT_EQ(U_DeInternationalizeNum(text), 0);
	EXPECT_STREQ(text, "1,234.5");

	double value = 0;
	EXPECT_EQ(U_ScanNum("0,5", 0, &value), 0);
	EXPECT_EQ(value, 0.5);
	EXPECT_EQ(U_ScanNum("0.5", U_NumKeepDotComma, &value), 0);
	EXPECT_EQ(value, 0.5) << "reading ignores the C locale";

	char sub[64];
	ASSERT_EQ(U_SubString(sub, 0, "^F1 s", 2.25), 0);
	EXPECT_STREQ(sub, "2,25 s");
}

} // namespace
