/*
 * BEE_Strings.cpp -- BEE's message table and the reports every operation shares.
 */
#include "BEE/indep/BEEp.h"
#include "BEE/indep/BEEp_Render.h"

#include <cstdio>

#include "STR.h"

// Holds the package's message texts in one table, plus the three shared reports for damaged items,
// strange states and bad parameters. Entries are found by the BEEp_Str index constants, so their
// order here must follow those constants. The macro lists append each subsystem's texts after the
// fixed ones.
const char *const BEEp_G_STRtab[] = {
	"Folder",
	"Defunct Type",
	"Defunct Type",
	"Composition",
	"Rendering Movie",
	"Solid",
	"Footage",
	"item type.",
	"folder item",
	"footage item",
	"composition item",
	"render item",
	"solid item",
	"layer",
	"type",
	"damaged item.",
	"strange situation [%s/%ld].",
	"Root",
	"Project Settings",
	"Time Change",
	"project item",
	"item comment",
	"item list",
	"scan state",
	"damaged scan state.",
	BEEp_CMD_STRING_TEXTS
#define BEEp_STRING_TEXT(name, text) text,
	BEEp_LAYER_STRINGS(BEEp_STRING_TEXT)
	BEEp_LAYERCMD_STRINGS(BEEp_STRING_TEXT)
	BEEp_GEOM_STRINGS(BEEp_STRING_TEXT)
	BEEp_FILE_STRINGS(BEEp_STRING_TEXT)
	BEEp_CACHE_STRINGS(BEEp_STRING_TEXT)
	BEEp_RENDER_STRINGS(BEEp_STRING_TEXT)
#undef BEEp_STRING_TEXT
	STR_TAB_END,
};
// Checks the entry count against BEEp_StrCount plus the closing STR_TAB_END, so an added or
// missing text fails at compile time.
static_assert(sizeof BEEp_G_STRtab / sizeof BEEp_G_STRtab[0] == BEEp_StrCount + 1);

STR_Table BEEp_G_STRs = {};

const char *BEEp_Str(int32_t index)
{
	return STRp_Lookup(&BEEp_G_STRs, index);
}

ErrCode BEEp_ReportDamaged(int32_t site)
{
	// Damage is reported as fatal and returns VT_ErrInternalDamaged, while strange states below
	// are errors that return VT_ErrGeneric.
	Up_ReportErrString(BEEp_Loc(site), U_SevFatal, BEEp_Str(BEEp_StrDamagedItem));
	return VT_ErrInternalDamaged;
}

ErrCode BEEp_ReportStrange(int32_t site, int32_t contextIndex, int32_t kind)
{
	char text[U_BUFFER_SIZE];
	// The format takes the context text and then the kind as a long, and snprintf truncates the
	// result to U_BUFFER_SIZE.
	std::snprintf(text, sizeof text, BEEp_Str(BEEp_StrStrange), BEEp_Str(contextIndex), (long)kind);
	Up_ReportErrString(BEEp_Loc(site), U_SevError, text);
	return VT_ErrGeneric;
}

ErrCode BEEp_BadParam(int32_t site, const char *operation)
{
	return Up_ReportPkgErrString(BEEp_Loc(site), U_SevError, VT_ErrBadParam, operation);
}
