/*
 * Tests of the commands on items, the project and streams: a sequence of every command taken back
 * step by step to the first state and brought back again, and the refusals that change nothing.
 */
#include "BEE_CmdTestSupport.h"

#include <cstring>
#include <functional>

namespace {

using bee_cmd_test::CommandTest;
using bee_cmd_test::ItemState;
using bee_cmd_test::StreamState;

/* The whole state the sequence can change. */
struct State {
	std::vector<ItemState> items;
	uint32_t settings[3];
	std::vector<double> position, scalar, spatial;
	// settings is a plain array, so it is compared element by element with std::equal rather than
	// with ==.
	bool operator==(const State &o) const
	{
		return items == o.items && std::equal(settings, settings + 3, o.settings) &&
		       position == o.position && scalar == o.scalar && spatial == o.spatial;
	}
};

class CommandSequenceTest : public CommandTest {
protected:
	State Now()
	{
		const BEE_ProjectSettings s = Settings();
		// Captures everything the sequence's steps can change: the item tree, three project
		// settings and the three streams set up below.
		return {ProjectState(), {s.first, s.second, s.flag}, StreamState(position), StreamState(scalar),
		        StreamState(spatial)};
	}
	void SetUp() override
	{
		CommandTest::SetUp();
		// A keyed 2-D stream, a constant 1-D stream and a keyed spatial 2-D stream, so that every
		// stream command in the sequence has a stream of the kind it needs.
		position = NewStream(2);
		scalar = NewStream(1, true);
		spatial = NewStream(2, false, true);
		const double a[] = {0, 0}, b[] = {10, 20}, c[] = {30, 5};
		ASSERT_EQ(TDB_InsertKeyF(position, nullptr, 0, 0, a, 1, 1), 0);
		ASSERT_EQ(TDB_InsertKeyF(position, nullptr, 100, 0, b, 2, 2), 0);
		// Three keys on the spatial stream, so that index 1, which the spatial-flag and tangent
		// steps edit, is a middle key.
		ASSERT_EQ(TDB_InsertKeyF(spatial, nullptr, 0, 0, a, 1, 1), 0);
		ASSERT_EQ(TDB_InsertKeyF(spatial, nullptr, 50, 0, b, 1, 1), 0);
		ASSERT_EQ(TDB_InsertKeyF(spatial, nullptr, 100, 0, c, 1, 1), 0);
		const double v = 5;
		ASSERT_EQ(TDB_InsertKeyF(scalar, nullptr, 0, 0, &v, 1, 1), 0);
	}
	TDB_StreamHandle position = nullptr;
	TDB_StreamHandle scalar = nullptr;
	TDB_StreamHandle spatial = nullptr;
};

TEST_F(CommandSequenceTest, EveryStepUndoesToTheStateBeforeItAndRedoesToTheStateAfter)
{
	BEE_ItemH folder = nullptr, comp = nullptr, solid = nullptr, sub = nullptr;
	BEE_CompSettings settings{};
	const T_Time halfSecond = {1, 2}, twoSeconds = {2, 1}, later = {150, 100};
	const M_Ratio angle = {1, 4};
	const double value[] = {7, 8}, scalarValue = 42, speeds[] = {3, 4}, influences[] = {0.5, 0.25};
	const double tangentIn[] = {-1, -2}, tangentOut[] = {1, 2};
	const BEE_ProjectSettings projectSettings = {7, 9, 1};
	// Written by the key-time step. The check after the loop expects 2: once "value at a new key"
	// has run, the key moved to two seconds ends up last of the position stream's three keys.
	int32_t newIndex = -1;
	// The steps build on each other: the solid is moved into the sub-folder, so "remove folder
	// with contents" takes away the sub-folder and the composition as well.
	const std::vector<std::pair<const char *, std::function<ErrCode()>>> steps = {
		{"new folder", [&] { return BEE_CmdNewFolder(nullptr, "Folder A", &folder); }},
		{"new sub-folder", [&] { return BEE_CmdNewFolder(folder, "Inner", &sub); }},
		{"new comp", [&] { return BEE_CmdNewComp(folder, nullptr, &comp); }},
		{"new solid", [&] { return BEE_CmdNewSolid(nullptr, "Red", 64, 48, 0xFF0000, &solid); }},
		{"solid settings", [&] { return BEE_CmdSetSolidSettings(solid, 128, 96, 0x00FF00); }},
		{"rename", [&] { return BEE_CmdSetItemName(comp, "Main"); }},
		{"label", [&] { return BEE_CmdSetItemLabel(solid, 5); }},
		{"comment", [&] { return BEE_CmdSetItemComment(folder, "notes"); }},
		{"comment removed", [&] { return BEE_CmdSetItemComment(folder, nullptr); }},
		{"comp settings", [&] {
			 // Starts from the composition's current settings, so the fields not set here keep
			 // their values.
			 EXPECT_EQ(BEE_GetCompSettings(comp, &settings), 0);
			 settings.width = 1920;
			 settings.height = 1080;
			 // 24 shifted left by 16 bits, which is 24 in a 16.16 fixed-point value.
			 settings.frameRate = 24 << 16;
			 settings.duration = twoSeconds;
			 return BEE_CmdSetCompSettings(&settings);
		 }},
		{"comp duration", [&] { return BEE_CmdSetCompDuration(comp, &halfSecond); }},
		{"shutter angle", [&] { return BEE_CmdSetCompShutterAngle(comp, &angle); }},
		{"work start", [&] { return BEE_CmdSetCompTime(comp, BEE_CompTimeWorkStart, &halfSecond); }},
		{"current time", [&] { return BEE_CmdSetCompTime(comp, BEE_CompTimeCurrent, &halfSecond); }},
		{"move item", [&] { return BEE_CmdMoveItem(solid, 0); }},
		{"change folder", [&] { return BEE_CmdChangeFolder(solid, sub, -1); }},
		{"project settings", [&] { return BEE_CmdSetProjectSettings(project, &projectSettings); }},
		{"value at a new key", [&] { return BEE_CmdSetStreamValue(position, &later, value); }},
		{"value of a constant", [&] { return BEE_CmdSetStreamValue(scalar, nullptr, &scalarValue); }},
		{"key time", [&] { return BEE_CmdSetKeyTime(position, 1, &twoSeconds, &newIndex); }},
		{"interpolation", [&] { return BEE_CmdSetKeyInterp(position, 0, TDB_InterpHold, TDB_InterpHold); }},
		{"key flags", [&] {
			 /* An automatic key is made continuous again by the next update, so the key is
			  * also taken off automatic tangents. */
			 uint16_t f = 0;
			 TDB_GetKeyFlags(position, 1, &f);
			 const uint16_t mask = TDB_KeyContinuous | TDB_KeyModifiable;
			 // XOR with the continuous bit flips it: if f has it set, the value is 0 and both
			 // masked bits are cleared; if not, the value sets the continuous bit and still clears
			 // the modifiable one.
			 return BEE_CmdSetKeyFlags(position, 1, 0, mask, (f & TDB_KeyContinuous) ^ TDB_KeyContinuous);
		 }},
		{"spatial flags", [&] {
			 uint32_t f = 0;
			 TDB_GetKeySpFlags(spatial, 1, &f);
			 // The same flip on the spatial continuous bit of the middle spatial key; the third
			 // argument is 1 here and 0 for the temporal flags above.
			 return BEE_CmdSetKeyFlags(spatial, 1, 1, TDB_SpKeyContinuous, (f & TDB_SpKeyContinuous) ^ TDB_SpKeyContinuous);
		 }},
		{"ease", [&] { return BEE_CmdSetKeyEase(position, 1, speeds, influences, nullptr, influences); }},
		{"tangents", [&] { return BEE_CmdSetKeySpaceTangents(spatial, 1, tangentIn, tangentOut); }},
		{"expression", [&] { return BEE_CmdSetStreamExpression(scalar, "time * 2"); }},
		{"expression flags", [&] { return BEE_CmdSetStreamExprFlags(scalar, TDB_ExprDisabled, TDB_ExprDisabled); }},
		{"expression removed", [&] { return BEE_CmdSetStreamExpression(scalar, ""); }},
		{"remove key", [&] { return BEE_CmdRemoveKey(position, 0); }},
		{"remove solid", [&] { return BEE_CmdRemoveItem(solid); }},
		{"remove folder with contents", [&] { return BEE_CmdRemoveItem(folder); }},
	};
	BEE_Prefs prefs{};
	// The undo depth is raised to 100, so all 31 steps stay on the stack; the depth check after
	// the loop relies on this.
	ASSERT_EQ(BEE_GetDefaultPrefs(&prefs), 0);
	prefs.undoLevels = 100;
	ASSERT_EQ(BEE_SetPrefs(&prefs), 0);

	std::vector<State> states = {Now()};
	for (const auto &[name, step] : steps) {
		ASSERT_EQ(step(), 0) << name;
		states.push_back(Now());
		EXPECT_FALSE(states.back() == states[states.size() - 2]) << name << " changed nothing";
	}
	EXPECT_EQ(newIndex, 2);
	ASSERT_EQ(UndoSteps(), (int32_t)steps.size());
	// Undo in reverse order, and each undo must restore exactly the state recorded before its
	// step.
	for (size_t i = steps.size(); i-- > 0;) {
		ASSERT_EQ(BEE_Undo(), 0) << steps[i].first;
		EXPECT_TRUE(Now() == states[i]) << "undo of " << steps[i].first;
	}
	for (size_t i = 0; i < steps.size(); ++i) {
		ASSERT_EQ(BEE_Redo(), 0) << steps[i].first;
		EXPECT_TRUE(Now() == states[i + 1]) << "redo of " << steps[i].first;
	}
	// After every redo, the last step, removing the folder, is back on top.
	EXPECT_EQ(UndoName(), "Remove Item");
}

TEST_F(CommandTest, CompSettingsKeepTheTimesInsideTheDuration)
{
	BEE_ItemH comp = nullptr;
	ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &comp), 0);
	const T_Time eight = {8, 1};
	// Current time and work start are both put at 8 s, so the shorter duration set below leaves
	// them outside the composition.
	ASSERT_EQ(BEE_CmdSetCompTime(comp, BEE_CompTimeCurrent, &eight), 0);
	ASSERT_EQ(BEE_CmdSetCompTime(comp, BEE_CompTimeWorkStart, &eight), 0);
	BEE_CompSettings s{};
	ASSERT_EQ(BEE_GetCompSettings(comp, &s), 0);
	const auto before = ProjectState();
	s.duration = {2, 1};
	s.frameRate = 25 << 16;
	ASSERT_EQ(BEE_CmdSetCompSettings(&s), 0);
	EXPECT_EQ(UndoName(), "Composition Settings");
	BEE_CompPart c;
	std::memcpy(&c, &(**comp).u.comp, sizeof c);
	int32_t order = 0;
	// The start of the last frame of a two-second duration, as (2 * scale - value) / scale; with a
	// frame duration of 1/25 it is 49/25 s.
	const T_Time lastFrame = {2 * (int32_t)c.frameDuration.scale - c.frameDuration.value, c.frameDuration.scale};
	// An order of 0 means the times are equal: current time and work start are pulled back to the
	// last frame, not to the duration itself.
	T_CompareTime(&c.currentTime, &lastFrame, &order);
	EXPECT_EQ(order, 0) << c.currentTime.value << "/" << c.currentTime.scale;
	T_CompareTime(&c.workStart, &lastFrame, &order);
	EXPECT_EQ(order, 0);
	T_Time end{};
	// The work area must end no later than the new duration.
	T_AddTime(&c.workStart, &c.workDuration, &end);
	T_CompareTime(&end, &c.duration, &order);
	EXPECT_LE(order, 0);
	// One undo brings back the whole earlier state, the times that were clamped included.
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(ProjectState(), before);
}

TEST_F(CommandTest, RefusedItemCommandsChangeNothing)
{
	BEE_ItemH folder = nullptr, inner = nullptr, solid = nullptr;
	ASSERT_EQ(BEE_CmdNewFolder(nullptr, "F", &folder), 0);
	ASSERT_EQ(BEE_CmdNewFolder(folder, "G", &inner), 0);
	ASSERT_EQ(BEE_CmdNewSolid(nullptr, "S", 10, 10, 0, &solid), 0);
	BEE_ItemH loose = nullptr;
	// An item made outside the tree, which commands must refuse; it belongs to no project, so the
	// test disposes of it at the end.
	ASSERT_EQ(BEEp_NewItem(BEE_ItemFolder, "loose", &loose), 0);
	BEE_CompSettings bad{};
	// Composition settings pointing at a solid, for the case that must refuse them.
	bad.item = solid;
	struct Case {
		const char *what;
		std::function<ErrCode()> run;
		ErrCode code;
	};
	const Case cases[] = {
		{"remove the root", [&] { return BEE_CmdRemoveItem(root); }, VT_ErrBadParam},
		{"folder into its own child", [&] { return BEE_CmdChangeFolder(folder, inner, -1); }, VT_ErrBadParam},
		{"into a solid", [&] { return BEE_CmdChangeFolder(inner, solid, -1); }, VT_ErrBadParam},
		{"index past the end", [&] { return BEE_CmdMoveItem(solid, 3); }, VT_ErrBadParam},
		{"item out of the tree", [&] { return BEE_CmdSetItemName(loose, "x"); }, VT_ErrBadParam},
		{"null name", [&] { return BEE_CmdSetItemName(folder, nullptr); }, VT_ErrBadParam},
		{"damaged item", [&] { return BEE_CmdSetItemLabel(nullptr, 1); }, VT_ErrInternalDamaged},
		{"solid too large", [&] { return BEE_CmdSetSolidSettings(solid, 40000, 10, 0); }, VT_ErrBadParam},
		{"solid settings of a folder", [&] { return BEE_CmdSetSolidSettings(folder, 10, 10, 0); }, VT_ErrBadParam},
		{"comp settings of a solid", [&] { return BEE_CmdSetCompSettings(&bad); }, VT_ErrBadParam},
		{"new item in a solid", [&] { BEE_ItemH x; return BEE_CmdNewFolder(solid, "x", &x); }, VT_ErrBadParam},
	};
	const auto before = ProjectState();
	const int32_t steps = UndoSteps();
	for (const Case &c : cases) {
		EXPECT_EQ(c.run(), c.code) << c.what;
		EXPECT_EQ(ProjectState(), before) << c.what;
		EXPECT_EQ(UndoSteps(), steps) << c.what;
		// Each refusal must log something; the log is cleared after each check, so every case is
		// judged on its own message.
		EXPECT_FALSE(messages.logged.empty()) << c.what;
		messages.Clear();
	}
	ASSERT_EQ(BEEp_DisposeItem(loose), 0);
}

TEST_F(CommandTest, RefusedStreamCommandsChangeNothing)
{
	// A keyed 1-D stream with a single key at index 0, no spatial flag and no expression; each
	// case below breaks one of these facts.
	TDB_StreamHandle stream = NewStream(1);
	const double v = 1;
	ASSERT_EQ(TDB_InsertKeyF(stream, nullptr, 0, 0, &v, 1, 1), 0);
	struct Case {
		const char *what;
		std::function<ErrCode()> run;
		ErrCode code;
	};
	const Case cases[] = {
		{"no values", [&] { return BEE_CmdSetStreamValue(stream, nullptr, nullptr); }, VT_ErrBadParam},
		{"no stream", [&] { return BEE_CmdSetStreamValue(nullptr, nullptr, &v); }, VT_ErrBadParam},
		{"key out of range", [&] { return BEE_CmdRemoveKey(stream, 4); }, VT_ErrOutOfRange},
		{"interpolation not allowed", [&] { return BEE_CmdSetKeyInterp(stream, 0, 9, 9); }, TDB_ErrInterp},
		{"tangents of a non-spatial stream", [&] { return BEE_CmdSetKeySpaceTangents(stream, 0, &v, &v); }, TDB_ErrNotSpatial},
		{"flags without expression", [&] { return BEE_CmdSetStreamExprFlags(stream, 1, 1); }, VT_ErrBadParam},
	};
	const auto before = StreamState(stream);
	for (const Case &c : cases) {
		EXPECT_EQ(c.run(), c.code) << c.what;
		EXPECT_EQ(StreamState(stream), before) << c.what;
		// The fixture starts with no undo steps and TDB_InsertKeyF adds none, so every refusal
		// must leave the depth at 0.
		EXPECT_EQ(UndoSteps(), 0) << c.what;
		messages.Clear();
	}
}

TEST_F(CommandTest, ItemsTakenOutAreDisposedOfWithTheirEntries)
{
	BEE_ItemH folder = nullptr, solid = nullptr;
	ASSERT_EQ(BEE_CmdNewFolder(nullptr, "F", &folder), 0);
	ASSERT_EQ(BEE_CmdSetItemComment(folder, "owned memory"), 0);
	ASSERT_EQ(BEE_CmdNewSolid(folder, "S", 10, 10, 0, &solid), 0);
	ASSERT_EQ(BEE_CmdRemoveItem(folder), 0);
	// Clearing the history disposes of the remove step, and with it the folder, its comment and
	// the solid inside it.
	ASSERT_EQ(BEE_ClearUndoRedo(), 0);
	EXPECT_EQ(ProjectState().size(), 1u);
	BEE_ItemH other = nullptr;
	ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &other), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	// The undone new composition sits only on the redo stack, so clearing that stack disposes of
	// it.
	ASSERT_EQ(BEE_ClearRedoStack(), 0);
	EXPECT_EQ(ProjectState().size(), 1u);
	/* the fixture finds no handle left behind */
}

TEST_F(CommandTest, CommandArgumentsGiveTheirResultsBack)
{
	// The folder's name goes in the fourth argument word, and the new folder's handle comes back
	// in the first.
	BEE_CmdArgs args = {{0, 0, 0, (intptr_t) "By number"}};
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdNewFolder, &args), 0);
	BEE_ItemH folder = reinterpret_cast<BEE_ItemH>(args.word[0]);
	ASSERT_NE(folder, nullptr);
	EXPECT_STREQ((**folder).name, "By number");
	EXPECT_EQ(UndoName(), "New Folder");
	BEE_CmdArgs null = {};
	// Even the null command leaves a named undo step, so two undos are needed to get back to the
	// root alone.
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdNull, &null), 0);
	EXPECT_EQ(UndoName(), "Null Command");
	ASSERT_EQ(BEE_Undo(), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(ProjectState().size(), 1u);
}

} // namespace
