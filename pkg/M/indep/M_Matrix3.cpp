/*
 * Works with 3x3 matrices in double precision and with their 16.16 fixed-point counterparts.
 * Matrices act on row vectors (h, v, 1): a point is multiplied from the left and then divided by
 * the resulting w. The translate, rotate and scale builders post-multiply the given matrix in
 * place, so each new step applies after what the matrix already does. Every fixed-point operation
 * converts to doubles, reuses the double routine and converts back, reporting overflow when an
 * element no longer fits 16.16. Inversion goes through the adjugate and determinant.
 */
#include "M/indep/Mp_Matrix.h"

#include <cmath>

namespace {

// Reported by M_InverseMatrix, and by M_InverseFixMatrix when it is given no singular pointer.
constexpr const char *kInvertText = "unable to invert matrix.";

bool IsSingular(double det)
{
	// The interval is open, so a determinant of exactly plus or minus M_MATRIX_EPSILON counts as
	// invertible.
	return det > -M_MATRIX_EPSILON && det < M_MATRIX_EPSILON;
}

/* (h, v, 1) x m divided by the resulting w unless that is exactly 0. */
void TransformPoint(const M_Matrix3 &m, double &h, double &v)
{
	// x, y and w come from columns 0, 1 and 2. For a matrix whose third column is (0, 0, 1), w is
	// always 1.
	const double x = h * m.mat[0][0] + v * m.mat[1][0] + m.mat[2][0];
	const double y = h * m.mat[0][1] + v * m.mat[1][1] + m.mat[2][1];
	const double w = h * m.mat[0][2] + v * m.mat[1][2] + m.mat[2][2];
	// A w of exactly 0 leaves x and y undivided instead of dividing by zero.
	if (w != 0.0) {
		h = x / w;
		v = y / w;
	} else {
		h = x;
		v = y;
	}
}

int16_t ToShort(double x)
{
	// The comparison fails only for NaN, which maps to 0.
	if (!(x == x))
		return 0;
	const double r = std::round(x);
	// The result saturates. For example, 40000.2 gives 32767, and -1.5 rounds away from zero to
	// -2.
	return r <= -32768.0 ? INT16_MIN : r >= 32767.0 ? INT16_MAX : (int16_t)r;
}

double FromFixed(M_Fixed f)
{
	// Exact for every 16.16 value: 0x18000 gives 1.5.
	return f / 65536.0;
}

/* The 16.16 value nearest to x (halves away from zero); false when it does not fit, or would be
 * the failure marker itself. */
bool ToFixed(double x, M_Fixed &f)
{
	// For example, 1.5 becomes 98304 (0x18000). Halves round away from zero, as with std::round.
	const double r = std::round(x * 65536.0);
	// The lower bound is exclusive, which rejects -2^31 along with anything beyond. The negated
	// test also rejects NaN.
	if (!(r > -2147483648.0 && r <= 2147483647.0))
		return false;
	f = (M_Fixed)r;
	return true;
}

M_Fixed ToFixedOrMarker(double x)
{
	M_Fixed f;
	// A failure becomes the marker for that one coordinate and is not reported.
	return ToFixed(x, f) ? f : M_FIXED_MARKER;
}

/* Corners of a rectangle in the order top-left, top-right, bottom-right, bottom-left. */
void RectCorners(double left, double top, double right, double bottom, M_FloatPoint (&c)[4])
{
	c[0] = M_FloatPoint{left, top};
	c[1] = M_FloatPoint{right, top};
	c[2] = M_FloatPoint{right, bottom};
	c[3] = M_FloatPoint{left, bottom};
}

/* True when m maps axis-aligned rectangles to axis-aligned rectangles. */
bool KeepsRectangles(const M_Matrix3 &m)
{
	const auto &a = m.mat;
	// A nonzero perspective term in the first two rows makes w vary across the plane, so edges
	// need not stay axis-aligned.
	if (a[0][2] != 0.0 || a[1][2] != 0.0)
		return false;
	// Either the off-diagonal terms are zero (a pure scale) or the diagonal is zero (an axis
	// swap). A 30-degree rotation has all four terms nonzero and fails both tests.
	return (a[0][1] == 0.0 && a[1][0] == 0.0) || (a[0][0] == 0.0 && a[1][1] == 0.0);
}

void TransformCorners(const M_Matrix3 &m, M_FloatPoint (&c)[4])
{
	for (auto &corner : c) {
		double h = corner.h, v = corner.v;
		TransformPoint(m, h, v);
		corner.h = h;
		corner.v = v;
	}
}

} // namespace

// The adjugate holds the transposed cofactors, and det expands along row 0 using adjugate column
// 0. The result is built in a local, so adjugate may be the same object as m.
void Mp_Matrix3Adjugate(const M_Matrix3 &m, M_Matrix3 &adjugate, double &det)
{
	const auto &a = m.mat;
	M_Matrix3 b;
	b.mat[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
	b.mat[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
	b.mat[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
	b.mat[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
	b.mat[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
	b.mat[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
	b.mat[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
	b.mat[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
	b.mat[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
	det = a[0][0] * b.mat[0][0] + a[0][1] * b.mat[1][0] + a[0][2] * b.mat[2][0];
	adjugate = b;
}

ErrCode M_SetIdentityMatrix(M_Matrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_SetIdentityMatrix");
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			m->mat[r][c] = r == c ? 1.0 : 0.0;
	return VT_ErrNone;
}

ErrCode M_TranslateMatrix(double x, double y, M_Matrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_TranslateMatrix");
	// This is m times a translation: each row gains its column-2 entry times (x, y). For an affine
	// m only row 2 changes.
	for (int r = 0; r < 3; ++r) {
		m->mat[r][0] += m->mat[r][2] * x;
		m->mat[r][1] += m->mat[r][2] * y;
	}
	return VT_ErrNone;
}

ErrCode M_RotateMatrix(double angle, M_Matrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_RotateMatrix");
	// The angle is in radians and m is post-multiplied by the rotation. With angle pi/2, a row (1,
	// 0) becomes (0, 1).
	const double c = std::cos(angle), s = std::sin(angle);
	for (int r = 0; r < 3; ++r) {
		const double x = m->mat[r][0], y = m->mat[r][1];
		m->mat[r][0] = x * c - y * s;
		m->mat[r][1] = x * s + y * c;
	}
	return VT_ErrNone;
}

ErrCode M_ScaleMatrix(double x, double y, M_Matrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_ScaleMatrix");
	// Column scaling also reaches the translation row, so the scale applies after any earlier
	// translation. For example, a translation of (10, 0) followed by scale 2 gives row 2 = (20, 0,
	// 1).
	for (int r = 0; r < 3; ++r) {
		m->mat[r][0] *= x;
		m->mat[r][1] *= y;
	}
	return VT_ErrNone;
}

ErrCode M_ConcatMatrix(const M_Matrix3 *a, const M_Matrix3 *b, M_Matrix3 *out)
{
	if (!a || !b || !out)
		return Mp_MatrixBadParam("M_ConcatMatrix");
	M_Matrix3 r;
	// This is the product a times b; for row vectors, a acts first. Building into r lets out be
	// the same object as a or b.
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			r.mat[i][j] = a->mat[i][0] * b->mat[0][j] + a->mat[i][1] * b->mat[1][j] +
			              a->mat[i][2] * b->mat[2][j];
	*out = r;
	return VT_ErrNone;
}

ErrCode M_InverseMatrixQuiet(const M_Matrix3 *m, M_Matrix3 *out, int32_t *singular)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_InverseMatrixQuiet");
	double det;
	M_Matrix3 adj;
	Mp_Matrix3Adjugate(*m, adj, det);
	const bool isSingular = IsSingular(det);
	if (singular)
		*singular = isSingular;
	// For a singular matrix, out gets the unscaled adjugate and the error is answered without a
	// report.
	if (isSingular) {
		*out = adj;
		return M_ErrMatrixInvert;
	}
	const double scale = 1.0 / det;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			out->mat[r][c] = adj.mat[r][c] * scale;
	return VT_ErrNone;
}

ErrCode M_InverseMatrix(const M_Matrix3 *m, M_Matrix3 *out)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_InverseMatrix");
	const ErrCode err = M_InverseMatrixQuiet(m, out, nullptr);
	// The quiet version reports nothing for a singular matrix, so the report is made here.
	if (err == M_ErrMatrixInvert)
		Mp_ReportMatrixError(err, Mp_SiteMatrix3Invert, kInvertText);
	return err;
}

ErrCode M_EqualMatrix(const M_Matrix3 *a, const M_Matrix3 *b, int32_t *equal)
{
	if (!a || !b || !equal)
		return Mp_MatrixBadParam("M_EqualMatrix");
	*equal = 1;
	// Every element is compared without an early exit. The == test makes NaN elements unequal and
	// treats 0.0 as equal to -0.0.
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			if (!(a->mat[r][c] == b->mat[r][c]))
				*equal = 0;
	return VT_ErrNone;
}

ErrCode M_GetMatrixType(const M_Matrix3 *m, int32_t *type)
{
	if (!m || !type)
		return Mp_MatrixBadParam("M_GetMatrixType");
	const auto &a = m->mat;
	// Each test is exact: a rotation by a tiny angle still sets both Scale and OffDiagonal.
	int32_t t = M_MatrixTypeIdentity;
	if (a[2][0] != 0.0 || a[2][1] != 0.0)
		t |= M_MatrixTypeTranslate;
	if (a[0][0] != 1.0 || a[1][1] != 1.0)
		t |= M_MatrixTypeScale;
	if (a[0][1] != 0.0 || a[1][0] != 0.0)
		t |= M_MatrixTypeOffDiagonal;
	if (a[0][2] != 0.0 || a[1][2] != 0.0 || a[2][2] != 1.0)
		t |= M_MatrixTypePerspective;
	*type = t;
	return VT_ErrNone;
}

ErrCode M_TransformPoints(const M_Matrix3 *m, int32_t count, M_Point *points)
{
	// A count of 0 is accepted with a null points pointer.
	if (!m || count < 0 || (count > 0 && !points))
		return Mp_MatrixBadParam("M_TransformPoints");
	for (int32_t i = 0; i < count; ++i) {
		double h = points[i].h, v = points[i].v;
		TransformPoint(*m, h, v);
		// Results are rounded and saturated to 16 bits, and NaN becomes 0.
		points[i].h = ToShort(h);
		points[i].v = ToShort(v);
	}
	return VT_ErrNone;
}

ErrCode M_TransformFixPoints(const M_Matrix3 *m, int32_t count, M_FixedPoint *points)
{
	if (!m || count < 0 || (count > 0 && !points))
		return Mp_MatrixBadParam("M_TransformFixPoints");
	for (int32_t i = 0; i < count; ++i) {
		double h = FromFixed(points[i].h), v = FromFixed(points[i].v);
		TransformPoint(*m, h, v);
		// An overflowing coordinate becomes M_FIXED_MARKER while the call still answers no error.
		points[i].h = ToFixedOrMarker(h);
		points[i].v = ToFixedOrMarker(v);
	}
	return VT_ErrNone;
}

ErrCode M_TransformFloatPoints(const M_Matrix3 *m, int32_t count, M_FloatPoint *points)
{
	if (!m || count < 0 || (count > 0 && !points))
		return Mp_MatrixBadParam("M_TransformFloatPoints");
	for (int32_t i = 0; i < count; ++i) {
		double h = points[i].h, v = points[i].v;
		TransformPoint(*m, h, v);
		points[i].h = h;
		points[i].v = v;
	}
	return VT_ErrNone;
}

ErrCode M_TransformFloatRect(const M_Matrix3 *m, const M_Rect *rect, M_FloatPoint corners[4], int32_t *isRect)
{
	if (!m || !rect || !corners)
		return Mp_MatrixBadParam("M_TransformFloatRect");
	M_FloatPoint c[4];
	RectCorners(rect->left, rect->top, rect->right, rect->bottom, c);
	TransformCorners(*m, c);
	for (int i = 0; i < 4; ++i)
		corners[i] = c[i];
	// This is judged from the matrix alone, not from the transformed corners.
	if (isRect)
		*isRect = KeepsRectangles(*m);
	return VT_ErrNone;
}

ErrCode M_TransformRect(const M_Matrix3 *m, const M_FixedRect *rect, M_FixedPoint corners[4], int32_t *isRect)
{
	if (!m || !rect || !corners)
		return Mp_MatrixBadParam("M_TransformRect");
	M_FloatPoint c[4];
	RectCorners(FromFixed(rect->left), FromFixed(rect->top), FromFixed(rect->right),
	            FromFixed(rect->bottom), c);
	TransformCorners(*m, c);
	for (int i = 0; i < 4; ++i)
		corners[i] = M_FixedPoint{ToFixedOrMarker(c[i].h), ToFixedOrMarker(c[i].v)};
	if (isRect)
		*isRect = KeepsRectangles(*m);
	return VT_ErrNone;
}

/* ---- fixed point ------------------------------------------------------------------------------- */

namespace {

constexpr const char *kFixOverflowText = "overflow converting matrix to fixed point.";

M_Matrix3 ToFloat(const M_FixMatrix3 &f)
{
	M_Matrix3 m;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			m.mat[r][c] = FromFixed(f.mat[r][c]);
	return m;
}

/* Converts m into out; on overflow out is left as it was and false answered. */
bool TryToFix(const M_Matrix3 &m, M_FixMatrix3 &out)
{
	// Filling a local and copying only on full success leaves out untouched when any element
	// overflows.
	M_FixMatrix3 f;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			if (!ToFixed(m.mat[r][c], f.mat[r][c]))
				return false;
	out = f;
	return true;
}

ErrCode StoreFix(const M_Matrix3 &m, M_FixMatrix3 &out)
{
	if (TryToFix(m, out))
		return VT_ErrNone;
	return Mp_ReportMatrixError(M_ErrOverflow, Mp_SiteFixMatrix, kFixOverflowText);
}

/* Applies a double-precision builder to a fixed matrix in place. */
template <typename Build>
ErrCode BuildFix(M_FixMatrix3 &m, Build build)
{
	// The builder runs in double on a converted copy. m is replaced only when every result element
	// fits; otherwise it is unchanged and overflow is reported.
	M_Matrix3 d = ToFloat(m);
	build(d);
	return StoreFix(d, m);
}

} // namespace

ErrCode M_Float2FixMatrix(const M_Matrix3 *in, M_FixMatrix3 *out)
{
	if (!in || !out)
		return Mp_MatrixBadParam("M_Float2FixMatrix");
	return StoreFix(*in, *out);
}

ErrCode M_Fix2FloatMatrix(const M_FixMatrix3 *in, M_Matrix3 *out)
{
	if (!in || !out)
		return Mp_MatrixBadParam("M_Fix2FloatMatrix");
	*out = ToFloat(*in);
	return VT_ErrNone;
}

ErrCode M_SetIdentityFixMatrix(M_FixMatrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_SetIdentityFixMatrix");
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			m->mat[r][c] = r == c ? M_FIXED_ONE : 0;
	return VT_ErrNone;
}

ErrCode M_TranslateFixMatrix(M_Fixed x, M_Fixed y, M_FixMatrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_TranslateFixMatrix");
	return BuildFix(*m, [&](M_Matrix3 &d) { M_TranslateMatrix(FromFixed(x), FromFixed(y), &d); });
}

ErrCode M_RotateFixMatrix(M_Fixed angle, M_FixMatrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_RotateFixMatrix");
	// The 16.16 angle is scaled to a double and used as radians.
	return BuildFix(*m, [&](M_Matrix3 &d) { M_RotateMatrix(FromFixed(angle), &d); });
}

ErrCode M_ScaleFixMatrix(M_Fixed x, M_Fixed y, M_FixMatrix3 *m)
{
	if (!m)
		return Mp_MatrixBadParam("M_ScaleFixMatrix");
	return BuildFix(*m, [&](M_Matrix3 &d) { M_ScaleMatrix(FromFixed(x), FromFixed(y), &d); });
}

ErrCode M_ConcatFixMatrix(const M_FixMatrix3 *a, const M_FixMatrix3 *b, M_FixMatrix3 *out)
{
	if (!a || !b || !out)
		return Mp_MatrixBadParam("M_ConcatFixMatrix");
	const M_Matrix3 da = ToFloat(*a), db = ToFloat(*b);
	M_Matrix3 product;
	M_ConcatMatrix(&da, &db, &product);
	return StoreFix(product, *out);
}

ErrCode M_InverseFixMatrix(const M_FixMatrix3 *m, M_FixMatrix3 *out, int32_t *singular)
{
	if (!m || !out)
		return Mp_MatrixBadParam("M_InverseFixMatrix");
	const M_Matrix3 d = ToFloat(*m);
	M_Matrix3 inverse;
	int32_t isSingular = 0;
	const ErrCode err = M_InverseMatrixQuiet(&d, &inverse, &isSingular);
	if (singular)
		*singular = isSingular;
	// For a singular matrix, out gets the adjugate when it fits and is left as it was otherwise.
	// The error is reported only when no singular pointer was given.
	if (err == M_ErrMatrixInvert) {
		TryToFix(inverse, *out);
		return singular ? err : Mp_ReportMatrixError(err, Mp_SiteMatrix3Invert, kInvertText);
	}
	return StoreFix(inverse, *out);
}

ErrCode M_EqualFixMatrix(const M_FixMatrix3 *a, const M_FixMatrix3 *b, int32_t *equal)
{
	if (!a || !b || !equal)
		return Mp_MatrixBadParam("M_EqualFixMatrix");
	*equal = 1;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			if (a->mat[r][c] != b->mat[r][c])
				*equal = 0;
	return VT_ErrNone;
}

ErrCode M_FixTransformPoints(const M_FixMatrix3 *m, int32_t count, M_FixedPoint *points)
{
	if (!m || count < 0 || (count > 0 && !points))
		return Mp_MatrixBadParam("M_FixTransformPoints");
	const M_Matrix3 d = ToFloat(*m);
	// The matrix is converted once, and M_TransformFixPoints then checks the parameters again and
	// transforms each point.
	return M_TransformFixPoints(&d, count, points);
}

ErrCode M_FixTransformRect(const M_FixMatrix3 *m, const M_FixedRect *rect, M_FixedPoint corners[4],
                           int32_t *isRect)
{
	if (!m || !rect || !corners)
		return Mp_MatrixBadParam("M_FixTransformRect");
	const M_Matrix3 d = ToFloat(*m);
	// The corners come back through the double version, so each one overflows to the marker on its
	// own.
	return M_TransformRect(&d, rect, corners, isRect);
}
