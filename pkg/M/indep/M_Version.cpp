/*
 * Builds one frame from M's name, version numbers and the U and STR versions it needs; M's version
 * query and version check both answer from it.
 */
#include "M.h"

#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kMDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
};

static Up_PkgFrame gMFrame = Up_MakePkgFrame("M", VT_PkgM, M_MAJOR_VERSION,
                                                M_MINOR_VERSION, kMDependencies);

int32_t M_PkgObjectVersion(void)
{
	return gMFrame.version;
}

ErrCode M_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gMFrame, loc, expectedMajor);
}
