/*
 * Exercises the LIST package's item operations through its public calls: creation, insertion,
 * growth and compaction by blocks, locking, read-only counts, removal with dispose functions,
 * function tables, reordering, copying, visiting and refusal of bad handles. Each test builds its
 * lists through ListTest and ListHolder, which dispose of them at the end of the scope. Each test
 * checks both the returned error code and, through ExpectReport or ExpectNoReport, the single
 * message a failure logs. Where no name is given, codes are checked as bare numbers: 3 goes with
 * bad parameters and invalid lists, 10 with positions outside the list and 2 with damaged headers.
 */
#include "LIST_TestSupport.h"

#include "EMUL.h"
#include "STR.h"

namespace {

using list_test::ListHolder;
using list_test::ListTest;
using list_test::Values;
using ::testing::ElementsAre;

/* Records the items handed to a dispose function. */
struct Disposals {
	// Each disposed item's value, in the order the list hands them over.
	std::vector<int32_t> values;
	// Generic dispose: item points at the item's bytes, read with memcpy so no alignment is
	// assumed for it.
	static ErrCode Dispose(void *refcon, LIST_Handle, void *item)
	{
		int32_t value;
		std::memcpy(&value, item, sizeof value);
		static_cast<Disposals *>(refcon)->values.push_back(value);
		return 0;
	}
	// Four-byte form: the list passes the item's value itself, not its address.
	static ErrCode Dispose4(void *refcon, LIST_Handle, int32_t item)
	{
		static_cast<Disposals *>(refcon)->values.push_back(item);
		return 0;
	}
};

TEST_F(ListTest, NewListHasItsHeaderAndBlock)
{
	ListHolder list;
	// Flags 0x1FF, 6-byte items, blocks of 8, at least 3 blocks: a new list starts with its
	// minimum of 3 blocks, so capacity is 3 * 8 = 24.
	ASSERT_EQ(LIST_New(0x1FF, 6, 8, 3, list.out()), 0);
	const LIST_Header &h = list.header();
	EXPECT_EQ(h.magic, LIST_MAGIC);
	EXPECT_EQ(h.itemSize, 6);
	EXPECT_EQ(h.blockSize, 8);
	EXPECT_EQ(h.minBlocks, 3);
	EXPECT_EQ(h.numBlocks, 3);
	EXPECT_EQ(h.capacity, 24);
	EXPECT_EQ(h.numItems, 0);
	// The expected flags are the low byte of those requested plus the three no-function flags,
	// since no function table has been set yet.
	EXPECT_EQ(h.flags, 0xFF | LIST_FlagNoFunc1 | LIST_FlagNoDispose | LIST_FlagNoCompare);
	/* Capacity plus the scratch slot, behind the header. */
	EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(list.get())), (24 + 1) * 6 + (Size)sizeof(LIST_Header));
	ExpectNoReport();
}

TEST_F(ListTest, NewRefusesBadShapes)
{
	struct Case {
		int32_t itemSize, blockSize, minBlocks;
		ErrCode code;
		const char *text;
	};
	// The last case asks for 1000000 * 2001 = 2001000000 items up front, which LIST_New refuses as
	// too many with code 10.
	const Case cases[] = {
		{0, 4, 1, 3, "bad parameter"},
		{4, 0, 1, 3, "bad parameter"},
		{4, 4, -1, 3, "bad parameter"},
		{4, 1000000, 2001, 10, "resizing list (too many items)"},
	};
	for (const Case &c : cases) {
		// Seeded with a non-null value so the check that LIST_New writes nullptr on failure means
		// something.
		LIST_Handle list = reinterpret_cast<LIST_Handle>(1);
		EXPECT_EQ(LIST_New(0, c.itemSize, c.blockSize, c.minBlocks, &list), c.code);
		EXPECT_EQ(list, nullptr);
		ExpectReport(c.text);
	}
}

TEST_F(ListTest, NewNeedsTheStrings)
{
	const STR_TabDescriptor table[] = {{0, &LISTp_G_STRs, LISTp_G_STRtab}, {0, nullptr, nullptr}};
	// Removing the LIST string table makes LIST_New fail with a fatal report; the table is
	// reinstalled at the end so later tests still find their strings.
	ASSERT_EQ(STRp_DeathStrTab(table), 0);
	LIST_Handle list = nullptr;
	EXPECT_EQ(LIST_New(0, 4, 4, 1, &list), 0x1C01);
	ExpectReport("no strings for pkg #27!", U_SevFatal);
	ASSERT_EQ(STRp_BirthStrTab(table), 0);
}

TEST_F(ListTest, InsertPositions)
{
	ListHolder list(NewValues({1, 2, 3}));
	ASSERT_EQ(LIST_Insert4(4, 3, list), 0);  /* at count: appends */
	ASSERT_EQ(LIST_Insert4(0, 0, list), 0);
	ASSERT_EQ(LIST_Insert4(9, -1, list), 0);
	ASSERT_EQ(LIST_Insert(nullptr, 2, list), 0);  /* zeros */
	// Trace: {1,2,3}, append 4, then 0 at the front, then index -1 appends 9, then a null item
	// inserts zeroed bytes at index 2, giving the seven values shown.
	EXPECT_THAT(Values(list), ElementsAre(0, 1, 0, 2, 3, 4, 9));
	ExpectNoReport();

	// Only -1 stands for the end: position 8 is past the count of 7, and -2 is neither an index
	// nor -1, so both give code 10 and the count stays 7.
	EXPECT_EQ(LIST_Insert4(5, 8, list), 10);
	ExpectReport("attempt to insert an item into a position outside of list length.");
	EXPECT_EQ(LIST_Insert4(5, -2, list), 10);
	ExpectReport("attempt to insert an item into a position outside of list length.");
	EXPECT_EQ(Values(list).size(), 7u);
}

TEST_F(ListTest, ListsGrowByBlocksAndCompactToTheirMinimum)
{
	// Blocks of 4 with a minimum of 2: nine appends need ceil(9 / 4) = 3 blocks, capacity 12.
	ListHolder list(NewValues({}, 4, 2));
	for (int32_t i = 0; i < 9; ++i)
		ASSERT_EQ(LIST_Insert4(i, -1, list), 0);
	EXPECT_EQ(list.header().numBlocks, 3);
	EXPECT_EQ(list.header().capacity, 12);
	/* Removing below a block boundary shrinks, but never below the minimum blocks. */
	ASSERT_EQ(LIST_RemoveRange(0, 5, list, nullptr), 0);
	// Five removed leave 4 items, which fit one block, but the minimum keeps 2; removing the other
	// 4 and compacting also stay at 2.
	EXPECT_EQ(list.header().numBlocks, 2);
	ASSERT_EQ(LIST_RemoveRange(0, 4, list, nullptr), 0);
	EXPECT_EQ(list.header().numBlocks, 2);
	ASSERT_EQ(LIST_Compact(list), 0);
	EXPECT_EQ(list.header().numBlocks, 2);

	// Blocks of 2, no minimum, auto-compaction off: dropping to one item keeps all 3 blocks until
	// LIST_Compact shrinks them to ceil(1 / 2) = 1.
	ListHolder kept(NewValues({1, 2, 3, 4, 5, 6}, 2, 0, LIST_FlagNoAutoCompact));
	ASSERT_EQ(LIST_SetNumItems(1, kept, nullptr), 0);
	EXPECT_EQ(kept.header().numBlocks, 3);
	ASSERT_EQ(LIST_Compact(kept), 0);
	EXPECT_EQ(kept.header().numBlocks, 1);

	ASSERT_EQ(LIST_ReserveSpace(6, kept), 0);  /* 7 items need 4 blocks of 2 */
	EXPECT_EQ(kept.header().capacity, 8);
	ASSERT_EQ(LIST_SetBlockSize(3, kept), 0);  /* ceil(8 / 3) blocks of 3 */
	EXPECT_EQ(kept.header().numBlocks, 3);
	EXPECT_EQ(kept.header().capacity, 9);
	// Only the first item survived SetNumItems(1); reserving and reblocking add capacity, not
	// items.
	EXPECT_THAT(Values(kept), ElementsAre(1));
	ExpectNoReport();
}

TEST_F(ListTest, AnItemTakenFromTheListSurvivesItsGrowth)
{
	// One block per item and four items leave no spare room, so every insertion must grow the
	// handle.
	ListHolder list(NewValues({10, 20, 30, 40}, 4, 1));
	void *address = nullptr;
	// address points into the list's own storage; the list is unlocked before inserting, so growth
	// may move the block the source pointer refers into.
	ASSERT_EQ(LIST_GetAddress(list, 1, LIST_LockNormal, &address), 0);
	ASSERT_EQ(LIST_Unlock(list), 0);
	/* The list is full: the insertion moves the block the item lives in. */
	ASSERT_EQ(LIST_Insert(address, 0, list), 0);
	ASSERT_EQ(LIST_GetAddress(list, 3, LIST_LockNormal, &address), 0);
	ASSERT_EQ(LIST_Unlock(list), 0);
	// After the first insert the values are 20,10,20,30,40; index 3 holds 30, which lands at index
	// 1 after another forced growth from 5 to 6 slots.
	ASSERT_EQ(LIST_Insert(address, 1, list), 0);
	EXPECT_THAT(Values(list), ElementsAre(20, 30, 10, 20, 30, 40));
}

TEST_F(ListTest, GetAddressNeedsALockAndAnItem)
{
	ListHolder list(NewValues({1, 2, 3}));
	void *address = nullptr;
	// Lock mode 0 asks for no new lock, so it only works on a list that is already locked.
	EXPECT_EQ(LIST_GetAddress(list, -1, 0, &address), LIST_ErrUnlocked);
	ExpectReport("cannot get an item address from an unlocked list.");
	// LIST_LockHigh takes a lock, and index -1 names the last item.
	ASSERT_EQ(LIST_GetAddress(list, -1, LIST_LockHigh, &address), 0);
	EXPECT_EQ(*static_cast<int32_t *>(address), 3);
	EXPECT_EQ(list.header().lockCount, 1);
	// Mode 0 on the locked list leaves the count at 1, as the single Unlock below shows.
	ASSERT_EQ(LIST_GetAddress(list, 0, 0, &address), 0);
	EXPECT_EQ(*static_cast<int32_t *>(address), 1);
	// An index equal to the count is outside the list; the address comes back as nullptr.
	EXPECT_EQ(LIST_GetAddress(list, 3, 0, &address), 10);
	ExpectReport("attempt to get an item address from a position outside of list length.");
	EXPECT_EQ(address, nullptr);
	ASSERT_EQ(LIST_Unlock(list), 0);
	EXPECT_EQ(LIST_Unlock(list), LIST_ErrUnlocked);
	ExpectReport("cannot unlock an unlocked list.");

	ListHolder empty(NewValues({}));
	// On an empty list even -1 is outside, and the failed call takes no lock.
	EXPECT_EQ(LIST_GetAddress(empty, -1, 1, &address), 10);
	ExpectReport("outside of list length");
	EXPECT_EQ(empty.header().lockCount, 0);
}

TEST_F(ListTest, LockedListsKeepTheirBlock)
{
	// Four items in one block of 4 fill the list, so any further insertion would have to grow the
	// handle.
	ListHolder list(NewValues({1, 2, 3, 4}, 4, 1));
	// Two locks are taken; the handle stays locked until both are undone.
	ASSERT_EQ(LIST_Lock(LIST_LockNormal, list), 0);
	ASSERT_EQ(LIST_Lock(LIST_LockNormal, list), 0);
	struct Case {
		const char *text;
		ErrCode (*call)(LIST_Handle);
	};
	const Case cases[] = {
		{"cannot insert an item into a locked list.", [](LIST_Handle l) { return LIST_Insert4(5, -1, l); }},
		{"cannot reserve space in a locked list.", [](LIST_Handle l) { return LIST_ReserveSpace(1, l); }},
		{"cannot adjust size of a locked list.", [](LIST_Handle l) { return LIST_SetNumItems(9, l, nullptr); }},
		{"cannot change the block size of a locked list.", [](LIST_Handle l) { return LIST_SetBlockSize(3, l); }},
	};
	// Each call that could resize the handle is refused with LIST_ErrLocked and its own message.
	for (const Case &c : cases) {
		EXPECT_EQ(c.call(list), LIST_ErrLocked) << c.text;
		ExpectReport(c.text);
	}
	/* What does not change the block size is allowed. */
	ASSERT_EQ(LIST_Remove4(0, list, nullptr, nullptr), 0);
	ASSERT_EQ(LIST_Insert4(7, -1, list), 0);
	// Removing one item frees a slot that the insertion reuses, so the block never changes.
	EXPECT_EQ(list.header().numBlocks, 1);
	ASSERT_EQ(LIST_Unlock(list), 0);
	ASSERT_EQ(LIST_Unlock(list), 0);
	// Only after the second Unlock is the handle's locked state bit clear.
	EXPECT_FALSE(HGetState(reinterpret_cast<Handle>(list.get())) & EMUL_StateLocked);
	EXPECT_THAT(Values(list), ElementsAre(2, 3, 4, 7));
	ExpectNoReport();
}

TEST_F(ListTest, ReadOnlyListsRefuseChangesAndKeepTheirItems)
{
	ListHolder list(NewValues({3, 1, 2}));
	// A single read-only mark blocks every call below, the sort, reverse and dispose included,
	// each with its own message.
	ASSERT_EQ(LIST_AddReadOnly(list), 0);
	const int32_t item = 5;
	struct Case {
		const char *text;
		ErrCode (*call)(LIST_Handle, const int32_t *);
	};
	const Case cases[] = {
		{"cannot insert an item into a read-only list.", [](LIST_Handle l, const int32_t *i) { return LIST_Insert(i, 0, l); }},
		{"cannot insert an item into a read-only list.", [](LIST_Handle l, const int32_t *i) { return LIST_InsertSorted(i, nullptr, nullptr, l, nullptr); }},
		{"cannot remove an item from a read-only list.", [](LIST_Handle l, const int32_t *) { return LIST_Remove(0, l, nullptr, nullptr); }},
		{"cannot remove a read-only list.", [](LIST_Handle l, const int32_t *) { return LIST_RemoveRange(0, 1, l, nullptr); }},
		{"cannot set an item in a read-only list.", [](LIST_Handle l, const int32_t *i) { return LIST_SetItem(l, 0, i); }},
		{"cannot adjust size of a read-only list.", [](LIST_Handle l, const int32_t *) { return LIST_SetNumItems(0, l, nullptr); }},
		{"cannot sort a read-only list.", [](LIST_Handle l, const int32_t *) { return LIST_QuickSort(nullptr, nullptr, l); }},
		{"cannot reverse a read-only list.", [](LIST_Handle l, const int32_t *) { return LIST_Reverse(l); }},
		{"cannot dispose a read-only list.", [](LIST_Handle l, const int32_t *) { return LIST_Dispose(l, nullptr); }},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.call(list, &item), LIST_ErrReadOnly) << c.text;
		ExpectReport(c.text);
	}
	// The refused calls left the order as it was.
	EXPECT_THAT(Values(list), ElementsAre(3, 1, 2));
	ASSERT_EQ(LIST_RemoveReadOnly(list), 0);
	// A second RemoveReadOnly finds the count at zero and returns 3 with a report.
	EXPECT_EQ(LIST_RemoveReadOnly(list), 3);
	ExpectReport("list is not read-only");
}

TEST_F(ListTest, RemovalDisposesUnlessTheCallerTakesTheItem)
{
	Disposals disposed;
	ListHolder list(NewValues({1, 2, 3, 4, 5, 6}));
	// The holder passes this refcon to LIST_Dispose at reset, so items still held then are
	// recorded too.
	list.refcon = &disposed;
	LIST_Funcs funcs = {nullptr, &Disposals::Dispose, nullptr};
	// Count 2 applies the first two entries: func1 is left as it was and the dispose function is
	// set.
	ASSERT_EQ(LIST_SetFuncs(list, 2, &funcs), 0);

	int32_t taken = 0;
	// A destination for the item hands it to the caller, so 1 is copied out and not disposed.
	ASSERT_EQ(LIST_Remove(0, list, &disposed, &taken), 0);
	EXPECT_EQ(taken, 1);
	ASSERT_EQ(LIST_Remove(-1, list, &disposed, nullptr), 0);
	const int32_t three = 3;
	// Removal by item matches by contents, so a local copy of 3 finds the list's 3.
	ASSERT_EQ(LIST_RemoveByItem(&three, list, &disposed), 0);
	EXPECT_THAT(disposed.values, ElementsAre(6, 3));
	// The list is now {2,4,5}: 3 is gone, start 1 with count 3 runs past the end, and index 3 is
	// past the last item.
	EXPECT_EQ(LIST_RemoveByItem(&three, list, &disposed), LIST_ErrNotFound);
	ExpectReport("could not find the item to remove.");
	EXPECT_EQ(LIST_RemoveRange(1, 3, list, &disposed), LIST_ErrRange);
	ExpectReport("attempt to remove an invalid range of a list.");
	EXPECT_EQ(LIST_Remove(3, list, &disposed, nullptr), 10);
	ExpectReport("attempt to remove an item from a position outside of list length.");

	/* Shrinking the count disposes of the items from the end. */
	ASSERT_EQ(LIST_SetNumItems(0, list, &disposed), 0);
	EXPECT_THAT(disposed.values, ElementsAre(6, 3, 5, 4, 2));
	/* Growing clears the new items. */
	ASSERT_EQ(LIST_SetNumItems(3, list, &disposed), 0);
	EXPECT_THAT(Values(list), ElementsAre(0, 0, 0));
	// More than LIST_MAX_ITEMS is refused with code 10.
	EXPECT_EQ(LIST_SetNumItems(LIST_MAX_ITEMS + 1, list, &disposed), 10);
	ExpectReport("resizing list (too many items)");
	disposed.values.clear();
	// Disposing the list hands over the three zeroed items left by the growth.
	list.Reset();
	EXPECT_THAT(disposed.values, ElementsAre(0, 0, 0));
}

TEST_F(ListTest, FourByteListsDisposeByValue)
{
	Disposals disposed;
	ListHolder list(NewValues({7, 8}));
	list.refcon = &disposed;
	LIST_Funcs4 funcs = {nullptr, &Disposals::Dispose4, nullptr};
	// The four-byte table's dispose receives each item's value.
	ASSERT_EQ(LIST_Set4Funcs(list, 2, &funcs), 0);
	// Disposing the list disposes its items first to last: 7, then 8.
	list.Reset();
	EXPECT_THAT(disposed.values, ElementsAre(7, 8));

	ListHolder wide;
	ASSERT_EQ(LIST_New(0, 8, 4, 1, wide.out()), 0);
	// A list of 8-byte items refuses both the four-byte function table and the four-byte insertion
	// with code 3.
	EXPECT_EQ(LIST_Set4Funcs(wide, 2, &funcs), 3);
	ExpectReport("requires a list of 4 byte items.");
	EXPECT_EQ(LIST_Insert4(1, -1, wide), 3);
	ExpectReport("requires a list of 4 byte items.");
}

TEST_F(ListTest, FunctionTablesSetClearAndKeep)
{
	ListHolder list(NewValues({}));
	LIST_Funcs funcs = {[](void *, LIST_Handle, void *) -> ErrCode { return 0; }, &Disposals::Dispose,
	                    list_test::CompareKeys};
	// Setting all three entries leaves none of the no-function flags, read here through mask
	// 0x700.
	ASSERT_EQ(LIST_SetFuncs(list, 3, &funcs), 0);
	EXPECT_EQ(list.header().flags & 0x700, 0);
	/* 0 keeps, -1 clears. */
	LIST_Funcs change = {nullptr, LIST_FUNC_CLEAR(LIST_DisposeFunc), nullptr};
	ASSERT_EQ(LIST_SetFuncs(list, 3, &change), 0);
	LIST_Funcs now{};
	ASSERT_EQ(LIST_GetFuncs(list, &now), 0);
	EXPECT_EQ(now.func1, funcs.func1);
	EXPECT_EQ(now.dispose, LIST_FUNC_CLEAR(LIST_DisposeFunc));
	EXPECT_EQ(now.compare, funcs.compare);
	// Clearing the dispose entry sets LIST_FlagNoDispose alone; the other entries were kept by
	// their nullptr.
	EXPECT_EQ(list.header().flags & 0x700, LIST_FlagNoDispose);
	/* Only the first count entries are applied. */
	LIST_Funcs clearAll = {LIST_FUNC_CLEAR(LIST_ItemFunc), nullptr, LIST_FUNC_CLEAR(LIST_CompareFunc)};
	ASSERT_EQ(LIST_SetFuncs(list, 1, &clearAll), 0);
	ASSERT_EQ(LIST_GetFuncs(list, &now), 0);
	EXPECT_EQ(now.func1, LIST_FUNC_CLEAR(LIST_ItemFunc));
	// compare still holds the earlier function because its clear entry lay beyond the count of 1.
	EXPECT_EQ(now.compare, funcs.compare);
	// Count 4 is more than the three entries and is refused.
	EXPECT_EQ(LIST_SetFuncs(list, 4, &funcs), 3);
	ExpectReport("bad parameter");
}

TEST_F(ListTest, ReorderingItems)
{
	struct Case {
		const char *what;
		ErrCode (*call)(LIST_Handle);
		std::vector<int32_t> expected;
	};
	// Each case starts from a fresh {1,2,3,4,5}: Move puts the item at the first index at the
	// second, Rotate(2) shifts items two places toward the end, and Rotate(-6) acts like -1
	// because 6 wraps around five items.
	const Case cases[] = {
		{"swap", [](LIST_Handle l) { return LIST_Swap(l, 0, -1); }, {5, 2, 3, 4, 1}},
		{"move up", [](LIST_Handle l) { return LIST_Move(l, 0, 3); }, {2, 3, 4, 1, 5}},
		{"move down", [](LIST_Handle l) { return LIST_Move(l, 4, 1); }, {1, 5, 2, 3, 4}},
		{"rotate", [](LIST_Handle l) { return LIST_Rotate(l, 2); }, {4, 5, 1, 2, 3}},
		{"rotate back", [](LIST_Handle l) { return LIST_Rotate(l, -6); }, {2, 3, 4, 5, 1}},
		{"reverse", [](LIST_Handle l) { return LIST_Reverse(l); }, {5, 4, 3, 2, 1}},
	};
	for (const Case &c : cases) {
		ListHolder list(NewValues({1, 2, 3, 4, 5}));
		ASSERT_EQ(c.call(list), 0) << c.what;
		EXPECT_EQ(Values(list), c.expected) << c.what;
	}
	ListHolder list(NewValues({1, 2}));
	// On two items, destination index 2 is past the last one.
	EXPECT_EQ(LIST_Move(list, 0, 2), 10);
	ExpectReport("attempt to move an item in a position outside of list length.");
}

TEST_F(ListTest, ItemsInAndOut)
{
	ListHolder list(NewValues({1, 2, 3}));
	// Index -1 sets the last item.
	ASSERT_EQ(LIST_Set4Item(list, -1, 30), 0);
	int32_t value = 0;
	ASSERT_EQ(LIST_Get4Item(list, 2, &value), 0);
	EXPECT_EQ(value, 30);
	EXPECT_EQ(LIST_Get4Item(list, 3, &value), 10);
	ExpectReport("attempt to get an item from a position outside of list length.");
	EXPECT_EQ(LIST_Set4Item(list, 3, 0), 10);
	ExpectReport("attempt to set an item in a position outside of list length.");
	int32_t index = 0;
	// Get4ItemPos searches by value: 2 sits at index 1; a missing value gives LIST_ErrNotFound and
	// index -1.
	ASSERT_EQ(LIST_Get4ItemPos(list, 2, &index), 0);
	EXPECT_EQ(index, 1);
	EXPECT_EQ(LIST_Get4ItemPos(list, 99, &index), LIST_ErrNotFound);
	EXPECT_EQ(index, -1);
	ExpectReport("could not find the item to get the position of.");
	// The user long is stored with the list and read back unchanged, negative values included.
	ASSERT_EQ(LIST_SetUserLong(list, -77), 0);
	ASSERT_EQ(LIST_GetUserLong(list, &value), 0);
	EXPECT_EQ(value, -77);
	int32_t empty = 1;
	ASSERT_EQ(LIST_IsEmpty(list, &empty), 0);
	EXPECT_EQ(empty, 0);
}

/* Copies that own a handle each: a copy function makes the copies independent. */
struct Owned {
	// A one-byte handle that each copy owns on its own.
	Handle h;
};

// Copy function: budget, when given, counts the copies allowed; with budget 2 the first two copies
// succeed, taking it to 0, and the third fails with 4.
ErrCode CopyOwned(void *refcon, LIST_Handle, const void *source, void *destination)
{
	int *budget = static_cast<int *>(refcon);
	if (budget && (*budget)-- == 0)
		return 4;
	// Each copy gets a new handle holding the source's byte, so source and copy are disposed of
	// separately.
	Owned made{NewHandle(1)};
	**made.h = **static_cast<const Owned *>(source)->h;
	std::memcpy(destination, &made, sizeof made);
	return 0;
}

// Dispose function: frees the item's own handle.
ErrCode DisposeOwned(void *, LIST_Handle, void *item)
{
	DisposeHandle(static_cast<Owned *>(item)->h);
	return 0;
}

TEST_F(ListTest, DuplicatesAndClones)
{
	ListHolder list;
	// Items are whole Owned structs, in blocks of 2.
	ASSERT_EQ(LIST_New(0, sizeof(Owned), 2, 1, list.out()), 0);
	LIST_Funcs funcs = {nullptr, DisposeOwned, nullptr};
	ASSERT_EQ(LIST_SetFuncs(list, 2, &funcs), 0);
	for (char c : {'a', 'b', 'c'}) {
		Owned item{NewHandle(1)};
		**item.h = c;
		ASSERT_EQ(LIST_Insert(&item, -1, list), 0);
	}
	// The source stays locked through the copies; the clone still starts with no lock.
	ASSERT_EQ(LIST_Lock(LIST_LockNormal, list), 0);
	ListHolder clone;
	ASSERT_EQ(LIST_Clone(list, CopyOwned, nullptr, clone.out()), 0);
	EXPECT_EQ(clone.header().numItems, 3);
	EXPECT_EQ(clone.header().lockCount, 0);
	Owned first{};
	ASSERT_EQ(LIST_GetItem(clone, 0, &first), 0);
	Owned original{};
	ASSERT_EQ(LIST_GetItem(list, 0, &original), 0);
	// Distinct handles show the clone used CopyOwned rather than copying the item bytes.
	EXPECT_NE(first.h, original.h);
	EXPECT_EQ(**first.h, 'a');

	/* A copy that fails half way leaves nothing behind (the sanitizer checks the handles). */
	int budget = 2;
	LIST_Handle failed = reinterpret_cast<LIST_Handle>(1);
	// With budget 2 the third copy fails; Clone returns the copy function's 4 and sets the output
	// to nullptr.
	EXPECT_EQ(LIST_Clone(list, CopyOwned, &budget, &failed), 4);
	EXPECT_EQ(failed, nullptr);

	Owned copy{};
	// GetItemCopy runs CopyOwned on item 1 into copy; the caller owns the new handle and disposes
	// of it.
	ASSERT_EQ(LIST_GetItemCopy(list, nullptr, 1, CopyOwned, &copy), 0);
	EXPECT_EQ(**copy.h, 'b');
	DisposeHandle(copy.h);
	ASSERT_EQ(LIST_Unlock(list), 0);

	ListHolder duplicate;
	ListHolder plain(NewValues({4, 5}));
	ASSERT_EQ(LIST_AddReadOnly(plain), 0);
	// Duplicate works on a read-only list and copies the items byte for byte; the duplicate
	// carries no read-only marks.
	ASSERT_EQ(LIST_Duplicate(plain, duplicate.out()), 0);
	EXPECT_THAT(Values(duplicate), ElementsAre(4, 5));
	EXPECT_EQ(duplicate.header().readOnlyCount, 0);
}

// Visitor: records each visited index and returns 99 at value 3, which stops the walk and becomes
// the visit's result.
ErrCode StopAtThree(void *refcon, LIST_Handle, void *item, int32_t index)
{
	static_cast<std::vector<int32_t> *>(refcon)->push_back(index);
	return *static_cast<int32_t *>(item) == 3 ? 99 : 0;
}

TEST_F(ListTest, VisitingItems)
{
	ListHolder list(NewValues({1, 2, 3, 4}));
	std::vector<int32_t> seen;
	EXPECT_EQ(LIST_ForEach(list, &seen, StopAtThree), 99);
	EXPECT_THAT(seen, ElementsAre(0, 1, 2));
	seen.clear();
	// ForRange(3, 1) visits index 3 only; start 3 with count 2 runs past the four items.
	ASSERT_EQ(LIST_ForRange(list, &seen, 3, 1, StopAtThree), 0);
	EXPECT_THAT(seen, ElementsAre(3));
	EXPECT_EQ(LIST_ForRange(list, &seen, 3, 2, StopAtThree), LIST_ErrRange);
	ExpectReport("attempt to visit an invalid range of a list.");
	/* The list is locked while visited: a visitor cannot resize it. */
	auto grow = [](void *, LIST_Handle l, int32_t, int32_t) -> ErrCode { return LIST_ReserveSpace(100, l); };
	EXPECT_EQ(LIST_ForEach4(list, nullptr, grow), LIST_ErrLocked);
	ExpectReport("cannot reserve space in a locked list.");
	// The visit's lock is released even though the visitor failed.
	EXPECT_EQ(list.header().lockCount, 0);
}

TEST_F(ListTest, BadHandlesAndDamagedHeadersAreRefused)
{
	int32_t count = 0;
	// A null handle and a pointer that is not a handle both give 3, invalid list.
	EXPECT_EQ(LIST_GetNumItems(nullptr, &count), 3);
	ExpectReport("invalid list");
	int32_t notAHandle = 0;
	EXPECT_EQ(LIST_Insert4(1, -1, reinterpret_cast<LIST_Handle>(&notAHandle)), 3);
	ExpectReport("invalid list");

	ListHolder list(NewValues({1, 2}));
	LIST_Header &h = list.header();
	struct Case {
		const char *what;
		int32_t *field;
		int32_t damaged;
	};
	// Each case corrupts one header field and restores it afterwards, so each case sees one fault;
	// every one makes insertion fail with code 2.
	const Case cases[] = {
		{"count above capacity", &h.numItems, 100},
		{"negative item size", &h.itemSize, -4},
		{"capacity not the blocks'", &h.capacity, 3},
		{"blocks beyond the handle", &h.numBlocks, 1000},
	};
	for (const Case &c : cases) {
		const int32_t saved = *c.field;
		*c.field = c.damaged;
		EXPECT_EQ(LIST_Insert4(3, -1, list), 2) << c.what;
		ExpectReport("damaged list header");
		*c.field = saved;
	}
	// A header marked as disposed is refused as damaged too.
	h.magic = LIST_DISPOSED_MAGIC;
	EXPECT_EQ(LIST_GetNumItems(list, &count), 2);
	ExpectReport("damaged list header");
	h.magic = LIST_MAGIC;
	EXPECT_THAT(Values(list), ElementsAre(1, 2));
	// Disposing a null list is accepted and returns 0.
	EXPECT_EQ(LIST_Dispose(nullptr, nullptr), 0);
}

} // namespace
