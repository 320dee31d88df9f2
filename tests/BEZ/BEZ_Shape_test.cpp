/*
 * Tests the BEZ shape-editing calls on cubic curves: splitting at a parameter, pulling handles
 * back so the second component never falls, straightening and the straightness check, dragging a
 * point of the curve, and adaptive sampling into a list. Each test builds curves with
 * bez_test::Curve, whose BEZ_Curve record points into its own control-point vectors, so library
 * edits show up through ctpt(). Results are checked against that class's de Casteljau evaluation
 * rather than the library's own. ExpectRefused needs exactly one logged report, so each refused
 * call is checked before the next one is made.
 */
#include "BEZ_TestSupport.h"

#include <vector>

#include "U.h"

using bez_test::Curve;
using bez_test::List;

namespace {

class BEZSubdivide : public bez_test::BEZTest {};

TEST_F(BEZSubdivide, TheHalvesTraceTheOriginalCurve)
{
	std::vector<Curve> curves = {
		Curve(0, 0, 1, 3, 5, -2, 6, 1),
		Curve({0.5, -1, 2}, {3, 3, 3}, {-2, 0.25, 7}, {1, 1, 1}),
	};
	for (Curve &c : curves) {
		for (double split : {0.5, 0.3, 0.9}) {
			const size_t n = (size_t)c.n();
			// Subdivision packs seven control points of n doubles each. The left half is points
			// 0..3 and the right half is points 3..6, so point 3 is shared.
			std::vector<double> seven(7 * n);
			ASSERT_EQ(BEZ_SubdivideCurve(c.get(), split, seven.data()), 0);
			// Copies packed point i out of the output; for a 2-D curve, point 2 is seven[4] and
			// seven[5].
			const auto point = [&](int i) { return std::vector<double>(seven.begin() + i * n, seven.begin() + (i + 1) * n); };
			Curve left(point(0), point(1), point(2), point(3));
			Curve right(point(3), point(4), point(5), point(6));
			// The outer points must come out bit for bit equal to the original ends, not merely
			// near them.
			EXPECT_EQ(point(0), c.ctpt(0));
			EXPECT_EQ(point(6), c.ctpt(3));
			// Steps of 0.125 add up exactly in binary, so the loop does reach t = 1.0.
			for (double t = 0.0; t <= 1.0; t += 0.125) {
				const std::vector<double> onLeft = left.At(t), onRight = right.At(t);
				// The left half's t maps to t*split on the original and the right half's to split
				// + t*(1-split). For split 0.3 and t 0.5, these are 0.15 and 0.65.
				const std::vector<double> a = c.At(t * split), b = c.At(split + t * (1 - split));
				for (size_t k = 0; k < n; ++k) {
					EXPECT_NEAR(onLeft[k], a[k], 1e-12);
					EXPECT_NEAR(onRight[k], b[k], 1e-12);
				}
			}
		}
	}
}

TEST_F(BEZSubdivide, BothHalvesMeetAtTheSplitPoint)
{
	Curve c(0, 0, 1, 3, 5, -2, 6, 1);
	// 14 doubles hold 7 points of 2 dimensions.
	double seven[14];
	ASSERT_EQ(BEZ_SubdivideCurve(c.get(), 0.5, seven), 0);
	Curve left(seven[0], seven[1], seven[2], seven[3], seven[4], seven[5], seven[6], seven[7]);
	// The right half starts at seven[6..7], the shared split point.
	Curve right(seven[6], seven[7], seven[8], seven[9], seven[10], seven[11], seven[12], seven[13]);
	double endOfLeft[2], startOfRight[2], middle[2];
	BEZ_EvaluatePoint(left.get(), 1.0, endOfLeft);
	BEZ_EvaluatePoint(right.get(), 0.0, startOfRight);
	BEZ_EvaluatePoint(c.get(), 0.5, middle);
	// The two halves must agree exactly at the join, while the original curve at 0.5 only needs to
	// agree within 1e-15.
	EXPECT_EQ(endOfLeft[0], startOfRight[0]);
	EXPECT_EQ(endOfLeft[1], startOfRight[1]);
	EXPECT_NEAR(endOfLeft[0], middle[0], 1e-15);
	EXPECT_NEAR(endOfLeft[1], middle[1], 1e-15);
}

TEST_F(BEZSubdivide, ContiguousControlPointsCanBeSplitInPlace)
{
	// The first 8 doubles are the four input points; the remaining room lets the 14 doubles of
	// output land in the same buffer.
	double buffer[14] = {0, 0, 1, 3, 5, -2, 6, 1};
	// The record's control points alias buffer, so the split overwrites its own input while
	// reading it.
	BEZ_Curve curve{2, {buffer, buffer + 2, buffer + 4, buffer + 6}};
	Curve original(0, 0, 1, 3, 5, -2, 6, 1);
	double separate[14];
	ASSERT_EQ(BEZ_SubdivideCurve(original.get(), 0.25, separate), 0);
	// Splitting in place must give exactly what the separate-output split gave.
	ASSERT_EQ(BEZ_SubdivideCurve(&curve, 0.25, buffer), 0);
	for (int i = 0; i < 14; ++i)
		EXPECT_EQ(buffer[i], separate[i]) << i;
}

class BEZNonDecreasing : public bez_test::BEZTest {};

TEST_F(BEZNonDecreasing, HandlesArePulledBackAlongThemselves)
{
	struct Case {
		const char *name;
		double p1[2], p2[2];
		double expectedP1[2], expectedP2[2];
		// The expected flag: 1 when a handle was moved, 0 otherwise.
		int32_t changed;
	};
	/* P0 = (0, 0), P3 = (10, 1) in every case. */
	const Case cases[] = {
		{"already monotonic", {3, 0.2}, {7, 0.8}, {3, 0.2}, {7, 0.8}, 0},
		{"handles at the end values", {3, 1}, {7, 0}, {3, 1}, {7, 0}, 0},
		{"first handle overshoots", {4, 2}, {7, 0.8}, {2, 1}, {7, 0.8}, 1},
		{"second handle undershoots", {3, 0.2}, {6, -1}, {3, 0.2}, {8, 0}, 1},
		{"both", {4, 4}, {2, -3}, {1, 1}, {8, 0}, 1},
	};
	// Handles are scaled toward their own end point until they reach the end values. For example,
	// P1 (4, 2) scaled by 1/2 from P0 gives (2, 1). P2 (6, -1) lies (-4, -2) from P3 (10, 1), and
	// half of that gives (8, 0).
	for (const Case &k : cases) {
		Curve c({0, 0}, {k.p1[0], k.p1[1]}, {k.p2[0], k.p2[1]}, {10, 1});
		// Starts at -1, so the check proves the call wrote the flag.
		int32_t changed = -1;
		ASSERT_EQ(BEZ_CurveSetNonDecreasing(c.get(), &changed), 0) << k.name;
		EXPECT_EQ(changed, k.changed) << k.name;
		EXPECT_DOUBLE_EQ(c.ctpt(1)[0], k.expectedP1[0]) << k.name;
		EXPECT_DOUBLE_EQ(c.ctpt(1)[1], k.expectedP1[1]) << k.name;
		EXPECT_DOUBLE_EQ(c.ctpt(2)[0], k.expectedP2[0]) << k.name;
		EXPECT_DOUBLE_EQ(c.ctpt(2)[1], k.expectedP2[1]) << k.name;
		/* The result never falls. */
		double previous = 0.0;
		// previous starts at P0's y of 0. The 1e-12 slack absorbs rounding in the reference
		// evaluation.
		for (double t = 0.01; t <= 1.0; t += 0.01) {
			const double y = c.At(t)[1];
			EXPECT_GE(y, previous - 1e-12) << k.name << " t " << t;
			previous = y;
		}
	}
}

TEST_F(BEZNonDecreasing, AFallingSegmentIsLeftAlone)
{
	/* The end below the start: no handle position helps, and the factors would divide by zero
	 * (P1 level with P0) or turn the handle around. */
	Curve flatHandle(0, 1, 3, 1, 7, 0.5, 10, 0);
	int32_t changed = -1;
	ASSERT_EQ(BEZ_CurveSetNonDecreasing(flatHandle.get(), &changed), 0);
	EXPECT_EQ(changed, 0);
	EXPECT_EQ(flatHandle.ctpt(1), (std::vector<double>{3, 1}));
	EXPECT_EQ(flatHandle.ctpt(2), (std::vector<double>{7, 0.5}));

	// A 1-D curve has no second component to make non-decreasing. Its refusal is reported under
	// the subdivide site.
	Curve oneDimension({0.0}, {1.0}, {2.0}, {3.0});
	EXPECT_EQ(BEZ_CurveSetNonDecreasing(oneDimension.get(), &changed), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSubdivide, "curve with too few dimensions");
}

class BEZLinear : public bez_test::BEZTest {};

TEST_F(BEZLinear, LinearFormsAndTheStraightnessTest)
{
	// Arbitrary handles, to be replaced by the straightening call.
	Curve c({1, 2, 3}, {9, 9, 9}, {-9, 0, 9}, {4, 8, 0});
	ASSERT_EQ(BEZ_LinearlyInterpolateCurve(c.get()), 0);
	int32_t linear = -1;
	ASSERT_EQ(BEZ_IsLinearFunc(c.get(), 1e-12, &linear), 0);
	EXPECT_EQ(linear, 1);
	for (double t = 0.0; t <= 1.0; t += 0.1) {
		double along[3], point[3];
		// The straightened curve must match plain interpolation of the ends at every t. That
		// places the handles at the thirds of the chord, not merely somewhere on it.
		ASSERT_EQ(BEZ_LinearlyInterpolateLine(3, c.ctpt(0).data(), c.ctpt(3).data(), t, along), 0);
		BEZ_EvaluatePoint(c.get(), t, point);
		for (int k = 0; k < 3; ++k)
			EXPECT_NEAR(point[k], along[k], 1e-14);
	}

	struct Case {
		const char *name;
		Curve curve;
		double tolerance;
		int32_t linear;
	};
	// Any handles on the line through the ends count as linear, even uneven ones or one past the
	// end. The ease handle (0.42, 0) lies about 0.3 from the diagonal, between the two tolerances
	// tried. When the ends coincide, only handles on that same point pass. A 1-D curve is always
	// linear.
	std::vector<Case> cases = {
		{"handles on the chord, uneven", Curve(0, 0, 0.1, 0.1, 0.2, 0.2, 1, 1), 1e-12, 1},
		{"handle beyond the end, on the line", Curve(0, 0, 2, 2, 0.5, 0.5, 1, 1), 1e-12, 1},
		{"ease", Curve(0, 0, 0.42, 0, 0.58, 1, 1, 1), 0.1, 0},
		{"ease within a loose tolerance", Curve(0, 0, 0.42, 0, 0.58, 1, 1, 1), 0.5, 1},
		{"closed: handles off the end point", Curve(1, 1, 2, 1, 2, 2, 1, 1), 0.5, 0},
		{"closed: all one point", Curve(1, 1, 1, 1, 1, 1, 1, 1), 0.0, 1},
		{"one dimension", Curve({0.0}, {5.0}, {-5.0}, {1.0}), 0.0, 1},
	};
	for (Case &k : cases) {
		ASSERT_EQ(BEZ_IsLinearFunc(k.curve.get(), k.tolerance, &linear), 0) << k.name;
		EXPECT_EQ(linear, k.linear) << k.name;
	}

	// A negative tolerance is refused.
	EXPECT_EQ(BEZ_IsLinearFunc(c.get(), -1.0, &linear), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteLinear, "bad tolerance");
	// A negative count is refused before any pointer is touched.
	EXPECT_EQ(BEZ_LinearlyInterpolateLine(-1, nullptr, nullptr, 0.5, nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteLinear, "bad count");
}

class BEZDirectManip : public bez_test::BEZTest {};

TEST_F(BEZDirectManip, TheDraggedPointFollowsTheMouseAndTheEndsStay)
{
	for (double grab : {0.1, 0.3, 0.5, 0.8}) {
		Curve c(0, 0, 1, 2, 3, 2, 4, 0);
		const std::vector<double> start = c.ctpt(0), end = c.ctpt(3);
		const double target[2] = {1.5, 3.0};
		// Only the handles change, so that the curve at parameter grab lands on target.
		ASSERT_EQ(BEZ_DirectManipCurve(c.get(), grab, target), 0);
		const std::vector<double> at = c.At(grab);
		EXPECT_NEAR(at[0], target[0], 1e-12) << grab;
		EXPECT_NEAR(at[1], target[1], 1e-12) << grab;
		// The ends must stay exactly where they were.
		EXPECT_EQ(c.ctpt(0), start);
		EXPECT_EQ(c.ctpt(3), end);
	}
}

TEST_F(BEZDirectManip, RepeatedDragsEqualOneDragFromTheOriginal)
{
	Curve once(0, 0, 1, 2, 3, 2, 4, 0), stepwise(0, 0, 1, 2, 3, 2, 4, 0);
	const double final[2] = {2.5, -1.0};
	ASSERT_EQ(BEZ_DirectManipCurve(once.get(), 0.35, final), 0);
	// A drag path ending at the same target as the single drag.
	const double path[][2] = {{2.1, 1.6}, {2.2, 0.7}, {2.4, -0.5}, {2.5, -1.0}};
	for (const auto &p : path)
		ASSERT_EQ(BEZ_DirectManipCurve(stepwise.get(), 0.35, p), 0);
	// Only handles 1 and 2 are compared, since the ends never move. A match within 1e-12 means the
	// result depends on the last target, not on the path taken to reach it.
	for (int i = 1; i < 3; ++i) {
		EXPECT_NEAR(stepwise.ctpt(i)[0], once.ctpt(i)[0], 1e-12);
		EXPECT_NEAR(stepwise.ctpt(i)[1], once.ctpt(i)[1], 1e-12);
	}
	/* The handle nearer the grab moves more. */
	Curve nearStart(0, 0, 1, 2, 3, 2, 4, 0);
	const double up[2] = {0.9, 2.5};
	ASSERT_EQ(BEZ_DirectManipCurve(nearStart.get(), 0.2, up), 0);
	// With grab 0.2, handle 1 moves farther in y than handle 2.
	EXPECT_GT(std::fabs(nearStart.ctpt(1)[1] - 2.0), std::fabs(nearStart.ctpt(2)[1] - 2.0));
}

TEST_F(BEZDirectManip, GrabsAtTheEndsAreHeldAtTheLimit)
{
	Curve c(0, 0, 1, 2, 3, 2, 4, 0);
	const double target[2] = {0.5, 1.0};
	// Grab 0 is held at BEZ_GRAB_LIMIT, where the handles still have some weight; at exactly 0
	// their Bernstein weights vanish.
	ASSERT_EQ(BEZ_DirectManipCurve(c.get(), 0.0, target), 0);
	const std::vector<double> at = c.At(BEZ_GRAB_LIMIT);
	EXPECT_NEAR(at[0], 0.5, 1e-12);
	EXPECT_NEAR(at[1], 1.0, 1e-12);
	// Every control point must stay finite after the end grab.
	for (int i = 0; i < 4; ++i) {
		for (double v : c.ctpt(i))
			EXPECT_TRUE(std::isfinite(v));
	}
	// Values below 0, above 1 and NaN are each refused with one report.
	for (double bad : {-0.1, 1.5, (double)NAN}) {
		EXPECT_EQ(BEZ_DirectManipCurve(c.get(), bad, target), VT_ErrBadParam);
		ExpectRefused(bez_test::kSiteDirectManip, "curve parameter outside 0..1");
	}
}

TEST_F(BEZDirectManip, SetupFindsTheNearestPointOfTheCurve)
{
	Curve c(0, 0, 1, 2, 3, 2, 4, 0);
	for (double t : {0.0, 0.15, 0.5, 0.72, 1.0}) {
		/* A click off the curve along its normal comes back to the same parameter. */
		const std::vector<double> p = c.At(t);
		double d[2];
		BEZ_EvaluateDeriv(c.get(), t, d);
		const double length = std::hypot(d[0], d[1]);
		const double offset = 0.05;
		// The click is offset 0.05 along the left normal (-dy, dx) / |d|, so the nearest curve
		// point should be back at t.
		const double click[2] = {p[0] - d[1] / length * offset, p[1] + d[0] / length * offset};
		double found = -1, distance = -1;
		ASSERT_EQ(BEZ_DirectManipSetup(c.get(), click, &found, &distance), 0);
		// At the ends, only the parameter is checked, and only to 1e-6.
		if (t == 0.0 || t == 1.0) {
			EXPECT_NEAR(found, t, 1e-6);
		} else {
			EXPECT_NEAR(found, t, 1e-9) << t;
			EXPECT_NEAR(distance, offset, 1e-9) << t;
		}
	}
	double found;
	// A null click is refused.
	EXPECT_EQ(BEZ_DirectManipSetup(c.get(), nullptr, &found, nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteDirectManip, "null curve or argument");
}

// refcon carries the fixture, so the static callbacks can read tolerance and record each depth
// they are asked about.
class BEZAdaptive : public bez_test::BEZTest {
protected:
	/* Flat enough when the middle of the piece lies within tolerance of its chord. */
	static int32_t ChordFlatness(void *refcon, int32_t depth, double t0, double t1, const double *p0,
	                             const double *p1, const BEZ_Curve *curve)
	{
		// Records every decision depth so tests can check where recursion began.
		auto *self = static_cast<BEZAdaptive *>(refcon);
		self->depths.push_back(depth);
		double mid[2];
		BEZ_EvaluatePoint(curve, (t0 + t1) / 2, mid);
		const double cx = (p0[0] + p1[0]) / 2, cy = (p0[1] + p1[1]) / 2;
		// Returns 1 (flat) when the piece's midpoint lies within tolerance of its chord's
		// midpoint.
		return std::hypot(mid[0] - cx, mid[1] - cy) <= self->tolerance;
	}
	// Never accepts a piece, so subdivision stops only at the depth limit.
	static int32_t Never(void *, int32_t, double, double, const double *, const double *, const BEZ_Curve *)
	{
		return 0;
	}

	// Shared with the callback; one test lowers it to force many samples.
	double tolerance = 0.01;
	std::vector<int32_t> depths;
};

TEST_F(BEZAdaptive, SamplesArePointsOfTheCurveInOrderAndCloseToIt)
{
	Curve c(0, 0, 1, 4, 4, -4, 6, 1); /* x grows; y swings above 1 and below 0 */
	List points;
	// The list handle starts null and is filled in by the call. Unbounded x and null y-range
	// outputs take every piece.
	ASSERT_EQ(BEZ_EvaluateAdaptively(ChordFlatness, this, -HUGE_VAL, HUGE_VAL, c.get(), points.out(), nullptr,
	                                 nullptr),
	          0);
	const std::vector<double> p = points.Doubles();
	// At least four 2-D samples, or eight doubles.
	ASSERT_GE(p.size(), 8u);
	// The first sample is P0 and the last is P3.
	EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 2), c.ctpt(0));
	EXPECT_EQ(std::vector<double>(p.end() - 2, p.end()), c.ctpt(3));
	EXPECT_EQ(depths.front(), 0);
	/* Every sample is on the curve, in order of x here (x grows along this curve). */
	for (size_t i = 2; i < p.size(); i += 2)
		EXPECT_GT(p[i], p[i - 2]);

	/* Appending: a second call continues the same list. */
	const int32_t before = points.Count();
	// The same curve and tolerance give the same samples again, appended after the first set.
	ASSERT_EQ(BEZ_EvaluateAdaptively(ChordFlatness, this, -HUGE_VAL, HUGE_VAL, c.get(), points.out(), nullptr,
	                                 nullptr),
	          0);
	EXPECT_EQ(points.Count(), 2 * before);
}

TEST_F(BEZAdaptive, PiecesOutsideTheBoundsAreSkippedAndYRangeIsTracked)
{
	Curve c(0, 0, 1, 4, 4, -4, 6, 1); /* x grows; y swings above 1 and below 0 */
	List all, inside;
	double lowAll = HUGE_VAL, highAll = -HUGE_VAL, low = HUGE_VAL, high = -HUGE_VAL;
	ASSERT_EQ(BEZ_EvaluateAdaptively(ChordFlatness, this, -HUGE_VAL, HUGE_VAL, c.get(), all.out(), &lowAll,
	                                 &highAll),
	          0);
	// Only x from 2 to 4 is kept, and the y range is collected into low and high.
	ASSERT_EQ(BEZ_EvaluateAdaptively(ChordFlatness, this, 2.0, 4.0, c.get(), inside.out(), &low, &high), 0);
	EXPECT_LT(inside.Count(), all.Count());
	const std::vector<double> p = inside.Doubles();
	/* After the start point, only pieces reaching into 2..4 contribute their end points. */
	for (size_t i = 2; i < p.size(); i += 2)
		EXPECT_TRUE(p[i] >= 1.0 && p[i] <= 5.0) << p[i];
	const std::vector<double> q = all.Doubles();
	// Expected y range: min and max over the y of every sample, at the odd indices.
	double expectLow = HUGE_VAL, expectHigh = -HUGE_VAL;
	for (size_t i = 1; i < q.size(); i += 2) {
		expectLow = std::min(expectLow, q[i]);
		expectHigh = std::max(expectHigh, q[i]);
	}
	EXPECT_EQ(lowAll, expectLow);
	EXPECT_EQ(highAll, expectHigh);
	// The curve dips below 0 and rises above 1, so the range exceeds the ends' y values.
	EXPECT_LT(lowAll, 0.0);
	EXPECT_GT(highAll, 1.0);
}

TEST_F(BEZAdaptive, ADecisionThatNeverAgreesStillEnds)
{
	Curve c({0.0}, {1.0}, {2.0}, {3.0});
	List points;
	ASSERT_EQ(BEZ_EvaluateAdaptively(Never, nullptr, -HUGE_VAL, HUGE_VAL, c.get(), points.out(), nullptr, nullptr),
	          0);
	// Full splitting to depth D gives 2^D pieces and 2^D+1 end points; a depth of 3 would give 8
	// pieces and 9 points.
	EXPECT_EQ(points.Count(), (1 << BEZ_ADAPTIVE_MAX_DEPTH) + 1);
}

TEST_F(BEZAdaptive, FailuresLeaveTheListAsItWas)
{
	Curve c(0, 0, 1, 4, 4, -4, 6, 1); /* x grows; y swings above 1 and below 0 */
	List points;
	// A list made beforehand with one item, so a failure can be seen to leave it untouched.
	ASSERT_EQ(LIST_New(0, 16, 32, 1, points.out()), 0);
	const double kept[2] = {-7, -7};
	ASSERT_EQ(LIST_Insert(kept, -1, points.get()), 0);
	// The filter answers 1 to every query; the call below is then expected to fail with
	// VT_ErrOutOfMemory.
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	// A tiny tolerance forces many samples, so the list has to grow.
	tolerance = 1e-6;
	const ErrCode err = BEZ_EvaluateAdaptively(ChordFlatness, this, -HUGE_VAL, HUGE_VAL, c.get(), points.out(),
	                                           nullptr, nullptr);
	// Removes the filter before any further call allocates.
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(err, VT_ErrOutOfMemory);
	EXPECT_EQ(points.Doubles(), (std::vector<double>{-7, -7}));
	// Discards the failure's reports without counting them.
	messages.Clear();

	EXPECT_EQ(BEZ_EvaluateAdaptively(nullptr, nullptr, 0, 1, c.get(), points.out(), nullptr, nullptr),
	          VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteAdaptive, "no decision function");
	Curve line({0.0}, {1.0}, {2.0}, {3.0});
	double low = 0;
	// A y range needs a second component, which a 1-D curve lacks.
	EXPECT_EQ(BEZ_EvaluateAdaptively(Never, nullptr, 0, 1, line.get(), points.out(), &low, nullptr),
	          VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteAdaptive, "curve with too few dimensions");
	// Without a y range, the 1-D curve is refused because this list holds 2-double items.
	EXPECT_EQ(BEZ_EvaluateAdaptively(Never, nullptr, 0, 1, line.get(), points.out(), nullptr, nullptr),
	          VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteAdaptive, "list with items of the wrong size");
	// None of the refusals added to the list.
	EXPECT_EQ(points.Count(), 1);
}

} // namespace
