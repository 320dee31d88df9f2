/*
 * Implements the core of LIST, a growable array kept in one handle whose block holds a LIST_Header
 * followed by fixed-size items. Capacity grows and shrinks in whole blocks of blockSize items,
 * never below minBlocks, through LISTp_ResizeBlocks, which refuses to change the size of a locked
 * block. The header also stores per-item callbacks, with flag bits recording which are unset and
 * which take the 4-byte form. Lock and read-only counts live in the header too. LISTp_LockScope
 * holds a lock while a callback reads items, and calls that change items pass LISTp_CheckWritable
 * first.
 */
#include "LIST/indep/LISTp.h"

#include "EMUL.h"
#include "STR.h"
#include "U.h"

namespace {

/* Room left for the locks LIST takes itself around callbacks. */
constexpr int16_t kMaxClientCount = 32000;

Handle AsHandle(LIST_Handle list)
{
	return reinterpret_cast<Handle>(list);
}

ErrCode AllocateList(int64_t capacity, int32_t itemSize, LIST_Handle *list)
{
	// The byte count can exceed 32 bits, so it is passed as low and high halves.
	const int64_t bytes = LISTp_BlockBytes(capacity, itemSize);
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgLIST, LISTp_SiteNew), LISTp_Str(LISTp_StrAllocList),
	                                 (uint32_t)bytes, (uint32_t)(bytes >> 32));
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	*list = reinterpret_cast<LIST_Handle>(h);
	return VT_ErrNone;
}

/* A byte copy of list's block with the lock and read-only counts of a fresh list. */
ErrCode CopyBlock(LIST_Handle list, LIST_Handle *copy)
{
	const LIST_Header &h = LISTp_Hdr(list);
	LIST_Handle made = nullptr;
	if (ErrCode err = AllocateList(h.capacity, h.itemSize, &made))
		return err;
	// Only the header and the used items are copied. The rest of the new block stays zero from the
	// cleared allocation, at the same capacity.
	std::memcpy(*made, *list, (size_t)LISTp_BlockBytes(h.numItems, h.itemSize));
	LIST_Header &m = LISTp_Hdr(made);
	// The copy starts unlocked and writable, whatever state the source was in.
	m.lockCount = 0;
	m.readOnlyCount = 0;
	*copy = made;
	return VT_ErrNone;
}

} // namespace

int64_t LISTp_BlocksFor(const LIST_Header &header, int64_t count)
{
	// This is ceiling division, floored at minBlocks: count 10 with blockSize 4 gives 3 blocks,
	// and count 0 gives minBlocks.
	const int64_t blocks = (count + header.blockSize - 1) / header.blockSize;
	return blocks > header.minBlocks ? blocks : header.minBlocks;
}

ErrCode LISTp_ResizeBlocks(LIST_Handle list, int64_t blocks, int32_t blockSize, int32_t phrase)
{
	LIST_Header &h = LISTp_Hdr(list);
	const int64_t capacity = blocks * blockSize;
	// The limit is checked before anything changes.
	if (capacity > LIST_MAX_ITEMS)
		return LISTp_ReportCode(LISTp_SiteResize, VT_ErrOutOfRange, LISTp_StrTooManyItems);
	if (capacity != h.capacity) {
		// A locked block is refused only when the capacity actually changes. A new block size with
		// the same capacity, as from LIST_SetBlockSize, still applies while locked.
		if (h.lockCount > 0)
			return LISTp_Report(LISTp_SiteResize, LIST_ErrLocked, phrase);
		const int64_t bytes = LISTp_BlockBytes(capacity, h.itemSize);
		Handle block = AsHandle(list);
		if (ErrCode err = U_ResizeHandle(VT_LOC(VT_PkgLIST, LISTp_SiteResize), (uint32_t)bytes,
		                                 (uint32_t)(bytes >> 32), LISTp_Str(LISTp_StrAllocList),
		                                 &block))
			return err;
	}
	// The header is fetched again because the resize may have moved the block.
	LIST_Header &resized = LISTp_Hdr(list);
	resized.numBlocks = (int32_t)blocks;
	resized.blockSize = blockSize;
	resized.capacity = (int32_t)capacity;
	return VT_ErrNone;
}

ErrCode LISTp_Resize(LIST_Handle list, int64_t blocks, int32_t phrase)
{
	return LISTp_ResizeBlocks(list, blocks, LISTp_Hdr(list).blockSize, phrase);
}

ErrCode LISTp_AutoCompact(LIST_Handle list)
{
	const LIST_Header &h = LISTp_Hdr(list);
	// Auto-compaction only ever shrinks the list. It is skipped for lists that opt out or are
	// locked.
	if ((h.flags & LIST_FlagNoAutoCompact) || h.lockCount > 0)
		return VT_ErrNone;
	const int64_t blocks = LISTp_BlocksFor(h, h.numItems);
	if (blocks >= h.numBlocks)
		return VT_ErrNone;
	return LISTp_Resize(list, blocks, LISTp_PhCompact);
}

ErrCode LISTp_DisposeItem(LIST_Handle list, void *refcon, int32_t index)
{
	const LIST_Header &h = LISTp_Hdr(list);
	if (h.flags & LIST_FlagNoDispose)
		return VT_ErrNone;
	// The lock keeps the block in place while the callback holds a pointer to the item.
	LISTp_LockScope lock(list);
	// The 4-byte form receives the item's first four bytes as an int32. They are copied with
	// memcpy so the item's alignment does not matter.
	if (h.flags & LIST_FlagDispose4) {
		int32_t value;
		std::memcpy(&value, LISTp_Item(list, index), sizeof value);
		return LISTp_FuncCast<LIST_Dispose4Func>(h.disposeFunc)(refcon, list, value);
	}
	return h.disposeFunc(refcon, list, LISTp_Item(list, index));
}

/* ---- life --------------------------------------------------------------------------------------- */

ErrCode LIST_New(int32_t flags, int32_t itemSize, int32_t blockSize, int32_t minBlocks,
                 LIST_Handle *list)
{
	// A zero string count shows STR was not initialized for this package.
	if (LISTp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgLIST);
	if (list == nullptr)
		return LISTp_ReportCode(LISTp_SiteNew, VT_ErrBadParam, LISTp_StrBadParameter);
	*list = nullptr;
	if (itemSize < 1 || blockSize < 1 || minBlocks < 0)
		return LISTp_ReportCode(LISTp_SiteNew, VT_ErrBadParam, LISTp_StrBadParameter);
	// The product is taken in 64 bits, so a case such as 100000 by 100000 cannot overflow before
	// the limit check.
	const int64_t capacity = (int64_t)blockSize * minBlocks;
	if (capacity > LIST_MAX_ITEMS)
		return LISTp_ReportCode(LISTp_SiteNew, VT_ErrOutOfRange, LISTp_StrTooManyItems);
	LIST_Handle made = nullptr;
	if (ErrCode err = AllocateList(capacity, itemSize, &made))
		return err;
	LIST_Header &h = LISTp_Hdr(made);
	h.magic = LIST_MAGIC;
	h.numBlocks = minBlocks;
	h.itemSize = itemSize;
	h.blockSize = blockSize;
	h.minBlocks = minBlocks;
	h.capacity = (int32_t)capacity;
	// Only the low 8 bits of the caller's flags are kept. A new list starts with func1, dispose
	// and compare all marked unset.
	h.flags = (uint16_t)((flags & 0xFF) | LIST_FlagNoFunc1 | LIST_FlagNoDispose | LIST_FlagNoCompare);
	*list = made;
	return VT_ErrNone;
}

ErrCode LIST_Dispose(LIST_Handle list, void *refcon)
{
	if (list == nullptr)
		return VT_ErrNone;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteDispose))
		return err;
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteDispose, LISTp_PhDispose))
		return err;
	ErrCode first = VT_ErrNone;
	// Every item is disposed even after a failure, and the first error is the one answered.
	for (int32_t i = 0; i < LISTp_Hdr(list).numItems; ++i) {
		const ErrCode err = LISTp_DisposeItem(list, refcon, i);
		if (!first)
			first = err;
	}
	// The magic is changed before the handle is freed, so a stale handle fails LISTp_Check
	// wherever the memory still reads.
	LISTp_Hdr(list).magic = LIST_DISPOSED_MAGIC;
	DisposeHandle(AsHandle(list));
	return first;
}

ErrCode LIST_Duplicate(LIST_Handle list, LIST_Handle *copy)
{
	if (copy)
		*copy = nullptr;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteDuplicate))
		return err;
	if (copy == nullptr)
		return LISTp_ReportCode(LISTp_SiteDuplicate, VT_ErrBadParam, LISTp_StrBadParameter);
	return CopyBlock(list, copy);
}

ErrCode LIST_Clone(LIST_Handle list, LIST_CopyFunc copyFn, void *refcon, LIST_Handle *copy)
{
	// The byte copy comes first; copyFn then fills each slot of the copy from the matching source
	// item.
	if (ErrCode err = LIST_Duplicate(list, copy))
		return err;
	if (copyFn == nullptr)
		return VT_ErrNone;
	LIST_Handle made = *copy;
	const int32_t count = LISTp_Hdr(made).numItems;
	ErrCode err = VT_ErrNone;
	{
		LISTp_LockScope lockSource(list);
		LISTp_LockScope lockCopy(made);
		for (int32_t i = 0; i < count && !err; ++i) {
			err = copyFn(refcon, made, LISTp_Item(list, i), LISTp_Item(made, i));
			// After a failure the copy's count is cut to i, so only the items copied before it are
			// disposed. A failure at i=2 disposes items 0 and 1.
			if (err)
				LISTp_Hdr(made).numItems = i;
		}
	}
	if (err) {
		// The partial copy is disposed with the same refcon. Its own error is dropped and copyFn's
		// error is answered.
		LIST_Dispose(made, refcon);
		*copy = nullptr;
	}
	return err;
}

/* ---- item functions ----------------------------------------------------------------------------- */

namespace {

/* Applies one table entry: null keeps the function, LIST_FUNC_CLEAR clears it. formBit (0 for
 * function 1) records whether the new function is the 4-byte form. */
template <typename Slot, typename Given>
void SetSlot(LIST_Header &h, Slot &slot, Given given, uint16_t notSetBit, uint16_t formBit,
             bool fourByteForm)
{
	if (given == nullptr)
		return;
	if (given == LIST_FUNC_CLEAR(Given)) {
		slot = nullptr;
		// A formBit of 0, as for func1, makes the mask a no-op.
		h.flags = (uint16_t)((h.flags | notSetBit) & ~formBit);
		return;
	}
	slot = LISTp_FuncCast<Slot>(given);
	h.flags = (uint16_t)(h.flags & ~notSetBit);
	h.flags = (uint16_t)(fourByteForm ? (h.flags | formBit) : (h.flags & ~formBit));
}

/* A slot as the caller's form sees it: LIST_FUNC_CLEAR when not set or set in the other form. */
template <typename Wanted, typename Slot>
Wanted GetSlot(const LIST_Header &h, Slot slot, uint16_t notSetBit, uint16_t formBit,
               bool fourByteForm)
{
	// A formBit of 0 means the form is not tracked, so func1 is returned to callers of either
	// form.
	const bool isFourByteForm = formBit != 0 && (h.flags & formBit) != 0;
	if ((h.flags & notSetBit) || (formBit != 0 && isFourByteForm != fourByteForm))
		return LIST_FUNC_CLEAR(Wanted);
	return LISTp_FuncCast<Wanted>(slot);
}

template <typename Table>
ErrCode SetFuncs(LIST_Handle list, int32_t count, const Table *table, bool fourByteForm)
{
	if (ErrCode err = fourByteForm ? LISTp_Check4(list, LISTp_SiteFuncs)
	                               : LISTp_Check(list, LISTp_SiteFuncs))
		return err;
	// count gives how many leading table entries apply: 1 is func1 only, 2 adds dispose and 3 adds
	// compare.
	if (table == nullptr || count < 1 || count > 3)
		return LISTp_ReportCode(LISTp_SiteFuncs, VT_ErrBadParam, LISTp_StrBadParameter);
	LIST_Header &h = LISTp_Hdr(list);
	SetSlot(h, h.func1, table->func1, LIST_FlagNoFunc1, 0, fourByteForm);
	if (count >= 2)
		SetSlot(h, h.disposeFunc, table->dispose, LIST_FlagNoDispose, LIST_FlagDispose4, fourByteForm);
	if (count >= 3)
		SetSlot(h, h.compareFunc, table->compare, LIST_FlagNoCompare, LIST_FlagCompare4, fourByteForm);
	return VT_ErrNone;
}

template <typename Table>
ErrCode GetFuncs(LIST_Handle list, Table *table, bool fourByteForm)
{
	if (ErrCode err = fourByteForm ? LISTp_Check4(list, LISTp_SiteFuncs)
	                               : LISTp_Check(list, LISTp_SiteFuncs))
		return err;
	if (table == nullptr)
		return LISTp_ReportCode(LISTp_SiteFuncs, VT_ErrBadParam, LISTp_StrBadParameter);
	const LIST_Header &h = LISTp_Hdr(list);
	table->func1 = GetSlot<decltype(table->func1)>(h, h.func1, LIST_FlagNoFunc1, 0, fourByteForm);
	table->dispose = GetSlot<decltype(table->dispose)>(h, h.disposeFunc, LIST_FlagNoDispose,
	                                                   LIST_FlagDispose4, fourByteForm);
	table->compare = GetSlot<decltype(table->compare)>(h, h.compareFunc, LIST_FlagNoCompare,
	                                                   LIST_FlagCompare4, fourByteForm);
	return VT_ErrNone;
}

} // namespace

ErrCode LIST_SetFuncs(LIST_Handle list, int32_t count, const LIST_Funcs *table)
{
	return SetFuncs(list, count, table, false);
}

ErrCode LIST_GetFuncs(LIST_Handle list, LIST_Funcs *table)
{
	return GetFuncs(list, table, false);
}

ErrCode LIST_Set4Funcs(LIST_Handle list, int32_t count, const LIST_Funcs4 *table)
{
	return SetFuncs(list, count, table, true);
}

ErrCode LIST_Get4Funcs(LIST_Handle list, LIST_Funcs4 *table)
{
	return GetFuncs(list, table, true);
}

/* ---- locks, read-only, user number -------------------------------------------------------------- */

ErrCode LIST_Lock(int32_t mode, LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteLock))
		return err;
	LIST_Header &h = LISTp_Hdr(list);
	if (h.lockCount >= kMaxClientCount)
		return LISTp_ReportCode(LISTp_SiteLock, VT_ErrOutOfRange, LISTp_StrTooManyLocks);
	// The handle is locked only on the first lock, so mode matters only then. LIST_LockHigh moves
	// the block high in the heap before locking it.
	if (h.lockCount == 0) {
		if (mode == LIST_LockHigh)
			MoveHHi(AsHandle(list));
		HLock(AsHandle(list));
	}
	++LISTp_Hdr(list).lockCount;
	return VT_ErrNone;
}

ErrCode LIST_Unlock(LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteUnlock))
		return err;
	LIST_Header &h = LISTp_Hdr(list);
	if (h.lockCount == 0)
		return LISTp_Report(LISTp_SiteUnlock, LIST_ErrUnlocked, LISTp_PhUnlock);
	// The handle is unlocked only when the last lock is released.
	if (--h.lockCount == 0)
		HUnlock(AsHandle(list));
	return VT_ErrNone;
}

ErrCode LIST_AddReadOnly(LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteReadOnly))
		return err;
	LIST_Header &h = LISTp_Hdr(list);
	if (h.readOnlyCount >= kMaxClientCount)
		return LISTp_ReportCode(LISTp_SiteReadOnly, VT_ErrOutOfRange, LISTp_StrBadParameter);
	++h.readOnlyCount;
	return VT_ErrNone;
}

ErrCode LIST_RemoveReadOnly(LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteReadOnly))
		return err;
	LIST_Header &h = LISTp_Hdr(list);
	// Removing read-only status when none was added is an error.
	if (h.readOnlyCount == 0)
		return LISTp_ReportCode(LISTp_SiteReadOnly, VT_ErrBadParam, LISTp_StrNotReadOnly);
	--h.readOnlyCount;
	return VT_ErrNone;
}

ErrCode LIST_SetUserLong(LIST_Handle list, int32_t value)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteUserLong))
		return err;
	LISTp_Hdr(list).userLong = value;
	return VT_ErrNone;
}

ErrCode LIST_GetUserLong(LIST_Handle list, int32_t *value)
{
	if (value)
		*value = 0;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteUserLong))
		return err;
	if (value == nullptr)
		return LISTp_ReportCode(LISTp_SiteUserLong, VT_ErrBadParam, LISTp_StrBadParameter);
	*value = LISTp_Hdr(list).userLong;
	return VT_ErrNone;
}

/* ---- size --------------------------------------------------------------------------------------- */

ErrCode LIST_GetNumItems(LIST_Handle list, int32_t *count)
{
	if (count)
		*count = 0;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteNumItems))
		return err;
	if (count == nullptr)
		return LISTp_ReportCode(LISTp_SiteNumItems, VT_ErrBadParam, LISTp_StrBadParameter);
	*count = LISTp_Hdr(list).numItems;
	return VT_ErrNone;
}

ErrCode LIST_IsEmpty(LIST_Handle list, int32_t *empty)
{
	if (empty)
		*empty = 0;
	if (ErrCode err = LISTp_Check(list, LISTp_SiteNumItems))
		return err;
	if (empty == nullptr)
		return LISTp_ReportCode(LISTp_SiteNumItems, VT_ErrBadParam, LISTp_StrBadParameter);
	*empty = LISTp_Hdr(list).numItems == 0;
	return VT_ErrNone;
}

namespace {

ErrCode Reserve(LIST_Handle list, int64_t items, int32_t phrase)
{
	const LIST_Header &h = LISTp_Hdr(list);
	// Example: 10 items at capacity 12, reserving 5, leaves 3 missing. With blockSize 4 that adds
	// (3+3)/4 = 1 block.
	const int64_t missing = (int64_t)h.numItems + items - h.capacity;
	if (missing <= 0)
		return VT_ErrNone;
	if ((int64_t)h.numItems + items > LIST_MAX_ITEMS)
		return LISTp_ReportCode(LISTp_SiteResize, VT_ErrOutOfRange, LISTp_StrTooManyItems);
	const int64_t added = (missing + h.blockSize - 1) / h.blockSize;
	return LISTp_Resize(list, h.numBlocks + added, phrase);
}

} // namespace

ErrCode LIST_SetNumItems(int32_t count, LIST_Handle list, void *refcon)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteNumItems))
		return err;
	if (ErrCode err = LISTp_CheckWritable(list, LISTp_SiteNumItems, LISTp_PhAdjustSize))
		return err;
	if (count < 0)
		return LISTp_ReportCode(LISTp_SiteNumItems, VT_ErrBadParam, LISTp_StrBadParameter);
	if (count > LIST_MAX_ITEMS)
		return LISTp_ReportCode(LISTp_SiteNumItems, VT_ErrOutOfRange, LISTp_StrTooManyItems);
	const int32_t current = LISTp_Hdr(list).numItems;
	if (count > current) {
		// Growth reserves room first, then zero-fills the new items before they are counted.
		if (ErrCode err = Reserve(list, count - current, LISTp_PhAdjustSize))
			return err;
		std::memset(LISTp_Item(list, current), 0,
		            (size_t)(count - current) * (size_t)LISTp_Hdr(list).itemSize);
		LISTp_Hdr(list).numItems = count;
		return VT_ErrNone;
	}
	// With a dispose function, items are removed one at a time through LIST_Remove with index -1,
	// so each gets disposed. The loop stops when a removal makes no progress.
	if (!(LISTp_Hdr(list).flags & LIST_FlagNoDispose)) {
		ErrCode first = VT_ErrNone;
		while (LISTp_Hdr(list).numItems > count) {
			const int32_t before = LISTp_Hdr(list).numItems;
			const ErrCode err = LIST_Remove(-1, list, refcon, nullptr);
			if (!first)
				first = err;
			if (LISTp_Hdr(list).numItems >= before)
				break;
		}
		return first;
	}
	// Without a dispose function the count is simply cut and the block may shrink.
	LISTp_Hdr(list).numItems = count;
	return LISTp_AutoCompact(list);
}

ErrCode LIST_ReserveSpace(int32_t items, LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteReserve))
		return err;
	if (items < 0)
		return LISTp_ReportCode(LISTp_SiteReserve, VT_ErrBadParam, LISTp_StrBadParameter);
	// Reserving only grows the list; it never shrinks capacity.
	return Reserve(list, items, LISTp_PhReserve);
}

ErrCode LIST_Compact(LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteCompact))
		return err;
	const LIST_Header &h = LISTp_Hdr(list);
	// Explicit compaction ignores LIST_FlagNoAutoCompact. It fails on a locked list only when the
	// capacity would change.
	return LISTp_Resize(list, LISTp_BlocksFor(h, h.numItems), LISTp_PhCompact);
}

ErrCode LIST_SetBlockSize(int32_t items, LIST_Handle list)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteBlockSize))
		return err;
	if (items < 1)
		return LISTp_ReportCode(LISTp_SiteBlockSize, VT_ErrBadParam, LISTp_StrBadParameter);
	const LIST_Header &h = LISTp_Hdr(list);
	// The new block count is at least the current capacity in blocks of the new size. Capacity 12
	// with 5 items per block gives 3 blocks, that is 15 items.
	int64_t blocks = ((int64_t)h.capacity + items - 1) / items;
	if (blocks < h.minBlocks)
		blocks = h.minBlocks;
	return LISTp_ResizeBlocks(list, blocks, items, LISTp_PhBlockSize);
}
