#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "VT_TestSupport.h"

using ::testing::HasSubstr;

static bool operator==(const M_Ratio &a, const M_Ratio &b)
{
	return a.value == b.value && a.scale == b.scale;
}

static void PrintTo(const M_Ratio &r, std::ostream *os)
{
	*os << r.value << "/" << r.scale;
}

namespace {

using MFpLong2Ratio = vt_test::LibraryTest;

TEST_F(MFpLong2Ratio, BestApproximationWithinTheScaleLimit)
{
	struct Case {
		double x;
		M_Ratio expected;
	} const cases[] = {
		{0.0, {0, 1}},
		{-0.0, {0, 1}},
		{1.0 / 3, {1, 3}},
		{-1.0 / 3, {-1, 3}},
		{29.97, {2997, 100}},
		{0.1, {1, 10}},
		{0.7, {7, 10}},
		{1000.5, {2001, 2}},
		{1e8 / 3, {100000000, 3}},
		/* the closest with a scale of at most 2^30 and a value that fits 32 bits */
		{M_PI, {1881244168, 598818617}},
		{-M_E, {-1032595833, 379870778}},
		{1e-9, {1, 1000000000}},
		/* a semiconvergent: 2147483647/2 is closer than 1073741823/1 */
		{1073741823.4, {2147483647, 2}},
		{536870912.5, {1073741825, 2}},
		/* below 2^-31 nothing beats 0/1; just above it 1/2^30 does */
		{3e-10, {0, 1}},
		{-3e-10, {0, 1}},
		{1e-12, {0, 1}},
		{5e-10, {1, 0x40000000}},
		{-5e-10, {-1, 0x40000000}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x);
		M_Ratio out = {7, 7};
		uint8_t outOfRange = 2;
		ASSERT_EQ(M_FpLong2Ratio(c.x, &out, &outOfRange), VT_ErrNone);
		EXPECT_EQ(out, c.expected);
		EXPECT_EQ(outOfRange, 0);
	}
	EXPECT_TRUE(messages.logged.empty());
}

/* Every magnitude in [2^30, 2^31) whose nearest integer fits 32 bits becomes that integer over 1;
 * none saturates at 2^30. */
TEST_F(MFpLong2Ratio, LargeMagnitudesRoundToWholeNumbers)
{
	struct Case {
		double x;
		int32_t value;
	} const cases[] = {
		{1073741824.0, 1 << 30},
		{1073741824.4, 1 << 30},
		{1500000000.0, 1500000000},
		{1500000000.5, 1500000001},
		{-1073741824.5, -(1 << 30)},
		{2147483647.0, INT32_MAX},
		{2147483647.4, INT32_MAX},
		{-2147483647.0, -INT32_MAX},
		{-2147483647.6, INT32_MIN},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::fixed << c.x);
		M_Ratio out;
		uint8_t outOfRange = 2;
		ASSERT_EQ(M_FpLong2Ratio(c.x, &out, &outOfRange), VT_ErrNone);
		EXPECT_EQ(out, (M_Ratio{c.value, 1}));
		EXPECT_EQ(outOfRange, 0);
	}
}

TEST_F(MFpLong2Ratio, MagnitudesThatDoNotFitAreOutOfRange)
{
	const double cases[] = {
		2147483647.6, /* rounds to 2^31 */
		2147483648.0,
		-2147483648.0, /* binary exponent 32 */
		1e10,
		std::numeric_limits<double>::infinity(),
		-std::numeric_limits<double>::infinity(),
		std::numeric_limits<double>::quiet_NaN(),
	};
	for (double x : cases) {
		SCOPED_TRACE(testing::Message() << std::fixed << x);
		M_Ratio out = {7, 7};
		uint8_t outOfRange = 0;
		EXPECT_EQ(M_FpLong2Ratio(x, &out, &outOfRange), VT_ErrNone);
		EXPECT_EQ(outOfRange, 1);
		EXPECT_EQ(out, (M_Ratio{0, 0}));
	}
	EXPECT_TRUE(messages.logged.empty());

	/* without the out-of-range byte the overflow is reported */
	M_Ratio out;
	EXPECT_EQ(M_FpLong2Ratio(1e10, &out, nullptr), M_ErrOverflow);
	ASSERT_EQ(messages.logged.size(), 1u);
	EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgM, 0x1C));
	EXPECT_THAT(messages.logged[0].text, HasSubstr("overflow converting double to ratio."));

	messages.Clear();
	EXPECT_EQ(M_FpLong2Ratio(0.5, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(messages.logged.size(), 1u);
}

/* The result is never farther from x than the nearest point of the finest grid 1/n whose values
 * still fit 32 bits (n at most 2^30). */
TEST_F(MFpLong2Ratio, ErrorStaysWithinTheFinestGrid)
{
	for (double x = -1000.0; x < 1000.0; x += 0.7390851332151607) {
		M_Ratio out;
		uint8_t outOfRange = 0;
		ASSERT_EQ(M_FpLong2Ratio(x, &out, &outOfRange), VT_ErrNone);
		ASSERT_LE(out.scale, 0x40000000u);
		const double grid = std::fmin(0x40000000, std::floor(INT32_MAX / (std::fabs(x) + 1)));
		EXPECT_LE(std::fabs((double)out.value / out.scale - x), 0.5 / grid) << x;
	}
}

} // namespace
