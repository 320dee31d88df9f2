/*
 * Tests how file specifications are stored in a chunk file. SLU_WriteFileSpec writes an 'Alas'
 * list holding one 'alas' chunk, whose bytes are the flattened alias made relative to the chunk
 * file's own spec. SLU_ReadAliasRec reads it back either from outside the list or, with a parent
 * cursor and flag 1, from inside it. A truncated or missing record yields a null alias and one
 * report.
 */
#include "SLU_TestFixture.h"

#include <cstring>

#include "EMUL.h"

namespace {

using slu_test::Bytes;
using slu_test::Chunk;
using slu_test::ChunkFileTest;
using slu_test::Id;
using slu_test::List;
using slu_test::Text;

// Disposes the alias when the holder leaves scope, including when an ASSERT returns early.
struct AliasHolder {
	FILE_Alias alias = nullptr;
	~AliasHolder() { FILE_DisposeAliasRec(alias); }
};

std::string AliasPath(FILE_Alias alias)
{
	// The buffer starts zeroed, so the returned string ends at the path even if the call writes
	// nothing.
	char path[FILE_PATH_MAX] = {};
	EXPECT_EQ(FILE_InqAliasRecFullPath(alias, path, sizeof path), 0);
	return path;
}

Bytes Flat(FILE_Alias alias)
{
	// Copies the flattened alias out of its handle, then frees the handle, so only the plain bytes
	// remain.
	Handle flat = nullptr;
	EXPECT_EQ(FILE_FlattenAliasRec(alias, &flat), 0);
	Bytes bytes(*flat, *flat + GetHandleSize(flat));
	DisposeHandle(flat);
	return bytes;
}

TEST_F(ChunkFileTest, FileSpecificationsAreStoredAsAliasChunks)
{
	OpenNew();
	FILE_Spec footage = nullptr;
	ASSERT_EQ(FILE_New(Path("footage/shot.tif").c_str(), &footage), 0);
	ASSERT_EQ(SLU_WriteFileSpec(&state, footage, spec_), 0);
	ASSERT_EQ(SLU_WriteAtom(&state, Id("next"), 2, "ok"), 0);

	AliasHolder expected;
	ASSERT_EQ(FILE_NewAliasRec(footage, spec_, &expected.alias), 0);
	FILE_Dispose(footage);
	const Bytes bytes = FileBytes();
	EXPECT_EQ(bytes, slu_test::Concat({List("Alas", {Chunk("alas", Flat(expected.alias))}),
	                                   Chunk("next", Text("ok"))}));

	Seek(0);
	AliasHolder read;
	// With no parent and flag 0 the reader descends into 'Alas' and then 'alas' from the current
	// position, and leaves the file ready for the following 'next' chunk.
	ASSERT_EQ(SLU_ReadAliasRec(&state, nullptr, 0, &read.alias), 0);
	EXPECT_EQ(AliasPath(read.alias), Path("footage/shot.tif"));
	char next[2];
	ASSERT_EQ(SLU_ReadAtom(&state, Id("next"), nullptr, sizeof next, next, nullptr), 0);

	/* A caller already inside 'Alas' only descends to 'alas'. */
	Seek(0);
	SLU_Cursor alas;
	ASSERT_EQ(SLU_Descend(&state, SLU_ID_LIST, SLU_ID_ALAS_LIST, nullptr, &alas, nullptr), 0);
	AliasHolder inside;
	ASSERT_EQ(SLU_ReadAliasRec(&state, &alas, 1, &inside.alias), 0);
	EXPECT_EQ(AliasPath(inside.alias), Path("footage/shot.tif"));
	ASSERT_EQ(SLU_Ascend(&state, &alas), 0);
	ExpectNoReport();
}

TEST_F(ChunkFileTest, AliasReadingIsBoundedByItsAtom)
{
	AliasHolder alias;
	FILE_Spec target = nullptr;
	ASSERT_EQ(FILE_New("/work/a.tif", &target), 0);
	ASSERT_EQ(FILE_NewAliasRec(target, nullptr, &alias.alias), 0);
	FILE_Dispose(target);
	Bytes record = Flat(alias.alias);
	/* The atom keeps only part of the record; the rest of the bytes follow outside it. */
	const Bytes cut(record.begin(), record.begin() + 12);
	const Bytes tail(record.begin() + 12, record.end());
	OpenBytes(slu_test::Concat({List("Alas", {Chunk("alas", cut)}), tail}));
	AliasHolder read;
	EXPECT_EQ(SLU_ReadAliasRec(&state, nullptr, 0, &read.alias), 2);
	EXPECT_EQ(read.alias, nullptr);
	ExpectReport("alias record damaged", VT_PkgFILE);

	// The first file is closed and spec_ cleared before OpenBytes opens a second file in its
	// place.
	FILE_Dispose(spec_);
	spec_ = nullptr;
	OpenBytes(List("Alas", {Chunk("nope", Text("x"))}), "missing.chunks");
	EXPECT_EQ(SLU_ReadAliasRec(&state, nullptr, 0, &read.alias), SLU_ErrMissingData);
	ExpectReport("missing data in file.");
	// Flag 1, meaning the caller is already inside the list, needs a parent cursor; without one
	// the call fails with 3.
	EXPECT_EQ(SLU_ReadAliasRec(&state, nullptr, 1, &read.alias), 3);
	ExpectReport("bad parameter");
}

} // namespace
