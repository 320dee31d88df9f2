/*
 * Checks the life of a shape and the checks every OM call makes first. Creation normalises the box
 * and gives only paths a vertex list, duplication copies the list, damaged records and null or
 * disposed handles are refused and left as they were, and vertex operations need a path. Further
 * tests cover conversion between rectangles, ovals and paths, bounds recalculation in absolute and
 * relative form, and offsetting. EveryOperation lists one call for each operation, so each refusal
 * test covers them all in one loop. Px here takes whole units, not fractional ones.
 */
#include "OM_TestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "EMUL.h"

namespace {

using om_test::Corner;
using om_test::ItemsOf;
using om_test::kFrac;
using om_test::kOne;
using om_test::Points;
using om_test::PointsOf;
using om_test::ShapeHolder;
using om_test::ShapeTest;

M_FixedRect Px(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	return M_FixedRect{left * kOne, top * kOne, right * kOne, bottom * kOne};
}

/* ---- life ------------------------------------------------------------------------------------- */

TEST_F(ShapeTest, NewShapesAreNormalisedAndOnlyPathsHaveAList)
{
	// Corners are given in the wrong order and expected back as top-left and bottom-right.
	const M_FixedRect given[] = {Px(10, 20, 0, 5), Px(-5, 7, 3, -2), Px(1, 2, 3, 4)};
	const M_FixedRect expected[] = {Px(0, 5, 10, 20), Px(-5, -2, 3, 7), Px(1, 2, 3, 4)};
	// The range from OM_ShapeRect to OM_ShapeOval includes OM_ShapeBezier, as the branch below
	// shows.
	for (int32_t type = OM_ShapeRect; type <= OM_ShapeOval; ++type) {
		for (size_t i = 0; i < std::size(given); ++i) {
			SCOPED_TRACE(testing::Message() << "type " << type << " row " << i);
			ShapeHolder shape(NewShape(type, &given[i]));
			EXPECT_EQ(shape.rec().magic, OM_SHAPE_MAGIC);
			EXPECT_EQ(shape.rec().type, type);
			EXPECT_EQ(shape.rec().flags, 0);
			EXPECT_EQ(shape.rec().bounds, expected[i]);
			if (type == OM_ShapeBezier) {
				ASSERT_NE(shape.rec().vertices, nullptr);
				EXPECT_EQ((**shape.rec().vertices).itemSize, OM_POINT_ITEM_SIZE);
				EXPECT_EQ((**shape.rec().vertices).blockSize, OM_POINT_BLOCK_ITEMS);
				EXPECT_EQ((**shape.rec().vertices).numItems, 0);
			} else {
				EXPECT_EQ(shape.rec().vertices, nullptr);
			}
		}
	}
	// Without a box a shape gets 0..kOne on both axes.
	ShapeHolder unit(NewShape(OM_ShapeOval));
	EXPECT_EQ(unit.rec().bounds, (M_FixedRect{0, 0, kOne, kOne}));
	ExpectNoReport();
}

TEST_F(ShapeTest, NewShapeRefusesWhatItCannotMake)
{
	for (int32_t type : {0, 4, -1, 255}) {
		OM_ShapeHandle shape = reinterpret_cast<OM_ShapeHandle>(1);
		// The out-handle is set to null for every refused type.
		EXPECT_EQ(OM_NewShape(type, nullptr, &shape), OM_ErrBadType);
		EXPECT_EQ(shape, nullptr);
		ExpectReport("unknown shape type");
	}
	EXPECT_EQ(OM_NewShape(OM_ShapeRect, nullptr, nullptr), 3);
	ExpectReport("shape operation -- a bad parameter was passed.");
}

/* Fails the allocation numbered failAt (counting from 1) and no other. */
int32_t FailNth(int32_t, int32_t, void *refcon)
{
	// Each allocation asks the filter; the counter reaches zero on call failAt, and a nonzero
	// answer makes that allocation fail.
	int32_t *countdown = static_cast<int32_t *>(refcon);
	return --*countdown == 0;
}

TEST_F(ShapeTest, OutOfMemoryAnswers4WithANullShape)
{
	/* The record first, then the list of a path. */
	for (int32_t failAt : {1, 2}) {
		int32_t countdown = failAt;
		U_SetRandErrFilter(FailNth, &countdown);
		OM_ShapeHandle shape = reinterpret_cast<OM_ShapeHandle>(1);
		const uint64_t before = EMUL_GetAllocatedBytes();
		EXPECT_EQ(OM_NewShape(OM_ShapeBezier, nullptr, &shape), 4);
		// The filter is removed before the checks, so no later allocation fails.
		U_SetRandErrFilter(nullptr, nullptr);
		EXPECT_EQ(shape, nullptr);
		EXPECT_EQ(EMUL_GetAllocatedBytes(), before) << "failAt " << failAt;
		// The failure's report is only cleared, not checked.
		messages.Clear();
	}
}

TEST_F(ShapeTest, DuplicatesAreDeepCopies)
{
	ShapeHolder shape(NewPath(ItemsOf({Corner(0, 0), Corner(10 * kOne, 0), Corner(0, 10 * kOne)})));
	ShapeHolder copy;
	ASSERT_EQ(OM_DupShape(shape, copy.out()), 0);
	int32_t equal = 0;
	ASSERT_EQ(OM_ShapeCompare(shape, copy, &equal), 0);
	EXPECT_EQ(equal, 1);
	// The copy has a list of its own.
	EXPECT_NE(copy.rec().vertices, shape.rec().vertices);

	const OM_Point moved{5 * kOne, 5 * kOne};
	ASSERT_EQ(OM_ShapeMoveBezVertex(copy, 3, &moved), 0);
	ASSERT_EQ(OM_ShapeCompare(shape, copy, &equal), 0);
	EXPECT_EQ(equal, 0);
	// Moving the copy's vertex left the original's item 3 where it was.
	EXPECT_EQ(PointsOf(shape)[3], (OM_Point{10 * kOne, 0}));

	ShapeHolder oval(NewShape(OM_ShapeOval, &shape.rec().bounds));
	ShapeHolder ovalCopy;
	ASSERT_EQ(OM_DupShape(oval, ovalCopy.out()), 0);
	// Copying an oval makes no list.
	EXPECT_EQ(ovalCopy.rec().vertices, nullptr);
	ExpectNoReport();
}

/* ---- damaged records and wrong types ----------------------------------------------------------- */

struct Operation {
	const char *name;
	std::function<ErrCode(OM_ShapeHandle)> run;
};

std::vector<Operation> EveryOperation()
{
	// Static, so the capture-free lambdas below can use them.
	static const M_FixedRect box = Px(0, 0, 10, 10);
	static const OM_Point point{kOne, kOne};
	return {
		{"dispose", [](OM_ShapeHandle s) { return OM_DisposeShape(s); }},
		{"dup", [](OM_ShapeHandle s) { OM_ShapeHandle c = nullptr; return OM_DupShape(s, &c); }},
		{"set type", [](OM_ShapeHandle s) { return OM_SetShapeType(s, OM_ShapeOval); }},
		{"get bounds", [](OM_ShapeHandle s) { M_FixedRect r; return OM_GetShapeBounds(s, &r); }},
		{"set bounds", [](OM_ShapeHandle s) { return OM_SetShapeBounds(s, &box); }},
		{"recalc", [](OM_ShapeHandle s) { return OM_RecalcBounds(s); }},
		{"abs to rel", [](OM_ShapeHandle s) { return OM_AbsToRel(s, &box); }},
		{"rel to abs", [](OM_ShapeHandle s) { return OM_RelToAbs(s, &box); }},
		{"offset", [](OM_ShapeHandle s) { return OM_OffsetShape(s, kOne, kOne); }},
		{"index to ctpt", [](OM_ShapeHandle s) { int32_t c; return OM_ShapeIndexToCtpt(s, 0, &c); }},
		{"get points", [](OM_ShapeHandle s) { return OM_ShapeGetBezPoints(s, 0, nullptr, nullptr, nullptr); }},
		{"add vertex", [](OM_ShapeHandle s) { return OM_ShapeAddBezVertex(s, 0, 0.5, nullptr, nullptr); }},
		{"remove vertex", [](OM_ShapeHandle s) { return OM_ShapeRemoveBezVertex(s, 0); }},
		{"move vertex", [](OM_ShapeHandle s) { return OM_ShapeMoveBezVertex(s, 0, &point); }},
		{"move tangents", [](OM_ShapeHandle s) { return OM_ShapeMoveBezTangents(s, 0, &point, &point); }},
		{"default tangents", [](OM_ShapeHandle s) { return OM_ShapeSetDefaultBezTangents(s, 0); }},
		{"direct manip",
		 [](OM_ShapeHandle s) { double t; return OM_ShapeDirectManipSegment(s, 0, &point, &point, &t); }},
		{"values", [](OM_ShapeHandle s) { LIST_Handle v = nullptr; return OM_ShapeGetValues(s, 4, &v); }},
		{"intersect", [](OM_ShapeHandle s) { int32_t in; return OM_ShapeIntersect(s, &point, &in); }},
		{"point info", [](OM_ShapeHandle s) { OM_PointInfo i; return OM_ShapeGetPointInfo(s, &point, 1, &i); }},
		{"compare", [](OM_ShapeHandle s) { int32_t e; return OM_ShapeCompare(s, s, &e); }},
		{"orient top", [](OM_ShapeHandle s) { return OM_OrientPolyTop(s); }},
		{"orient vertex", [](OM_ShapeHandle s) { return OM_OrientPolyVertex(s, 0); }},
		{"direction", [](OM_ShapeHandle s) { return OM_SetPolyDir(s, OM_DirClockwise, nullptr); }},
		{"write", [](OM_ShapeHandle s) { SLU_File f{}; return OM_WriteShape(s, &f); }},
	};
}

TEST_F(ShapeTest, DamagedRecordsAreRefusedAndKept)
{
	ShapeHolder shape(NewPath(ItemsOf({Corner(0, 0), Corner(10 * kOne, 0), Corner(0, 10 * kOne)})));
	const Points items = PointsOf(shape);
	// A copy of the sound record, restored after each damaged call.
	const OM_Shape sound = shape.rec();
	const std::function<void(OM_Shape &)> damages[] = {
		[](OM_Shape &r) { r.magic = 0xB2DF; },
		[](OM_Shape &r) { r.type = 4; },
		[](OM_Shape &r) { r.type = 0; },
	};
	for (size_t d = 0; d < std::size(damages); ++d) {
		for (const Operation &op : EveryOperation()) {
			SCOPED_TRACE(testing::Message() << op.name << ", damage " << d);
			// The damage is applied through rec() to the record the handle holds.
			damages[d](shape.rec());
			const OM_Shape damaged = shape.rec();
			EXPECT_EQ(op.run(shape), 2);
			ExpectReport("shape record -- internal structure damaged.");
			// The refused call must not have changed a single byte of the record.
			EXPECT_EQ(std::memcmp(&shape.rec(), &damaged, sizeof damaged), 0);
			shape.rec() = sound;
		}
	}
	// The vertex list came through every refused call intact.
	EXPECT_EQ(PointsOf(shape), items);

	/* A path that lost its list, or whose list does not hold vertex triplets of 8-byte points. */
	ShapeHolder rect(NewShape(OM_ShapeRect));
	// A rectangle has no list, so calling it a path damages the record.
	rect.rec().type = OM_ShapeBezier;
	EXPECT_EQ(OM_RecalcBounds(rect), 2);
	ExpectReport("shape record");
	// The type goes back to rectangle, so the record is sound again.
	rect.rec().type = OM_ShapeRect;
	// Removing item 0 leaves 8 items, not whole triplets, so offsetting is refused and moves none
	// of them.
	ASSERT_EQ(LIST_Remove(0, shape.rec().vertices, nullptr, nullptr), 0);
	EXPECT_EQ(OM_OffsetShape(shape, kOne, 0), 2);
	ExpectReport("shape record");
	EXPECT_EQ(PointsOf(shape), Points(items.begin() + 1, items.end()));
	// Three items make the list whole triplets again.
	ASSERT_EQ(LIST_SetNumItems(3, shape.rec().vertices, nullptr), 0);
}

TEST_F(ShapeTest, NullAndDeadHandlesAreBadParameters)
{
	for (const Operation &op : EveryOperation()) {
		SCOPED_TRACE(op.name);
		const ErrCode err = op.run(nullptr);
		// Disposing of null succeeds with 0; every other operation answers 3.
		if (std::string(op.name) == "dispose") {
			EXPECT_EQ(err, 0);
			continue;
		}
		EXPECT_EQ(err, 3);
		ExpectReport("shape operation -- a bad parameter was passed.");
	}
	// A handle that has been disposed of is also refused with code 3.
	OM_ShapeHandle dead = NewShape(OM_ShapeRect);
	ASSERT_EQ(OM_DisposeShape(dead), 0);
	M_FixedRect r;
	EXPECT_EQ(OM_GetShapeBounds(dead, &r), 3);
	ExpectReport("a bad parameter was passed.");
}

TEST_F(ShapeTest, VertexOperationsNeedAPath)
{
	// These names must match those in EveryOperation exactly, or the operation is silently left
	// out.
	static const char *const kVertexOperations[] = {"index to ctpt", "get points", "add vertex",
	                                                 "remove vertex", "move vertex", "move tangents",
	                                                 "default tangents", "direct manip", "orient top",
	                                                 "orient vertex", "direction"};
	for (int32_t type : {OM_ShapeRect, OM_ShapeOval}) {
		ShapeHolder shape(NewShape(type, nullptr));
		for (const Operation &op : EveryOperation()) {
			if (std::find(std::begin(kVertexOperations), std::end(kVertexOperations), std::string(op.name)) ==
			    std::end(kVertexOperations))
				continue;
			SCOPED_TRACE(op.name);
			// Each vertex operation fails with OM_ErrNotBezier and leaves the shape's type as it
			// was.
			EXPECT_EQ(op.run(shape), OM_ErrNotBezier);
			ExpectReport("a shape that is not a Bezier path.");
			EXPECT_EQ(shape.rec().type, type);
		}
	}
}

/* ---- type conversion ------------------------------------------------------------------------------ */

struct ConversionCase {
	int32_t type;
	bool relative;
	M_FixedRect bounds;
};

/* The outline of a converted oval stays within 0.03% of the ellipse's radius, and each segment's
 * middle lies on it. */
void ExpectEllipse(const Points &items, const M_FixedRect &frame)
{
	const double cx = ((double)frame.left + frame.right) / 2, cy = ((double)frame.top + frame.bottom) / 2;
	const double rx = ((double)frame.right - frame.left) / 2, ry = ((double)frame.bottom - frame.top) / 2;
	for (size_t k = 0; k < 4; ++k) {
		for (int32_t i = 0; i <= 64; ++i) {
			double xy[2];
			om_test::SegmentPoint(items, k, i / 64.0, xy);
			const double radius = std::hypot((xy[0] - cx) / rx, (xy[1] - cy) / ry);
			EXPECT_NEAR(radius, 1.0, 0.0003) << "segment " << k << " sample " << i;
			if (i == 32) {
				// At t = 0.5 the error must stay within two raw units of the smaller radius.
				EXPECT_NEAR(radius, 1.0, 2.0 / std::min(rx, ry));
			}
		}
	}
}

TEST_F(ShapeTest, RectanglesAndOvalsBecomePathsAndBack)
{
	const ConversionCase cases[] = {
		{OM_ShapeRect, false, Px(10, 20, 110, 70)},
		{OM_ShapeRect, true, M_FixedRect{kFrac / 4, 0, kFrac / 2, kFrac}},
		{OM_ShapeOval, false, Px(-50, -30, 150, 70)},
		{OM_ShapeOval, false, M_FixedRect{0, 0, 3, 1}},  /* tiny and odd-sized */
		{OM_ShapeOval, true, M_FixedRect{0, 0, kFrac, kFrac}},
	};
	for (const ConversionCase &c : cases) {
		SCOPED_TRACE(testing::Message() << "type " << c.type << (c.relative ? " relative " : " absolute ")
		                                << c.bounds);
		ShapeHolder shape(NewShape(c.type, &c.bounds));
		// The flag is set by hand, so the box is taken as fractions of the frame.
		if (c.relative)
			shape.rec().flags |= OM_FlagRelative;
		ASSERT_EQ(OM_SetShapeType(shape, OM_ShapeBezier), 0);
		EXPECT_EQ(shape.rec().type, OM_ShapeBezier);
		EXPECT_EQ(shape.rec().bounds, c.bounds);
		// A relative path's points fill the frame 0..kFrac; an absolute one's fill its box.
		const M_FixedRect f = c.relative ? M_FixedRect{0, 0, kFrac, kFrac} : c.bounds;
		const Points items = PointsOf(shape);
		// Four vertices of three items each.
		ASSERT_EQ(items.size(), 12u);
		if (c.type == OM_ShapeRect) {
			// Corners clockwise from top-left, each with both handles on its corner.
			EXPECT_EQ(items, ItemsOf({Corner(f.left, f.top), Corner(f.right, f.top), Corner(f.right, f.bottom),
			                          Corner(f.left, f.bottom)}));
		} else {
			// Summing in 64 bits keeps large edges from overflowing; the shift rounds the centre
			// down.
			const int32_t cx = (int32_t)(((int64_t)f.left + f.right) >> 1);
			const int32_t cy = (int32_t)(((int64_t)f.top + f.bottom) >> 1);
			// Each handle lies half the extent times OM_OVAL_KAPPA from the vertex, rounded to
			// nearest.
			const int32_t hx = (int32_t)std::llround(((double)f.right - f.left) / 2 * OM_OVAL_KAPPA);
			const int32_t hy = (int32_t)std::llround(((double)f.bottom - f.top) / 2 * OM_OVAL_KAPPA);
			// Vertices at the top, right, bottom and left midpoints, their handles along the box's
			// edges.
			EXPECT_EQ(items, ItemsOf({{{cx - hx, f.top}, {cx, f.top}, {cx + hx, f.top}},
			                          {{f.right, cy - hy}, {f.right, cy}, {f.right, cy + hy}},
			                          {{cx + hx, f.bottom}, {cx, f.bottom}, {cx - hx, f.bottom}},
			                          {{f.left, cy + hy}, {f.left, cy}, {f.left, cy - hy}}}));
			// Ellipse accuracy is checked only for ovals more than 1000 raw units wide.
			if (f.right - f.left > 1000)
				ExpectEllipse(items, f);
		}
		int32_t reversed = -1;
		// A path already clockwise is not reversed, so the flag must be 0.
		ASSERT_EQ(OM_SetPolyDir(shape, OM_DirClockwise, &reversed), 0);
		EXPECT_EQ(reversed, 0) << "converted shapes run clockwise";

		// Converting back drops the list and keeps the box and the relative flag.
		ASSERT_EQ(OM_SetShapeType(shape, c.type), 0);
		EXPECT_EQ(shape.rec().type, c.type);
		EXPECT_EQ(shape.rec().vertices, nullptr);
		EXPECT_EQ(shape.rec().bounds, c.bounds);
		EXPECT_EQ(shape.rec().flags, c.relative ? OM_FlagRelative : 0);
	}
	ExpectNoReport();
}

TEST_F(ShapeTest, TypeChangesBetweenRectangleAndOvalKeepTheBox)
{
	const M_FixedRect box = Px(1, 2, 3, 4);
	ShapeHolder shape(NewShape(OM_ShapeRect, &box));
	ASSERT_EQ(OM_SetShapeType(shape, OM_ShapeOval), 0);
	EXPECT_EQ(shape.rec().type, OM_ShapeOval);
	// Setting the type a shape already has succeeds and changes nothing.
	ASSERT_EQ(OM_SetShapeType(shape, OM_ShapeOval), 0);
	EXPECT_EQ(shape.rec().bounds, box);
	EXPECT_EQ(shape.rec().vertices, nullptr);
	for (int32_t bad : {0, 4}) {
		// Type 0 and type 4 are refused, and the shape stays an oval.
		EXPECT_EQ(OM_SetShapeType(shape, bad), OM_ErrBadType);
		ExpectReport("unknown shape type");
		EXPECT_EQ(shape.rec().type, OM_ShapeOval);
	}
}

/* ---- bounds and offsetting ------------------------------------------------------------------------- */

TEST_F(ShapeTest, RecalculatedBoundsEncloseVerticesAndHandles)
{
	// The items are appended to the list directly, so the box must be recalculated.
	ShapeHolder path(NewShape(OM_ShapeBezier));
	const Points items = ItemsOf({{{-kOne, 0}, {0, 0}, {kOne, -3 * kOne}},
	                              {{20 * kOne, 5 * kOne}, {10 * kOne, 10 * kOne}, {10 * kOne, 12 * kOne}}});
	for (const OM_Point &p : items)
		ASSERT_EQ(LIST_Insert(&p, -1, path.rec().vertices), 0);
	ASSERT_EQ(OM_RecalcBounds(path), 0);
	// The box spans handles as well as vertices: x from -1 to the handle at 20, y from the handle
	// at -3 to the one at 12.
	EXPECT_EQ(path.rec().bounds, (M_FixedRect{-kOne, -3 * kOne, 20 * kOne, 12 * kOne}));

	/* A path without vertices and the other types only get their box normalised. */
	ShapeHolder empty(NewShape(OM_ShapeBezier));
	ShapeHolder rect(NewShape(OM_ShapeRect));
	for (OM_ShapeHandle s : {empty.get(), rect.get()}) {
		(**s).bounds = Px(5, 6, 1, 2);
		ASSERT_EQ(OM_RecalcBounds(s), 0);
		EXPECT_EQ((**s).bounds, Px(1, 2, 5, 6));
	}
	ExpectNoReport();
}

TEST_F(ShapeTest, RecalculationInRelativeFormKeepsTheOutline)
{
	/* Points at a quarter and three quarters of a box that spans the whole reference. */
	const M_FixedRect reference = Px(0, 0, 400, 200);
	// In relative form the box shrinks to the points' span, a quarter to three quarters, and the
	// points are rescaled to fill 0..kFrac: kFrac / 4 becomes 0, 3 * kFrac / 4 becomes kFrac and
	// kFrac / 2 stays.
	ShapeHolder shape(NewPath(ItemsOf({Corner(kFrac / 4, kFrac / 4), Corner(3 * kFrac / 4, kFrac / 4),
	                                   Corner(kFrac / 2, 3 * kFrac / 4)})));
	shape.rec().flags = OM_FlagRelative;
	shape.rec().bounds = M_FixedRect{0, 0, kFrac, kFrac};
	ShapeHolder before;
	ASSERT_EQ(OM_DupShape(shape, before.out()), 0);
	// The copy made before recalculating, converted to absolute, gives the outline to compare
	// with.
	ASSERT_EQ(OM_RelToAbs(before, &reference), 0);

	ASSERT_EQ(OM_RecalcBounds(shape), 0);
	EXPECT_EQ(shape.rec().bounds, (M_FixedRect{kFrac / 4, kFrac / 4, 3 * kFrac / 4, 3 * kFrac / 4}));
	EXPECT_EQ(PointsOf(shape), ItemsOf({Corner(0, 0), Corner(kFrac, 0), Corner(kFrac / 2, kFrac)}));
	ASSERT_EQ(OM_RelToAbs(shape, &reference), 0);
	// Both forms give the same absolute points, so the outline did not move.
	EXPECT_EQ(PointsOf(shape), PointsOf(before));
	ExpectNoReport();
}

TEST_F(ShapeTest, SetBoundsNormalisesAndLeavesThePoints)
{
	ShapeHolder shape(NewPath(ItemsOf({Corner(0, 0), Corner(kOne, kOne)})));
	const Points items = PointsOf(shape);
	const M_FixedRect given = Px(9, 8, 7, 6);
	// Only the box is set and put in order; the points stay as they were.
	ASSERT_EQ(OM_SetShapeBounds(shape, &given), 0);
	M_FixedRect got{};
	ASSERT_EQ(OM_GetShapeBounds(shape, &got), 0);
	EXPECT_EQ(got, Px(7, 6, 9, 8));
	EXPECT_EQ(PointsOf(shape), items);
	// A null box is refused with code 3, for setting and for getting.
	EXPECT_EQ(OM_SetShapeBounds(shape, nullptr), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(OM_GetShapeBounds(shape, nullptr), 3);
	ExpectReport("bad parameter");
}

TEST_F(ShapeTest, OffsettingMovesTheOutline)
{
	ShapeHolder path(NewPath(ItemsOf({Corner(0, 0), {{kOne, 0}, {2 * kOne, kOne}, {3 * kOne, 2 * kOne}}})));
	// Every item and the box move by (10, -1) units.
	ASSERT_EQ(OM_OffsetShape(path, 10 * kOne, -kOne), 0);
	EXPECT_EQ(path.rec().bounds, (M_FixedRect{10 * kOne, -kOne, 13 * kOne, kOne}));
	EXPECT_EQ(PointsOf(path), ItemsOf({Corner(10 * kOne, -kOne), {{11 * kOne, -kOne}, {12 * kOne, 0}, {13 * kOne, kOne}}}));

	/* In relative form the points are fractions of the box: only the box moves. */
	ShapeHolder relative;
	ASSERT_EQ(OM_DupShape(path, relative.out()), 0);
	const M_FixedRect reference = Px(0, -10, 100, 10);
	ASSERT_EQ(OM_AbsToRel(relative, &reference), 0);
	const Points fractions = PointsOf(relative);
	const M_FixedRect box = relative.rec().bounds;
	// A tenth of kFrac moves the box a tenth of the reference's 100-unit width, so vertex 0 goes
	// from x = 10 to 20.
	ASSERT_EQ(OM_OffsetShape(relative, kFrac / 10, 0), 0);
	EXPECT_EQ(PointsOf(relative), fractions);
	M_FixedRect moved = box;
	moved.left += kFrac / 10;
	moved.right += kFrac / 10;
	EXPECT_EQ(relative.rec().bounds, moved);
	ASSERT_EQ(OM_RelToAbs(relative, &reference), 0);
	EXPECT_EQ(PointsOf(relative)[0], (OM_Point{20 * kOne, -kOne}));

	/* A coordinate pushed beyond 32 bits: nothing moves. */
	const Points items = PointsOf(path);
	const M_FixedRect bounds = path.rec().bounds;
	// The last item's x, 13 units, pushed by INT32_MAX - 12 units passes INT32_MAX; the call fails
	// with OM_ErrCoordOverflow before moving anything.
	EXPECT_EQ(OM_OffsetShape(path, INT32_MAX - 12 * kOne, 0), OM_ErrCoordOverflow);
	ExpectReport("overflow converting shape coordinates.");
	EXPECT_EQ(PointsOf(path), items);
	EXPECT_EQ(path.rec().bounds, bounds);
}

} // namespace
