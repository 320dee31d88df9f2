/*
 * Converts 8-bit straight RGB to HLS in 16.16 fixed point, with lightness and saturation on 0..1
 * and hue in degrees below 360, using exact integer arithmetic. The reverse conversion goes
 * through doubles.
 */
#include "PF_Color.h"

#include <algorithm>
#include <cmath>

#include "PF/indep/PFp.h"

namespace {

constexpr int64_t kOne = 0x10000;
constexpr int64_t kFullTurn = 360 * kOne;

enum { PFp_SiteHLS = 650 };

/* n / d rounded half up (d > 0). */
inline int64_t RoundDiv(int64_t n, int64_t d)
{
	const int64_t twice = 2 * n + d;
	const int64_t q = twice / (2 * d);
	// C++ division truncates toward zero, so a negative inexact quotient is stepped down to the
	// floor. For example, n = −3 and d = 4 give twice = −2, q = 0, and a result of −1, which
	// rounds −0.75.
	return (twice % (2 * d) != 0 && twice < 0) ? q - 1 : q;
}

/* One channel of the HLS model: the hue position h (turns, taken modulo 1) between the two
 * levels low and high. */
double Channel(double low, double high, double h)
{
	h -= std::floor(h);
	if (h < 1.0 / 6.0)
		return low + (high - low) * 6.0 * h;
	if (h < 0.5)
		return high;
	if (h < 2.0 / 3.0)
		return low + (high - low) * (2.0 / 3.0 - h) * 6.0;
	return low;
}

uint8_t To8(double v)
{
	return static_cast<uint8_t>(std::clamp(std::floor(v * 255.0 + 0.5), 0.0, 255.0));
}

} // namespace

ErrCode PF_RGBtoHLS_Straight(const PF_Pixel8 *rgb, PF_HLSPixel *hls)
{
	if (hls != nullptr)
		*hls = PF_HLSPixel{};
	if (rgb == nullptr || hls == nullptr)
		return PFp_BadParam(PFp_SiteHLS, PF_Err_InvalidParam);
	const int64_t r = rgb->red, g = rgb->green, b = rgb->blue;
	const int64_t hi = std::max({r, g, b}), lo = std::min({r, g, b});
	const int64_t sum = hi + lo, delta = hi - lo;
	// White gives (255 + 255) × 65536 / 510 = 65536, which is 1.0.
	hls->lightness = static_cast<M_Fixed>(RoundDiv(sum * kOne, 2 * 255));
	// Grey has no saturation or hue, so both keep the zeros written at the start.
	if (delta == 0)
		return VT_ErrNone;
	// Pure red (255, 0, 0) has sum 255, so saturation is 255 / 255 = 1.0.
	hls->saturation = static_cast<M_Fixed>(RoundDiv(delta * kOne, sum <= 255 ? sum : 2 * 255 - sum));
	/* Sixths of a turn: red at 0, green at 2, blue at 4, each +-1 towards its neighbours. */
	const int64_t sixths = hi == r ? g - b : (hi == g ? (b - r) + 2 * delta : (r - g) + 4 * delta);
	// Pure green gives sixths = 0 + 2 × 255 = 510, so hue = 510 × 60 / 255 = 120 degrees.
	int64_t hue = RoundDiv(sixths * 60 * kOne, delta);
	if (hue < 0)
		hue += kFullTurn;
	// Rounding can land exactly on 360 degrees, which wraps to 0.
	hls->hue = static_cast<M_Fixed>(hue >= kFullTurn ? hue - kFullTurn : hue);
	return VT_ErrNone;
}

ErrCode PF_HLStoRGB_Straight(const PF_HLSPixel *hls, PF_Pixel8 *rgb)
{
	if (hls == nullptr || rgb == nullptr)
		return PFp_BadParam(PFp_SiteHLS, PF_Err_InvalidParam);
	const double l = std::clamp<int64_t>(hls->lightness, 0, kOne) / double(kOne);
	const double s = std::clamp<int64_t>(hls->saturation, 0, kOne) / double(kOne);
	// Hue is not clamped, because Channel takes it modulo one turn.
	const double h = static_cast<double>(hls->hue) / double(kFullTurn);
	const double high = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
	const double low = 2.0 * l - high;
	// Red and blue read the curve a third of a turn ahead of and behind green.
	rgb->red = To8(Channel(low, high, h + 1.0 / 3.0));
	rgb->green = To8(Channel(low, high, h));
	rgb->blue = To8(Channel(low, high, h - 1.0 / 3.0));
	return VT_ErrNone;
}
