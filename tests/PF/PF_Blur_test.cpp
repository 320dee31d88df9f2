/*
 * Exercises the blur family: building Gaussian kernels, general convolution of 8- and 16-bit
 * worlds, the fast blur in straight and premultiplied forms, and the one-line mask scans. Kernel
 * sizes its buffer from ceil(radius) and also feeds PF_Convolve in several tests, so the kernel
 * values pinned down early underpin the convolution numbers later. Each routine is also checked
 * for refusing bad input. The fast blur is further checked against its begin/end callback,
 * recorded through the static BeginEnd::current.
 */
#include "PF_TestSupport.h"

#include <cmath>

#include "PF_Blur.h"

namespace {

using pf_test::PFTest;
using pf_test::TestWorld;

// Sizes the buffer as the routine must fill it: r = ceil(radius) and side 2r + 1, with side
// entries for a 1D kernel, else side × side in rows. For example, radius 3.5 gives r 4, side 9 and
// 81 entries. The -1 fill exposes any entry left unwritten, and the reported width must equal
// side.
std::vector<int32_t> Kernel(double radius, int32_t flags, double multiplier = 1.0)
{
	const int32_t r = static_cast<int32_t>(std::ceil(radius));
	const int32_t side = 2 * r + 1;
	std::vector<int32_t> kernel((flags & PF_KernelFlag_1D) ? side : side * side, -1);
	int32_t width = 0;
	EXPECT_EQ(PF_GaussianKernel(nullptr, radius, flags, multiplier, &width, kernel.data()), 0);
	EXPECT_EQ(width, side);
	return kernel;
}

TEST(PFGaussianValue, FollowsTheBellAndVanishesBeyondOne)
{
	EXPECT_DOUBLE_EQ(PFp_GaussianValue(0.0), 1.0);
	EXPECT_NEAR(PFp_GaussianValue(1.0), 0.0002, 0.0001);
	EXPECT_NEAR(PFp_GaussianValue(0.5), 0.506126, 0.000001);
	EXPECT_EQ(PFp_GaussianValue(1.0001), 0.0);
	EXPECT_EQ(PFp_GaussianValue(-2.0), 0.0) << "the bell is even";
	EXPECT_DOUBLE_EQ(PFp_GaussianValue(-0.3), PFp_GaussianValue(0.3));
}

TEST_F(PFTest, GaussianKernelsOfSmallRadii)
{
	// Radius 0 gives the single entry 255 whatever the flags. Unnormalised kernels peak at 255 in
	// the centre; normalised ones are scaled so the entries sum to about 255 each, e.g. 192 + 380
	// + 192 = 764 against 3 × 255 = 765.
	EXPECT_EQ(Kernel(0.0, PF_KernelFlag_1D), std::vector<int32_t>{255});
	EXPECT_EQ(Kernel(0.0, 0), std::vector<int32_t>{255});
	EXPECT_EQ(Kernel(0.0, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED), std::vector<int32_t>{255});
	EXPECT_EQ(Kernel(1.0, PF_KernelFlag_1D), (std::vector<int32_t>{129, 255, 129}));
	EXPECT_EQ(Kernel(1.0, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED), (std::vector<int32_t>{192, 380, 192}));
	EXPECT_EQ(Kernel(1.0, 0), (std::vector<int32_t>{60, 129, 60, 129, 255, 129, 60, 129, 60}));
	/* a fractional radius rounds the width up and spreads over the unrounded radius */
	EXPECT_EQ(Kernel(0.5, PF_KernelFlag_1D), (std::vector<int32_t>{72, 255, 72}));
	// The multiplier scales the values: 0.5 takes the radius-1 row from 129, 255, 129 to 65, 128,
	// 65.
	EXPECT_EQ(Kernel(1.0, PF_KernelFlag_1D, 0.5), (std::vector<int32_t>{65, 128, 65}));
}

TEST_F(PFTest, GaussianKernelsAreSymmetricAndNormalisedToAverage255)
{
	for (double radius : {2.0, 3.5, 7.0, 12.25}) {
		const int32_t r = static_cast<int32_t>(std::ceil(radius)), side = 2 * r + 1;
		const std::vector<int32_t> row = Kernel(radius, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED);
		int64_t sum = 0;
		for (int32_t x = 0; x <= r; ++x)
			EXPECT_EQ(row[r - x], row[r + x]) << radius;
		for (int32_t v : row)
			sum += v;
		// Truncation costs each entry less than one, so the normalised sum must lie within side of
		// 255 × side.
		EXPECT_NEAR(static_cast<double>(sum), 255.0 * side, side) << radius;

		const std::vector<int32_t> square = Kernel(radius, 0);
		for (int32_t y = 0; y < side; ++y) {
			for (int32_t x = 0; x < side; ++x) {
				const int32_t v = square[y * side + x];
				EXPECT_EQ(v, square[y * side + (side - 1 - x)]);
				EXPECT_EQ(v, square[(side - 1 - y) * side + x]);
				// Comparing with the transposed entry checks that the square kernel is the same
				// along x and y, on top of both mirror symmetries.
				EXPECT_EQ(v, square[x * side + y]);
			}
		}
	}
}

TEST_F(PFTest, BadKernelArgumentsAreRefused)
{
	int32_t kernel[9] = {};
	int32_t width = 7;
	const struct {
		double radius, multiplier;
		bool withWidth, withKernel;
	} cases[] = {{-0.5, 1.0, true, true},  {NAN, 1.0, true, true},  {1e9, 1.0, true, true},
	             {1.0, NAN, true, true},   {1.0, INFINITY, true, true}, {1.0, 1.0, false, true},
	             {1.0, 1.0, true, false}};
	for (const auto &c : cases) {
		// Reset to 7 each time, so that a refusal is seen to zero the width whenever a width
		// pointer is given.
		width = 7;
		EXPECT_EQ(PF_GaussianKernel(nullptr, c.radius, 0, c.multiplier, c.withWidth ? &width : nullptr,
		                            c.withKernel ? kernel : nullptr),
		          PF_Err_InvalidParam);
		if (c.withWidth) {
			EXPECT_EQ(width, 0);
		}
	}
	EXPECT_NE(messages.LastLogged().find("invalid parameter"), std::string::npos);
	/* a zero multiplier leaves nothing to normalise */
	EXPECT_EQ(PF_GaussianKernel(nullptr, 1.0, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED, 0.0, &width, kernel), 0);
	// Success, with every entry 0 even though normalisation was asked for.
	EXPECT_EQ(kernel[0] | kernel[1] | kernel[2], 0);
}

// Opaque pixel, with fields in alpha, red, green, blue order, as the later tests read them.
constexpr PF_Pixel8 kFlat{255, 100, 150, 200};

TEST_F(PFTest, NormalisedConvolutionKeepsAFlatWorldAndFadesAtItsEdges)
{
	// For each radius and both directions, three checks on a 9 × 9 flat world. Its centre is
	// unchanged. Its first pixel fades because taps outside add nothing. The pixel r in from the
	// edge, whose taps all fall inside, comes out exact.
	for (double radius : {1.0, 2.0, 3.0}) {
		const std::vector<int32_t> k = Kernel(radius, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED);
		const int32_t size = static_cast<int32_t>(k.size()), r = size / 2;
		for (int32_t flags : {int32_t{PF_ConvFlag_1D}, int32_t{PF_ConvFlag_1D | PF_ConvFlag_VERTICAL}}) {
			TestWorld<PF_Pixel8> src(9, 9), dst(9, 9);
			src.FillAll(kFlat);
			ASSERT_EQ(PF_Convolve(nullptr, &src.world, nullptr, flags, size, k.data(), k.data(), k.data(), k.data(),
			                      &dst.world),
			          0);
			EXPECT_EQ(dst.At(4, 4), kFlat) << radius << " " << flags;
			const PF_Pixel8 edge = flags & PF_ConvFlag_VERTICAL ? dst.At(4, 0) : dst.At(0, 4);
			const PF_Pixel8 inner = flags & PF_ConvFlag_VERTICAL ? dst.At(0, r) : dst.At(r, 0);
			EXPECT_LT(edge.alpha, 255) << "taps outside the world count as transparent";
			EXPECT_EQ(inner, kFlat) << radius << " " << flags;
		}
	}
	/* radius 1: the edge keeps 192 + 380 of 765 */
	const std::vector<int32_t> k = Kernel(1.0, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED);
	TestWorld<PF_Pixel8> src(3, 1), dst(3, 1);
	src.FillAll(kFlat);
	ASSERT_EQ(PF_Convolve(nullptr, &src.world, nullptr, PF_ConvFlag_1D, 3, k.data(), k.data(), k.data(), k.data(),
	                      &dst.world),
	          0);
	// The edge weight of 572 out of 765 scales every channel alike: alpha 255 × 572 / 765 = 190.7
	// → 191, red 74.8 → 75, green 112.2 → 112, blue 149.5 → 150. Colour is not divided back by
	// alpha.
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{191, 75, 112, 150}));
}

// Kernels come in alpha, red, green, blue order. PF_ConvFlag_SUM_DIVISOR divides each channel by
// its own kernel's sum instead of the fixed divisor.
TEST_F(PFTest, ConvolutionWithSumDivisorsAndPerChannelKernels)
{
	TestWorld<PF_Pixel8> src(5, 5), dst(5, 5);
	src.At(2, 2) = PF_Pixel8{255, 255, 90, 9};
	const int32_t box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
	const int32_t identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
	const int32_t zero[9] = {};
	ASSERT_EQ(PF_Convolve(nullptr, &src.world, nullptr, PF_ConvFlag_SUM_DIVISOR, 3, box, identity, zero, box, &dst.world),
	          0);
	/* alpha and blue spread over 3 x 3 (255 / 9 = 28.3, 9 / 9 = 1); red only at its pixel; green's
	 * kernel sums to 0, counted as 1, and has no weight */
	EXPECT_EQ(dst.At(2, 2), (PF_Pixel8{28, 255, 0, 1}));
	// (1, 3) is a diagonal neighbour within the box's reach, so it gets the spread alpha and blue
	// but no red.
	EXPECT_EQ(dst.At(1, 3), (PF_Pixel8{28, 0, 0, 1}));
	// (0, 0) is two pixels away, beyond the reach of a 3 × 3 kernel.
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{0, 0, 0, 0}));
}

// sharpen sums to 1, so the results are raw weighted sums clamped to 0..255. At x 1 alpha is -0 +
// 0 - 200; at x 2 it is -0 + 600 - 201.
TEST_F(PFTest, NegativeKernelEntriesAreClampedAndHalvesRoundAwayFromZero)
{
	TestWorld<PF_Pixel8> src(4, 1), dst(4, 1);
	const uint8_t levels[4] = {0, 0, 200, 201};
	for (int32_t x = 0; x < 4; ++x)
		src.At(x, 0) = PF_Pixel8{levels[x], levels[x], 255, 0};
	const int32_t sharpen[3] = {-1, 3, -1};
	const int32_t half[3] = {0, 1, 1};
	ASSERT_EQ(PF_Convolve(nullptr, &src.world, nullptr, PF_ConvFlag_1D | PF_ConvFlag_SUM_DIVISOR, 3, sharpen, sharpen,
	                      sharpen, half, &dst.world),
	          0);
	EXPECT_EQ(dst.At(1, 0).alpha, 0) << "-200 clamps to 0";
	EXPECT_EQ(dst.At(2, 0).alpha, 255) << "399 clamps to 255";
	EXPECT_EQ(dst.At(0, 0).green, 255) << "765 - 255, the tap outside left out";
	TestWorld<PF_Pixel8> odd(2, 1), out(2, 1);
	odd.At(0, 0) = PF_Pixel8{1, 0, 0, 0};
	odd.At(1, 0) = PF_Pixel8{2, 0, 0, 0};
	// pair sums to 2 and gives weight 0 to the tap before the pixel. Pixel 0 therefore averages
	// itself and pixel 1, and its missing left tap has no effect.
	const int32_t pair[3] = {0, 1, 1};
	ASSERT_EQ(PF_Convolve(nullptr, &odd.world, nullptr, PF_ConvFlag_1D | PF_ConvFlag_SUM_DIVISOR, 3, pair, pair, pair,
	                      pair, &out.world),
	          0);
	EXPECT_EQ(out.At(0, 0).alpha, 2) << "(1 + 2) / 2 = 1.5 rounds up";
}

TEST_F(PFTest, ConvolutionWritesOnlyTheAreaAndWorksInPlace)
{
	const std::vector<int32_t> k = Kernel(2.0, 0);
	// dst starts as 0xEE bytes with one pixel of row padding, so any write outside the area or
	// into the padding shows.
	TestWorld<PF_Pixel8> src(6, 5), dst(6, 5, 1, 0xEE), apart(6, 5);
	for (int32_t y = 0; y < 5; ++y)
		for (int32_t x = 0; x < 6; ++x)
			src.At(x, y) = PF_Pixel8{static_cast<uint8_t>(40 * y + 10), static_cast<uint8_t>(30 * x), 77, 255};
	const M_Rect area{1, 2, 3, 9}; /* top, left, bottom, right (clipped to 6) */
	ASSERT_EQ(PF_Convolve(&area, &src.world, nullptr, 0, 5, k.data(), k.data(), k.data(), k.data(), &dst.world), 0);
	ASSERT_EQ(PF_Convolve(nullptr, &src.world, nullptr, 0, 5, k.data(), k.data(), k.data(), k.data(), &apart.world), 0);
	for (int32_t y = 0; y < 5; ++y) {
		for (int32_t x = 0; x < 6; ++x) {
			// Clipping right from 9 to width 6 leaves rows 1-2 and columns 2-5. Those must match
			// the full-world result, because their taps still read outside the area.
			const bool inside = y >= 1 && y < 3 && x >= 2;
			EXPECT_EQ(dst.At(x, y), (inside ? apart.At(x, y) : PF_Pixel8{0xEE, 0xEE, 0xEE, 0xEE})) << x << ", " << y;
		}
		EXPECT_EQ(dst.Pad(y), (PF_Pixel8{0xEE, 0xEE, 0xEE, 0xEE}));
	}
	// Source and destination are the same world. The result must equal the one written into a
	// separate world, so no pixel reads a neighbour that was already overwritten.
	ASSERT_EQ(PF_Convolve(nullptr, &src.world, nullptr, 0, 5, k.data(), k.data(), k.data(), k.data(), &src.world), 0);
	for (int32_t y = 0; y < 5; ++y)
		for (int32_t x = 0; x < 6; ++x)
			EXPECT_EQ(src.At(x, y), apart.At(x, y)) << "in place, " << x << ", " << y;
}

/* The fixed divisor is 255 per entry while a normalised kernel's entries sum to 255 per entry only
 * up to their truncation: the 16-bit scale shows that gain (here 1276 / 1275). */
TEST_F(PFTest, DeepConvolutionKeepsAFlatWorldUpToTheKernelsGain)
{
	const std::vector<int32_t> k = Kernel(2.0, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED);
	TestWorld<PF_Pixel16> src(9, 1), dst(9, 1);
	src.FillAll(PF_Pixel16{32768, 1000, 20000, 32768});
	ASSERT_EQ(PF_Convolve(nullptr, &src.world, nullptr, PF_ConvFlag_1D, 5, k.data(), k.data(), k.data(), k.data(),
	                      &dst.world),
	          0);
	// Gain 1276 / 1275: green 1000 → 1000.8 → 1001 and blue 20000 → 20015.7 → 20016. Alpha is held
	// at 32768, the 16-bit full value, instead of rising to about 32794.
	EXPECT_EQ(dst.At(4, 0), (PF_Pixel16{32768, 1001, 20016, 32768}));
	EXPECT_LT(dst.At(0, 0).alpha, 32768);
}

TEST_F(PFTest, BadConvolutionArgumentsWriteNothing)
{
	// dst is filled with 0xEE and checked after all the refusals, to show that none of them wrote
	// a pixel.
	TestWorld<PF_Pixel8> src(3, 3), dst(3, 3, 0, 0xEE);
	TestWorld<PF_Pixel16> deep(3, 3);
	src.FillAll(kFlat);
	const int32_t k[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
	const struct {
		const PF_LayerDef *src;
		int32_t size;
		const int32_t *kernel;
		bool nullDst;
	} cases[] = {{&src.world, 2, k, false}, {&src.world, 0, k, false},  {&src.world, -3, k, false},
	             {&src.world, 3, nullptr, false}, {nullptr, 3, k, false}, {&src.world, 3, k, true},
	             {&src.world, 2 * PF_MAX_KERNEL_RADIUS + 3, k, false}};
	// The cases are an even size, a zero and a negative size, no red kernel, no source, no
	// destination, and a size one step past the largest radius.
	for (const auto &c : cases) {
		EXPECT_EQ(PF_Convolve(nullptr, c.src, nullptr, 0, c.size, k, c.kernel, k, k, c.nullDst ? nullptr : &dst.world),
		          PF_Err_InvalidParam);
	}
	// Cleared so that LastLogged can only be the depth message.
	messages.Clear();
	// A depth mismatch gives VT_ErrBadParam, not PF_Err_InvalidParam.
	EXPECT_EQ(PF_Convolve(nullptr, &deep.world, nullptr, 0, 3, k, k, k, k, &dst.world), VT_ErrBadParam);
	EXPECT_NE(messages.LastLogged().find("PF_Convolve requires source and dst worlds to be same depth"),
	          std::string::npos);
	/* 16 bits of channel times 2^47 of kernel are the most the sums hold */
	std::vector<int32_t> big(265 * 265, INT32_MAX);
	// 265² × (2^31 - 1) ≈ 2^47.1 is past that bound, so the call is refused before writing
	// anything.
	EXPECT_EQ(PF_Convolve(nullptr, &src.world, nullptr, 0, 265, big.data(), big.data(), big.data(), big.data(),
	                      &dst.world),
	          PF_Err_InvalidParam);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 3; ++x)
			ASSERT_EQ(dst.At(x, y), (PF_Pixel8{0xEE, 0xEE, 0xEE, 0xEE})) << "nothing written";
	big.resize(45001);
	// 45001 × (2^31 - 1) ≈ 2^46.5 stays under the bound, so even this very long 1D kernel runs.
	EXPECT_EQ(PF_Convolve(nullptr, &src.world, nullptr, PF_ConvFlag_1D, 45001, big.data(), big.data(), big.data(),
	                      big.data(), &dst.world),
	          0);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 3; ++x)
			EXPECT_EQ(dst.At(x, y), (PF_Pixel8{255, 255, 255, 255})) << "huge kernels saturate without overflow";
}

/* ---- the fast blur -------------------------------------------------------------------------------- */

struct BeginEnd {
	// The arguments passed to the callback, in order: 1 for begin, 0 for end.
	std::vector<int32_t> calls;
	ErrCode beginAnswer = 0;
	ErrCode endAnswer = 0;
	// Call receives no pointer to its recorder, so each test points this at the active BeginEnd
	// first.
	static BeginEnd *current;
	static ErrCode Call(PF_ProgPtr, int32_t begin)
	{
		current->calls.push_back(begin);
		return begin ? current->beginAnswer : current->endAnswer;
	}
};
BeginEnd *BeginEnd::current = nullptr;

TEST_F(PFTest, FastBlurLeavesFlatAreasAndRadiusZeroAlone)
{
	for (bool premul : {false, true}) {
		TestWorld<PF_Pixel8> w(40, 30);
		w.FillAll(kFlat);
		w.At(0, 0) = PF_Pixel8{0, 9, 9, 9};
		auto blur = premul ? PF_FastBlur_Premul : PF_FastBlur_Straight;
		ASSERT_EQ(blur(nullptr, &w.world, 0.0, 0), 0);
		// Radius 0 leaves the world as it was; even the transparent corner pixel keeps its colour.
		EXPECT_EQ(w.At(0, 0), (PF_Pixel8{0, 9, 9, 9}));
		ASSERT_EQ(blur(nullptr, &w.world, 4.0, 0), 0);
		// At radius 4 the middle of a 40 × 30 flat world is unchanged while the edge column fades.
		EXPECT_EQ(w.At(20, 15), kFlat) << premul;
		EXPECT_LT(w.At(39, 15).alpha, 255) << "edges fade";
	}
	TestWorld<PF_Pixel16> deep(30, 30);
	deep.FillAll(PF_Pixel16{32768, 0, 12345, 32768});
	ASSERT_EQ(PF_FastBlur_Straight(nullptr, &deep.world, 3.0, 0), 0);
	EXPECT_EQ(deep.At(15, 15), (PF_Pixel16{32768, 0, 12345, 32768}));
}

TEST_F(PFTest, StraightFastBlurTakesNoColourFromTransparentPixels)
{
	TestWorld<PF_Pixel8> straight(20, 1), premul(20, 1);
	for (int32_t x = 0; x < 20; ++x) {
		// The left half is opaque kFlat; the right half is transparent, with green 255 hidden
		// under alpha 0.
		const PF_Pixel8 p = x < 10 ? kFlat : PF_Pixel8{0, 0, 255, 0};
		straight.At(x, 0) = p;
		premul.At(x, 0) = p;
	}
	ASSERT_EQ(PF_FastBlur_Straight(nullptr, &straight.world, 3.0, PF_BlurFlag_HORIZONTAL), 0);
	ASSERT_EQ(PF_FastBlur_Premul(nullptr, &premul.world, 3.0, PF_BlurFlag_HORIZONTAL), 0);
	for (int32_t x = 8; x < 13; ++x) {
		const PF_Pixel8 p = straight.At(x, 0);
		EXPECT_GT(p.alpha, 0) << x;
		EXPECT_LT(p.alpha, 255) << x;
		// Straight blurring weighs colour by alpha, so across the seam the colour stays kFlat's
		// while alpha ramps.
		EXPECT_EQ(p.red, 100) << x;
		EXPECT_EQ(p.green, 150) << x;
		EXPECT_EQ(p.blue, 200) << x;
		EXPECT_EQ(p.alpha, premul.At(x, 0).alpha) << "alpha is blurred alike";
	}
	EXPECT_GT(premul.At(12, 0).green, 150) << "the premultiplied form mixes the channels as they stand";
}

// Flags 0 blurs both ways, the same as naming both directions.
TEST_F(PFTest, FastBlurSpreadsSymmetricallyAlongTheChosenDirections)
{
	const struct {
		int32_t flags;
		bool spreadsX, spreadsY;
	} cases[] = {{0, true, true},
	             {PF_BlurFlag_HORIZONTAL | PF_BlurFlag_VERTICAL, true, true},
	             {PF_BlurFlag_HORIZONTAL, true, false},
	             {PF_BlurFlag_VERTICAL, false, true}};
	for (const auto &c : cases) {
		TestWorld<PF_Pixel8> w(21, 21);
		w.At(10, 10) = PF_Pixel8{255, 255, 255, 255};
		ASSERT_EQ(PF_FastBlur_Straight(nullptr, &w.world, 2.0, c.flags), 0);
		EXPECT_LT(w.At(10, 10).alpha, 255);
		EXPECT_EQ(w.At(11, 10).alpha > 0, c.spreadsX) << c.flags;
		EXPECT_EQ(w.At(10, 11).alpha > 0, c.spreadsY) << c.flags;
		// A single dot must spread the same distance each way from the centre.
		for (int32_t d = 1; d <= 10; ++d) {
			EXPECT_EQ(w.At(10 + d, 10), w.At(10 - d, 10)) << c.flags << " " << d;
			EXPECT_EQ(w.At(10, 10 + d), w.At(10, 10 - d)) << c.flags << " " << d;
		}
	}
}

TEST_F(PFTest, FastBlurIsBracketedByTheBeginEndCallback)
{
	BeginEnd be;
	BeginEnd::current = &be;
	// The callback is the first field of PF_UtilCallbacks, and in.utils is how the blur finds it.
	PF_UtilCallbacks utils{&BeginEnd::Call};
	PF_InData in{};
	in.utils = &utils;
	TestWorld<PF_Pixel8> w(5, 5);
	w.At(2, 2) = kFlat;
	ASSERT_EQ(PF_FastBlur_Straight(&in, &w.world, 1.0, 0), 0);
	// Called once with 1 before the blur and once with 0 after it.
	EXPECT_EQ(be.calls, (std::vector<int32_t>{1, 0}));
	EXPECT_LT(w.At(2, 2).alpha, 255);

	const PF_Pixel8 before = w.At(2, 2);
	be = BeginEnd{};
	be.beginAnswer = PF_Interrupt_Cancel;
	// Cancel from the begin call is returned at once, with no end call and no blur.
	EXPECT_EQ(PF_FastBlur_Premul(&in, &w.world, 1.0, 0), PF_Interrupt_Cancel);
	EXPECT_EQ(be.calls, (std::vector<int32_t>{1}));
	EXPECT_EQ(w.At(2, 2), before) << "nothing blurred";

	be = BeginEnd{};
	be.endAnswer = 77;
	// An error from the end call becomes the result of an otherwise successful blur.
	EXPECT_EQ(PF_FastBlur_Straight(&in, &w.world, 1.0, 0), 77);
	be = BeginEnd{};
	be.endAnswer = 77;
	// The missing world still gets both begin and end calls, but its own PF_Err_InvalidParam beats
	// the 77 returned by end.
	EXPECT_EQ(PF_FastBlur_Straight(&in, nullptr, 1.0, 0), PF_Err_InvalidParam) << "the first error wins";
	EXPECT_EQ(be.calls, (std::vector<int32_t>{1, 0}));
}

TEST_F(PFTest, BadFastBlurArguments)
{
	TestWorld<PF_Pixel8> w(3, 3);
	for (double radius : {-1.0, static_cast<double>(NAN), 1e6})
		EXPECT_EQ(PF_FastBlur_Straight(nullptr, &w.world, radius, 0), PF_Err_InvalidParam) << radius;
	EXPECT_EQ(PF_FastBlur_Premul(nullptr, nullptr, 1.0, 0), PF_Err_InvalidParam);
	// row_bytes 4 is less than one row of three 4-byte pixels, so the world is refused.
	PF_LayerDef damaged = w.world;
	damaged.row_bytes = 4;
	EXPECT_EQ(PF_FastBlur_Premul(nullptr, &damaged, 1.0, 0), PF_Err_InvalidParam);
}

/* ---- mask-buffer scans ------------------------------------------------------------------------------ */

std::vector<uint8_t> Scanned(ErrCode (*scan)(int32_t, uint8_t *, int32_t, int32_t, int32_t, int32_t, int32_t, M_Fixed),
                             std::vector<uint8_t> line, M_Fixed radius, int32_t start = 0, int32_t end = 1000)
{
	EXPECT_EQ(scan(0, line.data(), static_cast<int32_t>(line.size()), 1, 0, start, end, radius), 0);
	return line;
}

TEST_F(PFTest, BoxScanWeighsTheFractionalEndsIn255ths)
{
	const std::vector<uint8_t> dot = {0, 0, 255, 0, 0};
	// 0x10000 is radius 1: three taps of 255 / 3 = 85. 0x18000 is radius 1.5: the ±2 taps count
	// about half, for a total weight of about 4, giving 64 inside and 32 at the ends.
	EXPECT_EQ(Scanned(PF_BoxBlurUnoScan, dot, 0x10000), (std::vector<uint8_t>{0, 85, 85, 85, 0}));
	EXPECT_EQ(Scanned(PF_BoxBlurUnoScan, dot, 0x18000), (std::vector<uint8_t>{32, 64, 64, 64, 32}));
	// Zero and negative radii leave the line unchanged.
	EXPECT_EQ(Scanned(PF_BoxBlurUnoScan, dot, 0), dot);
	EXPECT_EQ(Scanned(PF_BoxBlurUnoScan, dot, -0x10000), dot);
	/* only start .. end - 1 are written */
	EXPECT_EQ(Scanned(PF_BoxBlurUnoScan, dot, 0x10000, 1, 2), (std::vector<uint8_t>{0, 85, 255, 0, 0}));
	// A start after the end writes nothing.
	EXPECT_EQ(Scanned(PF_BoxBlurUnoScan, dot, 0x10000, 3, 2), dot);
	const std::vector<uint8_t> flat(12, 255);
	const std::vector<uint8_t> blurred = Scanned(PF_BoxBlurUnoScan, flat, 0x20000);
	EXPECT_EQ(blurred[6], 255);
	EXPECT_EQ(blurred[0], 153) << "three of five taps inside the buffer";
}

TEST_F(PFTest, ColumnScansUseThreeQuartersOfTheRadius)
{
	/* a 3 x 5 buffer: column 1 holds a dot in row 2 */
	std::vector<uint8_t> buffer(15, 0);
	buffer[2 * 3 + 1] = 255;
	// Direction 1 scans column 1 of the 3 × 5 buffer. Radius 4/3 scaled by 3/4 is 1, which gives
	// the same three 85s a row scan gives at radius 1, and the other columns stay 0.
	ASSERT_EQ(PF_BoxBlurUnoScan(1, buffer.data(), 3, 5, 1, 0, 5, 0x15556 /* 4 / 3 */), 0);
	const uint8_t expected[5] = {0, 85, 85, 85, 0};
	for (int32_t y = 0; y < 5; ++y) {
		EXPECT_EQ(buffer[y * 3 + 1], expected[y]) << y;
		EXPECT_EQ(buffer[y * 3], 0);
		EXPECT_EQ(buffer[y * 3 + 2], 0);
	}
}

TEST_F(PFTest, LargeBoxRadiiHandOverToTheGaussianScan)
{
	std::vector<uint8_t> line(40, 0);
	for (int32_t x = 15; x < 25; ++x)
		line[x] = 255;
	// 0x30000 is 3, 0x60000 is 6 and 0x2E000 is 2.875. From 2.875 on, the box scan gives exactly
	// the Gaussian result, while 0x2D000, 2.8125, does not.
	for (M_Fixed radius : {0x30000, 0x60000, 0x2E000}) {
		EXPECT_EQ(Scanned(PF_BoxBlurUnoScan, line, radius), Scanned(PF_GBlurUnoScan, line, radius)) << radius;
	}
	EXPECT_NE(Scanned(PF_BoxBlurUnoScan, line, 0x2D000), Scanned(PF_GBlurUnoScan, line, 0x2D000))
		<< "2.8 pixels is still a box";
}

TEST_F(PFTest, GaussianScanKeepsFlatCoverageAndFadesAtTheBorder)
{
	// Radius 4 on a flat line keeps the middle at 255, with values falling toward the border where
	// outside taps add nothing.
	const std::vector<uint8_t> blurred = Scanned(PF_GBlurUnoScan, std::vector<uint8_t>(30, 255), 0x40000);
	EXPECT_EQ(blurred[15], 255);
	EXPECT_LT(blurred[0], blurred[2]);
	EXPECT_LT(blurred[2], 255);
	std::vector<uint8_t> dot(21, 0);
	dot[10] = 255;
	const std::vector<uint8_t> spread = Scanned(PF_GBlurUnoScan, dot, 0x30000);
	for (int32_t d = 1; d <= 10; ++d)
		EXPECT_EQ(spread[10 + d], spread[10 - d]);
	EXPECT_GT(spread[13], 0);
	EXPECT_EQ(spread[14], 0) << "a radius-3 kernel reaches 3 pixels";
}

TEST_F(PFTest, BadScanArgumentsChangeNothing)
{
	std::vector<uint8_t> buffer(6, 100);
	const struct {
		int32_t direction, width, height, line;
		bool nullBuffer;
	} cases[] = {{2, 3, 2, 0, false},  {-1, 3, 2, 0, false}, {0, 0, 2, 0, false}, {0, 3, 0, 0, false},
	             {0, 3, 2, 2, false},  {1, 3, 2, 3, false},  {0, 3, 2, -1, false}, {0, 3, 2, 0, true}};
	// The cases are direction 2 or -1, zero width or height, row 2 of a 2-row buffer, column 3 of
	// a 3-wide buffer, line -1, and no buffer. Both scans must refuse every one without touching
	// the buffer.
	for (const auto &c : cases) {
		for (auto scan : {PF_BoxBlurUnoScan, PF_GBlurUnoScan}) {
			EXPECT_EQ(scan(c.direction, c.nullBuffer ? nullptr : buffer.data(), c.width, c.height, c.line, 0, 3,
			               0x10000),
			          PF_Err_InvalidParam);
		}
	}
	EXPECT_EQ(buffer, std::vector<uint8_t>(6, 100));
	// 0x7FFFFFFF, about 32768 pixels, is too large a radius for the Gaussian scan.
	EXPECT_EQ(PF_GBlurUnoScan(0, buffer.data(), 3, 2, 0, 0, 3, 0x7FFFFFFF), PF_Err_InvalidParam);
}

} // namespace
