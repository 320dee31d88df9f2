/*
 * Holds MC's globals and runs their lifecycle. MC_Birth needs MC's string table to be loaded,
 * refuses a second call, creates the global bag and installs the purge-request hook. MC_Death
 * tears this down and resets every global. The other calls here check the globals before reading
 * the birth words, the global bag or the transaction count. MCp_NextTransaction advances that
 * count.
 */
#include "MC/indep/MCp.h"

#include "EMUL.h"
#include "STR.h"
#include "U.h"

MCp_Globals MCp_G = {};

uint32_t MCp_NextTransaction()
{
	return ++MCp_G.transactions;
}

ErrCode MC_Birth(int32_t wordA, int32_t wordB)
{
	if (MCp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgMC);
	// A set tag means MC_Birth already ran without a matching MC_Death.
	if (MCp_G.tag == MC_GLOBALS_TAG)
		return Up_ReportPkgErrString(VT_LOC(VT_PkgMC, MCp_SiteBirth), U_SevError, VT_ErrBirth,
		                             nullptr);
	MCp_G = MCp_Globals{};
	// The tag is set before MC_NewBag, which checks the globals; if creating the bag fails, the
	// globals are reset whole, so the tag is cleared again.
	MCp_G.tag = MC_GLOBALS_TAG;
	MCp_G.wordA = wordA;
	MCp_G.wordB = wordB;
	MC_BagH bag = nullptr;
	if (ErrCode err = MC_NewBag(MC_GLOBAL_BAG_GROW_BY, 0, &bag)) {
		MCp_G = MCp_Globals{};
		return err;
	}
	MCp_G.globalBag = bag;
	// The hook is installed only once the global bag exists.
	EMUL_SetPurgeRequestHook(MCp_PurgeRequest, nullptr);
	return VT_ErrNone;
}

ErrCode MC_Death(void)
{
	if (MCp_G.tag != MC_GLOBALS_TAG)
		return Up_ReportPkgErrString(VT_LOC(VT_PkgMC, MCp_SiteDeath), U_SevError, VT_ErrDeath,
		                             nullptr);
	// Death is refused while the nesting count is above zero.
	if (MCp_G.nesting > 0)
		return MCp_BadParam(MCp_SiteDeath);
	EMUL_PurgeRequestProc hook = nullptr;
	void *hookRefcon = nullptr;
	EMUL_GetPurgeRequestHook(&hook, &hookRefcon);
	// The hook is removed only if it is still MC's own, so a hook installed since by someone else
	// stays in place.
	if (hook == MCp_PurgeRequest)
		EMUL_SetPurgeRequestHook(nullptr, nullptr);
	{
		MCp_Nest nest;
		// The global bag is emptied before it is freed, then every receipt still live is freed.
		MCp_EmptyBag(MCp_G.globalBag);
		MCp_FreeBag(MCp_G.globalBag);
		MCp_FreeAllReceipts();
	}
	MCp_G = MCp_Globals{};
	return VT_ErrNone;
}

ErrCode MC_InqBirthWords(int32_t *wordA, int32_t *wordB)
{
	if (ErrCode err = MCp_CheckGlobals(MCp_SiteGlobals))
		return err;
	if (wordA)
		*wordA = MCp_G.wordA;
	if (wordB)
		*wordB = MCp_G.wordB;
	return VT_ErrNone;
}

ErrCode MC_GetGlobalBag(MC_BagH *bag)
{
	if (bag == nullptr)
		return MCp_BadParam(MCp_SiteGlobals);
	*bag = nullptr;
	if (ErrCode err = MCp_CheckGlobals(MCp_SiteGlobals))
		return err;
	*bag = MCp_G.globalBag;
	return VT_ErrNone;
}

ErrCode MC_GetCurrentTransactionCount(uint32_t *count)
{
	if (count == nullptr)
		return MCp_BadParam(MCp_SiteGlobals);
	*count = 0;
	if (ErrCode err = MCp_CheckGlobals(MCp_SiteGlobals))
		return err;
	*count = MCp_G.transactions;
	return VT_ErrNone;
}
