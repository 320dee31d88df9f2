/*
 * FLO.h -- the distortion engine.
 */
#ifndef FLO_H
#define FLO_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define FLO_MAJOR_VERSION 7
#define FLO_MINOR_VERSION 10

VT_EXPORT int32_t FLO_PkgObjectVersion(void);
/* Checks, on the first call, the packages FLO depends on; then compares FLO's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode FLO_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
