/*
 * Implements 4x4 matrix arithmetic in a row-vector convention: a point is multiplied as p × M, so
 * translation sits in row 3, perspective terms in column 3, and p × (A × B) applies A first. Each
 * exported M_ function checks its pointers, answers Mp_MatrixBadParam for a null one, and hands
 * the arithmetic to helpers in the anonymous namespace. Inversion and the determinant share the
 * cofactor expansion in Adjugate; translate, scale and the rotations post-multiply the given
 * matrix. Decomposition runs a Gram-Schmidt pass and reads the rotation back with ExtractXYZ. The
 * plain inverse and normal-matrix calls, and decompose without a failed flag, report failures
 * through Mp_ReportMatrixError, while the Quiet variants only return the code.
 */
#include "M/indep/Mp_Matrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kInvertText = "unable to invert matrix.";
constexpr const char *kDecomposeText = "unable to decompose matrix.";

void SetIdentity(M_Matrix4 &m)
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			m.mat[r][c] = r == c ? 1.0 : 0.0;
}

/* m = m x R for a 3x3 R in the upper left (the rest of R being the identity): only columns 0-2
 * change. */
void AppendLinear(M_Matrix4 &m, const double (&R)[3][3])
{
	// Each row of m is a row vector times R. Its first three entries are saved first because every
	// new column reads all three old ones. Column 3 is never touched, matching R's implied column
	// (0, 0, 0, 1).
	for (int r = 0; r < 4; ++r) {
		const double x = m.mat[r][0], y = m.mat[r][1], z = m.mat[r][2];
		for (int c = 0; c < 3; ++c)
			m.mat[r][c] = x * R[0][c] + y * R[1][c] + z * R[2][c];
	}
}

/* The adjugate by cofactors, computed from the 2x2 minors of rows 0-1 and rows 2-3, and the
 * determinant as the expansion of row 0 by its cofactors. */
void Adjugate(const M_Matrix4 &m, M_Matrix4 &adj, double &det)
{
	const auto &a = m.mat;
	const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
	const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
	const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
	const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
	const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
	const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
	const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
	const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
	const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
	const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
	const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
	const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

	// b is built locally and copied to adj only at the end, so adj may be the same object as m.
	// Each entry combines one s minor with one c minor, and b is already transposed, so m × b =
	// det × identity. For the identity, s0 = c5 = 1 and every other minor is 0, giving b =
	// identity.
	M_Matrix4 b;
	b.mat[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
	b.mat[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
	b.mat[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
	b.mat[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
	b.mat[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
	b.mat[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
	b.mat[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
	b.mat[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
	b.mat[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
	b.mat[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
	b.mat[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
	b.mat[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
	b.mat[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
	b.mat[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
	b.mat[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
	b.mat[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;

	// Row 0 of m dotted with column 0 of the adjugate is the Laplace expansion along row 0,
	// reusing cofactors already computed.
	det = a[0][0] * b.mat[0][0] + a[0][1] * b.mat[1][0] + a[0][2] * b.mat[2][0] +
	      a[0][3] * b.mat[3][0];
	adj = b;
}

bool NearZero(double v)
{
	// An open interval: exactly ±M_MATRIX_EPSILON is not near zero, and neither is a NaN, since
	// both comparisons fail for it.
	return v > -M_MATRIX_EPSILON && v < M_MATRIX_EPSILON;
}

bool IsSingular(double det)
{
	return NearZero(det);
}

void Transpose(M_Matrix4 &m)
{
	// Swaps only the pairs above the diagonal, each once; visiting the full square would swap
	// every pair back.
	for (int r = 0; r < 4; ++r)
		for (int c = r + 1; c < 4; ++c)
			std::swap(m.mat[r][c], m.mat[c][r]);
}

/* The upper 3x3 of the row-vector rotation by angle about the unit axis (x, y, z). */
void AxisRotation(double x, double y, double z, double angle, double (&R)[3][3])
{
	// Needs a unit axis. The layout is the transpose of the column-vector form, so for the z axis
	// R is [[c, s, 0], [-s, c, 0], [0, 0, 1]] and the row (1, 0, 0) maps to (cos, sin, 0): a
	// positive angle turns x toward y.
	const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
	R[0][0] = t * x * x + c;
	R[0][1] = t * x * y + s * z;
	R[0][2] = t * x * z - s * y;
	R[1][0] = t * x * y - s * z;
	R[1][1] = t * y * y + c;
	R[1][2] = t * y * z + s * x;
	R[2][0] = t * x * z + s * y;
	R[2][1] = t * y * z - s * x;
	R[2][2] = t * z * z + c;
}

void RotateAboutAxis(double x, double y, double z, double angle, M_Matrix4 &m)
{
	// An axis shorter than M_MATRIX_EPSILON leaves m unchanged with no error. Any longer axis is
	// normalised, so its length does not affect the rotation.
	const double length = std::sqrt(x * x + y * y + z * z);
	if (length < M_MATRIX_EPSILON)
		return;
	double R[3][3];
	AxisRotation(x / length, y / length, z / length, angle, R);
	AppendLinear(m, R);
}

/* The ordered X-Y-Z angles of the rotation whose row-vector matrix has rows R[0..2]. */
void ExtractXYZ(const double (&R)[3][3], double &rx, double &ry, double &rz)
{
	// R[2][0] is sin(ry). Rounding can push it just past ±1, where asin would return NaN, hence
	// the clamp.
	const double s = std::clamp(R[2][0], -1.0, 1.0);
	ry = std::asin(s);
	const double c = std::cos(ry);
	// With cos(ry) near zero the x and z rotations can no longer be told apart, so rx is fixed at
	// 0 and the whole turn is read into rz from the top-left 2x2.
	if (NearZero(c)) {
		rx = 0.0;
		rz = std::atan2(R[0][1], R[1][1]);
	} else {
		// For the identity, R[2][0] = 0 gives ry = 0 and c = 1, and both atan2 calls read (0, 1),
		// so all three angles are 0.
		rx = std::atan2(-R[2][1] / c, R[2][2] / c);
		rz = std::atan2(-R[1][0] / c, R[0][0] / c);
	}
}

double Dot3(const double *a, const double *b)
{
	return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/* Divides row by its length unless that is 0; answers the length. */
double Normalise3(double *row)
{
	const double length = std::sqrt(Dot3(row, row));
	// A zero-length row is left as it is and 0 is returned; CompleteBasis later finds such rows by
	// that exact 0 scale.
	if (length != 0.0)
		for (int i = 0; i < 3; ++i)
			row[i] /= length;
	return length;
}

void SubtractScaled3(double *row, double factor, const double *other)
{
	for (int i = 0; i < 3; ++i)
		row[i] -= factor * other[i];
}

void Cross3(const double *a, const double *b, double *out)
{
	out[0] = a[1] * b[2] - a[2] * b[1];
	out[1] = a[2] * b[0] - a[0] * b[2];
	out[2] = a[0] * b[1] - a[1] * b[0];
}

/* A unit vector perpendicular to the unit vector v. */
void AnyPerpendicular(const double *v, double *out)
{
	// The cross product with the coordinate axis of v's smallest component stays well away from
	// zero. That component is at most 1/sqrt(3), so the cross product has length at least
	// sqrt(2/3) before normalising.
	int smallest = 0;
	for (int i = 1; i < 3; ++i)
		if (std::fabs(v[i]) < std::fabs(v[smallest]))
			smallest = i;
	double axis[3] = {0, 0, 0};
	axis[smallest] = 1.0;
	Cross3(v, axis, out);
	Normalise3(out);
}

/* Rows of zero scale (a layer collapsed to a line or a point) carry no direction. Fill them with
 * unit vectors that make the three rows a right-handed orthonormal basis, so that the rotation
 * stays a rotation; a zero scale multiplies them away again when the matrix is recomposed. */
void CompleteBasis(const double (&scale)[3], double (&rows)[3][3])
{
	// zeroRow ends as the last zero-scale row and keptRow as the last nonzero one. Each is read
	// only in the branch where it is the single such row.
	int zeros = 0, zeroRow = 0, keptRow = 0;
	for (int i = 0; i < 3; ++i) {
		if (scale[i] == 0.0) {
			++zeros;
			zeroRow = i;
		} else {
			keptRow = i;
		}
	}
	if (zeros == 3) {
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				rows[r][c] = r == c ? 1.0 : 0.0;
	} else if (zeros == 2) {
		// With one kept row, a perpendicular goes into the next row cyclically and their cross
		// product into the one after, so rows keptRow, keptRow+1 and keptRow+2 (mod 3) are
		// right-handed. With row 1 kept, row 2 gets the perpendicular and row 0 = row 1 × row 2.
		double *next = rows[(keptRow + 1) % 3];
		AnyPerpendicular(rows[keptRow], next);
		Cross3(rows[keptRow], next, rows[(keptRow + 2) % 3]);
	} else if (zeros == 1) {
		// With one zero row, it gets the cross product of the two rows after it in cyclic order,
		// e.g. row 1 = row 2 × row 0, which keeps the order right-handed.
		Cross3(rows[(zeroRow + 1) % 3], rows[(zeroRow + 2) % 3], rows[zeroRow]);
	}
}

/* The decomposition of a matrix known to be decomposable (element 15 nonzero, perspective column
 * empty after dividing by it). */
void Decompose(const M_Matrix4 &m, M_Matrix4Decomp &d)
{
	// Dividing by element 15 first removes the homogeneous scale; row 3 (4, 6, 8, 2) gives
	// translate (2, 3, 4).
	const double w = m.mat[3][3];
	double rows[3][3];
	for (int r = 0; r < 3; ++r) {
		for (int c = 0; c < 3; ++c)
			rows[r][c] = m.mat[r][c] / w;
		d.translate[r] = m.mat[3][r] / w;
	}

	// Gram-Schmidt in row order. Each scale is a row's length once the earlier rows' parts are
	// removed. Each shear is the dot product removed, taken against the already normalised earlier
	// row and not divided by any scale. For diag(2, 3, 4), scale is (2, 3, 4), every shear is 0
	// and every angle is 0.
	d.scale[0] = Normalise3(rows[0]);
	d.shear[0] = Dot3(rows[0], rows[1]);
	SubtractScaled3(rows[1], d.shear[0], rows[0]);
	d.scale[1] = Normalise3(rows[1]);
	d.shear[1] = Dot3(rows[0], rows[2]);
	SubtractScaled3(rows[2], d.shear[1], rows[0]);
	d.shear[2] = Dot3(rows[1], rows[2]);
	SubtractScaled3(rows[2], d.shear[2], rows[1]);
	d.scale[2] = Normalise3(rows[2]);
	// Must follow the last Normalise3 call, since it reads the exact zero scales those calls
	// returned.
	CompleteBasis(d.scale, rows);

	/* A mirroring matrix: make the rotation proper. Negating the rows negates every product
	 * row_i . row_j that defined a shear, so the shears change sign with the scales; the rows
	 * recomposed from the result are then the original ones. */
	double cross[3];
	Cross3(rows[1], rows[2], cross);
	// A negative triple product means a mirrored basis. For diag(-1, 1, 1) the scales start as (1,
	// 1, 1) and the product is -1, so the scales become (-1, -1, -1) and the rows diag(1, -1, -1),
	// which ExtractXYZ reads as rx = pi, ry = rz = 0.
	if (Dot3(rows[0], cross) < 0.0) {
		for (int i = 0; i < 3; ++i) {
			d.scale[i] = -d.scale[i];
			d.shear[i] = -d.shear[i];
			for (int c = 0; c < 3; ++c)
				rows[i][c] = -rows[i][c];
		}
	}
	ExtractXYZ(rows, d.rotate[0], d.rotate[1], d.rotate[2]);
}

} // namespace

ErrCode M_IdentityMatrix4(M_Matrix4 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_IdentityMatrix4");
	SetIdentity(*m);
	return VT_ErrNone;
}

ErrCode M_ZeroMatrix4(M_Matrix4 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_ZeroMatrix4");
	*m = M_Matrix4{};
	return VT_ErrNone;
}

ErrCode M_EqualMatrix4(const M_Matrix4 *a, const M_Matrix4 *b, int32_t *equal)
{
	if (!a || !b || !equal)
		return Mp_MatrixBadParam("M_EqualMatrix4");
	*equal = 1;
	// Exact comparison of every element with no tolerance. Because the test is !(a == b), a NaN
	// element makes two matrices unequal even when they are the same.
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			if (!(a->mat[r][c] == b->mat[r][c]))
				*equal = 0;
	return VT_ErrNone;
}

ErrCode M_SetMatrix4CoB(const M_Vector4 *u, const M_Vector4 *v, const M_Vector4 *w, M_Matrix4 *m)
{
	if (!u || !v || !w || !m)
		return Mp_MatrixBadParam("M_SetMatrix4CoB");
	// u, v and w become rows 0-2, so (1, 0, 0) maps to u's x, y, z. Their w components are
	// ignored, and column 3 and row 3 are zero except element 15 = 1, so there is no translation
	// or perspective.
	const M_Vector4 basis[3] = {*u, *v, *w};
	M_Matrix4 r{};
	for (int i = 0; i < 3; ++i) {
		r.mat[i][0] = basis[i].x;
		r.mat[i][1] = basis[i].y;
		r.mat[i][2] = basis[i].z;
	}
	r.mat[3][3] = 1.0;
	*m = r;
	return VT_ErrNone;
}

ErrCode M_ConcatMatrix4(const M_Matrix4 *a, const M_Matrix4 *b, M_Matrix4 *out)
{
	if (!a || !b || !out)
		return Mp_MatrixBadParam("M_ConcatMatrix4");
	// r = a × b is built in a local, so out may be a or b. operator*= and M_RotateMatrix4XYZPlus
	// pass the same matrix as a and out.
	M_Matrix4 r;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			r.mat[i][j] = a->mat[i][0] * b->mat[0][j] + a->mat[i][1] * b->mat[1][j] +
			              a->mat[i][2] * b->mat[2][j] + a->mat[i][3] * b->mat[3][j];
	*out = r;
	return VT_ErrNone;
}

ErrCode M_TransposeMatrix4(const M_Matrix4 *m, M_Matrix4 *out)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_TransposeMatrix4");
	// Copied first so out may be the same matrix as m.
	M_Matrix4 r = *m;
	Transpose(r);
	*out = r;
	return VT_ErrNone;
}

ErrCode M_GetMatrix4Determinant(const M_Matrix4 *m, double *det)
{
	if (!m || !det)
		return Mp_MatrixBadParam("M_GetMatrix4Determinant");
	M_Matrix4 adj;
	// The determinant comes from the same cofactor expansion as the inverse, and the adjugate is
	// discarded.
	Adjugate(*m, adj, *det);
	return VT_ErrNone;
}

ErrCode M_InverseMatrix4Quiet(const M_Matrix4 *m, M_Matrix4 *out, int32_t *singular)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_InverseMatrix4Quiet");
	double det;
	M_Matrix4 adj;
	Adjugate(*m, adj, det);
	// Singular means |det| < M_MATRIX_EPSILON, an absolute bound that does not depend on the size
	// of the entries.
	const bool isSingular = IsSingular(det);
	if (singular)
		*singular = isSingular;
	// On failure out receives the adjugate itself, not divided by det, and M_ErrMatrixInvert is
	// returned. The singular flag, if given, has already been set.
	if (isSingular) {
		*out = adj;
		return M_ErrMatrixInvert;
	}
	// adj is complete before out is written, so out may be m.
	const double scale = 1.0 / det;
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			out->mat[r][c] = adj.mat[r][c] * scale;
	return VT_ErrNone;
}

ErrCode M_InverseMatrix4(const M_Matrix4 *m, M_Matrix4 *out)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_InverseMatrix4");
	const ErrCode err = M_InverseMatrix4Quiet(m, out, nullptr);
	// The quiet call does the work. Only its M_ErrMatrixInvert is reported here, with the fixed
	// invert text.
	if (err == M_ErrMatrixInvert)
		Mp_ReportMatrixError(err, Mp_SiteMatrix4Invert, kInvertText);
	return err;
}

ErrCode M_TranslateMatrix4(double x, double y, double z, M_Matrix4 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_TranslateMatrix4");
	const double t[3] = {x, y, z};
	// m = m × T with the translation in row 3 of T: each row gains its column-3 entry times t. For
	// the identity only row 3 has a nonzero column 3, so only row 3 changes, becoming (x, y, z,
	// 1).
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 3; ++c)
			m->mat[r][c] += m->mat[r][3] * t[c];
	return VT_ErrNone;
}

ErrCode M_ScaleMatrix4(double x, double y, double z, M_Matrix4 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_ScaleMatrix4");
	const double s[3] = {x, y, z};
	// m = m × S: columns 0-2 are scaled, so the scale acts after whatever m already does, and
	// column 3 is unchanged.
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 3; ++c)
			m->mat[r][c] *= s[c];
	return VT_ErrNone;
}

ErrCode M_RotateMatrix4(double x, double y, double z, double angle, M_Matrix4 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_RotateMatrix4");
	RotateAboutAxis(x, y, z, angle, *m);
	return VT_ErrNone;
}

ErrCode M_RotateMatrix4XYZPlus(double rx, double ry, double rz, int32_t concatenate, M_Matrix4 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_RotateMatrix4XYZPlus");
	M_Matrix4 w = *m;
	// With concatenate set, w starts as the identity and holds the rotation alone, which is then
	// appended to m. Otherwise the rotations are appended to a copy of m directly.
	if (concatenate)
		SetIdentity(w);
	const double angles[3] = {rx, ry, rz};
	for (int i = 0; i < 3; ++i) {
		/* The unit axis i as w maps it: row i of w, without its w component. */
		const double x = w.mat[i][0], y = w.mat[i][1], z = w.mat[i][2];
		// w changes after each step, so later axes are the ones already turned by the earlier
		// rotations. A row with every component near zero, such as one zeroed by a scale of 0, has
		// no direction and is skipped.
		if (!(NearZero(x) && NearZero(y) && NearZero(z)))
			RotateAboutAxis(x, y, z, angles[i], w);
	}
	if (concatenate)
		return M_ConcatMatrix4(m, &w, m);
	*m = w;
	return VT_ErrNone;
}

ErrCode M_RotateMatrix4XYZ(double rx, double ry, double rz, M_Matrix4 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_RotateMatrix4XYZ");
	// Always concatenates: the X-Y-Z rotation is built alone and appended to m.
	return M_RotateMatrix4XYZPlus(rx, ry, rz, 1, m);
}

ErrCode M_GetOrderedXYZRotationFromMatrix(const M_Matrix4 *m, double *rx, double *ry, double *rz)
{
	if (!m || !rx || !ry || !rz)
		return Mp_MatrixBadParam("M_GetOrderedXYZRotationFromMatrix");
	double R[3][3];
	// The upper 3x3 is read as it is. Scale or shear in m is not removed first, while ExtractXYZ
	// treats the block as a pure rotation.
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			R[r][c] = m->mat[r][c];
	ExtractXYZ(R, *rx, *ry, *rz);
	return VT_ErrNone;
}

ErrCode M_ConvertAxisAngleToOrderedXYZRotation(const M_Vector3 *axis, double angle, double *rx,
                                               double *ry, double *rz)
{
	if (!axis || !rx || !ry || !rz)
		return Mp_MatrixBadParam("M_ConvertAxisAngleToOrderedXYZRotation");
	M_Matrix4 m;
	// The rotation is built from the identity, so a zero-length axis, which RotateAboutAxis
	// ignores, yields angles of 0.
	SetIdentity(m);
	RotateAboutAxis(axis->x, axis->y, axis->z, angle, m);
	return M_GetOrderedXYZRotationFromMatrix(&m, rx, ry, rz);
}

ErrCode M_DecomposeMatrix4(const M_Matrix4 *m, M_Matrix4Decomp *decomp, int32_t *failed)
{
	if (!m || !decomp)
		return Mp_MatrixBadParam("M_DecomposeMatrix4");
	const M_Matrix4 source = *m;
	*decomp = M_Matrix4Decomp{};
	if (failed)
		*failed = 0;

	// Decomposable means element 15 is nonzero and rows 0-2 of column 3 are exactly zero once
	// divided by it, so any perspective term fails.
	const double w = source.mat[3][3];
	const bool decomposable = w != 0.0 && source.mat[0][3] / w == 0.0 && source.mat[1][3] / w == 0.0 &&
	                          source.mat[2][3] / w == 0.0;
	if (!decomposable) {
		// With a failed flag the failure is quiet: the flag is set and the code returned. Without
		// one the failure is reported.
		if (failed) {
			*failed = 1;
			return M_ErrMatrixDecompose;
		}
		return Mp_ReportMatrixError(M_ErrMatrixDecompose, Mp_SiteMatrix4Invert, kDecomposeText);
	}
	Decompose(source, *decomp);
	return VT_ErrNone;
}

ErrCode M_CalcNormalMatrix4Quiet(const M_Matrix4 *m, M_Matrix4 *out, int32_t *singular)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_CalcNormalMatrix4Quiet");
	const ErrCode err = M_InverseMatrix4Quiet(m, out, singular);
	// The normal matrix is the transposed inverse. The transpose runs even when inversion fails,
	// so out then holds the transposed adjugate.
	Transpose(*out);
	return err;
}

ErrCode M_CalcNormalMatrix4(const M_Matrix4 *m, M_Matrix4 *out)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_CalcNormalMatrix4");
	const ErrCode err = M_CalcNormalMatrix4Quiet(m, out, nullptr);
	if (err == M_ErrMatrixInvert)
		Mp_ReportMatrixError(err, Mp_SiteNormalMatrix, kInvertText);
	return err;
}

namespace {

/* Row and column of the 4x4 that row and column i of a 3x3 become. */
constexpr int kEmbedIndex[3] = {0, 1, 3};

// The 3x3 holds 2D homogeneous coordinates (x, y, w). Its index 2 maps to 4x4 index 3, so a 2D
// translation in row 2 becomes the 4x4 translation in row 3 with z 0.
void Embed(const M_Matrix3 &m3, double zScale, M_Matrix4 &m4)
{
	// r starts at zero, so row and column 2 hold only zScale at [2][2]. z is scaled but never
	// mixed with x, y or w.
	M_Matrix4 r{};
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			r.mat[kEmbedIndex[i]][kEmbedIndex[j]] = m3.mat[i][j];
	r.mat[2][2] = zScale;
	m4 = r;
}

} // namespace

ErrCode M_Matrix3ToMatrix4(const M_Matrix3 *m3, M_Matrix4 *m4)
{
	if (!m3 || !m4)
		return Mp_MatrixBadParam("M_Matrix3ToMatrix4");
	Embed(*m3, 1.0, *m4);
	return VT_ErrNone;
}

ErrCode M_Matrix3ToMatrix4Uniform(const M_Matrix3 *m3, M_Matrix4 *m4)
{
	if (!m3 || !m4)
		return Mp_MatrixBadParam("M_Matrix3ToMatrix4Uniform");
	// The determinant of the linear 2x2 is the area factor, and z gets its square root, the
	// geometric mean of the 2D scales. Scales (4, 9) give area 36 and a z scale of 6. fabs keeps a
	// mirroring 2D matrix from producing NaN.
	const double area = m3->mat[0][0] * m3->mat[1][1] - m3->mat[0][1] * m3->mat[1][0];
	Embed(*m3, std::sqrt(std::fabs(area)), *m4);
	return VT_ErrNone;
}

namespace {

M_Vector4 Multiply(const M_Matrix4 &m, double x, double y, double z, double w)
{
	M_Vector4 r;
	// The row vector (x, y, z, w) times m: each output component is that vector dotted with one
	// column of m.
	r.x = x * m.mat[0][0] + y * m.mat[1][0] + z * m.mat[2][0] + w * m.mat[3][0];
	r.y = x * m.mat[0][1] + y * m.mat[1][1] + z * m.mat[2][1] + w * m.mat[3][1];
	r.z = x * m.mat[0][2] + y * m.mat[1][2] + z * m.mat[2][2] + w * m.mat[3][2];
	r.w = x * m.mat[0][3] + y * m.mat[1][3] + z * m.mat[2][3] + w * m.mat[3][3];
	return r;
}

void Divide(M_Vector4 &v)
{
	// A w of exactly 0 is left undivided and stays 0. Otherwise x, y and z are divided and w
	// becomes 1.
	if (v.w == 0.0)
		return;
	v.x /= v.w;
	v.y /= v.w;
	v.z /= v.w;
	v.w = 1.0;
}

M_Vector3 TransformPoint(const M_Matrix4 &m, const M_Vector3 &p)
{
	// A 3D point gets w = 1 so translation applies; w is dropped after the divide.
	M_Vector4 r = Multiply(m, p.x, p.y, p.z, 1.0);
	Divide(r);
	return M_Vector3{r.x, r.y, r.z};
}

} // namespace

ErrCode M_TransformVector3(const M_Matrix4 *m, const M_Vector3 *in, M_Vector3 *out)
{
	if (!m || !in || !out)
		return Mp_MatrixBadParam("M_TransformVector3");
	*out = TransformPoint(*m, *in);
	return VT_ErrNone;
}

ErrCode M_TransformVector4(const M_Matrix4 *m, const M_Vector4 *in, M_Vector4 *out)
{
	if (!m || !in || !out)
		return Mp_MatrixBadParam("M_TransformVector4");
	M_Vector4 r = Multiply(*m, in->x, in->y, in->z, in->w);
	Divide(r);
	*out = r;
	return VT_ErrNone;
}

ErrCode M_TransformVector4NoDivide(const M_Matrix4 *m, const M_Vector4 *in, M_Vector4 *out)
{
	if (!m || !in || !out)
		return Mp_MatrixBadParam("M_TransformVector4NoDivide");
	*out = Multiply(*m, in->x, in->y, in->z, in->w);
	return VT_ErrNone;
}

ErrCode M_Transform3DFloatPoints(const M_Matrix4 *m, int32_t count, const M_Vector3 *in, M_Vector3 *out)
{
	// A count of 0 accepts null arrays, and a negative count is rejected.
	if (!m || count < 0 || (count > 0 && (!in || !out)))
		return Mp_MatrixBadParam("M_Transform3DFloatPoints");
	// Each input is read fully before its output is written, so in and out may be the same array.
	for (int32_t i = 0; i < count; ++i)
		out[i] = TransformPoint(*m, in[i]);
	return VT_ErrNone;
}

ErrCode M_3DTransform2DPoints(const M_Matrix4 *m, int32_t count, const M_FloatPoint *in, M_FloatPoint *out)
{
	if (!m || count < 0 || (count > 0 && (!in || !out)))
		return Mp_MatrixBadParam("M_3DTransform2DPoints");
	for (int32_t i = 0; i < count; ++i) {
		// A 2D point is lifted to z = 0, w = 1, and the resulting z is dropped after the divide.
		M_Vector4 r = Multiply(*m, in[i].h, in[i].v, 0.0, 1.0);
		Divide(r);
		out[i].h = r.x;
		out[i].v = r.y;
	}
	return VT_ErrNone;
}
