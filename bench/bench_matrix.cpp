/*
 * bench_matrix -- M_ConcatMatrix4 and M_InverseMatrix4Quiet per call, against a plain inline 4x4
 * multiply of the same matrices in the same run. Reports calls per second (items_per_second) and,
 * at the end, each operation's CPU time per call as a ratio to the baseline's (CPU time, because
 * on a shared machine the wall clock also counts other processes).
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "M_Matrix.h"
#include "bench_support.h"

namespace {

constexpr int kMatrixCount = 64; /* a working set that stays in the first-level cache */

/* Well-conditioned dense matrices: compositions of scale, rotation, translation and a small
 * perspective term. */
const std::vector<M_Matrix4> &Matrices()
{
	static const std::vector<M_Matrix4> matrices = [] {
		std::vector<M_Matrix4> v(kMatrixCount);
		for (int i = 0; i < kMatrixCount; ++i) {
			M_Matrix4 &m = v[i];
			m.SetIdentity();
			m.Scale(1.0 + 0.01 * i, 2.0 - 0.01 * i, 0.5 + 0.02 * i);
			m.RotateXYZ(0.1 * i, -0.05 * i, 0.03 * i);
			m.Translate(i, -2.0 * i, 0.5 * i);
			m.mat[2][3] = 0.001 * (i + 1);
		}
		return v;
	}();
	return matrices;
}

/* The baseline: what a caller would write inline. The product is built in a local so that the
 * compiler need not fear out aliasing the inputs. */
inline M_Matrix4 InlineMultiply(const M_Matrix4 &a, const M_Matrix4 &b)
{
	M_Matrix4 out;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			out.mat[i][j] = a.mat[i][0] * b.mat[0][j] + a.mat[i][1] * b.mat[1][j] +
			                a.mat[i][2] * b.mat[2][j] + a.mat[i][3] * b.mat[3][j];
	return out;
}

void BM_InlineMultiply(benchmark::State &state)
{
	const auto &m = Matrices();
	M_Matrix4 out;
	int i = 0;
	for (auto _ : state) {
		out = InlineMultiply(m[i], m[(i + 1) % kMatrixCount]);
		benchmark::DoNotOptimize(out);
		i = (i + 1) % kMatrixCount;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InlineMultiply);

void BM_ConcatMatrix4(benchmark::State &state)
{
	const auto &m = Matrices();
	M_Matrix4 out;
	int i = 0;
	for (auto _ : state) {
		M_ConcatMatrix4(&m[i], &m[(i + 1) % kMatrixCount], &out);
		benchmark::DoNotOptimize(out);
		i = (i + 1) % kMatrixCount;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConcatMatrix4);

void BM_InverseMatrix4Quiet(benchmark::State &state)
{
	const auto &m = Matrices();
	M_Matrix4 out;
	int32_t singular = 0;
	int i = 0;
	for (auto _ : state) {
		M_InverseMatrix4Quiet(&m[i], &out, &singular);
		benchmark::DoNotOptimize(out);
		i = (i + 1) % kMatrixCount;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InverseMatrix4Quiet);

/* The console report, followed by each operation's CPU time per call relative to the baseline's. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kNanosecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		const auto baseline = Times().find("BM_InlineMultiply");
		if (baseline == Times().end() || baseline->second <= 0)
			return;
		std::printf("\nCPU time per call relative to the inline multiply (%.2f ns):\n", baseline->second);
		for (const auto &[name, ns] : Times())
			std::printf("  %-26s %8.2f ns  %6.2fx  %12.0f calls/s\n", name.c_str(), ns,
			            ns / baseline->second, 1e9 / ns);
	}
};

} // namespace

int main(int argc, char **argv)
{
	RatioReporter reporter;
	return vt_bench::RunBenchmarks(argc, argv, reporter);
}
