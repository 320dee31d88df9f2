/*
 * Tests the band-limited noise state, a handle that holds a 16-byte float state, then magic, ring
 * index and length fields, then a ring of `length` doubles. The reference model in
 * OutputsAreTheRunningMeanOfSpreadDraws shows how outputs are produced: each output is the running
 * sum of the ring, after which the entry at the index is replaced by a fresh uniform draw, spread
 * about the range's centre and divided by the length. The fixture's New keeps every state it
 * creates so that TearDown disposes each one and expects success. Poke writes raw bytes into the
 * handle to simulate damage, and ExpectRefused checks for exactly one logged message at a given
 * RND site and then clears the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "RND.h"
#include "RND_Reference.h"
#include "VT_TestSupport.h"

using ::testing::Each;
using ::testing::HasSubstr;

namespace {

/* Offsets of the state's fields after the float state (16 bytes). */
constexpr size_t kMagicOffset = 16;
constexpr size_t kIndexOffset = 20;
constexpr size_t kLengthOffset = 24;

class RNDBandLimited : public vt_test::LibraryTest {
protected:
	void TearDown() override
	{
		for (RND_BandLimitedState s : states_)
			EXPECT_EQ(RND_DisposeBandLimitedState(s), VT_ErrNone);
		vt_test::LibraryTest::TearDown();
	}

	// Only states that were actually created are kept for TearDown to dispose.
	RND_BandLimitedState New(uint32_t seed, int32_t flags, int32_t length, double confidence, double low,
	                         double high)
	{
		RND_BandLimitedState state = nullptr;
		EXPECT_EQ(RND_NewBandLimitedState(seed, flags, length, confidence, low, high, &state), VT_ErrNone);
		if (state)
			states_.push_back(state);
		return state;
	}

	std::vector<double> Draw(RND_BandLimitedState state, int32_t count)
	{
		std::vector<double> values(count);
		EXPECT_EQ(RND_GetNextBLFloats(state, count, values.data()), VT_ErrNone);
		return values;
	}

	template <typename T>
	void Poke(RND_BandLimitedState state, size_t offset, T value)
	{
		// *state is the handle's block, so offset counts bytes from its start.
		std::memcpy(*state + offset, &value, sizeof value);
	}

	void ExpectRefused(int32_t site, const char *text)
	{
		// Each refusal must log exactly one message. Clearing the log lets the next check count
		// from zero.
		ASSERT_EQ(messages.logged.size(), 1u) << text;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgRND, site));
		EXPECT_THAT(messages.logged[0].text, HasSubstr(text));
		messages.Clear();
	}

private:
	std::vector<RND_BandLimitedState> states_;
};

TEST_F(RNDBandLimited, LengthOneWithFullConfidenceIsTheUniformSequenceDelayedByOne)
{
	// For length 1, k = max(log 2 / 1.3, 1) = 1, so the spread leaves each draw unchanged and each
	// output is the entry drawn one step earlier, which reproduces the reference sequence from its
	// first value.
	RND_BandLimitedState state = New(555, 0, 1, 1.0, 0.0, 1.0);
	ASSERT_NE(state, nullptr);
	const std::vector<double> values = Draw(state, 200);
	rnd_ref::Generator ref{555};
	for (double v : values)
		ASSERT_EQ(v, ref.NextDouble(0.0, 1.0));
}

TEST_F(RNDBandLimited, OutputsAreTheRunningMeanOfSpreadDraws)
{
	const int32_t length = 4;
	RND_BandLimitedState state = New(8, 0, length, 0.5, 0.0, 1.0);
	int32_t size = 0;
	ASSERT_EQ(U_GetHandleSize(state, &size), VT_ErrNone);
	// The handle is the header plus one 8-byte double for each ring entry.
	EXPECT_EQ(size, RND_BL_HEADER_SIZE + 8 * length);
	uint32_t magic;
	std::memcpy(&magic, *state + kMagicOffset, sizeof magic);
	EXPECT_EQ(magic, RND_BL_MAGIC);

	const std::vector<double> values = Draw(state, 1000);

	// For length 4, k = log 5 / 1.3, about 1.24. The spread can therefore push an entry outside
	// the range, while the initial fill is not spread.
	const double k = std::max(std::log(length + 1.0) / 1.3, 1.0);
	rnd_ref::Generator ref{8};
	std::vector<double> ring(length);
	double sum = 0.0;
	for (double &entry : ring) {
		entry = ref.NextDouble(0.0, 1.0) / length;
		sum += entry;
	}
	int32_t index = 0;
	for (double v : values) {
		// The output is the sum before the entry at index is replaced.
		ASSERT_NEAR(v, sum, 1e-12);
		sum -= ring[index];
		ring[index] = ((ref.NextDouble(0.0, 1.0) - 0.5) * k + 0.5) / length;
		sum += ring[index];
		index = (index + 1) % length;
	}
}

TEST_F(RNDBandLimited, NoiseStaysCentredInItsRangeAndCanBeClamped)
{
	/* Five spread draws leave the range now and then; clamping cuts exactly those outputs. */
	const std::vector<double> free = Draw(New(3, 0, 5, 0.9, 10.0, 20.0), 20000);
	const std::vector<double> clamped = Draw(New(3, RND_BLClamp, 5, 0.9, 10.0, 20.0), 20000);
	int outside = 0;
	double sum = 0.0;
	for (size_t i = 0; i < free.size(); ++i) {
		outside += free[i] < 10.0 || free[i] > 20.0;
		sum += free[i];
		ASSERT_EQ(clamped[i], std::clamp(free[i], 10.0, 20.0)) << i;
	}
	EXPECT_GT(outside, 0);
	EXPECT_NEAR(sum / free.size(), 15.0, 0.25);
}

TEST_F(RNDBandLimited, BadArgumentsAreRefused)
{
	struct Case {
		const char *what;
		int32_t length;
		double confidence;
		const char *message;
	};
	const Case cases[] = {
		{"length 0", 0, 1.0, "bad noise length"},
		{"negative length", -3, 0.5, "bad noise length"},
		{"confidence 0", 4, 0.0, "bad confidence"},
		{"negative confidence", 4, -0.5, "bad confidence"},
		{"confidence above 1", 4, 1.0000001, "bad confidence"},
		{"confidence NaN", 4, std::numeric_limits<double>::quiet_NaN(), "bad confidence"},
	};
	// state is preset to a non-null address, so each refusal must be seen to set it to null.
	char *unrelated = nullptr;
	for (const Case &c : cases) {
		RND_BandLimitedState state = &unrelated;
		EXPECT_EQ(RND_NewBandLimitedState(1, 0, c.length, c.confidence, 0.0, 1.0, &state), VT_ErrBadParam)
			<< c.what;
		EXPECT_EQ(state, nullptr) << c.what;
		ExpectRefused(3, c.message);
	}
	EXPECT_EQ(RND_NewBandLimitedState(1, 0, 4, 1.0, 0.0, 1.0, nullptr), VT_ErrBadParam);
	ExpectRefused(3, "null random state or output");
}

TEST_F(RNDBandLimited, AllocationFailuresAnswerOutOfMemory)
{
	RND_BandLimitedState state = nullptr;
	// An INT32_MAX length cannot be allocated even without a filter. The filter then fails only
	// the allocation at RND site 2.
	EXPECT_EQ(RND_NewBandLimitedState(1, 0, INT32_MAX, 0.5, 0.0, 1.0, &state), VT_ErrOutOfMemory);
	EXPECT_EQ(state, nullptr);

	U_SetRandErrFilter([](int32_t loc, int32_t, void *) -> int32_t { return loc == VT_LOC(VT_PkgRND, 2); },
	                   nullptr);
	EXPECT_EQ(RND_NewBandLimitedState(1, 0, 8, 0.5, 0.0, 1.0, &state), VT_ErrOutOfMemory);
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(state, nullptr);
	ASSERT_FALSE(messages.logged.empty());
	EXPECT_EQ(messages.logged.back().loc, VT_LOC(VT_PkgRND, 2));
	EXPECT_THAT(messages.logged.back().text, HasSubstr("band-limited noise state"));
}

TEST_F(RNDBandLimited, DamagedStatesAreRefusedAndLeftAlone)
{
	RND_BandLimitedState state = New(1, 0, 3, 1.0, 0.0, 1.0);
	// sound is a copy of the intact bytes, used to restore the state after each damage.
	std::vector<char> sound(*state, *state + RND_BL_HEADER_SIZE + 3 * 8);

	struct Damage {
		const char *what;
		size_t offset;
		uint32_t value;
	};
	// Index 3 equals the length, so it lies just past the ring, and 0xFFFFFFFF is read as a
	// negative index. Because dispose refuses each damaged state, the handle survives for the
	// restore and for TearDown.
	const Damage damages[] = {
		{"magic", kMagicOffset, 0x12345678u},
		{"length beyond the block", kLengthOffset, 1000},
		{"length 0", kLengthOffset, 0},
		{"index beyond the ring", kIndexOffset, 3},
		{"negative index", kIndexOffset, 0xFFFFFFFFu},
	};
	for (const Damage &d : damages) {
		Poke(state, d.offset, d.value);
		std::vector<double> values(2, 9.0);
		EXPECT_EQ(RND_GetNextBLFloats(state, 2, values.data()), VT_ErrBadParam) << d.what;
		EXPECT_THAT(values, Each(0.0)) << d.what;
		ExpectRefused(4, "damaged band-limited noise state");
		EXPECT_EQ(RND_DisposeBandLimitedState(state), VT_ErrBadParam) << d.what;
		ExpectRefused(4, "damaged band-limited noise state");
		std::memcpy(*state, sound.data(), sound.size());
	}

	double value = 9.0;
	EXPECT_EQ(RND_GetNextBLFloats(nullptr, 1, &value), VT_ErrBadParam);
	EXPECT_EQ(value, 0.0);
	ExpectRefused(3, "null random state or output");
	// Disposing null succeeds silently without logging.
	EXPECT_EQ(RND_DisposeBandLimitedState(nullptr), VT_ErrNone);
	EXPECT_TRUE(messages.logged.empty());
}

} // namespace
