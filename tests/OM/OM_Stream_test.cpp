/*
 * Tests for shape streams: key shapes placed at times in a stream, the blended or held shape read
 * at any time, the refused and damaged cases, and the round trip through a chunk file. Each test
 * builds a stream with Fill or OM_NewStream and inserts key shapes. It then reads shapes back
 * through ShapeAt, and key order through Progress, which reads the stream's separate progress time
 * stream. StreamHolder and ShapeHolder dispose of what the library hands out, so each test ends
 * with disposal checked to return 0.
 */
#include "OM_TestSupport.h"

#include "../SLU/SLU_TestFixture.h"

namespace {

using om_test::Corner;
using om_test::ItemsOf;
using om_test::kOne;
using om_test::Points;
using om_test::PointsOf;
using om_test::ShapeHolder;

/* A shape stream disposed of at the end of the scope. */
class StreamHolder {
public:
	StreamHolder() = default;
	// Disposal happens here, so a test that leaves a stream's magic changed must restore it before
	// the scope ends, or the disposal expectation fails.
	~StreamHolder() { Reset(); }
	// Copying is deleted so two holders never dispose of the same handle.
	StreamHolder(const StreamHolder &) = delete;
	StreamHolder &operator=(const StreamHolder &) = delete;
	void Reset()
	{
		if (stream_) {
			EXPECT_EQ(OM_DisposeStream(stream_), 0);
		}
		stream_ = nullptr;
	}
	OM_StreamHandle *out() { return &stream_; }
	operator OM_StreamHandle() const { return stream_; }
	// Dereferences the handle twice, so it must only be called once a stream has been made.
	OM_Stream &rec() const { return **stream_; }

private:
	OM_StreamHandle stream_ = nullptr;
};

/* A square path of the given size at the origin. */
Points Square(int32_t size)
{
	// Each corner repeats its point three times (vertex, out, next in), so this yields 12 list
	// items, all on the corners.
	return ItemsOf({Corner(0, 0), Corner(size, 0), Corner(size, size), Corner(0, size)});
}

class ShapeStreamTest : public slu_test::ChunkFileTest {
protected:
	OM_ShapeHandle NewPath(const Points &items)
	{
		OM_ShapeHandle shape = nullptr;
		EXPECT_EQ(OM_NewShape(OM_ShapeBezier, nullptr, &shape), 0);
		for (const OM_Point &p : items)
			EXPECT_EQ(LIST_Insert(&p, -1, (**shape).vertices), 0);
		EXPECT_EQ(OM_RecalcBounds(shape), 0);
		return shape;
	}
	/* A stream at 1/100 s with the given key shapes at the given times (linear keys). */
	void Fill(StreamHolder &stream, const std::vector<std::pair<int32_t, Points>> &keys)
	{
		// Time scale 100 makes times count hundredths of a second; ASSERT in a void helper only
		// returns from Fill, leaving the test to run on.
		ASSERT_EQ(OM_NewStream(100, stream.out()), 0);
		for (const auto &[time, items] : keys) {
			// The local shape is disposed of after insertion, so any shape read later comes from
			// the stream's own copy.
			ShapeHolder shape(NewPath(items));
			ASSERT_EQ(OM_InsertKeyShape(stream, nullptr, time, shape), 0);
		}
	}
	Points ShapeAt(OM_StreamHandle stream, int32_t time)
	{
		ShapeHolder shape;
		EXPECT_EQ(OM_GetShape(stream, nullptr, time, shape.out()), 0);
		// A failed get leaves the handle null, and this then yields an empty list rather than
		// dereferencing it.
		return shape.get() ? PointsOf(shape) : Points{};
	}
	std::vector<double> Progress(OM_StreamHandle stream)
	{
		int32_t count = 0;
		EXPECT_EQ(TDB_GetNumKeys((**stream).progress, &count), 0);
		std::vector<double> values;
		for (int32_t i = 0; i < count; ++i) {
			double v[5] = {};
			EXPECT_EQ(TDB_GetKeyF((**stream).progress, i, v, nullptr, nullptr), 0);
			// Only the first of the five components is collected; in these tests it equals the
			// key's position in time order.
			values.push_back(v[0]);
		}
		return values;
	}
	void ExpectReport(const std::string &text, int32_t pkg = VT_PkgOM)
	{
		slu_test::ChunkFileTest::ExpectReport(text, pkg);
	}
};

TEST_F(ShapeStreamTest, KeyShapesAreCopiesKeptInTimeOrder)
{
	StreamHolder stream;
	// Inserted out of order; progress 0, 1, 2 shows the keys were sorted to times 0, 100, 200.
	Fill(stream, {{200, Square(2 * kOne)}, {0, Square(kOne)}, {100, Square(3 * kOne)}});
	EXPECT_EQ(Progress(stream), (std::vector<double>{0, 1, 2}));
	EXPECT_EQ(ShapeAt(stream, 0), Square(kOne));
	EXPECT_EQ(ShapeAt(stream, 100), Square(3 * kOne));
	EXPECT_EQ(ShapeAt(stream, 200), Square(2 * kOne));
	/* Before the first key and after the last the shapes hold. */
	EXPECT_EQ(ShapeAt(stream, -50), Square(kOne));
	EXPECT_EQ(ShapeAt(stream, 900), Square(2 * kOne));

	// Removes by key index, not time; with key 0 gone, time 0 falls before the first key (100) and
	// holds its shape.
	ASSERT_EQ(OM_RemoveKeyShape(stream, 0), 0);
	EXPECT_EQ(Progress(stream), (std::vector<double>{0, 1}));
	EXPECT_EQ(ShapeAt(stream, 0), Square(3 * kOne));
	// Only indices 0 and 1 exist after the removal.
	EXPECT_EQ(OM_RemoveKeyShape(stream, 2), VT_ErrOutOfRange);
	ExpectReport("time stream key index", VT_PkgTDB);

	/* Inserting at an occupied time replaces the shape (OM_InsertKeyShape) or is refused. */
	ShapeHolder other(NewPath(Square(5 * kOne)));
	ASSERT_EQ(OM_InsertKeyShape(stream, nullptr, 100, other), 0);
	EXPECT_EQ(ShapeAt(stream, 100), Square(5 * kOne));
	int32_t index = 7;
	// The Plus form reports the clash, and sets the out index to -1 instead of replacing.
	EXPECT_EQ(OM_InsertKeyShapePlus(stream, nullptr, 200, other, 1, 1, 0, &index), TDB_ErrKeyExists);
	ExpectReport("attempt to overwrite an already existing time stream key value.", VT_PkgTDB);
	EXPECT_EQ(index, -1);
	EXPECT_EQ(Progress(stream), (std::vector<double>{0, 1}));
	ShapeHolder key;
	ASSERT_EQ(OM_GetKeyShape(stream, 1, key.out()), 0);
	EXPECT_EQ(PointsOf(key), Square(2 * kOne));
}

TEST_F(ShapeStreamTest, ShapesBetweenKeysBlendVertexByVertex)
{
	StreamHolder stream;
	Fill(stream, {{0, Square(0)}, {100, Square(4 * kOne)}});
	// Linear blend per coordinate: 0 + (4 - 0) * 50/100 = 2 units; at 25 the same gives 1.
	EXPECT_EQ(ShapeAt(stream, 50), Square(2 * kOne));
	EXPECT_EQ(ShapeAt(stream, 25), Square(kOne));
	OM_ShapeInfo info{};
	ASSERT_EQ(OM_GetShapeInfo(stream, nullptr, 75, &info), 0);
	EXPECT_EQ(info.keyCount, 2);
	// Time 75 lies after key 0 and before key 1, so the reported key is the earlier one and it is
	// not a key itself.
	EXPECT_EQ(info.keyIndex, 0);
	EXPECT_EQ(info.isKey, 0);
	EXPECT_EQ(info.type, OM_ShapeBezier);
	EXPECT_EQ(info.vertexCount, 4);
	// Right edge at 75: 0.75 * 4 = 3 units.
	EXPECT_EQ(info.bounds.right, 3 * kOne);

	/* The stream's temporal ease shapes the blend: speeds 0 with influences 1/3 ease in and out. */
	TDB_StreamHandle progress = stream.rec().progress;
	const double zero = 0, third = 1.0 / 3;
	for (int32_t k = 0; k < 2; ++k) {
		double v[5] = {};
		ASSERT_EQ(TDB_GetKeyF(progress, k, v, nullptr, nullptr), 0);
		ASSERT_EQ(TDB_SetKeyF(progress, k, v, 2, 2), 0);
		ASSERT_EQ(TDB_SetKeyVelocityF(progress, k, &zero, &zero), 0);
		ASSERT_EQ(TDB_SetKeyInfluence(progress, k, &third, &third), 0);
	}
	// The ease is symmetric, so the midpoint still lands on 2 units.
	EXPECT_EQ(ShapeAt(stream, 50), Square(2 * kOne));
	const Points early = ShapeAt(stream, 25);
	// Item 3 is the second corner, whose x grows with the size; linear progress would put it at
	// exactly kOne at time 25.
	EXPECT_LT(early[3].x, kOne);  /* slower than linear at the start */
	EXPECT_GT(early[3].x, 0);

	/* A hold keeps the earlier shape until the next key. */
	double v[5] = {};
	ASSERT_EQ(TDB_GetKeyF(progress, 0, v, nullptr, nullptr), 0);
	ASSERT_EQ(TDB_SetKeyF(progress, 0, v, 3, 3), 0);
	// Interpolation code 3 on key 0 gives the hold, so one tick before the next key the shape is
	// still the starting square.
	EXPECT_EQ(ShapeAt(stream, 99), Square(0));
	EXPECT_EQ(ShapeAt(stream, 100), Square(4 * kOne));
}

TEST_F(ShapeStreamTest, ShapesThatCannotBlendHold)
{
	StreamHolder stream;
	const Points triangle = ItemsOf({Corner(0, 0), Corner(kOne, 0), Corner(0, kOne)});
	Fill(stream, {{0, Square(kOne)}, {100, triangle}});
	// Square (12 items) and triangle (9 items) have different vertex counts, so time 60 shows the
	// earlier key's shape.
	EXPECT_EQ(ShapeAt(stream, 60), Square(kOne));
	EXPECT_EQ(ShapeAt(stream, 100), triangle);

	/* Two rectangles blend their boxes. */
	StreamHolder boxes;
	ASSERT_EQ(OM_NewStream(100, boxes.out()), 0);
	const M_FixedRect a{0, 0, 2 * kOne, 2 * kOne}, b{2 * kOne, 2 * kOne, 6 * kOne, 4 * kOne};
	ShapeHolder ra, rb;
	ASSERT_EQ(OM_NewShape(OM_ShapeRect, &a, ra.out()), 0);
	ASSERT_EQ(OM_NewShape(OM_ShapeRect, &b, rb.out()), 0);
	ASSERT_EQ(OM_InsertKeyShapePlus(boxes, nullptr, 0, ra, 1, 1, 0, nullptr), 0);
	ASSERT_EQ(OM_InsertKeyShapePlus(boxes, nullptr, 100, rb, 1, 1, 0, nullptr), 0);
	ShapeHolder half;
	ASSERT_EQ(OM_GetShape(boxes, nullptr, 50, half.out()), 0);
	// Each edge is the halfway average: (0+2)/2, (0+2)/2, (2+6)/2, (2+4)/2.
	EXPECT_EQ(half.rec().bounds, (M_FixedRect{kOne, kOne, 4 * kOne, 3 * kOne}));
}

TEST_F(ShapeStreamTest, EmptyAndDamagedStreams)
{
	StreamHolder stream;
	ASSERT_EQ(OM_NewStream(100, stream.out()), 0);
	ShapeHolder shape;
	EXPECT_EQ(OM_GetShape(stream, nullptr, 0, shape.out()), TDB_ErrNoKeys);
	ExpectReport("attempt to get a value from a time stream with no key values.", VT_PkgTDB);
	// A failed get leaves the out handle null.
	EXPECT_EQ(shape.get(), nullptr);

	ShapeHolder square(NewPath(Square(kOne)));
	ASSERT_EQ(OM_InsertKeyShape(stream, nullptr, 0, square), 0);
	stream.rec().magic = 0;
	EXPECT_EQ(OM_GetShape(stream, nullptr, 0, shape.out()), VT_ErrInternalDamaged);
	ExpectReport("shape stream -- internal structure damaged.");
	// Restored so the holder's disposal at scope end succeeds.
	stream.rec().magic = OM_STREAM_MAGIC;
	EXPECT_EQ(OM_InsertKeyShape(nullptr, nullptr, 0, square), VT_ErrBadParam);
	ExpectReport("a bad parameter was passed.");
	EXPECT_EQ(OM_NewStream(0, nullptr), VT_ErrBadParam);
	ExpectReport("a bad parameter was passed.");
	OM_StreamHandle none = nullptr;
	EXPECT_EQ(OM_NewStream(0, &none), TDB_ErrTimeScale);
	ExpectReport("invalid time scale in create.", VT_PkgTDB);
	// A refused create leaves the out handle untouched as null.
	EXPECT_EQ(none, nullptr);
	/* Refused interpolations leave neither key nor shape behind. */
	EXPECT_EQ(OM_InsertKeyShapePlus(stream, nullptr, 50, square, 9, 1, 0, nullptr), TDB_ErrInterp);
	ExpectReport("interpolation method not allowed for this stream (9).", VT_PkgTDB);
	// Only the square inserted at time 0 remains.
	EXPECT_EQ((**stream.rec().shapes).numItems, 1);
}

TEST_F(ShapeStreamTest, StreamsReadBackAsTheyWereWritten)
{
	StreamHolder stream;
	Fill(stream, {{0, Square(kOne)}, {100, Square(3 * kOne)}, {250, Square(2 * kOne)}});
	OpenNew();
	ASSERT_EQ(OM_WriteStream(stream, &state), 0);
	const slu_test::Bytes bytes = FileBytes();
	FILE_Dispose(spec_);
	spec_ = nullptr;
	// The old file is disposed of and cleared before the written bytes are reopened for reading.
	OpenBytes(bytes);
	StreamHolder back;
	ASSERT_EQ(OM_ReadStream(&state, nullptr, back.out()), 0);
	ExpectNoReport();
	EXPECT_EQ(Progress(back), (std::vector<double>{0, 1, 2}));
	for (int32_t t : {0, 50, 100, 200, 250})
		EXPECT_EQ(ShapeAt(back, t), ShapeAt(stream, t)) << t;

	/* A chunk with a shape missing or one too many is refused. */
	using slu_test::Chunk;
	using slu_test::List;
	const slu_test::Bytes omks = [&] {
		// A LIST chunk is 4 bytes of id, 4 of size, then its 4-byte type, so matching "omks" at
		// offset 8 finds the start of that chunk; it runs to the end of the file.
		for (size_t at = 0; at + 12 <= bytes.size(); ++at)
			if (std::equal(bytes.begin() + (ptrdiff_t)at + 8, bytes.begin() + (ptrdiff_t)at + 12, "omks"))
				return slu_test::Bytes(bytes.begin() + (ptrdiff_t)at, bytes.end());
		return slu_test::Bytes{};
	}();
	ASSERT_FALSE(omks.empty());
	// Skips the outer LIST header and its "om-s" type (12 bytes); everything up to the "omks"
	// chunk is the time stream data.
	const slu_test::Bytes tdbs(bytes.begin() + 12, bytes.end() - (ptrdiff_t)omks.size());
	/* The shapes of the 'omks' chunk, each a 'shap' list. */
	std::vector<slu_test::Bytes> shapes;
	for (size_t at = 12; at < omks.size();) {
		// Chunk sizes are big-endian; a chunk takes 8 header bytes plus its size plus a pad byte
		// when the size is odd, e.g. size 37 takes 46 bytes.
		const uint32_t size = ((uint32_t)omks[at + 4] << 24) | ((uint32_t)omks[at + 5] << 16) |
		                      ((uint32_t)omks[at + 6] << 8) | omks[at + 7];
		shapes.emplace_back(omks.begin() + (ptrdiff_t)at, omks.begin() + (ptrdiff_t)(at + 8 + size + (size & 1)));
		at += 8 + size + (size & 1);
	}
	ASSERT_EQ(shapes.size(), 3u);
	auto file = [&](std::vector<slu_test::Bytes> keyShapes) {
		slu_test::Bytes inner;
		slu_test::PutU32(inner, slu_test::Id("omks"));
		for (const auto &s : keyShapes)
			inner.insert(inner.end(), s.begin(), s.end());
		slu_test::Bytes outer;
		slu_test::PutU32(outer, slu_test::Id("om-s"));
		outer.insert(outer.end(), tdbs.begin(), tdbs.end());
		const slu_test::Bytes omksChunk = Chunk("LIST", inner);
		outer.insert(outer.end(), omksChunk.begin(), omksChunk.end());
		return Chunk("LIST", outer);
	};
	// The rebuilt file matching the written bytes shows the layout is understood, so the altered
	// files below differ only in their shape count.
	ASSERT_EQ(file(shapes), bytes);
	FILE_Dispose(spec_);
	spec_ = nullptr;
	OpenBytes(file({shapes[0], shapes[1]}));
	OM_StreamHandle refused = nullptr;
	// Two shapes for three keys: the reader runs out of data, and the out handle stays null.
	EXPECT_EQ(OM_ReadStream(&state, nullptr, &refused), SLU_ErrMissingData);
	ExpectReport("missing data in file.", VT_PkgSLU);
	EXPECT_EQ(refused, nullptr);
	FILE_Dispose(spec_);
	spec_ = nullptr;
	OpenBytes(file({shapes[0], shapes[1], shapes[2], shapes[0]}));
	// Four shapes for three keys is refused as bad shape information rather than ignored.
	EXPECT_EQ(OM_ReadStream(&state, nullptr, &refused), OM_ErrFileInfo);
	ExpectReport("invalid shape information in file (key shapes).");
	EXPECT_EQ(refused, nullptr);
}

} // namespace
