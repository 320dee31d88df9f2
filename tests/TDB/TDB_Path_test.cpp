/*
 * Tests the path queries of TDB streams: derivatives, unit space tangents, the segment and
 * parameter for a time, zero-velocity times, the time range a key edit invalidates, dragging a
 * spatial Bezier segment through a point, and adaptive sampling. Streams come from the fixture's
 * NewStream and NewKeyedStream or from FineStream here, and eases are shaped with SetEase.
 * Analytic derivatives are checked against Difference, a central difference of GetValueF values,
 * so any time scale can be tested. Error cases clear `messages` first and then use ExpectReport to
 * check the reported text.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "BEZ.h"
#include "TDB_InterpTestSupport.h"

namespace {

using namespace tdb_test;
using PathTest = StreamTest;

// Aliases for the interpolation types, so key lists can give in and out interpolation briefly.
constexpr int32_t L = TDB_InterpLinear, B = TDB_InterpBezier, H = TDB_InterpHold;

std::vector<double> Deriv(TDB_StreamHandle s, int32_t time)
{
	// Prefilled with -1 so that an entry GetDeriv fails to write shows up as a wrong value rather
	// than a chance zero.
	std::vector<double> d((size_t)(**s).dimensions, -1);
	EXPECT_EQ(TDB_GetDeriv(s, nullptr, time, d.data()), 0);
	return d;
}

void StraightPath(TDB_StreamHandle s)
{
	// Makes the spatial path between keys a straight line, so positions and tangents can be worked
	// out by hand.
	EXPECT_EQ(TDB_SetStreamSpInterp(s, L), 0);
}

/* The central difference of the values one unit of the stream's scale around time. */
std::vector<double> Difference(TDB_StreamHandle s, int32_t time)
{
	const size_t n = (size_t)(**s).dimensions;
	std::vector<double> a(n), b(n), d(n);
	EXPECT_EQ(TDB_GetValueF(s, nullptr, time - 1, a.data(), nullptr), 0);
	EXPECT_EQ(TDB_GetValueF(s, nullptr, time + 1, b.data(), nullptr), 0);
	for (size_t k = 0; k < n; ++k)
		d[k] = (b[k] - a[k]) / (2.0 / (double)(**s).timeScale);
	return d;
}

/* A keyed stream in a fine time scale. */
TDB_StreamHandle FineStream(PathTest &test, int32_t dimensions, bool spatial, uint32_t scale,
                            const std::vector<Key> &keys)
{
	TDB_StreamHandle s = nullptr;
	// Each key inserted below may use any interpolation, because all interps are allowed both in
	// and out.
	EXPECT_EQ(TDB_NewStream(dimensions, scale, 0, spatial, kAllInterps, kAllInterps, nullptr, &s), 0);
	for (const Key &k : keys)
		EXPECT_EQ(TDB_InsertKeyF(s, nullptr, k.time, 0, k.values.data(), k.in, k.out), 0);
	(void)test;
	return s;
}

/* ---- derivatives --------------------------------------------------------------------------------- */

TEST_F(PathTest, DerivativeIsTheSlopeOfTheValueInUnitsPerSecond)
{
	// Keys one second apart at scale 10000: segment 0 eases into a Bezier key, segment 1 holds,
	// and segment 2 rises linearly from 20 to 30.
	StreamHolder s(FineStream(*this, 1, false, 10000,
	                          {{0, {0}, L, B}, {10000, {10}, B, H}, {20000, {20}}, {30000, {30}}}));
	SetEase(s, 0, 0, 0.3, 3, 0.4);
	SetEase(s, 1, 7, 0.2, 0, 0.5);
	// Inside the eased segment the slope changes with time, so it is compared with the finite
	// difference rather than a fixed number.
	for (int32_t t : {1000, 5000, 9000})
		EXPECT_NEAR(Deriv(s, t)[0], Difference(s, t)[0], 1e-3) << t;
	EXPECT_EQ(Deriv(s, 15000)[0], 0);  /* hold */
	EXPECT_EQ(Deriv(s, 25000)[0], 10); /* linear: 10 per second */
	EXPECT_EQ(Deriv(s, 30000)[0], 0);  /* after the last key */
	EXPECT_EQ(Deriv(s, -10)[0], 0);    /* before the first */
}

TEST_F(PathTest, DerivativeAlongAStraightPath)
{
	StreamHolder s(NewStream(2, false, true));
	StraightPath(s);
	const double a[2] = {0, 0}, b[2] = {30, 40};
	ASSERT_EQ(TDB_InsertKeyF(s, nullptr, 0, 0, a, L, L), 0);
	ASSERT_EQ(TDB_InsertKeyF(s, nullptr, 200, 0, b, L, L), 0);
	const std::vector<double> d = Deriv(s, 50);
	// Moving (30, 40) over 200 ticks gives (15, 20), which means these 200 ticks make two seconds.
	EXPECT_NEAR(d[0], 15, 1e-12);
	EXPECT_NEAR(d[1], 20, 1e-12);
	const T_Time start{0, kScale}, step{1, 2};
	double many[6];
	// Three samples of two values come back sample after sample, so many[2] is the second sample's
	// x and many[5] is the third sample's y; on a straight path both match the single-time result.
	ASSERT_EQ(TDB_GetDerivs(s, &start, &step, 3, many), 0);
	EXPECT_NEAR(many[2], 15, 1e-12);
	EXPECT_NEAR(many[5], 20, 1e-12);
}

TEST_F(PathTest, DerivativeAlongABezierPathMatchesTheValues)
{
	StreamHolder s(FineStream(*this, 2, true, 100000,
	                          {{0, {0, 0}, L, B}, {100000, {100, 0}, B, B}, {200000, {100, 100}}}));
	// Repeats the check with the parametrize flag off and on, since the derivative must follow the
	// values either way.
	for (bool arc : {false, true}) {
		ASSERT_EQ(TDB_SetStreamSParametrize(s, arc), 0);
		for (int32_t t : {20000, 50000, 150000}) {
			const std::vector<double> d = Deriv(s, t), diff = Difference(s, t);
			for (size_t k = 0; k < 2; ++k)
				EXPECT_NEAR(d[k], diff[k], 0.05 + std::fabs(diff[k]) * 0.01) << arc << " at " << t;
		}
	}
}

TEST_F(PathTest, SpaceTangentIsTheUnitDirectionOfThePath)
{
	StreamHolder s(NewStream(2, false, true));
	StraightPath(s);
	const double a[2] = {0, 0}, b[2] = {30, -40};
	ASSERT_EQ(TDB_InsertKeyF(s, nullptr, 0, 0, a, L, L), 0);
	ASSERT_EQ(TDB_InsertKeyF(s, nullptr, 100, 0, b, L, L), 0);
	// Times before the first key and after the last still give the segment's direction, (30, -40)
	// / 50 = (0.6, -0.8).
	for (int32_t t : {-10, 0, 50, 100, 200}) {
		double d[2] = {};
		ASSERT_EQ(TDB_GetSpaceTangent(s, nullptr, t, d), 0);
		EXPECT_NEAR(d[0], 0.6, 1e-12) << t;
		EXPECT_NEAR(d[1], -0.8, 1e-12) << t;
	}
	StreamHolder plain(NewKeyedStream(2, {{0, {0, 0}}}));
	double d[2];
	messages.Clear();
	// NewKeyedStream without the extra flag makes a non-spatial stream, which has no space
	// tangent.
	EXPECT_EQ(TDB_GetSpaceTangent(plain, nullptr, 0, d), TDB_ErrNotSpatial);
	ExpectReport("a non-spatial stream.");
}

/* ---- the path parameter ----------------------------------------------------------------------------- */

TEST_F(PathTest, PathParameterOfATime)
{
	StreamHolder s(NewStream(2, false, true));
	StraightPath(s);
	for (auto [time, x] : {std::pair{0, 0.0}, {100, 10.0}, {300, 30.0}}) {
		const double v[2] = {x, 0};
		ASSERT_EQ(TDB_InsertKeyF(s, nullptr, time, 0, v, L, L), 0);
	}
	const struct {
		int32_t time, segment;
		double t;
	} cases[] = {{-5, 0, 0}, {50, 0, 0.5}, {100, 1, 0}, {250, 1, 0.75}, {400, 1, 1}};
	for (const auto &c : cases) {
		int32_t segment = -1;
		double t = -1;
		ASSERT_EQ(TDB_CalculateTFromStream(s, nullptr, c.time, &segment, &t), 0);
		EXPECT_EQ(segment, c.segment) << c.time;
		EXPECT_DOUBLE_EQ(t, c.t) << c.time;
	}
	/* the middle key roving: the run 0..300 is walked at a constant speed */
	ASSERT_EQ(TDB_SetKeyFloat(s, 1, 1), 0);
	int32_t segment = -1;
	double t = -1;
	// At constant speed the 30 units take 300 ticks, so time 200 reaches x = 20, halfway across
	// segment 1's x range of 10..30, hence t = 0.5.
	ASSERT_EQ(TDB_CalculateTFromStream(s, nullptr, 200, &segment, &t), 0);
	EXPECT_EQ(segment, 1);
	EXPECT_DOUBLE_EQ(t, 0.5);
}

/* ---- zero speed --------------------------------------------------------------------------------- */

TEST_F(PathTest, ZeroVelocityPointsOfAnEase)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {100, {10}, B, B}, {200, {20}}}));
	SetEase(s, 0, 0, 0.5, 0, 0.5);
	SetEase(s, 1, 0, 0.5, 0, 0.5);
	int32_t times[4] = {}, count = 0;
	// With both keys eased to rest, the only stops in segment 0 are its two ends.
	ASSERT_EQ(TDB_GetZeroVelocityPoints(s, 0, 4, times, &count), 0);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(times[0], 0);
	EXPECT_EQ(times[1], 100);
	/* a key that first pulls the value back: it stops once inside the segment */
	SetEase(s, 0, 0, 0.5, -40, 0.5);
	ASSERT_EQ(TDB_GetZeroVelocityPoints(s, 0, 4, times, &count), 0);
	ASSERT_EQ(count, 2);
	EXPECT_GT(times[0], 0);
	EXPECT_LT(times[0], 100);
	// A tolerance of 1 allows for the stop time being rounded to a whole tick.
	EXPECT_NEAR(Deriv(s, times[0])[0], 0, 1.0);
	EXPECT_EQ(times[1], 100);
	/* only as many as asked for */
	ASSERT_EQ(TDB_GetZeroVelocityPoints(s, 0, 1, times, &count), 0);
	EXPECT_EQ(count, 1);
	/* the next segment leaves key 1 at rest and reaches the linear key 2 moving */
	ASSERT_EQ(TDB_GetZeroVelocityPoints(s, 1, 4, times, &count), 0);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(times[0], 100);
	/* the last key starts no segment; a linear segment never stops */
	ASSERT_EQ(TDB_GetZeroVelocityPoints(s, 2, 4, times, &count), 0);
	EXPECT_EQ(count, 0);
	StreamHolder linear(NewKeyedStream(1, {{0, {0}}, {100, {10}}}));
	ASSERT_EQ(TDB_GetZeroVelocityPoints(linear, 0, 4, times, &count), 0);
	EXPECT_EQ(count, 0);
	messages.Clear();
	// A null output array is refused even though the count pointer is valid.
	EXPECT_EQ(TDB_GetZeroVelocityPoints(s, 0, 4, nullptr, &count), VT_ErrBadParam);
	messages.Clear();
}

/* ---- invalidation ------------------------------------------------------------------------------- */

TEST_F(PathTest, PredictInvalidCoversTheSegmentsAKeyShapes)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {1}}, {200, {2}}, {300, {3}}, {400, {4}}}));
	const struct {
		int32_t index, first, last;
	} linear[] = {{2, 100, 300}, {0, TDB_NO_TIME, 100}, {4, 300, TDB_NO_TIME}};
	for (const auto &c : linear) {
		int32_t first = 0, last = 0;
		ASSERT_EQ(TDB_PredictInvalid(s, c.index, &first, &last), 0);
		EXPECT_EQ(first, c.first) << c.index;
		EXPECT_EQ(last, c.last) << c.index;
	}
	/* an automatic Bezier neighbour follows the key: its segments change as well */
	const double v = 3;
	// Key 3 becomes an automatic Bezier key, whose tangents depend on its neighbour key 2.
	ASSERT_EQ(TDB_SetKeyF(s, 3, &v, B, B), 0);
	int32_t first = 0, last = 0;
	ASSERT_EQ(TDB_PredictInvalid(s, 2, &first, &last), 0);
	EXPECT_EQ(first, 100);
	// Editing key 2 now also changes key 3's shape, which stretches the range to key 4 at 400.
	EXPECT_EQ(last, 400);
}

/* ---- dragging ----------------------------------------------------------------------------------- */

TEST_F(PathTest, DraggedSegmentPassesThroughThePoint)
{
	StreamHolder s(NewKeyedStream(2, {{0, {0, 0}}, {100, {90, 0}}, {200, {90, 90}}}, true));
	const double target[2] = {40, 30};
	// Drags the point at parameter 0.5 of segment 0 to (40, 30).
	ASSERT_EQ(TDB_DirectManipArc(s, 0, 0.5, target), 0);
	const KeyData k = GetKey(s, 0), l = GetKey(s, 1);
	double p0[2] = {k.values[0], k.values[1]};
	// Stored tangents are offsets from their key's value, so adding them gives the inner Bezier
	// control points.
	double p1[2] = {k.values[0] + k.outTangents[0], k.values[1] + k.outTangents[1]};
	double p2[2] = {l.values[0] + l.inTangents[0], l.values[1] + l.inTangents[1]};
	double p3[2] = {l.values[0], l.values[1]};
	BEZ_Curve c{2, {p0, p1, p2, p3}};
	double at[2];
	ASSERT_EQ(BEZ_EvaluatePoint(&c, 0.5, at), 0);
	EXPECT_NEAR(at[0], 40, 1e-9);
	EXPECT_NEAR(at[1], 30, 1e-9);
	/* and the dragged tangents stay through later updates */
	ASSERT_EQ(TDB_ForceUpdateStream(s), 0);
	EXPECT_EQ(GetKey(s, 0).outTangents, k.outTangents);
	EXPECT_EQ(GetKey(s, 1).inTangents, l.inTangents);
}

TEST_F(PathTest, DraggingIsRefusedOffThePath)
{
	StreamHolder plain(NewKeyedStream(2, {{0, {0, 0}}, {100, {1, 1}}}));
	StreamHolder line(NewKeyedStream(1, {{0, {0}}, {100, {1}}}, true));
	StreamHolder path(NewKeyedStream(2, {{0, {0, 0}}, {100, {1, 1}}}, true));
	const double p[2] = {0, 0};
	messages.Clear();
	EXPECT_EQ(TDB_DirectManipArc(plain, 0, 0.5, p), TDB_ErrNotSpatial);
	ExpectReport("a non-spatial stream.");
	EXPECT_EQ(TDB_DirectManipArc(line, 0, 0.5, p), TDB_ErrNot2DOr3D);
	ExpectReport("only 2d or 3d");
	// Key 1 is the last of two keys, so no segment starts there.
	EXPECT_EQ(TDB_DirectManipArc(path, 1, 0.5, p), VT_ErrOutOfRange);
	ExpectReport("time stream key index");
	// The segment parameter must lie within 0..1.
	EXPECT_EQ(TDB_DirectManipArc(path, 0, 1.5, p), VT_ErrBadParam);
	ExpectReport("bad parameter");
}

/* ---- adaptive sampling ---------------------------------------------------------------------------- */

struct Sample {
	int32_t time;
	std::vector<double> value;
};

// Returns the adaptive samples as (time, value) pairs, reading each list item as a 4-byte time
// followed by one 8-byte double per dimension.
std::vector<Sample> Samples(TDB_StreamHandle s, int32_t start, int32_t end, double tolerance)
{
	LIST_Handle list = nullptr;
	EXPECT_EQ(TDB_GetAdaptiveSampleStream(s, start, end, tolerance, &list), 0);
	std::vector<Sample> out;
	// A failed call leaves no list, and the caller then gets no samples.
	if (!list)
		return out;
	const size_t n = (size_t)(**s).dimensions;
	int32_t count = 0;
	LIST_GetNumItems(list, &count);
	std::vector<char> item(4 + 8 * n);
	for (int32_t i = 0; i < count; ++i) {
		LIST_GetItem(list, i, item.data());
		Sample sample{0, std::vector<double>(n)};
		std::memcpy(&sample.time, item.data(), 4);
		std::memcpy(sample.value.data(), item.data() + 4, 8 * n);
		out.push_back(sample);
	}
	// The list is disposed here, once its items have been copied out.
	LIST_Dispose(list, nullptr);
	return out;
}

TEST_F(PathTest, StraightSegmentsNeedOnlyTheirKeys)
{
	StreamHolder s(NewKeyedStream(1, {{100, {0}}, {200, {10}}, {400, {-10}}}));
	const std::vector<Sample> got = Samples(s, 0, 500, 0.01);
	std::vector<int32_t> times;
	for (const Sample &x : got)
		times.push_back(x.time);
	// Linear segments need only their keys, and the range ends 0 and 500 are sampled even though
	// they lie outside the keys.
	EXPECT_EQ(times, (std::vector<int32_t>{0, 100, 200, 400, 500}));
	EXPECT_EQ(got[3].value[0], -10);
}

TEST_F(PathTest, HoldJumpIsSampledOnBothSides)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}, L, H}, {100, {1}}}));
	const std::vector<Sample> got = Samples(s, 0, 100, 0.01);
	ASSERT_GE(got.size(), 3u);
	// A hold keeps the old value up to one tick before the next key, so the jump appears between
	// two adjacent samples.
	EXPECT_EQ(got[got.size() - 2].time, 99);
	EXPECT_EQ(got[got.size() - 2].value[0], 0);
	EXPECT_EQ(got.back().time, 100);
	EXPECT_EQ(got.back().value[0], 1);
}

TEST_F(PathTest, CurvedLevelStaysWithinToleranceOfTheSamples)
{
	/* a level curve in 1/1000 s, eased hard at both ends */
	StreamHolder s(NewStream(1, false, false, nullptr, kAllInterps, kAllInterps, 1000));
	// Keys at scale 1000, so 3000 ticks is three seconds.
	for (auto [time, v] : {std::pair{0, -48.0}, {2000, 0.0}, {3000, -20.0}}) {
		ASSERT_EQ(TDB_InsertKeyF(s, nullptr, time, 0, &v, B, B), 0);
	}
	SetEase(s, 1, 0, 0.9, 0, 0.9);
	const double tolerance = 0.05;
	const std::vector<Sample> got = Samples(s, 0, 3000, tolerance);
	ASSERT_GE(got.size(), 10u);
	// The upper bound checks that sampling stays adaptive rather than taking every tick.
	EXPECT_LT(got.size(), 400u);
	for (size_t i = 1; i < got.size(); ++i) {
		ASSERT_LT(got[i - 1].time, got[i].time);
		const int32_t t0 = got[i - 1].time, t1 = got[i].time;
		// Checks about 16 evenly spread times between each pair of neighbouring samples against
		// the straight line joining them.
		for (int32_t t = t0 + 1; t < t1; t += std::max(1, (t1 - t0) / 16)) {
			double v = 0;
			ASSERT_EQ(TDB_GetValueF(s, nullptr, t, &v, nullptr), 0);
			const double line = got[i - 1].value[0] + (got[i].value[0] - got[i - 1].value[0]) * (t - t0) / (t1 - t0);
			// Allows twice the tolerance, so the check still passes when the sampler's error
			// measure differs a little from this straight-line one.
			EXPECT_LE(std::fabs(v - line), 2 * tolerance) << t;
		}
	}
}

TEST_F(PathTest, IterationGivesTheSameSamplesOneAtATime)
{
	StreamHolder s(NewKeyedStream(2, {{0, {0, 0}, B, B}, {100, {10, 5}, B, B}, {150, {0, 0}, H, H}}));
	// The range runs past both ends of the keys and ends on a hold key, so the iterator must match
	// the list across those edge cases.
	const std::vector<Sample> all = Samples(s, -20, 170, 0.1);
	TDB_AdaptiveIter *iter = nullptr;
	ASSERT_EQ(TDB_InitIterateAdaptiveSampleStream(s, -20, 170, 0.1, &iter), 0);
	size_t i = 0;
	for (;; ++i) {
		int32_t time = 0, done = 0;
		double v[2];
		ASSERT_EQ(TDB_IterateAdaptiveSampleStream(iter, &time, v, &done), 0);
		// The iterator marks the end with `done` instead of returning one more sample.
		if (done)
			break;
		ASSERT_LT(i, all.size());
		EXPECT_EQ(time, all[i].time);
		EXPECT_EQ(v[1], all[i].value[1]);
	}
	EXPECT_EQ(i, all.size());
	EXPECT_EQ(TDB_CompleteIterateAdaptiveSampleStream(iter), 0);
	// Completing a null iterator is accepted and returns 0.
	EXPECT_EQ(TDB_CompleteIterateAdaptiveSampleStream(nullptr), 0);
}

TEST_F(PathTest, SamplingRefusesBadRanges)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}}));
	// Starts non-null so the test can see that a refused call resets the output to null.
	LIST_Handle list = reinterpret_cast<LIST_Handle>(1);
	messages.Clear();
	// A start after the end is refused, and so is a negative tolerance below.
	EXPECT_EQ(TDB_GetAdaptiveSampleStream(s, 10, 0, 0.1, &list), VT_ErrBadParam);
	EXPECT_EQ(list, nullptr);
	EXPECT_EQ(TDB_GetAdaptiveSampleStream(s, 0, 10, -1, &list), VT_ErrBadParam);
	StreamHolder empty(NewStream(1));
	// A stream with no keys has nothing to sample and reports TDB_ErrNoKeys.
	EXPECT_EQ(TDB_GetAdaptiveSampleStream(empty, 0, 10, 0.1, &list), TDB_ErrNoKeys);
	EXPECT_EQ(list, nullptr);
	messages.Clear();
}

} // namespace
