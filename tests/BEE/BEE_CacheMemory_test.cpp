/*
 * The frame cache's rules and memory: sufficiency by item kind, status logs, memory modes, the
 * preferences that purge, the purge notice, rendering under a memory limit and freeing memory.
 */
#include <vector>

#include "BEE_CacheTestSupport.h"

namespace bee_test {
namespace {

// Fails the test, but still returns, when BEE_Now reports an error.
uint32_t Now()
{
	uint32_t now = 0;
	EXPECT_EQ(BEE_Now(&now), 0);
	return now;
}

int32_t Sufficient(BEE_ItemH item, const BEE_RenderOptions &have, uint32_t stamp,
                   const BEE_RenderOptions &want)
{
	// Starts at -1, so an answer the call never wrote shows up as a mismatch.
	int32_t answer = -1;
	EXPECT_EQ(BEE_IsItemROSufficient(item, &have, stamp, &want, &answer), 0);
	return answer;
}

TEST_F(CacheTest, SufficiencyFollowsTheItemKind)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Solid");
	BEE_ItemH inner = Add(BEE_ItemComp, "Inner");
	BEE_ItemH innerSolid = Add(BEE_ItemSolid, "Inner solid");
	NewLayer(BEE_LayerAV, innerSolid, nullptr, inner);
	NewLayer(BEE_LayerAV, inner);
	NewLayer(BEE_LayerCamera);
	BEE_ItemH footage = Add(BEE_ItemFootage, "Footage");
	BEE_ItemH withFootage = Add(BEE_ItemComp, "With footage");
	NewLayer(BEE_LayerAV, footage, nullptr, withFootage);

	const BEE_RenderOptions have = Options();
	BEE_RenderOptions draft = have;
	draft.bestQuality = 1;
	BEE_RenderOptions deep = have;
	deep.depth = 1;
	const uint32_t stamp = Now();

	// Quality does not matter for a solid, so a frame rendered in draft satisfies a best-quality
	// request; footage needs the same quality; a depth change fails even for the solid.
	EXPECT_EQ(Sufficient(solid, have, stamp, draft), 1);
	/* a composition through its layers: a nested composition of a solid, a camera */
	EXPECT_EQ(Sufficient(comp, have, stamp, draft), 1);
	EXPECT_EQ(Sufficient(footage, have, stamp, draft), 0);
	EXPECT_EQ(Sufficient(footage, have, stamp, have), 1);
	EXPECT_EQ(Sufficient(withFootage, have, stamp, draft), 0);
	EXPECT_EQ(Sufficient(solid, have, stamp, deep), 0);

	BEE_Prefs prefs{};
	ASSERT_EQ(BEE_GetDefaultPrefs(&prefs), 0);
	// With approximate reuse off, even a solid needs exactly matching options.
	prefs.approximateReuse = 0;
	ASSERT_EQ(BEE_SetPrefs(&prefs), 0);
	EXPECT_EQ(Sufficient(solid, have, stamp, draft), 0);
	EXPECT_EQ(Sufficient(solid, have, stamp, have), 1);

	/* a change of the nested solid after the stamp: the outer composition's frame is stale */
	uint32_t fresh = 0;
	ASSERT_EQ(BEE_FreshTimeStamp(&fresh), 0);
	// The nested solid changes after the fresh stamp, so the outer composition's frame goes stale
	// through its layers while the unrelated solid stays sufficient.
	ASSERT_EQ(BEE_TouchItem(innerSolid, BEE_StampVideo, nullptr, nullptr), 0);
	EXPECT_EQ(Sufficient(comp, have, fresh, have), 0);
	EXPECT_EQ(Sufficient(solid, have, fresh, have), 1);

	int32_t answer = 7;
	// A null have options is refused and the answer is cleared to 0; a null item reports damage
	// instead.
	EXPECT_EQ(BEE_IsItemROSufficient(solid, nullptr, stamp, &have, &answer), VT_ErrBadParam);
	EXPECT_EQ(answer, 0);
	EXPECT_EQ(BEE_IsItemROSufficient(nullptr, &have, stamp, &have, &answer), VT_ErrInternalDamaged);
}

TEST_F(CacheTest, StatusLogMarksEachCachedFrame)
{
	// Frames 0, 1, 3 and 4 are cached, so the log from 0 to 5 counts 5 frames and marks 1, 1, 0,
	// 1, 1 with frame 2 missing.
	for (int32_t i : {0, 1, 3, 4})
		Store(comp, Options(i));
	const BEE_RenderOptions options = Options();
	const T_Time frame{1, 30}, start{0, 30}, end{5, 30};
	Handle log = nullptr;
	ASSERT_EQ(BEE_NewCacheStatusLog(comp, &options, &frame, &start, &end, &log), 0);
	ASSERT_NE(log, nullptr);
	BEE_CacheStatusLog header;
	std::memcpy(&header, *log, sizeof header);
	EXPECT_EQ(header.item, comp);
	EXPECT_EQ(header.frameCount, 5u);
	ASSERT_EQ(GetHandleSize(log), (Size)(sizeof header + 5));
	const std::vector<uint8_t> marks(reinterpret_cast<uint8_t *>(*log) + sizeof header,
	                                 reinterpret_cast<uint8_t *>(*log) + sizeof header + 5);
	EXPECT_EQ(marks, (std::vector<uint8_t>{1, 1, 0, 1, 1}));

	struct Case {
		int32_t from, to;  /* frames of 1/30 s */
		int32_t all;
	};
	// The end is exclusive (0..2 covers frames 0 and 1); an empty range judges the frame at from,
	// so 2..2 gives 0 and 4..4 gives 1; a range reaching past either end of the log gives 0.
	const Case cases[] = {
		{0, 2, 1}, {0, 3, 0}, {3, 5, 1}, {2, 2, 0}, {4, 4, 1}, {0, 5, 0}, {4, 6, 0}, {-1, 1, 0},
	};
	for (const Case &c : cases) {
		const T_Time from{c.from, 30}, to{c.to, 30};
		int32_t all = -1;
		EXPECT_EQ(BEE_AllFramesCached(log, &from, &to, &all), 0);
		EXPECT_EQ(all, c.all) << c.from << ".." << c.to;
	}
	int32_t all = -1;
	// A reversed range is refused and clears the answer; a reversed log is refused and nulls the
	// handle.
	EXPECT_EQ(BEE_AllFramesCached(log, &end, &start, &all), VT_ErrBadParam);
	EXPECT_EQ(all, 0);
	Handle backwards = log;
	EXPECT_EQ(BEE_NewCacheStatusLog(comp, &options, &frame, &end, &start, &backwards), VT_ErrBadParam);
	EXPECT_EQ(backwards, nullptr);
	DisposeHandle(log);
}

TEST_F(CacheTest, StatusLogKeepsItsHandleAndCountsAtTheWholeFrameRate)
{
	/* 29.97 frames per second counts as 30 */
	ASSERT_EQ(BEEp_SetCompFrameRate(comp, (M_Fixed)(29.97 * 65536)), 0);
	// Frames are stored at 0, 1001 and 2002 in units of 1/30000 s; counting at 30 frames a second,
	// the 0..3/30 query covers exactly those three frames.
	for (int32_t i : {0, 1, 2})
		Store(comp, Options(i * 1001, 30000));
	BEE_RenderOptions options = Options();
	const T_Time frame{1001, 30000}, start{0, 1}, end{3003, 30000};
	Handle log = nullptr;
	ASSERT_EQ(BEE_NewCacheStatusLog(comp, &options, &frame, &start, &end, &log), 0);
	int32_t all = 0;
	const T_Time to{3, 30};
	EXPECT_EQ(BEE_AllFramesCached(log, &start, &to, &all), 0);
	EXPECT_EQ(all, 1);
	DisposeHandle(log);
}

TEST_F(CacheTest, MemoryModeOneKeepsEachItemsNewestFrame)
{
	for (int32_t i : {0, 1, 2})
		Store(comp, Options(i));
	ASSERT_EQ(BagCount(), 3);
	// Low memory mode trims the three frames down to the item's newest, Options(2).
	ASSERT_EQ(BEE_SetMemoryMode(BEE_MemoryLow), 0);
	int32_t mode = -1, notMode = -1;
	EXPECT_EQ(BEE_GetMemoryMode(&mode, &notMode), 0);
	EXPECT_EQ(mode, 1);
	EXPECT_EQ(notMode, 0);
	EXPECT_EQ(BagCount(), 1);
	EXPECT_EQ(Probe(comp, Options(2)), 1);
	EXPECT_EQ(Probe(comp, Options(0)), 0);

	/* a newer frame takes the older one's place; one still out leaves at its check-in */
	Lookup out = Find(comp, Options(2));
	ASSERT_EQ(out.found, 1);
	// While Options(2) is checked out, storing Options(3) gives two frames; the older one leaves
	// only at its check-in.
	Store(comp, Options(3));
	EXPECT_EQ(BagCount(), 2);
	EXPECT_EQ(BEE_CheckinItemFrame(&out.frame), 0);
	EXPECT_EQ(BagCount(), 1);
	EXPECT_EQ(Probe(comp, Options(3)), 1);

	/* back to normal: the kept frame stays, new frames stay after check-in */
	ASSERT_EQ(BEE_SetMemoryMode(BEE_MemoryNormal), 0);
	EXPECT_EQ(BEE_GetMemoryMode(&mode, &notMode), 0);
	EXPECT_EQ(mode, 0);
	EXPECT_EQ(notMode, 1);
	Store(comp, Options(4));
	EXPECT_EQ(BagCount(), 2);

	messages.Clear();
	EXPECT_EQ(BEE_SetMemoryMode(2), VT_ErrBadParam);
	// "erification" matches the message whatever the case of its first letter.
	EXPECT_NE(messages.LastLogged().find("erification"), std::string::npos);
	// A null pointer for the second mode is accepted.
	EXPECT_EQ(BEE_GetMemoryMode(&mode, nullptr), 0);
	EXPECT_EQ(mode, 0);
}

TEST_F(CacheTest, PreferencesPurgeWhenTheyAskForIt)
{
	struct Case {
		const char *name;
		void (*before)(BEE_Prefs &);
		void (*after)(BEE_Prefs &);
		bool purged;
	};
	// Only changing the first cache setting, clearing the second one, or turning reuse off purges;
	// the reverse changes leave the frames alone.
	const Case cases[] = {
		{"undo levels", [](BEE_Prefs &) {}, [](BEE_Prefs &p) { p.undoLevels = 5; }, false},
		{"first setting", [](BEE_Prefs &) {}, [](BEE_Prefs &p) { p.cacheSetting = 1; }, true},
		{"second setting cleared", [](BEE_Prefs &) {}, [](BEE_Prefs &p) { p.cacheSetting2 = 0; }, true},
		{"second setting set", [](BEE_Prefs &p) { p.cacheSetting2 = 0; },
		 [](BEE_Prefs &p) { p.cacheSetting2 = 1; }, false},
		{"reuse off", [](BEE_Prefs &) {}, [](BEE_Prefs &p) { p.approximateReuse = 0; }, true},
		{"reuse on", [](BEE_Prefs &p) { p.approximateReuse = 0; },
		 [](BEE_Prefs &p) { p.approximateReuse = 1; }, false},
	};
	for (const Case &c : cases) {
		BEE_Prefs prefs{};
		ASSERT_EQ(BEE_GetDefaultPrefs(&prefs), 0);
		c.before(prefs);
		ASSERT_EQ(BEE_SetPrefs(&prefs), 0);
		Store(comp, Options(0));
		Store(comp, Options(1));
		Lookup out = Find(comp, Options(1));
		c.after(prefs);
		ASSERT_EQ(BEE_SetPrefs(&prefs), 0);
		/* a frame checked out is never purged */
		EXPECT_EQ(BagCount(), c.purged ? 1 : 2) << c.name;
		EXPECT_EQ(BEE_CheckinItemFrame(&out.frame), 0);
		// The commands are reset and the bag is emptied so that each case starts with no frames.
		ASSERT_EQ(BEEp_ResetCommands(), 0);
		ASSERT_EQ(MC_RemoveAllStuffsFromBag(bag), 0);
	}
}

struct Notice {
	BEE_ItemH item;
	int32_t depth;
	T_Time time;
};

void Told(void *refcon, BEE_ItemH item, const BEE_RenderOptions *options)
{
	static_cast<std::vector<Notice> *>(refcon)->push_back({item, options->depth, options->time});
}

TEST_F(CacheTest, PurgeNoticeTellsOfTheWatchedItemsFrames)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Other");
	std::vector<Notice> told;
	const BEE_RenderOptions watched = Options();
	// Only frames matching the watched options are reported: the comp's deep frame and the other
	// solid's frame are purged without notice.
	ASSERT_EQ(BEE_SetICVNotifyPurgeCallbackFunc(comp, &watched, Told, &told), 0);
	BEE_RenderOptions deep = Options(1);
	deep.depth = 1;
	Store(comp, Options(0));
	Store(comp, deep);
	Store(solid, Options(0));
	/* check-ins and look-ups tell nothing */
	EXPECT_EQ(Probe(comp, Options(0)), 1);
	EXPECT_TRUE(told.empty());

	ASSERT_EQ(MC_PurgeAllPurgeableStuffsFromBag(bag), 0);
	ASSERT_EQ(told.size(), 1u);
	EXPECT_EQ(told[0].item, comp);
	EXPECT_EQ(told[0].depth, 0);

	/* without options, every frame of the item; disposal of the item tells nothing */
	told.clear();
	// Null options watch every frame of the item, so both stored frames are reported.
	ASSERT_EQ(BEE_SetICVNotifyPurgeCallbackFunc(comp, nullptr, Told, &told), 0);
	Store(comp, Options(0));
	Store(comp, deep);
	ASSERT_EQ(MC_PurgeAllPurgeableStuffsFromBag(bag), 0);
	EXPECT_EQ(told.size(), 2u);
	told.clear();
	Store(comp, Options(0));
	ASSERT_EQ(BEEp_RemoveItem(comp, nullptr, nullptr), 0);
	ASSERT_EQ(BEEp_DisposeItem(comp), 0);
	EXPECT_TRUE(told.empty());
	// Clearing a callback that was never set still succeeds.
	EXPECT_EQ(BEE_SetICVNotifyPurgeCallbackFunc(solid, nullptr, nullptr, nullptr), 0);
}

TEST_F(CacheTest, RenderingUnderAMemoryLimitEvictsTheLeastImportantFrames)
{
	const int32_t side = 64;                      /* 16 KB frames */
	// 400 KB above the current allocation holds about 25 frames of 16 KB, so 101 frames cannot all
	// stay.
	const uint64_t limit = EMUL_GetAllocatedBytes() + 400 * 1024;
	EMUL_SetMemUsageLimits(0, limit);
	/* a frame that took 100 s to render outweighs hundreds of cheap ones */
	Store(comp, Options(0), 6000, 0, side);
	for (int32_t i = 1; i <= 100; ++i)
		Store(comp, Options(i), 0, 0, side);
	EXPECT_LE(EMUL_GetAllocatedBytes(), limit);
	EXPECT_LT(BagCount(), 101);
	EXPECT_GT(BagCount(), 2);
	EXPECT_EQ(Probe(comp, Options(0)), 1);
	// The oldest cheap frame goes, while the newest and the costly first frame stay.
	EXPECT_EQ(Probe(comp, Options(1)), 0);
	EXPECT_EQ(Probe(comp, Options(100)), 1);
}

/* Judging a frame may scan the project, and under a memory limit the scan's request for memory
 * purges frames, among them the ones still to be judged: the look-up must not touch them. */
TEST_F(CacheTest, FramesPurgedWhileOthersAreJudgedAreLeftAlone)
{
	BEE_RenderOptions deep = Options(1);
	deep.depth = 1;
	Store(comp, deep, 0, 0, 64);          /* two frames at one time: two candidates */
	Store(comp, Options(1), 0, 0, 64);
	BEE_ItemH folder = nullptr;
	ASSERT_EQ(BEE_CmdNewFolder(nullptr, "Newer", &folder), 0);
	ASSERT_EQ(BEE_TouchItem(folder, BEE_StampVideo, nullptr, nullptr), 0); /* the stamp moves on */
	// A limit only 256 bytes above the current allocation makes the look-up's own allocations
	// purge frames.
	EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + 256);
	Lookup out = Find(comp, Options(1));
	// Either a result or running out of memory is acceptable; what matters is that the cache still
	// works afterwards.
	EXPECT_TRUE(out.err == 0 || out.err == VT_ErrOutOfMemory) << out.err;
	if (out.found) {
		EXPECT_EQ(BEE_CheckinItemFrame(&out.frame), 0);
	}
	EMUL_ClearMemUsageLimits();
	// Clears the messages logged by the out-of-memory failure before the cache is used again.
	messages.Clear();
	Store(comp, Options(1));
	EXPECT_EQ(Probe(comp, Options(1)), 1);
}

TEST_F(CacheTest, MemoryLimitTooSmallForOneFrameFailsCleanly)
{
	Store(comp, Options(0));
	// A 256 by 256 world needs far more than 1 KB, so the cache gives up every frame and the
	// allocation still fails with a null world.
	EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + 1024);
	BM_WorldH world = nullptr;
	EXPECT_EQ(BM_NewWorld(256, 256, 32, &world), VT_ErrOutOfMemory);
	EXPECT_EQ(world, nullptr);
	EMUL_ClearMemUsageLimits();
	/* the cache gave its frames and is still sound */
	EXPECT_EQ(BagCount(), 0);
	Store(comp, Options(0));
	EXPECT_EQ(Probe(comp, Options(0)), 1);
}

TEST_F(CacheTest, FreeingMemoryClearsUndoWhenAllowedAndReleasesStaleFrames)
{
	BEE_ItemH folder = nullptr;
	ASSERT_EQ(BEE_CmdNewFolder(nullptr, "Folder", &folder), 0);
	Store(comp, Options(0), 0, 0, 64);
	Store(comp, Options(1), 0, 0, 64);
	Lookup out = Find(comp, Options(1));
	// Touching comp makes both frames stale; with undo clearing disallowed, the one unheld stale
	// frame is released and nothing is cleared.
	ASSERT_EQ(BEE_TouchItem(comp, BEE_StampVideo, nullptr, nullptr), 0);

	int32_t cleared = -1, freed = -1;
	ASSERT_EQ(BEE_FreeUpSomeMemory(nullptr, 0, &cleared, &freed), 0);
	EXPECT_EQ(cleared, 0);
	EXPECT_EQ(freed, 1);
	/* the stale frame nobody holds went; the one checked out stays */
	EXPECT_EQ(BagCount(), 1);
	int32_t undo = 0;
	EXPECT_EQ(BEE_UndoAvailable(&undo), 0);
	EXPECT_EQ(undo, 1);
	int32_t lowScans = -1;
	EXPECT_EQ(BEE_GetScanLowMemoryMode(&lowScans), 0);
	EXPECT_EQ(lowScans, 0);

	// Passing the bag and allowing undo clearing clears it; a second call finds nothing left to
	// clear.
	ASSERT_EQ(BEE_FreeUpSomeMemory(bag, 1, &cleared, &freed), 0);
	EXPECT_EQ(cleared, 1);
	EXPECT_EQ(BEE_UndoAvailable(&undo), 0);
	EXPECT_EQ(undo, 0);
	ASSERT_EQ(BEE_FreeUpSomeMemory(nullptr, 1, &cleared, &freed), 0);
	EXPECT_EQ(cleared, 0);
	EXPECT_EQ(BEE_CheckinItemFrame(&out.frame), 0);

	// A null pointer for the cleared count is refused.
	EXPECT_EQ(BEE_FreeUpSomeMemory(nullptr, 0, nullptr, &freed), VT_ErrBadParam);
	EXPECT_EQ(BEE_CompactCache(), 0);
}

} // namespace
} // namespace bee_test
