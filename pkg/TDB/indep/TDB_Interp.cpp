/*
 * Evaluates a keyed stream between two neighbouring keys and writes the result into the stream's
 * built-in key. TDBp_SegmentKind sorts a segment into hold, linear, curve or other from the
 * out-interpolation of its first key and the in-interpolation of its second. TDBp_MakeEase builds
 * the cubic control polygon over (seconds, value) that every curve segment is evaluated through.
 * Non-spatial streams ease each dimension separately. Spatial streams group keys that
 * TDBp_IsFloating marks into runs, ease the distance travelled over the whole run, find the
 * segment and parameter holding that distance, and evaluate the path's cubic there. Arc tables are
 * built on first use and cached in each key's spatial block.
 */
#include "TDB/indep/TDBp_Interp.h"

#include <algorithm>
#include <cmath>
#include <vector>

TDBP_NO_CONTRACTION

/* Arc tables grow from this many entries per segment, doubling less one, up to the largest, until
 * the measured length settles within the stream's accuracy. */
static constexpr int32_t kArcEntriesFirst = 17;
// Starting at 17, the rule 2n - 1 gives 33, 65, 129, 257, 513, 1025, 2049 and then exactly 4097,
// so one segment is built at most nine times.
static constexpr int32_t kArcEntriesMost = 4097;

// A hold on either side wins. Two linear sides give Linear, and any other mix of linear and Bezier
// gives Curve; for example, out Linear with in Bezier is Curve. Every other pair is Other, which
// callers treat like a hold.
TDBp_SegKind TDBp_SegmentKind(int32_t outInterp, int32_t inInterp)
{
	if (outInterp == TDB_InterpHold || inInterp == TDB_InterpHold)
		return TDBp_SegKind::Hold;
	if (outInterp == TDB_InterpLinear && inInterp == TDB_InterpLinear)
		return TDBp_SegKind::Linear;
	// Linear counts as eased here, so a linear side next to a Bezier side still gives a curve,
	// whose linear end gets a chord handle in TDBp_MakeEase.
	const auto eased = [](int32_t interp) { return interp == TDB_InterpLinear || interp == TDB_InterpBezier; };
	return eased(outInterp) && eased(inInterp) ? TDBp_SegKind::Curve : TDBp_SegKind::Other;
}

// x runs from 0 to dt seconds and y from y0 to y1. A Bezier side puts its handle influence * dt
// into the segment, rising at its speed. Any other side puts its handle a TDBp_Sixth fraction
// along the chord. Example: dt 2, y0 0, out Bezier with speed 3 and influence 0.5 gives p1 = (1,
// 3).
TDBp_Ease TDBp_MakeEase(double dt, double y0, double y1, const TDBp_EaseSide &out, const TDBp_EaseSide &in,
                        bool nonDecreasing)
{
	TDBp_Ease e{};
	e.p[0][0] = 0.0;
	e.p[0][1] = y0;
	e.p[3][0] = dt;
	e.p[3][1] = y1;
	if (out.interp == TDB_InterpBezier) {
		e.p[1][0] = out.influence * dt;
		e.p[1][1] = y0 + out.speed * out.influence * dt;
	} else {
		e.p[1][0] = dt * TDBp_Sixth;
		e.p[1][1] = y0 + (y1 - y0) * TDBp_Sixth;
	}
	if (in.interp == TDB_InterpBezier) {
		e.p[2][0] = dt - in.influence * dt;
		e.p[2][1] = y1 - in.speed * in.influence * dt;
	} else {
		e.p[2][0] = dt - dt * TDBp_Sixth;
		e.p[2][1] = y1 - (y1 - y0) * TDBp_Sixth;
	}
	// TDBp_RunEase always passes true here; the temporal callers pass the stream's
	// TDB_StreamNonDecreasing flag.
	if (nonDecreasing) {
		BEZ_Curve curve = e.Curve();
		BEZ_CurveSetNonDecreasing(&curve, nullptr);
	}
	return e;
}

// Key times are subtracted in 64 bits, so keys near both ends of the int32 range cannot overflow,
// and the tick count is divided by the ticks per second.
double TDBp_Seconds(const TDB_Stream &s, int32_t from, int32_t to)
{
	const int64_t ticks = (int64_t)TDBp_Key(s, to)->time - (int64_t)TDBp_Key(s, from)->time;
	return (double)ticks / (double)s.timeScale;
}

/* ---- temporal evaluation ------------------------------------------------------------------------- */

ErrCode TDBp_TemporalEvaluator(TDB_StreamHandle stream, int32_t time, int32_t indexA)
{
	// The caller picks indexA so that time falls in [key indexA, key indexA + 1]; only non-custom,
	// non-spatial streams with both keys present are accepted.
	TDB_Stream &s = TDBp_Rec(stream);
	if (TDBp_IsCustom(s) || TDBp_IsSpatial(s) || indexA < 0 || indexA + 1 >= TDBp_NumKeys(s))
		return TDBp_BadParam(TDBp_SiteEvaluate);
	TDB_KeyHead *a = TDBp_Key(s, indexA);
	TDB_KeyHead *b = TDBp_Key(s, indexA + 1);
	double *out = TDBp_Array(s, TDBp_BuiltIn(s), TDB_ArrayValues);
	const double *av = TDBp_Array(s, a, TDB_ArrayValues);
	const double *bv = TDBp_Array(s, b, TDB_ArrayValues);
	const int32_t n = s.dimensions;
	const TDBp_SegKind kind = TDBp_SegmentKind(a->outInterp, b->inInterp);
	// Hold and Other segments give key A's values unchanged across the whole segment.
	if (kind == TDBp_SegKind::Hold || kind == TDBp_SegKind::Other) {
		std::copy(av, av + n, out);
		return VT_ErrNone;
	}
	const int64_t span = (int64_t)b->time - (int64_t)a->time;
	const int64_t into = (int64_t)time - (int64_t)a->time;
	// Linear uses the tick fraction directly. Example: keys at 100 and 300 with time 150 give into
	// 50, span 200, and a quarter of the way from av to bv.
	if (kind == TDBp_SegKind::Linear) {
		for (int32_t d = 0; d < n; ++d)
			out[d] = av[d] + (bv[d] - av[d]) * (double)into / (double)span;
		return VT_ErrNone;
	}
	// Curves work in seconds, because the speeds stored on keys are value units per second.
	const double dt = (double)span / (double)s.timeScale;
	const double x = (double)into / (double)s.timeScale;
	const bool nonDecreasing = (s.flags & TDB_StreamNonDecreasing) != 0;
	const double *aSpeed = TDBp_Array(s, a, TDB_ArrayOutSpeeds), *aInfl = TDBp_Array(s, a, TDB_ArrayOutInfluences);
	const double *bSpeed = TDBp_Array(s, b, TDB_ArrayInSpeeds), *bInfl = TDBp_Array(s, b, TDB_ArrayInInfluences);
	// Each dimension has its own speeds and influences, so a separate ease is built per dimension.
	// If an error stops the loop, earlier dimensions have already been written to out.
	for (int32_t d = 0; d < n; ++d) {
		TDBp_Ease ease = TDBp_MakeEase(dt, av[d], bv[d], {a->outInterp, aSpeed[d], aInfl[d]},
		                               {b->inInterp, bSpeed[d], bInfl[d]}, nonDecreasing);
		const BEZ_Curve curve = ease.Curve();
		if (ErrCode err = BEZ_EvaluateYFromX(&curve, x, &out[d]))
			return err;
	}
	return VT_ErrNone;
}

/* ---- the path ------------------------------------------------------------------------------------ */

TDBp_Run TDBp_RunAt(const TDB_Stream &s, int32_t index)
{
	// First the run walks back past floating keys to a non-floating one (or key 0). Then it walks
	// forward, summing segment lengths, until it reaches a non-floating key or the last key.
	// Example: with keys 2 and 3 floating and index 3, a goes to 1, and b stops at 4 with three
	// lengths added.
	const int32_t count = TDBp_NumKeys(s);
	TDBp_Run run{index, index, 0.0};
	while (run.a > 0 && TDBp_IsFloating(s, run.a))
		--run.a;
	run.b = run.a;
	// A run that starts at the last key is empty: a == b with length 0, which TDBp_RunEase reports
	// as Hold.
	if (run.a >= count - 1)
		return run;
	do {
		run.length += TDBp_SegmentLength(s, run.b);
		++run.b;
	} while (run.b < count - 1 && TDBp_IsFloating(s, run.b));
	return run;
}

// The ease covers the whole run, with distance going from 0 to run.length over the run's seconds.
// It takes its speeds and influences from the spatial blocks of the run's end keys. For any kind
// other than Curve, a zeroed ease is returned and callers must act on *kind instead.
TDBp_Ease TDBp_RunEase(const TDB_Stream &s, const TDBp_Run &run, TDBp_SegKind *kind)
{
	TDB_KeyHead *a = TDBp_Key(s, run.a);
	TDB_KeyHead *b = TDBp_Key(s, run.b);
	const TDB_SpatialBlock *as = TDBp_SpatialOf(a);
	const TDB_SpatialBlock *bs = TDBp_SpatialOf(b);
	*kind = run.a == run.b ? TDBp_SegKind::Hold : TDBp_SegmentKind(a->outInterp, b->inInterp);
	if (*kind != TDBp_SegKind::Curve)
		return TDBp_Ease{};
	return TDBp_MakeEase(TDBp_Seconds(s, run.a, run.b), 0.0, run.length,
	                     {a->outInterp, as->outSpeed, as->outInfluence},
	                     {b->inInterp, bs->inSpeed, bs->inInfluence}, true);
}

// The control points fill points as four consecutive blocks of n: p0, p1, p2, p3. A Bezier path
// offsets its handles from the keys by their tangents. Otherwise the handles sit at the chord's
// thirds, so the cubic traces the straight line at uniform speed. Multipliers (indexed d % 4) are
// applied for arc-length work and left out when points are evaluated.
void TDBp_SegmentPoints(const TDB_Stream &s, int32_t index, bool multiplied, double *points)
{
	const int32_t n = s.dimensions;
	TDB_KeyHead *k = TDBp_Key(s, index);
	TDB_KeyHead *l = TDBp_Key(s, index + 1);
	const double *kv = TDBp_Array(s, k, TDB_ArrayValues), *lv = TDBp_Array(s, l, TDB_ArrayValues);
	const double *kOut = TDBp_Array(s, k, TDB_ARRAY_OUT_TANGENTS), *lIn = TDBp_Array(s, l, TDB_ARRAY_IN_TANGENTS);
	const bool bezier = TDBp_BezierPath(s);
	for (int32_t d = 0; d < n; ++d) {
		const double m = multiplied ? s.multipliers[d % 4] : 1.0;
		const double p0 = kv[d] * m, p3 = lv[d] * m;
		points[d] = p0;
		points[n + d] = bezier ? (kv[d] + kOut[d]) * m : p0 + (p3 - p0) / 3.0;
		points[2 * n + d] = bezier ? (lv[d] + lIn[d]) * m : p0 + (p3 - p0) * 2.0 / 3.0;
		points[3 * n + d] = p3;
	}
}

// The curve points into points' storage, so points must outlive the curve and must not be resized
// while the curve is in use.
static BEZ_Curve CurveOn(int32_t n, std::vector<double> &points)
{
	double *p = points.data();
	return BEZ_Curve{n, {p, p + n, p + 2 * n, p + 3 * n}};
}

// Each pass rebuilds the table with more entries. The loop stops once the measured length grows by
// no more than the square root of accuracySq over the previous pass, or when the cap is reached.
// The first pass never stops early, since there is nothing to compare it with.
ErrCode TDBp_BuildArcTable(TDB_StreamHandle stream, int32_t index)
{
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = s.dimensions;
	std::vector<double> points((size_t)n * 4);
	TDBp_SegmentPoints(s, index, true, points.data());
	const BEZ_Curve curve = CurveOn(n, points);
	const double accuracy = std::sqrt(s.accuracySq);
	LIST_Handle table = TDBp_SpatialOf(TDBp_Key(s, index))->arcTable;
	double length = 0.0;
	for (int32_t entries = kArcEntriesFirst;; entries = entries * 2 - 1) {
		const double previous = length;
		if (ErrCode err = BEZ_BuildArcSpline(1, &curve, entries, &table, &length))
			return err;
		// The handle is stored back after every pass, so the key holds the latest table even if a
		// later pass fails.
		TDBp_SpatialOf(TDBp_Key(s, index))->arcTable = table;
		if (entries >= kArcEntriesMost || (entries > kArcEntriesFirst && length - previous <= accuracy))
			break;
	}
	// The converged length is cached on the key for later segment-length lookups.
	TDBp_SpatialOf(TDBp_Key(s, index))->segmentLength = length;
	return VT_ErrNone;
}

// The table is built lazily: only keys with no table yet pay for TDBp_BuildArcTable.
ErrCode TDBp_ArcTable(TDB_StreamHandle stream, int32_t index, LIST_Handle *table)
{
	const TDB_Stream &s = TDBp_Rec(stream);
	if (TDBp_SpatialOf(TDBp_Key(s, index))->arcTable == nullptr) {
		if (ErrCode err = TDBp_BuildArcTable(stream, index))
			return err;
	}
	*table = TDBp_SpatialOf(TDBp_Key(s, index))->arcTable;
	return VT_ErrNone;
}

/* The distance travelled in the run at time (stream scale) and the speed there. */
static ErrCode RunDistance(const TDB_Stream &s, const TDBp_Run &run, int32_t time, double *distance,
                           double *speed)
{
	*distance = 0.0;
	*speed = 0.0;
	TDBp_SegKind kind;
	TDBp_Ease ease = TDBp_RunEase(s, run, &kind);
	if (kind == TDBp_SegKind::Hold || kind == TDBp_SegKind::Other)
		return VT_ErrNone;
	const int64_t span = (int64_t)TDBp_Key(s, run.b)->time - (int64_t)TDBp_Key(s, run.a)->time;
	// into is clamped to [0, span], so times outside the run give its start or its end.
	const int64_t into = std::clamp<int64_t>((int64_t)time - (int64_t)TDBp_Key(s, run.a)->time, 0, span);
	// A linear run moves at constant speed. Example: length 100 over 48 ticks at 24 per second
	// gives speed 50 per second, and 12 ticks in gives distance 25.
	if (kind == TDBp_SegKind::Linear) {
		*distance = run.length * (double)into / (double)span;
		*speed = run.length / ((double)span / (double)s.timeScale);
		return VT_ErrNone;
	}
	const BEZ_Curve curve = ease.Curve();
	// x is in seconds, so the derivative comes out as distance per second.
	return BEZ_Evaluate1dDerivsFromX(&curve, (double)into / (double)s.timeScale, distance, speed, nullptr);
}

ErrCode TDBp_LocateOnPath(TDB_StreamHandle stream, int32_t time, int32_t index, TDBp_PathSpot *spot)
{
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = s.dimensions;
	const int32_t count = TDBp_NumKeys(s);
	// Arc-length mode and Bezier paths are only handled in two or three dimensions.
	if ((TDBp_ArcLengthMode(s) || TDBp_BezierPath(s)) && n != 2 && n != 3)
		return TDBp_Report(TDBp_SiteEvaluate, TDB_ErrNot2DOr3D, TDBp_PhGetValue);
	*spot = TDBp_PathSpot{TDBp_RunAt(s, std::clamp(index, 0, count - 1)), 0, 0.0, 0.0, 0.0};
	spot->segment = spot->run.a;
	// An empty run means the index was the last key. With a single key, segment is 0 and t is 0.
	if (spot->run.a == spot->run.b) {
		/* the last key: the end of the last segment */
		spot->segment = std::max(count - 2, 0);
		spot->t = count > 1 ? 1.0 : 0.0;
		return VT_ErrNone;
	}
	if (ErrCode err = RunDistance(s, spot->run, time, &spot->s, &spot->speed))
		return err;
	/* walk over the roving keys to the segment that holds the distance */
	double rest = spot->s;
	int32_t k = spot->run.a;
	// The walk never passes the run's last segment, so any distance left over stays in that
	// segment. Example: lengths 4 and 6 with s = 7 give the second segment with rest 3.
	while (k < spot->run.b - 1 && rest > TDBp_SegmentLength(s, k)) {
		rest -= TDBp_SegmentLength(s, k);
		++k;
	}
	spot->segment = k;
	const double length = TDBp_SegmentLength(s, k);
	// Only the combination of arc-length mode and a Bezier path maps distance to parameter through
	// the arc table. Every other combination takes t proportional to the distance, and a
	// zero-length segment gets t = 0.
	if (TDBp_ArcLengthMode(s) && TDBp_BezierPath(s)) {
		LIST_Handle table = nullptr;
		if (ErrCode err = TDBp_ArcTable(stream, k, &table))
			return err;
		std::vector<double> points((size_t)n * 4);
		TDBp_SegmentPoints(s, k, true, points.data());
		const BEZ_Curve curve = CurveOn(n, points);
		int32_t curveIndex = 0;
		return BEZ_TFromSSpline(1, &curve, rest, kArcEntriesFirst, &table, &curveIndex, &spot->t);
	}
	spot->t = length > 0.0 ? std::clamp(rest / length, 0.0, 1.0) : 0.0;
	return VT_ErrNone;
}

ErrCode TDBp_SpatialEvaluator(TDB_StreamHandle stream, int32_t time, int32_t indexA)
{
	TDB_Stream &s = TDBp_Rec(stream);
	// Only non-custom spatial streams with both keys present are accepted, mirroring the temporal
	// evaluator's checks.
	if (TDBp_IsCustom(s) || !TDBp_IsSpatial(s) || indexA < 0 || indexA + 1 >= TDBp_NumKeys(s))
		return TDBp_BadParam(TDBp_SiteEvaluate);
	TDBp_PathSpot spot;
	if (ErrCode err = TDBp_LocateOnPath(stream, time, indexA, &spot))
		return err;
	const int32_t n = s.dimensions;
	double *out = TDBp_Array(s, TDBp_BuiltIn(s), TDB_ArrayValues);
	if (TDBp_BezierPath(s)) {
		std::vector<double> points((size_t)n * 4);
		// Evaluation uses the unmultiplied points, so values come out in the stream's own units,
		// while spot.t was found on the multiplied ones.
		TDBp_SegmentPoints(s, spot.segment, false, points.data());
		const BEZ_Curve curve = CurveOn(n, points);
		if (ErrCode err = BEZ_EvaluatePoint(&curve, spot.t, out))
			return err;
	} else {
		const double *kv = TDBp_Array(s, TDBp_Key(s, spot.segment), TDB_ArrayValues);
		const double *lv = TDBp_Array(s, TDBp_Key(s, spot.segment + 1), TDB_ArrayValues);
		for (int32_t d = 0; d < n; ++d)
			out[d] = kv[d] + (lv[d] - kv[d]) * spot.t;
	}
	/* the path parameter, right after the values */
	TDBp_Array(s, TDBp_BuiltIn(s), TDB_ARRAY_IN_TANGENTS)[0] = spot.t;
	return VT_ErrNone;
}
