/*
 * BEE_CameraFormulas.cpp -- the lens formulas and the default camera's distance to the image
 * plane.
 */
#include "BEE/indep/BEEp_Geometry.h"

#include <cmath>

namespace {

// Degrees per radian, that is, 180 divided by pi.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Pi divided by 360, so degrees multiplied by this give half the angle in radians.
constexpr double kRadiansPerHalfDegree = 0.008726646259971648;
/* The default camera: a 50 mm lens on 35 mm film (36 x 24, diagonal sqrt(1872)). */
constexpr double kDefaultFocalLength = 50.0;
constexpr double kDefaultFilmDiagonalSquared = 1872.0;

} // namespace

// The field of view is 2 * atan(film / (2 * focal)), in degrees. A 50 mm lens over 36 mm of film
// gives about 39.6 degrees.
ErrCode BEE_CalculateFieldOfView(double focal, double film, double *degrees)
{
	if (!degrees)
		return BEEp_BadParam(BEEp_SiteGeomFormula, "BEE_CalculateFieldOfView");
	*degrees = 2.0 * std::atan(film / (2.0 * focal)) * kDegreesPerRadian;
	return VT_ErrNone;
}

// The inverse of the field of view: focal = (film / 2) / tan(degrees / 2).
ErrCode BEE_CalculateFocalLength(double degrees, double film, double *focal)
{
	if (!focal)
		return BEEp_BadParam(BEEp_SiteGeomFormula, "BEE_CalculateFocalLength");
	*focal = (film / 2.0) / std::tan(degrees * kRadiansPerHalfDegree);
	return VT_ErrNone;
}

ErrCode BEE_CalculateAperture(double focal, double fStop, double *aperture)
{
	if (!aperture)
		return BEEp_BadParam(BEEp_SiteGeomFormula, "BEE_CalculateAperture");
	*aperture = focal / fStop;
	return VT_ErrNone;
}

ErrCode BEE_CalculateFStop(double focal, double aperture, double *fStop)
{
	if (!fStop)
		return BEEp_BadParam(BEEp_SiteGeomFormula, "BEE_CalculateFStop");
	*fStop = aperture == 0.0 || std::isnan(aperture) ? 0.0 : focal / aperture;
	return VT_ErrNone;
}

ErrCode BEE_GetItemDiagonal(BEE_ItemH item, double *diagonal)
{
	if (!diagonal)
		return BEEp_BadParam(BEEp_SiteGeomDiagonal, "BEE_GetItemDiagonal");
	*diagonal = 0.0;
	int32_t width = 0, height = 0;
	if (ErrCode err = BEE_GetItemDimensions(item, &width, &height))
		return err;
	M_Ratio aspect = {1, 1};
	if (ErrCode err = BEE_GetItemHSF(item, &aspect))
		return err;
	// The pixel aspect scales the width before the diagonal is taken, and a zero-scale aspect
	// counts as square. For example, 720 x 480 at 10/11 gives hypot(654.5, 480).
	const double ratio = aspect.scale ? (double)aspect.value / aspect.scale : 1.0;
	*diagonal = std::hypot(width * ratio, (double)height);
	return VT_ErrNone;
}

ErrCode BEE_GetDefaultCameraDistanceToImagePlane(BEE_ItemH comp, double *distance)
{
	if (!distance)
		return BEEp_BadParam(BEEp_SiteGeomDefaultDistance, "BEE_GetDefaultCameraDistanceToImagePlane");
	*distance = 0.0;
	if (ErrCode err = BEEp_CheckItem(comp, BEEp_SiteGeomDefaultDistance))
		return err;
	if (BEEp_Rec(comp).kind != BEE_ItemComp)
		return BEEp_ReportStrange(BEEp_SiteGeomDefaultDistance, BEEp_StrCtxComp, BEEp_Rec(comp).kind);
	double diagonal = 0.0, fieldOfView = 0.0;
	if (ErrCode err = BEE_GetItemDiagonal(comp, &diagonal))
		return err;
	// This is the focal length that gives the composition's diagonal the same field of view that a
	// 50 mm lens gives on 35 mm film. That works out to diagonal * 50 / sqrt(1872), about 1.156
	// times the diagonal.
	BEE_CalculateFieldOfView(kDefaultFocalLength, std::sqrt(kDefaultFilmDiagonalSquared), &fieldOfView);
	return BEE_CalculateFocalLength(fieldOfView, diagonal, distance);
}
