/*
 * Tests of the dispatcher and the undo stacks: command numbers, collapsing and its inhibition,
 * groups and their nesting, the step limits, the dirty flag, and undo and redo themselves.
 */
#include "BEE_CmdTestSupport.h"

#include <functional>

namespace {

using bee_cmd_test::CommandTest;
using bee_cmd_test::StreamState;

/* Command 23 run directly: the BEE_Cmd... operations are groups, which never collapse. */
ErrCode ChangeValue(TDB_StreamHandle stream, const double *value)
{
	// The stream goes in word 2 and the value pointer in word 5 of the arguments.
	BEE_CmdArgs args = {{0, 0, (intptr_t)stream, 0, 0, (intptr_t)value}};
	return BEE_DoCommand(BEE_CmdIdChangeValue, &args);
}

// Several numbers have flags but an empty undo name; 12 and 13 share one name.
TEST_F(CommandTest, TableGivesFlagsAndUndoNames)
{
	struct Case {
		int32_t number;
		uint16_t flags;
		const char *name;
	};
	const Case cases[] = {
		{1, 0, "Remove Item"},   {2, 0xB, ""},      {5, 0x13, ""},
		{8, 0x10, "Copy"},       {12, 0, "New Layer"}, {13, 0, "New Layer"},
		{23, 0x4, "Change Value"}, {29, 0x14, "Time Change"}, {58, 0x14, ""},
		{63, 0x4, ""},           {89, 0, "Project Settings"}, {92, 0, "Camera Film Size"},
	};
	for (const Case &c : cases) {
		uint16_t flags = 0xFFFF;
		const char *name = nullptr;
		ASSERT_EQ(BEE_GetCommandInfo(c.number, &flags, &name), 0) << c.number;
		EXPECT_EQ(flags, c.flags) << c.number;
		EXPECT_STREQ(name, c.name) << c.number;
	}
}

// 0, -1 and 93 lie outside the table, whose last entry is 92. Each one logs exactly one error with
// that number at location 0x1A0002 and leaves the project untouched.
TEST_F(CommandTest, NumbersOutsideTheTableAreRefused)
{
	for (int32_t number : {0, 93, -1}) {
		const auto before = ProjectState();
		EXPECT_EQ(BEE_DoCommand(number, nullptr), VT_ErrGeneric);
		ASSERT_EQ(messages.logged.size(), 1u);
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr("command #" + std::to_string(number)));
		EXPECT_EQ(messages.logged[0].loc, (LocCode)0x1A0002);
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_EQ(ProjectState(), before);
		messages.Clear();
	}
}

// A number that is in the table but has no handler fails, adds no undo step and does not mark the
// project dirty.
TEST_F(CommandTest, CommandWithoutHandlerFailsAndRecordsNothing)
{
	BEE_CmdArgs args = {};
	EXPECT_EQ(BEE_DoCommand(18, &args), VT_ErrUnimplemented);   /* effects have no commands yet */
	int32_t available = 1;
	EXPECT_EQ(BEE_UndoAvailable(&available), 0);
	EXPECT_EQ(available, 0);
	int32_t dirty = 1;
	BEE_GetProjectDirty(project, &dirty);
	EXPECT_EQ(dirty, 0);
}

// ClearUndoRedo after the initial set keeps that set out of the run. When two changes collapse,
// one undo goes back to 1, the value before the run; when collapsing is inhibited, one undo takes
// back only the second change and gives 2. Redo gives 3 in both cases.
TEST_F(CommandTest, SuccessiveValueChangesCollapseUnlessInhibited)
{
	struct Case {
		bool inhibit;
		int32_t steps;
		double afterOneUndo;
	};
	for (const Case c : {Case{false, 1, 1.0}, Case{true, 2, 2.0}}) {
		TDB_StreamHandle stream = NewStream(1, true);
		const double values[] = {1, 2, 3};
		ASSERT_EQ(BEE_CmdSetStreamValue(stream, nullptr, &values[0]), 0);
		ASSERT_EQ(BEE_ClearUndoRedo(), 0);
		ASSERT_EQ(ChangeValue(stream, &values[1]), 0);
		if (c.inhibit) {
			ASSERT_EQ(BEE_InhibitCollapsingForNextCmd(), 0);
		}
		ASSERT_EQ(ChangeValue(stream, &values[2]), 0);
		EXPECT_EQ(UndoSteps(), c.steps) << c.inhibit;
		EXPECT_EQ(UndoName(), "Change Value");
		ASSERT_EQ(BEE_Undo(), 0);
		double value = 0;
		ASSERT_EQ(TDB_GetKeyF(stream, 0, &value, nullptr, nullptr), 0);
		EXPECT_EQ(value, c.afterOneUndo) << c.inhibit;
		ASSERT_EQ(BEE_Redo(), 0);
		ASSERT_EQ(TDB_GetKeyF(stream, 0, &value, nullptr, nullptr), 0);
		EXPECT_EQ(value, 3.0);
		ASSERT_EQ(BEE_ClearUndoRedo(), 0);
	}
}

// Inhibiting collapsing stops the first change from merging with the earlier sets. The change to b
// then collapses into a's step even though it is a different stream, so a single undo restores
// both.
TEST_F(CommandTest, CollapsedRunOverTwoStreamsUndoesBoth)
{
	TDB_StreamHandle a = NewStream(1, true);
	TDB_StreamHandle b = NewStream(1, true);
	const double zero = 0, one = 1;
	ASSERT_EQ(BEE_CmdSetStreamValue(a, nullptr, &zero), 0);
	ASSERT_EQ(BEE_CmdSetStreamValue(b, nullptr, &zero), 0);
	ASSERT_EQ(BEE_InhibitCollapsingForNextCmd(), 0);
	const auto beforeA = StreamState(a), beforeB = StreamState(b);
	BEE_CmdArgs args = {{0, 0, (intptr_t)a, 0, 0, (intptr_t)&one}};
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdChangeValue, &args), 0);
	args.word[2] = (intptr_t)b;
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdChangeValue, &args), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(StreamState(a), beforeA);
	EXPECT_EQ(StreamState(b), beforeB);
}

// A group is closed as a step of its own, so the change that follows it starts a new step, and
// undoing that change leaves the value the group set.
TEST_F(CommandTest, ValueChangeAfterAGroupNeverMergesIntoIt)
{
	TDB_StreamHandle stream = NewStream(1, true);
	const double one = 1, two = 2;
	ASSERT_EQ(BEE_StartGroup("Toggle and set", 0), 0);
	ASSERT_EQ(BEE_CmdSetItemLabel(root, 3), 0);
	ASSERT_EQ(ChangeValue(stream, &one), 0);
	ASSERT_EQ(BEE_EndGroup(), 0);
	ASSERT_EQ(ChangeValue(stream, &two), 0);
	EXPECT_EQ(UndoSteps(), 2);
	EXPECT_EQ(UndoName(), "Change Value");
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(UndoName(), "Toggle and set");
	double value = 0;
	ASSERT_EQ(TDB_GetKeyF(stream, 0, &value, nullptr, nullptr), 0);
	EXPECT_EQ(value, 1.0);
}

// The first change stays on the undo stack after the undo, and the third change does not merge
// into it, which makes two steps; undoing once returns to 1.
TEST_F(CommandTest, ValueChangeAfterUndoStartsAStepOfItsOwn)
{
	TDB_StreamHandle stream = NewStream(1, true);
	const double values[] = {1, 2, 3};
	ASSERT_EQ(ChangeValue(stream, &values[0]), 0);
	ASSERT_EQ(BEE_InhibitCollapsingForNextCmd(), 0);
	ASSERT_EQ(ChangeValue(stream, &values[1]), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	ASSERT_EQ(ChangeValue(stream, &values[2]), 0);
	EXPECT_EQ(UndoSteps(), 2);
	ASSERT_EQ(BEE_Undo(), 0);
	double value = 0;
	ASSERT_EQ(TDB_GetKeyF(stream, 0, &value, nullptr, nullptr), 0);
	EXPECT_EQ(value, 1.0);
}

// The group is given no name, only command BEE_CmdIdNameChange, so the step takes that command's
// undo name. Undo closes the inner and the outer group and undoes the three changes together.
TEST_F(CommandTest, UndoWithAGroupOpenClosesItAndUndoesItWhole)
{
	const auto before = ProjectState();
	ASSERT_EQ(BEE_StartGroup(nullptr, BEE_CmdIdNameChange), 0);
	ASSERT_EQ(BEE_CmdSetItemName(root, "A"), 0);
	ASSERT_EQ(BEE_CmdSetItemLabel(root, 4), 0);
	ASSERT_EQ(BEE_StartGroup("inner", 0), 0);
	ASSERT_EQ(BEE_CmdSetItemComment(root, "c"), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(ProjectState(), before);
	EXPECT_EQ(UndoSteps(), 0);
	EXPECT_EQ(RedoName(), "Name Change") << "only the outermost group names the step";
	ASSERT_EQ(BEE_Redo(), 0);
	EXPECT_EQ(ProjectState()[0].comment, "c");
	EXPECT_EQ(ProjectState()[0].label, 4);
}

// The EndGroup here has no matching group. Undo still takes back the label step, and the next
// command becomes the only step: the undo cleared the stack and the new command cleared redo.
TEST_F(CommandTest, StrayEndGroupIsRepairedByUndo)
{
	ASSERT_EQ(BEE_CmdSetItemLabel(root, 1), 0);
	ASSERT_EQ(BEE_EndGroup(), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(ProjectState()[0].label, 0);
	ASSERT_EQ(BEE_CmdSetItemName(root, "B"), 0);
	EXPECT_EQ(UndoName(), "Name Change");
	EXPECT_EQ(UndoSteps(), 1);
}

// Running kept + 1 commands pushes the first out of the stack. Undoing everything that is left
// stops at label 1, the value the dropped step set, and leaves kept steps on the redo stack.
TEST_F(CommandTest, StepLimitIsTenUntilPreferencesThenTheirCount)
{
	struct Case {
		bool setPrefs;
		int32_t kept;
	};
	// ResetCommands brings the limit back to 10 for each case; setting the default preferences
	// raises it to 20.
	for (const Case c : {Case{false, 10}, Case{true, 20}}) {
		ASSERT_EQ(BEEp_ResetCommands(), 0);
		if (c.setPrefs) {
			BEE_Prefs prefs;
			ASSERT_EQ(BEE_GetDefaultPrefs(&prefs), 0);
			ASSERT_EQ(BEE_SetPrefs(&prefs), 0);
		}
		for (int32_t i = 1; i <= c.kept + 1; ++i)
			ASSERT_EQ(BEE_CmdSetItemLabel(root, i), 0);
		EXPECT_EQ(UndoSteps(), c.kept);
		while (UndoSteps() > 0)
			ASSERT_EQ(BEE_Undo(), 0);
		EXPECT_EQ(ProjectState()[0].label, 1) << "the first step was dropped";
		EXPECT_EQ(RedoSteps(), c.kept);
	}
}

// A name change marks the project dirty, setting the current time leaves the flag as it was, and a
// new project clears it.
TEST_F(CommandTest, DirtyFlagFollowsTheCommandFlags)
{
	const T_Time t = {10, 30};
	BEE_ItemH comp = nullptr;
	ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &comp), 0);
	struct Case {
		const char *what;
		std::function<ErrCode()> run;
		int32_t dirtyBefore;
		int32_t dirtyAfter;
	};
	const Case cases[] = {
		{"name change dirties", [&] { return BEE_CmdSetItemName(comp, "x"); }, 0, 1},
		{"current time keeps", [&] { return BEE_CmdSetCompTime(comp, BEE_CompTimeCurrent, &t); }, 0, 0},
		{"current time keeps dirty", [&] { return BEE_CmdSetCompTime(comp, BEE_CompTimeCurrent, &t); }, 1, 1},
		{"new project cleans", [&] { return BEE_DoCommand(BEE_CmdIdNewProject, nullptr); }, 1, 0},
	};
	for (const Case &c : cases) {
		ASSERT_EQ(BEE_SetProjectDirty(project, c.dirtyBefore), 0);
		ASSERT_EQ(c.run(), 0) << c.what;
		int32_t dirty = -1;
		BEE_GetProjectDirty(project, &dirty);
		EXPECT_EQ(dirty, c.dirtyAfter) << c.what;
	}
	EXPECT_EQ(UndoSteps(), 0) << "a command that is not undoable clears the stack";
}

TEST_F(CommandTest, NewCommandClearsRedo)
{
	ASSERT_EQ(BEE_CmdSetItemLabel(root, 1), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	int32_t available = 0;
	ASSERT_EQ(BEE_RedoAvailable(&available), 0);
	EXPECT_EQ(available, 1);
	ASSERT_EQ(BEE_CmdSetItemLabel(root, 2), 0);
	ASSERT_EQ(BEE_RedoAvailable(&available), 0);
	EXPECT_EQ(available, 0);
}

// A label of 300 is refused as a bad parameter, and a null item is logged as damaged. Neither
// failure adds a step, and the next command becomes step 2, so the failing operations did not
// leave their groups open.
TEST_F(CommandTest, FailingCommandInsideAnOperationStillEndsItsGroup)
{
	ASSERT_EQ(BEE_CmdSetItemLabel(root, 1), 0);
	EXPECT_EQ(BEE_CmdSetItemLabel(root, 300), VT_ErrBadParam);
	EXPECT_EQ(BEE_CmdSetItemName(nullptr, "x"), VT_ErrInternalDamaged);
	EXPECT_THAT(messages.LastLogged(), ::testing::HasSubstr("damaged item."));
	EXPECT_EQ(UndoSteps(), 1);
	ASSERT_EQ(BEE_CmdSetItemName(root, "named"), 0);
	EXPECT_EQ(UndoSteps(), 2) << "no group was left open";
	EXPECT_EQ(UndoName(), "Name Change");
}

// Undo and redo with empty stacks return 0 and change nothing, and the undo name is then empty. A
// null output pointer is refused.
TEST_F(CommandTest, UndoAndRedoOfNothingDoNothing)
{
	EXPECT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(BEE_Redo(), 0);
	EXPECT_EQ(UndoName(), "");
	EXPECT_EQ(BEE_GetUndoName(0, nullptr), VT_ErrBadParam);
}

} // namespace
