/*
 * BEE_Items_bench -- the project tree's walks and ID look-ups on a project of 10,000 items in nested
 * folders (100 folders of 99 items, every tenth folder inside the one before it), against a plain
 * walk over a std::vector of the same IDs, in the same run. At the end the ratios are printed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BEE.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

constexpr int32_t kFolders = 100;
constexpr int32_t kItemsPerFolder = 99;

std::vector<uint32_t> gIds;

bool BuildProject()
{
	BEE_ProjectRec *project = nullptr;
	if (BEEp_NewProject() || BEE_QueryProject(&project))
		return false;
	BEE_ItemH parent = nullptr;
	for (int32_t f = 0; f < kFolders; ++f) {
		BEE_ItemH folder = nullptr;
		if (BEEp_NewItem(BEE_ItemFolder, "Folder", &folder) ||
		    BEEp_InsertItem(f % 10 == 0 ? project->root : parent, -1, folder))
			return false;
		gIds.push_back((**folder).id);
		for (int32_t i = 0; i < kItemsPerFolder; ++i) {
			BEE_ItemH item = nullptr;
			if (BEEp_NewItem(BEE_ItemSolid, "Solid", &item) || BEEp_InsertItem(folder, -1, item))
				return false;
			gIds.push_back((**item).id);
		}
		parent = folder;
	}
	return true;
}

ErrCode CountItem(void *refcon, BEE_ItemH item, BEE_ItemH, int32_t)
{
	*static_cast<uint64_t *>(refcon) += (**item).id;
	return 0;
}

void ForEachItem(benchmark::State &state)
{
	for (auto _ : state) {
		uint64_t sum = 0;
		BEE_ForEachItem(nullptr, CountItem, &sum, BEE_IterFolders);
		benchmark::DoNotOptimize(sum);
	}
}

void VectorWalk(benchmark::State &state)
{
	for (auto _ : state) {
		uint64_t sum = 0;
		for (uint32_t id : gIds)
			sum += id;
		benchmark::DoNotOptimize(sum);
	}
}

/* Every ID looked up once per iteration. */
void LookupItemID(benchmark::State &state)
{
	for (auto _ : state) {
		for (uint32_t id : gIds) {
			BEE_ItemH item = nullptr;
			BEE_LookupItemID(id, &item);
			benchmark::DoNotOptimize(item);
		}
	}
}

/* The baseline of a look-up: the same search as a plain walk, std::find over the vector of IDs. */
void VectorLookup(benchmark::State &state)
{
	for (auto _ : state) {
		for (uint32_t id : gIds) {
			auto found = std::find(gIds.begin(), gIds.end(), id);
			benchmark::DoNotOptimize(found);
		}
	}
}

BENCHMARK(ForEachItem)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(LookupItemID)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorLookup)->Unit(benchmark::kMillisecond);

/* The console report, followed by each tree operation's time relative to its vector baseline. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMillisecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("ForEachItem", "VectorWalk");
		PrintRatio("LookupItemID", "VectorLookup");
	}
};

} // namespace

int main(int argc, char **argv)
{
	if (U_Birth("BEE_Items_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()))
		return 1;
	Up_SetInteract(0);
	int result = 1;
	if (BuildProject()) {
		RatioReporter reporter;
		result = vt_bench::RunBenchmarks(argc, argv, reporter);
	}
	BEEp_DisposeProject();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}
