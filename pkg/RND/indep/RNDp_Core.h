/*
 * RNDp_Core.h -- what the sources of RND share (private to the library): the generator step, the
 * uniform double, a natural logarithm that gives the same bits everywhere, message indices and
 * report sites.
 */
#ifndef RNDP_CORE_H
#define RNDP_CORE_H

#include <cfloat>

#include "RND.h"

/* The sequences are stored in projects and must come out bit for bit the same in every build:
 * doubles are evaluated in double precision (SSE2, never the x87's extended registers), without
 * -ffast-math, and each source that computes them turns off the fusing of a multiply and an add
 * into one instruction (see RNDP_NO_CONTRACTION), which would round once instead of twice. */
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not be carried out in extended precision");
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "RND needs SSE2 double arithmetic; the x87 rounds differently"
#endif
#if defined(__FAST_MATH__)
#error "RND needs IEEE double arithmetic; do not build it with -ffast-math"
#endif
#define RNDP_NO_CONTRACTION _Pragma("GCC optimize(\"fp-contract=off\")")

/* Indices into RNDp_G_STRtab. */
enum {
	RNDp_StrBandLimitedName = 0, /* allocation name of a band-limited state */
	RNDp_StrBadConfidence,
	RNDp_StrBadLength,
	RNDp_StrDamagedBandLimited,
	RNDp_StrNullArgument,
	RNDp_StrNegativeCount,
	RNDp_StrEmptyRange,
	RNDp_StrCount
};

/* Site numbers of RND's location codes, (56 << 16) | site. */
enum {
	RNDp_SiteBandLimitedAlloc = 2,
	RNDp_SiteArguments = 3,
	RNDp_SiteBandLimitedState = 4
};

/* The factor that turns 32 generator bits into [0, 1]: 1 / (2^32 - 1) as the sequences have always
 * used it. */
constexpr double RNDp_UnitFactor = 2.3283064370807974e-10;

/* One step of the generator. */
constexpr uint32_t RNDp_Step(uint32_t x)
{
	return x * 1664525u + 1013904223u;
}

/* Advances state by one step and answers the full 32 bits. */
inline uint32_t RNDp_NextBits(RND_LongState &state)
{
	state.current = RNDp_Step(state.current);
	return state.current;
}

/* The next double of a float state between low and high. Defined out of line in a source without
 * contraction, so the rounding is fixed wherever it is called from. */
double RNDp_NextDouble(RND_FloatState &state, double low, double high);

/* ln x for finite x > 0, computed from additions, multiplications and divisions only, so that it
 * does not depend on which variant of the C library's logarithm a machine selects. Within 1 unit
 * in the last place. */
double RNDp_Log(double x);

/* Reports a verification failure with message messageIndex at (56 << 16) | site; answers 3. */
ErrCode RNDp_Refuse(int32_t site, int32_t messageIndex);

/* Checks the arguments every generator call shares. On failure reports, zeroes values (when there
 * is an array to zero) and answers 3. */
ErrCode RNDp_CheckCall(const void *state, int32_t count, void *values, size_t valueSize);

#endif
