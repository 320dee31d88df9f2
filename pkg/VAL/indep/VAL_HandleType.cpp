/*
 * VAL_HandleType.cpp -- the built-in type "NRVL Handle": a value that owns a relocatable block.
 *
 * Flat form of each value: its byte count (32-bit, big-endian), then its bytes.
 */
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "VAL.h"
#include "VAL/indep/VALp_Core.h"

namespace {

constexpr LocCode kLoc = VALp_Loc(VALp_SiteHandleType);
constexpr uint32_t kLengthBytes = 4;

/* The byte count of a value's handle: 0 for a null or purged handle. */
uint32_t ContentSize(Handle h)
{
	// A purged handle (*h null) counts as empty, so copies and flat forms of it carry 0 bytes.
	if (h == nullptr || *h == nullptr)
		return 0;
	return (uint32_t)GetHandleSize(h);
}

Handle NewBlock(uint32_t size)
{
	return U_AllocateHandleClear(kLoc, VALp_AllocationName(), size, 0);
}

ErrCode HandleCreate(const char *, void *argument, VAL_Value *value)
{
	// When an argument is given, it points to the initial byte count; without one the block has 0
	// bytes. Blocks come from U_AllocateHandleClear at this type's location.
	const uint32_t size = argument != nullptr ? *static_cast<const uint32_t *>(argument) : 0;
	value->data.handle = NewBlock(size);
	return value->data.handle != nullptr ? VT_ErrNone : VT_ErrOutOfMemory;
}

ErrCode HandleDispose(VAL_Value *value)
{
	ErrCode err = VT_ErrNone;
	if (value->data.handle != nullptr)
		err = U_FreeHandle(value->data.handle);
	// The handle is always left null, so a second dispose does nothing.
	value->data.handle = nullptr;
	return err;
}

ErrCode HandleCopy(const VAL_Value *source, VAL_Value *destination)
{
	const Handle from = source->data.handle;
	destination->data.handle = nullptr;
	if (from == nullptr)
		return VT_ErrNone;
	/* Allocating may purge unlocked blocks; the source must keep its contents meanwhile. */
	HLock(from);
	const uint32_t size = ContentSize(from);
	const Handle copy = NewBlock(size);
	if (copy != nullptr && size > 0)
		std::memcpy(*copy, *from, size);
	HUnlock(from);
	// On failure the destination stays null; the source is unlocked on both paths.
	if (copy == nullptr)
		return VT_ErrOutOfMemory;
	destination->data.handle = copy;
	return VT_ErrNone;
}

ErrCode HandleDeepSize(const VAL_Value *value, uint32_t *size)
{
	*size = ContentSize(value->data.handle);
	return VT_ErrNone;
}

// Each value takes 4 length bytes plus its contents; handles of 10 and 0 bytes flatten to 4+10+4+0
// = 18. The sum is kept in 64 bits so it can be tested against UINT32_MAX before it is narrowed. A
// null buffer only measures.
ErrCode HandleFlatten(int32_t count, const VAL_Value *values, uint32_t bufferSize, void *buffer,
                      uint32_t *dataSize)
{
	*dataSize = 0;
	uint64_t total = 0;
	for (int32_t i = 0; i < count; ++i)
		total += kLengthBytes + ContentSize(values[i].data.handle);
	if (total > UINT32_MAX)
		return VALp_Refuse(VALp_SiteHandleType, VALp_StrTooLarge);
	if (buffer != nullptr) {
		auto *out = static_cast<uint8_t *>(buffer);
		for (int32_t i = 0; i < count; ++i) {
			const Handle h = values[i].data.handle;
			const uint32_t size = ContentSize(h);
			VALp_PutBE(out, size, kLengthBytes);
			if (size > 0)
				std::memcpy(out + kLengthBytes, *h, size);
			out += kLengthBytes + size;
		}
	}
	*dataSize = (uint32_t)total;
	return VT_ErrNone;
}

ErrCode HandleUnflatten(const char *, int32_t count, uint32_t dataSize, const void *data, VAL_Value *values)
{
	const auto *in = static_cast<const uint8_t *>(data);
	uint32_t remaining = dataSize;
	for (int32_t i = 0; i < count; ++i) {
		// Each length is checked against the bytes left before it is read or its contents are
		// copied.
		if (remaining < kLengthBytes)
			return VALp_Refuse(VALp_SiteHandleType, VALp_StrDataSizeMismatch);
		const auto size = (uint32_t)VALp_GetBE(in, kLengthBytes);
		in += kLengthBytes;
		remaining -= kLengthBytes;
		if (size > remaining)
			return VALp_Refuse(VALp_SiteHandleType, VALp_StrDataSizeMismatch);
		// If a later value fails, the handles already stored stay in values; VAL_UnflattenValues
		// then disposes the array.
		const Handle h = NewBlock(size);
		if (h == nullptr)
			return VT_ErrOutOfMemory;
		if (size > 0)
			std::memcpy(*h, in, size);
		values[i].data.handle = h;
		in += size;
		remaining -= size;
	}
	// Bytes left over after count values also make a mismatch; dataSize 18 with lengths 10 and 0
	// is used exactly.
	if (remaining != 0)
		return VALp_Refuse(VALp_SiteHandleType, VALp_StrDataSizeMismatch);
	return VT_ErrNone;
}

// Members not set here stay zero, so the type has no convert or name function: the header uses its
// name, and coercion into it relies on the source type's converter.
constexpr VAL_TypeDescriptor HandleType()
{
	VAL_TypeDescriptor type{};
	type.name = "NRVL Handle";
	type.create = HandleCreate;
	type.dispose = HandleDispose;
	type.copy = HandleCopy;
	type.deepSize = HandleDeepSize;
	type.flatten = HandleFlatten;
	type.unflatten = HandleUnflatten;
	return type;
}

} // namespace

constinit const VAL_TypeDescriptor VALp_G_handleType = HandleType();
