/*
 * bench_list -- sorted insertion of 100,000 random 4-byte keys (LIST_InsertSorted) and binary
 * search in a list of a million items (LIST_GetSortedItem), against std::vector with
 * std::lower_bound (and insert) on the same data, in the same run. At the end the ratios are
 * printed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "LIST.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

constexpr int32_t kInsertedKeys = 100000;
constexpr int32_t kSearchedItems = 1000000;
constexpr int32_t kLookups = 100000;

// Casting the generator's 32-bit output to int32_t spreads keys over negative values too, and
// duplicates may occur. Each data set has its own fixed seed, so every run sees the same keys.
std::vector<int32_t> RandomKeys(int32_t count, uint32_t seed)
{
	std::mt19937 random(seed);
	std::vector<int32_t> keys((size_t)count);
	for (int32_t &k : keys)
		k = (int32_t)random();
	return keys;
}

const std::vector<int32_t> &InsertedKeys()
{
	static const std::vector<int32_t> keys = RandomKeys(kInsertedKeys, 1);
	return keys;
}

const std::vector<int32_t> &SearchedItems()
{
	// Built and sorted once, on first use, outside any timed loop.
	static const std::vector<int32_t> items = [] {
		std::vector<int32_t> v = RandomKeys(kSearchedItems, 2);
		std::sort(v.begin(), v.end());
		return v;
	}();
	return items;
}

/* Half of the keys looked up are items of the list, half are random. */
const std::vector<int32_t> &LookedUpKeys()
{
	// Even positions are replaced by a list item picked by the key modulo a million. For example,
	// a key of 4,000,123 picks item 123. Odd positions keep their random key and mostly miss.
	static const std::vector<int32_t> keys = [] {
		std::vector<int32_t> k = RandomKeys(kLookups, 3);
		for (size_t i = 0; i < k.size(); i += 2)
			k[i] = SearchedItems()[(size_t)((uint32_t)k[i] % (uint32_t)kSearchedItems)];
		return k;
	}();
	return keys;
}

// The vector starts empty on each iteration, so the cost covers the growth and every shift of the
// tail that an insert makes.
void VectorInsertSorted(benchmark::State &state)
{
	for (auto _ : state) {
		std::vector<int32_t> v;
		for (int32_t key : InsertedKeys())
			v.insert(std::lower_bound(v.begin(), v.end(), key), key);
		benchmark::DoNotOptimize(v.data());
	}
}

void ListInsertSorted(benchmark::State &state)
{
	// The list is created and disposed inside the timed loop, just as the vector is rebuilt.
	for (auto _ : state) {
		LIST_Handle list = nullptr;
		if (LIST_New(0, 4, 1024, 1, &list))
			std::abort();
		for (int32_t key : InsertedKeys())
			if (LIST_InsertSorted(&key, nullptr, nullptr, list, nullptr))
				std::abort();
		LIST_Dispose(list, nullptr);
	}
}

void VectorLowerBound(benchmark::State &state)
{
	const std::vector<int32_t> &items = SearchedItems();
	for (auto _ : state) {
		int64_t sum = 0;
		for (int32_t key : LookedUpKeys()) {
			const auto at = std::lower_bound(items.begin(), items.end(), key);
			// Adding the match flag and the position keeps the search result in use.
			sum += (at != items.end() && *at == key) + (at - items.begin());
		}
		benchmark::DoNotOptimize(sum);
	}
}

// The already sorted items are loaded before timing, so only the lookups are measured.
void ListGetSortedItem(benchmark::State &state)
{
	LIST_Handle list = nullptr;
	if (LIST_New(0, 4, kSearchedItems, 1, &list))
		std::abort();
	for (int32_t item : SearchedItems())
		if (LIST_Insert(&item, -1, list))
			std::abort();
	for (auto _ : state) {
		int64_t sum = 0;
		for (int32_t key : LookedUpKeys()) {
			int32_t found = 0;
			int32_t index = 0;
			LIST_GetSortedItem(list, nullptr, nullptr, &key, &found, nullptr, &index);
			// The same sum as the vector baseline, built from the found flag and the index.
			sum += found + index;
		}
		benchmark::DoNotOptimize(sum);
	}
	LIST_Dispose(list, nullptr);
}

BENCHMARK(VectorInsertSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(ListInsertSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorLowerBound)->Unit(benchmark::kMillisecond);
BENCHMARK(ListGetSortedItem)->Unit(benchmark::kMillisecond);

/* The console report, followed by each list operation's time relative to its baseline. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMillisecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("ListInsertSorted", "VectorInsertSorted");
		PrintRatio("ListGetSortedItem", "VectorLowerBound");
	}
};

} // namespace

int main(int argc, char **argv)
{
	// Only the U and STR services are started here, since LIST is the only library code these
	// benchmarks call.
	if (U_Birth("bench_list", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()))
		return 1;
	RatioReporter reporter;
	const int result = vt_bench::RunBenchmarks(argc, argv, reporter);
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}
