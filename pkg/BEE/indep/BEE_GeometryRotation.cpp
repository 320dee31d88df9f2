/*
 * BEE_GeometryRotation.cpp -- the rotations of layers: the turn about x, then y, then z shared by
 * the "Orientation" and the X/Y/Z rotation streams, the angles read back from a rotation, the
 * look-at of the auto-orient modes, and the conversions between the two kinds of angles.
 *
 * Points are row vectors, so a rotation matrix's rows are the images of the x, y and z axes, and
 * "about x, then y, then z" is the product Rx Ry Rz. The stream of orientation keys interpolates
 * rotations in the same convention.
 */
#include "BEE/indep/BEEp_Geometry.h"

#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kGimbalEpsilon = 1e-12;

/* The rotation by angle (radians) about one axis (0 x, 1 y, 2 z): a positive angle turns the next
 * axis toward the one after it (y toward z, z toward x, x toward y). */
M_Matrix4 AxisRotation(int axis, double angle)
{
	M_Matrix4 r;
	r.SetIdentity();
	const int a = (axis + 1) % 3, b = (axis + 2) % 3;
	const double c = std::cos(angle), s = std::sin(angle);
	r.mat[a][a] = c;
	r.mat[a][b] = s;
	r.mat[b][a] = -s;
	r.mat[b][b] = c;
	return r;
}

void Cross(const double a[3], const double b[3], double out[3])
{
	out[0] = a[1] * b[2] - a[2] * b[1];
	out[1] = a[2] * b[0] - a[0] * b[2];
	out[2] = a[0] * b[1] - a[1] * b[0];
}

double Normalize(double v[3])
{
	const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	if (length > 0.0)
		for (int i = 0; i < 3; ++i)
			v[i] /= length;
	return length;
}

/* An angle in degrees brought into [0, 360). */
double Wrap360(double degrees)
{
	double wrapped = std::fmod(degrees, 360.0);
	if (wrapped < 0.0)
		wrapped += 360.0;
	return wrapped >= 360.0 ? 0.0 : wrapped;
}

} // namespace

void BEEp_AppendRotationXYZ(const double degrees[3], M_Matrix4 &matrix)
{
	for (int axis = 0; axis < 3; ++axis)
		if (degrees[axis] != 0.0)
			matrix *= AxisRotation(axis, degrees[axis] * kRadiansPerDegree);
}

void BEEp_RotationAngles(const M_Matrix4 &m, double degrees[3])
{
	const double sinY = std::fmax(-1.0, std::fmin(1.0, -m.mat[0][2]));
	const double y = std::asin(sinY);
	double x, z;
	if (std::fabs(std::cos(y)) > kGimbalEpsilon && std::hypot(m.mat[0][0], m.mat[0][1]) > kGimbalEpsilon) {
		x = std::atan2(m.mat[1][2], m.mat[2][2]);
		z = std::atan2(m.mat[0][1], m.mat[0][0]);
	} else {
		/* x and z turn about the same axis: all of it goes to x */
		x = std::atan2(-m.mat[2][1], m.mat[1][1]);
		z = 0.0;
	}
	degrees[0] = x * kDegreesPerRadian;
	degrees[1] = y * kDegreesPerRadian;
	degrees[2] = z * kDegreesPerRadian;
	for (int i = 0; i < 3; ++i)
		if (degrees[i] == -180.0)
			degrees[i] = 180.0;
}

void BEEp_LookAt(const double direction[3], M_Matrix4 &matrix)
{
	matrix.SetIdentity();
	double z[3] = {direction[0], direction[1], direction[2]};
	if (!(Normalize(z) > 0.0))
		return;
	static const double kUp[3] = {0.0, 1.0, 0.0};
	double x[3], y[3];
	Cross(kUp, z, x);
	if (!(Normalize(x) > kGimbalEpsilon)) {
		x[0] = 1.0;
		x[1] = x[2] = 0.0;
	}
	Cross(z, x, y);
	Normalize(y);
	for (int i = 0; i < 3; ++i) {
		matrix.mat[0][i] = x[i];
		matrix.mat[1][i] = y[i];
		matrix.mat[2][i] = z[i];
	}
}

ErrCode BEE_SolveOrientation(double xRotation, double yRotation, double zRotation, double orientation[3])
{
	if (!orientation)
		return BEEp_BadParam(BEEp_SiteGeomSolve, "BEE_SolveOrientation");
	M_Matrix4 m;
	m.SetIdentity();
	const double degrees[3] = {xRotation, yRotation, zRotation};
	BEEp_AppendRotationXYZ(degrees, m);
	BEEp_RotationAngles(m, orientation);
	for (int i = 0; i < 3; ++i)
		orientation[i] = Wrap360(orientation[i]);
	return VT_ErrNone;
}

ErrCode BEE_SolveEulers(const double orientation[3], double *xRotation, double *yRotation, double *zRotation)
{
	if (!orientation || !xRotation || !yRotation || !zRotation) {
		for (double *out : {xRotation, yRotation, zRotation})
			if (out)
				*out = 0.0;
		return BEEp_BadParam(BEEp_SiteGeomSolve, "BEE_SolveEulers");
	}
	M_Matrix4 m;
	m.SetIdentity();
	BEEp_AppendRotationXYZ(orientation, m);
	double degrees[3];
	BEEp_RotationAngles(m, degrees);
	*xRotation = degrees[0];
	*yRotation = degrees[1];
	*zRotation = degrees[2];
	return VT_ErrNone;
}
