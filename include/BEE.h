/*
 * BEE.h -- the project model.
 */
#ifndef BEE_H
#define BEE_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define BEE_MAJOR_VERSION 193
#define BEE_MINOR_VERSION 20

VT_EXPORT int32_t BEE_PkgObjectVersion(void);
/* Checks, on the first call, the packages BEE depends on; then compares BEE's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode BEE_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
