/*
 * vantor_render.cpp -- planning a render (project, composition, frames, file names, folders) and
 * carrying it out in this process or in worker processes.
 */
#include "vantor_render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "EMUL.h"
#include "vantor_contact.h"
#include "vantor_engine.h"
#include "vantor_progress.h"
#include "vantor_workers.h"

namespace vantor {

namespace {

/* Everything a process needs to render its share, decided once by the parent. */
struct Plan {
	RenderArgs args;
	FrameSettings settings;
	CompFacts comp;
	std::vector<int64_t> frames;
	// Either --output as given or the name derived from the composition; RenderFrames and the
	// workers turn it into one file name per frame.
	std::string pattern;
	// Zero until RunRender fills in the given limit or the default.
	uint64_t memoryLimit = 0;
};

// Only sets the flag; RenderFrames checks it between frames and RunWorkers checks it in its poll
// loop.
void OnInterrupt(int) { g_interruptRequested = 1; }

void InstallInterruptHandler()
{
	struct sigaction action = {};
	action.sa_handler = &OnInterrupt;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;  /* file writes finish; the poll loops notice the flag */
	sigaction(SIGINT, &action, nullptr);
}

/* Without --memory-limit the frame cache still has to stay within reason: an eighth of the
 * machine's memory for each process, between 256 MB and 4 GB. */
uint64_t DefaultMemoryLimit(int32_t jobs)
{
	uint64_t total = 0, available = 0;
	EMUL_GetPhysicalMemory(&total, &available);
	// E.g. 32 GB of memory and 4 jobs gives 32/8/4 = 1 GB; a jobs value below 1 counts as 1, and a
	// total of 0 clamps up to 256 MB.
	const uint64_t share = total / 8 / (uint64_t)std::max(jobs, 1);
	return std::clamp<uint64_t>(share, 256ull << 20, 4ull << 30);
}

std::string SizeText(uint64_t bytes)
{
	char text[32];
	// Rounded to whole units, so 2.4 MB prints as "2 MB" and anything under 1 MB prints in KB.
	if (bytes >= (1ull << 20))
		std::snprintf(text, sizeof text, "%.0f MB", (double)bytes / (1 << 20));
	else
		std::snprintf(text, sizeof text, "%.0f KB", (double)bytes / (1 << 10));
	return text;
}

std::string Seconds(double s)
{
	char text[32];
	std::snprintf(text, sizeof text, "%g s", s);
	return text;
}

/* The frames the arguments ask for, checked against the composition. */
bool ChooseFrames(const RenderArgs &args, const CompFacts &comp, std::vector<int64_t> *frames, std::string *error)
{
	// The frame duration is a rational value/scale; e.g. 1/24 gives about 0.0417 s per frame.
	const double frameSeconds = (double)comp.frameDuration.value / (double)comp.frameDuration.scale;
	const std::string where = "composition \"" + comp.name + "\", whose frames are 0-" +
	                          std::to_string(comp.frameCount - 1) + " (0 to " +
	                          Seconds((double)comp.frameCount * frameSeconds) + ")";
	if (comp.frameCount <= 0) {
		*error = "composition \"" + comp.name + "\" has no frames";
		return false;
	}
	int64_t first = 0, last = comp.frameCount - 1;
	switch (args.frames.kind) {
	case FrameSelection::All:
		break;
	case FrameSelection::Range:
		first = args.frames.first;
		last = args.frames.last;
		// Frames are numbered 0 to frameCount-1, so a last frame of 120 in a 120-frame composition
		// is rejected.
		if (last >= comp.frameCount) {
			*error = "frames " + std::to_string(first) + "-" + std::to_string(last) + " lie outside " + where;
			return false;
		}
		break;
	case FrameSelection::Time:
		// The 1e-9 nudge keeps floating-point error from moving an exact frame boundary down one
		// frame; e.g. 1.0 s at 1/24 s per frame gives frame 24.
		first = last = (int64_t)std::floor(args.frames.seconds / frameSeconds + 1e-9);
		if (first >= comp.frameCount) {
			*error = "time " + Seconds(args.frames.seconds) + " lies outside " + where;
			return false;
		}
		break;
	}
	frames->clear();
	// The range is inclusive; a Time selection yields exactly one frame.
	for (int64_t f = first; f <= last; ++f)
		frames->push_back(f);
	return true;
}

std::string DefaultPattern(const std::string &compName)
{
	std::string name = compName.empty() ? "frame" : compName;
	// Slashes are replaced so the name cannot point into folders; e.g. "Main/Title" becomes
	// "Main_Title_####.png".
	std::replace(name.begin(), name.end(), '/', '_');
	return name + "_####.png";
}

/* Renders frames one after the other in this process, writing each file as it is done. */
RenderStatus RenderFrames(Engine &engine, const Plan &plan, const std::vector<int64_t> &frames, FrameSink &sink)
{
	const OutputPattern pattern(plan.pattern);
	for (int64_t frame : frames) {
		// Checked before each frame, so an interrupt stops the loop between frames; an interrupt
		// during a frame comes back through the interrupted flag instead.
		if (g_interruptRequested) {
			sink.Failed("interrupted");
			return kRenderInterrupted;
		}
		Image image;
		bool interrupted = false;
		std::string error;
		if (!engine.RenderFrame(plan.comp, frame, plan.settings, &image, &interrupted, &error)) {
			// The hint is added only when a limit is set and the engine's error contains "(code
			// 4)"; it suggests --memory-limit only when the limit was the default.
			if (!interrupted && plan.memoryLimit && error.find("(code 4)") != std::string::npos)
				error += "; the memory limit of " + SizeText(plan.memoryLimit) + " is too small for this frame" +
				         (plan.args.memoryLimit ? "" : " (raise it with --memory-limit)");
			sink.Failed(error);
			return interrupted ? kRenderInterrupted : kRenderFailed;
		}
		if (!WritePng(pattern.NameFor(frame), image, &error)) {
			sink.Failed(error);
			return kRenderFailed;
		}
		// A thumbnail is made only when a contact sheet was asked for; otherwise the sink gets
		// null.
		if (plan.args.contactSheet.empty()) {
			sink.FrameDone(frame, nullptr);
		} else {
			const Image thumb = MakeThumbnail(image);
			sink.FrameDone(frame, &thumb);
		}
	}
	return kRenderDone;
}

/* A worker: the library started afresh, the project opened, the parent's composition chosen. */
RenderStatus WorkerJob(const Plan &plan, const std::vector<int64_t> &frames, FrameSink &sink)
{
	Engine engine;
	std::string error;
	CompFacts comp;
	// The worker builds its own engine and reopens the project, and it picks the composition by
	// the parent's ordinal with no name, so every process renders the same composition.
	if (!engine.Start(&error) || !engine.OpenProject(plan.args.project, &error) ||
	    !engine.FindComp(std::nullopt, plan.comp.ordinal, plan.settings, &comp, &error) ||
	    !engine.RenderAtFactor(comp, plan.settings, &error) ||
	    (plan.args.best && !engine.OverrideQuality(*plan.args.best, &error))) {
		sink.Failed(error);
		return kRenderFailed;
	}
	engine.LimitMemory(plan.memoryLimit);
	// A copy, so this process's CompFacts replace the parent's while the other planned fields stay
	// as decided.
	Plan own = plan;
	own.comp = comp;
	return RenderFrames(engine, own, frames, sink);
}

/* The parent's view: the progress bar, the thumbnails and the first failure. */
class ShowingSink : public FrameSink {
public:
	ShowingSink(int64_t total, bool showProgress, bool keepThumbnails)
		: progress(total, showProgress), keepThumbnails_(keepThumbnails)
	{
	}
	void FrameDone(int64_t frame, const Image *thumbnail) override
	{
		// The map is keyed by frame number, so thumbnails that workers deliver out of order are
		// still iterated in frame order.
		if (keepThumbnails_ && thumbnail)
			thumbnails[frame] = *thumbnail;
		progress.FrameDone();
	}
	void Failed(const std::string &message) override
	{
		// Only the first message is kept; later failures are usually consequences of it.
		if (failure.empty())
			failure = message;
	}

	ProgressBar progress;
	std::map<int64_t, Image> thumbnails;
	std::string failure;

private:
	bool keepThumbnails_;
};

int Fail(const std::string &message, int status = kRenderFailed)
{
	std::fprintf(stderr, "vantor: %s\n", message.c_str());
	return status;
}

bool ShowProgress(ProgressMode mode)
{
	// Auto shows the bar only when standard error is a terminal.
	return mode == ProgressMode::On || (mode == ProgressMode::Auto && isatty(STDERR_FILENO));
}

} // namespace

int RunRender(const RenderArgs &args)
{
	// Installed before any work starts, so an interrupt at any later point sets the flag rather
	// than killing the process.
	InstallInterruptHandler();
	struct stat st;
	// The project path is checked with stat first, so a missing path or a folder gives a clear
	// message before the engine starts.
	if (stat(args.project.c_str(), &st) != 0)
		return Fail("cannot open project \"" + args.project + "\": " + std::strerror(errno));
	if (!S_ISREG(st.st_mode))
		return Fail("cannot open project \"" + args.project + "\": not a file");

	Plan plan;
	plan.args = args;
	plan.settings = {args.depth, args.downsampleH, args.downsampleV};
	// A limit of zero means none was given on the command line.
	plan.memoryLimit = args.memoryLimit ? args.memoryLimit : DefaultMemoryLimit(args.jobs);
	Engine engine;
	std::string error;
	if (!engine.Start(&error) || !engine.OpenProject(args.project, &error) ||
	    !engine.FindComp(args.comp, -1, plan.settings, &plan.comp, &error) ||
	    !ChooseFrames(args, plan.comp, &plan.frames, &error))
		return Fail(error);
	plan.pattern = args.output.empty() ? DefaultPattern(plan.comp.name) : args.output;
	const OutputPattern pattern(plan.pattern);
	// Without a run of #, every frame would get the same file name; this is a usage error, so the
	// exit status is 2.
	if (plan.frames.size() > 1 && !pattern.HasFrameNumber())
		return Fail("the output \"" + plan.pattern + "\" needs a run of # for the frame number to hold " +
		            std::to_string(plan.frames.size()) + " frames", 2);
	if (!engine.RenderAtFactor(plan.comp, plan.settings, &error) ||
	    (args.best && !engine.OverrideQuality(*args.best, &error)))
		return Fail(error);
	engine.LimitMemory(plan.memoryLimit);

	/* every folder the files go to, made (and checked) before anything is rendered */
	std::set<std::string> folders;
	// The set removes duplicates, so each folder is prepared once, even though most frames share
	// one.
	for (int64_t frame : plan.frames)
		folders.insert(FolderOf(pattern.NameFor(frame)));
	if (!args.contactSheet.empty())
		folders.insert(FolderOf(args.contactSheet));
	std::vector<std::string> created;
	for (const std::string &folder : folders) {
		// On failure, the folders created so far are removed before the error is reported.
		if (!PrepareFolder(folder, &created, &error)) {
			RemoveEmptyFolders(created);
			return Fail(error);
		}
	}

	// Jobs are capped at the frame count; e.g. --jobs 8 for 3 frames uses 3 workers, and 1 or
	// fewer renders in this process.
	const int32_t jobs = (int32_t)std::min<size_t>((size_t)args.jobs, plan.frames.size());
	ShowingSink sink((int64_t)plan.frames.size(), ShowProgress(args.progress), !args.contactSheet.empty());
	RenderStatus status;
	if (jobs <= 1) {
		status = RenderFrames(engine, plan, plan.frames, sink);
	} else {
		// The parent's engine is stopped before forking, because each worker starts its own.
		engine.Stop();
		status = RunWorkers(jobs, plan.frames,
		                    [&plan](const std::vector<int64_t> &frames, FrameSink &s) { return WorkerJob(plan, frames, s); },
		                    sink);
	}
	// Elapsed time and frame count are read before Clear or Finish, which also covers the summary
	// line.
	const double elapsed = sink.progress.ElapsedSeconds();
	const int64_t written = sink.progress.Done();
	if (status != kRenderDone) {
		sink.progress.Clear();
		// Created folders are removed only when no frame was written.
		if (written == 0)
			RemoveEmptyFolders(created);
		const std::string done = written ? " (" + std::to_string(written) + " of " + std::to_string(plan.frames.size()) +
		                                       " frames were written)"
		                                 : "";
		if (status == kRenderInterrupted)
			return Fail("interrupted" + done, kRenderInterrupted);
		return Fail((sink.failure.empty() ? std::string("the render failed") : sink.failure) + done);
	}
	// Finish ends the bar's line on standard error before the summary goes to standard output.
	sink.progress.Finish();
	if (!args.contactSheet.empty()) {
		const Image sheet = AssembleContactSheet(sink.thumbnails, args.contactColumns);
		if (!WritePng(args.contactSheet, sheet, &error))
			return Fail(error);
	}
	if (!args.quiet) {
		const std::string firstName = pattern.NameFor(plan.frames.front());
		const std::string lastName = pattern.NameFor(plan.frames.back());
		// For a single frame, only the first name is printed, with no " to " range.
		std::printf("rendered %zu frame%s of \"%s\" (%dx%d, %d bits per channel) in %.1f s: %s%s%s\n",
		            plan.frames.size(), plan.frames.size() == 1 ? "" : "s", plan.comp.name.c_str(),
		            plan.comp.width, plan.comp.height, args.depth, elapsed, firstName.c_str(),
		            plan.frames.size() > 1 ? " to " : "", plan.frames.size() > 1 ? lastName.c_str() : "");
		if (!args.contactSheet.empty())
			std::printf("contact sheet: %s\n", args.contactSheet.c_str());
	}
	return kRenderDone;
}

} // namespace vantor
