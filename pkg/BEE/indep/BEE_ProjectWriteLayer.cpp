/*
 * BEE_ProjectWriteLayer.cpp -- writing a layer chunk: 'ldta', the inline solid, the masks with
 * their modified streams, the modified standard streams (markers and orientation as custom
 * streams), guides and comment.
 */
#include "BEE/indep/BEEp_ProjectFile.h"

#include <cstring>

namespace {

// Three zero bytes passed as the guide settings of each layer.
constexpr uint8_t kNoGuideSettings[3] = {};

/* Whether the layer's source is a solid of its own (in no folder), written inside the layer. */
bool HasInlineSolid(const BEE_Layer &rec)
{
	return rec.kind == BEE_LayerAV && rec.source && BEEp_IsItem(rec.source) &&
	       BEEp_Rec(rec.source).kind == BEE_ItemSolid && !BEEp_Rec(rec.source).parent;
}

/* The source's ID, or 0 for an inline solid and for no source. A solid that the project's folders
 * hold is named by its ID like any other item, so that it is not duplicated. */
uint32_t SourceID(const BEE_Layer &rec)
{
	if (!rec.source || !BEEp_IsItem(rec.source) || HasInlineSolid(rec))
		return 0;
	return BEEp_Rec(rec.source).id;
}

// Lays the layer out at fixed offsets of 'ldta'. The light type is written only for lights, and
// the camera mode, value and film size only for cameras; for other kinds those bytes stay zero.
// Byte 59 tells whether the layer is audio-visual and byte 60 whether it has a comment.
ErrCode WriteLdta(SLU_File *file, const BEE_Layer &rec)
{
	uint8_t ldta[BEEp_LdtaSize] = {};
	BEEp_Put32(ldta, rec.id);
	BEEp_Put16(ldta + 4, rec.quality);
	BEEp_Put16(ldta + 6, (uint16_t)rec.label);
	BEEp_Put32(ldta + 8, (uint32_t)rec.stretchNum);
	BEEp_PutTime(ldta + 12, rec.startTime);
	BEEp_PutTime(ldta + 20, rec.inPoint);
	BEEp_PutTime(ldta + 28, rec.outPoint);
	BEEp_Put32(ldta + 36, rec.switches);
	// 0 here means no source or an inline solid; an inline solid's data follows in the layer's own
	// chunk.
	BEEp_Put32(ldta + 40, SourceID(rec));
	std::memcpy(ldta + 44, rec.window.bytes, 10);
	ldta[59] = rec.kind == BEE_LayerAV ? 1 : 0;
	ldta[60] = rec.comment ? 1 : 0;
	ldta[61] = rec.value8a;
	BEEp_PutName(ldta + 64, rec.name);
	BEEp_Put32(ldta + 96, rec.transferMode);
	BEEp_Put32(ldta + 100, rec.transferFlags);
	BEEp_Put32(ldta + 104, rec.trackMatte);
	BEEp_Put32(ldta + 108, rec.stretchDen);
	for (int32_t i = 0; i < 4; ++i)
		BEEp_Put32(ldta + 112 + 4 * i, rec.values[i]);
	BEEp_Put32(ldta + 128, rec.kind);
	BEEp_Put32(ldta + 132, (uint32_t)rec.parentID);
	if (rec.kind == BEE_LayerLight)
		BEEp_Put32(ldta + 136, rec.lightType);
	ldta[144] = rec.value8b;
	if (rec.kind == BEE_LayerCamera) {
		BEEp_Put32(ldta + 140, rec.cameraMode);
		BEEp_Put32(ldta + 148, rec.cameraValue);
		BEEp_PutDouble(ldta + 152, rec.filmSize);
	}
	return SLU_WriteAtom(file, BEEp_ID_LDTA, BEEp_LdtaSize, ldta);
}

// Writes the stream identifier that precedes a stream; BEEp_STREAM_END with type 0 closes a list
// of streams.
ErrCode WriteStreamID(SLU_File *file, ResType kind, int32_t type)
{
	const TDB_StreamID id = {kind, type};
	return TDB_WriteStreamID(file, &id);
}

/* 'mrda': the header (big-endian words), then the four texts, each cut to its field and
 * NUL-terminated. */
ErrCode WriteMarkerKey(void *, TDB_StreamHandle, const void *keyData, SLU_File *file)
{
	BEE_MarkerValue value;
	std::memcpy(&value, keyData, sizeof value);
	uint8_t bytes[BEEp_MrdaReadMax];
	size_t size = BEEp_MrdaHeaderSize;
	for (int32_t i = 0; i < 3; ++i)
		BEEp_Put32(bytes + 4 * i, value.header[i]);
	const struct {
		const char *text;
		size_t field;
	} texts[4] = {{value.comment, sizeof value.comment},
	              {value.chapter, sizeof value.chapter},
	              {value.url, sizeof value.url},
	              {value.frameTarget, sizeof value.frameTarget}};
	// Each text adds at most field-1 bytes and one NUL, so a 64-byte field gives at most 64 bytes
	// and an empty text gives a single NUL. The atom is therefore never longer than the header
	// plus the four field sizes, which the buffer has to hold.
	for (const auto &text : texts) {
		const size_t length = strnlen(text.text, text.field - 1);
		std::memcpy(bytes + size, text.text, length);
		bytes[size + length] = 0;
		size += length + 1;
	}
	return SLU_WriteAtom(file, BEEp_ID_MRDA, (int64_t)size, bytes);
}

// Stores the three angles as doubles through BEEp_PutDouble, 8 bytes each, at offsets 0, 8 and 16.
ErrCode WriteOrientationKey(void *, TDB_StreamHandle, const void *keyData, SLU_File *file)
{
	BEE_OrientationValue value;
	std::memcpy(&value, keyData, sizeof value);
	uint8_t bytes[BEEp_OtdaSize];
	for (int32_t i = 0; i < 3; ++i)
		BEEp_PutDouble(bytes + 8 * i, value.angles[i]);
	return SLU_WriteAtom(file, BEEp_ID_OTDA, BEEp_OtdaSize, bytes);
}

// Markers and orientation are written as custom streams whose keys go through WriteMarkerKey and
// WriteOrientationKey. Every other type uses the generic stream writer.
ErrCode WriteStandardStream(SLU_File *file, TDB_StreamHandle stream, int32_t type)
{
	if (type == BEE_StreamMarker)
		return TDB_WriteCustomStream(stream, file, BEEp_ID_MRST, BEEp_ID_MRKY, WriteMarkerKey, nullptr);
	if (type == BEE_StreamOrientation)
		return TDB_WriteCustomStream(stream, file, BEEp_ID_OTST, BEEp_ID_OTKY, WriteOrientationKey, nullptr);
	return TDB_WriteStream(stream, file);
}

// Only streams that exist and report themselves modified are written, each preceded by its
// identifier. The closing END identifier is written even when no stream was.
ErrCode WriteStandardStreams(SLU_File *file, BEE_LayerH layer)
{
	for (int32_t type = BEE_StreamAnchor; type < BEE_STREAM_STANDARD_END; ++type) {
		TDB_StreamHandle stream = BEEp_LayerRec(layer).streams[type];
		if (!stream)
			continue;
		int32_t modified = 0;
		if (ErrCode err = BEE_IsStreamModified(layer, type, &modified))
			return err;
		if (!modified)
			continue;
		if (ErrCode err = WriteStreamID(file, BEEp_STREAM_KIND, type))
			return err;
		if (ErrCode err = WriteStandardStream(file, stream, type))
			return err;
	}
	return WriteStreamID(file, BEEp_STREAM_END, 0);
}

/* The mask list in its file form: one 48-byte big-endian record per mask. */
ErrCode WriteMaskList(SLU_File *file, LIST_Handle masks)
{
	// Records are appended at the end (-1) in mask order. The list has a capacity of at least 1
	// and is disposed of whether or not the writing succeeds.
	const int32_t count = BEEp_Count(masks);
	LIST_Handle list = nullptr;
	if (ErrCode err = LIST_New(0, BEEp_MaskRecSize, count > 0 ? count : 1, 0, &list))
		return err;
	ErrCode err = VT_ErrNone;
	for (int32_t i = 0; i < count && !err; ++i) {
		const BEE_Mask &mask = **BEEp_At<BEE_MaskH>(masks, i);
		uint8_t bytes[BEEp_MaskRecSize] = {};
		BEEp_Put32(bytes, mask.id);
		BEEp_PutName(bytes + 4, mask.name);
		BEEp_Put32(bytes + 36, mask.mode);
		BEEp_Put32(bytes + 40, mask.flags);
		BEEp_Put32(bytes + 44, mask.color);
		err = LIST_Insert(bytes, -1, list);
	}
	if (!err)
		err = LIST_Write(list, file);
	LIST_Dispose(list, nullptr);
	return err;
}

// For each of the mask's modified parts, writes the identifier BEE_MASK_STREAM(index, part), then
// the stream itself. The shape goes through the OM writer; the other parts go through TDB.
ErrCode WriteMaskStreams(SLU_File *file, BEE_LayerH layer, int32_t index)
{
	const BEE_Mask &mask = **BEEp_At<BEE_MaskH>(BEEp_LayerRec(layer).masks, index);
	const OM_StreamHandle shape = mask.shape;
	const TDB_StreamHandle others[3] = {mask.feather, mask.opacity, mask.expansion};
	for (int32_t part = BEE_MaskPartShape; part <= BEE_MaskPartExpansion; ++part) {
		const int32_t type = BEE_MASK_STREAM(index, part);
		int32_t modified = 0;
		if (ErrCode err = BEE_IsStreamModified(layer, type, &modified))
			return err;
		if (!modified)
			continue;
		if (ErrCode err = WriteStreamID(file, BEEp_STREAM_KIND, type))
			return err;
		const ErrCode err = part == BEE_MaskPartShape ? OM_WriteStream(shape, file)
		                                              : TDB_WriteStream(others[part - 1], file);
		if (err)
			return err;
	}
	return VT_ErrNone;
}

// Every mask is checked before the LIST 'mprd' chunk is opened, so a bad mask fails before
// anything of the chunk is written. Then come 'mdta' holding the mask count, the mask list, each
// mask's streams, and a single END identifier shared by all masks.
ErrCode WriteMasks(SLU_File *file, BEE_LayerH layer)
{
	const int32_t count = BEEp_Count(BEEp_LayerRec(layer).masks);
	for (int32_t i = 0; i < count; ++i)
		if (ErrCode err = BEEp_CheckMask(BEEp_At<BEE_MaskH>(BEEp_LayerRec(layer).masks, i), BEEp_SiteFileWriteLayer))
			return err;
	SLU_Cursor mprd;
	if (ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, BEEp_ID_MPRD, &mprd))
		return err;
	uint8_t mdta[BEEp_MdtaSize] = {};
	BEEp_Put32(mdta, (uint32_t)count);
	if (ErrCode err = SLU_WriteAtom(file, BEEp_ID_MDTA, BEEp_MdtaSize, mdta))
		return err;
	if (ErrCode err = WriteMaskList(file, BEEp_LayerRec(layer).masks))
		return err;
	for (int32_t i = 0; i < count; ++i)
		if (ErrCode err = WriteMaskStreams(file, layer, i))
			return err;
	if (ErrCode err = WriteStreamID(file, BEEp_STREAM_END, 0))
		return err;
	return SLU_EndChunkWrite(file, &mprd);
}

} // namespace

// Writes one layer chunk of the given list type in this order: 'ldta', the inline solid as a
// nested item, the masks (audio-visual layers only), the modified standard streams, the guides and
// the comment. The shell is told of the layer only after its chunk is closed.
ErrCode BEEp_WriteLayer(BEEp_ProjectWriter &writer, BEE_LayerH layer, ResType listType)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteFileWriteLayer))
		return err;
	SLU_File *file = writer.file;
	SLU_Cursor chunk;
	if (ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, listType, &chunk))
		return err;
	if (ErrCode err = WriteLdta(file, BEEp_LayerRec(layer)))
		return err;
	if (HasInlineSolid(BEEp_LayerRec(layer)))
		if (ErrCode err = BEEp_WriteItem(writer, BEEp_LayerRec(layer).source, false))
			return err;
	if (BEEp_LayerRec(layer).kind == BEE_LayerAV)
		if (ErrCode err = WriteMasks(file, layer))
			return err;
	if (ErrCode err = WriteStandardStreams(file, layer))
		return err;
	if (ErrCode err = BEEp_WriteGuides(file, kNoGuideSettings, BEEp_LayerRec(layer).guides))
		return err;
	if (Handle comment = BEEp_LayerRec(layer).comment)
		if (ErrCode err = SLU_WriteHandle(file, BEEp_ID_CMTA, comment))
			return err;
	if (ErrCode err = SLU_EndChunkWrite(file, &chunk))
		return err;
	return BEEp_TellShell(BEE_MsgLayerWritten, file, BEE_PROJECT_VERSION, 0, nullptr, layer, 0, false);
}
