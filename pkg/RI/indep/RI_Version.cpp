/*
 * Describes the RI package by its name, code, versions and its dependencies on U and FILE. Its
 * functions answer the version or run Up_CheckPkgVersions on the frame.
 */
#include "RI.h"

#include "FILE.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kRIDependencies[] = {
	{U_CheckVersions, 51},
	{FILE_CheckVersions, 30},
};

static Up_PkgFrame gRIFrame = Up_MakePkgFrame("RI", VT_PkgRI, RI_MAJOR_VERSION,
                                                RI_MINOR_VERSION, kRIDependencies);

int32_t RI_PkgObjectVersion(void)
{
	return gRIFrame.version;
}

ErrCode RI_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gRIFrame, loc, expectedMajor);
}
