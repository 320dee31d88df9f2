/*
 * STR_Ball.cpp -- balls of strings: the string tables of plug-ins, read from their 'LStr'
 * resources and overridable by a resource named after the plug-in.
 */
#include <cstdio>
#include <cstring>

#include "EMUL.h"
#include "STR.h"
#include "STR/indep/STRp_Table.h"
#include "U.h"
#include "U/indep/Up_Format.h"

/* The ball's header; its pointer array follows it, then (with copies) the strings. */
struct STR_BallRec {
	Ptr overrideBlock;        /* the override resource's strings, or null */
	// A handle holding one flag byte per entry, set for entries that have a private copy; it stays
	// null until the first copy is made.
	Handle replacedFlags;
	int32_t count;
	// Points into the ball's own block, just after this header, so entries can be changed without
	// copying the array.
	const char **strings;
	Handle sourceResource;    /* the plug-in's resource, locked, when the strings point into it */
	// Kept for the resource writer called when the ball is disposed.
	int32_t resourceId;
	char name[32];            /* "plugin <name>": the override's resource name */
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(STR_BallRec) == 56, "ball header");
#endif

namespace {

const LocCode kBallLoc = VT_LOC(VT_PkgSTR, STRp_SiteBall);

STR_WriteResourceFunc gSterlingWrite = nullptr;
void *gSterlingRefcon = nullptr;

enum { kMsgUnableToLoadResource = 8 };

// A ball has no separately owned array and no replaced count, so those slots are null and edits go
// straight into the array inside the ball's block.
STRp_Entries EntriesOf(STR_BallRec &ball)
{
	return {ball.count, &ball.strings, nullptr, &ball.replacedFlags, nullptr};
}

void FormatLookupName(const char *name, char out[32])
{
	char full[U_BUFFER_SIZE];
	if (name && *name)
		std::snprintf(full, sizeof full, "plugin %s", name);
	else
		std::snprintf(full, sizeof full, "%s", "plugin w/ untitled LStr");
	// Cut to 31 characters so the name and its terminator fit the 32-byte field; e.g. "Foo" gives
	// "plugin Foo", and a null or empty name gives the fixed untitled name.
	U_TruncateString(31, full);
	std::memcpy(out, full, std::strlen(full) + 1);
}

/* The override resource, detached; null when there is none or it could not be detached. */
Handle TakeOverride(const char *lookupName)
{
	Handle resource = GetNamedResource(STR_LSTR_TYPE, lookupName);
	if (!resource)
		return nullptr;
	// Detaching separates the handle from its resource file, so it can be read and then disposed
	// with DisposeHandle.
	DetachResource(resource);
	if (OSErr err = ResError()) {
		Up_ReportSyserrString(VT_LOC(VT_PkgSTR, STRp_SiteDetach), U_SevWarning, err,
		                      STRp_Text(STRp_MsgDetaching));
		ReleaseResource(resource);
		return nullptr;
	}
	return resource;
}

Handle FindSource(int16_t resourceSource, int16_t id)
{
	// Source 0 searches the whole open resource chain; any other value looks only in that file,
	// and the current resource file is restored afterwards.
	if (resourceSource == 0)
		return GetResource(STR_LSTR_TYPE, id);
	const int16_t current = CurResFile();
	UseResFile(resourceSource);
	Handle resource = Get1Resource(STR_LSTR_TYPE, id);
	UseResFile(current);
	return resource;
}

void FreeBall(STR_BallRec *ball)
{
	// Private entry copies and the flag handle are freed before the block that holds the pointer
	// array.
	STRp_FreeEntries(EntriesOf(*ball));
	if (ball->overrideBlock)
		U_FreePtr(ball->overrideBlock);
	/* The file may have been closed (and its resources freed) already. */
	if (ball->sourceResource && EMUL_IsValidHandle(ball->sourceResource))
		HUnlock(ball->sourceResource);
	// The header, the pointer array and any copied strings share this one block.
	U_FreePtr(reinterpret_cast<Ptr>(ball));
}

} // namespace

ErrCode STR_NewBall(int16_t resourceSource, int32_t resourceId, const char *name, int32_t keepCopies,
                    STR_Ball *ballOut)
{
	if (ballOut)
		*ballOut = nullptr;
	// The range check makes the later cast to a 16-bit resource id lossless.
	if (!ballOut || resourceId < INT16_MIN || resourceId > INT16_MAX)
		return STRp_ReportBadParam(STRp_SiteBall, "STR_NewBall");

	char lookupName[32];
	FormatLookupName(name, lookupName);
	// An override named after the plug-in takes precedence; the plug-in's own resource is loaded
	// only when there is none.
	Handle override = TakeOverride(lookupName);
	Handle source = nullptr;
	if (!override) {
		source = FindSource(resourceSource, (int16_t)resourceId);
		if (!source) {
			char text[U_BUFFER_SIZE];
			std::snprintf(text, sizeof text, Up_MessageFormat(kMsgUnableToLoadResource, {"ld"}),
			              (long)resourceId);
			const OSErr err = ResError();
			// When ResError gives no code, resNotFound is reported in its place, so the report
			// always carries a nonzero system error.
			return Up_ReportSyserrString(kBallLoc, U_SevError, err ? err : resNotFound, text);
		}
	}

	Handle strings = override ? override : source;
	// Both kinds of resource share the layout STRp_ParseLStr reads, a 2-byte count and then the
	// packed strings, hence the + 2 offsets below.
	const STRp_LStrContents contents = STRp_ParseLStr(*strings, (size_t)GetHandleSize(strings));
	// Copies are made only from the plug-in's resource; override strings always get a block of
	// their own.
	const bool copies = !override && keepCopies;
	const size_t arrayBytes = (size_t)contents.count * sizeof(const char *);
	// Example: 3 strings of 12 packed bytes with copies take the header, 3 pointers and 12 bytes,
	// all in one block.
	const size_t bytes = sizeof(STR_BallRec) + arrayBytes + (copies ? contents.stringBytes : 0);
	Ptr block = U_AllocatePtrClear(kBallLoc, STRp_Text(STRp_MsgBall), (uint32_t)bytes, 0);
	Ptr overrideBlock = nullptr;
	if (block && override) {
		// At least one byte is requested even when the override held no strings.
		const size_t blockBytes = contents.stringBytes > 0 ? contents.stringBytes : 1;
		overrideBlock = U_AllocatePtr(kBallLoc, STRp_Text(STRp_MsgStringTable),
		                              (uint32_t)blockBytes, 0);
	}
	// The detached override is disposed here on failure, since no ball will take it.
	if (!block || (override && !overrideBlock)) {
		if (block)
			U_FreePtr(block);
		if (override)
			DisposeHandle(override);
		return VT_ErrOutOfMemory;
	}

	STR_BallRec *ball = reinterpret_cast<STR_BallRec *>(block);
	ball->count = contents.count;
	ball->strings = reinterpret_cast<const char **>(block + sizeof(STR_BallRec));
	ball->resourceId = resourceId;
	std::memcpy(ball->name, lookupName, sizeof ball->name);
	const char *packed;
	if (override) {
		std::memcpy(overrideBlock, *override + 2, contents.stringBytes);
		DisposeHandle(override);
		ball->overrideBlock = overrideBlock;
		packed = overrideBlock;
	} else if (copies) {
		char *copy = block + sizeof(STR_BallRec) + arrayBytes;
		std::memcpy(copy, *source + 2, contents.stringBytes);
		packed = copy;
	} else {
		// Without copies the strings point into the resource, which stays locked until FreeBall
		// unlocks it.
		HLock(source);
		ball->sourceResource = source;
		packed = *source + 2;
	}
	// Only the first count strings get pointers; STRp_ParseLStr stopped counting at the first
	// string with no terminator.
	STRp_PointAtPacked(packed, ball->count, ball->strings);

	// A failure here frees everything already attached to the ball, including any private copies
	// made so far.
	if (ErrCode err = STRp_ApplyReplacementTag(EntriesOf(*ball))) {
		FreeBall(ball);
		return err;
	}
	*ballOut = ball;
	return VT_ErrNone;
}

const char *STR_BallStringLookup(STR_Ball ball, int32_t index)
{
	// Never null: a null ball, an index outside 0..count-1 or a null entry all give an empty
	// string.
	if (!ball || index < 0 || index >= ball->count)
		return "";
	const char *entry = ball->strings[index];
	return entry ? entry : "";
}

ErrCode STR_BallStringCount(STR_Ball ball, int32_t *count)
{
	if (count)
		*count = 0;
	if (!ball || !count)
		return STRp_ReportBadParam(STRp_SiteBall, "STR_BallStringCount");
	*count = ball->count;
	return VT_ErrNone;
}

ErrCode STR_SetSterlingGeneration(STR_WriteResourceFunc writeFn, void *refcon)
{
	gSterlingWrite = writeFn;
	// The refcon is dropped when generation is turned off, so no stale value is kept.
	gSterlingRefcon = writeFn ? refcon : nullptr;
	return VT_ErrNone;
}

ErrCode STR_DisposeBall(STR_Ball ball)
{
	if (!ball)
		return VT_ErrNone;
	ErrCode result = VT_ErrNone;
	// With a writer installed, the entries are written out first under the ball's resource id and
	// lookup name; the ball is freed even if that write fails, and the write's result is returned.
	if (gSterlingWrite)
		result = STRp_WriteEntries(EntriesOf(*ball), ball->resourceId, ball->name, gSterlingWrite,
		                           gSterlingRefcon);
	FreeBall(ball);
	return result;
}
