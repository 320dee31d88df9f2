/*
 * The row samplers of the layer transform: for each pixel of a destination row, the source
 * position, its reach, and the sample (nearest, or bilinear through the samplers' blending kernel).
 */
#include <cmath>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_SampKernels.h"
#include "PF/indep/PFp_TransformFuncs.h"

namespace {

constexpr int64_t kOne = 65536;
constexpr int64_t kHalf = 0x8000;
/* A divisor at or below this puts the point at or behind the eye. */
constexpr double kMinDivisor = 1e-9;

/* The 16.16 position nearest to v (halves up) through *fixed; false, with nothing written, when v
 * lies so far outside 0..extent that no sampler reads the world there (NaN included), which also
 * keeps the conversion in range. */
inline bool ToFixed(double v, int32_t extent, int64_t *fixed)
{
	if (!(v > -2.0 && v < extent + 1.0))
		return false;
	*fixed = static_cast<int64_t>(std::floor(v * 65536.0 + 0.5));
	return true;
}

inline bool Inside(const PF_LayerDef &world, int64_t i, int64_t j)
{
	return i >= 0 && j >= 0 && i < world.width && j < world.height;
}

template <typename P>
inline P Fetch(const PF_LayerDef &world, int64_t i, int64_t j)
{
	return Inside(world, i, j) ? *PFp_PixelAt<const P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j))
	                           : P{};
}

/* Nearest pixel: reached when pixel ((x + 1/2) >> 16, (y + 1/2) >> 16) lies inside. */
template <typename P>
inline bool SampleNearest(const PF_LayerDef &world, int64_t x, int64_t y, P *out)
{
	const int64_t i = (x + kHalf) >> 16, j = (y + kHalf) >> 16;
	if (!Inside(world, i, j))
		return false;
	*out = *PFp_PixelAt<const P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j));
	return true;
}

/* Bilinear: reached when one of the four neighbours lies inside, that is -1 < x < width and
 * -1 < y < height. A position on a pixel reads that pixel as it stands. */
template <typename P>
inline bool SampleBilinear(const PF_LayerDef &world, int64_t x, int64_t y, P *out)
{
	if (x <= -kOne || y <= -kOne || x >= world.width * kOne || y >= world.height * kOne)
		return false;
	const int64_t i = x >> 16, j = y >> 16;
	const M_Fixed fx = static_cast<M_Fixed>(x & 0xFFFF), fy = static_cast<M_Fixed>(y & 0xFFFF);
	if (fx == 0 && fy == 0) {
		*out = *PFp_PixelAt<const P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j));
		return true;
	}
	PFp_Quad<P> quad;
	if (Inside(world, i, j) && Inside(world, i + 1, j + 1)) {
		const P *top = PFp_PixelAt<const P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j));
		const P *bottom = PFp_PixelAt<const P>(world, static_cast<int32_t>(i), static_cast<int32_t>(j + 1));
		quad = PFp_Quad<P>{{top[0], top[1], bottom[0], bottom[1]}};
	} else {
		quad = PFp_Quad<P>{{Fetch<P>(world, i, j), Fetch<P>(world, i + 1, j), Fetch<P>(world, i, j + 1),
		                    Fetch<P>(world, i + 1, j + 1)}};
	}
	*out = PFp_BlendStraight(quad, PFp_ComputeWeights(fx, fy));
	return true;
}

template <typename P, bool Best, bool Projective>
void BatchRow(const PF_LayerDef &world, const PF_BatchLine &line, int32_t count, P *out, PF_BatchSpan *span)
{
	int32_t first = count, last = -1;
	for (int32_t k = 0; k < count; ++k) {
		double u = line.x + k * line.dx, v = line.y + k * line.dy;
		if constexpr (Projective) {
			const double w = line.w + k * line.dw;
			if (!(w > kMinDivisor)) {
				out[k] = P{};
				continue;
			}
			u /= w;
			v /= w;
		}
		int64_t x, y;
		const bool reached = ToFixed(u, world.width, &x) && ToFixed(v, world.height, &y) &&
		                     (Best ? SampleBilinear(world, x, y, &out[k]) : SampleNearest(world, x, y, &out[k]));
		if (!reached) {
			out[k] = P{};
			continue;
		}
		if (first == count)
			first = k;
		last = k;
	}
	*span = last < 0 ? PF_BatchSpan{0, 0} : PF_BatchSpan{first, last + 1};
}

/* The row sampler of one quality and depth; lines without perspective skip the divide. */
template <typename P, bool Best>
void Batch(const PF_LayerDef *src, const PF_BatchLine *line, int32_t count, void *out, PF_BatchSpan *span)
{
	P *row = static_cast<P *>(out);
	if (line->w == 1.0 && line->dw == 0.0)
		BatchRow<P, Best, false>(*src, *line, count, row, span);
	else
		BatchRow<P, Best, true>(*src, *line, count, row, span);
}

} // namespace

void PFp_FillTransformBatchFuncs(PFp_TransformFuncs *funcs)
{
	funcs->batch8[0] = Batch<PF_Pixel8, false>;
	funcs->batch8[1] = Batch<PF_Pixel8, true>;
	funcs->batch16[0] = Batch<PF_Pixel16, false>;
	funcs->batch16[1] = Batch<PF_Pixel16, true>;
}
