/*
 * vantor_jobs_bench -- `vantor render --jobs 2` against `--jobs 1` on the same 60 frames: the
 * speed-up that worker processes give. Each run renders a 960x540 composition of eight
 * motion-blurred solids moving across a background, 60 frames at 30 fps, to PNG files.
 *
 * The tool is found beside this program's build folder (../tools/vantor), or at $VANTOR_TOOL.
 * Times are wall-clock times of whole runs (the work happens in the tool's processes).
 */
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "BEE.h"
#include "BEE_Layer.h"
#include "BEE_LayerCmd.h"
#include "BEE_ProjectFile.h"
#include "FILE.h"
#include "M.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "VAL.h"
#include "VT.h"
#include "bench_support.h"

namespace {

// Builds a project file with the library inside a fresh temporary folder, then times whole runs of
// the external render tool with one and two jobs by forking and executing it, and prints the ratio
// and speed-up at the end. main sets g_tool and g_folder before any benchmark runs, because
// RunTool reads both. The library is started and stopped within BuildProject, so the timed runs
// involve only the tool's processes.
std::string g_folder;
std::string g_tool;

bool Ok(ErrCode err) { return err == VT_ErrNone; }

// Makes the position stream keyed, keys (x0, y0) at 0 and (x1, y1) at 1200/600 = 2 s (the whole
// composition), then switches on the layer's motion blur.
bool Animate(BEE_LayerH layer, double x0, double y0, double x1, double y1)
{
	TDB_StreamHandle stream = nullptr;
	if (!Ok(BEE_GetStream(layer, BEE_StreamPosition, &stream)) || !Ok(TDB_SetConstant(stream, 0, 0)))
		return false;
	const double a[3] = {x0, y0, 0.0}, b[3] = {x1, y1, 0.0};
	const T_Time t0 = {0, 600}, t1 = {1200, 600};
	return Ok(BEE_CmdSetStreamValue(stream, &t0, a)) && Ok(BEE_CmdSetStreamValue(stream, &t1, b)) &&
	       Ok(BEE_CmdSetLayerSwitch(layer, BEE_SwitchMotionBlur, 1));
}

// Two seconds at 30 fps (16.16 fixed) gives the 60 rendered frames. Block i moves from (100 + 90i,
// 80 + 50i) to (860 - 70i, 460 - 40i), e.g. block 7 goes from (730, 430) to (370, 180). Its colour
// 0x305080 + 0x101008 * i carries between no bytes for i up to 7 (block 7: 0xA0C0B8). The first
// failure answers false.
bool BuildComp()
{
	BEE_CompSettings settings = {};
	std::snprintf(settings.name, sizeof settings.name, "Bench");
	settings.duration = {2, 1};
	settings.furtherTime = {0, 1};
	settings.width = 960;
	settings.height = 540;
	settings.frameRate = 30 << 16;
	settings.pixelAspect = {1, 1};
	settings.dsf = BEE_MAKE_DSF(1, 1);
	settings.flags = BEE_CompFlagMotionBlur;
	settings.shutterAngle = {1, 2};
	settings.shutterPhase = {0, 1};
	BEE_ItemH comp = nullptr;
	BEE_LayerH layer = nullptr;
	if (!Ok(BEE_CmdNewComp(nullptr, &settings, &comp)) ||
	    !Ok(BEE_CmdNewSolidLayer(comp, "Background", 960, 540, 0x203040, -1, &layer)))
		return false;
	for (int32_t i = 0; i < 8; ++i) {
		if (!Ok(BEE_CmdNewSolidLayer(comp, "Block", 200, 120, 0x305080u + 0x101008u * (uint32_t)i, -1, &layer)) ||
		    !Animate(layer, 100.0 + 90 * i, 80.0 + 50 * i, 860.0 - 70 * i, 460.0 - 40 * i))
			return false;
	}
	return true;
}

/* Makes the project file with the library, then stops the library again: the tool opens it. */
bool BuildProject(const std::string &path)
{
	// The || chain stops at the first birth that answers non-zero; the deaths below run in reverse
	// order, after the project is disposed of and the commands reset.
	int32_t started = 0;
	if (U_Birth("vantor_jobs_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) || FILE_Birth() ||
	    M_Birth(M_ServiceBasic, &started) || VAL_Birth() || BEEp_NewProject())
		return false;
	const bool ok = BuildComp() && Ok(BEE_SaveProject(path.c_str(), 0, 0));
	BEEp_DisposeProject();
	BEEp_ResetCommands();
	VAL_Death();
	M_Death();
	FILE_Death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return ok;
}

// Each job count writes to its own subfolder of g_folder. The child calls _exit(127) when execl
// fails, so it never returns into the benchmark loop. Success needs a normal exit with status 0.
bool RunTool(const char *jobs)
{
	const std::string out = g_folder + "/jobs" + jobs + "/f_####.png";
	const pid_t pid = fork();
	if (pid == 0) {
		execl(g_tool.c_str(), g_tool.c_str(), "render", (g_folder + "/bench.vtp").c_str(), "--jobs", jobs, "-o",
		      out.c_str(), "--quiet", "--no-progress", (char *)nullptr);
		_exit(127);
	}
	int status = 0;
	return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Jobs(benchmark::State &state, const char *jobs)
{
	for (auto _ : state) {
		// A skipped run is marked as an error, which the reporter leaves out, so no ratio is
		// printed for it.
		if (!RunTool(jobs)) {
			state.SkipWithError("the render failed");
			break;
		}
	}
}

void RenderJobs1(benchmark::State &state) { Jobs(state, "1"); }
void RenderJobs2(benchmark::State &state) { Jobs(state, "2"); }

// One iteration per repetition and three repetitions, on the wall clock, since the work happens in
// child processes; the reporter keeps the median.
BENCHMARK(RenderJobs1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(RenderJobs2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);

class JobsReporter : public vt_bench::RatioReporter {
public:
	JobsReporter() : vt_bench::RatioReporter(benchmark::kSecond, Clock::Real) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("RenderJobs2", "RenderJobs1");
		double two, one;
		// The speed-up is the one-job time over the two-job time, e.g. 12 s and 7.5 s give 1.60.
		if (FindPair("RenderJobs2", "RenderJobs1", &two, &one) && two > 0)
			std::printf("speed-up of --jobs 2 over --jobs 1 on 60 frames: %.2f\n", one / two);
	}
};

// Without VANTOR_TOOL, the last two path components of the running program are dropped, e.g.
// /b/bench/vantor_jobs_bench gives /b/tools/vantor. readlink adds no terminator, so the string
// takes the byte count n, or stays empty on failure.
std::string FindTool()
{
	if (const char *env = std::getenv("VANTOR_TOOL"))
		return env;
	char self[PATH_MAX] = "";
	const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
	std::string path(self, n > 0 ? (size_t)n : 0);
	path = path.substr(0, path.find_last_of('/'));   /* .../bench */
	return path.substr(0, path.find_last_of('/')) + "/tools/vantor";
}

} // namespace

int main(int argc, char **argv)
{
	g_tool = FindTool();
	if (access(g_tool.c_str(), X_OK) != 0) {
		std::fprintf(stderr, "vantor_jobs_bench: the tool %s is missing (build the target vantor_tool, or set VANTOR_TOOL)\n",
		             g_tool.c_str());
		return 1;
	}
	char folder[] = "/tmp/vantor-jobs-bench-XXXXXX";
	if (!mkdtemp(folder))
		return 1;
	g_folder = folder;
	int result = 1;
	if (BuildProject(g_folder + "/bench.vtp")) {
		JobsReporter reporter;
		result = vt_bench::RunBenchmarks(argc, argv, reporter);
	} else {
		std::fprintf(stderr, "vantor_jobs_bench: the project could not be made\n");
	}
	// The temporary folder is removed whatever the result.
	std::system(("rm -rf '" + g_folder + "'").c_str());
	return result;
}
