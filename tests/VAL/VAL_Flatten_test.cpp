/*
 * Tests the flat form of value arrays. VAL_GetFlatSize sizes the data, VAL_FlattenValues writes a
 * fixed-size header plus the data, and VAL_UnflattenValues or VAL_ReadFlatHeader read them back.
 * The header holds a big-endian count, a big-endian data size and the type name. The data holds
 * each value big-endian at its type's width, or a length-prefixed run of bytes for each handle. On
 * reading, the type is found by name, so its id may differ between save and load; in the shown
 * cases, refused input leaves every output slot at VALp_G_null_value and frees handles already
 * made.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "VAL_TestSupport.h"

using val_test::HandleBytes;
using val_test::MakeHandle;
using val_test::MakeNumeric;

namespace {

using Bytes = std::vector<uint8_t>;

class ValFlatten : public val_test::ValTest {
protected:
	/* Flattens values into header + data; expects success. */
	Bytes Flatten(const std::vector<VAL_Value> &values)
	{
		uint32_t size = 0;
		EXPECT_EQ(VAL_GetFlatSize((int32_t)values.size(), values.data(), &size), VT_ErrNone);
		// One byte beyond the reported size is allocated and preset to 0xEE as a guard.
		Bytes data(size + 1, 0xEE);
		VAL_FlatHeader header;
		EXPECT_EQ(VAL_FlattenValues((int32_t)values.size(), values.data(), size, &header, data.data()),
		          VT_ErrNone);
		EXPECT_EQ(data[size], 0xEE) << "wrote past the flat size";
		// The raw bytes of the header struct come first, so the result can be compared with a
		// layout built by Header.
		Bytes flat(reinterpret_cast<uint8_t *>(&header), reinterpret_cast<uint8_t *>(&header) + sizeof header);
		flat.insert(flat.end(), data.begin(), data.begin() + size);
		return flat;
	}

	// headerSize defaults to the real header size; a test can pass a smaller one to present a
	// short header.
	ErrCode Unflatten(const Bytes &flat, std::vector<VAL_Value> &values, uint32_t headerSize = VAL_FLAT_HEADER_SIZE)
	{
		int32_t count = -1;
		// Everything past the header is the data; when nothing follows the header, the data
		// pointer is null and its size is 0.
		const uint32_t dataSize = flat.size() > VAL_FLAT_HEADER_SIZE ? (uint32_t)flat.size() - VAL_FLAT_HEADER_SIZE : 0;
		const uint8_t *data = flat.size() > VAL_FLAT_HEADER_SIZE ? flat.data() + VAL_FLAT_HEADER_SIZE : nullptr;
		const ErrCode err = VAL_UnflattenValues(flat.data(), headerSize, data, dataSize,
		                                        (int32_t)values.size(), values.data(), &count);
		// The count read back must equal the number of slots on success and 0 on failure, so
		// callers size the vector to exactly the count they expect.
		EXPECT_EQ(count, err == VT_ErrNone ? (int32_t)values.size() : 0);
		return err;
	}

	static Bytes Header(uint32_t count, uint32_t dataSize, const char *name)
	{
		// Bytes 0-3 hold count and bytes 4-7 hold dataSize, most significant byte first, so a
		// count of 2 gives 00 00 00 02. The name is copied from byte 8 without its terminator and
		// cut at VAL_TYPE_NAME_SIZE. The bytes after it stay zero, which ends a shorter name.
		Bytes flat(VAL_FLAT_HEADER_SIZE, 0);
		for (int i = 0; i < 4; ++i) {
			flat[i] = (uint8_t)(count >> (24 - 8 * i));
			flat[4 + i] = (uint8_t)(dataSize >> (24 - 8 * i));
		}
		std::memcpy(flat.data() + 8, name, std::min<size_t>(std::strlen(name), VAL_TYPE_NAME_SIZE));
		return flat;
	}
};

TEST_F(ValFlatten, EveryBuiltinNumericTypeRoundTripsItsExtremes)
{
	const double inf = std::numeric_limits<double>::infinity();
	struct Case {
		int32_t type;
		std::vector<double> numbers;
		int32_t width;
	};
	// Bit and char take 1 byte, short and u_short 2, long, fixed and FpShort 4, and FpLong 8. The
	// extremes include -0.0, the smallest denormals and the infinities.
	const Case kCases[] = {
		{VAL_TypeBit, {0, 1}, 1},
		{VAL_TypeChar, {-128, 127, -1}, 1},
		{VAL_TypeUChar, {0, 255}, 1},
		{VAL_TypeShort, {-32768, 32767}, 2},
		{VAL_TypeUShort, {0, 65535}, 2},
		{VAL_TypeLong, {-2147483648.0, 2147483647.0}, 4},
		{VAL_TypeULong, {0, 4294967295.0}, 4},
		{VAL_TypeFixed, {-32767.5, 1.0 / 65536, 32767.75}, 4},
		{VAL_TypeUFixed, {0, 65535.5}, 4},
		{VAL_TypeFpShort, {-0.0, 3.4028234663852886e38, 1e-45, -inf}, 4},
		{VAL_TypeFpLong, {0.1, -1e308, 5e-324, inf}, 8},
	};
	for (const Case &c : kCases) {
		std::vector<VAL_Value> values;
		for (double number : c.numbers)
			values.push_back(MakeNumeric(c.type, number));
		const Bytes flat = Flatten(values);
		// The flat size is the header plus count times width, with nothing between values.
		ASSERT_EQ(flat.size(), VAL_FLAT_HEADER_SIZE + c.numbers.size() * (size_t)c.width) << c.type;

		std::vector<VAL_Value> back(values.size());
		ASSERT_EQ(Unflatten(flat, back), VT_ErrNone) << c.type;
		for (size_t i = 0; i < values.size(); ++i) {
			EXPECT_EQ(back[i].typeId, c.type);
			EXPECT_EQ(back[i].type, values[i].type);
			// Comparing the data bytes checks the exact bit pattern of each float, including the
			// sign of -0.0, which a numeric compare would miss.
			EXPECT_EQ(std::memcmp(&back[i].data, &values[i].data, sizeof back[i].data), 0)
				<< c.type << " #" << i;
		}
	}
}

TEST_F(ValFlatten, TheFlatFormIsBigEndianBehindANamingHeader)
{
	// 0x01020304 is written as 01 02 03 04 and -2 as FF FF FF FE; two longs give a data size of 8.
	const Bytes longs = Flatten({MakeNumeric(VAL_TypeLong, 0x01020304), MakeNumeric(VAL_TypeLong, -2)});
	Bytes expected = Header(2, 8, "NRVL long");
	expected.insert(expected.end(), {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE});
	EXPECT_EQ(longs, expected);

	const Bytes doubles = Flatten({MakeNumeric(VAL_TypeFpLong, 1.0)});
	expected = Header(1, 8, "NRVL FpLong");
	// 3F F0 followed by six zero bytes is the IEEE 754 double 1.0 in big-endian order.
	expected.insert(expected.end(), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
	EXPECT_EQ(doubles, expected);

	const Bytes shorts = Flatten({MakeNumeric(VAL_TypeShort, -2), MakeNumeric(VAL_TypeShort, 1)});
	expected = Header(2, 4, "NRVL short");
	expected.insert(expected.end(), {0xFF, 0xFE, 0, 1});
	EXPECT_EQ(shorts, expected);

	/* Any non-zero byte reads back as a set bit. */
	Bytes bits = Header(2, 2, "NRVL bit");
	// Each bit takes one byte in the flat data.
	bits.insert(bits.end(), {0, 0x80});
	std::vector<VAL_Value> back(2);
	ASSERT_EQ(Unflatten(bits, back), VT_ErrNone);
	EXPECT_EQ(back[0].data.word[0], 0);
	EXPECT_EQ(back[1].data.word[0], 1);
}

TEST_F(ValFlatten, ThreeHandlesComeBackAsThreeIndependentHandles)
{
	std::vector<VAL_Value> values = {MakeHandle("alpha"), MakeHandle(""), MakeHandle(std::string("\0z", 2))};
	const Bytes flat = Flatten(values);
	// Each handle is a 4-byte big-endian length followed by its bytes: 4+5 for "alpha", 4+0 for
	// the empty one and 4+2 for "\0z", 19 bytes in all. A zero byte inside a handle is kept.
	Bytes expected = Header(3, 4 + 5 + 4 + 4 + 2, "NRVL Handle");
	expected.insert(expected.end(), {0, 0, 0, 5, 'a', 'l', 'p', 'h', 'a', 0, 0, 0, 0, 0, 0, 0, 2, 0, 'z'});
	EXPECT_EQ(flat, expected);

	std::vector<VAL_Value> back(3);
	ASSERT_EQ(Unflatten(flat, back), VT_ErrNone);
	for (size_t i = 0; i < 3; ++i) {
		// Unflattening makes new handles instead of sharing the originals, so disposing of the
		// originals below leaves back[0] readable.
		EXPECT_NE(back[i].data.handle, values[i].data.handle);
		EXPECT_EQ(HandleBytes(back[i]), HandleBytes(values[i]));
	}
	EXPECT_NE(back[0].data.handle, back[1].data.handle);
	EXPECT_EQ(VAL_DisposeValues(3, values.data()), VT_ErrNone);
	EXPECT_EQ(HandleBytes(back[0]), "alpha");
	EXPECT_EQ(VAL_DisposeValues(3, back.data()), VT_ErrNone);
}

TEST_F(ValFlatten, ValuesThatCannotBeFlattenedAreRefused)
{
	VAL_Value mixed[2] = {MakeNumeric(VAL_TypeShort, 1), MakeNumeric(VAL_TypeBit, 1)};
	VAL_Value pointer{};
	ASSERT_EQ(VAL_NewValue(VAL_TypePtr, nullptr, &pointer), VT_ErrNone);
	uint32_t size = 99;
	// A failed size query sets size to 0 instead of leaving the earlier 99.
	EXPECT_EQ(VAL_GetFlatSize(2, mixed, &size), VT_ErrBadParam);
	EXPECT_EQ(size, 0u);
	ExpectOneReport(9, "values of different types");
	EXPECT_EQ(VAL_GetFlatSize(0, mixed, &size), VT_ErrBadParam);
	ExpectOneReport(9, "count of 0 values");
	EXPECT_EQ(VAL_GetFlatSize(1, &pointer, &size), VAL_ErrCannotSave);
	ExpectOneReport(9, "can not save type \"NRVL ptr\" to a file.");

	VAL_FlatHeader header;
	// The header is filled with 0x55, so the compare below shows that a refused flatten zeroes it.
	std::memset(&header, 0x55, sizeof header);
	uint8_t buffer[2];
	EXPECT_EQ(VAL_FlattenValues(1, &pointer, sizeof buffer, &header, buffer), VAL_ErrCannotSave);
	ExpectOneReport(9, "can not save type \"NRVL ptr\" to a file.");
	const VAL_FlatHeader zero{};
	EXPECT_EQ(std::memcmp(&header, &zero, sizeof header), 0);

	const VAL_Value one = MakeNumeric(VAL_TypeLong, 1);
	// One long needs 4 bytes, so a buffer size of 3 is refused.
	EXPECT_EQ(VAL_FlattenValues(1, &one, 3, &header, buffer), VT_ErrBadParam);
	ExpectOneReport(9, "buffer too small for the flattened values");
	EXPECT_EQ(VAL_FlattenValues(1, &one, 4, nullptr, buffer), VT_ErrBadParam);
	ExpectOneReport(9, "null value, type or output");
}

TEST_F(ValFlatten, DamagedFlatInputIsRefusedWithoutReadingPastIt)
{
	auto withData = [](Bytes flat, std::initializer_list<uint8_t> data) {
		flat.insert(flat.end(), data);
		return flat;
	};
	// Every name byte is 'x', so the name has no terminator within VAL_TYPE_NAME_SIZE.
	Bytes unterminated = Header(1, 4, "");
	std::memset(unterminated.data() + 8, 'x', VAL_TYPE_NAME_SIZE);
	struct Case {
		const char *what;
		Bytes flat;
		uint32_t headerSize;
		size_t capacity;
		ErrCode err;
		int32_t site;
		const char *text;
	};
	// headerSize 43, against the 44 the other cases use, makes the header short. "none!" is the
	// placeholder name and is not readable. A count of 2 is refused against room for 1. Six data
	// bytes cannot hold two 4-byte longs. For handles, a length of 3 with only 2 bytes left
	// overruns, a length of 1 leaves a byte over, and a second handle with 1 byte left lacks its
	// 4-byte length.
	const Case kCases[] = {
		{"truncated header", withData(Header(1, 4, "NRVL long"), {0, 0, 0, 1}), 43, 1, VT_ErrBadParam, 10,
		 "flattened values header truncated"},
		{"count 0", Header(0, 0, "NRVL long"), 44, 1, VT_ErrBadParam, 10, "count of 0 values"},
		{"name without terminator", withData(unterminated, {0, 0, 0, 1}), 44, 1, VT_ErrBadParam, 10,
		 "flattened type name without terminator"},
		{"unknown type", withData(Header(1, 4, "NRVL quad"), {0, 0, 0, 1}), 44, 1, VAL_ErrUnknownType, 10,
		 "unable to recognize type \"NRVL quad\"."},
		{"placeholder", withData(Header(1, 4, "none!"), {0, 0, 0, 1}), 44, 1, VAL_ErrUnknownType, 10,
		 "unable to recognize type \"none!\"."},
		{"more values than room", withData(Header(2, 8, "NRVL long"), {0, 0, 0, 1, 0, 0, 0, 2}), 44, 1,
		 VT_ErrBadParam, 10, "more flattened values than room"},
		{"data shorter than stated", withData(Header(2, 8, "NRVL long"), {0, 0, 0, 1}), 44, 2,
		 VT_ErrBadParam, 10, "flattened data truncated"},
		{"data size not count * width", withData(Header(2, 6, "NRVL long"), {0, 0, 0, 1, 0, 0}), 44, 2,
		 VT_ErrBadParam, 17, "flattened data size does not match the values"},
		{"handle length past the data", withData(Header(1, 6, "NRVL Handle"), {0, 0, 0, 3, 'a', 'b'}), 44,
		 1, VT_ErrBadParam, 16, "flattened data size does not match the values"},
		{"handle data left over", withData(Header(1, 6, "NRVL Handle"), {0, 0, 0, 1, 'a', 'b'}), 44, 1,
		 VT_ErrBadParam, 16, "flattened data size does not match the values"},
		{"second handle without its length", withData(Header(2, 6, "NRVL Handle"), {0, 0, 0, 1, 'a', 0}),
		 44, 2, VT_ErrBadParam, 16, "flattened data size does not match the values"},
		{"type that cannot be read", withData(Header(1, 0, "NRVL ptr"), {}), 44, 1, VT_ErrBadParam, 10,
		 "type cannot be read from a file"},
	};
	for (const Case &c : kCases) {
		/* Each input lives in a block of its exact size, so a read past it trips the sanitizer. */
		std::vector<VAL_Value> values(c.capacity);
		const Bytes exact(c.flat);
		EXPECT_EQ(Unflatten(exact, values, c.headerSize), c.err) << c.what;
		// Even a failure partway through leaves every slot equal to the null value.
		for (const VAL_Value &value : values)
			EXPECT_EQ(std::memcmp(&value, &VALp_G_null_value, sizeof value), 0) << c.what;
		ExpectOneReport(c.site, c.text);
	}
}

TEST_F(ValFlatten, AFailingHandleInTheMiddleLeaksNothing)
{
	/* Two good handles, then a length that runs past the data: the two must be freed. */
	Bytes flat = Header(3, 4 + 1 + 4 + 1 + 4, "NRVL Handle");
	flat.insert(flat.end(), {0, 0, 0, 1, 'a', 0, 0, 0, 1, 'b', 0, 0, 0, 9});
	std::vector<VAL_Value> values(3);
	// AllocatedBytes comes from the fixture; an unchanged total shows that the two handles already
	// built were freed on failure.
	const uint64_t before = AllocatedBytes();
	EXPECT_EQ(Unflatten(flat, values), VT_ErrBadParam);
	EXPECT_EQ(AllocatedBytes(), before);
	ExpectOneReport(16, "flattened data size does not match the values");
}

TEST_F(ValFlatten, TheHeaderCanBeReadAlone)
{
	Bytes flat = Header(3, 12, "NRVL u_long");
	int32_t count = 0, typeId = 0;
	uint32_t dataSize = 0;
	EXPECT_EQ(VAL_ReadFlatHeader(flat.data(), (uint32_t)flat.size(), &count, &dataSize, &typeId), VT_ErrNone);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(dataSize, 12u);
	EXPECT_EQ(typeId, VAL_TypeULong);
	// A count of 0x80000000 does not fit the signed 32-bit count, so it is refused and count is
	// reset to 0.
	flat = Header(0x80000000u, 0, "NRVL u_long");
	EXPECT_EQ(VAL_ReadFlatHeader(flat.data(), (uint32_t)flat.size(), &count, &dataSize, &typeId),
	          VT_ErrBadParam);
	EXPECT_EQ(count, 0);
	ExpectOneReport(10, "more flattened values than room");
}

TEST_F(ValFlatten, ATypeIsFoundByNameWhateverItsId)
{
	/* A type saved under one id is read back after it was registered under another. */
	static VAL_TypeDescriptor type{};
	type.name = "test tag";
	// A null buffer asks only for the size, one byte per value; with a buffer, the low byte of
	// each word is written.
	type.flatten = [](int32_t count, const VAL_Value *values, uint32_t, void *buffer, uint32_t *size) -> ErrCode {
		*size = (uint32_t)count;
		if (buffer != nullptr)
			for (int32_t i = 0; i < count; ++i)
				static_cast<uint8_t *>(buffer)[i] = (uint8_t)values[i].data.word[0];
		return VT_ErrNone;
	};
	type.unflatten = [](const char *name, int32_t count, uint32_t size, const void *data, VAL_Value *values) -> ErrCode {
		EXPECT_STREQ(name, "test tag");
		EXPECT_EQ(size, (uint32_t)count);
		for (int32_t i = 0; i < count; ++i)
			values[i].data.word[0] = static_cast<const uint8_t *>(data)[i];
		return VT_ErrNone;
	};
	int32_t id = 0;
	ASSERT_EQ(VAL_RegisterType(&type, &id), VT_ErrNone);
	VAL_Value value{};
	ASSERT_EQ(VAL_NewValue(id, nullptr, &value), VT_ErrNone);
	value.data.word[0] = 77;
	const Bytes flat = Flatten({value});

	// Death and Birth reset the registry. Registering another type first moves "test tag" to a new
	// id, and unflattening must still find it by the name stored in the header.
	ASSERT_EQ(VAL_Death(), VT_ErrNone);
	ASSERT_EQ(VAL_Birth(), VT_ErrNone);
	static VAL_TypeDescriptor other{};
	other.name = "test other";
	int32_t otherId = 0, newId = 0;
	ASSERT_EQ(VAL_RegisterType(&other, &otherId), VT_ErrNone);
	ASSERT_EQ(VAL_RegisterType(&type, &newId), VT_ErrNone);
	ASSERT_NE(newId, id);

	std::vector<VAL_Value> back(1);
	ASSERT_EQ(Unflatten(flat, back), VT_ErrNone);
	EXPECT_EQ(back[0].typeId, newId);
	EXPECT_EQ(back[0].data.word[0], 77);
}

} // namespace
