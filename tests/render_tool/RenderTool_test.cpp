/*
 * RenderTool_test.cpp -- `vantor render` end to end: small projects made through the library,
 * rendered by the built tool, its files read back with libpng.
 */
#include <csignal>
#include <thread>

#include "RenderToolSupport.h"

namespace {

using namespace tool_test;

/* 8x6 pixels: a blue-grey solid, and a white 4x2 solid over it whose centre moves from (4, 3) at
 * 0 s to (13, 3) at 1 s (0.9 pixels a frame). At frame 0 the white solid covers x 2..5, y 2..3. */
constexpr uint32_t kBackground = 0x336699;
// The number of frames "Tiny" holds: its one second at the ten frames a second that the --time
// test relies on (0.55 s lands in frame 5).
constexpr int32_t kTinyFrames = 10;

// Both projects are built once per suite in a shared scratch folder. Each test gets a fresh output
// folder, and TearDown checks that rendering left the Tiny project file byte for byte unchanged.
class RenderToolTest : public ::testing::Test {
protected:
	// Also writes notes.vtp, a file with a project's extension that is not a project, for the "not
	// a valid Project file" case.
	static void SetUpTestSuite()
	{
		scratch_ = new ScratchFolder;
		MakeProject(Project(), [] {
			BEE_ItemH tiny = NewComp("Tiny", 8, 6, 1);
			SolidLayer(tiny, 8, 6, kBackground);
			BEE_LayerH white = SolidLayer(tiny, 4, 2, 0xFFFFFF);
			// Two position keyframes, 0 s and 1 s, move the centre 9 pixels over 10 frames, 0.9 a
			// frame. At frame 1 the centre is at x 4.9 and the left edge at 2.9, which the quality
			// test depends on.
			SetPosition(white, 4.0, 3.0, 0.0);
			SetPosition(white, 13.0, 3.0, 1.0);
			// A second composition, all red, that only an explicit --comp "Second" reaches.
			BEE_ItemH second = NewComp("Second", 4, 4, 1);
			SolidLayer(second, 4, 4, 0xFF0000);
		});
		/* larger frames, so that a render lasts long enough to be interrupted */
		MakeProject(LongProject(), [] {
			// 640x480 frames over ten seconds, so that a render takes long enough to be
			// interrupted. The interrupt test counts fewer than 100 files as a render that was
			// stopped.
			BEE_ItemH comp = NewComp("Long", 640, 480, 10);
			SolidLayer(comp, 640, 480, kBackground);
			for (int32_t i = 0; i < 6; ++i) {
				// Each of the six layers gets its own colour; the largest, 6 × 0x204080 =
				// 0xC18300, still fits in 24 bits.
				BEE_LayerH layer = SolidLayer(comp, 300, 200, 0x204080u * (uint32_t)(i + 1));
				// Every layer moves between the two keyframes, so each frame has real work to
				// render.
				SetPosition(layer, 100.0 + 40 * i, 100.0, 0.0);
				SetPosition(layer, 500.0 - 30 * i, 380.0, 10.0);
			}
		});
		std::ofstream(scratch_->Path() + "/notes.vtp") << "these are notes, not a project\n";
	}
	static void TearDownTestSuite()
	{
		delete scratch_;
		scratch_ = nullptr;
	}
	void SetUp() override
	{
		// A new folder per test, so ListFolder checks see only what this test wrote.
		out_ = std::make_unique<ScratchFolder>();
		// Snapshot compared in TearDown: a render, even a failing one, must not rewrite the
		// project.
		projectBytes_ = ReadFile(Project());
	}
	void TearDown() override { EXPECT_EQ(ReadFile(Project()), projectBytes_) << "the project file changed"; }

	static std::string Project() { return scratch_->Path() + "/tiny.vtp"; }
	static std::string LongProject() { return scratch_->Path() + "/long.vtp"; }
	// The folder's operator/ joins the folder path and the name.
	std::string Out(const std::string &name) const { return *out_ / name; }

	// Expectations are given on the 0..255 scale and scaled to the file's depth. For example 0x33
	// in a 16-bit file is 51/255 × 65535 = 13107, allowed to be off by 2. An 8-bit file must match
	// exactly.
	static void ExpectPixel(const Png &png, int32_t x, int32_t y, uint32_t rgb, uint16_t alpha)
	{
		const uint16_t *p = png.At(x, y);
		const double full = png.bits == 16 ? 65535.0 : 255.0;
		const int tolerance = png.bits == 16 ? 2 : 0;
		// Channel order R, G, B, A, the same order png.At returns.
		const uint32_t expected[4] = {rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, alpha};
		for (int c = 0; c < 4; ++c) {
			EXPECT_NEAR(p[c], expected[c] / 255.0 * full, tolerance) << "pixel (" << x << ", " << y << ") channel " << c;
		}
	}

	static ScratchFolder *scratch_;
	std::unique_ptr<ScratchFolder> out_;
	std::string projectBytes_;
};

ScratchFolder *RenderToolTest::scratch_ = nullptr;

/* Frame 0 of "Tiny" as the pixels say it must be: the white solid over the background. */
void ExpectTinyFrameZero(const Png &png)
{
	// ASSERT rather than EXPECT, so a wrong size stops the test before At reads outside the image.
	ASSERT_EQ(png.width, 8);
	ASSERT_EQ(png.height, 6);
	for (int32_t y = 0; y < 6; ++y) {
		for (int32_t x = 0; x < 8; ++x) {
			// A 4x2 solid centred on (4, 3) spans x 2..6 and y 2..4 exclusive, so pixels x 2..5, y
			// 2..3 are white.
			const bool white = x >= 2 && x <= 5 && y >= 2 && y <= 3;
			SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
			const double full = png.bits == 16 ? 65535.0 : 255.0;
			const uint32_t rgb = white ? 0xFFFFFF : kBackground;
			const uint16_t *p = png.At(x, y);
			const int tolerance = png.bits == 16 ? 2 : 0;
			EXPECT_NEAR(p[0], (rgb >> 16 & 0xFF) / 255.0 * full, tolerance);
			EXPECT_NEAR(p[1], (rgb >> 8 & 0xFF) / 255.0 * full, tolerance);
			EXPECT_NEAR(p[2], (rgb & 0xFF) / 255.0 * full, tolerance);
			// The background solid fills the frame, so every pixel is fully opaque.
			EXPECT_EQ(p[3], png.bits == 16 ? 65535 : 255);
		}
	}
}

TEST_F(RenderToolTest, EightAndSixteenBitFilesHoldTheSolidsPixels)
{
	for (int bits : {8, 16}) {
		SCOPED_TRACE(bits);
		// Two hashes, so frame 0 is written as "_00".
		const std::string file = Out("frame_" + std::to_string(bits) + "_##.png");
		const ToolRun run = RunTool({"render", Project(), "--frames", "0", "--depth", std::to_string(bits), "-o", file});
		ASSERT_EQ(run.status, 0) << run.err;
		Png png;
		ASSERT_TRUE(ReadPng(Out("frame_" + std::to_string(bits) + "_00.png"), &png));
		EXPECT_EQ(png.bits, bits);
		ExpectTinyFrameZero(png);
		EXPECT_NE(run.out.find("rendered 1 frame of \"Tiny\" (8x6"), std::string::npos) << run.out;
	}
}

TEST_F(RenderToolTest, CompositionByNameTimeAndDownsample)
{
	// 0.55 s at 10 fps falls in frame 5, and "###" pads it to "005".
	ToolRun run = RunTool({"render", Project(), "--comp", "Second", "--time", "0.55", "-o", Out("second_###.png")});
	ASSERT_EQ(run.status, 0) << run.err;
	Png png;
	ASSERT_TRUE(ReadPng(Out("second_005.png"), &png)) << "the frame holding 0.55 s at 10 fps is 5";
	ASSERT_EQ(png.width, 4);
	// Pixel (3, 3) is the bottom-right corner of the 4x4 "Second" frame, inside its red solid.
	ExpectPixel(png, 3, 3, 0xFF0000, 255);

	// Downsampling by 2 halves both sides: 8x6 becomes 4x3. A single "#" writes frame 0 as
	// "half_0".
	run = RunTool({"render", Project(), "-f", "0", "-s", "2", "-o", Out("half_#.png")});
	ASSERT_EQ(run.status, 0) << run.err;
	ASSERT_TRUE(ReadPng(Out("half_0.png"), &png));
	EXPECT_EQ(png.width, 4);
	EXPECT_EQ(png.height, 3);
}

TEST_F(RenderToolTest, DefaultOutputIsNamedAfterTheComposition)
{
	// There is no -o, and the tool runs with the output folder as its working directory, so the
	// default <composition>_####.png names land there. --quiet leaves stdout empty.
	const ToolRun run = RunTool({"render", Project(), "--frames", "2-3", "--quiet"}, {}, out_->Path());
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(ListFolder(out_->Path()), (std::set<std::string>{"Tiny_0002.png", "Tiny_0003.png"}));
	EXPECT_EQ(run.out, "");
}

TEST_F(RenderToolTest, QualityOverridesEveryLayer)
{
	/* At frame 1 the white solid stands off the pixel grid (left edge at 2.9): nearest sampling
	 * keeps it 4 pixels wide, bilinear sampling spreads it. The layers are at best quality, so
	 * without an override the frame is the best one. */
	auto row = [&](const std::string &tag, std::vector<std::string> extra) {
		// Renders frame 1 only, with the quality flags appended; the file is tag_1.png.
		std::vector<std::string> args = {"render", Project(), "-f", "1", "-o", Out(tag + "_#.png")};
		args.insert(args.end(), extra.begin(), extra.end());
		const ToolRun run = RunTool(args);
		EXPECT_EQ(run.status, 0) << run.err;
		Png png;
		EXPECT_TRUE(ReadPng(Out(tag + "_1.png"), &png));
		std::vector<uint16_t> reds;
		for (int32_t x = 0; x < png.width; ++x)
			reds.push_back(png.At(x, 2)[0]);
		return reds;
	};
	const std::vector<uint16_t> draft = row("draft", {"-q", "draft"});
	// Nearest sampling: the solid spans 2.9..6.9, so pixels 3..6 (centres 3.5..6.5) are white. The
	// rest keep the background's red, 0x33.
	EXPECT_EQ(draft, (std::vector<uint16_t>{0x33, 0x33, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x33}));
	const std::vector<uint16_t> best = row("best", {"-q", "best"});
	EXPECT_NE(best, draft);
	// With no -q each layer uses its own quality, which is best, so the row equals the forced-best
	// row.
	EXPECT_EQ(row("own", {}), best);
}

TEST_F(RenderToolTest, TwoWorkersWriteTheSameFilesAsOne)
{
	// The same frames rendered by one worker and by two, into separate folders, must give
	// identical file names and bytes.
	const ToolRun one = RunTool({"render", Project(), "--jobs", "1", "-o", Out("one/f_##.png")});
	ASSERT_EQ(one.status, 0) << one.err;
	const ToolRun two = RunTool({"render", Project(), "--jobs", "2", "-o", Out("two/f_##.png")});
	ASSERT_EQ(two.status, 0) << two.err;
	const std::set<std::string> names = ListFolder(Out("one"));
	// Default frames are the whole composition, one file per frame.
	ASSERT_EQ(names.size(), (size_t)kTinyFrames);
	EXPECT_EQ(ListFolder(Out("two")), names);
	for (const std::string &name : names)
		EXPECT_EQ(ReadFile(Out("one/" + name)), ReadFile(Out("two/" + name))) << name;
}

TEST_F(RenderToolTest, ContactSheetHoldsEveryFrameInOrder)
{
	const ToolRun run = RunTool({"render", Project(), "-j", "2", "-o", Out("f_##.png"), "--contact-sheet",
	                             Out("sheet.png"), "--columns", "4"});
	ASSERT_EQ(run.status, 0) << run.err;
	Png sheet;
	ASSERT_TRUE(ReadPng(Out("sheet.png"), &sheet));
	/* 10 thumbnails of 8x6 (small frames are not reduced) in 4 columns and 3 rows, 8 pixels apart */
	ASSERT_EQ(sheet.width, 8 + 4 * (8 + 8));
	ASSERT_EQ(sheet.height, 8 + 3 * (6 + 8));
	for (int32_t frame = 0; frame < kTinyFrames; ++frame) {
		Png png;
		char name[32];
		std::snprintf(name, sizeof name, "f_%02d.png", frame);
		ASSERT_TRUE(ReadPng(Out(name), &png));
		// Frames fill rows left to right. For example frame 5 is column 1, row 1, so left = 8 + 16
		// = 24 and top = 8 + 14 = 22.
		const int32_t left = 8 + frame % 4 * 16, top = 8 + frame / 4 * 14;
		for (int32_t y = 0; y < 6; ++y)
			for (int32_t x = 0; x < 8; ++x)
				for (int c = 0; c < 4; ++c)
					ASSERT_EQ(sheet.At(left + x, top + y)[c], png.At(x, y)[c]) << "frame " << frame;
	}
	// The corner lies in the margin, which has alpha 0.
	EXPECT_EQ(sheet.At(0, 0)[3], 0) << "the gaps are transparent";
}

struct BadInput {
	const char *name;
	// The expected exit code: 1 when the render fails, 2 for a usage error, as the tool's usage
	// text lists.
	std::vector<std::string> args;  /* "@" stands for the test project, "%" for the output folder */
	int status;
	const char *message;
};

TEST_F(RenderToolTest, BadInputFailsWithItsCauseAndWritesNothing)
{
	const std::string notes = scratch_->Path() + "/notes.vtp";
	// A plain file named "file"; the "folder not writable" case asks the tool to create a folder
	// beneath it.
	std::ofstream(Out("file")) << "a file where a folder should be\n";
	const BadInput cases[] = {
		{"missing project", {"render", scratch_->Path() + "/missing.vtp"}, 1, "cannot open project"},
		{"not a project", {"render", notes}, 1, "not a valid Project file"},
		{"unknown composition", {"render", "@", "--comp", "Nope"}, 1, "no composition named \"Nope\""},
		{"frames outside", {"render", "@", "--frames", "5-10"}, 1, "frames 5-10 lie outside composition \"Tiny\""},
		{"time outside", {"render", "@", "--time", "1"}, 1, "time 1 s lies outside composition \"Tiny\""},
		{"folder not writable", {"render", "@", "-o", "%/file/f_##.png"}, 1, "cannot be used"},
		{"memory too small", {"render", "@", "--memory-limit", "1K"}, 1, "too small for this frame"},
		{"no frame number", {"render", "@", "-o", "%/still.png"}, 2, "needs a run of #"},
		{"bad depth", {"render", "@", "--depth", "12"}, 2, "expected 8 or 16"},
		{"no project", {"render"}, 2, "no project file given"},
	};
	for (const BadInput &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> args;
		bool hasOutput = false;
		for (const std::string &a : c.args) {
			std::string arg = a == "@" ? Project() : a;
			// rfind at position 0 tests whether the argument starts with "%".
			if (arg.rfind("%", 0) == 0)
				arg = out_->Path() + arg.substr(1), hasOutput = true;
			args.push_back(arg);
		}
		// Cases without their own output get an -o under the output folder, so any frame or
		// created folder left behind would show up. The lone {"render"} case gets no -o.
		if (!hasOutput && args.size() > 1)
			args.insert(args.end(), {"-o", Out("frames/f_##.png")});
		const ToolRun run = RunTool(args);
		EXPECT_EQ(run.status, c.status) << run.err;
		EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
		// Only the planted "file" may remain: no frames, and no "frames" folder made along the
		// way.
		EXPECT_EQ(ListFolder(out_->Path()), std::set<std::string>{"file"}) << "files were left behind";
	}
}

/* Ctrl-C: the tool stops through the engine's abort poll, exits 130 and leaves only whole files. */
TEST_F(RenderToolTest, InterruptLeavesOnlyWholeFiles)
{
	for (const char *jobs : {"1", "2"}) {
		SCOPED_TRACE(jobs);
		const std::string folder = Out(std::string("jobs") + jobs);
		// The callback gets the tool's pid. It polls every 10 ms, up to 6000 times (60 s), for a
		// finished PNG; names starting with '.' are not counted. Then it sends SIGINT, whether a
		// PNG was seen or not.
		const ToolRun run = RunTool({"render", LongProject(), "-j", jobs, "-o", folder + "/f_###.png"}, [&](pid_t pid) {
			for (int i = 0; i < 6000; ++i) {
				bool pngSeen = false;
				for (const std::string &name : ListFolder(folder))
					pngSeen |= name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name[0] != '.';
				if (pngSeen)
					break;
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			kill(pid, SIGINT);
		});
		// 130 is 128 plus SIGINT's number 2, as the usage text lists for "interrupted".
		EXPECT_EQ(run.status, 130) << run.err;
		EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
		const std::set<std::string> names = ListFolder(folder);
		EXPECT_GT(names.size(), 0u);
		EXPECT_LT(names.size(), 100u) << "the render was not stopped";
		for (const std::string &name : names) {
			// A leading '.' marks a temporary file; finding one would mean a partly written frame
			// was left behind.
			EXPECT_NE(name[0], '.') << "a temporary file was left: " << name;
			Png png;
			// Every file left must read as a whole 640-wide PNG.
			EXPECT_TRUE(ReadPng(folder + "/" + name, &png)) << name;
			EXPECT_EQ(png.width, 640);
		}
	}
}

/* The example project of the README: built by its program, rendered small. Away from the title,
 * the glow and the bars, a pixel is the background under the warm solid in Multiply at 60%. */
TEST_F(RenderToolTest, ExampleProjectRenders)
{
	const std::string project = Out("title.vtp");
	// The example program writes its project to the output folder. If exec fails the child leaves
	// with 127 through _exit, skipping the test runner's exit handlers in the copied process.
	const pid_t pid = fork();
	if (pid == 0) {
		execl(VANTOR_EXAMPLE_TITLE_PATH, VANTOR_EXAMPLE_TITLE_PATH, project.c_str(), (char *)nullptr);
		_exit(127);
	}
	int status = -1;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	// Downsampling by 8 gives 240x135, so "Main" is 1920x1080.
	const ToolRun run = RunTool({"render", project, "-f", "45", "-s", "8", "-o", Out("title_##.png")});
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_NE(run.out.find("of \"Main\" (240x135"), std::string::npos) << run.out;
	Png png;
	ASSERT_TRUE(ReadPng(Out("title_45.png"), &png));
	// Multiply at 60% gives bg × (0.4 + 0.6 × warm/255). For red, 14 × 1.0 = 14; for blue, 48 ×
	// (0.4 + 0.6 × 176/255) ≈ 39.1.
	const double background[3] = {0x0E, 0x16, 0x30}, warmth[3] = {0xFF, 0xD8, 0xB0};
	for (int c = 0; c < 3; ++c)
		EXPECT_NEAR(png.At(1, 1)[c], background[c] * (0.4 + 0.6 * warmth[c] / 255.0), 2.0) << c;
	EXPECT_EQ(png.At(1, 1)[3], 255);
}

} // namespace
