/*
 * Checks that the interactive open and save calls go through the dialog hooks given to
 * FILE_SetDialogHooks, and that they fail with VT_ErrUnsupportedEnv and one report when no hooks
 * are installed. ScriptedShell plays the shell. Its static functions get the shell back through
 * the refcon slot and answer from its script. The second test installs the hooks, runs single
 * open, multiple open, cancel and save in that order, then removes the hooks with a null pointer
 * so the calls fail again.
 */
#include "FILE_TestFixture.h"

#include <cstring>
#include <vector>

namespace {

using file_test::FileTest;
using file_test::SpecHolder;

/* A shell's dialogs that answer from a script. */
struct ScriptedShell {
	// Paths handed back in order. OpenSingle and Save read only the first entry; OpenMultiple
	// offers every entry.
	std::vector<std::string> answers;
	// When set, OpenSingle returns FILE_ErrUserCanceled before writing anything into path.
	bool cancel = false;
	std::string lastPrompt;

	// Records the prompt so the test can check the caller's text reached the dialog; the type list
	// and its count are ignored.
	static ErrCode OpenSingle(void *refcon, const char *prompt, const ResType *, int32_t, char *path,
	                          int32_t pathSize)
	{
		auto *self = static_cast<ScriptedShell *>(refcon);
		self->lastPrompt = prompt;
		if (self->cancel)
			return FILE_ErrUserCanceled;
		// snprintf cuts the answer to pathSize and ends it with a terminator.
		std::snprintf(path, (size_t)pathSize, "%s", self->answers.front().c_str());
		return 0;
	}
	static ErrCode OpenMultiple(void *refcon, const char *, const ResType *, int32_t,
	                            FILE_PathSink sink, void *sinkRefcon)
	{
		// A nonzero return from the sink stops the loop early; otherwise each answer is offered
		// once.
		for (const std::string &answer : static_cast<ScriptedShell *>(refcon)->answers)
			if (sink(sinkRefcon, answer.c_str()))
				break;
		return 0;
	}
	static ErrCode Save(void *refcon, const char *, const char *defaultName, char *path,
	                    int32_t pathSize)
	{
		auto *self = static_cast<ScriptedShell *>(refcon);
		// The first answer is treated as a folder and joined with the caller's default name, e.g.
		// dir_ + "/render.mov".
		std::snprintf(path, (size_t)pathSize, "%s/%s", self->answers.front().c_str(), defaultName);
		return 0;
	}
};

TEST_F(FileTest, WithoutShellDialogsTheCallsSaySo)
{
	SpecHolder spec;
	// The fixture installs no hooks, so both kinds of dialog call fail, and each makes exactly one
	// report.
	EXPECT_EQ(FILE_DoOpenInteractiveSingle("Import", nullptr, 0, spec.out()), VT_ErrUnsupportedEnv);
	ExpectReport("no file dialog is installed");
	EXPECT_EQ(FILE_DoSaveInteractive("Save", "x.aep", spec.out()), VT_ErrUnsupportedEnv);
	ExpectReport("no file dialog is installed");
	// The failed calls leave the output spec null.
	EXPECT_EQ(spec.get(), nullptr);
}

TEST_F(FileTest, ShellDialogsChooseFiles)
{
	ScriptedShell shell;
	shell.answers = {Path("a.tif"), Path("b.tif")};
	// Field order: refcon, then single-open, multiple-open and save functions.
	const FILE_DialogHooks hooks = {&shell, ScriptedShell::OpenSingle, ScriptedShell::OpenMultiple,
	                                ScriptedShell::Save};
	ASSERT_EQ(FILE_SetDialogHooks(&hooks), 0);

	SpecHolder one;
	const ResType types[] = {0x54494646};
	ASSERT_EQ(FILE_DoOpenInteractiveSingle("Import File", types, 1, one.out()), 0);
	EXPECT_EQ(shell.lastPrompt, "Import File");
	char path[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqFullPath(one, path, sizeof path), 0);
	EXPECT_EQ(std::string(path), Path("a.tif"));

	struct Collected {
		std::vector<std::string> paths;
		static void Visit(void *refcon, FILE_Spec spec)
		{
			char path[FILE_PATH_MAX];
			FILE_InqFullPath(spec, path, sizeof path);
			static_cast<Collected *>(refcon)->paths.push_back(path);
			FILE_Dispose(spec);
		}
	} collected;
	// Visit receives each chosen spec, so it disposes the spec after reading its path.
	ASSERT_EQ(FILE_DoOpenInteractiveMultiple("Import Files", nullptr, 0, Collected::Visit, &collected), 0);
	EXPECT_EQ(collected.paths, shell.answers);

	shell.cancel = true;
	SpecHolder canceled;
	// Cancelling passes the hook's own code back, leaves the output null and makes no report.
	EXPECT_EQ(FILE_DoOpenInteractiveSingle("Import", nullptr, 0, canceled.out()), FILE_ErrUserCanceled);
	EXPECT_EQ(canceled.get(), nullptr);
	ExpectNoReport();

	// The one answer is now the folder that Save joins with the default name.
	shell.answers = {dir_};
	WriteText(Path("render.mov"), "old contents");
	SpecHolder saved;
	ASSERT_EQ(FILE_CreateLocSaveInteractive("Render to", "render.mov", 0x4D6F6F56, 0, saved.out()), 0);
	// The file already held text and reads back empty, so creating through the save dialog
	// replaces an existing file.
	EXPECT_EQ(ReadText(Path("render.mov")), "");
	ResType type = 0;
	// The type given to the create call is kept with the file and read back.
	ASSERT_EQ(FILE_InqFileType(saved, &type, nullptr), 0);
	EXPECT_EQ(type, 0x4D6F6F56u);

	// A null pointer uninstalls the hooks.
	ASSERT_EQ(FILE_SetDialogHooks(nullptr), 0);
	EXPECT_EQ(FILE_DoOpenInteractiveMultiple("x", nullptr, 0, Collected::Visit, &collected),
	          VT_ErrUnsupportedEnv);
	ExpectReport("no file dialog is installed");
}

} // namespace
