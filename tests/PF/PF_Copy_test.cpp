/*
 * Checks the pixel copy routines. These are: the draft copy, which converts depth and scales by
 * nearest pixel; the HQ copies, which interpolate when enlarging and average when reducing, in
 * straight or premultiplied form; the single-channel copy; and the bitmap-level world copies.
 * Rectangles are given as top, left, bottom, right and clipped against both worlds; empty or
 * outside ones copy nothing but still succeed. Destinations are prefilled with a marker byte so
 * that untouched pixels and row padding can be checked.
 */
#include <gmock/gmock.h>

#include "PF_TestSupport.h"

namespace {

using ::testing::HasSubstr;
using pf_test::PFTest;
using pf_test::TestWorld;

// Opaque grey: alpha 255 and all three colours v.
PF_Pixel8 Grey(int v)
{
	return PF_Pixel8{255, static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
}

/* A 4 x 3 8-bit source whose pixels are all different. */
void Number(TestWorld<PF_Pixel8> &w)
{
	for (int32_t y = 0; y < w.world.height; ++y)
		for (int32_t x = 0; x < w.world.width; ++x)
			w.At(x, y) = PF_Pixel8{static_cast<uint8_t>(200 + y), static_cast<uint8_t>(10 * y + x),
			                       static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
}

TEST_F(PFTest, DepthConversionRoundTripsThroughDraftCopies)
{
	TestWorld<PF_Pixel8> narrow(256, 1);
	TestWorld<PF_Pixel16> deep(256, 1, 3);
	TestWorld<PF_Pixel8> back(256, 1);
	for (int v = 0; v < 256; ++v)
		narrow.At(v, 0) = PF_Pixel8{static_cast<uint8_t>(v), static_cast<uint8_t>(v),
		                            static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v)};
	ASSERT_EQ(PF_CopyBits_Draft(nullptr, nullptr, &narrow.world, nullptr, &deep.world), 0);
	// 8 to 16 bits scales by 32768 / 255 with rounding: 128 → 16448.25 → 16448 and 255 → 32768.
	EXPECT_EQ(deep.At(255, 0).alpha, 32768);
	EXPECT_EQ(deep.At(128, 0).alpha, 16448);
	EXPECT_EQ(deep.At(0, 0).alpha, 0);
	// Converting back must restore every 8-bit value exactly.
	ASSERT_EQ(PF_CopyBits_Draft(nullptr, nullptr, &deep.world, nullptr, &back.world), 0);
	for (int v = 0; v < 256; ++v)
		ASSERT_EQ(back.At(v, 0), narrow.At(v, 0)) << v;

	TestWorld<PF_Pixel16> exact(2, 1);
	exact.At(0, 0) = PF_Pixel16{32768, 16448, 16447, 0};
	exact.At(1, 0) = PF_Pixel16{128, 129, 64, 63};
	TestWorld<PF_Pixel8> out(2, 1);
	ASSERT_EQ(PF_CopyBits_Draft(nullptr, nullptr, &exact.world, nullptr, &out.world), 0);
	// 16 to 8 bits rounds to nearest: 16447 × 255 / 32768 = 127.99 → 128, 129 → 1.004 → 1, and 64
	// → 0.498 → 0.
	EXPECT_EQ(out.At(0, 0), (PF_Pixel8{255, 128, 128, 0}));
	EXPECT_EQ(out.At(1, 0), (PF_Pixel8{1, 1, 0, 0}));
}

TEST_F(PFTest, WholeWorldCopiesKeepRowPadding)
{
	// With pad 2, the destination's two padding pixels per row must keep their 0xAB after a
	// whole-world copy.
	for (int32_t pad : {0, 2}) {
		TestWorld<PF_Pixel8> src(4, 3, pad);
		TestWorld<PF_Pixel8> dst(4, 3, pad, 0xAB);
		Number(src);
		ASSERT_EQ(PF_CopyBits_HQ_Straight(nullptr, nullptr, &src.world, nullptr, &dst.world), 0);
		for (int32_t y = 0; y < 3; ++y) {
			for (int32_t x = 0; x < 4; ++x)
				EXPECT_EQ(dst.At(x, y), src.At(x, y));
			if (pad) {
				EXPECT_EQ(dst.Pad(y), (PF_Pixel8{0xAB, 0xAB, 0xAB, 0xAB})) << "padding of " << y;
			}
		}
	}
}

struct NothingCase {
	M_Rect src, dst;
};

TEST_F(PFTest, RectanglesOutsideOrEmptyCopyNothing)
{
	const NothingCase cases[] = {
		{{0, 0, 0, 4}, {0, 0, 3, 4}},   // empty source
		{{0, 2, 3, 2}, {0, 0, 3, 4}},   // empty source
		{{0, 4, 3, 8}, {0, 0, 3, 4}},   // starts at the source's right edge
		{{3, 0, 6, 4}, {0, 0, 3, 4}},   // starts at the source's bottom edge
		{{-3, 0, 0, 4}, {0, 0, 3, 4}},  // bottom below 1
		{{0, 0, 3, 4}, {0, -4, 3, 0}},  // destination right below 1
		{{0, 0, 3, 4}, {0, 9, 3, 13}},  // destination beyond its right edge
	};
	TestWorld<PF_Pixel8> src(4, 3);
	Number(src);
	// Each case gets a fresh 0x11 destination. The draft copy and the premultiplied HQ copy must
	// both succeed yet write nothing.
	for (const NothingCase &c : cases) {
		TestWorld<PF_Pixel8> dst(4, 3, 0, 0x11);
		EXPECT_EQ(PF_CopyBits_Draft(nullptr, &c.src, &src.world, &c.dst, &dst.world), 0);
		EXPECT_EQ(PF_CopyBits_HQ_Premul(nullptr, &c.src, &src.world, &c.dst, &dst.world), 0);
		for (int32_t y = 0; y < 3; ++y)
			for (int32_t x = 0; x < 4; ++x)
				ASSERT_EQ(dst.At(x, y), (PF_Pixel8{0x11, 0x11, 0x11, 0x11}));
	}
}

TEST_F(PFTest, EqualSizedRectanglesCopyOneToOneClippedToBothWorlds)
{
	TestWorld<PF_Pixel8> src(4, 3);
	Number(src);
	TestWorld<PF_Pixel8> dst(4, 3);
	// Source runs off its left edge by one; destination runs off its bottom by one.
	const M_Rect s{0, -1, 2, 2};
	// Both rectangles are 3 × 2, so there is no scaling. Source column -1 and destination row 3
	// drop out, leaving dst (2..3, 2) ← src (0..1, 0).
	const M_Rect d{2, 1, 4, 4};
	ASSERT_EQ(PF_CopyBits_Draft(nullptr, &s, &src.world, &d, &dst.world), 0);
	const PF_Pixel8 none{0, 0, 0, 0};
	for (int32_t y = 0; y < 3; ++y) {
		for (int32_t x = 0; x < 4; ++x) {
			// dst (x, y) shows src (x - 2, y - 2) for x in 2..3 and y == 2
			const bool written = y == 2 && x >= 2;
			EXPECT_EQ(dst.At(x, y), written ? src.At(x - 2, y - 2) : none) << x << "," << y;
		}
	}
}

TEST_F(PFTest, RectanglesMoveWithinOneWorld)
{
	// Shifts of +1 and -1 move the block over itself both ways. Every pixel whose source lies
	// inside the world must show the original, so overlapping pixels are never read after being
	// overwritten.
	for (int32_t shift : {1, -1}) {
		TestWorld<PF_Pixel8> world(4, 3);
		Number(world);
		TestWorld<PF_Pixel8> original(4, 3);
		Number(original);
		// Move the whole world one pixel down and right (or up and left) within itself.
		const M_Rect s{0, 0, 3, 4};
		const M_Rect d{static_cast<int16_t>(shift), static_cast<int16_t>(shift),
		               static_cast<int16_t>(3 + shift), static_cast<int16_t>(4 + shift)};
		ASSERT_EQ(PF_CopyBits_Draft(nullptr, &s, &world.world, &d, &world.world), 0);
		for (int32_t y = 0; y < 3; ++y) {
			for (int32_t x = 0; x < 4; ++x) {
				const int32_t sx = x - shift, sy = y - shift;
				if (sx >= 0 && sx < 4 && sy >= 0 && sy < 3) {
					EXPECT_EQ(world.At(x, y), original.At(sx, sy)) << shift << ": " << x << "," << y;
				}
			}
		}
	}
}

TEST_F(PFTest, DraftScalingPicksTheNearestPixel)
{
	TestWorld<PF_Pixel8> src(2, 1);
	src.At(0, 0) = Grey(10);
	src.At(1, 0) = Grey(20);
	TestWorld<PF_Pixel16> big(4, 2);
	ASSERT_EQ(PF_CopyBits_Draft(nullptr, nullptr, &src.world, nullptr, &big.world), 0);
	// Each source pixel covers two destination columns and both rows, and values are converted to
	// 16 bits with the same rounding as in the depth test.
	const uint16_t g10 = (10 * 32768 + 128) / 255, g20 = (20 * 32768 + 128) / 255;
	const uint16_t expected[4] = {g10, g10, g20, g20};
	for (int32_t y = 0; y < 2; ++y)
		for (int32_t x = 0; x < 4; ++x)
			EXPECT_EQ(big.At(x, y).red, expected[x]) << x << "," << y;

	TestWorld<PF_Pixel8> wide(6, 1);
	for (int32_t x = 0; x < 6; ++x)
		wide.At(x, 0) = Grey(x);
	TestWorld<PF_Pixel8> small(3, 1);
	// Halving samples the source pixel under each destination centre: (x + 0.5) × 2 gives columns
	// 1, 3 and 5.
	ASSERT_EQ(PF_CopyBits_Draft(nullptr, nullptr, &wide.world, nullptr, &small.world), 0);
	EXPECT_EQ(small.At(0, 0).red, 1);
	EXPECT_EQ(small.At(1, 0).red, 3);
	EXPECT_EQ(small.At(2, 0).red, 5);
}

TEST_F(PFTest, HQEnlargingInterpolatesBilinearly)
{
	for (bool deep : {false, true}) {
		const int full = deep ? 32768 : 255;
		// A generic lambda, so the same checks run on 8- and 16-bit worlds; full is that depth's
		// opaque value.
		auto check = [&](auto &src, auto &dst) {
			src.At(0, 0).alpha = src.At(1, 0).alpha = static_cast<uint16_t>(full);
			src.At(0, 0).red = 0;
			src.At(1, 0).red = static_cast<uint16_t>(full);
			ASSERT_EQ(PF_CopyBits_HQ_Straight(nullptr, nullptr, &src.world, nullptr, &dst.world), 0);
			// Centres at -0.25, 0.25, 0.75, 1.25 source pixels; the edges hold.
			const double expect[4] = {0, 0.25 * full, 0.75 * full, double(full)};
			for (int x = 0; x < 4; ++x) {
				EXPECT_NEAR(dst.At(x, 0).red, expect[x], 0.5) << deep << " " << x;
				EXPECT_EQ(dst.At(x, 0).alpha, full);
			}
		};
		if (deep) {
			TestWorld<PF_Pixel16> src(2, 1), dst(4, 1);
			check(src, dst);
		} else {
			TestWorld<PF_Pixel8> src(2, 1), dst(4, 1);
			check(src, dst);
		}
	}
}

TEST_F(PFTest, HQReducingWeighsColourByAlphaOnlyWhenStraight)
{
	TestWorld<PF_Pixel8> src(2, 1);
	src.At(0, 0) = PF_Pixel8{0, 255, 0, 0};   // transparent, red colour
	src.At(1, 0) = PF_Pixel8{255, 0, 0, 255}; // opaque blue
	TestWorld<PF_Pixel8> straight(1, 1);
	TestWorld<PF_Pixel8> premul(1, 1);
	ASSERT_EQ(PF_CopyBits_HQ_Straight(nullptr, nullptr, &src.world, nullptr, &straight.world), 0);
	ASSERT_EQ(PF_CopyBits_HQ_Premul(nullptr, nullptr, &src.world, nullptr, &premul.world), 0);
	// Straight: the transparent pixel's red gets weight 0, so the colour is pure blue while alpha
	// averages 127.5 → 128. Premul averages each channel as it stands.
	EXPECT_EQ(straight.At(0, 0), (PF_Pixel8{128, 0, 0, 255}));
	EXPECT_EQ(premul.At(0, 0), (PF_Pixel8{128, 128, 0, 128}));

	// A flat area stays flat at any reduction, and every source pixel counts.
	TestWorld<PF_Pixel16> flat(7, 5);
	flat.FillAll(PF_Pixel16{20000, 1000, 2000, 3000});
	TestWorld<PF_Pixel16> out(3, 2);
	// 7 × 5 to 3 × 2 is not a whole-number ratio, yet a flat source must stay exactly flat.
	ASSERT_EQ(PF_CopyBits_HQ_Straight(nullptr, nullptr, &flat.world, nullptr, &out.world), 0);
	for (int32_t y = 0; y < 2; ++y)
		for (int32_t x = 0; x < 3; ++x)
			EXPECT_EQ(out.At(x, y), (PF_Pixel16{20000, 1000, 2000, 3000}));
}

TEST_F(PFTest, HQCopiesNeedEqualDepths)
{
	TestWorld<PF_Pixel8> src(2, 2);
	TestWorld<PF_Pixel16> dst(2, 2, 0, 0x22);
	EXPECT_EQ(PF_CopyBits_HQ_Straight(nullptr, nullptr, &src.world, nullptr, &dst.world),
	          VT_ErrBadParam);
	EXPECT_THAT(messages.LastLogged(),
	            HasSubstr("PF_CopyBits_HQ_Straight_Static requires src and dst worlds to have same "
	                      "bit depth"));
	EXPECT_EQ(PF_CopyBits_HQ_Premul_Static(nullptr, nullptr, &src.world, nullptr, &dst.world),
	          VT_ErrBadParam);
	EXPECT_EQ(dst.At(1, 1), (PF_Pixel16{0x2222, 0x2222, 0x2222, 0x2222}));
	// A null source or a null destination is refused as well.
	EXPECT_EQ(PF_CopyBits_Draft(nullptr, nullptr, nullptr, nullptr, &dst.world), VT_ErrBadParam);
	EXPECT_EQ(PF_CopyBits2_LO_Straight(nullptr, nullptr, &src.world, nullptr, nullptr),
	          VT_ErrBadParam);
}

TEST_F(PFTest, ChannelCopyMovesOneChannelAndKeepsTheRest)
{
	TestWorld<PF_Pixel8> src(4, 3);
	Number(src);
	TestWorld<PF_Pixel8> dst(3, 3, 1);
	dst.FillAll(PF_Pixel8{1, 2, 3, 4});
	const M_Rect rect{1, 1, 3, 4}; // 3 x 2, placed at (1, 2): one row and one column clipped
	ASSERT_EQ(PF_ChannelCopy(nullptr, &rect, &src.world, PF_Channel_RED, 1, 2, &dst.world,
	                         PF_Channel_ALPHA),
	          0);
	// src (x, 1).red goes to the alpha of dst (x, 2) for x 1 and 2. Every other channel, pixel and
	// padding pixel keeps 1, 2, 3, 4.
	for (int32_t y = 0; y < 3; ++y) {
		for (int32_t x = 0; x < 3; ++x) {
			const bool written = y == 2 && x >= 1;
			const uint8_t alpha = written ? src.At(x, 1).red : 1;
			EXPECT_EQ(dst.At(x, y), (PF_Pixel8{alpha, 2, 3, 4})) << x << "," << y;
		}
		EXPECT_EQ(dst.Pad(y), (PF_Pixel8{1, 2, 3, 4}));
	}

	TestWorld<PF_Pixel16> deep(4, 3);
	// Worlds of different depth, and channel indices 4 or -1, are refused with VT_ErrBadParam.
	EXPECT_EQ(PF_ChannelCopy(nullptr, nullptr, &src.world, 0, 0, 0, &deep.world, 0),
	          VT_ErrBadParam);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("Can't copy different channel worlds."));
	EXPECT_EQ(PF_ChannelCopy(nullptr, nullptr, &src.world, 4, 0, 0, &dst.world, 0), VT_ErrBadParam);
	EXPECT_EQ(PF_ChannelCopy(nullptr, nullptr, &src.world, 0, 0, 0, &dst.world, -1),
	          VT_ErrBadParam);
}

TEST_F(PFTest, WorldCopyWrapsBitmapsOfAnyDepth)
{
	BM_WorldH narrow = nullptr;
	BM_WorldH deep = nullptr;
	// 32 and 64 bits per pixel give an 8-bit world and a 16-bit world.
	ASSERT_EQ(BM_NewWorld(3, 2, 32, &narrow), 0);
	ASSERT_EQ(BM_NewWorld(6, 4, 64, &deep), 0);
	const BM_Color color{32768, 16448, 0, 32768};
	ASSERT_EQ(BM_FillWorldWithColor(narrow, &color), 0);
	ASSERT_EQ(BM_ClearWorldToZeros(deep), 0);
	// The copy both widens the depth and scales 3 × 2 up to 6 × 4, and every pixel of the flat
	// colour must arrive.
	ASSERT_EQ(PF_WorldCopy(nullptr, nullptr, narrow, nullptr, deep), 0);
	PF_LayerDef world;
	// world wraps deep's own pixels, so after the second copy it shows the new content without
	// being wrapped again.
	ASSERT_EQ(PF_MakeBMIntoPF(deep, nullptr, &world), 0);
	for (int32_t y = 0; y < 4; ++y)
		for (int32_t x = 0; x < 6; ++x)
			EXPECT_EQ(pf_test::PixelOf<PF_Pixel16>(world, x, y),
			          (PF_Pixel16{32768, 16448, 0, 32768}));

	ASSERT_EQ(BM_ClearWorldToZeros(deep), 0);
	ASSERT_EQ(PF_WorldCopy_Static(nullptr, nullptr, narrow, nullptr, deep), 0);
	EXPECT_EQ(pf_test::PixelOf<PF_Pixel16>(world, 5, 3), (PF_Pixel16{32768, 16448, 0, 32768}));
	// The HQ world copies refuse bitmaps of different depth, or a missing one.
	EXPECT_EQ(PF_WorldCopy_HQ(nullptr, nullptr, narrow, nullptr, deep), VT_ErrBadParam);
	EXPECT_EQ(PF_WorldCopy_HQ_Premul(nullptr, nullptr, deep, nullptr, narrow), VT_ErrBadParam);
	EXPECT_EQ(PF_WorldCopy_HQ_Straight(nullptr, nullptr, deep, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BM_DisposeWorld(narrow), 0);
	EXPECT_EQ(BM_DisposeWorld(deep), 0);
}

} // namespace
