/*
 * Tests summed-area tables built over 8- and 16-bit worlds. They average a rectangle of pixels,
 * and area outside the world counts as transparent. SampleDraft takes integer edges and SampleAA
 * fractional ones. The tests also cover the box and Gaussian filters that halve a world, where a
 * flag rounds odd sizes up and halves the alpha of a lone edge row or column. Float worlds,
 * missing worlds, bad sample arguments and mismatched sizes or depths are refused with
 * PF_Exception codes.
 */
#include "PF_TestSupport.h"

#include <cmath>
#include <memory>

#include "PF_Sample.h"

namespace {

using pf_test::PFTest;

constexpr PF_Pixel8 kBlue{255, 10, 20, 200};

/* An 8-bit world object over its own pixels, filled with one colour. */
std::unique_ptr<PF_TWorldX<PF_Pixel8>> World8(int32_t width, int32_t height, PF_Pixel8 fill)
{
	auto world = std::make_unique<PF_TWorldX<PF_Pixel8>>(width, height);
	for (int32_t y = 0; y < height; ++y)
		for (int32_t x = 0; x < width; ++x)
			world->At(x, y) = fill;
	return world;
}

TEST_F(PFTest, SummedAreaAveragesRectanglesCountingTheOutsideAsTransparent)
{
	auto world = World8(6, 4, kBlue);
	world->At(0, 0) = PF_Pixel8{0, 255, 255, 255};
	PF_SummedAreaTable table(world.get());
	ASSERT_EQ(table.Width(), 6);
	ASSERT_EQ(table.Height(), 4);
	const struct {
		int32_t l, t, r, b;
		PF_Pixel8 expected;
	} cases[] = {
		{2, 1, 5, 3, kBlue},
		{1, 1, 2, 2, kBlue},
		{3, 2, 9, 4, PF_Pixel8{128, 10, 20, 200}},  /* half of it right of the table */
		{-3, 2, 3, 4, PF_Pixel8{128, 10, 20, 200}}, /* half of it left of the table */
		{0, 0, 2, 1, PF_Pixel8{128, 10, 20, 200}},  /* the transparent corner gives no colour */
		{0, 0, 1, 1, PF_Pixel8{0, 0, 0, 0}},
		{7, 0, 9, 4, PF_Pixel8{0, 0, 0, 0}},        /* wholly outside */
		{2, 2, 2, 4, PF_Pixel8{0, 0, 0, 0}},        /* empty */
		{4, 3, 2, 1, PF_Pixel8{0, 0, 0, 0}},        /* inverted */
	};
	for (const auto &c : cases) {
		PF_Pixel8 out{1, 1, 1, 1};
		ASSERT_EQ(table.SampleDraft(c.l, c.t, c.r, c.b, &out), 0);
		EXPECT_EQ(out, c.expected) << c.l << " " << c.t << " " << c.r << " " << c.b;
		PF_Pixel8 aa{1, 1, 1, 1};
		ASSERT_EQ(table.SampleAA(c.l, c.t, c.r, c.b, &aa), 0);
		// With whole-number edges the fractional sampler must give exactly the draft result.
		EXPECT_EQ(aa, c.expected) << "integer edges sample alike";
	}
}

TEST_F(PFTest, SummedAreaCoverageWeighsPartialPixels)
{
	auto world = World8(4, 1, PF_Pixel8{0, 0, 0, 0});
	world->At(1, 0) = PF_Pixel8{255, 200, 0, 0};
	world->At(2, 0) = PF_Pixel8{255, 0, 0, 100};
	PF_SummedAreaTable table(world.get());
	PF_Pixel8 out{};
	/* three quarters of pixel 1 and a quarter of pixel 2 */
	ASSERT_EQ(table.SampleAA(1.25, 0.0, 2.25, 1.0, &out), 0);
	// 0.75 * 200 = 150 red and 0.25 * 100 = 25 blue, with full alpha because both pixels are
	// opaque.
	EXPECT_EQ(out, (PF_Pixel8{255, 150, 0, 25}));
	/* half of pixel 0 (transparent) and half of pixel 1 */
	ASSERT_EQ(table.SampleAA(0.5, 0.0, 1.5, 1.0, &out), 0);
	// Half coverage gives alpha 127.5, rounded to 128; the transparent half adds no colour, so red
	// stays 200.
	EXPECT_EQ(out, (PF_Pixel8{128, 200, 0, 0}));
	/* a quarter-pixel footprint inside pixel 2 */
	ASSERT_EQ(table.SampleAA(2.25, 0.25, 2.75, 0.75, &out), 0);
	EXPECT_EQ(out, (PF_Pixel8{255, 0, 0, 100}));
}

TEST_F(PFTest, DeepSummedAreaTable)
{
	auto world = std::make_unique<PF_TWorldX<PF_Pixel16>>(2, 2);
	for (int32_t y = 0; y < 2; ++y)
		for (int32_t x = 0; x < 2; ++x)
			world->At(x, y) = PF_Pixel16{32768, 32768, 100, 0};
	PF_SummedAreaTable table(world.get());
	PF_Pixel16 out{};
	// The 2 x 4 rectangle is half outside the 2 x 2 world, so alpha halves to 16384 while the
	// colours stay.
	ASSERT_EQ(table.SampleDraft(0, 0, 2, 4, &out), 0);
	EXPECT_EQ(out, (PF_Pixel16{16384, 32768, 100, 0}));
	ASSERT_EQ(table.SampleAA(0.0, 0.0, 2.0, 2.0, &out), 0);
	EXPECT_EQ(out, (PF_Pixel16{32768, 32768, 100, 0}));
}

TEST_F(PFTest, SummedAreaTableRefusesWhatItCannotBuildOrSample)
{
	auto floats = std::unique_ptr<PF_TWorld>(PF_TWorld::New(2, 2, 32));
	try {
		PF_SummedAreaTable table(floats.get());
		ADD_FAILURE() << "a float world is not summed";
	} catch (const PF_Exception &e) {
		// A 32-bit float world cannot be summed.
		EXPECT_EQ(e.code, PF_Err_BadCallbackParam);
	}
	try {
		PF_SummedAreaTable table(nullptr);
		ADD_FAILURE() << "no world";
	} catch (const PF_Exception &e) {
		EXPECT_EQ(e.code, PF_Err_InvalidParam);
	}
	const PF_PixelFloat entry{};
	PF_Pixel8 out{1, 1, 1, 1};
	// The free functions return InvalidParam for null entries, a negative first argument, a null
	// output or a NaN edge; with null entries the output is also cleared to zero.
	EXPECT_EQ(PF_SummedAreaTable_SampleDraft(1, 1, nullptr, 0, 0, 1, 1, &out), PF_Err_InvalidParam);
	EXPECT_EQ(out, (PF_Pixel8{0, 0, 0, 0}));
	EXPECT_EQ(PF_SummedAreaTable_SampleDraft(-1, 1, &entry, 0, 0, 1, 1, &out), PF_Err_InvalidParam);
	EXPECT_EQ(PF_SummedAreaTable_SampleAA(1, 1, &entry, 0, 0, 1, 1, nullptr), PF_Err_InvalidParam);
	EXPECT_EQ(PF_SummedAreaTable_SampleAA(1, 1, &entry, NAN, 0, 1, 1, &out), PF_Err_InvalidParam);
}

/* ---- halving ------------------------------------------------------------------------------------------ */

TEST_F(PFTest, BoxHalvingOfPairs)
{
	auto src = World8(2, 1, PF_Pixel8{255, 200, 50, 9});
	src->At(1, 0) = PF_Pixel8{0, 77, 77, 77};
	/* the height halves from 1 only with the flag: the lone row keeps half its alpha */
	std::unique_ptr<PF_TWorld> half(PF_NewBoxFilteredDecimateByTwo(src.get(), 1));
	// With the flag a 2 x 1 world halves to 1 x 1 rather than to zero height.
	ASSERT_EQ(half->world.width, 1);
	ASSERT_EQ(half->world.height, 1);
	/* alphas 255 and 0: alpha 127, colour fcd[127][c0 >> 1] (200 gives 201, 9 gives 8); then the lone row halves
	 * alpha again */
	EXPECT_EQ(static_cast<PF_TWorldX<PF_Pixel8> *>(half.get())->At(0, 0), (PF_Pixel8{63, 201, 50, 8}));

	auto equal = World8(4, 2, PF_Pixel8{100, 10, 21, 30});
	equal->At(1, 0) = PF_Pixel8{100, 11, 22, 31};
	PF_TWorldX<PF_Pixel8> out(2, 1);
	// Without the flag, 4 x 2 halves to 2 x 1; the destination must already have that size.
	PF_BoxFilteredDecimateByTwo(equal.get(), 0, &out);
	EXPECT_EQ(out.At(0, 0), (PF_Pixel8{100, 10, 21, 30})) << "equal alphas: colours (c0 + c1) >> 1";
}

TEST_F(PFTest, DeepBoxHalvingDividesOutByTheAverageAlpha)
{
	auto src = std::make_unique<PF_TWorldX<PF_Pixel16>>(2, 2);
	for (int32_t y = 0; y < 2; ++y) {
		src->At(0, y) = PF_Pixel16{32768, 20000, 0, 32768};
		src->At(1, y) = PF_Pixel16{16384, 0, 10000, 32768};
	}
	std::unique_ptr<PF_TWorld> half(PF_NewBoxFilteredDecimateByTwo(src.get(), 0));
	/* alpha 24576; red (20000 + 0) / 2 = 10000 over 24576; green (0 + 5000) / 2 = 2500 */
	EXPECT_EQ(static_cast<PF_TWorldX<PF_Pixel16> *>(half.get())->At(0, 0),
	          (PF_Pixel16{24576, 13333, 3333, 32768}));
}

TEST_F(PFTest, HalvingSizesFollowTheFlag)
{
	auto src = World8(5, 3, kBlue);
	for (int32_t flag : {0, 1}) {
		// Both filters must give the same sizes and edge alphas.
		for (auto make : {PF_NewBoxFilteredDecimateByTwo, PF_NewGaussFilteredDecimateByTwo}) {
			std::unique_ptr<PF_TWorld> half(make(src.get(), flag));
			// Without the flag sizes round down (5 x 3 to 2 x 1); with it they round up (to 3 x
			// 2).
			EXPECT_EQ(half->world.width, flag ? 3 : 2);
			EXPECT_EQ(half->world.height, flag ? 2 : 1);
			auto *pixels = static_cast<PF_TWorldX<PF_Pixel8> *>(half.get());
			EXPECT_EQ(pixels->At(0, 0), kBlue);
			if (flag) {
				EXPECT_EQ(pixels->At(2, 0), (PF_Pixel8{127, 10, 20, 200})) << "the lone column";
				// A lone column halves alpha to 127, and the lone corner halves it twice, to 63.
				EXPECT_EQ(pixels->At(2, 1), (PF_Pixel8{63, 10, 20, 200})) << "lone column and row";
			}
		}
	}
}

TEST_F(PFTest, GaussHalvingWeighsSixTapsAroundEachPair)
{
	auto src = World8(8, 2, PF_Pixel8{255, 0, 0, 0});
	src->At(4, 0) = src->At(4, 1) = PF_Pixel8{255, 200, 0, 0};
	std::unique_ptr<PF_TWorld> half(PF_NewGaussFilteredDecimateByTwo(src.get(), 0));
	auto *pixels = static_cast<PF_TWorldX<PF_Pixel8> *>(half.get());
	/* pixel 4 is tap 2k + 2 of output 1 (0.15), tap 2k of output 2 (0.325), tap 2k - 2 of output 3
	 * (0.025, renormalised over 0.85 at the row end) */
	EXPECT_EQ(pixels->At(0, 0).red, 0);
	// 200 * 0.15 = 30, 200 * 0.325 = 65, and 200 * 0.025 / 0.85 is about 5.9, which rounds to 6;
	// output 0 lies beyond pixel 4's reach.
	EXPECT_EQ(pixels->At(1, 0).red, 30);
	EXPECT_EQ(pixels->At(2, 0).red, 65);
	EXPECT_EQ(pixels->At(3, 0).red, 6);
	EXPECT_EQ(pixels->At(2, 0).alpha, 255);
}

TEST_F(PFTest, HalvingRefusesMixedDepthsAndWrongSizes)
{
	auto src = World8(4, 4, kBlue);
	PF_TWorldX<PF_Pixel16> deep(2, 2);
	PF_TWorldX<PF_Pixel8> wrong(3, 2);
	const struct {
		const PF_TWorld *src;
		PF_TWorld *dst;
		ErrCode code;
	} cases[] = {{src.get(), &deep, PF_Err_BadCallbackParam},
	             {src.get(), &wrong, PF_Err_InvalidParam},
	             {nullptr, &wrong, PF_Err_InvalidParam},
	             {src.get(), nullptr, PF_Err_InvalidParam}};
	for (const auto &c : cases) {
		for (auto halve : {PF_BoxFilteredDecimateByTwo, PF_GaussFilteredDecimateByTwo}) {
			try {
				halve(c.src, 0, c.dst);
				ADD_FAILURE() << "accepted";
			} catch (const PF_Exception &e) {
				EXPECT_EQ(e.code, c.code);
			}
		}
	}
	auto one = World8(1, 1, kBlue);
	try {
		// Without the flag 1 x 1 would halve to 0 x 0, which is refused.
		std::unique_ptr<PF_TWorld> none(PF_NewBoxFilteredDecimateByTwo(one.get(), 0));
		ADD_FAILURE() << "a 1 x 1 world has no half without the flag";
	} catch (const PF_Exception &e) {
		EXPECT_EQ(e.code, PF_Err_InvalidParam);
	}
}

} // namespace
