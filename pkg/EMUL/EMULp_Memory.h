/*
 * EMULp_Memory.h -- what the resource files need of the memory half (private to pkg/EMUL).
 */
#ifndef EMULP_MEMORY_H
#define EMULP_MEMORY_H

#include "EMUL.h"

/* Marks a live handle as a resource handle (or an ordinary one again). */
void EMULp_SetResourceFlag(Handle h, bool isResource);
/* Whether h is a live handle that carries the resource flag. */
bool EMULp_IsResourceHandle(Handle h);

#endif
