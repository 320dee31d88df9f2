/*
 * Declares the FLO package's version frame and the packages it depends on. FLO_PkgObjectVersion
 * answers the frame's version, and FLO_CheckVersions passes the frame and the caller's expected
 * major version to Up_CheckPkgVersions.
 */
#include "FLO.h"

#include "BEZ.h"
#include "LIST.h"
#include "M.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

// Each entry pairs a depended-on package's check function with a number of the kind its
// expectedMajor parameter takes.
static const Up_PkgDependency kFLODependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{M_CheckVersions, 15},
	{LIST_CheckVersions, 8},
	{BEZ_CheckVersions, 4},
};

static Up_PkgFrame gFLOFrame = Up_MakePkgFrame("FLO", VT_PkgFLO, FLO_MAJOR_VERSION,
                                                FLO_MINOR_VERSION, kFLODependencies);

int32_t FLO_PkgObjectVersion(void)
{
	return gFLOFrame.version;
}

ErrCode FLO_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gFLOFrame, loc, expectedMajor);
}
