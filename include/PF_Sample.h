/*
 * PF_Sample.h -- reading a world between pixel centres: nearest, bilinear ("subpixel") and area
 * sampling at 16.16 positions, the summed-area table for fast box averages, and the two halving
 * filters that build reduced copies of a world.
 *
 * Positions are signed 16.16 fixed point. A position with a zero fraction addresses a pixel
 * exactly: sampling at (i << 16, j << 16) answers pixel (i, j) unchanged, and a position halfway
 * between two pixels weighs them equally. Outside the world every pixel reads as transparent
 * black, so sampling near an edge fades to transparent.
 *
 * Rounding: the bilinear and area samplers compute in double precision and round to the nearest
 * integer, halves to even (127.5 gives 128), whatever rounding mode the caller has set; results are
 * clamped to 0..255 (8-bit) or 0..32768 (16-bit).
 *
 * Errors: the samplers answer 0. A null context, a null context world, a null output or a world
 * whose depth does not match the routine (an 8-bit routine reads 8-bit worlds, a 16 routine deep
 * ones) reports "invalid parameter" and answers PF_Err_InvalidParam (516); the output pixel, when
 * there is one, is then transparent black.
 */
#ifndef PF_SAMPLE_H
#define PF_SAMPLE_H

#include "PF.h"

VT_EXTERN_C_BEGIN

#pragma pack(push, 2)

/* The sampling context. Only the area samplers read the radii. */
typedef struct PF_SampPB {
	M_Fixed x_radius;       /* area sampling: half the footprint's width in pixels, 16.16 */
	M_Fixed y_radius;       /* area sampling: half the footprint's height in pixels, 16.16 */
	int32_t reserved;       /* zero */
	const PF_LayerDef *src; /* the world read (the fourth word) */
} PF_SampPB;

#pragma pack(pop)

#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(PF_SampPB, src) == 12, "the sampled world is the context's fourth word");
#endif

/* ---- one sample --------------------------------------------------------------------------------
 * Arguments: ref (the effect reference, not used by the engine's own samplers), the position x and
 * y (16.16), the context, the pixel written. */

/* Nearest pixel: pixel ((x + 0x8000) >> 16, (y + 0x8000) >> 16), so a fraction of one half picks
 * the next pixel; outside the world transparent black. */
VT_EXPORT ErrCode PF_NNSample(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                              PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_NNSample16(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                PF_Pixel16 *dst);

/* Bilinear, straight colour. The four neighbours (x >> 16, y >> 16) .. (+1, +1) are weighted by the
 * fractions (see PF_SubpixelSampleComputeWeight); a neighbour outside the world is transparent
 * black. Four identical neighbours answer that pixel. With four equal alphas the alpha is kept (0
 * gives transparent black) and each colour is the weighted sum of the colours; otherwise alpha is
 * the weighted sum of the alphas and each colour the alpha-weighted sum of the colours divided by
 * that alpha, so transparent neighbours give no colour: halfway between opaque red and transparent
 * black is red at alpha 128, not a darker red. */
VT_EXPORT ErrCode PF_SubpixelSample_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                             const PF_SampPB *params, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_SubpixelSample_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                               const PF_SampPB *params, PF_Pixel16 *dst);
/* Bilinear for a world of premultiplied colour: all four channels are weighted alike. */
VT_EXPORT ErrCode PF_SubpixelSample_Premul(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                           const PF_SampPB *params, PF_Pixel8 *dst);

/* Bilinear, straight, for callers that know all four neighbours lie inside the world (such a
 * caller may skip its own edge handling); the answer is that of PF_SubpixelSample_Straight. A
 * position whose neighbours do not all lie inside is still sampled safely, by the edge-testing
 * path. */
VT_EXPORT ErrCode PF_SubpixelSampleNoClip_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                   const PF_SampPB *params, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_SubpixelSampleNoClip_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                     const PF_SampPB *params, PF_Pixel16 *dst);
/* Four samples along a row, at x, x + 1, x + 2 and x + 3 (whole pixels), into dst[0..3]. */
VT_EXPORT ErrCode PF_SubpixelSampleNoClip_Straight_4(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                     const PF_SampPB *params, PF_Pixel8 dst[4]);

/* The same samples for a pure translation, where every pixel of a row has the same fractions: the
 * weights are computed once per call. */
VT_EXPORT ErrCode PF_SubpixelSampleTranslateNoClip_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                            const PF_SampPB *params, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_SubpixelSampleTranslateNoClip_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                              const PF_SampPB *params,
                                                              PF_Pixel16 *dst);
VT_EXPORT ErrCode PF_SubpixelSampleTranslateNoClip_Straight_4(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                              const PF_SampPB *params,
                                                              PF_Pixel8 dst[4]);
/* count samples at x, x + 1, ..., x + count - 1 (whole pixels) along row y into dst[0..count-1].
 * count 0 or below writes nothing and answers 0. */
VT_EXPORT ErrCode PF_SubpixelBatchSampleTranslateNoClip_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                                 const PF_SampPB *params,
                                                                 int32_t count, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_SubpixelBatchSampleTranslateNoClip_Straight16(PF_ProgPtr ref, M_Fixed x,
                                                                   M_Fixed y, const PF_SampPB *params,
                                                                   int32_t count, PF_Pixel16 *dst);

/* Bilinear, straight, also answering in *coverage the share of the sample that comes from inside
 * the world: the sum of the weights of the neighbours inside, 16.16 (0x10000 well inside, 0 well
 * outside, 0x8000 halfway across an edge). coverage may be null; it is 0 on failure. */
VT_EXPORT ErrCode PF_SubpixelSamplePlus_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                 const PF_SampPB *params, PF_Pixel8 *dst,
                                                 M_Fixed *coverage);
VT_EXPORT ErrCode PF_SubpixelSamplePlus_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                                   const PF_SampPB *params, PF_Pixel16 *dst,
                                                   M_Fixed *coverage);

/* Area sampling: the average over the footprint [x - x_radius, x + x_radius] x [y - y_radius,
 * y + y_radius], each pixel (i, j) taken as the square of side 1 centred on position (i, j) and
 * weighted by how much of it the footprint covers. A radius below one half (0x8000) is taken as
 * one half, so the smallest footprint is one pixel and weighs its pixels as bilinear sampling
 * does. Pixels outside the world are transparent and still count in the footprint's area. Straight: alpha is the
 * average alpha and each colour the alpha-weighted average colour; Premul: every channel is the
 * plain average. */
VT_EXPORT ErrCode PF_AreaSample_Straight(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                         const PF_SampPB *params, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_AreaSample_Straight16(PF_ProgPtr ref, M_Fixed x, M_Fixed y,
                                           const PF_SampPB *params, PF_Pixel16 *dst);
VT_EXPORT ErrCode PF_AreaSample_Premul(PF_ProgPtr ref, M_Fixed x, M_Fixed y, const PF_SampPB *params,
                                       PF_Pixel8 *dst);

/* The four bilinear weights of the fractions of fx and fy (their low 16 bits, over 65536), in
 * double precision: weights[3] = w11 = fx * fy, weights[1] = w10 = fx - w11,
 * weights[2] = w01 = fy - w11, weights[0] = w00 = 1 - w10 - w01 - w11; w00 weighs pixel (i, j),
 * w10 (i + 1, j), w01 (i, j + 1), w11 (i + 1, j + 1). A null weights answers 516 (reported). */
VT_EXPORT ErrCode PF_SubpixelSampleComputeWeight(M_Fixed fx, M_Fixed fy, double weights[4]);

/* ---- the summed-area table, sampled --------------------------------------------------------------
 * table: the width x height entries of a PF_SummedAreaTable (below): entry (x, y) holds, per channel
 * (alpha, red, green, blue), the mean over the pixels (0, 0)..(x, y) inclusive, colour premultiplied
 * by alpha on the source's scale (0..255 or 0..32768).
 *
 * The average over a rectangle (right and bottom exclusive): the part of the rectangle inside the
 * table is summed, and the sum is divided by the whole rectangle's area, so pixels outside the
 * table count as transparent. Alpha = round(alpha sum / area), each colour = round(colour sum *
 * max / alpha sum), clamped; an alpha sum of 0 or less gives transparent black. Draft: integer
 * edges, an area below 1 gives transparent black. AA: real edges, partial pixels weighted by the
 * part of them the rectangle covers; an area of 0 or less gives transparent black.
 *
 * A null table or output, or a negative width or height, reports "invalid parameter" and answers
 * 516 (the output, when there is one, transparent black). */
VT_EXPORT ErrCode PF_SummedAreaTable_SampleDraft(int32_t width, int32_t height,
                                                 const PF_PixelFloat *table, int32_t left, int32_t top,
                                                 int32_t right, int32_t bottom, PF_Pixel8 *out);
VT_EXPORT ErrCode PF_SummedAreaTable_SampleDraft16(int32_t width, int32_t height,
                                                   const PF_PixelFloat *table, int32_t left,
                                                   int32_t top, int32_t right, int32_t bottom,
                                                   PF_Pixel16 *out);
VT_EXPORT ErrCode PF_SummedAreaTable_SampleAA(int32_t width, int32_t height, const PF_PixelFloat *table,
                                              double left, double top, double right, double bottom,
                                              PF_Pixel8 *out);
VT_EXPORT ErrCode PF_SummedAreaTable_SampleAA16(int32_t width, int32_t height,
                                                const PF_PixelFloat *table, double left, double top,
                                                double right, double bottom, PF_Pixel16 *out);

VT_EXTERN_C_END

#ifdef __cplusplus

#include "PF_World.h"

/* ---- the summed-area table -------------------------------------------------------------------------
 * Built from an 8-bit or deep world: width * height PF_PixelFloat entries in one locked handle
 * (tagged "memory for blurring"), entry (x, y) the mean over the pixels (0, 0)..(x, y) inclusive
 * of alpha and of colour premultiplied by alpha, on the world's scale. The running sums are kept in
 * double precision and each mean is stored as a float, so sums rebuilt far from the origin carry
 * the float's relative precision (about 6e-8 of the sum). The table is a snapshot: later changes to
 * the world do not reach it.
 * Throws PF_Exception: 516 for a null or damaged world record, 513 for a float world (or a record
 * whose depth disagrees with its class), 4 when memory runs out (reported). */
class VT_EXPORT PF_SummedAreaTable {
public:
	explicit PF_SummedAreaTable(const PF_TWorld *world);
	~PF_SummedAreaTable();
	PF_SummedAreaTable(const PF_SummedAreaTable &) = delete;
	PF_SummedAreaTable &operator=(const PF_SummedAreaTable &) = delete;

	int32_t Width() const { return width_; }
	int32_t Height() const { return height_; }
	/* The entries, row after row (what the PF_SummedAreaTable_Sample routines take). */
	const PF_PixelFloat *Entries() const { return entries_; }

	/* PF_SummedAreaTable_SampleDraft / _SampleAA on this table. */
	ErrCode SampleDraft(int32_t left, int32_t top, int32_t right, int32_t bottom, PF_Pixel8 *out) const;
	ErrCode SampleDraft(int32_t left, int32_t top, int32_t right, int32_t bottom, PF_Pixel16 *out) const;
	ErrCode SampleAA(double left, double top, double right, double bottom, PF_Pixel8 *out) const;
	ErrCode SampleAA(double left, double top, double right, double bottom, PF_Pixel16 *out) const;

private:
	int32_t width_ = 0;
	int32_t height_ = 0;
	Handle handle_ = nullptr;
	PF_PixelFloat *entries_ = nullptr;
};

/* ---- halving ----------------------------------------------------------------------------------------
 * A reduced copy of src at half its width and height, filtering one axis at a time (rows first)
 * through an intermediate world. Output pixel k of a line takes input pixels 2k and 2k + 1; when a
 * length is odd the last input pixel gets an output pixel of its own only with flag set, and that
 * pixel's alpha is halved (its missing partner counts as transparent). The output size per axis is
 * (n + 1) / 2 with flag, n / 2 without.
 * Box: equal alphas keep the alpha and average the colours, (c0 + c1) >> 1; different alphas give
 * alpha (a0 + a1) >> 1 and each colour the premultiplied average divided out by that alpha (the
 * fcd table in 8 bits, the 16-bit divide-out in deep worlds), so transparent pixels give no colour.
 * Gauss: the five-tap kernel 0.05, 0.25, 0.4, 0.25, 0.05 centred on each of the two input pixels
 * and averaged (taps 2k - 2 .. 2k + 3), alpha-weighted like the box, in float, normalised by the
 * weight of the taps that lie inside the line.
 * Throws PF_Exception: 513 when src and dst are not both 8-bit or both deep (or either is a float
 * world), 516 for a null world or a dst whose size is not the half size, 11 before PF_Birth, and
 * what allocating the intermediate world throws (4 when memory runs out). */
VT_EXPORT void PF_BoxFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag, PF_TWorld *dst);
VT_EXPORT void PF_GaussFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag, PF_TWorld *dst);
/* The same into a new world of the half size, which the caller deletes (a half size of 0 throws
 * 516). */
VT_EXPORT PF_TWorld *PF_NewBoxFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag);
VT_EXPORT PF_TWorld *PF_NewGaussFilteredDecimateByTwo(const PF_TWorld *src, int32_t flag);

#endif

#endif
