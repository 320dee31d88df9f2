/*
 * Checks name and path handling: cleaning names in a native and a cross-platform variant,
 * extensions, numbered unique names, length limits, lexical normalisation, and conversion between
 * absolute and relative paths. The table-driven cases feed the same input to both cleaning
 * functions. The other tests build names inside the fixture's temporary folder through Path and
 * Spec. Each failure must make exactly one report with its own text.
 */
#include "FILE_TestFixture.h"

#include <cstring>

using ::testing::HasSubstr;

namespace {

using file_test::FileTest;
using file_test::SpecHolder;

// expected is the result of FILE_CleanFilename; expectedXplat is the result of
// FILE_CleanFilenameXplat for the same input.
struct CleanCase {
	const char *input;
	const char *expected;
	const char *expectedXplat;
};

// Separators and reserved punctuation become '-', and only a leading dot becomes '_'. Backslash is
// replaced only by the cross-platform variant, and only that variant cuts the name to 31 bytes ("a
// very long name that is longer" is 31 bytes).
const CleanCase kCleanCases[] = {
	{"a/b:c?.txt", "a-b-c-.txt", "a-b-c-.txt"},
	{".hidden", "_hidden", "_hidden"},
	{"..", "_.", "_."},
	{"../../etc/passwd", "_.-..-etc-passwd", "_.-..-etc-passwd"},
	{"x*y\"z<w>v|u", "x-y-z-w-v-u", "x-y-z-w-v-u"},
	{"back\\slash", "back\\slash", "back-slash"},
	{"plain name.tif", "plain name.tif", "plain name.tif"},
	{"", "", ""},
	{"a very long name that is longer than thirty-one.tif",
	 "a very long name that is longer than thirty-one.tif", "a very long name that is longer"},
};

TEST_F(FileTest, CleaningReplacesUnsafeCharactersAndCutsToTheLimit)
{
	for (const CleanCase &c : kCleanCases) {
		// Cleaning works in place, so the input is copied in again before the second variant; 300
		// bytes holds the longest input.
		char name[300];
		std::strcpy(name, c.input);
		ASSERT_EQ(FILE_CleanFilename(name), 0);
		EXPECT_STREQ(name, c.expected) << c.input;
		std::strcpy(name, c.input);
		ASSERT_EQ(FILE_CleanFilenameXplat(name), 0);
		EXPECT_STREQ(name, c.expectedXplat) << c.input;
	}
	// A null name is refused with a bad-parameter report.
	EXPECT_EQ(FILE_CleanFilename(nullptr), VT_ErrBadParam);
	ExpectReport("bad parameter");
}

TEST_F(FileTest, CleaningCutsLongNamesWithoutSplittingACharacter)
{
	// 254 bytes plus the first two-byte character would make 256, over 255, so neither character
	// is kept and 254 bytes remain.
	std::string name(254, 'a');
	name += "\xC3\xA9\xC3\xA9"; /* two 2-byte characters straddling the 255-byte limit */
	std::string buffer = name;
	ASSERT_EQ(FILE_CleanFilename(buffer.data()), 0);
	EXPECT_EQ(std::strlen(buffer.c_str()), 254u);

	// 30 bytes plus the 3-byte character makes 33, over 31, so the whole character is dropped,
	// leaving 30.
	std::string xplat(30, 'b');
	xplat += "\xE2\x82\xAC"; /* a 3-byte character over the 31-byte limit */
	ASSERT_EQ(FILE_CleanFilenameXplat(xplat.data()), 0);
	EXPECT_EQ(std::strlen(xplat.c_str()), 30u);
}

TEST_F(FileTest, CleaningLeavesTheSecondByteOfADoubleByteCharacterAlone)
{
	// With double-byte script handling on, the byte after a lead byte is skipped, so the 0x5C
	// survives while the later '/' still becomes '-'.
	EMUL_SetDoubleByteScript(1);
	char name[] = "\x83\x5C" "a/b"; /* a Shift-JIS character whose second byte is a backslash */
	ASSERT_EQ(FILE_CleanFilenameXplat(name), 0);
	EMUL_SetDoubleByteScript(0);
	EXPECT_STREQ(name, "\x83\x5C" "a-b");
}

struct ExtCase {
	const char *name;
	const char *ext;
};

// The extension runs from the last dot of the last path part. No dot, or a dot only in a folder
// name, gives "". A trailing dot gives ".", and a name that starts with its only dot is all
// extension.
const ExtCase kExtCases[] = {
	{"clip.Mov", ".mov"},       {"archive.tar.GZ", ".gz"}, {"noext", ""},
	{"/a.dir/noext", ""},       {"trailing.", "."},        {".hidden", ".hidden"},
	{"/work/shot.TIF", ".tif"},
};

TEST_F(FileTest, ExtensionRunsFromTheLastDotOfTheLastNameLowerCased)
{
	for (const ExtCase &c : kExtCases) {
		char ext[FILE_NAME_SIZE];
		ASSERT_EQ(FILE_ExtFromName(c.name, ext, sizeof ext), 0);
		EXPECT_STREQ(ext, c.ext) << c.name;
	}
	// ".tiff" plus its terminator needs 6 bytes, so a 4-byte buffer gives VT_ErrOutOfRange and is
	// left empty; the report is cleared without checking its text.
	char small[4] = "xyz";
	EXPECT_EQ(FILE_ExtFromName("a.tiff", small, sizeof small), VT_ErrOutOfRange);
	EXPECT_STREQ(small, "");
	messages.Clear();

	char ext[FILE_NAME_SIZE];
	ASSERT_EQ(FILE_InqExtension(Spec("movie.AVI"), ext, sizeof ext), 0);
	EXPECT_STREQ(ext, ".avi");
	EXPECT_EQ(FILE_InqSeparator(), '/');
}

TEST_F(FileTest, EnsureUniqueNumbersTheBaseBeforeTheExtension)
{
	WriteText(Path("shot.tif"), "0");
	FILE_Spec spec = Spec("shot.tif");
	int32_t changed = -1;
	// shot.tif exists, so the spec is renamed in place to shot_1.tif and changed is set to 1.
	ASSERT_EQ(FILE_EnsureUnique(spec, nullptr, nullptr, &changed), 0);
	EXPECT_EQ(changed, 1);
	char name[FILE_NAME_SIZE];
	ASSERT_EQ(FILE_InqName(spec, name), 0);
	EXPECT_STREQ(name, "shot_1.tif");

	WriteText(Path("shot_1.tif"), "1");
	FILE_Spec again = Spec("shot.tif");
	// With shot.tif and shot_1.tif both on disk, numbering goes on to the first free suffix, _2.
	ASSERT_EQ(FILE_EnsureUnique(again, nullptr, nullptr, &changed), 0);
	ASSERT_EQ(FILE_InqName(again, name), 0);
	EXPECT_STREQ(name, "shot_2.tif");

	FILE_Spec fresh = Spec("new.tif");
	// A name that is free is left alone and changed becomes 0.
	ASSERT_EQ(FILE_EnsureUnique(fresh, nullptr, nullptr, &changed), 0);
	EXPECT_EQ(changed, 0);
	ASSERT_EQ(FILE_InqName(fresh, name), 0);
	EXPECT_STREQ(name, "new.tif");
	ExpectNoReport();
}

TEST_F(FileTest, EnsureUniqueAsksThePredicateAboutNamesThatDoNotExist)
{
	struct Taken {
		// Gets the caller's data, the folder and the candidate name; a nonzero return marks the
		// name as taken. Only "render_2" is free here.
		static int32_t IsTaken(void *data, const char *folder, const char *name)
		{
			auto *seen = static_cast<std::vector<std::string> *>(data);
			seen->push_back(name);
			return std::strcmp(name, "render_2") != 0;
		}
	};
	std::vector<std::string> seen;
	FILE_Spec spec = Spec("render");
	int32_t changed = 0;
	ASSERT_EQ(FILE_EnsureUnique(spec, &seen, Taken::IsTaken, &changed), 0);
	EXPECT_EQ(changed, 1);
	// None of these files exist, so the predicate alone decides. It is asked about the original
	// name first, and the suffix goes at the end because the name has no extension.
	EXPECT_EQ(seen, (std::vector<std::string>{"render", "render_1", "render_2"}));
}

TEST_F(FileTest, EnsureUniqueShortensLongNamesAndStaysInTheFolder)
{
	/* A name at the 255-byte limit: the suffix takes room from the base, not the extension. */
	const std::string longName = std::string(251, 'n') + ".tif";
	// 251 + 4 = 255 bytes. "_1" needs 2 more, so the base is cut to 249: 249 + 2 + 4 = 255.
	WriteText(Path(longName), "x");
	FILE_Spec spec = Spec(longName);
	ASSERT_EQ(FILE_EnsureUnique(spec, nullptr, nullptr, nullptr), 0);
	char name[FILE_NAME_SIZE];
	ASSERT_EQ(FILE_InqName(spec, name), 0);
	EXPECT_EQ(std::string(name), std::string(249, 'n') + "_1.tif");
	char path[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqFullPath(spec, path, sizeof path), 0);
	// The renamed spec stays in the same folder.
	EXPECT_EQ(std::string(path), Path(name));

	/* An extension that leaves no room for the base is shortened with it. */
	const std::string longExt = "a." + std::string(252, 'e');
	// "a." plus 252 bytes is 254, and "_1" would make 256. The 1-byte base cannot give up a byte,
	// so the extension is cut and the suffix ends the name at exactly 255.
	WriteText(Path(longExt), "x");
	FILE_Spec ext = Spec(longExt);
	ASSERT_EQ(FILE_EnsureUnique(ext, nullptr, nullptr, nullptr), 0);
	ASSERT_EQ(FILE_InqName(ext, name), 0);
	EXPECT_EQ(std::strlen(name), 255u);
	EXPECT_TRUE(std::string(name).ends_with("_1"));
	ExpectNoReport();
}

TEST_F(FileTest, EnsureUniqueGivesUpWhenEveryNameIsRefused)
{
	// Refuses every name; a lambda with no captures converts to the plain function pointer the
	// call takes.
	auto always = [](void *, const char *, const char *) -> int32_t { return 1; };
	FILE_Spec spec = Spec("busy.tif");
	int32_t changed = -1;
	// When every candidate is refused, the call returns dupFNErr, resets changed to 0, reports,
	// and leaves the name as it was.
	EXPECT_EQ(FILE_EnsureUnique(spec, nullptr, always, &changed), dupFNErr);
	EXPECT_EQ(changed, 0);
	ExpectReport("no unique name found");
	char name[FILE_NAME_SIZE];
	ASSERT_EQ(FILE_InqName(spec, name), 0);
	EXPECT_STREQ(name, "busy.tif");
}

TEST_F(FileTest, OverlongNamesAndPathsAreRefusedWithTheirOwnTexts)
{
	SpecHolder spec;
	// A 300-byte last component exceeds the name limit and gets the name-length text; the output
	// stays null.
	EXPECT_EQ(FILE_New(Path(std::string(300, 'x')).c_str(), spec.out()), bdNamErr);
	EXPECT_EQ(spec.get(), nullptr);
	ExpectReport("File name is too long. Make file name shorter.");

	// Each 200-byte part is within the name limit, so only the whole path is too long, and that
	// gives the nesting text instead.
	std::string deep;
	while (deep.size() < FILE_PATH_MAX)
		deep += "/" + std::string(200, 'd');
	EXPECT_EQ(FILE_New(deep.c_str(), spec.out()), bdNamErr);
	ExpectReport("folders are too deeply nested to create full path for file");

	// An empty path is a bad parameter, not a bad name.
	EXPECT_EQ(FILE_New("", spec.out()), VT_ErrBadParam);
	ExpectReport("bad parameter");
}

struct PathCase {
	const char *input;
	const char *expected;
};

TEST_F(FileTest, PathsAreNormalisedLexically)
{
	// None of these paths exist. "." and empty parts are dropped, ".." removes the part before it
	// and stops at the root, and a trailing slash is removed.
	const PathCase cases[] = {
		{"/a/./b//c/", "/a/b/c"}, {"/a/b/../c", "/a/c"}, {"/../..", "/"}, {"/", "/"},
	};
	for (const PathCase &c : cases) {
		SpecHolder spec;
		ASSERT_EQ(FILE_New(c.input, spec.out()), 0);
		char path[FILE_PATH_MAX];
		ASSERT_EQ(FILE_InqFullPath(spec, path, sizeof path), 0);
		EXPECT_STREQ(path, c.expected) << c.input;
	}
	// A relative path resolves against the working directory; "sub" does not exist, so resolution
	// is lexical.
	ASSERT_EQ(chdir(dir_.c_str()), 0);
	SpecHolder relative;
	ASSERT_EQ(FILE_New("sub/../x.tif", relative.out()), 0);
	char path[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqFullPath(relative, path, sizeof path), 0);
	EXPECT_EQ(std::string(path), Path("x.tif"));
	ASSERT_EQ(chdir("/"), 0);

	// A 4-byte buffer cannot hold the full path, so the call gives bdNamErr with the nesting text
	// and leaves the buffer empty.
	char tiny[4];
	EXPECT_EQ(FILE_InqFullPath(relative, tiny, sizeof tiny), bdNamErr);
	EXPECT_STREQ(tiny, "");
	ExpectReport("folders are too deeply nested");
}

TEST_F(FileTest, RelativePathsResolveAndCompare)
{
	// The relative path is joined to the base and normalised. An absolute path is used as it is,
	// and ".." past the root stops at "/".
	const struct {
		const char *base, *relative, *resolved;
	} resolveCases[] = {
		{"/proj/a", "footage/x.tif", "/proj/a/footage/x.tif"},
		{"/proj/a", "../b/x.tif", "/proj/b/x.tif"},
		{"/proj/a", "/abs/x.tif", "/abs/x.tif"},
		{"/proj", "../../../x", "/x"},
	};
	for (const auto &c : resolveCases) {
		char out[FILE_PATH_MAX];
		ASSERT_EQ(FILE_ResolveRelativePaths(c.base, c.relative, out, sizeof out), 0);
		EXPECT_STREQ(out, c.resolved) << c.relative;
	}
	// Each ".." in the result stands for one part of from that target does not share; identical
	// paths give ".".
	const struct {
		const char *from, *target, *relative;
	} compareCases[] = {
		{"/proj/a", "/proj/a/footage/x.tif", "footage/x.tif"},
		{"/proj/a", "/proj/b/x.tif", "../b/x.tif"},
		{"/proj/a", "/proj/a", "."},
		{"/proj/a/deep", "/other", "../../../other"},
		{"/", "/x", "x"},
	};
	for (const auto &c : compareCases) {
		char out[FILE_PATH_MAX];
		ASSERT_EQ(FILE_CompareRelativePaths(c.from, c.target, out, sizeof out), 0);
		EXPECT_STREQ(out, c.relative) << c.from << " -> " << c.target;
		char back[FILE_PATH_MAX];
		// Resolving each result against from must give the target again, so the two calls undo
		// each other for these cases.
		ASSERT_EQ(FILE_ResolveRelativePaths(c.from, out, back, sizeof back), 0);
		EXPECT_STREQ(back, c.target);
	}
	char out[8];
	// A from path that is not absolute is refused.
	EXPECT_EQ(FILE_CompareRelativePaths("relative", "/x", out, sizeof out), VT_ErrBadParam);
	ExpectReport("bad parameter");
}

} // namespace
