/*
 * Tests alias records: creating one for a file, flattening it into bytes, reading records back
 * from bytes or from an open file, and resolving them to a file spec. ForeignRecord builds records
 * by hand, so each header byte can be checked or damaged. Flatten turns an alias into a byte
 * vector that can be compared. Every alias made here is owned by an AliasHolder, so an ASSERT that
 * fails part way through still disposes it. Each failing call is followed by a check of the report
 * it must leave.
 */
#include "FILE_TestFixture.h"

#include <cstring>
#include <vector>

namespace {

using file_test::FileTest;
using file_test::SpecHolder;
using Bytes = std::vector<uint8_t>;

/* Disposes an alias record at the end of a scope. */
struct AliasHolder {
	// Left null when a create or unflatten call fails; several tests assert that it stays null.
	FILE_Alias alias = nullptr;
	~AliasHolder() { FILE_DisposeAliasRec(alias); }
};

// Copies the flattened record out of its handle and disposes the handle, so callers compare plain
// byte vectors. A failed flatten gives an empty vector after the EXPECT has recorded the failure.
Bytes Flatten(FILE_Alias alias)
{
	Handle flat = nullptr;
	EXPECT_EQ(FILE_FlattenAliasRec(alias, &flat), 0);
	if (!flat)
		return {};
	Bytes bytes(*flat, *flat + GetHandleSize(flat));
	DisposeHandle(flat);
	return bytes;
}

/* A record as another platform writes it: header, path field, no platform data. */
Bytes ForeignRecord(uint16_t flags, const std::string &storedPath, ResType identity = 0x54494646)
{
	// The 14-byte header holds version 1 and a zero byte, the flags big-endian, the identity
	// big-endian, a four-byte platform data size left at zero, then the path field length (path
	// plus terminator) and a zero byte. For ":C::work:a.tif", which is 14 characters, the length
	// byte is 15 and the whole record is 29 bytes.
	Bytes out = {1, 0, (uint8_t)(flags >> 8), (uint8_t)flags,
	             (uint8_t)(identity >> 24), (uint8_t)(identity >> 16), (uint8_t)(identity >> 8),
	             (uint8_t)identity, 0, 0, 0, 0, (uint8_t)(storedPath.size() + 1), 0};
	out.insert(out.end(), storedPath.begin(), storedPath.end());
	out.push_back(0);
	return out;
}

// One row per foreign record: the stored colon-separated path, and the full path and name the
// queries must report for it.
struct ForeignCase {
	const char *what;
	uint16_t flags;
	const char *stored;
	const char *fullPath;
	const char *name;
};

// A drive letter follows the leading separator, a network path starts with three separators, and
// this platform's "::work:c.tif" becomes "/work/c.tif". The flag words of the rows differ only in
// bits 0x0008 and 0x0010.
const ForeignCase kForeignCases[] = {
	{"drive path", 0x0009, ":C::work:a.tif", "C:\\work\\a.tif", "a.tif"},
	{"network path", 0x0011, ":::server:share:b.tif", "\\\\server\\share\\b.tif", "b.tif"},
	{"this platform's path", 0x0001, "::work:c.tif", "/work/c.tif", "c.tif"},
};

TEST_F(FileTest, ForeignRecordsRoundTripByteForByte)
{
	// Each record must report its path in the form the table gives and must flatten back byte for
	// byte.
	for (const ForeignCase &c : kForeignCases) {
		const Bytes record = ForeignRecord(c.flags, c.stored);
		AliasHolder alias;
		ASSERT_EQ(FILE_UnflattenAliasRec(record.data(), (int64_t)record.size(), &alias.alias), 0)
			<< c.what;
		char path[FILE_PATH_MAX];
		ASSERT_EQ(FILE_InqAliasRecFullPath(alias.alias, path, sizeof path), 0);
		EXPECT_STREQ(path, c.fullPath) << c.what;
		char name[FILE_NAME_SIZE];
		ASSERT_EQ(FILE_InqAliasRecName(alias.alias, name), 0);
		EXPECT_STREQ(name, c.name) << c.what;
		ResType type = 0;
		ASSERT_EQ(FILE_InqAliasRecType(alias.alias, &type), 0);
		// The identity field of the header comes back as the record's type.
		EXPECT_EQ(type, 0x54494646u);
		EXPECT_EQ(Flatten(alias.alias), record) << c.what;
	}
	ExpectNoReport();
}

TEST_F(FileTest, ExtraBytesAndForeignPlatformDataAreKept)
{
	Bytes record = ForeignRecord(0x0009 | 0x0002 | 0x0004, ":D::clip.mov");
	// Three of the five bytes appended below are claimed as platform data and the other two trail
	// beyond it; all five must come back out of a flatten.
	record[11] = 3;                            /* platform data size */
	record.insert(record.end(), {0xAA, 0xBB, 0xCC, 0x12, 0x34});
	AliasHolder alias;
	ASSERT_EQ(FILE_UnflattenAliasRec(record.data(), (int64_t)record.size(), &alias.alias), 0);
	EXPECT_EQ(Flatten(alias.alias), record);
}

TEST_F(FileTest, FlatteningThisPlatformsAliasFollowsTheTable)
{
	ASSERT_EQ(FILE_AddExtensionMap(".tif", 0x54494646, 0x3842494D), 0);
	WriteText(Path("a.tif"), "x");
	AliasHolder alias;
	ASSERT_EQ(FILE_NewAliasRec(Spec("a.tif"), nullptr, &alias.alias), 0);
	const Bytes flat = Flatten(alias.alias);
	const std::string path = Path("a.tif");
	// The stored path is the full path with '/' turned into ':' and one more ':' in front, so
	// "/work/c.tif" is stored as "::work:c.tif".
	std::string stored = ":" + path;
	for (char &c : stored)
		if (c == '/')
			c = ':';
	// The record holds the 14-byte header, the stored path with its terminator, then the platform
	// data whose size the header gives.
	ASSERT_GE(flat.size(), 14 + stored.size() + 1);
	EXPECT_EQ(flat[0], 1);
	EXPECT_EQ(flat[1], 0);
	EXPECT_EQ(flat[2], 0);
	EXPECT_EQ(flat[3], 0x03);                  /* a path and platform data follow */
	EXPECT_EQ(Bytes(flat.begin() + 4, flat.begin() + 8), (Bytes{'T', 'I', 'F', 'F'}));
	// The platform data size is read big-endian from bytes 8 to 11, and the record must end
	// exactly after that data.
	const uint32_t dataSize = (uint32_t)flat[8] << 24 | flat[9] << 16 | flat[10] << 8 | flat[11];
	EXPECT_EQ(flat[12], stored.size() + 1);
	EXPECT_EQ(flat[13], 0);
	EXPECT_EQ(std::string(flat.begin() + 14, flat.begin() + 14 + (long)stored.size()), stored);
	EXPECT_EQ(flat[14 + stored.size()], 0);
	EXPECT_EQ(flat.size(), 14 + stored.size() + 1 + dataSize);

	// Reading the record back must give the same path and flatten to the same bytes.
	AliasHolder back;
	ASSERT_EQ(FILE_UnflattenAliasRec(flat.data(), (int64_t)flat.size(), &back.alias), 0);
	char full[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqAliasRecFullPath(back.alias, full, sizeof full), 0);
	EXPECT_EQ(std::string(full), path);
	EXPECT_EQ(Flatten(back.alias), flat);
}

TEST_F(FileTest, LongPathsAreCutInTheTableButKeptInThePlatformData)
{
	std::string sub;
	// Adds 41-character folder levels until the folder path is at least 300 characters, more than
	// a one-byte path length can describe.
	while (Path(sub).size() < 300)
		sub += std::string(40, 'f') + "/";
	const std::string target = Path(sub + "clip.mov");
	SpecHolder spec;
	ASSERT_EQ(FILE_New(target.c_str(), spec.out()), 0);
	AliasHolder alias;
	ASSERT_EQ(FILE_NewAliasRec(spec, nullptr, &alias.alias), 0);
	// Drops reports from the setup calls, so the check below sees only the flatten warning.
	messages.Clear();
	const Bytes flat = Flatten(alias.alias);
	ExpectReport("file path too long, may be missing when read.", U_SevWarning);
	// The path in the table is cut to 254 characters plus the terminator, the most a one-byte
	// length of 255 allows.
	EXPECT_EQ(flat[12], 255);
	EXPECT_EQ(flat[14 + 254], 0);

	AliasHolder back;
	ASSERT_EQ(FILE_UnflattenAliasRec(flat.data(), (int64_t)flat.size(), &back.alias), 0);
	char full[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqAliasRecFullPath(back.alias, full, sizeof full), 0);
	// The full path still comes back whole, from the platform data rather than from the cut table
	// path.
	EXPECT_EQ(std::string(full), target);
}

TEST_F(FileTest, RecordsOfANewerVersionAreRefused)
{
	Bytes record = ForeignRecord(0x0001, "::x.tif");
	// Version byte 2 is newer than the version 1 this code writes.
	record[0] = 2;
	AliasHolder alias;
	// A refused record returns 1 and leaves the output null.
	EXPECT_EQ(FILE_UnflattenAliasRec(record.data(), (int64_t)record.size(), &alias.alias), 1);
	EXPECT_EQ(alias.alias, nullptr);
	ExpectReport("alias record too new.");

	WriteText(Path("newer.bin"), std::string(record.begin(), record.end()));
	FILE_Spec file = Spec("newer.bin");
	ASSERT_EQ(FILE_Open(file, FILE_PermRead), 0);
	EXPECT_EQ(FILE_ReadAliasRec(file, &alias.alias), 1);
	ExpectReport("alias record too new.");
	int64_t pos = -1;
	ASSERT_EQ(FILE_InqPos(file, &pos), 0);
	// A refused read moves the file position back to where the record started.
	EXPECT_EQ(pos, 0);
	ASSERT_EQ(FILE_Close(file), 0);
}

TEST_F(FileTest, TruncatedAndInconsistentRecordsFailCleanly)
{
	// The 29-byte drive record with flag 0x0004 and two trailing bytes, 31 bytes in all.
	Bytes record = ForeignRecord(0x0009 | 0x0004, ":C::work:a.tif");
	record.insert(record.end(), {0x01, 0x02});
	// Every prefix shorter than the full record, from 0 up to 30 bytes, must be refused as damaged
	// and leave no alias.
	for (size_t cut = 0; cut < record.size(); ++cut) {
		AliasHolder alias;
		EXPECT_EQ(FILE_UnflattenAliasRec(record.data(), (int64_t)cut, &alias.alias),
		          VT_ErrInternalDamaged) << cut;
		EXPECT_EQ(alias.alias, nullptr);
		ExpectReport("alias record damaged");
	}

	struct Damage {
		const char *what;
		size_t at;
		uint8_t value;
		ErrCode code;
		const char *text;
	};
	// Offsets refer to the record above: 12 is the path length, 11 the low byte of the platform
	// data size, 14 the leading ':', 16 the ':' after the drive letter, and 3 the low byte of the
	// flags, where 0x1D sets both bits that tell drive and network rows apart.
	const Damage damages[] = {
		{"path flag without a path", 12, 0, VT_ErrInternalDamaged, "alias record damaged"},
		{"data size without the flag", 11, 4, VT_ErrInternalDamaged, "alias record damaged"},
		{"no leading separator", 14, 'C', VT_ErrInternalDamaged, "alias record damaged"},
		{"drive without its colon", 16, 'x', bdNamErr,
		 "invalid file location (volume name must be followed by a colon)."},
		{"drive and network", 3, 0x1D, VT_ErrInternalDamaged, "alias record damaged"},
	};
	for (const Damage &d : damages) {
		Bytes damaged = record;
		damaged[d.at] = d.value;
		AliasHolder alias;
		EXPECT_EQ(FILE_UnflattenAliasRec(damaged.data(), (int64_t)damaged.size(), &alias.alias), d.code)
			<< d.what;
		ExpectReport(d.text);
	}

	/* A record that claims more than the file holds stops at the end of the file. */
	WriteText(Path("short.bin"), std::string(record.begin(), record.end() - 3));
	FILE_Spec file = Spec("short.bin");
	ASSERT_EQ(FILE_Open(file, FILE_PermRead), 0);
	AliasHolder alias;
	EXPECT_EQ(FILE_ReadAliasRec(file, &alias.alias), eofErr);
	ExpectReport("attempt to read past end of file.");
	int64_t pos = -1;
	ASSERT_EQ(FILE_InqPos(file, &pos), 0);
	EXPECT_EQ(pos, 0);
	ASSERT_EQ(FILE_Close(file), 0);
}

TEST_F(FileTest, RecordsWrittenToAFileReadBack)
{
	WriteText(Path("one.tif"), "1");
	WriteText(Path("two.tif"), "2");
	FILE_Spec store = Spec("store.bin");
	// Both records go into one file back to back; the reads below must return them in the same
	// order, each stopping at its record's end.
	ASSERT_EQ(FILE_OpenPlus(store, FILE_PermReadWrite, FILE_OpenCreate), 0);
	for (const char *name : {"one.tif", "two.tif"}) {
		AliasHolder alias;
		ASSERT_EQ(FILE_NewAliasRec(Spec(name), nullptr, &alias.alias), 0);
		ASSERT_EQ(FILE_WriteAliasRec(store, alias.alias), 0);
	}
	// Rewinds so the reads start at the first record.
	ASSERT_EQ(FILE_SetPos(store, FILE_FromStart, 0), 0);
	for (const char *name : {"one.tif", "two.tif"}) {
		AliasHolder alias;
		ASSERT_EQ(FILE_ReadAliasRec(store, &alias.alias), 0);
		SpecHolder found;
		int32_t needsUpdate = -1;
		ASSERT_EQ(FILE_ResolveAliasRec(alias.alias, nullptr, found.out(), &needsUpdate), 0);
		// A file that has not moved needs no update of its record.
		EXPECT_EQ(needsUpdate, 0);
		char path[FILE_PATH_MAX];
		ASSERT_EQ(FILE_InqFullPath(found, path, sizeof path), 0);
		EXPECT_EQ(std::string(path), Path(name));
	}
	ASSERT_EQ(FILE_Close(store), 0);
	ExpectNoReport();
}

TEST_F(FileTest, AMovedProjectFindsItsFilesRelativeToItself)
{
	ASSERT_EQ(mkdir(Path("old").c_str(), 0777), 0);
	ASSERT_EQ(mkdir(Path("old/footage").c_str(), 0777), 0);
	WriteText(Path("old/footage/clip.mov"), "m");
	WriteText(Path("old/project.aep"), "p");
	AliasHolder alias;
	// The record is made relative to the project file, so the clip can later be looked for through
	// the project.
	ASSERT_EQ(FILE_NewAliasRec(Spec("old/footage/clip.mov"), Spec("old/project.aep"), &alias.alias), 0);

	// Renaming the folder moves both files, so the stored full path no longer exists.
	ASSERT_EQ(rename(Path("old").c_str(), Path("new").c_str()), 0);
	SpecHolder found;
	int32_t needsUpdate = 0;
	ASSERT_EQ(FILE_ResolveAliasRec(alias.alias, Spec("new/project.aep"), found.out(), &needsUpdate), 0);
	// The clip was found through the project and not at its stored path, so the record needs
	// updating.
	EXPECT_EQ(needsUpdate, 1);
	char path[FILE_PATH_MAX];
	ASSERT_EQ(FILE_InqFullPath(found, path, sizeof path), 0);
	EXPECT_EQ(std::string(path), Path("new/footage/clip.mov"));

	/* A record from elsewhere is found by its name beside the project. */
	WriteText(Path("new/a.tif"), "a");
	const Bytes foreign = ForeignRecord(0x0009, ":C::work:a.tif");
	AliasHolder drive;
	ASSERT_EQ(FILE_UnflattenAliasRec(foreign.data(), (int64_t)foreign.size(), &drive.alias), 0);
	SpecHolder byName;
	// A folder spec serves as the place to look for a file with the record's name.
	ASSERT_EQ(FILE_ResolveAliasRec(drive.alias, Spec("new"), byName.out(), &needsUpdate), 0);
	ASSERT_EQ(FILE_InqFullPath(byName, path, sizeof path), 0);
	EXPECT_EQ(std::string(path), Path("new/a.tif"));

	SpecHolder missing;
	// With no place to look, the drive path cannot be found, and the report shows it in its drive
	// form.
	EXPECT_EQ(FILE_ResolveAliasRec(drive.alias, nullptr, missing.out(), &needsUpdate), fnfErr);
	EXPECT_EQ(missing.get(), nullptr);
	ExpectReport("file \"C:\\work\\a.tif\" not found.");
}

TEST_F(FileTest, CrossPlatformNameWarningsAreShownOncePerRun)
{
	// A 44-character name, long enough to draw the warning.
	const std::string longName = std::string(40, 'n') + ".tif";
	// Two aliases for the same long name must still leave a single warning.
	for (int i = 0; i < 2; ++i) {
		AliasHolder alias;
		ASSERT_EQ(FILE_NewAliasRec(Spec(longName), nullptr, &alias.alias), 0);
	}
	ExpectReport("\"" + longName + "\" too long for Mac alias -- project may not open", U_SevWarning);
}

} // namespace
