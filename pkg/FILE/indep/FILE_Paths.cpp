/*
 * Works on absolute paths as text. A path splits into components, empty parts and "." are dropped,
 * and ".." removes the previous component; the rest is joined back with '/'. FILEp_NormalizePath
 * puts the current folder in front of a relative path and checks the length of each component and
 * of the whole path. The relative-path calls and FILEp_CopyOut build on it to fill the caller's
 * buffers. FILEp_SafeCut finds cut points that do not split a character.
 */
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "EMUL.h"
#include "FILE/indep/FILEp.h"

namespace {

// "/a/./b//../c" gives {"a", "c"}. A ".." at the root is dropped, so "/../x" gives {"x"}.
std::vector<std::string_view> Components(std::string_view path)
{
	std::vector<std::string_view> parts;
	size_t start = 0;
	while (start < path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string_view::npos)
			end = path.size();
		const std::string_view part = path.substr(start, end - start);
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = end + 1;
	}
	return parts;
}

// Only the first count parts are used; zero parts give "/".
std::string Assemble(const std::vector<std::string_view> &parts, size_t count)
{
	if (count == 0)
		return "/";
	std::string out;
	for (size_t i = 0; i < count; ++i) {
		out += '/';
		out += parts[i];
	}
	return out;
}

} // namespace

// Purely textual: links are not followed and nothing is looked up on disk.
std::string FILEp_Lexical(std::string_view absolutePath)
{
	const auto parts = Components(absolutePath);
	return Assemble(parts, parts.size());
}

ErrCode FILEp_NormalizePath(const char *path, int32_t site, std::string *normalized)
{
	normalized->clear();
	if (path == nullptr || *path == '\0')
		return FILEp_ReportCode(site, VT_ErrBadParam, FILEp_StrBadParameter);
	std::string absolute;
	// A relative path gets the current folder in front; if getcwd fails, its errno is reported.
	if (*path != '/') {
		char cwd[FILE_PATH_MAX];
		if (getcwd(cwd, sizeof cwd) == nullptr)
			return FILEp_ReportErrno(site, errno, FILEp_StrGettingInfo, path);
		absolute = cwd;
		absolute += '/';
	}
	absolute += path;
	// The check runs before ".." is applied, so an over-long component in the input is refused
	// even if a later ".." would cancel it.
	for (std::string_view part : Components(absolute)) {
		if (part.size() > 255)
			return FILEp_ReportText(site, bdNamErr, FILEp_Str(FILEp_StrNameTooLong));
	}
	std::string result = FILEp_Lexical(absolute);
	// The limit leaves room for a terminator in fixed FILE_PATH_MAX buffers such as a record's
	// folder.
	if (result.size() > FILE_PATH_MAX - 1)
		return FILEp_ReportText(site, bdNamErr, FILEp_Format(FILEp_Str(FILEp_StrPathTooDeep), result));
	*normalized = std::move(result);
	return VT_ErrNone;
}

void FILEp_SplitPath(const std::string &path, std::string *folder, std::string *name)
{
	const size_t slash = path.rfind('/');
	// "/usr" splits to "/" and "usr", and "/usr/lib" to "/usr" and "lib"; a path without a slash,
	// or "/" itself, gives "/" and "".
	if (slash == std::string::npos || path == "/") {
		*folder = "/";
		name->clear();
		return;
	}
	*folder = slash == 0 ? "/" : path.substr(0, slash);
	*name = path.substr(slash + 1);
}

std::string FILEp_JoinPath(const std::string &folder, std::string_view name)
{
	// An empty name returns the folder unchanged, with no trailing slash added.
	if (name.empty())
		return folder;
	std::string out = folder;
	if (out.empty() || out.back() != '/')
		out += '/';
	out += name;
	return out;
}

bool FILEp_IsSingleName(std::string_view name)
{
	return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
	       name.find('/') == std::string_view::npos;
}

size_t FILEp_SafeCut(std::string_view text, size_t maxBytes)
{
	if (text.size() <= maxBytes)
		return text.size();
	// Double-byte mode walks from the start and counts a lead byte with its trail byte as 2. It
	// stops before a character that would cross maxBytes, so maxBytes 3 over two double-byte
	// characters gives 2.
	if (EMUL_IsDoubleByteScript()) {
		size_t i = 0;
		while (i < maxBytes) {
			const size_t width = EMUL_IsLeadByte((uint8_t)text[i]) && i + 1 < text.size() ? 2 : 1;
			if (i + width > maxBytes)
				break;
			i += width;
		}
		return i;
	}
	// For UTF-8 it backs up while the byte at cut is a continuation byte (10xxxxxx). "aé" is 61 C3
	// A9; with maxBytes 2, text[2] is A9, so the cut is 1.
	size_t cut = maxBytes;
	while (cut > 0 && ((uint8_t)text[cut] & 0xC0) == 0x80)
		--cut;
	return cut;
}

ErrCode FILEp_CopyOut(const std::string &value, char *out, int32_t outSize, int32_t site)
{
	if (out == nullptr || outSize <= 0)
		return FILEp_ReportCode(site, VT_ErrBadParam, FILEp_StrBadParameter);
	// The value needs size + 1 bytes; when it does not fit, the buffer is left as "".
	if (value.size() + 1 > (size_t)outSize) {
		*out = '\0';
		return FILEp_ReportText(site, bdNamErr, FILEp_Format(FILEp_Str(FILEp_StrPathTooDeep), value));
	}
	value.copy(out, value.size());
	out[value.size()] = '\0';
	return VT_ErrNone;
}

ErrCode FILE_ResolveRelativePaths(const char *basePath, const char *relativePath, char *resolved,
                                  int32_t resolvedSize)
{
	if (resolved != nullptr && resolvedSize > 0)
		*resolved = '\0';
	if (basePath == nullptr || relativePath == nullptr || resolved == nullptr || resolvedSize <= 0)
		return FILEp_ReportCode(FILEp_SiteRelative, VT_ErrBadParam, FILEp_StrBadParameter);
	std::string joined = relativePath;
	// An absolute relativePath ignores basePath; a relative basePath is then resolved against the
	// current folder by FILEp_NormalizePath.
	if (*relativePath != '/')
		joined = std::string(basePath) + "/" + relativePath;
	std::string normalized;
	if (ErrCode err = FILEp_NormalizePath(joined.c_str(), FILEp_SiteRelative, &normalized))
		return err;
	return FILEp_CopyOut(normalized, resolved, resolvedSize, FILEp_SiteRelative);
}

ErrCode FILE_CompareRelativePaths(const char *fromFolder, const char *targetPath, char *relative,
                                  int32_t relativeSize)
{
	if (relative != nullptr && relativeSize > 0)
		*relative = '\0';
	if (fromFolder == nullptr || targetPath == nullptr || relative == nullptr || relativeSize <= 0 ||
	    *fromFolder != '/' || *targetPath != '/')
		return FILEp_ReportCode(FILEp_SiteRelative, VT_ErrBadParam, FILEp_StrBadParameter);
	// Both paths must be absolute; they are normalised as text only and are not checked against
	// the file system.
	const std::string from = FILEp_Lexical(fromFolder);
	const std::string target = FILEp_Lexical(targetPath);
	const auto fromParts = Components(from);
	const auto targetParts = Components(target);
	size_t common = 0;
	while (common < fromParts.size() && common < targetParts.size() &&
	       fromParts[common] == targetParts[common])
		++common;
	std::string out;
	// Adds one ".." for each fromFolder component past the common prefix, then the target's
	// remaining parts. From "/a/b" to "/a/c/d" the common prefix is 1, giving "../c/d"; equal
	// paths give ".".
	for (size_t i = common; i < fromParts.size(); ++i)
		out += out.empty() ? ".." : "/..";
	for (size_t i = common; i < targetParts.size(); ++i) {
		if (!out.empty())
			out += '/';
		out += targetParts[i];
	}
	if (out.empty())
		out = ".";
	return FILEp_CopyOut(out, relative, relativeSize, FILEp_SiteRelative);
}
