/*
 * RND.h -- random numbers.
 */
#ifndef RND_H
#define RND_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define RND_MAJOR_VERSION 3
#define RND_MINOR_VERSION 1

VT_EXPORT int32_t RND_PkgObjectVersion(void);
/* Checks, on the first call, the packages RND depends on; then compares RND's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode RND_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
