/*
 * Starts, stops and hands over the math package's 36-byte global state. M_Birth fills the globals
 * with a service set and writes a marker at both ends, and M_Death clears them. M_GetGlobals
 * copies the globals out and clears the local markers, so this instance then counts as dead.
 * M_SetGlobals takes a copy back in only while the local globals are dead and the incoming copy
 * carries both markers. The string table must be filled before M_Birth.
 */
#include "M.h"

#include <cstring>

#include "M/indep/Mp_Report.h"
#include "STR.h"
#include "U.h"

const char *const Mp_G_STRtab[] = {
	"overflow %s.",
	"underflow %s.",
	"divide by zero %s.",
	"attempt to use unrequested math service (%s).",
	"zero denominator %s.",
	"unable to invert matrix.",
	"unable to decompose matrix.",
	"unable to calculate normal vector.",
	"unable to intersect plane.",
	"unknown error (%ld).",
	"in ratio addition",
	"in ratio subtraction",
	"in ratio multiply",
	"in ratio divide",
	"converting ratio denominators",
	"comparing ratios",
	"in ratio span",
	"invalid rational range",
	"reducing ratio",
	"converting double to ratio",
	"null ratio pointer",
	"math globals without their born marker",
	STR_TAB_END,
};
// The table needs one text per Mp_Str index plus the end marker, so adding a message without its
// index fails to compile.
static_assert(sizeof Mp_G_STRtab / sizeof Mp_G_STRtab[0] == Mp_StrCount + 1);

STR_Table Mp_G_STRs = {};

namespace {

// Written at both ends of the globals. Any other value at either end means the package is not
// alive.
constexpr uint32_t kBornMarker = 0x27182818;
constexpr int32_t kKnownServices =
	M_ServiceBasic | M_ServiceFastCharMath | M_ServiceTrig | M_ServiceGaussian;

/* The package's globals, handed between instances as 36 bytes. The marker in the first and the last
 * word says the package is alive. No operation of the package reads a lookup table yet, so the
 * optional services need no table and the words after the service set stay zero. */
struct Globals {
	uint32_t bornMarker;
	int32_t servicesStarted;
	uint32_t reserved[6];
	uint32_t bornMarkerEnd;
};
static_assert(sizeof(Globals) == M_GLOBALS_SIZE);

Globals gGlobals;

bool IsAlive(const Globals &g)
{
	return g.bornMarker == kBornMarker && g.bornMarkerEnd == kBornMarker;
}

ErrCode Report(int32_t site, ErrCode code, const char *text)
{
	return Up_ReportPkgErrString(VT_LOC(VT_PkgM, site), U_SevError, code, text);
}

} // namespace

ErrCode M_Birth(int32_t services, int32_t *servicesStarted)
{
	// Mp_G_STRs starts with count 0, and until something fills it every birth stops here.
	if (Mp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgM);
	if (servicesStarted == nullptr)
		return Report(Mp_SiteBirth, VT_ErrBadParam, nullptr);
	if (IsAlive(gGlobals)) {
		*servicesStarted = 0;
		return Report(Mp_SiteBirth, VT_ErrBirth, nullptr);
	}
	gGlobals = Globals{};
	// Unknown request bits are dropped and the basic service is always added; for example,
	// services 0 starts only M_ServiceBasic.
	gGlobals.servicesStarted = (services & kKnownServices) | M_ServiceBasic;
	gGlobals.bornMarker = kBornMarker;
	gGlobals.bornMarkerEnd = kBornMarker;
	*servicesStarted = gGlobals.servicesStarted;
	return VT_ErrNone;
}

ErrCode M_Death(void)
{
	if (!IsAlive(gGlobals))
		return Report(Mp_SiteDeath, VT_ErrDeath, nullptr);
	gGlobals = Globals{};
	return VT_ErrNone;
}

ErrCode M_GetGlobals(void *globals)
{
	if (globals == nullptr)
		return Report(Mp_SiteGetGlobals, VT_ErrBadParam, nullptr);
	if (!IsAlive(gGlobals))
		return Report(Mp_SiteGetGlobals, VT_ErrDeath, nullptr);
	std::memcpy(globals, &gGlobals, sizeof gGlobals);
	// The copy taken above keeps its markers. Clearing them here lets M_SetGlobals or M_Birth
	// succeed on this instance afterwards.
	gGlobals.bornMarker = 0;
	gGlobals.bornMarkerEnd = 0;
	return VT_ErrNone;
}

ErrCode M_SetGlobals(const void *globals)
{
	if (globals == nullptr)
		return Report(Mp_SiteSetGlobals, VT_ErrBadParam, nullptr);
	if (IsAlive(gGlobals))
		return Report(Mp_SiteSetGlobals, VT_ErrBirth, nullptr);
	Globals incoming;
	std::memcpy(&incoming, globals, sizeof incoming);
	// The incoming copy is checked before anything is overwritten, so on failure the local globals
	// stay dead and unchanged.
	if (!IsAlive(incoming))
		return Report(Mp_SiteSetGlobals, VT_ErrInternalDamaged,
		              STRp_Lookup(&Mp_G_STRs, Mp_StrBadGlobals));
	gGlobals = incoming;
	return VT_ErrNone;
}
