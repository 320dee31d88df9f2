/*
 * BEE_RenderTestSupport.h -- what the render tests share: the library with the pixel engine and the
 * frame cache started, small compositions and solids whose pixels can be worked out by hand, layers
 * placed by their top-left corner, and reading a checked-out frame's pixels.
 */
#ifndef BEE_RENDER_TEST_SUPPORT_H
#define BEE_RENDER_TEST_SUPPORT_H

#include <vector>

#include <gmock/gmock.h>

#include "BEE_Cache.h"
#include "BEE_LayerCmd.h"
#include "BEE_LayerTestSupport.h"
#include "BEE_Render.h"
#include "MC.h"
#include "PF_World.h"
#include "PF_Xfer.h"

/* Pixels compare and print as their four channels (found by argument-dependent look-up). */
inline bool operator==(const PF_Pixel8 &a, const PF_Pixel8 &b)
{
	return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator==(const PF_Pixel16 &a, const PF_Pixel16 &b)
{
	return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline std::ostream &operator<<(std::ostream &os, const PF_Pixel8 &p)
{
	return os << "{" << (int)p.alpha << " " << (int)p.red << " " << (int)p.green << " " << (int)p.blue << "}";
}
inline std::ostream &operator<<(std::ostream &os, const PF_Pixel16 &p)
{
	return os << "{" << p.alpha << " " << p.red << " " << p.green << " " << p.blue << "}";
}

namespace bee_render_test {

constexpr PF_Pixel8 kClear8 = {0, 0, 0, 0};

class RenderTest : public bee_test::LayerTest {
protected:
	void SetUp() override
	{
		bee_test::LayerTest::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_EQ(PF_Birth(), 0);
		ASSERT_EQ(MC_Birth(0, 0), 0);
		BEEp_ResetRenderProgress();
		/* the fixture's composition: 8 x 8 pixels, 30 frames per second, 1 s */
		SetCompSize(comp, 8, 8);
		messages.Clear();
	}
	void TearDown() override
	{
		EXPECT_EQ(BEEp_DisposeProject(), 0);
		BEEp_ResetCommands();
		BEEp_SetRenderTickSource(nullptr);
		EXPECT_EQ(MC_Death(), 0);
		EXPECT_EQ(PF_Death(), 0);
		bee_test::LayerTest::TearDown();
	}

	static void SetCompSize(BEE_ItemH c, int32_t width, int32_t height)
	{
		(**c).u.comp.width = (uint16_t)width;
		(**c).u.comp.height = (uint16_t)height;
	}

	/* A solid of width x height in colour 0xRRGGBB. */
	BEE_ItemH Solid(int32_t width, int32_t height, uint32_t color)
	{
		BEE_ItemH s = Add(BEE_ItemSolid, "Solid");
		(**s).u.solid.width = (uint16_t)width;
		(**s).u.solid.height = (uint16_t)height;
		(**s).u.solid.color = color;
		return s;
	}
	/* A new composition of width x height at 30 fps. */
	BEE_ItemH Comp(int32_t width, int32_t height, const char *name = "Nested")
	{
		BEE_ItemH c = Add(BEE_ItemComp, name);
		SetCompSize(c, width, height);
		return c;
	}

	/* Sets a stream of the layer: constant (time null) or a key at time. */
	static void Set(BEE_LayerH layer, int32_t type, std::vector<double> values, const T_Time *time = nullptr)
	{
		TDB_StreamHandle stream = nullptr;
		ASSERT_EQ(BEE_GetStream(layer, type, &stream), 0);
		ASSERT_NE(stream, nullptr);
		values.resize(4, 0.0);
		ASSERT_EQ(BEE_CmdSetStreamValue(stream, time, values.data()), 0);
	}
	/* A layer of source in c (null: the fixture's composition), on top, its source's top-left
	 * corner at (x, y), in front (mode 2). */
	BEE_LayerH Place(BEE_ItemH source, double x, double y, BEE_ItemH c = nullptr)
	{
		BEE_LayerH layer = nullptr;
		EXPECT_EQ(BEEp_NewLayer(c ? c : comp, BEE_LayerAV, source, nullptr, &layer), 0);
		EXPECT_EQ(BEEp_InsertLayer(layer, 0), 0);
		(**layer).transferMode = PF_XferMode_InFront;
		Set(layer, BEE_StreamAnchor, {0, 0});
		Set(layer, BEE_StreamPosition, {x, y});
		return layer;
	}

	BEE_RenderOptions Options(const T_Time &time = {0, 1}, BEE_ItemH c = nullptr) const
	{
		BEE_RenderOptions o = {};
		o.time = time;
		o.layerLimit = -1;
		o.dsf = BEE_MAKE_DSF(1, 1);
		o.shutterAngle = {0, 1};
		o.shutterPhase = {0, 1};
		EXPECT_EQ(BEE_SetupROShutterFromItem(c ? c : comp, &o), 0);
		return o;
	}

	/* The pixels of a checked-out frame, row by row. */
	template <typename P>
	static std::vector<std::vector<P>> Pixels(const BEE_ItemFrame &frame)
	{
		BM_WorldInfo info;
		EXPECT_EQ(BM_GetWorldInfo(frame.world, &info), 0);
		std::vector<std::vector<P>> rows;
		for (int32_t y = 0; y < info.height; ++y) {
			const P *row = reinterpret_cast<const P *>(static_cast<const char *>(info.baseAddr) +
			                                           (intptr_t)y * info.rowBytes);
			rows.emplace_back(row, row + info.width);
		}
		return rows;
	}
	/* Renders a frame of item and answers its pixels (checked in again). */
	template <typename P = PF_Pixel8>
	std::vector<std::vector<P>> Render(BEE_ItemH item, const BEE_RenderOptions &options)
	{
		BEE_ItemFrame frame = {};
		EXPECT_EQ(BEE_CheckoutItemFrame(item, &options, 0, &frame), 0) << messages.LastLogged();
		if (!frame.world)
			return {};
		std::vector<std::vector<P>> rows = Pixels<P>(frame);
		EXPECT_EQ(BEE_CheckinItemFrame(&frame), 0);
		return rows;
	}
	std::vector<std::vector<PF_Pixel8>> Render(const BEE_RenderOptions &options) { return Render(comp, options); }

	/* The outstanding check-outs of the global bag. */
	static uint32_t Outstanding()
	{
		MC_BagH bag = nullptr;
		EXPECT_EQ(MC_GetGlobalBag(&bag), 0);
		uint32_t count = 0;
		MC_IterateStuffBag(
			bag,
			[](void *refcon, MC_BagH, int32_t, const MC_Stuff *stuff) -> ErrCode {
				*static_cast<uint32_t *>(refcon) += stuff->outstanding;
				return 0;
			},
			&count);
		return count;
	}
	/* Empties the cache so that the next request renders. */
	static void Purge()
	{
		MC_BagH bag = nullptr;
		ASSERT_EQ(MC_GetGlobalBag(&bag), 0);
		ASSERT_EQ(MC_RemoveAllStuffsFromBag(bag), 0);
	}
};

} // namespace bee_render_test

#endif
