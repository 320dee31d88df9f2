/*
 * MC.h -- the memory cache: a generic store of cached items ("stuffs") in bags, ordered by sort
 * directories, with an importance order that decides what is thrown away first when memory runs
 * short. The project model keeps its rendered frames in the global bag.
 *
 * Bags. A bag holds its stuffs in slots of a list; a stuff is named by its slot index, which stays
 * the same for the stuff's life. A freed slot is chained into the bag's free list and handed out
 * again by the next MC_AddStuff. Every bag has an importance sort directory (made with it) that
 * holds each of its stuffs; callers add further sort directories of their own.
 *
 * Stuffs. Each stuff carries the caller's 16-byte key, its flags, its use counts, the transaction
 * counts of its creation and last use, its cost (the ticks of 1/60 s it took to make), and the
 * callbacks and caller words that look after its data. The data itself is the caller's: the cache
 * only knows it through the callbacks.
 *  - The purge callback is asked to give memory back (MC_PurgeMayKeep): it answers MC_PurgeDelete
 *    when it freed the data (the stuff then leaves the bag), MC_PurgeSpilled when it wrote the data
 *    to a disk file and freed the memory (the stuff stays, holding the file), or 0 to keep the
 *    stuff as it is. A stuff without a purge callback is simply deleted.
 *    When a stuff leaves the bag for any other reason (MC_DeleteStuffByID, a check-in with
 *    MC_CheckinDelete, MC_RemoveAllStuffsFromBag, disposing of the bag), its purge callback is
 *    called once with MC_PurgeDispose so that it frees the data; its answer is then ignored.
 *  - Spilling: a stuff added with MC_StuffSpillable (which requires the spill word and the reload
 *    callback) may be spilled. The purge callback stores the disk file it wrote (closed) in
 *    *diskFile and answers MC_PurgeSpilled; from then on the file belongs to the cache. The next
 *    check-out calls the reload callback with the file to bring the data back, adds the elapsed
 *    ticks to the bag's disk statistics, then deletes the file and disposes of its specification.
 *    A stuff that leaves the bag while spilled has its file deleted too.
 *
 * Check-outs. A stuff is used between a check-out, which hands out a receipt, and the check-in of
 * that receipt. Any number of read check-outs may be outstanding at once; a read/write check-out
 * needs the stuff to itself. While held for writing, a stuff is out of every sort directory (its
 * sort position may change while it is written) and is sorted back in at check-in. A stuff with
 * outstanding check-outs is never purged and cannot be deleted.
 *
 * Importance. importance = cost * 0.16666667 + check-outs so far * 0.1
 *                          - (current transaction count - transaction count at the last check-in)
 * with each product in single precision and the sum in double precision: one second of render time
 * is worth ten transactions of age. The transaction counter advances by one with every MC_AddStuff
 * and every check-out. The importance directory orders pinned stuffs first, then the most
 * important; MC_FreeUpSomeMemory purges from its other end.
 *
 * Re-entry. The cache is not re-entrant: every operation counts a nesting level while it runs, and
 * purging for memory happens only at nesting level 1, so a purge callback, or an allocation made
 * inside a cache operation that asks the memory layer for room, never starts a purge of its own.
 * Callbacks may call the cache; a stuff pointer handed to a callback is valid only during the call.
 *
 * Memory pressure. From MC_Birth on, the cache answers the memory layer's purge requests (an
 * allocation that would go above the maximum usage limit): it frees the least important stuffs of
 * the global bag until the request is met, and the allocation is retried.
 *
 * Results. Every operation returns an ErrCode and reports its failures once, at (58 << 16) | site:
 *   2       a record whose tag is wrong: "internal structure damaged" with " %s (bag)",
 *           " %s (cache sort directory)", " %s (cache check-out receipt)" (severity 8), or
 *           " %s (global data)" (severity 16: the package is not alive)
 *   3       a bad argument ("cache operation -- bad parameter."), a spillable stuff without its
 *           spill word or reload callback (a verification failure), an attempt to search or
 *           dispose of the importance directory ("unable to search importance sort directory",
 *           "unable to dispose importance sort directory"), to add a stuff to a sort directory
 *           that was disposed of ("unable to add cached item to disposed sort directory") or to
 *           dispose of the global bag ("cannot dispose the global cache")
 *   4       out of memory (reported by the memory package)
 *   5       "cannot resize or move disk cache"
 *   MC_ErrNotFound    "cache item not found": a slot index that holds no stuff
 *   MC_ErrCheckedOut  "cannot check-out read/write already checked-out item",
 *                     "cached item already checked-out read/write",
 *                     "cannot dispose checked-out cached item"
 * Failures of callbacks and of the list and file packages are answered as they come. Outputs are
 * neutral on failure (0, null, MC_NO_STUFF) and a failed operation leaves the cache as it was,
 * unless said otherwise.
 */
#ifndef MC_H
#define MC_H

#include "FILE.h"
#include "LIST.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define MC_MAJOR_VERSION 3
#define MC_MINOR_VERSION 6

VT_EXPORT int32_t MC_PkgObjectVersion(void);
/* Checks, on the first call, the packages MC depends on; then compares MC's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode MC_CheckVersions(LocCode loc, int32_t expectedMajor);

/* MC's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table MCp_G_STRs;
VT_EXPORT extern const char *const MCp_G_STRtab[];

enum {
	MC_ErrNotFound = VT_PKG_ERR(VT_PkgMC, 1),   /* 0x3A01 "cache item not found" */
	MC_ErrCheckedOut = VT_PKG_ERR(VT_PkgMC, 2)  /* 0x3A02 a check-out conflict */
};

/* Validity marks. */
#define MC_GLOBALS_TAG 0x2FADE0FFu
#define MC_BAG_TAG 0xC0DE2D1Eu
#define MC_SORTDIR_TAG 0x50D1D1E5u
#define MC_RECEIPT_TAG 0x2BAF1EAu

#define MC_NO_SLOT 0x80000000u       /* end of the free-slot chain */
#define MC_NO_STUFF (-1)             /* index answered when nothing was found */
#define MC_DISK_UNSET 0xFFFFFFFFu    /* the disk cache pair before MC_SetBagDiskCacheInfo */
#define MC_NO_CHANGE 0xFFFFFFFFu     /* cost argument of MC_UpdateStuffInfo */
#define MC_GLOBAL_BAG_GROW_BY 64

typedef struct MC_Bag **MC_BagH;
typedef struct MC_SortDir **MC_SortDirH;
typedef struct MC_Receipt **MC_ReceiptH;

/* The caller's identity of a stuff. */
typedef struct MC_Key {
	uint32_t words[4];
} MC_Key;

/* Stuff flags (word 4). The caller gives the first two; the others are the cache's. */
enum {
	MC_StuffPinned = 0x1,      /* sorts before every unpinned stuff and is never purged */
	MC_StuffSpillable = 0x2,   /* may be spilled to disk (spill word and reload callback given) */
	MC_StuffWriting = 0x1000,  /* held by a read/write check-out */
	MC_StuffFree = 0x2000      /* a free slot */
};

/* Modes of the purge callback and the bits of its answer. */
enum {
	MC_PurgeMayKeep = 0,   /* give memory back if you can; answer what you did */
	MC_PurgeDispose = 1    /* the stuff leaves the bag: free its data; the answer is ignored */
};
enum {
	MC_PurgeDelete = 0x1,  /* the data was freed: delete the stuff from the bag */
	MC_PurgeSpilled = 0x2  /* the data was moved to *diskFile: keep the stuff, spilled */
};

struct MC_Stuff;
/* refcon: the stuff's purge refcon. stuff: a copy of its record. diskFile: in MC_PurgeMayKeep,
 * where a spilling callback stores the (closed) file it wrote; the answer's MC_PurgeSpilled counts
 * only for a spillable stuff and with a file stored. answer: the MC_Purge bits. */
typedef ErrCode (*MC_PurgeFunc)(void *refcon, MC_BagH bag, int32_t index,
                                const struct MC_Stuff *stuff, int32_t mode, FILE_Spec *diskFile,
                                int32_t *answer);
/* Brings a spilled stuff's data back from diskFile (which the cache deletes afterwards). refcon:
 * the stuff's reload refcon; the stuff's spill word tells the callback where the data goes. */
typedef ErrCode (*MC_ReloadFunc)(void *refcon, MC_BagH bag, int32_t index,
                                 const struct MC_Stuff *stuff, FILE_Spec diskFile);

/* The stuff record: 16 words (64 bytes on a 32-bit platform; the pointer-sized words are native
 * here). */
typedef struct MC_Stuff {
	MC_Key key;                  /*  0 words 0-3 */
	uint32_t flags;              /* 16 MC_Stuff... */
	uint32_t checkouts;          /* 20 check-outs so far; for a free slot: the next free slot */
	uint32_t createdAt;          /* 24 transaction count at creation */
	uint32_t lastUsedAt;         /* 28 transaction count at the last check-in */
	uint32_t cost;               /* 32 ticks of 1/60 s it took to make the stuff */
	uint32_t outstanding;        /* 36 check-outs now outstanding */
	void *purgeRefcon;           /* 40 */
	MC_PurgeFunc purge;          /* 44 */
	void *reloadRefcon;          /* 48 */
	void *spillWord;             /* 52 the caller's word for spilling and reloading */
	MC_ReloadFunc reload;        /* 56 */
	FILE_Spec diskFile;          /* 60 the file holding the data while spilled, else null */
} MC_Stuff;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(MC_Stuff) == 64, "stuff record");
static_assert(offsetof(MC_Stuff, diskFile) == 60, "stuff record");
#endif

/* Orders stuffs a and b: negative, zero or positive as a sorts before, with or after b. A search
 * by key hands the function a record that holds only the key (every other word 0) as one of them.
 * refcon: the directory's. */
typedef int32_t (*MC_CompareFunc)(void *refcon, MC_BagH bag, const MC_Stuff *a, const MC_Stuff *b);
/* Visits one stuff (a copy of its record); a non-zero answer stops the walk and is answered. */
typedef ErrCode (*MC_IterateFunc)(void *refcon, MC_BagH bag, int32_t index, const MC_Stuff *stuff);

/* ---- the package ------------------------------------------------------------------------------- */

/* Starts the cache: sets the package tag, keeps the two words (MC_InqBirthWords), resets the
 * transaction counter to 0, makes the global bag (growing by 64 stuffs) and installs the purge
 * request hook of the memory layer. Answers 0x1C01 when MC's strings were never installed, 12 when
 * already alive; on failure the package stays dead. */
VT_EXPORT ErrCode MC_Birth(int32_t wordA, int32_t wordB);
/* Empties and disposes of the global bag (every stuff leaves, checked out or not), frees the
 * receipts still out (checking one in afterwards answers 2), removes the purge request hook and
 * clears the tag. Bags the caller made must be disposed of first. Not alive: 11. Called from inside a cache operation
 * (a callback): 3, nothing done. */
VT_EXPORT ErrCode MC_Death(void);
/* The two words given to MC_Birth; either output may be null. */
VT_EXPORT ErrCode MC_InqBirthWords(int32_t *wordA, int32_t *wordB);
VT_EXPORT ErrCode MC_GetGlobalBag(MC_BagH *bag);
VT_EXPORT ErrCode MC_GetCurrentTransactionCount(uint32_t *count);

/* ---- bags -------------------------------------------------------------------------------------- */

/* A new empty bag whose stuff list grows by growBy (at least 1) slots and starts with room for
 * initial (at least 0); its importance directory is made with it. */
VT_EXPORT ErrCode MC_NewBag(int32_t growBy, int32_t initial, MC_BagH *bag);
/* Disposes of a bag and its sort directories. A bag that still holds stuffs reports "disposing
 * non-empty cache" (a warning) and its stuffs leave it (purge callbacks in MC_PurgeDispose mode);
 * one with a checked-out stuff is refused (MC_ErrCheckedOut), as is the global bag (3). */
VT_EXPORT ErrCode MC_DisposeBag(MC_BagH bag);
/* 0 for a sound bag, else 2 (reported). */
VT_EXPORT ErrCode MC_CheckBag(MC_BagH bag);
VT_EXPORT ErrCode MC_IsGlobalBag(MC_BagH bag, int32_t *isGlobal);
/* The disk cache pair, kept for the bag's purge callbacks (their meaning is the caller's, e.g. a
 * size in megabytes and a volume). Settable once; a second setting, or a value of MC_DISK_UNSET,
 * reports "cannot resize or move disk cache" and answers 5. Until set, both read MC_DISK_UNSET. */
VT_EXPORT ErrCode MC_SetBagDiskCacheInfo(MC_BagH bag, uint32_t size, uint32_t place);
VT_EXPORT ErrCode MC_InqBagDiskCacheInfo(MC_BagH bag, uint32_t *size, uint32_t *place);
/* The disk statistics: stuffs spilled, stuffs reloaded and the ticks the reloads took, since the
 * bag was made. Any output may be null. */
VT_EXPORT ErrCode MC_InqBagDiskStats(MC_BagH bag, uint32_t *spills, uint32_t *reloads,
                                     uint32_t *reloadTicks);
VT_EXPORT ErrCode MC_InqBagImportanceSortDir(MC_BagH bag, MC_SortDirH *dir);
/* Every stuff without outstanding check-outs leaves the bag (purge callbacks in MC_PurgeDispose
 * mode). Stuffs still checked out stay and the call answers MC_ErrCheckedOut ("cannot dispose
 * checked-out cached item", reported once). */
VT_EXPORT ErrCode MC_RemoveAllStuffsFromBag(MC_BagH bag);
/* Purges every purgeable stuff (neither pinned, nor checked out, nor already spilled), least
 * important first, whatever the memory figures: each purge callback is asked as MC_FreeUpSomeMemory
 * asks it. Runs at any nesting level. */
VT_EXPORT ErrCode MC_PurgeAllPurgeableStuffsFromBag(MC_BagH bag);
/* Visits every stuff in slot order. Stuffs added during the walk are not visited; stuffs deleted
 * before their turn are skipped. */
VT_EXPORT ErrCode MC_IterateStuffBag(MC_BagH bag, MC_IterateFunc visit, void *refcon);

/* ---- stuffs ------------------------------------------------------------------------------------ */

/* Adds a stuff: flags (MC_StuffPinned, MC_StuffSpillable), the caller's key, its cost in ticks, the
 * purge callback and refcon (both may be null), the spill word, the reload callback and refcon.
 * MC_StuffSpillable without a spill word or a reload callback is a verification failure (3). The
 * stuff takes the first free slot, else a new one, and enters the importance directory;
 * *index receives its slot (MC_NO_STUFF on failure). */
VT_EXPORT ErrCode MC_AddStuff(MC_BagH bag, uint32_t flags, const MC_Key *key, uint32_t cost,
                              MC_PurgeFunc purge, void *purgeRefcon, void *spillWord,
                              MC_ReloadFunc reload, void *reloadRefcon, int32_t *index);
/* The stuff leaves the bag (its purge callback in MC_PurgeDispose mode; its disk file deleted).
 * Checked out: MC_ErrCheckedOut ("cannot dispose checked-out cached item"). */
VT_EXPORT ErrCode MC_DeleteStuffByID(MC_BagH bag, int32_t index);
/* Changes the cost (MC_NO_CHANGE keeps it) and, when purge is not null, the purge callback and its
 * refcon. */
VT_EXPORT ErrCode MC_UpdateStuffInfo(MC_BagH bag, int32_t index, uint32_t cost, MC_PurgeFunc purge,
                                     void *purgeRefcon);
/* Pins (pinned != 0) or unpins a stuff. */
VT_EXPORT ErrCode MC_SetStuffPinned(MC_BagH bag, int32_t index, int32_t pinned);
/* A copy of the stuff's record (zeros on failure). */
VT_EXPORT ErrCode MC_GetStuffInfo(MC_BagH bag, int32_t index, MC_Stuff *stuff);
/* The importance of a stuff record at the current transaction count (see the top). */
VT_EXPORT ErrCode MC_CalcImportance(const MC_Stuff *stuff, double *importance);

/* ---- check-out and check-in -------------------------------------------------------------------- */

enum {
	MC_CheckoutReadWrite = 0x1  /* flags of the check-out operations */
};
enum {
	MC_SearchExact = 0,   /* the entry whose key compares equal */
	MC_SearchBefore = 1,  /* the last entry that sorts before the key */
	MC_SearchAfter = 2    /* the first entry that sorts after the key */
};
enum {
	MC_CheckinDelete = 0x1,   /* the stuff leaves the bag after the check-in */
	MC_CheckinNoTouch = 0x2   /* keep the stuff's last-use transaction count */
};

/* Checks a stuff out (flags: MC_CheckoutReadWrite) and hands out a receipt (allocation "cache
 * check-out receipt") that MC_CheckinStuff takes back. A read/write check-out of a stuff with
 * outstanding check-outs answers MC_ErrCheckedOut ("cannot check-out read/write already
 * checked-out item"); any check-out of a stuff held for writing MC_ErrCheckedOut ("cached item
 * already checked-out read/write"). A spilled stuff is reloaded first; when that fails, the
 * check-out fails and the stuff stays spilled. *receipt null on failure. */
VT_EXPORT ErrCode MC_CheckoutByID(MC_BagH bag, int32_t index, uint32_t flags, MC_ReceiptH *receipt);
/* Searches dir for key (direction: MC_Search...) and checks out the entry found, as
 * MC_CheckoutByID does; *result receives its index. Finding nothing is no failure: *result is
 * MC_NO_STUFF and *receipt null. The importance directory cannot be searched (3). */
VT_EXPORT ErrCode MC_CheckoutBySortDir(MC_SortDirH dir, uint32_t flags, const MC_Key *key,
                                       int32_t direction, MC_ReceiptH *receipt, int32_t *result);
/* Checks the stuff in (flags: MC_CheckinDelete, MC_CheckinNoTouch) and frees the receipt. A read/
 * write receipt puts the stuff back into the sort directories that held it (those still there).
 * A receipt whose tag is wrong answers 2 (" %s (cache check-out receipt)") and nothing changes. */
VT_EXPORT ErrCode MC_CheckinStuff(uint32_t flags, MC_ReceiptH receipt);
/* Makes a read check-out read/write; refused with MC_ErrCheckedOut when other check-outs of the
 * stuff are outstanding. A read/write receipt is left as it is. */
VT_EXPORT ErrCode MC_ConvertCheckoutToWriteable(MC_ReceiptH receipt);
/* What a receipt is for; any output may be null. */
VT_EXPORT ErrCode MC_InqReceipt(MC_ReceiptH receipt, MC_BagH *bag, int32_t *index,
                                int32_t *readWrite);

/* ---- sort directories -------------------------------------------------------------------------- */

/* A new, empty sort directory of bag (allocation "cache sort directory") ordered by compare with
 * refcon; compare null orders by key, word by word as unsigned numbers. */
VT_EXPORT ErrCode MC_NewSortDir(MC_BagH bag, MC_CompareFunc compare, void *refcon,
                                MC_SortDirH *dir);
/* Disposes of a directory (its stuffs stay in the bag). The importance directory cannot be
 * disposed of (3, "unable to dispose importance sort directory"); it goes with its bag. */
VT_EXPORT ErrCode MC_DisposeSortDir(MC_SortDirH dir);
/* Changes the order (compare null: by key) and re-sorts the directory. Not for the importance
 * directory (3). */
VT_EXPORT ErrCode MC_SetSortFunc(MC_SortDirH dir, MC_CompareFunc compare, void *refcon);
/* Adds the stuff at index to dir at its sorted place (before entries that compare equal); a stuff
 * already there stays as it is. A stuff held for writing: MC_ErrCheckedOut. A directory that was
 * disposed of: 3 ("unable to add cached item to disposed sort directory"). */
VT_EXPORT ErrCode MC_AddStuffToSortDir(MC_SortDirH dir, int32_t index);
/* Visits the directory's stuffs in its order, as MC_IterateStuffBag does. */
VT_EXPORT ErrCode MC_IterateStuffSortDir(MC_SortDirH dir, MC_IterateFunc visit, void *refcon);

/* ---- memory ------------------------------------------------------------------------------------ */

enum {
	MC_FreeTrack = 0x1,       /* re-read the memory figures after each purge */
	MC_FreeTrackAlso = 0x2    /* the same (kept for callers that pass it) */
};

/* Frees memory by purging the bag's stuffs, least important first, until the free memory reaches
 * target bytes. Free memory is the room under the maximum usage limit of the memory layer or,
 * without limits, what the system said was available at the start plus what the cache freed.
 * Runs only at nesting level 1 (else it does nothing and answers 0) and when the bag holds stuffs.
 * Pinned, checked-out and spilled stuffs are left alone. Without MC_FreeTrack or MC_FreeTrackAlso
 * the figures are read once, so every purgeable stuff is purged unless the target is met at the
 * start. *freedSome is 1 when the free memory grew. */
VT_EXPORT ErrCode MC_FreeUpSomeMemory(MC_BagH bag, uint32_t flags, uint64_t target,
                                      int32_t *freedSome);

VT_EXTERN_C_END

#endif
