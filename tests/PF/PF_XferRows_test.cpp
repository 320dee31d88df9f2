/*
 * Transfer descriptors and the row routines: choosing a routine, opacity and mask rows, dissolve,
 * the descriptor's premultiply part and blending premultiplied rows.
 */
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

// Value-initialisation zeroes every field not set here, so the premultiply routines and
// premul_rows stay null or 0 until PF_GetTransferDesc or PF_GetTransferDescPlus fills them.
PF_TransferDesc Desc(uint32_t mode, uint8_t opacity = 255, uint32_t seed = 0, uint8_t keepAlpha = 0)
{
	PF_TransferDesc d{};
	d.mode = mode;
	d.seed = seed;
	d.opacity = opacity;
	d.dissolve_keep_alpha = keepAlpha;
	return d;
}

/* A row of n pixels that walks through alphas and colours, ends of the range included. */
template <typename P>
std::vector<P> Row(int n, int M, int salt)
{
	// The six alphas cover 0, M and their near neighbours, and salt rotates which alpha each index
	// gets, so rows built with different salts do not line up. For example, index 0 with salt 1
	// gets alphas[1] = M and red (0 + 11) % (M + 1) = 11. Taking every colour mod M + 1 keeps it
	// within 0..M.
	const int alphas[] = {0, M, 1, M / 2, M - 1, M / 3};
	std::vector<P> row(n);
	for (int i = 0; i < n; ++i) {
		row[i].alpha = alphas[(i + salt) % 6];
		row[i].red = (i * 37 + salt * 11) % (M + 1);
		row[i].green = (i * M / 7 + salt) % (M + 1);
		row[i].blue = ((i + salt) % 3 == 0) ? M : (i * 5) % (M + 1);
	}
	return row;
}

class XferRowTest : public PFTest {};

TEST_F(XferRowTest, EveryModeHasARoutineAtBothDepths)
{
	// Each mode below PF_XferMode_Count must yield a non-null routine from both the 8-bit and the
	// 16-bit getter.
	for (uint32_t mode = 0; mode < PF_XferMode_Count; ++mode) {
		PF_TransferDesc desc = Desc(mode);
		PF_XferRowFunc8 f8 = nullptr;
		PF_XferRowFunc16 f16 = nullptr;
		ASSERT_EQ(PF_GetTransferFunc(&desc, &f8), 0);
		ASSERT_EQ(PF_GetTransferFunc16(&desc, &f16), 0);
		EXPECT_NE(f8, nullptr);
		EXPECT_NE(f16, nullptr);
	}
}

TEST_F(XferRowTest, ModeAbove33IsUnimplementedEverywhere)
{
	// The outputs are preset to 1 so that the test proves a failing getter writes null rather than
	// leaving the old pointer in place.
	PF_TransferDesc desc = Desc(34);
	PF_XferRowFunc8 f8 = reinterpret_cast<PF_XferRowFunc8>(1);
	PF_XferRowFunc16 f16 = reinterpret_cast<PF_XferRowFunc16>(1);
	EXPECT_EQ(PF_GetTransferFunc(&desc, &f8), VT_ErrUnimplemented);
	EXPECT_EQ(f8, nullptr);
	EXPECT_THAT(messages.LastShown(), HasSubstr("unimplemented transfer mode."));
	EXPECT_EQ(PF_GetTransferFunc16(&desc, &f16), VT_ErrUnimplemented);
	EXPECT_EQ(f16, nullptr);

	// out is preset to mode 7 and opacity 9 to show that failing descriptor getters leave it
	// untouched. flags is preset to 5 to show it is zeroed on failure.
	PF_TransferDesc out = Desc(7, 9);
	EXPECT_EQ(PF_GetTransferDesc(&desc, &out), VT_ErrUnimplemented);
	EXPECT_EQ(PF_GetTransferDescPlus(&desc, &out), VT_ErrUnimplemented);
	EXPECT_EQ(out.mode, 7u);
	EXPECT_EQ(out.opacity, 9);
	uint32_t flags = 5;
	EXPECT_EQ(PF_GetTransferFlags(&desc, &flags), VT_ErrUnimplemented);
	EXPECT_EQ(flags, 0u);

	PF_Pixel8 src{255, 1, 2, 3}, dst{4, 5, 6, 7};
	// The largest mode value must also be refused by all three blend entry points, and dst must
	// keep its bytes, so nothing is written before the refusal.
	desc.mode = 0xFFFFFFFFu;
	EXPECT_EQ(PF_BlendDescFunc(&desc, 1, &src, nullptr, &dst), VT_ErrUnimplemented);
	EXPECT_EQ(PF_BlendDescFuncPlus(&desc, 1, &src, nullptr, &dst), VT_ErrUnimplemented);
	EXPECT_EQ(PF_BlendDescUnivFunc(&desc, 0, 1, &src, nullptr, &dst), VT_ErrUnimplemented);
	EXPECT_EQ(dst, (PF_Pixel8{4, 5, 6, 7}));
}

TEST_F(XferRowTest, BadArgumentsAreRefused)
{
	PF_TransferDesc desc = Desc(2);
	PF_XferRowFunc8 f8 = nullptr;
	PF_Pixel8 src{255, 1, 2, 3}, dst{4, 5, 6, 7};
	// Null descriptors, null outputs and a negative count all give VT_ErrBadParam. The last call
	// shows that a count of 0 is accepted.
	EXPECT_EQ(PF_GetTransferFunc(nullptr, &f8), VT_ErrBadParam);
	EXPECT_EQ(PF_GetTransferFunc(&desc, nullptr), VT_ErrBadParam);
	EXPECT_EQ(PF_GetTransferDesc(&desc, nullptr), VT_ErrBadParam);
	EXPECT_EQ(PF_GetTransferFlags(nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(PF_BlendDescFunc(nullptr, 1, &src, nullptr, &dst), VT_ErrBadParam);
	EXPECT_EQ(PF_BlendDescFunc(&desc, -1, &src, nullptr, &dst), VT_ErrBadParam);
	EXPECT_EQ(PF_BlendDescFuncPlus(&desc, 1, nullptr, nullptr, &dst), VT_ErrBadParam);
	// In the Univ form the argument after the descriptor selects 16-bit rows: 1 goes with
	// PF_Pixel16 data elsewhere in this file, and 0 with PF_Pixel8 data.
	EXPECT_EQ(PF_BlendDescUnivFunc(&desc, 1, 1, &src, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_THAT(messages.LastShown(), HasSubstr("invalid parameter"));
	EXPECT_EQ(dst, (PF_Pixel8{4, 5, 6, 7}));
	EXPECT_EQ(PF_BlendDescFunc(&desc, 0, &src, nullptr, &dst), 0);
}

/* Each pixel's source alpha is mul(alpha, opacity), then mul(mask alpha, that). */
TEST_F(XferRowTest, RowsScaleBySourceOpacityAndMaskThenBlendEachPixel)
{
	// 48 is a multiple of 6, so each of Row's alphas appears eight times. Dissolve is skipped
	// because its result depends on random draws, and it is checked separately below.
	const int n = 48;
	for (int deep = 0; deep < 2; ++deep) {
		Ref ref = deep ? Ref::Depth16() : Ref::Depth8();
		for (uint32_t mode = 0; mode < PF_XferMode_Count; ++mode) {
			if (mode == PF_XferMode_Dissolve)
				continue;
			for (bool withMask : {false, true}) {
				SCOPED_TRACE(testing::Message() << "deep " << deep << ", mode " << mode << ", mask " << withMask);
				PF_TransferDesc desc = Desc(mode, 200);
				// The 8-bit opacity 200 is rescaled to the 0..32768 range with rounding: (200 *
				// 32768 + 128) / 255 = 6553728 / 255, which truncates to 25700.
				int opacity = deep ? (200 * 32768 + 128) / 255 : 200;
				std::vector<Px> src, mask, dst, expected;
				std::vector<PF_Pixel8> s8 = Row<PF_Pixel8>(n, 255, 1), m8 = Row<PF_Pixel8>(n, 255, 4),
				                       d8 = Row<PF_Pixel8>(n, 255, 3);
				std::vector<PF_Pixel16> s16 = Row<PF_Pixel16>(n, 32768, 1),
				                        m16 = Row<PF_Pixel16>(n, 32768, 4),
				                        d16 = Row<PF_Pixel16>(n, 32768, 3);
				// The expected pixels are computed from copies before the call, because the
				// routine overwrites the destination row in place.
				for (int i = 0; i < n; ++i) {
					Px s = deep ? xref::FromPixel(s16[i]) : xref::FromPixel(s8[i]);
					Px d = deep ? xref::FromPixel(d16[i]) : xref::FromPixel(d8[i]);
					Px m = deep ? xref::FromPixel(m16[i]) : xref::FromPixel(m8[i]);
					s.a = ref.mul(s.a, opacity);
					if (withMask)
						s.a = ref.mul(m.a, s.a);
					expected.push_back(ref.xfer(int(mode), s, d));
				}
				if (deep)
					ASSERT_EQ(PF_BlendDescUnivFunc(&desc, 1, n, s16.data(), withMask ? m16.data() : nullptr,
					                               d16.data()), 0);
				else
					ASSERT_EQ(PF_BlendDescFunc(&desc, n, s8.data(), withMask ? m8.data() : nullptr, d8.data()),
					          0);
				for (int i = 0; i < n; ++i) {
					Px got = deep ? xref::FromPixel(d16[i]) : xref::FromPixel(d8[i]);
					// Comparing whole Px values catches a wrong channel as well as a wrong alpha.
					ASSERT_TRUE(got == expected[i]) << "pixel " << i;
				}
			}
		}
	}
}

/* The dissolve rule, written out: r = generator result (low byte for 8-bit), state + 1 after
 * every pixel. */
template <typename P>
std::vector<P> DissolveExpected(const Ref &ref, const PF_TransferDesc &desc, const std::vector<P> &src,
                                const std::vector<P> *mask, std::vector<P> dst)
{
	// The function takes dst by value, so it returns its own result row and leaves the caller's
	// row alone.
	uint32_t state = desc.seed;
	// 8-bit opacity is used as it stands. For 16-bit it is rescaled to 0..32768 the same way the
	// row test does.
	int opacity = ref.eight ? desc.opacity : (desc.opacity * 32768 + 128) / 255;
	for (size_t i = 0; i < src.size(); ++i) {
		int a = ref.mul(src[i].alpha, opacity);
		if (mask)
			a = ref.mul((*mask)[i].alpha, a);
		// An alpha of 0 never shows and an alpha of M always shows; neither case calls Rand. Only
		// alphas strictly between them draw a number.
		bool show = a >= ref.M;
		if (a > 0 && a < ref.M) {
			int r = int(xref::Rand(&state));
			// Masking keeps the low byte, so for 8-bit r falls in 0..255, the same range as a.
			if (ref.eight)
				r &= 0xFF;
			show = r <= a;
		}
		if (show) {
			// With dissolve_keep_alpha set, a shown pixel takes the source colour but keeps the
			// destination alpha. Otherwise it becomes fully opaque at M.
			auto alpha = desc.dissolve_keep_alpha ? dst[i].alpha : decltype(dst[i].alpha)(ref.M);
			dst[i] = src[i];
			dst[i].alpha = alpha;
		}
		++state;
	}
	return dst;
}

TEST_F(XferRowTest, DissolveShowsPixelsByChanceOfTheirAlpha)
{
	// The 300 pixels get seed 987654 and opacity 230 for each keep setting: the 8-bit pass uses a
	// mask row and the 16-bit pass has none.
	const int n = 300;
	for (uint8_t keep : {0, 1}) {
		PF_TransferDesc desc = Desc(PF_XferMode_Dissolve, 230, 987654, keep);
		std::vector<PF_Pixel8> s8 = Row<PF_Pixel8>(n, 255, 2), m8 = Row<PF_Pixel8>(n, 255, 5),
		                       d8 = Row<PF_Pixel8>(n, 255, 1);
		std::vector<PF_Pixel8> e8 = DissolveExpected(Ref::Depth8(), desc, s8, &m8, d8);
		ASSERT_EQ(PF_BlendDescFunc(&desc, n, s8.data(), m8.data(), d8.data()), 0);
		EXPECT_EQ(d8, e8) << "keep " << int(keep);

		std::vector<PF_Pixel16> s16 = Row<PF_Pixel16>(n, 32768, 2), d16 = Row<PF_Pixel16>(n, 32768, 1);
		std::vector<PF_Pixel16> e16 = DissolveExpected<PF_Pixel16>(Ref::Depth16(), desc, s16, nullptr, d16);
		ASSERT_EQ(PF_BlendDescUnivFunc(&desc, 1, n, s16.data(), nullptr, d16.data()), 0);
		EXPECT_EQ(d16, e16) << "keep " << int(keep);
	}
}

TEST_F(XferRowTest, DissolveCopiesOpaqueAndSkipsTransparentPixels)
{
	// At opacity 255 the opaque pixel reaches M and is copied without a draw. The alpha-0 pixel
	// never shows and leaves the destination as it was.
	PF_TransferDesc desc = Desc(PF_XferMode_Dissolve, 255, 1);
	PF_Pixel8 src[2] = {{255, 1, 2, 3}, {0, 9, 9, 9}}, dst[2] = {{10, 20, 30, 40}, {10, 20, 30, 40}};
	ASSERT_EQ(PF_BlendDescFunc(&desc, 2, src, nullptr, dst), 0);
	EXPECT_EQ(dst[0], (PF_Pixel8{255, 1, 2, 3}));
	EXPECT_EQ(dst[1], (PF_Pixel8{10, 20, 30, 40}));
	/* the per-pixel table cannot dissolve: it leaves the pixel */
	PF_Pixel8 d{10, 20, 30, 40};
	// PFp_G_Xfer1_table8 is indexed by mode and blends a single pixel.
	PFp_G_Xfer1_table8[PF_XferMode_Dissolve](&src[0], &d);
	EXPECT_EQ(d, (PF_Pixel8{10, 20, 30, 40}));
}

TEST_F(XferRowTest, DescriptorsGetThePremultiplyRoutinesAndFlags)
{
	// PF_GetTransferDesc copies mode, opacity and seed and fills the four premultiply routines.
	// The checks show that PF_XferMode_InFront is mode 2.
	PF_TransferDesc desc = Desc(PF_XferMode_InFront, 77, 42), out{};
	ASSERT_EQ(PF_GetTransferDesc(&desc, &out), 0);
	EXPECT_EQ(out.mode, 2u);
	EXPECT_EQ(out.opacity, 77);
	EXPECT_EQ(out.seed, 42u);
	EXPECT_NE(out.premul8, nullptr);
	EXPECT_NE(out.unpremul8, nullptr);
	EXPECT_NE(out.premul16, nullptr);
	EXPECT_NE(out.unpremul16, nullptr);
	PF_Pixel8 p{128, 200, 100, 0};
	// Alpha 128 scales each colour: (128 * 200 + 127) / 255 = 100 and (128 * 100 + 127) / 255 =
	// 50, while blue 0 stays 0.
	out.premul8(1, nullptr, &p);
	EXPECT_EQ(p, (PF_Pixel8{128, 100, 50, 0})) << "fcm[128][200] = 100, fcm[128][100] = 50";

	// Dissolve's PremulRows flag depends on dissolve_keep_alpha: when the destination alpha is
	// kept, only PF_XferFlag_Random remains.
	struct FlagCase {
		uint32_t mode;
		uint8_t keep;
		uint32_t flags;
	} cases[] = {
		{PF_XferMode_Copy, 0, PF_XferFlag_PremulRows},
		{PF_XferMode_Dissolve, 0, PF_XferFlag_PremulRows | PF_XferFlag_Random},
		{PF_XferMode_Dissolve, 1, PF_XferFlag_Random},
		{PF_XferMode_InFront, 0, 0},
		{PF_XferMode_StencilLuma, 0, PF_XferFlag_ClearsOutside | PF_XferFlag_AlphaOnly},
		{PF_XferMode_SilhouetteAlpha, 0, PF_XferFlag_AlphaOnly},
		{PF_XferMode_PinLight, 0, 0},
	};
	for (const FlagCase &c : cases) {
		PF_TransferDesc d = Desc(c.mode, 255, 0, c.keep), plus{};
		uint32_t flags = 99;
		ASSERT_EQ(PF_GetTransferFlags(&d, &flags), 0);
		EXPECT_EQ(flags, c.flags) << "mode " << c.mode;
		// premul_rows is preset to 1, and the descriptor is passed as both input and output, to
		// show that the plain getter works in place and never writes premul_rows. The Plus form
		// sets premul_rows from the PremulRows flag.
		d.premul_rows = 1;
		ASSERT_EQ(PF_GetTransferDesc(&d, &d), 0) << "in place";
		EXPECT_EQ(d.premul_rows, 1) << "only the Plus form sets it";
		ASSERT_EQ(PF_GetTransferDescPlus(&d, &plus), 0);
		EXPECT_EQ(plus.premul_rows, (c.flags & PF_XferFlag_PremulRows) ? 1 : 0) << "mode " << c.mode;
	}
}

/* Premultiplied rows are blended straight and premultiplied back where the blend changed them. */
TEST_F(XferRowTest, PremultipliedRowsBlendThroughStraightColour)
{
	const Ref ref = Ref::Depth8();
	// fcm rounds a * c / 255. fcd divides back with rounding by a / 2 and saturates at 255 once c
	// reaches a. For a = 128, c = 200 premultiplies to 100, and fcd gives (25500 + 64) / 128 =
	// 199, so the round trip does not always return the starting value.
	auto fcm = [](int a, int c) { return (a * c + 127) / 255; };
	auto fcd = [](int a, int c) { return c < a ? (255 * c + a / 2) / a : 255; };
	// Zero alpha maps to all zeros and full alpha leaves the colour as it is. Only partial alphas
	// are divided.
	auto unpremul = [&](Px p) {
		if (p.a == 0)
			return Px{0, 0, 0, 0};
		if (p.a < 255)
			for (int i = 0; i < 3; ++i)
				p.chan(i) = fcd(p.a, p.chan(i));
		return p;
	};
	auto premul = [&](Px p) {
		if (p.a == 0)
			return Px{0, 0, 0, 0};
		if (p.a < 255)
			for (int i = 0; i < 3; ++i)
				p.chan(i) = fcm(p.a, p.chan(i));
		return p;
	};
	for (uint32_t mode : {PF_XferMode_InFront, PF_XferMode_Multiply, PF_XferMode_LinearLight}) {
		// The descriptor comes from the Plus getter, so premul_rows follows the mode's flags.
		// InFront has no PremulRows flag in the table above, so it takes the straight-colour path
		// this test models.
		PF_TransferDesc desc{}, plain = Desc(mode, 180);
		ASSERT_EQ(PF_GetTransferDescPlus(&plain, &desc), 0);
		std::vector<PF_Pixel8> src = Row<PF_Pixel8>(40, 255, 2), dst = Row<PF_Pixel8>(40, 255, 3);
		for (auto *row : {&src, &dst})
			for (auto &p : *row)
				p = xref::ToPixel8(premul(xref::FromPixel(p)));
		src[0].alpha = 0; /* an untouched pixel whose round trip would not come back exact */
		dst[0] = PF_Pixel8{3, 2, 1, 0};
		std::vector<PF_Pixel8> expected = dst;
		// expected is replaced only where the straight blend changed the pixel. Pixels the blend
		// leaves alone must keep their stored bytes, not a rounded round trip.
		for (size_t i = 0; i < src.size(); ++i) {
			Px s = unpremul(xref::FromPixel(src[i])), d = unpremul(xref::FromPixel(dst[i]));
			// Opacity 180 scales the straight source alpha before the blend, as in the plain row
			// test.
			s.a = ref.mul(s.a, 180);
			Px r = ref.xfer(int(mode), s, d);
			if (!(r == d))
				expected[i] = xref::ToPixel8(premul(r));
		}
		ASSERT_EQ(PF_BlendDescFuncPlus(&desc, 40, src.data(), nullptr, dst.data()), 0);
		EXPECT_EQ(dst, expected) << "mode " << mode;
	}
}

TEST_F(XferRowTest, PremultipliedRowsOfWholePixelModesAreBlendedDirectly)
{
	// Copy carries PF_XferFlag_PremulRows, so premul_rows is 1 and the rows are blended as stored.
	PF_TransferDesc plain = Desc(PF_XferMode_Copy), desc{};
	ASSERT_EQ(PF_GetTransferDescPlus(&plain, &desc), 0);
	ASSERT_EQ(desc.premul_rows, 1);
	PF_Pixel8 src[2] = {{3, 2, 1, 0}, {0, 0, 0, 0}}, dst[2] = {{9, 9, 9, 9}, {1, 1, 1, 1}};
	ASSERT_EQ(PF_BlendDescFuncPlus(&desc, 2, src, nullptr, dst), 0);
	// The partial-alpha source pixel is copied byte for byte, and the alpha-0 source leaves the
	// destination unchanged.
	EXPECT_EQ(dst[0], (PF_Pixel8{3, 2, 1, 0}));
	EXPECT_EQ(dst[1], (PF_Pixel8{1, 1, 1, 1}));
}

TEST_F(XferRowTest, PremultipliedRowsWithoutScratchMemoryLeaveTheRow)
{
	PF_TransferDesc desc = Desc(PF_XferMode_InFront);
	PF_Pixel8 src{128, 64, 0, 0}, dst{255, 9, 9, 9};
	// A filter that answers 1 makes allocations fail, so the scratch buffer cannot be had. It is
	// removed straight after the call so that later allocations succeed.
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	ErrCode err = PF_BlendDescFuncPlus(&desc, 1, &src, nullptr, &dst);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(err, VT_ErrOutOfMemory);
	EXPECT_THAT(messages.LastShown(), HasSubstr("blending scratch buffer"));
	EXPECT_EQ(dst, (PF_Pixel8{255, 9, 9, 9}));
	/* a count whose three scratch rows need more than 32 bits of bytes (12 * 357913942 is 8 more
	 * than 2^32) is refused whole, not wrapped to a small block */
	EXPECT_EQ(PF_BlendDescFuncPlus(&desc, 357913942, &src, nullptr, &dst), VT_ErrOutOfMemory);
	// Both refusals happen before the row is touched.
	EXPECT_EQ(dst, (PF_Pixel8{255, 9, 9, 9}));
}

} // namespace
