/*
 * Tests U's basic memory calls against the emulated platform: the eight allocation forms, freeing,
 * sizes, resizing of handles and pointers, emptying and reallocating, duplicating and swapping
 * handle data, detaching resources, the allocation account and tracked objects. kForms records for
 * each form whether it returns a handle, clears its bytes and reports failures, so the first tests
 * run one set of checks over every form. Failures come from the fault filter, platform limits or
 * bad arguments. Each test checks the code returned, the block left behind and the exact reports
 * logged.
 */
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "U_MemoryTestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using u_mem_test::Contents;
using u_mem_test::FailAlways;
using u_mem_test::FailKth;
using u_mem_test::HandleWith;
using u_mem_test::kLoc;

class UMemoryTest : public u_mem_test::MemoryTest {};

/* ---- the eight allocation forms --------------------------------------------------------------- */

struct AllocForm {
	const char *name;
	// Takes the size as low and high 32-bit halves, the same way every form is called.
	std::function<void *(uint32_t low, uint32_t high)> allocate;
	// True when the form returns a Handle, which is freed with U_FreeHandle and read through its
	// master pointer.
	bool handle;
	// True for forms that zero the new block.
	bool clears;
	// True for forms that log a report on failure and pass their loc to the fault filter; quiet
	// forms pass 0 and log nothing.
	bool reports;
};

const AllocForm kForms[] = {
	{"U_AllocateHandle", [](uint32_t l, uint32_t h) { return (void *)U_AllocateHandle(kLoc, "test block", l, h); },
	 true, false, true},
	{"U_AllocateHandleClear",
	 [](uint32_t l, uint32_t h) { return (void *)U_AllocateHandleClear(kLoc, "test block", l, h); }, true, true, true},
	{"U_AllocateHandleQuiet", [](uint32_t l, uint32_t h) { return (void *)U_AllocateHandleQuiet(l, h); }, true,
	 false, false},
	{"U_AllocateHandleClearQuiet", [](uint32_t l, uint32_t h) { return (void *)U_AllocateHandleClearQuiet(l, h); },
	 true, true, false},
	{"U_AllocatePtr", [](uint32_t l, uint32_t h) { return (void *)U_AllocatePtr(kLoc, "test block", l, h); }, false,
	 false, true},
	{"U_AllocatePtrClear", [](uint32_t l, uint32_t h) { return (void *)U_AllocatePtrClear(kLoc, "test block", l, h); },
	 false, true, true},
	{"U_AllocatePtrQuiet", [](uint32_t l, uint32_t h) { return (void *)U_AllocatePtrQuiet(l, h); }, false, false,
	 false},
	{"U_AllocatePtrClearQuiet", [](uint32_t l, uint32_t h) { return (void *)U_AllocatePtrClearQuiet(l, h); }, false,
	 true, false},
};

void FreeBlock(const AllocForm &form, void *block)
{
	if (form.handle)
		EXPECT_EQ(U_FreeHandle(static_cast<Handle>(block)), 0);
	else
		EXPECT_EQ(U_FreePtr(static_cast<Ptr>(block)), 0);
}

const char *Bytes(const AllocForm &form, void *block)
{
	// A handle is dereferenced to reach its bytes; a pointer already is the bytes.
	return form.handle ? *static_cast<Handle>(block) : static_cast<Ptr>(block);
}

TEST_F(UMemoryTest, EveryFormAllocatesAndClearsWhenAsked)
{
	for (const AllocForm &form : kForms) {
		void *block = form.allocate(4096, 0);
		ASSERT_NE(block, nullptr) << form.name;
		// Each form counts exactly the 4096 bytes asked for, nothing more.
		EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes + 4096) << form.name;
		if (form.clears) {
			const char *bytes = Bytes(form, block);
			EXPECT_TRUE(std::all_of(bytes, bytes + 4096, [](char c) { return c == 0; })) << form.name;
		}
		FreeBlock(form, block);
	}
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(UMemoryTest, EveryFormAsksTheFaultFilterAndReportsUnlessQuiet)
{
	for (const AllocForm &form : kForms) {
		FailKth filter;
		// Failing the first question makes the allocation fail, and the record shows the loc and
		// size the form asked with.
		filter.k = 1;
		filter.Install();
		messages.Clear();
		EXPECT_EQ(form.allocate(5000, 0), nullptr) << form.name;
		ASSERT_EQ(filter.asked.size(), 1u) << form.name;
		EXPECT_EQ(filter.asked[0].first, form.reports ? kLoc : 0) << form.name;
		EXPECT_EQ(filter.asked[0].second, 5000) << form.name;
		if (!form.reports) {
			EXPECT_TRUE(messages.logged.empty()) << form.name;
			continue;
		}
		const auto &report = OnlyReport();
		EXPECT_EQ(report.loc, kLoc) << form.name;
		EXPECT_EQ(report.severity, U_SevNote) << form.name;
		// 5000 bytes show as 4K: the size is divided by 1024 and rounded down (5000 / 1024 =
		// 4.88).
		EXPECT_THAT(report.text, HasSubstr("not enough memory to create test block.\n(4K requested, "))
			<< form.name;
	}
}

TEST_F(UMemoryTest, SizesOf2GBOrMoreAreRefused)
{
	const struct {
		uint32_t low, high;
	} sizes[] = {{0, 1}, {0x80000000u, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
	for (const AllocForm &form : kForms) {
		for (const auto &size : sizes) {
			messages.Clear();
			EXPECT_EQ(form.allocate(size.low, size.high), nullptr) << form.name;
			if (!form.reports) {
				EXPECT_TRUE(messages.logged.empty()) << form.name;
				continue;
			}
			EXPECT_THAT(OnlyReport().text, HasSubstr("(2097151K requested, ")) << form.name;
		}
	}
}

TEST_F(UMemoryTest, RealShortageReportsTheRoomLeft)
{
	// With 10K of room left, the 20K request fails and the report gives both figures in K.
	EMUL_SetMemUsageLimits(0, EMUL_GetAllocatedBytes() + 10 * 1024);
	EXPECT_EQ(U_AllocateHandle(kLoc, "frame buffer", 20 * 1024, 0), nullptr);
	EXPECT_THAT(OnlyReport().text,
	            HasSubstr("not enough memory to create frame buffer.\n(20K requested, 10K available)"));
}

// Answers one string index with a template holding four %s conversions and leaves every other
// index to the default.
const char *HostileTemplate(void *, int32_t index)
{
	return index == 7 ? "%s %s %s %s" : nullptr;
}

TEST_F(UMemoryTest, TranslatedTemplateWithWrongConversionsIsNotUsed)
{
	U_SetStringCallback(HostileTemplate, nullptr);
	U_SetRandErrFilter(FailAlways, nullptr);
	EXPECT_EQ(U_AllocatePtr(kLoc, "lookup table", 2048, 0), nullptr);
	U_SetStringCallback(nullptr, nullptr);
	// The report still carries the name and size in the default wording, so the mismatched
	// template was not used.
	EXPECT_THAT(OnlyReport().text, HasSubstr("not enough memory to create lookup table.\n(2K requested"));
}

/* ---- freeing and sizes ------------------------------------------------------------------------ */

TEST_F(UMemoryTest, FreeAnswersThePlatformErrorSilently)
{
	// A local buffer is not a platform block, so as a master pointer or as a pointer it gives
	// memWZErr; null gives nilHandleErr, and none of these is logged.
	char local[16];
	char *fakeMaster = local;
	EXPECT_EQ(U_FreeHandle(nullptr), nilHandleErr);
	EXPECT_EQ(U_FreeHandle(&fakeMaster), memWZErr);
	EXPECT_EQ(U_FreePtr(nullptr), nilHandleErr);
	EXPECT_EQ(U_FreePtr(local), memWZErr);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(UMemoryTest, GetHandleSize)
{
	Handle h = U_AllocateHandle(kLoc, "sized", 300, 0);
	int32_t size = -1;
	EXPECT_EQ(U_GetHandleSize(h, &size), 0);
	EXPECT_EQ(size, 300);

	size = -1;
	// For a null handle the size is zeroed and the error report carries U's own loc, not the
	// caller's.
	EXPECT_EQ(U_GetHandleSize(nullptr, &size), VT_ErrBadParam);
	EXPECT_EQ(size, 0);
	const auto &report = OnlyReport();
	EXPECT_EQ(report.loc, VT_LOC(VT_PkgU, 0x17));
	EXPECT_EQ(report.severity, U_SevError);
	EXPECT_THAT(report.text, HasSubstr("getting size of handle -- a bad parameter was passed."));

	U_FreeHandle(h);
	messages.Clear();
	EXPECT_EQ(U_GetHandleSize(h, &size), memWZErr) << "a freed handle is refused, not read";
	EXPECT_EQ(messages.logged.size(), 1u);
}

/* ---- resizing --------------------------------------------------------------------------------- */

TEST_F(UMemoryTest, ResizeHandleKeepsContents)
{
	Handle h = HandleWith("abcdef");
	// Growing keeps the first bytes; shrinking to 3 keeps only the first three.
	EXPECT_EQ(U_ResizeHandle(kLoc, 100000, 0, "grown", &h), 0);
	EXPECT_EQ(GetHandleSize(h), 100000);
	EXPECT_EQ(std::string(*h, 6), "abcdef");
	EXPECT_EQ(U_ResizeHandle(kLoc, 3, 0, "shrunk", &h), 0);
	EXPECT_EQ(Contents(h), "abc");
	U_FreeHandle(h);

	Handle fresh = nullptr;
	EXPECT_EQ(U_ResizeHandle(kLoc, 10, 0, "new", &fresh), 0) << "a null handle is allocated";
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(GetHandleSize(fresh), 10);
	U_FreeHandle(fresh);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(UMemoryTest, ResizeHandleFailures)
{
	Handle h = HandleWith("keep me");
	// {0, 1} asks for 2^32 bytes: memFullErr, and the handle keeps its seven bytes.
	EXPECT_EQ(U_ResizeHandle(kLoc, 0, 1, "huge", &h), memFullErr);
	EXPECT_THAT(OnlyReport().text, HasSubstr("huge.\n(2097151K requested"));
	EXPECT_EQ(Contents(h), "keep me");

	messages.Clear();
	U_SetRandErrFilter(FailAlways, nullptr);
	// With the filter failing, growth gives VT_ErrOutOfMemory and the handle is unchanged; 5000
	// bytes are reported as 4K.
	EXPECT_EQ(U_ResizeHandle(kLoc, 5000, 0, "grown", &h), VT_ErrOutOfMemory);
	EXPECT_THAT(OnlyReport().text, HasSubstr("not enough memory to create grown.\n(4K requested"));
	EXPECT_EQ(Contents(h), "keep me");
	messages.Clear();
	EXPECT_EQ(U_ResizeHandle(kLoc, 4, 0, "shrunk", &h), 0) << "shrinking cannot run out of memory";
	U_SetRandErrFilter(nullptr, nullptr);

	HLock(h);
	messages.Clear();
	// While locked, growth is refused with memLockedErr and a note, and the handle keeps the four
	// bytes left by the shrink.
	EXPECT_EQ(U_ResizeHandle(kLoc, 5000, 0, "locked", &h), memLockedErr);
	EXPECT_EQ(OnlyReport().severity, U_SevNote);
	EXPECT_THAT(OnlyReport().text, HasSubstr("resizing block"));
	EXPECT_EQ(Contents(h), "keep");
	HUnlock(h);
	U_FreeHandle(h);

	messages.Clear();
	EXPECT_EQ(U_ResizeHandle(kLoc, 8, 0, "x", nullptr), VT_ErrBadParam);
	EXPECT_EQ(messages.logged.size(), 1u);
}

TEST_F(UMemoryTest, ResizePtrCopiesIntoANewBlock)
{
	Ptr p = U_AllocatePtrQuiet(6, 0);
	std::memcpy(p, "abcdef", 6);
	// The bytes move into a new block of the new size and the old block is freed, so after the
	// shrink to 2 only 2 bytes stay counted.
	EXPECT_EQ(U_ResizePtr(kLoc, 9, 0, "grown", &p), 0);
	EXPECT_EQ(GetPtrSize(p), 9);
	EXPECT_EQ(std::string(p, 6), "abcdef");
	EXPECT_EQ(U_ResizePtr(kLoc, 2, 0, "shrunk", &p), 0);
	EXPECT_EQ(std::string(p, 2), "ab");
	EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes + 2) << "the old block is freed";

	U_SetRandErrFilter(FailAlways, nullptr);
	Ptr before = p;
	// On failure p keeps the old block, which the test still has to free.
	EXPECT_EQ(U_ResizePtr(kLoc, 50, 0, "grown", &p), VT_ErrOutOfMemory);
	EXPECT_EQ(p, before);
	EXPECT_EQ(messages.logged.size(), 1u);
	U_SetRandErrFilter(nullptr, nullptr);
	U_FreePtr(p);

	Ptr none = nullptr;
	// A null pointer gets a new block of the size asked.
	EXPECT_EQ(U_ResizePtr(kLoc, 4, 0, "new", &none), 0);
	EXPECT_EQ(GetPtrSize(none), 4);
	U_FreePtr(none);

	char local[4];
	Ptr foreign = local;
	messages.Clear();
	// A pointer from outside the platform is refused with memWZErr and left as it was.
	EXPECT_EQ(U_ResizePtr(kLoc, 8, 0, "foreign", &foreign), memWZErr);
	EXPECT_EQ(foreign, local);
	EXPECT_THAT(OnlyReport().text, HasSubstr("resizing pointer"));
}

/* ---- purging and re-creating contents --------------------------------------------------------- */

TEST_F(UMemoryTest, EmptyThenReallocate)
{
	Handle h = HandleWith("contents");
	// Emptying frees the bytes but keeps the handle, so its master pointer is null until
	// U_ReallocateHandle gives it 12 new bytes.
	EXPECT_EQ(U_EmptyHandle(h), 0);
	EXPECT_EQ(*h, nullptr);
	EXPECT_EQ(U_ReallocateHandle(12, "cache entry", h), 0);
	ASSERT_NE(*h, nullptr);
	EXPECT_EQ(GetHandleSize(h), 12);

	U_SetRandErrFilter(FailAlways, nullptr);
	U_EmptyHandle(h);
	// A failed reallocation logs a report naming the entry and leaves the master pointer null.
	EXPECT_EQ(U_ReallocateHandle(12, "cache entry", h), VT_ErrOutOfMemory);
	EXPECT_THAT(OnlyReport().text, HasSubstr("Unable to reallocate cache entry"));
	EXPECT_EQ(*h, nullptr);
	U_SetRandErrFilter(nullptr, nullptr);

	// The platform call gives the handle 4 bytes to lock; while it is locked, emptying and
	// reallocating are both refused with memLockedErr and the size stays 4.
	ReallocateHandle(h, 4);
	HLock(h);
	messages.Clear();
	EXPECT_EQ(U_EmptyHandle(h), memLockedErr);
	EXPECT_THAT(OnlyReport().text, HasSubstr("Failure to empty handle"));
	messages.Clear();
	EXPECT_EQ(U_ReallocateHandle(8, "locked", h), memLockedErr);
	EXPECT_EQ(GetHandleSize(h), 4);
	EXPECT_EQ(messages.logged.size(), 1u);
	HUnlock(h);
	U_FreeHandle(h);
}

TEST_F(UMemoryTest, EmptyAndReallocateRefuseBadParameters)
{
	Handle h = HandleWith("x");
	// Each case must give VT_ErrBadParam and one error report naming the function called; a
	// negative size is refused just like a null handle.
	const struct {
		const char *what;
		std::function<ErrCode()> call;
		const char *text;
	} cases[] = {
		{"empty null", [] { return U_EmptyHandle(nullptr); }, "U_EmptyHandle: Bad parameter."},
		{"reallocate null", [] { return U_ReallocateHandle(4, "n", nullptr); },
		 "U_ReallocateHandle: bad parameter."},
		{"reallocate negative", [h] { return U_ReallocateHandle(-1, "n", h); },
		 "U_ReallocateHandle: bad parameter."},
	};
	for (const auto &c : cases) {
		messages.Clear();
		EXPECT_EQ(c.call(), VT_ErrBadParam) << c.what;
		EXPECT_EQ(OnlyReport().severity, U_SevError) << c.what;
		EXPECT_THAT(OnlyReport().text, HasSubstr(c.text)) << c.what;
	}
	U_FreeHandle(h);
}

/* ---- copies and swaps ------------------------------------------------------------------------- */

TEST_F(UMemoryTest, DuplicateHandle)
{
	Handle h = HandleWith("original");
	Handle copy = nullptr;
	EXPECT_EQ(U_DuplicateHandle(h, "copy", &copy), 0);
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, h);
	EXPECT_EQ(Contents(copy), "original");
	U_FreeHandle(copy);

	U_SetRandErrFilter(FailAlways, nullptr);
	// copy is preset to h so the check shows that a failed duplicate writes nullptr; the report's
	// loc is U's own.
	copy = h;
	EXPECT_EQ(U_DuplicateHandle(h, "copy", &copy), VT_ErrOutOfMemory);
	EXPECT_EQ(copy, nullptr);
	EXPECT_EQ(OnlyReport().loc, VT_LOC(VT_PkgU, 0x1C));
	U_SetRandErrFilter(nullptr, nullptr);

	// EmptyHandle leaves h with no bytes, which U_DuplicateHandle refuses with nilHandleErr.
	EmptyHandle(h);
	messages.Clear();
	EXPECT_EQ(U_DuplicateHandle(h, "copy", &copy), nilHandleErr) << "an emptied handle has nothing";
	EXPECT_EQ(messages.logged.size(), 1u);
	messages.Clear();
	EXPECT_EQ(U_DuplicateHandle(nullptr, "copy", &copy), VT_ErrBadParam);
	EXPECT_EQ(messages.logged.size(), 1u);
	U_FreeHandle(h);
}

TEST_F(UMemoryTest, SwapHandleDataOfEverySize)
{
	// Sizes include 0 and values on each side of 4 and 8, and each byte differs by position, so
	// any misplaced byte shows.
	for (size_t size : {0, 1, 3, 4, 7, 8, 13}) {
		std::string a(size, 'a'), b(size, 'b');
		for (size_t i = 0; i < size; ++i) {
			a[i] = (char)('a' + i);
			b[i] = (char)('A' + i);
		}
		Handle ha = HandleWith(a);
		Handle hb = HandleWith(b);
		EXPECT_EQ(U_SwapHandleData(ha, hb), 0) << size;
		EXPECT_EQ(Contents(ha), b) << size;
		EXPECT_EQ(Contents(hb), a) << size;
		U_FreeHandle(ha);
		U_FreeHandle(hb);
	}
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(UMemoryTest, SwapHandleDataRefusesDifferentSizes)
{
	Handle a = HandleWith("seven..");
	Handle b = HandleWith("six...");
	// Handles of different sizes are refused before any byte moves, so both keep their text.
	EXPECT_EQ(U_SwapHandleData(a, b), VT_ErrBadParam);
	EXPECT_THAT(OnlyReport().text, HasSubstr("swapping handle data -- a bad parameter was passed."));
	EXPECT_EQ(Contents(a), "seven..");
	EXPECT_EQ(Contents(b), "six...");
	messages.Clear();
	EXPECT_EQ(U_SwapHandleData(a, nullptr), VT_ErrBadParam);
	EXPECT_EQ(messages.logged.size(), 1u);
	U_FreeHandle(a);
	U_FreeHandle(b);
}

TEST_F(UMemoryTest, DetachResourceMakesAnOrdinaryHandle)
{
	char dir[] = "/tmp/vt_u_detach_XXXXXX";
	// The resource file lives in a fresh temporary directory, which is removed at the end.
	ASSERT_NE(mkdtemp(dir), nullptr);
	const std::string path = std::string(dir) + "/r.rsrc";
	ASSERT_EQ(EMUL_CreateResFile(path.c_str()), noErr);
	const int16_t ref = EMUL_OpenResFile(path.c_str(), 0);
	Handle h = HandleWith("resource");
	// Adding the handle to the open resource file makes U_FreeHandle refuse it with memWZErr until
	// U_DetachResource turns it into an ordinary handle that outlives the closed file.
	AddResource(h, 0x54455354, 1, "");
	ASSERT_EQ(ResError(), noErr);
	EXPECT_EQ(U_FreeHandle(h), memWZErr) << "still the file's";
	EXPECT_EQ(U_DetachResource(h), 0);
	CloseResFile(ref);
	EXPECT_EQ(Contents(h), "resource");
	EXPECT_EQ(U_FreeHandle(h), 0);

	Handle plain = HandleWith("plain");
	// A handle never added to a resource file gives resNotFound and a report.
	EXPECT_EQ(U_DetachResource(plain), resNotFound);
	EXPECT_THAT(OnlyReport().text, HasSubstr("detaching resource"));
	U_FreeHandle(plain);
	unlink(path.c_str());
	rmdir(dir);
}

/* ---- accounting and the alloc callback -------------------------------------------------------- */

TEST_F(UMemoryTest, AccountSaturates)
{
	// The account is zeroed so the steps start from 0, and the saved amount is added back at the
	// end.
	const uint32_t start = U_GetAccountedBytes();
	U_AccountAllocation(-(int32_t)start);
	ASSERT_EQ(U_GetAccountedBytes(), 0u);
	// Subtracting more than the total gives 0, but an addition that would pass 0xFFFFFFFF is
	// dropped rather than capped: 0xFFFFFFFE + 2 stays 0xFFFFFFFE, while + 1 reaches 0xFFFFFFFF.
	const struct {
		int32_t delta;
		uint32_t expected;
	} steps[] = {
		{100, 100},
		{-40, 60},
		{-61, 0},           /* more than there is: 0 */
		{INT32_MAX, 0x7FFFFFFFu},
		{INT32_MAX, 0xFFFFFFFEu},
		{2, 0xFFFFFFFEu},   /* would wrap: unchanged */
		{1, 0xFFFFFFFFu},
		{INT32_MIN, 0x7FFFFFFFu},
		{INT32_MIN, 0},
	};
	for (const auto &step : steps) {
		EXPECT_EQ(U_AccountAllocation(step.delta), 0);
		EXPECT_EQ(U_GetAccountedBytes(), step.expected) << "after " << step.delta;
	}
	U_AccountAllocation((int32_t)start);
}

void NoteAllocation(void *)
{
}

TEST_F(UMemoryTest, AllocCallbackIsKept)
{
	int refcon = 0;
	// The getter must return the same function and refcon; clearing them afterwards keeps later
	// tests from seeing this test's local refcon.
	U_SetAllocCallback(NoteAllocation, &refcon);
	U_AllocCallback fn = nullptr;
	void *got = nullptr;
	EXPECT_EQ(U_GetAllocCallback(&fn, &got), 0);
	EXPECT_EQ(fn, &NoteAllocation);
	EXPECT_EQ(got, &refcon);
	U_SetAllocCallback(nullptr, nullptr);
}

/* ---- tracked objects -------------------------------------------------------------------------- */

struct TrackedRecord : U_MemTrackedObject {
	int32_t values[9];
	double weight;
};

struct ThrowingRecord : U_MemTrackedObject {
	// The constructor always throws, so the allocation made by new has to be given back.
	ThrowingRecord() { throw 5; }
	int32_t value;
};

TEST_F(UMemoryTest, TrackedObjectsAreCountedAndAligned)
{
	const int64_t start = EMUL_GetGlobalMemoryAccount();
	TrackedRecord *plain = new TrackedRecord;
	// new (true) picks the clearing form, so every field of cleared starts at 0.
	TrackedRecord *cleared = new (true) TrackedRecord;
	// The global account grows by sizeof for each object, and each object starts on a 16-byte
	// boundary.
	EXPECT_EQ(EMUL_GetGlobalMemoryAccount(), start + 2 * (int64_t)sizeof(TrackedRecord));
	EXPECT_EQ(reinterpret_cast<uintptr_t>(plain) % 16, 0u);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(cleared) % 16, 0u);
	for (int32_t v : cleared->values)
		EXPECT_EQ(v, 0);
	EXPECT_EQ(cleared->weight, 0.0);
	uint64_t stat = 0;
	EXPECT_EQ(U_GetMemoryStat(U_MemStatTrackedObjects, &stat), 0);
	// The tracked objects stat is at least these two objects' bytes and may include others.
	EXPECT_GE(stat, 2 * sizeof(TrackedRecord));
	delete plain;
	delete cleared;
	EXPECT_EQ(EMUL_GetGlobalMemoryAccount(), start);

	// Both forms of new must let the int reach the caller and leave the account where it was.
	EXPECT_THROW(new (true) ThrowingRecord, int);
	EXPECT_THROW(new ThrowingRecord, int);
	EXPECT_EQ(EMUL_GetGlobalMemoryAccount(), start) << "a failed construction gives the bytes back";
}

} // namespace
