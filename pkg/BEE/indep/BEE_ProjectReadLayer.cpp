/*
 * BEE_ProjectReadLayer.cpp -- reading a layer chunk into a new layer of its composition: 'ldta',
 * the inline solid, the effects (counted as missing), the masks and their streams, the modified
 * standard streams, guides and comment. Every value that later code divides by or indexes with is
 * checked, so that a damaged chunk is refused here instead of failing later.
 */
#include "BEE/indep/BEEp_ProjectFile.h"

#include <cstring>
#include <memory>

#include "EMUL.h"

namespace {

// CheckLdta accepts transfer modes 0 to 33 and refuses 34 and up.
constexpr uint32_t kTransferModes = 34;
// Track matte and light type values above these last ones are refused by CheckLdta.
constexpr uint32_t kLastMatte = BEE_MatteLumaInverted;
constexpr uint32_t kLastLightType = BEE_LightAmbient;

ErrCode Strange(void)
{
	return BEEp_FileStrange(BEEp_SiteFileReadLayer);
}

/* Disposes of a layer that failed half-way, with the inline solid it was given. */
struct LayerGuard {
	// Both handles are owned until cleared. BEEp_ReadLayer clears them on success, so the
	// destructor frees them only on an early return, the layer before the solid it used.
	BEE_LayerH layer = nullptr;
	BEE_ItemH solid = nullptr;
	~LayerGuard()
	{
		if (layer)
			BEEp_DisposeLayer(layer);
		if (solid)
			BEEp_DisposeReadItem(solid);
	}
};

bool SoundTime(const T_Time &time)
{
	return time.scale != 0;
}

ErrCode CheckLdta(const uint8_t *ldta)
{
	const uint32_t kind = BEEp_Get32(ldta + 128);
	// Offsets 8 and 108 hold the stretch numerator and denominator, 12/20/28 the start, in and out
	// times, 96 the transfer mode, 104 the track matte and 128 the kind. All are checked before
	// any layer is made, and the light type at 136 is checked only for lights.
	const bool sound = kind <= BEE_LayerCamera && BEEp_Get32(ldta + 8) != 0 && BEEp_Get32(ldta + 108) != 0 &&
	                   SoundTime(BEEp_GetTime(ldta + 12)) && SoundTime(BEEp_GetTime(ldta + 20)) &&
	                   SoundTime(BEEp_GetTime(ldta + 28)) && BEEp_Get32(ldta + 96) < kTransferModes &&
	                   BEEp_Get32(ldta + 104) <= kLastMatte &&
	                   (kind != BEE_LayerLight || BEEp_Get32(ldta + 136) <= kLastLightType);
	return sound ? VT_ErrNone : Strange();
}

void ApplyLdta(const uint8_t *ldta, BEE_Layer &rec)
{
	rec.id = BEEp_Get32(ldta);
	rec.quality = BEEp_Get16(ldta + 4);
	rec.label = (int16_t)BEEp_Get16(ldta + 6);
	rec.stretchNum = (int32_t)BEEp_Get32(ldta + 8);
	rec.startTime = BEEp_GetTime(ldta + 12);
	rec.inPoint = BEEp_GetTime(ldta + 20);
	rec.outPoint = BEEp_GetTime(ldta + 28);
	rec.switches = BEEp_Get32(ldta + 36);
	std::memset(rec.window.bytes, 0, sizeof rec.window.bytes);
	// window is zeroed in full, and then only its first 10 bytes come from the file.
	std::memcpy(rec.window.bytes, ldta + 44, 10);
	rec.value8a = ldta[61];
	rec.transferMode = BEEp_Get32(ldta + 96);
	rec.transferFlags = BEEp_Get32(ldta + 100);
	rec.trackMatte = BEEp_Get32(ldta + 104);
	rec.stretchDen = BEEp_Get32(ldta + 108);
	for (int32_t i = 0; i < 4; ++i)
		rec.values[i] = BEEp_Get32(ldta + 112 + 4 * i);
	rec.parentID = (int32_t)BEEp_Get32(ldta + 132);
	// Light and camera fields are read only for layers of that kind; other layers keep the values
	// BEEp_NewLayer gave.
	if (rec.kind == BEE_LayerLight)
		rec.lightType = BEEp_Get32(ldta + 136);
	rec.value8b = ldta[144];
	if (rec.kind == BEE_LayerCamera) {
		rec.cameraMode = BEEp_Get32(ldta + 140);
		rec.cameraValue = BEEp_Get32(ldta + 148);
		rec.filmSize = BEEp_GetDouble(ldta + 152);
	}
}

/* The source of an audio/video layer: the item the file names (null when it was not restored),
 * or the solid that follows 'ldta'. */
ErrCode ReadSource(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, uint32_t sourceID, BEE_ItemH *source,
                   BEE_ItemH *solid)
{
	if (sourceID != 0) {
		// A nonzero id is looked up with the same idOffset as the item ids. An id that is not in
		// the map leaves the source null instead of failing.
		const auto it = reader.items.find(sourceID + reader.idOffset);
		*source = it == reader.items.end() ? nullptr : it->second;
		return VT_ErrNone;
	}
	// Source id zero means the source is a solid stored inside the layer chunk.
	SLU_Cursor item;
	int32_t found = 0;
	if (ErrCode err = SLU_DescendStable(reader.file, SLU_ID_LIST, BEEp_ID_ITEM, &chunk, &item, &found))
		return err;
	// With no inline item either, the layer has no source.
	if (!found)
		return VT_ErrNone;
	if (ErrCode err = BEEp_ReadItem(reader, item, solid))
		return err;
	// The inline item must be a solid. Anything else stays in *solid, so the caller's guard
	// disposes it.
	if (!*solid || BEEp_Rec(*solid).kind != BEE_ItemSolid)
		return Strange();
	*source = *solid;
	return SLU_Ascend(reader.file, &item);
}

/* The effects of the layer cannot be restored yet: they are counted and named. */
ErrCode CountEffects(BEEp_ProjectReader &reader, const SLU_Cursor &chunk)
{
	SLU_Cursor parade;
	int32_t found = 0;
	if (ErrCode err = SLU_DescendStable(reader.file, SLU_ID_LIST, BEEp_ID_PAR8, &chunk, &parade, &found))
		return err;
	if (!found)
		return VT_ErrNone;
	for (;;) {
		SLU_Cursor effect;
		if (ErrCode err = SLU_Descend(reader.file, SLU_ID_LIST, BEEp_ID_SEQS, &parade, &effect, &found))
			return err;
		if (!found)
			break;
		// The buffer is one byte longer than the field and zeroed, so the name always ends. A
		// missing or oversized 'enam' leaves the name empty, but the effect is still counted.
		char name[BEEp_EnamSize + 1] = {};
		SLU_Cursor enam;
		if (ErrCode err = SLU_DescendStable(reader.file, BEEp_ID_ENAM, 0, &effect, &enam, &found))
			return err;
		if (found && enam.size <= BEEp_EnamSize)
			if (ErrCode err = SLU_Read(reader.file, &enam, BEEp_EnamSize, name))
				return err;
		++reader.missingEffects;
		reader.missingEffectNames.emplace_back(name);
		if (ErrCode err = SLU_Ascend(reader.file, &effect))
			return err;
	}
	return SLU_Ascend(reader.file, &parade);
}

/* A stream read from the file may take the place of the layer's own only when it is of the same
 * make: dimensions, spatial or not, value description. */
bool SameMake(TDB_StreamHandle read, TDB_StreamHandle own)
{
	const TDB_Stream &a = **read, &b = **own;
	// The flags are XORed and masked, so only the spatial bit has to agree.
	return a.dimensions == b.dimensions && ((a.flags ^ b.flags) & TDB_StreamSpatial) == 0 &&
	       a.desc.customSize == b.desc.customSize && a.desc.scalarSize == b.desc.scalarSize &&
	       a.desc.valueType == b.desc.valueType;
}

/* Puts read in the place of *own (disposing of the old one), keeping the own stream's custom
 * functions, which files cannot hold. */
ErrCode Replace(TDB_StreamHandle read, TDB_StreamHandle *own)
{
	// read is consumed either way: it is disposed on a mismatch (leaving *own as it was), or it
	// takes the place of *own.
	if (!SameMake(read, *own)) {
		TDB_DisposeStream(read);
		return Strange();
	}
	TDB_SetCustomFuncs(read, (***own).valueFunc, (***own).releaseFunc);
	TDB_DisposeStream(*own);
	*own = read;
	return VT_ErrNone;
}

ErrCode ReadMarkerKey(void *, SLU_File *file, const SLU_Cursor *keyChunk, void *keyData)
{
	SLU_Cursor atom;
	if (ErrCode err = SLU_Descend(file, BEEp_ID_MRDA, 0, keyChunk, &atom, nullptr))
		return err;
	if (atom.size < BEEp_MrdaHeaderSize)
		return Strange();
	auto bytes = std::make_unique<uint8_t[]>(BEEp_MrdaReadMax);
	if (ErrCode err = SLU_Read(file, &atom, BEEp_MrdaReadMax, bytes.get()))
		return err;
	BEE_MarkerValue value = {};
	for (int32_t i = 0; i < 3; ++i)
		value.header[i] = BEEp_Get32(bytes.get() + 4 * i);
	char *const fields[4] = {value.comment, value.chapter, value.url, value.frameTarget};
	const size_t sizes[4] = {sizeof value.comment, sizeof value.chapter, sizeof value.url, sizeof value.frameTarget};
	size_t at = BEEp_MrdaHeaderSize;
	for (int32_t i = 0; i < 4; ++i) {
		const char *text = reinterpret_cast<const char *>(bytes.get() + at);
		// left counts the atom bytes from at to the end of the atom. A text must end inside them
		// and be shorter than its field, and since value is zeroed the copy stays terminated. For
		// example, with size 40, at 30 and "abc" followed by 0, length is 3 and the next at is 34.
		const size_t left = at < atom.size ? atom.size - at : 0;
		const size_t length = strnlen(text, left);
		if (length == left || length >= sizes[i])
			return Strange();
		std::memcpy(fields[i], text, length);
		at += length + 1;
	}
	std::memcpy(keyData, &value, sizeof value);
	return SLU_Ascend(file, &atom);
}

ErrCode ReadOrientationKey(void *, SLU_File *file, const SLU_Cursor *keyChunk, void *keyData)
{
	uint8_t bytes[BEEp_OtdaSize];
	uint32_t size = 0;
	if (ErrCode err = SLU_ReadAtom(file, BEEp_ID_OTDA, keyChunk, sizeof bytes, bytes, &size))
		return err;
	// The key must be exactly the atom size, holding three doubles at 8-byte steps.
	if (size != BEEp_OtdaSize)
		return Strange();
	BEE_OrientationValue value;
	for (int32_t i = 0; i < 3; ++i)
		value.angles[i] = BEEp_GetDouble(bytes + 8 * i);
	std::memcpy(keyData, &value, sizeof value);
	return VT_ErrNone;
}

ErrCode ReadStandardStream(SLU_File *file, const SLU_Cursor &chunk, BEE_LayerH layer, int32_t type)
{
	// Only a standard type the layer already has may be read, which also keeps the index inside
	// streams.
	if (type < BEE_StreamAnchor || type >= BEE_STREAM_STANDARD_END || !BEEp_LayerRec(layer).streams[type])
		return Strange();
	TDB_StreamHandle read = nullptr;
	ErrCode err;
	// Marker and orientation streams have their own key readers; every other type uses the plain
	// stream reader.
	if (type == BEE_StreamMarker)
		err = TDB_ReadCustomStream(file, &chunk, BEEp_ID_MRST, BEEp_ID_MRKY, &BEEp_MarkerDesc(), ReadMarkerKey,
		                           nullptr, &read);
	else if (type == BEE_StreamOrientation)
		err = TDB_ReadCustomStream(file, &chunk, BEEp_ID_OTST, BEEp_ID_OTKY, &BEEp_OrientationDesc(),
		                           ReadOrientationKey, nullptr, &read);
	else
		err = TDB_ReadStream(file, &chunk, &read);
	if (err)
		return err;
	return Replace(read, &BEEp_LayerRec(layer).streams[type]);
}

ErrCode ReadStandardStreams(SLU_File *file, const SLU_Cursor &chunk, BEE_LayerH layer)
{
	// Stream ids are read until the end marker. An id of any other kind marks the chunk as
	// damaged.
	for (;;) {
		TDB_StreamID id;
		if (ErrCode err = TDB_ReadStreamID(file, &chunk, &id))
			return err;
		if (id.kind == BEEp_STREAM_END)
			return VT_ErrNone;
		if (id.kind != BEEp_STREAM_KIND)
			return Strange();
		if (ErrCode err = ReadStandardStream(file, chunk, layer, id.type))
			return err;
	}
}

ErrCode ReadMaskStream(SLU_File *file, const SLU_Cursor &mprd, BEE_LayerH layer, int32_t type)
{
	// Each mask owns four stream types in a row: for example, first+6 gives mask 1, part 2. Types
	// below the first mask type are refused.
	const int32_t index = (type - BEE_STREAM_TYPE_FIRST_MASK) / 4;
	const int32_t part = (type - BEE_STREAM_TYPE_FIRST_MASK) % 4;
	if (type < BEE_STREAM_TYPE_FIRST_MASK || index >= BEEp_Count(BEEp_LayerRec(layer).masks))
		return Strange();
	BEE_MaskH mask = BEEp_At<BEE_MaskH>(BEEp_LayerRec(layer).masks, index);
	if (part == BEE_MaskPartShape) {
		OM_StreamHandle shape = nullptr;
		if (ErrCode err = OM_ReadStream(file, &mprd, &shape))
			return err;
		// The shape replaces the old one without the SameMake test.
		OM_DisposeStream((**mask).shape);
		(**mask).shape = shape;
		return VT_ErrNone;
	}
	TDB_StreamHandle read = nullptr;
	if (ErrCode err = TDB_ReadStream(file, &mprd, &read))
		return err;
	// Any part that is neither feather nor opacity is taken as expansion.
	TDB_StreamHandle *own = part == BEE_MaskPartFeather ? &(**mask).feather
	                        : part == BEE_MaskPartOpacity ? &(**mask).opacity
	                                                      : &(**mask).expansion;
	return Replace(read, own);
}

ErrCode AddMasks(BEE_LayerH layer, LIST_Handle records)
{
	for (int32_t i = 0; i < BEEp_Count(records); ++i) {
		uint8_t bytes[BEEp_MaskRecSize];
		// ReadMaskBody has already checked that the record size matches this buffer.
		if (ErrCode err = LIST_GetItem(records, i, bytes))
			return err;
		char name[BEE_NAME_SIZE];
		std::memcpy(name, bytes + 4, sizeof name);
		name[BEE_NAME_SIZE - 1] = 0;
		BEE_MaskH mask = nullptr;
		if (ErrCode err = BEEp_NewMask(layer, name, &mask))
			return err;
		(**mask).id = BEEp_Get32(bytes);
		const uint32_t mode = BEEp_Get32(bytes + 36);
		// A mask with a bad mode is disposed before insertion; masks inserted earlier stay on the
		// layer.
		if (mode > BEE_MASK_MODE_MAX) {
			BEEp_DisposeMask(mask);
			return Strange();
		}
		(**mask).mode = mode;
		(**mask).flags = BEEp_Get32(bytes + 40);
		(**mask).color = BEEp_Get32(bytes + 44);
		if (ErrCode err = BEEp_InsertMask(layer, -1, mask)) {
			BEEp_DisposeMask(mask);
			return err;
		}
	}
	return VT_ErrNone;
}

ErrCode ReadMaskBody(SLU_File *file, const SLU_Cursor &mprd, BEE_LayerH layer)
{
	uint8_t mdta[BEEp_MdtaSize];
	if (ErrCode err = SLU_ReadAtom(file, BEEp_ID_MDTA, &mprd, sizeof mdta, mdta, nullptr))
		return err;
	LIST_Handle records = nullptr;
	if (ErrCode err = LIST_Read(file, &mprd, &records))
		return err;
	const uint32_t count = BEEp_Get32(mdta);
	ErrCode err = VT_ErrNone;
	// The count in 'mdta' must equal the list length and stay within BEE_MAX_MASKS.
	if (count != (uint32_t)BEEp_Count(records) || count > BEE_MAX_MASKS || (**records).itemSize != BEEp_MaskRecSize)
		err = Strange();
	if (!err)
		err = AddMasks(layer, records);
	// The record list is freed whatever happened.
	LIST_Dispose(records, nullptr);
	// Mask streams are read only after the masks exist, since ReadMaskStream indexes them. The
	// loop ends at the end marker or at the first error.
	while (!err) {
		TDB_StreamID id;
		if ((err = TDB_ReadStreamID(file, &mprd, &id)) != VT_ErrNone || id.kind == BEEp_STREAM_END)
			break;
		err = id.kind == BEEp_STREAM_KIND ? ReadMaskStream(file, mprd, layer, id.type) : Strange();
	}
	return err;
}

ErrCode ReadMasks(SLU_File *file, const SLU_Cursor &chunk, BEE_LayerH layer)
{
	SLU_Cursor mprd;
	int32_t found = 0;
	if (ErrCode err = SLU_DescendStable(file, SLU_ID_LIST, BEEp_ID_MPRD, &chunk, &mprd, &found))
		return err;
	if (!found)
		return VT_ErrNone;
	if (ErrCode err = ReadMaskBody(file, mprd, layer))
		return err;
	return SLU_Ascend(file, &mprd);
}

ErrCode SwapGuide(void *, LIST_Handle list, void *item)
{
	uint8_t *bytes = static_cast<uint8_t *>(item);
	// Each whole 32-bit word is rewritten from file order to native order through BEEp_Get32.
	// Trailing bytes short of a word are left as they are.
	for (int32_t w = 0; w + 4 <= (**list).itemSize; w += 4) {
		const uint32_t word = BEEp_Get32(bytes + w);
		std::memcpy(bytes + w, &word, 4);
	}
	return VT_ErrNone;
}

/* An empty guide list stays null, as on a layer that never had guides. */
ErrCode ReadGuides(SLU_File *file, const SLU_Cursor &chunk, BEE_LayerH layer)
{
	SLU_Cursor gide;
	int32_t found = 0;
	if (ErrCode err = SLU_DescendStable(file, SLU_ID_LIST, BEEp_ID_GIDE, &chunk, &gide, &found))
		return err;
	if (!found)
		return VT_ErrNone;
	LIST_Handle guides = nullptr;
	if (ErrCode err = LIST_ReadPlus(file, &gide, SwapGuide, nullptr, &guides))
		return err;
	if (BEEp_Count(guides) == 0)
		LIST_Dispose(guides, nullptr);
	else
		BEEp_LayerRec(layer).guides = guides;
	return SLU_Ascend(file, &gide);
}


/* Everything after 'ldta' and the inline solid. */
ErrCode ReadLayerBody(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, BEE_LayerH layer, bool hasComment)
{
	SLU_File *file = reader.file;
	// The parts are read in this order: effects, masks (audio/video layers only), standard
	// streams, guides, then comment.
	if (ErrCode err = CountEffects(reader, chunk))
		return err;
	if (BEEp_LayerRec(layer).kind == BEE_LayerAV)
		if (ErrCode err = ReadMasks(file, chunk, layer))
			return err;
	if (ErrCode err = ReadStandardStreams(file, chunk, layer))
		return err;
	if (ErrCode err = ReadGuides(file, chunk, layer))
		return err;
	if (!hasComment)
		return VT_ErrNone;
	Handle comment = nullptr;   /* read first: the layer's block may move while it is read */
	if (ErrCode err = BEEp_ReadComment(file, chunk, &comment))
		return err;
	if (comment)
		BEEp_LayerRec(layer).comment = comment;
	return VT_ErrNone;
}

} // namespace

ErrCode BEEp_ReadLayer(BEEp_ProjectReader &reader, BEE_ItemH comp, const SLU_Cursor &layerChunk, BEE_LayerH *layer)
{
	*layer = nullptr;
	uint8_t ldta[BEEp_LdtaSize];
	uint32_t size = 0;
	if (ErrCode err = SLU_ReadAtom(reader.file, BEEp_ID_LDTA, &layerChunk, sizeof ldta, ldta, &size))
		return err;
	// 'ldta' must be exactly its size, and CheckLdta runs before anything is allocated.
	if (size != BEEp_LdtaSize)
		return Strange();
	if (ErrCode err = CheckLdta(ldta))
		return err;
	const uint32_t kind = BEEp_Get32(ldta + 128);
	LayerGuard guard;
	BEE_ItemH source = nullptr;
	// Only audio/video layers have a source. An inline solid goes straight into the guard.
	if (kind == BEE_LayerAV)
		if (ErrCode err = ReadSource(reader, layerChunk, BEEp_Get32(ldta + 40), &source, &guard.solid))
			return err;
	char name[BEE_NAME_SIZE];
	std::memcpy(name, ldta + 64, sizeof name);
	name[BEE_NAME_SIZE - 1] = 0;
	if (ErrCode err = BEEp_NewLayer(comp, kind, source, name, &guard.layer))
		return err;
	BEE_Layer &rec = BEEp_LayerRec(guard.layer);
	ApplyLdta(ldta, rec);
	/* the standard streams a layer has depend on its switches and kind settings */
	BEEp_DisposeLayerStreams(BEEp_LayerRec(guard.layer));
	// The streams are rebuilt after ApplyLdta so that they match the switches just read.
	// ReadLayerBody then replaces them with the file's streams.
	if (ErrCode err = BEEp_AddMissingStreams(guard.layer))
		return err;
	// A nonzero byte 60 of 'ldta' means a comment chunk is present.
	if (ErrCode err = ReadLayerBody(reader, layerChunk, guard.layer, ldta[60] != 0))
		return err;
	*layer = guard.layer;
	guard.layer = nullptr;
	guard.solid = nullptr;  /* the layer holds its solid from here */
	return VT_ErrNone;
}
