/*
 * BEEp_Cache.h -- the frame cache's private side (private to the library): its messages and report
 * sites, and what the renderer and the item code call.
 */
#ifndef BEEP_CACHE_H
#define BEEP_CACHE_H

#include "BEE/indep/BEEp_ProjectFile.h"
#include "BEE_Cache.h"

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

/* Stores world, freshly rendered for item with options (snapped as the look-up snaps them), as a
 * cached frame: added to the global bag with cost costTicks (1/60 s) and the render stamp BEE_Now,
 * sorted into the item's directory (made on first use), and checked out into *frame. From the call
 * on, the world belongs to the cache -- also when the call fails, when it is disposed of at once.
 * *frame is zeroed on failure. */
ErrCode BEEp_CacheAddFrame(BEE_ItemH item, const BEE_RenderOptions *options, BM_WorldH world,
                           uint32_t costTicks, BEE_ItemFrame *frame);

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

#endif
