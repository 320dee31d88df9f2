/*
 * vantor -- the engine's command-line tool.
 *
 *   vantor info   starts the library the way a shell does and reports each step: the library
 *                 version, U born, every package's string table installed, the packages with a
 *                 birth born, every package's version checked against the interface version this
 *                 tool was built with, then everything stopped in reverse order.
 *   vantor render  renders frames of a composition of a project file to PNG files (see
 *                 vantor_args.cpp for the options, vantor_render.cpp for the work).
 *
 * Exit status: 0 when every step succeeded (render: every frame written), 1 when one failed, 2 on a
 * usage error, 130 when a render was interrupted.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BEE.h"
#include "BEZ.h"
#include "BM.h"
#include "EMUL.h"
#include "FILE.h"
#include "FLO.h"
#include "FLT.h"
#include "LIST.h"
#include "M.h"
#include "MC.h"
#include "MSK.h"
#include "OM.h"
#include "OTLN.h"
#include "PF.h"
#include "PF_World.h"
#include "PIN.h"
#include "PLUG.h"
#include "PNL.h"
#include "PR.h"
#include "PREF.h"
#include "RI.h"
#include "RND.h"
#include "SLU.h"
#include "SND.h"
#include "STR.h"
#include "T.h"
#include "TDB.h"
#include "U.h"
#include "VAL.h"
#include "VT.h"
#include "VTFX.h"
#include "vantor_args.h"
#include "vantor_engine.h"
#include "vantor_render.h"

namespace {

struct PackageEntry {
	const char *prefix;
	int32_t (*version)(void);
	ErrCode (*check)(LocCode, int32_t);
	int32_t expectedMajor;
};

#define VT_PACKAGE(PKG) {#PKG, PKG##_PkgObjectVersion, PKG##_CheckVersions, PKG##_MAJOR_VERSION}

/* Bottom-up, the order in which a shell starts the packages. */
const PackageEntry kPackages[] = {
	VT_PACKAGE(U),    VT_PACKAGE(STR),  VT_PACKAGE(FILE), VT_PACKAGE(SLU),  VT_PACKAGE(LIST),
	VT_PACKAGE(M),    VT_PACKAGE(T),    VT_PACKAGE(VAL),  VT_PACKAGE(RND),  VT_PACKAGE(BEZ),
	VT_PACKAGE(TDB),  VT_PACKAGE(OM),   VT_PACKAGE(RI),   VT_PACKAGE(BM),   VT_PACKAGE(VTFX),
	VT_PACKAGE(PLUG), VT_PACKAGE(PF),   VT_PACKAGE(MSK),  VT_PACKAGE(SND),  VT_PACKAGE(PREF),
	VT_PACKAGE(PIN),  VT_PACKAGE(FLT),  VT_PACKAGE(MC),   VT_PACKAGE(OTLN), VT_PACKAGE(FLO),
	VT_PACKAGE(PNL),  VT_PACKAGE(PR),   VT_PACKAGE(BEE),
};

const LocCode kToolLoc = 0;

/* Prints one step and its result; answers whether it succeeded. */
bool Step(const char *what, ErrCode err)
{
	if (err == VT_ErrNone) {
		std::printf("  %-44s ok\n", what);
	} else {
		const char *english = U_GetErrEnglish(err);
		std::printf("  %-44s FAILED: %ld (%s)\n", what, (long)err, english ? english : "no text");
	}
	return err == VT_ErrNone;
}

int RunInfo()
{
	bool allOk = true;
	char version[64] = "";
	U_AsciiVersion(U_LibraryVersion(), version);
	std::printf("Vantor engine library %s\n\nstart:\n", version);

	if (!Step("U born", U_Birth("vantor", 0)))
		return 1;
	const STR_TabDescriptor *tables = VT_GetStrTabDescriptors();
	const bool tablesOk = Step("string tables installed", STRp_BirthStrTab(tables));
	allOk &= tablesOk;

	/* The packages that keep state, bottom-up; each is stopped only if it started. */
	std::vector<bool> born(vantor::kPackageBirthCount, false);
	for (int32_t i = 0; tablesOk && i < vantor::kPackageBirthCount; ++i) {
		char what[64];
		std::snprintf(what, sizeof what, "%s born", vantor::kPackageBirths[i].prefix);
		born[i] = Step(what, vantor::kPackageBirths[i].birth());
		allOk &= born[i];
	}

	std::printf("\nversion checks (package, library version, interface version of this tool):\n");
	for (const PackageEntry &pkg : kPackages) {
		const int32_t v = pkg.version();
		char what[64];
		std::snprintf(what, sizeof what, "%-5s %3ld.%-3ld against %3ld", pkg.prefix,
		              (long)VT_VERSION_MAJOR(v), (long)(v & 0xFFFF), (long)pkg.expectedMajor);
		allOk &= Step(what, pkg.check(kToolLoc, pkg.expectedMajor));
	}

	std::printf("\nstop:\n");
	for (int32_t i = vantor::kPackageBirthCount - 1; i >= 0; --i) {
		if (!born[i])
			continue;
		char what[64];
		std::snprintf(what, sizeof what, "%s died", vantor::kPackageBirths[i].prefix);
		allOk &= Step(what, vantor::kPackageBirths[i].death());
	}
	if (tablesOk)
		allOk &= Step("string tables removed", STRp_DeathStrTab(tables));
	allOk &= Step("U died", U_Death());

	std::printf("\n%s\n", allOk ? "all steps succeeded" : "some steps failed");
	return allOk ? 0 : 1;
}

void Usage(FILE *out)
{
	std::fprintf(out, "usage: vantor info\n"
	                  "       vantor render PROJECT [options]\n"
	                  "  info     start every package, check its version, stop them, and report\n"
	                  "  render   render frames of a composition to PNG files (vantor render --help)\n");
}

int Render(int argc, char **argv)
{
	const std::vector<std::string> args(argv + 2, argv + argc);
	if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
		std::fputs(vantor::RenderUsage(), stdout);
		return 0;
	}
	vantor::RenderArgs parsed;
	std::string error;
	if (!vantor::ParseRenderArgs(args, &parsed, &error)) {
		std::fprintf(stderr, "vantor: %s\n%s", error.c_str(), vantor::RenderUsage());
		return 2;
	}
	return vantor::RunRender(parsed);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 2 && std::strcmp(argv[1], "info") == 0)
		return RunInfo();
	if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
		return Render(argc, argv);
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
		Usage(stdout);
		return 0;
	}
	Usage(stderr);
	return 2;
}
