/*
 * STR_TestFiles.h -- resource files of 'LStr' blocks for the STR tests.
 */
#ifndef STR_TEST_FILES_H
#define STR_TEST_FILES_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "EMUL.h"
#include "STR.h"

namespace str_test {

using Bytes = std::vector<char>;

/* An 'LStr' block declaring count strings and holding the given bytes after the count. */
inline Bytes LStr(int count, const std::string &packed)
{
	Bytes bytes{(char)(count >> 8), (char)(count & 0xFF)};
	bytes.insert(bytes.end(), packed.begin(), packed.end());
	return bytes;
}

/* A well-formed block of these strings. */
inline Bytes LStr(const std::vector<std::string> &strings)
{
	std::string packed;
	for (const std::string &s : strings)
		packed.append(s).push_back('\0');
	return LStr((int)strings.size(), packed);
}

inline std::vector<std::string> ParseLStr(Handle block)
{
	const char *data = *block;
	const size_t size = (size_t)GetHandleSize(block);
	std::vector<std::string> strings;
	const int count = ((uint8_t)data[0] << 8) | (uint8_t)data[1];
	size_t at = 2;
	for (int i = 0; i < count && at < size; ++i) {
		strings.emplace_back(data + at);
		at += strings.back().size() + 1;
	}
	EXPECT_EQ(at, size) << "the block holds exactly its strings";
	return strings;
}

struct Resource {
	int16_t id;
	const char *name;
	Bytes data;
};

/* A scratch directory whose resource files are opened read-only and closed again. */
class ResourceFiles {
public:
	ResourceFiles()
	{
		char pattern[] = "/tmp/vt_str_XXXXXX";
		if (mkdtemp(pattern))
			dir_ = pattern;
	}
	~ResourceFiles()
	{
		CloseAll();
		if (!dir_.empty()) {
			EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
		}
	}
	/* Closes every file still open (before a fixture checks that nothing is left allocated). */
	void CloseAll()
	{
		for (int16_t ref : open_)
			CloseResFile(ref);
		open_.clear();
	}
	ResourceFiles(const ResourceFiles &) = delete;
	ResourceFiles &operator=(const ResourceFiles &) = delete;

	/* Writes a file of 'LStr' resources and opens it; answers its reference number. */
	int16_t Open(const char *fileName, const std::vector<Resource> &resources)
	{
		const std::string path = dir_ + "/" + fileName;
		EXPECT_EQ(EMUL_CreateResFile(path.c_str()), noErr);
		const int16_t writer = EMUL_OpenResFile(path.c_str(), 0);
		EXPECT_GT(writer, 0);
		for (const Resource &r : resources) {
			Handle h = NewHandle((Size)r.data.size());
			if (!r.data.empty())
				std::memcpy(*h, r.data.data(), r.data.size());
			AddResource(h, STR_LSTR_TYPE, r.id, r.name);
			EXPECT_EQ(ResError(), noErr);
		}
		CloseResFile(writer);
		const int16_t ref = EMUL_OpenResFile(path.c_str(), 1);
		EXPECT_GT(ref, 0);
		open_.push_back(ref);
		return ref;
	}
	void Close(int16_t ref)
	{
		CloseResFile(ref);
		std::erase(open_, ref);
	}

private:
	std::string dir_;
	std::vector<int16_t> open_;
};

} // namespace str_test

#endif
