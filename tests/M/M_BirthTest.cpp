/*
 * Tests birth and death of the M package and the moving of its globals out of and back into an
 * instance. M is already born when each test starts, as the first test's refused birth shows.
 * Tests that end it by a death or by taking its globals bring it back with M_Birth or
 * M_SetGlobals. Every failure must log exactly one error from M at the site of the failing call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "VT_TestSupport.h"

using ::testing::HasSubstr;

namespace {

// Value expected in the first and last four bytes of the globals record.
constexpr uint32_t kBornMarker = 0x27182818;

class MBirth : public vt_test::LibraryTest {
protected:
	// Checks that exactly one report was logged, an error at the given M site containing text,
	// then clears the log.
	void ExpectOneReport(int32_t site, const char *text)
	{
		ASSERT_EQ(messages.logged.size(), 1u);
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgM, site));
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		messages.Clear();
	}
};

TEST_F(MBirth, SecondBirthReportsMultipleBirthsAndKeepsThePackageAlive)
{
	int32_t started = -1;
	// A second birth fails with VT_ErrBirth, reports zero services started and leaves the running
	// instance as it was.
	EXPECT_EQ(M_Birth(M_ServiceBasic, &started), VT_ErrBirth);
	EXPECT_EQ(started, 0);
	ExpectOneReport(0x14, "multiple births");

	uint8_t globals[M_GLOBALS_SIZE];
	// Getting and then setting the globals succeeds, showing the instance still runs.
	EXPECT_EQ(M_GetGlobals(globals), VT_ErrNone);
	EXPECT_EQ(M_SetGlobals(globals), VT_ErrNone);
}

TEST_F(MBirth, DeathWithoutBirthReportsCorruptedDeath)
{
	ASSERT_EQ(M_Death(), VT_ErrNone);
	// The second death finds no live instance to end.
	EXPECT_EQ(M_Death(), VT_ErrDeath);
	ExpectOneReport(0x15, "multiple or corrupted death");

	int32_t started = 0;
	// Born again so the package is alive at the end of the test.
	ASSERT_EQ(M_Birth(M_ServiceBasic, &started), VT_ErrNone);
}

TEST_F(MBirth, ServicesStartedAlwaysIncludeBasicAndIgnoreUnknownBits)
{
	ASSERT_EQ(M_Death(), VT_ErrNone);
	int32_t started = 0;
	// Basic is started even when not asked for; the unknown 0x100 bit is ignored without a report.
	ASSERT_EQ(M_Birth(M_ServiceTrig | M_ServiceGaussian | 0x100, &started), VT_ErrNone);
	EXPECT_EQ(started, M_ServiceBasic | M_ServiceTrig | M_ServiceGaussian);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(MBirth, GlobalsCarryTheBornMarkerAndMoveBetweenInstances)
{
	uint8_t globals[M_GLOBALS_SIZE];
	ASSERT_EQ(M_GetGlobals(globals), VT_ErrNone);
	uint32_t first, last;
	std::memcpy(&first, globals, 4);
	std::memcpy(&last, globals + M_GLOBALS_SIZE - 4, 4);
	EXPECT_EQ(first, kBornMarker);
	EXPECT_EQ(last, kBornMarker);

	/* Detached: this instance is no longer alive. */
	uint8_t again[M_GLOBALS_SIZE];
	// Taking the globals detached the instance, so a second get fails as a death.
	EXPECT_EQ(M_GetGlobals(again), VT_ErrDeath);
	ExpectOneReport(0x16, "multiple or corrupted death");

	ASSERT_EQ(M_SetGlobals(globals), VT_ErrNone);
	// Setting reattaches; a second set finds the package already born.
	EXPECT_EQ(M_SetGlobals(globals), VT_ErrBirth);
	ExpectOneReport(0x17, "multiple births");
}

TEST_F(MBirth, GlobalsWithoutTheMarkerAreRefusedAndChangeNothing)
{
	uint8_t globals[M_GLOBALS_SIZE];
	ASSERT_EQ(M_GetGlobals(globals), VT_ErrNone);

	uint8_t damaged[M_GLOBALS_SIZE];
	std::memcpy(damaged, globals, sizeof damaged);
	// Flipping the last byte breaks the trailing marker, so the record is refused.
	damaged[M_GLOBALS_SIZE - 1] ^= 0xFF;
	EXPECT_EQ(M_SetGlobals(damaged), VT_ErrInternalDamaged);
	ExpectOneReport(0x17, "internal structure damaged");

	/* Still detached, so the sound record can be attached. */
	EXPECT_EQ(M_SetGlobals(globals), VT_ErrNone);
}

TEST_F(MBirth, NullPointersAnswerBadParameter)
{
	EXPECT_EQ(M_GetGlobals(nullptr), VT_ErrBadParam);
	ExpectOneReport(0x16, "a bad parameter was passed");
	EXPECT_EQ(M_SetGlobals(nullptr), VT_ErrBadParam);
	ExpectOneReport(0x17, "a bad parameter was passed");
	EXPECT_EQ(M_Birth(M_ServiceBasic, nullptr), VT_ErrBadParam);
	ExpectOneReport(0x14, "a bad parameter was passed");
}

/* A shell that forgot to install the string tables: M refuses to start. */
TEST(MBirthWithoutStrings, AnswersNoStrings)
{
	vt_test::MessageCapture messages;
	messages.Install();
	ASSERT_EQ(U_Birth("Vantor test", 0), VT_ErrNone);
	int32_t started = -1;
	// With no string tables M_Birth returns STR_ErrNoStrings, leaves started untouched and shows
	// one message.
	EXPECT_EQ(M_Birth(M_ServiceBasic, &started), STR_ErrNoStrings);
	EXPECT_EQ(started, -1);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_THAT(messages.LastShown(), HasSubstr("no strings for pkg #17!"));
	// M never started, so its death fails; U still shuts down.
	EXPECT_EQ(M_Death(), VT_ErrDeath);
	EXPECT_EQ(U_Death(), VT_ErrNone);
}

} // namespace
