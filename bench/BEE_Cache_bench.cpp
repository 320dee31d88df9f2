/*
 * BEE_Cache_bench -- a 1920 x 1080 frame found in the frame cache (look-up, check-out, check-in)
 * against the check-out of a fresh world of the same size (a new display-bitmap world, cleared,
 * locked and unlocked, disposed of), in the same run. The look-up is measured with the frame alone
 * in its composition's directory and as the last of 300 frames (ten seconds at 30 frames per
 * second). At the end the ratios are printed.
 */
#include <benchmark/benchmark.h>

#include "BEE_Cache.h"
#include "FILE.h"
#include "M.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kFrames = 300;

/* Compositions holding the frame alone, and the frame after kFrames - 1 others. */
BEE_ItemH gAlone = nullptr;
BEE_ItemH gCrowded = nullptr;

BEE_RenderOptions FrameOptions(int32_t frame)
{
	BEE_RenderOptions options{};
	options.time = {frame, 30};
	options.frameDuration = {1, 30};
	options.layerLimit = -1;
	options.dsf = BEE_MAKE_DSF(1, 1);
	options.shutterAngle = {0, 1};
	options.shutterPhase = {0, 1};
	return options;
}

bool StoreFrame(BEE_ItemH comp, int32_t frame, int32_t width, int32_t height)
{
	BM_WorldH world = nullptr;
	if (BM_NewWorld(width, height, 32, &world) || BM_ClearWorldToZeros(world))
		return false;
	const BEE_RenderOptions options = FrameOptions(frame);
	BEE_ItemFrame checkedOut{};
	return BEEp_CacheAddFrame(comp, &options, world, 60, &checkedOut) == 0 &&
	       BEE_CheckinItemFrame(&checkedOut) == 0;
}

bool BuildProject()
{
	BEE_ProjectRec *project = nullptr;
	if (BEEp_NewProject() || BEE_QueryProject(&project))
		return false;
	for (BEE_ItemH *comp : {&gAlone, &gCrowded})
		if (BEEp_NewItem(BEE_ItemComp, "Comp", comp) || BEEp_InsertItem(project->root, -1, *comp))
			return false;
	if (!StoreFrame(gAlone, kFrames - 1, kWidth, kHeight))
		return false;
	for (int32_t i = 0; i < kFrames - 1; ++i)
		if (!StoreFrame(gCrowded, i, 8, 8))
			return false;
	return StoreFrame(gCrowded, kFrames - 1, kWidth, kHeight);
}

void FindFrame(benchmark::State &state, BEE_ItemH comp)
{
	const BEE_RenderOptions options = FrameOptions(kFrames - 1);
	for (auto _ : state) {
		int32_t found = 0, reused = 0;
		BEE_ItemFrame frame{};
		BEE_CheckoutCachedItemFrame(nullptr, comp, &options, 0, &found, &reused, &frame);
		if (!found) {
			state.SkipWithError("the frame was not found");
			break;
		}
		benchmark::DoNotOptimize(frame.world);
		BEE_CheckinItemFrame(&frame);
	}
}

void CachedFrame(benchmark::State &state)
{
	FindFrame(state, gAlone);
}

void CachedFrameOf300(benchmark::State &state)
{
	FindFrame(state, gCrowded);
}

void FreshWorld(benchmark::State &state)
{
	for (auto _ : state) {
		BM_WorldH world = nullptr;
		if (BM_NewWorld(kWidth, kHeight, 32, &world)) {
			state.SkipWithError("no world");
			break;
		}
		BM_ClearWorldToZeros(world);
		BM_LoadLockPixels(world, nullptr);
		benchmark::DoNotOptimize(world);
		BM_UnlockPixels(world);
		BM_DisposeWorld(world);
	}
}

BENCHMARK(CachedFrame);
BENCHMARK(CachedFrameOf300);
BENCHMARK(FreshWorld);

/* The console report, followed by each look-up's time relative to a fresh world. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMicrosecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("CachedFrame", "FreshWorld");
		PrintRatio("CachedFrameOf300", "FreshWorld");
	}
};

} // namespace

int main(int argc, char **argv)
{
	int32_t started = 0;
	if (U_Birth("BEE_Cache_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) ||
	    M_Birth(M_ServiceBasic, &started) || FILE_Birth() || MC_Birth(0, 0))
		return 1;
	Up_SetInteract(0);
	int result = 1;
	if (BuildProject()) {
		RatioReporter reporter;
		result = vt_bench::RunBenchmarks(argc, argv, reporter);
	}
	BEEp_DisposeProject();
	MC_Death();
	FILE_Death();
	M_Death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}
