/*
 * Checks that a shape is written as a 'LIST' chunk of form 'shap' holding a 'shph' header and, for
 * a path, its vertex list, and that it reads back equal. Header and PointData build the expected
 * big-endian bytes so that written output can be compared byte for byte, and ChunkData pulls one
 * chunk's data out of a file image. ShapeFileTest adds a path builder, a raw chunk writer for
 * hand-made input and CloseFile, so one test can open several files in turn. Each test opens a
 * file through the fixture, writes or reads through `state`, then checks the error code, the
 * logged report and that a failed read leaves its out-handle null.
 */
#include "OM_TestSupport.h"

#include "../SLU/SLU_TestFixture.h"

#include <algorithm>
#include <functional>

namespace {

using om_test::Corner;
using om_test::ItemsOf;
using om_test::kFrac;
using om_test::kOne;
using om_test::Points;
using om_test::PointsOf;
using om_test::ShapeHolder;
using slu_test::Bytes;
using slu_test::Chunk;
using slu_test::Id;
using slu_test::List;
using slu_test::PutU32;

/* The 'shph' data as written: big-endian magic, type, flags, bounds and the vertex-list word. */
Bytes Header(uint16_t magic, uint8_t type, uint8_t flags, const M_FixedRect &r, uint32_t listWord)
{
	// The magic goes high byte first, then type and flags one byte each: 4 bytes, then 16 of
	// bounds and 4 of list word, giving the 24 bytes the tests below count on.
	Bytes out{(uint8_t)(magic >> 8), (uint8_t)magic, type, flags};
	// The order is left, top, right, bottom; the cast writes a negative coordinate as its
	// two's-complement bits.
	for (int32_t v : {r.left, r.top, r.right, r.bottom})
		PutU32(out, (uint32_t)v);
	// The tests pass 1 for a path and 0 for a rectangle or oval, the word OM_WriteShape is
	// expected to write.
	PutU32(out, listWord);
	return out;
}

/* The 'ldat' data of a vertex list: x and y of each item, big-endian. */
Bytes PointData(const Points &items)
{
	Bytes out;
	// Each item takes 8 bytes, x before y.
	for (const OM_Point &p : items) {
		PutU32(out, (uint32_t)p.x);
		PutU32(out, (uint32_t)p.y);
	}
	return out;
}

/* The data of the first chunk with the given id found anywhere in bytes (no id in the data before
 * it may look like one). */
Bytes ChunkData(const Bytes &bytes, const char (&id)[5])
{
	// Every byte offset is tried, and at least 8 bytes must remain for the id and the size word.
	for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
		// Only the 4 id characters are compared; the fifth is the string's terminator.
		if (std::equal(id, id + 4, bytes.begin() + (ptrdiff_t)at)) {
			// The size word follows the id, big-endian, and counts only the data after it.
			const uint32_t size = ((uint32_t)bytes[at + 4] << 24) | ((uint32_t)bytes[at + 5] << 16) |
			                      ((uint32_t)bytes[at + 6] << 8) | bytes[at + 7];
			return Bytes(bytes.begin() + (ptrdiff_t)at + 8, bytes.begin() + (ptrdiff_t)(at + 8 + size));
		}
	}
	// Failing the test and returning no bytes makes the comparison that follows fail as well.
	ADD_FAILURE() << "no chunk " << id;
	return {};
}

// The inherited fixture supplies `state`, `spec_`, `messages` and the OpenNew, OpenBytes, Seek,
// Position, FileBytes and report checks used below.
class ShapeFileTest : public slu_test::ChunkFileTest {
protected:
	/* Closes the open file so that another can be opened in the same test. */
	void CloseFile()
	{
		FILE_Dispose(spec_);
		// Clearing spec_ after disposal keeps the fixture from holding a disposed file when the
		// next one is opened.
		spec_ = nullptr;
	}
	// Items are appended one at a time at the end (-1), and the bounds are recalculated before
	// flags are set. A relative path therefore keeps the box of its points as given, not the
	// relative-form recalculation that rescales points.
	OM_ShapeHandle NewPath(const Points &items, int32_t flags = 0)
	{
		OM_ShapeHandle shape = nullptr;
		EXPECT_EQ(OM_NewShape(OM_ShapeBezier, nullptr, &shape), 0);
		for (const OM_Point &p : items)
			EXPECT_EQ(LIST_Insert(&p, -1, (**shape).vertices), 0);
		EXPECT_EQ(OM_RecalcBounds(shape), 0);
		(**shape).flags = (uint8_t)flags;
		return shape;
	}
	/* Writes a 'shap' chunk holding the header data and, when given, a list. */
	void WriteShapeChunk(const Bytes &header, LIST_Handle list)
	{
		// SLU_BeginChunkWrite records the chunk's start in cursor, and SLU_EndChunkWrite needs it
		// to finish the same chunk.
		SLU_Cursor cursor{};
		ASSERT_EQ(SLU_BeginChunkWrite(&state, SLU_ID_LIST, 0, OM_ID_SHAPE_LIST, &cursor), 0);
		ASSERT_EQ(SLU_WriteAtom(&state, OM_ID_SHAPE_HEADER, (int64_t)header.size(), header.data()), 0);
		// With a null list only the header atom is written.
		if (list) {
			ASSERT_EQ(LIST_Write(list, &state), 0);
		}
		ASSERT_EQ(SLU_EndChunkWrite(&state, &cursor), 0);
	}
};

TEST_F(ShapeFileTest, ShapesReadBackAsTheyWereWrittenByteForByte)
{
	// Two vertices, three items each; the last handle's y is INT32_MAX, so the largest positive
	// coordinate must survive the file too.
	const Points blob = ItemsOf({{{-20 * kOne, 0}, {0, 0}, {30 * kOne, -10 * kOne}},
	                             {{90 * kOne, -20 * kOne}, {100 * kOne, 10 * kOne}, {105 * kOne, 0x7FFFFFFF}}});
	// The left edge of a third of a unit is not a whole value, so every fixed-point bit is
	// carried.
	const M_FixedRect box{-kOne / 3, 5 * kOne, 640 * kOne, 480 * kOne};
	struct FileCase {
		const char *what;
		std::function<OM_ShapeHandle()> make;
	};
	const FileCase cases[] = {
		{"rectangle", [&] { OM_ShapeHandle s = nullptr; OM_NewShape(OM_ShapeRect, &box, &s); return s; }},
		{"relative oval",
		 [&] {
			 OM_ShapeHandle s = nullptr;
			 // Fractions of the box: 0 to kFrac across, a third of kFrac down to kFrac.
			 const M_FixedRect fractions{0, kFrac / 3, kFrac, kFrac};
			 OM_NewShape(OM_ShapeOval, &fractions, &s);
			 (**s).flags = OM_FlagRelative;
			 return s;
		 }},
		{"path", [&] { return NewPath(blob); }},
		{"relative path", [&] { return NewPath(blob, OM_FlagRelative); }},
		{"path without vertices", [&] { return NewPath({}); }},
	};
	for (const FileCase &c : cases) {
		SCOPED_TRACE(c.what);
		ShapeHolder shape(c.make());
		ASSERT_NE(shape.get(), nullptr);
		OpenNew("first.chunks");
		ASSERT_EQ(OM_WriteShape(shape, &state), 0);
		const Bytes written = FileBytes();

		// Only a path has a list, so only its header carries list word 1.
		const bool isPath = shape.rec().type == OM_ShapeBezier;
		const Bytes header = Header(OM_SHAPE_MAGIC, shape.rec().type, shape.rec().flags, shape.rec().bounds,
		                            isPath ? 1 : 0);
		// 12 bytes of 'LIST' header (id, size, form type), 8 of 'shph' id and size, 24 of header
		// data: 44 in all.
		ASSERT_GE(written.size(), 12u + 8 + 24);
		// The LIST size bytes are copied from the output, since they depend on what follows the
		// header.
		EXPECT_EQ(Bytes(written.begin(), written.begin() + 12 + 8 + 24),
		          slu_test::Concat({Bytes{'L', 'I', 'S', 'T'}, Bytes(written.begin() + 4, written.begin() + 8),
		                            Bytes{'s', 'h', 'a', 'p'}, Chunk("shph", header)}));
		if (isPath) {
			const Points items = PointsOf(shape);
			// The 'ldat' data is looked for only when the path has items.
			if (!items.empty()) {
				EXPECT_EQ(ChunkData(written, "ldat"), PointData(items));
			}
		} else {
			// A rectangle or oval ends with its header: nothing follows.
			EXPECT_EQ(written.size(), 12u + 8 + 24);
		}

		Seek(0);
		ShapeHolder read;
		// A null parent reads from the current position with no container to stay within.
		ASSERT_EQ(OM_ReadShape(&state, nullptr, read.out()), 0);
		// The read consumes exactly the bytes written, leaving the position at the end of the
		// file.
		EXPECT_EQ(Position(), (int64_t)written.size());
		int32_t equal = 0;
		ASSERT_EQ(OM_ShapeCompare(shape, read, &equal), 0);
		EXPECT_EQ(equal, 1);
		CloseFile();

		OpenNew("second.chunks");
		ASSERT_EQ(OM_WriteShape(read, &state), 0);
		// Writing the shape that was read gives the first file again, byte for byte.
		EXPECT_EQ(FileBytes(), written);
		CloseFile();
	}
	ExpectNoReport();
}

// The shape sits between two sibling atoms inside an 'outr' list, and a second shape follows that
// list.
TEST_F(ShapeFileTest, ShapesAreFoundAmongSiblingsWithinTheirParent)
{
	ShapeHolder shape(NewPath(ItemsOf({Corner(0, 0), Corner(kOne, kOne)})));
	OpenNew();
	SLU_Cursor outer{};
	ASSERT_EQ(SLU_BeginChunkWrite(&state, SLU_ID_LIST, 0, Id("outr"), &outer), 0);
	ASSERT_EQ(SLU_WriteAtom(&state, Id("pad "), 3, "abc"), 0);
	ASSERT_EQ(OM_WriteShape(shape, &state), 0);
	ASSERT_EQ(SLU_WriteAtom(&state, Id("next"), 2, "ok"), 0);
	ASSERT_EQ(SLU_EndChunkWrite(&state, &outer), 0);
	ASSERT_EQ(SLU_WriteAtom(&state, Id("aftr"), 0, nullptr), 0);
	ASSERT_EQ(OM_WriteShape(shape, &state), 0);

	Seek(0);
	// Descending fills `outer` so the reads below stay within the 'outr' list.
	ASSERT_EQ(SLU_Descend(&state, SLU_ID_LIST, Id("outr"), nullptr, &outer, nullptr), 0);
	ShapeHolder read;
	// The 'pad ' atom before the shape is skipped to reach it.
	ASSERT_EQ(OM_ReadShape(&state, &outer, read.out()), 0);
	char next[2];
	// Reading 'next' straight after shows that the shape read left the position just past the
	// shape chunk.
	ASSERT_EQ(SLU_ReadAtom(&state, Id("next"), &outer, sizeof next, next, nullptr), 0);
	ExpectNoReport();

	/* Within the parent there is no further shape, though one follows the parent. */
	ShapeHolder none;
	// With `outer` as parent, the shape after the list is out of reach.
	EXPECT_EQ(OM_ReadShape(&state, &outer, none.out()), SLU_ErrMissingData);
	EXPECT_EQ(none.get(), nullptr);
	ExpectReport("missing data in file.");
}

TEST_F(ShapeFileTest, DamagedShapeChunksAreRefused)
{
	const M_FixedRect box{0, 0, 10 * kOne, 10 * kOne};
	struct DamagedCase {
		const char *what;
		Bytes bytes;
		ErrCode code;
		const char *report;
		int32_t package;
	};
	// A sound rectangle header, damaged or wrapped in the wrong chunk by the cases below.
	const Bytes rectHeader = Header(OM_SHAPE_MAGIC, OM_ShapeRect, 0, box, 0);
	const DamagedCase cases[] = {
		{"no shape chunk", List("othr", {Chunk("shph", rectHeader)}), SLU_ErrMissingData, "missing data in file.",
		 VT_PkgSLU},
		{"no header", List("shap", {Chunk("junk", rectHeader)}), SLU_ErrMissingData, "missing data in file.",
		 VT_PkgSLU},
		{"short header", List("shap", {Chunk("shph", Bytes(rectHeader.begin(), rectHeader.end() - 4))}),
		 OM_ErrFileInfo, "invalid shape information in file (header length).", VT_PkgOM},
		{"long header", List("shap", {Chunk("shph", slu_test::Concat({rectHeader, Bytes(4, 0)}))}), 10,
		 "chunk in file too big", VT_PkgSLU},
		{"wrong magic", List("shap", {Chunk("shph", Header(0xB2DF, OM_ShapeRect, 0, box, 0))}), 2,
		 "invalid shape information in file (magic) -- internal structure damaged.", VT_PkgOM},
		{"type 0", List("shap", {Chunk("shph", Header(OM_SHAPE_MAGIC, 0, 0, box, 0))}), OM_ErrFileInfo,
		 "invalid shape information in file (shape type).", VT_PkgOM},
		{"type 4", List("shap", {Chunk("shph", Header(OM_SHAPE_MAGIC, 4, 0, box, 0))}), OM_ErrFileInfo,
		 "(shape type)", VT_PkgOM},
		{"path without its list", List("shap", {Chunk("shph", Header(OM_SHAPE_MAGIC, OM_ShapeBezier, 0, box, 1))}),
		 SLU_ErrMissingData, "missing data in file.", VT_PkgSLU},
		{"shape chunk longer than the file",
		 slu_test::Concat({Bytes{'L', 'I', 'S', 'T', 0, 0, 0, 100, 's', 'h', 'a', 'p'}, Chunk("shph", rectHeader)}),
		 SLU_ErrDamagedChunk, "size runs past its container", VT_PkgSLU},
		{"header longer than its shape chunk",
		 slu_test::Concat({Bytes{'L', 'I', 'S', 'T', 0, 0, 0, 20, 's', 'h', 'a', 'p'}, Chunk("shph", rectHeader)}),
		 SLU_ErrDamagedChunk, "size runs past its container", VT_PkgSLU},
	};
	for (const DamagedCase &c : cases) {
		SCOPED_TRACE(c.what);
		// The case's bytes become the whole file, read from its start.
		OpenBytes(c.bytes);
		// A non-null dummy out-handle shows that a failed read writes null into it.
		OM_ShapeHandle shape = reinterpret_cast<OM_ShapeHandle>(1);
		EXPECT_EQ(OM_ReadShape(&state, nullptr, &shape), c.code);
		EXPECT_EQ(shape, nullptr);
		ExpectReport(c.report, c.package);
		CloseFile();
	}
}

TEST_F(ShapeFileTest, VertexListsMustHoldWholeVertices)
{
	const M_FixedRect box{0, 0, 10 * kOne, 10 * kOne};
	const Bytes pathHeader = Header(OM_SHAPE_MAGIC, OM_ShapeBezier, 0, box, 1);
	struct ListCase {
		const char *what;
		int32_t itemSize;
		int32_t count;
	};
	// Six 4-byte items are 24 bytes, as many as three points, yet the item size is wrong; four
	// 8-byte points are not a whole number of three-item vertices.
	for (const ListCase &c : {ListCase{"items of 4 bytes", 4, 6}, ListCase{"four points", 8, 4}}) {
		SCOPED_TRACE(c.what);
		LIST_Handle list = nullptr;
		// The second argument is the item size.
		ASSERT_EQ(LIST_New(0, c.itemSize, 4, 0, &list), 0);
		ASSERT_EQ(LIST_SetNumItems(c.count, list, nullptr), 0);
		OpenNew();
		WriteShapeChunk(pathHeader, list);
		// The list is disposed once written; the file holds its copy.
		EXPECT_EQ(LIST_Dispose(list, nullptr), 0);
		Seek(0);
		OM_ShapeHandle shape = reinterpret_cast<OM_ShapeHandle>(1);
		EXPECT_EQ(OM_ReadShape(&state, nullptr, &shape), OM_ErrFileInfo);
		EXPECT_EQ(shape, nullptr);
		ExpectReport("invalid shape information in file (vertex list).", VT_PkgOM);
		CloseFile();
	}
}

TEST_F(ShapeFileTest, AFileCutAnywhereFailsCleanly)
{
	ShapeHolder shape(NewPath(ItemsOf({Corner(0, 0), Corner(kOne, 0), Corner(kOne, kOne)})));
	OpenNew("whole.chunks");
	ASSERT_EQ(OM_WriteShape(shape, &state), 0);
	const Bytes whole = FileBytes();
	CloseFile();
	// Every prefix of the file, from empty to one byte short, must be refused.
	for (size_t length = 0; length < whole.size(); ++length) {
		OpenBytes(Bytes(whole.begin(), whole.begin() + (ptrdiff_t)length));
		OM_ShapeHandle read = reinterpret_cast<OM_ShapeHandle>(1);
		// Any nonzero code passes, since the error depends on where the cut falls.
		EXPECT_NE(OM_ReadShape(&state, nullptr, &read), 0) << "cut at " << length;
		EXPECT_EQ(read, nullptr) << "cut at " << length;
		EXPECT_FALSE(messages.logged.empty()) << "cut at " << length;
		// Reports are cleared so the next length's check sees only its own.
		messages.Clear();
		CloseFile();
	}
}

TEST_F(ShapeFileTest, WritingAndReadingRefuseBadArguments)
{
	OpenNew();
	// A null shape, a null file, a null out-handle and then a null file with a valid out-handle
	// are each refused with code 3.
	EXPECT_EQ(OM_WriteShape(nullptr, &state), 3);
	ExpectReport("shape operation -- a bad parameter was passed.", VT_PkgOM);
	ShapeHolder shape(NewPath({}));
	EXPECT_EQ(OM_WriteShape(shape, nullptr), 3);
	ExpectReport("bad parameter", VT_PkgOM);
	EXPECT_EQ(OM_ReadShape(&state, nullptr, nullptr), 3);
	ExpectReport("bad parameter", VT_PkgOM);
	OM_ShapeHandle read = reinterpret_cast<OM_ShapeHandle>(1);
	EXPECT_EQ(OM_ReadShape(nullptr, nullptr, &read), 3);
	// The out-handle is set to null even when the file argument is what is refused.
	EXPECT_EQ(read, nullptr);
	ExpectReport("bad parameter", VT_PkgOM);
	// None of the refused calls wrote anything to the file.
	EXPECT_EQ(FileBytes(), Bytes{});
}

} // namespace
