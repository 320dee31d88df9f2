/*
 * Fits cubic curves and points to straight lines. It can move a curve's two inner control points
 * onto its chord, interpolate a point between two others, and test whether a curve's inner points
 * lie within a tolerance of the line through its end points. Each function checks its input
 * through BEZp_CheckCurve or its own tests and reports failures through BEZp_Refuse.
 */
#include "BEZ.h"

#include <cmath>

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

namespace {

/* Squared distance of q from the line through a and b (from a itself when they coincide). */
double SquaredDistanceFromLine(const double *a, const double *b, const double *q, int32_t n)
{
	double along = 0.0, chord = 0.0;
	for (int32_t k = 0; k < n; ++k) {
		along += (q[k] - a[k]) * (b[k] - a[k]);
		chord += (b[k] - a[k]) * (b[k] - a[k]);
	}
	// Coincident a and b give a zero chord, so f is 0 and the distance is measured from a itself.
	// Example: a=(0,0), b=(2,0), q=(1,1) gives along=2, chord=4, f=0.5, foot (1,0) and a sum of 1.
	const double f = chord > 0.0 ? along / chord : 0.0;
	double sum = 0.0;
	for (int32_t k = 0; k < n; ++k) {
		const double d = q[k] - (a[k] + (b[k] - a[k]) * f);
		sum += d * d;
	}
	return sum;
}

} // namespace

ErrCode BEZ_LinearlyInterpolateCurve(BEZ_Curve *curve)
{
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteLinear, curve, 0))
		return err;
	double *const p0 = curve->ctpts[0], *const p1 = curve->ctpts[1];
	double *const p2 = curve->ctpts[2], *const p3 = curve->ctpts[3];
	for (int32_t k = 0; k < curve->dimensionCount; ++k) {
		const double chord = p3[k] - p0[k];
		// Handles at one and two thirds of the chord make the cubic trace the chord at an even
		// speed. Example: p0=0, p3=3 gives p1=1, p2=2.
		p1[k] = p0[k] + chord / 3.0;
		p2[k] = p0[k] + 2.0 * chord / 3.0;
	}
	return VT_ErrNone;
}

ErrCode BEZ_LinearlyInterpolateLine(int32_t dimensionCount, const double *from, const double *to, double t,
                                    double *point)
{
	if (dimensionCount < 0)
		return BEZp_Refuse(BEZp_SiteLinear, BEZp_StrBadCount);
	// Zero dimensions succeed before the pointer test, so null pointers are accepted then.
	if (dimensionCount == 0)
		return VT_ErrNone;
	if (from == nullptr || to == nullptr || point == nullptr)
		return BEZp_Refuse(BEZp_SiteLinear, BEZp_StrNullArgument);
	for (int32_t k = 0; k < dimensionCount; ++k)
		point[k] = from[k] + (to[k] - from[k]) * t;
	return VT_ErrNone;
}

ErrCode BEZ_IsLinearFunc(const BEZ_Curve *curve, double tolerance, int32_t *isLinear)
{
	// Cleared first so that every error return leaves 0 in the output.
	if (isLinear != nullptr)
		*isLinear = 0;
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteLinear, curve, 0))
		return err;
	if (isLinear == nullptr)
		return BEZp_Refuse(BEZp_SiteLinear, BEZp_StrNullArgument);
	// The negated test also refuses a NaN tolerance.
	if (!(tolerance >= 0.0))
		return BEZp_Refuse(BEZp_SiteLinear, BEZp_StrBadTolerance);
	const int32_t n = curve->dimensionCount;
	// With one or zero dimensions any set of points lies on a line.
	if (n <= 1) {
		*isLinear = 1;
		return VT_ErrNone;
	}
	// Squared, so it can be compared with squared distances without a square root.
	const double limit = tolerance * tolerance;
	const double *const *p = curve->ctpts;
	*isLinear = SquaredDistanceFromLine(p[0], p[3], p[1], n) <= limit &&
	            SquaredDistanceFromLine(p[0], p[3], p[2], n) <= limit;
	return VT_ErrNone;
}
