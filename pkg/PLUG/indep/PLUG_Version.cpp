/*
 * Builds the PLUG package's version frame from its name, id, major and minor version and its
 * dependency table. It then exposes the frame's version, and a check that passes the frame to
 * Up_CheckPkgVersions.
 */
#include "PLUG.h"

#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "RI.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

// Each entry pairs a dependency's check entry point with a number held for it.
static const Up_PkgDependency kPLUGDependencies[] = {
	{U_CheckVersions, 51},
	{RI_CheckVersions, 9},
	{M_CheckVersions, 15},
	{FILE_CheckVersions, 30},
	{LIST_CheckVersions, 8},
	{STR_CheckVersions, 3},
};

static Up_PkgFrame gPLUGFrame = Up_MakePkgFrame("PLUG", VT_PkgPLUG, PLUG_MAJOR_VERSION,
                                                PLUG_MINOR_VERSION, kPLUGDependencies);

int32_t PLUG_PkgObjectVersion(void)
{
	return gPLUGFrame.version;
}

ErrCode PLUG_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gPLUGFrame, loc, expectedMajor);
}
