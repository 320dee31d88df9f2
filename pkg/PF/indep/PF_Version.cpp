/*
 * Declares the package's version frame: its name, id, major and minor version, and the version
 * checks of the packages it depends on. It also exposes the frame's version and a check against an
 * expected major version.
 */
#include "PF.h"

#include "BM.h"
#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "PLUG.h"
#include "STR.h"
#include "U.h"
#include "VTFX.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kPFDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{BM_CheckVersions, 30},
	{M_CheckVersions, 15},
	{FILE_CheckVersions, 30},
	{LIST_CheckVersions, 8},
	{VTFX_CheckVersions, 7},
	{PLUG_CheckVersions, 11},
};

static Up_PkgFrame gPFFrame = Up_MakePkgFrame("PF", VT_PkgPF, PF_MAJOR_VERSION,
                                                PF_MINOR_VERSION, kPFDependencies);

int32_t PF_PkgObjectVersion(void)
{
	return gPFFrame.version;
}

ErrCode PF_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gPFFrame, loc, expectedMajor);
}
