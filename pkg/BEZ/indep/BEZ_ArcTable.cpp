/*
 * Builds and reads arc-length tables for cubics. A table is a list of BEZ_ArcEntry pairs: a
 * parameter sampled evenly, and the summed chord length up to that sample. A single curve's table
 * runs t over 0..1. A spline table runs u = curve index + t over all curves. Lookups invert the
 * table by binary search and linear interpolation between neighbours. They build the table on
 * first use when the caller's handle is null or empty, and otherwise reuse it as is. Evaluation by
 * distance builds a temporary table to place points at equal arc spacing. Allocation failures
 * become VT_ErrOutOfMemory through Guarded.
 */
#include "BEZ.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

namespace {

double StepLength(const double *from, const double *to, int32_t n)
{
	double sum = 0.0;
	for (int32_t k = 0; k < n; ++k) {
		const double d = to[k] - from[k];
		sum += d * d;
	}
	// Chord length between samples stands in for arc length, so finer tables give longer, more
	// accurate totals.
	return std::sqrt(sum);
}

/* Entries 1..count-1 of one curve into entries[0..count-2]: t = i * (1 / (count - 1)) (1 exactly
 * for the last entry when exactEnd), offset by uOffset, lengths continuing from sOffset. scratch
 * holds 2 n doubles. Answers the length at the curve's end. */
double FillCurveEntries(const BEZp_Ctpts &c, int32_t count, double uOffset, double sOffset, bool exactEnd,
                        double *scratch, BEZ_ArcEntry *entries)
{
	double *previous = scratch, *current = scratch + c.n;
	// Callers keep count at least 2 so the division is finite. For example, count 5 gives a step
	// of 0.25.
	const double step = 1.0 / (double)(count - 1);
	double s = sOffset;
	BEZp_Point(c, 0.0, previous);
	for (int32_t i = 1; i < count; ++i) {
		// Forcing t to exactly 1 makes the last entry of spline curve i land on u = i + 1 despite
		// rounding in i * step.
		const double t = exactEnd && i == count - 1 ? 1.0 : (double)i * step;
		BEZp_Point(c, t, current);
		s += StepLength(previous, current, c.n);
		// Written one slot early because entry 0 of the curve belongs to the caller: the table's
		// first entry or the previous curve's last.
		entries[i - 1] = {uOffset + t, s};
		// The swap reuses the last point, so each sample is evaluated once.
		std::swap(previous, current);
	}
	return s;
}

/* The locked items of a table that holds at least one entry. */
class TableView {
public:
	explicit TableView(LIST_Handle table) : table_(table) {}
	ErrCode Open(int32_t site)
	{
		if (const ErrCode err = LIST_GetNumItems(table_, &count_))
			return err;
		// The size check refuses a list built for some other item type before its items are read
		// as entries.
		if ((*table_)->itemSize != BEZ_ARC_ITEM_SIZE)
			return BEZp_Refuse(site, BEZp_StrWrongItemSize);
		// An empty table leaves entries_ null; the lookup callers build a table before opening a
		// view.
		if (count_ == 0)
			return VT_ErrNone;
		void *first = nullptr;
		const ErrCode err = lock_.Items(table_, &first);
		entries_ = static_cast<BEZ_ArcEntry *>(first);
		return err;
	}
	BEZ_ArcEntry *Entries() const { return entries_; }
	int32_t Count() const { return count_; }

private:
	BEZp_ListLock lock_;
	LIST_Handle table_;
	BEZ_ArcEntry *entries_ = nullptr;
	int32_t count_ = 0;
};

/* The parameter (t or u) at length s in a table of count >= 1 entries. */
double ParameterAtLength(const BEZ_ArcEntry *e, int32_t count, double s, double endParameter)
{
	const double total = e[count - 1].s;
	// Lengths at or below 0, or within tolerance of it, map to parameter 0. Lengths at or past the
	// total map to endParameter, so lookups never extrapolate.
	if (std::fabs(s) < BEZp_EndTolerance || s < 0.0)
		return 0.0;
	if (std::fabs(s - total) < BEZp_EndTolerance || s > total)
		return endParameter;
	// Finds the first entry whose length is not below s.
	const BEZ_ArcEntry *hit = std::lower_bound(e, e + count, s,
	                                           [](const BEZ_ArcEntry &a, double v) { return a.s < v; });
	if (hit == e + count)
		return endParameter;
	if (hit->s == s || hit == e)
		return hit->t;
	const BEZ_ArcEntry &lo = hit[-1];
	// Equal neighbouring lengths (a zero-length step) would divide by zero, so the upper entry's
	// parameter is used.
	if (!(hit->s > lo.s))
		return hit->t;
	// Example: neighbours (t 0.5, s 2) and (t 1, s 4) with s = 3 give 0.5 + 0.5 * 1 / 2 = 0.75.
	return lo.t + (hit->t - lo.t) * (s - lo.s) / (hit->s - lo.s);
}

double LengthAtParameter(const BEZ_ArcEntry *e, int32_t count, double t)
{
	const double total = e[count - 1].s;
	// Clamps to 0..1, so this serves single-curve tables only.
	if (std::fabs(t) < BEZp_EndTolerance || t < 0.0)
		return 0.0;
	if (std::fabs(t - 1.0) < BEZp_EndTolerance || t > 1.0)
		return total;
	const BEZ_ArcEntry *hit = std::lower_bound(e, e + count, t,
	                                           [](const BEZ_ArcEntry &a, double v) { return a.t < v; });
	if (hit == e + count)
		return total;
	if (hit->t == t || hit == e)
		return hit->s;
	const BEZ_ArcEntry &lo = hit[-1];
	// Equal parameters cannot be interpolated between, so the upper entry's length is used.
	if (!(hit->t > lo.t))
		return hit->s;
	return lo.s + (hit->s - lo.s) * (t - lo.t) / (hit->t - lo.t);
}

ErrCode CheckTableArgs(int32_t site, int32_t count, const LIST_Handle *table)
{
	if (table == nullptr)
		return BEZp_Refuse(site, BEZp_StrNullArgument);
	// Fewer than 2 entries would make the sampling step divide by zero.
	if (count < 2)
		return BEZp_Refuse(site, BEZp_StrBadCount);
	return VT_ErrNone;
}

/* Sizes the table for count entries and answers its locked items. */
ErrCode OpenForBuilding(BEZp_OutputList &out, BEZp_ListLock &lock, int64_t count, int32_t site,
                        BEZ_ArcEntry **entries)
{
	// Checked before the cast to int32_t, because a spline's count is a 64-bit product.
	if (count > LIST_MAX_ITEMS)
		return BEZp_Refuse(site, BEZp_StrTooManyPoints, VT_ErrOutOfRange);
	if (const ErrCode err = out.Open())
		return err;
	if (const ErrCode err = LIST_SetNumItems((int32_t)count, out.List(), nullptr))
		return err;
	void *first = nullptr;
	const ErrCode err = lock.Items(out.List(), &first);
	*entries = static_cast<BEZ_ArcEntry *>(first);
	return err;
}

ErrCode BuildTable(const BEZ_Curve *curve, int32_t count, LIST_Handle *table, double *length)
{
	std::vector<double> scratch((size_t)std::max(curve->dimensionCount, 0) * 2);
	BEZp_OutputList out(table, BEZ_ARC_ITEM_SIZE, BEZp_SiteArc);
	double total = 0.0;
	{
		BEZp_ListLock lock;
		BEZ_ArcEntry *entries = nullptr;
		if (const ErrCode err = OpenForBuilding(out, lock, count, BEZp_SiteArc, &entries))
			return err;
		entries[0] = {0.0, 0.0};
		total = FillCurveEntries(BEZp_FromCurve(*curve), count, 0.0, 0.0, false, scratch.data(), entries + 1);
	}
	out.Commit();
	if (length != nullptr)
		*length = total;
	return VT_ErrNone;
}

ErrCode BuildSpline(int32_t curveCount, const BEZ_Curve *curves, int32_t countPerCurve, LIST_Handle *table,
                    double *length)
{
	// One scratch buffer sized for the widest curve serves every curve.
	int32_t widest = 0;
	for (int32_t i = 0; i < curveCount; ++i)
		widest = std::max(widest, curves[i].dimensionCount);
	std::vector<double> scratch((size_t)widest * 2);
	BEZp_OutputList out(table, BEZ_ARC_ITEM_SIZE, BEZp_SiteSpline);
	double total = 0.0;
	{
		BEZp_ListLock lock;
		BEZ_ArcEntry *entries = nullptr;
		// Curves share their joining entries. For example, 3 curves at 5 per curve give 3 * 4 + 1
		// = 13 entries.
		const int64_t count = (int64_t)curveCount * (countPerCurve - 1) + 1;
		if (const ErrCode err = OpenForBuilding(out, lock, count, BEZp_SiteSpline, &entries))
			return err;
		entries[0] = {0.0, 0.0};
		for (int32_t i = 0; i < curveCount; ++i) {
			// Curve i's entries start after the shared entry at u = i. Any gap between one curve's
			// end and the next curve's start adds no length.
			BEZ_ArcEntry *first = entries + 1 + (size_t)i * (size_t)(countPerCurve - 1);
			// Passing total as the length offset makes lengths run on across curves.
			total = FillCurveEntries(BEZp_FromCurve(curves[i]), countPerCurve, (double)i, total, true,
			                         scratch.data(), first);
		}
	}
	out.Commit();
	if (length != nullptr)
		*length = total;
	return VT_ErrNone;
}

/* Builds the table when it is missing or empty. */
template <typename Build>
ErrCode EnsureTable(LIST_Handle *table, Build build)
{
	int32_t count = 0;
	// A null handle counts as empty. A non-empty table is reused without regard to the count or
	// curve passed.
	if (*table != nullptr) {
		if (const ErrCode err = LIST_GetNumItems(*table, &count))
			return err;
	}
	return count > 0 ? VT_ErrNone : build();
}

ErrCode CheckSpline(int32_t site, int32_t curveCount, const BEZ_Curve *curves)
{
	if (curves == nullptr)
		return BEZp_Refuse(site, BEZp_StrNullArgument);
	if (curveCount < 1)
		return BEZp_Refuse(site, BEZp_StrBadCount);
	for (int32_t i = 0; i < curveCount; ++i) {
		if (const ErrCode err = BEZp_CheckCurve(site, &curves[i], 0))
			return err;
	}
	return VT_ErrNone;
}

ErrCode PointsByDistance(const BEZ_Curve *curve, double spacing, int32_t tableCount, LIST_Handle *points)
{
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteDistance, curve, 1))
		return err;
	if (points == nullptr)
		return BEZp_Refuse(BEZp_SiteDistance, BEZp_StrNullArgument);
	// The negated comparison also refuses NaN.
	if (!(spacing > 0.0) || !std::isfinite(spacing))
		return BEZp_Refuse(BEZp_SiteDistance, BEZp_StrBadSpacing);
	if (tableCount < 2)
		return BEZp_Refuse(BEZp_SiteDistance, BEZp_StrBadCount);

	LIST_Handle table = nullptr;
	struct TableOwner {
		LIST_Handle &table;
		// Disposes the temporary table on every return path.
		~TableOwner() { LIST_Dispose(table, nullptr); }
	} owner{table};
	double total = 0.0;
	if (const ErrCode err = BuildTable(curve, tableCount, &table, &total))
		return err;

	// Example: a total of 10 with spacing 3 gives points at s = 0, 3, 6 and 9. The leftover 1
	// exceeds the tolerance, so a point at t = 1 is added, 5 in all. With a total of 9 the last
	// spaced point already ends the curve.
	const double steps = std::floor(total / spacing);
	// Checked before the cast so spaced cannot overflow int32_t.
	if (steps >= (double)LIST_MAX_ITEMS)
		return BEZp_Refuse(BEZp_SiteDistance, BEZp_StrTooManyPoints, VT_ErrOutOfRange);
	const int32_t spaced = (int32_t)steps + 1;
	const bool withEnd = total - (double)(spaced - 1) * spacing > BEZp_EndTolerance;
	const int32_t count = spaced + (withEnd ? 1 : 0);

	const BEZp_Ctpts c = BEZp_FromCurve(*curve);
	const int64_t itemSize = (int64_t)c.n * (int64_t)sizeof(double);
	BEZp_OutputList out(points, itemSize, BEZp_SiteDistance);
	if (const ErrCode err = out.Open())
		return err;
	if (const ErrCode err = LIST_SetNumItems(count, out.List(), nullptr))
		return err;
	{
		TableView view(table);
		if (const ErrCode err = view.Open(BEZp_SiteDistance))
			return err;
		BEZp_ListLock lock;
		void *first = nullptr;
		if (const ErrCode err = lock.Items(out.List(), &first))
			return err;
		double *point = static_cast<double *>(first);
		for (int32_t i = 0; i < spaced; ++i, point += c.n)
			BEZp_Point(c, ParameterAtLength(view.Entries(), view.Count(), (double)i * spacing, 1.0), point);
		if (withEnd)
			BEZp_Point(c, 1.0, point);
	}
	out.Commit();
	return VT_ErrNone;
}

/* Temporary vectors may fail to allocate; the memory package has reported that already. */
template <typename Body>
ErrCode Guarded(Body body)
{
	try {
		return body();
	} catch (const std::bad_alloc &) {
		return VT_ErrOutOfMemory;
	}
}

/* What a look-up in a curve's table shares, either way: the answer is made neutral, the curve and
 * the arguments are checked, the table is built when the caller has none yet, and then `find`
 * reads the answer from the table's entries. */
template <typename Find>
ErrCode LookUp(const BEZ_Curve *curve, double given, int32_t count, LIST_Handle *table, double *answer,
               Find find)
{
	// Zeroed first so that every failure answers 0.
	if (answer != nullptr)
		*answer = 0.0;
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteArc, curve, 0))
		return err;
	if (table == nullptr || answer == nullptr)
		return BEZp_Refuse(BEZp_SiteArc, BEZp_StrNullArgument);
	if (std::isnan(given))
		return BEZp_Refuse(BEZp_SiteArc, BEZp_StrNotANumber);
	return Guarded([&]() -> ErrCode {
		// Table arguments are checked only when a build is needed, so count is ignored when the
		// caller's table is already filled.
		if (const ErrCode err = EnsureTable(table, [&] {
			    ErrCode e = CheckTableArgs(BEZp_SiteArc, count, table);
			    return e != VT_ErrNone ? e : BuildTable(curve, count, table, nullptr);
		    }))
			return err;
		TableView view(*table);
		if (const ErrCode err = view.Open(BEZp_SiteArc))
			return err;
		*answer = find(view);
		return VT_ErrNone;
	});
}

} // namespace

ErrCode BEZ_BuildArcTable(const BEZ_Curve *curve, int32_t count, LIST_Handle *table, double *length)
{
	if (length != nullptr)
		*length = 0.0;
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteArc, curve, 0))
		return err;
	if (const ErrCode err = CheckTableArgs(BEZp_SiteArc, count, table))
		return err;
	return Guarded([&] { return BuildTable(curve, count, table, length); });
}

ErrCode BEZ_SFromT(const BEZ_Curve *curve, double t, int32_t count, LIST_Handle *table, double *s)
{
	return LookUp(curve, t, count, table, s, [&](const TableView &view) {
		return LengthAtParameter(view.Entries(), view.Count(), t);
	});
}

ErrCode BEZ_TFromS(const BEZ_Curve *curve, double s, int32_t count, LIST_Handle *table, double *t)
{
	return LookUp(curve, s, count, table, t, [&](const TableView &view) {
		return ParameterAtLength(view.Entries(), view.Count(), s, 1.0);
	});
}

ErrCode BEZ_BuildArcSpline(int32_t curveCount, const BEZ_Curve *curves, int32_t countPerCurve,
                           LIST_Handle *table, double *length)
{
	if (length != nullptr)
		*length = 0.0;
	if (const ErrCode err = CheckSpline(BEZp_SiteSpline, curveCount, curves))
		return err;
	if (const ErrCode err = CheckTableArgs(BEZp_SiteSpline, countPerCurve, table))
		return err;
	return Guarded([&] { return BuildSpline(curveCount, curves, countPerCurve, table, length); });
}

ErrCode BEZ_TFromSSpline(int32_t curveCount, const BEZ_Curve *curves, double s, int32_t countPerCurve,
                         LIST_Handle *table, int32_t *curveIndex, double *t)
{
	if (curveIndex != nullptr)
		*curveIndex = 0;
	if (t != nullptr)
		*t = 0.0;
	if (const ErrCode err = CheckSpline(BEZp_SiteSpline, curveCount, curves))
		return err;
	if (table == nullptr || curveIndex == nullptr || t == nullptr)
		return BEZp_Refuse(BEZp_SiteSpline, BEZp_StrNullArgument);
	if (std::isnan(s))
		return BEZp_Refuse(BEZp_SiteSpline, BEZp_StrNotANumber);
	return Guarded([&]() -> ErrCode {
		if (const ErrCode err = EnsureTable(table, [&] {
			    ErrCode e = CheckTableArgs(BEZp_SiteSpline, countPerCurve, table);
			    return e != VT_ErrNone ? e : BuildSpline(curveCount, curves, countPerCurve, table, nullptr);
		    }))
			return err;
		TableView view(*table);
		if (const ErrCode err = view.Open(BEZp_SiteSpline))
			return err;
		// Passing curveCount as the end parameter makes lengths at or past the total give u =
		// curveCount.
		const double u = ParameterAtLength(view.Entries(), view.Count(), s, (double)curveCount);
		// Example: u = 2.3 gives curve 2 at t 0.3. With 3 curves, u = 3 is clamped to curve 2 at t
		// 1.
		const int32_t index = std::clamp((int32_t)std::floor(u), 0, curveCount - 1);
		*curveIndex = index;
		*t = std::clamp(u - (double)index, 0.0, 1.0);
		return VT_ErrNone;
	});
}

ErrCode BEZ_EvaluateByDistance(const BEZ_Curve *curve, double spacing, int32_t tableCount, LIST_Handle *points)
{
	return Guarded([&] { return PointsByDistance(curve, spacing, tableCount, points); });
}

ErrCode BEZ_EvaluateByCurvature(const BEZ_Curve *curve, double spacing, int32_t tableCount, LIST_Handle *points)
{
	// Gives exactly the points of BEZ_EvaluateByDistance.
	return BEZ_EvaluateByDistance(curve, spacing, tableCount, points);
}
