/*
 * Tests reading values from time streams: empty and constant streams, the isKey answer, keys-only
 * evaluation, conversion to the stream's value type and time scale, refusal of a damaged stream,
 * expression callbacks with their stamped cache, many values at fixed steps, exact time addition,
 * and custom values released only by their owner. The expression tests install two free functions
 * that share the global gExpr state. For that reason SetUp resets gExpr and TearDown removes both
 * callbacks before the next test runs.
 */
#include <cstring>
#include <vector>

#include "EMUL.h"
#include "TDB_InterpTestSupport.h"

namespace {

using namespace tdb_test;
using ValueTest = StreamTest;

constexpr int32_t L = TDB_InterpLinear;

TEST_F(ValueTest, StreamWithoutValueAnswersNoKeys)
{
	// Both a constant and a keyed stream with no keys must answer TDB_ErrNoKeys, show one report
	// and zero the output instead of leaving the 7s.
	for (bool constant : {true, false}) {
		StreamHolder s(NewStream(2, constant));
		double v[2] = {7, 7};
		messages.Clear();
		EXPECT_EQ(TDB_GetValueF(s, nullptr, 0, v, nullptr), TDB_ErrNoKeys);
		ExpectReport("attempt to get a value from a time stream with no key values.");
		EXPECT_EQ(v[0], 0);
		EXPECT_EQ(v[1], 0);
	}
}

TEST_F(ValueTest, ConstantStreamHasItsValueAtEveryTime)
{
	StreamHolder s(NewStream(1, true));
	const double value = 4.5;
	ASSERT_EQ(TDB_InsertKeyF(s, nullptr, 0, 0, &value, L, L), 0);
	// Times before, at and far after the single key all give its value.
	for (int32_t t : {-1000, 0, 123456})
		EXPECT_EQ(ValueAt(s, t)[0], 4.5);
}

TEST_F(ValueTest, IsKeyReportsAKeyExactlyAtTheTimeAlsoFromTheCache)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {10}}}));
	double v = 0;
	int32_t isKey = -1;
	// The second pass can be answered from the cached time, so isKey must still be right there,
	// also when no value buffer is passed.
	for (int pass = 0; pass < 2; ++pass) {
		EXPECT_EQ(TDB_GetValueF(s, nullptr, 100, &v, &isKey), 0);
		EXPECT_EQ(isKey, 1);
		EXPECT_EQ(TDB_GetValueF(s, nullptr, 100, nullptr, &isKey), 0);
		EXPECT_EQ(isKey, 1);
	}
	for (int pass = 0; pass < 2; ++pass) {
		EXPECT_EQ(TDB_GetValueF(s, nullptr, 50, &v, &isKey), 0);
		EXPECT_EQ(isKey, 0);
	}
}

TEST_F(ValueTest, KeysOnlyGivesValuesOnlyAtKeys)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {10}}}));
	// Warming at 0 and then at 50 tries both the uncached and the cached path. Between keys the
	// buffer keeps its -1 and isKey is 0; at a key both are filled.
	for (int32_t warm : {0, 50}) {
		ValueAt(s, warm); /* with and without the time already cached */
		double v = -1;
		int32_t isKey = -1;
		EXPECT_EQ(TDB_GetValueFPlus(s, nullptr, 50, TDB_EvalKeysOnly, &v, &isKey), 0);
		EXPECT_EQ(v, -1);
		EXPECT_EQ(isKey, 0);
		EXPECT_EQ(TDB_GetValueFPlus(s, nullptr, 100, TDB_EvalKeysOnly, &v, &isKey), 0);
		EXPECT_EQ(v, 10);
		EXPECT_EQ(isKey, 1);
	}
}

TEST_F(ValueTest, ChangedKeysAreSeenAfterACachedEvaluation)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {10}}}));
	// 0 to 10 over 100 gives 5 at 50. With the last key set to 30 it gives 15, and with that key
	// removed only key 0 is left, so 0.
	EXPECT_EQ(ValueAt(s, 50)[0], 5);
	const double ten = 30;
	ASSERT_EQ(TDB_SetKeyF(s, 1, &ten, L, L), 0);
	EXPECT_EQ(ValueAt(s, 50)[0], 15);
	ASSERT_EQ(TDB_RemoveKey(s, 1), 0);
	EXPECT_EQ(ValueAt(s, 50)[0], 0);
}

TEST_F(ValueTest, ValuesComeInTheStreamsRepresentation)
{
	TDB_ValueDesc desc{};
	ASSERT_EQ(TDB_MakeValueDesc(TDB_TypeS16, &desc), 0);
	StreamHolder s(NewStream(2, false, false, &desc));
	const int16_t a[2] = {0, -100}, b[2] = {3, 100};
	// Keys are given in the S16 representation, (0, -100) then (3, 100), so at 50 the midpoints
	// are 1.5 and 0.
	ASSERT_EQ(TDB_InsertKey(s, nullptr, 0, 0, a, L, L), 0);
	ASSERT_EQ(TDB_InsertKey(s, nullptr, 100, 0, b, L, L), 0);
	int16_t v[2] = {};
	EXPECT_EQ(TDB_GetValue(s, nullptr, 50, v, nullptr), 0);
	EXPECT_EQ(v[0], 2); /* 1.5 rounded half away from zero */
	EXPECT_EQ(v[1], 0);
	double f[2] = {};
	EXPECT_EQ(TDB_GetValueF(s, nullptr, 50, f, nullptr), 0);
	EXPECT_EQ(f[0], 1.5);
	/* the representation is the stream's again after the double-precision call */
	EXPECT_EQ((**s).desc.valueType, TDB_TypeS16);
}

TEST_F(ValueTest, TimesAreConvertedToTheStreamsScale)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {10}}}));
	// When a time record is passed, its value is what counts and 12345 is not used: 1/2 s is 50 in
	// the stream's scale, where the value is 5.
	const T_Time half{1, 2};
	double v = 0;
	EXPECT_EQ(TDB_GetValueF(s, &half, 12345, &v, nullptr), 0);
	EXPECT_EQ(v, 5);
}

TEST_F(ValueTest, DamagedStreamIsRefusedAndLeftAlone)
{
	// The magic word is damaged here, and the call must refuse and report. Restoring it shows that
	// the stream was left usable, and a null stream answers VT_ErrBadParam.
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {10}}}));
	(**s).magic = 0x1234;
	double v = 3;
	messages.Clear();
	EXPECT_EQ(TDB_GetValueF(s, nullptr, 50, &v, nullptr), VT_ErrInternalDamaged);
	ExpectReport("attempt to get a value from an internally damaged time stream.");
	(**s).magic = TDB_STREAM_MAGIC;
	EXPECT_EQ(ValueAt(s, 50)[0], 5);
	EXPECT_EQ(TDB_GetValueF(nullptr, nullptr, 0, &v, nullptr), VT_ErrBadParam);
	messages.Clear();
}

/* ---- expressions -------------------------------------------------------------------------------- */

struct ExprState {
	// Counts expression calls, so tests can tell a cached value from a fresh evaluation.
	int calls = 0;
	// When nonzero, Expression returns this code instead of a value.
	ErrCode answer = 0;
	// Handed out by Timestamp as the current expression stamp.
	uint32_t stamp = 0;
	// Base of the values Expression writes: dimension d gets value + d.
	double value = 0;
	int32_t lastTime = 0;
};
ExprState gExpr;

// Records the requested time, then either fails with gExpr.answer or fills all four slots with
// gExpr.value + d. The streams here have two dimensions, so only the first two slots are read.
ErrCode Expression(TDB_StreamHandle, const T_Time *time, double value[4])
{
	++gExpr.calls;
	gExpr.lastTime = time->value;
	if (gExpr.answer)
		return gExpr.answer;
	for (int d = 0; d < 4; ++d)
		value[d] = gExpr.value + d;
	return 0;
}

ErrCode Timestamp(uint32_t *stamp)
{
	*stamp = gExpr.stamp;
	return 0;
}

class ExpressionTest : public StreamTest {
protected:
	// Resets gExpr so counts start at zero and installs both callbacks. It then gives a
	// two-dimensional keyed stream the four-character expression text, held in a handle with no
	// terminating zero.
	void SetUp() override
	{
		StreamTest::SetUp();
		gExpr = ExprState{};
		TDB_SetExpressionCallback(Expression);
		TDB_SetExpressionTimestampCallback(Timestamp);
		stream.Reset(NewKeyedStream(2, {{0, {0, 0}}, {100, {10, 10}}}));
		Handle text = U_AllocateHandle(0, "expression", 4, 0);
		std::memcpy(*text, "time", 4);
		ASSERT_EQ(TDB_SetStreamExpression(stream, text, nullptr), 0);
	}
	void TearDown() override
	{
		stream.Reset();
		TDB_SetExpressionCallback(nullptr);
		TDB_SetExpressionTimestampCallback(nullptr);
		StreamTest::TearDown();
	}
	// Evaluates at time with the given flags. Slots are pre-filled with -1 so an untouched slot
	// shows, and any nonzero answer fails the expectation.
	std::vector<double> Get(int32_t time, int32_t flags = 0)
	{
		std::vector<double> v(2, -1);
		EXPECT_EQ(TDB_GetValueFPlus(stream, nullptr, time, flags, v.data(), nullptr), 0);
		return v;
	}
	StreamHolder stream;
};

TEST_F(ExpressionTest, ExpressionValueOverridesTheKeys)
{
	gExpr.value = 42;
	// Expression gives 42 + 0 and 42 + 1, replacing the keyed 5s.
	EXPECT_EQ(Get(50), (std::vector<double>{42, 43}));
	EXPECT_EQ(gExpr.lastTime, 50);
}

TEST_F(ExpressionTest, FallsBackToTheKeysWhenSkippedDisabledOrDeclined)
{
	gExpr.value = 42;
	// Three ways back to the keyed values: TDB_EvalNoExpression never calls the callback,
	// TDB_ErrExprDeclined is not reported, and TDB_ExprDisabled also skips the call.
	EXPECT_EQ(Get(50, TDB_EvalNoExpression), (std::vector<double>{5, 5}));
	EXPECT_EQ(gExpr.calls, 0);
	gExpr.answer = TDB_ErrExprDeclined;
	messages.Clear();
	EXPECT_EQ(Get(50), (std::vector<double>{5, 5}));
	ExpectNoReport();
	gExpr.answer = 0;
	ASSERT_EQ(TDB_SetStreamExprFlags(stream, TDB_ExprDisabled, TDB_ExprDisabled), 0);
	const int before = gExpr.calls;
	EXPECT_EQ(Get(50), (std::vector<double>{5, 5}));
	EXPECT_EQ(gExpr.calls, before);
}

// The same time with the same nonzero stamp reuses the cached value. A new time or a new stamp
// calls again, and stamp 0 never reuses, so the calls go 1, 2, 3 and then 5.
TEST_F(ExpressionTest, CachedValueIsReusedWhileItsStampIsCurrent)
{
	gExpr.value = 1;
	gExpr.stamp = 7;
	Get(50);
	Get(50);
	EXPECT_EQ(gExpr.calls, 1);
	Get(60); /* another time */
	EXPECT_EQ(gExpr.calls, 2);
	gExpr.stamp = 8; /* a newer evaluation */
	Get(60);
	EXPECT_EQ(gExpr.calls, 3);
	gExpr.stamp = 0; /* stamp 0: every request evaluates */
	Get(60);
	Get(60);
	EXPECT_EQ(gExpr.calls, 5);
}

TEST_F(ExpressionTest, ChangingTheExpressionInvalidatesTheCache)
{
	gExpr.stamp = 3;
	gExpr.value = 1;
	Get(50);
	// Changing the refcons counts as changing the expression, so the same time and stamp evaluate
	// again and see value 2.
	ASSERT_EQ(TDB_SetStreamExprRefcons(stream, 1, 2), 0);
	gExpr.value = 2;
	EXPECT_EQ(Get(50)[0], 2);
	EXPECT_EQ(gExpr.calls, 2);
}

TEST_F(ExpressionTest, FailingExpressionIsAnswered)
{
	gExpr.answer = VT_ErrOutOfMemory;
	std::vector<double> v(2, -1);
	EXPECT_EQ(TDB_GetValueF(stream, nullptr, 50, v.data(), nullptr), VT_ErrOutOfMemory);
	// A failing expression zeroes the output instead of leaving -1.
	EXPECT_EQ(v, (std::vector<double>{0, 0}));
}

/* ---- many values ---------------------------------------------------------------------------------- */

TEST_F(ValueTest, ValuesAtStepsFillABufferOrAHandle)
{
	StreamHolder s(NewKeyedStream(1, {{0, {0}}, {100, {10}}}));
	// Start 0 on kScale with a step of 1/4 s: five samples at 0, 0.25, 0.5, 0.75 and 1 s give 0,
	// 2.5, 5, 7.5 and 10.
	const T_Time start{0, kScale}, step{1, 4};
	double buffer[5] = {};
	EXPECT_EQ(TDB_GetValuesF(s, &start, &step, 5, buffer, nullptr), 0);
	EXPECT_THAT(buffer, ::testing::ElementsAre(0, 2.5, 5, 7.5, 10));
	Handle h = nullptr;
	// With a null buffer and a handle pointer, the call allocates a handle of exactly count
	// doubles, which the caller frees.
	EXPECT_EQ(TDB_GetValuesF(s, &start, &step, 5, nullptr, &h), 0);
	ASSERT_NE(h, nullptr);
	EXPECT_EQ(GetHandleSize(h), (Size)(5 * sizeof(double)));
	EXPECT_EQ(std::memcmp(*h, buffer, sizeof buffer), 0);
	U_FreeHandle(h);
}

TEST_F(ValueTest, ValuesRefuseBadArgumentsAndFreeTheirHandleOnFailure)
{
	StreamHolder s(NewStream(1));
	const T_Time start{0, kScale}, step{1, kScale};
	double buffer[2];
	messages.Clear();
	// Passing neither a buffer nor a handle, or a negative count, is a bad parameter. A keyless
	// stream with a handle answers TDB_ErrNoKeys and sets the non-null sentinel handle back to
	// null.
	EXPECT_EQ(TDB_GetValuesF(s, &start, &step, 2, nullptr, nullptr), VT_ErrBadParam);
	EXPECT_EQ(TDB_GetValuesF(s, &start, &step, -1, buffer, nullptr), VT_ErrBadParam);
	messages.Clear();
	Handle h = reinterpret_cast<Handle>(1);
	EXPECT_EQ(TDB_GetValuesF(s, &start, &step, 2, nullptr, &h), TDB_ErrNoKeys);
	EXPECT_EQ(h, nullptr);
	messages.Clear();
}

TEST_F(ValueTest, AddTimeStaysExactInTheFirstScale)
{
	// a + b cases: 10/100 + 1/4 = 35/100 stays on scale 100, and 1/3 + 1/2 = 5/6 needs another
	// scale. INT32_MAX + 1 overflows and leaves TDB_NO_TIME.
	const struct {
		T_Time a, b;
		ErrCode err;
		T_Time sum;
		bool inFirstScale;
	} cases[] = {
		{{10, 100}, {1, 4}, 0, {35, 100}, true},
		{{-5, 30}, {5, 30}, 0, {0, 30}, true},
		{{1, 3}, {1, 2}, 0, {5, 6}, false},
		{{INT32_MAX, 1}, {1, 1}, TDB_ErrTimeOverflow, {TDB_NO_TIME, 0}, false},
	};
	for (const auto &c : cases) {
		T_Time out{};
		EXPECT_EQ(TDB_AddTime(&c.a, &c.b, &out), c.err);
		int32_t order = 1;
		if (c.err == 0) {
			// Sums are compared as times, not field by field, since 5/6 may come back on any equal
			// scale.
			T_CompareTime(&out, &c.sum, &order);
			EXPECT_EQ(order, 0) << out.value << "/" << out.scale;
			if (c.inFirstScale) {
				EXPECT_EQ(out.scale, c.a.scale);
			}
		} else {
			EXPECT_EQ(out.value, TDB_NO_TIME);
		}
	}
	messages.Clear();
}

/* ---- custom values --------------------------------------------------------------------------------- */

int gReleased = 0;
// Counts each release of a custom value, so the test sees exactly when one happens.
ErrCode Release(TDB_StreamHandle, void *)
{
	++gReleased;
	return 0;
}

TEST_F(ValueTest, CustomKeyValuesAreNotReleasedThroughTheCache)
{
	TDB_ValueDesc desc{};
	// A custom value type of 8 bytes, with Release as the release function.
	desc.customSize = 8;
	StreamHolder s(NewStream(1, false, false, &desc));
	ASSERT_EQ(TDB_SetCustomFuncs(s, nullptr, Release), 0);
	const int64_t a = 5;
	ASSERT_EQ(TDB_InsertKey(s, nullptr, 0, 0, &a, L, L), 0);
	gReleased = 0;
	int64_t v = 0;
	// Neither the read at the key, the read at 50 (which the test expects to return the key's
	// value) nor the key change may release anything. Only TDB_DisposeValue on the caller's copy
	// releases, once.
	EXPECT_EQ(TDB_GetValue(s, nullptr, 0, &v, nullptr), 0);
	EXPECT_EQ(TDB_GetValue(s, nullptr, 50, &v, nullptr), 0);
	EXPECT_EQ(v, 5);
	const int64_t b = 6;
	ASSERT_EQ(TDB_SetKey(s, 0, &b, L, L), 0);
	EXPECT_EQ(gReleased, 0);
	EXPECT_EQ(TDB_DisposeValue(s, &v), 0);
	EXPECT_EQ(gReleased, 1);
}

} // namespace
