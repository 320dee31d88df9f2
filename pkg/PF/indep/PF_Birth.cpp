/*
 * Sets up and tears down PF's package state. Birth takes the two matte tables from M and fills the
 * standard function table. Death clears them, and a born flag rejects a second birth or a death
 * without a birth.
 */
#include "PF_World.h"

#include "M.h"
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Std.h"
#include "U.h"

const uint8_t *PFp_G_fcm_table = nullptr;
const uint8_t *PFp_G_fcd_table = nullptr;

namespace {

bool gBorn = false;

} // namespace

ErrCode PF_Birth(void)
{
	// Without a loaded string table nothing can be reported, so birth stops here before any other
	// step.
	if (PFp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgPF);
	if (gBorn)
		return Up_ReportPkgErrString(VT_LOC(VT_PkgPF, PFp_SiteBirth), U_SevError, VT_ErrBirth,
		                             nullptr);
	ErrCode err = M_AcquireMatteTables(&PFp_G_fcm_table, &PFp_G_fcd_table);
	if (err != VT_ErrNone)
		return err;
	PFp_FillStdFuncs();
	gBorn = true;
	return VT_ErrNone;
}

ErrCode PF_Death(void)
{
	if (!gBorn)
		return Up_ReportPkgErrString(VT_LOC(VT_PkgPF, PFp_SiteDeath), U_SevError, VT_ErrDeath,
		                             nullptr);
	gBorn = false;
	PFp_G_fcm_table = nullptr;
	PFp_G_fcd_table = nullptr;
	return M_ReleaseMatteTables();
}

ErrCode PFp_CheckTables(int32_t site)
{
	// Operations treat a non-null fcm table as the sign that birth has run; death sets it back to
	// null.
	if (PFp_G_fcm_table != nullptr)
		return VT_ErrNone;
	return PFp_ReportCode(site, VT_ErrDeath, PFp_StrNotBorn);
}
