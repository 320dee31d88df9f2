/*
 * The 4x4 C interface: concatenation order, inversion and its singular threshold, rotations and
 * their extraction, decomposition, quaternions, normal matrices, transforms, planes and clipping.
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
// Shared location for inversion and decomposition failures; both kinds of test below expect their
// reports there.
constexpr LocCode kInvertLoc = VT_LOC(VT_PkgM, 0x2D);

class Matrix4Test : public vt_test::LibraryTest {
protected:
	/* Exactly one report, at loc, whose line contains text. */
	void ExpectOneReport(LocCode loc, const char *text)
	{
		ASSERT_EQ(messages.logged.size(), 1u);
		EXPECT_EQ(messages.logged[0].loc, loc);
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		messages.Clear();
	}
};

M_Matrix4 Identity()
{
	M_Matrix4 m;
	M_IdentityMatrix4(&m);
	return m;
}

// Row-major copy. Points are row vectors here: the last row holds translation, as in the
// zero-scale case {5, 6, 7, 1}, and the last column the perspective terms.
M_Matrix4 FromRows(const double (&rows)[4][4])
{
	M_Matrix4 m;
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			m.mat[r][c] = rows[r][c];
	return m;
}

// Elementwise check with a default of 1e-12; a tolerance of 0 demands exact equality, used where
// two paths must do the same arithmetic.
void ExpectNear(const M_Matrix4 &a, const M_Matrix4 &b, double tolerance = 1e-12)
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(a.mat[r][c], b.mat[r][c], tolerance) << "element (" << r << ", " << c << ")";
}

// Multiplies (x, y, z, w) through without the perspective divide. w defaults to 1 for points; 0
// gives a direction, which translation does not move, as the normal test needs.
M_Vector4 Apply(const M_Matrix4 &m, double x, double y, double z, double w = 1.0)
{
	const M_Vector4 in{x, y, z, w};
	M_Vector4 out;
	M_TransformVector4NoDivide(&m, &in, &out);
	return out;
}

// The product in which a acts first, as the concatenation test shows; the return code is ignored.
M_Matrix4 Product(const M_Matrix4 &a, const M_Matrix4 &b)
{
	M_Matrix4 out;
	M_ConcatMatrix4(&a, &b, &out);
	return out;
}

M_Matrix4 AxisRotation(double x, double y, double z, double angle)
{
	M_Matrix4 m = Identity();
	M_RotateMatrix4(x, y, z, angle, &m);
	return m;
}

M_Matrix4 XYZRotation(double rx, double ry, double rz)
{
	M_Matrix4 m = Identity();
	M_RotateMatrix4XYZ(rx, ry, rz, &m);
	return m;
}

/* The matrix a decomposition describes: scale with shear (lower triangle), then the ordered
 * rotation, then the translation. */
M_Matrix4 Recompose(const M_Matrix4Decomp &d)
{
	M_Matrix4 m = Identity();
	// In row-vector form x' = scale[0] x + shear[0] y + shear[1] z, y' = scale[1] y + shear[2] z
	// and z' = scale[2] z, before the rotation.
	m.mat[0][0] = d.scale[0];
	m.mat[1][0] = d.shear[0];
	m.mat[1][1] = d.scale[1];
	m.mat[2][0] = d.shear[1];
	m.mat[2][1] = d.shear[2];
	m.mat[2][2] = d.scale[2];
	// Rotation and translation are appended by the builders, so they act after the scale and
	// shear.
	M_RotateMatrix4XYZ(d.rotate[0], d.rotate[1], d.rotate[2], &m);
	M_TranslateMatrix4(d.translate[0], d.translate[1], d.translate[2], &m);
	return m;
}

/* A dense, well-conditioned matrix with a perspective column. */
const M_Matrix4 kDense = FromRows({{2, -1, 0.5, 0.01}, {0.3, 1.5, -0.2, 0.02}, {1, 0.4, 3, -0.03}, {4, -2, 1, 1.2}});

// ---- building and combining -----------------------------------------------------------------

TEST_F(Matrix4Test, ConcatenationAppliesTheFirstMatrixFirst)
{
	// The origin goes to (1, 0, 0) under the translation and to (2, 0, 0) under the scale; the
	// other order would give 1.
	M_Matrix4 translate = Identity(), scale = Identity();
	M_TranslateMatrix4(1, 0, 0, &translate);
	M_ScaleMatrix4(2, 2, 2, &scale);
	const M_Vector4 p = Apply(Product(translate, scale), 0, 0, 0);
	EXPECT_DOUBLE_EQ(p.x, 2.0);
	EXPECT_DOUBLE_EQ(p.y, 0.0);

	/* The builders append: translate then scale on one matrix gives the same product. */
	M_Matrix4 built = Identity();
	// The builders post-multiply, so building in place matches the explicit product exactly, at
	// tolerance 0.
	M_TranslateMatrix4(1, 0, 0, &built);
	M_ScaleMatrix4(2, 2, 2, &built);
	ExpectNear(built, Product(translate, scale), 0.0);
}

TEST_F(Matrix4Test, ConcatenationMayWriteOverEitherInput)
{
	// An output aliasing the first input, the second, or both at once must give the same bits as a
	// separate output.
	const M_Matrix4 expected = Product(kDense, XYZRotation(0.1, 0.2, 0.3));
	M_Matrix4 a = kDense, b = XYZRotation(0.1, 0.2, 0.3);
	ASSERT_EQ(M_ConcatMatrix4(&a, &b, &a), 0);
	ExpectNear(a, expected, 0.0);
	a = kDense;
	ASSERT_EQ(M_ConcatMatrix4(&a, &b, &b), 0);
	ExpectNear(b, expected, 0.0);
	M_Matrix4 square = kDense;
	ASSERT_EQ(M_ConcatMatrix4(&square, &square, &square), 0);
	ExpectNear(square, Product(kDense, kDense), 0.0);
}

TEST_F(Matrix4Test, ChangeOfBasisAndTranspose)
{
	const M_Vector4 u{1, 2, 3, 9}, v{4, 5, 6, 9}, w{7, 8, 9, 9};
	M_Matrix4 m;
	// u, v and w become the first three rows; their w components (9) are ignored, and the last row
	// and column are those of the identity.
	ASSERT_EQ(M_SetMatrix4CoB(&u, &v, &w, &m), 0);
	ExpectNear(m, FromRows({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}}), 0.0);

	M_Matrix4 t = kDense;
	// Transposing in place must still swap each pair exactly.
	ASSERT_EQ(M_TransposeMatrix4(&t, &t), 0);
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_EQ(t.mat[r][c], kDense.mat[c][r]);

	int32_t equal = -1;
	ASSERT_EQ(M_EqualMatrix4(&kDense, &kDense, &equal), 0);
	EXPECT_EQ(equal, 1);
	M_Matrix4 other = kDense;
	// 1 + 1e-15 is a distinct double and is reported unequal, so the comparison uses no tolerance.
	other.mat[3][2] += 1e-15;
	ASSERT_EQ(M_EqualMatrix4(&kDense, &other, &equal), 0);
	EXPECT_EQ(equal, 0);
}

TEST_F(Matrix4Test, DeterminantByCofactors)
{
	struct Case {
		const char *name;
		M_Matrix4 m;
		double det;
	};
	// Triangular gives the product of the diagonal, 2 * 3 * 4 * 0.5 = 12. One row swap flips the
	// sign of the identity's 1. Rows 0 and 1 are parallel, so rank 3 gives 0. A rotation has
	// determinant 1.
	const Case cases[] = {
		{"identity", Identity(), 1.0},
		{"triangular", FromRows({{2, 0, 0, 0}, {7, 3, 0, 0}, {1, 5, 4, 0}, {9, 8, 6, 0.5}}), 12.0},
		{"rows swapped", FromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}), -1.0},
		{"rank 3", FromRows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {5, 0, 1, 1}}), 0.0},
		{"rotation", XYZRotation(0.3, -1.1, 2.0), 1.0},
	};
	for (const Case &c : cases) {
		double det = -99;
		ASSERT_EQ(M_GetMatrix4Determinant(&c.m, &det), 0) << c.name;
		EXPECT_NEAR(det, c.det, 1e-12) << c.name;
	}
}

// ---- inversion ----------------------------------------------------------------------------------

TEST_F(Matrix4Test, InverseTimesMatrixIsTheIdentity)
{
	// Scale, ordered rotation and translation make an affine matrix with determinant 2 * 0.5 * 4 =
	// 4.
	M_Matrix4 affine = Identity();
	M_ScaleMatrix4(2, 0.5, 4, &affine);
	M_RotateMatrix4XYZ(0.4, -0.2, 1.3, &affine);
	M_TranslateMatrix4(10, -20, 30, &affine);
	M_Matrix4 tiny = Identity();
	M_ScaleMatrix4(1e-3, 1e-3, 1e-3, &tiny); /* det 1e-9: small but above the threshold */
	for (const M_Matrix4 &m : {affine, kDense, tiny}) {
		M_Matrix4 inverse;
		int32_t singular = -1;
		ASSERT_EQ(M_InverseMatrix4Quiet(&m, &inverse, &singular), 0);
		EXPECT_EQ(singular, 0);
		// Checked in both orders of multiplication.
		ExpectNear(Product(m, inverse), Identity(), 1e-12);
		ExpectNear(Product(inverse, m), Identity(), 1e-12);
	}
	M_Matrix4 inPlace = kDense;
	// Inverting in place must give the same inverse as a separate output, and nothing is logged on
	// success.
	ASSERT_EQ(M_InverseMatrix4(&inPlace, &inPlace), 0);
	ExpectNear(Product(kDense, inPlace), Identity(), 1e-12);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(Matrix4Test, SingularMatrixGivesTheAdjugate)
{
	struct Case {
		const char *name;
		M_Matrix4 m;
		M_Matrix4 adjugate;
	};
	const Case cases[] = {
		/* det 1e-13, below the threshold although every element is exact. */
		{"det 1e-13", FromRows({{1e-13, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
		 FromRows({{1, 0, 0, 0}, {0, 1e-13, 0, 0}, {0, 0, 1e-13, 0}, {0, 0, 0, 1e-13}})},
		{"zero scale z", FromRows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {5, 6, 7, 1}}),
		 FromRows({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, -7, 0}})},
	};
	for (const Case &c : cases) {
		// out starts as kDense, so the checks show each element is overwritten with the adjugate,
		// the determinant times the inverse: diag(1e-13, 1, 1, 1) gives diag(1, 1e-13, 1e-13,
		// 1e-13).
		M_Matrix4 out = kDense;
		int32_t singular = 0;
		// 0x1107 marks the singular case; the quiet form reports through the flag and logs
		// nothing, while M_InverseMatrix4 below writes the same adjugate and logs one report.
		EXPECT_EQ(M_InverseMatrix4Quiet(&c.m, &out, &singular), 0x1107) << c.name;
		EXPECT_EQ(singular, 1) << c.name;
		ExpectNear(out, c.adjugate, 1e-25);
		EXPECT_TRUE(messages.logged.empty()) << c.name;

		out = kDense;
		EXPECT_EQ(M_InverseMatrix4(&c.m, &out), 0x1107) << c.name;
		ExpectNear(out, c.adjugate, 1e-25);
		ExpectOneReport(kInvertLoc, "unable to invert matrix.");
	}
}

TEST_F(Matrix4Test, AdjugateTimesMatrixIsTheDeterminant)
{
	/* Whatever the determinant, m x adj(m) = det I: checks all sixteen cofactors at once. */
	const M_Matrix4 rankDeficient = FromRows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {5, 0, 1, 1}});
	M_Matrix4 adj;
	ASSERT_EQ(M_InverseMatrix4Quiet(&rankDeficient, &adj, nullptr), 0x1107);
	// With determinant 0 the product must be the zero matrix; M_Matrix4{} value-initialises every
	// element to 0.
	ExpectNear(Product(rankDeficient, adj), M_Matrix4{}, 1e-12);
	// An all-zero adjugate would pass the product check trivially, so at least one nonzero element
	// is required.
	bool anyNonZero = false;
	for (auto &row : adj.mat)
		for (double e : row)
			anyNonZero |= e != 0.0;
	EXPECT_TRUE(anyNonZero) << "a rank-3 matrix has a nonzero adjugate";
}

// ---- rotations ----------------------------------------------------------------------------------

TEST_F(Matrix4Test, AxisRotationTurnsXTowardY)
{
	// A quarter turn about +z carries (1, 0, 0) to (0, 1, 0).
	const M_Vector4 p = Apply(AxisRotation(0, 0, 1, kPi / 2), 1, 0, 0);
	EXPECT_NEAR(p.x, 0.0, 1e-15);
	EXPECT_NEAR(p.y, 1.0, 1e-15);
	/* The axis is normalised: its length does not matter. */
	ExpectNear(AxisRotation(0, 0, 7, 0.8), AxisRotation(0, 0, 1, 0.8), 1e-15);
	// (1, 2, -2) has length 3, so it must give the same matrix as the unit axis (1/3, 2/3, -2/3).
	ExpectNear(AxisRotation(1, 2, -2, 0.8), AxisRotation(1.0 / 3, 2.0 / 3, -2.0 / 3, 0.8), 1e-15);
	/* Points on the axis stay. */
	const M_Vector4 onAxis = Apply(AxisRotation(1, 2, -2, 0.8), 2, 4, -4);
	// (2, 4, -4) is twice the axis, so the turn must leave it in place.
	EXPECT_NEAR(onAxis.x, 2, 1e-14);
	EXPECT_NEAR(onAxis.y, 4, 1e-14);
	EXPECT_NEAR(onAxis.z, -4, 1e-14);
}

TEST_F(Matrix4Test, AxisShorterThanThresholdLeavesTheMatrix)
{
	M_Matrix4 m = kDense;
	// An axis of length 1e-13 counts as no axis and leaves the matrix exactly as it was; length
	// 1e-11 is long enough to rotate, so the threshold lies between the two.
	ASSERT_EQ(M_RotateMatrix4(1e-13, 0, 0, 1.0, &m), 0);
	ExpectNear(m, kDense, 0.0);
	ASSERT_EQ(M_RotateMatrix4(1e-11, 0, 0, 1.0, &m), 0);
	EXPECT_NE(m.mat[1][1], kDense.mat[1][1]);
}

TEST_F(Matrix4Test, OrderedRotationIsZThenYThenXForPoints)
{
	const double rx = 0.3, ry = -0.7, rz = 1.9;
	// W = Rz Ry Rx in row-vector order, so a point turns about z first, then y, then x.
	const M_Matrix4 expected =
		Product(Product(AxisRotation(0, 0, 1, rz), AxisRotation(0, 1, 0, ry)), AxisRotation(1, 0, 0, rx));
	ExpectNear(XYZRotation(rx, ry, rz), expected, 1e-15);

	/* Concatenated onto a matrix: m x W. */
	M_Matrix4 m = kDense;
	// On a matrix the rotation is appended: the result is kDense followed by W.
	ASSERT_EQ(M_RotateMatrix4XYZ(rx, ry, rz, &m), 0);
	ExpectNear(m, Product(kDense, expected), 1e-14);
}

TEST_F(Matrix4Test, UnconcatenatedRotationTurnsAboutTheMatrixsOwnAxes)
{
	/* m turns x into y; rotating "about x" without concatenation turns about m's image of x. */
	const M_Matrix4 m = AxisRotation(0, 0, 1, kPi / 2);
	M_Matrix4 w = m;
	ASSERT_EQ(M_RotateMatrix4XYZPlus(0.6, 0, 0, 0, &w), 0);
	// m's image of x is y, so the expected result is m followed by a turn of 0.6 about y.
	ExpectNear(w, Product(m, AxisRotation(0, 1, 0, 0.6)), 1e-15);

	/* From the identity both forms agree. */
	M_Matrix4 fromIdentity = Identity();
	ASSERT_EQ(M_RotateMatrix4XYZPlus(0.3, -0.7, 1.9, 0, &fromIdentity), 0);
	ExpectNear(fromIdentity, XYZRotation(0.3, -0.7, 1.9), 1e-15);

	/* A matrix that collapses an axis skips that axis' rotation. */
	M_Matrix4 flat = Identity();
	M_ScaleMatrix4(1, 0, 1, &flat);
	M_Matrix4 rotated = flat;
	ASSERT_EQ(M_RotateMatrix4XYZPlus(0, 0.5, 0, 0, &rotated), 0);
	// Compared at tolerance 0: not even rounding may change it.
	ExpectNear(rotated, flat, 0.0);
}

TEST_F(Matrix4Test, ExtractionRecoversTheOrderedAngles)
{
	// The cases include angles near pi and near -pi/2 as well as turns about a single axis; each
	// must come back within 1e-12.
	const double cases[][3] = {
		{0, 0, 0}, {0.1, 0.2, 0.3}, {-2.5, 1.2, 3.0}, {3.1, -1.5, -3.1}, {1.0, 0, 0}, {0, 0, -2.0},
	};
	for (const auto &a : cases) {
		double rx, ry, rz;
		const M_Matrix4 m = XYZRotation(a[0], a[1], a[2]);
		ASSERT_EQ(M_GetOrderedXYZRotationFromMatrix(&m, &rx, &ry, &rz), 0);
		EXPECT_NEAR(rx, a[0], 1e-12);
		EXPECT_NEAR(ry, a[1], 1e-12);
		EXPECT_NEAR(rz, a[2], 1e-12);
	}
}

TEST_F(Matrix4Test, GimbalLockPutsTheWholeTurnIntoZ)
{
	/* ry = +-pi/2 exactly: element (2, 0) is +-1 and x and z turn about the same axis. */
	for (const double ry : {kPi / 2, -kPi / 2}) {
		// The turn about y by +-pi/2 is written by hand so that (2, 0) is exactly +-1 and the
		// diagonal exactly 0; in double cos(pi/2) is about 6e-17, not 0.
		M_Matrix4 m = Identity();
		m.mat[0][0] = 0;
		m.mat[2][2] = 0;
		m.mat[2][0] = ry > 0 ? 1 : -1;
		m.mat[0][2] = ry > 0 ? -1 : 1;
		M_RotateMatrix4(1, 0, 0, 0.4, &m); /* then a turn about x, which at the lock is about z */
		double rx = -1, gy = 0, rz = 0;
		ASSERT_EQ(M_GetOrderedXYZRotationFromMatrix(&m, &rx, &gy, &rz), 0);
		// At the lock rx comes back as exactly 0 and the extra turn appears in rz, whose sign
		// depends on the lock direction, hence the absolute value; recomposing must still give m.
		EXPECT_EQ(rx, 0.0);
		EXPECT_NEAR(gy, ry, 1e-15);
		EXPECT_NEAR(std::fabs(rz), 0.4, 1e-12);
		ExpectNear(XYZRotation(rx, gy, rz), m, 1e-12);
	}
}

TEST_F(Matrix4Test, AxisAngleToOrderedAngles)
{
	const M_Vector3 axes[] = {{1, 0, 0}, {0, 3, 0}, {1, 1, 1}, {-0.2, 0.5, 0.9}};
	for (const M_Vector3 &axis : axes) {
		double rx, ry, rz;
		// Axes need not be unit length, as (0, 3, 0) shows; the ordered angles must rebuild the
		// same matrix.
		ASSERT_EQ(M_ConvertAxisAngleToOrderedXYZRotation(&axis, 0.9, &rx, &ry, &rz), 0);
		ExpectNear(XYZRotation(rx, ry, rz), AxisRotation(axis.x, axis.y, axis.z, 0.9), 1e-12);
	}
	const M_Vector3 none{0, 0, 0};
	double rx = 9, ry = 9, rz = 9;
	// A zero axis is not an error: all three angles are set to 0.
	ASSERT_EQ(M_ConvertAxisAngleToOrderedXYZRotation(&none, 0.9, &rx, &ry, &rz), 0);
	EXPECT_EQ(rx, 0.0);
	EXPECT_EQ(ry, 0.0);
	EXPECT_EQ(rz, 0.0);
}

// ---- decomposition ------------------------------------------------------------------------------

TEST_F(Matrix4Test, DecomposesScaleRotationTranslation)
{
	M_Matrix4 m = Identity();
	M_ScaleMatrix4(2, 3, 4, &m);
	M_RotateMatrix4XYZ(0.1, 0.2, 0.3, &m);
	M_TranslateMatrix4(5, 6, 7, &m);
	M_Matrix4Decomp d;
	int32_t failed = -1;
	ASSERT_EQ(M_DecomposeMatrix4(&m, &d, &failed), 0);
	EXPECT_EQ(failed, 0);
	// Fields are read from d.translate onward in the order translate, scale, shear, rotate, three
	// each.
	const double expected[12] = {5, 6, 7, 2, 3, 4, 0, 0, 0, 0.1, 0.2, 0.3};
	const double *got = d.translate;
	for (int i = 0; i < 12; ++i)
		EXPECT_NEAR(got[i], expected[i], 1e-12) << "field " << i;
}

TEST_F(Matrix4Test, DecompositionRoundTrips)
{
	struct Case {
		const char *name;
		M_Matrix4Decomp parts;
		bool valuesComeBack; /* false where the signs are normalised */
	};
	// In the mirror case the negative scale comes back in a normalised form, so only the
	// recomposed matrix is compared.
	const Case cases[] = {
		{"identity", {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}, true},
		{"shear", {{-1, 2, -3}, {1, 1, 1}, {0.5, -0.25, 0.75}, {0.4, -0.3, 1.2}}, true},
		{"everything", {{9, 8, 7}, {0.5, 2, 3}, {0.1, 0.2, -0.3}, {-2.0, 1.1, 2.9}}, true},
		{"mirror with shear", {{0, 0, 10}, {-2, 1.5, 0.5}, {0.3, 0.2, -0.1}, {0.7, 0.1, -0.5}}, false},
	};
	for (const Case &c : cases) {
		const M_Matrix4 m = Recompose(c.parts);
		M_Matrix4Decomp d;
		ASSERT_EQ(M_DecomposeMatrix4(&m, &d, nullptr), 0) << c.name;
		// Whatever values come back, they must describe the same matrix.
		ExpectNear(Recompose(d), m, 1e-12);
		if (c.valuesComeBack) {
			const double *want = c.parts.translate, *got = d.translate;
			for (int i = 0; i < 12; ++i)
				EXPECT_NEAR(got[i], want[i], 1e-12) << c.name << " field " << i;
		}
	}
}

TEST_F(Matrix4Test, MirrorNegatesAllScalesAndTurnsHalfWay)
{
	M_Matrix4 m = Identity();
	// diag(-1, 1, 1) equals all scales -1 followed by a half turn about x, since -I times diag(1,
	// -1, -1) is diag(-1, 1, 1).
	M_ScaleMatrix4(-1, 1, 1, &m);
	M_Matrix4Decomp d;
	ASSERT_EQ(M_DecomposeMatrix4(&m, &d, nullptr), 0);
	for (double s : d.scale)
		EXPECT_EQ(s, -1.0);
	/* A turn of pi about x (the sign of pi depends on signed zeros). */
	EXPECT_NEAR(std::fabs(d.rotate[0]), kPi, 1e-15);
	EXPECT_EQ(d.rotate[1], 0.0);
	EXPECT_EQ(d.rotate[2], 0.0);
	ExpectNear(Recompose(d), m, 1e-15);
}

TEST_F(Matrix4Test, DecompositionAtGimbalLock)
{
	M_Matrix4 m = Identity();
	M_ScaleMatrix4(2, 2, 2, &m);
	// The quarter turn about y puts the decomposition at the lock; the following turn about x must
	// show up in z, with rotate[0] exactly 0.
	M_RotateMatrix4(0, 1, 0, kPi / 2, &m);
	M_RotateMatrix4(1, 0, 0, 0.5, &m);
	M_Matrix4Decomp d;
	ASSERT_EQ(M_DecomposeMatrix4(&m, &d, nullptr), 0);
	EXPECT_EQ(d.rotate[0], 0.0);
	EXPECT_NEAR(d.rotate[1], kPi / 2, 1e-15);
	ExpectNear(Recompose(d), m, 1e-12);
}

TEST_F(Matrix4Test, DecompositionDividesByTheHomogeneousScale)
{
	M_Matrix4 m = Identity();
	M_ScaleMatrix4(2, 4, 6, &m);
	M_TranslateMatrix4(2, 4, 6, &m);
	// Doubling every element makes (3, 3) equal 2; the decomposition divides it out, so scale[1]
	// stays 4 and translate[2] stays 6 rather than 8 and 12.
	for (auto &row : m.mat)
		for (double &e : row)
			e *= 2;
	M_Matrix4Decomp d;
	ASSERT_EQ(M_DecomposeMatrix4(&m, &d, nullptr), 0);
	EXPECT_DOUBLE_EQ(d.scale[1], 4);
	EXPECT_DOUBLE_EQ(d.translate[2], 6);
}

TEST_F(Matrix4Test, ZeroScalesDecomposeIntoAProperRotation)
{
	/* A layer scaled to zero along some axes: nothing becomes NaN, the rotation stays a rotation
	 * and recomposing gives the matrix back. */
	const double scales[][3] = {{2, 0, 3}, {0, 1, 1}, {1, 1, 0}, {0, 0, 2}, {0, 4, 0}, {0, 0, 0}};
	for (const auto &s : scales) {
		M_Matrix4 m = Identity();
		M_ScaleMatrix4(s[0], s[1], s[2], &m);
		M_RotateMatrix4XYZ(0.2, -0.3, 0.5, &m);
		M_TranslateMatrix4(1, 2, 3, &m);
		M_Matrix4Decomp d;
		ASSERT_EQ(M_DecomposeMatrix4(&m, &d, nullptr), 0);
		const double *fields = d.translate;
		for (int i = 0; i < 12; ++i)
			EXPECT_TRUE(std::isfinite(fields[i])) << "field " << i;
		// A determinant of 1 shows the recovered angles give a proper rotation, not a reflection.
		double det;
		const M_Matrix4 rotation = XYZRotation(d.rotate[0], d.rotate[1], d.rotate[2]);
		M_GetMatrix4Determinant(&rotation, &det);
		EXPECT_NEAR(det, 1.0, 1e-12);
		ExpectNear(Recompose(d), m, 1e-12);
	}

	/* One axis collapsed: the other two still fix the whole rotation. */
	M_Matrix4 m = Identity();
	// With y collapsed, the x and z axes still fix the turn of 0.5 about z, and scale[1] comes
	// back as exactly 0.
	M_ScaleMatrix4(2, 0, 3, &m);
	M_RotateMatrix4XYZ(0, 0, 0.5, &m);
	M_Matrix4Decomp d;
	ASSERT_EQ(M_DecomposeMatrix4(&m, &d, nullptr), 0);
	EXPECT_EQ(d.scale[1], 0);
	EXPECT_NEAR(d.rotate[2], 0.5, 1e-15);
}

TEST_F(Matrix4Test, UndecomposableMatrices)
{
	// A zero (3, 3) element and a perspective term are both refused with 0x1108.
	M_Matrix4 zeroW = Identity();
	zeroW.mat[3][3] = 0;
	M_Matrix4 perspective = Identity();
	perspective.mat[2][3] = 0.01;
	for (const M_Matrix4 &m : {zeroW, perspective}) {
		M_Matrix4Decomp d;
		// 77 must be overwritten with 0 on failure, so the output is cleared rather than left as
		// it was.
		d.scale[0] = 77;
		int32_t failed = 0;
		EXPECT_EQ(M_DecomposeMatrix4(&m, &d, &failed), 0x1108);
		EXPECT_EQ(failed, 1);
		EXPECT_EQ(d.scale[0], 0.0);
		EXPECT_TRUE(messages.logged.empty());

		// Without the flag the failure is logged, at the same location as inversion failures.
		EXPECT_EQ(M_DecomposeMatrix4(&m, &d, nullptr), 0x1108);
		ExpectOneReport(kInvertLoc, "unable to decompose matrix.");
	}
}

// ---- quaternions --------------------------------------------------------------------------------

M_Quat AxisAngleQuat(double x, double y, double z, double angle)
{
	// Unit quaternion for a turn about the normalised axis: vector part axis * sin(angle / 2),
	// scalar cos(angle / 2) last. A zero axis would divide by zero, so the tests pass only nonzero
	// ones.
	const double n = std::sqrt(x * x + y * y + z * z), s = std::sin(angle / 2) / n;
	return M_Quat{x * s, y * s, z * s, std::cos(angle / 2)};
}

TEST_F(Matrix4Test, QuaternionMatrixMatchesAxisRotation)
{
	const M_Quat q = AxisAngleQuat(1, -2, 0.5, 1.3);
	M_Matrix4 m;
	ASSERT_EQ(M_QuatToMatrix4(&q, &m), 0);
	ExpectNear(m, AxisRotation(1, -2, 0.5, 1.3), 1e-15);
	/* Non-unit quaternions are normalised by the 2 / |q|^2 factor. */
	const M_Quat scaled{q.x * 3, q.y * 3, q.z * 3, q.w * 3};
	ASSERT_EQ(M_QuatToMatrix4(&scaled, &m), 0);
	ExpectNear(m, AxisRotation(1, -2, 0.5, 1.3), 1e-15);
}

TEST_F(Matrix4Test, MatrixToQuaternionCoversEveryBranch)
{
	/* Positive trace, then half turns about x, y and z (largest diagonal element in each place),
	 * and a general rotation of more than a half turn's worth of trace. */
	const M_Matrix4 cases[] = {
		AxisRotation(0.3, 0.2, 1, 0.7), AxisRotation(1, 0, 0, kPi), AxisRotation(0, 1, 0, kPi),
		AxisRotation(0, 0, 1, kPi),     AxisRotation(1, 2, 3, 2.9), AxisRotation(-3, 1, 0.2, 3.0),
	};
	for (const M_Matrix4 &m : cases) {
		M_Quat q;
		// Norm 1 within 1e-14; q and -q give the same matrix, so only the rebuilt matrix is
		// compared, not q itself.
		ASSERT_EQ(M_Matrix4ToQuat(&m, &q), 0);
		EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-14);
		M_Matrix4 back;
		ASSERT_EQ(M_QuatToMatrix4(&q, &back), 0);
		ExpectNear(back, m, 1e-14);
	}
}

TEST_F(Matrix4Test, SlerpFollowsTheShorterArc)
{
	const M_Quat a = AxisAngleQuat(0, 0, 1, 0.2), b = AxisAngleQuat(0, 0, 1, 1.4);
	M_Quat q;
	// Both rotations are about z, so the angle at t is 0.2 + t * 1.2: 0.5 at t = 0.25 and 1.4 at t
	// = 1, read back as twice atan2(z, w).
	ASSERT_EQ(M_Slerp(&a, &b, 0.0, &q), 0);
	EXPECT_NEAR(q.w, a.w, 1e-15);
	ASSERT_EQ(M_Slerp(&a, &b, 0.25, &q), 0);
	EXPECT_NEAR(2 * std::atan2(q.z, q.w), 0.5, 1e-14);
	ASSERT_EQ(M_Slerp(&a, &b, 1.0, &q), 0);
	EXPECT_NEAR(2 * std::atan2(q.z, q.w), 1.4, 1e-14);

	/* -b is the same rotation: the path must not go the long way round. */
	const M_Quat negB{-b.x, -b.y, -b.z, -b.w};
	// Halfway between 0.2 and the same rotation as 1.4 must be a turn of 0.8 about z; the long
	// path would end elsewhere. Matrices are compared because the sign of q may differ.
	ASSERT_EQ(M_Slerp(&a, &negB, 0.5, &q), 0);
	M_Matrix4 m;
	M_QuatToMatrix4(&q, &m);
	ExpectNear(m, AxisRotation(0, 0, 1, 0.8), 1e-14);

	/* Equal and nearly equal rotations stay finite and unit length; inputs are normalised. */
	const M_Quat twiceA{a.x * 2, a.y * 2, a.z * 2, a.w * 2};
	// a and twiceA are the same rotation, so the result must be a again, finite and of unit
	// length.
	ASSERT_EQ(M_Slerp(&a, &twiceA, 0.5, &q), 0);
	EXPECT_NEAR(q.z, a.z, 1e-15);
	EXPECT_NEAR(q.w, a.w, 1e-15);
}

// ---- normals, embedding, transforms --------------------------------------------------------------

TEST_F(Matrix4Test, NormalMatrixKeepsNormalsPerpendicular)
{
	M_Matrix4 m = Identity();
	M_ScaleMatrix4(1, 4, 0.5, &m);
	M_RotateMatrix4XYZ(0.3, 0.6, -0.2, &m);
	M_TranslateMatrix4(3, 0, -2, &m);
	M_Matrix4 normal;
	ASSERT_EQ(M_CalcNormalMatrix4(&m, &normal), 0);
	/* A tangent t of the plane x + y + z = 0 and its normal n: after the transform, t' . n' = 0. */
	const M_Vector4 t = Apply(m, 1, -1, 0, 0), n = Apply(normal, 1, 1, 1, 0);
	// Both vectors are directions, so w = 0 keeps the translation out of them.
	EXPECT_NEAR(t.x * n.x + t.y * n.y + t.z * n.z, 0.0, 1e-12);

	/* A flattened matrix still gives the normal's direction (the cofactor matrix). */
	M_Matrix4 flat = Identity();
	M_ScaleMatrix4(2, 3, 0, &flat);
	int32_t singular = 0;
	// Scale (2, 3, 0) is singular: 0x1107, the flag set and the cofactor matrix as output, which
	// still maps +z to a positive multiple of +z with exact zeros elsewhere.
	EXPECT_EQ(M_CalcNormalMatrix4Quiet(&flat, &normal, &singular), 0x1107);
	EXPECT_EQ(singular, 1);
	const M_Vector4 up = Apply(normal, 0, 0, 1, 0);
	EXPECT_EQ(up.x, 0.0);
	EXPECT_EQ(up.y, 0.0);
	EXPECT_GT(up.z, 0.0);
	EXPECT_TRUE(messages.logged.empty());
	// The reporting form logs at 0x33, a location of its own.
	EXPECT_EQ(M_CalcNormalMatrix4(&flat, &normal), 0x1107);
	ExpectOneReport(VT_LOC(VT_PkgM, 0x33), "unable to invert matrix.");
}

TEST_F(Matrix4Test, EmbeddedTwoDTransformActsOnThePlane)
{
	M_Matrix3 m3 = {{{2, 0.5, 0.001}, {-1, 3, 0.002}, {10, 20, 1.5}}};
	M_Matrix4 m4;
	// The 2-D point (4, -7) and the 3-D point (4, -7, 5) must land on the same x and y, so the
	// embedded matrix acts on x and y as the 3x3 does, perspective included, while (2, 2) is set
	// to 1.
	ASSERT_EQ(M_Matrix3ToMatrix4(&m3, &m4), 0);
	M_FloatPoint p2{4, -7};
	ASSERT_EQ(M_TransformFloatPoints(&m3, 1, &p2), 0);
	const M_Vector3 p{4, -7, 5};
	M_Vector3 q;
	ASSERT_EQ(M_TransformVector3(&m4, &p, &q), 0);
	EXPECT_NEAR(q.x, p2.h, 1e-12);
	EXPECT_NEAR(q.y, p2.v, 1e-12);
	EXPECT_EQ(m4.mat[2][2], 1.0);

	M_Matrix3 scale = {{{3, 0, 0}, {0, 12, 0}, {0, 0, 1}}};
	// The uniform form sets (2, 2) from the x and y scales: 3 and 12 give 6, which is sqrt(3 *
	// 12).
	ASSERT_EQ(M_Matrix3ToMatrix4Uniform(&scale, &m4), 0);
	EXPECT_DOUBLE_EQ(m4.mat[2][2], 6.0);
}

TEST_F(Matrix4Test, TransformsWithAndWithoutDivide)
{
	M_Matrix4 m = Identity();
	M_TranslateMatrix4(1, 2, 3, &m);
	m.mat[2][3] = 0.5; /* w = 1 + z / 2 */
	const M_Vector4 in{2, 4, 2, 1};
	M_Vector4 out;
	// Without the divide, x = 2 + 1 = 3 and w = 1 + 2 / 2 = 2; with it every component is divided
	// by w, giving (1.5, 3, 2.5, 1).
	ASSERT_EQ(M_TransformVector4NoDivide(&m, &in, &out), 0);
	EXPECT_DOUBLE_EQ(out.x, 3);
	EXPECT_DOUBLE_EQ(out.w, 2);
	ASSERT_EQ(M_TransformVector4(&m, &in, &out), 0);
	EXPECT_DOUBLE_EQ(out.x, 1.5);
	EXPECT_DOUBLE_EQ(out.y, 3);
	EXPECT_DOUBLE_EQ(out.z, 2.5);
	EXPECT_DOUBLE_EQ(out.w, 1);

	/* On the eye plane w = 0: the result stays undivided rather than infinite. */
	const M_Vector4 atEye{1, 1, -2, 1};
	// z = -2 makes w = 1 - 1 = 0, and the result keeps x = 1 + 1 = 2 undivided with w = 0.
	ASSERT_EQ(M_TransformVector4(&m, &atEye, &out), 0);
	EXPECT_DOUBLE_EQ(out.x, 2);
	EXPECT_EQ(out.w, 0);

	M_Vector3 points[2] = {{2, 4, 2}, {0, 0, 0}};
	// In place over two points: (2, 4, 2) gets z = 5 / 2, and the origin moves to (1, 2, 3) with w
	// = 1.
	ASSERT_EQ(M_Transform3DFloatPoints(&m, 2, points, points), 0);
	EXPECT_DOUBLE_EQ(points[0].z, 2.5);
	EXPECT_DOUBLE_EQ(points[1].x, 1);

	/* 2-D points lie on z = 0; a perspective term in x gives them w = 1 + h / 4. */
	m.mat[0][3] = 0.25;
	M_FloatPoint flat[2] = {{2, 4}, {-4, 1}};
	// (2, 4) has w = 1 + 2 / 4 = 1.5, giving (3, 6) / 1.5; (-4, 1) has w = 0 and keeps (-3, 3).
	ASSERT_EQ(M_3DTransform2DPoints(&m, 2, flat, flat), 0);
	EXPECT_DOUBLE_EQ(flat[0].h, 3.0 / 1.5);
	EXPECT_DOUBLE_EQ(flat[0].v, 6.0 / 1.5);
	EXPECT_DOUBLE_EQ(flat[1].h, -3.0); /* w = 0: undivided */
	EXPECT_DOUBLE_EQ(flat[1].v, 3.0);
}

// ---- planes and lines ----------------------------------------------------------------------------

TEST_F(Matrix4Test, PlaneThroughPoints)
{
	const M_Vector3 a{1, 0, 2}, b{0, 1, 2}, c{0, 0, 2};
	M_Vector4 plane;
	// c, a, b in that order give the normal +z, so the plane is z - 2 = 0.
	ASSERT_EQ(M_GetPlaneEquation(&c, &a, &b, &plane), 0);
	EXPECT_DOUBLE_EQ(plane.z, 1);
	EXPECT_DOUBLE_EQ(plane.w, -2);

	const M_Vector3 p0{1, 2, 3}, p1{4, -1, 0.5}, p2{-2, 5, 1};
	ASSERT_EQ(M_GetPlaneEquation(&p0, &p1, &p2, &plane), 0);
	for (const M_Vector3 &p : {p0, p1, p2})
		EXPECT_NEAR(plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w, 0, 1e-14);

	const M_Vector3 normal{0, 0, -5};
	// The normal (0, 0, -5) is scaled to length 1, giving -z + 2 = 0 through a.
	ASSERT_EQ(M_GetPlaneEquation2(&a, &normal, &plane), 0);
	EXPECT_DOUBLE_EQ(plane.z, -1);
	EXPECT_DOUBLE_EQ(plane.w, 2);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(Matrix4Test, DegeneratePlanesHaveNoNormal)
{
	const M_Vector3 p0{1, 1, 1}, p1{2, 2, 2}, p2{3, 3, 3}, zero{0, 0, 0};
	M_Vector4 plane{9, 9, 9, 9};
	// Collinear points leave no normal: 0x1109, the plane zeroed and one report at 0x2E; a zero
	// normal fails the same way.
	EXPECT_EQ(M_GetPlaneEquation(&p0, &p1, &p2, &plane), 0x1109);
	EXPECT_EQ(plane.x, 0);
	EXPECT_EQ(plane.w, 0);
	ExpectOneReport(VT_LOC(VT_PkgM, 0x2E), "unable to calculate normal vector.");
	EXPECT_EQ(M_GetPlaneEquation2(&p0, &zero, &plane), 0x1109);
	ExpectOneReport(VT_LOC(VT_PkgM, 0x2E), "unable to calculate normal vector.");
}

TEST_F(Matrix4Test, RayMeetsPlane)
{
	const M_Vector4 plane{0, 0, 1, -10}; /* z = 10 */
	const M_Vector3 origin{1, 2, 0};
	struct Case {
		M_Vector3 direction;
		double t;
		M_Vector3 hit;
	};
	// With plane z - 10 = 0 and origin z of 0, t is 10 / direction.z in units of the unnormalised
	// direction: (1, 1, 2) gives t = 5 and the hit (6, 7, 10), and (0, 0, -4) gives -2.5.
	const Case cases[] = {
		{{0, 0, 1}, 10, {1, 2, 10}},
		{{1, 1, 2}, 5, {6, 7, 10}},
		{{0, 0, -4}, -2.5, {1, 2, 10}}, /* behind the origin: t negative */
	};
	for (const Case &c : cases) {
		double t;
		M_Vector3 hit;
		ASSERT_EQ(M_RayIntersectPlane(&plane, &origin, &c.direction, &t, &hit), 0);
		EXPECT_DOUBLE_EQ(t, c.t);
		EXPECT_DOUBLE_EQ(hit.x, c.hit.x);
		EXPECT_DOUBLE_EQ(hit.y, c.hit.y);
		EXPECT_DOUBLE_EQ(hit.z, c.hit.z);
	}
	const M_Vector3 parallel{1, -1, 0};
	double t = 5;
	M_Vector3 hit{5, 5, 5};
	// A direction with no z component never meets the plane: 0x110A, t and the hit zeroed, and a
	// report at 0x2F.
	EXPECT_EQ(M_RayIntersectPlane(&plane, &origin, &parallel, &t, &hit), 0x110A);
	EXPECT_EQ(t, 0);
	EXPECT_EQ(hit.z, 0);
	ExpectOneReport(VT_LOC(VT_PkgM, 0x2F), "unable to intersect plane.");
}

TEST_F(Matrix4Test, LineClippedToThePositiveSide)
{
	const M_Vector4 near{0, 0, 1, -1}; /* keep z >= 1 */
	struct Case {
		const char *name;
		M_Vector3 p0, p1;
		int32_t visible;
		M_Vector3 c0, c1;
	};
	// In first behind, z runs from -1 to 3 and reaches 1 halfway, at (2, 1, 1), which replaces the
	// hidden end. A wholly hidden line is invisible with both ends untouched; a line that only
	// touches the plane collapses to the touching point.
	const Case cases[] = {
		{"in front", {0, 0, 2}, {4, 0, 5}, 1, {0, 0, 2}, {4, 0, 5}},
		{"behind", {0, 0, 0}, {4, 0, -5}, 0, {0, 0, 0}, {4, 0, -5}},
		{"first behind", {0, 0, -1}, {4, 2, 3}, 1, {2, 1, 1}, {4, 2, 3}},
		{"second behind", {4, 2, 3}, {0, 0, -1}, 1, {4, 2, 3}, {2, 1, 1}},
		{"touching", {0, 0, 1}, {0, 0, -3}, 1, {0, 0, 1}, {0, 0, 1}},
	};
	for (const Case &c : cases) {
		M_Vector3 p0 = c.p0, p1 = c.p1;
		int32_t visible = -1;
		ASSERT_EQ(M_Clip3DLine(&near, &p0, &p1, &visible), 0) << c.name;
		EXPECT_EQ(visible, c.visible) << c.name;
		// Checks both returned ends against their expected points.
		for (const auto &[got, want] : {std::pair{p0, c.c0}, std::pair{p1, c.c1}}) {
			EXPECT_DOUBLE_EQ(got.x, want.x) << c.name;
			EXPECT_DOUBLE_EQ(got.y, want.y) << c.name;
			EXPECT_DOUBLE_EQ(got.z, want.z) << c.name;
		}
	}
}

// ---- bad arguments -------------------------------------------------------------------------------

TEST_F(Matrix4Test, NullArgumentsAreRefusedAndReported)
{
	M_Matrix4 m = kDense;
	const M_Matrix4 kept = m;
	M_Vector3 v{1, 2, 3};
	M_Vector4 v4{1, 2, 3, 1};
	M_Quat q{0, 0, 0, 1};
	M_Matrix4Decomp d{};
	int32_t flag = 7;
	double x = 7;
	// Each call has one null pointer or a negative count; each must return VT_ErrBadParam and log
	// one report at 0x30 naming the function, so the name in each entry must match its call.
	const std::pair<const char *, std::function<ErrCode()>> calls[] = {
		{"M_IdentityMatrix4", [&] { return M_IdentityMatrix4(nullptr); }},
		{"M_EqualMatrix4", [&] { return M_EqualMatrix4(&m, nullptr, &flag); }},
		{"M_ConcatMatrix4", [&] { return M_ConcatMatrix4(&m, &m, nullptr); }},
		{"M_GetMatrix4Determinant", [&] { return M_GetMatrix4Determinant(&m, nullptr); }},
		{"M_InverseMatrix4Quiet", [&] { return M_InverseMatrix4Quiet(nullptr, &m, &flag); }},
		{"M_InverseMatrix4", [&] { return M_InverseMatrix4(&m, nullptr); }},
		{"M_RotateMatrix4XYZ", [&] { return M_RotateMatrix4XYZ(1, 2, 3, nullptr); }},
		{"M_GetOrderedXYZRotationFromMatrix", [&] { return M_GetOrderedXYZRotationFromMatrix(&m, &x, nullptr, &x); }},
		{"M_DecomposeMatrix4", [&] { return M_DecomposeMatrix4(nullptr, &d, &flag); }},
		{"M_QuatToMatrix4", [&] { return M_QuatToMatrix4(nullptr, &m); }},
		{"M_Slerp", [&] { return M_Slerp(&q, nullptr, 0.5, &q); }},
		{"M_TransformVector4", [&] { return M_TransformVector4(&m, nullptr, &v4); }},
		{"M_Transform3DFloatPoints", [&] { return M_Transform3DFloatPoints(&m, -1, &v, &v); }},
		{"M_Transform3DFloatPoints", [&] { return M_Transform3DFloatPoints(&m, 2, nullptr, &v); }},
		{"M_RayIntersectPlane", [&] { return M_RayIntersectPlane(&v4, &v, nullptr, &x, &v); }},
		{"M_Clip3DLine", [&] { return M_Clip3DLine(&v4, &v, &v, nullptr); }},
	};
	for (const auto &[name, call] : calls) {
		EXPECT_EQ(call(), VT_ErrBadParam) << name;
		ASSERT_EQ(messages.logged.size(), 1u) << name;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgM, 0x30));
		EXPECT_THAT(messages.logged[0].text, HasSubstr(std::string(name) + " -- a bad parameter was passed."));
		messages.Clear();
	}
	// Refused calls write none of their outputs.
	ExpectNear(m, kept, 0.0);
	EXPECT_EQ(flag, 7);
	EXPECT_EQ(x, 7);
	EXPECT_EQ(v.x, 1);

	/* Counts of zero need no array. */
	EXPECT_EQ(M_Transform3DFloatPoints(&m, 0, nullptr, nullptr), 0);
	/* A zero quaternion is not a rotation: refused, with the identity as output. */
	const M_Quat zero{0, 0, 0, 0};
	EXPECT_EQ(M_QuatToMatrix4(&zero, &m), VT_ErrBadParam);
	ExpectNear(m, Identity(), 0.0);
	// Slerp from a zero quaternion is refused too, and q's w is still 1 afterwards.
	EXPECT_EQ(M_Slerp(&zero, &q, 0.5, &q), VT_ErrBadParam);
	EXPECT_EQ(q.w, 1.0);
}

} // namespace
