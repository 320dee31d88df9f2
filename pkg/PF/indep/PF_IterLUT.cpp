/*
 * Applies four 8-bit lookup tables, one each for alpha, red, green and blue, over a region of a
 * world. PFp_IterateLUT_S plans the region with PFp_PlanIteration and copies the tables into
 * Tables, using an identity row for any table left null. It then walks the pixels through
 * PFp_IteratePixels, with Map8 for 8-bit worlds or Map16, which interpolates the same tables, for
 * 16-bit ones.
 */
#include "PF_Iterate.h"

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_IterFuncs.h"

namespace {

/* The four tables, each either given or the identity. */
struct Tables {
	uint8_t channel[4][256];
};

Tables MakeTables(const uint8_t *a, const uint8_t *r, const uint8_t *g, const uint8_t *b)
{
	Tables t;
	const uint8_t *given[4] = {a, r, g, b};
	for (int c = 0; c < 4; ++c) {
		// Each table that is given must hold 256 entries.
		for (int v = 0; v < 256; ++v)
			t.channel[c][v] = given[c] != nullptr ? given[c][v] : static_cast<uint8_t>(v);
	}
	return t;
}

inline uint8_t Map8(const uint8_t *table, uint8_t v)
{
	return table[v];
}

/* A deep channel through an 8-bit table: the position v * 255 / 32768 between two entries, the
 * entries interpolated and brought back to 0..32768 (identity stays exact). */
inline uint16_t Map16(const uint8_t *table, uint16_t v)
{
	const uint32_t clamped = v > PF_MAX_CHAN16 ? PF_MAX_CHAN16 : v;
	const uint32_t position = clamped * 255;
	// For example, v = 16384 gives position 4177920, index 127 and fraction 16384, which is
	// halfway between entries 127 and 128.
	const uint32_t index = position >> 15, fraction = position & 0x7FFF;
	// At v = 32768 the index is 255 with fraction 0, so entry 256 is never read.
	const uint32_t next = index < 255 ? table[index + 1] : table[index];
	const uint32_t mixed = table[index] * (0x8000 - fraction) + next * fraction; /* 8-bit value << 15 */
	// With the identity table, the example mixes to 255 × 16384, and (4177920 + 127) / 255 gives
	// back 16384.
	return static_cast<uint16_t>((mixed + 127) / 255);
}

template <typename P, typename Map>
ErrCode MapPixels(const PFp_IterPlan &plan, const Tables &t, Map map)
{
	return PFp_IteratePixels<P>(plan, [&](int32_t, int32_t, P *in, P *out) {
		out->alpha = map(t.channel[0], in->alpha);
		out->red = map(t.channel[1], in->red);
		out->green = map(t.channel[2], in->green);
		out->blue = map(t.channel[3], in->blue);
		return VT_ErrNone;
	});
}

} // namespace

ErrCode PFp_IterateLUT_S(const PF_InData *in_data, int32_t progress_base, int32_t progress_final,
                         const PF_LayerDef *src, const M_Rect *area, const uint8_t *a_lut,
                         const uint8_t *r_lut, const uint8_t *g_lut, const uint8_t *b_lut, PF_LayerDef *dst)
{
	PFp_IterPlan plan{};
	plan.in_data = in_data;
	plan.progress_base = progress_base;
	plan.progress_final = progress_final;
	if (ErrCode err = PFp_PlanIteration(src, area, dst, true, PFp_SiteIterateLUT, &plan))
		return err;
	const Tables tables = MakeTables(a_lut, r_lut, g_lut, b_lut);
	// The depth is taken from dst; planning has already rejected a source of a different depth.
	if (PFp_IsDeep(*dst))
		return MapPixels<PF_Pixel16>(plan, tables, Map16);
	return MapPixels<PF_Pixel8>(plan, tables, Map8);
}
