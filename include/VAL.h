/*
 * VAL.h -- typed values.
 */
#ifndef VAL_H
#define VAL_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define VAL_MAJOR_VERSION 2
#define VAL_MINOR_VERSION 3

VT_EXPORT int32_t VAL_PkgObjectVersion(void);
/* Checks, on the first call, the packages VAL depends on; then compares VAL's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode VAL_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
