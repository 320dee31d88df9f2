/*
 * Matrices through the composition's 3D renderer: the tagged transform query, renderers that
 * answer and renderers that do not.
 */
#include "BEE_GeometryTestSupport.h"

#include <cstring>

#include "PR.h"

namespace {

using bee_test::GeometryTest;

/* What a renderer saw of the last query, and what it answers. */
struct Seen {
	// Seeded with values a query would not give (99, a handle of 1), so the checks show that every
	// accessor wrote its out parameter, for example camera ending up null.
	uint32_t src = 99, dst = 99;
	BEE_ItemH comp = nullptr;
	BEE_LayerH layer = nullptr;
	BEE_LayerH camera = reinterpret_cast<BEE_LayerH>(1);
	T_Time transformTime = {}, viewTime = {};
	int32_t calls = 0;
	bool answer = false;
	M_Matrix4 matrix;
};
// Global because RecordingQuery is a plain function whose first argument it ignores, so it keeps
// what it saw here.
Seen gSeen;

ErrCode RecordingQuery(void *, Handle, void *query)
{
	++gSeen.calls;
	EXPECT_EQ(BEE_QueryGetXFormSrcType(query, &gSeen.src), 0);
	EXPECT_EQ(BEE_QueryGetXFormDstType(query, &gSeen.dst), 0);
	EXPECT_EQ(BEE_QueryGetXFormGetComp(query, &gSeen.comp), 0);
	EXPECT_EQ(BEE_QueryGetXFormGetLayer(query, &gSeen.layer), 0);
	EXPECT_EQ(BEE_QueryGetXFormGetCamera(query, &gSeen.camera), 0);
	EXPECT_EQ(BEE_QueryGetXFormGetTransformTime(query, &gSeen.transformTime), 0);
	EXPECT_EQ(BEE_QueryGetXFormGetViewTime(query, &gSeen.viewTime), 0);
	// Without an answer it returns VT_ErrNone and sets no matrix, which is the silent case that
	// the fallback test relies on.
	return gSeen.answer ? BEE_QuerySetXForm(query, &gSeen.matrix) : VT_ErrNone;
}

class QueryTest : public GeometryTest {
protected:
	void SetUp() override
	{
		GeometryTest::SetUp();
		// Reset per test, so calls and seen values start fresh.
		gSeen = Seen{};
		PR_RendererInfo info = {};
		std::strcpy(info.matchName, "Recorder");
		PR_RendererProcs procs = {};
		procs.query = RecordingQuery;
		ASSERT_EQ(PR_RegisterRenderer(&info, &procs, nullptr), 0);
	}
	void TearDown() override
	{
		EXPECT_EQ(BEEp_DisposeProject(), 0);
		EXPECT_EQ(PR_UnregisterRenderer("Recorder"), 0);
		GeometryTest::TearDown();
	}
	/* Makes the recorder the composition's chosen renderer (the default one stays second). */
	void ChooseRecorder()
	{
		PR_InstanceH recorder = nullptr;
		ASSERT_EQ(PR_NewInstance("Recorder", &recorder), 0);
		BEE_CompPart part;
		std::memcpy(&part, &(**comp).u.comp, sizeof part);
		// The old first renderer moves to the second place, behind the recorder, and the part is
		// copied back into the composition.
		part.renderers[1] = part.renderers[0];
		part.renderers[0] = reinterpret_cast<Handle>(recorder);
		std::memcpy(&(**comp).u.comp, &part, sizeof part);
	}
};

TEST_F(QueryTest, EveryAccessorChecksTheTag)
{
	// A buffer that is not a query; each accessor must refuse it.
	uint32_t notAQuery[64] = {0x1205F};
	uint32_t space = 5;
	BEE_ItemH item = reinterpret_cast<BEE_ItemH>(1);
	BEE_LayerH layer = reinterpret_cast<BEE_LayerH>(1);
	T_Time time = {1, 1};
	M_Matrix4 m;
	int32_t answered = 1;
	const ErrCode results[] = {
		BEE_QueryGetXFormSrcType(notAQuery, &space),   BEE_QueryGetXFormDstType(notAQuery, &space),
		BEE_QueryGetXFormGetComp(notAQuery, &item),    BEE_QueryGetXFormGetLayer(notAQuery, &layer),
		BEE_QueryGetXFormGetTransformTime(notAQuery, &time), BEE_QueryGetXFormGetViewTime(notAQuery, &time),
		BEE_QueryGetXFormGetCamera(notAQuery, &layer), BEE_QueryGetXForm(notAQuery, &m, &answered),
		BEE_QuerySetXForm(notAQuery, &m),              BEE_QueryGetXFormSrcType(nullptr, &space),
	};
	for (ErrCode result : results)
		EXPECT_EQ(result, VT_ErrInternalDamaged);
	// One logged message per refused call: ten calls, ten messages.
	EXPECT_EQ(messages.logged.size(), std::size(results));
	EXPECT_EQ(LastReport(), "rendering plug-in query verification failed.");
	// Refused getters clear their out parameters (space 0, item null, answered 0) rather than
	// leaving the seeded values.
	EXPECT_EQ(space, 0u);
	EXPECT_EQ(item, nullptr);
	EXPECT_EQ(answered, 0);
	EXPECT_EQ(notAQuery[1], 0u);   /* nothing written */
}

TEST_F(QueryTest, TheChosenRendererIsAskedFirst)
{
	BEE_LayerH layer = New3DLayer();
	Set(layer, BEE_StreamPosition, {1, 2, 3});
	ChooseRecorder();
	gSeen.answer = true;
	gSeen.matrix.SetIdentity();
	gSeen.matrix.Scale(7, 7, 7);
	const BEE_CameraView view = {BEE_ViewActiveCamera, 0};
	const T_Time t = Seconds(2);
	M_Matrix4 m;
	// The recorder answers with a uniform scale of 7, and that matrix is what comes back
	// unchanged.
	ASSERT_EQ(BEE_Get3DMatrix(comp, layer, BEE_XFormLayer, BEE_XFormWorld, &view, &t, &m), 0);
	EXPECT_EQ(gSeen.calls, 1);
	EXPECT_EQ(gSeen.src, (uint32_t)BEE_XFormSpaceLayer);
	EXPECT_EQ(gSeen.dst, (uint32_t)BEE_XFormSpaceWorld);
	EXPECT_EQ(gSeen.comp, comp);
	EXPECT_EQ(gSeen.layer, layer);
	// No camera is passed for a layer-to-world query, so the seeded handle is overwritten with
	// null.
	EXPECT_EQ(gSeen.camera, nullptr);
	EXPECT_TRUE(bee_test::SameTime(gSeen.transformTime, t));
	EXPECT_TRUE(bee_test::SameTime(gSeen.viewTime, t));
	EXPECT_TRUE(Near(m, gSeen.matrix));
	/* kinds map to spaces 0, 1, 1, 2, 3 */
	ASSERT_EQ(BEE_Get3DMatrix(comp, layer, BEE_XFormSource, BEE_XFormComp, &view, &t, &m), 0);
	EXPECT_EQ(gSeen.src, (uint32_t)BEE_XFormSpaceSource);
	EXPECT_EQ(gSeen.dst, (uint32_t)BEE_XFormSpaceComp);
}

TEST_F(QueryTest, ASilentRendererFallsBackOnTheSecondOne)
{
	BEE_LayerH parent = New3DLayer();
	Set(parent, BEE_StreamPosition, {100, 0, 0});
	BEE_LayerH layer = New3DLayer();
	Set(layer, BEE_StreamPosition, {1, 2, 3});
	(**layer).parentID = (int32_t)(**parent).id;
	ChooseRecorder();
	const BEE_CameraView view = {BEE_ViewActiveCamera, 0};
	const T_Time t = Seconds(0);
	M_Matrix4 m;
	/* with its parents, through the default camera, to the composition */
	ASSERT_EQ(BEE_GetLayerToCompMatrix4(layer, &view, &t, &m), 0);
	// The recorder stays silent, so both matrices come from the default renderer, yet the chosen
	// one is still asked each time.
	EXPECT_EQ(gSeen.calls, 2);   /* the layer alone to the world, then the world to the composition */
	M_Matrix4 expected;
	ASSERT_EQ(BEE_GetLayerToWorldMatrix3DFromView(layer, &view, &t, &expected), 0);
	EXPECT_TRUE(Near(m, expected, 1e-9));
	ASSERT_EQ(BEE_Get3DMatrix(comp, layer, BEE_XFormLayerWithParents, BEE_XFormWorld, &view, &t, &m), 0);
	// The layer's position (1, 2, 3) plus the parent's (100, 0, 0) gives the world translation
	// (101, 2, 3).
	EXPECT_NEAR(m.mat[3][0], 101, 1e-9);
	EXPECT_NEAR(m.mat[3][1], 2, 1e-9);
	EXPECT_NEAR(m.mat[3][2], 3, 1e-9);
}

TEST_F(QueryTest, FlatLayersReachTheCompositionThroughTheirOwnMatrix)
{
	BEE_LayerH layer = NewSolidLayer();
	Set(layer, BEE_StreamScale, {50, 50});
	// A camera exists, but the flat layer's matrix must still equal its own 3x3 composition matrix
	// lifted to 4x4.
	NewLayer(BEE_LayerCamera, nullptr, "Camera");
	const BEE_CameraView view = {BEE_ViewActiveCamera, 0};
	const T_Time t = Seconds(0);
	M_Matrix4 m, lifted;
	ASSERT_EQ(BEE_GetLayerToCompMatrix4(layer, &view, &t, &m), 0);
	const M_Matrix3 flat = CompMatrix(layer);
	ASSERT_EQ(M_Matrix3ToMatrix4Uniform(&flat, &lifted), 0);
	EXPECT_TRUE(Near(m, lifted, 1e-9));
}

TEST_F(QueryTest, BadRequestsAreRefused)
{
	BEE_LayerH layer = NewSolidLayer();
	const BEE_CameraView view = {BEE_ViewActiveCamera, 0};
	const BEE_CameraView badView = {7, 0};
	const T_Time t = Seconds(0);
	M_Matrix4 m;
	// Refused are source kind 5, destination -1, a null layer when a layer space is asked for, and
	// view kind 7.
	EXPECT_EQ(BEE_Get3DMatrix(comp, layer, 5, BEE_XFormWorld, &view, &t, &m), VT_ErrBadParam);
	EXPECT_EQ(BEE_Get3DMatrix(comp, layer, BEE_XFormLayer, -1, &view, &t, &m), VT_ErrBadParam);
	EXPECT_EQ(BEE_Get3DMatrix(comp, nullptr, BEE_XFormLayer, BEE_XFormWorld, &view, &t, &m), VT_ErrInternalDamaged);
	EXPECT_EQ(BEE_Get3DMatrix(comp, layer, BEE_XFormLayer, BEE_XFormWorld, &badView, &t, &m), VT_ErrBadParam);
	// A refused request leaves the output matrix zeroed.
	EXPECT_TRUE(m.IsZero());
	BEE_ItemH other = Add(BEE_ItemComp, "Other");
	// A layer that is not in the given composition is refused.
	EXPECT_EQ(BEE_Get3DMatrix(other, layer, BEE_XFormLayer, BEE_XFormWorld, &view, &t, &m), VT_ErrBadParam);
	/* world to composition needs no layer */
	EXPECT_EQ(BEE_Get3DMatrix(comp, nullptr, BEE_XFormWorld, BEE_XFormComp, &view, &t, &m), 0);
}

} // namespace
