/*
 * Checks key handling in time streams: insertion order and replace, interpolation masks, values in
 * the caller's representation, removal, moving and copying keys, the flags and the dirty ranges
 * they mark, searches and time/index conversions, iteration callbacks, and who owns the expression
 * text. KeyTest reads and resets the stream record's temporal and spatial dirty ranges directly,
 * so a test sees only what the one call under test marks. Constant streams come up throughout as
 * the case in which key-list operations fail with TDB_ErrConstant or TDB_ErrNoKeys.
 */
#include "TDB_TestSupport.h"

#include <cstring>
#include <functional>

#include "EMUL.h"

namespace {

using tdb_test::Key;
using tdb_test::kAllInterps;
using tdb_test::StreamHolder;
using ::testing::ElementsAre;

class KeyTest : public tdb_test::StreamTest {
protected:
	/* Forgets what the stream has marked dirty, so that a test sees only what one call marks. */
	static void ClearDirty(StreamHolder &stream)
	{
		// TDB_DIRTY_NONE at both ends of each range means nothing is pending.
		stream.rec().tempDirtyFirst = stream.rec().tempDirtyLast = TDB_DIRTY_NONE;
		stream.rec().spDirtyFirst = stream.rec().spDirtyLast = TDB_DIRTY_NONE;
	}
	static std::pair<int32_t, int32_t> Temporal(StreamHolder &stream)
	{
		return {stream.rec().tempDirtyFirst, stream.rec().tempDirtyLast};
	}
	static std::pair<int32_t, int32_t> Spatial(StreamHolder &stream)
	{
		return {stream.rec().spDirtyFirst, stream.rec().spDirtyLast};
	}
};

TEST_F(KeyTest, KeysAreKeptInTimeOrderWithTheirValuesAndInterpolations)
{
	// Keys go in out of order with explicit interpolations, and they are read back sorted with
	// their own values.
	StreamHolder stream(NewKeyedStream(2, {{200, {5, 6}, 2, 3}, {0, {1, 2}}, {100, {3, 4}, 3, 1}}));
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{0, 100, 200}));
	tdb_test::KeyData key = GetKey(stream, 2);
	EXPECT_THAT(key.values, ElementsAre(5, 6));
	EXPECT_EQ(key.in, 2);
	EXPECT_EQ(key.out, 3);
	EXPECT_EQ(GetKey(stream, 1).in, 3);

	/* A time in another scale lands on the stream's: 3/2 s is 150 at 1/100 s. */
	const double value[2] = {7, 8};
	// 3/2 s at the stream's 1/100 s gives 150.
	const T_Time time{3, 2};
	ASSERT_EQ(TDB_InsertKeyF(stream, &time, 0, 0, value, 1, 1), 0);
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{0, 100, 150, 200}));
	uint16_t flags = 0;
	ASSERT_EQ(TDB_GetKeyFlags(stream, 2, &flags), 0);
	EXPECT_EQ(flags & TDB_KeyModifiable, TDB_KeyModifiable);
	ExpectNoReport();
}

TEST_F(KeyTest, ALoneKeyHasNoSpeedAndTheAutomaticInfluence)
{
	// A lone key has no neighbours, so its speeds are zero and its influences take the automatic
	// value.
	StreamHolder stream(NewKeyedStream(1, {{0, {4}, 2, 2}}));
	tdb_test::KeyData key = GetKey(stream, 0);
	EXPECT_THAT(key.inSpeeds, ElementsAre(0));
	EXPECT_THAT(key.outSpeeds, ElementsAre(0));
	EXPECT_DOUBLE_EQ(key.inInfluences[0], TDB_AUTO_INFLUENCE);
	EXPECT_DOUBLE_EQ(key.outInfluences[0], TDB_AUTO_INFLUENCE);

	StreamHolder path(NewKeyedStream(2, {{0, {4, 5}}}, true));
	tdb_test::KeyData spatialKey = GetKey(path, 0);
	EXPECT_THAT(spatialKey.values, ElementsAre(4, 5));
	EXPECT_THAT(spatialKey.inTangents, ElementsAre(0, 0));
	EXPECT_THAT(spatialKey.outTangents, ElementsAre(0, 0));
	uint32_t spFlags = 0;
	ASSERT_EQ(TDB_GetKeySpFlags(path, 0, &spFlags), 0);
	// A new spatial key has zero tangents and only the modifiable spatial flag.
	EXPECT_EQ(spFlags, (uint32_t)TDB_SpKeyModifiable);
}

TEST_F(KeyTest, InsertingAtAnOccupiedTimeNeedsReplace)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {1}}, {100, {2}}}));
	const double value = 9;
	// Without replace the insert is refused and the old value stays.
	EXPECT_EQ(TDB_InsertKeyF(stream, nullptr, 100, 0, &value, 1, 1), TDB_ErrKeyExists);
	ExpectReport("attempt to overwrite an already existing time stream key value.");
	EXPECT_THAT(GetKey(stream, 1).values, ElementsAre(2));
	// With replace 1 the value and both interpolations are overwritten, and no key is added.
	ASSERT_EQ(TDB_InsertKeyF(stream, nullptr, 100, 1, &value, 2, 3), 0);
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{0, 100}));
	tdb_test::KeyData key = GetKey(stream, 1);
	EXPECT_THAT(key.values, ElementsAre(9));
	EXPECT_EQ(key.in, 2);
	EXPECT_EQ(key.out, 3);

	StreamHolder constant(NewStream(1, true));
	// A constant stream has one built-in key, so a second insert at another time still collides
	// unless replace is given.
	ASSERT_EQ(TDB_InsertKeyF(constant, nullptr, 500, 0, &value, 1, 1), 0);
	EXPECT_EQ(TDB_InsertKeyF(constant, nullptr, 0, 0, &value, 1, 1), TDB_ErrKeyExists);
	ExpectReport("attempt to overwrite an already existing time stream key value.");
	const double other = 3;
	ASSERT_EQ(TDB_InsertKeyF(constant, nullptr, 0, 1, &other, 1, 1), 0);
	// Any index of a constant stream answers the built-in key, 12 included.
	EXPECT_THAT(GetKey(constant, 12).values, ElementsAre(3));
}

TEST_F(KeyTest, InterpolationsOutsideTheMaskAreRefused)
{
	// The interpolation mask is 0x3; codes 3, 0, -2 and 16 are each refused on either side.
	StreamHolder stream(NewStream(1, false, false, nullptr, 0x3));
	const double value = 1;
	struct Case {
		int32_t in, out;
		const char *text;
	};
	const Case cases[] = {
		{3, 1, "interpolation method not allowed for this stream (3)."},
		{1, 3, "interpolation method not allowed for this stream (3)."},
		{0, 1, "interpolation method not allowed for this stream (0)."},
		{-2, 1, "interpolation method not allowed for this stream (-2)."},
		{1, 16, "interpolation method not allowed for this stream (16)."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(TDB_InsertKeyF(stream, nullptr, 0, 0, &value, c.in, c.out), TDB_ErrInterp);
		ExpectReport(c.text);
	}
	// A refused insert adds no key.
	EXPECT_TRUE(KeyTimes(stream).empty());
	ASSERT_EQ(TDB_SetStreamIMask(stream, 0x8003), 0);
	// Adding 0x8000 to the mask admits code -2.
	EXPECT_EQ(TDB_InsertKeyF(stream, nullptr, 0, 0, &value, -2, 1), 0);
}

TEST_F(KeyTest, ReadingKeysThatAreNotThere)
{
	StreamHolder keyed(NewStream(1));
	StreamHolder constant(NewStream(1, true));
	double value[5] = {};
	int32_t in = 7, out = 7;
	// On an empty stream the interpolation outputs are zeroed as well as the call refused.
	EXPECT_EQ(TDB_GetKeyF(keyed, 0, value, &in, &out), TDB_ErrNoKeys);
	ExpectReport("attempt to get a key value from a time stream with no key values.");
	EXPECT_EQ(in, 0);
	EXPECT_EQ(out, 0);
	// A constant stream with no value set counts as having no keys.
	EXPECT_EQ(TDB_GetKeyF(constant, 0, value, nullptr, nullptr), TDB_ErrNoKeys);
	ExpectReport("attempt to get a key value from a time stream with no key values.");

	const double v = 2;
	ASSERT_EQ(TDB_InsertKeyF(keyed, nullptr, 0, 0, &v, 1, 1), 0);
	// With one key, both 1 and -1 are out of range.
	EXPECT_EQ(TDB_GetKeyF(keyed, 1, value, nullptr, nullptr), VT_ErrOutOfRange);
	ExpectReport("time stream key index");
	EXPECT_EQ(TDB_GetKeyF(keyed, -1, value, nullptr, nullptr), VT_ErrOutOfRange);
	ExpectReport("time stream key index");
	EXPECT_EQ(TDB_SetKeyF(constant, 0, &v, 1, 1), TDB_ErrNoKeys);
	ExpectReport("attempt to alter a key value in a time stream with no key values.");
}

TEST_F(KeyTest, ValuesTravelInTheCallersRepresentation)
{
	TDB_ValueDesc shorts{};
	ASSERT_EQ(TDB_MakeValueDesc(TDB_TypeS16, &shorts), 0);
	StreamHolder stream(NewStream(2, false, false, &shorts));
	const int16_t in[2] = {3, -7};
	ASSERT_EQ(TDB_InsertKey(stream, nullptr, 0, 0, in, 1, 1), 0);
	// The buffer is larger than two values; only the first two are checked.
	int16_t all[10] = {};
	ASSERT_EQ(TDB_GetKey(stream, 0, all, nullptr, nullptr), 0);
	EXPECT_EQ(all[0], 3);
	EXPECT_EQ(all[1], -7);
	// The fixture's GetKey reads through the F conversion, so the int16s come back as doubles.
	EXPECT_THAT(GetKey(stream, 0).values, ElementsAre(3, -7));
	EXPECT_EQ(stream.rec().desc.valueType, TDB_TypeS16);

	TDB_ValueDesc custom{};
	custom.customSize = 6;
	StreamHolder blobs(NewStream(1, false, false, &custom));
	// Six bytes take "abcde" with its NUL.
	ASSERT_EQ(TDB_InsertKey(blobs, nullptr, 10, 0, "abcde", 1, 1), 0);
	char blob[6] = {};
	ASSERT_EQ(TDB_GetKey(blobs, 0, blob, nullptr, nullptr), 0);
	EXPECT_STREQ(blob, "abcde");
	double d = 0;
	// Every F operation refuses a custom stream, the read and the insert alike.
	EXPECT_EQ(TDB_GetKeyF(blobs, 0, &d, nullptr, nullptr), TDB_ErrCustom);
	ExpectReport("custom streams are not allowed for this operation.");
	EXPECT_EQ(TDB_InsertKeyF(blobs, nullptr, 20, 0, &d, 1, 1), TDB_ErrCustom);
	ExpectReport("custom streams are not allowed for this operation.");
	EXPECT_EQ(blobs.rec().desc.customSize, 6);
}

/* The custom value function turns the stored data into whatever the caller wants. */
ErrCode Doubled(TDB_StreamHandle, const void *keyData, void *value)
{
	// The stored key data is read as one double.
	double d;
	std::memcpy(&d, keyData, sizeof d);
	*static_cast<double *>(value) = 2 * d;
	return 0;
}

TEST_F(KeyTest, TheCustomValueFunctionConvertsKeysReadBack)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {21}}}));
	// The value function applies only to non-F reads: 21 comes back as 42.
	ASSERT_EQ(TDB_SetCustomFuncs(stream, Doubled, nullptr), 0);
	double value[5] = {};
	ASSERT_EQ(TDB_GetKey(stream, 0, value, nullptr, nullptr), 0);
	EXPECT_EQ(value[0], 42);
	/* The "F" operations use the built-in conversion. */
	EXPECT_THAT(GetKey(stream, 0).values, ElementsAre(21));
	EXPECT_EQ(stream.rec().valueFunc, &Doubled);
}

TEST_F(KeyTest, RemovingKeys)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {1}}, {100, {2}}, {200, {3}}, {300, {4}}}));
	ClearDirty(stream);
	// Removing the key at 200 dirties its neighbours, indices 1 and 2 after the shift.
	ASSERT_EQ(TDB_RemoveKey(stream, 2), 0);
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{0, 100, 300}));
	EXPECT_EQ(Temporal(stream), std::make_pair(1, 2));
	// Only three keys are left, so index 3 is out of range.
	EXPECT_EQ(TDB_RemoveKey(stream, 3), VT_ErrOutOfRange);
	ExpectReport("time stream key index");
	StreamHolder constant(NewStream(1, true));
	// A constant stream has no key list to remove from.
	EXPECT_EQ(TDB_RemoveKey(constant, 0), TDB_ErrConstant);
	ExpectReport("attempt to remove a key value from a constant time stream.");
}

TEST_F(KeyTest, DirtyRangesFollowTheirKeysWhenKeysComeAndGo)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {1}}, {100, {2}}, {200, {3}}, {300, {4}}, {400, {5}}}));
	ClearDirty(stream);
	// The dirty mark is preset on the key at 300; the removal at index 0 must shift it to 2 and
	// add index 0.
	stream.rec().tempDirtyFirst = stream.rec().tempDirtyLast = 3;
	/* Removing key 0 moves key 3 to index 2; the neighbourhood of the removal is added. */
	ASSERT_EQ(TDB_RemoveKey(stream, 0), 0);
	EXPECT_EQ(Temporal(stream), std::make_pair(0, 2));
}

TEST_F(KeyTest, MovingKeysInTime)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {0}}, {100, {1}}, {200, {2}}, {300, {3}}}));
	ClearDirty(stream);
	int32_t index = -1;
	// Key 0 moves to 250 and lands at index 2, after 100 and 200; its value 0 moves with it.
	ASSERT_EQ(TDB_SetKeyTime(stream, 0, nullptr, 250, &index), 0);
	EXPECT_EQ(index, 2);
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{100, 200, 250, 300}));
	EXPECT_THAT(GetKey(stream, 2).values, ElementsAre(0));
	ClearDirty(stream);
	const T_Time half{1, 2};
	// The key at 300 moves to 1/2 s = 50, index 0; the dirty range covers both its old and new
	// positions, 0 to 3.
	ASSERT_EQ(TDB_SetKeyTime(stream, 3, &half, 0, &index), 0);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(Temporal(stream), std::make_pair(0, 3));
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{50, 100, 200, 250}));
	EXPECT_THAT(GetKey(stream, 0).values, ElementsAre(3));

	// A move onto the occupied time 200 is refused, answers TDB_NO_INDEX, and leaves the order
	// unchanged.
	EXPECT_EQ(TDB_SetKeyTime(stream, 0, nullptr, 200, &index), TDB_ErrKeyExists);
	ExpectReport("attempt to move a key onto an already existing time stream key value.");
	EXPECT_EQ(index, TDB_NO_INDEX);
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{50, 100, 200, 250}));
	// Moving a key to its own time is allowed.
	ASSERT_EQ(TDB_SetKeyTime(stream, 1, nullptr, 100, &index), 0);
	EXPECT_EQ(index, 1);
	// TDB_NO_TIME cannot be represented in the stream's scale.
	EXPECT_EQ(TDB_SetKeyTime(stream, 1, nullptr, TDB_NO_TIME, &index), TDB_ErrTimeNotRepresentable);
	ExpectReport("at a time position not representable in the stream time scale.");
}

TEST_F(KeyTest, CopyingKeysBetweenStreams)
{
	StreamHolder source(NewKeyedStream(1, {{0, {1}}, {100, {2}, 2, 3}}));
	StreamHolder destination(NewKeyedStream(1, {{50, {7}}, {500, {8}}}));
	// CopyKey overwrites the destination key's value and interpolations but keeps its time of 50.
	ASSERT_EQ(TDB_CopyKey(source, 1, destination, 0), 0);
	tdb_test::KeyData key = GetKey(destination, 0);
	EXPECT_THAT(key.values, ElementsAre(2));
	EXPECT_EQ(key.in, 2);
	EXPECT_EQ(key.out, 3);
	EXPECT_EQ(KeyTimes(destination), (std::vector<int32_t>{50, 500}));

	const T_Time offset{1, 1};
	// Copies two keys shifted by 1 s (100 ticks): 0 and 100 become 100 and 200, and the key at 200
	// carries value 2.
	ASSERT_EQ(TDB_CopyKeys(source, 0, 2, destination, &offset, 0), 0);
	EXPECT_EQ(KeyTimes(destination), (std::vector<int32_t>{50, 100, 200, 500}));
	EXPECT_THAT(GetKey(destination, 2).values, ElementsAre(2));

	// Both times are taken now and replace is 0, so the copy is refused and no key is inserted.
	EXPECT_EQ(TDB_CopyKeys(source, 0, 2, destination, &offset, 0), TDB_ErrKeyExists);
	ExpectReport("attempt to overwrite an already existing time stream key value.");
	EXPECT_EQ(KeyTimes(destination), (std::vector<int32_t>{50, 100, 200, 500}));
	// Starting at index 1, two keys run past the source's two keys.
	EXPECT_EQ(TDB_CopyKeys(source, 1, 2, destination, nullptr, 1), VT_ErrOutOfRange);
	ExpectReport("time stream key index");

	/* Copies within one stream. */
	ASSERT_EQ(TDB_CopyKeys(destination, 0, 4, destination, &offset, 1), 0);
	// The four keys shifted by 100 give 150, 200, 300 and 600; with replace 1 the one at 200 is
	// overwritten, which leaves seven keys.
	EXPECT_EQ(KeyTimes(destination), (std::vector<int32_t>{50, 100, 150, 200, 300, 500, 600}));

	StreamHolder wide(NewKeyedStream(2, {{0, {1, 1}}}));
	// A different dimension count, or a spatial layout, changes the key item size, and the copy is
	// refused.
	EXPECT_EQ(TDB_CopyKey(source, 0, wide, 0), VT_ErrBadParam);
	ExpectReport("key data size mismatch -- a bad parameter was passed.");
	EXPECT_EQ(TDB_CopyKeys(source, 0, 1, wide, nullptr, 1), VT_ErrBadParam);
	ExpectReport("key data size mismatch -- a bad parameter was passed.");
	StreamHolder spatial(NewKeyedStream(1, {{0, {1}}}, true));
	EXPECT_EQ(TDB_CopyKey(source, 0, spatial, 0), VT_ErrBadParam);
	ExpectReport("key data size mismatch");
}

TEST_F(KeyTest, TemporalFlagsAndTheDirtyRangesTheyMark)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {0}}, {100, {1}}, {200, {2}}, {300, {3}}, {400, {4}}}));
	ClearDirty(stream);
	// Clearing the flag on key 2 dirties keys 1 to 3 in both ranges.
	ASSERT_EQ(TDB_SetKeyModifiable(stream, 0, 2), 0);
	uint16_t flags = 0;
	ASSERT_EQ(TDB_GetKeyFlags(stream, 2, &flags), 0);
	EXPECT_EQ(flags & TDB_KeyModifiable, 0);
	EXPECT_EQ(Temporal(stream), std::make_pair(1, 3));
	EXPECT_EQ(Spatial(stream), std::make_pair(1, 3));

	/* Bits outside the tangent flags mark nothing; the spatial layout bit cannot change. */
	ClearDirty(stream);
	// Both bits are written, but only TDB_KeyUserSpatial2 ends up set, and nothing is marked
	// dirty.
	ASSERT_EQ(TDB_SetKeyFlags(stream, 4, TDB_KeyUserSpatial2 | TDB_KeySpatial, 0xFFFF), 0);
	ASSERT_EQ(TDB_GetKeyFlags(stream, 4, &flags), 0);
	EXPECT_EQ(flags & (TDB_KeyUserSpatial2 | TDB_KeySpatial), TDB_KeyUserSpatial2);
	EXPECT_EQ(Temporal(stream).first, TDB_DIRTY_NONE);

	ASSERT_EQ(TDB_SetKeyContinuous(stream, 1, 0), 0);
	// Key 0 has no earlier neighbour, so the range is 0 to 1.
	EXPECT_EQ(Temporal(stream), std::make_pair(0, 1));

	StreamHolder constant(NewStream(1, true));
	EXPECT_EQ(TDB_SetKeyContinuous(constant, 1, 0), TDB_ErrConstant);
	ExpectReport("attempt to alter a key value in a constant time stream.");
}

TEST_F(KeyTest, TheEndsOfASpatialStreamNeverFloat)
{
	StreamHolder stream(NewKeyedStream(2, {{0, {0, 0}}, {100, {10, 0}}, {200, {20, 0}}, {300, {30, 0}}}, true));
	// The first and last keys of a spatial stream ignore the float request without error.
	for (int32_t index : {0, 3}) {
		ASSERT_EQ(TDB_SetKeyFloat(stream, 1, index), 0);
		uint16_t flags = 0;
		ASSERT_EQ(TDB_GetKeyFlags(stream, index, &flags), 0);
		EXPECT_EQ(flags & TDB_KeyFloat, 0) << index;
	}
	ASSERT_EQ(TDB_SetKeyFloat(stream, 1, 1), 0);
	uint16_t flags = 0;
	ASSERT_EQ(TDB_GetKeyFlags(stream, 1, &flags), 0);
	EXPECT_EQ(flags & TDB_KeyFloat, TDB_KeyFloat);
	ExpectNoReport();
}

TEST_F(KeyTest, DirtyRangesOfSpatialStreamsReachPastFloatingKeys)
{
	StreamHolder stream(NewKeyedStream(
		2, {{0, {0, 0}}, {100, {10, 0}}, {200, {20, 0}}, {300, {30, 0}}, {400, {40, 0}}, {500, {50, 0}}}, true));
	ASSERT_EQ(TDB_SetKeyFloat(stream, 1, 1), 0);
	ASSERT_EQ(TDB_SetKeyFloat(stream, 1, 2), 0);
	ClearDirty(stream);
	/* Key 4 changes spatially: [3, 5], and 3 is fixed -- nothing to widen. */
	ASSERT_EQ(TDB_SetKeySpModifiable(stream, 0, 4), 0);
	// A spatial change to key 4 marks 3 to 5; key 3 is fixed, so the range stays.
	EXPECT_EQ(Spatial(stream), std::make_pair(3, 5));
	EXPECT_EQ(Temporal(stream).first, TDB_DIRTY_NONE);
	/* Key 3 changes: [2, 4], and 2 and 1 float -- down to key 0. */
	ClearDirty(stream);
	ASSERT_EQ(TDB_SetKeySpContinuous(stream, 1, 3), 0);
	// A change to key 3 marks 2 to 4, then widens down past floating keys 2 and 1 to fixed key 0.
	EXPECT_EQ(Spatial(stream), std::make_pair(0, 4));
	uint32_t spFlags = 0;
	ASSERT_EQ(TDB_GetKeySpFlags(stream, 3, &spFlags), 0);
	// Continuous is added to the modifiable flag already set.
	EXPECT_EQ(spFlags, (uint32_t)(TDB_SpKeyContinuous | TDB_SpKeyModifiable));

	StreamHolder flat(NewKeyedStream(1, {{0, {0}}}));
	EXPECT_EQ(TDB_SetKeySpContinuous(flat, 1, 0), TDB_ErrNotSpatial);
	ExpectReport("attempt to alter a key value in a non-spatial stream.");

	/* A constant spatial stream keeps its spatial flags in the built-in key. */
	StreamHolder constant(NewStream(2, true, true));
	ASSERT_EQ(TDB_SetKeySpFlags(constant, 0, 0x3, 0x1), 0);
	// For a constant stream the index is ignored; the built-in key answers.
	ASSERT_EQ(TDB_GetKeySpFlags(constant, 99, &spFlags), 0);
	EXPECT_EQ(spFlags, 1u);
}

/* ---- searching ------------------------------------------------------------------------------------ */

TEST_F(KeyTest, FindingKeysAroundATime)
{
	StreamHolder stream(NewKeyedStream(1, {{10, {0}}, {20, {0}}, {30, {0}}}));
	struct Case {
		int32_t time;
		int32_t flags;
		int32_t index;  /* TDB_NO_INDEX: not found */
	};
	// Flags 0 finds the next key strictly after the time, TDB_FindPrevious the one strictly
	// before, TDB_FindExact only an equal time, and Exact with Previous at or before.
	const Case cases[] = {
		{20, TDB_FindExact, 1},         {20, 0, 2},  {20, TDB_FindPrevious, 0},
		{20, TDB_FindExact | TDB_FindPrevious, 1},    {25, TDB_FindPrevious, 1}, {25, 0, 2},
		{5, TDB_FindPrevious, TDB_NO_INDEX},          {5, 0, 0},   {35, 0, TDB_NO_INDEX},
		{35, TDB_FindPrevious, 2},      {10, TDB_FindPrevious, TDB_NO_INDEX}, {30, 0, TDB_NO_INDEX},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.time << " flags " << c.flags);
		int32_t found = -1, index = -1;
		// The preset time must be overwritten: TDB_NO_TIME with scale 0 when nothing is found,
		// else the key's time in the stream's scale.
		T_Time keyTime{-1, 7};
		ASSERT_EQ(TDB_FindKeyTime(stream, nullptr, c.time, c.flags, &found, &index, &keyTime), 0);
		EXPECT_EQ(index, c.index);
		EXPECT_EQ(found, c.index != TDB_NO_INDEX);
		if (c.index == TDB_NO_INDEX) {
			EXPECT_EQ(keyTime.value, TDB_NO_TIME);
			EXPECT_EQ(keyTime.scale, 0u);
		} else {
			EXPECT_EQ(keyTime.value, 10 * (c.index + 1));
			EXPECT_EQ(keyTime.scale, (uint32_t)tdb_test::kScale);
		}
	}
	/* 1/5 s is 20 at 1/100 s. */
	const T_Time fifth{1, 5};
	int32_t index = -1;
	// 1/5 s is 20 at 1/100 s, key 1.
	ASSERT_EQ(TDB_FindKeyTime(stream, &fifth, 0, TDB_FindExact, nullptr, &index, nullptr), 0);
	EXPECT_EQ(index, 1);

	StreamHolder constant(NewStream(1, true));
	// A constant stream is refused, and the index is still set to TDB_NO_INDEX.
	EXPECT_EQ(TDB_FindKeyTime(constant, nullptr, 0, 0, nullptr, &index, nullptr), TDB_ErrConstant);
	ExpectReport("attempt to inquire about a key value in a constant time stream.");
	EXPECT_EQ(index, TDB_NO_INDEX);
}

TEST_F(KeyTest, ConversionsBetweenTimesAndIndices)
{
	StreamHolder stream(NewKeyedStream(1, {{10, {0}}, {20, {0}}, {40, {0}}}));
	struct Case {
		int32_t time;
		int32_t nearest, atOrBefore, exact;
	};
	// A tie goes to the earlier key: 15 lies midway between 10 and 20 and gives 0, 30 lies midway
	// between 20 and 40 and gives 1; before the first key atOrBefore is -1.
	const Case cases[] = {
		{0, 0, -1, 0}, {10, 0, 0, 1}, {15, 0, 0, 0}, {16, 1, 0, 0}, {30, 1, 1, 0}, {31, 2, 1, 0}, {99, 2, 2, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.time);
		int32_t found = 0, index = -7, exact = -7;
		ASSERT_EQ(TDB_FindNearestKeyTime(stream, nullptr, c.time, &found, &index, nullptr), 0);
		EXPECT_EQ(index, c.nearest);
		ASSERT_EQ(TDB_TimeToIndex(stream, nullptr, c.time, &index, &exact), 0);
		EXPECT_EQ(index, c.atOrBefore);
		EXPECT_EQ(exact, c.exact);
		ASSERT_EQ(TDB_GetKeyIndex(stream, nullptr, c.time, &index), 0);
		// GetKeyIndex answers an index only on an exact hit.
		EXPECT_EQ(index, c.exact ? c.atOrBefore : TDB_NO_INDEX);
	}
	T_Time time{};
	ASSERT_EQ(TDB_IndexToTime(stream, 2, &time), 0);
	EXPECT_EQ(time.value, 40);
	EXPECT_EQ(TDB_IndexToTime(stream, 3, &time), VT_ErrOutOfRange);
	ExpectReport("time stream key index");
	// Even on failure the time is set to TDB_NO_TIME.
	EXPECT_EQ(time.value, TDB_NO_TIME);

	StreamHolder empty(NewStream(1));
	int32_t found = 1;
	ASSERT_EQ(TDB_FindNearestKeyTime(empty, nullptr, 0, &found, nullptr, nullptr), 0);
	// An empty stream finds nothing without error.
	EXPECT_EQ(found, 0);
}

/* ---- iteration ------------------------------------------------------------------------------------ */

struct Visits {
	std::vector<int32_t> indices;
	std::vector<int32_t> times;
	int32_t stopAt = -1;
	bool removeAt = false;
};

// Records each visit; at stopAt it either answers 77, which ends the iteration, or removes the
// visited key from inside the callback.
ErrCode Visit(void *refcon, TDB_StreamHandle stream, int32_t index, int32_t time)
{
	Visits &v = *static_cast<Visits *>(refcon);
	v.indices.push_back(index);
	v.times.push_back(time);
	if (index == v.stopAt)
		return v.removeAt ? TDB_RemoveKey(stream, index) : 77;
	return 0;
}

TEST_F(KeyTest, VisitingKeysOfASpanOrOfAnIndexRange)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {0}}, {50, {0}}, {100, {0}}, {150, {0}}, {200, {0}}}));
	struct Case {
		T_Time start, duration;
		std::vector<int32_t> times;
	};
	// The start and duration are given in any scale, and both ends are included: 1/2 s over 1 s
	// covers 50 to 150; -3/2 s from 2 s runs back to 0.5 s but the visits still come in ascending
	// order; 49/100 s with zero duration hits no key.
	const Case cases[] = {
		{{1, 2}, {1, 1}, {50, 100, 150}},   /* [0.5 s, 1.5 s], ends included */
		{{2, 1}, {-3, 2}, {50, 100, 150, 200}}, /* backwards from 2 s */
		{{49, 100}, {0, 1}, {}},
		{{1, 3}, {1, 3}, {50}},              /* [0.333 s, 0.667 s] */
		{{-5, 1}, {100, 1}, {0, 50, 100, 150, 200}},
	};
	for (const Case &c : cases) {
		Visits v;
		ASSERT_EQ(TDB_ForRange(stream, &c.start, &c.duration, Visit, &v), 0);
		EXPECT_EQ(v.times, c.times) << c.start.value << "/" << c.start.scale;
	}
	Visits range;
	// An end of -1 runs through the last key.
	ASSERT_EQ(TDB_ForIndexRange(stream, 3, -1, Visit, &range), 0);
	EXPECT_EQ(range.indices, (std::vector<int32_t>{3, 4}));
	Visits stopped;
	stopped.stopAt = 1;
	// The out-of-range ends are clamped, and the callback's 77 stops the iteration and is answered
	// as is.
	EXPECT_EQ(TDB_ForIndexRange(stream, -4, 10, Visit, &stopped), 77);
	EXPECT_EQ(stopped.indices, (std::vector<int32_t>{0, 1}));
	ExpectNoReport();

	Visits removing;
	removing.stopAt = 2;
	removing.removeAt = true;
	// Removing a key during the iteration is detected after the visit to key 2 and answered as
	// VT_ErrBadParam.
	EXPECT_EQ(TDB_ForIndexRange(stream, 0, -1, Visit, &removing), VT_ErrBadParam);
	ExpectReport("a bad parameter");
	EXPECT_EQ(removing.indices, (std::vector<int32_t>{0, 1, 2}));

	const T_Time one{1, 1};
	// A null duration is refused.
	EXPECT_EQ(TDB_ForRange(stream, &one, nullptr, Visit, &range), VT_ErrBadParam);
	ExpectReport("a bad parameter");
}

/* ---- expression storage ----------------------------------------------------------------------- */

Handle TextHandle(const char *text)
{
	Handle h = NewHandle((Size)std::strlen(text));
	std::memcpy(*h, text, std::strlen(text));
	return h;
}

TEST_F(KeyTest, ExpressionsAreOwnedByTheirStream)
{
	StreamHolder stream(NewStream(1));
	Handle first = TextHandle("wiggle(2, 3)");
	Handle previous = reinterpret_cast<Handle>(1);
	// The previous handle is preset to 1; null shows there was no earlier text.
	ASSERT_EQ(TDB_SetStreamExpression(stream, first, &previous), 0);
	EXPECT_EQ(previous, nullptr);
	ASSERT_NE(stream.rec().exprInfo, nullptr);
	// exprInfo is its own handle, exactly one TDB_ExprInfo long.
	EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(stream.rec().exprInfo)), (Size)sizeof(TDB_ExprInfo));
	Handle text = nullptr;
	ASSERT_EQ(TDB_GetStreamExpression(stream, &text), 0);
	// The stream keeps the caller's handle itself, so the same handle comes back.
	EXPECT_EQ(text, first);

	/* The previous text comes back to the caller, or is freed. */
	ASSERT_EQ(TDB_SetStreamExpression(stream, TextHandle("time"), &previous), 0);
	// Passing previous hands the old text back for the caller to free; with null, the stream frees
	// it.
	EXPECT_EQ(previous, first);
	U_FreeHandle(previous);
	ASSERT_EQ(TDB_SetStreamExpression(stream, TextHandle("value"), nullptr), 0);

	ASSERT_EQ(TDB_SetStreamExprErrorMessage(stream, TextHandle("syntax error")), 0);
	ASSERT_EQ(TDB_SetStreamExprFlags(stream, TDB_ExprDisabled, TDB_ExprDisabled), 0);
	Handle message = nullptr;
	ASSERT_EQ(TDB_GetStreamExprErrorMessage(stream, &message), 0);
	EXPECT_NE(message, nullptr);
	uint32_t flags = 0;
	ASSERT_EQ(TDB_GetStreamExprFlags(stream, &flags), 0);
	EXPECT_EQ(flags, (uint32_t)TDB_ExprDisabled);
	/* Enabling again forgets the message. */
	ASSERT_EQ(TDB_SetStreamExprFlags(stream, TDB_ExprDisabled, 0), 0);
	ASSERT_EQ(TDB_GetStreamExprErrorMessage(stream, &message), 0);
	EXPECT_EQ(message, nullptr);

	/* A new text clears the message and the cache. */
	ASSERT_EQ(TDB_SetStreamExprErrorMessage(stream, TextHandle("oops")), 0);
	(**stream.rec().exprInfo).valueTime = T_Time{5, 100};
	ASSERT_EQ(TDB_SetStreamExpression(stream, TextHandle("time * 2"), nullptr), 0);
	// A new text clears the message and resets valueTime to scale 0, which is how the tests see
	// that the cache is empty.
	EXPECT_EQ((**stream.rec().exprInfo).errorMessage, nullptr);
	EXPECT_EQ((**stream.rec().exprInfo).valueTime.scale, 0u);
	(**stream.rec().exprInfo).valueTime = T_Time{5, 100};
	ASSERT_EQ(TDB_SetStreamExprRefcons(stream, 1, 2), 0);
	// Changing the refcons resets the cached value time as well.
	EXPECT_EQ((**stream.rec().exprInfo).valueTime.scale, 0u);

	/* An empty text removes the expression; the empty handle stays the caller's. */
	Handle empty = NewHandle(0);
	// An empty text removes the whole expression record; the old text comes back, and the empty
	// handle stays the caller's, so both are freed here.
	ASSERT_EQ(TDB_SetStreamExpression(stream, empty, &previous), 0);
	EXPECT_EQ(stream.rec().exprInfo, nullptr);
	ASSERT_NE(previous, nullptr);
	U_FreeHandle(previous);
	U_FreeHandle(empty);
	ExpectNoReport();

	// This flag bit is refused, unlike TDB_ExprDisabled.
	EXPECT_EQ(TDB_SetStreamExprFlags(stream, 1, 1), VT_ErrBadParam);
	ExpectReport("a bad parameter");
	EXPECT_EQ(TDB_SetStreamExprErrorMessage(stream, nullptr), VT_ErrBadParam);
	ExpectReport("a bad parameter");
	int32_t r1 = 9, r2 = 9;
	// With no expression, both refcons read back as 0.
	ASSERT_EQ(TDB_GetStreamExprRefcons(stream, &r1, &r2), 0);
	EXPECT_EQ(r1, 0);
	EXPECT_EQ(r2, 0);

	/* A disposed stream frees its expression with it (the fixture finds no leftover block). */
	ASSERT_EQ(TDB_SetStreamExpression(stream, TextHandle("1"), nullptr), 0);
	ASSERT_EQ(TDB_SetStreamExprErrorMessage(stream, TextHandle("x")), 0);
}

} // namespace
