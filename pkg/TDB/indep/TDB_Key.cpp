/*
 * Inserts, replaces, reads, removes, retimes and copies the keys of a stream, keeping the key list
 * sorted by time. Each key is a raw record of TDBp_KeySize bytes that starts with a TDB_KeyHead. A
 * constant stream keeps its single value in the built-in key instead of the list. Changes move and
 * set dirty marks through TDBp_ShiftDirty and TDBp_MarkDirty. Insert and set run TDB_UpdateStream
 * at once and roll back if it fails, while remove, retime and copy leave the update for later.
 * Spatial keys hold an arc-table handle, which is freed or cleared whenever a key's bytes are
 * discarded or duplicated.
 */
#include "TDB/indep/TDBp.h"

#include <vector>

namespace {

using KeyBytes = std::vector<char>;

/* A new key record: value, the interpolations, modifiable (spatially too), zero speeds and tangents,
 * the automatic influence. */
KeyBytes MakeKey(const TDB_Stream &s, int32_t time, int32_t inInterp, int32_t outInterp, const void *value)
{
	// The record starts zero-filled, so speeds, tangents and the arc-table handle start as zero.
	KeyBytes bytes((size_t)TDBp_KeySize(s), 0);
	auto *key = reinterpret_cast<TDB_KeyHead *>(bytes.data());
	key->time = time;
	key->inInterp = (int8_t)inInterp;
	key->outInterp = (int8_t)outInterp;
	key->flags = TDB_KeyModifiable;
	// Spatial keys get automatic influences only in their spatial block. Other non-custom keys get
	// one influence per dimension on each side, and custom keys get neither.
	if (TDBp_IsSpatial(s)) {
		key->flags |= TDB_KeySpatial;
		TDB_SpatialBlock *sp = TDBp_SpatialOf(key);
		sp->spFlags = TDB_SpKeyModifiable;
		sp->inInfluence = sp->outInfluence = TDB_AUTO_INFLUENCE;
	} else if (!TDBp_IsCustom(s)) {
		for (int32_t a : {TDB_ArrayInInfluences, TDB_ArrayOutInfluences}) {
			double *influences = TDBp_Array(s, key, a);
			for (int32_t d = 0; d < s.dimensions; ++d)
				influences[d] = TDB_AUTO_INFLUENCE;
		}
	}
	TDBp_ImportValue(s, value, key);
	return bytes;
}

// The in-interpolation is checked first, so its error is the one reported when both are invalid.
ErrCode CheckInterps(const TDB_Stream &s, int32_t inInterp, int32_t outInterp, int32_t site)
{
	if (ErrCode err = TDBp_CheckInterp(s.iMask, inInterp, site))
		return err;
	return TDBp_CheckInterp(s.iMask, outInterp, site);
}

bool HasValue(TDB_StreamHandle stream)
{
	TDB_Stream &s = TDBp_Rec(stream);
	// TDB_NO_TIME on the built-in key means no value has been stored yet; the first StoreConstant
	// gives it time 0.
	return TDBp_BuiltIn(s)->time != TDB_NO_TIME;
}

/* The value of a constant stream: a first value makes the whole built-in key. */
void StoreConstant(TDB_StreamHandle stream, const void *value, int32_t inInterp, int32_t outInterp)
{
	TDB_Stream &s = TDBp_Rec(stream);
	TDB_KeyHead *builtIn = TDBp_BuiltIn(s);
	// The first store builds the whole record, with flags and influences. Later stores change only
	// the value and the interpolations, so flags set in the meantime survive.
	if (builtIn->time == TDB_NO_TIME) {
		const KeyBytes key = MakeKey(s, 0, inInterp, outInterp, value);
		std::memcpy(builtIn, key.data(), key.size());
	} else {
		TDBp_ImportValue(s, value, builtIn);
		builtIn->inInterp = (int8_t)inInterp;
		builtIn->outInterp = (int8_t)outInterp;
	}
	TDBp_InvalidateExprCache(stream);
}

/* The key's bytes but its arc table (which stays with the key in the list) put back. */
void RestoreKey(TDB_StreamHandle stream, int32_t index, const KeyBytes &saved)
{
	TDB_Stream &s = TDBp_Rec(stream);
	TDB_KeyHead *key = TDBp_Key(s, index);
	// The live handle is taken before the copy and put back afterwards, so the key keeps the table
	// it owns now rather than the handle recorded in the snapshot.
	LIST_Handle table = TDBp_IsSpatial(s) ? TDBp_SpatialOf(key)->arcTable : nullptr;
	std::memcpy(key, saved.data(), saved.size());
	if (TDBp_IsSpatial(s))
		TDBp_SpatialOf(key)->arcTable = table;
}

bool SameKeyLayout(const TDB_Stream &a, const TDB_Stream &b)
{
	// Records are copied byte for byte between streams, so dimensions, spatiality and custom size
	// must all match for the key sizes to agree.
	return a.dimensions == b.dimensions && TDBp_IsSpatial(a) == TDBp_IsSpatial(b) &&
	       a.desc.customSize == b.desc.customSize;
}

bool Dirty(const TDB_Stream &s)
{
	return s.tempDirtyFirst != TDB_DIRTY_NONE || s.spDirtyFirst != TDB_DIRTY_NONE;
}

} // namespace

/* ---- inserting, setting and reading --------------------------------------------------------------- */

ErrCode TDB_InsertKey(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t replace,
                      const void *value, int32_t inInterp, int32_t outInterp)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteInsertKey, TDBp_PhInsertKey))
		return err;
	if (value == nullptr)
		return TDBp_BadParam(TDBp_SiteInsertKey);
	if (ErrCode err = CheckInterps(TDBp_Rec(stream), inInterp, outInterp, TDBp_SiteInsertKey))
		return err;
	// A constant stream ignores the time entirely: the value goes into the built-in key, and an
	// existing value needs replace.
	if (TDBp_IsConstant(TDBp_Rec(stream))) {
		if (HasValue(stream) && !replace)
			return TDBp_Report(TDBp_SiteInsertKey, TDB_ErrKeyExists, TDBp_PhOverwrite);
		StoreConstant(stream, value, inInterp, outInterp);
		return VT_ErrNone;
	}
	int32_t t = 0;
	if (ErrCode err = TDBp_StreamTime(stream, time, streamTime, TDBp_SiteInsertKey, TDBp_PhInsertKey, &t))
		return err;
	bool exact = false;
	// FindIndex gives the key at or before t, or -1 before the first key. Example: keys at 0, 10
	// and 20 with t = 15 give before = 1, so the new key goes to position 2.
	const int32_t before = TDBp_FindIndex(TDBp_Rec(stream), t, &exact);
	if (exact) {
		if (!replace)
			return TDBp_Report(TDBp_SiteInsertKey, TDB_ErrKeyExists, TDBp_PhOverwrite);
		return TDB_SetKey(stream, before, value, inInterp, outInterp);
	}
	const KeyBytes key = MakeKey(TDBp_Rec(stream), t, inInterp, outInterp, value);
	const int32_t position = before + 1;
	if (ErrCode err = LIST_Insert(key.data(), position, TDBp_Rec(stream).keys))
		return err;
	// Existing dirty marks are shifted to stay on their keys. Then the area around the new key is
	// marked for both temporal and spatial recomputation before the immediate update.
	TDBp_ShiftDirty(stream, position, 1);
	TDBp_MarkDirty(stream, position + 1, 2, TDBp_DirtyBoth);
	// If the update fails, the insert is undone: the new key's arc table is freed, the key is
	// removed, the dirty marks are shifted back, and the area is marked again so the next update
	// recomputes it.
	if (ErrCode err = TDB_UpdateStream(stream)) {
		TDBp_FreeArcTable(TDBp_Rec(stream), TDBp_Key(TDBp_Rec(stream), position));
		LIST_Remove(position, TDBp_Rec(stream).keys, nullptr, nullptr);
		TDBp_ShiftDirty(stream, position, -1);
		TDBp_MarkDirty(stream, position, 1, TDBp_DirtyBoth);
		return err;
	}
	return VT_ErrNone;
}

ErrCode TDB_SetKey(TDB_StreamHandle stream, int32_t index, const void *value, int32_t inInterp,
                   int32_t outInterp)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSetKey, TDBp_PhAlterKey))
		return err;
	if (value == nullptr)
		return TDBp_BadParam(TDBp_SiteSetKey);
	if (ErrCode err = CheckInterps(TDBp_Rec(stream), inInterp, outInterp, TDBp_SiteSetKey))
		return err;
	if (TDBp_IsConstant(TDBp_Rec(stream))) {
		if (!HasValue(stream))
			return TDBp_Report(TDBp_SiteSetKey, TDB_ErrNoKeys, TDBp_PhAlterKey);
		StoreConstant(stream, value, inInterp, outInterp);
		return VT_ErrNone;
	}
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteSetKey, TDBp_PhAlterKey, index))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	TDB_KeyHead *key = TDBp_Key(s, index);
	// The whole record is copied before the change, so a failed update can restore it exactly.
	const KeyBytes saved(reinterpret_cast<char *>(key), reinterpret_cast<char *>(key) + TDBp_KeySize(s));
	TDBp_ImportValue(s, value, key);
	key->inInterp = (int8_t)inInterp;
	key->outInterp = (int8_t)outInterp;
	TDBp_MarkDirty(stream, index + 1, 2, TDBp_DirtyBoth);
	if (ErrCode err = TDB_UpdateStream(stream)) {
		RestoreKey(stream, index, saved);
		TDBp_MarkDirty(stream, index + 1, 2, TDBp_DirtyBoth);
		return err;
	}
	return VT_ErrNone;
}

ErrCode TDB_GetKey(TDB_StreamHandle stream, int32_t index, void *value, int32_t *inInterp, int32_t *outInterp)
{
	// The interpolation outputs are zeroed first, so an early failure leaves zeros in them.
	if (inInterp)
		*inInterp = 0;
	if (outInterp)
		*outInterp = 0;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteGetKey, TDBp_PhGetKey))
		return err;
	TDB_KeyHead *key = nullptr;
	// A constant stream exports only its values array. A keyed stream exports TDBp_ArrayCount
	// arrays.
	int32_t arrays = 1;
	if (TDBp_IsConstant(TDBp_Rec(stream))) {
		if (!HasValue(stream))
			return TDBp_Report(TDBp_SiteGetKey, TDB_ErrNoKeys, TDBp_PhGetKey);
	} else {
		if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteGetKey, TDBp_PhGetKey, index))
			return err;
		/* Automatic tangents are brought up to date before they are handed out. */
		if (Dirty(TDBp_Rec(stream))) {
			if (ErrCode err = TDB_UpdateStream(stream))
				return err;
		}
		arrays = TDBp_ArrayCount(TDBp_Rec(stream));
	}
	// The record is looked up after the possible update, and the key is taken from the built-in
	// slot or from the list.
	TDB_Stream &s = TDBp_Rec(stream);
	key = TDBp_IsConstant(s) ? TDBp_BuiltIn(s) : TDBp_Key(s, index);
	if (value) {
		if (ErrCode err = TDBp_ExportData(stream, key, arrays, value))
			return err;
		// The key is looked up again after the export, which is handed the whole stream, so the
		// interpolations are read from the record as it then stands.
		key = TDBp_IsConstant(TDBp_Rec(stream)) ? TDBp_BuiltIn(TDBp_Rec(stream)) : TDBp_Key(TDBp_Rec(stream), index);
	}
	if (inInterp)
		*inInterp = key->inInterp;
	if (outInterp)
		*outInterp = key->outInterp;
	return VT_ErrNone;
}

ErrCode TDB_InsertKeyF(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t replace,
                       const double *value, int32_t inInterp, int32_t outInterp)
{
	// The generic insert runs inside TDBp_WithFloats, with the double array passed as the value.
	return TDBp_WithFloats(stream, TDBp_SiteInsertKey, TDBp_PhInsertKey, [&] {
		return TDB_InsertKey(stream, time, streamTime, replace, value, inInterp, outInterp);
	});
}

ErrCode TDB_SetKeyF(TDB_StreamHandle stream, int32_t index, const double *value, int32_t inInterp,
                    int32_t outInterp)
{
	return TDBp_WithFloats(stream, TDBp_SiteSetKey, TDBp_PhAlterKey, [&] {
		return TDB_SetKey(stream, index, value, inInterp, outInterp);
	});
}

ErrCode TDB_GetKeyF(TDB_StreamHandle stream, int32_t index, double *value, int32_t *inInterp,
                    int32_t *outInterp)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteGetKey, TDBp_PhGetKey)) {
		if (inInterp)
			*inInterp = 0;
		if (outInterp)
			*outInterp = 0;
		return err;
	}
	// The scope object lives until return, so it covers the whole TDB_GetKey call.
	TDBp_FloatScope scope(stream, TDBp_SiteGetKey);
	if (scope.err())
		return scope.err();
	return TDB_GetKey(stream, index, value, inInterp, outInterp);
}

/* ---- removing, moving and copying ------------------------------------------------------------------ */

ErrCode TDB_RemoveKey(TDB_StreamHandle stream, int32_t index)
{
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteRemoveKey, TDBp_PhRemoveKey, index))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	KeyBytes removed((size_t)TDBp_KeySize(s));
	// The removed bytes are copied out of the list so that their arc table can be freed after
	// removal.
	if (ErrCode err = LIST_Remove(index, s.keys, nullptr, removed.data()))
		return err;
	TDBp_FreeArcTable(TDBp_Rec(stream), reinterpret_cast<TDB_KeyHead *>(removed.data()));
	// Dirty marks after the removed key move down one, and the gap is marked; no update runs here.
	TDBp_ShiftDirty(stream, index, -1);
	TDBp_MarkDirty(stream, index, 1, TDBp_DirtyBoth);
	return VT_ErrNone;
}

ErrCode TDB_SetKeyTime(TDB_StreamHandle stream, int32_t index, const T_Time *time, int32_t streamTime,
                       int32_t *newIndex)
{
	if (newIndex)
		*newIndex = TDB_NO_INDEX;
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteKeyTime, TDBp_PhAlterKey, index))
		return err;
	int32_t t = 0;
	if (ErrCode err = TDBp_StreamTime(stream, time, streamTime, TDBp_SiteKeyTime, TDBp_PhAlterKey, &t))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	// Moving a key to the time it already has succeeds, and the key keeps its index.
	if (TDBp_Key(s, index)->time == t) {
		if (newIndex)
			*newIndex = index;
		return VT_ErrNone;
	}
	bool exact = false;
	const int32_t at = TDBp_FindIndex(s, t, &exact);
	if (exact)
		return TDBp_Report(TDBp_SiteKeyTime, TDB_ErrKeyExists, TDBp_PhMoveKey);
	/* The position among the other keys: past the keys before t. */
	const int32_t to = at < index ? at + 1 : at;
	if (to != index) {
		if (ErrCode err = LIST_Move(s.keys, index, to))
			return err;
	}
	// The time is set after the move, at the key's new position.
	TDBp_Key(TDBp_Rec(stream), to)->time = t;
	const int32_t lo = to < index ? to : index;
	const int32_t hi = to < index ? index : to;
	// The marked span, hi - lo + 2 keys, grows with the distance moved, so the keys between the
	// old and new places are included.
	TDBp_MarkDirty(stream, hi + 1, hi - lo + 2, TDBp_DirtyBoth);
	if (newIndex)
		*newIndex = to;
	return VT_ErrNone;
}

ErrCode TDB_CopyKey(TDB_StreamHandle source, int32_t sourceIndex, TDB_StreamHandle destination,
                    int32_t destinationIndex)
{
	if (ErrCode err = TDBp_CheckKey(source, TDBp_SiteCopyKey, TDBp_PhCopyKey, sourceIndex))
		return err;
	if (ErrCode err = TDBp_CheckKey(destination, TDBp_SiteCopyKey, TDBp_PhCopyKey, destinationIndex))
		return err;
	TDB_Stream &s = TDBp_Rec(source);
	TDB_Stream &d = TDBp_Rec(destination);
	if (!SameKeyLayout(s, d))
		return TDBp_ReportDetail(TDBp_SiteCopyKey, VT_ErrBadParam, TDBp_StrKeySizeMismatch);
	// A key copied onto itself is left alone; otherwise its own arc table would be freed before
	// the copy.
	if (source == destination && sourceIndex == destinationIndex)
		return VT_ErrNone;
	const TDB_KeyHead *from = TDBp_Key(s, sourceIndex);
	TDB_KeyHead *to = TDBp_Key(d, destinationIndex);
	// The destination keeps its time, so the list stays sorted. Its old table is freed, and the
	// copied handle is cleared so the two keys do not share the source's table.
	const int32_t time = to->time;
	TDBp_FreeArcTable(d, to);
	std::memcpy(to, from, (size_t)TDBp_KeySize(d));
	to->time = time;
	if (TDBp_IsSpatial(d))
		TDBp_SpatialOf(to)->arcTable = nullptr;
	TDBp_MarkDirty(destination, destinationIndex + 1, 2, TDBp_DirtyBoth);
	return VT_ErrNone;
}

ErrCode TDB_CopyKeys(TDB_StreamHandle source, int32_t first, int32_t count, TDB_StreamHandle destination,
                     const T_Time *offset, int32_t replace)
{
	if (ErrCode err = TDBp_CheckKeyed(source, TDBp_SiteCopyKeys, TDBp_PhCopyKey))
		return err;
	if (ErrCode err = TDBp_CheckKeyed(destination, TDBp_SiteCopyKeys, TDBp_PhCopyKey))
		return err;
	const TDB_Stream &s = TDBp_Rec(source);
	const TDB_Stream &d = TDBp_Rec(destination);
	if (!SameKeyLayout(s, d))
		return TDBp_ReportDetail(TDBp_SiteCopyKeys, VT_ErrBadParam, TDBp_StrKeySizeMismatch);
	// The range test is written as count > keys - first, so first + count cannot overflow.
	if (first < 0 || count < 0 || count > TDBp_NumKeys(s) - first)
		return TDBp_ReportDetail(TDBp_SiteCopyKeys, VT_ErrOutOfRange, TDBp_StrKeyIndex);
	if (count == 0)
		return VT_ErrNone;
	int32_t shift = 0;
	if (offset) {
		// The offset is converted into destination ticks once and added to every converted key
		// time.
		if (ErrCode err = T_ShortConvTime(offset->value, offset->scale, d.timeScale, &shift))
			return err;
	}
	/* The keys to insert, taken first: source and destination may be one stream. */
	const size_t keySize = (size_t)TDBp_KeySize(d);
	std::vector<KeyBytes> copies;
	for (int32_t i = 0; i < count; ++i) {
		const TDB_Stream &src = TDBp_Rec(source);
		const char *from = reinterpret_cast<const char *>(TDBp_Key(src, first + i));
		KeyBytes key(from, from + keySize);
		auto *head = reinterpret_cast<TDB_KeyHead *>(key.data());
		int32_t converted = 0;
		if (ErrCode err = T_ShortConvTime(head->time, src.timeScale, TDBp_Rec(destination).timeScale, &converted))
			return err;
		// The sum is formed in 64 bits and must lie above TDB_NO_TIME and within int32, so a
		// shifted time can neither wrap nor become the no-time marker.
		const int64_t target = (int64_t)converted + shift;
		if (target <= TDB_NO_TIME || target > INT32_MAX)
			return TDBp_Report(TDBp_SiteCopyKeys, TDB_ErrTimeOverflow, TDBp_PhCopyKey);
		head->time = (int32_t)target;
		if (TDBp_IsSpatial(src))
			TDBp_SpatialOf(head)->arcTable = nullptr;
		// Without replace, a collision with an existing destination key fails before anything
		// changes. Collisions among the copies themselves are not checked: in the merge, a later
		// copy lands on the earlier one's time and overwrites it.
		if (!replace) {
			bool exact = false;
			TDBp_FindIndex(TDBp_Rec(destination), head->time, &exact);
			if (exact)
				return TDBp_Report(TDBp_SiteCopyKeys, TDB_ErrKeyExists, TDBp_PhOverwrite);
		}
		copies.push_back(std::move(key));
	}
	/* The new list is built aside and replaces the old one only when complete. */
	LIST_Handle keys = nullptr;
	if (ErrCode err = TDBp_DuplicateKeyList(TDBp_Rec(destination), TDBp_Rec(destination).keys, &keys))
		return err;
	ErrCode err = VT_ErrNone;
	for (const KeyBytes &key : copies) {
		bool exact = false;
		const int32_t at = TDBp_FindIndexIn(keys, reinterpret_cast<const TDB_KeyHead *>(key.data())->time, &exact);
		// Each copy either overwrites the key at its exact time in the duplicate list or is
		// inserted after the key before it.
		err = exact ? LIST_SetItem(keys, at, key.data()) : LIST_Insert(key.data(), at + 1, keys);
		if (err)
			break;
	}
	// On failure only the duplicate is disposed, so the destination keeps its original list
	// untouched.
	if (err) {
		LIST_Dispose(keys, nullptr);
		return err;
	}
	TDB_Stream &w = TDBp_Rec(destination);
	// The old list is disposed and the new one takes its place. Everything is marked dirty, and no
	// update runs here.
	TDBp_DisposeKeyList(w, w.keys);
	w.keys = keys;
	TDBp_MarkAllDirty(destination, TDBp_DirtyBoth);
	return VT_ErrNone;
}
