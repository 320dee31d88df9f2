/*
 * Tests reading chunk files: a cursor moves down with SLU_Descend, reads with SLU_Read or
 * SLU_ReadAtom, and moves back out with SLU_Ascend. Searches are bounded by the parent cursor's
 * data. Absence is an error only when no found flag is passed, and the Stable variant puts the
 * file position back. Damaged headers are refused with SLU_ErrDamagedChunk, leaving the position
 * where it was and the search inside its container. Each test sees reports through the fixture's
 * message log.
 */
#include "SLU_TestFixture.h"

#include <cstring>

#include "EMUL.h"

namespace {

using slu_test::Bytes;
using slu_test::Chunk;
using slu_test::ChunkFileTest;
using slu_test::Concat;
using slu_test::Id;
using slu_test::List;
using slu_test::Text;

/* RIFX 'Egg!' { 'head' "abc", LIST 'Fold' { 'name' "fold", LIST 'Item' { 'idta' "item" } },
 *               LIST 'Item' { 'idta' "top" } }, then a second top-level 'tail'. */
Bytes SampleFile()
{
	// A RIFX chunk's data begins with its form type 'Egg!', followed by its children.
	Bytes riffData = Text("Egg!");
	const Bytes children = Concat({Chunk("head", Text("abc")),
	                               List("Fold", {Chunk("name", Text("fold")),
	                                             List("Item", {Chunk("idta", Text("item"))})}),
	                               List("Item", {Chunk("idta", Text("top"))})});
	riffData.insert(riffData.end(), children.begin(), children.end());
	return Concat({Chunk("RIFX", riffData), Chunk("tail", Text("end"))});
}

class ReadTest : public ChunkFileTest {
protected:
	// Every ReadTest starts inside the root RIFX chunk at position 12: the 8-byte header plus the
	// 4-byte form type.
	void SetUp() override
	{
		ChunkFileTest::SetUp();
		OpenBytes(SampleFile());
		ASSERT_EQ(SLU_Descend(&state, SLU_ID_RIFX, Id("Egg!"), nullptr, &root, nullptr), 0);
	}
	std::string ReadAtom(const SLU_Cursor *parent, ResType id)
	{
		// The maximum is one byte less than the buffer, and the size the library reports sets the
		// string length, so a full read still fits.
		char text[16] = {};
		uint32_t size = 0;
		EXPECT_EQ(SLU_ReadAtom(&state, id, parent, sizeof text - 1, text, &size), 0);
		return std::string(text, size);
	}
	SLU_Cursor root{};
};

TEST_F(ReadTest, DescendFindsChunksByIdByListTypeAndFirst)
{
	EXPECT_EQ(root.mark, SLU_CURSOR_OPEN);
	EXPECT_EQ(root.dataStart, 8);
	EXPECT_EQ(Position(), 12);

	struct Case {
		const char *what;
		ResType id;
		ResType listType;
		ResType foundId;
		ResType foundType;
	};
	const Case cases[] = {
		{"first chunk", 0, 0, Id("head"), 0},
		{"atom by id", Id("head"), 0, Id("head"), 0},
		{"list by id alone", SLU_ID_LIST, 0, SLU_ID_LIST, Id("Fold")},
		{"list by type, skipping another list", SLU_ID_LIST, Id("Item"), SLU_ID_LIST, Id("Item")},
	};
	// Each case seeks back to 12, so every search starts at the root's first child and not after
	// the chunk the previous case found.
	for (const Case &c : cases) {
		Seek(12);
		SLU_Cursor cursor;
		int32_t found = 0;
		ASSERT_EQ(SLU_Descend(&state, c.id, c.listType, &root, &cursor, &found), 0) << c.what;
		EXPECT_EQ(found, 1) << c.what;
		EXPECT_EQ(cursor.id, c.foundId) << c.what;
		EXPECT_EQ(cursor.listType, c.foundType) << c.what;
		// Descending into a list also skips its 4-byte type, so the position lands on the first
		// child.
		EXPECT_EQ(Position(), cursor.dataStart + (c.foundType ? 4 : 0)) << c.what;
	}
	ExpectNoReport();
}

TEST_F(ReadTest, NestedReadingAndAscending)
{
	EXPECT_EQ(ReadAtom(&root, Id("head")), "abc");
	SLU_Cursor fold;
	ASSERT_EQ(SLU_Descend(&state, SLU_ID_LIST, Id("Fold"), &root, &fold, nullptr), 0);
	EXPECT_EQ(ReadAtom(&fold, Id("name")), "fold");
	SLU_Cursor item;
	ASSERT_EQ(SLU_Descend(&state, SLU_ID_LIST, Id("Item"), &fold, &item, nullptr), 0);
	EXPECT_EQ(ReadAtom(&item, Id("idta")), "item");
	ASSERT_EQ(SLU_Ascend(&state, &item), 0);
	ASSERT_EQ(SLU_Ascend(&state, &fold), 0);
	// Ascending closes the cursor, clearing its mark.
	EXPECT_EQ(item.mark, 0);
	/* The next sibling of 'Fold' follows. */
	SLU_Cursor top;
	ASSERT_EQ(SLU_Descend(&state, SLU_ID_LIST, Id("Item"), &root, &top, nullptr), 0);
	EXPECT_EQ(ReadAtom(&top, Id("idta")), "top");
	ASSERT_EQ(SLU_Ascend(&state, &top), 0);
	ASSERT_EQ(SLU_Ascend(&state, &root), 0);
	// Once the root has been ascended, the position is past the whole RIFX chunk, so a null parent
	// finds the top-level 'tail'.
	EXPECT_EQ(ReadAtom(nullptr, Id("tail")), "end");
	ExpectNoReport();
}

TEST_F(ReadTest, TheSearchEndsAtTheParentsEnd)
{
	/* 'tail' exists, but after the parent: not among its chunks. */
	SLU_Cursor cursor;
	int32_t found = 1;
	// When a found flag is passed, absence is not an error: found becomes 0 and the cursor stays
	// closed.
	ASSERT_EQ(SLU_Descend(&state, Id("tail"), 0, &root, &cursor, &found), 0);
	EXPECT_EQ(found, 0);
	EXPECT_EQ(cursor.mark, 0);
	// A failed search leaves the position at the parent's end, dataStart + size.
	EXPECT_EQ(Position(), root.dataStart + root.size);
	ExpectNoReport();

	Seek(12);
	// Without a found flag, the same absence is SLU_ErrMissingData, and a report is made.
	EXPECT_EQ(SLU_Descend(&state, Id("tail"), 0, &root, &cursor, nullptr), SLU_ErrMissingData);
	EXPECT_EQ(SLU_ErrMissingData, 8449);
	ExpectReport("missing data in file.");

	Seek(12);
	// The Stable variant restores the starting position 12, whether the flag is given or not.
	EXPECT_EQ(SLU_DescendStable(&state, Id("tail"), 0, &root, &cursor, &found), 0);
	EXPECT_EQ(found, 0);
	EXPECT_EQ(Position(), 12);
	EXPECT_EQ(SLU_DescendStable(&state, Id("tail"), 0, &root, &cursor, nullptr), SLU_ErrMissingData);
	EXPECT_EQ(Position(), 12);
	ExpectReport("missing data in file.");
}

TEST_F(ReadTest, ReadingRespectsTheMaximum)
{
	SLU_Cursor head;
	ASSERT_EQ(SLU_Descend(&state, Id("head"), 0, &root, &head, nullptr), 0);
	char text[4] = {};
	// A maximum smaller than the 3-byte chunk is refused with 10, and nothing is copied, so the
	// buffer stays empty.
	EXPECT_EQ(SLU_Read(&state, &head, 2, text), 10);
	ExpectReport("chunk in file too big -- probably unsupported file version.");
	EXPECT_STREQ(text, "");
	// For SLU_Read a maximum of 0 sets no limit, and the whole chunk is read.
	ASSERT_EQ(SLU_Read(&state, &head, 0, text), 0);
	EXPECT_STREQ(text, "abc");

	/* A record shorter than the reader's maximum is read whole, and its size told. */
	Seek(12);
	char record[40];
	uint32_t size = 0;
	ASSERT_EQ(SLU_ReadAtom(&state, Id("head"), &root, sizeof record, record, &size), 0);
	EXPECT_EQ(size, 3u);
	// SLU_ReadAtom, unlike SLU_Read, refuses a maximum of 0 as a bad parameter (3).
	EXPECT_EQ(SLU_ReadAtom(&state, Id("head"), &root, 0, record, &size), 3);
	ExpectReport("bad parameter");
}

TEST_F(ReadTest, ReadHandleLeavesTheHandleAloneWhenTheAtomIsMissing)
{
	Handle h = nullptr;
	ASSERT_EQ(SLU_ReadHandle(&state, &root, Id("head"), &h), 0);
	ASSERT_NE(h, nullptr);
	EXPECT_EQ(GetHandleSize(h), 3);
	EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);
	// 'head' takes 12 bytes (8-byte header, 3 data bytes, 1 pad byte), so position 24 is the start
	// of its next sibling.
	EXPECT_EQ(Position(), 12 + 12);
	DisposeHandle(h);

	Handle kept = NewHandle(1);
	Handle out = kept;
	ASSERT_EQ(SLU_ReadHandle(&state, &root, Id("none"), &out), 0);
	// A missing atom is no error here. The caller's handle is not replaced, the position does not
	// move, and nothing is reported.
	EXPECT_EQ(out, kept);
	EXPECT_EQ(Position(), 12 + 12);
	DisposeHandle(kept);
	ExpectNoReport();
}

TEST_F(ReadTest, ClosedCursorsAreRefused)
{
	// A zero-filled cursor counts as closed, and every operation on it fails with 2.
	SLU_Cursor closed{};
	char byte;
	EXPECT_EQ(SLU_Ascend(&state, &closed), 2);
	ExpectReport("loading/saving structure");
	EXPECT_EQ(SLU_Read(&state, &closed, 1, &byte), 2);
	ExpectReport("loading/saving structure");
	SLU_Cursor cursor;
	EXPECT_EQ(SLU_Descend(&state, 0, 0, &closed, &cursor, nullptr), 2);
	ExpectReport("loading/saving structure");
	ASSERT_EQ(SLU_Ascend(&state, &root), 0);
	// The first ascend closed root, so a second ascend is refused like any closed cursor.
	EXPECT_EQ(SLU_Ascend(&state, &root), 2);
	ExpectReport("loading/saving structure");
}

/* ---- damaged files ------------------------------------------------------------------------------ */

struct DamagedCase {
	const char *what;
	Bytes file;
	bool withinRoot;  /* descend inside the first top-level list */
};

// Writes a header with any stated size, followed by the data exactly as given, with no pad byte,
// so sizes can disagree with the bytes.
Bytes Raw(const char (&id)[5], uint32_t size, const Bytes &data)
{
	Bytes out;
	slu_test::PutU32(out, Id(id));
	slu_test::PutU32(out, size);
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

/* A list whose data is the given bytes (stated size exact), so a child can lie about its size. */
Bytes Container(const Bytes &children)
{
	Bytes data = Text("Cont");
	data.insert(data.end(), children.begin(), children.end());
	return Chunk("LIST", data);
}

TEST_F(ChunkFileTest, DamagedChunksAreRefusedWithoutLeavingTheirContainer)
{
	// Sizes near 2^32 make the chunk's start plus its size pass 32 bits. A list needs at least 4
	// bytes for its type, so sizes 0 and 2 are too short. 'kid ' claims 12 bytes while its parent
	// ends after its 4.
	const DamagedCase cases[] = {
		{"size past the end of the file", Raw("atom", 100, Text("short")), false},
		{"size near 2^32", Raw("atom", 0xFFFFFFFF, Text("xy")), false},
		{"size near 2^32 minus the header", Raw("atom", 0xFFFFFFF8, Text("xy")), false},
		{"list too short for its type", Raw("LIST", 2, Text("ab")), false},
		{"list of size 0", Raw("RIFF", 0, {}), false},
		{"header cut short by the end of the file", Concat({Chunk("good", Text("ok")), Text("bad")}),
		 false},
		{"child past its parent",
		 Concat({Container(Raw("kid ", 12, Text("1234"))), Chunk("next", Text("12345678"))}), true},
		{"child near 2^32 in its parent", Container(Raw("kid ", 0xFFFFFFF0, Text("1234"))), true},
		{"child header cut short by its parent", Container(Text("kid")), true},
	};
	for (const DamagedCase &c : cases) {
		FILE_Dispose(spec_);
		spec_ = nullptr;
		OpenBytes(c.file, "damaged.chunks");
		// A fresh root cursor for each case, opened only when the damage sits inside the first
		// list.
		SLU_Cursor root{};
		const SLU_Cursor *parent = nullptr;
		if (c.withinRoot) {
			ASSERT_EQ(SLU_Descend(&state, SLU_ID_LIST, 0, nullptr, &root, nullptr), 0) << c.what;
			parent = &root;
		}
		// The refused search must seek back to exactly this position.
		const int64_t start = Position();
		SLU_Cursor cursor;
		// Found starts at 7, so a call that left it untouched would show.
		int32_t found = 7;
		EXPECT_EQ(SLU_Descend(&state, Id("miss"), 0, parent, &cursor, &found), SLU_ErrDamagedChunk)
			<< c.what;
		EXPECT_EQ(found, 0) << c.what;
		EXPECT_EQ(cursor.mark, 0) << c.what;
		EXPECT_EQ(Position(), start) << c.what;
		ExpectReport("damaged chunk in file (");
		char buffer[8];
		// SLU_ReadAtom runs the same search, so it must meet the same damage and the same error.
		EXPECT_EQ(SLU_ReadAtom(&state, Id("atom"), parent, sizeof buffer, buffer, nullptr),
		          SLU_ErrDamagedChunk)
			<< c.what;
		ExpectReport("damaged chunk in file (");
	}
}

TEST_F(ChunkFileTest, DamageIsNamed)
{
	struct Case {
		Bytes file;
		const char *text;
	};
	// Each kind of damage names itself: a 1-byte atom stating 9, a list stating 3 (less than its
	// 4-byte type), and 4 bytes where an 8-byte header is needed.
	const Case cases[] = {
		{Raw("atom", 9, Text("x")), "damaged chunk in file (size runs past its container)."},
		{Raw("LIST", 3, Text("abc")), "damaged chunk in file (list too short for its type)."},
		{Text("abcd"), "damaged chunk in file (header cut short)."},
	};
	for (const Case &c : cases) {
		FILE_Dispose(spec_);
		spec_ = nullptr;
		OpenBytes(c.file, "named.chunks");
		SLU_Cursor cursor;
		EXPECT_EQ(SLU_Descend(&state, 0, 0, nullptr, &cursor, nullptr), SLU_ErrDamagedChunk);
		ExpectReport(c.text);
	}
}

TEST_F(ChunkFileTest, AMissingFinalPadByteEndsTheSearch)
{
	// With the pad turned off, the 3-byte 'odd ' chunk ends the file at 11 bytes.
	OpenBytes(Chunk("odd ", Text("abc"), -1, false));
	SLU_Cursor cursor;
	ASSERT_EQ(SLU_Descend(&state, Id("odd "), 0, nullptr, &cursor, nullptr), 0);
	ASSERT_EQ(SLU_Ascend(&state, &cursor), 0);
	int32_t found = 1;
	// Ascending moves to where the pad byte would be, past the end of the file. The next search
	// then ends quietly with found 0 rather than reporting a cut-short header.
	EXPECT_EQ(SLU_Descend(&state, 0, 0, nullptr, &cursor, &found), 0);
	EXPECT_EQ(found, 0);
	ExpectNoReport();
}

} // namespace
