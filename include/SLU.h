/*
 * SLU.h -- chunked files.
 *
 * Every persistent structure of the engine is written as nested chunks of one big-endian format:
 *
 *   offset 0  u32 id      a four-character code, first character in the most significant byte
 *   offset 4  u32 size    bytes of data, not counting this header nor the pad byte
 *   offset 8  data        for the list ids 'LIST', 'RIFX' and 'RIFF' it begins with a u32 list
 *                         type, which the size includes; list data is a run of further chunks
 *   8 + size  one zero pad byte when the size is odd
 *
 * A chunk whose id is not a list id is an atom. Each owning package writes its own chunks with
 * these primitives and swaps its own record fields to big-endian.
 *
 * Reading is bounded: a chunk is accepted only when its data lies inside its parent (the parent
 * cursor given to SLU_Descend) or, at the top level, inside the file. A size that runs past that
 * bound, a list chunk too short to hold its list type, or a header cut short by the end of its
 * container is refused as SLU_ErrDamagedChunk, so a damaged file never makes a reader leave the
 * chunk it is in or the file.
 *
 * Results. Every operation returns an ErrCode. Failures are reported once, where they are
 * detected, with severity 8 at (33 << 16) | site:
 *   SLU_ErrMissingData  8449   "missing data in file."  (a required chunk is absent)
 *   SLU_ErrDamagedChunk 0x2102 "damaged chunk in file (<what>)." with <what> one of
 *                              "size runs past its container", "list too short for its type",
 *                              "header cut short"
 *   2   "loading/saving structure."  a cursor that is not open (never opened or already closed)
 *   10  "writing to file."           a chunk whose size cannot be written (negative, or above
 *                                     0xFFFFFFFF bytes)
 *   10  "chunk in file too big -- probably unsupported file version."  a chunk larger than the
 *                                     maximum the reader accepts
 *   3   a null required pointer
 * Codes 2, 3 and 10 are reported with the text of the code appended ("loading/saving structure --
 * internal structure damaged."). Failures of the file itself come from the FILE package, which has
 * reported them already.
 */
#ifndef SLU_H
#define SLU_H

#include "FILE.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define SLU_MAJOR_VERSION 1
#define SLU_MINOR_VERSION 10

VT_EXPORT int32_t SLU_PkgObjectVersion(void);
/* Checks, on the first call, the packages SLU depends on; then compares SLU's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode SLU_CheckVersions(LocCode loc, int32_t expectedMajor);

/* SLU's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table SLUp_G_STRs;
VT_EXPORT extern const char *const SLUp_G_STRtab[];

enum {
	SLU_ErrMissingData = VT_PKG_ERR(VT_PkgSLU, 1),  /* 8449 (0x2101) */
	SLU_ErrDamagedChunk = VT_PKG_ERR(VT_PkgSLU, 2)  /* 0x2102 */
};

/* A four-character code from its characters: SLU_FOURCC('L','I','S','T'). */
#define SLU_FOURCC(a, b, c, d) \
	((ResType)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
	           ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

#define SLU_ID_LIST SLU_FOURCC('L', 'I', 'S', 'T')
#define SLU_ID_RIFX SLU_FOURCC('R', 'I', 'F', 'X')
#define SLU_ID_RIFF SLU_FOURCC('R', 'I', 'F', 'F')

#define SLU_CURSOR_OPEN 0x7777  /* mark of an open cursor; 0 once closed */

/* One open chunk file: the file, a word set to 0 and a flag set to 1 by SLU_InitFile. The file
 * stays the caller's (open it before, close it after). */
typedef struct SLU_File {
	FILE_Spec file;
	int16_t reserved;
	uint8_t flag;
} SLU_File;

/* A chunk being read or written: filled by SLU_Descend and SLU_BeginChunkWrite, closed by
 * SLU_Ascend and SLU_EndChunkWrite. dataStart is the file position just after the 8-byte header
 * (for a list chunk it points at the list type); it is kept as a 64-bit file position so that a
 * chunk stream may sit anywhere in a large file. */
typedef struct SLU_Cursor {
	int16_t mark;        /* SLU_CURSOR_OPEN while open, 0 once closed */
	ResType id;
	uint32_t size;       /* data size; for a list chunk the list type included */
	ResType listType;    /* 0 for an atom */
	int64_t dataStart;
} SLU_Cursor;

/* Prepares *state for the open file. Answers 0x1C01 (reported fatally) when SLU's strings were
 * never installed; 3 for a null file or state. */
VT_EXPORT ErrCode SLU_InitFile(FILE_Spec file, SLU_File *state);

/* ---- writing ------------------------------------------------------------------------------------ */

/* Writes a chunk header at the file position and opens *cursor on it: 12 bytes with the size
 * size + 4 when listType is non-zero, else 8 bytes with size. The size may be a placeholder:
 * SLU_EndChunkWrite writes the real one. A list size above 0xFFFFFFFB answers 10. */
VT_EXPORT ErrCode SLU_BeginChunkWrite(SLU_File *state, ResType id, uint32_t size, ResType listType,
                                      SLU_Cursor *cursor);
/* Closes the chunk written since SLU_BeginChunkWrite: its size is the file position minus its
 * data start; an odd size gets a zero pad byte; the size field is rewritten when it differs from
 * the one written at the start; the file is left just after the chunk and the cursor closed.
 * A closed cursor answers 2; a position before the data start or a size above 0xFFFFFFFF 10. */
VT_EXPORT ErrCode SLU_EndChunkWrite(SLU_File *state, SLU_Cursor *cursor);
/* An atom of size bytes from data (null only with size 0). A size above 0xFFFFFFFF answers 10. */
VT_EXPORT ErrCode SLU_WriteAtom(SLU_File *state, ResType id, int64_t size, const void *data);
/* An atom holding the whole contents of handle h (locked while written, then put back in its
 * state). A null or dead handle answers 3. */
VT_EXPORT ErrCode SLU_WriteHandle(SLU_File *state, ResType id, Handle h);

/* ---- reading ------------------------------------------------------------------------------------ */

/* Finds a chunk among the siblings that start at the file position: the first one when id is 0,
 * else the first whose id is id and, when listType is non-zero, whose list type is listType.
 * Chunks that do not match are skipped. The search ends at the end of parent (when given; it must
 * be open) or at the end of the file.
 * Found: *cursor is open on the chunk and the file position is at its data (after the list type
 * for a list chunk); *found (may be null) is 1. Not found: with a found flag, *found is 0 and the
 * call answers 0; without one, "missing data in file." (8449) is reported and answered. The file
 * position is then at the end of the search. A damaged chunk answers SLU_ErrDamagedChunk and
 * leaves the position where it was. *cursor is closed (mark 0) unless found. */
VT_EXPORT ErrCode SLU_Descend(SLU_File *state, ResType id, ResType listType, const SLU_Cursor *parent,
                              SLU_Cursor *cursor, int32_t *found);
/* SLU_Descend that puts the file position back where it was whenever nothing is found. */
VT_EXPORT ErrCode SLU_DescendStable(SLU_File *state, ResType id, ResType listType,
                                    const SLU_Cursor *parent, SLU_Cursor *cursor, int32_t *found);
/* Moves the file position past the chunk (its pad byte included) and closes the cursor. A closed
 * cursor answers 2. */
VT_EXPORT ErrCode SLU_Ascend(SLU_File *state, SLU_Cursor *cursor);
/* Reads the whole data of the chunk into destination, which must hold maximum bytes (maximum 0:
 * cursor->size bytes, which the caller checks first). A chunk larger than a non-zero maximum
 * answers 10 "chunk in file too big -- probably unsupported file version." and reads nothing.
 * Leaves the file position after the data; the cursor stays open. */
VT_EXPORT ErrCode SLU_Read(SLU_File *state, const SLU_Cursor *cursor, uint32_t maximum,
                           void *destination);
/* Descends to the atom id (required: 8449 when absent) among the siblings at the file position
 * within parent (may be null), reads it (as SLU_Read, maximum required: 0 answers 3, since the
 * destination's size would be unknown) and ascends. sizeRead (may be null) receives the bytes
 * read: a record written by an older version may be shorter than maximum. */
VT_EXPORT ErrCode SLU_ReadAtom(SLU_File *state, ResType id, const SLU_Cursor *parent,
                               uint32_t maximum, void *destination, uint32_t *sizeRead);
/* Looks for the atom id as SLU_DescendStable does; when it is there, *h receives a new handle
 * (allocation name "chunk data") with its whole data and the file position moves past it; when
 * it is not, *h is left untouched, the position stays and the call answers 0. On failure *h is
 * left untouched too. */
VT_EXPORT ErrCode SLU_ReadHandle(SLU_File *state, const SLU_Cursor *parent, ResType id, Handle *h);

/* ---- file specifications ------------------------------------------------------------------------
 * A file specification is stored as its alias record: LIST 'Alas' { 'alas' atom holding the
 * flattened alias record (FILE.h) }. */

#define SLU_ID_ALAS_LIST SLU_FOURCC('A', 'l', 'a', 's')
#define SLU_ID_ALAS_ATOM SLU_FOURCC('a', 'l', 'a', 's')

/* Writes the alias record of spec (relativeTo as for FILE_NewAliasRec; may be null). */
VT_EXPORT ErrCode SLU_WriteFileSpec(SLU_File *state, FILE_Spec spec, FILE_Spec relativeTo);
/* Writes LIST 'Alas' { 'alas' } for alias. */
VT_EXPORT ErrCode SLU_WriteAliasRec(SLU_File *state, FILE_Alias alias);
/* Reads an alias record back into *alias (a new record the caller disposes; null on failure).
 * alreadyInside 0: descends to LIST 'Alas' among the siblings within parent (may be null), reads
 * its 'alas' and ascends out of both; non-zero: the caller is inside 'Alas' already (parent is
 * its cursor): only 'alas' is descended to and ascended from. Missing chunks answer 8449; the
 * record is taken from the atom's bytes only, and a damaged one answers as
 * FILE_UnflattenAliasRec. */
VT_EXPORT ErrCode SLU_ReadAliasRec(SLU_File *state, const SLU_Cursor *parent, int32_t alreadyInside,
                                   FILE_Alias *alias);

VT_EXTERN_C_END

#endif
