/*
 * Owns the byte buffer of blur scratch space, freed when the object is destroyed, and fills the
 * blur slots of the standard function table with the software routines.
 */
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_BlurFuncs.h"
#include "U.h"

PFp_BlurScratch::~PFp_BlurScratch()
{
	if (bytes_ != nullptr)
		U_FreePtr(bytes_);
}

ErrCode PFp_BlurScratch::AllocateBytes(uint64_t size, int32_t site)
{
	// A zero size asks for one byte, so a success always leaves a non-null buffer. The 64-bit size
	// goes in as low and high 32-bit halves.
	if (size == 0)
		size = 1;
	bytes_ = U_AllocatePtr(VT_LOC(VT_PkgPF, site), PFp_Str(PFp_StrMemBlurring), static_cast<uint32_t>(size),
	                       static_cast<uint32_t>(size >> 32));
	return bytes_ != nullptr ? VT_ErrNone : VT_ErrOutOfMemory;
}

void PFp_FillBlurFuncs(PFp_BlurFuncs *f)
{
	f->gaussian_kernel = PFp_GaussianKernel_S;
	f->convolve = PFp_Convolve_S;
	f->fast_blur = PFp_FastBlur_S;
	f->box_blur_uno_scan = PFp_BoxBlurUnoScan_S;
	f->gblur_uno_scan = PFp_GBlurUnoScan_S;
}
