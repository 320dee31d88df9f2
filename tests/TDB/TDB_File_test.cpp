/*
 * Checks that time streams written to chunk files read back unchanged, pins down the 'tdb4' header
 * and key layouts byte by byte, and checks that damaged or cut files are refused with the expected
 * code and report. The fixture writes each stream to a fresh file (Written) or opens given bytes
 * (ReadBack), and disposes any file still open first, so a test can write and read in turn.
 * Big-endian helpers build bytes by hand (PutU16, PutDouble, ConstantHeader) and decode them
 * (U32At, DoubleAt, ChunkData). Custom streams go through a marker key type with its own atom
 * writer and reader.
 */
#include "TDB_TestSupport.h"

#include "../SLU/SLU_TestFixture.h"

#include <bit>
#include <cstring>
#include <functional>

#include "EMUL.h"

namespace {

using slu_test::Bytes;
using slu_test::Chunk;
using slu_test::List;
using tdb_test::Key;
using tdb_test::kAllInterps;
using tdb_test::StreamHolder;
using ::testing::ElementsAre;

// Appends v high byte first, so 0x1234 becomes 0x12 then 0x34.
void PutU16(Bytes &out, uint16_t v)
{
	out.push_back((uint8_t)(v >> 8));
	out.push_back((uint8_t)v);
}

void PutDouble(Bytes &out, double d)
{
	// bit_cast keeps the IEEE bits unchanged, and the high 32-bit half goes out first, so the
	// eight bytes are fully big-endian.
	const uint64_t v = std::bit_cast<uint64_t>(d);
	slu_test::PutU32(out, (uint32_t)(v >> 32));
	slu_test::PutU32(out, (uint32_t)v);
}

uint32_t U32At(const Bytes &b, size_t at)
{
	// Reads four bytes at at, most significant first; there is no bounds check, so at + 4 must not
	// exceed the size.
	return ((uint32_t)b[at] << 24) | ((uint32_t)b[at + 1] << 16) | ((uint32_t)b[at + 2] << 8) | b[at + 3];
}

double DoubleAt(const Bytes &b, size_t at)
{
	// The inverse of PutDouble: the high word comes from at and the low word from at + 4.
	return std::bit_cast<double>(((uint64_t)U32At(b, at) << 32) | U32At(b, at + 4));
}

/* The data of the first chunk with the given id in bytes. */
Bytes ChunkData(const Bytes &bytes, const char (&id)[5])
{
	// The first offset whose four bytes equal id wins, whether or not a chunk starts there; the
	// scan stops once fewer than 8 bytes remain for id and size.
	for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
		if (std::equal(id, id + 4, bytes.begin() + (ptrdiff_t)at)) {
			// The big-endian size follows the id, and the data starts 8 bytes after the id.
			const uint32_t size = U32At(bytes, at + 4);
			return Bytes(bytes.begin() + (ptrdiff_t)at + 8, bytes.begin() + (ptrdiff_t)(at + 8 + size));
		}
	}
	// With no match, ADD_FAILURE records a non-fatal failure and an empty result comes back, so
	// the caller's size checks fail as well.
	ADD_FAILURE() << "no chunk " << id;
	return {};
}

Handle TextHandle(const char *text)
{
	// The handle is exactly strlen bytes long and carries no terminating NUL.
	Handle h = NewHandle((Size)std::strlen(text));
	std::memcpy(*h, text, std::strlen(text));
	return h;
}

// Each write or read replaces the fixture's open file; state is the fixture's file state shared by
// the TDB read and write calls.
class StreamFileTest : public slu_test::ChunkFileTest {
protected:
	/* Reports are the stream package's unless said otherwise. */
	void ExpectReport(const std::string &text, int32_t pkg = VT_PkgTDB)
	{
		// Forwards with the TDB package as the default reporter; missing-data reports have to name
		// the SLU package explicitly.
		slu_test::ChunkFileTest::ExpectReport(text, pkg);
	}
	void CloseFile()
	{
		// Nulling spec_ lets Written and ReadBack see that no file is open any more.
		FILE_Dispose(spec_);
		spec_ = nullptr;
	}
	TDB_StreamHandle NewStream(int32_t dimensions, bool constant = false, bool spatial = false,
	                           const TDB_ValueDesc *desc = nullptr)
	{
		TDB_StreamHandle stream = nullptr;
		// Uses the shared test time scale and passes kAllInterps for both masks; if creation
		// fails, the check fails and null is returned.
		EXPECT_EQ(TDB_NewStream(dimensions, tdb_test::kScale, constant, spatial, kAllInterps, kAllInterps, desc,
		                        &stream),
		          0);
		return stream;
	}
	TDB_StreamHandle NewKeyed(int32_t dimensions, const std::vector<Key> &keys, bool spatial = false)
	{
		TDB_StreamHandle stream = NewStream(dimensions, false, spatial);
		// Each key goes in at k.time in the stream's own scale (null time) without replace, so a
		// duplicate time fails the check.
		for (const Key &k : keys)
			EXPECT_EQ(TDB_InsertKeyF(stream, nullptr, k.time, 0, k.values.data(), k.in, k.out), 0);
		return stream;
	}
	/* Writes the stream to a new file and answers its bytes. */
	Bytes Written(TDB_StreamHandle stream, const std::string &name = "stream.chunks")
	{
		// Disposes any earlier file, so every call writes into a new file called name and answers
		// only this stream's bytes.
		if (spec_)
			CloseFile();
		OpenNew(name);
		EXPECT_EQ(TDB_WriteStream(stream, &state), 0);
		return FileBytes();
	}
	/* Reads a stream from bytes; the code answered, the stream in *out (null on failure). */
	ErrCode ReadBack(const Bytes &bytes, TDB_StreamHandle *out, const TDB_ValueDesc *desc = nullptr)
	{
		if (spec_)
			CloseFile();
		OpenBytes(bytes);
		// desc is passed through to the reader; the code it answers is returned unchanged for the
		// test to compare.
		return TDB_ReadStreamPlus(&state, nullptr, desc, out);
	}
	/* The 'tdbs' chunk around a header and the chunks after it. */
	static Bytes StreamChunk(const Bytes &header, const std::vector<Bytes> &after = {})
	{
		// 'tdb4' is always the first child; the "other first chunk" case shows that the reader
		// requires this order.
		std::vector<Bytes> children{Chunk("tdb4", header)};
		children.insert(children.end(), after.begin(), after.end());
		return List("tdbs", children);
	}
	/* A 'tdb4' of a constant stream of doubles of one dimension. */
	static Bytes ConstantHeader()
	{
		// Layout, by offset: 0 magic, 2 dimensions, 4 flags, 6 spatial interpolation, 8 and 10 two
		// fields of 7, 12 time scale, 16 a double, 24 to 55 four doubles, 56 custom size, 58
		// scalar size, 60 value type, 68 key-list field, 72 built-in key time, 76 and 77 its in
		// and out interpolations.
		Bytes h;
		PutU16(h, 0xDB99);
		PutU16(h, 1);
		PutU16(h, TDB_StreamConstant);
		// The value 3 at offset 6 reads back as the stream's spInterp.
		PutU16(h, 3);
		PutU16(h, 7);
		PutU16(h, 7);
		// A time scale of zero at offset 12 is refused, as the damaged-chunk cases show.
		slu_test::PutU32(h, 100);
		PutDouble(h, 0);
		// These four doubles sit at 24 to 55, the place where the spatial test finds the stream's
		// multipliers.
		for (int i = 0; i < 4; ++i)
			PutDouble(h, 1);
		// The custom size is 0 and the scalar size is 8; a scalar size of 4 is refused for this
		// value type.
		PutU16(h, 0);
		PutU16(h, 8);
		h.insert(h.end(), {9, 0, 0, 0, 0, 0, 0, 0});  /* type, zeros, custom functions */
		h.insert(h.end(), {0, 0, 0, 0});              /* no key list */
		slu_test::PutU32(h, 0);                         /* built-in key time */
		// The first two bytes are the built-in key's in and out interpolations.
		h.insert(h.end(), {1, 1, 0, 0});
		// Zero-pads to the 124 bytes the reader requires; four bytes fewer are refused as a bad
		// header length.
		h.resize(124, 0);
		return h;
	}
	std::vector<int32_t> KeyTimes(TDB_StreamHandle stream)
	{
		// Answers each key's time value in the stream's own scale, in index order; an empty stream
		// gives an empty vector.
		int32_t count = 0;
		EXPECT_EQ(TDB_GetNumKeys(stream, &count), 0);
		std::vector<int32_t> times;
		for (int32_t i = 0; i < count; ++i) {
			T_Time t{};
			EXPECT_EQ(TDB_IndexToTime(stream, i, &t), 0);
			times.push_back(t.value);
		}
		return times;
	}
	static Bytes Doubles(std::initializer_list<double> values)
	{
		// Eight big-endian bytes per value, in the given order.
		Bytes out;
		for (double v : values)
			PutDouble(out, v);
		return out;
	}
};

TEST_F(StreamFileTest, TheHeaderOfAConstantSpatialStreamByteForByte)
{
	// The stream is constant and spatial with two dimensions, so the written flags have both bits
	// set.
	StreamHolder stream(NewStream(2, true, true));
	const double value[2] = {3.5, -1};
	// A constant stream takes this as its built-in key; in 2 and out 3 come back at header offsets
	// 76 and 77.
	ASSERT_EQ(TDB_InsertKeyF(stream, nullptr, 0, 0, value, 2, 3), 0);
	// Mask 0x3 with value 0x1 sets the built-in key's spatial flags, which show up as 1 at header
	// offset 80.
	ASSERT_EQ(TDB_SetKeySpFlags(stream, 0, 0x3, 0x1), 0);
	const double multipliers[4] = {2, 1, 1, 0.5};
	// The four multipliers fill offsets 24 to 55; the first (2) and the last (0.5) are checked.
	ASSERT_EQ(TDB_SetStreamMultiplier(stream, multipliers, nullptr), 0);
	Handle text = TextHandle("wiggle(1,2)");
	ASSERT_EQ(TDB_SetStreamExpression(stream, text, nullptr), 0);
	// Storing an error message is what makes the word at offset 116 read 1.
	ASSERT_EQ(TDB_SetStreamExprErrorMessage(stream, TextHandle("bad")), 0);

	const Bytes bytes = Written(stream);
	const Bytes header = ChunkData(bytes, "tdb4");
	ASSERT_EQ(header.size(), 124u);
	EXPECT_EQ(U32At(header, 0), 0xDB990002u);  /* magic, dimensions */
	// The writer adds TDB_StreamNonDecreasing to the two requested flags.
	const uint32_t flags = TDB_StreamConstant | TDB_StreamSpatial | TDB_StreamNonDecreasing;
	EXPECT_EQ(U32At(header, 4), (flags << 16) | 3u);
	EXPECT_EQ(U32At(header, 8), 0x00070007u);
	EXPECT_EQ(U32At(header, 12), 100u);
	EXPECT_DOUBLE_EQ(DoubleAt(header, 16), 0.0001);
	EXPECT_EQ(DoubleAt(header, 24), 2);
	EXPECT_EQ(DoubleAt(header, 48), 0.5);
	EXPECT_EQ(U32At(header, 56), 0x00000008u);  /* custom size, scalar size */
	EXPECT_EQ(header[60], TDB_TypeDouble);
	EXPECT_EQ(U32At(header, 64), 0u);
	EXPECT_EQ(header[68], 0);
	EXPECT_EQ(U32At(header, 72), 0u);
	EXPECT_EQ(header[76], 2);
	EXPECT_EQ(header[77], 3);
	EXPECT_EQ(U32At(header, 80), 1u);
	// Offset 92 is not a multiple of 8, so the double has to be read bytewise.
	EXPECT_DOUBLE_EQ(DoubleAt(header, 92), TDB_AUTO_INFLUENCE);  /* in influence, unaligned */
	EXPECT_EQ(U32At(header, 116), 1u);  /* disabled: an error message is stored */
	EXPECT_EQ(header[120], 1);
	const Bytes constant = ChunkData(bytes, "cdat");
	// For this stream 'cdat' is 48 bytes; its first two doubles are the built-in key's two values.
	ASSERT_EQ(constant.size(), 48u);
	EXPECT_EQ(DoubleAt(constant, 0), 3.5);
	EXPECT_EQ(DoubleAt(constant, 8), -1);
	// The expression text goes into its own 'expr' chunk rather than into the header.
	EXPECT_EQ(ChunkData(bytes, "expr"), slu_test::Text("wiggle(1,2)"));
}

TEST_F(StreamFileTest, StreamsReadBackAsTheyWereWritten)
{
	// The S16 description makes the "short values" case store int16 keys.
	TDB_ValueDesc shorts{};
	ASSERT_EQ(TDB_MakeValueDesc(TDB_TypeS16, &shorts), 0);
	struct Case {
		const char *what;
		std::function<TDB_StreamHandle()> make;
	};
	// The cases cover keyed, spatial, constant without a value, empty, expression and non-double
	// streams, so every header branch gets a round trip.
	const Case cases[] = {
		{"keyed", [&] { return NewKeyed(2, {{0, {1, 2}, 2, 2}, {100, {3, 4}, 1, 3}, {250, {-5, 6}}}); }},
		{"spatial", [&] { return NewKeyed(3, {{0, {0, 0, 0}}, {100, {3, 4, 0}}, {200, {3, 4, 12}}}, true); }},
		{"constant without value", [&] { return NewStream(4, true); }},
		{"empty keyed", [&] { return NewStream(1); }},
		{"with expression",
		 [&] {
			 TDB_StreamHandle s = NewKeyed(1, {{10, {1}}});
			 TDB_SetStreamExpression(s, TextHandle("value + 1"), nullptr);
			 // Mask 0xF0 with value 0x30 sets expression flags, and the round trip compares them
			 // exactly.
			 TDB_SetStreamExprFlags(s, 0xF0, 0x30);
			 return s;
		 }},
		{"short values",
		 [&] {
			 TDB_StreamHandle s = NewStream(1, false, false, &shorts);
			 const int16_t v = -3;
			 // The non-F insert takes the value in the description's representation, here one
			 // int16.
			 TDB_InsertKey(s, nullptr, 5, 0, &v, 1, 1);
			 return s;
		 }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StreamHolder stream(c.make());
		ASSERT_NE(stream.get(), nullptr);
		// Making the stream must leave no report, or a later ExpectNoReport would blame the file
		// code.
		ExpectNoReport();
		const Bytes first = Written(stream, "first.chunks");
		StreamHolder back;
		ASSERT_EQ(ReadBack(first, back.out()), 0);
		ExpectNoReport();
		const TDB_Stream &a = stream.rec();
		const TDB_Stream &b = back.rec();
		EXPECT_EQ(b.dimensions, a.dimensions);
		EXPECT_EQ(b.flags, a.flags);
		EXPECT_EQ(b.desc.valueType, a.desc.valueType);
		EXPECT_EQ(b.timeScale, a.timeScale);
		int32_t countA = 0, countB = 0;
		ASSERT_EQ(TDB_GetNumKeys(stream, &countA), 0);
		ASSERT_EQ(TDB_GetNumKeys(back, &countB), 0);
		ASSERT_EQ(countB, countA);
		// Keys are compared as raw list items of itemSize bytes after the LIST_Header; a stream
		// without a key list skips the loop.
		const size_t keySize = (size_t)(a.keys ? (**a.keys).itemSize : 0);
		for (int32_t i = 0; a.keys && i < countA; ++i) {
			const char *ka = reinterpret_cast<char *>(*a.keys) + sizeof(LIST_Header) + i * keySize;
			const char *kb = reinterpret_cast<char *>(*b.keys) + sizeof(LIST_Header) + i * keySize;
			EXPECT_EQ(std::memcmp(ka, kb, keySize), 0) << "key " << i;
		}
		if (a.exprInfo) {
			ASSERT_NE(b.exprInfo, nullptr);
			EXPECT_EQ((**b.exprInfo).flags, (**a.exprInfo).flags);
			Handle ta = (**a.exprInfo).text, tb = (**b.exprInfo).text;
			ASSERT_EQ(GetHandleSize(tb), GetHandleSize(ta));
			EXPECT_EQ(std::memcmp(*ta, *tb, (size_t)GetHandleSize(ta)), 0);
		}
		// Writing the read-back stream again must give identical bytes, which catches any field
		// the checks above do not name.
		EXPECT_EQ(Written(back, "second.chunks"), first);
	}
}

TEST_F(StreamFileTest, KeysAreWrittenFieldByFieldBigEndian)
{
	StreamHolder stream(NewKeyed(1, {{-20, {1.5}, 2, 3}}));
	// A non-spatial key of one dimension takes 48 bytes in 'ldat'.
	const Bytes data = ChunkData(Written(stream), "ldat");
	ASSERT_EQ(data.size(), 48u);
	// The negative time is written as its 32-bit two's complement, big-endian.
	EXPECT_EQ(U32At(data, 0), (uint32_t)-20);
	EXPECT_EQ(data[4], 2);
	EXPECT_EQ(data[5], 3);
	// The 16-bit key flags sit at offset 6; a new key carries TDB_KeyModifiable.
	EXPECT_EQ(((data[6] << 8) | data[7]) & TDB_KeyModifiable, TDB_KeyModifiable);
	EXPECT_EQ(DoubleAt(data, 8), 1.5);
	// A lone key gets the automatic influence, stored at offset 24.
	EXPECT_DOUBLE_EQ(DoubleAt(data, 24), TDB_AUTO_INFLUENCE);

	StreamHolder path(NewKeyed(2, {{0, {1, 2}}, {100, {4, 6}}}, true));
	const Bytes keys = ChunkData(Written(path), "ldat");
	// Each spatial key of two dimensions is an 8-byte head and two 48-byte blocks: 104 bytes,
	// times two keys.
	ASSERT_EQ(keys.size(), 2 * (8 + 48 + 48u));
	// Offset 12 is the in-memory arc table field, which the file always stores as zero.
	EXPECT_EQ(U32At(keys, 12), 0u);                   /* no arc table in a file */
	// The first segment runs from (1,2) to (4,6): hypot(3, 4) = 5.
	EXPECT_DOUBLE_EQ(DoubleAt(keys, 16), 5);          /* segment length */
	EXPECT_EQ(DoubleAt(keys, 56), 1);                 /* the first value */
}

TEST_F(StreamFileTest, AConstantStreamMadeByHandReadsBack)
{
	StreamHolder stream;
	// The 'cdat' chunk holds five doubles for the one dimension; the first is the value.
	ASSERT_EQ(ReadBack(StreamChunk(ConstantHeader(), {Chunk("cdat", Doubles({2.25, 0, 0, 0, 0}))}), stream.out()), 0);
	double value = 0;
	// Index 0 of a constant stream answers its built-in key.
	ASSERT_EQ(TDB_GetKeyF(stream, 0, &value, nullptr, nullptr), 0);
	EXPECT_EQ(value, 2.25);
	EXPECT_EQ(stream.rec().spInterp, 3);
}

TEST_F(StreamFileTest, DamagedStreamChunksAreRefused)
{
	const Bytes good = ConstantHeader();
	const Bytes data = Chunk("cdat", Doubles({1, 0, 0, 0, 0}));
	// Copies the good header and overwrites bytes at at, so each case breaks exactly one field.
	auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
		Bytes h = good;
		std::copy(bytes.begin(), bytes.end(), h.begin() + (ptrdiff_t)at);
		return h;
	};
	struct Case {
		const char *what;
		Bytes file;
		ErrCode code;
		const char *text;
	};
	// Header faults are reported by the TDB package with a reason in parentheses; a missing 'cdat'
	// or 'expr' chunk, or a 'tdb4' without the 'tdbs' list around it, yields SLU_ErrMissingData
	// reported by SLU; a one-double 'cdat' fails as "tangent data".
	const Case cases[] = {
		{"short header", List("tdbs", {Chunk("tdb4", Bytes(good.begin(), good.end() - 4)), data}), TDB_ErrFileInfo,
		 "invalid time stream information in file (header length)."},
		{"other first chunk", List("tdbs", {data, Chunk("tdb4", good)}), TDB_ErrFileInfo,
		 "invalid time stream information in file (unrecognized chunk ID)."},
		{"empty stream chunk", List("tdbs", {}), TDB_ErrFileInfo, "(unrecognized chunk ID)."},
		{"magic", StreamChunk(patched(0, {0xDB, 0x66}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"no dimensions", StreamChunk(patched(2, {0, 0}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"zero time scale", StreamChunk(patched(12, {0, 0, 0, 0}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"value type 10", StreamChunk(patched(60, {10}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"scalar size", StreamChunk(patched(58, {0, 4}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"unknown flag", StreamChunk(patched(4, {0, 0x11}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"arc length without space", StreamChunk(patched(4, {0, 0x9}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"constant with list", StreamChunk(patched(68, {1}), {data}), TDB_ErrFileInfo, "(header info)."},
		{"constant data size", StreamChunk(good, {Chunk("cdat", Doubles({1}))}), TDB_ErrFileInfo,
		 "(tangent data)."},
		{"no constant data", StreamChunk(good), SLU_ErrMissingData, "missing data in file."},
		{"expression missing", StreamChunk(patched(120, {1}), {data}), SLU_ErrMissingData, "missing data in file."},
		{"no stream", Chunk("tdb4", good), SLU_ErrMissingData, "missing data in file."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The non-null start value shows that the reader itself writes null into *out on failure.
		TDB_StreamHandle stream = reinterpret_cast<TDB_StreamHandle>(1);
		EXPECT_EQ(ReadBack(c.file, &stream), c.code);
		EXPECT_EQ(stream, nullptr);
		ExpectReport(c.text, c.code == SLU_ErrMissingData ? VT_PkgSLU : VT_PkgTDB);
	}
}

TEST_F(StreamFileTest, DamagedKeyListsAreRefused)
{
	StreamHolder stream(NewKeyed(1, {{0, {1}}, {100, {2}}, {200, {3}}}));
	const Bytes bytes = Written(stream);
	/* Find the key times in 'ldat' and put the second after the third. */
	const Bytes data = ChunkData(bytes, "ldat");
	// Finds where the 'ldat' data starts in the file by matching its first 16 bytes.
	size_t at = 0;
	for (; at + 4 <= bytes.size(); ++at) {
		if (std::equal(data.begin(), data.begin() + 16, bytes.begin() + (ptrdiff_t)at))
			break;
	}
	Bytes disordered = bytes;
	// Keys are 48 bytes apart, so at + 51 is the low byte of key 1's time; 100 becomes 250, which
	// puts it after key 2 at 200 and breaks the time order.
	disordered[at + 48 + 3] = 250;
	TDB_StreamHandle back = nullptr;
	EXPECT_EQ(ReadBack(disordered, &back), TDB_ErrFileInfo);
	ExpectReport("invalid time stream information in file (tangent data).");
	EXPECT_EQ(back, nullptr);
	Bytes noTime = bytes;
	// The first key's time becomes the most negative 32-bit value, which the reader refuses as
	// tangent data.
	std::copy_n(Bytes{0x80, 0, 0, 0}.begin(), 4, noTime.begin() + (ptrdiff_t)at);
	EXPECT_EQ(ReadBack(noTime, &back), TDB_ErrFileInfo);
	ExpectReport("(tangent data).");

	/* A header of two dimensions does not fit keys of one. */
	Bytes wide = bytes;
	const Bytes header = ChunkData(bytes, "tdb4");
	// Finds the header in the file by its first 16 bytes.
	for (at = 0; !std::equal(header.begin(), header.begin() + 16, wide.begin() + (ptrdiff_t)at); ++at) {
	}
	// Byte 3 is the low byte of the dimension count: two dimensions against keys sized for one.
	wide[at + 3] = 2;
	EXPECT_EQ(ReadBack(wide, &back), TDB_ErrFileInfo);
	ExpectReport("(tangent data).");
}

TEST_F(StreamFileTest, AFileCutAnywhereIsRefusedWithoutLeaks)
{
	StreamHolder stream(NewKeyed(2, {{0, {1, 2}}, {100, {3, 4}}}, true));
	ASSERT_EQ(TDB_SetStreamExpression(stream, TextHandle("x"), nullptr), 0);
	const Bytes bytes = Written(stream);
	// Every strict prefix, the empty one included, must fail and leave back null; each failure
	// reports, so the messages are cleared before the next length.
	for (size_t length = 0; length < bytes.size(); ++length) {
		TDB_StreamHandle back = nullptr;
		EXPECT_NE(ReadBack(Bytes(bytes.begin(), bytes.begin() + (ptrdiff_t)length), &back), 0) << length;
		EXPECT_EQ(back, nullptr);
		messages.Clear();
	}
}

TEST_F(StreamFileTest, StreamIdentifiers)
{
	OpenNew();
	const TDB_StreamID id{SLU_FOURCC('N', 'R', 'V', 'L'), 12};
	ASSERT_EQ(TDB_WriteStreamID(&state, &id), 0);
	const Bytes bytes = FileBytes();
	// An identifier is an 8-byte 'tdsi' chunk: the four kind bytes, then the type as a big-endian
	// 32-bit number.
	EXPECT_EQ(bytes, Chunk("tdsi", Bytes{'N', 'R', 'V', 'L', 0, 0, 0, 12}));
	CloseFile();
	OpenBytes(bytes);
	TDB_StreamID back{};
	ASSERT_EQ(TDB_ReadStreamID(&state, nullptr, &back), 0);
	EXPECT_EQ(back.kind, id.kind);
	EXPECT_EQ(back.type, 12);
	CloseFile();
	OpenBytes(Chunk("tdsi", Bytes{1, 2, 3, 4}));
	EXPECT_EQ(TDB_ReadStreamID(&state, nullptr, &back), TDB_ErrFileInfo);
	ExpectReport("invalid time stream information in file (header length).");
	// back.kind held the first read's value, so 0 shows that a failed read clears the identifier.
	EXPECT_EQ(back.kind, 0u);
}

/* ---- custom streams ------------------------------------------------------------------------------- */

struct Marker {
	int32_t number;
	char label[8];
};

// Writes each key as a 12-byte 'mrda' atom: the number big-endian, then the eight label bytes as
// they are.
ErrCode WriteMarker(void *, TDB_StreamHandle, const void *keyData, SLU_File *file)
{
	Marker m;
	std::memcpy(&m, keyData, sizeof m);
	uint8_t raw[12];
	for (int i = 0; i < 4; ++i)
		raw[i] = (uint8_t)((uint32_t)m.number >> (24 - 8 * i));
	std::memcpy(raw + 4, m.label, 8);
	return SLU_WriteAtom(file, SLU_FOURCC('m', 'r', 'd', 'a'), sizeof raw, raw);
}

ErrCode ReadMarker(void *refcon, SLU_File *file, const SLU_Cursor *keyChunk, void *keyData)
{
	// Counts calls through refcon, an int, so the test can see one call per key.
	++*static_cast<int *>(refcon);
	uint8_t raw[12];
	uint32_t size = 0;
	// Reads at most 12 bytes into raw; an error from SLU_ReadAtom is passed up unchanged.
	if (ErrCode err = SLU_ReadAtom(file, SLU_FOURCC('m', 'r', 'd', 'a'), keyChunk, sizeof raw, raw, &size))
		return err;
	Marker m{};
	m.number = (int32_t)(((uint32_t)raw[0] << 24) | ((uint32_t)raw[1] << 16) | ((uint32_t)raw[2] << 8) | raw[3]);
	std::memcpy(m.label, raw + 4, 8);
	std::memcpy(keyData, &m, sizeof m);
	return 0;
}

// An evaluator that returns 0 and changes nothing, here only to be installed through customFuncs.
ErrCode HoldInterp(TDB_StreamHandle, int32_t, int32_t)
{
	return 0;
}

TEST_F(StreamFileTest, CustomStreamsWriteEachKeyInTheOwnersFormat)
{
	TDB_ValueDesc desc{};
	// Marker is a 4-byte int and 8 chars, so each key stores 12 bytes of data.
	desc.customSize = sizeof(Marker);
	desc.customFuncs = HoldInterp;
	StreamHolder stream(NewStream(1, false, false, &desc));
	const Marker a{7, "intro"}, b{-1, "outro"};
	ASSERT_EQ(TDB_InsertKey(stream, nullptr, 0, 0, &a, 3, 3), 0);
	ASSERT_EQ(TDB_InsertKey(stream, nullptr, 300, 0, &b, 3, 3), 0);
	const ResType mrst = SLU_FOURCC('m', 'r', 's', 't'), mrky = SLU_FOURCC('m', 'r', 'k', 'y');
	OpenNew();
	// The reader has to be given the same two chunk ids.
	ASSERT_EQ(TDB_WriteCustomStream(stream, &state, mrst, mrky, WriteMarker, nullptr), 0);
	const Bytes bytes = FileBytes();
	CloseFile();
	OpenBytes(bytes);
	int reads = 0;
	StreamHolder back;
	ASSERT_EQ(TDB_ReadCustomStream(&state, nullptr, mrst, mrky, &desc, ReadMarker, &reads, back.out()), 0);
	// Two keys mean two ReadMarker calls.
	EXPECT_EQ(reads, 2);
	// The evaluator comes from the description passed to the reader, not from the file.
	EXPECT_EQ(back.rec().evaluator, &HoldInterp);
	Marker m{};
	int32_t in = 0;
	ASSERT_EQ(TDB_GetKey(back, 1, &m, &in, nullptr), 0);
	EXPECT_EQ(m.number, -1);
	EXPECT_STREQ(m.label, "outro");
	EXPECT_EQ(in, 3);
	EXPECT_EQ(KeyTimes(back), (std::vector<int32_t>{0, 300}));

	/* Another description is refused, and so is a numeric stream. */
	TDB_ValueDesc other = desc;
	// A custom size that differs from the written one fails the header check before any key is
	// read.
	other.customSize = 8;
	CloseFile();
	OpenBytes(bytes);
	TDB_StreamHandle refused = nullptr;
	EXPECT_EQ(TDB_ReadCustomStream(&state, nullptr, mrst, mrky, &other, ReadMarker, &reads, &refused),
	          TDB_ErrFileInfo);
	ExpectReport("(header info).");
	EXPECT_EQ(refused, nullptr);
	StreamHolder numeric(NewStream(1));
	// A numeric stream is refused with TDB_ErrCustom and the writer callback is not used.
	EXPECT_EQ(TDB_WriteCustomStream(numeric, &state, mrst, mrky, WriteMarker, nullptr), TDB_ErrCustom);
	ExpectReport("custom streams are not allowed for this operation.");
}

} // namespace
