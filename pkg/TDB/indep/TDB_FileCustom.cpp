/*
 * Writes and reads streams of custom values, where the owner serialises each key's data through
 * callbacks. The chunk is a LIST of the caller's listType. It holds the header atom, optional
 * expression text, and then one LIST keyType chunk per key. Each key chunk starts with a 'tdkh'
 * atom holding the time, the interpolation, the flags and, for spatial streams, the spatial block;
 * whatever the write callback emits follows. For a constant stream, a single key chunk, if
 * present, carries the built-in value. Reading rebuilds the key list in order, rejects times that
 * do not rise, and hands everything to TDBp_AssembleStream.
 */
#include "TDB/indep/TDBp.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "STR.h"

namespace {

/* 'tdkh': time, in and out interpolation, flags, then for spatial streams the spatial flags, a zero
 * word and the five doubles of the spatial block; big-endian. */
constexpr uint32_t kKeyHeadSize = 8;
// 56 bytes: the 8-byte key head plus the 48-byte spatial block.
constexpr uint32_t kSpatialHeadSize = 8 + 48;

uint32_t KeyHeadSize(const TDB_Stream &s)
{
	return TDBp_IsSpatial(s) ? kSpatialHeadSize : kKeyHeadSize;
}

void PutU32(uint8_t *at, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		at[i] = (uint8_t)(v >> (24 - 8 * i));
}

uint32_t GetU32(const uint8_t *at)
{
	return ((uint32_t)at[0] << 24) | ((uint32_t)at[1] << 16) | ((uint32_t)at[2] << 8) | at[3];
}

// The high word goes first, which gives the same eight bytes as a big-endian double.
void PutDouble(uint8_t *at, double d)
{
	const uint64_t v = std::bit_cast<uint64_t>(d);
	PutU32(at, (uint32_t)(v >> 32));
	PutU32(at + 4, (uint32_t)v);
}

double GetDouble(const uint8_t *at)
{
	return std::bit_cast<double>(((uint64_t)GetU32(at) << 32) | GetU32(at + 4));
}

// For spatial streams, the spatial flags are at 8, a zero word at 12, and the five doubles at 16
// to 55.
void PackKeyHead(const TDB_Stream &s, TDB_KeyHead *key, uint8_t *out)
{
	PutU32(out, (uint32_t)key->time);
	out[4] = (uint8_t)key->inInterp;
	out[5] = (uint8_t)key->outInterp;
	out[6] = (uint8_t)(key->flags >> 8);
	out[7] = (uint8_t)key->flags;
	if (!TDBp_IsSpatial(s))
		return;
	const TDB_SpatialBlock &sp = *TDBp_SpatialOf(key);
	PutU32(out + 8, sp.spFlags);
	PutU32(out + 12, 0);
	const double values[5] = {sp.segmentLength, sp.inSpeed, sp.inInfluence, sp.outSpeed, sp.outInfluence};
	for (int i = 0; i < 5; ++i)
		PutDouble(out + 16 + 8 * i, values[i]);
}

void UnpackKeyHead(const TDB_Stream &s, const uint8_t *in, TDB_KeyHead *key)
{
	key->time = (int32_t)GetU32(in);
	key->inInterp = (int8_t)in[4];
	key->outInterp = (int8_t)in[5];
	key->flags = (uint16_t)((in[6] << 8) | in[7]);
	// The spatial flag is forced to match the stream's kind, not taken from the file.
	if (!TDBp_IsSpatial(s)) {
		key->flags &= (uint16_t)~TDB_KeySpatial;
		return;
	}
	key->flags |= TDB_KeySpatial;
	TDB_SpatialBlock &sp = *TDBp_SpatialOf(key);
	sp.spFlags = GetU32(in + 8);
	sp.arcTable = nullptr;
	double *values[5] = {&sp.segmentLength, &sp.inSpeed, &sp.inInfluence, &sp.outSpeed, &sp.outInfluence};
	for (int i = 0; i < 5; ++i)
		*values[i] = GetDouble(in + 16 + 8 * i);
}

/* Writes LIST keyType { 'tdkh', the owner's chunks } for one key (a copy, so the owner may
 * allocate). */
ErrCode WriteKey(TDB_StreamHandle stream, std::vector<char> key, SLU_File *file, ResType keyType,
                 TDB_WriteKeyFunc writeKey, void *refcon)
{
	const TDB_Stream &s = TDBp_Rec(stream);
	auto *head = reinterpret_cast<TDB_KeyHead *>(key.data());
	uint8_t raw[kSpatialHeadSize];
	PackKeyHead(s, head, raw);
	// data points into the copy, so it stays valid while the callback runs.
	const char *data = TDBp_DataOf(s, head);
	SLU_Cursor cursor{};
	ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, keyType, &cursor);
	if (!err)
		err = SLU_WriteAtom(file, TDB_ID_CUSTOM_KEY_HEAD, KeyHeadSize(s), raw);
	if (!err)
		err = writeKey(refcon, stream, data, file);
	if (!err)
		err = SLU_EndChunkWrite(file, &cursor);
	return err;
}

std::vector<char> CopyKey(const TDB_Stream &s, TDB_KeyHead *key)
{
	const char *bytes = reinterpret_cast<const char *>(key);
	// The copy spans the full KeySize: the head, any spatial block and the data.
	return std::vector<char>(bytes, bytes + TDBp_KeySize(s));
}

/* Reads one key chunk (the cursor open on it) into key (zeroed, KeySize bytes). */
ErrCode ReadKey(SLU_File *file, SLU_Cursor *chunk, const TDB_Stream &rec, TDB_ReadKeyFunc readKey,
                void *refcon, TDB_KeyHead *key)
{
	SLU_Cursor atom{};
	if (ErrCode err = SLU_Descend(file, TDB_ID_CUSTOM_KEY_HEAD, 0, chunk, &atom, nullptr))
		return err;
	uint8_t raw[kSpatialHeadSize];
	// The head atom must have the size this stream's kind implies.
	ErrCode err = atom.size == KeyHeadSize(rec) ? SLU_Read(file, &atom, atom.size, raw)
	                                            : TDBp_ReportFileInfo(TDBp_StrHeaderLength);
	if (ErrCode ascend = SLU_Ascend(file, &atom); !err)
		err = ascend;
	if (err)
		return err;
	UnpackKeyHead(rec, raw, key);
	// A key without a time cannot be placed, so it is rejected before the callback runs.
	if (key->time == TDB_NO_TIME)
		return TDBp_ReportFileInfo(TDBp_StrHeaderInfo);
	// The callback gets the key's chunk cursor so it can descend into its own atoms.
	return readKey(refcon, file, chunk, TDBp_DataOf(rec, key));
}

} // namespace

ErrCode TDB_WriteCustomStream(TDB_StreamHandle stream, SLU_File *file, ResType listType, ResType keyType,
                              TDB_WriteKeyFunc writeKey, void *refcon)
{
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteCustomFile, TDBp_PhWrite))
		return err;
	if (file == nullptr || writeKey == nullptr || listType == 0 || keyType == 0)
		return TDBp_BadParam(TDBp_SiteCustomFile);
	if (!TDBp_IsCustom(TDBp_Rec(stream)))
		return TDBp_Report(TDBp_SiteCustomFile, TDB_ErrCustom, TDBp_PhWrite);
	uint8_t header[TDB_FILE_HEADER_SIZE];
	TDBp_PackHeader(stream, header);
	SLU_Cursor cursor{};
	ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, listType, &cursor);
	if (!err)
		err = SLU_WriteAtom(file, TDB_ID_HEADER, sizeof header, header);
	if (!err)
		err = TDBp_WriteExprText(stream, file);
	TDB_Stream &s = TDBp_Rec(stream);
	// A constant stream writes its built-in key only if that key has a time. When the key is
	// absent, the reader sets the built-in time to TDB_NO_TIME.
	if (!err && TDBp_IsConstant(s) && TDBp_BuiltIn(s)->time != TDB_NO_TIME)
		err = WriteKey(stream, CopyKey(s, TDBp_BuiltIn(s)), file, keyType, writeKey, refcon);
	// The record and the key count are fetched again on each pass, after the previous callback has
	// run.
	for (int32_t i = 0; !err && i < TDBp_NumKeys(TDBp_Rec(stream)); ++i) {
		const TDB_Stream &k = TDBp_Rec(stream);
		err = WriteKey(stream, CopyKey(k, TDBp_Key(k, i)), file, keyType, writeKey, refcon);
	}
	if (!err)
		err = SLU_EndChunkWrite(file, &cursor);
	return err;
}

ErrCode TDB_ReadCustomStream(SLU_File *file, const SLU_Cursor *parent, ResType listType, ResType keyType,
                             const TDB_ValueDesc *desc, TDB_ReadKeyFunc readKey, void *refcon,
                             TDB_StreamHandle *stream)
{
	if (TDBp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgTDB);
	if (stream)
		*stream = nullptr;
	// A custom description is required, because the reader uses it to check the header and to
	// supply the custom functions.
	if (file == nullptr || stream == nullptr || desc == nullptr || desc->customSize == 0 ||
	    readKey == nullptr || listType == 0 || keyType == 0)
		return TDBp_BadParam(TDBp_SiteCustomFile);
	SLU_Cursor list{};
	if (ErrCode err = SLU_Descend(file, SLU_ID_LIST, listType, parent, &list, nullptr))
		return err;
	TDBp_FileHeader header;
	if (ErrCode err = TDBp_ReadHeader(file, &list, desc, &header))
		return err;
	const TDB_Stream &rec = header.rec;
	Handle text = nullptr;
	LIST_Handle keys = nullptr;
	// One buffer of the stream's key size is reused for every key chunk.
	std::vector<char> key((size_t)TDBp_KeySize(rec));
	std::vector<char> builtIn;
	ErrCode err = header.hasExpr ? TDBp_ReadExprText(file, &list, &text) : VT_ErrNone;
	if (!err && !TDBp_IsConstant(rec))
		err = TDBp_NewKeyList(TDBp_KeySize(rec), &keys);
	while (!err) {
		SLU_Cursor chunk{};
		int32_t found = 0;
		// The loop ends when there are no more keyType chunks or an error occurs.
		if ((err = SLU_Descend(file, SLU_ID_LIST, keyType, &list, &chunk, &found)) || !found)
			break;
		// Zeroing the buffer means that fields absent from the file start at zero.
		std::fill(key.begin(), key.end(), 0);
		auto *head = reinterpret_cast<TDB_KeyHead *>(key.data());
		err = ReadKey(file, &chunk, rec, readKey, refcon, head);
		if (ErrCode ascend = SLU_Ascend(file, &chunk); !err)
			err = ascend;
		if (err)
			break;
		if (TDBp_IsConstant(rec)) {
			// A second key chunk in a constant stream sets an error, which ends the loop.
			if (!builtIn.empty())
				err = TDBp_ReportFileInfo(TDBp_StrHeaderInfo);
			builtIn = key;
			continue;
		}
		const int32_t count = (**keys).numItems;
		// Times must rise strictly; LIST_Insert at -1 appends. For example, times 5 then 5 are
		// rejected.
		if (count > 0 && TDBp_KeyIn(keys, count - 1)->time >= head->time)
			err = TDBp_ReportFileInfo(TDBp_StrTangentData);
		else
			err = LIST_Insert(key.data(), -1, keys);
	}
	if (!err)
		err = SLU_Ascend(file, &list);
	if (err) {
		LIST_Dispose(keys, nullptr);
		if (text)
			U_FreeHandle(text);
		return err;
	}
	/* A constant stream's value comes from its key chunk, not from the header. */
	if (TDBp_IsConstant(rec) && !builtIn.empty()) {
		header.builtIn = *reinterpret_cast<TDB_KeyHead *>(builtIn.data());
		if (TDBp_IsSpatial(rec))
			header.builtInSpatial = *TDBp_SpatialOf(reinterpret_cast<TDB_KeyHead *>(builtIn.data()));
	} else if (TDBp_IsConstant(rec)) {
		// With no key chunk, the constant stream's built-in key is left without a time.
		header.builtIn.time = TDB_NO_TIME;
	}
	const char *data = builtIn.empty() ? nullptr : TDBp_DataOf(rec, reinterpret_cast<TDB_KeyHead *>(builtIn.data()));
	return TDBp_AssembleStream(header, data, keys, text, stream);
}
