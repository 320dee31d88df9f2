/*
 * BEE_Stamp.cpp -- change stamps: what changed over which span of an item's time and when, and
 * whether anything an item shows changed after a given stamp.
 */
#include "BEE/indep/BEEp.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <vector>

namespace {

/* A half-open span of ticks (1/600 s). */
struct Span {
	// Records and queries change stamps for each item. Video and audio each keep their own sorted
	// list of tick spans, every span carrying the stamp of its latest change. BEE_TouchItem turns
	// the caller's start and duration into a Span, takes a fresh stamp and rewrites the chosen
	// list through ReadSpans, Recorded and WriteSpans. The newer-than query builds the same Span
	// and asks whether any overlapping span has a later stamp; for compositions it then asks each
	// layer through the layer hooks. Queries run inside a scan state, and an interval the scan has
	// already seen returns without looking again.
	int32_t start;
	int32_t end;
};

// Stands for the whole timeline. Its length overflows int32_t, which is why the query caps it when
// it turns the span back into a duration.
constexpr Span kAllTime = {INT32_MIN, INT32_MAX};

// A time already in ticks is taken as is, and any other scale is converted. A conversion failure
// comes back through err, so the caller must check err before trusting the ticks.
int64_t ToTicks(T_Time t, ErrCode *err)
{
	int32_t ticks = 0;
	*err = t.scale == BEE_TICKS_SCALE ? (ticks = t.value, VT_ErrNone)
	                                  : T_ShortConvTime(t.value, t.scale, BEE_TICKS_SCALE, &ticks);
	return ticks;
}

int32_t Clamp(int64_t v)
{
	// Saturates instead of wrapping, so a start near INT32_MAX plus any length ends at INT32_MAX.
	return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

/* The span of an item's time that start and duration name: null start the whole item (solids
 * and stills, which look the same at every time, all of time). A zero duration covers one tick. */
ErrCode SpanOf(BEE_ItemH item, int32_t site, const T_Time *start, const T_Time *duration, Span *span)
{
	const BEE_Item &rec = BEEp_Rec(item);
	if (!start) {
		if (rec.kind == BEE_ItemSolid || (rec.flags & BEE_ItemFlagStill)) {
			*span = kAllTime;
			return VT_ErrNone;
		}
		T_Time whole;
		if (ErrCode err = BEEp_ItemDuration(item, site, &whole))
			return err;
		ErrCode err = VT_ErrNone;
		const int64_t ticks = ToTicks(whole, &err);
		*span = ticks > 0 ? Span{0, Clamp(ticks)} : kAllTime;
		// A conversion error is still returned, even though span has already been written.
		return err;
	}
	if (!duration)
		return BEEp_BadParam(site, "change stamp span");
	ErrCode err = VT_ErrNone;
	const int64_t from = ToTicks(*start, &err);
	if (err)
		return err;
	const int64_t length = ToTicks(*duration, &err);
	if (err)
		return err;
	*span = {Clamp(from), Clamp(from + std::max<int64_t>(length, 1))};
	return VT_ErrNone;
}

std::vector<BEE_StampSpan> ReadSpans(LIST_Handle list)
{
	// Copies the list's raw items, which follow the LIST_Header, into a vector.
	std::vector<BEE_StampSpan> spans((size_t)BEEp_Count(list));
	if (!spans.empty())
		std::memcpy(spans.data(), reinterpret_cast<char *>(*list) + sizeof(LIST_Header),
		            spans.size() * sizeof(BEE_StampSpan));
	return spans;
}

/* The spans after stamp is recorded over span: within it every moment gets the later of its old
 * stamp and the new one (a frozen stamp never hides a change made before), outside it nothing
 * changes. Neighbours with equal stamps are merged. */
std::vector<BEE_StampSpan> Recorded(const std::vector<BEE_StampSpan> &old, Span span, uint32_t stamp)
{
	std::vector<BEE_StampSpan> out;
	std::vector<Span> covered;
	// Old spans are expected to be sorted and not to overlap. Example: an old [0,100) at stamp 5,
	// recorded over [50,150) with stamp 9, yields [0,50) 5, [50,100) 9 and [100,150) 9, which
	// merge to [0,50) 5 and [50,150) 9.
	for (const BEE_StampSpan &o : old) {
		if (o.end <= span.start || o.start >= span.end) {
			out.push_back(o);
			continue;
		}
		// Any part of an overlapping span that lies outside span keeps its old stamp.
		if (o.start < span.start)
			out.push_back({o.start, span.start, o.stamp});
		const int32_t from = std::max(o.start, span.start), to = std::min(o.end, span.end);
		out.push_back({from, to, std::max(o.stamp, stamp)});
		covered.push_back({from, to});
		if (o.end > span.end)
			out.push_back({span.end, o.end, o.stamp});
	}
	// Gaps in span that no old span covered get the new stamp. A zero stamp fills no gaps, so only
	// existing spans are touched, and each keeps its own stamp.
	if (stamp) {
		int32_t cursor = span.start;
		for (const Span &c : covered) { /* in order: the old spans are sorted */
			if (c.start > cursor)
				out.push_back({cursor, c.start, stamp});
			cursor = c.end;
		}
		if (cursor < span.end)
			out.push_back({cursor, span.end, stamp});
	}
	// The split pieces and gap fills were appended out of order, and sorting by start restores the
	// order the merge needs.
	std::sort(out.begin(), out.end(),
	          [](const BEE_StampSpan &a, const BEE_StampSpan &b) { return a.start < b.start; });
	std::vector<BEE_StampSpan> merged;
	for (const BEE_StampSpan &s : out) {
		if (!merged.empty() && merged.back().end == s.start && merged.back().stamp == s.stamp)
			merged.back().end = s.end;
		else
			merged.push_back(s);
	}
	return merged;
}

ErrCode WriteSpans(LIST_Handle list, const std::vector<BEE_StampSpan> &spans)
{
	// Resizes first and then overwrites every slot, so the list ends up exactly as long as the
	// vector.
	if (ErrCode err = LIST_SetNumItems((int32_t)spans.size(), list, nullptr))
		return err;
	for (size_t i = 0; i < spans.size(); ++i)
		if (ErrCode err = LIST_SetItem(list, (int32_t)i, &spans[i]))
			return err;
	return VT_ErrNone;
}

// True when any span overlapping the half-open span carries a stamp strictly later than stamp.
bool NewerWithin(LIST_Handle list, Span span, uint32_t stamp)
{
	for (const BEE_StampSpan &s : ReadSpans(list))
		if (s.end > span.start && s.start < span.end && s.stamp > stamp)
			return true;
	return false;
}

ErrCode CheckWhich(int32_t which, int32_t site, const char *operation)
{
	// which must name the video or audio list, since it is used as an index into the item's
	// stamps.
	return which == BEE_StampVideo || which == BEE_StampAudio ? VT_ErrNone
	                                                          : BEEp_BadParam(site, operation);
}

} // namespace

ErrCode BEE_TouchItem(BEE_ItemH item, int32_t which, const T_Time *start, const T_Time *duration)
{
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteTouchItem))
		return err;
	if (ErrCode err = CheckWhich(which, BEEp_SiteTouchItem, "BEE_TouchItem"))
		return err;
	Span span;
	if (ErrCode err = SpanOf(item, BEEp_SiteTouchItem, start, duration, &span))
		return err;
	uint32_t stamp = 0;
	if (ErrCode err = BEE_FreshItemTimeStamp(item, &stamp))
		return err;
	// The stamp goes into the chosen list only; the other list's spans stay as they were.
	LIST_Handle list = BEEp_Rec(item).stamps[which];
	if (ErrCode err = WriteSpans(list, Recorded(ReadSpans(list), span, stamp)))
		return err;
	BEE_Item &rec = BEEp_Rec(item);
	// Unless stamps are frozen, compositions also keep the latest stamp. modDate is wall-clock
	// seconds and is kept apart from the stamp.
	if (rec.kind == BEE_ItemComp && !BEEp_StampsFrozen())
		rec.u.comp.changeStamp = stamp;
	rec.modDate = (uint32_t)std::time(nullptr);
	return BEE_CallShell(BEE_MsgItemChanged, (intptr_t)item);
}

ErrCode BEEp_IsItemNewerInScan(BEE_ItemH item, int32_t which, const T_Time *start,
                               const T_Time *duration, uint32_t stamp, BEE_CScanState *scan,
                               int32_t *newer)
{
	if (!newer)
		return BEEp_BadParam(BEEp_SiteIsItemNewerThan, "BEE_IsItemNewerThan");
	*newer = 0;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteIsItemNewerThan))
		return err;
	if (ErrCode err = CheckWhich(which, BEEp_SiteIsItemNewerThan, "BEE_IsItemNewerThan"))
		return err;
	Span span;
	if (ErrCode err = SpanOf(item, BEEp_SiteIsItemNewerThan, start, duration, &span))
		return err;
	const T_Time spanStart = {span.start, BEE_TICKS_SCALE};
	// The all-time span is 2^32-1 ticks long, so its length is capped at INT32_MAX to fit a T_Time
	// value.
	const T_Time spanLength = {(int32_t)std::min<int64_t>((int64_t)span.end - span.start, INT32_MAX),
	                           BEE_TICKS_SCALE};
	int32_t first = 0;
	// The scan state decides whether this item and interval are being asked about for the first
	// time in the current scan.
	if (ErrCode err = BEE_ShouldScanInterval(scan, item, &spanStart, &spanLength, &first))
		return err;
	if (!first)
		return VT_ErrNone; /* already answered within this scan */
	if (NewerWithin(BEEp_Rec(item).stamps[which], span, stamp)) {
		*newer = 1;
		return VT_ErrNone;
	}
	if (BEEp_Rec(item).kind != BEE_ItemComp)
		return VT_ErrNone;
	const LIST_Handle layers = BEEp_Rec(item).u.comp.layers;
	const int32_t count = BEEp_Count(layers);
	// If the comp has layers but no layer hook is installed, this is reported as strange, along
	// with the layer count.
	if (count > 0 && !BEEp_Layers().isNewerThan)
		return BEEp_ReportStrange(BEEp_SiteIsItemNewerThan, BEEp_StrCtxLayer, count);
	// Each layer gets the span in the item's ticks. The loop stops at the first layer that reports
	// newer, or at the first error.
	for (int32_t i = 0; i < count && !*newer; ++i)
		if (ErrCode err = BEEp_Layers().isNewerThan(BEEp_At<BEE_LayerH>(layers, i), which, &spanStart,
		                                            &spanLength, stamp, scan, newer))
			return err;
	return VT_ErrNone;
}

ErrCode BEE_IsItemNewerThan(BEE_ItemH item, int32_t which, const T_Time *start,
                            const T_Time *duration, uint32_t stamp, int32_t *newer)
{
	if (!newer)
		return BEEp_BadParam(BEEp_SiteIsItemNewerThan, "BEE_IsItemNewerThan");
	*newer = 0;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteIsItemNewerThan))
		return err;
	uint32_t now = 0;
	BEE_Now(&now);
	// A stamp equal to the current one answers 0 without starting a scan.
	if (stamp == now)
		return VT_ErrNone;
	BEE_CScanState *scan = nullptr;
	if (ErrCode err = BEE_StartScan(&scan))
		return err;
	const ErrCode err = BEEp_IsItemNewerInScan(item, which, start, duration, stamp, scan, newer);
	// Once started, the scan is always ended, and a failure clears newer so the call never reports
	// 1 along with an error.
	BEE_EndScan(scan);
	if (err)
		*newer = 0;
	return err;
}
