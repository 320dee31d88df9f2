/*
 * Adds, removes, purges and updates stuffs, the cached items in a bag's slot list. Freed slots
 * form a chain through their checkouts field, headed by the bag's freeSlot, and new stuffs reuse
 * them before the list grows. A new stuff enters the importance directory at once, and a removed
 * one leaves every directory before its slot is freed. A purge asks the stuff's purge callback
 * first, then uses StillThere to confirm the slot still holds the same stuff before acting on the
 * answer.
 */
#include "MC/indep/MCp.h"

#include <cstring>

#include "U.h"

namespace {

// Any other bit passed to MC_AddStuff is a bad parameter.
constexpr uint32_t kCallerFlags = MC_StuffPinned | MC_StuffSpillable;

/* Links a slot into the bag's free chain. */
void FreeSlot(MC_BagH bag, int32_t index)
{
	MC_Stuff &stuff = MCp_Stuff(bag, index);
	// The record is cleared and checkouts becomes the chain link: with freeSlot 7, freeing slot 3
	// sets slot 3's link to 7 and freeSlot to 3.
	stuff = MC_Stuff{};
	stuff.flags = MC_StuffFree;
	stuff.checkouts = (**bag).freeSlot;
	(**bag).freeSlot = (uint32_t)index;
}

/* A slot for a new stuff: the first free one, else a new one at the end. */
ErrCode TakeSlot(MC_BagH bag, int32_t *index)
{
	const uint32_t head = (**bag).freeSlot;
	if (head != MC_NO_SLOT) {
		*index = (int32_t)head;
		(**bag).freeSlot = MCp_Stuff(bag, *index).checkouts;
		return VT_ErrNone;
	}
	LIST_Handle stuffs = (**bag).stuffs;
	if (ErrCode err = LIST_Insert(nullptr, -1, stuffs))
		return err;
	*index = MCp_EntryCount(stuffs) - 1;
	return VT_ErrNone;
}

/* Whether the slot still holds the stuff recorded in before (callbacks may have deleted it). */
bool StillThere(MC_BagH bag, int32_t index, const MC_Stuff &before)
{
	if (index >= MCp_SlotTotal(bag))
		return false;
	const MC_Stuff &now = MCp_Stuff(bag, index);
	// createdAt tells apart a new stuff with the same key that took over a freed slot, since each
	// add stamps a new transaction count.
	return !(now.flags & MC_StuffFree) && now.createdAt == before.createdAt &&
	       std::memcmp(&now.key, &before.key, sizeof now.key) == 0;
}

} // namespace

bool MCp_IsPurgeable(const MC_Stuff &stuff)
{
	// A spilled stuff already has a disk file and is left alone.
	return !(stuff.flags & MC_StuffPinned) && stuff.outstanding == 0 && stuff.diskFile == nullptr;
}

ErrCode MCp_DisposeDiskFile(FILE_Spec file)
{
	const ErrCode deleted = FILE_Delete(file);
	const ErrCode disposed = FILE_Dispose(file);
	// Both steps run; a delete failure is reported ahead of a dispose failure.
	return deleted ? deleted : disposed;
}

ErrCode MCp_RemoveStuff(MC_BagH bag, int32_t index, bool callDispose)
{
	// Copied first because FreeSlot clears the record; the dispose callback gets this copy while
	// the slot is already free.
	const MC_Stuff copy = MCp_Stuff(bag, index);
	MCp_TakeOutOfDirs(bag, index, nullptr);
	FreeSlot(bag, index);
	--(**bag).slotCount;
	ErrCode result = VT_ErrNone;
	if (callDispose && copy.purge) {
		FILE_Spec unexpected = nullptr;
		int32_t answer = 0;
		result = copy.purge(copy.purgeRefcon, bag, index, &copy, MC_PurgeDispose, &unexpected,
		                    &answer);
		// A file handed back in dispose mode is deleted; its result is not reported.
		if (unexpected)
			MCp_DisposeDiskFile(unexpected);
	}
	if (copy.diskFile) {
		const ErrCode err = MCp_DisposeDiskFile(copy.diskFile);
		// The file's failure is reported only when the callback succeeded.
		if (result == VT_ErrNone)
			result = err;
	}
	return result;
}

ErrCode MCp_PurgeStuff(MC_BagH bag, int32_t index, bool *purged)
{
	if (purged)
		*purged = false;
	const MC_Stuff copy = MCp_Stuff(bag, index);
	// With no callback the stuff is deleted; with one, the answer starts at zero and only the bits
	// it sets count.
	int32_t answer = MC_PurgeDelete;
	FILE_Spec file = nullptr;
	if (copy.purge) {
		answer = 0;
		if (ErrCode err = copy.purge(copy.purgeRefcon, bag, index, &copy, MC_PurgeMayKeep, &file,
		                             &answer)) {
			// On a callback failure the stuff stays and any returned file is deleted.
			if (file)
				MCp_DisposeDiskFile(file);
			return err;
		}
	}
	const bool there = StillThere(bag, index, copy);
	// The stuff is checked out again here because the callback may have checked it out.
	if (there && (answer & MC_PurgeDelete) && MCp_Stuff(bag, index).outstanding == 0) {
		if (purged)
			*purged = true;
		MCp_RemoveStuff(bag, index, false);
	} else if (there && (answer & MC_PurgeSpilled) && file &&
	           (copy.flags & MC_StuffSpillable) && MCp_IsPurgeable(MCp_Stuff(bag, index))) {
		if (purged)
			*purged = true;
		// The spill file now belongs to the stuff and is deleted when it is removed; in every
		// other case a returned file is deleted.
		MCp_Stuff(bag, index).diskFile = file;
		++(**bag).spills;
		return VT_ErrNone;
	}
	if (file)
		return MCp_DisposeDiskFile(file);
	return VT_ErrNone;
}

ErrCode MC_AddStuff(MC_BagH bag, uint32_t flags, const MC_Key *key, uint32_t cost,
                    MC_PurgeFunc purge, void *purgeRefcon, void *spillWord, MC_ReloadFunc reload,
                    void *reloadRefcon, int32_t *index)
{
	MCp_Nest nest;
	// The output is set before any check, so a failure leaves MC_NO_STUFF there.
	if (index)
		*index = MC_NO_STUFF;
	if (index == nullptr || key == nullptr || (flags & ~kCallerFlags))
		return MCp_BadParam(MCp_SiteAddStuff);
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteAddStuff))
		return err;
	if ((flags & MC_StuffSpillable) && (spillWord == nullptr || reload == nullptr)) {
		U_ReportFailedVerification(VT_LOC(VT_PkgMC, MCp_SiteAddStuff), __LINE__, nullptr,
		                           MCp_Str(MCp_StrSpillNeeds));
		return VT_ErrBadParam;
	}
	MCp_Busy busy(bag);
	int32_t slot = MC_NO_STUFF;
	if (ErrCode err = TakeSlot(bag, &slot))
		return err;
	// The counter is advanced here, not through MCp_NextTransaction, so a failed insert can take
	// it back.
	const uint32_t now = MCp_G.transactions + 1;
	MC_Stuff &stuff = MCp_Stuff(bag, slot);
	stuff = MC_Stuff{};
	stuff.key = *key;
	stuff.flags = flags;
	stuff.createdAt = now;
	stuff.lastUsedAt = now;
	stuff.cost = cost;
	stuff.purgeRefcon = purgeRefcon;
	stuff.purge = purge;
	stuff.reloadRefcon = reloadRefcon;
	stuff.spillWord = spillWord;
	stuff.reload = reload;
	++(**bag).slotCount;
	/* The importance order reads the new count, so the stuff's age is 0 and not negative. */
	MCp_G.transactions = now;
	if (ErrCode err = MCp_InsertSorted((**bag).importanceDir, slot)) {
		// Undoes the counter, the slot and the count, leaving the bag as before.
		MCp_G.transactions = now - 1;
		FreeSlot(bag, slot);
		--(**bag).slotCount;
		return err;
	}
	*index = slot;
	return VT_ErrNone;
}

ErrCode MC_DeleteStuffByID(MC_BagH bag, int32_t index)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteDeleteStuff))
		return err;
	if (ErrCode err = MCp_CheckIndex(bag, index, MCp_SiteDeleteStuff))
		return err;
	// A checked-out stuff stays; MCp_RemoveStuff itself does not test this.
	if (MCp_Stuff(bag, index).outstanding > 0)
		return MCp_ReportText(MCp_SiteDeleteStuff, MC_ErrCheckedOut, MCp_StrDisposeCheckedOut);
	MCp_Busy busy(bag);
	return MCp_RemoveStuff(bag, index, true);
}

ErrCode MC_UpdateStuffInfo(MC_BagH bag, int32_t index, uint32_t cost, MC_PurgeFunc purge,
                           void *purgeRefcon)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteUpdateStuff))
		return err;
	if (ErrCode err = MCp_CheckIndex(bag, index, MCp_SiteUpdateStuff))
		return err;
	MC_Stuff &stuff = MCp_Stuff(bag, index);
	// Only a cost change marks the importance order stale; a null purge keeps the current
	// callback, so this call cannot clear it.
	if (cost != MC_NO_CHANGE) {
		stuff.cost = cost;
		(**bag).importanceStale = 1;
	}
	if (purge) {
		stuff.purge = purge;
		stuff.purgeRefcon = purgeRefcon;
	}
	return VT_ErrNone;
}

ErrCode MC_SetStuffPinned(MC_BagH bag, int32_t index, int32_t pinned)
{
	MCp_Nest nest;
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteUpdateStuff))
		return err;
	if (ErrCode err = MCp_CheckIndex(bag, index, MCp_SiteUpdateStuff))
		return err;
	MC_Stuff &stuff = MCp_Stuff(bag, index);
	if (pinned)
		stuff.flags |= MC_StuffPinned;
	else
		stuff.flags &= ~(uint32_t)MC_StuffPinned;
	(**bag).importanceStale = 1;
	return VT_ErrNone;
}

ErrCode MC_GetStuffInfo(MC_BagH bag, int32_t index, MC_Stuff *stuff)
{
	MCp_Nest nest;
	if (stuff == nullptr)
		return MCp_BadParam(MCp_SiteStuffInfo);
	*stuff = MC_Stuff{};
	if (ErrCode err = MCp_CheckBag(bag, MCp_SiteStuffInfo))
		return err;
	if (ErrCode err = MCp_CheckIndex(bag, index, MCp_SiteStuffInfo))
		return err;
	*stuff = MCp_Stuff(bag, index);
	return VT_ErrNone;
}

ErrCode MC_CalcImportance(const MC_Stuff *stuff, double *importance)
{
	MCp_Nest nest;
	if (stuff == nullptr || importance == nullptr)
		return MCp_BadParam(MCp_SiteImportance);
	*importance = 0;
	if (ErrCode err = MCp_CheckGlobals(MCp_SiteImportance))
		return err;
	*importance = MCp_Importance(*stuff, MCp_G.transactions);
	return VT_ErrNone;
}
