/*
 * Tests writing chunk files. SLU_BeginChunkWrite opens a chunk or list with an announced size and
 * returns a cursor, and SLU_EndChunkWrite later writes the true size and the pad byte. The
 * expected bytes are built with the fixture's Chunk and List builders, which use big-endian sizes
 * and pad odd lengths. Failures return their codes with one report each, and SLU_InitFile refuses
 * to start without the package's strings.
 */
#include "SLU_TestFixture.h"

#include <cstring>

#include "EMUL.h"
#include "STR.h"

namespace {

using slu_test::Bytes;
using slu_test::Chunk;
using slu_test::ChunkFileTest;
using slu_test::Id;
using slu_test::List;
using slu_test::Text;

TEST_F(ChunkFileTest, NestedChunksAreWrittenBigEndianWithPadBytesAndFixedSizes)
{
	OpenNew();
	SLU_Cursor outer;
	SLU_Cursor inner;
	SLU_Cursor placeholder;
	ASSERT_EQ(SLU_BeginChunkWrite(&state, SLU_ID_RIFX, 0, Id("Egg!"), &outer), 0);
	ASSERT_EQ(SLU_WriteAtom(&state, Id("head"), 3, "abc"), 0);
	ASSERT_EQ(SLU_BeginChunkWrite(&state, SLU_ID_LIST, 0, Id("Fold"), &inner), 0);
	ASSERT_EQ(SLU_WriteAtom(&state, Id("evn "), 2, "xy"), 0);
	ASSERT_EQ(SLU_EndChunkWrite(&state, &inner), 0);
	/* A size announced too large is corrected by the end of the write. */
	ASSERT_EQ(SLU_BeginChunkWrite(&state, Id("plch"), 100, 0, &placeholder), 0);
	// The five bytes go through FILE_Write rather than SLU. Ending the chunk still sets its size
	// to 5 and adds the pad byte for the odd length.
	ASSERT_EQ(FILE_Write(spec_, 5, "12345"), 0);
	ASSERT_EQ(SLU_EndChunkWrite(&state, &placeholder), 0);
	// A zero size with null data is accepted and writes just the header.
	ASSERT_EQ(SLU_WriteAtom(&state, Id("empt"), 0, nullptr), 0);
	ASSERT_EQ(SLU_EndChunkWrite(&state, &outer), 0);

	Bytes riffData = Text("Egg!");
	for (const Bytes &part : {Chunk("head", Text("abc")), List("Fold", {Chunk("evn ", Text("xy"))}),
	                          Chunk("plch", Text("12345")), Chunk("empt", {})})
		riffData.insert(riffData.end(), part.begin(), part.end());
	EXPECT_EQ(FileBytes(), Chunk("RIFX", riffData));
	EXPECT_EQ(outer.mark, 0);
	// The outer size counts the 'Egg!' type and all children but not its own 8-byte header, which
	// is why the final position is that size plus 8.
	EXPECT_EQ(outer.size, riffData.size());
	EXPECT_EQ(placeholder.size, 5u);
	EXPECT_EQ(Position(), (int64_t)riffData.size() + 8);
	ExpectNoReport();
}

TEST_F(ChunkFileTest, WriteHandleWritesTheWholeHandleAndKeepsItsLocks)
{
	OpenNew();
	Handle h = NewHandle(7);
	std::memcpy(*h, "handled", 7);
	HLock(h);
	ASSERT_EQ(SLU_WriteHandle(&state, Id("hndl"), h), 0);
	EXPECT_EQ(FileBytes(), Chunk("hndl", Text("handled")));
	// Writing the handle leaves its lock as the caller set it.
	EXPECT_TRUE(HGetState(h) & EMUL_StateLocked);
	HUnlock(h);
	EXPECT_FALSE(HGetState(h) & EMUL_StateLocked);
	DisposeHandle(h);
}

TEST_F(ChunkFileTest, WritingFailuresAreReportedWithTheirCodes)
{
	OpenNew();
	SLU_Cursor closed{};
	EXPECT_EQ(SLU_EndChunkWrite(&state, &closed), 2);
	ExpectReport("loading/saving structure");

	SLU_Cursor chunk;
	ASSERT_EQ(SLU_BeginChunkWrite(&state, Id("back"), 0, 0, &chunk), 0);
	// Seeking back before the chunk's data makes ending it fail with 10.
	Seek(2);
	EXPECT_EQ(SLU_EndChunkWrite(&state, &chunk), 10);
	ExpectReport("writing to file");
	EXPECT_EQ(SLU_BeginChunkWrite(&state, SLU_ID_LIST, 0xFFFFFFFC, Id("big!"), &chunk), 10);
	ExpectReport("writing to file");
	// A size of 2^32 does not fit in the 32-bit size field and is refused.
	EXPECT_EQ(SLU_WriteAtom(&state, Id("huge"), 0x100000000LL, "x"), 10);
	ExpectReport("writing to file");

	// Null data is a bad parameter only with a nonzero size; size 0 with null data was accepted
	// above.
	EXPECT_EQ(SLU_WriteAtom(&state, Id("null"), 4, nullptr), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(SLU_WriteHandle(&state, Id("null"), nullptr), 3);
	ExpectReport("bad parameter");
	EXPECT_EQ(SLU_WriteAtom(nullptr, Id("null"), 0, nullptr), 3);
	ExpectReport("bad parameter");
}

TEST_F(ChunkFileTest, InitFileNeedsTheStrings)
{
	// SLU's string table is removed for this test and given back at the end, so later tests still
	// have it.
	const STR_TabDescriptor slu[] = {{0, &SLUp_G_STRs, SLUp_G_STRtab}, {0, nullptr, nullptr}};
	ASSERT_EQ(STRp_DeathStrTab(slu), 0);
	SLU_File file{};
	EXPECT_EQ(SLU_InitFile(reinterpret_cast<FILE_Spec>(&file), &file), 0x1C01);
	ExpectReport("no strings for pkg #33!", VT_PkgSTR, U_SevFatal);
	ASSERT_EQ(STRp_BirthStrTab(slu), 0);
}

} // namespace
