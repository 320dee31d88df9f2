#include "OM_TestSupport.h"

namespace {

using om_test::Corner;
using om_test::ItemsOf;
using om_test::kOne;
using om_test::Points;
using om_test::PointsOf;
using om_test::SegmentPoint;
using om_test::ShapeHolder;
using om_test::ShapeTest;
using om_test::Vertex;

OM_Point P(double x, double y)
{
	return OM_Point{(int32_t)std::lround(x * kOne), (int32_t)std::lround(y * kOne)};
}

/* A closed curved path of four vertices with handles of different lengths. */
Points Blob()
{
	return ItemsOf({{P(-20, 0), P(0, 0), P(30, -10)},
	                {P(90, -20), P(100, 10), P(105, 40)},
	                {P(80, 70), P(50, 60), P(20, 50)},
	                {P(-10, 60), P(-15, 30), P(-12, 10)}});
}

TEST_F(ShapeTest, ItemIndicesMapToTheirVertices)
{
	ShapeHolder shape(NewPath(ItemsOf({Corner(0, 0), Corner(kOne, 0), Corner(0, kOne)})));
	const int32_t expected[9] = {0, 0, 3, 3, 3, 6, 6, 6, 0};
	for (int32_t index = 0; index < 9; ++index) {
		int32_t ctpt = -1;
		ASSERT_EQ(OM_ShapeIndexToCtpt(shape, index, &ctpt), 0);
		EXPECT_EQ(ctpt, expected[index]) << "item " << index;
	}
	for (int32_t bad : {-1, 9}) {
		int32_t ctpt = -1;
		EXPECT_EQ(OM_ShapeIndexToCtpt(shape, bad, &ctpt), OM_ErrBadIndex);
		EXPECT_EQ(ctpt, 0);
		ExpectReport("lies outside the path.");
	}
}

TEST_F(ShapeTest, BezPointsAreTheVertexAndItsHandles)
{
	ShapeHolder shape(NewPath(Blob()));
	OM_Point vertex, in, out;
	ASSERT_EQ(OM_ShapeGetBezPoints(shape, 0, &vertex, &in, &out), 0);
	EXPECT_EQ(vertex, P(0, 0));
	EXPECT_EQ(in, P(-20, 0));
	EXPECT_EQ(out, P(30, -10));
	ASSERT_EQ(OM_ShapeGetBezPoints(shape, 9, &vertex, nullptr, &out), 0);
	EXPECT_EQ(vertex, P(-15, 30));
	EXPECT_EQ(out, P(-12, 10));

	EXPECT_EQ(OM_ShapeGetBezPoints(shape, 4, &vertex, &in, &out), OM_ErrBadIndex);
	ExpectReport("vertex index 4 is not a multiple of 3.");
	EXPECT_EQ(vertex, (OM_Point{0, 0}));
	EXPECT_EQ(OM_ShapeGetBezPoints(shape, 12, nullptr, nullptr, nullptr), OM_ErrBadIndex);
	ExpectReport("index 12 lies outside the path.");
}

/* The point of the original segment at s must be where the split path has it: on the first half
 * at s / t, on the second at (s - t) / (1 - t). */
void ExpectSameOutline(const Points &before, const Points &after, size_t segment, double t)
{
	const size_t segments = before.size() / 3;
	ASSERT_EQ(after.size(), before.size() + 3);
	for (size_t k = 0; k < segments; ++k) {
		for (int32_t i = 0; i <= 40; ++i) {
			const double s = i / 40.0;
			double old[2], now[2];
			SegmentPoint(before, k, s, old);
			if (k < segment)
				SegmentPoint(after, k, s, now);
			else if (k > segment)
				SegmentPoint(after, k + 1, s, now);
			else if (s <= t)
				SegmentPoint(after, k, s / t, now);
			else
				SegmentPoint(after, k + 1, (s - t) / (1 - t), now);
			/* Each new control point is rounded by at most half a unit. */
			EXPECT_NEAR(now[0], old[0], 0.5 + 1e-6) << "segment " << k << " at " << s;
			EXPECT_NEAR(now[1], old[1], 0.5 + 1e-6) << "segment " << k << " at " << s;
		}
	}
}

TEST_F(ShapeTest, AVertexAddedOnASegmentKeepsThePath)
{
	struct SplitCase {
		const char *what;
		Points items;
		int32_t index;
		double t;
	};
	const SplitCase cases[] = {
		{"first segment", Blob(), 0, 0.5},
		{"middle segment near its start", Blob(), 6, 0.1},
		{"closing segment", Blob(), 9, 0.73},
		{"one vertex looping to itself", ItemsOf({{P(0, 40), P(0, 0), P(40, 0)}}), 0, 0.5},
	};
	for (const SplitCase &c : cases) {
		SCOPED_TRACE(c.what);
		ShapeHolder shape(NewPath(c.items));
		int32_t added = -1;
		ASSERT_EQ(OM_ShapeAddBezVertex(shape, c.index, c.t, nullptr, &added), 0);
		EXPECT_EQ(added, c.index + 3);
		const Points after = PointsOf(shape);
		ExpectSameOutline(c.items, after, (size_t)c.index / 3, c.t);
		/* The split point is on the old curve, and the vertices before and after stay. */
		double at[2];
		SegmentPoint(c.items, (size_t)c.index / 3, c.t, at);
		EXPECT_NEAR(after[(size_t)added].x, at[0], 0.5);
		EXPECT_NEAR(after[(size_t)added].y, at[1], 0.5);
		EXPECT_EQ(after[(size_t)c.index], c.items[(size_t)c.index]);
	}
	ExpectNoReport();

	ShapeHolder shape(NewPath(Blob()));
	for (double bad : {0.0, 1.0, -0.5, std::nan("")}) {
		int32_t added = 7;
		EXPECT_EQ(OM_ShapeAddBezVertex(shape, 0, bad, nullptr, &added), 3);
		ExpectReport("bad parameter");
		EXPECT_EQ(added, -1);
	}
	EXPECT_EQ(OM_ShapeAddBezVertex(shape, 1, 0.5, nullptr, nullptr), OM_ErrBadIndex);
	ExpectReport("not a multiple of 3");
	EXPECT_EQ(PointsOf(shape), Blob());
}

TEST_F(ShapeTest, CornerVerticesAreInsertedBetweenTheirNeighbours)
{
	ShapeHolder shape(NewShape(OM_ShapeBezier));
	const OM_Point a = P(1, 1), b = P(5, 1), c = P(3, 4);
	int32_t added = -1;
	EXPECT_EQ(OM_ShapeAddBezVertex(shape, 0, 0.0, &a, &added), OM_ErrBadIndex);
	ExpectReport("lies outside the path.");
	ASSERT_EQ(OM_ShapeAddBezVertex(shape, -1, 0.0, &a, &added), 0);
	EXPECT_EQ(added, 0);
	ASSERT_EQ(OM_ShapeAddBezVertex(shape, -1, 0.0, &b, &added), 0);
	EXPECT_EQ(added, 3);
	EXPECT_EQ(PointsOf(shape), ItemsOf({Corner(a.x, a.y), Corner(b.x, b.y)}));

	/* Between a curved vertex and the next, the handles of both stay with them. */
	const OM_Point out0 = P(2, 0);
	ASSERT_EQ(OM_ShapeMoveBezTangents(shape, 0, nullptr, &out0), 0);
	ASSERT_EQ(OM_ShapeAddBezVertex(shape, 0, 0.0, &c, &added), 0);
	EXPECT_EQ(added, 3);
	EXPECT_EQ(PointsOf(shape), ItemsOf({{a, a, out0}, Corner(c.x, c.y), Corner(b.x, b.y)}));
	ExpectNoReport();
}

TEST_F(ShapeTest, RemovingAVertexJoinsItsNeighbours)
{
	const Points blob = Blob();
	struct RemoveCase {
		int32_t index;
		Points expected;
	};
	const RemoveCase cases[] = {
		/* Vertex 1 goes: segment 0 runs from vertex 0's outgoing handle to vertex 2's incoming. */
		{3, {blob[0], blob[1], blob[5], blob[6], blob[7], blob[8], blob[9], blob[10], blob[11]}},
		/* Vertex 0 goes: vertex 1 leads, its incoming handle last. */
		{0, {blob[3], blob[4], blob[5], blob[6], blob[7], blob[8], blob[9], blob[10], blob[2]}},
		/* The last vertex goes: vertex 0 keeps its incoming handle. */
		{9, {blob[0], blob[1], blob[2], blob[3], blob[4], blob[5], blob[6], blob[7], blob[11]}},
	};
	for (const RemoveCase &c : cases) {
		SCOPED_TRACE(c.index);
		ShapeHolder shape(NewPath(blob));
		ASSERT_EQ(OM_ShapeRemoveBezVertex(shape, c.index), 0);
		EXPECT_EQ(PointsOf(shape), c.expected);
	}
	ShapeHolder single(NewPath(ItemsOf({Corner(0, 0)})));
	ASSERT_EQ(OM_ShapeRemoveBezVertex(single, 0), 0);
	EXPECT_TRUE(PointsOf(single).empty());
	ExpectNoReport();
	EXPECT_EQ(OM_ShapeRemoveBezVertex(single, 0), OM_ErrBadIndex);
	ExpectReport("lies outside the path.");
}

TEST_F(ShapeTest, MovingAVertexCarriesItsHandles)
{
	ShapeHolder shape(NewPath(Blob()));
	const OM_Point to = P(10, 5);
	ASSERT_EQ(OM_ShapeMoveBezVertex(shape, 0, &to), 0);
	Points expected = Blob();
	expected[0] = P(10, 5);
	expected[1] = P(40, -5);
	expected[11] = P(-10, 5);
	EXPECT_EQ(PointsOf(shape), expected);

	/* A handle pushed past the 32-bit range: nothing moves. */
	const OM_Point far{INT32_MAX - 5 * kOne, 0};
	EXPECT_EQ(OM_ShapeMoveBezVertex(shape, 0, &far), OM_ErrCoordOverflow);
	ExpectReport("overflow converting shape coordinates.");
	EXPECT_EQ(PointsOf(shape), expected);
	EXPECT_EQ(OM_ShapeMoveBezVertex(shape, 0, nullptr), 3);
	ExpectReport("bad parameter");
}

TEST_F(ShapeTest, TangentsAreSetOneByOneOrTogether)
{
	ShapeHolder shape(NewPath(Blob()));
	const OM_Point in = P(-1, -1), out = P(1, 1);
	ASSERT_EQ(OM_ShapeMoveBezTangents(shape, 0, &in, nullptr), 0);
	ASSERT_EQ(OM_ShapeMoveBezTangents(shape, 3, nullptr, &out), 0);
	ASSERT_EQ(OM_ShapeMoveBezTangents(shape, 6, &out, &in), 0);
	Points expected = Blob();
	expected[11] = in;
	expected[4] = out;
	expected[5] = out;
	expected[7] = in;
	EXPECT_EQ(PointsOf(shape), expected);
	ExpectNoReport();
}

TEST_F(ShapeTest, DefaultTangentsFollowTheNeighbours)
{
	/* Neighbours at (0, 0) and (60, 0): the tangent at (30, 40) is horizontal, each handle a third
	 * of the distance to its neighbour (50 / 3). */
	ShapeHolder shape(NewPath(ItemsOf({Corner(0, 0), Corner(30 * kOne, 40 * kOne), Corner(60 * kOne, 0)})));
	ASSERT_EQ(OM_ShapeSetDefaultBezTangents(shape, 3), 0);
	OM_Point in, out;
	ASSERT_EQ(OM_ShapeGetBezPoints(shape, 3, nullptr, &in, &out), 0);
	EXPECT_EQ(in, P(30 - 50.0 / 3, 40));
	EXPECT_EQ(out, P(30 + 50.0 / 3, 40));

	/* Vertex 0 of two vertices: both neighbours are the same vertex, the handles go on the vertex. */
	ShapeHolder pair(NewPath(ItemsOf({{P(-5, -5), P(0, 0), P(5, 5)}, Corner(kOne, kOne)})));
	ASSERT_EQ(OM_ShapeSetDefaultBezTangents(pair, 0), 0);
	EXPECT_EQ(PointsOf(pair), ItemsOf({Corner(0, 0), Corner(kOne, kOne)}));
	ExpectNoReport();
}

TEST_F(ShapeTest, DraggingASegmentMovesItsHandlesOnly)
{
	const Points blob = Blob();
	double grabbedXY[2];
	SegmentPoint(blob, 1, 0.3, grabbedXY);
	const OM_Point grab{(int32_t)std::lround(grabbedXY[0]), (int32_t)std::lround(grabbedXY[1])};
	const OM_Point first = P(110, 30), second = P(120, 0);

	ShapeHolder shape(NewPath(blob));
	double t = -1;
	ASSERT_EQ(OM_ShapeDirectManipSegment(shape, 3, &grab, &first, &t), 0);
	EXPECT_NEAR(t, 0.3, 1e-4);
	Points after = PointsOf(shape);
	double at[2];
	SegmentPoint(after, 1, t, at);
	EXPECT_NEAR(at[0], first.x, 1.0);
	EXPECT_NEAR(at[1], first.y, 1.0);
	for (size_t i : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11})
		EXPECT_EQ(after[i], blob[i]) << "item " << i;

	/* The next mouse position with the same parameter: as if the original segment were dragged. */
	ASSERT_EQ(OM_ShapeDirectManipSegment(shape, 3, nullptr, &second, &t), 0);
	ShapeHolder fresh(NewPath(blob));
	double same = t;
	ASSERT_EQ(OM_ShapeDirectManipSegment(fresh, 3, nullptr, &second, &same), 0);
	const Points dragged = PointsOf(shape), direct = PointsOf(fresh);
	for (size_t i = 0; i < dragged.size(); ++i) {
		/* Only the rounding of the first drag's handles tells them apart. */
		EXPECT_NEAR(dragged[i].x, direct[i].x, 1) << "item " << i;
		EXPECT_NEAR(dragged[i].y, direct[i].y, 1) << "item " << i;
	}
	ExpectNoReport();

	double outside = 1.5;
	EXPECT_EQ(OM_ShapeDirectManipSegment(shape, 3, nullptr, &second, &outside), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(outside, 1.5);
	EXPECT_EQ(OM_ShapeDirectManipSegment(shape, 3, nullptr, &second, nullptr), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(OM_ShapeDirectManipSegment(shape, 3, &grab, nullptr, &t), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(PointsOf(shape), dragged);
}

} // namespace
