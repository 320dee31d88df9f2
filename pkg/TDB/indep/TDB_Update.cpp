/*
 * Brings a stream's derived key data up to date after edits have marked keys dirty.
 * TDB_UpdateStream clips the temporal and spatial dirty ranges to the current key count. For a
 * keyed, non-constant stream it then recomputes automatic spatial tangents and segment lengths,
 * then automatic speeds and influences over the union of both ranges, and then retimes the roving
 * keys along the path. It clears both ranges last. The order matters: speeds along a path sum the
 * segment lengths, and roving key times come from those lengths and the run's ease.
 */
#include "TDB/indep/TDBp_Interp.h"

#include <algorithm>
#include <cmath>

TDBP_NO_CONTRACTION

namespace {

struct Range {
	int32_t first;
	int32_t last;
	// A range is empty when either end is unmarked or the ends are reversed.
	bool Empty() const { return first == TDB_DIRTY_NONE || last == TDB_DIRTY_NONE || first > last; }
};

/* A dirty range clipped to the keys (keys may have gone since it was marked). */
Range Clipped(int32_t first, int32_t last, int32_t count)
{
	if (first == TDB_DIRTY_NONE || last == TDB_DIRTY_NONE || count == 0)
		return {TDB_DIRTY_NONE, TDB_DIRTY_NONE};
	// With 5 keys, a mark of 3..9 becomes 3..4 and -2..1 becomes 0..1. A mark of 7..9 becomes
	// 7..4, which Empty reports as empty.
	return {std::max(first, 0), std::min(last, count - 1)};
}

/* ---- spatial ------------------------------------------------------------------------------------- */

bool Coincide(const double *a, const double *b, int32_t n)
{
	// Keys coincide only when every dimension differs by less than the epsilon.
	for (int32_t d = 0; d < n; ++d) {
		if (std::fabs(a[d] - b[d]) >= TDB_COINCIDENCE_EPSILON)
			return false;
	}
	return true;
}

bool WantsAutoSpaceTangents(const TDB_KeyHead *key)
{
	// A modifiable spatial key always takes automatic tangents; any other key does so only when
	// neither user spatial flag is set.
	if (TDBp_SpatialOf(const_cast<TDB_KeyHead *>(key))->spFlags & TDB_SpKeyModifiable)
		return true;
	return (key->flags & (TDB_KeyUserSpatial2 | TDB_KeyUserSpatial4)) == 0;
}

void AutoSpaceTangents(TDB_Stream &s, int32_t index)
{
	const int32_t n = s.dimensions;
	const int32_t count = TDBp_NumKeys(s);
	TDB_KeyHead *k = TDBp_Key(s, index);
	const double *kv = TDBp_Array(s, k, TDB_ArrayValues);
	const double *pv = index > 0 ? TDBp_Array(s, TDBp_Key(s, index - 1), TDB_ArrayValues) : nullptr;
	const double *nv = index < count - 1 ? TDBp_Array(s, TDBp_Key(s, index + 1), TDB_ArrayValues) : nullptr;
	double *in = TDBp_Array(s, k, TDB_ARRAY_IN_TANGENTS);
	double *out = TDBp_Array(s, k, TDB_ARRAY_OUT_TANGENTS);
	for (int32_t d = 0; d < n; ++d) {
		const double from = pv ? pv[d] : kv[d];
		const double to = nv ? nv[d] : kv[d];
		// Each tangent is a sixth of the chord between the neighbours, and the key itself stands
		// in for a missing neighbour. Neighbours at 0 and 12 give out 2 and in -2.
		out[d] = (to - from) * TDBp_Sixth;
		in[d] = -out[d];
	}
	// Only interior keys zero the side facing a coincident neighbour; end keys keep their
	// one-sided chord.
	if (pv && nv) {
		if (Coincide(kv, nv, n))
			std::fill(out, out + n, 0.0);
		if (Coincide(kv, pv, n))
			std::fill(in, in + n, 0.0);
	}
}

double Distance(const TDB_Stream &s, int32_t index)
{
	const double *kv = TDBp_Array(s, TDBp_Key(s, index), TDB_ArrayValues);
	const double *lv = TDBp_Array(s, TDBp_Key(s, index + 1), TDB_ArrayValues);
	double sum = 0.0;
	for (int32_t d = 0; d < s.dimensions; ++d) {
		const double diff = lv[d] - kv[d];
		sum += diff * diff;
	}
	return std::sqrt(sum);
}

ErrCode SegmentLength(TDB_StreamHandle stream, int32_t index)
{
	TDB_Stream &s = TDBp_Rec(stream);
	TDB_KeyHead *key = TDBp_Key(s, index);
	// The last key starts no segment, so its length is 0 and it keeps no arc table.
	if (index == TDBp_NumKeys(s) - 1) {
		TDBp_FreeArcTable(s, key);
		TDBp_SpatialOf(key)->segmentLength = 0.0;
		return VT_ErrNone;
	}
	// A custom stream stores the segment's duration in seconds as its length.
	if (TDBp_IsCustom(s)) {
		TDBp_SpatialOf(key)->segmentLength = TDBp_Seconds(s, index, index + 1);
		return VT_ErrNone;
	}
	// In arc-length mode the length comes from the arc table that TDBp_BuildArcTable builds.
	// Otherwise it is the straight distance between the two values.
	if (TDBp_ArcLengthMode(s))
		return TDBp_BuildArcTable(stream, index);
	TDBp_FreeArcTable(s, key);
	TDBp_SpatialOf(key)->segmentLength = Distance(s, index);
	return VT_ErrNone;
}

ErrCode UpdateSpatial(TDB_StreamHandle stream, Range range)
{
	TDB_Stream &s = TDBp_Rec(stream);
	if (TDBp_BezierPath(s) && !TDBp_IsCustom(s)) {
		// Tangents are set before the next loop measures lengths, so arc tables see the new
		// tangents.
		for (int32_t i = range.first; i <= range.last; ++i) {
			if (WantsAutoSpaceTangents(TDBp_Key(s, i)))
				AutoSpaceTangents(s, i);
		}
	}
	/* a key's tangents shape the segment before it as well as its own */
	for (int32_t i = std::max(range.first - 1, 0); i <= range.last; ++i) {
		// This stops at the first error, which leaves later lengths unmeasured and the dirty
		// ranges uncleared.
		if (ErrCode err = SegmentLength(stream, i))
			return err;
	}
	return VT_ErrNone;
}

/* ---- temporal ------------------------------------------------------------------------------------ */

/* The automatic speed of key index from its neighbours (prev and next, -1 when absent): the slope
 * through the neighbours, or to the one there is. lengthTo answers the distance between two keys
 * along the values (one dimension) or the path. */
template <typename DistanceFn>
double AutoSpeed(const TDB_Stream &s, int32_t prev, int32_t index, int32_t next, DistanceFn distance)
{
	// A previous key at 0 s with value 0 and a next key at 2 s with value 10 give a speed of 5. A
	// key with no neighbours gets 0.
	if (prev >= 0 && next >= 0)
		return distance(prev, next) / TDBp_Seconds(s, prev, next);
	if (prev >= 0)
		return distance(prev, index) / TDBp_Seconds(s, prev, index);
	if (next >= 0)
		return distance(index, next) / TDBp_Seconds(s, index, next);
	return 0.0;
}

/* The neighbours the automatic speed of a key looks at: a linear in side with a Bezier out side
 * ignores the next key, the reverse ignores the previous one. */
void AutoNeighbours(const TDB_KeyHead *key, int32_t *prev, int32_t *next)
{
	// A key with both sides Bezier, or neither, uses both neighbours.
	if (key->inInterp == TDB_InterpLinear && key->outInterp == TDB_InterpBezier)
		*next = -1;
	else if (key->inInterp == TDB_InterpBezier && key->outInterp == TDB_InterpLinear)
		*prev = -1;
}

void AutoTemporal(TDB_Stream &s, int32_t index)
{
	const int32_t count = TDBp_NumKeys(s);
	TDB_KeyHead *key = TDBp_Key(s, index);
	int32_t prev = index - 1;
	int32_t next = index + 1 < count ? index + 1 : -1;
	if (TDBp_IsSpatial(s)) {
		/* along the path, between the fixed keys around (roving keys only pass through) */
		while (prev > 0 && TDBp_IsFloating(s, prev))
			--prev;
		// next > 0 leaves the -1 of a missing next key alone, and the walk stops at the last key.
		while (next > 0 && next < count - 1 && TDBp_IsFloating(s, next))
			++next;
		AutoNeighbours(key, &prev, &next);
		// The path distance sums segment lengths, so the lengths measured by UpdateSpatial must
		// already be current.
		const double speed = AutoSpeed(s, prev, index, next, [&](int32_t from, int32_t to) {
			double sum = 0.0;
			for (int32_t i = from; i < to; ++i)
				sum += TDBp_SegmentLength(s, i);
			return sum;
		});
		TDB_SpatialBlock *sp = TDBp_SpatialOf(key);
		sp->inSpeed = sp->outSpeed = speed;
		sp->inInfluence = sp->outInfluence = TDBp_Sixth;
	} else {
		AutoNeighbours(key, &prev, &next);
		double *inSpeed = TDBp_Array(s, key, TDB_ArrayInSpeeds), *outSpeed = TDBp_Array(s, key, TDB_ArrayOutSpeeds);
		double *inInfl = TDBp_Array(s, key, TDB_ArrayInInfluences), *outInfl = TDBp_Array(s, key, TDB_ArrayOutInfluences);
		for (int32_t d = 0; d < s.dimensions; ++d) {
			// Each dimension uses the signed value difference, so its speed can be negative.
			inSpeed[d] = outSpeed[d] = AutoSpeed(s, prev, index, next, [&](int32_t from, int32_t to) {
				return TDBp_Array(s, TDBp_Key(s, to), TDB_ArrayValues)[d] -
				       TDBp_Array(s, TDBp_Key(s, from), TDB_ArrayValues)[d];
			});
			inInfl[d] = outInfl[d] = TDBp_Sixth;
		}
	}
	key->flags |= TDB_KeyContinuous;
}

void UpdateTemporal(TDB_Stream &s, Range range)
{
	if (TDBp_IsCustom(s))
		return;
	for (int32_t i = range.first; i <= range.last; ++i) {
		const TDB_KeyHead *key = TDBp_Key(s, i);
		const bool bezierSide = key->inInterp == TDB_InterpBezier || key->outInterp == TDB_InterpBezier;
		// Only modifiable keys with a Bezier side are recomputed. Roving keys of a spatial stream
		// are skipped, because RetimeRoving sets their times.
		if ((key->flags & TDB_KeyModifiable) && bezierSide && !(TDBp_IsSpatial(s) && TDBp_IsFloating(s, i)))
			AutoTemporal(s, i);
	}
}

/* ---- roving keys --------------------------------------------------------------------------------- */

/* Gives each roving key of the run the time at which the run's ease reaches the key's distance
 * along the path, kept strictly between its neighbours. */
ErrCode RetimeRun(TDB_Stream &s, const TDBp_Run &run)
{
	TDBp_SegKind kind;
	TDBp_Ease ease = TDBp_RunEase(s, run, &kind);
	// Runs of any other segment kind keep their key times.
	if (kind != TDBp_SegKind::Linear && kind != TDBp_SegKind::Curve)
		return VT_ErrNone;
	const int32_t aTime = TDBp_Key(s, run.a)->time;
	const int32_t bTime = TDBp_Key(s, run.b)->time;
	const double dt = TDBp_Seconds(s, run.a, run.b);
	const BEZ_Curve curve = ease.Curve();
	double distance = 0.0;
	// distance is the path length from run.a to key r.
	for (int32_t r = run.a + 1; r < run.b; ++r) {
		distance += TDBp_SegmentLength(s, r - 1);
		double seconds = 0.0;
		if (kind == TDBp_SegKind::Linear)
			seconds = run.length > 0.0 ? dt * distance / run.length : 0.0;
		else if (ErrCode err = BEZ_EvaluateXFromY(&curve, distance, &seconds))
			return err;
		// With timeScale 600, 1 s lands 600 ticks after aTime.
		const int64_t wanted = (int64_t)aTime + std::llround(seconds * (double)s.timeScale);
		const int64_t lo = (int64_t)TDBp_Key(s, r - 1)->time + 1;
		// The bounds leave at least one tick for each key still before b. With bTime 10 and two
		// keys left, hi is 8. When lo > hi the key keeps its time.
		const int64_t hi = (int64_t)bTime - (run.b - r);
		if (lo <= hi)
			TDBp_Key(s, r)->time = (int32_t)std::clamp(wanted, lo, hi);
	}
	return VT_ErrNone;
}

ErrCode RetimeRoving(TDB_Stream &s, Range range)
{
	const int32_t count = TDBp_NumKeys(s);
	// Only keys that have a following key can start a run.
	for (int32_t i = std::max(range.first, 0); i <= range.last && i < count - 1;) {
		const TDBp_Run run = TDBp_RunAt(s, i);
		if (run.b > run.a + 1) {
			if (ErrCode err = RetimeRun(s, run))
				return err;
		}
		// The loop jumps to the run's end; i + 1 guarantees progress when the run is short.
		i = std::max(run.b, i + 1);
	}
	return VT_ErrNone;
}

void ClearRanges(TDB_Stream &s)
{
	s.tempDirtyFirst = s.tempDirtyLast = TDB_DIRTY_NONE;
	s.spDirtyFirst = s.spDirtyLast = TDB_DIRTY_NONE;
}

bool AnyDirty(const TDB_Stream &s)
{
	return s.tempDirtyFirst != TDB_DIRTY_NONE || s.spDirtyFirst != TDB_DIRTY_NONE;
}

} // namespace

ErrCode TDB_UpdateStream(TDB_StreamHandle stream)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteUpdate, TDBp_PhUpdate))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	// When nothing is marked, the cache is left untouched.
	if (!AnyDirty(s))
		return VT_ErrNone;
	const int32_t count = TDBp_NumKeys(s);
	const Range temporal = Clipped(s.tempDirtyFirst, s.tempDirtyLast, count);
	const Range spatial = Clipped(s.spDirtyFirst, s.spDirtyLast, count);
	// Constant or keyless streams skip the recomputation, but their ranges are still cleared.
	if (!TDBp_IsConstant(s) && count > 0) {
		TDBp_ReleaseCache(stream);
		if (TDBp_IsSpatial(s) && !spatial.Empty()) {
			if (ErrCode err = UpdateSpatial(stream, spatial))
				return err;
		}
		TDB_Stream &rec = TDBp_Rec(stream);
		/* in a spatial stream the speeds along the path follow the lengths just measured */
		Range both = temporal;
		// The update range is the hull of both ranges, so speeds follow every key whose lengths
		// changed.
		if (TDBp_IsSpatial(rec) && !spatial.Empty())
			both = temporal.Empty() ? spatial
			                        : Range{std::min(temporal.first, spatial.first), std::max(temporal.last, spatial.last)};
		if (!both.Empty())
			UpdateTemporal(rec, both);
		if (TDBp_IsSpatial(rec) && !TDBp_IsCustom(rec) && !both.Empty()) {
			if (ErrCode err = RetimeRoving(rec, both))
				return err;
		}
	}
	// Ranges are cleared only after every step succeeds, so an error leaves them marked for the
	// next call.
	ClearRanges(TDBp_Rec(stream));
	return VT_ErrNone;
}

ErrCode TDB_ForceUpdateStream(TDB_StreamHandle stream)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteUpdate, TDBp_PhUpdate))
		return err;
	// Every key is marked in both ranges, so each step covers the whole stream.
	TDBp_MarkAllDirty(stream, TDBp_DirtyBoth);
	return TDB_UpdateStream(stream);
}

ErrCode TDBp_UpdateIfDirty(TDB_StreamHandle stream)
{
	// Readers call this before using derived data; it updates only when a range is marked.
	return AnyDirty(TDBp_Rec(stream)) ? TDB_UpdateStream(stream) : VT_ErrNone;
}
