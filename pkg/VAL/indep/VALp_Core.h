/*
 * VALp_Core.h -- what the sources of VAL share (private to the library): message indices, report
 * sites, reporting, registry access, the built-in descriptors and big-endian byte access.
 */
#ifndef VALP_CORE_H
#define VALP_CORE_H

#include <cstdint>

#include "VAL.h"

/* Indices into VALp_G_STRtab. The error texts come first, in code order. */
enum {
	VALp_StrAlreadyRegistered = 0, /* "VAL type \"^1\" already registered." */
	VALp_StrCannotConvert,         /* "unable to convert from type ^L1 to type ^2." */
	VALp_StrCannotSave,            /* "can not save type \"^1\" to a file." */
	VALp_StrUnknownType,           /* "unable to recognize type \"^1\"." */
	VALp_StrAllocationName,        /* "allocated VAL" */
	VALp_StrUnimplemented,
	VALp_StrNotBorn,
	VALp_StrNullArgument,
	VALp_StrNegativeCount,
	VALp_StrZeroCount,
	VALp_StrBadTypeId,
	VALp_StrBadTypeName,
	VALp_StrNotUnregistrable,
	VALp_StrMixedTypes,
	VALp_StrOverlappingArrays,
	VALp_StrBufferTooSmall,
	VALp_StrTruncatedHeader,
	VALp_StrUnterminatedName,
	VALp_StrTruncatedData,
	VALp_StrDataSizeMismatch,
	VALp_StrCannotRead,
	VALp_StrNoRoom,
	VALp_StrBadTextSize,
	VALp_StrTooLarge,
	VALp_StrCount
};

/* Site numbers of VAL's location codes, (57 << 16) | site. */
enum {
	VALp_SiteBirth = 1,
	VALp_SiteRegister = 2,
	VALp_SiteUnregister = 3,
	VALp_SiteLookup = 4,
	VALp_SiteNew = 5,
	VALp_SiteDispose = 6,
	VALp_SiteCopy = 7,
	VALp_SiteDeepSize = 8,
	VALp_SiteFlatten = 9,
	VALp_SiteUnflatten = 10,
	VALp_SiteCoerce = 11,
	VALp_SiteCompare = 12,
	VALp_SitePrint = 13,
	VALp_SiteNameLookup = 14,
	VALp_SiteDeath = 15,
	VALp_SiteHandleType = 16,
	VALp_SiteScalarType = 17
};

constexpr LocCode VALp_Loc(int32_t site)
{
	return VT_LOC(VT_PkgVAL, site);
}

/* Reports the verification failure messageIndex at site; answers 3. */
ErrCode VALp_Refuse(int32_t site, int32_t messageIndex);
/* Reports one of VAL's codes (0x3901, 0x3903, 0x3904) with ^1 filled by name; answers code. */
ErrCode VALp_ReportNamed(int32_t site, ErrCode code, const char *name);
/* Reports 0x3902 for a conversion from sourceId to the type named targetName; answers 0x3902. */
ErrCode VALp_ReportCannotConvert(int32_t site, int32_t sourceId, const char *targetName);
/* The allocation name of the package's blocks. */
const char *VALp_AllocationName();

/* The descriptor registered at typeId, or null (reported at site: not born, id outside the
 * registry; answers 3 through *err). */
const VAL_TypeDescriptor *VALp_FindDescriptor(int32_t site, int32_t typeId, ErrCode *err);
/* The id registered under name (0 when none); reported at site when VAL is not born (3). */
ErrCode VALp_FindTypeId(int32_t site, const char *name, int32_t *typeId);

/* The built-in descriptors: the placeholder, ids 2..13 (indexed id - VAL_TypeBit) and Handle. */
extern const VAL_TypeDescriptor VALp_G_placeholderType;
extern const VAL_TypeDescriptor VALp_G_scalarTypes[VAL_TypePtr - VAL_TypeBit + 1];
extern const VAL_TypeDescriptor VALp_G_handleType;

/* Resets count records to the null value. */
void VALp_ResetValues(int32_t count, VAL_Value *values);

/* Big-endian access to unaligned bytes. */
inline void VALp_PutBE(uint8_t *dst, uint64_t value, int32_t width)
{
	for (int32_t i = width - 1; i >= 0; --i) {
		dst[i] = (uint8_t)value;
		value >>= 8;
	}
}

inline uint64_t VALp_GetBE(const uint8_t *src, int32_t width)
{
	uint64_t value = 0;
	for (int32_t i = 0; i < width; ++i)
		value = (value << 8) | src[i];
	return value;
}

#endif
