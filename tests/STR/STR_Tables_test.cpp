/*
 * Tests the string-table installer. STRp_BirthStrTab walks a descriptor list ended by a null
 * record and fills each STR_Table from its built-in array. An 'LStr' resource numbered base plus
 * 1000 can override entries; a base of 0 uses no override. Installation then applies the current
 * replacement tag and, in the double-byte script, cleans the entries. STRp_Lookup reads entries
 * back and STRp_DeathStrTab empties each record. The fixture owns one record, tests fill it
 * through Install, and TearDown removes it and resets the settings that outlive a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EMUL.h"
#include "STR.h"
#include "STR_TestFiles.h"
#include "U.h"
#include "VT.h"
#include "VT_TestSupport.h"

namespace {

using str_test::LStr;
using str_test::ResourceFiles;
using vt_test::UTest;

// Tables end with STR_TAB_END rather than a count; this one installs with count 3.
const char *const kBuiltIn[] = {"zero", "one", "two", STR_TAB_END};
const char *const kEmpty[] = {STR_TAB_END};

// Copies entries through STRp_Lookup, so the result is what the record answers after overrides,
// tags and cleaning.
std::vector<std::string> Entries(const STR_Table &record)
{
	std::vector<std::string> entries;
	for (int32_t i = 0; i < record.count; ++i)
		entries.emplace_back(STRp_Lookup(&record, i));
	return entries;
}

/* U born, one package table of our own installed by each test and removed after. */
class StrTableTest : public UTest {
protected:
	// Death must leave every record with count 0 and null strings so the next test starts empty.
	// The tag and script settings persist across installations, so they are reset before the base
	// teardown.
	void TearDown() override
	{
		EXPECT_EQ(STRp_DeathStrTab(descriptors_), 0);
		for (const STR_TabDescriptor *d = descriptors_; d->record; ++d) {
			EXPECT_EQ(d->record->count, 0);
			EXPECT_EQ(d->record->strings, nullptr);
		}
		STR_UseReplacementTag(nullptr);
		EMUL_SetDoubleByteScript(0);
		UTest::TearDown();
	}
	// Only the first descriptor is rewritten; the second stays the terminator that ends the birth
	// walk.
	ErrCode Install(int32_t base, const char *const *table)
	{
		descriptors_[0] = {base, &record, table};
		return STRp_BirthStrTab(descriptors_);
	}

	STR_Table record{};
	STR_TabDescriptor descriptors_[2] = {{0, &record, kBuiltIn}, {0, nullptr, nullptr}};
};

/* ---- lookup and installation ------------------------------------------------------------------ */

TEST_F(StrTableTest, LookupOutsideTheTableIsAnEmptyString)
{
	// A zeroed record and a null record both answer an empty string, not null.
	STR_Table never{};
	for (const STR_Table *table : {static_cast<const STR_Table *>(&never), static_cast<const STR_Table *>(nullptr)}) {
		ASSERT_NE(STRp_Lookup(table, 0), nullptr);
		EXPECT_STREQ(STRp_Lookup(table, 0), "");
	}
	ASSERT_EQ(Install(0, kBuiltIn), 0);
	EXPECT_EQ(record.count, 3);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"zero", "one", "two"}));
	// Indices below 0 or at or past count also answer an empty string.
	for (int32_t index : {-1, 3, 1000}) {
		ASSERT_NE(STRp_Lookup(&record, index), nullptr);
		EXPECT_STREQ(STRp_Lookup(&record, index), "") << index;
	}
	// With no tag set, nothing counts as replaced and no flag array exists.
	EXPECT_EQ(record.replacedCount, 0);
	EXPECT_EQ(record.replacedFlags, nullptr);
}

TEST_F(StrTableTest, EmptyTableInstallsWithCountZeroAndBirthThenReportsIt)
{
	ASSERT_EQ(Install(0, kEmpty), 0);
	EXPECT_EQ(record.count, 0);
	/* What a package's birth does when it finds its count 0. */
	EXPECT_EQ(STRp_ForgotInit(VT_PkgM), STR_ErrNoStrings);
	EXPECT_EQ(messages.LastShown(), "Vantor test can't continue: no strings for pkg #17!\n\n( 28 :: 2 )");
	EXPECT_EQ(U_Die(), 1);
}

// Installing into a filled record replaces its table: only the second table's tag alternative "b"
// remains, and one death still empties it.
TEST_F(StrTableTest, InstallingAgainReplacesTheFirstInstallation)
{
	ASSERT_EQ(Install(0, kBuiltIn), 0);
	STR_UseReplacementTag("{{*FR*}}");
	const char *const tagged[] = {"a{{*FR*}}b", STR_TAB_END};
	ASSERT_EQ(Install(0, tagged), 0);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"b"}));
}

TEST_F(StrTableTest, BadDescriptorsAreRefused)
{
	EXPECT_EQ(STRp_BirthStrTab(nullptr), VT_ErrBadParam);
	EXPECT_EQ(STRp_DeathStrTab(nullptr), VT_ErrBadParam);
	// A null table array is refused before the record is touched.
	EXPECT_EQ(Install(0, nullptr), VT_ErrBadParam);
	EXPECT_EQ(record.count, 0);
}

// Uses the program's real descriptor list under a fresh U birth. Every package table must install
// non-empty. Entry 0 of STRp_G_STRs is the format behind the "no strings for pkg" message.
TEST(StrLibrary, EveryPackageTableInstallsAndStrSpeaksFromItsOwn)
{
	vt_test::MessageCapture messages;
	messages.Install();
	ASSERT_EQ(U_Birth("Vantor test", 0), 0);
	ASSERT_EQ(STRp_BirthStrTab(VT_GetStrTabDescriptors()), 0);
	for (const STR_TabDescriptor *d = VT_GetStrTabDescriptors(); d->record; ++d)
		EXPECT_GT(d->record->count, 0);
	EXPECT_STREQ(STRp_Lookup(&STRp_G_STRs, 0), "no strings for pkg #%d!");
	EXPECT_EQ(STRp_DeathStrTab(VT_GetStrTabDescriptors()), 0);
	EXPECT_EQ(STRp_G_STRs.count, 0);
	EXPECT_EQ(U_Death(), 0);
}

/* ---- override resources ----------------------------------------------------------------------- */

struct OverrideCase {
	const char *name;
	str_test::Bytes data;
	std::vector<std::string> entries;
};

TEST_F(StrTableTest, OverrideResourceReplacesItsCompleteStrings)
{
	// An override entry counts only when it is a complete NUL-terminated string, and the count
	// limits how many are read. A count beyond the bytes, an unterminated last string, a zero
	// count or a block shorter than its two-byte count leaves the built-in entries in place for
	// everything not read.
	const OverrideCase cases[] = {
		{"fewer", LStr({"null", "eins"}), {"null", "eins", "two"}},
		{"more", LStr({"a", "b", "c", "d"}), {"a", "b", "c"}},
		{"count beyond the strings", LStr(5, std::string("a\0b\0", 4)), {"a", "b", "two"}},
		{"last string unterminated", LStr(3, std::string("a\0b\0cut", 7)), {"a", "b", "two"}},
		{"no strings", LStr(0, std::string("a\0", 2)), {"zero", "one", "two"}},
		{"only half a count", str_test::Bytes{'\0'}, {"zero", "one", "two"}},
		{"empty", str_test::Bytes{}, {"zero", "one", "two"}},
	};
	for (const OverrideCase &c : cases) {
		SCOPED_TRACE(c.name);
		ResourceFiles files;
		files.Open("strings.rsrc", {{1500, "", c.data}});
		ASSERT_EQ(Install(500, kBuiltIn), 0);
		EXPECT_EQ(Entries(record), c.entries);
		// Override entries are not counted as tag replacements.
		EXPECT_EQ(record.replacedCount, 0);
		// Each case removes its own installation so the next case starts from an empty record.
		EXPECT_EQ(STRp_DeathStrTab(descriptors_), 0);
	}
	// Malformed blocks are skipped without any shown message.
	EXPECT_TRUE(messages.shown.empty());
}

// Entries still read correctly after the resource file is closed, so the override text is held by
// the record itself.
TEST_F(StrTableTest, OverrideSurvivesItsFile)
{
	{
		ResourceFiles files;
		files.Open("strings.rsrc", {{1500, "", LStr({"kept"})}});
		ASSERT_EQ(Install(500, kBuiltIn), 0);
	}
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"kept", "one", "two"}));
}

// Base 0 skips the lookup even though resource 1500 exists. Base 501 looks for resource 1501,
// which is absent.
TEST_F(StrTableTest, NoResourceOrNoBaseKeepsTheBuiltInTable)
{
	ResourceFiles files;
	files.Open("strings.rsrc", {{1500, "", LStr({"x"})}});
	ASSERT_EQ(Install(0, kBuiltIn), 0);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"zero", "one", "two"}));
	ASSERT_EQ(Install(501, kBuiltIn), 0);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"zero", "one", "two"}));
}

/* ---- replacement tags -------------------------------------------------------------------------- */

const char *const kTagged[] = {
	"Plain",
	"Hello{{*FR*}}Bonjour{{*DE*}}Hallo",
	"Default{{*XX*}}other",
	"Bad{{*FR oops",
	"{{*FRENCH*}}longer{{*FR*}}oui",
	"Trailing{{*FR*}}",
	STR_TAB_END,
};

// The text after a matching tag, up to the next tag marker, is chosen. A string whose only tags do
// not match keeps the text before its first tag, as "Default" shows. "{{*FRENCH*}}" is not a
// match, so the later "{{*FR*}}" wins. A trailing tag gives an empty entry. An unterminated tag
// keeps the whole string and warns once.
TEST_F(StrTableTest, ReplacementTagChoosesAlternatives)
{
	ASSERT_EQ(STR_UseReplacementTag("{{*FR*}}"), 0);
	ASSERT_EQ(Install(0, kTagged), 0);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"Plain", "Bonjour", "Default", "Bad{{*FR oops",
	                                                      "oui", ""}));
	EXPECT_EQ(record.replacedCount, 4);
	ASSERT_NE(record.replacedFlags, nullptr);
	// replacedFlags is dereferenced once to reach one flag per entry.
	const std::vector<int> flags(*record.replacedFlags, *record.replacedFlags + record.count);
	EXPECT_EQ(flags, (std::vector<int>{0, 1, 1, 0, 1, 1}));
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "Vantor test warning: bad replacement string tag.\n\n( 28 :: 5 )");
}

// A tag only affects installations made while it is set. The 34-character tag is accepted but
// ignored, so "{{*DE*}}" stays in force. An empty tag turns selection off.
TEST_F(StrTableTest, TagsApplyOnlyWhileSetAndWithin31Characters)
{
	ASSERT_EQ(Install(0, kTagged), 0);
	EXPECT_STREQ(STRp_Lookup(&record, 1), "Hello{{*FR*}}Bonjour{{*DE*}}Hallo");

	ASSERT_EQ(STR_UseReplacementTag("{{*DE*}}"), 0);
	ASSERT_EQ(STR_UseReplacementTag("{{*A-NAME-MUCH-TOO-LONG-TO-KEEP*}}"), 0);
	ASSERT_EQ(Install(0, kTagged), 0);
	EXPECT_STREQ(STRp_Lookup(&record, 1), "Hallo") << "the long tag was ignored";

	ASSERT_EQ(STR_UseReplacementTag(""), 0);
	ASSERT_EQ(Install(0, kTagged), 0);
	EXPECT_STREQ(STRp_Lookup(&record, 1), "Hello{{*FR*}}Bonjour{{*DE*}}Hallo");
}

/* ---- double-byte safe mode --------------------------------------------------------------------- */

const char *const kSymbols[] = {"Plain", "\xA9 2024 \x99", "12\xB0", STR_TAB_END};

// Without an override, the double-byte script makes installation clean each entry with the
// cleaner's substitutes. The two changed entries count as replaced.
TEST_F(StrTableTest, DoubleByteScriptCleansEntriesWithoutOverride)
{
	EMUL_SetDoubleByteScript(1);
	ASSERT_EQ(Install(0, kSymbols), 0);
	int32_t safe = 0;
	ASSERT_EQ(STR_IsDBCSafeMode(&safe), 0);
	EXPECT_EQ(safe, 1);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"Plain", "(C) 2024 TM", "12dgr"}));
	EXPECT_EQ(record.replacedCount, 2);
}

// The mode is sampled only when no other table is installed. Reinstalling the fixture record after
// switching the script decides it again. A second table born while the first is live keeps the
// mode on after the script is switched off, and it is still cleaned.
TEST_F(StrTableTest, ModeIsDecidedWhenTheFirstTableIsInstalled)
{
	ASSERT_EQ(Install(0, kSymbols), 0);
	EMUL_SetDoubleByteScript(1);
	ASSERT_EQ(Install(0, kSymbols), 0) << "reinstalled while none other is: decided again";
	int32_t safe = 0;
	STR_IsDBCSafeMode(&safe);
	EXPECT_EQ(safe, 1);

	STR_Table other{};
	STR_TabDescriptor second[] = {{0, &other, kSymbols}, {0, nullptr, nullptr}};
	EMUL_SetDoubleByteScript(0);
	ASSERT_EQ(STRp_BirthStrTab(second), 0);
	STR_IsDBCSafeMode(&safe);
	EXPECT_EQ(safe, 1) << "a table installed beside another keeps the mode";
	EXPECT_STREQ(STRp_Lookup(&other, 1), "(C) 2024 TM");
	// Removing the second table leaves only the fixture record for TearDown.
	STRp_DeathStrTab(second);
}

// An override that gave at least one complete string leaves every entry uncleaned, including
// built-in ones it did not replace. A block with no complete string counts as no override, so
// cleaning applies.
TEST_F(StrTableTest, OnlyAnOverrideThatGaveStringsSparesTheCleaning)
{
	struct Case {
		const char *name;
		str_test::Bytes data;
		std::vector<std::string> entries;
	};
	const Case cases[] = {
		{"translated", LStr({"\xA9 translated"}), {"\xA9 translated", "\xA9 2024 \x99", "12\xB0"}},
		{"no complete string", LStr(2, std::string("cut", 3)), {"Plain", "(C) 2024 TM", "12dgr"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ResourceFiles files;
		files.Open("strings.rsrc", {{1500, "", c.data}});
		EMUL_SetDoubleByteScript(1);
		ASSERT_EQ(Install(500, kSymbols), 0);
		EXPECT_EQ(Entries(record), c.entries);
		EXPECT_EQ(STRp_DeathStrTab(descriptors_), 0);
	}
}

// With base 1 the override is resource 1001. Loading it turns the safe mode off even in the
// double-byte script, so no entry is cleaned.
TEST_F(StrTableTest, OverrideOneThousandAndOneTurnsTheModeOff)
{
	ResourceFiles files;
	files.Open("strings.rsrc", {{1001, "", LStr({"\xA9 translated"})}});
	EMUL_SetDoubleByteScript(1);
	ASSERT_EQ(Install(1, kSymbols), 0);
	int32_t safe = 1;
	STR_IsDBCSafeMode(&safe);
	EXPECT_EQ(safe, 0);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"\xA9 translated", "\xA9 2024 \x99", "12\xB0"}));
	EXPECT_EQ(STR_IsDBCSafeMode(nullptr), VT_ErrBadParam);
}

/* ---- writing a table as a resource ------------------------------------------------------------- */

struct Written {
	std::vector<std::string> strings;
	int32_t id = 0;
	std::string name;
	ErrCode answer = 0;
};

// Writer callback for STR_ConvertStrTab2Resource. It records the decoded block, the id and the
// name (a null name is stored as empty), then returns the preset answer, which the convert call
// passes back as its result.
ErrCode WriteBlock(void *refcon, Handle block, int32_t id, const char *name)
{
	auto *written = static_cast<Written *>(refcon);
	written->strings = str_test::ParseLStr(block);
	written->id = id;
	written->name = name ? name : "";
	return written->answer;
}

// The written block holds the original table texts, with tags and unconverted bytes, not the
// selected and cleaned entries the record answers.
TEST_F(StrTableTest, ConvertWritesTheUntranslatedTexts)
{
	EMUL_SetDoubleByteScript(1);
	STR_UseReplacementTag("{{*FR*}}");
	const char *const table[] = {"Hello{{*FR*}}Bonjour \xA9", "\xB7 dot", "plain", STR_TAB_END};
	ASSERT_EQ(Install(0, table), 0);
	EXPECT_EQ(Entries(record), (std::vector<std::string>{"Bonjour (C)", "* dot", "plain"}));

	Written written;
	written.answer = 42;
	EXPECT_EQ(STR_ConvertStrTab2Resource(&record, 2000, "table", WriteBlock, &written), 42);
	EXPECT_EQ(written.strings, (std::vector<std::string>{"Hello{{*FR*}}Bonjour \xA9", "\xB7 dot", "plain"}));
	EXPECT_EQ(written.id, 2000);
	EXPECT_EQ(written.name, "table");
	EXPECT_TRUE(messages.shown.empty());
}

// Null entries read as empty strings and are written as empty strings, with one warning giving
// their count. A zeroed record writes an empty block. A null record or a null writer is refused.
TEST_F(StrTableTest, ConvertWritesNullEntriesAsEmptyStrings)
{
	const char *table[] = {"a", nullptr, "c", nullptr, STR_TAB_END};
	ASSERT_EQ(Install(0, table), 0);
	EXPECT_STREQ(STRp_Lookup(&record, 1), "");
	Written written;
	EXPECT_EQ(STR_ConvertStrTab2Resource(&record, 7, nullptr, WriteBlock, &written), 0);
	EXPECT_EQ(written.strings, (std::vector<std::string>{"a", "", "c", ""}));
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text,
	          "Vantor test warning: there were 2 NULLs in your table, they are now zero-length strings.\n\n");

	STR_Table never{};
	EXPECT_EQ(STR_ConvertStrTab2Resource(&never, 7, nullptr, WriteBlock, &written), 0);
	EXPECT_TRUE(written.strings.empty());
	EXPECT_EQ(STR_ConvertStrTab2Resource(nullptr, 7, nullptr, WriteBlock, &written), VT_ErrBadParam);
	EXPECT_EQ(STR_ConvertStrTab2Resource(&record, 7, nullptr, nullptr, nullptr), VT_ErrBadParam);
}

/* ---- out of memory ----------------------------------------------------------------------------- */

int32_t FailAll(int32_t, int32_t, void *)
{
	// Answers 1 whatever it is asked. Installed as U's random-error filter, it makes the
	// installation fail with VT_ErrOutOfMemory.
	return 1;
}

TEST_F(StrTableTest, OutOfMemoryStopsTheInstallationAndLeaksNothing)
{
	STR_UseReplacementTag("{{*FR*}}");
	U_SetRandErrFilter(FailAll, nullptr);
	const ErrCode err = Install(0, kTagged);
	// The filter comes off before the checks so that TearDown's death and the lookups run
	// normally.
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(err, VT_ErrOutOfMemory);
	EXPECT_STREQ(STRp_Lookup(&record, 1), "Hello{{*FR*}}Bonjour{{*DE*}}Hallo") << "entry left as it was";
}

} // namespace
