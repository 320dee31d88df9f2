/*
 * Keeps FILE's born flag and the two sources of type lookup by name. The first is an extension
 * map: a FILE_EXT_MAP_MAX-entry block allocated on first add. The second is a fixed array of
 * caller mapping functions. A file's type comes from the type stored with it when there is one,
 * otherwise from FILEp_TypeFromName. That lookup asks the mapping functions newest first, then
 * searches the extension map newest first. FILE_Death frees the map and clears the functions and
 * the dialog hooks, so the next birth starts empty.
 */
#include <cctype>
#include <cstring>

#include "FILE/indep/FILEp.h"
#include "STR.h"
#include "U.h"

namespace {

// extension holds a leading dot and lower-case bytes, at most FILE_EXT_MAX of them plus a
// terminator.
struct ExtensionEntry {
	char extension[FILE_EXT_MAX + 1];
	ResType type;
	ResType creator;
};

struct MapFunc {
	FILE_FiletypeMapFunc fn;
	void *refcon;
};

/* The extension map is allocated on first use and freed at death. */
ExtensionEntry *gExtensions = nullptr;
int32_t gExtensionCount = 0;

MapFunc gMapFuncs[FILE_TYPE_MAP_FUNC_MAX];
int32_t gMapFuncCount = 0;

bool gBorn = false;

// Keeps at most FILE_NAME_SIZE - 1 bytes of the extension, dot included, lower-cased; a name with
// no dot gives "".
std::string LowerExtensionOf(const std::string &name)
{
	char ext[FILE_NAME_SIZE];
	const size_t slash = name.rfind('/');
	const std::string_view last = slash == std::string::npos ? std::string_view(name)
	                                                          : std::string_view(name).substr(slash + 1);
	const size_t dot = last.rfind('.');
	if (dot == std::string_view::npos)
		return {};
	const std::string_view found = last.substr(dot);
	size_t n = 0;
	for (; n < found.size() && n + 1 < sizeof ext; ++n)
		ext[n] = (char)std::tolower((unsigned char)found[n]);
	return std::string(ext, n);
}

void FreeExtensionMap()
{
	if (gExtensions)
		U_FreePtr(reinterpret_cast<Ptr>(gExtensions));
	gExtensions = nullptr;
	gExtensionCount = 0;
}

} // namespace

void FILEp_ForgetDialogHooks();

ErrCode FILE_Birth(void)
{
	// The string table must be loaded before birth, and a second birth without a death is refused.
	if (FILEp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgFILE);
	if (gBorn)
		return FILEp_ReportCode(FILEp_SiteBirth, VT_ErrBirth, FILEp_StrBornTwice);
	gBorn = true;
	return VT_ErrNone;
}

ErrCode FILE_Death(void)
{
	if (!gBorn)
		return FILEp_ReportCode(FILEp_SiteDeath, VT_ErrDeath, FILEp_StrNotBorn);
	FreeExtensionMap();
	gMapFuncCount = 0;
	FILEp_ForgetDialogHooks();
	gBorn = false;
	return VT_ErrNone;
}

ErrCode FILE_AddExtensionMap(const char *extension, ResType type, ResType creator)
{
	if (extension == nullptr)
		return FILEp_ReportCode(FILEp_SiteExtensionMap, VT_ErrBadParam, FILEp_StrBadParameter);
	// An empty extension is accepted and ignored.
	if (*extension == '\0')
		return VT_ErrNone;
	if (gExtensionCount >= FILE_EXT_MAP_MAX)
		return FILEp_ReportText(FILEp_SiteExtensionMap, VT_ErrOutOfRange,
		                        FILEp_Str(FILEp_StrTooManyExtensions));
	if (gExtensions == nullptr) {
		// The whole cleared block is allocated on the first add and freed only by FILE_Death.
		gExtensions = reinterpret_cast<ExtensionEntry *>(
			U_AllocatePtrClear(VT_LOC(VT_PkgFILE, FILEp_SiteExtensionMap),
			                   FILEp_Str(FILEp_StrAllocExtensionMap),
			                   (uint32_t)(FILE_EXT_MAP_MAX * sizeof(ExtensionEntry)), 0));
		if (gExtensions == nullptr)
			return VT_ErrOutOfMemory;
	}
	ExtensionEntry &entry = gExtensions[gExtensionCount];
	size_t n = 0;
	// "TXT" and ".txt" are both stored as ".txt". Longer input is cut at FILE_EXT_MAX bytes, the
	// added dot included.
	if (*extension != '.')
		entry.extension[n++] = '.';
	for (const char *p = extension; *p && n < FILE_EXT_MAX; ++p)
		entry.extension[n++] = (char)std::tolower((unsigned char)*p);
	entry.extension[n] = '\0';
	entry.type = type;
	entry.creator = creator;
	// Duplicates are kept; since lookup searches from the end, the latest entry for an extension
	// wins.
	++gExtensionCount;
	return VT_ErrNone;
}

ErrCode FILE_AddFiletypeMapFunc(FILE_FiletypeMapFunc fn, void *refcon)
{
	if (fn == nullptr)
		return FILEp_ReportCode(FILEp_SiteMapFuncs, VT_ErrBadParam, FILEp_StrBadParameter);
	if (gMapFuncCount >= FILE_TYPE_MAP_FUNC_MAX)
		return FILEp_ReportText(FILEp_SiteMapFuncs, VT_ErrOutOfRange,
		                        FILEp_Str(FILEp_StrTooManyMapFuncs));
	gMapFuncs[gMapFuncCount++] = MapFunc{fn, refcon};
	return VT_ErrNone;
}

ErrCode FILE_RemoveFiletypeMapFunc(FILE_FiletypeMapFunc fn, void *refcon)
{
	// Removes the most recent matching pair and moves later entries down, keeping registration
	// order.
	for (int32_t i = gMapFuncCount - 1; i >= 0; --i) {
		if (gMapFuncs[i].fn == fn && gMapFuncs[i].refcon == refcon) {
			std::memmove(&gMapFuncs[i], &gMapFuncs[i + 1],
			             (size_t)(gMapFuncCount - i - 1) * sizeof gMapFuncs[0]);
			--gMapFuncCount;
			return VT_ErrNone;
		}
	}
	return FILEp_ReportText(FILEp_SiteMapFuncs, VT_ErrBadParam, FILEp_Str(FILEp_StrMapFuncNotFound));
}

void FILEp_TypeFromName(FILE_Spec spec, const std::string &name, ResType *type, ResType *creator)
{
	*type = FILE_TYPE_NONE;
	*creator = 0;
	const std::string ext = LowerExtensionOf(name);
	// Mapping functions run newest first; the first to answer non-zero decides both results, even
	// when the name has no extension.
	for (int32_t i = gMapFuncCount - 1; i >= 0; --i) {
		ResType claimedType = FILE_TYPE_NONE, claimedCreator = 0;
		if (gMapFuncs[i].fn(gMapFuncs[i].refcon, spec, name.c_str(), ext.c_str(), &claimedType,
		                    &claimedCreator)) {
			*type = claimedType;
			*creator = claimedCreator;
			return;
		}
	}
	// Without an extension only a mapping function can give a type, so the map is skipped.
	if (ext.empty())
		return;
	for (int32_t i = gExtensionCount - 1; i >= 0; --i) {
		if (ext == gExtensions[i].extension) {
			*type = gExtensions[i].type;
			*creator = gExtensions[i].creator;
			return;
		}
	}
}

ErrCode FILE_InqFileTypeFromName(const char *name, ResType *type, ResType *creator)
{
	if (type)
		*type = FILE_TYPE_NONE;
	if (creator)
		*creator = 0;
	if (name == nullptr || type == nullptr)
		return FILEp_ReportCode(FILEp_SiteTypes, VT_ErrBadParam, FILEp_StrBadParameter);
	ResType foundCreator;
	// No specification exists here, so the mapping functions receive null.
	FILEp_TypeFromName(nullptr, name, type, &foundCreator);
	if (creator)
		*creator = foundCreator;
	return VT_ErrNone;
}

ErrCode FILE_InqFileType(FILE_Spec spec, ResType *type, ResType *creator)
{
	if (type)
		*type = FILE_TYPE_NONE;
	if (creator)
		*creator = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteTypes, &rec))
		return err;
	if (type == nullptr)
		return FILEp_ReportCode(FILEp_SiteTypes, VT_ErrBadParam, FILEp_StrBadParameter);
	ResType foundType, foundCreator;
	// A type stored with the file wins over any lookup by name.
	if (!FILEp_StoredType(FILEp_FullPath(*rec), &foundType, &foundCreator))
		FILEp_TypeFromName(spec, FILEp_Name(*rec), &foundType, &foundCreator);
	*type = foundType;
	if (creator)
		*creator = foundCreator;
	return VT_ErrNone;
}
