/*
 * BEE_CmdDispatch.cpp -- BEE_DoCommand: the one way every change reaches the project.
 */
#include "BEE/indep/BEEp_Cmd.h"

#include <cstdio>

#include "EMUL.h"

namespace {

// Formats the out-of-range number into a U_BUFFER_SIZE buffer and reports it as an error at the
// inconsistent-command site. The caller gets the generic error, so no handler runs and the project
// is not marked dirty.
ErrCode ReportBadNumber(int32_t number)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, BEEp_Str(BEEp_StrCommandNumber), (long)number);
	Up_ReportErrString(BEEp_Loc(BEEp_SiteCmdInconsistent), U_SevError, text);
	return VT_ErrGeneric;
}

/* Runs the handler and records what it returns. */
ErrCode Run(int32_t number, const BEEp_CmdEntry &entry, BEE_CmdArgs *args)
{
	// While BEEp_InUndo answers nonzero, neither stack is cleared and no new entry is pushed. Only
	// a command run outside undo changes the stacks.
	const bool outsideUndo = BEEp_InUndo() == 0;
	// Any command run outside undo makes the redo stack obsolete, whether or not it later
	// succeeds.
	if (outsideUndo)
		BEE_ClearRedoStack();
	// A command that cannot be undone clears the whole undo stack, gets no merge target, and is
	// handed a record that is thrown away when this block returns.
	if (outsideUndo && (entry.flags & BEE_CmdFlagNotUndoable)) {
		BEEp_ClearUndoStack();
		std::unique_ptr<BEEp_UndoRecord> ignored;
		BEEp_UndoGuard guard;
		return entry.handler(args, nullptr, &ignored);
	}
	BEEp_UndoRecord *merge = nullptr;
	// A collapsible command may be folded into an earlier entry. When BEEp_CollapseTarget answers
	// one, the handler adds to that record and no new entry is pushed.
	if (outsideUndo && (entry.flags & BEE_CmdFlagCollapsible))
		merge = BEEp_CollapseTarget(entry.handler);
	std::unique_ptr<BEEp_UndoRecord> record;
	ErrCode err = VT_ErrNone;
	{
		BEEp_UndoGuard guard;
		err = entry.handler(args, merge, &record);
	}
	// Nothing is pushed after a failure, after a merge, or inside undo.
	if (err || merge || !outsideUndo)
		return err;
	// A success that left nothing to undo is still a success. It is reported only when the entry
	// lacks BEE_CmdFlagNoUndoReport, and the stacks stay as they are.
	if (!record || record->Empty()) {
		if (!(entry.flags & BEE_CmdFlagNoUndoReport))
			Up_ReportErrString(BEEp_Loc(BEEp_SiteCmdInconsistent), U_SevError, BEEp_Str(BEEp_StrCantUndo));
		return VT_ErrNone;
	}
	// The entry keeps the command number and the arguments as the handler left them.
	return BEEp_PushUndo(number, *args, std::move(record));
}

} // namespace

// The command number, formatted into a 64-byte buffer, names the operation in the bad-parameter
// report at the command-arguments site.
ErrCode BEEp_CmdBadArg(int32_t number)
{
	char operation[64];
	std::snprintf(operation, sizeof operation, BEEp_Str(BEEp_StrCommandNumber), (long)number);
	return BEEp_BadParam(BEEp_SiteCmdArgs, operation);
}

ErrCode BEE_DoCommand(int32_t number, BEE_CmdArgs *args)
{
	// Valid numbers run from 1 to BEE_CMD_COUNT. A value of 0 or BEE_CMD_COUNT + 1 is reported and
	// changes nothing.
	if (number < 1 || number > BEE_CMD_COUNT)
		return ReportBadNumber(number);
	const BEEp_CmdEntry &entry = BEEp_Command(number);
	// A table entry with no handler only beeps and answers unimplemented.
	if (!entry.handler) {
		SysBeep(1);
		return VT_ErrUnimplemented;
	}
	// Handlers work on a local copy; a null args becomes a zeroed one. Only words 0 and 1, the
	// handlers' answers, are copied back to the caller.
	BEE_CmdArgs local = args ? *args : BEE_CmdArgs{};
	const ErrCode err = Run(number, entry, &local);
	if (args) {
		args->word[0] = local.word[0];
		args->word[1] = local.word[1];
	}
	// After success the project is marked dirty (1), or clean (0) for entries with
	// BEE_CmdFlagMarkClean. Entries with BEE_CmdFlagKeepDirty leave the flag as it was.
	if (!err && !(entry.flags & BEE_CmdFlagKeepDirty))
		BEE_SetProjectDirty(&BEEp_Project(), (entry.flags & BEE_CmdFlagMarkClean) ? 0 : 1);
	// Runs after every command that reached a handler, whether it succeeded or failed.
	BEEp_ResetInhibit();
	return err;
}

ErrCode BEE_GetCommandInfo(int32_t number, uint16_t *flags, const char **undoName)
{
	// Both outputs are reset first, so a bad number leaves the caller with 0 flags and an empty
	// name.
	if (flags)
		*flags = 0;
	if (undoName)
		*undoName = "";
	if (number < 1 || number > BEE_CMD_COUNT)
		return ReportBadNumber(number);
	const BEEp_CmdEntry &entry = BEEp_Command(number);
	if (flags)
		*flags = entry.flags;
	// An entry with no undo name leaves the empty string in place.
	if (undoName && entry.undoName)
		*undoName = BEEp_Str(entry.undoName);
	return VT_ErrNone;
}
