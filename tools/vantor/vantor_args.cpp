/*
 * vantor_args.cpp -- parsing the arguments of `vantor render`.
 */
#include "vantor_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vantor {

namespace {

// The first character must be '-' or a digit, which rejects leading spaces or '+' that strtoll
// would take. The end check rejects trailing text such as "2x", and errno catches overflow. Both
// bounds are inclusive.
bool ParseInt(const std::string &text, int64_t low, int64_t high, int64_t *value)
{
	if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9')))
		return false;
	errno = 0;
	char *end = nullptr;
	const long long v = std::strtoll(text.c_str(), &end, 10);
	if (errno != 0 || *end != '\0' || v < low || v > high)
		return false;
	*value = v;
	return true;
}

bool ParseSeconds(const std::string &text, double *seconds)
{
	// strtod on "" parses nothing yet leaves end on the terminator, so without this check an empty
	// string would read as 0.
	if (text.empty())
		return false;
	char *end = nullptr;
	const double v = std::strtod(text.c_str(), &end);
	// strtod accepts "nan" and "inf"; isfinite turns them away, and negative times fail too.
	if (*end != '\0' || !std::isfinite(v) || v < 0.0)
		return false;
	*seconds = v;
	return true;
}

/* "A" or "A-B", frame numbers from 0, A <= B. */
bool ParseRange(const std::string &text, FrameSelection *frames)
{
	// The search starts at 1 so a leading minus is not read as the range dash. "-2" then reaches
	// ParseInt with a low of 0 and fails.
	const size_t dash = text.find('-', 1);
	int64_t first = 0, last = 0;
	if (dash == std::string::npos) {
		if (!ParseInt(text, 0, INT32_MAX, &first))
			return false;
		last = first;
	} else if (!ParseInt(text.substr(0, dash), 0, INT32_MAX, &first) ||
	           !ParseInt(text.substr(dash + 1), 0, INT32_MAX, &last) || last < first) {
		return false;
	}
	frames->kind = FrameSelection::Range;
	frames->first = first;
	frames->last = last;
	return true;
}

/* "N" or "HxV", each 1..32767 (the factor a dimension is divided by). */
bool ParseDownsample(const std::string &text, int32_t *h, int32_t *v)
{
	// "2x" splits into "2" and "", and the empty half fails ParseInt.
	const size_t x = text.find('x');
	int64_t a = 0, b = 0;
	if (x == std::string::npos) {
		if (!ParseInt(text, 1, 32767, &a))
			return false;
		b = a;
	} else if (!ParseInt(text.substr(0, x), 1, 32767, &a) ||
	           !ParseInt(text.substr(x + 1), 1, 32767, &b)) {
		return false;
	}
	*h = (int32_t)a;
	*v = (int32_t)b;
	return true;
}

/* A size with an optional unit K, M or G (binary); a bare number is in megabytes. */
bool ParseSize(const std::string &text, uint64_t *bytes)
{
	// back() on an empty string would be undefined, so empty input is refused first.
	if (text.empty())
		return false;
	std::string digits = text;
	uint64_t unit = 1ull << 20;
	switch (digits.back()) {
	case 'K': case 'k': unit = 1ull << 10; digits.pop_back(); break;
	case 'M': case 'm': unit = 1ull << 20; digits.pop_back(); break;
	case 'G': case 'g': unit = 1ull << 30; digits.pop_back(); break;
	default: break;
	}
	int64_t count = 0;
	// The cap 2^33 − 1 keeps count × 2^30 below 2^63, so even gigabytes cannot overflow. A unit
	// alone, such as "K", leaves no digits and fails. Zero fails because the lowest count allowed
	// is 1.
	if (!ParseInt(digits, 1, (int64_t)(UINT64_MAX >> 31), &count))
		return false;
	*bytes = (uint64_t)count * unit;
	return true;
}

} // namespace

const char *RenderUsage()
{
	return "usage: vantor render PROJECT [options]\n"
	       "  Renders frames of a composition of PROJECT to PNG files.\n"
	       "  -c, --comp NAME         the composition (default: the only one, else the first in the\n"
	       "                          project's folders, depth first)\n"
	       "  -f, --frames A[-B]      frame numbers A to B inclusive, counted from 0 (default: all)\n"
	       "  -t, --time SECONDS      the one frame that holds this time\n"
	       "  -d, --depth 8|16        bits per channel (16 writes 16-bit PNG files; default 8)\n"
	       "  -q, --quality draft|best  every layer at draft or at best quality (default: each\n"
	       "                          layer's own)\n"
	       "  -s, --downsample N|HxV  render at 1/N of the size (default 1)\n"
	       "  -o, --output PATTERN    file names; a run of # is the frame number, zero-padded\n"
	       "                          (default: <composition>_####.png); folders are created\n"
	       "      --contact-sheet FILE  also write one PNG of all rendered frames, scaled down\n"
	       "      --columns N         columns of the contact sheet (default: about square)\n"
	       "  -j, --jobs N            render in N worker processes (default 1)\n"
	       "      --memory-limit SIZE  the engine's memory limit (K, M or G; bare numbers are MB)\n"
	       "      --progress, --no-progress  show or hide the progress bar (default: shown on a\n"
	       "                          terminal)\n"
	       "      --quiet             no summary line\n"
	       "Exit status: 0 done, 1 the render failed, 2 usage error, 130 interrupted.\n";
}

bool ParseRenderArgs(const std::vector<std::string> &args, RenderArgs *out, std::string *error)
{
	// Results gather in a local copy, so a failed parse leaves *out untouched.
	RenderArgs parsed;
	bool haveFrames = false;
	for (size_t i = 0; i < args.size(); ++i) {
		const std::string &arg = args[i];
		/* "--name=value" and "--name value" alike */
		std::string name = arg, inlineValue;
		bool hasInline = false;
		// Only "--" options split at '='. A short form such as "-o=x" stays whole and is refused
		// as unknown.
		if (arg.rfind("--", 0) == 0) {
			const size_t eq = arg.find('=');
			if (eq != std::string::npos) {
				name = arg.substr(0, eq);
				inlineValue = arg.substr(eq + 1);
				hasInline = true;
			}
		}
		// Takes the inline value if there is one, else consumes the next argument by advancing i,
		// so the loop does not see it again.
		auto value = [&](std::string *v) {
			if (hasInline) {
				*v = inlineValue;
				return true;
			}
			if (i + 1 >= args.size()) {
				*error = "option " + name + " needs a value";
				return false;
			}
			*v = args[++i];
			return true;
		};
		auto bad = [&](const std::string &v, const char *what) {
			*error = "bad value \"" + v + "\" for " + name + ": " + what;
			return false;
		};
		std::string v;
		if (name == "-c" || name == "--comp") {
			if (!value(&v))
				return false;
			parsed.comp = v;
		} else if (name == "-f" || name == "--frames") {
			if (!value(&v))
				return false;
			// Checked after reading the value, so a second --frames or a --frames with --time
			// fails with this message rather than a parse error.
			if (haveFrames)
				return *error = "give either --frames or --time, once", false;
			if (!ParseRange(v, &parsed.frames))
				return bad(v, "expected A or A-B, frame numbers from 0 with A <= B");
			haveFrames = true;
		} else if (name == "-t" || name == "--time") {
			if (!value(&v))
				return false;
			if (haveFrames)
				return *error = "give either --frames or --time, once", false;
			// The seconds are written straight into the selection; the kind changes only once they
			// parse.
			if (!ParseSeconds(v, &parsed.frames.seconds))
				return bad(v, "expected a time in seconds, 0 or more");
			parsed.frames.kind = FrameSelection::Time;
			haveFrames = true;
		} else if (name == "-d" || name == "--depth") {
			if (!value(&v))
				return false;
			// Only the exact strings "8" and "16" pass; "08" is refused.
			if (v != "8" && v != "16")
				return bad(v, "expected 8 or 16");
			parsed.depth = v == "8" ? 8 : 16;
		} else if (name == "-q" || name == "--quality") {
			if (!value(&v))
				return false;
			if (v != "draft" && v != "best")
				return bad(v, "expected draft or best");
			// Setting the optional forces one quality on every layer; leaving it empty keeps each
			// layer's own.
			parsed.best = v == "best";
		} else if (name == "-s" || name == "--downsample") {
			if (!value(&v))
				return false;
			if (!ParseDownsample(v, &parsed.downsampleH, &parsed.downsampleV))
				return bad(v, "expected N or HxV, each 1 to 32767");
		} else if (name == "-o" || name == "--output") {
			if (!value(&v))
				return false;
			if (v.empty())
				return bad(v, "expected a file name");
			parsed.output = v;
		} else if (name == "--contact-sheet") {
			if (!value(&v))
				return false;
			if (v.empty())
				return bad(v, "expected a file name");
			parsed.contactSheet = v;
		} else if (name == "--columns") {
			int64_t n = 0;
			if (!value(&v))
				return false;
			if (!ParseInt(v, 1, 1000, &n))
				return bad(v, "expected 1 to 1000");
			parsed.contactColumns = (int32_t)n;
		} else if (name == "-j" || name == "--jobs") {
			int64_t n = 0;
			if (!value(&v))
				return false;
			if (!ParseInt(v, 1, 64, &n))
				return bad(v, "expected 1 to 64");
			parsed.jobs = (int32_t)n;
		} else if (name == "--memory-limit") {
			if (!value(&v))
				return false;
			if (!ParseSize(v, &parsed.memoryLimit))
				return bad(v, "expected a size such as 512M or 2G");
		} else if (name == "--progress" && !hasInline) {
			parsed.progress = ProgressMode::On;
		} else if (name == "--no-progress" && !hasInline) {
			parsed.progress = ProgressMode::Off;
		} else if (name == "--quiet" && !hasInline) {
			parsed.quiet = true;
		} else if (!arg.empty() && arg[0] == '-' && arg != "-") {
			*error = "unknown option " + arg;
			return false;
		} else if (parsed.project.empty()) {
			parsed.project = arg;
		} else {
			*error = "more than one project given (\"" + parsed.project + "\" and \"" + arg + "\")";
			return false;
		}
	}
	if (parsed.project.empty()) {
		*error = "no project file given";
		return false;
	}
	*out = std::move(parsed);
	return true;
}

} // namespace vantor
