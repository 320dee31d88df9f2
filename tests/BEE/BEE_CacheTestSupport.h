/*
 * BEE_CacheTestSupport.h -- what the frame cache tests share: a project with a composition, the
 * memory cache started, and frames stored and looked up by options.
 */
#ifndef BEE_CACHE_TEST_SUPPORT_H
#define BEE_CACHE_TEST_SUPPORT_H

#include <cstring>

#include "BEE_Cache.h"
#include "BEE_LayerTestSupport.h"
#include "EMUL.h"
#include "FILE.h"

namespace bee_test {

/* What a look-up gave. */
struct Lookup {
	ErrCode err = 0;
	int32_t found = 0;
	int32_t reused = 0;
	BEE_ItemFrame frame{};
};

class CacheTest : public LayerTest {
protected:
	void SetUp() override
	{
		LayerTest::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_EQ(FILE_Birth(), 0);
		ASSERT_EQ(MC_Birth(0, 0), 0);
		ASSERT_EQ(MC_GetGlobalBag(&bag), 0);
		messages.Clear();
	}
	void TearDown() override
	{
		BEE_SetICVNotifyPurgeCallbackFunc(nullptr, nullptr, nullptr, nullptr);
		EXPECT_EQ(BEE_SetMemoryMode(BEE_MemoryNormal), 0);
		/* the project's items and their directories go before the cache */
		EXPECT_EQ(BEEp_DisposeProject(), 0);
		EXPECT_EQ(BEEp_ResetCommands(), 0);
		EMUL_ClearMemUsageLimits();
		EXPECT_EQ(MC_Death(), 0);
		EXPECT_EQ(FILE_Death(), 0);
		LayerTest::TearDown();
	}

	/* Options of a whole frame at value / scale seconds, 8 bits, factor 1, every layer. */
	static BEE_RenderOptions Options(int32_t value = 0, uint32_t scale = 30)
	{
		BEE_RenderOptions options{};
		options.time = {value, scale};
		options.frameDuration = {1, 30};
		options.layerLimit = -1;
		options.dsf = BEE_MAKE_DSF(1, 1);
		options.shutterAngle = {0, 1};
		options.shutterPhase = {0, 1};
		return options;
	}

	/* A new 8 x 8 world of one grey level (32 bits per pixel). */
	static BM_WorldH NewWorld(uint16_t level, int32_t side = 8)
	{
		BM_WorldH world = nullptr;
		EXPECT_EQ(BM_NewWorld(side, side, 32, &world), 0);
		const BM_Color color{32768, level, level, level};
		if (world) {
			EXPECT_EQ(BM_FillWorldWithColor(world, &color), 0);
		}
		return world;
	}

	/* Stores a frame of item and checks it in again. */
	void Store(BEE_ItemH item, const BEE_RenderOptions &options, uint32_t cost = 0,
	           uint16_t level = 0, int32_t side = 8)
	{
		BEE_ItemFrame frame{};
		ASSERT_EQ(BEEp_CacheAddFrame(item, &options, NewWorld(level, side), cost, &frame), 0);
		ASSERT_EQ(BEE_CheckinItemFrame(&frame), 0);
	}

	Lookup Find(BEE_ItemH item, const BEE_RenderOptions &options, uint32_t flags = 0)
	{
		Lookup result;
		result.err = BEE_CheckoutCachedItemFrame(nullptr, item, &options, flags, &result.found,
		                                         &result.reused, &result.frame);
		return result;
	}

	/* Looks a frame up and checks it in again at once: 0 not found, 1 exact, 2 reused. */
	int32_t Probe(BEE_ItemH item, const BEE_RenderOptions &options)
	{
		Lookup result = Find(item, options);
		EXPECT_EQ(result.err, 0);
		if (result.found) {
			EXPECT_EQ(BEE_CheckinItemFrame(&result.frame), 0);
		}
		return result.found ? 1 + result.reused : 0;
	}

	/* The first channel bytes of a frame's first pixel (alpha, red). */
	static uint8_t RedOf(const BEE_ItemFrame &frame)
	{
		BM_WorldInfo info{};
		EXPECT_EQ(BM_GetWorldInfo(frame.world, &info), 0);
		return info.baseAddr ? static_cast<const uint8_t *>(info.baseAddr)[1] : 0;
	}

	/* The stuffs of the global bag. */
	int32_t BagCount()
	{
		int32_t count = 0;
		EXPECT_EQ(MC_IterateStuffBag(
		              bag,
		              [](void *refcon, MC_BagH, int32_t, const MC_Stuff *) -> ErrCode {
			              ++*static_cast<int32_t *>(refcon);
			              return 0;
		              },
		              &count),
		          0);
		return count;
	}

	MC_BagH bag = nullptr;
};

} // namespace bee_test

#endif
