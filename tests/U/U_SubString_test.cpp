/*
 * Tests the template filler U_SubString and the in-place cutter U_TruncateString. Tags such as ^1,
 * ^L1 and ^F1 take the matching argument as text, as an integer or as a floating number. Limits
 * count the terminator. While EMUL_SetDoubleByteScript is on, neither function splits a two-byte
 * character. That switch is global, so each test that turns it on turns it off again before it
 * ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "EMUL.h"
#include "U.h"
#include "VT_TestSupport.h"

namespace {

using vt_test::MessageCapture;

// ASSERT macros cannot be used in a function that returns a value, so the status is checked with
// EXPECT_EQ and the filled text is returned.
std::string Fill(int32_t maxLen, const char *templateText, const char *a, const char *b)
{
	char out[U_SUBSTRING_WORK_SIZE];
	EXPECT_EQ(U_SubString(out, maxLen, templateText, a, b), 0);
	return out;
}

TEST(SubString, StringArgumentsFillTheirTags)
{
	struct Case {
		const char *templateText;
		const char *a;
		const char *b;
		const char *expected;
	};
	// A null argument fills its tag with nothing. In "^^1" the first caret stays as text and the
	// tag after it is filled.
	const Case cases[] = {
		{"^1 and ^2", "a", "b", "a and b"},
		{"^2 before ^1", "a", "b", "b before a"},
		{"no tags", "a", "b", "no tags"},
		{"^1^1", "x", "y", "x^1"},                       /* only the first occurrence */
		{"^1 skips ^3", "a", "b", "a skips ^3"},         /* no tag 2: substitution stops */
		{"file ^1 at ^2", "a^2b", "end", "file a^2b at end"}, /* tags in arguments stay */
		{"^1.", nullptr, "b", "."},
		{"", "a", "b", ""},
		{"^^1", "x", "y", "^x"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Fill(0, c.templateText, c.a, c.b), c.expected) << c.templateText;
}

TEST(SubString, IntegerAndFloatingArguments)
{
	char out[U_SUBSTRING_WORK_SIZE];
	ASSERT_EQ(U_SubString(out, 0, "^L1 items", (int32_t)42), 0);
	EXPECT_STREQ(out, "42 items");
	ASSERT_EQ(U_SubString(out, 0, "^L1 of ^2 at ^F3", (int32_t)-3, "frames", 1.5), 0);
	EXPECT_STREQ(out, "-3 of frames at 1.5");
	ASSERT_EQ(U_SubString(out, 0, "^F1|^F2|^F3", 2.0, 1.0 / 3.0, -0.25), 0);
	EXPECT_STREQ(out, "2|0.333333|-0.25");
	ASSERT_EQ(U_SubString(out, 0, "^1 and ^L1", "text", (int32_t)5), 0);
	EXPECT_STREQ(out, "text and ^L1") << "^1 wins over ^L1 for argument 1";
}

TEST(SubString, LimitsCutWithoutSplittingACharacter)
{
	// A limit of 5 leaves room for 4 characters and the terminator; a limit of 1 leaves only the
	// terminator.
	EXPECT_EQ(Fill(5, "^1", "abcdefgh", ""), "abcd");
	EXPECT_EQ(Fill(1, "^1", "abcdefgh", ""), "");
	const std::string longArgument(3000, 'z');
	// A limit of 0 caps the result at 1023 characters here: "<" plus 1022 of the 3000 'z's, with
	// the closing '>' dropped.
	EXPECT_EQ(Fill(0, "<^1>", longArgument.c_str(), ""), "<" + std::string(1022, 'z'));

	EMUL_SetDoubleByteScript(1);
	// A limit of 4 allows 3 bytes, but the third would be the first half of the \x82\xA0
	// character, so only "ab" remains.
	EXPECT_EQ(Fill(4, "ab\x82\xA0" "c", "", ""), "ab");
	EXPECT_EQ(Fill(0, "\x82^1", "x", ""), "\x82^1") << "the caret is the second byte of a character";
	EMUL_SetDoubleByteScript(0);
}

TEST(SubString, BadParameters)
{
	MessageCapture messages;
	messages.Install();
	char out[8] = "junk";
	EXPECT_EQ(U_SubString(out, 0, nullptr), VT_ErrBadParam);
	// A null template still empties the output before the call fails.
	EXPECT_STREQ(out, "");
	EXPECT_EQ(U_SubString(nullptr, 0, "x"), VT_ErrBadParam);
	EXPECT_EQ(U_SubString(out, -1, "x"), VT_ErrBadParam);
	EXPECT_EQ(messages.shown.size(), 3u);
}

TEST(TruncateString, CutsAtCharacterBoundaries)
{
	struct Case {
		bool doubleByte;
		const char *text;
		int32_t length;
		const char *expected;
	};
	// In single-byte mode a cut takes the bytes as they are; in double-byte mode a length of 3 on
	// two two-byte characters keeps only the first one.
	const Case cases[] = {
		{false, "abcdef", 3, "abc"},
		{false, "abc", 3, "abc"},
		{false, "abc", 10, "abc"},
		{false, "abc", 0, ""},
		{false, "ab\x82\xA0", 3, "ab\x82"},
		{true, "ab\x82\xA0", 3, "ab"},
		{true, "ab\x82\xA0" "c", 4, "ab\x82\xA0"},
		{true, "\x82\xA0\x82\xA0", 3, "\x82\xA0"},
	};
	for (const Case &c : cases) {
		EMUL_SetDoubleByteScript(c.doubleByte);
		char text[32];
		// The cut happens in place, so the literal is first copied into a writable buffer.
		std::snprintf(text, sizeof text, "%s", c.text);
		EXPECT_EQ(U_TruncateString(c.length, text), 0);
		EXPECT_STREQ(text, c.expected) << c.text << " at " << c.length;
	}
	EMUL_SetDoubleByteScript(0);
}

} // namespace
