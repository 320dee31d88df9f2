/*
 * VTFX.h -- effect-host extensions.
 */
#ifndef VTFX_H
#define VTFX_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define VTFX_MAJOR_VERSION 7
#define VTFX_MINOR_VERSION 13

VT_EXPORT int32_t VTFX_PkgObjectVersion(void);
/* Checks, on the first call, the packages VTFX depends on; then compares VTFX's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode VTFX_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
