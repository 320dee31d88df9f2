/*
 * pf_bench_frames.h -- the 1920 x 1080 8-bit frames the pixel benchmarks composite: a world over
 * pixels the program owns, the opaque background, premultiplied copies (as records and as the
 * a8r8g8b8 words a peer library composites), and the memcpy of a frame that is the bandwidth floor.
 */
#ifndef PF_BENCH_FRAMES_H
#define PF_BENCH_FRAMES_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PF.h"

namespace vt_bench {

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;

/* An 8-bit world over pixels the program owns. */
struct Frame {
	std::vector<PF_Pixel8> pixels;
	PF_LayerDef world{};

	Frame() : pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight)
	{
		world.flags = PF_WorldFlag_WRITEABLE;
		world.data = pixels.data();
		world.row_bytes = kFrameWidth * static_cast<int32_t>(sizeof(PF_Pixel8));
		world.width = kFrameWidth;
		world.height = kFrameHeight;
	}
	Frame(const Frame &other) : Frame() { pixels = other.pixels; }
	Frame &operator=(const Frame &other)
	{
		pixels = other.pixels;
		return *this;
	}
};

/* An opaque frame of colour ramps. */
inline Frame Background()
{
	Frame f;
	for (int32_t y = 0; y < kFrameHeight; ++y)
		for (int32_t x = 0; x < kFrameWidth; ++x)
			f.pixels[static_cast<size_t>(y) * kFrameWidth + x] =
				PF_Pixel8{255, static_cast<uint8_t>(y % 256), 90, static_cast<uint8_t>(x % 256)};
	return f;
}

/* The same frame premultiplied (as PF_Pixel8 records). */
inline Frame PremultipliedFrame(const Frame &f)
{
	Frame p;
	for (size_t i = 0; i < f.pixels.size(); ++i) {
		const PF_Pixel8 &s = f.pixels[i];
		auto mul = [&](int c) { return static_cast<uint8_t>((c * s.alpha + 127) / 255); };
		p.pixels[i] = PF_Pixel8{s.alpha, mul(s.red), mul(s.green), mul(s.blue)};
	}
	return p;
}

/* A frame as premultiplied a8r8g8b8 words. */
inline std::vector<uint32_t> PremultipliedWords(const Frame &f)
{
	const Frame p = PremultipliedFrame(f);
	std::vector<uint32_t> words(p.pixels.size());
	for (size_t i = 0; i < words.size(); ++i) {
		const PF_Pixel8 &q = p.pixels[i];
		words[i] = (uint32_t{q.alpha} << 24) | (uint32_t{q.red} << 16) | (uint32_t{q.green} << 8) | q.blue;
	}
	return words;
}

/* The bandwidth floor: one memcpy of the frame per iteration. */
inline void MemcpyFrame(benchmark::State &state, const Frame &source)
{
	Frame dst;
	for (auto _ : state) {
		std::memcpy(dst.pixels.data(), source.pixels.data(), dst.pixels.size() * sizeof(PF_Pixel8));
		benchmark::ClobberMemory();
	}
}

} // namespace vt_bench

#endif
