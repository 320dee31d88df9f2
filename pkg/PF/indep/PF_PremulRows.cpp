/*
 * Holds the row kernels that premultiply and unpremultiply. 8-bit pixels go through 256×256 byte
 * tables, fcm to premultiply and fcd to unpremultiply, with the row chosen by alpha and the column
 * by colour. A byte order gives the offsets of the four channels, so ARGB and BGRA share the code.
 * 16-bit pixels, on a 0..32768 scale, are computed directly, and a null source converts the
 * destination in place.
 */
#include "PF/indep/PFp_Kernels.h"

#include "PF/indep/PFp.h"

namespace {

constexpr uint32_t kFull16 = PF_MAX_CHAN16;

uint16_t Premul16(uint32_t c, uint32_t a)
{
	// Computes c × a / 32768 with a rounding bias just under half; for example, c = 32768 and a =
	// 16384 give 16384.
	return static_cast<uint16_t>((c * a + 16383u) >> 15);
}

uint16_t Unpremul16(uint32_t c, uint32_t a)
{
	// Colour above alpha saturates at full. Otherwise the result is c × 32768 / a rounded, so c =
	// 8192 and a = 16384 give 16384.
	return static_cast<uint16_t>(c > a ? kFull16 : (c * kFull16 + a / 2) / a);
}

/* One 8-bit pixel through a table (fcm or fcd), bytes at the offsets of order. */
inline void TablePixel(const uint8_t *table, PFp_ByteOrder order, const uint8_t *in, uint8_t *out)
{
	const uint8_t a = in[order.alpha];
	// Alpha 0 clears all four bytes whatever the order, and full alpha copies the pixel untouched,
	// so neither case reads the table.
	if (a == 0) {
		out[0] = out[1] = out[2] = out[3] = 0;
		return;
	}
	if (a == PF_MAX_CHAN8) {
		if (out != in)
			out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = in[3];
		return;
	}
	// Each table row holds 256 entries, one per colour value.
	const uint8_t *row = table + a * 256;
	out[order.alpha] = a;
	out[order.red] = row[in[order.red]];
	out[order.green] = row[in[order.green]];
	out[order.blue] = row[in[order.blue]];
}

void TableBytes(const uint8_t *table, PFp_ByteOrder order, int32_t count, const uint8_t *src,
                uint8_t *dst)
{
	const uint8_t *in = src ? src : dst;
	for (int32_t i = 0; i < count; ++i)
		TablePixel(table, order, in + 4 * i, dst + 4 * i);
}

} // namespace

void PFp_PremulBytes(PFp_ByteOrder order, int32_t count, const uint8_t *src, uint8_t *dst)
{
	TableBytes(PFp_G_fcm_table, order, count, src, dst);
}

void PFp_UnpremulBytes(PFp_ByteOrder order, int32_t count, const uint8_t *src, uint8_t *dst)
{
	TableBytes(PFp_G_fcd_table, order, count, src, dst);
}

void PFp_PremulRow8(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst)
{
	PFp_PremulBytes(PFp_OrderARGB, count, reinterpret_cast<const uint8_t *>(src),
	                reinterpret_cast<uint8_t *>(dst));
}

void PFp_UnpremulRow8(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst)
{
	PFp_UnpremulBytes(PFp_OrderARGB, count, reinterpret_cast<const uint8_t *>(src),
	                  reinterpret_cast<uint8_t *>(dst));
}

void PFp_PremulRow16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst)
{
	const PF_Pixel16 *in = src ? src : dst;
	for (int32_t i = 0; i < count; ++i) {
		const PF_Pixel16 p = in[i];
		// Alpha 0 zeroes both colour and alpha, and full alpha copies the pixel as it is.
		if (p.alpha == 0)
			dst[i] = PF_Pixel16{0, 0, 0, 0};
		else if (p.alpha == kFull16)
			dst[i] = p;
		else
			dst[i] = PF_Pixel16{p.alpha, Premul16(p.red, p.alpha), Premul16(p.green, p.alpha),
			                    Premul16(p.blue, p.alpha)};
	}
}

void PFp_UnpremulRow16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst)
{
	/* In place, a pixel of alpha 0 becomes all zero; from a separate source it keeps its alpha and
	 * takes full colour. */
	const bool inPlace = src == nullptr || src == dst;
	const PF_Pixel16 *in = inPlace ? dst : src;
	for (int32_t i = 0; i < count; ++i) {
		const PF_Pixel16 p = in[i];
		if (p.alpha == 0)
			dst[i] = inPlace ? PF_Pixel16{0, 0, 0, 0} : PF_Pixel16{p.alpha, 32768, 32768, 32768};
		else if (p.alpha == kFull16)
			dst[i] = p;
		else
			dst[i] = PF_Pixel16{p.alpha, Unpremul16(p.red, p.alpha), Unpremul16(p.green, p.alpha),
			                    Unpremul16(p.blue, p.alpha)};
	}
}

void PFp_CopyRow8To16(int32_t count, const PF_Pixel8 *src, PF_Pixel16 *dst)
{
	for (int32_t i = 0; i < count; ++i)
		dst[i] = PFp_Pixel8To16(src[i]);
}

void PFp_CopyRow16To8(int32_t count, const PF_Pixel16 *src, PF_Pixel8 *dst)
{
	for (int32_t i = 0; i < count; ++i)
		dst[i] = PFp_Pixel16To8(src[i]);
}
