/*
 * PF_Xfer.h -- transfer modes: how a source pixel is laid onto a destination pixel, per pixel
 * (six function tables), per row (transfer descriptors and their row routines) and per rectangle
 * (PF_TransferRect); the dissolve generator, linear blends of two worlds and the in-front composite.
 *
 * Pixels are straight (not premultiplied) unless a routine says otherwise. 8-bit channels run
 * 0..255, 16-bit channels 0..32768. All 8-bit and 16-bit arithmetic is integer and fixed: two
 * builds produce identical pixels.
 */
#ifndef PF_XFER_H
#define PF_XFER_H

#include "PF.h"

VT_EXTERN_C_BEGIN

/* Transfer modes, 0..33 without gaps. */
enum {
	PF_XferMode_Copy = 0,              /* the source pixel replaces the destination where sa > 0 */
	PF_XferMode_Behind = 1,            /* the source goes behind the destination */
	PF_XferMode_InFront = 2,           /* ordinary over */
	PF_XferMode_Dissolve = 3,          /* random pixels of the source, by its alpha */
	PF_XferMode_Add = 4,
	PF_XferMode_Multiply = 5,
	PF_XferMode_Screen = 6,
	PF_XferMode_Overlay = 7,
	PF_XferMode_SoftLight = 8,
	PF_XferMode_HardLight = 9,
	PF_XferMode_Darken = 10,
	PF_XferMode_Lighten = 11,
	PF_XferMode_Difference = 12,
	PF_XferMode_Hue = 13,
	PF_XferMode_Saturation = 14,
	PF_XferMode_Color = 15,
	PF_XferMode_Luminosity = 16,
	PF_XferMode_StencilAlpha = 17,     /* destination alpha scaled by source alpha */
	PF_XferMode_StencilLuma = 18,      /* destination alpha scaled by source luminance */
	PF_XferMode_SilhouetteAlpha = 19,  /* destination alpha cut by source alpha */
	PF_XferMode_SilhouetteLuma = 20,   /* destination alpha cut by source luminance */
	PF_XferMode_LuminescentAdd = 21,   /* source colour taken as premultiplied, added */
	PF_XferMode_AlphaAdd = 22,         /* alphas add, for seamless edges of adjoining layers */
	PF_XferMode_ColorDodgeClassic = 23,
	PF_XferMode_ColorBurnClassic = 24,
	PF_XferMode_Exclusion = 25,
	PF_XferMode_Difference2 = 26,      /* difference weighted by both alphas */
	PF_XferMode_ColorDodge = 27,
	PF_XferMode_ColorBurn = 28,
	PF_XferMode_LinearDodge = 29,
	PF_XferMode_LinearBurn = 30,
	PF_XferMode_LinearLight = 31,
	PF_XferMode_VividLight = 32,
	PF_XferMode_PinLight = 33,
	PF_XferMode_Count = 34
};

/* ---- per pixel ---------------------------------------------------------------------------------- */

/* Blend src into dst in place; src's alpha is the source alpha sa. sa = 0 never writes. */
typedef void (*PF_Xfer1Func8)(const PF_Pixel8 *src, PF_Pixel8 *dst);
typedef void (*PF_Xfer1Func16)(const PF_Pixel16 *src, PF_Pixel16 *dst);
/* The same after sa = mul(sa, opacity) when opacity is below full (255 / 32768). */
typedef void (*PF_Xfer1OpacityFunc8)(const PF_Pixel8 *src, uint8_t opacity, PF_Pixel8 *dst);
typedef void (*PF_Xfer1OpacityFunc16)(const PF_Pixel16 *src, uint16_t opacity, PF_Pixel16 *dst);
/* The same with two opacities applied in order. */
typedef void (*PF_Xfer1Opacity2Func8)(const PF_Pixel8 *src, uint8_t opacity1, uint8_t opacity2,
                                      PF_Pixel8 *dst);
typedef void (*PF_Xfer1Opacity2Func16)(const PF_Pixel16 *src, uint16_t opacity1, uint16_t opacity2,
                                       PF_Pixel16 *dst);

/* One routine per mode, indexed by mode number. Dissolve's entries do nothing: dissolving needs a
 * row (see the row routines). The routines never fail and do not check their pointers; like the
 * row routines, they need the engine started (PF_Birth builds the tables the 8-bit ones divide
 * with). The operations below that blend answer 11 ("the pixel engine has not been started")
 * before PF_Birth. */
VT_EXPORT extern const PF_Xfer1Func8 PFp_G_Xfer1_table8[PF_XferMode_Count];
VT_EXPORT extern const PF_Xfer1Func16 PFp_G_Xfer1_table16[PF_XferMode_Count];
VT_EXPORT extern const PF_Xfer1OpacityFunc8 PFp_G_Xfer1_Opacity_table8[PF_XferMode_Count];
VT_EXPORT extern const PF_Xfer1OpacityFunc16 PFp_G_Xfer1_Opacity_table16[PF_XferMode_Count];
VT_EXPORT extern const PF_Xfer1Opacity2Func8 PFp_G_Xfer1_Opacity2_table8[PF_XferMode_Count];
VT_EXPORT extern const PF_Xfer1Opacity2Func16 PFp_G_Xfer1_Opacity2_table16[PF_XferMode_Count];

/* ---- the dissolve generator --------------------------------------------------------------------- */

/* Advances *state: x' = 48271 * (x mod 44488) + 3399 * (x div 44488) (unsigned 32-bit, wrapping),
 * 0 becoming 0x7FFFFFFF; answers (x' >> 7) & 0x7FFF through result. From state 1: state 48271,
 * result 377. A null state or result answers 3 ("invalid parameter"), result 0. */
VT_EXPORT ErrCode PF_Rand(uint32_t *state, int32_t *result);

/* ---- per row: transfer descriptors -------------------------------------------------------------- */

/* count pixels of src written to dst; a null src, or src == dst, works in place. */
typedef void (*PF_PremulRow8Func)(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst);
typedef void (*PF_PremulRow16Func)(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst);

/* What a row routine needs to know. Fill mode, seed, opacity and dissolve_keep_alpha; the premultiply
 * part is filled by PF_GetTransferDesc / PF_GetTransferDescPlus. */
typedef struct PF_TransferDesc {
	uint32_t mode;                /* 0..33 */
	uint32_t seed;                /* dissolve: the random state each row starts from */
	uint8_t opacity;              /* 0..255, scaled to 0..32768 for 16-bit rows */
	uint8_t dissolve_keep_alpha;  /* dissolve: 0 gives a dissolved-in pixel full alpha, 1 keeps
	                                 the destination's alpha */
	PF_PremulRow8Func premul8;    /* premultiply / unpremultiply rows of 8-bit worlds */
	PF_PremulRow8Func unpremul8;
	PF_PremulRow16Func premul16;  /* the same for 16-bit worlds */
	PF_PremulRow16Func unpremul16;
	uint8_t premul_rows;          /* 1: the mode gives the same pixels on premultiplied rows */
} PF_TransferDesc;

/* The row routines: blend count pixels of src into dst through desc's mode. The effective source
 * alpha of each pixel is mul(src alpha, opacity) and, with a mask row, mul(mask alpha, that); a
 * mask pixel's alpha is its first channel (the first byte of a 4-byte pixel, the first 16-bit word
 * of an 8-byte one). Dissolve draws its random numbers from desc->seed, restarting per call. */
typedef void (*PF_XferRowFunc8)(const PF_TransferDesc *desc, int32_t count, const PF_Pixel8 *src,
                                const PF_Pixel8 *mask, PF_Pixel8 *dst);
typedef void (*PF_XferRowFunc16)(const PF_TransferDesc *desc, int32_t count, const PF_Pixel16 *src,
                                 const PF_Pixel16 *mask, PF_Pixel16 *dst);

/* The 8-bit / 16-bit row routine of desc's mode through *func. A null argument answers 3 ("invalid
 * parameter"); a mode above 33 reports "unimplemented transfer mode." and answers 5. *func is null
 * on failure. */
VT_EXPORT ErrCode PF_GetTransferFunc(const PF_TransferDesc *desc, PF_XferRowFunc8 *func);
VT_EXPORT ErrCode PF_GetTransferFunc16(const PF_TransferDesc *desc, PF_XferRowFunc16 *func);

/* Copies desc to *out (desc == out is allowed) and fills the premultiply and unpremultiply row
 * routines of both depths with the engine's own. The Plus form also sets premul_rows: 1 for copy
 * and for dissolve without dissolve_keep_alpha (modes that only move whole pixels), 0 otherwise.
 * Errors as PF_GetTransferFunc; *out is left unchanged on failure. */
VT_EXPORT ErrCode PF_GetTransferDesc(const PF_TransferDesc *desc, PF_TransferDesc *out);
VT_EXPORT ErrCode PF_GetTransferDescPlus(const PF_TransferDesc *desc, PF_TransferDesc *out);

/* Flags of a mode (PF_GetTransferFlags). */
enum {
	PF_XferFlag_PremulRows = 1u << 0,   /* gives the same pixels on premultiplied rows */
	PF_XferFlag_ClearsOutside = 1u << 1, /* a rectangle transfer clears the destination outside
	                                        the source (the stencil modes) */
	PF_XferFlag_AlphaOnly = 1u << 2,    /* changes destination alpha only (stencil, silhouette) */
	PF_XferFlag_Random = 1u << 3        /* uses the seed (dissolve) */
};
/* The PF_XferFlag_ bits of desc's mode (and its dissolve_keep_alpha) through *flags; errors as
 * PF_GetTransferFunc, *flags 0 on failure. */
VT_EXPORT ErrCode PF_GetTransferFlags(const PF_TransferDesc *desc, uint32_t *flags);

/* Blend one row through desc: count pixels of src (with the mask row, or null) into dst.
 * PF_BlendDescFunc: straight 8-bit rows. PF_BlendDescFuncPlus: premultiplied 8-bit rows; unless
 * desc->premul_rows says the mode works on them, both rows are unpremultiplied, blended and the
 * pixels the blend changed premultiplied again, with desc's routines (the engine's own where they
 * are null); pixels the blend leaves alone keep their exact values.
 * PF_BlendDescUnivFunc: straight rows of either depth, 16-bit when deep is nonzero (pixel pointers
 * then point to PF_Pixel16, the mask row too).
 * A null desc, src or dst, or a negative count, answers 3; a mode above 33 answers 5 (reported);
 * count 0 does nothing. PF_BlendDescFuncPlus needs a row of scratch memory: failing to get it
 * answers 4 ("blending scratch buffer" reported) with dst unchanged. */
VT_EXPORT ErrCode PF_BlendDescFunc(const PF_TransferDesc *desc, int32_t count, const PF_Pixel8 *src,
                                   const PF_Pixel8 *mask, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_BlendDescFuncPlus(const PF_TransferDesc *desc, int32_t count,
                                       const PF_Pixel8 *src, const PF_Pixel8 *mask, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_BlendDescUnivFunc(const PF_TransferDesc *desc, int32_t deep, int32_t count,
                                       const void *src, const void *mask, void *dst);

/* ---- per rectangle ------------------------------------------------------------------------------ */

/* A mask for a rectangle transfer: the alpha of mask's pixels scales the source alpha. The mask's
 * pixel (0, 0) lies on destination pixel origin; destination pixels the mask does not cover get
 * mask alpha 0 (nothing is transferred there). The mask may be 8-bit or deep whatever the depth
 * of the transfer. */
typedef struct PF_MaskWorld {
	PF_LayerDef mask;
	M_LPoint origin;
} PF_MaskWorld;

/* The effect reference's progress callback, called while a long operation runs: rows done so far
 * of total. A nonzero answer stops the operation and is returned by it. */
typedef ErrCode (*PF_ProgressFunc)(PF_ProgPtr ref, int32_t done, int32_t total);

/* Composites srcRect of src (null: whole) onto dst with its top left corner at (x, y), through
 * desc's mode. Rows of the placed rectangle, clipped to dst, are processed from top to bottom;
 * field 1 processes only even rows of dst, field 2 only odd ones, any other value every row. The
 * stencil modes (17, 18) first clear dst outside the placed source rectangle to transparent black
 * (all of it when nothing of the source lands on dst), in the rows of the field.
 * Dissolve seeds each row: the first row of the clipped rectangle with desc->seed plus its left
 * edge, destination row y + 1 with the seed of row y plus 12281 * y; rows of the other field
 * advance the seed too, so both fields together dissolve as one full frame.
 * quality and qualityFlags are handed to the quality set-up: at whole-pixel positions no
 * resampling happens, so they do not change the pixels.
 * Every 128 rows (row index mod 128 = 0), when ref is an effect reference with a progress callback,
 * the callback gets (ref, rows done, total rows); a nonzero answer ends the transfer after that row
 * and is returned.
 * Errors: a null src, desc or dst, or a damaged world, answers 3 ("invalid parameter"); different
 * depths of src and dst report "PF_TransferRect requires src and dst worlds to have same bit depth"
 * and answer 3; a mode above 33 answers 5 ("unimplemented transfer mode."); no scratch memory
 * answers 4 ("blending scratch buffer"). Nothing is written on these failures. */
VT_EXPORT ErrCode PF_TransferRect(PF_ProgPtr ref, int32_t quality, int32_t qualityFlags,
                                  int32_t field, const M_Rect *srcRect, const PF_LayerDef *src,
                                  const PF_TransferDesc *desc, const PF_MaskWorld *mask, int32_t x,
                                  int32_t y, PF_LayerDef *dst);
/* The body that PF_TransferRect calls through the std function table; same contract. */
VT_EXPORT ErrCode PF_TransferRect_S(PF_ProgPtr ref, int32_t quality, int32_t qualityFlags,
                                    int32_t field, const M_Rect *srcRect, const PF_LayerDef *src,
                                    const PF_TransferDesc *desc, const PF_MaskWorld *mask, int32_t x,
                                    int32_t y, PF_LayerDef *dst);

/* ---- linear blends ------------------------------------------------------------------------------ */

/* Mixes src1 and src2 into dst: each channel becomes c1 + (c2 - c1) * ratio, rounded, ratio a
 * 16.16 fixed value clamped to 0..1 (0 gives src1, M_FIXED_ONE gives src2). The three worlds must
 * have equal sizes and depths (dst may be one of the sources). PF_Blend and PF_Blend_Premul mix
 * every channel as it stands, which is right for premultiplied worlds; PF_Blend_Straight is for
 * straight worlds: alpha mixes as above and colours mix weighted by each pixel's share of alpha,
 * so a transparent pixel lends no colour (colour 0 where both are transparent). Errors: a null or
 * damaged world, or worlds of different sizes or depths, answer 3 ("invalid parameter") with dst
 * unchanged. ref is not used. */
VT_EXPORT ErrCode PF_Blend(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2,
                           M_Fixed ratio, PF_LayerDef *dst);
VT_EXPORT ErrCode PF_Blend_Straight(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2,
                                    M_Fixed ratio, PF_LayerDef *dst);
VT_EXPORT ErrCode PF_Blend_Premul(PF_ProgPtr ref, const PF_LayerDef *src1, const PF_LayerDef *src2,
                                  M_Fixed ratio, PF_LayerDef *dst);

/* ---- the in-front composite --------------------------------------------------------------------- */

/* Composites srcRect of src (null: whole) in front of dst (mode 2), its top left corner at (x, y)
 * in 16.16 fixed destination pixels, scaled by opacity (0..255). _Straight: both worlds hold
 * straight colour. _Premul: both hold colour premultiplied by alpha (the result too). Draft places
 * the source at the nearest whole pixel; Best places it at the exact position, sampling the source
 * bilinearly (weighted by alpha) when the position has a fraction, which widens the covered area
 * by one pixel to the right and below. Errors as PF_TransferRect, with "PF_TransferRect requires
 * src and dst worlds to have same bit depth" for different depths. */
VT_EXPORT ErrCode PF_CompositeRectDraft_Straight(PF_ProgPtr ref, const M_Rect *srcRect,
                                                 const PF_LayerDef *src, uint8_t opacity, M_Fixed x,
                                                 M_Fixed y, PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CompositeRectBest_Straight(PF_ProgPtr ref, const M_Rect *srcRect,
                                                const PF_LayerDef *src, uint8_t opacity, M_Fixed x,
                                                M_Fixed y, PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CompositeRectDraft_Premul(PF_ProgPtr ref, const M_Rect *srcRect,
                                               const PF_LayerDef *src, uint8_t opacity, M_Fixed x,
                                               M_Fixed y, PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CompositeRectBest_Premul(PF_ProgPtr ref, const M_Rect *srcRect,
                                              const PF_LayerDef *src, uint8_t opacity, M_Fixed x,
                                              M_Fixed y, PF_LayerDef *dst);

VT_EXTERN_C_END

#endif
