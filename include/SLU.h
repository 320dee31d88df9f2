/*
 * SLU.h -- chunked files.
 */
#ifndef SLU_H
#define SLU_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define SLU_MAJOR_VERSION 1
#define SLU_MINOR_VERSION 10

VT_EXPORT int32_t SLU_PkgObjectVersion(void);
/* Checks, on the first call, the packages SLU depends on; then compares SLU's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode SLU_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
