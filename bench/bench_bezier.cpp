/*
 * bench_bezier -- BEZ_EvaluateYFromX on a typical ease curve (the call keyframe interpolation makes
 * for every animated value at every frame) against evaluating the same cubic at a parameter that
 * is already known, in the same run: once through BEZ_EvaluatePoint and once as the bare formula
 * inline. At the end the calls per second of each and the ratios to the baselines are printed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BEZ.h"
#include "bench_support.h"

namespace {

constexpr size_t kValueCount = 1024; /* a power of two: the index wraps with a mask */

/* The ease of a keyframe pair with 33% influence on both sides, over one keyframe interval
 * normalised to 0..1 in time (x) and value (y). */
struct EaseCurve {
	double p0[2] = {0.0, 0.0};
	double p1[2] = {0.33, 0.0};
	double p2[2] = {0.67, 1.0};
	double p3[2] = {1.0, 1.0};
	BEZ_Curve curve{2, {p0, p1, p2, p3}};
};

struct Inputs {
	EaseCurve ease;
	std::vector<double> xs; /* times inside the interval */
	std::vector<double> ts; /* the curve parameters of those times */
};

const Inputs &TheInputs()
{
	static const Inputs inputs = [] {
		Inputs in;
		std::mt19937 random(20240229);
		std::uniform_real_distribution<double> times(0.0, 1.0);
		for (size_t i = 0; i < kValueCount; ++i) {
			const double x = times(random);
			double t = 0.0;
			BEZ_TFromX(&in.ease.curve, x, &t);
			in.xs.push_back(x);
			in.ts.push_back(t);
		}
		return in;
	}();
	return inputs;
}

void InlineCubicAtKnownT(benchmark::State &state)
{
	const Inputs &in = TheInputs();
	const double *p0 = in.ease.p0, *p1 = in.ease.p1, *p2 = in.ease.p2, *p3 = in.ease.p3;
	size_t i = 0;
	for (auto _ : state) {
		const double t = in.ts[i], u = 1.0 - t;
		double y = ((3.0 * t * p1[1] + u * p0[1]) * u + 3.0 * t * t * p2[1]) * u + t * t * t * p3[1];
		benchmark::DoNotOptimize(y);
		i = (i + 1) & (kValueCount - 1);
	}
}

void EvaluatePointAtKnownT(benchmark::State &state)
{
	const Inputs &in = TheInputs();
	size_t i = 0;
	for (auto _ : state) {
		double point[2];
		ErrCode err = BEZ_EvaluatePoint(&in.ease.curve, in.ts[i], point);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(point);
		i = (i + 1) & (kValueCount - 1);
	}
}

void TFromX(benchmark::State &state)
{
	const Inputs &in = TheInputs();
	size_t i = 0;
	for (auto _ : state) {
		double t;
		ErrCode err = BEZ_TFromX(&in.ease.curve, in.xs[i], &t);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(t);
		i = (i + 1) & (kValueCount - 1);
	}
}

void EvaluateYFromX(benchmark::State &state)
{
	const Inputs &in = TheInputs();
	size_t i = 0;
	for (auto _ : state) {
		double y;
		ErrCode err = BEZ_EvaluateYFromX(&in.ease.curve, in.xs[i], &y);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(y);
		i = (i + 1) & (kValueCount - 1);
	}
}

BENCHMARK(InlineCubicAtKnownT);
BENCHMARK(EvaluatePointAtKnownT);
BENCHMARK(TFromX);
BENCHMARK(EvaluateYFromX);

/* The console report, followed by each operation's calls per second and its cost relative to the
 * baselines. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kNanosecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		for (const auto &[name, ns] : Times()) {
			if (ns > 0)
				std::printf("%-22s %7.2f ns/call, %6.1f million calls/s\n", name.c_str(), ns, 1e3 / ns);
		}
		PrintRatio("EvaluateYFromX", "EvaluatePointAtKnownT");
		PrintRatio("EvaluateYFromX", "InlineCubicAtKnownT");
		PrintRatio("TFromX", "EvaluatePointAtKnownT");
	}
};

} // namespace

int main(int argc, char **argv)
{
	RatioReporter reporter;
	return vt_bench::RunBenchmarks(argc, argv, reporter);
}
