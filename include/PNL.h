/*
 * PNL.h -- the dialog-manager bridge.
 */
#ifndef PNL_H
#define PNL_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define PNL_MAJOR_VERSION 13
#define PNL_MINOR_VERSION 4

VT_EXPORT int32_t PNL_PkgObjectVersion(void);
/* Checks, on the first call, the packages PNL depends on; then compares PNL's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PNL_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
