/*
 * Builds a summed-area table from an 8- or 16-bit world and samples rectangle averages from it.
 * Each entry stores the mean of the premultiplied channels over the rectangle from the origin to
 * that pixel, and PrefixSums turns those means back into sums. Draft sampling takes integer
 * rectangles. AA sampling takes fractional edges by interpolating the prefix sum bilinearly.
 * PF_SummedAreaTable owns the locked handle holding the entries, and its Sample methods forward to
 * free functions that take width, height and table, so a table can also be sampled without the
 * class.
 */
#include "PF_Sample.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "EMUL.h"
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_SampFuncs.h"
#include "PF/indep/PFp_SampKernels.h"
#include "U.h"

namespace {

/* Channel sums of a rectangle of the table. */
struct Sums {
	double alpha = 0;
	double red = 0;
	double green = 0;
	double blue = 0;
};

/* The table's entries addressed as prefix sums: S(x, y) is the sum over the pixels [0, x) x [0, y),
 * x in 0..width and y in 0..height; a corner on the top or left edge sums nothing. */
class PrefixSums {
public:
	PrefixSums(int32_t width, const PF_PixelFloat *table) : width_(width), table_(table) {}

	// Entry (x-1, y-1) holds the mean over x * y pixels, and multiplying by that count restores
	// the sum. For example, S(2, 3) reads entry 2 * width + 1 and scales by 6.
	Sums At(int64_t x, int64_t y) const
	{
		if (x == 0 || y == 0)
			return Sums{};
		const PF_PixelFloat &mean = table_[(y - 1) * width_ + (x - 1)];
		const double count = static_cast<double>(x) * static_cast<double>(y);
		return Sums{mean.alpha * count, mean.red * count, mean.green * count, mean.blue * count};
	}

	/* S at a real position: within a pixel the sum grows bilinearly between the four grid
	 * corners, which is exactly the coverage weighting of that pixel. */
	Sums At(double x, double y, int32_t height) const
	{
		// The pixel index is clamped to the last column or row, so a position on the far edge uses
		// fraction 1. With width 4 and x = 4.0, i is 3 and fx is 1, which selects S(4, j) and
		// keeps every read inside the table. The max guards against an empty world.
		const int64_t i = std::min<int64_t>(static_cast<int64_t>(std::floor(x)), std::max(width_ - 1, 0));
		const int64_t j = std::min<int64_t>(static_cast<int64_t>(std::floor(y)), std::max(height - 1, 0));
		const double fx = x - static_cast<double>(i), fy = y - static_cast<double>(j);
		const Sums s00 = At(i, j), s10 = At(i + 1, j), s01 = At(i, j + 1), s11 = At(i + 1, j + 1);
		auto mix = [&](double Sums::*c) {
			return (1 - fx) * (1 - fy) * s00.*c + fx * (1 - fy) * s10.*c + (1 - fx) * fy * s01.*c + fx * fy * s11.*c;
		};
		return Sums{mix(&Sums::alpha), mix(&Sums::red), mix(&Sums::green), mix(&Sums::blue)};
	}

private:
	int32_t width_;
	const PF_PixelFloat *table_;
};

// Inclusion-exclusion gives the sum over [l, r) x [t, b): S(r,b) - S(l,b) - S(r,t) + S(l,t).
Sums Rectangle(const Sums &rb, const Sums &lb, const Sums &rt, const Sums &lt)
{
	return Sums{rb.alpha - lb.alpha - rt.alpha + lt.alpha, rb.red - lb.red - rt.red + lt.red,
	            rb.green - lb.green - rt.green + lt.green, rb.blue - lb.blue - rt.blue + lt.blue};
}

/* The pixel of a rectangle's sums over area pixels: colour sums are premultiplied and are divided
 * out by the alpha sum. */
template <typename P>
P Average(const Sums &s, double area)
{
	// Build stored colours premultiplied on a 0..1 scale, so scaling by max and dividing by the
	// alpha sum recovers straight colour.
	constexpr int32_t max = PFp_Channel<P>::kMax;
	using C = typename PFp_Channel<P>::Type;
	if (!(s.alpha > 0.0))
		return P{};
	auto colour = [&](double c) { return static_cast<C>(PFp_ToChannel(c * max / s.alpha, max)); };
	// area is the unclipped rectangle, so any part outside the world counts as transparent. For
	// [-2,2) x [0,1) over an opaque world, the clipped alpha sum covers 2 pixels of an area of 4,
	// giving half alpha.
	return P{static_cast<C>(PFp_ToChannel(s.alpha / area, max)), colour(s.red), colour(s.green), colour(s.blue)};
}

template <typename P>
ErrCode CheckSample(int32_t width, int32_t height, const PF_PixelFloat *table, P *out)
{
	// The output is cleared first, so every early return, including success on an empty rectangle,
	// leaves transparent black.
	if (out != nullptr)
		*out = P{};
	if (out == nullptr || table == nullptr || width < 0 || height < 0)
		return PFp_BadParam(PFp_SiteSatSample, PF_Err_InvalidParam);
	return VT_ErrNone;
}

template <typename P>
ErrCode SampleDraft(int32_t width, int32_t height, const PF_PixelFloat *table, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, P *out)
{
	if (ErrCode err = CheckSample(width, height, table, out))
		return err;
	if (right <= left || bottom <= top)
		return VT_ErrNone;
	const double area = (static_cast<double>(right) - left) * (static_cast<double>(bottom) - top);
	// The rectangle is clipped to the world only for the lookups; a rectangle lying wholly outside
	// returns the cleared output.
	const int64_t l = std::max(left, 0), t = std::max(top, 0), r = std::min(right, width), b = std::min(bottom, height);
	if (r <= l || b <= t)
		return VT_ErrNone;
	const PrefixSums sums(width, table);
	*out = Average<P>(Rectangle(sums.At(r, b), sums.At(l, b), sums.At(r, t), sums.At(l, t)), area);
	return VT_ErrNone;
}

template <typename P>
ErrCode SampleAA(int32_t width, int32_t height, const PF_PixelFloat *table, double left, double top, double right,
                 double bottom, P *out)
{
	if (ErrCode err = CheckSample(width, height, table, out))
		return err;
	// Non-finite edges would poison the floor and interpolation, so they are rejected as a bad
	// parameter.
	if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
		return PFp_BadParam(PFp_SiteSatSample, PF_Err_InvalidParam);
	if (!(right > left) || !(bottom > top))
		return VT_ErrNone;
	const double area = (right - left) * (bottom - top);
	const double l = std::max(left, 0.0), t = std::max(top, 0.0);
	const double r = std::min(right, static_cast<double>(width)), b = std::min(bottom, static_cast<double>(height));
	if (!(r > l) || !(b > t))
		return VT_ErrNone;
	const PrefixSums sums(width, table);
	*out = Average<P>(
		Rectangle(sums.At(r, b, height), sums.At(l, b, height), sums.At(r, t, height), sums.At(l, t, height)), area);
	return VT_ErrNone;
}

/* Fills entries with the running means of world's pixels P. */
template <typename P>
void Build(const PF_LayerDef &world, PF_PixelFloat *entries)
{
	constexpr double max = PFp_Channel<P>::kMax;
	// rowSum is the running sum of the current row up to x. Adding it to above[x] turns that slot
	// into the sum over [0,x] x [0,y].
	std::vector<double> above(4 * static_cast<size_t>(world.width), 0.0); /* sums up to the row above */
	for (int32_t y = 0; y < world.height; ++y) {
		const P *row = PFp_PixelAt<P>(world, 0, y);
		double rowSum[4] = {0, 0, 0, 0};
		for (int32_t x = 0; x < world.width; ++x) {
			const double alpha = row[x].alpha;
			rowSum[0] += alpha;
			// Colours are premultiplied by alpha/max, so they stay on the alpha scale.
			rowSum[1] += row[x].red * alpha / max;
			rowSum[2] += row[x].green * alpha / max;
			rowSum[3] += row[x].blue * alpha / max;
			double *sum = &above[4 * static_cast<size_t>(x)];
			// Dividing by the pixel count stores means, so each float stays within channel range
			// instead of growing with the table.
			const double count = (x + 1.0) * (y + 1.0);
			for (int c = 0; c < 4; ++c)
				sum[c] += rowSum[c];
			entries[static_cast<int64_t>(y) * world.width + x] =
				PF_PixelFloat{static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
				              static_cast<float>(sum[2] / count), static_cast<float>(sum[3] / count)};
		}
	}
}

} // namespace

PF_SummedAreaTable::PF_SummedAreaTable(const PF_TWorld *world)
{
	if (world == nullptr || PFp_CheckWorld(&world->world, PFp_SiteSatBuild, PF_Err_InvalidParam) != VT_ErrNone)
		throw PF_Exception(world == nullptr ? PFp_BadParam(PFp_SiteSatBuild, PF_Err_InvalidParam)
		                                    : PF_Err_InvalidParam);
	const int16_t depth = world->BitsPerChannel();
	// The declared depth must agree with the world's own deep flag, because Build reads pixels as
	// the type that depth names.
	if ((depth != 8 && depth != 16) || PFp_IsDeep(world->world) != (depth == 16))
		throw PF_Exception(PF_Err_BadCallbackParam);
	// The byte size is computed in 64 bits and passed to U_AllocateHandle as its low and high
	// 32-bit halves.
	const uint64_t size = static_cast<uint64_t>(world->world.width) * world->world.height * sizeof(PF_PixelFloat);
	handle_ = U_AllocateHandle(VT_LOC(VT_PkgPF, PFp_SiteSatBuild), PFp_Str(PFp_StrMemBlurring),
	                           static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
	if (handle_ == nullptr)
		throw PF_Exception(VT_ErrOutOfMemory);
	// The handle is locked before its pointer is taken, and the pointer is used for the table's
	// whole lifetime.
	HLock(handle_);
	entries_ = reinterpret_cast<PF_PixelFloat *>(*handle_);
	width_ = world->world.width;
	height_ = world->world.height;
	try {
		if (depth == 8)
			Build<PF_Pixel8>(world->world, entries_);
		else
			Build<PF_Pixel16>(world->world, entries_);
	} catch (const std::bad_alloc &) {
		// A constructor that throws does not run its destructor, so the handle is freed here
		// before rethrowing as out of memory.
		U_FreeHandle(handle_);
		throw PF_Exception(VT_ErrOutOfMemory);
	}
}

PF_SummedAreaTable::~PF_SummedAreaTable()
{
	U_FreeHandle(handle_);
}

// All four Sample methods forward to the free functions using the table's own width, height and
// entries.
ErrCode PF_SummedAreaTable::SampleDraft(int32_t left, int32_t top, int32_t right, int32_t bottom, PF_Pixel8 *out) const
{
	return PF_SummedAreaTable_SampleDraft(width_, height_, entries_, left, top, right, bottom, out);
}

ErrCode PF_SummedAreaTable::SampleDraft(int32_t left, int32_t top, int32_t right, int32_t bottom, PF_Pixel16 *out) const
{
	return PF_SummedAreaTable_SampleDraft16(width_, height_, entries_, left, top, right, bottom, out);
}

ErrCode PF_SummedAreaTable::SampleAA(double left, double top, double right, double bottom, PF_Pixel8 *out) const
{
	return PF_SummedAreaTable_SampleAA(width_, height_, entries_, left, top, right, bottom, out);
}

ErrCode PF_SummedAreaTable::SampleAA(double left, double top, double right, double bottom, PF_Pixel16 *out) const
{
	return PF_SummedAreaTable_SampleAA16(width_, height_, entries_, left, top, right, bottom, out);
}

ErrCode PF_SummedAreaTable_SampleDraft(int32_t width, int32_t height, const PF_PixelFloat *table, int32_t left,
                                       int32_t top, int32_t right, int32_t bottom, PF_Pixel8 *out)
{
	return SampleDraft(width, height, table, left, top, right, bottom, out);
}

ErrCode PF_SummedAreaTable_SampleDraft16(int32_t width, int32_t height, const PF_PixelFloat *table, int32_t left,
                                         int32_t top, int32_t right, int32_t bottom, PF_Pixel16 *out)
{
	return SampleDraft(width, height, table, left, top, right, bottom, out);
}

ErrCode PF_SummedAreaTable_SampleAA(int32_t width, int32_t height, const PF_PixelFloat *table, double left,
                                    double top, double right, double bottom, PF_Pixel8 *out)
{
	return SampleAA(width, height, table, left, top, right, bottom, out);
}

ErrCode PF_SummedAreaTable_SampleAA16(int32_t width, int32_t height, const PF_PixelFloat *table, double left,
                                      double top, double right, double bottom, PF_Pixel16 *out)
{
	return SampleAA(width, height, table, left, top, right, bottom, out);
}
