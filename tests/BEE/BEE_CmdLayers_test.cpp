/*
 * Tests of the layer commands: a sequence of every command taken back step by step to the first
 * state and brought back again; the switch rules (3D rebuild, solo); stretch; parents; nesting;
 * clearing; and the refusals that change nothing.
 */
#include "BEE_CmdLayersTestSupport.h"

#include <cmath>
#include <functional>

namespace {

using bee_layer_cmd_test::Layers;
using bee_layer_cmd_test::LayerCommandTest;
using bee_layer_cmd_test::Snapshot;

// One command of the sequence: a label for failure messages, the call, and the name its undo entry
// must carry.
struct Step {
	const char *what;
	std::function<ErrCode()> run;
	const char *undoName;
};

TEST_F(LayerCommandTest, EveryStepUndoesToTheStateBeforeItAndRedoesToTheStateAfter)
{
	// The steps fill in these handles by reference as they run, so a later step sees the layer an
	// earlier step made; the steps must therefore keep this order.
	BEE_LayerH hero = nullptr, nest = nullptr, bg = nullptr, light = nullptr, camera = nullptr, copy = nullptr;
	// Times are value over scale pairs, as the stretch test prints them; here 1/1, 5/1 and 2/1.
	const T_Time one = {1, 1}, five = {5, 1}, two = {2, 1};
	const M_Ratio doubled = {2, 1};
	const double position[] = {10, 20};
	// Some steps depend on earlier ones. "video off clears the solo" needs bg soloed the step
	// before, and "clear the parent" removes hero while nest is parented to it.
	const std::vector<Step> steps = {
		{"new layer from a solid", [&] { return BEE_CmdNewLayer(comp, solid, -1, &hero); }, "New Layer"},
		{"new layer from a composition", [&] { return BEE_CmdNewLayer(comp, nested, 1, &nest); }, "New Layer"},
		{"new solid layer", [&] { return BEE_CmdNewSolidLayer(comp, "Bg", 320, 240, 0x0000FF, 2, &bg); }, "New Layer"},
		{"new light", [&] { return BEE_CmdNewLight(comp, nullptr, BEE_LightSpot, &light); }, "New Light"},
		{"new camera", [&] { return BEE_CmdNewCamera(comp, "Cam", &camera); }, "New Camera"},
		{"layer name", [&] { return BEE_CmdSetLayerName(hero, "Hero"); }, "Layer Name"},
		{"in point", [&] { return BEE_CmdSetLayerTime(hero, BEE_LayerTimeIn, &one); }, "Layer Time Change"},
		{"out point", [&] { return BEE_CmdSetLayerTime(hero, BEE_LayerTimeOut, &five); }, "Layer Time Change"},
		{"start time", [&] { return BEE_CmdSetLayerTime(hero, BEE_LayerTimeStart, &two); }, "Layer Time Change"},
		{"stretch", [&] { return BEE_CmdSetLayerStretch(hero, &doubled); }, "Layer Stretch"},
		{"quality", [&] { return BEE_CmdSetLayerQuality(hero, BEE_QualityStandard); }, "Quality Change"},
		{"transfer mode", [&] { return BEE_CmdSetLayerTransferMode(hero, 5, BEE_TransferPreserveAlpha); }, "Transfer Mode"},
		{"track matte", [&] { return BEE_CmdSetLayerTrackMatte(nest, BEE_MatteLuma); }, "Transfer Mode"},
		{"position", [&] { return BEE_CmdSetStreamValue((**hero).streams[BEE_StreamPosition], nullptr, position); }, "Change Value"},
		{"3D on", [&] { return BEE_CmdSetLayerSwitch(hero, BEE_Switch3D, 1); }, "Toggle Switch"},
		{"motion blur", [&] { return BEE_CmdSetLayerSwitch(nest, BEE_SwitchMotionBlur, 1); }, "Toggle Switch"},
		{"solo", [&] { return BEE_CmdSetLayerSwitch(bg, BEE_SwitchSolo, 1); }, "Toggle Switch"},
		{"video off clears the solo", [&] { return BEE_CmdSetLayerSwitch(bg, BEE_SwitchVideo, 0); }, "Toggle Switch"},
		{"parent", [&] { return BEE_CmdSetLayerParent(nest, hero); }, "Set Layer Parent"},
		{"light type without orientation", [&] { return BEE_CmdSetLightType(light, BEE_LightPoint); }, "Light Type"},
		{"camera's point of interest toggled", [&] {
			 return BEE_CmdSetLayerSwitch(camera, BEE_SwitchOrientPOI, !((**camera).switches & BEE_SwitchOrientPOI));
		 }, "Toggle Switch"},
		{"film size", [&] { return BEE_CmdSetCameraFilmSize(camera, 1024.5); }, "Camera Film Size"},
		{"label", [&] { return BEE_CmdSetLayerLabel(hero, 3); }, "Label Change"},
		{"comment", [&] { return BEE_CmdSetLayerComment(hero, "hero shot"); }, "Comment Change"},
		{"comment removed", [&] { return BEE_CmdSetLayerComment(hero, nullptr); }, "Comment Change"},
		{"reorder", [&] { return BEE_CmdMoveLayer(bg, 0); }, "Layer Reordering"},
		{"duplicate", [&] { return BEE_CmdDuplicateLayer(hero, &copy); }, "Duplicate Layer"},
		{"clear the parent", [&] { return BEE_CmdRemoveLayer(hero); }, "Clear Layer"},
		{"clear a light", [&] { return BEE_CmdRemoveLayer(light); }, "Clear Layer"},
	};
	// states[i] is the project before step i and states[i + 1] the project after it.
	std::vector<State> states = {Now()};
	for (const Step &step : steps) {
		ASSERT_EQ(step.run(), 0) << step.what;
		EXPECT_EQ(UndoName(), step.undoName) << step.what;
		states.push_back(Now());
		// A step that left the project unchanged would make its undo and redo checks prove
		// nothing.
		EXPECT_FALSE(states.back() == states[states.size() - 2]) << step.what << " changed nothing";
	}
	// Each command must make exactly one undo entry.
	ASSERT_EQ(UndoSteps(), (int32_t)steps.size());
	// Using i-- > 0 counts down from size-1 to 0 without the unsigned index wrapping below zero.
	for (size_t i = steps.size(); i-- > 0;) {
		ASSERT_EQ(BEE_Undo(), 0) << steps[i].what;
		EXPECT_TRUE(Now() == states[i]) << "undo of " << steps[i].what;
	}
	for (size_t i = 0; i < steps.size(); ++i) {
		ASSERT_EQ(BEE_Redo(), 0) << steps[i].what;
		EXPECT_TRUE(Now() == states[i + 1]) << "redo of " << steps[i].what;
	}
	EXPECT_TRUE(messages.logged.empty()) << messages.LastLogged();
}

// Turning 3D on rebuilds the position stream in place and adds the 3D streams; undo and redo must
// give back the same handles and values.
TEST_F(LayerCommandTest, TheThreeDSwitchRebuildsTheStreamsAndUndoGivesThemBackWithTheirHandles)
{
	BEE_LayerH layer = NewLayer(solid);
	// The handle is kept so the checks can show the layer still uses this same stream after the
	// rebuild.
	TDB_StreamHandle position = (**layer).streams[BEE_StreamPosition];
	const double xy[] = {12.5, -7};
	ASSERT_EQ(BEE_CmdSetStreamValue(position, nullptr, xy), 0);
	// A snapshot holds stream handles as well as values, so comparing snapshots also proves the
	// handles came back.
	const auto before = Snapshot(layer);
	ASSERT_EQ((**position).dimensions, 2);
	EXPECT_EQ((**layer).streams[BEE_StreamOrientation], nullptr);

	ASSERT_EQ(BEE_CmdSetLayerSwitch(layer, BEE_Switch3D, 1), 0);
	EXPECT_EQ((**layer).streams[BEE_StreamPosition], position) << "the layer keeps its position stream";
	ASSERT_EQ((**position).dimensions, 3);
	// The buffer is larger than the three values read.
	double xyz[15] = {};
	ASSERT_EQ(TDB_GetKeyF(position, 0, xyz, nullptr, nullptr), 0);
	EXPECT_EQ(xyz[0], 12.5);
	EXPECT_EQ(xyz[1], -7);
	// The added third dimension starts at 0; x and y keep 12.5 and -7.
	EXPECT_EQ(xyz[2], 0);
	EXPECT_NE((**layer).streams[BEE_StreamOrientation], nullptr);
	EXPECT_NE((**layer).streams[BEE_StreamXRotation], nullptr);
	const auto after = Snapshot(layer);

	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(Snapshot(layer), before);
	ASSERT_EQ(BEE_Redo(), 0);
	EXPECT_EQ(Snapshot(layer), after);
	/* the step before, made on the same handle, still undoes */
	ASSERT_EQ(BEE_Undo(), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	double now[10] = {};
	ASSERT_EQ(TDB_GetKeyF(position, 0, now, nullptr, nullptr), 0);
	EXPECT_NE(now[0], 12.5);
}

TEST_F(LayerCommandTest, AnOrientationTakesItsValueAsThreeDoublesAndAMarkerIsRefused)
{
	BEE_LayerH layer = NewLayer(solid);
	ASSERT_EQ(BEE_CmdSetLayerSwitch(layer, BEE_Switch3D, 1), 0);
	TDB_StreamHandle orientation = (**layer).streams[BEE_StreamOrientation];
	ASSERT_NE(orientation, nullptr);
	const auto before = Snapshot(layer);
	const double angles[] = {10, 20, 355};
	// An orientation takes three doubles through the same value call and stores them as angles,
	// read back unchanged below.
	ASSERT_EQ(BEE_CmdSetStreamValue(orientation, nullptr, angles), 0);
	BEE_OrientationValue value{};
	ASSERT_EQ(TDB_GetKey(orientation, 0, &value, nullptr, nullptr), 0);
	EXPECT_EQ(value.angles[0], 10);
	EXPECT_EQ(value.angles[1], 20);
	EXPECT_EQ(value.angles[2], 355);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(Snapshot(layer), before);
	const int32_t steps = UndoSteps();
	// A marker stream refuses a plain value with TDB_ErrCustom, and it neither changes the layer
	// nor adds an undo step.
	EXPECT_EQ(BEE_CmdSetStreamValue((**layer).streams[BEE_StreamMarker], nullptr, angles), TDB_ErrCustom);
	EXPECT_EQ(Snapshot(layer), before);
	EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(LayerCommandTest, TurningSomethingOffOnASoloedLayerThatIsLeftSilentClearsTheSolo)
{
	// Each case gives the switches set besides solo, the switch turned off, and whether solo must
	// survive.
	struct Case {
		const char *what;
		uint32_t before;   /* switches besides solo */
		uint32_t mask;
		bool soloKept;
	};
	// The solid has no audio, so a layer with video off is silent whatever its audio switch says.
	// Motion blur off leaves it shown, and turning off a video switch that is already off turns
	// nothing off.
	const Case cases[] = {
		{"video off, no audio", BEE_SwitchVideo, BEE_SwitchVideo, false},
		{"video off, audio switch on a source without audio", BEE_SwitchVideo | BEE_SwitchAudio, BEE_SwitchVideo, false},
		{"motion blur off, still shown", BEE_SwitchVideo | BEE_SwitchMotionBlur, BEE_SwitchMotionBlur, true},
		{"solo itself off", BEE_SwitchVideo, BEE_SwitchSolo, false},
		{"video already off: nothing switched off", 0, BEE_SwitchVideo, true},
	};
	for (const Case &c : cases) {
		BEE_LayerH layer = NewLayer(solid);
		(**layer).switches = c.before | BEE_SwitchSolo;
		const auto before = Snapshot(layer);
		const int32_t steps = UndoSteps();
		ASSERT_EQ(BEE_CmdSetLayerSwitch(layer, c.mask, 0), 0) << c.what;
		EXPECT_EQ(((**layer).switches & BEE_SwitchSolo) != 0, c.soloKept) << c.what;
		// Solo itself is left out of this check because soloKept covers it.
		EXPECT_EQ((**layer).switches & c.mask & ~BEE_SwitchSolo, 0u) << c.what;
		// Clearing the solo shares the one undo step with the switch that caused it.
		EXPECT_EQ(UndoSteps(), steps + 1) << c.what << ": one step";
		ASSERT_EQ(BEE_Undo(), 0);
		EXPECT_EQ(Snapshot(layer), before) << c.what;
	}
}

// Each stretch, including negative ones and the return to 1/1, must leave the in point 3/2 at the
// same composition time it had before any stretch.
TEST_F(LayerCommandTest, StretchKeepsTheInPointWhereItWasInCompositionTime)
{
	BEE_LayerH layer = NewLayer(nested);
	const T_Time in = {3, 2}, start = {7, 4};
	ASSERT_EQ(BEE_CmdSetLayerTime(layer, BEE_LayerTimeIn, &in), 0);
	ASSERT_EQ(BEE_CmdSetLayerTime(layer, BEE_LayerTimeStart, &start), 0);
	T_Time compIn{};
	// The target is computed once before the loop, and the stretches are applied one after
	// another, so each must preserve the original time, not only the last one.
	ASSERT_EQ(BEE_LayerToCompTime(layer, &in, &compIn), 0);
	const M_Ratio stretches[] = {{2, 1}, {1, 3}, {-1, 1}, {-5, 2}, {1, 1}};
	for (const M_Ratio &s : stretches) {
		ASSERT_EQ(BEE_CmdSetLayerStretch(layer, &s), 0) << s.value << "/" << s.scale;
		EXPECT_EQ((**layer).stretchNum, s.value);
		EXPECT_EQ((**layer).stretchDen, s.scale);
		T_Time now{};
		ASSERT_EQ(BEE_LayerToCompTime(layer, &in, &now), 0);
		// order starts at 1, so it reaches 0 only if T_CompareTime writes that the two times are
		// equal.
		int32_t order = 1;
		T_CompareTime(&now, &compIn, &order);
		EXPECT_EQ(order, 0) << s.value << "/" << s.scale << ": " << now.value << "/" << now.scale;
	}
}

TEST_F(LayerCommandTest, ClearingALayerTakesItsChildrensParentAwayAndUndoGivesItBack)
{
	BEE_LayerH parent = NewLayer(solid), child = NewLayer(solid), grandchild = NewLayer(solid);
	ASSERT_EQ(BEE_CmdSetLayerParent(child, parent), 0);
	ASSERT_EQ(BEE_CmdSetLayerParent(grandchild, child), 0);
	const auto before = Now();
	// Only the direct child loses its parent; the grandchild keeps its link to child.
	ASSERT_EQ(BEE_CmdRemoveLayer(parent), 0);
	EXPECT_EQ(Layers(comp).size(), 2u);
	EXPECT_EQ((**child).parentID, 0);
	EXPECT_EQ((**grandchild).parentID, (int32_t)(**child).id);
	BEE_ItemInfo info{};
	ASSERT_EQ(BEE_GetItemInfo(solid, &info), 0);
	// Child and grandchild still use the solid, which gives the count of 2.
	EXPECT_EQ(info.numUsers, 2) << "the cleared layer no longer uses its source";
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_TRUE(Now() == before);
	/* cleared again and forgotten: the entry disposes of the layer (the fixture counts handles) */
	ASSERT_EQ(BEE_Redo(), 0);
	ASSERT_EQ(BEE_ClearUndoRedo(), 0);
	EXPECT_EQ(Layers(comp).size(), 2u);
}

// Main holds Nested and Nested holds Inner. Adding a layer whose source contains the target
// composition, directly or through levels, is refused.
TEST_F(LayerCommandTest, ACompositionNeverHoldsItself)
{
	BEE_ItemH inner = nullptr;
	ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &inner), 0);
	NewLayer(nested, comp);      /* Main holds Nested */
	NewLayer(inner, nested);     /* Nested holds Inner */
	struct Case {
		BEE_ItemH into, source;
		const char *what;
	};
	const Case refused[] = {
		{comp, comp, "itself"},
		{nested, comp, "its container"},
		{inner, comp, "through two levels"},
		{inner, nested, "its direct container"},
	};
	const auto before = Now();
	const int32_t steps = UndoSteps();
	for (const Case &c : refused) {
		BEE_LayerH layer = reinterpret_cast<BEE_LayerH>(1);
		EXPECT_EQ(BEE_CmdNewLayer(c.into, c.source, -1, &layer), VT_ErrBadParam) << c.what;
		EXPECT_EQ(layer, nullptr) << c.what;
	}
	EXPECT_TRUE(Now() == before);
	EXPECT_EQ(UndoSteps(), steps);
	BEE_LayerH twice = nullptr;
	// Main reaching Inner both through Nested and directly is a repeat, not a cycle, so it is
	// allowed.
	EXPECT_EQ(BEE_CmdNewLayer(comp, inner, -1, &twice), 0) << "the same source twice is no cycle";
}

TEST_F(LayerCommandTest, RefusedLayerCommandsChangeNothing)
{
	// The parent chain is c under b under a. Main ends up with five layers (a, b, c, the light and
	// the camera), so indices 6 and 7 are past the end.
	BEE_LayerH a = NewLayer(solid), b = NewLayer(solid), c = NewLayer(nested);
	BEE_LayerH other = NewLayer(solid, nested);
	BEE_LayerH light = nullptr, camera = nullptr;
	ASSERT_EQ(BEE_CmdNewLight(comp, nullptr, BEE_LightSpot, &light), 0);
	ASSERT_EQ(BEE_CmdNewCamera(comp, nullptr, &camera), 0);
	ASSERT_EQ(BEE_CmdSetLayerParent(b, a), 0);
	ASSERT_EQ(BEE_CmdSetLayerParent(c, b), 0);
	// A layer made and then cleared, used by the cases that act on a layer no longer in a
	// composition.
	BEE_LayerH cleared = NewLayer(solid);
	ASSERT_EQ(BEE_CmdRemoveLayer(cleared), 0);
	BEE_ItemH folder = nullptr;
	ASSERT_EQ(BEE_CmdNewFolder(nullptr, "F", &folder), 0);
	// noScale has a scale of 0, which the time cases refuse.
	const T_Time ten = {10, 1}, zero = {0, 1}, noScale = {1, 0};
	const M_Ratio none = {0, 1}, zeroDen = {1, 0};
	const double nan = std::nan("");
	struct Case {
		const char *what;
		std::function<ErrCode()> run;
		ErrCode code;
	};
	// A null handle or an item passed as a layer gives VT_ErrInternalDamaged, while a real layer
	// with bad arguments gives VT_ErrBadParam.
	const Case cases[] = {
		{"null layer", [&] { return BEE_CmdSetLayerName(nullptr, "x"); }, VT_ErrInternalDamaged},
		{"an item as a layer", [&] { return BEE_CmdSetLayerLabel(reinterpret_cast<BEE_LayerH>(solid), 1); }, VT_ErrInternalDamaged},
		{"a cleared layer", [&] { return BEE_CmdSetLayerName(cleared, "x"); }, VT_ErrBadParam},
		{"null name", [&] { return BEE_CmdSetLayerName(a, nullptr); }, VT_ErrBadParam},
		{"switch mask 0", [&] { return BEE_CmdSetLayerSwitch(a, 0, 1); }, VT_ErrBadParam},
		{"unknown switch", [&] { return BEE_CmdSetLayerSwitch(a, 0x20, 1); }, VT_ErrBadParam},
		{"parent itself", [&] { return BEE_CmdSetLayerParent(a, a); }, VT_ErrBadParam},
		{"parent its child", [&] { return BEE_CmdSetLayerParent(a, b); }, VT_ErrBadParam},
		{"parent its grandchild", [&] { return BEE_CmdSetLayerParent(a, c); }, VT_ErrBadParam},
		{"parent in another composition", [&] { return BEE_CmdSetLayerParent(a, other); }, VT_ErrBadParam},
		{"in point after the out point", [&] { return BEE_CmdSetLayerTime(a, BEE_LayerTimeIn, &ten); }, VT_ErrBadParam},
		{"out point at the in point", [&] { return BEE_CmdSetLayerTime(a, BEE_LayerTimeOut, &zero); }, VT_ErrBadParam},
		{"time without scale", [&] { return BEE_CmdSetLayerTime(a, BEE_LayerTimeStart, &noScale); }, VT_ErrBadParam},
		{"which time 3", [&] { return BEE_CmdSetLayerTime(a, BEE_LayerTimeStretch, &zero); }, VT_ErrBadParam},
		{"null time", [&] { return BEE_CmdSetLayerTime(a, BEE_LayerTimeStart, nullptr); }, VT_ErrBadParam},
		{"stretch 0", [&] { return BEE_CmdSetLayerStretch(a, &none); }, VT_ErrBadParam},
		{"stretch over 0", [&] { return BEE_CmdSetLayerStretch(a, &zeroDen); }, VT_ErrBadParam},
		{"quality 3", [&] { return BEE_CmdSetLayerQuality(a, 3); }, VT_ErrBadParam},
		{"transfer mode 34", [&] { return BEE_CmdSetLayerTransferMode(a, 34, 0); }, VT_ErrBadParam},
		{"transfer flag 4", [&] { return BEE_CmdSetLayerTransferMode(a, 0, 4); }, VT_ErrBadParam},
		{"track matte 5", [&] { return BEE_CmdSetLayerTrackMatte(a, 5); }, VT_ErrBadParam},
		{"light type of a camera", [&] { return BEE_CmdSetLightType(camera, BEE_LightPoint); }, VT_ErrBadParam},
		{"light type 4", [&] { return BEE_CmdSetLightType(light, 4); }, VT_ErrBadParam},
		{"film size of a light", [&] { return BEE_CmdSetCameraFilmSize(light, 100); }, VT_ErrBadParam},
		{"film size 0", [&] { return BEE_CmdSetCameraFilmSize(camera, 0); }, VT_ErrBadParam},
		{"film size NaN", [&] { return BEE_CmdSetCameraFilmSize(camera, nan); }, VT_ErrBadParam},
		{"label out of range", [&] { return BEE_CmdSetLayerLabel(a, 40000); }, VT_ErrBadParam},
		{"reorder past the end", [&] { return BEE_CmdMoveLayer(a, 6); }, VT_ErrBadParam},
		{"reorder to -1", [&] { return BEE_CmdMoveLayer(a, -1); }, VT_ErrBadParam},
		{"new layer from a folder", [&] { BEE_LayerH l; return BEE_CmdNewLayer(comp, folder, -1, &l); }, VT_ErrBadParam},
		{"new layer in a folder", [&] { BEE_LayerH l; return BEE_CmdNewLayer(folder, solid, -1, &l); }, VT_ErrBadParam},
		{"new layer past the end", [&] { BEE_LayerH l; return BEE_CmdNewLayer(comp, solid, 7, &l); }, VT_ErrBadParam},
		{"solid layer too wide", [&] { BEE_LayerH l; return BEE_CmdNewSolidLayer(comp, nullptr, 30001, 10, 0, -1, &l); }, VT_ErrBadParam},
		{"light of type 9", [&] { BEE_LayerH l; return BEE_CmdNewLight(comp, nullptr, 9, &l); }, VT_ErrBadParam},
		{"camera in a solid", [&] { BEE_LayerH l; return BEE_CmdNewCamera(solid, nullptr, &l); }, VT_ErrBadParam},
		{"duplicate a cleared layer", [&] { BEE_LayerH l; return BEE_CmdDuplicateLayer(cleared, &l); }, VT_ErrBadParam},
		{"clear a cleared layer", [&] { return BEE_CmdRemoveLayer(cleared); }, VT_ErrBadParam},
	};
	const auto before = Now();
	const int32_t steps = UndoSteps();
	// As in the paste test, every case is checked against one snapshot, one undo count and a fresh
	// log.
	for (const Case &k : cases) {
		messages.Clear();
		EXPECT_EQ(k.run(), k.code) << k.what;
		EXPECT_TRUE(Now() == before) << k.what;
		EXPECT_EQ(UndoSteps(), steps) << k.what;
		EXPECT_FALSE(messages.logged.empty()) << k.what;
	}
}

TEST_F(LayerCommandTest, LayersOfACompositionTakenOutOfTheProjectAreRefused)
{
	BEE_LayerH layer = NewLayer(solid, nested);
	// Removing Nested leaves its layer and the composition outside the project, and commands on
	// either are refused until undo brings Nested back.
	ASSERT_EQ(BEE_CmdRemoveItem(nested), 0);
	EXPECT_EQ(BEE_CmdSetLayerQuality(layer, BEE_QualityStandard), VT_ErrBadParam);
	BEE_LayerH made = nullptr;
	EXPECT_EQ(BEE_CmdNewCamera(nested, nullptr, &made), VT_ErrBadParam);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(BEE_CmdSetLayerQuality(layer, BEE_QualityStandard), 0);
}

TEST_F(LayerCommandTest, NumberedCommandsGiveTheirResultsBack)
{
	// The light command reads the composition, name and light type from words 2 to 4 and returns
	// the new layer in word 0.
	BEE_CmdArgs args = {{0, 0, reinterpret_cast<intptr_t>(comp), reinterpret_cast<intptr_t>("Key"), BEE_LightParallel}};
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdNewLight, &args), 0);
	BEE_LayerH light = reinterpret_cast<BEE_LayerH>(args.word[0]);
	ASSERT_EQ(Layers(comp), std::vector<BEE_LayerH>{light});
	EXPECT_STREQ((**light).name, "Key");
	EXPECT_EQ((**light).kind, (uint32_t)BEE_LayerLight);
	EXPECT_EQ((**light).lightType, (uint32_t)BEE_LightParallel);
	BEE_CmdArgs copy = {{0, 0, reinterpret_cast<intptr_t>(light)}};
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdDuplicateLayer, &copy), 0);
	BEE_LayerH duplicate = reinterpret_cast<BEE_LayerH>(copy.word[0]);
	// The duplicate goes directly above the original, with its own ID and its own stream handles
	// rather than shared ones.
	EXPECT_EQ(Layers(comp), (std::vector<BEE_LayerH>{duplicate, light}));
	EXPECT_NE((**duplicate).id, (**light).id);
	EXPECT_NE((**duplicate).streams[BEE_StreamPosition], (**light).streams[BEE_StreamPosition]);
}

} // namespace
