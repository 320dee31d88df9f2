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
#include "pf_bench_frames.h"

namespace {

using vt_bench::Frame;
constexpr int32_t kWidth = vt_bench::kFrameWidth;
constexpr int32_t kHeight = vt_bench::kFrameHeight;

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

void TransferRectInFront(benchmark::State &state)
{
	Frame dst = vt_bench::Background();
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
	const Frame src = vt_bench::PremultipliedFrame(Layer());
	Frame dst = vt_bench::Background();
	for (auto _ : state) {
		if (PF_CompositeRectDraft_Premul(nullptr, nullptr, &src.world, 255, 0, 0, &dst.world))
			std::abort();
		benchmark::ClobberMemory();
	}
}

void MemcpyFrame(benchmark::State &state)
{
	vt_bench::MemcpyFrame(state, Layer());
}

BENCHMARK(TransferRectInFront)->Unit(benchmark::kMillisecond);
BENCHMARK(CompositePremulInFront)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond);

#ifdef VT_HAVE_PIXMAN

void PixmanOver(benchmark::State &state)
{
	std::vector<uint32_t> srcWords = vt_bench::PremultipliedWords(Layer());
	std::vector<uint32_t> dstWords = vt_bench::PremultipliedWords(vt_bench::Background());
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
