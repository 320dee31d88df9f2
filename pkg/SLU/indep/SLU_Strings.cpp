/*
 * Holds SLU's message texts and the helpers that every SLU entry point uses to report errors and
 * check its arguments. The static table feeds SLUp_G_STRs, which is filled when SLU's strings are
 * installed; lookups through SLUp_Str go through STRp_Lookup, which answers an empty string while
 * the table is not installed.
 */
#include "SLU/indep/SLUp.h"

#include <cstdio>

#include "STR.h"
#include "U.h"

const char *const SLUp_G_STRtab[] = {
	"missing data in file.",
	"damaged chunk in file (%s).",
	"size runs past its container",
	"list too short for its type",
	"header cut short",
	"loading/saving structure.",
	"writing to file.",
	"chunk in file too big -- probably unsupported file version.",
	"bad parameter passed to the chunk file package.",
	"chunk data",
	"alias record data",
	STR_TAB_END,
};
// The index enum in SLUp.h must keep one index per text, and the table ends with the STR_TAB_END
// sentinel.
static_assert(sizeof SLUp_G_STRtab / sizeof SLUp_G_STRtab[0] == SLUp_StrCount + 1);

// Starts empty; SLU_InitFile treats a zero count as the strings never having been installed.
STR_Table SLUp_G_STRs = {};

const char *SLUp_Str(int32_t index)
{
	return STRp_Lookup(&SLUp_G_STRs, index);
}

ErrCode SLUp_ReportText(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportErrString(VT_LOC(VT_PkgSLU, site), U_SevError, SLUp_Str(textIndex));
	return code;
}

ErrCode SLUp_ReportCode(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportPkgErrString(VT_LOC(VT_PkgSLU, site), U_SevError, code, SLUp_Str(textIndex));
	return code;
}

ErrCode SLUp_ReportDamaged(int32_t site, int32_t whatIndex)
{
	char text[U_BUFFER_SIZE];
	// The fixed buffer cuts an over-long message short rather than overflowing it.
	std::snprintf(text, sizeof text, SLUp_Str(SLUp_StrDamagedChunk), SLUp_Str(whatIndex));
	Up_ReportErrString(VT_LOC(VT_PkgSLU, site), U_SevError, text);
	return SLU_ErrDamagedChunk;
}

ErrCode SLUp_CheckState(const SLU_File *state, int32_t site)
{
	if (state == nullptr || state->file == nullptr)
		return SLUp_ReportCode(site, VT_ErrBadParam, SLUp_StrBadParameter);
	return VT_ErrNone;
}

ErrCode SLUp_CheckOpen(const SLU_Cursor *cursor, int32_t site)
{
	if (cursor == nullptr)
		return SLUp_ReportCode(site, VT_ErrBadParam, SLUp_StrBadParameter);
	// Only cursors opened by a descend or by SLU_BeginChunkWrite carry SLU_CURSOR_OPEN; ascending
	// or ending a write clears it.
	if (cursor->mark != SLU_CURSOR_OPEN)
		return SLUp_ReportCode(site, VT_ErrInternalDamaged, SLUp_StrLoadingSaving);
	return VT_ErrNone;
}
