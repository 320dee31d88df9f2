/*
 * STR_Resource.cpp -- a string table written out as an 'LStr' block, the form translators edit
 * and override resources take.
 */
#include <cstdio>
#include <cstring>

#include "EMUL.h"
#include "STR.h"
#include "STR/indep/STRp_Table.h"
#include "U.h"

// Sizes the block in a first pass and fills it in a second. The block holds two big-endian count
// bytes, then each untranslated entry with its terminator. Null entries are written as empty
// strings and counted for one warning. Entries past 65535 are not written.
ErrCode STRp_WriteEntries(const STRp_Entries &entries, int32_t resourceId, const char *resourceName,
                          STR_WriteResourceFunc writeFn, void *refcon)
{
	/* The block's count is 16 bits wide. */
	const int32_t count = entries.count < 0xFFFF ? entries.count : 0xFFFF;
	// The 2 bytes are the count header, and each entry adds its length plus 1 for the terminator.
	// For example, entries "ab" and null give 2 + 3 + 1 = 6 bytes.
	size_t bytes = 2;
	int32_t nullCount = 0;
	for (int32_t i = 0; i < count; ++i) {
		const char *text = STRp_Untranslated(entries, i);
		if (!text)
			++nullCount;
		bytes += (text ? std::strlen(text) : 0) + 1;
	}
	// The size goes to the allocator as uint32_t, so any larger total is refused before
	// allocating.
	if (bytes > INT32_MAX)
		return Up_ReportPkgErrString(VT_LOC(VT_PkgSTR, STRp_SiteConvert), U_SevError,
		                             VT_ErrOutOfRange, "STR_ConvertStrTab2Resource");

	Handle block = U_AllocateHandle(VT_LOC(VT_PkgSTR, STRp_SiteConvert),
	                                STRp_Text(STRp_MsgResourceTab), (uint32_t)bytes, 0);
	if (!block)
		return VT_ErrOutOfMemory;
	char *out = *block;
	// High byte first: a count of 300 is stored as bytes 1 and 44.
	out[0] = (char)((uint32_t)count >> 8);
	out[1] = (char)((uint32_t)count & 0xFF);
	out += 2;
	for (int32_t i = 0; i < count; ++i) {
		const char *text = STRp_Untranslated(entries, i);
		const size_t length = text ? std::strlen(text) : 0;
		std::memcpy(out, text ? text : "", length + 1);
		out += length + 1;
	}

	if (nullCount > 0) {
		char text[U_BUFFER_SIZE];
		// The "ld" conversion is requested so that an installed override of the template is used
		// only if it still takes the long argument passed here.
		std::snprintf(text, sizeof text, STRp_Format(STRp_MsgNullEntries, {"ld"}),
		              (long)nullCount);
		Up_ReportErrString(0, U_SevWarning, text);
	}
	// The block is freed as soon as writeFn returns, whatever it answers, so writeFn must copy
	// anything it keeps.
	const ErrCode result = writeFn(refcon, block, resourceId, resourceName);
	U_FreeHandle(block);
	return result;
}

ErrCode STR_ConvertStrTab2Resource(const STR_Table *record, int32_t resourceId,
                                   const char *resourceName, STR_WriteResourceFunc writeFn,
                                   void *refcon)
{
	if (!record || !writeFn)
		return STRp_ReportBadParam(STRp_SiteConvert, "STR_ConvertStrTab2Resource");
	/* The view is only read; it needs a mutable record for its field addresses. */
	STR_Table view = *record;
	// A record without an array is written as an empty table: a 2-byte block with count 0.
	if (!view.strings)
		view.count = 0;
	return STRp_WriteEntries(STRp_EntriesOf(view), resourceId, resourceName, writeFn, refcon);
}
