/*
 * FLT.h -- the effects host.
 */
#ifndef FLT_H
#define FLT_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define FLT_MAJOR_VERSION 49
#define FLT_MINOR_VERSION 0

VT_EXPORT int32_t FLT_PkgObjectVersion(void);
/* Checks, on the first call, the packages FLT depends on; then compares FLT's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode FLT_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
