#include "M.h"

#include <bit>
#include <climits>
#include <cstddef>

#include "M/indep/Mp_Ratio.h"
#include "M/indep/Mp_Report.h"

/* Two 32-bit words, value then scale, as times are stored in files. */
static_assert(sizeof(M_Ratio) == 8 && offsetof(M_Ratio, scale) == 4);

namespace {

/* The signed product test on magnitudes: refused when the operands' significant bits add up to more
 * than 31. */
bool ProductMayOverflow(uint32_t magnitudeA, uint32_t magnitudeB)
{
	return std::countl_zero(magnitudeA) + std::countl_zero(magnitudeB) < 33;
}

/* a + b exactly, without reducing: equal scales keep theirs, different scales meet at
 * (b.scale / g) * a.scale. False when an overflow test refuses a step. */
bool TryAdd(M_Ratio a, M_Ratio b, M_Ratio &sum)
{
	if (a.scale == b.scale) {
		if (M_AddWouldOverflow(a.value, b.value))
			return false;
		sum = {a.value + b.value, a.scale};
		return true;
	}
	const uint32_t g = M_UnsignedGCD(a.scale, b.scale);
	const uint32_t aFactor = a.scale / g;
	const uint32_t bFactor = b.scale / g;
	if (M_UMulWouldOverflow(bFactor, a.scale) || ProductMayOverflow(bFactor, Mp_Magnitude(a.value))
	    || ProductMayOverflow(aFactor, Mp_Magnitude(b.value)))
		return false;
	const int32_t left = (int32_t)((int64_t)bFactor * a.value);
	const int32_t right = (int32_t)((int64_t)aFactor * b.value);
	if (M_AddWouldOverflow(left, right))
		return false;
	sum = {left + right, bFactor * a.scale};
	return true;
}

/* a + b with reductions after an overflow, until neither operand reduces any further. */
bool AddExact(M_Ratio a, M_Ratio b, M_Ratio &sum)
{
	for (;;) {
		if (a.value == 0) {
			sum = b;
			return true;
		}
		if (b.value == 0) {
			sum = a;
			return true;
		}
		if (TryAdd(a, b, sum))
			return true;
		const bool aChanged = Mp_Reduce(a);
		const bool bChanged = Mp_Reduce(b);
		if (!aChanged && !bChanged)
			return false;
	}
}

bool TryMul(M_Ratio a, M_Ratio b, M_Ratio &product)
{
	if (M_UMulWouldOverflow(a.scale, b.scale) || M_MulWouldOverflow(a.value, b.value))
		return false;
	product = {a.value * b.value, a.scale * b.scale};
	return true;
}

/* a * b; after an overflow, one more try with both operands reduced, their values exchanged
 * (a.value / b.scale and b.value / a.scale multiply to the same product) and reduced again. */
bool MulExact(M_Ratio a, M_Ratio b, M_Ratio &product)
{
	if (TryMul(a, b, product))
		return true;
	bool changed = Mp_Reduce(a);
	changed |= Mp_Reduce(b);
	M_Ratio crossA = {b.value, a.scale};
	M_Ratio crossB = {a.value, b.scale};
	changed |= Mp_Reduce(crossA);
	changed |= Mp_Reduce(crossB);
	return changed && TryMul(crossA, crossB, product);
}

Mp_Outcome Approximate(double x, bool allowApprox, M_Ratio &result)
{
	if (!allowApprox || !Mp_DoubleToRatio(x, result))
		return Mp_Outcome::Failed;
	return Mp_Outcome::Approximated;
}

double AsDouble(M_Ratio r)
{
	return (double)r.value / (double)r.scale;
}

Mp_Outcome Mul(M_Ratio a, M_Ratio b, bool allowApprox, M_Ratio &product)
{
	if (MulExact(a, b, product))
		return Mp_Outcome::Exact;
	return Approximate(AsDouble(a) * AsDouble(b), allowApprox, product);
}

/* 1 / a exactly, for a non-zero value: value and scale change places, the sign moving to the value.
 * False when the scale does not fit a signed value even after reducing. */
bool RecipExact(M_Ratio a, M_Ratio &result)
{
	if (a.scale > (uint32_t)INT32_MAX)
		Mp_Reduce(a);
	if (a.scale > (uint32_t)INT32_MAX)
		return false;
	const int32_t scaleAsValue = (int32_t)a.scale;
	result = {a.value < 0 ? -scaleAsValue : scaleAsValue, Mp_Magnitude(a.value)};
	return true;
}

Mp_Outcome Recip(M_Ratio a, bool allowApprox, M_Ratio &result)
{
	if (RecipExact(a, result))
		return Mp_Outcome::Exact;
	return Approximate((double)a.scale / (double)a.value, allowApprox, result);
}

uint64_t WideGCD(uint64_t a, uint64_t b)
{
	while (b != 0) {
		const uint64_t remainder = a % b;
		a = b;
		b = remainder;
	}
	return a;
}

/* a / b as (a.value * b.scale) / (a.scale * b.value) in 64 bits, reduced; false when the reduced
 * quotient does not fit a ratio. Used where 1 / b has no 32-bit form although a / b may. */
bool QuotientInWideIntegers(M_Ratio a, M_Ratio b, M_Ratio &quotient)
{
	uint64_t numerator = (uint64_t)Mp_Magnitude(a.value) * b.scale;
	uint64_t denominator = (uint64_t)a.scale * Mp_Magnitude(b.value);
	const uint64_t g = WideGCD(numerator, denominator);
	numerator /= g;
	denominator /= g;
	if (numerator > (uint64_t)INT32_MAX || denominator > UINT32_MAX)
		return false;
	const bool negative = (a.value < 0) != (b.value < 0);
	quotient = {negative ? -(int32_t)numerator : (int32_t)numerator, (uint32_t)denominator};
	return true;
}

/* a / b for a non-zero b.value: a * (1 / b) with the multiplication's reductions, then the exact
 * quotient in 64 bits, then the double-precision quotient. */
Mp_Outcome Div(M_Ratio a, M_Ratio b, bool allowApprox, M_Ratio &quotient)
{
	M_Ratio inverse;
	if (RecipExact(b, inverse) && MulExact(a, inverse, quotient))
		return Mp_Outcome::Exact;
	if (QuotientInWideIntegers(a, b, quotient))
		return Mp_Outcome::Exact;
	return Approximate(AsDouble(a) / AsDouble(b), allowApprox, quotient);
}

ErrCode ReportNullPointer(int32_t site)
{
	return Mp_ReportError(VT_ErrBadParam, Mp_StrNullRatioPointer, site);
}

/* Pointer and scale checks of the operations of two operands; 0 when they may proceed. */
ErrCode CheckOperands(const Mp_ApproxFlag &flag, const M_Ratio *a, const M_Ratio *b, M_Ratio *out,
                      int32_t phrase, int32_t site)
{
	if (a == nullptr || b == nullptr || out == nullptr)
		return flag.Fail(VT_ErrBadParam, out, Mp_StrNullRatioPointer, site);
	if (a->scale == 0 || b->scale == 0)
		return flag.Fail(M_ErrZeroDenominator, out, phrase, site);
	return VT_ErrNone;
}

template <typename Core>
ErrCode BinaryOperation(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx,
                        int32_t phrase, int32_t site, Core core)
{
	const Mp_ApproxFlag flag(approx);
	if (const ErrCode err = CheckOperands(flag, a, b, out, phrase, site))
		return err;
	M_Ratio result = Mp_ZeroRatio;
	const Mp_Outcome outcome = core(*a, *b, flag.Allowed(), result);
	return flag.Finish(outcome, result, out, phrase, site);
}

} // namespace

/* ---- outcome of the approximation flag ----------------------------------------------------------- */

ErrCode Mp_ApproxFlag::Finish(Mp_Outcome outcome, M_Ratio result, M_Ratio *out, int32_t phrase,
                              int32_t site) const
{
	const bool failed = outcome == Mp_Outcome::Failed;
	*out = failed ? Mp_ZeroRatio : result;
	if (TakesOutcome()) {
		*flag_ = failed ? M_ApproxFailed
		                : outcome == Mp_Outcome::Approximated ? M_ApproxApproximated : M_ApproxExact;
		return VT_ErrNone;
	}
	return failed ? Mp_ReportError(M_ErrOverflow, phrase, site) : VT_ErrNone;
}

ErrCode Mp_ApproxFlag::Fail(ErrCode code, M_Ratio *out, int32_t phrase, int32_t site) const
{
	if (out != nullptr)
		*out = Mp_ZeroRatio;
	if (TakesOutcome())
		*flag_ = M_ApproxFailed;
	return Mp_ReportError(code, phrase, site);
}

/* ---- overflow tests, gcd and lcm ------------------------------------------------------------------ */

int32_t M_AddWouldOverflow(int32_t a, int32_t b)
{
	const int32_t wrapped = (int32_t)((uint32_t)a + (uint32_t)b);
	return (a < 0) == (b < 0) && (wrapped < 0) != (a < 0);
}

int32_t M_MulWouldOverflow(int32_t a, int32_t b)
{
	return ProductMayOverflow(Mp_Magnitude(a), Mp_Magnitude(b));
}

int32_t M_UMulWouldOverflow(uint32_t a, uint32_t b)
{
	return std::countl_zero(a) + std::countl_zero(b) < 32;
}

uint32_t M_UnsignedGCD(uint32_t a, uint32_t b)
{
	if (b == 0)
		return 1;
	while (b != 0) {
		const uint32_t remainder = a % b;
		a = b;
		b = remainder;
	}
	return a;
}

uint32_t M_SignedGCD(int32_t a, int32_t b)
{
	return M_UnsignedGCD(Mp_Magnitude(a), Mp_Magnitude(b));
}

uint64_t M_UnsignedLCM(uint32_t a, uint32_t b)
{
	if (a == 0 || b == 0)
		return 0;
	return (uint64_t)(a / M_UnsignedGCD(a, b)) * b;
}

uint64_t M_SignedLCM(int32_t a, int32_t b)
{
	return M_UnsignedLCM(Mp_Magnitude(a), Mp_Magnitude(b));
}

/* ---- reduction ---------------------------------------------------------------------------------- */

bool Mp_Reduce(M_Ratio &r)
{
	const uint32_t magnitude = Mp_Magnitude(r.value);
	const uint32_t g = M_UnsignedGCD(magnitude, r.scale);
	if (g <= 1)
		return false;
	const int32_t reduced = (int32_t)(magnitude / g);
	r.value = r.value < 0 ? -reduced : reduced;
	r.scale /= g;
	return true;
}

ErrCode M_ReduceRatio(const M_Ratio *a, M_Ratio *out, uint8_t *changed)
{
	if (changed != nullptr)
		*changed = 0;
	if (a == nullptr || out == nullptr) {
		if (out != nullptr)
			*out = Mp_ZeroRatio;
		return ReportNullPointer(Mp_SiteReduce);
	}
	if (a->scale == 0) {
		*out = Mp_ZeroRatio;
		return Mp_ReportError(M_ErrZeroDenominator, Mp_StrReducingRatio, Mp_SiteReduce);
	}
	M_Ratio result = *a;
	const bool reduced = Mp_Reduce(result);
	*out = result;
	if (changed != nullptr)
		*changed = reduced;
	return VT_ErrNone;
}

/* ---- the four operations and the reciprocal ---------------------------------------------------- */

Mp_Outcome Mp_Add(M_Ratio a, M_Ratio b, bool negateB, bool allowApprox, M_Ratio &sum)
{
	const M_Ratio original = b;
	auto approximate = [&] {
		const double bPart = negateB ? -AsDouble(original) : AsDouble(original);
		return Approximate(AsDouble(a) + bPart, allowApprox, sum);
	};
	if (negateB) {
		/* -INT32_MIN does not exist; a reduced value may still be negated exactly. */
		if (b.value == INT32_MIN)
			Mp_Reduce(b);
		if (b.value == INT32_MIN)
			return approximate();
		b.value = -b.value;
	}
	if (AddExact(a, b, sum))
		return Mp_Outcome::Exact;
	return approximate();
}

ErrCode M_AddRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx)
{
	/* The common case of time arithmetic first: equal scales whose values add without overflow
	 * (what the general path computes too, without its checks and calls). */
	int32_t sum;
	if (a != nullptr && b != nullptr && out != nullptr && a->scale == b->scale && a->scale != 0
	    && !__builtin_add_overflow(a->value, b->value, &sum)) {
		*out = {sum, a->scale};
		if (approx != nullptr && approx != M_APPROX_SILENT)
			*approx = M_ApproxExact;
		return VT_ErrNone;
	}
	return BinaryOperation(a, b, out, approx, Mp_StrRatioAddition, Mp_SiteAddSub,
	                       [](M_Ratio x, M_Ratio y, bool allow, M_Ratio &r) {
		                       return Mp_Add(x, y, false, allow, r);
	                       });
}

ErrCode M_SubRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx)
{
	return BinaryOperation(a, b, out, approx, Mp_StrRatioSubtraction, Mp_SiteAddSub,
	                       [](M_Ratio x, M_Ratio y, bool allow, M_Ratio &r) {
		                       return Mp_Add(x, y, true, allow, r);
	                       });
}

ErrCode M_MulRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx)
{
	return BinaryOperation(a, b, out, approx, Mp_StrRatioMultiply, Mp_SiteMulDiv, Mul);
}

ErrCode M_DivRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx)
{
	const Mp_ApproxFlag flag(approx);
	if (const ErrCode err = CheckOperands(flag, a, b, out, Mp_StrRatioDivide, Mp_SiteMulDiv))
		return err;
	if (b->value == 0)
		return flag.Fail(M_ErrDivideByZero, out, Mp_StrRatioDivide, Mp_SiteMulDiv);
	M_Ratio quotient = Mp_ZeroRatio;
	const Mp_Outcome outcome = Div(*a, *b, flag.Allowed(), quotient);
	return flag.Finish(outcome, quotient, out, Mp_StrRatioDivide, Mp_SiteMulDiv);
}

ErrCode M_RecipRatio(const M_Ratio *a, M_Ratio *out, uint8_t *approx)
{
	const Mp_ApproxFlag flag(approx);
	if (a == nullptr || out == nullptr)
		return flag.Fail(VT_ErrBadParam, out, Mp_StrNullRatioPointer, Mp_SiteMulDiv);
	if (a->scale == 0)
		return flag.Fail(M_ErrZeroDenominator, out, Mp_StrRatioDivide, Mp_SiteMulDiv);
	if (a->value == 0)
		return flag.Fail(M_ErrDivideByZero, out, Mp_StrRatioDivide, Mp_SiteMulDiv);
	M_Ratio result = Mp_ZeroRatio;
	const Mp_Outcome outcome = Recip(*a, flag.Allowed(), result);
	return flag.Finish(outcome, result, out, Mp_StrRatioDivide, Mp_SiteMulDiv);
}
