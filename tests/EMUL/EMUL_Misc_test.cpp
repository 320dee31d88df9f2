/*
 * Checks the emulation's smaller services: the tick and millisecond clocks, the seeded random
 * generator, the modal owner window, message boxes with a replaceable presenter, the system beep
 * and lead-byte handling in a double-byte script. Message box and beep output is captured from
 * stderr with gtest's internal capture functions. The modal owner and presenter tests save and
 * restore their process-wide settings themselves. EmulScriptTest resets the script to single-byte
 * after each test for the same reason.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "EMUL.h"

namespace {

TEST(EmulClock, TicksAndMillisecondsAdvanceTogether)
{
	const uint32_t ms0 = EMUL_Milliseconds();
	const uint32_t ticks0 = TickCount();
	// 120 ms, as a timespec of 0 seconds and 120,000,000 nanoseconds.
	const timespec pause = {0, 120 * 1000000L};
	nanosleep(&pause, nullptr);
	const uint32_t elapsedTicks = TickCount() - ticks0;
	/* The tick readings lie between the millisecond readings. */
	const uint32_t elapsedMs = EMUL_Milliseconds() - ms0;
	EXPECT_GE(elapsedMs, 120u);
	/* 120 ms is at least 7 whole ticks of 1/60 s. */
	EXPECT_GE(elapsedTicks, 7u);
	// The upper bound converts the milliseconds to ticks with one millisecond and one tick of
	// slack for rounding. Example: at 120 ms, 121 * 60 / 1000 is 7 in integer division, plus 1
	// gives 8.
	EXPECT_LE(elapsedTicks, (elapsedMs + 1) * 60 / 1000 + 1);
}

TEST(EmulRandom, MinimalStandardSequence)
{
	EMUL_SetRandomSeed(1);
	// From seed 1, the first value is the multiplier 16807 itself. The second is 16807 squared,
	// 282475249, still below 0x7FFFFFFF and so not reduced.
	EXPECT_EQ(EMUL_Random(), 16807u);
	EXPECT_EQ(EMUL_Random(), 282475249u);
	EXPECT_EQ(EMUL_Random(), 1622650073u);
	/* Seeds that reduce to 0 would stick there; they act as 1. */
	for (uint32_t seed : {0u, 0x7FFFFFFFu}) {
		// 0x7FFFFFFF reduces to 0 modulo itself, so it and 0 both give the sequence of seed 1.
		EMUL_SetRandomSeed(seed);
		EXPECT_EQ(EMUL_Random(), 16807u) << seed;
	}
	EMUL_SetRandomSeed(42);
	const uint32_t first = EMUL_Random();
	EMUL_SetRandomSeed(42);
	EXPECT_EQ(EMUL_Random(), first);
	// Outputs stay in 1 through 0x7FFFFFFE, the nonzero residues modulo 0x7FFFFFFF.
	for (int i = 0; i < 1000; ++i) {
		const uint32_t r = EMUL_Random();
		ASSERT_GE(r, 1u);
		ASSERT_LE(r, 0x7FFFFFFEu);
	}
}

TEST(EmulWindow, ModalOwnerIsKept)
{
	int window = 0;
	void *saved = EMUL_GetModalOwnerWindow();
	EMUL_SetModalOwnerWindow(&window);
	EXPECT_EQ(EMUL_GetModalOwnerWindow(), &window);
	EMUL_SetModalOwnerWindow(saved);
}

TEST(EmulWindow, DefaultPresenterWritesToStderr)
{
	// The default presenter prints the title in brackets, the icon word in parentheses and the
	// text, then a newline, and returns 0.
	const struct {
		int32_t icon;
		const char *expected;
	} cases[] = {
		{EMUL_IconNone, "[Title] (none) Some text\n"},
		{EMUL_IconInformation, "[Title] (information) Some text\n"},
		{EMUL_IconWarning, "[Title] (warning) Some text\n"},
		{EMUL_IconError, "[Title] (error) Some text\n"},
	};
	for (const auto &c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(EMUL_MessageBox(nullptr, "Title", "Some text", c.icon), 0);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
	}
	testing::internal::CaptureStderr();
	// Null title and text print as empty strings.
	EMUL_MessageBox(nullptr, nullptr, nullptr, EMUL_IconError);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "[] (error) \n");
}

struct Presented {
	void *owner = nullptr;
	std::string title, text;
	int32_t icon = -1;
};

int32_t RecordPresentation(void *refcon, void *owner, const char *title, const char *text,
                           int32_t icon)
{
	auto *p = static_cast<Presented *>(refcon);
	p->owner = owner;
	p->title = title;
	p->text = text;
	p->icon = icon;
	// The value differs from the default presenter's 0, so the test can see that it is passed back
	// through EMUL_MessageBox.
	return 7;
}

TEST(EmulWindow, PresenterHookReceivesEverything)
{
	EMUL_MessageBoxPresenter savedFn;
	void *savedRefcon;
	EMUL_GetMessageBoxPresenter(&savedFn, &savedRefcon);

	Presented seen;
	int owner = 0;
	EMUL_SetMessageBoxPresenter(RecordPresentation, &seen);
	EXPECT_EQ(EMUL_MessageBox(&owner, "T", "body", EMUL_IconWarning), 7);
	EXPECT_EQ(seen.owner, &owner);
	EXPECT_EQ(seen.title, "T");
	EXPECT_EQ(seen.text, "body");
	EXPECT_EQ(seen.icon, EMUL_IconWarning);

	// A null function restores the default and clears the refcon, even though one is passed.
	// refcon is preset to &seen so the getter is seen to overwrite it.
	EMUL_SetMessageBoxPresenter(nullptr, &seen);
	EMUL_MessageBoxPresenter fn = nullptr;
	void *refcon = &seen;
	EMUL_GetMessageBoxPresenter(&fn, &refcon);
	EXPECT_NE(fn, nullptr) << "null puts the default back";
	EXPECT_EQ(refcon, nullptr);
	testing::internal::CaptureStderr();
	EMUL_MessageBox(nullptr, "a", "b", EMUL_IconNone);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "[a] (none) b\n");

	EMUL_SetMessageBoxPresenter(savedFn, savedRefcon);
}

TEST(EmulWindow, SysBeepRingsOnStderr)
{
	testing::internal::CaptureStderr();
	SysBeep(1);
	// SysBeep writes only the BEL character.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "\a");
}

class EmulScriptTest : public ::testing::Test {
protected:
	void TearDown() override { EMUL_SetDoubleByteScript(0); }
};

TEST_F(EmulScriptTest, LeadBytesOnlyInDoubleByteScript)
{
	EXPECT_EQ(EMUL_IsDoubleByteScript(), 0);
	EXPECT_FALSE(EMUL_IsLeadByte(0x82));
	EMUL_SetDoubleByteScript(1);
	EXPECT_EQ(EMUL_IsDoubleByteScript(), 1);
	const struct {
		uint8_t byte;
		bool lead;
	} cases[] = {{0x41, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
	             {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}};
	for (const auto &c : cases)
		EXPECT_EQ(EMUL_IsLeadByte(c.byte) != 0, c.lead) << std::hex << (int)c.byte;
}

TEST_F(EmulScriptTest, CharByteWalksFromTheStart)
{
	/* "a", a double-byte pair whose trail byte looks like a lead byte, "b", then a lead byte that
	 * ends the text. */
	const char text[] = "a\x82\x81" "b\x82";
	const int32_t expected[] = {EMUL_SingleByte, EMUL_FirstByte, EMUL_LastByte, EMUL_SingleByte,
	                            EMUL_SingleByte};
	EMUL_SetDoubleByteScript(1);
	// Offset 2 (0x81) would be a lead byte on its own, but walking from the start shows it is the
	// trail of the pair opened at offset 1. The 0x82 at offset 4 is followed only by the
	// terminator, so it counts as single.
	for (int32_t i = 0; i < 5; ++i)
		EXPECT_EQ(EMUL_CharByte(text, i), expected[i]) << "offset " << i;
	EMUL_SetDoubleByteScript(0);
	for (int32_t i = 0; i < 5; ++i)
		EXPECT_EQ(EMUL_CharByte(text, i), EMUL_SingleByte) << "single-byte script, offset " << i;
}

} // namespace
