/*
 * BEE_CmdLayers.cpp -- the handlers of the commands that change a layer's own values: switches,
 * parent, name, times, stretch, quality, transfer mode and matte, light type, camera film size,
 * label and comment.
 *
 * Each checks all its arguments before it changes anything, keeps the layer's values in its entry
 * (BEEp_KeepLayerValues) and then changes them; the commands whose change decides which streams
 * the layer has rebuild them undoably afterwards.
 */
#include "BEE/indep/BEEp_LayerCmd.h"

#include <cmath>
#include <string>

#include "EMUL.h"

namespace {

// Every bit a switch mask may carry; a mask with any other bit is rejected.
constexpr uint32_t kKnownSwitches = BEE_SwitchVideo | BEE_SwitchAudio | BEE_SwitchEffects |
                                    BEE_SwitchMotionBlur | BEE_SwitchPaired | BEE_SwitchAutoOrientPath |
                                    BEE_SwitchAdjustment | BEE_Switch3D | BEE_SwitchSolo |
                                    BEE_SwitchOrientCamera | BEE_SwitchOrientPOI | BEE_SwitchAnchorAtOrigin;

// Only exactly 0 or 1 is accepted as a flag word.
bool IsFlag(intptr_t word)
{
	return word == 0 || word == 1;
}

T_Time TimeArg(const BEE_CmdArgs &args, int32_t first)
{
	return {(int32_t)args.word[first], (uint32_t)args.word[first + 1]};
}

// Checks the raw words before TimeArg truncates them. The value must fit in 32 bits and not be
// T_INVALID_VALUE, and the scale must be 1 through UINT32_MAX; a scale of 0 or 2^32 fails.
bool TimeOk(intptr_t value, intptr_t scale)
{
	return value >= INT32_MIN && value <= INT32_MAX && value != T_INVALID_VALUE && scale > 0 &&
	       (uint64_t)scale <= UINT32_MAX;
}

int32_t Order(const T_Time &a, const T_Time &b)
{
	// Stays 0 if T_CompareTime leaves it unset. The callers treat a result below zero as a
	// preceding b.
	int32_t order = 0;
	T_CompareTime(&a, &b, &order);
	return order;
}

/* The body every value command shares: the layer of word[2] checked, the argument check ok (else
 * the bad-argument report), the values kept and change applied; the composition is marked
 * changed. */
template <typename Change>
ErrCode ChangeLayer(BEE_CmdArgs *args, int32_t number, BEEp_UndoRecord *merge,
                    std::unique_ptr<BEEp_UndoRecord> *record, bool ok, Change change)
{
	// The layer is checked before ok, so a bad layer word is reported as such even when the other
	// arguments are also bad. A bad argument is reported before anything is kept.
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_LayerCmdLayer(args->word[2], number, &layer))
		return err;
	if (!ok)
		return BEEp_CmdBadArg(number);
	BEEp_UndoRecord &rec = BEEp_RecordFor(merge, record);
	// The values are kept before the change runs. If the change fails, the composition is not
	// marked changed and the error is returned as is.
	BEEp_KeepLayerValues(rec, layer);
	if (ErrCode err = change(layer, rec))
		return err;
	BEEp_TouchLayerComp(layer);
	return VT_ErrNone;
}

/* Whether the switch change from old to now alters the streams the layer has: the 3D bit of an
 * audio/video layer, the point-of-interest bit of a light or camera. */
bool SwitchRebuilds(const BEE_Layer &r, uint32_t old, uint32_t now)
{
	// XOR leaves only the bits that changed. On an audio/video layer only the 3D bit matters; on
	// every other kind only the point-of-interest bit does. Example: turning 3D on for an
	// audio/video layer rebuilds, turning solo on does not.
	const uint32_t changed = old ^ now;
	return r.kind == BEE_LayerAV ? (changed & BEE_Switch3D) != 0 : (changed & BEE_SwitchOrientPOI) != 0;
}

/* The layer of comp with id (null when none). */
BEE_LayerH LayerWithID(BEE_ItemH comp, int32_t id)
{
	// A linear search of the composition's layers; an id no layer has answers null.
	for (BEE_LayerH layer : BEEp_CompLayers(comp))
		if ((int32_t)BEEp_LayerRec(layer).id == id)
			return layer;
	return nullptr;
}

/* Whether candidate is layer or one of its descendants (walking up candidate's parents). */
bool IsSelfOrDescendant(BEE_LayerH layer, BEE_LayerH candidate)
{
	BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	const size_t limit = BEEp_CompLayers(comp).size();
	// Walks up the parent ids from the candidate. The walk is capped at one step more than the
	// layer count, so a cycle of parent ids ends it. Example: with B parented to A and C to B,
	// making C the parent of A walks C, B, A and is refused.
	for (size_t steps = 0; candidate && steps <= limit; ++steps) {
		if (candidate == layer)
			return true;
		const int32_t parentID = BEEp_LayerRec(candidate).parentID;
		// A parent id of 0 means no parent and ends the walk.
		candidate = parentID ? LayerWithID(comp, parentID) : nullptr;
	}
	return false;
}

} // namespace

ErrCode BEEp_CmdToggleSwitch(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const uint32_t mask = (uint32_t)args->word[3];
	// Word 3 is the mask and word 4 is 1 to set or 0 to clear. The mask must be nonzero, hold only
	// known bits, and equal its word, which rejects words that do not fit in 32 bits.
	const bool ok = mask && !(mask & ~kKnownSwitches) && args->word[3] == (intptr_t)mask && IsFlag(args->word[4]);
	return ChangeLayer(args, BEE_CmdIdToggleSwitch, merge, record, ok, [&](BEE_LayerH layer, BEEp_UndoRecord &rec) -> ErrCode {
		BEE_Layer &r = BEEp_LayerRec(layer);
		const uint32_t old = r.switches;
		const uint32_t now = args->word[4] ? old | mask : old & ~mask;
		r.switches = now;
		if (!SwitchRebuilds(r, old, now))
			return VT_ErrNone;
		// Streams are rebuilt only when the change alters them. If the rebuild fails, the old
		// switches are put back.
		const ErrCode err = BEEp_RebuildStreamsUndoably(rec, layer);
		if (err)
			BEEp_LayerRec(layer).switches = old;
		return err;
	});
}

ErrCode BEEp_CmdSetLayerParent(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_LayerCmdLayer(args->word[2], BEE_CmdIdSetLayerParent, &layer))
		return err;
	BEE_LayerH parent = reinterpret_cast<BEE_LayerH>(args->word[3]);
	// A null word 3 clears the parent, stored as id 0. A non-null one must itself pass the layer
	// check.
	if (parent) {
		if (ErrCode err = BEEp_LayerCmdLayer(args->word[3], BEE_CmdIdSetLayerParent, &parent))
			return err;
	}
	// The parent must be in the layer's composition and must not be the layer or one of its
	// descendants.
	const bool ok = !parent || (BEEp_LayerRec(parent).comp == BEEp_LayerRec(layer).comp &&
	                            !IsSelfOrDescendant(layer, parent));
	const int32_t parentID = parent ? (int32_t)BEEp_LayerRec(parent).id : 0;
	return ChangeLayer(args, BEE_CmdIdSetLayerParent, merge, record, ok, [&](BEE_LayerH l, BEEp_UndoRecord &) -> ErrCode {
		BEEp_LayerRec(l).parentID = parentID;
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdLayerName(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const char *name = reinterpret_cast<const char *>(args->word[3]);
	return ChangeLayer(args, BEE_CmdIdLayerName, merge, record, name != nullptr, [&](BEE_LayerH layer, BEEp_UndoRecord &) -> ErrCode {
		// The copy's error is returned, so a failed copy skips marking the composition changed.
		return U_CopyString(name, BEE_NAME_SIZE, BEEp_LayerRec(layer).name);
	});
}

ErrCode BEEp_CmdLayerTimeChange(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t which = args->word[3];
	const T_Time time = TimeArg(*args, 4);
	BEE_LayerH layer = reinterpret_cast<BEE_LayerH>(args->word[2]);
	// The time comes from words 4 and 5 and must pass TimeOk. The selector must be in, out or
	// start.
	bool ok = TimeOk(args->word[4], args->word[5]) &&
	          (which == BEE_LayerTimeIn || which == BEE_LayerTimeOut || which == BEE_LayerTimeStart);
	// The order checks run only for a real layer; otherwise ChangeLayer reports the layer itself.
	// The in point must precede the current out point and the out point follow the current in
	// point; the start time is not ordered. Example: with the out point at 10 s, an in point of 12
	// s is rejected.
	if (ok && BEEp_IsLayer(layer)) {
		const BEE_Layer &r = BEEp_LayerRec(layer);
		if (which == BEE_LayerTimeIn)
			ok = Order(time, r.outPoint) < 0;
		else if (which == BEE_LayerTimeOut)
			ok = Order(r.inPoint, time) < 0;
	}
	return ChangeLayer(args, BEE_CmdIdLayerTimeChange, merge, record, ok, [&](BEE_LayerH l, BEEp_UndoRecord &) -> ErrCode {
		BEE_Layer &r = BEEp_LayerRec(l);
		(which == BEE_LayerTimeIn ? r.inPoint : which == BEE_LayerTimeOut ? r.outPoint : r.startTime) = time;
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdLayerStretch(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t num = args->word[3];
	const intptr_t den = args->word[4];
	// The numerator may be negative but not 0, and must fit in 32 bits. The denominator must be 1
	// through UINT32_MAX.
	const bool ok = num != 0 && num >= INT32_MIN && num <= INT32_MAX && den > 0 && (uint64_t)den <= UINT32_MAX;
	return ChangeLayer(args, BEE_CmdIdLayerStretch, merge, record, ok, [&](BEE_LayerH layer, BEEp_UndoRecord &) -> ErrCode {
		/* The in point keeps its composition time: the start time becomes that time minus where
		 * the in point falls under the new stretch from a start of 0. */
		BEE_Layer &r = BEEp_LayerRec(layer);
		const T_Time inPoint = r.inPoint;
		const T_Time oldStart = r.startTime;
		const int32_t oldNum = r.stretchNum;
		const uint32_t oldDen = r.stretchDen;
		T_Time compIn{}, fromZero{}, start{};
		// compIn is the in point's composition time under the old stretch. fromZero is the same
		// point under the new stretch with a start of 0, at compIn's scale. The new start is their
		// difference: if compIn is 2 s and fromZero is 4 s, the start becomes -2 s.
		ErrCode err = BEE_LayerToCompTime(layer, &inPoint, &compIn);
		if (!err) {
			BEEp_LayerRec(layer).stretchNum = (int32_t)num;
			BEEp_LayerRec(layer).stretchDen = (uint32_t)den;
			BEEp_LayerRec(layer).startTime = {0, compIn.scale};
			err = BEE_LayerToCompTime(layer, &inPoint, &fromZero);
		}
		if (!err)
			err = T_SubTime(&compIn, &fromZero, &start);
		BEE_Layer &now = BEEp_LayerRec(layer);
		// Any failure puts back the old stretch and start, so the layer is never left half
		// changed.
		if (err) {
			now.stretchNum = oldNum;
			now.stretchDen = oldDen;
			now.startTime = oldStart;
			return err;
		}
		now.startTime = start;
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdQualityChange(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t quality = args->word[3];
	// Quality must be from wireframe through best.
	const bool ok = quality >= BEE_QualityWireframe && quality <= BEE_QualityBest;
	return ChangeLayer(args, BEE_CmdIdQualityChange, merge, record, ok, [&](BEE_LayerH layer, BEEp_UndoRecord &) -> ErrCode {
		BEEp_LayerRec(layer).quality = (uint16_t)quality;
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdTransferMode(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t mode = args->word[3];
	const intptr_t flags = args->word[4];
	const intptr_t matte = args->word[5];
	// The mode must be 0 through BEE_TRANSFER_MODE_MAX, the flags may hold only the preserve-alpha
	// and needs-layer-time bits, and the matte must be from none through luma inverted.
	const bool ok = mode >= 0 && mode <= BEE_TRANSFER_MODE_MAX && flags >= 0 &&
	                !(flags & ~(intptr_t)(BEE_TransferPreserveAlpha | BEE_TransferNeedsLayerTime)) &&
	                matte >= BEE_MatteNone && matte <= BEE_MatteLumaInverted;
	return ChangeLayer(args, BEE_CmdIdTransferMode, merge, record, ok, [&](BEE_LayerH layer, BEEp_UndoRecord &) -> ErrCode {
		BEE_Layer &r = BEEp_LayerRec(layer);
		r.transferMode = (uint32_t)mode;
		r.transferFlags = (uint32_t)flags;
		r.trackMatte = (uint32_t)matte;
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdLightType(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t type = args->word[3];
	BEE_LayerH layer = reinterpret_cast<BEE_LayerH>(args->word[2]);
	// The kind is checked here, and only after BEEp_IsLayer, so the record is read only from a
	// real layer. A non-layer word fails ok and is then reported by ChangeLayer's layer check.
	const bool ok = type >= BEE_LightParallel && type <= BEE_LightAmbient && BEEp_IsLayer(layer) &&
	                BEEp_LayerRec(layer).kind == BEE_LayerLight;
	return ChangeLayer(args, BEE_CmdIdLightType, merge, record, ok, [&](BEE_LayerH l, BEEp_UndoRecord &rec) -> ErrCode {
		const uint32_t old = BEEp_LayerRec(l).lightType;
		BEEp_LayerRec(l).lightType = (uint32_t)type;
		// The light type decides which streams the layer has, so they are rebuilt undoably. If the
		// rebuild fails, the old type is put back.
		const ErrCode err = BEEp_RebuildStreamsUndoably(rec, l);
		if (err)
			BEEp_LayerRec(l).lightType = old;
		return err;
	});
}

ErrCode BEEp_CmdCameraFilmSize(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const double *size = reinterpret_cast<const double *>(args->word[3]);
	BEE_LayerH layer = reinterpret_cast<BEE_LayerH>(args->word[2]);
	// Word 3 points to the new film size, which must be finite and positive. The layer must be a
	// camera.
	const bool ok = size && std::isfinite(*size) && *size > 0 && BEEp_IsLayer(layer) &&
	                BEEp_LayerRec(layer).kind == BEE_LayerCamera;
	return ChangeLayer(args, BEE_CmdIdCameraFilmSize, merge, record, ok, [&](BEE_LayerH l, BEEp_UndoRecord &) -> ErrCode {
		BEEp_LayerRec(l).filmSize = *size;
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdLayerLabel(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t label = args->word[3];
	// The label must fit in 16 signed bits.
	const bool ok = label >= INT16_MIN && label <= INT16_MAX;
	return ChangeLayer(args, BEE_CmdIdLayerLabel, merge, record, ok, [&](BEE_LayerH layer, BEEp_UndoRecord &) -> ErrCode {
		BEEp_LayerRec(layer).label = (int16_t)label;
		return VT_ErrNone;
	});
}

ErrCode BEEp_CmdLayerComment(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const char *text = reinterpret_cast<const char *>(args->word[3]);
	// A null comment text is not rejected here; it goes to BEEp_NewLayerComment.
	return ChangeLayer(args, BEE_CmdIdLayerComment, merge, record, true, [&](BEE_LayerH layer, BEEp_UndoRecord &) -> ErrCode {
		Handle comment = nullptr;
		// The new comment is made before the old one is disposed, so a failure leaves the old
		// comment in place.
		if (ErrCode err = BEEp_NewLayerComment(text, &comment))
			return err;
		BEE_Layer &r = BEEp_LayerRec(layer);
		if (r.comment)
			DisposeHandle(r.comment);
		r.comment = comment;
		return VT_ErrNone;
	});
}
