/*
 * Describes VTFX's package frame, which depends only on U version 51; both entry points answer
 * from that frame through Up.
 */
#include "VTFX.h"

#include "U.h"
#include "U/indep/Up_Pkg.h"

static const Up_PkgDependency kVTFXDependencies[] = {
	{U_CheckVersions, 51},
};

static Up_PkgFrame gVTFXFrame = Up_MakePkgFrame("VTFX", VT_PkgVTFX, VTFX_MAJOR_VERSION,
                                                VTFX_MINOR_VERSION, kVTFXDependencies);

int32_t VTFX_PkgObjectVersion(void)
{
	return gVTFXFrame.version;
}

ErrCode VTFX_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gVTFXFrame, loc, expectedMajor);
}
