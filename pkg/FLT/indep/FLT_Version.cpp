/*
 * Declares the FLT package's version frame with the list of packages it depends on.
 * FLT_PkgObjectVersion answers the version stored in that frame. FLT_CheckVersions hands the
 * frame, the location and the caller's expected major version to Up_CheckPkgVersions.
 */
#include "FLT.h"

#include "BM.h"
#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "OM.h"
#include "PF.h"
#include "PLUG.h"
#include "RI.h"
#include "SLU.h"
#include "SND.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "VTFX.h"
#include "U/indep/Up_Pkg.h"

// Each entry pairs a depended-on package's check function with a number of the kind its
// expectedMajor parameter takes.
static const Up_PkgDependency kFLTDependencies[] = {
	{U_CheckVersions, 51},
	{BM_CheckVersions, 30},
	{FILE_CheckVersions, 30},
	{M_CheckVersions, 15},
	{TDB_CheckVersions, 34},
	{LIST_CheckVersions, 8},
	{STR_CheckVersions, 3},
	{PLUG_CheckVersions, 11},
	{SLU_CheckVersions, 1},
	{PF_CheckVersions, 16},
	{RI_CheckVersions, 9},
	{VTFX_CheckVersions, 7},
	{SND_CheckVersions, 32},
	{OM_CheckVersions, 8},
};

static Up_PkgFrame gFLTFrame = Up_MakePkgFrame("FLT", VT_PkgFLT, FLT_MAJOR_VERSION,
                                                FLT_MINOR_VERSION, kFLTDependencies);

int32_t FLT_PkgObjectVersion(void)
{
	return gFLTFrame.version;
}

ErrCode FLT_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gFLTFrame, loc, expectedMajor);
}
