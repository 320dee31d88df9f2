/*
 * Tests VAL_CoerceValues, which converts an array of values to one target type and writes the
 * results into a separate array. Numeric conversions round halves away from zero and saturate at
 * the target's range, and the fixed types hold a 16.16 fraction in a 32-bit word. When the source
 * type does not convert, the target type's convert slot is asked. If neither converts, the call
 * fails and reports the source type id and the target type name, and the shown cases then leave
 * every output slot equal to VALp_G_null_value. Reports are checked through the ValTest fixture
 * after each call.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "VAL_TestSupport.h"

using val_test::MakeHandle;
using val_test::MakeNumeric;

namespace {

class ValCoerce : public val_test::ValTest {};

/* What the target value holds, as a number. */
double NumberOf(const VAL_Value &value)
{
	switch (value.typeId) {
	case VAL_TypeFpShort: return value.data.fpShort;
	case VAL_TypeFpLong: return value.data.fpLong;
	case VAL_TypeULong: return value.data.uword[0];
	case VAL_TypeFixed: return value.data.word[0] / 65536.0;
	case VAL_TypeUFixed: return value.data.uword[0] / 65536.0;
	default: return value.data.word[0];
	}
}

TEST_F(ValCoerce, NumericTypesConvertWithRoundingAndSaturation)
{
	const double inf = std::numeric_limits<double>::infinity();
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		int32_t from;
		double number;
		int32_t to;
		double expected;
	};
	// Halves round away from zero (1.5 to 2, -1.5 to -2, 2.5 to 3), while 1.25 goes to 1. Fixed
	// saturates at plus or minus 2147483647/65536, so -40000 stops short of -32768. 1/3 as Fixed
	// is 21845.33/65536, which becomes 21845. A too-large double becomes the largest float rather
	// than infinity, NaN becomes 0, and any non-zero value becomes bit 1.
	const Case kCases[] = {
		{VAL_TypeLong, 300, VAL_TypeChar, 127},
		{VAL_TypeLong, -300, VAL_TypeChar, -128},
		{VAL_TypeLong, -1, VAL_TypeUChar, 0},
		{VAL_TypeLong, 70000, VAL_TypeShort, 32767},
		{VAL_TypeLong, -1, VAL_TypeULong, 0},
		{VAL_TypeULong, 4294967295.0, VAL_TypeLong, 2147483647},
		{VAL_TypeULong, 4294967295.0, VAL_TypeFpLong, 4294967295.0},
		{VAL_TypeLong, 3, VAL_TypeFixed, 3},
		{VAL_TypeLong, 40000, VAL_TypeFixed, 2147483647 / 65536.0},
		{VAL_TypeLong, -40000, VAL_TypeFixed, -2147483647 / 65536.0},
		{VAL_TypeLong, -1, VAL_TypeUFixed, 0},
		{VAL_TypeFixed, 1.5, VAL_TypeLong, 2},
		{VAL_TypeFixed, -1.5, VAL_TypeLong, -2},
		{VAL_TypeFixed, 1.25, VAL_TypeLong, 1},
		{VAL_TypeFixed, 0.25, VAL_TypeFpShort, 0.25},
		{VAL_TypeFpLong, 2.5, VAL_TypeShort, 3},
		{VAL_TypeFpLong, 1e10, VAL_TypeLong, 2147483647},
		{VAL_TypeFpLong, -inf, VAL_TypeLong, -2147483648.0},
		{VAL_TypeFpLong, nan, VAL_TypeLong, 0},
		{VAL_TypeFpLong, 1.0 / 3, VAL_TypeFixed, 21845 / 65536.0},
		{VAL_TypeFpLong, 1e300, VAL_TypeFpShort, 3.4028234663852886e38},
		{VAL_TypeFpLong, -inf, VAL_TypeFpShort, -inf},
		{VAL_TypeFpShort, 0.1f, VAL_TypeFpLong, (double)0.1f},
		{VAL_TypeFpLong, 0.5, VAL_TypeBit, 1},
		{VAL_TypeLong, -7, VAL_TypeBit, 1},
		{VAL_TypeFpLong, 0.0, VAL_TypeBit, 0},
		{VAL_TypeFpLong, nan, VAL_TypeBit, 0},
		{VAL_TypeBit, 1, VAL_TypeUShort, 1},
		{VAL_TypeChar, -5, VAL_TypeLong, -5},
		{VAL_TypeUShort, 65535, VAL_TypeShort, 32767},
		{VAL_TypeLong, 17, VAL_TypeLong, 17},
	};
	for (const Case &c : kCases) {
		const VAL_Value source = MakeNumeric(c.from, c.number);
		// The target starts zeroed; the call must set its typeId to the requested type.
		VAL_Value target{};
		ASSERT_EQ(VAL_CoerceValues(&source, c.to, 1, &target), VT_ErrNone) << c.from << " -> " << c.to;
		EXPECT_EQ(target.typeId, c.to);
		EXPECT_EQ(NumberOf(target), c.expected) << c.from << " " << c.number << " -> " << c.to;
	}
	ExpectNoReport();
}

TEST_F(ValCoerce, APointerBecomesAPointerOrABit)
{
	int anything = 0;
	VAL_Value pointers[2];
	// Both new pointers come back null. Only the first is then pointed at a variable, so the bit
	// conversion shows a null pointer becoming 0 and a set one becoming 1.
	ASSERT_EQ(VAL_NewValues(VAL_TypePtr, nullptr, 2, pointers), VT_ErrNone);
	pointers[0].data.ptr = &anything;
	VAL_Value out[2];
	ASSERT_EQ(VAL_CoerceValues(pointers, VAL_TypePtr, 2, out), VT_ErrNone);
	EXPECT_EQ(out[0].data.ptr, &anything);
	EXPECT_EQ(out[1].data.ptr, nullptr);
	ASSERT_EQ(VAL_CoerceValues(pointers, VAL_TypeBit, 2, out), VT_ErrNone);
	EXPECT_EQ(out[0].data.word[0], 1);
	EXPECT_EQ(out[1].data.word[0], 0);

	// A pointer cannot become a long; the report gives the pointer type by its id, 13, and the
	// target by name.
	EXPECT_EQ(VAL_CoerceValues(pointers, VAL_TypeLong, 1, out), VAL_ErrCannotConvert);
	ExpectOneReport(11, "unable to convert from type 13 to type NRVL long.");
}

TEST_F(ValCoerce, WhenNeitherTypeConvertsTheMadeValuesAreDisposedOf)
{
	/* The targets are made before the conversion is found impossible: all of them must go. */
	static int32_t alive = 0;
	static VAL_TypeDescriptor counted{};
	counted.name = "test counted";
	counted.create = [](const char *, void *, VAL_Value *) -> ErrCode {
		++alive;
		return VT_ErrNone;
	};
	counted.dispose = [](VAL_Value *) -> ErrCode {
		--alive;
		return VT_ErrNone;
	};
	int32_t id = 0;
	ASSERT_EQ(VAL_RegisterType(&counted, &id), VT_ErrNone);
	const VAL_Value numbers[3] = {MakeNumeric(VAL_TypeLong, 1), MakeNumeric(VAL_TypeLong, 2),
	                              MakeNumeric(VAL_TypeLong, 3)};
	VAL_Value out[3];
	// When alive is back at 0, every create was matched by a dispose, and the memcmp loop then
	// shows each slot was reset to the null value.
	EXPECT_EQ(VAL_CoerceValues(numbers, id, 3, out), VAL_ErrCannotConvert);
	ExpectOneReport(11, "unable to convert from type 7 to type test counted.");
	EXPECT_EQ(alive, 0);
	for (const VAL_Value &value : out)
		EXPECT_EQ(std::memcmp(&value, &VALp_G_null_value, sizeof value), 0);

	EXPECT_EQ(VAL_CoerceValues(numbers, VAL_TypeHandle, 1, out), VAL_ErrCannotConvert);
	ExpectOneReport(11, "unable to convert from type 7 to type NRVL Handle.");

	VAL_Value handle = MakeHandle("bytes");
	// Even a Handle-to-Handle coercion is refused, while the Long-to-Long case above succeeds.
	EXPECT_EQ(VAL_CoerceValues(&handle, VAL_TypeHandle, 1, out), VAL_ErrCannotConvert);
	ExpectOneReport(11, "unable to convert from type 14 to type NRVL Handle.");
	// The test made this handle, so the test disposes of it.
	EXPECT_EQ(VAL_DisposeValue(&handle), VT_ErrNone);
}

TEST_F(ValCoerce, TheTargetTypeIsAskedWhenTheSourceDeclines)
{
	/* A client type that knows how to take a built-in long (doubling it, to show it was asked). */
	static VAL_TypeDescriptor doubled{};
	doubled.name = "test doubled";
	// converted tells whether this slot handled the source. Only a long is taken, and returning
	// VT_ErrNone with converted at 0 declines without failing.
	doubled.convert = [](const VAL_Value *source, VAL_Value *destination, int32_t *converted) -> ErrCode {
		*converted = source->typeId == VAL_TypeLong;
		if (*converted)
			destination->data.word[0] = 2 * source->data.word[0];
		return VT_ErrNone;
	};
	int32_t id = 0;
	ASSERT_EQ(VAL_RegisterType(&doubled, &id), VT_ErrNone);
	const VAL_Value source[2] = {MakeNumeric(VAL_TypeLong, 21), MakeNumeric(VAL_TypeShort, 21)};
	VAL_Value out[2];
	// 21 comes back as 42, which shows the client type's convert slot did the work; the output
	// carries the client type id.
	ASSERT_EQ(VAL_CoerceValues(source, id, 1, out), VT_ErrNone);
	EXPECT_EQ(out[0].typeId, id);
	EXPECT_EQ(out[0].data.word[0], 42);

	// With two values, the short in the second slot is declined, so the whole call fails and the
	// report names type 5, the short.
	EXPECT_EQ(VAL_CoerceValues(source, id, 2, out), VAL_ErrCannotConvert);
	ExpectOneReport(11, "unable to convert from type 5 to type test doubled.");
}

TEST_F(ValCoerce, BadArgumentsAreRefused)
{
	VAL_Value values[2] = {MakeNumeric(VAL_TypeLong, 1), MakeNumeric(VAL_TypeLong, 2)};
	// The output, values+1, overlaps the second input. The call is refused before it writes
	// anything, so values[1] still holds 2.
	EXPECT_EQ(VAL_CoerceValues(values, VAL_TypeShort, 2, values + 1), VT_ErrBadParam);
	ExpectOneReport(11, "overlapping value arrays");
	EXPECT_EQ(values[1].data.word[0], 2);
	VAL_Value out{};
	EXPECT_EQ(VAL_CoerceValues(values, 999, 1, &out), VT_ErrBadParam);
	ExpectOneReport(11, "type id outside the registry");
	EXPECT_EQ(VAL_CoerceValues(values, VAL_TypeShort, -1, &out), VT_ErrBadParam);
	ExpectOneReport(11, "negative count of values");
	// A count of 0 with null arrays is accepted and reports nothing.
	EXPECT_EQ(VAL_CoerceValues(nullptr, VAL_TypeShort, 0, nullptr), VT_ErrNone);
	ExpectNoReport();
}

} // namespace
