/*
 * Checks the memory policy controls that U exposes over the emulated platform: usage limits and
 * how they are clamped, the heap compaction time, memory statistics, the purge request callback,
 * the RAM purge limit, compaction, proactive pre-purging and the grow zone. UMemPolicyTest keeps
 * the shared fixture's check that every byte is given back. Its TearDown also switches off
 * pre-purging and the grow zone first, so no test leaves them set for the next.
 */
#include <cmath>
#include <limits>

#include "U_MemoryTestSupport.h"

namespace {

using ::testing::HasSubstr;
using u_mem_test::kLoc;

constexpr uint64_t MB = 0x100000;

class UMemPolicyTest : public u_mem_test::MemoryTest {
protected:
	void TearDown() override
	{
		U_DisableProactivePrePurging();
		U_SetGrowZonePointer(nullptr);
		MemoryTest::TearDown();
	}
};

// Splits each 64-bit limit into low and high 32-bit halves, the form U_SetMemUsageLimits takes.
void SetLimits(uint64_t minimum, uint64_t maximum)
{
	U_SetMemUsageLimits((uint32_t)minimum, (uint32_t)(minimum >> 32), (uint32_t)maximum,
	                    (uint32_t)(maximum >> 32));
}

TEST_F(UMemPolicyTest, DefaultsWhileNoLimitsAreSet)
{
	uint64_t minimum = 0, maximum = 0;
	EXPECT_EQ(U_GetMemUsageLimits(&minimum, &maximum), 0);
	EXPECT_EQ(minimum, 20 * MB);
	EXPECT_EQ(maximum, 60 * MB);
	// A null minimum pointer is refused even though the maximum pointer is valid.
	EXPECT_EQ(U_GetMemUsageLimits(nullptr, &maximum), VT_ErrBadParam);
}

TEST_F(UMemPolicyTest, LimitsAreClamped)
{
	// The maximum is raised to the minimum if below it and capped at 0x7FF00000 (2047 MB). The
	// minimum is then kept at least 1 MB under the maximum, or set to 0 when the maximum is under
	// 1 MB. For example, 10 MB with 10 MB + 4096 gives 9 MB + 4096.
	const struct {
		uint64_t minimum, maximum;
		uint64_t expectedMinimum, expectedMaximum;
	} cases[] = {
		{100 * MB, 50 * MB, 99 * MB, 100 * MB},        /* maximum raised, then minimum lowered */
		{10 * MB, 50 * MB, 10 * MB, 50 * MB},
		{10 * MB, 10 * MB + 4096, 9 * MB + 4096, 10 * MB + 4096},
		{0, 1ull << 32, 0, 0x7FF00000},                /* 2^32 or more */
		{0, 0x7FF00000, 0, 0x7FF00000},
		{0, 0x7FEFFFFF, 0, 0x7FEFFFFF},
		{0x7FF00000, 0x7FF00000, 0x7FE00000, 0x7FF00000},
		{3000 * MB, 1000 * MB, 0x7FE00000, 0x7FF00000},
		{400 * 1024, 512 * 1024, 0, 512 * 1024},       /* no room for the 1 MB gap */
	};
	for (const auto &c : cases) {
		SetLimits(c.minimum, c.maximum);
		uint64_t minimum = 0, maximum = 0;
		// The platform returns 1 once limits are set; U's getter must report the same clamped
		// pair.
		EXPECT_EQ(EMUL_GetMemUsageLimits(&minimum, &maximum), 1);
		EXPECT_EQ(minimum, c.expectedMinimum) << c.minimum << " / " << c.maximum;
		EXPECT_EQ(maximum, c.expectedMaximum) << c.minimum << " / " << c.maximum;
		EXPECT_EQ(U_GetMemUsageLimits(&minimum, &maximum), 0);
		EXPECT_EQ(minimum, c.expectedMinimum);
		EXPECT_EQ(maximum, c.expectedMaximum);
	}
}

TEST_F(UMemPolicyTest, MaxHeapCompactionTime)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const struct {
		double in, kept;
	} cases[] = {{5, 5}, {59.5, 59.5}, {60, 60}, {61, 60}, {1e300, 60}, {nan, 60}, {0, 0}, {-3, 0}};
	double saved = 0;
	// The setting is global, so it is saved here and restored after the cases.
	U_GetMaxHeapCompactionTime(&saved);
	for (const auto &c : cases) {
		EXPECT_EQ(U_SetMaxHeapCompactionTime(c.in), 0);
		double kept = -1;
		EXPECT_EQ(U_GetMaxHeapCompactionTime(&kept), 0);
		EXPECT_EQ(kept, c.kept) << c.in;
	}
	U_SetMaxHeapCompactionTime(saved);
}

TEST_F(UMemPolicyTest, MemoryStatistics)
{
	uint64_t value = 0;
	EXPECT_EQ(U_GetMemoryStat(U_MemStatPhysical, &value), 0);
	EXPECT_GT(value, 0u);
	EXPECT_EQ(U_GetMemoryStat(U_MemStatAvailable, &value), 0);
	EXPECT_GT(value, 0u);

	// Allocated grows by exactly the 1000 new bytes; after U_HPurge the same 1000 bytes also show
	// in the purgeable figure.
	Handle h = U_AllocateHandleQuiet(1000, 0);
	EXPECT_EQ(U_GetMemoryStat(U_MemStatAllocated, &value), 0);
	EXPECT_EQ(value, startBytes + 1000);
	uint64_t purgeableBefore = 0;
	U_GetMemoryStat(U_MemStatPurgeable, &purgeableBefore);
	EXPECT_EQ(U_HPurge(h), 0);
	U_GetMemoryStat(U_MemStatPurgeable, &value);
	EXPECT_EQ(value, purgeableBefore + 1000);
	U_FreeHandle(h);

	const uint32_t accounted = U_GetAccountedBytes();
	// The accounted figure moves only with U_AccountAllocation; the -77 puts it back.
	U_AccountAllocation(77);
	U_GetMemoryStat(U_MemStatAccounted, &value);
	EXPECT_EQ(value, accounted + 77u);
	U_AccountAllocation(-77);

	value = 5;
	// An unknown stat selector is refused, the out value is zeroed and one message is logged.
	EXPECT_EQ(U_GetMemoryStat(99, &value), VT_ErrBadParam);
	EXPECT_EQ(value, 0u);
	EXPECT_EQ(messages.logged.size(), 1u);
}

TEST_F(UMemPolicyTest, ProcessLimitAndVirtualMemory)
{
	EXPECT_EQ(U_IsRealVMSystem(), 1);
	uint64_t limit = 0, physical = 0;
	U_GetMemoryStat(U_MemStatPhysical, &physical);
	// Without limits the non-VM process limit equals physical memory; once limits are set it is
	// the maximum.
	EXPECT_EQ(U_GetNonVMProcessLimit(&limit), 0);
	EXPECT_EQ(limit, physical);
	SetLimits(10 * MB, 40 * MB);
	EXPECT_EQ(U_GetNonVMProcessLimit(&limit), 0);
	EXPECT_EQ(limit, 40 * MB);
}

struct CacheStub {
	std::vector<uint64_t> asked;
	std::vector<Handle> held;

	// Frees held handles from the back until at least bytesWanted is freed or none are left, so
	// the total reported can pass the request by up to one handle.
	static ErrCode Purge(void *refcon, uint64_t bytesWanted, uint64_t *bytesFreed)
	{
		auto *self = static_cast<CacheStub *>(refcon);
		self->asked.push_back(bytesWanted);
		uint64_t freed = 0;
		while (freed < bytesWanted && !self->held.empty()) {
			freed += (uint64_t)GetHandleSize(self->held.back());
			U_FreeHandle(self->held.back());
			self->held.pop_back();
		}
		*bytesFreed = freed;
		return 0;
	}
};

TEST_F(UMemPolicyTest, PurgeRequestCallbackMakesRoomUnderTheMaximum)
{
	CacheStub cache;
	EXPECT_EQ(U_SetPurgeRequestCallback(&CacheStub::Purge, &cache), 0);
	U_PurgeRequestFunc fn = nullptr;
	void *refcon = nullptr;
	EXPECT_EQ(U_GetPurgeRequestCallback(&fn, &refcon), 0);
	EXPECT_EQ(fn, &CacheStub::Purge);
	EXPECT_EQ(refcon, &cache);

	for (int i = 0; i < 4; ++i)
		cache.held.push_back(U_AllocateHandleQuiet(250 * 1024, 0));
	EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + 100 * 1024);
	Handle frame = U_AllocateHandle(kLoc, "frame", 600 * 1024, 0);
	ASSERT_NE(frame, nullptr);
	ASSERT_EQ(cache.asked.size(), 1u);
	EXPECT_EQ(cache.asked[0], 500u * 1024) << "asked for what the request exceeds the maximum by";
	EXPECT_EQ(cache.held.size(), 2u);
	EXPECT_TRUE(messages.logged.empty());

	U_SetPurgeRequestCallback(nullptr, nullptr);
	// With no callback and the first frame's 600K now in use, the second frame finds no room and
	// fails with one report.
	EXPECT_EQ(U_AllocateHandle(kLoc, "second frame", 600 * 1024, 0), nullptr);
	EXPECT_EQ(messages.logged.size(), 1u);
	U_FreeHandle(frame);
	for (Handle h : cache.held)
		U_FreeHandle(h);
}

TEST_F(UMemPolicyTest, RamPurgeLimitCountsWhatCannotBePurged)
{
	// The maximum leaves exactly 5000 bytes of room, which a 5000-byte block reaches.
	SetLimits(0, EMUL_GetAllocatedBytes() + 5000);
	int32_t reached = -1;
	EXPECT_EQ(U_CheckRAMPurgeLimit(&reached), 0);
	EXPECT_EQ(reached, 0);
	Handle h = U_AllocateHandleQuiet(5000, 0);
	U_CheckRAMPurgeLimit(&reached);
	EXPECT_EQ(reached, 1);
	// A purgeable block stops counting toward the limit; locking it makes it count again.
	U_HPurge(h);
	U_CheckRAMPurgeLimit(&reached);
	EXPECT_EQ(reached, 0) << "purging could free it";
	HLock(h);
	U_CheckRAMPurgeLimit(&reached);
	EXPECT_EQ(reached, 1) << "a locked block cannot be purged";
	HUnlock(h);
	U_FreeHandle(h);
}

TEST_F(UMemPolicyTest, CompactAndPurge)
{
	// A 500-byte block marked purgeable but still holding its data.
	Handle purgeable = U_AllocateHandleQuiet(500, 0);
	U_HPurge(purgeable);
	uint64_t freed = 1;
	EXPECT_EQ(U_CompactMem(300, &freed), 0);
	EXPECT_EQ(freed, 0u) << "no limit: it fits already";
	EXPECT_NE(*purgeable, nullptr);

	// With 100 bytes of room, a need of 300 purges the whole 500-byte block.
	EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + 100);
	EXPECT_EQ(U_CompactMem(300, &freed), 0);
	EXPECT_EQ(freed, 500u) << "the purgeable block went to make room";
	EXPECT_EQ(*purgeable, nullptr);
	EXPECT_EQ(U_CompactMem(1, nullptr), 0);

	// Gives the purged handle 500 bytes again so the next call has something to purge.
	U_ReallocateHandle(500, "again", purgeable);
	EMUL_ClearMemUsageLimits();
	EXPECT_EQ(U_PurgeHandlesAndCompact(1), 0);
	EXPECT_EQ(*purgeable, nullptr) << "purged even without a limit";
	U_FreeHandle(purgeable);
}

TEST_F(UMemPolicyTest, ProactivePurgingIsSwitchedThroughU)
{
	EXPECT_EQ(U_EnableProactivePrePurging(), 0);
	EXPECT_EQ(EMUL_IsProactivePurging(), 1);
	EXPECT_EQ(U_DisableProactivePrePurging(), 0);
	EXPECT_EQ(EMUL_IsProactivePurging(), 0);
}

int64_t NothingToGive(int64_t)
{
	return 0;
}

TEST_F(UMemPolicyTest, GrowZoneIsInstalledInThePlatform)
{
	// The platform holds the same function pointer; TearDown clears it.
	EXPECT_EQ(U_SetGrowZonePointer(NothingToGive), 0);
	EXPECT_EQ(EMUL_GetGrowZoneProc(), &NothingToGive);
}

TEST_F(UMemPolicyTest, HPurgeReportsBadHandles)
{
	char *fakeMaster = nullptr;
	// A master pointer from outside the platform gives memWZErr with an error report; null gives
	// nilHandleErr, also logged.
	EXPECT_EQ(U_HPurge(&fakeMaster), memWZErr);
	EXPECT_EQ(OnlyReport().severity, U_SevError);
	messages.Clear();
	EXPECT_EQ(U_HPurge(nullptr), nilHandleErr);
	EXPECT_EQ(messages.logged.size(), 1u);
}

} // namespace
