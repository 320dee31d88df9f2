/*
 * Checks how file types are found and kept: start-up and shutdown checks, the extension table,
 * mapping functions asked before the table, types stored with a file, and translation of errno
 * values. A name lookup asks the registered functions newest first and falls back to the table. An
 * unmapped name gives FILE_TYPE_NONE with creator 0. Code turns four-character text into a ResType
 * so the expectations can be written as text.
 */
#include "FILE_TestFixture.h"

#include <cstring>

#include "STR.h"
#include "VT.h"

namespace {

using file_test::FileTest;

// The first character goes in the top byte, e.g. Code("ABCD") is 0x41424344. Each character is
// cast through uint8_t so values above 0x7F do not sign-extend; the terminator is not used.
constexpr ResType Code(const char (&text)[5])
{
	return (ResType)(uint8_t)text[0] << 24 | (ResType)(uint8_t)text[1] << 16 |
	       (ResType)(uint8_t)text[2] << 8 | (uint8_t)text[3];
}

TEST_F(FileTest, BirthAndDeathAreCheckedAndNeedTheStrings)
{
	// The fixture has already started the library, so a second birth fails. One death then
	// succeeds and a second death fails.
	EXPECT_EQ(FILE_Birth(), VT_ErrBirth);
	ExpectReport("multiple births");
	ASSERT_EQ(FILE_Death(), 0);
	EXPECT_EQ(FILE_Death(), VT_ErrDeath);
	ExpectReport("multiple or corrupted death");

	// With the string tables gone, birth fails with STR_ErrNoStrings. The tables are restored and
	// the library started again so that TearDown's death succeeds.
	ASSERT_EQ(STRp_DeathStrTab(VT_GetStrTabDescriptors()), 0);
	EXPECT_EQ(FILE_Birth(), STR_ErrNoStrings);
	ASSERT_EQ(STRp_BirthStrTab(VT_GetStrTabDescriptors()), 0);
	messages.Clear();
	ASSERT_EQ(FILE_Birth(), 0);
}

TEST_F(FileTest, ALaterMappingOfTheSameExtensionWins)
{
	// Extensions are matched without regard to case, so ".mov" replaces ".MOV" and the later
	// mapping wins.
	ASSERT_EQ(FILE_AddExtensionMap(".MOV", Code("MooV"), Code("TVOD")), 0);
	ASSERT_EQ(FILE_AddExtensionMap(".mov", Code("VfW "), FILE_CREATOR_ANY), 0);
	ResType type = 0, creator = 0;
	ASSERT_EQ(FILE_InqFileTypeFromName("clip.Mov", &type, &creator), 0);
	EXPECT_EQ(type, Code("VfW "));
	EXPECT_EQ(creator, FILE_CREATOR_ANY);

	ASSERT_EQ(FILE_AddExtensionMap("tif", Code("TIFF"), Code("8BIM")), 0);  /* dot added */
	ASSERT_EQ(FILE_InqFileTypeFromName("/work/shot.TIF", &type, &creator), 0);
	EXPECT_EQ(type, Code("TIFF"));

	// Only the last path part counts, so "folder.mov/name" has no extension.
	for (const char *unknown : {"noext", "clip.mpg", "folder.mov/name"}) {
		ASSERT_EQ(FILE_InqFileTypeFromName(unknown, &type, &creator), 0);
		EXPECT_EQ(type, FILE_TYPE_NONE) << unknown;
		EXPECT_EQ(creator, 0u) << unknown;
	}
	ExpectNoReport();
}

TEST_F(FileTest, ExtensionMapHoldsAHundredAndTwentyEightEntries)
{
	// An empty extension is accepted but stored nowhere, so it does not use up a table slot.
	ASSERT_EQ(FILE_AddExtensionMap("", Code("NONE"), 0), 0);  /* ignored: takes no entry */
	for (int i = 0; i < FILE_EXT_MAP_MAX; ++i) {
		const std::string ext = ".e" + std::to_string(i);
		// Each type is i + 1, so ".e127", added with i = 127, maps to 128.
		ASSERT_EQ(FILE_AddExtensionMap(ext.c_str(), (ResType)i + 1, 0), 0) << i;
	}
	// A refused entry is not stored, so "x.one" stays unmapped.
	EXPECT_EQ(FILE_AddExtensionMap(".one", Code("ONE "), 0), VT_ErrOutOfRange);
	ExpectReport("too many file extension mapping table entries.");
	ResType type = 0;
	ASSERT_EQ(FILE_InqFileTypeFromName("x.E127", &type, nullptr), 0);
	EXPECT_EQ(type, 128u);
	ASSERT_EQ(FILE_InqFileTypeFromName("x.one", &type, nullptr), 0);
	EXPECT_EQ(type, FILE_TYPE_NONE);

	/* Long extensions keep eight characters, the dot included. */
	ASSERT_EQ(FILE_Death(), 0);
	ASSERT_EQ(FILE_Birth(), 0);
	// The extension is kept as its first eight characters, dot included, lower-cased: ".abcdefg".
	ASSERT_EQ(FILE_AddExtensionMap(".ABCDEFGHIJ", Code("LONG"), 0), 0);
	ASSERT_EQ(FILE_InqFileTypeFromName("x.abcdefg", &type, nullptr), 0);
	EXPECT_EQ(type, Code("LONG"));
}

struct Recogniser {
	const char *extension;
	ResType type;
	int calls = 0;

	// Claims a name only for its own extension, setting the type and the creator and returning 1.
	// Returning 0 passes the name on, and each call is counted either way.
	static int32_t Claim(void *refcon, FILE_Spec, const char *name, const char *extension,
	                     ResType *type, ResType *creator)
	{
		auto *self = static_cast<Recogniser *>(refcon);
		++self->calls;
		if (std::strcmp(extension, self->extension) != 0)
			return 0;
		*type = self->type;
		*creator = Code("RECG");
		return 1;
	}
};

TEST_F(FileTest, MappingFunctionsAreAskedNewestFirstBeforeTheTable)
{
	ASSERT_EQ(FILE_AddExtensionMap(".dpx", Code("TABL"), 0), 0);
	// Added oldest to newest: older, newer, other. The lookup asks other first, which declines;
	// newer then claims the name, so older is never asked.
	Recogniser older{".dpx", Code("OLDR")}, newer{".dpx", Code("NEWR")}, other{".cin", Code("CINE")};
	ASSERT_EQ(FILE_AddFiletypeMapFunc(Recogniser::Claim, &older), 0);
	ASSERT_EQ(FILE_AddFiletypeMapFunc(Recogniser::Claim, &newer), 0);
	ASSERT_EQ(FILE_AddFiletypeMapFunc(Recogniser::Claim, &other), 0);
	ResType type = 0, creator = 0;
	ASSERT_EQ(FILE_InqFileTypeFromName("frame.dpx", &type, &creator), 0);
	EXPECT_EQ(type, Code("NEWR"));
	EXPECT_EQ(creator, Code("RECG"));
	EXPECT_EQ(other.calls, 1);
	EXPECT_EQ(older.calls, 0);

	// Removal takes the function and refcon pair. After each removal the next newer function
	// answers, and once no function claims the extension the table does.
	ASSERT_EQ(FILE_RemoveFiletypeMapFunc(Recogniser::Claim, &newer), 0);
	ASSERT_EQ(FILE_InqFileTypeFromName("frame.dpx", &type, &creator), 0);
	EXPECT_EQ(type, Code("OLDR"));
	ASSERT_EQ(FILE_RemoveFiletypeMapFunc(Recogniser::Claim, &older), 0);
	ASSERT_EQ(FILE_InqFileTypeFromName("frame.dpx", &type, &creator), 0);
	EXPECT_EQ(type, Code("TABL"));

	EXPECT_EQ(FILE_RemoveFiletypeMapFunc(Recogniser::Claim, &older), VT_ErrBadParam);
	ExpectReport("filetype mapping function not found, and thus not removed.");
}

TEST_F(FileTest, MappingFunctionListIsBounded)
{
	Recogniser none{".none", 0};
	// The same function and refcon pair may be added repeatedly until FILE_TYPE_MAP_FUNC_MAX is
	// reached.
	for (int i = 0; i < FILE_TYPE_MAP_FUNC_MAX; ++i)
		ASSERT_EQ(FILE_AddFiletypeMapFunc(Recogniser::Claim, &none), 0);
	EXPECT_EQ(FILE_AddFiletypeMapFunc(Recogniser::Claim, &none), VT_ErrOutOfRange);
	ExpectReport("too many filetype mapping functions.");
}

TEST_F(FileTest, TypeKeptWithTheFileWinsOverTheExtension)
{
	ASSERT_EQ(FILE_AddExtensionMap(".aep", Code("EggP"), Code("FXTC")), 0);
	FILE_Spec spec = Spec("project.aep");
	ResType type = 0, creator = 0;
	// A missing file takes its type from the extension table.
	ASSERT_EQ(FILE_InqFileType(spec, &type, &creator), 0);  /* need not exist */
	EXPECT_EQ(type, Code("EggP"));

	// A type stored by create or by FILE_SetFileType is preferred to the extension table.
	ASSERT_EQ(FILE_Create(spec, Code("TEXT"), Code("ttxt")), 0);
	ASSERT_EQ(FILE_InqFileType(spec, &type, &creator), 0);
	EXPECT_EQ(type, Code("TEXT"));
	EXPECT_EQ(creator, Code("ttxt"));

	ASSERT_EQ(FILE_SetFileType(spec, Code("EggX"), Code("FXTC")), 0);
	ASSERT_EQ(FILE_InqFileType(spec, &type, nullptr), 0);
	EXPECT_EQ(type, Code("EggX"));

	// Setting the type of a file that does not exist gives fnfErr.
	EXPECT_EQ(FILE_SetFileType(Spec("missing.aep"), Code("EggX"), 0), fnfErr);
	ExpectReport("not found");
}

struct TranslateCase {
	int err;
	ErrCode code;
};

TEST_F(FileTest, OperatingSystemErrorsTranslateToPlatformCodes)
{
	// Several errno values share one code: ENOSPC and EDQUOT both give dskFulErr, and EIO and
	// EPIPE both give ioErr. Translation makes no report.
	const TranslateCase cases[] = {
		{0, 0},           {ENOENT, fnfErr},      {ENOSPC, dskFulErr}, {EDQUOT, dskFulErr},
		{EACCES, permErr}, {EPERM, permErr},     {EROFS, wPrErr},     {EEXIST, dupFNErr},
		{ENOTEMPTY, fBsyErr}, {EMFILE, tmfoErr}, {ENAMETOOLONG, bdNamErr}, {ENOTDIR, dirNFErr},
		{EBADF, rfNumErr}, {EINVAL, paramErr},   {EISDIR, FILE_ErrIsDirectory},
		{ENOTSUP, VT_ErrUnsupportedEnv},         {EIO, ioErr},        {EPIPE, ioErr},
	};
	for (const TranslateCase &c : cases)
		EXPECT_EQ(FILE_TranslateError(c.err), c.code) << c.err;
	ExpectNoReport();
}

} // namespace
