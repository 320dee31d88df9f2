/*
 * The 3x3 C interface: builders and their order, inversion, classification, point and rectangle
 * transforms with their conversions, and the 16.16 fixed-point forms.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "M_Matrix.h"
#include "VT_TestSupport.h"

namespace {

using ::testing::HasSubstr;

constexpr double kPi = std::numbers::pi;

// Fixture whose ExpectOneReport requires a single error report at a given location containing text
// and then clears the log, so later checks in the same test start from an empty log.
class Matrix3Test : public vt_test::LibraryTest {
protected:
	void ExpectOneReport(LocCode loc, const char *text)
	{
		ASSERT_EQ(messages.logged.size(), 1u);
		EXPECT_EQ(messages.logged[0].loc, loc);
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		messages.Clear();
	}
};

M_Matrix3 Identity()
{
	M_Matrix3 m;
	M_SetIdentityMatrix(&m);
	return m;
}

// Row-major copy. Points are row vectors: the third row holds the translation, as in {3, 0, 1},
// and the third column the perspective terms.
M_Matrix3 FromRows(const double (&rows)[3][3])
{
	M_Matrix3 m;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			m.mat[r][c] = rows[r][c];
	return m;
}

void ExpectNear(const M_Matrix3 &a, const M_Matrix3 &b, double tolerance)
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			EXPECT_NEAR(a.mat[r][c], b.mat[r][c], tolerance) << "element (" << r << ", " << c << ")";
}

// Transforms one (h, v) point through M_TransformFloatPoints and returns it by value.
M_FloatPoint Apply(const M_Matrix3 &m, double h, double v)
{
	M_FloatPoint p{h, v};
	M_TransformFloatPoints(&m, 1, &p);
	return p;
}

constexpr M_Fixed Fix(double x)
{
	return (M_Fixed)(x * 65536.0);
}

// A general invertible matrix with nonzero perspective terms and a corner other than 1.
const M_Matrix3 kProjective = FromRows({{2, 0.5, 0.001}, {-1, 3, 0.002}, {10, 20, 1.5}});

TEST_F(Matrix3Test, BuildersAppendTheirTransform)
{
	// The builders append: the translation to (10, 0) acts first, and the quarter turn then
	// carries that point to (0, 10).
	M_Matrix3 m = Identity();
	M_TranslateMatrix(10, 0, &m);
	M_RotateMatrix(kPi / 2, &m);
	M_FloatPoint p = Apply(m, 0, 0);
	EXPECT_NEAR(p.h, 0, 1e-14);
	EXPECT_NEAR(p.v, 10, 1e-14);

	// Scaling after the turn multiplies v by 3, so 10 becomes 30.
	M_ScaleMatrix(2, 3, &m);
	p = Apply(m, 0, 0);
	EXPECT_NEAR(p.v, 30, 1e-14);

	M_Matrix3 translate = Identity(), scale = Identity(), product;
	M_TranslateMatrix(1, 0, &translate);
	M_ScaleMatrix(2, 2, &scale);
	// The first argument acts first: the origin moves to (1, 0) and the scale doubles it to 2.
	ASSERT_EQ(M_ConcatMatrix(&translate, &scale, &product), 0);
	EXPECT_DOUBLE_EQ(Apply(product, 0, 0).h, 2);
	// The output may be one of the inputs; tolerance 0 demands exactly the result of the separate
	// product.
	ASSERT_EQ(M_ConcatMatrix(&translate, &scale, &translate), 0);
	ExpectNear(translate, product, 0);
}

TEST_F(Matrix3Test, InverseAndSingularMatrices)
{
	M_Matrix3 inverse, product;
	int32_t singular = -1;
	ASSERT_EQ(M_InverseMatrixQuiet(&kProjective, &inverse, &singular), 0);
	EXPECT_EQ(singular, 0);
	M_ConcatMatrix(&kProjective, &inverse, &product);
	ExpectNear(product, Identity(), 1e-14);

	/* Rank 2: the adjugate is the output, times the matrix it gives zero. */
	const M_Matrix3 flat = FromRows({{1, 2, 0}, {2, 4, 0}, {5, 6, 1}});
	M_Matrix3 out = kProjective;
	// 0x1107 is the singular return; out is overwritten with the adjugate although it held
	// kProjective, and the quiet form logs nothing.
	EXPECT_EQ(M_InverseMatrixQuiet(&flat, &out, &singular), 0x1107);
	EXPECT_EQ(singular, 1);
	ExpectNear(out, FromRows({{4, -2, 0}, {-2, 1, 0}, {-8, 4, 0}}), 0);
	EXPECT_TRUE(messages.logged.empty());

	// A determinant of 1e-13 counts as singular although every element is exact; the reporting
	// form then logs at 0x31.
	const M_Matrix3 tiny = FromRows({{1e-13, 0, 0}, {0, 1, 0}, {0, 0, 1}});
	EXPECT_EQ(M_InverseMatrix(&tiny, &out), 0x1107);
	ExpectOneReport(VT_LOC(VT_PkgM, 0x31), "unable to invert matrix.");
}

TEST_F(Matrix3Test, MatrixTypeBits)
{
	struct Case {
		const char *name;
		M_Matrix3 m;
		int32_t type;
	};
	// Rotation with translation sets three bits at once, and a corner element other than 1 counts
	// as perspective even with no perspective terms.
	const Case cases[] = {
		{"identity", Identity(), M_MatrixTypeIdentity},
		{"translate", FromRows({{1, 0, 0}, {0, 1, 0}, {3, 0, 1}}), M_MatrixTypeTranslate},
		{"scale", FromRows({{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}), M_MatrixTypeScale},
		{"skew", FromRows({{1, 0.5, 0}, {0, 1, 0}, {0, 0, 1}}), M_MatrixTypeOffDiagonal},
		{"rotate and move", FromRows({{0.8, 0.6, 0}, {-0.6, 0.8, 0}, {0, 4, 1}}),
		 M_MatrixTypeTranslate | M_MatrixTypeScale | M_MatrixTypeOffDiagonal},
		{"perspective", FromRows({{1, 0, 0.01}, {0, 1, 0}, {0, 0, 1}}), M_MatrixTypePerspective},
		{"homogeneous scale", FromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}), M_MatrixTypePerspective},
	};
	for (const Case &c : cases) {
		int32_t type = -1;
		ASSERT_EQ(M_GetMatrixType(&c.m, &type), 0) << c.name;
		EXPECT_EQ(type, c.type) << c.name;
	}
}

TEST_F(Matrix3Test, IntegerPointsRoundAndClamp)
{
	const M_Matrix3 scale = FromRows({{1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 1}});
	const M_Matrix3 far = FromRows({{1, 0, 0}, {0, 1, 0}, {40000, -40000, 1}});
	const M_Matrix3 perspective = FromRows({{1, 0, 1}, {0, 1, 0}, {0, 0, 1}}); /* w = h + 1 */
	struct Case {
		const char *name;
		const M_Matrix3 &m;
		M_Point in, out;
	};
	// The results show that M_Point braces fill v before h. In the divided case v = 6, h = 3 and w
	// = h + 1 = 4, so v becomes 1.5 and rounds to 2 while h becomes 0.75 and rounds to 1. In the
	// clamped case v = 5 - 40000 and h = 5 + 40000 fall outside 16 bits and clamp to -32768 and
	// 32767.
	const Case cases[] = {
		{"halves away from zero", scale, {-1, 1}, {-2, 2}},
		{"clamped", far, {5, 5}, {-32768, 32767}},
		{"divided", perspective, {6, 3}, {2, 1}},
	};
	for (const Case &c : cases) {
		M_Point p = c.in;
		ASSERT_EQ(M_TransformPoints(&c.m, 1, &p), 0) << c.name;
		EXPECT_EQ(p.h, c.out.h) << c.name;
		EXPECT_EQ(p.v, c.out.v) << c.name;
	}
}

TEST_F(Matrix3Test, FixedPointsConvertAndMarkOverflow)
{
	M_Matrix3 m = Identity();
	M_TranslateMatrix(0.75, -1.5, &m);
	// M_FixedPoint is filled h first: the first point moves by (0.75, -1.5) to (2.25, 0.5). In the
	// second only h overflows, and only that coordinate becomes the marker.
	M_FixedPoint points[2] = {{Fix(1.5), Fix(2)}, {Fix(32767.5), 0}};
	ASSERT_EQ(M_TransformFixPoints(&m, 2, points), 0);
	EXPECT_EQ(points[0].h, Fix(2.25));
	EXPECT_EQ(points[0].v, Fix(0.5));
	EXPECT_EQ(points[1].h, M_FIXED_MARKER); /* 32768.25 does not fit 16.16 */
	EXPECT_EQ(points[1].v, Fix(-1.5));
}

TEST_F(Matrix3Test, RectangleCornersAndWhetherTheyStayARectangle)
{
	const M_Rect rect{10, 20, 30, 60}; /* top, left, bottom, right */
	M_Matrix3 quarterTurn = Identity();
	M_RotateMatrix(kPi / 2, &quarterTurn);
	quarterTurn.mat[0][0] = quarterTurn.mat[1][1] = 0; /* exact, as a caller would snap it */
	M_Matrix3 tilt = Identity();
	M_RotateMatrix(0.3, &tilt);
	const M_Matrix3 perspective = FromRows({{1, 0, 0.001}, {0, 1, 0}, {0, 0, 1}});
	M_Matrix3 moved = Identity();
	// Scale (2, -1) then translate (5, 5): the mirror in v keeps edges axis-aligned, so it still
	// counts as a rectangle, unlike the 0.3 turn or the perspective term.
	M_ScaleMatrix(2, -1, &moved);
	M_TranslateMatrix(5, 5, &moved);
	struct Case {
		const char *name;
		M_Matrix3 m;
		int32_t isRect;
	};
	const Case cases[] = {
		{"identity", Identity(), 1}, {"scaled and moved", moved, 1}, {"quarter turn", quarterTurn, 1},
		{"tilted", tilt, 0},         {"perspective", perspective, 0},
	};
	for (const Case &c : cases) {
		M_FloatPoint corners[4];
		int32_t isRect = -1;
		ASSERT_EQ(M_TransformFloatRect(&c.m, &rect, corners, &isRect), 0) << c.name;
		EXPECT_EQ(isRect, c.isRect) << c.name;
		// Corners run top-left, top-right, bottom-right, bottom-left, with h from left or right
		// and v from top or bottom; each must match transforming that point alone.
		const M_FloatPoint expected[4] = {Apply(c.m, 20, 10), Apply(c.m, 60, 10), Apply(c.m, 60, 30),
		                                  Apply(c.m, 20, 30)};
		for (int i = 0; i < 4; ++i) {
			EXPECT_DOUBLE_EQ(corners[i].h, expected[i].h) << c.name << " corner " << i;
			EXPECT_DOUBLE_EQ(corners[i].v, expected[i].v) << c.name << " corner " << i;
		}
	}

	const M_FixedRect fixedRect{Fix(0.5), Fix(1), Fix(2.5), Fix(3)}; /* left, top, right, bottom */
	M_FixedPoint fixedCorners[4];
	int32_t isRect = -1;
	// Unlike M_Rect, M_FixedRect lists left before top; corner 2 is (right, bottom), so its v is 3
	// * -1 + 5 = 2.
	ASSERT_EQ(M_TransformRect(&moved, &fixedRect, fixedCorners, &isRect), 0);
	EXPECT_EQ(isRect, 1);
	EXPECT_EQ(fixedCorners[0].h, Fix(6));  /* 0.5 * 2 + 5 */
	EXPECT_EQ(fixedCorners[0].v, Fix(4));  /* 1 * -1 + 5 */
	EXPECT_EQ(fixedCorners[2].h, Fix(10)); /* 2.5 * 2 + 5 */
	EXPECT_EQ(fixedCorners[2].v, Fix(2));
}

// ---- fixed-point matrices -------------------------------------------------------------------------

TEST_F(Matrix3Test, FixedMatrixConversions)
{
	// 1/3 in 16.16 is 21845.33 steps, rounded to 0x5555; the round trip back to double is checked
	// to half a step, 1/131072.
	const M_Matrix3 m = FromRows({{1.5, -0.25, 0}, {1.0 / 3, 1, 0}, {-100, 7.75, 1}});
	M_FixMatrix3 f;
	ASSERT_EQ(M_Float2FixMatrix(&m, &f), 0);
	EXPECT_EQ(f.mat[0][0], Fix(1.5));
	EXPECT_EQ(f.mat[1][0], 0x5555); /* 1/3 rounded to nearest */
	EXPECT_EQ(f.mat[2][0], Fix(-100));
	M_Matrix3 back;
	ASSERT_EQ(M_Fix2FloatMatrix(&f, &back), 0);
	ExpectNear(back, m, 1.0 / 131072);

	/* Out of range (and the marker value itself) is refused; the output keeps what it had. */
	for (const double bad : {40000.0, -32768.0, std::nan("")}) {
		// Each bad value is tried on a fresh copy of m, and each must log its own report at 0x32.
		M_Matrix3 big = m;
		big.mat[2][1] = bad;
		const M_FixMatrix3 before = f;
		EXPECT_EQ(M_Float2FixMatrix(&big, &f), 0x1102);
		int32_t equal = 0;
		M_EqualFixMatrix(&f, &before, &equal);
		EXPECT_EQ(equal, 1);
		ExpectOneReport(VT_LOC(VT_PkgM, 0x32), "overflow converting matrix to fixed point.");
	}
}

TEST_F(Matrix3Test, FixedMatrixOperationsFollowTheDoubleForms)
{
	M_FixMatrix3 f;
	ASSERT_EQ(M_SetIdentityFixMatrix(&f), 0);
	// The same steps as the double builders below, compared exactly after converting the double
	// result; rotating by 0 changes nothing.
	ASSERT_EQ(M_TranslateFixMatrix(Fix(1), Fix(2), &f), 0);
	ASSERT_EQ(M_ScaleFixMatrix(Fix(2), Fix(0.5), &f), 0);
	ASSERT_EQ(M_RotateFixMatrix(0, &f), 0);
	M_Matrix3 d = Identity();
	M_TranslateMatrix(1, 2, &d);
	M_ScaleMatrix(2, 0.5, &d);
	M_FixMatrix3 expected;
	M_Float2FixMatrix(&d, &expected);
	int32_t equal = 0;
	ASSERT_EQ(M_EqualFixMatrix(&f, &expected, &equal), 0);
	EXPECT_EQ(equal, 1);

	M_FixMatrix3 inverse, product;
	int32_t singular = -1;
	// With power-of-two scales and whole translations the inverse is exact in 16.16, so f times
	// its inverse equals the identity exactly.
	ASSERT_EQ(M_InverseFixMatrix(&f, &inverse, &singular), 0);
	EXPECT_EQ(singular, 0);
	ASSERT_EQ(M_ConcatFixMatrix(&f, &inverse, &product), 0);
	M_FixMatrix3 identity;
	M_SetIdentityFixMatrix(&identity);
	M_EqualFixMatrix(&product, &identity, &equal);
	EXPECT_EQ(equal, 1);

	M_FixedPoint p{Fix(3), Fix(4)};
	// (3, 4) is translated to (4, 6) and scaled by (2, 0.5) to (8, 3); corner 2 of the unit
	// rectangle, (1, 1), goes the same way to (4, 1.5).
	ASSERT_EQ(M_FixTransformPoints(&f, 1, &p), 0);
	EXPECT_EQ(p.h, Fix(8));
	EXPECT_EQ(p.v, Fix(3));
	M_FixedPoint corners[4];
	const M_FixedRect r{0, 0, Fix(1), Fix(1)};
	int32_t isRect = 0;
	ASSERT_EQ(M_FixTransformRect(&f, &r, corners, &isRect), 0);
	EXPECT_EQ(isRect, 1);
	EXPECT_EQ(corners[2].h, Fix(4));
	EXPECT_EQ(corners[2].v, Fix(1.5));

	/* Growing past the 16.16 range leaves the matrix as it was. */
	const M_FixMatrix3 before = f;
	// Scaling h by 30000 takes 2 to 60000, outside 16.16: the call returns 0x1102 and leaves f
	// unchanged, and the report it logs is cleared.
	EXPECT_EQ(M_ScaleFixMatrix(Fix(30000), Fix(1), &f), 0x1102);
	M_EqualFixMatrix(&f, &before, &equal);
	EXPECT_EQ(equal, 1);
	messages.Clear();
}

TEST_F(Matrix3Test, SingularFixedMatrix)
{
	M_FixMatrix3 flat;
	M_SetIdentityFixMatrix(&flat);
	// diag(2, 0, 1) has cofactors 0 * 1, 2 * 1 and 2 * 0, hence the adjugate diag(0, 2, 0) checked
	// below.
	M_ScaleFixMatrix(Fix(2), 0, &flat);
	M_FixMatrix3 out;
	int32_t singular = 0;
	EXPECT_EQ(M_InverseFixMatrix(&flat, &out, &singular), 0x1107);
	EXPECT_EQ(singular, 1);
	EXPECT_EQ(out.mat[0][0], 0);         /* the adjugate: diag(0, 2, 0) */
	EXPECT_EQ(out.mat[1][1], Fix(2));
	EXPECT_TRUE(messages.logged.empty());
	// Without a flag pointer the failure is reported instead.
	EXPECT_EQ(M_InverseFixMatrix(&flat, &out, nullptr), 0x1107);
	ExpectOneReport(VT_LOC(VT_PkgM, 0x31), "unable to invert matrix.");
}

TEST_F(Matrix3Test, BadArguments)
{
	M_Matrix3 m = kProjective;
	M_Point p{1, 1};
	M_FloatPoint corners[4];
	// A negative count, and a null array with a positive count, are both refused; each of the five
	// calls logs one report naming the function, and none writes its outputs.
	EXPECT_EQ(M_TransformPoints(&m, -1, &p), VT_ErrBadParam);
	EXPECT_EQ(M_TransformPoints(&m, 3, nullptr), VT_ErrBadParam);
	EXPECT_EQ(M_TransformFloatRect(&m, nullptr, corners, nullptr), VT_ErrBadParam);
	EXPECT_EQ(M_ConcatMatrix(&m, nullptr, &m), VT_ErrBadParam);
	EXPECT_EQ(M_FixTransformPoints(nullptr, 1, nullptr), VT_ErrBadParam);
	ASSERT_EQ(messages.logged.size(), 5u);
	EXPECT_THAT(messages.logged[4].text, HasSubstr("M_FixTransformPoints -- a bad parameter was passed."));
	EXPECT_EQ(p.h, 1);
	ExpectNear(m, kProjective, 0);
	// A count of zero needs no array and succeeds.
	EXPECT_EQ(M_TransformPoints(&m, 0, nullptr), 0);
}

} // namespace
