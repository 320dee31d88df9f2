/*
 * TDB.h -- streams: animated properties and their keyframes.
 */
#ifndef TDB_H
#define TDB_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define TDB_MAJOR_VERSION 34
#define TDB_MINOR_VERSION 2

VT_EXPORT int32_t TDB_PkgObjectVersion(void);
/* Checks, on the first call, the packages TDB depends on; then compares TDB's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode TDB_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
