/*
 * BEZ.h -- Bezier curves.
 */
#ifndef BEZ_H
#define BEZ_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define BEZ_MAJOR_VERSION 4
#define BEZ_MINOR_VERSION 2

VT_EXPORT int32_t BEZ_PkgObjectVersion(void);
/* Checks, on the first call, the packages BEZ depends on; then compares BEZ's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode BEZ_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
