/*
 * PR.h -- the 3D renderer plug-in host.
 */
#ifndef PR_H
#define PR_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define PR_MAJOR_VERSION 4
#define PR_MINOR_VERSION 8

VT_EXPORT int32_t PR_PkgObjectVersion(void);
/* Checks, on the first call, the packages PR depends on; then compares PR's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PR_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
