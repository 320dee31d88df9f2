/*
 * The classes M_Matrix4 and M_Matrix3: each method gives what the C function it stands for gives,
 * and the methods without a C counterpart do what they say.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "M_Matrix.h"
#include "VT_TestSupport.h"

namespace {

using ::testing::HasSubstr;

constexpr double kPi = std::numbers::pi;

using MatrixClassTest = vt_test::LibraryTest;

// The entries are asymmetric and the last column is nonzero, so a transposed or misplaced element
// changes results, and Decompose refuses this matrix later. It must stay invertible, because the
// Invert cases expect success.
M_Matrix4 Dense4()
{
	return M_Matrix4{{{2, -1, 0.5, 0.01}, {0.3, 1.5, -0.2, 0.02}, {1, 0.4, 3, -0.03}, {4, -2, 1, 1.2}}};
}

// The third column (0.001, 0.002, 1.5) makes transformed homogeneous points end with z other than
// 1, which the AndDivide checks depend on. The matrix is also invertible, as the Invert cases
// need.
M_Matrix3 Dense3()
{
	return M_Matrix3{{{2, 0.5, 0.001}, {-1, 3, 0.002}, {10, 20, 1.5}}};
}

// Both identity helpers set their matrix through SetIdentity rather than relying on whatever a
// default-constructed matrix holds.
M_Matrix4 Identity4()
{
	M_Matrix4 m;
	m.SetIdentity();
	return m;
}

M_Matrix3 Identity3()
{
	M_Matrix3 m;
	m.SetIdentity();
	return m;
}

// Each case applies a method to one fresh copy of Dense4 and the matching C function to another,
// then requires exact equality, so each method must compute exactly as its function does, not
// merely close to it.
TEST_F(MatrixClassTest, Matrix4MethodsAgreeWithTheCFunctions)
{
	const M_Vector4 u{1, 2, 3, 0}, v{0, 1, 0, 0}, w{4, 0, 1, 0};
	const M_Matrix4 b{{{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 3, 1, 0}, {5, 6, 7, 1}}};
	const M_Matrix3 m3 = Dense3();
	struct Case {
		const char *name;
		std::function<void(M_Matrix4 &)> method;
		std::function<void(M_Matrix4 *)> function;
	};
	// The C forms get the same matrix as input and output, so these cases also show that in-place
	// use of each C function gives what its method gives.
	const Case cases[] = {
		{"SetIdentity", [](M_Matrix4 &m) { m.SetIdentity(); }, [](M_Matrix4 *m) { M_IdentityMatrix4(m); }},
		{"SetZero", [](M_Matrix4 &m) { m.SetZero(); }, [](M_Matrix4 *m) { M_ZeroMatrix4(m); }},
		{"SetCOB", [&](M_Matrix4 &m) { m.SetCOB(u, v, w); }, [&](M_Matrix4 *m) { M_SetMatrix4CoB(&u, &v, &w, m); }},
		{"Translate", [](M_Matrix4 &m) { m.Translate(1, -2, 3); },
		 [](M_Matrix4 *m) { M_TranslateMatrix4(1, -2, 3, m); }},
		{"RotateXYZ", [](M_Matrix4 &m) { m.RotateXYZ(0.1, 0.2, 0.3); },
		 [](M_Matrix4 *m) { M_RotateMatrix4XYZ(0.1, 0.2, 0.3, m); }},
		{"RotateAxis", [](M_Matrix4 &m) { m.RotateAxis(1, 1, 0, 0.7); },
		 [](M_Matrix4 *m) { M_RotateMatrix4(1, 1, 0, 0.7, m); }},
		{"Scale", [](M_Matrix4 &m) { m.Scale(2, 3, 4); }, [](M_Matrix4 *m) { M_ScaleMatrix4(2, 3, 4, m); }},
		{"Invert", [](M_Matrix4 &m) { EXPECT_EQ(m.Invert(), 0); },
		 [](M_Matrix4 *m) { M_InverseMatrix4(m, m); }},
		{"InvertQuiet", [](M_Matrix4 &m) { EXPECT_TRUE(m.InvertQuiet()); },
		 [](M_Matrix4 *m) { M_InverseMatrix4Quiet(m, m, nullptr); }},
		{"operator*=", [&](M_Matrix4 &m) { m *= b; }, [&](M_Matrix4 *m) { M_ConcatMatrix4(m, &b, m); }},
		{"Transpose", [](M_Matrix4 &m) { m.Transpose(); }, [](M_Matrix4 *m) { M_TransposeMatrix4(m, m); }},
		{"operator= M_Matrix3", [&](M_Matrix4 &m) { m = m3; }, [&](M_Matrix4 *m) { M_Matrix3ToMatrix4(&m3, m); }},
	};
	for (const Case &c : cases) {
		// Both copies start again from Dense4 on every pass, so no case sees an earlier case's
		// result.
		M_Matrix4 byMethod = Dense4(), byFunction = Dense4();
		c.method(byMethod);
		c.function(&byFunction);
		// Both operators are checked, so == and != cannot disagree.
		EXPECT_TRUE(byMethod == byFunction) << c.name;
		EXPECT_FALSE(byMethod != byFunction) << c.name;
	}
}

TEST_F(MatrixClassTest, Matrix4QueriesAndTransforms)
{
	const M_Matrix4 m = Dense4();
	double det;
	M_GetMatrix4Determinant(&m, &det);
	// The comparison is exact, so Determinant must follow the C function's arithmetic step for
	// step.
	EXPECT_EQ(m.Determinant(), det);

	// Scale then rotate, with no perspective part, so this decomposition succeeds where Dense4's
	// fails.
	M_Matrix4 affine = Identity4();
	affine.Scale(2, 3, 4);
	affine.RotateXYZ(0.1, 0.2, 0.3);
	M_Matrix4Decomp byMethod, byFunction;
	ASSERT_EQ(affine.Decompose(byMethod), 0);
	M_DecomposeMatrix4(&affine, &byFunction, nullptr);
	// Only one rotation component and one scale component are compared, and both routes must agree
	// exactly there.
	EXPECT_EQ(byMethod.rotate[2], byFunction.rotate[2]);
	EXPECT_EQ(byMethod.scale[1], byFunction.scale[1]);
	EXPECT_EQ(m.Decompose(byMethod), 0x1108); /* perspective column */
	// The refused decomposition logs one message. Clearing here makes the count at the end of the
	// test start from zero.
	EXPECT_EQ(messages.logged.size(), 1u);
	messages.Clear();

	const M_Vector4 in[2] = {{1, 2, 3, 1}, {-1, 0.5, 2, 1}};
	// Three copies of the same inputs, one for each transform form, each changed in place.
	M_Vector4 points[2] = {in[0], in[1]}, divided[2] = {in[0], in[1]}, fast[2] = {in[0], in[1]};
	ASSERT_EQ(m.TransformPoints(2, points), 0);
	ASSERT_EQ(m.TransformPointsAndDivide(2, divided), 0);
	ASSERT_EQ(m.TransformPointsAndDivideFast(2, fast), 0);
	for (int i = 0; i < 2; ++i) {
		M_Vector4 expected, expectedDivided;
		M_TransformVector4NoDivide(&m, &in[i], &expected);
		M_TransformVector4(&m, &in[i], &expectedDivided);
		// TransformPoints leaves w as computed, matching the no-divide C function. The AndDivide
		// form matches M_TransformVector4 and ends with w exactly 1.
		EXPECT_EQ(points[i].w, expected.w);
		EXPECT_EQ(points[i].x, expected.x);
		EXPECT_EQ(divided[i].x, expectedDivided.x);
		EXPECT_EQ(divided[i].w, 1.0);
		// The Fast form only has to come within a few units in the last place.
		EXPECT_DOUBLE_EQ(fast[i].x, expectedDivided.x);
		EXPECT_DOUBLE_EQ(fast[i].z, expectedDivided.z);
	}
	M_Vector4 single = in[0];
	// The single-point form must match the first element of the batch result.
	m.TransformPoint(single);
	EXPECT_EQ(single.y, points[0].y);

	/* w = 0 after the transform: the checked form says so and leaves the point undivided. */
	M_Matrix4 eye = Identity4();
	// Setting mat[2][3] to 1 feeds z into w, so (3, 4, -1, 1) ends with w = -1 + 1 = 0.
	eye.mat[2][3] = 1;
	M_Vector4 atEye{3, 4, -1, 1};
	EXPECT_FALSE(eye.TransformPointAndDivide(atEye));
	// A refused division leaves the point untouched, so x is still 3.
	EXPECT_EQ(atEye.x, 3);
	// A negative count and a null array are each rejected with one logged message, which gives the
	// total of 2 counted after the earlier Clear.
	EXPECT_EQ(m.TransformPoints(-1, points), VT_ErrBadParam);
	EXPECT_EQ(m.TransformPointsAndDivide(1, nullptr), VT_ErrBadParam);
	EXPECT_EQ(messages.logged.size(), 2u);
}

TEST_F(MatrixClassTest, Matrix4FailedInversionKeepsTheMatrix)
{
	// Scaling y by 0 collapses the identity into a singular matrix.
	M_Matrix4 flat = Identity4();
	flat.Scale(1, 0, 1);
	const M_Matrix4 before = flat;
	// The quiet form reports failure only through its result: nothing is logged and the matrix
	// keeps its old value.
	EXPECT_FALSE(flat.InvertQuiet());
	EXPECT_TRUE(flat == before);
	EXPECT_TRUE(messages.logged.empty());
	// The logging form returns an error code, leaves the matrix intact and logs exactly one
	// message.
	EXPECT_EQ(flat.Invert(), 0x1107);
	EXPECT_TRUE(flat == before);
	ASSERT_EQ(messages.logged.size(), 1u);
	EXPECT_THAT(messages.logged[0].text, HasSubstr("unable to invert matrix."));
}

TEST_F(MatrixClassTest, Matrix4ArithmeticAndProjection)
{
	M_Matrix4 m = Dense4();
	m += Dense4();
	// mat[3][0] of Dense4 is 4, so the sum holds exactly 8.
	EXPECT_EQ(m.mat[3][0], 8);
	m -= Dense4();
	EXPECT_TRUE(m == Dense4());
	// Subtracting a matrix from itself gives all zeros, which IsZero must detect, while Dense4
	// itself is not zero.
	m -= Dense4();
	EXPECT_TRUE(m.IsZero());
	EXPECT_FALSE(Dense4().IsZero());

	/* The eye at (0, 0, -100): points on z = 0 stay, a point at z = 100 is halved toward the axis. */
	M_Matrix4 p = Identity4();
	// The divisor works out as w' = 1 + z/100. It is 1 on the plane, so (30, -40) stays put, and 2
	// at z = 100, giving 15 and -20 exactly.
	ASSERT_EQ(p.Project(100), 0);
	M_Vector4 onPlane{30, -40, 0, 1}, behind{30, -40, 100, 1};
	ASSERT_TRUE(p.TransformPointAndDivide(onPlane));
	ASSERT_TRUE(p.TransformPointAndDivide(behind));
	EXPECT_EQ(onPlane.x, 30);
	EXPECT_EQ(behind.x, 15);
	EXPECT_EQ(behind.y, -20);
	const M_Matrix4 before = p;
	// A distance of 0 is rejected, and the matrix is left as it was.
	EXPECT_EQ(p.Project(0), VT_ErrBadParam);
	EXPECT_TRUE(p == before);
}

TEST_F(MatrixClassTest, Matrix3MethodsAgreeWithTheCFunctions)
{
	// fixed is made from b once, so the conversion case feeds the method and M_Fix2FloatMatrix the
	// same fixed-point input.
	const M_Matrix3 b{{{1, 2, 0}, {0, 1, 0}, {5, 6, 1}}};
	M_FixMatrix3 fixed;
	M_Float2FixMatrix(&b, &fixed);
	struct Case {
		const char *name;
		std::function<void(M_Matrix3 &)> method;
		std::function<void(M_Matrix3 *)> function;
	};
	const Case cases[] = {
		{"SetIdentity", [](M_Matrix3 &m) { m.SetIdentity(); }, [](M_Matrix3 *m) { M_SetIdentityMatrix(m); }},
		{"Translate", [](M_Matrix3 &m) { m.Translate(3, -4); }, [](M_Matrix3 *m) { M_TranslateMatrix(3, -4, m); }},
		{"Rotate", [](M_Matrix3 &m) { m.Rotate(0.6); }, [](M_Matrix3 *m) { M_RotateMatrix(0.6, m); }},
		{"Scale", [](M_Matrix3 &m) { m.Scale(2, 0.5); }, [](M_Matrix3 *m) { M_ScaleMatrix(2, 0.5, m); }},
		{"Invert", [](M_Matrix3 &m) { EXPECT_EQ(m.Invert(), 0); }, [](M_Matrix3 *m) { M_InverseMatrix(m, m); }},
		{"InvertQuiet", [](M_Matrix3 &m) { EXPECT_TRUE(m.InvertQuiet()); },
		 [](M_Matrix3 *m) { M_InverseMatrixQuiet(m, m, nullptr); }},
		{"operator*=", [&](M_Matrix3 &m) { m *= b; }, [&](M_Matrix3 *m) { M_ConcatMatrix(m, &b, m); }},
		{"operator= M_FixMatrix3", [&](M_Matrix3 &m) { m = fixed; }, [&](M_Matrix3 *m) { M_Fix2FloatMatrix(&fixed, m); }},
	};
	for (const Case &c : cases) {
		M_Matrix3 byMethod = Dense3(), byFunction = Dense3();
		c.method(byMethod);
		c.function(&byFunction);
		EXPECT_TRUE(byMethod == byFunction) << c.name;
		EXPECT_FALSE(byMethod != byFunction) << c.name;
	}
	int32_t type;
	const M_Matrix3 dense = Dense3();
	M_GetMatrixType(&dense, &type);
	// GetType must give the same classification as M_GetMatrixType for the same matrix.
	EXPECT_EQ(dense.GetType(), type);
}

TEST_F(MatrixClassTest, Matrix3PointAndRectTransformsAgreeWithTheCFunctions)
{
	// Rotation, scale and translation are combined, so the point and rect transforms use every
	// affine term.
	M_Matrix3 m = Identity3();
	m.Rotate(0.4);
	m.Scale(1.5, 2);
	m.Translate(3, 1);
	M_Point points[2] = {{3, 4}, {-7, 100}}, cPoints[2] = {{3, 4}, {-7, 100}};
	ASSERT_EQ(m.TransformPoints(2, points), 0);
	// Only the second point's coordinates are compared between the two routes.
	M_TransformPoints(&m, 2, cPoints);
	EXPECT_EQ(points[1].h, cPoints[1].h);
	EXPECT_EQ(points[1].v, cPoints[1].v);

	M_FixedPoint fixedPoints[1] = {{0x18000, -0x30000}}, cFixed[1] = {{0x18000, -0x30000}};
	// The fixed-point overload must match M_TransformFixPoints on the same raw values.
	ASSERT_EQ(m.TransformPoints(1, fixedPoints), 0);
	M_TransformFixPoints(&m, 1, cFixed);
	EXPECT_EQ(fixedPoints[0].h, cFixed[0].h);

	M_FloatPoint floatPoint{2.5, -1}, cFloat{2.5, -1};
	m.TransformPoint(floatPoint);
	M_TransformFloatPoints(&m, 1, &cFloat);
	EXPECT_EQ(floatPoint.v, cFloat.v);

	const M_Rect rect{0, 0, 10, 20};
	M_FloatPoint corners[4], cCorners[4];
	// Both flags start at values the calls must overwrite: true and -1.
	bool isRect = true;
	int32_t cIsRect = -1;
	m.TransformRect(rect, corners, &isRect);
	M_TransformFloatRect(&m, &rect, cCorners, &cIsRect);
	EXPECT_EQ(corners[2].h, cCorners[2].h);
	// The 0.4 rotation tilts the rectangle, so neither form may report an axis-aligned result.
	EXPECT_FALSE(isRect);
	EXPECT_EQ(cIsRect, 0);

	const M_FixedRect fixedRect{0, 0, 0x100000, 0x80000};
	M_FixedPoint fixedCorners[4], cFixedCorners[4];
	// Both forms accept nullptr for the rect flag.
	m.TransformRect(fixedRect, fixedCorners, nullptr);
	M_TransformRect(&m, &fixedRect, cFixedCorners, nullptr);
	EXPECT_EQ(fixedCorners[3].v, cFixedCorners[3].v);

	/* Homogeneous points: not divided by TransformPoints, divided by the AndDivide forms. */
	const M_Matrix3 projective = Dense3();
	M_Vector3 homogeneous[2] = {{1, 2, 1}, {4, -3, 1}}, divided[2] = {{1, 2, 1}, {4, -3, 1}};
	ASSERT_EQ(projective.TransformPoints(2, homogeneous), 0);
	ASSERT_EQ(projective.TransformPointsAndDivide(2, divided), 0);
	for (int i = 0; i < 2; ++i) {
		// The third column of Dense3 moves z away from 1, which is what separates the two forms.
		EXPECT_NE(homogeneous[i].z, 1.0);
		EXPECT_DOUBLE_EQ(divided[i].x, homogeneous[i].x / homogeneous[i].z);
		EXPECT_EQ(divided[i].z, 1.0);
	}
	M_FloatPoint asFloat{1, 2};
	// M_TransformFloatPoints on (1, 2) also divides, so it matches the divided first vector.
	M_TransformFloatPoints(&projective, 1, &asFloat);
	EXPECT_DOUBLE_EQ(asFloat.h, divided[0].x);
	M_Vector3 atInfinity{1, 0, 0};
	// The identity keeps z at 0 for (1, 0, 0), so division is refused and x stays 1.
	const M_Matrix3 toInfinity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
	EXPECT_FALSE(toInfinity.TransformPointAndDivide(atInfinity));
	EXPECT_EQ(atInfinity.x, 1.0);
}

TEST_F(MatrixClassTest, Matrix3AboutAPointKeepsThatPoint)
{
	M_Matrix3 rotate = Identity3(), scale = Identity3();
	// Both transforms pivot on (50, 20), so that point must map to itself up to rounding.
	rotate.Rotate(kPi / 3, 50, 20);
	scale.Scale(3, 0.5, 50, 20);
	for (const M_Matrix3 &m : {rotate, scale}) {
		M_Vector3 pivot{50, 20, 1};
		m.TransformPoint(pivot);
		EXPECT_NEAR(pivot.x, 50, 1e-12);
		EXPECT_NEAR(pivot.y, 20, 1e-12);
	}
	// (60, 20) is 10 units right of the pivot. Scaling x by 3 puts it 30 units right, at 80.
	M_Vector3 p{60, 20, 1};
	scale.TransformPoint(p);
	EXPECT_NEAR(p.x, 80, 1e-12);
}

TEST_F(MatrixClassTest, Matrix3AlgebraAndDroppingZ)
{
	M_Matrix3 m = Dense3();
	const double det = m.Determinant();
	M_Matrix3 adj = m;
	adj.Adjoint();
	M_Matrix3 product = m;
	product *= adj; /* m x adj(m) = det I */
	// The tolerance absorbs rounding in the product. Off-diagonal entries must vanish and diagonal
	// ones must equal det.
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			EXPECT_NEAR(product.mat[r][c], r == c ? det : 0.0, 1e-12);

	M_Matrix3 t = m;
	t.Transpose();
	// Transpose swaps mat[0][2] with mat[2][0], and a second Transpose restores the original
	// exactly.
	EXPECT_EQ(t.mat[0][2], m.mat[2][0]);
	t.Transpose();
	EXPECT_TRUE(t == m);

	// Adding and then subtracting the same matrix must give Dense3 back bit for bit.
	m += Dense3();
	m -= Dense3();
	EXPECT_TRUE(m == Dense3());
	m.SetZero();
	EXPECT_TRUE(m.IsZero());

	/* Embedding a 2-D transform in 3-D and dropping z gives it back. */
	M_Matrix4 m4;
	// Assigning an M_Matrix3 embeds it in the 4x4, and AssignFromByDroppingZ must undo that
	// exactly.
	m4 = Dense3();
	M_Matrix3 back;
	back.AssignFromByDroppingZ(m4);
	EXPECT_TRUE(back == Dense3());

	const M_Matrix4 numbered{{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}};
	// The first index drops row 0 and the second drops column 3, leaving rows 1 to 3 without their
	// last entries: {4, 5, 6}, {8, 9, 10}, {12, 13, 14}.
	ASSERT_EQ(back.AssignFromByDroppingIndices(numbered, 0, 3), 0);
	EXPECT_TRUE(back == (M_Matrix3{{{4, 5, 6}, {8, 9, 10}, {12, 13, 14}}}));
	const M_Matrix3 kept = back;
	// Index 4 and index -1 both lie outside 0 to 3. Each is rejected with one logged message, and
	// back keeps its earlier value.
	EXPECT_EQ(back.AssignFromByDroppingIndices(numbered, 4, 0), VT_ErrBadParam);
	EXPECT_EQ(back.AssignFromByDroppingIndices(numbered, 0, -1), VT_ErrBadParam);
	EXPECT_TRUE(back == kept);
	EXPECT_EQ(messages.logged.size(), 2u);
}

} // namespace
