/*
 * Reads a run of stream values at evenly stepped times, either into the caller's buffer or into a
 * newly allocated handle, and offers wrappers that exchange the values as doubles.
 * TDB_GetValuesPlus checks the stream and its parameters and sizes the output from the stream's
 * value size. FillValues then advances the time with TDB_AddTime and fetches one value per slot
 * through TDB_GetValuePlus.
 */
#include "TDB/indep/TDBp_Interp.h"

#include <cstring>

#include "EMUL.h"

namespace {

int32_t ValueSize(const TDB_Stream &s)
{
	// Custom streams use their custom byte size; other streams use dimensions times the scalar
	// size, so 3 dimensions of an 8-byte type give 24 bytes.
	return TDBp_IsCustom(s) ? s.desc.customSize : s.dimensions * TDBp_ScalarSize(s.desc.valueType);
}

/* count values from start by step into buffer (valueSize bytes each). */
ErrCode FillValues(TDB_StreamHandle stream, const T_Time &start, const T_Time &step, int32_t count,
                   int32_t flags, int32_t valueSize, char *buffer)
{
	T_Time time = start;
	for (int32_t i = 0; i < count; ++i) {
		// The first value is read at start itself; each later time adds step to the previous one,
		// so slot i is at start plus i steps.
		if (i > 0) {
			if (ErrCode err = TDB_AddTime(&time, &step, &time))
				return err;
		}
		// Slot i is written at i * valueSize bytes; the offset is computed in ptrdiff_t so the
		// product cannot overflow int32_t.
		if (ErrCode err = TDB_GetValuePlus(stream, &time, 0, flags, buffer + (ptrdiff_t)i * valueSize, nullptr))
			return err;
	}
	return VT_ErrNone;
}

} // namespace

/* a + b in a's scale when b converts to it exactly, else as T_AddTime gives it. */
static ErrCode Sum(const T_Time &a, const T_Time &b, T_Time *out)
{
	T_Time converted{};
	uint8_t exact = 0;
	// The fast path needs a nonzero scale in a and an exact conversion of b; any other case is
	// left to T_AddTime.
	if (a.scale != 0 && T_ConvTime(&b, a.scale, &converted, &exact) == VT_ErrNone && exact) {
		// The sum is taken in 64 bits so that a result outside the 32-bit value can be detected
		// and reported instead of wrapping.
		const int64_t sum = (int64_t)a.value + (int64_t)converted.value;
		if (sum <= INT32_MIN || sum > INT32_MAX)
			return TDBp_Report(TDBp_SiteAddTime, TDB_ErrTimeOverflow, TDBp_PhGetValue);
		*out = T_Time{(int32_t)sum, a.scale};
		return VT_ErrNone;
	}
	return T_AddTime(&a, &b, out);
}

// The sum is built in a local before *out is written, so out may alias a or b; on failure *out
// gets TDB_NO_TIME.
ErrCode TDB_AddTime(const T_Time *a, const T_Time *b, T_Time *out)
{
	if (!a || !b || !out) {
		if (out)
			*out = T_Time{TDB_NO_TIME, 0};
		return TDBp_BadParam(TDBp_SiteAddTime);
	}
	/* out may be a or b */
	T_Time sum{TDB_NO_TIME, 0};
	const ErrCode err = Sum(*a, *b, &sum);
	*out = err ? T_Time{TDB_NO_TIME, 0} : sum;
	return err;
}

ErrCode TDB_GetValuesPlus(TDB_StreamHandle stream, const T_Time *start, const T_Time *step, int32_t count,
                          int32_t flags, void *buffer, Handle *values)
{
	// Cleared first so the caller sees null on every failure path.
	if (values)
		*values = nullptr;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteValues, TDBp_PhGetValue))
		return err;
	// A count of 0 is accepted: the buffer path writes nothing, and the handle path allocates an
	// empty block.
	if (!start || !step || count < 0 || (!buffer && !values))
		return TDBp_BadParam(TDBp_SiteValues);
	const int32_t valueSize = ValueSize(TDBp_Rec(stream));
	const int64_t bytes = (int64_t)valueSize * count;
	// The byte total must fit 32 bits because the allocation size is a uint32_t.
	if (bytes > INT32_MAX)
		return TDBp_BadParam(TDBp_SiteValues);
	if (buffer) {
		const ErrCode err = FillValues(stream, *start, *step, count, flags, valueSize, static_cast<char *>(buffer));
		// On failure the whole buffer is zeroed, not only the slots already filled.
		if (err)
			std::memset(buffer, 0, (size_t)bytes);
		return err;
	}
	Handle h = U_AllocateHandle(VT_LOC(VT_PkgTDB, TDBp_SiteValuesAlloc), TDBp_Str(TDBp_StrAllocValues),
	                            (uint32_t)bytes, 0);
	if (!h)
		return VT_ErrOutOfMemory;
	/* the values are written through the block's address: nothing below resizes it */
	if (ErrCode err = FillValues(stream, *start, *step, count, flags, valueSize, *h)) {
		// The block is freed on failure, so *values stays null.
		U_FreeHandle(h);
		return err;
	}
	*values = h;
	return VT_ErrNone;
}

ErrCode TDB_GetValues(TDB_StreamHandle stream, const T_Time *start, const T_Time *step, int32_t count,
                      void *buffer, Handle *values)
{
	return TDB_GetValuesPlus(stream, start, step, count, 0, buffer, values);
}

ErrCode TDB_GetValuesFPlus(TDB_StreamHandle stream, const T_Time *start, const T_Time *step, int32_t count,
                           int32_t flags, double *buffer, Handle *values)
{
	// Cleared here too, because TDBp_WithFloats can fail before TDB_GetValuesPlus runs.
	if (values)
		*values = nullptr;
	// Inside the scope the description is switched to doubles, so ValueSize yields dimensions * 8
	// and the buffer receives doubles; a custom stream fails with 0x1D15.
	return TDBp_WithFloats(stream, TDBp_SiteValues, TDBp_PhGetValue, [&] {
		return TDB_GetValuesPlus(stream, start, step, count, flags, buffer, values);
	});
}

ErrCode TDB_GetValuesF(TDB_StreamHandle stream, const T_Time *start, const T_Time *step, int32_t count,
                       double *buffer, Handle *values)
{
	return TDB_GetValuesFPlus(stream, start, step, count, 0, buffer, values);
}
