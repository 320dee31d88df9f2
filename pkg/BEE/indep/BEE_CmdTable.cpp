/*
 * BEE_CmdTable.cpp -- the command table: each number's handler, flags and undo name. Numbers
 * whose objects (effects, footage, guides, proxies) are not part of this library yet have no
 * handler: running them beeps and answers 5.
 */
#include "BEE/indep/BEEp_ProjectFile.h"

namespace {

// Short aliases for the command flag bits so the table rows stay on one line; a row's flags are
// these bits ORed together, or 0 for none.
constexpr uint16_t NU = BEE_CmdFlagNotUndoable;
constexpr uint16_t NR = BEE_CmdFlagNoUndoReport;
constexpr uint16_t CO = BEE_CmdFlagCollapsible;
constexpr uint16_t CL = BEE_CmdFlagMarkClean;
constexpr uint16_t KD = BEE_CmdFlagKeepDirty;

// Row n describes command number n and sits at index n - 1. Each row holds the handler (null where
// there is none), the flag bits and the undo-name string id (0 where none is given). Every row
// carrying NU has 0 for its name. Some numbers share a handler and differ only in flags: 25 and 26
// differ by CO, 28 and 29 by KD. Numbers 37 and 65 are identical rows. If BEE_CMD_COUNT were
// larger than the 92 rows written, the remaining rows would be zero-initialised, with a null
// handler, no flags and no name.
const BEEp_CmdEntry kCommands[BEE_CMD_COUNT] = {
	/*  1 */ {BEEp_CmdRemoveItem, 0, BEEp_StrUndoRemoveItem},
	/*  2 */ {BEEp_CmdNewProject, NU | NR | CL, 0},
	/*  3 */ {BEEp_CmdCloseProject, NU | NR, 0},
	/*  4 */ {BEEp_CmdSaveProject, NU | NR | CL, 0},
	/*  5 */ {BEEp_CmdOpenProject, NU | NR | KD, 0},
	/*  6 */ {BEEp_CmdImportProject, NU | NR, 0},
	/*  7 */ {nullptr, CO | KD, 0},
	/*  8 */ {BEEp_CmdCopy, KD, BEEp_StrUndoCopy},
	/*  9 */ {BEEp_CmdPasteLayer, 0, BEEp_StrUndoPasteLayer},
	/* 10 */ {BEEp_CmdKeyframeChange, CO, BEEp_StrUndoKeyframeChange},
	/* 11 */ {BEEp_CmdNewComp, 0, BEEp_StrUndoNewComp},
	/* 12 */ {BEEp_CmdNewLayer, 0, BEEp_StrUndoNewLayer},
	/* 13 */ {BEEp_CmdNewSolidLayer, 0, BEEp_StrUndoNewLayer},
	/* 14 */ {nullptr, 0, BEEp_StrUndoImport},
	/* 15 */ {BEEp_CmdCompSettings, 0, BEEp_StrUndoCompSettings},
	/* 16 */ {BEEp_CmdCompDuration, 0, BEEp_StrUndoCompDuration},
	/* 17 */ {BEEp_CmdShutterAngle, 0, BEEp_StrUndoShutterAngle},
	/* 18 */ {nullptr, 0, BEEp_StrUndoApplyEffect},
	/* 19 */ {nullptr, 0, BEEp_StrUndoDeleteEffect},
	/* 20 */ {nullptr, 0, BEEp_StrUndoEffectToggle},
	/* 21 */ {nullptr, 0, BEEp_StrUndoEffectReorder},
	/* 22 */ {BEEp_CmdClearLayer, 0, BEEp_StrUndoClearLayer},
	/* 23 */ {BEEp_CmdChangeValue, CO, BEEp_StrUndoChangeValue},
	/* 24 */ {BEEp_CmdRemoveKeyframe, 0, BEEp_StrUndoRemoveKeyframe},
	/* 25 */ {BEEp_CmdInterpChange, 0, BEEp_StrUndoInterpChange},
	/* 26 */ {BEEp_CmdInterpChange, CO, BEEp_StrUndoInterpChange},
	/* 27 */ {BEEp_CmdLayerTimeChange, 0, BEEp_StrUndoLayerTimeChange},
	/* 28 */ {BEEp_CmdTimeChange, CO, BEEp_StrUndoTimeChange},
	/* 29 */ {BEEp_CmdTimeChange, CO | KD, BEEp_StrUndoTimeChange},
	/* 30 */ {BEEp_CmdNameChange, 0, BEEp_StrUndoNameChange},
	/* 31 */ {nullptr, 0, BEEp_StrUndoResolutionChange},
	/* 32 */ {BEEp_CmdLayerReorder, 0, BEEp_StrUndoLayerReorder},
	/* 33 */ {nullptr, 0, BEEp_StrUndoBackgroundColor},
	/* 34 */ {BEEp_CmdLayerStretch, 0, BEEp_StrUndoLayerStretch},
	/* 35 */ {BEEp_CmdQualityChange, 0, BEEp_StrUndoQualityChange},
	/* 36 */ {BEEp_CmdTransferMode, 0, BEEp_StrUndoTransferMode},
	/* 37 */ {BEEp_CmdMaskInvert, 0, BEEp_StrUndoMaskInvert},
	/* 38 */ {BEEp_CmdToggleSwitch, 0, BEEp_StrUndoToggleSwitch},
	/* 39 */ {nullptr, 0, BEEp_StrUndoCompSwitch},
	/* 40 */ {BEEp_CmdSolidSettings, 0, BEEp_StrUndoSolidSettings},
	/* 41 */ {BEEp_CmdDuplicateLayer, 0, BEEp_StrUndoDuplicateLayer},
	/* 42 */ {nullptr, 0, BEEp_StrUndoDuplicateComp},
	/* 43 */ {nullptr, 0, BEEp_StrUndoReplaceSource},
	/* 44 */ {nullptr, 0, BEEp_StrUndoReplaceItem},
	/* 45 */ {nullptr, 0, BEEp_StrUndoInterpretFootage},
	/* 46 */ {nullptr, 0, BEEp_StrUndoInterpretProxy},
	/* 47 */ {nullptr, 0, BEEp_StrUndoCompoundControl},
	/* 48 */ {nullptr, NU | NR, 0},
	/* 49 */ {nullptr, NU | NR, 0},
	/* 50 */ {BEEp_CmdNull, 0, BEEp_StrUndoNullCommand},
	/* 51 */ {BEEp_CmdEase, CO, BEEp_StrUndoEase},
	/* 52 */ {BEEp_CmdTangent, CO, BEEp_StrUndoTangent},
	/* 53 */ {nullptr, 0, BEEp_StrUndoTimeMarker},
	/* 54 */ {BEEp_CmdLayerName, 0, BEEp_StrUndoLayerName},
	/* 55 */ {BEEp_CmdKeyframeFlag, CO, BEEp_StrUndoKeyframeFlag},
	/* 56 */ {nullptr, 0, BEEp_StrUndoSetProxy},
	/* 57 */ {nullptr, 0, BEEp_StrUndoProxyToggle},
	/* 58 */ {nullptr, CO | KD, 0},
	/* 59 */ {nullptr, 0, BEEp_StrUndoReplaceFootage},
	/* 60 */ {BEEp_CmdNewFolder, 0, BEEp_StrUndoNewFolder},
	/* 61 */ {BEEp_CmdChangeFolder, 0, BEEp_StrUndoChangeFolder},
	/* 62 */ {BEEp_CmdMoveItem, 0, BEEp_StrUndoMoveItem},
	/* 63 */ {nullptr, CO, 0},
	/* 64 */ {nullptr, 0, BEEp_StrUndoRememberInterp},
	/* 65 */ {BEEp_CmdMaskInvert, 0, BEEp_StrUndoMaskInvert},
	/* 66 */ {BEEp_CmdMaskName, 0, BEEp_StrUndoMaskName},
	/* 67 */ {BEEp_CmdMaskMode, 0, BEEp_StrUndoMaskMode},
	/* 68 */ {BEEp_CmdMaskColor, 0, BEEp_StrUndoMaskColor},
	/* 69 */ {BEEp_CmdMaskMotionBlur, 0, BEEp_StrUndoMaskMotionBlur},
	/* 70 */ {BEEp_CmdAddMask, 0, BEEp_StrUndoAddMask},
	/* 71 */ {BEEp_CmdDeleteMask, 0, BEEp_StrUndoDeleteMask},
	/* 72 */ {BEEp_CmdMaskReorder, 0, BEEp_StrUndoMaskReorder},
	/* 73 */ {nullptr, 0, BEEp_StrUndoNewGuide},
	/* 74 */ {nullptr, 0, BEEp_StrUndoRemoveGuide},
	/* 75 */ {nullptr, 0, BEEp_StrUndoGuideMove},
	/* 76 */ {nullptr, 0, BEEp_StrUndoCompoundControl},
	/* 77 */ {BEEp_CmdItemLabel, 0, BEEp_StrUndoLabelChange},
	/* 78 */ {BEEp_CmdLayerLabel, 0, BEEp_StrUndoLabelChange},
	/* 79 */ {BEEp_CmdItemComment, 0, BEEp_StrUndoCommentChange},
	/* 80 */ {BEEp_CmdLayerComment, 0, BEEp_StrUndoCommentChange},
	/* 81 */ {nullptr, 0, BEEp_StrUndoEffectName},
	/* 82 */ {nullptr, 0, BEEp_StrUndoRulerOrigin},
	/* 83 */ {BEEp_CmdMaskLock, 0, BEEp_StrUndoMaskLock},
	/* 84 */ {BEEp_CmdNewLight, 0, BEEp_StrUndoNewLight},
	/* 85 */ {BEEp_CmdNewCamera, 0, BEEp_StrUndoNewCamera},
	/* 86 */ {BEEp_CmdSetExpression, 0, BEEp_StrUndoSetExpression},
	/* 87 */ {BEEp_CmdSetExprFlags, 0, BEEp_StrUndoSetExprFlags},
	/* 88 */ {BEEp_CmdSetLayerParent, 0, BEEp_StrUndoSetLayerParent},
	/* 89 */ {BEEp_CmdProjectSettings, 0, BEEp_StrUndoProjectSettings},
	/* 90 */ {BEEp_CmdCameraView, 0, BEEp_StrUndoCameraView},
	/* 91 */ {BEEp_CmdLightType, 0, BEEp_StrUndoLightType},
	/* 92 */ {BEEp_CmdCameraFilmSize, 0, BEEp_StrUndoCameraFilmSize},
};

} // namespace

// Looks up a command by its 1-based number. The caller must keep number within 1 through
// BEE_CMD_COUNT, because the index is not checked here.
const BEEp_CmdEntry &BEEp_Command(int32_t number)
{
	// Converts to a 0-based index; for example, number 26 reads kCommands[25], the InterpChange
	// row with the CO flag.
	return kCommands[number - 1];
}
