#include "RND.h"

#include <bit>
#include <cstring>

#include "RND/indep/RNDp_Core.h"
#include "STR.h"
#include "U.h"

RNDP_NO_CONTRACTION

namespace {

/* The raw value of generator bits x: the top bits the state's mask selects, brought down. The shift
 * is kept within the word even in a damaged state. */
uint32_t RawValue(const RND_LongState &state, uint32_t x)
{
	return (x & state.mask) >> (state.shift & 31u);
}

} // namespace

ErrCode RNDp_Refuse(int32_t site, int32_t messageIndex)
{
	U_ReportFailedVerification(VT_LOC(VT_PkgRND, site), 0, nullptr, STRp_Lookup(&RNDp_G_STRs, messageIndex));
	return VT_ErrBadParam;
}

ErrCode RNDp_CheckCall(const void *state, int32_t count, void *values, size_t valueSize)
{
	int32_t problem = -1;
	if (state == nullptr || (values == nullptr && count > 0))
		problem = RNDp_StrNullArgument;
	else if (count < 0)
		problem = RNDp_StrNegativeCount;
	if (problem < 0) [[likely]]
		return VT_ErrNone;
	if (values != nullptr && count > 0)
		std::memset(values, 0, (size_t)count * valueSize);
	return RNDp_Refuse(RNDp_SiteArguments, problem);
}

double RNDp_NextDouble(RND_FloatState &state, double low, double high)
{
	const double u = (double)RNDp_NextBits(state);
	return low + (high - low) * u * RNDp_UnitFactor;
}

ErrCode RND_InitLongState(uint32_t seed, uint32_t maximum, RND_LongState *state)
{
	if (state == nullptr)
		return RNDp_Refuse(RNDp_SiteArguments, RNDp_StrNullArgument);
	/* b is the bit length of maximum: the mask is b ones at the top of the word. Maximum 0 asks for
	 * the single value 0: no bits, mask 0. */
	const uint32_t shift = maximum == 0 ? 0 : (uint32_t)std::countl_zero(maximum);
	const uint32_t mask = maximum == 0 ? 0 : 0xFFFFFFFFu << shift;
	state->reserved = 0;
	state->current = seed;
	state->mask = mask;
	state->shift = shift;
	return VT_ErrNone;
}

ErrCode RND_GetNextRandomMaskedLongs(RND_LongState *state, int32_t count, uint32_t *values)
{
	if (const ErrCode err = RNDp_CheckCall(state, count, values, sizeof *values))
		return err;
	const RND_LongState start = *state;
	uint32_t x = start.current;
	for (int32_t i = 0; i < count; ++i) {
		x = RNDp_Step(x);
		values[i] = RawValue(start, x);
	}
	state->current = x;
	return VT_ErrNone;
}

ErrCode RND_GetNextRandomLongs(RND_LongState *state, int32_t low, int32_t high, int32_t count,
                               int32_t *values)
{
	if (const ErrCode err = RNDp_CheckCall(state, count, values, sizeof *values))
		return err;
	if (high < low) {
		if (count > 0)
			std::memset(values, 0, (size_t)count * sizeof *values);
		return RNDp_Refuse(RNDp_SiteArguments, RNDp_StrEmptyRange);
	}
	/* Up to 2^32 values: the range and the sum are taken in 64 bits. */
	const uint64_t range = (uint64_t)((int64_t)high - (int64_t)low + 1);
	const RND_LongState start = *state;
	uint32_t x = start.current;
	for (int32_t i = 0; i < count; ++i) {
		x = RNDp_Step(x);
		values[i] = (int32_t)((int64_t)low + (int64_t)(RawValue(start, x) % range));
	}
	state->current = x;
	return VT_ErrNone;
}

ErrCode RND_InitFloatState(uint32_t seed, RND_FloatState *state)
{
	return RND_InitLongState(seed, 0xFFFFFFFFu, state);
}

ErrCode RND_GetNextRandomFloats(RND_FloatState *state, double low, double high, int32_t count, double *values)
{
	if (const ErrCode err = RNDp_CheckCall(state, count, values, sizeof *values))
		return err;
	for (int32_t i = 0; i < count; ++i)
		values[i] = RNDp_NextDouble(*state, low, high);
	return VT_ErrNone;
}
