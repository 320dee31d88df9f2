/*
 * BEE_Item.cpp -- item records: their checks, creation with the defaults of each kind, disposal
 * with what they own, and their place in the folders of the tree.
 */
#include "BEE/indep/BEEp.h"
#include "BEE/indep/BEEp_Cache.h"
#include "BEE/indep/BEEp_Geometry.h"

#include <ctime>

#include "EMUL.h"

namespace {

// Passed to LIST_New as its third argument for every list this file makes, both handle lists and
// stamp lists.
constexpr int32_t kListBlockItems = 8;

constexpr uint16_t kDefaultCompWidth = 640;
constexpr uint16_t kDefaultCompHeight = 480;
// The frame rate is a fixed-point value; shifting 30 left by 16 gives a whole part of 30.
constexpr M_Fixed kDefaultFrameRate = 30 << 16;
// Used as a tick count times the frame duration's scale, so the default duration is ten seconds
// whatever that scale is.
constexpr int32_t kDefaultCompSeconds = 10;
constexpr uint16_t kDefaultSolidSize = 100;

// The wall-clock time in seconds, narrowed to 32 bits, stamped as the new record's modification
// date.
uint32_t Today(void)
{
	return (uint32_t)std::time(nullptr);
}

/* The record is packed: its pointer and time fields may be misaligned, so they are made in
 * locals and stored by assignment, never written through a pointer to the field. */
ErrCode InitComp(BEE_ItemH item)
{
	// The frame duration is worked out first so that every time field below can share its scale.
	T_Time frameDuration;
	if (ErrCode err = BEEp_FrameDurationForRate(kDefaultFrameRate, &frameDuration))
		return err;
	// Starts all null so that, when one list fails, the cleanup loop disposes only the lists
	// already made.
	LIST_Handle lists[3] = {};
	for (LIST_Handle &list : lists)
		if (ErrCode err = BEEp_NewHandleList(&list)) {
			for (LIST_Handle made : lists)
				if (made)
					LIST_Dispose(made, nullptr);
			return err;
		}
	// Copied into a local because the record's time fields are packed and may be misaligned.
	const uint32_t scale = frameDuration.scale;
	BEE_CompPart comp = {};
	comp.layers = lists[0];
	comp.further[0] = lists[1];
	comp.further[1] = lists[2];
	comp.dsf = BEE_MAKE_DSF(1, 1);
	comp.pixelAspect = {1, 1};
	comp.width = kDefaultCompWidth;
	comp.height = kDefaultCompHeight;
	comp.shutterAngle = {1, 2};
	comp.shutterPhase = {0, 1};
	comp.frameRate = kDefaultFrameRate;
	comp.frameDuration = frameDuration;
	comp.currentTime = {0, scale};
	comp.workStart = {0, scale};
	// For example, a scale of 600 gives {6000, 600}, which is ten seconds.
	comp.duration = {kDefaultCompSeconds * (int32_t)scale, scale};
	comp.workDuration = comp.duration;
	comp.furtherTime = {0, scale};
	// From here the three lists belong to the record, so the comp case of DisposeContents frees
	// them if the geometry step fails.
	std::memcpy(&(**item).u.comp, &comp, sizeof comp);
	/* on failure the caller disposes of what was made */
	return BEEp_NewCompGeometry(item);
}

// Makes a list whose entries are itemSize bytes each, unlike the handle lists, which hold
// pointers.
ErrCode NewList(int32_t itemSize, LIST_Handle *list)
{
	return LIST_New(0, itemSize, kListBlockItems, 0, list);
}

/* Fills the parts of a new record that own blocks; on failure the record is disposed of by the
 * caller (every list field is null or valid). */
ErrCode InitRecord(BEE_ItemH item, int32_t kind)
{
	// Both stamp lists are stored as soon as each is made. The block was allocated cleared, so any
	// list not yet made stays null, and DisposeContents can free a half-built record.
	for (int32_t which = 0; which < 2; ++which) {
		LIST_Handle stamps = nullptr;
		if (ErrCode err = NewList(sizeof(BEE_StampSpan), &stamps))
			return err;
		(**item).stamps[which] = stamps;
	}
	// The users list is stored before the kind-specific part, so it is freed even if that part
	// fails.
	LIST_Handle list = nullptr;
	if (ErrCode err = BEEp_NewHandleList(&list))
		return err;
	(**item).users = list;
	switch (kind) {
	case BEE_ItemFolder:
		// Reusing `list` is fine because the users handle is already stored in the record.
		if (ErrCode err = BEEp_NewHandleList(&list))
			return err;
		(**item).u.folder.children = list;
		return VT_ErrNone;
	case BEE_ItemComp:
		(**item).flags |= BEE_ItemFlagHasVideo;
		return InitComp(item);
	case BEE_ItemSolid:
		(**item).flags |= BEE_ItemFlagHasVideo;
		(**item).u.solid.width = kDefaultSolidSize;
		(**item).u.solid.height = kDefaultSolidSize;
		return VT_ErrNone;
	// Only the footage's current time gets a default; its footage handle stays null until set
	// elsewhere.
	case BEE_ItemFootage:
		(**item).u.footage.currentTime = {0, BEE_TICKS_SCALE};
		return VT_ErrNone;
	// The remaining kinds in BEEp_NewItem's range need nothing beyond the common lists.
	default:
		return VT_ErrNone;
	}
}

// Tolerates null, so teardown can free partly built records.
void DisposeList(LIST_Handle list)
{
	if (list)
		LIST_Dispose(list, nullptr);
}

/* Frees what the record owns, children first; the handle itself stays. */
void DisposeContents(BEE_ItemH item)
{
	// The cache is told first, while the record's contents are still intact.
	BEEp_CacheForgetItem(item);
	BEE_Item &rec = BEEp_Rec(item);
	switch (rec.kind) {
	case BEE_ItemFolder:
		if (LIST_Handle children = rec.u.folder.children) {
			// Children go back to front. Each entry that passes BEEp_IsItem is emptied recursively
			// and its handle freed; an entry that fails the check is left as it is.
			for (int32_t i = BEEp_Count(children) - 1; i >= 0; --i) {
				BEE_ItemH child = BEEp_At<BEE_ItemH>(children, i);
				if (BEEp_IsItem(child)) {
					DisposeContents(child);
					DisposeHandle(reinterpret_cast<Handle>(child));
				}
			}
		}
		// The children list is freed and cleared only after every child is gone, so a repeat call
		// finds nothing.
		DisposeList((**item).u.folder.children);
		(**item).u.folder.children = nullptr;
		break;
	case BEE_ItemComp:
		// Layers are released only through the registered dispose hook. Without a hook, only the
		// list holding them is freed.
		if (LIST_Handle layers = rec.u.comp.layers; layers && BEEp_Layers().dispose)
			for (int32_t i = BEEp_Count(layers) - 1; i >= 0; --i)
				BEEp_Layers().dispose(BEEp_At<BEE_LayerH>(layers, i));
		// Geometry is released before the layer lists are freed.
		BEEp_DisposeCompGeometry(item);
		DisposeList((**item).u.comp.layers);
		DisposeList((**item).u.comp.further[0]);
		DisposeList((**item).u.comp.further[1]);
		(**item).u.comp.layers = (**item).u.comp.further[0] = (**item).u.comp.further[1] = nullptr;
		break;
	case BEE_ItemFootage:
		// The field is cleared before the hook runs, so the record never points at a block that
		// has been released.
		if (Handle footage = rec.u.footage.footage) {
			rec.u.footage.footage = nullptr;
			if (BEEp_Footage().dispose)
				BEEp_Footage().dispose(footage);
		}
		break;
	default:
		break;
	}
	// The record is fetched again after the kind-specific calls above, which may have moved the
	// relocatable block, rather than reusing rec.
	BEE_Item &after = BEEp_Rec(item);
	// Every kind may carry a proxy. It is released through the same footage hook, and is only
	// dropped when no hook is set.
	if (Handle proxy = after.proxy) {
		after.proxy = nullptr;
		if (BEEp_Footage().dispose)
			BEEp_Footage().dispose(proxy);
	}
	if (after.comment) {
		DisposeHandle(after.comment);
		(**item).comment = nullptr;
	}
	DisposeList(after.users);
	DisposeList(after.stamps[0]);
	DisposeList(after.stamps[1]);
	after.users = after.stamps[0] = after.stamps[1] = nullptr;
	// With the magic gone, BEEp_IsItem rejects this handle from now on, for example a stale entry
	// in a parent's list.
	after.magic = 0;
}

} // namespace

// A null list counts as empty, so loops over absent lists run zero times.
int32_t BEEp_Count(LIST_Handle list)
{
	return list ? (**list).numItems : 0;
}

// Entries are Handle-sized, so these lists hold item, layer or other handles directly.
ErrCode BEEp_NewHandleList(LIST_Handle *list)
{
	return LIST_New(0, (int32_t)sizeof(Handle), kListBlockItems, 0, list);
}

// Each test guards the next: non-null, valid to the emulation layer, master pointer present, block
// at least a record long, and only then the magic read.
bool BEEp_IsItem(BEE_ItemH item)
{
	Handle h = reinterpret_cast<Handle>(item);
	return h && EMUL_IsValidHandle(h) && *h && GetHandleSize(h) >= (Size)sizeof(BEE_Item) &&
	       (**item).magic == BEE_ITEM_MAGIC;
}

ErrCode BEEp_CheckItem(BEE_ItemH item, int32_t site)
{
	return BEEp_IsItem(item) ? VT_ErrNone : BEEp_ReportDamaged(site);
}

// The output is cleared first, so it is null on every failure after the parameter check.
ErrCode BEEp_NewItem(int32_t kind, const char *name, BEE_ItemH *item)
{
	if (!item)
		return BEEp_BadParam(BEEp_SiteNewItem, "BEEp_NewItem");
	*item = nullptr;
	if (kind < BEE_ItemFolder || kind > BEE_ItemFootage)
		return BEEp_ReportStrange(BEEp_SiteNewItem, BEEp_StrCtxItemType, kind);
	// A cleared block leaves every owned-list field null, which InitRecord's partial-failure
	// cleanup relies on.
	Handle block = U_AllocateHandleClear(BEEp_Loc(BEEp_SiteNewItem), BEEp_Str(BEEp_StrAllocItem),
	                                     sizeof(BEE_Item), 0);
	if (!block)
		return VT_ErrOutOfMemory;
	BEE_ItemH h = reinterpret_cast<BEE_ItemH>(block);
	BEE_Item &rec = BEEp_Rec(h);
	rec.magic = BEE_ITEM_MAGIC;
	rec.kind = (int16_t)kind;
	rec.modDate = Today();
	// A null name is stored as empty. Longer names are cut to BEE_NAME_SIZE by U_CopyString.
	U_CopyString(name ? name : "", BEE_NAME_SIZE, rec.name);
	uint32_t id = 0;
	BEE_FreshID(&id);
	rec.id = id;
	// On failure, whatever InitRecord made is freed before the bare handle.
	if (ErrCode err = InitRecord(h, kind)) {
		DisposeContents(h);
		DisposeHandle(block);
		return err;
	}
	*item = h;
	return VT_ErrNone;
}

// Refuses an item that is still in a folder, since freeing it would leave a dangling entry in that
// folder's children. Any descendants are freed along with it.
ErrCode BEEp_DisposeItem(BEE_ItemH item)
{
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteDisposeItem))
		return err;
	if (BEEp_Rec(item).parent)
		return BEEp_BadParam(BEEp_SiteDisposeItem, "BEEp_DisposeItem");
	DisposeContents(item);
	DisposeHandle(reinterpret_cast<Handle>(item));
	return VT_ErrNone;
}

ErrCode BEEp_InsertItem(BEE_ItemH folder, int32_t index, BEE_ItemH item)
{
	if (ErrCode err = BEEp_CheckItem(folder, BEEp_SiteInsertItem))
		return err;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteInsertItem))
		return err;
	if (BEEp_Rec(folder).kind != BEE_ItemFolder)
		return BEEp_ReportStrange(BEEp_SiteInsertItem, BEEp_StrCtxFolder, BEEp_Rec(folder).kind);
	int32_t inside = 0;
	// Whatever BEE_DoesFolderContainItem reports in inside is part of the refusal test below.
	BEE_DoesFolderContainItem(item, folder, &inside);
	const LIST_Handle children = BEEp_Children(folder);
	// An index of -1 or any value from 0 to the child count is accepted; with three children, -1
	// through 3 pass.
	if (BEEp_Rec(item).parent || item == folder || inside || item == BEEp_Root() || index < -1 ||
	    index > BEEp_Count(children))
		return BEEp_BadParam(BEEp_SiteInsertItem, "BEEp_InsertItem");
	if (ErrCode err = LIST_Insert(&item, index, children))
		return err;
	// The parent is set only after the list insert succeeds, so a failed insert leaves the item
	// unparented.
	BEEp_Rec(item).parent = folder;
	return VT_ErrNone;
}

// Both outputs are reset first, so every failure leaves null and BEE_NOT_FOUND_INDEX.
ErrCode BEEp_RemoveItem(BEE_ItemH item, BEE_ItemH *parent, int32_t *index)
{
	if (parent)
		*parent = nullptr;
	if (index)
		*index = BEE_NOT_FOUND_INDEX;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteRemoveItem))
		return err;
	BEE_ItemH folder = BEEp_Rec(item).parent;
	if (!folder)
		return BEEp_BadParam(BEEp_SiteRemoveItem, "BEEp_RemoveItem");
	if (ErrCode err = BEEp_CheckItem(folder, BEEp_SiteRemoveItem))
		return err;
	const LIST_Handle children = BEEp_Children(folder);
	int32_t position = -1;
	for (int32_t i = 0; i < BEEp_Count(children) && position < 0; ++i)
		if (BEEp_At<BEE_ItemH>(children, i) == item)
			position = i;
	// A parent that does not list the item means the tree is inconsistent, so the record is
	// reported damaged rather than given a bad-parameter error.
	if (position < 0)
		return BEEp_ReportDamaged(BEEp_SiteRemoveItem);
	BEE_ItemH removed = nullptr;
	if (ErrCode err = LIST_Remove(position, children, nullptr, &removed))
		return err;
	// Once cleared, the item may be disposed or inserted elsewhere.
	BEEp_Rec(item).parent = nullptr;
	if (parent)
		*parent = folder;
	if (index)
		*index = position;
	return VT_ErrNone;
}

ErrCode BEEp_SetItemName(BEE_ItemH item, const char *name)
{
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteSetItemName))
		return err;
	if (!name)
		return BEEp_BadParam(BEEp_SiteSetItemName, "BEEp_SetItemName");
	// The name is copied into a local, then the whole buffer is copied into the packed record in
	// one memcpy.
	char copy[BEE_NAME_SIZE];
	U_CopyString(name, BEE_NAME_SIZE, copy);
	std::memcpy(BEEp_Rec(item).name, copy, BEE_NAME_SIZE);
	return VT_ErrNone;
}

// A null or empty comment clears the existing one. The new block is made before the old one is
// freed, so running out of memory keeps the old comment.
ErrCode BEEp_SetItemComment(BEE_ItemH item, const char *comment)
{
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteSetItemComment))
		return err;
	Handle text = nullptr;
	if (comment && comment[0] != '\0') {
		// The size counts the terminating null, which is copied too.
		const size_t size = std::strlen(comment) + 1;
		text = U_AllocateHandle(BEEp_Loc(BEEp_SiteSetItemComment), BEEp_Str(BEEp_StrAllocComment),
		                        (uint32_t)size, 0);
		if (!text)
			return VT_ErrOutOfMemory;
		std::memcpy(*text, comment, size);
	}
	if (Handle old = BEEp_Rec(item).comment)
		DisposeHandle(old);
	BEEp_Rec(item).comment = text;
	return VT_ErrNone;
}
