/*
 * PREF.h -- text preferences.
 */
#ifndef PREF_H
#define PREF_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define PREF_MAJOR_VERSION 5
#define PREF_MINOR_VERSION 2

VT_EXPORT int32_t PREF_PkgObjectVersion(void);
/* Checks, on the first call, the packages PREF depends on; then compares PREF's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PREF_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
