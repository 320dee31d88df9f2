/*
 * BEE_LayerMask.cpp -- the masks of a layer as data: records with their shape, feather, opacity
 * and expansion streams, copies, and their place in the layer's mask list (at most 127).
 */
#include "BEE/indep/BEEp_Layer.h"

#include "EMUL.h"

namespace {

constexpr uint32_t kModeAdd = 1;
constexpr uint32_t kDefaultColor = 0x00FFFF00; /* yellow outlines */
constexpr uint16_t kMaskAll = 0x7;             /* linear, Bezier and hold */
constexpr int32_t kListBlockItems = 4;

// Makes a stream at the given scale holding one key at time 0 with the given value; if inserting
// the key fails, the new stream is disposed and nothing is returned.
ErrCode NewValueStream(uint32_t scale, double value, TDB_StreamHandle *stream)
{
	TDB_StreamHandle made = nullptr;
	if (ErrCode err = TDB_NewStream(1, scale, 1, 0, kMaskAll, 0, nullptr, &made))
		return err;
	if (ErrCode err = TDB_InsertKeyF(made, nullptr, 0, 1, &value, TDB_InterpLinear, TDB_InterpLinear)) {
		TDB_DisposeStream(made);
		return err;
	}
	*stream = made;
	return VT_ErrNone;
}

/* Frees what the record owns; the handle itself stays. */
void DisposeContents(BEE_MaskH mask)
{
	// The streams are nulled and the magic is cleared, so BEEp_IsMask rejects the record from then
	// on.
	BEE_Mask &m = **mask;
	OM_DisposeStream(m.shape);
	TDB_DisposeStream(m.feather);
	TDB_DisposeStream(m.opacity);
	TDB_DisposeStream(m.expansion);
	m.shape = nullptr;
	m.feather = m.opacity = m.expansion = nullptr;
	m.magic = 0;
}

ErrCode MakeStreams(BEE_MaskH mask, uint32_t scale)
{
	OM_StreamHandle shape = nullptr;
	// The shape is stored at once, so if a later step fails, the caller's DisposeContents frees
	// it.
	if (ErrCode err = OM_NewStream(scale, &shape))
		return err;
	(**mask).shape = shape;
	// Defaults in field order: feather 0, opacity 100, expansion 0.
	const double defaults[3] = {0, 100, 0};
	TDB_StreamHandle streams[3] = {};
	for (int32_t i = 0; i < 3; ++i)
		if (ErrCode err = NewValueStream(scale, defaults[i], &streams[i])) {
			for (TDB_StreamHandle made : streams)
				TDB_DisposeStream(made);
			return err;
		}
	(**mask).feather = streams[0];
	(**mask).opacity = streams[1];
	(**mask).expansion = streams[2];
	return VT_ErrNone;
}

/* A copy of a shape stream: its progress stream (times, interpolations, ease) and its shapes. */
ErrCode DuplicateShapeStream(OM_StreamHandle source, OM_StreamHandle *copy)
{
	*copy = nullptr;
	// A mask without a shape stream copies to a null shape, and this counts as success.
	if (!source)
		return VT_ErrNone;
	OM_StreamHandle made = nullptr;
	if (ErrCode err = OM_NewStream((**(**source).progress).timeScale, &made))
		return err;
	TDB_StreamHandle progress = nullptr;
	// The fresh stream's own progress stream is replaced by a copy of the source's progress
	// stream, so key times, interpolations and ease carry over.
	ErrCode err = TDB_DuplicateStream((**source).progress, &progress);
	if (!err) {
		TDB_DisposeStream((**made).progress);
		(**made).progress = progress;
	}
	const int32_t count = err ? 0 : BEEp_Count((**source).shapes);
	// Each key shape obtained from the source goes into the new list at index -1; a shape that
	// fails to insert is disposed, and any error disposes the whole new stream.
	for (int32_t i = 0; i < count && !err; ++i) {
		OM_ShapeHandle shape = nullptr;
		err = OM_GetKeyShape(source, i, &shape);
		if (!err && (err = LIST_Insert(&shape, -1, (**made).shapes)) != VT_ErrNone)
			OM_DisposeShape(shape);
	}
	if (err) {
		OM_DisposeStream(made);
		return err;
	}
	*copy = made;
	return VT_ErrNone;
}

ErrCode DuplicateStreams(BEE_MaskH copy, const BEE_Mask &source)
{
	OM_StreamHandle shape = nullptr;
	if (ErrCode err = DuplicateShapeStream(source.shape, &shape))
		return err;
	(**copy).shape = shape;
	const TDB_StreamHandle originals[3] = {source.feather, source.opacity, source.expansion};
	TDB_StreamHandle *targets[3] = {&(**copy).feather, &(**copy).opacity, &(**copy).expansion};
	// A null source stream gives a null copy. If a copy fails, the streams already stored stay in
	// the record, and the caller's DisposeContents frees them.
	for (int32_t i = 0; i < 3; ++i) {
		TDB_StreamHandle stream = nullptr;
		if (originals[i])
			if (ErrCode err = TDB_DuplicateStream(originals[i], &stream))
				return err;
		*targets[i] = stream;
	}
	return VT_ErrNone;
}

ErrCode RescaleShape(OM_StreamHandle shape, uint32_t newScale)
{
	if (!shape)
		return VT_ErrNone;
	TDB_StreamHandle progress = (**shape).progress;
	const uint32_t oldScale = (**progress).timeScale;
	int32_t count = 0;
	if (ErrCode err = TDB_GetNumKeys(progress, &count))
		return err;
	/* keys that would land on the time of the key before go first, with their shapes, so that the
	 * progress stream keeps one key per shape */
	int32_t previous = TDB_NO_TIME;
	// i advances only when a key is kept; after a removal, key i is read again with count one
	// lower. For example, keys 1/600 s apart at scale 600 both convert to 0 at scale 24, so the
	// second key and its shape are removed.
	for (int32_t i = 0; i < count;) {
		T_Time at;
		if (ErrCode err = TDB_IndexToTime(progress, i, &at))
			return err;
		int32_t converted = 0;
		if (ErrCode err = T_ShortConvTime(at.value, oldScale, newScale, &converted))
			return err;
		if (i > 0 && converted == previous) {
			if (ErrCode err = OM_RemoveKeyShape(shape, i))
				return err;
			--count;
			continue;
		}
		previous = converted;
		++i;
	}
	// Only after the collisions are removed is the progress stream itself rescaled, with rounding.
	return TDB_RescaleStream(progress, newScale, TDB_RescaleRound);
}

} // namespace

bool BEEp_IsMask(BEE_MaskH mask)
{
	Handle h = reinterpret_cast<Handle>(mask);
	// Same chain of guards as BEEp_IsLayer, against the mask record's size and magic.
	return h && EMUL_IsValidHandle(h) && *h && GetHandleSize(h) >= (Size)sizeof(BEE_Mask) &&
	       (**mask).magic == BEE_MASK_MAGIC;
}

ErrCode BEEp_CheckMask(BEE_MaskH mask, int32_t site)
{
	if (BEEp_IsMask(mask))
		return VT_ErrNone;
	// A damaged mask is reported as fatal, like a damaged layer.
	Up_ReportErrString(BEEp_Loc(site), U_SevFatal, BEEp_Str(BEEp_StrDamagedMask));
	return VT_ErrInternalDamaged;
}

void BEEp_DisposeLayerMasks(BEE_Layer &rec)
{
	const LIST_Handle masks = rec.masks;
	// The layer is detached from the list before anything is freed; entries that are not valid
	// masks are skipped, not freed.
	rec.masks = nullptr;
	for (int32_t i = 0; i < BEEp_Count(masks); ++i) {
		BEE_MaskH mask = BEEp_At<BEE_MaskH>(masks, i);
		if (BEEp_IsMask(mask)) {
			DisposeContents(mask);
			DisposeHandle(reinterpret_cast<Handle>(mask));
		}
	}
	if (masks)
		LIST_Dispose(masks, nullptr);
}

ErrCode BEEp_DuplicateMaskList(LIST_Handle source, LIST_Handle *copy)
{
	*copy = nullptr;
	// A null list copies to a null list; otherwise each mask is duplicated with a new id.
	if (!source)
		return VT_ErrNone;
	LIST_Handle list = nullptr;
	if (ErrCode err = LIST_New(0, (int32_t)sizeof(Handle), kListBlockItems, 0, &list))
		return err;
	for (int32_t i = 0; i < BEEp_Count(source); ++i) {
		BEE_MaskH mask = nullptr;
		ErrCode err = BEEp_DuplicateMask(BEEp_At<BEE_MaskH>(source, i), &mask);
		if (!err && (err = LIST_Insert(&mask, -1, list)) != VT_ErrNone)
			BEEp_DisposeMask(mask);
		if (err) {
			// A zeroed temporary layer holds the partial list, so BEEp_DisposeLayerMasks frees
			// both the list and the masks copied so far.
			BEE_Layer holder = {};
			holder.masks = list;
			BEEp_DisposeLayerMasks(holder);
			return err;
		}
	}
	*copy = list;
	return VT_ErrNone;
}

ErrCode BEEp_RescaleMasks(BEE_LayerH layer, uint32_t newScale)
{
	const LIST_Handle masks = BEEp_LayerRec(layer).masks;
	// The first damaged mask or failed rescale stops the loop, and masks before it stay rescaled.
	for (int32_t i = 0; i < BEEp_Count(masks); ++i) {
		BEE_MaskH mask = BEEp_At<BEE_MaskH>(masks, i);
		if (ErrCode err = BEEp_CheckMask(mask, BEEp_SiteMasks))
			return err;
		if (ErrCode err = RescaleShape((**mask).shape, newScale))
			return err;
		for (TDB_StreamHandle stream : {(**mask).feather, (**mask).opacity, (**mask).expansion})
			if (stream)
				if (ErrCode err = TDB_RescaleStream(stream, newScale, TDB_RescaleRound))
					return err;
	}
	return VT_ErrNone;
}

ErrCode BEEp_NewMask(BEE_LayerH layer, const char *name, BEE_MaskH *mask)
{
	if (!mask)
		return BEEp_BadParam(BEEp_SiteNewMask, "BEEp_NewMask");
	*mask = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteNewMask))
		return err;
	char text[BEE_NAME_SIZE] = {};
	// Without a name, the default mask name is made unique among the layer's masks.
	if (name) {
		U_CopyString(name, BEE_NAME_SIZE, text);
	} else {
		U_CopyString(BEEp_Str(BEEp_StrDefaultMaskName), BEE_NAME_SIZE, text);
		if (ErrCode err = BEE_MakeUniqueName(BEE_NameScopeMasks, nullptr, layer, 0, text))
			return err;
	}
	// The block is zero-filled, so fields not set below, such as flags, start at zero.
	Handle block = U_AllocateHandleClear(BEEp_Loc(BEEp_SiteNewMask), BEEp_Str(BEEp_StrAllocMask),
	                                     sizeof(BEE_Mask), 0);
	if (!block)
		return VT_ErrOutOfMemory;
	BEE_MaskH h = reinterpret_cast<BEE_MaskH>(block);
	BEE_Mask &m = **h;
	m.magic = BEE_MASK_MAGIC;
	uint32_t id = 0;
	BEE_FreshID(&id);
	m.id = id;
	std::memcpy(m.name, text, BEE_NAME_SIZE);
	m.mode = kModeAdd;
	m.color = kDefaultColor;
	// New streams use the layer's stream time scale; on failure the partial contents and the block
	// are freed.
	if (ErrCode err = MakeStreams(h, BEEp_LayerStreamScale(BEEp_LayerRec(layer)))) {
		DisposeContents(h);
		DisposeHandle(block);
		return err;
	}
	*mask = h;
	return VT_ErrNone;
}

ErrCode BEEp_DisposeMask(BEE_MaskH mask)
{
	// Frees the mask only; it does not touch any layer's list, so a listed mask is first taken out
	// with BEEp_RemoveMask.
	if (ErrCode err = BEEp_CheckMask(mask, BEEp_SiteDisposeMask))
		return err;
	DisposeContents(mask);
	DisposeHandle(reinterpret_cast<Handle>(mask));
	return VT_ErrNone;
}

ErrCode BEEp_InsertMask(BEE_LayerH layer, int32_t index, BEE_MaskH mask)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteInsertMask))
		return err;
	if (ErrCode err = BEEp_CheckMask(mask, BEEp_SiteInsertMask))
		return err;
	LIST_Handle masks = BEEp_LayerRec(layer).masks;
	const int32_t count = BEEp_Count(masks);
	// Inserting a handle that is already in the list is a bad parameter.
	for (int32_t i = 0; i < count; ++i)
		if (BEEp_At<BEE_MaskH>(masks, i) == mask)
			return BEEp_BadParam(BEEp_SiteInsertMask, "BEEp_InsertMask");
	/* masks cut a layer's own picture: lights and cameras have none (and none is saved for them) */
	if (BEEp_LayerRec(layer).kind != BEE_LayerAV || index < -1 || index > count)
		return BEEp_BadParam(BEEp_SiteInsertMask, "BEEp_InsertMask");
	// When the list is full at BEE_MAX_MASKS, the error is reported to the user and returned as a
	// bad parameter. Valid indexes run from -1 to count; with 2 masks, that is -1, 0, 1 or 2.
	if (count >= BEE_MAX_MASKS) {
		Up_ReportErrString(BEEp_Loc(BEEp_SiteInsertMask), U_SevError, BEEp_Str(BEEp_StrTooManyMasks));
		return VT_ErrBadParam;
	}
	// The list is made on the first insert; after that the layer's list holds the handle, and
	// BEEp_DisposeLayerMasks frees it.
	if (!masks) {
		if (ErrCode err = LIST_New(0, (int32_t)sizeof(Handle), kListBlockItems, 0, &masks))
			return err;
		BEEp_LayerRec(layer).masks = masks;
	}
	return LIST_Insert(&mask, index, masks);
}

ErrCode BEEp_RemoveMask(BEE_LayerH layer, int32_t index, BEE_MaskH *mask)
{
	if (mask)
		*mask = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteRemoveMask))
		return err;
	const LIST_Handle masks = BEEp_LayerRec(layer).masks;
	if (index < 0 || index >= BEEp_Count(masks))
		return BEEp_BadParam(BEEp_SiteRemoveMask, "BEEp_RemoveMask");
	BEE_MaskH removed = nullptr;
	// The removed handle passes to the caller and is not freed here.
	if (ErrCode err = LIST_Remove(index, masks, nullptr, &removed))
		return err;
	if (mask)
		*mask = removed;
	return VT_ErrNone;
}

ErrCode BEEp_DuplicateMask(BEE_MaskH mask, BEE_MaskH *copy)
{
	if (!copy)
		return BEEp_BadParam(BEEp_SiteDuplicateMask, "BEEp_DuplicateMask");
	*copy = nullptr;
	if (ErrCode err = BEEp_CheckMask(mask, BEEp_SiteDuplicateMask))
		return err;
	Handle block = U_AllocateHandleClear(BEEp_Loc(BEEp_SiteDuplicateMask), BEEp_Str(BEEp_StrAllocMask),
	                                     sizeof(BEE_Mask), 0);
	if (!block)
		return VT_ErrOutOfMemory;
	BEE_MaskH h = reinterpret_cast<BEE_MaskH>(block);
	BEE_Mask &m = **h;
	const BEE_Mask &source = **mask;
	m.magic = BEE_MASK_MAGIC;
	uint32_t id = 0;
	BEE_FreshID(&id);
	m.id = id;
	// The name, mode, flags and color are copied; the id is new and the streams are deep copies.
	std::memcpy(m.name, source.name, BEE_NAME_SIZE);
	m.mode = source.mode;
	m.flags = source.flags;
	m.color = source.color;
	if (ErrCode err = DuplicateStreams(h, **mask)) {
		DisposeContents(h);
		DisposeHandle(block);
		return err;
	}
	*copy = h;
	return VT_ErrNone;
}

ErrCode BEE_GetNumMasks(BEE_LayerH layer, int32_t *count)
{
	if (!count)
		return BEEp_BadParam(BEEp_SiteMasks, "BEE_GetNumMasks");
	*count = 0;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteMasks))
		return err;
	*count = BEEp_Count(BEEp_LayerRec(layer).masks);
	return VT_ErrNone;
}

ErrCode BEE_GetIndMask(BEE_LayerH layer, int32_t index, BEE_MaskH *mask)
{
	if (!mask)
		return BEEp_BadParam(BEEp_SiteMasks, "BEE_GetIndMask");
	*mask = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteMasks))
		return err;
	const LIST_Handle masks = BEEp_LayerRec(layer).masks;
	// An index out of range is no error: *mask stays null. The handle returned still belongs to
	// the layer's list.
	if (index >= 0 && index < BEEp_Count(masks))
		*mask = BEEp_At<BEE_MaskH>(masks, index);
	return VT_ErrNone;
}

ErrCode BEE_GetMaskShapeStream(BEE_LayerH layer, int32_t index, OM_StreamHandle *stream)
{
	if (!stream)
		return BEEp_BadParam(BEEp_SiteMasks, "BEE_GetMaskShapeStream");
	*stream = nullptr;
	BEE_MaskH mask = nullptr;
	if (ErrCode err = BEE_GetIndMask(layer, index, &mask))
		return err;
	// Hands back the mask's own shape stream, not a copy; it is null when the index is out of
	// range.
	if (mask)
		*stream = (**mask).shape;
	return VT_ErrNone;
}
