/*
 * TDB.h -- streams: animated properties and their keyframes.
 *
 * A stream is one animatable property: a vector of one or more numbers (its dimensions) that is
 * either constant or defined by keyframes at times. Each key carries its in and out interpolation,
 * its temporal ease (speed and influence on each side) and, in a spatial stream (a position-like
 * property), the tangents of the path the value moves along. An expression may override the
 * keyframes. Every layer property, effect parameter, mask shape parameter and audio level is a
 * stream.
 *
 * Memory. A stream is a handle (allocation name "time stream") holding the TDB_Stream header
 * followed by one built-in key; the keys live in a sorted list (LIST.h) referenced from the header.
 * For a constant stream the built-in key is the value; for a keyed stream it caches the last
 * evaluated time and value. Keep no pointer into the block or the key list across a call that may
 * allocate: both move.
 *
 * Times. Key times are signed 32-bit counts of 1/timeScale seconds. Every operation that takes a
 * time takes it twice: a T_Time pointer, or, when that pointer is null, a signed 32-bit time
 * already in the stream's scale. A time is converted with T_ShortConvTime (rounded to nearest,
 * halves up); a time that lands on TDB_NO_TIME cannot be stored and answers 0x1D06.
 *
 * Values. Keys always store 64-bit floats; the value description names the caller's
 * representation (TDB_ValueDesc), into and out of which values, speeds and tangents are converted.
 * A custom-valued stream (customSize > 0) stores customSize opaque bytes per key instead, copied as
 * they are (or handed to the stream's custom value function when reading them back).
 *
 * Results. Every operation returns an ErrCode and reports a failure once, with severity 8 at
 * (29 << 16) | site; "%s" is the operation's phrase ("insert a key value into", "get a key value
 * from", "remove a key value from", "alter a key value in", "duplicate", "merge", "write out",
 * "read in" ...):
 *   2       "attempt to %s an internally damaged time stream."  a handle whose magic is not
 *           TDB_STREAM_MAGIC (a disposed stream shows TDB_DISPOSED_MAGIC) or whose block is too
 *           small for its header; nothing is touched
 *   3       a null stream or another bad argument ("time stream operation -- a bad parameter was
 *           passed.", or the named detail)
 *   TDB_ErrKeyExists ... TDB_ErrCustom   the codes below, with the texts given there
 * Codes of the list, chunk, time and memory packages are answered as they come (they have reported
 * them). Outputs are neutral on failure (0, null, TDB_NO_INDEX, {TDB_NO_TIME, 0}); a failed
 * operation leaves the stream as it was.
 *
 * Files. A stream is written as LIST 'tdbs' { 'tdb4' (124-byte header), 'cdat' (constant value),
 * LIST 'list' (the key list, LIST.h), 'expr' (expression text) }, all big-endian; see the file
 * section below for the exact layout.
 */
#ifndef TDB_H
#define TDB_H

#include "LIST.h"
#include "SLU.h"
#include "T.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define TDB_MAJOR_VERSION 34
#define TDB_MINOR_VERSION 2

VT_EXPORT int32_t TDB_PkgObjectVersion(void);
/* Checks, on the first call, the packages TDB depends on; then compares TDB's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode TDB_CheckVersions(LocCode loc, int32_t expectedMajor);

/* TDB's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table TDBp_G_STRs;
VT_EXPORT extern const char *const TDBp_G_STRtab[];

/* ---- result codes ------------------------------------------------------------------------------ */

enum {
	TDB_ErrKeyExists = VT_PKG_ERR(VT_PkgTDB, 1),     /* 0x1D01 "attempt to %s time stream key value." */
	TDB_ErrConstant = VT_PKG_ERR(VT_PkgTDB, 2),      /* 0x1D02 "attempt to %s a constant time stream." */
	TDB_ErrNoKeys = VT_PKG_ERR(VT_PkgTDB, 3),        /* 0x1D03 "attempt to %s a time stream with no key values." */
	TDB_ErrTimeScale = VT_PKG_ERR(VT_PkgTDB, 4),     /* 0x1D04 "invalid time scale in %s." */
	TDB_ErrTimeOverflow = VT_PKG_ERR(VT_PkgTDB, 5),  /* 0x1D05 "%s caused time value overflow." */
	TDB_ErrTimeNotRepresentable = VT_PKG_ERR(VT_PkgTDB, 6), /* 0x1D06 "attempt to %s a time stream at a
	                                                  * time position not representable in the stream time scale." */
	TDB_ErrInterp = VT_PKG_ERR(VT_PkgTDB, 7),        /* 0x1D07 "interpolation method not allowed for this stream (%d)." */
	TDB_ErrFileInfo = VT_PKG_ERR(VT_PkgTDB, 8),      /* 0x1D08 "invalid time stream information in file (%s)." */
	TDB_ErrValueType = VT_PKG_ERR(VT_PkgTDB, 9),     /* 0x1D09 a value type of 10 or more ("unknown error (7433).") */
	TDB_ErrNotSpatial = VT_PKG_ERR(VT_PkgTDB, 10),   /* 0x1D0A "attempt to %s a non-spatial stream." */
	TDB_ErrArcLength2D = VT_PKG_ERR(VT_PkgTDB, 0x10), /* 0x1D10 "only 2d spatial streams allow arc-length interpolation" */
	TDB_ErrNot2DOr3D = VT_PKG_ERR(VT_PkgTDB, 0x13),  /* 0x1D13 "only 2d or 3d spatial streams are allowed for this operation." */
	TDB_ErrExprDeclined = VT_PKG_ERR(VT_PkgTDB, 0x14), /* 0x1D14 never reported: the expression does not
	                                                  * apply, evaluation falls back to the keyframes */
	TDB_ErrCustom = VT_PKG_ERR(VT_PkgTDB, 0x15)      /* 0x1D15 "custom streams are not allowed for this operation." */
};

/* ---- constants ----------------------------------------------------------------------------------- */

#define TDB_STREAM_MAGIC 0xDB99u    /* a valid stream */
#define TDB_DISPOSED_MAGIC 0xDB66u  /* written just before a stream's block is freed */

#define TDB_NO_TIME ((int32_t)0x80000000)   /* no time: no key, nothing cached, no value */
#define TDB_NO_INDEX ((int32_t)0x80000000)  /* no key index (searches that find nothing) */
#define TDB_DIRTY_NONE ((int32_t)0x80000000) /* an empty dirty range */

/* The linear-side handle fraction and the automatic influence: 1/6 rounded to 11 places. */
#define TDB_AUTO_INFLUENCE 0.16666666667
/* Spatial accuracy of a new spatial stream (stored squared: 0.0001). */
#define TDB_DEFAULT_SPATIAL_ACCURACY 0.01
/* Two spatial key values closer than this in every dimension coincide. */
#define TDB_COINCIDENCE_EPSILON 1e-12
/* Handles set through TDB_SetKeyTangentsF never have an influence below this. */
#define TDB_MIN_HANDLE_INFLUENCE 0.0001

/* Stream flags (TDB_Stream.flags). */
enum {
	TDB_StreamConstant = 1,       /* not time-varying: no key list, the value is the built-in key */
	TDB_StreamSpatial = 2,        /* keys carry spatial tangents and one common temporal ease */
	TDB_StreamNonDecreasing = 4,  /* with spatial: the distance along the path never decreases */
	TDB_StreamArcLength = 8       /* spatial motion parametrised by arc length (2-D only) */
};

/* Interpolation types (in and out interpolation of a key). A stream's interpolation mask allows
 * type k (1..15) with bit k - 1; bit 15 allows every negative type; 0 and types above 15 are never
 * allowed on a key. */
enum {
	TDB_InterpNone = 0,
	TDB_InterpLinear = 1,
	TDB_InterpBezier = 2,
	TDB_InterpHold = 3
};
#define TDB_IMASK_NEGATIVE 0x8000u
/* The default spatial interpolation of a stream whose path is made of Bezier segments; any other
 * value means a straight path. */
#define TDB_SPATIAL_BEZIER_PATH TDB_InterpHold

/* Temporal key flags (TDB_KeyHead.flags). */
enum {
	TDB_KeySpatial = 1,      /* the key carries the spatial block (every key of a spatial stream) */
	TDB_KeyUserSpatial2 = 2, /* spatial tangents set by hand (TDB_SetKeySpaceTangents, TDB_DirectManipArc) */
	TDB_KeyUserSpatial4 = 4, /* kept for the caller. With 2 or 4 set, automatic spatial tangents apply
	                          * only to keys that are spatially modifiable (see TDB_UpdateStream) */
	TDB_KeyContinuous = 8,   /* in and out temporal tangents kept equal */
	TDB_KeyModifiable = 16,  /* temporal tangents recomputed automatically */
	TDB_KeyFloat = 32        /* roving: in a spatial stream the time follows from a constant speed */
};

/* Spatial key flags (TDB_SpatialBlock.spFlags). */
enum {
	TDB_SpKeyContinuous = 1,  /* in and out spatial tangents kept opposite */
	TDB_SpKeyModifiable = 2   /* spatial tangents recomputed automatically */
};

/* Value types of a numeric description and how each converts to a 64-bit float. */
enum {
	TDB_TypeS8 = 0,        /* signed 8-bit, as is */
	TDB_TypeU8 = 1,        /* unsigned 8-bit */
	TDB_TypeS16 = 2,
	TDB_TypeU16 = 3,
	TDB_TypeS32 = 4,
	TDB_TypeU32 = 5,
	TDB_TypeFixed = 6,     /* signed 16.16 fixed, divided by 65536 */
	TDB_TypeUFixed = 7,    /* unsigned 16.16 fixed, divided by 65536 */
	TDB_TypeFloat = 8,     /* 32-bit float */
	TDB_TypeDouble = 9,    /* 64-bit float */
	TDB_TypeCount = 10
};

/* Search flags of TDB_FindKeyTime. */
enum {
	TDB_FindPrevious = 1,    /* the key before (else the key after) */
	TDB_FindExact = 0x1000   /* a key exactly at the time is the answer */
};

/* Evaluation flags of TDB_GetValuePlus and TDB_GetValuesPlus. */
enum {
	TDB_EvalNoExpression = 1, /* keyframes only: the expression is skipped */
	TDB_EvalKeysOnly = 2      /* a value only where a key lies exactly at the time */
};

/* Expression flags (TDB_ExprInfo.flags). */
enum {
	TDB_ExprDisabled = 1
};

/* ---- records ------------------------------------------------------------------------------------- */

typedef struct TDB_Stream **TDB_StreamHandle;

/* Interpolates between key indexA and the key after it at time (in the stream's scale), writing the
 * result into the stream's built-in key (values; for a spatial stream the path parameter right
 * after them). The stream block is locked while it runs; it must not insert or remove keys. */
typedef ErrCode (*TDB_InterpFunc)(TDB_StreamHandle stream, int32_t time, int32_t indexA);
/* Converts a key's stored data (data size bytes) into the caller's representation at value. */
typedef ErrCode (*TDB_CustomValueFunc)(TDB_StreamHandle stream, const void *keyData, void *value);
/* Releases what the built-in key's cached data holds (called when the cache is invalidated). */
typedef ErrCode (*TDB_CustomReleaseFunc)(TDB_StreamHandle stream, void *keyData);

/* The caller's representation of a value. 12 bytes in a 32-bit build. */
typedef struct TDB_ValueDesc {
	uint16_t customSize;     /* 0 for the numeric types; else the byte size of one custom value */
	uint16_t scalarSize;     /* 1, 2, 4 or 8, from the value type (0 for custom values) */
	uint8_t valueType;       /* TDB_TypeS8 .. TDB_TypeDouble; ignored for custom values */
	uint8_t reserved[3];     /* zero */
	TDB_InterpFunc customFuncs; /* custom values: the evaluator to use (null: only key values and
	                             * holds; between other keys "no custom interp function specified") */
} TDB_ValueDesc;

/* The numeric description of a value type (scalar size taken from the type). */
VT_EXPORT ErrCode TDB_MakeValueDesc(int32_t valueType, TDB_ValueDesc *desc);

/* The head of a key record (also of the built-in key). 8 bytes. */
typedef struct TDB_KeyHead {
	int32_t time;            /* in 1/timeScale seconds; TDB_NO_TIME = none */
	int8_t inInterp;         /* TDB_InterpLinear ... */
	int8_t outInterp;
	uint16_t flags;          /* TDB_KeySpatial ... */
} TDB_KeyHead;

/* The spatial block that follows the head in every key of a spatial stream (48 bytes in a 32-bit
 * build). Speeds are distances along the path per second, influences fractions 0..1 of the
 * neighbouring interval. */
typedef struct TDB_SpatialBlock {
	uint32_t spFlags;        /* TDB_SpKeyContinuous, TDB_SpKeyModifiable */
	LIST_Handle arcTable;    /* arc-length table of the segment from this key (BEZ.h), or null;
	                          * owned by the key, never meaningful in files */
	double segmentLength;    /* distance along the path to the next key (0 at the last key) */
	double inSpeed;
	double inInfluence;
	double outSpeed;
	double outInfluence;
} TDB_SpatialBlock;

/* Data of a key, after the head (and the spatial block): for a non-spatial stream of n dimensions
 * five arrays of n doubles -- values, in speeds, in influences, out speeds, out influences (40 n
 * bytes); for a spatial stream three arrays -- values, in tangents, out tangents (24 n bytes;
 * tangents are offsets from the value); for a custom stream customSize bytes. */
enum {
	TDB_ArrayValues = 0,
	TDB_ArrayInSpeeds = 1,       /* spatial: in tangents */
	TDB_ArrayInInfluences = 2,   /* spatial: out tangents */
	TDB_ArrayOutSpeeds = 3,
	TDB_ArrayOutInfluences = 4
};
#define TDB_ARRAY_IN_TANGENTS 1
#define TDB_ARRAY_OUT_TANGENTS 2

/* The stream header; the built-in key follows it in the same block. Offsets of a 32-bit build. */
typedef struct TDB_Stream {
	uint16_t magic;              /*   0 TDB_STREAM_MAGIC */
	int16_t dimensions;          /*   2 */
	uint16_t flags;              /*   4 TDB_StreamConstant ... */
	int16_t spInterp;            /*   6 default spatial interpolation */
	uint16_t spIMask;            /*   8 spatial interpolation mask */
	uint16_t iMask;              /*  10 interpolation mask */
	uint32_t timeScale;          /*  12 */
	double accuracySq;           /*  16 squared spatial accuracy */
	double multipliers[4];       /*  24 spatial streams: dimension d is scaled by multipliers[d % 4] */
	TDB_ValueDesc desc;          /*  56 */
	TDB_InterpFunc evaluator;    /*  68 */
	TDB_CustomValueFunc valueFunc;     /* 72 null: the built-in conversion */
	TDB_CustomReleaseFunc releaseFunc; /* 76 */
	LIST_Handle keys;            /*  80 the key list, sorted by time; null for constant streams */
	int32_t tempDirtyFirst;      /*  84 keys whose temporal tangents need recomputing */
	int32_t tempDirtyLast;       /*  88 (TDB_DIRTY_NONE: none) */
	int32_t spDirtyFirst;        /*  92 the same for spatial tangents and segment lengths */
	int32_t spDirtyLast;         /*  96 */
	struct TDB_ExprInfo **exprInfo; /* 100 the expression, or null */
	/* 104: the built-in key */
} TDB_Stream;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(TDB_ValueDesc) == 12, "value description");
static_assert(sizeof(TDB_KeyHead) == 8, "key head");
static_assert(sizeof(TDB_SpatialBlock) == 48, "spatial block");
static_assert(sizeof(TDB_Stream) == 104, "stream header");
static_assert(offsetof(TDB_Stream, desc) == 56, "stream header");
static_assert(offsetof(TDB_Stream, exprInfo) == 100, "stream header");
#endif

/* The expression info block (allocation name "Expression info block", 64 bytes in a 32-bit
 * build). */
typedef struct TDB_ExprInfo {
	Handle text;             /* the expression text (no terminator needed), owned by the stream */
	Handle errorMessage;     /* the last error message, or null; owned by the stream */
	uint32_t flags;          /* TDB_ExprDisabled */
	int32_t refcon1;
	int32_t refcon2;
	double value[4];         /* the cached value, one double per dimension */
	T_Time valueTime;        /* the time of the cached value; scale 0 = nothing cached */
	uint32_t valueStamp;     /* the timestamp of the cached value */
} TDB_ExprInfo;
typedef TDB_ExprInfo **TDB_ExprInfoHandle;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(TDB_ExprInfo) == 64, "expression info block");
#endif

/* Bytes of a key's data: the custom size, else dimensions * 24 (spatial) or * 40. A null
 * description or a dimension count below 1 answers 3 and 0. */
VT_EXPORT ErrCode TDB_GetKeyScalarDataSize(const TDB_ValueDesc *desc, int32_t spatial,
                                           int32_t dimensions, int32_t *size);

/* Converts dimensions scalars of valueType between the caller's representation and doubles.
 * From doubles, integer and fixed types are rounded to nearest (halves away from zero) and clamped
 * to the type's range, NaN giving 0. A type outside 0..9: 0x1D09; null pointers: 3. */
VT_EXPORT ErrCode TDB_ConvertItemToFloat(int32_t dimensions, int32_t valueType, const void *source,
                                         double *destination);
VT_EXPORT ErrCode TDB_ConvertItemFromFloat(int32_t dimensions, int32_t valueType, const double *source,
                                           void *destination);

/* ---- creation and disposal ----------------------------------------------------------------------- */

/* A new stream without a value. dimensions 1..32767; timeScale above 0 (else 0x1D04 "invalid time
 * scale in create."); a spatial stream with more than 4 dimensions still works but its
 * multipliers repeat every 4. desc null means 64-bit floats; a numeric type of 10 or more: 0x1D09.
 * The stream starts with spatial interpolation TDB_SPATIAL_BEZIER_PATH when the spatial mask
 * allows it (else linear), accuracy 0.01 (spatial) or 0, multipliers 1, an empty key list (none
 * for a constant stream), no dirty range, no expression. Missing TDB strings report "no strings for
 * pkg #29!" (0x1C01). *stream null on failure. */
VT_EXPORT ErrCode TDB_NewStream(int32_t dimensions, uint32_t timeScale, int32_t constant,
                                int32_t spatial, uint16_t iMask, uint16_t spIMask,
                                const TDB_ValueDesc *desc, TDB_StreamHandle *stream);
/* Frees the key list (with every arc table), the expression (text and message) and releases the
 * cached value, then marks the block TDB_DISPOSED_MAGIC and frees it. A null stream: 0. */
VT_EXPORT ErrCode TDB_DisposeStream(TDB_StreamHandle stream);
/* An independent copy: header, built-in key, keys and expression (arc tables are rebuilt when next
 * needed; the cached value is not copied). *copy null on failure ("duplicate"). */
VT_EXPORT ErrCode TDB_DuplicateStream(TDB_StreamHandle stream, TDB_StreamHandle *copy);
/* The same as TDB_DuplicateStream. */
VT_EXPORT ErrCode TDB_CloneStream(TDB_StreamHandle stream, TDB_StreamHandle *copy);
/* Inserts a copy of every key of source into destination (both keyed, with the same key layout --
 * dimensions, spatial flag and value description -- else "key data size mismatch", 3); a source
 * key replaces a destination key at the same time. Both constant: source's value replaces
 * destination's. A constant and a keyed stream: 0x1D02 ("merge"). Nothing changes on failure. */
VT_EXPORT ErrCode TDB_MergeStream(TDB_StreamHandle destination, TDB_StreamHandle source);

/* Techniques of TDB_RescaleStream. */
enum {
	TDB_RescaleRound = 0   /* every key time rounded to the nearest unit of the new scale */
};
/* Releases the cached value and converts every key time to newScale (T_ShortConvTime). When a key
 * lands on the same time as the key before it, the one of the two whose converted time lies
 * farther from its exact time is removed (the later one on a tie). newScale 0: 0x1D04 ("time
 * stream rescale"); another technique: 3 ("invalid time stream rescaling technique"); a time that
 * no longer fits: 0x1D05. Nothing changes on failure. */
VT_EXPORT ErrCode TDB_RescaleStream(TDB_StreamHandle stream, uint32_t newScale, int32_t technique);
/* Changes the dimension count (1..32767) of a numeric stream: added dimensions get value 0, speed
 * 0 and the automatic influence (or zero tangents); removed ones are dropped. The built-in key and
 * every key are converted, the cache released and every key marked dirty. An arc-length stream
 * can only stay 2-D (0x1D10); custom streams: 0x1D15. */
VT_EXPORT ErrCode TDB_ConvertStreamDim(TDB_StreamHandle stream, int32_t dimensions);

/* ---- stream settings ----------------------------------------------------------------------------- */

/* Turning constant on disposes of the key list (and arc tables) and clears both dirty ranges; with
 * keepValue the value becomes the one last evaluated (the cache), else the first key's, else none;
 * without it the stream has no value. Turning it off makes an empty key list; with keepValue and a
 * value present, the value becomes the first key, at time 0. Setting the flag it already has does
 * nothing. */
VT_EXPORT ErrCode TDB_SetConstant(TDB_StreamHandle stream, int32_t constant, int32_t keepValue);
/* Stores a new description (desc may be null: only the old one is answered) and answers the
 * previous one through oldDesc (may be null). A numeric type of 10 or more: 0x1D09. The key data
 * size may not change on a stream that has keys or a value ("key data size mismatch", 3). */
VT_EXPORT ErrCode TDB_SetValueDescription(TDB_StreamHandle stream, const TDB_ValueDesc *desc,
                                          TDB_ValueDesc *oldDesc);
/* The custom value and release functions (either may be null). */
VT_EXPORT ErrCode TDB_SetCustomFuncs(TDB_StreamHandle stream, TDB_CustomValueFunc valueFunc,
                                     TDB_CustomReleaseFunc releaseFunc);
/* The interpolation mask and the spatial interpolation mask (existing keys are kept as they are). */
VT_EXPORT ErrCode TDB_SetStreamIMask(TDB_StreamHandle stream, uint16_t mask);
VT_EXPORT ErrCode TDB_SetStreamSpIMask(TDB_StreamHandle stream, uint16_t mask);
/* The default spatial interpolation, validated against the spatial mask (0x1D07). Marks every key
 * spatially dirty. */
VT_EXPORT ErrCode TDB_SetStreamSpInterp(TDB_StreamHandle stream, int32_t interp);
/* Arc-length parametrisation on or off: non-spatial streams 0x1D0A ("stream isn't spatial"),
 * streams that are not 2-D 0x1D10. Marks every key spatially dirty. */
VT_EXPORT ErrCode TDB_SetStreamSParametrize(TDB_StreamHandle stream, int32_t on);
/* Stores the square of *accuracy (may be null: only answers) and answers the square root of the
 * previously stored value through oldAccuracy (may be null). A negative or NaN accuracy: 3. */
VT_EXPORT ErrCode TDB_SetStreamAccuracy(TDB_StreamHandle stream, const double *accuracy,
                                        double *oldAccuracy);
/* Stores four multipliers (may be null) and answers the previous four (may be null); a change
 * marks every key dirty in both ranges. Non-spatial streams: 0x1D0A. */
VT_EXPORT ErrCode TDB_SetStreamMultiplier(TDB_StreamHandle stream, const double multipliers[4],
                                          double oldMultipliers[4]);

/* ---- keys -----------------------------------------------------------------------------------------
 * Key indices count from 0 in time order. An index outside the keys answers 10 ("time stream key
 * index -- out of range."). Value data is in the caller's representation: dimensions scalars of the
 * description's type (or customSize bytes). */

/* Inserts a key with value (dimensions scalars) at time. A key already there is overwritten as
 * TDB_SetKey does when replace is set, else 0x1D01 ("overwrite an already existing"). Both
 * interpolations must be allowed by the mask (0x1D07). The new key is modifiable (and, spatially,
 * spatially modifiable), with speed 0 and the automatic influence until its tangents are
 * computed; its neighbourhood is marked dirty and the stream updated (TDB_UpdateStream).
 * A constant stream stores the value in the built-in key (time 0); replacing an existing value
 * needs replace. */
VT_EXPORT ErrCode TDB_InsertKey(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                int32_t replace, const void *value, int32_t inInterp,
                                int32_t outInterp);
/* Overwrites the value and the interpolations of key index (keeps its time, tangents and flags),
 * marks its neighbourhood dirty and updates. A constant stream: the built-in key (index ignored). */
VT_EXPORT ErrCode TDB_SetKey(TDB_StreamHandle stream, int32_t index, const void *value,
                             int32_t inInterp, int32_t outInterp);
/* Reads key index: for a constant stream (index ignored) the values only; for a keyed stream the
 * whole data converted -- values, in speeds, in influences, out speeds, out influences (5 n
 * scalars), or values, in tangents, out tangents for a spatial stream (3 n scalars); custom
 * streams: customSize bytes (through the custom value function when one is set). value, inInterp
 * and outInterp may each be null. No value or no keys: 0x1D03 ("get a key value from"). */
VT_EXPORT ErrCode TDB_GetKey(TDB_StreamHandle stream, int32_t index, void *value, int32_t *inInterp,
                             int32_t *outInterp);
/* The same exchanging doubles whatever the stream's value type (custom streams: 0x1D15). */
VT_EXPORT ErrCode TDB_InsertKeyF(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                 int32_t replace, const double *value, int32_t inInterp,
                                 int32_t outInterp);
VT_EXPORT ErrCode TDB_SetKeyF(TDB_StreamHandle stream, int32_t index, const double *value,
                              int32_t inInterp, int32_t outInterp);
VT_EXPORT ErrCode TDB_GetKeyF(TDB_StreamHandle stream, int32_t index, double *value, int32_t *inInterp,
                              int32_t *outInterp);
/* Removes key index (its arc table freed); its neighbours are marked dirty. Constant streams:
 * 0x1D02. */
VT_EXPORT ErrCode TDB_RemoveKey(TDB_StreamHandle stream, int32_t index);
/* Moves key index to a new time, keeping the list sorted; *newIndex (may be null) receives its
 * index there. Another key at that time: 0x1D01 ("move a key onto an already existing"). The old
 * and the new neighbourhoods are marked dirty. */
VT_EXPORT ErrCode TDB_SetKeyTime(TDB_StreamHandle stream, int32_t index, const T_Time *time,
                                 int32_t streamTime, int32_t *newIndex);
/* Copies everything of source's key sourceIndex but its time (value, tangents, interpolations,
 * flags) onto destination's key destinationIndex (the same stream is allowed). Different key
 * layouts: "key data size mismatch", 3. */
VT_EXPORT ErrCode TDB_CopyKey(TDB_StreamHandle source, int32_t sourceIndex,
                              TDB_StreamHandle destination, int32_t destinationIndex);
/* Inserts copies of source's keys first .. first + count - 1 into destination, each at its time
 * converted to destination's scale plus offset (may be null: 0). A destination key at a target
 * time is replaced when replace is set, else 0x1D01 and nothing is inserted. Different key
 * layouts: "key data size mismatch", 3. Two source keys landing on one time: the later wins. */
VT_EXPORT ErrCode TDB_CopyKeys(TDB_StreamHandle source, int32_t first, int32_t count,
                               TDB_StreamHandle destination, const T_Time *offset, int32_t replace);

/* Temporal key flags: bits under mask are replaced by bits. Changing 8, 16 or 32 marks the key's
 * neighbourhood dirty. Bit 32 (float) only acts in spatial streams, where setting it on the first or
 * the last key is ignored and clearing it keeps the time the key roved to (the stream is updated
 * first). TDB_KeySpatial cannot be changed. Constant streams: 0x1D02. */
VT_EXPORT ErrCode TDB_GetKeyFlags(TDB_StreamHandle stream, int32_t index, uint16_t *flags);
VT_EXPORT ErrCode TDB_SetKeyFlags(TDB_StreamHandle stream, int32_t index, uint16_t mask, uint16_t bits);
VT_EXPORT ErrCode TDB_SetKeyContinuous(TDB_StreamHandle stream, int32_t on, int32_t index);
VT_EXPORT ErrCode TDB_SetKeyModifiable(TDB_StreamHandle stream, int32_t on, int32_t index);
VT_EXPORT ErrCode TDB_SetKeyFloat(TDB_StreamHandle stream, int32_t on, int32_t index);
/* Spatial key flags (for a constant stream: the built-in key's). Changing 1 or 2 marks the spatial
 * range dirty. Non-spatial streams: 0x1D0A. */
VT_EXPORT ErrCode TDB_GetKeySpFlags(TDB_StreamHandle stream, int32_t index, uint32_t *flags);
VT_EXPORT ErrCode TDB_SetKeySpFlags(TDB_StreamHandle stream, int32_t index, uint32_t mask, uint32_t bits);
VT_EXPORT ErrCode TDB_SetKeySpContinuous(TDB_StreamHandle stream, int32_t on, int32_t index);
VT_EXPORT ErrCode TDB_SetKeySpModifiable(TDB_StreamHandle stream, int32_t on, int32_t index);

/* ---- searching ------------------------------------------------------------------------------------ */

/* Binary search of the keys at time. On an exact hit the answer is that key with TDB_FindExact,
 * else the key before (TDB_FindPrevious) or after it; on a miss the key before (TDB_FindPrevious)
 * or after the time. *found 1 and the key's index and time, or *found 0, index TDB_NO_INDEX and
 * time {TDB_NO_TIME, 0} (outputs may be null). The key time is in the stream's scale. Constant
 * streams: 0x1D02 ("inquire about a key value in"). */
VT_EXPORT ErrCode TDB_FindKeyTime(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                  int32_t searchFlags, int32_t *found, int32_t *index, T_Time *keyTime);
/* The key nearest to time (the earlier on a tie); no keys: *found 0 as above. */
VT_EXPORT ErrCode TDB_FindNearestKeyTime(TDB_StreamHandle stream, const T_Time *time,
                                         int32_t streamTime, int32_t *found, int32_t *index,
                                         T_Time *keyTime);
/* The index of the last key at or before time (-1 before the first key or without keys); *exact
 * (may be null) 1 when a key lies exactly at the time. */
VT_EXPORT ErrCode TDB_TimeToIndex(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                  int32_t *index, int32_t *exact);
/* The time of key index, in the stream's scale. */
VT_EXPORT ErrCode TDB_IndexToTime(TDB_StreamHandle stream, int32_t index, T_Time *time);
/* The index of the key exactly at time, or TDB_NO_INDEX (and 0) when none. */
VT_EXPORT ErrCode TDB_GetKeyIndex(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                  int32_t *index);
/* The number of keys (0 for a constant stream). */
VT_EXPORT ErrCode TDB_GetNumKeys(TDB_StreamHandle stream, int32_t *count);

/* ---- iteration ------------------------------------------------------------------------------------ */

/* Called per key with its index and time (stream scale); a non-zero answer stops the walk and is
 * answered. The visitor may change keys but must not insert or remove any: the walk stops (3) when
 * the key count changes under it. */
typedef ErrCode (*TDB_KeyVisitFunc)(void *refcon, TDB_StreamHandle stream, int32_t index,
                                    int32_t keyTime);
/* Visits the keys whose times lie in [start, start + duration] (a negative duration spans
 * backwards), in time order. Constant streams visit nothing. */
VT_EXPORT ErrCode TDB_ForRange(TDB_StreamHandle stream, const T_Time *start, const T_Time *duration,
                               TDB_KeyVisitFunc visit, void *refcon);
/* Visits the keys first .. last (clipped to the keys; last -1 means the last key). */
VT_EXPORT ErrCode TDB_ForIndexRange(TDB_StreamHandle stream, int32_t first, int32_t last,
                                    TDB_KeyVisitFunc visit, void *refcon);

/* ---- values (keyframe interpolation) ---------------------------------------------------------------
 * value receives the value at the time in the caller's representation (dimensions scalars, or
 * customSize bytes; zeros on failure); *isKey (may be null) is 1 when a key lies exactly at the
 * time. No value: 0x1D03 ("get a value from"). A stream whose evaluator is missing reports "no
 * custom interp function specified" (3) before failing, only where it would be needed.
 *
 * Evaluation is exact at the stream's time units: the time is first converted to the stream's
 * scale. A dirty stream is updated first (TDB_UpdateStream). Before the first key the value is the
 * first key's, after the last the last key's; a hold (A's out or B's in interpolation 3) keeps A's
 * value up to B. Linear/linear segments interpolate in time units; any other pair of linear and
 * Bezier sides follows the (seconds, value) cubic of A's out and B's in speed and influence (a
 * linear side puts its handle a sixth of the way along the chord); other interpolation types give
 * A's value. The built-in key caches the last time evaluated: asking again for that time copies the
 * cached value out, without a search (a custom value that stands at a key is read from the key
 * and not cached, since the release function would otherwise free the key's data).
 *
 * Spatial streams move along the path. The run from the last fixed key A at or before the time to
 * the next fixed key B covers the roving keys between them; the distance s along it follows the
 * (seconds, distance) ease of A's out and B's in speed and influence, made non-decreasing, and is
 * walked over the segments of the run -- on a straight path as on a Bezier path, so that a roving
 * key's position is passed through. Within the segment reached, the parameter is s / the segment's
 * length (0 for a segment of no length), or, in arc-length mode on a Bezier path, the parameter of
 * s in the segment's arc table. Bezier paths and arc-length mode need 2 or 3 dimensions (0x1D13).
 * The parameter is also left right after the values in the built-in key.
 *
 * The expression step (unless TDB_EvalNoExpression, with a value wanted and a callback installed,
 * the expression not disabled; numeric streams of at most 4 dimensions): the timestamp callback's
 * failure is answered; the cached expression value is used when it is for the same time and its
 * stamp is not older than a non-zero current stamp; otherwise the callback fills a buffer that is
 * then stored in the info block (if the expression still exists) with the time and stamp. The
 * callback's TDB_ErrExprDeclined falls back to the keyframes; any other failure is answered. */

/* The expression step first (unless flags has TDB_EvalNoExpression), then the keyframes. flags:
 * TDB_EvalNoExpression, TDB_EvalKeysOnly (value only where a key lies; elsewhere the value is left
 * alone and *isKey 0). */
VT_EXPORT ErrCode TDB_GetValuePlus(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                   int32_t flags, void *value, int32_t *isKey);
VT_EXPORT ErrCode TDB_GetValue(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                               void *value, int32_t *isKey);
/* The same in doubles (custom streams: 0x1D15). */
VT_EXPORT ErrCode TDB_GetValueFPlus(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                    int32_t flags, double *value, int32_t *isKey);
VT_EXPORT ErrCode TDB_GetValueF(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                double *value, int32_t *isKey);
/* Values at start, start + step, start + 2 step ... (count of them, count >= 0; the time advanced
 * with TDB_AddTime), one after another in buffer, or, with a null buffer, in a new handle
 * (allocation name "multiple value interpolation array") answered through *values (freed again on
 * failure). Neither buffer nor values: 3. */
VT_EXPORT ErrCode TDB_GetValuesPlus(TDB_StreamHandle stream, const T_Time *start, const T_Time *step,
                                    int32_t count, int32_t flags, void *buffer, Handle *values);
VT_EXPORT ErrCode TDB_GetValues(TDB_StreamHandle stream, const T_Time *start, const T_Time *step,
                                int32_t count, void *buffer, Handle *values);
VT_EXPORT ErrCode TDB_GetValuesFPlus(TDB_StreamHandle stream, const T_Time *start, const T_Time *step,
                                     int32_t count, int32_t flags, double *buffer, Handle *values);
VT_EXPORT ErrCode TDB_GetValuesF(TDB_StreamHandle stream, const T_Time *start, const T_Time *step,
                                 int32_t count, double *buffer, Handle *values);
/* Releases what a value obtained from a custom stream holds (the stream's release function);
 * nothing for numeric streams. */
VT_EXPORT ErrCode TDB_DisposeValue(TDB_StreamHandle stream, void *value);
/* out = a + b, exactly, in a's scale when b converts to it exactly, else as T_AddTime gives it; a
 * sum that no longer fits 32 bits: 0x1D05. */
VT_EXPORT ErrCode TDB_AddTime(const T_Time *a, const T_Time *b, T_Time *out);

/* ---- derivatives and the path ------------------------------------------------------------------- */

/* The temporal derivative at a time: dimensions doubles, value units per second ("unable to
 * inquire derivative" for a null output; custom streams 0x1D15). The derivative is taken on the
 * segment that starts at or before the time (from the right at a key); it is 0 before the first
 * key, at and after the last, in holds and on a constant stream. On a path it is the direction of
 * the path per unit of distance times the speed along it. */
VT_EXPORT ErrCode TDB_GetDeriv(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                               double *deriv);
/* Derivatives at start, start + step ... (count * dimensions doubles; all zero on failure). */
VT_EXPORT ErrCode TDB_GetDerivs(TDB_StreamHandle stream, const T_Time *start, const T_Time *step,
                                int32_t count, double *derivs);
/* The direction of the path at a time: dimensions doubles of unit length (zero where the path has
 * no direction). Where a handle lies on its key the direction is the one the curve leaves or
 * reaches the key in (toward the other handle, else along the chord); before the first key it is
 * the path's start direction, after the last its end direction. Non-spatial streams: 0x1D0A
 * ("compute derivative to a non-spatial"). */
VT_EXPORT ErrCode TDB_GetSpaceTangent(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                      double *tangent);

/* ---- tangents --------------------------------------------------------------------------------------
 * Non-spatial streams: one speed and influence per dimension and side; spatial streams: one per
 * side. Speeds are value units (or path distance) per second; influences fractions 0..1. Setting
 * speeds or influences clears the key's modifiable flag (on spatial streams too, or the next update
 * would overwrite them); the temporal range around the key (and around the next key for the out
 * side) is marked dirty. in/out may be null (that side is left). NaN speeds, influences or handles:
 * 3. Custom streams: 0x1D15; constant streams: 0x1D02. Getters return the values after an update
 * of a dirty stream. */

/* Speeds in the caller's representation (spatial streams: one double per side). A continuous key
 * given one side receives the same on the other. With TDB_StreamNonDecreasing a negative spatial
 * speed is stored as 0. */
VT_EXPORT ErrCode TDB_SetKeyVelocity(TDB_StreamHandle stream, int32_t index, const void *inSpeeds,
                                     const void *outSpeeds);
VT_EXPORT ErrCode TDB_SetKeyVelocityF(TDB_StreamHandle stream, int32_t index, const double *inSpeeds,
                                      const double *outSpeeds);
VT_EXPORT ErrCode TDB_GetKeyVelocity(TDB_StreamHandle stream, int32_t index, void *inSpeeds,
                                     void *outSpeeds);
VT_EXPORT ErrCode TDB_GetKeyVelocityF(TDB_StreamHandle stream, int32_t index, double *inSpeeds,
                                      double *outSpeeds);
/* Influences clamped to [0, 1]. */
VT_EXPORT ErrCode TDB_SetKeyInfluence(TDB_StreamHandle stream, int32_t index, const double *inInfluences,
                                      const double *outInfluences);
VT_EXPORT ErrCode TDB_GetKeyInfluence(TDB_StreamHandle stream, int32_t index, double *inInfluences,
                                      double *outInfluences);
/* Handles as offsets from the key: x in seconds (in x above 0 is taken as 0, out x below 0 as 0),
 * y in value units; speed = y / x (0 when x is 0), influence = |x| / the segment's duration on
 * that side, clamped to [TDB_MIN_HANDLE_INFLUENCE, 1]. A side changes when both its x and y are
 * given; both null leaves it; one without the other: 3. Get answers the handles the same way
 * (x = -influence * duration before, influence * duration after; y = speed * x). */
VT_EXPORT ErrCode TDB_SetKeyTangentsF(TDB_StreamHandle stream, int32_t index, const double *inX,
                                      const double *inY, const double *outX, const double *outY);
VT_EXPORT ErrCode TDB_GetKeyTangentsF(TDB_StreamHandle stream, int32_t index, double *inX, double *inY,
                                      double *outX, double *outY);
/* The key's speeds and influences with each Bezier handle kept between the two keys' values: an
 * overshooting handle gets the speed that puts it on the nearer limit; *clamped (may be null) 1
 * when any side was limited. Only speeds change: influences are answered as stored. A side without
 * a neighbour is not limited. On a path the limits are the distances to the neighbouring keys.
 * Any output may be null. */
VT_EXPORT ErrCode TDB_GetClampedVelInflF(TDB_StreamHandle stream, int32_t index, double *inSpeeds,
                                         double *inInfluences, double *outSpeeds,
                                         double *outInfluences, int32_t *clamped);
/* Spatial tangents (offsets from the key's value, dimensions scalars per side; either may be
 * null). The tangents become the user's: the key stops being spatially modifiable and gets
 * TDB_KeyUserSpatial2, so updates leave them. A spatially continuous key given one side turns the
 * other to point against it, keeping its length. The segments around the key are marked dirty.
 * Non-spatial streams: 0x1D0A. */
VT_EXPORT ErrCode TDB_SetKeySpaceTangents(TDB_StreamHandle stream, int32_t index, const void *inTangent,
                                          const void *outTangent);
VT_EXPORT ErrCode TDB_SetKeySpaceTangentsF(TDB_StreamHandle stream, int32_t index,
                                           const double *inTangent, const double *outTangent);
VT_EXPORT ErrCode TDB_GetKeySpaceTangents(TDB_StreamHandle stream, int32_t index, void *inTangent,
                                          void *outTangent);
VT_EXPORT ErrCode TDB_GetKeySpaceTangentsF(TDB_StreamHandle stream, int32_t index, double *inTangent,
                                           double *outTangent);
/* The interpolation pair for a new key at time: a key there gives its own; before the first key
 * both are its in interpolation; between keys in = the earlier key's out, out = the later key's
 * in; after the last key both are its out interpolation; a constant stream with a value the
 * built-in key's pair; no keys 0 and 0. A hold in-interpolation makes the out hold too. */
VT_EXPORT ErrCode TDB_ChooseInterps(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                    int32_t *inInterp, int32_t *outInterp);

/* ---- updating ------------------------------------------------------------------------------------- */

/* Recomputes what the dirty ranges mark -- automatic spatial tangents, segment lengths and arc
 * tables, automatic temporal tangents, roving key times -- and clears them; returns at once when
 * nothing is dirty. Constant streams only clear the ranges.
 *  - Spatial range, Bezier path: keys that are spatially modifiable, or have neither
 *    TDB_KeyUserSpatial2 nor 4, get tangents (next - previous) / 6 (one neighbour: toward it; a side
 *    whose neighbour coincides within TDB_COINCIDENCE_EPSILON gets 0). Segment lengths of the range
 *    and the segment before it: in arc-length mode the arc length of the path with the multipliers
 *    applied, from an arc table of 17, 33, 65 ... up to 4097 entries, grown until the length changes
 *    by no more than the stream's accuracy; otherwise the distance between the key values (custom
 *    streams: the seconds between the keys).
 *  - Temporal range (and, on a path, the spatial range, whose lengths the speeds follow): keys
 *    that are modifiable with a Bezier side get speed = slope through the neighbours (a linear in
 *    and Bezier out side looks back only, the reverse ahead only), influences 1/6 and the continuous
 *    flag. On a path the speed is the distance along the path between the neighbouring fixed keys
 *    per second; roving keys are skipped.
 *  - Roving keys of the runs touched get the time at which the run's ease reaches their distance,
 *    rounded to the stream's scale and kept strictly between their neighbours (a run with no room
 *    left keeps its times).
 * Failures (an arc table that cannot be built) are answered and leave the ranges set. */
VT_EXPORT ErrCode TDB_UpdateStream(TDB_StreamHandle stream);
/* Marks every key dirty in both ranges, then TDB_UpdateStream. */
VT_EXPORT ErrCode TDB_ForceUpdateStream(TDB_StreamHandle stream);

/* ---- path tools ----------------------------------------------------------------------------------- */

/* The path segment (index of its first key) and its parameter (0..1) at a time of a spatial
 * stream, as the value is computed; before the first key 0, 0; after the last key the last
 * segment, 1. Constant streams: 0x1D02; no keys: 0x1D03; custom streams: 0x1D15. */
VT_EXPORT ErrCode TDB_CalculateTFromStream(TDB_StreamHandle stream, const T_Time *time,
                                           int32_t streamTime, int32_t *segment, double *t);
/* The times (stream scale) within segment index .. index + 1 where the temporal speed is zero:
 * at most maxCount into times, *count of them, ascending and distinct. The stops are the roots of
 * the ease's derivative, the keys' own times included when a side starts or ends at rest; a
 * linear or held segment, one that does not move at all, and the last key have none. On a path
 * the speed is the one along the run the segment belongs to. maxCount < 0, or times null with
 * maxCount > 0: 3; custom streams: 0x1D15. */
VT_EXPORT ErrCode TDB_GetZeroVelocityPoints(TDB_StreamHandle stream, int32_t index, int32_t maxCount,
                                            int32_t *times, int32_t *count);
/* The span of times (stream scale, inclusive) whose values change when key index changes: from
 * the key before the first affected key to the key after the last (the whole stream when
 * open-ended: TDB_NO_TIME at that end). The affected keys are the key and each neighbour that
 * recomputes its tangents from it (modifiable with a Bezier side, or taking automatic spatial
 * tangents); on a path they widen to the fixed keys of the runs around them. */
VT_EXPORT ErrCode TDB_PredictInvalid(TDB_StreamHandle stream, int32_t index, int32_t *firstTime,
                                     int32_t *lastTime);
/* Drags the path segment from key index so that its point at parameter t moves to point
 * (dimensions doubles), changing the out tangent of the key and the in tangent of the next one
 * (as BEZ_DirectManipCurve moves the handles of the segment through the keys' tangents). Both
 * become the user's tangents, as with TDB_SetKeySpaceTangents (a continuous key's other side
 * turns to stay opposite). Calling it again with the same t for each new mouse position drags
 * the same point. Non-spatial streams: 0x1D0A; paths that are not 2-D or 3-D: 0x1D13; index of the
 * last key: 10; t outside 0..1 or a point that is not finite: 3. */
VT_EXPORT ErrCode TDB_DirectManipArc(TDB_StreamHandle stream, int32_t index, double t,
                                     const double *point);

/* Adaptive sampling of a stream's values (expression included) between two times (stream scale,
 * start <= end) into line segments, in time order: the start, then pieces that begin at the key
 * times in between and end at the end time. A piece whose value strays from the straight line
 * between its end samples by more than tolerance (value units, >= 0) at a quarter, half or three
 * quarters of the way is halved, down to one time unit or 20 halvings; a hold's jump thus gets a
 * sample on each side. Custom streams: 0x1D15; start > end or a negative or NaN tolerance: 3.
 * The stream must live, unchanged in its keys, while an iteration runs. */
typedef struct TDB_AdaptiveIter TDB_AdaptiveIter;
/* All samples at once: *samples, a new list (the caller's) of items of 4 + 8 * dimensions bytes:
 * the int32 time, then the dimensions doubles (unaligned); null on failure. */
VT_EXPORT ErrCode TDB_GetAdaptiveSampleStream(TDB_StreamHandle stream, int32_t startTime,
                                              int32_t endTime, double tolerance, LIST_Handle *samples);
/* The same one sample at a time: Init makes the iteration (allocation name "adaptive stream
 * temporary data"), Iterate answers the next sample's time and value (dimensions doubles); once
 * every sample has been answered it answers *done 1, time TDB_NO_TIME and zeros. Complete frees it
 * (null: nothing). */
VT_EXPORT ErrCode TDB_InitIterateAdaptiveSampleStream(TDB_StreamHandle stream, int32_t startTime,
                                                      int32_t endTime, double tolerance,
                                                      TDB_AdaptiveIter **iter);
VT_EXPORT ErrCode TDB_IterateAdaptiveSampleStream(TDB_AdaptiveIter *iter, int32_t *time, double *value,
                                                  int32_t *done);
VT_EXPORT ErrCode TDB_CompleteIterateAdaptiveSampleStream(TDB_AdaptiveIter *iter);

/* ---- expressions ----------------------------------------------------------------------------------- */

/* Evaluates the stream's expression at time (in the stream's scale), filling value with one double
 * per dimension (at most 4). TDB_ErrExprDeclined: the expression does not apply here. */
typedef ErrCode (*TDB_ExpressionFunc)(TDB_StreamHandle stream, const T_Time *time, double value[4]);
/* Writes the current evaluation timestamp: a cached expression value is reused while its stamp is
 * not older than this; 0 means "evaluate every time". */
typedef ErrCode (*TDB_ExpressionTimestampFunc)(uint32_t *stamp);

/* The process-wide hooks (null removes one), installed by the project model at its start. */
VT_EXPORT ErrCode TDB_SetExpressionCallback(TDB_ExpressionFunc fn);
VT_EXPORT ErrCode TDB_SetExpressionTimestampCallback(TDB_ExpressionTimestampFunc fn);
/* A non-empty text makes the expression (creating the info block when needed) and the stream owns
 * the handle; the previous text is answered through *previous (the caller's then) or freed when
 * previous is null; the cache is invalidated and the error message cleared. An empty or null text
 * removes the expression and its info block. Setting the handle the stream already owns only
 * invalidates the cache. */
VT_EXPORT ErrCode TDB_SetStreamExpression(TDB_StreamHandle stream, Handle text, Handle *previous);
/* The stream's text handle (still the stream's), or null. */
VT_EXPORT ErrCode TDB_GetStreamExpression(TDB_StreamHandle stream, Handle *text);
/* Stores message (the stream owns it; null clears), freeing the previous one. Without an
 * expression: 3. */
VT_EXPORT ErrCode TDB_SetStreamExprErrorMessage(TDB_StreamHandle stream, Handle message);
VT_EXPORT ErrCode TDB_GetStreamExprErrorMessage(TDB_StreamHandle stream, Handle *message);
/* Bits under mask replaced; clearing TDB_ExprDisabled clears the error message; any change
 * invalidates the cache. Without an expression: 3 (Get answers 0). */
VT_EXPORT ErrCode TDB_SetStreamExprFlags(TDB_StreamHandle stream, uint32_t mask, uint32_t bits);
VT_EXPORT ErrCode TDB_GetStreamExprFlags(TDB_StreamHandle stream, uint32_t *flags);
/* Two values kept for the expression engine; setting them invalidates the cache. Without an
 * expression: 3 (Get answers 0, 0). */
VT_EXPORT ErrCode TDB_SetStreamExprRefcons(TDB_StreamHandle stream, int32_t refcon1, int32_t refcon2);
VT_EXPORT ErrCode TDB_GetStreamExprRefcons(TDB_StreamHandle stream, int32_t *refcon1, int32_t *refcon2);

/* ---- files -----------------------------------------------------------------------------------------
 * LIST 'tdbs' {
 *   'tdb4' 124 bytes, big-endian:
 *      0 magic (0xDB99)  2 dimensions  4 flags  6 spatial interpolation  8 spatial mask
 *     10 interpolation mask  12 time scale  16 squared accuracy (double)  24 four multipliers
 *     56 value description: custom size (2), scalar size (2), type (1), 3 zero bytes, 4 bytes
 *        not meaningful (written as 0)
 *     68 1 when a key list follows  69 3 zero bytes
 *     72 built-in key time  76 in interpolation  77 out interpolation  78 temporal flags
 *     80 spatial constant streams: the built-in key's spatial flags, then its in speed, in
 *        influence, out speed, out influence as doubles at 84, 92, 100, 108 (zero otherwise)
 *    116 expression flags, bit 0 also set when an error message is stored
 *    120 1 when an expression follows  121 3 zero bytes
 *   'cdat' constant streams with a value: the built-in key's data (big-endian doubles; custom
 *          data as stored)
 *   LIST 'list' (LIST.h) keyed streams: the key records, each big-endian field by field -- time,
 *          the two interpolation bytes, flags, for spatial keys the spatial flags, a 0 word in
 *          place of the arc table and the five doubles, then every double of the data (custom
 *          data as stored)
 *   'expr' the expression text (without terminator)
 * }
 * A stream identifier is the atom 'tdsi': two big-endian 32-bit words.
 * Reading refuses what does not describe a stream with 0x1D08 naming the part: "header length",
 * "header info", "unrecognized chunk ID" (the first chunk is not 'tdb4'), "tangent data" (a 'cdat'
 * or key list whose sizes do not match the header). Nothing is kept of a stream that fails. */

#define TDB_ID_STREAM SLU_FOURCC('t', 'd', 'b', 's')
#define TDB_ID_HEADER SLU_FOURCC('t', 'd', 'b', '4')
#define TDB_ID_CONSTANT SLU_FOURCC('c', 'd', 'a', 't')
#define TDB_ID_EXPRESSION SLU_FOURCC('e', 'x', 'p', 'r')
#define TDB_ID_STREAM_ID SLU_FOURCC('t', 'd', 's', 'i')
#define TDB_ID_CUSTOM_KEY_HEAD SLU_FOURCC('t', 'd', 'k', 'h')
#define TDB_FILE_HEADER_SIZE 124

/* Writes the stream chunk at the file position (the cached value is not written). */
VT_EXPORT ErrCode TDB_WriteStream(TDB_StreamHandle stream, SLU_File *file);
/* Reads LIST 'tdbs' among the siblings at the file position within parent (may be null) into a
 * new stream (*stream, null on failure); a missing chunk answers 8449. */
VT_EXPORT ErrCode TDB_ReadStream(SLU_File *file, const SLU_Cursor *parent, TDB_StreamHandle *stream);
/* TDB_ReadStream for a stream of a known kind: a non-null desc must match the header's value
 * description (custom size, scalar size, type; else 0x1D08 "header info") and its customFuncs is
 * installed as the custom evaluator, which files cannot hold. */
VT_EXPORT ErrCode TDB_ReadStreamPlus(SLU_File *file, const SLU_Cursor *parent, const TDB_ValueDesc *desc,
                                     TDB_StreamHandle *stream);

typedef struct TDB_StreamID {
	uint32_t kind;   /* a four-character code */
	int32_t type;
} TDB_StreamID;
/* Writes the atom 'tdsi'. */
VT_EXPORT ErrCode TDB_WriteStreamID(SLU_File *file, const TDB_StreamID *id);
/* Reads the atom 'tdsi' among the siblings at the file position within parent (may be null); a
 * missing atom answers 8449, an atom of another size 0x1D08 ("header length"). */
VT_EXPORT ErrCode TDB_ReadStreamID(SLU_File *file, const SLU_Cursor *parent, TDB_StreamID *id);

/* Custom streams write each key as its own chunk so that the owner of the values writes them in
 * its own format:
 *   LIST listType { 'tdb4' (as above), 'expr' (when set), per key -- the built-in key of a constant
 *   stream with a value, else every key in order -- LIST keyType { 'tdkh' (8 bytes: time,
 *   in and out interpolation, flags; big-endian), the chunks writeKey writes } }
 * readKey is called inside each key chunk (positioned after 'tdkh') to fill the key's customSize
 * bytes (zeroed before). */
typedef ErrCode (*TDB_WriteKeyFunc)(void *refcon, TDB_StreamHandle stream, const void *keyData,
                                    SLU_File *file);
typedef ErrCode (*TDB_ReadKeyFunc)(void *refcon, SLU_File *file, const SLU_Cursor *keyChunk,
                                   void *keyData);
/* Custom streams only (else 0x1D15). */
VT_EXPORT ErrCode TDB_WriteCustomStream(TDB_StreamHandle stream, SLU_File *file, ResType listType,
                                        ResType keyType, TDB_WriteKeyFunc writeKey, void *refcon);
/* Reads LIST listType as written above into a new stream whose description must match desc (a
 * custom description; else 0x1D08 "header info"); desc's customFuncs is installed. */
VT_EXPORT ErrCode TDB_ReadCustomStream(SLU_File *file, const SLU_Cursor *parent, ResType listType,
                                       ResType keyType, const TDB_ValueDesc *desc,
                                       TDB_ReadKeyFunc readKey, void *refcon, TDB_StreamHandle *stream);

VT_EXTERN_C_END

#endif
