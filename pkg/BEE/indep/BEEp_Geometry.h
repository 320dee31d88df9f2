/*
 * BEEp_Geometry.h -- what the layer geometry and camera sources share (private to the library):
 * their messages and report sites.
 */
#ifndef BEEP_GEOMETRY_H
#define BEEP_GEOMETRY_H

#include "BEE/indep/BEEp_LayerCmd.h"

/* The geometry's messages, appended after the layer commands' block (X(index name, text)). New
 * ones go at the end. */
#define BEEp_GEOM_STRINGS(X)

#define BEEp_GEOM_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrGeomBefore = BEEp_StrLayerCmdAfter - 1,
	BEEp_GEOM_STRINGS(BEEp_GEOM_STRING_INDEX)
	BEEp_StrGeomAfter
};

/* Report sites of the geometry: 1200..1299. */
enum {
	BEEp_SiteGeomFirst = 1200
};

#endif
