/*
 * Tests the C world entry points: creation and disposal, bitmap lookup and wrapping, typed pixel
 * access and fills. A world from PF_NewWorld keeps its BM bitmap in platform_world and carries
 * PF_WORLD_STAMP; PF_DisposeWorld accepts only stamped worlds, so TestWorld records and wrapped
 * bitmaps are refused and stay untouched. The fixture's messages store what was logged or shown,
 * and error cases check the last entry.
 */
#include <gmock/gmock.h>

#include "EMUL.h"
#include "PF_TestSupport.h"

namespace {

using ::testing::HasSubstr;
using pf_test::PFTest;
using pf_test::TestWorld;

// flags is passed to PF_NewWorld, result is the expected code and deep says whether an 8-byte
// pixel world is expected.
struct NewCase {
	int32_t width, height, flags;
	ErrCode result;
	bool deep;
};

TEST_F(PFTest, NewWorldChecksSizeAndPicksDepth)
{
	// Sizes up to 30000 are accepted while 30001, 0 and -1 give 516; flags 2 and 3 give a deep
	// world and 0, 4 and 6 do not.
	const NewCase cases[] = {
		{1, 1, 0, 0, false},       {30000, 1, 0, 0, false},   {1, 30000, 2, 0, true},
		{7, 5, 3, 0, true},        {7, 5, 6, 0, false},       {7, 5, 4, 0, false},
		{30001, 1, 0, 516, false}, {1, 30001, 2, 516, false}, {0, 5, 0, 516, false},
		{5, -1, 0, 516, false},
	};
	for (const NewCase &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flags " << c.flags);
		PF_LayerDef world;
		// Garbage bytes show the call writes the whole record: a refused call leaves it all zero.
		std::memset(&world, 0x77, sizeof world);
		messages.Clear();
		ASSERT_EQ(PF_NewWorld(nullptr, c.width, c.height, c.flags, &world), c.result);
		if (c.result != 0) {
			EXPECT_THAT(messages.LastLogged(), HasSubstr("invalid parameter"));
			const PF_LayerDef zero{};
			EXPECT_EQ(std::memcmp(&world, &zero, sizeof world), 0);
			continue;
		}
		const int32_t pixelBytes = c.deep ? 8 : 4;
		// The stored flags are 3 for deep and 2 otherwise, whatever flags were passed in.
		EXPECT_EQ(world.flags, c.deep ? 3u : 2u);
		EXPECT_EQ(world.width, c.width);
		EXPECT_EQ(world.height, c.height);
		EXPECT_GE(world.row_bytes, c.width * pixelBytes);
		// Rows are padded to a multiple of 32 bytes and the base is 32-byte aligned, e.g. 7 deep
		// pixels need 56 bytes and get at least 64.
		EXPECT_EQ(world.row_bytes % 32, 0);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(world.data) % 32, 0u);
		EXPECT_EQ(world.extent_hint.top, 0);
		EXPECT_EQ(world.extent_hint.left, 0);
		EXPECT_EQ(world.extent_hint.bottom, c.height);
		EXPECT_EQ(world.extent_hint.right, c.width);
		EXPECT_EQ(world.world_stamp, PF_WORLD_STAMP);
		EXPECT_EQ(world.reserved0 | world.reserved1 | world.reserved2, 0);
		for (int32_t r : world.reserved3)
			EXPECT_EQ(r, 0);
		BM_WorldInfo info;
		ASSERT_EQ(BM_GetWorldInfo(static_cast<BM_WorldH>(world.platform_world), &info), 0);
		EXPECT_EQ(info.depth, pixelBytes * 8);
		// The bitmap stays locked once for the world's lifetime.
		EXPECT_EQ(info.lockCount, 1);
		EXPECT_EQ(info.baseAddr, static_cast<void *>(world.data));
		ASSERT_EQ(PF_DisposeWorld(nullptr, &world), 0);
		const PF_LayerDef zero{};
		// Disposal zeroes the whole record.
		EXPECT_EQ(std::memcmp(&world, &zero, sizeof world), 0);
	}
}

TEST_F(PFTest, NewWorldClearsEveryByteOfItsRows)
{
	PF_LayerDef world;
	// Clearing covers row_bytes * height bytes, so the row padding is zeroed too.
	ASSERT_EQ(PF_NewWorld(nullptr, 3, 4, PF_NewWorldFlag_CLEAR_PIXELS | PF_NewWorldFlag_DEEP_PIXELS,
	                      &world),
	          0);
	const auto *bytes = static_cast<const uint8_t *>(world.data);
	for (int32_t i = 0; i < world.row_bytes * world.height; ++i)
		ASSERT_EQ(bytes[i], 0) << i;
	EXPECT_EQ(PF_DisposeWorld(nullptr, &world), 0);
}

TEST_F(PFTest, NewWorldPassesOnAFailedBitmap)
{
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	PF_LayerDef world;
	EXPECT_EQ(PF_NewWorld(nullptr, 8, 8, 0, &world), VT_ErrOutOfMemory);
	U_SetRandErrFilter(nullptr, nullptr);
	// A failed bitmap leaves no stamp and no bitmap, so the record cannot be disposed.
	EXPECT_EQ(world.world_stamp, 0u);
	EXPECT_EQ(static_cast<void *>(world.platform_world), nullptr);
}

TEST_F(PFTest, DisposeRefusesForeignWorldsAndChangesNothing)
{
	EXPECT_EQ(PF_DisposeWorld(nullptr, nullptr), PF_Err_InvalidParam);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("invalid parameter"));

	TestWorld<PF_Pixel8> foreign(2, 2);
	const PF_LayerDef before = foreign.world;
	EXPECT_EQ(PF_DisposeWorld(nullptr, &foreign.world), PF_Err_InvalidParam);
	EXPECT_THAT(messages.LastLogged(),
	            HasSubstr("effects modules should only dispose worlds they have allocated"));
	// The refused record is compared byte for byte with its copy taken before.
	EXPECT_EQ(std::memcmp(&before, &foreign.world, sizeof before), 0);
}

TEST_F(PFTest, GetBMFromPFAnswersTheBitmap)
{
	PF_LayerDef world;
	ASSERT_EQ(PF_NewWorld(nullptr, 2, 2, 0, &world), 0);
	BM_WorldH bitmap = nullptr;
	EXPECT_EQ(PF_GetBMFromPF(&world, &bitmap), 0);
	EXPECT_EQ(bitmap, static_cast<void *>(world.platform_world));
	EXPECT_EQ(PF_GetBMFromPF(nullptr, &bitmap), VT_ErrBadParam);
	// A null world still writes nullptr into the output before failing.
	EXPECT_EQ(bitmap, nullptr);
	EXPECT_EQ(PF_GetBMFromPF(&world, nullptr), VT_ErrBadParam);
	TestWorld<PF_Pixel8> noBitmap(1, 1);
	// A TestWorld record has no bitmap behind it, so lookup fails.
	EXPECT_EQ(PF_GetBMFromPF(&noBitmap.world, &bitmap), VT_ErrBadParam);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("invalid parameter"));
	EXPECT_EQ(PF_DisposeWorld(nullptr, &world), 0);
}

TEST_F(PFTest, MakeBMIntoPFWrapsTheBitmapOrAPartOfIt)
{
	// 32 and 64 bits per pixel; only the 64-bit bitmap gives a deep world (flags 3).
	for (int32_t depth : {32, 64}) {
		BM_WorldH bitmap = nullptr;
		ASSERT_EQ(BM_NewWorld(6, 4, depth, &bitmap), 0);
		void *base = nullptr;
		ASSERT_EQ(BM_LoadLockPixels(bitmap, &base), 0);
		BM_WorldInfo info;
		ASSERT_EQ(BM_GetWorldInfo(bitmap, &info), 0);

		PF_LayerDef world;
		ASSERT_EQ(PF_MakeBMIntoPF(bitmap, nullptr, &world), 0);
		EXPECT_EQ(static_cast<void *>(world.data), base);
		EXPECT_EQ(world.width, 6);
		EXPECT_EQ(world.height, 4);
		EXPECT_EQ(world.row_bytes, info.rowBytes);
		EXPECT_EQ(world.flags, depth == 64 ? 3u : 2u);
		EXPECT_EQ(static_cast<void *>(world.platform_world), bitmap);
		// A wrapped bitmap is not stamped, so dispose refuses it; the caller frees it with
		// BM_DisposeWorld.
		EXPECT_NE(world.world_stamp, PF_WORLD_STAMP);
		EXPECT_EQ(PF_DisposeWorld(nullptr, &world), PF_Err_InvalidParam);

		const M_Rect part{1, 2, 3, 5};
		ASSERT_EQ(PF_MakeBMIntoPF(bitmap, &part, &world), 0);
		EXPECT_EQ(world.width, 3);
		EXPECT_EQ(world.height, 2);
		// The part starts one row and two pixels in: rowBytes + 8 at depth 32, rowBytes + 16 at
		// depth 64.
		EXPECT_EQ(static_cast<char *>(world.data) - static_cast<char *>(base),
		          info.rowBytes + 2 * depth / 8);

		// Each rect falls outside the 6 x 4 bitmap or has no rows; failure leaves data null.
		const M_Rect outside[] = {{0, 0, 5, 6}, {0, 0, 4, 7}, {-1, 0, 2, 2}, {2, 2, 2, 4}};
		for (const M_Rect &r : outside) {
			EXPECT_EQ(PF_MakeBMIntoPF(bitmap, &r, &world), VT_ErrBadParam);
			EXPECT_EQ(static_cast<void *>(world.data), nullptr);
		}

		// The layer form keeps the whole bitmap, records the rect only as extent_hint and clears
		// WRITEABLE.
		ASSERT_EQ(PF_MakeBMIntoPF_Layer(bitmap, &part, &world), 0);
		EXPECT_EQ(world.width, 6);
		EXPECT_EQ(static_cast<void *>(world.data), base);
		EXPECT_EQ(world.flags & PF_WorldFlag_WRITEABLE, 0u);
		EXPECT_EQ(world.extent_hint.top, 1);
		EXPECT_EQ(world.extent_hint.left, 2);
		EXPECT_EQ(world.extent_hint.bottom, 3);
		EXPECT_EQ(world.extent_hint.right, 5);
		EXPECT_EQ(BM_DisposeWorld(bitmap), 0);
	}
	PF_LayerDef world;
	EXPECT_EQ(PF_MakeBMIntoPF(nullptr, nullptr, &world), VT_ErrBadParam);
	EXPECT_EQ(PF_MakeBMIntoPF_Layer(nullptr, nullptr, &world), VT_ErrBadParam);
}

TEST_F(PFTest, GetPixelDataIsTypedByDepth)
{
	TestWorld<PF_Pixel8> narrow(2, 2);
	TestWorld<PF_Pixel16> deep(2, 2);
	PF_Pixel8 *p8 = nullptr;
	PF_Pixel16 *p16 = nullptr;
	EXPECT_EQ(PF_GetPixelData8(&narrow.world, &p8), 0);
	EXPECT_EQ(p8, &narrow.At(0, 0));
	EXPECT_EQ(PF_GetPixelData16(&deep.world, &p16), 0);
	EXPECT_EQ(p16, &deep.At(0, 0));
	// Asking for the wrong depth fails and nulls the output pointer.
	EXPECT_EQ(PF_GetPixelData16(&narrow.world, &p16), VT_ErrBadParam);
	EXPECT_EQ(p16, nullptr);
	EXPECT_EQ(PF_GetPixelData8(&deep.world, &p8), VT_ErrBadParam);
	EXPECT_EQ(p8, nullptr);
	EXPECT_EQ(PF_GetPixelData8(nullptr, &p8), VT_ErrBadParam);
}

TEST_F(PFTest, FillsClipToTheWorldAndConvertTheColour)
{
	// The fourth argument fills each byte, padding included, with 0xEE.
	TestWorld<PF_Pixel8> narrow(4, 3, 1, 0xEE);
	TestWorld<PF_Pixel16> deep(4, 3, 1, 0xEE);
	const PF_Pixel8 c8{255, 128, 1, 0};
	// 8 to 16 bits scales by 32768 / 255 and rounds: 128 gives 16448.25, so 16448, and 1 gives
	// 128.5, so 129.
	const PF_Pixel16 c16{32768, 16448, 129, 0}; // c8 at 16 bits
	// Clipping leaves rows 1 to 2 and columns 2 to 3.
	const M_Rect rect{1, 2, 10, 10}; // runs past the bottom and right
	ASSERT_EQ(PF_Fill(nullptr, &c8, &rect, &narrow.world), 0);
	ASSERT_EQ(PF_Fill(nullptr, &c8, &rect, &deep.world), 0);
	const PF_Pixel8 untouched8{0xEE, 0xEE, 0xEE, 0xEE};
	const PF_Pixel16 untouched16{0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
	for (int32_t y = 0; y < 3; ++y) {
		for (int32_t x = 0; x < 4; ++x) {
			const bool inside = y >= 1 && x >= 2;
			EXPECT_EQ(narrow.At(x, y), inside ? c8 : untouched8) << x << "," << y;
			EXPECT_EQ(deep.At(x, y), inside ? c16 : untouched16) << x << "," << y;
		}
		EXPECT_EQ(narrow.Pad(y), untouched8);
		EXPECT_EQ(deep.Pad(y), untouched16);
	}
	// A null rect fills the whole world, and the 16-bit colour converts back to c8 on an 8-bit
	// world.
	ASSERT_EQ(PF_Fill16(nullptr, &c16, nullptr, &narrow.world), 0);
	EXPECT_EQ(narrow.At(0, 0), c8);
	// A null colour fills with zero, still stopping at the row's width.
	ASSERT_EQ(PF_Fill16(nullptr, nullptr, nullptr, &deep.world), 0);
	EXPECT_EQ(deep.At(3, 2), (PF_Pixel16{0, 0, 0, 0}));
	EXPECT_EQ(deep.Pad(2), untouched16);
}

TEST_F(PFTest, FillOfAMissingWorldIsTheParameterError)
{
	const PF_Pixel8 c{1, 2, 3, 4};
	// Fills report paramErr, not the VT_ErrBadParam of the other entry points.
	EXPECT_EQ(PF_Fill(nullptr, &c, nullptr, nullptr), paramErr);
	TestWorld<PF_Pixel8> world(2, 2);
	world.world.data = nullptr;
	EXPECT_EQ(PF_Fill(nullptr, &c, nullptr, &world.world), paramErr);
	EXPECT_EQ(PF_Fill16(nullptr, nullptr, nullptr, &world.world), paramErr);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("invalid parameter"));
}

} // namespace
