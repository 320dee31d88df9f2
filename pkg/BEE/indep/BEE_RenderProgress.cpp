/*
 * BEE_RenderProgress.cpp -- the render's clock, its abort poll and its progress reports, each
 * rate-limited so that talking to the shell does not dominate short renders.
 */
#include "BEE/indep/BEEp_Render.h"

#include "EMUL.h"

namespace {

constexpr uint32_t kPollTicks = 3;
constexpr uint32_t kProgressTicks = 15;

struct ProgressState {
	BEE_TickSource clock = nullptr;
	bool polled = false;
	uint32_t lastPoll = 0;
	bool reported = false;
	uint32_t lastReport = 0;
	int32_t lastPhase = 0;
};

ProgressState &State()
{
	static ProgressState state;
	return state;
}

/* Whether at least interval ticks passed since last (or nothing happened yet). */
bool Due(bool happened, uint32_t last, uint32_t now, uint32_t interval)
{
	return !happened || now - last >= interval;
}

} // namespace

uint32_t BEEp_RenderTicks(void)
{
	BEE_TickSource clock = State().clock;
	return clock ? clock() : TickCount();
}

ErrCode BEEp_PollAbort(void)
{
	ProgressState &s = State();
	const uint32_t now = BEEp_RenderTicks();
	if (!Due(s.polled, s.lastPoll, now, kPollTicks))
		return VT_ErrNone;
	s.polled = true;
	s.lastPoll = now;
	/* a user abort is the user's decision, not a failure to report */
	return BEE_CallShell(BEE_MsgPollAbort, 0) ? (ErrCode)PF_Interrupt_Cancel : VT_ErrNone;
}

ErrCode BEEp_ReportProgress(const BEE_RenderProgress &progress)
{
	if (ErrCode err = BEEp_PollAbort())
		return err;
	ProgressState &s = State();
	const uint32_t now = BEEp_RenderTicks();
	const bool phaseChanged = s.reported && progress.phase != s.lastPhase;
	if (!phaseChanged && !Due(s.reported, s.lastReport, now, kProgressTicks))
		return VT_ErrNone;
	s.reported = true;
	s.lastReport = now;
	s.lastPhase = progress.phase;
	BEE_RenderProgress copy = progress;
	return BEE_CallShell(BEE_MsgRenderProgress, (intptr_t)&copy);
}

ErrCode BEEp_SetRenderTickSource(BEE_TickSource source)
{
	State().clock = source;
	return VT_ErrNone;
}

ErrCode BEEp_ResetRenderProgress(void)
{
	ProgressState &s = State();
	s.polled = false;
	s.reported = false;
	s.lastPhase = 0;
	return VT_ErrNone;
}
