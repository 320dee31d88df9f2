/*
 * Layer matrices: two-dimensional steps, pixel aspects, parents at their own times, the
 * three-dimensional steps and their rotation convention, orientation conversions, auto-orient,
 * pre-rotation matrices and traced matrices.
 */
#include "BEE_GeometryTestSupport.h"

namespace {

using bee_test::GeometryTest;

// One two-dimensional case. Set pads each vector to four values, so an unlisted component is 0.
// The scale values are percentages (200 doubles a length) and zRotation is in degrees.
struct PlaneCase {
	const char *what;
	std::vector<double> anchor, position, scale;
	double zRotation;
	double h, v;              /* the layer point */
	double expectH, expectV;  /* where it lands */
};

// Worked traces: (50, 50) minus anchor (50, 50) is (0, 0), which moves to position (100, 100).
// (60, 50) minus the anchor is (10, 0), scaled to (20, 0), giving (120, 100). In the last case (1,
// 0) scales to (2, 0) and then turns to (0, 2); turning first would give (0, 1).
const PlaneCase kPlaneCases[] = {
	{"anchor to position", {50, 50}, {100, 100}, {200, 200}, 0, 50, 50, 100, 100},
	{"scale about the anchor", {50, 50}, {100, 100}, {200, 200}, 0, 60, 50, 120, 100},
	{"non-uniform scale", {0, 0}, {0, 0}, {50, 300}, 0, 10, 10, 5, 30},
	{"a quarter turn turns x toward y", {0, 0}, {10, 20}, {100, 100}, 90, 1, 0, 10, 21},
	{"rotation after scale", {0, 0}, {0, 0}, {200, 100}, 90, 1, 0, 0, 2},
};

TEST_F(GeometryTest, TwoDimensionalStepsInOrder)
{
	BEE_LayerH layer = NewSolidLayer();
	// One layer serves every case, and each pass rewrites all four streams, so no earlier case's
	// value carries over.
	for (const PlaneCase &c : kPlaneCases) {
		Set(layer, BEE_StreamAnchor, c.anchor);
		Set(layer, BEE_StreamPosition, c.position);
		Set(layer, BEE_StreamScale, c.scale);
		Set(layer, BEE_StreamZRotation, {c.zRotation});
		const M_FloatPoint p = Through(CompMatrix(layer), c.h, c.v);
		EXPECT_NEAR(p.h, c.expectH, 1e-9) << c.what;
		EXPECT_NEAR(p.v, c.expectV, 1e-9) << c.what;
	}
}

TEST_F(GeometryTest, OriginOffsetIsSubtractedFirst)
{
	BEE_LayerH layer = NewSolidLayer();
	Set(layer, BEE_StreamAnchor, {0, 0});
	Set(layer, BEE_StreamPosition, {0, 0});
	Set(layer, BEE_StreamScale, {200, 200});
	// The origin is in 16.16 fixed point, so this is (10.0, 5.0). Subtracting it before the 200%
	// scale takes (10, 5) to (0, 0); subtracting it after would leave (10, 5).
	const M_FixedPoint origin = {10 << 16, 5 << 16};
	const T_Time t = Seconds(0);
	M_Matrix3 m;
	ASSERT_EQ(BEE_GetLayerToCompMatrixPlus(layer, &t, &origin, &m), 0);
	const M_FloatPoint p = Through(m, 10, 5);
	EXPECT_NEAR(p.h, 0, 1e-12);
	EXPECT_NEAR(p.v, 0, 1e-12);
}

TEST_F(GeometryTest, MatchingPixelAspectsCancel)
{
	BEE_LayerH layer = NewSolidLayer();
	Set(layer, BEE_StreamZRotation, {0});
	// Baseline matrix before any pixel aspect is set.
	const M_Matrix3 square = CompMatrix(layer);
	/* the solid takes the aspect of the composition holding its layer: 2 on both sides */
	(**comp).u.comp.pixelAspect = {2, 1};
	EXPECT_TRUE(Near(CompMatrix(layer), square));
	/* a light (source aspect 1) parenting the layer makes its destination 1, so the source's 2
	 * stays; the light itself is squeezed by the composition's 2 */
	BEE_LayerH light = NewLayer(BEE_LayerLight, nullptr, "Light");
	(**light).lightType = BEE_LightPoint;
	(**light).switches &= ~BEE_SwitchOrientPOI;
	// At position 0 the light adds no offset of its own, so only the aspects and the child's own
	// position reach the result.
	Set(light, BEE_StreamPosition, {0, 0, 0});
	(**layer).parentID = (int32_t)(**light).id;
	const M_FloatPoint p = Through(CompMatrix(layer), 60, 50);
	// The expected h is written as (320 + 20) / 2. The 20 is the child's horizontal offset with
	// the source's aspect of 2 kept, and the halving is the composition's 2 applied through the
	// light. v carries no aspect, so it stays 240.
	EXPECT_NEAR(p.h, (320 + 20) / 2.0, 1e-9);
	EXPECT_NEAR(p.v, 240, 1e-9);
}

TEST_F(GeometryTest, ParentsAreEvaluatedAtTheirOwnLayerTime)
{
	BEE_LayerH parent = NewSolidLayer("Parent");
	BEE_LayerH child = NewSolidLayer("Child");
	Set(parent, BEE_StreamAnchor, {0, 0});
	// The parent moves linearly from (0, 0) to (200, 0) over 2 s, so it is at (100, 0) at 1 s. The
	// child's (10, 0) then lands at 110.
	Keys(parent, BEE_StreamPosition, {{0, {0, 0}}, {2, {200, 0}}});
	Set(child, BEE_StreamAnchor, {0, 0});
	Set(child, BEE_StreamPosition, {10, 0});
	(**child).parentID = (int32_t)(**parent).id;
	(**child).startTime = Seconds(1);
	/* child layer time 0 is composition time 1 s: the parent stands at (100, 0) */
	const M_FloatPoint p = Through(CompMatrix(child, 0), 0, 0);
	EXPECT_NEAR(p.h, 110, 1e-6);
	EXPECT_NEAR(p.v, 0, 1e-6);
	// BEE_GetParentMatrix3 reports whether a parent exists and gives the parent's matrix at the
	// child's time. This is why the origin maps to 100 at child time 0.
	int32_t hasParent = 0;
	M_Matrix3 parentMatrix;
	const T_Time zero = Seconds(0);
	ASSERT_EQ(BEE_GetParentMatrix3(child, &zero, &hasParent, &parentMatrix), 0);
	EXPECT_EQ(hasParent, 1);
	EXPECT_NEAR(Through(parentMatrix, 0, 0).h, 100, 1e-6);
	// A layer without a parent gets hasParent 0 and an identity matrix, not an untouched output.
	ASSERT_EQ(BEE_GetParentMatrix3(parent, &zero, &hasParent, &parentMatrix), 0);
	EXPECT_EQ(hasParent, 0);
	M_Matrix3 identity;
	identity.SetIdentity();
	EXPECT_TRUE(Near(parentMatrix, identity));
}

TEST_F(GeometryTest, AParentLoopIsRefusedNotFollowedForever)
{
	BEE_LayerH a = NewSolidLayer("A");
	BEE_LayerH b = NewSolidLayer("B");
	(**a).parentID = (int32_t)(**b).id;
	(**b).parentID = (int32_t)(**a).id;
	M_Matrix3 m;
	const T_Time t = Seconds(0);
	// With each layer naming the other as parent, the walk stops with VT_ErrGeneric and zeroes the
	// output matrix.
	EXPECT_EQ(BEE_GetLayerToCompMatrix(a, &t, &m), VT_ErrGeneric);
	EXPECT_TRUE(m.IsZero());
	M_Matrix4 m4;
	(**a).switches |= BEE_Switch3D;
	// The 3-D switch takes effect only once the streams are rebuilt, as New3DLayer also does. Only
	// then does the 3-D path meet the same loop.
	ASSERT_EQ(BEEp_RebuildLayerStreams(a), 0);
	EXPECT_EQ(BEE_GetLayerToWorldMatrix3D(a, &t, &m4), VT_ErrGeneric);
	(**a).parentID = 0;
	(**b).parentID = 0;
}

TEST_F(GeometryTest, RotationsTurnAboutXThenYThenZ)
{
	BEE_LayerH layer = New3DLayer();
	Set(layer, BEE_StreamPosition, {0, 0, 0});
	struct Case {
		const char *what;
		int32_t type;
		double degrees;
		M_Vector3 in, out;
	};
	const Case cases[] = {
		{"z turns x toward y", BEE_StreamZRotation, 90, {1, 0, 0}, {0, 1, 0}},
		{"x turns y toward z", BEE_StreamXRotation, 90, {0, 1, 0}, {0, 0, 1}},
		{"y turns z toward x", BEE_StreamYRotation, 90, {0, 0, 1}, {1, 0, 0}},
	};
	for (const Case &c : cases) {
		// All three angles are written on each pass, so the previous case's turn is cleared. Only
		// the case's own axis is nonzero.
		for (int32_t type : {BEE_StreamXRotation, BEE_StreamYRotation, BEE_StreamZRotation})
			Set(layer, type, {type == c.type ? c.degrees : 0.0});
		const M_Vector3 p = Through(WorldMatrix(layer), c.in.x, c.in.y, c.in.z);
		// 1e-12 absorbs the cosine of 90 degrees, which floating point does not make exactly zero.
		EXPECT_NEAR(p.x, c.out.x, 1e-12) << c.what;
		EXPECT_NEAR(p.y, c.out.y, 1e-12) << c.what;
		EXPECT_NEAR(p.z, c.out.z, 1e-12) << c.what;
	}
	/* x first, then y: (0, 1, 0) -> x 90 -> (0, 0, 1) -> y 90 -> (1, 0, 0) */
	Set(layer, BEE_StreamXRotation, {90});
	Set(layer, BEE_StreamYRotation, {90});
	Set(layer, BEE_StreamZRotation, {0});
	const M_Vector3 p = Through(WorldMatrix(layer), 0, 1, 0);
	EXPECT_NEAR(p.x, 1, 1e-12);
	/* the orientation stream turns the same way */
	const M_Matrix4 byRotations = WorldMatrix(layer);
	// The Z rotation is still 0 from above. With X and Y zeroed and orientation given the same
	// (90, 90, 0), the matrix must match, so orientation applies its angles in the same X, Y, Z
	// order.
	Set(layer, BEE_StreamXRotation, {0});
	Set(layer, BEE_StreamYRotation, {0});
	Set(layer, BEE_StreamOrientation, {90, 90, 0});
	EXPECT_TRUE(Near(WorldMatrix(layer), byRotations));
}

TEST_F(GeometryTest, ThreeDimensionalStepsInOrder)
{
	BEE_LayerH layer = New3DLayer();
	Set(layer, BEE_StreamAnchor, {10, 0, 5});
	Set(layer, BEE_StreamScale, {200, 100, 300});
	Set(layer, BEE_StreamZRotation, {90});
	Set(layer, BEE_StreamPosition, {100, 200, 300});
	/* (11, 0, 5) - anchor = (1, 0, 0), scaled (2, 0, 0), turned (0, 2, 0), moved */
	const M_Vector3 p = Through(WorldMatrix(layer), 11, 0, 5);
	EXPECT_NEAR(p.x, 100, 1e-9);
	EXPECT_NEAR(p.y, 202, 1e-9);
	EXPECT_NEAR(p.z, 300, 1e-9);
	/* a two-dimensional layer joins the world in uniform form */
	BEE_LayerH flat = NewSolidLayer();
	Set(flat, BEE_StreamAnchor, {0, 0});
	Set(flat, BEE_StreamScale, {200, 200});
	// The expected x of 322 is the scaled 2 plus 320 from the position this layer leaves unset. A
	// z of 1 comes out as 2, so the 200% also scales z.
	const M_Vector3 q = Through(WorldMatrix(flat), 1, 0, 1);
	EXPECT_NEAR(q.x, 322, 1e-9);
	EXPECT_NEAR(q.z, 2, 1e-9);
}

TEST_F(GeometryTest, PreRotationMatricesStopAfterScaling)
{
	BEE_LayerH layer = New3DLayer();
	Set(layer, BEE_StreamAnchor, {10, 20, 30});
	Set(layer, BEE_StreamScale, {200, 50, 100});
	Set(layer, BEE_StreamZRotation, {45});
	Set(layer, BEE_StreamPosition, {1000, 1000, 1000});
	const T_Time t = Seconds(0);
	M_Matrix4 m4;
	ASSERT_EQ(BEE_GetPreRotLayerToWorldMatrix4(layer, &t, &m4), 0);
	// (11, 22, 31) minus anchor (10, 20, 30) is (1, 2, 1), and the (200, 50, 100) scale makes it
	// (2, 1, 1). The 45-degree turn and the 1000 offsets are left out.
	const M_Vector3 p = Through(m4, 11, 22, 31);
	EXPECT_NEAR(p.x, 2, 1e-12);
	EXPECT_NEAR(p.y, 1, 1e-12);
	EXPECT_NEAR(p.z, 1, 1e-12);
	M_Matrix3 m3;
	ASSERT_EQ(BEE_GetPreRotLayerToWorldMatrix3(layer, &t, &m3), 0);
	// The 3×3 form follows the same path in two dimensions: (1, 2) scaled to (2, 1).
	const M_FloatPoint q = Through(m3, 11, 22);
	EXPECT_NEAR(q.h, 2, 1e-12);
	EXPECT_NEAR(q.v, 1, 1e-12);
}

TEST_F(GeometryTest, OrientationAndRotationAnglesConvert)
{
	// The cases include angles outside a turn (-170, 400), Y at plus and minus 90 where X and Z
	// share an axis, and all zeros.
	const double cases[][3] = {{30, 45, 60}, {-170, 10, 400}, {0, 90, 45}, {12, -90, 0}, {0, 0, 0}};
	for (const auto &xyz : cases) {
		double orientation[3];
		// Orientation angles come back normalised into [0, 360).
		ASSERT_EQ(BEE_SolveOrientation(xyz[0], xyz[1], xyz[2], orientation), 0);
		for (double a : orientation) {
			EXPECT_GE(a, 0.0);
			EXPECT_LT(a, 360.0);
		}
		double x = 0, y = 0, z = 0;
		// Converting back keeps Y within [-90, 90]. The X and Z values may differ from the input,
		// so the check compares matrices, not angles.
		ASSERT_EQ(BEE_SolveEulers(orientation, &x, &y, &z), 0);
		EXPECT_GE(y, -90.0);
		EXPECT_LE(y, 90.0);
		/* all three describe the same rotation */
		BEE_LayerH layer = New3DLayer();
		Set(layer, BEE_StreamXRotation, {xyz[0]});
		Set(layer, BEE_StreamYRotation, {xyz[1]});
		Set(layer, BEE_StreamZRotation, {xyz[2]});
		const M_Matrix4 byInput = WorldMatrix(layer);
		Set(layer, BEE_StreamXRotation, {x});
		Set(layer, BEE_StreamYRotation, {y});
		Set(layer, BEE_StreamZRotation, {z});
		EXPECT_TRUE(Near(WorldMatrix(layer), byInput, 1e-9)) << xyz[0] << " " << xyz[1] << " " << xyz[2];
		Set(layer, BEE_StreamXRotation, {0});
		Set(layer, BEE_StreamYRotation, {0});
		Set(layer, BEE_StreamZRotation, {0});
		Set(layer, BEE_StreamOrientation, {orientation[0], orientation[1], orientation[2]});
		EXPECT_TRUE(Near(WorldMatrix(layer), byInput, 1e-9));
	}
	double x = 1, y = 1, z = 1;
	// A null orientation is refused, and x is still reset from 1 to 0.
	EXPECT_EQ(BEE_SolveEulers(nullptr, &x, &y, &z), VT_ErrBadParam);
	EXPECT_EQ(x, 0.0);
	EXPECT_EQ(BEE_SolveOrientation(0, 0, 0, nullptr), VT_ErrBadParam);
}

TEST_F(GeometryTest, AutoOrientAlongThePath)
{
	BEE_LayerH layer = NewSolidLayer();
	Set(layer, BEE_StreamAnchor, {0, 0});
	// Keyed motion from (0, 0) to (0, 100) over 1 s puts the layer at (0, 50) at 0.5 s.
	Keys(layer, BEE_StreamPosition, {{0, {0, 0}}, {1, {0, 100}}});
	// Matrix with auto-orient off, kept for the constant-position check below.
	const M_Matrix3 still = CompMatrix(layer, 0.5);
	(**layer).switches |= BEE_SwitchAutoOrientPath;
	/* moving down the screen: the path angle is 90 degrees */
	const M_FloatPoint p = Through(CompMatrix(layer, 0.5), 1, 0);
	// A 90-degree path angle turns (1, 0) to (0, 1), and adding the (0, 50) position gives (0,
	// 51).
	EXPECT_NEAR(p.h, 0, 1e-9);
	EXPECT_NEAR(p.v, 51, 1e-9);
	/* a position that does not vary has no path angle */
	TDB_SetConstant(Stream(layer, BEE_StreamPosition), 1, 0);
	Set(layer, BEE_StreamPosition, {0, 50});
	EXPECT_TRUE(Near(CompMatrix(layer, 0.5), still));
}

TEST_F(GeometryTest, LightsAndCamerasFaceTheirPointOfInterest)
{
	BEE_LayerH camera = NewLayer(BEE_LayerCamera, nullptr, "Camera");
	ASSERT_TRUE((**camera).switches & BEE_SwitchOrientPOI);
	const T_Time t = Seconds(0);
	M_Matrix4 m;
	/* the default camera looks at the composition's centre: no turn */
	ASSERT_EQ(BEE_GetLayerAutoOrientMatrix(camera, &t, &m), 0);
	M_Matrix4 identity;
	identity.SetIdentity();
	EXPECT_TRUE(Near(m, identity));
	/* a point of interest to the right: the camera's z axis points at it */
	Set(camera, BEE_StreamPosition, {0, 0, 0});
	// The anchor stream holds the point of interest here. Placing it at (100, 0, 0) from a camera
	// at the origin turns z onto +x while y stays up.
	Set(camera, BEE_StreamAnchor, {100, 0, 0});
	ASSERT_EQ(BEE_GetLayerAutoOrientMatrix(camera, &t, &m), 0);
	const M_Vector3 z = Through(m, 0, 0, 1);
	EXPECT_NEAR(z.x, 1, 1e-12);
	EXPECT_NEAR(z.y, 0, 1e-12);
	EXPECT_NEAR(z.z, 0, 1e-12);
	const M_Vector3 y = Through(m, 0, 1, 0);
	EXPECT_NEAR(y.y, 1, 1e-12);
	/* point lights have no orientation */
	BEE_LayerH light = NewLayer(BEE_LayerLight, nullptr, "Point");
	(**light).lightType = BEE_LightPoint;
	(**light).switches |= BEE_SwitchOrientPOI;
	// A point light keeps an identity auto-orient matrix even with the switch on.
	ASSERT_EQ(BEE_GetLayerAutoOrientMatrix(light, &t, &m), 0);
	EXPECT_TRUE(Near(m, identity));
}

TEST_F(GeometryTest, LayersFacingTheCameraTurnTowardIt)
{
	BEE_LayerH layer = New3DLayer();
	(**layer).switches |= BEE_SwitchOrientCamera;
	const T_Time t = Seconds(0);
	M_Matrix4 m;
	/* straight in front of the default camera: no turn */
	Set(layer, BEE_StreamPosition, {320, 240, 0});
	ASSERT_EQ(BEE_GetLayerAutoOrientMatrix(layer, &t, &m), 0);
	EXPECT_NEAR(Through(m, 0, 0, 1).z, 1, 1e-12);
	/* far to the right: the layer's z axis runs from the camera to it */
	Set(layer, BEE_StreamPosition, {320 + 924.5003270420485, 240, 0});
	ASSERT_EQ(BEE_GetLayerAutoOrientMatrix(layer, &t, &m), 0);
	const M_Vector3 z = Through(m, 0, 0, 1);
	EXPECT_NEAR(z.x, std::sqrt(0.5), 1e-9);
	EXPECT_NEAR(z.z, std::sqrt(0.5), 1e-9);
}

TEST_F(GeometryTest, TracedMatricesNestCompositions)
{
	BEE_ItemH inner = Add(BEE_ItemComp, "Inner");
	BEE_LayerH deep = NewLayer(BEE_LayerAV, Add(BEE_ItemSolid, "S"), nullptr, inner);
	Set(deep, BEE_StreamAnchor, {0, 0});
	Set(deep, BEE_StreamPosition, {10, 20});
	BEE_LayerH outer = NewLayer(BEE_LayerAV, inner);
	Set(outer, BEE_StreamAnchor, {0, 0});
	Set(outer, BEE_StreamPosition, {100, 200});
	Set(outer, BEE_StreamScale, {50, 50});
	// The trace lists the innermost layer first, then the layer that shows its composition.
	const BEE_LayerH trace[] = {deep, outer};
	const T_Time t = Seconds(0);
	M_Matrix4 m;
	ASSERT_EQ(BEE_GetLayerToWorldMatrix3DTraced(trace, 2, &t, &m), 0);
	// (2, 2) moves by (10, 20) to (12, 22) in Inner. The outer 50% makes it (6, 11), and (100,
	// 200) gives (106, 211).
	const M_Vector3 p = Through(m, 2, 2, 0);
	EXPECT_NEAR(p.x, 106, 1e-9);
	EXPECT_NEAR(p.y, 211, 1e-9);
	const BEE_LayerH wrong[] = {outer, deep};
	// The reversed order and an empty trace are both refused with VT_ErrBadParam.
	EXPECT_EQ(BEE_GetLayerToWorldMatrix3DTraced(wrong, 2, &t, &m), VT_ErrBadParam);
	EXPECT_EQ(BEE_GetLayerToWorldMatrix3DTraced(trace, 0, &t, &m), VT_ErrBadParam);
}

TEST_F(GeometryTest, BadArgumentsAreRefused)
{
	BEE_LayerH layer = NewSolidLayer();
	const T_Time t = Seconds(0);
	M_Matrix3 m3;
	M_Matrix4 m4;
	int32_t has = 7;
	EXPECT_EQ(BEE_GetLayerToCompMatrix(layer, nullptr, &m3), VT_ErrBadParam);
	EXPECT_EQ(BEE_GetLayerToCompMatrix(layer, &t, nullptr), VT_ErrBadParam);
	// A null layer is reported as damage, not a bad parameter, and the output matrix is zeroed.
	EXPECT_EQ(BEE_GetLayerToWorldMatrix3D(nullptr, &t, &m4), VT_ErrInternalDamaged);
	EXPECT_TRUE(m4.IsZero());
	EXPECT_EQ(BEE_GetParentMatrix4(layer, &t, nullptr, &m4), VT_ErrBadParam);
	EXPECT_EQ(BEE_GetParentMatrix4(nullptr, &t, &has, &m4), VT_ErrInternalDamaged);
	// has started at 7, so a failed call also clears the parent flag.
	EXPECT_EQ(has, 0);
	Handle junk = NewHandleClear(sizeof(BEE_Layer));
	// A zero-filled handle of layer size is detected as damaged rather than read as a layer.
	EXPECT_EQ(BEE_GetLayerAutoOrientMatrix(reinterpret_cast<BEE_LayerH>(junk), &t, &m4), VT_ErrInternalDamaged);
	DisposeHandle(junk);
}

} // namespace
