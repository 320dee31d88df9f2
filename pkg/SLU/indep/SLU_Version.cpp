/*
 * Describes the SLU package to the U package's version machinery: its name, package id, major and
 * minor versions and the packages it depends on. Each dependency is given by its version-check
 * function and a number, and all of it sits in one frame that both entry points read.
 */
#include "SLU.h"

#include "FILE.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kSLUDependencies[] = {
	{U_CheckVersions, 51},
	{FILE_CheckVersions, 30},
	{STR_CheckVersions, 3},
};

static Up_PkgFrame gSLUFrame = Up_MakePkgFrame("SLU", VT_PkgSLU, SLU_MAJOR_VERSION,
                                                SLU_MINOR_VERSION, kSLUDependencies);

int32_t SLU_PkgObjectVersion(void)
{
	return gSLUFrame.version;
}

ErrCode SLU_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gSLUFrame, loc, expectedMajor);
}
