/*
 * Converts time-data streams to and from a chunked file form: a LIST chunk holding a fixed-size
 * header atom, then either a constant-data atom or a key list, then optional expression text.
 * Numbers are stored big-endian through the Put/Get helpers, and custom data is stored as it is.
 * In the file form, each key's spatial block holds a zero word where memory keeps the arc-table
 * pointer. Writing packs the header and the keys into buffers before the chunk is opened. Reading
 * fills a TDBp_FileHeader, checks it, reads the keys or the constant value, and then
 * TDBp_AssembleStream builds the stream handle. Each reader ascends out of every atom it entered,
 * even on error, and frees any partial list.
 */
#include "TDB/indep/TDBp.h"

#include <bit>
#include <vector>

#include "EMUL.h"
#include "STR.h"

namespace {

/* The spatial block of a key in a file: flags, a zero word in place of the arc table, five doubles. */
constexpr int32_t kFileSpatialSize = 48;

// Writes v high byte first, so 0x1234 becomes the bytes 0x12, 0x34.
void PutU16(uint8_t *at, uint16_t v)
{
	at[0] = (uint8_t)(v >> 8);
	at[1] = (uint8_t)v;
}

void PutU32(uint8_t *at, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		at[i] = (uint8_t)(v >> (24 - 8 * i));
}

// Stores the bit pattern of d most significant byte first, so the file reads the same whatever the
// host byte order.
void PutDouble(uint8_t *at, double d)
{
	const uint64_t v = std::bit_cast<uint64_t>(d);
	for (int i = 0; i < 8; ++i)
		at[i] = (uint8_t)(v >> (56 - 8 * i));
}

uint16_t GetU16(const uint8_t *at)
{
	return (uint16_t)((at[0] << 8) | at[1]);
}

uint32_t GetU32(const uint8_t *at)
{
	return ((uint32_t)at[0] << 24) | ((uint32_t)at[1] << 16) | ((uint32_t)at[2] << 8) | at[3];
}

// Rebuilds the 64-bit pattern from eight bytes, most significant first, and reinterprets it as a
// double; this is the inverse of PutDouble.
double GetDouble(const uint8_t *at)
{
	uint64_t v = 0;
	for (int i = 0; i < 8; ++i)
		v = (v << 8) | at[i];
	return std::bit_cast<double>(v);
}

/* The size of a key record in a file. */
int32_t FileKeySize(const TDB_Stream &s)
{
	// For example, a spatial stream whose data is two doubles takes sizeof(TDB_KeyHead) + 48 + 16
	// bytes; a non-spatial stream with the same data drops the 48.
	return (int32_t)sizeof(TDB_KeyHead) + (TDBp_IsSpatial(s) ? kFileSpatialSize : 0) + TDBp_DataSize(s);
}

/* A key's data in file order: every double big-endian, custom data as stored. */
void PackData(const TDB_Stream &s, const char *data, uint8_t *out)
{
	// Custom values are copied byte for byte, so their byte order is whatever the custom type
	// keeps in memory.
	if (TDBp_IsCustom(s)) {
		std::memcpy(out, data, s.desc.customSize);
		return;
	}
	// Non-custom data is treated as an array of doubles, so a data size of 24 packs three doubles.
	const int32_t count = TDBp_DataSize(s) / 8;
	for (int32_t i = 0; i < count; ++i) {
		double d;
		// memcpy reads the double without assuming the key data is aligned for double access.
		std::memcpy(&d, data + 8 * i, sizeof d);
		PutDouble(out + 8 * i, d);
	}
}

void UnpackData(const TDB_Stream &s, const uint8_t *in, char *data)
{
	if (TDBp_IsCustom(s)) {
		std::memcpy(data, in, s.desc.customSize);
		return;
	}
	const int32_t count = TDBp_DataSize(s) / 8;
	for (int32_t i = 0; i < count; ++i) {
		const double d = GetDouble(in + 8 * i);
		std::memcpy(data + 8 * i, &d, sizeof d);
	}
}

// Layout: the spatial flags at 0, a zero word at 4, then segmentLength, inSpeed, inInfluence,
// outSpeed and outInfluence at 8, 16, 24, 32 and 40, ending at byte 48.
void PackSpatial(const TDB_SpatialBlock &sp, uint8_t *out)
{
	PutU32(out, sp.spFlags);
	PutU32(out + 4, 0);
	const double values[5] = {sp.segmentLength, sp.inSpeed, sp.inInfluence, sp.outSpeed, sp.outInfluence};
	for (int i = 0; i < 5; ++i)
		PutDouble(out + 8 + 8 * i, values[i]);
}

void UnpackSpatial(const uint8_t *in, TDB_SpatialBlock *sp)
{
	sp->spFlags = GetU32(in);
	// Pointers are not stored, so the arc table always starts empty after a read.
	sp->arcTable = nullptr;
	double *values[5] = {&sp->segmentLength, &sp->inSpeed, &sp->inInfluence, &sp->outSpeed, &sp->outInfluence};
	for (int i = 0; i < 5; ++i)
		*values[i] = GetDouble(in + 8 + 8 * i);
}

// The first 8 bytes are the time (4), the in and out interpolation (1 each) and the flags (2). The
// spatial block, if any, follows from sizeof(TDB_KeyHead), and the data comes last.
void PackKey(const TDB_Stream &s, TDB_KeyHead *key, uint8_t *out)
{
	PutU32(out, (uint32_t)key->time);
	out[4] = (uint8_t)key->inInterp;
	out[5] = (uint8_t)key->outInterp;
	PutU16(out + 6, key->flags);
	uint8_t *data = out + sizeof(TDB_KeyHead);
	if (TDBp_IsSpatial(s)) {
		PackSpatial(*TDBp_SpatialOf(key), data);
		data += kFileSpatialSize;
	}
	PackData(s, TDBp_DataOf(s, key), data);
}

/* A file key into a memory key (zeroed, KeySize bytes); false when it cannot be a key of s. */
bool UnpackKey(const TDB_Stream &s, const uint8_t *in, TDB_KeyHead *key)
{
	key->time = (int32_t)GetU32(in);
	key->inInterp = (int8_t)in[4];
	key->outInterp = (int8_t)in[5];
	key->flags = GetU16(in + 6);
	const uint8_t *data = in + sizeof(TDB_KeyHead);
	if (TDBp_IsSpatial(s)) {
		UnpackSpatial(data, TDBp_SpatialOf(key));
		data += kFileSpatialSize;
		// The key's spatial flag is forced to match the stream, so a stored flag can never
		// disagree with the stream's kind.
		key->flags |= TDB_KeySpatial;
	} else {
		key->flags &= (uint16_t)~TDB_KeySpatial;
	}
	UnpackData(s, data, TDBp_DataOf(s, key));
	// A key carrying TDB_NO_TIME is rejected, because that time marks an absent key.
	return key->time != TDB_NO_TIME;
}

/* The file form of a key list: a list of the same shape whose items are file keys. */
ErrCode PackKeyList(const TDB_Stream &s, LIST_Handle *packed)
{
	const LIST_Header &h = **s.keys;
	const int32_t count = h.numItems;
	// The file list copies the memory list's flags (low byte only), block size and minimum block
	// count, but its items are FileKeySize bytes long.
	ErrCode err = LIST_New(h.flags & 0xFF, FileKeySize(s), h.blockSize, h.minBlocks, packed);
	if (!err)
		err = LIST_SetNumItems(count, *packed, nullptr);
	if (!err)
		err = LIST_SetUserLong(*packed, h.userLong);
	// If any setup step fails, the new list is disposed and the out handle is cleared, so the
	// caller never gets a half-built list.
	if (err) {
		LIST_Dispose(*packed, nullptr);
		*packed = nullptr;
		return err;
	}
	// SetNumItems has already made room for count items, so each one is written in place at the
	// same index.
	for (int32_t i = 0; i < count; ++i)
		PackKey(s, TDBp_Key(s, i), reinterpret_cast<uint8_t *>(TDBp_KeyIn(*packed, i)));
	return VT_ErrNone;
}

/* Reads the key list that follows within parent into a new list of memory keys for rec. */
ErrCode ReadKeyList(SLU_File *file, const SLU_Cursor *parent, const TDB_Stream &rec, LIST_Handle *keys)
{
	*keys = nullptr;
	LIST_Handle packed = nullptr;
	// LIST_Read allocates the file-form list. This function owns it from here and always frees it
	// at the end.
	if (ErrCode err = LIST_Read(file, parent, &packed))
		return err;
	const LIST_Header &h = **packed;
	const int32_t count = h.numItems;
	// The item size must equal the file key size for this stream, or items would be read with the
	// wrong layout.
	ErrCode err = h.itemSize == FileKeySize(rec) ? VT_ErrNone : TDBp_ReportFileInfo(TDBp_StrTangentData);
	if (!err)
		err = LIST_New(h.flags & 0xFF, TDBp_KeySize(rec), h.blockSize, h.minBlocks, keys);
	if (!err)
		err = LIST_SetUserLong(*keys, h.userLong);
	if (!err)
		err = LIST_SetNumItems(count, *keys, nullptr);
	// Times must rise strictly. For example, times 0, 10, 10 fail at i = 2. The loop stops at the
	// first error.
	for (int32_t i = 0; !err && i < count; ++i) {
		TDB_KeyHead *key = TDBp_KeyIn(*keys, i);
		const bool sound = UnpackKey(rec, reinterpret_cast<const uint8_t *>(TDBp_KeyIn(packed, i)), key) &&
		                   (i == 0 || TDBp_KeyIn(*keys, i - 1)->time < key->time);
		if (!sound)
			err = TDBp_ReportFileInfo(TDBp_StrTangentData);
	}
	LIST_Dispose(packed, nullptr);
	if (err) {
		LIST_Dispose(*keys, nullptr);
		*keys = nullptr;
	}
	return err;
}

/* Header fields that make a sound stream. */
bool SoundHeader(const TDBp_FileHeader &h, const uint8_t *raw)
{
	// Checks the header: the magic value, at least one dimension, a nonzero time scale, no flags
	// beyond the four known ones, and arc length only on spatial two-dimensional streams.
	const TDB_Stream &r = h.rec;
	const bool spatial = TDBp_IsSpatial(r);
	if (r.magic != TDB_STREAM_MAGIC || r.dimensions < 1 || r.timeScale == 0)
		return false;
	if (r.flags & ~(TDB_StreamConstant | TDB_StreamSpatial | TDB_StreamNonDecreasing | TDB_StreamArcLength))
		return false;
	if ((r.flags & TDB_StreamArcLength) && !(spatial && r.dimensions == 2))
		return false;
	// A non-custom value type must lie within the known types, and its scalar size must be the one
	// that type implies.
	if (r.desc.customSize == 0 &&
	    (r.desc.valueType >= TDB_TypeCount || r.desc.scalarSize != TDBp_ScalarSize(r.desc.valueType)))
		return false;
	// Bytes 68 and 120 are the key-list and expression presence bytes and must be 0 or 1. A
	// constant stream must not claim a key list, and a keyed stream must have one.
	if (raw[68] > 1 || raw[120] > 1 || h.hasList == TDBp_IsConstant(r))
		return false;
	// The block size must fit in 32 bits, because AssembleStream allocates it as a uint32_t.
	return !(r.accuracySq < 0) && (int64_t)TDBp_BlockSize(r) < INT32_MAX;
}

} // namespace

/* ---- the header ------------------------------------------------------------------------------------ */

void TDBp_PackHeader(TDB_StreamHandle stream, uint8_t out[TDB_FILE_HEADER_SIZE])
{
	TDB_Stream &s = TDBp_Rec(stream);
	// Bytes that are never written, such as 61–67 and 69–71, along with the built-in and
	// expression areas when they do not apply, stay zero.
	std::memset(out, 0, TDB_FILE_HEADER_SIZE);
	PutU16(out, s.magic);
	PutU16(out + 2, (uint16_t)s.dimensions);
	PutU16(out + 4, s.flags);
	PutU16(out + 6, (uint16_t)s.spInterp);
	PutU16(out + 8, s.spIMask);
	PutU16(out + 10, s.iMask);
	PutU32(out + 12, s.timeScale);
	PutDouble(out + 16, s.accuracySq);
	for (int i = 0; i < 4; ++i)
		PutDouble(out + 24 + 8 * i, s.multipliers[i]);
	PutU16(out + 56, s.desc.customSize);
	PutU16(out + 58, s.desc.scalarSize);
	out[60] = s.desc.valueType;
	out[68] = s.keys != nullptr ? 1 : 0;
	/* The built-in key is the value of a constant stream; a keyed stream's is only a cache. */
	PutU32(out + 72, (uint32_t)TDB_NO_TIME);
	if (TDBp_IsConstant(s)) {
		TDB_KeyHead *builtIn = TDBp_BuiltIn(s);
		PutU32(out + 72, (uint32_t)builtIn->time);
		out[76] = (uint8_t)builtIn->inInterp;
		out[77] = (uint8_t)builtIn->outInterp;
		PutU16(out + 78, builtIn->flags);
		// The header's spatial part leaves out segmentLength and the arc table; it holds the flags
		// and four doubles, from byte 80 to byte 115.
		if (TDBp_IsSpatial(s)) {
			const TDB_SpatialBlock &sp = *TDBp_SpatialOf(builtIn);
			PutU32(out + 80, sp.spFlags);
			PutDouble(out + 84, sp.inSpeed);
			PutDouble(out + 92, sp.inInfluence);
			PutDouble(out + 100, sp.outSpeed);
			PutDouble(out + 108, sp.outInfluence);
		}
	}
	if (TDB_ExprInfoHandle info = s.exprInfo) {
		// A stored error message is written as the TDB_ExprDisabled flag, so the stream read back
		// starts disabled.
		PutU32(out + 116, (**info).flags | ((**info).errorMessage ? (uint32_t)TDB_ExprDisabled : 0u));
		out[120] = 1;
	}
}

ErrCode TDBp_ReadHeader(SLU_File *file, const SLU_Cursor *parent, const TDB_ValueDesc *desc,
                        TDBp_FileHeader *header)
{
	SLU_Cursor atom{};
	int32_t found = 0;
	// Descends with id 0 and asks for a found flag; the atom found must then be the header atom.
	if (ErrCode err = SLU_Descend(file, 0, 0, parent, &atom, &found))
		return err;
	if (!found || atom.id != TDB_ID_HEADER) {
		if (found)
			SLU_Ascend(file, &atom);
		return TDBp_ReportFileInfo(TDBp_StrUnrecognizedId);
	}
	// The header atom must be exactly TDB_FILE_HEADER_SIZE bytes, so every fixed offset below is
	// in bounds.
	if (atom.size != TDB_FILE_HEADER_SIZE) {
		SLU_Ascend(file, &atom);
		return TDBp_ReportFileInfo(TDBp_StrHeaderLength);
	}
	uint8_t raw[TDB_FILE_HEADER_SIZE];
	ErrCode err = SLU_Read(file, &atom, sizeof raw, raw);
	// The ascend always runs. A read error takes precedence over an ascend error.
	if (ErrCode ascend = SLU_Ascend(file, &atom); !err)
		err = ascend;
	if (err)
		return err;
	TDBp_FileHeader &h = *header;
	// Resetting the header leaves the fields that are not stored (keys, exprInfo, evaluator) zero
	// or null.
	h = TDBp_FileHeader{};
	TDB_Stream &r = h.rec;
	r.magic = GetU16(raw);
	r.dimensions = (int16_t)GetU16(raw + 2);
	r.flags = GetU16(raw + 4);
	r.spInterp = (int16_t)GetU16(raw + 6);
	r.spIMask = GetU16(raw + 8);
	r.iMask = GetU16(raw + 10);
	r.timeScale = GetU32(raw + 12);
	r.accuracySq = GetDouble(raw + 16);
	for (int i = 0; i < 4; ++i)
		r.multipliers[i] = GetDouble(raw + 24 + 8 * i);
	r.desc.customSize = GetU16(raw + 56);
	r.desc.scalarSize = GetU16(raw + 58);
	r.desc.valueType = raw[60];
	r.tempDirtyFirst = r.tempDirtyLast = TDB_DIRTY_NONE;
	r.spDirtyFirst = r.spDirtyLast = TDB_DIRTY_NONE;
	h.hasList = raw[68] != 0;
	h.builtIn.time = (int32_t)GetU32(raw + 72);
	h.builtIn.inInterp = (int8_t)raw[76];
	h.builtIn.outInterp = (int8_t)raw[77];
	h.builtIn.flags = GetU16(raw + 78);
	h.builtInSpatial.spFlags = GetU32(raw + 80);
	h.builtInSpatial.inSpeed = GetDouble(raw + 84);
	h.builtInSpatial.inInfluence = GetDouble(raw + 92);
	h.builtInSpatial.outSpeed = GetDouble(raw + 100);
	h.builtInSpatial.outInfluence = GetDouble(raw + 108);
	h.exprFlags = GetU32(raw + 116);
	h.hasExpr = raw[120] != 0;
	if (!SoundHeader(h, raw))
		return TDBp_ReportFileInfo(TDBp_StrHeaderInfo);
	// A caller's description must agree on the custom size and, for non-custom streams, on the
	// value type. The custom functions cannot be stored, so they come from the caller.
	if (desc) {
		if (desc->customSize != r.desc.customSize ||
		    (desc->customSize == 0 && desc->valueType != r.desc.valueType))
			return TDBp_ReportFileInfo(TDBp_StrHeaderInfo);
		r.desc.customFuncs = desc->customFuncs;
	}
	// A keyed stream's built-in key is only a cache, so the stored one is replaced by a blank key
	// that carries only the spatial flag.
	if (!TDBp_IsConstant(r))
		h.builtIn = TDB_KeyHead{TDB_NO_TIME, 0, 0, (uint16_t)(TDBp_IsSpatial(r) ? TDB_KeySpatial : 0)};
	return VT_ErrNone;
}

/* ---- the expression text ------------------------------------------------------------------------ */

ErrCode TDBp_WriteExprText(TDB_StreamHandle stream, SLU_File *file)
{
	TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo;
	if (info == nullptr || (**info).text == nullptr)
		return VT_ErrNone;
	return SLU_WriteHandle(file, TDB_ID_EXPRESSION, (**info).text);
}

ErrCode TDBp_ReadExprText(SLU_File *file, const SLU_Cursor *parent, Handle *text)
{
	*text = nullptr;
	SLU_Cursor atom{};
	if (ErrCode err = SLU_Descend(file, TDB_ID_EXPRESSION, 0, parent, &atom, nullptr))
		return err;
	Handle h = nullptr;
	ErrCode err = VT_ErrNone;
	// An empty expression atom gives a null text and success.
	if (atom.size > 0) {
		h = U_AllocateHandle(VT_LOC(VT_PkgTDB, TDBp_SiteRead), TDBp_Str(TDBp_PhExpression), atom.size, 0);
		err = h ? SLU_Read(file, &atom, atom.size, *h) : VT_ErrOutOfMemory;
	}
	if (ErrCode ascend = SLU_Ascend(file, &atom); !err)
		err = ascend;
	if (err) {
		if (h)
			U_FreeHandle(h);
		return err;
	}
	*text = h;
	return VT_ErrNone;
}

/* ---- assembling a stream read back --------------------------------------------------------------- */

ErrCode TDBp_AssembleStream(const TDBp_FileHeader &header, const void *builtInData, LIST_Handle keys,
                            Handle text, TDB_StreamHandle *stream)
{
	*stream = nullptr;
	TDB_ExprInfoHandle info = nullptr;
	// The stream block is allocated cleared, so a built-in key with no data passed in ends up as
	// zeros.
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgTDB, TDBp_SiteRead), TDBp_Str(TDBp_StrAllocStream),
	                                 (uint32_t)TDBp_BlockSize(header.rec), 0);
	if (h && text) {
		info = reinterpret_cast<TDB_ExprInfoHandle>(U_AllocateHandleClear(
			VT_LOC(VT_PkgTDB, TDBp_SiteExprAlloc), TDBp_Str(TDBp_StrAllocExprInfo), (uint32_t)sizeof(TDB_ExprInfo), 0));
	}
	// On failure this function frees the text and the key list it was given. Callers therefore
	// never free them after calling it, whatever the outcome.
	if (h == nullptr || (text && info == nullptr)) {
		if (h)
			U_FreeHandle(h);
		if (text)
			U_FreeHandle(text);
		TDBp_DisposeKeyList(header.rec, keys);
		return VT_ErrOutOfMemory;
	}
	if (info) {
		(**info).text = text;
		(**info).flags = header.exprFlags;
		(**info).valueTime = T_Time{TDB_NO_TIME, 0};
	}
	TDB_Stream &s = *reinterpret_cast<TDB_Stream *>(*h);
	s = header.rec;
	s.keys = keys;
	s.exprInfo = info;
	// The evaluator is chosen only after the record has been copied, because it depends on the
	// stream's settings.
	s.evaluator = TDBp_EvaluatorFor(s);
	TDB_KeyHead *builtIn = TDBp_BuiltIn(s);
	*builtIn = header.builtIn;
	if (TDBp_IsSpatial(s)) {
		TDB_SpatialBlock *sp = TDBp_SpatialOf(builtIn);
		*sp = header.builtInSpatial;
		sp->arcTable = nullptr;
	}
	if (builtInData)
		std::memcpy(TDBp_DataOf(s, builtIn), builtInData, (size_t)TDBp_DataSize(s));
	*stream = reinterpret_cast<TDB_StreamHandle>(h);
	/* Arc tables are never stored: they are rebuilt at the next evaluation. */
	if (s.flags & TDB_StreamArcLength)
		TDBp_MarkAllDirty(*stream, TDBp_DirtySpatial);
	return VT_ErrNone;
}

/* ---- the stream chunk --------------------------------------------------------------------------- */

ErrCode TDB_WriteStream(TDB_StreamHandle stream, SLU_File *file)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteWrite, TDBp_PhWrite))
		return err;
	if (file == nullptr)
		return TDBp_BadParam(TDBp_SiteWrite);
	uint8_t header[TDB_FILE_HEADER_SIZE];
	// The header and the keys are packed before the chunk opens, so a packing failure writes
	// nothing to the file.
	TDBp_PackHeader(stream, header);
	LIST_Handle packed = nullptr;
	std::vector<uint8_t> constant;
	const TDB_Stream &s = TDBp_Rec(stream);
	if (s.keys) {
		if (ErrCode err = PackKeyList(s, &packed))
			return err;
	} else {
		constant.resize((size_t)TDBp_DataSize(s));
		PackData(s, TDBp_DataOf(s, TDBp_BuiltIn(TDBp_Rec(stream))), constant.data());
	}
	SLU_Cursor cursor{};
	ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, TDB_ID_STREAM, &cursor);
	if (!err)
		err = SLU_WriteAtom(file, TDB_ID_HEADER, sizeof header, header);
	// Exactly one of the constant atom and the key list is written, depending on whether the
	// stream has keys.
	if (!err && !packed)
		err = SLU_WriteAtom(file, TDB_ID_CONSTANT, (int64_t)constant.size(), constant.data());
	if (!err && packed)
		err = LIST_Write(packed, file);
	if (!err)
		err = TDBp_WriteExprText(stream, file);
	if (!err)
		err = SLU_EndChunkWrite(file, &cursor);
	// The packed copy is released whatever the outcome.
	LIST_Dispose(packed, nullptr);
	return err;
}

ErrCode TDB_ReadStream(SLU_File *file, const SLU_Cursor *parent, TDB_StreamHandle *stream)
{
	return TDB_ReadStreamPlus(file, parent, nullptr, stream);
}

ErrCode TDB_ReadStreamPlus(SLU_File *file, const SLU_Cursor *parent, const TDB_ValueDesc *desc,
                           TDB_StreamHandle *stream)
{
	// The string table must be initialised before anything is read, because error reports depend
	// on it.
	if (TDBp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgTDB);
	if (stream)
		*stream = nullptr;
	if (file == nullptr || stream == nullptr)
		return TDBp_BadParam(TDBp_SiteRead);
	SLU_Cursor tdbs{};
	if (ErrCode err = SLU_Descend(file, SLU_ID_LIST, TDB_ID_STREAM, parent, &tdbs, nullptr))
		return err;
	TDBp_FileHeader header;
	if (ErrCode err = TDBp_ReadHeader(file, &tdbs, desc, &header))
		return err;
	const TDB_Stream &rec = header.rec;
	std::vector<char> constant;
	LIST_Handle keys = nullptr;
	Handle text = nullptr;
	ErrCode err = VT_ErrNone;
	if (TDBp_IsConstant(rec)) {
		SLU_Cursor cdat{};
		err = SLU_Descend(file, TDB_ID_CONSTANT, 0, &tdbs, &cdat, nullptr);
		// The constant atom must be exactly the stream's data size; otherwise it is reported as
		// bad data.
		if (!err && cdat.size != (uint32_t)TDBp_DataSize(rec))
			err = TDBp_ReportFileInfo(TDBp_StrTangentData);
		std::vector<uint8_t> raw(err ? 0 : cdat.size);
		if (!err)
			err = SLU_Read(file, &cdat, cdat.size, raw.data());
		// Ascends only if the descend left the cursor open; a read error still takes precedence.
		if (cdat.mark == SLU_CURSOR_OPEN) {
			if (ErrCode ascend = SLU_Ascend(file, &cdat); !err)
				err = ascend;
		}
		if (!err) {
			constant.resize(raw.size());
			UnpackData(rec, raw.data(), constant.data());
		}
	} else {
		err = ReadKeyList(file, &tdbs, rec, &keys);
	}
	if (!err && header.hasExpr)
		err = TDBp_ReadExprText(file, &tdbs, &text);
	if (!err)
		err = SLU_Ascend(file, &tdbs);
	// Keys and text are freed here only on error. Once passed on, TDBp_AssembleStream owns them.
	if (err) {
		TDBp_DisposeKeyList(rec, keys);
		if (text)
			U_FreeHandle(text);
		return err;
	}
	// An empty constant buffer (a keyed stream) passes null, which leaves the built-in data
	// zeroed.
	return TDBp_AssembleStream(header, constant.empty() ? nullptr : constant.data(), keys, text, stream);
}

/* ---- stream identifiers ---------------------------------------------------------------------------- */

ErrCode TDB_WriteStreamID(SLU_File *file, const TDB_StreamID *id)
{
	if (file == nullptr || id == nullptr)
		return TDBp_BadParam(TDBp_SiteStreamId);
	uint8_t raw[8];
	// Stored as 8 bytes: the kind, then the type, both big-endian.
	PutU32(raw, id->kind);
	PutU32(raw + 4, (uint32_t)id->type);
	return SLU_WriteAtom(file, TDB_ID_STREAM_ID, sizeof raw, raw);
}

ErrCode TDB_ReadStreamID(SLU_File *file, const SLU_Cursor *parent, TDB_StreamID *id)
{
	if (id)
		*id = TDB_StreamID{};
	if (file == nullptr || id == nullptr)
		return TDBp_BadParam(TDBp_SiteStreamId);
	SLU_Cursor atom{};
	if (ErrCode err = SLU_Descend(file, TDB_ID_STREAM_ID, 0, parent, &atom, nullptr))
		return err;
	uint8_t raw[8];
	// The atom must be exactly 8 bytes; any other size is reported as a header-length error.
	ErrCode err = atom.size == sizeof raw ? SLU_Read(file, &atom, sizeof raw, raw)
	                                      : TDBp_ReportFileInfo(TDBp_StrHeaderLength);
	if (ErrCode ascend = SLU_Ascend(file, &atom); !err)
		err = ascend;
	if (err)
		return err;
	*id = TDB_StreamID{GetU32(raw), (int32_t)GetU32(raw + 4)};
	return VT_ErrNone;
}
