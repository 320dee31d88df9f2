/*
 * Applies a caller's integer kernel to each channel of a destination rectangle, either as a square
 * or as one row or one column. Parameters and worlds are checked first. Each channel's kernel sum
 * sets its divisor, and its absolute sum bounds overflow. The rectangle is then clipped to the
 * destination. When the source and destination bytes overlap, the source is first packed into
 * scratch so that written rows cannot feed later ones. Each output row gathers weighted source
 * rows in four 64-bit lanes per pixel, then is divided, rounded and clamped into the destination.
 */
#include "PF_Blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_BlurFuncs.h"
#include "PF/indep/PFp_BlurKernels.h"
#include "PF/indep/PFp_Std.h"

namespace {

/* The shape of the kernel as applied: rows x cols entries, row after row. */
struct KernelShape {
	int32_t rows;
	int32_t cols;
	int64_t Entries() const { return int64_t{rows} * cols; }
};

/* The channel sums of products must stay far inside 64 bits: at most 2^47 in kernel magnitude
 * times a 16-bit channel. */
constexpr double kMaxKernelMagnitude = 140737488355328.0; /* 2^47 */

// Without the sum flag the divisor is 255 times the entry count: a 3x3 kernel of all 255s divides
// by 2295 and leaves a channel unchanged. With the flag it is the kernel's sum, or 1 when that sum
// is zero.
bool KernelsFit(const int32_t *const kernels[4], int64_t entries, int64_t divisors[4], bool sumDivisor)
{
	for (int c = 0; c < 4; ++c) {
		int64_t sum = 0;
		double magnitude = 0;
		for (int64_t i = 0; i < entries; ++i) {
			sum += kernels[c][i];
			// The magnitude is totalled in double so that a huge kernel cannot wrap before the
			// 2^47 test.
			magnitude += std::fabs(static_cast<double>(kernels[c][i]));
		}
		if (magnitude > kMaxKernelMagnitude)
			return false;
		divisors[c] = sumDivisor ? (sum == 0 ? 1 : sum) : 255 * entries;
	}
	return true;
}

/* The bytes a world's rows span (empty for a world without pixels). */
struct ByteSpan {
	uintptr_t begin;
	uintptr_t end;
};

ByteSpan SpanOf(const PF_LayerDef &w)
{
	if (w.width == 0 || w.height == 0)
		return ByteSpan{0, 0};
	const auto base = reinterpret_cast<uintptr_t>(w.data);
	// row_bytes may be negative, so the span runs from the lowest row's start to the highest row's
	// end. Example: height 3, row_bytes -400, row length 400 give base - 800 .. base + 400.
	const int64_t last = int64_t{w.height - 1} * w.row_bytes;
	const int64_t rowLength = int64_t{w.width} * PFp_PixelBytes(w);
	return ByteSpan{base + static_cast<uintptr_t>(std::min<int64_t>(last, 0)),
	                base + static_cast<uintptr_t>(std::max<int64_t>(last, 0) + rowLength)};
}

bool Overlap(const PF_LayerDef &a, const PF_LayerDef &b)
{
	const ByteSpan sa = SpanOf(a), sb = SpanOf(b);
	// Spans are half-open and an empty span overlaps nothing.
	return sa.begin < sa.end && sb.begin < sb.end && sa.begin < sb.end && sb.begin < sa.end;
}

/* A packed copy of world's pixels in scratch, described by *copy. */
ErrCode CopyWorld(const PF_LayerDef &world, PFp_BlurScratch &scratch, PF_LayerDef *copy)
{
	// The copy's rows are packed, so its row_bytes equals the row length; width, height and depth
	// are the same as the world's.
	const int64_t rowLength = int64_t{world.width} * PFp_PixelBytes(world);
	char *bytes = nullptr;
	if (ErrCode err = scratch.Allocate(static_cast<uint64_t>(rowLength) * world.height, PFp_SiteConvolve, &bytes))
		return err;
	for (int32_t y = 0; y < world.height; ++y)
		std::memcpy(bytes + y * rowLength, PFp_PixelAt<char>(world, 0, y), static_cast<size_t>(rowLength));
	*copy = world;
	copy->data = bytes;
	copy->row_bytes = static_cast<int32_t>(rowLength);
	return VT_ErrNone;
}

template <typename P>
void ConvolveRows(const PF_LayerDef &src, const M_LRect &area, KernelShape shape,
                  const int32_t *const kernels[4], const int64_t divisors[4], int64_t *acc, PF_LayerDef &dst)
{
	const int32_t count = area.right - area.left;
	const int32_t halfRows = shape.rows / 2, halfCols = shape.cols / 2;
	for (int32_t y = area.top; y < area.bottom; ++y) {
		// Each output row starts from cleared lanes, four per pixel.
		std::fill(acc, acc + 4 * int64_t{count}, 0);
		for (int32_t ky = 0; ky < shape.rows; ++ky) {
			// Kernel rows that fall above or below the source add nothing, while the divisor stays
			// the same, so edges fade toward zero.
			const int64_t sy = int64_t{y} + ky - halfRows;
			if (sy < 0 || sy >= src.height)
				continue;
			const P *srcRow = PFp_PixelAt<P>(src, 0, static_cast<int32_t>(sy));
			for (int32_t kx = 0; kx < shape.cols; ++kx) {
				const int64_t i = int64_t{ky} * shape.cols + kx;
				const int32_t weights[4] = {kernels[0][i], kernels[1][i], kernels[2][i], kernels[3][i]};
				// A tap whose weight is zero in all four kernels cannot change the sums and is
				// skipped.
				if ((weights[0] | weights[1] | weights[2] | weights[3]) == 0)
					continue;
				// kx - halfCols shifts the source column so that the centre tap reads the output
				// pixel's own column.
				PFp_ConvolveAddRow(srcRow, src.width, area.left, count, kx - halfCols, weights, acc);
			}
		}
		PFp_ConvolveFinishRow(acc, count, divisors, PFp_PixelAt<P>(dst, area.left, y));
	}
}

} // namespace

ErrCode PFp_Convolve_S(const M_Rect *area, const PF_LayerDef *src, PF_ProgPtr, int32_t flags,
                       int32_t kernel_size, const int32_t *a_kernel, const int32_t *r_kernel,
                       const int32_t *g_kernel, const int32_t *b_kernel, PF_LayerDef *dst)
{
	const int32_t *const kernels[4] = {a_kernel, r_kernel, g_kernel, b_kernel};
	// The size must be odd, from 1 up to 2 * PF_MAX_KERNEL_RADIUS + 1, so the kernel has a centre
	// entry.
	if (src == nullptr || dst == nullptr || !a_kernel || !r_kernel || !g_kernel || !b_kernel || kernel_size < 1 ||
	    kernel_size % 2 == 0 || kernel_size > 2 * PF_MAX_KERNEL_RADIUS + 1)
		return PFp_BadParam(PFp_SiteConvolve, PF_Err_InvalidParam);
	if (ErrCode err = PFp_CheckWorld(src, PFp_SiteConvolve, PF_Err_InvalidParam))
		return err;
	if (ErrCode err = PFp_CheckWorld(dst, PFp_SiteConvolve, PF_Err_InvalidParam))
		return err;
	if (PFp_IsDeep(*src) != PFp_IsDeep(*dst))
		return PFp_Report(PFp_SiteConvolve, VT_ErrBadParam, PFp_StrConvolveDepth);

	// Kernels are read row after row: 1D with the vertical flag is one column of kernel_size rows,
	// and 1D without it is one row.
	KernelShape shape{kernel_size, kernel_size};
	if ((flags & PF_ConvFlag_1D) != 0)
		shape = (flags & PF_ConvFlag_VERTICAL) != 0 ? KernelShape{kernel_size, 1} : KernelShape{1, kernel_size};
	int64_t divisors[4];
	if (!KernelsFit(kernels, shape.Entries(), divisors, (flags & PF_ConvFlag_SUM_DIVISOR) != 0))
		return PFp_BadParam(PFp_SiteConvolve, PF_Err_InvalidParam);

	const M_LRect rect = PFp_ClipToWorld(*dst, PFp_RectOrWhole(*dst, area));
	// An empty clipped rectangle succeeds with nothing written.
	if (PFp_IsEmpty(rect))
		return VT_ErrNone;
	// Both scratch buffers are freed on every return path when these objects leave scope.
	PFp_BlurScratch sourceCopy, accumulators;
	PF_LayerDef source = *src;
	if (Overlap(*src, *dst)) {
		if (ErrCode err = CopyWorld(*src, sourceCopy, &source))
			return err;
	}
	int64_t *acc = nullptr;
	// One accumulator row, four lanes per pixel of the clipped width, serves every output row.
	if (ErrCode err = accumulators.Allocate(4 * uint64_t(rect.right - rect.left), PFp_SiteConvolve, &acc))
		return err;
	if (PFp_IsDeep(*dst))
		ConvolveRows<PF_Pixel16>(source, rect, shape, kernels, divisors, acc, *dst);
	else
		ConvolveRows<PF_Pixel8>(source, rect, shape, kernels, divisors, acc, *dst);
	return VT_ErrNone;
}

ErrCode PF_Convolve(const M_Rect *area, const PF_LayerDef *src, PF_ProgPtr ref, int32_t flags, int32_t kernel_size,
                    const int32_t *a_kernel, const int32_t *r_kernel, const int32_t *g_kernel,
                    const int32_t *b_kernel, PF_LayerDef *dst)
{
	return PFp_Std().blur.convolve(area, src, ref, flags, kernel_size, a_kernel, r_kernel, g_kernel, b_kernel, dst);
}
