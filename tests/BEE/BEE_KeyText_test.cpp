/*
 * Tests of scraps, the clipboard slots and the keyframe text: the text written for a scrap, text
 * read back to the same scrap, and every refusal with its line and column.
 */
#include "BEE_CmdTestSupport.h"

#include <cstring>

namespace {

using bee_cmd_test::CommandTest;
using bee_cmd_test::StreamState;

// Joins lines with CRLF endings, as the keyframe text uses.
std::string Lines(std::initializer_list<const char *> lines)
{
	std::string text;
	for (const char *line : lines)
		text += std::string(line) + "\r\n";
	return text;
}

const char *const kHeader[] = {
	"Norvel Vantor 5.0 Keyframe Data", "", "\tUnits Per Second\t30", "\tSource Width\t640",
	"\tSource Height\t480", "\tSource Pixel Aspect Ratio\t1", "\tComp Pixel Aspect Ratio\t1", "",
};

/* The header lines followed by body. */
std::string WithHeader(std::initializer_list<const char *> body)
{
	std::string text;
	for (const char *line : kHeader)
		text += std::string(line) + "\r\n";
	return text + Lines(body);
}

class KeyTextTest : public CommandTest {
protected:
	// Frees the text handles and disposes the kept scraps before the base fixture tears down.
	void TearDown() override
	{
		for (Handle h : handles_)
			U_FreeHandle(h);
		for (BEE_ScrapH s : scraps_)
			EXPECT_EQ(BEE_DisposeScrap(s), 0);
		CommandTest::TearDown();
	}
	Handle TextHandle(const std::string &text)
	{
		// Copies the text with no terminator; the handle's size gives its length.
		Handle h = U_AllocateHandle(0, "test text", (uint32_t)text.size(), 0);
		std::memcpy(*h, text.data(), text.size());
		handles_.push_back(h);
		return h;
	}
	std::string TextOf(Handle h)
	{
		int32_t size = 0;
		U_GetHandleSize(h, &size);
		handles_.push_back(h);
		return std::string(*h, (size_t)size);
	}
	BEE_ScrapH Keep(BEE_ScrapH scrap)
	{
		scraps_.push_back(scrap);
		return scrap;
	}
	/* A scrap of a keyed position, a constant opacity, an effect parameter and two streams the
	 * text leaves out. */
	BEE_ScrapH Sample()
	{
		// The position stream has three keys, but only the first two are selected, so the text
		// lists frames 0 and 15 only.
		TDB_StreamHandle position = NewStream(2);
		const double a[] = {1, 2}, b[] = {3.5, 4};
		EXPECT_EQ(TDB_InsertKeyF(position, nullptr, 0, 0, a, 1, 1), 0);
		EXPECT_EQ(TDB_InsertKeyF(position, nullptr, 50, 0, b, 1, 1), 0);
		EXPECT_EQ(TDB_InsertKeyF(position, nullptr, 100, 0, a, 1, 1), 0);
		// Streams made with true are written with an empty Frame column and one value, as in the
		// Opacity block.
		TDB_StreamHandle opacity = NewStream(1, true);
		const double fifty = 50, ten = 10;
		EXPECT_EQ(TDB_InsertKeyF(opacity, nullptr, 0, 0, &fifty, 1, 1), 0);
		TDB_StreamHandle blur = NewStream(1, true);
		EXPECT_EQ(TDB_InsertKeyF(blur, nullptr, 0, 0, &ten, 1, 1), 0);
		// A frame duration of 1/30 and a 640 × 480 source become the Units Per Second and Source
		// lines.
		BEE_ScrapHeader header = {{1, 30}, 640, 480, {1, 1}, {1, 1}, {}};
		BEE_ScrapSource sources[5] = {};
		auto describe = [](BEE_ScrapSource &s, TDB_StreamHandle stream, int32_t type, const char *name) {
			s.info.stream = stream;
			s.info.streamType = type;
			s.info.layerStretch = {1, 1};
			s.info.layerStart = {0, 1};
			std::strcpy(s.info.name, name);
		};
		describe(sources[0], position, 6, "Position");
		std::strcpy(sources[0].info.unit, "pixels");
		std::strcpy(sources[0].info.labels[0], "X");
		std::strcpy(sources[0].info.labels[1], "Y");
		static const int32_t selected[] = {0, 1};
		sources[0].keyIndices = selected;
		sources[0].keyCount = 2;
		describe(sources[1], opacity, 10, "Opacity");
		std::strcpy(sources[1].info.unit, "percent");
		describe(sources[2], blur, 700, "Blurriness");
		std::strcpy(sources[2].info.effectName, "Fast Blur");
		sources[2].info.paramNumber = 1;
		// Hidden and Mask Shape reuse the opacity stream; their types are the ones absent from
		// kSampleText.
		describe(sources[3], opacity, 1, "Hidden");
		describe(sources[4], opacity, 132, "Mask Shape");
		BEE_ScrapH scrap = nullptr;
		EXPECT_EQ(BEE_CopyKeysToNewScrap(&header, sources, 5, &scrap), 0);
		return Keep(scrap);
	}
	std::string Write(BEE_ScrapH scrap)
	{
		Handle text = nullptr;
		// A failed conversion yields an empty string, so the comparison shows the difference.
		EXPECT_EQ(BEE_ConvertScrapToPublic(scrap, BEE_FLAVOR_TEXT, &text), 0);
		return text ? TextOf(text) : std::string();
	}

private:
	std::vector<Handle> handles_;
	std::vector<BEE_ScrapH> scraps_;
};

// Position shows its unit after each label, and an effect parameter's line names the effect and
// its number. The text ends with a blank line and the closing marker.
const std::string kSampleText = WithHeader({
	"Position", "\tFrame\tX pixels\tY pixels\t", "\t0\t1\t2\t", "\t15\t3.5\t4\t", "",
	"Opacity", "\tFrame\tpercent\t", "\t\t50\t", "",
	"Blurriness\tFast Blur\tEffect Parameter #1\t", "\tFrame\t\t", "\t\t10\t", "",
	"", "End of Keyframe Data",
});

TEST_F(KeyTextTest, KeyframesScrapIsWrittenAsText)
{
	EXPECT_EQ(Write(Sample()), kSampleText);
}

TEST_F(KeyTextTest, FramesFollowTheLayersStretchAndStart)
{
	TDB_StreamHandle stream = NewStream(1);
	const double v = 1;
	ASSERT_EQ(TDB_InsertKeyF(stream, nullptr, 100, 0, &v, 1, 1), 0);
	BEE_ScrapHeader header = {{1, 25}, 100, 100, {1, 1}, {1, 1}, {}};
	BEE_ScrapSource source = {};
	source.info.stream = stream;
	source.info.streamType = 2;
	// Stream type 2 with the light-or-camera flag is written as "Point of Interest", though no
	// name is set.
	source.info.flags = BEE_ScrapStreamOnLightOrCamera;
	source.info.layerStretch = {2, 1};
	source.info.layerStart = {1, 2};
	BEE_ScrapH scrap = nullptr;
	ASSERT_EQ(BEE_CopyKeysToNewScrap(&header, &source, 1, &scrap), 0);
	Keep(scrap);
	const std::string text = Write(scrap);
	// 62.5 frames at 25 per second is 2.5 s: the key's time stretched twofold plus the 1/2 s
	// start, written with its fraction.
	EXPECT_THAT(text, ::testing::HasSubstr("Point of Interest\r\n\tFrame\t\t\r\n\t62.5\t1\t\r\n"));
}

TEST_F(KeyTextTest, TextReadsBackToTheSameText)
{
	// Both titles are read. replace swaps the title in place because both are the same length, and
	// the text written back always carries the 5.0 title.
	for (const char *title : {"Norvel Vantor 5.0 Keyframe Data", "Norvel Vantor 4.0 Keyframe Data"}) {
		std::string text = kSampleText;
		text.replace(0, std::strlen(title), title);
		BEE_ScrapH scrap = nullptr;
		ASSERT_EQ(BEE_ConvertScrapFromPublic(BEE_FLAVOR_TEXT, TextHandle(text), &scrap), 0) << messages.LastLogged();
		ASSERT_NE(scrap, nullptr);
		Keep(scrap);
		EXPECT_EQ((**scrap).kind, BEE_ScrapKeyframes);
		EXPECT_EQ((**scrap).header.sourceWidth, 640);
		EXPECT_EQ(Write(scrap), kSampleText) << title;
	}
}

TEST_F(KeyTextTest, RefusalsNameWhatAndWhere)
{
	struct Case {
		std::string text;
		const char *message;
	};
	// Columns count from 1 and a tab is one column. In "\tSource Width\t640.5" the name fills
	// columns 2 to 13 and the tab 14, so the value starts at 15. In "\t0\t1\t2\t" the surplus
	// third value sits at column 6.
	const Case cases[] = {
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Secnd\t30"}),
		 "expecting \"Units Per Second\" (line 2, near column 2)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30", "\tSource Height\t480"}),
		 "repeated or incorrectly ordered property (line 3, near column 2)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30", "\tSource Width\t640.5"}),
		 "expecting a whole number (line 3, near column 15)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30", "\tSource Width\t-1"}),
		 "value out of range (line 3, near column 15)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30", "\tSource Width\t70000"}),
		 "value out of range (line 3"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30", "\tSource Width\twide"}),
		 "non-numeric data \"wide\" (line 3, near column 15)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second"}), "expecting a number (line 2, near column 18)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30\t5"}), "extra data (line 2, near column 22)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t0"}), "value must be greater than zero (line 2"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30", "\tSource Width\t1",
		        "\tSource Height\t1", "\tSource Pixel Aspect Ratio\t-2"}),
		 "value must be greater than zero (line 5, near column 28)"},
		{Lines({"Norvel Vantor 5.0 Keyframe Data", "\tUnits Per Second\t30"}), "expecting more data (line 2"},
		{WithHeader({"P", "\tFrame\tX\t", "\t0\t1\t2\t"}), "extra data (line 11, near column 6)"},
		{WithHeader({"P", "\tFrame\tX\tY\t", "\t0\t1\t"}), "expecting more data (line 11, near column 6)"},
		{WithHeader({"P", "\tFrame\tX\t", "\t3\t1\t", "\t2\t1\t"}), "incorrect data (line 12, near column 2)"},
		{WithHeader({"P", "\tFrame\tX\t", "\t3\t1\t", "\t3\t1\t"}), "duplicated information (line 12, near column 2)"},
		{WithHeader({"P", "\tFrame\tX\t", "\t\t1\t", "\t\t2\t"}),
		 "constant property (no frame specified) can have only one value (line 12, near column 2)"},
		{WithHeader({"P", "\tFrame\tX\t", "\t0\tbig\t"}), "non-numeric data \"big\" (line 11, near column 4)"},
		{WithHeader({"P", "\tFrame\tX\t", "\t0\t1e999\t"}), "value out of range (line 11, near column 4)"},
		{WithHeader({"P", "\tTime\tX\t"}), "expecting \"Frame\" (line 10, near column 2)"},
		{WithHeader({"P", "\tFrame\tX\t", "\t0\t1\t"}), "expecting more data (line 11"},
		{WithHeader({"P", "\tFrame\tX\t", "\t0\t1\t", "", "P", "\tFrame\tX\t", "\t0\t1\t", "", "End of Keyframe Data"}),
		 "duplicated information (line 13, near column 1)"},
		{WithHeader({"P\tBlur\tParameter 1", "\tFrame\tX\t"}), "expecting \"Effect Parameter #\" (line 9, near column 8)"},
		{WithHeader({"P\tBlur\tEffect Parameter #1.5\t", "\tFrame\tX\t"}), "expecting a whole number (line 9, near column 26)"},
		{WithHeader({"End of Keyframe Data", "more"}), "extra data (line 10, near column 1)"},
	};
	// Each refusal returns BEE_ErrClipboardFormat, leaves no scrap and logs exactly one error; the
	// log is cleared between cases.
	for (const Case &c : cases) {
		BEE_ScrapH scrap = nullptr;
		EXPECT_EQ(BEE_ConvertScrapFromPublic(BEE_FLAVOR_TEXT, TextHandle(c.text), &scrap), BEE_ErrClipboardFormat)
			<< c.message;
		EXPECT_EQ(scrap, nullptr);
		ASSERT_EQ(messages.logged.size(), 1u) << c.message;
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr(std::string("invalid clipboard format -- ") + c.message))
			<< c.text;
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		messages.Clear();
	}
}

TEST_F(KeyTextTest, ShortOrForeignTextIsNotRead)
{
	BEE_ScrapH scrap = nullptr;
	// Text shorter than a title is not keyframe text: no scrap, no error and nothing logged.
	EXPECT_EQ(BEE_ConvertScrapFromPublic(BEE_FLAVOR_TEXT, TextHandle("Norvel"), &scrap), 0);
	EXPECT_EQ(scrap, nullptr);
	EXPECT_TRUE(messages.logged.empty());
	// Longer text without the title is an error.
	EXPECT_EQ(BEE_ConvertScrapFromPublic(BEE_FLAVOR_TEXT, TextHandle("Some other text entirely, longer than a title line\r\n"), &scrap),
	          BEE_ErrClipboardFormat);
	EXPECT_THAT(messages.LastLogged(), ::testing::HasSubstr("unable to parse clipboard."));
	// Reading the path flavour is unimplemented.
	EXPECT_EQ(BEE_ConvertScrapFromPublic(BEE_FLAVOR_PATH, TextHandle(kSampleText), &scrap), VT_ErrUnimplemented);
}

TEST_F(KeyTextTest, FlavoursFollowTheScrapsContent)
{
	BEE_ScrapH layers = nullptr;
	// A new scrap offers no public flavours. As a layers scrap it offers text, which is written as
	// a fixed notice.
	ASSERT_EQ(BEE_NewScrap(&layers), 0);
	Keep(layers);
	uint32_t flavors[BEE_MAX_FLAVORS] = {};
	int32_t count = -1;
	ASSERT_EQ(BEE_QueryScrapPublicFlavors(layers, flavors, &count), 0);
	EXPECT_EQ(count, 0);
	(**layers).kind = BEE_ScrapLayers;
	ASSERT_EQ(BEE_QueryScrapPublicFlavors(layers, flavors, &count), 0);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(flavors[0], BEE_FLAVOR_TEXT);
	EXPECT_EQ(Write(layers), "Vantor must have keyframes selected from one layer in order to export them as text.");

	TDB_StreamHandle shape = NewStream(1, true);
	const double v = 1;
	ASSERT_EQ(TDB_InsertKeyF(shape, nullptr, 0, 0, &v, 1, 1), 0);
	BEE_ScrapHeader header = {{1, 30}, 1, 1, {1, 1}, {1, 1}, {}};
	BEE_ScrapSource source = {};
	source.info.stream = shape;
	// A stream of this type makes the scrap offer the path flavour first. Neither path nor text
	// conversion is implemented for it, and data stays null.
	source.info.streamType = 128 + 4;
	BEE_ScrapH shapes = nullptr;
	ASSERT_EQ(BEE_CopyKeysToNewScrap(&header, &source, 1, &shapes), 0);
	Keep(shapes);
	ASSERT_EQ(BEE_QueryScrapPublicFlavors(shapes, flavors, &count), 0);
	EXPECT_EQ(flavors[0], BEE_FLAVOR_PATH);
	Handle data = nullptr;
	EXPECT_EQ(BEE_ConvertScrapToPublic(shapes, BEE_FLAVOR_PATH, &data), VT_ErrUnimplemented);
	EXPECT_EQ(BEE_ConvertScrapToPublic(shapes, BEE_FLAVOR_TEXT, &data), VT_ErrUnimplemented);
	EXPECT_EQ(data, nullptr);
}

TEST_F(KeyTextTest, ScrapStreamsCanBeWalkedAndMadeConstant)
{
	BEE_ScrapH scrap = Sample();
	std::vector<std::string> names;
	// The walk visits all five streams, including the two the text leaves out.
	ASSERT_EQ(BEE_ForEachScrapStream(scrap, [](void *refcon, const BEE_ScrapStream *s, int32_t) -> ErrCode {
		          static_cast<std::vector<std::string> *>(refcon)->push_back(s->name);
		          return 0;
	          }, &names), 0);
	EXPECT_THAT(names, ::testing::ElementsAre("Position", "Opacity", "Blurriness", "Hidden", "Mask Shape"));
	// Once made constant, Position keeps one row with an empty frame and the first key's value 1,
	// 2.
	ASSERT_EQ(BEE_MakeScrapStreamsConstant(scrap), 0);
	EXPECT_THAT(Write(scrap), ::testing::HasSubstr("Position\r\n\tFrame\tX pixels\tY pixels\t\r\n\t\t1\t2\t\r\n\r\n"));
}

TEST_F(KeyTextTest, ClipboardSlotChangesAreUndoable)
{
	// Neither scrap is passed to Keep, because once set the library holds each one and
	// BEE_DisposeScrap refuses it.
	BEE_ScrapH first = nullptr, second = nullptr;
	ASSERT_EQ(BEE_NewScrap(&first), 0);
	ASSERT_EQ(BEE_NewScrap(&second), 0);
	ASSERT_EQ(BEE_CmdSetScrap(0, first), 0);
	ASSERT_EQ(BEE_CmdSetScrap(0, second), 0);
	EXPECT_EQ(UndoName(), "Clipboard Change");
	EXPECT_EQ(BEE_DisposeScrap(first), VT_ErrBadParam) << "the library holds it";
	// A scrap already in slot 0 cannot go into slot 1 as well, and BEE_SCRAP_SLOTS is out of
	// range.
	EXPECT_EQ(BEE_CmdSetScrap(1, second), VT_ErrBadParam) << "already held";
	EXPECT_EQ(BEE_CmdSetScrap(BEE_SCRAP_SLOTS, nullptr), VT_ErrBadParam);
	// The refusals' logs are cleared.
	messages.Clear();
	BEE_ScrapH now = nullptr;
	ASSERT_EQ(BEE_QueryScrap(0, &now), 0);
	EXPECT_EQ(now, second);
	// Undo puts first back in slot 0, and redo restores second.
	ASSERT_EQ(BEE_Undo(), 0);
	ASSERT_EQ(BEE_QueryScrap(0, &now), 0);
	EXPECT_EQ(now, first);
	ASSERT_EQ(BEE_Redo(), 0);
	ASSERT_EQ(BEE_QueryScrap(0, &now), 0);
	EXPECT_EQ(now, second);
	int32_t dirty = 1;
	// Clipboard changes are undoable but leave the project clean.
	BEE_GetProjectDirty(project, &dirty);
	EXPECT_EQ(dirty, 0) << "the clipboard is not part of the project";
}

} // namespace
