/*
 * U_MemPolicy.cpp -- memory-usage limits, memory statistics, and the purging settings that the
 * platform layer carries out.
 */
#include "U/indep/Up_Mem.h"

#include <cmath>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

/* The highest maximum the limits accept. */
constexpr uint64_t kMaxUsageCeiling = 0x7FF00000ull;
/* The gap kept between the minimum and the maximum. */
constexpr uint64_t kMinimumGap = 0x100000ull;
// The upper bound for U_SetMaxHeapCompactionTime; NaN also becomes this value.
constexpr double kMaxCompactionSeconds = 60.0;

} // namespace

// Clamps the limits before passing them to the platform. The maximum is raised to the minimum and
// capped at kMaxUsageCeiling, and the minimum is kept at least 1 MB below it. Example: a minimum
// of 0x7FF00000 with a maximum of 0 gives a maximum of 0x7FF00000 and a minimum of 0x7FE00000.
ErrCode U_SetMemUsageLimits(uint32_t minLow, uint32_t minHigh, uint32_t maxLow, uint32_t maxHigh)
{
	uint64_t minimum = Up_JoinSize(minLow, minHigh);
	uint64_t maximum = Up_JoinSize(maxLow, maxHigh);
	if (maximum < minimum)
		maximum = minimum;
	if (maximum >= kMaxUsageCeiling)
		maximum = kMaxUsageCeiling;
	/* Below 1 MB there is no room for the gap; the minimum then goes to 0 rather than wrapping. */
	const uint64_t highestMinimum = maximum > kMinimumGap ? maximum - kMinimumGap : 0;
	if (minimum > highestMinimum)
		minimum = highestMinimum;
	EMUL_SetMemUsageLimits(minimum, maximum);
	return VT_ErrNone;
}

ErrCode U_GetMemUsageLimits(uint64_t *minimum, uint64_t *maximum)
{
	if (!minimum || !maximum)
		return Up_ReportBadParam(Up_SiteMemPolicy, "U_GetMemUsageLimits");
	// When the platform has no limits set, U's defaults are reported instead.
	if (!EMUL_GetMemUsageLimits(minimum, maximum)) {
		*minimum = U_DEFAULT_MIN_MEM_USAGE;
		*maximum = U_DEFAULT_MAX_MEM_USAGE;
	}
	return VT_ErrNone;
}

ErrCode U_GetMemoryStat(int32_t which, uint64_t *value)
{
	// value is zeroed after the null check, so an unknown which returns 0 along with the
	// bad-parameter error.
	if (!value)
		return Up_ReportBadParam(Up_SiteMemPolicy, "U_GetMemoryStat");
	*value = 0;
	uint64_t total = 0, available = 0;
	switch (which) {
	case U_MemStatPhysical:
		EMUL_GetPhysicalMemory(&total, nullptr);
		*value = total;
		return VT_ErrNone;
	case U_MemStatAvailable:
		EMUL_GetPhysicalMemory(nullptr, &available);
		*value = available;
		return VT_ErrNone;
	case U_MemStatAllocated:
		*value = EMUL_GetAllocatedBytes();
		return VT_ErrNone;
	case U_MemStatAccounted:
		*value = U_GetAccountedBytes();
		return VT_ErrNone;
	case U_MemStatTrackedObjects: {
		// A negative account is reported as 0.
		const int64_t account = EMUL_GetGlobalMemoryAccount();
		*value = account > 0 ? (uint64_t)account : 0;
		return VT_ErrNone;
	}
	case U_MemStatPurgeable:
		*value = EMUL_GetPurgeableBytes();
		return VT_ErrNone;
	default:
		return Up_ReportBadParam(Up_SiteMemPolicy, "U_GetMemoryStat");
	}
}

ErrCode U_GetNonVMProcessLimit(uint64_t *limit)
{
	if (!limit)
		return Up_ReportBadParam(Up_SiteMemPolicy, "U_GetNonVMProcessLimit");
	uint64_t minimum = 0;
	// Falls back to total physical memory when the platform has no limits set.
	if (!EMUL_GetMemUsageLimits(&minimum, limit))
		EMUL_GetPhysicalMemory(limit, nullptr);
	return VT_ErrNone;
}

int32_t U_IsRealVMSystem(void)
{
	// Always reports 1.
	return 1;
}

// Compares the allocated bytes that are not purgeable against the maximum. If purgeable bytes
// exceed allocated bytes, the fixed part counts as 0.
ErrCode U_CheckRAMPurgeLimit(int32_t *reached)
{
	if (!reached)
		return Up_ReportBadParam(Up_SiteMemPolicy, "U_CheckRAMPurgeLimit");
	uint64_t minimum = 0, maximum = 0;
	U_GetMemUsageLimits(&minimum, &maximum);
	const uint64_t allocated = EMUL_GetAllocatedBytes();
	const uint64_t purgeable = EMUL_GetPurgeableBytes();
	const uint64_t fixed = allocated > purgeable ? allocated - purgeable : 0;
	*reached = fixed >= maximum ? 1 : 0;
	return VT_ErrNone;
}

ErrCode U_EnableProactivePrePurging(void)
{
	EMUL_SetProactivePurging(1);
	return VT_ErrNone;
}

ErrCode U_DisableProactivePrePurging(void)
{
	EMUL_SetProactivePurging(0);
	return VT_ErrNone;
}

ErrCode U_CompactMem(uint64_t bytesWanted, uint64_t *bytesFreed)
{
	// The count reported comes from making room alone; the compaction that follows adds nothing to
	// it. bytesFreed is optional.
	const uint64_t freed = EMUL_MakeRoom(bytesWanted);
	EMUL_CompactHeap();
	if (bytesFreed)
		*bytesFreed = freed;
	return VT_ErrNone;
}

ErrCode U_PurgeHandlesAndCompact(uint64_t bytesWanted)
{
	EMUL_PurgeSpace(bytesWanted);
	EMUL_CompactHeap();
	return VT_ErrNone;
}

ErrCode U_SetGrowZonePointer(U_GrowZoneProc proc)
{
	EMUL_SetGrowZoneProc(proc);
	return VT_ErrNone;
}

ErrCode U_SetMaxHeapCompactionTime(double seconds)
{
	// NaN and anything at or above 60 become 60, and negatives become 0. Example: -1 gives 0 and
	// 90 gives 60.
	if (std::isnan(seconds) || seconds >= kMaxCompactionSeconds)
		seconds = kMaxCompactionSeconds;
	else if (seconds < 0)
		seconds = 0;
	EMUL_SetMaxHeapCompactionTime(seconds);
	return VT_ErrNone;
}

ErrCode U_GetMaxHeapCompactionTime(double *seconds)
{
	if (!seconds)
		return Up_ReportBadParam(Up_SiteMemPolicy, "U_GetMaxHeapCompactionTime");
	*seconds = EMUL_GetMaxHeapCompactionTime();
	return VT_ErrNone;
}

ErrCode U_HPurge(Handle h)
{
	HPurge(h);
	// MemError is read right after HPurge, so it reflects that call.
	if (OSErr err = MemError())
		return Up_ReportSyserrString(VT_LOC(VT_PkgU, Up_SiteHPurge), U_SevError, err,
		                             "marking block purgeable");
	return VT_ErrNone;
}

ErrCode U_SetPurgeRequestCallback(U_PurgeRequestFunc fn, void *refcon)
{
	EMUL_SetPurgeRequestHook(fn, refcon);
	return VT_ErrNone;
}

ErrCode U_GetPurgeRequestCallback(U_PurgeRequestFunc *fn, void **refcon)
{
	// Both out pointers are required, unlike U_GetLoggingCallback.
	if (!fn || !refcon)
		return Up_ReportBadParam(Up_SiteMemPolicy, "U_GetPurgeRequestCallback");
	EMUL_GetPurgeRequestHook(fn, refcon);
	return VT_ErrNone;
}
