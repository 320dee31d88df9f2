/*
 * BEE_GeometryView.cpp -- layers seen through a camera view, and the point transforms between a
 * layer's own pixels, the world and the composition.
 *
 * A two-dimensional layer is drawn flat into the composition: its view matrix is its
 * layer-to-composition matrix whatever the camera. A three-dimensional layer goes through its world
 * matrix and the view's projection; the 3x3 that maps its plane (z = 0) to composition pixels is
 * that 4x4 without row and column 2, which also makes the inverse (composition to layer) exact.
 */
#include "BEE/indep/BEEp_Geometry.h"

#include <cmath>

namespace {

// The view used by every entry point here that takes no view argument, including both
// composition-to-source inverses.
constexpr BEE_CameraView kActiveCamera = {BEE_ViewActiveCamera, 0};

// Builds layer to world at the layer time for compTime, passing origin through. A 3D layer then
// gets the view matrix appended; a 2D layer keeps its world matrix unchanged.
ErrCode FromView(BEE_LayerH layer, const BEE_CameraView *view, const T_Time &compTime, const M_FixedPoint *origin,
                 M_Matrix4 *matrix)
{
	if (ErrCode err = BEEp_CheckView(view, BEEp_SiteGeomPoints))
		return err;
	T_Time layerTime;
	if (ErrCode err = BEE_CompToLayerTime(layer, &compTime, &layerTime))
		return err;
	M_Matrix4 m;
	if (ErrCode err = BEE_GetLayerToWorldMatrix3DPlus(layer, &layerTime, origin, &m))
		return err;
	// This branch decides between a flat 2D result and a camera-projected 3D result.
	if (BEEp_LayerIs3D(BEEp_LayerRec(layer))) {
		M_Matrix4 viewMatrix;
		if (ErrCode err = BEE_GetViewMatrix(BEEp_LayerRec(layer).comp, view, &compTime, &viewMatrix))
			return err;
		m *= viewMatrix;
	}
	*matrix = m;
	return VT_ErrNone;
}

ErrCode PlaneMatrix(BEE_LayerH layer, const BEE_CameraView *view, const T_Time &compTime, M_Matrix3 *matrix)
{
	M_Matrix4 m4;
	if (ErrCode err = FromView(layer, view, compTime, nullptr, &m4))
		return err;
	// Drops row and column 2, so rows and columns x, y and w remain. That is the map of the layer
	// plane z = 0.
	return matrix->AssignFromByDroppingIndices(m4, 2, 2);
}

/* The composition-to-layer 3x3, or the from_comp report. */
ErrCode InversePlaneMatrix(BEE_LayerH layer, const T_Time &compTime, M_Matrix3 *matrix)
{
	// Always uses the active camera, whatever view the forward calls were given.
	if (ErrCode err = PlaneMatrix(layer, &kActiveCamera, compTime, matrix))
		return err;
	// The 3x3 is inverted in place. A singular plane map is reported with the
	// not-invertible-composition message.
	if (!matrix->InvertQuiet())
		return Up_ReportPkgErrString(BEEp_Loc(BEEp_SiteGeomExpr), U_SevError, M_ErrMatrixInvert,
		                             BEEp_Str(BEEp_StrGeomNotInvertibleComp));
	return VT_ErrNone;
}

// point is checked only for null, so it can be any output pointer. The arguments are checked
// before the layer.
ErrCode CheckArgs(BEE_LayerH layer, const T_Time *compTime, const void *point, const char *operation)
{
	if (!compTime || !point)
		return BEEp_BadParam(BEEp_SiteGeomPoints, operation);
	return BEEp_CheckLayer(layer, BEEp_SiteGeomPoints);
}

/* (x, y, z, 1) x m: x / w, y / w and the depth w (undivided where w is 0). */
void Project(const M_Matrix4 &m, M_Vector3 *point)
{
	// Example: a result of (4, 6, _, 2) gives the point (2, 3, 2). The third component holds the
	// depth w, not z.
	M_Vector4 v = {point->x, point->y, point->z, 1.0};
	M_TransformVector4NoDivide(&m, &v, &v);
	// When w is zero, x and y are left undivided, so there is no division by zero.
	if (v.w != 0.0) {
		v.x /= v.w;
		v.y /= v.w;
	}
	*point = {v.x, v.y, v.w};
}

// One matrix is built and applied to all count points. The callers check count and points.
ErrCode Points3(BEE_LayerH layer, const BEE_CameraView *view, const T_Time &compTime, int32_t count,
                M_Vector3 *points)
{
	M_Matrix4 m;
	if (ErrCode err = FromView(layer, view, compTime, nullptr, &m))
		return err;
	for (int32_t i = 0; i < count; ++i)
		Project(m, &points[i]);
	return VT_ErrNone;
}

} // namespace

ErrCode BEE_GetLayerToWorldMatrix3DFromViewPlus(BEE_LayerH layer, const BEE_CameraView *view, const T_Time *compTime,
                                                const M_FixedPoint *origin, M_Matrix4 *matrix)
{
	if (matrix)
		matrix->SetZero();
	// matrix is the pointer passed for checking, so a null output is a bad parameter.
	if (ErrCode err = CheckArgs(layer, compTime, matrix, "BEE_GetLayerToWorldMatrix3DFromView"))
		return err;
	return FromView(layer, view, *compTime, origin, matrix);
}

ErrCode BEE_GetLayerToWorldMatrix3DFromView(BEE_LayerH layer, const BEE_CameraView *view, const T_Time *compTime,
                                            M_Matrix4 *matrix)
{
	return BEE_GetLayerToWorldMatrix3DFromViewPlus(layer, view, compTime, nullptr, matrix);
}

ErrCode BEE_GetLayerToCompMatrixFromView(BEE_LayerH layer, const BEE_CameraView *view, const T_Time *compTime,
                                         M_Matrix3 *matrix)
{
	if (matrix)
		matrix->SetZero();
	if (ErrCode err = CheckArgs(layer, compTime, matrix, "BEE_GetLayerToCompMatrixFromView"))
		return err;
	M_Matrix3 m;
	// Built into a local matrix, so the output stays zero if the plane step fails.
	if (ErrCode err = PlaneMatrix(layer, view, *compTime, &m))
		return err;
	*matrix = m;
	return VT_ErrNone;
}

ErrCode BEE_TransformPointSourceToComp(BEE_LayerH layer, const T_Time *compTime, M_FixedPoint *point)
{
	if (ErrCode err = CheckArgs(layer, compTime, point, "BEE_TransformPointSourceToComp"))
		return err;
	M_Matrix3 m;
	// The fixed-point forward path always uses the active camera.
	if (ErrCode err = PlaneMatrix(layer, &kActiveCamera, *compTime, &m))
		return err;
	return M_TransformFixPoints(&m, 1, point);
}

ErrCode BEE_TransformPointCompToSource(BEE_LayerH layer, const T_Time *compTime, M_FixedPoint *point)
{
	if (ErrCode err = CheckArgs(layer, compTime, point, "BEE_TransformPointCompToSource"))
		return err;
	M_Matrix3 m;
	// Uses the inverse of the same active-camera plane map as the forward call.
	if (ErrCode err = InversePlaneMatrix(layer, *compTime, &m))
		return err;
	return M_TransformFixPoints(&m, 1, point);
}

ErrCode BEE_TransformFloatPointSourceToCompFromView(BEE_LayerH layer, const BEE_CameraView *view,
                                                    const T_Time *compTime, M_FloatPoint *point)
{
	if (ErrCode err = CheckArgs(layer, compTime, point, "BEE_TransformFloatPointSourceToComp"))
		return err;
	M_Matrix3 m;
	if (ErrCode err = PlaneMatrix(layer, view, *compTime, &m))
		return err;
	return M_TransformFloatPoints(&m, 1, point);
}

ErrCode BEE_TransformFloatPointSourceToComp(BEE_LayerH layer, const T_Time *compTime, M_FloatPoint *point)
{
	return BEE_TransformFloatPointSourceToCompFromView(layer, &kActiveCamera, compTime, point);
}

ErrCode BEE_TransformFloatPointCompToSource(BEE_LayerH layer, const T_Time *compTime, M_FloatPoint *point)
{
	if (ErrCode err = CheckArgs(layer, compTime, point, "BEE_TransformFloatPointCompToSource"))
		return err;
	M_Matrix3 m;
	if (ErrCode err = InversePlaneMatrix(layer, *compTime, &m))
		return err;
	return M_TransformFloatPoints(&m, 1, point);
}

ErrCode BEE_TransformFloatPoint3SourceToCompFromView(BEE_LayerH layer, const BEE_CameraView *view,
                                                     const T_Time *compTime, M_Vector3 *point)
{
	if (ErrCode err = CheckArgs(layer, compTime, point, "BEE_TransformFloatPoint3SourceToComp"))
		return err;
	// The point's z comes back holding the depth w, as Project stores it.
	return Points3(layer, view, *compTime, 1, point);
}

ErrCode BEE_TransformFloatPoint3SourceToComp(BEE_LayerH layer, const T_Time *compTime, M_Vector3 *point)
{
	return BEE_TransformFloatPoint3SourceToCompFromView(layer, &kActiveCamera, compTime, point);
}

ErrCode BEE_TransformFloatPoint3WorldToSource(BEE_LayerH layer, const T_Time *compTime, M_Vector3 *point)
{
	if (ErrCode err = CheckArgs(layer, compTime, point, "BEE_TransformFloatPoint3WorldToSource"))
		return err;
	M_Matrix4 m;
	// Uses the world matrix only, with no camera, so this maps world coordinates rather than
	// composition pixels.
	if (ErrCode err = BEEp_WorldAtCompTime(layer, *compTime, &m))
		return err;
	// A singular world matrix is reported with its own message, distinct from the composition one.
	if (!m.InvertQuiet())
		return Up_ReportPkgErrString(BEEp_Loc(BEEp_SiteGeomExpr), U_SevError, M_ErrMatrixInvert,
		                             BEEp_Str(BEEp_StrGeomNotInvertibleWorld));
	return M_TransformVector3(&m, point, point);
}

ErrCode BEE_Transform2DPointsToComp(BEE_LayerH layer, const T_Time *compTime, int32_t count, M_FloatPoint *points)
{
	// A count of 0 with null points is accepted. The layer is still checked and the matrix still
	// built, but no points are touched.
	if (count < 0 || (count > 0 && !points) || !compTime)
		return BEEp_BadParam(BEEp_SiteGeomPoints, "BEE_Transform2DPointsToComp");
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteGeomPoints))
		return err;
	M_Matrix3 m;
	if (ErrCode err = PlaneMatrix(layer, &kActiveCamera, *compTime, &m))
		return err;
	return count ? M_TransformFloatPoints(&m, count, points) : VT_ErrNone;
}

ErrCode BEE_Transform3DPointsToComp(BEE_LayerH layer, const T_Time *compTime, int32_t count, M_Vector3 *points)
{
	if (count < 0 || (count > 0 && !points) || !compTime)
		return BEEp_BadParam(BEEp_SiteGeomPoints, "BEE_Transform3DPointsToComp");
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteGeomPoints))
		return err;
	// Uses the same projection as the single-point call, with depth w in z.
	return Points3(layer, &kActiveCamera, *compTime, count, points);
}

ErrCode BEE_TransformPointsToView(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime, int32_t count,
                                  M_Vector3 *points)
{
	if (count < 0 || (count > 0 && !points) || !compTime)
		return BEEp_BadParam(BEEp_SiteGeomPoints, "BEE_TransformPointsToView");
	M_Matrix4 m;
	// Only the view matrix is used, so the points are taken as world points and no layer is
	// involved.
	if (ErrCode err = BEE_GetViewMatrix(comp, view, compTime, &m))
		return err;
	for (int32_t i = 0; i < count; ++i)
		Project(m, &points[i]);
	return VT_ErrNone;
}
