/*
 * T.h -- rational time.
 */
#ifndef T_H
#define T_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define T_MAJOR_VERSION 2
#define T_MINOR_VERSION 7

VT_EXPORT int32_t T_PkgObjectVersion(void);
/* Checks, on the first call, the packages T depends on; then compares T's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode T_CheckVersions(LocCode loc, int32_t expectedMajor);

/* T's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table Tp_G_STRs;
VT_EXPORT extern const char *const Tp_G_STRtab[];

VT_EXTERN_C_END

#endif
