/*
 * LISTp.h -- what the sources of LIST share (private to the library): message indices, report
 * sites, header checks, the internal lock, resizing and item comparison.
 */
#ifndef LISTP_H
#define LISTP_H

#include <cstring>

#include "LIST.h"

/* Indices into LISTp_G_STRtab. */
enum {
	LISTp_StrOutside = 0,     /* 10 */
	LISTp_StrReadOnly,        /* 0x1B01 */
	LISTp_StrLocked,          /* 0x1B02 */
	LISTp_StrUnlocked,        /* 0x1B03 */
	LISTp_StrBadRange,        /* 0x1B04 */
	LISTp_StrNotFound,        /* 0x1B05 */
	LISTp_StrFileInfo,        /* 0x1B06 */
	LISTp_StrUnknown,
	LISTp_StrTooManyItems,
	LISTp_StrNeeds4Byte,
	LISTp_StrInvalidList,
	LISTp_StrDamagedHeader,
	LISTp_StrBadParameter,
	LISTp_StrNotReadOnly,
	LISTp_StrTooManyLocks,
	LISTp_StrAllocList,
	/* what LIST_Read found wrong */
	LISTp_StrOldHeaderInfo,
	LISTp_StrUnrecognizedId,
	LISTp_StrOldHeaderLength,
	LISTp_StrHeaderLength,
	LISTp_StrHeaderInfo,
	LISTp_StrDataLength,
	/* phrases of the operations */
	LISTp_PhDispose,
	LISTp_PhUnlock,
	LISTp_PhReserve,
	LISTp_PhCompact,
	LISTp_PhInsert,
	LISTp_PhRemoveItem,
	LISTp_PhSetItem,
	LISTp_PhGetItem,
	LISTp_PhGetAddress,
	LISTp_PhRemove,
	LISTp_PhAdjustSize,
	LISTp_PhSort,
	LISTp_PhSwap,
	LISTp_PhMove,
	LISTp_PhRotate,
	LISTp_PhReverse,
	LISTp_PhVisit,
	LISTp_PhBlockSize,
	LISTp_PhPosition,
	LISTp_StrCount
};

/* Site numbers of LIST's location codes, (27 << 16) | site. */
enum {
	LISTp_SiteNew = 1,        /* also the allocation of a new list */
	LISTp_SiteDispose,
	LISTp_SiteDuplicate,
	LISTp_SiteFuncs,
	LISTp_SiteLock,
	LISTp_SiteUnlock,
	LISTp_SiteAddress,
	LISTp_SiteNumItems,
	LISTp_SiteReserve,
	LISTp_SiteCompact,
	LISTp_SiteBlockSize,
	LISTp_SiteInsert,
	LISTp_SiteInsertSorted,
	LISTp_SiteRemove,
	LISTp_SiteRemoveRange,
	LISTp_SiteSetItem,
	LISTp_SiteGetItem,
	LISTp_SiteItemPos,
	LISTp_SiteReorder,
	LISTp_SiteForEach,
	LISTp_SiteUserLong,
	LISTp_SiteSearch,
	LISTp_SiteSort,
	LISTp_SiteReadOnly,
	LISTp_SiteWrite,
	LISTp_SiteRead,
	LISTp_SiteCheck,
	LISTp_SiteResize = 0x26   /* every resizing of a list's block */
};

const char *LISTp_Str(int32_t index);
/* Reports the message of code (10, 0x1B01..0x1B06; other codes "unknown error") with the phrase
 * phraseIndex in place of %s; answers code. */
ErrCode LISTp_Report(int32_t site, ErrCode code, int32_t phraseIndex);
/* Reports text textIndex as it stands; answers code. */
ErrCode LISTp_ReportText(int32_t site, ErrCode code, int32_t textIndex);
/* Reports text textIndex with the English text of code appended; answers code. */
ErrCode LISTp_ReportCode(int32_t site, ErrCode code, int32_t textIndex);

/* Checks a list handle and its header: 3 for a null or dead handle, 2 for a damaged header. */
ErrCode LISTp_Check(LIST_Handle list, int32_t site);
/* LISTp_Check, then 3 ("requires a list of 4 byte items.") unless items are 4 bytes. */
ErrCode LISTp_Check4(LIST_Handle list, int32_t site);
/* 0x1B01 with phrase when the list is read-only. */
ErrCode LISTp_CheckWritable(LIST_Handle list, int32_t site, int32_t phrase);
/* Resolves index -1 to the last item and checks 0 <= index < count (10 with phrase). */
ErrCode LISTp_CheckIndex(LIST_Handle list, int32_t site, int32_t phrase, int32_t *index);

inline LIST_Header &LISTp_Hdr(LIST_Handle list)
{
	return **list;
}

inline char *LISTp_Item(LIST_Handle list, int64_t index)
{
	return reinterpret_cast<char *>(*list) + sizeof(LIST_Header) + index * (*list)->itemSize;
}

/* Bytes of a block holding capacity items, the scratch slot and the header. */
inline int64_t LISTp_BlockBytes(int64_t capacity, int32_t itemSize)
{
	return (capacity + 1) * itemSize + (int64_t)sizeof(LIST_Header);
}

/* The function slots keep the 4-byte forms too (told apart by the flags); the cast goes through a
 * function type of no arguments, which converts to and from any other. */
template <typename To, typename From>
To LISTp_FuncCast(From fn)
{
	return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(fn));
}

/* Counts a lock for the duration of a scope, so that callbacks cannot move or resize the list.
 * A scope made with needed false does nothing (no client code runs within it). */
class LISTp_LockScope {
public:
	explicit LISTp_LockScope(LIST_Handle list, bool needed = true);
	~LISTp_LockScope();
	LISTp_LockScope(const LISTp_LockScope &) = delete;
	LISTp_LockScope &operator=(const LISTp_LockScope &) = delete;

private:
	LIST_Handle list_;
};

/* Changes the block to blocks blocks of blockSize items: 0x1B02 with phrase while locked (when the
 * capacity changes); 10 beyond LIST_MAX_ITEMS. */
ErrCode LISTp_ResizeBlocks(LIST_Handle list, int64_t blocks, int32_t blockSize, int32_t phrase);
/* The same keeping the block size. */
ErrCode LISTp_Resize(LIST_Handle list, int64_t blocks, int32_t phrase);
/* Blocks needed for count items, never fewer than the minimum. */
int64_t LISTp_BlocksFor(const LIST_Header &header, int64_t count);
/* Shrinks the block after removals unless the list asks not to or is locked. */
ErrCode LISTp_AutoCompact(LIST_Handle list);

/* Calls the dispose function (either form) on the item at index, the list locked meanwhile. */
ErrCode LISTp_DisposeItem(LIST_Handle list, void *refcon, int32_t index);
/* Inserts at position (validated by the caller) a slot filled from item (null: zeros) by copyFn
 * (null: bytes); grows the block when full. */
ErrCode LISTp_InsertAt(LIST_Handle list, int32_t position, const void *item, LIST_CopyFunc copyFn,
                       void *refcon);
/* Removes count items from first (validated by the caller), disposing of them unless keep. */
ErrCode LISTp_RemoveRange(LIST_Handle list, int32_t first, int32_t count, void *refcon, bool keep);

/* The order searches and sorts use: an explicit function of either form, else the list's, else
 * the default. */
class LISTp_Order {
public:
	LISTp_Order(LIST_Handle list, LIST_CompareFunc compare, LIST_Compare4Func compare4, void *refcon);
	int32_t operator()(const void *a, const void *b) const;
	/* Whether the order calls a client's function (which must find the list locked). */
	bool CallsClient() const { return kind_ == Kind::Items || kind_ == Kind::Values; }
	/* Whether the order is the default one of 4-byte items (signed numbers). */
	bool IsSigned32() const { return kind_ == Kind::Signed32; }

private:
	enum class Kind { Items, Values, Bytes, Signed32 };
	LIST_Handle list_;
	void *refcon_;
	Kind kind_;
	LIST_CompareFunc compare_ = nullptr;
	LIST_Compare4Func compare4_ = nullptr;
	int32_t itemSize_;
};

/* Binary search: the index of the first item not less than key; *found when it compares equal. */
int32_t LISTp_Search(LIST_Handle list, const LISTp_Order &order, const void *key, bool *found);
ErrCode LISTp_StableSort(LIST_Handle list, const LISTp_Order &order);
ErrCode LISTp_QuickSort(LIST_Handle list, const LISTp_Order &order);

#endif
