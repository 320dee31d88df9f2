/*
 * Builds the table of standard pixel functions on first use by letting each subsystem fill its own
 * part, then hands it out by reference. The override entry point only reports that it is obsolete.
 */
#include "PF/indep/PFp_Std.h"

#include "PF/indep/PFp.h"
#include "U.h"

namespace {

PFp_StdFuncs gStd;
bool gFilled = false;

} // namespace

void PFp_FillStdFuncs()
{
	// Filled into a local and copied whole, so gStd changes only after every filler has run.
	PFp_StdFuncs std{};
	PFp_FillCopyFuncs(&std);
	PFp_FillPremulFuncs(&std);
	PFp_FillWorldFillFuncs(&std);
	PFp_FillXferFuncs(&std.xfer);
	PFp_FillSampFuncs(&std.samp);
	PFp_FillBlurFuncs(&std.blur);
	PFp_FillIterFuncs(&std.iter);
	PFp_FillTransformFuncs(&std.transform);
	gStd = std;
	gFilled = true;
}

const PFp_StdFuncs &PFp_Std()
{
	if (!gFilled)
		PFp_FillStdFuncs();
	return gStd;
}

ErrCode PF_OverrideStdFuncs(const void *funcs)
{
	return PFp_Report(PFp_SiteOverrideStdFuncs, PF_Err_Unimplemented, PFp_StrObsolete);
}
