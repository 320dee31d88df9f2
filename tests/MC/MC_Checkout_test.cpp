/*
 * Exercises check-out and check-in on the fresh global bag that CacheTest starts for each test.
 * Stuffs are added with Add. Receipts are taken by ID or by searching a sort directory, and
 * results are read back through Info, KeysOf and the message log. Every receipt from a successful
 * check-out goes back to MC_CheckinStuff, which ends it. A read/write check-out takes its stuff
 * out of every sort directory, the importance one included, until that check-in.
 */
#include "MC_TestSupport.h"

namespace {

using mc_test::CacheTest;
using mc_test::Key;

TEST_F(CacheTest, CheckOutAndInCountUsesAndAdvanceTheTransactions)
{
	// The add is transaction 1 and each check-out below takes one more, which is how the count
	// reaches 3.
	const int32_t index = Add(1, 30);
	MC_ReceiptH first = nullptr, second = nullptr;
	ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &first), 0);
	ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &second), 0);
	EXPECT_EQ(Info(index).outstanding, 2u);
	EXPECT_EQ(Info(index).checkouts, 2u);
	uint32_t count = 0;
	ASSERT_EQ(MC_GetCurrentTransactionCount(&count), 0);
	EXPECT_EQ(count, 3u);

	MC_BagH of = nullptr;
	// Preset to values the call would not produce, so the checks below show that each output was
	// written.
	int32_t at = -5, readWrite = 9;
	EXPECT_EQ(MC_InqReceipt(first, &of, &at, &readWrite), 0);
	EXPECT_EQ(of, bag);
	EXPECT_EQ(at, index);
	EXPECT_EQ(readWrite, 0);

	// NoTouch leaves lastUsedAt at 1, the transaction of the add; the plain check-in of the second
	// receipt stamps it with the current count, 3. checkouts keeps counting past check-outs, so it
	// stays at 2 while outstanding drops.
	EXPECT_EQ(MC_CheckinStuff(MC_CheckinNoTouch, first), 0);
	EXPECT_EQ(Info(index).lastUsedAt, 1u);
	EXPECT_EQ(Info(index).outstanding, 1u);
	EXPECT_EQ(MC_CheckinStuff(0, second), 0);
	EXPECT_EQ(Info(index).lastUsedAt, 3u);
	EXPECT_EQ(Info(index).outstanding, 0u);
	EXPECT_EQ(Info(index).checkouts, 2u);

	/* The receipt is gone with its check-in. */
	EXPECT_EQ(MC_CheckinStuff(0, second), VT_ErrInternalDamaged);
	EXPECT_TRUE(Logged("internal structure damaged (cache check-out receipt)"));
	// The rejected check-in leaves outstanding at 0 instead of taking it below zero.
	EXPECT_EQ(Info(index).outstanding, 0u);
}

// Two check-outs of one stuff stand together only when both are read-only. A read/write one on
// either side is refused with MC_ErrCheckedOut, and the logged message tells which side held it.
TEST_F(CacheTest, ReadWriteCheckOutsNeedTheStuffToThemselves)
{
	struct Case {
		uint32_t first;
		uint32_t second;
		ErrCode result;
		const char *message;
	};
	const Case cases[] = {
		{0, 0, 0, nullptr},
		{0, MC_CheckoutReadWrite, MC_ErrCheckedOut,
		 "cannot check-out read/write already checked-out item"},
		{MC_CheckoutReadWrite, 0, MC_ErrCheckedOut, "cached item already checked-out read/write"},
		{MC_CheckoutReadWrite, MC_CheckoutReadWrite, MC_ErrCheckedOut,
		 "cached item already checked-out read/write"},
	};
	uint32_t key = 1;
	for (const Case &c : cases) {
		// Each case gets a fresh stuff under its own key, and the log is cleared so Logged sees
		// only this case's message.
		SCOPED_TRACE(key);
		messages.Clear();
		const int32_t index = Add(key++, 0);
		MC_ReceiptH first = nullptr, second = nullptr;
		ASSERT_EQ(MC_CheckoutByID(bag, index, c.first, &first), 0);
		EXPECT_EQ(MC_CheckoutByID(bag, index, c.second, &second), c.result);
		// A refused check-out hands back no receipt and counts neither as outstanding nor as a
		// check-out, so only the first receipt needs checking in.
		if (c.message) {
			EXPECT_EQ(second, nullptr);
			EXPECT_TRUE(Logged(c.message));
			EXPECT_EQ(Info(index).outstanding, 1u);
			EXPECT_EQ(Info(index).checkouts, 1u);
		} else {
			EXPECT_EQ(Info(index).outstanding, 2u);
			EXPECT_EQ(MC_CheckinStuff(0, second), 0);
		}
		EXPECT_EQ(MC_CheckinStuff(0, first), 0);
	}
}

TEST_F(CacheTest, AStuffHeldForWritingLeavesItsDirectoriesUntilCheckIn)
{
	MC_SortDirH dir = nullptr, importance = nullptr;
	ASSERT_EQ(MC_NewSortDir(bag, nullptr, nullptr, &dir), 0);
	ASSERT_EQ(MC_InqBagImportanceSortDir(bag, &importance), 0);
	for (uint32_t key : {10u, 20u, 30u})
		ASSERT_EQ(MC_AddStuffToSortDir(dir, Add(key, key)), 0);

	// Key 20 was the second stuff added, which is why it is found at index 1.
	const MC_Key key = Key(20);
	MC_ReceiptH receipt = nullptr;
	int32_t found = MC_NO_STUFF;
	ASSERT_EQ(MC_CheckoutBySortDir(dir, MC_CheckoutReadWrite, &key, MC_SearchExact, &receipt, &found),
	          0);
	ASSERT_EQ(found, 1);
	EXPECT_EQ(Info(found).flags, (uint32_t)MC_StuffWriting);
	EXPECT_EQ(KeysOf(dir), (std::vector<uint32_t>{10, 30}));
	// The importance directory lists the most important first: cost 30 is worth 5 transactions,
	// cost 10 under 2, and key 20 is out while held.
	EXPECT_EQ(KeysOf(importance), (std::vector<uint32_t>{30, 10}));
	EXPECT_EQ(MC_AddStuffToSortDir(dir, found), MC_ErrCheckedOut);

	MC_ReceiptH other = nullptr;
	int32_t none = 0;
	// While the stuff is held for writing, an exact search for it is no error: it returns 0 with
	// MC_NO_STUFF and no receipt.
	EXPECT_EQ(MC_CheckoutBySortDir(dir, 0, &key, MC_SearchExact, &other, &none), 0);
	EXPECT_EQ(none, MC_NO_STUFF);
	EXPECT_EQ(other, nullptr);

	/* Written: now the most expensive of the three. */
	ASSERT_EQ(MC_UpdateStuffInfo(bag, found, 600, nullptr, nullptr), 0);
	// Check-in clears MC_StuffWriting and puts the stuff back in both directories; cost 600 is
	// worth 100 transactions, so key 20 now heads the importance order.
	ASSERT_EQ(MC_CheckinStuff(0, receipt), 0);
	EXPECT_EQ(Info(found).flags, 0u);
	EXPECT_EQ(KeysOf(dir), (std::vector<uint32_t>{10, 20, 30}));
	EXPECT_EQ(KeysOf(importance), (std::vector<uint32_t>{20, 30, 10}));
}

// Converting a read check-out to read/write needs it to be the only one outstanding. Once
// converted, the stuff leaves the directory. A second conversion still returns 0, and the check-in
// puts key 5 back.
TEST_F(CacheTest, AReadCheckOutBecomesWritableOnlyWhenAlone)
{
	MC_SortDirH dir = nullptr;
	ASSERT_EQ(MC_NewSortDir(bag, nullptr, nullptr, &dir), 0);
	const int32_t index = Add(5, 0);
	ASSERT_EQ(MC_AddStuffToSortDir(dir, index), 0);
	MC_ReceiptH first = nullptr, second = nullptr;
	ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &first), 0);
	ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &second), 0);
	EXPECT_EQ(MC_ConvertCheckoutToWriteable(first), MC_ErrCheckedOut);
	EXPECT_TRUE(Logged("cannot check-out read/write already checked-out item"));
	ASSERT_EQ(MC_CheckinStuff(0, second), 0);

	ASSERT_EQ(MC_ConvertCheckoutToWriteable(first), 0);
	int32_t readWrite = 0;
	EXPECT_EQ(MC_InqReceipt(first, nullptr, nullptr, &readWrite), 0);
	EXPECT_EQ(readWrite, 1);
	EXPECT_TRUE(KeysOf(dir).empty());
	EXPECT_EQ(MC_ConvertCheckoutToWriteable(first), 0);
	ASSERT_EQ(MC_CheckinStuff(0, first), 0);
	EXPECT_EQ(KeysOf(dir), std::vector<uint32_t>{5});
}

// Deletion is refused while any receipt is out. A check-in with MC_CheckinDelete ends its receipt
// either way, but it deletes the stuff, with a dispose call to the purge callback, only when it is
// the last one.
TEST_F(CacheTest, ACheckInWithDeleteRemovesTheStuff)
{
	MC_SortDirH dir = nullptr;
	ASSERT_EQ(MC_NewSortDir(bag, nullptr, nullptr, &dir), 0);
	const int32_t index = Add(8, 0);
	ASSERT_EQ(MC_AddStuffToSortDir(dir, index), 0);
	MC_ReceiptH first = nullptr, second = nullptr;
	ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &first), 0);
	ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &second), 0);
	EXPECT_EQ(MC_DeleteStuffByID(bag, index), MC_ErrCheckedOut);
	EXPECT_TRUE(Logged("cannot dispose checked-out cached item"));

	/* Someone else still holds it: checked in, but not deleted. */
	EXPECT_EQ(MC_CheckinStuff(MC_CheckinDelete, first), MC_ErrCheckedOut);
	// outstanding is 1, so the first receipt was checked in despite the error.
	EXPECT_EQ(Info(index).outstanding, 1u);
	EXPECT_EQ(MC_CheckinStuff(MC_CheckinDelete, second), 0);
	EXPECT_EQ(payloads.Purged(MC_PurgeDispose), std::vector<uint32_t>{8});

	const MC_Key key = Key(8);
	MC_ReceiptH receipt = nullptr;
	int32_t found = 0;
	// The stuff is gone from the directory as well, so the exact search comes back empty without
	// an error.
	EXPECT_EQ(MC_CheckoutBySortDir(dir, 0, &key, MC_SearchExact, &receipt, &found), 0);
	EXPECT_EQ(found, MC_NO_STUFF);
	EXPECT_TRUE(KeysOf(dir).empty());
}

TEST_F(CacheTest, ASortDirectorySearchReturnsTheNeighbourAskedFor)
{
	MC_SortDirH dir = nullptr;
	ASSERT_EQ(MC_NewSortDir(bag, nullptr, nullptr, &dir), 0);
	for (uint32_t key : {30u, 10u, 20u})
		ASSERT_EQ(MC_AddStuffToSortDir(dir, Add(key, 0)), 0);
	ASSERT_EQ(KeysOf(dir), (std::vector<uint32_t>{10, 20, 30}));

	struct Case {
		uint32_t key;
		int32_t direction;
		uint32_t found;  /* 0: nothing */
	};
	// Before and After take the nearest neighbour strictly on that side of the key, whether or not
	// the key is present: 20 Before gives 10, 25 Before gives 20. Past either end, or for an
	// absent key searched exactly, nothing is found.
	const Case cases[] = {
		{20, MC_SearchExact, 20}, {25, MC_SearchExact, 0},  {20, MC_SearchBefore, 10},
		{20, MC_SearchAfter, 30}, {25, MC_SearchBefore, 20}, {25, MC_SearchAfter, 30},
		{10, MC_SearchBefore, 0}, {30, MC_SearchAfter, 0},   {5, MC_SearchAfter, 10},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.key << " direction " << c.direction);
		const MC_Key key = Key(c.key);
		MC_ReceiptH receipt = nullptr;
		int32_t index = 0;
		ASSERT_EQ(MC_CheckoutBySortDir(dir, 0, &key, c.direction, &receipt, &index), 0);
		if (c.found == 0) {
			EXPECT_EQ(index, MC_NO_STUFF);
			EXPECT_EQ(receipt, nullptr);
			continue;
		}
		// A found stuff comes back checked out, so its receipt is checked in before the next case.
		ASSERT_NE(index, MC_NO_STUFF);
		EXPECT_EQ(Info(index).key.words[0], c.found);
		EXPECT_EQ(MC_CheckinStuff(0, receipt), 0);
	}
	const MC_Key key = Key(1);
	MC_ReceiptH receipt = nullptr;
	int32_t index = 0;
	// Direction 3 is none of the three search constants and is rejected.
	EXPECT_EQ(MC_CheckoutBySortDir(dir, 0, &key, 3, &receipt, &index), VT_ErrBadParam);
}

/* Orders by key, highest first, counting its calls. */
int32_t Descending(void *refcon, MC_BagH, const MC_Stuff *a, const MC_Stuff *b)
{
	// refcon points at the caller's counter. A negative result puts a before b, so larger keys
	// come first.
	++*static_cast<int32_t *>(refcon);
	const uint32_t x = a->key.words[0], y = b->key.words[0];
	return x == y ? 0 : (x > y ? -1 : 1);
}

TEST_F(CacheTest, SortDirectoriesFollowTheirCompareFunction)
{
	int32_t calls = 0;
	MC_SortDirH dir = nullptr;
	ASSERT_EQ(MC_NewSortDir(bag, Descending, &calls, &dir), 0);
	for (uint32_t key : {2u, 9u, 4u, 7u})
		ASSERT_EQ(MC_AddStuffToSortDir(dir, Add(key, 0)), 0);
	EXPECT_EQ(KeysOf(dir), (std::vector<uint32_t>{9, 7, 4, 2}));
	EXPECT_GT(calls, 0);
	// Index 0 is the first stuff added, key 2, which is already in the directory; adding it again
	// returns 0 and still leaves four entries.
	ASSERT_EQ(MC_AddStuffToSortDir(dir, 0), 0);
	EXPECT_EQ(KeysOf(dir).size(), 4u);

	const MC_Key key = Key(5);
	MC_ReceiptH receipt = nullptr;
	int32_t index = 0;
	// After follows the directory's own order, not numeric order: in 9, 7, 4, 2 the entry after 5
	// is 4.
	ASSERT_EQ(MC_CheckoutBySortDir(dir, 0, &key, MC_SearchAfter, &receipt, &index), 0);
	EXPECT_EQ(Info(index).key.words[0], 4u);
	ASSERT_EQ(MC_CheckinStuff(0, receipt), 0);

	// Clearing the compare function re-sorts the existing entries into ascending key order.
	ASSERT_EQ(MC_SetSortFunc(dir, nullptr, nullptr), 0);
	EXPECT_EQ(KeysOf(dir), (std::vector<uint32_t>{2, 4, 7, 9}));
	ASSERT_EQ(MC_DisposeSortDir(dir), 0);
	EXPECT_EQ(MC_AddStuffToSortDir(dir, 0), VT_ErrBadParam);
	EXPECT_TRUE(Logged("unable to add cached item to disposed sort directory"));
}

// The bag's importance directory can be listed but refuses a search, disposal and a new compare
// function, and it keeps its contents through all three.
TEST_F(CacheTest, TheImportanceDirectoryIsNeitherSearchedNorDisposedOf)
{
	Add(1, 0);
	MC_SortDirH importance = nullptr;
	ASSERT_EQ(MC_InqBagImportanceSortDir(bag, &importance), 0);
	const MC_Key key = Key(1);
	MC_ReceiptH receipt = nullptr;
	int32_t index = 0;
	EXPECT_EQ(MC_CheckoutBySortDir(importance, 0, &key, MC_SearchExact, &receipt, &index),
	          VT_ErrBadParam);
	EXPECT_TRUE(Logged("unable to search importance sort directory"));
	EXPECT_EQ(MC_DisposeSortDir(importance), VT_ErrBadParam);
	EXPECT_TRUE(Logged("unable to dispose importance sort directory"));
	EXPECT_EQ(MC_SetSortFunc(importance, Descending, nullptr), VT_ErrBadParam);
	EXPECT_EQ(KeysOf(importance), std::vector<uint32_t>{1});
}

} // namespace
