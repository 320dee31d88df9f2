/*
 * BEE_Geometry.h -- layer geometry and cameras: the matrices that place a layer in its
 * composition (3x3 for two-dimensional layers) or in the world (4x4 for three-dimensional ones),
 * parents, the auto-orient modes, the camera that looks at a composition, camera views, the lens
 * formulas, and the points transformed through all of these.
 *
 * Conventions (those of M_Matrix.h): points are row vectors multiplied on the left, so a matrix
 * built step by step applies its steps in the order they were appended; a concatenation "a then
 * b" is a x b. Angles of streams are in degrees (converted with 0.017453292519943295 per degree);
 * the matrices' own operations take radians. Distances are in composition pixels.
 *
 * Times. A "layer time" is in the layer's own time base (BEE_CompToLayerTime); a "composition
 * time" in the composition's. A parent is always evaluated at the parent's layer time that
 * corresponds to the same composition time as the child's.
 *
 * Results follow BEE.h: a damaged layer reports "damaged layer." (2); a damaged item "damaged
 * item." (2); a null output or an argument out of range "<operation> -- a bad parameter was
 * passed." (3). Outputs are neutral on failure (identity matrices are not neutral: a failed
 * matrix is all zeros, a failed layer handle null, a failed number 0).
 */
#ifndef BEE_GEOMETRY_H
#define BEE_GEOMETRY_H

#include "BEE.h"
#include "BEE_Layer.h"

VT_EXTERN_C_BEGIN

/* ---- lens formulas ----------------------------------------------------------------------------
 * Plain doubles, no report: focal length, film size and aperture share one unit (millimetres, or
 * pixels for a camera's zoom and film size); angles are in degrees. Division by zero follows IEEE
 * arithmetic (a focal length of 0 sees 180 degrees; a field of view of 0 needs an infinite focal
 * length), except for the f-stop below. Null outputs: 3. */

/* degrees = 2 atan(film / (2 focal)) x 57.29577951308232. */
VT_EXPORT ErrCode BEE_CalculateFieldOfView(double focal, double film, double *degrees);
/* focal = (film / 2) / tan(degrees x 0.008726646259971648). */
VT_EXPORT ErrCode BEE_CalculateFocalLength(double degrees, double film, double *focal);
/* aperture = focal / fStop. */
VT_EXPORT ErrCode BEE_CalculateAperture(double focal, double fStop, double *aperture);
/* fStop = focal / aperture; 0 when the aperture is 0 or not a number. */
VT_EXPORT ErrCode BEE_CalculateFStop(double focal, double aperture, double *fStop);

/* ---- the default camera ------------------------------------------------------------------------ */

/* The diagonal of an item's frame in square pixels: sqrt((width x pixel aspect)^2 + height^2)
 * (BEE_GetItemDimensions and BEE_GetItemHSF; a pixel aspect with denominator 0 counts as 1). A
 * kind without dimensions (render items): 1. */
VT_EXPORT ErrCode BEE_GetItemDiagonal(BEE_ItemH item, double *diagonal);
/* The distance from the default camera to the image plane of comp: the distance at which a 50 mm
 * lens on 35 mm film frames the composition's diagonal, that is the diagonal x 50 / sqrt(1872)
 * (about 1.15563 diagonals; 924.5 pixels for 640 x 480 square pixels). Not a composition: 1. */
VT_EXPORT ErrCode BEE_GetDefaultCameraDistanceToImagePlane(BEE_ItemH comp, double *distance);

/* ---- two-dimensional layers ------------------------------------------------------------------- */

/* The layer-to-composition matrix of a layer at layerTime: a layer point passes, in order,
 *   1. minus the origin offset (Plus form; 16.16 fixed point, may be null),
 *   2. minus the anchor point, 3. x scaled by the source aspect, 4. scale / 100,
 *   5. rotation by the Z rotation, plus, with switch 0x100, the path angle (the angle of the
 *      position path's spatial tangent; 0 while the position neither varies nor has a working
 *      expression),
 *   6. x scaled by the reciprocal of the destination aspect, 7. plus the position,
 *   8. the parent's matrix at its layer time for the same composition time, recursively.
 * Source aspect: the source item's pixel aspect (1 for lights and cameras; a denominator of 0
 * takes the destination aspect); destination aspect: the parent's source aspect, else the
 * composition's. A three-dimensional layer answers its 4x4 world matrix without z (row and column
 * 2 dropped). A parent chain that loops (a damaged project) answers 1. */
VT_EXPORT ErrCode BEE_GetLayerToCompMatrix(BEE_LayerH layer, const T_Time *layerTime, M_Matrix3 *matrix);
VT_EXPORT ErrCode BEE_GetLayerToCompMatrixPlus(BEE_LayerH layer, const T_Time *layerTime,
                                               const M_FixedPoint *origin, M_Matrix3 *matrix);

/* ---- three-dimensional layers -------------------------------------------------------------------- */

/* The layer-to-world matrix at layerTime (row-vector points, world z pointing away from the
 * default camera). Audio/video layers with switch 0x400, lights and cameras:
 *   1. minus the origin offset (Plus form), 2. audio/video layers: minus the anchor point (x, y, z),
 *   3. x scaled by the source aspect, 4. audio/video layers and cameras whose mode is 1: scale / 100,
 *   5. the "Orientation" rotation, 6. the X, then Y, then Z rotation,
 *   7. the auto-orient matrix (BEE_GetLayerAutoOrientMatrix),
 *   8. x scaled by the reciprocal of the destination aspect, 9. plus the position (x, y, z),
 *   10. the parent's world matrix at its layer time for the same composition time.
 * Rotations turn about the fixed axes: about x, then y, then z; a positive angle about z turns x
 * toward y (clockwise on the screen, whose y points down); about x it turns y toward z; about y it
 * turns z toward x. Orientation angles use the same convention. A two-dimensional layer (or
 * parent) contributes its 3x3 matrix in uniform 4x4 form (M_Matrix3ToMatrix4Uniform). */
VT_EXPORT ErrCode BEE_GetLayerToWorldMatrix3D(BEE_LayerH layer, const T_Time *layerTime, M_Matrix4 *matrix);
VT_EXPORT ErrCode BEE_GetLayerToWorldMatrix3DPlus(BEE_LayerH layer, const T_Time *layerTime,
                                                  const M_FixedPoint *origin, M_Matrix4 *matrix);
/* The world matrix of a layer seen through collapsed compositions: trace[0] is the innermost layer,
 * each following entry the layer that places the composition holding the one before it (its
 * source), trace[count - 1] a layer of the outermost composition, whose time compTime is. Each
 * composition time passes through the outer layer's source time; the matrices concatenate from the
 * inside out. count 1..64. A trace whose layers do not nest: 3. */
VT_EXPORT ErrCode BEE_GetLayerToWorldMatrix3DTraced(const BEE_LayerH *trace, int32_t count,
                                                    const T_Time *compTime, M_Matrix4 *matrix);
/* The matrix up to and including scaling (origin offset, anchor point, scale), without rotation,
 * pixel-aspect correction, position or parent. */
VT_EXPORT ErrCode BEE_GetPreRotLayerToWorldMatrix3(BEE_LayerH layer, const T_Time *layerTime, M_Matrix3 *matrix);
VT_EXPORT ErrCode BEE_GetPreRotLayerToWorldMatrix4(BEE_LayerH layer, const T_Time *layerTime, M_Matrix4 *matrix);
/* The parent's world matrix at the parent's layer time that corresponds to the composition time of
 * layerTime; *hasParent 0 and the identity without a parent. The 3x3 form drops z of a
 * three-dimensional parent, the 4x4 form lifts a two-dimensional one uniformly. */
VT_EXPORT ErrCode BEE_GetParentMatrix3(BEE_LayerH layer, const T_Time *layerTime, int32_t *hasParent,
                                       M_Matrix3 *matrix);
VT_EXPORT ErrCode BEE_GetParentMatrix4(BEE_LayerH layer, const T_Time *layerTime, int32_t *hasParent,
                                       M_Matrix4 *matrix);
/* The auto-orient rotation of step 7 (the identity unless one mode applies). A look-at turns the
 * layer's z axis to the direction d and keeps its y axis in the plane of d and (0, 1, 0); when d
 * is parallel to (0, 1, 0), its x axis stays (1, 0, 0).
 *  - switch 0x100: d is the position path's spatial tangent at this time (identity while the
 *    position neither varies nor has a working expression, or the path has no direction);
 *  - else a camera, or a light of type 0 or 1, with switch 0x4000: d runs from the position to the
 *    point of interest (x of both times the destination aspect);
 *  - else a three-dimensional audio/video layer with switch 0x2000: d runs from the active
 *    camera's position (the default camera's without one) at the same composition time to the
 *    layer's position, so that the layer faces the camera. */
VT_EXPORT ErrCode BEE_GetLayerAutoOrientMatrix(BEE_LayerH layer, const T_Time *layerTime, M_Matrix4 *matrix);

/* Conversions between the three "Orientation" angles and the X, Y and Z rotation angles (degrees)
 * of the same rotation. Both turn about x, then y, then z (see above); orientation angles are
 * given in [0, 360), X/Y/Z rotation angles as the rotation matrix yields them: Y in [-90, 90],
 * X and Z in (-180, 180] (at Y = +-90 the turn about the common axis goes to X, Z is 0). */
VT_EXPORT ErrCode BEE_SolveOrientation(double xRotation, double yRotation, double zRotation,
                                       double orientation[3]);
VT_EXPORT ErrCode BEE_SolveEulers(const double orientation[3], double *xRotation, double *yRotation,
                                  double *zRotation);

/* ---- cameras and views ------------------------------------------------------------------------- */

/* A camera view: what a composition is seen through. */
typedef struct BEE_CameraView {
	uint32_t type;      /* BEE_View... */
	uint32_t value;     /* camera layer: its ID; fixed view: 0..5; custom view: 0..2 */
} BEE_CameraView;

enum {
	BEE_ViewActiveCamera = 0,  /* the top camera layer active at the time, else the default camera */
	BEE_ViewCameraLayer = 1,   /* one camera layer, active or not */
	BEE_ViewFixed = 2,         /* "Front", "Left", "Top", "Back", "Right", "Bottom" */
	BEE_ViewCustom = 3         /* "Custom View 1" .. "Custom View 3" */
};
enum { BEE_NUM_FIXED_VIEWS = 6, BEE_NUM_CUSTOM_VIEWS = 3 };

/* A stored view's camera: its camera-to-world matrix is the orientation rotation (as a layer's)
 * followed by the position; it looks along its z axis; zoom is the distance to the image plane. */
typedef struct BEE_StoredView {
	double position[3];
	double orientation[3];    /* degrees */
	double zoom;              /* pixels, above 0 */
} BEE_StoredView;

/* Every operation taking a view checks it: a type other than 0..3 reports "invalid camera view
 * type." and answers 3; a fixed index above 5 or a custom one above 2 "invalid camera view
 * index.", 3; a null view, or a camera layer ID that names no camera layer of the composition,
 * "invalid camera view.", 3. */

/* The default view: the active camera (type 0, value 0). */
VT_EXPORT ErrCode BEE_ConstructDefaultCameraView(BEE_CameraView *view);
/* The camera layer of view at compTime: type 0, the first camera layer from the top that is
 * active (BEE_LayerActive) at compTime, or null; type 1, the camera layer with the ID, active or
 * not (no such camera: "invalid camera view.", 3); types 2 and 3: null (a stored view). */
VT_EXPORT ErrCode BEE_GetActiveCamera(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime,
                                      BEE_LayerH *camera);
/* The number of camera layers of comp. */
VT_EXPORT ErrCode BEE_GetNumCameras(BEE_ItemH comp, int32_t *count);
/* The views offered for comp, in menu order: index 0 the active camera, then each camera layer
 * from the top (1 .. cameras), then the six fixed and the three custom views (cameras + 10 in
 * all). Another index: "invalid camera view index.", 3. */
VT_EXPORT ErrCode BEE_GetIndexedCameraView(BEE_ItemH comp, int32_t index, BEE_CameraView *view);
/* The view's name (BEE_NAME_SIZE bytes): "Active Camera", the camera layer's name, or the stored
 * view's ("Front" .. "Custom View 3"). */
VT_EXPORT ErrCode BEE_GetCameraViewName(BEE_ItemH comp, const BEE_CameraView *view, char *name);
/* The camera of a fixed or custom view: as stored with BEE_SetCameraView, else its default (the
 * default camera's distance d from the composition's centre: "Front" from -z, "Left" from -x,
 * "Top" from -y (the top of the frame), "Back", "Right", "Bottom" from the opposite sides, each
 * looking at the centre; the custom views from above the front, turned 30 degrees left, not at all
 * and 30 degrees right). Other types: 3. */
VT_EXPORT ErrCode BEE_GetStoredCameraView(BEE_ItemH comp, const BEE_CameraView *view, BEE_StoredView *stored);
/* Stores the camera of a fixed or custom view of comp, as the undoable step "Camera View"
 * (command 90). Other types, or a zoom that is not finite and above 0, or a position or orientation
 * that is not finite: 3. */
VT_EXPORT ErrCode BEE_SetCameraView(BEE_ItemH comp, const BEE_CameraView *view, const BEE_StoredView *stored);
/* The camera-to-world matrix of view at compTime and its zoom: an active or chosen camera layer's
 * world matrix at its layer time and its "Zoom" there; a stored view's camera; without a camera,
 * the default camera: the identity moved to (width / 2, height / 2, -distance), zoom the default
 * distance. zoom may be null. */
VT_EXPORT ErrCode BEE_GetCameraMatrix(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime,
                                      M_Matrix4 *matrix, double *zoom);
/* The active camera's zoom at compTime, or the default distance without an active camera. */
VT_EXPORT ErrCode BEE_GetCameraDistanceToImagePlane(BEE_ItemH comp, const T_Time *compTime, double *distance);
/* The world-to-composition matrix of view: the inverse camera matrix, then the perspective
 * projection onto the image plane at the zoom, centred on the composition. A world point p lands
 * on the composition pixel (x / w, y / w) of p x matrix. */
VT_EXPORT ErrCode BEE_GetViewMatrix(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime,
                                    M_Matrix4 *matrix);

/* ---- layers seen through a view ---------------------------------------------------------------- */

/* The layer's world matrix at the layer time of compTime followed by the view matrix of its
 * composition: layer points to composition pixels (after the divide by w). */
VT_EXPORT ErrCode BEE_GetLayerToWorldMatrix3DFromView(BEE_LayerH layer, const BEE_CameraView *view,
                                                      const T_Time *compTime, M_Matrix4 *matrix);
/* The same with an origin offset (16.16, may be null). */
VT_EXPORT ErrCode BEE_GetLayerToWorldMatrix3DFromViewPlus(BEE_LayerH layer, const BEE_CameraView *view,
                                                          const T_Time *compTime, const M_FixedPoint *origin,
                                                          M_Matrix4 *matrix);
/* The projective 3x3 from the layer's plane (z = 0) to composition pixels: the FromView matrix
 * without row and column 2. For a two-dimensional layer this is its layer-to-composition matrix. */
VT_EXPORT ErrCode BEE_GetLayerToCompMatrixFromView(BEE_LayerH layer, const BEE_CameraView *view,
                                                   const T_Time *compTime, M_Matrix3 *matrix);

/* ---- point transforms -------------------------------------------------------------------------
 * Source points are the layer's own pixels (for an audio/video layer, its source's); composition
 * points are composition pixels. Two-dimensional layers go through their layer-to-composition
 * matrix, three-dimensional ones through the active camera (view type 0) unless a view is given.
 * Every time is a composition time. */

/* In place; 16.16 points out of range become M_FIXED_MARKER. */
VT_EXPORT ErrCode BEE_TransformPointSourceToComp(BEE_LayerH layer, const T_Time *compTime, M_FixedPoint *point);
/* In place: the layer point (on its plane) seen at the composition point. A matrix that cannot be
 * inverted reports "layer to comp matrix isn't invertible in from_comp" and answers 0x1107. */
VT_EXPORT ErrCode BEE_TransformPointCompToSource(BEE_LayerH layer, const T_Time *compTime, M_FixedPoint *point);
VT_EXPORT ErrCode BEE_TransformFloatPointSourceToComp(BEE_LayerH layer, const T_Time *compTime,
                                                      M_FloatPoint *point);
VT_EXPORT ErrCode BEE_TransformFloatPointSourceToCompFromView(BEE_LayerH layer, const BEE_CameraView *view,
                                                              const T_Time *compTime, M_FloatPoint *point);
/* (x, y, z) of the layer to the composition pixel (x, y); z receives the depth (w, the distance
 * along the view axis in units of the zoom: 1 on the image plane). */
VT_EXPORT ErrCode BEE_TransformFloatPoint3SourceToComp(BEE_LayerH layer, const T_Time *compTime,
                                                       M_Vector3 *point);
VT_EXPORT ErrCode BEE_TransformFloatPoint3SourceToCompFromView(BEE_LayerH layer, const BEE_CameraView *view,
                                                               const T_Time *compTime, M_Vector3 *point);
VT_EXPORT ErrCode BEE_TransformFloatPointCompToSource(BEE_LayerH layer, const T_Time *compTime,
                                                      M_FloatPoint *point);
/* A world point to the layer's own space (the inverse world matrix). A matrix that cannot be
 * inverted reports "layer to world matrix isn't invertible in from_world" and answers 0x1107. */
VT_EXPORT ErrCode BEE_TransformFloatPoint3WorldToSource(BEE_LayerH layer, const T_Time *compTime,
                                                        M_Vector3 *point);
/* count points in place (count >= 0; points may be null when count is 0). */
VT_EXPORT ErrCode BEE_Transform2DPointsToComp(BEE_LayerH layer, const T_Time *compTime, int32_t count,
                                              M_FloatPoint *points);
VT_EXPORT ErrCode BEE_Transform3DPointsToComp(BEE_LayerH layer, const T_Time *compTime, int32_t count,
                                              M_Vector3 *points);
/* World points to composition pixels through view (z as in BEE_TransformFloatPoint3SourceToComp). */
VT_EXPORT ErrCode BEE_TransformPointsToView(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime,
                                            int32_t count, M_Vector3 *points);

/* ---- matrices through the composition's 3D renderer ---------------------------------------------
 * The renderer is asked with a transform query record. Renderers read it only through the
 * accessors below, each of which first checks its tag (BEE_XFORM_QUERY_TAG) and otherwise reports
 * "rendering plug-in query verification failed." and answers 2.
 *
 * Spaces of a query: 0 the layer's source, 1 the layer (without its parents), 2 the world, 3 the
 * composition seen through the view (pixels after the divide by w). For an audio/video layer the
 * source and layer spaces coincide. */

#define BEE_XFORM_QUERY_TAG 0x1205Eu

enum {
	BEE_XFormSpaceSource = 0,
	BEE_XFormSpaceLayer = 1,
	BEE_XFormSpaceWorld = 2,
	BEE_XFormSpaceComp = 3
};

/* Transform kinds of BEE_Get3DMatrix; they map to the query spaces 0, 1, 1, 2, 3. */
enum {
	BEE_XFormSource = 0,
	BEE_XFormLayerWithParents = 1,
	BEE_XFormLayer = 2,
	BEE_XFormWorld = 3,
	BEE_XFormComp = 4
};

VT_EXPORT ErrCode BEE_QueryGetXFormSrcType(const void *query, uint32_t *space);
VT_EXPORT ErrCode BEE_QueryGetXFormDstType(const void *query, uint32_t *space);
VT_EXPORT ErrCode BEE_QueryGetXFormGetComp(const void *query, BEE_ItemH *comp);
VT_EXPORT ErrCode BEE_QueryGetXFormGetLayer(const void *query, BEE_LayerH *layer);
/* The composition time of the layer's transform and of the view. */
VT_EXPORT ErrCode BEE_QueryGetXFormGetTransformTime(const void *query, T_Time *time);
VT_EXPORT ErrCode BEE_QueryGetXFormGetViewTime(const void *query, T_Time *time);
/* The camera layer of the view, null for the default camera or a stored view. */
VT_EXPORT ErrCode BEE_QueryGetXFormGetCamera(const void *query, BEE_LayerH *camera);
/* The matrix written so far and whether one was written (answered may be null). */
VT_EXPORT ErrCode BEE_QueryGetXForm(const void *query, M_Matrix4 *matrix, int32_t *answered);
/* The renderer's answer. */
VT_EXPORT ErrCode BEE_QuerySetXForm(void *query, const M_Matrix4 *matrix);

/* The matrix from the space of transform kind srcKind to that of dstKind for layer (null is
 * allowed when neither kind is a layer's) of comp, at compTime, seen through view: the
 * composition's chosen renderer is asked, then, when it leaves the matrix unset, its second one;
 * when neither answers, the project model's own matrices are used. BEE_XFormLayerWithParents asks
 * for the layer alone and concatenates the parent's world matrix after the answer (and then the
 * way from the world to dstKind). Kinds outside 0..4: 3. */
VT_EXPORT ErrCode BEE_Get3DMatrix(BEE_ItemH comp, BEE_LayerH layer, int32_t srcKind, int32_t dstKind,
                                  const BEE_CameraView *view, const T_Time *compTime, M_Matrix4 *matrix);
/* BEE_Get3DMatrix from the layer with its parents to the composition. */
VT_EXPORT ErrCode BEE_GetLayerToCompMatrix4(BEE_LayerH layer, const BEE_CameraView *view, const T_Time *compTime,
                                            M_Matrix4 *matrix);

/* ---- commands -------------------------------------------------------------------------------- */

/* Makes mode (0, 0x100, 0x2000 or 0x4000) the layer's only auto-orient mode, as one step named
 * "Auto-Orient": each other mode bit that is set is switched off (in the order 0x100, 0x2000,
 * 0x4000) and then mode switched on, each through BEE_CmdSetLayerSwitch. Another mode: 3. */
VT_EXPORT ErrCode BEE_CmdSetLayerOrient(BEE_LayerH layer, uint32_t mode);
/* *valid = 1 when parent (null: none) may become the parent of layer: a layer of the same
 * composition that is neither layer itself nor one of its descendants. Nothing is reported. */
VT_EXPORT ErrCode BEE_VerifyValidPossibleParentLayer(BEE_LayerH layer, BEE_LayerH parent, int32_t *valid);
/* Makes parent (null: none) the layer's parent without moving it, as one step named "Set Layer
 * Parent": the transform streams (the point of interest of lights and cameras, position, scale,
 * X, Y, Z rotation, orientation) get the values that keep the layer's world matrix -- constant
 * streams as it stands at the composition's current time, keyed ones at each of their keys. The
 * rotation is kept in the orientation where the layer has one (X, Y and Z rotation unchanged),
 * else in the Z rotation. A parent that is the layer or one of its descendants reports "the
 * parent of a layer cannot be itself nor one of its children." and answers 3, changing nothing. */
VT_EXPORT ErrCode BEE_CmdSetLayerParentNoJump(BEE_LayerH layer, BEE_LayerH parent);

/* Command 90 "Camera View": [2] comp, [3] const BEE_CameraView * (fixed or custom), [4] const
 * BEE_StoredView *. */
enum { BEE_CmdIdCameraView = 90 };

VT_EXTERN_C_END

#endif
