/*
 * Tests of copying layers to a scrap and pasting them: order, IDs and parents, the circular
 * reference rule, undo and redo, and refusals.
 */
#include "BEE_CmdLayersTestSupport.h"

#include <functional>

namespace {

using bee_layer_cmd_test::Layers;
using bee_layer_cmd_test::LayerCommandTest;

// Fixture whose Main holds, top to bottom, Top, Child and Bottom; each test copies some of them
// and pastes them elsewhere.
class PasteTest : public LayerCommandTest {
protected:
	/* Main: "Top" (a solid layer), "Child" (Nested, parented to Top), "Bottom" (a camera). */
	void SetUp() override
	{
		LayerCommandTest::SetUp();
		// The camera is made first so that it ends at the bottom: each later layer made here lands
		// above the earlier ones.
		ASSERT_EQ(BEE_CmdNewCamera(comp, "Bottom", &bottom), 0);
		child = NewLayer(nested);
		ASSERT_EQ(BEE_CmdSetLayerName(child, "Child"), 0);
		// The name "Top" goes to the new solid item, not to the layer; the paste test reads the
		// layer's name as "" and the source's name as "Top".
		ASSERT_EQ(BEE_CmdNewSolidLayer(comp, "Top", 40, 30, 0x00FF00, -1, &top), 0);
		// Child's parent can only be set once both layers exist; the paste tests read this link to
		// see how parent IDs carry over.
		ASSERT_EQ(BEE_CmdSetLayerParent(child, top), 0);
		// Clearing the history and the log lets each test count only its own undo steps and expect
		// an empty log.
		ASSERT_EQ(BEE_ClearUndoRedo(), 0);
		messages.Clear();
	}
	/* A scrap of the layers, handed to clipboard slot 0 (which disposes of it at the end). */
	BEE_ScrapH Copy(std::vector<BEE_LayerH> layers)
	{
		BEE_ScrapH scrap = nullptr;
		// The vector is taken by value, so its data stays valid for the length of the call.
		EXPECT_EQ(BEE_CopyLayersToScrap(layers.data(), (int32_t)layers.size(), &scrap), 0);
		// Slot 0 owns the scrap from here on, so tests never dispose of it; a scrap that is never
		// handed over must be disposed of by the test.
		EXPECT_EQ(BEE_CmdSetScrap(0, scrap), 0);
		return scrap;
	}
	BEE_LayerH top = nullptr, child = nullptr, bottom = nullptr;
};

TEST_F(PasteTest, PastedLayersKeepTheirOrderAndTheirParentsAmongThemselves)
{
	// The layers are given bottom first. The checks below find Top above Child again, so the
	// pasted order follows the composition, not the argument order.
	BEE_ScrapH scrap = Copy({child, top});   /* given out of order */
	EXPECT_EQ((**scrap).kind, BEE_ScrapLayers);
	// The header also keeps a source width, checked here at 640.
	EXPECT_EQ((**scrap).header.sourceWidth, 640);
	BEE_ItemH other = nullptr;
	ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &other), 0);
	BEE_LayerH camera = nullptr;
	ASSERT_EQ(BEE_CmdNewCamera(other, nullptr, &camera), 0);
	// The whole project is snapshotted so that undo can be compared against it, copied solid
	// included.
	const auto before = Now();
	BEE_LayerH first = nullptr;
	// With index -1 the layers go in at the top, and first receives the topmost pasted layer.
	ASSERT_EQ(BEE_CmdPasteLayersIntoComp(other, scrap, -1, &first), 0);
	EXPECT_EQ(UndoName(), "Paste Layer");
	const auto layers = Layers(other);
	ASSERT_EQ(layers.size(), 3u);
	EXPECT_EQ(layers[0], first);
	EXPECT_STREQ((**layers[0]).name, "");
	EXPECT_STREQ((**layers[1]).name, "Child");
	EXPECT_EQ(layers[2], camera);
	// Child's parent link now points at the new ID of the pasted Top, not at the ID Top had in
	// Main.
	EXPECT_EQ((**layers[1]).parentID, (int32_t)(**layers[0]).id);
	EXPECT_NE((**layers[0]).id, (**layers[2]).id);
	EXPECT_NE((**layers[0]).source, (**top).source) << "a solid living in its layer is copied with it";
	char name[BEE_NAME_SIZE];
	ASSERT_EQ(BEE_GetItemName((**layers[0]).source, name), 0);
	EXPECT_STREQ(name, "Top");
	const auto after = Now();
	// One undo takes back the whole paste, including the copied solid item; redo brings back
	// exactly the state after.
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_TRUE(Now() == before);
	ASSERT_EQ(BEE_Redo(), 0);
	EXPECT_TRUE(Now() == after);
	EXPECT_TRUE(messages.logged.empty()) << messages.LastLogged();
}

TEST_F(PasteTest, AParentLeftBehindIsKeptOnlyInTheCompositionCopiedFrom)
{
	BEE_ScrapH scrap = Copy({child});
	BEE_LayerH here = nullptr, there = nullptr;
	// Main holds three layers, so index 3 is just past the last one and appends at the bottom.
	// Index 5 is refused further down.
	ASSERT_EQ(BEE_CmdPasteLayersIntoComp(comp, scrap, 3, &here), 0);
	EXPECT_EQ(Layers(comp).back(), here);
	// Top still exists in Main, so the pasted Child keeps Top's ID as its parent.
	EXPECT_EQ((**here).parentID, (int32_t)(**top).id);
	BEE_ItemH other = nullptr;
	ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &other), 0);
	ASSERT_EQ(BEE_CmdPasteLayersIntoComp(other, scrap, 0, &there), VT_ErrNone);
	// The new composition has no layer with that ID, so the parent is dropped to 0.
	EXPECT_EQ((**there).parentID, 0);
}

TEST_F(PasteTest, ALayerThatWouldMakeTheCompositionHoldItselfBecomesARedSolid)
{
	// Child's source is Nested itself, so pasting into Nested would make it hold itself; the
	// camera in the same scrap has no source.
	BEE_ScrapH scrap = Copy({child, bottom});
	BEE_LayerH first = nullptr;
	ASSERT_EQ(BEE_CmdPasteLayersIntoComp(nested, scrap, -1, &first), 0);
	EXPECT_THAT(messages.LastLogged(), testing::EndsWith("a layer being pasted has a source that references this "
	                                                     "composition.  Since circular references are not permitted, "
	                                                     "a red solid will be substituted."));
	// Both layers are still pasted: only the circular source is replaced, and the camera stays a
	// camera.
	ASSERT_EQ(Layers(nested).size(), 2u);
	BEE_ItemInfo info{};
	ASSERT_EQ(BEE_GetItemInfo((**first).source, &info), 0);
	// The substitute is a new solid item named "Was Circular Reference", 640 by 480 and colored
	// 0xFF0000, as checked below.
	EXPECT_EQ(info.kind, BEE_ItemSolid);
	EXPECT_STREQ(info.name, "Was Circular Reference");
	EXPECT_EQ(info.width, 640);
	EXPECT_EQ(info.height, 480);
	EXPECT_EQ((**(**first).source).u.solid.color, 0xFF0000u);
	EXPECT_EQ((**Layers(nested)[1]).kind, (uint32_t)BEE_LayerCamera);
	ASSERT_EQ(BEE_Undo(), 0);
	// Nested was empty before, so one undo removes both pasted layers.
	EXPECT_TRUE(Layers(nested).empty());
}

TEST_F(PasteTest, RefusedCopiesAndPastesChangeNothing)
{
	// The layer lives in Nested, so mixing it with Top gives layers from two compositions.
	BEE_LayerH elsewhere = NewLayer(solid, nested);
	BEE_ScrapH layersScrap = Copy({top});
	BEE_ScrapH keys = nullptr;
	// This scrap is never handed to a slot, so the test disposes of it at the end.
	ASSERT_EQ(BEE_NewScrap(&keys), 0);
	(**keys).kind = BEE_ScrapKeyframes;
	BEE_ScrapH out = reinterpret_cast<BEE_ScrapH>(1);
	const BEE_LayerH mixed[] = {top, elsewhere};
	struct Case {
		const char *what;
		std::function<ErrCode()> run;
		ErrCode code;
	};
	// Each case must return its code, leave the project and the undo count as they were, and log a
	// message.
	const Case cases[] = {
		{"layers of two compositions", [&] { return BEE_CopyLayersToScrap(mixed, 2, &out); }, VT_ErrBadParam},
		{"no layers", [&] { return BEE_CopyLayersToScrap(mixed, 0, &out); }, VT_ErrBadParam},
		{"a null layer", [&] { const BEE_LayerH none[] = {nullptr}; return BEE_CopyLayersToScrap(none, 1, &out); }, VT_ErrInternalDamaged},
		{"paste a keyframes scrap", [&] { return BEE_CmdPasteLayersIntoComp(comp, keys, -1, nullptr); }, VT_ErrBadParam},
		{"paste a null scrap", [&] { return BEE_CmdPasteLayersIntoComp(comp, nullptr, -1, nullptr); }, VT_ErrBadParam},
		{"paste past the end", [&] { return BEE_CmdPasteLayersIntoComp(comp, layersScrap, 5, nullptr); }, VT_ErrBadParam},
		{"paste into a solid", [&] { return BEE_CmdPasteLayersIntoComp(solid, layersScrap, -1, nullptr); }, VT_ErrBadParam},
	};
	const auto before = Now();
	const int32_t steps = UndoSteps();
	// Each case is compared with the one snapshot taken before the loop, so any case that changes
	// the project also makes the later cases fail.
	for (const Case &c : cases) {
		messages.Clear();
		EXPECT_EQ(c.run(), c.code) << c.what;
		EXPECT_TRUE(Now() == before) << c.what;
		EXPECT_EQ(UndoSteps(), steps) << c.what;
		EXPECT_FALSE(messages.logged.empty()) << c.what;
	}
	EXPECT_EQ(out, nullptr);
	ASSERT_EQ(BEE_DisposeScrap(keys), 0);
}

TEST_F(PasteTest, ALayerWhoseSourceLeftTheProjectIsNotPasted)
{
	BEE_ScrapH scrap = Copy({child});
	// Removing Nested takes the source of the copied Child out of the project.
	ASSERT_EQ(BEE_CmdRemoveItem(nested), 0);
	const auto before = Now();
	messages.Clear();
	// The paste is refused with nothing changed while the source is missing from the project.
	EXPECT_EQ(BEE_CmdPasteLayersIntoComp(comp, scrap, -1, nullptr), VT_ErrBadParam);
	EXPECT_TRUE(Now() == before);
	// Undoing the removal puts Nested back, after which the same scrap pastes; the scrap itself
	// stayed usable throughout.
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ(BEE_CmdPasteLayersIntoComp(comp, scrap, -1, nullptr), 0);
}

} // namespace
