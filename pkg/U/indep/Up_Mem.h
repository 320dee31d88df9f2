/*
 * Up_Mem.h -- the memory half of the U package (private): what the reporting half calls at birth
 * and death, and what the memory sources share.
 */
#ifndef UP_MEM_H
#define UP_MEM_H

#include "VT_Base.h"

/* Called by U_Birth after the globals exist: allocates the tracked-memory table (quietly; the
 * caller reports). Answers 4 when memory runs out, 12 when the table exists already. */
ErrCode Up_BirthTrackedMemory(void);
/* Called by U_Death before the globals go: reports leaked tracked memory when hog reporting is on,
 * then frees the table, the entries and their names, and turns hog reporting off. */
ErrCode Up_DeathTrackedMemory(void);

/* Site numbers of the memory operations' locations, (23 << 16) | site. */
enum {
	Up_SiteGetHandleSize = 0x17,
	Up_SiteReallocateHandle = 0x1A,
	Up_SiteEmptyHandle = 0x1B,
	Up_SiteDuplicateHandle = 0x1C,
	Up_SiteSwapHandleData = 0x1D,
	Up_SiteDetachResource = 0x1E,
	Up_SiteHogTable = 0x1F,
	Up_SiteHogHandle = 0x20,
	Up_SiteHogStats = 0x21,
	Up_SiteHogConversion = 0x22,
	Up_SiteMemPolicy = 0x23,
	Up_SiteResize = 0x24,
	Up_SiteMemLeaks = 0x26,
	Up_SiteSemaphoreNew = 0x29,
	Up_SiteSemaphoreUnacquire = 0x2A,
	Up_SiteSemaphoreWait = 0x2B,
	Up_SiteHPurge = 0x2C
};

/* Indices of U's message table used by the memory operations. */
enum {
	Up_MsgNotEnoughMemory = 7,
	Up_MsgResizingBlock = 66,
	Up_MsgInvalidBlock = 67,
	Up_MsgResizingPointer = 69,
	Up_MsgGettingHandleSize = 93,
	Up_MsgSwappingHandleData = 94,
	Up_MsgTrackedTable = 113,
	Up_MsgTrackedName = 114,
	Up_MsgBadTrackedID = 115,
	Up_MsgResizeLocked = 116
};

/* Sizes from this on are refused by every allocation. */
#define UP_MAX_ALLOCATION 0x80000000ull
/* The request a refused size is reported as. */
#define UP_REFUSED_REPORT_SIZE 0x7FFFFFFFull

inline uint64_t Up_JoinSize(uint32_t low, uint32_t high)
{
	return (uint64_t)high << 32 | low;
}

/* Reports "not enough memory to create <name>.\n(<n>K requested, <m>K available)" with severity 2
 * at loc; answers the report's result. */
ErrCode Up_ReportAllocFailure(LocCode loc, const char *name, uint64_t bytes);

/* Checks that h is a live handle with contents: null is a bad parameter of fnName, a dead handle
 * (memWZErr) or an emptied one (nilHandleErr) is reported with what; all at site, severity 8. */
ErrCode Up_CheckLiveHandle(Handle h, int32_t site, const char *fnName, const char *what);

#endif
