/*
 * Message texts and error reporting for the package, plus the checks every public call runs first.
 * Texts are looked up by index through LISTp_Str. LISTp_Report fills a template chosen by error
 * code with a phrase naming the operation, while the other two reporters send a fixed text.
 * LISTp_Check confirms the handle and the header's numbers before any field is trusted.
 * LISTp_LockScope keeps a count, so nested scopes lock and unlock the block only at the outermost
 * level.
 */
#include "LIST/indep/LISTp.h"

#include <cstdio>

#include "EMUL.h"
#include "STR.h"
#include "U.h"

// The indexes are the LISTp_Str constants: templates first, then fixed texts, then the phrases
// that fill a template's %s. STR_TAB_END ends the table.
const char *const LISTp_G_STRtab[] = {
	"attempt to %s a position outside of list length.",
	"cannot %s a read-only list.",
	"cannot %s a locked list.",
	"cannot %s an unlocked list.",
	"attempt to %s an invalid range of a list.",
	"could not find the item to %s.",
	"invalid list information in file (%s).",
	"unknown error (%ld).",
	"resizing list (too many items)",
	"requires a list of 4 byte items.",
	"invalid list.",
	"damaged list header.",
	"bad parameter passed to the list package.",
	"list is not read-only.",
	"too many locks on list.",
	"list",
	"old-style header info",
	"unrecognized chunk ID",
	"old-style header length",
	"header length",
	"header info",
	"item data length",
	"dispose",
	"unlock",
	"reserve space in",
	"compact",
	"insert an item into",
	"remove an item from",
	"set an item in",
	"get an item from",
	"get an item address from",
	"remove",
	"adjust size of",
	"sort",
	"swap items in",
	"move an item in",
	"rotate",
	"reverse",
	"visit",
	"change the block size of",
	"get the position of",
	STR_TAB_END,
};
// Stops the build if the entries and the constants get out of step.
static_assert(sizeof LISTp_G_STRtab / sizeof LISTp_G_STRtab[0] == LISTp_StrCount + 1);

STR_Table LISTp_G_STRs = {};

const char *LISTp_Str(int32_t index)
{
	return STRp_Lookup(&LISTp_G_STRs, index);
}

ErrCode LISTp_Report(int32_t site, ErrCode code, int32_t phraseIndex)
{
	char text[U_BUFFER_SIZE];
	int32_t templateIndex = LISTp_StrUnknown;
	// Error codes from LIST_ErrReadOnly to LIST_ErrFileInfo map one to one, in order, onto the
	// templates from LISTp_StrReadOnly on, so the two orders must match. Any other code gets the
	// unknown template with its number.
	if (code == VT_ErrOutOfRange)
		templateIndex = LISTp_StrOutside;
	else if (code >= LIST_ErrReadOnly && code <= LIST_ErrFileInfo)
		templateIndex = LISTp_StrReadOnly + (code - LIST_ErrReadOnly);
	// The unknown template takes a long and the others take a phrase, so the argument must match
	// the template chosen.
	if (templateIndex == LISTp_StrUnknown)
		std::snprintf(text, sizeof text, LISTp_Str(templateIndex), (long)code);
	else
		std::snprintf(text, sizeof text, LISTp_Str(templateIndex), LISTp_Str(phraseIndex));
	Up_ReportErrString(VT_LOC(VT_PkgLIST, site), U_SevError, text);
	// Every reporter returns code, so a caller can report and return in one statement.
	return code;
}

ErrCode LISTp_ReportText(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportErrString(VT_LOC(VT_PkgLIST, site), U_SevError, LISTp_Str(textIndex));
	return code;
}

ErrCode LISTp_ReportCode(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportPkgErrString(VT_LOC(VT_PkgLIST, site), U_SevError, code, LISTp_Str(textIndex));
	return code;
}

namespace {

bool HeaderIsSound(LIST_Handle list)
{
	const Size handleSize = GetHandleSize(reinterpret_cast<Handle>(list));
	// The handle size is checked before any header field is read.
	if (*list == nullptr || handleSize < (Size)sizeof(LIST_Header))
		return false;
	const LIST_Header &h = **list;
	if (h.magic != LIST_MAGIC || h.itemSize <= 0 || h.blockSize <= 0 || h.minBlocks < 0 ||
	    h.numBlocks < 0 || h.numItems < 0 || h.lockCount < 0 || h.readOnlyCount < 0)
		return false;
	// A 64-bit product, so a damaged block count cannot wrap into a matching capacity.
	if ((int64_t)h.numBlocks * h.blockSize != h.capacity || h.numItems > h.capacity)
		return false;
	// The block must hold all capacity slots, not just the counted items.
	return handleSize >= LISTp_BlockBytes(h.capacity, h.itemSize);
}

} // namespace

ErrCode LISTp_Check(LIST_Handle list, int32_t site)
{
	if (!EMUL_IsValidHandle(reinterpret_cast<Handle>(list)))
		return LISTp_ReportCode(site, VT_ErrBadParam, LISTp_StrInvalidList);
	if (!HeaderIsSound(list))
		return LISTp_ReportCode(site, VT_ErrInternalDamaged, LISTp_StrDamagedHeader);
	return VT_ErrNone;
}

ErrCode LISTp_Check4(LIST_Handle list, int32_t site)
{
	if (ErrCode err = LISTp_Check(list, site))
		return err;
	if (LISTp_Hdr(list).itemSize != 4)
		return LISTp_ReportText(site, VT_ErrBadParam, LISTp_StrNeeds4Byte);
	return VT_ErrNone;
}

ErrCode LISTp_CheckWritable(LIST_Handle list, int32_t site, int32_t phrase)
{
	if (LISTp_Hdr(list).readOnlyCount > 0)
		return LISTp_Report(site, LIST_ErrReadOnly, phrase);
	return VT_ErrNone;
}

ErrCode LISTp_CheckIndex(LIST_Handle list, int32_t site, int32_t phrase, int32_t *index)
{
	const int32_t count = LISTp_Hdr(list).numItems;
	// -1 stands for the last item. For an empty list it stays -1 and fails the range check.
	if (*index == -1)
		*index = count - 1;
	if (*index < 0 || *index >= count)
		return LISTp_Report(site, VT_ErrOutOfRange, phrase);
	return VT_ErrNone;
}

LISTp_LockScope::LISTp_LockScope(LIST_Handle list, bool needed) : list_(needed ? list : nullptr)
{
	// Only the first of nested scopes calls HLock, and only the last to end calls HUnlock. When
	// needed is false, list_ is null and the scope does nothing.
	if (list_ != nullptr && LISTp_Hdr(list_).lockCount++ == 0)
		HLock(reinterpret_cast<Handle>(list_));
}

LISTp_LockScope::~LISTp_LockScope()
{
	if (list_ != nullptr && --LISTp_Hdr(list_).lockCount == 0)
		HUnlock(reinterpret_cast<Handle>(list_));
}
