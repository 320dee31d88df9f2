/*
 * Exercises the error reporter: a report's severity decides whether it becomes a dialog, a
 * captured log entry, a line in the logging file, or nothing. The interaction mask, the logging
 * callback and deferred reporting each change that outcome. Platform and result codes are turned
 * into text through the lookup tables and appended to the caller's text. The last report is kept
 * for U_GetLastError. The fixture's `messages` records every dialog and log entry produced. Tests
 * that change the logging output, callback, mask or script set them back before ending.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "EMUL.h"
#include "U.h"
#include "VT_TestSupport.h"

namespace {

using vt_test::UTest;

// Shared report location; in every expected text below it is rendered as "( 29 :: 9 )".
const LocCode kLoc = VT_LOC(VT_PkgTDB, 9);

// Rewinds first because writing leaves the file position at the end. It then reads in 256-byte
// chunks until fread returns 0.
std::string ReadAll(FILE *f)
{
	std::rewind(f);
	std::string text;
	char chunk[256];
	size_t n;
	while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
		text.append(chunk, n);
	return text;
}

/* ---- the line, the dialog and the log, per severity, under the default mask ------------------ */

struct SeverityCase {
	int32_t severity;
	const char *shown;  /* null: no dialog */
	// Icon class expected on the dialog; not checked when shown is null.
	int32_t icon;
	const char *logged; /* null: not logged */
};

// Under the default mask, plain text is shown bare with no location. Note through fatal get the
// name, a severity word and the location. Indented entries are logged with two leading spaces but
// not shown, and debug produces nothing. The unknown severity 3 gets an "invalid severity code"
// label and the information icon.
const SeverityCase kSeverityCases[] = {
	{U_SevPlain, "disk spun down", EMUL_IconNone, "disk spun down"},
	{U_SevNote, "Vantor test: disk spun down\n\n( 29 :: 9 )", EMUL_IconInformation,
	 "Vantor test: disk spun down"},
	{U_SevWarning, "Vantor test warning: disk spun down\n\n( 29 :: 9 )", EMUL_IconWarning,
	 "Vantor test warning: disk spun down"},
	{U_SevError, "Vantor test error: disk spun down\n\n( 29 :: 9 )", EMUL_IconError,
	 "Vantor test error: disk spun down"},
	{U_SevFatal, "Vantor test can't continue: disk spun down\n\n( 29 :: 9 )", EMUL_IconError,
	 "Vantor test can't continue: disk spun down"},
	{U_SevIndented, nullptr, 0, "  disk spun down"},
	{U_SevDebug, nullptr, 0, nullptr},
	{3, "Vantor test invalid severity code: disk spun down\n\n( 29 :: 9 )", EMUL_IconInformation,
	 "Vantor test invalid severity code: disk spun down"},
};

// Combines the fixture with a parameter so each severity row runs as its own test.
class ReportSeverityTest : public UTest, public ::testing::WithParamInterface<SeverityCase> {};

TEST_P(ReportSeverityTest, LineDialogAndLogFollowTheSeverity)
{
	const SeverityCase &c = GetParam();
	FILE *log = std::tmpfile();
	ASSERT_NE(log, nullptr);
	// Sending the log to a temporary file lets the test read back the exact line written.
	ASSERT_EQ(U_SetLoggingOutput(log), 0);

	EXPECT_EQ(Up_ReportErrString(kLoc, c.severity, "disk spun down"), 0);

	if (c.shown) {
		ASSERT_EQ(messages.shown.size(), 1u);
		EXPECT_EQ(messages.shown[0].text, c.shown);
		EXPECT_EQ(messages.shown[0].title, "Vantor test");
		EXPECT_EQ(messages.shown[0].iconClass, c.icon);
	} else {
		EXPECT_TRUE(messages.shown.empty());
	}
	if (c.logged) {
		ASSERT_EQ(messages.logged.size(), 1u);
		EXPECT_EQ(messages.logged[0].text, c.logged);
		EXPECT_EQ(messages.logged[0].severity, c.severity);
		EXPECT_EQ(messages.logged[0].loc, kLoc);
		// The file line adds the location after a space and ends in a newline, which the captured
		// log text does not carry.
		EXPECT_EQ(ReadAll(log), std::string(c.logged) + " ( 29 :: 9 )\n");
	} else {
		EXPECT_TRUE(messages.logged.empty());
		EXPECT_EQ(ReadAll(log), "");
	}
	// Every severity counts as one error, even debug, which produces no output at all.
	int32_t count = 0;
	EXPECT_EQ(U_GetHowManyErrors(&count), 0);
	EXPECT_EQ(count, 1);
	// Only a fatal report makes U_Die answer 1.
	EXPECT_EQ(U_Die(), c.severity == U_SevFatal ? 1 : 0);

	// The file is detached before it is closed, so no later report writes to a closed stream.
	EXPECT_EQ(U_SetLoggingOutput(nullptr), 0);
	std::fclose(log);
}

// Each instance is named after its severity number so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Severities, ReportSeverityTest, ::testing::ValuesIn(kSeverityCases),
                         [](const auto &info) { return "Severity" + std::to_string(info.param.severity); });

TEST_F(UTest, LogFileLineWithoutLocationEndsInASpace)
{
	FILE *log = std::tmpfile();
	ASSERT_NE(log, nullptr);
	ASSERT_EQ(U_SetLoggingOutput(log), 0);
	// Location 0 prints no location, yet the space before it stays, which gives the trailing space
	// before the newline.
	Up_ReportErrString(0, U_SevWarning, "no place");
	Up_ReportErrString(kLoc, U_SevIndented, "detail");
	EXPECT_EQ(ReadAll(log), "Vantor test warning: no place \n  detail ( 29 :: 9 )\n");
	FILE *current = nullptr;
	// The getter must return the very FILE pointer that was set.
	EXPECT_EQ(U_GetLoggingOutput(&current), 0);
	EXPECT_EQ(current, log);
	EXPECT_EQ(U_SetLoggingOutput(nullptr), 0);
	std::fclose(log);
}

// A 300-character text is cut so the whole line, prefix included, is 240 characters. The prefix
// takes 19, leaving 221 x's.
TEST_F(UTest, LineIsKeptWithin240Characters)
{
	const std::string prefix = "Vantor test error: ";
	const std::string text(300, 'x');
	Up_ReportErrString(kLoc, U_SevError, text.c_str());
	ASSERT_EQ(messages.logged.size(), 1u);
	EXPECT_EQ(messages.logged[0].text, prefix + std::string(240 - prefix.size(), 'x'));
	// The dialog shows the already shortened line and then adds the location.
	EXPECT_EQ(messages.LastShown(), messages.logged[0].text + "\n\n( 29 :: 9 )");
}

TEST_F(UTest, LineCutNeverSplitsADoubleByteCharacter)
{
	const std::string prefix = "Vantor test error: ";
	/* The 240th byte of the line is the first byte of a two-byte character. */
	const std::string text = std::string(239 - prefix.size(), 'a') + "\x82\xA0" "tail";
	EMUL_SetDoubleByteScript(1);
	Up_ReportErrString(kLoc, U_SevError, text.c_str());
	// Switched off before any ASSERT can return early, so later tests see a single-byte script.
	EMUL_SetDoubleByteScript(0);
	ASSERT_EQ(messages.logged.size(), 1u);
	EXPECT_EQ(messages.logged[0].text, prefix + std::string(239 - prefix.size(), 'a'));
}

/* ---- mask ----------------------------------------------------------------------------------- */

TEST_F(UTest, MaskSelectsDialogsAndLoggingSeparately)
{
	uint32_t mask = 0;
	ASSERT_EQ(Up_GetInteract(&mask), 0);
	// The fixture starts from the default mask.
	EXPECT_EQ(mask, U_DEFAULT_INTERACT);

	// The part shifted into the upper 16 bits selects what is logged and the lower part selects
	// what is shown: here errors are logged and warnings are shown.
	ASSERT_EQ(Up_SetInteract((uint32_t)U_SevError << 16 | U_SevWarning), 0);
	Up_ReportErrString(kLoc, U_SevWarning, "shown only");
	Up_ReportErrString(kLoc, U_SevError, "logged only");
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "Vantor test warning: shown only\n\n( 29 :: 9 )");
	ASSERT_EQ(messages.logged.size(), 1u);
	EXPECT_EQ(messages.logged[0].text, "Vantor test error: logged only");

	// A zero mask silences both outputs, but the fatal report is still counted and still makes
	// U_Die answer 1.
	ASSERT_EQ(Up_SetInteract(0), 0);
	Up_ReportErrString(kLoc, U_SevFatal, "silent but fatal");
	EXPECT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.logged.size(), 1u);
	int32_t count = 0;
	U_GetHowManyErrors(&count);
	// Three reports in all, including the silent one.
	EXPECT_EQ(count, 3);
	EXPECT_EQ(U_Die(), 1);
}

/* ---- results and re-entry ------------------------------------------------------------------- */

ErrCode FailingLog(void *, LocCode, int32_t, const char *)
{
	// Any non-zero result from the logging callback becomes the result of the report.
	return 77;
}

TEST_F(UTest, LogCallbackFailureBecomesTheResult)
{
	ASSERT_EQ(U_SetLoggingCallback(FailingLog, nullptr), 0);
	EXPECT_EQ(Up_ReportErrString(kLoc, U_SevError, "x"), 77);
	EXPECT_EQ(messages.shown.size(), 1u) << "the dialog still appears";
}

// Tries three kinds of report from inside the callback. Each must return at once with its own code
// (0, fnfErr and 3) without being shown or counted.
ErrCode ReportingLog(void *refcon, LocCode, int32_t, const char *text)
{
	static_cast<std::string *>(refcon)->assign(text);
	EXPECT_EQ(Up_ReportErrString(VT_LOC(VT_PkgM, 1), U_SevError, "nested"), 0);
	EXPECT_EQ(Up_ReportSyserrString(VT_LOC(VT_PkgM, 1), U_SevError, fnfErr, "nested"), fnfErr);
	EXPECT_EQ(Up_ReportPkgErrString(VT_LOC(VT_PkgM, 1), U_SevError, 3, "nested"), 3);
	return 0;
}

TEST_F(UTest, ReportsFromInsideAReportAreDropped)
{
	std::string seen;
	ASSERT_EQ(U_SetLoggingCallback(ReportingLog, &seen), 0);
	EXPECT_EQ(Up_ReportErrString(kLoc, U_SevError, "outer"), 0);
	EXPECT_EQ(seen, "Vantor test error: outer");
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "Vantor test error: outer\n\n( 29 :: 9 )");

	int32_t count = 0;
	U_GetHowManyErrors(&count);
	// Only the outer report is counted. The last-error record still holds "outer" with platform
	// code 0, so the nested reports changed no state.
	EXPECT_EQ(count, 1);
	char text[U_BUFFER_SIZE];
	LocCode loc = 0;
	int32_t platform = -1;
	// A null severity output is accepted.
	ASSERT_EQ(U_GetLastError(text, nullptr, &loc, &platform), 0);
	EXPECT_STREQ(text, "outer");
	EXPECT_EQ(loc, kLoc);
	EXPECT_EQ(platform, 0);
	U_SetLoggingCallback(nullptr, nullptr);
}

/* ---- platform and result-code texts ---------------------------------------------------------- */

struct AppendCase {
	bool platform;
	int32_t code;
	const char *text;
	const char *buffer;
};

// A trailing period on the caller's text is removed and one period ends the result. Platform codes
// add " -- phrase (code)" when the table knows the code and only " (code)" otherwise. Result codes
// add " -- text" when known, or the code in hexadecimal in parentheses, as -1 becomes FFFFFFFF. A
// known result code with empty text stands alone without " -- ", while a null text with a platform
// code keeps it.
const AppendCase kAppendCases[] = {
	{true, fnfErr, "opening file.", "opening file -- file not found (-43)."},
	{true, -9404, "capturing", "capturing -- QuickTime digitizing error (-9404)."},
	{true, -12345, "opening file.", "opening file (-12345)."},
	{true, ioErr, nullptr, " -- disk error (I/O error; bad media) (-36)."},
	{false, VT_ErrBadParam, "reading.", "reading -- a bad parameter was passed."},
	{false, VT_ErrOutOfMemory, "", "out of memory."},
	{false, VT_ErrGeneric, "reading.", "reading (1)."},
	{false, VT_PKG_ERR(VT_PkgTDB, 9), "", " (1D09)."},
	{false, -1, "odd", "odd (FFFFFFFF)."},
};

class AppendTest : public UTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, TextIsAppendedAndTheCodeAnswered)
{
	const AppendCase &c = GetParam();
	const ErrCode result = c.platform ? Up_ReportSyserrString(kLoc, U_SevError, c.code, c.text)
	                                  : Up_ReportPkgErrString(kLoc, U_SevError, c.code, c.text);
	EXPECT_EQ(result, c.code);
	// Up_G_buffer still holds the composed text after the report returns.
	EXPECT_STREQ(Up_G_buffer, c.buffer);
	// Up_G_err_buf keeps the code of a platform report and 0 for a result-code report.
	EXPECT_EQ(Up_G_err_buf, c.platform ? c.code : 0);
	EXPECT_EQ(messages.LastShown(), std::string("Vantor test error: ") + c.buffer + "\n\n( 29 :: 9 )");
}

// gtest names allow only letters, digits and underscores, so a leading minus is spelled Minus. The
// row index keeps repeated codes distinct.
INSTANTIATE_TEST_SUITE_P(Codes, AppendTest, ::testing::ValuesIn(kAppendCases), [](const auto &info) {
	const std::string code = std::to_string(info.param.code);
	return std::string(info.param.platform ? "Platform" : "Result") +
	       (code[0] == '-' ? "Minus" + code.substr(1) : code) + "_" + std::to_string(info.index);
});

TEST_F(UTest, CodeZeroReportsNothing)
{
	// Code 0 is the no-error code, so neither call reports or counts anything, and each returns 0.
	EXPECT_EQ(Up_ReportSyserrString(kLoc, U_SevError, 0, "x"), 0);
	EXPECT_EQ(Up_ReportPkgErrString(kLoc, U_SevError, 0, "x"), 0);
	EXPECT_TRUE(messages.shown.empty());
	int32_t count = -1;
	U_GetHowManyErrors(&count);
	EXPECT_EQ(count, 0);
}

TEST_F(UTest, LastErrorRecordHoldsTheLastReport)
{
	Up_ReportSyserrString(kLoc, U_SevWarning, dskFulErr, "saving.");
	char text[U_BUFFER_SIZE];
	int16_t severity = 0;
	LocCode loc = 0;
	int32_t platform = 0;
	ASSERT_EQ(U_GetLastError(text, &severity, &loc, &platform), 0);
	// The record keeps the composed text, not the caller's "saving.".
	EXPECT_STREQ(text, "saving -- disk is full (-34).");
	EXPECT_EQ(severity, U_SevWarning);
	EXPECT_EQ(loc, kLoc);
	EXPECT_EQ(platform, dskFulErr);
	// Every output is optional; with all pointers null the call still succeeds.
	EXPECT_EQ(U_GetLastError(nullptr, nullptr, nullptr, nullptr), 0);
}

/* ---- verification failures and assertions ---------------------------------------------------- */

TEST_F(UTest, VerificationFailureTexts)
{
	// Without a title the text is a generic apology. With a title it names the title, and the
	// braces hold the detail string or, when that is null, the number passed as the second
	// argument.
	EXPECT_EQ(U_ReportFailedVerification(kLoc, 42, nullptr, "bad count"), 0);
	EXPECT_EQ(messages.LastShown(),
	          "Vantor test error: internal verification failure, sorry! {bad count}\n\n( 29 :: 9 )");
	U_ReportFailedVerification(kLoc, 42, "layer", "bad count");
	EXPECT_EQ(messages.LastShown(), "Vantor test error: Verification failure: layer {bad count}\n\n( 29 :: 9 )");
	U_ReportFailedVerification(kLoc, 42, "layer", nullptr);
	EXPECT_EQ(messages.LastShown(), "Vantor test error: Verification failure: layer {42}\n\n( 29 :: 9 )");
	EXPECT_EQ(messages.shown.back().iconClass, EMUL_IconError);
}

TEST_F(UTest, AssertionIsShownWhateverTheMaskAndTheMaskComesBack)
{
	// The mask is zero, yet the assertion is still shown. Afterwards the mask reads 0 again, so
	// the reporter put it back.
	ASSERT_EQ(Up_SetInteract(0), 0);
	EXPECT_EQ(Up_AssertFailed("x > 0", "a.cpp", 12), 0);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "Vantor test error: assertion failed\nx > 0\nline: 12 of file: a.cpp.\n\n");
	// Preset to non-zero so the check proves the getter wrote 0.
	uint32_t mask = 1;
	Up_GetInteract(&mask);
	EXPECT_EQ(mask, 0u);
}

/* ---- deferred reporting ---------------------------------------------------------------------- */

TEST_F(UTest, DeferredReportsForgottenWhenNotReported)
{
	// This report comes before deferral starts and is cleared from the capture. It is the one
	// error the count expects at the end.
	Up_ReportErrString(kLoc, U_SevError, "before");
	messages.Clear();
	// Preset to -1 so the test sees what Start writes; the third word is expected to be 0.
	int32_t state[3] = {-1, -1, -1};
	ASSERT_EQ(U_DeferredReportingStart(U_SevFatal, state), 0);
	EXPECT_EQ(state[2], 0);
	// Reports below the fatal limit given to Start are held back, with no dialog and no log entry.
	Up_ReportErrString(kLoc, U_SevError, "meanwhile");
	Up_ReportErrString(kLoc, U_SevWarning, "meanwhile too");
	EXPECT_TRUE(messages.shown.empty());
	EXPECT_TRUE(messages.logged.empty());
	// Ending with 0 drops the held reports. The count stays at 1, and the mask is back at the
	// default.
	ASSERT_EQ(U_DeferredReportingEnd(0, nullptr, state), 0);

	EXPECT_TRUE(messages.shown.empty());
	int32_t count = 0;
	U_GetHowManyErrors(&count);
	EXPECT_EQ(count, 1);
	uint32_t mask = 0;
	Up_GetInteract(&mask);
	EXPECT_EQ(mask, U_DEFAULT_INTERACT);
}

TEST_F(UTest, DeferredReportShowsTheLastReportAtItsPlace)
{
	int32_t state[3];
	ASSERT_EQ(U_DeferredReportingStart(U_SevFatal, state), 0);
	Up_ReportErrString(VT_LOC(VT_PkgM, 3), U_SevError, "first");
	Up_ReportErrString(kLoc, U_SevWarning, "second");
	// Ending with 1 shows only the last held report, with its own severity, location and icon.
	// "first" is not shown, and the fallback is unused because the held text is not empty.
	ASSERT_EQ(U_DeferredReportingEnd(1, "fallback", state), 0);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "Vantor test warning: second\n\n( 29 :: 9 )");
	EXPECT_EQ(messages.shown[0].iconClass, EMUL_IconWarning);
}

TEST_F(UTest, DeferredFallbackForAnEmptyLastText)
{
	struct Case {
		const char *fallback;
		const char *shown;
	};
	const Case cases[] = {
		{"could not render", "Vantor test error: could not render\n\n( 29 :: 9 )"},
		{nullptr, "Vantor test error: missing deferred error information.\n\n( 29 :: 9 )"},
	};
	for (const Case &c : cases) {
		messages.Clear();
		int32_t state[3];
		ASSERT_EQ(U_DeferredReportingStart(U_SevFatal, state), 0);
		// An empty held text makes End show the fallback instead. When the fallback is null, End
		// shows a fixed "missing deferred error information." text, as an error at the held
		// location.
		Up_ReportErrString(kLoc, U_SevError, "");
		U_DeferredReportingEnd(1, c.fallback, state);
		ASSERT_EQ(messages.shown.size(), 1u);
		EXPECT_EQ(messages.shown[0].text, c.shown);
	}
}

TEST_F(UTest, DeferredEndWithoutReportsShowsNothingAndFatalsShowMeanwhile)
{
	int32_t state[3];
	ASSERT_EQ(U_DeferredReportingStart(U_SevFatal, state), 0);
	// Nothing was held, so even a request to show leaves no dialog.
	ASSERT_EQ(U_DeferredReportingEnd(1, "fallback", state), 0);
	EXPECT_TRUE(messages.shown.empty());

	ASSERT_EQ(U_DeferredReportingStart(U_SevFatal, state), 0);
	// A fatal report meets the limit passed to Start, so it is shown at once and still makes U_Die
	// answer 1.
	Up_ReportErrString(kLoc, U_SevFatal, "fatal");
	EXPECT_EQ(messages.shown.size(), 1u);
	U_DeferredReportingEnd(0, nullptr, state);
	EXPECT_EQ(U_Die(), 1);
}

/* ---- accessors ------------------------------------------------------------------------------- */

TEST_F(UTest, AccessorsKeepWhatIsSet)
{
	char name[U_NAME_SIZE];
	ASSERT_EQ(U_GetName(name), 0);
	EXPECT_STREQ(name, "Vantor test");

	int32_t old = -1;
	// The fail attitude starts at 0 here; the old-value output is optional.
	EXPECT_EQ(U_SetFailAttitude(1, &old), 0);
	EXPECT_EQ(old, 0);
	EXPECT_EQ(U_SetFailAttitude(5, nullptr), 0);
	int32_t value = 0;
	EXPECT_EQ(U_GetFailAttitude(&value), 0);
	EXPECT_EQ(value, 5);

	int token = 0;
	EXPECT_EQ(U_SetLoggingCallback(FailingLog, &token), 0);
	U_LogCallback fn = nullptr;
	void *refcon = nullptr;
	EXPECT_EQ(U_GetLoggingCallback(&fn, &refcon), 0);
	EXPECT_EQ(fn, &FailingLog);
	EXPECT_EQ(refcon, &token);
	U_SetLoggingCallback(nullptr, nullptr);
	// None of these accessor calls raises a dialog.
	EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UTest, NullOutputsAreBadParameters)
{
	EXPECT_EQ(U_GetName(nullptr), VT_ErrBadParam);
	// Each null output is reported as a bad parameter, in a dialog naming the function at a
	// location other than kLoc.
	EXPECT_EQ(messages.LastShown(), "Vantor test error: U_GetName -- a bad parameter was passed.\n\n( 23 :: 6 )");
	EXPECT_EQ(U_GetHowManyErrors(nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_GetLoggingOutput(nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_GetFailAttitude(nullptr), VT_ErrBadParam);
	EXPECT_EQ(Up_GetInteract(nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_DeferredReportingStart(16, nullptr), VT_ErrBadParam);
	EXPECT_EQ(U_DeferredReportingEnd(1, nullptr, nullptr), VT_ErrBadParam);
	// Seven rejected calls, seven dialogs.
	EXPECT_EQ(messages.shown.size(), 7u);
}

} // namespace
