/*
 * Implements the per-pixel kernels behind the samplers. They compute bilinear weights, blend a 2x2
 * quad in straight or premultiplied alpha, accumulate and finish area sums, and halve strided
 * lines with box or Gaussian filters. Straight-alpha paths weight each colour by its pixel's alpha
 * and later divide by the summed alpha, so transparent pixels do not pull colour toward black.
 * Premultiplied paths weight all four channels the same way. The macro at the end instantiates
 * every template for PF_Pixel8 and PF_Pixel16, which lets other files link against them.
 */
#include "PF/indep/PFp_SampKernels.h"

#include <cstring>

namespace {

// Bytewise comparison, so the blend shortcut returns a pixel only when all four neighbours are the
// same in every channel.
template <typename P>
bool Identical(const PFp_Quad<P> &q)
{
	return std::memcmp(&q.p[0], &q.p[1], sizeof(P)) == 0 && std::memcmp(&q.p[0], &q.p[2], sizeof(P)) == 0 &&
	       std::memcmp(&q.p[0], &q.p[3], sizeof(P)) == 0;
}

template <typename P>
P MakePixel(int32_t a, int32_t r, int32_t g, int32_t b)
{
	using C = typename PFp_Channel<P>::Type;
	return P{static_cast<C>(a), static_cast<C>(r), static_cast<C>(g), static_cast<C>(b)};
}

} // namespace

// The low 16 bits of each fixed-point coordinate are its fraction. For fx 0.5 and fy 0.25 this
// gives w11 0.125, w10 0.375, w01 0.125 and w00 0.375. w00 is taken as the remainder, so the four
// weights add up to 1.
PFp_BilinearWeights PFp_ComputeWeights(M_Fixed x, M_Fixed y)
{
	const double fx = (x & 0xFFFF) / 65536.0;
	const double fy = (y & 0xFFFF) / 65536.0;
	PFp_BilinearWeights w;
	w.w11 = fx * fy;
	w.w10 = fx - w.w11;
	w.w01 = fy - w.w11;
	w.w00 = 1.0 - w.w10 - w.w01 - w.w11;
	return w;
}

template <typename P>
P PFp_BlendStraight(const PFp_Quad<P> &q, const PFp_BilinearWeights &w)
{
	constexpr int32_t max = PFp_Channel<P>::kMax;
	if (Identical(q))
		return q.p[0];
	const P &p0 = q.p[0], &p1 = q.p[1], &p2 = q.p[2], &p3 = q.p[3];
	// With one shared alpha, the colours are blended with the plain weights and alpha is kept as
	// it is. This avoids a division by the alpha sum.
	if (p0.alpha == p1.alpha && p0.alpha == p2.alpha && p0.alpha == p3.alpha) {
		if (p0.alpha == 0)
			return P{};
		auto mix = [&](auto P::*c) {
			return PFp_ToChannel(w.w00 * (p0.*c) + w.w10 * (p1.*c) + w.w01 * (p2.*c) + w.w11 * (p3.*c), max);
		};
		return MakePixel<P>(p0.alpha, mix(&P::red), mix(&P::green), mix(&P::blue));
	}
	// Each weight is scaled by its pixel's alpha, so a colour's contribution is in proportion to
	// its coverage. The output alpha is the plain weighted sum of the alphas.
	const double wa0 = w.w00 * p0.alpha, wa1 = w.w10 * p1.alpha, wa2 = w.w01 * p2.alpha,
	             wa3 = w.w11 * p3.alpha;
	const double alpha = wa0 + wa1 + wa2 + wa3;
	/* The only opaque neighbours may carry zero weight. */
	if (!(alpha > 0.0))
		return P{};
	auto mix = [&](auto P::*c) {
		return PFp_ToChannel((wa0 * (p0.*c) + wa1 * (p1.*c) + wa2 * (p2.*c) + wa3 * (p3.*c)) / alpha, max);
	};
	return MakePixel<P>(PFp_ToChannel(alpha, max), mix(&P::red), mix(&P::green), mix(&P::blue));
}

template <typename P>
P PFp_BlendPremul(const PFp_Quad<P> &q, const PFp_BilinearWeights &w)
{
	constexpr int32_t max = PFp_Channel<P>::kMax;
	if (Identical(q))
		return q.p[0];
	const P &p0 = q.p[0], &p1 = q.p[1], &p2 = q.p[2], &p3 = q.p[3];
	// Premultiplied pixels blend linearly, so alpha and colours all use the same weights.
	auto mix = [&](auto P::*c) {
		return PFp_ToChannel(w.w00 * (p0.*c) + w.w10 * (p1.*c) + w.w01 * (p2.*c) + w.w11 * (p3.*c), max);
	};
	return MakePixel<P>(mix(&P::alpha), mix(&P::red), mix(&P::green), mix(&P::blue));
}

/* The weight of pixel k of a row of count pixels (see PFp_AccumulateStraight). */
static double RowWeight(int32_t k, int32_t count, double first, double last)
{
	// Interior pixels count fully and the end pixels carry partial coverage. When count is 1, the
	// single pixel takes first, because k == 0 is tested before the last-pixel case.
	return k == 0 ? first : (k == count - 1 ? last : 1.0);
}

template <typename P>
void PFp_AccumulateStraight(const P *row, int32_t count, double first, double last, double weight,
                            PFp_AreaSum *sum)
{
	for (int32_t k = 0; k < count; ++k) {
		// Colour sums are weighted by coverage times alpha, while sum->alpha collects the
		// coverage-weighted alpha used later as the colour divisor.
		const double wa = weight * RowWeight(k, count, first, last) * row[k].alpha;
		sum->alpha += wa;
		sum->red += wa * row[k].red;
		sum->green += wa * row[k].green;
		sum->blue += wa * row[k].blue;
	}
}

template <typename P>
void PFp_AccumulatePremul(const P *row, int32_t count, double first, double last, double weight,
                          PFp_AreaSum *sum)
{
	for (int32_t k = 0; k < count; ++k) {
		const double w = weight * RowWeight(k, count, first, last);
		sum->alpha += w * row[k].alpha;
		sum->red += w * row[k].red;
		sum->green += w * row[k].green;
		sum->blue += w * row[k].blue;
	}
}

template <typename P>
P PFp_FinishStraight(const PFp_AreaSum &sum, double area)
{
	constexpr int32_t max = PFp_Channel<P>::kMax;
	// Alpha is averaged over the area and colours over the accumulated alpha. No alpha or no area
	// yields transparent black.
	if (!(sum.alpha > 0.0) || !(area > 0.0))
		return P{};
	return MakePixel<P>(PFp_ToChannel(sum.alpha / area, max), PFp_ToChannel(sum.red / sum.alpha, max),
	                    PFp_ToChannel(sum.green / sum.alpha, max), PFp_ToChannel(sum.blue / sum.alpha, max));
}

template <typename P>
P PFp_FinishPremul(const PFp_AreaSum &sum, double area)
{
	constexpr int32_t max = PFp_Channel<P>::kMax;
	// Premultiplied sums are plain weighted sums, so every channel is divided by the area.
	if (!(area > 0.0))
		return P{};
	return MakePixel<P>(PFp_ToChannel(sum.alpha / area, max), PFp_ToChannel(sum.red / area, max),
	                    PFp_ToChannel(sum.green / area, max), PFp_ToChannel(sum.blue / area, max));
}

namespace {

// Offsets are computed in bytes from 64-bit index and stride, so columns of tall worlds address
// correctly.
template <typename P>
inline const P &LineAt(const P *first, int64_t stride, int64_t i)
{
	return *reinterpret_cast<const P *>(reinterpret_cast<const char *>(first) + i * stride);
}

template <typename P>
inline P &LineAt(P *first, int64_t stride, int64_t i)
{
	return *reinterpret_cast<P *>(reinterpret_cast<char *>(first) + i * stride);
}

/* The rounded 8-bit product a * b / 255 and the truncated 16-bit product a * b / 32768. */
inline int32_t Mul(const PF_Pixel8 *, int32_t a, int32_t b)
{
	// Worked 8-bit case: a = b = 255 gives x = 65153, then (65153 + 254) >> 8 = 255, so full times
	// full stays full.
	const int32_t x = a * b + 128;
	return (x + (x >> 8)) >> 8;
}
inline int32_t Mul(const PF_Pixel16 *, int32_t a, int32_t b)
{
	return (a * b) >> 15;
}

/* c divided out by alpha (unmatted against black): the fcd table in 8 bits. */
inline int32_t DivideOut(const PF_Pixel8 *, int32_t c, int32_t alpha, const uint8_t *fcd)
{
	// The table holds 256 entries for each alpha, indexed by alpha and then by the premultiplied
	// channel.
	return fcd[alpha * 256 + c];
}
inline int32_t DivideOut(const PF_Pixel16 *, int32_t c, int32_t alpha, const uint8_t *)
{
	// Full alpha divides out to the channel itself, and a channel at or above alpha saturates.
	// Otherwise the result is a rounded c * max / alpha.
	if (alpha == PF_MAX_CHAN16)
		return c;
	if (c >= alpha)
		return PF_MAX_CHAN16;
	return (c * PF_MAX_CHAN16 + alpha / 2) / alpha;
}

template <typename P>
P BoxPair(const P &p0, const P &p1, const uint8_t *fcd)
{
	// For equal alphas, a truncating average of the colours is exact. Otherwise each colour is
	// premultiplied by its own alpha, the two are averaged, and the result is divided out by the
	// averaged alpha.
	if (p0.alpha == p1.alpha)
		return MakePixel<P>(p0.alpha, (p0.red + p1.red) >> 1, (p0.green + p1.green) >> 1, (p0.blue + p1.blue) >> 1);
	// A null pointer of type P selects the 8- or 16-bit Mul and DivideOut overloads; it is never
	// dereferenced.
	const P *tag = nullptr;
	const int32_t alpha = (p0.alpha + p1.alpha) >> 1;
	auto mix = [&](int32_t c0, int32_t c1) {
		return DivideOut(tag, (Mul(tag, c0, p0.alpha) + Mul(tag, c1, p1.alpha)) >> 1, alpha, fcd);
	};
	return MakePixel<P>(alpha, mix(p0.red, p1.red), mix(p0.green, p1.green), mix(p0.blue, p1.blue));
}

/* The six taps around input pair (2k, 2k + 1): the five-tap kernel centred on each, averaged. */
constexpr float kGaussTaps[6] = {0.025f, 0.15f, 0.325f, 0.325f, 0.15f, 0.025f};

} // namespace

template <typename P>
void PFp_BoxHalveLine(const P *in, int64_t inStride, int32_t inCount, P *out, int64_t outStride,
                      int32_t outCount, const uint8_t *fcd)
{
	for (int32_t k = 0; k < outCount; ++k) {
		const P &p0 = LineAt(in, inStride, 2 * int64_t{k});
		// An odd line leaves a last pixel with no partner. That pixel is treated as paired with a
		// transparent one, so its colour is kept and its alpha is halved.
		if (2 * int64_t{k} + 1 < inCount) {
			LineAt(out, outStride, k) = BoxPair(p0, LineAt(in, inStride, 2 * int64_t{k} + 1), fcd);
		} else {
			P lone = p0;
			lone.alpha = static_cast<typename PFp_Channel<P>::Type>(p0.alpha >> 1);
			LineAt(out, outStride, k) = lone;
		}
	}
}

template <typename P>
void PFp_GaussHalveLine(const P *in, int64_t inStride, int32_t inCount, P *out, int64_t outStride,
                        int32_t outCount)
{
	constexpr int32_t max = PFp_Channel<P>::kMax;
	for (int32_t k = 0; k < outCount; ++k) {
		float used = 0, alpha = 0, red = 0, green = 0, blue = 0;
		for (int32_t t = 0; t < 6; ++t) {
			// Taps cover input 2k-2 through 2k+3, and taps outside the line are skipped. For k =
			// 0, the first two fall off and used becomes 0.825. Dividing alpha by used keeps edge
			// pixels from losing opacity.
			const int64_t i = 2 * int64_t{k} - 2 + t;
			if (i < 0 || i >= inCount)
				continue;
			const P &p = LineAt(in, inStride, i);
			const float w = kGaussTaps[t];
			const float wa = w * p.alpha;
			used += w;
			alpha += wa;
			red += wa * p.red;
			green += wa * p.green;
			blue += wa * p.blue;
		}
		P result{};
		if (alpha > 0.0f) {
			result = MakePixel<P>(PFp_ToChannel(alpha / used, max), PFp_ToChannel(red / alpha, max),
			                      PFp_ToChannel(green / alpha, max), PFp_ToChannel(blue / alpha, max));
		}
		// When the pair's second pixel lies past the end, alpha is halved to match the box
		// filter's lone-pixel tail.
		if (2 * int64_t{k} + 1 >= inCount)
			result.alpha = static_cast<typename PFp_Channel<P>::Type>(result.alpha >> 1);
		LineAt(out, outStride, k) = result;
	}
}

#define PFP_SAMP_KERNELS(P)                                                                              \
	template P PFp_BlendStraight<P>(const PFp_Quad<P> &, const PFp_BilinearWeights &);               \
	template P PFp_BlendPremul<P>(const PFp_Quad<P> &, const PFp_BilinearWeights &);                 \
	template void PFp_AccumulateStraight<P>(const P *, int32_t, double, double, double, PFp_AreaSum *); \
	template void PFp_AccumulatePremul<P>(const P *, int32_t, double, double, double, PFp_AreaSum *);   \
	template P PFp_FinishStraight<P>(const PFp_AreaSum &, double);                                    \
	template P PFp_FinishPremul<P>(const PFp_AreaSum &, double);                                      \
	template void PFp_BoxHalveLine<P>(const P *, int64_t, int32_t, P *, int64_t, int32_t, const uint8_t *); \
	template void PFp_GaussHalveLine<P>(const P *, int64_t, int32_t, P *, int64_t, int32_t);

PFP_SAMP_KERNELS(PF_Pixel8)
PFP_SAMP_KERNELS(PF_Pixel16)
