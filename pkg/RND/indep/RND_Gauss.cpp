/*
 * Makes normally distributed doubles by the polar method. Pairs of uniform draws in [-1, 1] are
 * repeated until they fall inside the unit circle and off its centre; then both are scaled by
 * sqrt(-2 ln s / s). One result is returned and the other is kept in the state for the next value,
 * even across calls. The loop works on a local copy and writes it back at the end.
 */
#include "RND.h"

#include <cmath>
#include <cstddef>

#include "RND/indep/RNDp_Core.h"

RNDP_NO_CONTRACTION

static_assert(sizeof(RND_LongState) == 16);
static_assert(offsetof(RND_GaussianState, factor) == 16 && offsetof(RND_GaussianState, hasSpare) == 24 &&
              offsetof(RND_GaussianState, uniform) == 28 && sizeof(RND_GaussianState) == 44);

ErrCode RND_InitGaussianState(uint32_t seed, RND_GaussianState *state)
{
	if (state == nullptr)
		return RNDp_Refuse(RNDp_SiteArguments, RNDp_StrNullArgument);
	state->pair[0] = 0.0;
	state->pair[1] = 0.0;
	state->factor = 0.0;
	state->hasSpare = 0;
	return RND_InitFloatState(seed, &state->uniform);
}

ErrCode RND_GetNextGaussianFloats(RND_GaussianState *state, int32_t count, double *values)
{
	if (const ErrCode err = RNDp_CheckCall(state, count, values, sizeof *values))
		return err;
	RND_GaussianState g = *state;
	for (int32_t i = 0; i < count; ++i) {
		if (g.hasSpare) {
			values[i] = g.pair[1] * g.factor;
			g.hasSpare = 0;
			continue;
		}
		double u, v, s;
		do {
			u = RNDp_NextDouble(g.uniform, -1.0, 1.0);
			v = RNDp_NextDouble(g.uniform, -1.0, 1.0);
			s = u * u + v * v;
		} while (s >= 1.0 || s == 0.0);
		g.pair[0] = u;
		g.pair[1] = v;
		g.factor = std::sqrt(-2.0 * RNDp_Log(s) / s);
		g.hasSpare = 1;
		values[i] = u * g.factor;
	}
	*state = g;
	return VT_ErrNone;
}
