/*
 * Transfer-mode services: flags per mode, row-kernel lookup, descriptor completion and one-row
 * blends. Each public PF_ call goes through PFp_Std().xfer, whose defaults are the _S functions
 * installed by PFp_FillXferDescFuncs. Each _S function checks its pointers and the mode with
 * PFp_CheckXferMode before indexing rows8 or rows16 by mode, and the row blends also need the
 * premultiply tables that PF_Birth sets up. BlendDescFuncPlus alone wraps the kernel in
 * unpremultiply and premultiply steps, and does so only when the descriptor's premul_rows is zero.
 */
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Std.h"
#include "PF/indep/PFp_XferFuncs.h"
#include "U.h"

#include <cstring>

namespace {

// These flags also set premul_rows in GetTransferDescPlus_S, so changing a mode's entry here
// changes whether BlendDescFuncPlus_S unpremultiplies rows for that mode.
uint32_t ModeFlags(const PF_TransferDesc &desc)
{
	switch (desc.mode) {
	case PF_XferMode_Copy:
		return PF_XferFlag_PremulRows;
	case PF_XferMode_Dissolve:
		return uint32_t{PF_XferFlag_Random} | (desc.dissolve_keep_alpha ? 0u : uint32_t{PF_XferFlag_PremulRows});
	case PF_XferMode_StencilAlpha:
	case PF_XferMode_StencilLuma:
		return PF_XferFlag_ClearsOutside | PF_XferFlag_AlphaOnly;
	case PF_XferMode_SilhouetteAlpha:
	case PF_XferMode_SilhouetteLuma:
		return PF_XferFlag_AlphaOnly;
	default:
		return 0;
	}
}

ErrCode GetTransferFunc_S(const PF_TransferDesc *desc, PF_XferRowFunc8 *func)
{
	// The output is nulled first so a failed lookup never leaves an earlier kernel in place.
	if (func != nullptr)
		*func = nullptr;
	if (desc == nullptr || func == nullptr)
		return PFp_BadParam(PFp_SiteXferGetFunc, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckXferMode(desc, PFp_SiteXferGetFunc))
		return err;
	*func = PFp_Std().xfer.rows8[desc->mode];
	return VT_ErrNone;
}

ErrCode GetTransferFunc16_S(const PF_TransferDesc *desc, PF_XferRowFunc16 *func)
{
	if (func != nullptr)
		*func = nullptr;
	if (desc == nullptr || func == nullptr)
		return PFp_BadParam(PFp_SiteXferGetFunc, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckXferMode(desc, PFp_SiteXferGetFunc))
		return err;
	*func = PFp_Std().xfer.rows16[desc->mode];
	return VT_ErrNone;
}

ErrCode FillDesc(const PF_TransferDesc *desc, PF_TransferDesc *out, bool plus)
{
	if (desc == nullptr || out == nullptr)
		return PFp_BadParam(PFp_SiteXferGetDesc, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckXferMode(desc, PFp_SiteXferGetDesc))
		return err;
	// The descriptor is completed in a copy before being stored, so out may be the same object as
	// desc.
	PF_TransferDesc filled = *desc;
	const PFp_StdFuncs &std = PFp_Std();
	// The std premultiply converters replace whatever the caller had in these fields.
	filled.premul8 = std.premul_row8;
	filled.unpremul8 = std.unpremul_row8;
	filled.premul16 = std.premul_row16;
	filled.unpremul16 = std.unpremul_row16;
	// Only the Plus form sets premul_rows: 1 for Copy, and for Dissolve without
	// dissolve_keep_alpha; 0 for every other mode.
	if (plus)
		filled.premul_rows = (ModeFlags(filled) & PF_XferFlag_PremulRows) ? 1 : 0;
	*out = filled;
	return VT_ErrNone;
}

ErrCode GetTransferDesc_S(const PF_TransferDesc *desc, PF_TransferDesc *out)
{
	return FillDesc(desc, out, false);
}

ErrCode GetTransferDescPlus_S(const PF_TransferDesc *desc, PF_TransferDesc *out)
{
	return FillDesc(desc, out, true);
}

ErrCode GetTransferFlags_S(const PF_TransferDesc *desc, uint32_t *flags)
{
	if (flags != nullptr)
		*flags = 0;
	if (desc == nullptr || flags == nullptr)
		return PFp_BadParam(PFp_SiteXferFlags, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckXferMode(desc, PFp_SiteXferFlags))
		return err;
	*flags = ModeFlags(*desc);
	return VT_ErrNone;
}

ErrCode CheckRowArgs(const PF_TransferDesc *desc, int32_t count, const void *src, const void *dst,
                     int32_t site)
{
	// A count of 0 passes, and the mask alone may be null.
	if (desc == nullptr || src == nullptr || dst == nullptr || count < 0)
		return PFp_BadParam(site, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckXferMode(desc, site))
		return err;
	// Blending needs the tables set up by PF_Birth; without them this reports and answers
	// VT_ErrDeath.
	return PFp_CheckTables(site);
}

ErrCode BlendDescFunc_S(const PF_TransferDesc *desc, int32_t count, const PF_Pixel8 *src,
                        const PF_Pixel8 *mask, PF_Pixel8 *dst)
{
	if (ErrCode err = CheckRowArgs(desc, count, src, dst, PFp_SiteXferBlendDesc))
		return err;
	PFp_Std().xfer.rows8[desc->mode](desc, count, src, mask, dst);
	return VT_ErrNone;
}

/* Blends premultiplied rows through a straight kernel: both rows are unpremultiplied into scratch,
 * blended there, and only the pixels the blend changed are premultiplied back into dst, so the
 * others keep their exact values. */
ErrCode BlendDescFuncPlus_S(const PF_TransferDesc *desc, int32_t count, const PF_Pixel8 *src,
                            const PF_Pixel8 *mask, PF_Pixel8 *dst)
{
	if (ErrCode err = CheckRowArgs(desc, count, src, dst, PFp_SiteXferBlendDescPlus))
		return err;
	PF_XferRowFunc8 row = PFp_Std().xfer.rows8[desc->mode];
	// With premul_rows set, the kernel takes the rows as they are; with count 0 there is nothing
	// to blend, so no scratch is allocated.
	if (desc->premul_rows || count == 0) {
		row(desc, count, src, mask, dst);
		return VT_ErrNone;
	}
	const PFp_StdFuncs &std = PFp_Std();
	// The descriptor's own converters take precedence, and the std ones are used where it leaves
	// them null.
	PF_PremulRow8Func premul = desc->premul8 ? desc->premul8 : std.premul_row8;
	PF_PremulRow8Func unpremul = desc->unpremul8 ? desc->unpremul8 : std.unpremul_row8;
	// Three rows of count pixels: straight source, dst before the blend and dst after it. The size
	// is computed in 64 bits so it cannot overflow, and is passed as two 32-bit halves.
	uint64_t bytes = static_cast<uint64_t>(count) * 3u * sizeof(PF_Pixel8);
	Ptr scratch = U_AllocatePtr(VT_LOC(VT_PkgPF, PFp_SiteXferBlendDescPlus), PFp_Str(PFp_StrBlendScratch),
	                            static_cast<uint32_t>(bytes), static_cast<uint32_t>(bytes >> 32));
	if (scratch == nullptr)
		return VT_ErrOutOfMemory;
	PF_Pixel8 *srcStraight = reinterpret_cast<PF_Pixel8 *>(scratch);
	PF_Pixel8 *before = srcStraight + count;
	PF_Pixel8 *after = before + count;
	unpremul(count, src, srcStraight);
	unpremul(count, dst, before);
	// after starts as a copy of before, so pixels the kernel leaves untouched compare equal below.
	std::memcpy(after, before, static_cast<size_t>(count) * sizeof(PF_Pixel8));
	row(desc, count, srcStraight, mask, after);
	// Pixels are compared bytewise, so a kernel that rewrites identical values counts as no
	// change.
	for (int32_t i = 0; i < count; ++i)
		if (std::memcmp(&after[i], &before[i], sizeof(PF_Pixel8)) != 0)
			premul(1, &after[i], &dst[i]);
	U_FreePtr(scratch);
	return VT_ErrNone;
}

ErrCode BlendDescUnivFunc_S(const PF_TransferDesc *desc, int32_t deep, int32_t count,
                            const void *src, const void *mask, void *dst)
{
	if (ErrCode err = CheckRowArgs(desc, count, src, dst, PFp_SiteXferBlendDescUniv))
		return err;
	const PFp_XferFuncs &xfer = PFp_Std().xfer;
	// A nonzero deep selects the 16-bit kernel and reads the untyped buffers as 16-bit pixels, so
	// the caller's buffers must match that choice.
	if (deep)
		xfer.rows16[desc->mode](desc, count, static_cast<const PF_Pixel16 *>(src),
		                        static_cast<const PF_Pixel16 *>(mask), static_cast<PF_Pixel16 *>(dst));
	else
		xfer.rows8[desc->mode](desc, count, static_cast<const PF_Pixel8 *>(src),
		                       static_cast<const PF_Pixel8 *>(mask), static_cast<PF_Pixel8 *>(dst));
	return VT_ErrNone;
}

} // namespace

// desc must not be null, since each caller checks it first. A mode at or past PF_XferMode_Count
// reports an unimplemented transfer mode and answers VT_ErrUnimplemented.
ErrCode PFp_CheckXferMode(const PF_TransferDesc *desc, int32_t site)
{
	if (desc->mode < PF_XferMode_Count)
		return VT_ErrNone;
	return PFp_Report(site, VT_ErrUnimplemented, PFp_StrUnimplementedXfer);
}

// Installs the default _S services; the public PF_ calls read them back from PFp_Std().xfer.
void PFp_FillXferDescFuncs(PFp_XferFuncs *funcs)
{
	funcs->get_transfer_func = GetTransferFunc_S;
	funcs->get_transfer_func16 = GetTransferFunc16_S;
	funcs->get_transfer_desc = GetTransferDesc_S;
	funcs->get_transfer_desc_plus = GetTransferDescPlus_S;
	funcs->get_transfer_flags = GetTransferFlags_S;
	funcs->blend_desc_func = BlendDescFunc_S;
	funcs->blend_desc_func_plus = BlendDescFuncPlus_S;
	funcs->blend_desc_univ_func = BlendDescUnivFunc_S;
}

// Fills the whole transfer table. rows8 and rows16 must be set before any transfer runs, because
// every _S function indexes them by mode.
void PFp_FillXferFuncs(PFp_XferFuncs *funcs)
{
	PFp_FillGenericXferRows(funcs);
	PFp_FillXferDescFuncs(funcs);
	funcs->transfer_rect = PF_TransferRect_S;
	PFp_FillBlendFuncs(funcs);
	PFp_FillCompositeFuncs(funcs);
}

// Each public entry forwards to the installed table, so a replacement installed there answers
// instead of the _S default.
ErrCode PF_GetTransferFunc(const PF_TransferDesc *desc, PF_XferRowFunc8 *func)
{
	return PFp_Std().xfer.get_transfer_func(desc, func);
}

ErrCode PF_GetTransferFunc16(const PF_TransferDesc *desc, PF_XferRowFunc16 *func)
{
	return PFp_Std().xfer.get_transfer_func16(desc, func);
}

ErrCode PF_GetTransferDesc(const PF_TransferDesc *desc, PF_TransferDesc *out)
{
	return PFp_Std().xfer.get_transfer_desc(desc, out);
}

ErrCode PF_GetTransferDescPlus(const PF_TransferDesc *desc, PF_TransferDesc *out)
{
	return PFp_Std().xfer.get_transfer_desc_plus(desc, out);
}

ErrCode PF_GetTransferFlags(const PF_TransferDesc *desc, uint32_t *flags)
{
	return PFp_Std().xfer.get_transfer_flags(desc, flags);
}

ErrCode PF_BlendDescFunc(const PF_TransferDesc *desc, int32_t count, const PF_Pixel8 *src,
                         const PF_Pixel8 *mask, PF_Pixel8 *dst)
{
	return PFp_Std().xfer.blend_desc_func(desc, count, src, mask, dst);
}

ErrCode PF_BlendDescFuncPlus(const PF_TransferDesc *desc, int32_t count, const PF_Pixel8 *src,
                             const PF_Pixel8 *mask, PF_Pixel8 *dst)
{
	return PFp_Std().xfer.blend_desc_func_plus(desc, count, src, mask, dst);
}

ErrCode PF_BlendDescUnivFunc(const PF_TransferDesc *desc, int32_t deep, int32_t count,
                             const void *src, const void *mask, void *dst)
{
	return PFp_Std().xfer.blend_desc_univ_func(desc, deep, count, src, mask, dst);
}
