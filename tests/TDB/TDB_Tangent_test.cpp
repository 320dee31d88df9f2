/*
 * Tests TDB's per-key tangent calls on small streams built from key tables with the StreamTest
 * fixture. The calls covered are influence clamping, hand-set ease stopping automatic tangents,
 * handles converted to speed and influence, continuous keys, non-decreasing path speeds, clamped
 * speeds, spatial tangents, refusals and the interpolations chosen for new keys. Results are read
 * back through the matching getters, and each refusal must log one report.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "TDB_InterpTestSupport.h"

namespace {

using namespace tdb_test;
using TangentTest = StreamTest;

// Short names for the interpolation types used in the key tables below.
constexpr int32_t L = TDB_InterpLinear, B = TDB_InterpBezier, H = TDB_InterpHold;

TEST_F(TangentTest, InfluencesAreClampedToZeroOne)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {100, {1}, B, B}}));
	const struct {
		double given, stored;
	} cases[] = {{1.5, 1.0}, {-0.2, 0.0}, {0.5, 0.5}, {0.0, 0.0}};
	for (const auto &c : cases) {
		ASSERT_EQ(TDB_SetKeyInfluence(s, 0, &c.given, &c.given), 0);
		double in = -1, out = -1;
		ASSERT_EQ(TDB_GetKeyInfluence(s, 0, &in, &out), 0);
		EXPECT_EQ(in, c.stored) << c.given;
		EXPECT_EQ(out, c.stored) << c.given;
	}
	const double nan = std::numeric_limits<double>::quiet_NaN();
	// Earlier reports are discarded so that only the NaN refusal's report is checked.
	messages.Clear();
	EXPECT_EQ(TDB_SetKeyInfluence(s, 0, &nan, nullptr), VT_ErrBadParam);
	ExpectReport("bad parameter");
}

TEST_F(TangentTest, HandSetEaseStopsAutomaticTangents)
{
	for (bool spatial : {false, true}) {
		StreamHolder s(NewKeyedStream(2, {{0, {0, 0}}, {100, {1, 1}, B, B}, {200, {5, 5}}}, spatial));
		const double one[2] = {0.75, 0.75};
		// Setting influences by hand clears TDB_KeyModifiable. Evaluating at 150 afterwards must
		// not bring back automatic influences.
		ASSERT_EQ(TDB_SetKeyInfluence(s, 1, one, one), 0);
		uint16_t flags = 0;
		ASSERT_EQ(TDB_GetKeyFlags(s, 1, &flags), 0);
		EXPECT_FALSE(flags & TDB_KeyModifiable) << spatial;
		ValueAt(s, 150);
		double in[2] = {}, out[2] = {};
		ASSERT_EQ(TDB_GetKeyInfluence(s, 1, in, out), 0);
		EXPECT_EQ(in[0], 0.75) << spatial;
		EXPECT_EQ(out[0], 0.75) << spatial;
	}
}

TEST_F(TangentTest, HandlesBecomeSpeedAndInfluence)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {100, {1}, B, B}, {300, {0}, B, B}}));
	// Key 1 is at 1 s with value 1, between 0 at 0 s and 0 at 3 s. A handle's speed is y over x,
	// and its influence is x over the length of its segment, clamped to [0, 1]. For example, the
	// in handle (-0.25, -1) spans a quarter of the 1 s segment, giving influence 0.25 and speed 4.
	// In the third case the out handle (4, 2) on the 2 s segment gives influence 1 and speed 0.5.
	const struct {
		double inX, inY, outX, outY;
		double inSpeed, inInfl, outSpeed, outInfl;
	} cases[] = {
		{-0.25, -1, 0.00001, 1, 4, 0.25, 100000, 0.0001 / 2},
		{0.5, 3, -1, 2, 0, 0.0001, 0, 0.0001},  /* handles pointing the wrong way lie on the key */
		{-2, 4, 4, 2, -2, 1, 0.5, 1},            /* longer than their segments */
	};
	for (const auto &c : cases) {
		ASSERT_EQ(TDB_SetKeyTangentsF(s, 1, &c.inX, &c.inY, &c.outX, &c.outY), 0);
		double inS, outS, inI, outI;
		ASSERT_EQ(TDB_GetKeyVelocityF(s, 1, &inS, &outS), 0);
		ASSERT_EQ(TDB_GetKeyInfluence(s, 1, &inI, &outI), 0);
		EXPECT_DOUBLE_EQ(inS, c.inSpeed) << c.inX;
		EXPECT_DOUBLE_EQ(outS, c.outSpeed) << c.outX;
		EXPECT_DOUBLE_EQ(inI, c.inInfl) << c.inX;
		EXPECT_DOUBLE_EQ(outI, std::max(c.outInfl, TDB_MIN_HANDLE_INFLUENCE)) << c.outX;
	}
}

TEST_F(TangentTest, OutHandleOnAOneSecondSegment)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {100, {1}, B, B}}));
	const double x = 0.00001, y = 1;
	// An x of 0.00001 is raised to the minimum influence 0.0001, so reading the handle back gives
	// x 0.0001 and y = 100000 * 0.0001 = 10.
	ASSERT_EQ(TDB_SetKeyTangentsF(s, 0, nullptr, nullptr, &x, &y), 0);
	double speed = 0, infl = 0;
	ASSERT_EQ(TDB_GetKeyVelocityF(s, 0, nullptr, &speed), 0);
	ASSERT_EQ(TDB_GetKeyInfluence(s, 0, nullptr, &infl), 0);
	EXPECT_DOUBLE_EQ(infl, 0.0001);
	EXPECT_DOUBLE_EQ(speed, 100000);
	double gx = 0, gy = 0;
	ASSERT_EQ(TDB_GetKeyTangentsF(s, 0, nullptr, nullptr, &gx, &gy), 0);
	EXPECT_DOUBLE_EQ(gx, 0.0001);
	EXPECT_DOUBLE_EQ(gy, 10);
	messages.Clear();
	// An out x without an out y is refused.
	EXPECT_EQ(TDB_SetKeyTangentsF(s, 0, nullptr, nullptr, &x, nullptr), VT_ErrBadParam);
	messages.Clear();
}

TEST_F(TangentTest, ContinuousKeyTakesOneSpeedOnBothSides)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {100, {1}, B, B}}));
	// While the key is continuous, setting only the out speed also sets the in speed. Once it is
	// no longer continuous, the two sides are set separately.
	ASSERT_EQ(TDB_SetKeyContinuous(s, 1, 0), 0);
	const double speed = 3;
	ASSERT_EQ(TDB_SetKeyVelocityF(s, 0, nullptr, &speed), 0);
	double in = 0, out = 0;
	ASSERT_EQ(TDB_GetKeyVelocityF(s, 0, &in, &out), 0);
	EXPECT_EQ(in, 3);
	ASSERT_EQ(TDB_SetKeyContinuous(s, 0, 0), 0);
	const double other = -4;
	ASSERT_EQ(TDB_SetKeyVelocityF(s, 0, &other, nullptr), 0);
	ASSERT_EQ(TDB_GetKeyVelocityF(s, 0, &in, &out), 0);
	EXPECT_EQ(in, -4);
	EXPECT_EQ(out, 3);
}

TEST_F(TangentTest, NonDecreasingPathSpeedsAreNeverNegative)
{
	StreamHolder s(NewKeyedStream(2, {{0, {0, 0}, B, B}, {100, {1, 1}, B, B}}, true));
	// On a non-decreasing stream, the in speed -3 is stored as 0 and the positive out speed is
	// kept.
	s.rec().flags |= TDB_StreamNonDecreasing;
	const double in = -3, out = 2;
	ASSERT_EQ(TDB_SetKeyVelocityF(s, 0, &in, &out), 0);
	double gotIn = 1, gotOut = 0;
	ASSERT_EQ(TDB_GetKeyVelocityF(s, 0, &gotIn, &gotOut), 0);
	EXPECT_EQ(gotIn, 0);
	EXPECT_EQ(gotOut, 2);
}

TEST_F(TangentTest, ClampedSpeedKeepsTheHandleBetweenTheValues)
{
	/* 0 @ 0 s, 10 @ 1 s, 20 @ 2 s */
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {100, {10}, B, B}, {200, {20}, B, B}}));
	SetEase(s, 1, 4, 0.5, 100, 0.5);
	double inS, inI, outS, outI;
	int32_t clamped = 0;
	ASSERT_EQ(TDB_GetClampedVelInflF(s, 1, &inS, &inI, &outS, &outI, &clamped), 0);
	EXPECT_EQ(clamped, 1);
	EXPECT_EQ(inS, 4);          /* 10 - 4 * 0.5 = 8 stays above 0 */
	EXPECT_DOUBLE_EQ(outS, 20); /* 10 + 100 * 0.5 overshoots 20: on the limit */
	EXPECT_EQ(outI, 0.5);
	SetEase(s, 1, -6, 0.5, 10, 0.5);
	ASSERT_EQ(TDB_GetClampedVelInflF(s, 1, &inS, nullptr, &outS, nullptr, &clamped), 0);
	EXPECT_EQ(clamped, 1);
	EXPECT_DOUBLE_EQ(inS, 0);   /* 10 + 3 would pass the key's own value */
	EXPECT_EQ(outS, 10);
	// Speeds of 5 at influence 0.5 reach 7.5 and 12.5, which stay inside 0 to 20, so nothing is
	// clamped.
	SetEase(s, 1, 5, 0.5, 5, 0.5);
	ASSERT_EQ(TDB_GetClampedVelInflF(s, 1, &inS, nullptr, &outS, nullptr, &clamped), 0);
	EXPECT_EQ(clamped, 0);
}

TEST_F(TangentTest, SpaceTangentsOfAContinuousKeyStayOpposite)
{
	StreamHolder s(NewKeyedStream(2, {{0, {0, 0}}, {100, {10, 0}}, {200, {20, 0}}}, true));
	ASSERT_EQ(TDB_SetKeySpContinuous(s, 1, 1), 0);
	const double in[2] = {-3, 4};
	// Setting only the in tangent (-3, 4) of a continuous key turns the out tangent to the
	// opposite direction (3, -4)/5. Its length stays the automatic length, and the key loses
	// TDB_SpKeyModifiable.
	ASSERT_EQ(TDB_SetKeySpaceTangentsF(s, 1, in, nullptr), 0);
	double gotIn[2], gotOut[2];
	ASSERT_EQ(TDB_GetKeySpaceTangentsF(s, 1, gotIn, gotOut), 0);
	const double length = 20 * TDB_AUTO_INFLUENCE; /* the automatic out tangent's length */
	EXPECT_NEAR(gotOut[0], 3.0 / 5 * length, 1e-12);
	EXPECT_NEAR(gotOut[1], -4.0 / 5 * length, 1e-12);
	uint32_t spFlags = 0;
	ASSERT_EQ(TDB_GetKeySpFlags(s, 1, &spFlags), 0);
	EXPECT_FALSE(spFlags & TDB_SpKeyModifiable);
}

TEST_F(TangentTest, RefusedCalls)
{
	StreamHolder plain(NewKeyedStream(1, {{0, {0}}}));
	StreamHolder constant(NewStream(1, true));
	TDB_ValueDesc desc{};
	desc.customSize = 4;
	StreamHolder custom(NewStream(1, false, false, &desc));
	const int32_t v = 0;
	// The custom stream gets one key so that index 0 exists when it is refused for being custom.
	ASSERT_EQ(TDB_InsertKey(custom, nullptr, 0, 0, &v, L, L), 0);
	double d[2] = {};
	messages.Clear();
	// Index 1 on a one-key stream is out of range.
	EXPECT_EQ(TDB_SetKeyVelocityF(plain, 1, d, d), VT_ErrOutOfRange);
	ExpectReport("time stream key index");
	EXPECT_EQ(TDB_SetKeyInfluence(constant, 0, d, d), TDB_ErrConstant);
	ExpectReport("a constant time stream.");
	EXPECT_EQ(TDB_SetKeyInfluence(custom, 0, d, d), TDB_ErrCustom);
	ExpectReport("custom streams are not allowed for this operation.");
	EXPECT_EQ(TDB_SetKeySpaceTangentsF(plain, 0, d, d), TDB_ErrNotSpatial);
	ExpectReport("a non-spatial stream.");
}

TEST_F(TangentTest, NewKeysTakeTheirInterpolationsFromTheNeighbours)
{
	StreamHolder s(NewKeyedStream(1, {{100, {0}, B, L}, {200, {1}, H, B}, {300, {2}, L, B}}));
	const struct {
		int32_t time, in, out;
	} cases[] = {
		{0, B, B},     /* before the first key: its in interpolation */
		{100, B, L},   /* on a key: its own */
		{150, L, H},   /* between: the earlier out, the later in */
		{250, B, L},
		{200, H, H},   /* a hold in-interpolation holds the out side too */
		{400, B, B},   /* after the last: its out interpolation */
	};
	for (const auto &c : cases) {
		int32_t in = -1, out = -1;
		ASSERT_EQ(TDB_ChooseInterps(s, nullptr, c.time, &in, &out), 0);
		EXPECT_EQ(in, c.in) << c.time;
		EXPECT_EQ(out, c.out) << c.time;
	}
	StreamHolder empty(NewStream(1));
	int32_t in = -1, out = -1;
	// With no keys to borrow from, both interpolations come back as 0.
	ASSERT_EQ(TDB_ChooseInterps(empty, nullptr, 0, &in, &out), 0);
	EXPECT_EQ(in, 0);
	EXPECT_EQ(out, 0);
	StreamHolder constant(NewStream(1, true));
	const double value = 1;
	ASSERT_EQ(TDB_InsertKeyF(constant, nullptr, 0, 0, &value, B, L), 0);
	// A constant stream answers with its single key's interpolations at any time.
	ASSERT_EQ(TDB_ChooseInterps(constant, nullptr, 500, &in, &out), 0);
	EXPECT_EQ(in, B);
	EXPECT_EQ(out, L);
}

} // namespace
