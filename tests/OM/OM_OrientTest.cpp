/*
 * Checks the calls that reorder a path's items: OM_OrientPolyTop brings the topmost vertex first,
 * OM_OrientPolyVertex brings a given item index first, and OM_SetPolyDir reverses the order to
 * reach a winding direction. A vertex is three items with the point in the middle, so each
 * rotation moves whole triplets and vertex k starts at item 3k. PathAtHeights builds paths in
 * which y alone decides which vertex is top, and Rotated gives the expected cyclic order. The top
 * is the smallest y: a vertex at height 0 beats one at 5.
 */
#include "OM_TestSupport.h"

namespace {

using om_test::Corner;
using om_test::ItemsOf;
using om_test::kOne;
using om_test::Points;
using om_test::PointsOf;
using om_test::ShapeHolder;
using om_test::ShapeTest;
using om_test::Vertex;

/* A path whose vertex k lies at (k, ys[k]), its handles beside it so that a rotation that splits a
 * vertex from its handles would show. */
Points PathAtHeights(const std::vector<int32_t> &ys)
{
	std::vector<Vertex> vertices;
	for (size_t k = 0; k < ys.size(); ++k) {
		// Vertices are 10 units apart in x; y is given in whole units.
		const int32_t x = (int32_t)k * 10 * kOne, y = ys[k] * kOne;
		// The handles are one raw unit either side at the same height, so they never change which
		// vertex is top.
		vertices.push_back({{x - 1, y}, {x, y}, {x + 1, y}});
	}
	return ItemsOf(vertices);
}

Points Rotated(const Points &items, size_t first)
{
	// The items from `first` on come first, followed by those before it.
	Points out(items.begin() + (ptrdiff_t)first, items.end());
	out.insert(out.end(), items.begin(), items.begin() + (ptrdiff_t)first);
	return out;
}

TEST_F(ShapeTest, TheTopVertexBecomesTheFirst)
{
	struct TopCase {
		const char *what;
		std::vector<int32_t> ys;
		size_t first;  /* the vertex expected first */
	};
	// A run of adjacent top vertices, counted round the wrap, is expected to yield its middle
	// vertex, or the earlier of two middles. For {0, 0, 5, 0, 0} the run is 3, 4, 0, 1, so vertex
	// 4 comes first.
	const TopCase cases[] = {
		{"one top vertex", {5, 0, 3, 4}, 1},
		{"two tops side by side: the first of them", {5, 0, 0, 4}, 1},
		{"three tops: the middle one", {0, 0, 0, 5, 6}, 1},
		{"equal tops that are not neighbours: the first found", {0, 5, 0, 5}, 0},
		{"two tops across the wrap: the last vertex", {0, 5, 6, 0}, 3},
		{"three tops across the wrap, found at 0", {0, 5, 6, 0, 0}, 4},
		{"three tops across the wrap, two before it", {0, 5, 0, 0}, 3},
		{"four tops across the wrap: the second of them", {0, 0, 5, 0, 0}, 4},
		{"a single vertex", {7}, 0},
		{"every vertex at the top: no change", {3, 3, 3}, 0},
	};
	for (const TopCase &c : cases) {
		SCOPED_TRACE(c.what);
		const Points items = PathAtHeights(c.ys);
		ShapeHolder shape(NewPath(items));
		ASSERT_EQ(OM_OrientPolyTop(shape), 0);
		// The vertex number times 3 gives its item index.
		EXPECT_EQ(PointsOf(shape), Rotated(items, 3 * c.first));
	}
	// A path without vertices has nothing to rotate and succeeds.
	ShapeHolder empty(NewShape(OM_ShapeBezier));
	EXPECT_EQ(OM_OrientPolyTop(empty), 0);
	ExpectNoReport();
}

TEST_F(ShapeTest, AnyVertexCanBeMadeTheFirst)
{
	const Points items = PathAtHeights({1, 2, 3, 4});
	ShapeHolder shape(NewPath(items));
	// OM_OrientPolyVertex takes an item index: 6 is vertex 2.
	ASSERT_EQ(OM_OrientPolyVertex(shape, 6), 0);
	EXPECT_EQ(PointsOf(shape), Rotated(items, 6));
	ASSERT_EQ(OM_OrientPolyVertex(shape, 12), 0);
	// After the rotation, 12 equals the item count and 1000 exceeds it; both are accepted and
	// change nothing.
	ASSERT_EQ(OM_OrientPolyVertex(shape, 1000), 0);
	EXPECT_EQ(PointsOf(shape), Rotated(items, 6));
	ExpectNoReport();

	// An index below the count that is not a vertex's index is refused with OM_ErrBadIndex.
	EXPECT_EQ(OM_OrientPolyVertex(shape, 4), OM_ErrBadIndex);
	ExpectReport("vertex index 4 is not a multiple of 3.");
	EXPECT_EQ(OM_OrientPolyVertex(shape, -3), OM_ErrBadIndex);
	ExpectReport("lies outside the path.");
	// Neither refused call moved any item.
	EXPECT_EQ(PointsOf(shape), Rotated(items, 6));
}

TEST_F(ShapeTest, DirectionIsSetByReversingTheVertexOrder)
{
	const OM_Point a{0, 0}, b{100 * kOne, 10 * kOne}, c{50 * kOne, 60 * kOne}, d{-15 * kOne, 30 * kOne};
	const auto at = [](const OM_Point &p, int32_t dx, int32_t dy) { return OM_Point{p.x + dx, p.y + dy}; };
	/* Clockwise on the screen: right, then down and left, then up. */
	const std::vector<Vertex> clockwise = {{at(a, -9, 0), a, at(a, 9, -3)},
	                                       {at(b, 0, -7), b, at(b, 2, 8)},
	                                       {at(c, 6, 0), c, at(c, -6, 0)},
	                                       {at(d, 0, 5), d, at(d, 0, -5)}};
	/* The same path the other way round: vertex 0 stays first and the handles exchange roles. */
	const std::vector<Vertex> counter = {{clockwise[0].out, a, clockwise[0].in},
	                                     {clockwise[3].out, d, clockwise[3].in},
	                                     {clockwise[2].out, c, clockwise[2].in},
	                                     {clockwise[1].out, b, clockwise[1].in}};
	ShapeHolder shape(NewPath(ItemsOf(clockwise)));
	// Starting at -1 shows the call always writes the flag.
	int32_t reversed = -1;
	ASSERT_EQ(OM_SetPolyDir(shape, OM_DirClockwise, &reversed), 0);
	EXPECT_EQ(reversed, 0);
	EXPECT_EQ(PointsOf(shape), ItemsOf(clockwise));
	ASSERT_EQ(OM_SetPolyDir(shape, OM_DirCounterClockwise, &reversed), 0);
	EXPECT_EQ(reversed, 1);
	EXPECT_EQ(PointsOf(shape), ItemsOf(counter));
	// A null result pointer is accepted.
	ASSERT_EQ(OM_SetPolyDir(shape, OM_DirClockwise, nullptr), 0);
	EXPECT_EQ(PointsOf(shape), ItemsOf(clockwise));

	/* Two vertices can still enclose area: a lens bulging to the right of its way down. */
	ShapeHolder lens(NewPath(ItemsOf({{{0, 0}, {0, 0}, {20 * kOne, 0}}, {{0, 0}, {0, 10 * kOne}, {0, 10 * kOne}}})));
	ASSERT_EQ(OM_SetPolyDir(lens, OM_DirClockwise, &reversed), 0);
	EXPECT_EQ(reversed, 0);
	ASSERT_EQ(OM_SetPolyDir(lens, OM_DirCounterClockwise, &reversed), 0);
	EXPECT_EQ(reversed, 1);

	/* A straight line encloses nothing: it stays as it is either way. */
	const Points line = ItemsOf({Corner(0, 0), Corner(kOne, kOne)});
	ShapeHolder flat(NewPath(line));
	for (int32_t direction : {OM_DirClockwise, OM_DirCounterClockwise}) {
		ASSERT_EQ(OM_SetPolyDir(flat, direction, &reversed), 0);
		EXPECT_EQ(reversed, 0);
		EXPECT_EQ(PointsOf(flat), line);
	}
	ExpectNoReport();
	// 0 is neither direction constant and is refused with code 3.
	EXPECT_EQ(OM_SetPolyDir(flat, 0, &reversed), 3);
	ExpectReport("bad parameter");
}

} // namespace
