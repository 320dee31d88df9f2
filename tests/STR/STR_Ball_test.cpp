/*
 * Tests string balls, which hold the strings of one string-list resource for a plug-in.
 * STR_NewBall first takes an override resource named after the plug-in, if one is open; otherwise
 * it prefers the plug-in file's own resource to the chain of open files. It either copies the
 * strings or keeps reading them from the resource. The replacement tag and the sterling generation
 * writer are global settings that shape what the ball returns and what STR_DisposeBall writes out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EMUL.h"
#include "STR.h"
#include "STR_TestFiles.h"
#include "U.h"
#include "VT_TestSupport.h"

namespace {

using str_test::LStr;
using str_test::ResourceFiles;
using vt_test::UTest;

// Collects every string of the ball in index order, using the count the ball reports.
std::vector<std::string> Strings(STR_Ball ball)
{
	int32_t count = 0;
	EXPECT_EQ(STR_BallStringCount(ball, &count), 0);
	std::vector<std::string> strings;
	for (int32_t i = 0; i < count; ++i)
		strings.emplace_back(STR_BallStringLookup(ball, i));
	return strings;
}

class BallTest : public UTest {
protected:
	// The replacement tag and the sterling writer are global, so they are reset here to keep them
	// out of later tests.
	void TearDown() override
	{
		STR_UseReplacementTag(nullptr);
		STR_SetSterlingGeneration(nullptr, nullptr);
		files.CloseAll();
		UTest::TearDown();
	}
	ResourceFiles files;
};

TEST_F(BallTest, CopiesOutliveThePluginFile)
{
	const int16_t plugin = files.Open("glow.plugin", {{5000, "", LStr({"alpha", "beta"})}});
	STR_Ball ball = nullptr;
	ASSERT_EQ(STR_NewBall(plugin, 5000, "Glow", 1, &ball), 0);
	// With copies kept, the plug-in file can be closed before the strings are read.
	files.Close(plugin);
	EXPECT_EQ(Strings(ball), (std::vector<std::string>{"alpha", "beta"}));
	// An index past either end gives an empty string, not a failure.
	EXPECT_STREQ(STR_BallStringLookup(ball, 2), "");
	EXPECT_STREQ(STR_BallStringLookup(ball, -1), "");
	EXPECT_EQ(STR_DisposeBall(ball), 0);
}

TEST_F(BallTest, WithoutCopiesTheBallReadsTheResource)
{
	const int16_t plugin = files.Open("glow.plugin", {{5000, "", LStr({"alpha", "beta"})}});
	STR_Ball ball = nullptr;
	ASSERT_EQ(STR_NewBall(plugin, 5000, "Glow", 0, &ball), 0);
	EXPECT_EQ(Strings(ball), (std::vector<std::string>{"alpha", "beta"}));
	EXPECT_EQ(STR_DisposeBall(ball), 0);
	// Without copies the ball reads from the resource, so the file is closed only after the ball
	// is disposed.
	files.Close(plugin);
}

TEST_F(BallTest, ResourceOfThePluginFileIsPreferredToTheChain)
{
	files.Open("other.plugin", {{5000, "", LStr({"other"})}});
	const int16_t plugin = files.Open("glow.plugin", {{5000, "", LStr({"mine"})}});
	files.Open("newest.plugin", {{5000, "", LStr({"newest"})}});
	STR_Ball ball = nullptr;
	ASSERT_EQ(STR_NewBall(plugin, 5000, "Glow", 1, &ball), 0);
	EXPECT_EQ(Strings(ball), (std::vector<std::string>{"mine"}));
	STR_DisposeBall(ball);
	// With file reference 0 there is no plug-in file to prefer, and the strings come from the last
	// file opened.
	ASSERT_EQ(STR_NewBall(0, 5000, "Glow", 1, &ball), 0);
	EXPECT_EQ(Strings(ball), (std::vector<std::string>{"newest"}));
	STR_DisposeBall(ball);
}

TEST_F(BallTest, NamedOverrideWins)
{
	struct Case {
		const char *pluginName;
		const char *overrideName;
	};
	// The override is found by name: "plugin " followed by the plug-in name. An empty or null name
	// uses the untitled form, and a long name is cut so the whole name is 31 characters.
	const Case cases[] = {
		{"Glow", "plugin Glow"},
		{"", "plugin w/ untitled LStr"},
		{nullptr, "plugin w/ untitled LStr"},
		{"A plug-in name far too long", "plugin A plug-in name far too l"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.overrideName);
		ResourceFiles local;
		const int16_t plugin = local.Open("glow.plugin", {{5000, "", LStr({"alpha", "beta"})}});
		local.Open("translation.rsrc", {{128, c.overrideName, LStr({"alpha FR"})}});
		STR_Ball ball = nullptr;
		ASSERT_EQ(STR_NewBall(plugin, 5000, c.pluginName, 0, &ball), 0);
		EXPECT_EQ(Strings(ball), (std::vector<std::string>{"alpha FR"}));
		EXPECT_EQ(STR_DisposeBall(ball), 0);
	}
}

TEST_F(BallTest, DamagedResourceGivesItsCompleteStrings)
{
	const int16_t plugin =
		files.Open("glow.plugin", {{5000, "", LStr(4, std::string("alpha\0be", 8))}});
	for (int32_t keepCopies : {0, 1}) {
		STR_Ball ball = nullptr;
		ASSERT_EQ(STR_NewBall(plugin, 5000, "Glow", keepCopies, &ball), 0);
		EXPECT_EQ(Strings(ball), (std::vector<std::string>{"alpha"}));
		STR_DisposeBall(ball);
	}
}

TEST_F(BallTest, ReplacementTagsApply)
{
	const int16_t plugin = files.Open("glow.plugin", {{5000, "", LStr({"Glow{{*FR*}}Lueur", "Radius"})}});
	STR_UseReplacementTag("{{*FR*}}");
	for (int32_t keepCopies : {0, 1}) {
		STR_Ball ball = nullptr;
		ASSERT_EQ(STR_NewBall(plugin, 5000, "Glow", keepCopies, &ball), 0);
		// A string containing the tag gives only the text after the tag; a string without the tag
		// is unchanged.
		EXPECT_EQ(Strings(ball), (std::vector<std::string>{"Lueur", "Radius"}));
		STR_DisposeBall(ball);
	}
}

struct Written {
	std::vector<std::string> strings;
	int32_t id = 0;
	std::string name;
	int calls = 0;
};

// Records what the sterling writer is given and returns 9, so the test can see STR_DisposeBall
// pass that code on.
ErrCode WriteBlock(void *refcon, Handle block, int32_t id, const char *name)
{
	auto *written = static_cast<Written *>(refcon);
	written->strings = str_test::ParseLStr(block);
	written->id = id;
	written->name = name;
	++written->calls;
	return 9;
}

TEST_F(BallTest, SterlingGenerationWritesTheBallAtDisposal)
{
	const int16_t plugin = files.Open("glow.plugin", {{5000, "", LStr({"Glow{{*FR*}}Lueur", "Radius"})}});
	STR_UseReplacementTag("{{*FR*}}");
	Written written;
	ASSERT_EQ(STR_SetSterlingGeneration(WriteBlock, &written), 0);
	STR_Ball ball = nullptr;
	ASSERT_EQ(STR_NewBall(plugin, 5000, "Glow", 1, &ball), 0);
	EXPECT_EQ(STR_DisposeBall(ball), 9);
	EXPECT_EQ(written.calls, 1);
	// The written block holds the strings as they are in the resource, before the tag replacement.
	EXPECT_EQ(written.strings, (std::vector<std::string>{"Glow{{*FR*}}Lueur", "Radius"}));
	EXPECT_EQ(written.id, 5000);
	// The block is written under the override-style name.
	EXPECT_EQ(written.name, "plugin Glow");
}

TEST_F(BallTest, MissingResourceAndBadParameters)
{
	const int16_t plugin = files.Open("glow.plugin", {{5000, "", LStr({"alpha"})}});
	int sentinel = 0;
	STR_Ball ball = reinterpret_cast<STR_Ball>(&sentinel);
	EXPECT_EQ(STR_NewBall(plugin, 5001, "Glow", 1, &ball), resNotFound);
	// On failure the output is set to null, replacing the sentinel it held before.
	EXPECT_EQ(ball, nullptr);
	EXPECT_EQ(messages.LastShown(),
	          "Vantor test error: unable to load resource ID 5001 -- resource not found (-192).\n\n( 28 :: 4 )");

	EXPECT_EQ(STR_NewBall(plugin, 5000, "Glow", 1, nullptr), VT_ErrBadParam);
	EXPECT_EQ(STR_NewBall(plugin, 40000, "Glow", 1, &ball), VT_ErrBadParam);
	int32_t count = 5;
	EXPECT_EQ(STR_BallStringCount(nullptr, &count), VT_ErrBadParam);
	// A null ball also sets the count to 0.
	EXPECT_EQ(count, 0);
	EXPECT_STREQ(STR_BallStringLookup(nullptr, 0), "");
	// Disposing a null ball is accepted and returns 0.
	EXPECT_EQ(STR_DisposeBall(nullptr), 0);
}

// Installed as the random-error filter, it answers 1 to every call.
int32_t FailAll(int32_t, int32_t, void *)
{
	return 1;
}

TEST_F(BallTest, OutOfMemoryLeavesNoBall)
{
	const int16_t plugin = files.Open("glow.plugin", {{5000, "", LStr({"alpha"})}});
	files.Open("translation.rsrc", {{128, "plugin Glow", LStr({"alpha FR"})}});
	U_SetRandErrFilter(FailAll, nullptr);
	STR_Ball ball = nullptr;
	const ErrCode withOverride = STR_NewBall(plugin, 5000, "Glow", 1, &ball);
	// Under the filter, the call that finds an override and the call that does not both end with
	// VT_ErrOutOfMemory, and no ball is left.
	const ErrCode withoutOverride = STR_NewBall(plugin, 5000, "Other", 1, &ball);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(withOverride, VT_ErrOutOfMemory);
	EXPECT_EQ(withoutOverride, VT_ErrOutOfMemory);
	EXPECT_EQ(ball, nullptr);
}

} // namespace
