/*
 * Gives M_Matrix4 and M_Matrix3 member functions that mostly forward to the C-style M_ functions
 * with this as the matrix, plus element-wise helpers defined here. The void wrappers drop the
 * codes those calls return; members returning ErrCode pass the code on. In-place forms pass this
 * as both input and output. Invert and InvertQuiet go through a temporary, so a failed inversion
 * leaves the matrix as it was.
 */
#include "M/indep/Mp_Matrix.h"

namespace {

bool ValidArray(int32_t count, const void *points)
{
	// A count of 0 accepts a null array; a negative count never passes.
	return count >= 0 && (count == 0 || points != nullptr);
}

/* Applies op to every element pair of two equally shaped matrices. */
template <typename Matrix, typename Op>
void EachElement(Matrix &m, const Matrix &b, Op op)
{
	// n is the row count of mat: 4 for M_Matrix4 and 3 for M_Matrix3. The loop assumes mat is
	// square.
	constexpr int n = sizeof(m.mat) / sizeof(m.mat[0]);
	for (int r = 0; r < n; ++r)
		for (int c = 0; c < n; ++c)
			m.mat[r][c] = op(m.mat[r][c], b.mat[r][c]);
}

template <typename Matrix>
bool AllZero(const Matrix &m)
{
	constexpr int n = sizeof(m.mat) / sizeof(m.mat[0]);
	for (int r = 0; r < n; ++r)
		for (int c = 0; c < n; ++c)
			if (m.mat[r][c] != 0.0)
				return false;
	return true;
}

double Plus(double a, double b)
{
	return a + b;
}

double Minus(double a, double b)
{
	return a - b;
}

/* (x, y, w) x m, not divided. */
M_Vector3 Multiply(const M_Matrix3 &m, const M_Vector3 &p)
{
	return M_Vector3{p.x * m.mat[0][0] + p.y * m.mat[1][0] + p.z * m.mat[2][0],
	                 p.x * m.mat[0][1] + p.y * m.mat[1][1] + p.z * m.mat[2][1],
	                 p.x * m.mat[0][2] + p.y * m.mat[1][2] + p.z * m.mat[2][2]};
}

} // namespace

/* ---- M_Matrix4 --------------------------------------------------------------------------------- */

void M_Matrix4::SetIdentity()
{
	M_IdentityMatrix4(this);
}

void M_Matrix4::SetZero()
{
	M_ZeroMatrix4(this);
}

void M_Matrix4::SetCOB(const M_Vector4 &u, const M_Vector4 &v, const M_Vector4 &w)
{
	M_SetMatrix4CoB(&u, &v, &w, this);
}

void M_Matrix4::Translate(double x, double y, double z)
{
	M_TranslateMatrix4(x, y, z, this);
}

void M_Matrix4::RotateXYZ(double x, double y, double z)
{
	M_RotateMatrix4XYZ(x, y, z, this);
}

void M_Matrix4::RotateAxis(double x, double y, double z, double angle)
{
	M_RotateMatrix4(x, y, z, angle, this);
}

void M_Matrix4::Scale(double x, double y, double z)
{
	M_ScaleMatrix4(x, y, z, this);
}

ErrCode M_Matrix4::Invert()
{
	M_Matrix4 inverse;
	// The inverse goes into a temporary because a failed M_InverseMatrix4 still fills its output,
	// with the adjugate. The failure is also reported.
	const ErrCode err = M_InverseMatrix4(this, &inverse);
	if (err == VT_ErrNone)
		*this = inverse;
	return err;
}

bool M_Matrix4::InvertQuiet()
{
	M_Matrix4 inverse;
	// Like Invert but without the report. Since this is never null, false means the matrix was
	// singular.
	if (M_InverseMatrix4Quiet(this, &inverse, nullptr) != VT_ErrNone)
		return false;
	*this = inverse;
	return true;
}

ErrCode M_Matrix4::TransformPoints(int32_t count, M_Vector4 *points) const
{
	if (!ValidArray(count, points))
		return Mp_MatrixBadParam("M_Matrix4::TransformPoints");
	// Points keep the w the product gives, with no divide, and each is replaced in place.
	for (int32_t i = 0; i < count; ++i)
		M_TransformVector4NoDivide(this, &points[i], &points[i]);
	return VT_ErrNone;
}

void M_Matrix4::TransformPoint(M_Vector4 &point) const
{
	M_TransformVector4NoDivide(this, &point, &point);
}

double M_Matrix4::Determinant() const
{
	double det = 0.0;
	M_GetMatrix4Determinant(this, &det);
	return det;
}

ErrCode M_Matrix4::Decompose(M_Matrix4Decomp &decomp) const
{
	return M_DecomposeMatrix4(this, &decomp, nullptr);
}

M_Matrix4 &M_Matrix4::operator*=(const M_Matrix4 &b)
{
	// this = this × b, so in the row-vector convention b applies after the current transform.
	M_ConcatMatrix4(this, &b, this);
	return *this;
}

bool M_Matrix4::operator==(const M_Matrix4 &b) const
{
	int32_t equal = 0;
	// Exact element comparison with no tolerance.
	M_EqualMatrix4(this, &b, &equal);
	return equal != 0;
}

bool M_Matrix4::operator!=(const M_Matrix4 &b) const
{
	return !(*this == b);
}

M_Matrix4 &M_Matrix4::operator=(const M_Matrix3 &m3)
{
	// Embeds the 2D matrix with a z scale of 1.
	M_Matrix3ToMatrix4(&m3, this);
	return *this;
}

void M_Matrix4::Transpose()
{
	M_TransposeMatrix4(this, this);
}

ErrCode M_Matrix4::Project(double distance)
{
	// Zero is rejected because the projection stores 1 / distance.
	if (!(distance != 0.0))
		return Mp_MatrixBadParam("M_Matrix4::Project");
	M_Matrix4 projection;
	M_IdentityMatrix4(&projection);
	// Appends a step that keeps x, y and z and sets w' = w + z / distance. With distance 10, a
	// point whose transformed z is 10 gets w = 2, so dividing halves its x and y.
	projection.mat[2][3] = 1.0 / distance;
	return M_ConcatMatrix4(this, &projection, this);
}

M_Matrix4 &M_Matrix4::operator+=(const M_Matrix4 &b)
{
	EachElement(*this, b, Plus);
	return *this;
}

M_Matrix4 &M_Matrix4::operator-=(const M_Matrix4 &b)
{
	EachElement(*this, b, Minus);
	return *this;
}

bool M_Matrix4::IsZero() const
{
	return AllZero(*this);
}

bool M_Matrix4::TransformPointAndDivide(M_Vector4 &point) const
{
	// M_TransformVector4 leaves w at 0 when it cannot divide and sets it to 1 otherwise, so the
	// result tells whether the point was divided.
	M_TransformVector4(this, &point, &point);
	return point.w != 0.0;
}

ErrCode M_Matrix4::TransformPointsAndDivide(int32_t count, M_Vector4 *points) const
{
	if (!ValidArray(count, points))
		return Mp_MatrixBadParam("M_Matrix4::TransformPointsAndDivide");
	// Points whose w comes out 0 are left undivided, and this is not flagged.
	for (int32_t i = 0; i < count; ++i)
		M_TransformVector4(this, &points[i], &points[i]);
	return VT_ErrNone;
}

void M_Matrix4::TransformPointAndDivideFast(M_Vector4 &point) const
{
	// Requires a nonzero resulting w. One reciprocal is computed and multiplied into the three
	// coordinates instead of three divisions.
	M_TransformVector4NoDivide(this, &point, &point);
	const double reciprocal = 1.0 / point.w;
	point.x *= reciprocal;
	point.y *= reciprocal;
	point.z *= reciprocal;
	point.w = 1.0;
}

ErrCode M_Matrix4::TransformPointsAndDivideFast(int32_t count, M_Vector4 *points) const
{
	if (!ValidArray(count, points))
		return Mp_MatrixBadParam("M_Matrix4::TransformPointsAndDivideFast");
	for (int32_t i = 0; i < count; ++i)
		TransformPointAndDivideFast(points[i]);
	return VT_ErrNone;
}

/* ---- M_Matrix3 --------------------------------------------------------------------------------- */

void M_Matrix3::SetIdentity()
{
	M_SetIdentityMatrix(this);
}

void M_Matrix3::SetZero()
{
	*this = M_Matrix3{};
}

void M_Matrix3::Translate(double x, double y)
{
	M_TranslateMatrix(x, y, this);
}

void M_Matrix3::Rotate(double angle)
{
	M_RotateMatrix(angle, this);
}

void M_Matrix3::Rotate(double angle, double x, double y)
{
	// The order is translate by (-x, -y), rotate, then translate by (x, y), so (x, y) is the pivot
	// when each call appends its step.
	M_TranslateMatrix(-x, -y, this);
	M_RotateMatrix(angle, this);
	M_TranslateMatrix(x, y, this);
}

void M_Matrix3::Scale(double x, double y)
{
	M_ScaleMatrix(x, y, this);
}

void M_Matrix3::Scale(double x, double y, double xOrigin, double yOrigin)
{
	// The same three-step order as the pivoted Rotate, around (xOrigin, yOrigin).
	M_TranslateMatrix(-xOrigin, -yOrigin, this);
	M_ScaleMatrix(x, y, this);
	M_TranslateMatrix(xOrigin, yOrigin, this);
}

ErrCode M_Matrix3::Invert()
{
	M_Matrix3 inverse;
	// A temporary, so that only a successful inverse replaces this.
	const ErrCode err = M_InverseMatrix(this, &inverse);
	if (err == VT_ErrNone)
		*this = inverse;
	return err;
}

bool M_Matrix3::InvertQuiet()
{
	M_Matrix3 inverse;
	if (M_InverseMatrixQuiet(this, &inverse, nullptr) != VT_ErrNone)
		return false;
	*this = inverse;
	return true;
}

ErrCode M_Matrix3::TransformPoints(int32_t count, M_Vector3 *points) const
{
	if (!ValidArray(count, points))
		return Mp_MatrixBadParam("M_Matrix3::TransformPoints");
	for (int32_t i = 0; i < count; ++i)
		points[i] = Multiply(*this, points[i]);
	return VT_ErrNone;
}

ErrCode M_Matrix3::TransformPoints(int32_t count, M_Point *points) const
{
	return M_TransformPoints(this, count, points);
}

ErrCode M_Matrix3::TransformPoints(int32_t count, M_FixedPoint *points) const
{
	return M_TransformFixPoints(this, count, points);
}

ErrCode M_Matrix3::TransformPoints(int32_t count, M_FloatPoint *points) const
{
	return M_TransformFloatPoints(this, count, points);
}

void M_Matrix3::TransformPoint(M_Vector3 &point) const
{
	point = Multiply(*this, point);
}

void M_Matrix3::TransformPoint(M_FloatPoint &point) const
{
	M_TransformFloatPoints(this, 1, &point);
}

void M_Matrix3::TransformRect(const M_Rect &rect, M_FloatPoint corners[4], bool *isRect) const
{
	int32_t keeps = 0;
	// keeps receives whether the transformed rect is still a rect; isRect may be null.
	M_TransformFloatRect(this, &rect, corners, &keeps);
	if (isRect)
		*isRect = keeps != 0;
}

void M_Matrix3::TransformRect(const M_FixedRect &rect, M_FixedPoint corners[4], bool *isRect) const
{
	int32_t keeps = 0;
	M_TransformRect(this, &rect, corners, &keeps);
	if (isRect)
		*isRect = keeps != 0;
}

int32_t M_Matrix3::GetType() const
{
	// type starts as M_MatrixTypeIdentity, which is what is returned unless the call writes it.
	int32_t type = M_MatrixTypeIdentity;
	M_GetMatrixType(this, &type);
	return type;
}

M_Matrix3 &M_Matrix3::operator*=(const M_Matrix3 &b)
{
	M_ConcatMatrix(this, &b, this);
	return *this;
}

bool M_Matrix3::operator==(const M_Matrix3 &b) const
{
	int32_t equal = 0;
	M_EqualMatrix(this, &b, &equal);
	return equal != 0;
}

bool M_Matrix3::operator!=(const M_Matrix3 &b) const
{
	return !(*this == b);
}

M_Matrix3 &M_Matrix3::operator=(const M_FixMatrix3 &fixed)
{
	M_Fix2FloatMatrix(&fixed, this);
	return *this;
}

void M_Matrix3::Transpose()
{
	// In place, swapping each pair above the diagonal once.
	for (int r = 0; r < 3; ++r)
		for (int c = r + 1; c < 3; ++c) {
			const double t = mat[r][c];
			mat[r][c] = mat[c][r];
			mat[c][r] = t;
		}
}

double M_Matrix3::Determinant() const
{
	M_Matrix3 adjugate;
	double det;
	Mp_Matrix3Adjugate(*this, adjugate, det);
	return det;
}

void M_Matrix3::Adjoint()
{
	double det;
	// Replaces the matrix with its adjugate, not divided by the determinant, which is discarded.
	Mp_Matrix3Adjugate(*this, *this, det);
}

M_Matrix3 &M_Matrix3::operator+=(const M_Matrix3 &b)
{
	EachElement(*this, b, Plus);
	return *this;
}

M_Matrix3 &M_Matrix3::operator-=(const M_Matrix3 &b)
{
	EachElement(*this, b, Minus);
	return *this;
}

void M_Matrix3::AssignFromByDroppingZ(const M_Matrix4 &m4)
{
	// Drops row and column 2, the reverse of M_Matrix3ToMatrix4, which places the 2D w at index 3.
	AssignFromByDroppingIndices(m4, 2, 2);
}

ErrCode M_Matrix3::AssignFromByDroppingIndices(const M_Matrix4 &m4, int32_t row, int32_t column)
{
	// row and column are the 4x4 indices to drop and must be 0-3.
	if (row < 0 || row > 3 || column < 0 || column > 3)
		return Mp_MatrixBadParam("M_Matrix3::AssignFromByDroppingIndices");
	M_Matrix3 r;
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			r.mat[i][j] = m4.mat[i < row ? i : i + 1][j < column ? j : j + 1];
	*this = r;
	return VT_ErrNone;
}

bool M_Matrix3::IsZero() const
{
	return AllZero(*this);
}

bool M_Matrix3::TransformPointAndDivide(M_Vector3 &point) const
{
	point = Multiply(*this, point);
	// A zero z leaves the point multiplied but not divided, and false is returned.
	if (point.z == 0.0)
		return false;
	point.x /= point.z;
	point.y /= point.z;
	point.z = 1.0;
	return true;
}

ErrCode M_Matrix3::TransformPointsAndDivide(int32_t count, M_Vector3 *points) const
{
	if (!ValidArray(count, points))
		return Mp_MatrixBadParam("M_Matrix3::TransformPointsAndDivide");
	// Per-point false results are ignored, so a point with z 0 stays undivided.
	for (int32_t i = 0; i < count; ++i)
		TransformPointAndDivide(points[i]);
	return VT_ErrNone;
}
