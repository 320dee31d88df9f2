/*
 * BM.h -- display-bitmap worlds.
 */
#ifndef BM_H
#define BM_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define BM_MAJOR_VERSION 30
#define BM_MINOR_VERSION 12

VT_EXPORT int32_t BM_PkgObjectVersion(void);
/* Checks, on the first call, the packages BM depends on; then compares BM's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode BM_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
