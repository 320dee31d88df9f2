/*
 * M.h -- math: ratios, fixed point, matrices.
 */
#ifndef M_H
#define M_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define M_MAJOR_VERSION 15
#define M_MINOR_VERSION 9

VT_EXPORT int32_t M_PkgObjectVersion(void);
/* Checks, on the first call, the packages M depends on; then compares M's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode M_CheckVersions(LocCode loc, int32_t expectedMajor);

/* Optional services of M_Birth. */
enum {
	M_ServiceBasic = 1,
	M_ServiceFastCharMath = 2,
	M_ServiceTrig = 4,
	M_ServiceGaussian = 8
};

/* Starts the package with the requested services; servicesStarted receives those started. A second
 * birth reports 12. */
VT_EXPORT ErrCode M_Birth(int32_t services, int32_t *servicesStarted);
VT_EXPORT ErrCode M_Death(void);
/* Hands the 36-byte globals record to another instance: Get detaches it from this one. */
#define M_GLOBALS_SIZE 36
VT_EXPORT ErrCode M_GetGlobals(void *globals);
VT_EXPORT ErrCode M_SetGlobals(const void *globals);

/* M's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table Mp_G_STRs;
VT_EXPORT extern const char *const Mp_G_STRtab[];

VT_EXTERN_C_END

#endif
