/*
 * BEE_Scrap.cpp -- scraps (the clipboard records), the clipboard slots and the undoable command
 * that replaces a slot's scrap, copying keys to a scrap, and the public flavours a scrap offers.
 */
#include "BEE/indep/BEEp_LayerCmd.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "EMUL.h"

namespace {

// The clipboard slots; null means the slot is empty, and every scrap in a slot is also in gHeld.
BEE_ScrapH gSlots[BEE_SCRAP_SLOTS] = {};
/* Scraps the library holds (in a slot or in an undo entry): callers may not dispose of them. */
std::set<BEE_ScrapH> gHeld;

ErrCode BadScrap(const char *operation)
{
	return BEEp_BadParam(BEEp_SiteScrap, operation);
}

bool IsScrap(BEE_ScrapH scrap)
{
	// The handle's size must match a scrap exactly and its kind must be in range; null and foreign
	// handles are both rejected.
	if (!scrap || GetHandleSize(reinterpret_cast<Handle>(scrap)) != (Size)sizeof(BEE_Scrap))
		return false;
	const int16_t kind = (**scrap).kind;
	return kind >= BEE_ScrapEmpty && kind <= BEE_ScrapKeyframes;
}

ErrCode NewStreamList(LIST_Handle *list)
{
	return LIST_New(0, (int32_t)sizeof(BEE_ScrapStream), 8, 0, list);
}

// A scrap whose list was never made has no streams.
int32_t StreamCount(BEE_ScrapH scrap)
{
	const LIST_Handle list = (**scrap).items;
	return list ? (**list).numItems : 0;
}

BEE_ScrapStream StreamAt(BEE_ScrapH scrap, int32_t index)
{
	// Returns a copy of the entry, zeroed before the read.
	BEE_ScrapStream s = {};
	LIST_GetItem((**scrap).items, index, &s);
	return s;
}

// Frees what the scrap owns: the duplicated streams of a keyframe scrap, or its layers through
// BEEp_DisposeScrapLayers, then the list and the handle. It does not touch gHeld, so callers erase
// the scrap there themselves.
void Dispose(BEE_ScrapH scrap)
{
	if (!scrap)
		return;
	if ((**scrap).kind == BEE_ScrapKeyframes && (**scrap).items) {
		for (int32_t i = 0; i < StreamCount(scrap); ++i)
			TDB_DisposeStream(StreamAt(scrap, i).stream);
	}
	if ((**scrap).kind == BEE_ScrapLayers && (**scrap).items)
		BEEp_DisposeScrapLayers((**scrap).items);
	if ((**scrap).items)
		LIST_Dispose((**scrap).items, nullptr);
	U_FreeHandle(reinterpret_cast<Handle>(scrap));
}

/* The scrap a slot held before a change. */
class SlotPart : public BEEp_UndoPart {
public:
	SlotPart(int32_t slot, BEE_ScrapH scrap) : slot_(slot), scrap_(scrap) {}
	// When the undo entry is dropped, the scrap it still holds is released from gHeld and
	// disposed.
	~SlotPart() override
	{
		if (scrap_) {
			gHeld.erase(scrap_);
			Dispose(scrap_);
		}
	}
	// Undo and redo are the same exchange: the first swap puts the new scrap in the slot and
	// leaves the previous one here, and the next swap reverses that.
	ErrCode Swap() override
	{
		std::swap(gSlots[slot_], scrap_);
		return VT_ErrNone;
	}
	bool Keeps(const void *, int32_t) const override { return false; }

private:
	int32_t slot_;
	BEE_ScrapH scrap_;
};

bool IsMaskShape(int32_t type)
{
	// Mask stream types come in groups of four; only the first of each group counts. For example
	// FIRST_MASK + 4 is a shape, FIRST_MASK + 1 is not.
	return type >= BEE_STREAM_TYPE_FIRST_MASK && type < BEE_STREAM_TYPE_FIRST_EFFECT &&
	       (type - BEE_STREAM_TYPE_FIRST_MASK) % 4 == 0;
}

/* Keeps only the selected keys of a copied keyed stream. */
ErrCode KeepSelected(TDB_StreamHandle copy, const int32_t *indices, int32_t count, bool *empty)
{
	int32_t keys = 0;
	if (ErrCode err = TDB_GetNumKeys(copy, &keys))
		return err;
	// Null indices keep every key.
	if (indices) {
		std::vector<bool> keep((size_t)keys, false);
		for (int32_t i = 0; i < count; ++i) {
			// Any index outside the stream's keys fails the whole copy; duplicate indices simply
			// mark the same key twice.
			if (indices[i] < 0 || indices[i] >= keys)
				return BadScrap("BEE_CopyKeysToNewScrap");
			keep[(size_t)indices[i]] = true;
		}
		// Keys are removed from the last one back, so removing one does not shift the indices of
		// keys still to be checked.
		for (int32_t k = keys - 1; k >= 0; --k)
			if (!keep[(size_t)k])
				if (ErrCode err = TDB_RemoveKey(copy, k))
					return err;
		TDB_GetNumKeys(copy, &keys);
	}
	*empty = keys == 0;
	return VT_ErrNone;
}

/* Appends a copy of one source to the scrap's list (nothing when no key is selected). */
ErrCode CopySource(BEE_ScrapH scrap, const BEE_ScrapSource &source)
{
	// A negative count, or a positive count with no indices, is rejected; a count of 0 with null
	// indices keeps every key.
	if (source.keyCount < 0 || (source.keyCount > 0 && !source.keyIndices))
		return BadScrap("BEE_CopyKeysToNewScrap");
	BEE_ScrapStream entry = source.info;
	// Forces a terminator into each fixed-size text field, so copied names are always terminated,
	// truncated if needed.
	entry.name[BEE_NAME_SIZE - 1] = 0;
	entry.effectName[BEE_NAME_SIZE - 1] = 0;
	entry.unit[sizeof entry.unit - 1] = 0;
	for (char *label : entry.labels)
		label[sizeof entry.labels[0] - 1] = 0;
	if (ErrCode err = TDB_DuplicateStream(source.info.stream, &entry.stream))
		return err;
	bool empty = false;
	ErrCode err = VT_ErrNone;
	// Constant streams are kept whole; key selection applies only to keyed streams.
	if (!((**entry.stream).flags & TDB_StreamConstant))
		err = KeepSelected(entry.stream, source.keyIndices, source.keyCount, &empty);
	if (!err && !empty)
		err = LIST_Insert(&entry, -1, (**scrap).items);
	// The duplicate is disposed on failure or when no key remains, so only streams in the list
	// stay allocated.
	if (err || empty)
		TDB_DisposeStream(entry.stream);
	return err;
}

} // namespace

void BEEp_DisposeScrapSlots(void)
{
	// Scraps still held by undo entries are not affected; only slot contents are released and
	// freed.
	for (BEE_ScrapH &slot : gSlots) {
		gHeld.erase(slot);
		Dispose(slot);
		slot = nullptr;
	}
}

ErrCode BEE_NewScrap(BEE_ScrapH *scrap)
{
	if (!scrap)
		return BadScrap("BEE_NewScrap");
	*scrap = reinterpret_cast<BEE_ScrapH>(U_AllocateHandleClear(
		BEEp_Loc(BEEp_SiteScrapAlloc), BEEp_Str(BEEp_StrAllocScrap), sizeof(BEE_Scrap), 0));
	return *scrap ? VT_ErrNone : (ErrCode)VT_ErrOutOfMemory;
}

ErrCode BEE_DisposeScrap(BEE_ScrapH scrap)
{
	if (!scrap)
		return VT_ErrNone;
	// Scraps in a slot or an undo entry belong to the library and are refused here, as are handles
	// that are not scraps.
	if (!IsScrap(scrap) || gHeld.count(scrap))
		return BadScrap("BEE_DisposeScrap");
	Dispose(scrap);
	return VT_ErrNone;
}

ErrCode BEE_QueryScrap(int32_t slot, BEE_ScrapH *scrap)
{
	if (scrap)
		*scrap = nullptr;
	if (!scrap || slot < 0 || slot >= BEE_SCRAP_SLOTS)
		return BadScrap("BEE_QueryScrap");
	*scrap = gSlots[slot];
	return VT_ErrNone;
}

ErrCode BEEp_CmdCopy(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	// Word 2 is the slot and word 3 the scrap; a null scrap empties the slot.
	const intptr_t slot = args->word[2];
	BEE_ScrapH scrap = reinterpret_cast<BEE_ScrapH>(args->word[3]);
	// A scrap that is already held is rejected, so one scrap is never in two slots or undo
	// entries.
	if (slot < 0 || slot >= BEE_SCRAP_SLOTS || (scrap && (!IsScrap(scrap) || gHeld.count(scrap))))
		return BEEp_CmdBadArg(BEE_CmdIdCopy);
	auto part = std::make_unique<SlotPart>((int32_t)slot, scrap);
	if (scrap)
		gHeld.insert(scrap);
	// After this swap the new scrap is in the slot and the part holds the slot's previous scrap,
	// which stays in gHeld until the part is destroyed.
	part->Swap();
	BEEp_RecordFor(merge, record).Add(std::move(part));
	return VT_ErrNone;
}

ErrCode BEE_CmdSetScrap(int32_t slot, BEE_ScrapH scrap)
{
	// Word 2 carries the slot and word 3 the scrap, matching what BEEp_CmdCopy reads.
	BEE_CmdArgs args = {{0, 0, slot, reinterpret_cast<intptr_t>(scrap)}};
	return BEEp_InGroup(BEEp_Str(BEEp_StrUndoClipboardChange), 0,
	                    [&] { return BEE_DoCommand(BEE_CmdIdCopy, &args); });
}

ErrCode BEE_CopyKeysToNewScrap(const BEE_ScrapHeader *header, const BEE_ScrapSource *sources,
                               int32_t count, BEE_ScrapH *scrap)
{
	if (scrap)
		*scrap = nullptr;
	if (!header || !scrap || count < 0 || (count > 0 && !sources))
		return BadScrap("BEE_CopyKeysToNewScrap");
	// The scrap is built privately and handed out only when complete; on any failure it is
	// disposed together with the streams it already has.
	BEE_ScrapH made = nullptr;
	if (ErrCode err = BEE_NewScrap(&made))
		return err;
	(**made).kind = BEE_ScrapKeyframes;
	(**made).header = *header;
	LIST_Handle list = nullptr;
	// If the list cannot be made, items stays null; no source is copied, and Dispose copes with
	// the null list.
	ErrCode err = NewStreamList(&list);
	(**made).items = list;
	for (int32_t i = 0; i < count && !err; ++i)
		err = CopySource(made, sources[i]);
	if (err) {
		Dispose(made);
		return err;
	}
	*scrap = made;
	return VT_ErrNone;
}

ErrCode BEE_ForEachScrapStream(BEE_ScrapH scrap, BEE_ScrapStreamFunc fn, void *refcon)
{
	if (!IsScrap(scrap) || !fn)
		return BadScrap("BEE_ForEachScrapStream");
	// Only keyframe scraps have streams to visit; every other kind succeeds without calling fn.
	if ((**scrap).kind != BEE_ScrapKeyframes)
		return VT_ErrNone;
	for (int32_t i = 0; i < StreamCount(scrap); ++i) {
		const BEE_ScrapStream s = StreamAt(scrap, i);
		// The callback gets a copy of each entry and its index; the first non-zero result stops
		// the walk and is returned.
		if (ErrCode err = fn(refcon, &s, i))
			return err;
	}
	return VT_ErrNone;
}

ErrCode BEE_MakeScrapStreamsConstant(BEE_ScrapH scrap)
{
	if (!IsScrap(scrap))
		return BadScrap("BEE_MakeScrapStreamsConstant");
	if ((**scrap).kind != BEE_ScrapKeyframes)
		return VT_ErrNone;
	for (int32_t i = 0; i < StreamCount(scrap); ++i) {
		TDB_StreamHandle stream = StreamAt(scrap, i).stream;
		if ((**stream).flags & TDB_StreamConstant)
			continue;
		// A buffer of five doubles per dimension receives the first key's value, which becomes the
		// single key of the constant stream.
		std::vector<double> first((size_t)(**stream).dimensions * 5);
		if (ErrCode err = TDB_GetKeyF(stream, 0, first.data(), nullptr, nullptr))
			return err;
		if (ErrCode err = TDB_SetConstant(stream, 1, 0))
			return err;
		if (ErrCode err = TDB_InsertKeyF(stream, nullptr, 0, 1, first.data(), TDB_InterpLinear,
		                                 TDB_InterpLinear))
			return err;
	}
	return VT_ErrNone;
}

ErrCode BEE_QueryScrapPublicFlavors(BEE_ScrapH scrap, uint32_t flavors[BEE_MAX_FLAVORS], int32_t *count)
{
	if (count)
		*count = 0;
	if (!IsScrap(scrap) || !flavors || !count)
		return BadScrap("BEE_QueryScrapPublicFlavors");
	const int16_t kind = (**scrap).kind;
	if (kind == BEE_ScrapEmpty)
		return VT_ErrNone;
	// The path flavour needs a non-empty keyframe scrap in which every stream is a mask shape not
	// made from text; every other kind, layer scraps included, offers text.
	bool shapesOnly = kind == BEE_ScrapKeyframes && StreamCount(scrap) > 0;
	for (int32_t i = 0; shapesOnly && i < StreamCount(scrap); ++i)
		shapesOnly = IsMaskShape(StreamAt(scrap, i).streamType) &&
		             !(StreamAt(scrap, i).flags & BEE_ScrapStreamFromText);
	flavors[0] = shapesOnly ? BEE_FLAVOR_PATH : BEE_FLAVOR_TEXT;
	*count = 1;
	return VT_ErrNone;
}
