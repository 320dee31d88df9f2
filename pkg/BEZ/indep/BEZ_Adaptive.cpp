/*
 * Samples a cubic into a list of points by recursive bisection in t, so flatter stretches get
 * fewer points. Run appends the point at t = 0, then Refine halves each piece until the caller's
 * flatEnough callback accepts it or the depth cap is reached, and appends only the piece's end
 * point. Points therefore arrive in increasing t. A piece is dropped when both of its ends lie
 * beyond the same bound in the first coordinate. The entry point checks arguments, collects the
 * points in an output list that it commits only on success, and tracks the extremes of the second
 * coordinate when asked.
 */
#include "BEZ.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

namespace {

class AdaptiveSampler {
public:
	AdaptiveSampler(BEZ_FlatEnoughFunc flatEnough, void *refcon, double lowerBound, double upperBound,
	                const BEZ_Curve &curve, LIST_Handle list, double *minY, double *maxY)
		: flatEnough_(flatEnough), refcon_(refcon), lowerBound_(lowerBound), upperBound_(upperBound),
		  curve_(curve), ctpts_(BEZp_FromCurve(curve)), list_(list), minY_(minY), maxY_(maxY)
	{
	}

	ErrCode Run()
	{
		const size_t n = (size_t)ctpts_.n;
		// One midpoint slot of n doubles per depth. Refine only takes a midpoint below the cap, so
		// depths 0 to BEZ_ADAPTIVE_MAX_DEPTH - 1 fit.
		middles_.resize(n * BEZ_ADAPTIVE_MAX_DEPTH);
		std::vector<double> start(n), end(n);
		BEZp_Point(ctpts_, 0.0, start.data());
		BEZp_Point(ctpts_, 1.0, end.data());
		if (const ErrCode err = Append(start.data()))
			return err;
		// The appended start point lets every accepted piece append just its end without
		// duplicating shared points.
		return Refine(0, 0.0, 1.0, start.data(), end.data());
	}

private:
	ErrCode Append(const double *point)
	{
		if (minY_ != nullptr)
			*minY_ = std::min(*minY_, point[1]);
		if (maxY_ != nullptr)
			*maxY_ = std::max(*maxY_, point[1]);
		/* A list grows by one block per insertion when full; doubling its room instead keeps long
		 * samplings linear. */
		const LIST_Header &header = **list_;
		if (header.numItems == header.capacity) {
			// The max keeps the request above zero when a full list is still empty.
			if (const ErrCode err = LIST_ReserveSpace(std::max(header.numItems, BEZ_ARC_BLOCK_ITEMS), list_))
				return err;
		}
		return LIST_Insert(point, -1, list_);
	}

	bool OutsideBounds(const double *a, const double *b) const
	{
		// Only the first coordinate is tested. With bounds 0 and 10, ends at -2 and -1 are
		// dropped, but ends at -1 and 11 are refined.
		return (a[0] < lowerBound_ && b[0] < lowerBound_) || (a[0] > upperBound_ && b[0] > upperBound_);
	}

	ErrCode Refine(int32_t depth, double t0, double t1, const double *p0, const double *p1)
	{
		if (OutsideBounds(p0, p1))
			return VT_ErrNone;
		// The depth cap ends the recursion even if the callback never accepts a piece.
		if (depth >= BEZ_ADAPTIVE_MAX_DEPTH || flatEnough_(refcon_, depth, t0, t1, p0, p1, &curve_))
			return Append(p1);
		const double mid = (t0 + t1) / 2.0;
		/* Each depth has its own slot: the slot of a shallower piece is still in use. */
		double *middle = middles_.data() + (size_t)depth * (size_t)ctpts_.n;
		BEZp_Point(ctpts_, mid, middle);
		// Left before right keeps t increasing. The left call leaves this depth's slot untouched
		// because deeper calls use deeper slots, so the right call can still read middle.
		if (const ErrCode err = Refine(depth + 1, t0, mid, p0, middle))
			return err;
		return Refine(depth + 1, mid, t1, middle, p1);
	}

	BEZ_FlatEnoughFunc flatEnough_;
	void *refcon_;
	double lowerBound_, upperBound_;
	const BEZ_Curve &curve_;
	BEZp_Ctpts ctpts_;
	LIST_Handle list_;
	double *minY_, *maxY_;
	std::vector<double> middles_;
};

} // namespace

ErrCode BEZ_EvaluateAdaptively(BEZ_FlatEnoughFunc flatEnough, void *refcon, double lowerBound,
                               double upperBound, const BEZ_Curve *curve, LIST_Handle *points, double *minY,
                               double *maxY)
{
	// Extremes read point[1], so a second dimension is required.
	const bool wantsY = minY != nullptr || maxY != nullptr;
	if (const ErrCode err = BEZp_CheckCurve(BEZp_SiteAdaptive, curve, wantsY ? 2 : 1))
		return err;
	if (points == nullptr)
		return BEZp_Refuse(BEZp_SiteAdaptive, BEZp_StrNullArgument);
	if (flatEnough == nullptr)
		return BEZp_Refuse(BEZp_SiteAdaptive, BEZp_StrNoCallback);
	// With a NaN bound every comparison in OutsideBounds would be false.
	if (std::isnan(lowerBound) || std::isnan(upperBound))
		return BEZp_Refuse(BEZp_SiteAdaptive, BEZp_StrNotANumber);
	try {
		BEZp_OutputList out(points, (int64_t)curve->dimensionCount * (int64_t)sizeof(double), BEZp_SiteAdaptive);
		if (const ErrCode err = out.Open())
			return err;
		// Running values start from the caller's extremes and are written back only after success,
		// so a failure leaves them untouched.
		double runningMin = minY != nullptr ? *minY : 0.0, runningMax = maxY != nullptr ? *maxY : 0.0;
		AdaptiveSampler sampler(flatEnough, refcon, lowerBound, upperBound, *curve, out.List(),
		                        minY != nullptr ? &runningMin : nullptr, maxY != nullptr ? &runningMax : nullptr);
		if (const ErrCode err = sampler.Run())
			return err;
		out.Commit();
		if (minY != nullptr)
			*minY = runningMin;
		if (maxY != nullptr)
			*maxY = runningMax;
		return VT_ErrNone;
	} catch (const std::bad_alloc &) {
		return VT_ErrOutOfMemory;
	}
}
