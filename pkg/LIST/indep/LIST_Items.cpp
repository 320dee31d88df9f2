/*
 * Item-level operations on a list kept in one relocatable memory block: inserting, removing,
 * reading and writing items by index, finding them by bytes, reordering them in place and visiting
 * them. Public calls check the handle, whether the list is writable and the index or range. They
 * then hand off to LISTp_InsertAt and LISTp_RemoveRange, which keep numItems, the packed item
 * bytes and the block size in step. An index of -1 means the last item, and a position of -1 means
 * after the last. Whenever client code runs against items, the block is locked so their addresses
 * stay put.
 */
#include "LIST/indep/LISTp.h"

#include <algorithm>
#include <vector>

#include "EMUL.h"
#include "U.h"

namespace {

/* Whether p points into the list's block, which growing would move. */
bool PointsIntoList(LIST_Handle list, const void *p)
{
	// Addresses are compared as integers against the block's current size, so a pointer anywhere
	// in the header or the items counts.
	const uintptr_t start = reinterpret_cast<uintptr_t>(*list);
	const uintptr_t at = reinterpret_cast<uintptr_t>(p);
	return at >= start &&
	       at - start < (uintptr_t)GetHandleSize(reinterpret_cast<Handle>(list));
}

ErrCode CheckPosition(LIST_Handle list, int32_t *position)
{
	const int32_t count = LISTp_Hdr(list).numItems;
	// A position of -1 appends: with 5 items it becomes position 5.
	if (*position == -1)
		*position = count;
	if (*position < 0 || *position > count)
		return LISTp_Report(LISTp_SiteInsert, VT_ErrOutOfRange, LISTp_PhInsert);
	return VT_ErrNone;
}

ErrCode Grow(LIST_Handle list)
{
	const LIST_Header &h = LISTp_Hdr(list);
	// Room is added only when the list is full, one block at a time: with 2 blocks of 8 holding 16
	// items, a resize to 3 blocks (capacity 24) is requested.
	if (h.numItems < h.capacity)
		return VT_ErrNone;
	// Checked in 64 bits before resizing, so capacity never exceeds LIST_MAX_ITEMS.
	if ((int64_t)h.capacity + h.blockSize > LIST_MAX_ITEMS)
		return LISTp_ReportCode(LISTp_SiteResize, VT_ErrOutOfRange, LISTp_StrTooManyItems);
	return LISTp_Resize(list, (int64_t)h.numBlocks + 1, LISTp_PhInsert);
}

ErrCode CopyInto(LIST_Handle list, void *refcon, LIST_CopyFunc copyFn, const void *source,
                 void *destination)
{
	// With no copy function the item is treated as plain bytes, and memmove copes with overlapping
	// source and destination.
	if (copyFn == nullptr) {
		std::memmove(destination, source, (size_t)LISTp_Hdr(list).itemSize);
		return VT_ErrNone;
	}
	// The client's copy function gets addresses inside the block, so the block is locked while it
	// runs.
	LISTp_LockScope lock(list);
	return copyFn(refcon, list, source, destination);
}

} // namespace

// Expects a valid, writable list and 0 <= position <= numItems. A null item inserts a zeroed item.
ErrCode LISTp_InsertAt(LIST_Handle list, int32_t position, const void *item, LIST_CopyFunc copyFn,
                       void *refcon)
{
	const int32_t itemSize = LISTp_Hdr(list).itemSize;
	/* An item taken from the list itself would move with the block or with the items. */
	std::vector<char> saved;
	// The item is copied aside before Grow, because a resize could move the block and the memmove
	// below could shift the bytes item points to.
	if (item != nullptr && PointsIntoList(list, item)) {
		saved.assign(static_cast<const char *>(item), static_cast<const char *>(item) + itemSize);
		item = saved.data();
	}
	if (ErrCode err = Grow(list))
		return err;
	const int32_t count = LISTp_Hdr(list).numItems;
	// The slot address is taken only after Grow, from the block as it now is.
	char *slot = LISTp_Item(list, position);
	// Shifts the items from position up by one slot. With 4 items and position 1, items 1 to 3
	// move to 2 to 4; when position equals the count, nothing moves.
	std::memmove(slot + itemSize, slot, (size_t)(count - position) * (size_t)itemSize);
	LISTp_Hdr(list).numItems = count + 1;
	if (item == nullptr) {
		std::memset(slot, 0, (size_t)itemSize);
		return VT_ErrNone;
	}
	// If the copy fails, the slot is taken out again with keep true, so no dispose function runs
	// on an item that was never filled.
	if (ErrCode err = CopyInto(list, refcon, copyFn, item, LISTp_Item(list, position))) {
		LISTp_RemoveRange(list, position, 1, refcon, true);
		return err;
	}
	return VT_ErrNone;
}

// Expects 0 <= first and first+count <= numItems. Unless keep is set, every item in the range is
// disposed; all are tried even after a failure, and the first error is kept. Later items then
// close the gap: removing 2 items at 1 from 5 moves items 3 and 4 to 1 and 2. Finally
// LISTp_AutoCompact may shrink the block.
ErrCode LISTp_RemoveRange(LIST_Handle list, int32_t first, int32_t count, void *refcon, bool keep)
{
	ErrCode firstErr = VT_ErrNone;
	if (!keep) {
		for (int32_t i = first; i < first + count; ++i) {
			const ErrCode err = LISTp_DisposeItem(list, refcon, i);
			if (!firstErr)
				firstErr = err;
		}
	}
	LIST_Header &h = LISTp_Hdr(list);
	const int32_t after = h.numItems - (first + count);
	std::memmove(LISTp_Item(list, first), LISTp_Item(list, first + count),
	             (size_t)after * (size_t)h.itemSize);
	h.numItems -= count;
	const ErrCode err = LISTp_AutoCompact(list);
	// A dispose error is reported in preference to a compaction error.
	return firstErr ? firstErr : err;
}

ErrCode LIST_GetAddress(LIST_Handle list, int32_t index, int32_t lock, void **address)
{
	if (address)
		*address = nullptr;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteAddress))
		return err;
	if (address == nullptr)
		return LISTp_ReportCode(LISTp_SiteAddress, VT_ErrBadParam, LISTp_StrBadParameter);
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteAddress, LISTp_PhGetAddress, &index))
		return err;
	// A positive lock value is passed to LIST_Lock before the check, so a caller can lock and get
	// the address in one call.
	if (lock > 0) {
		if (ErrCode err = LIST_Lock(lock, list))
			return err;
	}
	// An address is handed out only while the list is locked, since otherwise the block could
	// move.
	if (LISTp_Hdr(list).lockCount == 0)
		return LISTp_Report(LISTp_SiteAddress, LIST_ErrUnlocked, LISTp_PhGetAddress);
	*address = LISTp_Item(list, index);
	return VT_ErrNone;
}

ErrCode LIST_Insert(const void *item, int32_t position, LIST_Handle list)
{
	return LIST_InsertCopy(item, nullptr, nullptr, position, list);
}

ErrCode LIST_InsertCopy(const void *item, LIST_CopyFunc copyFn, void *refcon, int32_t position,
                        LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteInsert))
		return err;
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteInsert, LISTp_PhInsert))
		return err;
	if (ErrCode err = CheckPosition(list, &position))
		return err;
	return LISTp_InsertAt(list, position, item, copyFn, refcon);
}

ErrCode LIST_Remove(int32_t index, LIST_Handle list, void *refcon, void *copy)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteRemove))
		return err;
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteRemove, LISTp_PhRemoveItem))
		return err;
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteRemove, LISTp_PhRemoveItem, &index))
		return err;
	// When the caller takes the bytes, the item is removed with keep true, so it is not disposed
	// while the caller still holds it.
	if (copy != nullptr)
		std::memmove(copy, LISTp_Item(list, index), (size_t)LISTp_Hdr(list).itemSize);
	return LISTp_RemoveRange(list, index, 1, refcon, copy != nullptr);
}

namespace {

// Returns the index of the first item whose bytes equal item's, or -1. No compare function is
// used.
int32_t FindBytes(LIST_Handle list, const void *item)
{
	const LIST_Header &h = LISTp_Hdr(list);
	for (int32_t i = 0; i < h.numItems; ++i) {
		if (std::memcmp(LISTp_Item(list, i), item, (size_t)h.itemSize) == 0)
			return i;
	}
	return -1;
}

} // namespace

ErrCode LIST_RemoveByItem(const void *item, LIST_Handle list, void *refcon)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteRemove))
		return err;
	if (item == nullptr)
		return LISTp_ReportCode(LISTp_SiteRemove, VT_ErrBadParam, LISTp_StrBadParameter);
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteRemove, LISTp_PhRemove))
		return err;
	const int32_t index = FindBytes(list, item);
	if (index < 0)
		return LISTp_Report(LISTp_SiteRemove, LIST_ErrNotFound, LISTp_PhRemove);
	return LISTp_RemoveRange(list, index, 1, refcon, false);
}

ErrCode LIST_RemoveRange(int32_t first, int32_t count, LIST_Handle list, void *refcon)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteRemoveRange))
		return err;
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteRemoveRange, LISTp_PhRemove))
		return err;
	// The range is checked in 64 bits so first + count cannot wrap. A range that ends exactly at
	// numItems is allowed.
	if (first < 0 || count < 0 || (int64_t)first + count > LISTp_Hdr(list).numItems)
		return LISTp_Report(LISTp_SiteRemoveRange, LIST_ErrRange, LISTp_PhRemove);
	if (count == 0)
		return VT_ErrNone;
	return LISTp_RemoveRange(list, first, count, refcon, false);
}

ErrCode LIST_SetItem(LIST_Handle list, int32_t index, const void *item)
{
	return LIST_SetItemCopy(list, nullptr, index, item, nullptr);
}

ErrCode LIST_SetItemCopy(LIST_Handle list, void *refcon, int32_t index, const void *item,
                         LIST_CopyFunc copyFn)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteSetItem))
		return err;
	if (item == nullptr)
		return LISTp_ReportCode(LISTp_SiteSetItem, VT_ErrBadParam, LISTp_StrBadParameter);
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteSetItem, LISTp_PhSetItem))
		return err;
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteSetItem, LISTp_PhSetItem, &index))
		return err;
	// Overwrites the existing item without disposing of it.
	return CopyInto(list, refcon, copyFn, item, LISTp_Item(list, index));
}

ErrCode LIST_GetItem(LIST_Handle list, int32_t index, void *item)
{
	return LIST_GetItemCopy(list, nullptr, index, nullptr, item);
}

ErrCode LIST_GetItemCopy(LIST_Handle list, void *refcon, int32_t index, LIST_CopyFunc copyFn,
                         void *copy)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteGetItem))
		return err;
	if (copy == nullptr)
		return LISTp_ReportCode(LISTp_SiteGetItem, VT_ErrBadParam, LISTp_StrBadParameter);
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteGetItem, LISTp_PhGetItem, &index))
		return err;
	return CopyInto(list, refcon, copyFn, LISTp_Item(list, index), copy);
}

ErrCode LIST_GetItemPos(LIST_Handle list, const void *item, int32_t *index)
{
	if (index)
		*index = -1;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteItemPos))
		return err;
	if (item == nullptr || index == nullptr)
		return LISTp_ReportCode(LISTp_SiteItemPos, VT_ErrBadParam, LISTp_StrBadParameter);
	*index = FindBytes(list, item);
	if (*index < 0)
		return LISTp_Report(LISTp_SiteItemPos, LIST_ErrNotFound, LISTp_PhPosition);
	return VT_ErrNone;
}

/* ---- order of items ----------------------------------------------------------------------------- */

namespace {

// Reordering needs a valid list that is not read-only. phrase names the operation in the error
// message.
ErrCode CheckReorder(LIST_Handle list, int32_t phrase)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteReorder))
		return err;
	return LISTp_CheckWritable(list, LISTp_SiteReorder, phrase);
}

/* The bytes of the list from the item at index on. */
char *Bytes(LIST_Handle list, int32_t index)
{
	return LISTp_Item(list, index);
}

} // namespace

ErrCode LIST_Swap(LIST_Handle list, int32_t a, int32_t b)
{
	if (ErrCode err = CheckReorder(list, LISTp_PhSwap))
		return err;
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteReorder, LISTp_PhSwap, &a))
		return err;
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteReorder, LISTp_PhSwap, &b))
		return err;
	// Swapping an item with itself is skipped, because swap_ranges needs ranges that do not
	// overlap.
	if (a != b)
		std::swap_ranges(Bytes(list, a), Bytes(list, a) + LISTp_Hdr(list).itemSize, Bytes(list, b));
	return VT_ErrNone;
}

ErrCode LIST_Move(LIST_Handle list, int32_t from, int32_t to)
{
	if (ErrCode err = CheckReorder(list, LISTp_PhMove))
		return err;
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteReorder, LISTp_PhMove, &from))
		return err;
	if (ErrCode err = LISTp_CheckIndex(list, LISTp_SiteReorder, LISTp_PhMove, &to))
		return err;
	const int32_t size = LISTp_Hdr(list).itemSize;
	// Moving forward rotates the span from..to left by one item: moving 1 to 3 turns a b c d e
	// into a c d b e. Moving back rotates the span to..from right by one item.
	if (from < to)
		std::rotate(Bytes(list, from), Bytes(list, from) + size, Bytes(list, to) + size);
	else if (from > to)
		std::rotate(Bytes(list, to), Bytes(list, from), Bytes(list, from) + size);
	return VT_ErrNone;
}

ErrCode LIST_Rotate(LIST_Handle list, int32_t amount)
{
	if (ErrCode err = CheckReorder(list, LISTp_PhRotate))
		return err;
	const int32_t count = LISTp_Hdr(list).numItems;
	if (count < 2)
		return VT_ErrNone;
	// Reduces amount to 0..count-1 in 64 bits, so negative and large amounts both work: -1 with 5
	// items gives 4. The rotate brings the last shift items to the front, so positive amounts move
	// items toward higher indexes: 1 turns a b c d e into e a b c d, and -1 turns it into b c d e
	// a.
	const int32_t shift = (int32_t)((((int64_t)amount % count) + count) % count);
	if (shift != 0)
		std::rotate(Bytes(list, 0), Bytes(list, count - shift), Bytes(list, count));
	return VT_ErrNone;
}

ErrCode LIST_Reverse(LIST_Handle list)
{
	if (ErrCode err = CheckReorder(list, LISTp_PhReverse))
		return err;
	const int32_t size = LISTp_Hdr(list).itemSize;
	// Swaps pairs from both ends inward; the middle item of an odd count stays where it is.
	for (int32_t a = 0, b = LISTp_Hdr(list).numItems - 1; a < b; ++a, --b)
		std::swap_ranges(Bytes(list, a), Bytes(list, a) + size, Bytes(list, b));
	return VT_ErrNone;
}

namespace {

ErrCode Visit(LIST_Handle list, void *refcon, int32_t first, int32_t count, LIST_VisitFunc visit)
{
	LISTp_LockScope lock(list);
	// The bound is checked against the current count at each step, so a visitor that shrinks the
	// list ends the loop early. LIST_ForEach passes LIST_MAX_ITEMS, so for it this bound alone
	// ends the loop.
	for (int32_t i = first; i < first + count && i < LISTp_Hdr(list).numItems; ++i) {
		if (ErrCode err = visit(refcon, list, LISTp_Item(list, i), i))
			return err;
	}
	return VT_ErrNone;
}

} // namespace

ErrCode LIST_ForEach(LIST_Handle list, void *refcon, LIST_VisitFunc visit)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteForEach))
		return err;
	if (visit == nullptr)
		return LISTp_ReportCode(LISTp_SiteForEach, VT_ErrBadParam, LISTp_StrBadParameter);
	return Visit(list, refcon, 0, LIST_MAX_ITEMS, visit);
}

ErrCode LIST_ForRange(LIST_Handle list, void *refcon, int32_t first, int32_t count,
                      LIST_VisitFunc visit)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteForEach))
		return err;
	if (visit == nullptr)
		return LISTp_ReportCode(LISTp_SiteForEach, VT_ErrBadParam, LISTp_StrBadParameter);
	// A count of 0 with first equal to numItems is allowed and visits nothing.
	if (first < 0 || count < 0 || (int64_t)first + count > LISTp_Hdr(list).numItems)
		return LISTp_Report(LISTp_SiteForEach, LIST_ErrRange, LISTp_PhVisit);
	return Visit(list, refcon, first, count, visit);
}
