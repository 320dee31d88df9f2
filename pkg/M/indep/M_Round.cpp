#include "M.h"

#include <cmath>

double M_RoundDouble(double x)
{
	return std::floor(x + 0.5);
}

int64_t M_RoundToNearestMult(int32_t x, int32_t m)
{
	const int64_t step = m < 0 ? -(int64_t)m : (int64_t)m;
	if (step == 0)
		return x;
	/* Round the magnitude half up, then restore the sign: halves go away from zero. */
	const int64_t magnitude = (x < 0 ? -(int64_t)x : (int64_t)x) + step / 2;
	const int64_t rounded = magnitude - magnitude % step;
	return x < 0 ? -rounded : rounded;
}
