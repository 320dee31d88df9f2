/*
 * Holds the package's error reporting and curve checks, plus the creation, disposal and
 * control-point setup of curve records. BEZp_Refuse reports a message from the package's string
 * table through the U package and returns the given code. BEZp_CheckCurve is the common guard the
 * other files run before reading a curve.
 */
#include "BEZ.h"

#include "BEZ/indep/BEZp_Core.h"
#include "STR.h"
#include "U.h"

ErrCode BEZp_Refuse(int32_t site, int32_t messageIndex, ErrCode code)
{
	return Up_ReportPkgErrString(VT_LOC(VT_PkgBEZ, site), U_SevError, code,
	                             STRp_Lookup(&BEZp_G_STRs, messageIndex));
}

ErrCode BEZp_CheckCurve(int32_t site, const BEZ_Curve *curve, int32_t needed)
{
	if (curve == nullptr)
		return BEZp_Refuse(site, BEZp_StrNullArgument);
	// A needed count of 0 skips the dimension test.
	if (needed > 0 && curve->dimensionCount < needed)
		return BEZp_Refuse(site, BEZp_StrTooFewDimensions);
	// A curve with no dimensions needs no control points.
	if (curve->dimensionCount >= 1) {
		for (const double *p : curve->ctpts) {
			if (p == nullptr)
				return BEZp_Refuse(site, BEZp_StrNoControlPoints);
		}
	}
	return VT_ErrNone;
}

ErrCode BEZ_NewCurve(BEZ_Curve **curve)
{
	if (curve == nullptr)
		return BEZp_Refuse(BEZp_SiteNewCurve, BEZp_StrNullArgument);
	*curve = reinterpret_cast<BEZ_Curve *>(U_AllocatePtrClear(VT_LOC(VT_PkgBEZ, BEZp_SiteNewCurve),
	                                                          STRp_Lookup(&BEZp_G_STRs, BEZp_StrCurveName),
	                                                          sizeof(BEZ_Curve), 0));
	// Failure is answered as VT_ErrOutOfMemory without a separate report here.
	return *curve != nullptr ? VT_ErrNone : VT_ErrOutOfMemory;
}

ErrCode BEZ_DisposeCurve(BEZ_Curve *curve)
{
	if (curve != nullptr)
		U_FreePtr(reinterpret_cast<Ptr>(curve));
	return VT_ErrNone;
}

ErrCode BEZ_CurveSetCtpts(BEZ_Curve *curve, int32_t dimensionCount, double *p0, double *p1, double *p2,
                          double *p3)
{
	if (curve == nullptr)
		return BEZp_Refuse(BEZp_SiteCurve, BEZp_StrNullArgument);
	// A curve with no dimensions may take null pointers. The pointers are stored, not their
	// contents, so the arrays must stay valid while the curve is used.
	if (dimensionCount >= 1 && (p0 == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr))
		return BEZp_Refuse(BEZp_SiteCurve, BEZp_StrNoControlPoints);
	curve->dimensionCount = dimensionCount;
	curve->ctpts[0] = p0;
	curve->ctpts[1] = p1;
	curve->ctpts[2] = p2;
	curve->ctpts[3] = p3;
	return VT_ErrNone;
}
