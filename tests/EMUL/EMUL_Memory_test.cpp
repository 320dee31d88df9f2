/*
 * Exercises the emulated handle and pointer memory manager through its public calls: allocation
 * and disposal, resizing, locking, state bits, purging, usage limits and the hooks that free
 * memory under those limits. EmulMemoryTest records the allocated byte count before each test;
 * after resetting the limits, purge hook, grow-zone procedure and proactive purging, it checks
 * that the count has come back. Every test must therefore dispose of everything it allocates or
 * hand it to a hook that disposes of it. The limit tests use LimitRoomTo to set a maximum a fixed
 * number of bytes above the current count, so failures depend only on what the test itself
 * allocates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EMUL.h"

namespace {

/* Every test leaves the process-wide settings as it found them and frees what it allocated. */
class EmulMemoryTest : public ::testing::Test {
protected:
	void SetUp() override { startBytes_ = EMUL_GetAllocatedBytes(); }
	void TearDown() override
	{
		// These settings are process-wide, so they are put back here even when a test stops
		// partway; the leak check runs only after that.
		EMUL_ClearMemUsageLimits();
		EMUL_SetPurgeRequestHook(nullptr, nullptr);
		EMUL_SetGrowZoneProc(nullptr);
		EMUL_SetProactivePurging(0);
		EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_) << "bytes leaked by the test";
	}
	/* Sets a maximum that leaves `room` bytes above what is allocated now. */
	void LimitRoomTo(uint64_t room)
	{
		// Example: with 5000 bytes allocated and room 300, the maximum becomes 5300 and the
		// minimum stays 0.
		EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + room);
	}

	uint64_t startBytes_ = 0;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; a failed allocation is reported and the null handle is returned unfilled.
Handle FilledHandle(Size size, char fill)
{
	Handle h = NewHandle(size);
	EXPECT_NE(h, nullptr);
	if (h)
		std::memset(*h, fill, (size_t)size);
	return h;
}

bool AllBytesAre(const char *p, Size size, char value)
{
	for (Size i = 0; i < size; ++i)
		if (p[i] != value)
			return false;
	return true;
}

TEST_F(EmulMemoryTest, NewHandleCountsBytesAndClearZeroes)
{
	// The count grows by exactly the requested 100, so the accounting follows logical sizes, not
	// any allocator overhead.
	Handle h = NewHandleClear(100);
	ASSERT_NE(h, nullptr);
	EXPECT_EQ(MemError(), noErr);
	EXPECT_EQ(GetHandleSize(h), 100);
	EXPECT_TRUE(AllBytesAre(*h, 100, 0));
	EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_ + 100);
	EXPECT_TRUE(EMUL_IsValidHandle(h));
	DisposeHandle(h);
	EXPECT_EQ(MemError(), noErr);
	EXPECT_FALSE(EMUL_IsValidHandle(h));
}

TEST_F(EmulMemoryTest, ZeroSizedBlocksAreRealBlocks)
{
	Handle h = NewHandle(0);
	Ptr p = NewPtr(0);
	ASSERT_NE(h, nullptr);
	ASSERT_NE(p, nullptr);
	// A zero-sized handle still has a non-null master pointer, unlike an emptied handle, whose
	// master pointer is null (see EmptyAndReallocate).
	EXPECT_NE(*h, nullptr);
	EXPECT_EQ(GetHandleSize(h), 0);
	EXPECT_EQ(GetPtrSize(p), 0);
	DisposeHandle(h);
	DisposePtr(p);
}

TEST_F(EmulMemoryTest, RefusedSizes)
{
	EXPECT_EQ(NewHandle(-1), nullptr);
	EXPECT_EQ(MemError(), paramErr);
	// 1 << 40 bytes is a valid size that cannot be met, so it fails with memFullErr; paramErr is
	// for negative sizes.
	EXPECT_EQ(NewPtr(Size(1) << 40), nullptr);
	EXPECT_EQ(MemError(), memFullErr);
	Handle h = NewHandle(8);
	// A refused resize leaves the old size and block in place.
	SetHandleSize(h, -5);
	EXPECT_EQ(MemError(), paramErr);
	EXPECT_EQ(GetHandleSize(h), 8);
	DisposeHandle(h);
}

/* Every handle operation refuses a null handle and one that is not live, without touching it. */
TEST_F(EmulMemoryTest, BadHandlesAreRefused)
{
	// There are three kinds of bad handle: null, one already disposed, and the address of a local
	// pointer that the manager never issued.
	Handle disposed = NewHandle(4);
	DisposeHandle(disposed);
	char *fakeMaster = nullptr;
	Handle fake = &fakeMaster;

	const std::vector<std::pair<const char *, std::function<void(Handle)>>> ops = {
		{"DisposeHandle", [](Handle h) { DisposeHandle(h); }},
		{"GetHandleSize", [](Handle h) { EXPECT_EQ(GetHandleSize(h), 0); }},
		{"SetHandleSize", [](Handle h) { SetHandleSize(h, 10); }},
		{"HLock", [](Handle h) { HLock(h); }},
		{"HUnlock", [](Handle h) { HUnlock(h); }},
		{"HGetState", [](Handle h) { EXPECT_EQ(HGetState(h), 0); }},
		{"HSetState", [](Handle h) { HSetState(h, EMUL_StateLocked); }},
		{"HPurge", [](Handle h) { HPurge(h); }},
		{"HNoPurge", [](Handle h) { HNoPurge(h); }},
		{"EmptyHandle", [](Handle h) { EmptyHandle(h); }},
		{"ReallocateHandle", [](Handle h) { ReallocateHandle(h, 10); }},
		{"MoveHHi", [](Handle h) { MoveHHi(h); }},
	};
	// Each operation is run on all three; the getters must return 0, and fakeMaster staying null
	// shows that nothing was written through the foreign handle.
	for (const auto &[name, op] : ops) {
		op(nullptr);
		EXPECT_EQ(MemError(), nilHandleErr) << name;
		op(disposed);
		EXPECT_EQ(MemError(), memWZErr) << name << " on a disposed handle";
		op(fake);
		EXPECT_EQ(MemError(), memWZErr) << name << " on a foreign master pointer";
		EXPECT_EQ(fakeMaster, nullptr) << name;
	}
	EXPECT_FALSE(EMUL_IsValidHandle(nullptr));
	EXPECT_FALSE(EMUL_IsValidHandle(fake));
}

TEST_F(EmulMemoryTest, UnlockedGrowthMovesAndKeepsContents)
{
	Handle h = FilledHandle(40, 'a');
	char *before = *h;
	// Growing an unlocked block moves it even when its spare bytes could hold the new size; the
	// death test at the end relies on this to catch stale copies of *h.
	SetHandleSize(h, 4000);
	ASSERT_EQ(MemError(), noErr);
	EXPECT_NE(*h, before);
	EXPECT_EQ(GetHandleSize(h), 4000);
	EXPECT_TRUE(AllBytesAre(*h, 40, 'a'));
	// The count follows the new logical size, both here and after the shrink below.
	EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_ + 4000);

	char *grown = *h;
	SetHandleSize(h, 10);
	EXPECT_EQ(MemError(), noErr);
	EXPECT_EQ(*h, grown) << "shrinking never moves";
	EXPECT_TRUE(AllBytesAre(*h, 10, 'a'));
	EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_ + 10);
	DisposeHandle(h);
}

TEST_F(EmulMemoryTest, LockedBlockGrowsOnlyInPlace)
{
	Handle h = FilledHandle(10, 'b');
	HLock(h);
	char *fixed = *h;
	SetHandleSize(h, 12);  /* within the spare bytes of its allocation */
	EXPECT_EQ(MemError(), noErr);
	EXPECT_EQ(*h, fixed);
	EXPECT_EQ(GetHandleSize(h), 12);

	// A locked block cannot move, so growth past its allocation fails with memLockedErr and leaves
	// the size, address and contents unchanged.
	SetHandleSize(h, 10000);
	EXPECT_EQ(MemError(), memLockedErr);
	EXPECT_EQ(*h, fixed);
	EXPECT_EQ(GetHandleSize(h), 12);
	EXPECT_TRUE(AllBytesAre(*h, 10, 'b'));

	// MoveHHi also refuses a locked block; once the block is unlocked, it relocates it and keeps
	// the contents.
	MoveHHi(h);
	EXPECT_EQ(MemError(), memLockedErr);
	EXPECT_EQ(*h, fixed);
	HUnlock(h);
	MoveHHi(h);
	EXPECT_EQ(MemError(), noErr);
	EXPECT_NE(*h, fixed);
	EXPECT_TRUE(AllBytesAre(*h, 10, 'b'));
	DisposeHandle(h);
}

TEST_F(EmulMemoryTest, LockCountsNestAndStateBits)
{
	Handle h = NewHandle(8);
	EXPECT_EQ(HGetState(h), 0);
	// Locks nest as a count: two HLock calls need two HUnlock calls.
	HLock(h);
	HLock(h);
	HUnlock(h);
	EXPECT_EQ(HGetState(h) & EMUL_StateLocked, EMUL_StateLocked) << "one lock is still held";
	HUnlock(h);
	EXPECT_EQ(HGetState(h) & EMUL_StateLocked, 0);
	// This unlock has no lock to undo, and the count does not go below zero, so the single HLock
	// after it locks the handle.
	HUnlock(h);
	HLock(h);
	EXPECT_EQ(HGetState(h) & EMUL_StateLocked, EMUL_StateLocked) << "extra unlocks do not bank";
	HUnlock(h);

	HPurge(h);
	EXPECT_EQ((uint8_t)HGetState(h), EMUL_StatePurgeable);
	// Locked plus resource keeps the lock but drops the resource bit, and it replaces the
	// purgeable bit set just before.
	HSetState(h, (int8_t)(EMUL_StateLocked | EMUL_StateResource));
	EXPECT_EQ((uint8_t)HGetState(h), EMUL_StateLocked) << "the resource bit is not the caller's";
	const int8_t saved = HGetState(h);
	// HSetState overrides the lock count: after an extra HLock, setting 0 unlocks outright, and
	// restoring the saved state locks again.
	HLock(h);
	HSetState(h, 0);
	EXPECT_EQ(HGetState(h), 0);
	HSetState(h, saved);
	EXPECT_EQ((uint8_t)HGetState(h), EMUL_StateLocked);
	HUnlock(h);
	DisposeHandle(h);
}

TEST_F(EmulMemoryTest, EmptyAndReallocate)
{
	Handle h = FilledHandle(64, 'c');
	HLock(h);
	// A locked block cannot be emptied; the master pointer keeps its block.
	EmptyHandle(h);
	EXPECT_EQ(MemError(), memLockedErr);
	EXPECT_NE(*h, nullptr);
	HUnlock(h);

	// Emptying frees the block but keeps the handle: the master pointer becomes null, the size
	// reads 0 and the bytes leave the count.
	EmptyHandle(h);
	EXPECT_EQ(MemError(), noErr);
	EXPECT_EQ(*h, nullptr);
	EXPECT_EQ(GetHandleSize(h), 0);
	EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_);
	SetHandleSize(h, 10);
	EXPECT_EQ(MemError(), nilHandleErr) << "an emptied block is reallocated, not resized";

	// ReallocateHandle gives the emptied handle a new block of the given size; a locked handle is
	// refused below and keeps its 32 bytes.
	ReallocateHandle(h, 32);
	EXPECT_EQ(MemError(), noErr);
	ASSERT_NE(*h, nullptr);
	EXPECT_EQ(GetHandleSize(h), 32);
	EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_ + 32);

	HLock(h);
	ReallocateHandle(h, 64);
	EXPECT_EQ(MemError(), memLockedErr);
	EXPECT_EQ(GetHandleSize(h), 32);
	HUnlock(h);
	DisposeHandle(h);
}

TEST_F(EmulMemoryTest, FixedBlocks)
{
	Ptr p = NewPtrClear(50);
	ASSERT_NE(p, nullptr);
	EXPECT_TRUE(AllBytesAre(p, 50, 0));
	EXPECT_EQ(GetPtrSize(p), 50);
	EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_ + 50);

	char local[8];
	// A pointer the manager did not allocate, here a stack array, reads as size 0 with memWZErr
	// and is not freed.
	EXPECT_EQ(GetPtrSize(local), 0);
	EXPECT_EQ(MemError(), memWZErr);
	DisposePtr(local);
	EXPECT_EQ(MemError(), memWZErr);
	DisposePtr(nullptr);
	EXPECT_EQ(MemError(), nilHandleErr);

	DisposePtr(p);
	EXPECT_EQ(MemError(), noErr);
	DisposePtr(p);
	EXPECT_EQ(MemError(), memWZErr) << "a second dispose is refused";
}

TEST_F(EmulMemoryTest, BlockMoveHandlesOverlap)
{
	char text[] = "abcdefgh";
	// Overlapping copies behave like memmove. Copying "abcde" two places right gives "ababcdeh";
	// copying the five bytes at offset 2 back to the start then gives "abcdedeh".
	BlockMove(text, text + 2, 5);
	EXPECT_STREQ(text, "ababcdeh");
	BlockMove(text + 2, text, 5);
	EXPECT_STREQ(text, "abcdedeh");
	// A null source is accepted only with a length of 0.
	BlockMove(nullptr, text, 0);
	EXPECT_EQ(MemError(), noErr);
	BlockMove(nullptr, text, 3);
	EXPECT_EQ(MemError(), paramErr);
}

TEST_F(EmulMemoryTest, GlobalAccount)
{
	// The global account is a signed running total moved by the deltas passed in; the test
	// measures from its starting value and brings it back there.
	const int64_t start = EMUL_GetGlobalMemoryAccount();
	EMUL_AccountGlobalMemoryAllocation(300);
	EMUL_AccountGlobalMemoryAllocation(-100);
	EXPECT_EQ(EMUL_GetGlobalMemoryAccount(), start + 200);
	EMUL_AccountGlobalMemoryAllocation(-200);
	EXPECT_EQ(EMUL_GetGlobalMemoryAccount(), start);
}

/* ---- limits and purging ----------------------------------------------------------------------- */

struct HookLog {
	// Each bytesWanted the hook was called with, in call order.
	std::vector<uint64_t> asked;
	std::vector<Handle> toFree;  /* what the hook frees when asked */
};

// Disposes of every queued handle, reports the sum of their sizes as freed and empties the queue,
// so a later call frees nothing unless more handles are queued. Each size is read before the
// disposal, because a disposed handle reads as 0.
ErrCode RecordingHook(void *refcon, uint64_t bytesWanted, uint64_t *bytesFreed)
{
	auto *log = static_cast<HookLog *>(refcon);
	log->asked.push_back(bytesWanted);
	uint64_t freed = 0;
	for (Handle h : log->toFree) {
		freed += (uint64_t)GetHandleSize(h);
		DisposeHandle(h);
	}
	log->toFree.clear();
	*bytesFreed = freed;
	return 0;
}

TEST_F(EmulMemoryTest, NoLimitUntilSet)
{
	uint64_t minimum = 1, maximum = 1;
	// With no limits set, the call returns 0 and writes zeros; with limits, it returns 1 and the
	// stored values; null outputs are accepted.
	EXPECT_EQ(EMUL_GetMemUsageLimits(&minimum, &maximum), 0);
	EXPECT_EQ(minimum, 0u);
	EXPECT_EQ(maximum, 0u);
	EMUL_SetMemUsageLimits(100, 200);
	EXPECT_EQ(EMUL_GetMemUsageLimits(&minimum, &maximum), 1);
	EXPECT_EQ(minimum, 100u);
	EXPECT_EQ(maximum, 200u);
	EMUL_ClearMemUsageLimits();
	EXPECT_EQ(EMUL_GetMemUsageLimits(nullptr, nullptr), 0);
}

TEST_F(EmulMemoryTest, OverTheMaximumAsksTheHookThenFails)
{
	HookLog log;
	EMUL_SetPurgeRequestHook(RecordingHook, &log);
	LimitRoomTo(1000);
	// A request that brings usage exactly to the maximum succeeds without calling the hook.
	Handle fits = NewHandle(1000);
	EXPECT_NE(fits, nullptr);
	EXPECT_TRUE(log.asked.empty());

	// 300 more bytes would pass the maximum by 300, so the hook is asked for 300; it frees
	// nothing, so the allocation fails.
	EXPECT_EQ(NewPtr(300), nullptr);
	EXPECT_EQ(MemError(), memFullErr);
	ASSERT_EQ(log.asked.size(), 1u);
	EXPECT_EQ(log.asked[0], 300u) << "the hook is asked for the excess";

	// Now the hook disposes of fits (1000 bytes), which covers the 300; the test does not dispose
	// of fits itself.
	log.toFree.push_back(fits);
	Ptr p = NewPtr(300);
	EXPECT_NE(p, nullptr) << "the hook freed enough";
	EXPECT_EQ(log.asked.size(), 2u);
	DisposePtr(p);
}

TEST_F(EmulMemoryTest, PurgesOldestUnlockedPurgeableFirst)
{
	// Three 100-byte handles fill the 300 bytes of room; the locked one is left out of the
	// purgeable total, which gives 200.
	LimitRoomTo(300);
	Handle oldest = FilledHandle(100, 'o');
	Handle locked = FilledHandle(100, 'l');
	Handle newest = FilledHandle(100, 'n');
	for (Handle h : {oldest, locked, newest})
		HPurge(h);
	HLock(locked);
	EXPECT_EQ(EMUL_GetPurgeableBytes(), 200u);

	Handle extra = NewHandle(100);
	ASSERT_NE(extra, nullptr);
	EXPECT_EQ(*oldest, nullptr) << "the least recently allocated block goes first";
	EXPECT_NE(*locked, nullptr);
	EXPECT_NE(*newest, nullptr);
	EXPECT_TRUE(AllBytesAre(*newest, 100, 'n'));

	// Usage is now at the maximum and only newest (100 bytes) is purgeable, short of the 150
	// needed, so the request fails.
	Handle more = NewHandle(150);
	EXPECT_EQ(more, nullptr) << "a locked block is never purged";
	EXPECT_EQ(MemError(), memFullErr);
	EXPECT_NE(*locked, nullptr);

	HUnlock(locked);
	// Emptied handles are still disposed of as handles; the locked one is unlocked first.
	for (Handle h : {oldest, locked, newest, extra})
		DisposeHandle(h);
}

TEST_F(EmulMemoryTest, GrowingPurgeableBlockIsNotPurgedForItself)
{
	// Growing from 100 to 250 passes the 200-byte room by 50. The only purgeable block is the one
	// being grown, which is not purged, so the resize fails.
	LimitRoomTo(200);
	Handle h = FilledHandle(100, 'g');
	HPurge(h);
	SetHandleSize(h, 250);
	EXPECT_EQ(MemError(), memFullErr);
	ASSERT_NE(*h, nullptr) << "the block being resized keeps its contents";
	EXPECT_EQ(GetHandleSize(h), 100);
	EXPECT_TRUE(AllBytesAre(*h, 100, 'g'));
	DisposeHandle(h);
}

TEST_F(EmulMemoryTest, ReallocatedBlockCountsAsNewest)
{
	LimitRoomTo(200);
	Handle first = NewHandle(100);
	Handle second = NewHandle(100);
	HPurge(first);
	HPurge(second);
	// Emptying and reallocating first makes it the newest block, which leaves second as the
	// oldest.
	EmptyHandle(first);
	ReallocateHandle(first, 100);
	ASSERT_EQ(MemError(), noErr);
	// PurgeSpace(1) frees whole blocks: here one 100-byte block, second, so it returns 100.
	EXPECT_EQ(EMUL_PurgeSpace(1), 100u);
	EXPECT_EQ(*second, nullptr);
	EXPECT_NE(*first, nullptr);
	DisposeHandle(first);
	DisposeHandle(second);
}

TEST_F(EmulMemoryTest, PurgeSpaceWithoutLimit)
{
	HookLog log;
	EMUL_SetPurgeRequestHook(RecordingHook, &log);
	Handle a = NewHandle(64);
	Handle b = NewHandle(64);
	HPurge(a);
	// b is freed by the hook, not by the test; its 64 bytes fall short of 100, so a is purged as
	// well, for 128.
	log.toFree.push_back(b);
	EXPECT_EQ(EMUL_PurgeSpace(100), 128u) << "the hook's 64 bytes, then a purged block";
	EXPECT_EQ(*a, nullptr);
	EXPECT_EQ(EMUL_MakeRoom(100), 0u) << "no limit: nothing to make room under";
	DisposeHandle(a);
}

TEST_F(EmulMemoryTest, HookAllocatingIsNotAskedAgain)
{
	struct Reentrant {
		int calls = 0;
		Handle made = nullptr;
	} state;
	// The hook allocates 500 bytes while the limit is in force. That nested request fails without
	// calling the hook again, so calls stays 1, made stays null and the outer request for 200
	// fails too.
	auto hook = [](void *refcon, uint64_t, uint64_t *freed) -> ErrCode {
		auto *s = static_cast<Reentrant *>(refcon);
		++s->calls;
		s->made = NewHandle(500);  /* over the limit too: must not recurse */
		*freed = 0;
		return 0;
	};
	EMUL_SetPurgeRequestHook(hook, &state);
	LimitRoomTo(100);
	EXPECT_EQ(NewHandle(200), nullptr);
	EXPECT_EQ(state.calls, 1);
	EXPECT_EQ(state.made, nullptr);
}

TEST_F(EmulMemoryTest, ProactivePurgingKeepsToTheMinimum)
{
	const uint64_t base = EMUL_GetAllocatedBytes();
	// The minimum is 100 bytes above the current count: cached alone reaches it, and plain passes
	// it by 50.
	EMUL_SetMemUsageLimits(base + 100, base + 10000);
	Handle cached = NewHandle(100);
	HPurge(cached);
	Handle plain = NewHandle(50);
	EXPECT_NE(*cached, nullptr) << "off by default";
	DisposeHandle(plain);

	// With proactive purging on, the 50-byte allocation brings usage to base + 150 and cached is
	// purged, leaving usage under the minimum.
	EMUL_SetProactivePurging(1);
	EXPECT_EQ(EMUL_IsProactivePurging(), 1);
	plain = NewHandle(50);
	EXPECT_NE(plain, nullptr);
	EXPECT_EQ(*cached, nullptr) << "purged to stay at the minimum";
	DisposeHandle(plain);
	DisposeHandle(cached);
}

// The grow-zone procedure receives only the needed byte count and no refcon, so it reaches the
// test's state through globals.
int64_t gGrowZoneAsked = 0;
Handle gGrowZoneVictim = nullptr;

// Records the request, disposes of the victim and returns its size as the bytes freed; the victim
// is nulled so it is not used twice.
int64_t TestGrowZone(int64_t needed)
{
	gGrowZoneAsked = needed;
	const int64_t freed = GetHandleSize(gGrowZoneVictim);
	DisposeHandle(gGrowZoneVictim);
	gGrowZoneVictim = nullptr;
	return freed;
}

TEST_F(EmulMemoryTest, GrowZoneIsTheLastResort)
{
	LimitRoomTo(100);
	// The victim fills the 100 bytes of room, nothing is purgeable and no hook is set. The 60-byte
	// request can then only be met by the grow zone, which is asked for exactly the 60-byte
	// excess.
	gGrowZoneVictim = NewHandle(100);
	EMUL_SetGrowZoneProc(TestGrowZone);
	EXPECT_EQ(EMUL_GetGrowZoneProc(), &TestGrowZone);
	Handle h = NewHandle(60);
	EXPECT_NE(h, nullptr);
	EXPECT_EQ(gGrowZoneAsked, 60);
	DisposeHandle(h);
}

TEST_F(EmulMemoryTest, MaxHeapCompactionTimeIsKept)
{
	// The setting is process-wide, so it is saved and restored.
	const double saved = EMUL_GetMaxHeapCompactionTime();
	EMUL_SetMaxHeapCompactionTime(2.5);
	EXPECT_EQ(EMUL_GetMaxHeapCompactionTime(), 2.5);
	EMUL_SetMaxHeapCompactionTime(saved);
}

TEST_F(EmulMemoryTest, PhysicalMemoryIsReported)
{
	uint64_t total = 0, available = 0;
	EMUL_GetPhysicalMemory(&total, &available);
	EXPECT_GT(total, 0u);
	EXPECT_GT(available, 0u);
	EXPECT_LE(available, total);
	// Null outputs are accepted.
	EMUL_GetPhysicalMemory(nullptr, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
/* The reason unlocked blocks move on every growth: a caller that kept *h is caught at once. */
TEST(EmulMemoryDeathTest, StalePointersAndSpareBytesAreCaught)
{
	// Each EXPECT_DEATH block runs in a child process; reading through the pointer saved before
	// the growth touches freed memory.
	EXPECT_DEATH(
		{
			Handle h = NewHandle(8);
			char *stale = *h;
			SetHandleSize(h, 64);
			volatile char c = stale[0];
			(void)c;
		},
		"heap-use-after-free");
	// Byte 12 of a 10-byte handle lies in the spare bytes that let a locked handle grow to 12 in
	// place, yet reading it is still reported; the pattern accepts either report the sanitizer may
	// give.
	EXPECT_DEATH(
		{
			Handle h = NewHandle(10);
			volatile char c = (*h)[12];
			(void)c;
		},
		"AddressSanitizer: (heap-buffer-overflow|use-after-poison)");
}
#endif

} // namespace
