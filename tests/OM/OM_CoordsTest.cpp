#include "OM_TestSupport.h"

#include <cstdlib>

namespace {

using om_test::Corner;
using om_test::ItemsOf;
using om_test::kFrac;
using om_test::kOne;
using om_test::Points;
using om_test::PointsOf;
using om_test::ShapeHolder;
using om_test::ShapeTest;

M_FixedRect Px(double left, double top, double right, double bottom)
{
	return M_FixedRect{(int32_t)std::lround(left * kOne), (int32_t)std::lround(top * kOne),
	                   (int32_t)std::lround(right * kOne), (int32_t)std::lround(bottom * kOne)};
}

TEST_F(ShapeTest, RelativeFormIsFractionsOfTheBoxAndOfTheReference)
{
	const M_FixedRect reference = Px(0, 0, 200, 100);
	ShapeHolder shape(NewPath(ItemsOf({Corner(10 * kOne, 20 * kOne), Corner(110 * kOne, 20 * kOne),
	                                   Corner(60 * kOne, 45 * kOne), Corner(10 * kOne, 70 * kOne)})));
	ASSERT_EQ(shape.rec().bounds, Px(10, 20, 110, 70));
	ASSERT_EQ(OM_AbsToRel(shape, &reference), 0);
	EXPECT_EQ(shape.rec().flags, OM_FlagRelative);
	EXPECT_EQ(PointsOf(shape), ItemsOf({Corner(0, 0), Corner(kFrac, 0), Corner(kFrac / 2, kFrac / 2),
	                                    Corner(0, kFrac)}));
	/* 0.05 and 0.55 of 2^24 (838860.8, 9227468.8) round up, 0.2 and 0.7 (3355443.2, 11744051.2) down. */
	EXPECT_EQ(shape.rec().bounds, (M_FixedRect{838861, 3355443, 9227469, 11744051}));

	/* Converting again changes nothing; so does going back from an absolute shape. */
	ASSERT_EQ(OM_AbsToRel(shape, &reference), 0);
	EXPECT_EQ(PointsOf(shape)[6], (OM_Point{kFrac / 2, kFrac / 2}));
	ASSERT_EQ(OM_RelToAbs(shape, &reference), 0);
	EXPECT_EQ(shape.rec().flags, 0);
	EXPECT_EQ(shape.rec().bounds, Px(10, 20, 110, 70));
	ASSERT_EQ(OM_RelToAbs(shape, &reference), 0);
	EXPECT_EQ(PointsOf(shape)[6], (OM_Point{60 * kOne, 45 * kOne}));

	/* Rectangles and ovals have only their box to convert. */
	ShapeHolder oval(NewShape(OM_ShapeOval, &reference));
	ASSERT_EQ(OM_AbsToRel(oval, &reference), 0);
	EXPECT_EQ(oval.rec().bounds, (M_FixedRect{0, 0, kFrac, kFrac}));
	ExpectNoReport();

	EXPECT_EQ(OM_AbsToRel(shape, nullptr), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(OM_RelToAbs(oval, nullptr), 3);
	ExpectReport("bad parameter");
}

struct RoundTripCase {
	const char *what;
	M_FixedRect box;
	M_FixedRect reference;
};

/* What a coordinate may lose over a round trip: half an 8.24 step of its extent plus the rounding of
 * the way back, and a little more where the differences exceed 32 bits and are halved. */
int64_t Tolerance(int32_t lo, int32_t hi)
{
	const double extent = std::fabs((double)hi - lo);
	return (int64_t)(extent / (1 << 25) + extent / (1u << 30)) + 1;
}

TEST_F(ShapeTest, AbsoluteToRelativeAndBackRestoresEveryCoordinate)
{
	const RoundTripCase cases[] = {
		{"small box", Px(10, 20, 110, 70), Px(0, 0, 200, 100)},
		{"odd fractions under 256", Px(-3.3, 0.7, 250.7, 17.1), Px(-7.9, -1, 300.3, 40.4)},
		{"frame-sized", Px(0, 0, 1920, 1080), Px(0, 0, 1920, 1080)},
		{"box larger than the reference", Px(-500, -500, 2500, 1500), Px(0, 0, 640, 480)},
		{"extent beyond 32 bits", Px(-20000, -15000, 20000, 15000), Px(-20000, -20000, 20000, 20000)},
	};
	uint32_t seed = 12345;
	auto next = [&seed]() {
		seed = seed * 1664525u + 1013904223u;
		return (seed >> 8) / double(1 << 24);
	};
	for (const RoundTripCase &c : cases) {
		SCOPED_TRACE(c.what);
		/* Vertices and handles anywhere from a fifth of the box before it to a fifth beyond it. */
		Points items;
		const double w = (double)c.box.right - c.box.left, h = (double)c.box.bottom - c.box.top;
		for (int32_t i = 0; i < 24; ++i)
			items.push_back(OM_Point{(int32_t)(c.box.left + (next() * 1.4 - 0.2) * w),
			                         (int32_t)(c.box.top + (next() * 1.4 - 0.2) * h)});
		ShapeHolder shape(NewPath(items));
		ASSERT_EQ(OM_SetShapeBounds(shape, &c.box), 0);

		ASSERT_EQ(OM_AbsToRel(shape, &c.reference), 0);
		ASSERT_EQ(OM_RelToAbs(shape, &c.reference), 0);
		const Points back = PointsOf(shape);
		const int64_t tx = Tolerance(c.box.left, c.box.right), ty = Tolerance(c.box.top, c.box.bottom);
		for (size_t i = 0; i < items.size(); ++i) {
			EXPECT_LE(std::llabs((int64_t)back[i].x - items[i].x), tx) << "item " << i;
			EXPECT_LE(std::llabs((int64_t)back[i].y - items[i].y), ty) << "item " << i;
		}
		const M_FixedRect box = shape.rec().bounds;
		const int64_t rx = Tolerance(c.reference.left, c.reference.right);
		const int64_t ry = Tolerance(c.reference.top, c.reference.bottom);
		EXPECT_LE(std::llabs((int64_t)box.left - c.box.left), rx);
		EXPECT_LE(std::llabs((int64_t)box.right - c.box.right), rx);
		EXPECT_LE(std::llabs((int64_t)box.top - c.box.top), ry);
		EXPECT_LE(std::llabs((int64_t)box.bottom - c.box.bottom), ry);
	}
	ExpectNoReport();
}

TEST_F(ShapeTest, ZeroExtentsGiveZeroFractions)
{
	/* A vertical line: its box has no width, so every x is the box's left edge. */
	ShapeHolder line(NewPath(ItemsOf({Corner(5 * kOne, 0), Corner(5 * kOne, 10 * kOne)})));
	const Points items = PointsOf(line);
	const M_FixedRect reference = Px(0, 0, 100, 100);
	ASSERT_EQ(OM_AbsToRel(line, &reference), 0);
	EXPECT_EQ(PointsOf(line)[3], (OM_Point{0, kFrac}));
	ASSERT_EQ(OM_RelToAbs(line, &reference), 0);
	EXPECT_EQ(PointsOf(line), items);

	/* A reference without height puts the box's top and bottom at its top. */
	const M_FixedRect flat = Px(0, 50, 100, 50);
	const M_FixedRect box = Px(10, 20, 30, 40);
	ShapeHolder rect(NewShape(OM_ShapeRect, &box));
	ASSERT_EQ(OM_AbsToRel(rect, &flat), 0);
	EXPECT_EQ(rect.rec().bounds, (M_FixedRect{1677722, 0, 5033165, 0}));  /* 0.1 and 0.3 of 2^24 */
	ASSERT_EQ(OM_RelToAbs(rect, &flat), 0);
	EXPECT_EQ(rect.rec().bounds, Px(10, 50, 30, 50));
	ExpectNoReport();
}

TEST_F(ShapeTest, FractionsOutOfRangeFailWith4353AndChangeNothing)
{
	struct OverflowCase {
		const char *what;
		Points items;
		M_FixedRect box;
		int32_t reportingPackage;
	};
	const OverflowCase cases[] = {
		/* 200 box widths to the right: beyond the 8.24 range, refused by the 8.24 division. */
		{"point far outside its box", ItemsOf({Corner(0, 0), Corner(200 * kOne, 0)}), Px(0, 0, 1, 1), VT_PkgM},
		/* The difference does not fit 32 bits and the box is one unit wide. */
		{"difference beyond 32 bits", ItemsOf({Corner(INT32_MIN + 1, 0), Corner(INT32_MAX, kOne)}),
		 M_FixedRect{INT32_MIN + 1, 0, INT32_MIN + 2, kOne}, VT_PkgOM},
	};
	const M_FixedRect reference = Px(0, 0, 100, 100);
	for (const OverflowCase &c : cases) {
		SCOPED_TRACE(c.what);
		ShapeHolder shape(NewPath(c.items));
		ASSERT_EQ(OM_SetShapeBounds(shape, &c.box), 0);
		ShapeHolder before;
		ASSERT_EQ(OM_DupShape(shape, before.out()), 0);
		EXPECT_EQ(OM_AbsToRel(shape, &reference), OM_ErrCoordOverflow);
		ExpectReport("overflow", c.reportingPackage);
		int32_t equal = 0;
		ASSERT_EQ(OM_ShapeCompare(shape, before, &equal), 0);
		EXPECT_EQ(equal, 1);
	}

	/* Back to absolute: a box 100 references wide beyond a reference of 30000.0 leaves 16.16. */
	const M_FixedRect wide = Px(0, 0, 30000, 100);
	const M_FixedRect box{0, 0, 100 * kFrac, kFrac};
	ShapeHolder rect(NewShape(OM_ShapeRect, &box));
	rect.rec().flags = OM_FlagRelative;
	EXPECT_EQ(OM_RelToAbs(rect, &wide), OM_ErrCoordOverflow);
	ExpectReport("overflow converting shape coordinates.");
	EXPECT_EQ(rect.rec().bounds, box);
	EXPECT_EQ(rect.rec().flags, OM_FlagRelative);
}

} // namespace
