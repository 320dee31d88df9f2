/*
 * BEE_CacheLog.cpp -- cache status logs: which frames of a stretch of an item are in the cache,
 * and whether all of a range are.
 */
#include "BEE/indep/BEEp_Cache.h"

#include <cmath>
#include <cstring>

#include "EMUL.h"

namespace {

/* Logs hold at most this many frames (some hours at any frame rate). */
constexpr int64_t kMaxLogFrames = 1 << 24;

// A time is usable only when its scale is nonzero.
bool ValidTime(const T_Time *time)
{
	return time != nullptr && time->scale != 0;
}

/* (a - b) * rate as the fraction num / den (den > 0). */
void ScaledDifference(const T_Time &a, const T_Time &b, int64_t rate, __int128 *num, __int128 *den)
{
	*num = ((__int128)a.value * b.scale - (__int128)b.value * a.scale) * rate;
	*den = (__int128)a.scale * b.scale;
}

// Rounds toward negative infinity. den must be positive, which ScaledDifference's den is when both
// scales are nonzero.
__int128 FloorDiv(__int128 num, __int128 den)
{
	__int128 q = num / den;
	if (num % den != 0 && num < 0)
		--q;
	return q;
}

// ceil(n/d) equals -floor(-n/d). For example, 7/2 gives -floor(-3.5), which is 4.
__int128 CeilDiv(__int128 num, __int128 den)
{
	return -FloorDiv(-num, den);
}

/* Whether a frame of item is cached for request (exact, or sufficient), without checking it out. */
ErrCode IsCached(BEE_ItemH item, const BEE_RenderOptions &request, bool *cached)
{
	*cached = false;
	// The request is snapped first, so candidates are looked up and compared at the time the item
	// would really render.
	BEE_RenderOptions want;
	if (ErrCode err = BEEp_CacheSnapOptions(item, &request, &want))
		return err;
	std::vector<BEEp_Candidate> candidates;
	if (ErrCode err = BEEp_CacheCandidates(item, want, &candidates))
		return err;
	// The first usable candidate that is sufficient answers yes. Unusable candidates are skipped
	// before their staleness is checked.
	for (const BEEp_Candidate &candidate : candidates) {
		if (!BEEp_CacheUsable(candidate.options, want))
			continue;
		if (ErrCode err = BEEp_CacheSufficient(item, candidate.options, candidate.stamp, want, cached))
			return err;
		if (*cached)
			return VT_ErrNone;
	}
	return VT_ErrNone;
}

/* The item's frame rate rounded to whole frames per second (30 when it has none). */
int64_t WholeFrameRate(BEE_ItemH item)
{
	M_Fixed rate = 0;
	const BEE_Item &rec = BEEp_Rec(item);
	if (rec.kind == BEE_ItemComp) {
		rate = rec.u.comp.frameRate;
	} else if (rec.kind == BEE_ItemSolid) {
		BEE_ItemH comp = nullptr;
		// A solid has no rate of its own. It takes the rate of its first user layer's composition,
		// but only if the layer hook exists and returns a valid item.
		if (rec.users && BEEp_Count(rec.users) > 0 && BEEp_Layers().getComp &&
		    BEEp_Layers().getComp(BEEp_At<BEE_LayerH>(rec.users, 0), &comp) == VT_ErrNone && comp &&
		    BEEp_IsItem(comp))
			rate = BEEp_Rec(comp).u.comp.frameRate;
	} else if (rec.kind == BEE_ItemFootage) {
		BEE_FootageDesc desc{};
		BEEp_DescribeFootage(item, &desc);
		rate = desc.frameRate;
	}
	// The rate is in 16.16 fixed point, so dividing by 65536 and rounding gives whole frames per
	// second; 29.97 becomes 30.
	const int64_t whole = std::lround(rate / 65536.0);
	// A rate that rounds to zero or below falls back to 30.
	return whole > 0 ? whole : 30;
}

} // namespace

ErrCode BEE_NewCacheStatusLog(BEE_ItemH item, const BEE_RenderOptions *options,
                              const T_Time *frameDuration, const T_Time *start, const T_Time *end,
                              Handle *log)
{
	const char *operation = "BEE_NewCacheStatusLog";
	if (log)
		*log = nullptr;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteCacheLog))
		return err;
	if (options == nullptr || log == nullptr || !ValidTime(frameDuration) ||
	    frameDuration->value <= 0 || !ValidTime(start) || !ValidTime(end))
		return BEEp_BadParam(BEEp_SiteCacheLog, operation);
	// The end must not come before the start.
	__int128 num = 0, den = 0;
	ScaledDifference(*end, *start, 1, &num, &den);
	if (num < 0)
		return BEEp_BadParam(BEEp_SiteCacheLog, operation);
	/* frames from start up to end: (end - start) / frameDuration, rounded up, at least one */
	const __int128 frames = CeilDiv(num * frameDuration->scale, den * frameDuration->value);
	// An end equal to the start still yields one frame, and more than kMaxLogFrames is refused.
	const int64_t count = frames < 1 ? 1 : frames > kMaxLogFrames ? -1 : (int64_t)frames;
	if (count < 0)
		return BEEp_BadParam(BEEp_SiteCacheLog, operation);
	// The handle holds the header followed by one byte per frame, all cleared to zero.
	Handle made = U_AllocateHandleClear(BEEp_Loc(BEEp_SiteCacheLog), BEEp_Str(BEEp_StrCacheAllocLog),
	                                    (uint32_t)(sizeof(BEE_CacheStatusLog) + count), 0);
	if (made == nullptr)
		return VT_ErrOutOfMemory;
	BEE_CacheStatusLog header{item, *start, *end, (uint32_t)count};
	std::memcpy(*made, &header, sizeof header);
	BEE_RenderOptions request = *options;
	// Frame i is tested at start + i * frameDuration. On any error the partly filled handle is
	// disposed, and *log stays null.
	for (int64_t i = 0; i < count; ++i) {
		const T_Time step{(int32_t)i, 1};
		T_Time offset{};
		bool cached = false;
		ErrCode err = T_MulTime(frameDuration, &step, &offset);
		if (!err)
			err = T_AddTime(start, &offset, &request.time);
		if (!err)
			err = IsCached(item, request, &cached);
		if (err) {
			DisposeHandle(made);
			return err;
		}
		(*made)[sizeof(BEE_CacheStatusLog) + i] = cached ? 1 : 0;
	}
	*log = made;
	return VT_ErrNone;
}

ErrCode BEE_AllFramesCached(Handle log, const T_Time *start, const T_Time *end, int32_t *all)
{
	const char *operation = "BEE_AllFramesCached";
	if (all)
		*all = 0;
	// The handle is checked for validity and for room for the header before the header is copied
	// out. After that, it is checked for room for the marks the header claims.
	if (all == nullptr || !ValidTime(start) || !ValidTime(end) || !EMUL_IsValidHandle(log) ||
	    *log == nullptr || GetHandleSize(log) < (Size)sizeof(BEE_CacheStatusLog))
		return BEEp_BadParam(BEEp_SiteCacheLog, operation);
	BEE_CacheStatusLog header;
	std::memcpy(&header, *log, sizeof header);
	if (GetHandleSize(log) < (Size)(sizeof header + header.frameCount) || header.start.scale == 0)
		return BEEp_BadParam(BEEp_SiteCacheLog, operation);
	if (ErrCode err = BEEp_CheckItem(header.item, BEEp_SiteCacheLog))
		return err;
	__int128 num = 0, den = 0;
	ScaledDifference(*end, *start, 1, &num, &den);
	if (num < 0)
		return BEEp_BadParam(BEEp_SiteCacheLog, operation);
	// A zero-length range asks about the single frame at start.
	const bool single = num == 0;
	const int64_t rate = WholeFrameRate(header.item);
	// Frame indices are the seconds since the log's start multiplied by the item's whole frame
	// rate. At 30 fps, a start 1 s after the log start gives a first index of 30.
	ScaledDifference(*start, header.start, rate, &num, &den);
	const __int128 first = FloorDiv(num, den);
	__int128 last = first;
	if (!single) {
		ScaledDifference(*end, header.start, rate, &num, &den);
		// The last frame is the last one that begins before end. An end 2 s after the log start at
		// 30 fps gives 60 - 1 = 59, and an end inside a frame includes that frame.
		last = CeilDiv(num, den) - 1;
		if (last < first)
			last = first;
	}
	// A range that reaches outside the log answers not-all, without an error.
	if (first < 0 || last >= (__int128)header.frameCount)
		return VT_ErrNone;
	const uint8_t *marks = reinterpret_cast<const uint8_t *>(*log) + sizeof header;
	for (__int128 i = first; i <= last; ++i)
		if (!marks[(size_t)i])
			return VT_ErrNone;
	*all = 1;
	return VT_ErrNone;
}
