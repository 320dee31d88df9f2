/*
 * LIST.h -- dynamic lists of fixed-size items.
 *
 * A list is a relocatable block (a handle, allocation name "list") holding a header and then the
 * items, contiguous, in blocks of blockSize items. The block always holds one item more than the
 * capacity: a scratch slot used by sorting. A list may carry item functions: a dispose function
 * (called on each item the list discards), a compare function (ordering for searches and sorts)
 * and a first function that the list only keeps for its owner.
 *
 * Lists of 4-byte items have a family of operations taking items by value (LIST_Insert4 ...).
 * Their functions may be the 4-byte forms (LIST_Set4Funcs); without a compare function they order
 * items as signed 32-bit numbers.
 *
 * Results. Every operation returns an ErrCode and reports its failures once, with severity 8 at
 * (27 << 16) | site, in the form "<message>" with the operation's phrase in place of %s:
 *   10      "attempt to %s a position outside of list length."   index out of range
 *   0x1B01  "cannot %s a read-only list."
 *   0x1B02  "cannot %s a locked list."       the block would have to change size
 *   0x1B03  "cannot %s an unlocked list."
 *   0x1B04  "attempt to %s an invalid range of a list."
 *   0x1B05  "could not find the item to %s."
 *   0x1B06  "invalid list information in file (%s)."
 * More than LIST_MAX_ITEMS items report "resizing list (too many items)" as code 10; the
 * 4-byte family on another list "requires a list of 4 byte items." as code 3. A null, dead or
 * foreign handle answers 3 ("invalid list."), a header that fails its checks (magic, sizes,
 * counts) 2 ("damaged list header."), other bad arguments 3. Allocation failures are reported by
 * the memory package and answered as 4. Nothing is changed by a call that fails, unless said.
 * Codes returned by item functions and visitors are passed up without a report.
 */
#ifndef LIST_H
#define LIST_H

#include "SLU.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define LIST_MAJOR_VERSION 8
#define LIST_MINOR_VERSION 11

VT_EXPORT int32_t LIST_PkgObjectVersion(void);
/* Checks, on the first call, the packages LIST depends on; then compares LIST's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode LIST_CheckVersions(LocCode loc, int32_t expectedMajor);

/* LIST's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table LISTp_G_STRs;
VT_EXPORT extern const char *const LISTp_G_STRtab[];

enum {
	LIST_ErrReadOnly = VT_PKG_ERR(VT_PkgLIST, 1),  /* 0x1B01 */
	LIST_ErrLocked = VT_PKG_ERR(VT_PkgLIST, 2),    /* 0x1B02 */
	LIST_ErrUnlocked = VT_PKG_ERR(VT_PkgLIST, 3),  /* 0x1B03 */
	LIST_ErrRange = VT_PKG_ERR(VT_PkgLIST, 4),     /* 0x1B04 */
	LIST_ErrNotFound = VT_PKG_ERR(VT_PkgLIST, 5),  /* 0x1B05 */
	LIST_ErrFileInfo = VT_PKG_ERR(VT_PkgLIST, 6)   /* 0x1B06 */
};

#define LIST_MAGIC 0xD00BEEu
#define LIST_DISPOSED_MAGIC (0xD00BEEu + 0x11011u)  /* 0xD11BFF, written just before freeing */
#define LIST_MAX_ITEMS 2000000000
#define LIST_INSERT_FAILED ((int32_t)0x80000000)     /* position out of a failed sorted insertion */

typedef struct LIST_Header **LIST_Handle;

/* Item functions. refcon is the reference value the calling operation was given. */
typedef ErrCode (*LIST_ItemFunc)(void *refcon, LIST_Handle list, void *item);
typedef ErrCode (*LIST_DisposeFunc)(void *refcon, LIST_Handle list, void *item);
/* Negative, zero or positive as a orders before, with or after b. */
typedef int32_t (*LIST_CompareFunc)(void *refcon, LIST_Handle list, const void *a, const void *b);
/* The forms of lists of 4-byte items, taking the items by value. */
typedef ErrCode (*LIST_Dispose4Func)(void *refcon, LIST_Handle list, int32_t item);
typedef int32_t (*LIST_Compare4Func)(void *refcon, LIST_Handle list, int32_t a, int32_t b);
/* Makes destination (item-size bytes) an independent copy of source, e.g. duplicating the blocks
 * an item owns. */
typedef ErrCode (*LIST_CopyFunc)(void *refcon, LIST_Handle list, const void *source,
                                 void *destination);
/* Visitors of LIST_ForEach / LIST_ForRange: a non-zero answer stops the walk and is answered. */
typedef ErrCode (*LIST_VisitFunc)(void *refcon, LIST_Handle list, void *item, int32_t index);
typedef ErrCode (*LIST_Visit4Func)(void *refcon, LIST_Handle list, int32_t item, int32_t index);

/* Header flags. The low byte is the caller's, given to LIST_New. */
enum {
	LIST_FlagNoAutoCompact = 0x1,  /* do not shrink the block when the count shrinks */
	LIST_FlagNoFunc1 = 0x100,      /* function 1 not set */
	LIST_FlagNoDispose = 0x200,    /* dispose function not set */
	LIST_FlagNoCompare = 0x400,    /* compare function not set */
	/* In memory only (never written): the dispose / compare function is the 4-byte form. */
	LIST_FlagDispose4 = 0x2000,
	LIST_FlagCompare4 = 0x4000
};

/* The header at the start of the block. Its file form, the 'lhd3' atom, is exactly the 52 bytes of
 * the offsets below, big-endian (the 32-bit and 16-bit numbers swapped). In memory the three
 * function fields hold native pointers, so on a 64-bit platform they sit at 40, 48 and 56 and the
 * items start at 64; in the file each is written as a 32-bit 0, and the flags 0x100, 0x200 and
 * 0x400 tell which were set. */
typedef struct LIST_Header {
	uint32_t magic;          /*  0 LIST_MAGIC */
	int32_t userLong;        /*  4 the owner's number (LIST_SetUserLong); 0 at creation */
	int32_t numItems;        /*  8 */
	int32_t numBlocks;       /* 12 allocated blocks */
	int32_t itemSize;        /* 16 bytes */
	int32_t blockSize;       /* 20 items per block */
	int32_t minBlocks;       /* 24 the block never shrinks below this many blocks */
	int32_t capacity;        /* 28 numBlocks * blockSize items */
	uint16_t flags;          /* 32 */
	int16_t lockCount;       /* 34 */
	int16_t readOnlyCount;   /* 36 non-zero refuses changes of the items */
	int16_t reserved;        /* 38 zero */
	LIST_ItemFunc func1;     /* 40 */
	LIST_DisposeFunc disposeFunc;  /* 44 (a LIST_Dispose4Func under LIST_FlagDispose4) */
	LIST_CompareFunc compareFunc;  /* 48 (a LIST_Compare4Func under LIST_FlagCompare4) */
} LIST_Header;

#define LIST_FILE_HEADER_SIZE 52

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(LIST_Header) == LIST_FILE_HEADER_SIZE, "list header");
static_assert(offsetof(LIST_Header, compareFunc) == 48, "list header");
#endif

/* ---- life ------------------------------------------------------------------------------------- */

/* A new empty list: (blockSize * minBlocks + 1) * itemSize bytes of items after the header,
 * cleared. flags: the low byte (LIST_FlagNoAutoCompact); no function is set. itemSize and
 * blockSize at least 1, minBlocks at least 0 (else 3). Reports "no strings for pkg #27!" (0x1C01)
 * when LIST's strings were never installed. *list is null on failure. */
VT_EXPORT ErrCode LIST_New(int32_t flags, int32_t itemSize, int32_t blockSize, int32_t minBlocks,
                           LIST_Handle *list);
/* Calls the dispose function on every item (with refcon), marks the header disposed and frees the
 * block. A null list does nothing. Refused for a read-only list (0x1B01, "dispose"). Answers the
 * first failure of the dispose function; the list is freed in any case. */
VT_EXPORT ErrCode LIST_Dispose(LIST_Handle list, void *refcon);
/* A new list with the same header and the same item bytes; it starts unlocked and writable. */
VT_EXPORT ErrCode LIST_Duplicate(LIST_Handle list, LIST_Handle *copy);
/* LIST_Duplicate whose items are made by copyFn (null: byte copies), for items that own blocks.
 * When copyFn fails, the items copied so far are disposed of and the copy freed. */
VT_EXPORT ErrCode LIST_Clone(LIST_Handle list, LIST_CopyFunc copyFn, void *refcon, LIST_Handle *copy);

/* ---- item functions --------------------------------------------------------------------------- */

/* The function table: function 1, dispose, compare, in that order. */
typedef struct LIST_Funcs {
	LIST_ItemFunc func1;
	LIST_DisposeFunc dispose;
	LIST_CompareFunc compare;
} LIST_Funcs;
typedef struct LIST_Funcs4 {
	LIST_ItemFunc func1;
	LIST_Dispose4Func dispose;
	LIST_Compare4Func compare;
} LIST_Funcs4;
/* A table entry that clears its function (in LIST_SetFuncs) or tells that it is not set (out of
 * LIST_GetFuncs). A null entry leaves the function as it is. */
#define LIST_FUNC_CLEAR(type) ((type)(intptr_t)-1)

/* Sets the first count (1..3) functions of table. */
VT_EXPORT ErrCode LIST_SetFuncs(LIST_Handle list, int32_t count, const LIST_Funcs *table);
/* The functions; LIST_FUNC_CLEAR for those not set (and, for dispose and compare, for the 4-byte
 * forms, which LIST_Get4Funcs answers). */
VT_EXPORT ErrCode LIST_GetFuncs(LIST_Handle list, LIST_Funcs *table);
/* The same for lists of 4-byte items with the by-value forms. */
VT_EXPORT ErrCode LIST_Set4Funcs(LIST_Handle list, int32_t count, const LIST_Funcs4 *table);
VT_EXPORT ErrCode LIST_Get4Funcs(LIST_Handle list, LIST_Funcs4 *table);

/* ---- locks, read-only, user number ------------------------------------------------------------ */

enum { LIST_LockNormal = 1, LIST_LockHigh = 2 };
/* Counts a lock; the first locks the block (LIST_LockHigh first moves it high in memory). While
 * locked, the items stay where they are and nothing may change the block's size (0x1B02). More
 * than 32000 locks answer 10. */
VT_EXPORT ErrCode LIST_Lock(int32_t mode, LIST_Handle list);
/* Undoes one lock; the last unlocks the block. An unlocked list: 0x1B03 ("unlock"). */
VT_EXPORT ErrCode LIST_Unlock(LIST_Handle list);
/* The read-only count: while it is above 0 the items cannot be inserted, removed, changed,
 * reordered or disposed of (0x1B01). Removing from 0 answers 3; adding beyond 32000 answers 10. */
VT_EXPORT ErrCode LIST_AddReadOnly(LIST_Handle list);
VT_EXPORT ErrCode LIST_RemoveReadOnly(LIST_Handle list);
VT_EXPORT ErrCode LIST_SetUserLong(LIST_Handle list, int32_t value);
VT_EXPORT ErrCode LIST_GetUserLong(LIST_Handle list, int32_t *value);

/* ---- size --------------------------------------------------------------------------------------- */

VT_EXPORT ErrCode LIST_GetNumItems(LIST_Handle list, int32_t *count);
VT_EXPORT ErrCode LIST_IsEmpty(LIST_Handle list, int32_t *empty);
/* Shrinking removes the items from the end one by one through LIST_Remove when a dispose function
 * is set (so they are disposed of, with refcon), otherwise only lowers the count; then compacts
 * unless LIST_FlagNoAutoCompact. Growing reserves room and clears the new items. A negative count
 * answers 3, one above LIST_MAX_ITEMS 10. Phrase "adjust size of". */
VT_EXPORT ErrCode LIST_SetNumItems(int32_t count, LIST_Handle list, void *refcon);
/* Makes room for items more items: when count + items exceeds the capacity, adds as many blocks as
 * the missing items need. */
VT_EXPORT ErrCode LIST_ReserveSpace(int32_t items, LIST_Handle list);
/* Shrinks the block to max(ceil(count / blockSize), minBlocks) blocks. */
VT_EXPORT ErrCode LIST_Compact(LIST_Handle list);
/* Changes the block size to items (at least 1) and the block count to
 * max(ceil(capacity / items), minBlocks), resizing when the byte size changes. */
VT_EXPORT ErrCode LIST_SetBlockSize(int32_t items, LIST_Handle list);

/* ---- items ---------------------------------------------------------------------------------------
 * Indices count from 0; where an index is taken, -1 means the last item. A list whose block is full
 * grows by one block when an item is inserted. item pointers may point into the list itself. */

/* The address of an item (index -1..count-1, phrase "get an item address from"). lock > 0 first
 * locks the list with that mode (the caller unlocks); without a lock held, 0x1B03. */
VT_EXPORT ErrCode LIST_GetAddress(LIST_Handle list, int32_t index, int32_t lock, void **address);
/* Inserts a copy of item (null: zeros) at position 0..count (-1 appends); later items move up. */
VT_EXPORT ErrCode LIST_Insert(const void *item, int32_t position, LIST_Handle list);
/* LIST_Insert with the new item made from item by copyFn (null: a byte copy); when copyFn fails
 * the list is left as it was. */
VT_EXPORT ErrCode LIST_InsertCopy(const void *item, LIST_CopyFunc copyFn, void *refcon,
                                  int32_t position, LIST_Handle list);
/* Inserts item before the first item not less than it (so before equal items), found by binary
 * search with compare (null: the list's compare function, else the default order). *position
 * (may be null) receives the index, LIST_INSERT_FAILED on failure. */
VT_EXPORT ErrCode LIST_InsertSorted(const void *item, LIST_CompareFunc compare, void *refcon,
                                    LIST_Handle list, int32_t *position);
/* Removes the item at index. With copy (item-size bytes) the item is copied out and becomes the
 * caller's; without, the dispose function (if set) is called on it. */
VT_EXPORT ErrCode LIST_Remove(int32_t index, LIST_Handle list, void *refcon, void *copy);
/* Removes (disposing of) the first item whose bytes equal item's; none: 0x1B05 ("remove"). */
VT_EXPORT ErrCode LIST_RemoveByItem(const void *item, LIST_Handle list, void *refcon);
/* Removes (disposing of) count items from first; a range outside the list: 0x1B04 ("remove"). */
VT_EXPORT ErrCode LIST_RemoveRange(int32_t first, int32_t count, LIST_Handle list, void *refcon);
/* Overwrites the item at index with item's bytes (the old item is not disposed of). */
VT_EXPORT ErrCode LIST_SetItem(LIST_Handle list, int32_t index, const void *item);
/* Overwrites the item at index with a copy of item made by copyFn (null: a byte copy). */
VT_EXPORT ErrCode LIST_SetItemCopy(LIST_Handle list, void *refcon, int32_t index, const void *item,
                                   LIST_CopyFunc copyFn);
/* Copies the item at index into item. */
VT_EXPORT ErrCode LIST_GetItem(LIST_Handle list, int32_t index, void *item);
/* Makes copy an independent copy of the item at index through copyFn (null: a byte copy). */
VT_EXPORT ErrCode LIST_GetItemCopy(LIST_Handle list, void *refcon, int32_t index,
                                   LIST_CopyFunc copyFn, void *copy);
/* The index of the first item whose bytes equal item's; none: -1 and 0x1B05. */
VT_EXPORT ErrCode LIST_GetItemPos(LIST_Handle list, const void *item, int32_t *index);
/* Exchanges two items. */
VT_EXPORT ErrCode LIST_Swap(LIST_Handle list, int32_t a, int32_t b);
/* Moves the item at from to index to; the items between shift by one. */
VT_EXPORT ErrCode LIST_Move(LIST_Handle list, int32_t from, int32_t to);
/* Rotates every item by amount places toward the end (negative: toward the start), wrapping. */
VT_EXPORT ErrCode LIST_Rotate(LIST_Handle list, int32_t amount);
VT_EXPORT ErrCode LIST_Reverse(LIST_Handle list);
/* Calls visit on every item in order, the list locked meanwhile; items inserted or removed by the
 * visitor are taken into account. */
VT_EXPORT ErrCode LIST_ForEach(LIST_Handle list, void *refcon, LIST_VisitFunc visit);
/* The same on count items from first (0x1B04 when the range leaves the list). */
VT_EXPORT ErrCode LIST_ForRange(LIST_Handle list, void *refcon, int32_t first, int32_t count,
                                LIST_VisitFunc visit);

/* ---- order ---------------------------------------------------------------------------------------
 * compare null: the list's compare function, else the default: items compared byte by byte as
 * unsigned bytes (lists of 4-byte items: as signed 32-bit numbers). The list is locked during a
 * search or sort. */

/* Binary search for key in a sorted list: *index (may be null) receives the index of the first
 * item not less than key (count when none); *found (may be null) is 1 when that item compares
 * equal, and only then is it copied into copy (may be null). */
VT_EXPORT ErrCode LIST_GetSortedItem(LIST_Handle list, LIST_CompareFunc compare, void *refcon,
                                     const void *key, int32_t *found, void *copy, int32_t *index);
/* Sorts keeping equal items in their order (insertion sort). */
VT_EXPORT ErrCode LIST_StableSort(LIST_CompareFunc compare, void *refcon, LIST_Handle list);
/* Sorts with the C library's quicksort; equal items may change order. A quick sort started from
 * inside a compare function of a running one is done as a stable sort. */
VT_EXPORT ErrCode LIST_QuickSort(LIST_CompareFunc compare, void *refcon, LIST_Handle list);
/* *sorted = 1 when no item compares greater than the one after it. */
VT_EXPORT ErrCode LIST_IsSorted(LIST_CompareFunc compare, void *refcon, LIST_Handle list,
                                int32_t *sorted);

/* ---- lists of 4-byte items ---------------------------------------------------------------------- */

VT_EXPORT ErrCode LIST_Insert4(int32_t item, int32_t position, LIST_Handle list);
VT_EXPORT ErrCode LIST_InsertSorted4(int32_t item, LIST_Compare4Func compare, void *refcon,
                                     LIST_Handle list, int32_t *position);
/* item (may be null) receives the removed value, which is then not disposed of. */
VT_EXPORT ErrCode LIST_Remove4(int32_t index, LIST_Handle list, void *refcon, int32_t *item);
VT_EXPORT ErrCode LIST_Set4Item(LIST_Handle list, int32_t index, int32_t item);
VT_EXPORT ErrCode LIST_Get4Item(LIST_Handle list, int32_t index, int32_t *item);
VT_EXPORT ErrCode LIST_Get4ItemPos(LIST_Handle list, int32_t item, int32_t *index);
VT_EXPORT ErrCode LIST_GetSorted4Item(LIST_Handle list, LIST_Compare4Func compare, void *refcon,
                                      int32_t key, int32_t *found, int32_t *index);
VT_EXPORT ErrCode LIST_StableSort4(LIST_Compare4Func compare, void *refcon, LIST_Handle list);
VT_EXPORT ErrCode LIST_QuickSort4(LIST_Compare4Func compare, void *refcon, LIST_Handle list);
VT_EXPORT ErrCode LIST_ForEach4(LIST_Handle list, void *refcon, LIST_Visit4Func visit);

/* ---- files ---------------------------------------------------------------------------------------
 * A list is stored as LIST 'list' { 'lhd3' (the 52-byte header, big-endian, functions as 0),
 * 'ldat' (count * itemSize bytes, the items as stored; only when count > 0) }.
 * LIST_Read also accepts the older header atom 'lhdr': the first 40 bytes of the same layout. */

#define LIST_ID_LIST SLU_FOURCC('l', 'i', 's', 't')
#define LIST_ID_HEADER SLU_FOURCC('l', 'h', 'd', '3')
#define LIST_ID_OLD_HEADER SLU_FOURCC('l', 'h', 'd', 'r')
#define LIST_ID_DATA SLU_FOURCC('l', 'd', 'a', 't')
#define LIST_OLD_HEADER_SIZE 40

/* Writes the list chunk at the file position. */
VT_EXPORT ErrCode LIST_Write(LIST_Handle list, SLU_File *file);
/* Calls before (may be null) on every item (to turn it to file byte order), writes, then calls
 * after (may be null) on every item (to turn it back); after is called on every item before was
 * called on, whatever failed. */
VT_EXPORT ErrCode LIST_WritePlus(LIST_Handle list, LIST_ItemFunc before, LIST_ItemFunc after,
                                 void *refcon, SLU_File *file);
/* Reads the list chunk among the siblings at the file position within parent (may be null) into a
 * new list (*list, null on failure). The list comes back with no functions set, unlocked and
 * writable, its block sized for its items and minimum blocks. A header that does not describe a
 * list reports 0x1B06 with "header length", "header info", "old-style header length",
 * "old-style header info", "unrecognized chunk ID" (the first atom is no header) or
 * "item data length" ('ldat' not count * itemSize bytes); a missing chunk 8449. */
VT_EXPORT ErrCode LIST_Read(SLU_File *file, const SLU_Cursor *parent, LIST_Handle *list);
/* LIST_Read that then calls after (may be null) on every item (to turn it to memory byte order). */
VT_EXPORT ErrCode LIST_ReadPlus(SLU_File *file, const SLU_Cursor *parent, LIST_ItemFunc after,
                                void *refcon, LIST_Handle *list);

VT_EXTERN_C_END

#endif
