/*
 * BEE_CmdMasks.cpp -- the handlers of the mask commands: adding, deleting and reordering masks,
 * and their names, modes, colours and flags (inverted, motion blur, locked).
 *
 * Two undo parts serve them: one keeps a mask's values (name, mode, flags, colour), the other a
 * mask's place in its layer's list, owning the mask while it is out of the list.
 */
#include "BEE/indep/BEEp_LayerCmd.h"

namespace {

// Snapshot of the four mask values ValuesPart restores. The name is kept as all BEE_NAME_SIZE
// bytes, not just up to its terminator.
struct MaskValues {
	char name[BEE_NAME_SIZE];
	uint32_t mode;
	uint32_t flags;
	uint32_t color;
};

MaskValues Capture(BEE_MaskH mask)
{
	const BEE_Mask &m = **mask;
	// Zeroed first so unset bytes of the snapshot are defined.
	MaskValues v = {};
	std::memcpy(v.name, m.name, BEE_NAME_SIZE);
	v.mode = m.mode;
	v.flags = m.flags;
	v.color = m.color;
	return v;
}

// Undo part for a mask's values. Each Swap exchanges the kept snapshot with the mask's present
// values, so the same call serves undo and redo.
class ValuesPart : public BEEp_UndoPart {
public:
	// The snapshot is taken when the part is built, so the part must exist before the change.
	// ChangeMask adds it before calling change.
	ValuesPart(BEE_LayerH layer, BEE_MaskH mask) : layer_(layer), mask_(mask), kept_(Capture(mask)) {}
	ErrCode Swap() override
	{
		// The present values are captured before being overwritten; they become the snapshot the
		// next Swap restores.
		const MaskValues present = Capture(mask_);
		BEE_Mask &m = **mask_;
		std::memcpy(m.name, kept_.name, BEE_NAME_SIZE);
		m.mode = kept_.mode;
		m.flags = kept_.flags;
		m.color = kept_.color;
		kept_ = present;
		BEEp_TouchLayerComp(layer_);
		return VT_ErrNone;
	}
	// Matches on the mask handle alone. A run of changes merged into one entry then keeps only the
	// first snapshot, which holds the values from before the whole run.
	bool Keeps(const void *target, int32_t) const override { return target == mask_; }

private:
	BEE_LayerH layer_;
	BEE_MaskH mask_;
	MaskValues kept_;
};

int32_t MaskCount(BEE_LayerH layer)
{
	// Stays 0 if the count query fails, so a bad layer looks like one without masks.
	int32_t count = 0;
	BEE_GetNumMasks(layer, &count);
	return count;
}

/* The index of mask in the layer's list, -1 when it is not there. */
int32_t MaskIndex(BEE_LayerH layer, BEE_MaskH mask)
{
	// Linear search by handle. Its -1 result is the same value as kOut.
	const int32_t count = MaskCount(layer);
	for (int32_t i = 0; i < count; ++i) {
		BEE_MaskH at = nullptr;
		BEE_GetIndMask(layer, i, &at);
		if (at == mask)
			return i;
	}
	return -1;
}

// Place meaning the mask is out of its layer's list.
constexpr int32_t kOut = -1;

/* A mask's place: an index of its layer's list, or out of it (owned by the part). */
class PlacePart : public BEEp_UndoPart {
public:
	// index is where the next Swap puts the mask. kOut means it takes the mask out.
	PlacePart(BEE_LayerH layer, BEE_MaskH mask, int32_t index) : layer_(layer), mask_(mask), index_(index) {}
	~PlacePart() override
	{
		// Only a mask that the last Swap left out of the list is disposed. A deleted mask is freed
		// with its entry, and so is an added mask whose addition was undone.
		if (owned_)
			BEEp_DisposeMask(mask_);
	}
	ErrCode Swap() override
	{
		// Finds where the mask is now and lifts it out before placing it. Example reorder 2 to 0:
		// present 2, insert at 0, index_ becomes 2, so undo moves it back.
		const int32_t present = MaskIndex(layer_, mask_);
		if (present >= 0) {
			BEE_MaskH removed = nullptr;
			if (ErrCode err = BEEp_RemoveMask(layer_, present, &removed))
				return err;
		}
		if (index_ != kOut) {
			if (ErrCode err = BEEp_InsertMask(layer_, index_, mask_)) {
				// If inserting fails, the mask goes back to where it was so the list is unchanged.
				if (present >= 0)
					BEEp_InsertMask(layer_, present, mask_);
				return err;
			}
		}
		// The place just left becomes the next target. Adding: present -1, inserted at count,
		// index_ kOut; undoing removes it and sets owned_.
		index_ = present >= 0 ? present : kOut;
		owned_ = MaskIndex(layer_, mask_) < 0;
		BEEp_TouchLayerComp(layer_);
		return VT_ErrNone;
	}
	// Never matches, so every placement gets its own part, even within a merged entry.
	bool Keeps(const void *, int32_t) const override { return false; }

private:
	BEE_LayerH layer_;
	BEE_MaskH mask_;
	int32_t index_;
	bool owned_ = false;
};

ErrCode Place(BEEp_UndoRecord &record, BEE_LayerH layer, BEE_MaskH mask, int32_t index)
{
	auto part = std::make_unique<PlacePart>(layer, mask, index);
	// The first Swap is the command's own effect. A part whose Swap failed is dropped without
	// entering the record and, not owning the mask, does not dispose it.
	if (ErrCode err = part->Swap())
		return err;
	record.Add(std::move(part));
	return VT_ErrNone;
}

/* The layer of word[2] and its mask of index word[3]. */
ErrCode MaskArg(const BEE_CmdArgs &args, int32_t number, BEE_LayerH *layer, BEE_MaskH *mask)
{
	// Resolves word[2] as a layer. The mask index in word[3] must satisfy 0 <= index < count, so a
	// layer without masks rejects every index.
	if (ErrCode err = BEEp_LayerCmdLayer(args.word[2], number, layer))
		return err;
	const intptr_t index = args.word[3];
	if (index < 0 || index >= MaskCount(*layer))
		return BEEp_CmdBadArg(number);
	return BEE_GetIndMask(*layer, (int32_t)index, mask);
}

/* The body of the commands on one mask's values: arguments checked (ok), values kept, change. */
template <typename Change>
ErrCode ChangeMask(BEE_CmdArgs *args, int32_t number, BEEp_UndoRecord *merge,
                   std::unique_ptr<BEEp_UndoRecord> *record, bool ok, Change change)
{
	BEE_LayerH layer = nullptr;
	BEE_MaskH mask = nullptr;
	// The layer and mask are resolved before ok is checked, so a bad layer or index is reported
	// ahead of a bad value.
	if (ErrCode err = MaskArg(*args, number, &layer, &mask))
		return err;
	if (!ok)
		return BEEp_CmdBadArg(number);
	BEEp_UndoRecord &rec = BEEp_RecordFor(merge, record);
	// A mask the entry already keeps gets no second snapshot, so undo returns it to its values
	// before the first change.
	if (!rec.Keeps(mask, 0))
		rec.Add(std::make_unique<ValuesPart>(layer, mask));
	// The change is applied only after the snapshot exists.
	change(**mask);
	BEEp_TouchLayerComp(layer);
	return VT_ErrNone;
}

ErrCode SetFlag(BEE_CmdArgs *args, int32_t number, uint32_t flag, BEEp_UndoRecord *merge,
                std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t on = args->word[4];
	// Only 0 and 1 are accepted; the public setters reduce their flag to one of these.
	return ChangeMask(args, number, merge, record, on == 0 || on == 1, [&](BEE_Mask &m) {
		m.flags = on ? m.flags | flag : m.flags & ~flag;
	});
}

} // namespace

ErrCode BEEp_CmdAddMask(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_LayerCmdLayer(args->word[2], BEE_CmdIdAddMask, &layer))
		return err;
	const intptr_t index = args->word[3];
	const int32_t count = MaskCount(layer);
	// index may run from -1 to count. With count 3: -1 and 3 both append at place 3, while 4 and
	// -2 are rejected.
	if (index < -1 || index > count)
		return BEEp_CmdBadArg(BEE_CmdIdAddMask);
	BEE_MaskH mask = nullptr;
	if (ErrCode err = BEEp_NewMask(layer, reinterpret_cast<const char *>(args->word[4]), &mask))
		return err;
	// If the placement fails, no part owns the new mask, so it is disposed here.
	if (ErrCode err = Place(BEEp_RecordFor(merge, record), layer, mask, index == -1 ? count : (int32_t)index)) {
		BEEp_DisposeMask(mask);
		return err;
	}
	// The new mask's handle is returned in word[0] for the caller to read.
	args->word[0] = reinterpret_cast<intptr_t>(mask);
	return VT_ErrNone;
}

ErrCode BEEp_CmdDeleteMask(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_LayerH layer = nullptr;
	BEE_MaskH mask = nullptr;
	if (ErrCode err = MaskArg(*args, BEE_CmdIdDeleteMask, &layer, &mask))
		return err;
	// Placing at kOut takes the mask out of the list. The part then owns it until undo puts it
	// back or the entry is destroyed.
	return Place(BEEp_RecordFor(merge, record), layer, mask, kOut);
}

ErrCode BEEp_CmdMaskReorder(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_LayerH layer = nullptr;
	BEE_MaskH mask = nullptr;
	if (ErrCode err = MaskArg(*args, BEE_CmdIdMaskReorder, &layer, &mask))
		return err;
	// newIndex is checked against the present count. Since the mask is lifted out before
	// reinsertion, count-1 places it last.
	const intptr_t index = args->word[4];
	if (index < 0 || index >= MaskCount(layer))
		return BEEp_CmdBadArg(BEE_CmdIdMaskReorder);
	return Place(BEEp_RecordFor(merge, record), layer, mask, (int32_t)index);
}

ErrCode BEEp_CmdMaskName(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const char *name = reinterpret_cast<const char *>(args->word[4]);
	// A null name is rejected. The copy is bounded by BEE_NAME_SIZE.
	return ChangeMask(args, BEE_CmdIdMaskName, merge, record, name != nullptr,
	                  [&](BEE_Mask &m) { U_CopyString(name, BEE_NAME_SIZE, m.name); });
}

ErrCode BEEp_CmdMaskMode(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t mode = args->word[4];
	// mode must lie between 0 and BEE_MASK_MODE_MAX, both included.
	return ChangeMask(args, BEE_CmdIdMaskMode, merge, record, mode >= 0 && mode <= BEE_MASK_MODE_MAX,
	                  [&](BEE_Mask &m) { m.mode = (uint32_t)mode; });
}

ErrCode BEEp_CmdMaskColor(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t color = args->word[4];
	// The colour must fit in 24 bits; anything from 0x1000000 up or below 0 is rejected.
	return ChangeMask(args, BEE_CmdIdMaskColor, merge, record, color >= 0 && color <= 0xFFFFFF,
	                  [&](BEE_Mask &m) { m.color = (uint32_t)color; });
}

ErrCode BEEp_CmdMaskInvert(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	// Sets or clears BEE_MaskInverted according to word[4].
	return SetFlag(args, BEE_CmdIdMaskInvert, BEE_MaskInverted, merge, record);
}

ErrCode BEEp_CmdMaskMotionBlur(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return SetFlag(args, BEE_CmdIdMaskMotionBlur, BEE_MaskMotionBlur, merge, record);
}

ErrCode BEEp_CmdMaskLock(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return SetFlag(args, BEE_CmdIdMaskLock, BEE_MaskLocked, merge, record);
}
