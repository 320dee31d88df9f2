#include "MC/indep/MCp.h"

#include "EMUL.h"
#include "U.h"

namespace {

/* The free memory as the cache judges it: the room under the memory layer's maximum usage limit
 * or, without limits, what the system said was available when the gauge was made plus what the
 * handle layer released since (the system's own figure barely moves when blocks are freed). */
class MemoryGauge {
public:
	MemoryGauge() : allocatedAtStart_(EMUL_GetAllocatedBytes())
	{
		uint64_t minimum = 0;
		limited_ = EMUL_GetMemUsageLimits(&minimum, &maximum_) != 0;
		if (!limited_) {
			uint64_t total = 0;
			EMUL_GetPhysicalMemory(&total, &available_);
		}
	}
	/* Free memory; negative when the usage is above the maximum. */
	int64_t Headroom() const
	{
		const int64_t allocated = (int64_t)EMUL_GetAllocatedBytes();
		if (limited_)
			return (int64_t)maximum_ - allocated;
		return (int64_t)available_ + ((int64_t)allocatedAtStart_ - allocated);
	}
	uint64_t Free() const
	{
		const int64_t headroom = Headroom();
		return headroom > 0 ? (uint64_t)headroom : 0;
	}

private:
	uint64_t allocatedAtStart_;
	bool limited_ = false;
	uint64_t maximum_ = 0;
	uint64_t available_ = 0;
};

/* The bag's importance directory from its least important entry to its most important. */
std::vector<int32_t> PurgeOrder(MC_BagH bag)
{
	MCp_SortImportance(bag);
	LIST_Handle entries = (**(**bag).importanceDir).entries;
	const int32_t *first = MCp_Entries(entries);
	return std::vector<int32_t>(std::make_reverse_iterator(first + MCp_EntryCount(entries)),
	                            std::make_reverse_iterator(first));
}

bool CanPurge(MC_BagH bag, int32_t index)
{
	if (index < 0 || index >= MCp_SlotTotal(bag))
		return false;
	const MC_Stuff &stuff = MCp_Stuff(bag, index);
	return !(stuff.flags & MC_StuffFree) && MCp_IsPurgeable(stuff);
}

} // namespace

ErrCode MC_FreeUpSomeMemory(MC_BagH bag, uint32_t flags, uint64_t target, int32_t *freedSome)
{
	MCp_Nest nest;
	if (freedSome == nullptr || (flags & ~(uint32_t)(MC_FreeTrack | MC_FreeTrackAlso)))
		return MCp_BadParam(MCp_SiteFreeMemory);
	*freedSome = 0;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteFreeMemory))
		return err;
	if (MCp_G.nesting != 1 || MCp_EntryCount((**(**bag).importanceDir).entries) == 0)
		return VT_ErrNone;
	MCp_Busy busy(bag);
	const MemoryGauge gauge;
	const uint64_t before = gauge.Free();
	uint64_t current = before;
	const bool track = (flags & (MC_FreeTrack | MC_FreeTrackAlso)) != 0;
	ErrCode result = VT_ErrNone;
	for (const int32_t index : PurgeOrder(bag)) {
		if (current >= target)
			break;
		if (!CanPurge(bag, index))
			continue;
		result = MCp_PurgeStuff(bag, index, nullptr);
		if (result != VT_ErrNone)
			break;
		if (track)
			current = gauge.Free();
	}
	*freedSome = gauge.Free() > before;
	return result;
}

ErrCode MCp_PurgeRequest(void *, uint64_t bytesWanted, uint64_t *bytesFreed)
{
	*bytesFreed = 0;
	if (MCp_G.tag != MC_GLOBALS_TAG)
		return VT_ErrNone;
	const uint64_t allocatedBefore = EMUL_GetAllocatedBytes();
	const int64_t wanted = MemoryGauge().Headroom() + (int64_t)bytesWanted;
	int32_t freedSome = 0;
	const ErrCode err = MC_FreeUpSomeMemory(MCp_G.globalBag, MC_FreeTrack,
	                                        wanted > 0 ? (uint64_t)wanted : 0, &freedSome);
	const uint64_t allocatedAfter = EMUL_GetAllocatedBytes();
	if (allocatedBefore > allocatedAfter)
		*bytesFreed = allocatedBefore - allocatedAfter;
	return err;
}
