/*
 * Checks change stamps and scans. BEE_TouchItem records a stamp for the video or audio stream over
 * a span. BEE_IsItemNewerThan asks whether a touch after a given stamp overlaps a span, following
 * compositions down through their layers' sources. The scan tests check that a scan state answers
 * yes once per item and span, including under allocation failure and in low-memory mode.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BEE_ItemFakes.h"
#include "BEE_TestSupport.h"

namespace {

using bee_test::ProjectTest;

uint32_t Now()
{
	uint32_t now = 0;
	BEE_Now(&now);
	return now;
}

// Wraps BEE_IsItemNewerThan and expects it to succeed. Null start and duration are used below for
// a question over any time.
bool Newer(BEE_ItemH item, int32_t which, const T_Time *start, const T_Time *duration, uint32_t stamp)
{
	int32_t newer = -1;
	EXPECT_EQ(BEE_IsItemNewerThan(item, which, start, duration, stamp, &newer), 0);
	return newer == 1;
}

TEST_F(ProjectTest, TouchesAreSeenOverTheirSpanOnly)
{
	BEE_ItemH comp = Add(BEE_ItemComp, "C");  /* 10 s */
	const uint32_t before = Now();
	// {600, 600} is one second in scale 600; times compare by value over scale.
	const T_Time twoSeconds = {2, 1}, oneSecond = {600, 600}, fiveSeconds = {5, 1};
	ASSERT_EQ(BEE_TouchItem(comp, BEE_StampVideo, &twoSeconds, &oneSecond), 0);  /* [2 s, 3 s] */
	// The touch records the current stamp in the composition.
	EXPECT_EQ(bee_test::Val((**comp).u.comp.changeStamp), Now());

	// The touch is newer than before over the whole item and over its own span, but not over [5 s,
	// 6 s], which it missed.
	EXPECT_TRUE(Newer(comp, BEE_StampVideo, nullptr, nullptr, before));
	EXPECT_TRUE(Newer(comp, BEE_StampVideo, &twoSeconds, &oneSecond, before));
	EXPECT_FALSE(Newer(comp, BEE_StampVideo, &fiveSeconds, &oneSecond, before));
	EXPECT_FALSE(Newer(comp, BEE_StampAudio, nullptr, nullptr, before)) << "audio untouched";
	const uint32_t touched = Now();
	uint32_t later = 0;
	BEE_FreshTimeStamp(&later);
	// A touch is newer only than stamps strictly before it. Asking with its own stamp, or with the
	// stamp read after BEE_FreshTimeStamp, answers no.
	EXPECT_FALSE(Newer(comp, BEE_StampVideo, nullptr, nullptr, touched));
	EXPECT_FALSE(Newer(comp, BEE_StampVideo, nullptr, nullptr, Now())) << "the current stamp";

	/* A touch of the whole item covers 0 to its duration. */
	ASSERT_EQ(BEE_TouchItem(comp, BEE_StampAudio, nullptr, nullptr), 0);
	// Against later, the whole-item audio touch covers [5 s, 6 s] within the composition's 10 s,
	// but not [20 s, 21 s].
	EXPECT_TRUE(Newer(comp, BEE_StampAudio, &fiveSeconds, &oneSecond, later));
	const T_Time beyond = {20, 1};
	EXPECT_FALSE(Newer(comp, BEE_StampAudio, &beyond, &oneSecond, later));

	EXPECT_EQ(BEE_TouchItem(comp, 2, nullptr, nullptr), VT_ErrBadParam);
}

TEST_F(ProjectTest, SolidsAndStillsChangeAtEveryTime)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "S");
	const uint32_t before = Now();
	ASSERT_EQ(BEE_TouchItem(solid, BEE_StampVideo, nullptr, nullptr), 0);
	const T_Time late = {3600, 1}, frame = {1, 30};
	// A solid's touch is seen at any time, even an hour in with a one-frame span.
	EXPECT_TRUE(Newer(solid, BEE_StampVideo, &late, &frame, before));
}

TEST_F(ProjectTest, FrozenTouchesNeverHideEarlierChanges)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "S");
	const uint32_t before = Now();
	ASSERT_EQ(BEE_TouchItem(solid, BEE_StampVideo, nullptr, nullptr), 0);
	// While stamps are frozen a touch records stamp 0. The earlier real touch must still be seen
	// as newer than before.
	ASSERT_EQ(BEE_SetFreezeStamps(1), 0);
	ASSERT_EQ(BEE_TouchItem(solid, BEE_StampVideo, nullptr, nullptr), 0);  /* records stamp 0 */
	ASSERT_EQ(BEE_SetFreezeStamps(0), 0);
	EXPECT_TRUE(Newer(solid, BEE_StampVideo, nullptr, nullptr, before));
}

TEST_F(ProjectTest, NewerFollowsTheCompositionsSources)
{
	bee_test::InstallFakeLayers();
	bee_test::FakeLayers layers;
	BEE_ItemH inner = Add(BEE_ItemComp, "Inner");
	BEE_ItemH outer = Add(BEE_ItemComp, "Outer");
	BEE_ItemH solid = Add(BEE_ItemSolid, "S");
	/* the solid is used twice inside, and the inner composition twice outside */
	layers.Add(inner, "S", solid);
	// The repeated uses mean the descent from outer meets inner and the solid more than once.
	layers.Add(inner, "S", solid);
	layers.Add(outer, "Inner", inner);
	layers.Add(outer, "Inner", inner);
	const uint32_t before = Now();
	// Before any touch, nothing under outer is newer than before - 1.
	EXPECT_FALSE(Newer(outer, BEE_StampVideo, nullptr, nullptr, before - 1));
	ASSERT_EQ(BEE_TouchItem(solid, BEE_StampVideo, nullptr, nullptr), 0);
	// Touching only the solid makes outer newer, through inner's layers.
	EXPECT_TRUE(Newer(outer, BEE_StampVideo, nullptr, nullptr, before));
}

TEST_F(ProjectTest, ScansVisitEachTripleOnce)
{
	BEE_ItemH a = Add(BEE_ItemComp, "A");
	BEE_ItemH b = Add(BEE_ItemComp, "B");
	BEE_CScanState *scan = nullptr;
	ASSERT_EQ(BEE_StartScan(&scan), 0);
	// A triple is item, start and duration. Each is answered yes the first time and no after that,
	// and 1/1 and 600/600 count as different triples.
	const T_Time zero = {0, 600}, one = {1, 1}, same = {600, 600};
	struct Case {
		BEE_ItemH item;
		const T_Time *start;
		const T_Time *duration;
		int32_t yes;
	};
	const Case cases[] = {
		{a, &zero, &one, 1},
		{a, &zero, &one, 0},
		{a, &zero, &same, 1},  /* the same span in another scale is another triple */
		{b, &zero, &one, 1},
		{a, &one, &one, 1},
		{b, &zero, &one, 0},
	};
	for (const Case &c : cases) {
		int32_t yes = -1;
		EXPECT_EQ(BEE_ShouldScanInterval(scan, c.item, c.start, c.duration, &yes), 0);
		EXPECT_EQ(yes, c.yes);
	}
	/* enough triples that buckets hold several, and the lists grow */
	for (int32_t i = 0; i < 3000; ++i) {
		// Starts of i/30 s for i up to 2999 are all new triples.
		const T_Time t = {i, 30};
		int32_t yes = -1;
		ASSERT_EQ(BEE_ShouldScanInterval(scan, a, &t, &one, &yes), 0);
		EXPECT_EQ(yes, 1) << i;
	}
	// Triples from the start, middle and end of the batch are all still remembered.
	for (int32_t i : {0, 1499, 2999}) {
		const T_Time t = {i, 30};
		int32_t again = -1;
		ASSERT_EQ(BEE_ShouldScanInterval(scan, a, &t, &one, &again), 0);
		EXPECT_EQ(again, 0) << i;
	}
	int32_t yes = -1;
	// BEE_ShouldScan for the whole item is tracked apart from b's interval asked earlier, so it
	// answers yes once.
	EXPECT_EQ(BEE_ShouldScan(scan, b, &yes), 0);
	EXPECT_EQ(yes, 1);
	EXPECT_EQ(BEE_ShouldScan(scan, b, &yes), 0);
	EXPECT_EQ(yes, 0);
	EXPECT_EQ(BEE_EndScan(scan), 0);
	// Ending a null scan is allowed.
	EXPECT_EQ(BEE_EndScan(nullptr), 0);
}

TEST_F(ProjectTest, ScanMemoryFailures)
{
	BEE_ItemH a = Add(BEE_ItemComp, "A");
	BEE_CScanState *scan = nullptr;
	ASSERT_EQ(BEE_StartScan(&scan), 0);
	const T_Time zero = {0, 1}, one = {1, 1};
	// With a filter answering 1, recording the triple fails with VT_ErrOutOfMemory, and yes is
	// cleared.
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	int32_t yes = -1;
	EXPECT_EQ(BEE_ShouldScanInterval(scan, a, &zero, &one, &yes), VT_ErrOutOfMemory);
	EXPECT_EQ(yes, 0);

	/* In low-memory mode the triple is scanned again rather than failing. */
	BEE_SetScanLowMemoryMode(1);
	for (int round = 0; round < 2; ++round) {
		EXPECT_EQ(BEE_ShouldScanInterval(scan, a, &zero, &one, &yes), 0);
		EXPECT_EQ(yes, 1) << "not recorded, so asked again: " << round;
	}
	U_SetRandErrFilter(nullptr, nullptr);
	// With failures off and normal mode back, the triple is recorded: yes once, then no.
	BEE_SetScanLowMemoryMode(0);
	EXPECT_EQ(BEE_ShouldScanInterval(scan, a, &zero, &one, &yes), 0);
	EXPECT_EQ(yes, 1);
	EXPECT_EQ(BEE_ShouldScanInterval(scan, a, &zero, &one, &yes), 0);
	EXPECT_EQ(yes, 0);
	EXPECT_EQ(BEE_EndScan(scan), 0);

	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return 1; }, nullptr);
	// A failing StartScan leaves scan null.
	EXPECT_EQ(BEE_StartScan(&scan), VT_ErrOutOfMemory);
	EXPECT_EQ(scan, nullptr);
	U_SetRandErrFilter(nullptr, nullptr);
}

TEST_F(ProjectTest, DamagedScanStates)
{
	// Zeroed bytes fail the scan state's check and are reported as damaged; a null state is a bad
	// parameter instead.
	char junk[sizeof(uint32_t) * 2] = {};
	BEE_CScanState *bad = reinterpret_cast<BEE_CScanState *>(junk);
	int32_t yes = -1;
	EXPECT_EQ(BEE_ShouldScan(bad, nullptr, &yes), VT_ErrInternalDamaged);
	EXPECT_EQ(BEE_EndScan(bad), VT_ErrInternalDamaged);
	EXPECT_EQ(BEE_ShouldScan(nullptr, nullptr, &yes), VT_ErrBadParam);
}

} // namespace
