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

VT_EXTERN_C_END

#endif
