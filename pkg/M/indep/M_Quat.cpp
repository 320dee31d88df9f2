/*
 * Converts between rotation quaternions and 4x4 matrices, and interpolates between two rotations.
 * M_QuatToMatrix4 fills only the 3x3 rotation block and leaves the rest as identity.
 * M_Matrix4ToQuat reads only that block, so the two round-trip a unit quaternion up to sign.
 * M_Slerp normalises both inputs itself, so callers may pass any non-zero length.
 */
#include "M/indep/Mp_Matrix.h"

#include <cmath>

namespace {

double NormSquared(const M_Quat &q)
{
	return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

M_Quat Normalised(const M_Quat &q)
{
	const double n = std::sqrt(NormSquared(q));
	return M_Quat{q.x / n, q.y / n, q.z / n, q.w / n};
}

/* Below this cosine of the half angle between two rotations, slerp's sin(theta) is accurate; above
 * it the arc is so short that the linear blend (normalised) is as good and stays finite. */
constexpr double kSlerpLinearCosine = 1.0 - 1e-9;

} // namespace

ErrCode M_QuatToMatrix4(const M_Quat *q, M_Matrix4 *m)
{
	if (!q || !m)
		return Mp_MatrixBadParam("M_QuatToMatrix4");
	// Dividing by the squared norm, rather than normalising first, lets any non-zero length give a
	// pure rotation: q = (0,0,0,2) gives n = 4, s = 0.5 and the identity block.
	const double n = NormSquared(*q);
	// The negated test also sends a NaN norm to the identity-and-error path.
	if (!(n > 0.0)) {
		M_IdentityMatrix4(m);
		return Mp_MatrixBadParam("M_QuatToMatrix4");
	}
	const double s = 2.0 / n;
	const double x = q->x, y = q->y, z = q->z, w = q->w;
	M_Matrix4 r{};
	r.mat[0][0] = 1.0 - s * (y * y + z * z);
	r.mat[0][1] = s * (x * y + w * z);
	r.mat[0][2] = s * (x * z - w * y);
	r.mat[1][0] = s * (x * y - w * z);
	r.mat[1][1] = 1.0 - s * (x * x + z * z);
	r.mat[1][2] = s * (y * z + w * x);
	r.mat[2][0] = s * (x * z + w * y);
	r.mat[2][1] = s * (y * z - w * x);
	r.mat[2][2] = 1.0 - s * (x * x + y * y);
	r.mat[3][3] = 1.0;
	*m = r;
	return VT_ErrNone;
}

ErrCode M_Matrix4ToQuat(const M_Matrix4 *m, M_Quat *q)
{
	if (!m || !q)
		return Mp_MatrixBadParam("M_Matrix4ToQuat");
	const auto &a = m->mat;
	const double trace = a[0][0] + a[1][1] + a[2][2];
	M_Quat r;
	// For a unit quaternion, trace + 1 is 4w², so a positive trace keeps root at least 1 and f
	// finite; (0,0,0,1) gives trace 3, root 2 and w 1.
	if (trace > 0.0) {
		const double root = std::sqrt(trace + 1.0);
		const double f = 0.5 / root;
		r.w = 0.5 * root;
		r.x = (a[1][2] - a[2][1]) * f;
		r.y = (a[2][0] - a[0][2]) * f;
		r.z = (a[0][1] - a[1][0]) * f;
	} else {
		/* The largest diagonal element gives the largest vector component, the one safe to divide
		 * by. i, j, k run cyclically from it. */
		int i = 0;
		if (a[1][1] > a[0][0])
			i = 1;
		if (a[2][2] > a[i][i])
			i = 2;
		const int j = (i + 1) % 3, k = (i + 2) % 3;
		// A 180° turn about x, (1,0,0,0), has diagonal 1,-1,-1, so i = 0, root = 2, v = (1,0,0)
		// and w = 0.
		const double root = std::sqrt(a[i][i] - a[j][j] - a[k][k] + 1.0);
		const double f = 0.5 / root;
		double v[3];
		v[i] = 0.5 * root;
		v[j] = (a[i][j] + a[j][i]) * f;
		v[k] = (a[i][k] + a[k][i]) * f;
		r.w = (a[j][k] - a[k][j]) * f;
		r.x = v[0];
		r.y = v[1];
		r.z = v[2];
	}
	*q = r;
	return VT_ErrNone;
}

ErrCode M_Slerp(const M_Quat *a, const M_Quat *b, double t, M_Quat *out)
{
	if (!a || !b || !out)
		return Mp_MatrixBadParam("M_Slerp");
	if (!(NormSquared(*a) > 0.0) || !(NormSquared(*b) > 0.0)) {
		*out = M_Quat{0.0, 0.0, 0.0, 1.0};
		return Mp_MatrixBadParam("M_Slerp");
	}
	const M_Quat from = Normalised(*a);
	M_Quat to = Normalised(*b);
	double cosine = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
	// q and -q are the same rotation, so flipping to takes the shorter arc and keeps theta within
	// [0, π/2].
	if (cosine < 0.0) {
		cosine = -cosine;
		to = M_Quat{-to.x, -to.y, -to.z, -to.w};
	}
	double wFrom, wTo;
	if (cosine > kSlerpLinearCosine) {
		wFrom = 1.0 - t;
		wTo = t;
	} else {
		const double theta = std::acos(cosine);
		const double sine = std::sin(theta);
		wFrom = std::sin((1.0 - t) * theta) / sine;
		wTo = std::sin(t * theta) / sine;
	}
	const M_Quat r{wFrom * from.x + wTo * to.x, wFrom * from.y + wTo * to.y,
	               wFrom * from.z + wTo * to.z, wFrom * from.w + wTo * to.w};
	*out = Normalised(r);
	return VT_ErrNone;
}
