/*
 * BEE_ProjectFile.cpp -- saving, opening and importing project files (commands 4, 5 and 6): safe
 * saving beside the target, putting what was read in place of the project or into a folder, the
 * reports of what could not be restored; window records and the movie atoms.
 */
#include "BEE/indep/BEEp_ProjectFile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "EMUL.h"

namespace {

// Files of version 20 or later store the sorting mode in 'nhed'. Files of version 31 or later also
// store the three settings values.
constexpr int16_t kSortingVersion = 20;
constexpr int16_t kSettingsVersion = 31;
// At most this many distinct missing-effect names are listed. Beyond that, the "etc" wording is
// used.
constexpr size_t kNamedEffects = 3;
constexpr int32_t kTempNameChars = 5;

BEE_ProjectNotifyFunc gNotify = nullptr;
void *gNotifyRefcon = nullptr;
// Replaced by each opened file's window record and by BEE_SetProjectWindow.
BEE_WindowShared gProjectWindow = {};

/* A specification disposed of with its scope. */
class SpecHolder {
public:
	SpecHolder() = default;
	// Disposes the spec on every exit from the scope. Copying is deleted so the spec is disposed
	// only once.
	~SpecHolder() { FILE_Dispose(spec_); }
	SpecHolder(const SpecHolder &) = delete;
	SpecHolder &operator=(const SpecHolder &) = delete;
	FILE_Spec *out() { return &spec_; }
	// Lets a holder be passed directly to FILE_ calls that take a spec by value.
	operator FILE_Spec() const { return spec_; }

private:
	FILE_Spec spec_ = nullptr;
};

ErrCode NoProject(int32_t site)
{
	Up_ReportErrString(BEEp_Loc(site), U_SevError, BEEp_Str(BEEp_StrFileNoProject));
	return VT_ErrBadParam;
}

ErrCode ReportLocked(const char *name)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, BEEp_Str(BEEp_StrFileLocked), name);
	Up_ReportErrString(BEEp_Loc(BEEp_SiteFileSave), U_SevError, text);
	return BEE_ErrFileLocked;
}

/* "T<tick count & 0xFF in hex><up to five characters of the name>.vtp", cleaned for the file
 * system; a double-byte lead byte that would be the last character kept becomes "_". */
void TempName(const char *targetName, char *name, size_t size)
{
	char base[FILE_NAME_SIZE];
	U_CopyString(targetName, sizeof base, base);
	// A dot at the very start is kept, so a name such as ".x" is not emptied.
	if (char *dot = std::strrchr(base, '.'); dot && dot != base)
		*dot = 0;
	const size_t whole = std::strlen(base);
	U_TruncateString(kTempNameChars, base);
	/* a cut one short means the last character kept would have been a lead byte */
	if (whole >= (size_t)kTempNameChars && std::strlen(base) < (size_t)kTempNameChars)
		std::strcat(base, "_");
	// The low byte of the tick count varies the name between saves made close together.
	std::snprintf(name, size, BEEp_Str(BEEp_StrFileTempName), (unsigned)(TickCount() & 0xFF), base);
	FILE_CleanFilename(name);
}

/* Writes the project into spec, which is created or emptied; on failure the file is deleted. */
ErrCode WriteInto(FILE_Spec spec, uint32_t value1, uint32_t value2)
{
	if (ErrCode err = FILE_OpenPlus(spec, FILE_PermReadWrite, FILE_OpenCreate | FILE_OpenTruncate))
		return err;
	SLU_File file;
	// Each step runs only if all earlier steps succeeded.
	ErrCode err = FILE_SetFileBuffering(spec, 1);
	if (!err)
		err = SLU_InitFile(spec, &file);
	if (!err)
		err = BEEp_WriteProjectChunks(&file, value1, value2);
	// The file is always closed, even after a failed write. The close error is returned only when
	// nothing failed before it.
	const ErrCode closeErr = FILE_Close(spec);
	if (!err)
		err = closeErr;
	// A failed write leaves no partial file behind.
	if (err)
		FILE_Delete(spec);
	return err;
}

ErrCode SaveFile(const char *path, uint32_t value1, uint32_t value2)
{
	SpecHolder target;
	if (ErrCode err = FILE_New(path, target.out()))
		return err;
	int32_t exists = 0;
	if (ErrCode err = FILE_InqExist(target, &exists))
		return err;
	// With no existing file, the project is written straight to the target path.
	if (!exists)
		return WriteInto(target, value1, value2);
	char name[FILE_NAME_SIZE];
	if (ErrCode err = FILE_InqName(target, name))
		return err;
	int32_t locked = 0;
	if (ErrCode err = FILE_InqFileLocked(target, &locked))
		return err;
	// A locked target is reported and nothing is written.
	if (locked)
		return ReportLocked(name);
	SpecHolder folder, temp;
	char tempName[FILE_NAME_SIZE];
	TempName(name, tempName, sizeof tempName);
	if (ErrCode err = FILE_ParentDir(target, folder.out()))
		return err;
	if (ErrCode err = FILE_DirInqFileSpecByName(folder, tempName, temp.out()))
		return err;
	if (ErrCode err = FILE_EnsureUnique(temp, nullptr, nullptr, nullptr))
		return err;
	// The temporary file is fully written and closed before the target is touched.
	if (ErrCode err = WriteInto(temp, value1, value2))
		return err;
	/* The finished file's contents change places with the target's in one step, and the old
	 * contents, now under the temporary name, go. Deleting the target before a rename would leave
	 * no project under its name if the rename failed. */
	if (ErrCode err = FILE_ExchFileData(temp, target)) {
		// On a failed exchange, the temporary file is removed and the error returned.
		FILE_Delete(temp);
		return err;
	}
	FILE_Delete(temp);
	return VT_ErrNone;
}

ErrCode CheckPath(const char *path, int32_t site, const char *operation)
{
	// Both a null path and an empty path are rejected.
	return path && *path ? VT_ErrNone : BEEp_BadParam(site, operation);
}

void Report(int32_t severity, const char *text)
{
	Up_ReportErrString(BEEp_Loc(BEEp_SiteFileReport), severity, text);
}

void ReportCount(int32_t singular, int32_t plural, int32_t count, const char *names)
{
	char text[U_SUBSTRING_WORK_SIZE];
	// The singular text is chosen only when the count is exactly one.
	U_SubString(text, sizeof text, BEEp_Str(count == 1 ? singular : plural), count, names);
	Report(U_SevWarning, text);
}

/* What could not be restored, and what the user must know of the file read. */
void ReportLoad(const BEEp_ProjectReader &reader, bool importing)
{
	// An older file version triggers the conversion warning and the converted notification.
	if (reader.version < BEE_PROJECT_VERSION) {
		Report(U_SevWarning, BEEp_Str(importing ? BEEp_StrFileConvertImport : BEEp_StrFileConvertOpen));
		if (gNotify)
			gNotify(gNotifyRefcon, BEE_ProjNotifyConverted);
	}
	if (reader.missingFiles > 0)
		ReportCount(BEEp_StrFileMissingFile, BEEp_StrFileMissingFiles, reader.missingFiles, nullptr);
	if (reader.missingEffects > 0) {
		// Duplicates are dropped and first-seen order is kept. For example, A, B, A, C, D gives A,
		// B, C, D, so the list reads "A, B, C" with the "etc" text. The count shown is still
		// reader.missingEffects, not the number of names.
		std::vector<std::string> names;
		for (const std::string &name : reader.missingEffectNames)
			if (std::find(names.begin(), names.end(), name) == names.end())
				names.push_back(name);
		const bool etc = names.size() > kNamedEffects;
		names.resize(std::min(names.size(), kNamedEffects));
		std::string list;
		for (const std::string &name : names)
			list += (list.empty() ? "" : ", ") + name;
		const int32_t plural = importing ? (etc ? BEEp_StrFileMissingEffectsImportEtc : BEEp_StrFileMissingEffectsImport)
		                                 : (etc ? BEEp_StrFileMissingEffectsOpenEtc : BEEp_StrFileMissingEffectsOpen);
		ReportCount(importing ? BEEp_StrFileMissingEffectImport : BEEp_StrFileMissingEffectOpen, plural,
		            reader.missingEffects, list.c_str());
	}
	if (reader.skipped > 0) {
		char text[U_BUFFER_SIZE];
		std::snprintf(text, sizeof text, BEEp_Str(BEEp_StrFileDamaged), (long)reader.skipped);
		Report(U_SevWarning, text);
	}
}

void FillInfo(const BEEp_ProjectReader &reader, const BEEp_ProjectHead &head, BEE_ProjectFileInfo *info)
{
	if (!info)
		return;
	info->version = head.version;
	// A file that was older or had skipped sections comes back as untitled.
	info->untitled = (reader.version < BEE_PROJECT_VERSION || reader.skipped > 0) ? 1 : 0;
	info->skippedSections = reader.skipped;
	info->missingFiles = reader.missingFiles;
	info->missingEffects = reader.missingEffects;
	info->headValues[0] = head.values[0];
	info->headValues[1] = head.values[1];
}

/* Reads the file at path into a detached folder. */
ErrCode ReadFile(const char *path, BEEp_ProjectReader &reader, BEEp_ProjectHead *head, BEE_ItemH *root)
{
	SpecHolder spec;
	if (ErrCode err = FILE_New(path, spec.out()))
		return err;
	if (ErrCode err = FILE_Open(spec, FILE_PermRead))
		return err;
	SLU_File file;
	ErrCode err = SLU_InitFile(spec, &file);
	// The reader points at the local file only while reading. It is cleared before returning so it
	// never holds a pointer to a dead local.
	reader.file = &file;
	if (!err)
		err = BEEp_ReadProjectChunks(reader, head, root);
	reader.file = nullptr;
	FILE_Close(spec);
	return err;
}

/* The project settings of 'nhed', as far as the file's version has them. */
void ApplyNhed(const BEEp_ProjectHead &head, BEE_ProjectRec &project)
{
	const uint8_t *nhed = head.nhed;
	if (head.version >= kSortingVersion) {
		// An out-of-range sorting mode is held to the last valid mode.
		project.sortingMode = std::min<uint16_t>(BEEp_Get16(nhed), BEE_SortModeCount - 1);
		project.resortNeeded = 0;
	}
	// The guide properties are taken from files of every version.
	project.guideProps = BEEp_Get32(nhed + 4);
	if (head.version >= kSettingsVersion) {
		// Bytes 8–11 are assembled least significant first. For example, 01 00 00 00 gives 1.
		project.settingsFirst = (uint32_t)nhed[8] | ((uint32_t)nhed[9] << 8) | ((uint32_t)nhed[10] << 16) |
		                        ((uint32_t)nhed[11] << 24);
		project.settingsSecond = BEEp_Get32(nhed + 12);
		project.settingsFlag = nhed[16];
	}
}

ErrCode OpenFile(const char *path, BEE_ProjectFileInfo *info)
{
	BEE_ProjectRec &project = BEEp_Project();
	const uint32_t nextID = project.nextID, timeStamp = project.timeStamp;
	BEEp_ProjectReader reader;
	BEEp_ProjectHead head = {};
	BEE_ItemH root = nullptr;
	// The whole file is read before the open project is disposed, so a failed read leaves the
	// current project in place.
	if (ErrCode err = ReadFile(path, reader, &head, &root))
		return err;
	if (ErrCode err = BEEp_DisposeProject()) {
		// If the old project cannot be disposed, the tree just read is discarded and the old
		// project stays.
		BEEp_DisposeReadItem(root);
		return err;
	}
	/* the IDs handed out while reading were all replaced by the file's: the counters go on from
	 * the file's or from where they were, whichever is further; the root takes no ID of its own */
	BEEp_Rec(root).id = 0;
	project.root = root;
	project.nextID = std::max(nextID, head.nextID);
	project.timeStamp = std::max(timeStamp, head.timeStamp);
	ApplyNhed(head, project);
	gProjectWindow = head.window;
	ReportLoad(reader, false);
	FillInfo(reader, head, info);
	return VT_ErrNone;
}

/* Moves the children of the detached folder read into folder. */
ErrCode MoveChildren(BEE_ItemH from, BEE_ItemH folder, int32_t *moved)
{
	*moved = 0;
	// Always takes the first child, since each removal shifts the rest down. Children moved before
	// a failure stay in the folder.
	while (BEEp_Count(BEEp_Children(from)) > 0) {
		BEE_ItemH child = BEEp_At<BEE_ItemH>(BEEp_Children(from), 0);
		if (ErrCode err = BEEp_RemoveItem(child, nullptr, nullptr))
			return err;
		if (ErrCode err = BEEp_InsertItem(folder, -1, child)) {
			// A child that cannot be inserted is disposed, so it is not left detached.
			BEEp_DisposeReadItem(child);
			return err;
		}
		++*moved;
	}
	return VT_ErrNone;
}

ErrCode ImportFile(const char *path, BEE_ItemH folder, BEE_ProjectFileInfo *info)
{
	BEE_ProjectRec &project = BEEp_Project();
	const uint32_t nextID = project.nextID, timeStamp = project.timeStamp;
	BEEp_ProjectReader reader;
	reader.importing = true;
	// The file's IDs are shifted past those already in use. The counter is then raised to cover
	// them.
	reader.idOffset = nextID;
	BEEp_ProjectHead head = {};
	BEE_ItemH read = nullptr;
	ErrCode err = ReadFile(path, reader, &head, &read);
	// A read that ran out of memory after building a tree is kept as a partial import. Any other
	// error aborts the import.
	const bool partial = err == VT_ErrOutOfMemory && read;
	if (err && !partial)
		return err;
	int32_t moved = 0;
	const ErrCode moveErr = MoveChildren(read, folder, &moved);
	// The emptied read folder is disposed even when moving failed, and the counters are still
	// raised before the error returns.
	BEEp_DisposeReadItem(read);
	// For example, with nextID 100 and a file nextID of 40, the counter becomes at least 140.
	project.nextID = std::max(project.nextID, nextID + head.nextID);
	project.timeStamp = std::max(project.timeStamp, std::max(timeStamp, head.timeStamp));
	if (moveErr)
		return moveErr;
	ReportLoad(reader, true);
	if (partial)
		Report(U_SevWarning, BEEp_Str(BEEp_StrFileImportMemory));
	FillInfo(reader, head, info);
	if (info) {
		info->itemsImported = moved;
		info->partial = partial ? 1 : 0;
		if (partial)
			info->untitled = 1;
	}
	return VT_ErrNone;
}

uint32_t SwapToBig(uint32_t value)
{
	// Big-endian hosts leave the value unchanged. Since a byte swap is its own inverse, the same
	// call also converts back.
	return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
}

int16_t Clamp16(int32_t value)
{
	// For example, 40000 becomes 32767.
	return (int16_t)std::clamp<int32_t>(value, INT16_MIN, INT16_MAX);
}

} // namespace

ErrCode BEE_SetProjectNotifyCallbackFunc(BEE_ProjectNotifyFunc fn, void *refcon)
{
	gNotify = fn;
	gNotifyRefcon = refcon;
	return VT_ErrNone;
}

ErrCode BEE_SetProjectWindow(const BEE_WindowShared *shared)
{
	if (!shared)
		return BEEp_BadParam(BEEp_SiteFileWindow, "BEE_SetProjectWindow");
	gProjectWindow = *shared;
	return VT_ErrNone;
}

ErrCode BEE_GetProjectWindow(BEE_WindowShared *shared)
{
	if (!shared)
		return BEEp_BadParam(BEEp_SiteFileWindow, "BEE_GetProjectWindow");
	*shared = gProjectWindow;
	return VT_ErrNone;
}

ErrCode BEE_WindowRectShared(const BEE_WindowRect *native, BEE_WindowShared *shared)
{
	if (!native || !shared)
		return BEEp_BadParam(BEEp_SiteFileWindow, "BEE_WindowRectShared");
	// The layout is five 16-bit words followed by a 32-bit value at offset 10, 14 bytes in all.
	// Only the four coordinates are clamped; state is truncated by the cast.
	uint8_t *bytes = shared->bytes;
	BEEp_Put16(bytes, (uint16_t)Clamp16(native->top));
	BEEp_Put16(bytes + 2, (uint16_t)Clamp16(native->left));
	BEEp_Put16(bytes + 4, (uint16_t)Clamp16(native->bottom));
	BEEp_Put16(bytes + 6, (uint16_t)Clamp16(native->right));
	BEEp_Put16(bytes + 8, (uint16_t)native->state);
	BEEp_Put32(bytes + 10, native->extra);
	return VT_ErrNone;
}

ErrCode BEE_WindowRectNative(const BEE_WindowShared *shared, BEE_WindowRect *native)
{
	// When given, native is zeroed even on a bad call.
	if (!shared || !native) {
		if (native)
			*native = {};
		return BEEp_BadParam(BEEp_SiteFileWindow, "BEE_WindowRectNative");
	}
	const uint8_t *bytes = shared->bytes;
	*native = {};
	native->top = (int16_t)BEEp_Get16(bytes);
	native->left = (int16_t)BEEp_Get16(bytes + 2);
	native->bottom = (int16_t)BEEp_Get16(bytes + 4);
	native->right = (int16_t)BEEp_Get16(bytes + 6);
	native->state = (int16_t)BEEp_Get16(bytes + 8);
	native->extra = BEEp_Get32(bytes + 10);
	return VT_ErrNone;
}

ErrCode BEE_SwapVTProjLinkAtom(BEE_VTProjLinkAtom *atom)
{
	if (!atom)
		return BEEp_BadParam(BEEp_SiteFileSwap, "BEE_SwapVTProjLinkAtom");
	// All six fields are copied through memcpy, so no alignment of the atom is assumed. Swapping
	// twice restores the original.
	for (uint32_t *field : {&atom->size, &atom->version, &atom->time, &atom->projectWord, &atom->renderQueueWord,
	                        &atom->outputIndex}) {
		uint32_t value;
		std::memcpy(&value, field, sizeof value);
		value = SwapToBig(value);
		std::memcpy(field, &value, sizeof value);
	}
	return VT_ErrNone;
}

ErrCode BEE_SwapVTProjAtom(BEE_VTProjAtom *atom)
{
	if (!atom)
		return BEEp_BadParam(BEEp_SiteFileSwap, "BEE_SwapVTProjAtom");
	atom->headerSize = SwapToBig(atom->headerSize);
	atom->version = SwapToBig(atom->version);
	atom->dataLength = SwapToBig(atom->dataLength);
	return VT_ErrNone;
}

/* ---- the dispatcher's commands ------------------------------------------------------------------ */

ErrCode BEEp_CmdSaveProject(BEE_CmdArgs *args, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *)
{
	// Command words: 2 is the path, 3 and 4 are the two values passed to BEEp_WriteProjectChunks.
	const char *path = reinterpret_cast<const char *>(args->word[2]);
	if (ErrCode err = CheckPath(path, BEEp_SiteFileSave, "BEE_SaveProject"))
		return err;
	// Saving needs an open project, meaning one with a root folder.
	if (!BEEp_Root())
		return NoProject(BEEp_SiteFileSave);
	if (ErrCode err = BEEp_CheckSavable(BEEp_Root()))
		return err;
	return SaveFile(path, (uint32_t)args->word[3], (uint32_t)args->word[4]);
}

ErrCode BEEp_CmdOpenProject(BEE_CmdArgs *args, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *)
{
	const char *path = reinterpret_cast<const char *>(args->word[2]);
	auto *info = reinterpret_cast<BEE_ProjectFileInfo *>(args->word[3]);
	// info is cleared first, so any failure leaves it zeroed. It is filled only from the local
	// copy after success.
	if (info)
		*info = {};
	if (ErrCode err = CheckPath(path, BEEp_SiteFileOpen, "BEE_OpenProject"))
		return err;
	BEE_ProjectFileInfo local = {};
	if (ErrCode err = OpenFile(path, &local))
		return err;
	if (info)
		*info = local;
	// word[0] returns the untitled result to the dispatcher's caller.
	args->word[0] = local.untitled;
	return VT_ErrNone;
}

ErrCode BEEp_CmdImportProject(BEE_CmdArgs *args, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *)
{
	const char *path = reinterpret_cast<const char *>(args->word[2]);
	BEE_ItemH folder = reinterpret_cast<BEE_ItemH>(args->word[3]);
	auto *info = reinterpret_cast<BEE_ProjectFileInfo *>(args->word[4]);
	if (info)
		*info = {};
	if (ErrCode err = CheckPath(path, BEEp_SiteFileImport, "BEE_ImportProject"))
		return err;
	if (!BEEp_Root())
		return NoProject(BEEp_SiteFileImport);
	// A null folder means the project's root.
	if (!folder)
		folder = BEEp_Root();
	if (ErrCode err = BEEp_CheckItem(folder, BEEp_SiteFileImport))
		return err;
	// The target must be the root or a folder somewhere inside it.
	int32_t inside = folder == BEEp_Root();
	if (!inside)
		BEE_DoesFolderContainItem(BEEp_Root(), folder, &inside);
	if (BEEp_Rec(folder).kind != BEE_ItemFolder || !inside)
		return BEEp_BadParam(BEEp_SiteFileImport, "BEE_ImportProject");
	BEE_ProjectFileInfo local = {};
	if (ErrCode err = ImportFile(path, folder, &local))
		return err;
	if (info)
		*info = local;
	// word[0] returns the number of top-level items moved in.
	args->word[0] = local.itemsImported;
	return VT_ErrNone;
}

ErrCode BEE_SaveProject(const char *path, uint32_t value1, uint32_t value2)
{
	BEE_CmdArgs args = {};
	args.word[2] = reinterpret_cast<intptr_t>(path);
	args.word[3] = (intptr_t)value1;
	args.word[4] = (intptr_t)value2;
	// The path and values are packed into command words 2–4 and handed to BEE_DoCommand.
	return BEE_DoCommand(BEE_CmdIdSaveProject, &args);
}

ErrCode BEE_OpenProject(const char *path, BEE_ProjectFileInfo *info)
{
	BEE_CmdArgs args = {};
	args.word[2] = reinterpret_cast<intptr_t>(path);
	args.word[3] = reinterpret_cast<intptr_t>(info);
	return BEE_DoCommand(BEE_CmdIdOpenProject, &args);
}

ErrCode BEE_ImportProject(const char *path, BEE_ItemH folder, BEE_ProjectFileInfo *info)
{
	BEE_CmdArgs args = {};
	args.word[2] = reinterpret_cast<intptr_t>(path);
	args.word[3] = reinterpret_cast<intptr_t>(folder);
	args.word[4] = reinterpret_cast<intptr_t>(info);
	return BEE_DoCommand(BEE_CmdIdImportProject, &args);
}
