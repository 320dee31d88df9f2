/*
 * Up_Pkg.h -- the version frame every package shares (private to the library).
 *
 * A package describes itself once: prefix, id, version record, and the packages it depends on with
 * the major versions it was built against. Its <PKG>_CheckVersions checks those dependencies on its
 * first call only, then compares its own major version with the caller's expectation.
 */
#ifndef UP_PKG_H
#define UP_PKG_H

#include "VT_Base.h"

typedef ErrCode (*Up_CheckVersionsProc)(LocCode loc, int32_t expectedMajor);

struct Up_PkgDependency {
	Up_CheckVersionsProc check;
	int32_t expectedMajor;
};

struct Up_PkgFrame {
	const char *prefix;
	int32_t id;
	int32_t version;
	const Up_PkgDependency *dependencies;
	int32_t dependencyCount;
	/* Filled by the first check: the dependencies' verdict is kept for later calls. */
	bool dependenciesChecked;
	ErrCode dependencyResult;
};

/* Site number of the version checks within a package's location space. */
enum { Up_VersionCheckSite = 1 };

/* The body of every <PKG>_CheckVersions. A mismatch is reported fatally at loc and answers 7; a
 * failed dependency also makes the answer 7. */
ErrCode Up_CheckPkgVersions(Up_PkgFrame &pkg, LocCode loc, int32_t expectedMajor);

template <size_t N>
constexpr Up_PkgFrame Up_MakePkgFrame(const char *prefix, int32_t id, int32_t major, int32_t minor,
                                      const Up_PkgDependency (&deps)[N])
{
	return Up_PkgFrame{prefix, id, VT_VERSION(major, minor), deps, (int32_t)N, false, 0};
}

constexpr Up_PkgFrame Up_MakePkgFrame(const char *prefix, int32_t id, int32_t major, int32_t minor)
{
	return Up_PkgFrame{prefix, id, VT_VERSION(major, minor), nullptr, 0, false, 0};
}

#endif
