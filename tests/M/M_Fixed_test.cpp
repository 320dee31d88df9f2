/*
 * Checks the 16.16 and 8.24 fixed-point multiply and divide routines and the 32-bit bit helpers
 * against tables of raw operands and raw expected results. Every overflow or zero-divisor row must
 * come back as the marker value. The 8.24 tests run in a fixture that captures library messages,
 * so they also require exactly one error report for each failure and none on success. The bit
 * helpers are compared with the C++20 <bit> functions over a generated set of patterns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "M_Fixed.h"
#include "VT_TestSupport.h"

using ::testing::HasSubstr;

namespace {

// The raw result that each out-of-range product or quotient in the tables must equal, named once
// so rows can list it.
constexpr M_Fixed kMarker = M_FIXED_MARKER;

// Scales by 2^16 and truncates through the cast, so Fix(1.5) is 0x18000; the tables use values
// such as 1.5 and 0.25 that come out exact. Negative values are written as -Fix(x).
constexpr M_Fixed Fix(double x)
{
	return (M_Fixed)(x * 65536.0);
}

// Scales by 2^24, so Fix24(1) is 0x1000000 and -Fix24(64) times Fix24(2) is exactly -2^31,
// INT32_MIN.
constexpr M_Fix24 Fix24(double x)
{
	return (M_Fix24)(x * 16777216.0);
}

struct BinaryCase {
	const char *what;
	int32_t a;
	int32_t b;
	int32_t expected;
};

/* ---- 16.16 -------------------------------------------------------------------------------------- */

TEST(MFixMul, ProductsKeepPrecisionWhereTheOperandsAllowAndSaturateOnOverflow)
{
	// The rows without low zeros match dropping eight fraction bits of each operand with an
	// arithmetic shift: 0x10001 >> 8 is 0x100 and 0x100 * 0x100 is 0x10000, while -0x10001 >> 8
	// floors to -0x101, giving -0x10100. In 256 * 256 the raw product 2^48 >> 16 is 2^32, which
	// wraps to 0 in 32 bits, so a sign check alone would miss it.
	const BinaryCase cases[] = {
		{"1 * 2", Fix(1), Fix(2), Fix(2)},
		{"1.5 * 1.5 (shift by the low zeros)", Fix(1.5), Fix(1.5), Fix(2.25)},
		{"-1.5 * 1.5", -Fix(1.5), Fix(1.5), -Fix(2.25)},
		{"0.5 * 0.5", Fix(0.5), Fix(0.5), Fix(0.25)},
		{"-2 * -3", -Fix(2), -Fix(3), Fix(6)},
		{"no low zeros: 8 fraction bits of each are dropped", 0x10001, 0x10001, 0x10000},
		{"dropping bits of a negative operand rounds down", -0x10001, 0x10001, -0x10100},
		{"two smallest steps underflow to 0", 1, 1, 0},
		{"zero times anything", 0, 0x7FFFFFFF, 0},
		{"anything times zero", 0x7FFFFFFF, 0, 0},
		{"-32768 * 1 is representable", INT32_MIN, Fix(1), INT32_MIN},
		{"32767 * 2 overflows", 0x7FFF0000, Fix(2), kMarker},
		{"-32768 * -1 overflows", INT32_MIN, -Fix(1), kMarker},
		{"2 * 32767.5 overflows", Fix(2), 0x7FFF8000, kMarker},
		/* These wrap to 0 in 32 bits, a value of the right sign: still an overflow. */
		{"256 * 256 overflows", Fix(256), Fix(256), kMarker},
		{"128 * 512 overflows", Fix(128), Fix(512), kMarker},
		{"-256 * 256 overflows", -Fix(256), Fix(256), kMarker},
	};
	for (const BinaryCase &c : cases)
		EXPECT_EQ(M_FixMul(c.a, c.b), c.expected) << c.what;
}

TEST(MFixDiv, QuotientsTruncateAndSaturateOnZeroDivisorsAndOverflow)
{
	// 1 / 3 is 65536 / 3 = 21845.33 raw steps, truncated to 0x5555. In the large-dividend row
	// 0x2AAA5555 is exactly 32767 / 3, so the low bit of the divisor 0x30001 plays no part; with
	// the divisor 1 all its bits are lost and the result is the marker.
	const BinaryCase cases[] = {
		{"1 / 3 truncates", Fix(1), Fix(3), 0x5555},
		{"-1 / 3 truncates toward zero", -Fix(1), Fix(3), -0x5555},
		{"1 / -2", Fix(1), -Fix(2), -Fix(0.5)},
		{"3 / 2 (dividend shifted, divisor shifted)", Fix(3), Fix(2), Fix(1.5)},
		{"small dividend: plain 16-bit shift", 1, 3, 0x5555},
		{"a large dividend costs divisor bits", 0x7FFF0000, 0x30001, 0x2AAA5555},
		{"0 / x", 0, Fix(5), 0},
		{"x / 0", Fix(1), 0, kMarker},
		{"0 / 0", 0, 0, kMarker},
		{"divisor shifted away to 0", 0x7FFF0000, 1, kMarker},
		{"32767 / 0.5 overflows", 0x7FFF0000, Fix(0.5), kMarker},
		{"-32768 / -1 overflows", INT32_MIN, -Fix(1), kMarker},
		{"-32768 / 1 is -32768", INT32_MIN, Fix(1), INT32_MIN},
	};
	for (const BinaryCase &c : cases)
		EXPECT_EQ(M_FixDiv(c.a, c.b), c.expected) << c.what;
}

/* ---- 8.24 --------------------------------------------------------------------------------------- */

class MFix24 : public vt_test::LibraryTest {
protected:
	// Requires exactly one logged message, at the given site in package M, with error severity and
	// containing text, then clears the log so the next case starts from none. A failed ASSERT
	// leaves only this helper.
	void ExpectReport(int32_t site, const char *text)
	{
		ASSERT_EQ(messages.logged.size(), 1u) << text;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgM, site));
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		messages.Clear();
	}
};

// In raw 8.24 steps, 1 times one half is half a step and rounds to 1, -1 rounds to -1, 3 times one
// half is 1.5 steps and rounds to 2, and a quarter step rounds to 0.
TEST_F(MFix24, ProductsRoundHalfAwayFromZero)
{
	const BinaryCase cases[] = {
		{"1.5 * 1.5", Fix24(1.5), Fix24(1.5), Fix24(2.25)},
		{"-1.5 * 1.5", -Fix24(1.5), Fix24(1.5), -Fix24(2.25)},
		{"half a step rounds up", 1, Fix24(0.5), 1},
		{"minus half a step rounds down", -1, Fix24(0.5), -1},
		{"one and a half steps", 3, Fix24(0.5), 2},
		{"below half a step", 1, Fix24(0.25), 0},
		{"largest value times 1", 0x7FFFFFFF, Fix24(1), 0x7FFFFFFF},
		{"-128 is representable", -Fix24(64), Fix24(2), INT32_MIN},
	};
	for (const BinaryCase &c : cases)
		EXPECT_EQ(M_Fix24Mul(c.a, c.b), c.expected) << c.what;
	// Rounding is not an error, so no row may log anything.
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(MFix24, ProductsOutsideTheRangeReportOverflow)
{
	// In the last row 0x7FFFFF80 * (1 + 2^-24) is 2147483520 + 127.99999 raw steps, which rounds
	// to 2^31, one past INT32_MAX.
	const BinaryCase cases[] = {
		{"100 * 2", Fix24(100), Fix24(2), kMarker},
		{"just above 128", 0x7FFFFFFF, 0x1000001, kMarker},
		{"-128.5 is below the range", -Fix24(64.25), Fix24(2), kMarker},
		/* Below 128, but rounds to 2^31. */
		{"rounds up out of the range", 0x7FFFFF80, 0x1000001, kMarker},
	};
	for (const BinaryCase &c : cases) {
		EXPECT_EQ(M_Fix24Mul(c.a, c.b), c.expected) << c.what;
		// Each failing row must log its own report at site 8 before the next row runs.
		ExpectReport(8, "overflow in fix24 multiply.");
	}
}

TEST_F(MFix24, RatiosRoundAndReportZeroDivisorsAndOverflow)
{
	// Integer a / b goes to 8.24 rounded to nearest: 2^24 / 3 = 5592405.33 gives 0x555555, 2 *
	// 2^24 / 3 = 11184810.67 gives 0xAAAAAB, and 255 / 2 = 127.5 gives 0x7F800000.
	const BinaryCase cases[] = {
		{"1 / 3", 1, 3, 0x555555},
		{"2 / 3 rounds up", 2, 3, 0xAAAAAB},
		{"-2 / 3 rounds away from zero", -2, 3, -0xAAAAAB},
		{"255 / 2", 255, 2, 0x7F800000},
		{"-128 / 1", -128, 1, INT32_MIN},
	};
	for (const BinaryCase &c : cases)
		EXPECT_EQ(M_Fix24Ratio(c.a, c.b), c.expected) << c.what;
	EXPECT_TRUE(messages.logged.empty());

	EXPECT_EQ(M_Fix24Ratio(1, 0), kMarker);
	ExpectReport(9, "divide by zero in fix24 divide.");
	// 128 / 1 is 2^31 raw steps, one past the top of the range; -128 above still fits.
	EXPECT_EQ(M_Fix24Ratio(128, 1), kMarker);
	ExpectReport(9, "overflow in fix24 divide.");
	EXPECT_EQ(M_Fix24Ratio(INT32_MIN, -1), kMarker);
	ExpectReport(9, "overflow in fix24 divide.");
}

/* ---- bits --------------------------------------------------------------------------------------- */

TEST(MBits, ZeroCountsAgreeWithTheStandardLibrary)
{
	/* Every single bit, every all-ones prefix and suffix, and some mixed patterns. */
	std::vector<uint32_t> values = {0, 0xFFFFFFFFu, 0x12345678u, 0x00F0F000u, 0x80000001u};
	// Shifts stay within 0..31, since shifting a 32-bit value by 32 is undefined; this yields each
	// single bit, each low run of ones, each high run of ones and each bit joined with bit 0.
	for (int bit = 0; bit < 32; ++bit) {
		values.push_back(1u << bit);
		values.push_back(0xFFFFFFFFu >> bit);
		values.push_back(0xFFFFFFFFu << bit);
		values.push_back((1u << bit) | 1u);
	}
	for (uint32_t x : values) {
		// Zero is in the set, so the helpers must give 32 for both counts and 0 bits used, as the
		// standard functions do.
		EXPECT_EQ(M_LeadingZeros(x), std::countl_zero(x)) << std::hex << x;
		EXPECT_EQ(M_TrailingZeros(x), std::countr_zero(x)) << std::hex << x;
		EXPECT_EQ(M_BitsUsed(x), std::bit_width(x)) << std::hex << x;
	}
}

TEST(MBits, PowersOfTwo)
{
	struct Case {
		uint32_t x;
		uint32_t up;
		uint32_t down;
	};
	// 0 rounds up to 1 and down to 0; above 2^31 no 32-bit power of two is larger, so rounding up
	// gives 0.
	const Case cases[] = {
		{0, 1, 0},
		{1, 1, 1},
		{2, 2, 2},
		{3, 4, 2},
		{1000, 1024, 512},
		{1024, 1024, 1024},
		{1025, 2048, 1024},
		{0x7FFFFFFFu, 0x80000000u, 0x40000000u},
		{0x80000000u, 0x80000000u, 0x80000000u},
		{0x80000001u, 0, 0x80000000u},
		{0xFFFFFFFFu, 0, 0x80000000u},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(M_RoundUpToPowerOf2(c.x), c.up) << c.x;
		EXPECT_EQ(M_RoundDownToPowerOf2(c.x), c.down) << c.x;
	}
}

} // namespace
