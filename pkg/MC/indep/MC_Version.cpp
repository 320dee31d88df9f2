/*
 * Registers MC with the package framework under its name, package code and version, and lists the
 * version checks of the packages it uses, each paired with a number, which Up_CheckPkgVersions
 * uses.
 */
#include "MC.h"

#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "STR.h"
#include "U.h"
#include "VAL.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kMCDependencies[] = {
	{U_CheckVersions, 51},
	{M_CheckVersions, 15},
	{LIST_CheckVersions, 8},
	{FILE_CheckVersions, 30},
	{STR_CheckVersions, 3},
	{VAL_CheckVersions, 2},
};

static Up_PkgFrame gMCFrame = Up_MakePkgFrame("MC", VT_PkgMC, MC_MAJOR_VERSION,
                                                MC_MINOR_VERSION, kMCDependencies);

int32_t MC_PkgObjectVersion(void)
{
	return gMCFrame.version;
}

ErrCode MC_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gMCFrame, loc, expectedMajor);
}
