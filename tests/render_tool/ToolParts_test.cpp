/*
 * ToolParts_test.cpp -- the render tool's parts on their own: arguments, file names, the worker
 * split, the progress text, thumbnails, and PNG files written whole or not at all.
 */
#include "RenderToolSupport.h"

#include "vantor_args.h"
#include "vantor_contact.h"
#include "vantor_output.h"
#include "vantor_progress.h"
#include "vantor_workers.h"

namespace {

using namespace vantor;
using tool_test::ScratchFolder;

struct ArgsCase {
	std::vector<std::string> args;
	bool ok;
	const char *error;  /* a part of the message when !ok */
};

// Each case checks success or failure, and for a failure that the error contains the given part of
// the message.
TEST(RenderArgs, RefusesWhatItCannotUse)
{
	const ArgsCase cases[] = {
		{{"p.vtp"}, true, ""},
		{{}, false, "no project file given"},
		{{"a.vtp", "b.vtp"}, false, "more than one project"},
		{{"p.vtp", "--frames", "3-1"}, false, "A <= B"},
		{{"p.vtp", "--frames", "x"}, false, "bad value \"x\" for --frames"},
		{{"p.vtp", "--frames", "-2"}, false, "--frames"},
		{{"p.vtp", "--frames", "1", "--time", "2"}, false, "either --frames or --time"},
		{{"p.vtp", "--time", "-1"}, false, "0 or more"},
		{{"p.vtp", "--time", "nan"}, false, "--time"},
		{{"p.vtp", "--depth", "32"}, false, "expected 8 or 16"},
		{{"p.vtp", "--quality", "high"}, false, "draft or best"},
		{{"p.vtp", "--downsample", "0"}, false, "1 to 32767"},
		{{"p.vtp", "--downsample", "2x"}, false, "--downsample"},
		{{"p.vtp", "--jobs", "0"}, false, "1 to 64"},
		{{"p.vtp", "--memory-limit", "lots"}, false, "512M"},
		{{"p.vtp", "--output"}, false, "needs a value"},
		{{"p.vtp", "--output="}, false, "expected a file name"},
		{{"p.vtp", "--bogus"}, false, "unknown option --bogus"},
	};
	for (const ArgsCase &c : cases) {
		RenderArgs args;
		std::string error;
		// PrintToString names the failing argument list in the message.
		EXPECT_EQ(ParseRenderArgs(c.args, &args, &error), c.ok) << testing::PrintToString(c.args);
		if (!c.ok) {
			EXPECT_NE(error.find(c.error), std::string::npos) << error;
		}
	}
}

TEST(RenderArgs, ReadsEveryOption)
{
	RenderArgs args;
	std::string error;
	// Mixes short options, long ones, and the inline "--name=value" form of --contact-sheet.
	ASSERT_TRUE(ParseRenderArgs({"p.vtp", "-c", "Main", "-f", "3-7", "-d", "16", "-q", "draft", "-s", "2x3",
	                             "-o", "out/f_####.png", "--contact-sheet=s.png", "--columns", "5", "-j", "2",
	                             "--memory-limit", "2G", "--no-progress", "--quiet"},
	                            &args, &error))
		<< error;
	EXPECT_EQ(args.project, "p.vtp");
	EXPECT_EQ(args.comp, std::optional<std::string>("Main"));
	EXPECT_EQ(args.frames.kind, FrameSelection::Range);
	EXPECT_EQ(args.frames.first, 3);
	EXPECT_EQ(args.frames.last, 7);
	EXPECT_EQ(args.depth, 16);
	// "draft" sets the optional to false; it stays empty when -q is not given.
	EXPECT_EQ(args.best, std::optional<bool>(false));
	EXPECT_EQ(args.downsampleH, 2);
	EXPECT_EQ(args.downsampleV, 3);
	EXPECT_EQ(args.output, "out/f_####.png");
	EXPECT_EQ(args.contactSheet, "s.png");
	EXPECT_EQ(args.contactColumns, 5);
	EXPECT_EQ(args.jobs, 2);
	// "2G" is 2 × 2^30 bytes.
	EXPECT_EQ(args.memoryLimit, 2ull << 30);
	EXPECT_EQ(args.progress, ProgressMode::Off);
	EXPECT_TRUE(args.quiet);

	// The same args object is reused. The parser fills a fresh RenderArgs and replaces the whole
	// output, so the earlier Range selection does not carry over.
	ASSERT_TRUE(ParseRenderArgs({"p.vtp", "--time", "1.5", "--memory-limit", "300"}, &args, &error));
	EXPECT_EQ(args.frames.kind, FrameSelection::Time);
	EXPECT_DOUBLE_EQ(args.frames.seconds, 1.5);
	EXPECT_EQ(args.memoryLimit, 300ull << 20) << "a bare size is in megabytes";
}

TEST(OutputPattern, TheLastRunOfHashesIsTheFrameNumber)
{
	const struct {
		const char *pattern;
		int64_t frame;
		const char *name;
	} cases[] = {
		{"out/frame_####.png", 7, "out/frame_0007.png"},
		{"out/frame_##.png", 12345, "out/frame_12345.png"},
		{"take#2/f_###.png", 3, "take#2/f_003.png"},
		{"still.png", 3, "still.png"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(OutputPattern(c.pattern).NameFor(c.frame), c.name);
	EXPECT_FALSE(OutputPattern("still.png").HasFrameNumber());
	EXPECT_EQ(FolderOf("a/b/c.png"), "a/b");
	EXPECT_EQ(FolderOf("c.png"), ".");
	// A file at the root keeps "/" as its folder; a bare name gets ".".
	EXPECT_EQ(FolderOf("/c.png"), "/");
}

TEST(Workers, SharesAreDisjointAndCoverEveryFrame)
{
	const std::vector<int64_t> frames = {4, 5, 6, 7, 8, 9, 10};
	// Round-robin by position: worker k gets indices k, k+3, k+6. That is 4, 7, 10 for worker 0.
	EXPECT_EQ(WorkerShare(frames, 3, 0), (std::vector<int64_t>{4, 7, 10}));
	EXPECT_EQ(WorkerShare(frames, 3, 1), (std::vector<int64_t>{5, 8}));
	EXPECT_EQ(WorkerShare(frames, 3, 2), (std::vector<int64_t>{6, 9}));
	// With 8 workers and 7 frames, worker 7's first index is 7, past the end, so its share is
	// empty.
	EXPECT_TRUE(WorkerShare(frames, 8, 7).empty());
}

TEST(Progress, ShowsRateAndTimeLeft)
{
	// With nothing done yet there is no rate or time left to show.
	EXPECT_EQ(ProgressBar::Format(0, 10, 0.0, 10), "[----------] 0/10 frames   0%");
	// 5/20 is 25%, which fills 2 of 10 cells. The rate is 5/2.0 = 2.50 fps, and the 15 remaining
	// frames take 15/2.5 = 6 s.
	EXPECT_EQ(ProgressBar::Format(5, 20, 2.0, 10), "[##--------] 5/20 frames  25%  2.50 fps  0:06 left");
	// 7200/7201 shows 99% and 3 of 4 cells rather than a full bar. At 2 fps the last frame's 0.5 s
	// shows as 0:01.
	EXPECT_EQ(ProgressBar::Format(7200, 7201, 3600.0, 4), "[###-] 7200/7201 frames  99%  2.00 fps  0:01 left");
}

TEST(ContactSheet, ThumbnailsAverageByAlpha)
{
	/* 4x2 frame reduced to fit 2 pixels: each thumbnail pixel is a 2x2 block; a transparent pixel
	 * lends no colour, only its transparency */
	Image frame;
	frame.Resize(4, 2, 8);
	const uint16_t red[4] = {255, 0, 0, 255}, clear[4] = {0, 255, 0, 0};
	for (int32_t y = 0; y < 2; ++y)
		for (int32_t x = 0; x < 4; ++x)
			std::copy_n(x < 2 || y == 0 ? red : clear, 4, frame.Pixel(x, y));
	const Image thumb = MakeThumbnail(frame, 2);
	ASSERT_EQ(thumb.width, 2);
	ASSERT_EQ(thumb.height, 1);
	EXPECT_EQ(std::vector<uint16_t>(thumb.Pixel(0, 0), thumb.Pixel(0, 0) + 4), (std::vector<uint16_t>{255, 0, 0, 255}));
	// Right block: the colour comes only from its two opaque red pixels, so the clear pixels'
	// green is ignored. Alpha averages (255 + 255 + 0 + 0)/4 = 127.5, stored as 128.
	EXPECT_EQ(std::vector<uint16_t>(thumb.Pixel(1, 0), thumb.Pixel(1, 0) + 4), (std::vector<uint16_t>{255, 0, 0, 128}));
}

TEST(WritePng, RoundTripsBothDepthsAndFailsWithoutLeavingFiles)
{
	ScratchFolder folder;
	for (int32_t bits : {8, 16}) {
		Image image;
		image.Resize(3, 2, bits);
		for (size_t i = 0; i < image.samples.size(); ++i)
			image.samples[i] = (uint16_t)((i * 37 + 11) % (bits == 16 ? 65536 : 256));
		const std::string path = folder / ("img" + std::to_string(bits) + ".png");
		std::string error;
		ASSERT_TRUE(WritePng(path, image, &error)) << error;
		tool_test::Png png;
		ASSERT_TRUE(tool_test::ReadPng(path, &png));
		EXPECT_EQ(png.bits, bits);
		EXPECT_EQ(png.samples, image.samples);
	}
	Image image;
	image.Resize(1, 1, 8);
	std::string error;
	// Writing into a missing folder fails, names the path, and leaves only the two earlier files.
	EXPECT_FALSE(WritePng(folder / "missing/x.png", image, &error));
	EXPECT_NE(error.find("cannot write \"" + (folder / "missing/x.png") + "\""), std::string::npos) << error;
	EXPECT_EQ(tool_test::ListFolder(folder.Path()), (std::set<std::string>{"img16.png", "img8.png"}));
}

TEST(PrepareFolder, MakesMissingFoldersAndTakesThemBackWhenEmpty)
{
	ScratchFolder folder;
	std::vector<std::string> created;
	std::string error;
	ASSERT_TRUE(PrepareFolder(folder / "a/b", &created, &error)) << error;
	// Created folders are listed outermost first, only those that did not exist before.
	EXPECT_EQ(created, (std::vector<std::string>{folder / "a", folder / "a/b"}));
	EXPECT_TRUE(tool_test::ListFolder(folder / "a/b").empty()) << "the probe file is removed";
	// Removing the recorded folders leaves the scratch folder empty again.
	RemoveEmptyFolders(created);
	EXPECT_TRUE(tool_test::ListFolder(folder.Path()).empty());
}

} // namespace
