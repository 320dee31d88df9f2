/*
 * Holds the line kernels shared by the blurs: per-row accumulation and finishing for convolution,
 * the fractional box with its running-sum pass, and byte scans by box or by explicit kernel. Each
 * box output is the inner window sum times scale, plus the two end pixels times end, divided by
 * total with rounding.
 */
#include "PF/indep/PFp_BlurKernels.h"

#include <algorithm>
#include <cmath>

#include "PF/indep/PFp_SampKernels.h"

namespace {

/* n / d rounded half away from zero (d != 0). */
inline int64_t RoundDiv(int64_t n, int64_t d)
{
	const bool negative = (n < 0) != (d < 0);
	// Working on unsigned magnitudes means negating INT64_MIN cannot overflow. Example: 7 / 2
	// gives 4 and -7 / 2 gives -4.
	const uint64_t un = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
	const uint64_t ud = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
	const uint64_t q = (un + ud / 2) / ud;
	return negative ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

template <typename P>
P ToPixel(int64_t a, int64_t r, int64_t g, int64_t b)
{
	using C = typename PFp_Channel<P>::Type;
	// Negative sums from negative weights clamp to 0, and sums above the channel maximum clamp to
	// kMax.
	auto clamp = [](int64_t v) { return static_cast<C>(std::clamp<int64_t>(v, 0, PFp_Channel<P>::kMax)); };
	return P{clamp(a), clamp(r), clamp(g), clamp(b)};
}

} // namespace

template <typename P>
void PFp_ConvolveAddRow(const P *srcRow, int32_t srcWidth, int32_t x0, int32_t count, int32_t offset,
                        const int32_t weights[4], int64_t *acc)
{
	// Output k reads source column k + shift; first and last keep that column inside 0..srcWidth.
	// Example: x0 0 with offset -2 gives first = 2, so outputs 0 and 1 miss this tap.
	const int64_t shift = int64_t{x0} + offset;
	const int64_t first = std::max<int64_t>(0, -shift);
	const int64_t last = std::min<int64_t>(count, srcWidth - shift);
	const int64_t wa = weights[0], wr = weights[1], wg = weights[2], wb = weights[3];
	for (int64_t k = first; k < last; ++k) {
		const P &s = srcRow[k + shift];
		int64_t *a = acc + 4 * k;
		a[0] += wa * s.alpha;
		a[1] += wr * s.red;
		a[2] += wg * s.green;
		a[3] += wb * s.blue;
	}
}

template <typename P>
void PFp_ConvolveFinishRow(const int64_t *acc, int32_t count, const int64_t divisors[4], P *dst)
{
	for (int32_t k = 0; k < count; ++k, acc += 4) {
		dst[k] = ToPixel<P>(RoundDiv(acc[0], divisors[0]), RoundDiv(acc[1], divisors[1]),
		                    RoundDiv(acc[2], divisors[2]), RoundDiv(acc[3], divisors[3]));
	}
}

template void PFp_ConvolveAddRow<PF_Pixel8>(const PF_Pixel8 *, int32_t, int32_t, int32_t, int32_t,
                                            const int32_t[4], int64_t *);
template void PFp_ConvolveAddRow<PF_Pixel16>(const PF_Pixel16 *, int32_t, int32_t, int32_t, int32_t,
                                             const int32_t[4], int64_t *);
template void PFp_ConvolveFinishRow<PF_Pixel8>(const int64_t *, int32_t, const int64_t[4], PF_Pixel8 *);
template void PFp_ConvolveFinishRow<PF_Pixel16>(const int64_t *, int32_t, const int64_t[4], PF_Pixel16 *);

PFp_Box PFp_MakeBox(double halfWidth, int32_t scale)
{
	PFp_Box box;
	const double whole = std::floor(halfWidth);
	box.n = static_cast<int32_t>(whole);
	box.scale = scale;
	box.end = static_cast<int32_t>(std::floor((halfWidth - whole) * scale + 0.5));
	// total is the sum of all weights. With halfWidth 4.11 and scale 256 it is 9 * 256 + 2 * 29 =
	// 2362, so a constant line passes through unchanged.
	box.total = (2 * int64_t{box.n} + 1) * scale + 2 * int64_t{box.end};
	return box;
}

void PFp_BoxPass(const int64_t *in, int32_t count, int32_t lanes, const PFp_Box &box, int64_t *out)
{
	// Positions outside the line read as 0.
	auto at = [&](int64_t i, int32_t c) { return i >= 0 && i < count ? in[i * lanes + c] : 0; };
	for (int32_t c = 0; c < lanes; ++c) {
		int64_t inner = 0;
		// This primes the window for x = 0 with items 0..n; the left half lies outside the line
		// and adds nothing.
		for (int64_t t = 0; t <= std::min<int64_t>(box.n, int64_t{count} - 1); ++t)
			inner += in[t * lanes + c];
		for (int64_t x = 0; x < count; ++x) {
			const int64_t ends = at(x - box.n - 1, c) + at(x + box.n + 1, c);
			out[x * lanes + c] = (inner * box.scale + ends * box.end + box.total / 2) / box.total;
			// The window slides right: the item entering at x + n + 1 is added and the one at x -
			// n is dropped.
			inner += at(x + box.n + 1, c) - at(x - box.n, c);
		}
	}
}

void PFp_BoxScan(const uint8_t *line, int32_t count, int32_t start, int32_t end, const PFp_Box &box,
                 uint8_t *out)
{
	auto at = [&](int64_t i) -> int64_t { return i >= 0 && i < count ? line[i] : 0; };
	int64_t inner = 0;
	// The starting window covers start - n .. start + n, clipped to the line; out receives only
	// positions start..end.
	const int64_t first = std::max<int64_t>(int64_t{start} - box.n, 0);
	const int64_t last = std::min<int64_t>(int64_t{start} + box.n, int64_t{count} - 1);
	for (int64_t t = first; t <= last; ++t)
		inner += line[t];
	for (int64_t x = start; x < end; ++x) {
		const int64_t ends = at(x - box.n - 1) + at(x + box.n + 1);
		const int64_t v = (inner * box.scale + ends * box.end + box.total / 2) / box.total;
		out[x - start] = static_cast<uint8_t>(std::min<int64_t>(v, 255));
		inner += at(x + box.n + 1) - at(x - box.n);
	}
}

void PFp_KernelScan(const uint8_t *line, int32_t count, int32_t start, int32_t end, const int32_t *kernel,
                    int32_t r, int64_t divisor, uint8_t *out)
{
	for (int64_t x = start; x < end; ++x) {
		// Taps outside the line are skipped while the divisor stays the same, so edges fade toward
		// zero.
		const int64_t first = std::max<int64_t>(x - r, 0), last = std::min<int64_t>(x + r, int64_t{count} - 1);
		int64_t sum = 0;
		for (int64_t i = first; i <= last; ++i)
			sum += int64_t{kernel[i - x + r]} * line[i];
		// Adding divisor / 2 rounds the quotient. The clamp keeps results from negative weights or
		// large sums inside a byte.
		out[x - start] = static_cast<uint8_t>(std::clamp<int64_t>((sum + divisor / 2) / divisor, 0, 255));
	}
}
