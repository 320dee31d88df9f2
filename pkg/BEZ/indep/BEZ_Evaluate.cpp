/*
 * Evaluates a curve's point, a batch of points, or its first or second derivative at given
 * parameters. Each call validates the curve first. A curve with no dimensions accepts null outputs
 * and writes nothing.
 */
#include "BEZ.h"

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

namespace {

ErrCode CheckEvaluation(const BEZ_Curve *curve, const void *output)
{
	const ErrCode err = BEZp_CheckCurve(BEZp_SiteEvaluate, curve, 0);
	if (err != VT_ErrNone)
		return err;
	// Output is needed only when there is a component to write.
	if (output == nullptr && curve->dimensionCount >= 1)
		return BEZp_Refuse(BEZp_SiteEvaluate, BEZp_StrNullArgument);
	return VT_ErrNone;
}

} // namespace

ErrCode BEZ_EvaluatePoint(const BEZ_Curve *curve, double t, double *point)
{
	const ErrCode err = CheckEvaluation(curve, point);
	if (err == VT_ErrNone)
		BEZp_Point(BEZp_FromCurve(*curve), t, point);
	return err;
}

ErrCode BEZ_EvaluatePoints(const BEZ_Curve *curve, int32_t count, const double *ts, double *points)
{
	ErrCode err = BEZp_CheckCurve(BEZp_SiteEvaluate, curve, 0);
	if (err != VT_ErrNone)
		return err;
	if (count < 0)
		return BEZp_Refuse(BEZp_SiteEvaluate, BEZp_StrBadCount);
	// An empty batch or a curve with no dimensions succeeds without touching ts or points.
	if (count == 0 || curve->dimensionCount < 1)
		return VT_ErrNone;
	if (ts == nullptr || points == nullptr)
		return BEZp_Refuse(BEZp_SiteEvaluate, BEZp_StrNullArgument);
	const BEZp_Ctpts c = BEZp_FromCurve(*curve);
	for (int32_t i = 0; i < count; ++i)
		BEZp_Point(c, ts[i], points + (size_t)i * (size_t)c.n);
	return VT_ErrNone;
}

ErrCode BEZ_EvaluateDeriv(const BEZ_Curve *curve, double t, double *deriv)
{
	const ErrCode err = CheckEvaluation(curve, deriv);
	if (err == VT_ErrNone)
		BEZp_Deriv(BEZp_FromCurve(*curve), t, deriv);
	return err;
}

ErrCode BEZ_EvaluateDeriv2(const BEZ_Curve *curve, double t, double *deriv2)
{
	const ErrCode err = CheckEvaluation(curve, deriv2);
	if (err == VT_ErrNone)
		BEZp_Deriv2(BEZp_FromCurve(*curve), t, deriv2);
	return err;
}

ErrCode BEZ_EvaluateDerivs(const BEZ_Curve *curve, double t, double *point, double *deriv, double *deriv2)
{
	const ErrCode err = BEZp_CheckCurve(BEZp_SiteEvaluate, curve, 0);
	if (err != VT_ErrNone)
		return err;
	// Each output is optional. Null ones are skipped, so passing all null still succeeds.
	const BEZp_Ctpts c = BEZp_FromCurve(*curve);
	if (point != nullptr)
		BEZp_Point(c, t, point);
	if (deriv != nullptr)
		BEZp_Deriv(c, t, deriv);
	if (deriv2 != nullptr)
		BEZp_Deriv2(c, t, deriv2);
	return VT_ErrNone;
}
