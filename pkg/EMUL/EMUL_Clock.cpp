/*
 * EMUL_Clock.cpp -- the tick and millisecond clocks and the process-wide random generator.
 */
#include "EMUL.h"

#include <time.h>

namespace {

int64_t MonotonicNanoseconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

/* Both clocks count from their first use. */
int64_t ElapsedNanoseconds()
{
	static const int64_t start = MonotonicNanoseconds();
	return MonotonicNanoseconds() - start;
}

constexpr uint32_t kRandomModulus = 0x7FFFFFFF;  /* 2^31 - 1, a prime */
constexpr uint64_t kRandomMultiplier = 16807;
uint32_t gRandomState = 1;

} // namespace

uint32_t TickCount(void)
{
	return (uint32_t)(ElapsedNanoseconds() * 60 / 1000000000);
}

uint32_t EMUL_Milliseconds(void)
{
	return (uint32_t)(ElapsedNanoseconds() / 1000000);
}

uint32_t EMUL_Random(void)
{
	gRandomState = (uint32_t)((uint64_t)gRandomState * kRandomMultiplier % kRandomModulus);
	return gRandomState;
}

void EMUL_SetRandomSeed(uint32_t seed)
{
	/* The generator never leaves 0, so seeds that reduce to it start from 1. */
	const uint32_t reduced = seed % kRandomModulus;
	gRandomState = reduced ? reduced : 1;
}
