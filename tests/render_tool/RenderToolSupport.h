/*
 * RenderToolSupport.h -- what the render tool's tests share: a scratch folder, small projects made
 * through the library, running the built tool, and reading PNG files back with libpng.
 */
#ifndef RENDER_TOOL_SUPPORT_H
#define RENDER_TOOL_SUPPORT_H

#include <gtest/gtest.h>
#include <png.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BEE.h"
#include "BEE_Layer.h"
#include "BEE_LayerCmd.h"
#include "BEE_ProjectFile.h"
#include "FILE.h"
#include "M.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "VAL.h"
#include "VT.h"

namespace tool_test {

/* A fresh folder under /tmp, removed with its contents at the end. */
class ScratchFolder {
public:
	ScratchFolder()
	{
		char name[] = "/tmp/vantor-tool-test-XXXXXX";
		path_ = mkdtemp(name) ? name : "";
	}
	~ScratchFolder()
	{
		if (!path_.empty())
			std::system(("rm -rf '" + path_ + "'").c_str());
	}
	ScratchFolder(const ScratchFolder &) = delete;
	ScratchFolder &operator=(const ScratchFolder &) = delete;

	const std::string &Path() const { return path_; }
	std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
	std::string path_;
};

/* The names in a folder (without "." and ".."), sorted; empty when it does not exist. */
inline std::set<std::string> ListFolder(const std::string &path)
{
	std::set<std::string> names;
	if (DIR *dir = opendir(path.c_str())) {
		while (dirent *entry = readdir(dir)) {
			const std::string name = entry->d_name;
			if (name != "." && name != "..")
				names.insert(name);
		}
		closedir(dir);
	}
	return names;
}

inline std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

inline bool Exists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

/* Starts the library as a shell does, runs build (which makes a project), saves it to path and
 * stops the library again. */
inline void MakeProject(const std::string &path, const std::function<void()> &build)
{
	ASSERT_EQ(U_Birth("project builder", 0), 0);
	ASSERT_EQ(STRp_BirthStrTab(VT_GetStrTabDescriptors()), 0);
	int32_t started = 0;
	ASSERT_EQ(FILE_Birth(), 0);
	ASSERT_EQ(M_Birth(M_ServiceBasic, &started), 0);
	ASSERT_EQ(VAL_Birth(), 0);
	ASSERT_EQ(BEEp_NewProject(), 0);
	build();
	EXPECT_EQ(BEE_SaveProject(path.c_str(), 0, 0), 0);
	EXPECT_EQ(BEEp_DisposeProject(), 0);
	EXPECT_EQ(BEEp_ResetCommands(), 0);
	EXPECT_EQ(VAL_Death(), 0);
	EXPECT_EQ(M_Death(), 0);
	EXPECT_EQ(FILE_Death(), 0);
	EXPECT_EQ(STRp_DeathStrTab(VT_GetStrTabDescriptors()), 0);
	EXPECT_EQ(U_Death(), 0);
}

/* A composition of width x height, 10 frames per second, seconds long. */
inline BEE_ItemH NewComp(const char *name, int32_t width, int32_t height, int32_t seconds)
{
	BEE_CompSettings settings = {};
	std::snprintf(settings.name, sizeof settings.name, "%s", name);
	settings.duration = {seconds, 1};
	settings.furtherTime = {0, 1};
	settings.width = (uint16_t)width;
	settings.height = (uint16_t)height;
	settings.frameRate = 10 << 16;
	settings.pixelAspect = {1, 1};
	settings.dsf = BEE_MAKE_DSF(1, 1);
	settings.shutterAngle = {1, 2};
	settings.shutterPhase = {0, 1};
	BEE_ItemH comp = nullptr;
	EXPECT_EQ(BEE_CmdNewComp(nullptr, &settings, &comp), 0);
	return comp;
}

inline BEE_LayerH SolidLayer(BEE_ItemH comp, int32_t width, int32_t height, uint32_t color)
{
	BEE_LayerH layer = nullptr;
	EXPECT_EQ(BEE_CmdNewSolidLayer(comp, "Solid", width, height, color, -1, &layer), 0);
	return layer;
}

/* Sets the layer's position: a key at time seconds (the stream made one of keys), or with a
 * negative time the constant value. */
inline void SetPosition(BEE_LayerH layer, double x, double y, double seconds = -1.0)
{
	TDB_StreamHandle stream = nullptr;
	ASSERT_EQ(BEE_GetStream(layer, BEE_StreamPosition, &stream), 0);
	const double values[3] = {x, y, 0.0};
	const T_Time time = {(int32_t)(seconds * 600.0 + 0.5), 600};
	if (seconds >= 0.0 && ((**stream).flags & TDB_StreamConstant)) {
		ASSERT_EQ(TDB_SetConstant(stream, 0, 0), 0);
	}
	ASSERT_EQ(BEE_CmdSetStreamValue(stream, seconds < 0.0 ? nullptr : &time, values), 0);
}

struct ToolRun {
	int status = -1;       /* the exit status; 128 + n for a signal n */
	std::string out;
	std::string err;
};

/* Runs the tool with args (no shell) in cwd ("": this process's), its outputs captured; onStarted
 * (may be empty) is called with the child's pid while it runs, before the test waits for it. */
inline ToolRun RunTool(const std::vector<std::string> &args,
                       const std::function<void(pid_t)> &onStarted = {}, const std::string &cwd = "")
{
	ScratchFolder capture;
	const std::string outPath = capture / "out", errPath = capture / "err";
	std::fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		const int none = open("/dev/null", O_RDONLY);
		dup2(out, 1);
		dup2(err, 2);
		dup2(none, 0);
		if (!cwd.empty() && chdir(cwd.c_str()) != 0)
			_exit(126);
		std::vector<char *> argv;
		argv.push_back(const_cast<char *>(VANTOR_TOOL_PATH));
		for (const std::string &a : args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		execv(VANTOR_TOOL_PATH, argv.data());
		_exit(127);
	}
	ToolRun run;
	if (pid < 0)
		return run;
	if (onStarted)
		onStarted(pid);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	run.out = ReadFile(outPath);
	run.err = ReadFile(errPath);
	return run;
}

/* A PNG read back: straight RGBA, samples 0..255 or 0..65535. */
struct Png {
	int32_t width = 0;
	int32_t height = 0;
	int32_t bits = 0;
	std::vector<uint16_t> samples;

	const uint16_t *At(int32_t x, int32_t y) const { return &samples[((size_t)y * (size_t)width + (size_t)x) * 4]; }
};

/* Reads with libpng's reader, samples exactly as stored; answers false for anything that is not a
 * whole 8- or 16-bit RGBA PNG. */
inline bool ReadPng(const std::string &path, Png *png)
{
	FILE *file = std::fopen(path.c_str(), "rb");
	if (!file)
		return false;
	png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = read ? png_create_info_struct(read) : nullptr;
	bool ok = false;
	if (info && !setjmp(png_jmpbuf(read))) {
		png_init_io(read, file);
		png_read_png(read, info, PNG_TRANSFORM_IDENTITY, nullptr);
		const int bits = png_get_bit_depth(read, info);
		if (png_get_color_type(read, info) == PNG_COLOR_TYPE_RGB_ALPHA && (bits == 8 || bits == 16)) {
			png->width = (int32_t)png_get_image_width(read, info);
			png->height = (int32_t)png_get_image_height(read, info);
			png->bits = bits;
			png->samples.resize((size_t)png->width * (size_t)png->height * 4);
			png_bytepp rows = png_get_rows(read, info);
			for (int32_t y = 0; y < png->height; ++y) {
				for (int32_t i = 0; i < png->width * 4; ++i) {
					const png_bytep row = rows[y];
					png->samples[(size_t)y * (size_t)png->width * 4 + (size_t)i] =
						bits == 16 ? (uint16_t)(row[2 * i] << 8 | row[2 * i + 1]) : row[i];
				}
			}
			ok = true;
		}
	}
	png_destroy_read_struct(&read, info ? &info : nullptr, nullptr);
	std::fclose(file);
	return ok;
}

} // namespace tool_test

#endif
