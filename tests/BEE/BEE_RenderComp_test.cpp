/*
 * BEE_RenderComp_test.cpp -- composition frames whose pixels are worked out by hand: solids over
 * solids in every transfer mode, track mattes, nested and collapsed compositions, motion blur, fields,
 * regions, downsample factors, 16-bit frames, wireframes, skipped layers, and the failures.
 */
#include <cmath>

#include "BEE_RenderTestSupport.h"

namespace {

using namespace bee_render_test;
using Rows8 = std::vector<std::vector<PF_Pixel8>>;

// Pixels are written alpha first, then red, green and blue, so each of these colours is fully
// opaque. The same order is used for every PF_Pixel8 literal below.
constexpr PF_Pixel8 kRed = {255, 255, 0, 0};
constexpr PF_Pixel8 kGreen = {255, 0, 255, 0};
constexpr PF_Pixel8 kBlue = {255, 0, 0, 255};

// An empty fixture. The helpers used below come from RenderTest, including Place, Solid, Set,
// Render, Purge, Options and Outstanding.
class RenderCompTest : public RenderTest {};

/* The bottom solid is drawn opaque; the top one in each mode at 60% opacity must give what the
 * pixel engine's own per-pixel routine gives for one pixel. */
TEST_F(RenderCompTest, ASolidOverASolidInEveryTransferMode)
{
	SetCompSize(comp, 2, 2);
	// Solid colours are given as 0xRRGGBB. u8 and o8 below spell out the same two colours as
	// opaque pixels.
	const uint32_t under = 0x3080C0, over = 0xD04020;
	BEE_LayerH bottom = Place(Solid(2, 2, under), 0, 0);
	BEE_LayerH top = Place(Solid(2, 2, over), 0, 0);
	Set(top, BEE_StreamOpacity, {60});
	(void)bottom;
	const PF_Pixel8 u8 = {255, 0x30, 0x80, 0xC0}, o8 = {255, 0xD0, 0x40, 0x20};
	// Converts an 8-bit pixel to the 16-bit range, where full scale is 32768. For example, 255
	// gives (255*32768+128)/255 = 32768, and 0x80 gives 16448.
	auto deep = [](const PF_Pixel8 &p) {
		auto c = [](uint8_t v) { return (uint16_t)((v * 32768 + 128) / 255); };
		return PF_Pixel16{c(p.alpha), c(p.red), c(p.green), c(p.blue)};
	};
	// The expected pixel is the bottom colour blended in place by the per-pixel table routine. For
	// 8 bits the top colour is weighed at 153, which is 60% of 255. For 16 bits it is weighed at
	// 19661, which is 60% of 32768 rounded.
	for (uint32_t mode = 0; mode < PF_XferMode_Count; ++mode) {
		if (mode == PF_XferMode_Dissolve)
			continue;
		(**top).transferMode = mode;
		BEE_RenderOptions o = Options();
		PF_Pixel8 expected = u8;
		PFp_G_Xfer1_Opacity_table8[mode](&o8, 153, &expected);
		// The transfer mode was changed on the layer itself, so the cache is purged before each
		// render.
		Purge();
		const Rows8 rows = Render(o);
		ASSERT_EQ(rows.size(), 2u);
		EXPECT_EQ(rows[1][1], expected) << "mode " << mode;

		PF_Pixel16 expected16 = deep(u8);
		const PF_Pixel16 o16 = deep(o8);
		PFp_G_Xfer1_Opacity_table16[mode](&o16, 19661, &expected16);
		o.depth = 1;
		Purge();
		const auto rows16 = Render<PF_Pixel16>(comp, o);
		ASSERT_EQ(rows16.size(), 2u);
		// Both solids cover the whole 2x2 composition, so any pixel can be checked. Here it is
		// column 1 of row 0.
		EXPECT_EQ(rows16[0][1], expected16) << "16-bit mode " << mode;
	}
}

TEST_F(RenderCompTest, InFrontAtFullOpacityShowsTheTopSolid)
{
	// The solid placed later is drawn in front. Its position is its left edge, so the blue solid
	// covers x = 1 and 2.
	SetCompSize(comp, 4, 1);
	Place(Solid(4, 1, 0xFF0000), 0, 0);
	Place(Solid(2, 1, 0x0000FF), 1, 0);
	const Rows8 rows = Render(Options());
	const std::vector<PF_Pixel8> expected = {kRed, kBlue, kBlue, kRed};
	EXPECT_EQ(rows[0], expected);
}

TEST_F(RenderCompTest, TrackMattesOfEachType)
{
	SetCompSize(comp, 4, 1);
	BEE_LayerH layer = Place(Solid(4, 1, 0xFF0000), 0, 0);
	// Placed after the red layer, the matte sits directly above it. It covers only x = 0 and 1,
	// and its video switch is turned off.
	BEE_LayerH matte = Place(Solid(2, 1, 0x808080), 0, 0);
	(**matte).switches &= ~(uint32_t)BEE_SwitchVideo;   /* the matte itself is not seen */
	// The grey 0x80 matte has luma 128, so a luma matte keeps red at alpha 128. The inverted luma
	// matte keeps it at 255 - 128 = 127. Where there is no matte, an alpha or luma matte clears
	// red, and the inverted types keep it whole.
	const PF_Pixel8 half = {128, 255, 0, 0}, rest = {127, 255, 0, 0};
	struct Case {
		uint32_t type;
		std::vector<PF_Pixel8> expected;
	} cases[] = {
		{BEE_MatteNone, {kRed, kRed, kRed, kRed}},
		{BEE_MatteAlpha, {kRed, kRed, kClear8, kClear8}},
		{BEE_MatteAlphaInverted, {kClear8, kClear8, kRed, kRed}},
		{BEE_MatteLuma, {half, half, kClear8, kClear8}},
		{BEE_MatteLumaInverted, {rest, rest, kRed, kRed}},
	};
	for (const Case &c : cases) {
		(**layer).trackMatte = c.type;
		Purge();
		EXPECT_EQ(Render(Options())[0], c.expected) << "matte type " << c.type;
	}
	// After the loop the red layer still uses the luma-inverted matte, so the matte layer reports
	// that it is used as one.
	int32_t used = 0;
	ASSERT_EQ(BEE_LayerIsUsedAsTrackMatte(matte, 1, &used), 0);
	EXPECT_EQ(used, 1);
}

TEST_F(RenderCompTest, TheTopLayerNeverHasATrackMatte)
{
	SetCompSize(comp, 2, 1);
	// This is the only layer, so nothing lies above it to serve as a matte. The alpha-matte
	// setting has no effect.
	BEE_LayerH top = Place(Solid(2, 1, 0xFF0000), 0, 0);
	(**top).trackMatte = BEE_MatteAlpha;
	EXPECT_EQ(Render(Options())[0], (std::vector<PF_Pixel8>{kRed, kRed}));
}

TEST_F(RenderCompTest, NestedAndCollapsedCompositions)
{
	BEE_ItemH nested = Comp(4, 4);
	Place(Solid(2, 2, 0xFF0000), 1, 1, nested);
	Place(Solid(1, 1, 0x0000FF), 2, 2, nested);
	// The nested 4x4 composition is placed at (4, 2) in the 8x8 composition. Its red square at
	// (1..2, 1..2) therefore lands at x 5..6, y 3..4, and its blue pixel at (2, 2) lands at comp
	// (6, 4).
	BEE_LayerH layer = Place(nested, 4, 2);
	Rows8 expected(8, std::vector<PF_Pixel8>(8, kClear8));
	expected[3][5] = expected[3][6] = expected[4][5] = kRed;
	expected[4][6] = kBlue;
	EXPECT_EQ(Render(Options()), expected) << "nested";

	(**layer).switches |= BEE_SwitchCollapse;
	// With the collapse switch set, this layer reports that it could rasterize and that it could
	// flatten into the comp.
	int32_t yes = 0;
	ASSERT_EQ(BEE_CouldLayerRasterize(layer, &yes), 0);
	EXPECT_EQ(yes, 1);
	ASSERT_EQ(BEE_CouldLayerCompFlatten(layer, &yes), 0);
	EXPECT_EQ(yes, 1);
	Purge();
	EXPECT_EQ(Render(Options()), expected) << "collapsed";

	/* a collapsed composition is not rendered as a frame of its own */
	Purge();
	BEE_ItemFrame frame = {};
	const BEE_RenderOptions o = Options();
	// After the outer frame is rendered, the cache is asked for a frame of the nested composition.
	// found is set to 1 first, so reading 0 shows the call wrote it.
	ASSERT_EQ(BEE_CheckoutItemFrame(comp, &o, 0, &frame), 0);
	int32_t found = 1, reused = 0;
	BEE_ItemFrame inner = {};
	ASSERT_EQ(BEE_CheckoutCachedItemFrame(nullptr, nested, &o, 0, &found, &reused, &inner), 0);
	EXPECT_EQ(found, 0);
	EXPECT_EQ(BEE_CheckinItemFrame(&frame), 0);

	/* half opacity: the nested frame is weighed as a whole; collapsed, each of its layers is */
	Set(layer, BEE_StreamOpacity, {50});
	const PF_Pixel8 halfRed = {128, 255, 0, 0}, halfBlue = {128, 0, 0, 255};
	Purge();
	const Rows8 collapsed = Render(Options());
	// Collapsed, each nested layer is weighed at half opacity. Blue at 128 over red at 128 gives
	// 128 + 128*127/255 ≈ 192.
	EXPECT_EQ(collapsed[3][5], halfRed);
	EXPECT_EQ(collapsed[4][6].alpha, 192) << "blue at half over red at half";
	(**layer).switches &= ~(uint32_t)BEE_SwitchCollapse;
	Purge();
	// Not collapsed, the nested frame already has opaque blue over red at (6, 4). Halving the
	// whole frame leaves alpha 128 of pure blue.
	const Rows8 whole = Render(Options());
	EXPECT_EQ(whole[3][5], halfRed);
	EXPECT_EQ(whole[4][6], halfBlue);

	(**layer).transferMode = PF_XferMode_Add;
	ASSERT_EQ(BEE_CouldLayerCompFlatten(layer, &yes), 0);
	EXPECT_EQ(yes, 0) << "a mode other than in front needs the layer's own picture";
	// A freshly placed solid layer, which has no nested composition, reports that it cannot
	// rasterize.
	ASSERT_EQ(BEE_CouldLayerRasterize(Place(Solid(1, 1, 0), 0, 0), &yes), 0);
	EXPECT_EQ(yes, 0);
	// A null output pointer is rejected with VT_ErrBadParam.
	EXPECT_EQ(BEE_CouldLayerCompFlatten(layer, nullptr), VT_ErrBadParam);
}

/* Shutter angle 1/2, phase 0, at time 0 in a 1/30 s frame: 17 samples from 0 to 1/60 s, 1/960 s
 * apart. A one-pixel layer moving 32 pixels per frame is sampled at x = 0, 1, ... 16 (whole
 * pixels, so that no sample sits on a rounding tie): pixels 0 to 16 are each hit once, with alpha
 * (255 + 8) / 17 = 15 and the colour unchanged. Streams keep time in whole ticks of the
 * composition's time scale, so the frame is given as 32/960 s: every sample time is a whole tick. */
TEST_F(RenderCompTest, HalfFrameMotionBlurAveragesSeventeenSamples)
{
	// One row of 20 pixels gives room for the 17 pixels the blurred layer reaches, 0 to 16.
	SetCompSize(comp, 20, 1);
	(**comp).u.comp.frameDuration = {32, 960};
	(**comp).u.comp.flags |= BEE_CompFlagMotionBlur;
	(**comp).u.comp.shutterAngle = {1, 2};
	(**comp).u.comp.shutterPhase = {0, 1};
	BEE_LayerH layer = Place(Solid(1, 1, 0xFFFFFF), 0, 0);
	(**layer).quality = BEE_QualityStandard;
	(**layer).switches |= BEE_SwitchMotionBlur;
	const T_Time t0 = {0, 1}, t1 = {1, 30};
	TDB_StreamHandle position = nullptr;
	ASSERT_EQ(BEE_GetStream(layer, BEE_StreamPosition, &position), 0);
	ASSERT_EQ(TDB_SetConstant(position, 0, 0), 0);
	Set(layer, BEE_StreamPosition, {0, 0}, &t0);
	Set(layer, BEE_StreamPosition, {32, 0}, &t1);
	// Both keys get linear interpolation in and out.
	for (int32_t k = 0; k < 2; ++k)
		ASSERT_EQ(BEE_CmdSetKeyInterp(position, k, TDB_InterpLinear, TDB_InterpLinear), 0) << messages.LastLogged();
	/* tangents a third of the way along, so that the path's parameter runs at a steady rate */
	const double ahead[2] = {32.0 / 3, 0}, behind[2] = {-32.0 / 3, 0};
	ASSERT_EQ(BEE_CmdSetKeySpaceTangents(position, 0, nullptr, ahead), 0);
	ASSERT_EQ(BEE_CmdSetKeySpaceTangents(position, 1, behind, nullptr), 0);
	const PF_Pixel8 one = {15, 255, 255, 255};
	std::vector<PF_Pixel8> expected(20, kClear8);
	for (int x = 0; x <= 16; ++x)
		expected[(size_t)x] = one;
	// Rows beyond x = 16 stay clear, because the last sample is at 1/60 s, where the layer is at x
	// = 16.
	EXPECT_EQ(Render(Options())[0], expected);

	(**layer).switches &= ~(uint32_t)BEE_SwitchMotionBlur;
	Purge();
	std::vector<PF_Pixel8> sharp(20, kClear8);
	// At time 0 the position key is (0, 0), so the single sharp sample is one opaque white pixel
	// at x = 0.
	sharp[0] = {255, 255, 255, 255};
	EXPECT_EQ(Render(Options())[0], sharp) << "without the layer's switch, one sample at the frame time";
}

TEST_F(RenderCompTest, FieldsRenderAndClearOnlyTheirLines)
{
	SetCompSize(comp, 2, 4);
	Place(Solid(2, 4, 0x00FF00), 0, 0);
	// Field 1 is checked on even lines (0, 2) and field 2 on odd lines (1, 3). The loop starts at
	// y = field - 1 and steps by 2.
	for (uint8_t field = 1; field <= 2; ++field) {
		BEE_RenderOptions o = Options();
		o.field = field;
		const Rows8 rows = Render(o);
		ASSERT_EQ(rows.size(), 4u);
		for (int y = field - 1; y < 4; y += 2)
			EXPECT_EQ(rows[(size_t)y], (std::vector<PF_Pixel8>{kGreen, kGreen})) << "field " << (int)field << " line " << y;
	}
	/* a layer that covers only an odd line draws nothing into field 1 */
	BEE_ItemH odd = Comp(1, 4, "Fields");
	Place(Solid(1, 1, 0xFF0000), 0, 1, odd);
	BEE_RenderOptions o = Options({0, 1}, odd);
	o.field = 1;
	const Rows8 rows = Render(odd, o);
	EXPECT_EQ(rows[0][0], kClear8);
	EXPECT_EQ(rows[2][0], kClear8);
	o.field = 2;
	EXPECT_EQ(Render(odd, o)[1][0], kRed);
}

TEST_F(RenderCompTest, ARegionLimitsTheComposite)
{
	SetCompSize(comp, 4, 4);
	Place(Solid(4, 4, 0x0000FF), 0, 0);
	BEE_RenderOptions o = Options();
	// The bottom and right edges are exclusive. Right 10 runs past the 4-pixel width, so the
	// columns from x = 1 to the right edge are blue. Only rows 1 and 2 are filled.
	o.region[0] = 1;   /* top, left, bottom, right */
	o.region[1] = 1;
	o.region[2] = 3;
	o.region[3] = 10;
	const Rows8 rows = Render(o);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(rows[(size_t)y][(size_t)x], (y >= 1 && y < 3 && x >= 1) ? kBlue : kClear8) << x << "," << y;
}

TEST_F(RenderCompTest, DownsampleFactors)
{
	// The 4x4 red solid at (2, 2) covers comp pixels 2..5 each way. At factor 2 in both directions
	// these become pixels 1..2 of a 4x4 frame.
	Place(Solid(4, 4, 0xFF0000), 2, 2);
	Rows8 expected(4, std::vector<PF_Pixel8>(4, kClear8));
	expected[1][1] = expected[1][2] = expected[2][1] = expected[2][2] = kRed;

	BEE_RenderOptions o = Options();
	o.dsf = BEE_MAKE_DSF(2, 2);
	EXPECT_EQ(Render(o), expected) << "rendered at the composition's own factor and scaled";

	(**comp).u.comp.dsf = BEE_MAKE_DSF(2, 2);
	Purge();
	EXPECT_EQ(Render(o), expected) << "rendered at the factor";

	// With factor 2 across and 1 down, the frame keeps 8 rows and halves to 4 columns. Row 3 (comp
	// y 3) is inside the solid, and row 1 is above it.
	o.dsf = BEE_MAKE_DSF(2, 1);
	Purge();
	const Rows8 wide = Render(o);
	ASSERT_EQ(wide.size(), 8u);
	ASSERT_EQ(wide[0].size(), 4u);
	EXPECT_EQ(wide[3][1], kRed);
	EXPECT_EQ(wide[1][1], kClear8);
}

TEST_F(RenderCompTest, DeepFramesCarrySixteenBitChannels)
{
	SetCompSize(comp, 2, 1);
	Place(Solid(2, 1, 0xFF8000), 0, 0);
	BEE_RenderOptions o = Options();
	o.depth = 1;
	const auto rows = Render<PF_Pixel16>(comp, o);
	ASSERT_EQ(rows.size(), 1u);
	// Alpha and red are full scale, 32768. Green 0x80 scales to (128*32768+128)/255 = 16448, and
	// blue stays 0.
	EXPECT_EQ(rows[0][1], (PF_Pixel16{32768, 32768, (uint16_t)((128 * 32768 + 128) / 255), 0}));
}

TEST_F(RenderCompTest, SkippedLayersAndWireframes)
{
	SetCompSize(comp, 6, 6);
	BEE_LayerH layer = Place(Solid(4, 4, 0xFF0000), 1, 1);
	// Each of the three cases leaves the layer out of the frame. They are zero opacity, a zero x
	// scale and a NaN x scale.
	Set(layer, BEE_StreamOpacity, {0});
	const Rows8 empty(6, std::vector<PF_Pixel8>(6, kClear8));
	EXPECT_EQ(Render(Options()), empty) << "opacity 0";

	Set(layer, BEE_StreamOpacity, {100});
	Set(layer, BEE_StreamScale, {0, 100});
	Purge();
	EXPECT_EQ(Render(Options()), empty) << "scale 0";
	Set(layer, BEE_StreamScale, {NAN, 100});
	Purge();
	EXPECT_EQ(Render(Options()), empty) << "scale not a number";

	Set(layer, BEE_StreamScale, {100, 100});
	(**layer).quality = BEE_QualityWireframe;
	Purge();
	const Rows8 rows = Render(Options());
	const PF_Pixel8 white = {255, 255, 255, 255};
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 6; ++x) {
			const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
			const bool border = inside && (x == 1 || x == 4 || y == 1 || y == 4);
			EXPECT_EQ(rows[(size_t)y][(size_t)x], border ? white : kClear8) << x << "," << y;
		}
}

TEST_F(RenderCompTest, LayerLimitAndInactiveLayers)
{
	SetCompSize(comp, 1, 1);
	Place(Solid(1, 1, 0xFF0000), 0, 0);
	BEE_LayerH top = Place(Solid(1, 1, 0x0000FF), 0, 0);
	BEE_RenderOptions o = Options();
	// A limit of 1 composites only the bottom layer. With -1, every layer is composited.
	o.layerLimit = 1;
	EXPECT_EQ(Render(o)[0][0], kRed) << "only the bottom layer";
	o.layerLimit = -1;
	EXPECT_EQ(Render(o)[0][0], kBlue);
	(**top).switches &= ~(uint32_t)BEE_SwitchVideo;
	Purge();
	EXPECT_EQ(Render(o)[0][0], kRed);
	(**top).switches |= BEE_SwitchVideo;
	(**top).inPoint = {5, 30};
	Purge();
	EXPECT_EQ(Render(o)[0][0], kRed) << "before its in point";
}

TEST_F(RenderCompTest, ThreeDimensionalRunsNeedARenderer)
{
	SetCompSize(comp, 2, 2);
	BEE_LayerH layer = Place(Solid(2, 2, 0xFF0000), 0, 0);
	ASSERT_EQ(BEE_CmdSetLayerSwitch(layer, BEE_Switch3D, 1), 0);
	const BEE_RenderOptions o = Options();
	BEE_ItemFrame frame = {};
	// The failed checkout logs the reason, leaves frame.world null and leaves no frame checked
	// out.
	EXPECT_EQ(BEE_CheckoutItemFrame(comp, &o, 0, &frame), VT_ErrBadParam);
	EXPECT_THAT(messages.LastLogged(), testing::EndsWith("No rendering plug-in for 3D layers"));
	EXPECT_EQ(frame.world, nullptr);
	EXPECT_EQ(Outstanding(), 0u);

	ASSERT_EQ(BEE_CmdSetLayerSwitch(layer, BEE_Switch3D, 0), 0);
	EXPECT_EQ(Render(o)[0][0], kRed) << "with its 3D switch off it renders";
	BEE_LayerH light = nullptr;
	// The composition now holds a point light over the 2D solid. The frame is still the solid's
	// red.
	ASSERT_EQ(BEE_CmdNewLight(comp, "Light", BEE_LightPoint, &light), 0);
	Purge();
	EXPECT_EQ(Render(o)[0][0], kRed) << "lights are skipped";
}

TEST_F(RenderCompTest, BadRequests)
{
	BEE_RenderOptions o = Options();
	BEE_ItemFrame frame = {};
	EXPECT_EQ(BEE_CheckoutItemFrame(comp, nullptr, 0, &frame), VT_ErrBadParam);
	EXPECT_EQ(BEE_CheckoutItemFrame(comp, &o, 0, nullptr), VT_ErrBadParam);
	// Field 3 is rejected; this file renders only fields 1 and 2. A horizontal factor of 0 is
	// rejected the same way.
	o.field = 3;
	EXPECT_EQ(BEE_CheckoutItemFrame(comp, &o, 0, &frame), VT_ErrBadParam);
	o = Options();
	o.dsf = BEE_MAKE_DSF(0, 1);
	EXPECT_EQ(BEE_CheckoutItemFrame(comp, &o, 0, &frame), VT_ErrBadParam);
	o = Options();
	bee_test::WrongMagic damaged;
	// A handle with the wrong magic value gives VT_ErrInternalDamaged rather than a parameter
	// error.
	EXPECT_EQ(BEE_CheckoutItemFrame(damaged, &o, 0, &frame), VT_ErrInternalDamaged);
	// Each type gets its own error. A folder gives VT_ErrGeneric and footage gives
	// VT_ErrUnimplemented. BEE_RenderCompFrameCheckout on a solid, which is not a composition,
	// gives VT_ErrGeneric.
	EXPECT_EQ(BEE_CheckoutItemFrame(Add(BEE_ItemFolder, "Folder"), &o, 0, &frame), VT_ErrGeneric);
	EXPECT_EQ(BEE_CheckoutItemFrame(Add(BEE_ItemFootage, "Footage"), &o, 0, &frame), VT_ErrUnimplemented);
	EXPECT_EQ(BEE_RenderCompFrameCheckout(Solid(2, 2, 0), &o, &frame), VT_ErrGeneric);
	EXPECT_EQ(frame.world, nullptr);

	/* a solid renders by itself, opaque */
	ASSERT_EQ(BEE_CheckoutItemFrame(Solid(3, 2, 0x0000FF), &o, 0, &frame), 0);
	BM_WorldInfo info;
	ASSERT_EQ(BM_GetWorldInfo(frame.world, &info), 0);
	EXPECT_EQ(info.width, 3);
	EXPECT_EQ(info.height, 2);
	// The frame is the solid's own 3x2 size, and every pixel is opaque blue. Row 1, column 2 is
	// its last pixel.
	EXPECT_EQ(Pixels<PF_Pixel8>(frame)[1][2], kBlue);
	EXPECT_EQ(BEE_CheckinItemFrame(&frame), 0);
}

TEST_F(RenderCompTest, TheSecondRequestComesFromTheCache)
{
	Place(Solid(8, 8, 0xFF0000), 0, 0);
	const BEE_RenderOptions o = Options();
	BEE_ItemFrame first = {}, second = {};
	ASSERT_EQ(BEE_RenderCompFrameCheckout(comp, &o, &first), 0);
	ASSERT_EQ(BEE_RenderCompFrameCheckout(comp, &o, &second), 0);
	// Both checkouts share one world, yet each is counted as outstanding. Each check-in therefore
	// drops the count by one and clears that frame's world pointer.
	EXPECT_EQ(first.world, second.world);
	EXPECT_EQ(Outstanding(), 2u);
	EXPECT_EQ(BEE_RenderCompFrameCheckin(&first), 0);
	EXPECT_EQ(BEE_RenderCompFrameCheckin(&second), 0);
	EXPECT_EQ(second.world, nullptr);
	EXPECT_EQ(Outstanding(), 0u);
}

/* In low memory mode the cache holds each item's newest frame; a caller asking to write a fresh
 * frame still gets it alone, and the frame leaves the cache at its check-in. */
TEST_F(RenderCompTest, AWritableFrameInLowMemoryMode)
{
	Place(Solid(8, 8, 0xFF0000), 0, 0);
	ASSERT_EQ(BEE_SetMemoryMode(BEE_MemoryLow), 0);
	const BEE_RenderOptions o = Options();
	BEE_ItemFrame frame = {};
	// The two rounds show that a writable frame can be checked out again after the first one is
	// checked in.
	for (int round = 0; round < 2; ++round) {
		ASSERT_EQ(BEE_CheckoutItemFrame(comp, &o, BEE_FrameWritable, &frame), 0) << messages.LastLogged();
		EXPECT_NE(frame.world, nullptr);
		// The count includes the writable frame itself, so checking it in lowers the count by
		// exactly one.
		const uint32_t out = Outstanding();   /* the cache also holds the solid's newest frame */
		EXPECT_EQ(BEE_CheckinItemFrame(&frame), 0);
		EXPECT_EQ(Outstanding(), out - 1);
	}
	// Normal memory mode is set again before the test ends.
	ASSERT_EQ(BEE_SetMemoryMode(BEE_MemoryNormal), 0);
}

} // namespace
