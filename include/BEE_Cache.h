/*
 * BEE_Cache.h -- the project model's frame cache: rendered frames of items kept in the memory
 * cache's global bag (MC.h) so that the same frame is not rendered twice.
 *
 * Every cached frame is a stuff of the global bag and an entry of its item's sort directory
 * (BEE_Item.cacheDir, made when the item's first frame is stored and disposed of with the item,
 * whose frames leave the cache then). A stuff carries the frame's pixels (a display-bitmap world),
 * the render options it was made with, its render stamp (BEE_Now when it was stored) and, as its
 * cost, the ticks of 1/60 s its render took: expensive frames survive memory pressure longer.
 *
 * Key. A frame's 16-byte key is the item's ID, the frame's time (value, scale) and a serial
 * number unique to the frame. The item's directory orders its frames by time (compared as exact
 * fractions) and then by serial, so the frames of one time lie together.
 *
 * Judging a candidate. A request's options are first snapped (a composition with
 * BEE_CompFlagSnapFrames or BEE_CompFlagSnapHalfFrames renders whole or half frames); a solid's
 * frame is the same at every time and is kept at time 0. A cached frame of the same time is
 *   - stale when the item or a source it uses changed after the frame's stamp over the frame's span
 *     (BEE_IsItemNewerThan): it is never used again and leaves the cache when nobody holds it;
 *   - unusable when its pixels cannot stand for the request: another downsample factor (another
 *     size), another field or another region;
 *   - exact when every option that shapes the pixels is equal: field, quality, paired switch,
 *     both reuse flags, layer limit, region, downsample factor, depth (16 or 8 bits), the further
 *     words, shutter angle and phase;
 *   - sufficient (a reusable approximation) when BEE_IsItemROSufficient says so.
 * The look-up takes an exact frame at once; else the first sufficient one.
 *
 * Check-out. A checked-out frame (BEE_ItemFrame) holds a check-out receipt of the memory cache and
 * its world with the pixels locked; while out, it is never purged. Every check-out is checked in
 * exactly once (BEE_CheckinItemFrame), which zeroes the record.
 *
 * Memory. The memory cache answers the memory layer's purge requests from the global bag, least
 * important frames first, so rendering under a memory limit evicts old cheap frames instead of
 * failing. In memory mode 1 (low memory) every item keeps only its newest frame: the cache holds
 * one check-out of it for the item, and other frames leave the cache as soon as nobody holds them.
 *
 * Results: the package's usual (BEE.h): a damaged item 2 ("damaged item."), a null output or an
 * argument out of range 3 ("<operation> -- a bad parameter was passed."); a bag other than the
 * global one 3 ("item frames live in the global cache -- a bad parameter was passed."); a frame
 * record that is not checked out 3 ("not a checked-out frame -- a bad parameter was passed.");
 * failures of the memory cache (MC.h) and of the display bitmaps
 * (BM.h) are answered as they come. Outputs are neutral on failure.
 */
#ifndef BEE_CACHE_H
#define BEE_CACHE_H

#include "BEE.h"
#include "BEE_Render.h"
#include "MC.h"

VT_EXTERN_C_BEGIN

/* Flags of a check-out. */
enum {
	BEE_FrameWritable = 0x1     /* check the frame out read/write: the caller may change its pixels */
};

/* Bits of BEE_ItemFrame.flags (kept by the cache). */
enum {
	BEE_FrameFlagWritable = 0x1,  /* checked out read/write */
	BEE_FrameFlagReused = 0x2,    /* a sufficient, not exact, frame */
	BEE_FrameFlagRendered = 0x4   /* stored by this check-out (freshly rendered) */
};

/* Looks for a frame of item matching options in the cache (bag null or the global bag) and checks
 * it out into *frame (flags: BEE_FrameWritable). *found is 1 when a frame was checked out, and
 * *reused 1 when it is a sufficient, not exact, one; finding nothing is no failure (*found 0,
 * *frame zeroed). A writable request passes over frames that others hold. Stale frames met on the
 * way leave the cache. */
VT_EXPORT ErrCode BEE_CheckoutCachedItemFrame(MC_BagH bag, BEE_ItemH item,
                                              const BEE_RenderOptions *options, uint32_t flags,
                                              int32_t *found, int32_t *reused,
                                              BEE_ItemFrame *frame);
/* Checks a frame in: its pixels are unlocked, the check-out returned to the memory cache (the
 * frame's last use becomes now), and the record zeroed. A frame of an item disposed of meanwhile,
 * or (memory mode 1) any frame the item does not keep, leaves the cache when nobody else holds it.
 * A record that is not checked out (zeroed, or never filled): 3, nothing changes; a damaged
 * receipt: 2. */
VT_EXPORT ErrCode BEE_CheckinItemFrame(BEE_ItemFrame *frame);

/* Checks out the cached frames of item at start + i x options->frameDuration, i = 0 .. count - 1
 * (other options as given): frames[i] receives frame i, or zeros when it is not cached; *foundCount
 * counts the frames found. count at least 0, frameDuration above 0. On failure every frame already
 * checked out is checked in again and frames[] is zeroed. */
VT_EXPORT ErrCode BEE_CheckoutCachedItemFrameRange(MC_BagH bag, BEE_ItemH item,
                                                   const BEE_RenderOptions *options,
                                                   const T_Time *start, int32_t count,
                                                   uint32_t flags, BEE_ItemFrame *frames,
                                                   int32_t *foundCount);
/* Checks in every checked-out record of frames[0 .. count - 1] (zeroed records are skipped); the
 * first failure is answered after the others were checked in. */
VT_EXPORT ErrCode BEE_CheckinCachedItemFrameRange(BEE_ItemFrame *frames, int32_t count);

/* The check-outs of the frame now outstanding, this one included; in memory mode 1 the check-out
 * the cache holds for the item's newest frame is not counted. */
VT_EXPORT ErrCode BEE_GetReceiptCheckoutCount(const BEE_ItemFrame *frame, int32_t *count);

/* Whether a frame of item made with options have and render stamp haveStamp may stand for a
 * request with options want (both for the same time). Not sufficient: the item or its sources
 * changed after haveStamp over the frame's span (the shutter included); depth (16 or 8 bits),
 * layer limit or reuse flag 0 differ. Then sufficient when the options are exact (see the top);
 * else, only while approximate reuse is on (preferences): a solid always; a composition when
 * every source of its layers is sufficient in turn (recursively); footage never (its pixels come
 * from its file and are not judged yet). */
VT_EXPORT ErrCode BEE_IsItemROSufficient(BEE_ItemH item, const BEE_RenderOptions *have,
                                         uint32_t haveStamp, const BEE_RenderOptions *want,
                                         int32_t *sufficient);

/* The cache status log of item: a new handle (the caller's, DisposeHandle; allocation "allocating
 * cache logging") holding a BEE_CacheStatusLog and then one byte per frame, 1 when the frame at
 * start + i x frameDuration is cached (exact or sufficient for options at that time). Frames run
 * from start up to, not including, end (at least one frame). frameDuration above 0, end not before
 * start. */
typedef struct BEE_CacheStatusLog {
	BEE_ItemH item;
	T_Time start;
	T_Time end;
	uint32_t frameCount;
	/* frameCount bytes follow */
} BEE_CacheStatusLog;
VT_EXPORT ErrCode BEE_NewCacheStatusLog(BEE_ItemH item, const BEE_RenderOptions *options,
                                        const T_Time *frameDuration, const T_Time *start,
                                        const T_Time *end, Handle *log);
/* *all = 1 when every frame from start up to end (end excluded; end == start asks for the frame at
 * start) is marked in the log. Frames are counted at the item's frame rate rounded to whole frames
 * per second (a composition's own; a solid's that of its layer's composition, 30 without one;
 * footage its source's, 30 when unknown); frames outside the log are not marked. end before
 * start: 3. */
VT_EXPORT ErrCode BEE_AllFramesCached(Handle log, const T_Time *start, const T_Time *end,
                                      int32_t *all);

/* Memory modes. */
enum {
	BEE_MemoryNormal = 0,
	BEE_MemoryLow = 1
};
/* Sets the memory mode (0 or 1, else 3 with a verification failure). Entering mode 1, every item
 * keeps only its newest frame (frames nobody holds leave the cache); leaving it, the items let go
 * of the frames they kept. */
VT_EXPORT ErrCode BEE_SetMemoryMode(int32_t mode);
/* The mode and its negation (either may be null). */
VT_EXPORT ErrCode BEE_GetMemoryMode(int32_t *mode, int32_t *notMode);

/* Frees what the project model can: scans run in low-memory mode meanwhile; when mayClearUndo and
 * there is something to undo or redo, both stacks are cleared (*undoCleared 1); then, at most once
 * per time stamp (BEE_Now), every item releases its stale frames (those nobody holds). *freedSome
 * is 1 when memory was given back. bag: null or the global bag. */
VT_EXPORT ErrCode BEE_FreeUpSomeMemory(MC_BagH bag, int32_t mayClearUndo, int32_t *undoCleared,
                                       int32_t *freedSome);
/* Nothing to do: answers 0. */
VT_EXPORT ErrCode BEE_CompactCache(void);

/* Told when a cached frame of the watched item leaves the cache because memory was needed (a
 * purge, not a check-in or the item's disposal): the refcon, the item, the frame's options. */
typedef void (*BEE_ICVNotifyPurgeFunc)(void *refcon, BEE_ItemH item,
                                       const BEE_RenderOptions *options);
/* Watches one item (null, or callback null, stops watching): callback is told of its purged
 * frames whose options match options in depth and downsample factor (options null: every frame).
 * The options are copied. */
VT_EXPORT ErrCode BEE_SetICVNotifyPurgeCallbackFunc(BEE_ItemH item,
                                                    const BEE_RenderOptions *options,
                                                    BEE_ICVNotifyPurgeFunc callback,
                                                    void *refcon);

/* ---- building blocks of the renderer and of tests ------------------------------------------- */

/* Stores world, freshly rendered for item with options (snapped as the look-up snaps them), as a
 * cached frame: added to the global bag with cost costTicks (1/60 s) and the render stamp BEE_Now,
 * sorted into the item's directory (made on first use), and checked out (read) into *frame with
 * BEE_FrameFlagRendered. From the call on, the world belongs to the cache -- also when the call
 * fails, when it is disposed of at once. *frame is zeroed on failure. */
VT_EXPORT ErrCode BEEp_CacheAddFrame(BEE_ItemH item, const BEE_RenderOptions *options,
                                     BM_WorldH world, uint32_t costTicks, BEE_ItemFrame *frame);

VT_EXTERN_C_END

#endif
