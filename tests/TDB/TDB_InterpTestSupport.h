/*
 * TDB_InterpTestSupport.h -- what the interpolation tests share: a reference cubic solved by
 * bisection, the spatial block of a key read from the list, and quick setters of a key's ease.
 */
#ifndef TDB_INTERP_TEST_SUPPORT_H
#define TDB_INTERP_TEST_SUPPORT_H

#include <cmath>
#include <cstring>
#include <vector>

#include "TDB_TestSupport.h"

namespace tdb_test {

/* A 2-D cubic (x, y) whose x grows from P0 to P3, evaluated at an abscissa by bisection: a
 * reference independent of the curve package. */
struct RefCubic {
	double x[4], y[4];
	static double At(const double *p, double t)
	{
		const double u = 1.0 - t;
		return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
	}
	double YAt(double xv) const
	{
		double lo = 0.0, hi = 1.0;
		for (int i = 0; i < 200; ++i) {
			const double mid = 0.5 * (lo + hi);
			(At(x, mid) < xv ? lo : hi) = mid;
		}
		return At(y, 0.5 * (lo + hi));
	}
};

/* The ease of a segment as the stream defines it: handles from speed and influence on a Bezier
 * side, a sixth of the chord on a linear side. */
inline RefCubic EaseRef(double dt, double y0, double y1, int32_t outInterp, double outSpeed, double outInfl,
                        int32_t inInterp, double inSpeed, double inInfl)
{
	const double sixth = TDB_AUTO_INFLUENCE;
	RefCubic c{};
	c.x[0] = 0;
	c.y[0] = y0;
	c.x[3] = dt;
	c.y[3] = y1;
	if (outInterp == TDB_InterpBezier) {
		c.x[1] = outInfl * dt;
		c.y[1] = y0 + outSpeed * outInfl * dt;
	} else {
		c.x[1] = dt * sixth;
		c.y[1] = y0 + (y1 - y0) * sixth;
	}
	if (inInterp == TDB_InterpBezier) {
		c.x[2] = dt - inInfl * dt;
		c.y[2] = y1 - inSpeed * inInfl * dt;
	} else {
		c.x[2] = dt - dt * sixth;
		c.y[2] = y1 - (y1 - y0) * sixth;
	}
	return c;
}

/* A copy of key index's spatial block. */
inline TDB_SpatialBlock SpatialBlock(TDB_StreamHandle stream, int32_t index)
{
	LIST_Handle keys = (**stream).keys;
	std::vector<char> item((size_t)(**keys).itemSize);
	EXPECT_EQ(LIST_GetItem(keys, index, item.data()), 0);
	TDB_SpatialBlock block;
	std::memcpy(&block, item.data() + sizeof(TDB_KeyHead), sizeof block);
	return block;
}

/* Makes key index an explicit Bezier ease: the same speed and influence on both sides of every
 * dimension (one per side in a spatial stream). */
inline void SetEase(TDB_StreamHandle stream, int32_t index, double inSpeed, double inInfl, double outSpeed,
                    double outInfl)
{
	const bool spatial = ((**stream).flags & TDB_StreamSpatial) != 0;
	const size_t n = spatial ? 1 : (size_t)(**stream).dimensions;
	const std::vector<double> is(n, inSpeed), ii(n, inInfl), os(n, outSpeed), oi(n, outInfl);
	EXPECT_EQ(TDB_SetKeyVelocityF(stream, index, is.data(), os.data()), 0);
	EXPECT_EQ(TDB_SetKeyInfluence(stream, index, ii.data(), oi.data()), 0);
}

} // namespace tdb_test

#endif
