/*
 * The layer transform: checks its arguments, inverts the matrices, finds the destination rectangle
 * the source covers, and for each row of it picks and runs the kernels (row sampler, averaging,
 * opacity and matte weights, the mode's row routine).
 */
#include "PF_Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Std.h"
#include "PF/indep/PFp_TransformFuncs.h"
#include "PF/indep/PFp_XferFuncs.h"
#include "U.h"

namespace {

constexpr uint32_t kRowSeedStep = 12281;
/* A divisor at or below this puts the point at or behind the eye (as the row samplers judge). */
constexpr double kMinDivisor = 1e-9;

/* One matrix turned around: destination pixel (x, y) reads the source at (x, y, 1) x back. */
struct BackMap {
	double back[3][3]; /* aligned copy: the matrix record itself is packed */
	bool affine;   /* no projective column: w is 1 */
	bool drawn;    /* false for a singular matrix, which reaches nothing */
};

struct Job {
	const PF_LayerDef *src;
	PF_LayerDef *dst;
	const PF_LayerDef *matte;
	uint32_t matteFlags;
	int32_t opacity;        /* at the destination's depth */
	PF_TransferDesc desc;   /* mode and seed; opacity full, since it is folded into the samples */
	bool preserve;
	bool clearOutside;      /* stencil modes: unreached pixels become transparent black */
	PF_BatchFunc batch;
	int32_t numMaps;
	BackMap maps[PF_TRANSFORM_MAX_MATRICES];
	M_LRect covered;        /* destination pixels that may be reached (clipped to dst) */
};

/* ---- arguments ------------------------------------------------------------------------------- */

bool Finite(const M_Matrix3 &m)
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			if (!std::isfinite(m.mat[r][c]))
				return false;
	return true;
}

ErrCode CheckArgs(const PF_LayerDef *src, const PF_LayerDef *dst, int32_t numMatrices,
                  const M_Matrix3 *matrices, uint16_t opacity15, const PF_CompositeMode *mode,
                  const PF_LayerDef *matte, uint32_t matteFlags)
{
	constexpr uint32_t knownFlags = PF_MatteFlag_Inverted | PF_MatteFlag_Luminance;
	if (matrices == nullptr || mode == nullptr || numMatrices < 1 || numMatrices > PF_TRANSFORM_MAX_MATRICES ||
	    opacity15 > PF_MAX_CHAN16 || (matteFlags & ~knownFlags) != 0)
		return PFp_BadParam(PFp_SiteTransform, VT_ErrBadParam);
	if (!std::all_of(matrices, matrices + numMatrices, Finite))
		return PFp_BadParam(PFp_SiteTransform, VT_ErrBadParam);
	if (ErrCode err = PFp_CheckWorld(src, PFp_SiteTransform, VT_ErrBadParam))
		return err;
	if (ErrCode err = PFp_CheckWorld(dst, PFp_SiteTransform, VT_ErrBadParam))
		return err;
	if (matte != nullptr)
		if (ErrCode err = PFp_CheckWorld(matte, PFp_SiteTransform, VT_ErrBadParam))
			return err;
	if (PFp_IsDeep(*src) != PFp_IsDeep(*dst))
		return PFp_Report(PFp_SiteTransform, VT_ErrBadParam, PFp_StrTransformDepth);
	PF_TransferDesc desc{};
	desc.mode = mode->xfer;
	if (ErrCode err = PFp_CheckXferMode(&desc, PFp_SiteTransform))
		return err;
	return PFp_CheckTables(PFp_SiteTransform);
}

/* ---- geometry -------------------------------------------------------------------------------- */

bool IsAffine(const M_Matrix3 &m)
{
	return m.mat[0][2] == 0.0 && m.mat[1][2] == 0.0 && m.mat[2][2] == 1.0;
}

BackMap MakeBackMap(const M_Matrix3 &m)
{
	BackMap map{};
	M_Matrix3 back;
	int32_t singular = 0;
	map.drawn = M_InverseMatrixQuiet(&m, &back, &singular) == VT_ErrNone && singular == 0;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			map.back[r][c] = back.mat[r][c];
	map.affine = IsAffine(m);
	return map;
}

struct Bounds {
	double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
	bool unbounded = false;
};

/* Adds the destination extent of the source's reach through m: the source positions beyond which
 * no sample reads a source pixel, -1 .. extent (bilinear) or -1/2 .. extent - 1/2 (nearest). */
void AddReach(const M_Matrix3 &m, const PF_LayerDef &src, bool best, Bounds *b)
{
	const double xs[2] = {best ? -1.0 : -0.5, best ? src.width : src.width - 0.5};
	const double ys[2] = {best ? -1.0 : -0.5, best ? src.height : src.height - 0.5};
	for (double x : xs) {
		for (double y : ys) {
			const double w = x * m.mat[0][2] + y * m.mat[1][2] + m.mat[2][2];
			if (!(w > kMinDivisor)) {
				b->unbounded = true;
				return;
			}
			const double u = (x * m.mat[0][0] + y * m.mat[1][0] + m.mat[2][0]) / w;
			const double v = (x * m.mat[0][1] + y * m.mat[1][1] + m.mat[2][1]) / w;
			if (!std::isfinite(u) || !std::isfinite(v)) {
				b->unbounded = true;
				return;
			}
			b->left = std::min(b->left, u);
			b->right = std::max(b->right, u);
			b->top = std::min(b->top, v);
			b->bottom = std::max(b->bottom, v);
		}
	}
}

/* Pixels from floor(lo) to floor(hi), clipped to 0..extent - 1, as a half-open range. */
void PixelRange(double lo, double hi, int32_t extent, int32_t *first, int32_t *end)
{
	*first = static_cast<int32_t>(std::clamp(std::floor(lo), 0.0, static_cast<double>(extent)));
	*end = static_cast<int32_t>(std::clamp(std::floor(hi) + 1.0, 0.0, static_cast<double>(extent)));
}

/* The destination rectangle the source may reach through any drawn matrix. The rows refine it:
 * each is blended only between its first and last reached pixel. */
M_LRect CoveredRect(const Job &job, const M_Matrix3 *matrices, bool best)
{
	Bounds b;
	for (int32_t k = 0; k < job.numMaps; ++k)
		if (job.maps[k].drawn)
			AddReach(matrices[k], *job.src, best, &b);
	M_LRect r{};
	if (b.unbounded) {
		r.right = job.dst->width;
		r.bottom = job.dst->height;
		return r;
	}
	if (b.left > b.right)
		return r;
	PixelRange(b.left, b.right, job.dst->width, &r.left, &r.right);
	PixelRange(b.top, b.bottom, job.dst->height, &r.top, &r.bottom);
	return r;
}

/* The source positions of destination row y from pixel x on. */
PF_BatchLine LineOf(const BackMap &map, int32_t x, int32_t y)
{
	const auto &m = map.back;
	PF_BatchLine line{};
	line.x = x * m[0][0] + y * m[1][0] + m[2][0];
	line.y = x * m[0][1] + y * m[1][1] + m[2][1];
	line.dx = m[0][0];
	line.dy = m[0][1];
	if (map.affine) {
		line.w = 1.0;
		line.dw = 0.0;
	} else {
		line.w = x * m[0][2] + y * m[1][2] + m[2][2];
		line.dw = m[0][2];
	}
	return line;
}

/* ---- scratch --------------------------------------------------------------------------------- */

struct FreePtr {
	void operator()(char *p) const { U_FreePtr(p); }
};

/* The rows one transform works in, carved from one block. */
template <typename P>
struct Scratch {
	std::unique_ptr<char, FreePtr> block;
	PFp_SampleSum *sums = nullptr;  /* several matrices */
	P *samples = nullptr;
	void *matte = nullptr;          /* a matte row at the matte's depth */
	P *saved = nullptr;             /* preserve_alpha */
};

template <typename P>
ErrCode AllocScratch(const Job &job, int32_t count, Scratch<P> *s)
{
	const uint64_t n = static_cast<uint64_t>(count);
	const uint64_t sumBytes = job.numMaps > 1 ? n * sizeof(PFp_SampleSum) : 0;
	const uint64_t matteBytes = job.matte != nullptr ? n * sizeof(PF_Pixel16) : 0;
	const uint64_t savedBytes = job.preserve ? n * sizeof(P) : 0;
	const uint64_t total = sumBytes + n * sizeof(P) + matteBytes + savedBytes;
	char *p = static_cast<char *>(U_AllocatePtr(VT_LOC(VT_PkgPF, PFp_SiteTransformScratch),
	                                           PFp_Str(PFp_StrBlendScratch), static_cast<uint32_t>(total),
	                                           static_cast<uint32_t>(total >> 32)));
	if (p == nullptr)
		return VT_ErrOutOfMemory;
	s->block.reset(p);
	s->sums = sumBytes ? reinterpret_cast<PFp_SampleSum *>(p) : nullptr;
	p += sumBytes;
	s->samples = reinterpret_cast<P *>(p);
	p += n * sizeof(P);
	s->matte = matteBytes ? p : nullptr;
	p += matteBytes;
	s->saved = savedBytes ? reinterpret_cast<P *>(p) : nullptr;
	return VT_ErrNone;
}

/* ---- rows ------------------------------------------------------------------------------------ */

template <typename P>
void ClearSpan(PF_LayerDef &world, int32_t y, int32_t left, int32_t right)
{
	if (right > left)
		std::memset(PFp_PixelAt<P>(world, left, y), 0, static_cast<size_t>(right - left) * sizeof(P));
}

/* Stencil modes: every destination pixel outside the covered rectangle is unreached. */
template <typename P>
void ClearOutsideCovered(PF_LayerDef &dst, const M_LRect &r)
{
	for (int32_t y = 0; y < dst.height; ++y) {
		if (y < r.top || y >= r.bottom) {
			ClearSpan<P>(dst, y, 0, dst.width);
		} else {
			ClearSpan<P>(dst, y, 0, r.left);
			ClearSpan<P>(dst, y, r.right, dst.width);
		}
	}
}

/* The samples of row y of the covered rectangle into s->samples; answers the reached pixels,
 * relative to the rectangle's left edge. With several matrices, the averaged samples. */
template <typename P>
PF_BatchSpan SampleRow(const Job &job, int32_t y, int32_t count, Scratch<P> *s)
{
	PF_BatchSpan span{0, 0};
	if (job.numMaps == 1) {
		if (job.maps[0].drawn) {
			const PF_BatchLine line = LineOf(job.maps[0], job.covered.left, y);
			job.batch(job.src, &line, count, s->samples, &span);
		}
		return span;
	}
	std::memset(s->sums, 0, static_cast<size_t>(count) * sizeof(PFp_SampleSum));
	for (int32_t k = 0; k < job.numMaps; ++k) {
		if (!job.maps[k].drawn)
			continue;
		const PF_BatchLine line = LineOf(job.maps[k], job.covered.left, y);
		PF_BatchSpan one;
		job.batch(job.src, &line, count, s->samples, &one);
		if (one.right <= one.left)
			continue;
		PFp_TransformAccumulateRow(one.right - one.left, s->samples + one.left, s->sums + one.left);
		span = span.right <= span.left ? one
		                               : PF_BatchSpan{std::min(span.left, one.left), std::max(span.right, one.right)};
	}
	if (span.right > span.left)
		PFp_TransformAverageRow(span.right - span.left, s->sums + span.left, job.numMaps,
		                        s->samples + span.left);
	return span;
}

/* The matte pixels under destination pixels left..right - 1 of row y, at the matte's depth,
 * transparent where the matte does not reach; then the samples weighed by them. */
template <typename P, typename PM>
void WeighByMatte(const Job &job, int32_t y, int32_t left, int32_t right, PM *matteRow, P *samples)
{
	const PF_LayerDef &matte = *job.matte;
	const int32_t count = right - left;
	std::memset(matteRow, 0, static_cast<size_t>(count) * sizeof(PM));
	if (y < matte.height) {
		const int32_t from = std::max(left, 0), to = std::min(right, matte.width);
		if (to > from)
			std::memcpy(matteRow + (from - left), PFp_PixelAt<const PM>(matte, from, y),
			            static_cast<size_t>(to - from) * sizeof(PM));
	}
	PFp_TransformMatteRow(count, matteRow, job.matteFlags, samples);
}

PF_XferRowFunc8 RowRoutine(const PF_Pixel8 *, uint32_t mode)
{
	return PFp_Std().xfer.rows8[mode];
}
PF_XferRowFunc16 RowRoutine(const PF_Pixel16 *, uint32_t mode)
{
	return PFp_Std().xfer.rows16[mode];
}

/* Blends reached pixels span of row y (relative to the covered rectangle) into dst. */
template <typename P>
void BlendRow(const Job &job, int32_t y, PF_BatchSpan span, uint32_t seed, Scratch<P> *s)
{
	const int32_t left = job.covered.left + span.left, right = job.covered.left + span.right;
	const int32_t count = right - left;
	P *samples = s->samples + span.left;
	PFp_TransformOpacityRow(count, job.opacity, samples);
	if (job.matte != nullptr) {
		if (PFp_IsDeep(*job.matte))
			WeighByMatte(job, y, left, right, static_cast<PF_Pixel16 *>(s->matte), samples);
		else
			WeighByMatte(job, y, left, right, static_cast<PF_Pixel8 *>(s->matte), samples);
	}
	P *dst = PFp_PixelAt<P>(*job.dst, left, y);
	if (job.preserve)
		PFp_TransformOpaqueRow(count, dst, s->saved);
	PF_TransferDesc desc = job.desc;
	desc.seed = seed + static_cast<uint32_t>(left);
	RowRoutine(samples, job.desc.mode)(&desc, count, samples, nullptr, dst);
	if (job.preserve)
		PFp_TransformRestoreAlphaRow(count, s->saved, dst);
}

template <typename P>
ErrCode Run(const Job &job)
{
	const M_LRect &r = job.covered;
	if (job.clearOutside)
		ClearOutsideCovered<P>(*job.dst, r);
	if (PFp_IsEmpty(r))
		return VT_ErrNone;
	const int32_t count = r.right - r.left;
	Scratch<P> s;
	if (ErrCode err = AllocScratch(job, count, &s))
		return err;
	/* Dissolve: row y's state is the seed plus 12281 times the sum of the row indices above it. */
	const uint64_t top = static_cast<uint64_t>(r.top);
	const uint64_t rowsAbove = top == 0 ? 0 : top * (top - 1) / 2;
	uint32_t seed = job.desc.seed + static_cast<uint32_t>(kRowSeedStep * rowsAbove);
	for (int32_t y = r.top; y < r.bottom; seed += kRowSeedStep * static_cast<uint32_t>(y), ++y) {
		const PF_BatchSpan span = SampleRow(job, y, count, &s);
		if (job.clearOutside) {
			const bool none = span.right <= span.left;
			ClearSpan<P>(*job.dst, y, r.left, none ? r.right : r.left + span.left);
			if (!none)
				ClearSpan<P>(*job.dst, y, r.left + span.right, r.right);
		}
		if (span.right > span.left)
			BlendRow(job, y, span, seed, &s);
	}
	return VT_ErrNone;
}

/* ---- the bodies in the std function table ----------------------------------------------------- */

ErrCode GetBatchFunc_S(int32_t best, int32_t deep, PF_BatchFunc *func)
{
	if (func == nullptr)
		return PFp_BadParam(PFp_SiteGetBatchFunc, VT_ErrBadParam);
	const PFp_TransformFuncs &t = PFp_Std().transform;
	*func = deep ? t.batch16[best ? 1 : 0] : t.batch8[best ? 1 : 0];
	return VT_ErrNone;
}

ErrCode TransformWorld_S(const PF_LayerDef *src, PF_LayerDef *dst, int32_t numMatrices,
                         const M_Matrix3 *matrices, int32_t bestQuality, uint8_t opacity8,
                         uint16_t opacity15, const PF_CompositeMode *mode, const PF_LayerDef *matte,
                         uint32_t matteFlags)
{
	if (ErrCode err = CheckArgs(src, dst, numMatrices, matrices, opacity15, mode, matte, matteFlags))
		return err;
	const bool deep = PFp_IsDeep(*dst);
	const bool best = bestQuality != 0;
	Job job{};
	job.src = src;
	job.dst = dst;
	job.matte = matte;
	job.matteFlags = matteFlags;
	job.opacity = deep ? opacity15 : opacity8;
	job.desc.mode = mode->xfer;
	job.desc.seed = mode->rand_seed;
	job.desc.opacity = PF_MAX_CHAN8;
	job.preserve = mode->preserve_alpha != 0;
	uint32_t flags = 0;
	if (ErrCode err = PFp_Std().xfer.get_transfer_flags(&job.desc, &flags))
		return err;
	job.clearOutside = (flags & PF_XferFlag_ClearsOutside) != 0 && !job.preserve;
	/* Source alpha 0 leaves every destination pixel as it is, in every mode. */
	if (job.opacity == 0 && !job.clearOutside)
		return VT_ErrNone;
	if (ErrCode err = PFp_Std().transform.get_batch_func(best, deep, &job.batch))
		return err;
	job.numMaps = numMatrices;
	for (int32_t k = 0; k < numMatrices; ++k)
		job.maps[k] = MakeBackMap(matrices[k]);
	job.covered = CoveredRect(job, matrices, best);
	return deep ? Run<PF_Pixel16>(job) : Run<PF_Pixel8>(job);
}

} // namespace

void PFp_FillTransformFuncs(PFp_TransformFuncs *funcs)
{
	PFp_FillTransformBatchFuncs(funcs);
	funcs->get_batch_func = GetBatchFunc_S;
	funcs->transform_world = TransformWorld_S;
}

/* ---- the exported wrappers --------------------------------------------------------------------- */

ErrCode PF_GetBatchFunc(int32_t best, int32_t deep, PF_BatchFunc *func)
{
	return PFp_Std().transform.get_batch_func(best, deep, func);
}

ErrCode PF_TransformWorld(const PF_LayerDef *src, PF_LayerDef *dst, int32_t num_matrices,
                          const M_Matrix3 *matrices, int32_t best_quality, uint8_t opacity8,
                          uint16_t opacity15, const PF_CompositeMode *mode, const PF_LayerDef *matte,
                          uint32_t matte_flags)
{
	return PFp_Std().transform.transform_world(src, dst, num_matrices, matrices, best_quality, opacity8,
	                                           opacity15, mode, matte, matte_flags);
}
