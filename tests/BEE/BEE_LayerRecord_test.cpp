/*
 * Layer records: creation per kind with its streams and defaults, insertion and removal with the
 * source's users, copies, the 3D rebuild, composition disposal, and bad handles.
 */
#include <cmath>
#include <cstring>

#include "BEE_Geometry.h"
#include "BEE_LayerTestSupport.h"

using namespace bee_test;

namespace {

using Values = std::vector<double>;

class LayerRecordTest : public LayerTest {
protected:
	// Reads the composition's default camera distance to the image plane. The stream defaults
	// below are scaled from it.
	double Distance()
	{
		double distance = 0;
		EXPECT_EQ(BEE_GetDefaultCameraDistanceToImagePlane(comp, &distance), 0);
		return distance;
	}
	// Scans every standard stream type and keeps those this layer has. BEE_GetStream must succeed
	// even for types the layer lacks.
	std::vector<int32_t> StreamTypes(BEE_LayerH layer)
	{
		std::vector<int32_t> types;
		for (int32_t type = 0; type < BEE_STREAM_STANDARD_END; ++type) {
			TDB_StreamHandle stream = nullptr;
			EXPECT_EQ(BEE_GetStream(layer, type, &stream), 0);
			if (stream)
				types.push_back(type);
		}
		return types;
	}
	// The number of entries in the item's users list.
	static int32_t Users(BEE_ItemH item) { return (**(**item).users).numItems; }
};

TEST_F(LayerRecordTest, EachKindHasTheStreamsOfItsTable)
{
	BEE_LayerH av = NewSolidLayer();
	BEE_LayerH light = NewLayer(BEE_LayerLight);
	BEE_LayerH camera = NewLayer(BEE_LayerCamera);
	EXPECT_EQ(StreamTypes(av), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 21, 22, 23, 24, 25, 26, 27, 31, 32}));
	EXPECT_EQ(StreamTypes(light), (std::vector<int32_t>{2, 3, 5, 8, 10, 11, 17, 18, 19, 20, 21, 28, 29, 30}));
	EXPECT_EQ(StreamTypes(camera), (std::vector<int32_t>{2, 3, 5, 8, 10, 11, 12, 13, 14, 15, 16, 28}));

	(**av).switches |= BEE_Switch3D;
	ASSERT_EQ(BEEp_RebuildLayerStreams(av), 0);
	EXPECT_EQ(StreamTypes(av),
	          (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 22, 23, 24, 25, 26, 27, 28, 31, 32}));
}

TEST_F(LayerRecordTest, PointOfInterestFollowsTheSwitchAndTheLightType)
{
	// A point light loses its anchor stream, which the stream names below call "Point of Interest"
	// on a camera.
	BEE_LayerH light = NewLayer(BEE_LayerLight);
	(**light).lightType = BEE_LightPoint;
	ASSERT_EQ(BEEp_RebuildLayerStreams(light), 0);
	EXPECT_EQ((**light).streams[BEE_StreamAnchor], nullptr);

	BEE_LayerH camera = NewLayer(BEE_LayerCamera);
	(**camera).switches &= ~(uint32_t)BEE_SwitchOrientPOI;
	(**camera).cameraMode = 1;
	ASSERT_EQ(BEEp_RebuildLayerStreams(camera), 0);
	EXPECT_EQ((**camera).streams[BEE_StreamAnchor], nullptr);
	ASSERT_NE((**camera).streams[BEE_StreamScale], nullptr);
	EXPECT_EQ(StreamValue(camera, BEE_StreamScale), (Values{100, 100, 100}));
}

TEST_F(LayerRecordTest, DefaultsOfEachKind)
{
	const double d = Distance();
	// The distance is about 924.5. For example, the light's default position works out to about
	// 347.7, 212.3, −231.1 from it.
	ASSERT_NEAR(d, 924.5, 0.1);
	BEE_ItemH solid = Add(BEE_ItemSolid, "Solid");
	(**solid).u.solid.width = 200;
	(**solid).u.solid.height = 50;
	BEE_LayerH av = NewLayer(BEE_LayerAV, solid);
	BEE_LayerH light = NewLayer(BEE_LayerLight);
	BEE_LayerH camera = NewLayer(BEE_LayerCamera);
	const struct {
		BEE_LayerH layer;
		int32_t type;
		Values expected;
	} cases[] = {
		{av, BEE_StreamAnchor, {100, 25}},
		{av, BEE_StreamPosition, {320, 240}},
		{av, BEE_StreamScale, {100, 100}},
		{av, BEE_StreamZRotation, {0}},
		{av, BEE_StreamOpacity, {100}},
		{av, BEE_StreamAudioLevels, {0, 0}},
		{av, BEE_StreamTimeRemap, {0}},
		{av, BEE_StreamCastsShadows, {0}},
		{av, BEE_StreamAcceptsShadows, {1}},
		{av, BEE_StreamAcceptsLights, {1}},
		{av, BEE_StreamAmbient, {100}},
		{av, BEE_StreamDiffuse, {50}},
		{av, BEE_StreamSpecular, {50}},
		{av, BEE_StreamShininess, {5}},
		{av, BEE_StreamLightTransmission, {0}},
		{av, BEE_StreamMetal, {100}},
		{light, BEE_StreamAnchor, {320, 240, 0}},
		{light, BEE_StreamPosition, {320 + 0.03 * d, 240 - 0.03 * d, -d / 4}},
		{light, BEE_StreamIntensity, {100}},
		{light, BEE_StreamColor, {255, 255, 255, 255}},
		{light, BEE_StreamConeAngle, {90}},
		{light, BEE_StreamConeFeather, {50}},
		{light, BEE_StreamShadowDarkness, {100}},
		{light, BEE_StreamShadowDiffusion, {0}},
		{light, BEE_StreamXRotation, {0}},
		{camera, BEE_StreamAnchor, {320, 240, 0}},
		{camera, BEE_StreamPosition, {320, 240, -d}},
		{camera, BEE_StreamZoom, {d}},
		{camera, BEE_StreamDepthOfField, {0}},
		{camera, BEE_StreamFocusDistance, {d}},
		{camera, BEE_StreamAperture, {0}},
		{camera, BEE_StreamBlurLevel, {100}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.type);
		const Values got = StreamValue(c.layer, c.type);
		ASSERT_EQ(got.size(), c.expected.size());
		for (size_t i = 0; i < got.size(); ++i)
			EXPECT_NEAR(got[i], c.expected[i], 1e-9);
		double defaults[4] = {};
		int32_t dimensions = 0;
		// The reported defaults must match the new stream's value, both in the number of
		// dimensions and in each component.
		ASSERT_EQ(BEE_GetDefaultFixedStreamFPV(c.layer, c.type, defaults, &dimensions), 0);
		ASSERT_EQ(dimensions, (int32_t)c.expected.size());
		for (size_t i = 0; i < c.expected.size(); ++i)
			EXPECT_NEAR(defaults[i], c.expected[i], 1e-9);
	}
}

TEST_F(LayerRecordTest, AnchorAtOriginAndTypesWithoutDefault)
{
	BEE_LayerH av = NewSolidLayer();
	(**av).switches |= BEE_SwitchAnchorAtOrigin;
	double values[4] = {1, 1, 1, 1};
	int32_t dimensions = -1;
	ASSERT_EQ(BEE_GetDefaultFixedStreamFPV(av, BEE_StreamAnchor, values, &dimensions), 0);
	EXPECT_EQ(Values(values, values + 4), (Values{0, 0, 0, 0}));
	// Marker, zoom on an AV layer, a mask feather and the unused type 700 have no fixed default.
	// Each one fails and reports 0 dimensions.
	for (int32_t type : {(int32_t)BEE_StreamMarker, (int32_t)BEE_StreamZoom, BEE_MASK_STREAM(0, BEE_MaskPartFeather), 700}) {
		SCOPED_TRACE(type);
		EXPECT_EQ(BEE_GetDefaultFixedStreamFPV(av, type, values, &dimensions), VT_ErrBadParam);
		EXPECT_EQ(dimensions, 0);
	}
}

// Type 2 is named by the layer's kind. Types a kind lacks (12 on AV, 6 on a camera) and types
// outside the table (1 and 128) succeed with an empty name.
TEST_F(LayerRecordTest, StreamNames)
{
	BEE_LayerH av = NewSolidLayer();
	BEE_LayerH camera = NewLayer(BEE_LayerCamera);
	const struct {
		BEE_LayerH layer;
		int32_t type;
		const char *name;
	} cases[] = {
		{av, 2, "Anchor Point"},  {camera, 2, "Point of Interest"}, {av, 3, "Position"},
		{av, 8, "Marker"},        {av, 9, "Time Remap"},            {camera, 13, "Depth of Field"},
		{av, 32, "Metal"},        {av, 12, ""},                      {camera, 6, ""},
		{av, 128, ""},            {av, 1, ""},
	};
	for (const auto &c : cases) {
		const char *name = nullptr;
		ASSERT_EQ(BEE_GetStreamName(c.layer, c.type, &name), 0);
		EXPECT_STREQ(name, c.name) << c.type;
	}
}

TEST_F(LayerRecordTest, UnitsAndLabels)
{
	BEE_LayerH av = NewSolidLayer();
	BEE_LayerH camera = NewLayer(BEE_LayerCamera);
	const struct {
		BEE_LayerH layer;
		int32_t type;
		const char *unit;
		std::vector<std::string> labels;
	} cases[] = {
		{av, BEE_StreamPosition, "pixels", {"X", "Y", "", ""}},
		{camera, BEE_StreamAnchor, "pixels", {"X", "Y", "Z", ""}},
		{av, BEE_StreamAudioLevels, "", {"Left", "Right", "", ""}},
		{av, BEE_StreamOpacity, "", {"", "", "", ""}},
		{camera, BEE_StreamAudioLevels, "", {"", "", "", ""}},
	};
	for (const auto &c : cases) {
		// The "?" fills show that the call writes every slot. Any unused label, and any unit of a
		// stream the layer lacks, comes back empty.
		char unit[16] = "?";
		char labels[4][16] = {"?", "?", "?", "?"};
		ASSERT_EQ(BEE_GetStreamLabels(c.layer, c.type, unit, labels), 0);
		EXPECT_STREQ(unit, c.unit) << c.type;
		EXPECT_EQ(std::vector<std::string>(labels, labels + 4), c.labels) << c.type;
	}
}

TEST_F(LayerRecordTest, NewLayerTimesSwitchesAndNames)
{
	BEE_LayerH av = NewSolidLayer("Red Solid");
	// Lights without a name are numbered in the order they are made, and a given name is kept.
	BEE_LayerH light1 = NewLayer(BEE_LayerLight);
	BEE_LayerH light2 = NewLayer(BEE_LayerLight);
	BEE_LayerH camera = NewLayer(BEE_LayerCamera, nullptr, "Main");
	char name[BEE_NAME_SIZE];
	ASSERT_EQ(BEE_GetLayerName(av, name), 0);
	EXPECT_STREQ(name, "Red Solid");
	EXPECT_STREQ((**light1).name, "Light 1");
	EXPECT_STREQ((**light2).name, "Light 2");
	EXPECT_STREQ((**camera).name, "Main");
	EXPECT_NE((**av).id, (**light1).id);
	EXPECT_NE((**light1).id, (**light2).id);
	// A new AV layer has video on and audio off, best quality, an out point at 10 s and the
	// fixture's time scale.
	EXPECT_EQ((**av).switches & (BEE_SwitchVideo | BEE_SwitchAudio), (uint32_t)BEE_SwitchVideo);
	EXPECT_EQ((**av).quality, BEE_QualityBest);
	T_Time out;
	ASSERT_EQ(BEE_GetLayerTime(av, BEE_LayerTimeOut, &out), 0);
	EXPECT_TRUE(SameTime(out, {10, 1}));
	uint32_t timeScale = 0;
	ASSERT_EQ(BEE_GetLayerTimeScale(av, &timeScale), 0);
	EXPECT_EQ(timeScale, scale);
}

TEST_F(LayerRecordTest, InsertRemoveAndUsers)
{
	BEE_ItemH solid = Add(BEE_ItemSolid, "Solid");
	BEE_LayerH a = NewLayer(BEE_LayerAV, solid);
	BEE_LayerH b = NewLayer(BEE_LayerAV, solid);
	// Both layers count as users of the solid. The first layer added sits at index 0.
	EXPECT_EQ(Users(solid), 2);
	BEE_LayerH top = nullptr;
	ASSERT_EQ(BEE_GetIndLayer(comp, 0, &top), 0);
	EXPECT_EQ(top, a);
	int32_t index = -1;
	ASSERT_EQ(BEEp_RemoveLayer(a, &index), 0);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(Users(solid), 1);
	// Removing a second time fails, because a is no longer in the list.
	EXPECT_EQ(BEEp_RemoveLayer(a, &index), VT_ErrBadParam);
	ASSERT_EQ(BEEp_InsertLayer(a, 1), 0);
	ASSERT_EQ(BEE_LayerIndex(a, &index), 0);
	EXPECT_EQ(index, 1);
	// A layer can be inserted only while it is out of the list, and disposed of only after it is
	// removed. The user count follows insertion and removal, so disposing of b leaves it at 1
	// (a's).
	EXPECT_EQ(BEEp_InsertLayer(a, 0), VT_ErrBadParam) << "already in the list";
	EXPECT_EQ(BEEp_DisposeLayer(b), VT_ErrBadParam) << "still in the list";
	ASSERT_EQ(BEEp_RemoveLayer(b, nullptr), 0);
	ASSERT_EQ(BEEp_DisposeLayer(b), 0);
	EXPECT_EQ(Users(solid), 1);
}

TEST_F(LayerRecordTest, ACompositionMayNotShowItself)
{
	BEE_ItemH inner = Add(BEE_ItemComp, "Inner");
	// Inner now shows comp, so comp may show neither itself nor inner, which would close a loop.
	NewLayer(BEE_LayerAV, comp, nullptr, inner);
	BEE_LayerH layer = nullptr;
	EXPECT_EQ(BEEp_NewLayer(comp, BEE_LayerAV, comp, nullptr, &layer), VT_ErrBadParam);
	EXPECT_EQ(BEEp_NewLayer(comp, BEE_LayerAV, inner, nullptr, &layer), VT_ErrBadParam) << "inner shows comp";
	// The light layer with a source is refused as well. The output stays null on every failure.
	EXPECT_EQ(BEEp_NewLayer(comp, BEE_LayerLight, inner, nullptr, &layer), VT_ErrBadParam);
	EXPECT_EQ(layer, nullptr);
}

TEST_F(LayerRecordTest, DuplicateOwnsItsCopies)
{
	BEE_LayerH layer = NewSolidLayer();
	TDB_StreamHandle opacity = (**layer).streams[BEE_StreamOpacity];
	const double half = 50;
	ASSERT_EQ(TDB_InsertKeyF(opacity, nullptr, 0, 1, &half, TDB_InterpLinear, TDB_InterpLinear), 0);
	BEE_MaskH mask = nullptr;
	ASSERT_EQ(BEEp_NewMask(layer, nullptr, &mask), 0);
	ASSERT_EQ(BEEp_InsertMask(layer, -1, mask), 0);
	BEE_LayerH copy = nullptr;
	ASSERT_EQ(BEEp_DuplicateLayer(layer, &copy), 0);
	// The copy gets a new id and its own opacity stream holding 50, plus its own mask named "Mask
	// 1". Disposing of it leaves the original's opacity at 50.
	EXPECT_NE((**copy).id, (**layer).id);
	EXPECT_NE((**copy).streams[BEE_StreamOpacity], opacity);
	EXPECT_EQ(StreamValue(copy, BEE_StreamOpacity), (Values{50}));
	BEE_MaskH maskCopy = nullptr;
	ASSERT_EQ(BEE_GetIndMask(copy, 0, &maskCopy), 0);
	ASSERT_NE(maskCopy, nullptr);
	EXPECT_NE(maskCopy, mask);
	EXPECT_STREQ((**maskCopy).name, "Mask 1");
	ASSERT_EQ(BEEp_DisposeLayer(copy), 0);
	EXPECT_EQ(StreamValue(layer, BEE_StreamOpacity), (Values{50}));
}

TEST_F(LayerRecordTest, RebuildKeepsComponentsAndAddsDefaults)
{
	BEE_LayerH layer = NewSolidLayer();
	TDB_StreamHandle position = (**layer).streams[BEE_StreamPosition];
	TDB_StreamHandle scaleStream = (**layer).streams[BEE_StreamScale];
	// Scale is keyed 50, 60 at 0 s and 70, 80 at 1 s, and position is set to 10, 20, all in two
	// dimensions.
	ASSERT_EQ(TDB_SetConstant(scaleStream, 0, 1), 0);
	const double scales[2][2] = {{50, 60}, {70, 80}};
	for (int32_t i = 0; i < 2; ++i) {
		const T_Time at = Seconds(i);
		ASSERT_EQ(TDB_InsertKeyF(scaleStream, &at, 0, 1, scales[i], TDB_InterpLinear, TDB_InterpLinear), 0);
	}
	const double moved[2] = {10, 20};
	ASSERT_EQ(TDB_InsertKeyF(position, nullptr, 0, 1, moved, TDB_InterpLinear, TDB_InterpLinear), 0);

	(**layer).switches |= BEE_Switch3D;
	// Going to 3D keeps the same handles and appends a default third component: 0 for position and
	// 100 for scale. The new orientation reads zeros.
	ASSERT_EQ(BEEp_RebuildLayerStreams(layer), 0);
	EXPECT_EQ((**layer).streams[BEE_StreamPosition], position) << "kept streams keep their handles";
	EXPECT_EQ(StreamValue(layer, BEE_StreamPosition), (Values{10, 20, 0}));
	const T_Time one = Seconds(1);
	EXPECT_EQ(ValueOf(scaleStream, &one), (Values{70, 80, 100}));
	TDB_StreamHandle orientation = (**layer).streams[BEE_StreamOrientation];
	ASSERT_NE(orientation, nullptr) << "a 3D layer gains its orientation";
	BEE_OrientationValue angles = {{1, 1, 1}};
	const T_Time zero = {0, 1};
	EXPECT_EQ(TDB_GetValue(orientation, &zero, 0, &angles, nullptr), 0) << "custom: read as bytes";
	EXPECT_EQ(angles.angles[0], 0.0);
	EXPECT_EQ(angles.angles[2], 0.0);

	(**layer).switches &= ~(uint32_t)BEE_Switch3D;
	// Going back to 2D drops the third component and removes the 3D-only streams.
	ASSERT_EQ(BEEp_RebuildLayerStreams(layer), 0);
	EXPECT_EQ(StreamValue(layer, BEE_StreamPosition), (Values{10, 20}));
	EXPECT_EQ((**layer).streams[BEE_StreamXRotation], nullptr);
	EXPECT_EQ((**layer).streams[BEE_StreamOrientation], nullptr);
}

TEST_F(LayerRecordTest, ModifiedStreams)
{
	BEE_LayerH layer = NewSolidLayer();
	const struct {
		int32_t type;
		// On a fresh layer no stream counts as modified. Type 12, which an AV layer lacks, also
		// reports 0 without an error.
		int32_t expected;
	} fresh[] = {{2, 0}, {3, 0}, {6, 0}, {8, 0}, {12, 0}};
	for (const auto &c : fresh) {
		int32_t modified = -1;
		ASSERT_EQ(BEE_IsStreamModified(layer, c.type, &modified), 0);
		EXPECT_EQ(modified, c.expected) << c.type;
	}
	auto modified = [&](int32_t type) {
		int32_t yes = -1;
		EXPECT_EQ(BEE_IsStreamModified(layer, type, &yes), 0);
		return yes;
	};
	const double half = 50;
	ASSERT_EQ(TDB_InsertKeyF((**layer).streams[BEE_StreamOpacity], nullptr, 0, 1, &half, 1, 1), 0);
	EXPECT_EQ(modified(BEE_StreamOpacity), 1);
	const double full = 100;
	// Setting opacity back to 100 clears the modified state again. So the check compares against
	// the default value, not against past edits.
	ASSERT_EQ(TDB_InsertKeyF((**layer).streams[BEE_StreamOpacity], nullptr, 0, 1, &full, 1, 1), 0);
	EXPECT_EQ(modified(BEE_StreamOpacity), 0) << "back to the default";

	BEE_MarkerValue marker = {};
	std::strcpy(marker.comment, "cue");
	// A single marker key is enough to mark the marker stream as modified.
	ASSERT_EQ(TDB_InsertKey((**layer).streams[BEE_StreamMarker], nullptr, 0, 0, &marker, TDB_InterpHold,
	                        TDB_InterpHold),
	          0);
	EXPECT_EQ(modified(BEE_StreamMarker), 1);

	Handle text = NewHandle(4);
	std::memcpy(*text, "time", 4);
	// An expression alone, "time" on Z rotation, marks the stream as modified.
	ASSERT_EQ(TDB_SetStreamExpression((**layer).streams[BEE_StreamZRotation], text, nullptr), 0);
	EXPECT_EQ(modified(BEE_StreamZRotation), 1);
}

TEST_F(LayerRecordTest, DisposingTheCompositionFreesItsLayers)
{
	BEE_ItemH other = nullptr;
	ASSERT_EQ(BEEp_NewItem(BEE_ItemComp, "Other", &other), 0);
	BEE_ItemH solid = Add(BEE_ItemSolid, "Solid");
	// Both layers go into the other composition. Only the AV layer uses the solid, so disposing of
	// that composition drops the solid's user count to 0.
	NewLayer(BEE_LayerAV, solid, nullptr, other);
	NewLayer(BEE_LayerCamera, nullptr, nullptr, other);
	EXPECT_EQ(Users(solid), 1);
	ASSERT_EQ(BEEp_DisposeItem(other), 0);
	EXPECT_EQ(Users(solid), 0);
	/* the handle leak check of the fixture's tear-down shows that nothing stays */
}

TEST_F(LayerRecordTest, BadHandlesAreReportedAsDamage)
{
	WrongMagic fake;
	BEE_LayerH layer = reinterpret_cast<BEE_LayerH>((BEE_ItemH)fake);
	// The output is preset to a non-null value so the test can see the failing call clear it.
	TDB_StreamHandle stream = reinterpret_cast<TDB_StreamHandle>(1);
	EXPECT_EQ(BEE_GetStream(layer, BEE_StreamPosition, &stream), VT_ErrInternalDamaged);
	EXPECT_EQ(stream, nullptr);
	EXPECT_NE(messages.LastLogged().find("damaged layer."), std::string::npos) << messages.LastLogged();
	EXPECT_EQ(BEE_GetStream(nullptr, BEE_StreamPosition, &stream), VT_ErrInternalDamaged);
	EXPECT_EQ(BEEp_DisposeLayer(nullptr), VT_ErrInternalDamaged);
	EXPECT_EQ(BEEp_InsertLayer(layer, 0), VT_ErrInternalDamaged);
	BEE_LayerH copy = nullptr;
	EXPECT_EQ(BEEp_DuplicateLayer(layer, &copy), VT_ErrInternalDamaged);
	// Kind 7 and a parent that is not a composition fail with a generic error. A null output
	// pointer is a bad parameter.
	EXPECT_EQ(BEEp_NewLayer(comp, 7, nullptr, nullptr, &copy), VT_ErrGeneric);
	EXPECT_EQ(BEEp_NewLayer(root, BEE_LayerAV, nullptr, nullptr, &copy), VT_ErrGeneric);
	EXPECT_EQ(BEEp_NewLayer(comp, BEE_LayerAV, nullptr, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(copy, nullptr);
}

} // namespace
