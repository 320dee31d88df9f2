/*
 * Describes the OTLN package to the shared version code through one frame built from its name, its
 * versions and the lowest versions it needs of U, STR and M; both entry points answer from that
 * frame.
 */
#include "OTLN.h"

#include "M.h"
#include "STR.h"
#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kOTLNDependencies[] = {
	{U_CheckVersions, 51},
	{STR_CheckVersions, 3},
	{M_CheckVersions, 15},
};

static Up_PkgFrame gOTLNFrame = Up_MakePkgFrame("OTLN", VT_PkgOTLN, OTLN_MAJOR_VERSION,
                                                OTLN_MINOR_VERSION, kOTLNDependencies);

int32_t OTLN_PkgObjectVersion(void)
{
	return gOTLNFrame.version;
}

ErrCode OTLN_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gOTLNFrame, loc, expectedMajor);
}
