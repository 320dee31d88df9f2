/*
 * Builds T's package frame with its dependencies on U, STR and M, checked at versions 51, 3 and
 * 15, and answers version queries and checks from that frame.
 */
#include "T.h"

#include "M.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kTDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{M_CheckVersions, 15},
};

static Up_PkgFrame gTFrame = Up_MakePkgFrame("T", VT_PkgT, T_MAJOR_VERSION,
                                                T_MINOR_VERSION, kTDependencies);

int32_t T_PkgObjectVersion(void)
{
	return gTFrame.version;
}

ErrCode T_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gTFrame, loc, expectedMajor);
}
