/*
 * VAL.h -- typed values: a registry of value types, each described by a table of functions, and
 * value records that carry their type with them, so that packages can store, copy, compare,
 * convert, print and save values of types they do not know when they are compiled.
 *
 * Types. A type is registered with a descriptor (VAL_TypeDescriptor) and answered an id, its index
 * in the registry. VAL_Birth fills ids 0..31: ids 2..14 are the built-in types below, the others
 * are placeholders named "none!" that have no functions. Types registered later get ids from 32
 * upward, in order. Ids are not stable between runs: flattened values name their type by its
 * registered name, so that saved data stays readable when ids change.
 *
 * Values. A value record holds its data inline in two 32-bit words (VAL_Data), or there a pointer
 * or handle to larger data that the type's functions own ("deep data"). Records are plain storage:
 * an operation that fills records (VAL_NewValues, VAL_CopyValues, VAL_UnflattenValues,
 * VAL_CoerceValues) treats the destination as empty and never disposes what was there before.
 * A record that an operation failed to fill holds VALp_G_null_value.
 *
 * Reporting. Every failure is reported once, where it is detected, with severity 8 at
 * (57 << 16) | site. A bad argument (null pointer, negative count, unknown id, a call before
 * VAL_Birth) and damaged flattened input are verification failures and answer 3. The package's
 * own codes are listed below. The registry lives in the process and is not for use from several
 * threads at once.
 *
 * Built-in types, with where a record keeps the value, the flat layout of one value (big-endian)
 * and what their functions do:
 *
 *   id  name             value in          flat layout
 *    2  "NRVL bit"       data.word[0] 0/1  1 byte, 0 or 1 (any non-zero byte reads as 1)
 *    3  "NRVL char"      data.word[0]      1 byte, signed
 *    4  "NRVL u_char"    data.word[0]      1 byte, unsigned
 *    5  "NRVL short"     data.word[0]      2 bytes, signed
 *    6  "NRVL u_short"   data.word[0]      2 bytes, unsigned
 *    7  "NRVL long"      data.word[0]      4 bytes, signed
 *    8  "NRVL u_long"    data.uword[0]     4 bytes, unsigned
 *    9  "NRVL M_Fixed"   data.word[0]      4 bytes, signed 16.16
 *   10  "NRVL M_UFixed"  data.uword[0]     4 bytes, unsigned 16.16
 *   11  "NRVL FpShort"   data.fpShort      4 bytes, IEEE single
 *   12  "NRVL FpLong"    data.fpLong       8 bytes, IEEE double
 *   13  "NRVL ptr"       data.ptr          not saved (a pointer means nothing in a file)
 *   14  "NRVL Handle"    data.handle       32-bit byte count, then the bytes (a null handle is
 *                                          saved as 0 bytes and reads back as an empty handle)
 *
 * The eleven types from bit to FpLong are the numeric types. Each converts to every other
 * numeric type (and to itself) through the exact double value of its source: a target integer
 * or fixed-point type takes the nearest representable value, halves rounded away from zero, and
 * saturates at the ends of its range (M_Fixed at +-0x7FFFFFFF, so that a conversion never yields
 * M_FIXED_MARKER); NaN becomes 0. A bit becomes 1 from any non-zero source except NaN. FpShort
 * takes the nearest single, saturating a finite double beyond its range at +-FLT_MAX
 * (infinities and NaN stay what they are). A ptr converts to ptr and to bit (1 when not null).
 * Handle values have no conversion; copy them with VAL_CopyValues.
 *
 * Printing: short, u_short, long and u_long print in decimal; FpShort and FpLong print the
 * shortest text that reads back to the same number ("0.1", "1e+20", "-inf", "nan"), always with
 * '.' as the decimal character (U_InternationalizeNum turns it into the user's). The other
 * built-in types have no print function and print as nothing.
 *
 * Comparing: FpLong values are ordered (-1, 0, 1; NaN is unordered); the other built-in types
 * compare equal or unordered by their data words.
 *
 * Creating: only Handle has a create function. Its argument is null for an empty handle, or a
 * pointer to a uint32_t byte count for a handle of that many zero bytes. The handle is the
 * value's: VAL_DisposeValue frees it and VAL_CopyValue duplicates it (allocation name
 * "allocated VAL").
 */
#ifndef VAL_H
#define VAL_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define VAL_MAJOR_VERSION 2
#define VAL_MINOR_VERSION 3

VT_EXPORT int32_t VAL_PkgObjectVersion(void);
/* Checks, on the first call, the packages VAL depends on; then compares VAL's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode VAL_CheckVersions(LocCode loc, int32_t expectedMajor);

/* ---- result codes ------------------------------------------------------------------------------ */

enum {
	VAL_ErrAlreadyRegistered = VT_PKG_ERR(VT_PkgVAL, 1), /* 0x3901 "VAL type \"^1\" already registered." */
	VAL_ErrCannotConvert = VT_PKG_ERR(VT_PkgVAL, 2),     /* 0x3902 "unable to convert from type ^L1 to type ^2." */
	VAL_ErrCannotSave = VT_PKG_ERR(VT_PkgVAL, 3),        /* 0x3903 "can not save type \"^1\" to a file." */
	VAL_ErrUnknownType = VT_PKG_ERR(VT_PkgVAL, 4)        /* 0x3904 "unable to recognize type \"^1\"." */
};

/* ---- type ids ---------------------------------------------------------------------------------- */

enum {
	VAL_TypeNone = 0,     /* the type of VALp_G_null_value; a placeholder like ids 1 and 15..31 */
	VAL_TypeBit = 2,
	VAL_TypeChar = 3,
	VAL_TypeUChar = 4,
	VAL_TypeShort = 5,
	VAL_TypeUShort = 6,
	VAL_TypeLong = 7,
	VAL_TypeULong = 8,
	VAL_TypeFixed = 9,
	VAL_TypeUFixed = 10,
	VAL_TypeFpShort = 11,
	VAL_TypeFpLong = 12,
	VAL_TypePtr = 13,
	VAL_TypeHandle = 14,
	VAL_FirstClientType = 32 /* the id the first type registered after VAL_Birth receives */
};

/* A type name with its terminator: names have 1 to 35 characters. */
#define VAL_TYPE_NAME_SIZE 36
/* The name of the placeholder entries. */
#define VAL_PLACEHOLDER_NAME "none!"
/* The order of values that cannot be ordered (VAL_CompareValues). */
#define VAL_UNORDERED ((int32_t)0x80000000)

/* ---- records ------------------------------------------------------------------------------------ */

struct VAL_TypeDescriptor;

/* The data of a value: two 32-bit words, seen through the member its type uses. */
typedef union VAL_Data {
	int32_t word[2];
	uint32_t uword[2];
	float fpShort;
	double fpLong;
	void *ptr;
	Handle handle;
} VAL_Data;

/* A value: its data, its type id and its type's descriptor (16 bytes in a 32-bit build). */
typedef struct VAL_Value {
	VAL_Data data;
	int32_t typeId;
	const struct VAL_TypeDescriptor *type;
} VAL_Value;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(VAL_Value) == 16, "value record");
#endif

/* The empty value (data words 0, type id 0, the placeholder descriptor); records are reset to it
 * when they are disposed or could not be filled. */
VT_EXPORT extern const VAL_Value VALp_G_null_value;

/* ---- type descriptors ------------------------------------------------------------------------------
 * The functions a type provides. Every slot may be null; what a null slot means is said with each
 * operation below. A function reports its own failures (once) and answers their code; VAL passes
 * that code on without reporting again. */

/* Copies the type's name into name (VAL_TYPE_NAME_SIZE bytes). When present, VAL_FlattenValues
 * names the values' type with it instead of copying the descriptor's name; it must write a name
 * under which the type can be found again. */
typedef ErrCode (*VAL_NameFunc)(const struct VAL_TypeDescriptor *type, char *name);
/* Fills a new record, which holds the null data words, the type id and the descriptor. On failure
 * the record must hold no deep data. argument: the caller's, passed through VAL_NewValues. */
typedef ErrCode (*VAL_CreateFunc)(const char *typeName, void *argument, VAL_Value *value);
/* Frees the value's deep data. Must accept a record that holds the null data words. */
typedef ErrCode (*VAL_DisposeFunc)(VAL_Value *value);
/* Called with destination already a copy of source's record (and never the same record): makes
 * destination own a duplicate of source's deep data. On failure destination must own nothing new. */
typedef ErrCode (*VAL_CopyFunc)(const VAL_Value *source, VAL_Value *destination);
/* The bytes of deep data the value holds. */
typedef ErrCode (*VAL_DeepSizeFunc)(const VAL_Value *value, uint32_t *size);
/* Flattens count values of the type (count >= 1, all of this type). With a null buffer it only
 * answers the flat data size; otherwise it writes that many bytes into buffer (which holds
 * bufferSize bytes, at least the size it answered before) and answers the size written. */
typedef ErrCode (*VAL_FlattenFunc)(int32_t count, const VAL_Value *values, uint32_t bufferSize,
                                   void *buffer, uint32_t *dataSize);
/* Reads count values from dataSize bytes of flat data (no more may be read). The records hold the
 * null data words, the type id and the descriptor. Data that does not make exactly count values
 * must be refused. On failure the records must stay disposable: VAL disposes all count of them. */
typedef ErrCode (*VAL_UnflattenFunc)(const char *typeName, int32_t count, uint32_t dataSize,
                                     const void *data, VAL_Value *values);
/* Converts source into destination, a value of the target type made by VAL_NewValues with a null
 * argument. Sets *converted to 1 when it did, to 0 when it declines (answering 0). It is asked as
 * the source's type first and, when that declines, as the target's. On failure destination must
 * stay disposable. */
typedef ErrCode (*VAL_ConvertFunc)(const VAL_Value *source, VAL_Value *destination, int32_t *converted);
/* Writes the value as text into text (textSize >= 1 bytes with the terminator, cut to fit) and its
 * length without the terminator into *length. */
typedef ErrCode (*VAL_PrintFunc)(const VAL_Value *value, int32_t textSize, char *text, int32_t *length);
/* Orders two values of the type: negative, 0 or positive, or VAL_UNORDERED. */
typedef ErrCode (*VAL_CompareFunc)(const VAL_Value *a, const VAL_Value *b, int32_t *order);

typedef struct VAL_TypeDescriptor {
	const char *name;          /* the registry key: 1 to 35 characters */
	VAL_NameFunc nameFunc;     /* null: the header takes name */
	VAL_CreateFunc create;     /* null: a new record keeps the null data words */
	VAL_DisposeFunc dispose;   /* null: nothing to free */
	VAL_CopyFunc copy;         /* null: the record copy is the whole copy */
	VAL_DeepSizeFunc deepSize; /* null: no deep data */
	VAL_FlattenFunc flatten;   /* null: the type cannot be saved (0x3903) */
	VAL_UnflattenFunc unflatten; /* null: the type cannot be read */
	VAL_ConvertFunc convert;   /* null: declines every conversion */
	VAL_PrintFunc print;       /* null: prints as nothing */
	void *unused;              /* kept for the layout; VAL never reads it */
	VAL_CompareFunc compare;   /* null: equal or unordered by the data words */
	int32_t reserved[8];       /* 0 */
} VAL_TypeDescriptor;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(VAL_TypeDescriptor) == 80, "type descriptor");
#endif

/* ---- package frame --------------------------------------------------------------------------- */

/* Starts the package: makes the registry and registers the built-in types at ids 0..31. Needs VAL's
 * strings installed (else "no strings for pkg #57!", 0x1C01). A second birth reports 12; out of
 * memory reports and answers 4. */
VT_EXPORT ErrCode VAL_Birth(void);
/* Frees the registry. Values still alive keep their descriptors but can no longer be created,
 * found by name or read. Without a birth it reports 11. */
VT_EXPORT ErrCode VAL_Death(void);

/* ---- registry -------------------------------------------------------------------------------- */

/* Registers a type. The descriptor is kept, not copied: it must stay valid until VAL_Death (static
 * storage). *typeId receives the new id (the registry's length before the call). A name already
 * registered reports 0x3901 at (57 << 16) | 2 and answers *typeId 0; a null descriptor or id, or a
 * name that is null, empty or longer than 35 characters: 3. Out of memory: 4. */
VT_EXPORT ErrCode VAL_RegisterType(const VAL_TypeDescriptor *type, int32_t *typeId);
/* Withdraws a type registered with VAL_RegisterType: its entry becomes a "none!" placeholder, so
 * that the ids of the types registered after it do not change, and its name is free again
 * (registering it once more answers a new id). Values of the type that are still alive keep their
 * descriptor and can be disposed of. The built-in ids 0..31 and ids that hold no registered type
 * are refused (3). */
VT_EXPORT ErrCode VAL_UnregisterType(int32_t typeId);
/* The id registered under exactly name; 0 when there is none (answering 0, without a report).
 * Null name or id: 3. */
VT_EXPORT ErrCode VAL_LookupType(const char *name, int32_t *typeId);
/* The descriptor registered at typeId (the placeholder's for a placeholder entry). An id outside
 * the registry: 3, *type null. */
VT_EXPORT ErrCode VAL_GetTypeDescriptor(int32_t typeId, const VAL_TypeDescriptor **type);

/* Asked for the id of a type name that is not registered. Lookup hooks are not available: both
 * calls report the verification failure "unimplemented" and answer 3. */
typedef ErrCode (*VAL_NameLookupFunc)(void *refcon, const char *name, int32_t *typeId);
VT_EXPORT ErrCode VAL_RegisterNameLookup(VAL_NameLookupFunc fn, void *refcon);
VT_EXPORT ErrCode VAL_UnregisterNameLookup(VAL_NameLookupFunc fn, void *refcon);

/* ---- values ------------------------------------------------------------------------------------ */

/* Makes count values of type typeId in values: each record gets the null data words, the id and
 * the descriptor, then the type's create function (if any) is called with (name, argument,
 * record). When one fails, the values made so far are disposed of in reverse order, every record
 * holds the null value and the failure is answered. count 0 does nothing. A null values (with
 * count > 0), a negative count or an id outside the registry: 3. */
VT_EXPORT ErrCode VAL_NewValues(int32_t typeId, void *argument, int32_t count, VAL_Value *values);
VT_EXPORT ErrCode VAL_NewValue(int32_t typeId, void *argument, VAL_Value *value);

/* Frees each value's deep data with its type's dispose function (if any) and resets the record to
 * the null value. Every record is disposed of even when one fails; the first failure is answered.
 * A null values (with count > 0) or negative count: 3. */
VT_EXPORT ErrCode VAL_DisposeValues(int32_t count, VAL_Value *values);
VT_EXPORT ErrCode VAL_DisposeValue(VAL_Value *value);

/* Copies records and then, through the type's copy function (if any), duplicates their deep data,
 * so that source and destination own separate data. Destination records are overwritten without
 * being disposed of. A record copied onto itself is left as it is. When a copy fails, the copies
 * made so far are disposed of in reverse order and every destination record holds the null value.
 * Arrays that overlap other than exactly, a null array (with count > 0) or a negative count: 3. */
VT_EXPORT ErrCode VAL_CopyValues(const VAL_Value *source, int32_t count, VAL_Value *destination);
VT_EXPORT ErrCode VAL_CopyValue(const VAL_Value *source, VAL_Value *destination);

/* The bytes of deep data value holds (its type's deep-size function; 0 without one). */
VT_EXPORT ErrCode VAL_GetDeepDataSize(const VAL_Value *value, uint32_t *size);

/* Compares two values: 0 for the same record; VAL_UNORDERED for different type ids; else the
 * type's compare function decides, or without one the data words do (0 when both are equal,
 * VAL_UNORDERED when not). Null argument: 3, *order VAL_UNORDERED. */
VT_EXPORT ErrCode VAL_CompareValues(const VAL_Value *a, const VAL_Value *b, int32_t *order);

/* The value as text, from its type's print function: text holds textSize bytes (at least 1) and
 * receives the text, cut to fit, or "" when the type has no print function; *length (may be null)
 * receives its length. VAL_PRINT_TEXT_SIZE bytes hold every built-in type's text. */
#define VAL_PRINT_TEXT_SIZE 64
VT_EXPORT ErrCode VAL_PrintValue(const VAL_Value *value, int32_t textSize, char *text, int32_t *length);

/* ---- flattening ----------------------------------------------------------------------------------
 * Flattened values are a 44-byte header followed by the type's flat data. The header names the
 * type, so that values can be read back whatever id their type has then. */

#define VAL_FLAT_HEADER_SIZE 44

typedef struct VAL_FlatHeader {
	uint8_t count[4];                     /* number of values, big-endian, at least 1 */
	uint8_t dataSize[4];                  /* bytes of flat data that follow, big-endian */
	char typeName[VAL_TYPE_NAME_SIZE];    /* NUL-terminated, zero-filled */
} VAL_FlatHeader;

#ifdef __cplusplus
static_assert(sizeof(VAL_FlatHeader) == VAL_FLAT_HEADER_SIZE, "flattened values header");
#endif

/* The bytes of flat data (without the header) that count values take: the type's flatten function
 * asked without a buffer. All values must be of one type. count 0 (or negative), a null argument or
 * values of different types: 3; a type without a flatten function: 0x3903. */
VT_EXPORT ErrCode VAL_GetFlatSize(int32_t count, const VAL_Value *values, uint32_t *size);
/* Flattens count values of one type: the header is cleared, given the type's name, and, once the
 * type's flatten function has written the data into buffer (bufferSize bytes), the count and data
 * size. Errors as VAL_GetFlatSize; a buffer smaller than the flat size: 3. On failure the header
 * is all zero. */
VT_EXPORT ErrCode VAL_FlattenValues(int32_t count, const VAL_Value *values, uint32_t bufferSize,
                                    VAL_FlatHeader *header, void *buffer);
/* Reads and checks a header of headerSize bytes: fewer than 44, a count of 0 or beyond 2^31 - 1,
 * or a type name without its terminator are verification failures (3); a name that is not
 * registered (or the placeholder name) reports 0x3904. Outputs (any may be null) receive the count, the data size and the
 * type's id; 0 on failure. */
VT_EXPORT ErrCode VAL_ReadFlatHeader(const void *header, uint32_t headerSize, int32_t *count,
                                     uint32_t *dataSize, int32_t *typeId);
/* Reads flattened values: the header (checked as VAL_ReadFlatHeader does) and the data that
 * follows it in data (dataSize bytes available; more than the header states is allowed, fewer is
 * a verification failure). The values go into values, which holds capacity records; a count above
 * capacity: 3. Each record gets the null data words, the id and the descriptor, then the type's
 * unflatten function reads them; a type without one is a verification failure (3). *count
 * receives the number of values read. On failure the values read are disposed of, all capacity
 * records hold the null value and *count is 0. */
VT_EXPORT ErrCode VAL_UnflattenValues(const void *header, uint32_t headerSize, const void *data,
                                      uint32_t dataSize, int32_t capacity, VAL_Value *values,
                                      int32_t *count);

/* ---- conversion ---------------------------------------------------------------------------------- */

/* Converts count values into values of type targetId in outValues: the target values are made with
 * VAL_NewValues (null argument); each is converted by its source type's convert function or, when
 * that declines, the target type's. When neither converts, 0x3902 is reported with the source
 * type's id and the target type's name. On any failure the target values are disposed of (the
 * records hold the null value). count 0 does nothing. Overlapping arrays, a null array (with
 * count > 0), a negative count or an id outside the registry: 3. */
VT_EXPORT ErrCode VAL_CoerceValues(const VAL_Value *values, int32_t targetId, int32_t count,
                                   VAL_Value *outValues);

/* ---- strings ----------------------------------------------------------------------------------- */

/* VAL's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table VALp_G_STRs;
VT_EXPORT extern const char *const VALp_G_STRtab[];

VT_EXTERN_C_END

#endif
