/*
 * BEE_UniqueName.cpp -- names made unique among the project's items, a composition's layers or a
 * layer's masks, by numbering or as copies.
 */
#include "BEE/indep/BEEp.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Produces a name not yet used in a chosen scope: the project's items, one composition's layers,
// or one layer's masks. BEE_MakeUniqueName collects the scope's names into a set. MakeUnique then
// tries numbered or copy-style candidates in order until one is missing from the set, cutting each
// so it fits in BEE_NAME_SIZE with its terminator. An unknown scope collects nothing and takes the
// first candidate.
constexpr int32_t kMaxNameLength = BEE_NAME_SIZE - 1;
constexpr long kMaxCounter = 999999999; /* beyond this a counter is read as this */

using NameSet = std::set<std::string>;

ErrCode CollectProjectNames(NameSet &names)
{
	BEE_ItemH root = BEEp_Root();
	if (!root)
		return VT_ErrNone;
	// The root is added by hand because the walk passes only its descendants to the callback,
	// folders included.
	names.insert(BEEp_Rec(root).name);
	return BEE_ForEachItem(root,
		[](void *refcon, BEE_ItemH item, BEE_ItemH, int32_t) -> ErrCode {
			static_cast<NameSet *>(refcon)->insert(BEEp_Rec(item).name);
			return VT_ErrNone;
		},
		&names, BEE_IterFolders);
}

ErrCode CollectLayerNames(BEE_ItemH comp, NameSet &names)
{
	if (ErrCode err = BEEp_CheckItem(comp, BEEp_SiteMakeUniqueName))
		return err;
	if (BEEp_Rec(comp).kind != BEE_ItemComp)
		return BEEp_ReportStrange(BEEp_SiteMakeUniqueName, BEEp_StrCtxComp, BEEp_Rec(comp).kind);
	const LIST_Handle layers = BEEp_Rec(comp).u.comp.layers;
	const int32_t count = BEEp_Count(layers);
	if (count > 0 && !BEEp_Layers().getName)
		return BEEp_ReportStrange(BEEp_SiteMakeUniqueName, BEEp_StrCtxLayer, count);
	for (int32_t i = 0; i < count; ++i) {
		char name[BEE_NAME_SIZE] = "";
		if (ErrCode err = BEEp_Layers().getName(BEEp_At<BEE_LayerH>(layers, i), name))
			return err;
		// Forces termination in case the hook filled the whole buffer.
		name[kMaxNameLength] = '\0';
		names.insert(name);
	}
	return VT_ErrNone;
}

ErrCode CollectMaskNames(BEE_LayerH layer, NameSet &names)
{
	if (!layer)
		return BEEp_BadParam(BEEp_SiteMakeUniqueName, "BEE_MakeUniqueName");
	if (!BEEp_Layers().forEachMaskName)
		return BEEp_ReportStrange(BEEp_SiteMakeUniqueName, BEEp_StrCtxLayer, 0);
	return BEEp_Layers().forEachMaskName(layer,
		[](void *refcon, const char *name) -> ErrCode {
			static_cast<NameSet *>(refcon)->insert(name ? name : "");
			return VT_ErrNone;
		},
		&names);
}

/* base (cut, never splitting a double-byte character, so that suffix follows within 31
 * characters) followed by suffix. */
std::string Candidate(const std::string &base, const std::string &suffix)
{
	// The buffer is twice the name size, so a long base is copied whole before it is cut to fit.
	char cut[BEE_NAME_SIZE * 2];
	U_CopyString(base.c_str(), sizeof cut, cut);
	U_TruncateString(kMaxNameLength - (int32_t)suffix.size(), cut);
	return std::string(cut) + suffix;
}

std::string NumberSuffix(long counter)
{
	char text[24];
	std::snprintf(text, sizeof text, " %ld", counter);
	return text;
}

/* Where the name's last "Copy" starts when only blanks and digits follow it; npos otherwise. The
 * number after it (0 when none) goes to number. */
size_t TrailingCopy(const std::string &name, long *number)
{
	const size_t at = name.rfind("Copy");
	if (at == std::string::npos)
		return at;
	const std::string rest = name.substr(at + 4);
	if (rest.find_first_not_of(" 0123456789") != std::string::npos)
		return std::string::npos;
	const long long value = std::strtoll(rest.c_str(), nullptr, 10);
	*number = value > kMaxCounter ? kMaxCounter : (long)value;
	return at;
}

std::string MakeUnique(const std::string &name, bool asCopy, const NameSet *taken)
{
	auto isFree = [&](const std::string &candidate) { return !taken || !taken->count(candidate); };
	if (!asCopy) {
		// The original name itself is never returned: "Comp", with "Comp 1" taken, becomes "Comp
		// 2".
		for (long counter = 1;; ++counter) {
			std::string candidate = Candidate(name, NumberSuffix(counter));
			if (isFree(candidate))
				return candidate;
		}
	}
	long number = 0;
	std::string base;
	long counter = 0;
	if (size_t at = TrailingCopy(name, &number); at != std::string::npos) {
		base = name.substr(0, at);
		// Continues an existing copy name: "Logo Copy 3" tries "Logo Copy 4" and onward.
		counter = number + 1;
	} else {
		// A first copy tries "Logo Copy", then "Logo Copy 1", "Logo Copy 2" and so on.
		base = name + " ";
	}
	for (;; ++counter) {
		std::string candidate = Candidate(base, counter ? "Copy" + NumberSuffix(counter) : "Copy");
		if (isFree(candidate))
			return candidate;
	}
}

} // namespace

ErrCode BEE_MakeUniqueName(int32_t scope, BEE_ItemH container, BEE_LayerH maskLayer, int32_t asCopy,
                           char *name)
{
	if (!name)
		return BEEp_BadParam(BEEp_SiteMakeUniqueName, "BEE_MakeUniqueName");
	NameSet names;
	ErrCode err = VT_ErrNone;
	switch (scope) {
	case BEE_NameScopeProject: err = CollectProjectNames(names); break;
	case BEE_NameScopeLayers: err = CollectLayerNames(container, names); break;
	case BEE_NameScopeMasks: err = CollectMaskNames(maskLayer, names); break;
	default: break;
	}
	if (err)
		return err;
	const bool scoped = scope >= BEE_NameScopeProject && scope <= BEE_NameScopeMasks;
	char original[BEE_NAME_SIZE];
	// Working from a bounded copy keeps the input within BEE_NAME_SIZE. The result overwrites
	// name, which must hold BEE_NAME_SIZE bytes.
	U_CopyString(name, BEE_NAME_SIZE, original);
	const std::string unique = MakeUnique(original, asCopy != 0, scoped ? &names : nullptr);
	U_CopyString(unique.c_str(), BEE_NAME_SIZE, name);
	return VT_ErrNone;
}
