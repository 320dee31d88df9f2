/*
 * Builds the PNL package's version frame over three dependencies. It exposes the frame's version
 * and a check through Up_CheckPkgVersions.
 */
#include "PNL.h"

#include "PLUG.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

// Each entry pairs a dependency's check entry point with a number held for it.
static const Up_PkgDependency kPNLDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{PLUG_CheckVersions, 11},
};

static Up_PkgFrame gPNLFrame = Up_MakePkgFrame("PNL", VT_PkgPNL, PNL_MAJOR_VERSION,
                                                PNL_MINOR_VERSION, kPNLDependencies);

int32_t PNL_PkgObjectVersion(void)
{
	return gPNLFrame.version;
}

ErrCode PNL_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gPNLFrame, loc, expectedMajor);
}
