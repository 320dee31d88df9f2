/*
 * Tests the fixed-point conversion between 8-bit RGB pixels and hue, lightness and saturation in
 * both directions. Known colours are checked one way, and clamped or wrapped HLS input is checked
 * the other way. A dense sample of RGB values must survive a round trip unchanged, with the hue
 * kept in range. Null arguments must be refused with a logged message.
 */
#include "PF_TestSupport.h"

#include "PF_Color.h"

namespace {

using pf_test::PFTest;

// One in 16.16 fixed point: lightness and saturation run from 0 to kOne, and hue runs from 0 up to
// 360 * kOne degrees.
constexpr M_Fixed kOne = 0x10000;

TEST_F(PFTest, RGBToHLSOfKnownColours)
{
	// Pixels are alpha, red, green, blue; the alpha plays no part in the expected HLS, as the grey
	// case with alpha 7 shows.
	const struct {
		PF_Pixel8 rgb;
		PF_HLSPixel hls;
	} cases[] = {
		{{255, 255, 0, 0}, {0, kOne / 2, kOne}},
		{{255, 0, 255, 0}, {120 * kOne, kOne / 2, kOne}},
		{{255, 0, 0, 255}, {240 * kOne, kOne / 2, kOne}},
		{{255, 255, 0, 255}, {300 * kOne, kOne / 2, kOne}},
		{{255, 255, 255, 255}, {0, kOne, 0}},
		{{0, 0, 0, 0}, {0, 0, 0}},
		{{7, 128, 128, 128}, {0, 32897, 0}},                      /* 256 / 510, rounded */
		{{255, 255, 128, 0}, {30 * kOne + 7710, kOne / 2, kOne}}, /* 60 * 128 / 255 degrees */
		{{0, 64, 128, 192}, {210 * kOne, 32897, 33026}},          /* saturation 128 / 254 */
		{{0, 255, 0, 1}, {(360 * kOne) - 15420, kOne / 2, kOne}}, /* just below a full turn */
	};
	for (const auto &c : cases) {
		// Starting every field at -1 makes a field the call leaves unwritten fail its check.
		PF_HLSPixel hls{-1, -1, -1};
		ASSERT_EQ(PF_RGBtoHLS_Straight(&c.rgb, &hls), 0);
		EXPECT_EQ(hls.hue, c.hls.hue) << c.rgb;
		EXPECT_EQ(hls.lightness, c.hls.lightness) << c.rgb;
		EXPECT_EQ(hls.saturation, c.hls.saturation) << c.rgb;
	}
}

TEST_F(PFTest, HLSToRGBClampsAndWrapsItsInput)
{
	const struct {
		PF_HLSPixel hls;
		uint8_t r, g, b;
	} cases[] = {
		{{0, kOne / 2, kOne}, 255, 0, 0},
		{{120 * kOne, kOne / 2, kOne}, 0, 255, 0},
		{{-120 * kOne, kOne / 2, kOne}, 0, 0, 255},     /* negative hues wrap */
		{{720 * kOne + 60 * kOne, kOne / 2, kOne}, 255, 255, 0},
		{{0, 2 * kOne, kOne}, 255, 255, 255},           /* lightness clamped to 1 */
		{{0, kOne / 2, -kOne}, 128, 128, 128},          /* saturation clamped to 0 */
		{{200 * kOne, kOne / 4, 0}, 64, 64, 64},
	};
	for (const auto &c : cases) {
		// Alpha starts at 9 and must come back as 9, so the conversion writes only the three
		// colours.
		PF_Pixel8 rgb{9, 1, 1, 1};
		ASSERT_EQ(PF_HLStoRGB_Straight(&c.hls, &rgb), 0);
		EXPECT_EQ(rgb, (PF_Pixel8{9, c.r, c.g, c.b})) << c.hls.hue << " " << c.hls.lightness;
	}
}

TEST_F(PFTest, RGBSurvivesTheRoundTripThroughHLS)
{
	// Steps of 3, 5 and 1 sample 86 reds, 52 greens and every blue, about 1.1 million pixels,
	// while keeping the run short.
	for (int r = 0; r < 256; r += 3) {
		for (int g = 0; g < 256; g += 5) {
			for (int b = 0; b < 256; b += 1) {
				const PF_Pixel8 rgb{200, uint8_t(r), uint8_t(g), uint8_t(b)};
				PF_HLSPixel hls{};
				PF_Pixel8 back{200, 0, 0, 0};
				ASSERT_EQ(PF_RGBtoHLS_Straight(&rgb, &hls), 0);
				ASSERT_GE(hls.hue, 0);
				ASSERT_LT(hls.hue, 360 * kOne);
				ASSERT_EQ(PF_HLStoRGB_Straight(&hls, &back), 0);
				ASSERT_EQ(back, rgb);
			}
		}
	}
}

TEST_F(PFTest, NullHLSArgumentsAreRefused)
{
	PF_Pixel8 rgb{};
	PF_HLSPixel hls{5, 5, 5};
	EXPECT_EQ(PF_RGBtoHLS_Straight(nullptr, &hls), PF_Err_InvalidParam);
	// With a null source the output is cleared to zero before the call refuses.
	EXPECT_EQ(hls.hue | hls.lightness | hls.saturation, 0);
	EXPECT_EQ(PF_RGBtoHLS_Straight(&rgb, nullptr), PF_Err_InvalidParam);
	EXPECT_EQ(PF_HLStoRGB_Straight(nullptr, &rgb), PF_Err_InvalidParam);
	EXPECT_EQ(PF_HLStoRGB_Straight(&hls, nullptr), PF_Err_InvalidParam);
	EXPECT_NE(messages.LastLogged().find("invalid parameter"), std::string::npos);
}

} // namespace
