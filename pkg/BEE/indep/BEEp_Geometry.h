/*
 * BEEp_Geometry.h -- what the layer geometry and camera sources share (private to the library):
 * their messages, report sites and the helpers every matrix operation uses.
 */
#ifndef BEEP_GEOMETRY_H
#define BEEP_GEOMETRY_H

#include "BEE/indep/BEEp_LayerCmd.h"
#include "BEE_Geometry.h"
#include "PR.h"

/* The geometry's messages, appended after the layer commands' block (X(index name, text)). New
 * ones go at the end. */
#define BEEp_GEOM_STRINGS(X) \
	X(GeomBadCameraViewType, "invalid camera view type.") \
	X(GeomBadCameraViewIndex, "invalid camera view index.") \
	X(GeomBadCameraView, "invalid camera view.") \
	X(GeomQueryVerify, "rendering plug-in query verification failed.") \
	X(GeomParentLoop, "the parent of a layer cannot be itself nor one of its children.") \
	X(GeomNotInvertibleComp, "layer to comp matrix isn't invertible in from_comp") \
	X(GeomNotInvertibleWorld, "layer to world matrix isn't invertible in from_world") \
	X(GeomViewActiveCamera, "Active Camera") \
	X(GeomViewFront, "Front") \
	X(GeomViewLeft, "Left") \
	X(GeomViewTop, "Top") \
	X(GeomViewBack, "Back") \
	X(GeomViewRight, "Right") \
	X(GeomViewBottom, "Bottom") \
	X(GeomViewCustom1, "Custom View 1") \
	X(GeomViewCustom2, "Custom View 2") \
	X(GeomViewCustom3, "Custom View 3") \
	X(GeomUndoAutoOrient, "Auto-Orient") \
	X(GeomAllocViews, "camera views")

#define BEEp_GEOM_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrGeomBefore = BEEp_StrLayerCmdAfter - 1,
	BEEp_GEOM_STRINGS(BEEp_GEOM_STRING_INDEX)
	BEEp_StrGeomAfter
};

/* Report sites of the geometry: 1200..1299. */
enum {
	BEEp_SiteGeomFirst = 1200,
	BEEp_SiteGeomFormula = BEEp_SiteGeomFirst,
	BEEp_SiteGeomDiagonal,
	BEEp_SiteGeomDefaultDistance,
	BEEp_SiteGeomMatrix2D,
	BEEp_SiteGeomMatrix3D,
	BEEp_SiteGeomParent,
	BEEp_SiteGeomAutoOrient,
	BEEp_SiteGeomSolve,
	BEEp_SiteGeomCamera,
	BEEp_SiteGeomView,
	BEEp_SiteGeomQuery,
	BEEp_SiteGeomPoints,
	BEEp_SiteGeomOrientCmd,
	BEEp_SiteGeomParentCmd,
	BEEp_SiteGeomViewCmd,
	BEEp_SiteGeomFilmCmd,
	BEEp_SiteGeomRenderer,
	BEEp_SiteGeomExpr
};

/* ---- layer matrices (BEE_GeometryLayer.cpp) ------------------------------------------------------- */

/* A layer's standard stream value at layerTime in display units (dimensions values, the rest
 * untouched); a stream the layer lacks leaves values as they are. Orientation streams answer their
 * three angles. */
ErrCode BEEp_LayerStreamValue(BEE_LayerH layer, int32_t type, const T_Time &layerTime, double values[4]);
/* The path angle (degrees) a two-dimensional layer with switch 0x100 adds to its Z rotation at
 * layerTime; 0 without the switch or a moving position. */
ErrCode BEEp_PathAngle(BEE_LayerH layer, const T_Time &layerTime, double *degrees);
/* Whether the layer is placed in 3-D: lights, cameras, audio/video layers with switch 0x400. */
bool BEEp_LayerIs3D(const BEE_Layer &rec);
/* Source and destination pixel aspects (x factors) of a checked layer. */
ErrCode BEEp_LayerAspects(BEE_LayerH layer, double *source, double *destination);
/* The same as if the layer's parent were parent (null: none), for re-parenting. */
ErrCode BEEp_LayerAspectsUnder(BEE_LayerH layer, BEE_LayerH parent, double *source, double *destination);
/* The layer's own matrix (no parent) in 4x4 form (2-D layers lifted uniformly); origin may be
 * null. */
ErrCode BEEp_LocalMatrix4(BEE_LayerH layer, const T_Time &layerTime, const M_FixedPoint *origin,
                          M_Matrix4 *matrix);
/* The parent of a checked layer (null without one; a parent ID that names no layer of the
 * composition counts as none) and the parent's layer time for the composition time of layerTime. */
ErrCode BEEp_ParentAt(BEE_LayerH layer, const T_Time &layerTime, BEE_LayerH *parent, T_Time *parentTime);
/* The world matrix (parents included) at the layer time of compTime. */
ErrCode BEEp_WorldAtCompTime(BEE_LayerH layer, const T_Time &compTime, M_Matrix4 *matrix);
/* The parents' world matrix, or the identity without a parent. */
ErrCode BEEp_ParentWorld4(BEE_LayerH layer, const T_Time &layerTime, M_Matrix4 *matrix);

/* ---- rotations (BEE_GeometryRotation.cpp) ------------------------------------------------------- */

/* matrix = matrix x the rotation about x, then y, then z (degrees). */
void BEEp_AppendRotationXYZ(const double degrees[3], M_Matrix4 &matrix);
/* The angles (degrees) of the rotation in the upper 3x3 of matrix, as BEEp_AppendRotationXYZ
 * builds it: y in [-90, 90], x and z in (-180, 180]. */
void BEEp_RotationAngles(const M_Matrix4 &matrix, double degrees[3]);
/* The look-at rotation turning z to direction (see BEE_GetLayerAutoOrientMatrix); the identity for
 * a direction of no length. */
void BEEp_LookAt(const double direction[3], M_Matrix4 &matrix);

/* ---- compositions (BEE_CameraViews.cpp) --------------------------------------------------------- */

/* A checked composition (damaged item 2, another kind 1, reported at site). */
ErrCode BEEp_CheckComp(BEE_ItemH comp, int32_t site);
/* Checks a view's type and index (see BEE_GetCameraViewName); reports at site. */
ErrCode BEEp_CheckView(const BEE_CameraView *view, int32_t site);
/* The default camera of comp: its matrix and distance. */
ErrCode BEEp_DefaultCamera(BEE_ItemH comp, M_Matrix4 *matrix, double *distance);
/* Makes what a new composition holds for the geometry: its default renderer instance (the chosen
 * renderer, renderers[0]); disposes of it all again with the composition. */
ErrCode BEEp_NewCompGeometry(BEE_ItemH comp);
void BEEp_DisposeCompGeometry(BEE_ItemH comp);
/* The installed answer of the default renderer (the project model's own matrices). */
ErrCode BEEp_AnswerTransformQuery(void *query);

/* Command handlers. */
ErrCode BEEp_CmdCameraView(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);

#endif
