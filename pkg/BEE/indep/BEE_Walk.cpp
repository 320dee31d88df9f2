/*
 * BEE_Walk.cpp -- walks over the project's tree: every item with a callback, the depth-first
 * successor, finding an item's place, looking up an ID, and containment.
 */
#include "BEE/indep/BEEp.h"

namespace {

// Walks the project's folder tree. BEE_ForEachItem checks its starting folder and hands it to
// WalkFolder, which visits the children depth first, forwards or backwards, keeping each child
// list locked while it is visited. The starting folder itself is never passed to the callback, and
// a nonzero callback result stops the walk and becomes the result. BEE_FindItem and
// BEE_LookupItemID use this walk and return VT_ErrGeneric from their callbacks to stop at a match.
// BEE_GetNextItem and BEE_DoesFolderContainItem follow parent links instead.
struct Walk {
	BEE_ItemFunc fn;
	void *refcon;
	int32_t flags;
};

/* Visits the children of a checked folder. The child list is locked meanwhile so that the
 * handles read from it stay where they are. */
ErrCode WalkFolder(const Walk &walk, BEE_ItemH folder)
{
	const LIST_Handle children = BEEp_Children(folder);
	const int32_t count = BEEp_Count(children);
	// With BEE_IterBackwards the children go last first, and the index handed to fn is still the
	// child's real position.
	const bool backwards = (walk.flags & BEE_IterBackwards) != 0;
	if (ErrCode err = LIST_Lock(LIST_LockNormal, children))
		return err;
	ErrCode result = VT_ErrNone;
	for (int32_t n = 0; n < count && !result; ++n) {
		const int32_t i = backwards ? count - 1 - n : n;
		BEE_ItemH item = BEEp_At<BEE_ItemH>(children, i);
		if (!BEEp_IsItem(item)) {
			result = BEEp_ReportDamaged(BEEp_SiteForEachItem);
			break;
		}
		const bool isFolder = BEEp_Rec(item).kind == BEE_ItemFolder;
		// Folders reach fn only with BEE_IterFolders, but they are descended into either way
		// unless BEE_IterNoDescend is set. A folder passed to fn is entered only if fn returned no
		// error.
		if (!isFolder || (walk.flags & BEE_IterFolders))
			result = walk.fn(walk.refcon, item, folder, i);
		if (!result && isFolder && !(walk.flags & BEE_IterNoDescend))
			result = WalkFolder(walk, item);
	}
	// Reached after every successful lock, including after damage and callback stops; a walk from
	// the root holds the lock that makes BEE_LazyProjectResort postpone sorting.
	LIST_Unlock(children);
	return result;
}

/* The index of item among its parent's children, or -1. */
int32_t IndexInParent(BEE_ItemH parent, BEE_ItemH item)
{
	const LIST_Handle children = BEEp_Children(parent);
	for (int32_t i = 0, count = BEEp_Count(children); i < count; ++i)
		if (BEEp_At<BEE_ItemH>(children, i) == item)
			return i;
	return -1;
}

ErrCode NoProject(int32_t site, const char *operation)
{
	return BEEp_BadParam(site, operation);
}

} // namespace

ErrCode BEE_ForEachItem(BEE_ItemH folder, BEE_ItemFunc fn, void *refcon, int32_t flags)
{
	if (!fn)
		return BEEp_BadParam(BEEp_SiteForEachItem, "BEE_ForEachItem");
	if (!folder) {
		// A null folder means the project's root, and a missing root is reported as a bad
		// parameter.
		folder = BEEp_Root();
		if (!folder)
			return NoProject(BEEp_SiteForEachItem, "BEE_ForEachItem");
	}
	if (ErrCode err = BEEp_CheckItem(folder, BEEp_SiteForEachItem))
		return err;
	if (BEEp_Rec(folder).kind != BEE_ItemFolder)
		return BEEp_ReportStrange(BEEp_SiteForEachItem, BEEp_StrCtxFolder, BEEp_Rec(folder).kind);
	return WalkFolder(Walk{fn, refcon, flags}, folder);
}

ErrCode BEE_GetNextItem(BEE_ItemH item, BEE_ItemH *next)
{
	if (!next)
		return BEEp_BadParam(BEEp_SiteGetNextItem, "BEE_GetNextItem");
	*next = nullptr;
	if (!item) {
		*next = BEEp_Root();
		return VT_ErrNone;
	}
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetNextItem))
		return err;
	// Finds the preorder successor: a non-empty folder's first child, or else the next sibling of
	// the item or of its nearest ancestor that has one. With a root holding A (which holds a1) and
	// then B, a1 is followed by B, and B by null.
	if (BEEp_Rec(item).kind == BEE_ItemFolder && BEEp_Count(BEEp_Children(item)) > 0) {
		*next = BEEp_At<BEE_ItemH>(BEEp_Children(item), 0);
		return VT_ErrNone;
	}
	for (BEE_ItemH child = item; BEE_ItemH parent = BEEp_Rec(child).parent; child = parent) {
		if (!BEEp_IsItem(parent))
			return BEEp_ReportDamaged(BEEp_SiteGetNextItem);
		const int32_t index = IndexInParent(parent, child);
		// A child missing from its parent's list means the parent link and the list disagree.
		if (index < 0)
			return BEEp_ReportDamaged(BEEp_SiteGetNextItem);
		if (index + 1 < BEEp_Count(BEEp_Children(parent))) {
			*next = BEEp_At<BEE_ItemH>(BEEp_Children(parent), index + 1);
			return VT_ErrNone;
		}
	}
	return VT_ErrNone;
}

ErrCode BEE_FindItem(BEE_ItemH item, BEE_ItemH *parent, int32_t *index)
{
	if (parent)
		*parent = nullptr;
	if (index)
		*index = BEE_NOT_FOUND_INDEX;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteFindItem))
		return err;
	// The walk never visits the root, so for the root both outputs keep their not-found values.
	BEE_ItemH root = BEEp_Root();
	if (!root)
		return VT_ErrNone;
	struct Search {
		BEE_ItemH wanted;
		BEE_ItemH parent;
		int32_t index;
	} search = {item, nullptr, BEE_NOT_FOUND_INDEX};
	/* A walk of the tree rather than the record's parent field: an item taken out of the project
	 * (on an undo stack, in the clipboard) is not found even when its parent link survives. */
	ErrCode err = BEE_ForEachItem(root,
		[](void *refcon, BEE_ItemH candidate, BEE_ItemH folder, int32_t at) -> ErrCode {
			Search &s = *static_cast<Search *>(refcon);
			if (candidate != s.wanted)
				return VT_ErrNone;
			s.parent = folder;
			s.index = at;
			return VT_ErrGeneric; /* stops the walk */
		},
		&search, BEE_IterFolders);
	// The callback's stop code is not an error when the item was found; any other failure is
	// returned.
	if (err && !search.parent)
		return err;
	if (parent)
		*parent = search.parent;
	if (index)
		*index = search.index;
	return VT_ErrNone;
}

ErrCode BEE_LookupItemID(uint32_t id, BEE_ItemH *item)
{
	if (!item)
		return BEEp_BadParam(BEEp_SiteLookupItemID, "BEE_LookupItemID");
	*item = nullptr;
	BEE_ItemH root = BEEp_Root();
	if (!root)
		return VT_ErrNone;
	// The root is checked here because the walk visits only its descendants.
	if (BEEp_IsItem(root) && BEEp_Rec(root).id == id) {
		*item = root;
		return VT_ErrNone;
	}
	struct Search {
		uint32_t id;
		BEE_ItemH found;
	} search = {id, nullptr};
	ErrCode err = BEE_ForEachItem(root,
		[](void *refcon, BEE_ItemH candidate, BEE_ItemH, int32_t) -> ErrCode {
			Search &s = *static_cast<Search *>(refcon);
			if (BEEp_Rec(candidate).id != s.id)
				return VT_ErrNone;
			s.found = candidate;
			return VT_ErrGeneric; /* stops the walk */
		},
		&search, BEE_IterFolders);
	if (err && !search.found)
		return err;
	*item = search.found;
	return VT_ErrNone;
}

ErrCode BEE_DoesFolderContainItem(BEE_ItemH folder, BEE_ItemH item, int32_t *yes)
{
	if (!yes)
		return BEEp_BadParam(BEEp_SiteFolderContains, "BEE_DoesFolderContainItem");
	*yes = 0;
	if (ErrCode err = BEEp_CheckItem(folder, BEEp_SiteFolderContains))
		return err;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteFolderContains))
		return err;
	// Follows parent links rather than walking the tree, so an item does not count as inside
	// itself.
	for (BEE_ItemH up = BEEp_Rec(item).parent; up; up = BEEp_Rec(up).parent) {
		if (!BEEp_IsItem(up))
			return BEEp_ReportDamaged(BEEp_SiteFolderContains);
		if (up == folder) {
			*yes = 1;
			return VT_ErrNone;
		}
	}
	return VT_ErrNone;
}
