/*
 * BEE_Undo.cpp -- the undo and redo stacks, groups, collapsing, undo and redo themselves, and the
 * preferences that size the stacks.
 *
 * Each stack is a sequence of entries, oldest first. A step (a group) on the undo stack runs from
 * an entry marked as group start to the entry marked as group end; undo moves its entries, last
 * first, to the redo stack, where the step therefore runs from its end mark up to its start mark.
 * Each stack counts its steps by its boundary mark: the start on the undo stack, the end on the
 * redo stack.
 */
#include "BEE/indep/BEEp_Cache.h"
#include "BEE/indep/BEEp_Cmd.h"

#include <deque>

#include "EMUL.h"

namespace {

// Manages the undo and redo stacks of command entries; each entry holds an undo record whose Swap
// flips its change between done and undone. BEEp_PushUndo adds entries: outside a group each one
// is a whole step, and inside a group each takes the open group's mark and name. BEE_StartGroup
// and BEE_EndGroup nest by depth, and only the outermost pair sets marks. BEE_Undo and BEE_Redo
// move one step between the stacks through MoveStep. gInhibit keeps BEEp_CollapseTarget from
// merging a new command into an entry after a group boundary, an undo or a redo. The undo-level
// preference caps the number of steps on both stacks.
enum : uint8_t { kMarkStart = 1, kMarkEnd = 2 };

struct Entry {
	// The command number, which picks the handler and the dirty-flag rule and, outside groups, the
	// step's name.
	int32_t number = 0;
	BEEp_CmdHandler handler = nullptr;
	BEE_CmdArgs args = {};
	// Swapped every time the entry moves between the stacks.
	std::unique_ptr<BEEp_UndoRecord> record;
	// kMarkStart and/or kMarkEnd; a step of a single command carries both.
	uint8_t marks = 0;
	bool nameIsText = false;
	std::string name;
	int32_t nameCommand = 0;
};

struct Stack {
	explicit Stack(uint8_t boundaryMark) : boundary(boundaryMark) {}
	std::deque<std::unique_ptr<Entry>> entries;
	bool nameIsText = false;       /* the open group's name */
	std::string name;
	int32_t nameCommand = 0;
	// Set by BEE_StartGroup so the group's first pushed entry gets the start mark. If it is still
	// set at BEE_EndGroup, the group pushed nothing.
	bool nextStartsGroup = false;
	uint8_t boundary;
	// Goes negative after an unmatched BEE_EndGroup, and CloseOpenGroups puts it back to 0.
	int16_t depth = 0;             /* open groups (the undo stack's) */
	// Counts the entries carrying this stack's boundary mark, which is its number of steps.
	uint16_t groups = 0;
	uint16_t maxGroups = BEE_BIRTH_UNDO_LEVELS;
};

Stack gUndo(kMarkStart);
Stack gRedo(kMarkEnd);
// Nesting count of live BEEp_UndoGuard objects, nonzero while entries are being swapped.
int32_t gInUndo = 0;
// While set, the next command gets no collapse target.
bool gInhibit = false;
BEE_Prefs gPrefs;
bool gPrefsSet = false;

BEE_Prefs DefaultPrefs()
{
	BEE_Prefs prefs = {};
	prefs.undoLevels = BEE_DEFAULT_UNDO_LEVELS;
	prefs.cacheSetting2 = 1;
	prefs.approximateReuse = 1;
	return prefs;
}

std::unique_ptr<Entry> PopBack(Stack &stack)
{
	std::unique_ptr<Entry> entry = std::move(stack.entries.back());
	stack.entries.pop_back();
	// The guard keeps the unsigned count from wrapping below 0.
	if ((entry->marks & stack.boundary) && stack.groups > 0)
		--stack.groups;
	return entry;
}

/* Drops the oldest step: its first entry and those up to the next boundary. */
void DropOldest(Stack &stack)
{
	// Expects a non-empty stack. The loop stops before the next entry with the boundary mark,
	// which begins the following step.
	do {
		if (stack.entries.front()->marks & stack.boundary)
			--stack.groups;
		stack.entries.pop_front();
	} while (!stack.entries.empty() && !(stack.entries.front()->marks & stack.boundary));
}

void MakeRoom(Stack &stack)
{
	// Drops whole oldest steps until one more step fits; with maxGroups 0, every entry goes.
	while (!stack.entries.empty() && stack.groups >= stack.maxGroups)
		DropOldest(stack);
}

/* Puts an entry that keeps its marks and name (moving between the stacks) on stack. */
void Transfer(Stack &stack, std::unique_ptr<Entry> entry)
{
	// Room is made only when a boundary entry arrives. In either direction that entry is the first
	// of its step to land.
	if (entry->marks & stack.boundary) {
		MakeRoom(stack);
		++stack.groups;
	}
	stack.entries.push_back(std::move(entry));
}

void Clear(Stack &stack)
{
	stack.entries.clear();
	stack.groups = 0;
	// An open group's start entry may just have been cleared away, so the group's next entry must
	// open a step again.
	stack.nextStartsGroup = stack.depth > 0;
}

void SetDirtyAfter(int32_t number)
{
	if (!(BEEp_Command(number).flags & BEE_CmdFlagKeepDirty))
		BEE_SetProjectDirty(&BEEp_Project(), 1);
}

ErrCode CloseOpenGroups()
{
	// An undo or redo inside an open group beeps once and ends every open group first.
	if (gUndo.depth > 0) {
		SysBeep(1);
		while (gUndo.depth > 0)
			if (ErrCode err = BEE_EndGroup())
				return err;
	}
	// A negative depth, left by unbalanced ends, beeps twice and is reset.
	if (gUndo.depth < 0) {
		SysBeep(1);
		SysBeep(1);
		gUndo.depth = 0;
	}
	return VT_ErrNone;
}

/* Moves one step from `from` to `to`, exchanging each entry's state; the step ends at the entry
 * carrying `last`. */
ErrCode MoveStep(Stack &from, Stack &to, uint8_t last)
{
	if (ErrCode err = CloseOpenGroups())
		return err;
	BEEp_UndoGuard guard;
	ErrCode err = VT_ErrNone;
	while (!from.entries.empty() && !err) {
		std::unique_ptr<Entry> entry = PopBack(from);
		// Undo stops after the entry with the start mark and redo after the one with the end mark,
		// which in each case is the step's last entry to come off.
		const bool stepDone = (entry->marks & last) != 0;
		err = entry->record->Swap();
		if (!err) {
			SetDirtyAfter(entry->number);
			Transfer(to, std::move(entry));
		}
		if (stepDone)
			break;
	}
	gUndo.depth = 0;
	// Depth is reset and collapsing inhibited, so the next command starts a new entry instead of
	// merging into a record that has moved.
	gInhibit = true;
	return err;
}

std::string NameOf(const Stack &stack)
{
	if (stack.entries.empty())
		return std::string();
	const Entry &top = *stack.entries.back();
	if (top.nameIsText)
		return top.name;
	if (top.nameCommand < 1 || top.nameCommand > BEE_CMD_COUNT)
		return std::string();
	// Every entry of a group carries the group's name, so the top entry names the whole step on
	// either stack.
	const int32_t index = BEEp_Command(top.nameCommand).undoName;
	return index ? BEEp_Str(index) : std::string();
}

ErrCode CopyName(const Stack &stack, int32_t maxLength, char *text, const char *operation)
{
	if (!text || maxLength < 1)
		return BEEp_BadParam(BEEp_SiteCmdGroup, operation);
	return U_CopyString(NameOf(stack).c_str(), maxLength, text);
}

} // namespace

ErrCode BEEp_UndoRecord::Swap()
{
	const size_t count = parts_.size();
	for (size_t i = 0; i < count; ++i) {
		// When the record is not yet undone its parts are swapped last first, and when it is
		// undone they are swapped first first. undone_ flips only if every part succeeded.
		BEEp_UndoPart &part = *parts_[undone_ ? i : count - 1 - i];
		if (ErrCode err = part.Swap())
			return err;
	}
	undone_ = !undone_;
	return VT_ErrNone;
}

bool BEEp_UndoRecord::Keeps(const void *target, int32_t aspect) const
{
	for (const auto &part : parts_)
		if (part->Keeps(target, aspect))
			return true;
	return false;
}

BEEp_UndoRecord &BEEp_RecordFor(BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	if (merge)
		return *merge;
	// The record is created only on first need; when merge is given, the new command's changes
	// join that existing record instead.
	if (!*record)
		*record = std::make_unique<BEEp_UndoRecord>();
	return **record;
}

int32_t BEEp_InUndo(void)
{
	return gInUndo;
}

BEEp_UndoGuard::BEEp_UndoGuard()
{
	++gInUndo;
}

BEEp_UndoGuard::~BEEp_UndoGuard()
{
	--gInUndo;
}

BEEp_UndoRecord *BEEp_CollapseTarget(BEEp_CmdHandler handler)
{
	// Only the top undo entry can be a target, and only when the new command uses the same handler
	// and collapsing is not inhibited.
	if (gInhibit || gUndo.entries.empty() || gUndo.entries.back()->handler != handler)
		return nullptr;
	return gUndo.entries.back()->record.get();
}

ErrCode BEEp_PushUndo(int32_t number, const BEE_CmdArgs &args, std::unique_ptr<BEEp_UndoRecord> record)
{
	auto entry = std::make_unique<Entry>();
	entry->number = number;
	entry->handler = BEEp_Command(number).handler;
	entry->args = args;
	entry->record = std::move(record);
	// Outside a group, the entry is a whole step with both marks and is named after its own
	// command.
	if (gUndo.depth <= 0) {
		MakeRoom(gUndo);
		entry->marks = kMarkStart | kMarkEnd;
		entry->nameCommand = number;
	} else {
		// Inside a group, only the first entry after BEE_StartGroup gets the start mark;
		// BEE_EndGroup later adds the end mark to the last entry.
		if (gUndo.nextStartsGroup)
			entry->marks = kMarkStart;
		gUndo.nextStartsGroup = false;
		entry->nameIsText = gUndo.nameIsText;
		entry->name = gUndo.name;
		entry->nameCommand = gUndo.nameCommand;
	}
	if (entry->marks & kMarkStart)
		++gUndo.groups;
	gUndo.entries.push_back(std::move(entry));
	return VT_ErrNone;
}

void BEEp_ClearUndoStack(void)
{
	Clear(gUndo);
}

void BEEp_ResetInhibit(void)
{
	gInhibit = false;
}

ErrCode BEE_StartGroup(const char *name, int32_t commandNumber)
{
	// A name, or a command number from 0 to BEE_CMD_COUNT, is required, even for nested calls.
	if (!name && (commandNumber < 0 || commandNumber > BEE_CMD_COUNT))
		return BEEp_BadParam(BEEp_SiteCmdGroup, "BEE_StartGroup");
	// Nested starts only deepen the group, and the outermost group's name holds.
	if (++gUndo.depth != 1)
		return VT_ErrNone;
	MakeRoom(gUndo);
	gUndo.nextStartsGroup = true;
	gUndo.nameIsText = name != nullptr;
	gUndo.name = name ? name : "";
	gUndo.nameCommand = name ? 0 : commandNumber;
	gInhibit = true;
	return VT_ErrNone;
}

ErrCode BEE_EndGroup(void)
{
	if (--gUndo.depth != 0)
		return VT_ErrNone;
	// Nothing was pushed in the group, so no step is recorded.
	if (gUndo.nextStartsGroup) {
		gUndo.nextStartsGroup = false;
	} else if (!gUndo.entries.empty()) {
		gUndo.entries.back()->marks |= kMarkEnd;
		gInhibit = true;
	}
	gUndo.name.clear();
	gUndo.nameIsText = false;
	gUndo.nameCommand = 0;
	return VT_ErrNone;
}

ErrCode BEE_InhibitCollapsingForNextCmd(void)
{
	gInhibit = true;
	return VT_ErrNone;
}

ErrCode BEE_Undo(void)
{
	return MoveStep(gUndo, gRedo, kMarkStart);
}

ErrCode BEE_Redo(void)
{
	return MoveStep(gRedo, gUndo, kMarkEnd);
}

ErrCode BEE_UndoAvailable(int32_t *available)
{
	if (!available)
		return BEEp_BadParam(BEEp_SiteCmdGroup, "BEE_UndoAvailable");
	*available = !gUndo.entries.empty();
	return VT_ErrNone;
}

ErrCode BEE_RedoAvailable(int32_t *available)
{
	if (!available)
		return BEEp_BadParam(BEEp_SiteCmdGroup, "BEE_RedoAvailable");
	*available = !gRedo.entries.empty();
	return VT_ErrNone;
}

ErrCode BEE_GetUndoName(int32_t maxLength, char *text)
{
	return CopyName(gUndo, maxLength, text, "BEE_GetUndoName");
}

ErrCode BEE_GetRedoName(int32_t maxLength, char *text)
{
	return CopyName(gRedo, maxLength, text, "BEE_GetRedoName");
}

ErrCode BEE_GetUndoDepth(int32_t *undoSteps, int32_t *redoSteps)
{
	if (undoSteps)
		*undoSteps = gUndo.groups;
	if (redoSteps)
		*redoSteps = gRedo.groups;
	return VT_ErrNone;
}

ErrCode BEE_ClearRedoStack(void)
{
	Clear(gRedo);
	return VT_ErrNone;
}

ErrCode BEE_ClearUndoRedo(void)
{
	Clear(gUndo);
	Clear(gRedo);
	return VT_ErrNone;
}

ErrCode BEE_GetDefaultPrefs(BEE_Prefs *prefs)
{
	if (!prefs)
		return BEEp_BadParam(BEEp_SiteCmdPrefs, "BEE_GetDefaultPrefs");
	*prefs = DefaultPrefs();
	return VT_ErrNone;
}

ErrCode BEE_SetPrefs(const BEE_Prefs *prefs)
{
	if (!prefs)
		return BEEp_BadParam(BEEp_SiteCmdPrefs, "BEE_SetPrefs");
	// Takes the previous prefs, or the defaults if none were set, so the cache can compare the old
	// values with the new.
	const BEE_Prefs before = gPrefsSet ? gPrefs : DefaultPrefs();
	gPrefs = *prefs;
	gPrefsSet = true;
	// The new cap is applied as steps are added; steps already beyond it stay until then.
	gUndo.maxGroups = prefs->undoLevels;
	gRedo.maxGroups = prefs->undoLevels;
	return BEEp_CachePrefsChanged(before, gPrefs);
}

ErrCode BEE_GetPrefs(BEE_Prefs *prefs)
{
	if (!prefs)
		return BEEp_BadParam(BEEp_SiteCmdPrefs, "BEE_GetPrefs");
	*prefs = gPrefsSet ? gPrefs : DefaultPrefs();
	return VT_ErrNone;
}

ErrCode BEEp_ResetCommands(void)
{
	// Depth is cleared before the stacks, so Clear leaves nextStartsGroup false.
	gUndo.depth = 0;
	BEE_ClearUndoRedo();
	gUndo.name.clear();
	gUndo.nameIsText = false;
	gUndo.nameCommand = 0;
	gUndo.maxGroups = gRedo.maxGroups = BEE_BIRTH_UNDO_LEVELS;
	gPrefsSet = false;
	gInUndo = 0;
	gInhibit = false;
	BEEp_DisposeScrapSlots();
	return VT_ErrNone;
}
