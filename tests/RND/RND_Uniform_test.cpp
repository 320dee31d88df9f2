/*
 * Checks the uniform random generator against the independent rnd_ref model, draw by draw.
 * RND_InitLongState turns a maximum into a mask and shift that keep only the top bits of each
 * draw, and RND_GetNextRandomMaskedLongs and RND_GetNextRandomLongs read from that masked value.
 * RND_InitFloatState and RND_GetNextRandomFloats scale the full 32-bit draw into a double range.
 * Every refused call must log exactly one error and leave the state exactly as it was, which the
 * LibraryTest message log lets each test check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "RND.h"
#include "RND_Reference.h"
#include "VT_TestSupport.h"

using ::testing::Each;
using ::testing::HasSubstr;

namespace {

class RNDUniform : public vt_test::LibraryTest {
protected:
	// Asserts that exactly one message was logged, at RND location 3, as an error, and that it
	// contains the given text. It then clears the log so the next refusal is checked on its own.
	void ExpectRefused(const char *text)
	{
		ASSERT_EQ(messages.logged.size(), 1u) << text;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgRND, 3));
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		messages.Clear();
	}
};

// From seed 0, the first draw is 0 * 1664525 + 1013904223 = 1013904223, and the next two follow
// the same recurrence. A full-range maximum gives shift 0, so the raw draws come out unchanged and
// current holds the last one.
TEST_F(RNDUniform, SeedZeroOverTheFullRangeGivesTheKnownFirstValues)
{
	RND_LongState state;
	ASSERT_EQ(RND_InitLongState(0, 0xFFFFFFFFu, &state), VT_ErrNone);
	uint32_t values[3];
	ASSERT_EQ(RND_GetNextRandomMaskedLongs(&state, 3, values), VT_ErrNone);
	EXPECT_EQ(values[0], 1013904223u);
	EXPECT_EQ(values[1], 1196435762u);
	EXPECT_EQ(values[2], 3519870697u);
	EXPECT_EQ(state.current, 3519870697u);
}

TEST_F(RNDUniform, TheMaximumChoosesTheNumberOfTopBits)
{
	struct Case {
		uint32_t maximum;
		uint32_t mask;
		uint32_t shift;
	};
	// The mask keeps as many top bits as it takes to write the maximum. 5 is binary 101, so it
	// keeps 3 bits: mask 0xE0000000, shift 29, and results 0 to 7. 8 is binary 1000, so it keeps 4
	// bits. A maximum of 0 gives mask 0 and only zeros. Any maximum of 2^31 or more keeps all 32
	// bits.
	const Case cases[] = {
		{0, 0, 0},
		{1, 0x80000000u, 31},
		{2, 0xC0000000u, 30},
		{3, 0xC0000000u, 30},
		{5, 0xE0000000u, 29},
		{8, 0xF0000000u, 28},
		{0xFFFF, 0xFFFF0000u, 16},
		{0x80000000u, 0xFFFFFFFFu, 0},
		{0xFFFFFFFFu, 0xFFFFFFFFu, 0},
	};
	for (const Case &c : cases) {
		RND_LongState state;
		ASSERT_EQ(RND_InitLongState(77, c.maximum, &state), VT_ErrNone);
		// Initialisation only stores the seed in current; no draw is made until values are asked
		// for.
		EXPECT_EQ(state.reserved, 0u);
		EXPECT_EQ(state.current, 77u);
		EXPECT_EQ(state.mask, c.mask) << c.maximum;
		EXPECT_EQ(state.shift, c.shift) << c.maximum;

		std::vector<uint32_t> values(500);
		ASSERT_EQ(RND_GetNextRandomMaskedLongs(&state, (int32_t)values.size(), values.data()), VT_ErrNone);
		rnd_ref::Generator ref{77};
		for (uint32_t v : values) {
			const uint32_t bits = ref.Next();
			// Each output is the reference draw shifted down by shift, which leaves just the bits
			// the mask keeps.
			ASSERT_EQ(v, c.mask == 0 ? 0u : bits >> c.shift) << c.maximum;
		}
	}
}

TEST_F(RNDUniform, SequencesContinueAcrossCallsAndRepeatForTheSameSeed)
{
	RND_LongState once, twice;
	RND_InitLongState(2024, 1000, &once);
	RND_InitLongState(2024, 1000, &twice);
	uint32_t all[6], first[2], rest[4];
	RND_GetNextRandomMaskedLongs(&once, 6, all);
	RND_GetNextRandomMaskedLongs(&twice, 2, first);
	// A count of 0 with a null output is accepted and draws nothing. So 2 then 0 then 4 values
	// must match a single call for 6.
	RND_GetNextRandomMaskedLongs(&twice, 0, nullptr);
	RND_GetNextRandomMaskedLongs(&twice, 4, rest);
	EXPECT_THAT(std::vector<uint32_t>(all, all + 2), ::testing::ElementsAreArray(first));
	EXPECT_THAT(std::vector<uint32_t>(all + 2, all + 6), ::testing::ElementsAreArray(rest));
	EXPECT_EQ(once.current, twice.current);
}

TEST_F(RNDUniform, RangedValuesAreTheRawValuesModuloTheRangeSize)
{
	struct Case {
		const char *what;
		uint32_t maximum;
		int32_t low, high;
	};
	const Case cases[] = {
		{"one value", 0xFFFFFFFFu, 10, 10},
		{"around zero", 0xFFFFFFFFu, -5, 5},
		{"the whole int32 range", 0xFFFFFFFFu, INT32_MIN, INT32_MAX},
		{"more values than the mask gives", 99, 0, 199},
		{"negative range", 0xFFFFu, -1000, -900},
	};
	for (const Case &c : cases) {
		RND_LongState state;
		RND_InitLongState(7, c.maximum, &state);
		std::vector<int32_t> values(300);
		ASSERT_EQ(RND_GetNextRandomLongs(&state, c.low, c.high, (int32_t)values.size(), values.data()),
		          VT_ErrNone);
		rnd_ref::Generator ref{7};
		// The range size is computed in 64 bits. The whole int32 range gives 2^32, which would
		// wrap to 0 in 32 bits.
		const uint64_t size = (uint64_t)((int64_t)c.high - c.low + 1);
		for (int32_t v : values) {
			// Maximum 99 keeps the top 7 bits, so raw runs from 0 to 127. With a range size of 200
			// the modulo changes nothing, and results stay within 0 to 127.
			const uint32_t raw = (ref.Next() & state.mask) >> state.shift;
			ASSERT_EQ(v, (int32_t)(c.low + (int64_t)(raw % size))) << c.what;
			ASSERT_GE(v, c.low) << c.what;
			ASSERT_LE(v, c.high) << c.what;
		}
	}
	RND_LongState state;
	RND_InitLongState(7, 0xFFFFFFFFu, &state);
	int32_t first[5];
	RND_GetNextRandomLongs(&state, -5, 5, 5, first);
	// Fixed first values for seed 7 over -5..5 pin down the exact modulo mapping, independent of
	// the reference model.
	EXPECT_THAT(first, ::testing::ElementsAre(-1, 1, -3, -2, 0));
}

TEST_F(RNDUniform, DoublesScaleTheRawValuesByTheStoredFactor)
{
	RND_FloatState state;
	ASSERT_EQ(RND_InitFloatState(12345, &state), VT_ErrNone);
	EXPECT_EQ(state.mask, 0xFFFFFFFFu);
	EXPECT_EQ(state.shift, 0u);
	double first[3];
	// The expected values are given as exact hex doubles, so any difference in rounding fails the
	// test.
	ASSERT_EQ(RND_GetNextRandomFloats(&state, -3.0, 5.0, 3, first), VT_ErrNone);
	EXPECT_EQ(first[0], -0x1.6b1b8eefeb1b9p+1);
	EXPECT_EQ(first[1], -0x1.6f0e14b3ef0e1p+1);
	EXPECT_EQ(first[2], 0x1.586210b458620p+0);

	std::vector<double> values(2000);
	RND_InitFloatState(99, &state);
	ASSERT_EQ(RND_GetNextRandomFloats(&state, 0.25, 1e6, (int32_t)values.size(), values.data()), VT_ErrNone);
	rnd_ref::Generator ref{99};
	// Compared for exact equality: the library must round the same way as the reference formula.
	for (double v : values)
		ASSERT_EQ(v, ref.NextDouble(0.25, 1e6));

	/* The factor is 1 / (2^32 - 1): the all-ones draw (the one after seed 0x26F5B720) is the upper
	 * bound itself. */
	RND_InitFloatState(0x26F5B720u, &state);
	double top;
	RND_GetNextRandomFloats(&state, 2.0, 3.0, 1, &top);
	EXPECT_EQ(state.current, 0xFFFFFFFFu);
	EXPECT_EQ(top, 3.0);
}

TEST_F(RNDUniform, BadArgumentsAreRefusedWithoutAdvancingTheState)
{
	RND_LongState state;
	RND_InitLongState(5, 100, &state);
	const RND_LongState before = state;
	std::vector<int32_t> values(4, -1);

	EXPECT_EQ(RND_GetNextRandomLongs(&state, 10, 9, 4, values.data()), VT_ErrBadParam);
	// On an empty range the output is set to zeros before the call is refused.
	EXPECT_THAT(values, Each(0));
	ExpectRefused("empty random range");

	values.assign(4, -1);
	EXPECT_EQ(RND_GetNextRandomLongs(&state, 0, 9, -1, values.data()), VT_ErrBadParam);
	ExpectRefused("negative count");

	EXPECT_EQ(RND_GetNextRandomLongs(&state, 0, 9, 4, nullptr), VT_ErrBadParam);
	ExpectRefused("null random state or output");
	EXPECT_EQ(RND_GetNextRandomLongs(nullptr, 0, 9, 4, values.data()), VT_ErrBadParam);
	EXPECT_THAT(values, Each(0));
	ExpectRefused("null random state or output");
	EXPECT_EQ(RND_GetNextRandomMaskedLongs(nullptr, 1, nullptr), VT_ErrBadParam);
	ExpectRefused("null random state or output");
	EXPECT_EQ(RND_GetNextRandomFloats(nullptr, 0.0, 1.0, 0, nullptr), VT_ErrBadParam);
	ExpectRefused("null random state or output");
	EXPECT_EQ(RND_InitLongState(1, 1, nullptr), VT_ErrBadParam);
	ExpectRefused("null random state or output");
	EXPECT_EQ(RND_InitFloatState(1, nullptr), VT_ErrBadParam);
	ExpectRefused("null random state or output");

	// No refused call may have advanced the state, so its bytes must equal the copy taken before.
	EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0);
	// Nothing asked means no draw and no log, even with a null output.
	EXPECT_EQ(RND_GetNextRandomLongs(&state, 0, 9, 0, nullptr), VT_ErrNone) << "nothing asked, nothing done";
	EXPECT_TRUE(messages.logged.empty());
}

} // namespace
