/*
 * BEEp_Cache.h -- the frame cache's private side (private to the library): its messages and report
 * sites, and what the renderer and the item code call.
 */
#ifndef BEEP_CACHE_H
#define BEEP_CACHE_H

#include "BEE/indep/BEEp_ProjectFile.h"
#include "BEE_Cache.h"

#include <vector>

/* The frame cache's messages, appended after the project file's block (X(index name, text)). New
 * ones go at the end. */
#define BEEp_CACHE_STRINGS(X) \
	X(CacheAllocLog, "allocating cache logging") \
	X(CacheBadFrame, "not a checked-out frame.") \
	X(CacheNotGlobalBag, "item frames live in the global cache.")

#define BEEp_CACHE_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrCacheBefore = BEEp_StrFileAfter - 1,
	BEEp_CACHE_STRINGS(BEEp_CACHE_STRING_INDEX)
	BEEp_StrCacheAfter
};

/* Report sites of the frame cache: 1400..1499. */
enum {
	BEEp_SiteCacheFirst = 1400,
	BEEp_SiteCacheCheckout = BEEp_SiteCacheFirst,
	BEEp_SiteCacheCheckin,
	BEEp_SiteCacheAdd,
	BEEp_SiteCacheRange,
	BEEp_SiteCacheReceipt,
	BEEp_SiteCacheSufficient,
	BEEp_SiteCacheLog,
	BEEp_SiteCacheMemoryMode,
	BEEp_SiteCacheFreeMemory,
	BEEp_SiteCacheNotify,
	BEEp_SiteCacheSnap
};

/* The options a request of item really asks for: for a composition with BEE_CompFlagSnapFrames
 * or BEE_CompFlagSnapHalfFrames the time snapped down to the frame (half-frame) grid and the
 * frame duration the composition's own. Other items: the options unchanged. */
ErrCode BEEp_CacheSnapOptions(BEE_ItemH item, const BEE_RenderOptions *options,
                              BEE_RenderOptions *snapped);

/* Item disposal: the item's cached frames leave the cache (those still checked out leave at their
 * check-in) and its sort directory is disposed of. Nothing is reported. */
void BEEp_CacheForgetItem(BEE_ItemH item);

/* Preferences: purges every purgeable frame when the change asks for it (see BEE_SetPrefs). */
ErrCode BEEp_CachePrefsChanged(const BEE_Prefs &before, const BEE_Prefs &after);

/* ---- shared by the cache's sources ------------------------------------------------------------- */

/* What a cached frame's stuff carries (its purge refcon). */
struct BEEp_CachedFrame {
	BEE_ItemH item;              /* null once the item was disposed of */
	BEE_RenderOptions options;   /* snapped */
	BM_WorldH world;
	uint32_t stamp;              /* BEE_Now when stored */
	int32_t index;               /* the stuff's slot in the global bag */
	uint32_t serial;             /* the key's serial: later frames have larger ones */
};

/* A frame of the item's directory at the request's time, with its stuff's outstanding check-outs,
 * copied when collected. Judging a frame may ask for memory (a scan of the project), which may
 * purge frames: the copy is what is judged, and the frame itself is reached only while
 * BEEp_CacheAlive says it is still there. */
struct BEEp_Candidate {
	BEEp_CachedFrame *frame;
	uint32_t outstanding;
	BEE_RenderOptions options;
	uint32_t stamp;
	int32_t index;
	uint32_t serial;
};
/* Whether the candidate's frame is still in the cache. */
bool BEEp_CacheAlive(const BEEp_Candidate &candidate);

/* The global bag, checking bag (null or the global bag, else the report at site). */
ErrCode BEEp_CacheBag(MC_BagH bag, int32_t site, MC_BagH *global);
/* The frames of item's directory whose key time equals that of the snapped options, in directory
 * order (none without a directory). */
ErrCode BEEp_CacheCandidates(BEE_ItemH item, const BEE_RenderOptions &snapped,
                             std::vector<BEEp_Candidate> *candidates);
/* The judging of a candidate (see BEE_Cache.h). */
bool BEEp_CacheExact(const BEE_RenderOptions &have, const BEE_RenderOptions &want);
bool BEEp_CacheUsable(const BEE_RenderOptions &have, const BEE_RenderOptions &want);
/* Whether item or its sources changed after stamp over the span the options cover. */
ErrCode BEEp_CacheStale(BEE_ItemH item, const BEE_RenderOptions &have, uint32_t stamp, bool *stale);
/* The sufficiency test without the argument checks. */
ErrCode BEEp_CacheSufficient(BEE_ItemH item, const BEE_RenderOptions &have, uint32_t stamp,
                             const BEE_RenderOptions &want, bool *sufficient);
/* Whether the options are alike in what a purge notice watches (depth, downsample factor). */
bool BEEp_CacheWatchMatches(const BEE_RenderOptions &watched, const BEE_RenderOptions &frame);
/* The purge notice of a frame leaving the cache for memory. */
void BEEp_CacheNotifyPurge(const BEEp_CachedFrame &frame);
/* Memory mode 1: the check-out the cache holds for item's newest frame (null: none). */
MC_ReceiptH BEEp_CacheHeldReceipt(BEE_ItemH item);
bool BEEp_CacheIsHeld(const BEEp_CachedFrame *frame);
/* Memory mode 1: hold frame for its item, letting go of the one held before. */
ErrCode BEEp_CacheHold(BEEp_CachedFrame *frame);
/* Lets go of what is held for item (null: for every item). */
ErrCode BEEp_CacheRelease(BEE_ItemH item);
/* Forgets a frame that leaves the cache (a purge or disposal) in the held set. */
void BEEp_CacheForgetHeld(const BEEp_CachedFrame *frame);
/* The current memory mode. */
int32_t BEEp_CacheMemoryMode(void);
/* The frames stored and not yet gone (none: nothing to purge). */
int32_t BEEp_CacheLiveFrames(void);
/* The items that have a directory of frames. */
std::vector<BEE_ItemH> BEEp_CacheItems(void);
/* Every frame of item's directory (none without one). */
ErrCode BEEp_CacheItemFrames(BEE_ItemH item, std::vector<BEEp_Candidate> *frames);
/* Stops the purge notice watching item (disposed of). */
void BEEp_CacheForgetWatch(BEE_ItemH item);

#endif
