/*
 * Creates, deletes, renames, copies, duplicates and exchanges files and folders on a POSIX file
 * system, and keeps a file's type, creator and creation date in extended attributes. A file's
 * resource fork lives as a separate entry at FILEp_ResourceForkPath and is deleted, renamed and
 * copied along with its data. Copies are written under temporary names in the target folder by
 * CopyToTemp and then renamed into place, so a target is replaced in one step. Renames and
 * exchanges try renameat2 first and fall back to link or rename sequences on file systems that
 * refuse its flags; modification-date calls flush the spec's write buffer first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FILE/posix/FILEp_Posix.h"
#include "U.h"

namespace {

void PutBigEndian(uint8_t *out, uint64_t value, int bytes)
{
	// Highest byte goes first: PutBigEndian(out, 0x0102, 2) stores 0x01 then 0x02.
	for (int i = bytes - 1; i >= 0; --i, value >>= 8)
		out[i] = (uint8_t)value;
}

uint64_t GetBigEndian(const uint8_t *in, int bytes)
{
	uint64_t value = 0;
	for (int i = 0; i < bytes; ++i)
		value = value << 8 | in[i];
	return value;
}

bool IsUnsupported(int err)
{
	// Both names are checked because a platform may give them the same or different values.
	return err == ENOTSUP || err == EOPNOTSUPP;
}

/* Validates spec, requires a name and (when closedOnly) no open fork. */
ErrCode NamedSpec(FILE_Spec spec, int32_t site, int32_t verbIndex, bool closedOnly,
                  FILEp_SpecRec **rec)
{
	if (ErrCode err = FILEp_CheckSpec(spec, site, rec))
		return err;
	// A spec without a name is the root, which these operations cannot use.
	if (!FILEp_HasName(**rec))
		return FILEp_ReportNoName(site);
	if (closedOnly && FILEp_IsBusy(**rec))
		return FILEp_ReportState(site, opWrErr, FILEp_StrCannotOpenFile, verbIndex);
	return VT_ErrNone;
}

/* Requires an existing file that is not a folder. */
ErrCode ExistingFile(const std::string &path, int32_t site, int32_t verbIndex, int32_t stateVerb,
                     struct stat *st)
{
	if (!FILEp_Stat(path, st))
		return FILEp_ReportErrno(site, errno, verbIndex, path);
	// Folders fail with FILE_ErrIsDirectory; other stat failures report their errno.
	if (S_ISDIR(st->st_mode))
		return FILEp_ReportState(site, FILE_ErrIsDirectory, FILEp_StrCannotDirectory, stateVerb);
	return VT_ErrNone;
}

ErrCode ReportRenaming(int32_t site, ErrCode code, const std::string &path)
{
	// Missing and duplicate names go through the usual failure report; other codes are reported as
	// a system error with the renaming message.
	if (code == dupFNErr || code == fnfErr)
		return FILEp_ReportFailure(site, code, FILEp_StrRenaming, path);
	Up_ReportSyserrString(VT_LOC(VT_PkgFILE, site), U_SevError, code,
	                      FILEp_Format(FILEp_Str(FILEp_StrRenaming), path).c_str());
	return code;
}

/* rename without replacing an existing target; answers 0 or an errno value. */
int RenameNoReplace(const std::string &from, const std::string &to)
{
	// Without RENAME_NOREPLACE the kernel would replace an existing target without a word.
	if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
		return 0;
	// EINVAL or ENOSYS means the flag is not supported here, so a fallback follows; any other
	// error is final.
	if (errno != EINVAL && errno != ENOSYS)
		return errno;
	/* The file system cannot refuse to replace: link fails on an existing name, rename cannot. */
	if (link(from.c_str(), to.c_str()) == 0) {
		// Once the new link exists, removing the old name completes the move.
		unlink(from.c_str());
		return 0;
	}
	if (errno == EEXIST)
		return EEXIST;
	// link can fail for other reasons, such as on folders, so the target is checked before falling
	// back to plain rename.
	if (FILEp_EntryExists(to))
		return EEXIST;
	return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

/* A copy of the file at source under a temporary name in folder: content, permissions, type and
 * modification date. Answers 0 or an errno value, with failedPath the path it concerns. */
int CopyToTemp(const std::string &source, const std::string &folder, std::string *temp,
               std::string *failedPath)
{
	*failedPath = source;
	const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
	if (from < 0)
		return errno;
	std::string pattern = FILEp_JoinPath(folder, ".vtcopy-XXXXXX");
	// mkostemp replaces the X's with a unique suffix and creates the file; the copy sits in the
	// target folder so the later rename stays on one file system.
	const int to = mkostemp(pattern.data(), O_CLOEXEC);
	if (to < 0) {
		const int err = errno;
		close(from);
		*failedPath = folder;
		return err;
	}
	int err = FILEp_CopyContent(from, to);
	struct stat st;
	// Permission bits, type attribute and modification time are copied only after the content
	// succeeds; failures in these steps are ignored.
	if (!err && fstat(from, &st) == 0) {
		fchmod(to, st.st_mode & 07777);
		FILEp_CopyTypeAttribute(from, to);
		// UTIME_OMIT leaves the access time as it is.
		const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
		futimens(to, times);
	}
	// A close failure can report a failed delayed write, so it counts unless an earlier error is
	// already set.
	if (close(to) != 0 && !err)
		err = errno;
	close(from);
	if (err) {
		// The partial temporary copy is removed so no stray file is left behind.
		unlink(pattern.c_str());
		*failedPath = FILEp_JoinPath(folder, "");
		return err;
	}
	*temp = pattern;
	return 0;
}

ErrCode CreateOneDir(const std::string &path, bool existingIsFine, int32_t site)
{
	// Mode 0777 is reduced by the process umask.
	if (mkdir(path.c_str(), 0777) == 0)
		return VT_ErrNone;
	const int err = errno;
	// With existingIsFine, only an existing folder is accepted; an existing file still fails.
	if (err == EEXIST && existingIsFine && FILEp_IsDirectory(path))
		return VT_ErrNone;
	// ENOENT here means a parent folder is missing.
	if (err == ENOENT)
		return FILEp_ReportFailure(site, dirNFErr, FILEp_StrCreating, path);
	return FILEp_ReportErrno(site, err, FILEp_StrCreating, path);
}

/* Exchanges two files on one volume with three renames through a temporary name. */
int ExchangeByRenames(const std::string &a, const std::string &b)
{
	std::string folder, name;
	FILEp_SplitPath(a, &folder, &name);
	std::string temp = FILEp_JoinPath(folder, ".vtexch-XXXXXX");
	// The temporary file only reserves a unique name in a's folder; the first rename replaces it.
	const int fd = mkostemp(temp.data(), O_CLOEXEC);
	if (fd < 0)
		return errno;
	close(fd);
	// Sequence: a to temp, b to a, temp to b. Each failure undoes the renames done so far.
	if (rename(a.c_str(), temp.c_str()) != 0) {
		const int err = errno;
		unlink(temp.c_str());
		return err;
	}
	if (rename(b.c_str(), a.c_str()) != 0) {
		const int err = errno;
		// Puts a's data back under its own name.
		rename(temp.c_str(), a.c_str());
		return err;
	}
	if (rename(temp.c_str(), b.c_str()) != 0) {
		const int err = errno;
		rename(a.c_str(), b.c_str());
		rename(temp.c_str(), a.c_str());
		return err;
	}
	return 0;
}

/* Exchanges two files on different volumes by copying each beside the other first. Nothing is
 * replaced until both copies exist. */
int ExchangeByCopies(const std::string &a, const std::string &b, std::string *failedPath)
{
	std::string folderA, folderB, name;
	FILEp_SplitPath(a, &folderA, &name);
	FILEp_SplitPath(b, &folderB, &name);
	std::string copyOfA, copyOfB;
	// a is copied beside b and b beside a, so the final renames stay within each folder's file
	// system.
	if (int err = CopyToTemp(a, folderB, &copyOfA, failedPath))
		return err;
	if (int err = CopyToTemp(b, folderA, &copyOfB, failedPath)) {
		unlink(copyOfA.c_str());
		return err;
	}
	// Until this rename succeeds both originals are intact, so both copies are removed.
	if (rename(copyOfA.c_str(), b.c_str()) != 0) {
		const int err = errno;
		unlink(copyOfA.c_str());
		unlink(copyOfB.c_str());
		*failedPath = b;
		return err;
	}
	/* From here b holds a's data and copyOfB b's: on failure copyOfB is kept so nothing is lost. */
	if (rename(copyOfB.c_str(), a.c_str()) != 0) {
		*failedPath = copyOfB;
		return errno;
	}
	return 0;
}

} // namespace

void FILEp_CopyTypeAttribute(int from, int to)
{
	uint8_t bytes[8];
	// The attribute is copied only when it holds exactly eight bytes.
	if (fgetxattr(from, FILEp_TYPE_ATTRIBUTE, bytes, sizeof bytes) == (ssize_t)sizeof bytes)
		fsetxattr(to, FILEp_TYPE_ATTRIBUTE, bytes, sizeof bytes, 0);
}

ErrCode FILE_Create(FILE_Spec spec, ResType type, ResType creator)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = NamedSpec(spec, FILEp_SiteCreate, FILEp_StrOpen, false, &rec))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	// O_EXCL makes creation fail when the name already exists.
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (fd < 0) {
		// ENOENT means the folder does not exist, reported as dirNFErr.
		if (errno == ENOENT)
			return FILEp_ReportFailure(FILEp_SiteCreate, dirNFErr, FILEp_StrCreating, path);
		return FILEp_ReportErrno(FILEp_SiteCreate, errno, FILEp_StrCreating, path);
	}
	// The attribute holds the type then the creator, four big-endian bytes each.
	if (type != FILE_TYPE_NONE) {
		uint8_t bytes[8];
		PutBigEndian(bytes, type, 4);
		PutBigEndian(bytes + 4, creator, 4);
		// On file systems without extended attributes the file is kept without a type; other
		// failures remove the new file.
		if (fsetxattr(fd, FILEp_TYPE_ATTRIBUTE, bytes, sizeof bytes, 0) != 0 && !IsUnsupported(errno)) {
			const int err = errno;
			close(fd);
			unlink(path.c_str());
			return FILEp_ReportErrno(FILEp_SiteCreate, err, FILEp_StrCreating, path);
		}
	}
	// A failed close removes the file so no half-created entry remains.
	if (close(fd) != 0) {
		const int err = errno;
		unlink(path.c_str());
		return FILEp_ReportErrno(FILEp_SiteCreate, err, FILEp_StrCreating, path);
	}
	return VT_ErrNone;
}

ErrCode FILE_CreateDir(FILE_Spec spec, int32_t createParents)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteCreate, &rec))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	// Without createParents only the last folder is created, and an existing entry at that path
	// fails.
	if (!createParents) {
		if (!FILEp_HasName(*rec))
			return FILEp_ReportNoName(FILEp_SiteCreate);
		return CreateOneDir(path, false, FILEp_SiteCreate);
	}
	// Each prefix ending before a slash is created in turn, then the full path: "/a/b/c" creates
	// "/a", "/a/b", "/a/b/c". The search starts at 1 so the root slash is not taken as a prefix,
	// and existing folders are accepted.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		const std::string head = slash == std::string::npos ? path : path.substr(0, slash);
		// Skips the root itself.
		if (head.size() > 1)
			if (ErrCode err = CreateOneDir(head, true, FILEp_SiteCreate))
				return err;
		if (slash == std::string::npos)
			return VT_ErrNone;
	}
}

ErrCode FILE_Delete(FILE_Spec spec)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDelete, &rec))
		return err;
	if (!FILEp_HasName(*rec))
		return FILEp_ReportNoName(FILEp_SiteDelete);
	// Refuses while any fork of the file is open.
	if (FILEp_IsBusy(*rec))
		return FILEp_ReportText(FILEp_SiteDelete, fBsyErr, FILEp_Str(FILEp_StrDeleteOpen));
	const std::string path = FILEp_FullPath(*rec);
	struct stat st;
	// lstat makes a symbolic link be removed itself rather than its target.
	if (lstat(path.c_str(), &st) != 0)
		return FILEp_ReportErrno(FILEp_SiteDelete, errno, FILEp_StrDeleting, path);
	const int failed = S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
	if (failed != 0)
		return FILEp_ReportErrno(FILEp_SiteDelete, errno == EEXIST ? ENOTEMPTY : errno,
		                         FILEp_StrDeleting, path);
	// A folder has no resource fork; for a file the fork entry is removed too, and its absence is
	// not an error.
	if (!S_ISDIR(st.st_mode))
		unlink(FILEp_ResourceForkPath(path).c_str());
	return VT_ErrNone;
}

ErrCode FILE_Rename(FILE_Spec spec, const char *newName)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteRename, &rec))
		return err;
	if (newName == nullptr)
		return FILEp_ReportCode(FILEp_SiteRename, VT_ErrBadParam, FILEp_StrBadParameter);
	if (std::strlen(newName) > 255)
		return FILEp_ReportText(FILEp_SiteRename, bdNamErr, FILEp_Str(FILEp_StrNameTooLong));
	if (!FILEp_IsSingleName(newName))
		return FILEp_ReportText(FILEp_SiteRename, bdNamErr,
		                        FILEp_Format(FILEp_Str(FILEp_StrInvalidName), newName));
	if (!FILEp_HasName(*rec))
		return FILEp_ReportNoName(FILEp_SiteRename);
	// Only open resource forks block renaming; the data fork may be open.
	if (rec->resFileOpen || rec->resource.permission != FILE_Closed)
		return FILEp_ReportState(FILEp_SiteRename, opWrErr, FILEp_StrCannotOpenFile, FILEp_StrRename);
	const std::string from = FILEp_FullPath(*rec);
	const std::string to = FILEp_JoinPath(rec->folder, newName);
	// Renaming to the same name does nothing.
	if (from == to)
		return VT_ErrNone;
	struct stat st;
	// The entry is examined before the rename so the fork step knows whether it is a folder.
	if (lstat(from.c_str(), &st) != 0)
		return FILEp_ReportErrno(FILEp_SiteRename, errno, FILEp_StrRenaming, from);
	if (int err = RenameNoReplace(from, to)) {
		// ENAMETOOLONG is reported against the new path, the one that is too long.
		if (err == ENAMETOOLONG)
			return FILEp_ReportErrno(FILEp_SiteRename, err, FILEp_StrRenaming, to);
		// An existing target is reported under the target path, other failures under the source.
		return ReportRenaming(FILEp_SiteRename, FILE_TranslateError(err), err == EEXIST ? to : from);
	}
	const std::string forkFrom = FILEp_ResourceForkPath(from);
	if (!S_ISDIR(st.st_mode) && FILEp_EntryExists(forkFrom)) {
		if (rename(forkFrom.c_str(), FILEp_ResourceForkPath(to).c_str()) != 0) {
			const int err = errno;
			// If the fork cannot follow, the data rename is undone so data and fork keep the same
			// name.
			rename(to.c_str(), from.c_str());
			return FILEp_ReportErrno(FILEp_SiteRename, err, FILEp_StrRenaming, from);
		}
	}
	// The spec follows the file to its new name.
	FILEp_SetPath(*rec, to);
	return VT_ErrNone;
}

ErrCode FILE_Copy(FILE_Spec source, FILE_Spec destination, int32_t replaceExisting)
{
	FILEp_SpecRec *src, *dst;
	if (ErrCode err = NamedSpec(source, FILEp_SiteCopy, FILEp_StrCopy, false, &src))
		return err;
	// The destination must not be open, since it may be replaced.
	if (ErrCode err = NamedSpec(destination, FILEp_SiteCopy, FILEp_StrCopy, true, &dst))
		return err;
	const std::string from = FILEp_FullPath(*src);
	const std::string to = FILEp_FullPath(*dst);
	struct stat st;
	if (ErrCode err = ExistingFile(from, FILEp_SiteCopy, FILEp_StrCopying, FILEp_StrCopy, &st))
		return err;
	// Buffered writes to the source are written first so the copy includes them.
	if (ErrCode err = FILEp_FlushBuffer(*src, FILEp_SiteCopy))
		return err;

	struct stat existing;
	if (lstat(to.c_str(), &existing) == 0) {
		// An existing target is replaced only when asked, and never when it is a folder or not
		// writable.
		if (!replaceExisting)
			return FILEp_ReportFailure(FILEp_SiteCopy, dupFNErr, FILEp_StrCopying, to);
		if (S_ISDIR(existing.st_mode))
			return FILEp_ReportText(FILEp_SiteCopy, dupFNErr,
			                        FILEp_Format(FILEp_Str(FILEp_StrCantOverwrite), to));
		if (access(to.c_str(), W_OK) != 0)
			return FILEp_ReportText(FILEp_SiteCopy, permErr,
			                        FILEp_Format(FILEp_Str(FILEp_StrCantOverwrite), to));
		// Source and target are the same file, so there is nothing to copy.
		if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
			return VT_ErrNone;
	}

	const std::string forkFrom = FILEp_ResourceForkPath(from);
	const std::string forkTo = FILEp_ResourceForkPath(to);
	const bool hasFork = FILEp_EntryExists(forkFrom);
	std::string tempData, tempFork, failedPath;
	// Data and fork are copied to temporary names in the destination folder before anything is
	// replaced.
	if (int err = CopyToTemp(from, dst->folder, &tempData, &failedPath))
		return FILEp_ReportErrno(FILEp_SiteCopy, err, FILEp_StrCopying, failedPath);
	if (hasFork) {
		if (int err = CopyToTemp(forkFrom, dst->folder, &tempFork, &failedPath)) {
			unlink(tempData.c_str());
			return FILEp_ReportErrno(FILEp_SiteCopy, err, FILEp_StrCopying, failedPath);
		}
	}
	// With replaceExisting a plain rename swaps the target in one step; otherwise an existing
	// target makes the copy fail.
	const int err = replaceExisting ? (rename(tempData.c_str(), to.c_str()) == 0 ? 0 : errno)
	                                : RenameNoReplace(tempData, to);
	if (err) {
		unlink(tempData.c_str());
		if (hasFork)
			unlink(tempFork.c_str());
		return FILEp_ReportErrno(FILEp_SiteCopy, err, FILEp_StrCopying, to);
	}
	if (hasFork) {
		// The data copy is already in place when this fails; only the fork copy is removed.
		if (rename(tempFork.c_str(), forkTo.c_str()) != 0) {
			const int forkErr = errno;
			unlink(tempFork.c_str());
			return FILEp_ReportErrno(FILEp_SiteCopy, forkErr, FILEp_StrCopying, forkTo);
		}
	} else {
		// When the source has no fork, any fork at the target is removed so an old fork does not
		// stay attached to new data.
		unlink(forkTo.c_str());
	}
	// Drops any listing cached on the destination spec.
	FILEp_FreeDirCache(*dst);
	return VT_ErrNone;
}

ErrCode FILE_Duplicate(FILE_Spec source, FILE_Spec *duplicate)
{
	if (duplicate)
		*duplicate = nullptr;
	FILEp_SpecRec *src;
	if (ErrCode err = NamedSpec(source, FILEp_SiteCopy, FILEp_StrCopy, false, &src))
		return err;
	if (duplicate == nullptr)
		return FILEp_ReportCode(FILEp_SiteCopy, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::string name = FILEp_Name(*src);
	size_t dot = name.rfind('.');
	// The extension runs from the last dot; a name with no dot, with only a leading dot, or with
	// an extension too long to fit beside the suffix is treated as having none. "report.txt"
	// becomes "report copy.txt", ".profile" becomes ".profile copy".
	if (dot == std::string::npos || dot == 0 || name.size() - dot + 6 > 255)
		dot = name.size();
	const std::string_view base(name.data(), dot);
	const std::string ext = name.substr(dot);
	const std::string suffix = " copy";
	// The base is shortened so base, " copy" and extension together fit in 255 bytes;
	// FILEp_SafeCut picks the cut point.
	std::string copyName(base.substr(0, FILEp_SafeCut(base, 255 - suffix.size() - ext.size())));
	copyName += suffix + ext;

	FILE_Spec copy;
	if (ErrCode err = FILEp_NewSpec(FILEp_JoinPath(src->folder, copyName), FILEp_SiteCopy, &copy))
		return err;
	// FILE_EnsureUnique is applied to the new spec before copying, and the copy never replaces an
	// existing file.
	ErrCode err = FILE_EnsureUnique(copy, nullptr, nullptr, nullptr);
	if (!err)
		err = FILE_Copy(source, copy, 0);
	if (err) {
		// The new spec is disposed on any failure, so the caller receives a spec only on success.
		FILE_Dispose(copy);
		return err;
	}
	*duplicate = copy;
	return VT_ErrNone;
}

ErrCode FILE_ExchFileData(FILE_Spec a, FILE_Spec b)
{
	FILEp_SpecRec *recA, *recB;
	// Both files must be closed.
	if (ErrCode err = NamedSpec(a, FILEp_SiteExchange, FILEp_StrExchange, true, &recA))
		return err;
	if (ErrCode err = NamedSpec(b, FILEp_SiteExchange, FILEp_StrExchange, true, &recB))
		return err;
	const std::string pathA = FILEp_FullPath(*recA), pathB = FILEp_FullPath(*recB);
	struct stat stA, stB;
	if (ErrCode err = ExistingFile(pathA, FILEp_SiteExchange, FILEp_StrExchanging, FILEp_StrExchange, &stA))
		return err;
	if (ErrCode err = ExistingFile(pathB, FILEp_SiteExchange, FILEp_StrExchanging, FILEp_StrExchange, &stB))
		return err;
	// Two specs naming one file need no exchange.
	if (stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino)
		return VT_ErrNone;
	// RENAME_EXCHANGE swaps the two names atomically where the file system supports it.
	if (renameat2(AT_FDCWD, pathA.c_str(), AT_FDCWD, pathB.c_str(), RENAME_EXCHANGE) == 0)
		return VT_ErrNone;
	int err = errno;
	std::string failedPath = pathA;
	// Different volumes need copies; an unsupported flag on one volume falls back to three
	// renames; any other error is reported as it is.
	if (err == EXDEV || stA.st_dev != stB.st_dev)
		err = ExchangeByCopies(pathA, pathB, &failedPath);
	else if (err == EINVAL || err == ENOSYS || IsUnsupported(err))
		err = ExchangeByRenames(pathA, pathB);
	if (err)
		return FILEp_ReportErrno(FILEp_SiteExchange, err, FILEp_StrExchanging, failedPath);
	return VT_ErrNone;
}

ErrCode FILE_ResolveFinderAlias(FILE_Spec spec, int32_t *wasAlias)
{
	if (wasAlias)
		*wasAlias = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = NamedSpec(spec, FILEp_SiteFinderAlias, FILEp_StrUse, true, &rec))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	struct stat st;
	if (lstat(path.c_str(), &st) != 0)
		return FILEp_ReportErrno(FILEp_SiteFinderAlias, errno, FILEp_StrGettingInfo, path);
	// Only a symbolic link is resolved; anything else leaves the spec and *wasAlias unchanged.
	if (!S_ISLNK(st.st_mode))
		return VT_ErrNone;
	char resolved[PATH_MAX];
	// realpath follows the whole chain of links and gives an absolute path.
	if (realpath(path.c_str(), resolved) == nullptr)
		return FILEp_ReportErrno(FILEp_SiteFinderAlias, errno, FILEp_StrOpening, path);
	FILEp_SetPath(*rec, resolved);
	if (wasAlias)
		*wasAlias = 1;
	return VT_ErrNone;
}

ErrCode FILE_SetFileType(FILE_Spec spec, ResType type, ResType creator)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = NamedSpec(spec, FILEp_SiteTypes, FILEp_StrUse, false, &rec))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	uint8_t bytes[8];
	PutBigEndian(bytes, type, 4);
	PutBigEndian(bytes + 4, creator, 4);
	// Same eight-byte layout that FILE_Create writes: type then creator, four big-endian bytes
	// each.
	if (setxattr(path.c_str(), FILEp_TYPE_ATTRIBUTE, bytes, sizeof bytes, 0) == 0)
		return VT_ErrNone;
	const int err = errno;
	// Where attributes are unsupported, the call succeeds only if the type mapped from the file
	// name already equals the requested type; the creator is not compared.
	if (IsUnsupported(err)) {
		ResType mappedType, mappedCreator;
		FILEp_TypeFromName(spec, FILEp_Name(*rec), &mappedType, &mappedCreator);
		if (mappedType == type)
			return VT_ErrNone;
	}
	return FILEp_ReportErrno(FILEp_SiteTypes, err, FILEp_StrChangingInfo, path);
}

/* ---- dates ------------------------------------------------------------------------------------- */

ErrCode FILE_InqModDate(FILE_Spec spec, FILE_DateValue *date)
{
	if (date)
		*date = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDates, &rec))
		return err;
	if (date == nullptr)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrBadParameter);
	// Buffered bytes are written first so the date reflects them.
	if (ErrCode err = FILEp_FlushBuffer(*rec, FILEp_SiteDates))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	struct stat st;
	if (!FILEp_Stat(path, &st))
		return FILEp_ReportErrno(FILEp_SiteDates, errno, FILEp_StrGettingInfo, path);
	*date = st.st_mtim.tv_sec;
	return VT_ErrNone;
}

ErrCode FILE_SetModDate(FILE_Spec spec, FILE_DateValue date)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDates, &rec))
		return err;
	// Flushing first keeps a later write of buffered bytes from moving the date just set.
	if (ErrCode err = FILEp_FlushBuffer(*rec, FILEp_SiteDates))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	// UTIME_OMIT leaves the access time unchanged; the new time has zero nanoseconds.
	const struct timespec times[2] = {{0, UTIME_OMIT}, {(time_t)date, 0}};
	if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
		return FILEp_ReportErrno(FILEp_SiteDates, errno, FILEp_StrChangingInfo, path);
	return VT_ErrNone;
}

ErrCode FILE_InqCreatDate(FILE_Spec spec, FILE_DateValue *date)
{
	if (date)
		*date = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDates, &rec))
		return err;
	if (date == nullptr)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::string path = FILEp_FullPath(*rec);
	uint8_t bytes[8];
	// A stored creation attribute of exactly eight big-endian bytes takes precedence.
	if (getxattr(path.c_str(), FILEp_CREATED_ATTRIBUTE, bytes, sizeof bytes) == (ssize_t)sizeof bytes) {
		*date = (FILE_DateValue)GetBigEndian(bytes, 8);
		return VT_ErrNone;
	}
	struct statx stx;
	if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0)
		return FILEp_ReportErrno(FILEp_SiteDates, errno, FILEp_StrGettingInfo, path);
	*date = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_mtime.tv_sec;
	return VT_ErrNone;
}

ErrCode FILE_SetCreatDate(FILE_Spec spec, FILE_DateValue date)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDates, &rec))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	uint8_t bytes[8];
	PutBigEndian(bytes, (uint64_t)date, 8);
	// Only the attribute is written; the file system's own birth time is left as it is.
	if (setxattr(path.c_str(), FILEp_CREATED_ATTRIBUTE, bytes, sizeof bytes, 0) != 0)
		return FILEp_ReportErrno(FILEp_SiteDates, errno, FILEp_StrChangingInfo, path);
	return VT_ErrNone;
}
