/*
 * Halves a pixel world in both dimensions with a box or Gaussian filter, writing either into a
 * caller's world or into a newly allocated one. The four exported entry points only choose the
 * filter. Decimate checks the depth, the exact destination size and the sampling tables, then
 * Halve runs the filter separably: each source row is halved into an intermediate world, and each
 * of its columns is then halved into the destination. The flag decides whether an odd length
 * rounds up, and NewDecimated allocates a destination of the matching depth before delegating to
 * Decimate.
 */
#include "PF_Sample.h"

#include <memory>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_SampFuncs.h"
#include "PF/indep/PFp_SampKernels.h"

namespace {

enum class Filter { Box, Gauss };

// Halved length, rounded up only when flag is nonzero: length 5 gives 3 with a flag and 2 without.
// Length 1 without a flag gives 0, which every caller rejects.
int32_t HalfLength(int32_t length, int32_t flag)
{
	return flag != 0 ? length / 2 + length % 2 : length / 2;
}

[[noreturn]] void ThrowBadParam()
{
	throw PF_Exception(PFp_BadParam(PFp_SiteDecimate, PF_Err_InvalidParam));
}

/* The depth both worlds share, 8 or 16; anything else throws. */
int16_t CheckedDepth(const PF_TWorld *src, const PF_TWorld *dst)
{
	if (src == nullptr || dst == nullptr)
		ThrowBadParam();
	const int16_t depth = src->BitsPerChannel();
	// Both worlds must share one depth, and it must be one of the two pixel types Halve is
	// instantiated for.
	if ((depth != 8 && depth != 16) || dst->BitsPerChannel() != depth)
		throw PF_Exception(PF_Err_BadCallbackParam);
	if (PFp_CheckWorld(&src->world, PFp_SiteDecimate, PF_Err_InvalidParam) != VT_ErrNone ||
	    PFp_CheckWorld(&dst->world, PFp_SiteDecimate, PF_Err_InvalidParam) != VT_ErrNone)
		throw PF_Exception(PF_Err_InvalidParam);
	return depth;
}

// Strides are byte distances between successive pixels. A row pass therefore uses sizeof(P) and a
// column pass uses row_bytes, so one kernel serves both directions.
template <typename P>
void HalveLine(Filter filter, const P *in, int64_t inStride, int32_t inCount, P *out, int64_t outStride,
               int32_t outCount)
{
	if (filter == Filter::Box)
		PFp_BoxHalveLine(in, inStride, inCount, out, outStride, outCount, PFp_G_fcd_table);
	else
		PFp_GaussHalveLine(in, inStride, inCount, out, outStride, outCount);
}

/* Rows into an intermediate world of the half width, then its columns into dst. */
template <typename P>
void Halve(Filter filter, const PF_LayerDef &src, PF_LayerDef &dst)
{
	// The intermediate world is already narrowed to dst.width but keeps every source row. The
	// second pass needs all of src.height as its input length.
	PF_TWorldX<P> middle(dst.width, src.height);
	const PF_LayerDef &mid = middle.world;
	for (int32_t y = 0; y < src.height; ++y)
		HalveLine(filter, PFp_PixelAt<P>(src, 0, y), sizeof(P), src.width, PFp_PixelAt<P>(mid, 0, y), sizeof(P),
		          dst.width);
	// Each column of the intermediate world has src.height pixels, and each one is halved to
	// dst.height pixels in dst.
	for (int32_t x = 0; x < dst.width; ++x)
		HalveLine(filter, PFp_PixelAt<P>(mid, x, 0), mid.row_bytes, src.height, PFp_PixelAt<P>(dst, x, 0),
		          dst.row_bytes, dst.height);
}

void Decimate(Filter filter, const PF_TWorld *src, int32_t flag, PF_TWorld *dst)
{
	const int16_t depth = CheckedDepth(src, dst);
	const int32_t width = HalfLength(src->world.width, flag), height = HalfLength(src->world.height, flag);
	// The destination must have exactly the halved size; the kernels write outCount pixels with no
	// further bounds check.
	if (width < 1 || height < 1 || dst->world.width != width || dst->world.height != height)
		ThrowBadParam();
	// The tables are checked before any filtering, because the box kernel reads PFp_G_fcd_table.
	if (ErrCode err = PFp_CheckTables(PFp_SiteDecimate))
		throw PF_Exception(err);
	if (depth == 8)
		Halve<PF_Pixel8>(filter, src->world, dst->world);
	else
		Halve<PF_Pixel16>(filter, src->world, dst->world);
}

PF_TWorld *NewDecimated(Filter filter, const PF_TWorld *src, int32_t flag)
{
	if (src == nullptr)
		ThrowBadParam();
	const int32_t width = HalfLength(src->world.width, flag), height = HalfLength(src->world.height, flag);
	if (width < 1 || height < 1)
		ThrowBadParam();
	// unique_ptr destroys the new world if Decimate throws, and release() hands ownership to the
	// caller only on success.
	std::unique_ptr<PF_TWorld> dst;
	if (src->BitsPerChannel() == 8)
		dst = std::make_unique<PF_TWorldX<PF_Pixel8>>(width, height);
	else if (src->BitsPerChannel() == 16)
		dst = std::make_unique<PF_TWorldX<PF_Pixel16>>(width, height);
	else
		throw PF_Exception(PF_Err_BadCallbackParam);
	Decimate(filter, src, flag, dst.get());
	return dst.release();
}

} // namespace

void PF_BoxFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag, PF_TWorld *dst)
{
	Decimate(Filter::Box, src, flag, dst);
}

void PF_GaussFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag, PF_TWorld *dst)
{
	Decimate(Filter::Gauss, src, flag, dst);
}

PF_TWorld *PF_NewBoxFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag)
{
	return NewDecimated(Filter::Box, src, flag);
}

PF_TWorld *PF_NewGaussFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag)
{
	return NewDecimated(Filter::Gauss, src, flag);
}
