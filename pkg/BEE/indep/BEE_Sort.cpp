/*
 * BEE_Sort.cpp -- the project's sorting mode and the lazy resort of every folder's children.
 */
#include "BEE/indep/BEEp.h"

#include <strings.h>

#include <string>
#include <unordered_map>

namespace {

// Keeps the project's sorting mode and reorders every folder's child list by it. Setting the mode
// only raises the project's resort flag, and the reorder itself happens in BEE_LazyProjectResort.
// That call sorts the root's children first, then each subfolder's, depth first, and clears the
// flag only after the whole tree succeeds. Each folder's sort gathers one SortKey per child up
// front, so the comparator reads stored values instead of describing footage again on every
// comparison.
constexpr int32_t kPathSize = 1024;

/* What the comparisons read of an item, gathered once per sort. */
struct SortKey {
	int16_t kind;
	std::string typeName;
	std::string name;
	int8_t label;
	uint64_t size;
	double seconds;
	std::string path;       /* "" when none */
	uint32_t modDate;
	std::string comment;    /* "" when none */
};

// Fills only what the item's kind supplies: size and path come from footage alone, duration from
// comps and footage. Every other kind keeps size 0, an empty path and 0 seconds.
SortKey KeyOf(BEE_ItemH item)
{
	const BEE_Item &rec = BEEp_Rec(item);
	SortKey key = {};
	key.kind = rec.kind;
	const char *typeName = "";
	// Type names are looked up by offset from the folder string, so only kinds from BEE_ItemFolder
	// to BEE_ItemFootage get one; any other kind sorts with an empty type name.
	if (rec.kind >= BEE_ItemFolder && rec.kind <= BEE_ItemFootage)
		typeName = BEEp_Str(BEEp_StrTypeFolder + rec.kind - BEE_ItemFolder);
	key.typeName = typeName;
	// The record's name field need not be terminated, so strnlen caps the copy at BEE_NAME_SIZE
	// bytes.
	key.name.assign(rec.name, strnlen(rec.name, BEE_NAME_SIZE));
	key.label = rec.label;
	key.modDate = rec.modDate;
	if (rec.comment)
		key.comment = *rec.comment;
	if (rec.kind == BEE_ItemFootage) {
		BEE_FootageDesc desc;
		BEEp_DescribeFootage(item, &desc);
		key.size = desc.fileSize;
		char path[kPathSize];
		BEEp_FootagePath(item, path, kPathSize);
		key.path = path;
	}
	T_Time duration = {0, BEE_TICKS_SCALE};
	if (rec.kind == BEE_ItemComp)
		duration = rec.u.comp.duration;
	else if (rec.kind == BEE_ItemFootage) {
		BEE_FootageDesc desc;
		BEEp_DescribeFootage(item, &desc);
		duration = desc.duration;
	}
	// A zero scale gives 0 seconds instead of dividing by zero; for example, a value of 1200 at
	// scale 600 gives 2.0.
	key.seconds = duration.scale ? (double)duration.value / duration.scale : 0;
	return key;
}

template <typename T>
int32_t Order(const T &a, const T &b)
{
	// Gives a three-way result from operator< alone: -1, 1, or 0 when neither is less. On strings
	// this is byte order, so names compare case-sensitively.
	return a < b ? -1 : b < a ? 1 : 0;
}

/* Case-insensitive order with empty texts after the others. */
int32_t TextLast(const std::string &a, const std::string &b)
{
	// When exactly one text is empty it sorts after the other, so a footage item without a path
	// comes after every item with one.
	if (a.empty() != b.empty())
		return a.empty() ? 1 : -1;
	const int c = strcasecmp(a.c_str(), b.c_str());
	return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t Primary(int32_t mode, const SortKey &a, const SortKey &b)
{
	switch (mode) {
	case BEE_SortName: return Order(a.name, b.name);
	// The arguments are swapped, so size, duration and modification date sort largest or newest
	// first, while name and label sort ascending.
	case BEE_SortSize: return Order(b.size, a.size);
	case BEE_SortDuration: return Order(b.seconds, a.seconds);
	case BEE_SortPath: return TextLast(a.path, b.path);
	case BEE_SortLabel: return Order(a.label, b.label);
	case BEE_SortModDate: return Order(b.modDate, a.modDate);
	case BEE_SortComment: return TextLast(a.comment, b.comment);
	// An unknown mode ties every pair and leaves the whole order to the tie-breaks in
	// CompareItems.
	default: return 0;
	}
}

struct SortContext {
	int32_t mode;
	std::unordered_map<BEE_ItemH, SortKey> keys;
};

// Ties on the mode's key fall through to kind, then type name, then name, and finally label, which
// sorts descending. The list holds item handles, copied out with memcpy, and at() relies on
// SortFolder having keyed every child.
int32_t CompareItems(void *refcon, LIST_Handle, const void *a, const void *b)
{
	const SortContext &ctx = *static_cast<const SortContext *>(refcon);
	BEE_ItemH x = nullptr, y = nullptr;
	std::memcpy(&x, a, sizeof x);
	std::memcpy(&y, b, sizeof y);
	const SortKey &kx = ctx.keys.at(x);
	const SortKey &ky = ctx.keys.at(y);
	if (int32_t o = Primary(ctx.mode, kx, ky))
		return o;
	if (int32_t o = Order(kx.kind, ky.kind))
		return o;
	if (int32_t o = Order(kx.typeName, ky.typeName))
		return o;
	if (int32_t o = Order(kx.name, ky.name))
		return o;
	return Order(ky.label, kx.label);
}

ErrCode SortFolder(BEE_ItemH folder, int32_t mode)
{
	const LIST_Handle children = BEEp_Children(folder);
	SortContext ctx{mode, {}};
	for (int32_t i = 0, n = BEEp_Count(children); i < n; ++i) {
		BEE_ItemH child = BEEp_At<BEE_ItemH>(children, i);
		// A non-item child stops the sort before the list is reordered.
		if (!BEEp_IsItem(child))
			return BEEp_ReportDamaged(BEEp_SiteSort);
		ctx.keys.emplace(child, KeyOf(child));
	}
	if (ErrCode err = LIST_QuickSort(CompareItems, &ctx, children))
		return err;
	// After a successful sort the list's user long is raised by one, so code that keeps this
	// counter can tell that the order changed.
	int32_t changes = 0;
	LIST_GetUserLong(children, &changes);
	return LIST_SetUserLong(children, changes + 1);
}

ErrCode SortTree(BEE_ItemH folder, int32_t mode)
{
	// The parent is sorted before its subfolders, and the first failure ends the whole walk.
	if (ErrCode err = SortFolder(folder, mode))
		return err;
	const LIST_Handle children = BEEp_Children(folder);
	for (int32_t i = 0, n = BEEp_Count(children); i < n; ++i) {
		BEE_ItemH child = BEEp_At<BEE_ItemH>(children, i);
		if (BEEp_Rec(child).kind == BEE_ItemFolder)
			if (ErrCode err = SortTree(child, mode))
				return err;
	}
	return VT_ErrNone;
}

// Only the one project the package holds is accepted; any other pointer, null included, is
// reported as a bad parameter under the given operation name.
ErrCode CheckProject(BEE_ProjectRec *project, const char *operation)
{
	return project == &BEEp_Project() ? VT_ErrNone : BEEp_BadParam(BEEp_SiteSort, operation);
}

} // namespace

ErrCode BEE_SetProjectSortingMode(BEE_ProjectRec *project, int32_t mode)
{
	if (ErrCode err = CheckProject(project, "BEE_SetProjectSortingMode"))
		return err;
	if (mode < 0 || mode >= BEE_SortModeCount)
		return BEEp_BadParam(BEEp_SiteSort, "BEE_SetProjectSortingMode");
	// Nothing is sorted here: the flag makes the next BEE_LazyProjectResort do the work.
	project->sortingMode = (uint16_t)mode;
	project->resortNeeded = 1;
	return VT_ErrNone;
}

ErrCode BEE_GetProjectSortingMode(BEE_ProjectRec *project, int32_t *mode)
{
	// Cleared first, so the caller sees 0 whenever the call fails.
	if (mode)
		*mode = 0;
	if (ErrCode err = CheckProject(project, "BEE_GetProjectSortingMode"))
		return err;
	if (!mode)
		return BEEp_BadParam(BEEp_SiteSort, "BEE_GetProjectSortingMode");
	*mode = project->sortingMode;
	return VT_ErrNone;
}

ErrCode BEE_LazyProjectResort(BEE_ProjectRec *project)
{
	if (ErrCode err = CheckProject(project, "BEE_LazyProjectResort"))
		return err;
	BEE_ItemH root = project->root;
	// Nothing to do when no resort is pending or the project has no root.
	if (!project->resortNeeded || !root)
		return VT_ErrNone;
	if (ErrCode err = BEEp_CheckItem(root, BEEp_SiteSort))
		return err;
	/* A walk in progress holds the root's list locked: the resort waits for the next call. */
	if ((**BEEp_Children(root)).lockCount > 0)
		return VT_ErrNone;
	// A failure leaves resortNeeded set so the next call tries again, and the shell is told only
	// after a full success.
	if (ErrCode err = SortTree(root, project->sortingMode))
		return err;
	project->resortNeeded = 0;
	return BEE_CallShell(BEE_MsgProjectResorted, 0);
}
