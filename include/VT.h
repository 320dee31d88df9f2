/*
 * VT.h -- the library as a whole: what a shell needs to start and stop every package in order.
 */
#ifndef VT_H
#define VT_H

#include "STR.h"

VT_EXTERN_C_BEGIN

/* The string tables of every package of the library, in the form STRp_BirthStrTab and
 * STRp_DeathStrTab take; the list ends with a null record. */
VT_EXPORT const STR_TabDescriptor *VT_GetStrTabDescriptors(void);

VT_EXTERN_C_END

#endif
