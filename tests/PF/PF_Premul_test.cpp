/*
 * Tests premultiplying colours by alpha and undoing it. 8-bit pixels go through tables that exist
 * only once the pixel engine has started. 16-bit pixels, with alpha from 0 to 32768, are computed
 * by formula. Single pixels, clipped rectangles, whole worlds and raw byte runs in ARGB and BGRA
 * order are all covered. Re-matting blends a colour in where a pixel is transparent.
 */
#include <gmock/gmock.h>

#include <array>

#include "PF_TestSupport.h"

namespace {

using ::testing::HasSubstr;
using pf_test::PFTest;
using pf_test::TestWorld;

struct Case8 {
	PF_Pixel8 in, premul, unpremul;
};

TEST_F(PFTest, EightBitPixelsFollowTheTables)
{
	const Case8 cases[] = {
		{{0, 200, 100, 50}, {0, 0, 0, 0}, {0, 0, 0, 0}},            // alpha 0 clears all four
		{{255, 200, 100, 50}, {255, 200, 100, 50}, {255, 200, 100, 50}}, // opaque untouched
		// (128 * 200 + 127) / 255 = 100; colours >= alpha unpremultiply to 255
		{{128, 200, 100, 0}, {128, 100, 50, 0}, {128, 255, 199, 0}},
		{{1, 1, 0, 255}, {1, 0, 0, 1}, {1, 255, 0, 255}},
	};
	for (const Case8 &c : cases) {
		PF_Pixel8 p = c.in;
		// The first argument picks the direction: 1 premultiplies and 0 unpremultiplies.
		ASSERT_EQ(PF_PremulColor(1, &p), 0);
		EXPECT_EQ(p, c.premul) << c.in;
		p = c.in;
		ASSERT_EQ(PF_PremulColor(0, &p), 0);
		EXPECT_EQ(p, c.unpremul) << c.in;
	}
}

struct Case16 {
	PF_Pixel16 in, premul, unpremulInPlace, unpremulApart;
};

TEST_F(PFTest, DeepPixelsFollowTheirFormulas)
{
	const Case16 cases[] = {
		{{0, 100, 200, 300}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 32768, 32768, 32768}},
		{{32768, 1, 2, 3}, {32768, 1, 2, 3}, {32768, 1, 2, 3}, {32768, 1, 2, 3}},
		// (32768 * 16384 + 16383) >> 15 = 16384; unpremultiplying: c > a gives 32768,
		// else (c * 32768 + a / 2) / a
		{{16384, 32768, 8192, 1}, {16384, 16384, 4096, 0}, {16384, 32768, 16384, 2},
		 {16384, 32768, 16384, 2}},
		{{3, 1, 2, 3}, {3, 0, 0, 0}, {3, 10923, 21845, 32768}, {3, 10923, 21845, 32768}},
	};
	for (const Case16 &c : cases) {
		PF_Pixel16 p = c.in;
		ASSERT_EQ(PF_PremulColor16(1, &p), 0);
		EXPECT_EQ(p, c.premul) << c.in;
		p = c.in;
		ASSERT_EQ(PF_PremulColor16(0, &p), 0);
		EXPECT_EQ(p, c.unpremulInPlace) << c.in;
		PF_Pixel16 out{};
		ASSERT_EQ(PF_DeBlackMatte16(1, &c.in, &out), 0);
		EXPECT_EQ(out, c.unpremulApart) << c.in;
	}
}

TEST_F(PFTest, PremulRectTouchesOnlyTheRectangleOfEitherDepth)
{
	TestWorld<PF_Pixel8> narrow(3, 2, 1);
	TestWorld<PF_Pixel16> deep(3, 2, 1);
	narrow.FillAll(PF_Pixel8{128, 200, 200, 200});
	deep.FillAll(PF_Pixel16{16384, 32768, 32768, 32768});
	// Right 9 passes the 3-wide worlds and is clipped, so only columns 1 and 2 of row 1 change.
	const M_Rect rect{1, 1, 2, 9};
	ASSERT_EQ(PF_PremulRect(nullptr, 1, &rect, &narrow.world), 0);
	ASSERT_EQ(PF_PremulRect(nullptr, 1, &rect, &deep.world), 0);
	for (int32_t y = 0; y < 2; ++y) {
		for (int32_t x = 0; x < 3; ++x) {
			const bool inside = y == 1 && x >= 1;
			EXPECT_EQ(narrow.At(x, y).red, inside ? 100 : 200) << x << "," << y;
			EXPECT_EQ(deep.At(x, y).red, inside ? 16384 : 32768) << x << "," << y;
		}
		EXPECT_EQ(narrow.Pad(y).red, 200);
		EXPECT_EQ(deep.Pad(y).red, 32768);
	}
	// Mode 0 unpremultiplies the whole deep world: premultiplied 16384 returns to 32768, and
	// untouched 32768 exceeds alpha 16384 and also gives 32768.
	ASSERT_EQ(PF_Premul(nullptr, 0, &deep.world), 0);
	EXPECT_EQ(deep.At(2, 1).red, 32768);
	EXPECT_EQ(deep.At(0, 0).red, 32768);
	// Only modes 0 and 1 are accepted.
	EXPECT_EQ(PF_Premul(nullptr, 2, &deep.world), VT_ErrBadParam);
	EXPECT_EQ(PF_Premul(nullptr, 1, nullptr), VT_ErrBadParam);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("invalid parameter"));
}

TEST_F(PFTest, RawRunsAgreeInBothByteOrders)
{
	const std::array<uint8_t, 12> argb = {0, 9, 9, 9, 128, 200, 100, 50, 255, 1, 2, 3};
	std::array<uint8_t, 12> bgra;
	for (int i = 0; i < 3; ++i)
		for (int k = 0; k < 4; ++k)
			bgra[4 * i + k] = argb[4 * i + 3 - k];
	for (int forward : {1, 0}) {
		std::array<uint8_t, 12> a = argb;
		std::array<uint8_t, 12> b = bgra;
		std::array<PF_Pixel8, 3> p;
		std::memcpy(p.data(), argb.data(), argb.size());
		if (forward) {
			// A null source works in place; a given source is read and the result goes to the
			// destination. Every byte order must give the same bytes.
			ASSERT_EQ(PF_BlackMatteARGB(3, nullptr, a.data()), 0);
			ASSERT_EQ(PF_BlackMatteBGRA(3, bgra.data(), b.data()), 0);
			ASSERT_EQ(PF_BlackMatte(3, p.data(), p.data()), 0);
		} else {
			ASSERT_EQ(PF_DeBlackMatteARGB(3, argb.data(), a.data()), 0);
			ASSERT_EQ(PF_DeBlackMatteBGRA(3, nullptr, b.data()), 0);
			ASSERT_EQ(PF_DeBlackMatte(3, nullptr, p.data()), 0);
		}
		for (int i = 0; i < 3; ++i) {
			for (int k = 0; k < 4; ++k) {
				EXPECT_EQ(a[4 * i + k], b[4 * i + 3 - k]) << forward << " pixel " << i;
				EXPECT_EQ(a[4 * i + k], reinterpret_cast<const uint8_t *>(p.data())[4 * i + k]);
			}
		}
		EXPECT_EQ(a[4], 128); // alpha kept
		// Byte 5 is red 200 at alpha 128: premultiplied 100, and unpremultiplied 255 because it is
		// not below alpha.
		EXPECT_EQ(a[5], forward ? 100 : 255);
	}
	// A negative count, or a null destination even with a count of 0, is refused.
	EXPECT_EQ(PF_BlackMatteBGRA(-1, nullptr, bgra.data()), VT_ErrBadParam);
	EXPECT_EQ(PF_DeBlackMatte(1, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(PF_BlackMatte16(0, nullptr, nullptr), VT_ErrBadParam);
}

TEST_F(PFTest, RemattingAddsTheMattesShareOfColour)
{
	const PF_Pixel8 matte{0, 200, 100, 0}; // its alpha plays no part
	// BGRA: transparent, opaque, half-covered premultiplied red near saturation
	std::array<uint8_t, 12> px = {0, 0, 0, 0, 10, 20, 30, 255, 0, 0, 250, 128};
	// Each colour gains the matte's colour times (255 - alpha) / 255 and alpha stays, so
	// transparent pixels become the matte and opaque ones keep their colour.
	ASSERT_EQ(PF_MatteBlackToMatteColorBGRA(3, nullptr, px.data(), &matte), 0);
	const std::array<uint8_t, 12> expected = {
		0, 100, 200, 0,       // all matte
		10, 20, 30, 255,      // untouched
		0, (127 * 100 + 127) / 255, 255, 128, // red saturates at 255
	};
	EXPECT_EQ(px, expected);
	EXPECT_EQ(PF_MatteBlackToMatteColorBGRA(1, nullptr, px.data(), nullptr), VT_ErrBadParam);
}

/* Before PF is born the 8-bit tables do not exist: the operations that need them refuse. */
using PFUnbornTest = vt_test::LibraryTest;

TEST_F(PFUnbornTest, EightBitPremultiplyNeedsBirth)
{
	PF_Pixel8 p{128, 1, 2, 3};
	EXPECT_EQ(PF_PremulColor(1, &p), VT_ErrDeath);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("the pixel engine has not been started"));
	// A refused call leaves the pixel unchanged.
	EXPECT_EQ(p, (PF_Pixel8{128, 1, 2, 3}));
	uint8_t raw[4] = {1, 2, 3, 128};
	EXPECT_EQ(PF_DeBlackMatteBGRA(1, nullptr, raw), VT_ErrDeath);
	TestWorld<PF_Pixel8> world(1, 1);
	EXPECT_EQ(PF_Premul(nullptr, 1, &world.world), VT_ErrDeath);
	// Deep pixels need no table.
	PF_Pixel16 q{16384, 32768, 0, 0};
	EXPECT_EQ(PF_PremulColor16(1, &q), 0);
	EXPECT_EQ(q.red, 16384);
}

} // namespace
