/*
 * Creates, disposes, copies, merges, rescales and redimensions streams, switches them between
 * constant and keyed, and changes their settings. Each stream is one handle block sized by
 * TDBp_BlockSize, holding the record with a built-in key after it; a keyed stream also owns a key
 * list, and a constant one keeps its value in the built-in key. A built-in key whose time is
 * TDB_NO_TIME holds no value. Most changes build new parts aside first, free them and return if
 * any step fails, and only then release the cache, swap the new parts in and mark the stream
 * dirty.
 */
#include "TDB/indep/TDBp.h"

#include <cmath>
#include <vector>

#include "EMUL.h"
#include "STR.h"

namespace {

/* The description a stream keeps: a numeric one gets its scalar size from the type. */
ErrCode NormalizeDesc(const TDB_ValueDesc *desc, int32_t site, TDB_ValueDesc *out)
{
	// A null description yields the description TDB_MakeValueDesc builds for doubles.
	if (desc == nullptr)
		return TDB_MakeValueDesc(TDB_TypeDouble, out);
	// A custom-sized value keeps the caller's description but with scalarSize, valueType and
	// reserved cleared, so it carries no numeric type.
	if (desc->customSize != 0) {
		*out = *desc;
		out->scalarSize = 0;
		out->valueType = 0;
		std::memset(out->reserved, 0, sizeof out->reserved);
		return VT_ErrNone;
	}
	// Unknown types are reported under the caller's site, so creation and description changes
	// report their own sites.
	if (desc->valueType >= TDB_TypeCount)
		return TDBp_Report(site, TDB_ErrValueType, TDBp_PhCreate);
	// TDB_MakeValueDesc rebuilds the whole description from the type, so customFuncs is saved and
	// put back; every other caller field is replaced.
	TDB_InterpFunc keep = desc->customFuncs;
	TDB_MakeValueDesc(desc->valueType, out);
	out->customFuncs = keep;
	return VT_ErrNone;
}

void FreeExprInfo(TDB_ExprInfoHandle info)
{
	// Null is allowed; the text and message handles are freed before the block that refers to
	// them.
	if (info == nullptr)
		return;
	if ((**info).text)
		U_FreeHandle((**info).text);
	if ((**info).errorMessage)
		U_FreeHandle((**info).errorMessage);
	U_FreeHandle(reinterpret_cast<Handle>(info));
}

/* An independent copy of an expression info block, its text and message. */
ErrCode DuplicateExprInfo(TDB_ExprInfoHandle info, TDB_ExprInfoHandle *copy)
{
	*copy = nullptr;
	if (info == nullptr)
		return VT_ErrNone;
	Handle h = nullptr;
	// The copied block still refers to the original's text and message, so those fields are
	// cleared before anything can fail and FreeExprInfo(dup) below never frees the original's
	// handles.
	if (ErrCode err = U_DuplicateHandle(reinterpret_cast<Handle>(info), TDBp_Str(TDBp_StrAllocExprInfo), &h))
		return err;
	auto *dup = reinterpret_cast<TDB_ExprInfoHandle>(h);
	(**dup).text = nullptr;
	(**dup).errorMessage = nullptr;
	(**dup).valueTime = T_Time{TDB_NO_TIME, 0};
	Handle text = nullptr, message = nullptr;
	ErrCode err = VT_ErrNone;
	if ((**info).text)
		err = U_DuplicateHandle((**info).text, TDBp_Str(TDBp_PhExpression), &text);
	// The message is copied only if the text copy worked; whatever was copied is stored in dup
	// first, so the failure path frees it along with dup.
	if (!err && (**info).errorMessage)
		err = U_DuplicateHandle((**info).errorMessage, TDBp_Str(TDBp_PhExpression), &message);
	(**dup).text = text;
	(**dup).errorMessage = message;
	if (err) {
		FreeExprInfo(dup);
		return err;
	}
	*copy = dup;
	return VT_ErrNone;
}

/* Both streams have keys of the same layout. */
bool SameKeyLayout(const TDB_Stream &a, const TDB_Stream &b)
{
	// Only dimensions, spatial-ness and custom size are compared; value type and interpolation
	// settings may differ between the two streams.
	return a.dimensions == b.dimensions && TDBp_IsSpatial(a) == TDBp_IsSpatial(b) &&
	       a.desc.customSize == b.desc.customSize;
}

/* |converted / newScale - time / oldScale| scaled by oldScale * newScale, exactly. */
unsigned __int128 RescaleError(int32_t time, uint32_t oldScale, int32_t converted, uint32_t newScale)
{
	// Both times are scaled to the common unit 1/(oldScale*newScale). Example: time 3 at scale 10
	// (0.3) becoming 1 at scale 4 (0.25) gives a = 10, b = 12, error 2, which is 0.05 * 40. Since
	// every comparison shares the factor, errors are compared with no division.
	const __int128 a = (__int128)converted * oldScale;
	const __int128 b = (__int128)time * newScale;
	return (unsigned __int128)(a > b ? a - b : b - a);
}

} // namespace

/* ---- life ------------------------------------------------------------------------------------------- */

ErrCode TDB_NewStream(int32_t dimensions, uint32_t timeScale, int32_t constant, int32_t spatial,
                      uint16_t iMask, uint16_t spIMask, const TDB_ValueDesc *desc, TDB_StreamHandle *stream)
{
	// An empty TDBp_G_STRs table means the package was not initialised; this is checked before the
	// out parameter is touched.
	if (TDBp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgTDB);
	if (stream)
		*stream = nullptr;
	// The upper bound exists because the record stores dimensions in an int16_t.
	if (stream == nullptr || dimensions < 1 || dimensions > INT16_MAX)
		return TDBp_BadParam(TDBp_SiteNew);
	if (timeScale == 0)
		return TDBp_Report(TDBp_SiteNew, TDB_ErrTimeScale, TDBp_PhCreate);
	// The record is built in a local and copied into the handle only once both allocations have
	// succeeded.
	TDB_Stream rec{};
	if (ErrCode err = NormalizeDesc(desc, TDBp_SiteNew, &rec.desc))
		return err;
	rec.magic = TDB_STREAM_MAGIC;
	rec.dimensions = (int16_t)dimensions;
	// A spatial stream is always flagged non-decreasing as well.
	rec.flags = (uint16_t)((constant ? TDB_StreamConstant : 0) |
	                       (spatial ? TDB_StreamSpatial | TDB_StreamNonDecreasing : 0));
	rec.iMask = iMask;
	rec.spIMask = spIMask;
	// The spatial default is the Bezier path when spIMask allows it, otherwise linear.
	rec.spInterp = TDBp_InterpAllowed(spIMask, TDB_SPATIAL_BEZIER_PATH) ? TDB_SPATIAL_BEZIER_PATH
	                                                                    : TDB_InterpLinear;
	rec.timeScale = timeScale;
	// Accuracy is kept squared; non-spatial streams keep 0.
	rec.accuracySq = spatial ? TDB_DEFAULT_SPATIAL_ACCURACY * TDB_DEFAULT_SPATIAL_ACCURACY : 0.0;
	for (double &m : rec.multipliers)
		m = 1.0;
	// The evaluator depends on the finished description and flags, so it is chosen last.
	rec.evaluator = TDBp_EvaluatorFor(rec);
	rec.tempDirtyFirst = rec.tempDirtyLast = TDB_DIRTY_NONE;
	rec.spDirtyFirst = rec.spDirtyLast = TDB_DIRTY_NONE;

	LIST_Handle keys = nullptr;
	// A constant stream has no key list; its value lives in the built-in key.
	if (!constant) {
		if (ErrCode err = TDBp_NewKeyList(TDBp_KeySize(rec), &keys))
			return err;
	}
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgTDB, TDBp_SiteNew), TDBp_Str(TDBp_StrAllocStream),
	                                 (uint32_t)TDBp_BlockSize(rec), 0);
	if (h == nullptr) {
		// keys is null for a constant stream.
		LIST_Dispose(keys, nullptr);
		return VT_ErrOutOfMemory;
	}
	rec.keys = keys;
	TDB_Stream &s = *reinterpret_cast<TDB_Stream *>(*h);
	s = rec;
	// The built-in key sits in the same block after the record; its time starts at TDB_NO_TIME,
	// meaning no value yet.
	TDB_KeyHead *builtIn = TDBp_BuiltIn(s);
	builtIn->time = TDB_NO_TIME;
	builtIn->flags = spatial ? TDB_KeySpatial : 0;
	*stream = reinterpret_cast<TDB_StreamHandle>(h);
	return VT_ErrNone;
}

ErrCode TDB_DisposeStream(TDB_StreamHandle stream)
{
	// Disposing null does nothing.
	if (stream == nullptr)
		return VT_ErrNone;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteDispose, TDBp_PhDispose))
		return err;
	// The cache is released while the keys and expression info it may relate to still exist.
	TDBp_ReleaseCache(stream);
	TDB_Stream &s = TDBp_Rec(stream);
	const ErrCode err = TDBp_DisposeKeyList(s, s.keys);
	s.keys = nullptr;
	FreeExprInfo(s.exprInfo);
	s.exprInfo = nullptr;
	s.magic = TDB_DISPOSED_MAGIC;
	U_FreeHandle(reinterpret_cast<Handle>(stream));
	// The block is freed even when disposing the key list failed; that error is still returned.
	return err;
}

ErrCode TDB_DuplicateStream(TDB_StreamHandle stream, TDB_StreamHandle *copy)
{
	if (copy)
		*copy = nullptr;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteDuplicate, TDBp_PhDuplicate))
		return err;
	if (copy == nullptr)
		return TDBp_BadParam(TDBp_SiteDuplicate);
	const TDB_Stream &s = TDBp_Rec(stream);
	LIST_Handle keys = nullptr;
	TDB_ExprInfoHandle info = nullptr;
	Handle h = nullptr;
	// Keys, expression info and block are copied in that order; on any failure the parts made so
	// far are freed and the stream is untouched.
	ErrCode err = s.keys ? TDBp_DuplicateKeyList(s, s.keys, &keys) : VT_ErrNone;
	if (!err)
		err = DuplicateExprInfo(TDBp_Rec(stream).exprInfo, &info);
	if (!err)
		err = U_DuplicateHandle(reinterpret_cast<Handle>(stream), TDBp_Str(TDBp_StrAllocStream), &h);
	if (err) {
		LIST_Dispose(keys, nullptr);
		FreeExprInfo(info);
		return err;
	}
	// The new block is a copy of the original's bytes, so keys and exprInfo are overwritten with
	// the copies made above.
	auto dup = reinterpret_cast<TDB_StreamHandle>(h);
	TDB_Stream &d = TDBp_Rec(dup);
	d.keys = keys;
	d.exprInfo = info;
	if (!TDBp_IsConstant(d))
		TDBp_BuiltIn(d)->time = TDB_NO_TIME;  /* a cached value may own what the original releases */
	// The copy's built-in key gets no arc table of its own; with arc-length on, all spatial data
	// is marked dirty.
	if (TDBp_IsSpatial(d)) {
		TDBp_SpatialOf(TDBp_BuiltIn(d))->arcTable = nullptr;
		if (d.flags & TDB_StreamArcLength)
			TDBp_MarkAllDirty(dup, TDBp_DirtySpatial);
	}
	*copy = dup;
	return VT_ErrNone;
}

ErrCode TDB_CloneStream(TDB_StreamHandle stream, TDB_StreamHandle *copy)
{
	// Cloning and duplicating give the same result.
	return TDB_DuplicateStream(stream, copy);
}

ErrCode TDB_MergeStream(TDB_StreamHandle destination, TDB_StreamHandle source)
{
	if (ErrCode err = TDBp_Check(destination, TDBp_SiteMerge, TDBp_PhMerge))
		return err;
	if (ErrCode err = TDBp_Check(source, TDBp_SiteMerge, TDBp_PhMerge))
		return err;
	const TDB_Stream &d = TDBp_Rec(destination);
	const TDB_Stream &s = TDBp_Rec(source);
	// Layout is checked before constant-ness, so a stream differing in both reports the layout
	// mismatch.
	if (!SameKeyLayout(d, s))
		return TDBp_ReportDetail(TDBp_SiteMerge, VT_ErrBadParam, TDBp_StrKeySizeMismatch);
	if (TDBp_IsConstant(d) != TDBp_IsConstant(s))
		return TDBp_Report(TDBp_SiteMerge, TDB_ErrConstant, TDBp_PhMerge);
	// Keyed streams merge by copying every source key into the destination; an empty source
	// changes nothing.
	if (!TDBp_IsConstant(d)) {
		const int32_t count = TDBp_NumKeys(s);
		return count ? TDB_CopyKeys(source, 0, count, destination, nullptr, 1) : VT_ErrNone;
	}
	// For constant streams, merging a stream into itself or from a source without a value changes
	// nothing; otherwise the source's built-in key bytes replace the destination's.
	if (destination == source || TDBp_BuiltIn(TDBp_Rec(source))->time == TDB_NO_TIME)
		return VT_ErrNone;
	TDB_Stream &dm = TDBp_Rec(destination);
	std::memcpy(TDBp_BuiltIn(dm), TDBp_BuiltIn(TDBp_Rec(source)), (size_t)TDBp_KeySize(dm));
	// The copied arc table pointer belongs to the source, so it is cleared here.
	if (TDBp_IsSpatial(dm))
		TDBp_SpatialOf(TDBp_BuiltIn(dm))->arcTable = nullptr;
	TDBp_InvalidateExprCache(destination);
	return VT_ErrNone;
}

ErrCode TDB_RescaleStream(TDB_StreamHandle stream, uint32_t newScale, int32_t technique)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteRescale, TDBp_PhRescale))
		return err;
	// Rounding is the only technique accepted.
	if (technique != TDB_RescaleRound)
		return TDBp_ReportDetail(TDBp_SiteRescale, VT_ErrBadParam, TDBp_StrBadTechnique);
	if (newScale == 0)
		return TDBp_Report(TDBp_SiteRescale, TDB_ErrTimeScale, TDBp_PhRescale);
	const TDB_Stream &s = TDBp_Rec(stream);
	const uint32_t oldScale = s.timeScale;
	// A constant stream has no key times to convert, so only the scale changes.
	if (TDBp_IsConstant(s) || newScale == oldScale) {
		TDBp_ReleaseCache(stream);
		TDBp_Rec(stream).timeScale = newScale;
		return VT_ErrNone;
	}
	LIST_Handle keys = nullptr;
	// The conversion runs on a copy of the keys, so any failure leaves the stream's own keys as
	// they were.
	if (ErrCode err = TDBp_DuplicateKeyList(s, s.keys, &keys))
		return err;
	/* Walk the copy: each key is converted, and a key landing on its predecessor's time leaves the
	 * one of the two that lies farther from its exact time. */
	const TDB_Stream &r = TDBp_Rec(stream);
	ErrCode err = VT_ErrNone;
	// kept is the index of the last surviving key in the copy (-1 before the first) and
	// keptOriginal its time before conversion; since keys before i all survive, kept is always i -
	// 1 once set.
	int32_t kept = -1;
	int32_t keptOriginal = 0;
	for (int32_t i = 0; !err && i < (**keys).numItems;) {
		// The item address is taken anew on each pass, after any removal.
		char *items = reinterpret_cast<char *>(*keys) + sizeof(LIST_Header);
		auto *key = reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)i * (**keys).itemSize);
		const int32_t original = key->time;
		int32_t converted = 0;
		if ((err = T_ShortConvTime(original, oldScale, newScale, &converted)))
			break;
		// A converted time equal to TDB_NO_TIME is reported as overflow.
		if (converted == TDB_NO_TIME) {
			err = TDBp_Report(TDBp_SiteRescale, TDB_ErrTimeOverflow, TDBp_PhRescale);
			break;
		}
		if (kept >= 0) {
			auto *prev = reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)kept * (**keys).itemSize);
			// Two keys landing on one time: the one with the larger error goes, and on a tie the
			// later key goes. Example: scale 10 to 4, keys at 2 and 3 both become 1, both errors
			// are |10 - 8| = 2 and |10 - 12| = 2, so key 3 is removed.
			if (prev->time == converted) {
				const bool dropPrevious = RescaleError(keptOriginal, oldScale, converted, newScale) >
				                          RescaleError(original, oldScale, converted, newScale);
				const int32_t drop = dropPrevious ? kept : i;
				// LIST_Remove is given no release function, so the dropped key's arc table is
				// freed here first.
				TDBp_FreeArcTable(r, dropPrevious ? prev : key);
				if ((err = LIST_Remove(drop, keys, nullptr, nullptr)))
					break;
				// After the earlier key is removed the current one slides into index kept, so its
				// time is written there.
				if (dropPrevious) {
					keptOriginal = original;
					items = reinterpret_cast<char *>(*keys) + sizeof(LIST_Header);
					reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)kept * (**keys).itemSize)->time = converted;
				}
				// i stays put: the list shrank by one, so index i now holds the next unvisited
				// key.
				continue;
			}
		}
		key->time = converted;
		kept = i;
		keptOriginal = original;
		++i;
	}
	if (!err)
		err = LIST_Compact(keys);
	// On failure the copy is freed with its arc tables, and the stream keeps its old keys and
	// scale.
	if (err) {
		TDBp_DisposeKeyList(r, keys);
		return err;
	}
	// Commit: the old keys are disposed, the copy and new scale take their place, and everything
	// is marked dirty.
	TDBp_ReleaseCache(stream);
	TDB_Stream &w = TDBp_Rec(stream);
	TDBp_DisposeKeyList(w, w.keys);
	w.keys = keys;
	w.timeScale = newScale;
	TDBp_MarkAllDirty(stream, TDBp_DirtyBoth);
	return VT_ErrNone;
}

/* ---- dimensions ------------------------------------------------------------------------------------ */

namespace {

/* Rewrites key from (the layout of) old into the layout of now: the head and spatial block as
 * they are, each array cut or extended (values and speeds 0, influences automatic). */
void ConvertKeyDims(const TDB_Stream &old, const TDB_KeyHead *from, const TDB_Stream &now, TDB_KeyHead *to)
{
	// Spatial-ness is the same in old and now, so the head and spatial block keep their size and
	// copy as one piece.
	std::memcpy(to, from, sizeof(TDB_KeyHead) + (size_t)TDBp_SpatialSize(old));
	if (TDBp_IsSpatial(now))
		TDBp_SpatialOf(to)->arcTable = nullptr;
	// Arrays are stored one after another, array a of the old key starting at a * old.dimensions.
	// Example: 2 to 3 dimensions keeps entries 0 and 1 of each array and sets entry 2 to
	// TDB_AUTO_INFLUENCE in non-spatial influence arrays and to 0 elsewhere.
	const int32_t arrays = TDBp_ArrayCount(now);
	const int32_t common = old.dimensions < now.dimensions ? old.dimensions : now.dimensions;
	auto *src = reinterpret_cast<const double *>(reinterpret_cast<const char *>(from + 1) + TDBp_SpatialSize(old));
	for (int32_t a = 0; a < arrays; ++a) {
		double *dst = TDBp_Array(now, to, a);
		const bool influence = !TDBp_IsSpatial(now) &&
		                       (a == TDB_ArrayInInfluences || a == TDB_ArrayOutInfluences);
		for (int32_t d = 0; d < now.dimensions; ++d)
			dst[d] = d < common ? src[a * old.dimensions + d] : influence ? TDB_AUTO_INFLUENCE : 0.0;
	}
}

} // namespace

ErrCode TDB_ConvertStreamDim(TDB_StreamHandle stream, int32_t dimensions)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteConvertDim, TDBp_PhConvertDim))
		return err;
	if (dimensions < 1 || dimensions > INT16_MAX)
		return TDBp_BadParam(TDBp_SiteConvertDim);
	// old is a copy of the record, so it stays valid if the handle is resized below.
	const TDB_Stream old = TDBp_Rec(stream);
	if (TDBp_IsCustom(old))
		return TDBp_Report(TDBp_SiteConvertDim, TDB_ErrCustom, TDBp_PhConvertDim);
	// Arc-length parametrisation only works in two dimensions.
	if ((old.flags & TDB_StreamArcLength) && dimensions != 2)
		return TDBp_Report(TDBp_SiteConvertDim, TDB_ErrArcLength2D, TDBp_PhConvertDim);
	if (dimensions == old.dimensions)
		return VT_ErrNone;
	TDB_Stream now = old;
	now.dimensions = (int16_t)dimensions;

	/* The new keys and the new built-in key are made aside, so that a failure changes nothing. */
	LIST_Handle keys = nullptr;
	const int32_t count = TDBp_NumKeys(old);
	// A constant stream gets no list; a keyed one gets a list of the new key size with count
	// items, each filled in place.
	ErrCode err = old.keys ? TDBp_NewKeyList(TDBp_KeySize(now), &keys) : VT_ErrNone;
	if (!err && keys)
		err = LIST_SetNumItems(count, keys, nullptr);
	for (int32_t i = 0; !err && i < count; ++i) {
		char *items = reinterpret_cast<char *>(*keys) + sizeof(LIST_Header);
		ConvertKeyDims(old, TDBp_Key(TDBp_Rec(stream), i),
		               now, reinterpret_cast<TDB_KeyHead *>(items + (ptrdiff_t)i * (**keys).itemSize));
	}
	// The built-in key is converted into a buffer and copied in only after everything else has
	// succeeded.
	std::vector<char> builtIn((size_t)TDBp_KeySize(now));
	ConvertKeyDims(old, TDBp_BuiltIn(TDBp_Rec(stream)), now, reinterpret_cast<TDB_KeyHead *>(builtIn.data()));
	Handle h = reinterpret_cast<Handle>(stream);
	// The block is only ever grown, never shrunk.
	if (!err && TDBp_BlockSize(now) > GetHandleSize(h))
		err = U_ResizeHandle(VT_LOC(VT_PkgTDB, TDBp_SiteConvertDim), (uint32_t)TDBp_BlockSize(now), 0,
		                     TDBp_Str(TDBp_StrAllocStream), &h);
	if (err) {
		LIST_Dispose(keys, nullptr);
		return err;
	}
	// Commit: the old keys are disposed and the new dimensions, keys and built-in key take their
	// place.
	TDBp_ReleaseCache(stream);
	TDB_Stream &s = TDBp_Rec(stream);
	TDBp_DisposeKeyList(s, s.keys);
	s.dimensions = now.dimensions;
	s.keys = keys;
	std::memcpy(TDBp_BuiltIn(s), builtIn.data(), builtIn.size());
	// A keyed stream's built-in key holds only a cached value, which is invalid after the change.
	if (!TDBp_IsConstant(s))
		TDBp_BuiltIn(s)->time = TDB_NO_TIME;
	TDBp_MarkAllDirty(stream, TDBp_DirtyBoth);
	return VT_ErrNone;
}

/* ---- constant or keyed ----------------------------------------------------------------------------- */

ErrCode TDB_SetConstant(TDB_StreamHandle stream, int32_t constant, int32_t keepValue)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSetConstant, TDBp_PhChange))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	// Asking for the state the stream is already in changes nothing.
	if ((constant != 0) == TDBp_IsConstant(s))
		return VT_ErrNone;
	if (constant) {
		/* The value kept: the cached one, else the first key's. */
		TDB_KeyHead *builtIn = TDBp_BuiltIn(s);
		const bool cached = builtIn->time != TDB_NO_TIME;
		// keepValue keeps the cached value if there is one, otherwise copies the first key into
		// the built-in key; without keepValue the cache is released.
		if (keepValue && !cached && TDBp_NumKeys(s) > 0) {
			std::memcpy(builtIn, TDBp_Key(s, 0), (size_t)TDBp_KeySize(s));
			if (TDBp_IsSpatial(s))
				TDBp_SpatialOf(builtIn)->arcTable = nullptr;
		} else if (!keepValue) {
			TDBp_ReleaseCache(stream);
		}
		TDB_Stream &c = TDBp_Rec(stream);
		if (TDBp_IsSpatial(c))
			TDBp_SpatialOf(TDBp_BuiltIn(c))->arcTable = nullptr;
		// For a constant stream the built-in time only marks whether a value is held: 0 when kept,
		// TDB_NO_TIME otherwise.
		const bool hasValue = keepValue && TDBp_BuiltIn(c)->time != TDB_NO_TIME;
		TDBp_BuiltIn(c)->time = hasValue ? 0 : TDB_NO_TIME;
		TDBp_DisposeKeyList(c, c.keys);
		c.keys = nullptr;
		c.flags |= TDB_StreamConstant;
		// A constant stream has no keys, so its dirty ranges are reset to none.
		c.tempDirtyFirst = c.tempDirtyLast = TDB_DIRTY_NONE;
		c.spDirtyFirst = c.spDirtyLast = TDB_DIRTY_NONE;
		TDBp_InvalidateExprCache(stream);
		return VT_ErrNone;
	}
	// Back to keyed: a new list is made first, so failing to allocate it leaves the stream
	// constant.
	LIST_Handle keys = nullptr;
	if (ErrCode err = TDBp_NewKeyList(TDBp_KeySize(s), &keys))
		return err;
	TDB_Stream &k = TDBp_Rec(stream);
	TDB_KeyHead *builtIn = TDBp_BuiltIn(k);
	if (keepValue && builtIn->time != TDB_NO_TIME) {
		/* The value moves into the first key (whatever it owns goes with it). */
		std::vector<char> key((size_t)TDBp_KeySize(k));
		std::memcpy(key.data(), builtIn, key.size());
		auto *head = reinterpret_cast<TDB_KeyHead *>(key.data());
		head->time = 0;
		if (TDBp_IsSpatial(k))
			TDBp_SpatialOf(head)->arcTable = nullptr;
		// If the insert fails, the new list is disposed and the stream stays constant.
		if (ErrCode err = LIST_Insert(key.data(), 0, keys)) {
			LIST_Dispose(keys, nullptr);
			return err;
		}
	} else if (builtIn->time != TDB_NO_TIME && k.releaseFunc) {
		/* The value is dropped: let its owner release it, as a cached value would be. */
		k.flags &= (uint16_t)~TDB_StreamConstant;
		k.keys = keys;
		TDBp_ReleaseCache(stream);
		TDBp_MarkAllDirty(stream, TDBp_DirtyBoth);
		return VT_ErrNone;
	}
	TDB_Stream &w = TDBp_Rec(stream);
	// The built-in key is emptied; a kept value now lives in the first key.
	TDBp_BuiltIn(w)->time = TDB_NO_TIME;
	w.flags &= (uint16_t)~TDB_StreamConstant;
	w.keys = keys;
	TDBp_MarkAllDirty(stream, TDBp_DirtyBoth);
	return VT_ErrNone;
}

/* ---- settings --------------------------------------------------------------------------------------- */

ErrCode TDB_SetValueDescription(TDB_StreamHandle stream, const TDB_ValueDesc *desc, TDB_ValueDesc *oldDesc)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteValueDesc, TDBp_PhChange))
		return err;
	// The previous description is reported even when desc is null, so null only reads it back.
	const TDB_ValueDesc previous = TDBp_Rec(stream).desc;
	if (desc) {
		TDB_Stream now = TDBp_Rec(stream);
		if (ErrCode err = NormalizeDesc(desc, TDBp_SiteValueDesc, &now.desc))
			return err;
		const TDB_Stream &s = TDBp_Rec(stream);
		// Changing the key size is allowed only when no key data is held: a keyed stream with no
		// keys, or a constant stream without a value.
		if (TDBp_KeySize(now) != TDBp_KeySize(s)) {
			const bool empty = TDBp_NumKeys(s) == 0 && (!TDBp_IsConstant(s) || TDBp_BuiltIn(TDBp_Rec(stream))->time == TDB_NO_TIME);
			if (!empty)
				return TDBp_ReportDetail(TDBp_SiteValueDesc, VT_ErrBadParam, TDBp_StrKeySizeMismatch);
			LIST_Handle keys = nullptr;
			Handle h = reinterpret_cast<Handle>(stream);
			ErrCode err = s.keys ? TDBp_NewKeyList(TDBp_KeySize(now), &keys) : VT_ErrNone;
			// The block is only grown; the new empty list replaces the old one only if this
			// succeeds.
			if (!err && TDBp_BlockSize(now) > GetHandleSize(h))
				err = U_ResizeHandle(VT_LOC(VT_PkgTDB, TDBp_SiteValueDesc), (uint32_t)TDBp_BlockSize(now), 0,
				                     TDBp_Str(TDBp_StrAllocStream), &h);
			if (err) {
				LIST_Dispose(keys, nullptr);
				return err;
			}
			TDB_Stream &w = TDBp_Rec(stream);
			TDBp_DisposeKeyList(w, w.keys);
			w.keys = keys;
		}
		// The evaluator depends on the description, so it is chosen after the description is
		// stored.
		TDBp_ReleaseCache(stream);
		TDB_Stream &w = TDBp_Rec(stream);
		w.desc = now.desc;
		w.evaluator = TDBp_EvaluatorFor(w);
	}
	if (oldDesc)
		*oldDesc = previous;
	return VT_ErrNone;
}

ErrCode TDB_SetCustomFuncs(TDB_StreamHandle stream, TDB_CustomValueFunc valueFunc,
                           TDB_CustomReleaseFunc releaseFunc)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSettings, TDBp_PhChange))
		return err;
	// Both functions are replaced together; passing nulls clears them.
	TDBp_Rec(stream).valueFunc = valueFunc;
	TDBp_Rec(stream).releaseFunc = releaseFunc;
	return VT_ErrNone;
}

ErrCode TDB_SetStreamIMask(TDB_StreamHandle stream, uint16_t mask)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSettings, TDBp_PhChange))
		return err;
	TDBp_Rec(stream).iMask = mask;
	return VT_ErrNone;
}

ErrCode TDB_SetStreamSpIMask(TDB_StreamHandle stream, uint16_t mask)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSettings, TDBp_PhChange))
		return err;
	TDBp_Rec(stream).spIMask = mask;
	return VT_ErrNone;
}

ErrCode TDB_SetStreamSpInterp(TDB_StreamHandle stream, int32_t interp)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSettings, TDBp_PhChange))
		return err;
	// The interpolation must be one the stream's current spIMask allows.
	if (ErrCode err = TDBp_CheckInterp(TDBp_Rec(stream).spIMask, interp, TDBp_SiteSettings))
		return err;
	TDBp_Rec(stream).spInterp = (int16_t)interp;
	TDBp_MarkAllDirty(stream, TDBp_DirtySpatial);
	return VT_ErrNone;
}

ErrCode TDB_SetStreamSParametrize(TDB_StreamHandle stream, int32_t on)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSettings, TDBp_PhChange))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	// Arc-length needs a spatial stream and, when switched on, two dimensions.
	if (!TDBp_IsSpatial(s))
		return TDBp_ReportText(TDBp_SiteSettings, TDB_ErrNotSpatial, TDBp_StrStreamNotSpatial);
	if (on && s.dimensions != 2)
		return TDBp_Report(TDBp_SiteSettings, TDB_ErrArcLength2D, TDBp_PhChange);
	if (on)
		s.flags |= TDB_StreamArcLength;
	else
		s.flags &= (uint16_t)~TDB_StreamArcLength;
	// Switching arc-length off frees each key's arc table.
	if (!on) {
		for (int32_t i = 0; i < TDBp_NumKeys(s); ++i)
			TDBp_FreeArcTable(s, TDBp_Key(s, i));
	}
	TDBp_MarkAllDirty(stream, TDBp_DirtySpatial);
	return VT_ErrNone;
}

ErrCode TDB_SetStreamAccuracy(TDB_StreamHandle stream, const double *accuracy, double *oldAccuracy)
{
	// oldAccuracy reads 0 whenever the call fails.
	if (oldAccuracy)
		*oldAccuracy = 0;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteSettings, TDBp_PhChange))
		return err;
	// A null accuracy only reads back the current value; a given one must be finite and
	// non-negative.
	if (accuracy && !(*accuracy >= 0 && std::isfinite(*accuracy)))
		return TDBp_BadParam(TDBp_SiteSettings);
	const double previous = std::sqrt(TDBp_Rec(stream).accuracySq);
	if (accuracy) {
		// Stored squared: an accuracy of 0.5 is kept as 0.25 and read back through sqrt. Every
		// key's arc table is freed, since it was built at the old accuracy.
		TDBp_Rec(stream).accuracySq = *accuracy * *accuracy;
		TDB_Stream &s = TDBp_Rec(stream);
		for (int32_t i = 0; i < TDBp_NumKeys(s); ++i)
			TDBp_FreeArcTable(s, TDBp_Key(s, i));
		TDBp_MarkAllDirty(stream, TDBp_DirtySpatial);
	}
	if (oldAccuracy)
		*oldAccuracy = previous;
	return VT_ErrNone;
}

ErrCode TDB_SetStreamMultiplier(TDB_StreamHandle stream, const double multipliers[4], double oldMultipliers[4])
{
	if (oldMultipliers)
		std::memset(oldMultipliers, 0, 4 * sizeof(double));
	if (ErrCode err = TDBp_CheckSpatial(stream, TDBp_SiteSettings, TDBp_PhChange))
		return err;
	double previous[4];
	std::memcpy(previous, TDBp_Rec(stream).multipliers, sizeof previous);
	if (multipliers) {
		// If any of the four values is not finite, none of them is stored.
		for (int32_t i = 0; i < 4; ++i) {
			if (!std::isfinite(multipliers[i]))
				return TDBp_BadParam(TDBp_SiteSettings);
		}
		// Bytes are compared, so changing 0.0 to -0.0 also counts as a change and marks the stream
		// dirty.
		if (std::memcmp(previous, multipliers, sizeof previous) != 0) {
			std::memcpy(TDBp_Rec(stream).multipliers, multipliers, sizeof previous);
			TDBp_MarkAllDirty(stream, TDBp_DirtyBoth);
		}
	}
	if (oldMultipliers)
		std::memcpy(oldMultipliers, previous, sizeof previous);
	return VT_ErrNone;
}
