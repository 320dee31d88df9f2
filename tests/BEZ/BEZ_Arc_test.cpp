/*
 * Tests for arc-length tables, which map a curve parameter t to a cumulative length s.
 * BEZ_BuildArcTable samples a curve at evenly spaced t and fills a LIST of BEZ_ArcEntry pairs.
 * BEZ_SFromT and BEZ_TFromS interpolate in that table, and build it with their count argument when
 * it is missing or empty. The spline forms chain several segments into one table whose t runs from
 * 0 to the segment count. BEZ_EvaluateByDistance spaces output points by length. Refusals are
 * checked through the fixture's report of site and message, and allocation failure by forcing U's
 * error filter.
 */
#include "BEZ_TestSupport.h"

#include "U.h"

using bez_test::Curve;
using bez_test::List;

namespace {

// ExpectRefused and ExpectNoReport are reached unqualified here, so they come from
// bez_test::BEZTest.
class BEZArc : public bez_test::BEZTest {};

struct ArcCase {
	const char *name;
	Curve curve;
};

// The curves cover a straight line, an arch, an inflection, a 3-D piece and a 1-D curve that
// reverses, so the length rule is checked in one, two and three dimensions.
std::vector<ArcCase> ArcCases()
{
	return {
		{"straight 2-D", Curve(0, 0, 1, 1, 2, 2, 3, 4)},
		{"arch", Curve(0, 0, 0, 4, 6, 4, 6, 0)},
		{"S-curve", Curve(0, 0, 10, 0, -5, 8, 5, 8)},
		{"3-D helix piece", Curve({1, 0, 0}, {1, 0.55, 0.3}, {0.55, 1, 0.6}, {0, 1, 0.9})},
		{"1-D there and back", Curve({0.0}, {3.0}, {-1.0}, {1.0})},
	};
}

TEST_F(BEZArc, TableLengthApproachesTheIntegralOfTheSpeed)
{
	for (ArcCase &c : ArcCases()) {
		List table;
		double coarse = 0, fine = 0;
		// A count of 17 gives 16 chords and a count of 4001 gives 4000; the coarse table only has
		// to come within 2% of the exact length.
		ASSERT_EQ(BEZ_BuildArcTable(c.curve.get(), 17, table.out(), &coarse), 0);
		ASSERT_EQ(BEZ_BuildArcTable(c.curve.get(), 4001, table.out(), &fine), 0);
		const double exact = c.curve.Length();
		/* A polyline is never longer than the curve and closes in as the table grows. */
		EXPECT_LE(coarse, fine + 1e-12) << c.name;
		EXPECT_LE(fine, exact + 1e-9) << c.name;
		EXPECT_NEAR(fine, exact, 1e-6 * exact) << c.name;
		EXPECT_NEAR(coarse, exact, 2e-2 * exact) << c.name;
	}
}

TEST_F(BEZArc, EntriesHoldParametersAndCumulativeLengths)
{
	Curve c(0, 0, 0, 4, 6, 4, 6, 0);
	List table;
	double total;
	ASSERT_EQ(BEZ_BuildArcTable(c.get(), 11, table.out(), &total), 0);
	// An itemSize of 16 bytes holds the two doubles t and s of each entry.
	ASSERT_EQ((*table.get())->itemSize, 16);
	ASSERT_EQ((*table.get())->blockSize, 32);
	const std::vector<BEZ_ArcEntry> e = table.Entries();
	ASSERT_EQ(e.size(), 11u);
	EXPECT_EQ(e[0].t, 0.0);
	EXPECT_EQ(e[0].s, 0.0);
	for (size_t i = 1; i < e.size(); ++i) {
		// The check is exact, so t must be formed as i times 1/(count-1). For i = 3 that is
		// 0.30000000000000004, whereas 3/10 would give 0.3.
		EXPECT_EQ(e[i].t, (double)i * (1.0 / 10.0));
		const std::vector<double> a = c.At(e[i - 1].t), b = c.At(e[i].t);
		// Each step adds the straight chord between neighbouring samples, so s is a polyline
		// length rather than an integral.
		EXPECT_NEAR(e[i].s - e[i - 1].s, std::hypot(b[0] - a[0], b[1] - a[1]), 1e-12);
	}
	// The reported total is the last entry's s bit for bit, not a separately summed value.
	EXPECT_EQ(total, e.back().s);

	/* A reused table is cut to the new count. */
	ASSERT_EQ(BEZ_BuildArcTable(c.get(), 3, table.out(), &total), 0);
	EXPECT_EQ(table.Count(), 3);
}

TEST_F(BEZArc, HalfTheLengthOfASymmetricCurveIsAtTheMiddle)
{
	// The control points mirror about x = 3, so half the length lies at t = 0.5.
	Curve c(0, 0, 1, 3, 5, 3, 6, 0);
	List table;
	double total = 0, t = -1, s = -1;
	ASSERT_EQ(BEZ_BuildArcTable(c.get(), 101, table.out(), &total), 0);
	// A count of 0 is allowed here because the table already has entries.
	ASSERT_EQ(BEZ_TFromS(c.get(), total / 2, 0, table.out(), &t), 0);
	EXPECT_NEAR(t, 0.5, 1e-12);
	ASSERT_EQ(BEZ_SFromT(c.get(), 0.5, 0, table.out(), &s), 0);
	EXPECT_NEAR(s, total / 2, 1e-12);
}

TEST_F(BEZArc, SFromTAndTFromSInvertEachOtherAndInterpolate)
{
	Curve c(0, 0, 10, 0, -5, 8, 5, 8);
	List table;
	ASSERT_EQ(BEZ_BuildArcTable(c.get(), 64, table.out(), nullptr), 0);
	// Starting at 0.013 with a step of 0.07 keeps most samples between the table's 1/63 grid
	// points.
	for (double t = 0.013; t < 1.0; t += 0.07) {
		double s, back;
		ASSERT_EQ(BEZ_SFromT(c.get(), t, 0, table.out(), &s), 0);
		ASSERT_EQ(BEZ_TFromS(c.get(), s, 0, table.out(), &back), 0);
		EXPECT_NEAR(back, t, 1e-12);
		/* Between entries the length is interpolated, so it is close to the true length. */
		EXPECT_NEAR(s, c.Length(t), 2e-3 * c.Length());
	}
	/* An exact hit answers its entry. */
	const std::vector<BEZ_ArcEntry> e = table.Entries();
	double t;
	// A length equal to a stored s must give the stored t unchanged, with no interpolation
	// rounding.
	ASSERT_EQ(BEZ_TFromS(c.get(), e[17].s, 0, table.out(), &t), 0);
	EXPECT_EQ(t, e[17].t);
}

TEST_F(BEZArc, LengthsAtAndBeyondTheEndsAreClamped)
{
	struct Case {
		double s;
		double t;
	};
	Curve c(0, 0, 1, 3, 5, 3, 6, 0);
	List table;
	double total;
	ASSERT_EQ(BEZ_BuildArcTable(c.get(), 50, table.out(), &total), 0);
	const Case cases[] = {
		{0.0, 0.0}, {5e-11, 0.0}, {-3.0, 0.0}, {total, 1.0}, {total - 5e-11, 1.0}, {total * 2, 1.0},
	};
	for (const Case &k : cases) {
		double t = -1;
		ASSERT_EQ(BEZ_TFromS(c.get(), k.s, 0, table.out(), &t), 0);
		EXPECT_EQ(t, k.t) << k.s;
	}
	double s = -1;
	// t is clamped as well: -0.5 gives 0, and both 1.0 and 7.0 give the full total.
	ASSERT_EQ(BEZ_SFromT(c.get(), -0.5, 0, table.out(), &s), 0);
	EXPECT_EQ(s, 0.0);
	ASSERT_EQ(BEZ_SFromT(c.get(), 1.0, 0, table.out(), &s), 0);
	EXPECT_EQ(s, total);
	ASSERT_EQ(BEZ_SFromT(c.get(), 7.0, 0, table.out(), &s), 0);
	EXPECT_EQ(s, total);
}

TEST_F(BEZArc, AMissingOrEmptyTableIsBuiltWithTheGivenCount)
{
	Curve c(0, 0, 0, 4, 6, 4, 6, 0);
	List table;
	double t;
	// The table starts null, so this lookup builds it with 33 entries before answering.
	ASSERT_EQ(BEZ_TFromS(c.get(), 1.0, 33, table.out(), &t), 0);
	EXPECT_EQ(table.Count(), 33);

	List empty;
	// An empty list whose item size matches the table counts as missing.
	ASSERT_EQ(LIST_New(0, 16, 32, 1, empty.out()), 0);
	double s;
	ASSERT_EQ(BEZ_SFromT(c.get(), 0.25, 9, empty.out(), &s), 0);
	EXPECT_EQ(empty.Count(), 9);

	/* A table with entries is used as it stands; the count is not even looked at. */
	ASSERT_EQ(BEZ_SFromT(c.get(), 0.25, -4, empty.out(), &s), 0);
	EXPECT_EQ(empty.Count(), 9);
	ExpectNoReport();
}

TEST_F(BEZArc, AZeroLengthCurveHasAZeroLengthTable)
{
	// All four control points are equal, so the curve is a single point.
	Curve point(2, 3, 2, 3, 2, 3, 2, 3);
	List table;
	double total = -1, t = -1;
	ASSERT_EQ(BEZ_BuildArcTable(point.get(), 10, table.out(), &total), 0);
	/* The Bernstein form reproduces a constant only to rounding. */
	EXPECT_NEAR(total, 0.0, 1e-13);
	ASSERT_EQ(BEZ_TFromS(point.get(), 0.0, 0, table.out(), &t), 0);
	EXPECT_EQ(t, 0.0);
	// With total 0, any positive length clamps to the end, t = 1.
	ASSERT_EQ(BEZ_TFromS(point.get(), 1.0, 0, table.out(), &t), 0);
	EXPECT_EQ(t, 1.0);
}

TEST_F(BEZArc, BadArgumentsLeaveTheTableAsItWas)
{
	Curve c(0, 0, 0, 4, 6, 4, 6, 0);
	List table;
	double total = -1;
	// A single entry is refused.
	EXPECT_EQ(BEZ_BuildArcTable(c.get(), 1, table.out(), &total), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteArc, "bad count");
	EXPECT_EQ(table.get(), nullptr);
	// The total is zeroed even though the call is refused.
	EXPECT_EQ(total, 0.0);
	EXPECT_EQ(BEZ_BuildArcTable(c.get(), 5, nullptr, &total), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteArc, "null curve or argument");

	List wrong;
	ASSERT_EQ(LIST_New(0, 8, 32, 1, wrong.out()), 0);
	// Gives the 8-byte list one item, so the count check after the refusal shows it was untouched.
	ASSERT_EQ(LIST_Insert(nullptr, -1, wrong.get()), 0);
	EXPECT_EQ(BEZ_BuildArcTable(c.get(), 5, wrong.out(), &total), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteArc, "list with items of the wrong size");
	EXPECT_EQ(wrong.Count(), 1);
	double t = -1;
	EXPECT_EQ(BEZ_TFromS(c.get(), 1.0, 5, wrong.out(), &t), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteArc, "list with items of the wrong size");

	ASSERT_EQ(BEZ_BuildArcTable(c.get(), 5, table.out(), &total), 0);
	// A NaN length is refused before the existing five-entry table is touched.
	EXPECT_EQ(BEZ_TFromS(c.get(), NAN, 5, table.out(), &t), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteArc, "value is not a number");
	EXPECT_EQ(table.Count(), 5);
}

TEST_F(BEZArc, AFailedAllocationLeavesNoTableBehind)
{
	Curve c(0, 0, 0, 4, 6, 4, 6, 0);
	LIST_Handle table = nullptr;
	// The filter answers 1 on every call, which here makes allocation fail. It is removed before
	// any assertion so later code allocates normally.
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	const ErrCode err = BEZ_BuildArcTable(c.get(), 100, &table, nullptr);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(err, VT_ErrOutOfMemory);
	// On failure the handle is left null rather than pointing at a partial table.
	EXPECT_EQ(table, nullptr);
}

class BEZArcSpline : public bez_test::BEZTest {};

TEST_F(BEZArcSpline, AChainMeasuresEachSegmentAndFindsTheSegmentOfALength)
{
	/* Three segments of a path; the middle one is a straight piece of length 4. */
	Curve a(0, 0, 1, 2, 3, 2, 4, 0);
	// These control points are evenly spaced along x = 4, so speed is constant and t = s / 4 on
	// this segment.
	Curve b(4, 0, 4, -4.0 / 3.0, 4, -8.0 / 3.0, 4, -4);
	Curve c(4, -4, 2, -6, -1, -5, 0, 0);
	const BEZ_Curve chain[3] = {*a.get(), *b.get(), *c.get()};
	List table;
	double total = 0;
	ASSERT_EQ(BEZ_BuildArcSpline(3, chain, 200, table.out(), &total), 0);
	// Each segment adds 199 chords and the shared joins are stored once: 3 × 199 + 1 = 598
	// entries.
	EXPECT_EQ(table.Count(), 3 * 199 + 1);
	double la = 0, lb = 0, lc = 0;
	{
		List t1, t2, t3;
		BEZ_BuildArcTable(a.get(), 200, t1.out(), &la);
		BEZ_BuildArcTable(b.get(), 200, t2.out(), &lb);
		BEZ_BuildArcTable(c.get(), 200, t3.out(), &lc);
	}
	// The chain's total must equal the sum of separate 200-entry tables for the three segments.
	EXPECT_NEAR(total, la + lb + lc, 1e-9);
	EXPECT_NEAR(lb, 4.0, 1e-12);

	const std::vector<BEZ_ArcEntry> e = table.Entries();
	// Chain t is the segment index plus the local t, so it rises strictly and ends at 3.
	EXPECT_EQ(e.back().t, 3.0);
	for (size_t i = 1; i < e.size(); ++i)
		ASSERT_GT(e[i].t, e[i - 1].t) << i;

	struct Case {
		double s;
		int32_t segment;
		double t;
	};
	// Example: la + 1.0 is one unit into the straight segment, which gives t = 1/4 = 0.25 in
	// segment 1.
	const Case cases[] = {
		{-1.0, 0, 0.0},
		{0.0, 0, 0.0},
		{la, 1, 0.0},
		{la + 1.0, 1, 0.25},
		{la + 2.0, 1, 0.5},
		{la + lb + 1e-12, 1, 1.0},
		{total, 2, 1.0},
		{total + 5.0, 2, 1.0},
	};
	for (const Case &k : cases) {
		int32_t segment = -1;
		double t = -1;
		ASSERT_EQ(BEZ_TFromSSpline(3, chain, k.s, 0, table.out(), &segment, &t), 0);
		// A join can be reported either as t = 1 of the earlier segment or as t = 0 of the later
		// one; both count as the same spot.
		const bool sameSpot = (segment == k.segment && std::fabs(t - k.t) < 1e-9) ||
		                      (segment == k.segment - 1 && k.t == 0.0 && std::fabs(t - 1.0) < 1e-9) ||
		                      (segment == k.segment + 1 && k.t == 1.0 && std::fabs(t) < 1e-9);
		EXPECT_TRUE(sameSpot) << "s " << k.s << ": segment " << segment << " t " << t;
	}
}

TEST_F(BEZArcSpline, TheTableIsBuiltOnDemandAndBadChainsAreRefused)
{
	Curve a(0, 0, 1, 0, 2, 0, 3, 0);
	const BEZ_Curve chain[1] = {*a.get()};
	List table;
	int32_t segment = -1;
	double t = -1;
	// The table is built on demand with 7 entries. The straight evenly spaced curve has length 3,
	// so s = 1.5 gives t = 0.5.
	ASSERT_EQ(BEZ_TFromSSpline(1, chain, 1.5, 7, table.out(), &segment, &t), 0);
	EXPECT_EQ(table.Count(), 7);
	EXPECT_EQ(segment, 0);
	EXPECT_NEAR(t, 0.5, 1e-12);

	EXPECT_EQ(BEZ_BuildArcSpline(0, chain, 7, table.out(), nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSpline, "bad count");
	EXPECT_EQ(BEZ_TFromSSpline(1, nullptr, 1.0, 7, table.out(), &segment, &t), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSpline, "null curve or argument");
	// Dimension 2 with all control-point arrays null.
	BEZ_Curve broken{2, {nullptr, nullptr, nullptr, nullptr}};
	EXPECT_EQ(BEZ_BuildArcSpline(1, &broken, 7, table.out(), nullptr), VT_ErrBadParam);
	ExpectRefused(bez_test::kSiteSpline, "curve without control points");
	// None of the refused calls changed the seven-entry table.
	EXPECT_EQ(table.Count(), 7);
}

class BEZByDistance : public bez_test::BEZTest {};

TEST_F(BEZByDistance, PointsAreSpacedAlongTheCurveAndEndAtItsEnd)
{
	Curve c(0, 0, 0, 4, 6, 4, 6, 0);
	List points;
	ASSERT_EQ(BEZ_EvaluateByDistance(c.get(), 1.0, 2000, points.out()), 0);
	const double total = c.Length();
	const std::vector<double> p = points.Doubles();
	const size_t count = p.size() / 2;
	// Points sit at lengths 0, 1, …, floor(total), plus the end point, which makes floor(total) +
	// 2 points.
	ASSERT_EQ(count, (size_t)std::floor(total) + 2);
	EXPECT_EQ(p[0], 0.0);
	EXPECT_EQ(p[1], 0.0);
	// The last point is the curve's end exactly, not a point short of it.
	EXPECT_EQ(p[2 * count - 2], 6.0);
	EXPECT_EQ(p[2 * count - 1], 0.0);
	/* Consecutive points are one unit apart along the curve, so a little less in a straight line. */
	for (size_t i = 1; i + 1 < count; ++i) {
		const double chord = std::hypot(p[2 * i] - p[2 * i - 2], p[2 * i + 1] - p[2 * i - 1]);
		EXPECT_LE(chord, 1.0 + 1e-6) << i;
		EXPECT_GT(chord, 0.95) << i;
	}

	/* The curvature form is the same routine; a new call replaces the list's points. */
	ASSERT_EQ(BEZ_EvaluateByCurvature(c.get(), 2.5, 2000, points.out()), 0);
	// The same count rule holds with a spacing of 2.5: floor(total / 2.5) + 2.
	EXPECT_EQ(points.Count(), (int32_t)std::floor(total / 2.5) + 2);
}

TEST_F(BEZByDistance, DegenerateCurvesAndBadSpacings)
{
	Curve point({1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
	List points;
	ASSERT_EQ(BEZ_EvaluateByDistance(point.get(), 0.5, 10, points.out()), 0);
	// A zero-length curve yields one point: its position in all three dimensions.
	EXPECT_THAT(points.Doubles(), ::testing::Pointwise(::testing::DoubleNear(1e-12), {1.0, 2.0, 3.0}));

	/* A spacing that divides the length exactly does not repeat the end point. */
	Curve line({0.0}, {1.0}, {2.0}, {3.0});
	List onLine;
	ASSERT_EQ(BEZ_EvaluateByDistance(line.get(), 1.0, 4, onLine.out()), 0);
	// For length 3 and spacing 1, floor(3) + 2 = 5 would list 3 twice; only 4 points come out.
	EXPECT_THAT(onLine.Doubles(), ::testing::Pointwise(::testing::DoubleNear(1e-12), {0.0, 1.0, 2.0, 3.0}));

	// Zero, negative, NaN and infinite spacings are all refused, and the earlier four points stay.
	for (double bad : {0.0, -1.0, (double)NAN, (double)INFINITY}) {
		EXPECT_EQ(BEZ_EvaluateByDistance(line.get(), bad, 4, onLine.out()), VT_ErrBadParam);
		ExpectRefused(bez_test::kSiteDistance, "bad point spacing");
	}
	EXPECT_EQ(onLine.Count(), 4);

	// A spacing of 1e-300 would need about 3e300 points, so the call answers out of range and
	// keeps the list.
	EXPECT_EQ(BEZ_EvaluateByDistance(line.get(), 1e-300, 4, onLine.out()), VT_ErrOutOfRange);
	ExpectRefused(bez_test::kSiteDistance, "too many points");
	EXPECT_EQ(onLine.Count(), 4);
}

} // namespace
