/*
 * FILE.h -- files and paths.
 */
#ifndef FILE_H
#define FILE_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define FILE_MAJOR_VERSION 30
#define FILE_MINOR_VERSION 6

VT_EXPORT int32_t FILE_PkgObjectVersion(void);
/* Checks, on the first call, the packages FILE depends on; then compares FILE's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode FILE_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
