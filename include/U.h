/*
 * U.h -- the utility package: library start and stop, error reporting, message templates, fault
 * injection, and named handle memory with accounting, tracked "hog" memory, memory limits and
 * semaphores.
 *
 * Reporting model. A failure is reported once, where it is detected: the text goes into
 * Up_G_buffer, then Up_ReportError shows it in a dialog (through the platform's message-box
 * presenter), writes it to the log file and passes it to the log callback, as the interaction mask
 * allows for its severity. Callers pass the returned code upward without reporting again.
 *
 * Every U entry point other than U_Birth first validates the U globals: without them it shows
 * "null internal structures." and answers 0x1701; with a damaged record it shows "Internal
 * structures damaged.", sets the die flag and answers 2.
 */
#ifndef U_H
#define U_H

#include <stdio.h>
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

/* ---- package frame ---------------------------------------------------------------------------- */

#define U_MAJOR_VERSION 51
#define U_MINOR_VERSION 3

enum {
	U_ErrNotBorn = VT_PKG_ERR(VT_PkgU, 1) /* 0x1701: U_Birth was never called */
};

VT_EXPORT int32_t U_PkgObjectVersion(void);
/* Compares U's major version with expectedMajor; a mismatch is reported fatally at loc and
 * answers 7. */
VT_EXPORT ErrCode U_CheckVersions(LocCode loc, int32_t expectedMajor);

/* Starts the package: allocates the globals and the tracked-memory table, installs the
 * allocation-failure handler of operator new. clientName (truncated to 30 characters) titles
 * dialogs and prefixes messages. flags: reserved, pass 0. Out of memory: fatal dialog, 4. */
VT_EXPORT ErrCode U_Birth(const char *clientName, int32_t flags);
/* Reports leaked tracked memory (when enabled), frees the globals and restores operator new's
 * previous failure handler. */
VT_EXPORT ErrCode U_Death(void);
/* The die flag (set by a fatal report or detected damage); 1 with two beeps when U is not alive. */
VT_EXPORT int32_t U_Die(void);

/* Formats a packed product version (major bits 19-21, minor 15-18, bug-fix 11-14, stage 9-10,
 * build 0-8, architecture 22-25, bit 31 a trailing 0xBC byte) into text, which must hold 64 bytes. */
VT_EXPORT ErrCode U_AsciiVersion(int32_t version, char *text);
/* The packed product version of this library, for U_AsciiVersion. */
VT_EXPORT int32_t U_LibraryVersion(void);

/* ---- accessors of the U globals ---------------------------------------------------------------- */

typedef ErrCode (*U_LogCallback)(void *refcon, LocCode loc, int32_t severity, const char *text);

VT_EXPORT ErrCode U_GetName(char *name31);  /* the client name, 31 bytes with the terminator */
VT_EXPORT ErrCode U_GetHowManyErrors(int32_t *count);
VT_EXPORT ErrCode U_SetLoggingOutput(FILE *log);
VT_EXPORT ErrCode U_GetLoggingOutput(FILE **log);
VT_EXPORT ErrCode U_SetLoggingCallback(U_LogCallback fn, void *refcon);
VT_EXPORT ErrCode U_GetLoggingCallback(U_LogCallback *fn, void **refcon);
VT_EXPORT ErrCode U_SetFailAttitude(int32_t newValue, int32_t *oldValue);
VT_EXPORT ErrCode U_GetFailAttitude(int32_t *value);
/* Interaction mask: low 16 bits = severities shown in a dialog, high 16 bits = severities logged. */
#define U_DEFAULT_INTERACT 0xFFBFFF9Fu
VT_EXPORT ErrCode Up_SetInteract(uint32_t mask);
VT_EXPORT ErrCode Up_GetInteract(uint32_t *mask);

/* ---- reporting --------------------------------------------------------------------------------- */

#define U_BUFFER_SIZE 512
/* The text of the report being built or last made, and its platform code (0 if none). */
VT_EXPORT extern char Up_G_buffer[U_BUFFER_SIZE];
VT_EXPORT extern int32_t Up_G_err_buf;

/* Reports the text in Up_G_buffer with one severity bit at loc. Nested reports are dropped. */
VT_EXPORT ErrCode Up_ReportError(LocCode loc, int32_t severity);
VT_EXPORT ErrCode Up_ReportErrString(LocCode loc, int32_t severity, const char *text);
/* Appends the platform text of platformCode and reports; answers platformCode (nothing for 0). */
VT_EXPORT ErrCode Up_ReportSyserrString(LocCode loc, int32_t severity, int32_t platformCode,
                                        const char *text);
/* Appends the English text of code (or its hexadecimal form) and reports; answers code. */
VT_EXPORT ErrCode Up_ReportPkgErrString(LocCode loc, int32_t severity, ErrCode code,
                                        const char *text);
/* Rewrite Up_G_buffer with a platform / result-code text appended. */
VT_EXPORT void Up_SysEnglishError(int32_t platformCode);
VT_EXPORT void Up_PkgEnglishError(ErrCode code);
/* "Verification failure: detail {message}" or "internal verification failure, sorry! {message}";
 * a null message becomes the line number. Severity 8. */
VT_EXPORT ErrCode U_ReportFailedVerification(LocCode loc, int32_t line, const char *detail,
                                             const char *message);
/* Reports a failed assertion with every dialog bit forced on; answers 0. */
VT_EXPORT ErrCode Up_AssertFailed(const char *expression, const char *file, int32_t line);
#define U_ASSERT(expr) ((expr) ? (void)0 : (void)Up_AssertFailed(#expr, __FILE__, __LINE__))

/* Copies the last report; any output may be null. text must hold U_BUFFER_SIZE bytes. */
VT_EXPORT ErrCode U_GetLastError(char *text, int16_t *severity, LocCode *loc, int32_t *platformCode);

/* Deferred reporting: Start saves the error count and the mask in state and sets tempMask
 * (16: only fatal reports show). End(false) forgets the reports made meanwhile; End(true)
 * re-reports the last of them (or fallbackText) after restoring the mask. */
VT_EXPORT ErrCode U_DeferredReportingStart(uint32_t tempMask, int32_t state[3]);
VT_EXPORT ErrCode U_DeferredReportingEnd(int32_t reportNow, const char *fallbackText,
                                         int32_t state[3]);

/* Fills a message template: "^k" takes a string argument, "^Lk" an int32_t, "^Fk" a double, for
 * k = 1..9 in order, stopping at the first k without a tag. maxLen 0 = no limit, else the result
 * is cut to maxLen - 1 characters without splitting a double-byte character. */
VT_EXPORT ErrCode U_SubString(char *dst, int32_t maxLen, const char *templateText, ...);
/* Cuts text to at most length bytes without splitting a double-byte character. */
VT_EXPORT ErrCode U_TruncateString(int32_t length, char *text);

/* English texts of result codes (null when there is none) and of platform codes ("" if none). */
VT_EXPORT const char *U_GetErrEnglish(ErrCode code);
VT_EXPORT const char *U_GetSysEnglish(int32_t platformCode);

/* U's own message table, indices 0..116 ("unknown string" beyond). A string callback, when
 * installed, is asked first; a non-null answer wins. */
#define U_MESSAGE_COUNT 117
typedef const char *(*U_StringCallback)(void *refcon, int32_t index);
VT_EXPORT ErrCode U_SetStringCallback(U_StringCallback fn, void *refcon);
VT_EXPORT const char *U_GetMessage(int32_t index);

/* ---- fault injection --------------------------------------------------------------------------- */

/* Asked by allocations (and other failure points) with two numbers describing the request; a
 * true answer makes the caller fail as if the resource were exhausted. */
typedef int32_t (*U_RandErrFilter)(int32_t a, int32_t b, void *refcon);
VT_EXPORT ErrCode U_SetRandErrFilter(U_RandErrFilter fn, void *refcon);
VT_EXPORT int32_t U_RandErr(int32_t a, int32_t b);
/* Fails with probability threshold / 32768, threshold passed as the refcon. */
VT_EXPORT int32_t U_StandardRandErrFilter(int32_t a, int32_t b, void *threshold);

/* ---- handle memory ------------------------------------------------------------------------------
 * Sizes come as 64-bit numbers split into low and high halves; 2^31 bytes or more are refused.
 * Named forms report "not enough memory to create <name>..." at loc on failure; Quiet forms don't.
 * Every allocation consults U_RandErr(loc, size) first. */

VT_EXPORT Handle U_AllocateHandle(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Handle U_AllocateHandleClear(LocCode loc, const char *name, uint32_t sizeLow,
                                       uint32_t sizeHigh);
VT_EXPORT Handle U_AllocateHandleQuiet(uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Handle U_AllocateHandleClearQuiet(uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtr(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtrClear(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtrQuiet(uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtrClearQuiet(uint32_t sizeLow, uint32_t sizeHigh);

VT_EXPORT ErrCode U_FreeHandle(Handle h);
VT_EXPORT ErrCode U_FreePtr(Ptr p);
VT_EXPORT ErrCode U_GetHandleSize(Handle h, int32_t *size);
VT_EXPORT ErrCode U_ResizeHandle(LocCode loc, uint32_t sizeLow, uint32_t sizeHigh, const char *name,
                                 Handle *h);
VT_EXPORT ErrCode U_ResizePtr(LocCode loc, uint32_t sizeLow, uint32_t sizeHigh, const char *name,
                              Ptr *p);
VT_EXPORT ErrCode U_ReallocateHandle(int32_t size, const char *name, Handle h);
VT_EXPORT ErrCode U_EmptyHandle(Handle h);
VT_EXPORT ErrCode U_DuplicateHandle(Handle h, const char *name, Handle *copy);
VT_EXPORT ErrCode U_SwapHandleData(Handle a, Handle b);
VT_EXPORT ErrCode U_DetachResource(Handle h);

typedef void (*U_AllocCallback)(void *refcon);
VT_EXPORT ErrCode U_SetAllocCallback(U_AllocCallback fn, void *refcon);
VT_EXPORT ErrCode U_GetAllocCallback(U_AllocCallback *fn, void **refcon);

/* The global byte account (saturating at both ends). */
VT_EXPORT ErrCode U_AccountAllocation(int32_t delta);
VT_EXPORT uint32_t U_GetAccountedBytes(void);

/* ---- tracked ("hog") memory -------------------------------------------------------------------- */

typedef int32_t U_HogID;
enum { U_HogClear = 1, U_HogQuiet = 2 };

VT_EXPORT ErrCode U_RegisterHog(const char *name, U_HogID *hog);
VT_EXPORT ErrCode U_NewHogHandle(U_HogID hog, LocCode loc, const char *name, uint32_t sizeLow,
                                 uint32_t sizeHigh, int32_t flags, Handle *out);
VT_EXPORT ErrCode U_FreeHogHandle(Handle h);
VT_EXPORT ErrCode U_LockHogHandle(Handle h, void **data);
VT_EXPORT ErrCode U_UnlockHogHandle(Handle h);
VT_EXPORT ErrCode U_GetHogHandleSize(Handle h, uint64_t *size);
VT_EXPORT ErrCode U_ResizeHogHandle(Handle h, uint64_t newSize, LocCode loc, const char *name);
VT_EXPORT ErrCode U_GetHogStats(U_HogID hog, int32_t *handleCount, uint64_t *bytes);
VT_EXPORT ErrCode U_SetHogReportingOn(int32_t on);
VT_EXPORT ErrCode U_NewHandleFromHogHandle(Handle hogHandle, Handle *out);
VT_EXPORT ErrCode U_NewHogHandleFromHandle(U_HogID hog, Handle h, Handle *out);

/* ---- memory policy ----------------------------------------------------------------------------- */

#define U_DEFAULT_MIN_MEM_USAGE 0x1400000ull
#define U_DEFAULT_MAX_MEM_USAGE 0x3C00000ull

VT_EXPORT ErrCode U_SetMemUsageLimits(uint32_t minLow, uint32_t minHigh, uint32_t maxLow,
                                      uint32_t maxHigh);
VT_EXPORT ErrCode U_GetMemUsageLimits(uint64_t *minimum, uint64_t *maximum);

/* Selectors of U_GetMemoryStat. */
enum {
	U_MemStatPhysical = 0,      /* physical memory of the machine */
	U_MemStatAvailable = 1,     /* what the system says is available */
	U_MemStatAllocated = 2,     /* bytes held in handles and pointers */
	U_MemStatAccounted = 3,     /* the global byte account */
	U_MemStatTrackedObjects = 4 /* bytes of tracked objects */
};
VT_EXPORT ErrCode U_GetMemoryStat(int32_t which, uint64_t *value);
VT_EXPORT ErrCode U_GetNonVMProcessLimit(uint64_t *limit);
VT_EXPORT int32_t U_IsRealVMSystem(void);
VT_EXPORT ErrCode U_CheckRAMPurgeLimit(int32_t *reached);
VT_EXPORT ErrCode U_EnableProactivePrePurging(void);
VT_EXPORT ErrCode U_DisableProactivePrePurging(void);
VT_EXPORT ErrCode U_CompactMem(uint64_t bytesWanted, uint64_t *bytesFreed);
VT_EXPORT ErrCode U_PurgeHandlesAndCompact(uint64_t bytesWanted);
typedef int64_t (*U_GrowZoneProc)(int64_t bytesNeeded);
VT_EXPORT ErrCode U_SetGrowZonePointer(U_GrowZoneProc proc);
VT_EXPORT ErrCode U_SetMaxHeapCompactionTime(double seconds);
VT_EXPORT ErrCode U_GetMaxHeapCompactionTime(double *seconds);
VT_EXPORT ErrCode U_HPurge(Handle h);

typedef ErrCode (*U_PurgeRequestFunc)(void *refcon, uint64_t bytesWanted, uint64_t *bytesFreed);
VT_EXPORT ErrCode U_SetPurgeRequestCallback(U_PurgeRequestFunc fn, void *refcon);
VT_EXPORT ErrCode U_GetPurgeRequestCallback(U_PurgeRequestFunc *fn, void **refcon);

/* ---- semaphores -------------------------------------------------------------------------------- */

typedef struct U_SemaphoreRec *U_Semaphore;
#define U_WAIT_FOREVER 0xFFFFFFFEu
VT_EXPORT ErrCode U_NewSemaphore(int32_t initialCount, int32_t maximumCount, U_Semaphore *sem);
VT_EXPORT ErrCode U_DisposeSemaphore(U_Semaphore *sem);
VT_EXPORT ErrCode U_UnacquireSemaphore(U_Semaphore sem);
VT_EXPORT ErrCode U_WaitForSemaphore(U_Semaphore sem, uint32_t timeoutMs, int32_t *acquired);

VT_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
/* Base class whose instances are allocated with their size in a leading word and counted in the
 * platform's global-memory account. */
class VT_EXPORT U_MemTrackedObject {
public:
	static void *operator new(std::size_t size);
	static void *operator new(std::size_t size, bool clear);
	static void operator delete(void *object);
	static void operator delete(void *object, bool clear);
};
#endif

#endif
