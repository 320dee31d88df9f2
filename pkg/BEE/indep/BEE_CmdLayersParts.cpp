/*
 * BEE_CmdLayersParts.cpp -- what every layer command stands on: the checks of its layer and
 * composition arguments, and the undo parts that keep a layer's values, its place in its
 * composition and its standard streams.
 */
#include "BEE/indep/BEEp_LayerCmd.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "EMUL.h"

namespace {

/* ---- checks ------------------------------------------------------------------------------------ */

bool InTree(BEE_ItemH item)
{
	// An item is in the project tree when it is the root itself or the root's folder contains it;
	// with no root, nothing is.
	BEE_ItemH root = BEEp_Root();
	if (!root)
		return false;
	if (item == root)
		return true;
	// inside starts at 0, so the item counts as outside unless the call sets it.
	int32_t inside = 0;
	BEE_DoesFolderContainItem(root, item, &inside);
	return inside != 0;
}

bool IsTreeComp(BEE_ItemH item)
{
	// BEEp_IsItem is checked first, so the record of something that is not an item is never read.
	return BEEp_IsItem(item) && BEEp_Rec(item).kind == BEE_ItemComp && InTree(item);
}

/* ---- the layer's values ----------------------------------------------------------------------------- */

struct LayerValues {
	// A snapshot of the layer's plain fields, taken by Capture and written back by Restore; the
	// comment is held as text in a std::string, so the snapshot owns its own storage and no handle
	// is shared with the layer.
	char name[BEE_NAME_SIZE];
	int32_t parentID;
	T_Time inPoint, outPoint, startTime;
	int32_t stretchNum;
	uint32_t stretchDen;
	uint32_t switches;
	uint16_t quality;
	int16_t label;
	uint32_t transferMode, transferFlags, trackMatte, lightType, cameraMode, cameraValue;
	double filmSize;
	bool hasComment;
	std::string comment;
};

LayerValues Capture(BEE_LayerH layer)
{
	const BEE_Layer &r = BEEp_LayerRec(layer);
	LayerValues v = {};
	std::memcpy(v.name, r.name, BEE_NAME_SIZE);
	v.parentID = r.parentID;
	v.inPoint = r.inPoint;
	v.outPoint = r.outPoint;
	v.startTime = r.startTime;
	v.stretchNum = r.stretchNum;
	v.stretchDen = r.stretchDen;
	v.switches = r.switches;
	v.quality = r.quality;
	v.label = r.label;
	v.transferMode = r.transferMode;
	v.transferFlags = r.transferFlags;
	v.trackMatte = r.trackMatte;
	v.lightType = r.lightType;
	v.cameraMode = r.cameraMode;
	v.cameraValue = r.cameraValue;
	v.filmSize = r.filmSize;
	// A null comment handle and one holding an empty string are both captured as no comment, so
	// Restore gives the layer no handle for either.
	v.hasComment = r.comment && *r.comment;
	if (v.hasComment)
		v.comment = *r.comment;
	return v;
}

ErrCode Restore(BEE_LayerH layer, const LayerValues &v)
{
	Handle comment = nullptr;
	// The new comment is allocated before any field is touched, so a failed allocation returns
	// with the layer exactly as it was.
	if (ErrCode err = BEEp_NewLayerComment(v.hasComment ? v.comment.c_str() : nullptr, &comment))
		return err;
	BEE_Layer &r = BEEp_LayerRec(layer);
	if (r.comment)
		DisposeHandle(r.comment);
	r.comment = comment;
	std::memcpy(r.name, v.name, BEE_NAME_SIZE);
	r.parentID = v.parentID;
	r.inPoint = v.inPoint;
	r.outPoint = v.outPoint;
	r.startTime = v.startTime;
	r.stretchNum = v.stretchNum;
	r.stretchDen = v.stretchDen;
	r.switches = v.switches;
	r.quality = v.quality;
	r.label = v.label;
	r.transferMode = v.transferMode;
	r.transferFlags = v.transferFlags;
	r.trackMatte = v.trackMatte;
	r.lightType = v.lightType;
	r.cameraMode = v.cameraMode;
	r.cameraValue = v.cameraValue;
	r.filmSize = v.filmSize;
	BEEp_TouchLayerComp(layer);
	return VT_ErrNone;
}

class ValuesPart : public BEEp_UndoPart {
public:
	// kept_ is captured when the part is made, so the part must be created before the caller
	// changes the layer; that is why BEEp_KeepLayerValues comes before each change.
	explicit ValuesPart(BEE_LayerH layer) : layer_(layer), kept_(Capture(layer)) {}
	ErrCode Swap() override
	{
		// The present state is taken before the kept one is written back and then becomes the kept
		// one, so each call toggles between the two states and one method serves both undo and
		// redo.
		LayerValues present = Capture(layer_);
		if (ErrCode err = Restore(layer_, kept_))
			return err;
		kept_ = std::move(present);
		return VT_ErrNone;
	}
	// Any part for the same layer matches, whatever the second argument, so BEEp_KeepLayerValues
	// adds at most one values part per layer to a record and keeps the oldest state.
	bool Keeps(const void *target, int32_t) const override { return target == layer_; }

private:
	BEE_LayerH layer_;
	LayerValues kept_;
};

/* ---- the layer's place ---------------------------------------------------------------------------- */

class PlacePart : public BEEp_UndoPart {
public:
	// index_ is where the next Swap puts the layer; BEEp_OUT_OF_LIST takes it out of its list.
	PlacePart(BEE_LayerH layer, int32_t index) : layer_(layer), index_(index) {}
	~PlacePart() override
	{
		// owned_ is true while the layer is in no list, so a record dropped while it is out
		// disposes of it, which is how a cleared layer or an undone new layer is freed.
		if (owned_)
			BEEp_DisposeLayer(layer_);
	}
	ErrCode Swap() override
	{
		// The layer leaves its present place, enters at index_, and index_ becomes the old place:
		// a layer at 2 placed at 0 leaves index_ at 2, and the next Swap moves it from 0 back to
		// 2.
		const int32_t present = BEEp_LayerListIndex(layer_);
		if (present >= 0)
			if (ErrCode err = BEEp_RemoveLayer(layer_, nullptr))
				return err;
		if (index_ != BEEp_OUT_OF_LIST) {
			if (ErrCode err = BEEp_InsertLayer(layer_, index_)) {
				// A failed insert puts the layer back where it was, so the list is unchanged on
				// error.
				if (present >= 0)
					BEEp_InsertLayer(layer_, present);
				return err;
			}
		}
		index_ = present >= 0 ? present : BEEp_OUT_OF_LIST;
		// Ownership is read from where the layer now is, not from index_.
		owned_ = BEEp_LayerListIndex(layer_) < 0;
		BEEp_TouchLayerComp(layer_);
		return VT_ErrNone;
	}
	bool Keeps(const void *, int32_t) const override { return false; }

private:
	BEE_LayerH layer_;
	int32_t index_;
	bool owned_ = false;
};

/* ---- the layer's streams ----------------------------------------------------------------------------- */

/* Exchanges the contents of two stream blocks, which may differ in size (a rebuilt stream may have
 * gained or lost dimensions): the smaller grows first and each block ends at the other's size. */
ErrCode SwapStreamData(TDB_StreamHandle a, TDB_StreamHandle b)
{
	Handle ha = reinterpret_cast<Handle>(a);
	Handle hb = reinterpret_cast<Handle>(b);
	// Blocks of 100 and 160 bytes: the first grows to 160, the 160 bytes are exchanged, then the
	// first is cut to 160 and the second to 100, so each holds the other's contents at the other's
	// size.
	const Size sa = GetHandleSize(ha);
	const Size sb = GetHandleSize(hb);
	if (sa != sb) {
		Handle smaller = sa < sb ? ha : hb;
		SetHandleSize(smaller, std::max(sa, sb));
		if (ErrCode err = MemError()) {
			Up_ReportSyserrString(BEEp_Loc(BEEp_SiteLayerCmdStreams), U_SevError, err,
			                      BEEp_Str(BEEp_StrSwapStreams));
			return err;
		}
	}
	if (ErrCode err = U_SwapHandleData(ha, hb))
		return err;
	if (sa != sb) {
		SetHandleSize(ha, sb);
		SetHandleSize(hb, sa);
	}
	return VT_ErrNone;
}

using StreamArray = std::array<TDB_StreamHandle, BEE_STREAM_STANDARD_END>;

StreamArray StreamsOf(BEE_LayerH layer)
{
	StreamArray s;
	std::copy(std::begin(BEEp_LayerRec(layer).streams), std::end(BEEp_LayerRec(layer).streams), s.begin());
	return s;
}

void SetStreams(BEE_LayerH layer, const StreamArray &s)
{
	std::copy(s.begin(), s.end(), BEEp_LayerRec(layer).streams);
}

void DisposeStreams(const StreamArray &s)
{
	for (TDB_StreamHandle stream : s)
		TDB_DisposeStream(stream);
}

/* Per stream type, the other state of the layer's stream: for a stream the layer has before and
 * after, a block holding the other contents (exchanged with the layer's, which keeps its handle);
 * otherwise the stream itself while the layer lacks it. */
class StreamsPart : public BEEp_UndoPart {
public:
	// The part owns every handle in spare_, in whichever state it is, and disposes of them all
	// with itself.
	StreamsPart(BEE_LayerH layer, const StreamArray &spare) : layer_(layer), spare_(spare) {}
	~StreamsPart() override { DisposeStreams(spare_); }
	ErrCode Swap() override
	{
		BEE_Layer &r = BEEp_LayerRec(layer_);
		for (size_t i = 0; i < spare_.size(); ++i) {
			// Where both sides have the type, the contents are exchanged so the layer keeps its
			// handle; otherwise one side is null and the stream itself moves: a stream the rebuild
			// added leaves the layer on the first Swap and returns on the next.
			if (r.streams[i] && spare_[i]) {
				if (ErrCode err = SwapStreamData(r.streams[i], spare_[i])) {
					// Only the types before i have been exchanged; taking them back returns the
					// layer to its state before this Swap.
					Unswap(i);
					return err;
				}
			} else {
				std::swap(BEEp_LayerRec(layer_).streams[i], spare_[i]);
			}
		}
		BEEp_TouchLayerComp(layer_);
		return VT_ErrNone;
	}
	bool Keeps(const void *, int32_t) const override { return false; }

private:
	/* Takes back the exchanges of the types before end. */
	void Unswap(size_t end)
	{
		for (size_t i = 0; i < end; ++i) {
			TDB_StreamHandle &mine = BEEp_LayerRec(layer_).streams[i];
			if (mine && spare_[i])
				SwapStreamData(mine, spare_[i]);
			else
				std::swap(mine, spare_[i]);
		}
	}

	BEE_LayerH layer_;
	StreamArray spare_;
};

/* Copies of the layer's streams (null where it has none). */
ErrCode Duplicates(const StreamArray &streams, StreamArray *copies)
{
	// Filling with null first means a failure disposes of only the copies made so far, and the
	// caller gets all nulls.
	copies->fill(nullptr);
	for (size_t i = 0; i < streams.size(); ++i) {
		if (streams[i])
			if (ErrCode err = TDB_DuplicateStream(streams[i], &(*copies)[i])) {
				DisposeStreams(*copies);
				copies->fill(nullptr);
				return err;
			}
	}
	return VT_ErrNone;
}

} // namespace

/* ---- arguments ----------------------------------------------------------------------------------- */

int32_t BEEp_LayerListIndex(BEE_LayerH layer)
{
	BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	// -1 when the layer's comp is not a composition item or the layer is not in its list; the list
	// is searched from the top.
	if (!BEEp_IsItem(comp) || BEEp_Rec(comp).kind != BEE_ItemComp)
		return -1;
	const LIST_Handle list = BEEp_Rec(comp).u.comp.layers;
	const int32_t count = BEEp_Count(list);
	for (int32_t i = 0; i < count; ++i)
		if (BEEp_At<BEE_LayerH>(list, i) == layer)
			return i;
	return -1;
}

std::vector<BEE_LayerH> BEEp_CompLayers(BEE_ItemH comp)
{
	// A copy of the handles as they stand when called.
	std::vector<BEE_LayerH> layers;
	const LIST_Handle list = BEEp_Rec(comp).u.comp.layers;
	const int32_t count = BEEp_Count(list);
	for (int32_t i = 0; i < count; ++i)
		layers.push_back(BEEp_At<BEE_LayerH>(list, i));
	return layers;
}

// A depth-first walk over compositions used as layer sources; container must be a composition, and
// it counts as holding itself. With A using B and B using C, holding C pops A, then B, then C and
// returns true; seen keeps a loop of compositions from walking forever.
bool BEEp_CompHolds(BEE_ItemH container, BEE_ItemH comp)
{
	std::set<BEE_ItemH> seen;
	std::vector<BEE_ItemH> pending = {container};
	while (!pending.empty()) {
		BEE_ItemH item = pending.back();
		pending.pop_back();
		if (item == comp)
			return true;
		if (!seen.insert(item).second)
			continue;
		for (BEE_LayerH layer : BEEp_CompLayers(item)) {
			BEE_ItemH source = BEEp_IsLayer(layer) ? BEEp_LayerRec(layer).source : nullptr;
			if (source && BEEp_IsItem(source) && BEEp_Rec(source).kind == BEE_ItemComp)
				pending.push_back(source);
		}
	}
	return false;
}

ErrCode BEEp_LayerCmdLayer(intptr_t word, int32_t number, BEE_LayerH *layer)
{
	*layer = reinterpret_cast<BEE_LayerH>(word);
	if (ErrCode err = BEEp_CheckLayer(*layer, BEEp_SiteLayerCmdLayer))
		return err;
	// A layer in no composition list, or in a composition outside the project tree, is refused.
	if (!IsTreeComp(BEEp_LayerRec(*layer).comp) || BEEp_LayerListIndex(*layer) < 0)
		return BEEp_CmdBadArg(number);
	return VT_ErrNone;
}

ErrCode BEEp_LayerCmdComp(intptr_t word, int32_t number, BEE_ItemH *comp)
{
	*comp = reinterpret_cast<BEE_ItemH>(word);
	if (ErrCode err = BEEp_CheckItem(*comp, BEEp_SiteLayerCmdItem))
		return err;
	return IsTreeComp(*comp) ? VT_ErrNone : BEEp_CmdBadArg(number);
}

void BEEp_TouchLayerComp(BEE_LayerH layer)
{
	BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	if (!BEEp_IsItem(comp))
		return;
	BEE_TouchItem(comp, BEE_StampVideo, nullptr, nullptr);
	BEE_TouchItem(comp, BEE_StampAudio, nullptr, nullptr);
}

ErrCode BEEp_NewLayerComment(const char *text, Handle *comment)
{
	*comment = nullptr;
	// Null or empty text gives no handle and no error.
	if (!text || !*text)
		return VT_ErrNone;
	// The size counts the terminator: "ab" takes 3 bytes.
	const uint32_t size = (uint32_t)std::strlen(text) + 1;
	*comment = U_AllocateHandle(BEEp_Loc(BEEp_SiteLayerCmdComment), BEEp_Str(BEEp_StrAllocLayerComment), size, 0);
	if (!*comment)
		return (ErrCode)VT_ErrOutOfMemory;
	std::memcpy(**comment, text, size);
	return VT_ErrNone;
}

/* ---- undo parts --------------------------------------------------------------------------------- */

void BEEp_KeepLayerValues(BEEp_UndoRecord &record, BEE_LayerH layer)
{
	// The first call per layer in a record wins, so the record holds the layer's state from before
	// its first change.
	if (!record.Keeps(layer, 0))
		record.Add(std::make_unique<ValuesPart>(layer));
}

ErrCode BEEp_PlaceLayer(BEEp_UndoRecord &record, BEE_LayerH layer, int32_t index)
{
	auto part = std::make_unique<PlacePart>(layer, index);
	// The part is swapped before it is added, so the record holds only changes that were made; on
	// failure the part dies still not owning the layer, and the caller keeps it.
	if (ErrCode err = part->Swap())
		return err;
	record.Add(std::move(part));
	return VT_ErrNone;
}

ErrCode BEEp_RebuildStreamsUndoably(BEEp_UndoRecord &record, BEE_LayerH layer)
{
	/* The rebuild works on copies, so that the handles the layer had stay the ones it keeps. */
	const StreamArray before = StreamsOf(layer);
	StreamArray copies;
	if (ErrCode err = Duplicates(before, &copies))
		return err;
	SetStreams(layer, copies);
	if (ErrCode err = BEEp_RebuildLayerStreams(layer)) {
		// Whatever the rebuild left on the copies is disposed of and the old streams go back, so
		// the layer is unchanged on error.
		DisposeStreams(StreamsOf(layer));
		SetStreams(layer, before);
		return err;
	}
	const StreamArray after = StreamsOf(layer);
	StreamArray present = after;
	StreamArray spare;
	spare.fill(nullptr);
	for (size_t i = 0; i < before.size(); ++i) {
		if (before[i] && after[i]) {
			/* the old handle takes the rebuilt contents, the rebuilt block the old ones */
			if (ErrCode err = SwapStreamData(before[i], after[i])) {
				// Exchanges of earlier types are taken back before the rebuilt blocks are disposed
				// of and the old handles restored.
				for (size_t j = 0; j < i; ++j)
					if (before[j] && after[j])
						SwapStreamData(before[j], after[j]);
				DisposeStreams(after);
				SetStreams(layer, before);
				return err;
			}
			// The layer keeps its old handle, now with rebuilt contents; the rebuilt block,
			// holding the old contents, goes to the part.
			present[i] = before[i];
			spare[i] = after[i];
		} else if (before[i]) {
			// A type the rebuild dropped leaves the layer and is held by the part, so undo can
			// give it back.
			spare[i] = before[i];
		}
	}
	SetStreams(layer, present);
	// The change is already made here, so the part's first Swap is the undo.
	record.Add(std::make_unique<StreamsPart>(layer, spare));
	BEEp_TouchLayerComp(layer);
	return VT_ErrNone;
}
