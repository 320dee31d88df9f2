/*
 * Converts runs of raw 4-byte pixels, in ARGB or BGRA byte order, between straight colour and
 * colour premultiplied against black. It also re-mattes premultiplied BGRA onto another colour.
 * RawRun checks the count, the destination and the tables, then hands the run to PFp_PremulBytes
 * or PFp_UnpremulBytes with the byte order.
 */
#include "PF_World.h"

#include <algorithm>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Kernels.h"

namespace {

using RunKernel = void (*)(PFp_ByteOrder, int32_t, const uint8_t *, uint8_t *);

ErrCode RawRun(RunKernel kernel, PFp_ByteOrder order, int32_t count, const uint8_t *src,
               uint8_t *dst)
{
	// A count of 0 passes and converts nothing. A null src is allowed, and the kernels then work
	// on dst in place.
	if (count < 0 || dst == nullptr)
		return PFp_BadParam(PFp_SiteMatte, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckTables(PFp_SiteMatte))
		return err;
	kernel(order, count, src, dst);
	return VT_ErrNone;
}

/* Adds the matte's share (1 - alpha) of each colour to a pixel premultiplied against black. */
void RematteBGRA(int32_t count, const uint8_t *src, uint8_t *dst, const PF_Pixel8 &matte)
{
	const PFp_ByteOrder o = PFp_OrderBGRA;
	for (int32_t i = 0; i < count; ++i) {
		const uint8_t *in = src + 4 * i;
		uint8_t *out = dst + 4 * i;
		// Takes the fcm row for 255 − alpha, the table PFp_PremulBytes uses to scale colour by
		// alpha. Here it scales the matte colour by the uncovered share.
		const uint8_t *share = PFp_G_fcm_table + (PF_MAX_CHAN8 - in[o.alpha]) * 256;
		const uint8_t alpha = in[o.alpha];
		// Each channel sum is capped at 255.
		out[o.red] = static_cast<uint8_t>(std::min(in[o.red] + share[matte.red], PF_MAX_CHAN8));
		out[o.green] =
			static_cast<uint8_t>(std::min(in[o.green] + share[matte.green], PF_MAX_CHAN8));
		out[o.blue] = static_cast<uint8_t>(std::min(in[o.blue] + share[matte.blue], PF_MAX_CHAN8));
		out[o.alpha] = alpha;
	}
}

} // namespace

ErrCode PF_BlackMatteARGB(int32_t count, const uint8_t *src, uint8_t *dst)
{
	return RawRun(PFp_PremulBytes, PFp_OrderARGB, count, src, dst);
}

ErrCode PF_DeBlackMatteARGB(int32_t count, const uint8_t *src, uint8_t *dst)
{
	return RawRun(PFp_UnpremulBytes, PFp_OrderARGB, count, src, dst);
}

ErrCode PF_BlackMatteBGRA(int32_t count, const uint8_t *src, uint8_t *dst)
{
	return RawRun(PFp_PremulBytes, PFp_OrderBGRA, count, src, dst);
}

ErrCode PF_DeBlackMatteBGRA(int32_t count, const uint8_t *src, uint8_t *dst)
{
	return RawRun(PFp_UnpremulBytes, PFp_OrderBGRA, count, src, dst);
}

ErrCode PF_MatteBlackToMatteColorBGRA(int32_t count, const uint8_t *src, uint8_t *dst,
                                      const PF_Pixel8 *matte)
{
	if (count < 0 || dst == nullptr || matte == nullptr)
		return PFp_BadParam(PFp_SiteMatte, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckTables(PFp_SiteMatte))
		return err;
	// A null src re-mattes dst in place.
	RematteBGRA(count, src ? src : dst, dst, *matte);
	return VT_ErrNone;
}
