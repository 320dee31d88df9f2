/*
 * Tests the rectangle and point routines of M. The shared cases run once for each of the three
 * rectangle forms, and a second fixture covers what differs between the forms. The Form traits tie
 * each rectangle type to its own set of functions. Make, EdgesOf and HasEdges build and read
 * rectangles by named edges, so one case table serves M_Rect, M_LRect and M_FixedRect alike. The
 * MRect fixture covers the per-form matters: record layout, conversion and rounding between fixed
 * and integer rectangles, overflow reports and null-argument reports. Every test can inspect the
 * messages that the vt_test::LibraryTest fixture has logged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "M_Fixed.h"
#include "VT_TestSupport.h"

using ::testing::HasSubstr;

namespace {

/* The operations of one rectangle form, so that every form runs the same cases. Coordinates are
 * small integers in the form's own units (raw 1/65536 steps for fixed-point rectangles). */
template <typename R>
struct Form;

// Each member is a constexpr function pointer, so a typed test calls F::Sect or F::Inset without
// naming the form. The three specialisations must keep the same member names for the suite to
// compile.
template <>
struct Form<M_Rect> {
	using Point = M_Point;
	static constexpr auto Set = M_SetRect;
	static constexpr auto SetPt = M_SetPt;
	static constexpr auto Copy = M_CopyRect;
	static constexpr auto Equal = M_EqualRect;
	static constexpr auto Sect = M_SectRect;
	static constexpr auto Union = M_UnionRect;
	static constexpr auto Empty = M_EmptyRect;
	static constexpr auto Compare = M_RectCompare;
	static constexpr auto PtIn = M_PtInRect;
	static constexpr auto PtToRect = M_Pt2Rect;
	static constexpr auto Inset = M_InsetRect;
	static constexpr auto Offset = M_OffsetRect;
	static constexpr auto Center = M_CenterRect;
};

template <>
struct Form<M_LRect> {
	using Point = M_LPoint;
	static constexpr auto Set = M_SetLRect;
	static constexpr auto SetPt = M_SetLPt;
	static constexpr auto Copy = M_CopyLRect;
	static constexpr auto Equal = M_EqualLRect;
	static constexpr auto Sect = M_SectLRect;
	static constexpr auto Union = M_UnionLRect;
	static constexpr auto Empty = M_EmptyLRect;
	static constexpr auto Compare = M_LRectCompare;
	static constexpr auto PtIn = M_PtInLRect;
	static constexpr auto PtToRect = M_LPt2LRect;
	static constexpr auto Inset = M_InsetLRect;
	static constexpr auto Offset = M_OffsetLRect;
	static constexpr auto Center = M_CenterLRect;
};

// Here the cases' small integers are raw M_Fixed steps, so the shared expectations hold only
// because they need nothing more than ordering, addition and halving of raw values.
template <>
struct Form<M_FixedRect> {
	using Point = M_FixedPoint;
	static constexpr auto Set = M_SetFixedRect;
	static constexpr auto SetPt = M_SetFixedPt;
	static constexpr auto Copy = M_CopyFixedRect;
	static constexpr auto Equal = M_EqualFixedRect;
	static constexpr auto Sect = M_SectFixedRect;
	static constexpr auto Union = M_UnionFixedRect;
	static constexpr auto Empty = M_EmptyFixedRect;
	static constexpr auto Compare = M_FixedRectCompare;
	static constexpr auto PtIn = M_PtInFixedRect;
	static constexpr auto PtToRect = M_FixedPt2FixedRect;
	static constexpr auto Inset = M_InsetFixedRect;
	static constexpr auto Offset = M_OffsetFixedRect;
	static constexpr auto Center = M_CenterFixedRect;
};

// Always in left, top, right, bottom order, whatever field order the record itself uses.
struct Edges {
	int left, top, right, bottom;
};

// A failed set is recorded by EXPECT_EQ, but r is still returned, so later checks run on whatever
// the setter left behind.
template <typename R>
R Make(Edges e)
{
	R r;
	EXPECT_EQ(Form<R>::Set(&r, e.left, e.top, e.right, e.bottom), VT_ErrNone);
	return r;
}

// Reads fields by name rather than by position, so it works across different field orders. The int
// casts let fixed raw values compare with plain integer literals.
template <typename R>
Edges EdgesOf(const R &r)
{
	return {(int)r.left, (int)r.top, (int)r.right, (int)r.bottom};
}

// On a mismatch the listener prints the actual four edges in Edges order.
MATCHER_P4(HasEdges, left, top, right, bottom, "")
{
	const Edges e = EdgesOf(arg);
	*result_listener << "edges " << e.left << "," << e.top << "," << e.right << "," << e.bottom;
	return e.left == left && e.top == top && e.right == right && e.bottom == bottom;
}

template <typename R>
class MRectForms : public vt_test::LibraryTest {};

using RectForms = ::testing::Types<M_Rect, M_LRect, M_FixedRect>;
TYPED_TEST_SUITE(MRectForms, RectForms);

// out is seeded with 9s so that the zeroed result on a miss is shown to be written, not left over.
// Edges are exclusive: {0,0,10,10} and {10,0,20,10} share x=10, and that gives width 10-10=0, so
// there is no overlap. A null output is allowed and only the 0/1 answer is returned.
TYPED_TEST(MRectForms, IntersectionNeedsAreaInBothDirections)
{
	using F = Form<TypeParam>;
	struct Case {
		const char *what;
		Edges a, b;
		int32_t overlaps;
		Edges expected;
	};
	const Case cases[] = {
		{"overlap", {0, 0, 10, 10}, {5, 3, 20, 8}, 1, {5, 3, 10, 8}},
		{"inside", {0, 0, 10, 10}, {2, 2, 4, 4}, 1, {2, 2, 4, 4}},
		{"touching along a vertical edge", {0, 0, 10, 10}, {10, 0, 20, 10}, 0, {0, 0, 0, 0}},
		{"touching along a horizontal edge", {0, 0, 10, 10}, {0, 10, 10, 20}, 0, {0, 0, 0, 0}},
		{"apart", {0, 0, 10, 10}, {-20, -20, -10, -10}, 0, {0, 0, 0, 0}},
		{"an empty operand", {0, 0, 10, 10}, {3, 3, 3, 8}, 0, {0, 0, 0, 0}},
	};
	for (const Case &c : cases) {
		const TypeParam a = Make<TypeParam>(c.a), b = Make<TypeParam>(c.b);
		TypeParam out = Make<TypeParam>({9, 9, 9, 9});
		EXPECT_EQ(F::Sect(&a, &b, &out), c.overlaps) << c.what;
		EXPECT_THAT(out, HasEdges(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
			<< c.what;
		EXPECT_EQ(F::Sect(&a, &b, nullptr), c.overlaps) << c.what << " without output";
	}
	// The output may alias an input: a is read and overwritten in the same call.
	TypeParam a = Make<TypeParam>({0, 0, 10, 10});
	const TypeParam b = Make<TypeParam>({5, 5, 15, 15});
	EXPECT_EQ(F::Sect(&a, &b, &a), 1);
	EXPECT_THAT(a, HasEdges(5, 5, 10, 10));
}

// A zero-width or zero-height operand is dropped rather than stretching the union. For "both
// present" the result is min(0,20), min(0,-5), max(10,30), max(10,5) = 0,-5,30,10. If both
// operands are dropped, the output is all zeros.
TYPED_TEST(MRectForms, UnionLeavesOutDegenerateRectangles)
{
	using F = Form<TypeParam>;
	struct Case {
		const char *what;
		Edges a, b, expected;
	};
	const Case cases[] = {
		{"both present", {0, 0, 10, 10}, {20, -5, 30, 5}, {0, -5, 30, 10}},
		{"zero-width first", {4, 0, 4, 10}, {20, 20, 30, 30}, {20, 20, 30, 30}},
		{"zero-height second", {0, 0, 10, 10}, {50, 7, 60, 7}, {0, 0, 10, 10}},
		{"both absent", {1, 1, 1, 5}, {2, 2, 6, 2}, {0, 0, 0, 0}},
	};
	for (const Case &c : cases) {
		const TypeParam a = Make<TypeParam>(c.a), b = Make<TypeParam>(c.b);
		TypeParam out;
		EXPECT_EQ(F::Union(&a, &b, &out), VT_ErrNone) << c.what;
		EXPECT_THAT(out, HasEdges(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
			<< c.what;
	}
}

// A rectangle is empty when right <= left or bottom <= top, so the inverted {5,0,0,5} counts as
// empty. Negative coordinates with positive extent do not.
TYPED_TEST(MRectForms, EmptinessAndPointContainmentUseExclusiveEdges)
{
	using F = Form<TypeParam>;
	const struct {
		Edges r;
		int32_t empty;
	} emptiness[] = {
		{{0, 0, 1, 1}, 0}, {{0, 0, 0, 5}, 1}, {{0, 0, 5, 0}, 1}, {{5, 0, 0, 5}, 1}, {{-3, -3, -2, -2}, 0},
	};
	for (const auto &c : emptiness) {
		const TypeParam r = Make<TypeParam>(c.r);
		EXPECT_EQ(F::Empty(&r), c.empty) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
	}

	// Left and top are inside and right and bottom are outside: (29,39) is in, while (30,25) and
	// (15,40) are out.
	const TypeParam r = Make<TypeParam>({10, 20, 30, 40});
	const struct {
		int h, v;
		int32_t inside;
	} points[] = {
		{10, 20, 1}, {29, 39, 1}, {30, 25, 0}, {15, 40, 0}, {9, 25, 0}, {15, 19, 0},
	};
	for (const auto &p : points) {
		typename F::Point pt;
		ASSERT_EQ(F::SetPt(&pt, p.h, p.v), VT_ErrNone);
		EXPECT_EQ(F::PtIn(&pt, &r), p.inside) << p.h << "," << p.v;
	}
}

// An empty rectangle is disjoint from everything, even when it lies inside b. Two identical empty
// rectangles still compare equal. Sharing edges does not stop M_RectInside.
TYPED_TEST(MRectForms, CompareNamesTheRelation)
{
	using F = Form<TypeParam>;
	struct Case {
		const char *what;
		Edges a, b;
		int32_t relation;
	};
	const Case cases[] = {
		{"same", {0, 0, 10, 10}, {0, 0, 10, 10}, M_RectsEqual},
		{"same empty", {3, 3, 3, 3}, {3, 3, 3, 3}, M_RectsEqual},
		{"a inside b", {2, 2, 5, 5}, {0, 0, 10, 10}, M_RectInside},
		{"a inside b sharing edges", {0, 0, 10, 5}, {0, 0, 10, 10}, M_RectInside},
		{"a contains b", {0, 0, 10, 10}, {2, 2, 5, 5}, M_RectContains},
		{"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, M_RectsOverlap},
		{"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, M_RectsDisjoint},
		{"apart", {0, 0, 10, 10}, {30, 30, 40, 40}, M_RectsDisjoint},
		{"empty a inside b", {2, 2, 2, 5}, {0, 0, 10, 10}, M_RectsDisjoint},
	};
	for (const Case &c : cases) {
		const TypeParam a = Make<TypeParam>(c.a), b = Make<TypeParam>(c.b);
		EXPECT_EQ(F::Compare(&a, &b), c.relation) << c.what;
	}
}

// Inset adds dh and dv to left and top and subtracts them from right and bottom: 10+2, 20+3, 30-2,
// 40-3. A negative inset grows the rectangle back.
TYPED_TEST(MRectForms, InsetOffsetAndCenterMoveEdges)
{
	using F = Form<TypeParam>;
	TypeParam r = Make<TypeParam>({10, 20, 30, 40});
	EXPECT_EQ(F::Inset(&r, 2, 3), VT_ErrNone);
	EXPECT_THAT(r, HasEdges(12, 23, 28, 37));
	EXPECT_EQ(F::Inset(&r, -2, -3), VT_ErrNone);
	EXPECT_THAT(r, HasEdges(10, 20, 30, 40));
	// An inset of 10 on a width of 20 leaves a width of 0, and every edge is zeroed, the untouched
	// top and bottom included.
	EXPECT_EQ(F::Inset(&r, 10, 0), VT_ErrNone) << "inset to nothing";
	EXPECT_THAT(r, HasEdges(0, 0, 0, 0));

	r = Make<TypeParam>({10, 20, 30, 40});
	EXPECT_EQ(F::Offset(&r, -15, 5), VT_ErrNone);
	EXPECT_THAT(r, HasEdges(-5, 25, 15, 45));

	struct CenterCase {
		const char *what;
		Edges r, within, expected;
	};
	// Each axis places the rectangle at within.left + floor((withinSize - size) / 2). In "odd
	// margins", (10-3)/2 floors to 3, giving 3..6. In "larger", (10-13)/2 floors to -2, giving
	// -2..11. The rectangle's own position is ignored, as "same size" shows.
	const CenterCase centers[] = {
		{"even margins", {0, 0, 4, 2}, {10, 10, 20, 20}, {13, 14, 17, 16}},
		{"odd margins leave the extra unit right and below", {0, 0, 3, 3}, {0, 0, 10, 10}, {3, 3, 6, 6}},
		{"larger overhangs more on the left and top", {0, 0, 13, 13}, {0, 0, 10, 10}, {-2, -2, 11, 11}},
		{"same size", {5, 5, 15, 15}, {0, 0, 10, 10}, {0, 0, 10, 10}},
	};
	for (const CenterCase &c : centers) {
		const TypeParam toCenter = Make<TypeParam>(c.r), within = Make<TypeParam>(c.within);
		TypeParam out;
		EXPECT_EQ(F::Center(&toCenter, &within, &out), VT_ErrNone) << c.what;
		EXPECT_THAT(out, HasEdges(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
			<< c.what;
	}
	// None of the operations above logs anything, including the inset to nothing.
	EXPECT_TRUE(this->messages.logged.empty());
}

TYPED_TEST(MRectForms, PointsMakeRectanglesAndCopiesCompareEqual)
{
	using F = Form<TypeParam>;
	typename F::Point a, b;
	F::SetPt(&a, 30, 5);
	F::SetPt(&b, 10, 25);
	TypeParam r;
	// The two corners are sorted per axis, so (30,5) and (10,25) give left 10, top 5, right 30,
	// bottom 25.
	EXPECT_EQ(F::PtToRect(&a, &b, &r), VT_ErrNone);
	EXPECT_THAT(r, HasEdges(10, 5, 30, 25));

	TypeParam copy;
	EXPECT_EQ(F::Copy(&r, &copy), VT_ErrNone);
	EXPECT_EQ(F::Equal(&r, &copy), 1);
	F::Offset(&copy, 0, 1);
	EXPECT_EQ(F::Equal(&r, &copy), 0);
}

// Six calls each log one message. Union leaves out untouched, while Sect zeroes out even when its
// input is null. Null queries answer as if empty, unequal or disjoint.
TYPED_TEST(MRectForms, NullArgumentsAreReportedAndNothingIsWritten)
{
	using F = Form<TypeParam>;
	const TypeParam a = Make<TypeParam>({0, 0, 10, 10});
	TypeParam out = Make<TypeParam>({1, 2, 3, 4});
	EXPECT_EQ(F::Union(&a, nullptr, &out), VT_ErrBadParam);
	EXPECT_THAT(out, HasEdges(1, 2, 3, 4));
	EXPECT_EQ(F::Inset(nullptr, 1, 1), VT_ErrBadParam);
	EXPECT_EQ(F::Sect(nullptr, &a, &out), 0);
	EXPECT_THAT(out, HasEdges(0, 0, 0, 0));
	EXPECT_EQ(F::Empty(nullptr), 1);
	EXPECT_EQ(F::Equal(&a, nullptr), 0);
	EXPECT_EQ(F::Compare(nullptr, &a), M_RectsDisjoint);

	ASSERT_EQ(this->messages.logged.size(), 6u);
	for (const vt_test::LoggedMessage &m : this->messages.logged) {
		EXPECT_EQ(m.loc, VT_LOC(VT_PkgM, 0x34));
		EXPECT_THAT(m.text, HasSubstr("null point or rectangle"));
	}
}

/* ---- what differs between the forms --------------------------------------------------------------- */

class MRect : public vt_test::LibraryTest {
protected:
	// Expects exactly one message since the last clear, then clears it. Each overflow step must
	// therefore be checked before the next step logs.
	void ExpectOverflowReport(const char *phrase)
	{
		ASSERT_EQ(messages.logged.size(), 1u) << phrase;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgM, 0x35));
		EXPECT_THAT(messages.logged[0].text, HasSubstr(phrase));
		messages.Clear();
	}
};

// The setters take h, v and left, top, right, bottom in the same order everywhere, but the records
// differ. M_Point stores v before h, and M_Rect stores top, left, bottom, right. M_FixedRect and
// M_WHRect store their arguments in call order. memcmp over sizeof checks the whole record.
TEST_F(MRect, RecordsKeepTheirFieldOrderWhateverTheArgumentOrder)
{
	M_Point pt;
	M_SetPt(&pt, 3, 7);
	EXPECT_EQ(pt.v, 7);
	EXPECT_EQ(pt.h, 3);
	const int16_t pointWords[2] = {7, 3};
	EXPECT_EQ(std::memcmp(&pt, pointWords, sizeof pt), 0);

	M_Rect r;
	M_SetRect(&r, 1, 2, 3, 4);
	const int16_t rectWords[4] = {2, 1, 4, 3}; /* top, left, bottom, right */
	EXPECT_EQ(std::memcmp(&r, rectWords, sizeof r), 0);

	M_FixedRect f;
	M_SetFixedRect(&f, 1, 2, 3, 4);
	const int32_t fixedWords[4] = {1, 2, 3, 4}; /* left, top, right, bottom */
	EXPECT_EQ(std::memcmp(&f, fixedWords, sizeof f), 0);

	M_WHRect wh, copy;
	M_SetWHRect(&wh, 5, 6, 7, 8);
	const int16_t whWords[4] = {5, 6, 7, 8};
	EXPECT_EQ(std::memcmp(&wh, whWords, sizeof wh), 0);
	EXPECT_EQ(M_CopyWHRect(&wh, &copy), VT_ErrNone);
	EXPECT_EQ(M_EqualWHRect(&wh, &copy), 1);
	copy.height = 9;
	EXPECT_EQ(M_EqualWHRect(&wh, &copy), 0);
}

TEST_F(MRect, PointsCopyAndCompareInEveryForm)
{
	M_Point p, pc;
	M_LPoint l, lc;
	M_FixedPoint f, fc;
	M_SetPt(&p, -1, 2);
	M_SetLPt(&l, 100000, -200000);
	M_SetFixedPt(&f, M_FIXED_ONE, -M_FIXED_ONE);
	EXPECT_EQ(M_CopyPt(&p, &pc), VT_ErrNone);
	EXPECT_EQ(M_CopyLPt(&l, &lc), VT_ErrNone);
	EXPECT_EQ(M_CopyFixedPt(&f, &fc), VT_ErrNone);
	EXPECT_EQ(M_EqualPt(&p, &pc), 1);
	EXPECT_EQ(M_EqualLPt(&l, &lc), 1);
	EXPECT_EQ(M_EqualFixedPt(&f, &fc), 1);
	pc.h = 0;
	lc.v = 0;
	fc.h = 0;
	EXPECT_EQ(M_EqualPt(&p, &pc), 0);
	EXPECT_EQ(M_EqualLPt(&l, &lc), 0);
	EXPECT_EQ(M_EqualFixedPt(&f, &fc), 0);
}

// Each double times 65536 is exact here. The nearest conversion rounds halves upward: 0.5→1,
// -1.5→-1, -0.5→0. "In" takes the ceiling of left and top and the floor of right and bottom. "Out"
// does the reverse, so -0.25 gives 0 in and -1 out. "In" may leave an inverted rectangle such as
// -1,0,-1,0 without error.
TEST_F(MRect, FixedRectanglesRoundToIntegerRectangles)
{
	struct Case {
		const char *what;
		double left, top, right, bottom;
		Edges nearest, in, out;
	};
	const Case cases[] = {
		{"half-way edges", 0.5, 0.5, 10.5, 10.5, {1, 1, 11, 11}, {1, 1, 10, 10}, {0, 0, 11, 11}},
		{"integral edges stay", 2, 3, 4, 5, {2, 3, 4, 5}, {2, 3, 4, 5}, {2, 3, 4, 5}},
		{"negative edges round toward -inf or +inf", -1.5, -0.25, -0.5, 0.75, {-1, 0, 0, 1}, {-1, 0, -1, 0},
		 {-2, -1, 0, 1}},
	};
	for (const Case &c : cases) {
		M_FixedRect f;
		M_SetFixedRect(&f, (M_Fixed)(c.left * 65536), (M_Fixed)(c.top * 65536), (M_Fixed)(c.right * 65536),
		               (M_Fixed)(c.bottom * 65536));
		M_Rect r;
		M_LRect l;
		EXPECT_EQ(M_FixedRect2Rect(&f, &r), VT_ErrNone);
		EXPECT_THAT(r, HasEdges(c.nearest.left, c.nearest.top, c.nearest.right, c.nearest.bottom)) << c.what;
		EXPECT_EQ(M_FixedRect2LRect(&f, &l), VT_ErrNone);
		EXPECT_THAT(l, HasEdges(c.nearest.left, c.nearest.top, c.nearest.right, c.nearest.bottom)) << c.what;
		EXPECT_EQ(M_FixedRect2RectIn(&f, &r), VT_ErrNone);
		EXPECT_THAT(r, HasEdges(c.in.left, c.in.top, c.in.right, c.in.bottom)) << c.what;
		EXPECT_EQ(M_FixedRect2LRectIn(&f, &l), VT_ErrNone);
		EXPECT_THAT(l, HasEdges(c.in.left, c.in.top, c.in.right, c.in.bottom)) << c.what;
		EXPECT_EQ(M_FixedRect2RectOut(&f, &r), VT_ErrNone);
		EXPECT_THAT(r, HasEdges(c.out.left, c.out.top, c.out.right, c.out.bottom)) << c.what;
		EXPECT_EQ(M_FixedRect2LRectOut(&f, &l), VT_ErrNone);
		EXPECT_THAT(l, HasEdges(c.out.left, c.out.top, c.out.right, c.out.bottom)) << c.what;
	}
	EXPECT_TRUE(messages.logged.empty());
}

// Conversion multiplies by 65536. -32768 becomes exactly INT32_MIN and 32767 becomes 32767*65536,
// so the whole 16-bit range converts without loss.
TEST_F(MRect, IntegerRectanglesBecomeFixedExactly)
{
	M_Rect r;
	M_SetRect(&r, -32768, -1, 32767, 100);
	M_FixedRect f;
	EXPECT_EQ(M_Rect2FixedRect(&r, &f), VT_ErrNone);
	EXPECT_THAT(f, HasEdges(INT32_MIN, -M_FIXED_ONE, 32767 * M_FIXED_ONE, 100 * M_FIXED_ONE));

	M_LRect l;
	M_SetLRect(&l, -32768, 0, 32767, 1);
	EXPECT_EQ(M_LRect2FixedRect(&l, &f), VT_ErrNone);
	EXPECT_THAT(f, HasEdges(INT32_MIN, 0, 32767 * M_FIXED_ONE, M_FIXED_ONE));
}

TEST_F(MRect, EdgesThatDoNotFitTheirRecordAreOverflows)
{
	/* The largest fixed edge rounds to 32768, one beyond a 16-bit rectangle (fine in a long one). */
	M_FixedRect f;
	M_SetFixedRect(&f, 0, 0, INT32_MAX, M_FIXED_ONE);
	M_Rect r;
	M_SetRect(&r, 1, 1, 2, 2);
	// A failed conversion zeroes its output, unlike the in-place operations below.
	EXPECT_EQ(M_FixedRect2Rect(&f, &r), M_ErrOverflow);
	EXPECT_THAT(r, HasEdges(0, 0, 0, 0));
	ExpectOverflowReport("overflow converting rectangle.");
	M_LRect l;
	// The outward conversion of the same rectangle also reaches 32768, which fits a 32-bit edge.
	EXPECT_EQ(M_FixedRect2LRectOut(&f, &l), VT_ErrNone);
	EXPECT_THAT(l, HasEdges(0, 0, 32768, 1));

	M_SetLRect(&l, 0, 0, 40000, 10);
	// 40000*65536 = 2,621,440,000, which exceeds INT32_MAX.
	EXPECT_EQ(M_LRect2FixedRect(&l, &f), M_ErrOverflow);
	EXPECT_THAT(f, HasEdges(0, 0, 0, 0));
	ExpectOverflowReport("overflow converting rectangle.");

	/* Rectangles changed in place stay as they were. */
	M_SetRect(&r, 0, 0, 32000, 10);
	// 32000+1000 = 33000 is past the 16-bit maximum of 32767.
	EXPECT_EQ(M_OffsetRect(&r, 1000, 0), M_ErrOverflow);
	EXPECT_THAT(r, HasEdges(0, 0, 32000, 10));
	ExpectOverflowReport("overflow in rectangle arithmetic.");
	// A horizontal inset of -40000 moves left to 0+(-40000) = -40000, which is below -32768.
	EXPECT_EQ(M_InsetRect(&r, 0, -40000), M_ErrOverflow);
	EXPECT_THAT(r, HasEdges(0, 0, 32000, 10));
	ExpectOverflowReport("overflow in rectangle arithmetic.");

	M_SetLRect(&l, INT32_MAX - 10, 0, INT32_MAX, 10);
	// Adding 11 takes the right edge one past INT32_MAX.
	EXPECT_EQ(M_OffsetLRect(&l, 11, 0), M_ErrOverflow);
	EXPECT_THAT(l, HasEdges(INT32_MAX - 10, 0, INT32_MAX, 10));
	ExpectOverflowReport("overflow in rectangle arithmetic.");

	/* Centring a wide rectangle within one near the edge of the coordinate range. */
	M_Rect wide, within, out;
	M_SetRect(&wide, 0, 0, 30000, 10);
	M_SetRect(&within, 32000, 0, 32700, 10);
	M_SetRect(&out, 1, 1, 2, 2);
	// Horizontally the left edge is 32000 + floor((700-30000)/2) = 17350, so the right edge is
	// 17350+30000 = 47350, which is out of 16-bit range. The output is zeroed.
	EXPECT_EQ(M_CenterRect(&wide, &within, &out), M_ErrOverflow);
	EXPECT_THAT(out, HasEdges(0, 0, 0, 0));
	ExpectOverflowReport("overflow in rectangle arithmetic.");
}

TEST_F(MRect, ConversionsRefuseNullArguments)
{
	M_Rect r;
	M_SetRect(&r, 1, 1, 2, 2);
	// With a null source the destination is still zeroed. Each message names the function that
	// refused.
	EXPECT_EQ(M_FixedRect2RectIn(nullptr, &r), VT_ErrBadParam);
	EXPECT_THAT(r, HasEdges(0, 0, 0, 0));
	EXPECT_EQ(M_Rect2FixedRect(&r, nullptr), VT_ErrBadParam);
	ASSERT_EQ(messages.logged.size(), 2u);
	EXPECT_THAT(messages.logged[0].text, HasSubstr("M_FixedRect2RectIn"));
	EXPECT_THAT(messages.logged[1].text, HasSubstr("M_Rect2FixedRect"));
}

} // namespace
