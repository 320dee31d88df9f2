#include "BEZ_TestSupport.h"

#include <numbers>

using bez_test::Curve;
using bez_test::List;

namespace {

class BEZFit : public bez_test::BEZTest {};

/* count points of the curve at parameters spaced unevenly (so chord length is not the answer). */
std::vector<double> Sample(const Curve &c, int count)
{
	std::vector<double> points;
	for (int i = 0; i < count; ++i) {
		const double u = (double)i / (count - 1);
		const std::vector<double> p = c.At(u * u * (3 - 2 * u));
		points.insert(points.end(), p.begin(), p.end());
	}
	return points;
}

/* Largest distance of any of the points from the curve, measured independently: the nearest of
 * dense samples, refined by trying ever smaller moves of the parameter. */
double LargestDistance(const Curve &c, const std::vector<double> &points)
{
	const size_t n = (size_t)c.n();
	double largest = 0.0;
	for (size_t i = 0; i < points.size(); i += n) {
		double best = HUGE_VAL, bestT = 0.0;
		for (int j = 0; j <= 256; ++j) {
			const std::vector<double> p = c.At(j / 256.0);
			double d = 0;
			for (size_t k = 0; k < n; ++k)
				d += (p[k] - points[i + k]) * (p[k] - points[i + k]);
			if (d < best) {
				best = d;
				bestT = j / 256.0;
			}
		}
		for (double step = 1.0 / 512; step > 1e-13; step /= 2) {
			for (double t : {bestT - step, bestT + step}) {
				if (t < 0 || t > 1)
					continue;
				const std::vector<double> p = c.At(t);
				double d = 0;
				for (size_t k = 0; k < n; ++k)
					d += (p[k] - points[i + k]) * (p[k] - points[i + k]);
				if (d < best) {
					best = d;
					bestT = t;
				}
			}
		}
		largest = std::max(largest, std::sqrt(best));
	}
	return largest;
}

Curve FromCtpts(const double *ctpts, int n)
{
	return Curve(std::vector<double>(ctpts, ctpts + n), std::vector<double>(ctpts + n, ctpts + 2 * n),
	             std::vector<double>(ctpts + 2 * n, ctpts + 3 * n), std::vector<double>(ctpts + 3 * n, ctpts + 4 * n));
}

TEST_F(BEZFit, ASampledCubicIsReproduced)
{
	std::vector<Curve> originals = {
		Curve(0, 0, 30, 80, 90, 90, 120, 10),
		Curve(0, 0, 100, 0, 0, 100, 100, 100),
		Curve({0, 0, 0}, {1, 2, 3}, {4, -1, 2}, {5, 5, 5}),
		Curve({0.0}, {0.1}, {0.9}, {3.0}),
	};
	for (Curve &original : originals) {
		const int n = original.n();
		const std::vector<double> points = Sample(original, 40);
		std::vector<double> ctpts((size_t)4 * n);
		double error = -1;
		int32_t worst = -1;
		ASSERT_EQ(BEZ_FitOneCurveIter(n, 40, points.data(), nullptr, nullptr, 1e-4, 50, ctpts.data(), &error,
		                              &worst),
		          0);
		EXPECT_LE(error, 1e-8);
		EXPECT_GE(worst, 0);
		EXPECT_LT(worst, 40);
		const Curve fitted = FromCtpts(ctpts.data(), n);
		EXPECT_LE(LargestDistance(fitted, points), 1e-4);
		/* The ends are the first and last points exactly. */
		EXPECT_EQ(fitted.ctpt(0), original.ctpt(0));
		EXPECT_EQ(fitted.ctpt(3), original.ctpt(3));

		/* Refinement can only improve on the chord-length fit. */
		double plain = -1;
		ASSERT_EQ(BEZ_FitOneCurve(n, 40, points.data(), nullptr, nullptr, ctpts.data(), &plain), 0);
		EXPECT_GE(plain, error);
	}
}

TEST_F(BEZFit, TangentsConstrainTheHandles)
{
	Curve original(0, 0, 30, 80, 90, 90, 120, 10);
	const std::vector<double> points = Sample(original, 30);
	const double start[2] = {3, 8}, end[2] = {-30, 80};
	double ctpts[8];
	double error = -1;
	ASSERT_EQ(BEZ_FitOneCurveIter(2, 30, points.data(), start, end, 1e-3, 50, ctpts, &error, nullptr), 0);
	/* P1 lies on the ray from P0 along the start tangent, P2 on the ray from P3. */
	EXPECT_NEAR(ctpts[2] * start[1] - ctpts[3] * start[0], 0.0, 1e-9);
	EXPECT_GT(ctpts[2], 0.0);
	EXPECT_NEAR((ctpts[4] - 120) * end[1] - (ctpts[5] - 10) * end[0], 0.0, 1e-9);
	EXPECT_LT(ctpts[4], 120.0);
	/* These are the original's own directions, so the fit is good. */
	EXPECT_LE(error, 1e-6);

	/* A tangent pointing away from the points would put the handle behind its end: it takes the
	 * default length along the tangent instead. */
	const double backwards[2] = {-3, -8};
	ASSERT_EQ(BEZ_FitOneCurve(2, 30, points.data(), backwards, nullptr, ctpts, &error), 0);
	const double chord = std::hypot(120.0, 10.0);
	EXPECT_NEAR(std::hypot(ctpts[2], ctpts[3]), chord / 3, 1e-9);
	EXPECT_LT(ctpts[2], 0.0);
}

TEST_F(BEZFit, ErrorIsTheLargestSquaredDistanceAtTheParameters)
{
	Curve c(0, 0, 1, 2, 3, 2, 4, 0);
	const double params[3] = {0.0, 0.5, 1.0};
	const std::vector<double> mid = c.At(0.5);
	const double points[6] = {0, 0, mid[0], mid[1] + 0.3, 4, 0};
	double ctpts[8];
	for (int i = 0; i < 4; ++i) {
		ctpts[2 * i] = c.ctpt(i)[0];
		ctpts[2 * i + 1] = c.ctpt(i)[1];
	}
	double error = -1;
	int32_t worst = -1;
	ASSERT_EQ(BEZ_FitOneCurveError(2, 3, points, ctpts, params, &error, &worst), 0);
	EXPECT_NEAR(error, 0.09, 1e-12);
	EXPECT_EQ(worst, 1);
	/* Without parameters each point is measured to its nearest point of the curve: the top of the
	 * arch is nearest straight below. */
	ASSERT_EQ(BEZ_FitOneCurveError(2, 3, points, ctpts, nullptr, &error, &worst), 0);
	EXPECT_NEAR(error, 0.09, 1e-9);
}

TEST_F(BEZFit, DegeneratePointSetsFitSoundly)
{
	double ctpts[8];
	double error = -1;
	/* Two points: the straight line with its handles at the thirds. */
	const double two[4] = {1, 1, 4, 7};
	ASSERT_EQ(BEZ_FitOneCurve(2, 2, two, nullptr, nullptr, ctpts, &error), 0);
	const double line[8] = {1, 1, 2, 3, 3, 5, 4, 7};
	for (int i = 0; i < 8; ++i)
		EXPECT_NEAR(ctpts[i], line[i], 1e-9) << i;
	EXPECT_EQ(error, 0.0);

	/* Every point the same: a curve of no length there. */
	const double same[10] = {2, 3, 2, 3, 2, 3, 2, 3, 2, 3};
	ASSERT_EQ(BEZ_FitOneCurveIter(2, 5, same, nullptr, nullptr, 0.0, 10, ctpts, &error, nullptr), 0);
	for (int i = 0; i < 8; ++i)
		EXPECT_NEAR(ctpts[i], i % 2 ? 3.0 : 2.0, 1e-9) << i;
	EXPECT_LE(error, 1e-18);

	/* Three points: the middle one is met exactly. */
	const double three[6] = {0, 0, 1, 2, 2, 0};
	ASSERT_EQ(BEZ_FitOneCurveIter(2, 3, three, nullptr, nullptr, 0.0, 10, ctpts, &error, nullptr), 0);
	EXPECT_LE(error, 1e-12);
	for (double v : ctpts)
		EXPECT_TRUE(std::isfinite(v));

	/* Repeated points inside a sequence. */
	const double repeats[12] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 0, 2, 0};
	ASSERT_EQ(BEZ_FitOneCurveIter(2, 6, repeats, nullptr, nullptr, 0.0, 10, ctpts, &error, nullptr), 0);
	for (double v : ctpts)
		EXPECT_TRUE(std::isfinite(v));
	EXPECT_TRUE(std::isfinite(error));
}

TEST_F(BEZFit, BadArgumentsAreRefused)
{
	const double points[4] = {0, 0, 1, 1};
	double ctpts[8];
	double error = -1;
	struct Case {
		int32_t n, count;
		const double *points;
		double *ctpts;
		const char *text;
	};
	const Case cases[] = {
		{0, 2, points, ctpts, "curve with too few dimensions"},
		{2, 1, points, ctpts, "bad count"},
		{2, 0, points, ctpts, "bad count"},
		{2, 2, nullptr, ctpts, "null curve or argument"},
		{2, 2, points, nullptr, "null curve or argument"},
	};
	for (const Case &k : cases) {
		EXPECT_EQ(BEZ_FitOneCurve(k.n, k.count, k.points, nullptr, nullptr, k.ctpts, &error), VT_ErrBadParam);
		ExpectRefused(bez_test::kSiteFit, k.text);
		EXPECT_EQ(error, 0.0);
	}
	EXPECT_EQ(BEZ_FitOneCurveIter(2, 2, points, nullptr, nullptr, -1.0, 5, ctpts, nullptr, nullptr),
	          VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteFit, "bad tolerance");
	EXPECT_EQ(BEZ_FitOneCurveIter(2, 2, points, nullptr, nullptr, 1.0, -5, ctpts, nullptr, nullptr),
	          VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteFit, "bad count");
	List curves;
	EXPECT_EQ(BEZ_FitMultipleCurves(2, 2, points, NAN, curves.out()), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteFit, "bad tolerance");
	EXPECT_EQ(curves.get(), nullptr);
}

class BEZFitMultiple : public bez_test::BEZTest {
protected:
	/* The chain's curves, and checks that hold for every chain: consecutive curves share their
	 * end points, and every point lies within tolerance of some curve. */
	std::vector<Curve> CheckChain(const List &list, int n, const std::vector<double> &points, double tolerance)
	{
		const std::vector<double> d = list.Doubles();
		std::vector<Curve> chain;
		for (size_t i = 0; i < d.size(); i += (size_t)4 * n)
			chain.push_back(FromCtpts(d.data() + i, n));
		EXPECT_FALSE(chain.empty());
		for (size_t i = 1; i < chain.size(); ++i)
			EXPECT_EQ(chain[i].ctpt(0), chain[i - 1].ctpt(3)) << i;
		for (size_t i = 0; i < points.size(); i += (size_t)n) {
			const std::vector<double> one(points.begin() + (long)i, points.begin() + (long)i + n);
			double nearest = HUGE_VAL;
			for (const Curve &c : chain)
				nearest = std::min(nearest, LargestDistance(c, one));
			EXPECT_LE(nearest, tolerance * (1 + 1e-9)) << "point " << i / n;
		}
		return chain;
	}
};

TEST_F(BEZFitMultiple, ACircleIsFittedWithinToleranceBySmoothPieces)
{
	std::vector<double> points;
	for (int i = 0; i <= 200; ++i) {
		const double a = 2 * std::numbers::pi * i / 200;
		points.push_back(100 * std::cos(a));
		points.push_back(100 * std::sin(a));
	}
	for (double tolerance : {1.0, 0.05}) {
		List curves;
		ASSERT_EQ(BEZ_FitMultipleCurves(2, 201, points.data(), tolerance, curves.out()), 0);
		const std::vector<Curve> chain = CheckChain(curves, 2, points, tolerance);
		EXPECT_GE(chain.size(), 2u);
		EXPECT_LE(chain.size(), tolerance == 1.0 ? 8u : 24u);
		/* Smooth joins: the handles on either side of a join are collinear with it. */
		for (size_t i = 1; i < chain.size(); ++i) {
			const std::vector<double> &in = chain[i - 1].ctpt(2), &at = chain[i].ctpt(0), &out = chain[i].ctpt(1);
			const double cross = (at[0] - in[0]) * (out[1] - at[1]) - (at[1] - in[1]) * (out[0] - at[0]);
			const double scale = std::hypot(at[0] - in[0], at[1] - in[1]) * std::hypot(out[0] - at[0], out[1] - at[1]);
			EXPECT_NEAR(cross / scale, 0.0, 1e-9) << i;
			EXPECT_GT((at[0] - in[0]) * (out[0] - at[0]) + (at[1] - in[1]) * (out[1] - at[1]), 0.0) << i;
		}
	}
}

TEST_F(BEZFitMultiple, ACornerIsSplitAndOneCurveSufficesForACubic)
{
	/* A polyline with a sharp corner cannot be one cubic within a tight tolerance. */
	std::vector<double> corner;
	for (int i = 0; i <= 20; ++i) {
		corner.push_back(i);
		corner.push_back(i <= 10 ? i : 20 - i);
	}
	List curves;
	ASSERT_EQ(BEZ_FitMultipleCurves(2, 21, corner.data(), 0.01, curves.out()), 0);
	EXPECT_GE(CheckChain(curves, 2, corner, 0.01).size(), 2u);

	Curve original(0, 0, 30, 80, 90, 90, 120, 10);
	const std::vector<double> points = Sample(original, 50);
	ASSERT_EQ(BEZ_FitMultipleCurves(2, 50, points.data(), 1e-3, curves.out()), 0);
	EXPECT_EQ(CheckChain(curves, 2, points, 1e-3).size(), 1u);

	/* Tolerance 0 still ends: at worst every pair of neighbours gets its own curve. */
	ASSERT_EQ(BEZ_FitMultipleCurves(2, 21, corner.data(), 0.0, curves.out()), 0);
	EXPECT_LE(curves.Count(), 20);
	CheckChain(curves, 2, corner, 1e-6);
}

TEST_F(BEZFitMultiple, IterateAppendsAPieceWithGivenTangents)
{
	std::vector<double> points;
	for (int i = 0; i <= 50; ++i) {
		const double a = std::numbers::pi * i / 50;
		points.push_back(std::cos(a));
		points.push_back(std::sin(a));
	}
	List curves;
	ASSERT_EQ(LIST_New(0, 64, 32, 1, curves.out()), 0);
	const double kept[8] = {9, 9, 9, 9, 9, 9, 9, 9};
	ASSERT_EQ(LIST_Insert(kept, -1, curves.get()), 0);
	const double start[2] = {0, 1}, end[2] = {0, 1};
	ASSERT_EQ(BEZ_FitMultipleCurvesIterate(2, 51, points.data(), start, end, 1e-3, curves.get()), 0);
	const std::vector<double> d = curves.Doubles();
	ASSERT_GE(d.size(), 16u);
	EXPECT_EQ(std::vector<double>(d.begin(), d.begin() + 8), std::vector<double>(kept, kept + 8));
	/* The first fitted curve leaves (1, 0) straight up. */
	EXPECT_EQ(d[8], 1.0);
	EXPECT_EQ(d[9], 0.0);
	EXPECT_NEAR(d[10], 1.0, 1e-12);
	EXPECT_GT(d[11], 0.0);

	/* A list for another dimension count is refused and keeps its items. */
	const int32_t before = curves.Count();
	const double points3[6] = {0, 0, 0, 1, 1, 1};
	EXPECT_EQ(BEZ_FitMultipleCurvesIterate(3, 2, points3, nullptr, nullptr, 1.0, curves.get()), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteFit, "list with items of the wrong size");
	EXPECT_EQ(curves.Count(), before);
}

} // namespace
