/*
 * Tests the pixel samplers: nearest, straight and premultiplied bilinear, their no-clip,
 * translate, batch and four-pixel forms, the coverage-reporting plus forms, and area sampling.
 * Small helpers fill worlds with known pixels, build a sampling context over a world, and wrap
 * every 8-bit sampler in one signature so that a single test can loop over all of them. The
 * expected values are worked by hand from 16.16 positions, alpha-weighted averages and
 * round-half-up or round-half-even results. Other tests check edge reach, independence from the
 * floating-point rounding mode, the 15-bit deep scale, and how bad contexts are refused.
 */
#include "PF_TestSupport.h"

#include <cfenv>
#include <functional>

#include "PF_Sample.h"

namespace {

using pf_test::PFTest;
using pf_test::TestWorld;

// 16.16 fixed point: kOne is one pixel and kHalf is half a pixel, so 3 * kOne + kHalf is x = 3.5.
constexpr M_Fixed kOne = 0x10000;
constexpr M_Fixed kHalf = 0x8000;

// Channels are listed as alpha, red, green, blue, so kRed is opaque red and kClear is transparent
// black.
constexpr PF_Pixel8 kRed{255, 255, 0, 0};
constexpr PF_Pixel8 kClear{0, 0, 0, 0};

// The cast truncates toward zero. Every value passed here is a multiple of 1/16, so the result is
// exact: Fix(-2.25) = -147456.
M_Fixed Fix(double v)
{
	return static_cast<M_Fixed>(v * kOne);
}

// The context keeps the world's address, so the world must outlive it. The radii matter only to
// area sampling, and zero radii give the smallest footprint.
PF_SampPB Context(const PF_LayerDef &world, M_Fixed xRadius = 0, M_Fixed yRadius = 0)
{
	return PF_SampPB{xRadius, yRadius, 0, &world};
}

/* A 4 x 3 world whose pixel (x, y) has distinct, opaque-but-varied channels. */
PF_Pixel8 Distinct(int32_t x, int32_t y)
{
	// The largest values are red 210, green 63, blue 67 and alpha 56, so nothing wraps. Alpha is
	// at least 50, so straight sampling at an exact pixel gives back the colour unchanged.
	return PF_Pixel8{static_cast<uint8_t>(100 + 40 * y + 10 * x), static_cast<uint8_t>(20 * x + 3),
	                 static_cast<uint8_t>(30 * y + 7), static_cast<uint8_t>(50 + x * y)};
}

using Sampler8 = std::function<ErrCode(M_Fixed, M_Fixed, const PF_SampPB *, PF_Pixel8 *)>;

// A label for failure messages, paired with a sampler taking (x, y, context, output).
struct NamedSampler {
	const char *name;
	Sampler8 sample;
};

// Each lambda passes a null first argument. The batch form samples one pixel, and the plus form
// gets a null coverage pointer, so every entry writes exactly one pixel.
std::vector<NamedSampler> AllSamplers8()
{
	return {
		{"nearest", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) { return PF_NNSample(nullptr, x, y, c, d); }},
		{"straight", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) {
			 return PF_SubpixelSample_Straight(nullptr, x, y, c, d);
		 }},
		{"premul", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) {
			 return PF_SubpixelSample_Premul(nullptr, x, y, c, d);
		 }},
		{"noclip", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) {
			 return PF_SubpixelSampleNoClip_Straight(nullptr, x, y, c, d);
		 }},
		{"translate", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) {
			 return PF_SubpixelSampleTranslateNoClip_Straight(nullptr, x, y, c, d);
		 }},
		{"batch", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) {
			 return PF_SubpixelBatchSampleTranslateNoClip_Straight(nullptr, x, y, c, 1, d);
		 }},
		{"plus", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) {
			 return PF_SubpixelSamplePlus_Straight(nullptr, x, y, c, d, nullptr);
		 }},
		{"area", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) { return PF_AreaSample_Straight(nullptr, x, y, c, d); }},
		{"area premul", [](M_Fixed x, M_Fixed y, const PF_SampPB *c, PF_Pixel8 *d) {
			 return PF_AreaSample_Premul(nullptr, x, y, c, d);
		 }},
	};
}

// At whole-pixel positions every sampler, bilinear and area included, must return the stored pixel
// exactly, and a whole pixel off any edge must return transparent black.
TEST_F(PFTest, EverySamplerReturnsAPixelOnItsPositionAndTransparentOutside)
{
	TestWorld<PF_Pixel8> w(4, 3);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 4; ++x)
			w.At(x, y) = Distinct(x, y);
	const PF_SampPB context = Context(w.world);
	for (const NamedSampler &s : AllSamplers8()) {
		for (int32_t y = 0; y < 3; ++y) {
			for (int32_t x = 0; x < 4; ++x) {
				// The non-zero start shows whether the sampler wrote the output at all.
				PF_Pixel8 out{1, 1, 1, 1};
				ASSERT_EQ(s.sample(x * kOne, y * kOne, &context, &out), 0) << s.name;
				EXPECT_EQ(out, Distinct(x, y)) << s.name << " at " << x << ", " << y;
			}
		}
		// One pixel past each edge, plus a point far off in both axes.
		const M_Fixed outside[][2] = {{-kOne, 0}, {4 * kOne, 0}, {0, 3 * kOne}, {0, -kOne}, {-5 * kOne, -7 * kOne}};
		for (const auto &p : outside) {
			PF_Pixel8 out{1, 1, 1, 1};
			ASSERT_EQ(s.sample(p[0], p[1], &context, &out), 0);
			EXPECT_EQ(out, kClear) << s.name << " at " << p[0] << ", " << p[1];
		}
	}
}

// Nearest picks pixel floor(x + 0.5): kHalf - 1 stays on pixel 0 and kHalf moves to pixel 1.
// -kHalf still maps to pixel 0, while -kHalf - 1 maps to -1, which is outside. INT32_MAX and
// INT32_MIN must come out transparent rather than wrapping into the world.
TEST_F(PFTest, NearestSamplingRoundsHalvesUpToTheNextPixel)
{
	TestWorld<PF_Pixel8> w(2, 1);
	w.At(0, 0) = PF_Pixel8{255, 1, 1, 1};
	w.At(1, 0) = PF_Pixel8{255, 2, 2, 2};
	const PF_SampPB context = Context(w.world);
	const struct {
		M_Fixed x;
		uint8_t red; /* 0: transparent */
	} cases[] = {{kHalf - 1, 1}, {kHalf, 2}, {-kHalf, 1}, {-kHalf - 1, 0}, {kOne + kHalf - 1, 2}, {kOne + kHalf, 0},
	             {INT32_MAX, 0}, {INT32_MIN, 0}};
	for (const auto &c : cases) {
		PF_Pixel8 out{};
		ASSERT_EQ(PF_NNSample(nullptr, c.x, 0, &context, &out), 0);
		EXPECT_EQ(out.red, c.red) << c.x;
	}
}

// Colour is averaged with each pixel's alpha as its weight. At (0.5, 0.5) the alphas 255, 0, 255
// and 255 give 765 / 4 = 191.25, which becomes 191. Red is (255 + 0 + 253) / 3 = 169.3, which
// becomes 169, because the transparent green pixel adds no weight.
TEST_F(PFTest, StraightBilinearWeighsColourByAlpha)
{
	TestWorld<PF_Pixel8> w(2, 2);
	w.At(0, 0) = kRed;
	w.At(1, 0) = PF_Pixel8{0, 0, 255, 0}; /* transparent, green colour that must not show */
	w.At(0, 1) = PF_Pixel8{255, 0, 0, 0};
	w.At(1, 1) = PF_Pixel8{255, 253, 0, 0};
	const PF_SampPB context = Context(w.world);
	const struct {
		M_Fixed x, y;
		PF_Pixel8 expected;
	} cases[] = {
		/* halfway between opaque red and transparent: alpha 127.5 rounds to 128, colour stays red */
		{kHalf, 0, PF_Pixel8{128, 255, 0, 0}},
		/* equal alphas: plain weighted colours, 253 / 2 = 126.5 rounds to even */
		{kHalf, kOne, PF_Pixel8{255, 126, 0, 0}},
		{kHalf / 2, kOne, PF_Pixel8{255, 63, 0, 0}},
		/* past the right edge: the world's own pixel against a transparent neighbour */
		{kOne + kHalf, kOne, PF_Pixel8{128, 253, 0, 0}},
		/* the four pixels equally: alpha (255 * 3) / 4, colour alpha-weighted over the three */
		{kHalf, kHalf, PF_Pixel8{191, 169, 0, 0}},
	};
	for (const auto &c : cases) {
		PF_Pixel8 out{};
		ASSERT_EQ(PF_SubpixelSample_Straight(nullptr, c.x, c.y, &context, &out), 0);
		EXPECT_EQ(out, c.expected) << c.x << ", " << c.y;
	}
}

// Pixel 0 has red 0 and pixel 1 has red 253, so their midpoint is 126.5. That must become 126
// (round half to even) under every rounding mode, and the sampler must leave the caller's mode as
// it found it.
TEST_F(PFTest, BilinearRoundingDoesNotFollowTheCallersRoundingMode)
{
	TestWorld<PF_Pixel8> w(2, 1);
	w.At(0, 0) = PF_Pixel8{255, 0, 0, 0};
	w.At(1, 0) = PF_Pixel8{255, 253, 0, 0};
	const PF_SampPB context = Context(w.world);
	const int saved = std::fegetround();
	for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
		std::fesetround(mode);
		PF_Pixel8 out{};
		const ErrCode err = PF_SubpixelSample_Straight(nullptr, kHalf, 0, &context, &out);
		const int after = std::fegetround();
		// The mode is restored before any assertion, so a failing ASSERT cannot carry a changed
		// mode into later tests.
		std::fesetround(saved);
		ASSERT_EQ(err, 0);
		EXPECT_EQ(out.red, 126) << mode;
		EXPECT_EQ(after, mode) << "the caller's mode is kept";
	}
}

// Every alpha is zero, but the colours are not, and one red differs. The output must still be all
// zeros, not a colour divided by a zero weight.
TEST_F(PFTest, EqualZeroAlphasSampleTransparentBlack)
{
	TestWorld<PF_Pixel8> w(2, 2);
	w.FillAll(PF_Pixel8{0, 200, 100, 50});
	w.At(1, 1).red = 10;
	const PF_SampPB context = Context(w.world);
	PF_Pixel8 out{1, 1, 1, 1};
	ASSERT_EQ(PF_SubpixelSample_Straight(nullptr, kHalf, kHalf, &context, &out), 0);
	EXPECT_EQ(out, kClear);
}

// TestWorld fills with zeros, so the left column is transparent black.
TEST_F(PFTest, OpaqueNeighboursWithoutWeightGiveTransparentBlack)
{
	/* fx = 0: only the left column weighs, and it is transparent. */
	TestWorld<PF_Pixel8> w(2, 2);
	w.At(1, 0) = kRed;
	w.At(1, 1) = kRed;
	const PF_SampPB context = Context(w.world);
	PF_Pixel8 out{1, 1, 1, 1};
	ASSERT_EQ(PF_SubpixelSample_Straight(nullptr, 0, kHalf, &context, &out), 0);
	EXPECT_EQ(out, kClear);
}

// Premultiplied mixing halves red along with alpha, 127.5 up to 128, unlike the straight form,
// which keeps red at 255.
TEST_F(PFTest, PremultipliedBilinearMixesEveryChannelAlike)
{
	TestWorld<PF_Pixel8> w(2, 1);
	w.At(0, 0) = PF_Pixel8{255, 255, 0, 0};
	const PF_SampPB context = Context(w.world);
	PF_Pixel8 out{};
	ASSERT_EQ(PF_SubpixelSample_Premul(nullptr, kHalf, 0, &context, &out), 0);
	EXPECT_EQ(out, (PF_Pixel8{128, 128, 0, 0}));
}

// Deep channels run from 0 to 32768. Halfway toward a transparent pixel, alpha 32768 becomes
// 16384, while red 32768 and blue 16384 keep their straight values. A position of kHalf - 1 still
// picks pixel 0 for nearest, and the coverage is a full kOne because the whole footprint lies
// inside.
TEST_F(PFTest, DeepBilinearWorksOnTheFifteenBitScale)
{
	TestWorld<PF_Pixel16> w(2, 1);
	w.At(0, 0) = PF_Pixel16{32768, 32768, 0, 16384};
	const PF_SampPB context = Context(w.world);
	PF_Pixel16 out{};
	ASSERT_EQ(PF_SubpixelSample_Straight16(nullptr, kHalf, 0, &context, &out), 0);
	EXPECT_EQ(out, (PF_Pixel16{16384, 32768, 0, 16384}));
	ASSERT_EQ(PF_SubpixelSampleNoClip_Straight16(nullptr, kHalf, 0, &context, &out), 0);
	EXPECT_EQ(out, (PF_Pixel16{16384, 32768, 0, 16384}));
	ASSERT_EQ(PF_NNSample16(nullptr, kHalf - 1, 0, &context, &out), 0);
	EXPECT_EQ(out, (PF_Pixel16{32768, 32768, 0, 16384}));
	M_Fixed coverage = -1;
	ASSERT_EQ(PF_SubpixelSamplePlus_Straight16(nullptr, kHalf, 0, &context, &out, &coverage), 0);
	EXPECT_EQ(coverage, kOne);
}

TEST_F(PFTest, BatchAndFourPixelFormsMatchSingleSamplesAcrossTheEdges)
{
	TestWorld<PF_Pixel8> w(4, 3);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 4; ++x)
			w.At(x, y) = Distinct(x, y);
	const PF_SampPB context = Context(w.world);
	for (M_Fixed x : {Fix(-2.25), Fix(0.5), Fix(1.75), Fix(3.0)}) {
		for (M_Fixed y : {Fix(-0.5), Fix(0.0), Fix(1.25), Fix(2.5)}) {
			PF_Pixel8 batch[6], four[4], translate4[4];
			ASSERT_EQ(PF_SubpixelBatchSampleTranslateNoClip_Straight(nullptr, x, y, &context, 6, batch), 0);
			ASSERT_EQ(PF_SubpixelSampleNoClip_Straight_4(nullptr, x, y, &context, four), 0);
			ASSERT_EQ(PF_SubpixelSampleTranslateNoClip_Straight_4(nullptr, x, y, &context, translate4), 0);
			for (int32_t k = 0; k < 6; ++k) {
				PF_Pixel8 single{};
				ASSERT_EQ(PF_SubpixelSample_Straight(nullptr, x + k * kOne, y, &context, &single), 0);
				EXPECT_EQ(batch[k], single) << x << ", " << y << " + " << k;
				if (k < 4) {
					EXPECT_EQ(four[k], single);
					EXPECT_EQ(translate4[k], single);
				}
			}
		}
	}
	// A count of zero must return success without touching the output.
	PF_Pixel8 untouched{7, 7, 7, 7};
	EXPECT_EQ(PF_SubpixelBatchSampleTranslateNoClip_Straight(nullptr, 0, 0, &context, 0, &untouched), 0);
	EXPECT_EQ(untouched, (PF_Pixel8{7, 7, 7, 7}));
}

// Five steps from x = -0.75 cross a 3-wide world, from partly outside on the left to outside on
// the right.
TEST_F(PFTest, DeepBatchMatchesSingleSamples)
{
	TestWorld<PF_Pixel16> w(3, 2);
	w.At(0, 0) = PF_Pixel16{32768, 100, 200, 300};
	w.At(2, 1) = PF_Pixel16{16384, 32768, 0, 7};
	const PF_SampPB context = Context(w.world);
	PF_Pixel16 batch[5];
	ASSERT_EQ(PF_SubpixelBatchSampleTranslateNoClip_Straight16(nullptr, Fix(-0.75), Fix(0.5), &context, 5, batch), 0);
	for (int32_t k = 0; k < 5; ++k) {
		PF_Pixel16 single{};
		ASSERT_EQ(PF_SubpixelSampleTranslateNoClip_Straight16(nullptr, Fix(-0.75) + k * kOne, Fix(0.5), &context, &single),
		          0);
		EXPECT_EQ(batch[k], single) << k;
	}
}

// Coverage is the share of the bilinear footprint inside the world. At x = 1.5 half of it lies
// past the right edge, which gives kHalf, and at (1.5, 1.5) a quarter lies inside, which gives
// kOne / 4. The pixel itself must match the plain sampler.
TEST_F(PFTest, PlusFormsReportTheShareInsideTheWorld)
{
	TestWorld<PF_Pixel8> w(2, 2);
	w.FillAll(kRed);
	const PF_SampPB context = Context(w.world);
	const struct {
		M_Fixed x, y, coverage;
	} cases[] = {{0, 0, kOne},         {kHalf, kHalf, kOne}, {kOne + kHalf, 0, kHalf}, {kOne + kHalf, kOne + kHalf, kOne / 4},
	             {-kHalf, 0, kHalf},   {5 * kOne, 0, 0},     {-kOne, -kOne, 0}};
	for (const auto &c : cases) {
		PF_Pixel8 out{};
		M_Fixed coverage = -1;
		ASSERT_EQ(PF_SubpixelSamplePlus_Straight(nullptr, c.x, c.y, &context, &out, &coverage), 0);
		EXPECT_EQ(coverage, c.coverage) << c.x << ", " << c.y;
		PF_Pixel8 plain{};
		ASSERT_EQ(PF_SubpixelSample_Straight(nullptr, c.x, c.y, &context, &plain), 0);
		EXPECT_EQ(out, plain);
	}
}

// With radius 1.5 the footprint is 3 x 3. Centred on (3, 3), only 4 of its 9 pixels lie inside,
// and one of those is transparent. Straight alpha is 3 * 255 / 9 = 85, and the colour comes from
// the three opaque pixels. Premultiplied red is (3 * 40 + 255) / 9 = 41.7, which becomes 42.
TEST_F(PFTest, AreaSamplingAveragesTheFootprint)
{
	TestWorld<PF_Pixel8> w(4, 4);
	w.FillAll(PF_Pixel8{255, 40, 80, 120});
	w.At(3, 3) = PF_Pixel8{0, 255, 255, 255};
	const PF_SampPB three = Context(w.world, Fix(1.5), Fix(1.5));
	PF_Pixel8 out{};
	/* a 3 x 3 footprint inside a flat area gives the flat colour */
	ASSERT_EQ(PF_AreaSample_Straight(nullptr, kOne, kOne, &three, &out), 0);
	EXPECT_EQ(out, (PF_Pixel8{255, 40, 80, 120}));
	/* centred on the corner pixel: 4 of 9 pixels inside, one of them transparent */
	ASSERT_EQ(PF_AreaSample_Straight(nullptr, 3 * kOne, 3 * kOne, &three, &out), 0);
	EXPECT_EQ(out, (PF_Pixel8{85, 40, 80, 120}));
	/* premultiplied: every channel averaged over the 9 */
	ASSERT_EQ(PF_AreaSample_Premul(nullptr, 3 * kOne, 3 * kOne, &three, &out), 0);
	EXPECT_EQ(out, (PF_Pixel8{85, 42, 55, 68}));
	/* a footprint half outside the world halves alpha and keeps the colour */
	const PF_SampPB wide = Context(w.world, Fix(1.0), Fix(0.5));
	// With radius 1 across, the footprint runs from x = -1.5 to 0.5, half of it outside, so alpha
	// is 127.5, which becomes 128.
	ASSERT_EQ(PF_AreaSample_Straight(nullptr, -kHalf, kOne, &wide, &out), 0);
	EXPECT_EQ(out, (PF_Pixel8{128, 40, 80, 120}));
}

TEST_F(PFTest, SmallestAreaFootprintWeighsLikeBilinear)
{
	TestWorld<PF_Pixel8> w(4, 3);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 4; ++x)
			w.At(x, y) = Distinct(x, y);
	w.At(2, 1).alpha = 0;
	const PF_SampPB context = Context(w.world);
	for (M_Fixed x : {Fix(0.25), Fix(1.5), Fix(2.875), Fix(3.5)}) {
		for (M_Fixed y : {Fix(0.5), Fix(1.125), Fix(-0.25)}) {
			PF_Pixel8 area{}, bilinear{};
			ASSERT_EQ(PF_AreaSample_Straight(nullptr, x, y, &context, &area), 0);
			ASSERT_EQ(PF_SubpixelSample_Straight(nullptr, x, y, &context, &bilinear), 0);
			EXPECT_NEAR(area.alpha, bilinear.alpha, 1) << x << ", " << y;
			EXPECT_NEAR(area.red, bilinear.red, 1);
			EXPECT_NEAR(area.green, bilinear.green, 1);
			EXPECT_NEAR(area.blue, bilinear.blue, 1);
		}
	}
}

// Deep counterpart of the half-outside area case: alpha 32768 becomes 16384 and red stays at
// 32768.
TEST_F(PFTest, DeepAreaSampling)
{
	TestWorld<PF_Pixel16> w(2, 1);
	w.At(0, 0) = PF_Pixel16{32768, 32768, 0, 0};
	const PF_SampPB context = Context(w.world, Fix(1.0), Fix(0.5));
	PF_Pixel16 out{};
	ASSERT_EQ(PF_AreaSample_Straight16(nullptr, kHalf, 0, &context, &out), 0);
	EXPECT_EQ(out, (PF_Pixel16{16384, 32768, 0, 0}));
}

// Only the fractions count: x = 7.25 gives fx = 0.25, and y = -0.25 floors to -1, which gives fy =
// 0.75. The weights in order are (1 - fx)(1 - fy) = 0.1875, fx(1 - fy) = 0.0625, (1 - fx)fy =
// 0.5625 and fx * fy = 0.1875.
TEST_F(PFTest, ComputeWeightUsesTheFractions)
{
	double weights[4] = {};
	ASSERT_EQ(PF_SubpixelSampleComputeWeight(7 * kOne + 0x4000, -kOne + 0xC000, weights), 0);
	EXPECT_DOUBLE_EQ(weights[0], 0.1875);
	EXPECT_DOUBLE_EQ(weights[1], 0.0625);
	EXPECT_DOUBLE_EQ(weights[2], 0.5625);
	EXPECT_DOUBLE_EQ(weights[3], 0.1875);
	// A null output array must be refused with a logged message.
	EXPECT_EQ(PF_SubpixelSampleComputeWeight(0, 0, nullptr), PF_Err_InvalidParam);
	EXPECT_NE(messages.LastLogged().find("invalid parameter"), std::string::npos);
}

// A deep world given to an 8-bit sampler, a world with null data, and a null world must each fail
// with PF_Err_InvalidParam. Each must also clear the output to transparent black and log exactly
// one message.
TEST_F(PFTest, BadSamplingContextsAreRefused)
{
	TestWorld<PF_Pixel8> w8(2, 2);
	TestWorld<PF_Pixel16> w16(2, 2);
	w8.FillAll(kRed);
	PF_LayerDef damaged = w8.world;
	damaged.data = nullptr;
	const PF_SampPB contexts[] = {Context(w16.world), Context(damaged), PF_SampPB{0, 0, 0, nullptr}};
	for (const NamedSampler &s : AllSamplers8()) {
		for (const PF_SampPB &context : contexts) {
			PF_Pixel8 out{1, 1, 1, 1};
			messages.Clear();
			EXPECT_EQ(s.sample(0, 0, &context, &out), PF_Err_InvalidParam) << s.name;
			EXPECT_EQ(out, kClear) << s.name;
			EXPECT_EQ(messages.logged.size(), 1u) << s.name;
		}
		PF_Pixel8 out{1, 1, 1, 1};
		// A null context is refused, and the output is still cleared.
		EXPECT_EQ(s.sample(0, 0, nullptr, &out), PF_Err_InvalidParam) << s.name;
		EXPECT_EQ(out, kClear);
		const PF_SampPB good = Context(w8.world);
		// With a null output only the error code can be checked.
		EXPECT_EQ(s.sample(0, 0, &good, nullptr), PF_Err_InvalidParam) << s.name;
	}
	PF_Pixel16 deep{1, 1, 1, 1};
	const PF_SampPB eight = Context(w8.world);
	// The converse depth mismatch: an 8-bit world given to a deep sampler.
	EXPECT_EQ(PF_SubpixelSample_Straight16(nullptr, 0, 0, &eight, &deep), PF_Err_InvalidParam);
	EXPECT_EQ(deep, (PF_Pixel16{0, 0, 0, 0}));
	M_Fixed coverage = 5;
	// A plus form that fails with a null output still sets coverage to zero.
	EXPECT_EQ(PF_SubpixelSamplePlus_Straight(nullptr, 0, 0, &eight, nullptr, &coverage), PF_Err_InvalidParam);
	EXPECT_EQ(coverage, 0);
}

} // namespace
