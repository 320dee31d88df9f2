/*
 * Describes the RND package by its name, code, versions and its dependencies on U, M and STR. Its
 * functions answer the frame's version or check it through Up_CheckPkgVersions.
 */
#include "RND.h"

#include "M.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kRNDDependencies[] = {
	{U_CheckVersions, 51},
	{M_CheckVersions, 15},
	{STR_CheckVersions, 3},
};

static Up_PkgFrame gRNDFrame = Up_MakePkgFrame("RND", VT_PkgRND, RND_MAJOR_VERSION,
                                                RND_MINOR_VERSION, kRNDDependencies);

int32_t RND_PkgObjectVersion(void)
{
	return gRNDFrame.version;
}

ErrCode RND_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gRNDFrame, loc, expectedMajor);
}
