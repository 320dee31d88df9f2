/*
 * Keeps sort directories: lists of bag slot indices held in the order of a client compare
 * function, of the keys, or (for the importance directory) of importance. DirOrder captures one
 * directory's order and compares slot indices, with kProbe standing for a search key's record.
 * Bound binary-searches the entries, and SortEntries sorts a copy of them and writes it back.
 * WithOrderHeld marks the directory busy and, while a client compare function may run, locks the
 * bag's stuff list and the entry list. Public operations refuse to reorder or dispose of a busy
 * directory or the importance one, and the importance order is re-sorted lazily by
 * MCp_SortImportance.
 */
#include "MC/indep/MCp.h"

#include <algorithm>
#include <cstring>

#include "EMUL.h"
#include "U.h"

namespace {

// Negative, so it cannot be a slot index; DirOrder::Record tests for it before touching the bag.
constexpr int32_t kProbe = -2;  /* the entry value that stands for the search key's record */

/* Keeps a list from moving or changing size while client compare functions run. */
class ListLock {
public:
	// The constructor locks and the destructor unlocks, so every exit from a scope releases the
	// list; copying is deleted so one lock is never released twice.
	explicit ListLock(LIST_Handle list) : list_(list) { LIST_Lock(LIST_LockNormal, list_); }
	~ListLock() { LIST_Unlock(list_); }
	ListLock(const ListLock &) = delete;
	ListLock &operator=(const ListLock &) = delete;

private:
	LIST_Handle list_;
};

class DirBusy {
public:
	// MC_DisposeSortDir and MC_SetSortFunc reject a directory whose busy count is above zero, so a
	// compare callback cannot dispose of or reorder the directory being searched or sorted.
	explicit DirBusy(MC_SortDirH dir) : dir_(dir) { ++(**dir_).busy; }
	~DirBusy() { --(**dir_).busy; }
	DirBusy(const DirBusy &) = delete;
	DirBusy &operator=(const DirBusy &) = delete;

private:
	MC_SortDirH dir_;
};

int32_t CompareKeys(const MC_Key &a, const MC_Key &b)
{
	// Lexicographic over the four words: the first differing word decides, e.g. {1,9,0,0} comes
	// before {2,0,0,0}.
	for (int32_t i = 0; i < 4; ++i) {
		if (a.words[i] != b.words[i])
			return a.words[i] < b.words[i] ? -1 : 1;
	}
	return 0;
}

/* The order of one directory over slot indices (kProbe: the probe record). */
class DirOrder {
public:
	// The compare function, refcon and transaction count are read once, so every comparison in one
	// sort or search uses the same age for importance and stays consistent.
	DirOrder(MC_SortDirH dir, const MC_Stuff *probe)
		: bag_((**dir).bag), compare_((**dir).compare), refcon_((**dir).refcon),
		  importance_((**dir).isImportance != 0), probe_(probe), now_(MCp_G.transactions)
	{
	}
	// Answers negative when a sorts before b. The importance test comes first, so an importance
	// directory ignores any compare function it holds.
	int32_t operator()(int32_t a, int32_t b) const
	{
		const MC_Stuff &sa = Record(a);
		const MC_Stuff &sb = Record(b);
		if (importance_)
			return MCp_CompareImportance(sa, sb, now_);
		if (compare_)
			return compare_(refcon_, bag_, &sa, &sb);
		return CompareKeys(sa.key, sb.key);
	}
	// True just where client code runs, which is the case that needs the lists locked.
	bool CallsClient() const { return !importance_ && compare_ != nullptr; }

private:
	// The reference points into the stuff list and holds only while that list does not move.
	const MC_Stuff &Record(int32_t index) const
	{
		return index == kProbe ? *probe_ : MCp_Stuff(bag_, index);
	}

	MC_BagH bag_;
	MC_CompareFunc compare_;
	void *refcon_;
	bool importance_;
	const MC_Stuff *probe_;
	uint32_t now_;
};

/* First position whose entry is not less than value. */
int32_t Bound(MC_SortDirH dir, const DirOrder &order, int32_t value)
{
	LIST_Handle entries = (**dir).entries;
	int32_t lo = 0;
	int32_t hi = MCp_EntryCount(entries);
	while (lo < hi) {
		// Lower bound: with four entries and value between the second and third, mid 2 is not less
		// (hi becomes 2), mid 1 is less (lo becomes 2), answer 2.
		const int32_t mid = lo + (hi - lo) / 2;
		if (order(MCp_Entries(entries)[mid], value) < 0)
			lo = mid + 1;
		else
			hi = mid;
	}
	return lo;
}

/* Runs fn with the directory's lists held still when the order calls client code. */
template <typename Fn>
auto WithOrderHeld(MC_SortDirH dir, const DirOrder &order, Fn fn)
{
	// Taken before the branch, so the directory counts as busy on both paths.
	DirBusy busy(dir);
	if (!order.CallsClient())
		return fn();
	// The two locks are released in reverse order when fn's result is returned.
	ListLock stuffs((**(**dir).bag).stuffs);
	ListLock entries((**dir).entries);
	return fn();
}

/* Sorts entries (stable) by order and writes them back. */
void SortEntries(MC_SortDirH dir, const DirOrder &order)
{
	LIST_Handle entries = (**dir).entries;
	// The sort runs on this copy, not on the handle's memory.
	std::vector<int32_t> sorted(MCp_Entries(entries), MCp_Entries(entries) + MCp_EntryCount(entries));
	WithOrderHeld(dir, order, [&] {
		// Stable, so entries that compare equal, such as two pinned stuffs, keep their previous
		// relative order.
		std::stable_sort(sorted.begin(), sorted.end(),
		                 [&](int32_t a, int32_t b) { return order(a, b) < 0; });
		return 0;
	});
	// Writes back exactly as many entries as were copied out.
	if (!sorted.empty())
		std::memcpy(MCp_Entries(entries), sorted.data(), sorted.size() * sizeof(int32_t));
}

} // namespace

double MCp_Importance(const MC_Stuff &stuff, uint32_t now)
{
	// Importance is cost/6 plus checkouts/10 minus age in transactions: cost 60, 20 checkouts,
	// last used 5 transactions ago gives 10 + 2 - 5 = 7.
	const float costTerm = (float)stuff.cost * 0.16666667f;
	const float useTerm = (float)stuff.checkouts * 0.1f;
	// Unsigned subtraction, so the age stays correct across a wrap of the transaction counter.
	const uint32_t age = now - stuff.lastUsedAt;
	return (double)costTerm + (double)useTerm - (double)age;
}

int32_t MCp_CompareImportance(const MC_Stuff &a, const MC_Stuff &b, uint32_t now)
{
	const bool pinnedA = (a.flags & MC_StuffPinned) != 0;
	const bool pinnedB = (b.flags & MC_StuffPinned) != 0;
	/* Two pinned stuffs compare equal, so that the order stays consistent for sorting. */
	if (pinnedA || pinnedB)
		return pinnedA == pinnedB ? 0 : (pinnedA ? -1 : 1);
	// Importance 7 for a and 3 for b gives -4, so -1: a sorts first, and the directory runs from
	// most to least important, which the purge reverses.
	const double difference = MCp_Importance(b, now) - MCp_Importance(a, now);
	return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
}

ErrCode MCp_NewSortDir(MC_BagH bag, MC_CompareFunc compare, void *refcon, int32_t isImportance,
                       MC_SortDirH *dir)
{
	*dir = nullptr;
	// The record starts cleared, so its busy count begins at zero.
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgMC, MCp_SiteNewSortDir),
	                                 MCp_Str(MCp_StrAllocSortDir), sizeof(MC_SortDir), 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	MC_SortDirH made = reinterpret_cast<MC_SortDirH>(h);
	LIST_Handle entries = nullptr;
	if (ErrCode err = LIST_New(LIST_FlagNoAutoCompact, (int32_t)sizeof(int32_t), 16, 0, &entries)) {
		// Frees the record when its list cannot be made, leaving *dir null.
		U_FreeHandle(h);
		return err;
	}
	MC_SortDir &rec = **made;
	rec.tag = MC_SORTDIR_TAG;
	rec.bag = bag;
	rec.compare = compare;
	rec.refcon = refcon;
	rec.entries = entries;
	rec.isImportance = isImportance;
	*dir = made;
	return VT_ErrNone;
}

void MCp_FreeSortDir(MC_SortDirH dir)
{
	if (dir == nullptr)
		return;
	// Zeroing the tag before the handle goes means the record no longer carries MC_SORTDIR_TAG for
	// a tag check.
	LIST_Dispose((**dir).entries, nullptr);
	(**dir).tag = 0;
	U_FreeHandle(reinterpret_cast<Handle>(dir));
}

ErrCode MCp_InsertSorted(MC_SortDirH dir, int32_t index)
{
	const DirOrder order(dir, nullptr);
	// The index is bounded against itself, so it lands before entries that compare equal to it;
	// the position is found under the lock and the insert, which may grow the list, runs after it.
	const int32_t position = WithOrderHeld(dir, order, [&] { return Bound(dir, order, index); });
	return LIST_Insert4(index, position, (**dir).entries);
}

int32_t MCp_FindInDir(MC_SortDirH dir, int32_t index)
{
	LIST_Handle entries = (**dir).entries;
	const int32_t *first = MCp_Entries(entries);
	const int32_t *last = first + MCp_EntryCount(entries);
	// Linear scan, since the entries are ordered by the directory's order, not by index.
	const int32_t *found = std::find(first, last, index);
	return found == last ? -1 : (int32_t)(found - first);
}

bool MCp_BagHasDir(MC_BagH bag, MC_SortDirH dir)
{
	LIST_Handle dirs = (**bag).sortDirs;
	const MC_SortDirH *first = reinterpret_cast<const MC_SortDirH *>(MCp_Entries(dirs));
	const MC_SortDirH *last = first + MCp_EntryCount(dirs);
	return std::find(first, last, dir) != last;
}

ErrCode MCp_TakeOutOfDirs(MC_BagH bag, int32_t index, std::vector<MC_SortDirH> *dirsOut)
{
	LIST_Handle dirs = (**bag).sortDirs;
	// Directories and positions are gathered first; dirsOut is filled before anything is removed,
	// so a failure while growing it leaves every directory untouched.
	std::vector<std::pair<MC_SortDirH, int32_t>> holding;
	for (int32_t i = 0; i < MCp_EntryCount(dirs); ++i) {
		const MC_SortDirH dir = reinterpret_cast<const MC_SortDirH *>(MCp_Entries(dirs))[i];
		const int32_t position = MCp_FindInDir(dir, index);
		if (position >= 0)
			holding.emplace_back(dir, position);
	}
	if (dirsOut) {
		dirsOut->clear();
		for (const auto &entry : holding)
			dirsOut->push_back(entry.first);
	}
	for (const auto &[dir, position] : holding)
		LIST_Remove4(position, (**dir).entries, nullptr, nullptr);
	return VT_ErrNone;
}

int32_t MCp_SearchDir(MC_SortDirH dir, const MC_Key &key, int32_t direction)
{
	// Only the key is set; a client compare function sees zeros in every other field of the probe.
	MC_Stuff probe = {};
	probe.key = key;
	const DirOrder order(dir, &probe);
	LIST_Handle entries = (**dir).entries;
	/* The first entry not before the key, then past the entries equal to it (rarely more than
	 * one: keys name stuffs). */
	const auto [lower, upper] = WithOrderHeld(dir, order, [&] {
		const int32_t count = MCp_EntryCount(entries);
		const int32_t first = Bound(dir, order, kProbe);
		int32_t past = first;
		while (past < count && order(MCp_Entries(entries)[past], kProbe) == 0)
			++past;
		return std::make_pair(first, past);
	});
	const int32_t count = MCp_EntryCount(entries);
	int32_t position = -1;
	// For keys 3,5,5,8 and key 5: lower 1, upper 3, so exact gives position 1, before gives 0 (key
	// 3), after gives 3 (key 8). For key 6 lower = upper = 3, so exact finds nothing and answers
	// MC_NO_STUFF.
	if (direction == MC_SearchExact && lower < upper)
		position = lower;
	else if (direction == MC_SearchBefore && lower > 0)
		position = lower - 1;
	else if (direction == MC_SearchAfter && upper < count)
		position = upper;
	return position < 0 ? MC_NO_STUFF : MCp_Entries(entries)[position];
}

void MCp_SortImportance(MC_BagH bag)
{
	MC_Bag &rec = **bag;
	// The sort is skipped while the transaction count matches the last sort and no cost or pin
	// change marked the order stale.
	if (rec.sortedAt == MCp_G.transactions && !rec.importanceStale)
		return;
	SortEntries(rec.importanceDir, DirOrder(rec.importanceDir, nullptr));
	(**bag).sortedAt = MCp_G.transactions;
	(**bag).importanceStale = 0;
}

ErrCode MC_NewSortDir(MC_BagH bag, MC_CompareFunc compare, void *refcon, MC_SortDirH *dir)
{
	MCp_Nest nest;
	if (dir == nullptr)
		return MCp_BadParam(MCp_SiteNewSortDir);
	*dir = nullptr;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteNewSortDir))
		return err;
	MC_SortDirH made = nullptr;
	if (ErrCode err = MCp_NewSortDir(bag, compare, refcon, 0, &made))
		return err;
	// Appended at the end, so the importance directory stays first in the bag's list; the new
	// directory starts empty and is freed if it cannot be linked.
	if (ErrCode err = LIST_Insert(&made, -1, (**bag).sortDirs)) {
		MCp_FreeSortDir(made);
		return err;
	}
	*dir = made;
	return VT_ErrNone;
}

ErrCode MC_DisposeSortDir(MC_SortDirH dir)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckSortDir(dir, MCp_SiteDisposeSortDir))
		return err;
	// The importance directory belongs to the bag and is refused here, as is a directory in the
	// middle of a search or sort.
	if ((**dir).isImportance)
		return MCp_ReportText(MCp_SiteDisposeSortDir, VT_ErrBadParam, MCp_StrDisposeImportance);
	if ((**dir).busy > 0)
		return MCp_BadParam(MCp_SiteDisposeSortDir);
	LIST_Handle dirs = (**(**dir).bag).sortDirs;
	int32_t position = -1;
	// Found by handle value in the bag's list; if finding or removing fails the directory is left
	// in place and not freed.
	if (ErrCode err = LIST_GetItemPos(dirs, &dir, &position))
		return err;
	if (ErrCode err = LIST_Remove(position, dirs, nullptr, nullptr))
		return err;
	MCp_FreeSortDir(dir);
	return VT_ErrNone;
}

ErrCode MC_SetSortFunc(MC_SortDirH dir, MC_CompareFunc compare, void *refcon)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckSortDir(dir, MCp_SiteSetSortFunc))
		return err;
	if ((**dir).isImportance)
		return MCp_ReportText(MCp_SiteSetSortFunc, VT_ErrBadParam, MCp_StrOrderImportance);
	// Checked before the change, so a compare callback of this same directory cannot swap the
	// order it is sorting by.
	if ((**dir).busy > 0)
		return MCp_BadParam(MCp_SiteSetSortFunc);
	(**dir).compare = compare;
	(**dir).refcon = refcon;
	// Existing entries are re-sorted at once under the new order; a null compare returns the
	// directory to key order.
	SortEntries(dir, DirOrder(dir, nullptr));
	return VT_ErrNone;
}

ErrCode MC_AddStuffToSortDir(MC_SortDirH dir, int32_t index)
{
	MCp_Nest nest;
	// Tested before MCp_CheckSortDir so a disposed directory gets its own message instead of the
	// generic damaged-structure report.
	if (MCp_G.tag == MC_GLOBALS_TAG && !EMUL_IsValidHandle(reinterpret_cast<Handle>(dir)))
		return MCp_ReportText(MCp_SiteAddToSortDir, VT_ErrBadParam, MCp_StrDisposedDir);
	if (ErrCode err = MCp_CheckSortDir(dir, MCp_SiteAddToSortDir))
		return err;
	MC_BagH bag = (**dir).bag;
	if (ErrCode err = MCp_CheckIndex(bag, index, MCp_SiteAddToSortDir))
		return err;
	if (MCp_Stuff(bag, index).flags & MC_StuffWriting)
		return MCp_ReportText(MCp_SiteAddToSortDir, MC_ErrCheckedOut, MCp_StrHeldForWriting);
	// Already present counts as success, so no index is entered twice through this call.
	if (MCp_FindInDir(dir, index) >= 0)
		return VT_ErrNone;
	MCp_Busy busy(bag);
	return MCp_InsertSorted(dir, index);
}

ErrCode MC_IterateStuffSortDir(MC_SortDirH dir, MC_IterateFunc visit, void *refcon)
{
	MCp_Nest nest;
	if (visit == nullptr)
		return MCp_BadParam(MCp_SiteSortDir);
	if (ErrCode err = MCp_CheckSortDir(dir, MCp_SiteSortDir))
		return err;
	MC_BagH bag = (**dir).bag;
	MCp_Busy busy(bag);
	LIST_Handle entries = (**dir).entries;
	// The callback walks a copy of the entries and gets a copy of each record, so changes it makes
	// to the directory or the stuff list do not upset the walk; freed or out-of-range slots are
	// skipped and the first error returned by the callback ends it.
	const std::vector<int32_t> order(MCp_Entries(entries),
	                                 MCp_Entries(entries) + MCp_EntryCount(entries));
	for (const int32_t index : order) {
		if (index >= MCp_SlotTotal(bag))
			continue;
		const MC_Stuff copy = MCp_Stuff(bag, index);
		if (copy.flags & MC_StuffFree)
			continue;
		if (ErrCode err = visit(refcon, bag, index, &copy))
			return err;
	}
	return VT_ErrNone;
}
