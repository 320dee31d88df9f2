#include "TDB/indep/TDBp_Interp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "EMUL.h"

TDBP_NO_CONTRACTION

/* Adaptive sampling walks from the start time to the end time one piece at a time. The ends of the
 * pieces start at the key times (where the value may bend or jump); a piece whose value strays
 * from the straight line between its end samples by more than the tolerance, at a quarter, half
 * or three quarters of the way, is halved, down to pieces one time unit long or kMaxDepth halvings.
 * The pending piece ends wait on a stack, the nearest on top, so the samples come out in time
 * order without keeping them all. */

namespace {

constexpr int32_t kMaxDepth = 20;
constexpr int32_t kStackSize = kMaxDepth + 2;

struct Pending {
	int32_t time;
	int32_t depth;
};

} // namespace

struct TDB_AdaptiveIter {
	TDB_StreamHandle stream;
	int32_t start;
	int32_t end;
	double tolerance;
	int32_t dimensions;
	int32_t started;    /* the start sample has been answered */
	int32_t lastTime;   /* the last sample answered */
	int32_t pending;    /* entries on the stack */
	Pending stack[kStackSize];
	/* doubles follow: the last sample's value, a probe, then one value per stack entry */
};

namespace {

double *LastValue(TDB_AdaptiveIter *it)
{
	return reinterpret_cast<double *>(it + 1);
}
double *Probe(TDB_AdaptiveIter *it)
{
	return LastValue(it) + it->dimensions;
}
double *StackValue(TDB_AdaptiveIter *it, int32_t entry)
{
	return Probe(it) + (ptrdiff_t)(entry + 1) * it->dimensions;
}

ErrCode ValueAt(TDB_AdaptiveIter *it, int32_t time, double *value)
{
	return TDB_GetValueF(it->stream, nullptr, time, value, nullptr);
}

/* The next key time after time, or the end. */
int32_t NextBoundary(const TDB_AdaptiveIter *it, int32_t time)
{
	const TDB_Stream &s = TDBp_Rec(it->stream);
	if (TDBp_IsConstant(s))
		return it->end;
	const int32_t next = TDBp_FindIndex(s, time, nullptr) + 1;
	if (next < TDBp_NumKeys(s) && TDBp_Key(s, next)->time < it->end)
		return TDBp_Key(s, next)->time;
	return it->end;
}

ErrCode Push(TDB_AdaptiveIter *it, int32_t time, int32_t depth)
{
	Pending &p = it->stack[it->pending];
	p = Pending{time, depth};
	if (ErrCode err = ValueAt(it, time, StackValue(it, it->pending)))
		return err;
	++it->pending;
	return VT_ErrNone;
}

/* Whether the value between the last sample and the top of the stack stays within the tolerance
 * of the straight line between them. */
ErrCode IsFlat(TDB_AdaptiveIter *it, bool *flat)
{
	*flat = true;
	const int32_t n = it->dimensions;
	const int64_t t0 = it->lastTime;
	const int64_t t1 = it->stack[it->pending - 1].time;
	const double *v0 = LastValue(it);
	const double *v1 = StackValue(it, it->pending - 1);
	double *probe = Probe(it);
	for (int32_t quarter = 1; quarter <= 3 && *flat; ++quarter) {
		const int64_t t = t0 + (t1 - t0) * quarter / 4;
		if (t <= t0 || t >= t1)
			continue;
		if (ErrCode err = ValueAt(it, (int32_t)t, probe))
			return err;
		const double f = (double)(t - t0) / (double)(t1 - t0);
		for (int32_t d = 0; d < n; ++d) {
			const double line = v0[d] + (v1[d] - v0[d]) * f;
			if (!(std::fabs(probe[d] - line) <= it->tolerance))
				*flat = false;
		}
	}
	return VT_ErrNone;
}

ErrCode Answer(TDB_AdaptiveIter *it, int32_t time, const double *value, int32_t *outTime, double *outValue)
{
	it->lastTime = time;
	if (value != LastValue(it))
		std::copy(value, value + it->dimensions, LastValue(it));
	*outTime = time;
	std::copy(LastValue(it), LastValue(it) + it->dimensions, outValue);
	return VT_ErrNone;
}

ErrCode Next(TDB_AdaptiveIter *it, int32_t *time, double *value, int32_t *done)
{
	if (!it->started) {
		if (ErrCode err = ValueAt(it, it->start, LastValue(it)))
			return err;
		it->started = 1;
		return Answer(it, it->start, LastValue(it), time, value);
	}
	for (;;) {
		if (it->pending == 0) {
			if (it->lastTime >= it->end) {
				*done = 1;
				return VT_ErrNone;
			}
			if (ErrCode err = Push(it, NextBoundary(it, it->lastTime), 0))
				return err;
		}
		Pending &top = it->stack[it->pending - 1];
		bool flat = (int64_t)top.time - it->lastTime <= 1 || top.depth >= kMaxDepth;
		if (!flat) {
			if (ErrCode err = IsFlat(it, &flat))
				return err;
		}
		if (flat) {
			--it->pending;
			return Answer(it, top.time, StackValue(it, it->pending), time, value);
		}
		++top.depth;
		const int32_t mid = (int32_t)(it->lastTime + ((int64_t)top.time - it->lastTime) / 2);
		if (ErrCode err = Push(it, mid, top.depth))
			return err;
	}
}

ErrCode CheckSampling(TDB_StreamHandle stream, int32_t startTime, int32_t endTime, double tolerance, const void *out)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteAdaptive, TDBp_PhGetValue))
		return err;
	if (TDBp_IsCustom(TDBp_Rec(stream)))
		return TDBp_Report(TDBp_SiteAdaptive, TDB_ErrCustom, TDBp_PhGetValue);
	if (!out || startTime > endTime || startTime == TDB_NO_TIME || !(tolerance >= 0.0))
		return TDBp_BadParam(TDBp_SiteAdaptive);
	return VT_ErrNone;
}

} // namespace

ErrCode TDB_InitIterateAdaptiveSampleStream(TDB_StreamHandle stream, int32_t startTime, int32_t endTime,
                                            double tolerance, TDB_AdaptiveIter **iter)
{
	if (iter)
		*iter = nullptr;
	if (ErrCode err = CheckSampling(stream, startTime, endTime, tolerance, iter))
		return err;
	const int32_t n = TDBp_Rec(stream).dimensions;
	const size_t bytes = sizeof(TDB_AdaptiveIter) + sizeof(double) * (size_t)n * (kStackSize + 2);
	Ptr block = U_AllocatePtrClear(VT_LOC(VT_PkgTDB, TDBp_SiteAdaptiveAlloc), TDBp_Str(TDBp_StrAllocAdaptive),
	                               (uint32_t)bytes, 0);
	if (!block)
		return VT_ErrOutOfMemory;
	auto *it = new (block) TDB_AdaptiveIter{};
	it->stream = stream;
	it->start = startTime;
	it->end = endTime;
	it->tolerance = tolerance;
	it->dimensions = n;
	it->lastTime = startTime;
	*iter = it;
	return VT_ErrNone;
}

ErrCode TDB_IterateAdaptiveSampleStream(TDB_AdaptiveIter *iter, int32_t *time, double *value, int32_t *done)
{
	if (time)
		*time = TDB_NO_TIME;
	if (done)
		*done = 0;
	if (!iter || !time || !value || !done)
		return TDBp_BadParam(TDBp_SiteAdaptive);
	if (ErrCode err = TDBp_Check(iter->stream, TDBp_SiteAdaptive, TDBp_PhGetValue))
		return err;
	const ErrCode err = Next(iter, time, value, done);
	if (err || *done) {
		*time = TDB_NO_TIME;
		std::fill(value, value + iter->dimensions, 0.0);
	}
	return err;
}

ErrCode TDB_CompleteIterateAdaptiveSampleStream(TDB_AdaptiveIter *iter)
{
	if (!iter)
		return VT_ErrNone;
	iter->~TDB_AdaptiveIter();
	return U_FreePtr(reinterpret_cast<Ptr>(iter));
}

ErrCode TDB_GetAdaptiveSampleStream(TDB_StreamHandle stream, int32_t startTime, int32_t endTime, double tolerance,
                                    LIST_Handle *samples)
{
	if (samples)
		*samples = nullptr;
	TDB_AdaptiveIter *iter = nullptr;
	if (ErrCode err = TDB_InitIterateAdaptiveSampleStream(stream, startTime, endTime, tolerance, &iter))
		return err;
	if (!samples) {
		TDB_CompleteIterateAdaptiveSampleStream(iter);
		return TDBp_BadParam(TDBp_SiteAdaptive);
	}
	const int32_t n = iter->dimensions;
	const int32_t itemSize = 4 + 8 * n;
	LIST_Handle list = nullptr;
	ErrCode err = LIST_New(0, itemSize, 64, 0, &list);
	std::vector<char> item((size_t)itemSize);
	std::vector<double> value((size_t)n);
	for (int32_t done = 0; !err;) {
		int32_t time = TDB_NO_TIME;
		err = TDB_IterateAdaptiveSampleStream(iter, &time, value.data(), &done);
		if (err || done)
			break;
		std::memcpy(item.data(), &time, 4);
		std::memcpy(item.data() + 4, value.data(), (size_t)n * 8);
		err = LIST_Insert(item.data(), -1, list);
	}
	TDB_CompleteIterateAdaptiveSampleStream(iter);
	if (err) {
		LIST_Dispose(list, nullptr);
		return err;
	}
	*samples = list;
	return VT_ErrNone;
}
