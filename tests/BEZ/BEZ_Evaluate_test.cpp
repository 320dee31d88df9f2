/*
 * Tests for the curve record and point evaluation. BEZ_NewCurve allocates a zeroed record, and
 * BEZ_CurveSetCtpts stores the caller's four arrays by pointer, so those arrays must outlive the
 * record. BEZ_EvaluatePoint must match one fixed Bernstein grouping bit for bit. The derivative
 * calls, alone or combined, must agree exactly with each other. Records with no dimensions
 * evaluate to nothing, while null or unset inputs are refused without writing the output.
 */
#include "BEZ_TestSupport.h"

#include <cstring>

#include "U.h"

using bez_test::Curve;

namespace {

class BEZCurveRecord : public bez_test::BEZTest {};

TEST_F(BEZCurveRecord, NewCurveIsZeroedAndSetCtptsPointsAtTheCallersArrays)
{
	BEZ_Curve *curve = nullptr;
	ASSERT_EQ(BEZ_NewCurve(&curve), 0);
	ASSERT_NE(curve, nullptr);
	EXPECT_EQ(curve->dimensionCount, 0);
	for (double *p : curve->ctpts)
		EXPECT_EQ(p, nullptr);

	double p0[2] = {0, 0}, p1[2] = {1, 2}, p2[2] = {3, 2}, p3[2] = {4, 0};
	ASSERT_EQ(BEZ_CurveSetCtpts(curve, 2, p0, p1, p2, p3), 0);
	// Pointer equality shows the record keeps the caller's array rather than a copy.
	EXPECT_EQ(curve->ctpts[2], p2);
	double point[2];
	ASSERT_EQ(BEZ_EvaluatePoint(curve, 0.5, point), 0);
	// At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8: x = (0 + 3 + 9 + 4)/8 = 2 and y = (0 + 6 +
	// 6 + 0)/8 = 1.5.
	EXPECT_DOUBLE_EQ(point[0], 2.0);
	EXPECT_DOUBLE_EQ(point[1], 1.5);

	/* The record is freed, never the caller's arrays. */
	EXPECT_EQ(BEZ_DisposeCurve(curve), 0);
	EXPECT_EQ(p1[1], 2.0);
	// Disposing null succeeds and reports nothing.
	EXPECT_EQ(BEZ_DisposeCurve(nullptr), 0);
	ExpectNoReport();
}

TEST_F(BEZCurveRecord, BadRecordsAreRefusedAndLeftAsTheyWere)
{
	EXPECT_EQ(BEZ_NewCurve(nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteNewCurve, "null curve or argument -- a bad parameter was passed");

	double p[2] = {1, 1};
	BEZ_Curve curve{};
	// One null array refuses the whole call, and the record keeps its zero dimension and null
	// pointers.
	EXPECT_EQ(BEZ_CurveSetCtpts(&curve, 2, p, nullptr, p, p), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteCurve, "curve without control points");
	EXPECT_EQ(curve.dimensionCount, 0);
	EXPECT_EQ(curve.ctpts[0], nullptr);

	/* A record of dimension 2 whose arrays were never set is refused, not read. */
	curve.dimensionCount = 2;
	double point[2] = {7, 7};
	EXPECT_EQ(BEZ_EvaluatePoint(&curve, 0.5, point), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteEvaluate, "curve without control points");
	// The output buffer is not written when the record is refused.
	EXPECT_EQ(point[0], 7.0);
}

TEST_F(BEZCurveRecord, AllocationFailureAnswersOutOfMemory)
{
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	// A non-null sentinel shows the failed call resets the pointer to null.
	BEZ_Curve *curve = reinterpret_cast<BEZ_Curve *>(1);
	const ErrCode err = BEZ_NewCurve(&curve);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(err, VT_ErrOutOfMemory);
	EXPECT_EQ(curve, nullptr);
}

class BEZEvaluate : public bez_test::BEZTest {};

/* Curves of one, two and three dimensions with awkward values, so that a change of the evaluation
 * order would show in the last bits. */
std::vector<Curve> AwkwardCurves()
{
	return {
		Curve({0.1}, {0.7}, {-0.3}, {1.9}),
		Curve(0.1, 0.2, 0.37, 1.91, 0.6123, -0.77, 1.0 / 3.0, 0.999),
		Curve({1e-3, 5.5, -2.25}, {123.456, -7.0 / 9.0, 3.3}, {0.3, 0.6, 0.9}, {-1e5, 2.0 / 7.0, 1.1}),
	};
}

TEST_F(BEZEvaluate, PointsFollowTheBernsteinGroupingBitForBit)
{
	// The list includes -0.25 and 1.5, so evaluation is expected to extrapolate rather than clamp
	// t.
	const double ts[] = {0.0, 1e-9, 0.1, 1.0 / 3.0, 0.5, 0.7071, 0.999999, 1.0, -0.25, 1.5};
	for (Curve &c : AwkwardCurves()) {
		for (double t : ts) {
			std::vector<double> point((size_t)c.n());
			ASSERT_EQ(BEZ_EvaluatePoint(c.get(), t, point.data()), 0);
			const double u = 1.0 - t;
			for (int32_t k = 0; k < c.n(); ++k) {
				const size_t i = (size_t)k;
				// This expands to u³P0 + 3tu²P1 + 3t²uP2 + t³P3. volatile forces the result to be
				// rounded to a double, so extended precision or fused operations cannot hide a
				// difference in the last bit.
				volatile double expected = ((3 * t * c.ctpt(1)[i] + u * c.ctpt(0)[i]) * u +
				                            3 * t * t * c.ctpt(2)[i]) * u + t * t * t * c.ctpt(3)[i];
				EXPECT_EQ(point[i], expected) << "t " << t << " component " << k;
				/* And it is the curve: de Casteljau agrees to rounding. */
				EXPECT_NEAR(point[i], c.At(t)[i], 1e-12 * (1.0 + std::fabs(point[i])));
			}
		}
	}
}

TEST_F(BEZEvaluate, EndPointsComeOutExactly)
{
	for (Curve &c : AwkwardCurves()) {
		std::vector<double> start((size_t)c.n()), end((size_t)c.n());
		// At t = 0, u = 1 and every other term is multiplied by 0, leaving P0 exactly; at t = 1, u
		// = 0 leaves 1 × P3 exactly.
		ASSERT_EQ(BEZ_EvaluatePoint(c.get(), 0.0, start.data()), 0);
		ASSERT_EQ(BEZ_EvaluatePoint(c.get(), 1.0, end.data()), 0);
		EXPECT_EQ(start, c.ctpt(0));
		EXPECT_EQ(end, c.ctpt(3));
	}
}

TEST_F(BEZEvaluate, DerivativesMatchDifferencesOfPoints)
{
	// Central differences with step h are compared with tolerances scaled by the control-point
	// sizes.
	const double h = 1e-5;
	for (Curve &c : AwkwardCurves()) {
		for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
			const size_t n = (size_t)c.n();
			std::vector<double> point(n), d1(n), d2(n), alone1(n), alone2(n);
			ASSERT_EQ(BEZ_EvaluateDerivs(c.get(), t, point.data(), d1.data(), d2.data()), 0);
			ASSERT_EQ(BEZ_EvaluateDeriv(c.get(), t, alone1.data()), 0);
			ASSERT_EQ(BEZ_EvaluateDeriv2(c.get(), t, alone2.data()), 0);
			// The single-derivative calls must agree bit for bit with the combined call.
			EXPECT_EQ(alone1, d1);
			EXPECT_EQ(alone2, d2);
			const std::vector<double> before = c.At(t - h), at = c.At(t), after = c.At(t + h);
			for (size_t k = 0; k < n; ++k) {
				const double scale = 1.0 + std::fabs(c.ctpt(1)[k]) + std::fabs(c.ctpt(3)[k]);
				EXPECT_NEAR(d1[k], (after[k] - before[k]) / (2 * h), 1e-6 * scale);
				EXPECT_NEAR(d2[k], (after[k] - 2 * at[k] + before[k]) / (h * h), 1e-3 * scale);
			}
		}
	}
}

TEST_F(BEZEvaluate, SeveralParametersFillConsecutivePoints)
{
	Curve c(0, 0, 1, 3, 2, -3, 3, 0);
	const double ts[] = {0.25, 0.0, 1.0, 0.6};
	double points[8];
	// Results are interleaved by dimension, so point i occupies points[2i] and points[2i+1].
	ASSERT_EQ(BEZ_EvaluatePoints(c.get(), 4, ts, points), 0);
	for (int i = 0; i < 4; ++i) {
		double one[2];
		BEZ_EvaluatePoint(c.get(), ts[i], one);
		EXPECT_EQ(points[2 * i], one[0]);
		EXPECT_EQ(points[2 * i + 1], one[1]);
	}
	// A count of 0 is accepted even with null arrays.
	EXPECT_EQ(BEZ_EvaluatePoints(c.get(), 0, nullptr, nullptr), 0);
	EXPECT_EQ(BEZ_EvaluatePoints(c.get(), -1, ts, points), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteEvaluate, "bad count");
}

TEST_F(BEZEvaluate, ACurveWithoutDimensionsEvaluatesToNothing)
{
	BEZ_Curve empty{};
	// With dimension 0, null outputs are accepted because nothing is written.
	EXPECT_EQ(BEZ_EvaluatePoint(&empty, 0.5, nullptr), 0);
	EXPECT_EQ(BEZ_EvaluateDerivs(&empty, 0.5, nullptr, nullptr, nullptr), 0);
	const double t = 0.5;
	EXPECT_EQ(BEZ_EvaluatePoints(&empty, 1, &t, nullptr), 0);
	// A negative dimension count is treated the same as zero.
	empty.dimensionCount = -3;
	EXPECT_EQ(BEZ_EvaluateDeriv2(&empty, 0.5, nullptr), 0);
	ExpectNoReport();
}

TEST_F(BEZEvaluate, NullArgumentsAreRefused)
{
	Curve c(0, 0, 1, 1, 2, 1, 3, 0);
	double out[2];
	EXPECT_EQ(BEZ_EvaluatePoint(nullptr, 0.5, out), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteEvaluate, "null curve or argument");
	EXPECT_EQ(BEZ_EvaluateDeriv(c.get(), 0.5, nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteEvaluate, "null curve or argument");
}

} // namespace
