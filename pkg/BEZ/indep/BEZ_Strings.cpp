/*
 * Holds the message texts used by the BEZ package, together with the string table object they are
 * loaded into.
 */
#include "BEZ.h"

#include "BEZ/indep/BEZp_Core.h"
#include "STR.h"

STR_Table BEZp_G_STRs;

const char *const BEZp_G_STRtab[] = {
	"Bezier curve",
	"null curve or argument",
	"curve without control points",
	"curve with too few dimensions",
	"bad count",
	"value is not a number",
	"curve parameter outside 0..1",
	"bad point spacing",
	"bad tolerance",
	"list with items of the wrong size",
	"too many points",
	"no decision function",
	"too many dimensions for a list",
	STR_TAB_END,
};

// The extra slot is the STR_TAB_END terminator, so adding a message index without its text fails
// to compile.
static_assert(sizeof BEZp_G_STRtab / sizeof BEZp_G_STRtab[0] == BEZp_StrCount + 1,
              "every message index has its text");
