/*
 * Copies between bitmap handles by wrapping each one as a PF_LayerDef with PF_MakeBMIntoPF and
 * handing both worlds to a copy routine. The public entry points differ only in which routine they
 * pass. The choices are the draft copy from the PFp_Std() table, the static draft copy, or the
 * high-quality straight or premultiplied copy from the table. PF_WorldCopy_HQ takes the straight
 * one.
 */
#include "PF_World.h"

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Std.h"

namespace {

/* Wraps both bitmaps as worlds and copies with copy. */
ErrCode CopyBitmaps(PFp_CopyBitsFunc copy, PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                    const M_Rect *dstRect, BM_WorldH dst)
{
	PF_LayerDef srcWorld;
	PF_LayerDef dstWorld;
	if (ErrCode err = PF_MakeBMIntoPF(src, nullptr, &srcWorld))
		return err;
	// If either bitmap fails to convert, the call returns before the copy runs, so the destination
	// is left untouched.
	if (ErrCode err = PF_MakeBMIntoPF(dst, nullptr, &dstWorld))
		return err;
	return copy(ref, srcRect, &srcWorld, dstRect, &dstWorld);
}

} // namespace

ErrCode PF_WorldCopy(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src, const M_Rect *dstRect,
                     BM_WorldH dst)
{
	return CopyBitmaps(PFp_Std().copy_bits_draft, ref, srcRect, src, dstRect, dst);
}

ErrCode PF_WorldCopy_Static(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                            const M_Rect *dstRect, BM_WorldH dst)
{
	// Binds the static draft copy directly, so replacing the table entry does not change what this
	// call does.
	return CopyBitmaps(PF_CopyBits_Draft_Static, ref, srcRect, src, dstRect, dst);
}

ErrCode PF_WorldCopy_HQ(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                        const M_Rect *dstRect, BM_WorldH dst)
{
	return CopyBitmaps(PFp_Std().copy_bits_hq_straight, ref, srcRect, src, dstRect, dst);
}

ErrCode PF_WorldCopy_HQ_Straight(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                                 const M_Rect *dstRect, BM_WorldH dst)
{
	return CopyBitmaps(PFp_Std().copy_bits_hq_straight, ref, srcRect, src, dstRect, dst);
}

ErrCode PF_WorldCopy_HQ_Premul(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                               const M_Rect *dstRect, BM_WorldH dst)
{
	return CopyBitmaps(PFp_Std().copy_bits_hq_premul, ref, srcRect, src, dstRect, dst);
}
