/*
 * Tests ordering in LIST: sorted insertion, binary search, the default comparisons, the list's own
 * compare function, stable and quick sorting, and a quick sort run from inside another's compare
 * function. Lists of Pair items come from NewPairs; key orders them, and tag, set from each item's
 * original place, shows where equal keys ended up.
 */
#include "LIST_TestSupport.h"

#include <algorithm>
#include <climits>

namespace {

using list_test::CompareKeys;
using list_test::ListHolder;
using list_test::ListTest;
using list_test::Pair;
using list_test::Pairs;
using list_test::Values;
using ::testing::ElementsAre;

class OrderTest : public ListTest {
protected:
	// A list of 4-byte Pair items in blocks of 4, appended in the given order.
	LIST_Handle NewPairs(const std::vector<Pair> &pairs)
	{
		LIST_Handle list = nullptr;
		EXPECT_EQ(LIST_New(0, sizeof(Pair), 4, 1, &list), 0);
		for (const Pair &p : pairs)
			EXPECT_EQ(LIST_Insert(&p, -1, list), 0);
		return list;
	}
};

TEST_F(OrderTest, SortedInsertionGoesBeforeEqualItems)
{
	ListHolder list(NewPairs({{1, 0}, {3, 0}, {3, 1}, {5, 0}}));
	int32_t position = -1;
	const Pair equal{3, 9};
	// An item whose key equals existing ones goes before them, so {3,9} lands at index 1, ahead of
	// {3,0} and {3,1}.
	ASSERT_EQ(LIST_InsertSorted(&equal, CompareKeys, nullptr, list, &position), 0);
	EXPECT_EQ(position, 1);
	const Pair last{7, 0};
	// A key above all others goes at the end: index 5 of six items.
	ASSERT_EQ(LIST_InsertSorted(&last, CompareKeys, nullptr, list, &position), 0);
	EXPECT_EQ(position, 5);
	EXPECT_THAT(Pairs(list), ElementsAre(Pair{1, 0}, Pair{3, 9}, Pair{3, 0}, Pair{3, 1},
	                                     Pair{5, 0}, Pair{7, 0}));
	// A null list gives 3 and sets position to LIST_INSERT_FAILED.
	EXPECT_EQ(LIST_InsertSorted(&last, CompareKeys, nullptr, nullptr, &position), 3);
	EXPECT_EQ(position, LIST_INSERT_FAILED);
	ExpectReport("invalid list");
}

TEST_F(OrderTest, BinarySearchFindsTheFirstItemNotLess)
{
	ListHolder list(NewPairs({{1, 0}, {3, 0}, {3, 1}, {5, 0}}));
	struct Case {
		int16_t key;
		int32_t index;
		bool found;
	};
	// The index is that of the first item whose key is not less than the search key: key 4 gives
	// 3, the place of {5,0}, and key 9 gives the count 4; found says whether that item's key
	// equals it.
	const Case cases[] = {{0, 0, false}, {1, 0, true}, {3, 1, true}, {4, 3, false}, {5, 3, true},
	                      {9, 4, false}};
	for (const Case &c : cases) {
		const Pair key{c.key, -1};
		Pair copy{0, 0};
		int32_t found = -1;
		int32_t index = -1;
		ASSERT_EQ(LIST_GetSortedItem(list, CompareKeys, nullptr, &key, &found, &copy, &index), 0);
		EXPECT_EQ(index, c.index) << c.key;
		EXPECT_EQ(found, c.found) << c.key;
		EXPECT_EQ(copy.key, c.found ? c.key : 0) << "copied only when found";
	}
	ListHolder empty(NewPairs({}));
	const Pair key{1, 0};
	int32_t found = -1;
	int32_t index = -1;
	// An empty list answers index 0, not found, and leaves no lock.
	ASSERT_EQ(LIST_GetSortedItem(empty, CompareKeys, nullptr, &key, &found, nullptr, &index), 0);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(found, 0);
	EXPECT_EQ(empty.header().lockCount, 0);
	ExpectNoReport();
}

TEST_F(OrderTest, DefaultOrders)
{
	/* Unsigned bytes, the first difference deciding. */
	ListHolder bytes;
	ASSERT_EQ(LIST_New(0, 2, 4, 1, bytes.out()), 0);
	// As unsigned bytes, \x7f\x01 sorts first: its first byte is below \x80 and its second below
	// \xff.
	for (const char *item : {"\x80\x00", "\x7f\xff", "\x7f\x01"})
		ASSERT_EQ(LIST_Insert(item, -1, bytes), 0);
	ASSERT_EQ(LIST_StableSort(nullptr, nullptr, bytes), 0);
	char first[2];
	ASSERT_EQ(LIST_GetItem(bytes, 0, first), 0);
	EXPECT_EQ(std::memcmp(first, "\x7f\x01", 2), 0);

	/* 4-byte items as signed numbers, also when far apart (a subtraction would overflow). */
	ListHolder values(NewValues({1, INT32_MIN, INT32_MAX, -1, 0}));
	ASSERT_EQ(LIST_QuickSort4(nullptr, nullptr, values), 0);
	EXPECT_THAT(Values(values), ElementsAre(INT32_MIN, -1, 0, 1, INT32_MAX));
	int32_t found = 0;
	int32_t index = 0;
	// INT32_MAX is found at the last index, 4; INT32_MIN + 1 sorts right after INT32_MIN, at index
	// 1.
	ASSERT_EQ(LIST_GetSorted4Item(values, nullptr, nullptr, INT32_MAX, &found, &index), 0);
	EXPECT_EQ(found, 1);
	EXPECT_EQ(index, 4);
	ASSERT_EQ(LIST_InsertSorted4(INT32_MIN + 1, nullptr, nullptr, values, &index), 0);
	EXPECT_EQ(index, 1);
}

// Returns positive when b is greater than a, so larger values sort first.
int32_t Descending4(void *, LIST_Handle, int32_t a, int32_t b)
{
	return (b > a) - (b < a);
}

TEST_F(OrderTest, TheListsCompareFunctionIsUsedWhenNoneIsGiven)
{
	ListHolder values(NewValues({2, 9, 4}));
	LIST_Funcs4 funcs = {nullptr, nullptr, Descending4};
	ASSERT_EQ(LIST_Set4Funcs(values, 3, &funcs), 0);
	// No compare function is passed, so StableSort, IsSorted and InsertSorted4 use the list's
	// Descending4.
	ASSERT_EQ(LIST_StableSort(nullptr, nullptr, values), 0);
	EXPECT_THAT(Values(values), ElementsAre(9, 4, 2));
	int32_t sorted = 0;
	ASSERT_EQ(LIST_IsSorted(nullptr, nullptr, values, &sorted), 0);
	EXPECT_EQ(sorted, 1);
	// Only success is checked for this call, not its sorted result.
	ASSERT_EQ(LIST_IsSorted(list_test::CompareKeys, nullptr, values, &sorted), 0);
	ASSERT_EQ(LIST_InsertSorted4(5, nullptr, nullptr, values, nullptr), 0);
	EXPECT_THAT(Values(values), ElementsAre(9, 5, 4, 2));
	LIST_Funcs generic{};
	ASSERT_EQ(LIST_GetFuncs(values, &generic), 0);
	EXPECT_EQ(generic.compare, LIST_FUNC_CLEAR(LIST_CompareFunc)) << "the 4-byte form is not a generic one";
	LIST_Funcs4 four{};
	ASSERT_EQ(LIST_Get4Funcs(values, &four), 0);
	EXPECT_EQ(four.compare, Descending4);
}

TEST_F(OrderTest, StableSortKeepsEqualItemsInOrder)
{
	std::vector<Pair> input;
	// Keys (i * 7) % 5 give each of 0 to 4 eight times; tag is the original index.
	for (int16_t i = 0; i < 40; ++i)
		input.push_back({(int16_t)((i * 7) % 5), i});
	ListHolder list(NewPairs(input));
	ASSERT_EQ(LIST_StableSort(CompareKeys, nullptr, list), 0);
	std::vector<Pair> expected = input;
	std::stable_sort(expected.begin(), expected.end(),
	                 [](const Pair &a, const Pair &b) { return a.key < b.key; });
	// The stable sort must match std::stable_sort by key, keeping equal keys in input order.
	EXPECT_EQ(Pairs(list), expected);

	ListHolder quick(NewPairs(input));
	ASSERT_EQ(LIST_QuickSort(CompareKeys, nullptr, quick), 0);
	int32_t sorted = 0;
	ASSERT_EQ(LIST_IsSorted(CompareKeys, nullptr, quick, &sorted), 0);
	EXPECT_EQ(sorted, 1);
	std::vector<Pair> quickItems = Pairs(quick);
	// The quick sort's order among equal keys is not checked: only that it is sorted and, put back
	// in tag order, equals the input.
	std::sort(quickItems.begin(), quickItems.end(),
	          [](const Pair &a, const Pair &b) { return a.tag < b.tag; });
	EXPECT_EQ(quickItems, input) << "a permutation of the input";
}

/* The compare function of an outer quick sort quick-sorts another list the first time it runs. */
struct Reentry {
	LIST_Handle inner;
	bool done;
};

// Quick-sorts the inner list the first time it is called, then compares as CompareKeys does.
int32_t CompareAndSortInner(void *refcon, LIST_Handle, const void *a, const void *b)
{
	Reentry *r = static_cast<Reentry *>(refcon);
	if (!r->done) {
		r->done = true;
		EXPECT_EQ(LIST_QuickSort(CompareKeys, nullptr, r->inner), 0);
	}
	return CompareKeys(nullptr, nullptr, a, b);
}

TEST_F(OrderTest, AQuickSortInsideAQuickSortIsStable)
{
	std::vector<Pair> input;
	for (int16_t i = 0; i < 30; ++i)
		input.push_back({(int16_t)(i % 3), i});
	ListHolder inner(NewPairs(input));
	ListHolder outer(NewPairs({{3, 0}, {1, 0}, {2, 0}}));
	Reentry reentry{inner.get(), false};
	// The inner sort runs while the outer one is in progress; both results are checked afterwards,
	// the inner one against a stable sort by key.
	ASSERT_EQ(LIST_QuickSort(CompareAndSortInner, &reentry, outer), 0);
	EXPECT_TRUE(reentry.done);
	EXPECT_THAT(Pairs(outer), ElementsAre(Pair{1, 0}, Pair{2, 0}, Pair{3, 0}));
	std::vector<Pair> expected = input;
	std::stable_sort(expected.begin(), expected.end(),
	                 [](const Pair &a, const Pair &b) { return a.key < b.key; });
	EXPECT_EQ(Pairs(inner), expected);
}

} // namespace
