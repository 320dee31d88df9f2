/*
 * Describes the PREF package by its name, code, versions and its dependencies on U, FILE and RI.
 * Its two functions answer the frame's version or pass the frame to Up_CheckPkgVersions.
 */
#include "PREF.h"

#include "FILE.h"
#include "RI.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kPREFDependencies[] = {
	{U_CheckVersions, 51},
	{FILE_CheckVersions, 30},
	{RI_CheckVersions, 9},
};

static Up_PkgFrame gPREFFrame = Up_MakePkgFrame("PREF", VT_PkgPREF, PREF_MAJOR_VERSION,
                                                PREF_MINOR_VERSION, kPREFDependencies);

int32_t PREF_PkgObjectVersion(void)
{
	return gPREFFrame.version;
}

ErrCode PREF_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gPREFFrame, loc, expectedMajor);
}
