/*
 * BEEp_Geometry.h -- what the layer geometry and camera sources share (private to the library):
 * their messages, report sites and the helpers every matrix operation uses.
 */
#ifndef BEEP_GEOMETRY_H
#define BEEP_GEOMETRY_H

#include "BEE/indep/BEEp_LayerCmd.h"
#include "BEE_Geometry.h"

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

#endif
