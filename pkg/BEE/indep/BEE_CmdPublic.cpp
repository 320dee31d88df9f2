/*
 * BEE_CmdPublic.cpp -- the BEE_Cmd... operations on items, the project and streams: each is one
 * undo group of numbered commands.
 */
#include "BEE/indep/BEEp_Cmd.h"

#include <cstring>

namespace {

// Packs a pointer into one intptr_t argument word.
intptr_t W(const void *p)
{
	return reinterpret_cast<intptr_t>(p);
}

/* One command as its own group. */
ErrCode Single(int32_t number, BEE_CmdArgs &args)
{
	// args is taken by reference, so callers can read what the command wrote back, as NewItem and
	// BEE_CmdSetKeyTime do.
	return BEEp_InGroup(nullptr, number, [&] { return BEE_DoCommand(number, &args); });
}

ErrCode NewItem(int32_t number, BEE_CmdArgs &args, BEE_ItemH *item)
{
	// A null item is rejected before any command runs. On failure *item is left null.
	if (!item)
		return BEEp_CmdBadArg(number);
	*item = nullptr;
	const ErrCode err = Single(number, args);
	if (!err)
		*item = reinterpret_cast<BEE_ItemH>(args.word[0]);
	return err;
}

BEE_CmdArgs TimeArgs(intptr_t target, intptr_t which, const T_Time &t)
{
	// Layout shared by time commands: target in word[2], which time in word[3], then the value in
	// word[4] and the scale in word[5].
	return {{0, 0, target, which, t.value, (intptr_t)t.scale}};
}

/* The composition's times kept inside a new duration: the work area within it, the current time
 * at most one frame before its end. */
ErrCode FitTimes(BEE_ItemH comp)
{
	BEE_CompPart part;
	// The comp's values are copied out once, before any of the commands below runs and changes the
	// record they came from.
	std::memcpy(&part, &BEEp_Rec(comp).u.comp, sizeof part);
	T_Time lastFrame, start, duration, current, room;
	// The last frame is the duration minus one frame, raised to zero if negative. In scale 30,
	// with duration 300 and frame 1, it is 299.
	if (ErrCode err = T_SubTime(&part.duration, &part.frameDuration, &lastFrame))
		return err;
	const T_Time zero = {0, part.duration.scale};
	if (ErrCode err = T_MaxTime(&lastFrame, &zero, &lastFrame))
		return err;
	// Continuing in scale 30: work start 320 clips to 299, room is 300-299 = 1, so a work duration
	// of 100 drops to 1, and a current time of 400 clips to 299.
	if (ErrCode err = T_ClipTime(&part.workStart, &zero, &lastFrame, &start))
		return err;
	if (ErrCode err = T_SubTime(&part.duration, &start, &room))
		return err;
	if (ErrCode err = T_MinTime(&part.workDuration, &room, &duration))
		return err;
	if (ErrCode err = T_ClipTime(&part.currentTime, &zero, &lastFrame, &current))
		return err;
	const T_Time times[3] = {start, duration, current};
	const int32_t which[3] = {BEE_CompTimeWorkStart, BEE_CompTimeWorkDuration, BEE_CompTimeCurrent};
	// Three time-change commands in the order start, duration, current. Each runs inside the
	// caller's group and the first failure stops the rest.
	for (int32_t i = 0; i < 3; ++i) {
		BEE_CmdArgs args = TimeArgs(W(comp), which[i], times[i]);
		if (ErrCode err = BEE_DoCommand(BEE_CmdIdTimeChange, &args))
			return err;
	}
	return VT_ErrNone;
}

ErrCode StreamCommand(int32_t number, BEE_CmdArgs args)
{
	// args is a by-value copy, so results written back by the command are not seen by the stream
	// setters that use this.
	return Single(number, args);
}

} // namespace

ErrCode BEE_CmdNewFolder(BEE_ItemH folder, const char *name, BEE_ItemH *item)
{
	BEE_CmdArgs args = {{0, 0, W(folder), W(name)}};
	return NewItem(BEE_CmdIdNewFolder, args, item);
}

ErrCode BEE_CmdNewComp(BEE_ItemH folder, const BEE_CompSettings *settings, BEE_ItemH *item)
{
	if (!item)
		return BEEp_CmdBadArg(BEE_CmdIdNewComp);
	*item = nullptr;
	BEE_ItemH made = nullptr;
	// Creating the comp, applying its settings, setting its duration and fitting its times are one
	// group. *item is set only if all of them succeed.
	const ErrCode err = BEEp_InGroup(nullptr, BEE_CmdIdNewComp, [&]() -> ErrCode {
		BEE_CmdArgs args = {{0, 0, W(folder), W(settings ? settings->name : nullptr)}};
		if (ErrCode e = BEE_DoCommand(BEE_CmdIdNewComp, &args))
			return e;
		made = reinterpret_cast<BEE_ItemH>(args.word[0]);
		// Without settings the comp is only created, under the name null.
		if (!settings)
			return VT_ErrNone;
		// A copy is used so the caller's settings stay unchanged, with item pointing at the comp
		// just made.
		BEE_CompSettings s = *settings;
		s.item = made;
		BEE_CmdArgs set = {{0, 0, W(&s)}};
		if (ErrCode e = BEE_DoCommand(BEE_CmdIdCompSettings, &set))
			return e;
		BEE_CmdArgs duration = {{0, 0, W(made), s.duration.value, (intptr_t)s.duration.scale}};
		if (ErrCode e = BEE_DoCommand(BEE_CmdIdCompDuration, &duration))
			return e;
		return FitTimes(made);
	});
	if (!err)
		*item = made;
	return err;
}

ErrCode BEE_CmdNewSolid(BEE_ItemH folder, const char *name, int32_t width, int32_t height,
                        uint32_t color, BEE_ItemH *item)
{
	// word[2] is 0 and the folder is in word[3]; BEE_CmdSetSolidSettings uses the same command
	// with the solid in word[2] and 0 in word[3].
	BEE_CmdArgs args = {{0, 0, 0, W(folder), width, height, (intptr_t)color, W(name)}};
	return NewItem(BEE_CmdIdSolidSettings, args, item);
}

ErrCode BEE_CmdSetSolidSettings(BEE_ItemH solid, int32_t width, int32_t height, uint32_t color)
{
	// Rejects a null solid, which would otherwise give the argument layout BEE_CmdNewSolid uses.
	if (!solid)
		return BEEp_CmdBadArg(BEE_CmdIdSolidSettings);
	BEE_CmdArgs args = {{0, 0, W(solid), 0, width, height, (intptr_t)color}};
	return Single(BEE_CmdIdSolidSettings, args);
}

ErrCode BEE_CmdRemoveItem(BEE_ItemH item)
{
	BEE_CmdArgs args = {{0, 0, W(item)}};
	return Single(BEE_CmdIdRemoveItem, args);
}

ErrCode BEE_CmdMoveItem(BEE_ItemH item, int32_t index)
{
	BEE_CmdArgs args = {{0, 0, W(item), index}};
	return Single(BEE_CmdIdMoveItem, args);
}

ErrCode BEE_CmdChangeFolder(BEE_ItemH item, BEE_ItemH folder, int32_t index)
{
	// A null folder is rejected here rather than passed to the command.
	if (!folder)
		return BEEp_CmdBadArg(BEE_CmdIdChangeFolder);
	BEE_CmdArgs args = {{0, 0, W(item), W(folder), index}};
	return Single(BEE_CmdIdChangeFolder, args);
}

ErrCode BEE_CmdSetItemName(BEE_ItemH item, const char *name)
{
	BEE_CmdArgs args = {{0, 0, W(item), W(name)}};
	return Single(BEE_CmdIdNameChange, args);
}

ErrCode BEE_CmdSetItemLabel(BEE_ItemH item, int32_t label)
{
	BEE_CmdArgs args = {{0, 0, W(item), label}};
	return Single(BEE_CmdIdItemLabel, args);
}

ErrCode BEE_CmdSetItemComment(BEE_ItemH item, const char *comment)
{
	BEE_CmdArgs args = {{0, 0, W(item), W(comment)}};
	return Single(BEE_CmdIdItemComment, args);
}

ErrCode BEE_CmdSetCompSettings(const BEE_CompSettings *settings)
{
	// The duration must have a nonzero scale and a positive value before any command runs.
	if (!settings || settings->duration.scale == 0 || settings->duration.value <= 0)
		return BEEp_CmdBadArg(BEE_CmdIdCompSettings);
	return BEEp_InGroup(nullptr, BEE_CmdIdCompSettings, [&]() -> ErrCode {
		BEE_CmdArgs set = {{0, 0, W(settings)}};
		if (ErrCode e = BEE_DoCommand(BEE_CmdIdCompSettings, &set))
			return e;
		BEE_CmdArgs duration = {{0, 0, W(settings->item), settings->duration.value,
		                         (intptr_t)settings->duration.scale}};
		if (ErrCode e = BEE_DoCommand(BEE_CmdIdCompDuration, &duration))
			return e;
		return FitTimes(settings->item);
	});
}

ErrCode BEE_CmdSetCompDuration(BEE_ItemH comp, const T_Time *duration)
{
	if (!duration)
		return BEEp_CmdBadArg(BEE_CmdIdCompDuration);
	BEE_CmdArgs args = {{0, 0, W(comp), duration->value, (intptr_t)duration->scale}};
	// The new duration and the refitting of work area and current time are one group.
	return BEEp_InGroup(nullptr, BEE_CmdIdCompDuration, [&]() -> ErrCode {
		if (ErrCode e = BEE_DoCommand(BEE_CmdIdCompDuration, &args))
			return e;
		return FitTimes(comp);
	});
}

ErrCode BEE_CmdSetCompShutterAngle(BEE_ItemH comp, const M_Ratio *angle)
{
	if (!angle)
		return BEEp_CmdBadArg(BEE_CmdIdShutterAngle);
	BEE_CmdArgs args = {{0, 0, W(comp), angle->value, (intptr_t)angle->scale}};
	return Single(BEE_CmdIdShutterAngle, args);
}

ErrCode BEE_CmdSetCompTime(BEE_ItemH comp, int32_t which, const T_Time *time)
{
	if (!time)
		return BEEp_CmdBadArg(BEE_CmdIdTimeChange);
	// Moving the current time uses its own command; every other comp time uses the time-change
	// command.
	const int32_t number = which == BEE_CompTimeCurrent ? BEE_CmdIdTimeMove : BEE_CmdIdTimeChange;
	BEE_CmdArgs args = TimeArgs(W(comp), which, *time);
	return Single(number, args);
}

ErrCode BEE_CmdSetProjectSettings(BEE_ProjectRec *project, const BEE_ProjectSettings *settings)
{
	// Only the project BEEp_Project returns is accepted.
	if (!settings || project != &BEEp_Project())
		return BEEp_CmdBadArg(BEE_CmdIdProjectSettings);
	BEE_CmdArgs args = {{0, 0, (intptr_t)settings->first, (intptr_t)settings->second, settings->flag}};
	return Single(BEE_CmdIdProjectSettings, args);
}

ErrCode BEE_CmdSetStreamValue(TDB_StreamHandle stream, const T_Time *time, const double *values)
{
	// A null time becomes scale 0. The stream handler reads that as a value already in the
	// stream's own scale, here 0.
	const T_Time at = time ? *time : T_Time{0, 0};
	return StreamCommand(BEE_CmdIdChangeValue, {{0, 0, W(stream), at.value, (intptr_t)at.scale, W(values)}});
}

ErrCode BEE_CmdSetKeyTime(TDB_StreamHandle stream, int32_t index, const T_Time *time, int32_t *newIndex)
{
	// newIndex is NO_INDEX unless the command succeeds and reports the key's new place in word[0].
	if (newIndex)
		*newIndex = TDB_NO_INDEX;
	if (!time)
		return BEEp_CmdBadArg(BEE_CmdIdKeyframeChange);
	BEE_CmdArgs args = {{0, 0, W(stream), index, time->value, (intptr_t)time->scale}};
	const ErrCode err = Single(BEE_CmdIdKeyframeChange, args);
	if (!err && newIndex)
		*newIndex = (int32_t)args.word[0];
	return err;
}

ErrCode BEE_CmdRemoveKey(TDB_StreamHandle stream, int32_t index)
{
	return StreamCommand(BEE_CmdIdRemoveKeyframe, {{0, 0, W(stream), index}});
}

ErrCode BEE_CmdSetKeyInterp(TDB_StreamHandle stream, int32_t index, int32_t inInterp, int32_t outInterp)
{
	return StreamCommand(BEE_CmdIdInterpChange, {{0, 0, W(stream), index, inInterp, outInterp}});
}

ErrCode BEE_CmdSetKeyFlags(TDB_StreamHandle stream, int32_t index, int32_t spatial, uint32_t mask,
                           uint32_t bits)
{
	// The spatial choice goes last, reduced to 0 or 1. The handler uses it to pick the spatial or
	// the plain flag setter.
	return StreamCommand(BEE_CmdIdKeyframeFlag,
	                     {{0, 0, W(stream), index, (intptr_t)mask, (intptr_t)bits, spatial != 0}});
}

ErrCode BEE_CmdSetKeyEase(TDB_StreamHandle stream, int32_t index, const double *inSpeeds,
                          const double *inInfluences, const double *outSpeeds,
                          const double *outInfluences)
{
	// Null pointers are allowed. The handler skips the speeds when both are null and the
	// influences when both are null.
	return StreamCommand(BEE_CmdIdEaseAdjustment, {{0, 0, W(stream), index, W(inSpeeds), W(inInfluences),
	                                              W(outSpeeds), W(outInfluences)}});
}

ErrCode BEE_CmdSetKeySpaceTangents(TDB_StreamHandle stream, int32_t index, const double *inTangent,
                                   const double *outTangent)
{
	return StreamCommand(BEE_CmdIdTangentAdjustment, {{0, 0, W(stream), index, W(inTangent), W(outTangent)}});
}

ErrCode BEE_CmdSetStreamExpression(TDB_StreamHandle stream, const char *text)
{
	// A null or empty text clears the stream's expression in the handler.
	return StreamCommand(BEE_CmdIdSetExpression, {{0, 0, W(stream), W(text)}});
}

ErrCode BEE_CmdSetStreamExprFlags(TDB_StreamHandle stream, uint32_t mask, uint32_t bits)
{
	return StreamCommand(BEE_CmdIdSetExpressionFlags, {{0, 0, W(stream), (intptr_t)mask, (intptr_t)bits}});
}
