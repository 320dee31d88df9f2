/*
 * Defines TDB's package frame, made of its name, package code, version and the packages it depends
 * on. It answers version queries by reading that frame or by handing it to the shared package
 * check.
 */
#include "TDB.h"

#include "BEZ.h"
#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "SLU.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

// Each entry pairs a dependency's version-check function with the number that is passed along with
// it.
static const Up_PkgDependency kTDBDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{M_CheckVersions, 15},
	{LIST_CheckVersions, 8},
	{FILE_CheckVersions, 30},
	{SLU_CheckVersions, 1},
	{BEZ_CheckVersions, 4},
};

static Up_PkgFrame gTDBFrame = Up_MakePkgFrame("TDB", VT_PkgTDB, TDB_MAJOR_VERSION,
                                                TDB_MINOR_VERSION, kTDBDependencies);

int32_t TDB_PkgObjectVersion(void)
{
	return gTDBFrame.version;
}

// The check is delegated to Up_CheckPkgVersions, which receives the frame and its dependency
// table.
ErrCode TDB_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gTDBFrame, loc, expectedMajor);
}
