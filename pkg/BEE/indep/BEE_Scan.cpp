/*
 * BEE_Scan.cpp -- scan states: each (item, start, duration) is visited once during one recursive
 * question over an item's sources, even when nested compositions share them.
 */
#include "BEE/indep/BEEp.h"

#include <cstdint>

#include "EMUL.h"

struct BEE_CScanState {
	uint32_t tag;                             /* BEE_SCAN_TAG */
	LIST_Handle buckets[BEE_SCAN_BUCKETS];    /* sorted lists of ScanEntry, made when first needed */
};

namespace {

struct ScanEntry {
	BEE_ItemH item;
	T_Time start;
	T_Time duration;
};
#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(ScanEntry) == 20, "scan entry");
#endif

constexpr int32_t kBucketBlockItems = 8;
const T_Time kWholeItem = {0, 0};

bool gLowMemory = false;

template <typename T>
int32_t Order(T a, T b)
{
	return a < b ? -1 : a > b ? 1 : 0;
}

int32_t CompareEntries(void *, LIST_Handle, const void *a, const void *b)
{
	const ScanEntry &x = *static_cast<const ScanEntry *>(a);
	const ScanEntry &y = *static_cast<const ScanEntry *>(b);
	if (int32_t o = Order((uintptr_t)x.item, (uintptr_t)y.item))
		return o;
	if (int32_t o = Order(x.start.value, y.start.value))
		return o;
	if (int32_t o = Order(x.start.scale, y.start.scale))
		return o;
	if (int32_t o = Order(x.duration.value, y.duration.value))
		return o;
	return Order(x.duration.scale, y.duration.scale);
}

uint32_t SecondsBits(T_Time t)
{
	const float seconds = t.scale ? (float)((double)t.value / t.scale) : 0.0f;
	uint32_t bits = 0;
	std::memcpy(&bits, &seconds, sizeof bits);
	return bits;
}

uint32_t Bucket(const ScanEntry &e)
{
	uint64_t h = (uint64_t)(uintptr_t)e.item;
	h = h * 0x9E3779B97F4A7C15ull ^ SecondsBits(e.start);
	h = h * 0x9E3779B97F4A7C15ull ^ SecondsBits(e.duration);
	h ^= h >> 29;
	h ^= h >> 17;
	h ^= h >> 9;
	return (uint32_t)(h & (BEE_SCAN_BUCKETS - 1));
}

/* Frees memory for a retry; false when nothing could be freed. */
bool FreeSomeMemory(void)
{
	uint64_t freed = 0;
	U_CompactMem(64 * 1024, &freed);
	return freed > 0;
}

/* Runs an allocating step; a lack of memory in low-memory mode frees memory and retries, and
 * answers false when nothing more can be freed. Other failures are thrown. */
template <typename Step>
bool WithMemory(Step step)
{
	for (;;) {
		const ErrCode err = step();
		if (!err)
			return true;
		if (err != VT_ErrOutOfMemory && err != memFullErr)
			throw BEEp_ScanError{err};
		if (!gLowMemory)
			throw BEEp_ScanError{VT_ErrOutOfMemory};
		if (!FreeSomeMemory())
			return false;
	}
}

/* Whether the triple is new to the scan, recording it when it is (unless memory runs out in
 * low-memory mode: then it is not recorded and is new again next time). */
bool Record(BEE_CScanState &scan, const ScanEntry &entry)
{
	LIST_Handle &bucket = scan.buckets[Bucket(entry)];
	if (!bucket) {
		LIST_Handle made = nullptr;
		if (!WithMemory([&] {
			    return LIST_New(0, sizeof(ScanEntry), kBucketBlockItems, 0, &made);
		    }))
			return true;
		bucket = made;
	}
	int32_t found = 0;
	if (ErrCode err = LIST_GetSortedItem(bucket, CompareEntries, nullptr, &entry, &found, nullptr, nullptr))
		throw BEEp_ScanError{err};
	if (found)
		return false;
	WithMemory([&] { return LIST_InsertSorted(&entry, CompareEntries, nullptr, bucket, nullptr); });
	return true;
}

ErrCode CheckScan(BEE_CScanState *scan)
{
	if (!scan)
		return BEEp_BadParam(BEEp_SiteScan, "BEE_ShouldScan");
	if (scan->tag != BEE_SCAN_TAG) {
		Up_ReportErrString(BEEp_Loc(BEEp_SiteScan), U_SevError, BEEp_Str(BEEp_StrDamagedScan));
		return VT_ErrInternalDamaged;
	}
	return VT_ErrNone;
}

} // namespace

ErrCode BEE_StartScan(BEE_CScanState **scan)
{
	if (!scan)
		return BEEp_BadParam(BEEp_SiteScan, "BEE_StartScan");
	*scan = nullptr;
	Ptr block = U_AllocatePtrClear(BEEp_Loc(BEEp_SiteScan), BEEp_Str(BEEp_StrAllocScan),
	                               sizeof(BEE_CScanState), 0);
	if (!block)
		return VT_ErrOutOfMemory;
	BEE_CScanState *state = reinterpret_cast<BEE_CScanState *>(block);
	state->tag = BEE_SCAN_TAG;
	*scan = state;
	return VT_ErrNone;
}

ErrCode BEE_EndScan(BEE_CScanState *scan)
{
	if (!scan)
		return VT_ErrNone;
	if (ErrCode err = CheckScan(scan))
		return err;
	for (LIST_Handle &bucket : scan->buckets) {
		if (bucket)
			LIST_Dispose(bucket, nullptr);
		bucket = nullptr;
	}
	scan->tag = 0;
	U_FreePtr(reinterpret_cast<Ptr>(scan));
	return VT_ErrNone;
}

ErrCode BEE_ShouldScanInterval(BEE_CScanState *scan, BEE_ItemH item, const T_Time *start,
                               const T_Time *duration, int32_t *yes)
{
	if (!yes || !start || !duration)
		return BEEp_BadParam(BEEp_SiteScan, "BEE_ShouldScanInterval");
	*yes = 0;
	if (ErrCode err = CheckScan(scan))
		return err;
	try {
		*yes = Record(*scan, ScanEntry{item, *start, *duration});
	} catch (const BEEp_ScanError &e) {
		return e.code;
	}
	return VT_ErrNone;
}

ErrCode BEE_ShouldScan(BEE_CScanState *scan, BEE_ItemH item, int32_t *yes)
{
	return BEE_ShouldScanInterval(scan, item, &kWholeItem, &kWholeItem, yes);
}

ErrCode BEE_SetScanLowMemoryMode(int32_t on)
{
	gLowMemory = on != 0;
	return VT_ErrNone;
}

ErrCode BEE_GetScanLowMemoryMode(int32_t *on)
{
	if (!on)
		return BEEp_BadParam(BEEp_SiteScan, "BEE_GetScanLowMemoryMode");
	*on = gLowMemory;
	return VT_ErrNone;
}
