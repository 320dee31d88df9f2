/*
 * Up_Globals.h -- the U globals record and its validation (private to the library).
 *
 * The record lives in a locked relocatable block allocated at U_Birth. Entry points that use it
 * call Up_CheckGlobals first, with the site number that names them in the location of the dialog
 * shown when the record is missing or damaged.
 */
#ifndef UP_GLOBALS_H
#define UP_GLOBALS_H

#include <stdio.h>

#include "U.h"

/* Magic word at both ends of the record. */
#define UP_GLOBALS_MAGIC 0x11868

/* Size of the further block allocated at birth; it keeps the memory figures measured then. */
#define UP_BIRTH_BLOCK_SIZE 72

#pragma pack(push, 2)
struct Up_Globals {
	int32_t magic;
	uint8_t dieFlag;
	char clientName[U_NAME_SIZE];
	FILE *logFile;
	U_LogCallback logCallback;
	void *logRefcon;
	uint32_t interactMask;
	int32_t errorCount;
	int32_t failAttitude;
	Ptr birthBlock;
	int32_t magicEnd;
};
#pragma pack(pop)

#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(Up_Globals, logFile) == 36, "U globals layout");
static_assert(offsetof(Up_Globals, interactMask) == 48, "U globals layout");
static_assert(offsetof(Up_Globals, birthBlock) == 60, "U globals layout");
static_assert(sizeof(Up_Globals) == 68, "U globals layout");
#endif

/* What U_Birth measured, at the start of the birth block. */
struct Up_BirthFigures {
	uint64_t physicalBytes;
	uint64_t availableBytes;
};
static_assert(sizeof(Up_BirthFigures) <= UP_BIRTH_BLOCK_SIZE, "birth block");

/* Site numbers of U's locations, (23 << 16) | site (the memory half's are in Up_Mem.h). */
enum {
	Up_SiteBirth = 3,
	Up_SiteDeath = 4,
	Up_SiteDie = 5,
	Up_SiteGetName = 6,
	Up_SiteGetHowManyErrors = 7,
	Up_SiteSetLoggingOutput = 8,
	Up_SiteGetLoggingOutput = 9,
	Up_SiteSetLoggingCallback = 10,
	Up_SiteGetLoggingCallback = 11,
	Up_SiteSetFailAttitude = 12,
	Up_SiteGetFailAttitude = 13,
	Up_SiteSetInteract = 14,
	Up_SiteGetInteract = 15,
	Up_SiteReportError = 16,
	Up_SiteGetLastError = 17,
	Up_SiteDeferredStart = 18,
	Up_SiteDeferredEnd = 19,
	Up_SiteAsciiVersion = 20,
	Up_SiteSubString = 21,
	Up_SiteTruncateString = 22,
	Up_SiteNewHandler = 0x28,
	Up_SiteFormatNum = 0x30,
	Up_SiteInternationalize = 0x31,
	Up_SiteDeInternationalize = 0x32,
	Up_SiteScanNum = 0x33,
	Up_SiteStrings = 0x34
};

/* The globals handle: null while U is not born. */
extern Handle Up_G_globalsH;

/* Validates the globals for the entry point named by site: shows "null internal structures." and
 * answers 0x1701 when there are none; shows "Internal structures damaged.", sets the die flag and
 * answers 2 when a magic word is wrong; else 0. The dialogs bypass the reporter and its mask. */
ErrCode Up_CheckGlobals(int32_t site);
/* The same check made from inside the reporter: a missing record shows "Error reporting error: "
 * with the text being reported. */
ErrCode Up_CheckGlobalsForReport(int32_t site);
/* Whether the globals exist and are intact, without showing anything. */
bool Up_GlobalsIntact(void);
/* The record; only after a check succeeded. */
inline Up_Globals *Up_GetGlobals(void)
{
	return reinterpret_cast<Up_Globals *>(*Up_G_globalsH);
}

/* Shows text straight through the message box with the error icon, the location of site below
 * it and title (null: none): for what cannot go through the reporter (no globals, damaged
 * globals, a failed birth). */
void Up_ShowDirect(const char *title, int32_t site, const char *text);

/* The location text "( id :: site )" of loc, or "" for location 0. */
#define UP_LOCATION_TEXT_SIZE 32
void Up_FormatLocation(LocCode loc, char out[UP_LOCATION_TEXT_SIZE]);

/* Reports a bad parameter of the entry point fnName at site: "<fnName> -- a bad parameter was
 * passed." with severity 8; answers 3. */
ErrCode Up_ReportBadParam(int32_t site, const char *fnName);

/* Where a cut at length bytes of text falls so that no double-byte character is split. */
size_t Up_SafeCut(const char *text, size_t length);

/* Reads the locale's decimal and thousands characters into the cache (platform half). */
void Up_ReadLocaleChars(void);

#endif
