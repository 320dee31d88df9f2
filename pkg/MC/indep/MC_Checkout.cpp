/*
 * Checks stuffs out and in through receipts. A checkout tests availability, raises the stuff's
 * counts, reloads a spilled stuff from disk and makes a receipt. A read-write receipt takes the
 * stuff out of its sort directories, marks it MC_StuffWriting and remembers those directories, and
 * check-in sorts the stuff back into the ones still present. Live receipts are kept in a set, so
 * MCp_IsLiveReceipt can test a receipt and death can free them all. Each successful checkout
 * advances the transaction count; check-in stamps lastUsedAt and marks the importance order stale.
 */
#include "MC/indep/MCp.h"

#include <unordered_set>

#include "EMUL.h"
#include "U.h"

namespace {

/* The receipts handed out and not yet checked in, so that death can free them. */
std::unordered_set<MC_ReceiptH> &LiveReceipts()
{
	static std::unordered_set<MC_ReceiptH> receipts;
	return receipts;
}

/* Brings a spilled stuff back through its reload callback and deletes its disk file. */
ErrCode Reload(MC_BagH bag, int32_t index)
{
	// The reload callback gets the bag and index, so the slot is copied first; the copy keeps the
	// file handle for deleting after the slot is cleared.
	const MC_Stuff copy = MCp_Stuff(bag, index);
	const uint32_t start = TickCount();
	// On callback failure the statistics, the slot and the file are all left as they were.
	if (ErrCode err = copy.reload(copy.reloadRefcon, bag, index, &copy, copy.diskFile))
		return err;
	MC_Bag &rec = **bag;
	++rec.reloads;
	rec.reloadTicks += TickCount() - start;
	// The slot drops its file before the file is disposed, so it never refers to a deleted file.
	MCp_Stuff(bag, index).diskFile = nullptr;
	/* The data is back in memory: a file that cannot be deleted is reported, not a failure. */
	MCp_DisposeDiskFile(copy.diskFile);
	return VT_ErrNone;
}

/* Takes the stuff out of its directories for writing, remembering them in a new list. */
ErrCode TakeOutForWriting(MC_BagH bag, int32_t index, LIST_Handle *dirsList)
{
	*dirsList = nullptr;
	LIST_Handle list = nullptr;
	if (ErrCode err = LIST_New(0, (int32_t)sizeof(MC_SortDirH), 4, 0, &list))
		return err;
	// Space for one entry per bag directory is reserved before the stuff leaves any directory, so
	// an allocation failure leaves it still sorted.
	if (ErrCode err = LIST_ReserveSpace(MCp_EntryCount((**bag).sortDirs), list)) {
		LIST_Dispose(list, nullptr);
		return err;
	}
	std::vector<MC_SortDirH> held;
	MCp_TakeOutOfDirs(bag, index, &held);
	for (MC_SortDirH dir : held)
		LIST_Insert(&dir, -1, list);
	// While this flag is set, CheckAvailable refuses every other checkout.
	MCp_Stuff(bag, index).flags |= MC_StuffWriting;
	*dirsList = list;
	return VT_ErrNone;
}

/* The stuff may be checked out as asked: MC_ErrCheckedOut otherwise. */
ErrCode CheckAvailable(const MC_Stuff &stuff, bool readWrite, int32_t site)
{
	// For example, with one read checkout outstanding another read is allowed, but read-write is
	// refused; a stuff held for writing refuses both.
	if (stuff.flags & MC_StuffWriting)
		return MCp_ReportText(site, MC_ErrCheckedOut, MCp_StrHeldForWriting);
	if (readWrite && stuff.outstanding > 0)
		return MCp_ReportText(site, MC_ErrCheckedOut, MCp_StrRWCheckedOut);
	return VT_ErrNone;
}

ErrCode MakeReceipt(MC_BagH bag, int32_t index, bool readWrite, MC_ReceiptH *receipt)
{
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgMC, MCp_SiteReceipt), MCp_Str(MCp_StrAllocReceipt),
	                                 sizeof(MC_Receipt), 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	MC_ReceiptH made = reinterpret_cast<MC_ReceiptH>(h);
	// A failed take-out frees the new receipt handle, so nothing is left behind.
	if (readWrite) {
		LIST_Handle dirs = nullptr;
		if (ErrCode err = TakeOutForWriting(bag, index, &dirs)) {
			U_FreeHandle(h);
			return err;
		}
		(**made).dirs = dirs;
	}
	MC_Receipt &rec = **made;
	rec.tag = MC_RECEIPT_TAG;
	rec.key = MCp_Stuff(bag, index).key;
	rec.bag = bag;
	rec.index = index;
	rec.readWrite = readWrite;
	LiveReceipts().insert(made);
	*receipt = made;
	return VT_ErrNone;
}

void FreeReceipt(MC_ReceiptH receipt)
{
	// Erased from the live set first, then the remembered directory list and the handle are freed
	// and the tag is cleared.
	LiveReceipts().erase(receipt);
	if (LIST_Handle dirs = (**receipt).dirs)
		LIST_Dispose(dirs, nullptr);
	(**receipt).tag = 0;
	U_FreeHandle(reinterpret_cast<Handle>(receipt));
}

/* Sorts a stuff that was held for writing back into the remembered directories still there. */
ErrCode SortBackIn(MC_BagH bag, int32_t index, LIST_Handle dirs)
{
	ErrCode result = VT_ErrNone;
	for (int32_t i = 0; i < MCp_EntryCount(dirs); ++i) {
		const MC_SortDirH dir = reinterpret_cast<const MC_SortDirH *>(MCp_Entries(dirs))[i];
		// Directories the bag no longer has, and those already holding the index, are skipped; the
		// first insert error is kept while the rest are still tried.
		if (!MCp_BagHasDir(bag, dir) || MCp_FindInDir(dir, index) >= 0)
			continue;
		const ErrCode err = MCp_InsertSorted(dir, index);
		if (result == VT_ErrNone)
			result = err;
	}
	return result;
}

} // namespace

bool MCp_IsLiveReceipt(MC_ReceiptH receipt)
{
	return LiveReceipts().count(receipt) != 0;
}

void MCp_FreeAllReceipts()
{
	// Takes begin() again on each pass, because FreeReceipt erases the receipt from the set.
	while (!LiveReceipts().empty())
		FreeReceipt(*LiveReceipts().begin());
}

ErrCode MCp_Checkout(MC_BagH bag, int32_t index, uint32_t flags, int32_t site, MC_ReceiptH *receipt)
{
	const bool readWrite = (flags & MC_CheckoutReadWrite) != 0;
	if (ErrCode err = CheckAvailable(MCp_Stuff(bag, index), readWrite, site))
		return err;
	MC_Stuff &stuff = MCp_Stuff(bag, index);
	// Counts rise before the reload and receipt and fall again if either fails; the slot is looked
	// up afresh because the callback and allocation run in between.
	++stuff.checkouts;
	++stuff.outstanding;
	ErrCode err = VT_ErrNone;
	if (MCp_Stuff(bag, index).diskFile)
		err = Reload(bag, index);
	if (err == VT_ErrNone)
		err = MakeReceipt(bag, index, readWrite, receipt);
	if (err != VT_ErrNone) {
		MC_Stuff &again = MCp_Stuff(bag, index);
		--again.checkouts;
		--again.outstanding;
		return err;
	}
	// The transaction count advances only on a successful checkout.
	MCp_NextTransaction();
	return VT_ErrNone;
}

ErrCode MC_CheckoutByID(MC_BagH bag, int32_t index, uint32_t flags, MC_ReceiptH *receipt)
{
	MCp_Nest nest;
	// MC_CheckoutReadWrite is the only accepted flag bit.
	if (receipt == nullptr || (flags & ~(uint32_t)MC_CheckoutReadWrite))
		return MCp_BadParam(MCp_SiteCheckout);
	*receipt = nullptr;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteCheckout))
		return err;
	if (ErrCode err = MCp_CheckIndex(bag, index, MCp_SiteCheckout))
		return err;
	MCp_Busy busy(bag);
	return MCp_Checkout(bag, index, flags, MCp_SiteCheckout, receipt);
}

ErrCode MC_CheckoutBySortDir(MC_SortDirH dir, uint32_t flags, const MC_Key *key, int32_t direction,
                             MC_ReceiptH *receipt, int32_t *result)
{
	MCp_Nest nest;
	if (receipt == nullptr || result == nullptr || key == nullptr ||
	    (flags & ~(uint32_t)MC_CheckoutReadWrite) || direction < MC_SearchExact ||
	    direction > MC_SearchAfter)
		return MCp_BadParam(MCp_SiteCheckout);
	*receipt = nullptr;
	*result = MC_NO_STUFF;
	if (ErrCode err = MCp_CheckSortDir(dir, MCp_SiteCheckout))
		return err;
	if ((**dir).isImportance)
		return MCp_ReportText(MCp_SiteCheckout, VT_ErrBadParam, MCp_StrSearchImportance);
	MC_BagH bag = (**dir).bag;
	MCp_Busy busy(bag);
	const int32_t index = MCp_SearchDir(dir, *key, direction);
	// No match, or a match on a free or out-of-range slot, is not an error: VT_ErrNone with a null
	// receipt and MC_NO_STUFF.
	if (index == MC_NO_STUFF || index >= MCp_SlotTotal(bag) ||
	    (MCp_Stuff(bag, index).flags & MC_StuffFree))
		return VT_ErrNone;
	if (ErrCode err = MCp_Checkout(bag, index, flags, MCp_SiteCheckout, receipt))
		return err;
	*result = index;
	return VT_ErrNone;
}

ErrCode MC_CheckinStuff(uint32_t flags, MC_ReceiptH receipt)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckReceipt(receipt, MCp_SiteCheckin))
		return err;
	if (flags & ~(uint32_t)(MC_CheckinDelete | MC_CheckinNoTouch))
		return MCp_BadParam(MCp_SiteCheckin);
	// The receipt is copied because FreeReceipt frees it before the delete step still needs its
	// bag and index.
	const MC_Receipt rec = **receipt;
	MC_BagH bag = rec.bag;
	MCp_Busy busy(bag);
	ErrCode result = VT_ErrNone;
	if (rec.readWrite) {
		// The writing flag is cleared before the stuff is sorted back into its remembered
		// directories.
		MCp_Stuff(bag, rec.index).flags &= ~(uint32_t)MC_StuffWriting;
		result = SortBackIn(bag, rec.index, rec.dirs);
	}
	MC_Stuff &stuff = MCp_Stuff(bag, rec.index);
	if (!(flags & MC_CheckinNoTouch))
		stuff.lastUsedAt = MCp_G.transactions;
	--stuff.outstanding;
	(**bag).importanceStale = 1;
	FreeReceipt(receipt);
	// Deletion happens only if no other checkout remains; otherwise MC_ErrCheckedOut is returned
	// even though this check-in has already been done.
	if (flags & MC_CheckinDelete) {
		if (MCp_Stuff(bag, rec.index).outstanding > 0)
			return MCp_ReportText(MCp_SiteCheckin, MC_ErrCheckedOut, MCp_StrDisposeCheckedOut);
		const ErrCode err = MCp_RemoveStuff(bag, rec.index, true);
		if (result == VT_ErrNone)
			result = err;
	}
	return result;
}

ErrCode MC_ConvertCheckoutToWriteable(MC_ReceiptH receipt)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckReceipt(receipt, MCp_SiteConvert))
		return err;
	const MC_Receipt rec = **receipt;
	// A receipt that is already read-write is left as it is; one with other checkouts outstanding
	// (count above 1) is refused.
	if (rec.readWrite)
		return VT_ErrNone;
	if (MCp_Stuff(rec.bag, rec.index).outstanding > 1)
		return MCp_ReportText(MCp_SiteConvert, MC_ErrCheckedOut, MCp_StrRWCheckedOut);
	LIST_Handle dirs = nullptr;
	if (ErrCode err = TakeOutForWriting(rec.bag, rec.index, &dirs))
		return err;
	(**receipt).dirs = dirs;
	(**receipt).readWrite = 1;
	return VT_ErrNone;
}

ErrCode MC_InqReceipt(MC_ReceiptH receipt, MC_BagH *bag, int32_t *index, int32_t *readWrite)
{
	MCp_Nest nest;
	// Each output is optional and reset before the receipt check, so a failed check leaves
	// defaults.
	if (bag)
		*bag = nullptr;
	if (index)
		*index = MC_NO_STUFF;
	if (readWrite)
		*readWrite = 0;
	if (ErrCode err = MCp_CheckReceipt(receipt, MCp_SiteReceipt))
		return err;
	const MC_Receipt &rec = **receipt;
	if (bag)
		*bag = rec.bag;
	if (index)
		*index = rec.index;
	if (readWrite)
		*readWrite = rec.readWrite;
	return VT_ErrNone;
}
