/*
 * BEE_GeometryTestSupport.h -- what the geometry tests share: stream values set directly, points
 * through matrices, and matrix comparisons.
 */
#ifndef BEE_GEOMETRY_TEST_SUPPORT_H
#define BEE_GEOMETRY_TEST_SUPPORT_H

#include <cmath>
#include <string>
#include <vector>

#include "BEE_Geometry.h"
#include "BEE_LayerTestSupport.h"

namespace bee_test {

class GeometryTest : public LayerTest {
protected:
	void TearDown() override
	{
		/* the undo entries own copies of streams and layers */
		EXPECT_EQ(BEEp_ResetCommands(), 0);
		LayerTest::TearDown();
	}
	/* The last report's text without the reporter's title. */
	std::string LastReport() const
	{
		const std::string text = messages.LastLogged();
		const size_t colon = text.find(": ");
		return text.rfind("Vantor test", 0) == 0 && colon != std::string::npos ? text.substr(colon + 2) : text;
	}
	TDB_StreamHandle Stream(BEE_LayerH layer, int32_t type)
	{
		TDB_StreamHandle stream = nullptr;
		EXPECT_EQ(BEE_GetStream(layer, type, &stream), 0);
		EXPECT_NE(stream, nullptr) << "stream type " << type;
		return stream;
	}
	/* Sets a constant stream's value (the layer's stream types take doubles; orientation its
	 * custom value). */
	void Set(BEE_LayerH layer, int32_t type, std::vector<double> values)
	{
		TDB_StreamHandle stream = Stream(layer, type);
		if (!stream)
			return;
		values.resize(4);
		if (type == BEE_StreamOrientation) {
			BEE_OrientationValue v = {{values[0], values[1], values[2]}};
			ASSERT_EQ(TDB_InsertKey(stream, nullptr, 0, 1, &v, TDB_InterpLinear, TDB_InterpLinear), 0);
		} else {
			ASSERT_EQ(TDB_InsertKeyF(stream, nullptr, 0, 1, values.data(), TDB_InterpLinear, TDB_InterpLinear),
			          0);
		}
	}
	/* Makes a stream keyed (dropping its value) and adds keys at layer times (seconds). */
	void Keys(BEE_LayerH layer, int32_t type, const std::vector<std::pair<double, std::vector<double>>> &keys)
	{
		TDB_StreamHandle stream = Stream(layer, type);
		if (!stream)
			return;
		ASSERT_EQ(TDB_SetConstant(stream, 0, 0), 0);
		for (auto [seconds, values] : keys) {
			values.resize(4);
			const T_Time t = Seconds(seconds);
			ASSERT_EQ(TDB_InsertKeyF(stream, &t, 0, 0, values.data(), TDB_InterpLinear, TDB_InterpLinear), 0);
		}
	}
	static M_FloatPoint Through(const M_Matrix3 &m, double h, double v)
	{
		M_FloatPoint p = {h, v};
		EXPECT_EQ(M_TransformFloatPoints(&m, 1, &p), 0);
		return p;
	}
	static M_Vector3 Through(const M_Matrix4 &m, double x, double y, double z)
	{
		M_Vector3 p = {x, y, z};
		EXPECT_EQ(M_TransformVector3(&m, &p, &p), 0);
		return p;
	}
	static bool Near(const M_Matrix4 &a, const M_Matrix4 &b, double tolerance = 1e-9)
	{
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				if (std::fabs(a.mat[r][c] - b.mat[r][c]) > tolerance)
					return false;
		return true;
	}
	static bool Near(const M_Matrix3 &a, const M_Matrix3 &b, double tolerance = 1e-9)
	{
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				if (std::fabs(a.mat[r][c] - b.mat[r][c]) > tolerance)
					return false;
		return true;
	}
	M_Matrix3 CompMatrix(BEE_LayerH layer, double seconds = 0)
	{
		M_Matrix3 m;
		const T_Time t = Seconds(seconds);
		EXPECT_EQ(BEE_GetLayerToCompMatrix(layer, &t, &m), 0);
		return m;
	}
	M_Matrix4 WorldMatrix(BEE_LayerH layer, double seconds = 0)
	{
		M_Matrix4 m;
		const T_Time t = Seconds(seconds);
		EXPECT_EQ(BEE_GetLayerToWorldMatrix3D(layer, &t, &m), 0);
		return m;
	}
	/* A 3-D solid layer (100 x 100) with its anchor at its origin. */
	BEE_LayerH New3DLayer()
	{
		BEE_LayerH layer = NewSolidLayer();
		(**layer).switches |= BEE_Switch3D;
		EXPECT_EQ(BEEp_RebuildLayerStreams(layer), 0);
		Set(layer, BEE_StreamAnchor, {0, 0, 0});
		return layer;
	}
};

} // namespace bee_test

#endif
