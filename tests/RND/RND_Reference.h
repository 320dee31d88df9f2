/*
 * RND_Reference.h -- an independent model of the generators, written from their definitions, that
 * the tests compare the library with.
 */
#ifndef RND_REFERENCE_H
#define RND_REFERENCE_H

#include <cstdint>

/* The products and sums below must round exactly as the library's do: no fused multiply-add. */
#pragma GCC optimize("fp-contract=off")

namespace rnd_ref {

struct Generator {
	uint32_t x;

	uint32_t Next()
	{
		x = x * 1664525u + 1013904223u;
		return x;
	}
	double NextDouble(double low, double high)
	{
		return low + (high - low) * (double)Next() * 2.3283064370807974e-10;
	}
};

} // namespace rnd_ref

#endif
