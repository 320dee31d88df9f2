/*
 * Checks the read-only queries on shapes: sampling an outline into a list of float points
 * (OM_ShapeGetValues), inside tests (OM_ShapeIntersect), finding the part under a point within a
 * tolerance (OM_ShapeGetPointInfo) and equality (OM_ShapeCompare). Expected curve points come from
 * om_test::SegmentPoint, so sampled values are checked against the same Bezier evaluation. P turns
 * whole-unit coordinates into rounded fixed point, and Values reads a result list back as pairs of
 * doubles.
 */
#include "OM_TestSupport.h"

#include <functional>

namespace {

using om_test::Corner;
using om_test::ItemsOf;
using om_test::kFrac;
using om_test::kOne;
using om_test::Points;
using om_test::PointsOf;
using om_test::SegmentPoint;
using om_test::ShapeHolder;
using om_test::ShapeTest;

OM_Point P(double x, double y)
{
	// Rounding to nearest: P(0.5, 0) gives x = kOne / 2.
	return OM_Point{(int32_t)std::lround(x * kOne), (int32_t)std::lround(y * kOne)};
}

std::vector<std::pair<double, double>> Values(LIST_Handle list)
{
	// The list's items are read as M_FloatPoint, h then v.
	int32_t count = 0;
	EXPECT_EQ(LIST_GetNumItems(list, &count), 0);
	std::vector<std::pair<double, double>> out;
	for (int32_t i = 0; i < count; ++i) {
		M_FloatPoint p;
		EXPECT_EQ(LIST_GetItem(list, i, &p), 0);
		out.emplace_back(p.h, p.v);
	}
	return out;
}

using Pairs = std::vector<std::pair<double, double>>;

TEST_F(ShapeTest, ValuesSampleEverySegmentInTheFormsUnits)
{
	const M_FixedRect box{0, 0, 10 * kOne, 20 * kOne};
	ShapeHolder rect(NewShape(OM_ShapeRect, &box));
	LIST_Handle values = nullptr;
	// Two samples per side, each from its start to its midpoint: 4 sides give 8 points, clockwise
	// from the top-left corner, in whole units.
	ASSERT_EQ(OM_ShapeGetValues(rect, 2, &values), 0);
	EXPECT_EQ(Values(values), (Pairs{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {10, 20}, {5, 20}, {0, 20}, {0, 10}}));

	/* A relative oval, into the same list: fractions of its box, from the top clockwise. */
	ShapeHolder oval(NewShape(OM_ShapeOval, &box));
	oval.rec().flags = OM_FlagRelative;
	// The same list is passed again; its 8 old items are replaced, not added to, as only 4 come
	// back.
	ASSERT_EQ(OM_ShapeGetValues(oval, 1, &values), 0);
	// Relative values are fractions of the box, so the 10 by 20 box does not show in them.
	EXPECT_EQ(Values(values), (Pairs{{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}));

	/* A path's samples are its curve's points. */
	const Points items = ItemsOf({{P(-20, 0), P(0, 0), P(30, -10)}, {P(90, -20), P(100, 10), P(105, 40)}});
	ShapeHolder path(NewPath(items));
	// 300 samples on each of the two segments, the closing one included: 600 points.
	ASSERT_EQ(OM_ShapeGetValues(path, 300, &values), 0);
	const Pairs sampled = Values(values);
	ASSERT_EQ(sampled.size(), 600u);
	// i / 300 picks the segment and (i % 300) / 300 the parameter: i = 477 is segment 1 at t =
	// 0.59.
	for (size_t i : {0, 1, 299, 300, 477, 599}) {
		double xy[2];
		SegmentPoint(items, i / 300, (double)(i % 300) / 300, xy);
		// Fixed values divided by kOne give the units the list holds.
		EXPECT_DOUBLE_EQ(sampled[i].first, xy[0] / kOne) << i;
		EXPECT_DOUBLE_EQ(sampled[i].second, xy[1] / kOne) << i;
	}

	ShapeHolder empty(NewShape(OM_ShapeBezier));
	ASSERT_EQ(OM_ShapeGetValues(empty, 5, &values), 0);
	// A path without vertices gives an empty list and no error.
	EXPECT_TRUE(Values(values).empty());
	ExpectNoReport();
	// The result list belongs to the caller.
	EXPECT_EQ(LIST_Dispose(values, nullptr), 0);
}

TEST_F(ShapeTest, ValuesRefuseBadRequestsAndKeepTheList)
{
	ShapeHolder rect(NewShape(OM_ShapeRect));
	LIST_Handle values = nullptr;
	// Zero samples are refused and no list is made.
	EXPECT_EQ(OM_ShapeGetValues(rect, 0, &values), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(values, nullptr);
	EXPECT_EQ(OM_ShapeGetValues(rect, 1, nullptr), 3);
	ExpectReport("bad parameter");

	LIST_Handle wrong = nullptr;
	// A list of 8-byte items with one item in it is refused and left with that item.
	ASSERT_EQ(LIST_New(0, 8, 4, 0, &wrong), 0);
	ASSERT_EQ(LIST_Insert(nullptr, 0, wrong), 0);
	EXPECT_EQ(OM_ShapeGetValues(rect, 1, &wrong), 3);
	ExpectReport("bad parameter");
	int32_t count = 0;
	EXPECT_EQ(LIST_GetNumItems(wrong, &count), 0);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(LIST_Dispose(wrong, nullptr), 0);

	/* More samples than a list can hold. */
	EXPECT_EQ(OM_ShapeGetValues(rect, INT32_MAX, &values), 10);
	ExpectReport("shape operation");
	EXPECT_EQ(values, nullptr);
}

TEST_F(ShapeTest, InsideTestsFollowEachType)
{
	const M_FixedRect box{0, 0, 100 * kOne, 50 * kOne};
	ShapeHolder rect(NewShape(OM_ShapeRect, &box));
	ShapeHolder oval(NewShape(OM_ShapeOval, &box));
	ShapeHolder ovalPath;
	ASSERT_EQ(OM_DupShape(oval, ovalPath.out()), 0);
	// The oval converted to a path: four Bezier segments in place of the ellipse.
	ASSERT_EQ(OM_SetShapeType(ovalPath, OM_ShapeBezier), 0);
	/* A square run twice round: the centre has winding number 2, and is inside. */
	const Points square = ItemsOf({Corner(0, 0), Corner(10 * kOne, 0), Corner(10 * kOne, 10 * kOne),
	                               Corner(0, 10 * kOne)});
	Points twice = square;
	// The square's four vertices appended again, so the outline runs round twice.
	twice.insert(twice.end(), square.begin(), square.end());
	ShapeHolder doubled(NewPath(twice));
	ShapeHolder relativeRect(NewShape(OM_ShapeRect, &box));
	relativeRect.rec().flags = OM_FlagRelative;

	struct InsideCase {
		const char *what;
		OM_ShapeHandle shape;
		OM_Point point;
		int32_t inside;
	};
	/* 0.69 of each radius from the centre along the diagonal: inside the ellipse (0.976 of it) but
	 * outside the diamond of its four vertices. */
	const OM_Point nearOvalEdge = P(50 + 0.69 * 50, 25 - 0.69 * 25);
	const InsideCase cases[] = {
		{"rectangle: left and top edges belong to it", rect, P(0, 0), 1},
		{"rectangle: right edge does not", rect, P(100, 10), 0},
		{"rectangle: last unit inside", rect, OM_Point{100 * kOne - 1, 50 * kOne - 1}, 1},
		{"oval: centre", oval, P(50, 25), 1},
		{"oval: corner of its box", oval, P(1, 1), 0},
		{"oval: a point of the ellipse", oval, P(100, 25), 1},
		{"oval: near its edge", oval, nearOvalEdge, 1},
		{"oval as a path: near its edge", ovalPath, nearOvalEdge, 1},
		{"oval as a path: just beyond it", ovalPath, P(50 + 0.72 * 50, 25 - 0.72 * 25), 0},
		{"path twice round: centre", doubled, P(5, 5), 1},
		{"path twice round: outside", doubled, P(15, 5), 0},
		{"relative rectangle: its frame is 0..1", relativeRect, OM_Point{kFrac / 2, kFrac / 2}, 1},
		{"relative rectangle: beyond its frame", relativeRect, P(300, 10), 0},
	};
	for (const InsideCase &c : cases) {
		int32_t inside = -1;
		ASSERT_EQ(OM_ShapeIntersect(c.shape, &c.point, &inside), 0) << c.what;
		EXPECT_EQ(inside, c.inside) << c.what;
	}
	ShapeHolder empty(NewShape(OM_ShapeBezier));
	int32_t inside = -1;
	// A path without vertices has no inside.
	ASSERT_EQ(OM_ShapeIntersect(empty, &cases[0].point, &inside), 0);
	EXPECT_EQ(inside, 0);
	ExpectNoReport();
	// A null point is refused with code 3.
	EXPECT_EQ(OM_ShapeIntersect(rect, nullptr, &inside), 3);
	ExpectReport("bad parameter");
}

TEST_F(ShapeTest, PointInfoFindsThePartUnderThePoint)
{
	// Three vertices with a tolerance of 3 units; onSegment is the midpoint of segment 2, which
	// closes the path back to vertex 0.
	const Points items = ItemsOf({{P(-20, 0), P(0, 0), P(30, -10)},
	                              {P(90, -20), P(100, 10), P(105, 40)},
	                              {P(80, 70), P(50, 60), P(20, 50)}});
	ShapeHolder path(NewPath(items));
	double onSegment[2];
	SegmentPoint(items, 2, 0.5, onSegment);
	const int32_t tolerance = 3 * kOne;

	struct InfoCase {
		const char *what;
		OM_Point point;
		int32_t part;
		int32_t index;
	};
	// Vertex and handle hits report the vertex's item index (3 for vertex 1), a segment hit the
	// index of its starting vertex (6 for the closing one), and inside or none report -1.
	const InfoCase cases[] = {
		{"near a vertex", P(101, 11), OM_PartVertex, 3},
		{"on an outgoing handle", P(105, 41), OM_PartOutHandle, 3},
		{"on vertex 0's incoming handle, the last item", P(-20, 1), OM_PartInHandle, 0},
		{"on the closing segment", OM_Point{(int32_t)onSegment[0] + kOne, (int32_t)onSegment[1]}, OM_PartSegment, 6},
		{"inside", P(50, 20), OM_PartInside, -1},
		{"far away", P(300, 300), OM_PartNone, -1},
	};
	for (const InfoCase &c : cases) {
		OM_PointInfo info{};
		ASSERT_EQ(OM_ShapeGetPointInfo(path, &c.point, tolerance, &info), 0) << c.what;
		EXPECT_EQ(info.part, c.part) << c.what;
		EXPECT_EQ(info.index, c.index) << c.what;
		if (c.part == OM_PartSegment) {
			/* One unit to the right of the curve, which runs down and to the left there. */
			EXPECT_NEAR(info.t, 0.5, 0.02) << c.what;
			// Since the curve is slanted there, a point one unit to the side lies less than a unit
			// from it, yet more than half.
			EXPECT_GT(info.distance, 0.5 * kOne) << c.what;
			EXPECT_LE(info.distance, kOne) << c.what;
		}
	}

	/* A rectangle's handles lie on its corners: a corner is a vertex, an edge a segment. */
	const M_FixedRect box{0, 0, 100 * kOne, 50 * kOne};
	ShapeHolder rect(NewShape(OM_ShapeRect, &box));
	OM_PointInfo info{};
	// (100, 0) is the rectangle's second corner, item 3; (50, 51) lies one unit below the bottom
	// edge, the segment starting at item 6.
	const OM_Point corner = P(100, 0), edge = P(50, 51);
	ASSERT_EQ(OM_ShapeGetPointInfo(rect, &corner, tolerance, &info), 0);
	EXPECT_EQ(info.part, OM_PartVertex);
	EXPECT_EQ(info.index, 3);
	ASSERT_EQ(OM_ShapeGetPointInfo(rect, &edge, tolerance, &info), 0);
	EXPECT_EQ(info.part, OM_PartSegment);
	EXPECT_EQ(info.index, 6);
	EXPECT_NEAR(info.distance, kOne, 1);
	ExpectNoReport();

	// A negative tolerance is refused with code 3, and info.part is reset to none.
	EXPECT_EQ(OM_ShapeGetPointInfo(rect, &edge, -1, &info), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(info.part, OM_PartNone);
}

TEST_F(ShapeTest, ComparisonLooksAtEveryField)
{
	const Points items = ItemsOf({Corner(0, 0), Corner(kOne, 0), Corner(0, kOne)});
	ShapeHolder shape(NewPath(items));
	// Each change alters one thing: the type, the flags, the box, one vertex's place or the vertex
	// count.
	const std::function<void(OM_ShapeHandle)> changes[] = {
		[](OM_ShapeHandle s) { ASSERT_EQ(OM_SetShapeType(s, OM_ShapeRect), 0); },
		[](OM_ShapeHandle s) { (**s).flags = OM_FlagRelative; },
		[](OM_ShapeHandle s) { (**s).bounds.bottom += 1; },
		[](OM_ShapeHandle s) { const OM_Point p{1, 0}; ASSERT_EQ(OM_ShapeMoveBezVertex(s, 3, &p), 0); },
		[](OM_ShapeHandle s) { ASSERT_EQ(OM_ShapeRemoveBezVertex(s, 6), 0); },
	};
	// A fresh copy for each change, checked equal first, so each change is tested alone.
	for (size_t i = 0; i < std::size(changes); ++i) {
		ShapeHolder copy;
		ASSERT_EQ(OM_DupShape(shape, copy.out()), 0);
		int32_t equal = -1;
		ASSERT_EQ(OM_ShapeCompare(shape, copy, &equal), 0);
		EXPECT_EQ(equal, 1);
		changes[i](copy);
		ASSERT_EQ(OM_ShapeCompare(shape, copy, &equal), 0);
		EXPECT_EQ(equal, 0) << "change " << i;
		// Both orders of comparison must find the shapes unequal.
		ASSERT_EQ(OM_ShapeCompare(copy, shape, &equal), 0);
		EXPECT_EQ(equal, 0) << "change " << i;
	}
	ExpectNoReport();
	// A null result pointer is refused with code 3, even for a shape compared with itself.
	EXPECT_EQ(OM_ShapeCompare(shape, shape, nullptr), 3);
	ExpectReport("bad parameter");
}

} // namespace
