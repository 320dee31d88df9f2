/*
 * SLU_TestFixture.h -- a library started with FILE born, a temporary folder per test, a chunk file
 * open in it, and a builder of chunk bytes for files made by hand (valid or damaged).
 */
#ifndef SLU_TEST_FIXTURE_H
#define SLU_TEST_FIXTURE_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FILE.h"
#include "SLU.h"
#include "VT_TestSupport.h"

namespace slu_test {

using Bytes = std::vector<uint8_t>;

inline ResType Id(const char (&code)[5])
{
	return SLU_FOURCC(code[0], code[1], code[2], code[3]);
}

inline void PutU32(Bytes &out, uint32_t value)
{
	out.insert(out.end(), {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8),
	                       (uint8_t)value});
}

/* A chunk with the given id and data; size defaults to the data's, and the pad byte is added for
 * an odd size unless told otherwise. A damaged chunk states a size its data does not have. */
inline Bytes Chunk(const char (&id)[5], const Bytes &data, int64_t statedSize = -1, bool pad = true)
{
	Bytes out;
	PutU32(out, Id(id));
	PutU32(out, (uint32_t)(statedSize >= 0 ? statedSize : (int64_t)data.size()));
	out.insert(out.end(), data.begin(), data.end());
	if (pad && (data.size() & 1))
		out.push_back(0);
	return out;
}

inline Bytes Text(const std::string &text)
{
	return Bytes(text.begin(), text.end());
}

/* 'LIST' with the list type and the children one after another. */
inline Bytes List(const char (&type)[5], const std::vector<Bytes> &children)
{
	Bytes data;
	PutU32(data, Id(type));
	for (const Bytes &child : children)
		data.insert(data.end(), child.begin(), child.end());
	return Chunk("LIST", data);
}

inline Bytes Concat(const std::vector<Bytes> &parts)
{
	Bytes out;
	for (const Bytes &part : parts)
		out.insert(out.end(), part.begin(), part.end());
	return out;
}

class ChunkFileTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		vt_test::LibraryTest::SetUp();
		ASSERT_EQ(FILE_Birth(), 0);
		char pattern[] = "/tmp/vt-slu-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir_ = pattern;
		messages.Clear();
	}
	void TearDown() override
	{
		FILE_Dispose(spec_);
		nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
		EXPECT_EQ(FILE_Death(), 0);
		vt_test::LibraryTest::TearDown();
	}

	std::string Path(const std::string &name) const { return dir_ + "/" + name; }

	/* A new empty file open for reading and writing, ready in state. */
	void OpenNew(const std::string &name = "out.chunks")
	{
		Open(name, FILE_PermReadWrite, true);
	}
	/* A file holding bytes, open for reading, ready in state. */
	void OpenBytes(const Bytes &bytes, const std::string &name = "in.chunks")
	{
		std::ofstream(Path(name), std::ios::binary)
			.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
		Open(name, FILE_PermRead, false);
	}
	/* The bytes of the open file as they are on disk (the write buffer flushed). */
	Bytes FileBytes()
	{
		EXPECT_EQ(FILE_Flush(spec_), 0);
		std::ifstream in(Path(name_), std::ios::binary);
		return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	int64_t Position()
	{
		int64_t position = -1;
		EXPECT_EQ(FILE_InqPos(spec_, &position), 0);
		return position;
	}
	void Seek(int64_t position) { ASSERT_EQ(FILE_SetPos(spec_, FILE_FromStart, position), 0); }

	/* The one report made since the last check contains text and comes from package pkg. */
	void ExpectReport(const std::string &text, int32_t pkg = VT_PkgSLU, int32_t severity = U_SevError)
	{
		ASSERT_EQ(messages.logged.size(), 1u)
			<< (messages.logged.empty() ? "no report" : messages.logged.back().text);
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr(text));
		EXPECT_EQ(messages.logged[0].loc >> 16, pkg);
		EXPECT_EQ(messages.logged[0].severity, severity);
		messages.Clear();
	}
	void ExpectNoReport()
	{
		EXPECT_TRUE(messages.logged.empty()) << messages.logged.front().text;
		messages.Clear();
	}

	SLU_File state{};
	FILE_Spec spec_ = nullptr;
	std::string dir_;

private:
	void Open(const std::string &name, int32_t permission, bool create)
	{
		name_ = name;
		ASSERT_EQ(FILE_New(Path(name).c_str(), &spec_), 0);
		ASSERT_EQ(FILE_OpenPlus(spec_, permission, create ? FILE_OpenCreate | FILE_OpenTruncate : 0),
		          0);
		ASSERT_EQ(SLU_InitFile(spec_, &state), 0);
	}
	static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
	{
		std::remove(path);
		return 0;
	}
	std::string name_;
};

} // namespace slu_test

#endif
