/*
 * Gives the library one table of every package's message-table pair: the STR_Table to fill and its
 * texts. The table ends with an all-null entry, and each entry's first field starts at 0. Callers
 * receive the static array itself.
 */
#include "VT.h"

#include "BEE.h"
#include "BEZ.h"
#include "BM.h"
#include "FILE.h"
#include "LIST.h"
#include "M.h"
#include "MC.h"
#include "OM.h"
#include "PF_World.h"
#include "PR.h"
#include "RND.h"
#include "SLU.h"
#include "T.h"
#include "TDB.h"
#include "VAL.h"

static const STR_TabDescriptor kStrTabDescriptors[] = {
	{0, &STRp_G_STRs, STRp_G_STRtab},
	{0, &Mp_G_STRs, Mp_G_STRtab},
	{0, &Tp_G_STRs, Tp_G_STRtab},
	{0, &RNDp_G_STRs, RNDp_G_STRtab},
	{0, &FILEp_G_STRs, FILEp_G_STRtab},
	{0, &VALp_G_STRs, VALp_G_STRtab},
	{0, &SLUp_G_STRs, SLUp_G_STRtab},
	{0, &LISTp_G_STRs, LISTp_G_STRtab},
	{0, &OMp_G_STRs, OMp_G_STRtab},
	{0, &BEZp_G_STRs, BEZp_G_STRtab},
	{0, &TDBp_G_STRs, TDBp_G_STRtab},
	{0, &BMp_G_STRs, BMp_G_STRtab},
	{0, &PFp_G_STRs, PFp_G_STRtab},
	{0, &BEEp_G_STRs, BEEp_G_STRtab},
	{0, &MCp_G_STRs, MCp_G_STRtab},
	{0, &PRp_G_STRs, PRp_G_STRtab},
	{0, nullptr, nullptr},
};

const STR_TabDescriptor *VT_GetStrTabDescriptors(void)
{
	return kStrTabDescriptors;
}
