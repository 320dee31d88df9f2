#include "PF_World.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PF/indep/PFp_Copy.h"

/*
 * The HQ copies scale with a separable tent filter: radius one source pixel when enlarging (which
 * is bilinear interpolation), radius one destination pixel measured in source pixels when reducing
 * (so every source pixel contributes, weighted by distance). Samples beyond the source world take
 * the nearest edge pixel. Straight colour is weighted by alpha while filtering, so a transparent
 * pixel lends no colour to its opaque neighbours.
 */

namespace {

struct Tap {
	int32_t index; /* source pixel */
	float weight;
};

/* The taps of one destination pixel along one axis, weights summing to 1. */
struct Taps {
	int32_t first = 0; /* into the shared tap list */
	int32_t count = 0;
};

/* Filter taps for dstLen destination pixels covering srcLen source pixels from srcStart, for the
 * destination positions from..to (relative to the destination rectangle), clamped to 0..limit-1. */
void BuildTaps(int32_t srcStart, int32_t srcLen, int32_t dstLen, int32_t from, int32_t to,
               int32_t limit, std::vector<Taps> *taps, std::vector<Tap> *list)
{
	const double step = static_cast<double>(srcLen) / dstLen;
	const double radius = std::max(1.0, step);
	taps->clear();
	list->clear();
	for (int32_t d = from; d < to; ++d) {
		const double centre = srcStart + (d + 0.5) * step - 0.5;
		const int32_t lo = static_cast<int32_t>(std::ceil(centre - radius));
		const int32_t hi = static_cast<int32_t>(std::floor(centre + radius));
		Taps t{static_cast<int32_t>(list->size()), 0};
		double total = 0;
		for (int32_t i = lo; i <= hi; ++i) {
			const double w = 1.0 - std::fabs(i - centre) / radius;
			if (w <= 0)
				continue;
			const int32_t index = std::clamp(i, int32_t{0}, limit - 1);
			if (t.count > 0 && list->back().index == index) {
				list->back().weight += static_cast<float>(w);
			} else {
				list->push_back(Tap{index, static_cast<float>(w)});
				++t.count;
			}
			total += w;
		}
		for (int32_t k = 0; k < t.count; ++k)
			(*list)[t.first + k].weight = static_cast<float>((*list)[t.first + k].weight / total);
		taps->push_back(t);
	}
}

struct Accum {
	float a, r, g, b;
};

template <typename P>
struct Channels;
template <>
struct Channels<PF_Pixel8> {
	static constexpr float kMax = PF_MAX_CHAN8;
	using Chan = uint8_t;
};
template <>
struct Channels<PF_Pixel16> {
	static constexpr float kMax = PF_MAX_CHAN16;
	using Chan = uint16_t;
};

template <typename P>
typename Channels<P>::Chan ToChannel(float v)
{
	const float rounded = std::floor(v + 0.5f);
	return static_cast<typename Channels<P>::Chan>(std::clamp(rounded, 0.0f, Channels<P>::kMax));
}

/* A source pixel as filter input: straight colour is premultiplied (by alpha on 0..1). */
template <typename P, bool Straight>
Accum Load(const P &p)
{
	if constexpr (Straight) {
		const float a = p.alpha / Channels<P>::kMax;
		return Accum{static_cast<float>(p.alpha), p.red * a, p.green * a, p.blue * a};
	} else {
		return Accum{static_cast<float>(p.alpha), static_cast<float>(p.red),
		             static_cast<float>(p.green), static_cast<float>(p.blue)};
	}
}

template <typename P, bool Straight>
P Store(const Accum &v)
{
	if constexpr (Straight) {
		if (v.a <= 0)
			return P{0, 0, 0, 0};
		const float unscale = Channels<P>::kMax / v.a;
		return P{ToChannel<P>(v.a), ToChannel<P>(v.r * unscale), ToChannel<P>(v.g * unscale),
		         ToChannel<P>(v.b * unscale)};
	} else {
		return P{ToChannel<P>(v.a), ToChannel<P>(v.r), ToChannel<P>(v.g), ToChannel<P>(v.b)};
	}
}

template <typename P, bool Straight>
void ScaleFiltered(const PF_LayerDef &src, const PF_LayerDef &dst, const PFp_CopyPlan &plan)
{
	const M_LRect &s = plan.srcRect;
	const M_LRect &d = plan.dstRect;
	const M_LRect &area = plan.dstArea;
	std::vector<Taps> columns, rows;
	std::vector<Tap> columnTaps, rowTaps;
	BuildTaps(s.left, s.right - s.left, d.right - d.left, area.left - d.left, area.right - d.left,
	          src.width, &columns, &columnTaps);
	BuildTaps(s.top, s.bottom - s.top, d.bottom - d.top, area.top - d.top, area.bottom - d.top,
	          src.height, &rows, &rowTaps);
	/* The source columns any destination pixel reads, filtered vertically first into one row. */
	int32_t colLo = src.width, colHi = 0;
	for (const Tap &t : columnTaps) {
		colLo = std::min(colLo, t.index);
		colHi = std::max(colHi, t.index + 1);
	}
	std::vector<Accum> line(colHi - colLo);
	for (int32_t y = area.top; y < area.bottom; ++y) {
		std::fill(line.begin(), line.end(), Accum{0, 0, 0, 0});
		const Taps &rt = rows[y - area.top];
		for (int32_t k = 0; k < rt.count; ++k) {
			const Tap &tap = rowTaps[rt.first + k];
			const P *in = PFp_PixelAt<P>(src, colLo, tap.index);
			for (size_t x = 0; x < line.size(); ++x) {
				const Accum v = Load<P, Straight>(in[x]);
				line[x].a += tap.weight * v.a;
				line[x].r += tap.weight * v.r;
				line[x].g += tap.weight * v.g;
				line[x].b += tap.weight * v.b;
			}
		}
		P *out = PFp_PixelAt<P>(dst, area.left, y);
		for (int32_t x = 0; x < area.right - area.left; ++x) {
			const Taps &ct = columns[x];
			Accum sum{0, 0, 0, 0};
			for (int32_t k = 0; k < ct.count; ++k) {
				const Tap &tap = columnTaps[ct.first + k];
				const Accum &v = line[tap.index - colLo];
				sum.a += tap.weight * v.a;
				sum.r += tap.weight * v.r;
				sum.g += tap.weight * v.g;
				sum.b += tap.weight * v.b;
			}
			out[x] = Store<P, Straight>(sum);
		}
	}
}

template <bool Straight>
ErrCode CopyHQ(const M_Rect *srcRect, const PF_LayerDef *src, const M_Rect *dstRect,
               PF_LayerDef *dst)
{
	if (ErrCode err = PFp_CheckWorld(src, PFp_SiteCopyHQ, VT_ErrBadParam))
		return err;
	if (ErrCode err = PFp_CheckWorld(dst, PFp_SiteCopyHQ, VT_ErrBadParam))
		return err;
	if (PFp_IsDeep(*src) != PFp_IsDeep(*dst))
		return PFp_Report(PFp_SiteCopyHQ, VT_ErrBadParam, PFp_StrCopyDepth);
	PFp_CopyPlan plan;
	if (ErrCode err = PFp_PlanCopy(srcRect, src, dstRect, dst, PFp_SiteCopyHQ, &plan))
		return err;
	if (plan.kind == PFp_CopyPlan::Direct)
		PFp_CopyDirect(*src, *dst, plan);
	else if (plan.kind == PFp_CopyPlan::Scaled && PFp_IsDeep(*src))
		ScaleFiltered<PF_Pixel16, Straight>(*src, *dst, plan);
	else if (plan.kind == PFp_CopyPlan::Scaled)
		ScaleFiltered<PF_Pixel8, Straight>(*src, *dst, plan);
	return VT_ErrNone;
}

} // namespace

ErrCode PF_CopyBits_HQ_Straight_Static(PF_ProgPtr ref, const M_Rect *srcRect,
                                       const PF_LayerDef *src, const M_Rect *dstRect,
                                       PF_LayerDef *dst)
{
	return CopyHQ<true>(srcRect, src, dstRect, dst);
}

ErrCode PF_CopyBits_HQ_Premul_Static(PF_ProgPtr ref, const M_Rect *srcRect,
                                     const PF_LayerDef *src, const M_Rect *dstRect,
                                     PF_LayerDef *dst)
{
	return CopyHQ<false>(srcRect, src, dstRect, dst);
}
