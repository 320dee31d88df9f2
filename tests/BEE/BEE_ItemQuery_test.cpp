/*
 * Checks the item queries on a project built by ProjectTest: type names, dimensions, durations and
 * current times, pixel aspect, info records, comments, names, down-sampling, frame rates and
 * composition settings. Each test adds items with Add and sets record fields straight through the
 * handle. It then compares each query's result code and outputs with expected values, and reads
 * what was logged or shown through messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "BEE_ItemFakes.h"
#include "BEE_TestSupport.h"

namespace {

using bee_test::ProjectTest;

TEST_F(ProjectTest, TypeNames)
{
	// Kinds 1 to 7 map to these names in order, and kinds 2 and 3 share the defunct name.
	const char *expected[] = {"Folder", "Defunct Type", "Defunct Type", "Composition",
	                          "Rendering Movie", "Solid", "Footage"};
	for (int32_t kind = 1; kind <= 7; ++kind) {
		const char *name = nullptr;
		EXPECT_EQ(BEE_GetTypeName(kind, &name), 0);
		EXPECT_STREQ(name, expected[kind - 1]);
	}
	// Out-of-range kinds fail with VT_ErrGeneric and still clear the name to an empty string, so a
	// caller never keeps the stale "x".
	for (int32_t kind : {0, 8, -1}) {
		const char *name = "x";
		EXPECT_EQ(BEE_GetTypeName(kind, &name), VT_ErrGeneric);
		EXPECT_STREQ(name, "");
	}
	// Only the last refusal, for kind -1, is checked in the log. It is logged at error severity,
	// not as fatal damage.
	EXPECT_NE(messages.LastLogged().find("strange situation [item type./-1]."), std::string::npos)
		<< messages.LastLogged();
	EXPECT_EQ(messages.logged.back().severity, U_SevError);
}

TEST_F(ProjectTest, PerKindAnswers)
{
	// Footage answers are read through the fake footage installed here and attached to the item
	// below.
	bee_test::InstallFakeFootage();
	BEE_ItemH folder = Add(BEE_ItemFolder, "F");
	BEE_ItemH comp = Add(BEE_ItemComp, "C");
	BEE_ItemH solid = Add(BEE_ItemSolid, "S");
	BEE_ItemH footage = Add(BEE_ItemFootage, "M");
	(**comp).u.comp.width = 720;
	(**comp).u.comp.height = 486;
	(**comp).u.comp.pixelAspect = {10, 11};
	(**comp).u.comp.duration = {300, 30};
	(**comp).u.comp.currentTime = {1, 3};
	(**solid).u.solid.width = 50;
	(**solid).u.solid.height = 60;
	// The footage's size, duration and aspect live in the attached fake, not in the item record.
	bee_test::FakeFootage fake = {};
	fake.desc.width = 1920;
	fake.desc.height = 1080;
	fake.desc.duration = {1001, 24000};
	fake.aspect = {4, 3};
	bee_test::AttachFootage(footage, fake);
	(**footage).u.footage.currentTime = {2, 1};

	// Ticks run 600 per second. The composition's 300/30 s = 10 s gives 6000 and its current time
	// 1/3 s gives 200. The footage's 1001/24000 s gives 25.025, checked as 25, and its 2 s gives
	// 1200.
	struct Case {
		BEE_ItemH item;
		int32_t width, height;
		T_Time duration;
		int32_t durationTicks;
		int32_t timeTicks;
		M_Ratio aspect;
	};
	// A folder answers zero sizes, a zero duration in scale 600 and a 0/0 aspect. A solid with no
	// users answers 1/1.
	const Case cases[] = {
		{folder, 0, 0, {0, 600}, 0, 0, {0, 0}},
		{comp, 720, 486, {300, 30}, 6000, 200, {10, 11}},
		{solid, 50, 60, {0, 600}, 0, 0, {1, 1}},
		{footage, 1920, 1080, {1001, 24000}, 25, 1200, {4, 3}},
	};
	for (const Case &c : cases) {
		const std::string name = Name(c.item);
		int32_t w = -1, h = -1, ticks = -1;
		T_Time t = {};
		M_Ratio aspect = {};
		EXPECT_EQ(BEE_GetItemDimensions(c.item, &w, &h), 0) << name;
		EXPECT_EQ(w, c.width) << name;
		EXPECT_EQ(h, c.height) << name;
		EXPECT_EQ(BEE_GetItemDuration(c.item, &t, &ticks), 0) << name;
		EXPECT_EQ(t.value, c.duration.value) << name;
		EXPECT_EQ(t.scale, c.duration.scale) << name;
		EXPECT_EQ(ticks, c.durationTicks) << name;
		// The time output may be null when only the ticks are wanted.
		EXPECT_EQ(BEE_GetItemCurrentTime(c.item, nullptr, &ticks), 0) << name;
		EXPECT_EQ(ticks, c.timeTicks) << name;
		EXPECT_EQ(BEE_GetItemHSF(c.item, &aspect), 0) << name;
		EXPECT_EQ(aspect.value, c.aspect.value) << name;
		EXPECT_EQ(aspect.scale, c.aspect.scale) << name;
	}
	// None of these queries shows a message to the user.
	EXPECT_EQ(messages.shown.size(), 0u);
}

TEST_F(ProjectTest, SolidsHaveThePixelsOfTheirLayersComposition)
{
	bee_test::InstallFakeLayers();
	bee_test::FakeLayers layers;
	BEE_ItemH comp = Add(BEE_ItemComp, "C");
	(**comp).u.comp.pixelAspect = {9, 10};
	BEE_ItemH solid = Add(BEE_ItemSolid, "S");
	BEE_LayerH layer = layers.Add(nullptr, "S", solid);
	// The fake layer is tied to the composition by hand and entered in the solid's users list.
	// That list is what numUsers counts and where the solid finds the composition whose 9/10
	// aspect it reports.
	bee_test::FakeLayers::Rec(layer).comp = comp;
	ASSERT_EQ(LIST_Insert(&layer, -1, (**solid).users), 0);
	M_Ratio aspect = {};
	EXPECT_EQ(BEE_GetItemHSF(solid, &aspect), 0);
	EXPECT_EQ(aspect.value, 9);
	EXPECT_EQ(aspect.scale, 10u);
	BEE_ItemInfo info;
	EXPECT_EQ(BEE_GetItemInfo(solid, &info), 0);
	EXPECT_EQ(info.numUsers, 1);
	// The user entry is removed again, so the solid ends with an empty users list.
	ASSERT_EQ(LIST_Remove(0, (**solid).users, nullptr, nullptr), 0);
}

TEST_F(ProjectTest, KindsWithoutAnAnswerAreInconsistencies)
{
	// A render item has no dimensions or duration. Each query fails with VT_ErrGeneric and zeroes
	// its outputs.
	BEE_ItemH render = Add(BEE_ItemRender, "R");
	int32_t w = 5, h = 5, ticks = 5;
	EXPECT_EQ(BEE_GetItemDimensions(render, &w, &h), VT_ErrGeneric);
	EXPECT_EQ(w, 0);
	EXPECT_EQ(BEE_GetItemDuration(render, nullptr, &ticks), VT_ErrGeneric);
	EXPECT_EQ(ticks, 0);
	EXPECT_NE(messages.LastLogged().find("strange situation [render item/5]."), std::string::npos)
		<< messages.LastLogged();
	BEE_CompSettings settings;
	// GetCompSettings refuses a non-composition and clears settings.item to null.
	EXPECT_EQ(BEE_GetCompSettings(render, &settings), VT_ErrGeneric);
	EXPECT_EQ(settings.item, nullptr);
}

TEST_F(ProjectTest, DamagedItemsAreReportedWithTheOperationsLocation)
{
	// Every call below gets either this handle, which fails the magic check, or null, and returns
	// VT_ErrInternalDamaged.
	bee_test::WrongMagic bad;
	char name[BEE_NAME_SIZE] = "junk";
	int32_t w = 1, h = 1;
	BEE_ItemInfo info;
	// Filling info with 0xAB shows that the failed call clears the record, so kind must read 0.
	std::memset(&info, 0xAB, sizeof info);
	EXPECT_EQ(BEE_GetItemName(bad, name), VT_ErrInternalDamaged);
	EXPECT_STREQ(name, "");
	EXPECT_EQ(BEE_GetItemDimensions(nullptr, &w, &h), VT_ErrInternalDamaged);
	EXPECT_EQ(BEE_GetItemInfo(bad, &info), VT_ErrInternalDamaged);
	EXPECT_EQ(info.kind, 0);
	EXPECT_EQ(BEE_TouchItem(bad, 0, nullptr, nullptr), VT_ErrInternalDamaged);
	// There is one fatal log per call. The upper 16 bits of loc name the BEE package, and the
	// whole loc differs between operations.
	ASSERT_EQ(messages.logged.size(), 4u);
	for (const auto &logged : messages.logged) {
		EXPECT_EQ(logged.severity, U_SevFatal);
		EXPECT_EQ(logged.loc >> 16, VT_PkgBEE);
		EXPECT_NE(logged.text.find("damaged item."), std::string::npos);
	}
	EXPECT_NE(messages.logged[0].loc, messages.logged[1].loc) << "each operation has its number";
}

TEST_F(ProjectTest, InfoRecord)
{
	// Add gives the composition a width of 640 and a rate of 30 in 16.16 fixed point (30 << 16),
	// which the record repeats.
	BEE_ItemH comp = Add(BEE_ItemComp, "Main");
	(**comp).u.comp.dsf = BEE_MAKE_DSF(2, 3);
	(**comp).flags = 0x4;
	// BEE_MAKE_DSF(2, 3) divides the width by 2 and the height by 3, so 640 / 2 = 320.
	BEE_ItemInfo info;
	ASSERT_EQ(BEE_GetItemInfo(comp, &info), 0);
	EXPECT_EQ(info.kind, BEE_ItemComp);
	EXPECT_STREQ(info.name, "Main");
	EXPECT_STREQ(info.typeName, "Composition");
	EXPECT_EQ(info.width, 640);
	EXPECT_EQ(info.dsWidth, 320);
	EXPECT_EQ(info.dsHeight, 160);
	EXPECT_EQ(info.frameRate, 30 << 16);
	EXPECT_EQ(info.flags, 0x4u) << "a composition with a duration is no still";

	// A folder has no duration, so GetItemInfo adds BEE_ItemFlagStill to its flags, and it has no
	// down-sampled size.
	BEE_ItemH folder = Add(BEE_ItemFolder, "F");
	ASSERT_EQ(BEE_GetItemInfo(folder, &info), 0);
	EXPECT_EQ(info.flags, (uint32_t)BEE_ItemFlagStill) << "no duration";
	EXPECT_EQ(info.dsWidth, 0);
}

TEST_F(ProjectTest, CommentsAndNames)
{
	// Names longer than the record holds are cut; 31 characters survive here.
	BEE_ItemH item = Add(BEE_ItemSolid, "A name that is far too long for an item record");
	EXPECT_EQ(Name(item), "A name that is far too long for");
	// An 8-byte buffer holds at most 7 characters plus the terminator.
	char text[8] = "junk";
	int32_t length = -1;
	EXPECT_EQ(BEE_GetItemComment(item, sizeof text, text), 0);
	EXPECT_STREQ(text, "");
	EXPECT_EQ(BEE_GetItemCommentLength(item, &length), 0);
	EXPECT_EQ(length, 0);
	// After a 16-character comment is set, reading into 8 bytes gives "a longe", while the length
	// query reports the full 16.
	ASSERT_EQ(BEEp_SetItemComment(item, "a longer comment"), 0);
	EXPECT_EQ(BEE_GetItemComment(item, sizeof text, text), 0);
	EXPECT_STREQ(text, "a longe");
	EXPECT_EQ(BEE_GetItemCommentLength(item, &length), 0);
	EXPECT_EQ(length, 16);
	// A zero buffer size is refused with VT_ErrBadParam.
	EXPECT_EQ(BEE_GetItemComment(item, 0, text), VT_ErrBadParam);
	// Setting an empty comment frees it, leaving a null handle rather than an empty string.
	ASSERT_EQ(BEEp_SetItemComment(item, ""), 0);
	EXPECT_EQ(bee_test::Val((**item).comment), nullptr);
	char path[16] = "junk";
	// An item directly under the root has an empty path.
	EXPECT_EQ(BEE_GetItemPath(item, sizeof path, path), 0);
	EXPECT_STREQ(path, "");
}

TEST_F(ProjectTest, DownsampledDimensions)
{
	struct Case {
		int32_t size;
		int32_t factor;
		int32_t expected;
	};
	// The width is divided by the first factor, rounding up when inexact: 720 / 7 = 102.86 gives
	// 103 and 1 / 4 gives 1, while 0 stays 0. The height 10 / 2 is always 5.
	const Case cases[] = {{720, 3, 240}, {720, 7, 103}, {0, 3, 0}, {1, 4, 1}, {720, 1, 720}};
	for (const Case &c : cases) {
		int32_t w = -1, h = -1;
		EXPECT_EQ(BEE_AdjustForDSF(c.size, 10, BEE_MAKE_DSF(c.factor, 2), &w, &h), 0);
		EXPECT_EQ(w, c.expected) << c.size << " / " << c.factor;
		EXPECT_EQ(h, 5);
	}
	int32_t w = 1, h = 1;
	// A factor of 0 is refused with VT_ErrBadParam and zeroes the width.
	EXPECT_EQ(BEE_AdjustForDSF(10, 10, BEE_MAKE_DSF(0, 1), &w, &h), VT_ErrBadParam);
	EXPECT_EQ(w, 0);

	BEE_ItemH comp = Add(BEE_ItemComp, "C");
	(**comp).u.comp.width = 720;
	(**comp).u.comp.height = 480;
	(**comp).u.comp.dsf = BEE_MAKE_DSF(2, 2);
	// These option factors replace the composition's own 2/2. A third of 720 × 480 is 240 × 160,
	// which is also written to rect's right and bottom.
	const BEE_DSFOptions third = {BEE_MAKE_DSF(3, 3)};
	const BEE_DSFOptions half = {BEE_MAKE_DSF(3, 0)};
	BEE_Rect rect = {};
	EXPECT_EQ(BEE_GetCompDimensionsDSF(comp, &third, &w, &h, &rect), 0);
	EXPECT_EQ(w, 240);
	EXPECT_EQ(h, 160);
	EXPECT_EQ(rect.bottom, 160);
	EXPECT_EQ(rect.right, 240);
	EXPECT_EQ(BEE_GetCompDimensionsDSF(comp, &half, &w, &h, nullptr), 0);
	EXPECT_EQ(w, 360) << "a factor of 0 in either half: the composition's own";
	(**comp).u.comp.flags |= BEE_CompFlagOwnDSF;
	// With BEE_CompFlagOwnDSF set the options are ignored, and the composition's factor of 2
	// applies again.
	EXPECT_EQ(BEE_GetCompDimensionsDSF(comp, &third, &w, &h, nullptr), 0);
	EXPECT_EQ(w, 360);
}

TEST_F(ProjectTest, FrameDurationScaleRange)
{
	struct Case {
		M_Fixed rate;
		int32_t value;
		uint32_t scale;
	};
	// Each case is the fraction 65536 / rate, with value and scale scaled together by a power of
	// two, as the inline notes trace.
	const Case cases[] = {
		{30 << 16, 128, 3840},               /* 1/30: doubled seven times */
		{240001, 16384, 60000},              /* 65536/240001: halved twice */
		{1964114, 100, 2997},                /* 29.97: 100/2997, already in range */
		{65536 * 2000, 1, 2000},
	};
	for (const Case &c : cases) {
		T_Time d = {};
		ASSERT_EQ(BEEp_FrameDurationForRate(c.rate, &d), 0) << c.rate;
		EXPECT_EQ(d.value, c.value) << c.rate;
		EXPECT_EQ(d.scale, c.scale) << c.rate;
	}
	T_Time d = {};
	// A zero rate is refused, and the duration's scale is left at 0.
	EXPECT_EQ(BEEp_FrameDurationForRate(0, &d), VT_ErrBadParam);
	EXPECT_EQ(d.scale, 0u);
}

TEST_F(ProjectTest, AFrameRateWithANewScaleConvertsTheLayers)
{
	bee_test::InstallFakeLayers();
	bee_test::FakeLayers layers;
	BEE_ItemH comp = Add(BEE_ItemComp, "C");
	BEE_LayerH layer = layers.Add(comp, "L");
	// 25 fps gives 1/25, doubled seven times to 128/3200, and the layer is converted to the new
	// scale 3200.
	ASSERT_EQ(BEEp_SetCompFrameRate(comp, 25 << 16), 0);
	EXPECT_EQ(bee_test::FakeLayers::Rec(layer).convertedTo, 3200u);
	EXPECT_EQ(bee_test::Val((**comp).u.comp.frameRate), 25 << 16);
	EXPECT_EQ(bee_test::Val((**comp).u.comp.frameDuration.value), 128);
	bee_test::FakeLayers::Rec(layer).convertedTo = 0;
	// Setting the same rate again keeps the scale, so convertedTo stays at the 0 it was reset to.
	ASSERT_EQ(BEEp_SetCompFrameRate(comp, 25 << 16), 0);
	EXPECT_EQ(bee_test::FakeLayers::Rec(layer).convertedTo, 0u) << "same scale: nothing converted";
	// A negative rate is refused, and the rate stays 25.
	EXPECT_EQ(BEEp_SetCompFrameRate(comp, -1), VT_ErrBadParam);
	EXPECT_EQ(bee_test::Val((**comp).u.comp.frameRate), 25 << 16);

	BEE_CompSettings settings;
	// The record carries the item, its name and rate, plus values such as width 640 and a shutter
	// angle of 1/2.
	ASSERT_EQ(BEE_GetCompSettings(comp, &settings), 0);
	EXPECT_EQ(settings.item, comp);
	EXPECT_STREQ(settings.name, "C");
	EXPECT_EQ(settings.frameRate, 25 << 16);
	EXPECT_EQ(settings.width, 640);
	EXPECT_EQ(settings.shutterAngle.value, 1);
	EXPECT_EQ(settings.shutterAngle.scale, 2u);
}

} // namespace
