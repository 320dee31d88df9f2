/*
 * BEE_RenderOptions_test.cpp -- render options of items and layers, the frame grid, shutter and
 * blur ranges, field labels, and the rate limits of the abort poll and progress reports.
 */
#include <cstring>

#include "BEE_RenderTestSupport.h"

namespace {

using bee_render_test::RenderTest;
using bee_test::SameTime;

class RenderOptionsTest : public RenderTest {};

// The fixture's composition runs at 30 fps. For the 1/45 s time, that is two thirds of a frame:
// whole frames floor it to 0, and on the half-frame grid of 1/60 it is 1.33 steps, which floors to
// 1/60. The time -1/45 floors to frame -1, which is -1/30.
TEST_F(RenderOptionsTest, SnapsToWholeOrHalfFramesOnlyWhenTheCompositionAsks)
{
	struct Case {
		const char *name;
		uint32_t flags;
		T_Time time, expected;
	} cases[] = {
		{"no snapping", 0, {1, 45}, {1, 45}},
		{"whole frames: 1/45 s renders 0", BEE_CompFlagSnapFrames, {1, 45}, {0, 1}},
		{"half frames: 1/45 s renders 1/60 s", BEE_CompFlagSnapHalfFrames, {1, 45}, {1, 60}},
		{"a time on the grid stays", BEE_CompFlagSnapFrames, {2, 30}, {2, 30}},
		{"negative times round towards minus infinity", BEE_CompFlagSnapFrames, {-1, 45}, {-1, 30}},
	};
	for (const Case &c : cases) {
		(**comp).u.comp.flags = c.flags;
		T_Time snapped;
		ASSERT_EQ(BEE_SnapItemTime(comp, &c.time, &snapped), 0) << c.name;
		EXPECT_TRUE(SameTime(snapped, c.expected)) << c.name << ": " << snapped.value << "/" << snapped.scale;
	}
}

// The frame duration is 1/30 divided by the stretch of 2, which gives 1/60. The shutter comes
// through only when the composition's motion blur flag and the layer's motion blur switch are both
// on; otherwise the angle is 0/1.
TEST_F(RenderOptionsTest, LayerOptionsFollowTheLayerAndItsComposition)
{
	BEE_LayerH layer = Place(Solid(4, 4, 0xFF0000), 0, 0);
	(**comp).u.comp.flags = BEE_CompFlagMotionBlur | BEE_CompFlagLayerSwitch10;
	(**comp).u.comp.shutterAngle = {1, 2};
	(**comp).u.comp.shutterPhase = {-1, 4};
	(**comp).u.comp.dsf = BEE_MAKE_DSF(2, 3);
	(**layer).stretchNum = 2;
	(**layer).stretchDen = 1;
	(**layer).quality = BEE_QualityBest;
	(**layer).switches |= BEE_SwitchPaired;
	const T_Time time = {5, 30};

	// The options are not initialised first, so every field checked below has to be filled by
	// BEE_SetupLayerRO itself.
	BEE_RenderOptions o;
	ASSERT_EQ(BEE_SetupLayerRO(layer, &time, &o), 0);
	EXPECT_TRUE(SameTime(o.time, time));
	EXPECT_TRUE(SameTime(o.frameDuration, {1, 60})) << "a layer stretched to twice its length sees half a frame";
	EXPECT_EQ(o.bestQuality, 1);
	EXPECT_EQ(o.pairedSwitch, 1);
	EXPECT_EQ(o.layerLimit, -1);
	EXPECT_EQ(o.dsf, BEE_MAKE_DSF(2, 3));
	EXPECT_EQ(o.shutterAngle.value, 0) << "the layer's motion blur switch is off";
	EXPECT_EQ(o.shutterAngle.scale, 1u);

	(**layer).switches |= BEE_SwitchMotionBlur;
	(**layer).quality = BEE_QualityStandard;
	ASSERT_EQ(BEE_SetupLayerRO(layer, &time, &o), 0);
	EXPECT_TRUE(SameTime(o.shutterAngle, {1, 2}));
	EXPECT_TRUE(SameTime(o.shutterPhase, {-1, 4}));
	EXPECT_EQ(o.bestQuality, 0);

	(**comp).u.comp.flags = 0;
	ASSERT_EQ(BEE_SetupLayerRO(layer, &time, &o), 0);
	EXPECT_EQ(o.shutterAngle.value, 0) << "the composition's motion blur is off";
	EXPECT_EQ(o.pairedSwitch, 0);

	// A null time is a bad parameter, while a null layer is reported as damaged.
	EXPECT_EQ(BEE_SetupLayerRO(layer, nullptr, &o), VT_ErrBadParam);
	EXPECT_EQ(BEE_SetupLayerRO(nullptr, &time, &o), VT_ErrInternalDamaged);
	EXPECT_EQ(BEE_SetupROShutterFromItem(comp, nullptr), VT_ErrBadParam);
}

// At 1 s the frame is 1/30 long. The shutter opens at time plus phase times a frame and stays open
// for angle times a frame. Phase -1/4 opens it at 1 - 1/120 = 119/120. The blur range runs from
// the earlier of the frame start and the shutter start to the later of their ends: 119/120 to
// 124/120 gives 5/120, and 1 to 61/60 + 4/60 gives 5/60.
TEST_F(RenderOptionsTest, ShutterAndBlurRanges)
{
	struct Case {
		const char *name;
		bool blur;
		M_Ratio angle, phase;
		T_Time shutterStart, shutterLength, blurStart, blurLength;
	} cases[] = {
		{"no motion blur: the frame", false, {1, 2}, {0, 1}, {1, 1}, {1, 30}, {1, 1}, {1, 30}},
		{"half a frame from the frame's start", true, {1, 2}, {0, 1}, {1, 1}, {1, 60}, {1, 1}, {1, 30}},
		{"a shutter opening before the frame", true, {1, 2}, {-1, 4}, {119, 120}, {1, 60}, {119, 120}, {5, 120}},
		{"a shutter reaching past the frame", true, {2, 1}, {1, 2}, {61, 60}, {2, 30}, {1, 1}, {5, 60}},
	};
	const T_Time time = {1, 1};
	for (const Case &c : cases) {
		(**comp).u.comp.flags = c.blur ? BEE_CompFlagMotionBlur : 0;
		(**comp).u.comp.shutterAngle = c.angle;
		(**comp).u.comp.shutterPhase = c.phase;
		T_Time s, d;
		ASSERT_EQ(BEE_GetCompShutterRange(comp, &time, &s, &d), 0) << c.name;
		EXPECT_TRUE(SameTime(s, c.shutterStart)) << c.name << " shutter start " << s.value << "/" << s.scale;
		EXPECT_TRUE(SameTime(d, c.shutterLength)) << c.name << " shutter length " << d.value << "/" << d.scale;
		ASSERT_EQ(BEE_GetCompBlurFrameRange(comp, &time, &s, &d), 0) << c.name;
		EXPECT_TRUE(SameTime(s, c.blurStart)) << c.name << " blur start " << s.value << "/" << s.scale;
		EXPECT_TRUE(SameTime(d, c.blurLength)) << c.name << " blur length " << d.value << "/" << d.scale;
	}
	T_Time s, d;
	// A solid is not a composition: the call fails and sets the start's scale to T_INVALID_SCALE.
	EXPECT_EQ(BEE_GetCompShutterRange(Solid(2, 2, 0), &time, &s, &d), VT_ErrGeneric) << "not a composition";
	EXPECT_EQ(s.scale, T_INVALID_SCALE);
	EXPECT_EQ(BEE_GetCompBlurFrameRange(comp, nullptr, &s, &d), VT_ErrBadParam);
}

TEST_F(RenderOptionsTest, FieldLabelsBothWays)
{
	struct Case {
		int32_t order;
		uint32_t fields, dominance;
	} cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {7, 0, 0}};
	// Orders 1 and 2 both give one field and differ only in dominance; an order it does not know,
	// such as 7, gives the same label as 0.
	for (const Case &c : cases) {
		BEE_FieldLabel label;
		ASSERT_EQ(BEE_FieldRenderConversion(&c.order, &label), 0);
		EXPECT_EQ(std::memcmp(label.tag, "LEIF", 4), 0);
		EXPECT_EQ(label.version, 1);
		EXPECT_EQ(label.reserved, 0);
		/* the record is packed: its fields are read through copies, not bound by reference */
		const uint32_t fields = label.numFields, dominance = label.dominance;
		EXPECT_EQ(fields, c.fields) << c.order;
		EXPECT_EQ(dominance, c.dominance) << c.order;
	}
	struct Back {
		uint32_t fields, dominance;
		ErrCode err;
		int32_t order;
	} backs[] = {{1, 1, 0, 2}, {1, 0, 0, 1}, {0, 1, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 0}, {4, 0, VT_ErrGeneric, 0}};
	for (const Back &b : backs) {
		BEE_FieldLabel label = {{'L', 'E', 'I', 'F'}, 1, 0, b.fields, b.dominance};
		int32_t order = -1;
		EXPECT_EQ(BEE_FieldLabelConversion(&label, &order), b.err) << b.fields;
		EXPECT_EQ(order, b.order) << b.fields;
	}
	EXPECT_THAT(messages.LastLogged(), testing::EndsWith("strange situation [field label/4]."));
	EXPECT_EQ(BEE_FieldLabelConversion(nullptr, nullptr), VT_ErrBadParam);
}

/* ---- progress and abort ------------------------------------------------------------------------ */

struct ShellLog {
	std::vector<int32_t> messages;
	std::vector<BEE_RenderProgress> progress;
	// The polls counter is compared before it is incremented, so 0 stops at the very first poll.
	int32_t abortAfterPolls = -1;   /* answer "stop" at this poll (-1: never) */
	int32_t polls = 0;
};

// Logs every message and copies each progress record from the data pointer. On an abort poll it
// returns 1, which means stop, exactly when the zero-based poll count reaches abortAfterPolls;
// with -1 it always returns 0.
ErrCode Shell(void *refcon, int32_t message, intptr_t data)
{
	ShellLog &log = *static_cast<ShellLog *>(refcon);
	log.messages.push_back(message);
	if (message == BEE_MsgRenderProgress)
		log.progress.push_back(*reinterpret_cast<const BEE_RenderProgress *>(data));
	if (message == BEE_MsgPollAbort)
		return log.polls++ == log.abortAfterPolls;
	return 0;
}

// Each read returns the current tick and then moves it on by g_step, so the step sets how far
// apart successive reads are.
uint32_t g_now = 0;
uint32_t g_step = 0;
uint32_t FakeClock(void)
{
	const uint32_t now = g_now;
	g_now += g_step;
	return now;
}

int32_t Count(const std::vector<int32_t> &v, int32_t message)
{
	return (int32_t)std::count(v.begin(), v.end(), message);
}

// Three layers of the same solid give one layers phase with a count of 3, followed by a run-done
// report.
TEST_F(RenderOptionsTest, PollsAndProgressAreRateLimited)
{
	BEE_ItemH red = Solid(8, 8, 0xFF0000);
	for (int i = 0; i < 3; ++i)
		Place(red, 0, 0);
	ShellLog log;
	BEE_SetCallbackFunc(Shell, &log);
	BEEp_SetRenderTickSource(FakeClock);

	/* a clock that stands still: one poll, and progress only at the start and when the phase changes */
	g_now = 1000;
	g_step = 0;
	Render(Options());
	EXPECT_EQ(Count(log.messages, BEE_MsgPollAbort), 1);
	ASSERT_EQ(log.progress.size(), 2u);
	EXPECT_EQ(log.progress[0].phase, BEE_ProgressLayers);
	EXPECT_EQ(log.progress[0].index, 0);
	EXPECT_EQ(log.progress[0].count, 3);
	EXPECT_EQ(log.progress[0].item, comp);
	EXPECT_EQ(log.progress[1].phase, BEE_ProgressRunDone);
	EXPECT_EQ(Count(log.messages, BEE_MsgCompFrameRendered), 1);

	/* three ticks between reads: every poll goes out, progress still waits 15 ticks */
	Purge();
	BEEp_ResetRenderProgress();
	log = ShellLog{};
	g_step = 3;
	Render(Options());
	// With a step of 3 the test requires more than two but fewer than four progress reports, but
	// it does not fix which ones are sent.
	EXPECT_EQ(Count(log.messages, BEE_MsgPollAbort), 3 + 1 + 3);
	EXPECT_LT(Count(log.messages, BEE_MsgRenderProgress), 4);
	EXPECT_GE(Count(log.messages, BEE_MsgRenderProgress), 2);

	/* fifteen ticks between reads: every progress report goes out */
	Purge();
	BEEp_ResetRenderProgress();
	log = ShellLog{};
	g_step = 15;
	Render(Options());
	// With 15 ticks between reads, four reports arrive: one each for layer indices 0 to 2, then
	// the run's end.
	ASSERT_EQ(log.progress.size(), 4u);
	for (int32_t k = 0; k < 3; ++k)
		EXPECT_EQ(log.progress[(size_t)k].index, k);
}

// The nested composition makes the render poll inside a second render as well. Stopping at each of
// the first six polls checks that every point of cancellation gives PF_Interrupt_Cancel and leaves
// nothing outstanding in the cache.
TEST_F(RenderOptionsTest, AnAbortStopsTheRenderAndLeavesNothingCheckedOut)
{
	BEE_ItemH nested = Comp(8, 8);
	Place(Solid(8, 8, 0x00FF00), 0, 0, nested);
	Place(Solid(8, 8, 0xFF0000), 0, 0);
	Place(nested, 0, 0);
	Place(Solid(4, 4, 0x0000FF), 0, 0);
	ShellLog log;
	BEE_SetCallbackFunc(Shell, &log);
	BEEp_SetRenderTickSource(FakeClock);
	g_step = 3;
	for (int32_t stopAt = 0; stopAt < 6; ++stopAt) {
		Purge();
		BEEp_ResetRenderProgress();
		log = ShellLog{};
		log.abortAfterPolls = stopAt;
		messages.Clear();
		const BEE_RenderOptions o = Options();
		BEE_ItemFrame frame = {{}};
		// The stamp is set to 99 so that reading 0 afterwards shows the cancelled check-out
		// cleared the frame.
		frame.stamp = 99;
		EXPECT_EQ(BEE_RenderCompFrameCheckout(comp, &o, &frame), PF_Interrupt_Cancel) << stopAt;
		EXPECT_EQ(frame.world, nullptr);
		EXPECT_EQ(frame.stamp, 0u);
		EXPECT_EQ(Outstanding(), 0u) << stopAt;
		EXPECT_TRUE(messages.logged.empty()) << "a user abort is not reported";
	}
}

} // namespace
