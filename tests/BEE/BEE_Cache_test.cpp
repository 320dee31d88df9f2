/*
 * The frame cache of the project model: frames stored, found again and judged; check-in; ranges;
 * ownership with the item; bad arguments.
 */
#include "BEE_CacheTestSupport.h"

namespace bee_test {
namespace {

// Compares the whole record byte for byte with a value-initialised one; the tests use it to check
// that check-in clears the caller's record and that a range leaves empty the slots with no cached
// frame.
bool IsZero(const BEE_ItemFrame &frame)
{
	const BEE_ItemFrame zero{};
	return std::memcmp(&frame, &zero, sizeof frame) == 0;
}

TEST_F(CacheTest, StoredFrameIsFoundAgainAfterCheckin)
{
	const BEE_RenderOptions options = Options(1);
	BEE_ItemFrame frame{};
	// Time 1/30 s, cost 5, a world filled at level 16384; the record comes back filled with the
	// world, a receipt, the item, the current stamp and only the rendered flag.
	ASSERT_EQ(BEEp_CacheAddFrame(comp, &options, NewWorld(16384), 5, &frame), 0);
	uint32_t now = 0;
	BEE_Now(&now);
	EXPECT_NE(frame.world, nullptr);
	EXPECT_NE(frame.receipt, nullptr);
	EXPECT_EQ(frame.item, comp);
	EXPECT_EQ(frame.stamp, now);
	EXPECT_EQ(frame.flags, (uint32_t)BEE_FrameFlagRendered);
	BM_WorldH world = frame.world;
	// Check-in takes the record back and clears it, so the world pointer is kept first for
	// comparison with the look-up below.
	ASSERT_EQ(BEE_CheckinItemFrame(&frame), 0);
	EXPECT_TRUE(IsZero(frame));

	Lookup again = Find(comp, options);
	ASSERT_EQ(again.err, 0);
	EXPECT_EQ(again.found, 1);
	EXPECT_EQ(again.reused, 0);
	EXPECT_EQ(again.frame.world, world);
	// A frame found in the cache carries no flags, unlike the freshly added one, and it is the
	// very world that was stored.
	EXPECT_EQ(again.frame.flags, 0u);
	// Level 16384 on the 0..32768 scale reads back as 128 in the 8-bit red byte.
	EXPECT_EQ(RedOf(again.frame), 128);
	ASSERT_EQ(BEE_CheckinItemFrame(&again.frame), 0);

	// Another time, 2/30 s, finds nothing, and the bag still holds just the one stored frame.
	EXPECT_EQ(Probe(comp, Options(2)), 0);
	EXPECT_EQ(BagCount(), 1);

	/* a record checked in already is not checked in twice */
	messages.Clear();
	// The record was cleared by the check-in above, so a second check-in is refused with a
	// bad-parameter error and a logged message.
	EXPECT_EQ(BEE_CheckinItemFrame(&again.frame), VT_ErrBadParam);
	EXPECT_NE(messages.LastLogged().find("not a checked-out frame -- "), std::string::npos);
}

TEST_F(CacheTest, ChangedItemsFrameIsNotReusedAndLeaves)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Red");
	NewLayer(BEE_LayerAV, solid);
	Store(comp, Options(0));
	ASSERT_EQ(Probe(comp, Options(0)), 1);

	/* a change of the layer's source makes the composition's frame stale */
	ASSERT_EQ(BEE_TouchItem(solid, BEE_StampVideo, nullptr, nullptr), 0);
	// The stale frame is not offered even as a reused one, and since nothing holds it the look-up
	// also drops it from the bag.
	EXPECT_EQ(Probe(comp, Options(0)), 0);
	EXPECT_EQ(BagCount(), 0);

	Store(comp, Options(0));
	EXPECT_EQ(Probe(comp, Options(0)), 1);
}

TEST_F(CacheTest, StaleFrameStillCheckedOutStaysUntilCheckin)
{
	Store(comp, Options(0));
	Lookup held = Find(comp, Options(0));
	ASSERT_EQ(held.found, 1);
	ASSERT_EQ(BEE_TouchItem(comp, BEE_StampVideo, nullptr, nullptr), 0);
	// Stale but still checked out: the probe misses, yet the frame stays in the bag until its
	// holder checks it in; the probe after that drops it.
	EXPECT_EQ(Probe(comp, Options(0)), 0);
	EXPECT_EQ(BagCount(), 1);
	EXPECT_EQ(BEE_CheckinItemFrame(&held.frame), 0);
	/* no longer held: the next look-up lets it go */
	EXPECT_EQ(Probe(comp, Options(0)), 0);
	EXPECT_EQ(BagCount(), 0);
}

/* A frame of a composition of a solid, stored at best quality, asked for with one option changed:
 * 0 not found, 1 exact, 2 reused. */
TEST_F(CacheTest, CandidatesAreJudgedByTheirOptions)
{
	NewSolidLayer();
	BEE_RenderOptions have = Options(0);
	have.bestQuality = 1;
	Store(comp, have);

	// Each case changes one option of the stored best-quality options; answer is expected with
	// approximate reuse on, answerWithoutReuse with it off.
	struct Case {
		const char *name;
		void (*change)(BEE_RenderOptions &);
		int32_t answer;
		int32_t answerWithoutReuse;
	};
	// The first three still match exactly (depth -1 counts as 8 bits, frame duration is not
	// compared); the next five are served only by approximate reuse of the best-quality frame; the
	// last six are never served, reuse or not.
	const Case cases[] = {
		{"same", [](BEE_RenderOptions &) {}, 1, 1},
		{"8 bits either way", [](BEE_RenderOptions &o) { o.depth = -1; }, 1, 1},
		{"frame duration", [](BEE_RenderOptions &o) { o.frameDuration = {2, 30}; }, 1, 1},
		{"draft quality", [](BEE_RenderOptions &o) { o.bestQuality = 0; }, 2, 0},
		{"paired switch", [](BEE_RenderOptions &o) { o.pairedSwitch = 1; }, 2, 0},
		{"reuse flag 1", [](BEE_RenderOptions &o) { o.reuseFlags[1] = 1; }, 2, 0},
		{"shutter", [](BEE_RenderOptions &o) { o.shutterAngle = {1, 2}; }, 2, 0},
		{"further word", [](BEE_RenderOptions &o) { o.further[0] = 7; }, 2, 0},
		{"reuse flag 0", [](BEE_RenderOptions &o) { o.reuseFlags[0] = 1; }, 0, 0},
		{"layer limit", [](BEE_RenderOptions &o) { o.layerLimit = 3; }, 0, 0},
		{"16 bits", [](BEE_RenderOptions &o) { o.depth = 1; }, 0, 0},
		{"downsampled", [](BEE_RenderOptions &o) { o.dsf = BEE_MAKE_DSF(2, 2); }, 0, 0},
		{"one field", [](BEE_RenderOptions &o) { o.field = 1; }, 0, 0},
		{"a region", [](BEE_RenderOptions &o) { o.region[2] = o.region[3] = 4; }, 0, 0},
	};
	// Reuse is switched on first and off second; the prefs start from the defaults each time so
	// only approximateReuse differs.
	for (bool reuse : {true, false}) {
		BEE_Prefs prefs{};
		ASSERT_EQ(BEE_GetDefaultPrefs(&prefs), 0);
		prefs.approximateReuse = reuse;
		/* switching reuse off purges: store the frame again */
		ASSERT_EQ(BEE_SetPrefs(&prefs), 0);
		// Only when the bag is empty, as after the purge of switching reuse off, is the frame
		// stored again, so the bag ends with exactly one frame.
		if (BagCount() == 0)
			Store(comp, have);
		for (const Case &c : cases) {
			BEE_RenderOptions want = have;
			c.change(want);
			EXPECT_EQ(Probe(comp, want), reuse ? c.answer : c.answerWithoutReuse)
			    << c.name << (reuse ? "" : " without approximate reuse");
		}
	}
	EXPECT_EQ(BagCount(), 1);
}

TEST_F(CacheTest, ExactFrameIsPreferredToAnEarlierSufficientOne)
{
	NewSolidLayer();
	BEE_RenderOptions draft = Options(0);
	BEE_RenderOptions best = draft;
	best.bestQuality = 1;
	// The draft frame goes in first at level 0, the best-quality frame second at level 32768, so
	// the red byte tells which one the look-up returns.
	Store(comp, draft, 0, 0);
	Store(comp, best, 0, 32768);
	Lookup found = Find(comp, best);
	ASSERT_EQ(found.found, 1);
	EXPECT_EQ(found.reused, 0);
	// 255 means the exact best-quality frame came back, not the earlier draft one, and reused is
	// 0.
	EXPECT_EQ(RedOf(found.frame), 255);
	EXPECT_EQ(BEE_CheckinItemFrame(&found.frame), 0);
}

TEST_F(CacheTest, CompositionTimesSnapToTheFrameGrid)
{
	struct Case {
		uint32_t flags;
		T_Time asked;
		T_Time foundAt;
		T_Time notAt;
	};
	// Options give frames of 1/30 s, and 1/45 s is two thirds of one: snapping to frames stores it
	// at 0, snapping to half frames (1.33 half frames) at 1/60; -1/45 snaps down to -1/30, not up
	// to 0; without snapping it stays 1/45 and is found at the equal time 2/90 but not at 1/60.
	const Case cases[] = {
		{BEE_CompFlagSnapFrames, {1, 45}, {0, 1}, {1, 30}},
		{BEE_CompFlagSnapHalfFrames, {1, 45}, {1, 60}, {0, 1}},
		{BEE_CompFlagSnapFrames, {-1, 45}, {-1, 30}, {0, 1}},
		{0, {1, 45}, {2, 90}, {1, 60}},
	};
	for (const Case &c : cases) {
		// A fresh composition per case, so frames and flags from earlier cases cannot answer the
		// probes.
		BEE_ItemH snapping = Add(BEE_ItemComp, "Snapping");
		(**snapping).u.comp.flags |= c.flags;
		BEE_RenderOptions options = Options();
		options.time = c.asked;
		Store(snapping, options);
		options.time = c.foundAt;
		EXPECT_EQ(Probe(snapping, options), 1) << c.flags << " " << c.asked.value;
		options.time = c.notAt;
		EXPECT_EQ(Probe(snapping, options), 0) << c.flags << " " << c.asked.value;
	}
}

TEST_F(CacheTest, SolidFrameServesEveryTime)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Blue");
	Store(solid, Options(0));
	// A solid's frame is found exactly at 7/30 s and at -3/2 s although it was stored at 0.
	EXPECT_EQ(Probe(solid, Options(7)), 1);
	EXPECT_EQ(Probe(solid, Options(-3, 2)), 1);
}

TEST_F(CacheTest, WritableCheckoutNeedsTheFrameAlone)
{
	Store(comp, Options(0));
	Lookup reader = Find(comp, Options(0));
	ASSERT_EQ(reader.found, 1);
	messages.Clear();
	// While a reader holds the frame, a writable check-out finds nothing, with no error and
	// nothing logged.
	Lookup writer = Find(comp, Options(0), BEE_FrameWritable);
	EXPECT_EQ(writer.err, 0);
	EXPECT_EQ(writer.found, 0);
	EXPECT_TRUE(messages.logged.empty());
	ASSERT_EQ(BEE_CheckinItemFrame(&reader.frame), 0);

	writer = Find(comp, Options(0), BEE_FrameWritable);
	ASSERT_EQ(writer.found, 1);
	// Once nobody else holds the frame, the writable check-out gets it with only the writable flag
	// set.
	EXPECT_EQ(writer.frame.flags, (uint32_t)BEE_FrameFlagWritable);
	/* held for writing, it is out of its item's directory */
	EXPECT_EQ(Probe(comp, Options(0)), 0);
	ASSERT_EQ(BEE_CheckinItemFrame(&writer.frame), 0);
	// Checked in again, the frame is back in its item's directory and found exactly.
	EXPECT_EQ(Probe(comp, Options(0)), 1);
}

TEST_F(CacheTest, ReceiptCountsOutstandingCheckouts)
{
	Store(comp, Options(0));
	Lookup a = Find(comp, Options(0));
	Lookup b = Find(comp, Options(0));
	int32_t count = 0;
	// Two look-ups of the same frame share one receipt with a count of 2; checking in b brings it
	// to 1.
	EXPECT_EQ(BEE_GetReceiptCheckoutCount(&a.frame, &count), 0);
	EXPECT_EQ(count, 2);
	ASSERT_EQ(BEE_CheckinItemFrame(&b.frame), 0);
	EXPECT_EQ(BEE_GetReceiptCheckoutCount(&a.frame, &count), 0);
	EXPECT_EQ(count, 1);
	/* low memory: the check-out the cache holds for the newest frame is not counted */
	ASSERT_EQ(BEE_SetMemoryMode(BEE_MemoryLow), 0);
	EXPECT_EQ(BEE_GetReceiptCheckoutCount(&a.frame, &count), 0);
	EXPECT_EQ(count, 1);
	ASSERT_EQ(BEE_CheckinItemFrame(&a.frame), 0);
	// a's record was cleared by its check-in, so the count query is refused and its output set to
	// 0.
	EXPECT_EQ(BEE_GetReceiptCheckoutCount(&a.frame, &count), VT_ErrBadParam);
	EXPECT_EQ(count, 0);
}

TEST_F(CacheTest, RangeChecksOutEveryCachedFrame)
{
	// Frames at 0, 1/30 and 3/30 s with levels 4096, 8192 and 16384, whose red bytes read 32, 64
	// and 128.
	for (int32_t i : {0, 1, 3})
		Store(comp, Options(i), 0, (uint16_t)(4096 * (i + 1)));
	BEE_ItemFrame frames[4];
	int32_t found = 0;
	const T_Time start{0, 30};
	const BEE_RenderOptions options = Options();
	// Four slots from time 0 on the 1/30 s grid: three frames are found, and slot 2, for 2/30 s,
	// which was never stored, is left zeroed.
	ASSERT_EQ(BEE_CheckoutCachedItemFrameRange(nullptr, comp, &options, &start, 4, 0, frames, &found), 0);
	EXPECT_EQ(found, 3);
	EXPECT_EQ(RedOf(frames[0]), 32);
	EXPECT_EQ(RedOf(frames[1]), 64);
	EXPECT_TRUE(IsZero(frames[2]));
	EXPECT_EQ(RedOf(frames[3]), 128);
	// Range check-in accepts the empty slot among the filled ones and clears every record.
	ASSERT_EQ(BEE_CheckinCachedItemFrameRange(frames, 4), 0);
	for (const BEE_ItemFrame &frame : frames)
		EXPECT_TRUE(IsZero(frame));
}

TEST_F(CacheTest, ItemsFramesLeaveWithTheItem)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Gone");
	Store(solid, Options(0));
	Store(comp, Options(0));
	Lookup kept = Find(solid, Options(0));
	ASSERT_EQ(kept.found, 1);
	Store(solid, Options(0, 1));  /* a second frame nobody holds */
	// Three frames: the held solid frame, the composition's frame and the unheld second solid
	// frame.
	ASSERT_EQ(BagCount(), 3);

	ASSERT_EQ(BEEp_RemoveItem(solid, nullptr, nullptr), 0);
	// Removing and disposing of the solid drops its unheld frame at once; the held one goes at its
	// check-in, leaving only the composition's frame, which is still found.
	ASSERT_EQ(BEEp_DisposeItem(solid), 0);
	/* the checked-out frame stays until its check-in */
	EXPECT_EQ(BagCount(), 2);
	EXPECT_EQ(BEE_CheckinItemFrame(&kept.frame), 0);
	EXPECT_EQ(BagCount(), 1);
	EXPECT_EQ(Probe(comp, Options(0)), 1);
}

/* A frame checked out for writing is in no directory while it is out: it still leaves with its
 * item, at its check-in. */
TEST_F(CacheTest, FrameOutForWritingLeavesWithItsItem)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Gone");
	Store(solid, Options(0));
	Lookup out = Find(solid, Options(0), BEE_FrameWritable);
	ASSERT_EQ(out.found, 1);
	ASSERT_EQ(BEEp_RemoveItem(solid, nullptr, nullptr), 0);
	ASSERT_EQ(BEEp_DisposeItem(solid), 0);
	// The frame held for writing is in no directory, yet disposing of its item still takes it out
	// of the bag, at its check-in.
	EXPECT_EQ(BagCount(), 1);
	EXPECT_EQ(BEE_CheckinItemFrame(&out.frame), 0);
	EXPECT_EQ(BagCount(), 0);
}

TEST_F(CacheTest, BadArgumentsAreRefused)
{
	const BEE_RenderOptions options = Options();
	BEE_RenderOptions noScale = options;
	noScale.time.scale = 0;
	int32_t found = 1, reused = 1;
	BEE_ItemFrame frame{};
	frame.flags = 9;
	// A null found pointer is refused, yet frame and reused are still cleared, though frame.flags
	// was 9 before the call.
	EXPECT_EQ(BEE_CheckoutCachedItemFrame(nullptr, comp, &options, 0, nullptr, &reused, &frame),
	          VT_ErrBadParam);
	EXPECT_TRUE(IsZero(frame));
	EXPECT_EQ(reused, 0);
	// A time scale of 0 and the flag bit 0x10 are both refused.
	EXPECT_EQ(BEE_CheckoutCachedItemFrame(nullptr, comp, &noScale, 0, &found, &reused, &frame),
	          VT_ErrBadParam);
	EXPECT_EQ(BEE_CheckoutCachedItemFrame(nullptr, comp, &options, 0x10, &found, &reused, &frame),
	          VT_ErrBadParam);

	MC_BagH other = nullptr;
	ASSERT_EQ(MC_NewBag(4, 0, &other), 0);
	messages.Clear();
	// Any bag but the global one is refused with a logged message.
	EXPECT_EQ(BEE_CheckoutCachedItemFrame(other, comp, &options, 0, &found, &reused, &frame),
	          VT_ErrBadParam);
	EXPECT_NE(messages.LastLogged().find("item frames live in the global cache -- "), std::string::npos);
	EXPECT_EQ(MC_DisposeBag(other), 0);

	// A cleared handle of an item's size is not taken as an item: the look-up reports damaged
	// internals.
	Handle notItem = NewHandleClear(sizeof(BEE_Item));
	EXPECT_EQ(BEE_CheckoutCachedItemFrame(nullptr, reinterpret_cast<BEE_ItemH>(notItem), &options,
	                                      0, &found, &reused, &frame),
	          VT_ErrInternalDamaged);
	/* a world handed over with bad arguments is still the cache's: disposed of */
	EXPECT_EQ(BEEp_CacheAddFrame(comp, &options, NewWorld(0), 0, nullptr), VT_ErrBadParam);
	// Adding with a damaged item or a zero time scale is refused too; the bag is empty at the end,
	// so none of the worlds passed in stays in it.
	EXPECT_EQ(BEEp_CacheAddFrame(reinterpret_cast<BEE_ItemH>(notItem), &options, NewWorld(0), 0, &frame),
	          VT_ErrInternalDamaged);
	EXPECT_EQ(BEEp_CacheAddFrame(comp, &noScale, NewWorld(0), 0, &frame), VT_ErrBadParam);
	DisposeHandle(notItem);

	/* a record whose receipt is not one */
	Handle fake = NewHandleClear(64);
	BM_WorldH world = NewWorld(0);
	frame.receipt = fake;
	frame.world = world;
	// A cleared 64-byte handle as receipt is refused as damaged and the record is left as it was,
	// so the test disposes of both handle and world itself.
	EXPECT_EQ(BEE_CheckinItemFrame(&frame), VT_ErrInternalDamaged);
	EXPECT_EQ(frame.receipt, fake);
	DisposeHandle(fake);
	BM_DisposeWorld(world);

	BEE_ItemFrame frames[1];
	const T_Time start{0, 1};
	// A negative range count and a null range array are both refused.
	EXPECT_EQ(BEE_CheckoutCachedItemFrameRange(nullptr, comp, &options, &start, -1, 0, frames, &found),
	          VT_ErrBadParam);
	EXPECT_EQ(BEE_CheckinCachedItemFrameRange(nullptr, 1), VT_ErrBadParam);
	EXPECT_EQ(BagCount(), 0);
}

} // namespace
} // namespace bee_test
