/*
 * Point-samples a world at 16.16 fixed-point positions. It offers nearest-neighbour, bilinear
 * straight or premultiplied, bilinear batched along a row, and bilinear with an edge-coverage
 * value. The integer part of a coordinate picks the top-left neighbour and the fraction gives the
 * bilinear weights. Neighbours outside the world read as transparent black. Every sampler first
 * runs Check, which validates the context and clears the output on failure. The _S bodies are
 * stored into a function table by PFp_FillSampFuncs, and the exported PF_ wrappers call through
 * PFp_Std().samp.
 */
#include "PF_Sample.h"

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_SampFuncs.h"
#include "PF/indep/PFp_SampKernels.h"
#include "PF/indep/PFp_Std.h"

namespace {

inline bool Inside(const PF_LayerDef &world, int64_t i, int64_t j)
{
	// Taking 64-bit indices means i + 1 and j + 1 cannot overflow at the edge of the int32 range.
	return i >= 0 && j >= 0 && i < world.width && j < world.height;
}

/* Pixel (i, j), or transparent black outside the world. */
template <typename P>
inline P Fetch(const PF_LayerDef &world, int64_t i, int64_t j)
{
	return Inside(world, i, j) ? *PFp_PixelAt<P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j))
	                           : P{};
}

template <typename P>
PFp_Quad<P> FetchQuad(const PF_LayerDef &world, int64_t i, int64_t j)
{
	// When the top-left and bottom-right corners both lie inside, the whole 2x2 block does. Its
	// pixels are then read as adjacent pairs from two rows. The quad order (i,j), (i+1,j),
	// (i,j+1), (i+1,j+1) matches w00, w10, w01, w11.
	if (Inside(world, i, j) && Inside(world, i + 1, j + 1)) {
		const P *top = PFp_PixelAt<P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j));
		const P *bottom = PFp_PixelAt<P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j + 1));
		return PFp_Quad<P>{{top[0], top[1], bottom[0], bottom[1]}};
	}
	return PFp_Quad<P>{{Fetch<P>(world, i, j), Fetch<P>(world, i + 1, j), Fetch<P>(world, i, j + 1),
	                    Fetch<P>(world, i + 1, j + 1)}};
}

// With both fractions zero, the sample is exactly pixel (i, j), and the blend is skipped.
inline bool OnPixel(M_Fixed x, M_Fixed y)
{
	return (x & 0xFFFF) == 0 && (y & 0xFFFF) == 0;
}

/* Bilinear sample at (x, y) with the weights of its fractions. */
template <typename P, bool Premul>
P Bilinear(const PF_LayerDef &world, int64_t i, int64_t j, bool onPixel, const PFp_BilinearWeights &w)
{
	if (onPixel)
		return Fetch<P>(world, i, j);
	const PFp_Quad<P> quad = FetchQuad<P>(world, i, j);
	return Premul ? PFp_BlendPremul(quad, w) : PFp_BlendStraight(quad, w);
}

template <typename P, bool Premul>
P Bilinear(const PF_LayerDef &world, M_Fixed x, M_Fixed y)
{
	// The right shift floors negative coordinates. For x = -0.5 (-0x8000), this gives i = -1 and
	// fraction 0.5, so half the weight falls on pixel 0.
	return Bilinear<P, Premul>(world, x >> 16, y >> 16, OnPixel(x, y), PFp_ComputeWeights(x, y));
}

// The pixel type of the output decides which world depth PFp_CheckSampleContext accepts.
constexpr bool IsDeep(const PF_Pixel8 *) { return false; }
constexpr bool IsDeep(const PF_Pixel16 *) { return true; }

/* The context check every sampler starts with; on failure the output is transparent black. */
template <typename P>
ErrCode Check(const PF_SampPB *params, P *dst, int32_t count = 1)
{
	// count lets batch callers have all of dst cleared when the check fails.
	ErrCode err = dst == nullptr ? PFp_BadParam(PFp_SiteSample, PF_Err_InvalidParam)
	                             : PFp_CheckSampleContext(params, IsDeep(dst), PFp_SiteSample);
	if (err != VT_ErrNone && dst != nullptr) {
		for (int32_t k = 0; k < count; ++k)
			dst[k] = P{};
	}
	return err;
}

template <typename P>
ErrCode NNSample(M_Fixed x, M_Fixed y, const PF_SampPB *params, P *dst)
{
	if (ErrCode err = Check(params, dst))
		return err;
	*dst = Fetch<P>(*params->src, (int64_t{x} + 0x8000) >> 16, (int64_t{y} + 0x8000) >> 16);
	return VT_ErrNone;
}

template <typename P, bool Premul>
ErrCode SubpixelSample(M_Fixed x, M_Fixed y, const PF_SampPB *params, P *dst)
{
	if (ErrCode err = Check(params, dst))
		return err;
	*dst = Bilinear<P, Premul>(*params->src, x, y);
	return VT_ErrNone;
}

/* count samples at whole-pixel steps along row y: the fractions, and so the weights, are shared. */
template <typename P>
ErrCode BatchSample(M_Fixed x, M_Fixed y, const PF_SampPB *params, int32_t count, P *dst)
{
	// A zero or negative count returns success without checking the context or touching dst.
	if (count <= 0)
		return VT_ErrNone;
	if (ErrCode err = Check(params, dst, count))
		return err;
	const PFp_BilinearWeights w = PFp_ComputeWeights(x, y);
	const bool onPixel = OnPixel(x, y);
	// Every sample shares the same fractions and row, so the weights are computed once, and sample
	// k reads the quad starting at column i + k.
	const int64_t i = x >> 16, j = y >> 16;
	for (int32_t k = 0; k < count; ++k)
		dst[k] = Bilinear<P, false>(*params->src, i + k, j, onPixel, w);
	return VT_ErrNone;
}

template <typename P>
ErrCode SamplePlus(M_Fixed x, M_Fixed y, const PF_SampPB *params, P *dst, M_Fixed *coverage)
{
	// Coverage is cleared before the check so that a failed call reports zero coverage.
	if (coverage != nullptr)
		*coverage = 0;
	if (ErrCode err = Check(params, dst))
		return err;
	const PF_LayerDef &world = *params->src;
	const PFp_BilinearWeights w = PFp_ComputeWeights(x, y);
	const int64_t i = x >> 16, j = y >> 16;
	*dst = Bilinear<P, false>(world, i, j, OnPixel(x, y), w);
	if (coverage != nullptr) {
		// Coverage is the total weight of the neighbours that lie inside the world. At (-0.5, 0)
		// in a nonempty world, only w10 = 0.5 lands inside, giving 0.5, which is scaled to 0x8000.
		const double inside = (Inside(world, i, j) ? w.w00 : 0.0) + (Inside(world, i + 1, j) ? w.w10 : 0.0) +
		                      (Inside(world, i, j + 1) ? w.w01 : 0.0) +
		                      (Inside(world, i + 1, j + 1) ? w.w11 : 0.0);
		*coverage = PFp_ToChannel(inside * 65536.0, 65536);
	}
	return VT_ErrNone;
}

/* ---- the bodies in the std function table ---------------------------------------------------- */

ErrCode NNSample_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel8 *dst)
{
	return NNSample(x, y, params, dst);
}
ErrCode NNSample16_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel16 *dst)
{
	return NNSample(x, y, params, dst);
}
ErrCode SubpixelStraight_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel8 *dst)
{
	return SubpixelSample<PF_Pixel8, false>(x, y, params, dst);
}
ErrCode SubpixelStraight16_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel16 *dst)
{
	return SubpixelSample<PF_Pixel16, false>(x, y, params, dst);
}
ErrCode SubpixelPremul_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel8 *dst)
{
	return SubpixelSample<PF_Pixel8, true>(x, y, params, dst);
}
// Four samples at whole-pixel steps along the row.
ErrCode Subpixel4_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel8 *dst)
{
	return BatchSample(x, y, params, 4, dst);
}
ErrCode BatchStraight_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, int32_t count,
                        PF_Pixel8 *dst)
{
	return BatchSample(x, y, params, count, dst);
}
ErrCode BatchStraight16_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, int32_t count,
                          PF_Pixel16 *dst)
{
	return BatchSample(x, y, params, count, dst);
}
ErrCode PlusStraight_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel8 *dst,
                       M_Fixed *coverage)
{
	return SamplePlus(x, y, params, dst, coverage);
}
ErrCode PlusStraight16_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel16 *dst,
                         M_Fixed *coverage)
{
	return SamplePlus(x, y, params, dst, coverage);
}
// Weights are written in quad order: w00, w10, w01, w11.
ErrCode ComputeWeight_S(M_Fixed fx, M_Fixed fy, double weights[4])
{
	if (weights == nullptr)
		return PFp_BadParam(PFp_SiteSampleWeights, PF_Err_InvalidParam);
	const PFp_BilinearWeights w = PFp_ComputeWeights(fx, fy);
	weights[0] = w.w00;
	weights[1] = w.w10;
	weights[2] = w.w01;
	weights[3] = w.w11;
	return VT_ErrNone;
}

} // namespace

// Rejects a missing params or source and an invalid world. It also rejects a world whose depth
// does not match the pixel type the caller asked for.
ErrCode PFp_CheckSampleContext(const PF_SampPB *params, bool deep, int32_t site)
{
	if (params == nullptr || params->src == nullptr)
		return PFp_BadParam(site, PF_Err_InvalidParam);
	if (ErrCode err = PFp_CheckWorld(params->src, site, PF_Err_InvalidParam))
		return err;
	if (PFp_IsDeep(*params->src) != deep)
		return PFp_BadParam(site, PF_Err_InvalidParam);
	return VT_ErrNone;
}

// Each no-clip and translate entry shares the clipped body of its depth, and the single plus,
// batch and four-pixel entries are straight-alpha only.
void PFp_FillSampFuncs(PFp_SampFuncs *f)
{
	f->nn_sample = NNSample_S;
	f->nn_sample16 = NNSample16_S;
	f->subpixel_straight = SubpixelStraight_S;
	f->subpixel_straight16 = SubpixelStraight16_S;
	f->subpixel_premul = SubpixelPremul_S;
	/* The no-clip and translate forms share the clipped bodies: the edge test costs two comparisons
	 * per sample (the four neighbours are read directly when they lie inside), and a caller's broken
	 * promise then never reads outside the world. */
	f->subpixel_noclip_straight = SubpixelStraight_S;
	f->subpixel_noclip_straight16 = SubpixelStraight16_S;
	f->subpixel_noclip_straight_4 = Subpixel4_S;
	f->translate_noclip_straight = SubpixelStraight_S;
	f->translate_noclip_straight16 = SubpixelStraight16_S;
	f->translate_noclip_straight_4 = Subpixel4_S;
	f->batch_translate_noclip_straight = BatchStraight_S;
	f->batch_translate_noclip_straight16 = BatchStraight16_S;
	f->subpixel_plus_straight = PlusStraight_S;
	f->subpixel_plus_straight16 = PlusStraight16_S;
	// The area samplers are the PFp_AreaSample bodies; only the point samplers are defined here.
	f->area_straight = PFp_AreaSample_Straight_S;
	f->area_straight16 = PFp_AreaSample_Straight16_S;
	f->area_premul = PFp_AreaSample_Premul_S;
	f->compute_weight = ComputeWeight_S;
}

/* ---- the exported wrappers ----------------------------------------------------------------------- */

ErrCode PF_NNSample(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel8 *dst)
{
	// Every exported wrapper forwards through the table, so replacing an entry there changes what
	// the exported call does.
	return PFp_Std().samp.nn_sample(ref, x, y, params, dst);
}
ErrCode PF_NNSample16(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params, PF_Pixel16 *dst)
{
	return PFp_Std().samp.nn_sample16(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSample_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                   PF_Pixel8 *dst)
{
	return PFp_Std().samp.subpixel_straight(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSample_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                     PF_Pixel16 *dst)
{
	return PFp_Std().samp.subpixel_straight16(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSample_Premul(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                 PF_Pixel8 *dst)
{
	return PFp_Std().samp.subpixel_premul(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSampleNoClip_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                         PF_Pixel8 *dst)
{
	return PFp_Std().samp.subpixel_noclip_straight(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSampleNoClip_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                           PF_Pixel16 *dst)
{
	return PFp_Std().samp.subpixel_noclip_straight16(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSampleNoClip_Straight_4(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                           PF_Pixel8 dst[4])
{
	return PFp_Std().samp.subpixel_noclip_straight_4(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSampleTranslateNoClip_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                  const PF_SampPB *params, PF_Pixel8 *dst)
{
	return PFp_Std().samp.translate_noclip_straight(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSampleTranslateNoClip_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                    const PF_SampPB *params, PF_Pixel16 *dst)
{
	return PFp_Std().samp.translate_noclip_straight16(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSampleTranslateNoClip_Straight_4(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                    const PF_SampPB *params, PF_Pixel8 dst[4])
{
	return PFp_Std().samp.translate_noclip_straight_4(ref, x, y, params, dst);
}
ErrCode PF_SubpixelBatchSampleTranslateNoClip_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                       const PF_SampPB *params, int32_t count,
                                                       PF_Pixel8 *dst)
{
	return PFp_Std().samp.batch_translate_noclip_straight(ref, x, y, params, count, dst);
}
ErrCode PF_SubpixelBatchSampleTranslateNoClip_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                         const PF_SampPB *params, int32_t count,
                                                         PF_Pixel16 *dst)
{
	return PFp_Std().samp.batch_translate_noclip_straight16(ref, x, y, params, count, dst);
}
ErrCode PF_SubpixelSamplePlus_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                       PF_Pixel8 *dst, M_Fixed *coverage)
{
	return PFp_Std().samp.subpixel_plus_straight(ref, x, y, params, dst, coverage);
}
ErrCode PF_SubpixelSamplePlus_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                         PF_Pixel16 *dst, M_Fixed *coverage)
{
	return PFp_Std().samp.subpixel_plus_straight16(ref, x, y, params, dst, coverage);
}
ErrCode PF_AreaSample_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                               PF_Pixel8 *dst)
{
	return PFp_Std().samp.area_straight(ref, x, y, params, dst);
}
ErrCode PF_AreaSample_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                 PF_Pixel16 *dst)
{
	return PFp_Std().samp.area_straight16(ref, x, y, params, dst);
}
ErrCode PF_AreaSample_Premul(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                             PF_Pixel8 *dst)
{
	return PFp_Std().samp.area_premul(ref, x, y, params, dst);
}
ErrCode PF_SubpixelSampleComputeWeight(M_Fixed fx, M_Fixed fy, double weights[4])
{
	return PFp_Std().samp.compute_weight(fx, fy, weights);
}
