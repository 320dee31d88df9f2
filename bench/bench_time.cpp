/*
 * bench_time -- time arithmetic on its common case (operands of equal scale, small values) against
 * the same sums and comparisons on plain 64-bit integers, in the same run. At the end the ratio of
 * each time operation to its integer baseline is printed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "T.h"
#include "bench_support.h"

namespace {

constexpr size_t kOperandCount = 1024; /* a power of two: the index wraps with a mask */
constexpr uint32_t kFrameScale = 30000;

struct Operands {
	std::vector<T_Time> a, b;
	std::vector<int64_t> plainA, plainB;
};

/* Times of equal scale with varied values (about +-20 hours at 1/30000 s), so neither the branch
 * predictor nor the compiler sees one pair over and over. */
const Operands &TheOperands()
{
	static const Operands operands = [] {
		Operands o;
		std::mt19937 random(20240229);
		std::uniform_int_distribution<int32_t> values(-(1 << 30), 1 << 30);
		for (size_t i = 0; i < kOperandCount; ++i) {
			const int32_t a = values(random), b = values(random);
			o.a.push_back({a, kFrameScale});
			o.b.push_back({b, kFrameScale});
			o.plainA.push_back(a);
			o.plainB.push_back(b);
		}
		return o;
	}();
	return operands;
}

void PlainAdd(benchmark::State &state)
{
	const Operands &o = TheOperands();
	size_t i = 0;
	for (auto _ : state) {
		int64_t sum = o.plainA[i] + o.plainB[i];
		benchmark::DoNotOptimize(sum);
		i = (i + 1) & (kOperandCount - 1);
	}
}

void AddTime(benchmark::State &state)
{
	const Operands &o = TheOperands();
	size_t i = 0;
	for (auto _ : state) {
		T_Time sum;
		ErrCode err = T_AddTime(&o.a[i], &o.b[i], &sum);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(sum);
		i = (i + 1) & (kOperandCount - 1);
	}
}

void PlainCompare(benchmark::State &state)
{
	const Operands &o = TheOperands();
	size_t i = 0;
	for (auto _ : state) {
		int32_t order = (o.plainA[i] > o.plainB[i]) - (o.plainA[i] < o.plainB[i]);
		benchmark::DoNotOptimize(order);
		i = (i + 1) & (kOperandCount - 1);
	}
}

void CompareTime(benchmark::State &state)
{
	const Operands &o = TheOperands();
	size_t i = 0;
	for (auto _ : state) {
		int32_t order;
		ErrCode err = T_CompareTime(&o.a[i], &o.b[i], &order);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(order);
		i = (i + 1) & (kOperandCount - 1);
	}
}

BENCHMARK(PlainAdd);
BENCHMARK(AddTime);
BENCHMARK(PlainCompare);
BENCHMARK(CompareTime);

/* The console report, followed by each time operation's cost relative to its baseline. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kNanosecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("AddTime", "PlainAdd");
		PrintRatio("CompareTime", "PlainCompare");
	}
};

} // namespace

int main(int argc, char **argv)
{
	RatioReporter reporter;
	return vt_bench::RunBenchmarks(argc, argv, reporter);
}
