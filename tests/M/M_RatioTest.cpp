/*
 * Exercises the rational routines, where an M_Ratio is a signed value over an unsigned scale,
 * together with the overflow predicates, gcd, lcm and rounding helpers. Most tests are tables run
 * through one loop, checking the exact fields of each result, so an unreduced 2/4 and a reduced
 * 1/2 count as different answers. The last argument of the arithmetic calls picks the failure
 * mode. With nullptr, approximation is refused and failures are reported. M_APPROX_SILENT
 * approximates without a report. A byte pointer allows approximation when preset to
 * M_ApproxAllowed and receives the outcome. The MRatio fixture checks the message log after calls
 * and clears it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <string>

#include "VT_TestSupport.h"

using ::testing::HasSubstr;

// Compares field by field, so 2/4 and 1/2 are unequal. The tests rely on this to see whether a
// result was reduced.
static bool operator==(const M_Ratio &a, const M_Ratio &b)
{
	return a.value == b.value && a.scale == b.scale;
}

// Lets failure output print a ratio as value/scale.
static void PrintTo(const M_Ratio &r, std::ostream *os)
{
	*os << r.value << "/" << r.scale;
}

namespace {

// The failing calls below leave this in their output ratio.
constexpr M_Ratio kFailed = {0, 0};
constexpr int32_t kIntMin = INT32_MIN;

class MRatio : public vt_test::LibraryTest {
protected:
	// Requires exactly one logged message, at the given site of the M package and with the given
	// severity and text. A failed ASSERT ends only this helper. The log is then cleared for the
	// next call.
	void ExpectOneReport(int32_t site, int32_t severity, const std::string &text)
	{
		ASSERT_EQ(messages.logged.size(), 1u) << "expected: " << text;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgM, site));
		EXPECT_EQ(messages.logged[0].severity, severity);
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		messages.Clear();
	}
	void ExpectNoReport()
	{
		// The streamed text is evaluated only when the check fails, so logged[0] is read only when
		// the log is not empty.
		EXPECT_TRUE(messages.logged.empty()) << messages.logged[0].text;
		messages.Clear();
	}
};

// Used for approximated results, whose exact fields the tests leave open.
double AsDouble(const M_Ratio &r)
{
	return (double)r.value / (double)r.scale;
}

/* ---- overflow tests, gcd, lcm, rounding ---------------------------------------------------------- */

TEST(MOverflowTests, FollowTheBitCountRules)
{
	// The predicates are conservative. A true result means the operation might overflow, as the
	// rows marked "fits, but refused" show, while every false row really fits.
	struct Case {
		int32_t a, b;
		bool add, mul;
	} const cases[] = {
		{INT32_MAX, 1, true, true},          /* 31 + 1 significant bits */
		{INT32_MAX, 0, false, false},        /* 1 + 32 leading zeros */
		{kIntMin, 0, false, true},           /* conservative: 0 + 32 leading zeros */
		{kIntMin, -1, true, true},
		{kIntMin, 1, false, true},
		{-1, -1, false, false},
		{0x4000, 0xFFFF, false, false},      /* 17 + 16 leading zeros: exactly 33 */
		{0x8000, 0xFFFF, false, true},       /* fits, but refused: 16 + 16 */
		{1 << 30, 1 << 30, true, true},
		{-(1 << 30), -(1 << 30), false, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
		EXPECT_EQ(M_AddWouldOverflow(c.a, c.b) != 0, c.add);
		EXPECT_EQ(M_MulWouldOverflow(c.a, c.b) != 0, c.mul);
	}
	// Unsigned multiply is conservative in the same way: 0xFFFFFFFF by 1 and 0x10000 by 0xFFFF
	// both fit, yet both are refused.
	EXPECT_FALSE(M_UMulWouldOverflow(0xFFFF, 0xFFFF));
	EXPECT_FALSE(M_UMulWouldOverflow(0xFFFFFFFFu, 0));
	EXPECT_TRUE(M_UMulWouldOverflow(0xFFFFFFFFu, 1)); /* fits, but refused */
	EXPECT_TRUE(M_UMulWouldOverflow(0x10000, 0x10000));
	EXPECT_TRUE(M_UMulWouldOverflow(0x10000, 0xFFFF)); /* fits, but refused */
}

TEST(MGcdLcm, EuclidOnMagnitudes)
{
	EXPECT_EQ(M_UnsignedGCD(12, 18), 6u);
	// A zero second argument yields 1, while a zero first argument yields the other value, so
	// argument order matters when one of them is zero.
	EXPECT_EQ(M_UnsignedGCD(7, 0), 1u);
	EXPECT_EQ(M_UnsignedGCD(0, 7), 7u);
	EXPECT_EQ(M_UnsignedGCD(0, 0), 1u);
	EXPECT_EQ(M_SignedGCD(-12, 18), 6u);
	// The signed form works on magnitudes, so INT32_MIN gives 2^31, which needs the unsigned
	// result type.
	EXPECT_EQ(M_SignedGCD(kIntMin, kIntMin), 0x80000000u);
	EXPECT_EQ(M_UnsignedLCM(4, 6), 12u);
	// The LCM is 64 bits wide. 0xFFFFFFFF and 0xFFFFFFFE are consecutive, hence coprime, so their
	// full product comes back, and INT32_MIN with 3 gives 3 times 2^31.
	EXPECT_EQ(M_UnsignedLCM(0xFFFFFFFFu, 0xFFFFFFFEu), 0xFFFFFFFFull * 0xFFFFFFFEull);
	EXPECT_EQ(M_UnsignedLCM(0, 6), 0u);
	EXPECT_EQ(M_SignedLCM(kIntMin, 3), 0x180000000ull);
}

TEST(MRounding, HalvesOfDoublesGoUpAndHalvesOfMultiplesAwayFromZero)
{
	// Halves of doubles go toward positive infinity: 2.5 becomes 3, but -2.5 becomes -2.
	EXPECT_EQ(M_RoundDouble(2.5), 3.0);
	EXPECT_EQ(M_RoundDouble(-2.5), -2.0);
	EXPECT_EQ(M_RoundDouble(-2.6), -3.0);
	EXPECT_EQ(M_RoundDouble(2.4), 2.0);

	// Halves go away from zero, so -5 becomes -10. The sign of m is ignored and m = 0 returns x.
	// The 64-bit result can leave the int32 range: INT32_MIN becomes -2147483649, its nearest
	// multiple of 3.
	struct Case {
		int32_t x, m;
		int64_t rounded;
	} const cases[] = {
		{5, 10, 10}, {-5, 10, -10}, {4, 10, 0}, {-4, 10, 0}, {14, 10, 10}, {-16, 10, -20},
		{7, 1, 7}, {5, -10, 10}, {9, 0, 9},
		{INT32_MAX, 2, 0x80000000ll}, {kIntMin, 3, -2147483649ll},
	};
	for (const Case &c : cases)
		EXPECT_EQ(M_RoundToNearestMult(c.x, c.m), c.rounded) << c.x << " to " << c.m;
}

/* ---- the four operations ------------------------------------------------------------------------- */

using RatioOp = ErrCode (*)(const M_Ratio *, const M_Ratio *, M_Ratio *, uint8_t *);

struct OpCase {
	const char *name;
	RatioOp op;
	M_Ratio a, b;
	M_Ratio expected;
	uint8_t outcome; /* with the approximation allowed through the outcome byte */
};

TEST_F(MRatio, OperationsKeepScalesReduceOnOverflowAndApproximateLast)
{
	// 1/30 + 1/25 meet at the lcm 150 as 5/150 + 6/150 = 11/150. 2^30/2 twice overflows the value,
	// so both terms reduce to 2^29/1 and sum to 2^30/1. 2/2^30 reduces to 1/2^29 before meeting
	// 1/3, giving (2^29 + 3)/(3 * 2^29). A quotient stays unreduced (4/6), and a negative divisor
	// moves its sign into the value.
	const OpCase cases[] = {
		{"equal scales stay unreduced", M_AddRatio, {1, 30}, {1, 30}, {2, 30}, M_ApproxExact},
		{"scales meet at their lcm", M_AddRatio, {1, 30}, {1, 25}, {11, 150}, M_ApproxExact},
		{"zero takes the other's scale", M_AddRatio, {0, 7}, {3, 5}, {3, 5}, M_ApproxExact},
		{"zero on the right", M_AddRatio, {3, 5}, {0, 7}, {3, 5}, M_ApproxExact},
		{"cancelling keeps the scale", M_AddRatio, {1, 2}, {-1, 2}, {0, 2}, M_ApproxExact},
		{"equal-scale overflow reduces", M_AddRatio, {1 << 30, 2}, {1 << 30, 2}, {1 << 30, 1}, M_ApproxExact},
		{"scale overflow reduces", M_AddRatio, {2, 1u << 30}, {1, 3}, {(1 << 29) + 3, 3u << 29}, M_ApproxExact},
		{"irreducible sum is approximated", M_AddRatio, {INT32_MAX, 2}, {1, 2}, {1 << 30, 1},
		 M_ApproxApproximated},
		{"difference", M_SubRatio, {1, 30}, {1, 25}, {-1, 150}, M_ApproxExact},
		{"negating INT32_MIN after reducing", M_SubRatio, {0, 1}, {kIntMin, 2}, {1 << 30, 1}, M_ApproxExact},
		{"INT32_MIN that cannot be negated", M_SubRatio, {0, 1}, {kIntMin, 3}, {1431655765, 2},
		 M_ApproxApproximated},
		{"product unreduced", M_MulRatio, {2, 3}, {3, 4}, {6, 12}, M_ApproxExact},
		{"product after reducing", M_MulRatio, {0x40000, 0x30000}, {0x30000, 0x40000}, {1, 1}, M_ApproxExact},
		{"product after exchanging values", M_MulRatio, {0x10000, 0x10001}, {0x10001, 0x10000}, {1, 1},
		 M_ApproxExact},
		{"zero product", M_MulRatio, {0, 0xFFFFFFFFu}, {5, 7}, {0, 1}, M_ApproxExact},
		{"quotient", M_DivRatio, {1, 2}, {3, 4}, {4, 6}, M_ApproxExact},
		{"negative divisor", M_DivRatio, {1, 2}, {-3, 4}, {-4, 6}, M_ApproxExact},
		/* 1 / b has no 32-bit form, a / b has */
		{"quotient by a tiny divisor", M_DivRatio, {3, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}, {3, 1}, M_ApproxExact},
		{"large quotient", M_DivRatio, {28, 50}, {-1, 2919752915u}, {-1635061632, 1}, M_ApproxApproximated},
	};
	// (INT32_MAX + 1)/2 has no reduced int32 form, so it becomes 2^30/1, flagged approximated
	// although equal in value. INT32_MIN/3 cannot reduce, and its negation 2^31/3 is about
	// 715827882.67, stored as 1431655765/2. 28/50 divided by -1/2919752915 is about -1635061632.4.
	// Each row runs in silent mode and in byte mode, and out starts at 123/456 so a missing write
	// shows.
	for (const OpCase &c : cases) {
		SCOPED_TRACE(c.name);
		M_Ratio out = {123, 456};
		EXPECT_EQ(c.op(&c.a, &c.b, &out, M_APPROX_SILENT), VT_ErrNone);
		EXPECT_EQ(out, c.expected);

		uint8_t outcome = M_ApproxAllowed;
		out = {123, 456};
		EXPECT_EQ(c.op(&c.a, &c.b, &out, &outcome), VT_ErrNone);
		EXPECT_EQ(out, c.expected);
		EXPECT_EQ(outcome, c.outcome);
		ExpectNoReport();
	}
}

TEST_F(MRatio, OutputMayBeAnInput)
{
	M_Ratio a = {1, 30};
	const M_Ratio b = {1, 25};
	// Passing a as both an input and the output must still give 11/150.
	ASSERT_EQ(M_AddRatio(&a, &b, &a, nullptr), VT_ErrNone);
	EXPECT_EQ(a, (M_Ratio{11, 150}));
}

/* 0x7FFFFFFF * 3/7 overflows, reduces nowhere and is approximated to 920350134.43 in double
 * precision; 0x7FFFFFFF + 1 cannot even be approximated. */
TEST_F(MRatio, ApproximationFlagModes)
{
	const M_Ratio big = {INT32_MAX, 1};
	const M_Ratio threeSevenths = {3, 7};
	const M_Ratio one = {1, 1};
	M_Ratio out;

	/* null: no approximation, the overflow is reported */
	out = {1, 1};
	// With nullptr the overflow is an error: out becomes 0/0 and one report goes to site 17, the
	// multiply and divide site.
	EXPECT_EQ(M_MulRatio(&big, &threeSevenths, &out, nullptr), M_ErrOverflow);
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(17, U_SevError, "overflow in ratio multiply.");

	/* silent: approximated without a word */
	EXPECT_EQ(M_MulRatio(&big, &threeSevenths, &out, M_APPROX_SILENT), VT_ErrNone);
	// Only the value is checked, to within 0.5, since the fields of an approximation are left
	// open.
	EXPECT_NEAR(AsDouble(out), 2147483647.0 * 3 / 7, 0.5);
	ExpectNoReport();

	/* silent, but the approximation itself fails: reported */
	EXPECT_EQ(M_AddRatio(&big, &one, &out, M_APPROX_SILENT), M_ErrOverflow);
	// Silent mode does not hide a failed approximation: the add and subtract site 16 still reports
	// it.
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(16, U_SevError, "overflow in ratio addition.");

	/* byte, approximation not allowed: outcome failed, nothing reported */
	uint8_t outcome = 0;
	// A byte preset to 0 forbids approximation. The failure goes into the byte instead of the
	// return code and the log.
	out = {1, 1};
	EXPECT_EQ(M_MulRatio(&big, &threeSevenths, &out, &outcome), VT_ErrNone);
	EXPECT_EQ(outcome, M_ApproxFailed);
	EXPECT_EQ(out, kFailed);

	/* byte, allowed, but out of range */
	outcome = M_ApproxAllowed;
	// 2^31 exceeds INT32_MAX even approximately, so the outcome is failed and nothing is reported.
	EXPECT_EQ(M_AddRatio(&big, &one, &out, &outcome), VT_ErrNone);
	EXPECT_EQ(outcome, M_ApproxFailed);
	EXPECT_EQ(out, kFailed);
	ExpectNoReport();

	/* an exact result clears the byte */
	outcome = M_ApproxAllowed;
	// An exact result writes M_ApproxExact over the preset allowed value.
	EXPECT_EQ(M_AddRatio(&one, &one, &out, &outcome), VT_ErrNone);
	EXPECT_EQ(outcome, M_ApproxExact);
	EXPECT_EQ(out, (M_Ratio{2, 1}));
}

TEST_F(MRatio, ZeroScalesAndNullPointersAreReportedInEveryMode)
{
	const M_Ratio valid = {1, 2};
	const M_Ratio zeroScale = {1, 0};
	struct Case {
		RatioOp op;
		int32_t site;
		const char *text;
	} const cases[] = {
		{M_AddRatio, 16, "zero denominator in ratio addition."},
		{M_SubRatio, 16, "zero denominator in ratio subtraction."},
		{M_MulRatio, 17, "zero denominator in ratio multiply."},
		{M_DivRatio, 17, "zero denominator in ratio divide."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		uint8_t outcome = M_ApproxAllowed;
		M_Ratio out = {1, 1};
		// A zero scale fails even when approximation is allowed: the call returns an error code,
		// sets the outcome to failed, writes 0/0 and reports at the operation's site.
		EXPECT_EQ(c.op(&valid, &zeroScale, &out, &outcome), M_ErrZeroDenominator);
		EXPECT_EQ(out, kFailed);
		EXPECT_EQ(outcome, M_ApproxFailed);
		ExpectOneReport(c.site, U_SevError, c.text);

		out = {1, 1};
		// A null input is reported even in silent mode, and so is a null output in nullptr mode.
		EXPECT_EQ(c.op(nullptr, &valid, &out, M_APPROX_SILENT), VT_ErrBadParam);
		EXPECT_EQ(out, kFailed);
		ExpectOneReport(c.site, U_SevError, "null ratio pointer -- a bad parameter was passed.");
		EXPECT_EQ(c.op(&valid, &valid, nullptr, nullptr), VT_ErrBadParam);
		ExpectOneReport(c.site, U_SevError, "a bad parameter was passed");
	}
}

TEST_F(MRatio, DivisionByZeroValue)
{
	const M_Ratio a = {1, 2};
	const M_Ratio zero = {0, 5};
	M_Ratio out = {1, 1};
	// A zero value over a nonzero scale is a divide by zero, a different error from a zero scale.
	EXPECT_EQ(M_DivRatio(&a, &zero, &out, M_APPROX_SILENT), M_ErrDivideByZero);
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(17, U_SevError, "divide by zero in ratio divide.");
	// The reciprocal reports with the divide site and text.
	EXPECT_EQ(M_RecipRatio(&zero, &out, nullptr), M_ErrDivideByZero);
	ExpectOneReport(17, U_SevError, "divide by zero in ratio divide.");
}

TEST_F(MRatio, Reciprocal)
{
	struct Case {
		M_Ratio a;
		uint8_t outcome;
		M_Ratio exact;      /* when exact */
		double approximate; /* when approximated */
	} const cases[] = {
		{{-3, 4}, M_ApproxExact, {-4, 3}, 0},
		{{kIntMin, 1}, M_ApproxExact, {-1, 0x80000000u}, 0},
		{{4, 0x80000000u}, M_ApproxExact, {1 << 29, 1}, 0}, /* reduced first */
		/* scales that stay above INT32_MAX: approximated, and accurately */
		{{3, 0x80000000u}, M_ApproxApproximated, {}, 2147483648.0 / 3},
		{{-7, 0xFFFFFFFFu}, M_ApproxApproximated, {}, -4294967295.0 / 7},
		{{5, 0x80000001u}, M_ApproxApproximated, {}, 2147483649.0 / 5},
	};
	// INT32_MIN/1 becomes -1/2^31, with the sign moved into the value because the scale is
	// unsigned. 4/2^31 reduces to 1/2^29 and inverts exactly. 3/2^31 inverts to 2^31/3, whose
	// value 2^31 exceeds INT32_MAX, so it is approximated to within 0.5.
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.a.value << "/" << c.a.scale);
		uint8_t outcome = M_ApproxAllowed;
		M_Ratio out;
		ASSERT_EQ(M_RecipRatio(&c.a, &out, &outcome), VT_ErrNone);
		EXPECT_EQ(outcome, c.outcome);
		if (c.outcome == M_ApproxExact)
			EXPECT_EQ(out, c.exact);
		else
			EXPECT_NEAR(AsDouble(out), c.approximate, 0.5);
	}
	ExpectNoReport();

	/* refused where no approximation is allowed */
	const M_Ratio small = {3, 0x80000000u};
	M_Ratio out;
	// Without approximation, the same 3/2^31 is an overflow error.
	EXPECT_EQ(M_RecipRatio(&small, &out, nullptr), M_ErrOverflow);
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(17, U_SevError, "overflow in ratio divide.");

	/* 1 / (1 / 0xFFFFFFFF) does not fit 32 bits at all */
	const M_Ratio tiny = {1, 0xFFFFFFFFu};
	// The exact reciprocal 0xFFFFFFFF/1 lies beyond INT32_MAX with no approximation in range, so
	// even silent mode fails and reports.
	EXPECT_EQ(M_RecipRatio(&tiny, &out, M_APPROX_SILENT), M_ErrOverflow);
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(17, U_SevError, "overflow in ratio divide.");
}

TEST_F(MRatio, Reduce)
{
	struct Case {
		M_Ratio a, expected;
		bool changed;
	} const cases[] = {
		{{6, 4}, {3, 2}, true},
		{{-6, 4}, {-3, 2}, true},
		{{0, 7}, {0, 1}, true},
		{{0, 1}, {0, 1}, false},
		{{3, 5}, {3, 5}, false},
		{{kIntMin, 2}, {-(1 << 30), 1}, true},
		{{kIntMin, 0xFFFFFFFFu}, {kIntMin, 0xFFFFFFFFu}, false},
	};
	// changed starts at 2 so that its write is visible. 0/7 becomes 0/1, and INT32_MIN/2 becomes
	// -2^30/1. INT32_MIN/0xFFFFFFFF stays unchanged, because an odd scale shares no factor with
	// 2^31.
	for (const Case &c : cases) {
		uint8_t changed = 2;
		M_Ratio out;
		ASSERT_EQ(M_ReduceRatio(&c.a, &out, &changed), VT_ErrNone);
		EXPECT_EQ(out, c.expected);
		EXPECT_EQ(changed != 0, c.changed);
	}
	const M_Ratio zeroScale = {4, 0};
	M_Ratio out = {1, 1};
	EXPECT_EQ(M_ReduceRatio(&zeroScale, &out, nullptr), M_ErrZeroDenominator);
	EXPECT_EQ(out, kFailed);
	// Reduce reports at its own site, 0x1B.
	ExpectOneReport(0x1B, U_SevError, "zero denominator reducing ratio.");
}

/* ---- conversion ------------------------------------------------------------------------------------ */

TEST_F(MRatio, ConversionRoundsHalvesUpAndTellsExactness)
{
	struct Case {
		M_Ratio a;
		uint32_t newScale;
		M_Ratio expected;
		bool exact;
	} const cases[] = {
		{{1, 60}, 30, {1, 30}, false},
		{{-1, 60}, 30, {0, 30}, false},
		{{-3, 60}, 30, {-1, 30}, false},    /* -1.5 -> -1 */
		{{1, 2}, 4, {2, 4}, true},
		{{5, 5}, 5, {5, 5}, true},
		{{1, 3}, 10, {3, 10}, false},
		{{2, 3}, 10, {7, 10}, false},
		{{kIntMin, 1}, 1, {kIntMin, 1}, true},
		{{-1, 1}, 0x80000000u, {kIntMin, 0x80000000u}, true},
		/* both cross products are near 2^63, beyond double precision: still told exactly */
		{{INT32_MAX, 0xFFFFFFFFu}, 0xFFFFFFFDu, {INT32_MAX - 1, 0xFFFFFFFDu}, false},
	};
	// 1/60 in steps of 1/30 is half a step, which rounds up to 1/30. -1/60 gives -0.5, which
	// rounds up to 0. 2/3 in tenths is 6.67, giving 7/10, inexact. The last row is INT32_MAX *
	// 0xFFFFFFFD / 0xFFFFFFFF, only about 2.3e-10 above INT32_MAX - 1, so it rounds to INT32_MAX -
	// 1 and is inexact.
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.a.value << "/" << c.a.scale << " -> " << c.newScale);
		M_Ratio out;
		// Both bytes start at 2 so that their writes show, and M_ShortConvRatio must reach the
		// same value.
		uint8_t exact = 2, overflow = 2;
		ASSERT_EQ(M_ConvRatio(&c.a, c.newScale, &out, &exact, &overflow), VT_ErrNone);
		EXPECT_EQ(out, c.expected);
		EXPECT_EQ(exact != 0, c.exact);
		EXPECT_EQ(overflow, 0);
		int32_t value = 0;
		ASSERT_EQ(M_ShortConvRatio(c.a.value, c.a.scale, c.newScale, &value, nullptr), VT_ErrNone);
		EXPECT_EQ(value, c.expected.value);
	}
	ExpectNoReport();
}

TEST_F(MRatio, ConversionOverflowAndZeroScales)
{
	const M_Ratio big = {INT32_MAX, 1};
	M_Ratio out = {1, 1};
	uint8_t overflow = 0, exact = 1;
	// With an overflow byte, overflow is not an error: the byte is set, exact is cleared, out is
	// 0/0 and nothing is reported.
	EXPECT_EQ(M_ConvRatio(&big, 2, &out, &exact, &overflow), VT_ErrNone);
	EXPECT_EQ(overflow, 1);
	EXPECT_EQ(exact, 0);
	EXPECT_EQ(out, kFailed);
	ExpectNoReport();

	// Without the byte, overflow is an error reported at site 18. The short form uses site 19 and
	// zeroes its value.
	EXPECT_EQ(M_ConvRatio(&big, 2, &out, nullptr, nullptr), M_ErrOverflow);
	ExpectOneReport(18, U_SevError, "overflow converting ratio denominators.");
	int32_t value = 1;
	EXPECT_EQ(M_ShortConvRatio(INT32_MAX, 1, 2, &value, nullptr), M_ErrOverflow);
	EXPECT_EQ(value, 0);
	ExpectOneReport(19, U_SevError, "overflow converting ratio denominators.");

	// A zero new scale is an error even when the overflow byte is given, and the byte stays 0
	// because this is not an overflow.
	EXPECT_EQ(M_ConvRatio(&big, 0, &out, nullptr, &overflow), M_ErrZeroDenominator);
	EXPECT_EQ(overflow, 0);
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(18, U_SevError, "zero denominator converting ratio denominators.");
	EXPECT_EQ(M_ShortConvRatio(1, 0, 30, &value, nullptr), M_ErrZeroDenominator);
	ExpectOneReport(19, U_SevError, "zero denominator converting ratio denominators.");
}

/* ---- comparison and clipping ---------------------------------------------------------------------- */

int Sign(int32_t x)
{
	// Reduces a compare result to -1, 0 or 1, since only its sign is specified.
	return (x > 0) - (x < 0);
}

TEST_F(MRatio, ComparisonIsExactForEveryPair)
{
	struct Case {
		M_Ratio a, b;
		int sign;
	} const cases[] = {
		{{1, 2}, {2, 4}, 0},
		{{2, 3}, {1, 2}, 1},
		{{1, 30}, {1, 25}, -1},
		{{1, 3}, {INT32_MAX, INT32_MAX - 1}, -1}, /* the 64-bit cross products */
		{{kIntMin, 1}, {kIntMin, 1}, 0},
		{{kIntMin, 1}, {INT32_MAX, 1}, -1},
		{{INT32_MAX, 1}, {kIntMin, 3}, 1},
		/* scales above 2^31 whose cross products differ by one part in 2^63 */
		{{INT32_MAX, 0xFFFFFFFFu}, {INT32_MAX - 1, 0xFFFFFFFDu}, 1},
		{{INT32_MAX - 1, 0xFFFFFFFDu}, {INT32_MAX, 0xFFFFFFFFu}, -1},
	};
	// 1/2 and 2/4 compare equal despite different fields. The last two rows compare (2^31 -
	// 1)(2^32 - 3) = 2^63 - 5 * 2^31 + 3 with (2^31 - 2)(2^32 - 1) = 2^63 - 5 * 2^31 + 2, products
	// that differ by 1.
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.a.value << "/" << c.a.scale << " vs " << c.b.value << "/"
		                                << c.b.scale);
		int32_t order = 99;
		ASSERT_EQ(M_CompareRatio(&c.a, &c.b, &order), VT_ErrNone);
		EXPECT_EQ(Sign(order), c.sign);
	}
	ExpectNoReport();

	const M_Ratio zeroScale = {1, 0};
	int32_t order = 5;
	// A zero scale sets order to 0 and reports at site 0x19.
	EXPECT_EQ(M_CompareRatio(&cases[0].a, &zeroScale, &order), M_ErrZeroDenominator);
	EXPECT_EQ(order, 0);
	ExpectOneReport(0x19, U_SevError, "zero denominator comparing ratios.");
}

TEST_F(MRatio, MinAndMaxReturnTheFirstOnATie)
{
	const M_Ratio half = {1, 2}, twoQuarters = {2, 4}, third = {1, 3};
	M_Ratio out;
	// On a tie the first argument comes back field for field, so 2/4 stays 2/4.
	ASSERT_EQ(M_MinRatio(&twoQuarters, &half, &out), VT_ErrNone);
	EXPECT_EQ(out, twoQuarters);
	ASSERT_EQ(M_MaxRatio(&half, &twoQuarters, &out), VT_ErrNone);
	EXPECT_EQ(out, half);
	ASSERT_EQ(M_MinRatio(&half, &third, &out), VT_ErrNone);
	EXPECT_EQ(out, third);
	ASSERT_EQ(M_MaxRatio(&third, &half, &out), VT_ErrNone);
	EXPECT_EQ(out, half);
}

TEST_F(MRatio, Clipping)
{
	const M_Ratio lo = {1, 1}, hi = {3, 1};
	struct Case {
		M_Ratio t, clipped, spanClipped;
	} const cases[] = {
		/* range [1, 3]; span from 1 lasting 3 (ends at 4) */
		{{0, 1}, lo, lo},
		{{1, 1}, lo, lo},
		{{4, 2}, {4, 2}, {4, 2}},
		{{3, 1}, hi, {3, 1}},
		{{7, 2}, hi, {7, 2}},
		{{5, 1}, hi, {4, 1}},
	};
	// ClipRatio clamps t to [lo, hi]. ClipRatioToSpan reads hi as a duration, so its range is [1,
	// 4]: 5 becomes 4 there but 3 in the plain clip, and 7/2 passes unchanged only in the span
	// form. A value already inside keeps its own fields, as 4/2 shows.
	for (const Case &c : cases) {
		M_Ratio out;
		ASSERT_EQ(M_ClipRatio(&c.t, &lo, &hi, &out), VT_ErrNone);
		EXPECT_EQ(out, c.clipped);
		ASSERT_EQ(M_ClipRatioToSpan(&c.t, &lo, &hi, &out), VT_ErrNone);
		EXPECT_EQ(out, c.spanClipped);
	}

	M_Ratio out = {1, 1};
	// Here the bounds are swapped, so the range runs from 3 down to 1 and is rejected at site
	// 0x18.
	EXPECT_EQ(M_ClipRatio(&lo, &hi, &lo, &out), VT_ErrBadParam);
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(0x18, U_SevError, "invalid rational range -- a bad parameter was passed.");

	/* The end of a span from INT32_MAX - 1 lasting 3 cannot be represented. */
	const M_Ratio beyond = {INT32_MAX, 1}, early = {INT32_MAX - 1, 1};
	// The span end, (INT32_MAX - 1) + 3, overflows and is reported at site 0x1A.
	EXPECT_EQ(M_ClipRatioToSpan(&beyond, &early, &hi, &out), M_ErrOverflow);
	EXPECT_EQ(out, kFailed);
	ExpectOneReport(0x1A, U_SevError, "overflow in ratio span.");
}

TEST_F(MRatio, SpanToSpan)
{
	struct Case {
		M_Ratio start, duration, clipStart, clipDuration, outStart, outDuration;
	} const cases[] = {
		{{0, 1}, {10, 1}, {2, 1}, {3, 1}, {2, 1}, {3, 1}},
		{{3, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 1}, {1, 1}},
		{{0, 30}, {15, 30}, {1, 2}, {1, 1}, {1, 2}, {0, 2}},
		{{0, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {0, 1}},
	};
	// Each row intersects a span from start lasting duration with the clip span. From 3 lasting 1
	// fits inside from 2 lasting 3, so it stays. From 0 lasting 1/2 meets the clip only at 1/2,
	// giving start 1/2 and duration 0. The disjoint spans from 0 and from 2 give start 2 and
	// duration 0.
	for (const Case &c : cases) {
		M_Ratio start, duration;
		ASSERT_EQ(M_ClipSpanToSpan(&c.start, &c.duration, &c.clipStart, &c.clipDuration, &start, &duration),
		          VT_ErrNone);
		EXPECT_EQ(start, c.outStart);
		EXPECT_EQ(duration, c.outDuration);
	}
}

} // namespace
