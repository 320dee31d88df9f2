/*
 * BEE_LayerCheck.cpp -- the check every layer operation starts with.
 */
#include "BEE/indep/BEEp_Layer.h"

#include "EMUL.h"

bool BEEp_IsLayer(BEE_LayerH layer)
{
	Handle h = reinterpret_cast<Handle>(layer);
	// Each test guards the next: the handle must be non-null and valid, and its block must exist
	// and hold a full BEE_Layer before the magic is read.
	return h && EMUL_IsValidHandle(h) && *h && GetHandleSize(h) >= (Size)sizeof(BEE_Layer) &&
	       (**layer).magic == BEE_LAYER_MAGIC;
}

ErrCode BEEp_CheckLayer(BEE_LayerH layer, int32_t site)
{
	if (BEEp_IsLayer(layer))
		return VT_ErrNone;
	// A failed check is reported as fatal damage.
	Up_ReportErrString(BEEp_Loc(site), U_SevFatal, BEEp_Str(BEEp_StrDamagedLayer));
	return VT_ErrInternalDamaged;
}
