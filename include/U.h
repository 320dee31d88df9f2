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
 * Every U entry point that uses the U globals (the accessors, reporting, deferred reporting,
 * U_Die, U_Death) first validates them: without them it shows "null internal structures." and
 * answers 0x1701; with a damaged record it shows "Internal structures damaged.", sets the die flag
 * and answers 2. These dialogs go straight to the message box, whatever the interaction mask.
 * Message lookup, templates, number formatting and fault injection keep no state in the globals
 * and work before U_Birth.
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
 * allocation-failure handler of operator new (which reports "unable to allocate 0 bytes" -- a
 * new-handler is not told the size -- and throws std::bad_alloc), and reads the locale's decimal
 * and thousands characters. clientName (truncated to 30 characters; null = "") titles dialogs and
 * prefixes messages. flags: reserved, pass 0. Out of memory: fatal dialog, 4. Already born:
 * reports and answers 12. */
VT_EXPORT ErrCode U_Birth(const char *clientName, int32_t flags);
/* Reports leaked tracked memory (when enabled), frees the globals and restores operator new's
 * previous failure handler. Not born: shows "multiple or corrupted death." and answers 11. */
VT_EXPORT ErrCode U_Death(void);
/* The die flag (set by a fatal report or detected damage); 1 with two beeps when U is not alive. */
VT_EXPORT int32_t U_Die(void);

/* Formats a packed product version into text, which must hold U_ASCII_VERSION_SIZE bytes:
 * "major.minor" (bits 19-21, 15-18), ".bugfix" when bits 11-14 are non-zero, "x<build>" (build in
 * bits 0-8) unless the stage (bits 9-10) is 3 (release), the byte 0xBC when bit 31 is set, and
 * " (<architecture>)" when bits 22-25 are non-zero (1 "Macintosh" .. 10 "Power Macintosh",
 * above: "unknown"). Example: 0x80001 -> "1.0x1". */
#define U_ASCII_VERSION_SIZE 64
VT_EXPORT ErrCode U_AsciiVersion(int32_t version, char *text);
/* The packed product version of this library (1.0, stage 0, build 1), for U_AsciiVersion. */
VT_EXPORT int32_t U_LibraryVersion(void);

/* ---- accessors of the U globals ----------------------------------------------------------------
 * Each validates the globals first (0x1701 / 2 as above). A null output pointer is a bad
 * parameter: reported, 3. */

/* Receives every logged report: loc, its severity bit and the report's line (client name, label
 * and text, as in the log file, without the location). A non-zero answer becomes the report's
 * result when nothing else failed. Reports made from inside the callback are dropped. */
typedef ErrCode (*U_LogCallback)(void *refcon, LocCode loc, int32_t severity, const char *text);

#define U_NAME_SIZE 31
VT_EXPORT ErrCode U_GetName(char *name);  /* the client name: U_NAME_SIZE bytes with the terminator */
/* Reports issued since U_Birth (U_DeferredReportingEnd(false) takes back those of its span). */
VT_EXPORT ErrCode U_GetHowManyErrors(int32_t *count);
/* The log file (null: none); the stream stays the caller's, U never closes it. Each logged report
 * is written as "<line> <location>\n" and flushed. */
VT_EXPORT ErrCode U_SetLoggingOutput(FILE *log);
VT_EXPORT ErrCode U_GetLoggingOutput(FILE **log);
/* fn null: no callback. Get: either output may be null. */
VT_EXPORT ErrCode U_SetLoggingCallback(U_LogCallback fn, void *refcon);
VT_EXPORT ErrCode U_GetLoggingCallback(U_LogCallback *fn, void **refcon);
/* A value kept for callers: set 1 around an operation whose failures the caller handles itself,
 * then restore the old value. oldValue may be null. */
VT_EXPORT ErrCode U_SetFailAttitude(int32_t newValue, int32_t *oldValue);
VT_EXPORT ErrCode U_GetFailAttitude(int32_t *value);
/* Interaction mask: bit s of the low 16 bits shows reports of severity s in a dialog, bit s of the
 * high 16 bits logs them (log file and log callback). The default shows 1, 2, 4, 8 and 16 and logs
 * everything but 64. */
#define U_DEFAULT_INTERACT 0xFFBFFF9Fu
VT_EXPORT ErrCode Up_SetInteract(uint32_t mask);
VT_EXPORT ErrCode Up_GetInteract(uint32_t *mask);

/* ---- reporting ----------------------------------------------------------------------------------
 * A report's line is "<client name><label>: <text>" (labels: severity 2 none, 4 " warning",
 * 8 " error", 16 " can't continue" -- which also sets the die flag --, 64 " debug info", others
 * " invalid severity code"); severity 1 is the text alone and 32 the text after two spaces. The
 * line is kept within 240 characters. The dialog shows the line and, except for severity 1, a
 * blank line and the location "( <package id> :: <site> )"; its title is the client name and its
 * icon follows the severity (none for 1, warning for 4, error for 8 and 16, information else). */

#define U_BUFFER_SIZE 512
#define U_LINE_MAX 240
/* The text of the report being built or last made, and its platform code (0 if none). */
VT_EXPORT extern char Up_G_buffer[U_BUFFER_SIZE];
VT_EXPORT extern int32_t Up_G_err_buf;

/* Reports the text in Up_G_buffer with one severity bit at loc: counts it, logs it and shows it as
 * the mask allows. A report made while another is in progress (from the log callback or the
 * dialog) is dropped and answers 0. Answers 0, or the first failure of the log file (ioErr), the
 * log callback or the dialog; 0x1701 / 2 when the globals are missing or damaged (then the text
 * is shown directly as "Error reporting error: <text>" or "Internal structures damaged."). */
VT_EXPORT ErrCode Up_ReportError(LocCode loc, int32_t severity);
/* Puts text (null = "") in Up_G_buffer, with platform code 0, and reports it. */
VT_EXPORT ErrCode Up_ReportErrString(LocCode loc, int32_t severity, const char *text);
/* Reports text with the platform phrase of platformCode appended ("text -- phrase (code)." or
 * "text (code)."); answers platformCode. platformCode 0: nothing happens, 0. */
VT_EXPORT ErrCode Up_ReportSyserrString(LocCode loc, int32_t severity, int32_t platformCode,
                                        const char *text);
/* Reports text with the English text of code appended ("text -- english." or "text (hex)."),
 * answers code. code 0: nothing happens, 0. */
VT_EXPORT ErrCode Up_ReportPkgErrString(LocCode loc, int32_t severity, ErrCode code,
                                        const char *text);
/* Rewrite Up_G_buffer (one trailing period removed) with a platform / result-code text appended. */
VT_EXPORT void Up_SysEnglishError(int32_t platformCode);
VT_EXPORT void Up_PkgEnglishError(ErrCode code);
/* Reports "Verification failure: <detail> {<message>}", or without detail "internal verification
 * failure, sorry! {<message>}"; a null message becomes the line number. Severity 8; answers the
 * report's result. */
VT_EXPORT ErrCode U_ReportFailedVerification(LocCode loc, int32_t line, const char *detail,
                                             const char *message);
/* Reports a failed assertion at location 0, severity 8, with every dialog bit forced on for that
 * report; answers 0. */
VT_EXPORT ErrCode Up_AssertFailed(const char *expression, const char *file, int32_t line);
#define U_ASSERT(expr) ((expr) ? (void)0 : (void)Up_AssertFailed(#expr, __FILE__, __LINE__))

/* Copies the last report's text, severity, location and platform code; any output may be null.
 * text must hold U_BUFFER_SIZE bytes. */
VT_EXPORT ErrCode U_GetLastError(char *text, int16_t *severity, LocCode *loc, int32_t *platformCode);

/* Deferred reporting, for an operation whose failures are shown once at its end, if at all.
 * Start saves the error count and the mask in state (the third word is cleared) and sets tempMask
 * (callers pass 16: only fatal reports show meanwhile). End restores the mask; with reportNow
 * false it also restores the error count (the reports made meanwhile are forgotten); with
 * reportNow true and reports made meanwhile it reports the last of them again (its text, severity
 * and location), or fallbackText (null: "missing deferred error information.") when that text is
 * empty. Answers the result of fetching the last report. Null state: 3. */
VT_EXPORT ErrCode U_DeferredReportingStart(uint32_t tempMask, int32_t state[3]);
VT_EXPORT ErrCode U_DeferredReportingEnd(int32_t reportNow, const char *fallbackText,
                                         int32_t state[3]);

/* Fills a message template: "^k" takes a string argument (null = ""), "^Lk" an int32_t, "^Fk" a
 * double (formatted with six decimals, trailing zeros trimmed, the locale's characters applied),
 * for k = 1..9 in order, stopping at the first k without a tag. Only the first occurrence of a tag
 * is replaced, and tags inside substituted arguments are left alone. The work is done in
 * U_SUBSTRING_WORK_SIZE bytes (longer results are cut). maxLen 0 = no limit (dst must then hold
 * U_SUBSTRING_WORK_SIZE bytes), else the result is cut to maxLen - 1 characters without splitting
 * a double-byte character. Null dst or template, negative maxLen: 3 (dst "" when it exists). */
#define U_SUBSTRING_WORK_SIZE 1024
VT_EXPORT ErrCode U_SubString(char *dst, int32_t maxLen, const char *templateText, ...);
/* Cuts text to at most length bytes, one less when the cut would split a double-byte character.
 * Null text or negative length: 3. */
VT_EXPORT ErrCode U_TruncateString(int32_t length, char *text);

/* ---- number formatting --------------------------------------------------------------------------
 * The locale's decimal and thousands characters are read at U_Birth (and on first use before it):
 * each is taken only when the locale gives exactly one character; otherwise '.' and ','. When the
 * thousands default would equal the locale's decimal character, it is a space. */

/* Flags of U_FormatNum. */
enum {
	U_NumKeepDotComma = 1,  /* keep '.' and ',' instead of the locale's characters */
	U_NumPadSpaces = 2,     /* pad the integer part with spaces instead of zeros */
	U_NumTrimZeros = 4,     /* remove trailing zeros after the point, then a bare point */
	U_NumGroup = 8,         /* group integer digits by three with ',' */
	U_NumPlusSign = 16,     /* "+" before non-negative numbers */
	U_NumSpaceSign = 32     /* a space before non-negative numbers (without U_NumPlusSign) */
};
#define U_NUM_TEXT_SIZE 80       /* text of U_FormatNum, with the terminator */
#define U_NUM_MAX_WIDTH 32       /* largest minimum integer width of U_FormatNum */

/* Formats value with decimals digits after the point ("%1.*f"), the integer part padded on the
 * left to width characters; a form of 24 characters or more is printed with "%e" instead (no
 * padding, grouping or trimming; likewise "inf" and "nan"). 0 and NaN count as non-negative.
 * text must hold U_NUM_TEXT_SIZE bytes. Null text, width outside 0..U_NUM_MAX_WIDTH or negative
 * decimals: 3 and text "". */
VT_EXPORT ErrCode U_FormatNum(double value, uint8_t flags, int32_t width, int32_t decimals,
                              char *text);
/* In place: '.' before a digit becomes the locale's decimal character and ',' before a digit its
 * thousands character (single-byte characters only). Null text: 3. */
VT_EXPORT ErrCode U_InternationalizeNum(char *text);
/* In place, the reverse: the locale's decimal character before a digit becomes '.', its thousands
 * character before a digit ','; then, in a double-byte script, full-width digits, signs and
 * punctuation (lead bytes 0x81 and 0x82) become their ASCII forms and other characters with those
 * lead bytes '@'. Null text: 3. */
VT_EXPORT ErrCode U_DeInternationalizeNum(char *text);
VT_EXPORT char U_DecimalChar(void);
VT_EXPORT char U_ThousandsChar(void);
/* Reads text (null: 3, value 0) as a decimal number: unless flags has U_NumKeepDotComma, the
 * first 31 characters are de-internationalised first (so "0,5" reads 0.5 where ',' is the decimal
 * character). Text that does not begin with a number (after blanks) gives 0, as the standard
 * conversion does; a number too large gives +-HUGE_VAL. */
VT_EXPORT ErrCode U_ScanNum(const char *text, uint8_t flags, double *value);

/* ---- strings -------------------------------------------------------------------------------------
 * Bounded copies never split a double-byte character (see U_TruncateString). A null text or a
 * maximum size below 1 is a bad parameter (reported, 3). */

/* Copies source into destination (maxSize bytes): whole when it fits with its terminator, else cut
 * to maxSize - 1 bytes or one less. Source and destination may be the same. */
VT_EXPORT ErrCode U_CopyString(const char *source, int32_t maxSize, char *destination);
/* Appends source to destination (maxSize bytes in all) with the room left after destination's
 * current length, cut as U_CopyString cuts. */
VT_EXPORT ErrCode U_ConcatString(const char *source, int32_t maxSize, char *destination);
/* ASCII letters changed in place; the bytes of double-byte characters are left alone. */
VT_EXPORT ErrCode U_StringToUpper(char *text);
VT_EXPORT ErrCode U_StringToLower(char *text);
/* Searches that see double-byte characters whole (a match never starts on a second byte); null
 * when nothing is found or an argument is null. An empty pattern is found at the start (strstr)
 * or at the end (strrstr). strchr and strrchr find the terminator for c == 0. */
VT_EXPORT const char *U_strstr(const char *text, const char *pattern);
VT_EXPORT const char *U_strrstr(const char *text, const char *pattern);
VT_EXPORT const char *U_strchr(const char *text, int32_t c);
VT_EXPORT const char *U_strrchr(const char *text, int32_t c);
/* Negative, 0 or positive as a sorts before, with or after b, byte by byte as unsigned bytes;
 * stricmp ignores the case of ASCII letters outside double-byte characters. A null text sorts
 * before any other. */
VT_EXPORT int32_t U_strcmp(const char *a, const char *b);
VT_EXPORT int32_t U_stricmp(const char *a, const char *b);

/* What text[index] is under the current script (the values of EMUL_CharByte): U_CharSingle,
 * U_CharFirstByte or U_CharSecondByte. Null text or index outside 0..length-1: U_CharSingle. */
enum { U_CharSingle = 0, U_CharFirstByte = -1, U_CharSecondByte = 1 };
VT_EXPORT int32_t U_CharByte(const char *text, int32_t index);
/* The same under the script given (non-zero: double-byte), whatever the current one. */
VT_EXPORT int32_t U_CharByteFromScript(const char *text, int32_t index, int32_t doubleByte);

/* Length-prefixed strings (first byte the length, then up to 255 bytes). Pstrcat keeps the
 * result within 255 bytes. Null: 3. */
VT_EXPORT ErrCode U_Pstrcpy(unsigned char *destination, const unsigned char *source);
VT_EXPORT ErrCode U_Pstrcat(unsigned char *destination, const unsigned char *source);

/* Byte-order reversal. */
VT_EXPORT uint32_t U_LongSwap(uint32_t value);
VT_EXPORT uint16_t U_ShortSwap(uint16_t value);
VT_EXPORT double U_FpLongSwap(double value);
VT_EXPORT float U_FpShortSwap(float value);

/* English texts of result codes and of platform codes ("" when there is none). */
VT_EXPORT const char *U_GetErrEnglish(ErrCode code);
VT_EXPORT const char *U_GetSysEnglish(int32_t platformCode);

/* U's own message table, indices 0..116 ("unknown string" beyond). A string callback, when
 * installed, is asked first with every index; a non-null answer wins (so a client can translate
 * U's texts). The table holds the platform phrases of U_GetSysEnglish at 15-39, 72-89 and 95-103
 * and the result-code texts at 40-50. fn null removes the callback. */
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
/* Fails with probability threshold / 32768 (threshold passed as the refcon, an integer cast to a
 * pointer), drawing from EMUL_Random. */
VT_EXPORT int32_t U_StandardRandErrFilter(int32_t a, int32_t b, void *threshold);

/* ---- handle memory ------------------------------------------------------------------------------
 * Handles are relocatable blocks of the platform layer (EMUL.h): lock one before keeping *h across
 * anything that may allocate. Pointers are fixed blocks.
 *
 * Sizes come as 64-bit numbers split into low and high halves; 2^31 bytes or more are refused
 * before allocating. Every allocation first asks U_RandErr(loc, (int32_t)sizeLow) (the Quiet forms
 * with loc 0), so a test can make any allocation fail. The named forms report a failure as
 * "not enough memory to create <name>.\n(<n>K requested, <m>K available)" with severity 2 at loc
 * (a refused size as a request of 0x7FFFFFFF bytes; "available" is the room under the maximum
 * usage limit, or what the system says is available when no limit is set); the Quiet forms report
 * nothing. The allocation functions answer the block or null. They work before U_Birth; only
 * their reports need U alive. */

VT_EXPORT Handle U_AllocateHandle(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Handle U_AllocateHandleClear(LocCode loc, const char *name, uint32_t sizeLow,
                                       uint32_t sizeHigh);  /* contents zeroed */
VT_EXPORT Handle U_AllocateHandleQuiet(uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Handle U_AllocateHandleClearQuiet(uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtr(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtrClear(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtrQuiet(uint32_t sizeLow, uint32_t sizeHigh);
VT_EXPORT Ptr U_AllocatePtrClearQuiet(uint32_t sizeLow, uint32_t sizeHigh);

/* Free a block; answer the platform error (nilHandleErr for null, memWZErr for a block that is not
 * live or, for a handle, is a resource), without reporting. */
VT_EXPORT ErrCode U_FreeHandle(Handle h);
VT_EXPORT ErrCode U_FreePtr(Ptr p);
/* The size of h's contents (0 for an emptied handle). A null h reports "getting size of handle --
 * a bad parameter was passed." (severity 8, location (23 << 16) | 0x17) and answers 3; a handle
 * that is not live reports the platform error and answers it. size is 0 on failure. */
VT_EXPORT ErrCode U_GetHandleSize(Handle h, int32_t *size);
/* Resizes *h (which keeps its identity; its contents may move unless locked). *h null: a new
 * handle is allocated, as U_AllocateHandle would. A refused size reports the 0x7FFFFFFF-byte
 * request and answers memFullErr (-108); running out of memory reports the allocation failure and
 * answers 4; other platform errors (a locked block that cannot grow: memLockedErr, a handle that
 * is not live or was emptied) are reported as "resizing block" with severity 2 and answered. */
VT_EXPORT ErrCode U_ResizeHandle(LocCode loc, uint32_t sizeLow, uint32_t sizeHigh, const char *name,
                                 Handle *h);
/* Allocates a new fixed block (a named allocation), copies what fits of the old contents, frees
 * the old block and stores the new one in *p (*p null: just allocates). On failure *p is left as it
 * was: 4 (memFullErr for a refused size), or a platform error for an *p this layer did not hand out
 * ("resizing pointer", severity 2). */
VT_EXPORT ErrCode U_ResizePtr(LocCode loc, uint32_t sizeLow, uint32_t sizeHigh, const char *name,
                              Ptr *p);
/* Gives an emptied handle (or an unlocked live one) new, uninitialised contents of size bytes. A
 * null or dead handle or a negative size reports the verification failure "U_ReallocateHandle:
 * bad parameter." and answers 3; a failure reports "Unable to reallocate <name>" with the platform
 * error (severity 2) and answers 4 when memory ran out, else the platform error (memLockedErr for a
 * locked live block). */
VT_EXPORT ErrCode U_ReallocateHandle(int32_t size, const char *name, Handle h);
/* Frees the contents of a handle, keeping the handle (*h becomes null). Null: the verification
 * failure "U_EmptyHandle: Bad parameter.", 3. A locked block is not emptied: "Failure to empty
 * handle" with the platform error (severity 8), answered. */
VT_EXPORT ErrCode U_EmptyHandle(Handle h);
/* A new handle (named allocation at (23 << 16) | 0x1C) with a copy of h's contents; *copy null on
 * failure (4, or 3 / the platform error for a null, dead or emptied h, reported). */
VT_EXPORT ErrCode U_DuplicateHandle(Handle h, const char *name, Handle *copy);
/* Exchanges the contents of two handles of equal size. Different sizes report "swapping handle
 * data -- a bad parameter was passed." (severity 8) and answer 3; so does a handle that is not
 * live. */
VT_EXPORT ErrCode U_SwapHandleData(Handle a, Handle b);
/* Detaches a resource handle from its file: it becomes an ordinary handle the caller frees. Not a
 * resource: "detaching resource" reported with the platform error (resNotFound), answered. */
VT_EXPORT ErrCode U_DetachResource(Handle h);

/* A callback kept for clients (U itself never calls it). Get: either output may be null. */
typedef void (*U_AllocCallback)(void *refcon);
VT_EXPORT ErrCode U_SetAllocCallback(U_AllocCallback fn, void *refcon);
VT_EXPORT ErrCode U_GetAllocCallback(U_AllocCallback *fn, void **refcon);

/* The global byte account, an unsigned 32-bit counter that clients adjust: a positive delta that
 * would wrap leaves it unchanged; a negative delta larger than it sets it to 0. */
VT_EXPORT ErrCode U_AccountAllocation(int32_t delta);
VT_EXPORT uint32_t U_GetAccountedBytes(void);

/* ---- tracked ("hog") memory ---------------------------------------------------------------------
 * A client registers a hog (a named owner) and allocates hog handles for it; U counts each hog's
 * live handles and bytes and, when hog reporting is on, reports the hogs that still hold memory at
 * U_Death ("Tracked Memory leaks detected", severity 4, location (23 << 16) | 0x26). The table is
 * made at U_Birth: these operations need U alive (0x1701 otherwise). A hog identifier that was not
 * handed out by U_RegisterHog reports "bad tracked memory ID" (severity 8) and answers 2; a null
 * output or a handle that is not a live hog handle is a bad parameter (reported, 3). The byte
 * counts are kept modulo 2^32. */

typedef int32_t U_HogID;
enum { U_HogClear = 1, U_HogQuiet = 2 };

/* Registers a hog under a copy of name; *hog is 0 on failure (4 when memory runs out). */
VT_EXPORT ErrCode U_RegisterHog(const char *name, U_HogID *hog);
/* A hog handle of size client bytes (flags: U_HogClear zeroes them, U_HogQuiet allocates without
 * reporting); it starts unlocked. *out null on failure (4 when memory runs out). */
VT_EXPORT ErrCode U_NewHogHandle(U_HogID hog, LocCode loc, const char *name, uint32_t sizeLow,
                                 uint32_t sizeHigh, int32_t flags, Handle *out);
VT_EXPORT ErrCode U_FreeHogHandle(Handle h);
/* Hog locks nest: the first locks the handle; *data is the address of the client bytes. */
VT_EXPORT ErrCode U_LockHogHandle(Handle h, void **data);
/* Undoes one U_LockHogHandle; the last one unlocks the handle. Extra unlocks keep the count at 0
 * (and leave locks taken with HLock alone). */
VT_EXPORT ErrCode U_UnlockHogHandle(Handle h);
/* The client bytes of a hog handle. */
VT_EXPORT ErrCode U_GetHogHandleSize(Handle h, uint64_t *size);
/* Resizes the client bytes; a hog-locked handle is refused with "Cannot resize a locked handle."
 * (severity 8 at loc) and 1. Other failures as U_ResizeHandle. */
VT_EXPORT ErrCode U_ResizeHogHandle(Handle h, uint64_t newSize, LocCode loc, const char *name);
/* The live handles and bytes of a hog. */
VT_EXPORT ErrCode U_GetHogStats(U_HogID hog, int32_t *handleCount, uint64_t *bytes);
/* Turns the leak report at U_Death on or off (off after every U_Death). */
VT_EXPORT ErrCode U_SetHogReportingOn(int32_t on);
/* Copies between a hog handle's client bytes and an ordinary handle (allocation name "conversion
 * handle"); *out null on failure. */
VT_EXPORT ErrCode U_NewHandleFromHogHandle(Handle hogHandle, Handle *out);
VT_EXPORT ErrCode U_NewHogHandleFromHandle(U_HogID hog, Handle h, Handle *out);

/* ---- memory policy ------------------------------------------------------------------------------
 * The limits and purging are the platform layer's (EMUL.h): an allocation that would take the
 * bytes held in handles and pointers above the maximum first asks the purge-request callback,
 * then purges purgeable handles, and fails only when that is not enough. */

#define U_DEFAULT_MIN_MEM_USAGE 0x1400000ull  /* 20 MB */
#define U_DEFAULT_MAX_MEM_USAGE 0x3C00000ull  /* 60 MB */

/* Sets the limits in bytes: a maximum below the minimum is raised to it; a maximum of 0x7FF00000
 * or more becomes 0x7FF00000; a minimum above maximum - 1 MB is lowered to that (to 0 when the
 * maximum is below 1 MB). From then on the maximum is enforced. */
VT_EXPORT ErrCode U_SetMemUsageLimits(uint32_t minLow, uint32_t minHigh, uint32_t maxLow,
                                      uint32_t maxHigh);
/* The limits set, or the defaults above while none are. */
VT_EXPORT ErrCode U_GetMemUsageLimits(uint64_t *minimum, uint64_t *maximum);

/* Selectors of U_GetMemoryStat (all in bytes). */
enum {
	U_MemStatPhysical = 0,       /* physical memory of the machine */
	U_MemStatAvailable = 1,      /* what the system says is available */
	U_MemStatAllocated = 2,      /* held in handles and pointers */
	U_MemStatAccounted = 3,      /* the global byte account (U_AccountAllocation) */
	U_MemStatTrackedObjects = 4, /* held by U_MemTrackedObject instances */
	U_MemStatPurgeable = 5       /* in purgeable handles that are neither locked nor emptied */
};
/* Unknown selector: a bad parameter (reported, 3), value 0. */
VT_EXPORT ErrCode U_GetMemoryStat(int32_t which, uint64_t *value);
/* The most the process should hold: the maximum usage limit when one is set, else the physical
 * memory. */
VT_EXPORT ErrCode U_GetNonVMProcessLimit(uint64_t *limit);
/* Always 1: the platform pages memory. */
VT_EXPORT int32_t U_IsRealVMSystem(void);
/* *reached = 1 when the bytes that purging cannot free (held in handles and pointers minus
 * U_MemStatPurgeable) have reached the maximum limit (U_GetMemUsageLimits), so that only the
 * purge-request callback can still make room. */
VT_EXPORT ErrCode U_CheckRAMPurgeLimit(int32_t *reached);
/* Proactive pre-purging: while on, an allocation that would go above the minimum limit first
 * purges purgeable handles to stay at the minimum (it never fails because of the minimum). */
VT_EXPORT ErrCode U_EnableProactivePrePurging(void);
VT_EXPORT ErrCode U_DisableProactivePrePurging(void);
/* Frees memory (purge-request callback, then purgeable handles) as far as needed for bytesWanted
 * more bytes to fit under the maximum limit, and returns free heap memory to the system;
 * *bytesFreed (may be null) receives the bytes freed. */
VT_EXPORT ErrCode U_CompactMem(uint64_t bytesWanted, uint64_t *bytesFreed);
/* Frees bytesWanted bytes if it can (callback, then purgeable handles, least recently allocated
 * first), limit or not, and returns free heap memory to the system. */
VT_EXPORT ErrCode U_PurgeHandlesAndCompact(uint64_t bytesWanted);
/* Asked for bytesNeeded when an allocation cannot be satisfied even after purging; answers the
 * bytes it freed (the allocation is then retried). Null removes it. */
typedef int64_t (*U_GrowZoneProc)(int64_t bytesNeeded);
VT_EXPORT ErrCode U_SetGrowZonePointer(U_GrowZoneProc proc);
/* Seconds a compaction may take: 60 or more, and NaN, are kept as 60; a negative value as 0. */
VT_EXPORT ErrCode U_SetMaxHeapCompactionTime(double seconds);
VT_EXPORT ErrCode U_GetMaxHeapCompactionTime(double *seconds);
/* Marks a handle purgeable (HPurge); a handle that is not live is reported (severity 8). */
VT_EXPORT ErrCode U_HPurge(Handle h);

/* The hook the frame cache installs to be asked to free memory: it should free at least
 * bytesWanted bytes if it can and store what it freed. fn null removes it. Get: both outputs
 * required. */
typedef ErrCode (*U_PurgeRequestFunc)(void *refcon, uint64_t bytesWanted, uint64_t *bytesFreed);
VT_EXPORT ErrCode U_SetPurgeRequestCallback(U_PurgeRequestFunc fn, void *refcon);
VT_EXPORT ErrCode U_GetPurgeRequestCallback(U_PurgeRequestFunc *fn, void **refcon);

/* ---- semaphores ---------------------------------------------------------------------------------
 * Counting semaphores for the shell's threads (the only operations of U meant for use from more
 * than one thread). Failures report with severity 8 and answer paramErr (-50). */

typedef struct U_SemaphoreRec *U_Semaphore;
#define U_WAIT_FOREVER 0xFFFFFFFEu
/* 0 <= initialCount <= maximumCount, maximumCount >= 1; otherwise (or when the platform refuses)
 * "creating semaphore failed." and *sem null. */
VT_EXPORT ErrCode U_NewSemaphore(int32_t initialCount, int32_t maximumCount, U_Semaphore *sem);
/* Destroys *sem (no thread may be waiting on it) and sets it to null; null does nothing. */
VT_EXPORT ErrCode U_DisposeSemaphore(U_Semaphore *sem);
/* Releases one unit; a release beyond the maximum count (or a null semaphore) reports
 * "unacquiring semaphore failed." and changes nothing. */
VT_EXPORT ErrCode U_UnacquireSemaphore(U_Semaphore sem);
/* Waits up to timeoutMs milliseconds (U_WAIT_FOREVER or more: no limit; 0: just tries) for a unit;
 * *acquired is 1 when one was taken, else 0 (a timeout is not an error). A signal that interrupts
 * the wait restarts it toward the same deadline unless the time since the call began already
 * reaches the timeout. A null semaphore or output, or a failing wait, reports "wait for semaphore
 * failed.". */
VT_EXPORT ErrCode U_WaitForSemaphore(U_Semaphore sem, uint32_t timeoutMs, int32_t *acquired);

VT_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
/* Base class whose instances are allocated with malloc behind a 16-byte header that holds their
 * size (16 bytes rather than one word keeps the objects 16-byte aligned), and counted in the
 * platform's global-memory account (EMUL_AccountGlobalMemoryAllocation; U_MemStatTrackedObjects).
 * new (true) T zeroes the object before construction. Allocation failure follows operator new:
 * the installed new-handler is called (U_Birth's reports and throws std::bad_alloc). Types that
 * need more than 16-byte alignment are not supported. */
class VT_EXPORT U_MemTrackedObject {
public:
	static void *operator new(std::size_t size);
	static void *operator new(std::size_t size, bool clear);
	static void operator delete(void *object);
	static void operator delete(void *object, bool clear);
};
#endif

#endif
