/*
 * PF_Blend and its straight and premultiplied forms; the in-front composites.
 */
#include <gmock/gmock.h>

#include "PF_TestSupport.h"
#include "PF_Xfer.h"

namespace {

using ::testing::HasSubstr;
using pf_test::PFTest;
using pf_test::TestWorld;

// An empty subclass gives these tests their own suite name.
class XferBlendTest : public PFTest {};

struct BlendCase {
	const char *what;
	// M_FIXED_ONE selects the second world entirely.
	M_Fixed ratio;
	PF_Pixel8 plain;    /* PF_Blend and PF_Blend_Premul */
	PF_Pixel8 straight; /* PF_Blend_Straight */
};

TEST_F(XferBlendTest, MixesByTheRatio)
{
	// One is opaque (alpha 255) and two is fully transparent (alpha 0).
	const PF_Pixel8 one{255, 200, 0, 10}, two{0, 0, 255, 20};
	const BlendCase cases[] = {
		{"ratio 0", 0, one, one},
		{"ratio 1", M_FIXED_ONE, two, {0, 0, 0, 0}},
		{"below 0 clamps", -5, one, one},
		{"above 1 clamps", 2 * M_FIXED_ONE, two, {0, 0, 0, 0}},
		/* 255 / 2 rounds to 128; the straight form takes colour only from the opaque pixel */
		{"half", M_FIXED_ONE / 2, {128, 100, 128, 15}, {128, 200, 0, 10}},
		/* a quarter: alpha 255 * 3 / 4 = 191.25 -> 191 */
		{"quarter", M_FIXED_ONE / 4, {191, 150, 64, 13}, {191, 200, 0, 10}},
	};
	using BlendFn = ErrCode (*)(PF_ProgPtr, const PF_LayerDef *, const PF_LayerDef *, M_Fixed, PF_LayerDef *);
	// Each ratio runs through all three functions; the plain and premultiplied forms expect the
	// same pixel.
	for (const BlendCase &c : cases) {
		const std::pair<BlendFn, PF_Pixel8> forms[] = {
			{PF_Blend, c.plain}, {PF_Blend_Premul, c.plain}, {PF_Blend_Straight, c.straight}};
		for (const auto &[fn, expected] : forms) {
			TestWorld<PF_Pixel8> a(2, 1), b(2, 1), out(2, 1);
			a.FillAll(one);
			b.FillAll(two);
			ASSERT_EQ(fn(nullptr, &a.world, &b.world, c.ratio, &out.world), 0);
			EXPECT_EQ(out.At(1, 0), expected) << c.what;
		}
	}
}

TEST_F(XferBlendTest, MixesDeepWorldsInPlace)
{
	TestWorld<PF_Pixel16> a(1, 1), b(1, 1);
	a.FillAll(PF_Pixel16{32768, 32768, 0, 1000});
	b.FillAll(PF_Pixel16{16384, 0, 32768, 3000});
	// The output may be an input; at half, alpha (32768 + 16384) / 2 = 24576 and red 32768 / 2 =
	// 16384.
	ASSERT_EQ(PF_Blend(nullptr, &a.world, &b.world, M_FIXED_ONE / 2, &a.world), 0);
	EXPECT_EQ(a.At(0, 0), (PF_Pixel16{24576, 16384, 16384, 2000}));
	/* straight: weights 32768 and 16384 give colours two thirds of the first */
	a.FillAll(PF_Pixel16{32768, 32768, 0, 1000});
	ASSERT_EQ(PF_Blend_Straight(nullptr, &a.world, &b.world, M_FIXED_ONE / 2, &a.world), 0);
	// Red (2 * 32768 + 0) / 3 = 21845, green 32768 / 3 = 10923, blue (2 * 1000 + 3000) / 3 = 1667.
	EXPECT_EQ(a.At(0, 0), (PF_Pixel16{24576, 21845, 10923, 1667}));
}

TEST_F(XferBlendTest, RefusesWorldsThatDoNotMatch)
{
	// out is filled with 0x33 so a refused call can be seen to write nothing.
	TestWorld<PF_Pixel8> a(2, 2), b(2, 3), out(2, 2, 0, 0x33);
	TestWorld<PF_Pixel16> deep(2, 2);
	// Mismatched sizes, then mismatched depths, then a null source, all give VT_ErrBadParam.
	EXPECT_EQ(PF_Blend(nullptr, &a.world, &b.world, 0, &out.world), VT_ErrBadParam);
	EXPECT_EQ(PF_Blend_Straight(nullptr, &a.world, &deep.world, 0, &out.world), VT_ErrBadParam);
	EXPECT_EQ(PF_Blend_Premul(nullptr, nullptr, &a.world, 0, &out.world), VT_ErrBadParam);
	EXPECT_THAT(messages.LastShown(), HasSubstr("invalid parameter"));
	EXPECT_EQ(out.At(1, 1), (PF_Pixel8{0x33, 0x33, 0x33, 0x33}));
}

using CompositeFn = ErrCode (*)(PF_ProgPtr, const M_Rect *, const PF_LayerDef *, uint8_t, M_Fixed, M_Fixed,
                                PF_LayerDef *);

TEST_F(XferBlendTest, StraightCompositeIsInFrontWithOpacity)
{
	// Each composite is checked against PF_TransferRect in front at the same opacity placed at (2,
	// 1), matching fixed positions 2.0 and 1.0.
	for (CompositeFn fn : {PF_CompositeRectDraft_Straight, PF_CompositeRectBest_Straight}) {
		TestWorld<PF_Pixel8> src(3, 2), dst(5, 4), expected(5, 4);
		src.FillAll(PF_Pixel8{200, 250, 10, 128});
		// One nearly transparent pixel tests how opacity mixes with source alpha.
		src.At(1, 1) = PF_Pixel8{0, 1, 1, 1};
		dst.FillAll(PF_Pixel8{128, 0, 255, 60});
		expected.FillAll(PF_Pixel8{128, 0, 255, 60});
		// Source rows 0 to 1, columns 1 to 2.
		M_Rect part{0, 1, 2, 3};
		PF_TransferDesc desc{};
		desc.mode = PF_XferMode_InFront;
		desc.opacity = 170;
		ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, 0, &part, &src.world, &desc, nullptr, 2, 1, &expected.world), 0);
		ASSERT_EQ(fn(nullptr, &part, &src.world, 170, 2 * M_FIXED_ONE, 1 * M_FIXED_ONE, &dst.world), 0);
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 5; ++x)
				EXPECT_EQ(dst.At(x, y), expected.At(x, y)) << x << ", " << y;
	}
}

TEST_F(XferBlendTest, DraftRoundsThePositionToTheNearestPixel)
{
	// 0x18000 is 1.5 and rounds to column 2; 0x17FFF is just below and rounds to column 1.
	for (M_Fixed x : {M_Fixed(0x18000), M_Fixed(0x17FFF)}) {
		TestWorld<PF_Pixel8> src(1, 1), dst(3, 1);
		src.FillAll(PF_Pixel8{255, 9, 8, 7});
		ASSERT_EQ(PF_CompositeRectDraft_Premul(nullptr, nullptr, &src.world, 255, x, 0, &dst.world), 0);
		int at = x == 0x18000 ? 2 : 1;
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(dst.At(i, 0), i == at ? (PF_Pixel8{255, 9, 8, 7}) : (PF_Pixel8{0, 0, 0, 0})) << std::hex << x;
	}
}

TEST_F(XferBlendTest, PremultipliedCompositeAddsWhatTheSourceLeaves)
{
	TestWorld<PF_Pixel8> src(1, 1), dst(1, 1);
	src.FillAll(PF_Pixel8{128, 64, 0, 0});
	dst.FillAll(PF_Pixel8{255, 0, 0, 255});
	/* keep = 127: red 64 + 0, blue 0 + mul(255, 127) = 127, alpha 128 + 127 */
	ASSERT_EQ(PF_CompositeRectBest_Premul(nullptr, nullptr, &src.world, 255, 0, 0, &dst.world), 0);
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{255, 64, 0, 127}));
	/* at opacity 128 the source itself is halved first: alpha mul(128, 128) = 64, red mul(64, 128) = 32 */
	TestWorld<PF_Pixel16> src16(1, 1), dst16(1, 1);
	src16.FillAll(PF_Pixel16{32768, 16384, 0, 0});
	ASSERT_EQ(PF_CompositeRectDraft_Premul(nullptr, nullptr, &src16.world, 255, 0, 0, &dst16.world), 0);
	// The destination starts at zero, so the premultiplied result is the source itself.
	EXPECT_EQ(dst16.At(0, 0), (PF_Pixel16{32768, 16384, 0, 0}));
	dst.FillAll(PF_Pixel8{0, 0, 0, 0});
	ASSERT_EQ(PF_CompositeRectDraft_Premul(nullptr, nullptr, &src.world, 128, 0, 0, &dst.world), 0);
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{64, 32, 0, 0}));
}

TEST_F(XferBlendTest, BestSpreadsAFractionalPositionOverTwoPixels)
{
	for (CompositeFn fn : {PF_CompositeRectBest_Straight, PF_CompositeRectBest_Premul}) {
		TestWorld<PF_Pixel8> src(1, 1), dst(3, 2);
		src.FillAll(PF_Pixel8{255, 200, 100, 50});
		// A half-pixel x position splits the source pixel over columns 0 and 1.
		ASSERT_EQ(fn(nullptr, nullptr, &src.world, 255, M_FIXED_ONE / 2, 0, &dst.world), 0);
		bool straight = fn == PF_CompositeRectBest_Straight;
		/* half of the pixel on each side: alpha 255 / 2 -> 128; straight colour stays whole,
		 * premultiplied colour halves */
		PF_Pixel8 half = straight ? PF_Pixel8{128, 200, 100, 50} : PF_Pixel8{128, 100, 50, 25};
		EXPECT_EQ(dst.At(0, 0), half);
		EXPECT_EQ(dst.At(1, 0), half);
		// Nothing spills into column 2 or into the second row.
		EXPECT_EQ(dst.At(2, 0), (PF_Pixel8{0, 0, 0, 0}));
		EXPECT_EQ(dst.At(0, 1), (PF_Pixel8{0, 0, 0, 0}));
	}
}

TEST_F(XferBlendTest, CompositeFailuresWriteNothing)
{
	TestWorld<PF_Pixel8> src(2, 2), dst(2, 2, 0, 0x44);
	TestWorld<PF_Pixel16> deep(2, 2);
	src.FillAll(PF_Pixel8{255, 1, 2, 3});
	EXPECT_EQ(PF_CompositeRectDraft_Straight(nullptr, nullptr, &deep.world, 255, 0, 0, &dst.world), VT_ErrBadParam);
	// The depth error carries PF_TransferRect's message.
	EXPECT_THAT(messages.LastShown(), HasSubstr("PF_TransferRect requires src and dst worlds to have same bit depth"));
	EXPECT_EQ(PF_CompositeRectBest_Premul(nullptr, nullptr, nullptr, 255, 0, 0, &dst.world), VT_ErrBadParam);
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	// The half-pixel offset 0x8000 needs the scratch buffer, which the forced failure refuses,
	// leaving dst unchanged.
	ErrCode err = PF_CompositeRectBest_Straight(nullptr, nullptr, &src.world, 255, 0x8000, 0, &dst.world);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(err, VT_ErrOutOfMemory);
	EXPECT_THAT(messages.LastShown(), HasSubstr("blending scratch buffer"));
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{0x44, 0x44, 0x44, 0x44}));
}

} // namespace
