/*
 * Creates, disposes, queries and walks bags. A bag is a cleared handle holding a list of stuff
 * slots, a list of sort directories whose first entry is the importance directory, disk-cache
 * figures and disk statistics. Public calls open an MCp_Nest, check the bag with MCp_CheckBag and
 * hold an MCp_Busy guard while they loop over slots. MC_DisposeBag refuses a bag whose busy count
 * is above zero. A new bag gets MC_BAG_TAG only once its lists exist, so a bag that fails part way
 * is freed without ever carrying the tag.
 */
#include "MC/indep/MCp.h"

#include "U.h"

namespace {

/* The bag's stuff list and directory list, and its importance directory linked first. */
ErrCode FillNewBag(MC_BagH bag, int32_t growBy, int32_t initial)
{
	LIST_Handle stuffs = nullptr;
	// Ceiling of initial / growBy, done in 64 bits so initial + growBy - 1 cannot overflow; e.g.
	// initial 10, growBy 4 gives (10 + 3) / 4 = 3 blocks, and initial 0 gives 0.
	const int32_t minBlocks = (int32_t)(((int64_t)initial + growBy - 1) / growBy);
	if (ErrCode err = LIST_New(0, (int32_t)sizeof(MC_Stuff), growBy, minBlocks, &stuffs))
		return err;
	(**bag).stuffs = stuffs;
	// Each list is stored in the bag as soon as it exists, so if a later step fails, MCp_FreeBag
	// in MC_NewBag releases it.
	LIST_Handle dirs = nullptr;
	if (ErrCode err = LIST_New(0, (int32_t)sizeof(MC_SortDirH), 4, 1, &dirs))
		return err;
	(**bag).sortDirs = dirs;
	MC_SortDirH importance = nullptr;
	if (ErrCode err = MCp_NewSortDir(bag, nullptr, nullptr, 1, &importance))
		return err;
	// The directory list is new, so the importance directory becomes its first entry; if the
	// insert fails it is not in the list and must be freed here, since MCp_FreeBag frees
	// directories only through the list.
	if (ErrCode err = LIST_Insert(&importance, -1, dirs)) {
		MCp_FreeSortDir(importance);
		return err;
	}
	(**bag).importanceDir = importance;
	return VT_ErrNone;
}

/* Whether any stuff of the bag has outstanding check-outs. */
bool HasCheckedOutStuff(MC_BagH bag)
{
	const int32_t total = MCp_SlotTotal(bag);
	for (int32_t i = 0; i < total; ++i) {
		const MC_Stuff &stuff = MCp_Stuff(bag, i);
		// Free slots are skipped without looking at their outstanding count.
		if (!(stuff.flags & MC_StuffFree) && stuff.outstanding > 0)
			return true;
	}
	return false;
}

} // namespace

void MCp_FreeBag(MC_BagH bag)
{
	// Either list may be null when FillNewBag failed part way, since the handle was allocated
	// cleared.
	if (LIST_Handle dirs = (**bag).sortDirs) {
		for (int32_t i = 0; i < MCp_EntryCount(dirs); ++i) {
			MC_SortDirH dir = nullptr;
			LIST_GetItem(dirs, i, &dir);
			MCp_FreeSortDir(dir);
		}
		LIST_Dispose(dirs, nullptr);
	}
	if (LIST_Handle stuffs = (**bag).stuffs)
		LIST_Dispose(stuffs, nullptr);
	(**bag).tag = 0;
	U_FreeHandle(reinterpret_cast<Handle>(bag));
}

void MCp_EmptyBag(MC_BagH bag)
{
	MCp_Busy busy(bag);
	const int32_t total = MCp_SlotTotal(bag);
	// The bound is both the starting total and the current one: slots added while removing are not
	// visited, and a total that shrinks ends the loop early.
	for (int32_t i = 0; i < total && i < MCp_SlotTotal(bag); ++i) {
		if (!(MCp_Stuff(bag, i).flags & MC_StuffFree))
			MCp_RemoveStuff(bag, i, true);
	}
}

ErrCode MC_NewBag(int32_t growBy, int32_t initial, MC_BagH *bag)
{
	MCp_Nest nest;
	if (bag == nullptr || growBy < 1 || initial < 0)
		return MCp_BadParam(MCp_SiteNewBag);
	*bag = nullptr;
	if (ErrCode err = MCp_CheckGlobals(MCp_SiteNewBag))
		return err;
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgMC, MCp_SiteNewBag), MCp_Str(MCp_StrAllocBag),
	                                 sizeof(MC_Bag), 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	MC_BagH made = reinterpret_cast<MC_BagH>(h);
	(**made).freeSlot = MC_NO_SLOT;
	(**made).diskCacheSize = MC_DISK_UNSET;
	(**made).diskCachePlace = MC_DISK_UNSET;
	(**made).sortedAt = MCp_G.transactions;
	// MCp_FreeBag copes with any lists left null, and the bag is not yet tagged here.
	if (ErrCode err = FillNewBag(made, growBy, initial)) {
		MCp_FreeBag(made);
		return err;
	}
	(**made).tag = MC_BAG_TAG;
	*bag = made;
	return VT_ErrNone;
}

ErrCode MC_DisposeBag(MC_BagH bag)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteDisposeBag))
		return err;
	// Checks run before anything is changed: the global bag, a busy bag and a bag with checked-out
	// stuff are refused with nothing removed.
	if (bag == MCp_G.globalBag)
		return MCp_ReportText(MCp_SiteDisposeBag, VT_ErrBadParam, MCp_StrDisposeGlobal);
	if ((**bag).busy > 0)
		return MCp_BadParam(MCp_SiteDisposeBag);
	if (HasCheckedOutStuff(bag))
		return MCp_ReportText(MCp_SiteDisposeBag, MC_ErrCheckedOut, MCp_StrDisposeCheckedOut);
	if ((**bag).slotCount > 0) {
		// A non-empty bag is only a warning, reported with VT_ErrNone; its stuffs are removed and
		// the bag is freed anyway.
		MCp_ReportText(MCp_SiteDisposeBag, VT_ErrNone, MCp_StrDisposeNonEmpty, U_SevWarning);
		MCp_EmptyBag(bag);
	}
	MCp_FreeBag(bag);
	return VT_ErrNone;
}

ErrCode MC_CheckBag(MC_BagH bag)
{
	MCp_Nest nest;
	return MCp_CheckBag(bag, MCp_SiteCheckBag);
}

ErrCode MC_IsGlobalBag(MC_BagH bag, int32_t *isGlobal)
{
	MCp_Nest nest;
	if (isGlobal == nullptr)
		return MCp_BadParam(MCp_SiteBagQuery);
	*isGlobal = 0;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteBagQuery))
		return err;
	*isGlobal = bag == MCp_G.globalBag;
	return VT_ErrNone;
}

ErrCode MC_SetBagDiskCacheInfo(MC_BagH bag, uint32_t size, uint32_t place)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteDiskInfo))
		return err;
	// Disk-cache figures can be set once: any call after size has left MC_DISK_UNSET fails, as
	// does passing MC_DISK_UNSET for either value.
	if ((**bag).diskCacheSize != MC_DISK_UNSET || size == MC_DISK_UNSET || place == MC_DISK_UNSET)
		return MCp_ReportText(MCp_SiteDiskInfo, VT_ErrUnimplemented, MCp_StrDiskCache);
	(**bag).diskCacheSize = size;
	(**bag).diskCachePlace = place;
	return VT_ErrNone;
}

ErrCode MC_InqBagDiskCacheInfo(MC_BagH bag, uint32_t *size, uint32_t *place)
{
	MCp_Nest nest;
	if (size == nullptr || place == nullptr)
		return MCp_BadParam(MCp_SiteDiskInfo);
	*size = 0;
	*place = 0;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteDiskInfo))
		return err;
	*size = (**bag).diskCacheSize;
	*place = (**bag).diskCachePlace;
	return VT_ErrNone;
}

ErrCode MC_InqBagDiskStats(MC_BagH bag, uint32_t *spills, uint32_t *reloads, uint32_t *reloadTicks)
{
	MCp_Nest nest;
	uint32_t none = 0;
	// A null output is bound to the local none, so each of the three pointers is optional.
	uint32_t &spillsOut = spills ? *spills : none;
	uint32_t &reloadsOut = reloads ? *reloads : none;
	uint32_t &ticksOut = reloadTicks ? *reloadTicks : none;
	spillsOut = reloadsOut = ticksOut = 0;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteBagQuery))
		return err;
	spillsOut = (**bag).spills;
	reloadsOut = (**bag).reloads;
	ticksOut = (**bag).reloadTicks;
	return VT_ErrNone;
}

ErrCode MC_InqBagImportanceSortDir(MC_BagH bag, MC_SortDirH *dir)
{
	MCp_Nest nest;
	if (dir == nullptr)
		return MCp_BadParam(MCp_SiteBagQuery);
	*dir = nullptr;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteBagQuery))
		return err;
	*dir = (**bag).importanceDir;
	return VT_ErrNone;
}

ErrCode MC_RemoveAllStuffsFromBag(MC_BagH bag)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteRemoveAll))
		return err;
	MCp_Busy busy(bag);
	// Stuffs still checked out are skipped and remembered; the first removal error is kept while
	// the rest are still tried, and MC_ErrCheckedOut is reported only when every removal
	// succeeded.
	ErrCode result = VT_ErrNone;
	bool checkedOutLeft = false;
	const int32_t total = MCp_SlotTotal(bag);
	for (int32_t i = 0; i < total && i < MCp_SlotTotal(bag); ++i) {
		const MC_Stuff &stuff = MCp_Stuff(bag, i);
		if (stuff.flags & MC_StuffFree)
			continue;
		if (stuff.outstanding > 0) {
			checkedOutLeft = true;
			continue;
		}
		const ErrCode err = MCp_RemoveStuff(bag, i, true);
		if (result == VT_ErrNone)
			result = err;
	}
	if (checkedOutLeft && result == VT_ErrNone)
		result = MCp_ReportText(MCp_SiteRemoveAll, MC_ErrCheckedOut, MCp_StrDisposeCheckedOut);
	return result;
}

ErrCode MC_PurgeAllPurgeableStuffsFromBag(MC_BagH bag)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SitePurgeAll))
		return err;
	MCp_Busy busy(bag);
	// The directory entries are copied out first, since purging changes the bag while the order is
	// walked; entries are taken from last to first.
	MCp_SortImportance(bag);
	LIST_Handle entries = (**(**bag).importanceDir).entries;
	const int32_t *first = MCp_Entries(entries);
	const std::vector<int32_t> order(first, first + MCp_EntryCount(entries));
	for (auto it = order.rbegin(); it != order.rend(); ++it) {
		const int32_t index = *it;
		// An index past the slot total, a free slot or a stuff that is not purgeable is skipped;
		// the first purge error stops the walk.
		if (index >= MCp_SlotTotal(bag))
			continue;
		const MC_Stuff &stuff = MCp_Stuff(bag, index);
		if ((stuff.flags & MC_StuffFree) || !MCp_IsPurgeable(stuff))
			continue;
		if (ErrCode err = MCp_PurgeStuff(bag, index, nullptr))
			return err;
	}
	return VT_ErrNone;
}

ErrCode MC_IterateStuffBag(MC_BagH bag, MC_IterateFunc visit, void *refcon)
{
	MCp_Nest nest;
	if (visit == nullptr)
		return MCp_BadParam(MCp_SiteIterate);
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteIterate))
		return err;
	MCp_Busy busy(bag);
	const int32_t total = MCp_SlotTotal(bag);
	for (int32_t i = 0; i < total && i < MCp_SlotTotal(bag); ++i) {
		// The callback gets a copy, so the pointer it receives does not point into the bag's slot
		// list; any non-zero answer stops the walk and is returned.
		const MC_Stuff copy = MCp_Stuff(bag, i);
		if (copy.flags & MC_StuffFree)
			continue;
		if (ErrCode err = visit(refcon, bag, i, &copy))
			return err;
	}
	return VT_ErrNone;
}
