/*
 * LIST.h -- dynamic lists of fixed-size items.
 */
#ifndef LIST_H
#define LIST_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define LIST_MAJOR_VERSION 8
#define LIST_MINOR_VERSION 11

VT_EXPORT int32_t LIST_PkgObjectVersion(void);
/* Checks, on the first call, the packages LIST depends on; then compares LIST's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode LIST_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
