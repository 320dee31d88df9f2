/*
 * PFp_Kernels.h -- the per-pixel and per-row routines of worlds: depth conversion, premultiply
 * rows, row copies. Code that chooses a kernel (by depth, by rectangle) lives elsewhere, so a
 * vector kernel can replace one of these without touching its callers.
 */
#ifndef PFP_KERNELS_H
#define PFP_KERNELS_H

#include "PF.h"

/* 8 to 16 bits: (v * 32768 + 128) / 255 (255 -> 32768, 128 -> 16448). */
inline uint16_t PFp_Chan8To16(uint8_t v)
{
	return static_cast<uint16_t>((v * 32768u + 128u) / 255u);
}
/* 16 to 8 bits: (v * 255 + 16384) >> 15 (32768 -> 255, 16448 -> 128). */
inline uint8_t PFp_Chan16To8(uint16_t v)
{
	return static_cast<uint8_t>((v * 255u + 16384u) >> 15);
}
inline PF_Pixel16 PFp_Pixel8To16(const PF_Pixel8 &p)
{
	return PF_Pixel16{PFp_Chan8To16(p.alpha), PFp_Chan8To16(p.red), PFp_Chan8To16(p.green),
	                  PFp_Chan8To16(p.blue)};
}
inline PF_Pixel8 PFp_Pixel16To8(const PF_Pixel16 &p)
{
	return PF_Pixel8{PFp_Chan16To8(p.alpha), PFp_Chan16To8(p.red), PFp_Chan16To8(p.green),
	                 PFp_Chan16To8(p.blue)};
}

/* Premultiply rows: count pixels from src (null: in place) to dst. The 8-bit forms need the
 * tables of PF birth (PFp_G_fcm_table / PFp_G_fcd_table). */
void PFp_PremulRow8(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst);
void PFp_UnpremulRow8(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst);
void PFp_PremulRow16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst);
void PFp_UnpremulRow16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst);

/* Byte offsets of alpha, red, green and blue in a raw 4-byte pixel of each order. */
struct PFp_ByteOrder {
	int alpha, red, green, blue;
};
constexpr PFp_ByteOrder PFp_OrderARGB{0, 1, 2, 3};
constexpr PFp_ByteOrder PFp_OrderBGRA{3, 2, 1, 0};
/* Raw 8-bit runs of the given byte order (src null: in place). */
void PFp_PremulBytes(PFp_ByteOrder order, int32_t count, const uint8_t *src, uint8_t *dst);
void PFp_UnpremulBytes(PFp_ByteOrder order, int32_t count, const uint8_t *src, uint8_t *dst);

/* Row copies between depths (count pixels, no overlap). */
void PFp_CopyRow8To16(int32_t count, const PF_Pixel8 *src, PF_Pixel16 *dst);
void PFp_CopyRow16To8(int32_t count, const PF_Pixel16 *src, PF_Pixel8 *dst);

#endif
