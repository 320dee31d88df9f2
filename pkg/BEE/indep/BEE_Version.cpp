/*
 * Builds the BEE package's version frame from its name, package code, major and minor versions,
 * and the packages it depends on. Each dependency pairs that package's version check function with
 * a number handed to it. BEE_CheckVersions checks a caller's expected major version through this
 * frame, and BEE_PkgObjectVersion reports the frame's version.
 */
#include "BEE.h"

#include "BM.h"
#include "FILE.h"
#include "FLT.h"
#include "LIST.h"
#include "M.h"
#include "MC.h"
#include "MSK.h"
#include "OM.h"
#include "PF.h"
#include "PIN.h"
#include "SLU.h"
#include "STR.h"
#include "T.h"
#include "TDB.h"
#include "U.h"
#include "VAL.h"
#include "VTFX.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kBEEDependencies[] = {
	{U_CheckVersions, 51},
	{BM_CheckVersions, 30},
	{M_CheckVersions, 15},
	{LIST_CheckVersions, 8},
	{TDB_CheckVersions, 34},
	{PIN_CheckVersions, 39},
	{FILE_CheckVersions, 30},
	{STR_CheckVersions, 3},
	{FLT_CheckVersions, 49},
	{OM_CheckVersions, 8},
	{MSK_CheckVersions, 6},
	{SLU_CheckVersions, 1},
	{PF_CheckVersions, 16},
	{VTFX_CheckVersions, 7},
	{T_CheckVersions, 2},
	{MC_CheckVersions, 3},
	{VAL_CheckVersions, 2},
};

static Up_PkgFrame gBEEFrame = Up_MakePkgFrame("BEE", VT_PkgBEE, BEE_MAJOR_VERSION,
                                                BEE_MINOR_VERSION, kBEEDependencies);

int32_t BEE_PkgObjectVersion(void)
{
	return gBEEFrame.version;
}

ErrCode BEE_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gBEEFrame, loc, expectedMajor);
}
