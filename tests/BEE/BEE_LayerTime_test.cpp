/*
 * The three time bases of a layer: composition and layer time through start and stretch, source
 * time through time remapping, source durations, and the in-and-out-point limits.
 */
#include "BEE_LayerTestSupport.h"

using namespace bee_test;

namespace {

class LayerTimeTest : public LayerTest {
protected:
	// The HasFatalFailure check stops here when the base fixture's ASSERT failed, since a failed
	// ASSERT only leaves ProjectTest::SetUp and not this method; every test below then works on
	// this one solid layer, appended to the composition built by LayerTest.
	void SetUp() override
	{
		LayerTest::SetUp();
		if (HasFatalFailure())
			return;
		layer = NewSolidLayer();
	}
	// Writes the three fields straight into the layer record with no command in between, and each
	// call sets all three, so a table row never inherits the stretch or start of the row before
	// it.
	void SetStretch(int32_t num, uint32_t den, T_Time start)
	{
		(**layer).stretchNum = num;
		(**layer).stretchDen = den;
		(**layer).startTime = start;
	}
	/* Keys of the "Time Remap" stream at the given layer seconds with the given values (seconds). */
	void Remap(std::initializer_list<std::pair<double, double>> keys)
	{
		// Only the fixture's own layer is remapped, so a test that needs another layer remapped
		// must first make it the fixture's `layer`.
		TDB_StreamHandle remap = (**layer).streams[BEE_StreamTimeRemap];
		ASSERT_EQ(TDB_SetConstant(remap, 0, 0), 0);
		for (const auto &[at, value] : keys) {
			// Key times go through Seconds, which rounds half away from zero at the composition's
			// scale; with a scale of 30, for instance, 0.25 s becomes 8/30 while 1 s stays an
			// exact 30/30.
			const T_Time time = Seconds(at);
			ASSERT_EQ(TDB_InsertKeyF(remap, &time, 0, 1, &value, TDB_InterpLinear, TDB_InterpLinear), 0);
		}
	}

	BEE_LayerH layer = nullptr;
};

TEST_F(LayerTimeTest, FullSpeedAtStartZeroLeavesTimesAlone)
{
	// 7/11 s falls on no frame, so the unchanged value and scale show that a full-speed layer
	// starting at zero passes times through as they are, without rounding them to the
	// composition's scale.
	const T_Time odd = {7, 11};
	T_Time out;
	ASSERT_EQ(BEE_CompToLayerTime(layer, &odd, &out), 0);
	EXPECT_EQ(out.value, 7);
	EXPECT_EQ(out.scale, 11u);
	ASSERT_EQ(BEE_LayerToCompTime(layer, &odd, &out), 0);
	EXPECT_EQ(out.value, 7);
	EXPECT_EQ(out.scale, 11u);
}

TEST_F(LayerTimeTest, ConversionsThroughStartAndStretch)
{
	// The rows follow layer = (comp − start) · den / num: 2/1 from 1 s takes comp 3 s to 1 s, 1/2
	// takes 1 s to 2 s, and 3/2 from −0.5 s takes 1 s to 1 s; reversed rows land a further 1/300 s
	// lower, so comp 10 s at start 10 s gives −1/300 and comp 2999/300 gives 0.
	const struct {
		int32_t num;
		uint32_t den;
		T_Time start;
		T_Time comp;
		T_Time layerTime;
	} cases[] = {
		{-1, 1, {10, 1}, {10, 1}, {-1, 300}},          /* reversed: the 1/300 s shift */
		{-1, 1, {10, 1}, {2999, 300}, {0, 1}},
		{2, 1, {1, 1}, {3, 1}, {1, 1}},               /* twice as long */
		{1, 2, {0, 1}, {1, 1}, {2, 1}},               /* twice as fast */
		{3, 2, {-1, 2}, {1, 1}, {1, 1}},
		{-2, 1, {4, 1}, {4, 1}, {-1, 300}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.num << "/" << c.den << " start " << c.start.value << "/"
		                                << c.start.scale << " comp " << c.comp.value << "/" << c.comp.scale);
		// The same layer is reused for every row, and each row checks both directions, so a
		// conversion that does not undo its counterpart fails.
		SetStretch(c.num, c.den, c.start);
		T_Time out;
		ASSERT_EQ(BEE_CompToLayerTime(layer, &c.comp, &out), 0);
		EXPECT_TRUE(SameTime(out, c.layerTime)) << out.value << "/" << out.scale;
		ASSERT_EQ(BEE_LayerToCompTime(layer, &c.layerTime, &out), 0);
		EXPECT_TRUE(SameTime(out, c.comp)) << out.value << "/" << out.scale;
	}
}

TEST_F(LayerTimeTest, DurationsConvertByTheStretchAlone)
{
	const struct {
		int32_t num;
		uint32_t den;
		T_Time layerDuration;
		T_Time compDuration;
	} cases[] = {
		{2, 1, {1, 1}, {2, 1}},
		{-1, 1, {1, 1}, {-1, 1}},
		{1, 4, {2, 1}, {1, 2}},
	};
	for (const auto &c : cases) {
		// The start of 5 s is there to show that a duration ignores it and scales only by num/den:
		// 1 s at 2/1 is 2 s, at −1/1 it is −1 s, and 2 s at 1/4 is 0.5 s.
		SetStretch(c.num, c.den, {5, 1});
		T_Time out;
		ASSERT_EQ(BEE_LayerToCompDuration(layer, &c.layerDuration, &out), 0);
		EXPECT_TRUE(SameTime(out, c.compDuration)) << c.num << "/" << c.den;
		ASSERT_EQ(BEE_CompToLayerDuration(layer, &c.compDuration, &out), 0);
		EXPECT_TRUE(SameTime(out, c.layerDuration)) << c.num << "/" << c.den;
	}
}

TEST_F(LayerTimeTest, AZeroStretchCannotBeInverted)
{
	SetStretch(0, 1, {0, 1});
	const T_Time one = {1, 1};
	// out starts out valid, so seeing T_INVALID_SCALE afterwards proves the failing call overwrote
	// it rather than leaving it alone.
	T_Time out = {1, 1};
	EXPECT_EQ(BEE_CompToLayerTime(layer, &one, &out), VT_ErrBadParam);
	EXPECT_EQ(out.scale, T_INVALID_SCALE);
}

TEST_F(LayerTimeTest, SourceTimeWithoutRemappingIsLayerTime)
{
	const T_Time t = {5, 7};
	T_Time out;
	ASSERT_EQ(BEE_LayerToSourceTime(layer, &t, &out), 0);
	EXPECT_EQ(out.value, 5);
	EXPECT_EQ(out.scale, 7u);
}

TEST_F(LayerTimeTest, RemappedSourceTimes)
{
	// Linear keys from −2 s at layer 0 s to 2 s at layer 1 s give −1 s at 0.25 s and 1 s at 0.75
	// s; the cases below expect negative values to read as source 0 and every time after the last
	// key to hold 2 s.
	Remap({{0, -2}, {1, 2}});
	const struct {
		double layerSeconds;
		double sourceSeconds;
	} cases[] = {
		{0, 0},      /* a negative remap value reads frame 0 */
		{0.25, 0},   /* still negative: -1 s */
		{0.75, 1},
		{1, 2},
		{3, 2},      /* after the last key */
	};
	for (const auto &c : cases) {
		const T_Time at = Seconds(c.layerSeconds);
		T_Time out;
		ASSERT_EQ(BEE_LayerToSourceTime(layer, &at, &out), 0);
		EXPECT_EQ(out.scale, scale);
		EXPECT_TRUE(SameTime(out, Seconds(c.sourceSeconds))) << c.layerSeconds << ": " << out.value;
	}
	// On that ramp, 0.5 s maps to source 0 s and 0.75 s maps to source 1 s, so a quarter second of
	// layer time covers a full second of source.
	const T_Time start = Seconds(0.5), duration = Seconds(0.25);
	T_Time sourceStart, sourceDuration;
	ASSERT_EQ(BEE_LayerToSourceTimeSpan(layer, &start, &duration, &sourceStart, &sourceDuration), 0);
	EXPECT_TRUE(SameTime(sourceStart, Seconds(0)));
	EXPECT_TRUE(SameTime(sourceDuration, Seconds(1)));
}

TEST_F(LayerTimeTest, SourceDurations)
{
	BEE_ItemH inner = Add(BEE_ItemComp, "Inner");
	(**inner).u.comp.duration = {5, 1};
	// nested shows the 5 s inner composition, while the camera, like the solid, has no source item
	// to take a duration from.
	BEE_LayerH nested = NewLayer(BEE_LayerAV, inner);
	BEE_LayerH camera = NewLayer(BEE_LayerCamera);
	T_Time duration;
	ASSERT_EQ(BEE_GetSourceDuration(layer, &duration), 0);
	EXPECT_TRUE(SameTime(duration, {10, 1})) << "a solid takes the composition's duration";
	ASSERT_EQ(BEE_GetSourceDuration(camera, &duration), 0);
	EXPECT_TRUE(SameTime(duration, {10, 1}));
	ASSERT_EQ(BEE_GetSourceDuration(nested, &duration), 0);
	EXPECT_TRUE(SameTime(duration, {5, 1}));

	T_Time out;
	ASSERT_EQ(BEE_GetLayerTime(nested, BEE_LayerTimeOut, &out), 0);
	EXPECT_TRUE(SameTime(out, {5, 1}));
	(**nested).outPoint = {8, 1};
	ASSERT_EQ(BEE_GetLayerTime(nested, BEE_LayerTimeOut, &out), 0);
	EXPECT_TRUE(SameTime(out, {5, 1})) << "limited to the source";
	ASSERT_EQ(BEE_GetLayerTime(nested, BEE_LayerTimeOutRaw, &out), 0);
	EXPECT_TRUE(SameTime(out, {8, 1}));
	const T_Time early = {2, 1};
	ASSERT_EQ(BEE_ClipToSourceDuration(nested, &early, &out), 0);
	EXPECT_TRUE(SameTime(out, early));

	// Remap always keys the fixture's `layer`, so swapping the handles makes the nested layer the
	// one that gets remapped.
	std::swap(layer, nested);
	Remap({{0, 0}, {1, 1}});
	ASSERT_EQ(BEE_GetSourceDuration(layer, &duration), 0);
	EXPECT_TRUE(SameTime(duration, {10, 1})) << "remapped: the longer of source and composition";
	(**inner).u.comp.duration = {20, 1};
	ASSERT_EQ(BEE_GetSourceDuration(layer, &duration), 0);
	EXPECT_TRUE(SameTime(duration, {20, 1}));
}

TEST_F(LayerTimeTest, LayerTimeSelectors)
{
	// The stretch selector returns num and den as the value and scale of the time, so −3/2 comes
	// back unreduced and keeps its sign.
	SetStretch(-3, 2, {4, 1});
	T_Time out;
	ASSERT_EQ(BEE_GetLayerTime(layer, BEE_LayerTimeStretch, &out), 0);
	EXPECT_EQ(out.value, -3);
	EXPECT_EQ(out.scale, 2u);
	ASSERT_EQ(BEE_GetLayerTime(layer, BEE_LayerTimeStart, &out), 0);
	EXPECT_TRUE(SameTime(out, {4, 1}));
	ASSERT_EQ(BEE_GetLayerTime(layer, BEE_LayerTimeIn, &out), 0);
	EXPECT_TRUE(SameTime(out, {0, 1}));
	// A selector outside the known ones fails and marks out invalid, and a null out or null time
	// is refused as a bad parameter.
	EXPECT_EQ(BEE_GetLayerTime(layer, 6, &out), VT_ErrGeneric);
	EXPECT_EQ(out.scale, T_INVALID_SCALE);
	EXPECT_EQ(BEE_GetLayerTime(layer, BEE_LayerTimeIn, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BEE_LayerToCompTime(layer, nullptr, &out), VT_ErrBadParam);
}

} // namespace
