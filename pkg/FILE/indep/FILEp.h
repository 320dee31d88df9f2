/*
 * FILEp.h -- FILE's records, message indices, report sites and the helpers its two halves share
 * (private to the library).
 */
#ifndef FILEP_H
#define FILEP_H

#include <string>
#include <string_view>

#include "FILE.h"

/* Indices into FILEp_G_STRtab. */
enum {
	FILEp_StrCannotOpenFile = 0,     /* "cannot %s an open file." */
	FILEp_StrCannotClosedFile,       /* "cannot %s a closed file." */
	FILEp_StrCannotDirectory,        /* "can not %s a directory." */
	FILEp_StrOnlyDirectory,          /* "can only %s a directory." */
	FILEp_StrVerbFile,               /* "^1 file "^2"." */
	FILEp_StrNotFound,
	FILEp_StrDiskFull,
	FILEp_StrReadPastEnd,
	FILEp_StrCantAccess,
	FILEp_StrAlreadyExists,
	FILEp_StrDeleteOpen,
	FILEp_StrCantOverwrite,
	FILEp_StrNameTooLong,
	FILEp_StrPathTooDeep,
	FILEp_StrParentOfRoot,
	FILEp_StrMustIncludeName,
	FILEp_StrVolumeColon,
	FILEp_StrRenaming,
	FILEp_StrTooManyExtensions,
	FILEp_StrMapFuncNotFound,
	FILEp_StrTooManyMapFuncs,
	FILEp_StrAliasPathTooLong,
	FILEp_StrAliasTooNew,
	FILEp_StrXplatVolumeName,
	FILEp_StrXplatName,
	FILEp_StrBufferingOff,
	FILEp_StrNotAsynch,
	FILEp_StrBufferMissing,
	FILEp_StrBufferPresent,
	FILEp_StrBufferInvalid,
	FILEp_StrAsynchMissing,
	FILEp_StrAsynchPresent,
	FILEp_StrAsynchInvalid,
	/* verbs of "^1 file "^2"." */
	FILEp_StrOpening,
	FILEp_StrReadingFrom,
	FILEp_StrWritingTo,
	FILEp_StrSettingPositionIn,
	FILEp_StrFindingSizeOf,
	FILEp_StrDeleting,
	FILEp_StrClosing,
	FILEp_StrCreating,
	FILEp_StrFlushing,
	FILEp_StrCopying,
	FILEp_StrSettingSizeOf,
	FILEp_StrGettingInfo,
	FILEp_StrChangingInfo,
	FILEp_StrExchanging,
	FILEp_StrListing,
	FILEp_StrOpeningResources,
	FILEp_StrClosingResources,
	/* verbs of the open-state messages */
	FILEp_StrRead,
	FILEp_StrWrite,
	FILEp_StrClose,
	FILEp_StrOpen,
	FILEp_StrRename,
	FILEp_StrFlush,
	FILEp_StrPosition,
	FILEp_StrSize,
	FILEp_StrList,
	FILEp_StrExchange,
	FILEp_StrCopy,
	FILEp_StrUse,
	/* other texts */
	FILEp_StrInvalidSpec,
	FILEp_StrInvalidAlias,
	FILEp_StrAliasDamaged,
	FILEp_StrInvalidName,
	FILEp_StrNoDialog,
	FILEp_StrNoUniqueName,
	FILEp_StrInvalidDate,
	FILEp_StrBadParameter,
	FILEp_StrBornTwice,
	FILEp_StrNotBorn,
	/* allocation names */
	FILEp_StrAllocSpec,
	FILEp_StrAllocBuffer,
	FILEp_StrAllocAsynch,
	FILEp_StrAllocExtensionMap,
	FILEp_StrAllocAlias,
	FILEp_StrAllocFlatAlias,
	FILEp_StrAllocFlatLoc,
	FILEp_StrCount
};

/* Site numbers of FILE's location codes, (3 << 16) | site. */
enum {
	FILEp_SiteBirth = 0x10,
	FILEp_SiteDeath,
	FILEp_SiteNew,
	FILEp_SiteDispose,
	FILEp_SiteInquire,
	FILEp_SiteFlatLoc,
	FILEp_SiteNames,
	FILEp_SiteEnsureUnique,
	FILEp_SiteRelative,
	FILEp_SiteOpen,
	FILEp_SiteClose,
	FILEp_SiteRead,
	FILEp_SiteWrite,
	FILEp_SitePosition,
	FILEp_SiteSize,
	FILEp_SiteFlush,
	FILEp_SiteBuffer,
	FILEp_SiteAsynch,
	FILEp_SiteResFile,
	FILEp_SiteCreate,
	FILEp_SiteDelete,
	FILEp_SiteRename,
	FILEp_SiteCopy,
	FILEp_SiteExchange,
	FILEp_SiteFinderAlias,
	FILEp_SiteTypes,
	FILEp_SiteExtensionMap,
	FILEp_SiteMapFuncs,
	FILEp_SiteDates,
	FILEp_SiteDirs,
	FILEp_SiteVolumes,
	FILEp_SiteAliasNew,
	FILEp_SiteAliasFlatten,
	FILEp_SiteAliasUnflatten,
	FILEp_SiteAliasRead,
	FILEp_SiteAliasWrite,
	FILEp_SiteAliasResolve,
	FILEp_SiteAliasInquire,
	FILEp_SiteInteractive
};

/* ---- records ----------------------------------------------------------------------------------- */

constexpr int32_t FILEp_SpecMark1 = 4268;
constexpr int32_t FILEp_SpecMark2 = 2672;
constexpr uint32_t FILEp_BufferMark = 0x46427566;  /* 'FBuf' */
constexpr uint32_t FILEp_AsynchMark = 0x46417379;  /* 'FAsy' */
constexpr int32_t FILEp_AliasMark1 = 0x616C6173;   /* 'alas' */
constexpr int32_t FILEp_AliasMark2 = 0x73616C61;   /* 'sala' */

struct FILEp_Fork {
	int32_t fd;          /* -1 while closed */
	int32_t permission;  /* FILE_Closed or FILE_Perm... */
	int64_t position;
	int64_t sizeSeen;    /* the size last asked of the open fork (-1: not asked since it was opened
	                      * or cut); files only shrink through FILE_SetForkSize */
};

/* Write buffer: bytes [start, start + length) of the data fork not yet written. */
struct FILEp_Buffer {
	uint32_t mark;
	int32_t enabled;
	int64_t capacity;
	int64_t start;
	int64_t length;
	uint8_t *bytes;  /* follows the record in the same block */
};

/* The asynchronous-operation state: the result of the last operation until it is collected. */
struct FILEp_Asynch {
	uint32_t mark;
	int32_t writeThrough;  /* FILE_SetAsynchWrite */
	int32_t hasResult;
	ErrCode result;
	int32_t savedErrno;
};

struct FILEp_DirCache;

/* The record of a FILE_Spec, kept locked in its handle for its whole life. */
struct FILEp_SpecRec {
	int32_t mark1;
	FILEp_Fork data;
	FILEp_Fork resource;
	int32_t asynchOpen;
	int32_t resFileOpen;
	int16_t resRefNum;
	FILEp_Buffer *buffer;
	FILEp_Asynch *asynch;
	FILEp_DirCache *dirCache;
	FILEp_SpecRec *prevOpen;  /* list of specifications with open forks, for FILE_SynchFiles */
	FILEp_SpecRec *nextOpen;
	char folder[FILE_PATH_MAX];  /* full path of the folder; "/" for the root's own folder */
	uint8_t name[FILE_NAME_SIZE]; /* length byte, then up to 255 bytes */
	int32_t mark2;
};

/* The record of a FILE_Alias; the platform data follows it in the same handle. */
struct FILEp_AliasRec {
	int32_t mark1;
	int32_t hasExtra;      /* the two extra bytes of a record read from elsewhere */
	uint8_t extra[2];
	ResType identity;
	uint32_t dataSize;
	char path[FILE_PATH_MAX];
	int32_t mark2;
};

/* ---- messages and reports ---------------------------------------------------------------------- */

const char *FILEp_Str(int32_t index);
/* Fills "%s" of a table text with arg ("%%" is a percent sign); the text is never a printf format,
 * since the table may come from an override resource. */
std::string FILEp_Format(std::string_view text, std::string_view arg);

/* Reports text as it stands at (3 << 16) | site with severity (8 unless given); a negative code is
 * kept as the report's platform code. Answers code. */
ErrCode FILEp_ReportText(int32_t site, ErrCode code, const std::string &text,
                         int32_t severity = U_SevError);
/* Reports text followed by the English text of a generic or package code. Answers code. */
ErrCode FILEp_ReportCode(int32_t site, ErrCode code, int32_t textIndex);
/* "cannot <verb> an open file." and its kin. */
ErrCode FILEp_ReportState(int32_t site, ErrCode code, int32_t templateIndex, int32_t verbIndex);
/* A failure about the file at path: the common end states with their own texts, the rest as
 * "<verb> file "<path>"." with the code's text. */
ErrCode FILEp_ReportFailure(int32_t site, ErrCode code, int32_t verbIndex, const std::string &path);
/* The same for an operating-system error number (a name or path too long gets its own text). */
ErrCode FILEp_ReportErrno(int32_t site, int err, int32_t verbIndex, const std::string &path);
/* "invalid file location specification (must include name)." */
ErrCode FILEp_ReportNoName(int32_t site);

/* ---- specifications ---------------------------------------------------------------------------- */

/* Validates spec: null answers 3, a handle that is not a live specification answers 2; both are
 * reported. */
ErrCode FILEp_CheckSpec(FILE_Spec spec, int32_t site, FILEp_SpecRec **rec);
inline bool FILEp_HasName(const FILEp_SpecRec &rec)
{
	return rec.name[0] != 0;
}
std::string FILEp_Name(const FILEp_SpecRec &rec);
std::string FILEp_FullPath(const FILEp_SpecRec &rec);
/* The hidden sibling holding the resource fork of the file at path. */
std::string FILEp_ResourceForkPath(const std::string &path);
bool FILEp_IsAnyForkOpen(const FILEp_SpecRec &rec);

/* Makes a specification of a path already normalised by FILEp_NormalizePath. */
ErrCode FILEp_NewSpec(const std::string &path, int32_t site, FILE_Spec *spec);
/* Re-points a closed specification at a normalised path. */
void FILEp_SetPath(FILEp_SpecRec &rec, const std::string &path);

/* ---- paths (platform-independent string work) -------------------------------------------------- */

/* Absolute, lexically normalised form of path (relative to the current folder). Reports a
 * component over 255 bytes, a path over FILE_PATH_MAX - 1 bytes, and an empty path. */
ErrCode FILEp_NormalizePath(const char *path, int32_t site, std::string *normalized);
/* Lexical normalisation of an absolute path; no checks. */
std::string FILEp_Lexical(std::string_view absolutePath);
/* Splits a normalised path into folder and last name ("/" and "" for the root). */
void FILEp_SplitPath(const std::string &path, std::string *folder, std::string *name);
std::string FILEp_JoinPath(const std::string &folder, std::string_view name);
/* Whether name is a single usable name: not empty, not "." or "..", no '/', at most 255 bytes. */
bool FILEp_IsSingleName(std::string_view name);
/* Length of the longest prefix of text within maxBytes that does not split a character (UTF-8, or
 * the double-byte script when it is on). */
size_t FILEp_SafeCut(std::string_view text, size_t maxBytes);
/* Copies a string result into a caller's buffer; a result that does not fit answers bdNamErr with
 * "folders are too deeply nested ..." and leaves "". */
ErrCode FILEp_CopyOut(const std::string &value, char *out, int32_t outSize, int32_t site);

/* ---- platform services the independent half uses ----------------------------------------------- */

/* Whether a directory entry exists at path (a dangling link counts). */
bool FILEp_EntryExists(const std::string &path);
bool FILEp_IsDirectory(const std::string &path);
/* The type kept with an existing file (false when there is none). */
bool FILEp_StoredType(const std::string &path, ResType *type, ResType *creator);
/* The mount point of the volume holding a normalised path. */
std::string FILEp_VolumeOf(const std::string &path);

/* Type lookup by name with the mapping functions given spec (may be null). */
void FILEp_TypeFromName(FILE_Spec spec, const std::string &name, ResType *type, ResType *creator);

#endif
