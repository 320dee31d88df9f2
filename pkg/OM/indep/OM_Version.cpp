/*
 * Registers the OM package with its major and minor versions and the packages it checks against,
 * then answers version queries from that frame.
 */
#include "OM.h"

#include "BEZ.h"
#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "SLU.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

// Each entry pairs a package's version check with the number passed to it.
static const Up_PkgDependency kOMDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{M_CheckVersions, 15},
	{FILE_CheckVersions, 30},
	{SLU_CheckVersions, 1},
	{LIST_CheckVersions, 8},
	{TDB_CheckVersions, 34},
	{BEZ_CheckVersions, 4},
};

static Up_PkgFrame gOMFrame = Up_MakePkgFrame("OM", VT_PkgOM, OM_MAJOR_VERSION,
                                                OM_MINOR_VERSION, kOMDependencies);

int32_t OM_PkgObjectVersion(void)
{
	return gOMFrame.version;
}

ErrCode OM_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gOMFrame, loc, expectedMajor);
}
