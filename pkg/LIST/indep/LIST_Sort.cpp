/*
 * Sorts and searches lists by an order that LISTp_Order chooses once per call. It uses a compare
 * function given in the call if there is one, else the one stored in the header, else signed
 * 32-bit values for 4-byte items, else raw bytes. A binary search for the first item not less than
 * a key serves both sorted lookup and sorted insertion. Sorting uses either an insertion sort that
 * keeps equal items in order or the C library's qsort, which reaches the order through a
 * file-level pointer and so cannot run twice at once. The list is locked around any call that may
 * run client compare functions.
 */
#include "LIST/indep/LISTp.h"

#include <cstdlib>

namespace {

// memcpy reads the 4 bytes without needing aligned memory.
int32_t LoadValue(const void *item)
{
	int32_t value;
	std::memcpy(&value, item, sizeof value);
	return value;
}

} // namespace

LISTp_Order::LISTp_Order(LIST_Handle list, LIST_CompareFunc compare, LIST_Compare4Func compare4,
                         void *refcon)
	: list_(list), refcon_(refcon), kind_(Kind::Bytes), itemSize_(LISTp_Hdr(list).itemSize)
{
	// The order is chosen by priority. First comes a whole-item compare from the call, then a
	// 4-byte compare from the call. Next is the header's stored function, used as a 4-byte compare
	// when LIST_FlagCompare4 is set. When LIST_FlagNoCompare is set, 4-byte items compare as
	// signed integers and all others as bytes.
	const LIST_Header &h = LISTp_Hdr(list);
	if (compare != nullptr) {
		kind_ = Kind::Items;
		compare_ = compare;
	} else if (compare4 != nullptr) {
		kind_ = Kind::Values;
		compare4_ = compare4;
	} else if (!(h.flags & LIST_FlagNoCompare) && (h.flags & LIST_FlagCompare4)) {
		kind_ = Kind::Values;
		compare4_ = LISTp_FuncCast<LIST_Compare4Func>(h.compareFunc);
	} else if (!(h.flags & LIST_FlagNoCompare)) {
		kind_ = Kind::Items;
		compare_ = h.compareFunc;
	} else if (h.itemSize == 4) {
		kind_ = Kind::Signed32;
	}
}

int32_t LISTp_Order::operator()(const void *a, const void *b) const
{
	switch (kind_) {
	case Kind::Items:
		return compare_(refcon_, list_, a, b);
	case Kind::Values:
		return compare4_(refcon_, list_, LoadValue(a), LoadValue(b));
	case Kind::Signed32: {
		/* By comparison, not by subtraction, which would overflow for values far apart. */
		const int32_t x = LoadValue(a);
		const int32_t y = LoadValue(b);
		// Gives -1, 0 or 1: x = 5 and y = 9 give 0 - 1 = -1.
		return (x > y) - (x < y);
	}
	case Kind::Bytes:
		break;
	}
	// The Bytes order compares unsigned bytes from the first one, so multi-byte numbers sort in
	// memory order, not numeric order.
	return std::memcmp(a, b, (size_t)itemSize_);
}

namespace {

/* lo = -1, hi = count; halve until they meet: hi is the first item not less than the key. Items
 * are reached from the block's address taken once, which no compare function can move (the list
 * is locked whenever one is called). */
template <typename Compare>
int64_t FirstNotLess(int64_t count, Compare compareKeyWith)
{
	int64_t lo = -1;
	int64_t hi = count;
	// For items 1 3 3 5 and key 3: mid 1 compares 0, so hi = 1; mid 0 compares greater, so lo = 0.
	// The result is 1, in front of the equal items.
	while (lo + 1 != hi) {
		const int64_t mid = (lo + hi) >> 1;
		if (compareKeyWith(mid) <= 0)
			hi = mid;
		else
			lo = mid;
	}
	return hi;
}

} // namespace

// Returns the first position whose item is not less than key and sets *found when that item
// compares equal. When nothing matches, the result is where key would be inserted, from 0 to
// numItems.
int32_t LISTp_Search(LIST_Handle list, const LISTp_Order &order, const void *key, bool *found)
{
	const int32_t count = LISTp_Hdr(list).numItems;
	const char *items = LISTp_Item(list, 0);
	const int64_t size = LISTp_Hdr(list).itemSize;
	int64_t at;
	// The signed 32-bit order is compared inline at a stride of 4, skipping the dispatch in
	// operator().
	if (order.IsSigned32()) {
		const int32_t value = LoadValue(key);
		at = FirstNotLess(count, [&](int64_t i) {
			const int32_t item = LoadValue(items + i * 4);
			return (value > item) - (value < item);
		});
		*found = at < count && LoadValue(items + at * 4) == value;
		return (int32_t)at;
	}
	at = FirstNotLess(count, [&](int64_t i) { return order(key, items + i * size); });
	*found = at < count && order(key, items + at * size) == 0;
	return (int32_t)at;
}

// Insertion sort: each item is held aside while the earlier items that compare strictly greater
// move up one slot, so equal items keep their order. Time grows with the square of the count. The
// held item sits in the slot at index capacity, one past the last counted slot, so the block must
// have room there.
ErrCode LISTp_StableSort(LIST_Handle list, const LISTp_Order &order)
{
	const LIST_Header &h = LISTp_Hdr(list);
	const size_t size = (size_t)h.itemSize;
	char *scratch = LISTp_Item(list, h.capacity);
	for (int32_t i = 1; i < h.numItems; ++i) {
		std::memcpy(scratch, LISTp_Item(list, i), size);
		int32_t j = i;
		while (j > 0 && order(LISTp_Item(list, j - 1), scratch) > 0) {
			std::memcpy(LISTp_Item(list, j), LISTp_Item(list, j - 1), size);
			--j;
		}
		std::memcpy(LISTp_Item(list, j), scratch, size);
	}
	return VT_ErrNone;
}

namespace {

/* The C library's quicksort takes a bare function: the order of the running sort is kept here. A
 * sort started while one runs (from a compare function) cannot use it and sorts stably. */
const LISTp_Order *gQuickOrder = nullptr;

// qsort needs only the sign, so the result is reduced to -1, 0 or 1.
int QuickCompare(const void *a, const void *b)
{
	const int32_t order = (*gQuickOrder)(a, b);
	return (order > 0) - (order < 0);
}

ErrCode CheckSort(LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteSort))
		return err;
	return LISTp_CheckWritable(list, LISTp_SiteSort, LISTp_PhSort);
}

ErrCode Sort(LIST_Handle list, const LISTp_Order &order, bool quick)
{
	// The second argument decides whether the scope locks the list at all.
	LISTp_LockScope lock(list, order.CallsClient());
	return quick ? LISTp_QuickSort(list, order) : LISTp_StableSort(list, order);
}

ErrCode InsertSorted(LIST_Handle list, const LISTp_Order &order, const void *item,
                     int32_t *position)
{
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteInsertSorted, LISTp_PhInsert))
		return err;
	bool found = false;
	int32_t at;
	{
		// The lock covers only the search and is released before the insert, which may resize the
		// block.
		LISTp_LockScope lock(list, order.CallsClient());
		at = LISTp_Search(list, order, item, &found);
	}
	// Inserting at the first not-less position puts the new item in front of any equal items.
	if (ErrCode err = LISTp_InsertAt(list, at, item, nullptr, nullptr))
		return err;
	if (position)
		*position = at;
	return VT_ErrNone;
}

ErrCode GetSorted(LIST_Handle list, const LISTp_Order &order, const void *key, int32_t *found,
                  void *copy, int32_t *index)
{
	bool isFound = false;
	// The lock is held through the copy as well as the search.
	LISTp_LockScope lock(list, order.CallsClient());
	const int32_t at = LISTp_Search(list, order, key, &isFound);
	// copy is filled only on a match. index still reports the insertion point when there is no
	// match.
	if (isFound && copy)
		std::memcpy(copy, LISTp_Item(list, at), (size_t)LISTp_Hdr(list).itemSize);
	if (found)
		*found = isFound;
	if (index)
		*index = at;
	return VT_ErrNone;
}

} // namespace

ErrCode LISTp_QuickSort(LIST_Handle list, const LISTp_Order &order)
{
	// A quicksort started while another runs, for example from inside a compare function, would
	// overwrite gQuickOrder, so it sorts stably instead.
	if (gQuickOrder != nullptr)
		return LISTp_StableSort(list, order);
	const LIST_Header &h = LISTp_Hdr(list);
	// The pointer is set only for the qsort call and cleared afterwards, which the check above
	// relies on.
	gQuickOrder = &order;
	std::qsort(LISTp_Item(list, 0), (size_t)h.numItems, (size_t)h.itemSize, QuickCompare);
	gQuickOrder = nullptr;
	return VT_ErrNone;
}

ErrCode LIST_InsertSorted(const void *item, LIST_CompareFunc compare, void *refcon, LIST_Handle list,
                          int32_t *position)
{
	if (position)
		*position = LIST_INSERT_FAILED;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteInsertSorted))
		return err;
	if (item == nullptr)
		return LISTp_ReportCode(LISTp_SiteInsertSorted, VT_ErrBadParam, LISTp_StrBadParameter);
	return InsertSorted(list, LISTp_Order(list, compare, nullptr, refcon), item, position);
}

ErrCode LIST_InsertSorted4(int32_t item, LIST_Compare4Func compare, void *refcon, LIST_Handle list,
                           int32_t *position)
{
	if (position)
		*position = LIST_INSERT_FAILED;
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteInsertSorted))
		return err;
	return InsertSorted(list, LISTp_Order(list, nullptr, compare, refcon), &item, position);
}

ErrCode LIST_GetSortedItem(LIST_Handle list, LIST_CompareFunc compare, void *refcon, const void *key,
                           int32_t *found, void *copy, int32_t *index)
{
	if (found)
		*found = 0;
	if (index)
		*index = 0;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteSearch))
		return err;
	if (key == nullptr)
		return LISTp_ReportCode(LISTp_SiteSearch, VT_ErrBadParam, LISTp_StrBadParameter);
	return GetSorted(list, LISTp_Order(list, compare, nullptr, refcon), key, found, copy, index);
}

ErrCode LIST_GetSorted4Item(LIST_Handle list, LIST_Compare4Func compare, void *refcon, int32_t key,
                            int32_t *found, int32_t *index)
{
	if (found)
		*found = 0;
	if (index)
		*index = 0;
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteSearch))
		return err;
	return GetSorted(list, LISTp_Order(list, nullptr, compare, refcon), &key, found, nullptr, index);
}

ErrCode LIST_StableSort(LIST_CompareFunc compare, void *refcon, LIST_Handle list)
{
	if (ErrCode err = CheckSort(list))
		return err;
	return Sort(list, LISTp_Order(list, compare, nullptr, refcon), false);
}

ErrCode LIST_QuickSort(LIST_CompareFunc compare, void *refcon, LIST_Handle list)
{
	if (ErrCode err = CheckSort(list))
		return err;
	return Sort(list, LISTp_Order(list, compare, nullptr, refcon), true);
}

ErrCode LIST_StableSort4(LIST_Compare4Func compare, void *refcon, LIST_Handle list)
{
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteSort))
		return err;
	if (ErrCode err = CheckSort(list))
		return err;
	return Sort(list, LISTp_Order(list, nullptr, compare, refcon), false);
}

ErrCode LIST_QuickSort4(LIST_Compare4Func compare, void *refcon, LIST_Handle list)
{
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteSort))
		return err;
	if (ErrCode err = CheckSort(list))
		return err;
	return Sort(list, LISTp_Order(list, nullptr, compare, refcon), true);
}

ErrCode LIST_IsSorted(LIST_CompareFunc compare, void *refcon, LIST_Handle list, int32_t *sorted)
{
	if (sorted)
		*sorted = 0;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteSort))
		return err;
	if (sorted == nullptr)
		return LISTp_ReportCode(LISTp_SiteSort, VT_ErrBadParam, LISTp_StrBadParameter);
	const LISTp_Order order(list, compare, nullptr, refcon);
	LISTp_LockScope lock(list, order.CallsClient());
	// Stops at the first pair in descending order, leaving *sorted as 0. Lists of 0 or 1 items
	// count as sorted.
	for (int32_t i = 1; i < LISTp_Hdr(list).numItems; ++i) {
		if (order(LISTp_Item(list, i - 1), LISTp_Item(list, i)) > 0)
			return VT_ErrNone;
	}
	*sorted = 1;
	return VT_ErrNone;
}
