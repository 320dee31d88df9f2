/*
 * Tests the Gaussian generator against the polar method run on the reference uniform generator.
 * Values are made in pairs. The second value of a pair stays in the state (hasSpare, pair, factor)
 * until the next call, so a run split over several calls gives the same values as one call. Other
 * tests check the sample's mean, variance and one-sigma share, and check that bad arguments are
 * refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RND.h"
#include "RND_Reference.h"
#include "VT_TestSupport.h"

using ::testing::HasSubstr;

namespace {

/* The polar method written out from its definition, on the reference generator. Its logarithm is
 * the C library's, which may differ from the library's own in the last bit, so results are compared
 * to within a few units in the last place. */
std::vector<double> ReferenceGaussians(uint32_t seed, size_t count)
{
	rnd_ref::Generator gen{seed};
	std::vector<double> out;
	// Each accepted (u, v) gives two values, and a trailing extra value is trimmed. s = 0 is
	// rejected because log(s) and the division by s would fail, and s >= 1 lies outside the unit
	// disc.
	while (out.size() < count) {
		double u, v, s;
		do {
			u = gen.NextDouble(-1.0, 1.0);
			v = gen.NextDouble(-1.0, 1.0);
			s = u * u + v * v;
		} while (s >= 1.0 || s == 0.0);
		const double f = std::sqrt(-2.0 * std::log(s) / s);
		out.push_back(u * f);
		out.push_back(v * f);
	}
	out.resize(count);
	return out;
}

class RNDGauss : public vt_test::LibraryTest {};

TEST_F(RNDGauss, ValuesFollowThePolarMethod)
{
	RND_GaussianState state;
	ASSERT_EQ(RND_InitGaussianState(1, &state), VT_ErrNone);
	EXPECT_EQ(state.hasSpare, 0);
	std::vector<double> values(4000);
	ASSERT_EQ(RND_GetNextGaussianFloats(&state, (int32_t)values.size(), values.data()), VT_ErrNone);

	// These are fixed expected values for seed 1.
	const double firstFour[] = {-1.304847670447211, -0.6472602279164219, 0.039099888414163585,
	                            1.888460993379864};
	for (int i = 0; i < 4; ++i)
		EXPECT_DOUBLE_EQ(values[i], firstFour[i]) << i;
	const std::vector<double> expected = ReferenceGaussians(1, values.size());
	for (size_t i = 0; i < values.size(); ++i)
		ASSERT_DOUBLE_EQ(values[i], expected[i]) << i;
}

TEST_F(RNDGauss, TheSecondOfAPairIsKeptForTheNextCall)
{
	RND_GaussianState whole, pieces;
	RND_InitGaussianState(31, &whole);
	RND_InitGaussianState(31, &pieces);
	double all[5], parts[5];
	RND_GetNextGaussianFloats(&whole, 5, all);
	RND_GetNextGaussianFloats(&pieces, 1, parts);
	EXPECT_EQ(pieces.hasSpare, 1);
	// The spare is kept as pair[1] and factor, and their product is exactly the whole run's second
	// value.
	EXPECT_EQ(pieces.pair[1] * pieces.factor, all[1]);
	RND_GetNextGaussianFloats(&pieces, 1, parts + 1);
	EXPECT_EQ(pieces.hasSpare, 0);
	RND_GetNextGaussianFloats(&pieces, 3, parts + 2);
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(parts[i], all[i]) << i;

	/* Re-initialising forgets the spare. */
	RND_InitGaussianState(31, &pieces);
	RND_GetNextGaussianFloats(&pieces, 1, parts);
	EXPECT_EQ(parts[0], all[0]);
}

TEST_F(RNDGauss, ValuesAreStandardNormal)
{
	RND_GaussianState state;
	RND_InitGaussianState(4242, &state);
	std::vector<double> values(40000);
	RND_GetNextGaussianFloats(&state, (int32_t)values.size(), values.data());
	double sum = 0.0, squares = 0.0;
	int within1 = 0;
	for (double v : values) {
		sum += v;
		squares += v * v;
		within1 += std::fabs(v) < 1.0;
	}
	const double n = (double)values.size();
	const double mean = sum / n;
	EXPECT_NEAR(mean, 0.0, 0.02);
	EXPECT_NEAR(squares / n - mean * mean, 1.0, 0.03);
	// About 68.27% of a standard normal lies within one standard deviation. With 40000 samples the
	// tolerances are wide enough for sampling noise.
	EXPECT_NEAR(within1 / n, 0.6827, 0.01);
}

TEST_F(RNDGauss, BadArgumentsAreRefused)
{
	EXPECT_EQ(RND_InitGaussianState(1, nullptr), VT_ErrBadParam);
	RND_GaussianState state;
	RND_InitGaussianState(1, &state);
	double value = 7.0;
	EXPECT_EQ(RND_GetNextGaussianFloats(&state, -2, &value), VT_ErrBadParam);
	EXPECT_EQ(RND_GetNextGaussianFloats(nullptr, 1, &value), VT_ErrBadParam);
	// The refusals draw nothing: current still holds the seed 1, and the output holds 0.
	EXPECT_EQ(value, 0.0);
	EXPECT_EQ(state.uniform.current, 1u);
	// The first of the three messages comes from the null-state PR_InitGaussianState call at the
	// top.
	ASSERT_EQ(messages.logged.size(), 3u);
	EXPECT_THAT(messages.logged[1].text, HasSubstr("negative count"));
	EXPECT_EQ(messages.logged[2].loc, VT_LOC(VT_PkgRND, 3));
}

} // namespace
