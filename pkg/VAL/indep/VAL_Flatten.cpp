/*
 * VAL_Flatten.cpp -- flattening values of one type behind a header that names the type, and
 * reading them back.
 */
#include <cstring>

#include "VAL.h"
#include "VAL/indep/VALp_Core.h"

namespace {

/* Checks what flattening needs: count >= 1 values of one type that can be saved. */
ErrCode CheckFlattenable(int32_t count, const VAL_Value *values, const VAL_TypeDescriptor **type)
{
	*type = nullptr;
	if (values == nullptr)
		return VALp_Refuse(VALp_SiteFlatten, VALp_StrNullArgument);
	if (count < 1)
		return VALp_Refuse(VALp_SiteFlatten, count == 0 ? VALp_StrZeroCount : VALp_StrNegativeCount);
	// All values must share both the type id and the descriptor, because one flatten call handles
	// the whole array through values[0]'s descriptor.
	for (int32_t i = 1; i < count; ++i)
		if (values[i].typeId != values[0].typeId || values[i].type != values[0].type)
			return VALp_Refuse(VALp_SiteFlatten, VALp_StrMixedTypes);
	const VAL_TypeDescriptor *candidate = values[0].type;
	// A value without a descriptor is reported under the placeholder name.
	if (candidate == nullptr || candidate->flatten == nullptr)
		return VALp_ReportNamed(VALp_SiteFlatten, VAL_ErrCannotSave,
		                        candidate != nullptr ? candidate->name : VAL_PLACEHOLDER_NAME);
	*type = candidate;
	return VT_ErrNone;
}

// The header name comes from nameFunc when the type has one, else from the type's name cut to
// VAL_TYPE_NAME_SIZE - 1 bytes. The last byte is set to NUL in every case, which strncpy alone
// does not do for a long name.
void WriteTypeName(const VAL_TypeDescriptor &type, char *name)
{
	if (type.nameFunc != nullptr)
		type.nameFunc(&type, name);
	else if (type.name != nullptr)
		std::strncpy(name, type.name, VAL_TYPE_NAME_SIZE - 1);
	name[VAL_TYPE_NAME_SIZE - 1] = '\0';
}

} // namespace

ErrCode VAL_GetFlatSize(int32_t count, const VAL_Value *values, uint32_t *size)
{
	if (size != nullptr)
		*size = 0;
	if (size == nullptr)
		return VALp_Refuse(VALp_SiteFlatten, VALp_StrNullArgument);
	const VAL_TypeDescriptor *type = nullptr;
	if (ErrCode err = CheckFlattenable(count, values, &type))
		return err;
	// The flatten function called with no buffer and a zero size only measures; a failure leaves
	// *size at 0.
	const ErrCode err = type->flatten(count, values, 0, nullptr, size);
	if (err != VT_ErrNone)
		*size = 0;
	return err;
}

ErrCode VAL_FlattenValues(int32_t count, const VAL_Value *values, uint32_t bufferSize,
                          VAL_FlatHeader *header, void *buffer)
{
	// The header is zeroed first, so every failure leaves it empty and the unused bytes of the
	// name field are zero.
	if (header != nullptr)
		std::memset(header, 0, sizeof *header);
	if (header == nullptr || (buffer == nullptr && bufferSize > 0))
		return VALp_Refuse(VALp_SiteFlatten, VALp_StrNullArgument);
	uint32_t dataSize = 0;
	if (ErrCode err = VAL_GetFlatSize(count, values, &dataSize))
		return err;
	// A null buffer is accepted only when the values flatten to zero bytes.
	if (dataSize > bufferSize || (buffer == nullptr && dataSize > 0))
		return VALp_Refuse(VALp_SiteFlatten, VALp_StrBufferTooSmall);

	const VAL_TypeDescriptor &type = *values[0].type;
	WriteTypeName(type, header->typeName);
	uint32_t written = 0;
	// This second call writes the data. Its written count, not the earlier measured size, goes
	// into the header; on failure the header is zeroed again.
	if (const ErrCode err = type.flatten(count, values, bufferSize, buffer, &written)) {
		std::memset(header, 0, sizeof *header);
		return err;
	}
	// Count and size are stored big-endian in 4 bytes each, so a header reads the same on any
	// host.
	VALp_PutBE(header->count, (uint32_t)count, 4);
	VALp_PutBE(header->dataSize, written, 4);
	return VT_ErrNone;
}

ErrCode VAL_ReadFlatHeader(const void *header, uint32_t headerSize, int32_t *count,
                           uint32_t *dataSize, int32_t *typeId)
{
	if (count != nullptr)
		*count = 0;
	if (dataSize != nullptr)
		*dataSize = 0;
	if (typeId != nullptr)
		*typeId = 0;
	if (header == nullptr)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrNullArgument);
	if (headerSize < VAL_FLAT_HEADER_SIZE)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrTruncatedHeader);

	VAL_FlatHeader flat;
	// The header is read from a local copy, so its fields are not read in place from the caller's
	// bytes.
	std::memcpy(&flat, header, sizeof flat);
	const uint64_t flatCount = VALp_GetBE(flat.count, 4);
	if (flatCount == 0)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrZeroCount);
	// A count above INT32_MAX could not be returned through *count, so it is refused as no room.
	if (flatCount > INT32_MAX)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrNoRoom);
	// The name must end within its field before it is used as a C string for the lookup.
	if (std::memchr(flat.typeName, '\0', sizeof flat.typeName) == nullptr)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrUnterminatedName);

	int32_t id = 0;
	if (ErrCode err = VALp_FindTypeId(VALp_SiteUnflatten, flat.typeName, &id))
		return err;
	// A lookup that succeeds but yields id 0 means that no known type has this name.
	if (id == 0)
		return VALp_ReportNamed(VALp_SiteUnflatten, VAL_ErrUnknownType, flat.typeName);

	// The outputs are set only after every check has passed; on any failure they stay 0.
	if (count != nullptr)
		*count = (int32_t)flatCount;
	if (dataSize != nullptr)
		*dataSize = (uint32_t)VALp_GetBE(flat.dataSize, 4);
	if (typeId != nullptr)
		*typeId = id;
	return VT_ErrNone;
}

ErrCode VAL_UnflattenValues(const void *header, uint32_t headerSize, const void *data,
                            uint32_t dataSize, int32_t capacity, VAL_Value *values, int32_t *count)
{
	if (count != nullptr)
		*count = 0;
	// The caller's whole array is reset before anything can fail.
	if (values != nullptr && capacity > 0)
		VALp_ResetValues(capacity, values);
	if (values == nullptr || count == nullptr || (data == nullptr && dataSize > 0))
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrNullArgument);

	int32_t flatCount = 0;
	uint32_t flatDataSize = 0;
	int32_t typeId = 0;
	if (ErrCode err = VAL_ReadFlatHeader(header, headerSize, &flatCount, &flatDataSize, &typeId))
		return err;
	// Refused when there are fewer slots than the header's count, or fewer data bytes than it
	// promises; bytes beyond the header's dataSize are ignored, because unflatten is given only
	// flatDataSize.
	if (flatCount > capacity)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrNoRoom);
	if (flatDataSize > dataSize)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrTruncatedData);
	ErrCode err = VT_ErrNone;
	const VAL_TypeDescriptor *type = VALp_FindDescriptor(VALp_SiteUnflatten, typeId, &err);
	if (type == nullptr)
		return err;
	if (type->unflatten == nullptr)
		return VALp_Refuse(VALp_SiteUnflatten, VALp_StrCannotRead);

	// Each value is tagged with the type before unflatten runs, so that after a failure
	// VAL_DisposeValues treats them all as values of that type.
	for (int32_t i = 0; i < flatCount; ++i) {
		values[i].typeId = typeId;
		values[i].type = type;
	}
	// The name passed to unflatten is read from the caller's header rather than from the local
	// copy.
	const char *typeName = static_cast<const VAL_FlatHeader *>(header)->typeName;
	if ((err = type->unflatten(typeName, flatCount, flatDataSize, data, values)) != VT_ErrNone) {
		VAL_DisposeValues(flatCount, values);
		return err;
	}
	*count = flatCount;
	return VT_ErrNone;
}
