/*
 * Tests of VAL's value records: making, disposing, copying, comparing and printing them, with
 * ValTest starting VAL before each test and stopping it after. A journal type registered in SetUp
 * numbers each record its create function makes, marks copies by adding 100 and records every
 * disposal, so a test can see which records VAL undoes after an injected failure, and in what
 * order. Handle records show whether bytes are shared, through HandleBytes and the allocated byte
 * count. Refused calls are checked to make one report at VAL's site for the call. IsNull compares
 * a whole record with VALp_G_null_value, the state expected after disposal or failure.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "VAL_TestSupport.h"

using ::testing::ElementsAre;
using val_test::HandleBytes;
using val_test::MakeHandle;
using val_test::MakeNumeric;

namespace {

/* A type whose records are numbered as they are created and which remembers what happens to
 * them; creation fails for the record numbered failAt, copying for the source numbered failCopyOf. */
struct Journal {
	// Counts every call of JournalCreate, the failing one included, so failAt = 3 leaves it at 3.
	int32_t created = 0;
	// Numbers start at 1, so -1 matches no record and by default no create fails.
	int32_t failAt = -1;
	int32_t failCopyOf = -1;
	std::vector<int32_t> disposed;
};
// Global because the callbacks are plain functions with no state of their own; SetUp resets it for
// each test.
Journal gJournal;

// The number is taken before the failure check, so a failed create still uses up its number.
ErrCode JournalCreate(const char *name, void *argument, VAL_Value *value)
{
	EXPECT_STREQ(name, "test journal");
	EXPECT_EQ(argument, &gJournal);
	const int32_t number = ++gJournal.created;
	if (number == gJournal.failAt)
		return VT_ErrOutOfMemory;
	// The record's first word is its number, which is how dispose and copy tell records apart.
	value->data.word[0] = number;
	return VT_ErrNone;
}

ErrCode JournalDispose(VAL_Value *value)
{
	gJournal.disposed.push_back(value->data.word[0]);
	return VT_ErrNone;
}

ErrCode JournalCopy(const VAL_Value *source, VAL_Value *destination)
{
	if (source->data.word[0] == gJournal.failCopyOf)
		return VT_ErrOutOfMemory;
	// A copy of record 2 holds 102, so disposals of copies can be told from those of sources.
	destination->data.word[0] = source->data.word[0] + 100;
	return VT_ErrNone;
}

class ValValues : public val_test::ValTest {
protected:
	void SetUp() override
	{
		val_test::ValTest::SetUp();
		// Reset before the type is registered, so no count carries over from an earlier test.
		gJournal = Journal{};
		journalType_.name = "test journal";
		journalType_.create = JournalCreate;
		journalType_.dispose = JournalDispose;
		journalType_.copy = JournalCopy;
		// BadArgumentsAreRefused uses journalId + 1 as an id outside the registry.
		ASSERT_EQ(VAL_RegisterType(&journalType_, &journalId), VT_ErrNone);
	}

	// memcmp compares every byte of the record, padding included.
	static bool IsNull(const VAL_Value &value)
	{
		return std::memcmp(&value, &VALp_G_null_value, sizeof value) == 0;
	}

	int32_t journalId = 0;

private:
	// Kept in the fixture rather than in SetUp, so its address stays valid for the whole test.
	VAL_TypeDescriptor journalType_{};
};

TEST_F(ValValues, NewRecordsCarryTheTypeAndTheNullDataWords)
{
	VAL_Value values[3];
	// Fills with 0xA5 so that any data word VAL_NewValues leaves unwritten would not read 0.
	std::memset(values, 0xA5, sizeof values);
	ASSERT_EQ(VAL_NewValues(VAL_TypeFpLong, nullptr, 3, values), VT_ErrNone);
	const VAL_TypeDescriptor *type = nullptr;
	ASSERT_EQ(VAL_GetTypeDescriptor(VAL_TypeFpLong, &type), VT_ErrNone);
	for (const VAL_Value &value : values) {
		EXPECT_EQ(value.typeId, VAL_TypeFpLong);
		EXPECT_EQ(value.type, type);
		EXPECT_EQ(value.data.word[0], 0);
		EXPECT_EQ(value.data.word[1], 0);
	}
	EXPECT_EQ(VAL_DisposeValues(3, values), VT_ErrNone);
	for (const VAL_Value &value : values)
		EXPECT_TRUE(IsNull(value));
}

TEST_F(ValValues, AFailedCreateDisposesOfTheEarlierValuesInReverse)
{
	// Record 3 fails: records 1 and 2 are disposed as 2 then 1, and all five slots end null, the
	// unreached 4 and 5 included.
	gJournal.failAt = 3;
	VAL_Value values[5];
	EXPECT_EQ(VAL_NewValues(journalId, &gJournal, 5, values), VT_ErrOutOfMemory);
	EXPECT_EQ(gJournal.created, 3);
	EXPECT_THAT(gJournal.disposed, ElementsAre(2, 1));
	for (const VAL_Value &value : values)
		EXPECT_TRUE(IsNull(value));
}

TEST_F(ValValues, AFailedCreateOfHandlesLeaksNothing)
{
	/* The third allocation fails: the two handles made before must be freed. */
	static int32_t allocations = 0;
	// The static outlives each run, so it is zeroed here; the lambda captures nothing so it can
	// pass as a plain function pointer.
	allocations = 0;
	const uint64_t before = AllocatedBytes();
	// The filter answers true only on its third call, which the test's own comment treats as the
	// failing allocation.
	U_SetRandErrFilter([](int32_t, int32_t, void *) -> int32_t { return ++allocations == 3; }, nullptr);
	VAL_Value values[4];
	uint32_t size = 16;
	EXPECT_EQ(VAL_NewValues(VAL_TypeHandle, &size, 4, values), VT_ErrOutOfMemory);
	// Cleared before the checks, so later allocations are not failed.
	U_SetRandErrFilter(nullptr, nullptr);
	EXPECT_EQ(allocations, 3);
	EXPECT_EQ(AllocatedBytes(), before);
	for (const VAL_Value &value : values)
		EXPECT_TRUE(IsNull(value));
	// The allocation failure leaves a report, and the test reads only the last one.
	ASSERT_FALSE(messages.logged.empty());
	EXPECT_THAT(messages.logged.back().text, ::testing::HasSubstr("allocated VAL"));
}

TEST_F(ValValues, BadArgumentsAreRefused)
{
	VAL_Value value = MakeNumeric(VAL_TypeLong, 7);
	// A count of -1 is refused with a report at site 5, and the record passed in keeps its 7.
	EXPECT_EQ(VAL_NewValues(VAL_TypeLong, nullptr, -1, &value), VT_ErrBadParam);
	ExpectOneReport(5, "negative count of values");
	EXPECT_EQ(value.data.word[0], 7);
	EXPECT_EQ(VAL_NewValues(VAL_TypeLong, nullptr, 1, nullptr), VT_ErrBadParam);
	ExpectOneReport(5, "null value, type or output");
	EXPECT_EQ(VAL_NewValue(journalId + 1, nullptr, &value), VT_ErrBadParam);
	ExpectOneReport(5, "type id outside the registry");
	EXPECT_TRUE(IsNull(value));
	// A count of 0 needs no array and is accepted without a report.
	EXPECT_EQ(VAL_NewValues(VAL_TypeLong, nullptr, 0, nullptr), VT_ErrNone);
	EXPECT_EQ(VAL_DisposeValues(0, nullptr), VT_ErrNone);
	EXPECT_EQ(VAL_DisposeValue(nullptr), VT_ErrBadParam);
	ExpectOneReport(6, "null value, type or output");
	uint32_t size = 1;
	// size is preset to 1 so the check below shows the failing call sets it to 0.
	EXPECT_EQ(VAL_GetDeepDataSize(nullptr, &size), VT_ErrBadParam);
	EXPECT_EQ(size, 0u);
	ExpectOneReport(8, "null value, type or output");
}

TEST_F(ValValues, CopiesOfHandlesOwnTheirOwnBytes)
{
	// The empty handle checks that a copy of zero bytes still gets a handle of its own.
	VAL_Value source[2] = {MakeHandle("first"), MakeHandle("")};
	VAL_Value copies[2];
	ASSERT_EQ(VAL_CopyValues(source, 2, copies), VT_ErrNone);
	EXPECT_NE(copies[0].data.handle, source[0].data.handle);
	EXPECT_NE(copies[1].data.handle, source[1].data.handle);
	EXPECT_EQ(HandleBytes(copies[0]), "first");
	EXPECT_EQ(HandleBytes(copies[1]), "");
	uint32_t size = 0;
	EXPECT_EQ(VAL_GetDeepDataSize(&copies[0], &size), VT_ErrNone);
	EXPECT_EQ(size, 5u);

	(*source[0].data.handle)[0] = 'F';
	EXPECT_EQ(HandleBytes(copies[0]), "first");
	EXPECT_EQ(VAL_DisposeValues(2, source), VT_ErrNone);
	EXPECT_EQ(HandleBytes(copies[0]), "first");
	EXPECT_EQ(VAL_DisposeValues(2, copies), VT_ErrNone);
}

TEST_F(ValValues, CopyingARecordOntoItselfKeepsItAsItIs)
{
	VAL_Value value = MakeHandle("self");
	const Handle before = value.data.handle;
	// A record copied onto itself keeps the same handle and its bytes.
	EXPECT_EQ(VAL_CopyValue(&value, &value), VT_ErrNone);
	EXPECT_EQ(value.data.handle, before);
	EXPECT_EQ(HandleBytes(value), "self");
	EXPECT_EQ(VAL_DisposeValue(&value), VT_ErrNone);

	VAL_Value pair[3] = {MakeHandle("a"), MakeHandle("b"), MakeHandle("c")};
	// Copying two records from pair into pair + 1 overlaps them, so the call is refused with a
	// report at site 7 and "b" is not overwritten.
	EXPECT_EQ(VAL_CopyValues(pair, 2, pair + 1), VT_ErrBadParam);
	ExpectOneReport(7, "overlapping value arrays");
	EXPECT_EQ(HandleBytes(pair[1]), "b");
	EXPECT_EQ(VAL_DisposeValues(3, pair), VT_ErrNone);
}

TEST_F(ValValues, AFailedCopyDisposesOfTheCopiesMadeAndSharesNothing)
{
	VAL_Value source[4];
	// Sources are numbered 1 to 4, and failCopyOf = 3 makes the third copy fail.
	ASSERT_EQ(VAL_NewValues(journalId, &gJournal, 4, source), VT_ErrNone);
	gJournal.failCopyOf = 3;
	VAL_Value copies[4];
	EXPECT_EQ(VAL_CopyValues(source, 4, copies), VT_ErrOutOfMemory);
	// Only copies 101 and 102 were made, and they are disposed in reverse order; the sources are
	// untouched.
	EXPECT_THAT(gJournal.disposed, ElementsAre(102, 101));
	for (const VAL_Value &value : copies)
		EXPECT_TRUE(IsNull(value));
	gJournal.disposed.clear();
	EXPECT_EQ(VAL_DisposeValues(4, source), VT_ErrNone);
	// An ordinary disposal goes forward, 1 to 4.
	EXPECT_THAT(gJournal.disposed, ElementsAre(1, 2, 3, 4));
}

TEST_F(ValValues, ComparisonOrdersOnlyWhatItCan)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		const char *what;
		int32_t typeA;
		double a;
		int32_t typeB;
		double b;
		int32_t order;
	};
	// Longs give only 0 or VAL_UNORDERED, even when one is smaller; FpLongs give -1, 0 or 1, treat
	// 0.0 and -0.0 as equal, and give VAL_UNORDERED whenever a NaN is involved.
	const Case kCases[] = {
		{"equal longs", VAL_TypeLong, 42, VAL_TypeLong, 42, 0},
		{"different longs", VAL_TypeLong, 42, VAL_TypeLong, 43, VAL_UNORDERED},
		{"smaller long is still unordered", VAL_TypeLong, -5, VAL_TypeLong, 5, VAL_UNORDERED},
		{"different types", VAL_TypeLong, 42, VAL_TypeULong, 42, VAL_UNORDERED},
		{"equal FpShorts", VAL_TypeFpShort, 0.5, VAL_TypeFpShort, 0.5, 0},
		{"FpLong less", VAL_TypeFpLong, 1.5, VAL_TypeFpLong, 2.5, -1},
		{"FpLong greater", VAL_TypeFpLong, 2.5, VAL_TypeFpLong, -2.5, 1},
		{"FpLong zeros", VAL_TypeFpLong, 0.0, VAL_TypeFpLong, -0.0, 0},
		{"FpLong NaN", VAL_TypeFpLong, nan, VAL_TypeFpLong, 1.0, VAL_UNORDERED},
		{"FpLong NaNs", VAL_TypeFpLong, nan, VAL_TypeFpLong, nan, VAL_UNORDERED},
	};
	for (const Case &c : kCases) {
		const VAL_Value a = MakeNumeric(c.typeA, c.a);
		const VAL_Value b = MakeNumeric(c.typeB, c.b);
		// Preset so that a call which never writes order would fail the check.
		int32_t order = 12345;
		EXPECT_EQ(VAL_CompareValues(&a, &b, &order), VT_ErrNone) << c.what;
		EXPECT_EQ(order, c.order) << c.what;
	}
	const VAL_Value self = MakeNumeric(VAL_TypeFpLong, nan);
	int32_t order = 12345;
	// The same record on both sides gives 0, even though two separate NaNs gave VAL_UNORDERED
	// above.
	EXPECT_EQ(VAL_CompareValues(&self, &self, &order), VT_ErrNone);
	EXPECT_EQ(order, 0);
	// A null second value is refused, order is set to VAL_UNORDERED, and a report is made at site
	// 12.
	EXPECT_EQ(VAL_CompareValues(&self, nullptr, &order), VT_ErrBadParam);
	EXPECT_EQ(order, VAL_UNORDERED);
	ExpectOneReport(12, "null value, type or output");
}

TEST_F(ValValues, PrintingGivesDecimalsAndShortestFloats)
{
	const double inf = std::numeric_limits<double>::infinity();
	struct Case {
		int32_t type;
		double number;
		const char *text;
	};
	// FpShort 0.1 prints as "0.1" at float precision, 16777216 (2^24) prints whole, and large or
	// small FpLongs use a two-digit exponent, as in 1e+20 and -2.5e-08.
	const Case kCases[] = {
		{VAL_TypeShort, -32768, "-32768"},
		{VAL_TypeUShort, 65535, "65535"},
		{VAL_TypeLong, -2147483648.0, "-2147483648"},
		{VAL_TypeULong, 4294967295.0, "4294967295"},
		{VAL_TypeFpShort, 0.1, "0.1"},
		{VAL_TypeFpShort, 16777216, "16777216"},
		{VAL_TypeFpLong, 0.1, "0.1"},
		{VAL_TypeFpLong, 1e20, "1e+20"},
		{VAL_TypeFpLong, -2.5e-8, "-2.5e-08"},
		{VAL_TypeFpLong, -inf, "-inf"},
		{VAL_TypeFpLong, 100, "100"},
		/* Types without a print function print as nothing. */
		{VAL_TypeBit, 1, ""},
		{VAL_TypeChar, 65, ""},
		{VAL_TypeFixed, 1.5, ""},
	};
	for (const Case &c : kCases) {
		const VAL_Value value = MakeNumeric(c.type, c.number);
		char text[VAL_PRINT_TEXT_SIZE];
		int32_t length = -1;
		EXPECT_EQ(VAL_PrintValue(&value, sizeof text, text, &length), VT_ErrNone) << c.text;
		EXPECT_STREQ(text, c.text);
		// length counts the characters written, not the terminator.
		EXPECT_EQ(length, (int32_t)std::strlen(c.text));
	}
	ExpectNoReport();
}

TEST_F(ValValues, PrintingIsCutToTheText)
{
	const VAL_Value value = MakeNumeric(VAL_TypeLong, -123456);
	// Five bytes hold four characters and a terminator, so "-123456" is cut to "-123" and length
	// is 4.
	char text[5] = "xxxx";
	int32_t length = -1;
	EXPECT_EQ(VAL_PrintValue(&value, sizeof text, text, &length), VT_ErrNone);
	EXPECT_STREQ(text, "-123");
	EXPECT_EQ(length, 4);
	// A size of 0 is refused with a report at site 13, and length is set to 0.
	EXPECT_EQ(VAL_PrintValue(&value, 0, text, &length), VT_ErrBadParam);
	ExpectOneReport(13, "text size below 1");
	EXPECT_EQ(length, 0);
}

} // namespace
