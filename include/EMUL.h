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
	resFNotFound = -193,
	addResFailed = -194,
	rmvResFailed = -196
};

/* HGetState / HSetState bits. */
enum {
	EMUL_StateLocked = 0x80,
	EMUL_StatePurgeable = 0x40,
	EMUL_StateResource = 0x20
};

/* ---- relocatable blocks ----------------------------------------------------------------------- */

/* New block of byteCount bytes (uninitialised / zeroed); null and MemError() set on failure. */
VT_EXPORT Handle NewHandle(Size byteCount);
VT_EXPORT Handle NewHandleClear(Size byteCount);
/* Frees the block and its master pointer. A resource handle must be released or detached first
 * (memWZErr otherwise). A null handle sets nilHandleErr. */
VT_EXPORT void DisposeHandle(Handle h);
/* Size of the contents; 0 for a purged block; 0 with memWZErr for an invalid handle. */
VT_EXPORT Size GetHandleSize(Handle h);
/* Resizes in place when it can. An unlocked block that grows may move; a locked block that would
 * have to move is left alone and MemError() answers memLockedErr. */
VT_EXPORT void SetHandleSize(Handle h, Size newSize);
VT_EXPORT void HLock(Handle h);
VT_EXPORT void HUnlock(Handle h);
VT_EXPORT int8_t HGetState(Handle h);
VT_EXPORT void HSetState(Handle h, int8_t state);
VT_EXPORT void HPurge(Handle h);    /* marks the block purgeable */
VT_EXPORT void HNoPurge(Handle h);  /* marks the block unpurgeable */
/* Frees the contents and leaves the master pointer null; the handle stays valid. A locked block
 * is not emptied (memLockedErr). */
VT_EXPORT void EmptyHandle(Handle h);
/* Gives an emptied (or live, unlocked) handle new contents of byteCount bytes, uninitialised. */
VT_EXPORT void ReallocateHandle(Handle h, Size byteCount);
/* Moves an unlocked block to a fresh address (the caller is about to lock it for long). */
VT_EXPORT void MoveHHi(Handle h);
/* Whether h is a live handle of this layer (for validity checks of callers' arguments). */
VT_EXPORT int32_t EMUL_IsValidHandle(Handle h);

/* ---- fixed blocks ----------------------------------------------------------------------------- */

VT_EXPORT Ptr NewPtr(Size byteCount);
VT_EXPORT Ptr NewPtrClear(Size byteCount);
VT_EXPORT void DisposePtr(Ptr p);
VT_EXPORT Size GetPtrSize(Ptr p);
/* Copies byteCount bytes; the ranges may overlap. */
VT_EXPORT void BlockMove(const void *src, void *dst, Size byteCount);

/* Result of the last memory operation of this layer. */
VT_EXPORT OSErr MemError(void);

/* ---- accounting, limits, purging -------------------------------------------------------------- */

/* Adds delta (may be negative) to the global-memory account of tracked objects. */
VT_EXPORT void EMUL_AccountGlobalMemoryAllocation(int64_t delta);
VT_EXPORT int64_t EMUL_GetGlobalMemoryAccount(void);
/* Bytes currently held in handles and pointers of this layer. */
VT_EXPORT uint64_t EMUL_GetAllocatedBytes(void);
/* Physical memory of the machine and what the system says is available, in bytes. */
VT_EXPORT void EMUL_GetPhysicalMemory(uint64_t *total, uint64_t *available);

/* Memory-usage limits in bytes. Get answers 0 (and leaves the outputs 0) while none are set. */
VT_EXPORT void EMUL_SetMemUsageLimits(uint64_t minimum, uint64_t maximum);
VT_EXPORT int32_t EMUL_GetMemUsageLimits(uint64_t *minimum, uint64_t *maximum);

/* Asked to free at least bytesWanted bytes; stores what it freed. Installed by the frame cache. */
typedef ErrCode (*EMUL_PurgeRequestProc)(void *refcon, uint64_t bytesWanted, uint64_t *bytesFreed);
VT_EXPORT void EMUL_SetPurgeRequestHook(EMUL_PurgeRequestProc proc, void *refcon);
VT_EXPORT void EMUL_GetPurgeRequestHook(EMUL_PurgeRequestProc *proc, void **refcon);
/* Asks the purge hook, then purges unlocked purgeable handles, until bytesWanted bytes are freed
 * or nothing more can go; answers the bytes freed. */
VT_EXPORT uint64_t EMUL_PurgeSpace(uint64_t bytesWanted);

/* ---- clocks and random numbers ---------------------------------------------------------------- */

/* Ticks of 1/60 second since the process started. */
VT_EXPORT uint32_t TickCount(void);
/* Milliseconds since the process started (wraps after 49 days). */
VT_EXPORT uint32_t EMUL_Milliseconds(void);
/* A 31-bit pseudo-random number from a process-wide generator; the seed makes runs repeatable. */
VT_EXPORT uint32_t EMUL_Random(void);
VT_EXPORT void EMUL_SetRandomSeed(uint32_t seed);

/* ---- resources ---------------------------------------------------------------------------------
 * A resource file holds typed, numbered, optionally named blocks. Format (all big-endian):
 *   "VRSF" magic, u32 format version (1), u32 entry count,
 *   then per entry: u32 type, i16 id, u8 name length, name bytes (no terminator),
 *                   u32 data length, data bytes.
 * Files are read whole at open and written whole by UpdateResFile / CloseResFile when changed.
 * The open files form a chain searched from the newest; the first file opened with
 * EMUL_OpenApplicationResFile is the application's resource file, searched last.
 * Resource handles carry EMUL_StateResource until detached; ReleaseResource disposes of one. */
VT_EXPORT int16_t EMUL_OpenApplicationResFile(const char *path);
/* Opens (readOnly != 0: never writes back) and returns a reference number > 0, or -1 with ResError. */
VT_EXPORT int16_t EMUL_OpenResFile(const char *path, int32_t readOnly);
/* Creates an empty resource file (dupFNErr when it exists). */
VT_EXPORT OSErr EMUL_CreateResFile(const char *path);
VT_EXPORT void CloseResFile(int16_t refNum);
VT_EXPORT void UseResFile(int16_t refNum);  /* new resources go to this file */
VT_EXPORT int16_t CurResFile(void);
VT_EXPORT void UpdateResFile(int16_t refNum);
/* Searches the chain; null with ResError() == resNotFound when absent. */
VT_EXPORT Handle GetResource(ResType type, int16_t id);
VT_EXPORT Handle GetNamedResource(ResType type, const char *name);
/* Searches only the current file. */
VT_EXPORT Handle Get1Resource(ResType type, int16_t id);
/* name receives up to 255 characters and a terminator; any output may be null. */
VT_EXPORT void GetResInfo(Handle h, int16_t *id, ResType *type, char *name);
/* Adds the contents of an ordinary handle to the current file; the handle becomes its resource. */
VT_EXPORT void AddResource(Handle h, ResType type, int16_t id, const char *name);
VT_EXPORT void RemoveResource(Handle h);
/* Marks a changed resource to be written back. */
VT_EXPORT void ChangedResource(Handle h);
VT_EXPORT void DetachResource(Handle h);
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
 * "[title] (icon class) text" to standard error and answers 0. */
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
 * last byte of a double-byte character. */
VT_EXPORT int32_t EMUL_CharByte(const char *text, int32_t offset);
/* Whether byte is a lead byte under the current script (never in a single-byte script). */
VT_EXPORT int32_t EMUL_IsLeadByte(uint8_t byte);

VT_EXTERN_C_END

#endif
