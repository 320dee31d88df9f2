/*
 * Tests how a keyed stream works out speeds, influences and spatial tangents for its keys when
 * they are automatic, and when that work happens. Each stream is built by NewKeyedStream from
 * entries of time, values and optional in and out interpolation, then read back through GetKey or
 * SpatialBlock. Some tests change neighbouring keys and check that hand-set values stay while
 * automatic ones follow. Dirty ranges marked on the stream are cleared by the next evaluation.
 * TDB_ForceUpdateStream recomputes keys even when nothing is marked dirty.
 */
#include <cmath>
#include <vector>

#include "TDB_InterpTestSupport.h"

namespace {

using namespace tdb_test;
using UpdateTest = StreamTest;

// Short names for the two interpolation kinds, used as a key's in and out sides in the key tables
// below.
constexpr int32_t L = TDB_InterpLinear, B = TDB_InterpBezier;

TEST_F(UpdateTest, ModifiableKeyGetsTheSlopeThroughItsNeighbours)
{
	// Keys 0 @ 0, 3 @ 100 and 10 @ 200, with 100 units to a second. The Bezier middle key gets (10
	// - 0) / 2 s = 5 per second on both sides, whatever its own value 3.
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {3}, B, B}, {200, {10}}}));
	const KeyData k = GetKey(s, 1);
	EXPECT_DOUBLE_EQ(k.inSpeeds[0], 5);
	EXPECT_DOUBLE_EQ(k.outSpeeds[0], 5);
	EXPECT_EQ(k.inInfluences[0], TDB_AUTO_INFLUENCE);
	EXPECT_EQ(k.outInfluences[0], TDB_AUTO_INFLUENCE);
	uint16_t flags = 0;
	ASSERT_EQ(TDB_GetKeyFlags(s, 1, &flags), 0);
	EXPECT_TRUE(flags & TDB_KeyContinuous);
}

TEST_F(UpdateTest, AutomaticSpeedLooksAtTheNeighboursItsSidesAllow)
{
	/* keys 0 @ 0 s, 4 @ 1 s, 10 @ 2 s; the middle key's sides choose the neighbours */
	const struct {
		int32_t in, out;
		double speed;
	} cases[] = {
		{B, B, 5},   /* (10 - 0) / 2 */
		{L, B, 4},   /* from the previous key only */
		{B, L, 6},   /* to the next key only */
	};
	// Each case builds a fresh stream, so speeds from one case cannot carry into the next; the
	// in/out pair streamed with a failure names the case.
	for (const auto &c : cases) {
		StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {4}, c.in, c.out}, {200, {10}}}));
		const KeyData k = GetKey(s, 1);
		EXPECT_DOUBLE_EQ(k.inSpeeds[0], c.speed) << c.in << "/" << c.out;
		EXPECT_DOUBLE_EQ(k.outSpeeds[0], c.speed) << c.in << "/" << c.out;
	}
}

TEST_F(UpdateTest, EndKeysUseTheirOneNeighbourAndLoneKeysStandStill)
{
	// Each end key sees only the other key, so each gets (10 - 0) / 2 s = 5. A single key has no
	// neighbour and gets speed 0.
	StreamHolder s(NewKeyedStream(1, {{0, {0}, B, B}, {200, {10}, B, B}}));
	EXPECT_DOUBLE_EQ(GetKey(s, 0).outSpeeds[0], 5);
	EXPECT_DOUBLE_EQ(GetKey(s, 1).inSpeeds[0], 5);
	StreamHolder lone(NewKeyedStream(1, {{0, {3}, B, B}}));
	EXPECT_EQ(GetKey(lone, 0).outSpeeds[0], 0);
}

TEST_F(UpdateTest, HandSetSpeedsSurviveChangesAroundTheKey)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {3}, B, B}, {200, {10}}}));
	const double in = -2, out = 7;
	// An automatic speed would move after the two changes below: with key 0 set to 50 it would
	// become (10 - 50) / 2 = -20. The hand-set -2 and 7 must stay.
	ASSERT_EQ(TDB_SetKeyVelocityF(s, 1, &in, &out), 0);
	const double v = 50;
	ASSERT_EQ(TDB_InsertKeyF(s, nullptr, 300, 0, &v, L, L), 0);
	ASSERT_EQ(TDB_SetKeyF(s, 0, &v, L, L), 0);
	const KeyData k = GetKey(s, 1);
	EXPECT_EQ(k.inSpeeds[0], -2);
	EXPECT_EQ(k.outSpeeds[0], 7);
}

TEST_F(UpdateTest, ChangesAreRecomputedAtTheNextEvaluation)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {3}, B, B}, {200, {10}}}));
	const double in = 1;
	// Changing only the first key's out influence is enough to mark a temporal dirty range; the
	// evaluation at 150 must clear both it and the spatial range.
	ASSERT_EQ(TDB_SetKeyInfluence(s, 0, nullptr, &in), 0);
	EXPECT_NE(s.rec().tempDirtyFirst, TDB_DIRTY_NONE);
	ValueAt(s, 150);
	EXPECT_EQ(s.rec().tempDirtyFirst, TDB_DIRTY_NONE);
	EXPECT_EQ(s.rec().spDirtyFirst, TDB_DIRTY_NONE);
}

TEST_F(UpdateTest, ForcedUpdateRecomputesEveryKey)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {3}, B, B}, {200, {10}}}));
	/* behind the stream's back: only a forced update repairs it */
	double *speeds = reinterpret_cast<double *>(reinterpret_cast<char *>(*(**s).keys) + sizeof(LIST_Header) +
	                                            (**(**s).keys).itemSize + sizeof(TDB_KeyHead)) + 1;
	*speeds = 99;
	// The write above goes into key 1's storage: past the list header and key 0's item, then one
	// double past the key head, which GetKey reads as the in speed. Nothing is marked dirty, so a
	// plain update keeps 99 and only the forced one brings back the computed 5.
	EXPECT_EQ(TDB_UpdateStream(s), 0);
	EXPECT_EQ(GetKey(s, 1).inSpeeds[0], 99);
	EXPECT_EQ(TDB_ForceUpdateStream(s), 0);
	EXPECT_DOUBLE_EQ(GetKey(s, 1).inSpeeds[0], 5);
}

/* ---- spatial ------------------------------------------------------------------------------------ */

class SpatialUpdateTest : public StreamTest {
protected:
	// Builds a spatial stream (the trailing true) whose dimension is the first key's value count,
	// so keys must hold at least one entry.
	TDB_StreamHandle Path(const std::vector<Key> &keys)
	{
		return NewKeyedStream((int32_t)keys[0].values.size(), keys, true);
	}
};

TEST_F(SpatialUpdateTest, AutomaticSpaceTangentsFollowTheNeighbours)
{
	// For the middle key the neighbour difference (30, 20) - (0, 0) is scaled by
	// TDB_AUTO_INFLUENCE for the out side, and the in side is its mirror. End keys use their one
	// neighbour: (10, 5) for the first and (10, 5) - (30, 20) = (-20, -15) for the last.
	StreamHolder s(Path({{0, {0, 0}}, {100, {10, 5}}, {200, {30, 20}}}));
	const KeyData mid = GetKey(s, 1);
	EXPECT_NEAR(mid.outTangents[0], 30 * TDB_AUTO_INFLUENCE, 1e-12);
	EXPECT_NEAR(mid.outTangents[1], 20 * TDB_AUTO_INFLUENCE, 1e-12);
	EXPECT_EQ(mid.inTangents[0], -mid.outTangents[0]);
	const KeyData first = GetKey(s, 0), last = GetKey(s, 2);
	EXPECT_NEAR(first.outTangents[0], 10 * TDB_AUTO_INFLUENCE, 1e-12);
	EXPECT_NEAR(last.inTangents[1], -15 * TDB_AUTO_INFLUENCE, 1e-12);
}

TEST_F(SpatialUpdateTest, KeyEqualToANeighbourGetsAZeroTangentOnThatSide)
{
	// Key 1 equals key 2, so its out side is zeroed, while its in side still points back toward
	// key 0.
	StreamHolder s(Path({{0, {0, 0}}, {100, {10, 10}}, {200, {10, 10}}}));
	const KeyData k = GetKey(s, 1);
	EXPECT_EQ(k.outTangents, (std::vector<double>{0, 0}));
	EXPECT_NE(k.inTangents[0], 0);
}

TEST_F(SpatialUpdateTest, HandSetSpaceTangentsSurviveChangesAroundTheKey)
{
	StreamHolder s(Path({{0, {0, 0}}, {100, {10, 5}}, {200, {30, 20}}}));
	const double in[2] = {-1, -2}, out[2] = {3, 4};
	ASSERT_EQ(TDB_SetKeySpaceTangentsF(s, 1, in, out), 0);
	const double v[2] = {50, 50};
	ASSERT_EQ(TDB_InsertKeyF(s, nullptr, 300, 0, v, L, L), 0);
	ASSERT_EQ(TDB_SetKeyF(s, 0, v, L, L), 0);
	// The forced update recomputes every automatic tangent, so passing here shows hand-set
	// tangents are skipped, not merely left unmarked.
	ASSERT_EQ(TDB_ForceUpdateStream(s), 0);
	const KeyData k = GetKey(s, 1);
	EXPECT_EQ(k.inTangents, (std::vector<double>{-1, -2}));
	EXPECT_EQ(k.outTangents, (std::vector<double>{3, 4}));
}

TEST_F(SpatialUpdateTest, SegmentLengthsAreDistancesOrArcLengths)
{
	// With linear spatial interpolation the segment lengths are straight distances: |(3, 4)| = 5
	// and |(0, 6)| = 6. The last key starts no segment and gets 0.
	StreamHolder s(Path({{0, {0, 0}}, {100, {3, 4}}, {200, {3, 10}}}));
	ASSERT_EQ(TDB_SetStreamSpInterp(s, L), 0);
	ValueAt(s, 10);
	EXPECT_DOUBLE_EQ(SpatialBlock(s, 0).segmentLength, 5);
	EXPECT_DOUBLE_EQ(SpatialBlock(s, 1).segmentLength, 6);
	EXPECT_EQ(SpatialBlock(s, 2).segmentLength, 0);
	/* arc lengths measure with the multipliers */
	const double m[4] = {2, 2, 1, 1};
	// With these multipliers and arc-length parametrization on, the measured lengths double to 10
	// and 12. Only keys that start a segment get an arc table.
	ASSERT_EQ(TDB_SetStreamMultiplier(s, m, nullptr), 0);
	ASSERT_EQ(TDB_SetStreamSParametrize(s, 1), 0);
	ValueAt(s, 10);
	EXPECT_NEAR(SpatialBlock(s, 0).segmentLength, 10, 1e-9);
	EXPECT_NEAR(SpatialBlock(s, 1).segmentLength, 12, 1e-9);
	EXPECT_NE(SpatialBlock(s, 0).arcTable, nullptr);
	EXPECT_EQ(SpatialBlock(s, 2).arcTable, nullptr);
}

TEST_F(SpatialUpdateTest, AutomaticSpeedAlongThePathIsDistancePerSecond)
{
	// Key 1 is 5 away from key 0 after 1 s and 6 away from key 2 after a further 2 s. Its
	// automatic speed along the path is (5 + 6) / 3 s = 11/3 on both sides.
	StreamHolder s(Path({{0, {0, 0}}, {100, {3, 4}, B, B}, {300, {3, 10}}}));
	ASSERT_EQ(TDB_SetStreamSpInterp(s, L), 0);
	ValueAt(s, 10);
	const TDB_SpatialBlock k = SpatialBlock(s, 1);
	EXPECT_DOUBLE_EQ(k.inSpeed, 11.0 / 3.0);
	EXPECT_DOUBLE_EQ(k.outSpeed, 11.0 / 3.0);
	EXPECT_EQ(k.outInfluence, TDB_AUTO_INFLUENCE);
}

} // namespace
