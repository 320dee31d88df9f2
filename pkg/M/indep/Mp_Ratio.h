/*
 * Mp_Ratio.h -- the cores of the ratio operations, shared by M's ratio files (private to the
 * library). The cores take valid ratios (non-zero scales) by value and neither report nor check
 * pointers; the exported operations do that around them.
 */
#ifndef MP_RATIO_H
#define MP_RATIO_H

#include "M.h"

/* What became of an operation that may fall back to an approximation. */
enum class Mp_Outcome { Exact, Approximated, Failed };

/* The approximation flag of an operation (see M_APPROX_SILENT in M.h). */
class Mp_ApproxFlag {
public:
	explicit Mp_ApproxFlag(uint8_t *flag) : flag_(flag) {}

	/* Whether the caller allows the double-precision fallback; read before the outcome is stored. */
	bool Allowed() const
	{
		return flag_ == M_APPROX_SILENT || (flag_ != nullptr && (*flag_ & M_ApproxAllowed) != 0);
	}
	/* Stores result (0/0 when it failed) and the outcome, and answers per the flag's mode: an
	 * overflow is reported (phrase, site) and answered unless the caller takes the outcome byte. */
	ErrCode Finish(Mp_Outcome outcome, M_Ratio result, M_Ratio *out, int32_t phrase, int32_t site) const;
	/* An error other than overflow: reported and answered always; out (if any) gets 0/0. */
	ErrCode Fail(ErrCode code, M_Ratio *out, int32_t phrase, int32_t site) const;

private:
	bool TakesOutcome() const { return flag_ != nullptr && flag_ != M_APPROX_SILENT; }

	uint8_t *flag_;
};

inline constexpr M_Ratio Mp_ZeroRatio = {0, 0};

inline uint32_t Mp_Magnitude(int32_t value)
{
	return value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
}

/* Divides r by gcd(|value|, scale); true when that changed it. */
bool Mp_Reduce(M_Ratio &r);
/* a + b, or a - b when negateB. Exact per the overflow tests, else (when allowed) approximated. */
Mp_Outcome Mp_Add(M_Ratio a, M_Ratio b, bool negateB, bool allowApprox, M_Ratio &sum);
/* The sign of a - b, exact for all valid ratios. */
int32_t Mp_Order(M_Ratio a, M_Ratio b);
/* The nearest fraction to x (M_FpLong2Ratio without reporting); false when x is out of range. */
bool Mp_DoubleToRatio(double x, M_Ratio &out);

#endif
