/*
 * OTLN.h -- the outline widget.
 */
#ifndef OTLN_H
#define OTLN_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define OTLN_MAJOR_VERSION 21
#define OTLN_MINOR_VERSION 0

VT_EXPORT int32_t OTLN_PkgObjectVersion(void);
/* Checks, on the first call, the packages OTLN depends on; then compares OTLN's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode OTLN_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
