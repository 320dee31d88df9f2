/*
 * MC.h -- the frame cache.
 */
#ifndef MC_H
#define MC_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define MC_MAJOR_VERSION 3
#define MC_MINOR_VERSION 6

VT_EXPORT int32_t MC_PkgObjectVersion(void);
/* Checks, on the first call, the packages MC depends on; then compares MC's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode MC_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
