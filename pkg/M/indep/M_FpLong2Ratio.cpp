#include "M.h"

#include <climits>
#include <cmath>

#include "M/indep/Mp_Ratio.h"
#include "M/indep/Mp_Report.h"

namespace {

using Wide = unsigned __int128;
using SignedWide = __int128;

constexpr uint64_t kMaxScale = 0x40000000;      /* 2^30 */
constexpr uint64_t kMaxValue = INT32_MAX;

struct Fraction {
	uint64_t p;
	uint64_t q;
};

Wide AbsDifference(SignedWide a, SignedWide b)
{
	return a < b ? (Wide)(b - a) : (Wide)(a - b);
}

/* Whether p/q lies strictly closer to n/d than best.p/best.q. Errors are compared as exact integers:
 * |n*q - d*p| * best.q against |n*best.q - d*best.p| * q. */
bool StrictlyCloser(Wide n, Wide d, Fraction candidate, Fraction best)
{
	const Wide candidateError = AbsDifference((SignedWide)(n * candidate.q), (SignedWide)(d * candidate.p));
	const Wide bestError = AbsDifference((SignedWide)(n * best.q), (SignedWide)(d * best.p));
	return candidateError * best.q < bestError * candidate.q;
}

/* The best approximation of n/d (exact, non-negative) with p <= kMaxValue and q <= kMaxScale:
 * convergents of the continued fraction until the next one would pass a bound, then the
 * semiconvergent with the largest admissible multiplier when it is strictly closer. The numbers stay
 * in 128 bits: n < 2^53, d <= 2^84, partial quotients <= 2^84, p and q below 2^32. */
Fraction BestApproximation(Wide n, Wide d)
{
	Fraction before = {0, 1};
	Fraction last = {1, 0};
	Wide num = n;
	Wide den = d;
	for (;;) {
		const Wide a = num / den;
		const Wide p = a * last.p + before.p;
		const Wide q = a * last.q + before.q;
		if (p > kMaxValue || q > kMaxScale) {
			Wide k = a;
			if (last.q != 0)
				k = std::min(k, (Wide)((kMaxScale - before.q) / last.q));
			if (last.p != 0)
				k = std::min(k, (Wide)((kMaxValue - before.p) / last.p));
			if (k >= 1) {
				const Fraction semi = {(uint64_t)(k * last.p + before.p), (uint64_t)(k * last.q + before.q)};
				if (StrictlyCloser(n, d, semi, last))
					return semi;
			}
			return last;
		}
		before = last;
		last = {(uint64_t)p, (uint64_t)q};
		const Wide remainder = num - a * den;
		if (remainder == 0)
			return last;
		num = den;
		den = remainder;
	}
}

} // namespace

bool Mp_DoubleToRatio(double x, M_Ratio &out)
{
	if (!std::isfinite(x))
		return false;
	if (x == 0) {
		out = {0, 1};
		return true;
	}
	int exponent = 0;
	const double mantissa = std::frexp(x, &exponent);
	if (exponent > 31)
		return false;
	if (exponent < -31) {
		out = {0, 1};
		return true;
	}
	if (exponent == 31) {
		/* Magnitudes in [2^30, 2^31): no finer scale leaves room in the value, so n/1. */
		const double rounded = M_RoundDouble(x);
		if (rounded > INT32_MAX)
			return false;
		out = {(int32_t)rounded, 1};
		return true;
	}
	/* |x| = n / 2^shift exactly, n holding the 53 bits of the mantissa. */
	uint64_t n = (uint64_t)std::ldexp(std::fabs(mantissa), 53);
	int shift = 53 - exponent;
	while (shift > 0 && (n & 1) == 0) {
		n >>= 1;
		--shift;
	}
	/* Convergents and semiconvergents are in lowest terms already. */
	const Fraction best = BestApproximation(n, (Wide)1 << shift);
	const int32_t value = (int32_t)best.p;
	out = {x < 0 ? -value : value, (uint32_t)best.q};
	return true;
}

ErrCode M_FpLong2Ratio(double x, M_Ratio *out, uint8_t *outOfRange)
{
	if (outOfRange != nullptr)
		*outOfRange = 0;
	if (out == nullptr)
		return Mp_ReportError(VT_ErrBadParam, Mp_StrNullRatioPointer, Mp_SiteFpLong);
	M_Ratio result = Mp_ZeroRatio;
	if (Mp_DoubleToRatio(x, result)) {
		*out = result;
		return VT_ErrNone;
	}
	*out = Mp_ZeroRatio;
	if (outOfRange != nullptr) {
		*outOfRange = 1;
		return VT_ErrNone;
	}
	return Mp_ReportError(M_ErrOverflow, Mp_StrConvertingDouble, Mp_SiteFpLong);
}
