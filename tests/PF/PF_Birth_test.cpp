/*
 * Checks start-up and shutdown bookkeeping and the 8-bit matte tables. PFTest tests run with the
 * library already born, while the plain TEST below runs unborn and only captures what gets logged.
 */
#include "PF_TestSupport.h"

#include "M.h"

namespace {

using pf_test::PFTest;

TEST_F(PFTest, SecondBirthAndUnbornDeathAreReported)
{
	EXPECT_EQ(PF_Birth(), VT_ErrBirth);
	EXPECT_EQ(messages.logged.size(), 1u);
	ASSERT_EQ(PF_Death(), 0);
	EXPECT_EQ(PF_Death(), VT_ErrDeath);
	// Born again so the test leaves the state it found.
	ASSERT_EQ(PF_Birth(), 0);
}

TEST_F(PFTest, OverrideStdFuncsIsObsolete)
{
	EXPECT_EQ(PF_OverrideStdFuncs(nullptr), PF_Err_Unimplemented);
	EXPECT_EQ(messages.LastLogged().find("Obsolete routine") != std::string::npos, true);
}

TEST_F(PFTest, MatteTablesFollowTheirFormulas)
{
	const uint8_t *fcm = nullptr;
	const uint8_t *fcd = nullptr;
	ASSERT_EQ(M_AcquireMatteTables(&fcm, &fcd), 0);
	for (int a = 0; a < 256; ++a) {
		for (int c = 0; c < 256; ++c) {
			// fcm is a × c / 255 rounded to nearest, e.g. a 128, c 255 gives (32640 + 127) / 255 =
			// 128.
			ASSERT_EQ(fcm[a * 256 + c], (a * c + 127) / 255) << a << " " << c;
			// fcd is c / a scaled to 255 and rounded, e.g. a 128, c 64 gives 16384 / 128 = 128.
			// Any c ≥ a, including a 0, saturates at 255.
			ASSERT_EQ(fcd[a * 256 + c], c < a ? (255 * c + a / 2) / a : 255) << a << " " << c;
		}
	}
	EXPECT_EQ(M_ReleaseMatteTables(), 0);
}

// Without the fixture nothing was born, so release fails with VT_ErrDeath.
TEST(PFNoBirth, ReleasingUnacquiredMatteTablesFails)
{
	vt_test::MessageCapture capture;
	capture.Install();
	EXPECT_EQ(M_ReleaseMatteTables(), VT_ErrDeath);
}

} // namespace
