/*
 * BEE_Cache.cpp -- rendered frames of items in the global bag of the memory cache: storing a
 * frame, looking one up, checking frames out and in, and the frames leaving with their item.
 */
#include "BEE/indep/BEEp_Cache.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "EMUL.h"

namespace {

/* The frames in the cache by serial (their count is the live frames): a candidate judged after a
 * purge finds its frame gone. */
std::unordered_map<uint32_t, BEEp_CachedFrame *> gFramesBySerial;

// Builds a candidate from a frame's stuff, copying its checkout count, options, stamp, index and
// serial at the moment of the walk. The stuff must be one of this file's frames (purge is Purge),
// because purgeRefcon is read as a BEEp_CachedFrame; both callers check that before calling.
BEEp_Candidate CandidateOf(const MC_Stuff &stuff)
{
	auto *frame = static_cast<BEEp_CachedFrame *>(stuff.purgeRefcon);
	return {frame, stuff.outstanding, frame->options, frame->stamp, frame->index, frame->serial};
}
// Starts at 1 and is taken once per frame added. The serial breaks ties between frames at the same
// key time, so later additions sort after earlier ones, and it is the frame's key in
// gFramesBySerial.
uint32_t gNextSerial = 1;
// The items whose directory EnsureDir made; BEEp_CacheForgetItem removes an item when it takes the
// directory away.
std::unordered_set<BEE_ItemH> gItemsWithDirs;

// Word slots of an MC_Key as BEEp_CacheAddFrame fills them: item id, key time value, key time
// scale, serial.
enum { kKeyItem = 0, kKeyTimeValue = 1, kKeyTimeScale = 2, kKeySerial = 3 };
/* The answer of a directory walk that stops at the end of the request's time. */
constexpr ErrCode kStopWalk = 1;

// The item's directory handle, read as a sort directory; null until its first frame is added and
// again after the item is forgotten.
MC_SortDirH DirOf(BEE_ItemH item)
{
	return reinterpret_cast<MC_SortDirH>((**item).cacheDir);
}

/* Orders by key time (exact fractions), then by serial. */
int32_t CompareTimes(int32_t aValue, uint32_t aScale, int32_t bValue, uint32_t bScale)
{
	// Compares the fractions by cross-multiplying in 128 bits, so an int32 times a uint32 cannot
	// overflow. For example, 1/2 against 2/4 gives 1*4 = 4 and 2*2 = 4, so they are equal.
	const __int128 a = (__int128)aValue * bScale;
	const __int128 b = (__int128)bValue * aScale;
	return a < b ? -1 : a > b ? 1 : 0;
}

// Ignores the item word: each directory holds the frames of a single item.
int32_t CompareKeys(const MC_Key &a, const MC_Key &b)
{
	if (int32_t order = CompareTimes((int32_t)a.words[kKeyTimeValue], a.words[kKeyTimeScale],
	                                 (int32_t)b.words[kKeyTimeValue], b.words[kKeyTimeScale]))
		return order;
	// Equal times fall back to serial; the second comparison's bool result becomes 1.
	return a.words[kKeySerial] < b.words[kKeySerial] ? -1 : a.words[kKeySerial] > b.words[kKeySerial];
}

// The order callback given to MC_NewSortDir; the refcon and bag are unused.
int32_t CompareFrames(void *, MC_BagH, const MC_Stuff *a, const MC_Stuff *b)
{
	return CompareKeys(a->key, b->key);
}

/* A solid's frame is the same at every time: its frames are kept at time 0. */
T_Time KeyTime(BEE_ItemH item, const BEE_RenderOptions &options)
{
	// Keyed at 0/1, a solid's frames all land on one key time whatever time is requested.
	if ((**item).kind == BEE_ItemSolid)
		return T_Time{0, 1};
	return options.time;
}

// The purge callback of every frame stuff, run whenever the cache deletes one. Erasing the serial
// before the delete makes BEEp_CacheAlive fail for the frame at once. The answer tells the cache
// to delete the stuff. The world and the frame record are freed here and nowhere else once the
// stuff exists.
ErrCode Purge(void *refcon, MC_BagH, int32_t, const MC_Stuff *, int32_t mode, FILE_Spec *,
              int32_t *answer)
{
	auto *frame = static_cast<BEEp_CachedFrame *>(refcon);
	if (mode == MC_PurgeMayKeep)
		BEEp_CacheNotifyPurge(*frame);
	BEEp_CacheForgetHeld(frame);
	BM_DisposeWorld(frame->world);
	gFramesBySerial.erase(frame->serial);
	delete frame;
	*answer = MC_PurgeDelete;
	return VT_ErrNone;
}

// Makes the item's directory on its first frame and records the item so that BEEp_CacheItems lists
// it; later calls return the existing directory.
ErrCode EnsureDir(BEE_ItemH item, MC_BagH bag, MC_SortDirH *dir)
{
	*dir = DirOf(item);
	if (*dir)
		return VT_ErrNone;
	MC_SortDirH made = nullptr;
	if (ErrCode err = MC_NewSortDir(bag, CompareFrames, nullptr, &made))
		return err;
	(**item).cacheDir = reinterpret_cast<Handle>(made);
	gItemsWithDirs.insert(item);
	*dir = made;
	return VT_ErrNone;
}

ErrCode BadFrame(int32_t site)
{
	Up_ReportPkgErrString(BEEp_Loc(site), U_SevError, VT_ErrBadParam, BEEp_Str(BEEp_StrCacheBadFrame));
	return VT_ErrBadParam;
}

/* Checks out the stuff of frame into *out, its pixels locked. */
ErrCode CheckOut(MC_BagH bag, BEEp_CachedFrame *frame, bool writable, uint32_t extraFlags,
                 BEE_ItemFrame *out)
{
	// If the pixels cannot be locked, the checkout is handed back before the error returns, so a
	// failure leaves no receipt outstanding. The flags combine writability with extraFlags
	// (rendered or reused).
	MC_ReceiptH receipt = nullptr;
	if (ErrCode err = MC_CheckoutByID(bag, frame->index, writable ? MC_CheckoutReadWrite : 0, &receipt))
		return err;
	if (ErrCode err = BM_LoadLockPixels(frame->world, nullptr)) {
		MC_CheckinStuff(MC_CheckinNoTouch, receipt);
		return err;
	}
	out->world = frame->world;
	out->receipt = receipt;
	out->item = frame->item;
	out->stamp = frame->stamp;
	out->flags = (writable ? BEE_FrameFlagWritable : 0) | extraFlags;
	return VT_ErrNone;
}

/* The stuff behind a checked-out record, or the report at site. */
ErrCode StuffOf(const BEE_ItemFrame *frame, int32_t site, MC_BagH *bag, MC_Stuff *stuff)
{
	if (frame == nullptr || frame->receipt == nullptr || frame->world == nullptr)
		return BadFrame(site);
	int32_t index = MC_NO_STUFF;
	if (ErrCode err = MC_InqReceipt(static_cast<MC_ReceiptH>(frame->receipt), bag, &index, nullptr))
		return err;
	if (ErrCode err = MC_GetStuffInfo(*bag, index, stuff))
		return err;
	const auto *cached = static_cast<const BEEp_CachedFrame *>(stuff->purgeRefcon);
	if (stuff->purge != Purge || cached == nullptr || cached->world != frame->world)
		return BadFrame(site);
	return VT_ErrNone;
}

// The requested key time, in the time words of key, and where matching candidates are collected.
struct WalkState {
	MC_Key key;
	std::vector<BEEp_Candidate> *candidates;
};

// Relies on the walk following the directory's order (time, then serial). Frames earlier than the
// request are skipped, equal ones are collected, and the first later frame ends the walk with
// kStopWalk. For example, with a request at 1/2 and frames at 0/1, 1/2, 2/4 and 1/1, the 1/2 and
// 2/4 frames are collected and the walk stops at 1/1.
ErrCode VisitCandidate(void *refcon, MC_BagH, int32_t, const MC_Stuff *stuff)
{
	auto &state = *static_cast<WalkState *>(refcon);
	const MC_Key &key = state.key;
	const int32_t order = CompareTimes((int32_t)stuff->key.words[kKeyTimeValue],
	                                   stuff->key.words[kKeyTimeScale],
	                                   (int32_t)key.words[kKeyTimeValue], key.words[kKeyTimeScale]);
	if (order > 0)
		return kStopWalk;
	if (order == 0 && stuff->purge == Purge)
		state.candidates->push_back(CandidateOf(*stuff));
	return VT_ErrNone;
}

// Rejects a request whose time has a zero scale, since that time becomes a key time for
// CompareTimes.
ErrCode CheckRequest(BEE_ItemH item, const BEE_RenderOptions *options, int32_t site,
                     const char *operation)
{
	if (ErrCode err = BEEp_CheckItem(item, site))
		return err;
	if (options == nullptr || options->time.scale == 0)
		return BEEp_BadParam(site, operation);
	return VT_ErrNone;
}

/* The best frame for want among the candidates (exact first, else the first sufficient);
 * stale frames nobody holds are deleted on the way. A chosen frame that a purge took while the
 * others were judged is chosen again from what is left. */
ErrCode Choose(MC_BagH bag, BEE_ItemH item, const BEE_RenderOptions &want, bool writable,
               BEEp_CachedFrame **chosen, bool *reused)
{
	// Each pass gathers the candidates anew. Judging them or deleting stale ones can purge frames,
	// so the chosen frame is checked against the serial map, and if it is gone the choice is made
	// again. An exact match ends the scan. A writable request skips any frame someone has checked
	// out. Stale frames that are still checked out are left alone.
	for (;;) {
		*chosen = nullptr;
		*reused = false;
		std::vector<BEEp_Candidate> candidates;
		if (ErrCode err = BEEp_CacheCandidates(item, want, &candidates))
			return err;
		std::vector<BEEp_Candidate> staleOnes;
		const BEEp_Candidate *best = nullptr;
		for (const BEEp_Candidate &candidate : candidates) {
			bool stale = false;
			if (ErrCode err = BEEp_CacheStale(item, candidate.options, candidate.stamp, &stale))
				return err;
			if (stale) {
				if (candidate.outstanding == 0)
					staleOnes.push_back(candidate);
				continue;
			}
			if (!BEEp_CacheUsable(candidate.options, want) || (writable && candidate.outstanding > 0))
				continue;
			if (BEEp_CacheExact(candidate.options, want)) {
				best = &candidate;
				*reused = false;
				break;
			}
			// Only the first sufficient candidate is kept, but a later exact one still replaces
			// it.
			if (best == nullptr) {
				bool sufficient = false;
				if (ErrCode err = BEEp_CacheSufficient(item, candidate.options, candidate.stamp, want, &sufficient))
					return err;
				if (sufficient) {
					best = &candidate;
					*reused = true;
				}
			}
		}
		// A stale frame is deleted only if it is still alive, because an earlier deletion or purge
		// may already have taken it.
		for (const BEEp_Candidate &stale : staleOnes)
			if (BEEp_CacheAlive(stale))
				if (ErrCode err = MC_DeleteStuffByID(bag, stale.index))
					return err;
		if (best == nullptr)
			return VT_ErrNone;
		if (BEEp_CacheAlive(*best)) {
			*chosen = best->frame;
			return VT_ErrNone;
		}
	}
}

} // namespace

// A null bag means the global bag; any other bag is reported and answered with 3.
ErrCode BEEp_CacheBag(MC_BagH bag, int32_t site, MC_BagH *global)
{
	*global = nullptr;
	MC_BagH globalBag = nullptr;
	if (ErrCode err = MC_GetGlobalBag(&globalBag))
		return err;
	if (bag != nullptr && bag != globalBag) {
		Up_ReportPkgErrString(BEEp_Loc(site), U_SevError, VT_ErrBadParam,
		                      BEEp_Str(BEEp_StrCacheNotGlobalBag));
		return VT_ErrBadParam;
	}
	*global = globalBag;
	return VT_ErrNone;
}

// The output is cleared first, and an item without a directory yields none. Only the time words of
// the walk key are read; the item and serial words stay 0.
ErrCode BEEp_CacheCandidates(BEE_ItemH item, const BEE_RenderOptions &snapped,
                             std::vector<BEEp_Candidate> *candidates)
{
	candidates->clear();
	MC_SortDirH dir = DirOf(item);
	if (dir == nullptr)
		return VT_ErrNone;
	const T_Time time = KeyTime(item, snapped);
	WalkState state{{{0, (uint32_t)time.value, time.scale, 0}}, candidates};
	const ErrCode err = MC_IterateStuffSortDir(dir, VisitCandidate, &state);
	return err == kStopWalk ? VT_ErrNone : err;
}

// Every live frame is in gFramesBySerial from its addition until Purge.
int32_t BEEp_CacheLiveFrames(void)
{
	return (int32_t)gFramesBySerial.size();
}

// Takes ownership of world on every path. A failure before MC_AddStuff disposes of it together
// with the record through drop; after that, deleting the stuff runs Purge, which disposes of it.
// On success the frame comes back checked out read-only with the rendered flag.
ErrCode BEEp_CacheAddFrame(BEE_ItemH item, const BEE_RenderOptions *options, BM_WorldH world,
                           uint32_t costTicks, BEE_ItemFrame *frame)
{
	if (frame)
		*frame = BEE_ItemFrame{};
	// Index MC_NO_STUFF and a zero serial until the stuff exists; drop only frees this record.
	auto *cached = new BEEp_CachedFrame{item, {}, world, 0, MC_NO_STUFF, 0};
	/* until the stuff holds it, the world is disposed of with cached on any failure */
	auto drop = [&](ErrCode err) {
		if (world)
			BM_DisposeWorld(world);
		delete cached;
		return err;
	};
	if (ErrCode err = CheckRequest(item, options, BEEp_SiteCacheAdd, "BEEp_CacheAddFrame"))
		return drop(err);
	if (world == nullptr || frame == nullptr)
		return drop(BEEp_BadParam(BEEp_SiteCacheAdd, "BEEp_CacheAddFrame"));
	MC_BagH bag = nullptr;
	MC_SortDirH dir = nullptr;
	if (ErrCode err = BEEp_CacheBag(nullptr, BEEp_SiteCacheAdd, &bag))
		return drop(err);
	if (ErrCode err = BEEp_CacheSnapOptions(item, options, &cached->options))
		return drop(err);
	if (ErrCode err = EnsureDir(item, bag, &dir))
		return drop(err);
	BEE_Now(&cached->stamp);
	const T_Time time = KeyTime(item, cached->options);
	// The serial is taken here, after every check that can fail before MC_AddStuff.
	cached->serial = gNextSerial++;
	const MC_Key key{{(**item).id, (uint32_t)time.value, time.scale, cached->serial}};
	int32_t index = MC_NO_STUFF;
	if (ErrCode err = MC_AddStuff(bag, 0, &key, costTicks, Purge, cached, nullptr, nullptr, nullptr,
	                              &index))
		return drop(err);
	cached->index = index;
	// Registered only once the index is known, so that Purge and BEEp_CacheAlive find it.
	gFramesBySerial[cached->serial] = cached;
	/* from here on the stuff owns the frame: deleting it disposes of the world */
	ErrCode err = MC_AddStuffToSortDir(dir, index);
	if (err == VT_ErrNone)
		err = CheckOut(bag, cached, false, BEE_FrameFlagRendered, frame);
	// In low-memory mode a new frame is held; if the hold fails, the checkout is returned and the
	// stuff deleted.
	if (err == VT_ErrNone && BEEp_CacheMemoryMode() == BEE_MemoryLow)
		if ((err = BEEp_CacheHold(cached)) != VT_ErrNone)
			BEE_CheckinItemFrame(frame);
	if (err != VT_ErrNone) {
		*frame = BEE_ItemFrame{};
		MC_DeleteStuffByID(bag, index);
	}
	return err;
}

// The outputs are zeroed first, so a failure or a miss answers found 0. Only BEE_FrameWritable is
// accepted in flags. reused is 1 when the frame was judged sufficient but not exact, and then the
// frame also carries BEE_FrameFlagReused.
ErrCode BEE_CheckoutCachedItemFrame(MC_BagH bag, BEE_ItemH item, const BEE_RenderOptions *options,
                                    uint32_t flags, int32_t *found, int32_t *reused,
                                    BEE_ItemFrame *frame)
{
	const char *operation = "BEE_CheckoutCachedItemFrame";
	if (found)
		*found = 0;
	if (reused)
		*reused = 0;
	if (frame)
		*frame = BEE_ItemFrame{};
	if (ErrCode err = CheckRequest(item, options, BEEp_SiteCacheCheckout, operation))
		return err;
	if (found == nullptr || reused == nullptr || frame == nullptr || (flags & ~(uint32_t)BEE_FrameWritable))
		return BEEp_BadParam(BEEp_SiteCacheCheckout, operation);
	MC_BagH global = nullptr;
	if (ErrCode err = BEEp_CacheBag(bag, BEEp_SiteCacheCheckout, &global))
		return err;
	BEE_RenderOptions want;
	if (ErrCode err = BEEp_CacheSnapOptions(item, options, &want))
		return err;
	const bool writable = (flags & BEE_FrameWritable) != 0;
	BEEp_CachedFrame *chosen = nullptr;
	bool approximate = false;
	if (ErrCode err = Choose(global, item, want, writable, &chosen, &approximate))
		return err;
	if (chosen == nullptr)
		return VT_ErrNone;
	if (ErrCode err = CheckOut(global, chosen, writable, approximate ? BEE_FrameFlagReused : 0, frame)) {
		*frame = BEE_ItemFrame{};
		return err;
	}
	*found = 1;
	*reused = approximate;
	return VT_ErrNone;
}

// A frame is unwanted when its item was forgotten (item null), or in low-memory mode when it is
// not held. It is deleted only at its last check-in (outstanding 1). If the check-in fails, the
// pixels are locked again, so the record stays checked out and usable.
ErrCode BEE_CheckinItemFrame(BEE_ItemFrame *frame)
{
	MC_BagH bag = nullptr;
	MC_Stuff stuff{};
	if (ErrCode err = StuffOf(frame, BEEp_SiteCacheCheckin, &bag, &stuff))
		return err;
	const auto *cached = static_cast<const BEEp_CachedFrame *>(stuff.purgeRefcon);
	const bool unwanted = cached->item == nullptr ||
	                      (BEEp_CacheMemoryMode() == BEE_MemoryLow && !BEEp_CacheIsHeld(cached));
	const uint32_t flags = unwanted && stuff.outstanding == 1 ? MC_CheckinDelete : 0;
	if (ErrCode err = BM_UnlockPixels(frame->world))
		return err;
	if (ErrCode err = MC_CheckinStuff(flags, static_cast<MC_ReceiptH>(frame->receipt))) {
		BM_LoadLockPixels(frame->world, nullptr);
		return err;
	}
	*frame = BEE_ItemFrame{};
	return VT_ErrNone;
}

// Frame i is looked up at start + i * frameDuration. With start 0/1, a duration of 1/24 and count
// 3, the times are 0/1, 1/24 and 2/24; the other options are copied unchanged. The array is zeroed
// first, so that on any error the check-in of the range skips unfilled slots; foundCount then
// stays 0.
ErrCode BEE_CheckoutCachedItemFrameRange(MC_BagH bag, BEE_ItemH item,
                                         const BEE_RenderOptions *options, const T_Time *start,
                                         int32_t count, uint32_t flags, BEE_ItemFrame *frames,
                                         int32_t *foundCount)
{
	const char *operation = "BEE_CheckoutCachedItemFrameRange";
	if (foundCount)
		*foundCount = 0;
	if (frames && count > 0)
		std::fill(frames, frames + count, BEE_ItemFrame{});
	if (ErrCode err = CheckRequest(item, options, BEEp_SiteCacheRange, operation))
		return err;
	if (start == nullptr || start->scale == 0 || count < 0 || (count > 0 && frames == nullptr) ||
	    foundCount == nullptr || options->frameDuration.scale == 0 || options->frameDuration.value <= 0)
		return BEEp_BadParam(BEEp_SiteCacheRange, operation);
	BEE_RenderOptions request = *options;
	ErrCode err = VT_ErrNone;
	int32_t found = 0;
	for (int32_t i = 0; i < count && err == VT_ErrNone; ++i) {
		const T_Time step{(int32_t)i, 1};
		T_Time offset{};
		if ((err = T_MulTime(&options->frameDuration, &step, &offset)) != VT_ErrNone ||
		    (err = T_AddTime(start, &offset, &request.time)) != VT_ErrNone)
			break;
		int32_t hit = 0;
		int32_t reused = 0;
		err = BEE_CheckoutCachedItemFrame(bag, item, &request, flags, &hit, &reused, &frames[i]);
		found += hit;
	}
	if (err != VT_ErrNone) {
		BEE_CheckinCachedItemFrameRange(frames, count);
		return err;
	}
	*foundCount = found;
	return VT_ErrNone;
}

// Records with no receipt are skipped; every other record is checked in, and the first error met
// is returned.
ErrCode BEE_CheckinCachedItemFrameRange(BEE_ItemFrame *frames, int32_t count)
{
	if (count < 0 || (count > 0 && frames == nullptr))
		return BEEp_BadParam(BEEp_SiteCacheRange, "BEE_CheckinCachedItemFrameRange");
	ErrCode first = VT_ErrNone;
	for (int32_t i = 0; i < count; ++i) {
		if (frames[i].receipt == nullptr)
			continue;
		const ErrCode err = BEE_CheckinItemFrame(&frames[i]);
		if (first == VT_ErrNone)
			first = err;
	}
	return first;
}

// The count is zeroed before the record is checked. A held frame's hold is not counted among its
// checkouts.
ErrCode BEE_GetReceiptCheckoutCount(const BEE_ItemFrame *frame, int32_t *count)
{
	if (count == nullptr)
		return BEEp_BadParam(BEEp_SiteCacheReceipt, "BEE_GetReceiptCheckoutCount");
	*count = 0;
	MC_BagH bag = nullptr;
	MC_Stuff stuff{};
	if (ErrCode err = StuffOf(frame, BEEp_SiteCacheReceipt, &bag, &stuff))
		return err;
	const auto *cached = static_cast<const BEEp_CachedFrame *>(stuff.purgeRefcon);
	int32_t outstanding = (int32_t)stuff.outstanding;
	if (BEEp_CacheIsHeld(cached))
		--outstanding;
	*count = outstanding;
	return VT_ErrNone;
}

namespace {

// Collects every frame in the directory, with no time bound.
ErrCode CollectAll(void *refcon, MC_BagH, int32_t, const MC_Stuff *stuff)
{
	if (stuff->purge == Purge)
		static_cast<std::vector<BEEp_Candidate> *>(refcon)->push_back(CandidateOf(*stuff));
	return VT_ErrNone;
}

} // namespace

// Needs both the serial and the pointer to match: Purge erases the serial, and a new frame at a
// reused address gets a new serial.
bool BEEp_CacheAlive(const BEEp_Candidate &candidate)
{
	const auto found = gFramesBySerial.find(candidate.serial);
	return found != gFramesBySerial.end() && found->second == candidate.frame;
}

// Empty when the item has no directory or the handle is no longer valid.
ErrCode BEEp_CacheItemFrames(BEE_ItemH item, std::vector<BEEp_Candidate> *frames)
{
	frames->clear();
	MC_SortDirH dir = DirOf(item);
	if (dir == nullptr || !EMUL_IsValidHandle(reinterpret_cast<Handle>(dir)))
		return VT_ErrNone;
	return MC_IterateStuffSortDir(dir, CollectAll, frames);
}

// A copy, so that callers may forget items while going through it.
std::vector<BEE_ItemH> BEEp_CacheItems(void)
{
	return std::vector<BEE_ItemH>(gItemsWithDirs.begin(), gItemsWithDirs.end());
}

// Detaches the directory from the item before anything else, so the item never points at a
// disposed directory. Frames are collected first and deleted afterwards, never during the walk.
// Each frame loses its item: those not checked out are deleted now through Purge, and the rest
// count as unwanted at check-in.
void BEEp_CacheForgetItem(BEE_ItemH item)
{
	BEEp_CacheForgetWatch(item);
	MC_SortDirH dir = DirOf(item);
	if (dir == nullptr)
		return;
	(**item).cacheDir = nullptr;
	gItemsWithDirs.erase(item);
	/* the cache died first: its directories went with its bag */
	if (!EMUL_IsValidHandle(reinterpret_cast<Handle>(dir)))
		return;
	BEEp_CacheRelease(item);
	std::vector<BEEp_Candidate> frames;
	MC_IterateStuffSortDir(dir, CollectAll, &frames);
	MC_BagH bag = nullptr;
	MC_GetGlobalBag(&bag);
	for (const BEEp_Candidate &candidate : frames) {
		/* frames still checked out leave at their check-in */
		candidate.frame->item = nullptr;
		if (candidate.outstanding == 0)
			MC_DeleteStuffByID(bag, candidate.frame->index);
	}
	/* a frame checked out for writing is in no directory; it too leaves at its check-in */
	for (auto &[serial, frame] : gFramesBySerial)
		if (frame->item == item)
			frame->item = nullptr;
	MC_DisposeSortDir(dir);
}
