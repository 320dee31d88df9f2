/*
 * The per-row kernels of the layer transform: averaging the samples of several matrices, weighing
 * by opacity and matte, and keeping the destination's transparency aside. All integer, so every
 * build gives the same pixels.
 */
#include "PF/indep/PFp_Kernels.h"
#include "PF/indep/PFp_SampKernels.h"
#include "PF/indep/PFp_TransformFuncs.h"

namespace {

/* The engine's channel products: 8-bit rounds a * b / 255 to nearest, 16-bit truncates
 * a * b / 32768. */
inline int32_t Mul(const PF_Pixel8 *, int32_t a, int32_t b)
{
	// Rounds a * b / 255 without dividing. For a = b = 255: x = 65153, x >> 8 = 254, and (65153 +
	// 254) >> 8 = 255. For a = 128, b = 255: x = 32768, and (32768 + 128) >> 8 = 128.
	const int32_t x = a * b + 128;
	return (x + (x >> 8)) >> 8;
}
inline int32_t Mul(const PF_Pixel16 *, int32_t a, int32_t b)
{
	// Truncates, so a factor of 32768 leaves the other unchanged: 32768 * 16384 >> 15 = 16384.
	return (a * b) >> 15;
}

inline int32_t Luminance(int32_t r, int32_t g, int32_t b)
{
	// The weights sum to 32768, so a grey maps to itself: r = g = b = 200 gives 200 * 32768 >> 15
	// = 200.
	return (9798 * r + 19235 * g + 3735 * b) >> 15;
}

/* A matte pixel at the depth of the row it weighs. */
inline void ToDepth(const PF_Pixel8 &m, PF_Pixel8 *out)
{
	*out = m;
}
inline void ToDepth(const PF_Pixel16 &m, PF_Pixel16 *out)
{
	*out = m;
}
// The cross-depth overloads let a matte of either depth weigh a row of either depth.
inline void ToDepth(const PF_Pixel8 &m, PF_Pixel16 *out)
{
	*out = PFp_Pixel8To16(m);
}
inline void ToDepth(const PF_Pixel16 &m, PF_Pixel8 *out)
{
	*out = PFp_Pixel16To8(m);
}

} // namespace

template <typename P>
void PFp_TransformAccumulateRow(int32_t count, const P *samples, PFp_SampleSum *sums)
{
	// Sums alpha and alpha-weighted colour in 64 bits so several matrices can be averaged
	// afterwards; the sums must be zeroed before the first matrix's row is added.
	for (int32_t k = 0; k < count; ++k) {
		const int64_t a = samples[k].alpha;
		sums[k].alpha += a;
		sums[k].red += a * samples[k].red;
		sums[k].green += a * samples[k].green;
		sums[k].blue += a * samples[k].blue;
	}
}

template <typename P>
void PFp_TransformAverageRow(int32_t count, const PFp_SampleSum *sums, int32_t n, P *out)
{
	using C = typename PFp_Channel<P>::Type;
	for (int32_t k = 0; k < count; ++k) {
		const PFp_SampleSum &s = sums[k];
		// No matrix reached this pixel with any alpha, so it stays transparent, and the colour
		// divisions below never divide by zero.
		if (s.alpha == 0) {
			out[k] = P{};
			continue;
		}
		const int64_t half = s.alpha / 2;
		// Alpha is the mean over all n matrices, rounded; colour is the alpha-weighted mean. With
		// n = 2, (alpha 255, red 100) and (alpha 0) give alpha (255 + 1) / 2 = 128 and red (25500
		// + 127) / 255 = 100.
		out[k] = P{static_cast<C>((s.alpha + n / 2) / n), static_cast<C>((s.red + half) / s.alpha),
		           static_cast<C>((s.green + half) / s.alpha), static_cast<C>((s.blue + half) / s.alpha)};
	}
}

template <typename P>
void PFp_TransformOpacityRow(int32_t count, int32_t opacity, P *row)
{
	using C = typename PFp_Channel<P>::Type;
	// Full or higher opacity leaves the row unchanged, so the loop is skipped.
	if (opacity >= PFp_Channel<P>::kMax)
		return;
	for (int32_t k = 0; k < count; ++k)
		row[k].alpha = static_cast<C>(Mul(row, row[k].alpha, opacity));
}

template <typename P, typename PM>
void PFp_TransformMatteRow(int32_t count, const PM *matte, uint32_t flags, P *row)
{
	using C = typename PFp_Channel<P>::Type;
	constexpr int32_t max = PFp_Channel<P>::kMax;
	const bool luminance = (flags & PF_MatteFlag_Luminance) != 0;
	const bool inverted = (flags & PF_MatteFlag_Inverted) != 0;
	for (int32_t k = 0; k < count; ++k) {
		P m;
		ToDepth(matte[k], &m);
		// In luminance mode the weight is the matte's luminance scaled by its alpha; otherwise it
		// is the matte's alpha alone.
		int32_t weight = luminance ? Mul(row, Luminance(m.red, m.green, m.blue), m.alpha) : m.alpha;
		if (inverted)
			weight = max - weight;
		row[k].alpha = static_cast<C>(Mul(row, weight, row[k].alpha));
	}
}

template <typename P>
void PFp_TransformOpaqueRow(int32_t count, P *dst, P *saved)
{
	using C = typename PFp_Channel<P>::Type;
	for (int32_t k = 0; k < count; ++k) {
		// Keeps the destination aside and makes it opaque, so the mode blends as over an opaque
		// pixel; RestoreAlphaRow then puts the old alpha back.
		saved[k] = dst[k];
		dst[k].alpha = static_cast<C>(PFp_Channel<P>::kMax);
	}
}

template <typename P>
void PFp_TransformRestoreAlphaRow(int32_t count, const P *saved, P *dst)
{
	for (int32_t k = 0; k < count; ++k) {
		// Pixels that were fully transparent are restored whole, so no colour appears where the
		// destination had none; the others keep the blended colour under their old alpha.
		if (saved[k].alpha == 0)
			dst[k] = saved[k];
		else
			dst[k].alpha = saved[k].alpha;
	}
}

// These templates are defined only here, so every pixel depth and matte depth used elsewhere is
// instantiated explicitly.
#define PFP_TRANSFORM_ROWS(P)                                                                 \
	template void PFp_TransformAccumulateRow<P>(int32_t, const P *, PFp_SampleSum *);         \
	template void PFp_TransformAverageRow<P>(int32_t, const PFp_SampleSum *, int32_t, P *);   \
	template void PFp_TransformOpacityRow<P>(int32_t, int32_t, P *);                          \
	template void PFp_TransformMatteRow<P, PF_Pixel8>(int32_t, const PF_Pixel8 *, uint32_t, P *); \
	template void PFp_TransformMatteRow<P, PF_Pixel16>(int32_t, const PF_Pixel16 *, uint32_t, P *); \
	template void PFp_TransformOpaqueRow<P>(int32_t, P *, P *);                               \
	template void PFp_TransformRestoreAlphaRow<P>(int32_t, const P *, P *);

PFP_TRANSFORM_ROWS(PF_Pixel8)
PFP_TRANSFORM_ROWS(PF_Pixel16)
