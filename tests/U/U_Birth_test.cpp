/*
 * Tests the U library's life cycle. Every entry refuses before U_Birth with a shown message, and a
 * second birth is refused. The client name is cut to fit, and an allocation failure at any step of
 * birth leaves nothing alive. Birth installs a new handler and death restores the old one, damaged
 * globals are caught, and U_AsciiVersion formats packed version numbers. Shown alerts are captured
 * by MessageCapture and compared by text, title and icon. The damaged-globals tests interpose
 * HLock to find the global record.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "EMUL.h"
#include "U.h"
#include "VT_TestSupport.h"

namespace {

using vt_test::MessageCapture;
using vt_test::UTest;

/* ---- U not born ------------------------------------------------------------------------------ */

struct EntryCase {
	// Test name, a call made while U is not born, and the number the shown message must end with.
	const char *name;
	ErrCode (*call)();
	int32_t site;
};

// Outputs the entry calls write into; the tests never check their values.
char gName[U_NAME_SIZE];
int32_t gValue;
uint32_t gMask;
FILE *gLog;
int32_t gState[3];

// One row per entry. The lambda makes the call, and the number is the second field of the '( 23 ::
// n )' suffix that entry must show.
const EntryCase kEntries[] = {
	{"GetName", [] { return U_GetName(gName); }, 6},
	{"GetHowManyErrors", [] { return U_GetHowManyErrors(&gValue); }, 7},
	{"SetLoggingOutput", [] { return U_SetLoggingOutput(nullptr); }, 8},
	{"GetLoggingOutput", [] { return U_GetLoggingOutput(&gLog); }, 9},
	{"SetLoggingCallback", [] { return U_SetLoggingCallback(nullptr, nullptr); }, 10},
	{"GetLoggingCallback", [] { return U_GetLoggingCallback(nullptr, nullptr); }, 11},
	{"SetFailAttitude", [] { return U_SetFailAttitude(1, &gValue); }, 12},
	{"GetFailAttitude", [] { return U_GetFailAttitude(&gValue); }, 13},
	{"SetInteract", [] { return Up_SetInteract(0); }, 14},
	{"GetInteract", [] { return Up_GetInteract(&gMask); }, 15},
	{"GetLastError", [] { return U_GetLastError(nullptr, nullptr, nullptr, nullptr); }, 17},
	{"DeferredReportingStart", [] { return U_DeferredReportingStart(16, gState); }, 18},
	{"DeferredReportingEnd", [] { return U_DeferredReportingEnd(1, nullptr, gState); }, 19},
};

class NotBornTest : public ::testing::TestWithParam<EntryCase> {
protected:
	void SetUp() override { messages.Install(); }
	MessageCapture messages;
};

TEST_P(NotBornTest, EntryShowsNullStructuresAndAnswersNotBorn)
{
	const EntryCase &c = GetParam();
	EXPECT_EQ(c.call(), U_ErrNotBorn);
	ASSERT_EQ(messages.shown.size(), 1u);
	// The full text, including the suffix, pins which entry reported. With no birth there is no
	// client name, and the title is empty.
	EXPECT_EQ(messages.shown[0].text, "null internal structures.\n\n( 23 :: " + std::to_string(c.site) + " )");
	EXPECT_EQ(messages.shown[0].title, "");
	EXPECT_EQ(messages.shown[0].iconClass, EMUL_IconError);
}

INSTANTIATE_TEST_SUITE_P(Entries, NotBornTest, ::testing::ValuesIn(kEntries),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NotBorn, ReportIsShownAsAReportingError)
{
	MessageCapture messages;
	messages.Install();
	// A report made before birth is itself shown as a failed report carrying the lost text.
	EXPECT_EQ(Up_ReportErrString(VT_LOC(VT_PkgM, 2), U_SevError, "lost text"), U_ErrNotBorn);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "Error reporting error: lost text\n\n( 23 :: 16 )");
}

TEST(NotBorn, DeathAnswersElevenAndDieAnswersOne)
{
	MessageCapture messages;
	messages.Install();
	// U_Death before birth is refused with one shown message. U_Die then adds no message and
	// answers 1.
	EXPECT_EQ(U_Death(), VT_ErrDeath);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "multiple or corrupted death.\n\n( 23 :: 4 )");
	EXPECT_EQ(U_Die(), 1);
	EXPECT_EQ(messages.shown.size(), 1u) << "U_Die only beeps";
}

/* ---- birth ----------------------------------------------------------------------------------- */

TEST_F(UTest, SecondBirthIsRefused)
{
	// UTest has already done a birth under the name 'Vantor test'. The refused second birth keeps
	// that name and puts it before the message.
	EXPECT_EQ(U_Birth("Other", 0), VT_ErrBirth);
	EXPECT_EQ(messages.LastShown(), "Vantor test error: U_Birth -- multiple births.\n\n( 23 :: 3 )");
	char name[U_NAME_SIZE];
	U_GetName(name);
	EXPECT_STREQ(name, "Vantor test");
}

TEST(Birth, NameIsCutTo30Characters)
{
	MessageCapture messages;
	messages.Install();
	// The 41-character name is cut to its first 30 characters, and a null name gives an empty one;
	// neither shows a message.
	ASSERT_EQ(U_Birth("A client name of forty characters exactly", 0), 0);
	char name[U_NAME_SIZE];
	ASSERT_EQ(U_GetName(name), 0);
	EXPECT_STREQ(name, "A client name of forty charact");
	EXPECT_EQ(U_Death(), 0);

	ASSERT_EQ(U_Birth(nullptr, 0), 0);
	U_GetName(name);
	EXPECT_STREQ(name, "");
	EXPECT_EQ(U_Death(), 0);
	EXPECT_TRUE(messages.shown.empty());
}

/* Fails the allocation numbered failAt (1 = the first after installation). */
struct FailNth {
	int32_t failAt;
	int32_t calls = 0;
	// Returns true on the failAt-th allocation it is asked about and false otherwise, which makes
	// only that one fail. refcon must point at the FailNth.
	static int32_t Filter(int32_t, int32_t, void *refcon)
	{
		auto *self = static_cast<FailNth *>(refcon);
		return ++self->calls == self->failAt;
	}
};

TEST(Birth, OutOfMemoryAtEveryStepFreesWhatWasBuilt)
{
	MessageCapture messages;
	messages.Install();
	/* Birth allocates the globals, the block beside them and the tracked-memory table. */
	for (int32_t failAt = 1; failAt <= 4; ++failAt) {
		// A birth that succeeds must have been asked fewer allocations than failAt, so that none
		// of them failed; the loop stops at the first such birth.
		SCOPED_TRACE(failAt);
		messages.Clear();
		FailNth filter{failAt};
		U_SetRandErrFilter(FailNth::Filter, &filter);
		const ErrCode err = U_Birth("Probe", 0);
		U_SetRandErrFilter(nullptr, nullptr);
		if (err == 0) {
			EXPECT_LT(filter.calls, failAt) << "a birth that met a failure succeeded";
			U_Death();
			break;
		}
		EXPECT_EQ(err, VT_ErrOutOfMemory);
		ASSERT_EQ(messages.shown.size(), 1u);
		EXPECT_EQ(messages.shown[0].text,
		          "Probe can't continue: out of memory while trying to U_Birth\n\n( 23 :: 3 )");
		EXPECT_EQ(messages.shown[0].title, "Probe");
		EXPECT_EQ(messages.shown[0].iconClass, EMUL_IconError);
		EXPECT_EQ(U_Die(), 1) << "U is not alive after a failed birth";
	}
	// After every failing step, a normal birth and death must still work.
	ASSERT_EQ(U_Birth("Probe", 0), 0);
	EXPECT_EQ(U_Death(), 0);
}

TEST(Birth, NewHandlerReportsAndThrowsUntilDeath)
{
	MessageCapture messages;
	messages.Install();
	// U_Birth replaces the C++ new handler. Calling the new one directly reports zero bytes and
	// throws std::bad_alloc, and U_Death puts back the handler saved here.
	std::new_handler before = std::get_new_handler();
	ASSERT_EQ(U_Birth("Vantor test", 0), 0);
	std::new_handler installed = std::get_new_handler();
	ASSERT_NE(installed, nullptr);
	ASSERT_NE(installed, before);

	EXPECT_THROW(installed(), std::bad_alloc);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(messages.shown[0].text, "Vantor test: unable to allocate 0 bytes\n\n( 23 :: 40 )");
	EXPECT_EQ(messages.shown[0].iconClass, EMUL_IconInformation);

	EXPECT_EQ(U_Death(), 0);
	EXPECT_EQ(std::get_new_handler(), before);
}

/* ---- damaged globals -------------------------------------------------------------------------
 * The record cannot be reached through the library's interface, so this test watches HLock while
 * U_Birth runs (U locks its globals there): the definition below takes the place of the
 * library's, records the handles and passes the call on. */

bool gWatchLocks = false;
std::vector<Handle> gLocked;

} // namespace

// Takes the place of the library's HLock. While gWatchLocks is set each handle is recorded, and
// the call then goes on to the next definition found through dlsym(RTLD_NEXT), which is looked up
// once at the first call.
extern "C" void HLock(Handle h)
{
	using HLockFn = void (*)(Handle);
	static HLockFn next = reinterpret_cast<HLockFn>(dlsym(RTLD_NEXT, "HLock"));
	if (gWatchLocks)
		gLocked.push_back(h);
	next(h);
}

namespace {

class DamagedGlobalsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Locks are watched only during U_Birth. The locked handle whose first word is 0x11868 is
		// kept as the record, with its size. If none matches, U is torn down and the test is
		// skipped, and TearDown then does nothing.
		messages.Install();
		gLocked.clear();
		gWatchLocks = true;
		ASSERT_EQ(U_Birth("Vantor test", 0), 0);
		gWatchLocks = false;
		for (Handle h : gLocked) {
			int32_t magic = 0;
			std::memcpy(&magic, *h, sizeof magic);
			if (magic == 0x11868) {
				globals_ = *h;
				size_ = (size_t)GetHandleSize(h);
			}
		}
		if (!globals_) {
			U_Death();
			GTEST_SKIP() << "HLock of the library could not be watched";
		}
	}
	void TearDown() override
	{
		if (globals_) {
			EXPECT_EQ(U_Death(), 0);
		}
	}

	/* The magic word that ends the record: the next one after the client name. */
	int32_t *LastMagic()
	{
		// Scans from offset 36 in 2-byte steps, reading through memcpy because the offsets need
		// not be aligned. It returns null when no later match fits inside size_.
		for (size_t offset = 36; offset + sizeof(int32_t) <= size_; offset += 2) {
			int32_t word;
			std::memcpy(&word, globals_ + offset, sizeof word);
			if (word == 0x11868)
				return reinterpret_cast<int32_t *>(globals_ + offset);
		}
		return nullptr;
	}

	MessageCapture messages;
	char *globals_ = nullptr;
	size_t size_ = 0;
};

TEST_F(DamagedGlobalsTest, EitherMagicWordDamagedIsDetected)
{
	int32_t *first = reinterpret_cast<int32_t *>(globals_);
	int32_t *last = LastMagic();
	ASSERT_NE(last, nullptr);
	// Each magic word is damaged in turn. Then each of the three calls refuses with
	// VT_ErrInternalDamaged and shows one message, and the saved word is put back before the next
	// round.
	for (int32_t *magic : {first, last}) {
		messages.Clear();
		const int32_t saved = *magic;
		*magic = 0x0BADF00D;
		char name[U_NAME_SIZE];
		EXPECT_EQ(U_GetName(name), VT_ErrInternalDamaged);
		EXPECT_EQ(Up_ReportErrString(0, U_SevError, "x"), VT_ErrInternalDamaged);
		EXPECT_EQ(U_Die(), 1);
		ASSERT_EQ(messages.shown.size(), 3u);
		EXPECT_EQ(messages.shown[0].text, "Internal structures damaged.\n\n( 23 :: 6 )");
		EXPECT_EQ(messages.shown[1].text, "Internal structures damaged.\n\n( 23 :: 16 )");
		EXPECT_EQ(messages.shown[2].text, "Internal structures damaged.\n\n( 23 :: 5 )");
		*magic = saved;
	}
	/* Repaired, the record works again; the die flag stays set. */
	char name[U_NAME_SIZE];
	EXPECT_EQ(U_GetName(name), 0);
	EXPECT_EQ(U_Die(), 1);
}

/* ---- product version ------------------------------------------------------------------------- */

TEST(AsciiVersion, PackedFieldsAreFormatted)
{
	struct Case {
		uint32_t version;
		const char *text;
	};
	// Fields as these cases pack them: major at bit 19, minor at bit 15, and a third number at bit
	// 11 shown only when nonzero. A two-bit stage sits at bit 9 and a build in the low 9 bits. A
	// platform code at bit 22 is named in parentheses, and bit 31 adds one more character. Stage 3
	// drops the 'x' build part, and the other stages show it.
	const Case cases[] = {
		{0x00080001u, "1.0x1"},
		{(3u << 19) | (2u << 15) | (3u << 9), "3.2"},
		{(3u << 19) | (2u << 15) | (5u << 11) | (3u << 9), "3.2.5"},
		{(7u << 19) | (15u << 15) | (15u << 11) | (2u << 9) | 511u, "7.15.15x511"},
		{(4u << 19) | (1u << 9) | 12u | (1u << 22), "4.0x12 (Macintosh)"},
		{(4u << 19) | (3u << 9) | (9u << 22), "4.0 (Win32)"},
		{(4u << 19) | (3u << 9) | (10u << 22), "4.0 (Power Macintosh)"},
		{(4u << 19) | (3u << 9) | (11u << 22), "4.0 (unknown)"},
		{(4u << 19) | (3u << 9) | 0x80000000u, "4.0\xBC"},
		{(4u << 19) | 7u | 0x80000000u | (3u << 22), "4.0x7\xBC (PC)"},
	};
	for (const Case &c : cases) {
		char text[U_ASCII_VERSION_SIZE];
		ASSERT_EQ(U_AsciiVersion((int32_t)c.version, text), 0);
		EXPECT_STREQ(text, c.text) << std::hex << c.version;
	}
	char text[U_ASCII_VERSION_SIZE];
	// The library's own version formats as 1.0x1, the same as the first case.
	ASSERT_EQ(U_AsciiVersion(U_LibraryVersion(), text), 0);
	EXPECT_STREQ(text, "1.0x1");
}

} // namespace
