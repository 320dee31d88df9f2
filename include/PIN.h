/*
 * PIN.h -- the import and output pipeline.
 */
#ifndef PIN_H
#define PIN_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define PIN_MAJOR_VERSION 39
#define PIN_MINOR_VERSION 17

VT_EXPORT int32_t PIN_PkgObjectVersion(void);
/* Checks, on the first call, the packages PIN depends on; then compares PIN's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PIN_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
