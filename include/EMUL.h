/*
 * EMUL.h -- the platform layer under the engine: the toolbox services the engine was written
 * against, provided by our own code on POSIX.
 *
 *  - Relocatable blocks ("handles") reached through a master pointer. *h is the current address of
 *    the contents; it may change whenever the block is unlocked and something resizes, moves or
 *    purges it. Lock counts nest: HLock increments, HUnlock decrements, the block is locked while
 *    the count is above zero.
 *  - Fixed blocks ("pointers"), block moves, the last memory error (MemError).
 *  - The global-memory account, the memory-usage limits and the purge-request hook: an allocation
 *    that would take the handle and pointer bytes above the maximum limit first asks the purge hook
 *    (the frame cache) to free memory, then purges unlocked purgeable handles, and fails with
 *    memFullErr only when that is not enough. No limit is enforced until one is set.
 *  - The 1/60-second tick clock and a millisecond clock.
 *  - Resource files of our own format (below), searched newest-open first, like a resource chain.
 *  - The modal owner window and the message box, presented through a hook the shell installs.
 *  - The double-byte script setting and the character-byte test (Shift-JIS lead bytes).
 *
 * Everything here is process-wide state used from the shell's thread.
 */
#ifndef EMUL_H
#define EMUL_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

typedef int32_t OSErr;
typedef int64_t Size;
typedef uint32_t ResType;   /* four-character code, first character in the most significant byte */

/* Platform error codes (the texts are U_GetSysEnglish's). */
enum {
	noErr = 0,
	dirFulErr = -33,
	dskFulErr = -34,
	nsvErr = -35,
	ioErr = -36,
	bdNamErr = -37,
	fnOpnErr = -38,
	eofErr = -39,
	tmfoErr = -42,
	fnfErr = -43,
	wPrErr = -44,
	fLckdErr = -45,
	vLckdErr = -46,
	fBsyErr = -47,
	dupFNErr = -48,
	opWrErr = -49,
	paramErr = -50,
	rfNumErr = -51,
	permErr = -54,
	wrPermErr = -61,
	memFullErr = -108,
	nilHandleErr = -109,
	memWZErr = -111,      /* "invalid memory block": not a live handle, or a purged one */
	memPurErr = -112,
	memLockedErr = -117,  /* a locked block would have to move */
	dirNFErr = -120,
	resNotFound = -192,
	resFNotFound = -193,   /* no open resource file with that reference number */
	addResFailed = -194,
	rmvResFailed = -196,
	mapReadErr = -199      /* a resource file is damaged (a length runs past its end, bad magic) */
};

/* HGetState / HSetState bits. */
enum {
	EMUL_StateLocked = 0x80,
	EMUL_StatePurgeable = 0x40,
	EMUL_StateResource = 0x20
};

/* ---- relocatable blocks ----------------------------------------------------------------------- */

/* New block of byteCount bytes (uninitialised / zeroed); null and MemError() set on failure
 * (memFullErr; paramErr for a negative size; blocks of 1 TB or more are refused). */
VT_EXPORT Handle NewHandle(Size byteCount);
VT_EXPORT Handle NewHandleClear(Size byteCount);
/* Frees the block and its master pointer. A resource handle must be released or detached first
 * (memWZErr otherwise). A null handle sets nilHandleErr. */
VT_EXPORT void DisposeHandle(Handle h);
/* Size of the contents; 0 for a purged block; 0 with memWZErr for an invalid handle. */
VT_EXPORT Size GetHandleSize(Handle h);
/* Resizes the block. An unlocked block that grows always moves to a fresh address (so a caller
 * that kept *h across the call finds out at once under the address sanitizer); a locked block grows
 * only within the few spare bytes of its allocation, else it is left alone and MemError() answers
 * memLockedErr. Shrinking never moves. An emptied block answers nilHandleErr (use
 * ReallocateHandle). New bytes are uninitialised. */
VT_EXPORT void SetHandleSize(Handle h, Size newSize);
/* Lock counts nest; HUnlock of an unlocked block leaves the count at 0. An emptied block may be
 * locked (the lock applies to the contents ReallocateHandle gives it). */
VT_EXPORT void HLock(Handle h);
VT_EXPORT void HUnlock(Handle h);
/* EMUL_StateLocked / Purgeable / Resource bits. HSetState applies the locked bit (setting it on an
 * unlocked block makes the count 1, clearing it makes the count 0) and the purgeable bit; the
 * resource bit belongs to the resource files and is ignored. */
VT_EXPORT int8_t HGetState(Handle h);
VT_EXPORT void HSetState(Handle h, int8_t state);
VT_EXPORT void HPurge(Handle h);    /* marks the block purgeable */
VT_EXPORT void HNoPurge(Handle h);  /* marks the block unpurgeable */
/* Frees the contents and leaves the master pointer null; the handle stays valid. A locked block
 * is not emptied (memLockedErr). */
VT_EXPORT void EmptyHandle(Handle h);
/* Gives an emptied (or live, unlocked) handle new contents of byteCount bytes, uninitialised. The
 * block keeps its lock count and purgeable flag and counts as newly allocated for purging. A live
 * locked block answers memLockedErr; on failure the handle is left as it was. */
VT_EXPORT void ReallocateHandle(Handle h, Size byteCount);
/* Moves an unlocked block to a fresh address (the caller is about to lock it for long); a locked
 * block answers memLockedErr. */
VT_EXPORT void MoveHHi(Handle h);
/* Whether h is a live handle of this layer (for validity checks of callers' arguments). Every
 * handle operation checks its argument the same way: a null handle answers nilHandleErr, anything
 * that is not a live handle of this layer memWZErr, and nothing is touched. */
VT_EXPORT int32_t EMUL_IsValidHandle(Handle h);

/* ---- fixed blocks ----------------------------------------------------------------------------- */

/* Fixed blocks; the same sizes and errors as handles. DisposePtr and GetPtrSize refuse pointers
 * that this layer did not hand out (memWZErr; a null pointer nilHandleErr). */
VT_EXPORT Ptr NewPtr(Size byteCount);
VT_EXPORT Ptr NewPtrClear(Size byteCount);
VT_EXPORT void DisposePtr(Ptr p);
VT_EXPORT Size GetPtrSize(Ptr p);
/* Copies byteCount bytes; the ranges may overlap. */
VT_EXPORT void BlockMove(const void *src, void *dst, Size byteCount);

/* Result of the last memory operation of this layer. */
VT_EXPORT OSErr MemError(void);

/* ---- accounting, limits, purging -------------------------------------------------------------- */

/* Adds delta (may be negative) to the global-memory account of tracked objects (memory that the
 * engine allocates outside handles and pointers but wants counted). */
VT_EXPORT void EMUL_AccountGlobalMemoryAllocation(int64_t delta);
VT_EXPORT int64_t EMUL_GetGlobalMemoryAccount(void);
/* Bytes currently held in the contents of handles and pointers of this layer (the sizes their
 * owners asked for; master pointers and allocator overhead are not counted). The limits below
 * apply to this number. */
VT_EXPORT uint64_t EMUL_GetAllocatedBytes(void);
/* Of those, the bytes in purgeable handles that are neither locked nor emptied: what purging could
 * free right now. */
VT_EXPORT uint64_t EMUL_GetPurgeableBytes(void);
/* Physical memory of the machine and what the system says is available, in bytes. */
VT_EXPORT void EMUL_GetPhysicalMemory(uint64_t *total, uint64_t *available);

/* Memory-usage limits in bytes of EMUL_GetAllocatedBytes. The maximum is enforced as described at
 * the top; the minimum is the level above which proactive purging (below) starts. Get answers 1
 * with the limits, or 0 (and sets the outputs to 0) while none are set; outputs may be null. Clear
 * removes the limits: nothing is enforced any more. */
VT_EXPORT void EMUL_SetMemUsageLimits(uint64_t minimum, uint64_t maximum);
VT_EXPORT int32_t EMUL_GetMemUsageLimits(uint64_t *minimum, uint64_t *maximum);
VT_EXPORT void EMUL_ClearMemUsageLimits(void);

/* Asked to free at least bytesWanted bytes; stores what it freed. Installed by the frame cache. */
typedef ErrCode (*EMUL_PurgeRequestProc)(void *refcon, uint64_t bytesWanted, uint64_t *bytesFreed);
VT_EXPORT void EMUL_SetPurgeRequestHook(EMUL_PurgeRequestProc proc, void *refcon);
VT_EXPORT void EMUL_GetPurgeRequestHook(EMUL_PurgeRequestProc *proc, void **refcon);
/* Asks the purge hook, then purges unlocked purgeable handles (the least recently allocated first),
 * until bytesWanted bytes are freed or nothing more can go; answers the bytes by which
 * EMUL_GetAllocatedBytes dropped. The hook is not asked again while it runs: an allocation made
 * by the hook itself only purges handles. */
VT_EXPORT uint64_t EMUL_PurgeSpace(uint64_t bytesWanted);
/* Frees memory, as EMUL_PurgeSpace does, only as far as needed for bytesWanted more bytes to fit
 * under the maximum limit (nothing when no limit is set or they fit already); answers the bytes
 * freed. */
VT_EXPORT uint64_t EMUL_MakeRoom(uint64_t bytesWanted);
/* Hands free heap memory back to the system. Nothing that is allocated moves. */
VT_EXPORT void EMUL_CompactHeap(void);

/* Proactive purging (off by default): while on and limits are set, an allocation that would take
 * the allocated bytes above the minimum limit first purges unlocked purgeable handles (not the
 * hook) to stay at the minimum. It never makes an allocation fail. */
VT_EXPORT void EMUL_SetProactivePurging(int32_t on);
VT_EXPORT int32_t EMUL_IsProactivePurging(void);

/* The grow-zone procedure: asked for bytesNeeded when an allocation still cannot be satisfied after
 * purging; answers the bytes it freed (the allocation is retried once when that is above 0). It is
 * not asked again while it runs. Null removes it. */
typedef int64_t (*EMUL_GrowZoneProc)(int64_t bytesNeeded);
VT_EXPORT void EMUL_SetGrowZoneProc(EMUL_GrowZoneProc proc);
VT_EXPORT EMUL_GrowZoneProc EMUL_GetGrowZoneProc(void);

/* The time in seconds a caller may spend compacting and purging in one go (default 60). The layer
 * only keeps the setting: its own purging stops as soon as enough is freed. */
VT_EXPORT void EMUL_SetMaxHeapCompactionTime(double seconds);
VT_EXPORT double EMUL_GetMaxHeapCompactionTime(void);

/* ---- clocks and random numbers ---------------------------------------------------------------- */

/* Ticks of 1/60 second on the monotonic clock since the first use of either clock. */
VT_EXPORT uint32_t TickCount(void);
/* Milliseconds on the same clock (wraps after 49 days). */
VT_EXPORT uint32_t EMUL_Milliseconds(void);
/* A pseudo-random number in 1 .. 2^31 - 2 from a process-wide minimal-standard generator
 * (seed * 16807 mod 2^31 - 1); the seed (1 until set; 0 and multiples of 2^31 - 1 act as 1) makes
 * runs repeatable. */
VT_EXPORT uint32_t EMUL_Random(void);
VT_EXPORT void EMUL_SetRandomSeed(uint32_t seed);

/* ---- resources ---------------------------------------------------------------------------------
 * A resource file holds typed, numbered, optionally named blocks. Format (all big-endian):
 *   "VRSF" magic, u32 format version (1), u32 entry count,
 *   then per entry: u32 type, i16 id, u8 name length, name bytes (no terminator),
 *                   u32 data length, data bytes.
 * A file is read whole at open and checked: every length must stay inside the file, the entry
 * count must match what follows and (type, id) pairs must be unique; otherwise the open fails with
 * mapReadErr. It is written whole (to a temporary file renamed over the old one) by UpdateResFile /
 * CloseResFile when something changed.
 * The open files form a chain. Opening a file makes it the current file; searches start at the
 * current file and go to older ones; the first file opened with EMUL_OpenApplicationResFile is the
 * application's resource file, at the bottom of the chain, searched last (it becomes current only
 * when no other file is open).
 * A resource's contents are loaded into a handle on first request; asking again returns the same
 * handle (reloaded when it was purged) until it is released, detached or its file closed. Resource
 * handles carry EMUL_StateResource and cannot be disposed with DisposeHandle (memWZErr);
 * ReleaseResource disposes of one, DetachResource turns it into an ordinary handle the caller owns.
 * Every call sets ResError(). */
/* Opens the application's resource file read-only (the first call; later calls open an ordinary
 * read-only file). Answers the reference number or -1. */
VT_EXPORT int16_t EMUL_OpenApplicationResFile(const char *path);
/* Opens (readOnly != 0: never writes back; otherwise the file must be writable, permErr) and returns
 * a reference number > 0, or -1 with ResError (fnfErr, permErr, ioErr, mapReadErr, memFullErr).
 * A file that is already open answers its reference number and becomes current. */
VT_EXPORT int16_t EMUL_OpenResFile(const char *path, int32_t readOnly);
/* Creates an empty resource file (dupFNErr when it exists, dirNFErr when its directory doesn't). */
VT_EXPORT OSErr EMUL_CreateResFile(const char *path);
/* Writes the file back when changed (ResError reports a failed write), disposes of its resource
 * handles and removes it from the chain; the newest remaining file becomes current. */
VT_EXPORT void CloseResFile(int16_t refNum);
VT_EXPORT void UseResFile(int16_t refNum);  /* new resources go to this file; resFNotFound if none */
VT_EXPORT int16_t CurResFile(void);         /* 0 when no file is open */
VT_EXPORT void UpdateResFile(int16_t refNum);
/* Searches the chain; null with ResError() == resNotFound when absent (memFullErr when it could
 * not be loaded). */
VT_EXPORT Handle GetResource(ResType type, int16_t id);
VT_EXPORT Handle GetNamedResource(ResType type, const char *name);
/* Searches only the current file. */
VT_EXPORT Handle Get1Resource(ResType type, int16_t id);
/* name receives up to 255 characters and a terminator; any output may be null. Not a resource:
 * resNotFound and neutral outputs. */
VT_EXPORT void GetResInfo(Handle h, int16_t *id, ResType *type, char *name);
/* Adds the contents of an ordinary handle to the current file; the handle becomes its resource.
 * Refused with addResFailed: a handle that is already a resource or not live, no current file, a
 * read-only file, a name longer than 255 characters, or a (type, id) the file already holds. */
VT_EXPORT void AddResource(Handle h, ResType type, int16_t id, const char *name);
/* Removes the resource from its file; the handle becomes an ordinary handle the caller owns.
 * rmvResFailed when h is not a resource or its file is read-only. */
VT_EXPORT void RemoveResource(Handle h);
/* Marks a resource whose contents changed, to be written back (never for read-only files). */
VT_EXPORT void ChangedResource(Handle h);
/* The file forgets the handle (a change marked with ChangedResource is kept for writing); the
 * handle becomes ordinary and the caller owns it. */
VT_EXPORT void DetachResource(Handle h);
/* Disposes of a resource handle (keeping a marked change for writing). */
VT_EXPORT void ReleaseResource(Handle h);
VT_EXPORT OSErr ResError(void);

/* ---- windows and message boxes ---------------------------------------------------------------- */

VT_EXPORT void *EMUL_GetModalOwnerWindow(void);
VT_EXPORT void EMUL_SetModalOwnerWindow(void *window);

enum {
	EMUL_IconNone = 0,
	EMUL_IconInformation = 1,
	EMUL_IconWarning = 2,
	EMUL_IconError = 3
};

/* Shows a task-modal message box. The default presenter writes
 * "[title] (icon class) text" to standard error (icon class: none, information, warning, error)
 * and answers 0. Installing a null presenter puts the default back. */
typedef int32_t (*EMUL_MessageBoxPresenter)(void *refcon, void *ownerWindow, const char *title,
                                            const char *text, int32_t iconClass);
VT_EXPORT void EMUL_SetMessageBoxPresenter(EMUL_MessageBoxPresenter presenter, void *refcon);
VT_EXPORT void EMUL_GetMessageBoxPresenter(EMUL_MessageBoxPresenter *presenter, void **refcon);
VT_EXPORT int32_t EMUL_MessageBox(void *ownerWindow, const char *title, const char *text,
                                  int32_t iconClass);
/* The system beep (the default writes BEL to standard error; the presenter hook does not see it). */
VT_EXPORT void SysBeep(int16_t duration);

/* ---- scripts ---------------------------------------------------------------------------------- */

/* Whether the system script is double-byte (Shift-JIS); off unless set. */
VT_EXPORT int32_t EMUL_IsDoubleByteScript(void);
VT_EXPORT void EMUL_SetDoubleByteScript(int32_t on);
enum { EMUL_SingleByte = 0, EMUL_FirstByte = -1, EMUL_LastByte = 1 };
/* Classifies text[offset] under the current script: a single-byte character, the first or the
 * last byte of a double-byte character. The text is scanned from its start; a lead byte followed by
 * the terminator counts as a single byte. offset must lie within the text. */
VT_EXPORT int32_t EMUL_CharByte(const char *text, int32_t offset);
/* Whether byte is a lead byte under the current script (never in a single-byte script). */
VT_EXPORT int32_t EMUL_IsLeadByte(uint8_t byte);

VT_EXTERN_C_END

#endif
