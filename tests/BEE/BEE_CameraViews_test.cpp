/*
 * Cameras and views: the default camera, the active camera over time, camera layers chosen by ID,
 * stored views with their command, view names and indices, view matrices and the point transforms
 * through them.
 */
#include "BEE_GeometryTestSupport.h"

#include <cstring>

namespace {

using bee_test::GeometryTest;

// 800 · 50 / sqrt(1872): the default camera's distance for the fixture's 640 by 480 composition.
constexpr double kDistance640 = 924.5003270420485;

class CameraTest : public GeometryTest {
protected:
	// Camera matrix of view at the given seconds in the fixture's composition; zoom, when not
	// null, receives the camera's zoom.
	M_Matrix4 CameraMatrix(const BEE_CameraView &view, double seconds, double *zoom = nullptr)
	{
		M_Matrix4 m;
		const T_Time t = Seconds(seconds);
		EXPECT_EQ(BEE_GetCameraMatrix(comp, &view, &t, &m, zoom), 0);
		return m;
	}
	static constexpr BEE_CameraView kActive = {BEE_ViewActiveCamera, 0};
};

TEST_F(CameraTest, TheDefaultCameraStandsBeforeTheCentre)
{
	double zoom = 0;
	const M_Matrix4 m = CameraMatrix(kActive, 0, &zoom);
	// The translation row puts the default camera over the composition's centre (320, 240),
	// kDistance640 away along negative z, and its zoom equals that distance.
	EXPECT_NEAR(m.mat[3][0], 320, 1e-9);
	EXPECT_NEAR(m.mat[3][1], 240, 1e-9);
	EXPECT_NEAR(m.mat[3][2], -kDistance640, 1e-9);
	EXPECT_NEAR(zoom, kDistance640, 1e-9);
	double distance = 0;
	const T_Time t = Seconds(0);
	ASSERT_EQ(BEE_GetCameraDistanceToImagePlane(comp, &t, &distance), 0);
	EXPECT_NEAR(distance, kDistance640, 1e-9);
	/* the image plane z = 0 maps onto the composition pixel for pixel */
	M_Vector3 points[2] = {{100, 50, 0}, {320 + 100, 240, kDistance640}};
	// Depth comes out as 1 on the image plane and 2 at twice the zoom distance, where a point 100
	// right of centre lands only 50 right of it.
	ASSERT_EQ(BEE_TransformPointsToView(comp, &kActive, &t, 2, points), 0);
	EXPECT_NEAR(points[0].x, 100, 1e-9);
	EXPECT_NEAR(points[0].y, 50, 1e-9);
	EXPECT_NEAR(points[0].z, 1, 1e-12);
	/* twice as far: half as far from the centre */
	EXPECT_NEAR(points[1].x, 320 + 50, 1e-9);
	EXPECT_NEAR(points[1].z, 2, 1e-12);
}

TEST_F(CameraTest, AnInactiveCameraLeavesTheDefault)
{
	BEE_LayerH camera = NewLayer(BEE_LayerCamera, nullptr, "Camera");
	(**camera).inPoint = Seconds(5);
	(**camera).outPoint = Seconds(6);
	// The camera is active only from 5 s to 6 s, with a zoom of 500.
	Set(camera, BEE_StreamZoom, {500});
	const T_Time early = Seconds(1), during = Seconds(5.5);
	// found starts non-null so the test sees the call clear it when no camera is active.
	BEE_LayerH found = reinterpret_cast<BEE_LayerH>(1);
	ASSERT_EQ(BEE_GetActiveCamera(comp, &kActive, &early, &found), 0);
	EXPECT_EQ(found, nullptr);
	double zoom = 0;
	// With no active camera at 1 s the default zoom is used; at 5.5 s it is the camera's 500.
	CameraMatrix(kActive, 1, &zoom);
	EXPECT_NEAR(zoom, kDistance640, 1e-9);
	ASSERT_EQ(BEE_GetActiveCamera(comp, &kActive, &during, &found), 0);
	EXPECT_EQ(found, camera);
	CameraMatrix(kActive, 5.5, &zoom);
	EXPECT_NEAR(zoom, 500, 1e-9);
	/* chosen by ID, a camera counts whether active or not */
	const BEE_CameraView byID = {BEE_ViewCameraLayer, (**camera).id};
	ASSERT_EQ(BEE_GetActiveCamera(comp, &byID, &early, &found), 0);
	EXPECT_EQ(found, camera);
}

TEST_F(CameraTest, TheTopActiveCameraWins)
{
	BEE_LayerH lower = NewLayer(BEE_LayerCamera, nullptr, "Lower");
	BEE_LayerH upper = nullptr;
	ASSERT_EQ(BEEp_NewLayer(comp, BEE_LayerCamera, nullptr, "Upper", &upper), 0);
	// Upper is moved to index 0, the top, so it wins while its video switch is on; with the switch
	// off the lower one is chosen, yet both still count as cameras.
	ASSERT_EQ(BEEp_InsertLayer(upper, 0), 0);
	const T_Time t = Seconds(0);
	BEE_LayerH found = nullptr;
	ASSERT_EQ(BEE_GetActiveCamera(comp, &kActive, &t, &found), 0);
	EXPECT_EQ(found, upper);
	(**upper).switches &= ~BEE_SwitchVideo;
	ASSERT_EQ(BEE_GetActiveCamera(comp, &kActive, &t, &found), 0);
	EXPECT_EQ(found, lower);
	int32_t count = 0;
	ASSERT_EQ(BEE_GetNumCameras(comp, &count), 0);
	EXPECT_EQ(count, 2);
}

TEST_F(CameraTest, ViewsAreCheckedAndNamed)
{
	BEE_LayerH camera = NewLayer(BEE_LayerCamera, nullptr, "Lens");
	NewSolidLayer();
	struct Case {
		BEE_CameraView view;
		const char *name;
		ErrCode expected;
		const char *report;
	};
	// Type 0 ignores its value; type 1 needs an existing camera layer ID and takes its name; type
	// 2 has six fixed views, indices 0 to 5, Front to Bottom; type 3 has three custom views named
	// by index plus one; type 4 and indices past these are refused with the report shown.
	const Case cases[] = {
		{{0, 0}, "Active Camera", 0, ""},
		{{0, 99}, "Active Camera", 0, ""},
		{{1, (**camera).id}, "Lens", 0, ""},
		{{1, 12345}, "", VT_ErrBadParam, "invalid camera view."},
		{{2, 0}, "Front", 0, ""},
		{{2, 5}, "Bottom", 0, ""},
		{{2, 6}, "", VT_ErrBadParam, "invalid camera view index."},
		{{3, 0}, "Custom View 1", 0, ""},
		{{3, 2}, "Custom View 3", 0, ""},
		{{3, 3}, "", VT_ErrBadParam, "invalid camera view index."},
		{{4, 0}, "", VT_ErrBadParam, "invalid camera view type."},
	};
	for (const Case &c : cases) {
		messages.Clear();
		// The buffer starts as junk so a refused call is seen to leave it empty.
		char name[BEE_NAME_SIZE] = "junk";
		EXPECT_EQ(BEE_GetCameraViewName(comp, &c.view, name), c.expected) << c.view.type << "/" << c.view.value;
		EXPECT_STREQ(name, c.name);
		EXPECT_EQ(LastReport(), c.report);
	}
	char name[BEE_NAME_SIZE];
	EXPECT_EQ(BEE_GetCameraViewName(comp, nullptr, name), VT_ErrBadParam);
	EXPECT_EQ(LastReport(), "invalid camera view.");
}

TEST_F(CameraTest, IndexedViewsListCamerasThenStoredViews)
{
	BEE_LayerH camera = NewLayer(BEE_LayerCamera, nullptr, "Camera");
	BEE_CameraView view;
	// With one camera layer the index runs: 0 the active camera, 1 the camera by ID, 2 to 7 the
	// six fixed views, 8 to 10 the three custom views; 11 and -1 are out of range.
	const std::vector<std::pair<int32_t, BEE_CameraView>> expected = {
		{0, {0, 0}}, {1, {1, (**camera).id}}, {2, {2, 0}}, {7, {2, 5}}, {8, {3, 0}}, {10, {3, 2}}};
	for (const auto &[index, v] : expected) {
		ASSERT_EQ(BEE_GetIndexedCameraView(comp, index, &view), 0) << index;
		EXPECT_EQ(view.type, v.type) << index;
		EXPECT_EQ(view.value, v.value) << index;
	}
	EXPECT_EQ(BEE_GetIndexedCameraView(comp, 11, &view), VT_ErrBadParam);
	EXPECT_EQ(BEE_GetIndexedCameraView(comp, -1, &view), VT_ErrBadParam);
	ASSERT_EQ(BEE_ConstructDefaultCameraView(&view), 0);
	EXPECT_EQ(view.type, 0u);
	EXPECT_EQ(view.value, 0u);
}

TEST_F(CameraTest, StoredViewsLookAtTheCentre)
{
	const T_Time t = Seconds(0);
	for (uint32_t type : {BEE_ViewFixed, BEE_ViewCustom})
		for (uint32_t index = 0; index < (type == BEE_ViewFixed ? 6u : 3u); ++index) {
			const BEE_CameraView view = {type, index};
			double zoom = 0;
			const M_Matrix4 m = CameraMatrix(view, 0, &zoom);
			EXPECT_NEAR(zoom, kDistance640, 1e-9);
			/* the centre lies on the view's axis, one zoom away */
			M_Vector3 centre = {320, 240, 0};
			ASSERT_EQ(BEE_TransformPointsToView(comp, &view, &t, 1, &centre), 0);
			EXPECT_NEAR(centre.x, 320, 1e-6) << type << "/" << index;
			EXPECT_NEAR(centre.y, 240, 1e-6) << type << "/" << index;
			EXPECT_NEAR(centre.z, 1, 1e-9) << type << "/" << index;
			(void)m;
		}
	/* the front view is the default camera */
	EXPECT_TRUE(Near(CameraMatrix({BEE_ViewFixed, 0}, 0), CameraMatrix(kActive, 0), 1e-9));
}

TEST_F(CameraTest, StoringAViewIsOneUndoableStep)
{
	const BEE_CameraView top = {BEE_ViewFixed, 2};
	BEE_StoredView before;
	ASSERT_EQ(BEE_GetStoredCameraView(comp, &top, &before), 0);
	const BEE_StoredView mine = {{1, 2, 3}, {10, 20, 30}, 777};
	// Setting the top view to two new triples and a zoom of 777 is one undo step named Camera
	// View.
	ASSERT_EQ(BEE_SetCameraView(comp, &top, &mine), 0);
	char undoName[64];
	ASSERT_EQ(BEE_GetUndoName(sizeof undoName, undoName), 0);
	EXPECT_STREQ(undoName, "Camera View");
	BEE_StoredView now;
	ASSERT_EQ(BEE_GetStoredCameraView(comp, &top, &now), 0);
	EXPECT_EQ(std::memcmp(&now, &mine, sizeof now), 0);
	// Undo brings back the view read before, redo the new one.
	ASSERT_EQ(BEE_Undo(), 0);
	ASSERT_EQ(BEE_GetStoredCameraView(comp, &top, &now), 0);
	EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0);
	ASSERT_EQ(BEE_Redo(), 0);
	ASSERT_EQ(BEE_GetStoredCameraView(comp, &top, &now), 0);
	EXPECT_EQ(now.zoom, 777);

	/* composition settings taken back leave the stored views alone */
	BEE_CompSettings settings;
	ASSERT_EQ(BEE_GetCompSettings(comp, &settings), 0);
	settings.width = 320;
	// Changing the composition's width and undoing it must not touch the stored view.
	ASSERT_EQ(BEE_CmdSetCompSettings(&settings), 0);
	ASSERT_EQ(BEE_Undo(), 0);
	ASSERT_EQ(BEE_GetStoredCameraView(comp, &top, &now), 0);
	EXPECT_EQ(now.zoom, 777);

	const BEE_StoredView bad = {{0, 0, 0}, {0, 0, 0}, 0};
	// An all-zero stored view is refused, and the active camera view can be neither stored nor
	// read as a stored view.
	EXPECT_EQ(BEE_SetCameraView(comp, &top, &bad), VT_ErrBadParam);
	const BEE_CameraView active = {BEE_ViewActiveCamera, 0};
	EXPECT_EQ(BEE_SetCameraView(comp, &active, &mine), VT_ErrBadParam);
	BEE_StoredView out;
	EXPECT_EQ(BEE_GetStoredCameraView(comp, &active, &out), VT_ErrBadParam);
}

TEST_F(CameraTest, PointsTravelBetweenLayersAndTheComposition)
{
	/* a flat layer: its own matrix, whatever the camera */
	BEE_LayerH flat = NewSolidLayer();
	// Anchor 50,50, position 100,100, scale 200 %: source (60, 50) lies 10 right of the anchor,
	// doubled to 20 right of the position, giving (120, 100); the inverse brings it back to 60.
	Set(flat, BEE_StreamAnchor, {50, 50});
	Set(flat, BEE_StreamPosition, {100, 100});
	Set(flat, BEE_StreamScale, {200, 200});
	NewLayer(BEE_LayerCamera, nullptr, "Camera");
	const T_Time t = Seconds(0);
	M_FloatPoint p = {60, 50};
	ASSERT_EQ(BEE_TransformFloatPointSourceToComp(flat, &t, &p), 0);
	EXPECT_NEAR(p.h, 120, 1e-9);
	EXPECT_NEAR(p.v, 100, 1e-9);
	ASSERT_EQ(BEE_TransformFloatPointCompToSource(flat, &t, &p), 0);
	EXPECT_NEAR(p.h, 60, 1e-9);
	// The same in 16.16 fixed point: 60 << 16 goes to 120 << 16 and back, exactly.
	M_FixedPoint f = {60 << 16, 50 << 16};
	ASSERT_EQ(BEE_TransformPointSourceToComp(flat, &t, &f), 0);
	EXPECT_EQ(f.h, 120 << 16);
	ASSERT_EQ(BEE_TransformPointCompToSource(flat, &t, &f), 0);
	EXPECT_EQ(f.h, 60 << 16);

	/* a 3-D layer pushed back by the camera's distance looks half as large */
	BEE_LayerH deep = New3DLayer();
	// At the centre, one zoom distance behind the plane, source (100, 0) is expected at (370,
	// 240), half its 100 offset off centre, at depth 2; the inverse brings it back.
	Set(deep, BEE_StreamPosition, {320, 240, kDistance640});
	M_FloatPoint q = {100, 0};
	ASSERT_EQ(BEE_TransformFloatPointSourceToComp(deep, &t, &q), 0);
	EXPECT_NEAR(q.h, 370, 1e-6);
	EXPECT_NEAR(q.v, 240, 1e-6);
	ASSERT_EQ(BEE_TransformFloatPointCompToSource(deep, &t, &q), 0);
	EXPECT_NEAR(q.h, 100, 1e-6);
	EXPECT_NEAR(q.v, 0, 1e-6);
	M_Vector3 v[2] = {{100, 0, 0}, {0, 0, 0}};
	ASSERT_EQ(BEE_Transform3DPointsToComp(deep, &t, 2, v), 0);
	EXPECT_NEAR(v[0].x, 370, 1e-6);
	EXPECT_NEAR(v[0].z, 2, 1e-9);
	M_Vector3 world = {320, 240, kDistance640};
	// The world point at the layer's position is the source origin.
	ASSERT_EQ(BEE_TransformFloatPoint3WorldToSource(deep, &t, &world), 0);
	EXPECT_NEAR(world.x, 0, 1e-9);
	EXPECT_NEAR(world.z, 0, 1e-9);

	/* a layer squeezed to nothing has no way back */
	Set(flat, BEE_StreamScale, {0, 100});
	messages.Clear();
	// Horizontal scale 0 makes the layer matrix singular: comp-to-source fails with
	// M_ErrMatrixInvert and a report starting with the text shown.
	EXPECT_EQ(BEE_TransformFloatPointCompToSource(flat, &t, &p), M_ErrMatrixInvert);
	EXPECT_EQ(LastReport().rfind("layer to comp matrix isn't invertible in from_comp", 0), 0u);
	// A negative point count is refused, while a count of 0 with a null array succeeds.
	EXPECT_EQ(BEE_Transform2DPointsToComp(flat, &t, -1, &p), VT_ErrBadParam);
	EXPECT_EQ(BEE_Transform2DPointsToComp(flat, &t, 0, nullptr), 0);
}

} // namespace
