/*
 * PFp_BlurKernels.h -- the per-row arithmetic of convolution and of the box and gaussian blurs
 * (PF_BlurKernels.cpp), apart from the code that walks worlds and scans and picks a kernel, so that
 * vector kernels can be slotted in without touching the callers. All of it is integer arithmetic
 * and exact.
 */
#ifndef PFP_BLURKERNELS_H
#define PFP_BLURKERNELS_H

#include "PF.h"

/* Convolution: for k in 0..count-1 whose source index x0 + k + offset lies in 0..srcWidth-1, adds
 * weights[c] times channel c (alpha, red, green, blue) of srcRow[x0 + k + offset] to acc[4k + c]. */
template <typename P>
void PFp_ConvolveAddRow(const P *srcRow, int32_t srcWidth, int32_t x0, int32_t count, int32_t offset,
                        const int32_t weights[4], int64_t *acc);
/* Writes count pixels: acc[4k + c] / divisors[c] rounded half away from zero and clamped to the
 * channel range. Divisors are not 0. */
template <typename P>
void PFp_ConvolveFinishRow(const int64_t *acc, int32_t count, const int64_t divisors[4], P *dst);

/* The weights of a box of real width: taps -n..n weigh scale, the two taps at +-(n + 1) weigh end
 * (0 <= end <= scale); total = (2n + 1) * scale + 2 * end. */
struct PFp_Box {
	int32_t n;
	int32_t scale;
	int32_t end;
	int64_t total;
};

/* The box of real width 2 * halfWidth + 1 with its fraction in 1/scale steps (rounded). */
PFp_Box PFp_MakeBox(double halfWidth, int32_t scale);

/* One box pass over a line of count values of lanes interleaved channels (values beyond the line
 * are 0, values within it not negative): out = (in weighed by the box) / total, rounded half up.
 * in and out do not overlap. */
void PFp_BoxPass(const int64_t *in, int32_t count, int32_t lanes, const PFp_Box &box, int64_t *out);

/* The mask scan kernels: line holds the whole scan of count bytes (positions beyond it count as
 * 0); out[i - start] is written for i in start..end-1. */
void PFp_BoxScan(const uint8_t *line, int32_t count, int32_t start, int32_t end, const PFp_Box &box,
                 uint8_t *out);
/* Weighs taps -r..r with kernel[0..2r] and divides by divisor (> 0), rounding half up. */
void PFp_KernelScan(const uint8_t *line, int32_t count, int32_t start, int32_t end, const int32_t *kernel,
                    int32_t r, int64_t divisor, uint8_t *out);

#endif
