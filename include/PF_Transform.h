/*
 * PF_Transform.h -- the layer transform: one world drawn onto another through a 3x3 matrix (or
 * several matrices across a shutter, for motion blur), composited through a transfer mode and
 * weighted by an opacity and an optional matte; and the row samplers it is built on.
 *
 * Geometry. A matrix maps source positions to destination positions, points being row vectors:
 * (x', y', w') = (x, y, 1) x M, divided by w' (which is 1 unless the matrix has a projective
 * column). Pixel (i, j) stands at position (i, j), as in PF_Sample.h: the identity draws every
 * source pixel onto the destination pixel of the same index and an integer translation moves
 * pixels exactly. Each destination pixel (x, y) is drawn from the source at (x, y, 1) x M^-1,
 * rounded to the nearest 16.16 position (halves up) and sampled as PF_Sample.h describes: the
 * nearest pixel at draft quality, bilinear with straight colour at best quality. A position that
 * reads no source pixel (nearest: outside the world; bilinear: all four neighbours outside) is
 * not reached and reads transparent black.
 *
 * Pixels are straight (not premultiplied); 8-bit channels run 0..255, 16-bit channels 0..32768.
 */
#ifndef PF_TRANSFORM_H
#define PF_TRANSFORM_H

#include "M_Matrix.h"
#include "PF.h"

VT_EXTERN_C_BEGIN

/* The most matrices one transform takes: the samples of a motion-blurred layer across its
 * shutter. */
#define PF_TRANSFORM_MAX_MATRICES 17

/* Matte flags: how a matte world's pixels weigh the source. */
enum {
	PF_MatteFlag_Inverted = 1u << 0,  /* the weight is full minus the matte value */
	PF_MatteFlag_Luminance = 1u << 1  /* the matte value is the luminance, not the alpha */
};

#pragma pack(push, 2)

/* How the transformed source is laid onto the destination. */
typedef struct PF_CompositeMode {
	uint32_t xfer;           /* transfer mode, 0..33 (PF_Xfer.h) */
	uint32_t rand_seed;      /* dissolve (mode 3): the random state the pattern starts from */
	uint8_t preserve_alpha;  /* 1: preserve the destination's transparency (see PF_TransformWorld) */
	uint8_t reserved;        /* zero */
} PF_CompositeMode;

/* The source positions of one destination row: pixel k of the row reads the source at
 * ((x + k dx) / (w + k dw), (y + k dy) / (w + k dw)). For a matrix without a projective column
 * w is 1 and dw 0. A pixel whose divisor is not above 1e-9 (a point at or behind the eye) is not
 * reached. */
typedef struct PF_BatchLine {
	double x;
	double y;
	double w;
	double dx;
	double dy;
	double dw;
} PF_BatchLine;

/* The pixels of a row that a batch function reached: left..right - 1 (empty when right <= left). */
typedef struct PF_BatchSpan {
	int32_t left;
	int32_t right;
} PF_BatchSpan;

#pragma pack(pop)

/* A batch function (row sampler): samples src at the count positions of line into out[0..count-1]
 * (PF_Pixel8 for an 8-bit world, PF_Pixel16 for a deep one), transparent black where a position is
 * not reached, and sets *span to the first reached pixel and one past the last (both 0 when none
 * is). Pixels between those two may still be unreached (a projective line). The caller
 * guarantees a checked world of the function's depth, a valid line and count >= 0. */
typedef void (*PF_BatchFunc)(const PF_LayerDef *src, const PF_BatchLine *line, int32_t count,
                             void *out, PF_BatchSpan *span);

/* The batch function for a quality and a depth through *func: nearest-pixel sampling when best is
 * 0, bilinear (straight colour) otherwise; 8-bit when deep is 0, 16-bit otherwise. A null func
 * reports "invalid parameter" and answers 3. */
VT_EXPORT ErrCode PF_GetBatchFunc(int32_t best, int32_t deep, PF_BatchFunc *func);

/* Composites src, transformed, onto dst.
 *
 * matrices: num_matrices (1..PF_TRANSFORM_MAX_MATRICES) matrices mapping src positions to dst
 * positions, each inverted once. With one matrix each destination pixel gets that matrix's sample;
 * with several it gets their average, counting a sample that is not reached (and every sample of
 * a singular matrix) as transparent black. The average weighs colour by alpha, so transparent
 * samples lend no colour: with n matrices and sums over the samples,
 *   alpha = (sum a + n / 2) / n,  colour = (sum a * c + (sum a) / 2) / sum a
 * (integer division; transparent black when sum a is 0). n equal matrices give exactly the pixels
 * of one. A singular matrix (|determinant| below 1e-12) draws nothing.
 *
 * best_quality: 0 samples the nearest pixel, nonzero bilinearly (see PF_GetBatchFunc).
 *
 * opacity8 (0..255) weighs the source of an 8-bit dst, opacity15 (0..32768) that of a deep one;
 * the other value is not read (but must lie in its range).
 *
 * matte (null: none): a world in destination space, of either depth, whose pixel (x, y) weighs
 * the source drawn onto dst pixel (x, y); beyond its bounds it reads transparent. Its value is its
 * alpha, or with PF_MatteFlag_Luminance its luminance (9798 R + 19235 G + 3735 B) >> 15 weighted
 * by its alpha (the luminance the matte shows over black, so a transparent matte pixel weighs
 * nothing whatever colour it holds); PF_MatteFlag_Inverted takes full minus that value. A matte of
 * the other depth is converted (PF_World.h's depth conversion) before it is used.
 *
 * Each pixel's source alpha sa becomes mul(sa, opacity) and then mul(matte weight, that), as the
 * transfer row routines weigh by their opacity and mask row (PF_Xfer.h), and the row is blended
 * into dst through the mode's row routine. Dissolve's random state depends only on the
 * destination position, so that the pattern does not move with the covered rectangle: row y starts
 * from rand_seed + 12281 * (0 + 1 + ... + (y - 1)) (wrapping; PF_TransferRect's rule for a
 * rectangle whose top left corner is (0, 0)), and the row routine, started at a row's first
 * reached pixel x, starts from the row's state plus x.
 *
 * mode->preserve_alpha: every destination alpha stays as it was; the source is blended onto the
 * colour as though the destination were opaque (so in front gives "source atop destination"), and
 * fully transparent destination pixels are left entirely alone.
 *
 * Only the destination rectangle that the transformed source covers is read and written, clipped
 * to dst (a row is blended only from its first to its last reached pixel) -- except that the
 * stencil modes (17, 18), unless preserve_alpha is set, clear the rest of dst to transparent
 * black -- every row no sample reaches, and each row before its first and after its last reached
 * pixel -- since the source's alpha is 0 there (as PF_TransferRect clears outside the placed
 * source). Between a row's first and last reached pixel the mode's own rule holds (source alpha 0
 * leaves a pixel as it is).
 *
 * Errors (nothing is written): a null src, dst, matrices or mode, a damaged world, num_matrices
 * outside 1..17, a matrix element that is not finite, opacity15 above 32768 or matte flags other
 * than the two above report "invalid parameter" and answer 3; src and dst of different depths
 * report "PF_TransformWorld requires src and dst worlds to have same bit depth" and answer 3; a
 * mode above 33 reports "unimplemented transfer mode." and answers 5; the engine not started
 * answers its birth error; no scratch memory answers 4 ("blending scratch buffer"). */
VT_EXPORT ErrCode PF_TransformWorld(const PF_LayerDef *src, PF_LayerDef *dst, int32_t num_matrices,
                                    const M_Matrix3 *matrices, int32_t best_quality, uint8_t opacity8,
                                    uint16_t opacity15, const PF_CompositeMode *mode,
                                    const PF_LayerDef *matte, uint32_t matte_flags);

VT_EXTERN_C_END

#endif
