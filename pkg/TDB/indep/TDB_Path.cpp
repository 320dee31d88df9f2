/*
 * Answers queries about a stream at a time: derivatives, the segment and parameter of a time on a
 * spatial path, the path's direction there, the times a segment stops moving, the time range a
 * change to a key invalidates, and dragging a path segment through a point. Time lookups go
 * through KeyAt, which converts the time, brings a dirty stream up to date and finds the key
 * before it. Spatial queries then reuse TDBp_LocateOnPath and TDBp_SegmentPoints. Most public
 * entry points leave zeros in their outputs when they fail.
 */
#include "TDB/indep/TDBp_Interp.h"

#include <algorithm>
#include <cmath>
#include <vector>

TDBP_NO_CONTRACTION

namespace {

BEZ_Curve CurveOn(int32_t n, std::vector<double> &points)
{
	double *p = points.data();
	return BEZ_Curve{n, {p, p + n, p + 2 * n, p + 3 * n}};
}

double Norm(const double *v, int32_t n)
{
	double sum = 0.0;
	for (int32_t d = 0; d < n; ++d)
		sum += v[d] * v[d];
	return std::sqrt(sum);
}

/* The key a time falls after (-1 before the first key) of a checked keyed stream with keys, after
 * the update. */
ErrCode KeyAt(TDB_StreamHandle stream, int32_t site, int32_t phrase, const T_Time *time, int32_t streamTime,
              int32_t *t, int32_t *index)
{
	// The order is: convert the time, reject an empty stream, update, then search, so the search
	// sees the recomputed keys.
	if (ErrCode err = TDBp_StreamTime(stream, time, streamTime, site, phrase, t))
		return err;
	if (TDBp_NumKeys(TDBp_Rec(stream)) == 0)
		return TDBp_Report(site, TDB_ErrNoKeys, phrase);
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	*index = TDBp_FindIndex(TDBp_Rec(stream), *t, nullptr);
	return VT_ErrNone;
}

/* ---- derivatives --------------------------------------------------------------------------------- */

/* Value units per second of a non-spatial stream in the segment from key index. */
ErrCode TemporalDeriv(const TDB_Stream &s, int32_t time, int32_t index, double *deriv)
{
	TDB_KeyHead *a = TDBp_Key(s, index);
	TDB_KeyHead *b = TDBp_Key(s, index + 1);
	const TDBp_SegKind kind = TDBp_SegmentKind(a->outInterp, b->inInterp);
	// Hold and Other segments leave deriv as it is; Deriv has already filled it with zeros.
	if (kind == TDBp_SegKind::Hold || kind == TDBp_SegKind::Other)
		return VT_ErrNone;
	const double *av = TDBp_Array(s, a, TDB_ArrayValues), *bv = TDBp_Array(s, b, TDB_ArrayValues);
	const double dt = TDBp_Seconds(s, index, index + 1);
	const double x = (double)((int64_t)time - (int64_t)a->time) / (double)s.timeScale;
	const bool nonDecreasing = (s.flags & TDB_StreamNonDecreasing) != 0;
	for (int32_t d = 0; d < s.dimensions; ++d) {
		if (kind == TDBp_SegKind::Linear) {
			// Example: a change of 10 units over 2 seconds gives 5 per second.
			deriv[d] = (bv[d] - av[d]) / dt;
			continue;
		}
		TDBp_Ease ease = TDBp_MakeEase(dt, av[d], bv[d],
		                               {a->outInterp, TDBp_Array(s, a, TDB_ArrayOutSpeeds)[d],
		                                TDBp_Array(s, a, TDB_ArrayOutInfluences)[d]},
		                               {b->inInterp, TDBp_Array(s, b, TDB_ArrayInSpeeds)[d],
		                                TDBp_Array(s, b, TDB_ArrayInInfluences)[d]},
		                               nonDecreasing);
		const BEZ_Curve curve = ease.Curve();
		// x is in seconds, so dy/dx is already in value units per second.
		if (ErrCode err = BEZ_Evaluate1dDerivFromX(&curve, x, &deriv[d]))
			return err;
	}
	return VT_ErrNone;
}

/* dP/dparameter of the path segment at t. */
ErrCode SegmentDeriv(const TDB_Stream &s, int32_t segment, double t, double *deriv)
{
	const int32_t n = s.dimensions;
	std::vector<double> points((size_t)n * 4);
	// The points are unmultiplied, so the derivative is in the stream's own units per unit of
	// parameter.
	TDBp_SegmentPoints(s, segment, false, points.data());
	const BEZ_Curve curve = CurveOn(n, points);
	return BEZ_EvaluateDeriv(&curve, t, deriv);
}

/* Value units per second of a spatial stream in the run of key index: the path's direction per
 * unit of distance times the speed along it. */
ErrCode SpatialDeriv(TDB_StreamHandle stream, int32_t time, int32_t index, double *deriv)
{
	TDBp_PathSpot spot;
	if (ErrCode err = TDBp_LocateOnPath(stream, time, index, &spot))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = s.dimensions;
	// Zero speed, or a run that starts at the last key, leaves deriv at zero.
	if (spot.speed == 0.0 || spot.run.a == spot.run.b)
		return VT_ErrNone;
	std::vector<double> dp((size_t)n);
	if (ErrCode err = SegmentDeriv(s, spot.segment, spot.t, dp.data()))
		return err;
	/* parameter per distance: arc length is measured with the multipliers applied */
	double perDistance = 0.0;
	// In arc-length mode the parameter advances by 1 / |dP/dt| per unit of distance, measured with
	// multipliers. Otherwise t was taken proportional to distance, so the rate is 1 / length.
	// Example: chord (30, 40), a stored length of 50 and speed 20 give (12, 16).
	if (TDBp_ArcLengthMode(s) && TDBp_BezierPath(s)) {
		std::vector<double> scaled(dp);
		for (int32_t d = 0; d < n; ++d)
			scaled[d] *= s.multipliers[d % 4];
		const double norm = Norm(scaled.data(), n);
		perDistance = norm > 0.0 ? 1.0 / norm : 0.0;
	} else {
		const double length = TDBp_SegmentLength(s, spot.segment);
		perDistance = length > 0.0 ? 1.0 / length : 0.0;
	}
	for (int32_t d = 0; d < n; ++d)
		deriv[d] = dp[d] * perDistance * spot.speed;
	return VT_ErrNone;
}

ErrCode Deriv(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, double *deriv)
{
	const TDB_Stream &s = TDBp_Rec(stream);
	std::fill(deriv, deriv + s.dimensions, 0.0);
	// A constant stream has zero derivative, but the time is still converted so that a bad time is
	// reported.
	if (TDBp_IsConstant(s)) {
		if (TDBp_BuiltIn(TDBp_Rec(stream))->time == TDB_NO_TIME)
			return TDBp_Report(TDBp_SiteDeriv, TDB_ErrNoKeys, TDBp_PhGetValue);
		int32_t t = TDB_NO_TIME;
		return TDBp_StreamTime(stream, time, streamTime, TDBp_SiteDeriv, TDBp_PhGetValue, &t);
	}
	int32_t t = TDB_NO_TIME, index = -1;
	if (ErrCode err = KeyAt(stream, TDBp_SiteDeriv, TDBp_PhGetValue, time, streamTime, &t, &index))
		return err;
	const TDB_Stream &rec = TDBp_Rec(stream);
	// Before the first key, or at or after the last, the derivative is zero.
	if (index < 0 || index >= TDBp_NumKeys(rec) - 1)
		return VT_ErrNone;
	return TDBp_IsSpatial(rec) ? SpatialDeriv(stream, t, index, deriv) : TemporalDeriv(rec, t, index, deriv);
}

ErrCode CheckDerivable(TDB_StreamHandle stream, const void *out)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteDeriv, TDBp_PhDerivative))
		return err;
	if (TDBp_IsCustom(TDBp_Rec(stream)))
		return TDBp_Report(TDBp_SiteDeriv, TDB_ErrCustom, TDBp_PhDerivative);
	if (!out)
		return TDBp_ReportDetail(TDBp_SiteDeriv, VT_ErrBadParam, TDBp_PhDerivative);
	return VT_ErrNone;
}

} // namespace

ErrCode TDB_GetDeriv(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, double *deriv)
{
	if (ErrCode err = CheckDerivable(stream, deriv))
		return err;
	const ErrCode err = Deriv(stream, time, streamTime, deriv);
	if (err)
		std::fill(deriv, deriv + TDBp_Rec(stream).dimensions, 0.0);
	return err;
}

ErrCode TDB_GetDerivs(TDB_StreamHandle stream, const T_Time *start, const T_Time *step, int32_t count,
                      double *derivs)
{
	if (ErrCode err = CheckDerivable(stream, derivs))
		return err;
	// Sample i is taken at start + i * step; the step is added before every sample after the
	// first.
	if (!start || !step || count < 0)
		return TDBp_ReportDetail(TDBp_SiteDeriv, VT_ErrBadParam, TDBp_PhDerivative);
	const int32_t n = TDBp_Rec(stream).dimensions;
	T_Time time = *start;
	for (int32_t i = 0; i < count; ++i) {
		ErrCode err = i > 0 ? TDB_AddTime(&time, step, &time) : VT_ErrNone;
		if (!err)
			err = Deriv(stream, &time, 0, derivs + (ptrdiff_t)i * n);
		// Any failure zeroes every sample, including those already computed.
		if (err) {
			std::fill(derivs, derivs + (ptrdiff_t)count * n, 0.0);
			return err;
		}
	}
	return VT_ErrNone;
}

/* ---- the path at a time -------------------------------------------------------------------------- */

namespace {

/* The segment and parameter of a time on the path of a checked spatial keyed stream; before the
 * first key the path's start, after the last its end. */
ErrCode PathPlace(TDB_StreamHandle stream, int32_t site, int32_t phrase, const T_Time *time, int32_t streamTime,
                  int32_t *segment, double *t)
{
	if (TDBp_IsConstant(TDBp_Rec(stream)))
		return TDBp_Report(site, TDB_ErrConstant, phrase);
	int32_t at = TDB_NO_TIME, index = -1;
	if (ErrCode err = KeyAt(stream, site, phrase, time, streamTime, &at, &index))
		return err;
	const int32_t count = TDBp_NumKeys(TDBp_Rec(stream));
	// Before the first key, or with fewer than two keys, the place is the path's start. At or
	// after the last key it is the end of segment count - 2.
	if (index < 0 || count < 2) {
		*segment = 0;
		*t = 0.0;
		return VT_ErrNone;
	}
	if (index >= count - 1) {
		*segment = count - 2;
		*t = 1.0;
		return VT_ErrNone;
	}
	TDBp_PathSpot spot;
	if (ErrCode err = TDBp_LocateOnPath(stream, at, index, &spot))
		return err;
	*segment = spot.segment;
	*t = spot.t;
	return VT_ErrNone;
}

ErrCode CheckSpatialNumeric(TDB_StreamHandle stream, int32_t site, int32_t phrase)
{
	if (ErrCode err = TDBp_CheckSpatial(stream, site, phrase))
		return err;
	if (TDBp_IsCustom(TDBp_Rec(stream)))
		return TDBp_Report(site, TDB_ErrCustom, phrase);
	return VT_ErrNone;
}

} // namespace

ErrCode TDB_CalculateTFromStream(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t *segment,
                                 double *t)
{
	if (segment)
		*segment = 0;
	if (t)
		*t = 0.0;
	if (ErrCode err = CheckSpatialNumeric(stream, TDBp_SiteCalcT, TDBp_PhSpatial))
		return err;
	if (!segment || !t)
		return TDBp_BadParam(TDBp_SiteCalcT);
	const ErrCode err = PathPlace(stream, TDBp_SiteCalcT, TDBp_PhSpatial, time, streamTime, segment, t);
	if (err) {
		*segment = 0;
		*t = 0.0;
	}
	return err;
}

ErrCode TDB_GetSpaceTangent(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, double *tangent)
{
	if (ErrCode err = CheckSpatialNumeric(stream, TDBp_SiteSpaceTangent, TDBp_PhDerivNonSpatial))
		return err;
	if (!tangent)
		return TDBp_ReportDetail(TDBp_SiteSpaceTangent, VT_ErrBadParam, TDBp_PhDerivative);
	const int32_t n = TDBp_Rec(stream).dimensions;
	std::fill(tangent, tangent + n, 0.0);
	int32_t segment = 0;
	double t = 0.0;
	if (ErrCode err = PathPlace(stream, TDBp_SiteSpaceTangent, TDBp_PhDerivNonSpatial, time, streamTime, &segment, &t))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	// With fewer than two keys there is no segment, and the tangent stays zero.
	if (TDBp_NumKeys(s) < 2)
		return VT_ErrNone;
	std::vector<double> points((size_t)n * 4);
	TDBp_SegmentPoints(s, segment, false, points.data());
	const BEZ_Curve curve = CurveOn(n, points);
	std::vector<double> dir((size_t)n);
	if (ErrCode err = BEZ_EvaluateDeriv(&curve, t, dir.data()))
		return err;
	/* Where a handle lies on its key the derivative vanishes; the direction is then the one the
	 * curve leaves (or reaches) the key in: toward the other handle, or along the chord. */
	const double *p = points.data();
	const auto along = [&](int32_t from, int32_t to) {
		for (int32_t d = 0; d < n; ++d)
			dir[(size_t)d] = p[to * n + d] - p[from * n + d];
	};
	// Example: at t = 0 with p1 on p0, the direction becomes p2 - p0. If p0, p1 and p2 all
	// coincide, it falls back to the chord from p0 to p3.
	if (Norm(dir.data(), n) < 1e-12)
		along(t < 0.5 ? 0 : 1, t < 0.5 ? 2 : 3);
	if (Norm(dir.data(), n) < 1e-12)
		along(0, 3);
	const double norm = Norm(dir.data(), n);
	// If all four points coincide, no direction exists and the tangent stays zero.
	if (norm >= 1e-12) {
		for (int32_t d = 0; d < n; ++d)
			tangent[d] = dir[(size_t)d] / norm;
	}
	return VT_ErrNone;
}

/* ---- zero speed ----------------------------------------------------------------------------------- */

namespace {

/* The parameters in [0, 1] where the y of an ease stops: roots of its derivative, a quadratic. */
void StopParameters(const TDBp_Ease &e, std::vector<double> *us)
{
	const double d0 = e.p[1][1] - e.p[0][1], d1 = e.p[2][1] - e.p[1][1], d2 = e.p[3][1] - e.p[2][1];
	// The cubic's y' is proportional to (1-u)^2 d0 + 2u(1-u) d1 + u^2 d2, which expands to a u^2 +
	// b u + c. Example: d0 = 1, d1 = -1, d2 = 1 give a = 4, b = -4, c = 1, with a double root at
	// 0.5.
	const double a = d0 - 2.0 * d1 + d2, b = 2.0 * (d1 - d0), c = d0;
	const double size = std::max({std::fabs(d0), std::fabs(d1), std::fabs(d2)});
	if (size == 0.0)
		return; /* the value does not move at all */
	// The threshold scales with the handle differences, so nearly straight cubics fall to the
	// linear case whatever their units.
	const double tiny = size * 1e-12;
	std::vector<double> roots;
	if (std::fabs(a) <= tiny) {
		if (std::fabs(b) > tiny)
			roots.push_back(-c / b);
	} else {
		const double disc = b * b - 4.0 * a * c;
		if (disc >= 0.0) {
			// Taking q with the sign of b avoids cancellation, and the second root follows as c /
			// q, since the roots multiply to c / a.
			const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
			roots.push_back(q / a);
			if (q != 0.0)
				roots.push_back(c / q);
		}
	}
	// Roots a hair outside [0, 1] are kept and clamped, so stops exactly at a key survive
	// rounding.
	for (double u : roots) {
		if (u >= -1e-12 && u <= 1.0 + 1e-12)
			us->push_back(std::clamp(u, 0.0, 1.0));
	}
}

/* The stream times of the stop parameters of an ease that starts at key time start. */
ErrCode StopTimes(TDBp_Ease ease, const TDB_Stream &s, int32_t start, int32_t lo, int32_t hi,
                  std::vector<int32_t> *times)
{
	std::vector<double> us;
	StopParameters(ease, &us);
	const BEZ_Curve curve = ease.Curve();
	for (double u : us) {
		double point[2];
		if (ErrCode err = BEZ_EvaluatePoint(&curve, u, point))
			return err;
		// The stop parameter's x is in seconds; it is rounded to ticks and offset from the ease's
		// start key.
		const int64_t t = (int64_t)start + std::llround(point[0] * (double)s.timeScale);
		// Only times inside [lo, hi] are kept, because a run's ease can stop in another segment of
		// the run.
		if (t >= lo && t <= hi)
			times->push_back((int32_t)t);
	}
	return VT_ErrNone;
}

ErrCode ZeroSpeedTimes(const TDB_Stream &s, int32_t index, std::vector<int32_t> *times)
{
	TDB_KeyHead *a = TDBp_Key(s, index);
	TDB_KeyHead *b = TDBp_Key(s, index + 1);
	// A spatial stream uses the distance ease of the whole run, starting at the run's first key
	// and filtered to this segment. A non-spatial stream collects stops from every dimension.
	if (TDBp_IsSpatial(s)) {
		const TDBp_Run run = TDBp_RunAt(s, index);
		TDBp_SegKind kind;
		const TDBp_Ease ease = TDBp_RunEase(s, run, &kind);
		if (kind != TDBp_SegKind::Curve)
			return VT_ErrNone;
		return StopTimes(ease, s, TDBp_Key(s, run.a)->time, a->time, b->time, times);
	}
	if (TDBp_SegmentKind(a->outInterp, b->inInterp) != TDBp_SegKind::Curve)
		return VT_ErrNone;
	const double dt = TDBp_Seconds(s, index, index + 1);
	const bool nonDecreasing = (s.flags & TDB_StreamNonDecreasing) != 0;
	for (int32_t d = 0; d < s.dimensions; ++d) {
		const TDBp_Ease ease = TDBp_MakeEase(
			dt, TDBp_Array(s, a, TDB_ArrayValues)[d], TDBp_Array(s, b, TDB_ArrayValues)[d],
			{a->outInterp, TDBp_Array(s, a, TDB_ArrayOutSpeeds)[d], TDBp_Array(s, a, TDB_ArrayOutInfluences)[d]},
			{b->inInterp, TDBp_Array(s, b, TDB_ArrayInSpeeds)[d], TDBp_Array(s, b, TDB_ArrayInInfluences)[d]},
			nonDecreasing);
		if (ErrCode err = StopTimes(ease, s, a->time, a->time, b->time, times))
			return err;
	}
	return VT_ErrNone;
}

} // namespace

ErrCode TDB_GetZeroVelocityPoints(TDB_StreamHandle stream, int32_t index, int32_t maxCount, int32_t *times,
                                  int32_t *count)
{
	if (count)
		*count = 0;
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteZeroVelocity, TDBp_PhInquire, index))
		return err;
	if (TDBp_IsCustom(TDBp_Rec(stream)))
		return TDBp_Report(TDBp_SiteZeroVelocity, TDB_ErrCustom, TDBp_PhInquire);
	// With maxCount 0, times may be null, and only the checks and the zero count happen.
	if (!count || maxCount < 0 || (maxCount > 0 && !times))
		return TDBp_BadParam(TDBp_SiteZeroVelocity);
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	if (index + 1 >= TDBp_NumKeys(s))
		return VT_ErrNone;
	std::vector<int32_t> found;
	if (ErrCode err = ZeroSpeedTimes(s, index, &found))
		return err;
	// Stops from several dimensions, or a double root, can give the same tick, so duplicates are
	// removed. At most maxCount times are written, and count reports how many were written.
	std::sort(found.begin(), found.end());
	found.erase(std::unique(found.begin(), found.end()), found.end());
	const int32_t written = std::min((int32_t)found.size(), maxCount);
	std::copy(found.begin(), found.begin() + written, times);
	*count = written;
	return VT_ErrNone;
}

/* ---- what a change of a key invalidates ---------------------------------------------------------- */

namespace {

/* Whether key index recomputes something from its neighbours' values. */
bool FollowsNeighbours(const TDB_Stream &s, int32_t index)
{
	const TDB_KeyHead *key = TDBp_Key(s, index);
	const bool bezierSide = key->inInterp == TDB_InterpBezier || key->outInterp == TDB_InterpBezier;
	// A modifiable key with a Bezier side recomputes its tangents from its neighbours. On a
	// spatial Bezier path, a key also counts when it is spatially modifiable or has neither user
	// spatial bit set.
	if ((key->flags & TDB_KeyModifiable) && bezierSide && !TDBp_IsCustom(s))
		return true;
	if (!TDBp_IsSpatial(s) || !TDBp_BezierPath(s))
		return false;
	return (TDBp_SpatialOf(const_cast<TDB_KeyHead *>(key))->spFlags & TDB_SpKeyModifiable) ||
	       (key->flags & (TDB_KeyUserSpatial2 | TDB_KeyUserSpatial4)) == 0;
}

} // namespace

ErrCode TDB_PredictInvalid(TDB_StreamHandle stream, int32_t index, int32_t *firstTime, int32_t *lastTime)
{
	if (firstTime)
		*firstTime = TDB_NO_TIME;
	if (lastTime)
		*lastTime = TDB_NO_TIME;
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SitePredict, TDBp_PhInquire, index))
		return err;
	if (!firstTime || !lastTime)
		return TDBp_BadParam(TDBp_SitePredict);
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t count = TDBp_NumKeys(s);
	int32_t lo = index, hi = index;
	// The range widens by one key on each side whose automatic tangents follow the changed key.
	if (lo > 0 && FollowsNeighbours(s, lo - 1))
		--lo;
	if (hi < count - 1 && FollowsNeighbours(s, hi + 1))
		++hi;
	if (TDBp_IsSpatial(s)) {
		/* lengths along a run change the times of its roving keys and the ease of its ends */
		lo = TDBp_RunAt(s, lo).a;
		const TDBp_Run last = TDBp_RunAt(s, hi);
		hi = TDBp_IsFloating(s, hi) ? last.b : hi;
	}
	*firstTime = lo > 0 ? TDBp_Key(s, lo - 1)->time : TDB_NO_TIME;
	*lastTime = hi < count - 1 ? TDBp_Key(s, hi + 1)->time : TDB_NO_TIME;
	return VT_ErrNone;
}

/* ---- dragging the path ----------------------------------------------------------------------------- */

ErrCode TDB_DirectManipArc(TDB_StreamHandle stream, int32_t index, double t, const double *point)
{
	if (ErrCode err = CheckSpatialNumeric(stream, TDBp_SiteDirectManip, TDBp_PhSpatial))
		return err;
	const int32_t n = TDBp_Rec(stream).dimensions;
	if (n != 2 && n != 3)
		return TDBp_Report(TDBp_SiteDirectManip, TDB_ErrNot2DOr3D, TDBp_PhSpatial);
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteDirectManip, TDBp_PhAlterKey, index))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	if (index + 1 >= TDBp_NumKeys(s))
		return TDBp_ReportDetail(TDBp_SiteDirectManip, VT_ErrOutOfRange, TDBp_StrKeyIndex);
	// Writing the test as !(t >= 0 && t <= 1) also rejects NaN, and every coordinate of point must
	// be finite.
	if (!point || !(t >= 0.0 && t <= 1.0) || std::any_of(point, point + n, [](double v) { return !std::isfinite(v); }))
		return TDBp_BadParam(TDBp_SiteDirectManip);
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	/* the Bezier segment through the keys' tangents, whatever the path draws */
	const TDB_Stream &rec = TDBp_Rec(stream);
	TDB_KeyHead *k = TDBp_Key(rec, index);
	TDB_KeyHead *l = TDBp_Key(rec, index + 1);
	const double *kv = TDBp_Array(rec, k, TDB_ArrayValues), *lv = TDBp_Array(rec, l, TDB_ArrayValues);
	std::vector<double> points((size_t)n * 4);
	for (int32_t d = 0; d < n; ++d) {
		points[(size_t)d] = kv[d];
		points[(size_t)(n + d)] = kv[d] + TDBp_Array(rec, k, TDB_ARRAY_OUT_TANGENTS)[d];
		points[(size_t)(2 * n + d)] = lv[d] + TDBp_Array(rec, l, TDB_ARRAY_IN_TANGENTS)[d];
		points[(size_t)(3 * n + d)] = lv[d];
	}
	BEZ_Curve curve = CurveOn(n, points);
	// BEZ_DirectManipCurve reshapes the curve through the points vector it refers to; the new
	// handles are then read back as offsets from the keys.
	if (ErrCode err = BEZ_DirectManipCurve(&curve, t, point))
		return err;
	std::vector<double> out((size_t)n), in((size_t)n);
	for (int32_t d = 0; d < n; ++d) {
		out[(size_t)d] = points[(size_t)(n + d)] - kv[d];
		in[(size_t)d] = points[(size_t)(2 * n + d)] - lv[d];
	}
	// Only the out tangent of key index and the in tangent of key index + 1 change.
	TDBp_SpaceTangentsChanged(stream, index, nullptr, out.data());
	TDBp_SpaceTangentsChanged(stream, index + 1, in.data(), nullptr);
	return VT_ErrNone;
}
