/*
 * Up_Mem.h -- the memory half of the U package as the reporting half sees it (private).
 */
#ifndef UP_MEM_H
#define UP_MEM_H

#include "VT_Base.h"

/* Called by U_Birth after the globals exist: allocates the tracked-memory table. */
ErrCode Up_BirthTrackedMemory(void);
/* Called by U_Death before the globals go: reports leaked tracked memory when hog reporting is on,
 * then frees the table, the entries and their names. */
ErrCode Up_DeathTrackedMemory(void);

#endif
