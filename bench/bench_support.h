/*
 * bench_support -- what every benchmark program here shares: a console reporter that keeps each
 * benchmark's time per call so that the program can print its ratios to the baselines at the end,
 * and the main body that runs the benchmarks through such a reporter.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vt_bench {

/* The console report, keeping each benchmark's time per call (by function name) in the chosen
 * unit: the median when repetitions are aggregated. A program derives from it and prints its
 * ratios in Finalize, after calling this class's Finalize. */
class RatioReporter : public benchmark::ConsoleReporter {
public:
	enum class Clock { Cpu, Real };

	explicit RatioReporter(benchmark::TimeUnit unit, Clock clock = Clock::Cpu) : unit_(unit), clock_(clock) {}

	void ReportRuns(const std::vector<Run> &runs) override
	{
		for (const Run &run : runs) {
			const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median))
				continue;
			const double time = clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
			times_[run.run_name.function_name] = time * benchmark::GetTimeUnitMultiplier(unit_) /
			                                     benchmark::GetTimeUnitMultiplier(run.time_unit);
		}
		ConsoleReporter::ReportRuns(runs);
	}

protected:
	/* The kept times per call, by function name. */
	const std::map<std::string, double> &Times() const { return times_; }

	/* Finds the times of a measured benchmark and of its baseline; false when either did not run
	 * or the baseline took no time. */
	bool FindPair(const std::string &measured, const std::string &baseline, double *measuredTime,
	              double *baselineTime) const
	{
		const auto m = times_.find(measured), b = times_.find(baseline);
		if (m == times_.end() || b == times_.end() || b->second <= 0)
			return false;
		*measuredTime = m->second;
		*baselineTime = b->second;
		return true;
	}

	/* Prints "measured time, baseline time, ratio" in the reporter's unit when both ran. */
	void PrintRatio(const std::string &measured, const std::string &baseline) const
	{
		double m, b;
		if (!FindPair(measured, baseline, &m, &b))
			return;
		const char *unit = benchmark::GetTimeUnitString(unit_);
		std::printf("%-24s %10.3f %s, %-24s %10.3f %s, ratio %.2f\n", measured.c_str(), m, unit,
		            baseline.c_str(), b, unit, m / b);
	}

private:
	benchmark::TimeUnit unit_;
	Clock clock_;
	std::map<std::string, double> times_;
};

/* Runs the benchmarks named on the command line through the reporter; 1 on an unknown argument. */
inline int RunBenchmarks(int argc, char **argv, benchmark::BenchmarkReporter &reporter)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}

} // namespace vt_bench
