/*
 * STRp_Table.h -- what the STR sources share (private): STR's own texts and locations, the view of
 * a table's entries that package tables and balls have in common, and the 'LStr' format.
 */
#ifndef STRP_TABLE_H
#define STRP_TABLE_H

#include <stddef.h>

#include <initializer_list>

#include "STR.h"

/* Indices of STR's own table. */
enum {
	STRp_MsgNoStrings = 0,
	STRp_MsgDetaching = 1,
	STRp_MsgBadTag = 2,
	STRp_MsgNullEntries = 3,
	STRp_MsgStringTable = 4,
	STRp_MsgDBCSafeEntry = 5,
	STRp_MsgReplacementArray = 6,
	STRp_MsgReplacementEntry = 7,
	STRp_MsgResourceTab = 8,
	STRp_MsgBall = 9
};

/* Site numbers of STR's locations, (28 << 16) | site. */
enum {
	STRp_SiteForgotInit = 2,
	STRp_SiteDetach = 3,
	STRp_SiteBall = 4,
	STRp_SiteBadTag = 5,
	STRp_SiteInstall = 6,
	STRp_SiteConvert = 7,
	STRp_SiteClean = 8,
	STRp_SiteQuery = 9
};

/* One of STR's own texts, also before its table is installed. */
const char *STRp_Text(int32_t index);
/* One of STR's own printf templates: the installed text when an override kept its conversions,
 * else the built-in one. */
const char *STRp_Format(int32_t index, std::initializer_list<const char *> conversions);

/* Reports a bad parameter of fnName at site (severity 8); answers 3. */
ErrCode STRp_ReportBadParam(int32_t site, const char *fnName);

/* The entries of a string table, wherever their fields live. */
struct STRp_Entries {
	int32_t count;
	const char ***strings;      /* the table's array */
	const char ***ownedStrings; /* where a writable copy of the array is kept; null when the array
	                             * is always writable */
	Handle *replacedFlags;
	int16_t *replacedCount;     /* null when not kept */
};

STRp_Entries STRp_EntriesOf(STR_Table &record);

/* Makes entry index a private copy holding text (length bytes), a terminator and untranslated
 * behind it; nameIndex names the allocation. Frees a previous private copy. */
ErrCode STRp_SetPrivateEntry(const STRp_Entries &entries, int32_t index, const char *text,
                             size_t length, const char *untranslated, int32_t nameIndex);
/* The entry's text before replacement tags and cleaning; null for a null entry. */
const char *STRp_Untranslated(const STRp_Entries &entries, int32_t index);
/* Frees the private copies, the flags handle and the owned array. */
void STRp_FreeEntries(const STRp_Entries &entries);

/* Applies the active replacement tag to every entry (nothing without one). */
ErrCode STRp_ApplyReplacementTag(const STRp_Entries &entries);
/* Writes the untranslated entries as an 'LStr' block through writeFn. */
ErrCode STRp_WriteEntries(const STRp_Entries &entries, int32_t resourceId, const char *resourceName,
                          STR_WriteResourceFunc writeFn, void *refcon);

/* The complete strings of an 'LStr' block: data holds size bytes; the strings start at data + 2
 * and take stringBytes bytes. Strings beyond the block's end, or without their terminator inside
 * it, do not count. */
struct STRp_LStrContents {
	int32_t count;
	size_t stringBytes;
};
STRp_LStrContents STRp_ParseLStr(const char *data, size_t size);
/* Points entries[0..count) at the count packed strings of strings. */
void STRp_PointAtPacked(const char *strings, int32_t count, const char **entries);

#endif
