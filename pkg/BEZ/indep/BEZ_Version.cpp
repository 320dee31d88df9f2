/*
 * Builds BEZ's package frame from its major and minor versions and the check functions of U, M,
 * STR and LIST, each paired with a number; both public functions answer through that frame.
 */
#include "BEZ.h"

#include "LIST.h"
#include "M.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kBEZDependencies[] = {
	{U_CheckVersions, 51},
	{M_CheckVersions, 15},
	{STR_CheckVersions, 3},
	{LIST_CheckVersions, 8},
};

static Up_PkgFrame gBEZFrame = Up_MakePkgFrame("BEZ", VT_PkgBEZ, BEZ_MAJOR_VERSION,
                                                BEZ_MINOR_VERSION, kBEZDependencies);

int32_t BEZ_PkgObjectVersion(void)
{
	return gBEZFrame.version;
}

ErrCode BEZ_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gBEZFrame, loc, expectedMajor);
}
