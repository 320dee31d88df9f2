/*
 * Registers FILE's package frame with its name, package id, major and minor versions and a
 * dependency on U_CheckVersions; both version calls read or check that frame through Up.
 */
#include "FILE.h"

#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kFILEDependencies[] = {
	{U_CheckVersions, 51},
};

static Up_PkgFrame gFILEFrame = Up_MakePkgFrame("FILE", VT_PkgFILE, FILE_MAJOR_VERSION,
                                                FILE_MINOR_VERSION, kFILEDependencies);

int32_t FILE_PkgObjectVersion(void)
{
	return gFILEFrame.version;
}

ErrCode FILE_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gFILEFrame, loc, expectedMajor);
}
