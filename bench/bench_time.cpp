/*
 * bench_time -- time arithmetic on its common case (operands of equal scale, small values) against
 * the same sums and comparisons on plain 64-bit integers, in the same run. At the end the ratio of
 * each time operation to its integer baseline is printed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "T.h"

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
class RatioReporter : public benchmark::ConsoleReporter {
public:
	/* Keeps each benchmark's CPU time per call: the median when repetitions are aggregated. */
	void ReportRuns(const std::vector<Run> &runs) override
	{
		for (const Run &run : runs) {
			const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median))
				continue;
			nanoseconds_[run.run_name.function_name] =
				run.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond)
				/ benchmark::GetTimeUnitMultiplier(run.time_unit);
		}
		ConsoleReporter::ReportRuns(runs);
	}
	void Finalize() override
	{
		ConsoleReporter::Finalize();
		PrintRatio("AddTime", "PlainAdd");
		PrintRatio("CompareTime", "PlainCompare");
	}

private:
	void PrintRatio(const std::string &measured, const std::string &baseline)
	{
		const auto m = nanoseconds_.find(measured), b = nanoseconds_.find(baseline);
		if (m == nanoseconds_.end() || b == nanoseconds_.end() || b->second <= 0)
			return;
		std::printf("%-12s %6.2f ns/call, %-12s %6.2f ns/call, ratio %.1f\n", measured.c_str(), m->second,
		            baseline.c_str(), b->second, m->second / b->second);
	}

	std::map<std::string, double> nanoseconds_;
};

} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
