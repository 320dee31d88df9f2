/*
 * VAL_Scalar.cpp -- the built-in types held inline: the numeric types bit .. FpLong and ptr.
 *
 * The numeric types share one set of functions; each finds out which type it serves from the
 * value's descriptor (its place in VALp_G_scalarTypes), never from the id a record claims, so a
 * record with a wrong id cannot make it read outside its tables.
 */
#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "VAL.h"
#include "VAL/indep/VALp_Core.h"

namespace {

constexpr int32_t kScalarCount = VAL_TypePtr - VAL_TypeBit + 1;

/* How a numeric type keeps and saves its value: width of its flat form, and for the integer and
 * fixed-point types the range of the stored integer and the factor from number to stored integer. */
struct NumericFormat {
	int32_t width;
	double low;
	double high;
	double scale;
};

constexpr NumericFormat kFormats[] = {
	/* bit */ {1, 0.0, 1.0, 1.0},
	/* char */ {1, -128.0, 127.0, 1.0},
	/* u_char */ {1, 0.0, 255.0, 1.0},
	/* short */ {2, -32768.0, 32767.0, 1.0},
	/* u_short */ {2, 0.0, 65535.0, 1.0},
	/* long */ {4, -2147483648.0, 2147483647.0, 1.0},
	/* u_long */ {4, 0.0, 4294967295.0, 1.0},
	/* M_Fixed, short of M_FIXED_MARKER */ {4, -2147483647.0, 2147483647.0, 65536.0},
	/* M_UFixed */ {4, 0.0, 4294967295.0, 65536.0},
	/* FpShort */ {4, 0.0, 0.0, 1.0},
	/* FpLong */ {8, 0.0, 0.0, 1.0},
};
static_assert(sizeof kFormats / sizeof kFormats[0] == VAL_TypeFpLong - VAL_TypeBit + 1);

/* The built-in id of a descriptor of this file; 0 for any other. */
int32_t ScalarId(const VAL_TypeDescriptor *type)
{
	for (int32_t i = 0; i < kScalarCount; ++i)
		if (type == &VALp_G_scalarTypes[i])
			return VAL_TypeBit + i;
	return 0;
}

bool IsNumeric(int32_t id)
{
	return id >= VAL_TypeBit && id <= VAL_TypeFpLong;
}

const NumericFormat &FormatOf(int32_t id)
{
	return kFormats[id - VAL_TypeBit];
}

/* The exact number a numeric value holds. */
double ToDouble(int32_t id, const VAL_Data &data)
{
	switch (id) {
	case VAL_TypeBit: return data.word[0] != 0 ? 1.0 : 0.0;
	case VAL_TypeChar: return (int8_t)data.word[0];
	case VAL_TypeUChar: return (uint8_t)data.word[0];
	case VAL_TypeShort: return (int16_t)data.word[0];
	case VAL_TypeUShort: return (uint16_t)data.word[0];
	case VAL_TypeLong: return data.word[0];
	case VAL_TypeULong: return data.uword[0];
	case VAL_TypeFixed: return data.word[0] / 65536.0;
	case VAL_TypeUFixed: return data.uword[0] / 65536.0;
	case VAL_TypeFpShort: return data.fpShort;
	default: return data.fpLong;
	}
}

/* The stored integer nearest to number * scale, halves away from zero, within [low, high]; NaN
 * gives 0. */
int64_t SaturatedInteger(double number, const NumericFormat &format)
{
	const double scaled = number * format.scale;
	if (std::isnan(scaled))
		return 0;
	const double rounded = std::round(scaled);
	return (int64_t)std::fmin(std::fmax(rounded, format.low), format.high);
}

void FromDouble(int32_t id, double number, VAL_Data &data)
{
	switch (id) {
	case VAL_TypeBit:
		data.word[0] = number != 0.0 && !std::isnan(number) ? 1 : 0;
		break;
	case VAL_TypeFpShort:
		data.fpShort = std::isfinite(number) ? (float)std::fmin(std::fmax(number, -FLT_MAX), FLT_MAX)
		                                     : (float)number;
		break;
	case VAL_TypeFpLong:
		data.fpLong = number;
		break;
	default:
		data.uword[0] = (uint32_t)SaturatedInteger(number, FormatOf(id));
		break;
	}
}

/* The flat bits of a numeric value: its low width bytes are written. */
uint64_t FlatBits(int32_t id, const VAL_Data &data)
{
	switch (id) {
	case VAL_TypeBit: return data.word[0] != 0 ? 1 : 0;
	case VAL_TypeFpShort: return std::bit_cast<uint32_t>(data.fpShort);
	case VAL_TypeFpLong: return std::bit_cast<uint64_t>(data.fpLong);
	default: return data.uword[0];
	}
}

void FromFlatBits(int32_t id, uint64_t bits, VAL_Data &data)
{
	switch (id) {
	case VAL_TypeBit: data.word[0] = bits != 0 ? 1 : 0; break;
	case VAL_TypeChar: data.word[0] = (int8_t)bits; break;
	case VAL_TypeShort: data.word[0] = (int16_t)bits; break;
	case VAL_TypeFpShort: data.fpShort = std::bit_cast<float>((uint32_t)bits); break;
	case VAL_TypeFpLong: data.fpLong = std::bit_cast<double>(bits); break;
	default: data.uword[0] = (uint32_t)bits; break;
	}
}

ErrCode NumericFlatten(int32_t count, const VAL_Value *values, uint32_t bufferSize, void *buffer,
                       uint32_t *dataSize)
{
	*dataSize = 0;
	const int32_t id = ScalarId(values[0].type);
	const int32_t width = FormatOf(id).width;
	const uint64_t size = (uint64_t)count * (uint64_t)width;
	if (size > UINT32_MAX)
		return VALp_Refuse(VALp_SiteScalarType, VALp_StrTooLarge);
	if (buffer != nullptr) {
		auto *out = static_cast<uint8_t *>(buffer);
		for (int32_t i = 0; i < count; ++i, out += width)
			VALp_PutBE(out, FlatBits(id, values[i].data), width);
	}
	*dataSize = (uint32_t)size;
	return VT_ErrNone;
}

ErrCode NumericUnflatten(const char *, int32_t count, uint32_t dataSize, const void *data, VAL_Value *values)
{
	const int32_t id = ScalarId(values[0].type);
	const int32_t width = FormatOf(id).width;
	if ((uint64_t)count * (uint64_t)width != dataSize)
		return VALp_Refuse(VALp_SiteScalarType, VALp_StrDataSizeMismatch);
	const auto *in = static_cast<const uint8_t *>(data);
	for (int32_t i = 0; i < count; ++i, in += width)
		FromFlatBits(id, VALp_GetBE(in, width), values[i].data);
	return VT_ErrNone;
}

ErrCode NumericConvert(const VAL_Value *source, VAL_Value *destination, int32_t *converted)
{
	const int32_t from = ScalarId(source->type);
	const int32_t to = ScalarId(destination->type);
	*converted = IsNumeric(from) && IsNumeric(to);
	if (*converted)
		FromDouble(to, ToDouble(from, source->data), destination->data);
	return VT_ErrNone;
}

ErrCode PtrConvert(const VAL_Value *source, VAL_Value *destination, int32_t *converted)
{
	const int32_t to = ScalarId(destination->type);
	*converted = ScalarId(source->type) == VAL_TypePtr && (to == VAL_TypePtr || to == VAL_TypeBit);
	if (!*converted)
		return VT_ErrNone;
	if (to == VAL_TypePtr)
		destination->data.ptr = source->data.ptr;
	else
		destination->data.word[0] = source->data.ptr != nullptr ? 1 : 0;
	return VT_ErrNone;
}

/* Copies what fits of the number's text into text. */
ErrCode PutText(const char *begin, const char *end, int32_t textSize, char *text, int32_t *length)
{
	const auto fit = (int32_t)std::min<ptrdiff_t>(end - begin, textSize - 1);
	std::memcpy(text, begin, (size_t)fit);
	text[fit] = '\0';
	*length = fit;
	return VT_ErrNone;
}

ErrCode NumericPrint(const VAL_Value *value, int32_t textSize, char *text, int32_t *length)
{
	char digits[VAL_PRINT_TEXT_SIZE];
	char *const last = digits + sizeof digits;
	const int32_t id = ScalarId(value->type);
	std::to_chars_result result{};
	switch (id) {
	case VAL_TypeFpShort: result = std::to_chars(digits, last, value->data.fpShort); break;
	case VAL_TypeFpLong: result = std::to_chars(digits, last, value->data.fpLong); break;
	case VAL_TypeULong: result = std::to_chars(digits, last, value->data.uword[0]); break;
	default: result = std::to_chars(digits, last, (int64_t)ToDouble(id, value->data)); break;
	}
	return PutText(digits, result.ptr, textSize, text, length);
}

ErrCode FpLongCompare(const VAL_Value *a, const VAL_Value *b, int32_t *order)
{
	const double x = a->data.fpLong;
	const double y = b->data.fpLong;
	*order = x < y ? -1 : x > y ? 1 : x == y ? 0 : VAL_UNORDERED;
	return VT_ErrNone;
}

constexpr VAL_TypeDescriptor Numeric(const char *name, bool printable, VAL_CompareFunc compare)
{
	VAL_TypeDescriptor type{};
	type.name = name;
	type.flatten = NumericFlatten;
	type.unflatten = NumericUnflatten;
	type.convert = NumericConvert;
	type.print = printable ? NumericPrint : nullptr;
	type.compare = compare;
	return type;
}

constexpr VAL_TypeDescriptor Pointer()
{
	VAL_TypeDescriptor type{};
	type.name = "NRVL ptr";
	type.convert = PtrConvert;
	return type;
}

} // namespace

constinit const VAL_TypeDescriptor VALp_G_scalarTypes[kScalarCount] = {
	Numeric("NRVL bit", false, nullptr),
	Numeric("NRVL char", false, nullptr),
	Numeric("NRVL u_char", false, nullptr),
	Numeric("NRVL short", true, nullptr),
	Numeric("NRVL u_short", true, nullptr),
	Numeric("NRVL long", true, nullptr),
	Numeric("NRVL u_long", true, nullptr),
	Numeric("NRVL M_Fixed", false, nullptr),
	Numeric("NRVL M_UFixed", false, nullptr),
	Numeric("NRVL FpShort", true, nullptr),
	Numeric("NRVL FpLong", true, FpLongCompare),
	Pointer(),
};
