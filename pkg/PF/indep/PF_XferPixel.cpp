/*
 * Builds the soft-light lookup curves and the single-pixel transfer tables for each mode.
 * SoftLightCurves builds its tables on first use and shares them afterwards. For each depth, three
 * tables map a mode number to a kernel from kPixelKernels: the plain kernel, a form with one
 * opacity and a form with two. The opacity forms scale the source alpha before calling the same
 * kernel.
 */
#include "PF/indep/PFp_XferPixel.h"

#include <cmath>

namespace pfxfer {

namespace {

/* D(x) - x of soft light, x in 0..1. */
double SoftLightLift(double x)
{
	// The polynomial is used up to x = 0.25 and the square root beyond; both give 0.5 at x = 0.25,
	// so the curve has no jump.
	double dx = x <= 0.25 ? ((16.0 * x - 12.0) * x + 4.0) * x : std::sqrt(x);
	return dx - x;
}

int32_t RoundToInt(double v)
{
	// Halves round upward: 63.5 gives 64 and -0.5 gives 0.
	return static_cast<int32_t>(std::floor(v + 0.5));
}

SoftLightTables BuildSoftLight()
{
	SoftLightTables t{};
	for (int32_t d = 0; d < 256; ++d) {
		double x = d / 255.0;
		// 8-bit entries are indexed by channel value: d = 128 gives x ≈ 0.502, and 255 × x(1 − x)
		// ≈ 63.75 is stored as 64.
		t.t1_8[d] = static_cast<int16_t>(RoundToInt(255.0 * x * (1.0 - x)));
		t.t2_8[d] = static_cast<int16_t>(RoundToInt(255.0 * SoftLightLift(x)));
	}
	for (int32_t i = 0; i <= 4096; ++i) {
		// 16-bit entries step by 1/4096 of the range, so i = 4096 gives x = 1, with results scaled
		// by 32768.
		double x = (8.0 * i) / 32768.0;
		t.t1_16[i] = RoundToInt(32768.0 * x * (1.0 - x));
		t.t2_16[i] = RoundToInt(32768.0 * SoftLightLift(x));
	}
	// The extra entry repeats the value at x = 1, so index 4097 still holds a defined value.
	t.t1_16[4097] = t.t1_16[4096];
	t.t2_16[4097] = t.t2_16[4096];
	return t;
}

/* The opacity forms reduce the source alpha first and leave the rest to the plain kernel. */
template <class D, PixelKernel<D> Kernel>
void WithOpacity(const typename D::Pixel *src, typename D::Chan opacity, typename D::Pixel *dst)
{
	// At full opacity the kernel reads the caller's pixel directly, with no copy.
	if (opacity >= D::M) {
		Kernel(src, dst);
		return;
	}
	typename D::Pixel s = *src;
	s.alpha = static_cast<typename D::Chan>(D::Mul(s.alpha, opacity));
	Kernel(&s, dst);
}

template <class D, PixelKernel<D> Kernel>
void WithOpacity2(const typename D::Pixel *src, typename D::Chan opacity1,
                  typename D::Chan opacity2, typename D::Pixel *dst)
{
	// Each opacity below full scales the copied alpha in turn through D::Mul, and full opacities
	// are skipped.
	typename D::Pixel s = *src;
	if (opacity1 < D::M)
		s.alpha = static_cast<typename D::Chan>(D::Mul(s.alpha, opacity1));
	if (opacity2 < D::M)
		s.alpha = static_cast<typename D::Chan>(D::Mul(s.alpha, opacity2));
	Kernel(&s, dst);
}

} // namespace

const SoftLightTables &SoftLightCurves()
{
	// A function-local static is built on the first call, with initialization that C++11 makes
	// thread-safe, and is then shared by every caller.
	static const SoftLightTables tables = BuildSoftLight();
	return tables;
}

} // namespace pfxfer

using pfxfer::Depth16;
using pfxfer::Depth8;
using pfxfer::kPixelKernels;
using pfxfer::WithOpacity;
using pfxfer::WithOpacity2;

/* Expands F(i) for every mode number. */
#define PFP_EACH_MODE(F)                                                                          \
	F(0), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12), F(13), F(14),  \
		F(15), F(16), F(17), F(18), F(19), F(20), F(21), F(22), F(23), F(24), F(25), F(26), F(27), \
		F(28), F(29), F(30), F(31), F(32), F(33)

#define PFP_PLAIN8(i) kPixelKernels<Depth8>[i]
#define PFP_PLAIN16(i) kPixelKernels<Depth16>[i]
#define PFP_OPACITY8(i) WithOpacity<Depth8, kPixelKernels<Depth8>[i]>
#define PFP_OPACITY16(i) WithOpacity<Depth16, kPixelKernels<Depth16>[i]>
#define PFP_OPACITY2_8(i) WithOpacity2<Depth8, kPixelKernels<Depth8>[i]>
#define PFP_OPACITY2_16(i) WithOpacity2<Depth16, kPixelKernels<Depth16>[i]>

// Entry i of each table serves mode number i; PFP_EACH_MODE lists the 34 mode numbers 0 to 33.
const PF_Xfer1Func8 PFp_G_Xfer1_table8[PF_XferMode_Count] = {PFP_EACH_MODE(PFP_PLAIN8)};
const PF_Xfer1Func16 PFp_G_Xfer1_table16[PF_XferMode_Count] = {PFP_EACH_MODE(PFP_PLAIN16)};
const PF_Xfer1OpacityFunc8 PFp_G_Xfer1_Opacity_table8[PF_XferMode_Count] = {
	PFP_EACH_MODE(PFP_OPACITY8)};
const PF_Xfer1OpacityFunc16 PFp_G_Xfer1_Opacity_table16[PF_XferMode_Count] = {
	PFP_EACH_MODE(PFP_OPACITY16)};
const PF_Xfer1Opacity2Func8 PFp_G_Xfer1_Opacity2_table8[PF_XferMode_Count] = {
	PFP_EACH_MODE(PFP_OPACITY2_8)};
const PF_Xfer1Opacity2Func16 PFp_G_Xfer1_Opacity2_table16[PF_XferMode_Count] = {
	PFP_EACH_MODE(PFP_OPACITY2_16)};
