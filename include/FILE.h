/*
 * FILE.h -- files and paths.
 *
 * One file model for every package of the engine:
 *
 *  - File specifications (FILE_Spec): a handle naming a file or folder that may or may not exist
 *    yet, by folder and name, and carrying the file's open state: open forks with their positions,
 *    an optional write buffer and asynchronous-write state. Every entry point checks the handle's
 *    validity marks first and answers 2 ("internal structure damaged") for a damaged one.
 *  - Paths are POSIX paths. FILE_New accepts absolute or relative paths (relative ones are taken
 *    from the current folder) and normalises them lexically: empty and "." components are dropped
 *    and ".." removes the component before it (never above the root). A name is one path
 *    component of at most 255 bytes; a full path has at most FILE_PATH_MAX - 1 bytes.
 *  - Forks: the data fork is the file itself. The resource fork is kept beside it in a hidden
 *    sibling file named "." + name + ".rsrc" (for "shot.tif": ".shot.tif.rsrc"), holding the
 *    platform layer's resource-file format. Creating, deleting, renaming, copying and duplicating a
 *    file take its resource fork along; folder listings do not show it.
 *  - File types and creators are four-character codes. A type given with FILE_Create or
 *    FILE_SetFileType is kept with the file (extended attribute "user.vantor.type"); otherwise the
 *    type comes from the name's extension through the extension map and the installed filetype
 *    mapping functions.
 *  - Alias records remember where a file was so that a project can find it again; they flatten to
 *    the byte layout stored in project files.
 *
 * Results. Every operation returns an ErrCode and reports its own failures once (severity 8 unless
 * said otherwise), at (3 << 16) | site. Failures of the operating system come back as the platform
 * codes of EMUL.h (fnfErr, dskFulErr, eofErr, permErr, dupFNErr, ...; FILE_TranslateError gives the
 * mapping); the common end states are reported with their own texts ("file "<path>" not found.",
 * "disk is full.", "attempt to read past end of file.", ...), other failures as "<verb> file
 * "<path>"." followed by the platform text. A null required pointer answers 3; outputs are set to
 * a neutral value (0, null, "") on failure.
 */
#ifndef FILE_H
#define FILE_H

#include "EMUL.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define FILE_MAJOR_VERSION 30
#define FILE_MINOR_VERSION 6

VT_EXPORT int32_t FILE_PkgObjectVersion(void);
/* Checks, on the first call, the packages FILE depends on; then compares FILE's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode FILE_CheckVersions(LocCode loc, int32_t expectedMajor);

/* Starts the package. Answers 0x1C01 when FILE's strings were never installed, 12 when already
 * born. */
VT_EXPORT ErrCode FILE_Birth(void);
/* Frees the extension map and forgets the filetype mapping functions and the dialog hooks.
 * Answers 11 when the package is not alive. */
VT_EXPORT ErrCode FILE_Death(void);

/* FILE's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table FILEp_G_STRs;
VT_EXPORT extern const char *const FILEp_G_STRtab[];

/* ---- types and limits -------------------------------------------------------------------------- */

#define FILE_PATH_MAX 4096  /* bytes of a full path with its terminator */
#define FILE_NAME_SIZE 256  /* bytes of a name with its terminator */
#define FILE_EXT_MAX 8      /* characters of an extension map entry, leading dot included */
#define FILE_EXT_MAP_MAX 128
#define FILE_TYPE_MAP_FUNC_MAX 32
#define FILE_TYPE_NONE 0u    /* "no type": a name without a known extension */
#define FILE_CREATOR_ANY 0xFFFFFFFFu

typedef struct FILEp_SpecRec **FILE_Spec;
typedef struct FILEp_AliasRec **FILE_Alias;

/* Package result codes (besides the generic ones and the platform codes of EMUL.h). */
enum {
	FILE_ErrIsDirectory = VT_PKG_ERR(VT_PkgFILE, 1),   /* 0x301: the operation needs a file */
	FILE_ErrNotDirectory = VT_PKG_ERR(VT_PkgFILE, 2),  /* 0x302: the operation needs a folder */
	FILE_ErrUserCanceled = VT_PKG_ERR(VT_PkgFILE, 3)   /* 0x303: a dialog was dismissed; not reported */
};

/* Open states of a fork; also the permissions asked of the open calls. */
enum {
	FILE_Closed = 0,
	FILE_PermRead = 1,
	FILE_PermWrite = 2,
	FILE_PermReadWrite = 3
};

enum { FILE_DataFork = 0, FILE_ResourceFork = 1 };

/* Options of FILE_OpenPlus. */
enum {
	FILE_OpenCreate = 1,    /* create the file when it does not exist (write permission needed) */
	FILE_OpenTruncate = 2,  /* empty the data fork (write permission needed) */
	FILE_OpenAsynch = 4     /* asynchronous mode: allows FILE_SetFileAsynch */
};

/* Origins of FILE_SetPos / FILE_SetForkPos. */
enum { FILE_FromStart = 0, FILE_FromEnd = 1, FILE_FromMark = 2 };

/* ---- error translation ------------------------------------------------------------------------- */

/* The code an operation answers for the operating-system error number errnoValue: ENOENT fnfErr,
 * ENOTDIR dirNFErr, ENOSPC/EDQUOT/EFBIG dskFulErr, EACCES/EPERM permErr, EROFS wPrErr,
 * EEXIST dupFNErr, ENOTEMPTY/EBUSY/ETXTBSY fBsyErr, EMFILE/ENFILE tmfoErr, ENAMETOOLONG/ELOOP/
 * EILSEQ bdNamErr, EINVAL/EOVERFLOW paramErr, EBADF rfNumErr, ENOMEM memFullErr, ENODEV/ENXIO
 * nsvErr, EISDIR FILE_ErrIsDirectory, ENOTSUP 8 (unsupported in this environment), anything else
 * ioErr; 0 stays 0. Reports nothing. */
VT_EXPORT ErrCode FILE_TranslateError(int32_t errnoValue);

/* ---- specifications ---------------------------------------------------------------------------- */

/* New specification for path (see the path rules above); the file need not exist. The caller owns
 * *spec and frees it with FILE_Dispose. A component longer than 255 bytes reports "File name is
 * too long. Make file name shorter." and a path longer than FILE_PATH_MAX - 1 "folders are too
 * deeply nested to create full path for file ..." (both bdNamErr). */
VT_EXPORT ErrCode FILE_New(const char *path, FILE_Spec *spec);
/* Closes whatever is open (flushing the write buffer, closing the resource file), frees the
 * specification and its buffers. A null spec is ignored. Answers the first failure of closing; the
 * specification is freed in any case. */
VT_EXPORT ErrCode FILE_Dispose(FILE_Spec spec);

/* Full path (path must hold pathSize bytes; a too small buffer answers bdNamErr). */
VT_EXPORT ErrCode FILE_InqFullPath(FILE_Spec spec, char *path, int32_t pathSize);
/* Name, FILE_NAME_SIZE bytes with the terminator ("" for the root folder). */
VT_EXPORT ErrCode FILE_InqName(FILE_Spec spec, char *name);

/* The location of a specification, decomposed. */
typedef struct FILE_Location {
	char volume[FILE_PATH_MAX];  /* mount point of the volume holding the folder */
	char folder[FILE_PATH_MAX];  /* full path of the folder */
	char name[FILE_NAME_SIZE];   /* "" for the root folder */
} FILE_Location;
VT_EXPORT ErrCode FILE_InqLocSpec(FILE_Spec spec, FILE_Location *location);
/* The full path with symbolic links and "." / ".." resolved as far as the path exists (the rest
 * appended as it stands): the best name of the file for comparisons and for storing. */
VT_EXPORT ErrCode FILE_InqBestLoc(FILE_Spec spec, char *path, int32_t pathSize);

/* A flat location is a handle holding the full path and its terminator, for keeping a location
 * beyond the life of a specification; FILE_New makes a specification of it again.
 * CopyFlatLoc makes a new handle (the caller frees it with DisposeHandle); UpdateFlatLoc rewrites
 * an existing one (resizing it). */
VT_EXPORT ErrCode FILE_CopyFlatLoc(FILE_Spec spec, Handle *flatLoc);
VT_EXPORT ErrCode FILE_UpdateFlatLoc(FILE_Spec spec, Handle flatLoc);

/* Whether something exists under the specification's path (a file or a folder; a symbolic link
 * counts as what it points to). */
VT_EXPORT ErrCode FILE_InqExist(FILE_Spec spec, int32_t *exists);
/* Whether the folder of the specification exists, i.e. the file could be created. */
VT_EXPORT ErrCode FILE_InqLocExist(FILE_Spec spec, int32_t *exists);
/* Whether the specification names an existing folder. */
VT_EXPORT ErrCode FILE_InqIsDir(FILE_Spec spec, int32_t *isDir);
/* Whether two specifications name the same file: the same file on disk when both exist, else the
 * same full path. */
VT_EXPORT ErrCode FILE_Compare(FILE_Spec a, FILE_Spec b, int32_t *same);

/* The permission the data fork is open with (FILE_Closed when closed). */
VT_EXPORT ErrCode FILE_InqPerm(FILE_Spec spec, int32_t *permission);
/* Whether the existing file cannot be written by this process (read-only file or volume). */
VT_EXPORT ErrCode FILE_InqFileLocked(FILE_Spec spec, int32_t *locked);
/* The file descriptor of the open data fork; -1 and fnOpnErr when it is closed. The descriptor
 * stays the specification's: do not close it. */
VT_EXPORT ErrCode FILE_InqPlatDepRef(FILE_Spec spec, int32_t *descriptor);

/* ---- names ------------------------------------------------------------------------------------- */

/* The platform's path separator, '/'. */
VT_EXPORT char FILE_InqSeparator(void);
/* Extension of a name or path (of its last component): from the last "." to the end, lower-cased,
 * the dot included; "" without a ".". ext receives extSize bytes; a longer extension answers 10
 * with ext "". */
VT_EXPORT ErrCode FILE_ExtFromName(const char *name, char *ext, int32_t extSize);
VT_EXPORT ErrCode FILE_InqExtension(FILE_Spec spec, char *ext, int32_t extSize);
/* Cleans a name in place: each of '/', ':', '*', '?', '"', '<', '>', '|' becomes '-', a leading
 * '.' becomes '_', and the name is cut to 255 bytes without splitting a character. The result is
 * always a single name that stays inside its folder. */
VT_EXPORT ErrCode FILE_CleanFilename(char *name);
/* The same for names that must survive on other platforms: '\\' is also replaced and the name is
 * cut to 31 bytes. */
VT_EXPORT ErrCode FILE_CleanFilenameXplat(char *name);

/* Asked by FILE_EnsureUnique whether a name in folder is taken beyond the files that exist; a
 * non-zero answer refuses the name. */
typedef int32_t (*FILE_NameTakenFunc)(void *clientData, const char *folder, const char *name);
/* Makes the specification's name unique in its folder: when the file exists or isTaken refuses
 * the name, "_1", "_2", ... is inserted before the extension (the part from the last "."; a name
 * whose only "." is its first character has none) and the first free name is kept. The base is
 * shortened so the name stays within 255 bytes; an extension too long to leave room is treated as
 * part of the base. Gives up with dupFNErr after 100000 candidates. wasChanged (may be null) tells
 * whether the name changed. The specification must be closed; nothing is created on disk. */
VT_EXPORT ErrCode FILE_EnsureUnique(FILE_Spec spec, void *clientData, FILE_NameTakenFunc isTaken,
                                    int32_t *wasChanged);

/* ---- relative paths ---------------------------------------------------------------------------- */

/* Resolves relativePath against the folder basePath ("." and ".." taken lexically) into resolved
 * (resolvedSize bytes). An absolute relativePath is only normalised. */
VT_EXPORT ErrCode FILE_ResolveRelativePaths(const char *basePath, const char *relativePath,
                                            char *resolved, int32_t resolvedSize);
/* The relative path that leads from the folder fromFolder to targetPath ("../b/c.tif"; "." for the
 * folder itself); both must be absolute. */
VT_EXPORT ErrCode FILE_CompareRelativePaths(const char *fromFolder, const char *targetPath,
                                            char *relative, int32_t relativeSize);

/* ---- open, close and I/O ----------------------------------------------------------------------- */

/* Opens the data fork of an existing file with permission FILE_PermRead, FILE_PermWrite or
 * FILE_PermReadWrite; the position starts at 0. An open data fork reports "cannot open an open
 * file." (opWrErr), a folder "can not open a directory." (FILE_ErrIsDirectory), a missing file
 * "file "..." not found." (fnfErr). */
VT_EXPORT ErrCode FILE_Open(FILE_Spec spec, int32_t permission);
/* FILE_Open with options (FILE_OpenCreate, FILE_OpenTruncate, FILE_OpenAsynch). */
VT_EXPORT ErrCode FILE_OpenPlus(FILE_Spec spec, int32_t permission, int32_t options);
/* Opens one fork. The resource fork is opened raw (its bytes in the resource-file format); with
 * write permission a missing resource fork is created empty. The file itself must exist. */
VT_EXPORT ErrCode FILE_OpenForkWithPermissions(FILE_Spec spec, int32_t fork, int32_t permission);
/* Closes every open fork: the write buffer is written and a pending asynchronous result collected
 * first. Nothing open: "cannot close a closed file." (fnOpnErr). Answers the first failure; the
 * forks are closed in any case. Does not close the resource file of FILE_OpenResFile. */
VT_EXPORT ErrCode FILE_Close(FILE_Spec spec);
VT_EXPORT ErrCode FILE_CloseFork(FILE_Spec spec, int32_t fork);

/* Reads exactly count bytes of the data fork at its position and advances it. When fewer remain,
 * nothing is read, the position stays, and "attempt to read past end of file." answers eofErr. */
VT_EXPORT ErrCode FILE_Read(FILE_Spec spec, int64_t count, void *buffer);
/* Reads up to *count bytes; *count receives the number read (0 at the end, which is no error). */
VT_EXPORT ErrCode FILE_NRead(FILE_Spec spec, int64_t *count, void *buffer);
/* Reads count bytes of a fork: with actual null exactly as FILE_Read, else as FILE_NRead with the
 * number read in *actual. */
VT_EXPORT ErrCode FILE_ReadFork(FILE_Spec spec, int32_t fork, int64_t count, void *buffer,
                                int64_t *actual);
/* Writes count bytes at the data fork's position (extending the file) and advances it. Needs write
 * permission (wrPermErr). A full disk reports "disk is full." (dskFulErr). */
VT_EXPORT ErrCode FILE_Write(FILE_Spec spec, int64_t count, const void *buffer);
/* Writes *count bytes; *count receives the number written, also on failure. */
VT_EXPORT ErrCode FILE_NWrite(FILE_Spec spec, int64_t *count, const void *buffer);
VT_EXPORT ErrCode FILE_WriteFork(FILE_Spec spec, int32_t fork, int64_t count, const void *buffer,
                                 int64_t *actual);

/* Positions in bytes from the start of the fork. Setting a position before the start answers
 * paramErr; a position past the end is allowed (a write there extends the file). */
VT_EXPORT ErrCode FILE_InqPos(FILE_Spec spec, int64_t *position);
VT_EXPORT ErrCode FILE_SetPos(FILE_Spec spec, int32_t origin, int64_t offset);
VT_EXPORT ErrCode FILE_InqForkPos(FILE_Spec spec, int32_t fork, int64_t *position);
VT_EXPORT ErrCode FILE_SetForkPos(FILE_Spec spec, int32_t fork, int32_t origin, int64_t offset);

/* Size of the data fork in bytes, open or not (buffered bytes included). FILE_InqSize answers 10
 * for a file of 2 GiB or more; FILE_InqSizePlus gives the size as two 32-bit halves. */
VT_EXPORT ErrCode FILE_InqSize(FILE_Spec spec, int32_t *size);
VT_EXPORT ErrCode FILE_InqSizePlus(FILE_Spec spec, uint32_t *sizeLow, uint32_t *sizeHigh);
VT_EXPORT ErrCode FILE_InqLargeSize(FILE_Spec spec, int64_t *size);
/* Sets the size of a fork open for writing; a position beyond the new end moves to it. */
VT_EXPORT ErrCode FILE_SetSize(FILE_Spec spec, int64_t size);
VT_EXPORT ErrCode FILE_SetForkSize(FILE_Spec spec, int32_t fork, int64_t size);
/* Writes the write buffer and asks the system to put the open forks on disk. */
VT_EXPORT ErrCode FILE_Flush(FILE_Spec spec);
/* Writes the buffers of every open file and puts them on disk. */
VT_EXPORT ErrCode FILE_SynchFiles(void);

/* ---- buffered and asynchronous writing ----------------------------------------------------------
 * A specification may have a write buffer: writes to the data fork gather in it and go to the file
 * when it is full, when the position jumps, and before any read, size query, flush or close.
 * Asynchronous writing (an open with FILE_OpenAsynch, FILE_SetFileAsynch, FILE_SetAsynchWrite)
 * writes a full buffer as an asynchronous operation; at most one is pending per file and its result
 * is collected (and a failure reported) by FILE_WaitOnPendingOperation,
 * FILE_GetPendingOperationResult, or else the next asynchronous write, flush or close. On this
 * platform an operation completes when it is started, so FILE_IsOperationPending answers 0. */

/* size > 0 gives the specification a buffer of size bytes and enables buffering ("file buffer
 * already allocated." when it has one); size 0 writes and frees it ("file buffer not allocated."
 * without one). Both misuses answer 3. */
VT_EXPORT ErrCode FILE_SetBuffer(FILE_Spec spec, int32_t size);
/* Enables buffering (with a buffer of 256 KiB when none was given) or writes the buffer and
 * disables it. */
VT_EXPORT ErrCode FILE_SetFileBuffering(FILE_Spec spec, int32_t on);
/* Allocates (on) or frees (off) the asynchronous data of a file open in asynchronous mode: "file not
 * opened in asynchronous mode.", "file asynchronous data already allocated.", "file asynchronous
 * data not allocated." (3). Freeing collects a pending result first. */
VT_EXPORT ErrCode FILE_SetFileAsynch(FILE_Spec spec, int32_t on);
/* Whether the asynchronous data is allocated. */
VT_EXPORT ErrCode FILE_GetFileAsynch(FILE_Spec spec, int32_t *on);
/* Routes full buffers through asynchronous writes. Turning it on needs the asynchronous data and
 * enabled buffering ("file buffering must be enabled."). */
VT_EXPORT ErrCode FILE_SetAsynchWrite(FILE_Spec spec, int32_t on);
/* Starts writing the buffer asynchronously (collecting an earlier result first). */
VT_EXPORT ErrCode FILE_FlushAsync(FILE_Spec spec);
/* Waits for the pending operation and answers its result (0 when there is none). */
VT_EXPORT ErrCode FILE_WaitOnPendingOperation(FILE_Spec spec);
VT_EXPORT ErrCode FILE_IsOperationPending(FILE_Spec spec, int32_t *pending);
/* The result of the last asynchronous operation, collected: *result receives it (0 when none) and
 * the call answers it. */
VT_EXPORT ErrCode FILE_GetPendingOperationResult(FILE_Spec spec, ErrCode *result);

/* ---- resource files ---------------------------------------------------------------------------- */

/* Opens the resource fork of an existing file as a resource file of the platform layer (EMUL.h):
 * refNum receives its reference number for UseResFile, GetResource, AddResource and the like.
 * With write permission a missing resource fork is created. One resource file per specification;
 * it stays open until FILE_CloseResFile or FILE_Dispose. */
VT_EXPORT ErrCode FILE_OpenResFile(FILE_Spec spec, int32_t permission, int16_t *refNum);
/* Writes back (when changed) and closes the resource file. */
VT_EXPORT ErrCode FILE_CloseResFile(FILE_Spec spec);

/* ---- files on disk ----------------------------------------------------------------------------- */

/* Creates an empty file with the given type and creator (type FILE_TYPE_NONE: keep none, the
 * extension decides). An existing file reports "file "..." aleady exists." (dupFNErr); a missing
 * folder dirNFErr. */
VT_EXPORT ErrCode FILE_Create(FILE_Spec spec, ResType type, ResType creator);
/* Creates the folder the specification names; with createParents also the missing folders above. */
VT_EXPORT ErrCode FILE_CreateDir(FILE_Spec spec, int32_t createParents);
/* Deletes the file and its resource fork, or an empty folder (fBsyErr when not empty). An open
 * file reports "unable to delete open file." (fBsyErr). */
VT_EXPORT ErrCode FILE_Delete(FILE_Spec spec);
/* Renames the file (and its resource fork) within its folder and updates the specification.
 * newName must be a single name: "", ".", ".." and names with '/' answer bdNamErr. An existing
 * target is never replaced (dupFNErr). Not while the resource file is open. */
VT_EXPORT ErrCode FILE_Rename(FILE_Spec spec, const char *newName);
/* Copies the file (both forks, type, permissions, modification date) to destination, which must
 * name a file. The copy is built under a temporary name and moved into place, so a failure leaves
 * no partial destination. An existing destination is replaced only with replaceExisting;
 * otherwise dupFNErr. A folder or a write-protected file in the way reports "unable to overwrite
 * "..."." */
VT_EXPORT ErrCode FILE_Copy(FILE_Spec source, FILE_Spec destination, int32_t replaceExisting);
/* Copies the file beside itself as "<base> copy<extension>" (made unique); *duplicate receives the
 * new specification (the caller disposes it). */
VT_EXPORT ErrCode FILE_Duplicate(FILE_Spec source, FILE_Spec *duplicate);
/* Exchanges the contents of two closed files (data forks, with the attributes that belong to the
 * data: type, dates, permissions); the names stay. Atomic where the file system can exchange two
 * names; otherwise done with renames through a temporary name, or by copying across volumes. */
VT_EXPORT ErrCode FILE_ExchFileData(FILE_Spec a, FILE_Spec b);
/* When the specification names a symbolic link, re-points it at the file the link leads to;
 * wasAlias (may be null) tells whether it did. A dangling link reports fnfErr. */
VT_EXPORT ErrCode FILE_ResolveFinderAlias(FILE_Spec spec, int32_t *wasAlias);

/* ---- file types -------------------------------------------------------------------------------- */

/* Recognises a file by name (spec null) or by content (spec non-null, closed or open). Answers
 * non-zero, with *type and *creator set, when it claims the file. extension is "" without one. */
typedef int32_t (*FILE_FiletypeMapFunc)(void *refcon, FILE_Spec spec, const char *name,
                                        const char *extension, ResType *type, ResType *creator);
/* Installs a mapping function (asked before the extension map, newest first). More than
 * FILE_TYPE_MAP_FUNC_MAX: "too many filetype mapping functions." (10). */
VT_EXPORT ErrCode FILE_AddFiletypeMapFunc(FILE_FiletypeMapFunc fn, void *refcon);
/* Removes the function installed with the same refcon: "filetype mapping function not found, and
 * thus not removed." (3) when it is not installed. */
VT_EXPORT ErrCode FILE_RemoveFiletypeMapFunc(FILE_FiletypeMapFunc fn, void *refcon);

/* Maps an extension (its leading dot added when missing; at most FILE_EXT_MAX characters kept,
 * lower-cased) to a type and creator (FILE_CREATOR_ANY for any). An empty extension is ignored.
 * A later mapping of the same extension wins. The 129th entry answers 10 with "too many file
 * extension mapping table entries.". */
VT_EXPORT ErrCode FILE_AddExtensionMap(const char *extension, ResType type, ResType creator);
/* Type and creator of a name (or path): the mapping functions first, then the extension map, newest
 * entry first. Unknown: FILE_TYPE_NONE and creator 0, which is no error. */
VT_EXPORT ErrCode FILE_InqFileTypeFromName(const char *name, ResType *type, ResType *creator);
/* Type and creator of a file: the type kept with it, else as FILE_InqFileTypeFromName (with the
 * mapping functions given the specification). creator may be null. */
VT_EXPORT ErrCode FILE_InqFileType(FILE_Spec spec, ResType *type, ResType *creator);
/* Keeps a type and creator with an existing file. On a file system without extended attributes
 * this succeeds only when the extension already maps to that type (otherwise 8). */
VT_EXPORT ErrCode FILE_SetFileType(FILE_Spec spec, ResType type, ResType creator);

/* ---- dates ------------------------------------------------------------------------------------- */

/* A date value counts seconds since 1970-01-01 00:00:00 UTC. A date spec is the same moment in the
 * local time zone. */
typedef int64_t FILE_DateValue;
typedef struct FILE_DateSpec {
	int16_t year;       /* e.g. 2024 */
	int16_t month;      /* 1..12 */
	int16_t day;        /* 1..31 */
	int16_t hour;       /* 0..23 */
	int16_t minute;     /* 0..59 */
	int16_t second;     /* 0..59 */
	int16_t dayOfWeek;  /* 1 = Sunday .. 7 = Saturday; ignored by FILE_DateSpec2DateValue */
} FILE_DateSpec;

VT_EXPORT ErrCode FILE_GetDateValueTime(FILE_DateValue *now);
VT_EXPORT ErrCode FILE_GetDateSpecTime(FILE_DateSpec *now);
VT_EXPORT ErrCode FILE_DateValue2DateSpec(FILE_DateValue value, FILE_DateSpec *spec);
/* Fields outside the ranges above answer 3. */
VT_EXPORT ErrCode FILE_DateSpec2DateValue(const FILE_DateSpec *spec, FILE_DateValue *value);
/* Creation date: the one set with FILE_SetCreatDate, else the file system's birth time, else the
 * modification time. */
VT_EXPORT ErrCode FILE_InqCreatDate(FILE_Spec spec, FILE_DateValue *date);
VT_EXPORT ErrCode FILE_SetCreatDate(FILE_Spec spec, FILE_DateValue date);
VT_EXPORT ErrCode FILE_InqModDate(FILE_Spec spec, FILE_DateValue *date);
VT_EXPORT ErrCode FILE_SetModDate(FILE_Spec spec, FILE_DateValue date);

/* ---- folders and volumes ----------------------------------------------------------------------- */

/* New specification of the folder holding spec. The root folder reports "illegal search for parent
 * directory of root." (paramErr). */
VT_EXPORT ErrCode FILE_ParentDir(FILE_Spec spec, FILE_Spec *parent);
/* Whether the specification names the root folder "/". */
VT_EXPORT ErrCode FILE_InqIsRoot(FILE_Spec spec, int32_t *isRoot);
/* Entries of a folder, sorted by name, without "." and ".." and without the resource forks kept
 * beside files. DirFileCount and DirInqFileSpec with index 0 take a fresh listing; further indices
 * use it while the folder is unchanged. A file reports "can only list a directory." (FILE_ErrNotDirectory); an
 * index beyond the listing answers fnfErr. */
VT_EXPORT ErrCode FILE_DirFileCount(FILE_Spec dir, int32_t *count);
VT_EXPORT ErrCode FILE_DirInqFileSpec(FILE_Spec dir, int32_t index, FILE_Spec *entry);
/* Specification of the entry name of folder dir (which need not exist). name must be a single
 * name: "", ".", ".." and names with '/' answer bdNamErr, so the result stays inside dir. */
VT_EXPORT ErrCode FILE_DirInqFileSpecByName(FILE_Spec dir, const char *name, FILE_Spec *entry);

/* Volumes are the mounted file systems that hold files (pseudo file systems such as proc or sysfs
 * left out), in mount order; a volume's specification names its mount point. */
VT_EXPORT ErrCode FILE_VolCount(int32_t *count);
VT_EXPORT ErrCode FILE_InqVolSpec(int32_t index, FILE_Spec *volume);
/* The mount point of the volume holding path (which need not exist). */
VT_EXPORT ErrCode FILE_GetVolumeNameFromFullPath(const char *path, char *volume, int32_t volumeSize);
/* Free space available to this process on the volume holding spec: in bytes, clamped to
 * 0x7FFFFFFF; as two 32-bit halves; in KiB. */
VT_EXPORT ErrCode FILE_InqVolSpaceAvailable(FILE_Spec spec, int32_t *bytes);
VT_EXPORT ErrCode FILE_InqVolSpacePlusAvailable(FILE_Spec spec, uint32_t *bytesLow,
                                                uint32_t *bytesHigh);
VT_EXPORT ErrCode FILE_InqVolKBAvailable(FILE_Spec spec, uint64_t *kilobytes);

/* ---- alias records ------------------------------------------------------------------------------
 * An alias record remembers a file by its full path, its type (the record's 32-bit identifying
 * word) and platform data: the exact path and, when a base was given, the path relative to it.
 * Flattened layout (big-endian; stored in project files):
 *   0 u8 version (1) | 1 u8 0 | 2 u16 flags | 4 u32 identifying word | 8 u32 platform data size |
 *   12 u8 path field length (separator and terminator included, at most 255) | 13 u8 0 |
 *   14 path: ':' then the path with its separators ('/' here, '\\' in drive and network paths)
 *      turned into ':', then a zero byte | platform data | 2 extra bytes when flag bit 2 is set.
 * Flags: bit 0 a path follows, bit 1 platform data follows, bit 2 two extra bytes follow, bit 3 a
 * drive path ("C:\..."), bit 4 a network path ("\\\\server\\..."). A path of 254 bytes or more is
 * cut to 253 in the flattened form (a warning); the platform data keeps it whole. */

/* Alias of spec (which need not exist). relativeTo (may be null): a file or folder whose folder the
 * relative path is taken from, usually the project file. The caller disposes *alias. */
VT_EXPORT ErrCode FILE_NewAliasRec(FILE_Spec spec, FILE_Spec relativeTo, FILE_Alias *alias);
/* A null alias is ignored. */
VT_EXPORT ErrCode FILE_DisposeAliasRec(FILE_Alias alias);
/* Finds the file again: by the exact path, by the stored path, by the relative path from
 * relativeTo's folder, by the name in relativeTo's folder, in that order. *spec receives a new
 * specification; needsUpdate (may be null) is set when it was found other than by its path. Not
 * found: "file "..." not found." (fnfErr). */
VT_EXPORT ErrCode FILE_ResolveAliasRec(FILE_Alias alias, FILE_Spec relativeTo, FILE_Spec *spec,
                                       int32_t *needsUpdate);
/* Flattened record in a new handle (the caller frees it with DisposeHandle). */
VT_EXPORT ErrCode FILE_FlattenAliasRec(FILE_Alias alias, Handle *flat);
/* Record from size flattened bytes. A version above 1 reports "alias record too new." (1); a
 * truncated or inconsistent record "alias record damaged." (2). */
VT_EXPORT ErrCode FILE_UnflattenAliasRec(const void *flat, int64_t size, FILE_Alias *alias);
/* Writes the flattened record at the position of a data fork open for writing. */
VT_EXPORT ErrCode FILE_WriteAliasRec(FILE_Spec spec, FILE_Alias alias);
/* Reads a flattened record at the position of an open data fork; errors as Unflatten, a record
 * that runs past the end of the file as eofErr. */
VT_EXPORT ErrCode FILE_ReadAliasRec(FILE_Spec spec, FILE_Alias *alias);
/* Last name of the record's path (FILE_NAME_SIZE bytes). */
VT_EXPORT ErrCode FILE_InqAliasRecName(FILE_Alias alias, char *name);
VT_EXPORT ErrCode FILE_InqAliasRecType(FILE_Alias alias, ResType *type);
/* The path as the record knows it: the exact path of this platform, or the decoded stored path
 * ("C:\\work\\a.tif" for a drive path written elsewhere). */
VT_EXPORT ErrCode FILE_InqAliasRecFullPath(FILE_Alias alias, char *path, int32_t pathSize);

/* ---- interactive open and save ------------------------------------------------------------------
 * The dialogs belong to the shell, which installs them with FILE_SetDialogHooks. Without them the
 * calls report that no file dialog is installed and answer 8. A hook answers 0 with a chosen path,
 * FILE_ErrUserCanceled when the user cancels (passed up without a report; outputs null), or a
 * failure it has reported. types (typeCount entries, may be 0) restricts the files offered. */

/* Receives one chosen path; answers non-zero to stop. */
typedef int32_t (*FILE_PathSink)(void *sinkRefcon, const char *path);
typedef struct FILE_DialogHooks {
	void *refcon;
	ErrCode (*openSingle)(void *refcon, const char *prompt, const ResType *types, int32_t typeCount,
	                      char *path, int32_t pathSize);
	ErrCode (*openMultiple)(void *refcon, const char *prompt, const ResType *types,
	                        int32_t typeCount, FILE_PathSink sink, void *sinkRefcon);
	ErrCode (*save)(void *refcon, const char *prompt, const char *defaultName, char *path,
	                int32_t pathSize);
} FILE_DialogHooks;
/* Installs the shell's dialogs (copied); null removes them. */
VT_EXPORT ErrCode FILE_SetDialogHooks(const FILE_DialogHooks *hooks);

VT_EXPORT ErrCode FILE_DoOpenInteractiveSingle(const char *prompt, const ResType *types,
                                               int32_t typeCount, FILE_Spec *spec);
/* Calls visit once per chosen file, handing over a new specification (the visitor disposes it). */
typedef void (*FILE_SpecVisitor)(void *refcon, FILE_Spec spec);
VT_EXPORT ErrCode FILE_DoOpenInteractiveMultiple(const char *prompt, const ResType *types,
                                                 int32_t typeCount, FILE_SpecVisitor visit,
                                                 void *refcon);
/* Asks where to save; *spec names the chosen file, which may exist (the dialog confirmed
 * replacing it). */
VT_EXPORT ErrCode FILE_DoSaveInteractive(const char *prompt, const char *defaultName, FILE_Spec *spec);
/* As FILE_DoSaveInteractive, then creates the file (an existing one is deleted first) with the
 * type and creator. */
VT_EXPORT ErrCode FILE_CreateLocSaveInteractive(const char *prompt, const char *defaultName,
                                                ResType type, ResType creator, FILE_Spec *spec);

VT_EXTERN_C_END

#endif
