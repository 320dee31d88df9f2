/*
 * Answers questions about a keyed stream's key times: the key before, after, at or nearest a time;
 * conversions between times and indices; the key count; and visits to the keys over a time span or
 * an index range. The time searches go through Locate. It checks the stream, converts the caller's
 * time to stream units, asks TDBp_FindIndex for the last key at or before it, and reports whether
 * the time lands exactly on a key. The inquiry functions clear their outputs first, so a caller
 * sees "not found" values on any failure. Iteration stops with an error if a visitor changes the
 * key count or the stream's magic value.
 */
#include "TDB/indep/TDBp.h"

namespace {

void ClearFound(int32_t *found, int32_t *index, T_Time *keyTime)
{
	if (found)
		*found = 0;
	if (index)
		*index = TDB_NO_INDEX;
	if (keyTime)
		*keyTime = T_Time{TDB_NO_TIME, 0};
}

/* Answers key index of a checked stream as found, when it lies among the keys. */
void Answer(const TDB_Stream &s, int32_t i, int32_t *found, int32_t *index, T_Time *keyTime)
{
	// An index outside the keys leaves the cleared outputs in place. For example, asking for the
	// key after the last one gives found 0.
	if (i < 0 || i >= TDBp_NumKeys(s))
		return;
	if (found)
		*found = 1;
	if (index)
		*index = i;
	if (keyTime)
		*keyTime = T_Time{TDBp_Key(s, i)->time, s.timeScale};
}

/* Checks a keyed stream and converts the time; the index of the last key at or before it. */
ErrCode Locate(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t site, int32_t *at,
               bool *exact)
{
	if (ErrCode err = TDBp_CheckKeyed(stream, site, TDBp_PhInquire))
		return err;
	int32_t t = 0;
	if (ErrCode err = TDBp_StreamTime(stream, time, streamTime, site, TDBp_PhInquire, &t))
		return err;
	*at = TDBp_FindIndex(TDBp_Rec(stream), t, exact);
	return VT_ErrNone;
}

} // namespace

ErrCode TDB_FindKeyTime(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t searchFlags,
                        int32_t *found, int32_t *index, T_Time *keyTime)
{
	ClearFound(found, index, keyTime);
	int32_t at = 0;
	bool exact = false;
	if (ErrCode err = Locate(stream, time, streamTime, TDBp_SiteFind, &at, &exact))
		return err;
	const bool previous = (searchFlags & TDB_FindPrevious) != 0;
	// With keys at 0, 10 and 20 and time 15, at is 1: "previous" answers 1 and otherwise the
	// answer is 2. With time 10 (exact, at 1), TDB_FindExact answers 1, "previous" answers 0 and
	// otherwise the answer is 2.
	int32_t answer = previous ? at : at + 1;
	if (exact)
		answer = (searchFlags & TDB_FindExact) ? at : previous ? at - 1 : at + 1;
	Answer(TDBp_Rec(stream), answer, found, index, keyTime);
	return VT_ErrNone;
}

ErrCode TDB_FindNearestKeyTime(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t *found,
                               int32_t *index, T_Time *keyTime)
{
	ClearFound(found, index, keyTime);
	int32_t at = 0;
	bool exact = false;
	if (ErrCode err = Locate(stream, time, streamTime, TDBp_SiteFind, &at, &exact))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t count = TDBp_NumKeys(s);
	int32_t answer = at;
	// An exact hit answers itself. Otherwise the closer of the two neighbours wins: with keys at 0
	// and 10 and time 6, 4 < 6 picks index 1. A tie keeps the earlier key.
	if (!exact && at + 1 < count) {
		int32_t t = 0;
		// This repeats Locate's conversion to get the stream-unit time for the distances.
		TDBp_StreamTime(stream, time, streamTime, TDBp_SiteFind, TDBp_PhInquire, &t);
		const int64_t after = (int64_t)TDBp_Key(s, at + 1)->time - t;
		// When at is below zero, no key precedes the time, so only the next key can win.
		const int64_t before = at >= 0 ? (int64_t)t - TDBp_Key(s, at)->time : INT64_MAX;
		if (after < before)
			answer = at + 1;
	}
	Answer(s, answer, found, index, keyTime);
	return VT_ErrNone;
}

ErrCode TDB_TimeToIndex(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t *index,
                        int32_t *exact)
{
	if (index)
		*index = -1;
	if (exact)
		*exact = 0;
	int32_t at = 0;
	bool hit = false;
	if (ErrCode err = Locate(stream, time, streamTime, TDBp_SiteFind, &at, &hit))
		return err;
	// index is checked after Locate, so stream errors are reported first.
	if (index == nullptr)
		return TDBp_BadParam(TDBp_SiteFind);
	*index = at;
	if (exact)
		*exact = hit ? 1 : 0;
	return VT_ErrNone;
}

ErrCode TDB_IndexToTime(TDB_StreamHandle stream, int32_t index, T_Time *time)
{
	if (time)
		*time = T_Time{TDB_NO_TIME, 0};
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteFind, TDBp_PhInquire, index))
		return err;
	if (time == nullptr)
		return TDBp_BadParam(TDBp_SiteFind);
	const TDB_Stream &s = TDBp_Rec(stream);
	*time = T_Time{TDBp_Key(s, index)->time, s.timeScale};
	return VT_ErrNone;
}

ErrCode TDB_GetKeyIndex(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t *index)
{
	if (index)
		*index = TDB_NO_INDEX;
	int32_t at = 0;
	bool exact = false;
	if (ErrCode err = Locate(stream, time, streamTime, TDBp_SiteFind, &at, &exact))
		return err;
	if (index == nullptr)
		return TDBp_BadParam(TDBp_SiteFind);
	// index is set only on an exact hit; otherwise it keeps TDB_NO_INDEX.
	if (exact)
		*index = at;
	return VT_ErrNone;
}

ErrCode TDB_GetNumKeys(TDB_StreamHandle stream, int32_t *count)
{
	if (count)
		*count = 0;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteFind, TDBp_PhInquire))
		return err;
	if (count == nullptr)
		return TDBp_BadParam(TDBp_SiteFind);
	*count = TDBp_NumKeys(TDBp_Rec(stream));
	return VT_ErrNone;
}

/* ---- iteration ------------------------------------------------------------------------------------- */

namespace {

/* Visits keys first..last; stops when the visitor answers non-zero or changes the key count. */
ErrCode Walk(TDB_StreamHandle stream, int32_t first, int32_t last, TDB_KeyVisitFunc visit, void *refcon)
{
	// The count is taken before any visit, so it can detect a visitor that adds or removes keys.
	const int32_t count = TDBp_NumKeys(TDBp_Rec(stream));
	for (int32_t i = first; i <= last; ++i) {
		const int32_t time = TDBp_Key(TDBp_Rec(stream), i)->time;
		if (ErrCode err = visit(refcon, stream, i, time))
			return err;
		// Checked after each visit, before the next key is read.
		if (TDBp_Rec(stream).magic != TDB_STREAM_MAGIC || TDBp_NumKeys(TDBp_Rec(stream)) != count)
			return TDBp_BadParam(TDBp_SiteIterate);
	}
	return VT_ErrNone;
}

} // namespace

ErrCode TDB_ForRange(TDB_StreamHandle stream, const T_Time *start, const T_Time *duration, TDB_KeyVisitFunc visit,
                     void *refcon)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteIterate, TDBp_PhIterate))
		return err;
	if (start == nullptr || duration == nullptr || visit == nullptr || start->scale == 0 ||
	    duration->scale == 0)
		return TDBp_BadParam(TDBp_SiteIterate);
	const TDB_Stream &s = TDBp_Rec(stream);
	// A constant stream has no keys, so there is nothing to visit.
	if (TDBp_IsConstant(s))
		return VT_ErrNone;
	/* The span's ends as exact fractions over start->scale * duration->scale. */
	const uint64_t common = (uint64_t)start->scale * duration->scale;
	const int64_t a = (int64_t)start->value * duration->scale;
	const int64_t b = a + (int64_t)duration->value * start->scale;
	const int64_t lo = a < b ? a : b;
	const int64_t hi = a < b ? b : a;
	const int32_t count = TDBp_NumKeys(s);
	int32_t first = 0;
	// Compares time/timeScale with lo/common by cross-multiplying in 128 bits, which needs no
	// division and cannot overflow.
	while (first < count && (__int128)TDBp_Key(s, first)->time * common < (__int128)lo * s.timeScale)
		++first;
	int32_t last = first - 1;
	// last stops at the final key at or before hi. If there is none, it stays at first - 1 and
	// Walk visits nothing.
	while (last + 1 < count &&
	       (__int128)TDBp_Key(s, last + 1)->time * common <= (__int128)hi * s.timeScale)
		++last;
	return Walk(stream, first, last, visit, refcon);
}

ErrCode TDB_ForIndexRange(TDB_StreamHandle stream, int32_t first, int32_t last, TDB_KeyVisitFunc visit,
                          void *refcon)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteIterate, TDBp_PhIterate))
		return err;
	if (visit == nullptr)
		return TDBp_BadParam(TDBp_SiteIterate);
	const int32_t count = TDBp_NumKeys(TDBp_Rec(stream));
	// A last of -1, or one past the keys, means "through the last key". first is clamped to 0, and
	// an empty range succeeds without visiting anything.
	if (last == -1 || last >= count)
		last = count - 1;
	if (first < 0)
		first = 0;
	return first <= last ? Walk(stream, first, last, visit, refcon) : VT_ErrNone;
}
