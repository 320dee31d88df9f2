/*
 * STR_Install.cpp -- installing and removing the packages' string tables, and looking entries up.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "EMUL.h"
#include "STR.h"
#include "STR/indep/STRp_Table.h"
#include "U.h"

namespace {

/* The override resource that also turns double-byte safe mode off. */
constexpr int32_t kSafeModeOffResourceId = 1001;
/* The longest table a record can count. */
constexpr int32_t kMostEntries = INT16_MAX;

// Set once by the first table installed while none is installed, from whether the system script is
// double-byte; an override with id 1001 clears it.
bool gDBCSafeMode = false;
/* Records currently installed; the first installation while there are none decides the mode. */
int32_t gInstalledTables = 0;

const LocCode kInstallLoc = VT_LOC(VT_PkgSTR, STRp_SiteInstall);

void ReleaseTable(STR_Table &record)
{
	// A record with no strings is not installed, so it is skipped and the installed count is left
	// alone.
	if (!record.strings)
		return;
	STRp_FreeEntries(STRp_EntriesOf(record));
	if (record.overrideBlock)
		U_FreePtr(record.overrideBlock);
	// Zeroing also clears count, ownedStrings and overrideBlock, so a later install starts fresh.
	std::memset(&record, 0, sizeof record);
	--gInstalledTables;
}

/* Detaches the override resource id from its file; null (after reporting when detaching failed)
 * when there is none to use. */
Handle TakeOverrideResource(int32_t id)
{
	// Ids that do not fit a 16-bit resource id simply have no override.
	if (id < INT16_MIN || id > INT16_MAX)
		return nullptr;
	Handle resource = GetResource(STR_LSTR_TYPE, (int16_t)id);
	if (!resource)
		return nullptr;
	DetachResource(resource);
	if (OSErr err = ResError()) {
		Up_ReportSyserrString(VT_LOC(VT_PkgSTR, STRp_SiteDetach), U_SevWarning, err,
		                      STRp_Text(STRp_MsgDetaching));
		ReleaseResource(resource);
		return nullptr;
	}
	return resource;
}

/* Puts the override resource's strings over the first entries. used tells whether it gave any. */
ErrCode InstallOverride(STR_Table &record, int32_t id, bool &used)
{
	used = false;
	Handle resource = TakeOverrideResource(id);
	if (!resource)
		return VT_ErrNone;
	// Safe mode is cleared as soon as this resource exists, even if its strings then fail to
	// install.
	if (id == kSafeModeOffResourceId)
		gDBCSafeMode = false;

	const STRp_LStrContents contents = STRp_ParseLStr(*resource, (size_t)GetHandleSize(resource));
	// Only as many entries as both have are replaced; e.g. 5 override strings on a 3-entry table
	// replace 3, while 2 replace the first 2 and keep the third.
	const int32_t replaced = contents.count < record.count ? contents.count : record.count;
	ErrCode result = VT_ErrNone;
	if (replaced > 0) {
		Ptr block = U_AllocatePtr(kInstallLoc, STRp_Text(STRp_MsgStringTable),
		                          (uint32_t)contents.stringBytes, 0);
		Ptr array = block ? U_AllocatePtr(kInstallLoc, STRp_Text(STRp_MsgStringTable),
		                                  (uint32_t)(record.count * sizeof(const char *)), 0)
		                  : nullptr;
		if (block && array) {
			std::memcpy(block, *resource + 2, contents.stringBytes);
			const char **strings = reinterpret_cast<const char **>(array);
			// The new array starts as a copy of the current pointers, so unreplaced entries keep
			// their built-in text.
			std::memcpy(strings, record.strings, record.count * sizeof(const char *));
			STRp_PointAtPacked(block, replaced, strings);
			record.overrideBlock = block;
			// Marking the array as owned makes later private entries change it directly instead of
			// copying it again.
			record.ownedStrings = strings;
			record.strings = strings;
			used = true;
		} else {
			if (block)
				U_FreePtr(block);
			result = VT_ErrOutOfMemory;
		}
	}
	// The detached resource is disposed in every case; any strings taken from it now live in
	// block.
	DisposeHandle(resource);
	return result;
}

/* Gives every entry that a double-byte script would misread a cleaned private copy. */
ErrCode MakeTableDBCSafe(STR_Table &record)
{
	const STRp_Entries entries = STRp_EntriesOf(record);
	std::string cleaned;
	for (int32_t i = 0; i < record.count; ++i) {
		const char *entry = record.strings[i];
		if (!entry)
			continue;
		/* A symbol grows to at most three characters. */
		cleaned.resize(3 * std::strlen(entry) + 1);
		int32_t changed = 0;
		// At three characters per byte plus a terminator, the cleaned text always fits, so nothing
		// is cut.
		STR_MakeDBCSSafeStr(entry, (int32_t)cleaned.size(), cleaned.data(), &changed);
		if (!changed)
			continue;
		// The entry's untranslated text is carried into the new private copy, so it survives the
		// cleaning.
		if (ErrCode err = STRp_SetPrivateEntry(entries, i, cleaned.data(), std::strlen(cleaned.data()),
		                                       STRp_Untranslated(entries, i), STRp_MsgDBCSafeEntry))
			return err;
	}
	return VT_ErrNone;
}

ErrCode InstallTable(const STR_TabDescriptor &descriptor)
{
	STR_Table &record = *descriptor.record;
	// Releasing first lets a reinstalled record free its old entries and keeps gInstalledTables
	// balanced.
	ReleaseTable(record);
	if (!descriptor.staticTable)
		return STRp_ReportBadParam(STRp_SiteInstall, "STRp_BirthStrTab");

	int32_t count = 0;
	while (descriptor.staticTable[count] != STR_TAB_END) {
		// record.count is 16 bits, so a table longer than INT16_MAX entries is refused before
		// anything is recorded.
		if (++count > kMostEntries)
			return Up_ReportPkgErrString(kInstallLoc, U_SevError, VT_ErrOutOfRange, "STRp_BirthStrTab");
	}
	// Only the first table installed while none is installed sets the mode; later ones inherit it.
	if (gInstalledTables == 0)
		gDBCSafeMode = EMUL_IsDoubleByteScript() != 0;
	++gInstalledTables;
	record.count = (int16_t)count;
	record.strings = const_cast<const char **>(descriptor.staticTable);

	bool overridden = false;
	if (descriptor.resourceIdBase != 0) {
		// The sum is taken in 64 bits and clamped so it cannot overflow; an id past the 16-bit
		// range then finds no override.
		const int64_t id = (int64_t)descriptor.resourceIdBase + STR_OVERRIDE_ID_OFFSET;
		if (ErrCode err = InstallOverride(record, (int32_t)(id > INT32_MAX ? INT32_MAX : id), overridden))
			return err;
	}
	if (ErrCode err = STRp_ApplyReplacementTag(STRp_EntriesOf(record)))
		return err;
	// Tables that took override strings are left uncleaned.
	if (gDBCSafeMode && !overridden)
		return MakeTableDBCSafe(record);
	return VT_ErrNone;
}

} // namespace

ErrCode STRp_BirthStrTab(const STR_TabDescriptor *descriptors)
{
	if (!descriptors)
		return STRp_ReportBadParam(STRp_SiteInstall, "STRp_BirthStrTab");
	// The descriptor list ends at the first entry with a null record; installing stops at the
	// first failure and leaves earlier tables installed.
	for (const STR_TabDescriptor *d = descriptors; d->record; ++d) {
		if (ErrCode err = InstallTable(*d))
			return err;
	}
	return VT_ErrNone;
}

ErrCode STRp_DeathStrTab(const STR_TabDescriptor *descriptors)
{
	if (!descriptors)
		return STRp_ReportBadParam(STRp_SiteInstall, "STRp_DeathStrTab");
	for (const STR_TabDescriptor *d = descriptors; d->record; ++d)
		ReleaseTable(*d->record);
	return VT_ErrNone;
}

const char *STRp_Lookup(const STR_Table *record, int32_t index)
{
	// An uninstalled record, an index outside 0..count-1 or a null entry all give an empty string,
	// never null.
	if (!record || !record->strings || index < 0 || index >= record->count)
		return "";
	const char *entry = record->strings[index];
	return entry ? entry : "";
}

ErrCode STRp_ForgotInit(int32_t packageId)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, STRp_Format(STRp_MsgNoStrings, {"d"}), (int)packageId);
	// Reported as fatal, with the package id in the text.
	Up_ReportErrString(VT_LOC(VT_PkgSTR, STRp_SiteForgotInit), U_SevFatal, text);
	return STR_ErrNoStrings;
}

ErrCode STR_IsDBCSafeMode(int32_t *flag)
{
	if (!flag)
		return STRp_ReportBadParam(STRp_SiteQuery, "STR_IsDBCSafeMode");
	*flag = gDBCSafeMode ? 1 : 0;
	return VT_ErrNone;
}
