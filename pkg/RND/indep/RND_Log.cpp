#include "RND/indep/RNDp_Core.h"

#include <cstring>
#include <limits>

RNDP_NO_CONTRACTION

/* x = 2^k * (1 + f) with sqrt(2)/2 < 1 + f < sqrt(2); then ln(1 + f) = 2s + 2/3 s^3 + 2/5 s^5 + ...
 * with s = f / (2 + f), the tail of the series being a minimax polynomial in s^2. ln 2 is split into
 * a high part with trailing zero bits (so k * ln2Hi is exact) and a low part. */
namespace {

constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kTwo54 = 0x1p54;
constexpr double kLg1 = 0x1.5555555555593p-1;
constexpr double kLg2 = 0x1.999999997fa04p-2;
constexpr double kLg3 = 0x1.2492494229359p-2;
constexpr double kLg4 = 0x1.c71c51d8e78afp-3;
constexpr double kLg5 = 0x1.7466496cb03dep-3;
constexpr double kLg6 = 0x1.39a09d078c69fp-3;
constexpr double kLg7 = 0x1.2f112df3e5244p-3;

uint64_t BitsOf(double x)
{
	uint64_t bits;
	std::memcpy(&bits, &x, sizeof bits);
	return bits;
}

double FromBits(uint64_t bits)
{
	double x;
	std::memcpy(&x, &bits, sizeof x);
	return x;
}

} // namespace

double RNDp_Log(double x)
{
	if (!(x > 0.0))
		return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
	int32_t k = 0;
	uint64_t bits = BitsOf(x);
	if (bits >> 52 == 0) { /* subnormal: scale into the normal range first */
		x *= kTwo54;
		k -= 54;
		bits = BitsOf(x);
	}
	if (bits >> 52 >= 0x7FF)
		return x;
	uint32_t high = (uint32_t)(bits >> 32);
	k += (int32_t)(high >> 20) - 1023;
	high &= 0x000FFFFFu;
	/* Choose the exponent so that the mantissa lands between sqrt(2)/2 and sqrt(2). */
	const uint32_t carry = (high + 0x95F64u) & 0x100000u;
	x = FromBits(((uint64_t)(high | (carry ^ 0x3FF00000u)) << 32) | (bits & 0xFFFFFFFFu));
	k += (int32_t)(carry >> 20);
	const double f = x - 1.0;
	const double dk = (double)k;
	if ((0x000FFFFFu & (2 + high)) < 3) { /* |f| < 2^-20: a short series is enough */
		if (f == 0.0)
			return k == 0 ? 0.0 : dk * kLn2Hi + dk * kLn2Lo;
		const double r = f * f * (0.5 - 0.33333333333333333 * f);
		return k == 0 ? f - r : dk * kLn2Hi - ((r - dk * kLn2Lo) - f);
	}
	const double s = f / (2.0 + f);
	const double z = s * s;
	const double w = z * z;
	const double oddTerms = w * (kLg2 + w * (kLg4 + w * kLg6));
	const double evenTerms = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
	const double r = evenTerms + oddTerms;
	/* Far from 1 + f = 1 the half square is subtracted separately for accuracy. */
	const bool farFromOne = (int32_t)((high - 0x6147Au) | (0x6B851u - high)) > 0;
	if (farFromOne) {
		const double halfSquare = 0.5 * f * f;
		if (k == 0)
			return f - (halfSquare - s * (halfSquare + r));
		return dk * kLn2Hi - ((halfSquare - (s * (halfSquare + r) + dk * kLn2Lo)) - f);
	}
	if (k == 0)
		return f - s * (f - r);
	return dk * kLn2Hi - ((s * (f - r) - dk * kLn2Lo) - f);
}
