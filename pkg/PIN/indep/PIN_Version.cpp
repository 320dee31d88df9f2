/*
 * Builds the PIN package's version frame from its name, package id, major and minor version and a
 * table of the packages it depends on. Two entry points read that frame: one returns its version
 * and the other hands it to Up_CheckPkgVersions with the caller's location and expected major
 * version.
 */
#include "PIN.h"

#include "BM.h"
#include "FILE.h"
#include "LIST.h"
#include "M.h"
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

// Each entry pairs a dependency's version-check entry point with a number held for it. These
// entries sit in the frame made below.
static const Up_PkgDependency kPINDependencies[] = {
	{BM_CheckVersions, 30},
	{FILE_CheckVersions, 30},
	{LIST_CheckVersions, 8},
	{M_CheckVersions, 15},
	{SLU_CheckVersions, 1},
	{SND_CheckVersions, 32},
	{STR_CheckVersions, 3},
	{TDB_CheckVersions, 34},
	{U_CheckVersions, 51},
	{RI_CheckVersions, 9},
	{PF_CheckVersions, 16},
	{VTFX_CheckVersions, 7},
	{PLUG_CheckVersions, 11},
};

// The frame is built once, at static initialisation, before either entry point can read it.
static Up_PkgFrame gPINFrame = Up_MakePkgFrame("PIN", VT_PkgPIN, PIN_MAJOR_VERSION,
                                                PIN_MINOR_VERSION, kPINDependencies);

int32_t PIN_PkgObjectVersion(void)
{
	return gPINFrame.version;
}

ErrCode PIN_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gPINFrame, loc, expectedMajor);
}
