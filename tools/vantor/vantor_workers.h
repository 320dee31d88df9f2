/*
 * vantor_workers.h -- rendering in worker processes. The library is single-threaded and keeps its
 * state process-wide, so a render spreads over processes: each worker is forked, starts the
 * library, opens the project itself and renders its share of the frames (every N-th frame, so
 * that the workers finish together), telling the parent through a pipe of each frame it finished
 * and of its failure, if any.
 */
#ifndef VANTOR_WORKERS_H
#define VANTOR_WORKERS_H

#include <functional>
#include <string>
#include <vector>

#include "vantor_output.h"

namespace vantor {

/* Where the frames' outcomes go: the progress display and contact sheet of the process that
 * shows them. */
class FrameSink {
public:
	virtual ~FrameSink() = default;
	/* A frame was written; thumbnail is null unless a contact sheet is made. */
	virtual void FrameDone(int64_t frame, const Image *thumbnail) = 0;
	/* The render failed (or was interrupted) with this message. */
	virtual void Failed(const std::string &message) = 0;
};

/* Outcome of a render: the exit status of the tool. */
enum RenderStatus { kRenderDone = 0, kRenderFailed = 1, kRenderInterrupted = 130 };

/* Renders frames (in *frames* order) in this process or a worker; answers the status. */
using RenderJob = std::function<RenderStatus(const std::vector<int64_t> &frames, FrameSink &sink)>;

/* The frames of worker index among jobs workers: every jobs-th frame from the index-th. */
std::vector<int64_t> WorkerShare(const std::vector<int64_t> &frames, int32_t jobs, int32_t index);

/* Runs job in jobs worker processes over their shares, relaying their outcomes to sink. The first
 * failure is relayed and the other workers are interrupted (they stop between frames or through
 * the engine's abort poll). A SIGINT reaching the parent is passed on to the workers. Answers the
 * worst status: failed before interrupted before done. */
RenderStatus RunWorkers(int32_t jobs, const std::vector<int64_t> &frames, const RenderJob &job,
                        FrameSink &sink);

} // namespace vantor

#endif
