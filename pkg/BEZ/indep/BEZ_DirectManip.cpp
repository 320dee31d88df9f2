/*
 * Supports dragging a curve by a point on it. Setup finds the parameter on the curve nearest a
 * position, and optionally its distance. DirectManipCurve then moves only the two inner control
 * points, by the least total amount, so that the curve point at that parameter lands on the new
 * position while the ends stay put.
 */
#include "BEZ.h"

#include <algorithm>
#include <cmath>

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

ErrCode BEZ_DirectManipSetup(const BEZ_Curve *curve, const double *position, double *t, double *distance)
{
	if (t != nullptr)
		*t = 0.0;
	if (distance != nullptr)
		*distance = 0.0;
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteDirectManip, curve, 1))
		return err;
	if (position == nullptr || t == nullptr)
		return BEZp_Refuse(BEZp_SiteDirectManip, BEZp_StrNullArgument);
	const BEZp_Ctpts c = BEZp_FromCurve(*curve);
	*t = BEZp_NearestT(c, position, -1.0);
	if (distance != nullptr)
		*distance = std::sqrt(BEZp_SquaredDistance(c, *t, position));
	return VT_ErrNone;
}

ErrCode BEZ_DirectManipCurve(BEZ_Curve *curve, double t, const double *newPosition)
{
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteDirectManip, curve, 1))
		return err;
	if (newPosition == nullptr)
		return BEZp_Refuse(BEZp_SiteDirectManip, BEZp_StrNullArgument);
	// Written negated so that NaN is refused too.
	if (!(t >= 0.0 && t <= 1.0))
		return BEZp_Refuse(BEZp_SiteDirectManip, BEZp_StrBadParameter);
	// Near either end both handle weights approach 0 and norm would vanish.
	const double grabbed = std::clamp(t, BEZ_GRAB_LIMIT, 1.0 - BEZ_GRAB_LIMIT);
	const double u = 1.0 - grabbed;
	const double w1 = 3.0 * grabbed * u * u;
	const double w2 = 3.0 * grabbed * grabbed * u;
	const double norm = w1 * w1 + w2 * w2;
	// The shares make the point move by w1 * share1 + w2 * share2 = 1 times the drag. Example: t
	// 0.5 gives w1 = w2 = 0.375, norm 0.28125, and each share 4/3.
	const double share1 = w1 / norm, share2 = w2 / norm;
	const BEZp_Ctpts c = BEZp_FromCurve(*curve);
	const BEZp_PointWeights weights(grabbed);
	for (int32_t k = 0; k < c.n; ++k) {
		// Component k's drag is read before component k of the handles changes.
		const double drag = newPosition[k] - weights.Component(c.p[0][k], c.p[1][k], c.p[2][k], c.p[3][k]);
		curve->ctpts[1][k] += share1 * drag;
		curve->ctpts[2][k] += share2 * drag;
	}
	return VT_ErrNone;
}
