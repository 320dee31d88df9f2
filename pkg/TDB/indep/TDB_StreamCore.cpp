/*
 * Manages a stream's key list and the bookkeeping around it: creating, copying and freeing lists
 * together with the arc tables of spatial keys, finding keys by time, dropping the cached value,
 * and keeping two dirty index ranges, temporal and spatial, that mark the keys whose segments must
 * be recomputed. TDBp_MarkDirty drops the cache before widening a range, and TDBp_ShiftDirty keeps
 * the ranges on the same keys after keys are inserted or removed.
 */
#include "TDB/indep/TDBp.h"

#include <algorithm>

#include "EMUL.h"

/* Items per block of a key list: streams rarely have many keys, and growing is cheap. */
static constexpr int32_t kKeyBlockItems = 8;

ErrCode TDBp_NewKeyList(int32_t keySize, LIST_Handle *list)
{
	return LIST_New(0, keySize, kKeyBlockItems, 0, list);
}

// Only spatial keys own an arc table; the pointer is cleared before the table is disposed, so the
// key never holds a freed handle.
void TDBp_FreeArcTable(const TDB_Stream &s, TDB_KeyHead *key)
{
	if (!TDBp_IsSpatial(s))
		return;
	TDB_SpatialBlock *sp = TDBp_SpatialOf(key);
	if (sp->arcTable) {
		LIST_Handle table = sp->arcTable;
		sp->arcTable = nullptr;
		LIST_Dispose(table, nullptr);
	}
}

// A null list counts as already disposed.
ErrCode TDBp_DisposeKeyList(const TDB_Stream &s, LIST_Handle list)
{
	if (list == nullptr)
		return VT_ErrNone;
	if (TDBp_IsSpatial(s)) {
		const int32_t count = (**list).numItems;
		for (int32_t i = 0; i < count; ++i) {
			// The item address is taken from the handle again on each pass rather than kept across
			// calls that dispose memory.
			char *items = reinterpret_cast<char *>(*list) + sizeof(LIST_Header);
			TDBp_FreeArcTable(s, reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)i * (**list).itemSize));
		}
	}
	return LIST_Dispose(list, nullptr);
}

// The raw copy duplicates each key's arcTable pointer; clearing it in the copy keeps the two lists
// from sharing, and later both freeing, the same tables.
ErrCode TDBp_DuplicateKeyList(const TDB_Stream &s, LIST_Handle list, LIST_Handle *copy)
{
	if (ErrCode err = LIST_Duplicate(list, copy))
		return err;
	if (TDBp_IsSpatial(s)) {
		const int32_t count = (***copy).numItems;
		for (int32_t i = 0; i < count; ++i) {
			char *items = reinterpret_cast<char *>(**copy) + sizeof(LIST_Header);
			auto *key = reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)i * (***copy).itemSize);
			TDBp_SpatialOf(key)->arcTable = nullptr;
		}
	}
	return VT_ErrNone;
}

// Upper-bound binary search: lo ends at the first key whose time is later than time. With key
// times 0, 10 and 20, time 10 returns 1 with exact set, time 15 returns 1 without it, and time -5
// returns -1. A null list returns -1.
int32_t TDBp_FindIndexIn(LIST_Handle keys, int32_t time, bool *exact)
{
	int32_t lo = 0;
	int32_t hi = keys ? (**keys).numItems : 0;
	while (lo < hi) {
		const int32_t mid = lo + (hi - lo) / 2;
		if (TDBp_KeyIn(keys, mid)->time <= time)
			lo = mid + 1;
		else
			hi = mid;
	}
	const int32_t index = lo - 1;
	if (exact)
		*exact = index >= 0 && TDBp_KeyIn(keys, index)->time == time;
	return index;
}

int32_t TDBp_FindIndex(const TDB_Stream &s, int32_t time, bool *exact)
{
	return TDBp_FindIndexIn(s.keys, time, exact);
}

// Custom streams use the functions from their value description; the others use the shared spatial
// or temporal evaluator.
TDB_InterpFunc TDBp_EvaluatorFor(const TDB_Stream &s)
{
	if (TDBp_IsCustom(s))
		return s.desc.customFuncs;
	return TDBp_IsSpatial(s) ? TDBp_SpatialEvaluator : TDBp_TemporalEvaluator;
}

/* ---- the cache ------------------------------------------------------------------------------------- */

void TDBp_InvalidateExprCache(TDB_StreamHandle stream)
{
	// Streams without expression info have nothing to invalidate.
	TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo;
	if (info)
		(**info).valueTime = T_Time{TDB_NO_TIME, 0};
}

void TDBp_ReleaseCache(TDB_StreamHandle stream)
{
	TDBp_InvalidateExprCache(stream);
	TDB_Stream &s = TDBp_Rec(stream);
	// Constant streams and an already-empty cache are left alone.
	if (TDBp_IsConstant(s) || TDBp_BuiltIn(s)->time == TDB_NO_TIME)
		return;
	// The cache is marked empty before the release callback runs.
	TDBp_BuiltIn(s)->time = TDB_NO_TIME;
	if (TDB_CustomReleaseFunc release = s.releaseFunc) {
		Handle h = reinterpret_cast<Handle>(stream);
		// The stream handle is locked during the callback so the data pointer handed to it stays
		// valid, and its earlier lock state is restored afterwards.
		const int8_t state = HGetState(h);
		HLock(h);
		release(stream, TDBp_DataOf(s, TDBp_BuiltIn(s)));
		HSetState(h, state);
	}
}

/* ---- dirty ranges ---------------------------------------------------------------------------------- */

static void MergeRange(int32_t *first, int32_t *last, int32_t lo, int32_t hi)
{
	// An empty range takes the new bounds as they are; otherwise it grows to cover both.
	if (*first == TDB_DIRTY_NONE || *last == TDB_DIRTY_NONE) {
		*first = lo;
		*last = hi;
		return;
	}
	*first = std::min(*first, lo);
	*last = std::max(*last, hi);
}

// Marks keys index-reach through index, clamped to the existing keys. With index 5, reach 2 and 4
// keys the range is 3 to 3; with index equal to the key count and reach 0 it is empty and only the
// cache is dropped.
void TDBp_MarkDirty(TDB_StreamHandle stream, int32_t index, int32_t reach, int32_t which)
{
	TDBp_ReleaseCache(stream);
	TDB_Stream &s = TDBp_Rec(stream);
	const int32_t count = TDBp_NumKeys(s);
	if (count == 0)
		return;
	int32_t lo = std::max(index - reach, 0);
	int32_t hi = std::min(index, count - 1);
	if (lo > hi)
		return;
	// On spatial streams the range widens outward across neighbouring keys flagged TDB_KeyFloat,
	// stopping at the first key without the flag or at either end.
	if (TDBp_IsSpatial(s)) {
		while (lo > 0 && (TDBp_Key(s, lo)->flags & TDB_KeyFloat))
			--lo;
		while (hi < count - 1 && (TDBp_Key(s, hi)->flags & TDB_KeyFloat))
			++hi;
	}
	if (which & TDBp_DirtyTemporal)
		MergeRange(&s.tempDirtyFirst, &s.tempDirtyLast, lo, hi);
	if (which & TDBp_DirtySpatial)
		MergeRange(&s.spDirtyFirst, &s.spDirtyLast, lo, hi);
}

// Moves the bounds of one range so they stay on the same keys after delta keys are inserted
// (positive) or removed (negative) at position; count is the key count after the change.
static void ShiftRange(int32_t *first, int32_t *last, int32_t position, int32_t delta, int32_t count)
{
	if (*first == TDB_DIRTY_NONE || *last == TDB_DIRTY_NONE)
		return;
	if (delta > 0) {
		if (*first >= position)
			*first += delta;
		if (*last >= position)
			*last += delta;
		return;
	}
	// On removal a first bound equal to position stays, because the key that follows slides into
	// that slot. With one key removed at 3, the range 3 to 5 becomes 3 to 4 and 4 to 6 becomes 3
	// to 5.
	if (*first > position)
		*first += delta;
	if (*last >= position)
		*last += delta;
	*last = std::min(*last, count - 1);
	*first = std::max(*first, 0);
	// Clamping can invert the range or leave no keys; the range then becomes empty.
	if (count == 0 || *last < *first)
		*first = *last = TDB_DIRTY_NONE;
}

void TDBp_ShiftDirty(TDB_StreamHandle stream, int32_t position, int32_t delta)
{
	TDB_Stream &s = TDBp_Rec(stream);
	const int32_t count = TDBp_NumKeys(s);
	ShiftRange(&s.tempDirtyFirst, &s.tempDirtyLast, position, delta, count);
	ShiftRange(&s.spDirtyFirst, &s.spDirtyLast, position, delta, count);
}

void TDBp_MarkAllDirty(TDB_StreamHandle stream, int32_t which)
{
	const int32_t count = TDBp_NumKeys(TDBp_Rec(stream));
	// Index count-1 with reach count-1 covers every key, 0 through count-1.
	if (count > 0)
		TDBp_MarkDirty(stream, count - 1, count - 1, which);
	else
		TDBp_ReleaseCache(stream);
}
