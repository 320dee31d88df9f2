/*
 * PF_Blur.h -- blur and convolution: integer gaussian kernels, convolution of worlds with separable
 * or square kernels per channel, the fast blur, and the blur of single rows or columns of a mask
 * buffer (feathering).
 *
 * Errors: bad arguments report "invalid parameter" and answer PF_Err_InvalidParam (516) with nothing
 * written; a scratch buffer that cannot be allocated reports the allocation failure ("memory for
 * blurring") and answers 4 with nothing written.
 */
#ifndef PF_BLUR_H
#define PF_BLUR_H

#include "PF.h"
#include "plugin/PF_InData.h"

VT_EXTERN_C_BEGIN

/* PF_GaussianKernel flags. */
enum {
	PF_KernelFlag_1D = 1u << 0,        /* one row of 2r + 1 entries (otherwise a square of (2r + 1)^2) */
	PF_KernelFlag_NORMALIZED = 1u << 1 /* scale the entries so that they average 255 */
};

/* PF_Convolve flags; the other bits are reserved and ignored. */
enum {
	PF_ConvFlag_1D = 1u << 0,          /* one-dimensional kernel, horizontal unless VERTICAL is set */
	PF_ConvFlag_SUM_DIVISOR = 1u << 1, /* divide each channel by the sum of its kernel's entries */
	PF_ConvFlag_VERTICAL = 1u << 5     /* with 1D: apply the kernel along the columns */
};

/* PF_FastBlur flags: neither or both bits blur in both directions. */
enum {
	PF_BlurFlag_HORIZONTAL = 1u << 0,
	PF_BlurFlag_VERTICAL = 1u << 1
};

/* The largest kernel radius and the largest fast-blur radius, in pixels. */
#define PF_MAX_KERNEL_RADIUS 23169
#define PF_MAX_BLUR_RADIUS 32767.0

/* The bell every kernel is built from: 1 - 1.102 * (1 - exp(-2.378 * x^2)) for |x| <= 1, 0 beyond
 * (about 0.0002 at |x| = 1, so the curve meets zero at the kernel's edge). */
VT_EXPORT double PFp_GaussianValue(double x);

/* Fills kernel with an integer gaussian kernel and *width with its width 2r + 1, r = ceil(radius).
 * One row (PF_KernelFlag_1D) or a square, row after row: kernel must hold 2r + 1 or (2r + 1)^2
 * entries. Entry (x, y), x and y in -r..r, is PFp_GaussianValue(d / (radius + 1)) * 255 (times
 * multiplier when it is not 1.0), rounded and clamped to 0..255, with d = |x| on the middle row of
 * the 1D form and sqrt(x^2 + y^2) in the square. PF_KernelFlag_NORMALIZED then scales every entry
 * by 255 * (entries) / (sum of the unrounded values), truncating, so that the entries average 255
 * (a kernel whose values sum to 0 or less is left as it is). Radius 0 gives the single entry 255.
 * A negative or NaN radius, a radius above PF_MAX_KERNEL_RADIUS, a multiplier that is not finite,
 * or a null width or kernel answer 516 (reported) with *width 0 when width is given. */
VT_EXPORT ErrCode PF_GaussianKernel(PF_ProgPtr ref, double radius, int32_t flags, double multiplier,
                                    int32_t *width, int32_t *kernel);

/* Convolves src into dst over area (null: the whole destination; clipped to it): each channel of
 * destination pixel (x, y) is the sum of kernel entry times the channel of the source pixels
 * around (x, y), divided by the channel's divisor, rounded (halves away from zero) and clamped to
 * the channel range. Kernels: one per channel, in the order alpha, red, green, blue (they may be
 * the same array), of kernel_size entries (PF_ConvFlag_1D) or kernel_size^2 entries, row after row,
 * centred on (x, y). Divisor: the sum of the channel kernel's entries with PF_ConvFlag_SUM_DIVISOR
 * (a sum of 0 counts as 1), otherwise 255 times the number of entries, the unit gain of kernels
 * normalised by PF_GaussianKernel. Taps outside the source are left out of the sum while the
 * divisor stays, so edges fade towards transparent black. Colour is taken as it stands (straight
 * or premultiplied, as the world holds it).
 * src and dst may be the same world (or overlap): the source is then copied first.
 * Errors: a null src, dst or kernel, a damaged world, an even, negative or oversized (above
 * 2 * PF_MAX_KERNEL_RADIUS + 1) kernel_size, or kernels whose entries could overflow the sums
 * answer 516; a source whose depth differs from the destination's reports "PF_Convolve requires
 * source and dst worlds to be same depth" and answers 3. */
VT_EXPORT ErrCode PF_Convolve(const M_Rect *area, const PF_LayerDef *src, PF_ProgPtr ref, int32_t flags,
                              int32_t kernel_size, const int32_t *a_kernel, const int32_t *r_kernel,
                              const int32_t *g_kernel, const int32_t *b_kernel, PF_LayerDef *dst);

/* Blurs world in place with a fast approximation of a gaussian: per direction, three box filters
 * whose widths (real numbers; the fractional part weighs the two end taps) together give the
 * gaussian's spread, sigma = 0.4585 * radius pixels (close to the spread of PF_GaussianKernel's
 * bell at that radius); radius 0 leaves the world as it is. Pixels outside the world count as transparent,
 * so edges fade. The Straight form weighs colour by alpha (transparent pixels give no colour); the
 * Premul form blurs the four channels alike. flags: PF_BlurFlag_*.
 * When in_data and its utility callbacks offer begin_end, it is called with 1 before the blur (a
 * nonzero answer is answered at once, nothing blurred) and with 0 after it; the first error wins.
 * Errors: a null or damaged world, a negative or NaN radius or one above PF_MAX_BLUR_RADIUS: 516. */
VT_EXPORT ErrCode PF_FastBlur_Straight(const PF_InData *in_data, PF_LayerDef *world, double radius,
                                       int32_t flags);
VT_EXPORT ErrCode PF_FastBlur_Premul(const PF_InData *in_data, PF_LayerDef *world, double radius,
                                     int32_t flags);

/* Mask-buffer scans: blur one row (direction 0, line = the row) or one column (direction 1, line =
 * the column) of an 8-bit mask buffer of width x height bytes, rows packed, writing the positions
 * start .. end - 1 of that scan (clipped to it). Taps read the whole scan; positions beyond its ends
 * count as 0, so coverage fades at the buffer's border. radius is 16.16 pixels; along a column it
 * is scaled by 0.75. A radius of 0 or less changes nothing.
 * PF_BoxBlurUnoScan: a running-sum box over [-n, n], n the radius's whole part, the two taps at
 * +-(n + 1) weighted by its fraction in 255ths; radii above 2.85 pixels ((2.71 - 1.0) / 0.6), where
 * a box starts to show its square edges, are handed to PF_GBlurUnoScan.
 * PF_GBlurUnoScan: the one-dimensional PF_GaussianKernel of that radius.
 * Errors: a null buffer, a width or height below 1, a direction other than 0 or 1 or a line outside
 * the buffer answer 516; so does a radius above PF_MAX_KERNEL_RADIUS (after the column scaling). */
VT_EXPORT ErrCode PF_BoxBlurUnoScan(int32_t direction, uint8_t *pixels, int32_t width, int32_t height,
                                    int32_t line, int32_t start, int32_t end, M_Fixed radius);
VT_EXPORT ErrCode PF_GBlurUnoScan(int32_t direction, uint8_t *pixels, int32_t width, int32_t height,
                                  int32_t line, int32_t start, int32_t end, M_Fixed radius);

VT_EXTERN_C_END

#endif
