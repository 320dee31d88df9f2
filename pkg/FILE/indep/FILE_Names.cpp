/*
 * Handles file names as byte strings. It pulls out lower-cased extensions and cleans names by
 * replacing reserved characters with '-'. A cleaned name loses a leading dot and is cut to a byte
 * limit without splitting a character. FILE_EnsureUnique re-points a closed specification at the
 * first free name among name_1, name_2 and so on. A name counts as taken if an entry exists in the
 * folder or the caller's isTaken callback reports it.
 */
#include <cctype>
#include <cstring>

#include "EMUL.h"
#include "FILE/indep/FILEp.h"

namespace {

// Byte limits: 255 for a native name and 31 for a cross-platform one; kMaxUniqueTries caps the
// numbered candidates.
constexpr size_t kMaxName = 255;
constexpr size_t kMaxXplatName = 31;
constexpr int32_t kMaxUniqueTries = 100000;

std::string_view LastComponent(std::string_view path)
{
	const size_t slash = path.rfind('/');
	return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension keeps its dot and is lower-cased: "dir.v/Read.ME" gives ".me", and "README" gives
// "".
std::string ExtensionOf(std::string_view name)
{
	name = LastComponent(name);
	const size_t dot = name.rfind('.');
	if (dot == std::string_view::npos)
		return {};
	std::string ext(name.substr(dot));
	for (char &c : ext)
		c = (char)std::tolower((unsigned char)c);
	return ext;
}

// A backslash is replaced only in cross-platform mode.
bool IsReplaced(unsigned char c, bool crossPlatform)
{
	switch (c) {
	case '/':
	case ':':
	case '*':
	case '?':
	case '"':
	case '<':
	case '>':
	case '|':
		return true;
	case '\\':
		return crossPlatform;
	default:
		return false;
	}
}

ErrCode Clean(char *name, size_t maxBytes, bool crossPlatform)
{
	if (name == nullptr)
		return FILEp_ReportCode(FILEp_SiteNames, VT_ErrBadParam, FILEp_StrBadParameter);
	// A lead byte that is the last byte before the terminator has no trail byte, so it is checked
	// alone.
	const bool doubleByte = EMUL_IsDoubleByteScript() != 0;
	for (char *p = name; *p; ++p) {
		/* The second byte of a double-byte character may look like a separator; it is not one. */
		if (doubleByte && EMUL_IsLeadByte((uint8_t)*p) && p[1] != '\0') {
			++p;
			continue;
		}
		if (IsReplaced((unsigned char)*p, crossPlatform))
			*p = '-';
	}
	// Only the first byte is checked: ".a.b" becomes "_a.b".
	if (name[0] == '.')
		name[0] = '_';
	// The cut comes after replacement and uses FILEp_SafeCut, so the limit applies to the final
	// bytes and no multibyte character is split.
	name[FILEp_SafeCut(name, maxBytes)] = '\0';
	return VT_ErrNone;
}

/* name with "_<n>" before its extension, the base shortened to keep within kMaxName bytes. */
std::string NumberedName(const std::string &name, int32_t n)
{
	const std::string suffix = "_" + std::to_string(n);
	// "report.txt" with n 2 gives "report_2.txt". A dot at index 0, as in ".profile", or an
	// extension too long to leave room, puts the suffix at the end: ".profile_1".
	size_t dot = name.rfind('.');
	if (dot == std::string::npos || dot == 0 || name.size() - dot + suffix.size() + 1 > kMaxName)
		dot = name.size();
	const std::string_view base(name.data(), dot);
	const std::string_view ext(name.data() + dot, name.size() - dot);
	// The extension is kept only when it and the suffix fit in 254 bytes, so room is at least 1
	// and the base is never cut away entirely.
	const size_t room = kMaxName - suffix.size() - ext.size();
	std::string out(base.substr(0, FILEp_SafeCut(base, room)));
	out += suffix;
	out += ext;
	return out;
}

} // namespace

char FILE_InqSeparator(void)
{
	return '/';
}

ErrCode FILE_ExtFromName(const char *name, char *ext, int32_t extSize)
{
	if (ext != nullptr && extSize > 0)
		*ext = '\0';
	if (name == nullptr || ext == nullptr || extSize <= 0)
		return FILEp_ReportCode(FILEp_SiteNames, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::string found = ExtensionOf(name);
	// extSize counts the terminator, so ".txt" needs 5 bytes.
	if (found.size() + 1 > (size_t)extSize)
		return FILEp_ReportCode(FILEp_SiteNames, VT_ErrOutOfRange, FILEp_StrBadParameter);
	std::memcpy(ext, found.c_str(), found.size() + 1);
	return VT_ErrNone;
}

ErrCode FILE_InqExtension(FILE_Spec spec, char *ext, int32_t extSize)
{
	if (ext != nullptr && extSize > 0)
		*ext = '\0';
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteNames, &rec))
		return err;
	return FILE_ExtFromName(FILEp_Name(*rec).c_str(), ext, extSize);
}

ErrCode FILE_CleanFilename(char *name)
{
	return Clean(name, kMaxName, false);
}

ErrCode FILE_CleanFilenameXplat(char *name)
{
	return Clean(name, kMaxXplatName, true);
}

ErrCode FILE_EnsureUnique(FILE_Spec spec, void *clientData, FILE_NameTakenFunc isTaken,
                          int32_t *wasChanged)
{
	if (wasChanged)
		*wasChanged = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteEnsureUnique, &rec))
		return err;
	// Numbering works on the last name, so a specification without one is refused.
	if (!FILEp_HasName(*rec))
		return FILEp_ReportNoName(FILEp_SiteEnsureUnique);
	// The specification may be re-pointed below, which FILEp_SetPath allows only when it is
	// closed.
	if (FILEp_IsAnyForkOpen(*rec))
		return FILEp_ReportState(FILEp_SiteEnsureUnique, opWrErr, FILEp_StrCannotOpenFile,
		                         FILEp_StrRename);
	const std::string folder = rec->folder;
	const std::string name = FILEp_Name(*rec);
	auto taken = [&](const std::string &candidate) {
		return FILEp_EntryExists(FILEp_JoinPath(folder, candidate)) ||
		       (isTaken && isTaken(clientData, folder.c_str(), candidate.c_str()) != 0);
	};
	// A free name is left as it is, and *wasChanged stays 0.
	if (!taken(name))
		return VT_ErrNone;
	// Tries name_1 through name_100000 in order. Only the specification changes; no file is
	// created or renamed.
	for (int32_t n = 1; n <= kMaxUniqueTries; ++n) {
		const std::string candidate = NumberedName(name, n);
		if (!taken(candidate)) {
			FILEp_SetPath(*rec, FILEp_JoinPath(folder, candidate));
			if (wasChanged)
				*wasChanged = 1;
			return VT_ErrNone;
		}
	}
	return FILEp_ReportText(FILEp_SiteEnsureUnique, dupFNErr,
	                        FILEp_Format(FILEp_Str(FILEp_StrNoUniqueName), FILEp_FullPath(*rec)));
}
