/*
 * Builds STR's package frame from its name, package id, major and minor version, and its
 * dependency on U's version check at U_MAJOR_VERSION. It answers version queries and checks from
 * that frame.
 */
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kSTRDependencies[] = {
	{U_CheckVersions, U_MAJOR_VERSION},
};

static Up_PkgFrame gSTRFrame = Up_MakePkgFrame("STR", VT_PkgSTR, STR_MAJOR_VERSION,
                                               STR_MINOR_VERSION, kSTRDependencies);

int32_t STR_PkgObjectVersion(void)
{
	return gSTRFrame.version;
}

ErrCode STR_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gSTRFrame, loc, expectedMajor);
}
