/*
 * PF_Transform_bench -- the layer transform on a 1920 x 1080 frame: an 8-bit layer with partial
 * alpha, scaled by 1.3 and turned by 10 degrees about the frame's centre, composited in front of
 * an opaque frame (PF_TransformWorld, best and draft quality). Baselines in the same run: pixman's
 * transformed OVER of the same (premultiplied) pixels with bilinear and with nearest filtering,
 * when pixman is present, and a memcpy of the frame (the memory-bandwidth floor). At the end the
 * ratios are printed.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef VT_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "M.h"
#include "PF_Transform.h"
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

/* The layer: smooth colour ramps under an alpha that runs from transparent to opaque, with an
 * opaque band, so every path of the blend is taken. */
const Frame &Layer()
{
	static const Frame layer = [] {
		Frame f;
		for (int32_t y = 0; y < kHeight; ++y)
			for (int32_t x = 0; x < kWidth; ++x) {
				const uint8_t alpha = (y / 64) % 4 == 0 ? 255 : static_cast<uint8_t>((x + y) % 256);
				f.pixels[static_cast<size_t>(y) * kWidth + x] =
					PF_Pixel8{alpha, static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
					          static_cast<uint8_t>((x ^ y) % 256)};
			}
		return f;
	}();
	return layer;
}

/* Scale 1.3 and a 10 degree turn about the frame's centre, source to destination. */
M_Matrix3 LayerMatrix()
{
	M_Matrix3 m;
	m.SetIdentity();
	m.Translate(-kWidth / 2.0, -kHeight / 2.0);
	m.Scale(1.3, 1.3);
	m.Rotate(10.0 * M_PI / 180.0);
	m.Translate(kWidth / 2.0, kHeight / 2.0);
	return m;
}

void Transform(benchmark::State &state, int32_t best)
{
	Frame dst = vt_bench::Background();
	const M_Matrix3 m = LayerMatrix();
	const PF_CompositeMode mode{PF_XferMode_InFront, 0, 0, 0};
	for (auto _ : state) {
		if (PF_TransformWorld(&Layer().world, &dst.world, 1, &m, best, 255, 32768, &mode, nullptr, 0))
			std::abort();
		benchmark::ClobberMemory();
	}
}

void TransformBest(benchmark::State &state)
{
	Transform(state, 1);
}

void TransformDraft(benchmark::State &state)
{
	Transform(state, 0);
}

void MemcpyFrame(benchmark::State &state)
{
	vt_bench::MemcpyFrame(state, Layer());
}

BENCHMARK(TransformBest)->Unit(benchmark::kMillisecond);
BENCHMARK(TransformDraft)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond);

#ifdef VT_HAVE_PIXMAN

/* pixman maps destination pixel centres (x + 1/2, y + 1/2) back to the source, where the engine
 * maps pixel positions (x, y): the same inverse matrix, its translation moved by half a pixel
 * through the linear part. */
pixman_transform_t PixmanTransform(const M_Matrix3 &m)
{
	M_Matrix3 back = m;
	if (!back.InvertQuiet())
		std::abort();
	double b[3][3];
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			b[r][c] = back.mat[r][c];
	const double tx = b[2][0] + 0.5 * (b[0][0] + b[1][0]) - 0.5;
	const double ty = b[2][1] + 0.5 * (b[0][1] + b[1][1]) - 0.5;
	pixman_transform_t t;
	const double rows[3][3] = {{b[0][0], b[1][0], tx}, {b[0][1], b[1][1], ty}, {0.0, 0.0, 1.0}};
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			t.matrix[r][c] = pixman_double_to_fixed(rows[r][c]);
	return t;
}

void PixmanOver(benchmark::State &state, pixman_filter_t filter)
{
	std::vector<uint32_t> srcWords = vt_bench::PremultipliedWords(Layer());
	std::vector<uint32_t> dstWords = vt_bench::PremultipliedWords(vt_bench::Background());
	pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, srcWords.data(), kWidth * 4);
	pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dstWords.data(), kWidth * 4);
	const pixman_transform_t t = PixmanTransform(LayerMatrix());
	if (src == nullptr || dst == nullptr || !pixman_image_set_transform(src, &t) ||
	    !pixman_image_set_filter(src, filter, nullptr, 0))
		std::abort();
	pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
	for (auto _ : state) {
		pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
		benchmark::ClobberMemory();
	}
	pixman_image_unref(src);
	pixman_image_unref(dst);
}

void PixmanBilinearOver(benchmark::State &state)
{
	PixmanOver(state, PIXMAN_FILTER_BILINEAR);
}

void PixmanNearestOver(benchmark::State &state)
{
	PixmanOver(state, PIXMAN_FILTER_NEAREST);
}

BENCHMARK(PixmanBilinearOver)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanNearestOver)->Unit(benchmark::kMillisecond);

#endif

/* The console report, followed by each transform's time relative to its baselines. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMillisecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("TransformBest", "MemcpyFrame");
		PrintRatio("TransformDraft", "MemcpyFrame");
#ifdef VT_HAVE_PIXMAN
		PrintRatio("TransformBest", "PixmanBilinearOver");
		PrintRatio("TransformDraft", "PixmanNearestOver");
#else
		std::printf("pixman not found at build time: the peer comparison was skipped\n");
#endif
	}
};

} // namespace

int main(int argc, char **argv)
{
	int32_t started = 0;
	if (U_Birth("PF_Transform_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) ||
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
