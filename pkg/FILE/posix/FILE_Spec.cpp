/*
 * Creates, checks, disposes and queries file specifications. Each spec is a handle holding a
 * FILEp_SpecRec guarded by two marker fields; the folder is kept as a C string and the name as a
 * length-prefixed byte string. FILEp_NewSpec splits and stores a path and locks the handle.
 * FILEp_CheckSpec is the gate each public call passes first, turning the handle back into a record
 * pointer. Inquiries clear their output before validating, then build paths with FILEp_FullPath
 * and ask the file system through stat, lstat, realpath, access and extended attributes.
 */
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "FILE/posix/FILEp_Posix.h"
#include "U.h"

// A null spec is a bad parameter. A wrong handle size, an invalid handle, a null master pointer or
// mismatched markers count as damage; FILE_Dispose zeroes the markers so that an old spec fails
// here.
ErrCode FILEp_CheckSpec(FILE_Spec spec, int32_t site, FILEp_SpecRec **rec)
{
	*rec = nullptr;
	if (spec == nullptr)
		return FILEp_ReportCode(site, VT_ErrBadParam, FILEp_StrInvalidSpec);
	const Handle h = reinterpret_cast<Handle>(spec);
	if (!EMUL_IsValidHandle(h) || GetHandleSize(h) != (Size)sizeof(FILEp_SpecRec) || *h == nullptr)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrInvalidSpec);
	FILEp_SpecRec *r = reinterpret_cast<FILEp_SpecRec *>(*h);
	if (r->mark1 != FILEp_SpecMark1 || r->mark2 != FILEp_SpecMark2)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrInvalidSpec);
	*rec = r;
	return VT_ErrNone;
}

namespace {

/* The start that inquiries about one specification share: the answer is made neutral first, so
 * that it stays neutral on any failure; then the specification is checked, then the answer's
 * pointer. */
template <typename Answer>
ErrCode BeginInquiry(FILE_Spec spec, Answer *answer, const std::type_identity_t<Answer> &neutral,
                     FILEp_SpecRec **rec)
{
	if (answer)
		*answer = neutral;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteInquire, rec))
		return err;
	if (answer == nullptr)
		return FILEp_ReportCode(FILEp_SiteInquire, VT_ErrBadParam, FILEp_StrBadParameter);
	return VT_ErrNone;
}

} // namespace

std::string FILEp_Name(const FILEp_SpecRec &rec)
{
	// name[0] holds the length and the bytes follow with no terminator: {3,'a','b','c'} gives
	// "abc".
	return std::string(reinterpret_cast<const char *>(rec.name + 1), rec.name[0]);
}

std::string FILEp_FullPath(const FILEp_SpecRec &rec)
{
	return FILEp_JoinPath(rec.folder, FILEp_Name(rec));
}

std::string FILEp_ResourceForkPath(const std::string &path)
{
	std::string folder, name;
	FILEp_SplitPath(path, &folder, &name);
	// The resource fork is a dot file in the same folder: folder /d and name x give ".x.rsrc"
	// joined under /d.
	return FILEp_JoinPath(folder, "." + name + ".rsrc");
}

bool FILEp_IsAnyForkOpen(const FILEp_SpecRec &rec)
{
	return rec.data.permission != FILE_Closed || rec.resource.permission != FILE_Closed;
}

bool FILEp_IsBusy(const FILEp_SpecRec &rec)
{
	// An open resource file also counts as busy, which FILEp_IsAnyForkOpen alone does not cover.
	return FILEp_IsAnyForkOpen(rec) || rec.resFileOpen;
}

void FILEp_SetPath(FILEp_SpecRec &rec, const std::string &path)
{
	std::string folder, name;
	FILEp_SplitPath(path, &folder, &name);
	// The folder is copied with its terminator. Callers must keep folder and name within the
	// record's fields, as the length checks in FILEp_NewSpec do.
	std::memcpy(rec.folder, folder.c_str(), folder.size() + 1);
	rec.name[0] = (uint8_t)name.size();
	std::memcpy(rec.name + 1, name.data(), name.size());
	// Any directory cache belonged to the previous path, so it is dropped.
	FILEp_FreeDirCache(rec);
}

ErrCode FILEp_NewSpec(const std::string &path, int32_t site, FILE_Spec *spec)
{
	*spec = nullptr;
	std::string folder, name;
	FILEp_SplitPath(path, &folder, &name);
	// 255 is the most that the single length byte of rec.name can record.
	if (name.size() > 255)
		return FILEp_ReportText(site, bdNamErr, FILEp_Str(FILEp_StrNameTooLong));
	// The full path plus its terminator must fit in FILE_PATH_MAX bytes.
	if (path.size() > FILE_PATH_MAX - 1)
		return FILEp_ReportText(site, bdNamErr, FILEp_Format(FILEp_Str(FILEp_StrPathTooDeep), path));
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgFILE, site), FILEp_Str(FILEp_StrAllocSpec),
	                                 (uint32_t)sizeof(FILEp_SpecRec), 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	/* Kept locked for life, so the record's address stays put. */
	MoveHHi(h);
	HLock(h);
	FILEp_SpecRec *rec = reinterpret_cast<FILEp_SpecRec *>(*h);
	// The markers make FILEp_CheckSpec accept the record. The descriptors start at -1 because the
	// cleared memory would otherwise read 0, which is a real descriptor.
	rec->mark1 = FILEp_SpecMark1;
	rec->mark2 = FILEp_SpecMark2;
	rec->data.fd = -1;
	rec->resource.fd = -1;
	FILEp_SetPath(*rec, path);
	*spec = reinterpret_cast<FILE_Spec>(h);
	return VT_ErrNone;
}

ErrCode FILE_New(const char *path, FILE_Spec *spec)
{
	if (spec)
		*spec = nullptr;
	if (spec == nullptr)
		return FILEp_ReportCode(FILEp_SiteNew, VT_ErrBadParam, FILEp_StrBadParameter);
	std::string normalized;
	if (ErrCode err = FILEp_NormalizePath(path, FILEp_SiteNew, &normalized))
		return err;
	return FILEp_NewSpec(normalized, FILEp_SiteNew, spec);
}

ErrCode FILE_Dispose(FILE_Spec spec)
{
	if (spec == nullptr)
		return VT_ErrNone;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDispose, &rec))
		return err;
	ErrCode result = VT_ErrNone;
	// Forks are closed first. The resource file is still closed after a fork failure, and its
	// error is kept only when nothing failed before.
	if (FILEp_IsAnyForkOpen(*rec))
		result = FILEp_CloseForks(*rec, FILEp_SiteDispose);
	if (ErrCode err = FILEp_CloseResFile(*rec, FILEp_SiteDispose); err && !result)
		result = err;
	FILEp_FreeWriteState(*rec);
	FILEp_FreeDirCache(*rec);
	// The markers are zeroed before the handle is freed, so a stale spec fails the marker test
	// wherever the memory still reads.
	rec->mark1 = 0;
	rec->mark2 = 0;
	U_FreeHandle(reinterpret_cast<Handle>(spec));
	return result;
}

ErrCode FILE_InqFullPath(FILE_Spec spec, char *path, int32_t pathSize)
{
	// The output is emptied only when the buffer has room for at least the terminator.
	if (path && pathSize > 0)
		*path = '\0';
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteInquire, &rec))
		return err;
	return FILEp_CopyOut(FILEp_FullPath(*rec), path, pathSize, FILEp_SiteInquire);
}

ErrCode FILE_InqName(FILE_Spec spec, char *name)
{
	if (name)
		*name = '\0';
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteInquire, &rec))
		return err;
	// The caller's buffer is taken to hold FILE_NAME_SIZE bytes.
	return FILEp_CopyOut(FILEp_Name(*rec), name, FILE_NAME_SIZE, FILEp_SiteInquire);
}

ErrCode FILE_InqLocSpec(FILE_Spec spec, FILE_Location *location)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = BeginInquiry(spec, location, FILE_Location{}, &rec))
		return err;
	const std::string volume = FILEp_VolumeOf(rec->folder);
	std::memcpy(location->volume, volume.c_str(), volume.size() + 1);
	// The folder field is copied at its full declared size, whereas volume and name are copied up
	// to their terminators.
	std::memcpy(location->folder, rec->folder, sizeof location->folder);
	const std::string name = FILEp_Name(*rec);
	std::memcpy(location->name, name.c_str(), name.size() + 1);
	return VT_ErrNone;
}

ErrCode FILE_InqBestLoc(FILE_Spec spec, char *path, int32_t pathSize)
{
	if (path && pathSize > 0)
		*path = '\0';
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteInquire, &rec))
		return err;
	/* Resolve the longest existing head of the path; keep the rest as it stands. */
	std::string head = FILEp_FullPath(*rec);
	std::string tail;
	for (;;) {
		char resolved[PATH_MAX];
		// realpath fails when any component is missing, so each failing round moves the last name
		// from head onto tail. For /a/b/c with c missing, /a/b resolves to /x/b and the answer is
		// /x/b/c.
		if (realpath(head.c_str(), resolved) != nullptr) {
			std::string best = resolved;
			if (!tail.empty())
				best = FILEp_JoinPath(best, tail);
			return FILEp_CopyOut(best, path, pathSize, FILEp_SiteInquire);
		}
		std::string folder, name;
		FILEp_SplitPath(head, &folder, &name);
		// An empty name means the split can peel off nothing more, so the errno from the last
		// realpath is reported.
		if (name.empty())
			return FILEp_ReportErrno(FILEp_SiteInquire, errno, FILEp_StrGettingInfo, FILEp_FullPath(*rec));
		tail = tail.empty() ? name : name + "/" + tail;
		head = folder;
	}
}

ErrCode FILE_CopyFlatLoc(FILE_Spec spec, Handle *flatLoc)
{
	if (flatLoc)
		*flatLoc = nullptr;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteFlatLoc, &rec))
		return err;
	if (flatLoc == nullptr)
		return FILEp_ReportCode(FILEp_SiteFlatLoc, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::string path = FILEp_FullPath(*rec);
	Handle h = U_AllocateHandle(VT_LOC(VT_PkgFILE, FILEp_SiteFlatLoc), FILEp_Str(FILEp_StrAllocFlatLoc),
	                            (uint32_t)path.size() + 1, 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	// A flat location is simply the full path as terminated bytes.
	std::memcpy(*h, path.c_str(), path.size() + 1);
	*flatLoc = h;
	return VT_ErrNone;
}

ErrCode FILE_UpdateFlatLoc(FILE_Spec spec, Handle flatLoc)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteFlatLoc, &rec))
		return err;
	if (!EMUL_IsValidHandle(flatLoc))
		return FILEp_ReportCode(FILEp_SiteFlatLoc, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::string path = FILEp_FullPath(*rec);
	Handle h = flatLoc;
	// The caller's handle is resized to hold the path and terminator, then overwritten.
	if (ErrCode err = U_ResizeHandle(VT_LOC(VT_PkgFILE, FILEp_SiteFlatLoc), (uint32_t)path.size() + 1,
	                                 0, FILEp_Str(FILEp_StrAllocFlatLoc), &h))
		return err;
	std::memcpy(*h, path.c_str(), path.size() + 1);
	return VT_ErrNone;
}

bool FILEp_Stat(const std::string &path, struct stat *st)
{
	return stat(path.c_str(), st) == 0;
}

bool FILEp_EntryExists(const std::string &path)
{
	struct stat st;
	// lstat is used, so a dangling symbolic link still counts as an existing entry.
	return lstat(path.c_str(), &st) == 0;
}

bool FILEp_IsDirectory(const std::string &path)
{
	struct stat st;
	return FILEp_Stat(path, &st) && S_ISDIR(st.st_mode);
}

bool FILEp_StoredType(const std::string &path, ResType *type, ResType *creator)
{
	uint8_t bytes[8];
	// The attribute must be exactly 8 bytes. It is read as two big-endian 32-bit values, type
	// first; a missing or shorter attribute gives false.
	if (getxattr(path.c_str(), FILEp_TYPE_ATTRIBUTE, bytes, sizeof bytes) != (ssize_t)sizeof bytes)
		return false;
	*type = (ResType)bytes[0] << 24 | (ResType)bytes[1] << 16 | (ResType)bytes[2] << 8 | bytes[3];
	*creator = (ResType)bytes[4] << 24 | (ResType)bytes[5] << 16 | (ResType)bytes[6] << 8 | bytes[7];
	return true;
}

ErrCode FILE_InqExist(FILE_Spec spec, int32_t *exists)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = BeginInquiry(spec, exists, 0, &rec))
		return err;
	struct stat st;
	*exists = FILEp_Stat(FILEp_FullPath(*rec), &st);
	return VT_ErrNone;
}

ErrCode FILE_InqLocExist(FILE_Spec spec, int32_t *exists)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = BeginInquiry(spec, exists, 0, &rec))
		return err;
	*exists = FILEp_IsDirectory(rec->folder);
	return VT_ErrNone;
}

ErrCode FILE_InqIsDir(FILE_Spec spec, int32_t *isDir)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = BeginInquiry(spec, isDir, 0, &rec))
		return err;
	*isDir = FILEp_IsDirectory(FILEp_FullPath(*rec));
	return VT_ErrNone;
}

ErrCode FILE_Compare(FILE_Spec a, FILE_Spec b, int32_t *same)
{
	if (same)
		*same = 0;
	FILEp_SpecRec *recA, *recB;
	if (ErrCode err = FILEp_CheckSpec(a, FILEp_SiteInquire, &recA))
		return err;
	if (ErrCode err = FILEp_CheckSpec(b, FILEp_SiteInquire, &recB))
		return err;
	if (same == nullptr)
		return FILEp_ReportCode(FILEp_SiteInquire, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::string pathA = FILEp_FullPath(*recA), pathB = FILEp_FullPath(*recB);
	struct stat stA, stB;
	// When both entries exist, equal device and inode numbers mean the same file even under
	// different spellings or hard links. Otherwise the stored paths are compared as strings.
	if (FILEp_Stat(pathA, &stA) && FILEp_Stat(pathB, &stB))
		*same = stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
	else
		*same = pathA == pathB;
	return VT_ErrNone;
}

ErrCode FILE_InqPerm(FILE_Spec spec, int32_t *permission)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = BeginInquiry(spec, permission, FILE_Closed, &rec))
		return err;
	*permission = rec->data.permission;
	return VT_ErrNone;
}

ErrCode FILE_InqFileLocked(FILE_Spec spec, int32_t *locked)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = BeginInquiry(spec, locked, 0, &rec))
		return err;
	const std::string path = FILEp_FullPath(*rec);
	// A writable file leaves *locked at the 0 set by BeginInquiry.
	if (access(path.c_str(), W_OK) == 0)
		return VT_ErrNone;
	// Only refusals count as locked. Other errors, such as a missing file, are reported.
	if (errno == EACCES || errno == EROFS || errno == EPERM) {
		*locked = 1;
		return VT_ErrNone;
	}
	return FILEp_ReportErrno(FILEp_SiteInquire, errno, FILEp_StrGettingInfo, path);
}

ErrCode FILE_InqPlatDepRef(FILE_Spec spec, int32_t *descriptor)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = BeginInquiry(spec, descriptor, -1, &rec))
		return err;
	// A descriptor exists only while the data fork is open; otherwise the answer stays -1.
	if (rec->data.permission == FILE_Closed)
		return FILEp_ReportState(FILEp_SiteInquire, fnOpnErr, FILEp_StrCannotClosedFile,
		                         FILEp_StrUse);
	*descriptor = rec->data.fd;
	return VT_ErrNone;
}
