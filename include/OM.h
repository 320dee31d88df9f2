/*
 * OM.h -- mask shapes.
 */
#ifndef OM_H
#define OM_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define OM_MAJOR_VERSION 8
#define OM_MINOR_VERSION 8

VT_EXPORT int32_t OM_PkgObjectVersion(void);
/* Checks, on the first call, the packages OM depends on; then compares OM's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode OM_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
