/*
 * Tests reading, writing, positioning, sizes, forks, resource files, write buffering and
 * asynchronous writes through open specs. Most tests open a spec and drive it through a sequence
 * of calls whose order matters. They check file contents with ReadText, which sees only bytes that
 * have reached the disk. Each failing call is paired with the error code and the report it must
 * leave.
 */
#include "FILE_TestFixture.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using file_test::FileTest;
using file_test::SpecHolder;

TEST_F(FileTest, EveryEntryPointChecksTheSpecification)
{
	// A null spec is refused before any other work.
	EXPECT_EQ(FILE_Open(nullptr, FILE_PermRead), VT_ErrBadParam);
	ExpectReport("invalid file specification");

	// A zeroed handle is not a spec, and this counts as damage rather than a bad parameter.
	Handle notASpec = NewHandleClear(16);
	EXPECT_EQ(FILE_Close(reinterpret_cast<FILE_Spec>(notASpec)), VT_ErrInternalDamaged);
	ExpectReport("internal structure damaged");
	DisposeHandle(notASpec);

	FILE_Spec spec = Spec("a.bin");
	// Reaches the first 32-bit field of the spec's data, which holds 4268 in a valid spec.
	int32_t &firstMark = **reinterpret_cast<int32_t **>(spec);
	ASSERT_EQ(firstMark, 4268);
	// Any other value there makes the spec count as damaged, and the size output is zeroed.
	firstMark = 1;
	int64_t size = 7;
	EXPECT_EQ(FILE_InqLargeSize(spec, &size), VT_ErrInternalDamaged);
	EXPECT_EQ(size, 0);
	ExpectReport("internal structure damaged");
	// Putting the value back makes the spec usable again.
	firstMark = 4268;
	EXPECT_EQ(FILE_Create(spec, 0, 0), 0);
}

TEST_F(FileTest, OpenStatesAreChecked)
{
	WriteText(Path("data.bin"), "0123456789");
	ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
	FILE_Spec file = Spec("data.bin");
	FILE_Spec folder = Spec("folder");
	FILE_Spec missing = Spec("missing.bin");
	FILE_Spec root;
	SpecHolder rootHolder;
	ASSERT_EQ(FILE_New("/", rootHolder.out()), 0);
	root = rootHolder;
	char byte;
	int64_t count = 1;

	// Each case calls a spec in the wrong state, such as a closed file, a folder, a missing file
	// or the root, where an open named file is needed, or passes an out-of-range permission or
	// fork.
	const struct {
		const char *what;
		std::function<ErrCode()> call;
		ErrCode code;
		const char *text;
	} cases[] = {
		{"read closed", [&] { return FILE_Read(file, 1, &byte); }, fnOpnErr,
		 "cannot read a closed file."},
		{"write closed", [&] { return FILE_NWrite(file, &count, &byte); }, fnOpnErr,
		 "cannot write a closed file."},
		{"close closed", [&] { return FILE_Close(file); }, fnOpnErr, "cannot close a closed file."},
		{"flush closed", [&] { return FILE_Flush(file); }, fnOpnErr, "cannot flush a closed file."},
		{"open folder", [&] { return FILE_Open(folder, FILE_PermRead); }, FILE_ErrIsDirectory,
		 "can not open a directory."},
		{"list file", [&] { int32_t n; return FILE_DirFileCount(file, &n); }, FILE_ErrNotDirectory,
		 "can only list a directory."},
		{"open missing", [&] { return FILE_Open(missing, FILE_PermRead); }, fnfErr,
		 "not found."},
		{"open root", [&] { return FILE_Open(root, FILE_PermRead); }, bdNamErr,
		 "invalid file location specification (must include name)."},
		{"bad permission", [&] { return FILE_Open(file, 7); }, VT_ErrBadParam, "bad parameter"},
		{"bad fork", [&] { return FILE_OpenForkWithPermissions(file, 2, FILE_PermRead); },
		 VT_ErrBadParam, "bad parameter"},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.call(), c.code) << c.what;
		ExpectReport(c.text);
	}

	// While the file is open, opening it again, deleting it and writing with read permission are
	// each refused.
	ASSERT_EQ(FILE_Open(file, FILE_PermRead), 0);
	EXPECT_EQ(FILE_Open(file, FILE_PermRead), opWrErr);
	ExpectReport("cannot open an open file.");
	EXPECT_EQ(FILE_Delete(file), fBsyErr);
	ExpectReport("unable to delete open file.");
	EXPECT_EQ(FILE_Write(file, 1, "x"), wrPermErr);
	ExpectReport("writing to file \"" + Path("data.bin") + "\" -- write permissions problem (-61).");
	int32_t perm = 0;
	ASSERT_EQ(FILE_InqPerm(file, &perm), 0);
	EXPECT_EQ(perm, FILE_PermRead);
	ASSERT_EQ(FILE_Close(file), 0);
	// The refused write changed nothing.
	EXPECT_EQ(ReadText(Path("data.bin")), "0123456789");
}

TEST_F(FileTest, ReadingPastTheEndReadsNothingAndKeepsThePosition)
{
	WriteText(Path("ten.bin"), "0123456789");
	FILE_Spec spec = Spec("ten.bin");
	ASSERT_EQ(FILE_Open(spec, FILE_PermRead), 0);
	char buf[16] = {};
	ASSERT_EQ(FILE_Read(spec, 4, buf), 0);
	EXPECT_EQ(std::string(buf, 4), "0123");

	std::memset(buf, '#', sizeof buf);
	// Only six bytes remain after position 4, so a seven-byte read fails, copies nothing into buf
	// and leaves the position at 4.
	EXPECT_EQ(FILE_Read(spec, 7, buf), eofErr);
	ExpectReport("attempt to read past end of file.");
	EXPECT_EQ(buf[0], '#');
	int64_t pos = -1;
	ASSERT_EQ(FILE_InqPos(spec, &pos), 0);
	EXPECT_EQ(pos, 4);

	int64_t count = 100;
	// NRead reads what is there and lowers the count to match: 100 asked, 6 read.
	ASSERT_EQ(FILE_NRead(spec, &count, buf), 0);
	EXPECT_EQ(count, 6);
	EXPECT_EQ(std::string(buf, 6), "456789");
	count = 5;
	// At the end it reads zero bytes without error.
	ASSERT_EQ(FILE_NRead(spec, &count, buf), 0);
	EXPECT_EQ(count, 0);

	// 10 minus 3 puts the position at 7; reading 3 bytes ends at 10, and going back 5 from there
	// gives 5.
	ASSERT_EQ(FILE_SetPos(spec, FILE_FromEnd, -3), 0);
	ASSERT_EQ(FILE_Read(spec, 3, buf), 0);
	EXPECT_EQ(std::string(buf, 3), "789");
	ASSERT_EQ(FILE_SetPos(spec, FILE_FromMark, -5), 0);
	ASSERT_EQ(FILE_InqPos(spec, &pos), 0);
	EXPECT_EQ(pos, 5);
	// A negative position and a move from the mark that overflows 64 bits are both refused, and
	// the position stays at 5.
	EXPECT_EQ(FILE_SetPos(spec, FILE_FromStart, -1), paramErr);
	ExpectReport("setting position in file");
	EXPECT_EQ(FILE_SetPos(spec, FILE_FromMark, INT64_MAX), paramErr);
	ExpectReport("setting position in file");
	ASSERT_EQ(FILE_InqPos(spec, &pos), 0);
	EXPECT_EQ(pos, 5);
	ExpectNoReport();
}

TEST_F(FileTest, WritingExtendsAndSizesAreSixtyFourBit)
{
	FILE_Spec spec = Spec("grow.bin");
	ASSERT_EQ(FILE_OpenPlus(spec, FILE_PermReadWrite, FILE_OpenCreate), 0);
	ASSERT_EQ(FILE_Write(spec, 5, "hello"), 0);
	// Writing at 8, past the five-byte end, extends the file to 10 bytes.
	ASSERT_EQ(FILE_SetPos(spec, FILE_FromStart, 8), 0);
	ASSERT_EQ(FILE_Write(spec, 2, "!!"), 0);
	int32_t size32 = 0;
	ASSERT_EQ(FILE_InqSize(spec, &size32), 0);
	EXPECT_EQ(size32, 10);

	// Cutting the file to 3 bytes also pulls the position back from 10 to 3.
	ASSERT_EQ(FILE_SetSize(spec, 3), 0);
	int64_t pos = 0;
	ASSERT_EQ(FILE_InqPos(spec, &pos), 0);
	EXPECT_EQ(pos, 3);

	const int64_t large = 5LL << 30; /* sparse: takes no room on disk */
	ASSERT_EQ(FILE_SetSize(spec, large), 0);
	// 5 << 30 is 5368709120, past INT32_MAX, so the 32-bit query fails and zeroes its output.
	EXPECT_EQ(FILE_InqSize(spec, &size32), VT_ErrOutOfRange);
	EXPECT_EQ(size32, 0);
	ExpectReport("internal value out of range");
	int64_t size64 = 0;
	ASSERT_EQ(FILE_InqLargeSize(spec, &size64), 0);
	EXPECT_EQ(size64, large);
	uint32_t low = 0, high = 0;
	// Split into 32-bit halves the size is high 1, low 1073741824.
	ASSERT_EQ(FILE_InqSizePlus(spec, &low, &high), 0);
	EXPECT_EQ(((uint64_t)high << 32) | low, (uint64_t)large);
	ASSERT_EQ(FILE_SetPos(spec, FILE_FromEnd, 0), 0);
	ASSERT_EQ(FILE_Write(spec, 1, "z"), 0);
	ASSERT_EQ(FILE_Close(spec), 0);
	// The size can still be asked for after close, and it includes the appended byte.
	ASSERT_EQ(FILE_InqLargeSize(spec, &size64), 0);
	EXPECT_EQ(size64, large + 1);
	// Setting the position needs an open file.
	ASSERT_EQ(FILE_SetPos(spec, FILE_FromStart, 0), fnOpnErr);
	messages.Clear();
}

TEST_F(FileTest, FullDiskIsReportedAsSuch)
{
	SpecHolder full;
	ASSERT_EQ(FILE_New("/dev/full", full.out()), 0);
	ASSERT_EQ(FILE_Open(full, FILE_PermWrite), 0);
	int64_t count = 4;
	// A write to /dev/full fails for lack of space; it is reported as a full disk and the count is
	// set to 0.
	EXPECT_EQ(FILE_NWrite(full, &count, "data"), dskFulErr);
	EXPECT_EQ(count, 0);
	ExpectReport("disk is full.");
	int32_t fd = -1;
	// The platform reference is the descriptor of the open file.
	ASSERT_EQ(FILE_InqPlatDepRef(full, &fd), 0);
	EXPECT_GE(fd, 0);
	ASSERT_EQ(FILE_Close(full), 0);
}

TEST_F(FileTest, ResourceForkIsAHiddenSiblingWithItsOwnPosition)
{
	WriteText(Path("clip.mov"), "DATA");
	FILE_Spec spec = Spec("clip.mov");
	// No .rsrc sibling exists yet, so opening the fork for reading fails; opening it for reading
	// and writing then succeeds.
	EXPECT_EQ(FILE_OpenForkWithPermissions(spec, FILE_ResourceFork, FILE_PermRead), fnfErr);
	messages.Clear();
	ASSERT_EQ(FILE_OpenForkWithPermissions(spec, FILE_ResourceFork, FILE_PermReadWrite), 0);
	ASSERT_EQ(FILE_OpenForkWithPermissions(spec, FILE_DataFork, FILE_PermRead), 0);
	// Each fork keeps its own position: the fork write moves the fork to 3 while the data fork
	// stays at 0.
	ASSERT_EQ(FILE_WriteFork(spec, FILE_ResourceFork, 3, "RES", nullptr), 0);
	int64_t pos = 0;
	ASSERT_EQ(FILE_InqForkPos(spec, FILE_ResourceFork, &pos), 0);
	EXPECT_EQ(pos, 3);
	ASSERT_EQ(FILE_InqForkPos(spec, FILE_DataFork, &pos), 0);
	EXPECT_EQ(pos, 0);
	ASSERT_EQ(FILE_SetForkPos(spec, FILE_ResourceFork, FILE_FromStart, 1), 0);
	char buf[4] = {};
	int64_t got = 0;
	// From position 1 in a 3-byte fork only two bytes remain, so asking for 4 gives 2.
	ASSERT_EQ(FILE_ReadFork(spec, FILE_ResourceFork, 4, buf, &got), 0);
	EXPECT_EQ(std::string(buf, (size_t)got), "ES");
	ASSERT_EQ(FILE_CloseFork(spec, FILE_ResourceFork), 0);
	EXPECT_EQ(FILE_CloseFork(spec, FILE_ResourceFork), fnOpnErr);
	messages.Clear();
	// After close, the fork's bytes are in the sibling and the data fork is untouched.
	ASSERT_EQ(FILE_Close(spec), 0);
	EXPECT_EQ(ReadText(Path(".clip.mov.rsrc")), "RES");
	EXPECT_EQ(ReadText(Path("clip.mov")), "DATA");
}

TEST_F(FileTest, ResourceFileHoldsResourcesThroughThePlatformLayer)
{
	SpecHolder holder;
	ASSERT_EQ(FILE_New(Path("effect.plugin").c_str(), holder.out()), 0);
	FILE_Spec spec = holder;
	ASSERT_EQ(FILE_Create(spec, 0, 0), 0);
	int16_t ref = 0;
	// While the resource file is open, the fork cannot also be opened directly and the file cannot
	// be deleted.
	ASSERT_EQ(FILE_OpenResFile(spec, FILE_PermReadWrite, &ref), 0);
	EXPECT_GT(ref, 0);
	EXPECT_EQ(FILE_OpenForkWithPermissions(spec, FILE_ResourceFork, FILE_PermRead), opWrErr);
	ExpectReport("cannot open an open file.");
	EXPECT_EQ(FILE_Delete(spec), fBsyErr);
	ExpectReport("unable to delete open file.");
	// Resources are added through the platform layer on the reference just opened.
	UseResFile(ref);
	Handle h = NewHandle(5);
	std::memcpy(*h, "PiPL!", 5);
	AddResource(h, 0x5069504C, 16000, "props");
	ASSERT_EQ(ResError(), noErr);
	ASSERT_EQ(FILE_CloseResFile(spec), 0);
	EXPECT_EQ(FILE_CloseResFile(spec), fnOpnErr);
	messages.Clear();

	/* The fork travels with the file. */
	ASSERT_EQ(FILE_Rename(spec, "renamed.plugin"), 0);
	// The reopened file still holds the resource, so the fork was renamed along with the file.
	ASSERT_EQ(FILE_OpenResFile(spec, FILE_PermRead, &ref), 0);
	Handle back = Get1Resource(0x5069504C, 16000);
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(std::string(*back, 5), "PiPL!");
	ReleaseResource(back);
	ASSERT_EQ(FILE_Dispose(holder.release()), 0); /* closes the resource file too */
	// After Dispose the reference no longer names an open resource file.
	UseResFile(ref);
	EXPECT_EQ(ResError(), resFNotFound);
}

TEST_F(FileTest, BufferedWritesReachTheFileInOrder)
{
	FILE_Spec spec = Spec("buffered.bin");
	ASSERT_EQ(FILE_OpenPlus(spec, FILE_PermReadWrite, FILE_OpenCreate), 0);
	// An 8-byte buffer; a second allocation is refused.
	ASSERT_EQ(FILE_SetBuffer(spec, 8), 0);
	EXPECT_EQ(FILE_SetBuffer(spec, 8), VT_ErrBadParam);
	ExpectReport("file buffer already allocated.");

	ASSERT_EQ(FILE_Write(spec, 3, "abc"), 0);
	EXPECT_EQ(ReadText(Path("buffered.bin")), "");  /* still in the buffer */
	int64_t size = 0;
	// The size counts bytes still in the buffer.
	ASSERT_EQ(FILE_InqLargeSize(spec, &size), 0);
	EXPECT_EQ(size, 3);
	ASSERT_EQ(FILE_Write(spec, 5, "defgh"), 0);      /* fills the buffer: written */
	EXPECT_EQ(ReadText(Path("buffered.bin")), "abcdefgh");
	ASSERT_EQ(FILE_Write(spec, 2, "ij"), 0);
	// Moving the position writes "ij" out first; the 12-byte write from position 2 then covers
	// bytes 2 to 13, over "ij" at 8 and 9.
	ASSERT_EQ(FILE_SetPos(spec, FILE_FromStart, 1), 0);
	ASSERT_EQ(FILE_Write(spec, 1, "B"), 0);         /* a jump writes what was gathered */
	ASSERT_EQ(FILE_Write(spec, 12, "0123456789AB"), 0);  /* larger than the buffer */
	ASSERT_EQ(FILE_SetPos(spec, FILE_FromStart, 0), 0);
	char buf[16] = {};
	// Byte 0 comes from "abc", byte 1 is the "B", and bytes 2 to 13 come from the long write.
	ASSERT_EQ(FILE_Read(spec, 14, buf), 0);
	EXPECT_EQ(std::string(buf, 14), "aB0123456789AB");

	ASSERT_EQ(FILE_SetPos(spec, FILE_FromEnd, 0), 0);
	ASSERT_EQ(FILE_Write(spec, 2, "yz"), 0);
	// Freeing the buffer writes out what it holds; freeing it again is refused.
	ASSERT_EQ(FILE_SetBuffer(spec, 0), 0);
	EXPECT_EQ(FILE_SetBuffer(spec, 0), VT_ErrBadParam);
	ExpectReport("file buffer not allocated.");
	// The last byte is written after buffering is set again, and close must leave all 17 bytes.
	ASSERT_EQ(FILE_SetFileBuffering(spec, 1), 0);
	ASSERT_EQ(FILE_Write(spec, 1, "!"), 0);
	ASSERT_EQ(FILE_Close(spec), 0);
	EXPECT_EQ(ReadText(Path("buffered.bin")), "aB0123456789AByz!");
}

TEST_F(FileTest, AsynchronousWritingNeedsItsModeAndBuffering)
{
	FILE_Spec spec = Spec("async.bin");
	ASSERT_EQ(FILE_OpenPlus(spec, FILE_PermWrite, FILE_OpenCreate), 0);
	// Asynchronous data needs a file opened with FILE_OpenAsynch.
	EXPECT_EQ(FILE_SetFileAsynch(spec, 1), VT_ErrBadParam);
	ExpectReport("file not opened in asynchronous mode.");
	ASSERT_EQ(FILE_Close(spec), 0);

	ASSERT_EQ(FILE_OpenPlus(spec, FILE_PermWrite, FILE_OpenAsynch), 0);
	int32_t on = 1;
	ASSERT_EQ(FILE_GetFileAsynch(spec, &on), 0);
	// Opening in that mode does not yet turn asynchronous writing on.
	EXPECT_EQ(on, 0);
	EXPECT_EQ(FILE_WaitOnPendingOperation(spec), VT_ErrBadParam);
	ExpectReport("file asynchronous data not allocated.");
	ASSERT_EQ(FILE_SetFileAsynch(spec, 1), 0);
	EXPECT_EQ(FILE_SetFileAsynch(spec, 1), VT_ErrBadParam);
	ExpectReport("file asynchronous data already allocated.");
	// Asynchronous writes and flushes both need a buffer first.
	EXPECT_EQ(FILE_SetAsynchWrite(spec, 1), VT_ErrBadParam);
	ExpectReport("file buffering must be enabled.");
	EXPECT_EQ(FILE_FlushAsync(spec), VT_ErrBadParam);
	ExpectReport("file buffering must be enabled.");

	ASSERT_EQ(FILE_SetBuffer(spec, 4), 0);
	ASSERT_EQ(FILE_SetAsynchWrite(spec, 1), 0);
	// Six bytes go into a 4-byte buffer, then two more, and all eight must reach the file in
	// order.
	ASSERT_EQ(FILE_Write(spec, 6, "abcdef"), 0);
	ASSERT_EQ(FILE_Write(spec, 2, "gh"), 0);
	int32_t pending = 1;
	ASSERT_EQ(FILE_IsOperationPending(spec, &pending), 0);
	// At this point nothing is pending and the last result is 0.
	EXPECT_EQ(pending, 0);
	ErrCode result = -1;
	ASSERT_EQ(FILE_GetPendingOperationResult(spec, &result), 0);
	EXPECT_EQ(result, 0);
	ASSERT_EQ(FILE_FlushAsync(spec), 0);
	// Waiting after the flush makes sure every byte is on disk before the file is read.
	ASSERT_EQ(FILE_WaitOnPendingOperation(spec), 0);
	EXPECT_EQ(ReadText(Path("async.bin")), "abcdefgh");
	// Asynchronous mode is switched off before close.
	ASSERT_EQ(FILE_SetFileAsynch(spec, 0), 0);
	ASSERT_EQ(FILE_Close(spec), 0);
	ExpectNoReport();
}

TEST_F(FileTest, AsynchronousFailureIsReportedWhenCollected)
{
	SpecHolder full;
	ASSERT_EQ(FILE_New("/dev/full", full.out()), 0);
	ASSERT_EQ(FILE_OpenPlus(full, FILE_PermWrite, FILE_OpenAsynch), 0);
	ASSERT_EQ(FILE_SetFileAsynch(full, 1), 0);
	ASSERT_EQ(FILE_SetBuffer(full, 16), 0);
	ASSERT_EQ(FILE_SetAsynchWrite(full, 1), 0);
	ASSERT_EQ(FILE_Write(full, 4, "data"), 0);
	// The failed write is not reported when the flush starts.
	ASSERT_EQ(FILE_FlushAsync(full), 0);
	ExpectNoReport();
	ErrCode result = 0;
	// Collecting the result reports the full disk and also returns it as the error.
	EXPECT_EQ(FILE_GetPendingOperationResult(full, &result), dskFulErr);
	EXPECT_EQ(result, dskFulErr);
	ExpectReport("disk is full.");
	EXPECT_EQ(FILE_WaitOnPendingOperation(full), 0);  /* collected once */

	ASSERT_EQ(FILE_Write(full, 4, "more"), 0);
	ASSERT_EQ(FILE_FlushAsync(full), 0);
	EXPECT_EQ(FILE_Close(full), dskFulErr);           /* close collects what is left */
	ExpectReport("disk is full.");
}

} // namespace
