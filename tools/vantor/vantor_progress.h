/*
 * vantor_progress.h -- the progress bar of a render: frames done, frame rate and time left, drawn
 * on one terminal line and redrawn at most ten times a second.
 */
#ifndef VANTOR_PROGRESS_H
#define VANTOR_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantor {

class ProgressBar {
public:
	/* enabled false: nothing is ever drawn. */
	ProgressBar(int64_t total, bool enabled, FILE *out = stderr);
	/* One more frame is done. */
	void FrameDone();
	/* Clears the bar's line, so that a message can be printed; the next update draws it again. */
	void Clear();
	/* Draws the final state and ends the line. */
	void Finish();

	int64_t Done() const { return done_; }
	double ElapsedSeconds() const;

	/* The bar's text for a state (width: the bar's cells). */
	static std::string Format(int64_t done, int64_t total, double elapsedSeconds, int32_t width);

private:
	void Draw(bool force);

	int64_t total_;
	int64_t done_ = 0;
	bool enabled_;
	bool drawn_ = false;
	FILE *out_;
	std::chrono::steady_clock::time_point start_;
	std::chrono::steady_clock::time_point lastDraw_;
};

} // namespace vantor

#endif
