/*
 * Approximates a gaussian blur of a world in place with three repeated box passes along rows, then
 * along columns, or in one direction only as the flags ask. Each line is loaded into 64-bit lanes
 * weighted by alpha (straight) or by full scale (premultiplied). It is filtered back and forth
 * between two scratch buffers, then stored with rounding and clamping. The public entry points
 * wrap the table's fast_blur in the caller's begin_end callback when in_data supplies one.
 */
#include "PF_Blur.h"

#include <algorithm>
#include <cmath>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_BlurFuncs.h"
#include "PF/indep/PFp_BlurKernels.h"
#include "PF/indep/PFp_SampKernels.h"
#include "PF/indep/PFp_Std.h"

namespace {

/* The spread of PF_GaussianKernel's bell, exp(-2.378 x^2), is sqrt(1 / 4.756) of its reach. */
constexpr double kSigmaPerRadius = 0.4585;
constexpr int32_t kBoxPasses = 3;
constexpr int32_t kBoxScale = 256;

/* The box whose kBoxPasses-fold repetition has the gaussian's variance: a box of width w has
 * variance (w^2 - 1) / 12. */
PFp_Box BoxForRadius(double radius)
{
	const double sigma = kSigmaPerRadius * radius;
	const double width = std::sqrt(12.0 * sigma * sigma / kBoxPasses + 1.0);
	return PFp_MakeBox((width - 1.0) / 2.0, kBoxScale);
}

/* Pixel i of a line whose pixels lie stride bytes apart. */
template <typename P>
inline P &LinePixel(P *first, int64_t stride, int32_t i)
{
	// The offset is computed in 64 bits, so stepping by row_bytes down a tall column cannot wrap.
	return *reinterpret_cast<P *>(reinterpret_cast<char *>(first) + i * stride);
}

/* One line of a world (a row or a column): count pixels from first, stride bytes apart. Channels
 * go to four lanes on the max^2 scale: alpha * max, and colour * alpha (straight) or colour * max
 * (premultiplied), so that colour weighs by alpha in the straight form. */
template <typename P>
void LoadLine(P *first, int64_t stride, int32_t count, bool premul, int64_t *lanes)
{
	constexpr int64_t max = PFp_Channel<P>::kMax;
	for (int32_t i = 0; i < count; ++i, lanes += 4) {
		const P &p = LinePixel(first, stride, i);
		// A straight colour is multiplied by its own alpha, so that transparent pixels lend no
		// colour to their neighbours.
		const int64_t weight = premul ? max : p.alpha;
		lanes[0] = p.alpha * max;
		lanes[1] = p.red * weight;
		lanes[2] = p.green * weight;
		lanes[3] = p.blue * weight;
	}
}

template <typename P>
void StoreLine(const int64_t *lanes, int32_t count, bool premul, P *first, int64_t stride)
{
	constexpr int64_t max = PFp_Channel<P>::kMax;
	using C = typename PFp_Channel<P>::Type;
	for (int32_t i = 0; i < count; ++i, lanes += 4) {
		P &p = LinePixel(first, stride, i);
		// Alpha comes back from the max^2 scale by a rounded division, capped at max.
		const int64_t alpha = std::min((lanes[0] + max / 2) / max, max);
		auto colour = [&](int64_t v) {
			if (premul)
				return static_cast<C>(std::min((v + max / 2) / max, max));
			// A straight colour is divided by the blurred alpha lane, which undoes the weighting.
			// A pixel whose alpha rounds to 0 gets colour 0, which also avoids dividing by zero.
			return static_cast<C>(alpha == 0 ? 0 : std::min((v * max + lanes[0] / 2) / lanes[0], max));
		};
		p = P{static_cast<C>(alpha), colour(lanes[1]), colour(lanes[2]), colour(lanes[3])};
	}
}

template <typename P>
void BlurLine(P *first, int64_t stride, int32_t count, bool premul, const PFp_Box &box, int64_t *a, int64_t *b)
{
	LoadLine(first, stride, count, premul, a);
	// Each pass reads a and writes b, then the two swap, so after the last pass the result is in
	// a. Only the local pointers swap, never the caller's.
	for (int32_t pass = 0; pass < kBoxPasses; ++pass) {
		PFp_BoxPass(a, count, 4, box, b);
		std::swap(a, b);
	}
	StoreLine(a, count, premul, first, stride);
}

template <typename P>
void BlurWorld(PF_LayerDef &world, bool horizontal, bool vertical, bool premul, const PFp_Box &box, int64_t *a,
               int64_t *b)
{
	if (horizontal) {
		// Rows use the pixel size as stride and columns use row_bytes; when both directions are
		// asked for, rows run first.
		for (int32_t y = 0; y < world.height; ++y)
			BlurLine(PFp_PixelAt<P>(world, 0, y), sizeof(P), world.width, premul, box, a, b);
	}
	if (vertical) {
		for (int32_t x = 0; x < world.width; ++x)
			BlurLine(PFp_PixelAt<P>(world, x, 0), world.row_bytes, world.height, premul, box, a, b);
	}
}

ErrCode FastBlur(const PF_InData *in_data, PF_LayerDef *world, double radius, int32_t flags, int32_t premul)
{
	// begin_end(ref, 1) runs before the blur and begin_end(ref, 0) runs after it even when the
	// blur failed. The blur's error takes precedence over the end call's.
	const PF_BeginEndFunc beginEnd =
		in_data != nullptr && in_data->utils != nullptr ? in_data->utils->begin_end : nullptr;
	const PF_ProgPtr ref = in_data != nullptr ? in_data->effect_ref : nullptr;
	if (beginEnd != nullptr) {
		if (ErrCode err = beginEnd(ref, 1))
			return err;
	}
	ErrCode err = PFp_Std().blur.fast_blur(ref, world, radius, flags, premul);
	if (beginEnd != nullptr) {
		const ErrCode endErr = beginEnd(ref, 0);
		if (err == VT_ErrNone)
			err = endErr;
	}
	return err;
}

} // namespace

ErrCode PFp_FastBlur_S(PF_ProgPtr, PF_LayerDef *world, double radius, int32_t flags, int32_t premul)
{
	// Writing !(radius >= 0.0) rejects NaN as well as negative radii.
	if (world == nullptr || !(radius >= 0.0) || radius > PF_MAX_BLUR_RADIUS)
		return PFp_BadParam(PFp_SiteFastBlur, PF_Err_InvalidParam);
	if (ErrCode err = PFp_CheckWorld(world, PFp_SiteFastBlur, PF_Err_InvalidParam))
		return err;
	if (radius == 0.0 || world->width == 0 || world->height == 0)
		return VT_ErrNone;
	// With neither direction flag set, both directions are blurred.
	const bool either = (flags & (PF_BlurFlag_HORIZONTAL | PF_BlurFlag_VERTICAL)) == 0;
	const bool horizontal = either || (flags & PF_BlurFlag_HORIZONTAL) != 0;
	const bool vertical = either || (flags & PF_BlurFlag_VERTICAL) != 0;
	const uint64_t lineLength = static_cast<uint64_t>(std::max(world->width, world->height));
	PFp_BlurScratch scratch;
	int64_t *lanes = nullptr;
	// There are two buffers of four lanes for the longest line; rows and columns share them.
	if (ErrCode err = scratch.Allocate(2 * 4 * lineLength, PFp_SiteFastBlur, &lanes))
		return err;
	const PFp_Box box = BoxForRadius(radius);
	if (PFp_IsDeep(*world))
		BlurWorld<PF_Pixel16>(*world, horizontal, vertical, premul != 0, box, lanes, lanes + 4 * lineLength);
	else
		BlurWorld<PF_Pixel8>(*world, horizontal, vertical, premul != 0, box, lanes, lanes + 4 * lineLength);
	return VT_ErrNone;
}

ErrCode PF_FastBlur_Straight(const PF_InData *in_data, PF_LayerDef *world, double radius, int32_t flags)
{
	return FastBlur(in_data, world, radius, flags, 0);
}

ErrCode PF_FastBlur_Premul(const PF_InData *in_data, PF_LayerDef *world, double radius, int32_t flags)
{
	return FastBlur(in_data, world, radius, flags, 1);
}
