/*
 * Tests the T functions on T_Time ratios of value over scale, from arithmetic and scale conversion
 * through frame counting, rounding and spans to byte swapping. A failing call stores
 * {T_INVALID_VALUE, T_INVALID_SCALE} in its outputs and reports exactly one error. Errors from
 * ratio arithmetic report under VT_PkgM, and parameter checks under VT_PkgT. The fixture's two
 * helpers check and then clear the captured messages, so each case starts with none. The local
 * operator== and PrintTo let gtest compare and print times.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "T.h"
#include "VT_TestSupport.h"

using ::testing::HasSubstr;

// Compares the fields exactly, so {2,60} differs from {1,30}. The tie cases rely on this to see
// which input min and max return.
static bool operator==(const T_Time &a, const T_Time &b)
{
	return a.value == b.value && a.scale == b.scale;
}

static void PrintTo(const T_Time &t, std::ostream *os)
{
	*os << t.value << "/" << t.scale;
}

namespace {

constexpr T_Time kInvalid = {T_INVALID_VALUE, T_INVALID_SCALE};

class TTime : public vt_test::LibraryTest {
protected:
	// Demands exactly one logged error, with this location and containing this text, and exactly
	// one shown message, then clears both.
	void ExpectOneReport(LocCode loc, const std::string &text)
	{
		ASSERT_EQ(messages.logged.size(), 1u) << "expected: " << text;
		EXPECT_EQ(messages.logged[0].loc, loc);
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		ASSERT_EQ(messages.shown.size(), 1u);
		messages.Clear();
	}
	void ExpectNoReport()
	{
		// The streamed logged[0] is evaluated only when the expectation fails, so it is never read
		// on an empty list.
		EXPECT_TRUE(messages.logged.empty()) << messages.logged[0].text;
		EXPECT_TRUE(messages.shown.empty());
		messages.Clear();
	}
};

using TimeOp = ErrCode (*)(const T_Time *, const T_Time *, T_Time *);

// 1/30 + 1/25 gives 11/150, at the common scale 150. INT32_MAX/2 + 1/2 is 2^31/2, whose value does
// not fit 32 bits, but 2^30/1 does, and nothing is reported. Multiplying 2/3 by 3/4 gives 6/12,
// which is not reduced. On a tie, min and max both return the first input.
TEST_F(TTime, Arithmetic)
{
	struct Case {
		const char *name;
		TimeOp op;
		T_Time a, b, expected;
	} const cases[] = {
		{"equal scales", T_AddTime, {1, 30}, {1, 30}, {2, 30}},
		{"different scales", T_AddTime, {1, 30}, {1, 25}, {11, 150}},
		{"approximated silently", T_AddTime, {INT32_MAX, 2}, {1, 2}, {1 << 30, 1}},
		{"difference", T_SubTime, {1, 30}, {1, 25}, {-1, 150}},
		{"product", T_MulTime, {2, 3}, {3, 4}, {6, 12}},
		{"min", T_MinTime, {1, 30}, {1, 25}, {1, 30}},
		{"min tie", T_MinTime, {2, 60}, {1, 30}, {2, 60}},
		{"max", T_MaxTime, {1, 30}, {1, 25}, {1, 25}},
		{"max tie", T_MaxTime, {1, 30}, {2, 60}, {1, 30}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		T_Time out = kInvalid;
		EXPECT_EQ(c.op(&c.a, &c.b, &out), VT_ErrNone);
		EXPECT_EQ(out, c.expected);
		/* the output may be either input */
		T_Time a = c.a, b = c.b;
		// Passing an input as the output must give the same result as a separate output.
		EXPECT_EQ(c.op(&a, &c.b, &a), VT_ErrNone);
		EXPECT_EQ(a, c.expected);
		EXPECT_EQ(c.op(&c.a, &b, &b), VT_ErrNone);
		EXPECT_EQ(b, c.expected);
	}
	T_Time t = {1, 60};
	// 1/60 is half a unit at scale 30 and converts to 1/30.
	ASSERT_EQ(T_ConvTime(&t, 30, &t, nullptr), VT_ErrNone);
	EXPECT_EQ(t, (T_Time{1, 30}));
	ExpectNoReport();
}

TEST_F(TTime, FailuresStoreTheInvalidTimeAndReportOnce)
{
	const T_Time big = {INT32_MAX, 1}, one = {1, 1}, zeroScale = {1, 0};
	struct Case {
		TimeOp op;
		T_Time a, b;
		ErrCode err;
		LocCode loc;
		const char *text;
	} const cases[] = {
		{T_AddTime, big, one, M_ErrOverflow, VT_LOC(VT_PkgM, 16), "overflow in ratio addition."},
		{T_SubTime, {INT32_MIN, 1}, one, M_ErrOverflow, VT_LOC(VT_PkgM, 16), "overflow in ratio subtraction."},
		{T_MulTime, big, {2, 1}, M_ErrOverflow, VT_LOC(VT_PkgM, 17), "overflow in ratio multiply."},
		{T_AddTime, one, zeroScale, M_ErrZeroDenominator, VT_LOC(VT_PkgM, 16),
		 "zero denominator in ratio addition."},
		{T_MinTime, zeroScale, one, M_ErrZeroDenominator, VT_LOC(VT_PkgM, 0x19),
		 "zero denominator comparing ratios."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		T_Time out = {5, 5};
		EXPECT_EQ(c.op(&c.a, &c.b, &out), c.err);
		EXPECT_EQ(out, kInvalid);
		ExpectOneReport(c.loc, c.text);
	}
}

// A null input still makes each op store the invalid time in out. A null out cannot be written.
// Each null call logs one report.
TEST_F(TTime, NullPointersAnswerBadParameterWithoutWriting)
{
	const T_Time one = {1, 1};
	const TimeOp ops[] = {T_AddTime, T_SubTime, T_MulTime, T_MinTime, T_MaxTime};
	for (TimeOp op : ops) {
		T_Time out = {5, 5};
		EXPECT_EQ(op(nullptr, &one, &out), VT_ErrBadParam);
		EXPECT_EQ(out, kInvalid);
		EXPECT_EQ(op(&one, &one, nullptr), VT_ErrBadParam);
		ASSERT_EQ(messages.logged.size(), 2u);
		for (const vt_test::LoggedMessage &report : messages.logged) {
			EXPECT_EQ(report.loc >> 16, VT_PkgT);
			EXPECT_THAT(report.text, HasSubstr("null time pointer -- a bad parameter was passed."));
		}
		messages.Clear();
	}

	int32_t order = 5, frames = 5;
	EXPECT_EQ(T_CompareTime(&one, nullptr, &order), VT_ErrBadParam);
	// A refused compare clears order to 0.
	EXPECT_EQ(order, 0);
	EXPECT_EQ(T_CompareTime(&one, &one, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_ConvTime(nullptr, 30, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_ShortConvTime(1, 1, 30, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_ReduceTime(&one, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_ClipTime(&one, &one, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_SpanClipTime(&one, nullptr, &one, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_FrameRate2Duration(30 << 16, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_CountFrames(&one, nullptr, 0, &frames), VT_ErrBadParam);
	EXPECT_EQ(frames, 0);
	EXPECT_EQ(T_CountFrames(&one, &one, 0, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_RoundToNearestTime(&one, &one, nullptr), VT_ErrBadParam);
	T_Time start = {5, 5};
	EXPECT_EQ(T_IntersectSpanTime(&one, &one, nullptr, &one, &start, nullptr), VT_ErrBadParam);
	EXPECT_EQ(start, kInvalid);
	EXPECT_EQ(T_UnionSpanTime(&one, &one, &one, &one, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(T_TimeSwap(nullptr), VT_ErrBadParam);
	// Each of the 14 refused calls after the loop logs exactly one report.
	EXPECT_EQ(messages.logged.size(), 14u);
}

// 1/3 at scale 30 is exactly 10/30. Half a unit goes up: 1/60 gives 1/30 and -1/60 gives 0/30.
// 1001/30000 is 1.001 at scale 30, which truncates to 1 and is inexact.
TEST_F(TTime, Conversion)
{
	struct Case {
		T_Time t;
		uint32_t newScale;
		T_Time expected;
		bool exact;
	} const cases[] = {
		{{1, 3}, 30, {10, 30}, true},
		{{1, 60}, 30, {1, 30}, false},
		{{-1, 60}, 30, {0, 30}, false},
		{{1001, 30000}, 30, {1, 30}, false},
	};
	for (const Case &c : cases) {
		T_Time out;
		uint8_t exact = 2;
		ASSERT_EQ(T_ConvTime(&c.t, c.newScale, &out, &exact), VT_ErrNone);
		EXPECT_EQ(out, c.expected);
		EXPECT_EQ(exact != 0, c.exact);
		int32_t value = 0;
		ASSERT_EQ(T_ShortConvTime(c.t.value, c.t.scale, c.newScale, &value), VT_ErrNone);
		EXPECT_EQ(value, c.expected.value);
	}
	ExpectNoReport();

	/* An overflow is reported once, by the second attempt on the reduced time. */
	const T_Time big = {INT32_MAX, 1};
	T_Time out;
	// INT32_MAX at scale 2 needs a value of 2*INT32_MAX. ConvTime reports at location 18 and
	// ShortConvTime at 19.
	EXPECT_EQ(T_ConvTime(&big, 2, &out, nullptr), M_ErrOverflow);
	EXPECT_EQ(out, kInvalid);
	ExpectOneReport(VT_LOC(VT_PkgM, 18), "overflow converting ratio denominators.");
	int32_t value = 0;
	EXPECT_EQ(T_ShortConvTime(INT32_MAX, 1, 2, &value), M_ErrOverflow);
	EXPECT_EQ(value, T_INVALID_VALUE);
	ExpectOneReport(VT_LOC(VT_PkgM, 19), "overflow converting ratio denominators.");

	const T_Time zeroScale = {1, 0};
	EXPECT_EQ(T_ConvTime(&zeroScale, 30, &out, nullptr), M_ErrZeroDenominator);
	EXPECT_EQ(out, kInvalid);
	ExpectOneReport(VT_LOC(VT_PkgM, 18), "zero denominator converting ratio denominators.");
}

TEST_F(TTime, CompareClipAndReduce)
{
	// Both cross products exceed 32 bits, yet 1/3 still compares below INT32_MAX/(INT32_MAX-1).
	const T_Time third = {1, 3}, nearlyOne = {INT32_MAX, INT32_MAX - 1};
	int32_t order = 0;
	ASSERT_EQ(T_CompareTime(&third, &nearlyOne, &order), VT_ErrNone);
	EXPECT_LT(order, 0);

	const T_Time lo = {1, 1}, hi = {3, 1}, t = {5, 1};
	T_Time out;
	ASSERT_EQ(T_ClipTime(&t, &lo, &hi, &out), VT_ErrNone);
	EXPECT_EQ(out, hi);
	// The third argument is a duration here, so the span is 1 to 4 and 5 clips to 4.
	ASSERT_EQ(T_SpanClipTime(&t, &lo, &hi, &out), VT_ErrNone);
	EXPECT_EQ(out, (T_Time{4, 1}));
	// A range whose low end is above its high end is refused at VT_PkgM location 0x18.
	EXPECT_EQ(T_ClipTime(&t, &hi, &lo, &out), VT_ErrBadParam);
	EXPECT_EQ(out, kInvalid);
	ExpectOneReport(VT_LOC(VT_PkgM, 0x18), "invalid rational range");

	const T_Time sixQuarters = {6, 4};
	uint8_t changed = 0;
	ASSERT_EQ(T_ReduceTime(&sixQuarters, &out, &changed), VT_ErrNone);
	EXPECT_EQ(out, (T_Time{3, 2}));
	EXPECT_EQ(changed, 1);
}

// Rates are 16.16 fixed point: 30<<16 gives 1/30, and 1 gives 65536/1, the reduced inverse. Rates
// 1964113 to 1964115 snap to 100/2997. Their neighbours get their own inverse: 65536/1964116
// reduces to 16384/491029.
TEST_F(TTime, FrameRateToDuration)
{
	struct Case {
		int32_t rate;
		T_Time expected;
	} const cases[] = {
		{1964113, {100, 2997}},
		{1964114, {100, 2997}},
		{1964115, {100, 2997}},
		{1964116, {16384, 491029}},
		{1964112, {4096, 122757}},
		{3928228, {50, 2997}},
		{3928229, {50, 2997}},
		{1571291, {125, 2997}},
		{30 << 16, {1, 30}},
		{25 << 16, {1, 25}},
		{1, {65536, 1}},
	};
	for (const Case &c : cases) {
		T_Time out;
		ASSERT_EQ(T_FrameRate2Duration(c.rate, &out), VT_ErrNone) << c.rate;
		EXPECT_EQ(out, c.expected) << c.rate;
	}
	ExpectNoReport();

	// Zero and negative rates are refused at VT_PkgT location 12.
	for (int32_t rate : {0, -(30 << 16)}) {
		T_Time out = {5, 5};
		EXPECT_EQ(T_FrameRate2Duration(rate, &out), VT_ErrBadParam);
		EXPECT_EQ(out, kInvalid);
		ExpectOneReport(VT_LOC(VT_PkgT, 12), "frame rate not above zero -- a bad parameter was passed.");
	}
}

// Signs are ignored, so a negative duration or frame counts by magnitude. Flag 0 truncates and 1
// rounds up. 1001/30000 over 1/30 is 1.001 frames, giving 1 or 2. 10 s over 1001/30000 is about
// 299.7, giving 299 or 300.
TEST_F(TTime, CountFrames)
{
	const T_Time frame30 = {1, 30};
	struct Case {
		T_Time duration, frameDuration;
		int32_t truncated, roundedUp;
	} const cases[] = {
		{{1, 1}, frame30, 30, 30},
		{{1001, 30000}, frame30, 1, 2},
		{{-1, 1}, frame30, 30, 30},
		{{0, 1}, frame30, 0, 0},
		{{1, 1}, {-1, 30}, 30, 30},
		{{10, 1}, {1001, 30000}, 299, 300},
		{{INT32_MIN, 2}, {1, 1}, 1 << 30, 1 << 30},
	};
	for (const Case &c : cases) {
		int32_t count = -1;
		ASSERT_EQ(T_CountFrames(&c.duration, &c.frameDuration, 0, &count), VT_ErrNone);
		EXPECT_EQ(count, c.truncated) << c.duration.value << "/" << c.duration.scale;
		ASSERT_EQ(T_CountFrames(&c.duration, &c.frameDuration, 1, &count), VT_ErrNone);
		EXPECT_EQ(count, c.roundedUp) << c.duration.value << "/" << c.duration.scale;
	}
	ExpectNoReport();

	const T_Time one = {1, 1}, noFrame = {0, 30};
	int32_t count = -1;
	// A zero frame duration fails the ratio divide, reports at VT_PkgM 17 and leaves count 0.
	EXPECT_EQ(T_CountFrames(&one, &noFrame, 0, &count), M_ErrDivideByZero);
	EXPECT_EQ(count, 0);
	ExpectOneReport(VT_LOC(VT_PkgM, 17), "divide by zero in ratio divide.");
}

// 7/100 is 2.1 frames of 1/30, which rounds to 2/30. 3/10 is 1.5 frames of magnitude 2/10, which
// rounds to 2 frames, 4/10. The large cases also must not leave any counted error.
TEST_F(TTime, RoundToNearestTime)
{
	struct Case {
		T_Time t, frameDuration, expected;
	} const cases[] = {
		{{1, 60}, {1, 30}, {1, 30}},
		{{-1, 60}, {1, 30}, {0, 30}},
		{{7, 100}, {1, 30}, {2, 30}},
		{{1, 10}, {2, 10}, {2, 10}},    /* a half multiple rounds away from zero */
		{{-1, 10}, {2, 10}, {-2, 10}},
		{{3, 10}, {-2, 10}, {4, 10}},   /* the frame counts by magnitude */
		/* 100000 s in 1/30000 s frames does not fit 32 bits: rounded in double precision */
		{{100000, 1}, {1, 30000}, {100000, 1}},
		{{200001, 2}, {1, 1}, {100001, 1}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.t.value << "/" << c.t.scale);
		T_Time out;
		ASSERT_EQ(T_RoundToNearestTime(&c.t, &c.frameDuration, &out), VT_ErrNone);
		EXPECT_EQ(out, c.expected);
	}
	ExpectNoReport();
	int32_t errors = -1;
	ASSERT_EQ(U_GetHowManyErrors(&errors), VT_ErrNone);
	EXPECT_EQ(errors, 0);
}

TEST_F(TTime, RoundToNearestTimeFailures)
{
	/* the nearest multiple of 2 to INT32_MAX is 2^31: no ratio holds it */
	const T_Time big = {INT32_MAX, 1}, two = {2, 1};
	T_Time out = {5, 5};
	// The nearest multiple is out of range, so it is reported as a bad parameter at VT_PkgT
	// location 14.
	EXPECT_EQ(T_RoundToNearestTime(&big, &two, &out), VT_ErrBadParam);
	EXPECT_EQ(out, kInvalid);
	ExpectOneReport(VT_LOC(VT_PkgT, 14), "internal verification failure, sorry! {ratio overflow.}");

	/* an error other than overflow comes out of the deferral once */
	const T_Time zeroScale = {1, 0}, frame = {1, 30};
	EXPECT_EQ(T_RoundToNearestTime(&zeroScale, &frame, &out), M_ErrZeroDenominator);
	EXPECT_EQ(out, kInvalid);
	ExpectOneReport(VT_LOC(VT_PkgM, 18), "zero denominator converting ratio denominators.");

	const T_Time one = {1, 1}, noFrame = {0, 30};
	// A zero-valued frame duration is refused at the same VT_PkgT location 14.
	EXPECT_EQ(T_RoundToNearestTime(&one, &noFrame, &out), VT_ErrBadParam);
	EXPECT_EQ(out, kInvalid);
	ExpectOneReport(VT_LOC(VT_PkgT, 14), "zero frame duration -- a bad parameter was passed.");
}

// A span is a start plus a duration. Disjoint spans intersect to zero duration at the later start,
// and union runs from the earlier start to the later end. In the mixed case, [1/30, 11/30] and [0,
// 6/30] intersect from 1/30 for 25/150 (5/30), and unite from 0/25 for 11/30.
TEST_F(TTime, Spans)
{
	struct Case {
		T_Time aStart, aDuration, bStart, bDuration;
		T_Time sectStart, sectDuration, unionStart, unionDuration;
	} const cases[] = {
		{{0, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {0, 1}, {0, 1}, {3, 1}},
		{{0, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {1, 1}, {0, 1}, {3, 1}},
		{{1, 30}, {10, 30}, {0, 25}, {5, 25}, {1, 30}, {25, 150}, {0, 25}, {11, 30}},
		{{0, 1}, {4, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 1}, {4, 1}},
	};
	for (const Case &c : cases) {
		T_Time start, duration;
		ASSERT_EQ(T_IntersectSpanTime(&c.aStart, &c.aDuration, &c.bStart, &c.bDuration, &start, &duration),
		          VT_ErrNone);
		EXPECT_EQ(start, c.sectStart);
		EXPECT_EQ(duration, c.sectDuration);
		ASSERT_EQ(T_UnionSpanTime(&c.aStart, &c.aDuration, &c.bStart, &c.bDuration, &start, &duration),
		          VT_ErrNone);
		EXPECT_EQ(start, c.unionStart);
		EXPECT_EQ(duration, c.unionDuration);
	}

	/* outputs may be the inputs */
	T_Time aStart = {0, 1}, aDuration = {2, 1};
	const T_Time bStart = {1, 1}, bDuration = {2, 1};
	ASSERT_EQ(T_IntersectSpanTime(&aStart, &aDuration, &bStart, &bDuration, &aStart, &aDuration), VT_ErrNone);
	EXPECT_EQ(aStart, (T_Time{1, 1}));
	EXPECT_EQ(aDuration, (T_Time{1, 1}));

	const T_Time bad = {1, 0};
	T_Time start = {5, 5}, duration = {5, 5};
	// A zero-scale duration fails the union's addition at VT_PkgM 16 and invalidates both outputs.
	EXPECT_EQ(T_UnionSpanTime(&aStart, &bad, &bStart, &bDuration, &start, &duration), M_ErrZeroDenominator);
	EXPECT_EQ(start, kInvalid);
	EXPECT_EQ(duration, kInvalid);
	ExpectOneReport(VT_LOC(VT_PkgM, 16), "zero denominator in ratio addition.");
}

// The bytes of each 32-bit field are reversed, so swapping twice restores the time.
TEST_F(TTime, SwapExchangesTheByteOrderOfBothWords)
{
	T_Time t = {0x01020304, 0x0A0B0C0Du};
	ASSERT_EQ(T_TimeSwap(&t), VT_ErrNone);
	EXPECT_EQ(t, (T_Time{0x04030201, 0x0D0C0B0Au}));
	ASSERT_EQ(T_TimeSwap(&t), VT_ErrNone);
	EXPECT_EQ(t, (T_Time{0x01020304, 0x0A0B0C0Du}));
}

} // namespace
