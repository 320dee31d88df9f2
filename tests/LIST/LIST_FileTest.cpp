/*
 * Checks writing lists into chunk files and reading them back through the SLU chunk fixture. Each
 * list becomes a "list" chunk holding an "lhd3" header chunk, plus an "ldat" chunk when the list
 * has items. The written file is compared byte for byte with chunks built by HeaderBytes and
 * ItemBytes. Other tests cover conversion callbacks around a write or read, damaged chunks refused
 * with their own reports, and the older "lhdr" header.
 */
#include "LIST_TestSupport.h"

#include "../SLU/SLU_TestFixture.h"

namespace {

using list_test::ListHolder;
using list_test::Values;
using slu_test::Bytes;
using slu_test::Chunk;
using slu_test::ChunkFileTest;
using slu_test::List;
using slu_test::PutU32;
using ::testing::ElementsAre;

using ListFileTest = ChunkFileTest;

// Item size 4, block size 3 and minimum 2 blocks, matching the written header: 3 values take 2
// blocks for a capacity of 6. Index -1 adds each value at the end, as the read-back order shows.
LIST_Handle NewValues(const std::vector<int32_t> &values)
{
	LIST_Handle list = nullptr;
	EXPECT_EQ(LIST_New(LIST_FlagNoAutoCompact, 4, 3, 2, &list), 0);
	for (int32_t v : values)
		EXPECT_EQ(LIST_Insert4(v, -1, list), 0);
	return list;
}

/* A header atom's bytes: magic, user long, count, blocks, item size, block size, minimum blocks,
 * capacity, flags, then zeros up to size. */
Bytes HeaderBytes(std::vector<uint32_t> fields, uint16_t flags, size_t size)
{
	// Each field is written through PutU32 and the flags high byte first. resize pads with zeros
	// up to size, or cuts to it.
	Bytes out;
	for (uint32_t f : fields)
		PutU32(out, f);
	out.push_back((uint8_t)(flags >> 8));
	out.push_back((uint8_t)flags);
	out.resize(size, 0);
	return out;
}

Bytes ItemBytes(const std::vector<int32_t> &values)
{
	Bytes out;
	for (int32_t v : values)
		out.insert(out.end(), {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
	return out;
}

TEST_F(ListFileTest, WrittenListsReadBackTheSame)
{
	OpenNew();
	ListHolder list(NewValues({5, -1, 70000}));
	ASSERT_EQ(LIST_SetUserLong(list, 42), 0);
	// Only the compare slot is filled, which is why the expected flags include NoFunc1 and
	// NoDispose.
	LIST_Funcs funcs = {nullptr, nullptr, list_test::CompareKeys};
	ASSERT_EQ(LIST_SetFuncs(list, 3, &funcs), 0);
	ListHolder empty(NewValues({}));
	ASSERT_EQ(LIST_Write(list, &state), 0);
	ASSERT_EQ(LIST_Write(empty, &state), 0);

	/* Header big-endian, functions written as 0, the flags telling that only compare was set. */
	const Bytes header = HeaderBytes({LIST_MAGIC, 42, 3, 2, 4, 3, 2, 6},
	                                 LIST_FlagNoAutoCompact | LIST_FlagNoFunc1 | LIST_FlagNoDispose,
	                                 LIST_FILE_HEADER_SIZE);
	// The empty list has count 0 and keeps its 2 minimum blocks (capacity 6), and no "ldat" chunk
	// follows its header.
	const Bytes emptyHeader = HeaderBytes({LIST_MAGIC, 0, 0, 2, 4, 3, 2, 6}, 0x701,
	                                      LIST_FILE_HEADER_SIZE);
	EXPECT_EQ(FileBytes(), slu_test::Concat({List("list", {Chunk("lhd3", header),
	                                                        Chunk("ldat", ItemBytes({5, -1, 70000}))}),
	                                         List("list", {Chunk("lhd3", emptyHeader)})}));

	Seek(0);
	ListHolder read;
	ASSERT_EQ(LIST_Read(&state, nullptr, read.out()), 0);
	EXPECT_THAT(Values(read), ElementsAre(5, -1, 70000));
	EXPECT_EQ(read.header().itemSize, 4);
	EXPECT_EQ(read.header().userLong, 42);
	// The read list's flags are the same as the flags of the list written without functions.
	EXPECT_EQ(read.header().flags, 0x701) << "functions are not kept across a file";
	EXPECT_EQ(read.header().lockCount, 0);
	ListHolder readEmpty;
	ASSERT_EQ(LIST_Read(&state, nullptr, readEmpty.out()), 0);
	EXPECT_EQ(readEmpty.header().numItems, 0);
	EXPECT_EQ(readEmpty.header().numBlocks, 2);
	ExpectNoReport();
}

/* Counts its calls in refcon[0]; with refcon[1] >= 0 it fails once that many have succeeded. */
ErrCode Negate(void *refcon, LIST_Handle, void *item)
{
	int32_t *calls = static_cast<int32_t *>(refcon);
	if (calls[1] >= 0 && calls[0] == calls[1])
		return 4;
	++calls[0];
	*static_cast<int32_t *>(item) = -*static_cast<int32_t *>(item);
	return 0;
}

ErrCode NegateBack(void *refcon, LIST_Handle, void *item)
{
	*static_cast<int32_t *>(item) = -*static_cast<int32_t *>(item);
	return 0;
}

TEST_F(ListFileTest, WritePlusConvertsAroundTheWriteAndRestores)
{
	OpenNew();
	ListHolder list(NewValues({1, 2, 3}));
	int32_t calls[2] = {0, -1};
	// Negate runs on each item before the write and again after it: 3 items times 2 makes 6 calls,
	// leaving 1, 2, 3 in memory. The file holds the negated values, and ReadPlus negates them
	// back.
	ASSERT_EQ(LIST_WritePlus(list, Negate, Negate, calls, &state), 0);
	EXPECT_EQ(calls[0], 6);
	EXPECT_THAT(Values(list), ElementsAre(1, 2, 3));

	Seek(0);
	ListHolder read;
	int32_t readCalls[2] = {0, -1};
	ASSERT_EQ(LIST_ReadPlus(&state, nullptr, Negate, readCalls, read.out()), 0);
	EXPECT_THAT(Values(read), ElementsAre(1, 2, 3));

	/* A conversion that fails half way: the items converted are turned back. */
	int32_t failing[2] = {0, 2};
	// The third conversion fails. NegateBack restores the two items already converted, and the
	// conversion's error 4 is returned.
	EXPECT_EQ(LIST_WritePlus(list, Negate, NegateBack, failing, &state), 4);
	EXPECT_THAT(Values(list), ElementsAre(1, 2, 3));
}

struct DamagedCase {
	const char *what;
	Bytes file;
	ErrCode code;
	const char *text;
	// The package expected in the report location: LIST by default, SLU for failures in the chunk
	// layer.
	int32_t pkg = VT_PkgLIST;
};

TEST_F(ListFileTest, DamagedListChunksAreRefused)
{
	// 2 items in 1 block, item size 4, block size 2, minimum 1 block, capacity 2; the item data
	// needs 8 bytes.
	const std::vector<uint32_t> good = {LIST_MAGIC, 0, 2, 1, 4, 2, 1, 2};
	const Bytes items = ItemBytes({1, 2});
	auto header = [](std::vector<uint32_t> fields) { return HeaderBytes(fields, 0x700, 52); };
	const DamagedCase cases[] = {
		{"short header", List("list", {Chunk("lhd3", HeaderBytes(good, 0x700, 48)), Chunk("ldat", items)}),
		 LIST_ErrFileInfo, "invalid list information in file (header length)."},
		{"unknown first atom", List("list", {Chunk("ldat", items)}), LIST_ErrFileInfo,
		 "invalid list information in file (unrecognized chunk ID)."},
		{"bad magic", List("list", {Chunk("lhd3", header({1, 0, 2, 1, 4, 2, 1, 2})), Chunk("ldat", items)}),
		 LIST_ErrFileInfo, "(header info)."},
		{"count above capacity", List("list", {Chunk("lhd3", header({LIST_MAGIC, 0, 3, 1, 4, 2, 1, 2}))}),
		 LIST_ErrFileInfo, "(header info)."},
		{"zero item size", List("list", {Chunk("lhd3", header({LIST_MAGIC, 0, 0, 1, 0, 2, 1, 2}))}),
		 LIST_ErrFileInfo, "(header info)."},
		{"capacity beyond the limit",
		 List("list", {Chunk("lhd3", header({LIST_MAGIC, 0, 0, 2, 1, 1500000000, 0, 3000000000u}))}),
		 LIST_ErrFileInfo, "(header info)."},
		{"data shorter than the items", List("list", {Chunk("lhd3", header(good)), Chunk("ldat", ItemBytes({1}))}),
		 LIST_ErrFileInfo, "(item data length)."},
		{"data missing", List("list", {Chunk("lhd3", header(good))}), SLU_ErrMissingData,
		 "missing data in file.", VT_PkgSLU},
		{"old header of the wrong length", List("list", {Chunk("lhdr", HeaderBytes(good, 0x700, 52))}),
		 LIST_ErrFileInfo, "(old-style header length)."},
		{"old header with bad numbers",
		 List("list", {Chunk("lhdr", HeaderBytes({LIST_MAGIC, 0, 2, 1, 4, 0, 1, 0}, 0, 40))}),
		 LIST_ErrFileInfo, "(old-style header info)."},
		{"no list chunk", Chunk("junk", items), SLU_ErrMissingData, "missing data in file.", VT_PkgSLU},
		{"header past its list", List("list", {Bytes{'l', 'h', 'd', '3', 0, 0, 0, 99, 1, 2}}),
		 SLU_ErrDamagedChunk, "damaged chunk in file", VT_PkgSLU},
	};
	for (const DamagedCase &c : cases) {
		// Each case opens a new file, so the previous spec is disposed and nulled first.
		FILE_Dispose(spec_);
		spec_ = nullptr;
		OpenBytes(c.file, "damaged.list");
		// A non-null dummy shows that a failed read sets the output to null.
		LIST_Handle list = reinterpret_cast<LIST_Handle>(1);
		EXPECT_EQ(LIST_Read(&state, nullptr, &list), c.code) << c.what;
		EXPECT_EQ(list, nullptr) << c.what;
		ExpectReport(c.text, c.pkg);
	}
}

TEST_F(ListFileTest, OldStyleHeadersAreAccepted)
{
	// A 40-byte "lhdr" header is read in place of "lhd3", and its user long and flags are kept.
	OpenBytes(List("list", {Chunk("lhdr", HeaderBytes({LIST_MAGIC, 7, 2, 1, 4, 2, 1, 2}, 0x701, 40)),
	                        Chunk("ldat", ItemBytes({8, 9}))}));
	ListHolder list;
	ASSERT_EQ(LIST_Read(&state, nullptr, list.out()), 0);
	EXPECT_THAT(Values(list), ElementsAre(8, 9));
	EXPECT_EQ(list.header().userLong, 7);
	EXPECT_EQ(list.header().flags, 0x701);
	ExpectNoReport();
}

} // namespace
