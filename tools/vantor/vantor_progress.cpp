/*
 * vantor_progress.cpp -- the progress bar.
 */
#include "vantor_progress.h"

#include <cmath>

namespace vantor {

namespace {

std::string Clock(double seconds)
{
	// Rounds to whole seconds before splitting, so 3725.4 s prints 1:02:05, while 125 s prints
	// 2:05 with no hour field.
	const long s = std::lround(seconds);
	char text[32];
	if (s >= 3600)
		std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
	else
		std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
	return text;
}

} // namespace

ProgressBar::ProgressBar(int64_t total, bool enabled, FILE *out)
	: total_(total), enabled_(enabled), out_(out), start_(std::chrono::steady_clock::now())
{
	// Shows the empty bar straight away when enabled, so 0/total is on screen before the first
	// frame finishes.
	Draw(true);
}

double ProgressBar::ElapsedSeconds() const
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string ProgressBar::Format(int64_t done, int64_t total, double elapsed, int32_t width)
{
	// A total of zero or less counts as complete, which fills the bar and avoids dividing by zero.
	const double fraction = total > 0 ? (double)done / (double)total : 1.0;
	const int32_t filled = (int32_t)(fraction * width);
	std::string text = "[" + std::string((size_t)filled, '#') + std::string((size_t)(width - filled), '-') + "]";
	char tail[128];
	std::snprintf(tail, sizeof tail, " %lld/%lld frames %3d%%", (long long)done, (long long)total,
	              (int)(fraction * 100.0));
	text += tail;
	// The rate and time left appear only after the first frame; e.g. 10 frames in 4 s gives 2.50
	// fps, and 20 frames remaining give 10 s, shown as 0:10.
	if (done > 0 && elapsed > 0.0) {
		const double rate = (double)done / elapsed;
		std::snprintf(tail, sizeof tail, "  %.2f fps  %s left", rate,
		              Clock((double)(total - done) / rate).c_str());
		text += tail;
	}
	return text;
}

void ProgressBar::Draw(bool force)
{
	if (!enabled_)
		return;
	const auto now = std::chrono::steady_clock::now();
	// Redraws at most once per 100 ms unless forced; lastDraw_ starts at the clock's epoch, so the
	// first unforced draw also passes.
	if (!force && now - lastDraw_ < std::chrono::milliseconds(100))
		return;
	lastDraw_ = now;
	// \r returns to the start of the line and ESC[K erases whatever a longer previous text left
	// behind.
	std::fprintf(out_, "\r%s\x1b[K", Format(done_, total_, ElapsedSeconds(), 30).c_str());
	std::fflush(out_);
	drawn_ = true;
}

void ProgressBar::FrameDone()
{
	++done_;
	// Forces a draw on the last frame, so the final count shows even inside the 100 ms window.
	Draw(done_ == total_);
}

void ProgressBar::Clear()
{
	if (enabled_ && drawn_) {
		std::fputs("\r\x1b[K", out_);
		std::fflush(out_);
		drawn_ = false;
	}
}

void ProgressBar::Finish()
{
	if (!enabled_)
		return;
	Draw(true);
	std::fputc('\n', out_);
	std::fflush(out_);
	// Turning the bar off here makes any later Draw, Clear or Finish do nothing, so the line is
	// ended only once.
	enabled_ = false;
}

} // namespace vantor
