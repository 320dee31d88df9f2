/*
 * Tests the BEZ solvers that treat a 2-D cubic as a graph: t for a given x or y, the other
 * coordinate at that value, evenly spaced samples, and dy/dx, d²y/dx² and dx/dy. Expected values
 * come from bez_test::Curve's bisection and de Casteljau evaluation, or from finite differences of
 * the library's own y-from-x results. Cases cover monotone keyframe-style curves, ends flat in x,
 * falling and non-monotone x, degenerate handles and refused arguments. Each refusal is followed
 * by ExpectRefused, which wants exactly one report.
 */
#include "BEZ_TestSupport.h"

#include <limits>

using bez_test::Curve;

namespace {

class BEZSolve : public bez_test::BEZTest {};

struct KnownCurve {
	const char *name;
	// The name labels failures.
	Curve curve;
};

/* Keyframe-like curves over x in [x0, x3]: x grows monotonically in each. */
std::vector<KnownCurve> KnownCurves()
{
	return {
		{"linear thirds", Curve(0, 0, 1.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1, 1)},
		{"ease both", Curve(0, 0, 0.42, 0, 0.58, 1, 1, 1)},
		{"ease in", Curve(0, 0, 0.42, 0, 1, 1, 1, 1)},
		{"ease out", Curve(0, 0, 0, 0, 0.58, 1, 1, 1)},
		{"strong ease (influence 90%)", Curve(0, 0, 0.9, 0, 0.1, 1, 1, 1)},
		{"zero influence at both ends", Curve(0, 0, 0, 0, 1, 1, 1, 1)},
		{"S-curve", Curve(0, 0, 0.25, 0.8, 0.75, 0.2, 1, 1)},
		{"nearly thirds (nearly quadratic in x)", Curve(0, 0, 0.3334, 0.1, 0.6667, 0.9, 1, 1)},
		{"keyframe interval in frames", Curve(12, -40, 20, -40, 30, 250, 48, 250)},
		{"falling value", Curve(2, 5, 2.5, 5, 3.5, -1, 4, -1)},
		{"negative times", Curve(-10, 3, -7, 9, -4, 9, -1, 3)},
	};
}

TEST_F(BEZSolve, TFromXAndYFromXAgreeWithBisection)
{
	for (KnownCurve &known : KnownCurves()) {
		const Curve &c = known.curve;
		const double x0 = c.ctpt(0)[0], x3 = c.ctpt(3)[0];
		// 199 interior x values; the ends are tested elsewhere.
		for (int i = 1; i < 200; ++i) {
			const double x = x0 + (x3 - x0) * i / 200.0;
			double t = -1, y = -1;
			ASSERT_EQ(BEZ_TFromX(c.get(), x, &t), 0);
			ASSERT_EQ(BEZ_EvaluateYFromX(c.get(), x, &y), 0);
			const double expectedT = c.BisectT(0, x);
			const double expectedY = c.At(expectedT)[1];
			// Tolerance grows with the y span; the keyframe case spans 290.
			const double scaleY = 1.0 + std::fabs(c.ctpt(3)[1] - c.ctpt(0)[1]);
			// The x residual is the tight check, relative to |x|.
			ASSERT_NEAR(c.At(t)[0], x, 1e-12 * (1.0 + std::fabs(x))) << known.name << " x " << x;
			ASSERT_NEAR(y, expectedY, 1e-9 * scaleY) << known.name << " x " << x;
			/* Where x moves slowly t is ill-conditioned; elsewhere it is tight. */
			ASSERT_NEAR(t, expectedT, 1e-6) << known.name << " x " << x;
		}
	}
}

TEST_F(BEZSolve, TheEndsAnswerExactlyWithoutSolving)
{
	struct Case {
		double x;
		double t;
	};
	Curve c(10, 0, 10, 0, 20, 1, 20, 1); /* zero-influence handles: the ends are flat in x */
	// Values at or past an end, or within 5e-11 of it, give exactly 0 or 1, even for infinity and
	// ±1e300.
	const Case cases[] = {
		{10.0, 0.0}, {9.0, 0.0}, {10.0 + 5e-11, 0.0}, {-1e300, 0.0},
		{20.0, 1.0}, {21.0, 1.0}, {20.0 - 5e-11, 1.0}, {1e300, 1.0},
		{std::numeric_limits<double>::infinity(), 1.0},
	};
	for (const Case &k : cases) {
		double t = -1;
		ASSERT_EQ(BEZ_TFromX(c.get(), k.x, &t), 0);
		EXPECT_EQ(t, k.t) << k.x;
	}
	double t = -1;
	// 1e-6 inside the start is far enough to be solved to an interior t.
	ASSERT_EQ(BEZ_TFromX(c.get(), 10.0 + 1e-6, &t), 0);
	EXPECT_GT(t, 0.0);
}

TEST_F(BEZSolve, AStraightSegmentWithThirdHandlesIsLinearInX)
{
	// Handles at the thirds of an x span of 5 make x linear in t. For example, x 3.05 gives t
	// 0.01.
	Curve c(3, 1, 3 + 5.0 / 3.0, 0, 3 + 10.0 / 3.0, 0, 8, 1);
	for (double x = 3.05; x < 8; x += 0.1) {
		double t;
		ASSERT_EQ(BEZ_TFromX(c.get(), x, &t), 0);
		EXPECT_NEAR(t, (x - 3.0) / 5.0, 1e-14) << x;
	}
}

TEST_F(BEZSolve, TFromYAndXFromYReadComponentOne)
{
	// y control values 0, 0.5, 0.9 and 2 rise, so y is monotone and each y has one t.
	Curve c(0, 0, 0.1, 0.5, 0.6, 0.9, 1, 2);
	for (double y = 0.05; y < 2.0; y += 0.05) {
		double t, x;
		ASSERT_EQ(BEZ_TFromY(c.get(), y, &t), 0);
		ASSERT_EQ(BEZ_EvaluateXFromY(c.get(), y, &x), 0);
		EXPECT_NEAR(t, c.BisectT(1, y), 1e-9);
		EXPECT_NEAR(x, c.At(c.BisectT(1, y))[0], 1e-9);
	}
}

TEST_F(BEZSolve, YFromXsSamplesEvenlyWithoutDrift)
{
	Curve c(0, 0, 0.42, 0, 0.58, 1, 1, 1);
	std::vector<double> ys(101, -1.0);
	// Start 0, step 0.01, 101 samples, covering x from 0 to 1.
	ASSERT_EQ(BEZ_EvaluateYFromXs(c.get(), 0.0, 0.01, 101, ys.data()), 0);
	for (int i = 0; i <= 100; ++i) {
		double y;
		BEZ_EvaluateYFromX(c.get(), i * 0.01, &y);
		// Each sample must equal a one-off solve at i*0.01 exactly, so a step accumulated by
		// repeated addition would show drift.
		EXPECT_EQ(ys[(size_t)i], y) << i;
	}
	EXPECT_EQ(ys[0], 0.0);
	EXPECT_EQ(ys[100], 1.0);

	// A NaN start is refused and the output is left as it was.
	EXPECT_EQ(BEZ_EvaluateYFromXs(c.get(), NAN, 0.1, 3, ys.data()), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSolve, "value is not a number");
	EXPECT_EQ(ys[0], 0.0);
}

TEST_F(BEZSolve, SlopeAndCurvatureOfTheGraphMatchDifferences)
{
	const double h = 1e-5;
	for (KnownCurve &known : KnownCurves()) {
		const Curve &c = known.curve;
		const double x0 = c.ctpt(0)[0], x3 = c.ctpt(3)[0];
		for (int i = 1; i < 20; ++i) {
			const double x = x0 + (x3 - x0) * i / 20.0;
			// The step is scaled by the x span, so the keyframe case uses steps of 0.00036.
			const double step = h * (x3 - x0);
			double y, dydx, d2, before, after, alone1, alone2;
			ASSERT_EQ(BEZ_Evaluate1dDerivsFromX(c.get(), x, &y, &dydx, &d2), 0);
			ASSERT_EQ(BEZ_Evaluate1dDerivFromX(c.get(), x, &alone1), 0);
			ASSERT_EQ(BEZ_Evaluate1dDeriv2FromX(c.get(), x, &alone2), 0);
			EXPECT_EQ(alone1, dydx);
			EXPECT_EQ(alone2, d2);
			BEZ_EvaluateYFromX(c.get(), x - step, &before);
			BEZ_EvaluateYFromX(c.get(), x + step, &after);
			const double numeric1 = (after - before) / (2 * step);
			const double numeric2 = (after - 2 * y + before) / (step * step);
			EXPECT_NEAR(dydx, numeric1, 1e-5 * (1.0 + std::fabs(numeric1))) << known.name << " x " << x;
			// Looser, because the second difference divides nearly cancelling values by step².
			EXPECT_NEAR(d2, numeric2, 1e-2 * (1.0 + std::fabs(numeric2))) << known.name << " x " << x;
		}
	}
}

TEST_F(BEZSolve, SlopeAtAHandleWithoutLengthIsTheLimitAlongTheCurve)
{
	/* P1 = P0: dx/dt and dy/dt vanish at the start; the graph leaves toward P2. */
	Curve c(0, 0, 0, 0, 0.5, 0.25, 1, 1);
	// P1 equals P0, so the limit slope at the start is the direction to P2, (0.5, 0.25), giving
	// 0.5.
	double dydx;
	ASSERT_EQ(BEZ_Evaluate1dDerivFromX(c.get(), 0.0, &dydx), 0);
	EXPECT_DOUBLE_EQ(dydx, 0.5);
	double nearStart;
	BEZ_Evaluate1dDerivFromX(c.get(), 1e-7, &nearStart);
	EXPECT_NEAR(nearStart, 0.5, 1e-3);

	/* A vertical tangent at the start: x waits while y rises. */
	Curve vertical(0, 0, 0, 0.5, 0.5, 1, 1, 1);
	ASSERT_EQ(BEZ_Evaluate1dDerivFromX(vertical.get(), 0.0, &dydx), 0);
	EXPECT_EQ(dydx, HUGE_VAL);

	/* x that does not change at all: no function of x to differentiate. */
	Curve constant(2, 0, 2, 1, 2, 2, 2, 3);
	double d2 = -1;
	ASSERT_EQ(BEZ_Evaluate1dDerivsFromX(constant.get(), 2.0, nullptr, &dydx, &d2), 0);
	EXPECT_EQ(dydx, 0.0);
	EXPECT_EQ(d2, 0.0);
	ExpectNoReport();
}

TEST_F(BEZSolve, CurvatureWhereTheGraphRunsStraightIsZero)
{
	/* A straight line with a zero-length handle at the start: the parameter stalls there but the
	 * graph does not bend. */
	Curve c(0, 0, 0, 0, 0.5, 1, 1, 2);
	double d2 = -1;
	ASSERT_EQ(BEZ_Evaluate1dDeriv2FromX(c.get(), 0.0, &d2), 0);
	EXPECT_EQ(d2, 0.0);
	double slope;
	BEZ_Evaluate1dDerivFromX(c.get(), 0.0, &slope);
	EXPECT_DOUBLE_EQ(slope, 2.0);
}

TEST_F(BEZSolve, DxDyIsTheSlopeOfTheInverseGraph)
{
	// dx/dy times dy/dx at the matching point must be 1.
	Curve c(0, 0, 0.3, 0.1, 0.6, 0.8, 1, 1);
	for (double y = 0.1; y < 1.0; y += 0.1) {
		double dxdy, x, dydx;
		ASSERT_EQ(BEZ_EvaluateXFromYPrime(c.get(), y, &dxdy), 0);
		BEZ_EvaluateXFromY(c.get(), y, &x);
		BEZ_Evaluate1dDerivFromX(c.get(), x, &dydx);
		EXPECT_NEAR(dxdy * dydx, 1.0, 1e-8) << y;
	}
}

TEST_F(BEZSolve, AFallingSegmentIsSolvedToo)
{
	/* x decreasing from P0 to P3: a value between them lies on the curve, not at an end. */
	Curve c(5, 0, 4, 0.3, 2, 0.7, 1, 1);
	for (double x = 4.9; x > 1.0; x -= 0.3) {
		double t;
		ASSERT_EQ(BEZ_TFromX(c.get(), x, &t), 0);
		EXPECT_NEAR(c.At(t)[0], x, 1e-12);
	}
	double t;
	BEZ_TFromX(c.get(), 6.0, &t);
	EXPECT_EQ(t, 0.0);
	BEZ_TFromX(c.get(), 0.5, &t);
	EXPECT_EQ(t, 1.0);
}

TEST_F(BEZSolve, XThatIsNotMonotonicGivesARootOnTheCurve)
{
	/* The handles overshoot in x: a value inside the ends is met up to three times. */
	Curve c(0, 0, 1.5, 0.5, -0.5, 0.5, 1, 1);
	for (double x = 0.05; x < 1.0; x += 0.05) {
		double t;
		ASSERT_EQ(BEZ_TFromX(c.get(), x, &t), 0);
		EXPECT_GE(t, 0.0);
		EXPECT_LE(t, 1.0);
		EXPECT_NEAR(c.At(t)[0], x, 1e-12) << x;
	}
}

TEST_F(BEZSolve, BadArgumentsAreRefused)
{
	Curve c(0, 0, 0.42, 0, 0.58, 1, 1, 1);
	Curve line({0.0}, {1.0}, {2.0}, {3.0});
	// Preset to 7, so the test can see that a NaN refusal writes 0.
	double out = 7;
	EXPECT_EQ(BEZ_TFromX(c.get(), NAN, &out), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSolve, "value is not a number");
	EXPECT_EQ(out, 0.0);
	EXPECT_EQ(BEZ_TFromX(c.get(), 0.5, nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSolve, "null curve or argument");
	EXPECT_EQ(BEZ_EvaluateYFromX(nullptr, 0.5, &out), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSolve, "null curve or argument");

	/* A 1-D curve has an x but no y. */
	EXPECT_EQ(BEZ_TFromX(line.get(), 1.5, &out), 0);
	EXPECT_DOUBLE_EQ(out, 0.5);
	EXPECT_EQ(BEZ_TFromY(line.get(), 1.5, &out), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSolve, "curve with too few dimensions");
	EXPECT_EQ(BEZ_EvaluateYFromX(line.get(), 1.5, &out), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSolve, "curve with too few dimensions");
	EXPECT_EQ(BEZ_Evaluate1dDerivsFromX(line.get(), 1.5, nullptr, nullptr, nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSolve, "curve with too few dimensions");
}

} // namespace
