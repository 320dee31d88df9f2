/*
 * Gives the MSK package a single static version frame that holds its name, its package code, its
 * major and minor versions and a table of the packages it depends on, each paired with a number.
 * The version query returns the frame's version. The check passes the same frame, with the
 * caller's location and expected major version, to Up_CheckPkgVersions.
 */
#include "MSK.h"

#include "BM.h"
#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "OM.h"
#include "PF.h"
#include "SLU.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kMSKDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{M_CheckVersions, 15},
	{BM_CheckVersions, 30},
	{FILE_CheckVersions, 30},
	{SLU_CheckVersions, 1},
	{LIST_CheckVersions, 8},
	{TDB_CheckVersions, 34},
	{OM_CheckVersions, 8},
	{PF_CheckVersions, 16},
};

static Up_PkgFrame gMSKFrame = Up_MakePkgFrame("MSK", VT_PkgMSK, MSK_MAJOR_VERSION,
                                                MSK_MINOR_VERSION, kMSKDependencies);

int32_t MSK_PkgObjectVersion(void)
{
	return gMSKFrame.version;
}

ErrCode MSK_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gMSKFrame, loc, expectedMajor);
}
