/*
 * U_Report.cpp -- the central reporter: dialogs, log file, log callback, the last-error record,
 * and the reporting forms built on it (platform and result-code texts, verification failures,
 * assertions, deferred reporting).
 *
 * Nothing here allocates from the heap: the reporter also serves the failure of operator new.
 */
#include <cstdio>
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"
#include "U/indep/Up_Format.h"

// Holds the text of the report being built, and afterwards that of the last report; U_GetLastError
// copies it out whole.
char Up_G_buffer[U_BUFFER_SIZE];
// Holds the platform code of the last report; plain and package-code reports set it to 0.
int32_t Up_G_err_buf = 0;

namespace {

/* The rest of the last-error record, and the depth of reports in progress. */
LocCode gLastLoc = 0;
int16_t gLastSeverity = 0;
// Counts the Up_ReportError calls in progress. While it is above 0 new reports are dropped, so a
// report raised from the log callback or the message box cannot recurse.
int32_t gNesting = 0;

// Indexes into the message table of U_Messages.cpp; they must stay in step with that table's
// order.
enum {
	kMsgNoLabel = 0,
	kMsgWarning = 1,
	kMsgError = 2,
	kMsgCantContinue = 3,
	kMsgInvalidSeverity = 51,
	kMsgAssertion = 53,
	kMsgDebugInfo = 92,
	kMsgSeparator = 106,
	kMsgPkgError = 107,
	kMsgSysError = 108,
	kMsgSysErrorNoText = 109,
	kMsgVerificationPlain = 110,
	kMsgVerificationDetail = 111
};

constexpr const char *kMissingDeferredText = "missing deferred error information.";

// Raises gNesting for the span of one Up_ReportError call and lowers it on every return path,
// including the early ones.
struct NestingGuard {
	NestingGuard() { ++gNesting; }
	~NestingGuard() { --gNesting; }
	NestingGuard(const NestingGuard &) = delete;
	NestingGuard &operator=(const NestingGuard &) = delete;
};

/* The label put after the client name. */
void SeverityLabel(int32_t severity, char *label, size_t size)
{
	// An unknown severity gets a leading space. The built-in labels for warning, error, fatal and
	// debug already begin with one, and the note label is empty.
	int32_t message;
	switch (severity) {
	case U_SevNote: message = kMsgNoLabel; break;
	case U_SevWarning: message = kMsgWarning; break;
	case U_SevError: message = kMsgError; break;
	case U_SevFatal: message = kMsgCantContinue; break;
	case U_SevDebug: message = kMsgDebugInfo; break;
	default:
		std::snprintf(label, size, " %s", U_GetMessage(kMsgInvalidSeverity));
		return;
	}
	std::snprintf(label, size, "%s", U_GetMessage(message));
}

int32_t SeverityIcon(int32_t severity)
{
	// Plain reports get no icon, warnings the warning icon, errors and fatal errors the error
	// icon, and every other severity the information icon.
	switch (severity) {
	case U_SevPlain: return EMUL_IconNone;
	case U_SevWarning: return EMUL_IconWarning;
	case U_SevError:
	case U_SevFatal: return EMUL_IconError;
	default: return EMUL_IconInformation;
	}
}

/* The report's line: prefix by severity, then as much of text as keeps it within U_LINE_MAX. */
void BuildLine(const char *clientName, int32_t severity, const char *text, char line[U_LINE_MAX + 1])
{
	// For example, client name "App" at error severity gives the prefix "App error: ". The text
	// then fills what is left of U_LINE_MAX without splitting a double-byte character.
	if (severity == U_SevPlain) {
		line[0] = '\0';
	} else if (severity == U_SevIndented) {
		std::strcpy(line, "  ");
	} else {
		char label[U_LINE_MAX + 1];
		SeverityLabel(severity, label, sizeof label);
		/* A long translated label may cut the prefix; the text then gets no room. */
		if (std::snprintf(line, U_LINE_MAX + 1, "%s%s: ", clientName, label) < 0)
			line[0] = '\0';
	}
	const size_t used = std::strlen(line);
	const size_t kept = Up_SafeCut(text, U_LINE_MAX - used);
	std::memcpy(line + used, text, kept);
	line[used + kept] = '\0';
}

/* Removes one trailing period from Up_G_buffer and copies what remains into base. */
void TakeBufferWithoutPeriod(char base[U_BUFFER_SIZE])
{
	// The buffer is terminated before strlen in case it was filled to its last byte. For example,
	// "disk full." becomes "disk full", so the composing format can add its own period.
	Up_G_buffer[U_BUFFER_SIZE - 1] = '\0';
	const size_t length = std::strlen(Up_G_buffer);
	if (length > 0 && Up_G_buffer[length - 1] == '.')
		Up_G_buffer[length - 1] = '\0';
	std::memcpy(base, Up_G_buffer, U_BUFFER_SIZE);
}

void SetBuffer(const char *text)
{
	// Skipping the copy when text is the buffer itself keeps snprintf from reading and writing the
	// same memory; a null text becomes an empty string.
	if (text != Up_G_buffer)
		std::snprintf(Up_G_buffer, U_BUFFER_SIZE, "%s", text ? text : "");
}

} // namespace

// Sends the text already in Up_G_buffer to the outputs the interact mask enables. Severity shifted
// into the high 16 bits selects the log file and log callback, and the low 16 bits select the
// message box. Each call that passes the globals check counts an error, and a fatal one sets
// dieFlag, even when no output is enabled.
ErrCode Up_ReportError(LocCode loc, int32_t severity)
{
	if (gNesting > 0)
		return VT_ErrNone;
	NestingGuard guard;

	// Recorded before the globals check so that U_GetLastError reflects this report even when the
	// globals are bad.
	gLastSeverity = (int16_t)severity;
	gLastLoc = loc;
	if (ErrCode err = Up_CheckGlobalsForReport(Up_SiteReportError))
		return err;

	Up_Globals *g = Up_GetGlobals();
	if (severity == U_SevFatal)
		g->dieFlag = 1;
	++g->errorCount;

	Up_G_buffer[U_BUFFER_SIZE - 1] = '\0';
	char line[U_LINE_MAX + 1];
	BuildLine(g->clientName, severity, Up_G_buffer, line);
	char location[UP_LOCATION_TEXT_SIZE];
	Up_FormatLocation(loc, location);

	ErrCode result = VT_ErrNone;
	const uint32_t mask = g->interactMask;
	if (((uint32_t)severity << 16) & mask) {
		if (g->logFile) {
			// A write or flush failure gives ioErr, which takes precedence over the callback's
			// answer.
			if (std::fprintf(g->logFile, "%s %s\n", line, location) < 0 || std::fflush(g->logFile) != 0)
				result = ioErr;
		}
		if (g->logCallback) {
			const ErrCode answer = g->logCallback(g->logRefcon, loc, severity, line);
			if (result == VT_ErrNone)
				result = answer;
		}
		/* The callback may have stopped U. */
		if (!Up_GlobalsIntact())
			return result;
		g = Up_GetGlobals();
	}

	// The message box answer becomes the result only if the log steps left VT_ErrNone; plain
	// reports leave out the location.
	if ((uint32_t)severity & mask & 0xFFFFu) {
		char shown[U_LINE_MAX + 1 + 2 + UP_LOCATION_TEXT_SIZE];
		if (severity == U_SevPlain)
			std::snprintf(shown, sizeof shown, "%s", line);
		else
			std::snprintf(shown, sizeof shown, "%s\n\n%s", line, location);
		const int32_t answer =
			EMUL_MessageBox(EMUL_GetModalOwnerWindow(), g->clientName, shown, SeverityIcon(severity));
		if (result == VT_ErrNone)
			result = answer;
	}
	return result;
}

ErrCode Up_ReportErrString(LocCode loc, int32_t severity, const char *text)
{
	/* A report in progress would drop this one anyway; keep its text in the buffer. */
	if (gNesting > 0)
		return VT_ErrNone;
	// Clears the platform code so the last-error record does not keep one from an earlier system
	// report.
	Up_G_err_buf = 0;
	SetBuffer(text);
	return Up_ReportError(loc, severity);
}

ErrCode Up_ReportSyserrString(LocCode loc, int32_t severity, int32_t platformCode, const char *text)
{
	// A zero platform code is no error and nothing is reported. Otherwise the code is returned
	// even while another report is in progress, so callers can pass it on.
	if (platformCode == 0)
		return VT_ErrNone;
	if (gNesting > 0)
		return platformCode;
	Up_G_err_buf = platformCode;
	SetBuffer(text);
	// Rewrites Up_G_buffer in place, from the text just set, before it is reported.
	Up_SysEnglishError(platformCode);
	Up_ReportError(loc, severity);
	return platformCode;
}

ErrCode Up_ReportPkgErrString(LocCode loc, int32_t severity, ErrCode code, const char *text)
{
	if (code == VT_ErrNone)
		return VT_ErrNone;
	if (gNesting > 0)
		return code;
	Up_G_err_buf = 0;
	SetBuffer(text);
	Up_PkgEnglishError(code);
	Up_ReportError(loc, severity);
	return code;
}

// With the built-in formats, buffer "opening prefs." and code -43 give "opening prefs -- file not
// found (-43).", and code -1, which has no phrase, gives "opening prefs (-1).".
void Up_SysEnglishError(int32_t platformCode)
{
	char base[U_BUFFER_SIZE];
	TakeBufferWithoutPeriod(base);
	const char *phrase = U_GetSysEnglish(platformCode);
	if (*phrase)
		std::snprintf(Up_G_buffer, U_BUFFER_SIZE, Up_MessageFormat(kMsgSysError, {"s", "s", "ld"}), base, phrase,
		              (long)platformCode);
	else
		std::snprintf(Up_G_buffer, U_BUFFER_SIZE, Up_MessageFormat(kMsgSysErrorNoText, {"s", "ld"}), base,
		              (long)platformCode);
}

// With the built-in formats, an empty base and code 4 give "out of memory.". Base "loading" with
// code 1, which has no text, gives "loading (1).", with no separator because the separator needs
// both parts.
void Up_PkgEnglishError(ErrCode code)
{
	char base[U_BUFFER_SIZE];
	TakeBufferWithoutPeriod(base);
	const char *english = U_GetErrEnglish(code);
	char hexForm[24];
	const char *text = english;
	if (!*english) {
		std::snprintf(hexForm, sizeof hexForm, " (%lX)", (unsigned long)(uint32_t)code);
		text = hexForm;
	}
	const char *separator = (*base && *english) ? U_GetMessage(kMsgSeparator) : "";
	std::snprintf(Up_G_buffer, U_BUFFER_SIZE, Up_MessageFormat(kMsgPkgError, {"s", "s", "s"}), base, separator, text);
}

// A null message is replaced by the line number as text. With detail, both strings fill the
// detailed verification form, otherwise the plain one, and the result is always reported at error
// severity.
ErrCode U_ReportFailedVerification(LocCode loc, int32_t line, const char *detail, const char *message)
{
	char lineText[16];
	if (!message) {
		std::snprintf(lineText, sizeof lineText, "%ld", (long)line);
		message = lineText;
	}
	char text[U_BUFFER_SIZE];
	if (detail)
		U_SubString(text, sizeof text, U_GetMessage(kMsgVerificationDetail), detail, message);
	else
		U_SubString(text, sizeof text, U_GetMessage(kMsgVerificationPlain), message);
	return Up_ReportErrString(loc, U_SevError, text);
}

// While the globals are intact, the low 16 mask bits are set for this one report so an assertion
// always reaches the message box. The saved mask is restored only if the globals survive the
// report, and the answer is VT_ErrNone in every case.
ErrCode Up_AssertFailed(const char *expression, const char *file, int32_t line)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, Up_MessageFormat(kMsgAssertion, {"s", "ld", "s"}), expression ? expression : "",
	              (long)line, file ? file : "");
	if (!Up_GlobalsIntact()) {
		/* The reporter shows it directly, with what is wrong with the globals. */
		Up_ReportErrString(0, U_SevError, text);
		return VT_ErrNone;
	}
	const uint32_t savedMask = Up_GetGlobals()->interactMask;
	Up_GetGlobals()->interactMask = savedMask | 0xFFFFu;
	Up_ReportErrString(0, U_SevError, text);
	if (Up_GlobalsIntact())
		Up_GetGlobals()->interactMask = savedMask;
	return VT_ErrNone;
}

// Every output is cleared first, so callers get zeros and an empty string when the globals check
// fails. text must hold U_BUFFER_SIZE bytes, since the whole buffer is copied.
ErrCode U_GetLastError(char *text, int16_t *severity, LocCode *loc, int32_t *platformCode)
{
	if (text)
		text[0] = '\0';
	if (severity)
		*severity = 0;
	if (loc)
		*loc = 0;
	if (platformCode)
		*platformCode = 0;
	if (ErrCode err = Up_CheckGlobals(Up_SiteGetLastError))
		return err;
	if (text) {
		std::memcpy(text, Up_G_buffer, U_BUFFER_SIZE);
		text[U_BUFFER_SIZE - 1] = '\0';
	}
	if (severity)
		*severity = gLastSeverity;
	if (loc)
		*loc = gLastLoc;
	if (platformCode)
		*platformCode = Up_G_err_buf;
	return VT_ErrNone;
}

// state stores the error count and interact mask to restore and must reach U_DeferredReportingEnd
// unchanged; tempMask governs reporting until then.
ErrCode U_DeferredReportingStart(uint32_t tempMask, int32_t state[3])
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteDeferredStart))
		return err;
	if (!state)
		return Up_ReportBadParam(Up_SiteDeferredStart, "U_DeferredReportingStart");
	Up_Globals *g = Up_GetGlobals();
	state[0] = g->errorCount;
	state[1] = (int32_t)g->interactMask;
	state[2] = 0;
	g->interactMask = tempMask;
	return VT_ErrNone;
}

ErrCode U_DeferredReportingEnd(int32_t reportNow, const char *fallbackText, int32_t state[3])
{
	if (ErrCode err = Up_CheckGlobals(Up_SiteDeferredEnd))
		return err;
	if (!state)
		return Up_ReportBadParam(Up_SiteDeferredEnd, "U_DeferredReportingEnd");
	Up_Globals *g = Up_GetGlobals();
	const uint32_t savedMask = (uint32_t)state[1];
	// When not reporting, errors raised in between are forgotten by restoring the count as well as
	// the mask.
	if (!reportNow) {
		g->errorCount = state[0];
		g->interactMask = savedMask;
		return VT_ErrNone;
	}
	// When no error was counted since the start, only the mask is restored.
	if (g->errorCount <= state[0]) {
		g->interactMask = savedMask;
		return VT_ErrNone;
	}

	char text[U_BUFFER_SIZE];
	int16_t severity = 0;
	LocCode loc = 0;
	const ErrCode fetched = U_GetLastError(text, &severity, &loc, nullptr);
	// The mask is restored before the single report so it goes out under the caller's own
	// settings; the error count still includes the deferred errors.
	g->interactMask = savedMask;
	if (fetched != VT_ErrNone) {
		severity = U_SevError;
		loc = 0;
	}
	// A failed fetch or an empty last text reports the fallback text instead; the fetch result is
	// what the caller gets back.
	if (fetched != VT_ErrNone || text[0] == '\0')
		Up_ReportErrString(loc, severity, fallbackText ? fallbackText : kMissingDeferredText);
	else
		Up_ReportErrString(loc, severity, text);
	return fetched;
}
