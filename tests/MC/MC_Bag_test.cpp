/*
 * Tests the MC cache package's bags, the stuffs they hold and the package's birth and death, using
 * the mc_test::CacheTest fixture. The fixture provides the global bag and helpers: Add, which
 * makes a keyed stuff, Info, Logged, KeysOf, CollectKey, and payloads that record each purge with
 * its reason. Covers protection of the global bag, disposing bags that hold stuffs or checkouts,
 * reuse of freed slots, argument checks and iteration. Also covers refusal of damaged records, the
 * state after death and rollback when an add runs out of memory.
 */
#include "MC_TestSupport.h"

namespace {

using mc_test::Answer;
using mc_test::CacheTest;
using mc_test::Key;
using mc_test::PurgeCall;

// While the package is alive, a second birth is refused. A bag from MC_NewBag is separate from the
// global one and must be disposed of by the test.
TEST_F(CacheTest, BirthKeepsItsWordsAndMakesTheGlobalBag)
{
	int32_t a = 0, b = 0;
	EXPECT_EQ(MC_InqBirthWords(&a, &b), 0);
	EXPECT_EQ(a, 7);
	EXPECT_EQ(b, 9);
	int32_t isGlobal = 0;
	EXPECT_EQ(MC_IsGlobalBag(bag, &isGlobal), 0);
	EXPECT_EQ(isGlobal, 1);
	uint32_t count = 99;
	EXPECT_EQ(MC_GetCurrentTransactionCount(&count), 0);
	EXPECT_EQ(count, 0u);
	EXPECT_EQ(MC_Birth(1, 2), VT_ErrBirth);

	MC_BagH other = nullptr;
	ASSERT_EQ(MC_NewBag(8, 20, &other), 0);
	EXPECT_EQ(MC_CheckBag(other), 0);
	EXPECT_EQ(MC_IsGlobalBag(other, &isGlobal), 0);
	EXPECT_EQ(isGlobal, 0);
	EXPECT_EQ(MC_DisposeBag(other), 0);
}

TEST_F(CacheTest, TheGlobalBagCannotBeDisposedOf)
{
	// The refusal leaves the global bag intact, as the check that follows shows.
	EXPECT_EQ(MC_DisposeBag(bag), VT_ErrBadParam);
	EXPECT_TRUE(Logged("cannot dispose the global cache"));
	EXPECT_EQ(MC_CheckBag(bag), 0);
}

// Disposal still succeeds but logs a warning first, and each stuff is purged with MC_PurgeDispose
// in slot order.
TEST_F(CacheTest, DisposingANonEmptyBagWarnsAndFreesItsStuffs)
{
	MC_BagH other = nullptr;
	ASSERT_EQ(MC_NewBag(4, 0, &other), 0);
	Add(1, 10, 1024, 0, Answer::Delete, other);
	Add(2, 10, 1024, 0, Answer::Delete, other);
	EXPECT_EQ(MC_DisposeBag(other), 0);
	ASSERT_FALSE(messages.logged.empty());
	EXPECT_EQ(messages.logged[0].severity, U_SevWarning);
	EXPECT_THAT(messages.logged[0].text, testing::HasSubstr("disposing non-empty cache"));
	EXPECT_EQ(payloads.Purged(MC_PurgeDispose), (std::vector<uint32_t>{1, 2}));
}

// While a receipt is out, the bag survives the refusal, and checking the receipt in makes disposal
// succeed.
TEST_F(CacheTest, ABagWithACheckedOutStuffIsNotDisposedOf)
{
	MC_BagH other = nullptr;
	ASSERT_EQ(MC_NewBag(4, 0, &other), 0);
	const int32_t index = Add(1, 10, 1024, 0, Answer::Delete, other);
	MC_ReceiptH receipt = nullptr;
	ASSERT_EQ(MC_CheckoutByID(other, index, 0, &receipt), 0);
	EXPECT_EQ(MC_DisposeBag(other), MC_ErrCheckedOut);
	EXPECT_TRUE(Logged("cannot dispose checked-out cached item"));
	EXPECT_EQ(MC_CheckBag(other), 0);
	EXPECT_EQ(MC_CheckinStuff(0, receipt), 0);
	EXPECT_EQ(MC_DisposeBag(other), 0);
}

// A size of MC_DISK_UNSET is refused. After one successful set, any further set is refused and the
// first values stay.
TEST_F(CacheTest, DiskCacheInfoIsSetOnce)
{
	uint32_t size = 0, place = 0;
	EXPECT_EQ(MC_InqBagDiskCacheInfo(bag, &size, &place), 0);
	EXPECT_EQ(size, MC_DISK_UNSET);
	EXPECT_EQ(place, MC_DISK_UNSET);

	EXPECT_EQ(MC_SetBagDiskCacheInfo(bag, MC_DISK_UNSET, 3), VT_ErrUnimplemented);
	EXPECT_TRUE(Logged("cannot resize or move disk cache"));
	EXPECT_EQ(MC_SetBagDiskCacheInfo(bag, 512, 3), 0);
	EXPECT_EQ(MC_SetBagDiskCacheInfo(bag, 1024, 4), VT_ErrUnimplemented);
	EXPECT_EQ(MC_InqBagDiskCacheInfo(bag, &size, &place), 0);
	EXPECT_EQ(size, 512u);
	EXPECT_EQ(place, 3u);
}

// Freed slots are reused last-freed first. After a and then c are freed, the next add takes c,
// then a, and only then the new slot 3. A deleted slot answers not-found to lookups and to a
// second delete.
TEST_F(CacheTest, FreedSlotsAreHandedOutAgainLastFreedFirst)
{
	const int32_t a = Add(1, 0), b = Add(2, 0), c = Add(3, 0);
	EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({0, 1, 2}));

	EXPECT_EQ(MC_DeleteStuffByID(bag, b), 0);
	EXPECT_EQ(payloads.Purged(MC_PurgeDispose), std::vector<uint32_t>{2});
	MC_Stuff stuff = {};
	EXPECT_EQ(MC_GetStuffInfo(bag, b, &stuff), MC_ErrNotFound);
	EXPECT_TRUE(Logged("cache item not found"));
	EXPECT_EQ(MC_DeleteStuffByID(bag, b), MC_ErrNotFound);
	EXPECT_EQ(Add(4, 0), b);

	EXPECT_EQ(MC_DeleteStuffByID(bag, a), 0);
	EXPECT_EQ(MC_DeleteStuffByID(bag, c), 0);
	EXPECT_EQ(Add(5, 0), c);
	EXPECT_EQ(Add(6, 0), a);
	EXPECT_EQ(Add(7, 0), 3);
	EXPECT_EQ(Info(c).key.words[0], 5u);
	EXPECT_EQ(Info(a).key.words[0], 6u);
}

// This is the second add in the fixture, and both of its time stamps read 2. MC_NO_CHANGE keeps
// the cost, and the purge callback given by Add is kept in the record.
TEST_F(CacheTest, AddingAStuffFillsItsRecord)
{
	Add(1, 0);
	const int32_t index = Add(2, 45, 1024, MC_StuffPinned);
	const MC_Stuff stuff = Info(index);
	EXPECT_EQ(stuff.flags, (uint32_t)MC_StuffPinned);
	EXPECT_EQ(stuff.cost, 45u);
	EXPECT_EQ(stuff.checkouts, 0u);
	EXPECT_EQ(stuff.outstanding, 0u);
	EXPECT_EQ(stuff.createdAt, 2u);
	EXPECT_EQ(stuff.lastUsedAt, 2u);
	EXPECT_EQ(stuff.diskFile, nullptr);

	EXPECT_EQ(MC_UpdateStuffInfo(bag, index, MC_NO_CHANGE, nullptr, nullptr), 0);
	EXPECT_EQ(Info(index).cost, 45u);
	EXPECT_EQ(MC_UpdateStuffInfo(bag, index, 90, nullptr, nullptr), 0);
	EXPECT_EQ(Info(index).cost, 90u);
	EXPECT_EQ(Info(index).purge, &mc_test::Payloads::Purge);
	EXPECT_EQ(MC_SetStuffPinned(bag, index, 0), 0);
	EXPECT_EQ(Info(index).flags, 0u);
}

// A spillable stuff needs both the spill word (the seventh argument) and the reload callback. A
// refused add resets index to MC_NO_STUFF even when index held 5, and the flag 0x4 is refused as
// unknown. No refused stuff reaches the importance directory.
TEST_F(CacheTest, ASpillableStuffNeedsItsSpillWordAndReloadCallback)
{
	mc_test::Payload &p = payloads.Make(1, 16);
	const MC_Key key = Key(1);
	int32_t index = 5;
	EXPECT_EQ(MC_AddStuff(bag, MC_StuffSpillable, &key, 0, mc_test::Payloads::Purge, &p, nullptr,
	                      mc_test::Payloads::Reload, &p, &index),
	          VT_ErrBadParam);
	EXPECT_EQ(index, MC_NO_STUFF);
	EXPECT_TRUE(Logged("verification failure, sorry! {a spillable cached item needs its spill word"));
	EXPECT_EQ(MC_AddStuff(bag, MC_StuffSpillable, &key, 0, mc_test::Payloads::Purge, &p, &p,
	                      nullptr, &p, &index),
	          VT_ErrBadParam);
	index = 5;
	EXPECT_EQ(MC_AddStuff(bag, 0x4, &key, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &index),
	          VT_ErrBadParam);
	EXPECT_EQ(index, MC_NO_STUFF) << "an unknown flag";
	MC_SortDirH importance = nullptr;
	ASSERT_EQ(MC_InqBagImportanceSortDir(bag, &importance), 0);
	EXPECT_TRUE(KeysOf(importance).empty());
}

// Deleted slots are skipped. The first nonzero answer from the callback stops the walk and becomes
// its result.
TEST_F(CacheTest, IterationVisitsLiveStuffsInSlotOrderAndStopsOnAnAnswer)
{
	Add(1, 0);
	const int32_t b = Add(2, 0);
	Add(3, 0);
	ASSERT_EQ(MC_DeleteStuffByID(bag, b), 0);
	std::vector<uint32_t> keys;
	EXPECT_EQ(MC_IterateStuffBag(bag, CollectKey, &keys), 0);
	EXPECT_EQ(keys, (std::vector<uint32_t>{1, 3}));

	int32_t visits = 0;
	auto stopAtFirst = [](void *refcon, MC_BagH, int32_t, const MC_Stuff *) -> ErrCode {
		++*static_cast<int32_t *>(refcon);
		return 77;
	};
	EXPECT_EQ(MC_IterateStuffBag(bag, stopAtFirst, &visits), 77);
	EXPECT_EQ(visits, 1);
}

// Pinned stuffs are purged too. Only the checked-out one stays, and the call reports
// MC_ErrCheckedOut. After check-in the bag empties cleanly.
TEST_F(CacheTest, RemovingAllStuffsLeavesTheCheckedOutOnes)
{
	Add(1, 0);
	const int32_t held = Add(2, 0);
	Add(3, 0, 1024, MC_StuffPinned);
	MC_ReceiptH receipt = nullptr;
	ASSERT_EQ(MC_CheckoutByID(bag, held, 0, &receipt), 0);
	EXPECT_EQ(MC_RemoveAllStuffsFromBag(bag), MC_ErrCheckedOut);
	EXPECT_EQ(payloads.Purged(MC_PurgeDispose), (std::vector<uint32_t>{1, 3}));
	std::vector<uint32_t> keys;
	EXPECT_EQ(MC_IterateStuffBag(bag, CollectKey, &keys), 0);
	EXPECT_EQ(keys, std::vector<uint32_t>{2});
	EXPECT_EQ(MC_CheckinStuff(0, receipt), 0);
	EXPECT_EQ(MC_RemoveAllStuffsFromBag(bag), 0);
}

/* Records whose tag is wrong, and the package used when it is not alive. */
TEST_F(CacheTest, DamagedRecordsAreRefusedWithTheirSuffix)
{
	// A cleared block lacks each record's tag. The array initialiser makes every call in order,
	// and each is expected to log a damage message whose suffix names the kind of record, a null
	// bag included.
	Handle junk = NewHandleClear(128);
	MC_BagH fakeBag = reinterpret_cast<MC_BagH>(junk);
	MC_SortDirH fakeDir = reinterpret_cast<MC_SortDirH>(junk);
	MC_ReceiptH fakeReceipt = reinterpret_cast<MC_ReceiptH>(junk);
	const MC_Key key = Key(1);
	int32_t index = 0;
	MC_ReceiptH receipt = nullptr;
	struct Case {
		const char *what;
		ErrCode result;
		const char *suffix;
	};
	const Case cases[] = {
		{"check bag", MC_CheckBag(fakeBag), "(bag)"},
		{"add", MC_AddStuff(fakeBag, 0, &key, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
		                    &index), "(bag)"},
		{"null bag", MC_CheckoutByID(nullptr, 0, 0, &receipt), "(bag)"},
		{"sort dir", MC_IterateStuffSortDir(fakeDir, CollectKey, nullptr),
		 "(cache sort directory)"},
		{"check in", MC_CheckinStuff(0, fakeReceipt), "(cache check-out receipt)"},
		{"convert", MC_ConvertCheckoutToWriteable(fakeReceipt), "(cache check-out receipt)"},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.result, VT_ErrInternalDamaged) << c.what;
		EXPECT_TRUE(Logged(std::string("internal structure damaged ") + c.suffix)) << c.what;
	}
	DisposeHandle(junk);
}

TEST_F(CacheTest, OperationsAfterDeathReportTheGlobalData)
{
	// After death a second death is refused. The next query reports damaged global data at fatal
	// severity and zeroes its output.
	ASSERT_EQ(MC_Death(), 0);
	born = false;
	EXPECT_EQ(MC_Death(), VT_ErrDeath);
	messages.Clear();
	uint32_t count = 5;
	EXPECT_EQ(MC_GetCurrentTransactionCount(&count), VT_ErrInternalDamaged);
	EXPECT_EQ(count, 0u);
	ASSERT_FALSE(messages.logged.empty());
	EXPECT_EQ(messages.logged.back().severity, U_SevFatal);
	EXPECT_THAT(messages.logged.back().text,
	            testing::HasSubstr("internal structure damaged (global data)"));
}

// Death purges every stuff, the checked-out one included, and removes the purge request hook that
// was set while the package lived.
TEST_F(CacheTest, DeathFreesEveryStuffAndStopsAnsweringPurgeRequests)
{
	Add(1, 0);
	MC_ReceiptH receipt = nullptr;
	ASSERT_EQ(MC_CheckoutByID(bag, Add(2, 0), 0, &receipt), 0);
	EMUL_PurgeRequestProc hook = nullptr;
	void *refcon = nullptr;
	EMUL_GetPurgeRequestHook(&hook, &refcon);
	EXPECT_NE(hook, nullptr);
	ASSERT_EQ(MC_Death(), 0);
	born = false;
	EXPECT_EQ(payloads.Purged(MC_PurgeDispose), (std::vector<uint32_t>{1, 2}));
	EMUL_GetPurgeRequestHook(&hook, &refcon);
	EXPECT_EQ(hook, nullptr);
	/* The receipt went with the cache. */
	EXPECT_EQ(MC_CheckinStuff(0, receipt), VT_ErrInternalDamaged);
}

} // namespace

namespace {

// Answers nonzero for every query. Installed as the random-error filter, it makes the add in the
// test below fail with VT_ErrOutOfMemory.
int32_t FailEverything(int32_t, int32_t, void *)
{
	return 1;
}

/* The new bag's stuff list has room for four, its importance directory none: the stuff gets its
 * slot, and the directory cannot grow to take it. */
TEST_F(CacheTest, AStuffThatCannotEnterTheImportanceDirectoryGivesItsSlotBack)
{
	MC_BagH other = nullptr;
	ASSERT_EQ(MC_NewBag(4, 4, &other), 0);
	const MC_Key key = Key(1);
	int32_t index = 0;
	// The filter is set only around the one add and is removed before the checks, so they run
	// normally.
	ASSERT_EQ(U_SetRandErrFilter(FailEverything, nullptr), 0);
	EXPECT_EQ(MC_AddStuff(other, 0, &key, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &index),
	          VT_ErrOutOfMemory);
	ASSERT_EQ(U_SetRandErrFilter(nullptr, nullptr), 0);
	// The failed add leaves no stuff, no index and no transaction counted. The next add gets slot
	// 0.
	EXPECT_EQ(index, MC_NO_STUFF);
	std::vector<uint32_t> keys;
	EXPECT_EQ(MC_IterateStuffBag(other, CollectKey, &keys), 0);
	EXPECT_TRUE(keys.empty());
	uint32_t count = 5;
	EXPECT_EQ(MC_GetCurrentTransactionCount(&count), 0);
	EXPECT_EQ(count, 0u);

	const MC_Key again = Key(2);
	ASSERT_EQ(MC_AddStuff(other, 0, &again, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &index),
	          0);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(MC_DisposeBag(other), 0);
}

} // namespace
