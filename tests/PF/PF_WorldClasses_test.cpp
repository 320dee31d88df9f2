/*
 * Tests the PF_TWorld class family: the depth factory New, the PF_TWorldX constructors that
 * allocate, wrap caller pixels, view a rectangle of a parent or adopt a PF_LayerDef, and the
 * row-wise pixel operations. The classes report errors by throwing PF_Exception, and ThrownCode
 * turns that into an ErrCode so error cases compare with EXPECT_EQ. Allocation failures are forced
 * with U_SetRandErrFilter, which each test resets before it ends so later allocations succeed.
 */
#include <gmock/gmock.h>

#include <memory>

#include "EMUL.h"
#include "PF_TestSupport.h"

namespace {

using pf_test::PFTest;
using pf_test::TestWorld;

/* Runs f and answers the code of the PF_Exception it throws (0 when it throws none). */
template <typename F>
ErrCode ThrownCode(F f)
{
	// Only PF_Exception is caught; any other exception escapes and fails the test.
	try {
		f();
	} catch (const PF_Exception &e) {
		return e.code;
	}
	return 0;
}

TEST_F(PFTest, NewMakesTheClassOfEachDepth)
{
	struct Case {
		int32_t depth;
		int16_t bits;
		int32_t pixelBytes;
	};
	// Depths 8, 16 and 32 give 8, 16 and 32 bits per channel with at least 4, 8 and 16 bytes per
	// pixel; only depth 16 sets the DEEP flag, not the float depth 32.
	for (const Case c : {Case{8, 8, 4}, Case{16, 16, 8}, Case{32, 32, 16}}) {
		std::unique_ptr<PF_TWorld> w(PF_TWorld::New(5, 3, c.depth));
		EXPECT_EQ(w->BitsPerChannel(), c.bits);
		EXPECT_TRUE(w->OwnsPixels());
		EXPECT_EQ(w->world.width, 5);
		EXPECT_EQ(w->world.height, 3);
		// Rows may be padded, so only a lower bound holds, e.g. at least 5 * 8 = 40 bytes at depth
		// 16.
		EXPECT_GE(w->world.row_bytes, 5 * c.pixelBytes);
		EXPECT_EQ((w->world.flags & PF_WorldFlag_DEEP) != 0, c.depth == 16);
		// Clear is called through the base pointer so each depth's version runs on a freshly made
		// world.
		w->Clear();
	}
	// Any depth other than 8, 16 or 32 is refused with BadCallbackParam; the delete covers a New
	// that returned instead of throwing.
	for (int32_t depth : {0, 1, 24, 64})
		EXPECT_EQ(ThrownCode([&] { delete PF_TWorld::New(5, 3, depth); }), PF_Err_BadCallbackParam);
	// A zero width gives InvalidParam, a different code from a bad depth.
	EXPECT_EQ(ThrownCode([] { delete PF_TWorld::New(0, 3, 8); }), PF_Err_InvalidParam);
}

TEST_F(PFTest, FloatWorldsKeepTheirHandleBeforeThePixels)
{
	// Float worlds get unpadded rows: 4 * 16 = 64 bytes for PF_PixelFloat and 4 * 24 = 96 for
	// PF_PixelFloatPlus.
	PF_TWorldX<PF_PixelFloat> f(4, 3);
	PF_TWorldX<PF_PixelFloatPlus> plus(4, 3);
	EXPECT_EQ(f.world.row_bytes, 4 * 16);
	EXPECT_EQ(plus.world.row_bytes, 4 * 24);
	EXPECT_EQ(plus.BitsPerChannel(), 32);
	Handle h;
	// The 16 bytes just before the pixels hold the Handle of the block that owns them.
	std::memcpy(&h, static_cast<char *>(f.world.data) - 16, sizeof h);
	ASSERT_TRUE(EMUL_IsValidHandle(h));
	EXPECT_EQ(*h + 16, static_cast<char *>(f.world.data));
	// (4 * 3 + 1) * 16 = 208 bytes: the 12 pixels plus one pixel-sized slot for the handle.
	EXPECT_EQ(GetHandleSize(h), (4 * 3 + 1) * 16);
	// The handle stays locked, so data remains at *h + 16.
	EXPECT_NE(HGetState(h) & EMUL_StateLocked, 0);
	f.At(3, 2) = PF_PixelFloat{1, 2, 3, 4}; // the last pixel lies inside the block
	plus.At(3, 2).v = 1;
	// The matte operations refuse float worlds with BadCallbackParam.
	EXPECT_EQ(ThrownCode([&] { f.BlackMatte(); }), PF_Err_BadCallbackParam);
	EXPECT_EQ(ThrownCode([&] { plus.DeBlackMatte(); }), PF_Err_BadCallbackParam);
}

TEST_F(PFTest, FailedAllocationsThrowTheirCode)
{
	// A filter that always answers 1 makes each checked allocation fail, for the handle-backed
	// float world and the integer world alike.
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	const ErrCode floatCode = ThrownCode([] { PF_TWorldX<PF_PixelFloat> f(4, 4); });
	const ErrCode intCode = ThrownCode([] { PF_TWorldX<PF_Pixel16> w(4, 4); });
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(floatCode, VT_ErrOutOfMemory);
	EXPECT_EQ(intCode, VT_ErrOutOfMemory);
}

TEST_F(PFTest, WrappedAndViewedPixelsAreNeverFreed)
{
	std::vector<PF_Pixel8> pixels(6 * 4, PF_Pixel8{255, 1, 2, 3});
	// Wrapped pixels get rows of exactly 6 * 4 = 24 bytes and are never owned.
	PF_TWorldX<PF_Pixel8> wrapped(6, 4, pixels.data());
	EXPECT_FALSE(wrapped.OwnsPixels());
	EXPECT_EQ(wrapped.world.row_bytes, 24);

	PF_TWorldX<PF_Pixel8> parent(6, 4);
	parent.Clear();
	{
		// The rect reads top, left, bottom, right: rows 1 to 2 and columns 2 to 4, so width 5 - 2
		// = 3 and height 3 - 1 = 2.
		PF_TWorldX<PF_Pixel8> view(&parent, M_Rect{1, 2, 3, 5});
		EXPECT_FALSE(view.OwnsPixels());
		EXPECT_EQ(view.world.width, 3);
		EXPECT_EQ(view.world.height, 2);
		EXPECT_EQ(view.world.row_bytes, parent.world.row_bytes);
		EXPECT_EQ(&view.At(0, 0), &parent.At(2, 1));
		// View pixel (2, 1) is parent pixel (4, 2); reading it after the view is gone shows
		// destroying a view neither frees nor clears the shared pixels.
		view.At(2, 1) = PF_Pixel8{9, 9, 9, 9};
		// A view is not the world that allocated the pixels.
		EXPECT_EQ(PF_DisposeWorld(nullptr, &view.world), PF_Err_InvalidParam);
	}
	EXPECT_EQ(parent.At(4, 2), (PF_Pixel8{9, 9, 9, 9}));
	// Bottom 5 passes height 4, right 7 passes width 6, top -1 is negative and {1, 1, 1, 3} has no
	// rows.
	const M_Rect bad[] = {{0, 0, 5, 6}, {0, 0, 4, 7}, {-1, 0, 2, 2}, {1, 1, 1, 3}};
	for (const M_Rect &r : bad)
		EXPECT_EQ(ThrownCode([&] { PF_TWorldX<PF_Pixel8> v(&parent, r); }), PF_Err_InvalidParam);
}

TEST_F(PFTest, RecordConstructorsCheckTheDepth)
{
	TestWorld<PF_Pixel16> deep(3, 2);
	// The owns flag is set on a test record to show adopting a record never takes ownership,
	// whatever its flags say.
	deep.world.flags |= PF_WorldFlag_OWNS_PIXELS;
	PF_TWorldX<PF_Pixel16> wrapped(&deep.world);
	EXPECT_FALSE(wrapped.OwnsPixels());
	EXPECT_EQ(static_cast<void *>(wrapped.world.data), static_cast<void *>(deep.world.data));
	// Classes of any other depth refuse the 16-bit record with BadCallbackParam.
	EXPECT_EQ(ThrownCode([&] { PF_TWorldX<PF_Pixel8> w(&deep.world); }), PF_Err_BadCallbackParam);
	EXPECT_EQ(ThrownCode([&] { PF_TWorldX<PF_PixelFloat> w(&deep.world); }),
	          PF_Err_BadCallbackParam);
	EXPECT_EQ(ThrownCode([&] { PF_TWorldX<PF_PixelFloatPlus> w(&deep.world); }),
	          PF_Err_BadCallbackParam);

	// The record form of New picks the class from the record's depth.
	std::unique_ptr<PF_TWorld> any(PF_TWorld::New(&deep.world));
	EXPECT_EQ(any->BitsPerChannel(), 16);
	TestWorld<PF_Pixel8> narrow(3, 2);
	any.reset(PF_TWorld::New(&narrow.world));
	EXPECT_EQ(any->BitsPerChannel(), 8);
}

TEST_F(PFTest, ClassOperationsWorkOnRowsOnly)
{
	// The third argument leaves room past each row, read back with Pad to show the operations stop
	// at the width.
	TestWorld<PF_Pixel8> narrow(2, 2, 1);
	narrow.FillAll(PF_Pixel8{128, 200, 255, 0});
	PF_TWorldX<PF_Pixel8> w8(&narrow.world);
	// Premultiplies by alpha 128: 200 * 128 / 255 = 100.4 gives 100, and 255 gives 128.
	w8.BlackMatte();
	EXPECT_EQ(narrow.At(1, 1), (PF_Pixel8{128, 100, 128, 0}));
	w8.DeBlackMatte();
	// Dividing back is lossy: 100 * 255 / 128 = 199.2 gives 199, while 128 returns to 255.
	EXPECT_EQ(narrow.At(1, 1), (PF_Pixel8{128, 199, 255, 0}));
	w8.Clear();
	EXPECT_EQ(narrow.At(1, 1), (PF_Pixel8{0, 0, 0, 0}));
	// The padding still holds the fill colour after Clear.
	EXPECT_EQ(narrow.Pad(1), (PF_Pixel8{128, 200, 255, 0}));

	TestWorld<PF_Pixel16> deep(2, 1);
	deep.FillAll(PF_Pixel16{16384, 32768, 0, 0});
	PF_TWorldX<PF_Pixel16> w16(&deep.world);
	w16.BlackMatte();
	// At 16 bits full alpha is 32768, so alpha 16384 halves red 32768 to 16384.
	EXPECT_EQ(deep.At(1, 0), (PF_Pixel16{16384, 16384, 0, 0}));
	w16.DeBlackMatte();
	EXPECT_EQ(deep.At(1, 0), (PF_Pixel16{16384, 32768, 0, 0}));
}

} // namespace
