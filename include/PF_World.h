/*
 * PF_World.h -- pixel worlds: starting the pixel engine, allocating and disposing worlds, wrapping
 * display bitmaps, fills, premultiplication, copies and the world classes.
 */
#ifndef PF_WORLD_H
#define PF_WORLD_H

#include "PF.h"

VT_EXTERN_C_BEGIN

/* ---- the package ------------------------------------------------------------------------------ */

/* Starts the pixel engine: fills the std function table and acquires the 8-bit premultiply tables
 * from the math package. Needs PF's strings installed (else "no strings for pkg #37!", 0x1C01). A
 * second birth reports 12; a failed table allocation answers 4 and leaves the package unborn. */
VT_EXPORT ErrCode PF_Birth(void);
/* Stops the pixel engine and releases the premultiply tables; without a birth it reports 11. */
VT_EXPORT ErrCode PF_Death(void);

/* Obsolete: the std function table can no longer be replaced. Reports "Obsolete routine" and
 * answers 515 without changing anything. */
VT_EXPORT ErrCode PF_OverrideStdFuncs(const void *funcs);

/* PF's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table PFp_G_STRs;
VT_EXPORT extern const char *const PFp_G_STRtab[];

VT_EXTERN_C_END

#endif
