/*
 * Checks a package's version through its frame. The first call runs each listed dependency's check
 * once, at the package's own version-check location, and keeps the combined verdict in the frame.
 * Every call then compares the package's major version with the caller's and reports a mismatch
 * fatally. The U frame lists no dependencies.
 */
#include "U/indep/Up_Pkg.h"

#include <cstdio>

#include "U.h"

ErrCode Up_CheckPkgVersions(Up_PkgFrame &pkg, LocCode loc, int32_t expectedMajor)
{
	if (!pkg.dependenciesChecked) {
		// Marked before the dependencies run, so a dependency that calls back into this check does
		// not start the loop again.
		pkg.dependenciesChecked = true;
		const LocCode ownLoc = VT_LOC(pkg.id, Up_VersionCheckSite);
		ErrCode combined = VT_ErrNone;
		// The error codes are OR-ed, so the result is nonzero when any dependency failed; only
		// zero versus nonzero is used below.
		for (int32_t i = 0; i < pkg.dependencyCount; ++i)
			combined |= pkg.dependencies[i].check(ownLoc, pkg.dependencies[i].expectedMajor);
		pkg.dependencyResult = combined;
	}

	const int32_t ownMajor = VT_VERSION_MAJOR(pkg.version);
	if (ownMajor != expectedMajor) {
		std::snprintf(Up_G_buffer, U_BUFFER_SIZE,
		              "\"%s package\" v%ld does not match with \"%s.h\" v%ld included by the pkg or "
		              "app at the loc below.",
		              pkg.prefix, (long)ownMajor, pkg.prefix, (long)expectedMajor);
		Up_G_err_buf = 0;
		Up_ReportError(loc, U_SevFatal);
		return VT_ErrVersion;
	}
	return pkg.dependencyResult != VT_ErrNone ? VT_ErrVersion : VT_ErrNone;
}

static Up_PkgFrame gUFrame = Up_MakePkgFrame("U", VT_PkgU, U_MAJOR_VERSION, U_MINOR_VERSION);

int32_t U_PkgObjectVersion(void)
{
	return gUFrame.version;
}

ErrCode U_CheckVersions(LocCode loc, int32_t expectedMajor)
{
	return Up_CheckPkgVersions(gUFrame, loc, expectedMajor);
}
