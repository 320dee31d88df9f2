/*
 * U_FaultInjection.cpp -- the filter that failure points consult to simulate running out of a
 * resource.
 */
#include "EMUL.h"
#include "U.h"

namespace {

U_RandErrFilter gFilter = nullptr;
void *gFilterRefcon = nullptr;

} // namespace

ErrCode U_SetRandErrFilter(U_RandErrFilter fn, void *refcon)
{
	gFilter = fn;
	gFilterRefcon = fn ? refcon : nullptr;
	return VT_ErrNone;
}

int32_t U_RandErr(int32_t a, int32_t b)
{
	return gFilter ? gFilter(a, b, gFilterRefcon) : 0;
}

int32_t U_StandardRandErrFilter(int32_t a, int32_t b, void *threshold)
{
	return (int32_t)(EMUL_Random() & 0x7FFF) < (int32_t)(intptr_t)threshold;
}
