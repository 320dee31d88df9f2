/*
 * vantor_args.h -- the arguments of `vantor render`.
 */
#ifndef VANTOR_ARGS_H
#define VANTOR_ARGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor {

/* Which frames to render: all of the composition, an inclusive range of frame numbers, or the
 * frame that holds a time in seconds. */
struct FrameSelection {
	enum Kind { All, Range, Time } kind = All;
	int64_t first = 0;
	int64_t last = 0;
	double seconds = 0.0;
};

enum class ProgressMode { Auto, On, Off };

struct RenderArgs {
	std::string project;
	std::optional<std::string> comp;  /* default: the only composition, else the first found */
	FrameSelection frames;
	int32_t depth = 8;                 /* bits per channel: 8 or 16 */
	std::optional<bool> best;          /* draft / best override; default: each layer's own quality */
	int32_t downsampleH = 1;
	int32_t downsampleV = 1;
	std::string output;                /* default: "<composition name>_####.png" */
	std::string contactSheet;          /* "" none */
	int32_t contactColumns = 0;        /* 0: chosen from the frame count */
	int32_t jobs = 1;
	uint64_t memoryLimit = 0;          /* bytes; 0: no limit */
	ProgressMode progress = ProgressMode::Auto;
	bool quiet = false;                /* no closing summary */
};

/* Parses the arguments that follow "render". Answers false with a message naming the problem. */
bool ParseRenderArgs(const std::vector<std::string> &args, RenderArgs *out, std::string *error);

/* The usage text of `vantor render`. */
const char *RenderUsage();

} // namespace vantor

#endif
