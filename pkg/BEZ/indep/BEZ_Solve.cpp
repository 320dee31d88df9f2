#include "BEZ.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

namespace {

/* Leading coefficients below this drop the polynomial to the next lower degree. */
constexpr double kDegenerateCoefficient = 1e-10;
/* Rounding may put the root of a point just inside the segment a hair outside 0..1. */
constexpr double kRootSlack = 1e-9;

double CubeRoot(double x)
{
	return x < 0.0 ? -std::pow(-x, 1.0 / 3.0) : std::pow(x, 1.0 / 3.0);
}

/* Real roots of a t^3 + b t^2 + c t + d into roots (at most 3); answers their number. */
int RealRoots(double a, double b, double c, double d, double roots[3])
{
	if (std::fabs(a) < kDegenerateCoefficient) {
		if (std::fabs(b) < kDegenerateCoefficient) {
			if (c == 0.0)
				return 0;
			roots[0] = -d / c;
			return 1;
		}
		const double discriminant = c * c - 4.0 * b * d;
		if (discriminant < 0.0)
			return 0;
		/* q = (-c - sign(c) sqrt(disc)) / 2 adds magnitudes; the roots are q / b and d / q, i.e.
		 * 2d / (-c -+ sqrt(disc)) taken with the sign that does not cancel, and its partner. */
		const double q = -0.5 * (c + std::copysign(std::sqrt(discriminant), c));
		int count = 0;
		roots[count++] = q / b;
		if (q != 0.0)
			roots[count++] = d / q;
		return count;
	}
	const double na = b / a, nb = c / a, nc = d / a;
	const double shift = na / 3.0;
	const double q = (3.0 * nb - na * na) / 9.0;
	const double r = (9.0 * na * nb - 27.0 * nc - 2.0 * na * na * na) / 54.0;
	const double discriminant = q * q * q + r * r;
	if (discriminant < 0.0) {
		/* Three real roots (q < 0 here). */
		const double cosine = std::clamp(r / std::sqrt(-q * q * q), -1.0, 1.0);
		const double theta = std::acos(cosine);
		const double m = 2.0 * std::sqrt(-q);
		roots[0] = m * std::cos(theta / 3.0) - shift;
		roots[1] = m * std::cos((theta + 2.0 * std::numbers::pi) / 3.0) - shift;
		roots[2] = m * std::cos((theta + 4.0 * std::numbers::pi) / 3.0) - shift;
		return 3;
	}
	/* One real root (two more coincide when the discriminant is 0): s + t - shift with s^3 and t^3
	 * the roots of z^2 - 2 r z - q^3. s takes the sign of r so that nothing cancels; s t = -q. */
	const double s = CubeRoot(r + std::copysign(std::sqrt(discriminant), r));
	const double t = s != 0.0 ? -q / s : 0.0;
	roots[0] = s + t - shift;
	if (discriminant == 0.0) {
		roots[1] = -0.5 * (s + t) - shift;
		return 2;
	}
	return 1;
}

/* The closed form loses digits when the cubic is nearly of lower degree (its coefficients are
 * divided by a small leading one) or has nearly coincident roots; Newton steps on the undivided
 * polynomial win them back. A step is kept only when it stays in 0..1 and lowers the residual. */
double PolishRoot(double a, double b, double c, double d, double t)
{
	const auto f = [&](double x) { return ((a * x + b) * x + c) * x + d; };
	double residual = std::fabs(f(t));
	for (int i = 0; i < 3 && residual > 0.0; ++i) {
		const double slope = (3.0 * a * t + 2.0 * b) * t + c;
		if (slope == 0.0)
			break;
		const double next = t - f(t) / slope;
		const double nextResidual = std::fabs(f(next));
		if (!(next >= 0.0 && next <= 1.0 && nextResidual < residual))
			break;
		t = next;
		residual = nextResidual;
	}
	return t;
}

/* The root in 0..1 by bisection, for the rare case where rounding spoils the closed form. The
 * polynomial changes sign over 0..1 (the value lies strictly between the end values). */
double BisectRoot(double a, double b, double c, double d)
{
	const auto f = [&](double t) { return ((a * t + b) * t + c) * t + d; };
	const bool startNegative = d < 0.0;
	double lo = 0.0, hi = 1.0;
	for (int i = 0; i < 200; ++i) {
		const double mid = 0.5 * (lo + hi);
		if (mid <= lo || mid >= hi)
			break;
		if ((f(mid) < 0.0) == startNegative)
			lo = mid;
		else
			hi = mid;
	}
	return 0.5 * (lo + hi);
}

} // namespace

double BEZp_SolveT(const BEZp_Ctpts &curve, int32_t k, double value)
{
	const double p0 = curve.p[0][k], p1 = curve.p[1][k], p2 = curve.p[2][k], p3 = curve.p[3][k];
	/* On a falling segment "beyond the start" is above P0. */
	const bool falling = p3 < p0;
	const bool beforeStart = falling ? value > p0 : value < p0;
	if (beforeStart || std::fabs(value - p0) < BEZp_EndTolerance)
		return 0.0;
	const bool afterEnd = falling ? value < p3 : value > p3;
	if (afterEnd || std::fabs(value - p3) < BEZp_EndTolerance)
		return 1.0;

	const double d = p0 - value;
	const double c = 3.0 * (p1 - p0);
	const double b = 3.0 * (p0 - 2.0 * p1 + p2);
	const double a = 3.0 * (p1 - p2) - p0 + p3;
	double roots[3];
	const int count = RealRoots(a, b, c, d, roots);
	double best = 2.0;
	for (int i = 0; i < count; ++i) {
		if (roots[i] >= -kRootSlack && roots[i] <= 1.0 + kRootSlack && roots[i] < best)
			best = roots[i];
	}
	if (best > 1.0 + kRootSlack)
		return BisectRoot(a, b, c, d);
	return PolishRoot(a, b, c, d, std::clamp(best, 0.0, 1.0));
}

namespace {

ErrCode CheckSolve(const BEZ_Curve *curve, int32_t needed, double value, const void *output)
{
	const ErrCode err = BEZp_CheckCurve(BEZp_SiteSolve, curve, needed);
	if (err != VT_ErrNone)
		return err;
	if (output == nullptr)
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrNullArgument);
	if (std::isnan(value))
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrNotANumber);
	return VT_ErrNone;
}

ErrCode SolveComponent(const BEZ_Curve *curve, int32_t k, double value, double *t)
{
	if (t != nullptr)
		*t = 0.0;
	const ErrCode err = CheckSolve(curve, k + 1, value, t);
	if (err == VT_ErrNone)
		*t = BEZp_SolveT(BEZp_FromCurve(*curve), k, value);
	return err;
}

/* The other component (1 - k) at the t where component k equals value. */
ErrCode OtherFromComponent(const BEZ_Curve *curve, int32_t k, double value, double *other)
{
	if (other != nullptr)
		*other = 0.0;
	const ErrCode err = CheckSolve(curve, 2, value, other);
	if (err == VT_ErrNone) {
		const BEZp_Ctpts c = BEZp_FromCurve(*curve);
		*other = BEZp_PointComponent(c, 1 - k, BEZp_SolveT(c, k, value));
	}
	return err;
}

/* Derivatives of a curve read as a function of its component "in" (the other one is "out"). */
class FunctionView {
public:
	FunctionView(const BEZp_Ctpts &c, int32_t in, double t)
		: in_(BEZp_Coefficients(c, in)), out_(BEZp_Coefficients(c, 1 - in)), t_(t),
		  inExtent_(Extent(c, in)), outExtent_(Extent(c, 1 - in)),
		  inDirection_(c.p[3][in] < c.p[0][in] ? -1.0 : 1.0)
	{
	}

	/* d out / d in: the ratio of the first derivatives of equal order that do not vanish. */
	double Slope() const
	{
		if (inExtent_ == 0.0)
			return 0.0;
		const double inDerivs[3] = {in_.First(t_), in_.Second(t_), in_.Third()};
		const double outDerivs[3] = {out_.First(t_), out_.Second(t_), out_.Third()};
		for (int order = 0; order < 3; ++order) {
			if (!Vanishes(inDerivs[order], inExtent_))
				return outDerivs[order] / inDerivs[order];
			if (!Vanishes(outDerivs[order], outExtent_))
				return std::copysign(HUGE_VAL, outDerivs[order] * inDirection_);
		}
		return 0.0;
	}

	/* d2 out / d in2. Where d in / dt vanishes the curvature of the graph is unbounded unless the
	 * curve runs straight there; the side of the point along t gives the sign. */
	double Curvature() const
	{
		if (inExtent_ == 0.0)
			return 0.0;
		const double in1 = in_.First(t_), in2 = in_.Second(t_), in3 = in_.Third();
		const double out1 = out_.First(t_), out2 = out_.Second(t_), out3 = out_.Third();
		if (!Vanishes(in1, inExtent_))
			return (out2 * in1 - out1 * in2) / (in1 * in1 * in1);
		const double side = t_ < 0.5 ? 1.0 : -1.0;
		if (!Vanishes(out1, outExtent_))
			return std::copysign(HUGE_VAL, -out1 * in2 * side * inDirection_);
		if (!Vanishes(in2, inExtent_)) {
			const double bend = out3 * in2 - out2 * in3;
			if (Vanishes(bend, 36.0 * inExtent_ * outExtent_))
				return 0.0;
			return std::copysign(HUGE_VAL, bend * in2 * side);
		}
		if (!Vanishes(out2, outExtent_))
			return std::copysign(HUGE_VAL, out2 * inDirection_);
		return 0.0;
	}

private:
	static double Extent(const BEZp_Ctpts &c, int32_t k)
	{
		double extent = 0.0;
		for (int i = 1; i < 4; ++i)
			extent = std::max(extent, std::fabs(c.p[i][k] - c.p[0][k]));
		return extent;
	}
	static bool Vanishes(double value, double extent) { return std::fabs(value) <= 1e-10 * extent; }

	BEZp_DerivCoefficients in_, out_;
	double t_;
	double inExtent_, outExtent_;
	double inDirection_;
};

} // namespace

ErrCode BEZ_TFromX(const BEZ_Curve *curve, double x, double *t)
{
	return SolveComponent(curve, 0, x, t);
}

ErrCode BEZ_TFromY(const BEZ_Curve *curve, double y, double *t)
{
	return SolveComponent(curve, 1, y, t);
}

ErrCode BEZ_EvaluateYFromX(const BEZ_Curve *curve, double x, double *y)
{
	return OtherFromComponent(curve, 0, x, y);
}

ErrCode BEZ_EvaluateXFromY(const BEZ_Curve *curve, double y, double *x)
{
	return OtherFromComponent(curve, 1, y, x);
}

ErrCode BEZ_EvaluateYFromXs(const BEZ_Curve *curve, double firstX, double stepX, int32_t count, double *ys)
{
	ErrCode err = BEZp_CheckCurve(BEZp_SiteSolve, curve, 2);
	if (err != VT_ErrNone)
		return err;
	if (count < 0)
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrBadCount);
	if (count == 0)
		return VT_ErrNone;
	if (ys == nullptr)
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrNullArgument);
	if (std::isnan(firstX) || std::isnan(stepX)) {
		std::fill(ys, ys + count, 0.0);
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrNotANumber);
	}
	const BEZp_Ctpts c = BEZp_FromCurve(*curve);
	for (int32_t i = 0; i < count; ++i) {
		const double x = firstX + (double)i * stepX;
		ys[i] = BEZp_PointComponent(c, 1, BEZp_SolveT(c, 0, x));
	}
	return VT_ErrNone;
}

ErrCode BEZ_EvaluateXFromYPrime(const BEZ_Curve *curve, double y, double *dxdy)
{
	if (dxdy != nullptr)
		*dxdy = 0.0;
	const ErrCode err = CheckSolve(curve, 2, y, dxdy);
	if (err == VT_ErrNone) {
		const BEZp_Ctpts c = BEZp_FromCurve(*curve);
		*dxdy = FunctionView(c, 1, BEZp_SolveT(c, 1, y)).Slope();
	}
	return err;
}

ErrCode BEZ_Evaluate1dDerivsFromX(const BEZ_Curve *curve, double x, double *y, double *dydx, double *d2ydx2)
{
	for (double *out : {y, dydx, d2ydx2}) {
		if (out != nullptr)
			*out = 0.0;
	}
	ErrCode err = BEZp_CheckCurve(BEZp_SiteSolve, curve, 2);
	if (err != VT_ErrNone)
		return err;
	if (std::isnan(x))
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrNotANumber);
	const BEZp_Ctpts c = BEZp_FromCurve(*curve);
	const double t = BEZp_SolveT(c, 0, x);
	const FunctionView view(c, 0, t);
	if (y != nullptr)
		*y = BEZp_PointComponent(c, 1, t);
	if (dydx != nullptr)
		*dydx = view.Slope();
	if (d2ydx2 != nullptr)
		*d2ydx2 = view.Curvature();
	return VT_ErrNone;
}

ErrCode BEZ_Evaluate1dDerivFromX(const BEZ_Curve *curve, double x, double *dydx)
{
	if (dydx == nullptr)
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrNullArgument);
	return BEZ_Evaluate1dDerivsFromX(curve, x, nullptr, dydx, nullptr);
}

ErrCode BEZ_Evaluate1dDeriv2FromX(const BEZ_Curve *curve, double x, double *d2ydx2)
{
	if (d2ydx2 == nullptr)
		return BEZp_Refuse(BEZp_SiteSolve, BEZp_StrNullArgument);
	return BEZ_Evaluate1dDerivsFromX(curve, x, nullptr, nullptr, d2ydx2);
}
