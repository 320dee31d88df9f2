/*
 * PF_Xfer_bench -- transfer modes on a 1920 x 1080 frame: an 8-bit layer with partial alpha laid
 * in front of an opaque frame (mode 2) through PF_TransferRect, and the premultiplied in-front
 * composite. Baselines in the same run: a memcpy of the frame (the memory-bandwidth floor) and,
 * when pixman is present, pixman's OVER of the same pixels premultiplied. At the end the ratios are
 * printed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef VT_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "M.h"
#include "PF_World.h"
#include "PF_Xfer.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

/* An 8-bit world over pixels the program owns. */
struct Frame {
	std::vector<PF_Pixel8> pixels;
	PF_LayerDef world{};

	Frame() : pixels(static_cast<size_t>(kWidth) * kHeight)
	{
		world.flags = PF_WorldFlag_WRITEABLE;
		world.data = pixels.data();
		world.row_bytes = kWidth * static_cast<int32_t>(sizeof(PF_Pixel8));
		world.width = kWidth;
		world.height = kHeight;
	}
};

/* The layer: colour ramps under an alpha that runs through every value, with an opaque band and
 * a transparent one, so that each path of the blend is taken. */
const Frame &Layer()
{
	static const Frame layer = [] {
		Frame f;
		for (int32_t y = 0; y < kHeight; ++y)
			for (int32_t x = 0; x < kWidth; ++x) {
				const int32_t band = (y / 64) % 5;
				const uint8_t alpha = band == 0 ? 255 : (band == 1 ? 0 : static_cast<uint8_t>((x + y) % 256));
				f.pixels[static_cast<size_t>(y) * kWidth + x] =
					PF_Pixel8{alpha, static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
					          static_cast<uint8_t>((x ^ y) % 256)};
			}
		return f;
	}();
	return layer;
}

Frame Background()
{
	Frame f;
	for (int32_t y = 0; y < kHeight; ++y)
		for (int32_t x = 0; x < kWidth; ++x)
			f.pixels[static_cast<size_t>(y) * kWidth + x] =
				PF_Pixel8{255, static_cast<uint8_t>(y % 256), 90, static_cast<uint8_t>(x % 256)};
	return f;
}

/* The same frame premultiplied (as PF_Pixel8 records). */
Frame PremultipliedFrame(const Frame &f)
{
	Frame p;
	for (size_t i = 0; i < f.pixels.size(); ++i) {
		const PF_Pixel8 &s = f.pixels[i];
		auto mul = [&](int c) { return static_cast<uint8_t>((c * s.alpha + 127) / 255); };
		p.pixels[i] = PF_Pixel8{s.alpha, mul(s.red), mul(s.green), mul(s.blue)};
	}
	return p;
}

void TransferRectInFront(benchmark::State &state)
{
	Frame dst = Background();
	PF_TransferDesc desc{};
	desc.mode = PF_XferMode_InFront;
	desc.opacity = 255;
	for (auto _ : state) {
		if (PF_TransferRect(nullptr, 0, 0, 0, nullptr, &Layer().world, &desc, nullptr, 0, 0, &dst.world))
			std::abort();
		benchmark::ClobberMemory();
	}
}

void CompositePremulInFront(benchmark::State &state)
{
	const Frame src = PremultipliedFrame(Layer());
	Frame dst = Background();
	for (auto _ : state) {
		if (PF_CompositeRectDraft_Premul(nullptr, nullptr, &src.world, 255, 0, 0, &dst.world))
			std::abort();
		benchmark::ClobberMemory();
	}
}

void MemcpyFrame(benchmark::State &state)
{
	Frame dst;
	for (auto _ : state) {
		std::memcpy(dst.pixels.data(), Layer().pixels.data(), dst.pixels.size() * sizeof(PF_Pixel8));
		benchmark::ClobberMemory();
	}
}

BENCHMARK(TransferRectInFront)->Unit(benchmark::kMillisecond);
BENCHMARK(CompositePremulInFront)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond);

#ifdef VT_HAVE_PIXMAN

/* A frame as premultiplied a8r8g8b8 words, as pixman composites them. */
std::vector<uint32_t> PixmanWords(const Frame &f)
{
	const Frame p = PremultipliedFrame(f);
	std::vector<uint32_t> words(p.pixels.size());
	for (size_t i = 0; i < words.size(); ++i) {
		const PF_Pixel8 &q = p.pixels[i];
		words[i] = (uint32_t{q.alpha} << 24) | (uint32_t{q.red} << 16) | (uint32_t{q.green} << 8) | q.blue;
	}
	return words;
}

void PixmanOver(benchmark::State &state)
{
	std::vector<uint32_t> srcWords = PixmanWords(Layer());
	std::vector<uint32_t> dstWords = PixmanWords(Background());
	pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, srcWords.data(), kWidth * 4);
	pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dstWords.data(), kWidth * 4);
	if (src == nullptr || dst == nullptr)
		std::abort();
	for (auto _ : state) {
		pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
		benchmark::ClobberMemory();
	}
	pixman_image_unref(src);
	pixman_image_unref(dst);
}

BENCHMARK(PixmanOver)->Unit(benchmark::kMillisecond);

#endif

/* The console report, followed by each composite's time relative to its baselines. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMillisecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("TransferRectInFront", "MemcpyFrame");
		PrintRatio("CompositePremulInFront", "MemcpyFrame");
#ifdef VT_HAVE_PIXMAN
		PrintRatio("TransferRectInFront", "PixmanOver");
		PrintRatio("CompositePremulInFront", "PixmanOver");
#else
		std::printf("pixman not found at build time: the peer comparison was skipped\n");
#endif
	}

private:
	void PrintRatio(const std::string &measured, const std::string &baseline)
	{
		double m, b;
		if (FindPair(measured, baseline, &m, &b))
			std::printf("%-24s %8.2f ms, %-12s %8.2f ms, ratio %.2f\n", measured.c_str(), m, baseline.c_str(), b,
			            m / b);
	}
};

} // namespace

int main(int argc, char **argv)
{
	int32_t started = 0;
	if (U_Birth("PF_Xfer_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) ||
	    M_Birth(M_ServiceBasic, &started) || PF_Birth())
		return 1;
	RatioReporter reporter;
	const int result = vt_bench::RunBenchmarks(argc, argv, reporter);
	PF_Death();
	M_Death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}
