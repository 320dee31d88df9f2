/*
 * The per-pixel transfer tables against the reference arithmetic, every mode at both depths, and a
 * few results worked out by hand.
 */
#include <random>
#include <vector>

#include <gmock/gmock.h>

#include "PF_TestSupport.h"
#include "PF_Xfer.h"
#include "PF_XferReference.h"

namespace {

using ::testing::HasSubstr;
using pf_test::PFTest;
using xref::Px;
using xref::Ref;

// One transfer call's input: the source pixel, and the destination pixel that the call blends into
// in place.
struct PixelPair {
	Px src;
	Px dst;
};

/* Every alpha of a list with every colour of a list, paired each with each, plus random pairs
 * (mostly inner values, some at the ends of the range). */
std::vector<PixelPair> MakePairs(const std::vector<int> &alphas, const std::vector<Px> &colours, int M,
                                 int randomCount)
{
	// Each alpha is paired with each colour, and the colour's own alpha of 0 is overwritten. For 8
	// bits that is 9 × 8 = 72 pixels, which gives 72² = 5184 ordered source/destination pairs
	// before the random ones are added.
	std::vector<Px> pixels;
	for (int a : alphas)
		for (Px c : colours) {
			c.a = a;
			pixels.push_back(c);
		}
	std::vector<PixelPair> pairs;
	for (const Px &s : pixels)
		for (const Px &d : pixels)
			pairs.push_back({s, d});
	// The fixed seed makes every run build the same pairs, so a reported failure can be
	// reproduced. Each channel value is 0 with chance 1/8, M with chance 1/8, and otherwise
	// uniform over 0..M.
	std::mt19937 gen(12345);
	std::uniform_int_distribution<int> any(0, M), pick(0, 7);
	auto value = [&] {
		int p = pick(gen);
		return p == 0 ? 0 : (p == 1 ? M : any(gen));
	};
	for (int i = 0; i < randomCount; ++i)
		pairs.push_back({{value(), value(), value(), value()}, {value(), value(), value(), value()}});
	return pairs;
}

// Built once on first use and shared by every test that asks for it: 5184 grid pairs plus 8000
// random ones.
const std::vector<PixelPair> &Pairs8()
{
	static const std::vector<PixelPair> pairs = MakePairs(
		{0, 1, 2, 64, 127, 128, 200, 254, 255},
		{{0, 0, 0, 0}, {0, 255, 255, 255}, {0, 128, 128, 128}, {0, 127, 128, 129}, {0, 200, 50, 100},
		 {0, 13, 240, 77}, {0, 255, 0, 1}, {0, 1, 254, 128}},
		255, 8000);
	return pairs;
}

// The 16-bit range tops out at 32768, not 65535, to match the reference's Depth16. This grid is 10
// × 9 = 90 pixels, or 8100 pairs, plus 8000 random ones.
const std::vector<PixelPair> &Pairs16()
{
	static const std::vector<PixelPair> pairs = MakePairs(
		{0, 1, 2, 8192, 16383, 16384, 16385, 25000, 32767, 32768},
		{{0, 0, 0, 0}, {0, 32768, 32768, 32768}, {0, 16384, 16384, 16384}, {0, 16383, 16384, 16385},
		 {0, 25700, 6425, 12850}, {0, 1633, 30840, 9677}, {0, 32768, 0, 1}, {0, 1, 32767, 16384},
		 {0, 7, 8, 9}},
		32768, 8000);
	return pairs;
}

// Formats the mode and both pixels for failure messages; 160 bytes holds the widest case of four
// five-digit values per pixel.
std::string Describe(int mode, const PixelPair &p)
{
	char text[160];
	std::snprintf(text, sizeof text, "mode %d, src {%d, %d, %d, %d}, dst {%d, %d, %d, %d}", mode, p.src.a,
	              p.src.r, p.src.g, p.src.b, p.dst.a, p.dst.r, p.dst.g, p.dst.b);
	return text;
}

/* Runs fn over every pair of every mode and counts the differences from the reference, showing
 * the first few. */
template <typename Fn>
void ExpectAllModesMatch(const std::vector<PixelPair> &pairs, Fn fn)
{
	// Counts mismatches separately for each mode. Because of short-circuiting, failures is only
	// incremented on a mismatch, so only the first three mismatches of a mode get a detailed
	// message while the total still reaches the EXPECT_EQ below.
	for (int mode = 0; mode < PF_XferMode_Count; ++mode) {
		int failures = 0;
		for (const PixelPair &p : pairs) {
			Px expected, got;
			fn(mode, p, &expected, &got);
			if (!(expected == got) && ++failures <= 3)
				ADD_FAILURE() << Describe(mode, p) << ": expected {" << expected.a << ", " << expected.r
				              << ", " << expected.g << ", " << expected.b << "}, got {" << got.a << ", "
				              << got.r << ", " << got.g << ", " << got.b << "}";
		}
		EXPECT_EQ(failures, 0) << "mode " << mode;
	}
}

class XferPixelTest : public PFTest {};

// Each table entry blends the source into d in place. d is rebuilt from the pair on every call, so
// every call starts from that pair's own destination.
TEST_F(XferPixelTest, PlainTablesMatchTheArithmeticAtBothDepths)
{
	Ref r8 = Ref::Depth8(), r16 = Ref::Depth16();
	ExpectAllModesMatch(Pairs8(), [&](int mode, const PixelPair &p, Px *expected, Px *got) {
		*expected = r8.xfer(mode, p.src, p.dst);
		PF_Pixel8 s = xref::ToPixel8(p.src), d = xref::ToPixel8(p.dst);
		PFp_G_Xfer1_table8[mode](&s, &d);
		*got = xref::FromPixel(d);
	});
	ExpectAllModesMatch(Pairs16(), [&](int mode, const PixelPair &p, Px *expected, Px *got) {
		*expected = r16.xfer(mode, p.src, p.dst);
		PF_Pixel16 s = xref::ToPixel16(p.src), d = xref::ToPixel16(p.dst);
		PFp_G_Xfer1_table16[mode](&s, &d);
		*got = xref::FromPixel(d);
	});
}

// The opacity values cover zero, one, a middle value and both sides of full. The reference's
// second opacity is passed as M, so only the first one scales the source alpha.
TEST_F(XferPixelTest, OpacityTablesScaleTheSourceAlphaFirst)
{
	Ref r8 = Ref::Depth8(), r16 = Ref::Depth16();
	for (int op : {0, 1, 100, 254, 255}) {
		SCOPED_TRACE(op);
		ExpectAllModesMatch(Pairs8(), [&](int mode, const PixelPair &p, Px *expected, Px *got) {
			*expected = r8.xferOpacity(mode, p.src, op, 255, p.dst);
			PF_Pixel8 s = xref::ToPixel8(p.src), d = xref::ToPixel8(p.dst);
			PFp_G_Xfer1_Opacity_table8[mode](&s, uint8_t(op), &d);
			*got = xref::FromPixel(d);
		});
	}
	// At 16 bits full opacity is 32768, so 32767 is the last value below full that still scales.
	for (int op : {0, 1, 12345, 32767, 32768}) {
		SCOPED_TRACE(op);
		ExpectAllModesMatch(Pairs16(), [&](int mode, const PixelPair &p, Px *expected, Px *got) {
			*expected = r16.xferOpacity(mode, p.src, op, 32768, p.dst);
			PF_Pixel16 s = xref::ToPixel16(p.src), d = xref::ToPixel16(p.dst);
			PFp_G_Xfer1_Opacity_table16[mode](&s, uint16_t(op), &d);
			*got = xref::FromPixel(d);
		});
	}
}

// The reference rounds after each opacity multiply, so the table must apply the first opacity and
// then the second to match: 200 then 77 at 8 bits, 30000 then 9999 at 16 bits.
TEST_F(XferPixelTest, Opacity2TablesApplyBothOpacitiesInOrder)
{
	Ref r8 = Ref::Depth8(), r16 = Ref::Depth16();
	ExpectAllModesMatch(Pairs8(), [&](int mode, const PixelPair &p, Px *expected, Px *got) {
		*expected = r8.xferOpacity(mode, p.src, 200, 77, p.dst);
		PF_Pixel8 s = xref::ToPixel8(p.src), d = xref::ToPixel8(p.dst);
		PFp_G_Xfer1_Opacity2_table8[mode](&s, 200, 77, &d);
		*got = xref::FromPixel(d);
	});
	ExpectAllModesMatch(Pairs16(), [&](int mode, const PixelPair &p, Px *expected, Px *got) {
		*expected = r16.xferOpacity(mode, p.src, 30000, 9999, p.dst);
		PF_Pixel16 s = xref::ToPixel16(p.src), d = xref::ToPixel16(p.dst);
		PFp_G_Xfer1_Opacity2_table16[mode](&s, 30000, 9999, &d);
		*got = xref::FromPixel(d);
	});
}

// xferOpacity skips scaling at M, so passing 255 to one or both opacity arguments must reproduce
// the plain table bit for bit. ASSERT stops at the first mismatch.
TEST_F(XferPixelTest, FullOpacityGivesThePlainResult)
{
	for (int mode = 0; mode < PF_XferMode_Count; ++mode)
		for (const PixelPair &p : Pairs8()) {
			PF_Pixel8 s = xref::ToPixel8(p.src), plain = xref::ToPixel8(p.dst), withOpacity = plain,
			          withTwo = plain;
			PFp_G_Xfer1_table8[mode](&s, &plain);
			PFp_G_Xfer1_Opacity_table8[mode](&s, 255, &withOpacity);
			PFp_G_Xfer1_Opacity2_table8[mode](&s, 255, 255, &withTwo);
			ASSERT_EQ(withOpacity, plain) << Describe(mode, p);
			ASSERT_EQ(withTwo, plain) << Describe(mode, p);
		}
}

// The reference returns dst unchanged whenever source alpha is 0, for every mode; here that is
// checked directly on both depths, including the stencil and alpha modes.
TEST_F(XferPixelTest, TransparentSourceLeavesEveryModeAlone)
{
	for (int mode = 0; mode < PF_XferMode_Count; ++mode) {
		PF_Pixel8 s{0, 200, 100, 50}, d{123, 45, 67, 89};
		PFp_G_Xfer1_table8[mode](&s, &d);
		EXPECT_EQ(d, (PF_Pixel8{123, 45, 67, 89})) << "mode " << mode;
		PF_Pixel16 s16{0, 30000, 100, 50}, d16{12345, 4500, 6700, 8900};
		PFp_G_Xfer1_table16[mode](&s16, &d16);
		EXPECT_EQ(d16, (PF_Pixel16{12345, 4500, 6700, 8900})) << "mode " << mode;
	}
}

/* Results worked out by hand from the rules. */
struct HandCase {
	const char *what;
	int mode;
	PF_Pixel8 src;
	PF_Pixel8 dst;
	PF_Pixel8 expected;
};

// Each HandCase in the Values list below becomes its own test.
class XferHandTest : public PFTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(XferHandTest, Gives)
{
	const HandCase &c = GetParam();
	PF_Pixel8 d = c.dst;
	PFp_G_Xfer1_table8[c.mode](&c.src, &d);
	EXPECT_EQ(d, c.expected) << c.what;
}

// Mode numbers are table indices and match the reference's switch; for example 17 changes only the
// destination alpha, and 2 copies a full source. The multiply, screen, soft, pin and vivid light
// cases use each mode's neutral source, so the destination must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
	Pixels, XferHandTest,
	::testing::Values(
		/* p = mul(100, 255) = 100; c = 100 + mul(100, 128) = 150; ra = 255 */
		HandCase{"in front, half source over opaque", 2, {128, 200, 0, 0}, {255, 100, 0, 0}, {255, 150, 0, 0}},
		HandCase{"in front, full source copies", 2, {255, 1, 2, 3}, {77, 9, 9, 9}, {255, 1, 2, 3}},
		/* over transparency the colour stays the source's, even at alpha 1 */
		HandCase{"in front over transparent", 2, {1, 100, 37, 250}, {0, 9, 9, 9}, {1, 100, 37, 250}},
		HandCase{"multiply by white", 5, {255, 255, 255, 255}, {255, 10, 128, 250}, {255, 10, 128, 250}},
		HandCase{"screen with black", 6, {255, 0, 0, 0}, {255, 10, 128, 250}, {255, 10, 128, 250}},
		HandCase{"soft light at grey", 8, {255, 128, 128, 128}, {255, 10, 128, 250}, {255, 10, 128, 250}},
		HandCase{"pin light at grey", 33, {255, 128, 128, 128}, {255, 10, 128, 250}, {255, 10, 128, 250}},
		HandCase{"vivid light at grey", 32, {255, 128, 128, 128}, {255, 10, 128, 250}, {255, 10, 128, 250}},
		/* overlay, sa 100 over transparent: d matted to 128, B = 255, c = 128 + mul(127, 100) = 178,
		 * ra = 100, fcd[100][50] = 128, so G + 128 = 256: brought back to 255 */
		HandCase{"grey unmatte at the top", 7, {100, 255, 255, 255}, {0, 0, 0, 0}, {100, 255, 255, 255}},
		/* classic burn, s = 0: nothing left below full, full stays full */
		HandCase{"classic burn of black", 24, {255, 0, 0, 0}, {255, 254, 255, 0}, {255, 0, 255, 0}},
		/* da = mul(200, 128) = 100 */
		HandCase{"stencil alpha", 17, {128, 1, 2, 3}, {200, 10, 20, 30}, {100, 10, 20, 30}},
		/* L(white) = 255; da = mul(200, 255 - mul(255, 255)) = 0 */
		HandCase{"silhouette luma of white", 20, {255, 255, 255, 255}, {200, 10, 20, 30}, {0, 10, 20, 30}},
		/* sa + da = 100 + 50 < 255: colour = fcd[150][mul(200, 100) + mul(50, 50)] = fcd[150][88] = 150 */
		HandCase{"alpha add below full", 22, {100, 200, 0, 0}, {50, 50, 0, 0}, {150, 150, 0, 0}},
		/* s = 200, d = 100, separable difference at full: 200 + mul(100 - 200, 255) = 100 */
		HandCase{"difference, full alpha", 26, {255, 200, 0, 0}, {255, 100, 0, 0}, {255, 100, 0, 0}}));

// With state 1: 48271·1 + 3399·0 = 48271, and 48271 >> 7 = 377.
TEST(XferRandTest, GeneratorSteps)
{
	uint32_t state = 1;
	int32_t result = -1;
	ASSERT_EQ(PF_Rand(&state, &result), 0);
	EXPECT_EQ(state, 48271u);
	EXPECT_EQ(result, 377);
	/* a state that the generator maps to 0 becomes 0x7FFFFFFF */
	state = 0;
	ASSERT_EQ(PF_Rand(&state, &result), 0);
	EXPECT_EQ(state, 0x7FFFFFFFu);
	// 0x7FFFFFFF >> 7 is 0xFFFFFF, and masking keeps the low 15 bits: 0x7FFF.
	EXPECT_EQ(result, (0x7FFFFFFF >> 7) & 0x7FFF);
	/* the high term is added, and wraps */
	for (uint32_t s : {44488u, 0xFFFFFFFFu, 123456789u}) {
		uint32_t mine = s, theirs = s;
		ASSERT_EQ(PF_Rand(&mine, &result), 0);
		EXPECT_EQ(result, int32_t(xref::Rand(&theirs)));
		EXPECT_EQ(mine, theirs);
	}
}

// A null state pointer still zeroes the result, while a null result pointer leaves the state as it
// was. Both calls return VT_ErrBadParam and report a message through the fixture's messages.
TEST_F(XferPixelTest, GeneratorRefusesNullPointers)
{
	uint32_t state = 5;
	int32_t result = 99;
	EXPECT_EQ(PF_Rand(nullptr, &result), VT_ErrBadParam);
	EXPECT_EQ(result, 0);
	EXPECT_EQ(PF_Rand(&state, nullptr), VT_ErrBadParam);
	EXPECT_EQ(state, 5u);
	EXPECT_THAT(messages.LastShown(), HasSubstr("invalid parameter"));
}

} // namespace
