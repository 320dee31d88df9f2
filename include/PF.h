/*
 * PF.h -- the pixel engine.
 */
#ifndef PF_H
#define PF_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define PF_MAJOR_VERSION 16
#define PF_MINOR_VERSION 13

VT_EXPORT int32_t PF_PkgObjectVersion(void);
/* Checks, on the first call, the packages PF depends on; then compares PF's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PF_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
