/*
 * Describes the LIST package to the shared package framework. One frame holds its name, versions
 * and dependencies, and both public functions answer from that frame.
 */
#include "LIST.h"

#include "FILE.h"
#include "SLU.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

// Each entry pairs a package's check function with a version number for that package.
static const Up_PkgDependency kLISTDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{FILE_CheckVersions, 30},
	{SLU_CheckVersions, 1},
};

static Up_PkgFrame gLISTFrame = Up_MakePkgFrame("LIST", VT_PkgLIST, LIST_MAJOR_VERSION,
                                                LIST_MINOR_VERSION, kLISTDependencies);

int32_t LIST_PkgObjectVersion(void)
{
	return gLISTFrame.version;
}

ErrCode LIST_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gLISTFrame, loc, expectedMajor);
}
