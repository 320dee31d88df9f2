/*
 * BEE_CmdLayersPublic.cpp -- the BEE_Cmd... operations on layers and masks: each is one undo group
 * of numbered commands.
 */
#include "BEE/indep/BEEp_LayerCmd.h"

#include <cstring>

namespace {

// Packs a pointer into one intptr_t argument word, so handles and strings can travel in the same
// word array as integers.
intptr_t W(const void *p)
{
	return reinterpret_cast<intptr_t>(p);
}

/* One command as its own group. */
ErrCode Single(int32_t number, BEE_CmdArgs args)
{
	// The args copy is local to this call, so anything the command writes back into it is lost;
	// commands whose answer matters go through Making instead.
	return BEEp_InGroup(nullptr, number, [&] { return BEE_DoCommand(number, &args); });
}

/* One command as its own group, giving the handle it answers in word[0] through *out (may be
 * null; null on failure). */
template <typename H>
ErrCode Making(int32_t number, BEE_CmdArgs args, H *out)
{
	// *out is cleared before the command runs, so a failed command leaves the caller with null
	// rather than a stale handle. A null out only skips the reporting.
	if (out)
		*out = nullptr;
	const ErrCode err = BEEp_InGroup(nullptr, number, [&] { return BEE_DoCommand(number, &args); });
	// The handle is read from word[0] of the local copy after the command, and only when the group
	// succeeded.
	if (!err && out)
		*out = reinterpret_cast<H>(args.word[0]);
	return err;
}

/* Whether the layer, as it stands, neither shows nor sounds. */
bool Silent(BEE_LayerH layer)
{
	// A layer counts as silent when video is switched off and audio is either switched off or
	// absent. For example, switches holding only BEE_SwitchAudio with hasAudio 0 give true.
	const uint32_t switches = BEEp_LayerRec(layer).switches;
	int32_t hasAudio = 0;
	// hasAudio starts at 0, so if the query fails the layer is treated as having no audio.
	BEE_LayerHasAudio(layer, &hasAudio);
	return !(switches & BEE_SwitchVideo) && !((switches & BEE_SwitchAudio) && hasAudio);
}

/* The present transfer mode, flags and matte of a layer for command 36, one of them replaced. */
ErrCode TransferArgs(BEE_LayerH layer, BEE_CmdArgs *args)
{
	// Checks the handle for this command and resolves it into layer. On failure the command's
	// error is returned and args is left untouched.
	if (ErrCode err = BEEp_LayerCmdLayer(W(layer), BEE_CmdIdTransferMode, &layer))
		return err;
	// Fills word[2..5] with layer, mode, flags and matte as they stand now. Callers overwrite only
	// the slot they change, so command 36 rewrites the other two with their present values.
	const BEE_Layer &r = BEEp_LayerRec(layer);
	*args = {{0, 0, W(layer), (intptr_t)r.transferMode, (intptr_t)r.transferFlags, (intptr_t)r.trackMatte}};
	return VT_ErrNone;
}

} // namespace

ErrCode BEE_CmdSetLayerSwitch(BEE_LayerH layer, uint32_t mask, int32_t on)
{
	// The switch change and any unsolo that follows share one group, so one undo restores both.
	return BEEp_InGroup(nullptr, BEE_CmdIdToggleSwitch, [&]() -> ErrCode {
		// The switches are read before the command, because the command changes them. A handle
		// that is not a layer gives 0, so switchedOff is false and nothing beyond the toggle
		// happens.
		const uint32_t before = BEEp_IsLayer(layer) ? BEEp_LayerRec(layer).switches : 0;
		// on is reduced to 0 or 1 before it goes into word[4].
		BEE_CmdArgs args = {{0, 0, W(layer), (intptr_t)mask, on != 0}};
		if (ErrCode err = BEE_DoCommand(BEE_CmdIdToggleSwitch, &args))
			return err;
		/* only a change that switches something off can silence a soloed layer */
		const bool switchedOff = !on && (before & mask) != 0;
		const bool soloed = BEEp_LayerRec(layer).switches & BEE_SwitchSolo;
		// Returns early unless something was switched off, the switch was not solo itself, the
		// layer is soloed and now silent. Example: Solo|Video without audio, mask Video, on 0:
		// before&mask is nonzero, the layer is soloed and silent, so solo is then cleared.
		if (!switchedOff || mask == BEE_SwitchSolo || !soloed || !Silent(layer))
			return VT_ErrNone;
		BEE_CmdArgs solo = {{0, 0, W(layer), BEE_SwitchSolo, 0}};
		return BEE_DoCommand(BEE_CmdIdToggleSwitch, &solo);
	});
}

ErrCode BEE_CmdSetLayerParent(BEE_LayerH layer, BEE_LayerH parent)
{
	return Single(BEE_CmdIdSetLayerParent, {{0, 0, W(layer), W(parent)}});
}

ErrCode BEE_CmdNewLayer(BEE_ItemH comp, BEE_ItemH source, int32_t index, BEE_LayerH *layer)
{
	// The new layer's handle comes back through *layer, and index is passed on unchecked.
	return Making(BEE_CmdIdNewLayer, {{0, 0, W(comp), W(source), index}}, layer);
}

ErrCode BEE_CmdNewSolidLayer(BEE_ItemH comp, const char *name, int32_t width, int32_t height,
                             uint32_t color, int32_t index, BEE_LayerH *layer)
{
	// Argument order is comp, name, width, height, color, index. color goes through intptr_t from
	// uint32_t, so high bits are not sign-extended.
	return Making(BEE_CmdIdNewSolidLayer, {{0, 0, W(comp), W(name), width, height, (intptr_t)color, index}},
	              layer);
}

ErrCode BEE_CmdNewLight(BEE_ItemH comp, const char *name, int32_t lightType, BEE_LayerH *layer)
{
	return Making(BEE_CmdIdNewLight, {{0, 0, W(comp), W(name), lightType}}, layer);
}

ErrCode BEE_CmdNewCamera(BEE_ItemH comp, const char *name, BEE_LayerH *layer)
{
	return Making(BEE_CmdIdNewCamera, {{0, 0, W(comp), W(name)}}, layer);
}

ErrCode BEE_CmdRemoveLayer(BEE_LayerH layer)
{
	// Removing a layer is the clear-layer command.
	return Single(BEE_CmdIdClearLayer, {{0, 0, W(layer)}});
}

ErrCode BEE_CmdDuplicateLayer(BEE_LayerH layer, BEE_LayerH *copy)
{
	return Making(BEE_CmdIdDuplicateLayer, {{0, 0, W(layer)}}, copy);
}

ErrCode BEE_CmdMoveLayer(BEE_LayerH layer, int32_t index)
{
	return Single(BEE_CmdIdLayerReorder, {{0, 0, W(layer), index}});
}

ErrCode BEE_CmdSetLayerName(BEE_LayerH layer, const char *name)
{
	return Single(BEE_CmdIdLayerName, {{0, 0, W(layer), W(name)}});
}

ErrCode BEE_CmdSetLayerTime(BEE_LayerH layer, int32_t which, const T_Time *time)
{
	// A null time is rejected before any group is opened, with the bad-argument error for this
	// command.
	if (!time)
		return BEEp_CmdBadArg(BEE_CmdIdLayerTimeChange);
	// The time is split into its value in word[4] and its scale in word[5].
	return Single(BEE_CmdIdLayerTimeChange, {{0, 0, W(layer), which, time->value, (intptr_t)time->scale}});
}

ErrCode BEE_CmdSetLayerStretch(BEE_LayerH layer, const M_Ratio *stretch)
{
	if (!stretch)
		return BEEp_CmdBadArg(BEE_CmdIdLayerStretch);
	return Single(BEE_CmdIdLayerStretch, {{0, 0, W(layer), stretch->value, (intptr_t)stretch->scale}});
}

ErrCode BEE_CmdSetLayerQuality(BEE_LayerH layer, int32_t quality)
{
	return Single(BEE_CmdIdQualityChange, {{0, 0, W(layer), quality}});
}

ErrCode BEE_CmdSetLayerTransferMode(BEE_LayerH layer, int32_t mode, uint32_t flags)
{
	BEE_CmdArgs args = {};
	// Nothing runs if the layer can't be resolved, since the other transfer values are needed to
	// fill the unchanged slots.
	if (ErrCode err = TransferArgs(layer, &args))
		return err;
	// Mode and flags are replaced while word[5] keeps the present track matte.
	args.word[3] = mode;
	args.word[4] = (intptr_t)flags;
	return Single(BEE_CmdIdTransferMode, args);
}

ErrCode BEE_CmdSetLayerTrackMatte(BEE_LayerH layer, int32_t matte)
{
	BEE_CmdArgs args = {};
	if (ErrCode err = TransferArgs(layer, &args))
		return err;
	// Only the matte changes; mode and flags go back to the command unchanged.
	args.word[5] = matte;
	return Single(BEE_CmdIdTransferMode, args);
}

ErrCode BEE_CmdSetLightType(BEE_LayerH layer, int32_t lightType)
{
	return Single(BEE_CmdIdLightType, {{0, 0, W(layer), lightType}});
}

ErrCode BEE_CmdSetCameraFilmSize(BEE_LayerH layer, double filmSize)
{
	// A double does not fit an integer word, so word[3] holds the address of this parameter and
	// the command reads the value through it.
	return Single(BEE_CmdIdCameraFilmSize, {{0, 0, W(layer), W(&filmSize)}});
}

ErrCode BEE_CmdSetLayerLabel(BEE_LayerH layer, int32_t label)
{
	return Single(BEE_CmdIdLayerLabel, {{0, 0, W(layer), label}});
}

ErrCode BEE_CmdSetLayerComment(BEE_LayerH layer, const char *comment)
{
	return Single(BEE_CmdIdLayerComment, {{0, 0, W(layer), W(comment)}});
}

ErrCode BEE_CmdAddMask(BEE_LayerH layer, int32_t index, const char *name, BEE_MaskH *mask)
{
	// Here word[3] is the index and word[4] the name. The handler accepts -1 to append after the
	// last mask and returns the new mask in word[0].
	return Making(BEE_CmdIdAddMask, {{0, 0, W(layer), index, W(name)}}, mask);
}

ErrCode BEE_CmdDeleteMask(BEE_LayerH layer, int32_t index)
{
	return Single(BEE_CmdIdDeleteMask, {{0, 0, W(layer), index}});
}

ErrCode BEE_CmdMoveMask(BEE_LayerH layer, int32_t index, int32_t newIndex)
{
	// index picks the mask and newIndex its new place. Both must lie within the present mask
	// count.
	return Single(BEE_CmdIdMaskReorder, {{0, 0, W(layer), index, newIndex}});
}

ErrCode BEE_CmdSetMaskName(BEE_LayerH layer, int32_t index, const char *name)
{
	return Single(BEE_CmdIdMaskName, {{0, 0, W(layer), index, W(name)}});
}

ErrCode BEE_CmdSetMaskMode(BEE_LayerH layer, int32_t index, int32_t mode)
{
	return Single(BEE_CmdIdMaskMode, {{0, 0, W(layer), index, mode}});
}

ErrCode BEE_CmdSetMaskColor(BEE_LayerH layer, int32_t index, uint32_t color)
{
	return Single(BEE_CmdIdMaskColor, {{0, 0, W(layer), index, (intptr_t)color}});
}

ErrCode BEE_CmdSetMaskInverted(BEE_LayerH layer, int32_t index, int32_t on)
{
	// on is reduced to 0 or 1, because the handler rejects any other value of word[4].
	return Single(BEE_CmdIdMaskInvert, {{0, 0, W(layer), index, on != 0}});
}

ErrCode BEE_CmdSetMaskMotionBlur(BEE_LayerH layer, int32_t index, int32_t on)
{
	return Single(BEE_CmdIdMaskMotionBlur, {{0, 0, W(layer), index, on != 0}});
}

ErrCode BEE_CmdSetMaskLocked(BEE_LayerH layer, int32_t index, int32_t on)
{
	return Single(BEE_CmdIdMaskLock, {{0, 0, W(layer), index, on != 0}});
}
