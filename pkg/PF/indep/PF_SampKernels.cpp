#include "PF/indep/PFp_SampKernels.h"

#include <cstring>

namespace {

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
	if (p0.alpha == p1.alpha && p0.alpha == p2.alpha && p0.alpha == p3.alpha) {
		if (p0.alpha == 0)
			return P{};
		auto mix = [&](auto P::*c) {
			return PFp_ToChannel(w.w00 * (p0.*c) + w.w10 * (p1.*c) + w.w01 * (p2.*c) + w.w11 * (p3.*c), max);
		};
		return MakePixel<P>(p0.alpha, mix(&P::red), mix(&P::green), mix(&P::blue));
	}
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
	auto mix = [&](auto P::*c) {
		return PFp_ToChannel(w.w00 * (p0.*c) + w.w10 * (p1.*c) + w.w01 * (p2.*c) + w.w11 * (p3.*c), max);
	};
	return MakePixel<P>(mix(&P::alpha), mix(&P::red), mix(&P::green), mix(&P::blue));
}

/* The weight of pixel k of a row of count pixels (see PFp_AccumulateStraight). */
static double RowWeight(int32_t k, int32_t count, double first, double last)
{
	return k == 0 ? first : (k == count - 1 ? last : 1.0);
}

template <typename P>
void PFp_AccumulateStraight(const P *row, int32_t count, double first, double last, double weight,
                            PFp_AreaSum *sum)
{
	for (int32_t k = 0; k < count; ++k) {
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
	if (!(sum.alpha > 0.0) || !(area > 0.0))
		return P{};
	return MakePixel<P>(PFp_ToChannel(sum.alpha / area, max), PFp_ToChannel(sum.red / sum.alpha, max),
	                    PFp_ToChannel(sum.green / sum.alpha, max), PFp_ToChannel(sum.blue / sum.alpha, max));
}

template <typename P>
P PFp_FinishPremul(const PFp_AreaSum &sum, double area)
{
	constexpr int32_t max = PFp_Channel<P>::kMax;
	if (!(area > 0.0))
		return P{};
	return MakePixel<P>(PFp_ToChannel(sum.alpha / area, max), PFp_ToChannel(sum.red / area, max),
	                    PFp_ToChannel(sum.green / area, max), PFp_ToChannel(sum.blue / area, max));
}

#define PFP_SAMP_KERNELS(P)                                                                              \
	template P PFp_BlendStraight<P>(const PFp_Quad<P> &, const PFp_BilinearWeights &);               \
	template P PFp_BlendPremul<P>(const PFp_Quad<P> &, const PFp_BilinearWeights &);                 \
	template void PFp_AccumulateStraight<P>(const P *, int32_t, double, double, double, PFp_AreaSum *); \
	template void PFp_AccumulatePremul<P>(const P *, int32_t, double, double, double, PFp_AreaSum *);   \
	template P PFp_FinishStraight<P>(const PFp_AreaSum &, double);                                    \
	template P PFp_FinishPremul<P>(const PFp_AreaSum &, double);

PFP_SAMP_KERNELS(PF_Pixel8)
PFP_SAMP_KERNELS(PF_Pixel16)
