/*
 * Checks how a stream's value between keys comes out: linear, Bezier ease compared against the
 * bisection reference in the support header, hold, independent dimensions, and custom evaluators.
 * Then spatial paths: straight chords, Bezier paths through the keys' tangents, arc-length mode at
 * constant speed, and roving keys retimed by distance. Path sets the spatial interpolation before
 * inserting keys, and SegmentPoint rebuilds a segment from key values and tangents so that it can
 * be compared with ValueAt.
 */
#include <cmath>
#include <vector>

#include "BEZ.h"
#include "TDB_InterpTestSupport.h"

namespace {

using namespace tdb_test;
using InterpTest = StreamTest;

// Short names for the interpolation codes used in the case tables.
constexpr int32_t L = TDB_InterpLinear, B = TDB_InterpBezier, H = TDB_InterpHold;

/* ---- temporal ----------------------------------------------------------------------------------- */

TEST_F(InterpTest, LinearSegmentIsTheStraightLineBetweenItsKeys)
{
	// Before the first key the value stays at the first key's value and after the last at the
	// last, so -50 gives 0 and 400 gives -10; 250 is halfway from 10 to -10, which is 0.
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {200, {10}}, {300, {-10}}}));
	const struct {
		int32_t time;
		double value;
	} cases[] = {{100, 5}, {50, 2.5}, {0, 0}, {200, 10}, {250, 0}, {-50, 0}, {400, -10}};
	for (const auto &c : cases)
		EXPECT_DOUBLE_EQ(ValueAt(s, c.time)[0], c.value) << "at " << c.time;
}

TEST_F(InterpTest, EaseInOutPassesThroughTheAverageAndStartsSlowly)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {100, {10}, B, B}}));
	// Zero speed with influence 1/3 on both sides gives a symmetric ease, so the midpoint is the
	// average of 0 and 10 and the start is flat.
	SetEase(s, 0, 0, 1.0 / 3, 0, 1.0 / 3);
	SetEase(s, 1, 0, 1.0 / 3, 0, 1.0 / 3);
	EXPECT_NEAR(ValueAt(s, 50)[0], 5.0, 1e-9);
	EXPECT_LT(ValueAt(s, 10)[0], 1.0);
	EXPECT_GT(ValueAt(s, 90)[0], 9.0);
}

TEST_F(InterpTest, MixedSidesFollowTheEaseCurve)
{
	const struct {
		int32_t out, in;
		double outSpeed, inSpeed, outInfl, inInfl;
	} cases[] = {
		{B, B, 30, -4, 0.4, 0.25},
		{L, B, 0, 12, 0.3, 0.7},
		{B, L, -8, 0, 0.9, 0.3},
	};
	for (const auto &c : cases) {
		// Key 0's out side and key 1's in side shape the one segment; 150 ticks at 1/100 s is 1.5
		// s, hence dt = 1.5 and t / 100.0 for the reference.
		StreamHolder s(NewKeyedStream(1, {{0, {2}, L, c.out}, {150, {9}, c.in, L}}));
		// The sides outside the segment get speed 0 and influence 0.5, which cannot change the
		// values checked.
		SetEase(s, 0, 0, 0.5, c.outSpeed, c.outInfl);
		SetEase(s, 1, c.inSpeed, c.inInfl, 0, 0.5);
		const RefCubic ref = EaseRef(1.5, 2, 9, c.out, c.outSpeed, c.outInfl, c.in, c.inSpeed, c.inInfl);
		for (int32_t t : {1, 20, 75, 130, 149})
			EXPECT_NEAR(ValueAt(s, t)[0], ref.YAt(t / 100.0), 1e-9) << c.out << "/" << c.in << " at " << t;
	}
}

TEST_F(InterpTest, HoldKeepsTheEarlierValueUntilTheNextKey)
{
	// Key 0's hold out-interpolation keeps 1 until time 99; key 2's hold in-interpolation keeps 5
	// across 100 to 200; 250 is halfway from 7 to 0, which is 3.5.
	StreamHolder s(NewKeyedStream(1, {{0, {1}, L, H}, {100, {5}}, {200, {7}, H, L}, {300, {0}}}));
	EXPECT_DOUBLE_EQ(ValueAt(s, 0)[0], 1);
	EXPECT_DOUBLE_EQ(ValueAt(s, 99)[0], 1);
	EXPECT_DOUBLE_EQ(ValueAt(s, 100)[0], 5);
	/* a hold in-interpolation on the later key holds the segment before it */
	EXPECT_DOUBLE_EQ(ValueAt(s, 150)[0], 5);
	EXPECT_DOUBLE_EQ(ValueAt(s, 200)[0], 7);
	EXPECT_DOUBLE_EQ(ValueAt(s, 250)[0], 3.5);
}

TEST_F(InterpTest, DimensionsInterpolateIndependently)
{
	// A quarter of the way: 0 + 0.25, 10 + 2.5 and -4 + 2.
	StreamHolder s(NewKeyedStream(3, {{0, {0, 10, -4}}, {100, {1, 20, 4}}}));
	EXPECT_EQ(ValueAt(s, 25), (std::vector<double>{0.25, 12.5, -2}));
}

TEST_F(InterpTest, CustomStreamWithoutEvaluatorFailsOnlyBetweenKeys)
{
	TDB_ValueDesc desc{};
	desc.customSize = 4;
	StreamHolder s(NewStream(1, false, false, &desc));
	const int32_t a = 11, b = 22;
	ASSERT_EQ(TDB_InsertKey(s, nullptr, 0, 0, &a, L, L), 0);
	ASSERT_EQ(TDB_InsertKey(s, nullptr, 100, 0, &b, L, L), 0);
	int32_t v = 0;
	// At a key time the stored value is copied out, so no evaluator is needed.
	EXPECT_EQ(TDB_GetValue(s, nullptr, 100, &v, nullptr), 0);
	EXPECT_EQ(v, 22);
	messages.Clear();
	// Between keys a custom stream without an evaluator fails, reports, and zeroes v.
	EXPECT_NE(TDB_GetValue(s, nullptr, 50, &v, nullptr), 0);
	ExpectReport("no custom interp function specified");
	EXPECT_EQ(v, 0);
}

/* A custom evaluator: the earlier key's 32-bit value plus the time. */
ErrCode AddTimeEvaluator(TDB_StreamHandle stream, int32_t time, int32_t)
{
	TDB_Stream &s = **stream;
	// The built-in key lies right after the TDB_Stream record in the same block, and its data
	// follows its TDB_KeyHead; the stream fills it with the earlier key's value before the call.
	char *builtIn = reinterpret_cast<char *>(&s) + sizeof(TDB_Stream);
	*reinterpret_cast<int32_t *>(builtIn + sizeof(TDB_KeyHead)) += time;
	return 0;
}

TEST_F(InterpTest, CustomEvaluatorWritesTheBuiltInKey)
{
	TDB_ValueDesc desc{};
	desc.customSize = 4;
	desc.customFuncs = AddTimeEvaluator;
	StreamHolder s(NewStream(1, false, false, &desc));
	const int32_t a = 1000, b = 0;
	ASSERT_EQ(TDB_InsertKey(s, nullptr, 0, 0, &a, L, L), 0);
	ASSERT_EQ(TDB_InsertKey(s, nullptr, 100, 0, &b, L, L), 0);
	int32_t v = 0;
	EXPECT_EQ(TDB_GetValue(s, nullptr, 40, &v, nullptr), 0);
	// 1000 from key 0 plus the time 40 in stream units gives 1040.
	EXPECT_EQ(v, 1040);
	/* again from the cache */
	EXPECT_EQ(TDB_GetValue(s, nullptr, 40, &v, nullptr), 0);
	// Running the evaluator again on its own result would give 1080, so 1040 shows that the second
	// call does not build on the first.
	EXPECT_EQ(v, 1040);
}

/* ---- spatial ------------------------------------------------------------------------------------ */

class SpatialTest : public StreamTest {
protected:
	TDB_StreamHandle Path(const std::vector<Key> &keys, int32_t spInterp)
	{
		// The dimension count comes from the first key's value count; the spatial interpolation is
		// set before any key is inserted.
		TDB_StreamHandle s = NewStream((int32_t)keys[0].values.size(), false, true);
		EXPECT_EQ(TDB_SetStreamSpInterp(s, spInterp), 0);
		for (const Key &k : keys)
			EXPECT_EQ(TDB_InsertKeyF(s, nullptr, k.time, 0, k.values.data(), k.in, k.out), 0);
		return s;
	}
	/* The path segment from key index as a curve, read back through the tangents. */
	std::vector<double> SegmentPoint(TDB_StreamHandle s, int32_t index, double t)
	{
		// Needs key index + 1; the control points are the key value, the value plus its out
		// tangent, the next value plus its in tangent, and the next value.
		const size_t n = (size_t)(**s).dimensions;
		const KeyData k = GetKey(s, index), l = GetKey(s, index + 1);
		std::vector<double> p(4 * n);
		for (size_t d = 0; d < n; ++d) {
			p[d] = k.values[d];
			p[n + d] = k.values[d] + k.outTangents[d];
			p[2 * n + d] = l.values[d] + l.inTangents[d];
			p[3 * n + d] = l.values[d];
		}
		// The curve's four point pointers index into the flat vector of 4 * n coordinates.
		BEZ_Curve c{(int32_t)n, {&p[0], &p[n], &p[2 * n], &p[3 * n]}};
		std::vector<double> out(n);
		EXPECT_EQ(BEZ_EvaluatePoint(&c, t, out.data()), 0);
		return out;
	}
};

TEST_F(SpatialTest, StraightPathMovesAlongTheChord)
{
	// The chord from (0,0) to (30,40) is 50 long, so half the time gives (15,20); the last key has
	// no segment, so its length is 0.
	StreamHolder s(Path({{0, {0, 0}}, {100, {30, 40}}}, L));
	EXPECT_EQ(ValueAt(s, 50), (std::vector<double>{15, 20}));
	EXPECT_DOUBLE_EQ(SpatialBlock(s, 0).segmentLength, 50);
	EXPECT_DOUBLE_EQ(SpatialBlock(s, 1).segmentLength, 0);
}

TEST_F(SpatialTest, BezierPathFollowsTheKeysTangents)
{
	StreamHolder s(Path({{0, {0, 0}}, {100, {100, 0}}, {200, {100, 100}}}, TDB_SPATIAL_BEZIER_PATH));
	/* linear in time: the path parameter is the fraction of the chord distance */
	const std::vector<double> expected = SegmentPoint(s, 0, 0.25);
	const std::vector<double> got = ValueAt(s, 25);
	EXPECT_NEAR(got[0], expected[0], 1e-9);
	EXPECT_NEAR(got[1], expected[1], 1e-9);
	/* the automatic tangents bend the path off the chord */
	EXPECT_GT(std::fabs(got[1]), 0.1);
}

TEST_F(SpatialTest, ArcLengthModeMovesAtConstantSpeedAlongACurvedPath)
{
	// Hand-set tangents bend the segment, which the arc-length mode then has to correct for.
	StreamHolder s(Path({{0, {0, 0}}, {100, {100, 0}}}, TDB_SPATIAL_BEZIER_PATH));
	const double in[2] = {-10, 60}, out[2] = {80, 80};
	ASSERT_EQ(TDB_SetKeySpaceTangentsF(s, 0, in, out), 0);
	ASSERT_EQ(TDB_SetStreamSParametrize(s, 1), 0);
	std::vector<double> previous = ValueAt(s, 0);
	const double length = SpatialBlock(s, 0).segmentLength;
	EXPECT_GT(length, 110); /* the arc, longer than its chord */
	for (int32_t t = 10; t <= 100; t += 10) {
		const std::vector<double> p = ValueAt(s, t);
		// Ten steps of 10 ticks each must each cover a tenth of the arc length, within 1%.
		EXPECT_NEAR(std::hypot(p[0] - previous[0], p[1] - previous[1]), length / 10, length * 0.01) << t;
		previous = p;
	}
	EXPECT_NE(SpatialBlock(s, 0).arcTable, nullptr);
}

TEST_F(SpatialTest, RovingKeyIsRetimedToAConstantSpeed)
{
	// Distances are 10 and 20 over 300 ticks; once key 1 roves, it is retimed to 10 / 30 of the
	// span, which is 100.
	StreamHolder s(Path({{0, {0, 0}}, {50, {10, 0}}, {300, {30, 0}}}, L));
	ASSERT_EQ(TDB_SetKeyFloat(s, 1, 1), 0);
	EXPECT_EQ(ValueAt(s, 200), (std::vector<double>{20, 0}));
	EXPECT_EQ(KeyTimes(s), (std::vector<int32_t>{0, 100, 300}));
	int32_t isKey = 0;
	double v[2];
	// At the retimed time the value counts as a key, and isKey is set.
	EXPECT_EQ(TDB_GetValueF(s, nullptr, 100, v, &isKey), 0);
	EXPECT_EQ(isKey, 1);
	EXPECT_DOUBLE_EQ(v[0], 10);
}

TEST_F(SpatialTest, RovingKeyOnABentStraightPathIsPassedThrough)
{
	/* the path runs 0,0 -> 30,0 -> 30,40: the roving key is a corner of it */
	StreamHolder s(Path({{0, {0, 0}}, {10, {30, 0}}, {700, {30, 40}}}, L));
	// The legs are 30 and 40, 70 in all over 700 ticks, so the corner key moves to 300; 500 is 200
	// ticks, or 20 units, past the corner.
	ASSERT_EQ(TDB_SetKeyFloat(s, 1, 1), 0);
	ASSERT_EQ(TDB_UpdateStream(s), 0);
	EXPECT_EQ(KeyTimes(s)[1], 300);
	EXPECT_EQ(ValueAt(s, 150), (std::vector<double>{15, 0}));
	EXPECT_EQ(ValueAt(s, 500), (std::vector<double>{30, 20}));
}

TEST_F(SpatialTest, BezierPathNeedsTwoOrThreeDimensions)
{
	StreamHolder s(Path({{0, {0}}, {100, {10}}}, TDB_SPATIAL_BEZIER_PATH));
	double v = 1;
	messages.Clear();
	// A one-dimensional Bezier path is refused with TDB_ErrNot2DOr3D, and v is zeroed.
	EXPECT_EQ(TDB_GetValueF(s, nullptr, 50, &v, nullptr), TDB_ErrNot2DOr3D);
	ExpectReport("only 2d or 3d spatial streams are allowed for this operation.");
	EXPECT_EQ(v, 0);
	/* a straight 1-D path works */
	ASSERT_EQ(TDB_SetStreamSpInterp(s, L), 0);
	EXPECT_DOUBLE_EQ(ValueAt(s, 50)[0], 5);
}

TEST_F(SpatialTest, EaseAlongThePathUsesTheKeysCommonSpeeds)
{
	// A spatial key has one speed and one influence per side, so the path ease matches the
	// one-dimensional reference over the 50-unit distance in 1 s.
	StreamHolder s(Path({{0, {0, 0}, L, B}, {100, {0, 50}, B, L}}, L));
	SetEase(s, 0, 0, 0.5, 0, 0.5);
	SetEase(s, 1, 0, 0.5, 0, 0.5);
	const RefCubic ref = EaseRef(1.0, 0, 50, B, 0, 0.5, B, 0, 0.5);
	for (int32_t t : {10, 50, 80})
		EXPECT_NEAR(ValueAt(s, t)[1], ref.YAt(t / 100.0), 1e-9) << t;
}

} // namespace
