/*
 * Tests the resource file emulation: creating and opening files, the byte layout written on close,
 * and lookup by type with ID or name. It also covers who owns resource handles, writing back
 * changes, the search across several open files and the refusal of bad or damaged input.
 * EmulResourceTest gives each test a fresh directory under /tmp. Its TearDown checks that no file
 * is left current and that the allocated byte count is back where it began, which also shows that
 * closing a file frees the handles it loaded or took. MakeSample builds the shared file through
 * the API, so the layout test checks the writer and the other tests read its output.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EMUL.h"

namespace {

constexpr ResType kText = 0x54455854;  /* 'TEXT' */
constexpr ResType kData = 0x44415441;  /* 'DATA' */

using Bytes = std::vector<uint8_t>;

// Returns an empty vector if the file cannot be opened.
Bytes ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

// Reads *h for the handle's full size, so the handle must have a block.
std::string Contents(Handle h)
{
	return std::string(*h, (size_t)GetHandleSize(h));
}

Handle HandleWith(const std::string &text)
{
	Handle h = NewHandle((Size)text.size());
	std::memcpy(*h, text.data(), text.size());
	return h;
}

/* A scratch directory; every file opened by a test is closed by it. */
class EmulResourceTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp replaces the XXXXXX in place, so the array holds the created path afterwards.
		char pattern[] = "/tmp/vt_emul_res_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir_ = pattern;
		startBytes_ = EMUL_GetAllocatedBytes();
	}
	void TearDown() override
	{
		// A current file of 0 is taken to mean that every opened file was closed.
		EXPECT_EQ(CurResFile(), 0) << "a test left a resource file open";
		EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes_);
		std::string cmd = "rm -rf '" + dir_ + "'";
		EXPECT_EQ(std::system(cmd.c_str()), 0);
	}
	std::string Path(const char *name) const { return dir_ + "/" + name; }

	/* A file holding 'TEXT' 128 "hello" (named "greeting") and 'DATA' -3 (four bytes). */
	std::string MakeSample()
	{
		const std::string path = Path("sample.rsrc");
		EXPECT_EQ(EMUL_CreateResFile(path.c_str()), noErr);
		// Flag 0 opens for writing and 1 opens read-only, as ReadOnlyFileIsNeverWritten and
		// UnwritableFileIsRefusedForWriting show.
		const int16_t ref = EMUL_OpenResFile(path.c_str(), 0);
		EXPECT_GT(ref, 0);
		// The added handles are not disposed of here; the file takes them, and the leak check in
		// TearDown shows that closing frees them.
		AddResource(HandleWith("hello"), kText, 128, "greeting");
		EXPECT_EQ(ResError(), noErr);
		AddResource(HandleWith(std::string("\x01\x02\x03\x04", 4)), kData, -3, "");
		EXPECT_EQ(ResError(), noErr);
		CloseResFile(ref);
		EXPECT_EQ(ResError(), noErr);
		return path;
	}

	std::string dir_;
	uint64_t startBytes_ = 0;
};

TEST_F(EmulResourceTest, WrittenFileHasTheDocumentedLayout)
{
	const Bytes bytes = ReadFile(MakeSample());
	// The header is the magic, a 4-byte big-endian format version 1 and an entry count of 2. Each
	// entry holds its type, a 2-byte big-endian signed ID (0x0080 = 128, 0xFFFD = -3), a name
	// length byte and the name, a 4-byte big-endian data length and the data: 51 bytes in all.
	const Bytes expected = {
		'V', 'R', 'S', 'F', 0, 0, 0, 1, 0, 0, 0, 2,
		'T', 'E', 'X', 'T', 0x00, 0x80, 8, 'g', 'r', 'e', 'e', 't', 'i', 'n', 'g',
		0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o',
		'D', 'A', 'T', 'A', 0xFF, 0xFD, 0, 0, 0, 0, 4, 1, 2, 3, 4,
	};
	EXPECT_EQ(bytes, expected);
}

TEST_F(EmulResourceTest, ReadBackByIdAndName)
{
	const std::string path = MakeSample();
	// Opening makes the file current.
	const int16_t ref = EMUL_OpenResFile(path.c_str(), 1);
	ASSERT_GT(ref, 0);
	EXPECT_EQ(CurResFile(), ref);

	Handle text = GetResource(kText, 128);
	ASSERT_NE(text, nullptr);
	EXPECT_EQ(Contents(text), "hello");
	// A loaded resource is kept by the file, and the same handle is returned on later requests,
	// whether by ID or by name.
	EXPECT_EQ(GetResource(kText, 128), text) << "asking twice gives the same handle";
	EXPECT_EQ(GetNamedResource(kText, "greeting"), text);
	EXPECT_EQ((uint8_t)HGetState(text) & EMUL_StateResource, EMUL_StateResource);

	int16_t id = 0;
	ResType type = 0;
	// 256 bytes hold a name of up to 255 characters and its terminator.
	char name[256];
	GetResInfo(text, &id, &type, name);
	EXPECT_EQ(ResError(), noErr);
	EXPECT_EQ(id, 128);
	EXPECT_EQ(type, kText);
	EXPECT_STREQ(name, "greeting");

	Handle data = Get1Resource(kData, -3);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(Contents(data), std::string("\x01\x02\x03\x04", 4));

	EXPECT_EQ(GetResource(kText, 129), nullptr);
	EXPECT_EQ(ResError(), resNotFound);
	EXPECT_EQ(GetNamedResource(kText, "other"), nullptr);
	EXPECT_EQ(ResError(), resNotFound);
	CloseResFile(ref);
}

TEST_F(EmulResourceTest, ResourceHandlesBelongToTheirFile)
{
	const int16_t ref = EMUL_OpenResFile(MakeSample().c_str(), 1);
	Handle text = GetResource(kText, 128);
	// Only the file may free a resource handle: DisposeHandle refuses it and the handle stays
	// live.
	DisposeHandle(text);
	EXPECT_EQ(MemError(), memWZErr) << "a resource handle is released, not disposed";
	EXPECT_TRUE(EMUL_IsValidHandle(text));

	/* A purged resource is reloaded on the next request. */
	HPurge(text);
	// Emptying the purgeable resource simulates a purge; GetResource then reloads the data into
	// the same handle.
	EmptyHandle(text);
	EXPECT_EQ(*text, nullptr);
	EXPECT_EQ(GetResource(kText, 128), text);
	ASSERT_NE(*text, nullptr);
	EXPECT_EQ(Contents(text), "hello");

	// Release frees the handle itself, not only its data.
	ReleaseResource(text);
	EXPECT_EQ(ResError(), noErr);
	EXPECT_FALSE(EMUL_IsValidHandle(text));

	Handle detached = GetResource(kText, 128);
	// Detaching hands the handle to the caller. The resource bit clears and the file drops it, so
	// the next GetResource loads a new handle and a second detach finds nothing.
	DetachResource(detached);
	EXPECT_EQ(ResError(), noErr);
	EXPECT_EQ(HGetState(detached) & EMUL_StateResource, 0);
	EXPECT_NE(GetResource(kText, 128), detached) << "the file loads a fresh copy";
	DetachResource(detached);
	EXPECT_EQ(ResError(), resNotFound);
	// Closing frees the new copy but not the detached handle, which the test disposes of.
	CloseResFile(ref);
	EXPECT_TRUE(EMUL_IsValidHandle(detached)) << "a detached handle survives its file";
	DisposeHandle(detached);
}

TEST_F(EmulResourceTest, ChangesAreWrittenBackOnlyWhenMarked)
{
	const std::string path = MakeSample();
	int16_t ref = EMUL_OpenResFile(path.c_str(), 0);
	Handle text = GetResource(kText, 128);
	// Changing the bytes without ChangedResource leaves the change in memory only.
	std::memcpy(*text, "HELLO", 5);
	CloseResFile(ref);  /* not marked: the file keeps the old text */

	ref = EMUL_OpenResFile(path.c_str(), 0);
	text = GetResource(kText, 128);
	EXPECT_EQ(Contents(text), "hello");
	// The resource grows from 5 to 11 bytes and ChangedResource marks it. The mark outlives
	// ReleaseResource, so UpdateResFile writes the new data.
	SetHandleSize(text, 11);
	std::memcpy(*text, "hello world", 11);
	ChangedResource(text);
	EXPECT_EQ(ResError(), noErr);
	ReleaseResource(text);  /* the marked change survives the release */
	UpdateResFile(ref);
	EXPECT_EQ(ResError(), noErr);
	CloseResFile(ref);

	ref = EMUL_OpenResFile(path.c_str(), 1);
	EXPECT_EQ(Contents(GetResource(kText, 128)), "hello world");
	CloseResFile(ref);
}

TEST_F(EmulResourceTest, ReadOnlyFileIsNeverWritten)
{
	const std::string path = MakeSample();
	const Bytes before = ReadFile(path);
	const int16_t ref = EMUL_OpenResFile(path.c_str(), 1);
	Handle extra = HandleWith("x");
	// A read-only file refuses additions and removals. ChangedResource's result is not checked,
	// only that the file's bytes are unchanged after the close.
	AddResource(extra, kText, 1, "");
	EXPECT_EQ(ResError(), addResFailed);
	Handle text = GetResource(kText, 128);
	RemoveResource(text);
	EXPECT_EQ(ResError(), rmvResFailed);
	ChangedResource(text);
	CloseResFile(ref);
	EXPECT_EQ(ReadFile(path), before);
	// The refused handle stays the caller's to dispose of.
	DisposeHandle(extra);
}

TEST_F(EmulResourceTest, AddAndRemove)
{
	const std::string path = MakeSample();
	int16_t ref = EMUL_OpenResFile(path.c_str(), 0);
	Handle dup = HandleWith("dup");
	// Each refused add leaves dup with the caller, so it can still be added once the arguments are
	// valid.
	AddResource(dup, kText, 128, "");
	EXPECT_EQ(ResError(), addResFailed) << "the file holds TEXT 128 already";
	// 256 characters is one more than a single name length byte can hold.
	AddResource(dup, kText, 7, std::string(256, 'n').c_str());
	EXPECT_EQ(ResError(), addResFailed) << "names are limited to 255 characters";
	AddResource(GetResource(kText, 128), kText, 8, "");
	EXPECT_EQ(ResError(), addResFailed) << "already a resource";
	AddResource(dup, kText, 7, std::string(255, 'n').c_str());
	EXPECT_EQ(ResError(), noErr);

	Handle removed = GetResource(kData, -3);
	// Removal turns the handle back into an ordinary one that the file no longer frees, so the
	// test disposes of it after closing.
	RemoveResource(removed);
	EXPECT_EQ(ResError(), noErr);
	EXPECT_EQ(GetResource(kData, -3), nullptr);
	CloseResFile(ref);
	DisposeHandle(removed);  /* an ordinary handle again, the caller's */
	EXPECT_EQ(MemError(), noErr);

	// Reopening read-only shows that the add and the removal were written at close.
	ref = EMUL_OpenResFile(path.c_str(), 1);
	EXPECT_EQ(Contents(GetResource(kText, 7)), "dup");
	EXPECT_EQ(GetResource(kData, -3), nullptr);
	CloseResFile(ref);
}

TEST_F(EmulResourceTest, ChainSearchesFromCurrentFileToTheApplicationFile)
{
	const std::string appPath = Path("app.rsrc");
	const std::string docPath = Path("doc.rsrc");
	// doc gets TEXT 1 and app gets TEXT 1 and TEXT 2, so the text found for ID 1 shows which file
	// was searched first.
	ASSERT_EQ(EMUL_CreateResFile(docPath.c_str()), noErr);
	int16_t doc = EMUL_OpenResFile(docPath.c_str(), 0);
	AddResource(HandleWith("doc"), kText, 1, "");
	CloseResFile(doc);
	ASSERT_EQ(EMUL_CreateResFile(appPath.c_str()), noErr);
	int16_t app = EMUL_OpenResFile(appPath.c_str(), 0);
	AddResource(HandleWith("app"), kText, 1, "");
	AddResource(HandleWith("app only"), kText, 2, "");
	CloseResFile(app);

	doc = EMUL_OpenResFile(docPath.c_str(), 1);
	app = EMUL_OpenApplicationResFile(appPath.c_str());
	ASSERT_GT(app, 0);
	EXPECT_EQ(Contents(GetResource(kText, 1)), "doc") << "the application file is searched last";
	EXPECT_EQ(Contents(GetResource(kText, 2)), "app only");
	UseResFile(doc);
	EXPECT_EQ(Get1Resource(kText, 2), nullptr) << "Get1Resource looks in the current file only";
	UseResFile(app);
	EXPECT_EQ(Contents(GetResource(kText, 1)), "app") << "the search starts at the current file";
	// An unknown file number is refused, and the current file stays app.
	UseResFile(999);
	EXPECT_EQ(ResError(), resFNotFound);
	EXPECT_EQ(CurResFile(), app);

	// Opening a file that is already open returns its existing number rather than a second one.
	EXPECT_EQ(EMUL_OpenResFile(docPath.c_str(), 1), doc) << "an open file keeps its number";
	CloseResFile(doc);
	EXPECT_EQ(CurResFile(), app);
	CloseResFile(app);
	// The second close finds no such file.
	CloseResFile(app);
	EXPECT_EQ(ResError(), resFNotFound);
}

TEST_F(EmulResourceTest, OpenAndCreateErrors)
{
	// A failed open returns -1 and sets ResError.
	EXPECT_EQ(EMUL_OpenResFile(Path("missing").c_str(), 1), -1);
	EXPECT_EQ(ResError(), fnfErr);
	EXPECT_EQ(EMUL_OpenResFile(nullptr, 1), -1);
	EXPECT_EQ(ResError(), bdNamErr);
	EXPECT_EQ(EMUL_CreateResFile(Path("new").c_str()), noErr);
	EXPECT_EQ(EMUL_CreateResFile(Path("new").c_str()), dupFNErr);
	EXPECT_EQ(EMUL_CreateResFile(Path("no/such/dir").c_str()), dirNFErr);
	EXPECT_EQ(EMUL_OpenResFile(dir_.c_str(), 1), -1) << "a directory is not a resource file";
	// With no file open, lookups fail with resNotFound.
	EXPECT_EQ(GetResource(kText, 1), nullptr);
	EXPECT_EQ(ResError(), resNotFound);
	AddResource(nullptr, kText, 1, "");
	EXPECT_EQ(ResError(), addResFailed);
	GetResInfo(nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(ResError(), resNotFound);
}

/* Every truncation and a set of corruptions of a valid file open as mapReadErr, and nothing is
 * read outside the file (the address sanitizer watches). */
TEST_F(EmulResourceTest, DamagedFilesAreRefused)
{
	const Bytes good = ReadFile(MakeSample());
	const std::string damaged = Path("damaged.rsrc");
	// Lengths 0 through 50 cut the 51-byte sample at every point, the empty file included.
	for (size_t length = 0; length < good.size(); ++length) {
		WriteFile(damaged, Bytes(good.begin(), good.begin() + (std::ptrdiff_t)length));
		EXPECT_EQ(EMUL_OpenResFile(damaged.c_str(), 1), -1) << "truncated at " << length;
		EXPECT_EQ(ResError(), mapReadErr) << "truncated at " << length;
	}

	struct Corruption {
		const char *what;
		size_t offset;
		uint8_t value;
	};
	// Offsets into the sample: 7 is the low byte of the version, 11 the low byte of the count (3
	// entries where there are 2), 8 the count's high byte, 18 the first name length (8 becomes
	// 255), 27 the high byte of the first data length and 40 the second entry's ID.
	const Corruption corruptions[] = {
		{"magic", 0, 'X'},
		{"format version", 7, 2},
		{"entry count too large", 11, 3},
		{"entry count huge", 8, 0xFF},
		{"name length past the end", 18, 0xFF},
		{"data length past the end", 27, 0x7F},
		{"second id equal to the first (duplicate)", 40, 0x80},
	};
	for (const Corruption &c : corruptions) {
		Bytes bytes = good;
		bytes[c.offset] = c.value;
		// Bytes 36–41 hold the second entry's type and ID; rewriting them as TEXT 0x0080 repeats
		// the first entry's type and ID.
		if (c.offset == 40) {  /* make the second entry TEXT 128 as well */
			std::memcpy(&bytes[36], "TEXT", 4);
			bytes[40] = 0x00;
			bytes[41] = 0x80;
		}
		WriteFile(damaged, bytes);
		EXPECT_EQ(EMUL_OpenResFile(damaged.c_str(), 1), -1) << c.what;
		EXPECT_EQ(ResError(), mapReadErr) << c.what;
	}
	// A single extra byte after the last entry is also refused, so the entries must end exactly at
	// the end of the file.
	Bytes trailing = good;
	trailing.push_back(0);
	WriteFile(damaged, trailing);
	EXPECT_EQ(EMUL_OpenResFile(damaged.c_str(), 1), -1) << "trailing bytes";
	EXPECT_EQ(ResError(), mapReadErr);
}

TEST_F(EmulResourceTest, UnwritableFileIsRefusedForWriting)
{
	// root ignores the permission bits, so the read-write open would not fail.
	if (geteuid() == 0)
		GTEST_SKIP() << "root may write anything";
	const std::string path = MakeSample();
	// The file becomes read-only for everyone: opening for writing fails with permErr, while
	// opening read-only works. The directory stays writable, so TearDown can still remove it.
	ASSERT_EQ(chmod(path.c_str(), 0444), 0);
	EXPECT_EQ(EMUL_OpenResFile(path.c_str(), 0), -1);
	EXPECT_EQ(ResError(), permErr);
	const int16_t ref = EMUL_OpenResFile(path.c_str(), 1);
	EXPECT_GT(ref, 0);
	CloseResFile(ref);
}

} // namespace
