/*
 * PFp_SampKernels.h -- the per-sample arithmetic of the samplers (PF_SampKernels.cpp), apart from
 * the code that fetches neighbours and picks a kernel (PF_Sample*.cpp), so that faster kernels can
 * be slotted in without touching the callers. Every kernel is exact: the same inputs give the
 * same pixels in every build.
 */
#ifndef PFP_SAMPKERNELS_H
#define PFP_SAMPKERNELS_H

#include <cmath>

#include "PF.h"

/* The full-scale channel value of a pixel type. */
template <typename P>
struct PFp_Channel;
template <>
struct PFp_Channel<PF_Pixel8> {
	using Type = uint8_t;
	static constexpr int32_t kMax = PF_MAX_CHAN8;
};
template <>
struct PFp_Channel<PF_Pixel16> {
	using Type = uint16_t;
	static constexpr int32_t kMax = PF_MAX_CHAN16;
};

/* v rounded to the nearest integer, halves to even, independent of the caller's rounding mode. */
inline double PFp_RoundHalfEven(double v)
{
	double r = std::floor(v);
	const double d = v - r;
	if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0.0))
		r += 1.0;
	return r;
}

/* v rounded half to even and clamped to 0..max (NaN gives 0). */
inline int32_t PFp_ToChannel(double v, int32_t max)
{
	const double r = PFp_RoundHalfEven(v);
	if (!(r > 0.0))
		return 0;
	return r >= max ? max : static_cast<int32_t>(r);
}

/* The four bilinear weights: w00 weighs pixel (i, j), w10 (i + 1, j), w01 (i, j + 1), w11 (i + 1,
 * j + 1). */
struct PFp_BilinearWeights {
	double w00;
	double w10;
	double w01;
	double w11;
};

/* The weights of the fractions (low 16 bits) of x and y. */
PFp_BilinearWeights PFp_ComputeWeights(M_Fixed x, M_Fixed y);

/* The four neighbours of a bilinear sample, in the order (i, j), (i + 1, j), (i, j + 1),
 * (i + 1, j + 1). */
template <typename P>
struct PFp_Quad {
	P p[4];
};

/* Straight bilinear blend of four neighbours (identical neighbours, equal alphas and the alpha
 * weighting as PF_Sample.h describes). */
template <typename P>
P PFp_BlendStraight(const PFp_Quad<P> &quad, const PFp_BilinearWeights &w);
/* Premultiplied bilinear blend: every channel weighted alike. */
template <typename P>
P PFp_BlendPremul(const PFp_Quad<P> &quad, const PFp_BilinearWeights &w);

/* An accumulation of weighted pixels for the area samplers: alpha, and colour weighted by weight
 * alone (premultiplied sources) or by weight times alpha (straight sources). */
struct PFp_AreaSum {
	double alpha = 0;
	double red = 0;
	double green = 0;
	double blue = 0;
};

/* Adds count (1 or more) pixels of one row, weighted by weight times the pixel's own weight within
 * the row: first for the first pixel, last for the last (when count > 1), 1 for those between. */
template <typename P>
void PFp_AccumulateStraight(const P *row, int32_t count, double first, double last, double weight,
                            PFp_AreaSum *sum);
template <typename P>
void PFp_AccumulatePremul(const P *row, int32_t count, double first, double last, double weight,
                          PFp_AreaSum *sum);
/* The pixel an accumulation stands for, the footprint's area being area pixels. */
template <typename P>
P PFp_FinishStraight(const PFp_AreaSum &sum, double area);
template <typename P>
P PFp_FinishPremul(const PFp_AreaSum &sum, double area);

/* Halving of one line: inCount pixels from in, inStride bytes apart, into outCount pixels from
 * out, outStride bytes apart. Output k takes inputs 2k and 2k + 1; outCount may be one more than
 * inCount / 2 for an odd inCount, the last output then standing for the lone last input with its
 * alpha halved. The box needs the 8-bit fcd table (ignored for deep pixels). */
template <typename P>
void PFp_BoxHalveLine(const P *in, int64_t inStride, int32_t inCount, P *out, int64_t outStride,
                      int32_t outCount, const uint8_t *fcd);
template <typename P>
void PFp_GaussHalveLine(const P *in, int64_t inStride, int32_t inCount, P *out, int64_t outStride,
                        int32_t outCount);

#endif
