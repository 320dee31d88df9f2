/*
 * PF_Blur_bench -- PF_Convolve with a radius-10 gaussian (one horizontal and one vertical pass of the
 * normalised one-dimensional kernel) on a 1920 x 1080 8-bit world, against two baselines in the
 * same run: a memcpy of the frame, and a plain separable float convolution of the same frame with
 * the same kernel written inline here.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PF_Blur.h"
#include "PF_World.h"
#include "M.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

// One 1920 × 1080 frame, blurred with radius 10.
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr double kRadius = 10.0;

/* A frame of pixels the benchmark owns, wrapped in a world record. */
struct Frame {
	// world.data points into this vector, so it must never be resized after construction.
	std::vector<PF_Pixel8> pixels;
	PF_LayerDef world{};

	Frame() : pixels(static_cast<size_t>(kWidth) * kHeight)
	{
		// A fixed pattern that varies in every channel; the uint8_t casts wrap large products, for
		// example x × 7 = 1792 becomes 0.
		for (int32_t y = 0; y < kHeight; ++y)
			for (int32_t x = 0; x < kWidth; ++x)
				pixels[static_cast<size_t>(y) * kWidth + x] =
					PF_Pixel8{static_cast<uint8_t>(255 - (x * y) % 64), static_cast<uint8_t>(x * 7),
					          static_cast<uint8_t>(y * 3), static_cast<uint8_t>(x ^ y)};
		world.flags = PF_WorldFlag_WRITEABLE;
		world.data = pixels.data();
		// 1920 × 4 = 7,680 bytes per row: the rows are packed with no padding.
		world.row_bytes = kWidth * static_cast<int32_t>(sizeof(PF_Pixel8));
		world.width = kWidth;
		world.height = kHeight;
	}
};

std::vector<int32_t> GaussKernel()
{
	// 2 × 10 + 1 = 21 taps; the width PF_GaussianKernel reports is not used, and the vector's size
	// serves as the kernel size everywhere.
	std::vector<int32_t> kernel(2 * static_cast<size_t>(kRadius) + 1);
	int32_t width = 0;
	PF_GaussianKernel(nullptr, kRadius, PF_KernelFlag_1D | PF_KernelFlag_NORMALIZED, 1.0, &width, kernel.data());
	return kernel;
}

void BM_MemcpyFrame(benchmark::State &state)
{
	Frame src, dst;
	for (auto _ : state) {
		// 1920 × 1080 × 4 = 8,294,400 bytes per copy.
		std::memcpy(dst.pixels.data(), src.pixels.data(), src.pixels.size() * sizeof(PF_Pixel8));
		benchmark::ClobberMemory();
	}
}

void BM_FloatSeparable(benchmark::State &state)
{
	Frame src, dst;
	const std::vector<int32_t> kernel = GaussKernel();
	// half is 10, the number of taps on each side of the centre.
	const int32_t size = static_cast<int32_t>(kernel.size()), half = size / 2;
	std::vector<float> weights(kernel.size());
	// Each integer tap is divided by 255 × 21 = 5,355 to give its float weight.
	for (size_t i = 0; i < kernel.size(); ++i)
		weights[i] = static_cast<float>(kernel[i]) / (255.0f * size);
	// Result of the horizontal pass: four floats per pixel, in the order alpha, red, green, blue.
	std::vector<float> middle(static_cast<size_t>(kWidth) * kHeight * 4);
	for (auto _ : state) {
		for (int32_t y = 0; y < kHeight; ++y) {
			const PF_Pixel8 *row = &src.pixels[static_cast<size_t>(y) * kWidth];
			float *out = &middle[static_cast<size_t>(y) * kWidth * 4];
			for (int32_t x = 0; x < kWidth; ++x) {
				float a = 0, r = 0, g = 0, b = 0;
				for (int32_t k = 0; k < size; ++k) {
					const int32_t sx = x + k - half;
					// Taps that fall outside the row are skipped rather than clamped, so the ten
					// pixels at each end sum fewer weights.
					if (sx < 0 || sx >= kWidth)
						continue;
					a += weights[k] * row[sx].alpha;
					r += weights[k] * row[sx].red;
					g += weights[k] * row[sx].green;
					b += weights[k] * row[sx].blue;
				}
				out[4 * x] = a;
				out[4 * x + 1] = r;
				out[4 * x + 2] = g;
				out[4 * x + 3] = b;
			}
		}
		// The vertical pass reads columns of the float buffer and writes 8-bit pixels into dst.
		for (int32_t y = 0; y < kHeight; ++y) {
			PF_Pixel8 *out = &dst.pixels[static_cast<size_t>(y) * kWidth];
			for (int32_t x = 0; x < kWidth; ++x) {
				float sum[4] = {0, 0, 0, 0};
				for (int32_t k = 0; k < size; ++k) {
					const int32_t sy = y + k - half;
					if (sy < 0 || sy >= kHeight)
						continue;
					const float *in = &middle[(static_cast<size_t>(sy) * kWidth + x) * 4];
					for (int c = 0; c < 4; ++c)
						sum[c] += weights[k] * in[c];
				}
				// Rounds to nearest and clamps: 127.6 becomes 128, a negative sum becomes 0 and
				// anything above 255 becomes 255.
				auto to8 = [](float v) { return static_cast<uint8_t>(std::fmin(std::fmax(v + 0.5f, 0.0f), 255.0f)); };
				out[x] = PF_Pixel8{to8(sum[0]), to8(sum[1]), to8(sum[2]), to8(sum[3])};
			}
		}
		benchmark::ClobberMemory();
	}
}

void BM_PFConvolveGauss10(benchmark::State &state)
{
	Frame src, middle, dst;
	const std::vector<int32_t> k = GaussKernel();
	const int32_t size = static_cast<int32_t>(k.size());
	for (auto _ : state) {
		// Horizontal pass into middle; the same kernel is passed for all four channels.
		ErrCode err = PF_Convolve(nullptr, &src.world, nullptr, PF_ConvFlag_1D, size, k.data(), k.data(), k.data(),
		                          k.data(), &middle.world);
		// The vertical pass runs only if the horizontal one succeeded, reading middle and writing
		// dst.
		if (err == 0)
			err = PF_Convolve(nullptr, &middle.world, nullptr, PF_ConvFlag_1D | PF_ConvFlag_VERTICAL, size, k.data(),
			                  k.data(), k.data(), k.data(), &dst.world);
		if (err != 0)
			state.SkipWithError("PF_Convolve failed");
		benchmark::ClobberMemory();
	}
}

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatSeparable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PFConvolveGauss10)->Unit(benchmark::kMillisecond);

class Reporter : public vt_bench::RatioReporter {
public:
	Reporter() : RatioReporter(benchmark::kMillisecond) {}
	void Finalize() override
	{
		RatioReporter::Finalize();
		double measured = 0, baseline = 0;
		// FindPair returns false when either result is missing, and then that line is not printed.
		if (FindPair("BM_PFConvolveGauss10", "BM_MemcpyFrame", &measured, &baseline))
			std::printf("PF_Convolve radius 10 / memcpy of the frame: %.1f\n", measured / baseline);
		if (FindPair("BM_PFConvolveGauss10", "BM_FloatSeparable", &measured, &baseline))
			std::printf("PF_Convolve radius 10 / inline float separable convolution: %.2f\n", measured / baseline);
	}
};

} // namespace

int main(int argc, char **argv)
{
	int32_t started = 0;
	if (U_Birth("PF_Blur_bench", 0) != 0 || STRp_BirthStrTab(VT_GetStrTabDescriptors()) != 0 ||
	    M_Birth(M_ServiceBasic, &started) != 0 || PF_Birth() != 0) {
		// Any failed start-up step ends the program with status 1 before a benchmark runs.
		std::fprintf(stderr, "the library did not start\n");
		return 1;
	}
	Reporter reporter;
	const int result = vt_bench::RunBenchmarks(argc, argv, reporter);
	PF_Death();
	return result;
}
