/*
 * Blurs a single row or column of a one-byte-per-pixel mask in place, with a box or a gaussian
 * kernel. PrepareScan turns the direction and line index into a strided Scan over the buffer,
 * clamps the written span and converts the 16.16 radius to pixels. FilterScan copies the scan into
 * scratch, runs the kernel and writes back only the requested span. The box path hands large radii
 * to the gaussian entry of the PFp_Std() blur table, and the public PF_ entry points also go
 * through that table.
 */
#include "PF_Blur.h"

#include <algorithm>
#include <cmath>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_BlurFuncs.h"
#include "PF/indep/PFp_BlurKernels.h"
#include "PF/indep/PFp_Std.h"

namespace {

/* Columns are blurred at three quarters of the radius of rows. */
constexpr double kColumnScale = 0.75;
/* Above this radius a box shows its square edges and the gaussian scan takes over. */
constexpr double kHandOverRadius = (2.71 - 1.0) / 0.6;

/* One scan of a mask buffer: count bytes from first, stride bytes apart, and the part written. */
struct Scan {
	// Address of the scan's first pixel; pixel i lives at first[i * stride].
	uint8_t *first;
	int64_t stride;
	int32_t count;
	// Clamped into 0..count; only pixels start..end-1 are overwritten, while every pixel of the
	// scan can be read as a neighbour.
	int32_t start;
	int32_t end;
	// In pixels, with the column factor already applied.
	double radius;
};

// Fails with an invalid-parameter error on a null buffer, a non-positive size, a direction other
// than 0 (row) or 1 (column), or a line outside the rows or columns. start and end are only
// clamped, so an empty or inverted span passes.
ErrCode PrepareScan(int32_t direction, uint8_t *pixels, int32_t width, int32_t height, int32_t line,
                    int32_t start, int32_t end, M_Fixed radius, Scan *scan)
{
	const bool row = direction == 0;
	if (pixels == nullptr || width < 1 || height < 1 || (direction != 0 && direction != 1) || line < 0 ||
	    line >= (row ? height : width))
		return PFp_BadParam(PFp_SiteUnoScan, PF_Err_InvalidParam);
	// Rows are contiguous, width pixels with stride 1; a column steps width bytes per pixel, e.g.
	// column 3 of a 10 x 4 buffer reads bytes 3, 13, 23, 33.
	scan->first = row ? pixels + static_cast<int64_t>(line) * width : pixels + line;
	scan->stride = row ? 1 : width;
	scan->count = row ? width : height;
	scan->start = std::max(start, int32_t{0});
	scan->end = std::min(end, scan->count);
	// Example: a radius of 0x30000 (3.0) stays 3.0 along a row and becomes 2.25 down a column.
	scan->radius = radius / 65536.0 * (row ? 1.0 : kColumnScale);
	return VT_ErrNone;
}

/* Runs kernel(line copy, output) over the scan and writes the output back. */
template <typename Kernel>
ErrCode FilterScan(const Scan &scan, Kernel kernel)
{
	// One allocation holds two scan-length halves: a copy of the input, then the kernel output.
	PFp_BlurScratch scratch;
	uint8_t *line = nullptr;
	if (ErrCode err = scratch.Allocate(uint64_t(scan.count) * 2, PFp_SiteUnoScan, &line))
		return err;
	uint8_t *out = line + scan.count;
	// The copy lets the kernel read the original neighbours while the buffer itself is rewritten.
	for (int32_t i = 0; i < scan.count; ++i)
		line[i] = scan.first[i * scan.stride];
	kernel(line, out);
	// The kernel's output starts at the first written pixel: out[0] belongs to position start.
	for (int32_t i = scan.start; i < scan.end; ++i)
		scan.first[i * scan.stride] = out[i - scan.start];
	return VT_ErrNone;
}

} // namespace

ErrCode PFp_BoxBlurUnoScan_S(int32_t direction, uint8_t *pixels, int32_t width, int32_t height, int32_t line,
                             int32_t start, int32_t end, M_Fixed radius)
{
	Scan scan{};
	if (ErrCode err = PrepareScan(direction, pixels, width, height, line, start, end, radius, &scan))
		return err;
	// The original 16.16 radius is passed on, so the gaussian path applies the column factor
	// itself rather than a second time. This check comes before the zero-radius and empty-span
	// returns.
	if (scan.radius > kHandOverRadius)
		return PFp_Std().blur.gblur_uno_scan(direction, pixels, width, height, line, start, end, radius);
	// A zero or negative radius, or an empty span after clamping, leaves the pixels untouched and
	// succeeds.
	if (scan.radius <= 0.0 || scan.start >= scan.end)
		return VT_ErrNone;
	const PFp_Box box = PFp_MakeBox(scan.radius, 255);
	return FilterScan(scan, [&](const uint8_t *in, uint8_t *out) {
		PFp_BoxScan(in, scan.count, scan.start, scan.end, box, out);
	});
}

ErrCode PFp_GBlurUnoScan_S(int32_t direction, uint8_t *pixels, int32_t width, int32_t height, int32_t line,
                           int32_t start, int32_t end, M_Fixed radius)
{
	Scan scan{};
	if (ErrCode err = PrepareScan(direction, pixels, width, height, line, start, end, radius, &scan))
		return err;
	// The limit is checked on the scaled radius, so a column accepts a larger 16.16 radius than a
	// row.
	if (scan.radius > PF_MAX_KERNEL_RADIUS)
		return PFp_BadParam(PFp_SiteUnoScan, PF_Err_InvalidParam);
	if (scan.radius <= 0.0 || scan.start >= scan.end)
		return VT_ErrNone;
	// Kernel half-width rounded up: a radius of 2.25 gives r = 3 and room for 2 * 3 + 1 = 7 taps.
	const auto r = static_cast<int32_t>(std::ceil(scan.radius));
	PFp_BlurScratch kernelBlock;
	int32_t *kernel = nullptr;
	if (ErrCode err = kernelBlock.Allocate(2 * uint64_t(r) + 1, PFp_SiteUnoScan, &kernel))
		return err;
	int32_t size = 0;
	// size receives the number of taps actually produced, and only those are summed below.
	if (ErrCode err = PFp_GaussianKernel_S(nullptr, scan.radius, PF_KernelFlag_1D, 1.0, &size, kernel))
		return err;
	// The sum of the integer taps is handed to PFp_KernelScan as its divisor.
	int64_t divisor = 0;
	for (int32_t i = 0; i < size; ++i)
		divisor += kernel[i];
	return FilterScan(scan, [&](const uint8_t *in, uint8_t *out) {
		PFp_KernelScan(in, scan.count, scan.start, scan.end, kernel, r, divisor, out);
	});
}

// Public entry points dispatch through the PFp_Std() blur table instead of calling the _S
// functions directly.
ErrCode PF_BoxBlurUnoScan(int32_t direction, uint8_t *pixels, int32_t width, int32_t height, int32_t line,
                          int32_t start, int32_t end, M_Fixed radius)
{
	return PFp_Std().blur.box_blur_uno_scan(direction, pixels, width, height, line, start, end, radius);
}

ErrCode PF_GBlurUnoScan(int32_t direction, uint8_t *pixels, int32_t width, int32_t height, int32_t line,
                        int32_t start, int32_t end, M_Fixed radius)
{
	return PFp_Std().blur.gblur_uno_scan(direction, pixels, width, height, line, start, end, radius);
}
