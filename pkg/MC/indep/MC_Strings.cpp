/*
 * Holds MC's message table and the report and check helpers built on it. MCp_Str reads texts by
 * index through the STR table; the report functions send a located message at a severity and hand
 * back the error code, so callers can return their result directly. The check functions each run
 * the package check first, then validate a handle and its tag, and a directory or receipt check
 * also validates its bag.
 */
#include "MC/indep/MCp.h"

#include <cstdio>
#include <cstring>

#include "EMUL.h"
#include "STR.h"
#include "U.h"

// Order must follow the MCp_Str index enumeration; the first four entries carry one %s that
// MCp_ReportBadTag fills.
const char *const MCp_G_STRtab[] = {
	" %s (bag)",
	" %s (cache sort directory)",
	" %s (global data)",
	" %s (cache check-out receipt)",
	"cannot resize or move disk cache",
	"unable to search importance sort directory",
	"unable to add cached item to disposed sort directory",
	"cache item not found",
	"unable to dispose importance sort directory",
	"cannot check-out read/write already checked-out item",
	"cached item already checked-out read/write",
	"cannot dispose checked-out cached item",
	"disposing non-empty cache",
	"cannot dispose the global cache",
	"bag to store cached items",
	"cache sort directory",
	"cache check-out receipt",
	"cache operation",
	"a spillable cached item needs its spill word and reload callback",
	"the importance order cannot be changed",
	STR_TAB_END,
};
// One entry per index plus the STR_TAB_END terminator.
static_assert(sizeof MCp_G_STRtab / sizeof MCp_G_STRtab[0] == MCp_StrCount + 1);

STR_Table MCp_G_STRs = {};

const char *MCp_Str(int32_t index)
{
	return STRp_Lookup(&MCp_G_STRs, index);
}

// Severity defaults to an error in the declaration.
ErrCode MCp_ReportText(int32_t site, ErrCode code, int32_t textIndex, int32_t severity)
{
	Up_ReportErrString(VT_LOC(VT_PkgMC, site), severity, MCp_Str(textIndex));
	return code;
}

ErrCode MCp_BadParam(int32_t site)
{
	// Answers VT_ErrBadParam whatever the site, under the generic cache operation text.
	Up_ReportPkgErrString(VT_LOC(VT_PkgMC, site), U_SevError, VT_ErrBadParam,
	                      MCp_Str(MCp_StrCacheOperation));
	return VT_ErrBadParam;
}

ErrCode MCp_ReportBadTag(int32_t site, int32_t textIndex)
{
	char text[U_BUFFER_SIZE];
	// The table entry is the format, filled with the English text of VT_ErrInternalDamaged and
	// truncated to the buffer.
	std::snprintf(text, sizeof text, MCp_Str(textIndex), U_GetErrEnglish(VT_ErrInternalDamaged));
	// A damaged global record is fatal; bags, directories and receipts report as errors.
	const int32_t severity = textIndex == MCp_StrBadTagGlobals ? U_SevFatal : U_SevError;
	Up_ReportErrString(VT_LOC(VT_PkgMC, site), severity, text);
	return VT_ErrInternalDamaged;
}

namespace {

/* A live handle of the platform layer holding at least a record of type T. */
template <typename T>
bool HoldsRecord(T **h)
{
	Handle handle = reinterpret_cast<Handle>(h);
	// Short-circuit order matters: the size is asked only of a known handle whose block is
	// present, and the size test keeps the later tag read inside the block.
	return EMUL_IsValidHandle(handle) && *handle != nullptr &&
	       GetHandleSize(handle) >= (Size)sizeof(T);
}

} // namespace

ErrCode MCp_CheckGlobals(int32_t site)
{
	if (MCp_G.tag != MC_GLOBALS_TAG)
		return MCp_ReportBadTag(site, MCp_StrBadTagGlobals);
	return VT_ErrNone;
}

ErrCode MCp_CheckBag(MC_BagH bag, int32_t site)
{
	if (ErrCode err = MCp_CheckGlobals(site))
		return err;
	if (!HoldsRecord(bag) || (**bag).tag != MC_BAG_TAG)
		return MCp_ReportBadTag(site, MCp_StrBadTagBag);
	return VT_ErrNone;
}

ErrCode MCp_CheckSortDir(MC_SortDirH dir, int32_t site)
{
	if (ErrCode err = MCp_CheckGlobals(site))
		return err;
	if (!HoldsRecord(dir) || (**dir).tag != MC_SORTDIR_TAG)
		return MCp_ReportBadTag(site, MCp_StrBadTagSortDir);
	// The directory's bag is checked too, so callers may use (**dir).bag afterwards.
	return MCp_CheckBag((**dir).bag, site);
}

ErrCode MCp_CheckReceipt(MC_ReceiptH receipt, int32_t site)
{
	if (ErrCode err = MCp_CheckGlobals(site))
		return err;
	// The receipt must be one handed out before its memory is read.
	if (!MCp_IsLiveReceipt(receipt) || !HoldsRecord(receipt) || (**receipt).tag != MC_RECEIPT_TAG)
		return MCp_ReportBadTag(site, MCp_StrBadTagReceipt);
	const MC_Receipt rec = **receipt;
	if (ErrCode err = MCp_CheckBag(rec.bag, site))
		return err;
	/* The receipt must still describe its stuff: a live slot with the same key, checked out. */
	bool sound = rec.index >= 0 && rec.index < MCp_SlotTotal(rec.bag);
	if (sound) {
		const MC_Stuff &stuff = MCp_Stuff(rec.bag, rec.index);
		// A read-write receipt needs MC_StuffWriting set on the stuff and a read-only one needs it
		// clear; the key is compared byte for byte.
		sound = !(stuff.flags & MC_StuffFree) && stuff.outstanding > 0 &&
		        std::memcmp(&stuff.key, &rec.key, sizeof rec.key) == 0 &&
		        (rec.readWrite == 0) == !(stuff.flags & MC_StuffWriting);
	}
	if (!sound)
		return MCp_ReportBadTag(site, MCp_StrBadTagReceipt);
	return VT_ErrNone;
}

ErrCode MCp_CheckIndex(MC_BagH bag, int32_t index, int32_t site)
{
	// Out of range and freed slots both report MC_ErrNotFound.
	if (index < 0 || index >= MCp_SlotTotal(bag) || (MCp_Stuff(bag, index).flags & MC_StuffFree))
		return MCp_ReportText(site, MC_ErrNotFound, MCp_StrNotFound);
	return VT_ErrNone;
}
