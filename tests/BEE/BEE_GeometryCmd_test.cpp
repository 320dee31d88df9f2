/*
 * The geometry's commands: exclusive auto-orient modes and re-parenting without a jump.
 */
#include "BEE_GeometryTestSupport.h"

#include "BEE_LayerCmd.h"

namespace {

using bee_test::GeometryTest;

class GeometryCmdTest : public GeometryTest {
protected:
	std::string UndoName()
	{
		char name[64] = "";
		EXPECT_EQ(BEE_GetUndoName(sizeof name, name), 0);
		return name;
	}
	/* Where a layer point lands in the world at a layer time. */
	M_Vector3 WorldPoint(BEE_LayerH layer, double seconds, double x = 0, double y = 0, double z = 0)
	{
		return Through(WorldMatrix(layer, seconds), x, y, z);
	}
};

TEST_F(GeometryCmdTest, AutoOrientModesExcludeEachOther)
{
	BEE_LayerH layer = New3DLayer();
	// The three auto-orient bits; each set below must leave exactly one of them, or none.
	const uint32_t modes = BEE_SwitchAutoOrientPath | BEE_SwitchOrientCamera | BEE_SwitchOrientPOI;
	ASSERT_EQ(BEE_CmdSetLayerOrient(layer, BEE_SwitchAutoOrientPath), 0);
	EXPECT_EQ((**layer).switches & modes, (uint32_t)BEE_SwitchAutoOrientPath);
	EXPECT_EQ(UndoName(), "Auto-Orient");
	ASSERT_EQ(BEE_CmdSetLayerOrient(layer, BEE_SwitchOrientCamera), 0);
	EXPECT_EQ((**layer).switches & modes, (uint32_t)BEE_SwitchOrientCamera);
	int32_t steps = 0;
	ASSERT_EQ(BEE_GetUndoDepth(&steps, nullptr), 0);
	// Each change of mode is its own undo step, so one undo goes back to path orientation, not to
	// no orientation.
	EXPECT_EQ(steps, 2);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ((**layer).switches & modes, (uint32_t)BEE_SwitchAutoOrientPath);
	ASSERT_EQ(BEE_CmdSetLayerOrient(layer, 0), 0);
	EXPECT_EQ((**layer).switches & modes, 0u);
	// An unknown bit is refused, and so is a combination of two modes.
	EXPECT_EQ(BEE_CmdSetLayerOrient(layer, 0x8000), VT_ErrBadParam);
	EXPECT_EQ(BEE_CmdSetLayerOrient(layer, BEE_SwitchAutoOrientPath | BEE_SwitchOrientPOI), VT_ErrBadParam);
}

TEST_F(GeometryCmdTest, PossibleParentsAreChecked)
{
	BEE_LayerH a = NewSolidLayer("A");
	BEE_LayerH b = NewSolidLayer("B");
	BEE_LayerH c = NewSolidLayer("C");
	(**b).parentID = (int32_t)(**a).id;
	(**c).parentID = (int32_t)(**b).id;
	BEE_ItemH other = Add(BEE_ItemComp, "Other");
	BEE_LayerH elsewhere = NewLayer(BEE_LayerAV, Add(BEE_ItemSolid, "S"), nullptr, other);
	struct Case {
		BEE_LayerH layer, parent;
		int32_t valid;
	};
	// No parent, and a grandparent as parent, are valid. A layer itself, its child, its
	// grandchild, and a layer in another composition are not.
	const Case cases[] = {
		{a, nullptr, 1}, {c, a, 1}, {a, a, 0}, {a, b, 0}, {a, c, 0}, {b, elsewhere, 0},
	};
	for (const Case &k : cases) {
		int32_t valid = -1;
		ASSERT_EQ(BEE_VerifyValidPossibleParentLayer(k.layer, k.parent, &valid), 0);
		EXPECT_EQ(valid, k.valid);
	}
	// Answering "invalid" is a normal result and logs nothing.
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(GeometryCmdTest, AParentLoopIsRefusedAndNothingChanges)
{
	BEE_LayerH a = NewSolidLayer("A");
	BEE_LayerH b = NewSolidLayer("B");
	ASSERT_EQ(BEE_CmdSetLayerParent(b, a), 0);
	const std::vector<double> before = StreamValue(a, BEE_StreamPosition);
	EXPECT_EQ(BEE_CmdSetLayerParentNoJump(a, b), VT_ErrBadParam);
	EXPECT_EQ(LastReport(), "the parent of a layer cannot be itself nor one of its children.");
	// The refused no-jump command leaves both the parent link and the position that it would have
	// recomputed unchanged.
	EXPECT_EQ((**a).parentID, 0);
	EXPECT_EQ(StreamValue(a, BEE_StreamPosition), before);
	EXPECT_EQ(BEE_CmdSetLayerParentNoJump(a, a), VT_ErrBadParam);
}

TEST_F(GeometryCmdTest, ReparentingKeepsTheWorldAtEveryKey)
{
	BEE_LayerH parent = NewSolidLayer("Parent");
	Set(parent, BEE_StreamPosition, {400, 100});
	Set(parent, BEE_StreamScale, {50, 50});
	Set(parent, BEE_StreamZRotation, {30});
	(**parent).startTime = Seconds(0.5);
	BEE_LayerH layer = NewSolidLayer("Layer");
	Keys(layer, BEE_StreamPosition, {{0, {10, 20}}, {1, {200, 50}}, {3, {100, 300}}});
	Keys(layer, BEE_StreamZRotation, {{2, {45}}});
	Set(layer, BEE_StreamScale, {150, 150});
	const double times[] = {0, 1, 2, 3};
	// Two points per time: the anchor alone would catch an error in position, but not one in
	// rotation or scale, which the point 10 units to its side does.
	std::vector<M_Vector3> before[2];
	for (double t : times) {
		before[0].push_back(WorldPoint(layer, t, 50, 50));   /* the anchor: the layer's position */
		before[1].push_back(WorldPoint(layer, t, 60, 50));
	}
	ASSERT_EQ(BEE_CmdSetLayerParentNoJump(layer, parent), 0);
	EXPECT_EQ(UndoName(), "Set Layer Parent");
	EXPECT_EQ((**layer).parentID, (int32_t)(**parent).id);
	for (size_t i = 0; i < std::size(times); ++i) {
		/* keys lie at 0, 1, 2 (rotation) and 3: the world point stays where it was at each */
		const M_Vector3 p = WorldPoint(layer, times[i], 50, 50);
		EXPECT_NEAR(p.x, before[0][i].x, 1e-6) << times[i];
		EXPECT_NEAR(p.y, before[0][i].y, 1e-6) << times[i];
		const M_Vector3 q = WorldPoint(layer, times[i], 60, 50);
		EXPECT_NEAR(q.x, before[1][i].x, 1e-6) << times[i];
		EXPECT_NEAR(q.y, before[1][i].y, 1e-6) << times[i];
	}
	/* and back again */
	ASSERT_EQ(BEE_CmdSetLayerParentNoJump(layer, nullptr), 0);
	EXPECT_EQ((**layer).parentID, 0);
	for (size_t i = 0; i < std::size(times); ++i) {
		const M_Vector3 p = WorldPoint(layer, times[i], 50, 50);
		EXPECT_NEAR(p.x, before[0][i].x, 1e-6) << times[i];
		EXPECT_NEAR(p.y, before[0][i].y, 1e-6) << times[i];
		const M_Vector3 q = WorldPoint(layer, times[i], 60, 50);
		EXPECT_NEAR(q.x, before[1][i].x, 1e-6) << times[i];
		EXPECT_NEAR(q.y, before[1][i].y, 1e-6) << times[i];
	}
	/* one undo step each */
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ((**layer).parentID, (int32_t)(**parent).id);
	ASSERT_EQ(BEE_Undo(), 0);
	EXPECT_EQ((**layer).parentID, 0);
	// After both undos, the scale is again the 150 set before parenting.
	EXPECT_EQ(StreamValue(layer, BEE_StreamScale), (std::vector<double>{150, 150}));
}

TEST_F(GeometryCmdTest, ThreeDimensionalReparentingKeepsItsOrientation)
{
	BEE_LayerH parent = New3DLayer();
	Set(parent, BEE_StreamPosition, {100, 50, 200});
	Set(parent, BEE_StreamYRotation, {40});
	Set(parent, BEE_StreamScale, {200, 200, 200});
	BEE_LayerH layer = New3DLayer();
	Set(layer, BEE_StreamPosition, {10, 20, 30});
	Set(layer, BEE_StreamXRotation, {15});
	Set(layer, BEE_StreamOrientation, {0, 0, 10});
	const M_Matrix4 before = WorldMatrix(layer);
	ASSERT_EQ(BEE_CmdSetLayerParentNoJump(layer, parent), 0);
	// The world matrix is unchanged after parenting, within 1e-6.
	EXPECT_TRUE(Near(WorldMatrix(layer), before, 1e-6));
	/* the X rotation stays; the orientation took the parent's turn away */
	EXPECT_NEAR(StreamValue(layer, BEE_StreamXRotation)[0], 15, 1e-9);
	// The parent scales by 200%, so the child must drop to 50% to keep its size in the world: 200%
	// × 50% = 100%.
	EXPECT_NEAR(StreamValue(layer, BEE_StreamScale)[0], 50, 1e-6);
}

TEST_F(GeometryCmdTest, CamerasKeepLookingAtTheSamePoint)
{
	BEE_LayerH parent = New3DLayer();
	Set(parent, BEE_StreamPosition, {50, 60, 70});
	BEE_LayerH camera = NewLayer(BEE_LayerCamera, nullptr, "Camera");
	Set(camera, BEE_StreamAnchor, {300, 200, 10});
	const M_Matrix4 before = WorldMatrix(camera);
	ASSERT_EQ(BEE_CmdSetLayerParentNoJump(camera, parent), 0);
	EXPECT_TRUE(Near(WorldMatrix(camera), before, 1e-6));
	const std::vector<double> poi = StreamValue(camera, BEE_StreamAnchor);
	// The point of interest is moved into the parent's space: (300 - 50, 200 - 60, 10 - 70) =
	// (250, 140, -60).
	EXPECT_NEAR(poi[0], 250, 1e-9);
	EXPECT_NEAR(poi[1], 140, 1e-9);
	EXPECT_NEAR(poi[2], -60, 1e-9);
}

} // namespace
