/*
 * SND.h -- audio.
 */
#ifndef SND_H
#define SND_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define SND_MAJOR_VERSION 32
#define SND_MINOR_VERSION 18

VT_EXPORT int32_t SND_PkgObjectVersion(void);
/* Checks, on the first call, the packages SND depends on; then compares SND's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode SND_CheckVersions(LocCode loc, int32_t expectedMajor);

VT_EXTERN_C_END

#endif
