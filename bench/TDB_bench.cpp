/*
 * TDB_bench -- the value of an animated property at a time: TDB_GetValueF on a 1,000-key Bezier
 * scalar stream and on a 1,000-key spatial 2-D stream at random times, against the least a
 * keyframe evaluator must do on the same keys (std::lower_bound over the key times plus one cubic
 * evaluation at a known parameter), and repeated evaluation at one time (the built-in key's
 * cache) against a plain comparison and copy. At the end the ratios to the baselines are printed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "EMUL.h"
#include "M.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

constexpr int32_t kKeys = 1000;
constexpr int32_t kKeySpacing = 100; /* time units between keys */
constexpr size_t kTimeCount = 4096;  /* a power of two: the index wraps with a mask */

struct Fixture {
	TDB_StreamHandle scalar = nullptr;
	TDB_StreamHandle spatial = nullptr;
	std::vector<int32_t> keyTimes;
	std::vector<double> keyValues;
	std::vector<int32_t> times; /* random times inside the keys */
	std::vector<double> ts;     /* a parameter per time, for the baseline's cubic */
};

void StartLibrary()
{
	U_Birth("TDB_bench", 0);
	STRp_BirthStrTab(VT_GetStrTabDescriptors());
	int32_t started = 0;
	M_Birth(M_ServiceBasic, &started);
}

const Fixture &TheFixture()
{
	static const Fixture fixture = [] {
		StartLibrary();
		Fixture f;
		std::mt19937 random(20261213);
		std::uniform_real_distribution<double> values(-100.0, 100.0);
		TDB_NewStream(1, 100, 0, 0, 0x7, 0x7, nullptr, &f.scalar);
		TDB_NewStream(2, 100, 0, 1, 0x7, 0x7, nullptr, &f.spatial);
		for (int32_t i = 0; i < kKeys; ++i) {
			const int32_t time = i * kKeySpacing;
			const double v = values(random), xy[2] = {values(random), values(random)};
			TDB_InsertKeyF(f.scalar, nullptr, time, 0, &v, TDB_InterpBezier, TDB_InterpBezier);
			TDB_InsertKeyF(f.spatial, nullptr, time, 0, xy, TDB_InterpBezier, TDB_InterpBezier);
			f.keyTimes.push_back(time);
			f.keyValues.push_back(v);
		}
		TDB_ForceUpdateStream(f.scalar);
		TDB_ForceUpdateStream(f.spatial);
		std::uniform_int_distribution<int32_t> times(0, (kKeys - 1) * kKeySpacing - 1);
		std::uniform_real_distribution<double> params(0.0, 1.0);
		for (size_t i = 0; i < kTimeCount; ++i) {
			f.times.push_back(times(random));
			f.ts.push_back(params(random));
		}
		return f;
	}();
	return fixture;
}

/* The floor: find the segment by binary search and evaluate one cubic at a known parameter. */
void LowerBoundPlusCubic(benchmark::State &state)
{
	const Fixture &f = TheFixture();
	size_t i = 0;
	for (auto _ : state) {
		const int32_t time = f.times[i];
		const auto at = std::upper_bound(f.keyTimes.begin(), f.keyTimes.end(), time) - 1;
		const size_t k = (size_t)(at - f.keyTimes.begin());
		const double p0 = f.keyValues[k], p3 = f.keyValues[k + 1];
		const double p1 = p0 + (p3 - p0) / 6.0, p2 = p3 - (p3 - p0) / 6.0;
		const double t = f.ts[i], u = 1.0 - t;
		double y = ((3.0 * t * p1 + u * p0) * u + 3.0 * t * t * p2) * u + t * t * t * p3;
		benchmark::DoNotOptimize(y);
		i = (i + 1) & (kTimeCount - 1);
	}
}

void ValueAtRandomTimes(benchmark::State &state, TDB_StreamHandle stream)
{
	const Fixture &f = TheFixture();
	size_t i = 0;
	double value[2];
	for (auto _ : state) {
		ErrCode err = TDB_GetValueF(stream, nullptr, f.times[i], value, nullptr);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(value);
		i = (i + 1) & (kTimeCount - 1);
	}
}

void ScalarBezier(benchmark::State &state)
{
	ValueAtRandomTimes(state, TheFixture().scalar);
}

void Spatial2D(benchmark::State &state)
{
	ValueAtRandomTimes(state, TheFixture().spatial);
}

/* The floor of a cached value: compare the time, copy the double. */
void CompareAndCopy(benchmark::State &state)
{
	const Fixture &f = TheFixture();
	int32_t cachedTime = f.times[0];
	double cached = 1.5;
	int32_t asked = f.times[0];
	for (auto _ : state) {
		benchmark::DoNotOptimize(asked);
		double value = 0.0;
		if (asked == cachedTime)
			value = cached;
		benchmark::DoNotOptimize(value);
	}
}

void RepeatedTime(benchmark::State &state)
{
	const Fixture &f = TheFixture();
	double value;
	TDB_GetValueF(f.scalar, nullptr, f.times[0], &value, nullptr);
	for (auto _ : state) {
		ErrCode err = TDB_GetValueF(f.scalar, nullptr, f.times[0], &value, nullptr);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(value);
	}
}

BENCHMARK(LowerBoundPlusCubic);
BENCHMARK(ScalarBezier);
BENCHMARK(Spatial2D);
BENCHMARK(CompareAndCopy);
BENCHMARK(RepeatedTime);

class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kNanosecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("ScalarBezier", "LowerBoundPlusCubic");
		PrintRatio("Spatial2D", "LowerBoundPlusCubic");
		PrintRatio("RepeatedTime", "CompareAndCopy");
		PrintRatio("RepeatedTime", "ScalarBezier");
	}
};

} // namespace

int main(int argc, char **argv)
{
	RatioReporter reporter;
	return vt_bench::RunBenchmarks(argc, argv, reporter);
}
