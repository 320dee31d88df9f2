/*
 * BEE_CmdItems.cpp -- the handlers of the commands on items and on the project: new items,
 * removal, moves, names, labels, comments, solid and composition settings, times, project
 * settings.
 *
 * Two kinds of undo part serve them all: one keeps every field of an item that a command may
 * change (exchanging them back is exact, whatever the command), the other keeps an item's place in
 * the tree (exchanging it moves the item back, or takes it out, owning it while it is out).
 */
#include "BEE/indep/BEEp_Cmd.h"

#include <cstring>

namespace {

// Upper bound on solid and composition width and height; SizeOk accepts 1 through 30000.
constexpr int32_t kMaxSize = 30000;

/* ---- checks -------------------------------------------------------------------------------------- */

/* A live item of the project's tree (reports: damaged, 2; not in the tree, 3). */
ErrCode CheckInTree(BEE_ItemH item, int32_t number)
{
	// The item must pass BEEp_CheckItem first. After that only the root itself, or an item the
	// root reports as inside it, counts. With no root, every item fails.
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteCmdItems))
		return err;
	BEE_ItemH root = BEEp_Root();
	int32_t inside = 0;
	// inside stays 0 unless BEE_DoesFolderContainItem sets it, so any item it does not report
	// fails the check.
	if (root && item != root)
		BEE_DoesFolderContainItem(root, item, &inside);
	return root && (item == root || inside) ? VT_ErrNone : BEEp_CmdBadArg(number);
}

ErrCode CheckKind(BEE_ItemH item, int32_t kind, int32_t number)
{
	// Tree membership is checked before the kind is read, so the record is read only for items
	// that passed.
	if (ErrCode err = CheckInTree(item, number))
		return err;
	return BEEp_Rec(item).kind == kind ? VT_ErrNone : BEEp_CmdBadArg(number);
}

/* The folder of word (0: the root). */
ErrCode FolderArg(intptr_t word, int32_t number, BEE_ItemH *folder)
{
	*folder = word ? reinterpret_cast<BEE_ItemH>(word) : BEEp_Root();
	// Word 0 stands for the root, so with no project open even the default folder is rejected.
	if (!*folder)
		return BEEp_CmdBadArg(number);
	return CheckKind(*folder, BEE_ItemFolder, number);
}

bool SizeOk(intptr_t size)
{
	return size >= 1 && size <= kMaxSize;
}

// A time needs a nonzero scale and a value other than T_INVALID_VALUE; the sign of the value is
// not checked here.
bool TimeOk(const T_Time &t)
{
	return t.scale != 0 && t.value != T_INVALID_VALUE;
}

// Two consecutive words make a time: word[first] is the value and word[first + 1] the scale. For
// example, first 3 reads word[3] and word[4].
T_Time TimeArg(const BEE_CmdArgs &args, int32_t first)
{
	return {(int32_t)args.word[first], (uint32_t)args.word[first + 1]};
}

/* Content changes stamp the item and tell the shell. The shell's answer is not an error of the
 * command: the change is made and recorded. */
void Touch(BEE_ItemH item)
{
	// Only compositions and solids are stamped; folders and other kinds are left alone.
	const int32_t kind = BEEp_Rec(item).kind;
	if (kind == BEE_ItemComp || kind == BEE_ItemSolid)
		BEE_TouchItem(item, BEE_StampVideo, nullptr, nullptr);
}

/* The solid part of the record from the width, height and colour words of a command. The part is
 * written field by field: inside the packed record it is not aligned. */
void SetSolid(BEE_Item &rec, const BEE_CmdArgs &args)
{
	// Words 4 and 5 are truncated to 16 bits, which is lossless once SizeOk has limited them to
	// 30000.
	rec.u.solid.width = (uint16_t)args.word[4];
	rec.u.solid.height = (uint16_t)args.word[5];
	rec.u.solid.color = (uint32_t)args.word[6];
}

/* ---- undo parts ------------------------------------------------------------------------------------ */

/* Every field of an item that a command changes. */
struct ItemFields {
	// A snapshot detached from the item: it holds the bytes of the name and a copy of the comment
	// text, not pointers into the record.
	char name[BEE_NAME_SIZE];
	int8_t label;
	// False for both a missing and an empty comment, which Restore treats alike by passing null.
	bool hasComment;
	std::string comment;
	// Only the part matching the item's kind is filled; the other stays zeroed.
	BEE_SolidPart solid;
	BEE_CompPart comp;
};

ItemFields Capture(BEE_ItemH item)
{
	const BEE_Item &rec = BEEp_Rec(item);
	// Zero-initialised, so the unused solid or composition part compares and copies predictably.
	ItemFields f = {};
	std::memcpy(f.name, rec.name, BEE_NAME_SIZE);
	f.label = rec.label;
	f.hasComment = rec.comment && *rec.comment;
	if (f.hasComment)
		f.comment = *rec.comment;
	if (rec.kind == BEE_ItemSolid)
		std::memcpy(&f.solid, &rec.u.solid, sizeof f.solid);
	if (rec.kind == BEE_ItemComp)
		std::memcpy(&f.comp, &rec.u.comp, sizeof f.comp);
	return f;
}

// The comment, then the frame rate, go through their setters, and an error from either returns
// before any other field is written. The frame-rate setter runs only when the rate differs. The
// rest is copied straight into the record.
ErrCode Restore(BEE_ItemH item, const ItemFields &f)
{
	if (ErrCode err = BEEp_SetItemComment(item, f.hasComment ? f.comment.c_str() : nullptr))
		return err;
	BEE_Item &rec = BEEp_Rec(item);
	if (rec.kind == BEE_ItemComp && rec.u.comp.frameRate != f.comp.frameRate)
		if (ErrCode err = BEEp_SetCompFrameRate(item, f.comp.frameRate))
			return err;
	// The record is looked up again after the two setter calls instead of reusing rec.
	BEE_Item &now = BEEp_Rec(item);
	std::memcpy(now.name, f.name, BEE_NAME_SIZE);
	now.label = f.label;
	if (now.kind == BEE_ItemSolid)
		std::memcpy(&now.u.solid, &f.solid, sizeof f.solid);
	if (now.kind == BEE_ItemComp) {
		// The composition part is restored from the snapshot except for its layers, further
		// values, change stamp, renderer instances and views. Those are taken from the current
		// record, so exchanging fields never undoes them.
		BEE_CompPart comp = f.comp;
		comp.layers = now.u.comp.layers;
		comp.further[0] = now.u.comp.further[0];
		comp.further[1] = now.u.comp.further[1];
		comp.changeStamp = now.u.comp.changeStamp;
		/* the renderer instances and stored views have their own commands */
		std::memcpy(comp.renderers, now.u.comp.renderers, sizeof comp.renderers);
		comp.views = now.u.comp.views;
		std::memcpy(&now.u.comp, &comp, sizeof comp);
	}
	// Restoring also stamps the item, so a composition or solid reads as changed on undo and redo
	// alike.
	Touch(item);
	return VT_ErrNone;
}

// Holds the fields captured when the part is made. Each Swap captures the present fields, restores
// the held ones and then holds the present ones, so the first Swap undoes and the next redoes.
// kept_ is replaced only after Restore succeeds.
class FieldsPart : public BEEp_UndoPart {
public:
	explicit FieldsPart(BEE_ItemH item) : item_(item), kept_(Capture(item)) {}
	ErrCode Swap() override
	{
		ItemFields present = Capture(item_);
		if (ErrCode err = Restore(item_, kept_))
			return err;
		kept_ = std::move(present);
		return VT_ErrNone;
	}
	// Keeps answers true only for this part's item, letting KeepFields find an existing part; the
	// second argument is ignored.
	bool Keeps(const void *target, int32_t) const override { return target == item_; }

private:
	BEE_ItemH item_;
	ItemFields kept_;
};

/* Records item's fields in the entry before the first change of them. */
void KeepFields(BEEp_UndoRecord &record, BEE_ItemH item)
{
	// Only the first change of an item within a record captures its fields. Undo therefore returns
	// to the state before that first change, even when merged commands changed the item several
	// times.
	if (!record.Keeps(item, 0))
		record.Add(std::make_unique<FieldsPart>(item));
}

/* An item's place: a folder and an index, or no folder (out of the tree, owned by the part). */
class PlacePart : public BEEp_UndoPart {
public:
	// Holds the place the item goes to on the next Swap. A null folder means out of the tree.
	PlacePart(BEE_ItemH item, BEE_ItemH folder, int32_t index) : item_(item), folder_(folder), index_(index) {}
	~PlacePart() override
	{
		// An item left out of the tree belongs to the part and is disposed with it. An item in the
		// tree is never disposed here.
		if (owned_)
			BEEp_DisposeItem(item_);
	}
	// Takes the item out of its current folder (if it has one), remembering that place, then
	// inserts it at the held place. If the insert fails, the item goes back where it was and the
	// held place is kept. Example: removing an item from folder F at index 2 leaves the part
	// holding F and 2 and owning the item; the next Swap inserts it at F, 2 and holds no folder
	// again.
	ErrCode Swap() override
	{
		BEE_ItemH oldFolder = nullptr;
		int32_t oldIndex = -1;
		if (BEEp_Rec(item_).parent)
			if (ErrCode err = BEEp_RemoveItem(item_, &oldFolder, &oldIndex))
				return err;
		if (folder_) {
			if (ErrCode err = BEEp_InsertItem(folder_, index_, item_)) {
				if (oldFolder)
					BEEp_InsertItem(oldFolder, oldIndex, item_);
				return err;
			}
		}
		folder_ = oldFolder;
		index_ = oldIndex;
		// Ownership follows from where the item ended up, not from which direction the swap went.
		owned_ = BEEp_Rec(item_).parent == nullptr;
		return VT_ErrNone;
	}
	// Always false, so every move adds its own part and undo replays them in turn.
	bool Keeps(const void *, int32_t) const override { return false; }

private:
	BEE_ItemH item_;
	BEE_ItemH folder_;
	int32_t index_;
	bool owned_ = false;
};

/* Moves item to (folder, index) -- null folder: out of the tree -- recording where it was. */
ErrCode Place(BEEp_UndoRecord &record, BEE_ItemH item, BEE_ItemH folder, int32_t index)
{
	// The move is made at once through Swap. The part is added only if it succeeds, so a failed
	// move leaves the record as it was.
	auto part = std::make_unique<PlacePart>(item, folder, index);
	if (ErrCode err = part->Swap())
		return err;
	record.Add(std::move(part));
	return VT_ErrNone;
}

/* A new item in folder, recorded so that undo takes it out again. */
ErrCode NewItemIn(BEEp_UndoRecord &record, int32_t kind, BEE_ItemH folder, const char *name,
                  BEE_ItemH *item)
{
	// The part is given no folder, so its first Swap (undo) takes the new item out and owns it. If
	// the insert fails, the item is disposed, *item is set to null and nothing is recorded.
	if (ErrCode err = BEEp_NewItem(kind, name, item))
		return err;
	auto part = std::make_unique<PlacePart>(*item, nullptr, -1);
	if (ErrCode err = BEEp_InsertItem(folder, -1, *item)) {
		BEEp_DisposeItem(*item);
		*item = nullptr;
		return err;
	}
	record.Add(std::move(part));
	return VT_ErrNone;
}

class ProjectSettingsPart : public BEEp_UndoPart {
public:
	// The constructor captures the settings as they are before the command writes them.
	ProjectSettingsPart() { BEE_GetProjectSettings(&BEEp_Project(), &kept_); }
	ErrCode Swap() override
	{
		BEE_ProjectRec &project = BEEp_Project();
		BEE_ProjectSettings present = {};
		BEE_GetProjectSettings(&project, &present);
		// Writes the three stored fields straight into the project record, then holds what was
		// there, so Swap alternates undo and redo.
		project.settingsFirst = kept_.first;
		project.settingsSecond = kept_.second;
		project.settingsFlag = kept_.flag;
		kept_ = present;
		return VT_ErrNone;
	}
	// One settings part per record serves every merged settings change.
	bool Keeps(const void *target, int32_t) const override { return target == &BEEp_Project(); }

private:
	BEE_ProjectSettings kept_ = {};
};

// Does nothing when swapped. Its only effect is to make the record non-empty, so Run pushes an
// entry instead of reporting that the command cannot be undone.
class NullPart : public BEEp_UndoPart {
public:
	ErrCode Swap() override { return VT_ErrNone; }
	bool Keeps(const void *, int32_t) const override { return false; }
};

/* ---- shared handler bodies --------------------------------------------------------------------------- */

ErrCode NewContainer(int32_t kind, int32_t number, BEE_CmdArgs *args, BEEp_UndoRecord *merge,
                     std::unique_ptr<BEEp_UndoRecord> *record)
{
	// Word 2 is the folder (0 for the root) and word 3 the name. The new item is answered in word
	// 0, which BEE_DoCommand copies back to the caller.
	BEE_ItemH folder = nullptr;
	if (ErrCode err = FolderArg(args->word[2], number, &folder))
		return err;
	BEE_ItemH item = nullptr;
	const char *name = reinterpret_cast<const char *>(args->word[3]);
	if (ErrCode err = NewItemIn(BEEp_RecordFor(merge, record), kind, folder, name, &item))
		return err;
	args->word[0] = reinterpret_cast<intptr_t>(item);
	return VT_ErrNone;
}

/* Checks item as a kind for command number, keeps its fields in the entry and answers its record
 * for the change that follows. */
ErrCode FieldsFor(intptr_t word, int32_t kind, int32_t number, BEEp_UndoRecord *merge,
                  std::unique_ptr<BEEp_UndoRecord> *record, BEE_Item **rec)
{
	// A kind of 0 accepts any item in the tree. The fields are kept before *rec is set, so every
	// caller's change happens after the capture.
	BEE_ItemH item = reinterpret_cast<BEE_ItemH>(word);
	if (ErrCode err = kind ? CheckKind(item, kind, number) : CheckInTree(item, number))
		return err;
	KeepFields(BEEp_RecordFor(merge, record), item);
	*rec = *item;
	return VT_ErrNone;
}

ErrCode CheckSettings(const BEE_CompSettings *s, int32_t number)
{
	// Every value is checked before anything is kept or changed. A failing settings block leaves
	// the composition and the record untouched.
	if (!s)
		return BEEp_CmdBadArg(number);
	if (ErrCode err = CheckKind(s->item, BEE_ItemComp, number))
		return err;
	// Width and height must be 1 to 30000 and the frame rate positive. The pixel aspect needs a
	// positive value and a nonzero scale, the shutter angle and phase need nonzero scales, both
	// down-sampling factors must be at least 1, and the further time must pass TimeOk.
	const bool ok = SizeOk(s->width) && SizeOk(s->height) && s->frameRate > 0 &&
	                s->pixelAspect.value > 0 && s->pixelAspect.scale != 0 &&
	                s->shutterAngle.scale != 0 && s->shutterPhase.scale != 0 &&
	                BEE_DSF_H(s->dsf) >= 1 && BEE_DSF_V(s->dsf) >= 1 && TimeOk(s->furtherTime);
	return ok ? VT_ErrNone : BEEp_CmdBadArg(number);
}

} // namespace

// Adds nothing to the record. Outside undo, Run then reports that the command cannot be undone
// unless the entry's flags suppress the report.
ErrCode BEEp_CmdNewProject(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *)
{
	return BEEp_NewProject();
}

ErrCode BEEp_CmdCloseProject(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *)
{
	return BEEp_DisposeProject();
}

ErrCode BEEp_CmdNewFolder(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return NewContainer(BEE_ItemFolder, BEE_CmdIdNewFolder, args, merge, record);
}

ErrCode BEEp_CmdNewComp(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return NewContainer(BEE_ItemComp, BEE_CmdIdNewComp, args, merge, record);
}

// The root cannot be removed. Any other item is moved out of the tree by a place part, which owns
// it until the removal is undone.
ErrCode BEEp_CmdRemoveItem(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ItemH item = reinterpret_cast<BEE_ItemH>(args->word[2]);
	if (ErrCode err = CheckInTree(item, BEE_CmdIdRemoveItem))
		return err;
	if (item == BEEp_Root())
		return BEEp_CmdBadArg(BEE_CmdIdRemoveItem);
	return Place(BEEp_RecordFor(merge, record), item, nullptr, -1);
}

ErrCode BEEp_CmdChangeFolder(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ItemH item = reinterpret_cast<BEE_ItemH>(args->word[2]);
	BEE_ItemH folder = nullptr;
	if (ErrCode err = CheckInTree(item, BEE_CmdIdChangeFolder))
		return err;
	if (ErrCode err = FolderArg(args->word[3], BEE_CmdIdChangeFolder, &folder))
		return err;
	int32_t inside = 0;
	// Asks whether the target folder lies inside the item. A move there would make the item its
	// own ancestor.
	BEE_DoesFolderContainItem(item, folder, &inside);
	const intptr_t index = args->word[4];
	// The item is taken out before it is inserted, so a folder that already holds it has one slot
	// fewer. Example: 4 children including the item allow indexes -1 through 3; 4 children not
	// including it allow -1 through 4.
	int32_t room = BEEp_Count(BEEp_Children(folder));
	if (BEEp_Rec(item).parent == folder)
		--room;
	if (item == BEEp_Root() || item == folder || inside || index < -1 || index > room)
		return BEEp_CmdBadArg(BEE_CmdIdChangeFolder);
	return Place(BEEp_RecordFor(merge, record), item, folder, (int32_t)index);
}

// Reorders the item within its own folder. The index must be -1 or below the folder's current
// count, which still includes the item; for 3 children, -1 through 2 pass.
ErrCode BEEp_CmdMoveItem(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ItemH item = reinterpret_cast<BEE_ItemH>(args->word[2]);
	if (ErrCode err = CheckInTree(item, BEE_CmdIdMoveItem))
		return err;
	BEE_ItemH folder = BEEp_Rec(item).parent;
	const intptr_t index = args->word[3];
	if (!folder || index < -1 || index >= BEEp_Count(BEEp_Children(folder)))
		return BEEp_CmdBadArg(BEE_CmdIdMoveItem);
	return Place(BEEp_RecordFor(merge, record), item, folder, (int32_t)index);
}

ErrCode BEEp_CmdNameChange(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const char *name = reinterpret_cast<const char *>(args->word[3]);
	// A null name is rejected before anything is kept.
	if (!name)
		return BEEp_CmdBadArg(BEE_CmdIdNameChange);
	BEE_Item *rec = nullptr;
	if (ErrCode err = FieldsFor(args->word[2], 0, BEE_CmdIdNameChange, merge, record, &rec))
		return err;
	return BEEp_SetItemName(reinterpret_cast<BEE_ItemH>(args->word[2]), name);
}

ErrCode BEEp_CmdItemLabel(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t label = args->word[3];
	// The label must fit in 8 signed bits. For example, 200 is rejected before the item is
	// checked.
	if (label < INT8_MIN || label > INT8_MAX)
		return BEEp_CmdBadArg(BEE_CmdIdItemLabel);
	BEE_Item *rec = nullptr;
	if (ErrCode err = FieldsFor(args->word[2], 0, BEE_CmdIdItemLabel, merge, record, &rec))
		return err;
	rec->label = (int8_t)label;
	return VT_ErrNone;
}

ErrCode BEEp_CmdItemComment(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_Item *rec = nullptr;
	if (ErrCode err = FieldsFor(args->word[2], 0, BEE_CmdIdItemComment, merge, record, &rec))
		return err;
	// Word 3 is passed through as is, so a null word reaches the comment setter, as Restore does
	// for no comment.
	return BEEp_SetItemComment(reinterpret_cast<BEE_ItemH>(args->word[2]),
	                           reinterpret_cast<const char *>(args->word[3]));
}

ErrCode BEEp_CmdSolidSettings(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	// Word 4 is the width and word 5 the height. Both are checked first, on both the create and
	// the change path.
	if (!SizeOk(args->word[4]) || !SizeOk(args->word[5]))
		return BEEp_CmdBadArg(BEE_CmdIdSolidSettings);
	BEE_ItemH solid = reinterpret_cast<BEE_ItemH>(args->word[2]);
	// A null word 2 creates a new solid in folder word 3, named by word 7, with word 6 as its
	// colour. Its size and colour are set before it enters the tree.
	if (!solid) {
		BEE_ItemH folder = nullptr;
		if (ErrCode err = FolderArg(args->word[3], BEE_CmdIdSolidSettings, &folder))
			return err;
		const char *name = reinterpret_cast<const char *>(args->word[7]);
		if (ErrCode err = BEEp_NewItem(BEE_ItemSolid, name, &solid))
			return err;
		SetSolid(BEEp_Rec(solid), *args);
		// Recorded with no folder, so undo takes the new solid out and the part owns it. If the
		// insert fails, the solid is disposed and nothing is recorded.
		auto part = std::make_unique<PlacePart>(solid, nullptr, -1);
		if (ErrCode err = BEEp_InsertItem(folder, -1, solid)) {
			BEEp_DisposeItem(solid);
			return err;
		}
		BEEp_RecordFor(merge, record).Add(std::move(part));
		args->word[0] = reinterpret_cast<intptr_t>(solid);
		return VT_ErrNone;
	}
	BEE_Item *rec = nullptr;
	// An existing solid has its fields kept, then set and stamped. Word 0 answers the same solid
	// in both paths.
	if (ErrCode err = FieldsFor(args->word[2], BEE_ItemSolid, BEE_CmdIdSolidSettings, merge, record, &rec))
		return err;
	SetSolid(*rec, *args);
	Touch(solid);
	args->word[0] = args->word[2];
	return VT_ErrNone;
}

ErrCode BEEp_CmdCompSettings(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	// Word 2 points to a complete settings block naming its own composition.
	const BEE_CompSettings *s = reinterpret_cast<const BEE_CompSettings *>(args->word[2]);
	if (ErrCode err = CheckSettings(s, BEE_CmdIdCompSettings))
		return err;
	BEE_Item *rec = nullptr;
	if (ErrCode err = FieldsFor((intptr_t)s->item, BEE_ItemComp, BEE_CmdIdCompSettings, merge, record, &rec))
		return err;
	// The frame rate goes through its setter before the other fields. If the setter fails, the
	// rest stays unchanged, though the field snapshot is already in the record.
	if (ErrCode err = BEEp_SetCompFrameRate(s->item, s->frameRate))
		return err;
	// The record is looked up again after the frame-rate call.
	BEE_Item &item = BEEp_Rec(s->item);
	// The name is copied into the record's BEE_NAME_SIZE buffer.
	U_CopyString(s->name, BEE_NAME_SIZE, item.name);
	item.u.comp.furtherTime = s->furtherTime;
	item.u.comp.width = s->width;
	item.u.comp.height = s->height;
	item.u.comp.pixelAspect = s->pixelAspect;
	item.u.comp.dsf = s->dsf;
	item.u.comp.flags = s->flags;
	item.u.comp.shutterAngle = s->shutterAngle;
	item.u.comp.shutterPhase = s->shutterPhase;
	Touch(s->item);
	return VT_ErrNone;
}

ErrCode BEEp_CmdCompDuration(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const T_Time duration = TimeArg(*args, 3);
	// Word 3 is the value and word 4 the scale. The duration must also be positive: a value of 0
	// is rejected even with a valid scale.
	if (!TimeOk(duration) || duration.value <= 0)
		return BEEp_CmdBadArg(BEE_CmdIdCompDuration);
	BEE_Item *rec = nullptr;
	if (ErrCode err = FieldsFor(args->word[2], BEE_ItemComp, BEE_CmdIdCompDuration, merge, record, &rec))
		return err;
	rec->u.comp.duration = duration;
	Touch(reinterpret_cast<BEE_ItemH>(args->word[2]));
	return VT_ErrNone;
}

ErrCode BEEp_CmdShutterAngle(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	// Read as a ratio from words 3 and 4. A negative value or zero scale is rejected; an angle of
	// 0 passes.
	const M_Ratio angle = TimeArg(*args, 3);
	if (angle.scale == 0 || angle.value < 0)
		return BEEp_CmdBadArg(BEE_CmdIdShutterAngle);
	BEE_Item *rec = nullptr;
	if (ErrCode err = FieldsFor(args->word[2], BEE_ItemComp, BEE_CmdIdShutterAngle, merge, record, &rec))
		return err;
	rec->u.comp.shutterAngle = angle;
	Touch(reinterpret_cast<BEE_ItemH>(args->word[2]));
	return VT_ErrNone;
}

ErrCode BEEp_CmdTimeChange(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const T_Time time = TimeArg(*args, 4);
	const intptr_t which = args->word[3];
	// Word 3 picks the time and words 4 and 5 give it. Unlike the other composition changes, this
	// one does not stamp the item.
	if (!TimeOk(time) || which < BEE_CompTimeCurrent || which > BEE_CompTimeWorkDuration)
		return BEEp_CmdBadArg(BEE_CmdIdTimeChange);
	BEE_Item *rec = nullptr;
	if (ErrCode err = FieldsFor(args->word[2], BEE_ItemComp, BEE_CmdIdTimeChange, merge, record, &rec))
		return err;
	// Any accepted selector other than current time or work start sets the work duration.
	if (which == BEE_CompTimeCurrent)
		rec->u.comp.currentTime = time;
	else if (which == BEE_CompTimeWorkStart)
		rec->u.comp.workStart = time;
	else
		rec->u.comp.workDuration = time;
	return VT_ErrNone;
}

ErrCode BEEp_CmdProjectSettings(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ProjectRec &project = BEEp_Project();
	// With no project open there is nothing to set.
	if (!project.root)
		return BEEp_CmdBadArg(BEE_CmdIdProjectSettings);
	BEEp_UndoRecord &rec = BEEp_RecordFor(merge, record);
	// The settings are kept once per record, before the first write, so undo returns to the values
	// from before all merged changes.
	if (!rec.Keeps(&project, 0))
		rec.Add(std::make_unique<ProjectSettingsPart>());
	// Words 2, 3 and 4 are truncated to the widths of the three project fields.
	project.settingsFirst = (uint32_t)args->word[2];
	project.settingsSecond = (uint32_t)args->word[3];
	project.settingsFlag = (uint8_t)args->word[4];
	return VT_ErrNone;
}

ErrCode BEEp_CmdNull(BEE_CmdArgs *, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	// The null part makes even this no-op command produce an undo entry.
	BEEp_RecordFor(merge, record).Add(std::make_unique<NullPart>());
	return VT_ErrNone;
}
