/*
 * STR_Messages.cpp -- STR's own string table.
 */
#include "STR.h"
#include "STR/indep/STRp_Table.h"
#include "U.h"
#include "U/indep/Up_Format.h"

STR_Table STRp_G_STRs = {};

const char *const STRp_G_STRtab[] = {
	/* STRp_MsgNoStrings */ "no strings for pkg #%d!",
	/* STRp_MsgDetaching */ "detaching strings.",
	/* STRp_MsgBadTag */ "bad replacement string tag.",
	/* STRp_MsgNullEntries */ "there were %ld NULLs in your table, they are now zero-length strings.",
	/* STRp_MsgStringTable */ "string table",
	/* STRp_MsgDBCSafeEntry */ "string table DBC safe replacement entry",
	/* STRp_MsgReplacementArray */ "replacement string array",
	/* STRp_MsgReplacementEntry */ "string table replacement entry",
	/* STRp_MsgResourceTab */ "string resource tab",
	/* STRp_MsgBall */ "ball of strings",
	STR_TAB_END,
};

const char *STRp_Text(int32_t index)
{
	/* STRp_ForgotInit may have to speak before any table is installed. */
	if (STRp_G_STRs.count == 0)
		return STRp_G_STRtab[index];
	return STRp_Lookup(&STRp_G_STRs, index);
}

const char *STRp_Format(int32_t index, std::initializer_list<const char *> conversions)
{
	return Up_SafeFormat(STRp_Text(index), STRp_G_STRtab[index], conversions);
}

ErrCode STRp_ReportBadParam(int32_t site, const char *fnName)
{
	return Up_ReportPkgErrString(VT_LOC(VT_PkgSTR, site), U_SevError, VT_ErrBadParam, fnName);
}
