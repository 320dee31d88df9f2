/*
 * PF_Color.h -- colour-space conversions of single pixels: straight (not premultiplied) 8-bit RGB
 * to and from hue, lightness and saturation.
 *
 * Ranges (all 16.16 fixed point):
 *   hue         degrees, 0 <= hue < 360 << 16 (0 = red, 120 << 16 = green, 240 << 16 = blue);
 *   lightness   0..0x10000, the mean of the largest and smallest of red, green and blue over 255;
 *   saturation  0..0x10000 (0 for greys, which also get hue 0).
 * Alpha takes no part: the conversions read and write red, green and blue only.
 */
#ifndef PF_COLOR_H
#define PF_COLOR_H

#include "PF.h"

VT_EXTERN_C_BEGIN

typedef struct PF_HLSPixel {
	M_Fixed hue;
	M_Fixed lightness;
	M_Fixed saturation;
} PF_HLSPixel;

/* The hue, lightness and saturation of rgb's colour, each rounded to the nearest 1/65536 (halves
 * up). A null argument reports "invalid parameter" and answers 516 (*hls zero when given). */
VT_EXPORT ErrCode PF_RGBtoHLS_Straight(const PF_Pixel8 *rgb, PF_HLSPixel *hls);
/* The colour of hls into rgb's red, green and blue (alpha left as it is), each channel rounded to
 * the nearest of 0..255 (halves up). Lightness and saturation are clamped to 0..0x10000 and the
 * hue is taken modulo 360 degrees (negative hues too), so any input gives a colour. Converting a
 * colour to HLS and back gives it unchanged. A null argument reports "invalid parameter" and
 * answers 516. */
VT_EXPORT ErrCode PF_HLStoRGB_Straight(const PF_HLSPixel *hls, PF_Pixel8 *rgb);

VT_EXTERN_C_END

#endif
