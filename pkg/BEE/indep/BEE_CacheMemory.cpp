/*
 * BEE_CacheMemory.cpp -- the frame cache and memory: memory modes (the frames items keep in low
 * memory), freeing what the project model can, the preferences that purge, and the purge notice.
 */
#include "BEE/indep/BEEp_Cache.h"

#include <unordered_map>

#include "EMUL.h"

namespace {

// Changed only by BEE_SetMemoryMode, which accepts only normal and low.
int32_t gMemoryMode = BEE_MemoryNormal;

/* Memory mode 1: the check-out the cache holds for each item's newest frame. */
struct Held {
	// The check-out receipt keeps the frame in the bag until it is checked in.
	MC_ReceiptH receipt;
	// Compared by address to tell which of the item's frames is the held one.
	const BEEp_CachedFrame *frame;
};
// At most one held frame per item, keyed by the item.
std::unordered_map<BEE_ItemH, Held> gHeld;

/* The last time stamp at which the items released their frames. */
bool gReleased = false;
// Set together with gReleased by BEE_FreeUpSomeMemory and compared with the current stamp, so that
// a repeated pass under the same stamp is skipped.
uint32_t gReleasedAt = 0;

// There is a single purge watch; setting a new one replaces the old one.
struct Watch {
	BEE_ItemH item = nullptr;
	BEE_RenderOptions options{};
	// True when the watch was set without options, so every purged frame of the item is reported.
	bool anyOptions = true;
	BEE_ICVNotifyPurgeFunc callback = nullptr;
	void *refcon = nullptr;
};
Watch gWatch;

/* Scans run in low-memory mode while it lives. */
class LowMemoryScans {
public:
	// Saves the current scan mode and forces mode 1. The destructor restores the saved mode, so
	// the mode comes back on every return path.
	LowMemoryScans()
	{
		BEE_GetScanLowMemoryMode(&before_);
		BEE_SetScanLowMemoryMode(1);
	}
	~LowMemoryScans() { BEE_SetScanLowMemoryMode(before_); }
	LowMemoryScans(const LowMemoryScans &) = delete;
	LowMemoryScans &operator=(const LowMemoryScans &) = delete;

private:
	int32_t before_ = 0;
};

/* Deletes the frames of item that nobody holds and that drop selects. */
template <typename Select>
ErrCode DropFrames(MC_BagH bag, BEE_ItemH item, Select drop)
{
	std::vector<BEEp_Candidate> frames;
	if (ErrCode err = BEEp_CacheItemFrames(item, &frames))
		return err;
	for (const BEEp_Candidate &candidate : frames) {
		// Frames that someone has checked out are never offered to the selector, so they are never
		// dropped.
		if (candidate.outstanding != 0)
			continue;
		bool selected = false;
		if (ErrCode err = drop(candidate, &selected))
			return err;
		// A selected frame is deleted only if the cache still reports it alive.
		if (selected && BEEp_CacheAlive(candidate))
			if (ErrCode err = MC_DeleteStuffByID(bag, candidate.index))
				return err;
	}
	return VT_ErrNone;
}

/* Low memory: item keeps its newest frame (held) and lets the others go. */
ErrCode KeepNewest(MC_BagH bag, BEE_ItemH item)
{
	std::vector<BEEp_Candidate> frames;
	if (ErrCode err = BEEp_CacheItemFrames(item, &frames))
		return err;
	BEEp_CachedFrame *newest = nullptr;
	// The newest frame is the one with the highest serial.
	for (const BEEp_Candidate &candidate : frames)
		if (!newest || candidate.frame->serial > newest->serial)
			newest = candidate.frame;
	if (newest == nullptr)
		return VT_ErrNone;
	// The candidate list was taken before the hold, so its outstanding count for the newest frame
	// may still read zero. The selector below, not that count, is what spares the newest frame.
	if (ErrCode err = BEEp_CacheHold(newest))
		return err;
	return DropFrames(bag, item, [&](const BEEp_Candidate &candidate, bool *selected) {
		*selected = candidate.frame != newest;
		return VT_ErrNone;
	});
}

} // namespace

int32_t BEEp_CacheMemoryMode(void)
{
	return gMemoryMode;
}

MC_ReceiptH BEEp_CacheHeldReceipt(BEE_ItemH item)
{
	// Null when the item holds no frame.
	auto found = gHeld.find(item);
	return found == gHeld.end() ? nullptr : found->second.receipt;
}

bool BEEp_CacheIsHeld(const BEEp_CachedFrame *frame)
{
	auto found = gHeld.find(frame->item);
	return found != gHeld.end() && found->second.frame == frame;
}

// Holding the frame that is already held does nothing. A new frame is checked out first, and only
// then is the item's old receipt replaced and checked in. The old frame is deleted if that receipt
// was its only check-out.
ErrCode BEEp_CacheHold(BEEp_CachedFrame *frame)
{
	if (BEEp_CacheIsHeld(frame))
		return VT_ErrNone;
	MC_BagH bag = nullptr;
	if (ErrCode err = MC_GetGlobalBag(&bag))
		return err;
	MC_ReceiptH receipt = nullptr;
	if (ErrCode err = MC_CheckoutByID(bag, frame->index, 0, &receipt))
		return err;
	auto found = gHeld.find(frame->item);
	if (found != gHeld.end()) {
		const Held before = found->second;
		found->second = Held{receipt, frame};
		/* the frame held before leaves unless someone else has it out */
		MC_Stuff stuff{};
		int32_t index = MC_NO_STUFF;
		MC_InqReceipt(before.receipt, nullptr, &index, nullptr);
		MC_GetStuffInfo(bag, index, &stuff);
		return MC_CheckinStuff(stuff.outstanding == 1 ? MC_CheckinDelete : 0, before.receipt);
	}
	gHeld.emplace(frame->item, Held{receipt, frame});
	return VT_ErrNone;
}

// A null item releases every item's frame. Each entry is erased before its check-in, and the loop
// goes on after a failed check-in; the first error is returned.
ErrCode BEEp_CacheRelease(BEE_ItemH item)
{
	ErrCode first = VT_ErrNone;
	for (auto it = gHeld.begin(); it != gHeld.end();) {
		if (item != nullptr && it->first != item) {
			++it;
			continue;
		}
		const MC_ReceiptH receipt = it->second.receipt;
		it = gHeld.erase(it);
		const ErrCode err = MC_CheckinStuff(MC_CheckinNoTouch, receipt);
		if (first == VT_ErrNone)
			first = err;
	}
	return first;
}

// No check-in happens here. The entry is erased only if it names this very frame.
void BEEp_CacheForgetHeld(const BEEp_CachedFrame *frame)
{
	auto found = gHeld.find(frame->item);
	if (found != gHeld.end() && found->second.frame == frame)
		gHeld.erase(found);
}

// Setting the current mode does nothing. Switching to normal checks in every held frame. Switching
// to low holds each cached item's newest frame and deletes that item's other unheld frames.
ErrCode BEE_SetMemoryMode(int32_t mode)
{
	if (mode != BEE_MemoryNormal && mode != BEE_MemoryLow) {
		U_ReportFailedVerification(BEEp_Loc(BEEp_SiteCacheMemoryMode), __LINE__, "memory mode 0 or 1",
		                           nullptr);
		return VT_ErrBadParam;
	}
	if (mode == gMemoryMode)
		return VT_ErrNone;
	gMemoryMode = mode;
	if (mode == BEE_MemoryNormal)
		return BEEp_CacheRelease(nullptr);
	// With no frame stored there is nothing to keep or drop, and the global bag is never fetched.
	if (BEEp_CacheLiveFrames() == 0)
		return VT_ErrNone;
	MC_BagH bag = nullptr;
	if (ErrCode err = MC_GetGlobalBag(&bag))
		return err;
	for (BEE_ItemH item : BEEp_CacheItems())
		if (ErrCode err = KeepNewest(bag, item))
			return err;
	return VT_ErrNone;
}

ErrCode BEE_GetMemoryMode(int32_t *mode, int32_t *notMode)
{
	if (mode)
		*mode = gMemoryMode;
	// With the mode either 0 or 1, exactly one of the two outputs is nonzero.
	if (notMode)
		*notMode = !gMemoryMode;
	return VT_ErrNone;
}

ErrCode BEE_FreeUpSomeMemory(MC_BagH bag, int32_t mayClearUndo, int32_t *undoCleared,
                             int32_t *freedSome)
{
	if (undoCleared)
		*undoCleared = 0;
	if (freedSome)
		*freedSome = 0;
	// Both outputs are zeroed before this check, and both are required.
	if (undoCleared == nullptr || freedSome == nullptr)
		return BEEp_BadParam(BEEp_SiteCacheFreeMemory, "BEE_FreeUpSomeMemory");
	MC_BagH global = nullptr;
	if (ErrCode err = BEEp_CacheBag(bag, BEEp_SiteCacheFreeMemory, &global))
		return err;
	const LowMemoryScans scans;
	// Whether anything was freed is judged by the allocator's byte count before and after, so
	// memory released by clearing undo also counts.
	const uint64_t before = EMUL_GetAllocatedBytes();
	int32_t canUndo = 0;
	int32_t canRedo = 0;
	BEE_UndoAvailable(&canUndo);
	BEE_RedoAvailable(&canRedo);
	// Undo and redo are cleared only when the caller allows it and there is something to clear.
	if (mayClearUndo && (canUndo || canRedo)) {
		if (ErrCode err = BEE_ClearUndoRedo())
			return err;
		*undoCleared = 1;
	}
	uint32_t now = 0;
	BEE_Now(&now);
	/* staleness changes only with the stamps: one release per stamp is enough */
	if (!gReleased || gReleasedAt != now) {
		gReleased = true;
		gReleasedAt = now;
		for (BEE_ItemH item : BEEp_CacheItems()) {
			// Each item's unheld frames are dropped if they are stale, judged by their own stored
			// options and stamp.
			ErrCode err = DropFrames(global, item, [&](const BEEp_Candidate &candidate, bool *selected) {
				return BEEp_CacheStale(item, candidate.options, candidate.stamp, selected);
			});
			if (err)
				return err;
		}
	}
	*freedSome = EMUL_GetAllocatedBytes() < before;
	return VT_ErrNone;
}

ErrCode BEE_CompactCache(void)
{
	// Does nothing and always succeeds.
	return VT_ErrNone;
}

ErrCode BEEp_CachePrefsChanged(const BEE_Prefs &before, const BEE_Prefs &after)
{
	// A purge follows a change of cacheSetting, cacheSetting2 being turned off, or approximate
	// reuse being turned off.
	const bool purge = before.cacheSetting != after.cacheSetting ||
	                   (before.cacheSetting2 && !after.cacheSetting2) ||
	                   (before.approximateReuse && !after.approximateReuse);
	/* no frame stored: nothing to purge (and the cache may not be alive) */
	if (!purge || BEEp_CacheLiveFrames() == 0)
		return VT_ErrNone;
	MC_BagH bag = nullptr;
	if (ErrCode err = MC_GetGlobalBag(&bag))
		return err;
	// The purge covers all purgeable stuff in the global bag, not just one item's frames.
	return MC_PurgeAllPurgeableStuffsFromBag(bag);
}

ErrCode BEE_SetICVNotifyPurgeCallbackFunc(BEE_ItemH item, const BEE_RenderOptions *options,
                                          BEE_ICVNotifyPurgeFunc callback, void *refcon)
{
	// A null item or a null callback clears the watch.
	if (item == nullptr || callback == nullptr) {
		gWatch = Watch{};
		return VT_ErrNone;
	}
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteCacheNotify))
		return err;
	// The options are copied into the watch, and null options mean any options.
	gWatch = Watch{item, options ? *options : BEE_RenderOptions{}, options == nullptr, callback, refcon};
	return VT_ErrNone;
}

void BEEp_CacheForgetWatch(BEE_ItemH item)
{
	// The watch is cleared only when it names this item.
	if (gWatch.item == item)
		gWatch = Watch{};
}

void BEEp_CacheNotifyPurge(const BEEp_CachedFrame &frame)
{
	if (gWatch.callback == nullptr || frame.item == nullptr || frame.item != gWatch.item)
		return;
	// Unless the watch covers any options, a frame must match its depth class and dsf to be
	// reported.
	if (gWatch.anyOptions || BEEp_CacheWatchMatches(gWatch.options, frame.options))
		gWatch.callback(gWatch.refcon, frame.item, &frame.options);
}
