/*
 * PR_Strings.cpp -- PR's message table and the reports its sources share.
 */
#include "PR/indep/PRp.h"

#include <cstdio>

#include "STR.h"
#include "U.h"

// The order must follow the PRp_Str indices. The static_assert below checks that the count equals
// PRp_StrCount plus the STR_TAB_END entry.
const char *const PRp_G_STRtab[] = {
	"damaged rendering plug-in instance.",
	"rendering plug-in \"%s\" is not registered.",
	"rendering plug-in \"%s\" is already registered.",
	"rendering plug-in \"%s\" is still in use.",
	"invalid rendering plug-in instance in file (%s).",
	"instance header",
	"instance data",
	"rendering plug-in instance",
	"rendering plug-in query",
	"rendering plug-in data",
	STR_TAB_END,
};
static_assert(sizeof PRp_G_STRtab / sizeof PRp_G_STRtab[0] == PRp_StrCount + 1);

STR_Table PRp_G_STRs = {};

const char *PRp_Str(int32_t index)
{
	return STRp_Lookup(&PRp_G_STRs, index);
}

ErrCode PRp_BadParam(int32_t site, const char *operation)
{
	return Up_ReportPkgErrString(PRp_Loc(site), U_SevError, VT_ErrBadParam, operation);
}

// The text is formatted into a U_BUFFER_SIZE buffer, and snprintf truncates a long name. The
// return value is the caller's code, not the report's result.
ErrCode PRp_ReportNamed(int32_t site, ErrCode code, int32_t textIndex, const char *name)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, PRp_Str(textIndex), name);
	Up_ReportErrString(PRp_Loc(site), U_SevError, text);
	return code;
}

ErrCode PRp_ReportDamaged(int32_t site)
{
	// Reported at fatal severity, unlike the other reports, which are errors.
	Up_ReportErrString(PRp_Loc(site), U_SevFatal, PRp_Str(PRp_StrDamaged));
	return VT_ErrInternalDamaged;
}
