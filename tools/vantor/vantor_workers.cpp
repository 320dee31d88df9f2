/*
 * vantor_workers.cpp -- worker processes and the pipe that carries their outcomes.
 *
 * A message on the pipe is a 32-bit type, a 32-bit payload length and the payload:
 *   kFrameDone  the frame number (64 bits), the thumbnail's width and height (32 bits each, 0 when
 *               there is none) and its 8-bit RGBA samples;
 *   kFailed     the message text.
 */
#include "vantor_workers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vantor_engine.h"

namespace vantor {

namespace {

// The message types on the pipe; PipeSink writes them and Relay reads them.
enum : uint32_t { kFrameDone = 1, kFailed = 2 };

bool WriteAll(int fd, const void *data, size_t size)
{
	const auto *bytes = static_cast<const uint8_t *>(data);
	while (size > 0) {
		const ssize_t n = write(fd, bytes, size);
		// Interrupted writes are retried; a write of zero bytes counts as failure, so the loop
		// cannot spin forever.
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		bytes += n;
		size -= (size_t)n;
	}
	return true;
}

template <typename T>
void Append(std::vector<uint8_t> *out, const T &value)
{
	// The raw bytes are in host order, which is fine here because the reader is the forked parent
	// on the same machine.
	const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
	out->insert(out->end(), bytes, bytes + sizeof value);
}

class PipeSink : public FrameSink {
public:
	explicit PipeSink(int fd) : fd_(fd) {}

	void FrameDone(int64_t frame, const Image *thumbnail) override
	{
		std::vector<uint8_t> payload;
		Append(&payload, frame);
		// A width and height of 0 tell Relay there is no thumbnail.
		Append(&payload, thumbnail ? thumbnail->width : 0);
		Append(&payload, thumbnail ? thumbnail->height : 0);
		if (thumbnail) {
			// Each sample is cut to 8 bits; Relay accepts the thumbnail only if the payload holds
			// exactly width×height×4 of these bytes after the 16-byte header.
			for (uint16_t s : thumbnail->samples)
				payload.push_back((uint8_t)s);
		}
		Send(kFrameDone, payload);
	}
	void Failed(const std::string &message) override
	{
		Send(kFailed, std::vector<uint8_t>(message.begin(), message.end()));
	}

private:
	void Send(uint32_t type, const std::vector<uint8_t> &payload)
	{
		std::vector<uint8_t> message;
		Append(&message, type);
		Append(&message, (uint32_t)payload.size());
		message.insert(message.end(), payload.begin(), payload.end());
		WriteAll(fd_, message.data(), message.size());
	}

	int fd_;
};

struct Worker {
	// A pid of -1 means the worker was never started, and an fd of -1 means its pipe is closed;
	// the poll loop ends once no fd remains.
	pid_t pid = -1;
	int fd = -1;
	// Bytes already read that do not yet form a complete message.
	std::vector<uint8_t> pending;
};

/* Hands the complete messages in worker.pending to sink; answers whether one was a failure. */
bool Relay(Worker *worker, FrameSink &sink, bool *failureRelayed)
{
	bool failed = false;
	size_t at = 0;
	std::vector<uint8_t> &buf = worker->pending;
	// Each message needs its 8-byte header plus the payload; e.g. 20 bytes buffered with a length
	// of 16 needs 24, so the partial message waits in pending for the next read.
	while (buf.size() - at >= 8) {
		uint32_t type = 0, length = 0;
		std::memcpy(&type, &buf[at], 4);
		std::memcpy(&length, &buf[at + 4], 4);
		if (buf.size() - at - 8 < length)
			break;
		const uint8_t *payload = &buf[at + 8];
		if (type == kFrameDone && length >= 16) {
			int64_t frame = 0;
			int32_t w = 0, h = 0;
			std::memcpy(&frame, payload, 8);
			std::memcpy(&w, payload + 8, 4);
			std::memcpy(&h, payload + 12, 4);
			Image thumb;
			// A 4×3 thumbnail needs a length of 16 + 4·3·4 = 64; any other length relays the frame
			// without a thumbnail.
			const bool hasThumb = w > 0 && h > 0 && (uint64_t)length == 16 + (uint64_t)w * (uint64_t)h * 4;
			if (hasThumb) {
				thumb.Resize(w, h, 8);
				for (size_t i = 0; i < thumb.samples.size(); ++i)
					thumb.samples[i] = payload[16 + i];
			}
			sink.FrameDone(frame, hasThumb ? &thumb : nullptr);
		} else if (type == kFailed) {
			failed = true;
			// failureRelayed is shared by all workers, so the sink hears only the first failure
			// among them.
			if (!*failureRelayed)
				sink.Failed(std::string(payload, payload + length));
			*failureRelayed = true;
		}
		at += 8 + length;
	}
	buf.erase(buf.begin(), buf.begin() + (std::ptrdiff_t)at);
	return failed;
}

void InterruptAll(const std::vector<Worker> &workers)
{
	for (const Worker &w : workers) {
		// Skips workers that were never started.
		if (w.pid > 0)
			kill(w.pid, SIGINT);
	}
}

} // namespace

std::vector<int64_t> WorkerShare(const std::vector<int64_t> &frames, int32_t jobs, int32_t index)
{
	std::vector<int64_t> share;
	// E.g. frames 10 to 16 with jobs 3 and index 1 gives 11 and 14.
	for (size_t i = (size_t)index; i < frames.size(); i += (size_t)jobs)
		share.push_back(frames[i]);
	return share;
}

RenderStatus RunWorkers(int32_t jobs, const std::vector<int64_t> &frames, const RenderJob &job,
                        FrameSink &sink)
{
	std::vector<Worker> workers;
	bool startFailed = false;
	// Flushes stdio buffers before forking, so buffered output is not written again by each child.
	std::fflush(nullptr);
	for (int32_t i = 0; i < jobs; ++i) {
		const std::vector<int64_t> share = WorkerShare(frames, jobs, i);
		// With fewer frames than jobs, the later shares are empty and no worker is started for
		// them.
		if (share.empty())
			break;
		int fds[2];
		if (pipe(fds) != 0) {
			sink.Failed(std::string("cannot start a worker process: ") + std::strerror(errno));
			startFailed = true;
			InterruptAll(workers);
			break;
		}
		const pid_t pid = fork();
		if (pid == 0) {
			// The child keeps only its own write end and closes the read ends of earlier workers
			// that it inherited.
			for (const Worker &w : workers)
				close(w.fd);
			close(fds[0]);
			PipeSink pipeSink(fds[1]);
			const RenderStatus status = job(share, pipeSink);
			close(fds[1]);
			// The status becomes the exit code, which the parent maps back after waitpid.
			std::exit(status);
		}
		// The parent closes its copy of the write end, so read returns 0 once the worker exits,
		// and later children do not inherit it.
		close(fds[1]);
		if (pid < 0) {
			close(fds[0]);
			sink.Failed(std::string("cannot start a worker process: ") + std::strerror(errno));
			startFailed = true;
			InterruptAll(workers);
			break;
		}
		workers.push_back({pid, fds[0], {}});
	}

	// A start failure has already been reported and has interrupted the started workers, so
	// neither is repeated.
	bool failureRelayed = startFailed, interruptSent = startFailed;
	for (;;) {
		std::vector<pollfd> polls;
		std::vector<Worker *> polled;
		for (Worker &w : workers) {
			if (w.fd >= 0) {
				polls.push_back({w.fd, POLLIN, 0});
				polled.push_back(&w);
			}
		}
		if (polls.empty())
			break;
		if (g_interruptRequested && !interruptSent) {
			InterruptAll(workers);
			interruptSent = true;
		}
		// The 200 ms timeout lets the loop see the interrupt flag even while the workers are
		// silent.
		if (poll(polls.data(), polls.size(), 200) < 0 && errno != EINTR)
			break;
		for (size_t i = 0; i < polls.size(); ++i) {
			if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
				continue;
			Worker *w = polled[i];
			uint8_t chunk[65536];
			const ssize_t n = read(w->fd, chunk, sizeof chunk);
			if (n < 0 && errno == EINTR)
				continue;
			// End of file or a read error closes this worker's pipe and stops polling it.
			if (n <= 0) {
				close(w->fd);
				w->fd = -1;
				continue;
			}
			w->pending.insert(w->pending.end(), chunk, chunk + n);
			// The first failure from any worker interrupts all of them once.
			if (Relay(w, sink, &failureRelayed) && !interruptSent) {
				InterruptAll(workers);
				interruptSent = true;
			}
		}
	}

	RenderStatus worst = startFailed ? kRenderFailed : kRenderDone;
	for (Worker &w : workers) {
		int status = 0;
		while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
		}
		RenderStatus s = kRenderFailed;
		// Exit codes 0 and 130 are taken as they are; any other end, including death by signal,
		// counts as failed and is reported only if no failure was relayed before.
		if (WIFEXITED(status) && (WEXITSTATUS(status) == kRenderDone || WEXITSTATUS(status) == kRenderInterrupted))
			s = (RenderStatus)WEXITSTATUS(status);
		else if (!failureRelayed) {
			sink.Failed(WIFSIGNALED(status) ? "a worker process ended by signal " + std::to_string(WTERMSIG(status))
			                                : "a worker process failed");
			failureRelayed = true;
		}
		// Failed outranks interrupted, and interrupted outranks done.
		if (s == kRenderFailed || (s == kRenderInterrupted && worst == kRenderDone))
			worst = s;
	}
	return worst;
}

} // namespace vantor
