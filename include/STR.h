/*
 * STR.h -- per-package string tables, their override resources and replacement tags, character
 * cleaning, and "balls of strings" (the string tables of plug-ins).
 *
 * Every package keeps its user-visible texts in a static table <PKG>p_G_STRtab (an array of C
 * strings ended by STR_TAB_END) and refers to them by index through its record <PKG>p_G_STRs,
 * which STRp_BirthStrTab fills at start: from the built-in table, from an 'LStr' override resource
 * (id = base + 1000) when one exists, with replacement tags applied and, in double-byte safe mode,
 * with characters that are unsafe in a double-byte script replaced.
 *
 * 'LStr' resource format: big-endian unsigned 16-bit count, then that many NUL-terminated strings
 * packed one after another.
 */
#ifndef STR_H
#define STR_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define STR_MAJOR_VERSION 3
#define STR_MINOR_VERSION 24

/* End marker of a static table: the all-ones pointer value. */
#define STR_TAB_END ((const char *)(intptr_t)-1)
#define STR_LSTR_TYPE 0x4C537472u /* 'LStr' */
#define STR_OVERRIDE_ID_OFFSET 1000

enum {
	STR_ErrNoStrings = VT_PKG_ERR(VT_PkgSTR, 1) /* 0x1C01: a package's strings were never installed */
};

/* The string table record of one package. count 0 = never installed. */
typedef struct STR_Table {
	int16_t count;
	int16_t replacedCount;  /* entries that point at a private copy */
	const char **strings;   /* count entries */
	Handle replacedFlags;   /* count bytes, 1 where the entry is a private copy; null until needed */
	/* Ours: the block holding the override pointer array and strings (null without override). */
	Ptr overrideBlock;
} STR_Table;

/* One package's entry of the table given to STRp_BirthStrTab; the list ends with a null record. */
typedef struct STR_TabDescriptor {
	int32_t resourceIdBase; /* 0 = no override resource */
	STR_Table *record;
	const char *const *staticTable;
} STR_TabDescriptor;

VT_EXPORT int32_t STR_PkgObjectVersion(void);
VT_EXPORT ErrCode STR_CheckVersions(LocCode loc, int32_t expectedMajor);

/* Installs every table of the descriptor list; stops at and answers the first failure. */
VT_EXPORT ErrCode STRp_BirthStrTab(const STR_TabDescriptor *descriptors);
/* Frees what STRp_BirthStrTab allocated for these tables and marks them not installed. */
VT_EXPORT ErrCode STRp_DeathStrTab(const STR_TabDescriptor *descriptors);
/* The entry at index; an empty string (never null) for an index out of range or a table that was
 * never installed. */
VT_EXPORT const char *STRp_Lookup(const STR_Table *record, int32_t index);
/* Reports "no strings for pkg #<id>!" fatally; answers 0x1C01. */
VT_EXPORT ErrCode STRp_ForgotInit(int32_t packageId);

/* Remembers the replacement tag ("{{*NAME*}}") used by later installations; longer than 31
 * characters: ignored. Null or "" clears it. */
VT_EXPORT ErrCode STR_UseReplacementTag(const char *tag);
VT_EXPORT ErrCode STR_IsDBCSafeMode(int32_t *flag);

/* Character cleaning into dst (dstSize bytes with the terminator); changed is set when anything
 * was replaced. */
VT_EXPORT ErrCode STR_MakeDBCSSafeStr(const char *src, int32_t dstSize, char *dst, int32_t *changed);
VT_EXPORT ErrCode STR_CleanTo7BitOnly(const char *src, char replacementChar, int32_t dstSize,
                                      char *dst, int32_t *changed);

/* Receives a finished 'LStr' block (owned by the caller of the function, freed after the call). */
typedef ErrCode (*STR_WriteResourceFunc)(void *refcon, Handle block, int32_t resourceId,
                                         const char *resourceName);
/* Writes the untranslated text of every entry of record as an 'LStr' block through writeFn. */
VT_EXPORT ErrCode STR_ConvertStrTab2Resource(const STR_Table *record, int32_t resourceId,
                                             const char *resourceName, STR_WriteResourceFunc writeFn,
                                             void *refcon);

/* ---- balls of strings (plug-in string tables) ------------------------------------------------- */

typedef struct STR_BallRec *STR_Ball;
/* Builds the string table of a plug-in from the 'LStr' resource resourceId of resourceSource
 * (a resource file reference number; 0 = the resource chain), overridden by a resource named
 * "plugin <name>" when one exists. keepCopies copies the strings so the ball outlives the file. */
VT_EXPORT ErrCode STR_NewBall(int16_t resourceSource, int32_t resourceId, const char *name,
                              int32_t keepCopies, STR_Ball *ball);
VT_EXPORT const char *STR_BallStringLookup(STR_Ball ball, int32_t index);
VT_EXPORT ErrCode STR_BallStringCount(STR_Ball ball, int32_t *count);
/* When set, STR_DisposeBall writes each ball's table through writeFn before freeing it. */
VT_EXPORT ErrCode STR_SetSterlingGeneration(STR_WriteResourceFunc writeFn, void *refcon);
VT_EXPORT ErrCode STR_DisposeBall(STR_Ball ball);

/* STR's own messages. */
VT_EXPORT extern STR_Table STRp_G_STRs;
VT_EXPORT extern const char *const STRp_G_STRtab[];

VT_EXTERN_C_END

#endif
