#include "BEZ.h"

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

ErrCode BEZ_SubdivideCurve(const BEZ_Curve *curve, double t, double *points)
{
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteSubdivide, curve, 0))
		return err;
	const int32_t n = curve->dimensionCount;
	if (n < 1)
		return VT_ErrNone;
	if (points == nullptr)
		return BEZp_Refuse(BEZp_SiteSubdivide, BEZp_StrNullArgument);
	double *const out[7] = {points, points + n, points + 2 * n, points + 3 * n,
	                        points + 4 * n, points + 5 * n, points + 6 * n};
	for (int32_t k = 0; k < n; ++k) {
		const double p0 = curve->ctpts[0][k], p1 = curve->ctpts[1][k];
		const double p2 = curve->ctpts[2][k], p3 = curve->ctpts[3][k];
		const double a = p0 + (p1 - p0) * t;
		const double b = p1 + (p2 - p1) * t;
		const double c = p2 + (p3 - p2) * t;
		const double d = a + (b - a) * t;
		const double e = b + (c - b) * t;
		const double f = d + (e - d) * t;
		/* Component k is written only after it is read, so points may be the curve's own contiguous
		 * control points (room for 7 n doubles) split in place. */
		out[0][k] = p0;
		out[1][k] = a;
		out[2][k] = d;
		out[3][k] = f;
		out[4][k] = e;
		out[5][k] = c;
		out[6][k] = p3;
	}
	return VT_ErrNone;
}

ErrCode BEZ_CurveSetNonDecreasing(BEZ_Curve *curve, int32_t *changed)
{
	if (changed != nullptr)
		*changed = 0;
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteSubdivide, curve, 2))
		return err;
	double *const p0 = curve->ctpts[0], *const p1 = curve->ctpts[1];
	double *const p2 = curve->ctpts[2], *const p3 = curve->ctpts[3];
	/* With the end below the start no handle position keeps y from falling, and the factors below
	 * would turn the handles around (or divide by zero). */
	if (p3[1] < p0[1])
		return VT_ErrNone;
	bool any = false;
	if (p1[1] > p3[1]) {
		const double k = (p3[1] - p0[1]) / (p1[1] - p0[1]);
		p1[1] = p3[1];
		p1[0] = p0[0] + (p1[0] - p0[0]) * k;
		any = true;
	}
	if (p2[1] < p0[1]) {
		const double k = (p3[1] - p0[1]) / (p3[1] - p2[1]);
		p2[1] = p0[1];
		p2[0] = p3[0] + (p2[0] - p3[0]) * k;
		any = true;
	}
	if (changed != nullptr)
		*changed = any ? 1 : 0;
	return VT_ErrNone;
}
