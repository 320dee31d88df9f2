#include "TDB/indep/TDBp_Interp.h"

#include <algorithm>
#include <cstring>

#include "EMUL.h"

TDBP_NO_CONTRACTION

namespace {

/* Bytes of one value in the caller's representation. */
int32_t ValueSize(const TDB_Stream &s)
{
	return TDBp_IsCustom(s) ? s.desc.customSize : s.dimensions * TDBp_ScalarSize(s.desc.valueType);
}

/* Keeps the stream block locked while an evaluator or a callback runs on it. */
class BlockLock {
public:
	explicit BlockLock(TDB_StreamHandle stream) : h_(reinterpret_cast<Handle>(stream)), state_(HGetState(h_)) { HLock(h_); }
	~BlockLock() { HSetState(h_, state_); }
	BlockLock(const BlockLock &) = delete;
	BlockLock &operator=(const BlockLock &) = delete;

private:
	Handle h_;
	int8_t state_;
};

/* ---- the expression step -------------------------------------------------------------------------- */

bool ExpressionApplies(const TDB_Stream &s, int32_t flags, const void *value)
{
	if (!s.exprInfo || !value || (flags & TDB_EvalNoExpression) || !TDBp_ExpressionCallback())
		return false;
	/* the value area holds at most four doubles; custom values cannot come from it */
	if (TDBp_IsCustom(s) || s.dimensions > 4)
		return false;
	return ((**s.exprInfo).flags & TDB_ExprDisabled) == 0;
}

/* The expression's value at time, from the cache while its stamp is current, else from the
 * callback. TDB_ErrExprDeclined: fall back to the keyframes. */
ErrCode ExpressionValue(TDB_StreamHandle stream, int32_t time, void *value)
{
	uint32_t stamp = 0;
	if (TDB_ExpressionTimestampFunc timestamp = TDBp_TimestampCallback()) {
		if (ErrCode err = timestamp(&stamp))
			return err;
	}
	const T_Time at{time, TDBp_Rec(stream).timeScale};
	TDB_ExprInfo &info = **TDBp_Rec(stream).exprInfo;
	int32_t order = 1;
	if (info.valueTime.scale != 0 && stamp != 0 && info.valueStamp >= stamp)
		T_CompareTime(&info.valueTime, &at, &order);
	double area[4] = {0.0, 0.0, 0.0, 0.0};
	if (order == 0) {
		std::copy(info.value, info.value + 4, area);
	} else {
		/* The callback runs the project's script, which may change this stream's expression: it
		 * fills a buffer of ours, copied into the info block only if the block is still there. */
		if (ErrCode err = TDBp_ExpressionCallback()(stream, &at, area))
			return err;
		if (TDB_ExprInfoHandle still = TDBp_Rec(stream).exprInfo) {
			std::copy(area, area + 4, (**still).value);
			(**still).valueTime = at;
			(**still).valueStamp = stamp;
		}
	}
	const TDB_Stream &s = TDBp_Rec(stream);
	TDBp_FromDoubles(s, area, s.dimensions, value);
	return VT_ErrNone;
}

/* ---- the keyframes -------------------------------------------------------------------------------- */

/* Copies key index into the built-in key (its arc table stays the key's). */
void CopyToBuiltIn(TDB_Stream &s, int32_t index)
{
	TDB_KeyHead *builtIn = TDBp_BuiltIn(s);
	std::memcpy(builtIn, TDBp_Key(s, index), (size_t)TDBp_KeySize(s));
	if (TDBp_IsSpatial(s))
		TDBp_SpatialOf(builtIn)->arcTable = nullptr;
}

/* Interpolates between key index and the next into the built-in key. */
ErrCode Interpolate(TDB_StreamHandle stream, int32_t time, int32_t index)
{
	const TDB_Stream &s = TDBp_Rec(stream);
	const TDB_KeyHead *a = TDBp_Key(s, index);
	const TDB_KeyHead *b = TDBp_Key(s, index + 1);
	if (a->outInterp == TDB_InterpHold || b->inInterp == TDB_InterpHold)
		return VT_ErrNone;
	const TDB_InterpFunc evaluator = s.evaluator;
	if (!evaluator)
		return TDBp_ReportText(TDBp_SiteEvaluate, VT_ErrBadParam, TDBp_StrNoInterpFunc);
	BlockLock lock(stream);
	return evaluator(stream, time, index);
}

/* The key whose value stands at time without interpolating (an exact key, the first key before
 * it, the last key after it, the earlier key of a hold), or -1 when the time needs the
 * evaluator. */
int32_t StandingKey(const TDB_Stream &s, int32_t index, bool exact)
{
	const int32_t count = TDBp_NumKeys(s);
	if (exact || index == count - 1)
		return index;
	if (index < 0)
		return 0;
	const TDB_KeyHead *a = TDBp_Key(s, index);
	const TDB_KeyHead *b = TDBp_Key(s, index + 1);
	return a->outInterp == TDB_InterpHold || b->inInterp == TDB_InterpHold ? index : -1;
}

ErrCode KeyedValue(TDB_StreamHandle stream, int32_t time, int32_t flags, void *value, int32_t *isKey)
{
	if (TDBp_NumKeys(TDBp_Rec(stream)) == 0)
		return TDBp_Report(TDBp_SiteValue, TDB_ErrNoKeys, TDBp_PhGetValue);
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	TDB_KeyHead *builtIn = TDBp_BuiltIn(s);
	if (builtIn->time == time && time != TDB_NO_TIME) {
		const bool cachedKey = (builtIn->flags & TDBp_CacheIsKey) != 0;
		if (isKey)
			*isKey = cachedKey;
		if (!value || ((flags & TDB_EvalKeysOnly) && !cachedKey))
			return VT_ErrNone;
		return TDBp_ExportData(stream, builtIn, 1, value);
	}
	bool exact = false;
	const int32_t index = TDBp_FindIndex(s, time, &exact);
	if (isKey)
		*isKey = exact;
	if (!value || ((flags & TDB_EvalKeysOnly) && !exact))
		return VT_ErrNone;
	const int32_t standing = StandingKey(s, index, exact);
	/* A custom value copied from a key is the key's: caching it would hand it to the release
	 * function. */
	if (standing >= 0 && TDBp_IsCustom(s) && s.releaseFunc)
		return TDBp_ExportData(stream, TDBp_Key(s, standing), 1, value);
	TDBp_ReleaseCache(stream);
	TDB_Stream &rec = TDBp_Rec(stream);
	CopyToBuiltIn(rec, standing >= 0 ? standing : index);
	if (standing < 0) {
		if (ErrCode err = Interpolate(stream, time, index)) {
			TDBp_BuiltIn(TDBp_Rec(stream))->time = TDB_NO_TIME;
			return err;
		}
	}
	builtIn = TDBp_BuiltIn(TDBp_Rec(stream));
	builtIn->time = time;
	builtIn->flags = (uint16_t)((builtIn->flags & ~TDBp_CacheIsKey) | (exact ? TDBp_CacheIsKey : 0));
	return TDBp_ExportData(stream, builtIn, 1, value);
}

ErrCode ConstantValue(TDB_StreamHandle stream, void *value)
{
	TDB_Stream &s = TDBp_Rec(stream);
	if (TDBp_BuiltIn(s)->time == TDB_NO_TIME)
		return TDBp_Report(TDBp_SiteValue, TDB_ErrNoKeys, TDBp_PhGetValue);
	return value ? TDBp_ExportData(stream, TDBp_BuiltIn(s), 1, value) : VT_ErrNone;
}

void ClearValue(TDB_StreamHandle stream, void *value)
{
	if (value)
		std::memset(value, 0, (size_t)ValueSize(TDBp_Rec(stream)));
}

/* The value path of a checked stream. */
ErrCode ValueOfChecked(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t flags, void *value,
                       int32_t *isKey)
{
	int32_t t = TDB_NO_TIME;
	ErrCode err = TDBp_StreamTime(stream, time, streamTime, TDBp_SiteValue, TDBp_PhGetValue, &t);
	if (!err && ExpressionApplies(TDBp_Rec(stream), flags, value)) {
		err = ExpressionValue(stream, t, value);
		if (err == VT_ErrNone) {
			if (isKey && !TDBp_IsConstant(TDBp_Rec(stream))) {
				bool exact = false;
				TDBp_FindIndex(TDBp_Rec(stream), t, &exact);
				*isKey = exact;
			}
			return VT_ErrNone;
		}
		if (err == TDB_ErrExprDeclined)
			err = VT_ErrNone;
		else
			ClearValue(stream, value);
		if (err)
			return err;
	}
	if (!err)
		err = TDBp_IsConstant(TDBp_Rec(stream)) ? ConstantValue(stream, value)
		                                         : KeyedValue(stream, t, flags, value, isKey);
	if (err) {
		if (isKey)
			*isKey = 0;
		ClearValue(stream, value);
	}
	return err;
}

} // namespace

ErrCode TDB_GetValuePlus(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t flags,
                         void *value, int32_t *isKey)
{
	if (isKey)
		*isKey = 0;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteValue, TDBp_PhGetValue))
		return err;
	return ValueOfChecked(stream, time, streamTime, flags, value, isKey);
}

ErrCode TDB_GetValue(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, void *value,
                     int32_t *isKey)
{
	return TDB_GetValuePlus(stream, time, streamTime, 0, value, isKey);
}

ErrCode TDB_GetValueFPlus(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t flags,
                          double *value, int32_t *isKey)
{
	if (isKey)
		*isKey = 0;
	return TDBp_WithFloats(stream, TDBp_SiteValue, TDBp_PhGetValue, [&] {
		return ValueOfChecked(stream, time, streamTime, flags, value, isKey);
	});
}

ErrCode TDB_GetValueF(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, double *value,
                      int32_t *isKey)
{
	return TDB_GetValueFPlus(stream, time, streamTime, 0, value, isKey);
}

ErrCode TDB_DisposeValue(TDB_StreamHandle stream, void *value)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteDisposeValue, TDBp_PhGetValue))
		return err;
	if (!value)
		return TDBp_BadParam(TDBp_SiteDisposeValue);
	const TDB_Stream &s = TDBp_Rec(stream);
	if (!TDBp_IsCustom(s) || !s.releaseFunc)
		return VT_ErrNone;
	return s.releaseFunc(stream, value);
}
