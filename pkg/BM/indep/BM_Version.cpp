/*
 * Builds BM's package frame from its major and minor versions and the checks of U, M and STR, each
 * with a number; both public functions answer through that frame.
 */
#include "BM.h"

#include "M.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kBMDependencies[] = {
	{U_CheckVersions, 51},
	{M_CheckVersions, 15},
	{STR_CheckVersions, 3},
};

static Up_PkgFrame gBMFrame = Up_MakePkgFrame("BM", VT_PkgBM, BM_MAJOR_VERSION,
                                                BM_MINOR_VERSION, kBMDependencies);

int32_t BM_PkgObjectVersion(void)
{
	return gBMFrame.version;
}

ErrCode BM_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gBMFrame, loc, expectedMajor);
}
