/*
 * VAL_Values.cpp -- making, disposing of, copying, measuring, comparing and printing values.
 */
#include <cstring>

#include "VAL.h"
#include "VAL/indep/VALp_Core.h"

namespace {

/* True when two arrays of count records share memory without being the same array. */
bool OverlapPartly(const VAL_Value *a, const VAL_Value *b, int32_t count)
{
	// The same array, or a count of 0, shares no memory that could be clobbered part-way.
	if (a == b || count == 0)
		return false;
	const auto first = (uintptr_t)a;
	const auto second = (uintptr_t)b;
	// With records of S bytes and count 2, b = a + S gives a < b + 2S and b < a + 2S, so the two
	// arrays partly overlap.
	const uintptr_t bytes = (uintptr_t)count * sizeof(VAL_Value);
	return first < second + bytes && second < first + bytes;
}

ErrCode CheckArray(int32_t site, int32_t count, const VAL_Value *values)
{
	if (count < 0)
		return VALp_Refuse(site, VALp_StrNegativeCount);
	// A null array is accepted only when the count is 0.
	if (values == nullptr && count > 0)
		return VALp_Refuse(site, VALp_StrNullArgument);
	return VT_ErrNone;
}

ErrCode DisposeOne(VAL_Value &value)
{
	ErrCode err = VT_ErrNone;
	if (value.type != nullptr && value.type->dispose != nullptr)
		err = value.type->dispose(&value);
	// The record is reset even when dispose fails, so a later disposal cannot release the same
	// deep data twice.
	value = VALp_G_null_value;
	return err;
}

/* Disposes of values[count - 1] down to values[0]. */
void DisposeBackwards(int32_t count, VAL_Value *values)
{
	for (int32_t i = count - 1; i >= 0; --i)
		DisposeOne(values[i]);
}

} // namespace

void VALp_ResetValues(int32_t count, VAL_Value *values)
{
	for (int32_t i = 0; i < count; ++i)
		values[i] = VALp_G_null_value;
}

// On any failure, every record is left as the null value. Creation stops at the first failing
// create, and the records made before it are disposed of newest first.
ErrCode VAL_NewValues(int32_t typeId, void *argument, int32_t count, VAL_Value *values)
{
	if (ErrCode err = CheckArray(VALp_SiteNew, count, values))
		return err;
	ErrCode err = VT_ErrNone;
	const VAL_TypeDescriptor *type = VALp_FindDescriptor(VALp_SiteNew, typeId, &err);
	if (type == nullptr) {
		VALp_ResetValues(count, values);
		return err;
	}
	for (int32_t i = 0; i < count; ++i) {
		values[i] = VALp_G_null_value;
		// The id and type are set before create runs, so create sees a record of its own type.
		values[i].typeId = typeId;
		values[i].type = type;
		if (type->create == nullptr)
			continue;
		if ((err = type->create(type->name, argument, &values[i])) != VT_ErrNone) {
			// The failed record is reset before unwinding, and DisposeBackwards(i) then releases
			// only records 0 through i - 1.
			values[i] = VALp_G_null_value;
			DisposeBackwards(i, values);
			VALp_ResetValues(count, values);
			return err;
		}
	}
	return VT_ErrNone;
}

ErrCode VAL_NewValue(int32_t typeId, void *argument, VAL_Value *value)
{
	return VAL_NewValues(typeId, argument, 1, value);
}

ErrCode VAL_DisposeValues(int32_t count, VAL_Value *values)
{
	if (ErrCode err = CheckArray(VALp_SiteDispose, count, values))
		return err;
	ErrCode first = VT_ErrNone;
	// Disposal continues past failures so that every record is reset; the first error is the one
	// returned.
	for (int32_t i = 0; i < count; ++i) {
		const ErrCode err = DisposeOne(values[i]);
		if (first == VT_ErrNone)
			first = err;
	}
	return first;
}

ErrCode VAL_DisposeValue(VAL_Value *value)
{
	return VAL_DisposeValues(1, value);
}

ErrCode VAL_CopyValues(const VAL_Value *source, int32_t count, VAL_Value *destination)
{
	// The destination is checked first, so that a bad source can still be answered by resetting
	// the destination.
	if (ErrCode err = CheckArray(VALp_SiteCopy, count, destination))
		return err;
	if (ErrCode err = CheckArray(VALp_SiteCopy, count, source)) {
		VALp_ResetValues(count, destination);
		return err;
	}
	if (OverlapPartly(source, destination, count))
		return VALp_Refuse(VALp_SiteCopy, VALp_StrOverlappingArrays);
	if (source == destination)
		return VT_ErrNone;
	for (int32_t i = 0; i < count; ++i) {
		// A shallow copy comes first; the type's copy function then replaces the shared deep data
		// in the destination.
		destination[i] = source[i];
		const VAL_TypeDescriptor *type = source[i].type;
		if (type == nullptr || type->copy == nullptr)
			continue;
		if (const ErrCode err = type->copy(&source[i], &destination[i])) {
			/* The failed record still shares the source's deep data: it must not be disposed of. */
			destination[i] = VALp_G_null_value;
			DisposeBackwards(i, destination);
			VALp_ResetValues(count, destination);
			return err;
		}
	}
	return VT_ErrNone;
}

ErrCode VAL_CopyValue(const VAL_Value *source, VAL_Value *destination)
{
	return VAL_CopyValues(source, 1, destination);
}

ErrCode VAL_GetDeepDataSize(const VAL_Value *value, uint32_t *size)
{
	if (size != nullptr)
		*size = 0;
	if (value == nullptr || size == nullptr)
		return VALp_Refuse(VALp_SiteDeepSize, VALp_StrNullArgument);
	if (value->type == nullptr || value->type->deepSize == nullptr)
		return VT_ErrNone;
	const ErrCode err = value->type->deepSize(value, size);
	if (err != VT_ErrNone)
		*size = 0;
	return err;
}

ErrCode VAL_CompareValues(const VAL_Value *a, const VAL_Value *b, int32_t *order)
{
	if (order != nullptr)
		*order = VAL_UNORDERED;
	if (a == nullptr || b == nullptr || order == nullptr)
		return VALp_Refuse(VALp_SiteCompare, VALp_StrNullArgument);
	if (a == b) {
		*order = 0;
		return VT_ErrNone;
	}
	// Values of different types are unordered, and this is not an error.
	if (a->typeId != b->typeId)
		return VT_ErrNone;
	if (a->type != nullptr && a->type->compare != nullptr) {
		const ErrCode err = a->type->compare(a, b, order);
		if (err != VT_ErrNone)
			*order = VAL_UNORDERED;
		return err;
	}
	// Without a compare function, two values can only be equal or unordered, never -1 or 1; two
	// longs holding 5 and 7 come out unordered.
	const bool equal = a->data.word[0] == b->data.word[0] && a->data.word[1] == b->data.word[1];
	*order = equal ? 0 : VAL_UNORDERED;
	return VT_ErrNone;
}

ErrCode VAL_PrintValue(const VAL_Value *value, int32_t textSize, char *text, int32_t *length)
{
	if (length != nullptr)
		*length = 0;
	// The text is cleared first, so every early return leaves an empty string.
	if (text != nullptr && textSize >= 1)
		text[0] = '\0';
	if (value == nullptr || text == nullptr)
		return VALp_Refuse(VALp_SitePrint, VALp_StrNullArgument);
	if (textSize < 1)
		return VALp_Refuse(VALp_SitePrint, VALp_StrBadTextSize);
	if (value->type == nullptr || value->type->print == nullptr)
		return VT_ErrNone;
	int32_t written = 0;
	const ErrCode err = value->type->print(value, textSize, text, &written);
	if (err != VT_ErrNone) {
		text[0] = '\0';
		return err;
	}
	/* Whatever a client's print function wrote, the text ends within the buffer. */
	text[textSize - 1] = '\0';
	if (length != nullptr)
		*length = (int32_t)std::strlen(text);
	return VT_ErrNone;
}
