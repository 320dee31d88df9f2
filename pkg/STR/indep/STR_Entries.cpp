/*
 * STR_Entries.cpp -- the entries of a string table: private copies and their flags, untranslated
 * text, and the packed strings of 'LStr' blocks.
 */
#include <cstring>

#include "EMUL.h"
#include "STR.h"
#include "STR/indep/STRp_Table.h"
#include "U.h"

namespace {

const LocCode kLoc = VT_LOC(VT_PkgSTR, STRp_SiteInstall);

bool IsPrivate(const STRp_Entries &entries, int32_t index)
{
	// No flag handle means that no entry has a private copy yet.
	const Handle flags = *entries.replacedFlags;
	return flags && (*flags)[index] != 0;
}

/* Gives the table an array of its own before an entry changes (a built-in table is read-only). */
ErrCode MakeWritable(const STRp_Entries &entries)
{
	// There is nothing to do when the record has no owned-array slot (a ball, whose array is
	// already its own) or already owns its array.
	if (!entries.ownedStrings || *entries.ownedStrings)
		return VT_ErrNone;
	const size_t bytes = (size_t)entries.count * sizeof(const char *);
	Ptr array = U_AllocatePtr(kLoc, STRp_Text(STRp_MsgStringTable), (uint32_t)bytes, 0);
	if (!array)
		return VT_ErrOutOfMemory;
	// The copy keeps every pointer, so untouched entries still point at the built-in strings.
	std::memcpy(array, *entries.strings, bytes);
	*entries.ownedStrings = reinterpret_cast<const char **>(array);
	*entries.strings = *entries.ownedStrings;
	return VT_ErrNone;
}

} // namespace

STRp_Entries STRp_EntriesOf(STR_Table &record)
{
	return {record.count, &record.strings, &record.ownedStrings, &record.replacedFlags,
	        &record.replacedCount};
}

ErrCode STRp_SetPrivateEntry(const STRp_Entries &entries, int32_t index, const char *text,
                             size_t length, const char *untranslated, int32_t nameIndex)
{
	if (ErrCode err = MakeWritable(entries))
		return err;
	// The flag handle starts cleared, one byte per entry, and is made only for the first private
	// entry.
	if (!*entries.replacedFlags) {
		*entries.replacedFlags = U_AllocateHandleClear(kLoc, STRp_Text(STRp_MsgReplacementArray),
		                                               (uint32_t)entries.count, 0);
		if (!*entries.replacedFlags)
			return VT_ErrOutOfMemory;
	}

	const size_t untranslatedLength = std::strlen(untranslated);
	// The copy holds the text, a NUL, the untranslated text and a NUL; e.g. "Hi" with "Hello"
	// takes 2 + 1 + 5 + 1 = 9 bytes.
	const size_t bytes = length + 1 + untranslatedLength + 1;
	Ptr copy = U_AllocatePtr(kLoc, STRp_Text(nameIndex), (uint32_t)bytes, 0);
	if (!copy)
		return VT_ErrOutOfMemory;
	std::memcpy(copy, text, length);
	copy[length] = '\0';
	std::memcpy(copy + length + 1, untranslated, untranslatedLength + 1);

	const char **strings = *entries.strings;
	const bool wasPrivate = IsPrivate(entries, index);
	// The old private copy is freed only after the new one is built, because untranslated may
	// point into it, as it does when STRp_Untranslated of the same entry is passed in.
	const char *previous = strings[index];
	strings[index] = copy;
	(**entries.replacedFlags)[index] = 1;
	// replacedCount counts entries, so it rises only the first time an entry becomes private;
	// replacing a private entry again frees the old copy instead.
	if (wasPrivate)
		U_FreePtr(const_cast<char *>(previous));
	else if (entries.replacedCount)
		++*entries.replacedCount;
	return VT_ErrNone;
}

const char *STRp_Untranslated(const STRp_Entries &entries, int32_t index)
{
	const char *entry = (*entries.strings)[index];
	// A private entry keeps its untranslated text after its own terminator; a shared entry is its
	// own untranslated text.
	if (entry && IsPrivate(entries, index))
		return entry + std::strlen(entry) + 1;
	return entry;
}

void STRp_FreeEntries(const STRp_Entries &entries)
{
	// Only flagged entries were allocated here; the others belong to a static table or a resource.
	if (Handle flags = *entries.replacedFlags) {
		for (int32_t i = 0; i < entries.count; ++i) {
			if ((*flags)[i])
				U_FreePtr(const_cast<char *>((*entries.strings)[i]));
		}
		U_FreeHandle(flags);
		*entries.replacedFlags = nullptr;
	}
	if (entries.replacedCount)
		*entries.replacedCount = 0;
	// After the owned array is freed the strings pointer is cleared as well, since it pointed at
	// that array.
	if (entries.ownedStrings && *entries.ownedStrings) {
		U_FreePtr(reinterpret_cast<Ptr>(*entries.ownedStrings));
		*entries.ownedStrings = nullptr;
		*entries.strings = nullptr;
	}
}

STRp_LStrContents STRp_ParseLStr(const char *data, size_t size)
{
	if (!data || size < 2)
		return {0, 0};
	// The first two bytes are a big-endian count, used only as an upper bound on the strings
	// counted.
	const int32_t declared = ((uint8_t)data[0] << 8) | (uint8_t)data[1];
	const char *const strings = data + 2;
	const char *const end = data + size;
	const char *next = strings;
	int32_t count = 0;
	// Example: bytes 00 03 'a' 00 'b' 'c' 00 (size 7) give count 2 and 5 string bytes, since the
	// data ends before a third string.
	while (count < declared && next < end) {
		const void *terminator = std::memchr(next, '\0', (size_t)(end - next));
		if (!terminator)
			break;
		next = static_cast<const char *>(terminator) + 1;
		++count;
	}
	return {count, (size_t)(next - strings)};
}

// strings must hold at least count packed NUL-terminated strings, as STRp_ParseLStr counted them.
void STRp_PointAtPacked(const char *strings, int32_t count, const char **entries)
{
	for (int32_t i = 0; i < count; ++i) {
		entries[i] = strings;
		strings += std::strlen(strings) + 1;
	}
}
