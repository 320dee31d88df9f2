/*
 * Exercises hog handles: platform handles whose blocks carry an 8-byte prefix ahead of the client
 * bytes, with those client bytes counted against a registered hog. UHogTest registers a hog in
 * SetUp and then takes a fresh byte baseline. Most tests follow a handle from U_NewHogHandle
 * through lock, resize, conversion and free, checking U_GetHogStats after each step. Others feed
 * in bad IDs and handles that are not hog handles. UHogLifeTest skips the shared fixture so it can
 * drive U_Birth and U_Death itself and check the leak report shown at death.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "U_MemoryTestSupport.h"

namespace {

using ::testing::HasSubstr;
using u_mem_test::Contents;
using u_mem_test::FailAlways;
using u_mem_test::HandleWith;
using u_mem_test::kLoc;

constexpr uint32_t kHogIdKey = 0x90773137u;

class UHogTest : public u_mem_test::MemoryTest {
protected:
	void SetUp() override
	{
		MemoryTest::SetUp();
		ASSERT_EQ(U_RegisterHog("renderer", &hog), 0);
		/* The hog's name and table entry stay until U_Death, so count from here. */
		startBytes = EMUL_GetAllocatedBytes();
	}
	// Count and total start at -1 and 1, values the call has to overwrite, so a U_GetHogStats that
	// returns 0 without writing fails even when the expected stats are 0.
	void ExpectStats(int32_t handles, uint64_t bytes)
	{
		int32_t count = -1;
		uint64_t total = 1;
		EXPECT_EQ(U_GetHogStats(hog, &count, &total), 0);
		EXPECT_EQ(count, handles);
		EXPECT_EQ(total, bytes);
	}
	// Reads the platform lock bit through HGetState, which also sees HLock locks; the hog's own
	// lock count sits in the prefix and is checked separately.
	bool Locked(Handle h) { return (HGetState(h) & EMUL_StateLocked) != 0; }

	U_HogID hog = 0;
};

TEST_F(UHogTest, HandlesAreCountedWhileTheyLive)
{
	Handle a = nullptr, b = nullptr;
	// U_HogClear zeroes the 100 client bytes; b passes no flags, so its bytes are left as
	// allocated.
	EXPECT_EQ(U_NewHogHandle(hog, kLoc, "tile", 100, 0, U_HogClear, &a), 0);
	EXPECT_EQ(U_NewHogHandle(hog, kLoc, "tile", 50, 0, 0, &b), 0);
	// Stats count client bytes only: 100 + 50 = 150, not the 108 + 58 = 166 the two blocks occupy
	// with their prefixes.
	ExpectStats(2, 150);
	EXPECT_EQ(GetHandleSize(a), 108) << "the 8-byte prefix is part of the block";
	uint64_t size = 0;
	EXPECT_EQ(U_GetHogHandleSize(a, &size), 0);
	EXPECT_EQ(size, 100u);

	void *data = nullptr;
	// The data pointer skips the prefix, so it is *a + 8.
	EXPECT_EQ(U_LockHogHandle(a, &data), 0);
	EXPECT_EQ(data, *a + 8);
	const char *bytes = static_cast<const char *>(data);
	EXPECT_TRUE(std::all_of(bytes, bytes + 100, [](char c) { return c == 0; }));
	U_UnlockHogHandle(a);

	// Freeing takes the handle's client size off the hog: 150 − 100 = 50, and the count drops to
	// 1.
	EXPECT_EQ(U_FreeHogHandle(a), 0);
	ExpectStats(1, 50);
	EXPECT_EQ(U_FreeHogHandle(b), 0);
	ExpectStats(0, 0);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(UHogTest, LocksNestAndExtraUnlocksStayAtZero)
{
	Handle h = nullptr;
	ASSERT_EQ(U_NewHogHandle(hog, kLoc, "tile", 16, 0, 0, &h), 0);
	void *data = nullptr;
	// Hog locks nest: each lock raises the count in the prefix and each unlock lowers it, and the
	// platform lock goes only when the count is back at 0.
	U_LockHogHandle(h, &data);
	U_LockHogHandle(h, &data);
	U_UnlockHogHandle(h);
	EXPECT_TRUE(Locked(h)) << "locked twice, unlocked once";
	U_UnlockHogHandle(h);
	EXPECT_FALSE(Locked(h));
	U_UnlockHogHandle(h);
	int32_t prefixLock = -1;
	// The first four bytes of the block hold the hog lock count as an int32.
	std::memcpy(&prefixLock, *h, 4);
	EXPECT_EQ(prefixLock, 0) << "a third unlock keeps the count at 0";

	/* An extra hog unlock leaves a lock taken with HLock alone. */
	HLock(h);
	// With the prefix count already at 0 this unlock changes nothing, so the HLock lock survives
	// and HUnlock is still needed before the free.
	U_UnlockHogHandle(h);
	EXPECT_TRUE(Locked(h));
	HUnlock(h);
	U_FreeHogHandle(h);
}

TEST_F(UHogTest, ResizeRefusesHogLockedHandles)
{
	Handle h = nullptr;
	ASSERT_EQ(U_NewHogHandle(hog, kLoc, "tile", 10, 0, 0, &h), 0);
	void *data = nullptr;
	U_LockHogHandle(h, &data);
	// Ten known bytes let the later check confirm that the resize kept the client data past the
	// prefix.
	std::memcpy(data, "0123456789", 10);
	// Growing while hog-locked fails with VT_ErrGeneric and an error report at the caller's loc;
	// the block and the stats stay at 10 bytes.
	EXPECT_EQ(U_ResizeHogHandle(h, 5000, kLoc, "tile"), VT_ErrGeneric);
	const auto &report = OnlyReport();
	EXPECT_EQ(report.severity, U_SevError);
	EXPECT_EQ(report.loc, kLoc);
	EXPECT_THAT(report.text, HasSubstr("Cannot resize a locked handle."));
	ExpectStats(1, 10);
	U_UnlockHogHandle(h);

	// Once the count is 0 the same resize succeeds, the stats follow the new client size, and the
	// first ten bytes after the prefix are kept.
	EXPECT_EQ(U_ResizeHogHandle(h, 5000, kLoc, "tile"), 0);
	ExpectStats(1, 5000);
	uint64_t size = 0;
	U_GetHogHandleSize(h, &size);
	EXPECT_EQ(size, 5000u);
	EXPECT_EQ(std::string(*h + 8, 10), "0123456789");
	EXPECT_EQ(U_ResizeHogHandle(h, 4, kLoc, "tile"), 0);
	ExpectStats(1, 4);
	U_FreeHogHandle(h);
	ExpectStats(0, 0);
}

TEST_F(UHogTest, IdentifiersAreCheckedAgainstTheTable)
{
	U_HogID other = 0;
	ASSERT_EQ(U_RegisterHog("audio", &other), 0);
	startBytes = EMUL_GetAllocatedBytes();
	// IDs are the table index XORed with kHogIdKey, so XORing again gives 0 for the fixture's hog
	// and 1 for this one.
	EXPECT_EQ((uint32_t)hog ^ kHogIdKey, 0u) << "the first hog of a life is entry 0";
	EXPECT_EQ((uint32_t)other ^ kHogIdKey, 1u);

	// Each bad ID maps to an index outside the two-entry table: 0 maps to kHogIdKey itself, the
	// next to index 2, the third to 0xFFFFFFFF, and -1 to the key's complement.
	const U_HogID bad[] = {0, (U_HogID)(2 ^ kHogIdKey), (U_HogID)(0xFFFFFFFFu ^ kHogIdKey), -1};
	for (U_HogID id : bad) {
		messages.Clear();
		int32_t count = 5;
		uint64_t bytes = 5;
		EXPECT_EQ(U_GetHogStats(id, &count, &bytes), VT_ErrInternalDamaged) << id;
		EXPECT_EQ(count, 0);
		EXPECT_EQ(OnlyReport().severity, U_SevError);
		EXPECT_THAT(OnlyReport().text, HasSubstr("bad tracked memory ID"));
		// h starts at a non-null dummy so the check below shows that a refused U_NewHogHandle
		// writes nullptr.
		Handle h = reinterpret_cast<Handle>(1);
		messages.Clear();
		EXPECT_EQ(U_NewHogHandle(id, kLoc, "x", 4, 0, 0, &h), VT_ErrInternalDamaged) << id;
		EXPECT_EQ(h, nullptr);
		EXPECT_EQ(OnlyReport().loc, kLoc);
	}
}

TEST_F(UHogTest, HandlesThatAreNotHogHandlesAreRefused)
{
	Handle tiny = HandleWith("abc");  /* too small for the prefix */
	// Twelve bytes is room for the 8-byte prefix, so this handle gets past the size check that
	// stops tiny, but its prefix names no registered hog.
	Handle wrongIndex = HandleWith(std::string("\0\0\0\0\x07\0\0\0data", 12));
	char *fakeMaster = nullptr;
	const struct {
		const char *what;
		Handle h;
		ErrCode expected;
	} cases[] = {
		{"null", nullptr, VT_ErrBadParam},
		{"foreign", &fakeMaster, memWZErr},
		{"too small", tiny, VT_ErrBadParam},
		{"unregistered index", wrongIndex, VT_ErrInternalDamaged},
	};
	for (const auto &c : cases) {
		void *data = nullptr;
		uint64_t size = 0;
		Handle copy = nullptr;
		// Every call that takes a hog handle must answer this case with the same code.
		const ErrCode results[] = {U_FreeHogHandle(c.h),        U_LockHogHandle(c.h, &data),
		                           U_UnlockHogHandle(c.h),      U_GetHogHandleSize(c.h, &size),
		                           U_ResizeHogHandle(c.h, 9, kLoc, "x"),
		                           U_NewHandleFromHogHandle(c.h, &copy)};
		for (ErrCode err : results)
			EXPECT_EQ(err, c.expected) << c.what;
	}
	// The refused calls left the small handle's bytes untouched.
	EXPECT_EQ(Contents(tiny), "abc");
	U_FreeHandle(tiny);
	U_FreeHandle(wrongIndex);
}

TEST_F(UHogTest, TableGrowsByTen)
{
	std::set<U_HogID> ids = {hog};
	// Registers 24 more hogs, 25 in all; each ID must be new, and each must accept a handle and
	// show it in its own stats.
	for (int i = 0; i < 24; ++i) {
		U_HogID id = 0;
		ASSERT_EQ(U_RegisterHog(("hog " + std::to_string(i)).c_str(), &id), 0);
		EXPECT_TRUE(ids.insert(id).second);
	}
	for (U_HogID id : ids) {
		Handle h = nullptr;
		ASSERT_EQ(U_NewHogHandle(id, kLoc, "x", 1, 0, 0, &h), 0);
		int32_t count = 0;
		uint64_t bytes = 0;
		EXPECT_EQ(U_GetHogStats(id, &count, &bytes), 0);
		EXPECT_EQ(count, 1);
		EXPECT_EQ(bytes, 1u);
		U_FreeHogHandle(h);
	}
	startBytes = EMUL_GetAllocatedBytes();  /* names and table growth live until U_Death */
}

TEST_F(UHogTest, ConversionsCopyTheClientBytes)
{
	Handle plain = HandleWith("payload");
	Handle hogHandle = nullptr;
	// The seven bytes are copied behind a new prefix, so the stats count 7; the plain handle stays
	// the test's to free.
	EXPECT_EQ(U_NewHogHandleFromHandle(hog, plain, &hogHandle), 0);
	ExpectStats(1, 7);
	EXPECT_EQ(std::string(*hogHandle + 8, 7), "payload");

	Handle back = nullptr;
	EXPECT_EQ(U_NewHandleFromHogHandle(hogHandle, &back), 0);
	EXPECT_EQ(Contents(back), "payload");
	U_FreeHandle(back);
	U_FreeHogHandle(hogHandle);
	U_FreeHandle(plain);
}

TEST_F(UHogTest, QuietAndNamedAllocationFailures)
{
	U_SetRandErrFilter(FailAlways, nullptr);
	Handle h = nullptr;
	// With every allocation failing, U_HogQuiet keeps the failure out of the log; without it the
	// report names the block's description.
	EXPECT_EQ(U_NewHogHandle(hog, kLoc, "tile", 10, 0, U_HogQuiet, &h), VT_ErrOutOfMemory);
	EXPECT_TRUE(messages.logged.empty());
	EXPECT_EQ(U_NewHogHandle(hog, kLoc, "tile", 10, 0, 0, &h), VT_ErrOutOfMemory);
	EXPECT_THAT(OnlyReport().text, HasSubstr("not enough memory to create tile."));
	ExpectStats(0, 0);
	U_SetRandErrFilter(nullptr, nullptr);

	messages.Clear();
	// 0x7FFFFFFC client bytes plus the 8-byte prefix make 2^31 + 4, which is refused as 2 GB or
	// more.
	EXPECT_EQ(U_NewHogHandle(hog, kLoc, "huge", 0x7FFFFFFCu, 0, 0, &h), VT_ErrOutOfMemory);
	EXPECT_THAT(OnlyReport().text, HasSubstr("(2097151K requested")) << "the prefix pushes it over";
	ExpectStats(0, 0);
}

/* ---- without U, and the leak report at U_Death ------------------------------------------------ */

class UHogLifeTest : public ::testing::Test {
protected:
	// Only message capture is installed, so U is not born and these tests manage U_Birth and
	// U_Death themselves.
	void SetUp() override { messages.Install(); }
	vt_test::MessageCapture messages;
};

TEST_F(UHogLifeTest, HogOperationsNeedU)
{
	U_HogID hog = 0;
	// Before U_Birth hog calls answer U_ErrNotBorn, and each shows a message, two in all.
	EXPECT_EQ(U_RegisterHog("early", &hog), U_ErrNotBorn);
	int32_t count = 0;
	uint64_t bytes = 0;
	EXPECT_EQ(U_GetHogStats(0, &count, &bytes), U_ErrNotBorn);
	EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(UHogLifeTest, LeaksAreReportedAtDeathWhenAsked)
{
	const uint64_t start = EMUL_GetAllocatedBytes();
	// Two lives with the same leaks, first with reporting off and then with it on.
	for (bool reporting : {false, true}) {
		ASSERT_EQ(U_Birth("Leak test", 0), 0);
		U_HogID leaky = 0, tidy = 0, big = 0;
		U_RegisterHog("leaky", &leaky);
		U_RegisterHog("tidy", &tidy);
		U_RegisterHog("big", &big);
		Handle kept1 = nullptr, kept2 = nullptr, freed = nullptr, kept3 = nullptr;
		U_NewHogHandle(leaky, kLoc, "x", 100, 0, 0, &kept1);
		U_NewHogHandle(leaky, kLoc, "x", 200, 0, 0, &kept2);
		U_NewHogHandle(tidy, kLoc, "x", 50, 0, 0, &freed);
		U_NewHogHandle(big, kLoc, "x", 70000, 0, 0, &kept3);
		// The report lists only hogs that still have live bytes: tidy is left out, leaky has 100 +
		// 200 = 300, and big has 70000.
		U_FreeHogHandle(freed);
		U_SetHogReportingOn(reporting);
		messages.Clear();
		EXPECT_EQ(U_Death(), 0);
		if (reporting) {
			ASSERT_EQ(messages.shown.size(), 1u);
			EXPECT_THAT(messages.shown[0].text,
			            HasSubstr("Leak test warning: Tracked Memory leaks detected\r"
			                      "leaky: 300 bytes leaked\rbig: 70000 bytes leaked\r"));
			EXPECT_THAT(messages.shown[0].text, HasSubstr("( 23 :: 38 )"));
			EXPECT_EQ(messages.shown[0].iconClass, EMUL_IconWarning);
		} else {
			EXPECT_TRUE(messages.shown.empty());
		}
		// Hog handles left at death are still platform handles, so DisposeHandle releases them.
		for (Handle h : {kept1, kept2, kept3})
			DisposeHandle(h);
		EXPECT_EQ(EMUL_GetAllocatedBytes(), start) << "the table and names are freed at death";
	}
}

TEST_F(UHogLifeTest, NoReportWithoutLeaksAndReportingEndsWithTheLife)
{
	ASSERT_EQ(U_Birth("Leak test", 0), 0);
	U_HogID hog = 0;
	U_RegisterHog("tidy", &hog);
	// Reporting is on but no hog has live bytes, so U_Death shows nothing.
	U_SetHogReportingOn(1);
	messages.Clear();
	EXPECT_EQ(U_Death(), 0);
	EXPECT_TRUE(messages.shown.empty());

	ASSERT_EQ(U_Birth("Leak test", 0), 0);
	// Reporting starts off again in the new life, so these 10 leaked bytes go unreported and are
	// disposed by hand.
	U_RegisterHog("leaky", &hog);
	Handle kept = nullptr;
	U_NewHogHandle(hog, kLoc, "x", 10, 0, 0, &kept);
	messages.Clear();
	EXPECT_EQ(U_Death(), 0);
	EXPECT_TRUE(messages.shown.empty()) << "reporting was switched on for the previous life only";
	DisposeHandle(kept);
}

} // namespace
