/*
 * MCp.h -- what the sources of MC share (private to the library): the records, message indices,
 * report sites, the package state with its nesting guard, and the checks every operation starts
 * with.
 */
#ifndef MCP_H
#define MCP_H

#include <vector>

#include "LIST.h"
#include "MC.h"

/* Indices into MCp_G_STRtab. */
enum {
	MCp_StrBadTagBag = 0,        /* with 2 */
	MCp_StrBadTagSortDir,
	MCp_StrBadTagGlobals,
	MCp_StrBadTagReceipt,
	MCp_StrDiskCache,            /* 5 */
	MCp_StrSearchImportance,
	MCp_StrDisposedDir,
	MCp_StrNotFound,             /* MC_ErrNotFound */
	MCp_StrDisposeImportance,
	MCp_StrRWCheckedOut,         /* MC_ErrCheckedOut */
	MCp_StrHeldForWriting,       /* MC_ErrCheckedOut */
	MCp_StrDisposeCheckedOut,    /* MC_ErrCheckedOut */
	MCp_StrDisposeNonEmpty,      /* warning */
	MCp_StrDisposeGlobal,        /* 3 */
	MCp_StrAllocBag,
	MCp_StrAllocSortDir,
	MCp_StrAllocReceipt,
	MCp_StrCacheOperation,       /* with 3 */
	MCp_StrSpillNeeds,           /* verification failure of MC_AddStuff */
	MCp_StrOrderImportance,      /* 3 */
	MCp_StrCount
};

/* Site numbers of MC's location codes, (58 << 16) | site. */
enum {
	MCp_SiteBirth = 1,
	MCp_SiteDeath,
	MCp_SiteGlobals,
	MCp_SiteNewBag,
	MCp_SiteDisposeBag,
	MCp_SiteCheckBag,
	MCp_SiteDiskInfo,
	MCp_SiteBagQuery,
	MCp_SiteRemoveAll,
	MCp_SitePurgeAll,
	MCp_SiteIterate,
	MCp_SiteAddStuff,
	MCp_SiteDeleteStuff,
	MCp_SiteUpdateStuff,
	MCp_SiteStuffInfo,
	MCp_SiteCheckout,
	MCp_SiteCheckin,
	MCp_SiteConvert,
	MCp_SiteReceipt,
	MCp_SiteNewSortDir,
	MCp_SiteDisposeSortDir,
	MCp_SiteSetSortFunc,
	MCp_SiteAddToSortDir,
	MCp_SiteSortDir,
	MCp_SiteImportance,
	MCp_SiteFreeMemory
};

/* The bag record: 56 bytes on a 32-bit platform. */
struct MC_Bag {
	uint32_t tag;                /*  0 MC_BAG_TAG */
	LIST_Handle stuffs;          /*  4 MC_Stuff slots */
	LIST_Handle sortDirs;        /*  8 MC_SortDirH of every directory, the importance one first */
	uint32_t freeSlot;           /* 12 first free slot, MC_NO_SLOT when none */
	int32_t slotCount;           /* 16 slots holding a stuff */
	uint32_t diskCacheSize;      /* 20 */
	uint32_t diskCachePlace;     /* 24 */
	MC_SortDirH importanceDir;   /* 28 */
	uint32_t spills;             /* 32 disk statistics */
	uint32_t reloads;            /* 36 */
	uint32_t reloadTicks;        /* 40 */
	uint32_t sortedAt;           /* 44 transaction count of the last importance re-sort */
	uint32_t importanceStale;    /* 48 non-zero: re-sort before the next purge whatever the count */
	int32_t busy;                /* 52 operations under way on the bag (it cannot be disposed of) */
};

/* A sort directory: the slot indices of its stuffs, in its order. */
struct MC_SortDir {
	uint32_t tag;                /* MC_SORTDIR_TAG */
	MC_BagH bag;
	MC_CompareFunc compare;      /* null: key order */
	void *refcon;
	LIST_Handle entries;         /* int32_t slot indices */
	int32_t isImportance;
	int32_t busy;                /* searches and sorts under way (it cannot be disposed of) */
};

/* The check-out receipt: 36 bytes on a 32-bit platform. */
struct MC_Receipt {
	uint32_t tag;                /*  0 MC_RECEIPT_TAG */
	MC_Key key;                  /*  4 */
	MC_BagH bag;                 /* 20 */
	int32_t index;               /* 24 */
	int32_t readWrite;           /* 28 */
	LIST_Handle dirs;            /* 32 read/write: MC_SortDirH of the directories that held it */
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(MC_Bag) == 56, "bag record");
static_assert(offsetof(MC_Bag, importanceDir) == 28, "bag record");
static_assert(sizeof(MC_Receipt) == 36, "receipt record");
#endif

/* ---- package state ----------------------------------------------------------------------------- */

struct MCp_Globals {
	uint32_t tag;                /* MC_GLOBALS_TAG while alive */
	uint32_t transactions;
	MC_BagH globalBag;
	int32_t nesting;
	int32_t wordA;
	int32_t wordB;
};
extern MCp_Globals MCp_G;

/* Counts the nesting level for the duration of a public operation. */
class MCp_Nest {
public:
	MCp_Nest() { ++MCp_G.nesting; }
	~MCp_Nest() { --MCp_G.nesting; }
	MCp_Nest(const MCp_Nest &) = delete;
	MCp_Nest &operator=(const MCp_Nest &) = delete;
};

/* Counts an operation under way on a checked bag for the duration of a scope. */
class MCp_Busy {
public:
	explicit MCp_Busy(MC_BagH bag) : bag_(bag) { ++(**bag_).busy; }
	~MCp_Busy() { --(**bag_).busy; }
	MCp_Busy(const MCp_Busy &) = delete;
	MCp_Busy &operator=(const MCp_Busy &) = delete;

private:
	MC_BagH bag_;
};

/* Advances the transaction counter and answers its new value. */
uint32_t MCp_NextTransaction();

/* ---- reports and checks ------------------------------------------------------------------------ */

const char *MCp_Str(int32_t index);
ErrCode MCp_ReportText(int32_t site, ErrCode code, int32_t textIndex, int32_t severity = U_SevError);
/* 3, "cache operation -- bad parameter.". */
ErrCode MCp_BadParam(int32_t site);
/* 2 with the damaged-structure suffix textIndex (severity 16 for the global data). */
ErrCode MCp_ReportBadTag(int32_t site, int32_t textIndex);

/* The package is alive: 2 (" %s (global data)", fatal) otherwise. */
ErrCode MCp_CheckGlobals(int32_t site);
/* The package, then the bag's handle and tag. */
ErrCode MCp_CheckBag(MC_BagH bag, int32_t site);
/* The package, the directory and its bag. */
ErrCode MCp_CheckSortDir(MC_SortDirH dir, int32_t site);
/* The package, the receipt's tag, its bag and that its slot holds the checked-out stuff. */
ErrCode MCp_CheckReceipt(MC_ReceiptH receipt, int32_t site);
/* The slot holds a stuff: MC_ErrNotFound otherwise. */
ErrCode MCp_CheckIndex(MC_BagH bag, int32_t index, int32_t site);

/* ---- records ----------------------------------------------------------------------------------- */

/* The slot's record in the stuff list. Valid until the next allocation or callback. */
inline MC_Stuff &MCp_Stuff(MC_BagH bag, int32_t index)
{
	LIST_Handle list = (**bag).stuffs;
	return reinterpret_cast<MC_Stuff *>(reinterpret_cast<char *>(*list) + sizeof(LIST_Header))[index];
}
inline int32_t MCp_SlotTotal(MC_BagH bag)
{
	return (**(**bag).stuffs).numItems;
}
inline int32_t MCp_EntryCount(LIST_Handle list)
{
	return (**list).numItems;
}
inline int32_t *MCp_Entries(LIST_Handle list)
{
	return reinterpret_cast<int32_t *>(reinterpret_cast<char *>(*list) + sizeof(LIST_Header));
}

/* The importance of a record at transaction count now. */
double MCp_Importance(const MC_Stuff &stuff, uint32_t now);
/* The importance comparison: pinned first, then the more important. */
int32_t MCp_CompareImportance(const MC_Stuff &a, const MC_Stuff &b, uint32_t now);

/* ---- sort directories -------------------------------------------------------------------------- */

/* A new directory record for bag (the caller links it into the bag's list). */
ErrCode MCp_NewSortDir(MC_BagH bag, MC_CompareFunc compare, void *refcon, int32_t isImportance,
                       MC_SortDirH *dir);
/* Frees a directory record and its list (not unlinked from the bag). */
void MCp_FreeSortDir(MC_SortDirH dir);
/* Inserts index at its sorted place (no check of duplicates). */
ErrCode MCp_InsertSorted(MC_SortDirH dir, int32_t index);
/* The position of index in dir, or -1. */
int32_t MCp_FindInDir(MC_SortDirH dir, int32_t index);
/* Takes index out of every directory of its bag; dirsOut (may be null) receives the directories
 * that held it. Fails only when dirsOut cannot grow, and then nothing is taken out. */
ErrCode MCp_TakeOutOfDirs(MC_BagH bag, int32_t index, std::vector<MC_SortDirH> *dirsOut);
/* Whether dir is still one of bag's directories. */
bool MCp_BagHasDir(MC_BagH bag, MC_SortDirH dir);
/* The entry search MC_CheckoutBySortDir makes (direction: MC_Search...): a slot index or
 * MC_NO_STUFF. */
int32_t MCp_SearchDir(MC_SortDirH dir, const MC_Key &key, int32_t direction);
/* Re-sorts the importance directory when the transaction count changed since the last re-sort or
 * the order went stale. */
void MCp_SortImportance(MC_BagH bag);

/* ---- stuffs ------------------------------------------------------------------------------------ */

/* The stuff leaves the bag: out of its directories, its slot freed, its disk file deleted and,
 * with callDispose, its purge callback told in MC_PurgeDispose mode. Answers the callback's or
 * the file's failure (the stuff is gone anyway). */
ErrCode MCp_RemoveStuff(MC_BagH bag, int32_t index, bool callDispose);
/* Asks the stuff's purge callback (MC_PurgeMayKeep) and carries out its answer. *purged (may be
 * null) is set when the stuff was deleted or spilled. */
ErrCode MCp_PurgeStuff(MC_BagH bag, int32_t index, bool *purged);
/* Whether a purge may touch the stuff: not pinned, not checked out, not spilled. */
bool MCp_IsPurgeable(const MC_Stuff &stuff);
/* Deletes a spill file and disposes of its specification. */
ErrCode MCp_DisposeDiskFile(FILE_Spec file);
/* Disposes of a checked bag's lists and record (its stuffs must be gone). */
void MCp_FreeBag(MC_BagH bag);
/* Every stuff leaves the bag, checked out or not. */
void MCp_EmptyBag(MC_BagH bag);

/* The check-out both check-out operations make, on a checked bag and slot. */
ErrCode MCp_Checkout(MC_BagH bag, int32_t index, uint32_t flags, int32_t site,
                     MC_ReceiptH *receipt);

/* Whether receipt was handed out and not checked in yet. */
bool MCp_IsLiveReceipt(MC_ReceiptH receipt);
/* Frees every receipt still out (at death). */
void MCp_FreeAllReceipts();

/* The purge request hook of the memory layer. */
ErrCode MCp_PurgeRequest(void *refcon, uint64_t bytesWanted, uint64_t *bytesFreed);

#endif
