/*
 * BEEp_LayerCmd.h -- what the layer and mask command handlers share (private to the library):
 * their messages and report sites, the checks of their arguments, the undo parts that keep a
 * layer's values, its place and its streams, and the handlers' declarations.
 */
#ifndef BEEP_LAYERCMD_H
#define BEEP_LAYERCMD_H

#include "BEE/indep/BEEp_Layer.h"
#include "BEE_LayerCmd.h"

/* The layer commands' messages, appended after the layers' block (X(index name, text)). New ones
 * go at the end. */
#define BEEp_LAYERCMD_STRINGS(X) \
	X(SolidLayerName, "Solid") \
	X(CircularPaste, "a layer being pasted has a source that references this composition.  Since circular references are not permitted, a red solid will be substituted.") \
	X(CircularSolidName, "Was Circular Reference") \
	X(AllocLayerComment, "layer comment") \
	X(SwapStreams, "exchanging layer streams")

#define BEEp_LAYERCMD_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrLayerCmdBefore = BEEp_StrLayerAfter - 1,
	BEEp_LAYERCMD_STRINGS(BEEp_LAYERCMD_STRING_INDEX)
	BEEp_StrLayerCmdAfter
};

/* Report sites of the layer commands: 1100..1199. */
enum {
	BEEp_SiteLayerCmdFirst = 1100,
	BEEp_SiteLayerCmdLayer = BEEp_SiteLayerCmdFirst,  /* a damaged layer handed to a command */
	BEEp_SiteLayerCmdItem,                            /* a damaged item handed to a command */
	BEEp_SiteLayerCmdComment,
	BEEp_SiteLayerCmdPaste,
	BEEp_SiteLayerCmdStreams
};

/* ---- arguments --------------------------------------------------------------------------------- */

/* The layer of word: a live layer (else "damaged layer.", 2) of a composition of the project's tree
 * whose list holds it (else the bad-argument report of command number, 3). */
ErrCode BEEp_LayerCmdLayer(intptr_t word, int32_t number, BEE_LayerH *layer);
/* The composition of word: a composition item of the project's tree (damaged: 2; else 3). */
ErrCode BEEp_LayerCmdComp(intptr_t word, int32_t number, BEE_ItemH *comp);
/* The index of layer in its composition's list, -1 when it is not there. */
int32_t BEEp_LayerListIndex(BEE_LayerH layer);
/* The layers of comp (top first). */
std::vector<BEE_LayerH> BEEp_CompLayers(BEE_ItemH comp);
/* Whether composition container holds comp, itself or through the layers of the compositions it
 * holds, at any depth (container == comp counts). */
bool BEEp_CompHolds(BEE_ItemH container, BEE_ItemH comp);
/* Marks the layer's composition as changed (both stamp lists); the shell's answer is not an error
 * of the command. */
void BEEp_TouchLayerComp(BEE_LayerH layer);

/* A new handle holding text with its terminator (null for a null or empty text): a layer's
 * comment. */
ErrCode BEEp_NewLayerComment(const char *text, Handle *comment);

/* ---- undo parts ----------------------------------------------------------------------------------- */

/* Keeps every value of the layer's record that a command changes (name, parent, times, stretch,
 * switches, quality, label, transfer mode, flags and matte, light type, camera values, comment)
 * in record before the first change of them within the entry. */
void BEEp_KeepLayerValues(BEEp_UndoRecord &record, BEE_LayerH layer);
/* Puts the layer at index (0..count) of its composition's list -- taking it out of the list
 * first when it is there -- or, with index BEEp_OUT_OF_LIST, just takes it out; the record keeps
 * where it was. A layer out of its list belongs to the record's part and is disposed of with it,
 * so a new layer is handed over with its first placement. */
#define BEEp_OUT_OF_LIST (-2)
ErrCode BEEp_PlaceLayer(BEEp_UndoRecord &record, BEE_LayerH layer, int32_t index);
/* Rebuilds the layer's streams (BEEp_RebuildLayerStreams) after a change that decides which
 * streams it has; the streams that exist before and after keep their handles, and undo brings
 * every stream back exactly. Nothing changes on failure. */
ErrCode BEEp_RebuildStreamsUndoably(BEEp_UndoRecord &record, BEE_LayerH layer);

/* Disposes of the layer copies of a layers scrap (the list itself stays). */
void BEEp_DisposeScrapLayers(LIST_Handle layers);

/* ---- handlers ------------------------------------------------------------------------------------- */

ErrCode BEEp_CmdPasteLayer(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNewLayer(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNewSolidLayer(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNewLight(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdNewCamera(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdClearLayer(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdDuplicateLayer(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdLayerReorder(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdLayerTimeChange(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdLayerStretch(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdQualityChange(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdTransferMode(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdToggleSwitch(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdLayerName(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdLayerLabel(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdLayerComment(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdSetLayerParent(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdLightType(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdCameraFilmSize(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMaskInvert(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMaskName(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMaskMode(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMaskColor(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMaskMotionBlur(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdAddMask(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdDeleteMask(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMaskReorder(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdMaskLock(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);

#endif
