/*
 * U_Globals.cpp -- validation of the U globals and their accessors.
 */
#include <cstdio>
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"
#include "U/indep/Up_Format.h"

// U counts as alive while this handle is non-null: Up_CheckGlobals and Up_GlobalsIntact test it
// before touching the globals.
Handle Up_G_globalsH = nullptr;

namespace {

// Message numbers passed to U_GetMessage and Up_MessageFormat below.
enum {
	kMsgNullStructures = 9,
	kMsgReportingError = 10,
	kMsgDamaged = 11,
	kMsgLocation = 105
};

// Both markers must hold, so damage at either end of the globals fails the check.
bool MagicIntact(const Up_Globals *g)
{
	return g->magic == UP_GLOBALS_MAGIC && g->magicEnd == UP_GLOBALS_MAGIC;
}

// Damaged markers set dieFlag, show the damage message straight to the user and return
// VT_ErrInternalDamaged. Intact globals return VT_ErrNone with no side effect.
ErrCode CheckDamage(int32_t site)
{
	Up_Globals *g = Up_GetGlobals();
	if (MagicIntact(g))
		return VT_ErrNone;
	g->dieFlag = 1;
	Up_ShowDirect(nullptr, site, U_GetMessage(kMsgDamaged));
	return VT_ErrInternalDamaged;
}

} // namespace

// A zero location leaves out empty. Otherwise the high and low 16 bits are printed as two integers
// through message 105's template, which must hold exactly two "d" conversions.
void Up_FormatLocation(LocCode loc, char out[UP_LOCATION_TEXT_SIZE])
{
	out[0] = '\0';
	if (loc != 0)
		std::snprintf(out, UP_LOCATION_TEXT_SIZE, Up_MessageFormat(kMsgLocation, {"d", "d"}), (int)(loc >> 16),
		              (int)(loc & 0xFFFF));
}

// Shows text with its location under it in an error message box, bypassing the error-reporting
// path. A null title becomes an empty one. The buffer holds a full U buffer, the location text and
// the two newlines.
void Up_ShowDirect(const char *title, int32_t site, const char *text)
{
	char location[UP_LOCATION_TEXT_SIZE];
	Up_FormatLocation(VT_LOC(VT_PkgU, site), location);
	char shown[U_BUFFER_SIZE + UP_LOCATION_TEXT_SIZE + 2];
	std::snprintf(shown, sizeof shown, "%s\n\n%s", text, location);
	EMUL_MessageBox(EMUL_GetModalOwnerWindow(), title ? title : "", shown, EMUL_IconError);
}

// The precondition check that each accessor below runs first. Missing globals give U_ErrNotBorn
// after a direct message; otherwise the magic markers decide.
ErrCode Up_CheckGlobals(int32_t site)
{
	if (!Up_G_globalsH) {
		Up_ShowDirect(nullptr, site, U_GetMessage(kMsgNullStructures));
		return U_ErrNotBorn;
	}
	return CheckDamage(site);
}

// Same as Up_CheckGlobals, except that when U is not born the message quotes Up_G_buffer through
// message 10's template.
ErrCode Up_CheckGlobalsForReport(int32_t site)
{
	if (!Up_G_globalsH) {
		char text[U_BUFFER_SIZE];
		std::snprintf(text, sizeof text, Up_MessageFormat(kMsgReportingError, {"s"}), Up_G_buffer);
		Up_ShowDirect(nullptr, site, text);
		return U_ErrNotBorn;
	}
	return CheckDamage(site);
}

// The quiet form of the checks above: it shows nothing and sets no flag.
bool Up_GlobalsIntact(void)
{
	return Up_G_globalsH && MagicIntact(Up_GetGlobals());
}

ErrCode Up_ReportBadParam(int32_t site, const char *fnName)
{
	return Up_ReportPkgErrString(VT_LOC(VT_PkgU, site), U_SevError, VT_ErrBadParam, fnName);
}

// Copies all U_NAME_SIZE bytes and forces the last one to NUL. The caller's buffer must hold
// U_NAME_SIZE bytes, and a stored name that fills them is cut by one character.
ErrCode U_GetName(char *name)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteGetName))
		return err;
	if (!name)
		return Up_ReportBadParam(Up_SiteGetName, "U_GetName");
	std::memcpy(name, Up_GetGlobals()->clientName, U_NAME_SIZE);
	name[U_NAME_SIZE - 1] = '\0';
	return VT_ErrNone;
}

ErrCode U_GetHowManyErrors(int32_t *count)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteGetHowManyErrors))
		return err;
	if (!count)
		return Up_ReportBadParam(Up_SiteGetHowManyErrors, "U_GetHowManyErrors");
	*count = Up_GetGlobals()->errorCount;
	return VT_ErrNone;
}

// A null log is stored as given.
ErrCode U_SetLoggingOutput(FILE *log)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteSetLoggingOutput))
		return err;
	Up_GetGlobals()->logFile = log;
	return VT_ErrNone;
}

ErrCode U_GetLoggingOutput(FILE **log)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteGetLoggingOutput))
		return err;
	if (!log)
		return Up_ReportBadParam(Up_SiteGetLoggingOutput, "U_GetLoggingOutput");
	*log = Up_GetGlobals()->logFile;
	return VT_ErrNone;
}

// A null fn also clears the refcon, so U_GetLoggingCallback never hands back a refcon without its
// function.
ErrCode U_SetLoggingCallback(U_LogCallback fn, void *refcon)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteSetLoggingCallback))
		return err;
	Up_Globals *g = Up_GetGlobals();
	g->logCallback = fn;
	g->logRefcon = fn ? refcon : nullptr;
	return VT_ErrNone;
}

// Either out pointer may be null; only the non-null ones are filled.
ErrCode U_GetLoggingCallback(U_LogCallback *fn, void **refcon)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteGetLoggingCallback))
		return err;
	const Up_Globals *g = Up_GetGlobals();
	if (fn)
		*fn = g->logCallback;
	if (refcon)
		*refcon = g->logRefcon;
	return VT_ErrNone;
}

// oldValue is optional and receives the value from before the change.
ErrCode U_SetFailAttitude(int32_t newValue, int32_t *oldValue)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteSetFailAttitude))
		return err;
	Up_Globals *g = Up_GetGlobals();
	if (oldValue)
		*oldValue = g->failAttitude;
	g->failAttitude = newValue;
	return VT_ErrNone;
}

ErrCode U_GetFailAttitude(int32_t *value)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteGetFailAttitude))
		return err;
	if (!value)
		return Up_ReportBadParam(Up_SiteGetFailAttitude, "U_GetFailAttitude");
	*value = Up_GetGlobals()->failAttitude;
	return VT_ErrNone;
}

ErrCode Up_SetInteract(uint32_t mask)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteSetInteract))
		return err;
	Up_GetGlobals()->interactMask = mask;
	return VT_ErrNone;
}

ErrCode Up_GetInteract(uint32_t *mask)
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteGetInteract))
		return err;
	if (!mask)
		return Up_ReportBadParam(Up_SiteGetInteract, "Up_GetInteract");
	*mask = Up_GetGlobals()->interactMask;
	return VT_ErrNone;
}
