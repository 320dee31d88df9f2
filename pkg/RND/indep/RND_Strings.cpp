/*
 * RND's message texts, in the order of the RNDp_Str indices and closed by STR_TAB_END. The
 * static_assert fails the build when the counts differ.
 */
#include "RND.h"

#include "RND/indep/RNDp_Core.h"
#include "STR.h"

STR_Table RNDp_G_STRs;

const char *const RNDp_G_STRtab[] = {
	"band-limited noise state",
	"bad confidence",
	"bad noise length",
	"damaged band-limited noise state",
	"null random state or output",
	"negative count",
	"empty random range",
	STR_TAB_END,
};

static_assert(sizeof RNDp_G_STRtab / sizeof RNDp_G_STRtab[0] == RNDp_StrCount + 1,
              "every message index has its text");
