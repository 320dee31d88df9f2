/*
 * Describes VAL's package frame: its name, id, version and the minimum major versions it needs of
 * U, M and STR. Both entry points answer from that frame through Up.
 */
#include "VAL.h"

#include "M.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kVALDependencies[] = {
	{U_CheckVersions, 51},
	{M_CheckVersions, 15},
	{STR_CheckVersions, 3},
};

static Up_PkgFrame gVALFrame = Up_MakePkgFrame("VAL", VT_PkgVAL, VAL_MAJOR_VERSION,
                                                VAL_MINOR_VERSION, kVALDependencies);

int32_t VAL_PkgObjectVersion(void)
{
	return gVALFrame.version;
}

ErrCode VAL_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gVALFrame, loc, expectedMajor);
}
