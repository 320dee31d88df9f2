/*
 * MSK.h -- mask rasterization.
 */
#ifndef MSK_H
#define MSK_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define MSK_MAJOR_VERSION 6
#define MSK_MINOR_VERSION 5

VT_EXPORT int32_t MSK_PkgObjectVersion(void);
/* Checks, on the first call, the packages MSK depends on; then compares MSK's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode MSK_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
