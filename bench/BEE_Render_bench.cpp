/*
 * BEE_Render_bench -- a 1920 x 1080 composition of 50 transformed layers at best quality rendered
 * through the composition pipeline (a fresh frame each time: the cache is emptied between runs),
 * against the same 50 PF_TransformWorld calls with the same matrices made directly onto a cleared
 * world, in the same run; without and with motion blur (17 matrices per layer). At the end the
 * ratios (the pipeline's overhead) are printed.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BEE_Cache.h"
#include "BEE_Geometry.h"
#include "BEE_LayerCmd.h"
#include "BEE_Render.h"
#include "M.h"
#include "MC.h"
#include "PF_Transform.h"
#include "PF_World.h"
#include "PF_Xfer.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

// 50 layers in a 1920 × 1080 composition, all showing one 400 × 300 solid.
constexpr int32_t kWidth = 1920, kHeight = 1080, kLayers = 50;
constexpr int32_t kSolidWidth = 400, kSolidHeight = 300;

// What BuildScene makes: the composition, its single solid and the layers in the order they were
// created.
struct Scene {
	BEE_ItemH comp = nullptr;
	BEE_ItemH solid = nullptr;
	std::vector<BEE_LayerH> layers;
};

// Sets a stream's value through the command layer; time is passed on as given, null for the calls
// without a time. Only the first two of the four values vary.
void SetValue(BEE_LayerH layer, int32_t type, double a, double b, const T_Time *time = nullptr)
{
	TDB_StreamHandle stream = nullptr;
	BEE_GetStream(layer, type, &stream);
	const double values[4] = {a, b, 0, 0};
	BEE_CmdSetStreamValue(stream, time, values);
}

/* 50 layers of one solid spread over the frame, each scaled and turned; with motion blur each
 * moves 40 pixels per frame. */
bool BuildScene(Scene *scene, bool blur)
{
	// Each scene starts a new project; Pipeline and Direct dispose of it when they end.
	if (BEEp_NewProject())
		return false;
	BEE_ProjectRec *project = nullptr;
	BEE_QueryProject(&project);
	if (BEEp_NewItem(BEE_ItemComp, "Bench", &scene->comp) || BEEp_InsertItem(project->root, -1, scene->comp) ||
	    BEEp_NewItem(BEE_ItemSolid, "Solid", &scene->solid) || BEEp_InsertItem(project->root, -1, scene->solid))
		return false;
	BEE_CompPart &comp = (**scene->comp).u.comp;
	comp.width = kWidth;
	comp.height = kHeight;
	comp.flags = blur ? BEE_CompFlagMotionBlur : 0;
	// A shutter of half a frame that opens at the frame's start; Options copies it into the render
	// options through BEE_SetupROShutterFromItem.
	comp.shutterAngle = {1, 2};
	comp.shutterPhase = {0, 1};
	(**scene->solid).u.solid.width = kSolidWidth;
	(**scene->solid).u.solid.height = kSolidHeight;
	(**scene->solid).u.solid.color = 0xC08040;
	// With blur, position gets one value at 0 s and one at 1/30 s, so each layer moves 40 pixels
	// between the two.
	const T_Time t0 = {0, 1}, t1 = {1, 30};
	for (int32_t i = 0; i < kLayers; ++i) {
		BEE_LayerH layer = nullptr;
		// Each layer goes to index 0, ahead of those created before it, so the last one created
		// ends up first in the composition.
		if (BEEp_NewLayer(scene->comp, BEE_LayerAV, scene->solid, nullptr, &layer) || BEEp_InsertLayer(layer, 0))
			return false;
		(**layer).transferMode = PF_XferMode_InFront;
		(**layer).quality = BEE_QualityBest;
		if (blur)
			(**layer).switches |= BEE_SwitchMotionBlur;
		// A grid of 10 columns 180 pixels apart and 5 rows 200 apart: layer 23 sits at x = 100 + 3
		// × 180 = 640, y = 100 + 2 × 200 = 500.
		const double x = 100 + (i % 10) * 180, y = 100 + (i / 10) * 200;
		// Scale runs from 60 × 80 for layer 0 to 109 × 55.5 for layer 49; rotation runs from 0 to
		// 343 in steps of 7; opacity 70 matches the opacities used in Direct.
		SetValue(layer, BEE_StreamScale, 60 + i, 80 - i / 2.0);
		SetValue(layer, BEE_StreamZRotation, i * 7.0, 0);
		SetValue(layer, BEE_StreamOpacity, 70, 0);
		if (blur) {
			SetValue(layer, BEE_StreamPosition, x, y, &t0);
			SetValue(layer, BEE_StreamPosition, x + 40, y, &t1);
		} else {
			SetValue(layer, BEE_StreamPosition, x, y);
		}
		scene->layers.push_back(layer);
	}
	return true;
}

BEE_RenderOptions Options(const Scene &scene)
{
	BEE_RenderOptions o = {};
	o.time = {0, 1};
	o.layerLimit = -1;
	o.dsf = BEE_MAKE_DSF(1, 1);
	BEE_SetupROShutterFromItem(scene.comp, &o);
	return o;
}

// Empties the global cache bag, so the next checkout finds no cached frame and has to render.
void EmptyCache()
{
	MC_BagH bag = nullptr;
	MC_GetGlobalBag(&bag);
	MC_RemoveAllStuffsFromBag(bag);
}

void Pipeline(benchmark::State &state, bool blur)
{
	Scene scene;
	if (!BuildScene(&scene, blur)) {
		state.SkipWithError("scene");
		return;
	}
	const BEE_RenderOptions o = Options(scene);
	for (auto _ : state) {
		// Emptying the cache is kept out of the timing; only the render and the check-in are
		// measured.
		state.PauseTiming();
		EmptyCache();
		state.ResumeTiming();
		BEE_ItemFrame frame = {};
		if (BEE_RenderCompFrameCheckout(scene.comp, &o, &frame)) {
			state.SkipWithError("render failed");
			break;
		}
		BEE_RenderCompFrameCheckin(&frame);
	}
	// The cache is emptied before the project is disposed of, so no frame of this scene stays
	// behind for the next benchmark.
	EmptyCache();
	BEEp_DisposeProject();
	BEEp_ResetCommands();
}

/* The matrices the pipeline hands over: 1, or 17 across half a frame. */
std::vector<std::vector<M_Matrix3>> Matrices(const Scene &scene, bool blur)
{
	std::vector<std::vector<M_Matrix3>> all;
	// Walks the layers in reverse creation order, which is their index order in the composition
	// because each was inserted at index 0.
	for (auto it = scene.layers.rbegin(); it != scene.layers.rend(); ++it) {
		// With blur, PF_TRANSFORM_MAX_MATRICES samples per layer (17, as the header comment says);
		// without blur, one.
		std::vector<M_Matrix3> ms(blur ? PF_TRANSFORM_MAX_MATRICES : 1);
		for (size_t i = 0; i < ms.size(); ++i) {
			// Sample i lies at i/960 s, so 17 samples span 0 to 16/960 = 1/60 s, half of a 1/30 s
			// frame, the half shutter set in BuildScene.
			const T_Time t = {(int32_t)i, 960};
			BEE_GetLayerToCompMatrix(*it, &t, &ms[i]);
		}
		all.push_back(ms);
	}
	return all;
}

void Direct(benchmark::State &state, bool blur)
{
	Scene scene;
	if (!BuildScene(&scene, blur)) {
		state.SkipWithError("scene");
		return;
	}
	const std::vector<std::vector<M_Matrix3>> matrices = Matrices(scene, blur);
	PF_LayerDef source, dest;
	// The source is the size of the solid and the destination the size of the composition.
	PF_NewWorld(nullptr, kSolidWidth, kSolidHeight, 0, &source);
	PF_NewWorld(nullptr, kWidth, kHeight, 0, &dest);
	// Alpha first, then red 0xC0, green 0x80 and blue 0x40: the solid's colour 0xC08040 at full
	// alpha.
	const PF_Pixel8 color = {255, 0xC0, 0x80, 0x40};
	PF_Fill(nullptr, &color, nullptr, &source);
	const PF_CompositeMode mode = {PF_XferMode_InFront, 0, 0, 0};
	// The layers' opacity of 70: 0.7 × 255 = 178.5 rounds to 179, and 0.7 × 32768 = 22937.6 rounds
	// to 22938.
	const uint8_t opacity8 = 179;
	const uint16_t opacity15 = 22938;
	for (auto _ : state) {
		// Clearing the whole destination, 1080 rows of row_bytes each, happens inside the timed
		// part.
		std::memset(dest.data, 0, (size_t)dest.row_bytes * kHeight);
		for (const std::vector<M_Matrix3> &ms : matrices)
			PF_TransformWorld(&source, &dest, (int32_t)ms.size(), ms.data(), 1, opacity8, opacity15, &mode,
			                  nullptr, 0);
		benchmark::DoNotOptimize(dest.data);
	}
	PF_DisposeWorld(nullptr, &source);
	PF_DisposeWorld(nullptr, &dest);
	BEEp_DisposeProject();
	BEEp_ResetCommands();
}

void PipelineSharp(benchmark::State &state) { Pipeline(state, false); }
void DirectSharp(benchmark::State &state) { Direct(state, false); }
void PipelineBlurred(benchmark::State &state) { Pipeline(state, true); }
void DirectBlurred(benchmark::State &state) { Direct(state, true); }

// Real time is used for all four, the same clock the reporter compares.
BENCHMARK(PipelineSharp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectSharp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PipelineBlurred)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectBlurred)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMillisecond, Clock::Real) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("PipelineSharp", "DirectSharp");
		PrintRatio("PipelineBlurred", "DirectBlurred");
	}
};

} // namespace

int main(int argc, char **argv)
{
	int32_t started = 0;
	if (U_Birth("BEE_Render_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) ||
	    M_Birth(M_ServiceBasic, &started) || PF_Birth() || MC_Birth(0, 0))
		return 1;
	Up_SetInteract(0);
	RatioReporter reporter;
	const int result = vt_bench::RunBenchmarks(argc, argv, reporter);
	MC_Death();
	PF_Death();
	M_Death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}
