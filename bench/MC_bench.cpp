/*
 * MC_bench -- a cache hit: checking a stuff out of a sort directory by its key and back in, for
 * each of 10,000 cached frames, against a look-up of the same keys in a std::unordered_map (that
 * counts the use, as a check-out does), in the same run. At the end the ratio is printed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

#include "MC.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

constexpr uint32_t kFrames = 10000;

MC_Key FrameKey(uint32_t frame)
{
	return MC_Key{{0xBEE1, frame, 0, 0}};
}

/* Every frame once, in a shuffled order. */
const std::vector<uint32_t> &LookedUpFrames()
{
	static const std::vector<uint32_t> frames = [] {
		std::vector<uint32_t> f(kFrames);
		for (uint32_t i = 0; i < kFrames; ++i)
			f[i] = i;
		std::shuffle(f.begin(), f.end(), std::mt19937(7));
		return f;
	}();
	return frames;
}

uint64_t Flat(const MC_Key &key)
{
	return ((uint64_t)key.words[0] << 32) | key.words[1];
}

void MapLookUp(benchmark::State &state)
{
	std::unordered_map<uint64_t, uint32_t> uses;
	for (uint32_t frame = 0; frame < kFrames; ++frame)
		uses[Flat(FrameKey(frame))] = 0;
	for (auto _ : state) {
		for (uint32_t frame : LookedUpFrames()) {
			auto found = uses.find(Flat(FrameKey(frame)));
			if (found == uses.end())
				std::abort();
			++found->second;
		}
		benchmark::ClobberMemory();
	}
}

void CacheCheckoutHit(benchmark::State &state)
{
	MC_BagH bag = nullptr;
	MC_SortDirH dir = nullptr;
	if (MC_GetGlobalBag(&bag) || MC_NewSortDir(bag, nullptr, nullptr, &dir))
		std::abort();
	for (uint32_t frame = 0; frame < kFrames; ++frame) {
		const MC_Key key = FrameKey(frame);
		int32_t index = 0;
		if (MC_AddStuff(bag, 0, &key, 60, nullptr, nullptr, nullptr, nullptr, nullptr, &index) ||
		    MC_AddStuffToSortDir(dir, index))
			std::abort();
	}
	for (auto _ : state) {
		for (uint32_t frame : LookedUpFrames()) {
			const MC_Key key = FrameKey(frame);
			MC_ReceiptH receipt = nullptr;
			int32_t index = MC_NO_STUFF;
			if (MC_CheckoutBySortDir(dir, 0, &key, MC_SearchExact, &receipt, &index) ||
			    index == MC_NO_STUFF || MC_CheckinStuff(0, receipt))
				std::abort();
		}
	}
	MC_RemoveAllStuffsFromBag(bag);
	MC_DisposeSortDir(dir);
}

BENCHMARK(MapLookUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheCheckoutHit)->Unit(benchmark::kMicrosecond);

class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMicrosecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("CacheCheckoutHit", "MapLookUp");
	}
};

} // namespace

int main(int argc, char **argv)
{
	if (U_Birth("MC_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) || MC_Birth(0, 0))
		return 1;
	RatioReporter reporter;
	const int result = vt_bench::RunBenchmarks(argc, argv, reporter);
	MC_Death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}
