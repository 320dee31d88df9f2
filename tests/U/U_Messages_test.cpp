/*
 * Checks the tables that turn numeric codes into English text, and the hooks that change that
 * lookup or inject failures. U_GetSysEnglish maps platform error codes to phrases, with some whole
 * ranges sharing one phrase. U_GetErrEnglish maps generic result codes 0 to 12, and U_GetMessage
 * indexes a fixed message table. A string callback installed with U_SetStringCallback is asked
 * before the built-in table. A filter installed with U_SetRandErrFilter decides what U_RandErr
 * answers. Tests that install a hook remove it before they end.
 */
#include <gtest/gtest.h>

#include <string>

#include "EMUL.h"
#include "U.h"
#include "VT_TestSupport.h"

namespace {

using vt_test::UTest;

// Each listed code must give exactly its phrase. Paired codes that share a generic phrase, such as
// -2000 and -2058, check both ends of a range. The neighbours just beyond, such as -1999 and
// -2059, together with 0, -1, -10000 and the positive 43, must yield the empty string.
TEST(SysEnglish, EveryPlatformCodeAndRangeHasItsPhrase)
{
	struct Case {
		int32_t code;
		const char *text;
	};
	const Case cases[] = {
		{-33, "directory full"},
		{-34, "disk is full"},
		{-35, "no such volume"},
		{-36, "disk error (I/O error; bad media)"},
		{-37, "bad file name"},
		{-38, "file not open"},
		{-39, "unexpected end-of-file"},
		{-42, "too many files are open"},
		{-43, "file not found"},
		{-44, "disk is write protected"},
		{-45, "file is locked"},
		{-46, "volume is locked"},
		{-47, "file is busy (delete)"},
		{-48, "duplicate filename"},
		{-49, "file is already open"},
		{-50, "bad parameter"},
		{-51, "bad file reference-number"},
		{-54, "you do not have permission to open this file"},
		{-61, "write permissions problem"},
		{-108, "out of memory"},
		{-111, "invalid memory block"},
		{-120, "no such directory"},
		{-124, "server volume has disconnected"},
		{-154, "color table entry protection has been violated"},
		{-155, "invalid type of graphics device"},
		{-192, "resource not found"},
		{-203, "sound queue is full"},
		{-2003, "can't find QuickTime handler"},
		{-2004, "can't open QuickTime handler"},
		{-2007, "no QuickTime data handler"},
		{-2008, "invalid QuickTime media"},
		{-2010, "invalid QuickTime movie"},
		{-2014, "invalid QuickTime duration"},
		{-2015, "invalid QuickTime time"},
		{-2020, "QuickTime not initialized"},
		{-2028, "bad QuickTime track index"},
		{-2048, "no QuickTime movie found"},
		{-2050, "bad QuickTime data reference"},
		{-2000, "QuickTime error"},
		{-2058, "QuickTime error"},
		{-2801, "code fragment connection not found"},
		{-2802, "code fragment symbol not found"},
		{-2804, "code fragment library not found"},
		{-2805, "code fragment duplicate name"},
		{-2813, "code fragment library too old"},
		{-2814, "code fragment library too new"},
		{-2800, "code fragment error"},
		{-2899, "code fragment error"},
		{-5000, "AppleTalk access denied"},
		{-5551, "an undefined code was passed to Gestalt"},
		{-8961, "missing QuickTime codec"},
		{-8967, "QuickTime codec abort error"},
		{-8969, "QuickTime codec bad data error"},
		{-8970, "QuickTime codec data version error"},
		{-8971, "QuickTime codec extension not found"},
		{-8972, "QuickTime codec condition error"},
		{-8960, "QuickTime codec error"},
		{-8976, "QuickTime codec error"},
		{-9400, "QuickTime digitizing error"},
		{-9408, "QuickTime digitizing error"},
		{-9994, "QuickTime controller error"},
		{-9999, "QuickTime controller error"},
		{0, ""},
		{-1, ""},
		{-1999, ""},
		{-2059, ""},
		{-8977, ""},
		{-9409, ""},
		{-10000, ""},
		{43, ""},
	};
	// The code is streamed into the failure message because several expected phrases repeat and
	// would not identify the case on their own.
	for (const Case &c : cases)
		EXPECT_STREQ(U_GetSysEnglish(c.code), c.text) << c.code;
}

TEST(ErrEnglish, GenericCodesHaveTextsOthersNone)
{
	// Indexed directly by code, so the order must match codes 0 to 12; code 1 is expected to have
	// no text.
	const char *const texts[] = {
		"no error occurred", "", "internal structure damaged", "a bad parameter was passed",
		"out of memory", "sorry, this is unimplemented", "resource is missing or damaged",
		"header is out of date", "unsupported in this environment", "unsupported document version",
		"internal value out of range", "multiple or corrupted death", "multiple births",
	};
	for (int32_t code = 0; code <= 12; ++code)
		EXPECT_STREQ(U_GetErrEnglish(code), texts[code]) << code;
	// Any code past 12, a negative code, or a larger value such as 0x1701 gives the empty string
	// rather than a fallback phrase.
	for (ErrCode code : {13, -1, 0x1701, 0x1C01})
		EXPECT_STREQ(U_GetErrEnglish(code), "") << code;
}

TEST(Messages, TableEndsAt116)
{
	// Index 0 is empty and 116 is the last filled entry. Index 117 and negative indices fall back
	// to "unknown string" rather than to an empty string.
	EXPECT_STREQ(U_GetMessage(0), "");
	EXPECT_STREQ(U_GetMessage(105), "( %d :: %d )");
	EXPECT_STREQ(U_GetMessage(116), "Cannot resize a locked handle.");
	EXPECT_STREQ(U_GetMessage(117), "unknown string");
	EXPECT_STREQ(U_GetMessage(-1), "unknown string");
}

/* Translates the error label, and gives the location template a conversion it must not get. */
const char *Translate(void *refcon, int32_t index)
{
	// Counts every lookup so the test can prove the callback was consulted; refcon must point to
	// an int.
	++*static_cast<int *>(refcon);
	switch (index) {
	case 2: return " Fehler";
	// The %s conversions do not match the integer arguments of the location line, so the reporter
	// must refuse this template and use its own.
	case 105: return "( %s :: %s )";
	case 200: return "client's own";
	// Returning nullptr for any other index lets the built-in table answer.
	default: return nullptr;
	}
}

// The callback's index 200 and its label for index 2 win over the table. Index 1 is not
// overridden, so it comes from the table. After uninstalling, index 2 reads its built-in text
// again.
TEST_F(UTest, StringCallbackIsAskedFirst)
{
	int asked = 0;
	ASSERT_EQ(U_SetStringCallback(Translate, &asked), 0);
	EXPECT_STREQ(U_GetMessage(200), "client's own");
	EXPECT_STREQ(U_GetMessage(1), " warning");
	Up_ReportErrString(VT_LOC(VT_PkgM, 5), U_SevError, "Teilung durch null");
	U_SetStringCallback(nullptr, nullptr);
	// More than two lookups are expected: indices 200 and 1 here, plus those the report itself
	// makes for its label and location.
	EXPECT_GT(asked, 2);
	/* The label is the client's; the mismatched location template is not used. */
	EXPECT_EQ(messages.LastShown(), "Vantor test Fehler: Teilung durch null\n\n( 17 :: 5 )");
	EXPECT_STREQ(U_GetMessage(2), " error");
}

/* ---- fault injection ------------------------------------------------------------------------- */

struct FilterCall {
	int32_t a = 0;
	int32_t b = 0;
	// Incremented on each call, so it shows how many times U_RandErr consulted the filter.
	int32_t calls = 0;
};

int32_t RecordingFilter(int32_t a, int32_t b, void *refcon)
{
	auto *call = static_cast<FilterCall *>(refcon);
	*call = {a, b, call->calls + 1};
	// Fails only for a == 7, so a decision made by the filter can be told apart from the default
	// answer of 0.
	return a == 7;
}

// With no filter U_RandErr answers 0. While a filter is installed, both arguments reach it
// unchanged and its result is returned. Removing the filter restores 0.
TEST(FaultInjection, FilterDecidesWhenInstalled)
{
	EXPECT_EQ(U_RandErr(7, 100), 0);
	FilterCall call;
	ASSERT_EQ(U_SetRandErrFilter(RecordingFilter, &call), 0);
	EXPECT_EQ(U_RandErr(7, 100), 1);
	EXPECT_EQ(call.a, 7);
	EXPECT_EQ(call.b, 100);
	EXPECT_EQ(U_RandErr(8, 100), 0);
	EXPECT_EQ(call.calls, 2);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(U_RandErr(7, 100), 0);
}

TEST(FaultInjection, StandardFilterFailsWithThresholdOver32768)
{
	// A fixed seed makes the failure counts repeatable from run to run.
	EMUL_SetRandomSeed(1234);
	struct Case {
		intptr_t threshold;
		int low;
		int high;
	};
	// The threshold travels in the refcon pointer. Over 2000 draws, 0 never fails and 32768 fails
	// every time. 8192, a quarter of 32768, should fail about 500 times, and the 400 to 600 band
	// allows for randomness.
	const Case cases[] = {{0, 0, 0}, {32768, 2000, 2000}, {8192, 400, 600}};
	for (const Case &c : cases) {
		int failures = 0;
		for (int i = 0; i < 2000; ++i)
			failures += U_StandardRandErrFilter(0, 0, reinterpret_cast<void *>(c.threshold)) ? 1 : 0;
		EXPECT_GE(failures, c.low) << c.threshold;
		EXPECT_LE(failures, c.high) << c.threshold;
	}
}

} // namespace
