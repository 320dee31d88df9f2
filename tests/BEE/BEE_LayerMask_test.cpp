/*
 * Masks as data: default names, their four streams and defaults, the 127-mask limit, removal,
 * copies of keyed shapes, and damaged masks.
 */
#include "BEE_LayerTestSupport.h"

using namespace bee_test;

namespace {

class LayerMaskTest : public LayerTest {
protected:
	// Each test gets a fresh solid layer. If the base set-up failed fatally, the test stops before
	// creating it.
	void SetUp() override
	{
		LayerTest::SetUp();
		if (HasFatalFailure())
			return;
		layer = NewSolidLayer();
	}
	// Inserting at index -1 appends the mask at the end. That is why masks get "Mask 1" and "Mask
	// 2" in the order they are added.
	BEE_MaskH AddMask(const char *name = nullptr)
	{
		BEE_MaskH mask = nullptr;
		EXPECT_EQ(BEEp_NewMask(layer, name, &mask), 0);
		EXPECT_EQ(BEEp_InsertMask(layer, -1, mask), 0);
		return mask;
	}
	int32_t Count()
	{
		int32_t count = -1;
		EXPECT_EQ(BEE_GetNumMasks(layer, &count), 0);
		return count;
	}
	/* A keyed shape stream: a rectangle at 0 s and an oval at 1 s. */
	void KeyShapes(BEE_MaskH mask)
	{
		// Keys a rectangle at 0 s and an oval at 1 s into the mask's shape stream. The local shape
		// is disposed after each insert.
		for (int32_t i = 0; i < 2; ++i) {
			OM_ShapeHandle shape = nullptr;
			ASSERT_EQ(OM_NewShape(i == 0 ? OM_ShapeRect : OM_ShapeOval, nullptr, &shape), 0);
			const T_Time at = Seconds(i);
			ASSERT_EQ(OM_InsertKeyShape((**mask).shape, &at, 0, shape), 0);
			OM_DisposeShape(shape);
		}
	}

	BEE_LayerH layer = nullptr;
};

TEST_F(LayerMaskTest, NamesStreamsAndDefaults)
{
	BEE_MaskH first = AddMask();
	BEE_MaskH second = AddMask();
	BEE_MaskH named = AddMask("Eyes");
	// An unnamed mask is numbered by its position among the layer's masks, and a given name is
	// kept as it is.
	EXPECT_STREQ((**first).name, "Mask 1");
	EXPECT_STREQ((**second).name, "Mask 2");
	EXPECT_STREQ((**named).name, "Eyes");
	EXPECT_NE((**first).id, (**second).id);
	EXPECT_EQ(Count(), 3);

	const struct {
		int32_t part;
		const char *name;
		double value;
	} parts[] = {
		{BEE_MaskPartFeather, "Mask Feather", 0},
		{BEE_MaskPartOpacity, "Mask Opacity", 100},
		{BEE_MaskPartExpansion, "Mask Expansion", 0},
	};
	for (const auto &p : parts) {
		// The mask index inside BEE_MASK_STREAM counts from 0. Index 1 therefore names the second
		// mask, as the opacity handle check below confirms.
		const int32_t type = BEE_MASK_STREAM(1, p.part);
		EXPECT_EQ(StreamValue(layer, type), (std::vector<double>{p.value})) << p.name;
		const char *name = nullptr;
		ASSERT_EQ(BEE_GetStreamName(layer, type, &name), 0);
		EXPECT_STREQ(name, p.name);
		double defaults[4];
		int32_t dimensions = 0;
		ASSERT_EQ(BEE_GetDefaultFixedStreamFPV(layer, type, defaults, &dimensions), 0);
		EXPECT_EQ(dimensions, 1);
		EXPECT_EQ(defaults[0], p.value);
	}
	TDB_StreamHandle stream = nullptr;
	ASSERT_EQ(BEE_GetStream(layer, BEE_MASK_STREAM(1, BEE_MaskPartShape), &stream), 0);
	EXPECT_EQ(stream, (**(**second).shape).progress);
	ASSERT_EQ(BEE_GetStream(layer, BEE_MASK_STREAM(1, BEE_MaskPartOpacity), &stream), 0);
	EXPECT_EQ(stream, (**second).opacity);
	// With three masks, index 3 is past the end. It still succeeds, but it yields a null stream.
	ASSERT_EQ(BEE_GetStream(layer, BEE_MASK_STREAM(3, BEE_MaskPartOpacity), &stream), 0);
	EXPECT_EQ(stream, nullptr) << "no fourth mask";
	OM_StreamHandle shape = nullptr;
	// BEE_GetMaskShapeStream also counts from 0, so index 2 is the named third mask.
	ASSERT_EQ(BEE_GetMaskShapeStream(layer, 2, &shape), 0);
	EXPECT_EQ(shape, (**named).shape);
	ASSERT_EQ(BEE_GetMaskShapeStream(layer, 3, &shape), 0);
	EXPECT_EQ(shape, nullptr);

	int32_t modified = -1;
	// A new mask's shape stream is unmodified. Keying two shapes into it marks it as modified.
	ASSERT_EQ(BEE_IsStreamModified(layer, BEE_MASK_STREAM(0, BEE_MaskPartShape), &modified), 0);
	EXPECT_EQ(modified, 0);
	KeyShapes(first);
	ASSERT_EQ(BEE_IsStreamModified(layer, BEE_MASK_STREAM(0, BEE_MaskPartShape), &modified), 0);
	EXPECT_EQ(modified, 1);
}

TEST_F(LayerMaskTest, AtMost127Masks)
{
	// Fills the layer up to BEE_MAX_MASKS, the limit the logged message gives as 127.
	for (int32_t i = 0; i < BEE_MAX_MASKS; ++i)
		AddMask("m");
	BEE_MaskH extra = nullptr;
	ASSERT_EQ(BEEp_NewMask(layer, "extra", &extra), 0);
	messages.Clear();
	// Even at index 0 the extra mask is refused and the count stays unchanged. Since it never
	// joined the layer, the test disposes of it itself.
	EXPECT_EQ(BEEp_InsertMask(layer, 0, extra), VT_ErrBadParam);
	EXPECT_NE(messages.LastLogged().find("can't apply more than 127 masks to one layer."), std::string::npos) << messages.LastLogged();
	EXPECT_EQ(Count(), BEE_MAX_MASKS);
	ASSERT_EQ(BEEp_DisposeMask(extra), 0);
}

TEST_F(LayerMaskTest, RemoveInsertAndBadIndices)
{
	BEE_MaskH a = AddMask("A");
	BEE_MaskH b = AddMask("B");
	BEE_MaskH removed = nullptr;
	// With two masks only indices 0 and 1 are valid, so both 2 and -1 are rejected.
	EXPECT_EQ(BEEp_RemoveMask(layer, 2, &removed), VT_ErrBadParam);
	EXPECT_EQ(BEEp_RemoveMask(layer, -1, &removed), VT_ErrBadParam);
	ASSERT_EQ(BEEp_RemoveMask(layer, 0, &removed), 0);
	EXPECT_EQ(removed, a);
	// After the removal only b remains. Index 5 is past the end, and b cannot be inserted twice.
	EXPECT_EQ(BEEp_InsertMask(layer, 5, a), VT_ErrBadParam);
	EXPECT_EQ(BEEp_InsertMask(layer, 0, b), VT_ErrBadParam) << "already there";
	// Index 1 equals the current count, so a goes in after b. A later lookup at index 2 returns
	// null without an error.
	ASSERT_EQ(BEEp_InsertMask(layer, 1, a), 0);
	BEE_MaskH at = nullptr;
	ASSERT_EQ(BEE_GetIndMask(layer, 1, &at), 0);
	EXPECT_EQ(at, a);
	ASSERT_EQ(BEE_GetIndMask(layer, 2, &at), 0);
	EXPECT_EQ(at, nullptr);
}

TEST_F(LayerMaskTest, CopiesOfKeyedShapes)
{
	BEE_MaskH mask = AddMask();
	KeyShapes(mask);
	(**mask).flags = BEE_MaskInverted;
	BEE_MaskH copy = nullptr;
	// The copy gets a fresh id but keeps the inverted flag, and it has a shape stream of its own.
	ASSERT_EQ(BEEp_DuplicateMask(mask, &copy), 0);
	EXPECT_NE((**copy).id, (**mask).id);
	EXPECT_EQ((**copy).flags, (uint32_t)BEE_MaskInverted);
	ASSERT_NE((**copy).shape, (**mask).shape);
	OM_ShapeInfo info = {};
	const T_Time one = Seconds(1);
	// At 1 s the copy reads the oval key and holds both keys. Disposing of the copy leaves the
	// original's two keys in place.
	ASSERT_EQ(OM_GetShapeInfo((**copy).shape, &one, 0, &info), 0);
	EXPECT_EQ(info.keyCount, 2);
	EXPECT_EQ(info.type, OM_ShapeOval);
	ASSERT_EQ(BEEp_DisposeMask(copy), 0);
	ASSERT_EQ(OM_GetShapeInfo((**mask).shape, &one, 0, &info), 0);
	EXPECT_EQ(info.keyCount, 2);
}

TEST_F(LayerMaskTest, DamagedMasks)
{
	// A zero-filled handle of mask size is rejected as a damaged mask. The layer's count stays 0,
	// and the test frees the handle itself.
	BEE_MaskH fake = reinterpret_cast<BEE_MaskH>(NewHandleClear(sizeof(BEE_Mask)));
	messages.Clear();
	EXPECT_EQ(BEEp_InsertMask(layer, -1, fake), VT_ErrInternalDamaged);
	EXPECT_NE(messages.LastLogged().find("damaged mask."), std::string::npos) << messages.LastLogged();
	BEE_MaskH copy = nullptr;
	EXPECT_EQ(BEEp_DuplicateMask(fake, &copy), VT_ErrInternalDamaged);
	EXPECT_EQ(BEEp_DisposeMask(nullptr), VT_ErrInternalDamaged);
	EXPECT_EQ(Count(), 0);
	DisposeHandle(reinterpret_cast<Handle>(fake));
}

} // namespace
