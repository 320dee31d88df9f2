/*
 * Builds the default row kernels for every transfer mode at both depths, together with the
 * package's random generator. Each mode gets GenericRow around its pixel kernel, except Dissolve,
 * which gets DissolveRow. PF_Rand and DissolveRow step the same generator.
 */
#include "PF/indep/PFp_XferFuncs.h"
#include "PF/indep/PFp_XferPixel.h"

#include <utility>

using pfxfer::Depth16;
using pfxfer::Depth8;
using pfxfer::PixelKernel;

namespace {

uint32_t NextRand(uint32_t x)
{
	uint32_t next = 48271u * (x % 44488u) + 3399u * (x / 44488u);
	// A zero result is replaced, so NextRand never returns 0; for example, NextRand(0) gives
	// 0x7FFFFFFF.
	return next == 0 ? 0x7FFFFFFFu : next;
}

int32_t RandResult(uint32_t x)
{
	// Takes bits 7 to 21 of the state, a value from 0 to 32767.
	return (static_cast<int32_t>(x) >> 7) & 0x7FFF;
}

/* Each pixel's source alpha scaled by the opacity and the mask, then the mode's kernel. */
template <class D, PixelKernel<D> Kernel>
void GenericRow(const PF_TransferDesc *desc, int32_t count, const typename D::Pixel *src,
                const typename D::Pixel *mask, typename D::Pixel *dst)
{
	const int32_t opacity = D::Opacity(desc->opacity);
	// Full opacity with no mask needs no alpha scaling, so pixels go straight to the kernel.
	if (opacity == D::M && mask == nullptr) {
		for (int32_t i = 0; i < count; ++i)
			Kernel(&src[i], &dst[i]);
		return;
	}
	for (int32_t i = 0; i < count; ++i) {
		typename D::Pixel s = src[i];
		int32_t a = D::Mul(s.alpha, opacity);
		if (mask != nullptr)
			a = D::Mul(mask[i].alpha, a);
		s.alpha = static_cast<typename D::Chan>(a);
		Kernel(&s, &dst[i]);
	}
}

/* A pixel shows when its scaled alpha reaches a random draw: low byte of the generator for 8-bit
 * rows, its whole 15-bit result for 16-bit rows. The state advances by one after every pixel. */
template <class D>
void DissolveRow(const PF_TransferDesc *desc, int32_t count, const typename D::Pixel *src,
                 const typename D::Pixel *mask, typename D::Pixel *dst)
{
	using Chan = typename D::Chan;
	const int32_t opacity = D::Opacity(desc->opacity);
	uint32_t state = desc->seed;
	for (int32_t i = 0; i < count; ++i, ++state) {
		int32_t a = D::Mul(src[i].alpha, opacity);
		if (mask != nullptr)
			a = D::Mul(mask[i].alpha, a);
		// A fully transparent pixel leaves dst as it is and uses no draw, but the state still
		// moves on.
		if (a == 0)
			continue;
		// A pixel whose a reaches D::M shows without a draw; otherwise it shows when the draw does
		// not exceed a, so with 8-bit a = 128, draws of 0 to 128 show it.
		if (a < D::M) {
			state = NextRand(state);
			int32_t r = RandResult(state);
			if constexpr (D::M == 255)
				r &= 0xFF;
			if (r > a)
				continue;
		}
		// With dissolve_keep_alpha, dst keeps its own alpha; otherwise the pixel becomes fully
		// opaque.
		Chan alpha = desc->dissolve_keep_alpha ? dst[i].alpha : static_cast<Chan>(D::M);
		dst[i] = src[i];
		dst[i].alpha = alpha;
	}
}

template <class D>
using RowKernel = void (*)(const PF_TransferDesc *, int32_t, const typename D::Pixel *,
                           const typename D::Pixel *, typename D::Pixel *);

template <class D, std::size_t... I>
void FillRows(RowKernel<D> *rows, std::index_sequence<I...>)
{
	((rows[I] = &GenericRow<D, pfxfer::kPixelKernels<D>[I]>), ...);
	// This assignment replaces the entry the fold wrote for Dissolve, so it must stay after the
	// fold.
	rows[PF_XferMode_Dissolve] = &DissolveRow<D>;
}

} // namespace

ErrCode PF_Rand(uint32_t *state, int32_t *result)
{
	// The result is zeroed first, so a failure answers 0.
	if (result != nullptr)
		*result = 0;
	if (state == nullptr || result == nullptr)
		return PFp_BadParam(PFp_SiteXferRand, VT_ErrBadParam);
	*state = NextRand(*state);
	*result = RandResult(*state);
	return VT_ErrNone;
}

void PFp_FillGenericXferRows(PFp_XferFuncs *funcs)
{
	// Each table gets one entry for every mode number below PF_XferMode_Count.
	FillRows<Depth8>(funcs->rows8, std::make_index_sequence<PF_XferMode_Count>());
	FillRows<Depth16>(funcs->rows16, std::make_index_sequence<PF_XferMode_Count>());
}
