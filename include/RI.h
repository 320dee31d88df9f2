/*
 * RI.h -- resource interface.
 */
#ifndef RI_H
#define RI_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define RI_MAJOR_VERSION 9
#define RI_MINOR_VERSION 8

VT_EXPORT int32_t RI_PkgObjectVersion(void);
/* Checks, on the first call, the packages RI depends on; then compares RI's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode RI_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
