/*
 * PF_XferReference.h -- the transfer modes worked out the slow way, for the tests: one plain
 * function per rule, integers only, no tables (the 8-bit divide-out and the soft light curves are
 * computed from their definitions each time). The tests compare the engine's kernels against it.
 */
#ifndef PF_XFER_REFERENCE_H
#define PF_XFER_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "PF_Xfer.h"

namespace xref {

/* A pixel as four ints: alpha, red, green, blue. */
struct Px {
	int a, r, g, b;
	// Indices 0, 1 and 2 map to red, green and blue; alpha is never reached through chan.
	int &chan(int i) { return i == 0 ? r : (i == 1 ? g : b); }
	int chan(int i) const { return i == 0 ? r : (i == 1 ? g : b); }
	bool operator==(const Px &o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

inline Px FromPixel(const PF_Pixel8 &p) { return {p.alpha, p.red, p.green, p.blue}; }
inline Px FromPixel(const PF_Pixel16 &p) { return {p.alpha, p.red, p.green, p.blue}; }
inline PF_Pixel8 ToPixel8(const Px &p)
{
	return {uint8_t(p.a), uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)};
}
inline PF_Pixel16 ToPixel16(const Px &p)
{
	return {uint16_t(p.a), uint16_t(p.r), uint16_t(p.g), uint16_t(p.b)};
}

inline int64_t ISqrt(int64_t n)
{
	// The double estimate can be off by one either way for large n; the two loops correct it to
	// the exact floor square root.
	int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
	while (r * r > n)
		--r;
	while ((r + 1) * (r + 1) <= n)
		++r;
	return r;
}

/* Round num / den to nearest, halves up (num >= 0, den > 0). */
inline int64_t RoundDiv(int64_t num, int64_t den)
{
	// (2·num + den) / (2·den) is num / den + 1/2 truncated. For example 5 / 4 gives 14 / 8 = 1,
	// and 7 / 2 gives 16 / 4 = 4.
	return (2 * num + den) / (2 * den);
}

struct Ref {
	// M is the full value at the chosen depth and G its middle grey; the 8-bit path uses the exact
	// divide by 255 in mul.
	bool eight;
	int M;
	int G;

	static Ref Depth8() { return {true, 255, 128}; }
	static Ref Depth16() { return {false, 32768, 16384}; }

	int mul(int a, int b) const
	{
		if (eight) {
			// A rounded a·b / 255 without dividing: 128·128 + 128 = 16512, then (16512 + 64) >> 8
			// = 64, against an exact 64.25.
			int x = a * b + 128;
			return (x + (x >> 8)) >> 8;
		}
		// At 16 bits the product is shifted down, so mul(a, 32768) = a exactly and smaller
		// products round down. Operands up to 32768 keep the product within int.
		return (a * b) >> 15;
	}
	// The alpha of source over destination. For example sa = 128, da = 0 at 8 bits gives 255 −
	// mul(255, 127) = 128.
	int unionAlpha(int sa, int da) const { return M - mul(M - da, M - sa); }
	/* Unmatte against black: kept at ra = M, M when c >= ra, else (c * M + ra / 2) / ra. */
	int divOut(int c, int ra) const
	{
		if (ra == M)
			return c;
		// This also covers ra = 0 for any non-negative c, so the division below never sees a zero.
		// For example c = 50, ra = 100 at 8 bits gives (12750 + 50) / 100 = 128.
		if (c >= ra)
			return M;
		return (c * M + ra / 2) / ra;
	}
	// Like divOut, but saturates at G. Each half of the grey unmatte spans only 0..G.
	int divOutToG(int c, int ra) const
	{
		if (ra == M)
			return c;
		if (c >= ra)
			return G;
		return (c * M + ra / 2) / ra;
	}

	/* ---- the neutral colours ---- */
	enum Neutral { Black, White, Grey, Source };

	// Composites the destination colour at da over the mode's neutral background. Black is plain
	// premultiplication. Grey pulls values below G up toward G by the missing alpha, and values
	// above G down toward it. Source uses the source colour itself as the background.
	int matte(Neutral n, int d, int da, int s) const
	{
		switch (n) {
		case Black: return mul(d, da);
		case White: return M - mul(M - d, da);
		case Grey: return d < G ? d + mul(G - d, M - da) : G + mul(d - G, da);
		case Source: return s + mul(d - s, da);
		}
		return d;
	}
	// The inverse of matte for the result alpha ra. Each branch clamps, so the result always stays
	// within 0..M.
	int unmatte(Neutral n, int c, int ra, int s) const
	{
		switch (n) {
		case Black: return divOut(c, ra);
		case White: return M - divOut(M - c, ra);
		case Grey:
			if (c < G)
				return G - std::min(G, divOutToG(G - c, ra));
			return std::min(M, G + std::min(G, divOutToG(c - G, ra))); /* 8-bit: 256 -> 255 */
		case Source:
			if (c >= s)
				return std::min(M, s + divOut(c - s, ra));
			return std::max(0, s - divOut(s - c, ra));
		}
		return c;
	}

	/* ---- soft light's curves ---- */
	int t1(int d) const { return int(RoundDiv(int64_t(d) * (M - d), M)); }
	int t2(int d) const
	{
		int64_t m = M;
		// For x = d / M ≤ 1/4 the cubic is evaluated with every term scaled by M², then divided
		// once with rounding.
		if (4 * int64_t(d) <= m) { /* x <= 1/4: M (16x^3 - 12x^2 + 3x) */
			int64_t num = 16 * int64_t(d) * d * d - 12 * int64_t(d) * d * m + 3 * int64_t(d) * m * m;
			return int(RoundDiv(num, m * m));
		}
		int64_t n = int64_t(d) * m; /* M sqrt(d / M) = sqrt(d M), rounded */
		int64_t r = ISqrt(n);
		// n − r² > r means n ≥ r² + r + 1 > (r + 1/2)², so the square root rounds up.
		if (n - r * r > r)
			++r;
		return int(r - d);
	}
	// Samples the curve only at multiples of 8, with the upper sample capped at M, and
	// interpolates linearly with rounding. For d = 20, i = 2 and the result is t(16) + ((t(24) −
	// t(16))·4 + 4) >> 3. Only the 16-bit soft light uses it.
	int interp(int (Ref::*t)(int) const, int d) const
	{
		int i = d >> 3;
		int ti = (this->*t)(8 * i), tn = (this->*t)(std::min(8 * (i + 1), M));
		return ti + (((tn - ti) * (d & 7) + 4) >> 3);
	}

	// The weights sum to 32768, so a grey keeps its value: lum(v, v, v) = v.
	static int lum(int r, int g, int b) { return (9798 * r + 19235 * g + 3735 * b) >> 15; }

	/* ---- the matte family: the blended channel for straight s, matted d, at sa ---- */
	int lerp(int d, int b, int sa) const { return d + mul(b - d, sa); }

	// The blended channel before the final clamp, for straight s and matted d. Some modes fold sa
	// into the formula; the rest blend with lerp. Any mode not listed aborts.
	int matteChan(int mode, int s, int d, int sa) const
	{
		switch (mode) {
		case 4: return sa == M ? std::min(s + d, M) : std::min(mul(s, sa) + d, M);
		case 5: return d - mul(mul(M - s, d), sa);
		case 6: return M - mul(M - mul(s, sa), M - d);
		case 7: return lerp(d, d < G ? 2 * mul(d, s) : M - mul(2 * (M - d), M - s), sa);
		case 8:
			if (eight)
				return lerp(d, s < 128 ? d - mul(t1(d), 255 - 2 * s) : d + mul(t2(d), 2 * s - 256), sa);
			if (s < G)
				return d - mul(mul(interp(&Ref::t1, d), M - 2 * s), sa);
			return d + mul(mul(interp(&Ref::t2, d), 2 * s - M), sa);
		case 9:
			if (s < G)
				return d - mul(mul(M - 2 * s, d), sa);
			return d + mul(mul(2 * s - M, M - d), sa);
		case 10: return s < d ? d + mul(s - d, sa) : d;
		case 11: return s > d ? d + mul(s - d, sa) : d;
		case 12: return lerp(d, std::abs(s - d), sa);
		case 23: return lerp(d, d < M - s ? (d * M + (M - s) / 2) / (M - s) : M, sa);
		case 24: {
			int b;
			if (s == 0)
				b = d == M ? M : 0; /* the limit of M - (M - d) M / s */
			else
				b = M - std::min(M, ((M - d) * M + s / 2) / s);
			return lerp(d, b, sa);
		}
		case 25: return lerp(d, s + d - 2 * mul(s, d), sa);
		}
		std::abort();
	}

	// 5, 10 and 24 matte against white; 7, 8 and 9 against grey; 13 to 16 against the source
	// colour; every other mode, including 4, 6, 11, 12, 23 and 25, against black.
	Neutral neutralOf(int mode) const
	{
		switch (mode) {
		case 5: case 10: case 24: return White;
		case 7: case 8: case 9: return Grey;
		case 13: case 14: case 15: case 16: return Source;
		default: return Black;
		}
	}

	/* ---- the non-separable modes ---- */
	void setLum(int c[3], int l) const
	{
		// Shifts all three channels to the target luminance, then scales them toward l, with
		// truncation, until the lowest is at least 0 and the highest at most M.
		int delta = l - lum(c[0], c[1], c[2]);
		for (int i = 0; i < 3; ++i)
			c[i] += delta;
		int n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
		if (n < 0)
			for (int i = 0; i < 3; ++i)
				c[i] = l + int(int64_t(c[i] - l) * l / (l - n));
		if (x > M)
			for (int i = 0; i < 3; ++i)
				c[i] = l + int(int64_t(c[i] - l) * (M - l) / (x - l));
	}
	static int sat(const int c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
	static void setSat(int c[3], int s)
	{
		int idx[3] = {0, 1, 2}; /* sorted largest, middle, smallest; ties keep channel order */
		// With equal channels the first in channel order sorts higher, which settles which channel
		// becomes hi, mid or lo.
		std::stable_sort(idx, idx + 3, [&](int p, int q) { return c[p] > c[q]; });
		int hi = idx[0], mid = idx[1], lo = idx[2];
		// A grey has no hue to stretch, so it becomes black.
		if (c[hi] == c[lo]) {
			c[0] = c[1] = c[2] = 0;
			return;
		}
		// For example c = {100, 50, 0} with s = 30: the middle channel becomes 50·30 / 100 = 15,
		// giving {30, 15, 0}.
		c[mid] = int(int64_t(c[mid] - c[lo]) * s / (c[hi] - c[lo]));
		c[hi] = s;
		c[lo] = 0;
	}
	void nonSeparable(int mode, const int s[3], const int d[3], int b[3]) const
	{
		// Modes 13 and 15 start from the source colour, 14 and 16 from the matted destination. 13
		// takes the destination's saturation and 14 the source's. Every mode then sets the
		// destination's luminance, except 16, which sets the source's.
		const int *keep = (mode == 13 || mode == 15) ? s : d;
		std::copy(keep, keep + 3, b);
		if (mode == 13)
			setSat(b, sat(d));
		if (mode == 14)
			setSat(b, sat(s));
		setLum(b, mode == 16 ? lum(s[0], s[1], s[2]) : lum(d[0], d[1], d[2]));
	}

	/* ---- the separable family ---- */
	int sepB(int mode, int s, int d) const
	{
		switch (mode) {
		case 26: return std::abs(s - d);
		case 27: return d == 0 ? 0 : (d >= M - s ? M : (d * M + (M - s) / 2) / (M - s));
		case 28:
			if (s == 0 && d == M)
				return M;
			return M - d < s ? M - ((M - d) * M + s / 2) / s : 0;
		case 29: return std::min(s + d, M);
		case 30: return std::max(s + d - M, 0);
		case 31: return std::clamp(d + 2 * s - M, 0, M);
		case 32:
			if (s < G) {
				if (s == 0)
					return 0;
				return M - d < 2 * s ? M - ((M - d) * M + s) / (2 * s) : 0;
			}
			if (s == G)
				return d;
			if (s < M)
				return d < 2 * (M - s) ? (d * M + (M - s)) / (2 * (M - s)) : M;
			return M;
		case 33:
			if (s < G)
				return std::min(d, 2 * s);
			if (s > G)
				return std::max(d, 2 * s - M);
			return d;
		}
		std::abort();
	}

	/* ---- one pixel of any mode (dissolve: nothing) ---- */
	Px xfer(int mode, const Px &src, Px dst) const
	{
		int sa = src.a, da = dst.a;
		const int s[3] = {src.r, src.g, src.b};
		const int dd[3] = {dst.r, dst.g, dst.b};
		// Mode 3 leaves the destination as it was, and so does a zero source alpha in every other
		// mode.
		if (mode == 3)
			return dst;
		if (sa == 0)
			return dst;
		switch (mode) {
		case 0: return src;
		// Mode 1 puts the destination over the source; an opaque destination hides the source
		// entirely.
		case 1: {
			if (da == M)
				return dst;
			int ra = unionAlpha(sa, da);
			Px out{ra, 0, 0, 0};
			for (int i = 0; i < 3; ++i) {
				int p = mul(s[i], sa);
				out.chan(i) = divOut(p + mul(dd[i] - p, da), ra);
			}
			return out;
		}
		case 2: {
			if (sa == M || da == 0)
				return src; /* over transparency the source colour stays exact */
			int ra = unionAlpha(sa, da);
			Px out{ra, 0, 0, 0};
			for (int i = 0; i < 3; ++i) {
				int p = mul(dd[i], da);
				out.chan(i) = divOut(p + mul(s[i] - p, sa), ra);
			}
			return out;
		}
		// Modes 17 to 20 change only the destination alpha; the colour is never touched.
		case 17: dst.a = mul(da, sa); return dst;
		case 18: dst.a = mul(da, mul(lum(s[0], s[1], s[2]), sa)); return dst;
		case 19: dst.a = mul(da, M - sa); return dst;
		case 20: dst.a = mul(da, M - mul(lum(s[0], s[1], s[2]), sa)); return dst;
		case 21: {
			int ra = unionAlpha(sa, da);
			Px out{ra, 0, 0, 0};
			for (int i = 0; i < 3; ++i)
				out.chan(i) = divOut(std::min(mul(dd[i], M - sa) + s[i], M), ra);
			return out;
		}
		case 22: {
			if (sa == M)
				return src;
			Px out{0, 0, 0, 0};
			// Once the two alphas reach full, the result is opaque and the colour is a plain mix.
			// Below that the alphas add, as in the hand case 100 + 50 = 150.
			if (sa + da >= M) {
				out.a = M;
				for (int i = 0; i < 3; ++i)
					out.chan(i) = mul(s[i], sa) + mul(dd[i], M - sa);
				return out;
			}
			out.a = sa + da;
			for (int i = 0; i < 3; ++i)
				out.chan(i) = divOut(mul(s[i], sa) + mul(dd[i], da), sa + da);
			return out;
		}
		}
		if (mode >= 26) {
			Px out{0, 0, 0, 0};
			// An opaque source gives s + (B − s)·da. For example the hand-worked difference case:
			// 200 + mul(100 − 200, 255) = 100.
			if (sa == M) {
				out.a = M;
				for (int i = 0; i < 3; ++i)
					out.chan(i) = s[i] + mul(sepB(mode, s[i], dd[i]) - s[i], da);
				return out;
			}
			// Otherwise the terms, with k = sa·da, are B·k + d·(da − k) + s·(sa − k). They are
			// clamped, then divided out by the union alpha.
			int k = mul(sa, da), ra = unionAlpha(sa, da);
			out.a = ra;
			for (int i = 0; i < 3; ++i) {
				int c = mul(sepB(mode, s[i], dd[i]), k) - mul(dd[i], k) - mul(s[i], k) + mul(dd[i], da) +
				        mul(s[i], sa);
				out.chan(i) = divOut(std::clamp(c, 0, M), ra);
			}
			return out;
		}
		/* the matte family */
		Neutral n = neutralOf(mode);
		int md[3], c[3];
		for (int i = 0; i < 3; ++i)
			md[i] = matte(n, dd[i], da, s[i]);
		if (mode >= 13 && mode <= 16) {
			int b[3];
			nonSeparable(mode, s, md, b);
			for (int i = 0; i < 3; ++i)
				c[i] = lerp(md[i], b[i], sa);
		} else {
			for (int i = 0; i < 3; ++i)
				c[i] = matteChan(mode, s[i], md[i], sa);
		}
		for (int i = 0; i < 3; ++i)
			c[i] = std::clamp(c[i], 0, M);
		// An opaque source makes the result opaque, so the blended colour needs no unmatting.
		if (sa == M)
			return {M, c[0], c[1], c[2]};
		int ra = unionAlpha(sa, da);
		Px out{ra, 0, 0, 0};
		for (int i = 0; i < 3; ++i)
			out.chan(i) = unmatte(n, c[i], ra, s[i]);
		return out;
	}

	/* The opacity forms: sa scaled by each opacity below full, in order. */
	Px xferOpacity(int mode, Px src, int op1, int op2, const Px &dst) const
	{
		// Scaling is skipped at full opacity, so full opacity reproduces xfer exactly. Each
		// opacity rounds separately, first op1 then op2.
		if (op1 < M)
			src.a = mul(src.a, op1);
		if (op2 < M)
			src.a = mul(src.a, op2);
		return xfer(mode, src, dst);
	}
};

/* The dissolve generator. */
inline uint32_t Rand(uint32_t *state)
{
	uint32_t x = *state;
	// Computed in wrapping unsigned arithmetic, so large states overflow modulo 2³². For example
	// state 44488 gives 48271·0 + 3399·1 = 3399.
	uint32_t next = 48271u * (x % 44488u) + 3399u * (x / 44488u);
	// Zero is replaced by 0x7FFFFFFF, so a state of 0 does not stay 0.
	if (next == 0)
		next = 0x7FFFFFFF;
	*state = next;
	// Bits 7 to 21 of the new state, read as signed, give a value in 0..32767; state 1 gives 48271
	// >> 7 = 377.
	return (int32_t(next) >> 7) & 0x7FFF;
}

} // namespace xref

#endif
