/*
 * FILE_TestFixture.h -- a library started with FILE born, and a temporary folder per test.
 */
#ifndef FILE_TEST_FIXTURE_H
#define FILE_TEST_FIXTURE_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FILE.h"
#include "VT_TestSupport.h"

namespace file_test {

/* Disposes a specification at the end of a scope. */
class SpecHolder {
public:
	SpecHolder() = default;
	explicit SpecHolder(FILE_Spec spec) : spec_(spec) {}
	// Disposes the held spec at scope end. Copying is deleted so that only one holder can dispose
	// a given spec.
	~SpecHolder() { FILE_Dispose(spec_); }
	SpecHolder(const SpecHolder &) = delete;
	SpecHolder &operator=(const SpecHolder &) = delete;
	FILE_Spec get() const { return spec_; }
	// Lets FILE_ calls that create a spec write straight into the holder.
	FILE_Spec *out() { return &spec_; }
	// Hands the spec to the caller and nulls the holder's copy, so the destructor no longer
	// disposes it.
	FILE_Spec release()
	{
		FILE_Spec spec = spec_;
		spec_ = nullptr;
		return spec;
	}
	// Lets a holder be passed wherever a FILE_Spec is expected.
	operator FILE_Spec() const { return spec_; }

private:
	FILE_Spec spec_ = nullptr;
};

class FileTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		vt_test::LibraryTest::SetUp();
		// The library is started before each test, so tests that call FILE_Birth again expect it
		// to fail.
		ASSERT_EQ(FILE_Birth(), 0);
		// mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder.
		char pattern[] = "/tmp/vt-file-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir_ = pattern;
		// Reports made during setup are dropped so that ExpectReport sees only the test's own
		// reports.
		messages.Clear();
	}
	void TearDown() override
	{
		// Specs made by Spec are disposed before FILE_Death.
		owned_.clear();
		// FTW_DEPTH visits a folder's contents before the folder itself, so each folder is empty
		// when removed. FTW_PHYS stops the walk from following symbolic links, and 16 limits the
		// descriptors held open.
		nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
		EXPECT_EQ(FILE_Death(), 0);
		vt_test::LibraryTest::TearDown();
	}

	std::string Path(const std::string &name) const { return dir_ + "/" + name; }

	/* A specification of name in the test folder (disposed at the end of the test). */
	FILE_Spec Spec(const std::string &name)
	{
		FILE_Spec spec = nullptr;
		EXPECT_EQ(FILE_New(Path(name).c_str(), &spec), 0) << name;
		// The fixture keeps ownership; callers must not dispose what Spec returns.
		owned_.emplace_back(new SpecHolder(spec));
		return spec;
	}

	static void WriteText(const std::string &path, const std::string &text)
	{
		std::ofstream out(path, std::ios::binary);
		out << text;
	}
	static std::string ReadText(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	static bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

	/* The one report made since the last check: its text and its location. */
	void ExpectReport(const std::string &text, int32_t severity = U_SevError)
	{
		// Exactly one report must exist. On failure the message is the last report's text, or "no
		// report".
		ASSERT_EQ(messages.logged.size(), 1u) << (messages.logged.empty() ? "no report"
		                                                                   : messages.logged.back().text);
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr(text));
		// The top 16 bits of the location name the reporting package.
		EXPECT_EQ(messages.logged[0].loc >> 16, VT_PkgFILE);
		EXPECT_EQ(messages.logged[0].severity, severity);
		messages.Clear();
	}
	void ExpectNoReport()
	{
		// The streamed message is built only when the check fails, so front() is reached only on a
		// non-empty list.
		EXPECT_TRUE(messages.logged.empty()) << messages.logged.front().text;
		messages.Clear();
	}

	std::string dir_;

private:
	static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
	{
		// remove() deletes both files and empty folders; returning 0 lets the walk go on past any
		// failure.
		std::remove(path);
		return 0;
	}
	std::vector<std::unique_ptr<SpecHolder>> owned_;
};

} // namespace file_test

#endif
