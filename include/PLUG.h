/*
 * PLUG.h -- the plug-in registry and suites.
 */
#ifndef PLUG_H
#define PLUG_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define PLUG_MAJOR_VERSION 11
#define PLUG_MINOR_VERSION 11

VT_EXPORT int32_t PLUG_PkgObjectVersion(void);
/* Checks, on the first call, the packages PLUG depends on; then compares PLUG's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PLUG_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
