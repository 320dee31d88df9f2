/*
 * PF_Iterate.h -- pixel iteration: handing every pixel of a world, or every index of a count, to a
 * callback, with progress reports and a way for the caller to stop.
 *
 * The per-pixel iterators visit the rows of the area from top to bottom and, within a row, the
 * pixels from left to right. The callback gets the pixel's coordinates in the destination world, a
 * pointer to a copy of the input pixel (the callback may change the copy; the source world is never
 * written) and a pointer to the destination pixel, which it writes. A nonzero answer of the callback
 * ends the iteration at once and is answered; rows already done stay written.
 *
 * Progress: after each row, when progress_final is nonzero and the effect context has a progress
 * callback, it is called with (the context's effect reference, progress_base + rows done,
 * progress_final). An answer of PF_Interrupt_Cancel (517) ends the iteration with 517; any other
 * answer lets it go on. in_data may be null (no progress reports).
 *
 * Area: null means the whole destination. Otherwise nothing is done, with success, unless right > 0,
 * bottom > 0, left <= the destination's width and top <= its height (and left <= the source's width
 * and top <= its height when a source is given); the area is then clipped to the destination.
 *
 * Input pixels: the source world's pixel at the same position; transparent black where the position
 * lies outside a smaller source; a copy of the destination pixel when no source is given, so that a
 * callback can work on the destination in place.
 *
 * Errors (nothing is called): a null destination or callback, a destination without pixels, or a
 * damaged source or destination record report "invalid parameter" and answer PF_Err_InvalidParam
 * (516); a source whose depth differs from the destination's reports "PF_Iterate requires source
 * and dst worlds to be same depth" and answers 3.
 */
#ifndef PF_ITERATE_H
#define PF_ITERATE_H

#include "PF.h"
#include "plugin/PF_InData.h"

VT_EXTERN_C_BEGIN

/* Per-pixel callbacks: (refcon, x, y, input pixel, output pixel); 0 goes on. */
typedef ErrCode (*PF_IteratePixel8Func)(void *refcon, int32_t x, int32_t y, PF_Pixel8 *in,
                                        PF_Pixel8 *out);
typedef ErrCode (*PF_IteratePixel16Func)(void *refcon, int32_t x, int32_t y, PF_Pixel16 *in,
                                         PF_Pixel16 *out);
/* Counted callback: (refcon, worker index (always 0), index, count); 0 goes on. */
typedef ErrCode (*PF_IterateGenericFunc)(void *refcon, int32_t worker_index, int32_t index,
                                         int32_t count);

/* Calls pix_fn for every pixel of the area of dst (see above). For a deep destination the callback
 * receives PF_Pixel16 pixels through its PF_Pixel8 pointers (cast them back, or use PF_Iterate16,
 * which types them). */
VT_EXPORT ErrCode PF_Iterate(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                             const PF_LayerDef *src, const M_Rect *area, void *refcon,
                             PF_IteratePixel8Func pix_fn, PF_LayerDef *dst);
/* PF_Iterate for deep worlds with a typed callback; an 8-bit destination reports "invalid
 * parameter" and answers 516. */
VT_EXPORT ErrCode PF_Iterate16(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                               const PF_LayerDef *src, const M_Rect *area, void *refcon,
                               PF_IteratePixel16Func pix_fn, PF_LayerDef *dst);
/* PF_Iterate with the source read at an offset: the input of destination pixel (x, y) is the
 * source pixel (x + origin_x, y + origin_y), transparent black where that lies outside the source.
 * The area check and clipping are against the destination only. */
VT_EXPORT ErrCode PF_IterateOrigin(const PF_InData *in_data, int32_t progress_base,
                                   int32_t progress_final, const PF_LayerDef *src, const M_Rect *area,
                                   int32_t origin_x, int32_t origin_y, void *refcon,
                                   PF_IteratePixel8Func pix_fn, PF_LayerDef *dst);
/* Maps every channel of the area through a lookup table: the output channel is table[input
 * channel]; tables of 256 entries, in the order alpha, red, green, blue; a null table copies its
 * channel unchanged. Deep worlds use the same tables, interpolating linearly between entries on
 * the 0..32768 scale (the identity table is exact). The input is as for PF_Iterate (a null source
 * maps the destination in place); the errors are those of PF_Iterate, with no callback to check. */
VT_EXPORT ErrCode PF_IterateLUT(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                                const PF_LayerDef *src, const M_Rect *area, const uint8_t *a_lut,
                                const uint8_t *r_lut, const uint8_t *g_lut, const uint8_t *b_lut,
                                PF_LayerDef *dst);

/* Counted iteration: count above 0 calls fn(refcon, 0, i, count) for i = 0 .. count - 1 in order,
 * ending at the first nonzero answer, which is answered; count -1 calls fn(refcon, 0, 0, 1) once;
 * any other count calls nothing and answers 0. A null fn reports "invalid parameter" and answers
 * 516. */
VT_EXPORT ErrCode PF_IterateGeneric(int32_t count, void *refcon, PF_IterateGenericFunc fn);

VT_EXTERN_C_END

#endif
