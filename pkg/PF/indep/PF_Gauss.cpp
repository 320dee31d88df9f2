/*
 * Builds integer blur kernels from a Gaussian-like falloff curve, as one row or a square grid,
 * optionally rescaled. PF_GaussianKernel reaches the builder through the PFp_Std() table.
 */
#include "PF_Blur.h"

#include <cmath>
#include <cstdint>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_BlurFuncs.h"
#include "PF/indep/PFp_Std.h"

double PFp_GaussianValue(double x)
{
	if (std::fabs(x) > 1.0)
		return 0.0;
	// The curve is 1 at x = 0 and falls to about 0.00015 at x = 1, since 1 − 1.102 × (1 −
	// e^−2.378) ≈ 0.00015.
	return 1.0 - 1.102 * (1.0 - std::exp(-2.378 * x * x));
}

ErrCode PFp_GaussianKernel_S(PF_ProgPtr, double radius, int32_t flags, double multiplier, int32_t *width,
                             int32_t *kernel)
{
	if (width != nullptr)
		*width = 0;
	// Written as !(radius >= 0) so that a NaN radius is rejected too. Width was zeroed just above,
	// so a failed call reports no kernel.
	if (width == nullptr || kernel == nullptr || !(radius >= 0.0) || radius > PF_MAX_KERNEL_RADIUS ||
	    !std::isfinite(multiplier))
		return PFp_BadParam(PFp_SiteGaussianKernel, PF_Err_InvalidParam);
	const auto r = static_cast<int32_t>(std::ceil(radius));
	// For a radius of 2.3, r is 3 and each row holds 7 entries. The kernel buffer must have room
	// for rows × size entries.
	const int32_t size = 2 * r + 1;
	const bool oneD = (flags & PF_KernelFlag_1D) != 0;
	const int32_t rows = oneD ? 1 : size;
	double sum = 0.0;
	for (int32_t row = 0; row < rows; ++row) {
		const int32_t y = oneD ? 0 : row - r;
		int32_t *entries = kernel + static_cast<int64_t>(row) * size;
		for (int32_t x = r; x >= 0; --x) {
			const double distance = y == 0 ? x : std::sqrt(double(x) * x + double(y) * y);
			// Distances are divided by radius + 1, which is always larger than r, so every entry
			// of a one-dimensional row stays inside the curve's non-zero range.
			double value = PFp_GaussianValue(distance / (radius + 1.0)) * 255.0;
			if (multiplier != 1.0)
				value *= multiplier;
			const double rounded = std::floor(value + 0.5);
			const int32_t entry = rounded < 0.0 ? 0 : (rounded > 255.0 ? 255 : static_cast<int32_t>(rounded));
			entries[r - x] = entry;
			entries[r + x] = entry;
			// The sum uses the unrounded, unclamped values and counts each mirrored entry twice.
			sum += x == 0 ? value : 2.0 * value;
		}
	}
	/* A kernel whose values sum to nothing (a multiplier of 0 or below) has nothing to normalise. */
	if ((flags & PF_KernelFlag_NORMALIZED) != 0 && sum > 0.0) {
		const int64_t count = static_cast<int64_t>(rows) * size;
		// Scaling by 255 × count / sum makes the entries total roughly 255 times their count.
		// Truncation and the INT32_MAX cap keep each entry in range.
		const double scale = 255.0 * static_cast<double>(count) / sum;
		for (int64_t i = 0; i < count; ++i) {
			const double scaled = kernel[i] * scale;
			kernel[i] = scaled >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(scaled);
		}
	}
	*width = size;
	return VT_ErrNone;
}

ErrCode PF_GaussianKernel(PF_ProgPtr ref, double radius, int32_t flags, double multiplier, int32_t *width,
                          int32_t *kernel)
{
	return PFp_Std().blur.gaussian_kernel(ref, radius, flags, multiplier, width, kernel);
}
