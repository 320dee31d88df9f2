/*
 * Tests how the cache ranks stuffs by importance and purges the least important to free memory.
 * MC_CalcImportance is checked against exact values. PurgeOrderTest sets up five stuffs of known
 * importance and watches the order in which the payload purge callback is asked, which
 * payloads.Purged reads back from its log. Other tests set memory limits through
 * EMUL_SetMemUsageLimits so that a target, or a plain allocation, forces purges. Spillable stuffs
 * are written to files by the callback and reloaded by their next check-out.
 */
#include "MC_TestSupport.h"

namespace {

using mc_test::Answer;
using mc_test::CacheTest;
using mc_test::Key;

// With every bit set the target cannot be reached, so a purge goes on until no purgeable stuff is
// left.
constexpr uint64_t kEverything = ~0ull;

TEST_F(CacheTest, ImportanceUsesSinglePrecisionProductsAndADoubleSum)
{
	// Importance is cost times a single-precision sixth plus checkouts times 0.1f, summed in
	// double, minus the age in transactions: for 60, 3, 5 that is 10 + 0.30000001192092896 - 5.
	struct Case {
		uint32_t cost;
		uint32_t checkouts;
		uint32_t age;
		double importance;
	};
	/* 60 ticks are worth 10 transactions; a past check-out a tenth of one. The products are
	 * rounded to single precision: 0.1f and 7 * 0.16666667f are not 0.1 and 7 / 6. */
	const Case cases[] = {
		{60, 0, 0, 10.0},
		{60, 0, 10, 0.0},
		{60, 1, 0, 10.100000001490116},
		{60, 3, 5, 5.300000011920929},
		{7, 0, 0, 1.1666667461395264},
		{1000, 25, 400, -230.8333282470703},
		{0, 0, 3, -3.0},
	};
	uint32_t now = 0;
	ASSERT_EQ(MC_GetCurrentTransactionCount(&now), 0);
	for (const Case &c : cases) {
		MC_Stuff stuff = {};
		stuff.cost = c.cost;
		stuff.checkouts = c.checkouts;
		// lastUsedAt is set back from the count read above, so the age comes out as c.age.
		stuff.lastUsedAt = now - c.age;
		// Preset so that a call which wrote nothing fails the comparison.
		double importance = 1e9;
		EXPECT_EQ(MC_CalcImportance(&stuff, &importance), 0);
		EXPECT_EQ(importance, c.importance) << c.cost << " " << c.checkouts << " " << c.age;
	}
	double importance = 1;
	// A null stuff is rejected and leaves the output as it was.
	EXPECT_EQ(MC_CalcImportance(nullptr, &importance), VT_ErrBadParam);
	EXPECT_EQ(importance, 1);
}

TEST_F(CacheTest, AStuffLosesImportanceAsTransactionsPass)
{
	const int32_t index = Add(1, 60);
	double importance = 0;
	// Info returns a copy, so its lastUsedAt stays at the add while the ten adds below move the
	// count on by ten, cancelling the 10 that cost 60 is worth.
	MC_Stuff stuff = Info(index);
	ASSERT_EQ(MC_CalcImportance(&stuff, &importance), 0);
	EXPECT_EQ(importance, 10.0);
	for (uint32_t key = 2; key <= 11; ++key)
		Add(key, 0);
	ASSERT_EQ(MC_CalcImportance(&stuff, &importance), 0);
	EXPECT_EQ(importance, 0.0);
}

/* A: 120 ticks, B: 0, C: 60, D: 30, E: 0, added at transactions 1 to 5; B is then used (checked out
 * at 6 and back in). At 6: A 20 - 5 = 15, B 0.1 - 0 = 0.1, C 10 - 3 = 7, D 5 - 2 = 3, E 0 - 1 = -1.
 * Least important first: E, B, D, C, A. */
class PurgeOrderTest : public CacheTest {
protected:
	void SetUp() override
	{
		CacheTest::SetUp();
		const uint32_t costs[] = {120, 0, 60, 30, 0};
		for (uint32_t key = 1; key <= 5; ++key)
			index[key] = Add(key, costs[key - 1]);
		Use(index[2]);
	}
	// Indexed by key, so entry 0 is unused.
	int32_t index[6] = {};
};

TEST_F(PurgeOrderTest, TheLeastImportantStuffsGoFirst)
{
	int32_t freedSome = 0;
	// freedSome is 1 because at least one stuff was purged.
	ASSERT_EQ(MC_FreeUpSomeMemory(bag, MC_FreeTrack, kEverything, &freedSome), 0);
	EXPECT_EQ(payloads.Purged(), (std::vector<uint32_t>{5, 2, 4, 3, 1}));
	EXPECT_EQ(freedSome, 1);
	std::vector<uint32_t> left;
	EXPECT_EQ(MC_IterateStuffBag(bag, CollectKey, &left), 0);
	EXPECT_TRUE(left.empty());
}

TEST_F(PurgeOrderTest, PinnedAndCheckedOutStuffsSurvive)
{
	ASSERT_EQ(MC_SetStuffPinned(bag, index[5], 1), 0);
	MC_ReceiptH receipt = nullptr;
	ASSERT_EQ(MC_CheckoutByID(bag, index[4], 0, &receipt), 0);
	int32_t freedSome = 0;
	ASSERT_EQ(MC_FreeUpSomeMemory(bag, 0, kEverything, &freedSome), 0);
	// The pinned stuff 5 and the checked-out stuff 4 are never asked; the others keep their
	// relative order.
	EXPECT_EQ(payloads.Purged(), (std::vector<uint32_t>{2, 3, 1}));
	std::vector<uint32_t> left;
	EXPECT_EQ(MC_IterateStuffBag(bag, CollectKey, &left), 0);
	EXPECT_EQ(left, (std::vector<uint32_t>{4, 5}));
	EXPECT_EQ(MC_CheckinStuff(0, receipt), 0);

	/* A pinned stuff sorts before any other, however unimportant. */
	MC_SortDirH importance = nullptr;
	ASSERT_EQ(MC_InqBagImportanceSortDir(bag, &importance), 0);
	// Only 4 and 5 remain, and the pinned 5 leads.
	EXPECT_EQ(KeysOf(importance), (std::vector<uint32_t>{5, 4}));
}

TEST_F(PurgeOrderTest, PurgingAllPurgeableStuffsIgnoresTheMemoryFigures)
{
	ASSERT_EQ(MC_SetStuffPinned(bag, index[3], 1), 0);
	// Only the pinned key 3 is skipped; the memory target plays no part.
	ASSERT_EQ(MC_PurgeAllPurgeableStuffsFromBag(bag), 0);
	EXPECT_EQ(payloads.Purged(), (std::vector<uint32_t>{5, 2, 4, 1}));
}

TEST_F(PurgeOrderTest, AStuffWhoseCallbackKeepsItStaysAndThePurgeGoesOn)
{
	// The original key-2 stuff is replaced by one whose callback answers Keep.
	ASSERT_EQ(MC_DeleteStuffByID(bag, index[2]), 0);
	mc_test::Payload &kept = payloads.Make(2, 64, Answer::Keep);
	const MC_Key key = Key(2);
	int32_t at = 0;
	ASSERT_EQ(MC_AddStuff(bag, 0, &key, 0, mc_test::Payloads::Purge, &kept, nullptr, nullptr,
	                      nullptr, &at),
	          0);
	// The delete left a dispose call in the log; clearing it confines the checks to this purge.
	payloads.calls.clear();
	int32_t freedSome = 0;
	ASSERT_EQ(MC_FreeUpSomeMemory(bag, 0, kEverything, &freedSome), 0);
	// The kept stuff is asked in its usual place, and the purge carries on with 4, 3 and 1 instead
	// of stopping there.
	EXPECT_EQ(payloads.Purged(), (std::vector<uint32_t>{5, 2, 4, 3, 1}));
	std::vector<uint32_t> left;
	EXPECT_EQ(MC_IterateStuffBag(bag, CollectKey, &left), 0);
	// Answering 0 leaves the stuff in the bag.
	EXPECT_EQ(left, std::vector<uint32_t>{2});
}

/* Four stuffs of 64 KB, purged oldest first, under a maximum usage limit 1 MB above the memory in
 * use, and a target 1.5 stuffs above that: tracking the figures stops after two purges, reading
 * them once purges everything. */
TEST_F(CacheTest, FreeingStopsWhenTheTargetIsReached)
{
	constexpr size_t kStuff = 64 * 1024;
	struct Case {
		uint32_t flags;
		uint64_t extra;
		size_t purged;
	};
	// When the figures are tracked, one purge leaves 1 MB plus 64 KB of room, short of the 96 KB
	// extra asked, and two leave 128 KB over, so purging stops. The last case asks only for the
	// room already there, so nothing is purged.
	const Case cases[] = {
		{MC_FreeTrack, kStuff * 3 / 2, 2},
		{MC_FreeTrackAlso, kStuff * 3 / 2, 2},
		{0, kStuff * 3 / 2, 4},
		{MC_FreeTrack, 0, 0},
	};
	uint32_t key = 1;
	for (const Case &c : cases) {
		SCOPED_TRACE(key);
		const uint32_t first = key;
		// Each case adds four fresh zero-cost keys, so the oldest is the least important and
		// purges run in key order.
		for (int i = 0; i < 4; ++i)
			Add(key++, 0, kStuff);
		payloads.calls.clear();
		const uint64_t room = 1024 * 1024;
		EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + room);
		int32_t freedSome = 0;
		ASSERT_EQ(MC_FreeUpSomeMemory(bag, c.flags, room + c.extra, &freedSome), 0);
		std::vector<uint32_t> expected;
		for (uint32_t k = first; k < first + c.purged; ++k)
			expected.push_back(k);
		EXPECT_EQ(payloads.Purged(), expected);
		EXPECT_EQ(freedSome, c.purged > 0);
		EMUL_ClearMemUsageLimits();
		// Emptying the bag lets the next case start from its own four stuffs.
		ASSERT_EQ(MC_RemoveAllStuffsFromBag(bag), 0);
	}
}

TEST_F(CacheTest, AnAllocationOverTheLimitIsAnsweredByPurgingTheLeastImportant)
{
	constexpr size_t kStuff = 256 * 1024;
	Add(1, 0, kStuff);
	Add(2, 60, kStuff);
	Add(3, 0, kStuff);
	// The limit leaves half a stuff of room, so the 256 KB allocation below succeeds only after a
	// purge.
	EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + kStuff / 2);
	Handle h = NewHandle((Size)kStuff);
	ASSERT_NE(h, nullptr);
	// At transaction 3, key 1 stands at -2, key 3 at 0 and key 2 at 9, so key 1 goes, and its 256
	// KB is enough room.
	EXPECT_EQ(payloads.Purged(), std::vector<uint32_t>{1});
	DisposeHandle(h);
}

/* Inside a cache operation (here the visitor of an iteration) the purge does nothing: neither a
 * direct call nor an allocation that asks the memory layer for room starts one. */
TEST_F(CacheTest, NothingIsPurgedAtNestingLevelTwo)
{
	constexpr size_t kStuff = 256 * 1024;
	Add(1, 0, kStuff);
	Add(2, 0, kStuff);
	EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + kStuff / 2);
	struct Nested {
		MC_BagH bag;
		ErrCode result = -1;
		int32_t freedSome = -1;
		Handle allocated = nullptr;
	} nested{bag};
	auto visit = [](void *refcon, MC_BagH, int32_t, const MC_Stuff *) -> ErrCode {
		Nested &n = *static_cast<Nested *>(refcon);
		n.result = MC_FreeUpSomeMemory(n.bag, MC_FreeTrack, kEverything, &n.freedSome);
		n.allocated = NewHandle((Size)kStuff);
		return 1;
	};
	// MC_IterateStuffBag hands back the visitor's nonzero result.
	EXPECT_EQ(MC_IterateStuffBag(bag, visit, &nested), 1);
	EXPECT_EQ(nested.result, 0);
	EXPECT_EQ(nested.freedSome, 0);
	EXPECT_EQ(nested.allocated, nullptr);
	EXPECT_TRUE(payloads.Purged().empty());

	// Outside the iteration the same allocation does purge, taking key 1, the older of the two
	// zero-cost stuffs.
	Handle h = NewHandle((Size)kStuff);
	EXPECT_NE(h, nullptr);
	EXPECT_EQ(payloads.Purged(), std::vector<uint32_t>{1});
	DisposeHandle(h);
}

TEST_F(CacheTest, ASpilledStuffIsReloadedAtItsNextCheckOut)
{
	// The payload is filled with the key's low byte, 0x41, which the checks after the reload look
	// for.
	const int32_t index = Add(0x41, 0, 4096, MC_StuffSpillable, Answer::Spill);
	ASSERT_EQ(MC_PurgeAllPurgeableStuffsFromBag(bag), 0);
	MC_Stuff stuff = Info(index);
	ASSERT_NE(stuff.diskFile, nullptr);
	mc_test::Payload &p = *static_cast<mc_test::Payload *>(stuff.spillWord);
	EXPECT_EQ(p.data, nullptr);
	EXPECT_TRUE(std::filesystem::exists(p.spillPath));
	uint32_t spills = 0, reloads = 0, ticks = 0;
	EXPECT_EQ(MC_InqBagDiskStats(bag, &spills, &reloads, &ticks), 0);
	EXPECT_EQ(spills, 1u);
	EXPECT_EQ(reloads, 0u);

	/* Spilled, it holds no memory: the next purge passes it by. */
	ASSERT_EQ(MC_PurgeAllPurgeableStuffsFromBag(bag), 0);
	// The callback log still holds one call, so the spilled stuff was not asked again.
	EXPECT_EQ(payloads.calls.size(), 1u);

	payloads.reloadResult = VT_ErrOutOfMemory;
	MC_ReceiptH receipt = nullptr;
	// A failed reload makes the check-out fail with the reload's error, give no receipt and change
	// no counts; the stuff stays on disk.
	EXPECT_EQ(MC_CheckoutByID(bag, index, 0, &receipt), VT_ErrOutOfMemory);
	EXPECT_EQ(receipt, nullptr);
	EXPECT_EQ(Info(index).checkouts, 0u);
	EXPECT_EQ(Info(index).outstanding, 0u);
	EXPECT_NE(Info(index).diskFile, nullptr);

	payloads.reloadResult = 0;
	ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &receipt), 0);
	// Reload logs the key before looking at reloadResult, so both the failed and the successful
	// attempt appear.
	EXPECT_EQ(payloads.reloads, (std::vector<uint32_t>{0x41, 0x41}));
	ASSERT_NE(p.data, nullptr);
	ASSERT_EQ(GetHandleSize(p.data), 4096);
	EXPECT_EQ((*p.data)[0], 0x41);
	EXPECT_EQ((*p.data)[4095], 0x41);
	// A successful reload clears diskFile and removes the spill file, and only that reload counts
	// in the bag's statistics.
	EXPECT_EQ(Info(index).diskFile, nullptr);
	EXPECT_FALSE(std::filesystem::exists(p.spillPath));
	EXPECT_EQ(MC_InqBagDiskStats(bag, &spills, &reloads, nullptr), 0);
	EXPECT_EQ(reloads, 1u);
	EXPECT_EQ(MC_CheckinStuff(0, receipt), 0);
}

TEST_F(CacheTest, DeletingASpilledStuffDeletesItsFile)
{
	const int32_t index = Add(7, 0, 512, MC_StuffSpillable, Answer::Spill);
	ASSERT_EQ(MC_PurgeAllPurgeableStuffsFromBag(bag), 0);
	const MC_Stuff stuff = Info(index);
	// The path is read before the delete.
	const std::string path = static_cast<mc_test::Payload *>(stuff.spillWord)->spillPath;
	ASSERT_TRUE(std::filesystem::exists(path));
	ASSERT_EQ(MC_DeleteStuffByID(bag, index), 0);
	EXPECT_FALSE(std::filesystem::exists(path));
	// The delete removes the spill file and calls the purge callback in MC_PurgeDispose mode.
	EXPECT_EQ(payloads.Purged(MC_PurgeDispose), std::vector<uint32_t>{7});
}

TEST_F(CacheTest, FreeingMemoryChecksItsArguments)
{
	int32_t freedSome = 5;
	// Flags of 4 are rejected, as is a null freedSome, and a null bag reports internal damage.
	// After these failing calls freedSome reads 0, not the 5 it was set to.
	EXPECT_EQ(MC_FreeUpSomeMemory(bag, 4, 0, &freedSome), VT_ErrBadParam);
	EXPECT_EQ(MC_FreeUpSomeMemory(bag, 0, 0, nullptr), VT_ErrBadParam);
	EXPECT_EQ(MC_FreeUpSomeMemory(nullptr, 0, 0, &freedSome), VT_ErrInternalDamaged);
	EXPECT_EQ(freedSome, 0);
	/* An empty bag has nothing to give. */
	EXPECT_EQ(MC_FreeUpSomeMemory(bag, MC_FreeTrack, kEverything, &freedSome), 0);
	EXPECT_EQ(freedSome, 0);
}

} // namespace
