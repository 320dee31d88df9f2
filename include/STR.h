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
	const char **strings;   /* count entries: the built-in table itself until an entry differs */
	Handle replacedFlags;   /* count bytes, 1 where the entry is a private copy; null until needed */
	/* Ours, so that STRp_DeathStrTab can free everything: */
	const char **ownedStrings; /* the table's own pointer array once an entry differs; else null */
	Ptr overrideBlock;      /* the strings of the override resource; null without override */
} STR_Table;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(STR_Table) == 20, "string table record");
#endif

/* One package's entry of the table given to STRp_BirthStrTab; the list ends with a null record. */
typedef struct STR_TabDescriptor {
	int32_t resourceIdBase; /* 0 = no override resource */
	STR_Table *record;
	const char *const *staticTable;
} STR_TabDescriptor;

VT_EXPORT int32_t STR_PkgObjectVersion(void);
VT_EXPORT ErrCode STR_CheckVersions(LocCode loc, int32_t expectedMajor);

/* Installs every table of the descriptor list, in order; stops at and answers the first failure.
 * For each: the entries are the built-in table up to STR_TAB_END; with a non-zero base, an 'LStr'
 * resource base + 1000 (searched in the open resource files) replaces its first entries (a damaged
 * resource counts only its complete strings; id 1001 also turns double-byte safe mode off); the
 * active replacement tag is applied; in double-byte safe mode, without override, entries are made
 * double-byte safe. Double-byte safe mode is taken from EMUL_IsDoubleByteScript when the first
 * table is installed while none is (the library's start). Installing a record again first frees
 * what it held. Null descriptors or a null built-in table: 3. */
VT_EXPORT ErrCode STRp_BirthStrTab(const STR_TabDescriptor *descriptors);
/* Frees what STRp_BirthStrTab allocated for these tables and zeroes their records. */
VT_EXPORT ErrCode STRp_DeathStrTab(const STR_TabDescriptor *descriptors);
/* The entry at index; an empty string (never null) for an index out of range, a null entry, a
 * null record or a table that was never installed. */
VT_EXPORT const char *STRp_Lookup(const STR_Table *record, int32_t index);
/* Reports "no strings for pkg #<id>!" fatally at (28 << 16) | 2; answers 0x1C01. */
VT_EXPORT ErrCode STRp_ForgotInit(int32_t packageId);

/* Remembers the replacement tag used by later installations. Entries may hold alternatives written
 * "{{*NAME*}}text" (each running to the next "{{*" or the end); with the tag "{{*NAME*}}" active,
 * an entry with alternatives becomes the one marked NAME, or the text before its first "{{*" when
 * there is none. A tag longer than 31 characters is ignored; null or "" clears it. Answers 0. */
VT_EXPORT ErrCode STR_UseReplacementTag(const char *tag);
/* Whether double-byte safe mode is on (1) or off (0). Null flag: 3. */
VT_EXPORT ErrCode STR_IsDBCSafeMode(int32_t *flag);

/* Character cleaning of src into dst (dstSize bytes with the terminator). The bytes 0x99, 0xA9,
 * 0xB0, 0xB7 and 0xBC become "TM", "(C)", "dgr", "*" and "d"; STR_CleanTo7BitOnly with a non-zero
 * replacementChar also replaces each double-byte character (in a double-byte script) and each
 * other byte of 0x80 or more by replacementChar. Output stops, terminated, before a character that
 * would not fit. changed (may be null) is set to 1 when something was replaced, else 0. Null src
 * or dst, dstSize below 1: 3. */
VT_EXPORT ErrCode STR_MakeDBCSSafeStr(const char *src, int32_t dstSize, char *dst, int32_t *changed);
VT_EXPORT ErrCode STR_CleanTo7BitOnly(const char *src, char replacementChar, int32_t dstSize,
                                      char *dst, int32_t *changed);

/* Receives a finished 'LStr' block. The block stays STR's and is freed after the call: a function
 * that keeps it (adding it as a resource, say) keeps a copy. */
typedef ErrCode (*STR_WriteResourceFunc)(void *refcon, Handle block, int32_t resourceId,
                                         const char *resourceName);
/* Writes the untranslated text of every entry of record (the text before replacement tags and
 * double-byte cleaning) as an 'LStr' block through writeFn and answers its result. Null entries
 * are written as empty strings and reported (severity 4). Null record or writeFn: 3. */
VT_EXPORT ErrCode STR_ConvertStrTab2Resource(const STR_Table *record, int32_t resourceId,
                                             const char *resourceName, STR_WriteResourceFunc writeFn,
                                             void *refcon);

/* ---- balls of strings (plug-in string tables) ------------------------------------------------- */

typedef struct STR_BallRec *STR_Ball;
/* Builds the string table of a plug-in. An 'LStr' resource named "plugin <name>" ("plugin w/
 * untitled LStr" for a null or empty name; the name is cut to 31 characters) anywhere in the open
 * resource files overrides; without one, the strings are those of the 'LStr' resource resourceId
 * of resourceSource (a resource file reference number; 0 = search every open file). keepCopies
 * copies them into the ball so it outlives the file; without it the ball keeps the resource locked
 * and points into it, and must be disposed of before the file is closed. A damaged resource counts
 * only its complete strings. The active replacement tag is applied. Resource missing: reported,
 * its platform code (resNotFound); out of memory: 4; null ball or an id outside -32768..32767: 3. */
VT_EXPORT ErrCode STR_NewBall(int16_t resourceSource, int32_t resourceId, const char *name,
                              int32_t keepCopies, STR_Ball *ball);
/* As STRp_Lookup, on the ball's table; "" for a null ball. */
VT_EXPORT const char *STR_BallStringLookup(STR_Ball ball, int32_t index);
/* Number of strings of the ball. Null ball or count: 3. */
VT_EXPORT ErrCode STR_BallStringCount(STR_Ball ball, int32_t *count);
/* When set (writeFn non-null), STR_DisposeBall first writes each ball's table through writeFn as
 * STR_ConvertStrTab2Resource does, with the ball's resource id and its "plugin <name>" name. */
VT_EXPORT ErrCode STR_SetSterlingGeneration(STR_WriteResourceFunc writeFn, void *refcon);
/* Frees the ball and everything it holds (a null ball: nothing); answers the result of the
 * sterling write when one is set, else 0. */
VT_EXPORT ErrCode STR_DisposeBall(STR_Ball ball);

/* STR's own messages. */
VT_EXPORT extern STR_Table STRp_G_STRs;
VT_EXPORT extern const char *const STRp_G_STRtab[];

VT_EXTERN_C_END

#endif
