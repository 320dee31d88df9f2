/*
 * EMUL_Memory.cpp -- relocatable and fixed blocks, byte accounting, usage limits and purging.
 *
 * A handle is the address of the first field (the contents pointer) of a master-pointer record;
 * the record also holds the size, the capacity of the allocation, the lock count and the flags.
 * Live records are kept in a registry so that a bad handle is refused instead of followed.
 * Under the address sanitizer unlocked blocks move on every growth, which makes callers that keep
 * *h across an allocation fail visibly, and the spare bytes of an allocation are poisoned for the
 * same reason. Other builds grow an unlocked block in place while its capacity allows and otherwise
 * move it to a capacity half as large again, so growing piece by piece stays cheap.
 */
#include "EMUL/EMULp_Memory.h"

#include <malloc.h>
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

/* Larger requests are refused before asking the allocator. */
constexpr Size kMaxBlockSize = Size(1) << 40;
/* Allocations of handle contents are rounded up to this, so a locked block can grow a little. */
constexpr Size kGrain = 16;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMoveOnEveryGrowth = true;
#else
constexpr bool kMoveOnEveryGrowth = false;
#endif

enum : uint8_t { kFlagPurgeable = 1, kFlagResource = 2 };

struct MasterRec {
	char *data;  /* first: a Handle is the address of this field */
	Size size;
	Size capacity;
	int32_t lockCount;
	uint8_t flags;
	uint64_t serial;  /* allocation order of the contents: purging takes the oldest first */
};

struct BySerial {
	bool operator()(const MasterRec *a, const MasterRec *b) const { return a->serial < b->serial; }
};

struct MemoryState {
	std::unordered_set<MasterRec *> handles;
	std::unordered_map<void *, Size> pointers;
	std::set<MasterRec *, BySerial> purgeable;  /* purgeable handles that hold contents */
	uint64_t nextSerial = 1;
	uint64_t allocatedBytes = 0;
	int64_t globalAccount = 0;
	OSErr lastError = noErr;

	bool limitsSet = false;
	uint64_t minimum = 0;
	uint64_t maximum = 0;
	bool proactive = false;
	double compactionTime = 60.0;

	EMUL_PurgeRequestProc hook = nullptr;
	void *hookRefcon = nullptr;
	bool inHook = false;
	EMUL_GrowZoneProc growZone = nullptr;
	bool inGrowZone = false;
};

/* Never destroyed: handles may still be disposed by other static destructors at exit. */
MemoryState &State()
{
	static MemoryState *state = new MemoryState;
	return *state;
}

void SetErr(OSErr err)
{
	State().lastError = err;
}

Handle AsHandle(MasterRec *rec)
{
	return &rec->data;
}

bool IsLive(MasterRec *rec)
{
	return State().handles.count(rec) != 0;
}

/* The record of a live handle, or null with MemError set. */
MasterRec *Lookup(Handle h)
{
	if (!h) {
		SetErr(nilHandleErr);
		return nullptr;
	}
	MasterRec *rec = reinterpret_cast<MasterRec *>(h);
	if (!IsLive(rec)) {
		SetErr(memWZErr);
		return nullptr;
	}
	return rec;
}

Size CapacityFor(Size size)
{
	const Size rounded = (size + kGrain - 1) & ~(kGrain - 1);
	return rounded < kGrain ? kGrain : rounded;
}

void Poison(char *block, Size from, Size to)
{
	if (to > from)
		ASAN_POISON_MEMORY_REGION(block + from, (size_t)(to - from));
}

void Unpoison(char *block, Size from, Size to)
{
	if (to > from)
		ASAN_UNPOISON_MEMORY_REGION(block + from, (size_t)(to - from));
}

/* Keeps a handle from being purged (and from going away unnoticed) while an allocation it is part
 * of asks for room. */
class PinGuard {
public:
	explicit PinGuard(MasterRec *rec) : rec_(rec) { ++rec_->lockCount; }
	~PinGuard()
	{
		if (IsLive(rec_))
			--rec_->lockCount;
	}
	PinGuard(const PinGuard &) = delete;
	PinGuard &operator=(const PinGuard &) = delete;

private:
	MasterRec *rec_;
};

void FreeContents(MasterRec *rec)
{
	MemoryState &s = State();
	s.purgeable.erase(rec);
	s.allocatedBytes -= (uint64_t)rec->size;
	std::free(rec->data);
	rec->data = nullptr;
	rec->size = 0;
	rec->capacity = 0;
}

/* Purges unlocked purgeable handles, oldest contents first, until want bytes are freed. */
uint64_t PurgeHandles(uint64_t want)
{
	MemoryState &s = State();
	uint64_t freed = 0;
	for (auto it = s.purgeable.begin(); it != s.purgeable.end() && freed < want;) {
		MasterRec *rec = *it++;
		if (rec->lockCount > 0)
			continue;
		freed += (uint64_t)rec->size;
		FreeContents(rec);
	}
	return freed;
}

uint64_t DroppedSince(uint64_t before)
{
	const uint64_t now = State().allocatedBytes;
	return before > now ? before - now : 0;
}

uint64_t PurgeSpaceImpl(uint64_t want)
{
	MemoryState &s = State();
	const uint64_t before = s.allocatedBytes;
	if (s.hook && !s.inHook) {
		s.inHook = true;
		uint64_t reported = 0;
		s.hook(s.hookRefcon, want, &reported);
		s.inHook = false;
	}
	const uint64_t dropped = DroppedSince(before);
	if (dropped < want)
		PurgeHandles(want - dropped);
	return DroppedSince(before);
}

int64_t AskGrowZone(uint64_t need)
{
	MemoryState &s = State();
	if (!s.growZone || s.inGrowZone)
		return 0;
	s.inGrowZone = true;
	const int64_t freed = s.growZone((int64_t)need);
	s.inGrowZone = false;
	return freed;
}

bool FitsUnderMaximum(uint64_t extra)
{
	const MemoryState &s = State();
	return !s.limitsSet || s.allocatedBytes + extra <= s.maximum;
}

/* Makes room under the limits for extra more bytes; false when the maximum cannot be kept. */
bool EnsureRoom(uint64_t extra)
{
	MemoryState &s = State();
	if (!s.limitsSet || extra == 0)
		return true;
	if (s.proactive && s.allocatedBytes + extra > s.minimum)
		PurgeHandles(s.allocatedBytes + extra - s.minimum);
	if (FitsUnderMaximum(extra))
		return true;
	PurgeSpaceImpl(s.allocatedBytes + extra - s.maximum);
	if (FitsUnderMaximum(extra))
		return true;
	return AskGrowZone(s.allocatedBytes + extra - s.maximum) > 0 && FitsUnderMaximum(extra);
}

/* The allocator's block; when it fails, purges once (and asks the grow zone) and retries. */
char *RawAllocate(Size bytes, bool clear)
{
	const size_t n = (size_t)bytes;
	void *block = clear ? std::calloc(1, n) : std::malloc(n);
	if (!block) {
		PurgeSpaceImpl((uint64_t)bytes);
		block = clear ? std::calloc(1, n) : std::malloc(n);
	}
	if (!block && AskGrowZone((uint64_t)bytes) > 0)
		block = clear ? std::calloc(1, n) : std::malloc(n);
	return static_cast<char *>(block);
}

bool SizeAcceptable(Size size)
{
	if (size < 0) {
		SetErr(paramErr);
		return false;
	}
	if (size >= kMaxBlockSize) {
		SetErr(memFullErr);
		return false;
	}
	return true;
}

Handle NewHandleImpl(Size size, bool clear)
{
	if (!SizeAcceptable(size))
		return nullptr;
	MemoryState &s = State();
	if (!EnsureRoom((uint64_t)size)) {
		SetErr(memFullErr);
		return nullptr;
	}
	MasterRec *rec = new (std::nothrow) MasterRec{};
	const Size capacity = CapacityFor(size);
	char *data = rec ? RawAllocate(capacity, clear) : nullptr;
	if (data) {
		try {
			s.handles.insert(rec);
		} catch (const std::bad_alloc &) {
			std::free(data);
			data = nullptr;
		}
	}
	if (!data) {
		delete rec;
		SetErr(memFullErr);
		return nullptr;
	}
	Poison(data, size, capacity);
	rec->data = data;
	rec->size = size;
	rec->capacity = capacity;
	rec->serial = s.nextSerial++;
	s.allocatedBytes += (uint64_t)size;
	SetErr(noErr);
	return AsHandle(rec);
}

void SetPurgeable(MasterRec *rec, bool on)
{
	MemoryState &s = State();
	if (on) {
		rec->flags |= kFlagPurgeable;
		if (rec->data)
			s.purgeable.insert(rec);
	} else {
		rec->flags &= (uint8_t)~kFlagPurgeable;
		s.purgeable.erase(rec);
	}
}

/* Moves the contents of an unlocked block to a fresh allocation of newCapacity bytes. */
bool MoveContents(MasterRec *rec, Size newCapacity)
{
	char *fresh;
	{
		PinGuard pin(rec);
		fresh = RawAllocate(newCapacity, false);
	}
	if (!fresh || !IsLive(rec)) {
		std::free(fresh);
		SetErr(fresh ? memWZErr : memFullErr);
		return false;
	}
	std::memcpy(fresh, rec->data, (size_t)rec->size);
	std::free(rec->data);
	rec->data = fresh;
	rec->capacity = newCapacity;
	return true;
}

void GrowHandle(MasterRec *rec, Size newSize)
{
	MemoryState &s = State();
	const Size oldSize = rec->size;
	if (rec->lockCount > 0 && newSize > rec->capacity) {
		SetErr(memLockedErr);
		return;
	}
	bool roomMade;
	{
		PinGuard pin(rec);
		roomMade = EnsureRoom((uint64_t)(newSize - oldSize));
	}
	if (!IsLive(rec)) {
		SetErr(memWZErr);
		return;
	}
	if (!roomMade) {
		SetErr(memFullErr);
		return;
	}
	if (rec->lockCount == 0 && (kMoveOnEveryGrowth || newSize > rec->capacity)) {
		const Size capacity =
			kMoveOnEveryGrowth ? CapacityFor(newSize)
			                   : std::max(CapacityFor(newSize), CapacityFor(rec->capacity + rec->capacity / 2));
		if (!MoveContents(rec, capacity))
			return;
		Poison(rec->data, newSize, capacity);
	} else {
		Unpoison(rec->data, oldSize, newSize);
	}
	rec->size = newSize;
	s.allocatedBytes += (uint64_t)(newSize - oldSize);
	SetErr(noErr);
}

} // namespace

/* ---- relocatable blocks ----------------------------------------------------------------------- */

Handle NewHandle(Size byteCount)
{
	return NewHandleImpl(byteCount, false);
}

Handle NewHandleClear(Size byteCount)
{
	return NewHandleImpl(byteCount, true);
}

void DisposeHandle(Handle h)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return;
	if (rec->flags & kFlagResource) {
		SetErr(memWZErr);
		return;
	}
	FreeContents(rec);
	State().handles.erase(rec);
	delete rec;
	SetErr(noErr);
}

Size GetHandleSize(Handle h)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return 0;
	SetErr(noErr);
	return rec->size;
}

void SetHandleSize(Handle h, Size newSize)
{
	MasterRec *rec = Lookup(h);
	if (!rec || !SizeAcceptable(newSize))
		return;
	if (!rec->data) {
		SetErr(nilHandleErr);
		return;
	}
	if (newSize > rec->size) {
		GrowHandle(rec, newSize);
		return;
	}
	Poison(rec->data, newSize, rec->size);
	State().allocatedBytes -= (uint64_t)(rec->size - newSize);
	rec->size = newSize;
	SetErr(noErr);
}

void HLock(Handle h)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return;
	if (rec->lockCount < INT32_MAX)
		++rec->lockCount;
	SetErr(noErr);
}

void HUnlock(Handle h)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return;
	if (rec->lockCount > 0)
		--rec->lockCount;
	SetErr(noErr);
}

int8_t HGetState(Handle h)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return 0;
	int state = 0;
	if (rec->lockCount > 0)
		state |= EMUL_StateLocked;
	if (rec->flags & kFlagPurgeable)
		state |= EMUL_StatePurgeable;
	if (rec->flags & kFlagResource)
		state |= EMUL_StateResource;
	SetErr(noErr);
	return (int8_t)state;
}

void HSetState(Handle h, int8_t state)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return;
	const int bits = (uint8_t)state;
	if (!(bits & EMUL_StateLocked))
		rec->lockCount = 0;
	else if (rec->lockCount == 0)
		rec->lockCount = 1;
	SetPurgeable(rec, (bits & EMUL_StatePurgeable) != 0);
	SetErr(noErr);
}

void HPurge(Handle h)
{
	if (MasterRec *rec = Lookup(h)) {
		SetPurgeable(rec, true);
		SetErr(noErr);
	}
}

void HNoPurge(Handle h)
{
	if (MasterRec *rec = Lookup(h)) {
		SetPurgeable(rec, false);
		SetErr(noErr);
	}
}

void EmptyHandle(Handle h)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return;
	if (rec->data && rec->lockCount > 0) {
		SetErr(memLockedErr);
		return;
	}
	if (rec->data)
		FreeContents(rec);
	SetErr(noErr);
}

void ReallocateHandle(Handle h, Size byteCount)
{
	MasterRec *rec = Lookup(h);
	if (!rec || !SizeAcceptable(byteCount))
		return;
	if (rec->data && rec->lockCount > 0) {
		SetErr(memLockedErr);
		return;
	}
	MemoryState &s = State();
	const Size capacity = CapacityFor(byteCount);
	char *fresh = nullptr;
	{
		PinGuard pin(rec);
		/* The old contents go once the new ones exist, so only the growth needs room. */
		if (EnsureRoom(byteCount > rec->size ? (uint64_t)(byteCount - rec->size) : 0))
			fresh = RawAllocate(capacity, false);
	}
	if (!fresh || !IsLive(rec)) {
		std::free(fresh);
		SetErr(fresh ? memWZErr : memFullErr);
		return;
	}
	if (rec->data)
		FreeContents(rec);
	Poison(fresh, byteCount, capacity);
	rec->data = fresh;
	rec->size = byteCount;
	rec->capacity = capacity;
	rec->serial = s.nextSerial++;
	s.allocatedBytes += (uint64_t)byteCount;
	if (rec->flags & kFlagPurgeable)
		s.purgeable.insert(rec);
	SetErr(noErr);
}

void MoveHHi(Handle h)
{
	MasterRec *rec = Lookup(h);
	if (!rec)
		return;
	if (rec->lockCount > 0) {
		SetErr(memLockedErr);
		return;
	}
	if (rec->data) {
		const Size capacity = CapacityFor(rec->size);
		if (!MoveContents(rec, capacity))
			return;
		Poison(rec->data, rec->size, capacity);
	}
	SetErr(noErr);
}

int32_t EMUL_IsValidHandle(Handle h)
{
	return h && IsLive(reinterpret_cast<MasterRec *>(h));
}

void EMULp_SetResourceFlag(Handle h, bool isResource)
{
	if (MasterRec *rec = Lookup(h)) {
		if (isResource)
			rec->flags |= kFlagResource;
		else
			rec->flags &= (uint8_t)~kFlagResource;
	}
}

bool EMULp_IsResourceHandle(Handle h)
{
	return EMUL_IsValidHandle(h) && (reinterpret_cast<MasterRec *>(h)->flags & kFlagResource);
}

/* ---- fixed blocks ----------------------------------------------------------------------------- */

static Ptr NewPtrImpl(Size size, bool clear)
{
	if (!SizeAcceptable(size))
		return nullptr;
	MemoryState &s = State();
	if (!EnsureRoom((uint64_t)size)) {
		SetErr(memFullErr);
		return nullptr;
	}
	/* A zero-byte block still gets a distinct address. */
	const Size allocated = size > 0 ? size : 1;
	char *block = RawAllocate(allocated, clear);
	if (block) {
		try {
			s.pointers.emplace(block, size);
		} catch (const std::bad_alloc &) {
			std::free(block);
			block = nullptr;
		}
	}
	if (!block) {
		SetErr(memFullErr);
		return nullptr;
	}
	Poison(block, size, allocated);
	s.allocatedBytes += (uint64_t)size;
	SetErr(noErr);
	return block;
}

Ptr NewPtr(Size byteCount)
{
	return NewPtrImpl(byteCount, false);
}

Ptr NewPtrClear(Size byteCount)
{
	return NewPtrImpl(byteCount, true);
}

void DisposePtr(Ptr p)
{
	if (!p) {
		SetErr(nilHandleErr);
		return;
	}
	MemoryState &s = State();
	auto it = s.pointers.find(p);
	if (it == s.pointers.end()) {
		SetErr(memWZErr);
		return;
	}
	s.allocatedBytes -= (uint64_t)it->second;
	s.pointers.erase(it);
	std::free(p);
	SetErr(noErr);
}

Size GetPtrSize(Ptr p)
{
	if (!p) {
		SetErr(nilHandleErr);
		return 0;
	}
	const MemoryState &s = State();
	auto it = s.pointers.find(p);
	if (it == s.pointers.end()) {
		SetErr(memWZErr);
		return 0;
	}
	SetErr(noErr);
	return it->second;
}

void BlockMove(const void *src, void *dst, Size byteCount)
{
	if (byteCount <= 0) {
		SetErr(noErr);
		return;
	}
	if (!src || !dst) {
		SetErr(paramErr);
		return;
	}
	std::memmove(dst, src, (size_t)byteCount);
	SetErr(noErr);
}

OSErr MemError(void)
{
	return State().lastError;
}

/* ---- accounting, limits, purging -------------------------------------------------------------- */

void EMUL_AccountGlobalMemoryAllocation(int64_t delta)
{
	State().globalAccount += delta;
}

int64_t EMUL_GetGlobalMemoryAccount(void)
{
	return State().globalAccount;
}

uint64_t EMUL_GetAllocatedBytes(void)
{
	return State().allocatedBytes;
}

uint64_t EMUL_GetPurgeableBytes(void)
{
	uint64_t bytes = 0;
	for (const MasterRec *rec : State().purgeable)
		if (rec->lockCount == 0)
			bytes += (uint64_t)rec->size;
	return bytes;
}

/* MemAvailable of /proc/meminfo (what the kernel can hand out without swapping), in bytes. */
static bool ReadMemAvailable(uint64_t *bytes)
{
	FILE *f = std::fopen("/proc/meminfo", "r");
	if (!f)
		return false;
	char line[256];
	bool found = false;
	unsigned long long kib = 0;
	while (!found && std::fgets(line, sizeof line, f))
		found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
	std::fclose(f);
	if (found)
		*bytes = (uint64_t)kib * 1024;
	return found;
}

void EMUL_GetPhysicalMemory(uint64_t *total, uint64_t *available)
{
	const long pageSize = sysconf(_SC_PAGESIZE);
	const long pages = sysconf(_SC_PHYS_PAGES);
	if (total)
		*total = pages > 0 && pageSize > 0 ? (uint64_t)pages * (uint64_t)pageSize : 0;
	if (available && !ReadMemAvailable(available)) {
		const long freePages = sysconf(_SC_AVPHYS_PAGES);
		*available = freePages > 0 && pageSize > 0 ? (uint64_t)freePages * (uint64_t)pageSize : 0;
	}
}

void EMUL_SetMemUsageLimits(uint64_t minimum, uint64_t maximum)
{
	MemoryState &s = State();
	s.limitsSet = true;
	s.minimum = minimum;
	s.maximum = maximum;
}

int32_t EMUL_GetMemUsageLimits(uint64_t *minimum, uint64_t *maximum)
{
	const MemoryState &s = State();
	if (minimum)
		*minimum = s.limitsSet ? s.minimum : 0;
	if (maximum)
		*maximum = s.limitsSet ? s.maximum : 0;
	return s.limitsSet ? 1 : 0;
}

void EMUL_ClearMemUsageLimits(void)
{
	MemoryState &s = State();
	s.limitsSet = false;
	s.minimum = 0;
	s.maximum = 0;
}

void EMUL_SetPurgeRequestHook(EMUL_PurgeRequestProc proc, void *refcon)
{
	State().hook = proc;
	State().hookRefcon = refcon;
}

void EMUL_GetPurgeRequestHook(EMUL_PurgeRequestProc *proc, void **refcon)
{
	if (proc)
		*proc = State().hook;
	if (refcon)
		*refcon = State().hookRefcon;
}

uint64_t EMUL_PurgeSpace(uint64_t bytesWanted)
{
	const uint64_t freed = PurgeSpaceImpl(bytesWanted);
	SetErr(noErr);
	return freed;
}

uint64_t EMUL_MakeRoom(uint64_t bytesWanted)
{
	const MemoryState &s = State();
	uint64_t freed = 0;
	if (!FitsUnderMaximum(bytesWanted))
		freed = PurgeSpaceImpl(s.allocatedBytes + bytesWanted - s.maximum);
	SetErr(noErr);
	return freed;
}

void EMUL_CompactHeap(void)
{
	malloc_trim(0);
}

void EMUL_SetProactivePurging(int32_t on)
{
	State().proactive = on != 0;
}

int32_t EMUL_IsProactivePurging(void)
{
	return State().proactive ? 1 : 0;
}

void EMUL_SetGrowZoneProc(EMUL_GrowZoneProc proc)
{
	State().growZone = proc;
}

EMUL_GrowZoneProc EMUL_GetGrowZoneProc(void)
{
	return State().growZone;
}

void EMUL_SetMaxHeapCompactionTime(double seconds)
{
	State().compactionTime = seconds;
}

double EMUL_GetMaxHeapCompactionTime(void)
{
	return State().compactionTime;
}
