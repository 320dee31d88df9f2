/*
 * vantor_engine.cpp -- starting the library, capturing its reports, opening a project, choosing a
 * composition and rendering its frames.
 */
#include "vantor_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BEE_LayerCmd.h"
#include "BEE_ProjectFile.h"
#include "BEE_Render.h"
#include "BM.h"
#include "EMUL.h"
#include "FILE.h"
#include "M.h"
#include "MC.h"
#include "PF_World.h"
#include "STR.h"
#include "U.h"
#include "VAL.h"
#include "VT.h"

namespace vantor {

volatile std::sig_atomic_t g_interruptRequested = 0;

namespace {

// The count of started services is required as an out-parameter and then discarded.
ErrCode BirthM()
{
	int32_t servicesStarted = 0;
	return M_Birth(M_ServiceBasic, &servicesStarted);
}

// Wraps MC_Birth to give it the no-argument signature that kPackageBirths needs.
ErrCode BirthMC() { return MC_Birth(0, 0); }

/* The answer of the abort poll after an interrupt: the render stops with it. */
constexpr ErrCode kAbortAnswer = 517;

/* Reports are logged only: the tool prints them itself when an operation fails. */
constexpr uint32_t kLogOnlyInteract = U_DEFAULT_INTERACT & 0xFFFF0000u;

// Every message other than the abort poll answers VT_ErrNone, and so does the poll before an
// interrupt.
ErrCode ShellCallback(void *, int32_t message, intptr_t)
{
	if (message == BEE_MsgPollAbort && g_interruptRequested)
		return kAbortAnswer;
	return VT_ErrNone;
}

// refcon is the messages_ vector that Start registers. Null or empty texts are dropped.
ErrCode LogReport(void *refcon, LocCode, int32_t, const char *text)
{
	if (text && *text)
		static_cast<std::vector<std::string> *>(refcon)->push_back(text);
	return VT_ErrNone;
}

/* Reports that bypass the log (damaged library state) still come as message boxes. */
int32_t PresentMessage(void *refcon, void *, const char *, const char *text, int32_t)
{
	// Both capture paths feed the same vector, so Failure sees dialog text and log text alike.
	if (text && *text)
		static_cast<std::vector<std::string> *>(refcon)->push_back(text);
	return 0;
}

// The walk order fixes CompFacts::ordinal, so choosing by ordinal relies on the same project
// yielding the same order.
struct CompWalk {
	std::vector<BEE_ItemH> comps;
};

ErrCode CollectComp(void *refcon, BEE_ItemH item, BEE_ItemH, int32_t)
{
	if ((**item).kind == BEE_ItemComp)
		static_cast<CompWalk *>(refcon)->comps.push_back(item);
	return VT_ErrNone;
}

/* Whether some layer of another composition places comp. */
bool UsedAsLayer(BEE_ItemH comp)
{
	// A null or empty users list means no layer places the composition.
	LIST_Handle users = (**comp).users;
	return users && (**users).numItems > 0;
}

} // namespace

// Start births these entries in array order and Stop kills them in reverse. born_ is indexed in
// parallel with this array.
const PackageBirth kPackageBirths[] = {
	{"FILE", FILE_Birth, FILE_Death},
	{"M", BirthM, M_Death},
	{"VAL", VAL_Birth, VAL_Death},
	{"PF", PF_Birth, PF_Death},
	{"MC", BirthMC, MC_Death},
};
// The count is derived from the array, so adding an entry needs no other change.
const int32_t kPackageBirthCount = (int32_t)(sizeof kPackageBirths / sizeof kPackageBirths[0]);

bool Engine::Start(std::string *error)
{
	// The presenter is installed before U_Birth so that message boxes raised during birth are
	// captured too.
	EMUL_SetMessageBoxPresenter(&PresentMessage, &messages_);
	if (ErrCode err = U_Birth("engine", 0)) {
		*error = Failure("cannot start the engine", err);
		return false;
	}
	// This is set right after U_Birth, so each later failure can call Stop, which then undoes
	// U_Birth and the callbacks.
	started_ = true;
	Up_SetInteract(kLogOnlyInteract);
	U_SetLoggingCallback(&LogReport, &messages_);
	if (ErrCode err = STRp_BirthStrTab(VT_GetStrTabDescriptors())) {
		*error = Failure("cannot install the engine's messages", err);
		Stop();
		return false;
	}
	// Each flag turns true only after its birth succeeds, so Stop kills exactly the packages that
	// started.
	born_.assign(kPackageBirthCount, false);
	for (int32_t i = 0; i < kPackageBirthCount; ++i) {
		if (ErrCode err = kPackageBirths[i].birth()) {
			*error = Failure(std::string("cannot start the engine (package ") + kPackageBirths[i].prefix + ")", err);
			Stop();
			return false;
		}
		born_[i] = true;
	}
	if (ErrCode err = BEEp_NewProject()) {
		*error = Failure("cannot start the engine (project)", err);
		Stop();
		return false;
	}
	// The callback is installed last, after the project exists.
	BEE_SetCallbackFunc(&ShellCallback, nullptr);
	return true;
}

void Engine::LimitMemory(uint64_t bytes)
{
	EMUL_SetMemUsageLimits(bytes, bytes);
}

void Engine::Stop()
{
	if (!started_)
		return;
	// The callback is removed first, so no abort poll reaches ShellCallback during teardown.
	BEE_SetCallbackFunc(nullptr, nullptr);
	// The project is disposed only when the last package was born.
	if (!born_.empty() && born_.back()) {
		BEEp_DisposeProject();
		BEEp_ResetCommands();
	}
	EMUL_ClearMemUsageLimits();
	// Packages die in reverse order, and those never born are skipped.
	for (int32_t i = (int32_t)born_.size() - 1; i >= 0; --i) {
		if (born_[i])
			kPackageBirths[i].death();
	}
	born_.clear();
	// The steps after the packages undo Start's earlier steps in reverse order.
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_SetLoggingCallback(nullptr, nullptr);
	U_Death();
	EMUL_SetMessageBoxPresenter(nullptr, nullptr);
	started_ = false;
}

std::string Engine::TakeMessages()
{
	std::string joined;
	for (const std::string &m : messages_) {
		std::string line = m;
		// Trailing newlines and spaces are trimmed, then empty lines are dropped, as are lines
		// already contained anywhere in the joined text. For example, {"Disk full\n", "Disk full",
		// ""} yields "Disk full".
		while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
			line.pop_back();
		if (line.empty() || joined.find(line) != std::string::npos)
			continue;
		if (!joined.empty())
			joined += "; ";
		joined += line;
	}
	messages_.clear();
	return joined;
}

std::string Engine::Failure(const std::string &what, ErrCode err)
{
	std::string text = what + ": ";
	// Taking the reports also clears them, so they do not reappear in the next failure.
	const std::string reported = TakeMessages();
	if (!reported.empty()) {
		text += reported;
	} else {
		// The code's generic text is used only when the engine reported nothing; the numeric code
		// is always appended.
		const char *english = U_GetErrEnglish(err);
		text += english && *english ? english : "error";
	}
	return text + " (code " + std::to_string(err) + ")";
}

bool Engine::OpenProject(const std::string &path, std::string *error)
{
	// Leftover reports are cleared so that a failed open names only its own.
	TakeMessages();
	BEE_ProjectFileInfo info = {};
	if (ErrCode err = BEE_OpenProject(path.c_str(), &info)) {
		*error = Failure("cannot open project \"" + path + "\"", err);
		return false;
	}
	// Reports from a successful open are discarded.
	TakeMessages();  /* warnings of a converted or damaged file do not stop a render */
	return true;
}

bool Engine::FindComp(const std::optional<std::string> &name, int32_t ordinal,
                      const FrameSettings &settings, CompFacts *facts, std::string *error)
{
	CompWalk walk;
	if (ErrCode err = BEE_ForEachItem(nullptr, &CollectComp, &walk, 0)) {
		*error = Failure("cannot list the project's compositions", err);
		return false;
	}
	if (walk.comps.empty()) {
		*error = "the project holds no composition";
		return false;
	}
	// An ordinal takes precedence over a name. An ordinal past the end leaves chosen at -1 and
	// ends in the error below.
	int32_t chosen = -1;
	if (ordinal >= 0) {
		chosen = ordinal < (int32_t)walk.comps.size() ? ordinal : -1;
	} else if (name) {
		for (size_t i = 0; i < walk.comps.size() && chosen < 0; ++i) {
			// The comparison is exact and case-sensitive; with duplicate names, the first in walk
			// order wins.
			if (*name == (**walk.comps[i]).name)
				chosen = (int32_t)i;
		}
		if (chosen < 0) {
			std::string list;
			for (BEE_ItemH comp : walk.comps)
				list += (list.empty() ? "\"" : ", \"") + std::string((**comp).name) + "\"";
			*error = "no composition named \"" + *name + "\" in the project (it has " + list + ")";
			return false;
		}
	} else {
		for (size_t i = 0; i < walk.comps.size() && chosen < 0; ++i) {
			if (!UsedAsLayer(walk.comps[i]))
				chosen = (int32_t)i;
		}
		// This applies when every composition is placed as a layer somewhere: the first in walk
		// order is taken.
		if (chosen < 0)
			chosen = 0;
	}
	if (chosen < 0) {
		*error = "the project's compositions changed";
		return false;
	}
	BEE_ItemH comp = walk.comps[(size_t)chosen];
	CompFacts out;
	out.item = comp;
	out.name = (**comp).name;
	out.ordinal = chosen;
	out.frameDuration = (**comp).u.comp.frameDuration;
	const T_Time duration = (**comp).u.comp.duration;
	int32_t count = 0;
	// The size is asked at the render's downsample factor, so width and height are the reduced
	// size.
	BEE_DSFOptions dsf = {BEE_MAKE_DSF(settings.downsampleH, settings.downsampleV)};
	int32_t width = 0, height = 0;
	if (ErrCode err = T_CountFrames(&duration, &out.frameDuration, 1, &count)) {
		*error = Failure("cannot count the frames of \"" + out.name + "\"", err);
		return false;
	}
	if (ErrCode err = BEE_GetCompDimensionsDSF(comp, &dsf, &width, &height, nullptr)) {
		*error = Failure("cannot size the frames of \"" + out.name + "\"", err);
		return false;
	}
	out.frameCount = count;
	out.width = width;
	out.height = height;
	*facts = out;
	return true;
}

bool Engine::RenderAtFactor(const CompFacts &comp, const FrameSettings &settings, std::string *error)
{
	// A factor of 1x1 leaves the composition untouched.
	if (settings.downsampleH == 1 && settings.downsampleV == 1)
		return true;
	BEE_CompSettings own = {};
	if (ErrCode err = BEE_GetCompSettings(comp.item, &own)) {
		*error = Failure("cannot read the settings of \"" + comp.name + "\"", err);
		return false;
	}
	own.dsf = BEE_MAKE_DSF(settings.downsampleH, settings.downsampleV);
	// The command receives the address of own as an integer, so own must live until BEE_DoCommand
	// returns, which it does as a local.
	BEE_CmdArgs args = {{0, 0, reinterpret_cast<intptr_t>(&own)}};
	if (ErrCode err = BEE_DoCommand(BEE_CmdIdCompSettings, &args)) {
		*error = Failure("cannot set the downsample factor of \"" + comp.name + "\"", err);
		return false;
	}
	BEE_ClearUndoRedo();
	return true;
}

bool Engine::OverrideQuality(bool best, std::string *error)
{
	CompWalk walk;
	// A failed walk is not reported; it leaves no compositions, so nothing changes.
	BEE_ForEachItem(nullptr, &CollectComp, &walk, 0);
	for (BEE_ItemH comp : walk.comps) {
		LIST_Handle layers = (**comp).u.comp.layers;
		const int32_t count = layers ? (**layers).numItems : 0;
		for (int32_t i = 0; i < count; ++i) {
			BEE_LayerH layer = nullptr;
			if (BEE_GetIndLayer(comp, i, &layer) || !layer)
				continue;
			const uint16_t quality = (**layer).quality;
			int32_t wanted = quality;
			// Only standard and best are swapped; every other quality value is left unchanged.
			if (best && quality == BEE_QualityStandard)
				wanted = BEE_QualityBest;
			else if (!best && quality == BEE_QualityBest)
				wanted = BEE_QualityStandard;
			if (wanted == quality)
				continue;
			if (ErrCode err = BEE_CmdSetLayerQuality(layer, wanted)) {
				*error = Failure("cannot set the quality of the layers of \"" + std::string((**comp).name) + "\"", err);
				return false;
			}
		}
	}
	// The undo history is cleared once after all layers are changed, as RenderAtFactor does after
	// its command.
	BEE_ClearUndoRedo();
	return true;
}

namespace {

/* The frame's pixels (alpha, red, green, blue; straight) as RGBA samples of bits. */
void ConvertWorld(const BM_WorldInfo &info, int32_t bits, Image *image)
{
	// The world's depth, not bits, decides how samples are read: a 64-bit world holds four 16-bit
	// samples per pixel, and any other depth four bytes. Both are reordered from ARGB to RGBA.
	image->Resize(info.width, info.height, bits);
	const auto *base = static_cast<const uint8_t *>(info.baseAddr);
	for (int32_t y = 0; y < info.height; ++y) {
		uint16_t *out = image->Pixel(0, y);
		if (info.depth == 64) {
			const auto *row = reinterpret_cast<const uint16_t *>(base + (size_t)y * (size_t)info.rowBytes);
			for (int32_t x = 0; x < info.width; ++x, row += 4, out += 4) {
				/* 0..32768 to 0..65535, rounded */
				auto widen = [](uint16_t v) { return (uint16_t)((std::min<uint32_t>(v, 32768) * 65535u + 16384u) >> 15); };
				// widen maps 32768 to 65535 and 16384 to (16384*65535+16384)>>15 = 32768; inputs
				// above 32768 are clamped first.
				out[0] = widen(row[1]);
				out[1] = widen(row[2]);
				out[2] = widen(row[3]);
				out[3] = widen(row[0]);
			}
		} else {
			const uint8_t *row = base + (size_t)y * (size_t)info.rowBytes;
			for (int32_t x = 0; x < info.width; ++x, row += 4, out += 4) {
				out[0] = row[1];
				out[1] = row[2];
				out[2] = row[3];
				out[3] = row[0];
			}
		}
	}
}

} // namespace

bool Engine::RenderFrame(const CompFacts &comp, int64_t frame, const FrameSettings &settings, Image *image,
                         bool *interrupted, std::string *error)
{
	*interrupted = false;
	// Old reports are cleared so that a failure names only this frame's.
	TakeMessages();
	BEE_RenderOptions options = {};
	// The time is frame times the frame duration, at its scale. For example, a duration of {1001,
	// 30000} and frame 100 give {100100, 30000}. The product is computed in 64 bits so that the
	// range check below can catch it before narrowing.
	const int64_t value = frame * (int64_t)comp.frameDuration.value;
	if (value > INT32_MAX) {
		*error = "frame " + std::to_string(frame) + " lies beyond the times the engine can express";
		return false;
	}
	options.time = {(int32_t)value, comp.frameDuration.scale};
	options.frameDuration = comp.frameDuration;
	options.bestQuality = 1;
	options.layerLimit = -1;
	options.dsf = BEE_MAKE_DSF(settings.downsampleH, settings.downsampleV);
	options.depth = settings.bits == 16 ? 16 : 0;
	const std::string what = "cannot render frame " + std::to_string(frame) + " of \"" + comp.name + "\"";
	if (ErrCode err = BEE_SetupROShutterFromItem(comp.item, &options)) {
		*error = Failure(what, err);
		return false;
	}
	BEE_ItemFrame checkedOut = {};
	if (ErrCode err = BEE_RenderCompFrameCheckout(comp.item, &options, &checkedOut)) {
		*interrupted = g_interruptRequested != 0;
		*error = *interrupted ? "interrupted" : Failure(what, err);
		return false;
	}
	BM_WorldInfo info = {};
	// Checkin runs whenever checkout succeeded, even if reading the world failed; the first error
	// wins.
	ErrCode err = BM_GetWorldInfo(checkedOut.world, &info);
	if (!err)
		ConvertWorld(info, settings.bits, image);
	if (ErrCode checkin = BEE_RenderCompFrameCheckin(&checkedOut); checkin && !err)
		err = checkin;
	if (err) {
		*error = Failure(what, err);
		return false;
	}
	return true;
}

} // namespace vantor
