/*
 * Turns file specs into alias records, converts them to and from a portable byte form, and
 * resolves them back into specs. An alias is a handle holding an FILEp_AliasRec followed by
 * dataSize bytes of platform data, and CheckAlias validates it before each use. The flat form is a
 * 14-byte big-endian header, then the path field, the platform data and optionally two extra
 * bytes. FILE_ReadAliasRec and FILE_WriteAliasRec move that form through an open file, and
 * resolving tries the stored path before paths built from a base folder.
 */
#include <cstring>
#include <vector>

#include "FILE/indep/FILEp.h"
#include "U.h"

namespace {

// Flat records with a higher version are refused as too new rather than as damaged.
constexpr uint8_t kAliasVersion = 1;
// Version, a zero byte, flags (2), identity (4), data size (4), path length (1) and a zero byte.
constexpr size_t kHeaderSize = 14;
// The path field is ':' plus the path plus a NUL, and its length is one byte: 255 - 2 = 253.
constexpr size_t kMaxFlatPath = 253;      /* longest path the path field can hold */
// One MiB cap on the platform-data length a flat record may claim, checked before any of it is
// read.
constexpr uint32_t kMaxPlatformData = 1u << 20;
// Lengths above which WarnCrossPlatform reports a volume name or a file name.
constexpr size_t kMaxXplatVolumeName = 27;
constexpr size_t kMaxXplatName = 31;

// Bits of the header's flags word: which optional parts follow, and which separator rules the path
// field was written with.
enum : uint16_t {
	kFlagPath = 1,
	kFlagPlatformData = 2,
	kFlagExtra = 4,
	kFlagDrivePath = 8,
	kFlagNetworkPath = 16
};

/* Platform data of this platform: 'VTpa', u16 version 1, u16 length + exact path,
 * u16 length + path relative to the base folder given when the record was made. */
constexpr uint32_t kPlatformMagic = 0x56547061;
constexpr uint16_t kPlatformVersion = 1;

struct PlatformData {
	std::string exactPath;
	std::string relativePath;
};

// Each is set the first time its warning is shown and is never reset.
bool gWarnedVolumeName = false;
bool gWarnedName = false;

void Put16(std::vector<uint8_t> &out, uint16_t v)
{
	out.push_back((uint8_t)(v >> 8));
	out.push_back((uint8_t)v);
}

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
	Put16(out, (uint16_t)(v >> 16));
	Put16(out, (uint16_t)v);
}

// Big-endian reads matching Put16 and Put32; callers must already have checked that the bytes
// exist.
uint16_t Get16(const uint8_t *p)
{
	return (uint16_t)(p[0] << 8 | p[1]);
}

uint32_t Get32(const uint8_t *p)
{
	return (uint32_t)Get16(p) << 16 | Get16(p + 2);
}

// True for paths like "C:\dir", whose second character is a colon.
bool IsDrivePath(std::string_view path)
{
	return path.size() >= 2 && path[1] == ':';
}

bool IsNetworkPath(std::string_view path)
{
	return path.starts_with("\\\\");
}

std::vector<uint8_t> EncodePlatformData(const PlatformData &data)
{
	std::vector<uint8_t> out;
	Put32(out, kPlatformMagic);
	Put16(out, kPlatformVersion);
	Put16(out, (uint16_t)data.exactPath.size());
	out.insert(out.end(), data.exactPath.begin(), data.exactPath.end());
	Put16(out, (uint16_t)data.relativePath.size());
	out.insert(out.end(), data.relativePath.begin(), data.relativePath.end());
	return out;
}

/* Reads platform data written by this platform; false for anything else. */
bool DecodePlatformData(const uint8_t *bytes, size_t size, PlatformData *data)
{
	// Fewer than 8 bytes cannot hold the magic, the version and a first length.
	if (size < 8 || Get32(bytes) != kPlatformMagic || Get16(bytes + 4) != kPlatformVersion)
		return false;
	size_t at = 6;
	auto takeString = [&](std::string *out) {
		// at never passes size, so these subtractions cannot wrap.
		if (size - at < 2)
			return false;
		const size_t length = Get16(bytes + at);
		at += 2;
		if (size - at < length)
			return false;
		out->assign(reinterpret_cast<const char *>(bytes + at), length);
		at += length;
		// A string with an embedded NUL is refused; bytes after the second string are not checked.
		return out->find('\0') == std::string::npos;
	};
	return takeString(&data->exactPath) && takeString(&data->relativePath) &&
	       data->exactPath.size() < FILE_PATH_MAX && data->relativePath.size() < FILE_PATH_MAX;
}

// null is VT_ErrBadParam; an invalid or too small handle, wrong marks, or a size other than the
// record plus dataSize is VT_ErrInternalDamaged. *rec is set only on success.
ErrCode CheckAlias(FILE_Alias alias, int32_t site, FILEp_AliasRec **rec)
{
	*rec = nullptr;
	if (alias == nullptr)
		return FILEp_ReportCode(site, VT_ErrBadParam, FILEp_StrInvalidAlias);
	const Handle h = reinterpret_cast<Handle>(alias);
	if (!EMUL_IsValidHandle(h) || *h == nullptr || GetHandleSize(h) < (Size)sizeof(FILEp_AliasRec))
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrInvalidAlias);
	auto *r = reinterpret_cast<FILEp_AliasRec *>(*h);
	if (r->mark1 != FILEp_AliasMark1 || r->mark2 != FILEp_AliasMark2 ||
	    GetHandleSize(h) != (Size)(sizeof(FILEp_AliasRec) + r->dataSize))
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrInvalidAlias);
	*rec = r;
	return VT_ErrNone;
}

const uint8_t *DataOf(const FILEp_AliasRec *rec)
{
	// Platform data starts right after the fixed record.
	return reinterpret_cast<const uint8_t *>(rec + 1);
}

ErrCode MakeAlias(const std::string &path, ResType identity, const std::vector<uint8_t> &data,
                  bool hasExtra, const uint8_t *extra, int32_t site, FILE_Alias *alias)
{
	// The path is copied with its NUL into the record, so it must be shorter than FILE_PATH_MAX.
	if (path.size() >= FILE_PATH_MAX)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrAliasDamaged);
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgFILE, site), FILEp_Str(FILEp_StrAllocAlias),
	                                 (uint32_t)(sizeof(FILEp_AliasRec) + data.size()), 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	auto *rec = reinterpret_cast<FILEp_AliasRec *>(*h);
	rec->mark1 = FILEp_AliasMark1;
	rec->mark2 = FILEp_AliasMark2;
	rec->hasExtra = hasExtra;
	if (hasExtra)
		std::memcpy(rec->extra, extra, 2);
	rec->identity = identity;
	rec->dataSize = (uint32_t)data.size();
	std::memcpy(rec->path, path.c_str(), path.size() + 1);
	if (!data.empty())
		std::memcpy(rec + 1, data.data(), data.size());
	*alias = reinterpret_cast<FILE_Alias>(h);
	return VT_ErrNone;
}

// The separator is '/' when the path starts with one and '\\' otherwise; with no separator the
// whole path is the name. "C:\a\b.txt" gives "b.txt", "/x/y" gives "y".
std::string LastName(const std::string &path)
{
	const char separator = !path.empty() && path[0] == '/' ? '/' : '\\';
	const size_t at = path.rfind(separator);
	return at == std::string::npos ? path : path.substr(at + 1);
}

/* Each warning about names the other platform cannot hold is shown once per run. */
void WarnCrossPlatform(const std::string &path)
{
	const std::string volumeName = LastName(FILEp_VolumeOf(path));
	if (!gWarnedVolumeName && volumeName.size() > kMaxXplatVolumeName) {
		gWarnedVolumeName = true;
		FILEp_ReportText(FILEp_SiteAliasNew, VT_ErrNone,
		                 FILEp_Format(FILEp_Str(FILEp_StrXplatVolumeName), volumeName), U_SevWarning);
	}
	const std::string name = LastName(path);
	if (!gWarnedName && name.size() > kMaxXplatName) {
		gWarnedName = true;
		FILEp_ReportText(FILEp_SiteAliasNew, VT_ErrNone,
		                 FILEp_Format(FILEp_Str(FILEp_StrXplatName), name), U_SevWarning);
	}
}

ErrCode ReportDamaged(int32_t site)
{
	return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrAliasDamaged);
}

struct Header {
	uint8_t version;
	uint16_t flags;
	uint32_t identity;
	uint32_t dataSize;
	uint8_t pathLength;
};

// Bytes 1 and 13 are padding and are not read.
Header ParseHeader(const uint8_t *bytes)
{
	return Header{bytes[0], Get16(bytes + 2), Get32(bytes + 4), Get32(bytes + 8), bytes[12]};
}

/* Checks a header; on success *rest is the number of bytes that follow it. */
ErrCode CheckHeader(const Header &header, int32_t site, size_t *rest)
{
	*rest = 0;
	if (header.version > kAliasVersion)
		return FILEp_ReportText(site, VT_ErrGeneric, FILEp_Str(FILEp_StrAliasTooNew));
	// rest counts the path, the data and 2 extra bytes when flagged: a path length of 10, 40 data
	// bytes and the extra flag give 52.
	const bool hasPath = header.flags & kFlagPath;
	const bool hasData = header.flags & kFlagPlatformData;
	// The path flag must match a non-zero path length of at least 2 (the ':' and the NUL); data
	// bytes need the data flag and may not pass 1 MiB; drive and network paths exclude each other.
	if (hasPath != (header.pathLength != 0) || (hasPath && header.pathLength < 2) ||
	    (!hasData && header.dataSize != 0) || header.dataSize > kMaxPlatformData ||
	    ((header.flags & kFlagDrivePath) && (header.flags & kFlagNetworkPath)))
		return ReportDamaged(site);
	*rest = header.pathLength + header.dataSize + ((header.flags & kFlagExtra) ? 2u : 0u);
	return VT_ErrNone;
}

/* The stored path back in its own form. */
ErrCode DecodePath(const Header &header, std::string_view field, int32_t site, std::string *path)
{
	path->clear();
	if (field.empty())
		return VT_ErrNone;
	// The field must be ':' + path + NUL as FILE_FlattenAliasRec writes it; anything else is
	// damaged.
	if (field.front() != ':' || field.back() != '\0')
		return ReportDamaged(site);
	std::string stored(field.substr(1, field.size() - 2));
	if (stored.find('\0') != std::string::npos)
		return ReportDamaged(site);
	// Drive paths keep their "X:" prefix and turn each later ':' into '\\', so the field ":C::a"
	// gives "C:\a".
	if (header.flags & kFlagDrivePath) {
		if (!IsDrivePath(stored))
			return FILEp_ReportText(site, bdNamErr, FILEp_Str(FILEp_StrVolumeColon));
		for (size_t i = 2; i < stored.size(); ++i)
			if (stored[i] == ':')
				stored[i] = '\\';
	} else {
		// Network paths get backslashes, so "::srv:share" becomes "\\srv\share"; all others get
		// '/', so ":a:b" becomes "/a/b".
		const char separator = (header.flags & kFlagNetworkPath) ? '\\' : '/';
		for (char &c : stored)
			if (c == ':')
				c = separator;
	}
	*path = std::move(stored);
	return VT_ErrNone;
}

bool ExistsAsFile(const std::string &path)
{
	// Only absolute '/' paths are looked up; drive and network paths never count as existing here.
	return !path.empty() && path[0] == '/' && path.size() < FILE_PATH_MAX &&
	       FILEp_EntryExists(FILEp_Lexical(path));
}

} // namespace

ErrCode FILE_NewAliasRec(FILE_Spec spec, FILE_Spec relativeTo, FILE_Alias *alias)
{
	if (alias)
		*alias = nullptr;
	FILEp_SpecRec *rec;
	// Both specs are checked before alias, so a bad spec is reported even when alias is null.
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteAliasNew, &rec))
		return err;
	FILEp_SpecRec *base = nullptr;
	if (relativeTo)
		if (ErrCode err = FILEp_CheckSpec(relativeTo, FILEp_SiteAliasNew, &base))
			return err;
	if (alias == nullptr)
		return FILEp_ReportCode(FILEp_SiteAliasNew, VT_ErrBadParam, FILEp_StrBadParameter);

	PlatformData data;
	data.exactPath = FILEp_FullPath(*rec);
	if (base) {
		const std::string basePath = FILEp_FullPath(*base);
		// The base is the folder itself when it is a directory, otherwise the folder that holds
		// it.
		const std::string folder = FILEp_IsDirectory(basePath) ? basePath : std::string(base->folder);
		char relative[FILE_PATH_MAX];
		if (ErrCode err = FILE_CompareRelativePaths(folder.c_str(), data.exactPath.c_str(), relative,
		                                            (int32_t)sizeof relative))
			return err;
		data.relativePath = relative;
	}
	ResType type, creator;
	// A type stored with the file wins; otherwise type and creator come from the name.
	if (!FILEp_StoredType(data.exactPath, &type, &creator))
		FILEp_TypeFromName(spec, FILEp_Name(*rec), &type, &creator);
	WarnCrossPlatform(data.exactPath);
	// Platform data is always attached, holding the exact path and, when a base was given, the
	// relative one.
	return MakeAlias(data.exactPath, type, EncodePlatformData(data), false, nullptr,
	                 FILEp_SiteAliasNew, alias);
}

ErrCode FILE_DisposeAliasRec(FILE_Alias alias)
{
	if (alias == nullptr)
		return VT_ErrNone;
	FILEp_AliasRec *rec;
	if (ErrCode err = CheckAlias(alias, FILEp_SiteAliasNew, &rec))
		return err;
	// The marks are cleared first, so the record no longer carries the values CheckAlias requires.
	rec->mark1 = rec->mark2 = 0;
	return U_FreeHandle(reinterpret_cast<Handle>(alias));
}

ErrCode FILE_FlattenAliasRec(FILE_Alias alias, Handle *flat)
{
	if (flat)
		*flat = nullptr;
	FILEp_AliasRec *rec;
	if (ErrCode err = CheckAlias(alias, FILEp_SiteAliasFlatten, &rec))
		return err;
	if (flat == nullptr)
		return FILEp_ReportCode(FILEp_SiteAliasFlatten, VT_ErrBadParam, FILEp_StrBadParameter);

	std::string path = rec->path;
	// Longer paths are cut to 253 bytes with a warning; the platform data still holds the full
	// exact path, which FILE_UnflattenAliasRec prefers.
	if (path.size() > kMaxFlatPath) {
		FILEp_ReportText(FILEp_SiteAliasFlatten, VT_ErrNone,
		                 FILEp_Format(FILEp_Str(FILEp_StrAliasPathTooLong), path), U_SevWarning);
		path.resize(kMaxFlatPath);
	}
	uint16_t flags = 0;
	if (!path.empty())
		flags |= kFlagPath;
	if (rec->dataSize > 0)
		flags |= kFlagPlatformData;
	if (rec->hasExtra)
		flags |= kFlagExtra;
	// Both cannot hold at once: a network path starts with '\\', so its second character is never
	// ':'.
	const bool drive = IsDrivePath(path), network = IsNetworkPath(path);
	if (drive)
		flags |= kFlagDrivePath;
	if (network)
		flags |= kFlagNetworkPath;

	std::string field;
	if (!path.empty()) {
		field = ":" + path;
		// Backslashes always become ':', and slashes do too unless the path is a drive or network
		// path: "/a/b" gives ":a:b", "C:\a" gives ":C::a".
		for (size_t i = 1; i < field.size(); ++i)
			if (field[i] == '\\' || (!drive && !network && field[i] == '/'))
				field[i] = ':';
		field.push_back('\0');
	}

	std::vector<uint8_t> out;
	out.push_back(kAliasVersion);
	out.push_back(0);
	Put16(out, flags);
	Put32(out, rec->identity);
	Put32(out, rec->dataSize);
	// At most 255, since the path was cut to 253 above.
	out.push_back((uint8_t)field.size());
	out.push_back(0);
	out.insert(out.end(), field.begin(), field.end());
	out.insert(out.end(), DataOf(rec), DataOf(rec) + rec->dataSize);
	if (rec->hasExtra)
		out.insert(out.end(), rec->extra, rec->extra + 2);

	Handle h = U_AllocateHandle(VT_LOC(VT_PkgFILE, FILEp_SiteAliasFlatten),
	                            FILEp_Str(FILEp_StrAllocFlatAlias), (uint32_t)out.size(), 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	std::memcpy(*h, out.data(), out.size());
	*flat = h;
	return VT_ErrNone;
}

ErrCode FILE_UnflattenAliasRec(const void *flat, int64_t size, FILE_Alias *alias)
{
	if (alias)
		*alias = nullptr;
	if (flat == nullptr || alias == nullptr || size < 0)
		return FILEp_ReportCode(FILEp_SiteAliasUnflatten, VT_ErrBadParam, FILEp_StrBadParameter);
	const auto *bytes = static_cast<const uint8_t *>(flat);
	// A short buffer whose first byte names a newer version is reported as too new rather than
	// damaged.
	if ((size_t)size < kHeaderSize) {
		if (size > 0 && bytes[0] > kAliasVersion)
			return FILEp_ReportText(FILEp_SiteAliasUnflatten, VT_ErrGeneric,
			                        FILEp_Str(FILEp_StrAliasTooNew));
		return ReportDamaged(FILEp_SiteAliasUnflatten);
	}
	const Header header = ParseHeader(bytes);
	size_t rest;
	if (ErrCode err = CheckHeader(header, FILEp_SiteAliasUnflatten, &rest))
		return err;
	// size is at least kHeaderSize here; bytes beyond rest are allowed and ignored.
	if ((uint64_t)size - kHeaderSize < rest)
		return ReportDamaged(FILEp_SiteAliasUnflatten);

	const uint8_t *at = bytes + kHeaderSize;
	std::string path;
	if (ErrCode err = DecodePath(header, std::string_view(reinterpret_cast<const char *>(at),
	                                                      header.pathLength),
	                             FILEp_SiteAliasUnflatten, &path))
		return err;
	at += header.pathLength;
	const std::vector<uint8_t> data(at, at + header.dataSize);
	at += header.dataSize;
	PlatformData ours;
	// Platform data from this platform carries the untruncated exact path, which replaces the
	// stored one; other data is kept as it is.
	if (DecodePlatformData(data.data(), data.size(), &ours) && !ours.exactPath.empty())
		path = ours.exactPath;
	const bool hasExtra = (header.flags & kFlagExtra) != 0;
	// at now points at the two extra bytes, which are present when flagged because rest counted
	// them.
	return MakeAlias(path, header.identity, data, hasExtra, at, FILEp_SiteAliasUnflatten, alias);
}

ErrCode FILE_WriteAliasRec(FILE_Spec spec, FILE_Alias alias)
{
	FILEp_AliasRec *rec;
	if (ErrCode err = CheckAlias(alias, FILEp_SiteAliasWrite, &rec))
		return err;
	Handle flat;
	if (ErrCode err = FILE_FlattenAliasRec(alias, &flat))
		return err;
	const ErrCode err = FILE_Write(spec, GetHandleSize(flat), *flat);
	// The flat copy is freed whether or not the write succeeded.
	DisposeHandle(flat);
	return err;
}

ErrCode FILE_ReadAliasRec(FILE_Spec spec, FILE_Alias *alias)
{
	if (alias)
		*alias = nullptr;
	if (alias == nullptr)
		return FILEp_ReportCode(FILEp_SiteAliasRead, VT_ErrBadParam, FILEp_StrBadParameter);
	int64_t start;
	if (ErrCode err = FILE_InqPos(spec, &start))
		return err;
	std::vector<uint8_t> bytes(kHeaderSize);
	// The header is read first to learn how many bytes follow, then exactly that many are read.
	ErrCode err = FILE_Read(spec, (int64_t)kHeaderSize, bytes.data());
	size_t rest = 0;
	if (!err)
		err = CheckHeader(ParseHeader(bytes.data()), FILEp_SiteAliasRead, &rest);
	if (!err) {
		bytes.resize(kHeaderSize + rest);
		err = FILE_Read(spec, (int64_t)rest, bytes.data() + kHeaderSize);
	}
	if (!err)
		err = FILE_UnflattenAliasRec(bytes.data(), (int64_t)bytes.size(), alias);
	// On any failure the file position goes back to where it was, so nothing is consumed.
	if (err)
		FILE_SetPos(spec, FILE_FromStart, start);
	return err;
}

ErrCode FILE_ResolveAliasRec(FILE_Alias alias, FILE_Spec relativeTo, FILE_Spec *spec,
                             int32_t *needsUpdate)
{
	if (spec)
		*spec = nullptr;
	if (needsUpdate)
		*needsUpdate = 0;
	FILEp_AliasRec *rec;
	if (ErrCode err = CheckAlias(alias, FILEp_SiteAliasResolve, &rec))
		return err;
	FILEp_SpecRec *base = nullptr;
	if (relativeTo)
		if (ErrCode err = FILEp_CheckSpec(relativeTo, FILEp_SiteAliasResolve, &base))
			return err;
	if (spec == nullptr)
		return FILEp_ReportCode(FILEp_SiteAliasResolve, VT_ErrBadParam, FILEp_StrBadParameter);

	// Tries the stored path, then the base folder joined with the recorded relative path, then the
	// base folder joined with the last name; needsUpdate is set only when a fallback succeeds.
	const std::string path = rec->path;
	std::vector<std::string> fallbacks;
	if (base) {
		const std::string basePath = FILEp_FullPath(*base);
		const std::string folder = FILEp_IsDirectory(basePath) ? basePath : std::string(base->folder);
		PlatformData ours;
		if (DecodePlatformData(DataOf(rec), rec->dataSize, &ours) && !ours.relativePath.empty())
			fallbacks.push_back(FILEp_JoinPath(folder, ours.relativePath));
		const std::string name = LastName(path);
		if (FILEp_IsSingleName(name))
			fallbacks.push_back(FILEp_JoinPath(folder, name));
	}
	if (ExistsAsFile(path))
		return FILEp_NewSpec(FILEp_Lexical(path), FILEp_SiteAliasResolve, spec);
	for (const std::string &candidate : fallbacks) {
		if (ExistsAsFile(candidate)) {
			if (needsUpdate)
				*needsUpdate = 1;
			return FILEp_NewSpec(FILEp_Lexical(candidate), FILEp_SiteAliasResolve, spec);
		}
	}
	// Without a base there are no fallbacks, so only the stored path can succeed.
	return FILEp_ReportFailure(FILEp_SiteAliasResolve, fnfErr, FILEp_StrOpening, path);
}

ErrCode FILE_InqAliasRecName(FILE_Alias alias, char *name)
{
	if (name)
		*name = '\0';
	FILEp_AliasRec *rec;
	if (ErrCode err = CheckAlias(alias, FILEp_SiteAliasInquire, &rec))
		return err;
	std::string last = LastName(rec->path);
	// The name is cut to fit FILE_NAME_SIZE with its terminator, at a point FILEp_SafeCut chooses.
	last.resize(FILEp_SafeCut(last, FILE_NAME_SIZE - 1));
	return FILEp_CopyOut(last, name, FILE_NAME_SIZE, FILEp_SiteAliasInquire);
}

ErrCode FILE_InqAliasRecType(FILE_Alias alias, ResType *type)
{
	if (type)
		*type = FILE_TYPE_NONE;
	FILEp_AliasRec *rec;
	if (ErrCode err = CheckAlias(alias, FILEp_SiteAliasInquire, &rec))
		return err;
	// type is checked after the alias, so a bad alias is reported first.
	if (type == nullptr)
		return FILEp_ReportCode(FILEp_SiteAliasInquire, VT_ErrBadParam, FILEp_StrBadParameter);
	*type = rec->identity;
	return VT_ErrNone;
}

ErrCode FILE_InqAliasRecFullPath(FILE_Alias alias, char *path, int32_t pathSize)
{
	// Cleared only when there is room for at least the terminator.
	if (path && pathSize > 0)
		*path = '\0';
	FILEp_AliasRec *rec;
	if (ErrCode err = CheckAlias(alias, FILEp_SiteAliasInquire, &rec))
		return err;
	return FILEp_CopyOut(rec->path, path, pathSize, FILEp_SiteAliasInquire);
}
