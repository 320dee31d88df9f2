/*
 * Builds plane equations (a, b, c, d) with a unit normal, so a·x + b·y + c·z + d is a point's
 * signed distance, and uses them to intersect rays and clip segments. A degenerate normal or a ray
 * parallel to the plane is reported through Mp_ReportMatrixError and leaves zeroed outputs.
 */
#include "M/indep/Mp_Matrix.h"

#include <cmath>

namespace {

constexpr const char *kNormalText = "unable to calculate normal vector.";
constexpr const char *kIntersectText = "unable to intersect plane.";

double Dot(const M_Vector3 &a, const M_Vector3 &b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

M_Vector3 Minus(const M_Vector3 &a, const M_Vector3 &b)
{
	return M_Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

M_Vector3 Cross(const M_Vector3 &a, const M_Vector3 &b)
{
	return M_Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/* The signed distance of p from plane (whose normal has unit length). */
double Distance(const M_Vector4 &plane, const M_Vector3 &p)
{
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

M_Vector3 Lerp(const M_Vector3 &a, const M_Vector3 &b, double t)
{
	return M_Vector3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

ErrCode PlaneFromPointAndNormal(const M_Vector3 &point, const M_Vector3 &normal, M_Vector4 &plane)
{
	const double length = std::sqrt(Dot(normal, normal));
	// Written as !(length >= eps) so that a NaN length fails too.
	if (!(length >= M_MATRIX_EPSILON)) {
		plane = M_Vector4{};
		return Mp_ReportMatrixError(M_ErrNormalVector, Mp_SiteNormalVector, kNormalText);
	}
	const M_Vector3 unit{normal.x / length, normal.y / length, normal.z / length};
	// d = -unit · point puts the given point at distance 0.
	plane = M_Vector4{unit.x, unit.y, unit.z, -Dot(unit, point)};
	return VT_ErrNone;
}

} // namespace

ErrCode M_GetPlaneEquation(const M_Vector3 *p0, const M_Vector3 *p1, const M_Vector3 *p2, M_Vector4 *plane)
{
	if (!p0 || !p1 || !p2 || !plane)
		return Mp_MatrixBadParam("M_GetPlaneEquation");
	// The normal is (p1 - p0) × (p2 - p0). Collinear or repeated points give a zero normal and
	// fail. The normal faces the side from which p0, p1, p2 run counterclockwise.
	return PlaneFromPointAndNormal(*p0, Cross(Minus(*p1, *p0), Minus(*p2, *p0)), *plane);
}

ErrCode M_GetPlaneEquation2(const M_Vector3 *point, const M_Vector3 *normal, M_Vector4 *plane)
{
	if (!point || !normal || !plane)
		return Mp_MatrixBadParam("M_GetPlaneEquation2");
	return PlaneFromPointAndNormal(*point, *normal, *plane);
}

ErrCode M_RayIntersectPlane(const M_Vector4 *plane, const M_Vector3 *origin, const M_Vector3 *direction,
                            double *t, M_Vector3 *hit)
{
	if (!plane || !origin || !direction || !hit)
		return Mp_MatrixBadParam("M_RayIntersectPlane");
	const M_Vector3 normal{plane->x, plane->y, plane->z};
	const double approach = Dot(normal, *direction);
	// A direction within M_MATRIX_EPSILON of parallel to the plane, by its dot with the normal,
	// has no usable hit.
	if (!(approach <= -M_MATRIX_EPSILON || approach >= M_MATRIX_EPSILON)) {
		if (t)
			*t = 0.0;
		*hit = M_Vector3{};
		return Mp_ReportMatrixError(M_ErrPlaneIntersect, Mp_SitePlaneIntersect, kIntersectText);
	}
	// A negative along puts the hit behind the origin, and it is still returned. Plane (0, 0, 1,
	// 0), origin (0, 0, 5) and direction (0, 0, -1) give approach -1, along 5 and hit (0, 0, 0).
	const double along = -Distance(*plane, *origin) / approach;
	const M_Vector3 o = *origin, d = *direction;
	*hit = M_Vector3{o.x + along * d.x, o.y + along * d.y, o.z + along * d.z};
	if (t)
		*t = along;
	return VT_ErrNone;
}

ErrCode M_Clip3DLine(const M_Vector4 *plane, M_Vector3 *p0, M_Vector3 *p1, int32_t *visible)
{
	if (!plane || !p0 || !p1 || !visible)
		return Mp_MatrixBadParam("M_Clip3DLine");
	// Later, the cut point t = d0 / (d0 - d1) along p0 to p1 is where the distance is zero: d0 =
	// -1 and d1 = 3 give t = 0.25.
	const double d0 = Distance(*plane, *p0);
	const double d1 = Distance(*plane, *p1);
	// Distance 0 counts as visible. Only when both endpoints are strictly behind is the segment
	// hidden, and it is then left unchanged.
	if (d0 < 0.0 && d1 < 0.0) {
		*visible = 0;
		return VT_ErrNone;
	}
	*visible = 1;
	/* Exactly one endpoint is behind: move it to where the distance changes sign. */
	if (d0 < 0.0)
		*p0 = Lerp(*p0, *p1, d0 / (d0 - d1));
	else if (d1 < 0.0)
		*p1 = Lerp(*p0, *p1, d0 / (d0 - d1));
	return VT_ErrNone;
}
