/*
 * Tests of the mask commands: a sequence of every command undone to the first state and redone;
 * the 127-mask limit; deleted masks owned by their entries; refusals that change nothing.
 */
#include "BEE_CmdLayersTestSupport.h"

#include <functional>

namespace {

using bee_layer_cmd_test::LayerCommandTest;
using bee_layer_cmd_test::Snapshot;

// Each test starts from one new layer and an empty undo history, so undo depths and undo names in
// these tests count only the steps the test itself takes.
class MaskCommandTest : public LayerCommandTest {
protected:
	void SetUp() override
	{
		LayerCommandTest::SetUp();
		layer = NewLayer(solid);
		// Cleared after the layer is made, so making the layer is not a step that the first undo
		// of a test would take back.
		ASSERT_EQ(BEE_ClearUndoRedo(), 0);
	}
	// Returns the name of the mask at index, or an empty string when the lookup leaves the handle
	// null; a failed lookup is also recorded as a test failure, but the caller carries on.
	std::string MaskName(int32_t index)
	{
		BEE_MaskH mask = nullptr;
		EXPECT_EQ(BEE_GetIndMask(layer, index, &mask), 0);
		return mask ? (**mask).name : "";
	}
	BEE_LayerH layer = nullptr;
};

TEST_F(MaskCommandTest, EveryStepUndoesToTheStateBeforeItAndRedoesToTheStateAfter)
{
	BEE_MaskH first = nullptr, second = nullptr;
	struct Step {
		const char *what;
		std::function<ErrCode()> run;
		const char *undoName;
	};
	// Order matters here. "add named, first" inserts at 0, so the unnamed mask moves to index 1,
	// which the name, invert and lock steps address. The reorder then gives [Mouth, Eye]. Delete
	// at 0 then removes Mouth, which leaves "Eye" at index 0 for the check after the loop.
	const std::vector<Step> steps = {
		{"add", [&] { return BEE_CmdAddMask(layer, -1, nullptr, &first); }, "Add Mask"},
		{"add named, first", [&] { return BEE_CmdAddMask(layer, 0, "Eye", &second); }, "Add Mask"},
		{"name", [&] { return BEE_CmdSetMaskName(layer, 1, "Mouth"); }, "Mask Name"},
		{"mode", [&] { return BEE_CmdSetMaskMode(layer, 0, 3); }, "Mask Mode"},
		{"colour", [&] { return BEE_CmdSetMaskColor(layer, 0, 0x00FF00); }, "Mask Color"},
		{"invert", [&] { return BEE_CmdSetMaskInverted(layer, 1, 1); }, "Mask Invert"},
		{"invert by the second number", [&] {
			 // The same toggle reached through the generic command entry: the layer handle is cast
			 // to intptr_t because the argument words are integers.
			 BEE_CmdArgs args = {{0, 0, reinterpret_cast<intptr_t>(layer), 1, 0}};
			 return BEE_DoCommand(BEE_CmdIdMaskInvertToggle, &args);
		 }, "Mask Invert"},
		{"motion blur", [&] { return BEE_CmdSetMaskMotionBlur(layer, 0, 1); }, "Mask Motion Blur"},
		{"lock", [&] { return BEE_CmdSetMaskLocked(layer, 1, 1); }, "Mask Lock"},
		{"reorder", [&] { return BEE_CmdMoveMask(layer, 0, 1); }, "Mask Reordering"},
		{"feather", [&] { const double f = 4; return BEE_CmdSetStreamValue((**first).feather, nullptr, &f); }, "Change Value"},
		{"delete", [&] { return BEE_CmdDeleteMask(layer, 0); }, "Delete Mask"},
	};
	// states[i] is the state before step i and states[i + 1] the state after it; the undo and redo
	// loops index into it this way.
	std::vector<State> states = {Now()};
	for (const Step &step : steps) {
		ASSERT_EQ(step.run(), 0) << step.what;
		EXPECT_EQ(UndoName(), step.undoName) << step.what;
		states.push_back(Now());
		// A step that changed nothing would let its undo check pass trivially, so each step must
		// leave a state that differs from the one before it.
		EXPECT_FALSE(states.back() == states[states.size() - 2]) << step.what << " changed nothing";
	}
	EXPECT_EQ(MaskName(0), "Eye");
	// Walks i from steps.size() - 1 down to 0 without wrapping the unsigned index: i is tested
	// before it is decremented, so with 12 steps the first pass runs with i = 11 and the loop
	// stops after i = 0.
	for (size_t i = steps.size(); i-- > 0;) {
		ASSERT_EQ(BEE_Undo(), 0) << steps[i].what;
		EXPECT_TRUE(Now() == states[i]) << "undo of " << steps[i].what;
	}
	// Redo goes forward in the same order, and each redo must land exactly on the state recorded
	// after its step.
	for (size_t i = 0; i < steps.size(); ++i) {
		ASSERT_EQ(BEE_Redo(), 0) << steps[i].what;
		EXPECT_TRUE(Now() == states[i + 1]) << "redo of " << steps[i].what;
	}
}

TEST_F(MaskCommandTest, TheHundredAndTwentyEighthMaskIsRefused)
{
	// Fills the layer to BEE_MAX_MASKS, so the add below is the one over the limit.
	for (int32_t i = 0; i < BEE_MAX_MASKS; ++i)
		ASSERT_EQ(BEE_CmdAddMask(layer, -1, nullptr, nullptr), 0) << i;
	const auto before = Snapshot(layer);
	const int32_t steps = UndoSteps();
	messages.Clear();
	// Seeded with a non-null value, so the check below shows that the refused add writes null
	// rather than leaving its out parameter untouched.
	BEE_MaskH mask = reinterpret_cast<BEE_MaskH>(1);
	EXPECT_EQ(BEE_CmdAddMask(layer, 0, "one too many", &mask), VT_ErrBadParam);
	EXPECT_EQ(mask, nullptr);
	EXPECT_THAT(messages.LastLogged(), testing::EndsWith("can't apply more than 127 masks to one layer."));
	// A refusal must leave neither a partial change on the layer nor an undo step.
	EXPECT_EQ(Snapshot(layer), before);
	EXPECT_EQ(UndoSteps(), steps);
	// Deleting one mask brings the count below the limit, so an add succeeds again, even at index
	// 0.
	ASSERT_EQ(BEE_CmdDeleteMask(layer, 5), 0);
	EXPECT_EQ(BEE_CmdAddMask(layer, 0, "fits again", nullptr), 0);
}

TEST_F(MaskCommandTest, ADeletedMaskLivesUntilItsStepIsForgotten)
{
	BEE_MaskH mask = nullptr;
	ASSERT_EQ(BEE_CmdAddMask(layer, -1, "Kept", &mask), 0);
	ASSERT_EQ(BEE_CmdDeleteMask(layer, 0), 0);
	// The handle still reads back its name after the delete, because the deleted mask is held by
	// the delete's undo entry rather than disposed of at once.
	EXPECT_STREQ((**mask).name, "Kept");
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(MaskName(0), "Kept");
	// The second undo takes back the add, which leaves both steps on the redo stack; clearing that
	// stack disposes of the entries and, with them, the mask.
	ASSERT_EQ(BEE_Undo(), 0);
	ASSERT_EQ(BEE_ClearRedoStack(), 0);
	// Seeded with -1, so a count that is never written shows up as a failure instead of passing as
	// 0.
	int32_t count = -1;
	ASSERT_EQ(BEE_GetNumMasks(layer, &count), 0);
	EXPECT_EQ(count, 0);
	/* the fixture's handle count shows the mask disposed of with its entry */
}

TEST_F(MaskCommandTest, RefusedMaskCommandsChangeNothing)
{
	ASSERT_EQ(BEE_CmdAddMask(layer, -1, nullptr, nullptr), 0);
	ASSERT_EQ(BEE_CmdAddMask(layer, -1, nullptr, nullptr), 0);
	BEE_LayerH light = nullptr;
	// A light layer, used by the "add to a light" case, which must be refused.
	ASSERT_EQ(BEE_CmdNewLight(comp, nullptr, BEE_LightPoint, &light), 0);
	struct Case {
		const char *what;
		std::function<ErrCode()> run;
		ErrCode code;
	};
	// With two masks on the layer, indices 2 and up are out of range for delete, move and lock,
	// and add is refused at 3. The cases also cover a null name, modes 8 and -1, a colour with a
	// bit above the low 24, and a value of 2 in the invert command's last word.
	const Case cases[] = {
		{"add at 3 of 2", [&] { return BEE_CmdAddMask(layer, 3, nullptr, nullptr); }, VT_ErrBadParam},
		{"add to a null layer", [&] { return BEE_CmdAddMask(nullptr, -1, nullptr, nullptr); }, VT_ErrInternalDamaged},
		{"add to a light", [&] { return BEE_CmdAddMask(light, -1, nullptr, nullptr); }, VT_ErrBadParam},
		{"delete index 2", [&] { return BEE_CmdDeleteMask(layer, 2); }, VT_ErrBadParam},
		{"delete index -1", [&] { return BEE_CmdDeleteMask(layer, -1); }, VT_ErrBadParam},
		{"move to 2", [&] { return BEE_CmdMoveMask(layer, 0, 2); }, VT_ErrBadParam},
		{"null name", [&] { return BEE_CmdSetMaskName(layer, 0, nullptr); }, VT_ErrBadParam},
		{"mode 8", [&] { return BEE_CmdSetMaskMode(layer, 0, 8); }, VT_ErrBadParam},
		{"mode -1", [&] { return BEE_CmdSetMaskMode(layer, 0, -1); }, VT_ErrBadParam},
		{"colour with a top byte", [&] { return BEE_CmdSetMaskColor(layer, 0, 0x01000000); }, VT_ErrBadParam},
		{"invert 2", [&] {
			 BEE_CmdArgs args = {{0, 0, reinterpret_cast<intptr_t>(layer), 0, 2}};
			 return BEE_DoCommand(BEE_CmdIdMaskInvert, &args);
		 }, VT_ErrBadParam},
		{"lock of mask 9", [&] { return BEE_CmdSetMaskLocked(layer, 9, 1); }, VT_ErrBadParam},
	};
	const auto before = Now();
	const int32_t steps = UndoSteps();
	// The log is cleared before each case, so the non-empty check shows that each refusal logs a
	// message of its own.
	for (const Case &c : cases) {
		messages.Clear();
		EXPECT_EQ(c.run(), c.code) << c.what;
		EXPECT_TRUE(Now() == before) << c.what;
		EXPECT_EQ(UndoSteps(), steps) << c.what;
		EXPECT_FALSE(messages.logged.empty()) << c.what;
	}
}

} // namespace
