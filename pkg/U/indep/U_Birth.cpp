/*
 * U_Birth.cpp -- start and stop of the U package, the die flag, the allocation-failure handler of
 * operator new, and the product version.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"
#include "U/indep/Up_Format.h"
#include "U/indep/Up_Mem.h"

namespace {

enum {
	kMsgCantContinue = 3,
	kMsgBirthOutOfMemory = 12,
	kMsgArchitectureBase = 54,
	kMsgUnknownArchitecture = 65,
	kMsgUnableToAllocate = 112
};

/* Product version of this library: 1.0, stage 0, build 1. */
constexpr int32_t kLibraryVersion = (1 << 19) | (0 << 15) | (0 << 9) | 1;

std::new_handler gPreviousNewHandler = nullptr;

/* Called by operator new when it cannot allocate. The handler is not told the size, so the
 * report names 0 bytes; it then gives up with the standard allocation exception instead of
 * letting operator new retry. */
void ReportFailedNew()
{
	char text[64];
	std::snprintf(text, sizeof text, Up_MessageFormat(kMsgUnableToAllocate, {"ld"}), 0L);
	Up_ReportErrString(VT_LOC(VT_PkgU, Up_SiteNewHandler), U_SevNote, text);
	throw std::bad_alloc();
}

/* Frees the blocks of a birth; the globals handle stays installed until they are gone, so the
 * memory operations see intact globals. */
void FreeGlobals()
{
	Handle h = Up_G_globalsH;
	if (!h)
		return;
	if (Ptr block = Up_GetGlobals()->birthBlock)
		U_FreePtr(block);
	HUnlock(h);
	U_FreeHandle(h);
	Up_G_globalsH = nullptr;
}

ErrCode FailBirth(const char *clientName)
{
	FreeGlobals();
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, "%s%s: %s", clientName, U_GetMessage(kMsgCantContinue),
	              U_GetMessage(kMsgBirthOutOfMemory));
	Up_ShowDirect(clientName, Up_SiteBirth, text);
	return VT_ErrOutOfMemory;
}

} // namespace

ErrCode U_Birth(const char *clientName, int32_t flags)
{
	if (Up_G_globalsH) {
		Up_ReportPkgErrString(VT_LOC(VT_PkgU, Up_SiteBirth), U_SevError, VT_ErrBirth, "U_Birth");
		return VT_ErrBirth;
	}

	char name[U_NAME_SIZE];
	const char *given = clientName ? clientName : "";
	const size_t nameLength = Up_SafeCut(given, U_NAME_SIZE - 1);
	std::memcpy(name, given, nameLength);
	name[nameLength] = '\0';

	Up_BirthFigures figures{};
	EMUL_GetPhysicalMemory(&figures.physicalBytes, &figures.availableBytes);

	Handle h = U_AllocateHandleClearQuiet(sizeof(Up_Globals), 0);
	if (!h)
		return FailBirth(name);
	HLock(h);
	Up_Globals *g = reinterpret_cast<Up_Globals *>(*h);
	g->magic = UP_GLOBALS_MAGIC;
	g->dieFlag = 0;
	std::memcpy(g->clientName, name, sizeof name);
	g->logFile = nullptr;
	g->logCallback = nullptr;
	g->logRefcon = nullptr;
	g->interactMask = U_DEFAULT_INTERACT;
	g->errorCount = 0;
	g->failAttitude = 0;
	g->birthBlock = nullptr;
	g->magicEnd = UP_GLOBALS_MAGIC;
	Up_G_globalsH = h;

	g->birthBlock = U_AllocatePtrClearQuiet(UP_BIRTH_BLOCK_SIZE, 0);
	if (!g->birthBlock)
		return FailBirth(name);
	std::memcpy(g->birthBlock, &figures, sizeof figures);

	if (Up_BirthTrackedMemory() != VT_ErrNone)
		return FailBirth(name);

	gPreviousNewHandler = std::set_new_handler(ReportFailedNew);
	Up_ReadLocaleChars();
	return VT_ErrNone;
}

ErrCode U_Death(void)
{
	if (!Up_G_globalsH) {
		/* Without the globals the reporter cannot run: the death is shown straight in a dialog,
		 * as the missing globals are everywhere else. */
		char text[U_BUFFER_SIZE];
		std::snprintf(text, sizeof text, "%s.", U_GetErrEnglish(VT_ErrDeath));
		Up_ShowDirect(nullptr, Up_SiteDeath, text);
		return VT_ErrDeath;
	}
	if (ErrCode err = Up_CheckGlobals(Up_SiteDeath))
		return err;

	const ErrCode result = Up_DeathTrackedMemory();
	/* Put the previous handler back unless the client has replaced ours meanwhile. */
	if (std::get_new_handler() == ReportFailedNew)
		std::set_new_handler(gPreviousNewHandler);
	gPreviousNewHandler = nullptr;
	FreeGlobals();
	return result;
}

int32_t U_Die(void)
{
	if (!Up_G_globalsH) {
		SysBeep(1);
		SysBeep(1);
		return 1;
	}
	if (Up_CheckGlobals(Up_SiteDie) != VT_ErrNone)
		return 1;
	return Up_GetGlobals()->dieFlag;
}

ErrCode U_AsciiVersion(int32_t version, char *text)
{
	if (!text)
		return Up_ReportBadParam(Up_SiteAsciiVersion, "U_AsciiVersion");

	static constexpr char kStageChars[4] = {'x', 'x', 'x', '\0'};
	const uint32_t v = (uint32_t)version;
	const int major = (int)((v >> 19) & 0x7);
	const int minor = (int)((v >> 15) & 0xF);
	const int bugFix = (int)((v >> 11) & 0xF);
	const int stage = (int)((v >> 9) & 0x3);
	const int build = (int)(v & 0x1FF);
	const uint32_t architecture = (v >> 22) & 0xF;

	/* The numeric parts take at most 20 characters, well within the buffer. */
	int n = std::snprintf(text, U_ASCII_VERSION_SIZE, "%d.%d", major, minor);
	if (bugFix)
		n += std::snprintf(text + n, U_ASCII_VERSION_SIZE - n, ".%d", bugFix);
	if (kStageChars[stage])
		n += std::snprintf(text + n, U_ASCII_VERSION_SIZE - n, "%c%d", kStageChars[stage], build);
	if (v & 0x80000000u)
		text[n++] = (char)0xBC;
	text[n] = '\0';
	if (architecture) {
		const int32_t message = architecture <= 10 ? kMsgArchitectureBase + (int32_t)architecture
		                                           : kMsgUnknownArchitecture;
		std::snprintf(text + n, U_ASCII_VERSION_SIZE - n, " (%s)", U_GetMessage(message));
	}
	return VT_ErrNone;
}

int32_t U_LibraryVersion(void)
{
	return kLibraryVersion;
}
