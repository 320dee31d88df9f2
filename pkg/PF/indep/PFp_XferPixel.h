/*
 * PFp_XferPixel.h -- the per-pixel transfer kernels, one template per mode over the channel depth,
 * shared by the per-pixel tables (PF_XferPixel.cpp) and the generic row kernels (PF_XferRow.cpp),
 * which inline them. Kernels only compute; choosing one for a mode is done elsewhere.
 */
#ifndef PFP_XFERPIXEL_H
#define PFP_XFERPIXEL_H

#include <algorithm>
#include <cstdlib>

#include "PF/indep/PFp.h"
#include "PF_Xfer.h"

namespace pfxfer {

/* Channel arithmetic of 8-bit pixels. Mul rounds a * b / 255 to nearest and also serves signed
 * products (arithmetic shifts); DivOut divides a premultiplied value c by alpha ra through the fcd
 * table (M when c >= ra). */
struct Depth8 {
	using Pixel = PF_Pixel8;
	using Chan = uint8_t;
	static constexpr int32_t M = 255;
	static constexpr int32_t G = 128;

	static int32_t Mul(int32_t a, int32_t b)
	{
		int32_t x = a * b + 128;
		return (x + (x >> 8)) >> 8;
	}
	static int32_t DivOut(int32_t c, int32_t ra) { return PFp_G_fcd_table[ra * 256 + c]; }
	/* 8-bit opacity to this depth. */
	static int32_t Opacity(uint8_t opacity) { return opacity; }
};

/* Channel arithmetic of 16-bit pixels: Mul truncates a * b / 32768 (arithmetic shift for signed
 * products); DivOut divides out like the 8-bit table, by arithmetic. */
struct Depth16 {
	using Pixel = PF_Pixel16;
	using Chan = uint16_t;
	static constexpr int32_t M = 32768;
	static constexpr int32_t G = 16384;

	static int32_t Mul(int32_t a, int32_t b) { return (a * b) >> 15; }
	static int32_t DivOut(int32_t c, int32_t ra)
	{
		if (ra == M)
			return c;
		if (c >= ra)
			return M;
		return (c * M + ra / 2) / ra;
	}
	static int32_t Opacity(uint8_t opacity) { return (opacity * 32768 + 128) / 255; }
};

/* Soft light's curves: T1(x) = M x (1 - x) and T2(x) = M (D(x) - x) with D(x) = ((16x - 12)x + 4)x
 * up to x = 1/4 and sqrt(x) above, rounded to nearest. 8-bit: one entry per value. 16-bit: one
 * entry per 8 values (index d >> 3, 4097 entries plus a repeated last one for the interpolation). */
struct SoftLightTables {
	int16_t t1_8[256];
	int16_t t2_8[256];
	int32_t t1_16[4098];
	int32_t t2_16[4098];
};
const SoftLightTables &SoftLightCurves();

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
	return v < lo ? lo : (v > hi ? hi : v);
}

template <class D>
inline int32_t UnionAlpha(int32_t sa, int32_t da)
{
	return D::M - D::Mul(D::M - da, D::M - sa);
}

/* Luminance on the channel scale: weights 9798, 19235, 3735 of 32768. */
inline int32_t Lum(int32_t r, int32_t g, int32_t b)
{
	return (9798 * r + 19235 * g + 3735 * b) >> 15;
}

/* The neutral colour a straight destination is matted against before a matte-family blend, and
 * that the blend's result is unmatted against. */
enum class Neutral { Black, White, Grey, Source };

/* Destination colour d with alpha da composited over neutral n (s: the source channel, the
 * neutral of the Source kind). */
template <class D>
inline int32_t MatteChan(Neutral n, int32_t d, int32_t da, int32_t s)
{
	switch (n) {
	case Neutral::Black:
		return D::Mul(d, da);
	case Neutral::White:
		return D::M - D::Mul(D::M - d, da);
	case Neutral::Grey:
		return d < D::G ? d + D::Mul(D::G - d, D::M - da) : D::G + D::Mul(d - D::G, da);
	case Neutral::Source:
		return s + D::Mul(d - s, da);
	}
	return d;
}

/* The inverse: the straight colour that, at alpha ra over the neutral, gives c. The grey form
 * limits each half to G; 8-bit G + G = 256 is brought back to 255. The source-colour form moves
 * away from s by the divided-out distance, kept inside 0..M. */
template <class D>
inline int32_t UnmatteChan(Neutral n, int32_t c, int32_t ra, int32_t s)
{
	switch (n) {
	case Neutral::Black:
		return D::DivOut(c, ra);
	case Neutral::White:
		return D::M - D::DivOut(D::M - c, ra);
	case Neutral::Grey:
		if (c < D::G)
			return D::G - std::min(D::G, D::DivOut(D::G - c, ra));
		return std::min(D::M, D::G + std::min(D::G, D::DivOut(c - D::G, ra)));
	case Neutral::Source:
		if (c >= s)
			return std::min(D::M, s + D::DivOut(c - s, ra));
		return std::max(0, s - D::DivOut(s - c, ra));
	}
	return c;
}

/* d moved toward b by sa (a signed product). */
template <class D>
inline int32_t Lerp(int32_t d, int32_t b, int32_t sa)
{
	return d + D::Mul(b - d, sa);
}

template <class D>
inline void Write(typename D::Pixel *dst, int32_t a, const int32_t c[3])
{
	using Chan = typename D::Chan;
	dst->alpha = static_cast<Chan>(a);
	dst->red = static_cast<Chan>(c[0]);
	dst->green = static_cast<Chan>(c[1]);
	dst->blue = static_cast<Chan>(c[2]);
}

/* ---- the matte family (modes 4-16, 23-25) --------------------------------------------------------
 * A mode supplies kNeutral and Blend(s, d, sa, c): the three blended channels for straight source
 * s and matted destination d at source alpha sa (M at full alpha). Separable modes derive from
 * Separable and supply Chan(s, d, sa) per channel. */

template <class Mode>
struct Separable {
	static void Blend(const int32_t s[3], const int32_t d[3], int32_t sa, int32_t c[3])
	{
		for (int i = 0; i < 3; ++i)
			c[i] = Mode::Chan(s[i], d[i], sa);
	}
};

template <class D, class Mode>
void MatteXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	int32_t sa = src->alpha;
	if (sa == 0)
		return;
	int32_t da = dst->alpha;
	const int32_t s[3] = {src->red, src->green, src->blue};
	const int32_t draw[3] = {dst->red, dst->green, dst->blue};
	int32_t d[3], c[3];
	for (int i = 0; i < 3; ++i)
		d[i] = MatteChan<D>(Mode::kNeutral, draw[i], da, s[i]);
	Mode::Blend(s, d, sa, c);
	if (sa == D::M) {
		for (int i = 0; i < 3; ++i)
			c[i] = Clamp(c[i], 0, D::M);
		Write<D>(dst, D::M, c);
		return;
	}
	int32_t ra = UnionAlpha<D>(sa, da);
	for (int i = 0; i < 3; ++i)
		c[i] = UnmatteChan<D>(Mode::kNeutral, Clamp(c[i], 0, D::M), ra, s[i]);
	Write<D>(dst, ra, c);
}

template <class D>
struct Add : Separable<Add<D>> {
	static constexpr Neutral kNeutral = Neutral::Black;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		return std::min((sa == D::M ? s : D::Mul(s, sa)) + d, D::M);
	}
};

template <class D>
struct Multiply : Separable<Multiply<D>> {
	static constexpr Neutral kNeutral = Neutral::White;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		return d - D::Mul(D::Mul(D::M - s, d), sa);
	}
};

template <class D>
struct Screen : Separable<Screen<D>> {
	static constexpr Neutral kNeutral = Neutral::Black;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		return D::M - D::Mul(D::M - D::Mul(s, sa), D::M - d);
	}
};

template <class D>
struct Overlay : Separable<Overlay<D>> {
	static constexpr Neutral kNeutral = Neutral::Grey;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		int32_t b = d < D::G ? 2 * D::Mul(d, s) : D::M - D::Mul(2 * (D::M - d), D::M - s);
		return Lerp<D>(d, b, sa);
	}
};

/* 8-bit soft light blends through the tables and then moves by sa; 16-bit interpolates the coarse
 * tables and weighs the change by sa directly. */
template <class D>
struct SoftLight : Separable<SoftLight<D>> {
	static constexpr Neutral kNeutral = Neutral::Grey;
	static int32_t Interp(const int32_t *t, int32_t d)
	{
		int32_t i = d >> 3;
		return t[i] + (((t[i + 1] - t[i]) * (d & 7) + 4) >> 3);
	}
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		const SoftLightTables &t = pfxfer::SoftLightCurves();
		if constexpr (D::M == 255) {
			int32_t b = s < 128 ? d - D::Mul(t.t1_8[d], 255 - 2 * s)
			                    : d + D::Mul(t.t2_8[d], 2 * s - 256);
			return Lerp<D>(d, b, sa);
		} else {
			if (s < D::G)
				return d - D::Mul(D::Mul(Interp(t.t1_16, d), D::M - 2 * s), sa);
			return d + D::Mul(D::Mul(Interp(t.t2_16, d), 2 * s - D::M), sa);
		}
	}
};

template <class D>
struct HardLight : Separable<HardLight<D>> {
	static constexpr Neutral kNeutral = Neutral::Grey;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		if (s < D::G)
			return d - D::Mul(D::Mul(D::M - 2 * s, d), sa);
		return d + D::Mul(D::Mul(2 * s - D::M, D::M - d), sa);
	}
};

template <class D>
struct Darken : Separable<Darken<D>> {
	static constexpr Neutral kNeutral = Neutral::White;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa) { return s < d ? Lerp<D>(d, s, sa) : d; }
};

template <class D>
struct Lighten : Separable<Lighten<D>> {
	static constexpr Neutral kNeutral = Neutral::Black;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa) { return s > d ? Lerp<D>(d, s, sa) : d; }
};

template <class D>
struct Difference : Separable<Difference<D>> {
	static constexpr Neutral kNeutral = Neutral::Black;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa) { return Lerp<D>(d, std::abs(s - d), sa); }
};

template <class D>
struct ColorDodgeClassic : Separable<ColorDodgeClassic<D>> {
	static constexpr Neutral kNeutral = Neutral::Black;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		int32_t b = d < D::M - s ? (d * D::M + (D::M - s) / 2) / (D::M - s) : D::M;
		return Lerp<D>(d, b, sa);
	}
};

/* At s = 0 the quotient has no value; its limit is taken: nothing is left of a destination below
 * full (0), a full destination stays full. */
template <class D>
struct ColorBurnClassic : Separable<ColorBurnClassic<D>> {
	static constexpr Neutral kNeutral = Neutral::White;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		int32_t b;
		if (s == 0)
			b = d == D::M ? D::M : 0;
		else
			b = D::M - std::min(D::M, ((D::M - d) * D::M + s / 2) / s);
		return Lerp<D>(d, b, sa);
	}
};

template <class D>
struct Exclusion : Separable<Exclusion<D>> {
	static constexpr Neutral kNeutral = Neutral::Black;
	static int32_t Chan(int32_t s, int32_t d, int32_t sa)
	{
		return Lerp<D>(d, s + d - 2 * D::Mul(s, d), sa);
	}
};

/* ---- the non-separable modes (13-16): colours moved in luminance and saturation ---------------- */

template <class D>
inline void SetLum(int32_t c[3], int32_t l)
{
	int32_t delta = l - Lum(c[0], c[1], c[2]);
	for (int i = 0; i < 3; ++i)
		c[i] += delta;
	int32_t n = std::min({c[0], c[1], c[2]});
	int32_t x = std::max({c[0], c[1], c[2]});
	if (n < 0)
		for (int i = 0; i < 3; ++i)
			c[i] = l + static_cast<int32_t>(int64_t{c[i] - l} * l / (l - n));
	if (x > D::M)
		for (int i = 0; i < 3; ++i)
			c[i] = l + static_cast<int32_t>(int64_t{c[i] - l} * (D::M - l) / (x - l));
}

inline int32_t Sat(const int32_t c[3])
{
	return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

/* Gives c the saturation sat, keeping the order of its channels (its hue). */
inline void SetSat(int32_t c[3], int32_t sat)
{
	int hi = 0, lo = 0;
	for (int i = 1; i < 3; ++i) {
		if (c[i] > c[hi])
			hi = i;
		if (c[i] < c[lo])
			lo = i;
	}
	if (hi == lo) {
		c[0] = c[1] = c[2] = 0;
		return;
	}
	int mid = 3 - hi - lo;
	int32_t range = c[hi] - c[lo];
	c[mid] = static_cast<int32_t>(int64_t{c[mid] - c[lo]} * sat / range);
	c[hi] = sat;
	c[lo] = 0;
}

template <class D, class Mode>
struct NonSeparable {
	static constexpr Neutral kNeutral = Neutral::Source;
	static void Blend(const int32_t s[3], const int32_t d[3], int32_t sa, int32_t c[3])
	{
		int32_t b[3];
		Mode::Colour(s, d, b);
		for (int i = 0; i < 3; ++i)
			c[i] = Lerp<D>(d[i], b[i], sa);
	}
};

template <class D>
struct Hue : NonSeparable<D, Hue<D>> {
	static void Colour(const int32_t s[3], const int32_t d[3], int32_t b[3])
	{
		std::copy(s, s + 3, b);
		SetSat(b, Sat(d));
		SetLum<D>(b, Lum(d[0], d[1], d[2]));
	}
};

template <class D>
struct Saturation : NonSeparable<D, Saturation<D>> {
	static void Colour(const int32_t s[3], const int32_t d[3], int32_t b[3])
	{
		std::copy(d, d + 3, b);
		SetSat(b, Sat(s));
		SetLum<D>(b, Lum(d[0], d[1], d[2]));
	}
};

template <class D>
struct Color : NonSeparable<D, Color<D>> {
	static void Colour(const int32_t s[3], const int32_t d[3], int32_t b[3])
	{
		std::copy(s, s + 3, b);
		SetLum<D>(b, Lum(d[0], d[1], d[2]));
	}
};

template <class D>
struct Luminosity : NonSeparable<D, Luminosity<D>> {
	static void Colour(const int32_t s[3], const int32_t d[3], int32_t b[3])
	{
		std::copy(d, d + 3, b);
		SetLum<D>(b, Lum(s[0], s[1], s[2]));
	}
};

/* ---- the separable family (modes 26-33): weighted by both alphas -------------------------------- */

template <class D, class Mode>
void SeparableXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	int32_t sa = src->alpha;
	if (sa == 0)
		return;
	int32_t da = dst->alpha;
	const int32_t s[3] = {src->red, src->green, src->blue};
	const int32_t d[3] = {dst->red, dst->green, dst->blue};
	int32_t c[3];
	if (sa == D::M) {
		for (int i = 0; i < 3; ++i)
			c[i] = s[i] + D::Mul(Mode::B(s[i], d[i]) - s[i], da);
		Write<D>(dst, D::M, c);
		return;
	}
	int32_t k = D::Mul(sa, da);
	int32_t ra = UnionAlpha<D>(sa, da);
	for (int i = 0; i < 3; ++i) {
		int32_t v = D::Mul(Mode::B(s[i], d[i]), k) - D::Mul(d[i], k) - D::Mul(s[i], k) +
		            D::Mul(d[i], da) + D::Mul(s[i], sa);
		c[i] = D::DivOut(Clamp(v, 0, D::M), ra);
	}
	Write<D>(dst, ra, c);
}

template <class D>
struct Difference2 {
	static int32_t B(int32_t s, int32_t d) { return std::abs(s - d); }
};

template <class D>
struct ColorDodge {
	static int32_t B(int32_t s, int32_t d)
	{
		if (d == 0)
			return 0;
		if (d >= D::M - s)
			return D::M;
		return (d * D::M + (D::M - s) / 2) / (D::M - s);
	}
};

template <class D>
struct ColorBurn {
	static int32_t B(int32_t s, int32_t d)
	{
		if (s == 0 && d == D::M)
			return D::M;
		if (D::M - d < s)
			return D::M - ((D::M - d) * D::M + s / 2) / s;
		return 0;
	}
};

template <class D>
struct LinearDodge {
	static int32_t B(int32_t s, int32_t d) { return std::min(s + d, D::M); }
};

template <class D>
struct LinearBurn {
	static int32_t B(int32_t s, int32_t d) { return std::max(s + d - D::M, 0); }
};

template <class D>
struct LinearLight {
	static int32_t B(int32_t s, int32_t d) { return Clamp(d + 2 * s - D::M, 0, D::M); }
};

template <class D>
struct VividLight {
	static int32_t B(int32_t s, int32_t d)
	{
		constexpr int32_t M = D::M;
		if (s < D::G) {
			if (s == 0 || M - d >= 2 * s)
				return 0;
			return M - ((M - d) * M + s) / (2 * s);
		}
		if (s == D::G)
			return d;
		if (s == M)
			return M;
		if (d < 2 * (M - s))
			return (d * M + (M - s)) / (2 * (M - s));
		return M;
	}
};

template <class D>
struct PinLight {
	static int32_t B(int32_t s, int32_t d)
	{
		if (s < D::G)
			return std::min(d, 2 * s);
		if (s > D::G)
			return std::max(d, 2 * s - D::M);
		return d;
	}
};

/* ---- the modes with rules of their own ---------------------------------------------------------- */

template <class D>
void CopyXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	if (src->alpha > 0)
		*dst = *src;
}

template <class D>
void BehindXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	int32_t sa = src->alpha, da = dst->alpha;
	if (sa == 0 || da == D::M)
		return;
	int32_t ra = UnionAlpha<D>(sa, da);
	const int32_t s[3] = {src->red, src->green, src->blue};
	const int32_t d[3] = {dst->red, dst->green, dst->blue};
	int32_t c[3];
	for (int i = 0; i < 3; ++i) {
		int32_t p = D::Mul(s[i], sa);
		c[i] = D::DivOut(p + D::Mul(d[i] - p, da), ra);
	}
	Write<D>(dst, ra, c);
}

/* Over a transparent destination the source colour is kept as it is: dividing the rounded product
 * back out would lose it at low alpha. */
template <class D>
void InFrontXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	int32_t sa = src->alpha, da = dst->alpha;
	if (sa == 0)
		return;
	if (sa == D::M) {
		*dst = *src;
		return;
	}
	if (da == 0) {
		*dst = *src;
		return;
	}
	int32_t ra = UnionAlpha<D>(sa, da);
	const int32_t s[3] = {src->red, src->green, src->blue};
	const int32_t d[3] = {dst->red, dst->green, dst->blue};
	int32_t c[3];
	for (int i = 0; i < 3; ++i) {
		int32_t p = D::Mul(d[i], da);
		c[i] = D::DivOut(p + D::Mul(s[i] - p, sa), ra);
	}
	Write<D>(dst, ra, c);
}

template <class D>
void NoXfer(const typename D::Pixel *, typename D::Pixel *)
{
}

template <class D>
void StencilAlphaXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	if (src->alpha == 0)
		return;
	dst->alpha = static_cast<typename D::Chan>(D::Mul(dst->alpha, src->alpha));
}

template <class D>
void StencilLumaXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	if (src->alpha == 0)
		return;
	int32_t l = Lum(src->red, src->green, src->blue);
	dst->alpha = static_cast<typename D::Chan>(D::Mul(dst->alpha, D::Mul(l, src->alpha)));
}

template <class D>
void SilhouetteAlphaXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	if (src->alpha == 0)
		return;
	dst->alpha = static_cast<typename D::Chan>(D::Mul(dst->alpha, D::M - src->alpha));
}

template <class D>
void SilhouetteLumaXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	if (src->alpha == 0)
		return;
	int32_t l = Lum(src->red, src->green, src->blue);
	dst->alpha = static_cast<typename D::Chan>(D::Mul(dst->alpha, D::M - D::Mul(l, src->alpha)));
}

template <class D>
void LuminescentAddXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	int32_t sa = src->alpha;
	if (sa == 0)
		return;
	int32_t ra = UnionAlpha<D>(sa, dst->alpha);
	const int32_t s[3] = {src->red, src->green, src->blue};
	const int32_t d[3] = {dst->red, dst->green, dst->blue};
	int32_t c[3];
	for (int i = 0; i < 3; ++i)
		c[i] = D::DivOut(std::min(D::Mul(d[i], D::M - sa) + s[i], D::M), ra);
	Write<D>(dst, ra, c);
}

template <class D>
void AlphaAddXfer(const typename D::Pixel *src, typename D::Pixel *dst)
{
	int32_t sa = src->alpha, da = dst->alpha;
	if (sa == 0)
		return;
	if (sa == D::M) {
		*dst = *src;
		return;
	}
	const int32_t s[3] = {src->red, src->green, src->blue};
	const int32_t d[3] = {dst->red, dst->green, dst->blue};
	int32_t c[3];
	if (sa + da >= D::M) {
		for (int i = 0; i < 3; ++i)
			c[i] = D::Mul(s[i], sa) + D::Mul(d[i], D::M - sa);
		Write<D>(dst, D::M, c);
		return;
	}
	int32_t ra = sa + da;
	for (int i = 0; i < 3; ++i)
		c[i] = D::DivOut(D::Mul(s[i], sa) + D::Mul(d[i], da), ra);
	Write<D>(dst, ra, c);
}

/* ---- the kernels by mode number ----------------------------------------------------------------- */

template <class D>
using PixelKernel = void (*)(const typename D::Pixel *, typename D::Pixel *);

template <class D>
inline constexpr PixelKernel<D> kPixelKernels[PF_XferMode_Count] = {
	CopyXfer<D>,
	BehindXfer<D>,
	InFrontXfer<D>,
	NoXfer<D>,
	MatteXfer<D, Add<D>>,
	MatteXfer<D, Multiply<D>>,
	MatteXfer<D, Screen<D>>,
	MatteXfer<D, Overlay<D>>,
	MatteXfer<D, SoftLight<D>>,
	MatteXfer<D, HardLight<D>>,
	MatteXfer<D, Darken<D>>,
	MatteXfer<D, Lighten<D>>,
	MatteXfer<D, Difference<D>>,
	MatteXfer<D, Hue<D>>,
	MatteXfer<D, Saturation<D>>,
	MatteXfer<D, Color<D>>,
	MatteXfer<D, Luminosity<D>>,
	StencilAlphaXfer<D>,
	StencilLumaXfer<D>,
	SilhouetteAlphaXfer<D>,
	SilhouetteLumaXfer<D>,
	LuminescentAddXfer<D>,
	AlphaAddXfer<D>,
	MatteXfer<D, ColorDodgeClassic<D>>,
	MatteXfer<D, ColorBurnClassic<D>>,
	MatteXfer<D, Exclusion<D>>,
	SeparableXfer<D, Difference2<D>>,
	SeparableXfer<D, ColorDodge<D>>,
	SeparableXfer<D, ColorBurn<D>>,
	SeparableXfer<D, LinearDodge<D>>,
	SeparableXfer<D, LinearBurn<D>>,
	SeparableXfer<D, LinearLight<D>>,
	SeparableXfer<D, VividLight<D>>,
	SeparableXfer<D, PinLight<D>>,
};

} // namespace pfxfer

#endif
