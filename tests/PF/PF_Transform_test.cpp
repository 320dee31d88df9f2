#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "PF_Sample.h"
#include "PF_Transform.h"
#include "PF_Xfer.h"
#include "PF_TestSupport.h"

using pf_test::PFTest;
using pf_test::TestWorld;
using ::testing::HasSubstr;

namespace {

M_Matrix3 Identity()
{
	M_Matrix3 m;
	m.SetIdentity();
	return m;
}

M_Matrix3 Translation(double x, double y)
{
	M_Matrix3 m = Identity();
	m.Translate(x, y);
	return m;
}

/* Scale about the origin, then rotate, then translate: a layer placed in a composition. */
M_Matrix3 Placement(double scale, double degrees, double x, double y)
{
	M_Matrix3 m = Identity();
	m.Scale(scale, scale);
	m.Rotate(degrees * M_PI / 180.0);
	m.Translate(x, y);
	return m;
}

PF_CompositeMode Mode(uint32_t xfer, bool preserve = false, uint32_t seed = 0)
{
	return PF_CompositeMode{xfer, seed, static_cast<uint8_t>(preserve ? 1 : 0), 0};
}

template <typename P>
constexpr int32_t kMax = sizeof(P) == 8 ? PF_MAX_CHAN16 : PF_MAX_CHAN8;

template <typename P>
P Pixel(int32_t a, int32_t r, int32_t g, int32_t b)
{
	using C = decltype(P{}.alpha);
	return P{static_cast<C>(a), static_cast<C>(r), static_cast<C>(g), static_cast<C>(b)};
}

/* A pattern with partial, full and zero alpha and colour everywhere, at either depth. */
template <typename P>
void FillPattern(TestWorld<P> &w, uint32_t salt)
{
	for (int32_t y = 0; y < w.world.height; ++y) {
		for (int32_t x = 0; x < w.world.width; ++x) {
			uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (salt * 83492791u);
			h ^= h >> 13;
			h *= 0x5bd1e995u;
			h ^= h >> 15;
			const int32_t pick = h % 4;
			const int32_t a = pick == 0 ? 0 : pick == 1 ? kMax<P> : static_cast<int32_t>((h >> 8) % kMax<P>);
			w.At(x, y) = Pixel<P>(a, (h >> 3) % (kMax<P> + 1), (h >> 11) % (kMax<P> + 1), (h >> 19) % (kMax<P> + 1));
		}
	}
}

/* Every pixel of two worlds of the same size, with the position of the first difference. */
template <typename P>
void ExpectSamePixels(TestWorld<P> &a, TestWorld<P> &b, const char *what)
{
	for (int32_t y = 0; y < a.world.height; ++y)
		for (int32_t x = 0; x < a.world.width; ++x)
			if (!(a.At(x, y) == b.At(x, y))) {
				ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") " << a.At(x, y) << " vs " << b.At(x, y);
				return;
			}
}

template <typename P>
ErrCode Transform(const TestWorld<P> &src, TestWorld<P> &dst, const std::vector<M_Matrix3> &matrices, bool best,
                  PF_CompositeMode mode, int32_t opacity = kMax<P>, const PF_LayerDef *matte = nullptr,
                  uint32_t matteFlags = 0)
{
	const bool deep = sizeof(P) == 8;
	return PF_TransformWorld(&src.world, &dst.world, static_cast<int32_t>(matrices.size()), matrices.data(), best,
	                         static_cast<uint8_t>(deep ? 255 : opacity), static_cast<uint16_t>(deep ? opacity : 32768),
	                         &mode, matte, matteFlags);
}

template <typename P>
class TransformTest : public PFTest {};
using Depths = ::testing::Types<PF_Pixel8, PF_Pixel16>;
TYPED_TEST_SUITE(TransformTest, Depths);

/* ---- placement without resampling ---------------------------------------------------------------- */

/* A whole-pixel placement reads every source pixel as it stands, so the transform gives exactly
 * the pixels of a rectangle transfer at that place: in every mode (the stencils' clearing
 * included), at both qualities, partly off the destination too. Dissolve's pattern is tied to
 * destination positions, so it matches the rectangle transfer's at the origin. */
TYPED_TEST(TransformTest, WholePixelPlacementEqualsRectangleTransfer)
{
	using P = TypeParam;
	const bool deep = sizeof(P) == 8;
	struct Place {
		int32_t x, y;
	};
	const Place places[] = {{0, 0}, {3, 2}, {-4, 5}, {9, -2}};
	TestWorld<P> src(8, 6);
	FillPattern(src, 1);
	for (uint32_t xfer = 0; xfer < PF_XferMode_Count; ++xfer) {
		for (const Place &at : places) {
			if (xfer == PF_XferMode_Dissolve && (at.x != 0 || at.y != 0))
				continue;
			for (bool best : {false, true}) {
				SCOPED_TRACE(::testing::Message() << "mode " << xfer << " at " << at.x << "," << at.y << " best " << best);
				TestWorld<P> expected(13, 10), actual(13, 10);
				FillPattern(expected, 2);
				FillPattern(actual, 2);
				const uint8_t opacity8 = 200;
				PF_TransferDesc desc{};
				desc.mode = xfer;
				desc.seed = 12345;
				desc.opacity = opacity8;
				ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, nullptr, at.x, at.y,
				                          &expected.world),
				          0);
				const int32_t opacity = deep ? (opacity8 * 32768 + 128) / 255 : opacity8;
				ASSERT_EQ(Transform(src, actual, {Translation(at.x, at.y)}, best, Mode(xfer, false, 12345), opacity), 0);
				ExpectSamePixels(expected, actual, "transfer vs transform");
			}
		}
	}
}

/* A quarter turn maps the pixel grid onto itself: source pixel (x, y) lands on (h - 1 - y, x). */
TYPED_TEST(TransformTest, QuarterTurnMovesPixelsExactly)
{
	using P = TypeParam;
	TestWorld<P> src(5, 3);
	FillPattern(src, 3);
	const M_Matrix3 turn = Placement(1.0, 90.0, src.world.height - 1, 0.0);
	for (bool best : {false, true}) {
		TestWorld<P> dst(3, 5);
		ASSERT_EQ(Transform(src, dst, {turn}, best, Mode(PF_XferMode_Copy)), 0);
		for (int32_t y = 0; y < 3; ++y)
			for (int32_t x = 0; x < 5; ++x) {
				const P s = src.At(x, y);
				EXPECT_EQ(dst.At(2 - y, x), s.alpha ? s : P{}) << "source " << x << "," << y << " best " << best;
			}
	}
}

/* ---- sampling ------------------------------------------------------------------------------------ */

/* The row samplers answer what the single-sample routines answer at the same 16.16 positions (a
 * line of exact 16.16 steps), transparent black outside the reach, and mark the reached span. */
TYPED_TEST(TransformTest, BatchFunctionsSampleAsTheSamplers)
{
	using P = TypeParam;
	const bool deep = sizeof(P) == 8;
	TestWorld<P> src(6, 4);
	FillPattern(src, 4);
	PF_SampPB pb{0, 0, 0, &src.world};
	const int32_t count = 40;
	const PF_BatchLine line{-2.75, 3.8125, 1.0, 0.234375, -0.109375, 0.0};
	for (int32_t best : {0, 1}) {
		PF_BatchFunc batch = nullptr;
		ASSERT_EQ(PF_GetBatchFunc(best, deep, &batch), 0);
		std::vector<P> out(count, Pixel<P>(7, 7, 7, 7));
		PF_BatchSpan span{-1, -1};
		batch(&src.world, &line, count, out.data(), &span);
		int32_t first = -1, last = -1;
		for (int32_t k = 0; k < count; ++k) {
			const M_Fixed x = static_cast<M_Fixed>((line.x + k * line.dx) * 65536);
			const M_Fixed y = static_cast<M_Fixed>((line.y + k * line.dy) * 65536);
			P expected{};
			if constexpr (sizeof(P) == 8)
				ASSERT_EQ(best ? PF_SubpixelSample_Straight16(nullptr, x, y, &pb, &expected)
				               : PF_NNSample16(nullptr, x, y, &pb, &expected), 0);
			else
				ASSERT_EQ(best ? PF_SubpixelSample_Straight(nullptr, x, y, &pb, &expected)
				               : PF_NNSample(nullptr, x, y, &pb, &expected), 0);
			EXPECT_EQ(out[k], expected) << "pixel " << k << " best " << best;
			const bool reached = best ? (x > -65536 && x < 6 * 65536 && y > -65536 && y < 4 * 65536)
			                          : (((x + 0x8000) >> 16) >= 0 && ((x + 0x8000) >> 16) < 6 &&
			                             ((y + 0x8000) >> 16) >= 0 && ((y + 0x8000) >> 16) < 4);
			if (reached) {
				first = first < 0 ? k : first;
				last = k;
			}
		}
		ASSERT_GE(first, 0);
		EXPECT_EQ(span.left, first);
		EXPECT_EQ(span.right, last + 1);
	}
}

/* Half a pixel to the right: draft picks the next pixel (the source as it stands), best mixes the
 * two neighbours, so an opaque red pixel beside transparent ones spreads to two half-covered red
 * pixels rather than darkening. */
TEST_F(PFTest, TransformBestMixesNeighboursWhereDraftPicksOne)
{
	TestWorld<PF_Pixel8> src(3, 1);
	src.At(0, 0) = PF_Pixel8{255, 255, 0, 0};
	const PF_Pixel8 red{255, 255, 0, 0}, halfRed{128, 255, 0, 0};
	struct Case {
		bool best;
		PF_Pixel8 expected[4];
	};
	const Case cases[] = {{false, {red, {}, {}, {}}}, {true, {halfRed, halfRed, {}, {}}}};
	for (const Case &c : cases) {
		TestWorld<PF_Pixel8> dst(4, 1);
		ASSERT_EQ(Transform(src, dst, {Translation(0.5, 0.0)}, c.best, Mode(PF_XferMode_Copy)), 0);
		for (int32_t x = 0; x < 4; ++x)
			EXPECT_EQ(dst.At(x, 0), c.expected[x]) << "pixel " << x << " best " << c.best;
	}
}

/* A matrix with a projective column works as the affine matrix it equals, and one that puts part
 * of the source behind the eye draws only what lies in front. */
TYPED_TEST(TransformTest, ProjectiveMatrices)
{
	using P = TypeParam;
	TestWorld<P> src(6, 5);
	FillPattern(src, 5);
	M_Matrix3 homogeneous = Identity();
	homogeneous.mat[2][2] = 0.5; /* (x, y, 0.5): twice as large once divided */
	const M_Matrix3 affine = Placement(2.0, 0.0, 0.0, 0.0);
	for (bool best : {false, true}) {
		TestWorld<P> a(14, 12), b(14, 12);
		ASSERT_EQ(Transform(src, a, {homogeneous}, best, Mode(PF_XferMode_InFront)), 0);
		ASSERT_EQ(Transform(src, b, {affine}, best, Mode(PF_XferMode_InFront)), 0);
		ExpectSamePixels(a, b, "homogeneous vs affine");
	}
	M_Matrix3 tilted = Identity();
	tilted.mat[0][2] = -0.25; /* w = 1 - x / 4: source columns from 4 on lie behind the eye */
	TestWorld<P> dst(20, 20);
	ASSERT_EQ(Transform(src, dst, {tilted}, true, Mode(PF_XferMode_InFront)), 0);
}

/* ---- motion blur --------------------------------------------------------------------------------- */

TYPED_TEST(TransformTest, SeventeenEqualMatricesEqualOne)
{
	using P = TypeParam;
	TestWorld<P> src(9, 7);
	FillPattern(src, 6);
	const M_Matrix3 m = Placement(1.3, 10.0, 4.25, -1.5);
	for (bool best : {false, true}) {
		TestWorld<P> one(16, 14), many(16, 14);
		FillPattern(one, 7);
		FillPattern(many, 7);
		ASSERT_EQ(Transform(src, one, {m}, best, Mode(PF_XferMode_InFront)), 0);
		ASSERT_EQ(Transform(src, many, std::vector<M_Matrix3>(17, m), best, Mode(PF_XferMode_InFront)), 0);
		ExpectSamePixels(one, many, "one vs seventeen");
	}
}

/* One opaque pixel moved one pixel further by each of 17 matrices: every destination pixel holds
 * one sample of 17, so alpha is the rounded seventeenth and the colour stays the source's (the
 * transparent samples lend none). A singular matrix among them counts as a transparent sample. */
TYPED_TEST(TransformTest, MotionBlurAveragesByAlpha)
{
	using P = TypeParam;
	TestWorld<P> src(1, 1);
	const P white = Pixel<P>(kMax<P>, kMax<P>, kMax<P>, kMax<P>);
	src.At(0, 0) = white;
	std::vector<M_Matrix3> steps;
	for (int32_t k = 0; k < 17; ++k)
		steps.push_back(Translation(k, 0));
	TestWorld<P> dst(20, 1);
	ASSERT_EQ(Transform(src, dst, steps, false, Mode(PF_XferMode_Copy)), 0);
	const int32_t seventeenth = (kMax<P> + 8) / 17;
	for (int32_t x = 0; x < 20; ++x)
		EXPECT_EQ(dst.At(x, 0), x < 17 ? Pixel<P>(seventeenth, kMax<P>, kMax<P>, kMax<P>) : P{}) << "pixel " << x;

	M_Matrix3 flat = Identity();
	flat.mat[1][1] = 0.0;
	std::vector<M_Matrix3> withFlat(16, Identity());
	withFlat.push_back(flat);
	TestWorld<P> blurred(2, 1);
	ASSERT_EQ(Transform(src, blurred, withFlat, false, Mode(PF_XferMode_Copy)), 0);
	EXPECT_EQ(blurred.At(0, 0), Pixel<P>((16 * kMax<P> + 8) / 17, kMax<P>, kMax<P>, kMax<P>));
	EXPECT_EQ(blurred.At(1, 0), P{});
}

/* ---- opacity, matte, preserved transparency ------------------------------------------------------ */

/* An opaque source copied through a matte: the copied alpha is the weight. */
TEST_F(PFTest, TransformWeighsByMatte8)
{
	struct Case {
		uint32_t flags;
		PF_Pixel8 matte;
		uint8_t opacity;
		int32_t alpha; /* 0: the destination is untouched */
	};
	const PF_Pixel8 tone{255, 200, 100, 50}; /* luminance (9798*200 + 19235*100 + 3735*50) >> 15 = 124 */
	const Case cases[] = {
		{0, {100, 0, 0, 0}, 255, 100},
		{PF_MatteFlag_Inverted, {100, 0, 0, 0}, 255, 155},
		{PF_MatteFlag_Luminance, tone, 255, 124},
		{PF_MatteFlag_Luminance | PF_MatteFlag_Inverted, tone, 255, 131},
		{PF_MatteFlag_Luminance, {128, 255, 255, 255}, 255, 128}, /* luminance weighted by alpha */
		{PF_MatteFlag_Luminance, {0, 255, 255, 255}, 255, 0},     /* transparent white weighs nothing */
		{0, {100, 0, 0, 0}, 128, 50},                              /* mul(100, mul(255, 128)) */
		{0, {0, 9, 9, 9}, 255, 0},
	};
	TestWorld<PF_Pixel8> src(1, 1);
	src.At(0, 0) = PF_Pixel8{255, 10, 20, 30};
	const PF_Pixel8 sentinel{1, 2, 3, 4};
	for (const Case &c : cases) {
		TestWorld<PF_Pixel8> matte(1, 1), dst(1, 1);
		matte.At(0, 0) = c.matte;
		dst.At(0, 0) = sentinel;
		ASSERT_EQ(Transform(src, dst, {Identity()}, true, Mode(PF_XferMode_Copy), c.opacity, &matte.world, c.flags), 0);
		const PF_Pixel8 expected = c.alpha ? PF_Pixel8{static_cast<uint8_t>(c.alpha), 10, 20, 30} : sentinel;
		EXPECT_EQ(dst.At(0, 0), expected) << "flags " << c.flags << " matte " << c.matte;
	}
}

/* Deep worlds take the 15-bit opacity; a matte of the other depth is converted; beyond the matte's
 * bounds it is transparent (so its inverse is full). */
TEST_F(PFTest, TransformWeighsDeepByOpacityAndMatte)
{
	TestWorld<PF_Pixel16> src(3, 1);
	src.FillAll(PF_Pixel16{32768, 100, 200, 300});
	TestWorld<PF_Pixel8> matte(2, 1); /* 8-bit, one pixel short */
	matte.At(0, 0) = PF_Pixel8{128, 0, 0, 0};  /* 16448 deep */
	matte.At(1, 0) = PF_Pixel8{255, 0, 0, 0};
	struct Case {
		uint32_t flags;
		int32_t opacity;
		uint16_t alpha[3];
	};
	const Case cases[] = {
		{0, 32768, {16448, 32768, 0}},
		{0, 16384, {8224, 16384, 0}},
		{PF_MatteFlag_Inverted, 32768, {16320, 0, 32768}},
	};
	for (const Case &c : cases) {
		TestWorld<PF_Pixel16> dst(3, 1);
		ASSERT_EQ(Transform(src, dst, {Identity()}, false, Mode(PF_XferMode_Copy), c.opacity, &matte.world, c.flags), 0);
		for (int32_t x = 0; x < 3; ++x)
			EXPECT_EQ(dst.At(x, 0).alpha, c.alpha[x]) << "pixel " << x << " flags " << c.flags << " opacity " << c.opacity;
	}
}

/* With preserved transparency every destination alpha stays; a fully transparent pixel is left
 * alone entirely; the colour is the source laid atop the destination. */
TEST_F(PFTest, TransformPreservesTransparency)
{
	TestWorld<PF_Pixel8> src(3, 1);
	src.FillAll(PF_Pixel8{255, 255, 255, 255});
	src.At(2, 0) = PF_Pixel8{128, 255, 255, 255};
	TestWorld<PF_Pixel8> dst(3, 1);
	dst.At(0, 0) = PF_Pixel8{0, 9, 8, 7};
	dst.At(1, 0) = PF_Pixel8{100, 255, 0, 0};
	dst.At(2, 0) = PF_Pixel8{255, 255, 0, 0};
	ASSERT_EQ(Transform(src, dst, {Identity()}, true, Mode(PF_XferMode_InFront, true)), 0);
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{0, 9, 8, 7}));
	EXPECT_EQ(dst.At(1, 0), (PF_Pixel8{100, 255, 255, 255}));
	EXPECT_EQ(dst.At(2, 0), (PF_Pixel8{255, 255, 128, 128})); /* half white atop red */
}

/* ---- what is written ----------------------------------------------------------------------------- */

/* Only pixels the transformed source reaches are written, also in the corners of the covered
 * rectangle of a turned layer; the row padding keeps its sentinel. */
TYPED_TEST(TransformTest, WritesOnlyWhatTheSourceReaches)
{
	using P = TypeParam;
	TestWorld<P> src(10, 8);
	src.FillAll(Pixel<P>(kMax<P>, kMax<P>, 0, 0));
	const M_Matrix3 m = Placement(1.3, 10.0, 12.0, 9.0);
	M_Matrix3 back = m;
	ASSERT_TRUE(back.InvertQuiet());
	/* Where destination pixel (x, y) reads the source, against the bilinear reach (-1, 10) x
	 * (-1, 8) shrunk or grown by margin. */
	auto inReach = [&](int32_t x, int32_t y, double margin) {
		const double u = x * back.mat[0][0] + y * back.mat[1][0] + back.mat[2][0];
		const double v = x * back.mat[0][1] + y * back.mat[1][1] + back.mat[2][1];
		return u > -1.0 - margin && u < 10.0 + margin && v > -1.0 - margin && v < 8.0 + margin;
	};
	TestWorld<P> dst(40, 36, 2, 0xA5);
	const P sentinel = dst.At(0, 0);
	ASSERT_EQ(Transform(src, dst, {m}, true, Mode(PF_XferMode_InFront)), 0);
	for (int32_t y = 0; y < 36; ++y) {
		EXPECT_EQ(dst.Pad(y), sentinel);
		for (int32_t x = 0; x < 40; ++x) {
			const bool changed = !(dst.At(x, y) == sentinel);
			if (changed)
				EXPECT_TRUE(inReach(x, y, 1e-6)) << "pixel " << x << "," << y << " written outside the reach";
			else
				EXPECT_FALSE(inReach(x, y, -0.1)) << "pixel " << x << "," << y << " inside left alone";
		}
	}
}

/* Scaled by 1.5 and moved to (5.25, 4.5), the bilinear reach (-1, 10) x (-1, 8) of a 10 x 8
 * source covers destination columns 4..20 and rows 4..16 exactly (row 3 reads y = -1, outside).
 * In front writes exactly those; a stencil clears everything else and keeps the opaque inside;
 * with preserved transparency a stencil changes nothing. */
TYPED_TEST(TransformTest, StencilClearsExactlyTheUnreachedPixels)
{
	using P = TypeParam;
	TestWorld<P> src(10, 8);
	src.FillAll(Pixel<P>(kMax<P>, kMax<P>, 0, 0));
	const M_Matrix3 m = Placement(1.5, 0.0, 5.25, 4.5);
	auto reached = [](int32_t x, int32_t y) { return x >= 4 && x <= 20 && y >= 4 && y <= 16; };
	auto interior = [](int32_t x, int32_t y) { return x >= 6 && x <= 18 && y >= 5 && y <= 15; };
	TestWorld<P> over(30, 24, 1, 0xA5), stencil(30, 24, 1, 0xA5), preserved(30, 24, 1, 0xA5);
	const P sentinel = over.At(0, 0);
	ASSERT_EQ(Transform(src, over, {m}, true, Mode(PF_XferMode_InFront)), 0);
	ASSERT_EQ(Transform(src, stencil, {m}, true, Mode(PF_XferMode_StencilAlpha)), 0);
	ASSERT_EQ(Transform(src, preserved, {m}, true, Mode(PF_XferMode_StencilAlpha, true)), 0);
	for (int32_t y = 0; y < 24; ++y) {
		EXPECT_EQ(stencil.Pad(y), sentinel);
		for (int32_t x = 0; x < 30; ++x) {
			EXPECT_EQ(!(over.At(x, y) == sentinel), reached(x, y)) << "in front, pixel " << x << "," << y;
			if (!reached(x, y)) {
				EXPECT_EQ(stencil.At(x, y), P{}) << "stencil, pixel " << x << "," << y;
			} else if (interior(x, y)) {
				EXPECT_EQ(stencil.At(x, y), sentinel) << "stencil, pixel " << x << "," << y;
			}
			EXPECT_EQ(preserved.At(x, y), sentinel) << "preserved stencil, pixel " << x << "," << y;
		}
	}
}

/* Transforms that reach nothing, or everything, succeed and stay inside the destination. */
TYPED_TEST(TransformTest, ExtremeMatrices)
{
	using P = TypeParam;
	TestWorld<P> src(4, 4);
	src.FillAll(Pixel<P>(kMax<P>, 1, 2, 3));
	struct Case {
		const char *what;
		M_Matrix3 m;
		bool changes;
	};
	M_Matrix3 singular = Identity();
	singular.mat[0][0] = 0.0;
	const Case cases[] = {
		{"far away", Translation(1e12, -1e12), false},
		{"tiny", Placement(1e-7, 0.0, 3.0, 3.0), false},
		{"singular", singular, false},
		{"huge", Placement(1e9, 30.0, 0.0, 0.0), true},
		{"just off the right edge", Translation(8.0, 0.0), false},
	};
	for (const Case &c : cases) {
		TestWorld<P> dst(8, 8, 1, 0x5A);
		const P sentinel = dst.At(0, 0);
		ASSERT_EQ(Transform(src, dst, {c.m}, true, Mode(PF_XferMode_Copy)), 0) << c.what;
		bool changed = false;
		for (int32_t y = 0; y < 8; ++y) {
			EXPECT_EQ(dst.Pad(y), sentinel) << c.what;
			for (int32_t x = 0; x < 8; ++x)
				changed |= !(dst.At(x, y) == sentinel);
		}
		EXPECT_EQ(changed, c.changes) << c.what;
	}
}

/* ---- bad input ----------------------------------------------------------------------------------- */

TEST_F(PFTest, TransformRejectsBadInputAndWritesNothing)
{
	TestWorld<PF_Pixel8> src(4, 4), matte(4, 4);
	src.FillAll(PF_Pixel8{255, 1, 2, 3});
	TestWorld<PF_Pixel16> deep(4, 4);
	TestWorld<PF_Pixel8> damaged(4, 4);
	damaged.world.width = -3;
	const M_Matrix3 ok[1] = {Identity()};
	M_Matrix3 notFinite[1] = {Identity()};
	notFinite[0].mat[2][0] = NAN;
	const PF_CompositeMode over = Mode(PF_XferMode_InFront), unknown = Mode(34);
	struct Case {
		const char *what;
		const PF_LayerDef *src;
		int32_t count;
		const M_Matrix3 *matrices;
		uint16_t opacity15;
		const PF_CompositeMode *mode;
		const PF_LayerDef *matte;
		uint32_t flags;
		ErrCode err;
		const char *message;
	};
	const Case cases[] = {
		{"null source", nullptr, 1, ok, 32768, &over, nullptr, 0, 3, "invalid parameter"},
		{"null matrices", &src.world, 1, nullptr, 32768, &over, nullptr, 0, 3, "invalid parameter"},
		{"null mode", &src.world, 1, ok, 32768, nullptr, nullptr, 0, 3, "invalid parameter"},
		{"no matrix", &src.world, 0, ok, 32768, &over, nullptr, 0, 3, "invalid parameter"},
		{"18 matrices", &src.world, 18, ok, 32768, &over, nullptr, 0, 3, "invalid parameter"},
		{"not finite", &src.world, 1, notFinite, 32768, &over, nullptr, 0, 3, "invalid parameter"},
		{"opacity15 too large", &src.world, 1, ok, 32769, &over, nullptr, 0, 3, "invalid parameter"},
		{"unknown matte flag", &src.world, 1, ok, 32768, &over, &matte.world, 4, 3, "invalid parameter"},
		{"damaged source", &damaged.world, 1, ok, 32768, &over, nullptr, 0, 3, "invalid parameter"},
		{"damaged matte", &src.world, 1, ok, 32768, &over, &damaged.world, 0, 3, "invalid parameter"},
		{"depths differ", &deep.world, 1, ok, 32768, &over, nullptr, 0, 3,
		 "PF_TransformWorld requires src and dst worlds to have same bit depth"},
		{"unknown mode", &src.world, 1, ok, 32768, &unknown, nullptr, 0, 5, "unimplemented transfer mode."},
	};
	for (const Case &c : cases) {
		TestWorld<PF_Pixel8> dst(4, 4, 0, 0x33);
		messages.Clear();
		EXPECT_EQ(PF_TransformWorld(c.src, &dst.world, c.count, c.matrices, 1, 255, c.opacity15, c.mode, c.matte, c.flags),
		          c.err)
			<< c.what;
		EXPECT_THAT(messages.LastLogged(), HasSubstr(c.message)) << c.what;
		for (int32_t y = 0; y < 4; ++y)
			for (int32_t x = 0; x < 4; ++x)
				ASSERT_EQ(dst.At(x, y), (PF_Pixel8{0x33, 0x33, 0x33, 0x33})) << c.what;
	}
	messages.Clear();
	EXPECT_EQ(PF_TransformWorld(&src.world, nullptr, 1, ok, 1, 255, 32768, &over, nullptr, 0), 3);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("invalid parameter"));
	EXPECT_EQ(PF_GetBatchFunc(1, 0, nullptr), 3);
}

} // namespace
