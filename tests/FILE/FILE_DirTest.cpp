/*
 * Tests folder listing, entries looked up by name, parent folders, the parts of a location, and
 * volume queries, all run against the fixture's temporary folder. Each test makes files with the
 * fixture's helpers, then compares names or full paths, and checks the report left by each failing
 * call.
 */
#include "FILE_TestFixture.h"

#include <sys/stat.h>

#include <cstring>

namespace {

using file_test::FileTest;
using file_test::SpecHolder;

// Returns the spec's name; the EXPECT records any failure.
std::string NameOf(FILE_Spec spec)
{
	char name[FILE_NAME_SIZE];
	EXPECT_EQ(FILE_InqName(spec, name), 0);
	return name;
}

TEST_F(FileTest, FolderListingIsSortedAndHidesResourceForks)
{
	WriteText(Path("b.tif"), "");
	WriteText(Path("a.tif"), "");
	WriteText(Path(".a.tif.rsrc"), "");      /* a's resource fork: not listed */
	WriteText(Path(".orphan.rsrc"), "");     /* no file "orphan": listed */
	ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
	SpecHolder folder;
	ASSERT_EQ(FILE_New(dir_.c_str(), folder.out()), 0);
	int32_t count = 0;
	ASSERT_EQ(FILE_DirFileCount(folder, &count), 0);
	// Four entries: the orphan fork, both images and the subfolder.
	ASSERT_EQ(count, 4);
	std::vector<std::string> names;
	for (int32_t i = 0; i < count; ++i) {
		SpecHolder entry;
		ASSERT_EQ(FILE_DirInqFileSpec(folder, i, entry.out()), 0);
		names.push_back(NameOf(entry));
	}
	// Names sort by byte value, so the leading '.' comes before the letters.
	EXPECT_EQ(names, (std::vector<std::string>{".orphan.rsrc", "a.tif", "b.tif", "sub"}));

	SpecHolder beyond;
	// Index 4 is one past the last entry, so no spec is returned.
	EXPECT_EQ(FILE_DirInqFileSpec(folder, 4, beyond.out()), fnfErr);
	EXPECT_EQ(beyond.get(), nullptr);
	ExpectReport("not found");

	/* Starting again lists the folder again. */
	WriteText(Path("!first.tif"), "");
	SpecHolder first;
	ASSERT_EQ(FILE_DirInqFileSpec(folder, 0, first.out()), 0);
	// '!' sorts before '.', so asking for index 0 after the new file was written must show that
	// file first.
	EXPECT_EQ(NameOf(first), "!first.tif");
}

TEST_F(FileTest, EntriesByNameNeverLeaveTheFolder)
{
	SpecHolder folder;
	ASSERT_EQ(FILE_New(dir_.c_str(), folder.out()), 0);
	// The empty name, the dot names and any name with a separator are refused, so a lookup by name
	// can never reach outside the folder.
	for (const char *bad : {"", ".", "..", "../x", "a/b"}) {
		SpecHolder entry;
		EXPECT_EQ(FILE_DirInqFileSpecByName(folder, bad, entry.out()), bdNamErr) << bad;
		EXPECT_EQ(entry.get(), nullptr);
		ExpectReport("invalid file name");
	}
	SpecHolder entry;
	// A name that does not exist yet still gets a spec.
	ASSERT_EQ(FILE_DirInqFileSpecByName(folder, "later.tif", entry.out()), 0);
	char path[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqFullPath(entry, path, sizeof path), 0);
	EXPECT_EQ(std::string(path), Path("later.tif"));
}

TEST_F(FileTest, ParentFoldersEndAtTheRoot)
{
	SpecHolder spec, parent, grand;
	// "/a/b" need not exist for its parents to be found.
	ASSERT_EQ(FILE_New("/a/b", spec.out()), 0);
	ASSERT_EQ(FILE_ParentDir(spec, parent.out()), 0);
	ASSERT_EQ(FILE_ParentDir(parent, grand.out()), 0);
	char path[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqFullPath(grand, path, sizeof path), 0);
	EXPECT_STREQ(path, "/");
	int32_t isRoot = 0;
	ASSERT_EQ(FILE_InqIsRoot(grand, &isRoot), 0);
	EXPECT_EQ(isRoot, 1);
	ASSERT_EQ(FILE_InqIsRoot(parent, &isRoot), 0);
	EXPECT_EQ(isRoot, 0);
	SpecHolder above;
	// The root has no parent, and asking for one is a parameter error that leaves no spec.
	EXPECT_EQ(FILE_ParentDir(grand, above.out()), paramErr);
	EXPECT_EQ(above.get(), nullptr);
	ExpectReport("illegal search for parent directory of root.");

	// The location splits a spec into folder, name and volume; here the volume starts with '/'.
	FILE_Location location;
	ASSERT_EQ(FILE_InqLocSpec(Spec("x.tif"), &location), 0);
	EXPECT_EQ(std::string(location.folder), dir_);
	EXPECT_STREQ(location.name, "x.tif");
	EXPECT_EQ(location.volume[0], '/');
}

TEST_F(FileTest, VolumesAreMountPointsWithFreeSpace)
{
	int32_t count = 0;
	ASSERT_EQ(FILE_VolCount(&count), 0);
	ASSERT_GE(count, 1);
	bool sawRoot = false;
	for (int32_t i = 0; i < count; ++i) {
		SpecHolder volume;
		ASSERT_EQ(FILE_InqVolSpec(i, volume.out()), 0);
		char path[FILE_PATH_MAX];
		ASSERT_EQ(FILE_InqFullPath(volume, path, sizeof path), 0);
		sawRoot |= std::strcmp(path, "/") == 0;
		// No mount under /proc may be listed as a volume.
		EXPECT_NE(std::strncmp(path, "/proc", 5), 0) << path;
	}
	EXPECT_TRUE(sawRoot);
	SpecHolder none;
	// An index equal to the count names no volume.
	EXPECT_EQ(FILE_InqVolSpec(count, none.out()), nsvErr);
	messages.Clear();

	char volume[FILE_PATH_MAX];
	// A path that does not exist yet still gives its volume, which must be a prefix of the test
	// folder's paths.
	ASSERT_EQ(FILE_GetVolumeNameFromFullPath(Path("not/yet/there.tif").c_str(), volume, sizeof volume),
	          0);
	EXPECT_EQ(Path("x").rfind(volume, 0), 0u);

	FILE_Spec spec = Spec("not/yet/there.tif");  /* the nearest existing folder answers */
	uint64_t kb = 0;
	ASSERT_EQ(FILE_InqVolKBAvailable(spec, &kb), 0);
	EXPECT_GT(kb, 0u);
	uint32_t low = 0, high = 0;
	ASSERT_EQ(FILE_InqVolSpacePlusAvailable(spec, &low, &high), 0);
	const uint64_t bytes = (uint64_t)high << 32 | low;
	// Free space can change between the two queries, so up to 1024 KB of difference is allowed.
	EXPECT_GE(bytes / 1024 + 1024, kb);
	int32_t clamped = 0;
	ASSERT_EQ(FILE_InqVolSpaceAvailable(spec, &clamped), 0);
	// The 32-bit query clamps at INT32_MAX instead of wrapping.
	EXPECT_EQ((uint64_t)clamped, std::min<uint64_t>(bytes, INT32_MAX));
}

} // namespace
