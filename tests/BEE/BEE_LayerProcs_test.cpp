/*
 * What the layer model does for the item code (names, scale conversion, change stamps through
 * sources), the "Orientation" evaluator and the layer queries.
 */
#include <cmath>
#include <cstring>

#include "BEE_LayerTestSupport.h"

using namespace bee_test;

namespace {

using LayerProcsTest = LayerTest;

TEST_F(LayerProcsTest, UniqueNamesSeeTheNamesLayersShow)
{
	// The camera's shown name "Solid 1" is taken into account too, so asking for "Solid" yields
	// "Solid 2".
	NewSolidLayer("Solid");
	NewLayer(BEE_LayerCamera, nullptr, "Solid 1");
	char name[BEE_NAME_SIZE] = "Solid";
	ASSERT_EQ(BEE_MakeUniqueName(BEE_NameScopeLayers, comp, nullptr, 0, name), 0);
	EXPECT_STREQ(name, "Solid 2");

	// An empty procs table makes the name request fail with a generic error. Passing null puts the
	// model's own procs back.
	BEEp_LayerProcs none = {};
	ASSERT_EQ(BEEp_SetLayerProcs(&none), 0);
	EXPECT_EQ(BEE_MakeUniqueName(BEE_NameScopeLayers, comp, nullptr, 0, name), VT_ErrGeneric);
	ASSERT_EQ(BEEp_SetLayerProcs(nullptr), 0);
	EXPECT_EQ(BEE_MakeUniqueName(BEE_NameScopeLayers, comp, nullptr, 0, name), 0) << "null restores the model's";
}

TEST_F(LayerProcsTest, ANewFrameRateConvertsLayers)
{
	// Opacity is keyed 0 at 0 s and 100 at 2 s, linear. The layer starts at 1.5 s and has one
	// mask, so its mask streams get converted as well.
	BEE_LayerH layer = NewSolidLayer();
	(**layer).startTime = Seconds(1.5);
	TDB_StreamHandle opacity = (**layer).streams[BEE_StreamOpacity];
	ASSERT_EQ(TDB_SetConstant(opacity, 0, 0), 0);
	const double values[2] = {0, 100};
	for (int32_t i = 0; i < 2; ++i) {
		const T_Time at = Seconds(i * 2);
		ASSERT_EQ(TDB_InsertKeyF(opacity, &at, 0, 1, &values[i], TDB_InterpLinear, TDB_InterpLinear), 0);
	}
	BEE_MaskH mask = nullptr;
	ASSERT_EQ(BEEp_NewMask(layer, nullptr, &mask), 0);
	ASSERT_EQ(BEEp_InsertMask(layer, -1, mask), 0);

	ASSERT_EQ(BEEp_SetCompFrameRate(comp, 25 << 16), 0);
	const uint32_t newScale = (**comp).u.comp.frameDuration.scale;
	// The new scale must differ from the fixture's scale, or the conversion checks below would
	// prove nothing.
	ASSERT_NE(newScale, scale);
	uint32_t layerScale = 0;
	ASSERT_EQ(BEE_GetLayerTimeScale(layer, &layerScale), 0);
	EXPECT_EQ(layerScale, newScale);
	EXPECT_EQ((**opacity).timeScale, newScale);
	EXPECT_EQ((**(**mask).opacity).timeScale, newScale);
	EXPECT_EQ((**(**(**mask).shape).progress).timeScale, newScale);
	EXPECT_EQ((**layer).startTime.scale, newScale);
	// The start time keeps its value of 1.5 s (3/2) in the new scale. Opacity at 1 s is still
	// halfway between its keys, at 50.
	EXPECT_TRUE(SameTime((**layer).startTime, {3, 2}));
	const T_Time one = {1, 1};
	EXPECT_EQ(ValueOf(opacity, &one), (std::vector<double>{50}));
}

TEST_F(LayerProcsTest, ChangesReachTheCompositionThroughItsLayers)
{
	BEE_ItemH inner = Add(BEE_ItemComp, "Inner");
	// The layer starts at 5 s and its out point is 3 s of layer time, so composition 5–8 s shows
	// inner 0–3 s.
	BEE_LayerH layer = NewLayer(BEE_LayerAV, inner);
	(**layer).startTime = {5, 1};
	(**layer).outPoint = {3, 1};
	uint32_t before = 0;
	// The stamp is taken before the touch, so only changes made after it count as newer.
	ASSERT_EQ(BEE_FreshTimeStamp(&before), 0);
	const T_Time touchedStart = {0, 1}, touchedLength = {1, 1};
	// Only the video stamp of inner 0–1 s is touched, which reaches composition 5–6 s through the
	// layer. The audio query below therefore sees nothing newer.
	ASSERT_EQ(BEE_TouchItem(inner, BEE_StampVideo, &touchedStart, &touchedLength), 0);
	const struct {
		T_Time start;
		int32_t newer;
	} cases[] = {
		{{5, 1}, 1},   /* the layer shows inner 0..1 s here */
		{{0, 1}, 0},   /* before the layer starts */
		{{7, 1}, 0},   /* inner 2..3 s, untouched */
		{{9, 1}, 0},   /* after the out point */
	};
	for (const auto &c : cases) {
		const T_Time length = {1, 1};
		int32_t newer = -1;
		ASSERT_EQ(BEE_IsItemNewerThan(comp, BEE_StampVideo, &c.start, &length, before, &newer), 0);
		EXPECT_EQ(newer, c.newer) << c.start.value;
	}
	int32_t newer = -1;
	ASSERT_EQ(BEE_IsItemNewerThan(comp, BEE_StampAudio, nullptr, nullptr, before, &newer), 0);
	EXPECT_EQ(newer, 0);
}

class OrientationTest : public LayerTest {
protected:
	// Each test uses a camera's orientation stream. The set-up fails at once if the camera has no
	// such stream.
	void SetUp() override
	{
		LayerTest::SetUp();
		if (HasFatalFailure())
			return;
		layer = NewLayer(BEE_LayerCamera);
		stream = (**layer).streams[BEE_StreamOrientation];
		ASSERT_NE(stream, nullptr);
		ASSERT_EQ(TDB_SetConstant(stream, 0, 0), 0);
	}
	// Inserts one orientation key with the same interpolation on both of its sides.
	void Key(double seconds, BEE_OrientationValue value, int32_t interp)
	{
		const T_Time at = Seconds(seconds);
		ASSERT_EQ(TDB_InsertKey(stream, &at, 0, 1, &value, interp, interp), 0);
	}
	BEE_OrientationValue At(double seconds)
	{
		BEE_OrientationValue value = {};
		const T_Time at = Seconds(seconds);
		EXPECT_EQ(TDB_GetValue(stream, &at, 0, &value, nullptr), 0);
		return value;
	}
	static void ExpectAngles(const BEE_OrientationValue &value, double x, double y, double z)
	{
		EXPECT_NEAR(value.angles[0], x, 1e-6);
		EXPECT_NEAR(value.angles[1], y, 1e-6);
		EXPECT_NEAR(value.angles[2], z, 1e-6);
	}

	BEE_LayerH layer = nullptr;
	TDB_StreamHandle stream = nullptr;
};

TEST_F(OrientationTest, TurnsAtASteadyRateBetweenLinearKeys)
{
	Key(0, {{0, 0, 0}}, TDB_InterpLinear);
	Key(1, {{0, 0, 90}}, TDB_InterpLinear);
	ExpectAngles(At(0.5), 0, 0, 45);
	ExpectAngles(At(0.25), 0, 0, 22.5);
	ExpectAngles(At(1), 0, 0, 90);
}

TEST_F(OrientationTest, BezierSidesEaseInAndOut)
{
	// With bezier on both sides the midpoint is still 45. At a quarter of the way the value is 90
	// × (3t² − 2t³) for t = 0.25, which is 90 × 0.15625.
	Key(0, {{0, 0, 0}}, TDB_InterpBezier);
	Key(1, {{0, 0, 90}}, TDB_InterpBezier);
	ExpectAngles(At(0.5), 0, 0, 45);
	ExpectAngles(At(0.25), 0, 0, 90 * 0.15625);
}

TEST_F(OrientationTest, HoldsAndTheShortestWay)
{
	// From 0 to 300 the turn goes the short way, through −60. So at 0.25 s the angle is −15. At
	// 0.75 s it is −45, shown as 315 after the shift by one turn.
	Key(0, {{0, 0, 0}}, TDB_InterpLinear);
	Key(1, {{0, 0, 300}}, TDB_InterpLinear);
	ExpectAngles(At(0.25), 0, 0, -15);
	ExpectAngles(At(0.75), 0, 0, 315); /* shifted by a turn towards the key angles */
	// Keying 1 s again with hold makes 0.9 s read the value of the 0 s key.
	Key(1, {{0, 0, 300}}, TDB_InterpHold);
	ExpectAngles(At(0.9), 0, 0, 0);
}

TEST_F(OrientationTest, EqualKeysKeepTheirAnglesOnEveryAxis)
{
	// Equal keys must come back exactly on every axis. That includes a 90° Y turn.
	Key(0, {{10, 20, 30}}, TDB_InterpLinear);
	Key(1, {{10, 20, 30}}, TDB_InterpLinear);
	ExpectAngles(At(0.5), 10, 20, 30);
	Key(2, {{0, 90, 0}}, TDB_InterpLinear);
	Key(3, {{0, 90, 0}}, TDB_InterpLinear);
	ExpectAngles(At(2.5), 0, 90, 0);
}

TEST_F(LayerProcsTest, QueriesOfSourceParentAndInfo)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Blue");
	BEE_LayerH av = NewLayer(BEE_LayerAV, solid);
	BEE_LayerH light = NewLayer(BEE_LayerLight);
	BEE_LayerH camera = NewLayer(BEE_LayerCamera);
	BEE_ItemH source = nullptr;
	ASSERT_EQ(BEE_GetLayerSource(av, &source), 0);
	EXPECT_EQ(source, solid);
	const struct {
		BEE_LayerH layer;
		const char *message;
	} sourceless[] = {
		{light, "light layers do not have a source."},
		{camera, "camera layers do not have a source."},
	};
	// Light and camera layers fail the strict source query with their own message and a null
	// source. The NullOK form succeeds and also returns null.
	for (const auto &c : sourceless) {
		messages.Clear();
		source = solid;
		EXPECT_EQ(BEE_GetLayerSource(c.layer, &source), VT_ErrBadParam);
		EXPECT_EQ(source, nullptr);
		EXPECT_NE(messages.LastLogged().find(c.message), std::string::npos) << messages.LastLogged();
		ASSERT_EQ(BEE_GetLayerSourceNullOK(c.layer, &source), 0);
		EXPECT_EQ(source, nullptr);
	}
	(**av).source = nullptr;
	messages.Clear();
	EXPECT_EQ(BEE_GetLayerSource(av, &source), VT_ErrBadParam);
	EXPECT_NE(messages.LastLogged().find("layer does not have a source."), std::string::npos) << messages.LastLogged();
	(**av).source = solid;

	(**av).parentID = (int32_t)(**camera).id;
	BEE_LayerH parent = nullptr;
	ASSERT_EQ(BEE_GetLayerParentLayer(av, &parent), 0);
	EXPECT_EQ(parent, camera);
	ASSERT_EQ(BEE_GetLayerParentLayer(camera, &parent), 0);
	EXPECT_EQ(parent, nullptr);
	BEE_LayerH found = nullptr;
	ASSERT_EQ(BEE_LookupLayerID(comp, (**light).id, &found), 0);
	EXPECT_EQ(found, light);
	ASSERT_EQ(BEE_LookupLayerID(comp, 0xFFFFFFF0u, &found), 0);
	EXPECT_EQ(found, nullptr);
	int32_t index = -1;
	// Layers are indexed in the order they were created: av 0, light 1 and camera 2. Index 3 is
	// past the end and gives null, while an item that is not a composition gives a generic error.
	ASSERT_EQ(BEE_LayerIndex(camera, &index), 0);
	EXPECT_EQ(index, 2);
	ASSERT_EQ(BEE_GetIndLayer(comp, 3, &found), 0);
	EXPECT_EQ(found, nullptr);
	EXPECT_EQ(BEE_GetIndLayer(root, 0, &found), VT_ErrGeneric) << "not a composition";

	BEE_LayerInfo info = {};
	ASSERT_EQ(BEE_GetLayerInfo(av, &info), 0);
	EXPECT_EQ(info.kind, (uint32_t)BEE_LayerAV);
	// An AV layer that was given no name reports its source's name, while a light reports its
	// numbered default.
	EXPECT_STREQ(info.name, "Blue");
	EXPECT_EQ(info.sourceKind, BEE_ItemSolid);
	EXPECT_STREQ(info.sourceName, "Blue");
	EXPECT_EQ(info.stretchNum, 1);
	EXPECT_EQ(info.quality, BEE_QualityBest);
	ASSERT_EQ(BEE_GetLayerInfo(light, &info), 0);
	EXPECT_STREQ(info.name, "Light 1");
	EXPECT_EQ(info.sourceKind, 0);
}

} // namespace
