/*
 * BEE_LayerTestSupport.h -- what the layer tests share: a project with a 640 x 480 composition at
 * 30 fps, and layers made in it.
 */
#ifndef BEE_LAYER_TEST_SUPPORT_H
#define BEE_LAYER_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "BEE_Layer.h"
#include "BEE_TestSupport.h"

namespace bee_test {

class LayerTest : public ProjectTest {
protected:
	void SetUp() override
	{
		ProjectTest::SetUp();
		if (HasFatalFailure())
			return;
		comp = Add(BEE_ItemComp, "Comp");
		scale = (**comp).u.comp.frameDuration.scale;
	}

	/* A new layer of kind in comp (last), showing source. */
	BEE_LayerH NewLayer(uint32_t kind, BEE_ItemH source = nullptr, const char *name = nullptr,
	                    BEE_ItemH in = nullptr)
	{
		BEE_LayerH layer = nullptr;
		EXPECT_EQ(BEEp_NewLayer(in ? in : comp, kind, source, name, &layer), 0);
		if (layer) {
			EXPECT_EQ(BEEp_InsertLayer(layer, -1), 0);
		}
		return layer;
	}
	BEE_LayerH NewSolidLayer(const char *name = "Solid")
	{
		return NewLayer(BEE_LayerAV, Add(BEE_ItemSolid, name));
	}

	static std::vector<double> ValueOf(TDB_StreamHandle stream, const T_Time *time = nullptr)
	{
		std::vector<double> values((size_t)(**stream).dimensions);
		const T_Time zero = {0, 1};
		EXPECT_EQ(TDB_GetValueF(stream, time ? time : &zero, 0, values.data(), nullptr), 0);
		return values;
	}
	std::vector<double> StreamValue(BEE_LayerH layer, int32_t type)
	{
		TDB_StreamHandle stream = nullptr;
		EXPECT_EQ(BEE_GetStream(layer, type, &stream), 0);
		if (!stream)
			return {};
		return ValueOf(stream);
	}
	T_Time Seconds(double seconds) const { return {(int32_t)(seconds * scale + (seconds < 0 ? -0.5 : 0.5)), scale}; }

	BEE_ItemH comp = nullptr;
	uint32_t scale = 0;
};

/* Two times are equal as rational numbers. */
inline bool SameTime(const T_Time &a, const T_Time &b)
{
	return (int64_t)a.value * b.scale == (int64_t)b.value * a.scale;
}

} // namespace bee_test

#endif
