/*
 * BEE_ProjectFile_bench -- saving and opening a project of 200 compositions, each with 20 solid
 * layers whose 10 animated streams have 10 keys each, against writing and reading the same number
 * of bytes with plain file I/O, in the same run. At the end the ratios and the file size are
 * printed.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BEE_Layer.h"
#include "BEE_ProjectFile.h"
#include "FILE.h"
#include "M.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

// Together these give 200 × 20 = 4,000 layers and, with the ten entries of kAnimated, 40,000
// animated streams of ten keys each, 400,000 keys in all.
constexpr int32_t kComps = 200;
constexpr int32_t kLayers = 20;
constexpr int32_t kKeys = 10;
/* the animated streams of a 3D solid layer */
constexpr int32_t kAnimated[] = {BEE_StreamAnchor,    BEE_StreamPosition,  BEE_StreamScale,
                                 BEE_StreamZRotation, BEE_StreamOpacity,   BEE_StreamXRotation,
                                 BEE_StreamYRotation, BEE_StreamAmbient,   BEE_StreamDiffuse,
                                 BEE_StreamSpecular};

// gSavedPath is written once during the build and after that only read, by OpenProject, PlainRead
// and the size check in main; SaveProject writes gProjectPath and PlainWrite writes gPlainPath, so
// the timed saves never change the file being opened.
std::string gProjectPath, gPlainPath, gSavedPath;
// Size of the file at gSavedPath, measured in main after the build; it sets the byte counts
// reported by all four benchmarks and how much PlainWrite writes, and it stays 0 if that file
// cannot be opened.
int64_t gFileSize = 0;

// Gives a stream kKeys linear keys; a null stream returns false, so a stream type missing from the
// layer stops the whole build.
bool Animate(TDB_StreamHandle stream)
{
	if (!stream || TDB_SetConstant(stream, 0, 1))
		return false;
	// One value per dimension of the stream, so streams of any dimension count are filled the same
	// way.
	std::vector<double> value((size_t)(**stream).dimensions);
	for (int32_t k = 0; k < kKeys; ++k) {
		for (double &v : value)
			v = k * 3.5 + 1;
		// Keys at times k × 60, with values 1, 4.5, 8 … 32.5 for k = 0 … 9; every dimension of a
		// key gets the same value.
		if (TDB_InsertKeyF(stream, nullptr, k * 60, 1, value.data(), TDB_InterpLinear, TDB_InterpLinear))
			return false;
	}
	return true;
}

bool AddLayer(BEE_ItemH comp, int32_t index)
{
	BEE_ItemH solid = nullptr;
	BEE_LayerH layer = nullptr;
	const std::string name = "Solid " + std::to_string(index);
	if (BEEp_NewItem(BEE_ItemSolid, name.c_str(), &solid) || BEEp_NewLayer(comp, BEE_LayerAV, solid, nullptr, &layer))
		return false;
	(**layer).switches |= BEE_Switch3D;
	// The 3D switch is set before the streams are rebuilt, and the layer is inserted only
	// afterwards; the loop below indexes streams by the kAnimated types, which include X and Y
	// rotation, ambient, diffuse and specular.
	if (BEEp_RebuildLayerStreams(layer) || BEEp_InsertLayer(layer, -1))
		return false;
	for (int32_t type : kAnimated)
		if (!Animate((**layer).streams[type]))
			return false;
	return true;
}

bool BuildProject(void)
{
	if (BEEp_NewProject())
		return false;
	BEE_ProjectRec *project = nullptr;
	BEE_QueryProject(&project);
	for (int32_t c = 0; c < kComps; ++c) {
		BEE_ItemH comp = nullptr;
		const std::string name = "Comp " + std::to_string(c);
		if (BEEp_NewItem(BEE_ItemComp, name.c_str(), &comp) || BEEp_InsertItem(project->root, -1, comp))
			return false;
		for (int32_t l = 0; l < kLayers; ++l)
			if (!AddLayer(comp, l))
				return false;
	}
	// The one save outside the timing: it produces the file that OpenProject and PlainRead read
	// and whose size main measures.
	return BEE_SaveProject(gSavedPath.c_str(), 0, 0) == 0;
}

void SaveProject(benchmark::State &state)
{
	// Each iteration saves the whole project again to gProjectPath; the first failure ends the
	// run.
	for (auto _ : state)
		if (BEE_SaveProject(gProjectPath.c_str(), 0, 0)) {
			state.SkipWithError("saving failed");
			break;
		}
	// Throughput assumes every save writes gFileSize bytes, the size of the file saved during the
	// build.
	state.SetBytesProcessed(state.iterations() * gFileSize);
}

void OpenProject(benchmark::State &state)
{
	// Every iteration opens the same file, the one BuildProject saved.
	for (auto _ : state)
		if (BEE_OpenProject(gSavedPath.c_str(), nullptr)) {
			state.SkipWithError("opening failed");
			break;
		}
	state.SetBytesProcessed(state.iterations() * gFileSize);
}

/* The same bytes in 64 KiB writes and reads through the C library. */
void PlainWrite(benchmark::State &state)
{
	const std::vector<char> block(65536, 'x');
	for (auto _ : state) {
		FILE *out = std::fopen(gPlainPath.c_str(), "wb");
		// gFileSize bytes in 64 KiB blocks, the last one cut to what remains: a 150,000-byte file
		// takes 65,536 + 65,536 + 18,928. If the file cannot be opened, the iteration writes
		// nothing.
		for (int64_t done = 0; out && done < gFileSize; done += (int64_t)block.size())
			std::fwrite(block.data(), 1, (size_t)std::min<int64_t>((int64_t)block.size(), gFileSize - done), out);
		if (out)
			std::fclose(out);
	}
	state.SetBytesProcessed(state.iterations() * gFileSize);
}

void PlainRead(benchmark::State &state)
{
	std::vector<char> block(65536);
	for (auto _ : state) {
		// Reads the project file itself, not gPlainPath, until end of file; total is kept so that
		// the reads are not optimised away.
		FILE *in = std::fopen(gSavedPath.c_str(), "rb");
		size_t total = 0;
		while (in && !std::feof(in))
			total += std::fread(block.data(), 1, block.size(), in);
		if (in)
			std::fclose(in);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * gFileSize);
}

BENCHMARK(SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenProject)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

class RatioReporter : public vt_bench::RatioReporter {
public:
	// The ratios use real time, which also counts time spent waiting on file I/O that CPU time
	// leaves out.
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMillisecond, Clock::Real) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		// The stream count is taken from the size of kAnimated, 10.
		std::printf("project file: %lld bytes (%d compositions x %d layers x %d streams of %d keys)\n",
		            (long long)gFileSize, kComps, kLayers, (int)(sizeof kAnimated / sizeof kAnimated[0]), kKeys);
		PrintRatio("SaveProject", "PlainWrite");
		PrintRatio("OpenProject", "PlainRead");
	}
};

} // namespace

int main(int argc, char **argv)
{
	int32_t started = 0;
	if (U_Birth("BEE_ProjectFile_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) ||
	    M_Birth(M_ServiceBasic, &started) || FILE_Birth())
		return 1;
	Up_SetInteract(0);
	// The process ID in the name keeps runs that happen at the same time from sharing the three
	// files.
	const std::string base = "/tmp/vt-projfile-bench-" + std::to_string(getpid());
	gProjectPath = base + "-save.vtp";
	gSavedPath = base + "-open.vtp";
	gPlainPath = base + "-plain.bin";
	int result = 1;
	if (BuildProject()) {
		FILE *in = std::fopen(gSavedPath.c_str(), "rb");
		if (in) {
			std::fseek(in, 0, SEEK_END);
			gFileSize = std::ftell(in);
			std::fclose(in);
		}
		RatioReporter reporter;
		result = vt_bench::RunBenchmarks(argc, argv, reporter);
	} else {
		std::fprintf(stderr, "could not build the project\n");
	}
	// All three files are removed whether or not the build succeeded.
	for (const std::string &path : {gProjectPath, gSavedPath, gPlainPath})
		std::remove(path.c_str());
	BEEp_DisposeProject();
	BEEp_ResetCommands();
	FILE_Death();
	M_Death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}
