/*
 * Tests file-system operations on specs: creating, deleting, renaming, copying, duplicating,
 * exchanging contents, dates, symbolic links, flat locations and flushing of open files. A hidden
 * sibling named '.' + name + '.rsrc' acts as a file's resource fork. Several tests therefore check
 * that an operation on a file also moves, copies or removes that sibling. Each failing call is
 * checked for both its error code and the report it leaves.
 */
#include "FILE_TestFixture.h"

#include <sys/stat.h>

#include <cstring>

namespace {

using file_test::FileTest;
using file_test::SpecHolder;

TEST_F(FileTest, CreateAndDeleteReportTheirEndStates)
{
	FILE_Spec spec = Spec("new.txt");
	ASSERT_EQ(FILE_Create(spec, 0, 0), 0);
	int32_t exists = 0;
	ASSERT_EQ(FILE_InqExist(spec, &exists), 0);
	EXPECT_EQ(exists, 1);
	// Creating an existing file a second time is refused.
	EXPECT_EQ(FILE_Create(spec, 0, 0), dupFNErr);
	ExpectReport("file \"" + Path("new.txt") + "\" aleady exists.");

	// Create does not make missing folders.
	EXPECT_EQ(FILE_Create(Spec("no/such/folder.txt"), 0, 0), dirNFErr);
	ExpectReport("creating file");
	int32_t locExists = 1;
	ASSERT_EQ(FILE_InqLocExist(Spec("no/such/folder.txt"), &locExists), 0);
	EXPECT_EQ(locExists, 0);

	// Deleting the file must also remove its fork sibling.
	WriteText(Path(".new.txt.rsrc"), "fork");
	ASSERT_EQ(FILE_Delete(spec), 0);
	EXPECT_FALSE(Exists(Path("new.txt")));
	EXPECT_FALSE(Exists(Path(".new.txt.rsrc")));
	EXPECT_EQ(FILE_Delete(spec), fnfErr);
	ExpectReport("file \"" + Path("new.txt") + "\" not found.");

	FILE_Spec folder = Spec("sub/deeper");
	// Passing 1 also makes the missing "sub" folder; passing 0 for an existing folder is refused.
	ASSERT_EQ(FILE_CreateDir(folder, 1), 0);
	EXPECT_EQ(FILE_CreateDir(folder, 0), dupFNErr);
	messages.Clear();
	WriteText(Path("sub/deeper/x"), "x");
	// A folder that still holds a file cannot be deleted.
	EXPECT_EQ(FILE_Delete(folder), fBsyErr);
	ExpectReport("deleting file");
	ASSERT_EQ(FILE_Delete(Spec("sub/deeper/x")), 0);
	ASSERT_EQ(FILE_Delete(folder), 0);
	EXPECT_FALSE(Exists(Path("sub/deeper")));
}

TEST_F(FileTest, RenameStaysInItsFolderAndNeverReplaces)
{
	WriteText(Path("a.txt"), "A");
	WriteText(Path(".a.txt.rsrc"), "RA");
	WriteText(Path("b.txt"), "B");
	FILE_Spec spec = Spec("a.txt");
	// An empty name, a dot name or a name with a separator would take the file out of its folder,
	// so each is refused.
	for (const char *bad : {"", ".", "..", "../escape.txt", "sub/name.txt"}) {
		EXPECT_EQ(FILE_Rename(spec, bad), bdNamErr) << bad;
		ExpectReport("invalid file name");
	}
	// 256 characters are over the limit for one name.
	EXPECT_EQ(FILE_Rename(spec, std::string(256, 'n').c_str()), bdNamErr);
	ExpectReport("File name is too long.");
	// An existing name is never replaced, and b.txt keeps its content.
	EXPECT_EQ(FILE_Rename(spec, "b.txt"), dupFNErr);
	ExpectReport("file \"" + Path("b.txt") + "\" aleady exists.");
	EXPECT_EQ(ReadText(Path("b.txt")), "B");

	// Renaming also renames the fork sibling and updates the spec, which now names c.txt.
	ASSERT_EQ(FILE_Rename(spec, "c.txt"), 0);
	EXPECT_EQ(ReadText(Path("c.txt")), "A");
	EXPECT_EQ(ReadText(Path(".c.txt.rsrc")), "RA");
	EXPECT_FALSE(Exists(Path("a.txt")));
	EXPECT_FALSE(Exists(Path(".a.txt.rsrc")));
	char name[FILE_NAME_SIZE];
	ASSERT_EQ(FILE_InqName(spec, name), 0);
	EXPECT_STREQ(name, "c.txt");

	EXPECT_EQ(FILE_Rename(Spec("gone.txt"), "other.txt"), fnfErr);
	ExpectReport("not found");
}

TEST_F(FileTest, CopyTakesBothForksAndReplacesOnlyWhenAsked)
{
	WriteText(Path("src.tif"), "pixels");
	WriteText(Path(".src.tif.rsrc"), "fork");
	FILE_Spec src = Spec("src.tif");
	// Type, creator and modification date are set on the source, so the copy can be checked for
	// them.
	ASSERT_EQ(FILE_SetFileType(src, 0x54494646, 0x3842494D), 0);
	ASSERT_EQ(FILE_SetModDate(src, 1000000000), 0);
	FILE_Spec dst = Spec("dst.tif");
	ASSERT_EQ(FILE_Copy(src, dst, 0), 0);
	EXPECT_EQ(ReadText(Path("dst.tif")), "pixels");
	EXPECT_EQ(ReadText(Path(".dst.tif.rsrc")), "fork");
	ResType type = 0;
	ASSERT_EQ(FILE_InqFileType(dst, &type, nullptr), 0);
	EXPECT_EQ(type, 0x54494646u);
	FILE_DateValue date = 0;
	ASSERT_EQ(FILE_InqModDate(dst, &date), 0);
	EXPECT_EQ(date, 1000000000);

	WriteText(Path("src.tif"), "newer");
	// With the replace flag at 0 an existing target is left as it was.
	EXPECT_EQ(FILE_Copy(src, dst, 0), dupFNErr);
	ExpectReport("aleady exists");
	EXPECT_EQ(ReadText(Path("dst.tif")), "pixels");
	ASSERT_EQ(FILE_Copy(src, dst, 1), 0);
	EXPECT_EQ(ReadText(Path("dst.tif")), "newer");

	ASSERT_EQ(mkdir(Path("taken").c_str(), 0777), 0);
	// Even with replace on, a folder in the way is not overwritten.
	EXPECT_EQ(FILE_Copy(src, Spec("taken"), 1), dupFNErr);
	ExpectReport("unable to overwrite \"" + Path("taken") + "\".");
	EXPECT_EQ(FILE_Copy(Spec("taken"), dst, 1), FILE_ErrIsDirectory);
	ExpectReport("can not copy a directory.");

	/* No temporary file is left behind. */
	SpecHolder folder;
	ASSERT_EQ(FILE_New(dir_.c_str(), folder.out()), 0);
	int32_t count = 0;
	ASSERT_EQ(FILE_DirFileCount(folder, &count), 0);
	// Only src.tif, dst.tif and taken are listed, because the fork siblings are hidden while their
	// files exist; a fourth entry would be a leftover file.
	EXPECT_EQ(count, 3);
}

TEST_F(FileTest, CopySeesWhatIsStillInTheWriteBuffer)
{
	FILE_Spec src = Spec("open.bin");
	ASSERT_EQ(FILE_OpenPlus(src, FILE_PermWrite, FILE_OpenCreate), 0);
	// With a 64-byte buffer the five bytes stay in memory, yet the copy must contain them.
	ASSERT_EQ(FILE_SetBuffer(src, 64), 0);
	ASSERT_EQ(FILE_Write(src, 5, "early"), 0);
	ASSERT_EQ(FILE_Copy(src, Spec("copy.bin"), 0), 0);
	EXPECT_EQ(ReadText(Path("copy.bin")), "early");
	ASSERT_EQ(FILE_Close(src), 0);
}

TEST_F(FileTest, DuplicateLandsBesideTheOriginalUnderAFreshName)
{
	WriteText(Path("shot.tif"), "img");
	FILE_Spec src = Spec("shot.tif");
	SpecHolder first, second;
	// The first duplicate puts " copy" before the extension; the second finds that name taken and
	// adds "_1".
	ASSERT_EQ(FILE_Duplicate(src, first.out()), 0);
	ASSERT_EQ(FILE_Duplicate(src, second.out()), 0);
	char name[FILE_NAME_SIZE];
	ASSERT_EQ(FILE_InqName(first, name), 0);
	EXPECT_STREQ(name, "shot copy.tif");
	ASSERT_EQ(FILE_InqName(second, name), 0);
	EXPECT_STREQ(name, "shot copy_1.tif");
	EXPECT_EQ(ReadText(Path("shot copy_1.tif")), "img");
}

TEST_F(FileTest, ExchangeSwapsContentsAndKeepsNames)
{
	WriteText(Path("a.aep"), "first");
	WriteText(Path("b.aep"), "second, longer");
	FILE_Spec a = Spec("a.aep"), b = Spec("b.aep");
	// The contents are swapped even though their sizes differ, while each path keeps its name.
	ASSERT_EQ(FILE_ExchFileData(a, b), 0);
	EXPECT_EQ(ReadText(Path("a.aep")), "second, longer");
	EXPECT_EQ(ReadText(Path("b.aep")), "first");

	ASSERT_EQ(FILE_Open(a, FILE_PermRead), 0);
	// An open file cannot take part in an exchange.
	EXPECT_EQ(FILE_ExchFileData(a, b), opWrErr);
	ExpectReport("cannot exchange an open file.");
	ASSERT_EQ(FILE_Close(a), 0);
	EXPECT_EQ(FILE_ExchFileData(a, Spec("missing.aep")), fnfErr);
	ExpectReport("not found");
	// A failed exchange leaves the contents as they were.
	EXPECT_EQ(ReadText(Path("a.aep")), "second, longer");
}

TEST_F(FileTest, ExchangeAcrossVolumesCopies)
{
	struct stat here, shm;
	// Needs /dev/shm on a different device from the test folder; otherwise the test is skipped.
	if (stat("/dev/shm", &shm) != 0 || stat(dir_.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
		GTEST_SKIP() << "no second volume";
	char pattern[] = "/dev/shm/vt-file-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string other = std::string(pattern) + "/b.aep";
	WriteText(Path("a.aep"), "here");
	WriteText(other, "there");
	SpecHolder b;
	ASSERT_EQ(FILE_New(other.c_str(), b.out()), 0);
	// The swap must also work when the two files are on different devices.
	ASSERT_EQ(FILE_ExchFileData(Spec("a.aep"), b), 0);
	EXPECT_EQ(ReadText(Path("a.aep")), "there");
	EXPECT_EQ(ReadText(other), "here");
	std::remove(other.c_str());
	EXPECT_EQ(rmdir(pattern), 0); /* nothing else left there */
}

TEST_F(FileTest, DatesAreKeptAndConverted)
{
	// With the time zone set to UTC, the broken-down fields are the same on every machine.
	setenv("TZ", "UTC", 1);
	tzset();
	FILE_DateSpec spec = {};
	ASSERT_EQ(FILE_DateValue2DateSpec(1700000000, &spec), 0); /* 2023-11-14 22:13:20 */
	EXPECT_EQ(spec.year, 2023);
	EXPECT_EQ(spec.month, 11);
	EXPECT_EQ(spec.day, 14);
	EXPECT_EQ(spec.hour, 22);
	EXPECT_EQ(spec.minute, 13);
	EXPECT_EQ(spec.second, 20);
	// Days are counted from Sunday as 1.
	EXPECT_EQ(spec.dayOfWeek, 3); /* Tuesday */
	FILE_DateValue value = 0;
	ASSERT_EQ(FILE_DateSpec2DateValue(&spec, &value), 0);
	EXPECT_EQ(value, 1700000000);
	FILE_DateSpec april31 = {2024, 4, 31, 0, 0, 0, 0};
	// April has 30 days, so the date is refused and the output value is zeroed.
	EXPECT_EQ(FILE_DateSpec2DateValue(&april31, &value), VT_ErrBadParam);
	EXPECT_EQ(value, 0);
	ExpectReport("invalid date");
	FILE_DateSpec month13 = {2024, 13, 1, 0, 0, 0, 0};
	EXPECT_EQ(FILE_DateSpec2DateValue(&month13, &value), VT_ErrBadParam);
	ExpectReport("invalid date");

	FILE_DateValue now = 0;
	ASSERT_EQ(FILE_GetDateValueTime(&now), 0);
	FILE_Spec file = Spec("dated.txt");
	ASSERT_EQ(FILE_Create(file, 0, 0), 0);
	FILE_DateValue created = 0;
	ASSERT_EQ(FILE_InqCreatDate(file, &created), 0);
	// A new file's creation date is within five seconds of the current time.
	EXPECT_LE(std::llabs(created - now), 5);
	// Creation and modification dates can both be set and read back exactly.
	ASSERT_EQ(FILE_SetCreatDate(file, 946684800), 0);
	ASSERT_EQ(FILE_InqCreatDate(file, &created), 0);
	EXPECT_EQ(created, 946684800);
	ASSERT_EQ(FILE_SetModDate(file, 1234567890), 0);
	FILE_DateValue modified = 0;
	ASSERT_EQ(FILE_InqModDate(file, &modified), 0);
	EXPECT_EQ(modified, 1234567890);
	// A missing file also zeroes the output.
	EXPECT_EQ(FILE_InqModDate(Spec("none.txt"), &modified), fnfErr);
	EXPECT_EQ(modified, 0);
	ExpectReport("not found");
}

TEST_F(FileTest, SymbolicLinksResolveToTheirTarget)
{
	WriteText(Path("target.mov"), "m");
	ASSERT_EQ(symlink(Path("target.mov").c_str(), Path("link.mov").c_str()), 0);
	ASSERT_EQ(symlink(Path("gone.mov").c_str(), Path("dangling.mov").c_str()), 0);
	FILE_Spec link = Spec("link.mov");
	int32_t wasAlias = 0;
	// Resolving a link replaces the spec with its target and reports that it was a link.
	ASSERT_EQ(FILE_ResolveFinderAlias(link, &wasAlias), 0);
	EXPECT_EQ(wasAlias, 1);
	char name[FILE_NAME_SIZE];
	ASSERT_EQ(FILE_InqName(link, name), 0);
	EXPECT_STREQ(name, "target.mov");
	// The resolved spec is no longer a link, so a second call reports 0.
	ASSERT_EQ(FILE_ResolveFinderAlias(link, &wasAlias), 0);
	EXPECT_EQ(wasAlias, 0);
	EXPECT_EQ(FILE_ResolveFinderAlias(Spec("dangling.mov"), &wasAlias), fnfErr);
	ExpectReport("not found");

	int32_t same = 0;
	// A link and its target compare as the same file.
	ASSERT_EQ(FILE_Compare(Spec("link.mov"), Spec("target.mov"), &same), 0);
	EXPECT_EQ(same, 1);
	char best[FILE_PATH_MAX];
	// The best location resolves links, so it matches realpath of the target.
	ASSERT_EQ(FILE_InqBestLoc(Spec("link.mov"), best, sizeof best), 0);
	char real[FILE_PATH_MAX];
	ASSERT_NE(realpath(Path("target.mov").c_str(), real), nullptr);
	EXPECT_STREQ(best, real);
	// A tail that does not exist is still kept at the end of the result.
	ASSERT_EQ(FILE_InqBestLoc(Spec("link.mov/../nothing/here"), best, sizeof best), 0);
	EXPECT_TRUE(std::string(best).ends_with("/nothing/here"));
}

} // namespace

namespace {

using file_test::FileTest;
using file_test::SpecHolder;

TEST_F(FileTest, FlatLocationsOutliveTheirSpecifications)
{
	FILE_Spec spec = Spec("keep.tif");
	Handle flat = nullptr;
	// The flat location is a handle holding a path string, which FILE_New turns back into an equal
	// spec.
	ASSERT_EQ(FILE_CopyFlatLoc(spec, &flat), 0);
	SpecHolder again;
	ASSERT_EQ(FILE_New(*flat, again.out()), 0);
	int32_t same = 0;
	ASSERT_EQ(FILE_Compare(spec, again, &same), 0);
	EXPECT_EQ(same, 1);

	ASSERT_EQ(FILE_Create(spec, 0, 0), 0);
	// The new name is longer, so the handle must grow when it is updated.
	ASSERT_EQ(FILE_Rename(spec, "a much longer name than before.tif"), 0);
	ASSERT_EQ(FILE_UpdateFlatLoc(spec, flat), 0);
	EXPECT_EQ(std::string(*flat), Path("a much longer name than before.tif"));
	DisposeHandle(flat);
	// A null handle is refused.
	EXPECT_EQ(FILE_UpdateFlatLoc(spec, nullptr), VT_ErrBadParam);
	ExpectReport("bad parameter");
}

TEST_F(FileTest, OpenFilesReachTheDiskWhenSynchedOrDisposed)
{
	FILE_Spec a = Spec("a.bin"), b = Spec("b.bin");
	for (FILE_Spec spec : {a, b}) {
		ASSERT_EQ(FILE_OpenPlus(spec, FILE_PermWrite, FILE_OpenCreate), 0);
		// Each file gets a 64-byte buffer, so its four bytes stay in memory.
		ASSERT_EQ(FILE_SetBuffer(spec, 64), 0);
		ASSERT_EQ(FILE_Write(spec, 4, "data"), 0);
	}
	// Nothing has reached the disk before the synch.
	EXPECT_EQ(ReadText(Path("a.bin")), "");
	// One synch writes out the buffers of both open files.
	ASSERT_EQ(FILE_SynchFiles(), 0);
	EXPECT_EQ(ReadText(Path("a.bin")), "data");
	EXPECT_EQ(ReadText(Path("b.bin")), "data");

	SpecHolder c;
	ASSERT_EQ(FILE_New(Path("c.bin").c_str(), c.out()), 0);
	ASSERT_EQ(FILE_OpenPlus(c, FILE_PermWrite, FILE_OpenCreate), 0);
	ASSERT_EQ(FILE_SetFileBuffering(c, 1), 0);
	ASSERT_EQ(FILE_Write(c, 4, "last"), 0);
	// Disposing an open spec must write out its data.
	ASSERT_EQ(FILE_Dispose(c.release()), 0);
	EXPECT_EQ(ReadText(Path("c.bin")), "last");
	ASSERT_EQ(FILE_Close(a), 0);
	ASSERT_EQ(FILE_SynchFiles(), 0); /* the list no longer holds what was closed or freed */
	ExpectNoReport();
}

} // namespace
