/*
 * Converts shape coordinates between absolute values and 8.24 fractions of a reference extent.
 * OMp_ToFraction and OMp_FromFraction each handle one axis, and the rectangle helpers apply them
 * edge by edge. OM_AbsToRel turns Bezier points into fractions of the shape's own bounds, then
 * turns those bounds into fractions of the reference. OM_RelToAbs works in the opposite order: it
 * rebuilds the absolute bounds first, then places the points within them. Commit writes the
 * points, the box and the relative flag only after every conversion has succeeded, so a conversion
 * failure leaves the shape as it was.
 */
#include "OM/indep/OMp.h"

#include <cmath>

ErrCode OMp_ToFraction(int32_t lo, int32_t hi, int32_t value, int32_t *out, int32_t site)
{
	int64_t offset = (int64_t)value - lo;
	int64_t extent = (int64_t)hi - lo;
	// A zero extent maps every value to fraction 0 and avoids a division by zero.
	if (extent == 0) {
		*out = 0;
		return VT_ErrNone;
	}
	// The differences are formed in 64 bits, so an offset or extent can exceed int32. For example,
	// lo = INT32_MIN and value = INT32_MAX give an offset of 2^32 - 1. Both are then halved, so
	// the ratio is kept while each fits the 32-bit division.
	if (offset < INT32_MIN || offset > INT32_MAX || extent < INT32_MIN || extent > INT32_MAX) {
		/* Halving both costs at most one unit of the fraction; a ratio far out of range would lose
		 * its divisor to the halving, so it is refused here. */
		if (!(std::fabs((double)offset / (double)extent) < 127.0))
			return OMp_ReportOverflow(site);
		offset >>= 1;
		extent >>= 1;
	}
	// For example, lo 0, hi 200 and value 50 give a ratio of 0.25, which is 2^22 in 8.24.
	// M_FIXED_MARKER marks a failed division.
	const M_Fix24 fraction = M_Fix24Ratio((int32_t)offset, (int32_t)extent);
	if (fraction == M_FIXED_MARKER)
		return OM_ErrCoordOverflow;  /* reported by the 8.24 division */
	*out = fraction;
	return VT_ErrNone;
}

bool OMp_FromFraction(int32_t lo, int32_t hi, int32_t fraction, int32_t *out)
{
	/* |fraction * extent| < 2^31 * 2^32: exact in 64 bits, and so is the rounding below. */
	const int64_t product = (int64_t)fraction * ((int64_t)hi - lo);
	const int64_t half = int64_t{1} << 23;
	// Rounds half away from zero. For example, fraction 2^23 (0.5) with extent 3 gives 3*2^23 +
	// 2^23 = 2^25, and 2^25 >> 24 = 2, so 1.5 becomes 2. A negative product becomes -2 the same
	// way.
	const int64_t scaled = product >= 0 ? (product + half) >> 24 : -((-product + half) >> 24);
	const int64_t value = lo + scaled;
	// Fractions below 0 or above 1 can put the result outside int32, and then false is returned
	// with *out untouched.
	if (value < INT32_MIN || value > INT32_MAX)
		return false;
	*out = (int32_t)value;
	return true;
}

namespace {

ErrCode RectToFractions(const M_FixedRect &reference, const M_FixedRect &r, M_FixedRect *out, int32_t site)
{
	// Edges are converted in the order left, right, top, bottom. The first error stops the chain
	// and leaves the later fields of out unset.
	ErrCode err = OMp_ToFraction(reference.left, reference.right, r.left, &out->left, site);
	if (!err)
		err = OMp_ToFraction(reference.left, reference.right, r.right, &out->right, site);
	if (!err)
		err = OMp_ToFraction(reference.top, reference.bottom, r.top, &out->top, site);
	if (!err)
		err = OMp_ToFraction(reference.top, reference.bottom, r.bottom, &out->bottom, site);
	return err;
}

bool RectFromFractions(const M_FixedRect &reference, const M_FixedRect &r, M_FixedRect *out)
{
	return OMp_FromFraction(reference.left, reference.right, r.left, &out->left) &&
	       OMp_FromFraction(reference.left, reference.right, r.right, &out->right) &&
	       OMp_FromFraction(reference.top, reference.bottom, r.top, &out->top) &&
	       OMp_FromFraction(reference.top, reference.bottom, r.bottom, &out->bottom);
}

/* Reads the points of a Bezier path (none for the other types). */
ErrCode PointsOf(OM_ShapeHandle shape, OMp_Points *points)
{
	points->clear();
	if (OMp_Rec(shape).type != OM_ShapeBezier)
		return VT_ErrNone;
	return OMp_ReadPoints(shape, points);
}

/* Stores the converted points and box and sets the form. */
ErrCode Commit(OM_ShapeHandle shape, const OMp_Points &points, const M_FixedRect &box, bool relative)
{
	// Non-Bezier shapes arrive with no points, so their vertex list is not touched.
	if (!points.empty()) {
		if (ErrCode err = OMp_WritePoints(OMp_Rec(shape).vertices, points))
			return err;
	}
	OM_Shape &rec = OMp_Rec(shape);
	rec.bounds = box;
	rec.flags = (uint8_t)(relative ? rec.flags | OM_FlagRelative : rec.flags & ~OM_FlagRelative);
	return VT_ErrNone;
}

} // namespace

ErrCode OM_AbsToRel(OM_ShapeHandle shape, const M_FixedRect *reference)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteAbsToRel))
		return err;
	if (reference == nullptr)
		return OMp_BadParam(OMp_SiteAbsToRel);
	// A shape that is already relative is left unchanged and reported as a success.
	if (OMp_Rec(shape).flags & OM_FlagRelative)
		return VT_ErrNone;
	const M_FixedRect box = OMp_Rec(shape).bounds;
	OMp_Points points;
	if (ErrCode err = PointsOf(shape, &points))
		return err;
	// Points become fractions of the shape's own absolute box, which is why the box is read before
	// it gets replaced.
	for (OM_Point &p : points) {
		if (ErrCode err = OMp_ToFraction(box.left, box.right, p.x, &p.x, OMp_SiteAbsToRel))
			return err;
		if (ErrCode err = OMp_ToFraction(box.top, box.bottom, p.y, &p.y, OMp_SiteAbsToRel))
			return err;
	}
	M_FixedRect relativeBox;
	if (ErrCode err = RectToFractions(*reference, box, &relativeBox, OMp_SiteAbsToRel))
		return err;
	return Commit(shape, points, relativeBox, true);
}

ErrCode OM_RelToAbs(OM_ShapeHandle shape, const M_FixedRect *reference)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteRelToAbs))
		return err;
	if (reference == nullptr)
		return OMp_BadParam(OMp_SiteRelToAbs);
	if (!(OMp_Rec(shape).flags & OM_FlagRelative))
		return VT_ErrNone;
	M_FixedRect box;
	// The box must be absolute before the points, because the points are fractions of it.
	if (!RectFromFractions(*reference, OMp_Rec(shape).bounds, &box))
		return OMp_ReportOverflow(OMp_SiteRelToAbs);
	OMp_Points points;
	if (ErrCode err = PointsOf(shape, &points))
		return err;
	for (OM_Point &p : points) {
		if (!OMp_FromFraction(box.left, box.right, p.x, &p.x) ||
		    !OMp_FromFraction(box.top, box.bottom, p.y, &p.y))
			return OMp_ReportOverflow(OMp_SiteRelToAbs);
	}
	return Commit(shape, points, box, false);
}
