/*
 * VAL_Coerce.cpp -- converting values into values of another type.
 */
#include "VAL.h"
#include "VAL/indep/VALp_Core.h"

namespace {

/* Asks convert (if any) to convert source into destination; *converted tells whether it did. */
ErrCode Ask(VAL_ConvertFunc convert, const VAL_Value &source, VAL_Value &destination, int32_t *converted)
{
	*converted = 0;
	if (convert == nullptr)
		return VT_ErrNone;
	const ErrCode err = convert(&source, &destination, converted);
	// A converter that fails counts as not having converted, whatever it wrote to converted.
	if (err != VT_ErrNone)
		*converted = 0;
	return err;
}

// The source's own type is asked first, and the target's converter only when that one declines;
// when both decline, the failure is reported with the source's type id and the target's name.
ErrCode ConvertOne(const VAL_Value &source, const VAL_TypeDescriptor &target, VAL_Value &destination)
{
	int32_t converted = 0;
	if (source.type != nullptr)
		if (ErrCode err = Ask(source.type->convert, source, destination, &converted))
			return err;
	if (!converted)
		if (ErrCode err = Ask(target.convert, source, destination, &converted))
			return err;
	if (!converted)
		return VALp_ReportCannotConvert(VALp_SiteCoerce, source.typeId, target.name);
	return VT_ErrNone;
}

// Tests whether the half-open byte ranges of the two count-value arrays intersect; for example,
// two 2-value arrays starting one value apart share a value and overlap.
bool Overlap(const VAL_Value *a, const VAL_Value *b, int32_t count)
{
	const auto first = (uintptr_t)a;
	const auto second = (uintptr_t)b;
	const uintptr_t bytes = (uintptr_t)count * sizeof(VAL_Value);
	return first < second + bytes && second < first + bytes;
}

} // namespace

ErrCode VAL_CoerceValues(const VAL_Value *values, int32_t targetId, int32_t count, VAL_Value *outValues)
{
	if (count < 0)
		return VALp_Refuse(VALp_SiteCoerce, VALp_StrNegativeCount);
	if (count == 0)
		return VT_ErrNone;
	if (values == nullptr || outValues == nullptr)
		return VALp_Refuse(VALp_SiteCoerce, VALp_StrNullArgument);
	if (Overlap(values, outValues, count))
		return VALp_Refuse(VALp_SiteCoerce, VALp_StrOverlappingArrays);
	ErrCode err = VT_ErrNone;
	const VAL_TypeDescriptor *target = VALp_FindDescriptor(VALp_SiteCoerce, targetId, &err);
	if (target == nullptr) {
		VALp_ResetValues(count, outValues);
		return err;
	}
	// Every output is created as targetId before converting, so each converter writes into a live
	// destination. A later failure disposes the whole array, including values already converted.
	if ((err = VAL_NewValues(targetId, nullptr, count, outValues)) != VT_ErrNone)
		return err;
	for (int32_t i = 0; i < count; ++i) {
		if ((err = ConvertOne(values[i], *target, outValues[i])) != VT_ErrNone) {
			VAL_DisposeValues(count, outValues);
			return err;
		}
	}
	return VT_ErrNone;
}
