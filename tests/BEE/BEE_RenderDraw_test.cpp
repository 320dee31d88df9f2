/*
 * BEE_RenderDraw_test.cpp -- what is built on check-out: frames drawn into a caller's world matted
 * or not, thumbnails, layers' source frames, and frames saved through a writer or as raw pixels.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "BEE_RenderTestSupport.h"

namespace {

using namespace bee_render_test;

constexpr PF_Pixel8 kRed = {255, 255, 0, 0};
constexpr PF_Pixel8 kGreen = {255, 0, 255, 0};

// Worlds made by World are kept in worlds_ and disposed in TearDown, before the base fixture shuts
// down the pixel engine and the cache they belong to.
class RenderDrawTest : public RenderTest {
protected:
	void TearDown() override
	{
		// This runs ahead of RenderTest::TearDown because that call ends PF and MC, which the
		// worlds still need when they are disposed.
		for (BM_WorldH w : worlds_)
			BM_DisposeWorld(w);
		RenderTest::TearDown();
	}
	/* A caller's world filled with colour. */
	BM_WorldH World(int32_t width, int32_t height, const BM_Color &color, int32_t depth = 32)
	{
		// EXPECT rather than ASSERT lets the helper still return a value; the world is recorded
		// for disposal right after it is filled.
		BM_WorldH w = nullptr;
		EXPECT_EQ(BM_NewWorld(width, height, depth, &w), 0);
		EXPECT_EQ(BM_FillWorldWithColor(w, &color), 0);
		worlds_.push_back(w);
		return w;
	}
	// Pixels reads only the frame's world, so a zeroed frame that points at the caller's world is
	// enough to read its rows.
	static std::vector<std::vector<PF_Pixel8>> PixelsOf(BM_WorldH w)
	{
		BEE_ItemFrame view = {};
		view.world = w;
		return Pixels<PF_Pixel8>(view);
	}

private:
	std::vector<BM_WorldH> worlds_;
};

// 32768 is a full channel in a BM_Color; drawn into an 8-bit world it reads back as 255, so this
// fill is the kGreen pixel.
const BM_Color kGreenColor = {32768, 0, 32768, 0};
const BM_Color kClearColor = {0, 0, 0, 0};

// A red solid at 50% opacity covers the whole 4 x 4 composition, so every pixel of the rendered
// frame has alpha 128.
TEST_F(RenderDrawTest, MattedAndUnmattedFrames)
{
	SetCompSize(comp, 4, 4);
	BEE_LayerH layer = Place(Solid(4, 4, 0xFF0000), 0, 0);
	Set(layer, BEE_StreamOpacity, {50});
	const BEE_RenderOptions o = Options();

	BM_WorldH plain = World(4, 4, kGreenColor);
	ASSERT_EQ(BEE_DrawUnmattedItemFrame(comp, &o, plain, nullptr), 0);
	// The green fill is replaced, not blended: the unmatted draw copies the frame's own 128 alpha
	// into the world.
	EXPECT_EQ(PixelsOf(plain)[2][3], (PF_Pixel8{128, 255, 0, 0})) << "the frame as it is, alpha included";

	BM_WorldH matted = World(4, 4, kGreenColor);
	const BM_Color blue = {32768, 0, 0, 32768};
	// This rectangle limits the draw to the top-left 2 x 2 pixels: rows[1][1] changes while
	// rows[2][2] and rows[0][3] keep the green fill.
	const M_Rect corner = {0, 0, 2, 2};
	ASSERT_EQ(BEE_DrawMattedItemFrame(comp, &o, &blue, matted, &corner), 0);
	const auto rows = PixelsOf(matted);
	// Red at alpha 128 over opaque blue gives red 255, blue 127 and alpha 255 (fully opaque).
	EXPECT_EQ(rows[1][1], (PF_Pixel8{255, 128, 0, 127})) << "half red in front of blue";
	EXPECT_EQ(rows[2][2], kGreen) << "outside the rectangle nothing changes";
	EXPECT_EQ(rows[0][3], kGreen);

	// A 64-bit world has 16-bit channels; the background colour and the rectangle are both null
	// here, and 32768 is full alpha at that depth.
	BM_WorldH deep = World(2, 2, kClearColor, 64);
	ASSERT_EQ(BEE_DrawMattedItemFrame(comp, &o, nullptr, deep, nullptr), 0);
	BEE_ItemFrame view = {};
	view.world = deep;
	EXPECT_EQ(Pixels<PF_Pixel16>(view)[0][0].alpha, 32768) << "matted frames are opaque, at the world's depth";

	// Null options or a null world are refused before anything is drawn.
	EXPECT_EQ(BEE_DrawUnmattedItemFrame(comp, nullptr, plain, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BEE_DrawUnmattedItemFrame(comp, &o, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(Outstanding(), 0u);
}

// An 8 x 4 composition fitted into a 4 x 4 world becomes 4 x 2 and is centred, so red fills rows 1
// and 2 and rows 0 and 3 end up clear, not green.
TEST_F(RenderDrawTest, ThumbnailsFitAndCentre)
{
	SetCompSize(comp, 8, 4);
	Place(Solid(8, 4, 0xFF0000), 0, 0);
	BM_WorldH thumb = World(4, 4, kGreenColor);
	ASSERT_EQ(BEE_DrawItemThumbnail(comp, nullptr, thumb), 0);
	const auto rows = PixelsOf(thumb);
	for (int y = 0; y < 4; ++y)
		EXPECT_EQ(rows[(size_t)y][2], (y == 1 || y == 2) ? kRed : kClear8) << y;
	EXPECT_EQ(BEE_DrawItemThumbnail(comp, nullptr, nullptr), VT_ErrBadParam);
}

TEST_F(RenderDrawTest, SourceFramesOfLayers)
{
	BEE_LayerH layer = Place(Solid(3, 3, 0x00FF00), 0, 0);
	BEE_RenderOptions o;
	const T_Time time = {0, 1};
	ASSERT_EQ(BEE_SetupLayerRO(layer, &time, &o), 0);
	// found starts at 1, so reading 0 shows the call really wrote it.
	int32_t found = 1;
	BEE_ItemFrame frame = {};
	ASSERT_EQ(BEE_CheckoutCachedLayerSourceFrame(layer, &o, &found, &frame), 0);
	EXPECT_EQ(found, 0) << "nothing rendered yet";
	// The uncached check-out renders the source, after which the cached check-out finds it; each
	// of the two check-outs is checked in again.
	ASSERT_EQ(BEE_CheckoutLayerSourceFrame(layer, &o, &frame), 0);
	EXPECT_EQ(Pixels<PF_Pixel8>(frame)[2][2], kGreen);
	BEE_ItemFrame again = {};
	ASSERT_EQ(BEE_CheckoutCachedLayerSourceFrame(layer, &o, &found, &again), 0);
	EXPECT_EQ(found, 1);
	EXPECT_EQ(BEE_CheckinItemFrame(&again), 0);
	EXPECT_EQ(BEE_CheckinItemFrame(&frame), 0);

	BM_WorldH dst = World(6, 6, kClearColor);
	ASSERT_EQ(BEE_DrawUnmattedSourceFrame(layer, &o, dst, nullptr), 0);
	// The 3 x 3 source is stretched over the 6 x 6 world, so even the far corner turns green.
	EXPECT_EQ(PixelsOf(dst)[5][5], kGreen) << "scaled to the whole world";
	ASSERT_EQ(BEE_DrawMattedSourceFrame(layer, &o, nullptr, dst, nullptr), 0);

	BEE_LayerH light = nullptr;
	ASSERT_EQ(BEE_CmdNewLight(comp, "Light", BEE_LightPoint, &light), 0);
	// A light has no source frame: the call is refused, logs the reason and leaves the frame's
	// world null.
	EXPECT_EQ(BEE_CheckoutLayerSourceFrame(light, &o, &frame), VT_ErrBadParam);
	EXPECT_THAT(messages.LastLogged(), testing::EndsWith("light layers do not have a source."));
	EXPECT_EQ(frame.world, nullptr);
}

struct Written {
	int32_t calls = 0;
	BEE_FrameImage image = {};
	PF_Pixel8 first = {};
};

// Copies the image record and reads the first pixel while the call is running; the pixels are
// 8-bit because the options use depth 0.
ErrCode Writer(void *refcon, const BEE_FrameImage *image)
{
	Written &w = *static_cast<Written *>(refcon);
	++w.calls;
	w.image = *image;
	w.first = *static_cast<const PF_Pixel8 *>(image->pixels);
	return 0;
}

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// The solid 0xFF8000 renders as alpha 255, red 255, green 128 (0x80) and blue 0, which is what the
// writer and the raw file are checked against.
TEST_F(RenderDrawTest, SavingFrames)
{
	ASSERT_EQ(FILE_Birth(), 0);
	SetCompSize(comp, 3, 2);
	Place(Solid(3, 2, 0xFF8000), 0, 0);
	BEE_RenderOptions o = Options();

	Written w;
	ASSERT_EQ(BEE_SaveFrameAs(comp, &o, Writer, &w, nullptr), 0);
	EXPECT_EQ(w.calls, 1);
	EXPECT_EQ(w.image.width, 3);
	EXPECT_EQ(w.image.height, 2);
	EXPECT_EQ(w.image.bitsPerChannel, 8);
	EXPECT_EQ(w.first, (PF_Pixel8{255, 255, 128, 0}));

	const std::string dir = ::testing::TempDir();
	const std::string path = dir + "/bee_render_frame.raw";
	std::remove(path.c_str());
	// With no writer, the frame goes to the path as raw pixels: 3 x 2 pixels of 4 bytes, where
	// byte 0 is 255 and byte 2 is the green 128.
	ASSERT_EQ(BEE_SaveFrameAs(comp, &o, nullptr, nullptr, path.c_str()), 0);
	std::string bytes = ReadFile(path);
	ASSERT_EQ(bytes.size(), 3u * 2u * 4u);
	EXPECT_EQ((uint8_t)bytes[0], 255);
	EXPECT_EQ((uint8_t)bytes[2], 128);
	// After a successful save no .part file is left behind next to the result.
	EXPECT_FALSE(Exists(path + ".part"));

	// With depth 1 each channel takes two bytes, so the file doubles to 8 bytes a pixel, and full
	// alpha 32768 shows as 0x80 followed by 0x00.
	o.depth = 1;
	ASSERT_EQ(BEE_SaveFrameAs(comp, &o, nullptr, nullptr, path.c_str()), 0);
	bytes = ReadFile(path);
	ASSERT_EQ(bytes.size(), 3u * 2u * 8u) << "an earlier file is replaced";
	EXPECT_EQ((uint8_t)bytes[0], 0x80) << "16-bit channels big-endian";
	EXPECT_EQ((uint8_t)bytes[1], 0x00);
	std::remove(path.c_str());

	// A path inside a folder that does not exist makes the save fail, and it leaves neither the
	// file nor a .part file.
	const std::string missing = dir + "/no such folder/frame.raw";
	EXPECT_NE(BEE_SaveFrameAs(comp, &o, nullptr, nullptr, missing.c_str()), 0);
	EXPECT_FALSE(Exists(missing));
	EXPECT_FALSE(Exists(missing + ".part"));
	// A save with neither a writer nor a path is refused.
	EXPECT_EQ(BEE_SaveFrameAs(comp, &o, nullptr, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(Outstanding(), 0u);
	EXPECT_EQ(FILE_Death(), 0);
}

} // namespace
