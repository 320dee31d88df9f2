#include "PF_Sample.h"

#include <algorithm>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_SampFuncs.h"
#include "PF/indep/PFp_SampKernels.h"

namespace {

constexpr int64_t kOne = 0x10000;
constexpr int64_t kHalf = 0x8000;

/* a / b rounded toward minus infinity (b > 0). */
inline int64_t FloorDiv(int64_t a, int64_t b)
{
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/* One axis of a footprint: the span [lo, hi) in 16.16 positions, pixel k covering
 * [k - 1/2, k + 1/2), and the pixels first..last of the world it touches with the shares of the
 * two end pixels. */
struct Span {
	int64_t first;
	int64_t last;
	double firstShare;
	double lastShare;
	double length; /* in pixels */
};

double Share(int64_t k, int64_t lo, int64_t hi)
{
	const int64_t overlap = std::min(hi, k * kOne + kHalf) - std::max(lo, k * kOne - kHalf);
	return static_cast<double>(overlap) / kOne;
}

/* The footprint's span around centre with half-size radius (at least one half), clipped to the
 * extent pixels of the world; empty (first > last) when it misses the world. */
Span FootprintSpan(M_Fixed centre, M_Fixed radius, int32_t extent)
{
	const int64_t r = std::max<int64_t>(radius, kHalf);
	const int64_t lo = int64_t{centre} - r, hi = int64_t{centre} + r;
	Span s;
	s.length = static_cast<double>(hi - lo) / kOne;
	s.first = std::max<int64_t>(FloorDiv(lo + kHalf, kOne), 0);
	s.last = std::min<int64_t>(FloorDiv(hi + kHalf - 1, kOne), int64_t{extent} - 1);
	if (s.first <= s.last) {
		s.firstShare = Share(s.first, lo, hi);
		s.lastShare = Share(s.last, lo, hi);
	}
	return s;
}

template <typename P, bool Premul>
ErrCode AreaSample(M_Fixed x, M_Fixed y, const PF_SampPB *params, P *dst)
{
	constexpr bool deep = sizeof(P) == sizeof(PF_Pixel16);
	if (dst == nullptr)
		return PFp_BadParam(PFp_SiteAreaSample, PF_Err_InvalidParam);
	*dst = P{};
	if (ErrCode err = PFp_CheckSampleContext(params, deep, PFp_SiteAreaSample))
		return err;
	const PF_LayerDef &world = *params->src;
	const Span sx = FootprintSpan(x, params->x_radius, world.width);
	const Span sy = FootprintSpan(y, params->y_radius, world.height);
	PFp_AreaSum sum;
	for (int64_t j = sy.first; j <= sy.last; ++j) {
		if (sx.first > sx.last)
			break;
		const double rowWeight = j == sy.first ? sy.firstShare : (j == sy.last ? sy.lastShare : 1.0);
		const P *row = PFp_PixelAt<P>(world, static_cast<int32_t>(sx.first), static_cast<int32_t>(j));
		const auto count = static_cast<int32_t>(sx.last - sx.first + 1);
		if (Premul)
			PFp_AccumulatePremul(row, count, sx.firstShare, sx.lastShare, rowWeight, &sum);
		else
			PFp_AccumulateStraight(row, count, sx.firstShare, sx.lastShare, rowWeight, &sum);
	}
	const double area = sx.length * sy.length;
	*dst = Premul ? PFp_FinishPremul<P>(sum, area) : PFp_FinishStraight<P>(sum, area);
	return VT_ErrNone;
}

} // namespace

ErrCode PFp_AreaSample_Straight_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                  PF_Pixel8 *dst)
{
	return AreaSample<PF_Pixel8, false>(x, y, params, dst);
}

ErrCode PFp_AreaSample_Straight16_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                    PF_Pixel16 *dst)
{
	return AreaSample<PF_Pixel16, false>(x, y, params, dst);
}

ErrCode PFp_AreaSample_Premul_S(PF_ProgPtr, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                PF_Pixel8 *dst)
{
	return AreaSample<PF_Pixel8, true>(x, y, params, dst);
}
