/*
 * PF_TransferRect: placing and clipping, fields, the stencil modes' clearing, masks, dissolve
 * seeds per row, progress and the failures.
 */
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "PF_TestSupport.h"
#include "PF_Xfer.h"
#include "PF_XferReference.h"

namespace {

using ::testing::HasSubstr;
using pf_test::PFTest;
using pf_test::TestWorld;
using xref::Px;
using xref::Ref;

// Every field left unset stays zero from the value-initialisation.
PF_TransferDesc Desc(uint32_t mode, uint8_t opacity = 255, uint32_t seed = 0)
{
	PF_TransferDesc d{};
	d.mode = mode;
	d.seed = seed;
	d.opacity = opacity;
	return d;
}

/* Fills a world with a pattern of partial alphas and colours. */
template <typename P>
void Pattern(TestWorld<P> &w, int M, int salt)
{
	// Seven alphas cycle across the world, covering full, half, zero and both near-end values.
	// salt shifts the cycle so the source and destination differ. Every colour channel is reduced
	// modulo M + 1, so it stays within 0..M.
	const int alphas[] = {M, M / 2, 0, M - 1, 1, M / 3, M};
	for (int y = 0; y < w.world.height; ++y)
		for (int x = 0; x < w.world.width; ++x) {
			P &p = w.At(x, y);
			p.alpha = alphas[(x + 2 * y + salt) % 7];
			p.red = (x * 53 + y * 17 + salt) % (M + 1);
			p.green = (x * M / 5 + y + salt) % (M + 1);
			p.blue = (y * M / 3 + x * 7) % (M + 1);
		}
}

// Row by row, including padPixels extra pixels past each row's width, so a comparison also catches
// writes into row padding.
template <typename P>
std::vector<P> Snapshot(TestWorld<P> &w, int padPixels)
{
	std::vector<P> all;
	for (int y = 0; y < w.world.height; ++y)
		for (int x = 0; x < w.world.width + padPixels; ++x)
			all.push_back(w.At(x, y));
	return all;
}

/* What each destination pixel should be: the reference blend where the (clipped) source lands,
 * the old pixel elsewhere. */
template <typename P>
std::vector<P> Expected(const Ref &ref, int mode, int opacity, TestWorld<P> &src, const M_LRect &from,
                        int x, int y, TestWorld<P> &dst, int padPixels)
{
	// Destination (x, y) receives the source pixel at (from.left, from.top), and the offset holds
	// for the whole rectangle. A pixel counts as inside only if it is within the destination width
	// (padding is never written) and its source point is within both the rectangle and the source
	// world. The dy loop already bounds the height.
	std::vector<P> out;
	for (int dy = 0; dy < dst.world.height; ++dy)
		for (int dx = 0; dx < dst.world.width + padPixels; ++dx) {
			P old = dst.At(dx, dy);
			int sx = dx - x + from.left, sy = dy - y + from.top;
			bool inside = dx < dst.world.width && sx >= std::max(from.left, 0) && sy >= std::max(from.top, 0) &&
			              sx < std::min(from.right, src.world.width) && sy < std::min(from.bottom, src.world.height);
			if (!inside) {
				out.push_back(old);
				continue;
			}
			Px s = xref::FromPixel(src.At(sx, sy));
			// The source alpha is scaled by the opacity on every pixel, even when the opacity is
			// full, and the reference blend is computed after that.
			s.a = ref.mul(s.a, opacity);
			Px r = ref.xfer(mode, s, xref::FromPixel(old));
			// A four-channel 16-bit pixel is 8 bytes, so this branch picks the deep conversion.
			if constexpr (sizeof(P) == 8)
				out.push_back(xref::ToPixel16(r));
			else
				out.push_back(xref::ToPixel8(r));
		}
	return out;
}

class XferRectTest : public PFTest {};

struct PlaceCase {
	const char *what;
	bool whole;
	M_Rect from;
	int x, y;
};

TEST_F(XferRectTest, PlacesTheSourceRectangleClippedToBothWorlds)
{
	// The source world is 6 wide and 4 tall, and the destination 7 × 5. The rectangle {-2, -3, 9,
	// 9} reaches past the source world on every side, so Expected clips it to the world. x = 7
	// equals the destination width, so nothing lands.
	const PlaceCase cases[] = {
		{"whole source inside", true, {}, 1, 2},
		{"part of the source", false, {1, 2, 3, 5}, 0, 0},
		{"hanging over the top left", true, {}, -2, -1},
		{"hanging over the bottom right", false, {0, 0, 4, 6}, 4, 3},
		{"source rectangle beyond its world", false, {-2, -3, 9, 9}, 1, 1},
		{"entirely outside", true, {}, 7, 0},
	};
	for (int deep = 0; deep < 2; ++deep)
		for (const PlaceCase &c : cases) {
			SCOPED_TRACE(testing::Message() << c.what << ", deep " << deep);
			// A generic lambda, so one body serves both depths; the tag's type selects the pixel
			// type.
			auto run = [&](auto tag) {
				using P = decltype(tag);
				int M = deep ? 32768 : 255;
				Ref ref = deep ? Ref::Depth16() : Ref::Depth8();
				TestWorld<P> src(6, 4), dst(7, 5, 1, 0x5A);
				Pattern(src, M, 1);
				Pattern(dst, M, 4);
				M_LRect from = c.whole ? M_LRect{0, 0, 4, 6} : M_LRect{c.from.top, c.from.left, c.from.bottom, c.from.right};
				// At 16 bits the expected opacity is the 8-bit 150 rescaled with rounding:
				// (150·32768 + 128) / 255 = 19275.
				std::vector<P> expected = Expected(ref, PF_XferMode_InFront, deep ? (150 * 32768 + 128) / 255 : 150,
				                                   src, from, c.x, c.y, dst, 1);
				PF_TransferDesc desc = Desc(PF_XferMode_InFront, 150);
				// Arguments in order: no effect reference, two zeros, field 0, the source
				// rectangle or null for all of it, the source world, the descriptor, no mask, the
				// placement, and the destination.
				ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, 0, c.whole ? nullptr : &c.from, &src.world, &desc,
				                          nullptr, c.x, c.y, &dst.world),
				          0);
				EXPECT_EQ(Snapshot(dst, 1), expected);
			};
			deep ? run(PF_Pixel16{}) : run(PF_Pixel8{});
		}
}

// Fields count destination rows: field 1 writes even rows and field 2 odd rows. Source row 0 lands
// on row 1, so with field 1 the first row written is 2. The source's last row would fall at y = 6
// and is clipped away.
TEST_F(XferRectTest, FieldsPickEvenOrOddDestinationRows)
{
	for (int field : {1, 2}) {
		TestWorld<PF_Pixel8> src(3, 6), dst(3, 6);
		src.FillAll(PF_Pixel8{255, 1, 2, 3});
		dst.FillAll(PF_Pixel8{255, 9, 9, 9});
		PF_TransferDesc desc = Desc(PF_XferMode_Copy);
		ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, field, nullptr, &src.world, &desc, nullptr, 0, 1, &dst.world), 0);
		for (int y = 0; y < 6; ++y) {
			bool written = y >= 1 && (field == 1 ? y % 2 == 0 : y % 2 == 1);
			EXPECT_EQ(dst.At(1, y), written ? (PF_Pixel8{255, 1, 2, 3}) : (PF_Pixel8{255, 9, 9, 9}))
				<< "field " << field << ", row " << y;
		}
	}
}

// The 2 × 2 source sits at (2, 1). Under it alpha becomes mul(200, 128) = 100 and the colour is
// kept. Everywhere else in the destination is cleared to all zeros, but the padding pixel of each
// row must survive.
TEST_F(XferRectTest, StencilClearsTheDestinationOutsideTheSource)
{
	TestWorld<PF_Pixel8> src(2, 2), dst(5, 4, 1, 0x77);
	src.FillAll(PF_Pixel8{128, 0, 0, 0});
	dst.FillAll(PF_Pixel8{200, 10, 20, 30});
	for (int y = 0; y < 4; ++y)
		dst.Pad(y) = PF_Pixel8{1, 2, 3, 4};
	PF_TransferDesc desc = Desc(PF_XferMode_StencilAlpha);
	ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 2, 1, &dst.world), 0);
	for (int y = 0; y < 4; ++y) {
		for (int x = 0; x < 5; ++x) {
			bool under = x >= 2 && x < 4 && y >= 1 && y < 3;
			EXPECT_EQ(dst.At(x, y), under ? (PF_Pixel8{100, 10, 20, 30}) : (PF_Pixel8{0, 0, 0, 0}))
				<< x << ", " << y;
		}
		EXPECT_EQ(dst.Pad(y), (PF_Pixel8{1, 2, 3, 4})) << "row padding stays";
	}
	/* a stencil that lands nowhere leaves nothing of the destination */
	dst.FillAll(PF_Pixel8{200, 10, 20, 30});
	desc.mode = PF_XferMode_StencilLuma;
	// x = 50 puts the whole source past the destination, so every destination pixel is cleared.
	ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 50, 1, &dst.world), 0);
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{0, 0, 0, 0}));
	EXPECT_EQ(dst.At(4, 3), (PF_Pixel8{0, 0, 0, 0}));
	/* the silhouettes cut only where the source is */
	dst.FillAll(PF_Pixel8{200, 10, 20, 30});
	desc.mode = PF_XferMode_SilhouetteAlpha;
	// Unlike the stencils, silhouette alpha changes only the pixels under the source; (4, 3) lies
	// outside the 2 × 2 source and keeps its old value.
	ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 0, 0, &dst.world), 0);
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{100, 10, 20, 30})) << "mul(200, 255 - 128) = 100";
	EXPECT_EQ(dst.At(4, 3), (PF_Pixel8{200, 10, 20, 30}));
}

TEST_F(XferRectTest, MaskAlphaScalesTheSourceAndIsZeroWhereTheMaskIsNot)
{
	TestWorld<PF_Pixel16> src(4, 3), dst(4, 3);
	src.FillAll(PF_Pixel16{32768, 32768, 0, 0});
	dst.FillAll(PF_Pixel16{32768, 0, 0, 32768});
	TestWorld<PF_Pixel8> maskPixels(2, 2); /* an 8-bit mask on a deep transfer */
	maskPixels.FillAll(PF_Pixel8{255, 0, 0, 0});
	maskPixels.At(1, 1).alpha = 128;
	// The mask is placed at offset {1, 1}, so it covers destination pixels (1..2, 1..2).
	PF_MaskWorld mask{maskPixels.world, {1, 1}};
	PF_TransferDesc desc = Desc(PF_XferMode_InFront);
	ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, &mask, 0, 0, &dst.world), 0);
	Ref ref = Ref::Depth16();
	// The mask alpha of 128 rescaled to the deep range: (128·32768 + 128) / 255 = 16448. That
	// becomes the source alpha at destination (2, 2). The three fully masked pixels copy the
	// opaque source, and everything outside the mask keeps the destination.
	int half = (128 * 32768 + 128) / 255;
	Px blended = ref.xfer(2, Px{half, 32768, 0, 0}, Px{32768, 0, 0, 32768});
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 4; ++x) {
			PF_Pixel16 expected{32768, 0, 0, 32768};
			if ((x == 1 || x == 2) && (y == 1 || y == 2))
				expected = (x == 2 && y == 2) ? xref::ToPixel16(blended) : PF_Pixel16{32768, 32768, 0, 0};
			EXPECT_EQ(dst.At(x, y), expected) << x << ", " << y;
		}
}

// The expected rows are built by blending each source row into a copy of the destination one row
// at a time, using the per-row seed the transfer is expected to derive.
TEST_F(XferRectTest, DissolveSeedsEachDestinationRow)
{
	const uint32_t seed = 4242;
	for (int field : {0, 2}) {
		TestWorld<PF_Pixel8> src(20, 6), dst(24, 8), expected(24, 8);
		Pattern(src, 255, 3);
		Pattern(dst, 255, 1);
		Pattern(expected, 255, 1);
		PF_TransferDesc desc = Desc(PF_XferMode_Dissolve, 240, seed);
		ASSERT_EQ(PF_TransferRect(nullptr, 0, 0, field, nullptr, &src.world, &desc, nullptr, 3, 1, &dst.world), 0);
		/* row 1 starts at seed + left (3); row y + 1 at the seed of row y + 12281 y */
		uint32_t rowSeed = seed + 3;
		// The seed advances in the loop's increment, which also runs after the continue, so
		// odd-only transfers (field 2) see the same per-row seeds as full ones.
		for (int y = 1; y < 7; rowSeed += 12281u * uint32_t(y), ++y) {
			if (field == 2 && y % 2 == 0)
				continue;
			PF_TransferDesc rowDesc = Desc(PF_XferMode_Dissolve, 240, rowSeed);
			// Source row y − 1 lands on destination row y, starting at column 3, 20 pixels wide.
			ASSERT_EQ(PF_BlendDescFunc(&rowDesc, 20, &src.At(0, y - 1), nullptr, &expected.At(3, y)), 0);
		}
		EXPECT_EQ(Snapshot(dst, 0), Snapshot(expected, 0)) << "field " << field;
	}
}

// Laid out to pass as an effect reference: self must point at the struct itself. These tests
// expect progress calls when mark is 16025 and none when it is 1. calls records each (done, total)
// pair, and answerOnSecond is returned from the second call.
struct FakeEffectRef {
	void *self;
	void *abort;
	PF_ProgressFunc progress;
	int16_t mark;
	std::vector<std::pair<int32_t, int32_t>> calls;
	ErrCode answerOnSecond;
};

ErrCode RecordProgress(PF_ProgPtr ref, int32_t done, int32_t total)
{
	auto *effect = static_cast<FakeEffectRef *>(ref);
	effect->calls.push_back({done, total});
	// Every call but the second returns 0, so only the second can stop the transfer.
	return effect->calls.size() == 2 ? effect->answerOnSecond : 0;
}

// The expected calls come before rows 0, 128 and 256 with done = row + 1. When the second call
// answers PF_Interrupt_Cancel, PF_TransferRect returns that code, row 128 is still finished, and
// row 129 keeps its unwritten all-zero value.
TEST_F(XferRectTest, ProgressEvery128RowsAndItsAnswerStops)
{
	for (ErrCode answer : {ErrCode{0}, ErrCode{PF_Interrupt_Cancel}}) {
		TestWorld<PF_Pixel8> src(1, 300), dst(1, 300);
		src.FillAll(PF_Pixel8{255, 7, 7, 7});
		FakeEffectRef effect{nullptr, nullptr, RecordProgress, 16025, {}, answer};
		effect.self = &effect;
		PF_TransferDesc desc = Desc(PF_XferMode_Copy);
		EXPECT_EQ(PF_TransferRect(&effect, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 0, 0, &dst.world), answer);
		if (answer == 0) {
			EXPECT_EQ(effect.calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 300}, {129, 300}, {257, 300}}));
			EXPECT_EQ(dst.At(0, 299), (PF_Pixel8{255, 7, 7, 7}));
		} else {
			EXPECT_EQ(effect.calls.size(), 2u);
			EXPECT_EQ(dst.At(0, 128), (PF_Pixel8{255, 7, 7, 7})) << "the row of the call is done";
			EXPECT_EQ(dst.At(0, 129), (PF_Pixel8{0, 0, 0, 0})) << "no row after it";
		}
	}
	/* a reference that is not an effect reference gets no calls */
	TestWorld<PF_Pixel8> src(1, 2), dst(1, 2);
	FakeEffectRef other{nullptr, nullptr, RecordProgress, 1, {}, 0};
	other.self = &other;
	PF_TransferDesc desc = Desc(PF_XferMode_Copy);
	EXPECT_EQ(PF_TransferRect(&other, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 0, 0, &dst.world), 0);
	EXPECT_TRUE(other.calls.empty());
}

TEST_F(XferRectTest, FailuresWriteNothing)
{
	TestWorld<PF_Pixel8> src(2, 2), dst(3, 3), mask(2, 2);
	TestWorld<PF_Pixel16> deep(3, 3);
	src.FillAll(PF_Pixel8{255, 1, 1, 1});
	dst.FillAll(PF_Pixel8{255, 9, 9, 9});
	mask.FillAll(PF_Pixel8{255, 0, 0, 0});
	PF_MaskWorld maskWorld{mask.world, {0, 0}};
	// A stencil mode clears the whole destination on success, so the destination still holding its
	// fill at the end shows that none of the failing calls wrote anything.
	PF_TransferDesc desc = Desc(PF_XferMode_StencilAlpha);

	EXPECT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 0, 0, &deep.world), VT_ErrBadParam);
	EXPECT_THAT(messages.LastShown(), HasSubstr("PF_TransferRect requires src and dst worlds to have same bit depth"));

	// Mode 34 is outside the modes handled, and the call reports VT_ErrUnimplemented.
	PF_TransferDesc bad = Desc(34);
	EXPECT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &bad, nullptr, 0, 0, &dst.world),
	          VT_ErrUnimplemented);
	EXPECT_THAT(messages.LastShown(), HasSubstr("unimplemented transfer mode."));

	EXPECT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, nullptr, &desc, nullptr, 0, 0, &dst.world), VT_ErrBadParam);
	EXPECT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, nullptr, nullptr, 0, 0, &dst.world), VT_ErrBadParam);
	PF_LayerDef damaged = dst.world;
	// Three 8-bit pixels need 12 bytes per row.
	damaged.row_bytes = 4; /* narrower than its width */
	EXPECT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 0, 0, &damaged), VT_ErrBadParam);
	EXPECT_THAT(messages.LastShown(), HasSubstr("invalid parameter"));

	// A filter that returns 1 for every call makes the mask path's scratch allocation fail. It is
	// removed right after the call so later allocations are unaffected.
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	ErrCode err = PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, &maskWorld, 0, 0, &dst.world);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(err, VT_ErrOutOfMemory);
	EXPECT_THAT(messages.LastShown(), HasSubstr("blending scratch buffer"));

	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 3; ++x)
			ASSERT_EQ(dst.At(x, y), (PF_Pixel8{255, 9, 9, 9})) << x << ", " << y;
}

} // namespace

namespace {

/* Before PF_Birth the 8-bit divide table does not exist: the blending operations refuse. */
class XferUnbornTest : public vt_test::LibraryTest {};

// Without PF_Birth, the transfer, the blend and the composite each return VT_ErrDeath, and dst
// keeps its 0x21 fill.
TEST_F(XferUnbornTest, BlendingBeforeTheEngineStartsIsRefused)
{
	pf_test::TestWorld<PF_Pixel8> src(2, 2), dst(2, 2, 0, 0x21);
	PF_TransferDesc desc{};
	desc.mode = PF_XferMode_InFront;
	desc.opacity = 255;
	EXPECT_EQ(PF_TransferRect(nullptr, 0, 0, 0, nullptr, &src.world, &desc, nullptr, 0, 0, &dst.world), VT_ErrDeath);
	EXPECT_EQ(PF_BlendDescFunc(&desc, 2, &src.At(0, 0), nullptr, &dst.At(0, 0)), VT_ErrDeath);
	EXPECT_EQ(PF_CompositeRectBest_Straight(nullptr, nullptr, &src.world, 255, 0, 0, &dst.world), VT_ErrDeath);
	EXPECT_THAT(messages.LastShown(), ::testing::HasSubstr("the pixel engine has not been started"));
	EXPECT_EQ(dst.At(1, 1), (PF_Pixel8{0x21, 0x21, 0x21, 0x21}));
}

} // namespace
