/*
 * U_Hog.cpp -- tracked ("hog") memory: per-client counts of live handles and bytes, kept in the
 * table made at U_Birth, and the leak report at U_Death.
 *
 * A hog handle starts with an 8-byte prefix {lock count, hog index}; clients see only what follows.
 * The hog identifiers handed out are the table indices XOR a key, so that a stray integer is
 * unlikely to pass for one.
 */
#include "U/indep/Up_Mem.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

// Stored in the table header; CheckTable treats any other value as damage.
constexpr int32_t kTableMagic = 72017;
// The entry array starts with room for this many hogs and grows by this many each time it fills.
constexpr int32_t kCapacityStep = 10;
// XOR is its own inverse, so this one key both encodes a table index into an identifier and
// decodes it back.
constexpr uint32_t kHogIdKey = 0x90773137u;
// The leak report text is cut to this many bytes.
constexpr size_t kLeakTextMax = 1024;

// Header of the block held in gTable: count hogs are in use out of capacity slots in entries.
struct HogTable {
	int32_t magic;
	int32_t count;
	int32_t capacity;
	Handle entries;  /* capacity HogEntry records */
};

// handleCount and bytes describe the hog's live handles and their client bytes. The entry owns
// name, and FreeTable disposes it.
struct HogEntry {
	int32_t handleCount;
	uint32_t bytes;  /* modulo 2^32, like the record it mirrors */
	Handle name;     /* NUL-terminated */
};

// Written at the start of each hog handle. index is the raw table index, not the keyed identifier.
struct HogPrefix {
	int32_t lockCount;
	int32_t index;
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(HogTable) == 16, "tracked memory table header");
static_assert(sizeof(HogEntry) == 12, "tracked memory entry");
#endif
static_assert(sizeof(HogPrefix) == 8, "hog handle prefix");
constexpr uint64_t kPrefixSize = sizeof(HogPrefix);

// Created by Up_BirthTrackedMemory and cleared by FreeTable.
Handle gTable = nullptr;
// Set by U_SetHogReportingOn; Up_DeathTrackedMemory reads it to decide on the leak report and then
// resets it.
bool gReportingOn = false;

LocCode Loc(int32_t site)
{
	return VT_LOC(VT_PkgU, site);
}

/* The table, dereferenced afresh: any allocation may have moved it. */
HogTable *Table()
{
	return reinterpret_cast<HogTable *>(*gTable);
}

HogEntry *Entries()
{
	return reinterpret_cast<HogEntry *>(*Table()->entries);
}

HogPrefix *Prefix(Handle h)
{
	return reinterpret_cast<HogPrefix *>(*h);
}

/* U alive and the table intact. */
ErrCode CheckTable(int32_t site)
{
	if (ErrCode err = Up_CheckGlobals(site))
		return err;
	// A null handle, an empty master pointer or a wrong magic all count as damage.
	if (!gTable || !*gTable || Table()->magic != kTableMagic)
		return Up_ReportPkgErrString(Loc(site), U_SevError, VT_ErrInternalDamaged,
		                             U_GetMessage(Up_MsgTrackedTable));
	return VT_ErrNone;
}

ErrCode ReportBadId(LocCode loc)
{
	Up_ReportErrString(loc, U_SevError, U_GetMessage(Up_MsgBadTrackedID));
	return VT_ErrInternalDamaged;
}

/* The table index of a hog identifier. */
ErrCode DecodeHog(U_HogID hog, LocCode loc, int32_t *index)
{
	// Example: identifier 0x90773139 XOR the key gives index 2, which is accepted only while count
	// is above 2. The unsigned compare rejects anything else.
	const uint32_t decoded = (uint32_t)hog ^ kHogIdKey;
	if (decoded >= (uint32_t)Table()->count)
		return ReportBadId(loc);
	*index = (int32_t)decoded;
	return VT_ErrNone;
}

/* Checks the table and a hog handle (live, with its prefix, naming a registered hog). */
ErrCode CheckHogHandle(Handle h, int32_t site, const char *fnName)
{
	if (ErrCode err = CheckTable(site))
		return err;
	if (ErrCode err = Up_CheckLiveHandle(h, site, fnName, U_GetMessage(Up_MsgInvalidBlock)))
		return err;
	// A block shorter than the prefix cannot be a hog handle, and this is checked before the
	// prefix is read.
	if ((uint64_t)GetHandleSize(h) < kPrefixSize)
		return Up_ReportBadParam(site, fnName);
	// The unsigned compare also rejects a negative stored index.
	if ((uint32_t)Prefix(h)->index >= (uint32_t)Table()->count)
		return ReportBadId(Loc(site));
	return VT_ErrNone;
}

uint64_t ClientSize(Handle h)
{
	// Valid only after CheckHogHandle has confirmed the block is at least prefix-sized.
	return (uint64_t)GetHandleSize(h) - kPrefixSize;
}

/* Splits a client size plus the prefix into the halves the allocators take; a size that is
 * refused anyway is passed on unchanged so that the refusal reports it. */
void PrefixedSize(uint64_t clientSize, uint32_t *low, uint32_t *high)
{
	// Example: a client size of 100 gives a total of 108, so low is 108 and high is 0. Sizes at or
	// above UP_MAX_ALLOCATION are not increased, so adding the prefix cannot wrap.
	const uint64_t total = clientSize >= UP_MAX_ALLOCATION ? clientSize : clientSize + kPrefixSize;
	*low = (uint32_t)total;
	*high = (uint32_t)(total >> 32);
}

Handle AllocateHogBlock(LocCode loc, const char *name, uint64_t clientSize, int32_t flags)
{
	uint32_t low, high;
	PrefixedSize(clientSize, &low, &high);
	const bool clear = flags & U_HogClear;
	// U_HogQuiet selects the quiet allocators, which take no location or name; U_HogClear selects
	// zero-filled ones.
	if (flags & U_HogQuiet)
		return clear ? U_AllocateHandleClearQuiet(low, high) : U_AllocateHandleQuiet(low, high);
	return clear ? U_AllocateHandleClear(loc, name, low, high) : U_AllocateHandle(loc, name, low, high);
}

void FreeTable()
{
	if (!gTable)
		return;
	// A table block with an empty master pointer, or one with no entries array, skips the names,
	// but gTable itself is still disposed and cleared.
	if (*gTable && Table()->entries) {
		for (int32_t i = 0; i < Table()->count; ++i)
			DisposeHandle(Entries()[i].name);
		DisposeHandle(Table()->entries);
	}
	DisposeHandle(gTable);
	gTable = nullptr;
}

void ReportLeaks()
{
	// Each hog that still has live handles adds "name: N bytes leaked\r"; hogs with no handles are
	// skipped.
	std::string text = "Tracked Memory leaks detected\r";
	const size_t header = text.size();
	for (int32_t i = 0; i < Table()->count; ++i) {
		const HogEntry &entry = Entries()[i];
		if (entry.handleCount == 0)
			continue;
		char amount[64];
		// bytes is a 32-bit count kept modulo 2^32.
		std::snprintf(amount, sizeof amount, ": %1ld bytes leaked\r", (long)entry.bytes);
		text += entry.name && *entry.name ? *entry.name : "";
		text += amount;
	}
	// Text that is only the header means nothing leaked, so nothing is reported.
	if (text.size() == header)
		return;
	if (text.size() > kLeakTextMax)
		text.resize(kLeakTextMax);
	Up_ReportErrString(Loc(Up_SiteMemLeaks), U_SevWarning, text.c_str());
}

} // namespace

/* ---- birth and death -------------------------------------------------------------------------- */

ErrCode Up_BirthTrackedMemory(void)
{
	// A second birth without a death in between is refused.
	if (gTable)
		return VT_ErrBirth;
	// Both blocks are zero-filled. If either allocation fails, both are disposed and the table
	// stays absent.
	gTable = U_AllocateHandleClearQuiet(sizeof(HogTable), 0);
	Handle entries = U_AllocateHandleClearQuiet(kCapacityStep * sizeof(HogEntry), 0);
	if (!gTable || !entries) {
		DisposeHandle(entries);
		DisposeHandle(gTable);
		gTable = nullptr;
		return VT_ErrOutOfMemory;
	}
	*Table() = HogTable{kTableMagic, 0, kCapacityStep, entries};
	return VT_ErrNone;
}

ErrCode Up_DeathTrackedMemory(void)
{
	// Leaks are reported only when reporting is on and the table is intact, but the table is freed
	// either way.
	if (gReportingOn && gTable && *gTable && Table()->magic == kTableMagic)
		ReportLeaks();
	FreeTable();
	gReportingOn = false;
	return VT_ErrNone;
}

/* ---- hogs ------------------------------------------------------------------------------------- */

ErrCode U_RegisterHog(const char *name, U_HogID *hog)
{
	// hog is zeroed only after both pointers are known to be non-null, so it reads 0 after any
	// later failure.
	if (!name || !hog)
		return Up_ReportBadParam(Up_SiteHogTable, "U_RegisterHog");
	*hog = 0;
	if (ErrCode err = CheckTable(Up_SiteHogTable))
		return err;
	const LocCode loc = Loc(Up_SiteHogTable);
	const size_t nameSize = std::strlen(name) + 1;
	// The name gets its own handle before the table grows, and that handle is disposed if growing
	// fails.
	Handle nameH = U_AllocateHandle(loc, U_GetMessage(Up_MsgTrackedName), (uint32_t)nameSize, 0);
	if (!nameH)
		return VT_ErrOutOfMemory;
	std::memcpy(*nameH, name, nameSize);
	if (Table()->count >= Table()->capacity) {
		const int32_t capacity = Table()->capacity + kCapacityStep;
		Handle entries = Table()->entries;
		// capacity is raised only after the resize succeeds, so a failure leaves the table as it
		// was.
		const ErrCode err = U_ResizeHandle(loc, (uint32_t)(capacity * sizeof(HogEntry)), 0,
		                                   U_GetMessage(Up_MsgTrackedTable), &entries);
		if (err != VT_ErrNone) {
			DisposeHandle(nameH);
			return err;
		}
		Table()->capacity = capacity;
	}
	// The new index is the old count; the identifier returned is that index XORed with the key.
	const int32_t index = Table()->count++;
	Entries()[index] = HogEntry{0, 0, nameH};
	*hog = (U_HogID)((uint32_t)index ^ kHogIdKey);
	return VT_ErrNone;
}

ErrCode U_GetHogStats(U_HogID hog, int32_t *handleCount, uint64_t *bytes)
{
	// Both outputs are zeroed before the table and identifier checks, so those failures leave zero
	// stats.
	if (!handleCount || !bytes)
		return Up_ReportBadParam(Up_SiteHogStats, "U_GetHogStats");
	*handleCount = 0;
	*bytes = 0;
	if (ErrCode err = CheckTable(Up_SiteHogStats))
		return err;
	int32_t index = 0;
	if (ErrCode err = DecodeHog(hog, Loc(Up_SiteHogStats), &index))
		return err;
	*handleCount = Entries()[index].handleCount;
	*bytes = Entries()[index].bytes;
	return VT_ErrNone;
}

ErrCode U_SetHogReportingOn(int32_t on)
{
	gReportingOn = on != 0;
	return VT_ErrNone;
}

/* ---- hog handles ------------------------------------------------------------------------------ */

ErrCode U_NewHogHandle(U_HogID hog, LocCode loc, const char *name, uint32_t sizeLow,
                       uint32_t sizeHigh, int32_t flags, Handle *out)
{
	if (!out)
		return Up_ReportBadParam(Up_SiteHogHandle, "U_NewHogHandle");
	*out = nullptr;
	if (ErrCode err = CheckTable(Up_SiteHogHandle))
		return err;
	int32_t index = 0;
	// A bad identifier is reported at the caller's loc, not at U's own site.
	if (ErrCode err = DecodeHog(hog, loc, &index))
		return err;
	const uint64_t size = Up_JoinSize(sizeLow, sizeHigh);
	Handle h = AllocateHogBlock(loc, name, size, flags);
	if (!h)
		return VT_ErrOutOfMemory;
	*Prefix(h) = HogPrefix{0, index};
	HogEntry &entry = Entries()[index];
	++entry.handleCount;
	entry.bytes += (uint32_t)size;
	*out = h;
	return VT_ErrNone;
}

ErrCode U_FreeHogHandle(Handle h)
{
	if (ErrCode err = CheckHogHandle(h, Up_SiteHogHandle, "U_FreeHogHandle"))
		return err;
	// The counters are adjusted while the block is still live, so its size can still be read. The
	// result is whatever MemError reports for the dispose.
	HogEntry &entry = Entries()[Prefix(h)->index];
	--entry.handleCount;
	entry.bytes -= (uint32_t)ClientSize(h);
	DisposeHandle(h);
	return MemError();
}

ErrCode U_LockHogHandle(Handle h, void **data)
{
	if (!data)
		return Up_ReportBadParam(Up_SiteHogHandle, "U_LockHogHandle");
	*data = nullptr;
	if (ErrCode err = CheckHogHandle(h, Up_SiteHogHandle, "U_LockHogHandle"))
		return err;
	HogPrefix *prefix = Prefix(h);
	// Locks nest. Only the first hog lock calls HLock, and a negative count is reset to 0 before
	// it. The pointer returned skips the prefix.
	if (prefix->lockCount < 1) {
		HLock(h);
		prefix->lockCount = 0;
	}
	++prefix->lockCount;
	*data = *h + kPrefixSize;
	return VT_ErrNone;
}

ErrCode U_UnlockHogHandle(Handle h)
{
	if (ErrCode err = CheckHogHandle(h, Up_SiteHogHandle, "U_UnlockHogHandle"))
		return err;
	HogPrefix *prefix = Prefix(h);
	/* Only the unlock that ends the hog's own locking releases the block's lock: an extra unlock
	 * must not take away a lock someone else holds with HLock. */
	if (prefix->lockCount == 1)
		HUnlock(h);
	// The count stops at 0, so extra unlocks cannot drive it negative.
	if (--prefix->lockCount <= 0)
		prefix->lockCount = 0;
	return VT_ErrNone;
}

ErrCode U_GetHogHandleSize(Handle h, uint64_t *size)
{
	if (!size)
		return Up_ReportBadParam(Up_SiteHogHandle, "U_GetHogHandleSize");
	*size = 0;
	if (ErrCode err = CheckHogHandle(h, Up_SiteHogHandle, "U_GetHogHandleSize"))
		return err;
	*size = ClientSize(h);
	return VT_ErrNone;
}

ErrCode U_ResizeHogHandle(Handle h, uint64_t newSize, LocCode loc, const char *name)
{
	if (ErrCode err = CheckHogHandle(h, Up_SiteHogHandle, "U_ResizeHogHandle"))
		return err;
	// A hog handle that is locked cannot be resized. This is reported at the caller's loc with
	// VT_ErrGeneric.
	if (Prefix(h)->lockCount > 0) {
		Up_ReportErrString(loc, U_SevError, U_GetMessage(Up_MsgResizeLocked));
		return VT_ErrGeneric;
	}
	const uint64_t oldSize = ClientSize(h);
	uint32_t low, high;
	PrefixedSize(newSize, &low, &high);
	Handle resized = h;
	if (ErrCode err = U_ResizeHandle(loc, low, high, name, &resized))
		return err;
	HogEntry &entry = Entries()[Prefix(h)->index];
	// The difference is taken in unsigned 32 bits. Example: shrinking from 100 to 40 adds 2^32-60,
	// which wraps to a subtraction of 60.
	entry.bytes += (uint32_t)newSize - (uint32_t)oldSize;
	return VT_ErrNone;
}

ErrCode U_NewHandleFromHogHandle(Handle hogHandle, Handle *out)
{
	if (!out)
		return Up_ReportBadParam(Up_SiteHogConversion, "U_NewHandleFromHogHandle");
	*out = nullptr;
	if (ErrCode err = CheckHogHandle(hogHandle, Up_SiteHogConversion, "U_NewHandleFromHogHandle"))
		return err;
	const uint64_t size = ClientSize(hogHandle);
	// The new plain handle has no prefix and receives only the client bytes, truncated to 32 bits
	// of size.
	Handle h = U_AllocateHandle(Loc(Up_SiteHogConversion), "conversion handle", (uint32_t)size, 0);
	if (!h)
		return VT_ErrOutOfMemory;
	BlockMove(*hogHandle + kPrefixSize, *h, (Size)size);
	*out = h;
	return VT_ErrNone;
}

ErrCode U_NewHogHandleFromHandle(U_HogID hog, Handle h, Handle *out)
{
	if (!out)
		return Up_ReportBadParam(Up_SiteHogConversion, "U_NewHogHandleFromHandle");
	*out = nullptr;
	if (ErrCode err = Up_CheckLiveHandle(h, Up_SiteHogConversion, "U_NewHogHandleFromHandle",
	                                     U_GetMessage(Up_MsgInvalidBlock)))
		return err;
	const uint64_t size = (uint64_t)GetHandleSize(h);
	Handle hogHandle = nullptr;
	// The new hog handle's client area receives the whole of h; h itself is left unchanged.
	if (ErrCode err = U_NewHogHandle(hog, Loc(Up_SiteHogConversion), "conversion handle",
	                                 (uint32_t)size, (uint32_t)(size >> 32), 0, &hogHandle))
		return err;
	BlockMove(*h, *hogHandle + kPrefixSize, (Size)size);
	*out = hogHandle;
	return VT_ErrNone;
}
