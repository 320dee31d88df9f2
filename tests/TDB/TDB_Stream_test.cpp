/*
 * Exercises TDB's stream lifecycle and value conversion calls through the shared StreamTest
 * fixture: creation defaults and refusals, damage detection through the magic field, cloning,
 * merging, rescaling, dimension conversion, switching between constant and keyed, value
 * descriptions and spatial settings. Each test keeps its streams in StreamHolder objects so they
 * are disposed of when the scope ends. Results are read back through GetKey, KeyTimes and rec().
 * After every refused call the test checks that exactly one error report was logged and consumes
 * it with ExpectReport, so the next check starts empty.
 */
#include "TDB_TestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "EMUL.h"

namespace {

using tdb_test::Key;
using tdb_test::kAllInterps;
using tdb_test::kScale;
using tdb_test::StreamHolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Adds nothing to StreamTest and only groups the lifecycle tests under one name.
class StreamLifeTest : public tdb_test::StreamTest {};

TEST_F(StreamLifeTest, NewStreamsStartWithoutValueAndWithTheirDefaults)
{
	// A keyed 2-D stream, a spatial 3-D stream and a constant 1-D stream, each with default masks
	// and scale.
	StreamHolder keyed(NewStream(2));
	StreamHolder spatial(NewStream(3, false, true));
	StreamHolder constant(NewStream(1, true));
	ExpectNoReport();

	const TDB_Stream &k = keyed.rec();
	EXPECT_EQ(k.magic, TDB_STREAM_MAGIC);
	EXPECT_EQ(k.dimensions, 2);
	EXPECT_EQ(k.flags, 0);
	EXPECT_EQ(k.iMask, kAllInterps);
	EXPECT_EQ(k.timeScale, (uint32_t)kScale);
	EXPECT_EQ(k.accuracySq, 0.0);
	EXPECT_THAT(k.multipliers, ElementsAre(1.0, 1.0, 1.0, 1.0));
	EXPECT_EQ(k.desc.valueType, TDB_TypeDouble);
	EXPECT_EQ(k.desc.scalarSize, 8);
	EXPECT_NE(k.keys, nullptr);
	EXPECT_EQ(k.tempDirtyFirst, TDB_DIRTY_NONE);
	EXPECT_EQ(k.spDirtyFirst, TDB_DIRTY_NONE);
	EXPECT_EQ(k.exprInfo, nullptr);
	// The record is followed in the same block by a TDB_KeyHead, and on a new stream that head's
	// time is TDB_NO_TIME.
	EXPECT_EQ(reinterpret_cast<const TDB_KeyHead *>(&k + 1)->time, TDB_NO_TIME);
	int32_t count = -1;
	EXPECT_EQ(TDB_GetNumKeys(keyed, &count), 0);
	EXPECT_EQ(count, 0);

	const TDB_Stream &s = spatial.rec();
	/* A spatial stream's distance along its path never runs backwards. */
	EXPECT_EQ(s.flags, TDB_StreamSpatial | TDB_StreamNonDecreasing);
	EXPECT_DOUBLE_EQ(s.accuracySq, 0.0001);
	EXPECT_EQ(s.spInterp, TDB_SPATIAL_BEZIER_PATH);

	EXPECT_EQ(constant.rec().flags, TDB_StreamConstant);
	EXPECT_EQ(constant.rec().keys, nullptr);
	// A constant stream has a null key list, so its storage is its own handle, which is exactly
	// the record, one key head and 40 more bytes.
	EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(constant.get())),
	          (Size)(sizeof(TDB_Stream) + sizeof(TDB_KeyHead) + 40));
}

TEST_F(StreamLifeTest, CreationRefusesBadArgumentsAndLeavesNoStream)
{
	TDB_ValueDesc badType{};
	badType.valueType = 10;
	struct Case {
		const char *what;
		int32_t dimensions;
		uint32_t scale;
		const TDB_ValueDesc *desc;
		ErrCode code;
		const char *text;
	};
	const Case cases[] = {
		{"no dimensions", 0, kScale, nullptr, VT_ErrBadParam, "a bad parameter"},
		{"too many dimensions", 40000, kScale, nullptr, VT_ErrBadParam, "a bad parameter"},
		{"zero time scale", 1, 0, nullptr, TDB_ErrTimeScale, "invalid time scale in create."},
		{"value type 10", 1, kScale, &badType, TDB_ErrValueType, "unknown error (7433)."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Starts non-null so that the check below proves each refused call also clears the output
		// handle.
		TDB_StreamHandle stream = reinterpret_cast<TDB_StreamHandle>(1);
		EXPECT_EQ(TDB_NewStream(c.dimensions, c.scale, 0, 0, kAllInterps, kAllInterps, c.desc, &stream), c.code);
		EXPECT_EQ(stream, nullptr);
		ExpectReport(c.text);
	}
	// A null output pointer is refused even when every other argument is valid.
	EXPECT_EQ(TDB_NewStream(1, kScale, 0, 0, kAllInterps, kAllInterps, nullptr, nullptr), VT_ErrBadParam);
	ExpectReport("time stream operation -- a bad parameter was passed.");
}

TEST_F(StreamLifeTest, DamagedStreamsAreRefusedUntouched)
{
	StreamHolder stream(NewKeyedStream(1, {{0, {1.0}}, {100, {2.0}}}));
	// With the disposed magic in place, every call below must refuse the stream, including
	// dispose.
	stream.rec().magic = TDB_DISPOSED_MAGIC;
	double value[5] = {};
	const std::pair<const char *, std::function<ErrCode()>> calls[] = {
		{"attempt to get a key value from an internally damaged time stream.",
		 [&] { return TDB_GetKeyF(stream, 0, value, nullptr, nullptr); }},
		{"attempt to insert a key value into an internally damaged time stream.",
		 [&] { return TDB_InsertKeyF(stream, nullptr, 50, 0, value, 1, 1); }},
		{"attempt to remove a key value from an internally damaged time stream.",
		 [&] { return TDB_RemoveKey(stream, 0); }},
		{"attempt to alter a key value in an internally damaged time stream.",
		 [&] { return TDB_SetKeyF(stream, 0, value, 1, 1); }},
		{"attempt to duplicate an internally damaged time stream.",
		 [&] { TDB_StreamHandle copy = nullptr; return TDB_DuplicateStream(stream, &copy); }},
		{"attempt to merge an internally damaged time stream.", [&] { return TDB_MergeStream(stream, stream); }},
		{"attempt to dispose an internally damaged time stream.", [&] { return TDB_DisposeStream(stream); }},
	};
	// Each refusal must return VT_ErrInternalDamaged and log exactly one report naming the
	// operation that was attempted.
	for (const auto &[text, call] : calls) {
		SCOPED_TRACE(text);
		EXPECT_EQ(call(), VT_ErrInternalDamaged);
		ExpectReport(text);
	}
	// Restoring the magic lets the holder dispose of the stream later; the unchanged key times
	// show that the refused calls altered nothing.
	stream.rec().magic = TDB_STREAM_MAGIC;
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{0, 100}));

	/* A key list whose records are not the stream's size is damage too. */
	stream.rec().dimensions = 3;
	EXPECT_EQ(TDB_RemoveKey(stream, 0), VT_ErrInternalDamaged);
	ExpectReport("internally damaged time stream.");
	// Put back at once, so that KeyTimes and the destructor see a consistent stream.
	stream.rec().dimensions = 1;

	EXPECT_EQ(TDB_RemoveKey(nullptr, 0), VT_ErrBadParam);
	ExpectReport("a bad parameter was passed.");
	// Disposing of a null handle is accepted with 0, unlike removing a key from one.
	EXPECT_EQ(TDB_DisposeStream(nullptr), 0);
}

TEST_F(StreamLifeTest, DuplicatesAreIndependentOfTheOriginal)
{
	StreamHolder original(NewKeyedStream(2, {{0, {1, 2}}, {100, {3, 4}}}));
	// Five bytes with no terminator, which is why the copy is compared with memcmp over 5 bytes.
	Handle text = NewHandle(5);
	std::memcpy(*text, "time*", 5);
	ASSERT_EQ(TDB_SetStreamExpression(original, text, nullptr), 0);
	ASSERT_EQ(TDB_SetStreamExprRefcons(original, 7, 8), 0);

	StreamHolder copy;
	ASSERT_EQ(TDB_CloneStream(original, copy.out()), 0);
	EXPECT_EQ(KeyTimes(copy), KeyTimes(original));
	// Distinct key list handles show the clone copied the keys instead of sharing them.
	EXPECT_NE(copy.rec().keys, original.rec().keys);
	Handle copiedText = nullptr;
	ASSERT_EQ(TDB_GetStreamExpression(copy, &copiedText), 0);
	ASSERT_NE(copiedText, nullptr);
	// The expression text is copied into a handle of its own as well.
	EXPECT_NE(copiedText, text);
	EXPECT_EQ(std::memcmp(*copiedText, "time*", 5), 0);
	int32_t r1 = 0, r2 = 0;
	EXPECT_EQ(TDB_GetStreamExprRefcons(copy, &r1, &r2), 0);
	EXPECT_EQ(r1, 7);
	EXPECT_EQ(r2, 8);

	const double changed[2] = {9, 9};
	// Changing a value and removing a key in the copy must leave the original's values and times
	// as they were.
	ASSERT_EQ(TDB_SetKeyF(copy, 0, changed, 1, 1), 0);
	ASSERT_EQ(TDB_RemoveKey(copy, 1), 0);
	EXPECT_THAT(GetKey(original, 0).values, ElementsAre(1, 2));
	EXPECT_EQ(KeyTimes(original), (std::vector<int32_t>{0, 100}));
	ExpectNoReport();
}

TEST_F(StreamLifeTest, MergingInsertsTheSourceKeysWhichWinOnEqualTimes)
{
	StreamHolder destination(NewKeyedStream(1, {{0, {1}}, {100, {2}}}));
	StreamHolder source(NewKeyedStream(1, {{50, {5}}, {100, {6}}}));
	// Destination {0, 100} merged with source {50, 100} gives {0, 50, 100}; at the shared time 100
	// the source's 6 replaces the destination's 2.
	ASSERT_EQ(TDB_MergeStream(destination, source), 0);
	EXPECT_EQ(KeyTimes(destination), (std::vector<int32_t>{0, 50, 100}));
	EXPECT_THAT(GetKey(destination, 2).values, ElementsAre(6));
	EXPECT_EQ(KeyTimes(source), (std::vector<int32_t>{50, 100}));

	StreamHolder wide(NewKeyedStream(2, {{0, {1, 1}}}));
	// A 2-D source against the 1-D destination is refused because the key data sizes differ.
	EXPECT_EQ(TDB_MergeStream(destination, wide), VT_ErrBadParam);
	ExpectReport("key data size mismatch -- a bad parameter was passed.");
	StreamHolder constant(NewStream(1, true));
	EXPECT_EQ(TDB_MergeStream(destination, constant), TDB_ErrConstant);
	ExpectReport("attempt to merge a constant time stream.");
	// Neither refusal added or removed a key.
	EXPECT_EQ(KeyTimes(destination), (std::vector<int32_t>{0, 50, 100}));

	StreamHolder otherConstant(NewStream(1, true));
	const double v = 4;
	ASSERT_EQ(TDB_InsertKeyF(otherConstant, nullptr, 0, 0, &v, 1, 1), 0);
	// Constant into constant is allowed, and the source's value 4 becomes the destination's.
	ASSERT_EQ(TDB_MergeStream(constant, otherConstant), 0);
	EXPECT_THAT(GetKey(constant, 0).values, ElementsAre(4));
}

TEST_F(StreamLifeTest, RescalingRoundsTimesAndDropsTheFartherOfTwoCollidingKeys)
{
	struct Case {
		const char *what;
		std::vector<int32_t> times;    /* at scale 100 */
		std::vector<int32_t> expected; /* at scale 10 */
		std::vector<double> values;    /* the values left, in order */
	};
	const Case cases[] = {
		{"no collision", {0, 14, 16, 100}, {0, 1, 2, 10}, {0, 14, 16, 100}},
		{"the later key lies farther", {0, 11, 14}, {0, 1}, {0, 11}},
		{"the earlier key lies farther", {0, 6, 9}, {0, 1}, {0, 9}},
		{"a tie drops the later key", {0, 9, 11}, {0, 1}, {0, 9}},
		{"three keys on one time", {0, 7, 10, 13}, {0, 1}, {0, 10}},
		{"negative times", {-14, -6, 0}, {-1, 0}, {-14, 0}},
	};
	// Each key's value equals its old time, so the values left show which of the colliding keys
	// survived. For example, with 0, 6 and 9 at scale 100 going to scale 10: 6 becomes 0.6 and 9
	// becomes 0.9, and both round to 1. Key 6 lies 0.4 from 1 and key 9 lies 0.1 from it, so 9
	// stays. For -14 and -6, both round to -1 at 0.4, which is a tie, so the later key, -6, is
	// dropped.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<Key> keys;
		for (int32_t t : c.times)
			keys.push_back({t, {(double)t}});
		StreamHolder stream(NewKeyedStream(1, keys));
		ASSERT_EQ(TDB_RescaleStream(stream, 10, TDB_RescaleRound), 0);
		EXPECT_EQ(stream.rec().timeScale, 10u);
		EXPECT_EQ(KeyTimes(stream), c.expected);
		std::vector<double> values;
		for (size_t i = 0; i < c.expected.size(); ++i)
			values.push_back(GetKey(stream, (int32_t)i).values[0]);
		EXPECT_EQ(values, c.values);
		ExpectNoReport();
	}
}

TEST_F(StreamLifeTest, RefusedRescalingChangesNothing)
{
	// Going to scale 1000 multiplies each time by 10, and 0x7FFFFFF0 times 10 no longer fits in an
	// int32, so that rescale must fail.
	StreamHolder stream(NewKeyedStream(1, {{0, {0}}, {0x7FFFFFF0, {1}}}));
	// Technique 1 is refused as an invalid rescaling technique.
	EXPECT_EQ(TDB_RescaleStream(stream, 10, 1), VT_ErrBadParam);
	ExpectReport("invalid time stream rescaling technique");
	EXPECT_EQ(TDB_RescaleStream(stream, 0, TDB_RescaleRound), TDB_ErrTimeScale);
	ExpectReport("invalid time scale in time stream rescale.");
	// Only the failure and some report are required here, not a particular code or text.
	EXPECT_NE(TDB_RescaleStream(stream, 1000, TDB_RescaleRound), 0);
	EXPECT_FALSE(messages.logged.empty());
	messages.Clear();
	// After all three refusals, the scale and the times are unchanged.
	EXPECT_EQ(stream.rec().timeScale, (uint32_t)kScale);
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{0, 0x7FFFFFF0}));
}

TEST_F(StreamLifeTest, DimensionConversionKeepsCommonDimensionsAndFillsNewOnes)
{
	StreamHolder stream(NewKeyedStream(2, {{0, {1, 2}}, {100, {3, 4}}}));
	// Growing from 2 to 3 dimensions keeps 3 and 4 and gives the new dimension the value 0 and an
	// automatic in-influence.
	ASSERT_EQ(TDB_ConvertStreamDim(stream, 3), 0);
	EXPECT_EQ(stream.rec().dimensions, 3);
	tdb_test::KeyData key = GetKey(stream, 1);
	EXPECT_THAT(key.values, ElementsAre(3, 4, 0));
	EXPECT_DOUBLE_EQ(key.inInfluences[2], TDB_AUTO_INFLUENCE);
	// Shrinking to 1 dimension keeps only the leading value.
	ASSERT_EQ(TDB_ConvertStreamDim(stream, 1), 0);
	EXPECT_THAT(GetKey(stream, 0).values, ElementsAre(1));

	StreamHolder constant(NewStream(2, true));
	const double v[2] = {5, 6};
	ASSERT_EQ(TDB_InsertKeyF(constant, nullptr, 0, 0, v, 1, 1), 0);
	// A constant stream's single value is widened the same way, with the new dimensions filled
	// with 0.
	ASSERT_EQ(TDB_ConvertStreamDim(constant, 4), 0);
	EXPECT_THAT(GetKey(constant, 0).values, ElementsAre(5, 6, 0, 0));

	StreamHolder arc(NewStream(2, false, true));
	// Once arc-length parametrisation is on, the stream cannot leave two dimensions.
	ASSERT_EQ(TDB_SetStreamSParametrize(arc, 1), 0);
	EXPECT_EQ(TDB_ConvertStreamDim(arc, 3), TDB_ErrArcLength2D);
	ExpectReport("only 2d spatial streams allow arc-length interpolation");
	TDB_ValueDesc custom{};
	custom.customSize = 12;
	StreamHolder customStream(NewStream(1, false, false, &custom));
	EXPECT_EQ(TDB_ConvertStreamDim(customStream, 2), TDB_ErrCustom);
	ExpectReport("custom streams are not allowed for this operation.");
	EXPECT_EQ(TDB_ConvertStreamDim(stream, 0), VT_ErrBadParam);
	ExpectReport("a bad parameter");
}

TEST_F(StreamLifeTest, SwitchingBetweenConstantAndKeyed)
{
	StreamHolder stream(NewKeyedStream(1, {{50, {7}}, {100, {8}}}));
	// Going constant with the last argument 1 keeps the value 7, frees the key list and clears
	// both dirty ranges.
	ASSERT_EQ(TDB_SetConstant(stream, 1, 1), 0);
	EXPECT_EQ(stream.rec().keys, nullptr);
	EXPECT_EQ(stream.rec().tempDirtyFirst, TDB_DIRTY_NONE);
	EXPECT_EQ(stream.rec().spDirtyFirst, TDB_DIRTY_NONE);
	EXPECT_THAT(GetKey(stream, 0).values, ElementsAre(7));

	// Going back to keyed turns the constant value into a single key at time 0.
	ASSERT_EQ(TDB_SetConstant(stream, 0, 1), 0);
	EXPECT_EQ(KeyTimes(stream), (std::vector<int32_t>{0}));
	EXPECT_THAT(GetKey(stream, 0).values, ElementsAre(7));

	// Going constant with the last argument 0 leaves the stream with no value, so reading key 0
	// fails with TDB_ErrNoKeys.
	ASSERT_EQ(TDB_SetConstant(stream, 1, 0), 0);
	double value = 0;
	EXPECT_EQ(TDB_GetKeyF(stream, 0, &value, nullptr, nullptr), TDB_ErrNoKeys);
	ExpectReport("attempt to get a key value from a time stream with no key values.");
	// Returning from a valueless constant stream gives a keyed stream with no keys.
	ASSERT_EQ(TDB_SetConstant(stream, 0, 1), 0);
	EXPECT_TRUE(KeyTimes(stream).empty());
}

TEST_F(StreamLifeTest, ValueDescriptionsAreValidatedAndAnswered)
{
	StreamHolder stream(NewKeyedStream(2, {{0, {1.4, -2.6}}}));
	TDB_ValueDesc old{};
	TDB_ValueDesc ints{};
	ASSERT_EQ(TDB_MakeValueDesc(TDB_TypeS32, &ints), 0);
	// The old description is returned, and the keys now read back as rounded integers: 1.4 becomes
	// 1 and -2.6 becomes -3.
	ASSERT_EQ(TDB_SetValueDescription(stream, &ints, &old), 0);
	EXPECT_EQ(old.valueType, TDB_TypeDouble);
	int32_t raw[10] = {};
	ASSERT_EQ(TDB_GetKey(stream, 0, raw, nullptr, nullptr), 0);
	EXPECT_EQ(raw[0], 1);
	EXPECT_EQ(raw[1], -3);

	TDB_ValueDesc bad = ints;
	bad.valueType = 10;
	// A refused description leaves the S32 description in place.
	EXPECT_EQ(TDB_SetValueDescription(stream, &bad, &old), TDB_ErrValueType);
	ExpectReport("unknown error (7433).");
	EXPECT_EQ(stream.rec().desc.valueType, TDB_TypeS32);

	TDB_ValueDesc custom{};
	custom.customSize = 16;
	// A custom size cannot be given to a stream whose keys already hold data of another size, but
	// an empty stream accepts it.
	EXPECT_EQ(TDB_SetValueDescription(stream, &custom, nullptr), VT_ErrBadParam);
	ExpectReport("key data size mismatch");
	StreamHolder empty(NewStream(2));
	ASSERT_EQ(TDB_SetValueDescription(empty, &custom, nullptr), 0);
	EXPECT_EQ((**empty.rec().keys).itemSize, 24);
	// A null new description only reports the current one, here custom size 16.
	ASSERT_EQ(TDB_SetValueDescription(empty, nullptr, &old), 0);
	EXPECT_EQ(old.customSize, 16);
}

TEST_F(StreamLifeTest, SpatialSettings)
{
	StreamHolder flat(NewStream(2));
	// Arc-length parametrisation and multipliers are refused on a stream that is not spatial.
	EXPECT_EQ(TDB_SetStreamSParametrize(flat, 1), TDB_ErrNotSpatial);
	ExpectReport("stream isn't spatial");
	double old[4] = {};
	const double multipliers[4] = {1, 2, 3, 4};
	EXPECT_EQ(TDB_SetStreamMultiplier(flat, multipliers, old), TDB_ErrNotSpatial);
	ExpectReport("a non-spatial stream.");

	StreamHolder threeD(NewStream(3, false, true));
	// Arc-length parametrisation is also refused on a 3-D spatial stream.
	EXPECT_EQ(TDB_SetStreamSParametrize(threeD, 1), TDB_ErrArcLength2D);
	ExpectReport("only 2d spatial streams allow arc-length interpolation");

	StreamHolder path(NewKeyedStream(2, {{0, {0, 0}}, {100, {3, 4}}, {200, {6, 8}}}, true));
	ASSERT_EQ(TDB_SetStreamSParametrize(path, 1), 0);
	EXPECT_EQ(path.rec().flags & TDB_StreamArcLength, TDB_StreamArcLength);
	ASSERT_EQ(TDB_SetStreamSParametrize(path, 0), 0);
	EXPECT_EQ(path.rec().flags & TDB_StreamArcLength, 0);

	// Both dirty ranges are cleared first, so the checks below show that setting multipliers marks
	// keys 0 to 2 dirty in both ranges.
	path.rec().tempDirtyFirst = path.rec().tempDirtyLast = TDB_DIRTY_NONE;
	path.rec().spDirtyFirst = path.rec().spDirtyLast = TDB_DIRTY_NONE;
	ASSERT_EQ(TDB_SetStreamMultiplier(path, multipliers, old), 0);
	EXPECT_THAT(old, ElementsAre(1, 1, 1, 1));
	EXPECT_THAT(path.rec().multipliers, ElementsAreArray(multipliers));
	EXPECT_EQ(path.rec().tempDirtyFirst, 0);
	EXPECT_EQ(path.rec().tempDirtyLast, 2);
	EXPECT_EQ(path.rec().spDirtyFirst, 0);
	EXPECT_EQ(path.rec().spDirtyLast, 2);

	double accuracy = 0.5, previous = 0;
	// The accuracy is stored squared, so 0.5 gives 0.25, and the previous accuracy comes back
	// unsquared: 0.0001 gives 0.01.
	ASSERT_EQ(TDB_SetStreamAccuracy(path, &accuracy, &previous), 0);
	EXPECT_DOUBLE_EQ(previous, 0.01);
	EXPECT_EQ(path.rec().accuracySq, 0.25);
	// A null new accuracy only reports the current one.
	ASSERT_EQ(TDB_SetStreamAccuracy(path, nullptr, &previous), 0);
	EXPECT_EQ(previous, 0.5);
	accuracy = -1;
	// A negative accuracy is refused and accuracySq keeps 0.25.
	EXPECT_EQ(TDB_SetStreamAccuracy(path, &accuracy, &previous), VT_ErrBadParam);
	ExpectReport("a bad parameter");
	EXPECT_EQ(path.rec().accuracySq, 0.25);

	// With a spatial mask of 0x1, the stream's spatial interpolation starts as linear, not the
	// Bezier path default.
	StreamHolder linearOnly(NewStream(2, false, true, nullptr, kAllInterps, 0x1));
	EXPECT_EQ(linearOnly.rec().spInterp, TDB_InterpLinear);
	EXPECT_EQ(TDB_SetStreamSpInterp(linearOnly, TDB_InterpHold), TDB_ErrInterp);
	ExpectReport("interpolation method not allowed for this stream (3).");
	// Widening the mask to 0x7 is what lets hold be set afterwards.
	ASSERT_EQ(TDB_SetStreamSpIMask(linearOnly, 0x7), 0);
	ASSERT_EQ(TDB_SetStreamSpInterp(linearOnly, TDB_InterpHold), 0);
	EXPECT_EQ(linearOnly.rec().spInterp, TDB_InterpHold);
}

/* ---- value conversion ------------------------------------------------------------------------ */

class ConversionTest : public tdb_test::StreamTest {};

TEST_F(ConversionTest, EveryTypeConvertsToAndFromDoubles)
{
	struct Case {
		int32_t type;
		std::vector<uint8_t> raw;  /* one scalar, native byte order */
		double value;
	};
	// Copies any value's bytes, so each case holds one scalar exactly as it lies in memory.
	auto bytesOf = [](auto v) {
		std::vector<uint8_t> out(sizeof v);
		std::memcpy(out.data(), &v, sizeof v);
		return out;
	};
	// The fixed types scale by 65536, so -0x18000 is -1.5 and 0xFFFF8000 unsigned is 65535.5.
	const Case cases[] = {
		{TDB_TypeS8, bytesOf((int8_t)-5), -5},
		{TDB_TypeU8, bytesOf((uint8_t)250), 250},
		{TDB_TypeS16, bytesOf((int16_t)-30000), -30000},
		{TDB_TypeU16, bytesOf((uint16_t)60000), 60000},
		{TDB_TypeS32, bytesOf((int32_t)-2000000000), -2000000000.0},
		{TDB_TypeU32, bytesOf((uint32_t)4000000000u), 4000000000.0},
		{TDB_TypeFixed, bytesOf((int32_t)-0x18000), -1.5},
		{TDB_TypeUFixed, bytesOf((uint32_t)0xFFFF8000u), 65535.5},
		{TDB_TypeFloat, bytesOf(0.25f), 0.25},
		{TDB_TypeDouble, bytesOf(-1e300), -1e300},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		double value = 0;
		ASSERT_EQ(TDB_ConvertItemToFloat(1, c.type, c.raw.data(), &value), 0);
		EXPECT_EQ(value, c.value);
		/* Exactly one scalar is written. */
		std::vector<uint8_t> back(9, 0xEE);
		ASSERT_EQ(TDB_ConvertItemFromFloat(1, c.type, &c.value, back.data()), 0);
		EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + (long)c.raw.size()), c.raw);
		EXPECT_EQ(back[c.raw.size()], 0xEE);
	}
}

TEST_F(ConversionTest, ConversionFromDoublesRoundsAndClamps)
{
	struct Case {
		int32_t type;
		double value;
		int64_t expected;
	};
	// Halves round away from zero (-2.5 gives -3 and 2.5 gives 3), out-of-range values clamp to
	// the type's limits, and NaN gives 0.
	const Case cases[] = {
		{TDB_TypeS8, 200, 127},          {TDB_TypeS8, -2.5, -3},         {TDB_TypeS8, 2.5, 3},
		{TDB_TypeU8, -1, 0},             {TDB_TypeU8, 300, 255},         {TDB_TypeS16, NAN, 0},
		{TDB_TypeS32, 1e12, INT32_MAX},  {TDB_TypeU32, -7, 0},           {TDB_TypeFixed, 1.5, 0x18000},
		{TDB_TypeFixed, 1e9, INT32_MAX}, {TDB_TypeUFixed, -0.5, 0},      {TDB_TypeU16, 65535.4, 65535},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
		int64_t raw = 0;
		// The result is read back through TDB_ConvertItemToFloat instead of from raw directly, so
		// the check does not depend on where a narrow scalar lies in the 8-byte buffer.
		ASSERT_EQ(TDB_ConvertItemFromFloat(1, c.type, &c.value, &raw), 0);
		double back = 0;
		ASSERT_EQ(TDB_ConvertItemToFloat(1, c.type, &raw, &back), 0);
		// The expected values of the fixed types are raw 16.16 numbers, so they are divided by
		// 65536 before comparing.
		const double expected = c.type == TDB_TypeFixed || c.type == TDB_TypeUFixed ? c.expected / 65536.0
		                                                                             : (double)c.expected;
		EXPECT_EQ(back, expected);
	}
	double v = 1;
	int32_t out = 0;
	// An unknown value type is refused in this direction too, and so is a null source.
	EXPECT_EQ(TDB_ConvertItemFromFloat(1, 10, &v, &out), TDB_ErrValueType);
	ExpectReport("unknown error (7433).");
	EXPECT_EQ(TDB_ConvertItemToFloat(1, TDB_TypeS8, nullptr, &v), VT_ErrBadParam);
	ExpectReport("a bad parameter");
}

TEST_F(ConversionTest, KeyDataSizes)
{
	TDB_ValueDesc numeric{};
	ASSERT_EQ(TDB_MakeValueDesc(TDB_TypeFixed, &numeric), 0);
	EXPECT_EQ(numeric.scalarSize, 4);
	TDB_ValueDesc custom{};
	custom.customSize = 13;
	int32_t size = -1;
	// The second argument selects the size for a keyed stream (0) or a constant one (1). A custom
	// description gives its own customSize whatever the dimensions.
	ASSERT_EQ(TDB_GetKeyScalarDataSize(&numeric, 0, 3, &size), 0);
	EXPECT_EQ(size, 120);
	ASSERT_EQ(TDB_GetKeyScalarDataSize(&numeric, 1, 3, &size), 0);
	EXPECT_EQ(size, 72);
	ASSERT_EQ(TDB_GetKeyScalarDataSize(&custom, 1, 3, &size), 0);
	EXPECT_EQ(size, 13);
	// Zero dimensions are refused, and the output size is set to 0 rather than left as it was.
	EXPECT_EQ(TDB_GetKeyScalarDataSize(&numeric, 0, 0, &size), VT_ErrBadParam);
	EXPECT_EQ(size, 0);
	ExpectReport("a bad parameter");
}

} // namespace
