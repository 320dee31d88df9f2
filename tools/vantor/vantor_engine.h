/*
 * vantor_engine.h -- the engine as the tools drive it: starting and stopping the library the way
 * a shell does, the engine's reports captured as text, opening a project, choosing a composition
 * and rendering one of its frames into an image.
 */
#ifndef VANTOR_ENGINE_H
#define VANTOR_ENGINE_H

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "BEE.h"
#include "vantor_output.h"

namespace vantor {

/* The packages with a birth and a death, bottom-up. */
struct PackageBirth {
	const char *prefix;
	ErrCode (*birth)(void);
	ErrCode (*death)(void);
};
extern const PackageBirth kPackageBirths[];
extern const int32_t kPackageBirthCount;

/* Set by the tool's SIGINT handler; the engine's abort poll answers non-zero once it is set. */
extern volatile std::sig_atomic_t g_interruptRequested;

/* How a frame is rendered. */
struct FrameSettings {
	int32_t bits = 8;            /* 8 or 16 bits per channel */
	int32_t downsampleH = 1;
	int32_t downsampleV = 1;
};

/* What a composition is, for planning a render. */
struct CompFacts {
	BEE_ItemH item = nullptr;
	std::string name;
	int32_t ordinal = 0;         /* its place among the project's compositions (walk order) */
	T_Time frameDuration = {0, 1};
	int64_t frameCount = 0;
	int32_t width = 0;           /* at the render's downsample factor */
	int32_t height = 0;
};

class Engine {
public:
	Engine() = default;
	~Engine() { Stop(); }
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;

	/* Starts the library with its reports captured (no dialogs) and installs the shell callback
	 * whose abort poll watches g_interruptRequested. */
	bool Start(std::string *error);
	/* Closes the project and stops the library (also done by the destructor). */
	void Stop();

	bool OpenProject(const std::string &path, std::string *error);
	/* Limits the engine's memory to bytes from now on (the frame cache gives way first); set once
	 * the project is open, so that the limit is what rendering may use. */
	void LimitMemory(uint64_t bytes);
	/* The composition by name, or (no name) the only one, else the first that no other
	 * composition uses as a layer. ordinal >= 0 picks by place instead (workers use the parent's
	 * choice). */
	bool FindComp(const std::optional<std::string> &name, int32_t ordinal, const FrameSettings &settings,
	              CompFacts *facts, std::string *error);
	/* Makes the settings' downsample factor the composition's own, so that its frames are
	 * rendered at the reduced size (rather than at full size and then scaled down). The project
	 * file is not touched. */
	bool RenderAtFactor(const CompFacts &comp, const FrameSettings &settings, std::string *error);
	/* Every layer of every composition at best quality (best) or, where it was best, at standard
	 * quality (draft); wireframe layers stay as they are. The project file is not touched. */
	bool OverrideQuality(bool best, std::string *error);
	/* Renders frame number frame of the composition into image. An abort answers false with
	 * *interrupted set. */
	bool RenderFrame(const CompFacts &comp, int64_t frame, const FrameSettings &settings, Image *image,
	                 bool *interrupted, std::string *error);

	/* The engine's reports since the last call, joined; "" when there were none. */
	std::string TakeMessages();

private:
	std::string Failure(const std::string &what, ErrCode err);

	bool started_ = false;
	std::vector<bool> born_;
	std::vector<std::string> messages_;
};

} // namespace vantor

#endif
