/*
 * BEEp_ProjectFile.h -- what the project file's reader and writer share (private to the
 * library): their messages and report sites.
 */
#ifndef BEEP_PROJECTFILE_H
#define BEEP_PROJECTFILE_H

#include "BEE/indep/BEEp_Geometry.h"

/* The project file's messages, appended after the geometry's block (X(index name, text)). New
 * ones go at the end. */
#define BEEp_FILE_STRINGS(X)

#define BEEp_FILE_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrFileBefore = BEEp_StrGeomAfter - 1,
	BEEp_FILE_STRINGS(BEEp_FILE_STRING_INDEX)
	BEEp_StrFileAfter
};

/* Report sites of the project file: 1300..1399. */
enum {
	BEEp_SiteFileFirst = 1300
};

#endif
