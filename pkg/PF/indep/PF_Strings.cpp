/*
 * Holds the package's message texts and the helpers that report an error with one of them. Each
 * helper returns the code it was given, so a caller can write return PFp_Report(...).
 */
#include "PF/indep/PFp.h"

#include "U.h"

const char *const PFp_G_STRtab[] = {
	"invalid parameter",
	"effects modules should only dispose worlds they have allocated",
	"PF_Worlds can only be 64 or 32 bits per pixel",
	"PF_CopyBits_HQ_Straight_Static requires src and dst worlds to have same bit depth",
	"Can't copy different channel worlds.",
	"Obsolete routine",
	"memory for blurring",
	"PF_TransferRect requires src and dst worlds to have same bit depth",
	"PF_Iterate requires source and dst worlds to be same depth",
	"blending scratch buffer",
	"unimplemented transfer mode.",
	"subpixel",
	"worlds",
	"the pixel engine has not been started",
	"premultiply tables",
	"PF_Convolve requires source and dst worlds to be same depth",
	"PF_TransformWorld requires src and dst worlds to have same bit depth",
	STR_TAB_END,
};
// One text per PFp_Str index plus the STR_TAB_END terminator, so adding a text without its index,
// or an index without its text, fails to compile.
static_assert(sizeof PFp_G_STRtab / sizeof PFp_G_STRtab[0] == PFp_StrCount + 1);

STR_Table PFp_G_STRs = {};

const char *PFp_Str(int32_t index)
{
	return STRp_Lookup(&PFp_G_STRs, index);
}

ErrCode PFp_Report(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportErrString(VT_LOC(VT_PkgPF, site), U_SevError, PFp_Str(textIndex));
	return code;
}

ErrCode PFp_ReportCode(int32_t site, ErrCode code, int32_t textIndex)
{
	// Unlike PFp_Report, this also passes the error code to the reporter.
	Up_ReportPkgErrString(VT_LOC(VT_PkgPF, site), U_SevError, code, PFp_Str(textIndex));
	return code;
}

ErrCode PFp_BadParam(int32_t site, ErrCode code)
{
	// Shorthand for the most common failure, which is reported with the invalid parameter text.
	return PFp_Report(site, code, PFp_StrInvalidParam);
}
