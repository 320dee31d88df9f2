/*
 * PFp_BlurFuncs.h -- the std function table slots of blur and convolution (PF_Blur*.cpp,
 * PF_Gauss*.cpp), and what those sources share.
 */
#ifndef PFP_BLURFUNCS_H
#define PFP_BLURFUNCS_H

#include "PF.h"
#include "PF_Blur.h"

typedef ErrCode (*PFp_GaussianKernelFunc)(PF_ProgPtr ref, double radius, int32_t flags, double multiplier,
                                          int32_t *width, int32_t *kernel);
typedef ErrCode (*PFp_ConvolveFunc)(const M_Rect *area, const PF_LayerDef *src, PF_ProgPtr ref,
                                    int32_t flags, int32_t kernel_size, const int32_t *a_kernel,
                                    const int32_t *r_kernel, const int32_t *g_kernel,
                                    const int32_t *b_kernel, PF_LayerDef *dst);
/* The fast blur itself, without the begin/end bracket; premul selects the premultiplied form. */
typedef ErrCode (*PFp_FastBlurFunc)(PF_ProgPtr ref, PF_LayerDef *world, double radius, int32_t flags,
                                    int32_t premul);
typedef ErrCode (*PFp_UnoScanFunc)(int32_t direction, uint8_t *pixels, int32_t width, int32_t height,
                                   int32_t line, int32_t start, int32_t end, M_Fixed radius);

/* Slots of the std function table that belong to this topic: one routine pointer per operation
 * that the exported wrappers call through. */
struct PFp_BlurFuncs {
	PFp_GaussianKernelFunc gaussian_kernel;
	PFp_ConvolveFunc convolve;
	PFp_FastBlurFunc fast_blur;
	PFp_UnoScanFunc box_blur_uno_scan;
	PFp_UnoScanFunc gblur_uno_scan;
};

/* Fills the slots with the engine's own routines (called once by PF birth). */
void PFp_FillBlurFuncs(PFp_BlurFuncs *funcs);

/* The bodies, one source each. */
ErrCode PFp_GaussianKernel_S(PF_ProgPtr ref, double radius, int32_t flags, double multiplier,
                             int32_t *width, int32_t *kernel);
ErrCode PFp_Convolve_S(const M_Rect *area, const PF_LayerDef *src, PF_ProgPtr ref, int32_t flags,
                       int32_t kernel_size, const int32_t *a_kernel, const int32_t *r_kernel,
                       const int32_t *g_kernel, const int32_t *b_kernel, PF_LayerDef *dst);
ErrCode PFp_FastBlur_S(PF_ProgPtr ref, PF_LayerDef *world, double radius, int32_t flags, int32_t premul);
ErrCode PFp_BoxBlurUnoScan_S(int32_t direction, uint8_t *pixels, int32_t width, int32_t height,
                             int32_t line, int32_t start, int32_t end, M_Fixed radius);
ErrCode PFp_GBlurUnoScan_S(int32_t direction, uint8_t *pixels, int32_t width, int32_t height,
                           int32_t line, int32_t start, int32_t end, M_Fixed radius);

/* Report sites of blur and convolution. */
enum {
	PFp_SiteGaussianKernel = 500,
	PFp_SiteConvolve,
	PFp_SiteFastBlur,
	PFp_SiteUnoScan
};

/* A scratch block of the blurs ("memory for blurring"), freed with the object. */
class PFp_BlurScratch {
public:
	PFp_BlurScratch() = default;
	~PFp_BlurScratch();
	PFp_BlurScratch(const PFp_BlurScratch &) = delete;
	PFp_BlurScratch &operator=(const PFp_BlurScratch &) = delete;

	/* Allocates count elements of T; a failure is reported at site and answers 4. */
	template <typename T>
	ErrCode Allocate(uint64_t count, int32_t site, T **block)
	{
		ErrCode err = AllocateBytes(count * sizeof(T), site);
		*block = reinterpret_cast<T *>(bytes_);
		return err;
	}

private:
	ErrCode AllocateBytes(uint64_t size, int32_t site);

	char *bytes_ = nullptr;
};

#endif
