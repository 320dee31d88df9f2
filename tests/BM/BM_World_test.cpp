/*
 * Tests BM display bitmap worlds: row sizes on creation, refusal of bad shapes and null handles,
 * detection of a record that BM_NewWorld did not make, counted pixel locks, clearing and colour
 * fill at 32 and 64 bits, and a failed large allocation. Each test creates a world, reads it
 * through BM_GetWorldInfo, writes its pixels directly at baseAddr and disposes of it. The
 * fixture's messages captures the reports that failures make.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "BM.h"
#include "../support/VT_TestSupport.h"

namespace {

using ::testing::HasSubstr;

using BMTest = vt_test::LibraryTest;

struct Shape {
	int32_t width, height, depth;
	// The expected bytes per row.
	int32_t rowBytes;
};

TEST_F(BMTest, NewWorldsHaveAlignedRowsOfTheirDepth)
{
	// Rows are rounded up to multiples of 64 bytes. For example, 17 pixels × 4 bytes is 68,
	// rounded to 128; 100 × 8 is 800, rounded to 832.
	const Shape shapes[] = {
		{1, 1, 32, 64}, {16, 3, 32, 64}, {17, 2, 32, 128}, {8, 2, 64, 64}, {9, 5, 64, 128},
		{100, 7, 64, 832},
	};
	for (const Shape &s : shapes) {
		BM_WorldH world = nullptr;
		ASSERT_EQ(BM_NewWorld(s.width, s.height, s.depth, &world), 0);
		BM_WorldInfo info;
		ASSERT_EQ(BM_GetWorldInfo(world, &info), 0);
		EXPECT_EQ(info.width, s.width);
		EXPECT_EQ(info.height, s.height);
		EXPECT_EQ(info.depth, s.depth);
		EXPECT_EQ(info.rowBytes, s.rowBytes);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(info.baseAddr) % BM_ROW_ALIGN, 0u);
		EXPECT_EQ(info.lockCount, 0);
		// Every byte of every row is writable.
		std::memset(info.baseAddr, 0x5A, static_cast<size_t>(info.rowBytes) * info.height);
		EXPECT_EQ(BM_DisposeWorld(world), 0);
	}
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(BMTest, BadArgumentsAreReportedAndAnswerNothing)
{
	// Zero, negative or too-large sides, and depths other than 32 or 64, are refused.
	const Shape bad[] = {
		{0, 1, 32, 0}, {1, 0, 32, 0}, {-5, 4, 32, 0}, {BM_MAX_SIDE + 1, 1, 32, 0},
		{4, 4, 16, 0}, {4, 4, 24, 0}, {4, 4, 128, 0},
	};
	for (const Shape &s : bad) {
		// Preset to a non-null value, to prove that a failure clears it.
		BM_WorldH world = reinterpret_cast<BM_WorldH>(&messages);
		messages.Clear();
		EXPECT_EQ(BM_NewWorld(s.width, s.height, s.depth, &world), VT_ErrBadParam);
		EXPECT_EQ(world, nullptr);
		EXPECT_THAT(messages.LastLogged(), HasSubstr("invalid display bitmap parameter"));
	}
	EXPECT_EQ(BM_NewWorld(1, 1, 32, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BM_DisposeWorld(nullptr), VT_ErrBadParam);
	EXPECT_EQ(BM_LoadLockPixels(nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BM_UnlockPixels(nullptr), VT_ErrBadParam);
	EXPECT_EQ(BM_ClearWorldToZeros(nullptr), VT_ErrBadParam);
	EXPECT_EQ(BM_FillWorldWithColor(nullptr, nullptr), VT_ErrBadParam);
	BM_WorldInfo info;
	EXPECT_EQ(BM_GetWorldInfo(nullptr, &info), VT_ErrBadParam);
	// Even with a null world, a failure clears baseAddr in the info.
	EXPECT_EQ(info.baseAddr, nullptr);
}

TEST_F(BMTest, ForeignRecordIsDamaged)
{
	// A zeroed buffer is not a record made by BM_NewWorld.
	alignas(8) uint8_t junk[64] = {};
	auto world = reinterpret_cast<BM_WorldH>(junk);
	EXPECT_EQ(BM_DisposeWorld(world), VT_ErrInternalDamaged);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("damaged display bitmap world"));
	EXPECT_EQ(BM_ClearWorldToZeros(world), VT_ErrInternalDamaged);
}

TEST_F(BMTest, LocksCountAndUnlockingUnlockedFails)
{
	BM_WorldH world = nullptr;
	ASSERT_EQ(BM_NewWorld(3, 3, 32, &world), 0);
	void *base1 = nullptr;
	void *base2 = nullptr;
	// Locks nest. Both calls return the same base, and the count reaches 2.
	ASSERT_EQ(BM_LoadLockPixels(world, &base1), 0);
	ASSERT_EQ(BM_LoadLockPixels(world, &base2), 0);
	EXPECT_NE(base1, nullptr);
	EXPECT_EQ(base1, base2);
	BM_WorldInfo info;
	ASSERT_EQ(BM_GetWorldInfo(world, &info), 0);
	EXPECT_EQ(info.lockCount, 2);
	EXPECT_EQ(BM_UnlockPixels(world), 0);
	EXPECT_EQ(BM_UnlockPixels(world), 0);
	// A third unlock exceeds the two locks and fails.
	EXPECT_EQ(BM_UnlockPixels(world), VT_ErrBadParam);
	EXPECT_THAT(messages.LastLogged(), HasSubstr("display bitmap pixels are not locked"));
	// A locked world may be disposed.
	ASSERT_EQ(BM_LoadLockPixels(world, nullptr), 0);
	EXPECT_EQ(BM_DisposeWorld(world), 0);
}

TEST_F(BMTest, ClearAndFillCoverEveryPixelInTheWorldsOrder)
{
	// Components go up to 32768, since 32769 is refused below. At 32 bits this colour is expected
	// as bytes 255, 128, 0, 1; at 64 bits the values are stored unchanged.
	const BM_Color color = {32768, 16448, 0, 128};
	for (int32_t depth : {32, 64}) {
		BM_WorldH world = nullptr;
		ASSERT_EQ(BM_NewWorld(5, 3, depth, &world), 0);
		BM_WorldInfo info;
		ASSERT_EQ(BM_GetWorldInfo(world, &info), 0);
		auto *bytes = static_cast<uint8_t *>(info.baseAddr);
		std::memset(bytes, 0xFF, static_cast<size_t>(info.rowBytes) * info.height);
		ASSERT_EQ(BM_ClearWorldToZeros(world), 0);
		for (int32_t i = 0; i < info.rowBytes * info.height; ++i)
			ASSERT_EQ(bytes[i], 0) << i;
		ASSERT_EQ(BM_FillWorldWithColor(world, &color), 0);
		for (int32_t y = 0; y < 3; ++y) {
			for (int32_t x = 0; x < 5; ++x) {
				// Pixel x of row y lies at y*rowBytes + x*depth/8.
				const uint8_t *p = bytes + y * info.rowBytes + x * depth / 8;
				if (depth == 64) {
					uint16_t argb[4];
					std::memcpy(argb, p, sizeof argb);
					EXPECT_EQ(argb[0], 32768);
					EXPECT_EQ(argb[1], 16448);
					EXPECT_EQ(argb[2], 0);
					EXPECT_EQ(argb[3], 128);
				} else {
					EXPECT_EQ(p[0], 255);
					EXPECT_EQ(p[1], 128);
					EXPECT_EQ(p[2], 0);
					EXPECT_EQ(p[3], 1);
				}
			}
		}
		const BM_Color tooBright = {32769, 0, 0, 0};
		EXPECT_EQ(BM_FillWorldWithColor(world, &tooBright), VT_ErrBadParam);
		EXPECT_EQ(BM_DisposeWorld(world), 0);
	}
}

TEST_F(BMTest, FailedAllocationLeavesNothingBehind)
{
	// Preset to a non-null value, to prove that the failure clears it.
	BM_WorldH world = reinterpret_cast<BM_WorldH>(&messages);
	// 32767 x 32767 x 8 bytes is beyond what one block may hold.
	EXPECT_EQ(BM_NewWorld(BM_MAX_SIDE, BM_MAX_SIDE, 64, &world), VT_ErrOutOfMemory);
	EXPECT_EQ(world, nullptr);
}

} // namespace
