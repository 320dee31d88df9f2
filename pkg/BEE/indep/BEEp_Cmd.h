/*
 * BEEp_Cmd.h -- what the dispatcher, the undo stacks, the command handlers and the clipboard
 * share (private to the library): their messages, report sites, the undo record and the table.
 */
#ifndef BEEP_CMD_H
#define BEEP_CMD_H

#include <memory>
#include <string>
#include <vector>

#include "BEE/indep/BEEp.h"
#include "TDB.h"

/* The commands' messages, appended to BEE's string table in this order (X(index name, text)). */
#define BEEp_CMD_STRINGS(X) \
	X(UndoRemoveItem, "Remove Item") \
	X(UndoCopy, "Copy") \
	X(UndoPasteLayer, "Paste Layer") \
	X(UndoKeyframeChange, "Keyframe Change") \
	X(UndoNewComp, "New Composition") \
	X(UndoNewLayer, "New Layer") \
	X(UndoImport, "Import") \
	X(UndoCompSettings, "Composition Settings") \
	X(UndoCompDuration, "Composition Duration") \
	X(UndoShutterAngle, "Shutter Angle") \
	X(UndoApplyEffect, "Apply Effect") \
	X(UndoDeleteEffect, "Delete Effect") \
	X(UndoEffectToggle, "Effect Toggle") \
	X(UndoEffectReorder, "Effect Reordering") \
	X(UndoClearLayer, "Clear Layer") \
	X(UndoChangeValue, "Change Value") \
	X(UndoRemoveKeyframe, "Remove Keyframe") \
	X(UndoInterpChange, "Interpolation Change") \
	X(UndoLayerTimeChange, "Layer Time Change") \
	X(UndoNameChange, "Name Change") \
	X(UndoResolutionChange, "Resolution Change") \
	X(UndoLayerReorder, "Layer Reordering") \
	X(UndoBackgroundColor, "Background Color Change") \
	X(UndoLayerStretch, "Layer Stretch") \
	X(UndoQualityChange, "Quality Change") \
	X(UndoTransferMode, "Transfer Mode") \
	X(UndoMaskInvert, "Mask Invert") \
	X(UndoToggleSwitch, "Toggle Switch") \
	X(UndoCompSwitch, "Composition Switch") \
	X(UndoSolidSettings, "Solid Settings") \
	X(UndoDuplicateLayer, "Duplicate Layer") \
	X(UndoDuplicateComp, "Duplicate Composition") \
	X(UndoReplaceSource, "Replace Source") \
	X(UndoReplaceItem, "Replace Item") \
	X(UndoInterpretFootage, "Interpret Footage") \
	X(UndoInterpretProxy, "Interpret Proxy") \
	X(UndoCompoundControl, "Compound Control Change") \
	X(UndoNullCommand, "Null Command") \
	X(UndoEase, "Ease Adjustment") \
	X(UndoTangent, "Tangent Adjustment") \
	X(UndoTimeMarker, "Time Marker Change") \
	X(UndoLayerName, "Layer Name") \
	X(UndoKeyframeFlag, "Keyframe Flag") \
	X(UndoSetProxy, "Set Proxy") \
	X(UndoProxyToggle, "Proxy Toggle") \
	X(UndoReplaceFootage, "Replace Footage") \
	X(UndoNewFolder, "New Folder") \
	X(UndoChangeFolder, "Change Folder") \
	X(UndoMoveItem, "Move Item") \
	X(UndoRememberInterp, "Remember Interpretation") \
	X(UndoMaskName, "Mask Name") \
	X(UndoMaskMode, "Mask Mode") \
	X(UndoMaskColor, "Mask Color") \
	X(UndoMaskMotionBlur, "Mask Motion Blur") \
	X(UndoAddMask, "Add Mask") \
	X(UndoDeleteMask, "Delete Mask") \
	X(UndoMaskReorder, "Mask Reordering") \
	X(UndoNewGuide, "New Guide") \
	X(UndoRemoveGuide, "Remove Guide") \
	X(UndoGuideMove, "Guide Move") \
	X(UndoLabelChange, "Label Change") \
	X(UndoCommentChange, "Comment Change") \
	X(UndoEffectName, "Effect Name Change") \
	X(UndoRulerOrigin, "Ruler Origin") \
	X(UndoMaskLock, "Mask Lock") \
	X(UndoNewLight, "New Light") \
	X(UndoNewCamera, "New Camera") \
	X(UndoSetExpression, "Set Expression") \
	X(UndoSetExprFlags, "Set Expression Flags") \
	X(UndoSetLayerParent, "Set Layer Parent") \
	X(UndoCameraView, "Camera View") \
	X(UndoLightType, "Light Type") \
	X(UndoCameraFilmSize, "Camera Film Size") \
	X(UndoClipboardChange, "Clipboard Change") \
	X(CommandNumber, "command #%ld") \
	X(CantUndo, "can't undo last action.") \
	X(AllocScrap, "clipboard data") \
	X(AllocScrapStreams, "clipboard streams") \
	X(AllocKeyText, "keyframe text") \
	X(AllocExpression, "expression text") \
	X(LayersAsText, "Vantor must have keyframes selected from one layer in order to export them as text.") \
	X(KeyTextTitle5, "Norvel Vantor 5.0 Keyframe Data") \
	X(KeyTextTitle4, "Norvel Vantor 4.0 Keyframe Data") \
	X(KeyTextUnitsPerSecond, "Units Per Second") \
	X(KeyTextSourceWidth, "Source Width") \
	X(KeyTextSourceHeight, "Source Height") \
	X(KeyTextSourceAspect, "Source Pixel Aspect Ratio") \
	X(KeyTextCompAspect, "Comp Pixel Aspect Ratio") \
	X(KeyTextPointOfInterest, "Point of Interest") \
	X(KeyTextEffectParam, "Effect Parameter #") \
	X(KeyTextFrame, "Frame") \
	X(KeyTextEnd, "End of Keyframe Data") \
	X(KeyTextError, "invalid clipboard format -- %s (line %ld, near column %ld).") \
	X(KeyTextNumber, "expecting a number") \
	X(KeyTextExtra, "extra data") \
	X(KeyTextRange, "value out of range") \
	X(KeyTextIncorrect, "incorrect data") \
	X(KeyTextDuplicated, "duplicated information") \
	X(KeyTextOrder, "repeated or incorrectly ordered property") \
	X(KeyTextMore, "expecting more data") \
	X(KeyTextWhole, "expecting a whole number") \
	X(KeyTextConstant, "constant property (no frame specified) can have only one value") \
	X(KeyTextPositive, "value must be greater than zero") \
	X(KeyTextExpecting, "expecting \"%s\"") \
	X(KeyTextNonNumeric, "non-numeric data \"%s\"") \
	X(KeyTextUnparsable, "unable to parse clipboard.")

#define BEEp_CMD_STRING_TEXT(name, text) text,
/* The texts, for the table's initialiser. */
#define BEEp_CMD_STRING_TEXTS BEEp_CMD_STRINGS(BEEp_CMD_STRING_TEXT)

#define BEEp_CMD_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrCmdBefore = BEEp_StrCmdFirst - 1,
	BEEp_CMD_STRINGS(BEEp_CMD_STRING_INDEX)
	BEEp_StrCmdAfter
};
static_assert((int)BEEp_StrCmdAfter == (int)BEEp_StrCmdEnd, "the commands' block of the string table");

/* Report sites of the dispatcher and the clipboard, (26 << 16) | site. The three fixed ones are
 * the locations a shell knows the dispatcher's reports by. */
enum {
	BEEp_SiteCmdInconsistent = 2,   /* "command #<n>", "can't undo last action." when recording */
	BEEp_SiteCmdUndo = 9,           /* "can't undo last action." */
	BEEp_SiteCmdRedo = 10,
	BEEp_SiteCmdGroup = 500,
	BEEp_SiteCmdArgs,
	BEEp_SiteCmdItems,
	BEEp_SiteCmdStreams,
	BEEp_SiteCmdPrefs,
	BEEp_SiteScrap = 600,
	BEEp_SiteScrapAlloc,
	BEEp_SiteKeyTextWrite = 700,
	BEEp_SiteKeyTextRead = 800
};

/* ---- undo records ---------------------------------------------------------------------------------
 * A part of a step: what one change took, kept so that exchanging it with the present state takes
 * the change back, and exchanging again brings it back. */
class BEEp_UndoPart {
public:
	virtual ~BEEp_UndoPart() = default;
	/* Exchanges the kept state with the present one. */
	virtual ErrCode Swap() = 0;
	/* Whether this part already keeps the state of target (a stream, an item field set...), so
	 * that a collapsed change of it needs no part of its own. */
	virtual bool Keeps(const void *target, int32_t aspect) const = 0;
};

/* What a handler records: the parts of one entry. Swapping runs them last to first while the
 * step is done (undo), and first to last while it is taken back (redo). */
class BEEp_UndoRecord {
public:
	ErrCode Swap();
	bool Keeps(const void *target, int32_t aspect) const;
	void Add(std::unique_ptr<BEEp_UndoPart> part) { parts_.push_back(std::move(part)); }
	bool Empty() const { return parts_.empty(); }

private:
	std::vector<std::unique_ptr<BEEp_UndoPart>> parts_;
	bool undone_ = false;
};

/* A handler runs a command with args (its own copy). merge is the entry the command collapses
 * into (its parts extended when the change touches a state it does not keep yet), or null; then
 * *record stays null. Otherwise *record receives the new entry's record (null: nothing to undo). */
typedef ErrCode (*BEEp_CmdHandler)(BEE_CmdArgs *args, BEEp_UndoRecord *merge,
                                   std::unique_ptr<BEEp_UndoRecord> *record);

struct BEEp_CmdEntry {
	BEEp_CmdHandler handler;
	uint16_t flags;
	int32_t undoName;    /* string index, 0 when none */
};
/* Entry of command number 1..92. */
const BEEp_CmdEntry &BEEp_Command(int32_t number);

/* The record a handler gives (or extends): the merge target, else a new record. */
BEEp_UndoRecord &BEEp_RecordFor(BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record);

/* Bad-argument report of a command, answering 3. */
ErrCode BEEp_CmdBadArg(int32_t number);

/* Handlers (BEE_CmdItems.cpp, BEE_CmdStreams.cpp, BEE_Scrap.cpp). */
ErrCode BEEp_CmdRemoveItem(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNewProject(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdCloseProject(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNewComp(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNewFolder(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdCompSettings(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdCompDuration(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdShutterAngle(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdTimeChange(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNameChange(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdSolidSettings(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNull(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdChangeFolder(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMoveItem(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdItemLabel(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdItemComment(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdProjectSettings(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdKeyframeChange(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdChangeValue(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdRemoveKeyframe(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdInterpChange(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdEase(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdTangent(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdKeyframeFlag(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdSetExpression(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdSetExprFlags(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdCopy(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);

/* Runs fn inside a group named by command number (or by name when not null): BEE_EndGroup on
 * every path; the first error, else the error of ending the group. */
template <typename Fn>
ErrCode BEEp_InGroup(const char *name, int32_t number, Fn fn)
{
	if (ErrCode err = BEE_StartGroup(name, number))
		return err;
	const ErrCode err = fn();
	const ErrCode endErr = BEE_EndGroup();
	return err ? err : endErr;
}

/* ---- the dispatcher's state (BEE_Undo.cpp) -------------------------------------------------------- */

/* Non-zero while a handler runs for undo, redo or another command. */
int32_t BEEp_InUndo(void);
/* Raises the in-undo counter for the life of the guard. */
class BEEp_UndoGuard {
public:
	BEEp_UndoGuard();
	~BEEp_UndoGuard();
	BEEp_UndoGuard(const BEEp_UndoGuard &) = delete;
	BEEp_UndoGuard &operator=(const BEEp_UndoGuard &) = delete;
};
/* The record of the top undo entry when it was made by handler and collapsing is not inhibited;
 * else null. */
BEEp_UndoRecord *BEEp_CollapseTarget(BEEp_CmdHandler handler);
/* Pushes an entry of command number on the undo stack (a group of its own when none is open). */
ErrCode BEEp_PushUndo(int32_t number, const BEE_CmdArgs &args, std::unique_ptr<BEEp_UndoRecord> record);
void BEEp_ClearUndoStack(void);
/* Resets the inhibit-collapsing switch (after every command). */
void BEEp_ResetInhibit(void);

/* The clipboard slots' scraps are disposed of with the dispatcher (BEEp_ResetCommands). */
void BEEp_DisposeScrapSlots(void);

#endif
