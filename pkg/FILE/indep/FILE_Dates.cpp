/*
 * Converts between FILE_DateValue, a time_t-style count of seconds, and FILE_DateSpec, whose
 * fields are the local calendar date and time. FILE_GetDateValueTime and FILE_GetDateSpecTime read
 * the clock with std::time, and the spec form goes through FILE_DateValue2DateSpec. localtime_r
 * breaks a value down, and mktime builds one back up. Each failure is reported at the dates site
 * and its code is returned.
 */
#include <ctime>

#include "FILE/indep/FILEp.h"

namespace {

// Both bounds are inclusive, so InRange(12, 1, 12) is true and InRange(0, 1, 12) is false.
bool InRange(int32_t value, int32_t low, int32_t high)
{
	return value >= low && value <= high;
}

} // namespace

ErrCode FILE_GetDateValueTime(FILE_DateValue *now)
{
	if (now == nullptr)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrBadParameter);
	*now = (FILE_DateValue)std::time(nullptr);
	return VT_ErrNone;
}

ErrCode FILE_GetDateSpecTime(FILE_DateSpec *now)
{
	if (now == nullptr)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrBadParameter);
	return FILE_DateValue2DateSpec((FILE_DateValue)std::time(nullptr), now);
}

ErrCode FILE_DateValue2DateSpec(FILE_DateValue value, FILE_DateSpec *spec)
{
	if (spec == nullptr)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrBadParameter);
	*spec = FILE_DateSpec{};
	// spec has already been zeroed, so every failure below leaves all fields at 0.
	const time_t t = (time_t)value;
	struct tm local;
	// year is stored in int16_t, so a year outside 1..INT16_MAX is refused rather than truncated.
	if (localtime_r(&t, &local) == nullptr || local.tm_year + 1900 > INT16_MAX ||
	    local.tm_year + 1900 < 1)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrOutOfRange, FILEp_StrInvalidDate);
	spec->year = (int16_t)(local.tm_year + 1900);
	spec->month = (int16_t)(local.tm_mon + 1);
	spec->day = (int16_t)local.tm_mday;
	spec->hour = (int16_t)local.tm_hour;
	spec->minute = (int16_t)local.tm_min;
	// tm_sec can be 60 for a leap second; it is clamped to 59 so the result passes
	// FILE_DateSpec2DateValue's range check.
	spec->second = (int16_t)(local.tm_sec > 59 ? 59 : local.tm_sec);
	// tm_wday counts Sunday as 0, so dayOfWeek runs from 1 for Sunday to 7 for Saturday.
	spec->dayOfWeek = (int16_t)(local.tm_wday + 1);
	return VT_ErrNone;
}

ErrCode FILE_DateSpec2DateValue(const FILE_DateSpec *spec, FILE_DateValue *value)
{
	// The output is zeroed first, so every failure path, including bad parameters, leaves 0.
	if (value)
		*value = 0;
	if (spec == nullptr || value == nullptr)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrBadParameter);
	// Day is checked only against 31 here; month length is checked after mktime.
	if (!InRange(spec->year, 1, 9999) || !InRange(spec->month, 1, 12) ||
	    !InRange(spec->day, 1, 31) || !InRange(spec->hour, 0, 23) || !InRange(spec->minute, 0, 59) ||
	    !InRange(spec->second, 0, 59))
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrInvalidDate);
	struct tm local = {};
	local.tm_year = spec->year - 1900;
	local.tm_mon = spec->month - 1;
	local.tm_mday = spec->day;
	local.tm_hour = spec->hour;
	local.tm_min = spec->minute;
	local.tm_sec = spec->second;
	// A value of -1 lets mktime decide whether daylight saving time applies at that local time.
	local.tm_isdst = -1;
	const time_t t = mktime(&local);
	/* mktime moves 31 April to 1 May; such a day does not exist. */
	if (local.tm_mday != spec->day || local.tm_mon != spec->month - 1)
		return FILEp_ReportCode(FILEp_SiteDates, VT_ErrBadParam, FILEp_StrInvalidDate);
	*value = (FILE_DateValue)t;
	return VT_ErrNone;
}
