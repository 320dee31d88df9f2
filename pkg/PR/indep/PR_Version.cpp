/*
 * Describes the PR package by its name, package code, major and minor version, and the packages it
 * depends on, each paired with a number. PR_PkgObjectVersion answers the frame's version, and
 * PR_CheckVersions hands the frame to Up_CheckPkgVersions.
 */
#include "PR.h"

#include "LIST.h"
#include "M.h"
#include "PLUG.h"
#include "SLU.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kPRDependencies[] = {
	{U_CheckVersions, 51},
	{M_CheckVersions, 15},
	{STR_CheckVersions, 3},
	{LIST_CheckVersions, 8},
	{PLUG_CheckVersions, 11},
	{SLU_CheckVersions, 1},
};

static Up_PkgFrame gPRFrame = Up_MakePkgFrame("PR", VT_PkgPR, PR_MAJOR_VERSION,
                                                PR_MINOR_VERSION, kPRDependencies);

int32_t PR_PkgObjectVersion(void)
{
	return gPRFrame.version;
}

ErrCode PR_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gPRFrame, loc, expectedMajor);
}
