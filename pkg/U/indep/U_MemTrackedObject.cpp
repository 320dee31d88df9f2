/*
 * U_MemTrackedObject.cpp -- class allocation operators that keep each object's size in a header
 * before it and count the bytes in the platform's global-memory account.
 *
 * The header is 16 bytes (the size in its first word) rather than one word, so that objects keep
 * the 16-byte alignment the allocator gives.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "EMUL.h"
#include "U.h"

namespace {

constexpr std::size_t kHeaderSize = 16;

void *AllocateTracked(std::size_t size, bool clear)
{
	if (size > SIZE_MAX - kHeaderSize)
		throw std::bad_alloc();
	const std::size_t total = size + kHeaderSize;
	void *block;
	/* The usual operator new protocol: the installed handler may free memory, or throw. */
	while (!(block = clear ? std::calloc(1, total) : std::malloc(total))) {
		std::new_handler handler = std::get_new_handler();
		if (!handler)
			throw std::bad_alloc();
		handler();
	}
	const uint64_t recorded = size;
	std::memcpy(block, &recorded, sizeof recorded);
	EMUL_AccountGlobalMemoryAllocation((int64_t)size);
	return static_cast<char *>(block) + kHeaderSize;
}

void ReleaseTracked(void *object)
{
	if (!object)
		return;
	char *block = static_cast<char *>(object) - kHeaderSize;
	uint64_t recorded;
	std::memcpy(&recorded, block, sizeof recorded);
	EMUL_AccountGlobalMemoryAllocation(-(int64_t)recorded);
	std::free(block);
}

} // namespace

void *U_MemTrackedObject::operator new(std::size_t size)
{
	return AllocateTracked(size, false);
}

void *U_MemTrackedObject::operator new(std::size_t size, bool clear)
{
	return AllocateTracked(size, clear);
}

void U_MemTrackedObject::operator delete(void *object)
{
	ReleaseTracked(object);
}

void U_MemTrackedObject::operator delete(void *object, bool)
{
	ReleaseTracked(object);
}
