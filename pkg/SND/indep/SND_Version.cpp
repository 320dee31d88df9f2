/*
 * Describes the SND package to the U package's version machinery: its name, package id, versions
 * and the four packages it depends on (U, FILE, M and TDB). Each dependency is given by its
 * version-check function and a number, in one frame that SND_PkgObjectVersion and
 * SND_CheckVersions both read.
 */
#include "SND.h"

#include "FILE.h"
#include "M.h"
#include "TDB.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kSNDDependencies[] = {
	{U_CheckVersions, 51},
	{FILE_CheckVersions, 30},
	{M_CheckVersions, 15},
	{TDB_CheckVersions, 34},
};

static Up_PkgFrame gSNDFrame = Up_MakePkgFrame("SND", VT_PkgSND, SND_MAJOR_VERSION,
                                                SND_MINOR_VERSION, kSNDDependencies);

int32_t SND_PkgObjectVersion(void)
{
	return gSNDFrame.version;
}

ErrCode SND_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gSNDFrame, loc, expectedMajor);
}
