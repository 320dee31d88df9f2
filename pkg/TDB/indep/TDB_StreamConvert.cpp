/*
 * Converts key values between a stream's stored scalar type and the doubles used internally, one
 * scalar per dimension packed at the type's width. ScalarToDouble and DoubleToScalar convert one
 * scalar each, and every loop in this file steps through memory by TDBp_ScalarSize, so that table
 * and the two switches must agree on widths. Custom streams skip conversion and copy customSize
 * raw bytes. TDBp_FloatScope switches a stream's description to double for its lifetime, so typed
 * entry points can take double arguments, and restores the description afterwards.
 */
#include "TDB/indep/TDBp.h"

#include <cmath>
#include <limits>
#include <vector>

#include "EMUL.h"

namespace {

// Reads a T through memcpy, so the address need not be aligned for T, then widens it to double.
template <typename T>
double Load(const char *at)
{
	T v;
	std::memcpy(&v, at, sizeof v);
	return (double)v;
}

template <typename T>
void Store(char *at, T v)
{
	std::memcpy(at, &v, sizeof v);
}

/* value rounded to nearest (halves away from zero) and clamped to T's range; NaN gives 0. */
template <typename T>
T RoundClamp(double value)
{
	if (std::isnan(value))
		return 0;
	// std::round sends halves away from zero before clamping: for int8_t, 300.4 gives 127, -2.5
	// gives -3 and -200 gives -128.
	const double r = std::round(value);
	if (r <= (double)std::numeric_limits<T>::min())
		return std::numeric_limits<T>::min();
	if (r >= (double)std::numeric_limits<T>::max())
		return std::numeric_limits<T>::max();
	return (T)r;
}

// Any type without its own case, including the double type, is read as an 8-byte double.
double ScalarToDouble(int32_t type, const char *at)
{
	switch (type) {
	case TDB_TypeS8: return Load<int8_t>(at);
	case TDB_TypeU8: return Load<uint8_t>(at);
	case TDB_TypeS16: return Load<int16_t>(at);
	case TDB_TypeU16: return Load<uint16_t>(at);
	case TDB_TypeS32: return Load<int32_t>(at);
	case TDB_TypeU32: return Load<uint32_t>(at);
	// The fixed types hold 16 fraction bits: a stored 98304 reads as 1.5.
	case TDB_TypeFixed: return Load<int32_t>(at) / 65536.0;
	case TDB_TypeUFixed: return Load<uint32_t>(at) / 65536.0;
	case TDB_TypeFloat: return Load<float>(at);
	default: return Load<double>(at);
	}
}

// Integer and fixed types round and saturate through RoundClamp; float is narrowed by a plain cast
// and double is stored unchanged.
void DoubleToScalar(int32_t type, double v, char *at)
{
	switch (type) {
	case TDB_TypeS8: Store(at, RoundClamp<int8_t>(v)); break;
	case TDB_TypeU8: Store(at, RoundClamp<uint8_t>(v)); break;
	case TDB_TypeS16: Store(at, RoundClamp<int16_t>(v)); break;
	case TDB_TypeU16: Store(at, RoundClamp<uint16_t>(v)); break;
	case TDB_TypeS32: Store(at, RoundClamp<int32_t>(v)); break;
	case TDB_TypeU32: Store(at, RoundClamp<uint32_t>(v)); break;
	// Scaling comes before rounding, so 1.5 is stored as 98304 and anything past the int32_t range
	// saturates.
	case TDB_TypeFixed: Store(at, RoundClamp<int32_t>(v * 65536.0)); break;
	case TDB_TypeUFixed: Store(at, RoundClamp<uint32_t>(v * 65536.0)); break;
	case TDB_TypeFloat: Store(at, (float)v); break;
	default: Store(at, v); break;
	}
}

// A dimension count of zero passes, and the converters then do nothing.
ErrCode CheckConversion(int32_t dimensions, int32_t valueType, const void *a, const void *b)
{
	if (dimensions < 0 || a == nullptr || b == nullptr)
		return TDBp_BadParam(TDBp_SiteConvert);
	if (valueType < 0 || valueType >= TDB_TypeCount)
		return TDBp_Report(TDBp_SiteConvert, TDB_ErrValueType, TDBp_PhChange);
	return VT_ErrNone;
}

} // namespace

int32_t TDBp_ScalarSize(int32_t valueType)
{
	// Byte widths indexed by value type, in the order of ScalarToDouble's cases; an out-of-range
	// type gives 0.
	static const int8_t kSizes[TDB_TypeCount] = {1, 1, 2, 2, 4, 4, 4, 4, 4, 8};
	return valueType >= 0 && valueType < TDB_TypeCount ? kSizes[valueType] : 0;
}

ErrCode TDB_MakeValueDesc(int32_t valueType, TDB_ValueDesc *desc)
{
	if (desc == nullptr)
		return TDBp_BadParam(TDBp_SiteValueDesc);
	*desc = TDB_ValueDesc{};
	// desc was cleared just above, so a rejected type leaves the caller with an empty description
	// rather than stale fields.
	if (valueType < 0 || valueType >= TDB_TypeCount)
		return TDBp_Report(TDBp_SiteValueDesc, TDB_ErrValueType, TDBp_PhChange);
	desc->valueType = (uint8_t)valueType;
	desc->scalarSize = (uint16_t)TDBp_ScalarSize(valueType);
	return VT_ErrNone;
}

ErrCode TDB_GetKeyScalarDataSize(const TDB_ValueDesc *desc, int32_t spatial, int32_t dimensions,
                                 int32_t *size)
{
	if (size)
		*size = 0;
	// size is zeroed before validation so it reads 0 on every error path where it is non-null.
	if (desc == nullptr || size == nullptr || dimensions < 1 || dimensions > INT16_MAX)
		return TDBp_BadParam(TDBp_SiteValueDesc);
	*size = desc->customSize ? desc->customSize : dimensions * (spatial ? 24 : 40);
	return VT_ErrNone;
}

ErrCode TDB_ConvertItemToFloat(int32_t dimensions, int32_t valueType, const void *source,
                               double *destination)
{
	if (ErrCode err = CheckConversion(dimensions, valueType, source, destination))
		return err;
	// Scalars are packed back to back: with a 2-byte type and 3 dimensions they sit at offsets 0,
	// 2 and 4.
	const int32_t step = TDBp_ScalarSize(valueType);
	for (int32_t d = 0; d < dimensions; ++d)
		destination[d] = ScalarToDouble(valueType, static_cast<const char *>(source) + d * step);
	return VT_ErrNone;
}

ErrCode TDB_ConvertItemFromFloat(int32_t dimensions, int32_t valueType, const double *source,
                                 void *destination)
{
	if (ErrCode err = CheckConversion(dimensions, valueType, source, destination))
		return err;
	const int32_t step = TDBp_ScalarSize(valueType);
	for (int32_t d = 0; d < dimensions; ++d)
		DoubleToScalar(valueType, source[d], static_cast<char *>(destination) + d * step);
	return VT_ErrNone;
}

void TDBp_ToDoubles(const TDB_Stream &s, const void *value, int32_t count, double *out)
{
	const int32_t step = TDBp_ScalarSize(s.desc.valueType);
	for (int32_t i = 0; i < count; ++i)
		out[i] = ScalarToDouble(s.desc.valueType, static_cast<const char *>(value) + i * step);
}

void TDBp_FromDoubles(const TDB_Stream &s, const double *in, int32_t count, void *value)
{
	const int32_t step = TDBp_ScalarSize(s.desc.valueType);
	for (int32_t i = 0; i < count; ++i)
		DoubleToScalar(s.desc.valueType, in[i], static_cast<char *>(value) + i * step);
}

// Numeric values are stored as doubles in the key's value array whatever the stream's type; custom
// values keep their own bytes.
void TDBp_ImportValue(const TDB_Stream &s, const void *value, TDB_KeyHead *key)
{
	if (TDBp_IsCustom(s))
		std::memcpy(TDBp_DataOf(s, key), value, s.desc.customSize);
	else
		TDBp_ToDoubles(s, value, s.dimensions, TDBp_Array(s, key, TDB_ArrayValues));
}

ErrCode TDBp_ExportData(TDB_StreamHandle stream, TDB_KeyHead *key, int32_t arrays, void *value)
{
	const TDB_Stream &s = TDBp_Rec(stream);
	if (TDB_CustomValueFunc convert = s.valueFunc) {
		/* The function may allocate, which could move the key: hand it a copy. */
		const char *data = TDBp_DataOf(s, key);
		std::vector<char> copy(data, data + TDBp_DataSize(s));
		return convert(stream, copy.data(), value);
	}
	if (TDBp_IsCustom(s)) {
		std::memcpy(value, TDBp_DataOf(s, key), s.desc.customSize);
		return VT_ErrNone;
	}
	// arrays counts value arrays laid end to end in the key, so arrays 2 with 3 dimensions
	// converts 6 scalars into value.
	TDBp_FromDoubles(s, TDBp_Array(s, key, TDB_ArrayValues), arrays * s.dimensions, value);
	return VT_ErrNone;
}

// Without a T_Time, streamTime is taken as already in the stream's scale; with one, it is
// converted to the stream's timeScale.
ErrCode TDBp_StreamTime(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t site,
                        int32_t phrase, int32_t *out)
{
	*out = TDB_NO_TIME;
	int32_t converted = streamTime;
	if (time) {
		if (ErrCode err = T_ShortConvTime(time->value, time->scale, TDBp_Rec(stream).timeScale, &converted))
			return err;
	}
	// A time that converts to the no-time marker cannot be stored in a key, so it is reported with
	// the caller's site and phrase.
	if (converted == TDB_NO_TIME)
		return TDBp_Report(site, TDB_ErrTimeNotRepresentable, phrase);
	*out = converted;
	return VT_ErrNone;
}

/* ---- the "F" scope ---------------------------------------------------------------------------------- */

TDBp_FloatScope::TDBp_FloatScope(TDB_StreamHandle stream, int32_t site) : stream_(stream)
{
	TDB_Stream &s = TDBp_Rec(stream);
	// Custom streams have no scalar type to swap, so the scope records the error and leaves the
	// stream untouched.
	if (TDBp_IsCustom(s)) {
		err_ = TDBp_Report(site, TDB_ErrCustom, TDBp_PhChange);
		return;
	}
	// The description and value function are saved only here; the destructor restores them only
	// when construction succeeded.
	saved_ = s.desc;
	savedFunc_ = s.valueFunc;
	s.desc.valueType = TDB_TypeDouble;
	s.desc.scalarSize = 8;
	// Clearing valueFunc makes TDBp_ExportData write doubles directly instead of calling the
	// stream's own converter.
	s.valueFunc = nullptr;
}

TDBp_FloatScope::~TDBp_FloatScope()
{
	// On a failed construction nothing was changed or saved, so there is nothing to restore.
	if (err_)
		return;
	TDB_Stream &s = TDBp_Rec(stream_);
	s.desc = saved_;
	s.valueFunc = savedFunc_;
}
