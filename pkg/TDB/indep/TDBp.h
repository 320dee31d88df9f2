/*
 * TDBp.h -- what the sources of TDB share (private to the library): message indices, report sites,
 * the checks every operation starts with, the layout of the stream block and of key records, value
 * conversion, dirty ranges, the value cache and the expression hooks.
 *
 * Layout in memory. The stream block is the TDB_Stream header followed by the built-in key. A key
 * record is a TDB_KeyHead, then (spatial streams) a TDB_SpatialBlock, then the data (doubles, or
 * the custom bytes); its size is rounded up to 8 bytes so that the doubles of every key in the list
 * stay aligned. The file form of a key differs (a 48-byte spatial block, no rounding): TDB_File
 * converts.
 */
#ifndef TDBP_H
#define TDBP_H

#include <cstddef>
#include <cstring>

#include "LIST.h"
#include "TDB.h"
#include "U.h"

/* Indices into TDBp_G_STRtab. */
enum {
	TDBp_StrOperation = 0,      /* with 3: "time stream operation -- a bad parameter was passed." */
	TDBp_StrAllocStream,        /* the allocation name of a stream: "time stream" */
	TDBp_StrDamaged,            /* 2, %s: phrase */
	TDBp_StrKeyExists,          /* 0x1D01, %s */
	TDBp_StrConstant,           /* 0x1D02, %s */
	TDBp_StrNoKeys,             /* 0x1D03, %s */
	TDBp_StrTimeScale,          /* 0x1D04, %s */
	TDBp_StrOverflow,           /* 0x1D05, %s */
	TDBp_StrNotRepresentable,   /* 0x1D06, %s */
	TDBp_StrInterp,             /* 0x1D07, %d: the interpolation type */
	TDBp_StrFileInfo,           /* 0x1D08, %s: what */
	TDBp_StrNotSpatial,         /* 0x1D0A, %s */
	TDBp_StrArcLength2D,        /* 0x1D10 */
	TDBp_StrNot2DOr3D,          /* 0x1D13 */
	TDBp_StrCustom,             /* 0x1D15 */
	TDBp_StrUnknownError,       /* any other code, %ld: the code */
	TDBp_StrAllocExprInfo,      /* "Expression info block" */
	TDBp_StrAllocValues,        /* "multiple value interpolation array" */
	TDBp_StrAllocAdaptive,      /* "adaptive stream temporary data" */
	TDBp_StrBadTechnique,       /* "invalid time stream rescaling technique" */
	TDBp_StrKeySizeMismatch,    /* "key data size mismatch" */
	TDBp_StrNoInterpFunc,       /* "no custom interp function specified" */
	TDBp_StrStreamNotSpatial,   /* "stream isn't spatial" */
	TDBp_StrKeyIndex,           /* with 10: "time stream key index" */
	TDBp_StrOverlapWarning,     /* severity 4, once per stream */
	/* what a stream chunk held wrong (0x1D08's %s) */
	TDBp_StrOldHeaderInfo,
	TDBp_StrUnrecognizedId,
	TDBp_StrOldHeaderLength,
	TDBp_StrHeaderLength,
	TDBp_StrOldInterp,
	TDBp_StrOldDataType,
	TDBp_StrValuesArray,        /* "multiple value interpolation array" as a part of a file */
	TDBp_StrTangentData,
	TDBp_StrHeaderInfo,
	/* phrases of the operations (the %s of the messages) */
	TDBp_PhCreate,
	TDBp_PhDispose,
	TDBp_PhGetValue,            /* "get a value from" */
	TDBp_PhInsertKey,           /* "insert a key value into" */
	TDBp_PhRemoveKey,           /* "remove a key value from" */
	TDBp_PhAlterKey,            /* "alter a key value in" */
	TDBp_PhDuplicate,
	TDBp_PhMerge,
	TDBp_PhWrite,               /* "write out" */
	TDBp_PhRead,                /* "read in" */
	TDBp_PhOverwrite,           /* "overwrite an already existing" */
	TDBp_PhGetKey,              /* "get a key value from" */
	TDBp_PhInquire,             /* "inquire about a key value in" */
	TDBp_PhRescale,             /* "time stream rescale" */
	TDBp_PhDerivative,          /* "unable to inquire derivative" */
	TDBp_PhDerivNonSpatial,     /* "compute derivative to a non-spatial" */
	TDBp_PhMoveKey,             /* "move a key onto an already existing" */
	TDBp_PhChange,              /* "change" (settings of a stream) */
	TDBp_PhConvertDim,          /* "convert the dimensions of" */
	TDBp_PhCopyKey,             /* "copy a key value of" */
	TDBp_PhExpression,          /* "set the expression of" */
	TDBp_PhUpdate,              /* "update" */
	TDBp_PhIterate,             /* "iterate over" */
	TDBp_PhSpatial,             /* "use the path of" */
	TDBp_StrCount
};

/* Site numbers of TDB's location codes, (29 << 16) | site: 1..299 here, 300..599 for the value,
 * interpolation, update, tangent and path sources. */
enum {
	TDBp_SiteStrings = 1,
	TDBp_SiteCheck,
	TDBp_SiteNew = 3,           /* creation, also the allocation of a new stream */
	TDBp_SiteDispose,
	TDBp_SiteDuplicate,
	TDBp_SiteMerge,
	TDBp_SiteRescale,
	TDBp_SiteConvertDim,
	TDBp_SiteSetConstant,
	TDBp_SiteValueDesc,
	TDBp_SiteSettings,
	TDBp_SiteConvert,
	TDBp_SiteInsertKey,
	TDBp_SiteSetKey,
	TDBp_SiteGetKey,
	TDBp_SiteRemoveKey,
	TDBp_SiteKeyTime,
	TDBp_SiteCopyKey,
	TDBp_SiteCopyKeys,
	TDBp_SiteKeyFlags,
	TDBp_SiteKeySpFlags,
	TDBp_SiteFind,
	TDBp_SiteIterate,
	TDBp_SiteExpression,
	TDBp_SiteExprAlloc,
	TDBp_SiteWrite,
	TDBp_SiteRead,
	TDBp_SiteStreamId,
	TDBp_SiteCustomFile,
	TDBp_SiteTime
};

const char *TDBp_Str(int32_t index);

/* ---- reports ---------------------------------------------------------------------------------------
 * Each reports once with severity 8 at (29 << 16) | site and answers the code. */

/* code's message with the phrase phraseIndex in place of %s (2, 0x1D01..0x1D06, 0x1D0A), or the
 * fixed message of 0x1D10, 0x1D13, 0x1D15, or "unknown error (%ld)." for any other code. */
ErrCode TDBp_Report(int32_t site, ErrCode code, int32_t phraseIndex);
/* 0x1D07 "interpolation method not allowed for this stream (%d)." */
ErrCode TDBp_ReportInterp(int32_t site, int32_t interp);
/* 3, "time stream operation -- a bad parameter was passed." */
ErrCode TDBp_BadParam(int32_t site);
/* code with the English text of code appended to the text textIndex (e.g. "key data size
 * mismatch -- a bad parameter was passed."). */
ErrCode TDBp_ReportDetail(int32_t site, ErrCode code, int32_t textIndex);
/* 0x1D08 naming what (one of the file part texts), at the reading site. */
ErrCode TDBp_ReportFileInfo(int32_t whatIndex);
/* The fixed text textIndex with code (reported with severity 8 as it stands, no suffix). */
ErrCode TDBp_ReportText(int32_t site, ErrCode code, int32_t textIndex);

/* ---- checks ---------------------------------------------------------------------------------------- */

/* A null, dead or foreign handle: 3; a block too small for its header and built-in key, or a
 * magic other than TDB_STREAM_MAGIC: 2 "attempt to %s an internally damaged time stream."; a
 * keyed stream without its list (or a constant one with a list): 2 as well. */
ErrCode TDBp_Check(TDB_StreamHandle stream, int32_t site, int32_t phrase);
/* TDBp_Check, then 0x1D02 with phrase for a constant stream. */
ErrCode TDBp_CheckKeyed(TDB_StreamHandle stream, int32_t site, int32_t phrase);
/* TDBp_CheckKeyed, then 0x1D03 without keys and 10 ("time stream key index") for an index
 * outside the keys. */
ErrCode TDBp_CheckKey(TDB_StreamHandle stream, int32_t site, int32_t phrase, int32_t index);
/* TDBp_Check, then 0x1D0A with phrase unless the stream is spatial. */
ErrCode TDBp_CheckSpatial(TDB_StreamHandle stream, int32_t site, int32_t phrase);
/* 0x1D07 unless the interpolation mask allows interp (see TDB.h). */
ErrCode TDBp_CheckInterp(uint16_t mask, int32_t interp, int32_t site);
bool TDBp_InterpAllowed(uint16_t mask, int32_t interp);

/* ---- layout ----------------------------------------------------------------------------------------- */

inline TDB_Stream &TDBp_Rec(TDB_StreamHandle stream)
{
	return **stream;
}
inline bool TDBp_IsSpatial(const TDB_Stream &s)
{
	return (s.flags & TDB_StreamSpatial) != 0;
}
inline bool TDBp_IsConstant(const TDB_Stream &s)
{
	return (s.flags & TDB_StreamConstant) != 0;
}
inline bool TDBp_IsCustom(const TDB_Stream &s)
{
	return s.desc.customSize != 0;
}
/* Arrays of doubles in a key's data: 5 (temporal), 3 (spatial), 0 (custom). */
inline int32_t TDBp_ArrayCount(const TDB_Stream &s)
{
	return TDBp_IsCustom(s) ? 0 : TDBp_IsSpatial(s) ? 3 : 5;
}
/* Bytes of a key's data (TDB_GetKeyScalarDataSize). */
inline int32_t TDBp_DataSize(const TDB_Stream &s)
{
	return TDBp_IsCustom(s) ? s.desc.customSize : s.dimensions * 8 * TDBp_ArrayCount(s);
}
inline int32_t TDBp_SpatialSize(const TDB_Stream &s)
{
	return TDBp_IsSpatial(s) ? (int32_t)sizeof(TDB_SpatialBlock) : 0;
}
/* The memory size of a key record (list item size), rounded up to 8. */
inline int32_t TDBp_KeySize(const TDB_Stream &s)
{
	const int32_t raw = (int32_t)sizeof(TDB_KeyHead) + TDBp_SpatialSize(s) + TDBp_DataSize(s);
	return (raw + 7) & ~7;
}
/* The size of a stream block of this layout. */
inline int32_t TDBp_BlockSize(const TDB_Stream &s)
{
	return (int32_t)sizeof(TDB_Stream) + TDBp_KeySize(s);
}

/* The built-in key. It never owns an arc table: a key copied into it may carry its table's
 * reference, which stays the key's. */
inline TDB_KeyHead *TDBp_BuiltIn(TDB_Stream &s)
{
	return reinterpret_cast<TDB_KeyHead *>(reinterpret_cast<char *>(&s) + sizeof(TDB_Stream));
}
inline TDB_SpatialBlock *TDBp_SpatialOf(TDB_KeyHead *key)
{
	return reinterpret_cast<TDB_SpatialBlock *>(key + 1);
}
inline char *TDBp_DataOf(const TDB_Stream &s, TDB_KeyHead *key)
{
	return reinterpret_cast<char *>(key + 1) + TDBp_SpatialSize(s);
}
/* Array a (TDB_ArrayValues ...) of a key's doubles: dimensions entries. */
inline double *TDBp_Array(const TDB_Stream &s, TDB_KeyHead *key, int32_t a)
{
	return reinterpret_cast<double *>(TDBp_DataOf(s, key)) + (ptrdiff_t)a * s.dimensions;
}

/* The number of keys of a checked stream (0 for a constant stream). */
inline int32_t TDBp_NumKeys(const TDB_Stream &s)
{
	return s.keys ? (**s.keys).numItems : 0;
}
/* The address of key index (0 <= index < count) in the list of a checked stream. Valid until the
 * list or the stream block moves (any allocation). */
inline TDB_KeyHead *TDBp_Key(const TDB_Stream &s, int32_t index)
{
	char *items = reinterpret_cast<char *>(*s.keys) + sizeof(LIST_Header);
	return reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)index * (**s.keys).itemSize);
}

/* A new empty key list for keys of keySize bytes. */
ErrCode TDBp_NewKeyList(int32_t keySize, LIST_Handle *list);
/* Frees the arc tables of every key of list (spatial streams) and disposes of the list. */
ErrCode TDBp_DisposeKeyList(const TDB_Stream &s, LIST_Handle list);
/* A copy of a key list whose arc tables are not shared (they are dropped, to be rebuilt). */
ErrCode TDBp_DuplicateKeyList(const TDB_Stream &s, LIST_Handle list, LIST_Handle *copy);
/* Frees the arc table a key holds (spatial streams). */
void TDBp_FreeArcTable(const TDB_Stream &s, TDB_KeyHead *key);

/* Binary search: the index of the last key whose time is at or before time (-1 when none) and
 * whether it lies exactly at time (of the stream's keys, or of any list of key records). */
int32_t TDBp_FindIndex(const TDB_Stream &s, int32_t time, bool *exact);
int32_t TDBp_FindIndexIn(LIST_Handle keys, int32_t time, bool *exact);
/* The address of item index of a list of key records (see TDBp_Key). */
inline TDB_KeyHead *TDBp_KeyIn(LIST_Handle keys, int32_t index)
{
	char *items = reinterpret_cast<char *>(*keys) + sizeof(LIST_Header);
	return reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)index * (**keys).itemSize);
}

/* ---- times and values ------------------------------------------------------------------------------ */

/* The time in the stream's scale: *time converted (T_ShortConvTime; its failures are answered as
 * they come), or streamTime when time is null. A result of TDB_NO_TIME answers 0x1D06 with
 * phrase. */
ErrCode TDBp_StreamTime(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t site,
                        int32_t phrase, int32_t *out);

/* The byte size of one scalar of a numeric type (0 for a type outside 0..9). */
int32_t TDBp_ScalarSize(int32_t valueType);
/* Converts count scalars of the stream's representation (value) into doubles, and back. */
void TDBp_ToDoubles(const TDB_Stream &s, const void *value, int32_t count, double *out);
void TDBp_FromDoubles(const TDB_Stream &s, const double *in, int32_t count, void *value);
/* Stores the caller's value (dimensions scalars, or customSize bytes) into a key's values. */
void TDBp_ImportValue(const TDB_Stream &s, const void *value, TDB_KeyHead *key);
/* Hands out the first arrays arrays of a key's data in the caller's representation (custom data
 * through the stream's value function when set). */
ErrCode TDBp_ExportData(TDB_StreamHandle stream, TDB_KeyHead *key, int32_t arrays, void *value);

/* Switches the stream's description to 64-bit floats with the built-in conversion for the life of
 * the scope (the "F" operations); restores it after. A custom stream cannot be switched: ok() is
 * false and 0x1D15 has been reported. */
class TDBp_FloatScope {
public:
	TDBp_FloatScope(TDB_StreamHandle stream, int32_t site);
	~TDBp_FloatScope();
	TDBp_FloatScope(const TDBp_FloatScope &) = delete;
	TDBp_FloatScope &operator=(const TDBp_FloatScope &) = delete;
	ErrCode err() const { return err_; }

private:
	TDB_StreamHandle stream_;
	TDB_ValueDesc saved_ = {};
	TDB_CustomValueFunc savedFunc_ = nullptr;
	ErrCode err_ = 0;
};

/* The body of an "F" operation: checks the stream (reporting with phrase), then runs call with the
 * values exchanged as doubles. */
template <typename Call>
ErrCode TDBp_WithFloats(TDB_StreamHandle stream, int32_t site, int32_t phrase, Call call)
{
	if (ErrCode err = TDBp_Check(stream, site, phrase))
		return err;
	TDBp_FloatScope scope(stream, site);
	if (ErrCode err = scope.err())
		return err;
	return call();
}

/* ---- the cache and dirty ranges ---------------------------------------------------------------- */

/* Releases the built-in key's cached value of a keyed stream (the release function is called on a
 * cached value) and marks it invalid; constant streams keep their value. Also invalidates the
 * expression's cached value. */
void TDBp_ReleaseCache(TDB_StreamHandle stream);
/* Invalidates the expression's cached value (nothing without an expression). */
void TDBp_InvalidateExprCache(TDB_StreamHandle stream);

enum {
	TDBp_DirtyTemporal = 1,
	TDBp_DirtySpatial = 2,
	TDBp_DirtyBoth = 3
};
/* Merges [index - reach, index] (clipped to the keys) into the temporal and/or spatial dirty
 * range; in spatial streams the range first widens past floating keys in both directions to the
 * nearest fixed keys. Releases the cache. */
void TDBp_MarkDirty(TDB_StreamHandle stream, int32_t index, int32_t reach, int32_t which);
/* Keeps both dirty ranges on their keys when a key is inserted at (delta 1) or removed from
 * (delta -1) position. */
void TDBp_ShiftDirty(TDB_StreamHandle stream, int32_t position, int32_t delta);
/* Every key dirty in the given ranges. */
void TDBp_MarkAllDirty(TDB_StreamHandle stream, int32_t which);

/* ---- evaluators and expression hooks --------------------------------------------------------------- */

/* The evaluators installed at creation: non-spatial and spatial streams. */
ErrCode TDBp_TemporalEvaluator(TDB_StreamHandle stream, int32_t time, int32_t indexA);
ErrCode TDBp_SpatialEvaluator(TDB_StreamHandle stream, int32_t time, int32_t indexA);
/* The evaluator a stream of this layout gets: the custom description's function, the spatial or
 * the temporal evaluator. */
TDB_InterpFunc TDBp_EvaluatorFor(const TDB_Stream &s);

/* The process-wide expression hooks (null when not installed). */
TDB_ExpressionFunc TDBp_ExpressionCallback();
TDB_ExpressionTimestampFunc TDBp_TimestampCallback();

/* ---- files -------------------------------------------------------------------------------------------- */

/* What a 'tdb4' atom holds: the header fields (keys, expression and functions null), the built-in
 * key's head and spatial block, and what follows the header. */
struct TDBp_FileHeader {
	TDB_Stream rec;
	TDB_KeyHead builtIn;
	TDB_SpatialBlock builtInSpatial;
	bool hasList;
	bool hasExpr;
	uint32_t exprFlags;
};
/* The 'tdb4' bytes of a checked stream. */
void TDBp_PackHeader(TDB_StreamHandle stream, uint8_t out[TDB_FILE_HEADER_SIZE]);
/* Reads the first chunk inside the open chunk parent, which must be a 'tdb4' atom of 124 bytes
 * describing a stream (else 0x1D08: "unrecognized chunk ID", "header length", "header info"); a
 * non-null desc must match its value description, and its custom evaluator is taken. */
ErrCode TDBp_ReadHeader(SLU_File *file, const SLU_Cursor *parent, const TDB_ValueDesc *desc,
                        TDBp_FileHeader *header);
/* Writes the atom 'expr' of a stream with an expression. */
ErrCode TDBp_WriteExprText(TDB_StreamHandle stream, SLU_File *file);
/* Reads the atom 'expr' (required: 8449) among the siblings at the file position within parent
 * into a new handle (null for an empty text). */
ErrCode TDBp_ReadExprText(SLU_File *file, const SLU_Cursor *parent, Handle *text);
/* A new stream of header's description holding builtInData (data size bytes; may be null for
 * none), keys and the expression text; keys and text become the stream's, and are freed when it
 * cannot be made. */
ErrCode TDBp_AssembleStream(const TDBp_FileHeader &header, const void *builtInData, LIST_Handle keys,
                            Handle text, TDB_StreamHandle *stream);

#endif
