/*
 * BEE_CmdStreams.cpp -- the handlers of the commands on streams: values, key times, removal,
 * interpolation, flags, ease, spatial tangents, expression text and flags.
 *
 * Each entry keeps, per stream it changed, a duplicate of the stream as it was before (made at
 * the stream's first change within the entry, so a collapsed run of changes costs one duplicate).
 * Undo exchanges the contents of the stream's block with the duplicate's: the stream keeps its
 * handle, and its keys, tangents, flags, cached values and expression come back as they were.
 * Commands never change a stream's dimensions or layout, so both blocks always have one size.
 */
#include "BEE/indep/BEEp_Cmd.h"

#include <cstring>

namespace {

class StreamPart : public BEEp_UndoPart {
public:
	StreamPart(TDB_StreamHandle stream, TDB_StreamHandle copy) : stream_(stream), copy_(copy) {}
	~StreamPart() override { TDB_DisposeStream(copy_); }
	ErrCode Swap() override
	{
		return U_SwapHandleData(reinterpret_cast<Handle>(stream_), reinterpret_cast<Handle>(copy_));
	}
	bool Keeps(const void *target, int32_t) const override { return target == stream_; }

private:
	TDB_StreamHandle stream_;
	TDB_StreamHandle copy_;
};

TDB_StreamHandle StreamArg(const BEE_CmdArgs &args)
{
	return reinterpret_cast<TDB_StreamHandle>(args.word[2]);
}

/* A duplicate of the stream's present state, unless the entry merged into keeps one already. */
ErrCode Keep(TDB_StreamHandle stream, int32_t number, const BEEp_UndoRecord *merge,
             std::unique_ptr<BEEp_UndoPart> *part)
{
	if (!stream)
		return BEEp_CmdBadArg(number);
	if (merge && merge->Keeps(stream, 0))
		return VT_ErrNone;
	TDB_StreamHandle copy = nullptr;
	if (ErrCode err = TDB_DuplicateStream(stream, &copy))
		return err;
	*part = std::make_unique<StreamPart>(stream, copy);
	return VT_ErrNone;
}

/* Runs change on the stream of args inside the entry: the duplicate is kept only when the change
 * succeeds (a failed stream operation leaves the stream as it was). */
template <typename Change>
ErrCode Changing(BEE_CmdArgs *args, int32_t number, BEEp_UndoRecord *merge,
                 std::unique_ptr<BEEp_UndoRecord> *record, Change change)
{
	TDB_StreamHandle stream = StreamArg(*args);
	std::unique_ptr<BEEp_UndoPart> part;
	if (ErrCode err = Keep(stream, number, merge, &part))
		return err;
	if (ErrCode err = change(stream))
		return err;
	if (part)
		BEEp_RecordFor(merge, record).Add(std::move(part));
	return VT_ErrNone;
}

/* A time of args: scale 0 means a value already in the stream's scale. */
struct TimeArg {
	T_Time time;
	const T_Time *Ptr() const { return time.scale ? &time : nullptr; }
	int32_t StreamTime() const { return time.value; }
};

TimeArg TimeOf(const BEE_CmdArgs &args, int32_t first)
{
	return {{(int32_t)args.word[first], (uint32_t)args.word[first + 1]}};
}

int32_t Index(const BEE_CmdArgs &args)
{
	return (int32_t)args.word[3];
}

template <typename T>
const T *PtrArg(const BEE_CmdArgs &args, int32_t i)
{
	return reinterpret_cast<const T *>(args.word[i]);
}

/* Whether the stream's custom value is a whole number of doubles (an orientation): such a value
 * is given as doubles and stored as the key's bytes. */
bool DoublesAsBytes(TDB_StreamHandle stream)
{
	const uint16_t size = (**stream).desc.customSize;
	return size && size % sizeof(double) == 0;
}

ErrCode InsertValue(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t replace,
                    const double *values, int32_t in, int32_t out)
{
	if (DoublesAsBytes(stream))
		return TDB_InsertKey(stream, time, streamTime, replace, values, in, out);
	return TDB_InsertKeyF(stream, time, streamTime, replace, values, in, out);
}

ErrCode ReplaceValue(TDB_StreamHandle stream, int32_t index, const double *values, int32_t in, int32_t out)
{
	if (DoublesAsBytes(stream))
		return TDB_SetKey(stream, index, values, in, out);
	return TDB_SetKeyF(stream, index, values, in, out);
}

ErrCode SetValue(TDB_StreamHandle stream, const TimeArg &at, const double *values, intptr_t *index)
{
	if ((**stream).flags & TDB_StreamConstant) {
		*index = 0;
		return InsertValue(stream, nullptr, 0, 1, values, TDB_InterpLinear, TDB_InterpLinear);
	}
	int32_t existing = TDB_NO_INDEX;
	if (ErrCode err = TDB_GetKeyIndex(stream, at.Ptr(), at.StreamTime(), &existing))
		return err;
	int32_t in = 0;
	int32_t out = 0;
	if (ErrCode err = TDB_ChooseInterps(stream, at.Ptr(), at.StreamTime(), &in, &out))
		return err;
	if (in == 0 || out == 0)
		in = out = TDB_InterpLinear;
	if (existing != TDB_NO_INDEX) {
		*index = existing;
		return ReplaceValue(stream, existing, values, in, out);
	}
	if (ErrCode err = InsertValue(stream, at.Ptr(), at.StreamTime(), 0, values, in, out))
		return err;
	int32_t inserted = TDB_NO_INDEX;
	TDB_GetKeyIndex(stream, at.Ptr(), at.StreamTime(), &inserted);
	*index = inserted;
	return VT_ErrNone;
}

/* The key's values (first dimensions doubles of its data). */
ErrCode KeyValues(TDB_StreamHandle stream, int32_t index, std::vector<double> *values)
{
	values->assign((size_t)(**stream).dimensions * 5, 0.0);
	return TDB_GetKeyF(stream, index, values->data(), nullptr, nullptr);
}

} // namespace

ErrCode BEEp_CmdChangeValue(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const double *values = PtrArg<double>(*args, 5);
	if (!values)
		return BEEp_CmdBadArg(BEE_CmdIdChangeValue);
	const TimeArg at = TimeOf(*args, 3);
	return Changing(args, BEE_CmdIdChangeValue, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		return SetValue(stream, at, values, &args->word[0]);
	});
}

ErrCode BEEp_CmdKeyframeChange(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const TimeArg at = TimeOf(*args, 4);
	return Changing(args, BEE_CmdIdKeyframeChange, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		int32_t newIndex = TDB_NO_INDEX;
		const ErrCode err = TDB_SetKeyTime(stream, Index(*args), at.Ptr(), at.StreamTime(), &newIndex);
		args->word[0] = newIndex;
		return err;
	});
}

ErrCode BEEp_CmdRemoveKeyframe(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return Changing(args, BEE_CmdIdRemoveKeyframe, merge, record,
	                [&](TDB_StreamHandle stream) -> ErrCode { return TDB_RemoveKey(stream, Index(*args)); });
}

ErrCode BEEp_CmdInterpChange(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return Changing(args, BEE_CmdIdInterpChange, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		if ((**stream).flags & TDB_StreamConstant)
			return BEEp_CmdBadArg(BEE_CmdIdInterpChange);
		std::vector<double> values;
		if (ErrCode err = KeyValues(stream, Index(*args), &values))
			return err;
		return TDB_SetKeyF(stream, Index(*args), values.data(), (int32_t)args->word[4],
		                   (int32_t)args->word[5]);
	});
}

ErrCode BEEp_CmdEase(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return Changing(args, BEE_CmdIdEaseAdjustment, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		const double *inSpeeds = PtrArg<double>(*args, 4);
		const double *outSpeeds = PtrArg<double>(*args, 6);
		const double *inInfluences = PtrArg<double>(*args, 5);
		const double *outInfluences = PtrArg<double>(*args, 7);
		if (inSpeeds || outSpeeds)
			if (ErrCode err = TDB_SetKeyVelocityF(stream, Index(*args), inSpeeds, outSpeeds))
				return err;
		if (inInfluences || outInfluences)
			return TDB_SetKeyInfluence(stream, Index(*args), inInfluences, outInfluences);
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdTangent(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return Changing(args, BEE_CmdIdTangentAdjustment, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		return TDB_SetKeySpaceTangentsF(stream, Index(*args), PtrArg<double>(*args, 4),
		                                PtrArg<double>(*args, 5));
	});
}

ErrCode BEEp_CmdKeyframeFlag(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return Changing(args, BEE_CmdIdKeyframeFlag, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		if (args->word[6])
			return TDB_SetKeySpFlags(stream, Index(*args), (uint32_t)args->word[4], (uint32_t)args->word[5]);
		return TDB_SetKeyFlags(stream, Index(*args), (uint16_t)args->word[4], (uint16_t)args->word[5]);
	});
}

ErrCode BEEp_CmdSetExpression(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return Changing(args, BEE_CmdIdSetExpression, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		const char *text = PtrArg<char>(*args, 3);
		if (!text || !*text)
			return TDB_SetStreamExpression(stream, nullptr, nullptr);
		const uint32_t length = (uint32_t)std::strlen(text);
		Handle copy = U_AllocateHandle(BEEp_Loc(BEEp_SiteCmdStreams), BEEp_Str(BEEp_StrAllocExpression),
		                               length, 0);
		if (!copy)
			return (ErrCode)VT_ErrOutOfMemory;
		std::memcpy(*copy, text, length);
		const ErrCode err = TDB_SetStreamExpression(stream, copy, nullptr);
		if (err)
			U_FreeHandle(copy);
		return err;
	});
}

ErrCode BEEp_CmdSetExprFlags(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return Changing(args, BEE_CmdIdSetExpressionFlags, merge, record, [&](TDB_StreamHandle stream) -> ErrCode {
		return TDB_SetStreamExprFlags(stream, (uint32_t)args->word[3], (uint32_t)args->word[4]);
	});
}
