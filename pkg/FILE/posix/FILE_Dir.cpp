/*
 * Lists folders and answers questions about folders and mounted volumes on a POSIX system.
 * ReadListing reads a folder's names into a FILEp_DirCache attached to the spec and reuses it
 * while the folder's device, inode and change times stay the same. Indexed lookups refresh only at
 * index 0, so a loop from 0 reads the folder once. Volumes are the mount points from
 * /proc/self/mounts minus pseudo file systems, reread on each call; space queries run statvfs on
 * the nearest existing folder.
 */
#include <dirent.h>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "FILE/posix/FILEp_Posix.h"
#include "U.h"

/* A folder's listing, kept while the folder is unchanged. */
struct FILEp_DirCache {
	// Device and inode identify the folder; the two timestamps reveal entries added, removed or
	// renamed since the listing was read.
	dev_t device;
	ino_t inode;
	struct timespec modified;
	struct timespec changed;
	// Names in sorted byte order, without "." and "..", and without hidden resource forks whose
	// main entry is present.
	std::vector<std::string> names;
};

namespace {

bool SameState(const FILEp_DirCache &cache, const struct stat &st)
{
	// All six values must match exactly, nanoseconds included, for the cached listing to stand.
	return cache.device == st.st_dev && cache.inode == st.st_ino &&
	       cache.modified.tv_sec == st.st_mtim.tv_sec && cache.modified.tv_nsec == st.st_mtim.tv_nsec &&
	       cache.changed.tv_sec == st.st_ctim.tv_sec && cache.changed.tv_nsec == st.st_ctim.tv_nsec;
}

/* Whether name is the hidden resource fork of another entry of the listing. */
bool IsResourceForkOf(const std::string &name, const std::set<std::string> &all)
{
	constexpr std::string_view suffix = ".rsrc";
	// Needs a leading dot, the suffix and at least one character between them: ".x.rsrc" is
	// checked against "x", while ".rsrc" itself never counts.
	if (name.size() <= 1 + suffix.size() || name[0] != '.' || !name.ends_with(suffix))
		return false;
	return all.count(name.substr(1, name.size() - 1 - suffix.size())) != 0;
}

ErrCode ReadListing(FILEp_SpecRec &rec, bool fresh, int32_t site, const FILEp_DirCache **listing)
{
	const std::string path = FILEp_FullPath(rec);
	struct stat st;
	if (!FILEp_Stat(path, &st))
		return FILEp_ReportErrno(site, errno, FILEp_StrListing, path);
	if (!S_ISDIR(st.st_mode))
		return FILEp_ReportState(site, FILE_ErrNotDirectory, FILEp_StrOnlyDirectory, FILEp_StrList);
	// fresh forces a reread even when the folder looks unchanged.
	if (!fresh && rec.dirCache && SameState(*rec.dirCache, st)) {
		*listing = rec.dirCache;
		return VT_ErrNone;
	}
	DIR *dir = opendir(path.c_str());
	if (dir == nullptr)
		return FILEp_ReportErrno(site, errno, FILEp_StrListing, path);
	std::set<std::string> all;
	// readdir answers null both at the end and on error; errno is reset before each call so a
	// non-zero value afterwards means a failure.
	errno = 0;
	while (const struct dirent *entry = readdir(dir)) {
		if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
			all.insert(entry->d_name);
		errno = 0;
	}
	const int err = errno;
	closedir(dir);
	if (err)
		return FILEp_ReportErrno(site, err, FILEp_StrListing, path);

	// The previous listing is freed before the new one is stored; a pointer handed out by an
	// earlier call becomes invalid.
	FILEp_FreeDirCache(rec);
	auto *cache = new FILEp_DirCache{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, {}};
	// Iterating the std::set yields the names in sorted order.
	for (const std::string &name : all)
		if (!IsResourceForkOf(name, all))
			cache->names.push_back(name);
	rec.dirCache = cache;
	*listing = cache;
	return VT_ErrNone;
}

/* File systems that hold no user files. */
bool IsPseudoFileSystem(const char *type)
{
	static const char *const kPseudo[] = {
		"proc", "sysfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
		"mqueue", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc",
		"devtmpfs", "nsfs", "rpc_pipefs", "efivarfs", "selinuxfs", "ramfs",
	};
	for (const char *pseudo : kPseudo)
		if (std::strcmp(type, pseudo) == 0)
			return true;
	return false;
}

std::vector<std::string> MountPoints()
{
	std::vector<std::string> points;
	// If the mount table cannot be read, only the root is reported.
	FILE *mounts = setmntent("/proc/self/mounts", "r");
	if (mounts == nullptr)
		return {"/"};
	struct mntent entry;
	// Scratch space for the strings of one mount entry.
	char text[4 * FILE_PATH_MAX];
	while (getmntent_r(mounts, &entry, text, sizeof text)) {
		// Pseudo file systems and entries whose mount directory is not an absolute path are
		// skipped.
		if (IsPseudoFileSystem(entry.mnt_type) || entry.mnt_dir[0] != '/')
			continue;
		std::string point = FILEp_Lexical(entry.mnt_dir);
		// A mount point listed more than once keeps only its first place.
		if (std::find(points.begin(), points.end(), point) == points.end())
			points.push_back(std::move(point));
	}
	endmntent(mounts);
	// The root always appears, placed first when the table lacks it.
	if (std::find(points.begin(), points.end(), "/") == points.end())
		points.insert(points.begin(), "/");
	return points;
}

bool IsUnder(const std::string &path, const std::string &mountPoint)
{
	// The boundary check keeps "/mntx" from counting as under "/mnt", while "/mnt" and "/mnt/a"
	// do.
	if (mountPoint == "/")
		return true;
	return path.starts_with(mountPoint) &&
	       (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

/* statvfs of the nearest existing folder at or above the specification. */
ErrCode VolumeStats(FILE_Spec spec, struct statvfs *vfs)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteVolumes, &rec))
		return err;
	std::string path = FILEp_FullPath(*rec);
	// A missing entry or a non-folder in the path moves up one level and retries, so a path not
	// yet created still finds its volume; other errors stop at once. Example: "/data/new/file"
	// with only "/data" existing tries three paths.
	for (;;) {
		if (statvfs(path.c_str(), vfs) == 0)
			return VT_ErrNone;
		if (errno != ENOENT && errno != ENOTDIR)
			return FILEp_ReportErrno(FILEp_SiteVolumes, errno, FILEp_StrGettingInfo, path);
		std::string folder, name;
		FILEp_SplitPath(path, &folder, &name);
		// An empty name means the top was reached without success.
		if (name.empty())
			return FILEp_ReportErrno(FILEp_SiteVolumes, errno, FILEp_StrGettingInfo, path);
		path = folder;
	}
}

uint64_t AvailableBytes(const struct statvfs &vfs)
{
	// Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
	// 4,096,000.
	return (uint64_t)vfs.f_bavail * (uint64_t)vfs.f_frsize;
}

} // namespace

void FILEp_FreeDirCache(FILEp_SpecRec &rec)
{
	delete rec.dirCache;
	rec.dirCache = nullptr;
}

std::string FILEp_VolumeOf(const std::string &path)
{
	// The longest mount point containing the path wins: with mounts "/" and "/home", "/home/a"
	// maps to "/home".
	std::string best = "/";
	for (const std::string &point : MountPoints())
		if (IsUnder(path, point) && point.size() > best.size())
			best = point;
	return best;
}

ErrCode FILE_DirFileCount(FILE_Spec dir, int32_t *count)
{
	if (count)
		*count = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(dir, FILEp_SiteDirs, &rec))
		return err;
	if (count == nullptr)
		return FILEp_ReportCode(FILEp_SiteDirs, VT_ErrBadParam, FILEp_StrBadParameter);
	const FILEp_DirCache *listing;
	// The count always rereads the folder so it matches the newest listing.
	if (ErrCode err = ReadListing(*rec, true, FILEp_SiteDirs, &listing))
		return err;
	*count = (int32_t)std::min<size_t>(listing->names.size(), INT32_MAX);
	return VT_ErrNone;
}

ErrCode FILE_DirInqFileSpec(FILE_Spec dir, int32_t index, FILE_Spec *entry)
{
	if (entry)
		*entry = nullptr;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(dir, FILEp_SiteDirs, &rec))
		return err;
	if (entry == nullptr || index < 0)
		return FILEp_ReportCode(FILEp_SiteDirs, VT_ErrBadParam, FILEp_StrBadParameter);
	const FILEp_DirCache *listing;
	// Index 0 rereads; later indices use the cached listing while the folder is unchanged, so
	// names stay consistent through one pass.
	if (ErrCode err = ReadListing(*rec, index == 0, FILEp_SiteDirs, &listing))
		return err;
	const std::string folder = FILEp_FullPath(*rec);
	// An index past the end reports fnfErr with "#index" in place of a name.
	if ((size_t)index >= listing->names.size())
		return FILEp_ReportFailure(FILEp_SiteDirs, fnfErr, FILEp_StrListing,
		                           FILEp_JoinPath(folder, "#" + std::to_string(index)));
	return FILEp_NewSpec(FILEp_JoinPath(folder, listing->names[(size_t)index]), FILEp_SiteDirs, entry);
}

ErrCode FILE_DirInqFileSpecByName(FILE_Spec dir, const char *name, FILE_Spec *entry)
{
	if (entry)
		*entry = nullptr;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(dir, FILEp_SiteDirs, &rec))
		return err;
	if (name == nullptr || entry == nullptr)
		return FILEp_ReportCode(FILEp_SiteDirs, VT_ErrBadParam, FILEp_StrBadParameter);
	// Names are limited to 255 bytes and one path component.
	if (std::strlen(name) > 255)
		return FILEp_ReportText(FILEp_SiteDirs, bdNamErr, FILEp_Str(FILEp_StrNameTooLong));
	if (!FILEp_IsSingleName(name))
		return FILEp_ReportText(FILEp_SiteDirs, bdNamErr,
		                        FILEp_Format(FILEp_Str(FILEp_StrInvalidName), name));
	const std::string path = FILEp_JoinPath(FILEp_FullPath(*rec), name);
	// One byte is kept for the terminating NUL.
	if (path.size() > FILE_PATH_MAX - 1)
		return FILEp_ReportText(FILEp_SiteDirs, bdNamErr,
		                        FILEp_Format(FILEp_Str(FILEp_StrPathTooDeep), path));
	return FILEp_NewSpec(path, FILEp_SiteDirs, entry);
}

ErrCode FILE_ParentDir(FILE_Spec spec, FILE_Spec *parent)
{
	if (parent)
		*parent = nullptr;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDirs, &rec))
		return err;
	if (parent == nullptr)
		return FILEp_ReportCode(FILEp_SiteDirs, VT_ErrBadParam, FILEp_StrBadParameter);
	// A spec without a name is the root, which has no parent.
	if (!FILEp_HasName(*rec))
		return FILEp_ReportText(FILEp_SiteDirs, paramErr, FILEp_Str(FILEp_StrParentOfRoot));
	return FILEp_NewSpec(rec->folder, FILEp_SiteDirs, parent);
}

ErrCode FILE_InqIsRoot(FILE_Spec spec, int32_t *isRoot)
{
	if (isRoot)
		*isRoot = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteDirs, &rec))
		return err;
	if (isRoot == nullptr)
		return FILEp_ReportCode(FILEp_SiteDirs, VT_ErrBadParam, FILEp_StrBadParameter);
	*isRoot = !FILEp_HasName(*rec);
	return VT_ErrNone;
}

ErrCode FILE_VolCount(int32_t *count)
{
	if (count == nullptr)
		return FILEp_ReportCode(FILEp_SiteVolumes, VT_ErrBadParam, FILEp_StrBadParameter);
	*count = (int32_t)MountPoints().size();
	return VT_ErrNone;
}

ErrCode FILE_InqVolSpec(int32_t index, FILE_Spec *volume)
{
	if (volume)
		*volume = nullptr;
	if (volume == nullptr || index < 0)
		return FILEp_ReportCode(FILEp_SiteVolumes, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::vector<std::string> points = MountPoints();
	// nsvErr means no volume at that index.
	if ((size_t)index >= points.size())
		return FILEp_ReportText(FILEp_SiteVolumes, nsvErr, U_GetSysEnglish(nsvErr));
	return FILEp_NewSpec(points[(size_t)index], FILEp_SiteVolumes, volume);
}

ErrCode FILE_GetVolumeNameFromFullPath(const char *path, char *volume, int32_t volumeSize)
{
	if (volume && volumeSize > 0)
		*volume = '\0';
	if (volume == nullptr || volumeSize <= 0)
		return FILEp_ReportCode(FILEp_SiteVolumes, VT_ErrBadParam, FILEp_StrBadParameter);
	std::string normalized;
	// The path is normalized before the longest-prefix match against the mount points.
	if (ErrCode err = FILEp_NormalizePath(path, FILEp_SiteVolumes, &normalized))
		return err;
	return FILEp_CopyOut(FILEp_VolumeOf(normalized), volume, volumeSize, FILEp_SiteVolumes);
}

ErrCode FILE_InqVolSpaceAvailable(FILE_Spec spec, int32_t *bytes)
{
	if (bytes)
		*bytes = 0;
	if (bytes == nullptr)
		return FILEp_ReportCode(FILEp_SiteVolumes, VT_ErrBadParam, FILEp_StrBadParameter);
	struct statvfs vfs;
	if (ErrCode err = VolumeStats(spec, &vfs))
		return err;
	*bytes = (int32_t)std::min<uint64_t>(AvailableBytes(vfs), INT32_MAX);
	return VT_ErrNone;
}

ErrCode FILE_InqVolSpacePlusAvailable(FILE_Spec spec, uint32_t *bytesLow, uint32_t *bytesHigh)
{
	if (bytesLow)
		*bytesLow = 0;
	if (bytesHigh)
		*bytesHigh = 0;
	if (bytesLow == nullptr || bytesHigh == nullptr)
		return FILEp_ReportCode(FILEp_SiteVolumes, VT_ErrBadParam, FILEp_StrBadParameter);
	struct statvfs vfs;
	if (ErrCode err = VolumeStats(spec, &vfs))
		return err;
	const uint64_t available = AvailableBytes(vfs);
	*bytesLow = (uint32_t)(available & 0xFFFFFFFFu);
	*bytesHigh = (uint32_t)(available >> 32);
	return VT_ErrNone;
}

ErrCode FILE_InqVolKBAvailable(FILE_Spec spec, uint64_t *kilobytes)
{
	if (kilobytes)
		*kilobytes = 0;
	if (kilobytes == nullptr)
		return FILEp_ReportCode(FILEp_SiteVolumes, VT_ErrBadParam, FILEp_StrBadParameter);
	struct statvfs vfs;
	if (ErrCode err = VolumeStats(spec, &vfs))
		return err;
	*kilobytes = AvailableBytes(vfs) / 1024;
	return VT_ErrNone;
}
