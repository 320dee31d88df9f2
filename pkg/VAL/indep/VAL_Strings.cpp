/*
 * Holds VAL's message texts and the reporting functions that read them. VALp_G_STRtab is indexed
 * by the VALp_Str enum, and the static assert keeps its length equal to VALp_StrCount plus the end
 * marker. Refusals report a failed verification and answer VT_ErrBadParam. Named and conversion
 * reports substitute arguments into the shared U buffer and log it at error severity. VALp_G_STRs
 * must be filled before VAL_Birth, which checks its count.
 */
#include "VAL.h"

#include "STR.h"
#include "U.h"
#include "VAL/indep/VALp_Core.h"

STR_Table VALp_G_STRs;

const char *const VALp_G_STRtab[] = {
	"VAL type \"^1\" already registered.",
	"unable to convert from type ^L1 to type ^2.",
	"can not save type \"^1\" to a file.",
	"unable to recognize type \"^1\".",
	"allocated VAL",
	"unimplemented",
	"typed values used before VAL_Birth",
	"null value, type or output",
	"negative count of values",
	"count of 0 values",
	"type id outside the registry",
	"type name null, empty or longer than 35 characters",
	"only a type registered after birth can be unregistered",
	"values of different types",
	"overlapping value arrays",
	"buffer too small for the flattened values",
	"flattened values header truncated",
	"flattened type name without terminator",
	"flattened data truncated",
	"flattened data size does not match the values",
	"type cannot be read from a file",
	"more flattened values than room",
	"text size below 1",
	"flattened values larger than 4 GB",
	STR_TAB_END,
};

static_assert(sizeof VALp_G_STRtab / sizeof VALp_G_STRtab[0] == VALp_StrCount + 1,
              "every message index has its text");

ErrCode VALp_Refuse(int32_t site, int32_t messageIndex)
{
	U_ReportFailedVerification(VALp_Loc(site), 0, nullptr, STRp_Lookup(&VALp_G_STRs, messageIndex));
	return VT_ErrBadParam;
}

ErrCode VALp_ReportNamed(int32_t site, ErrCode code, const char *name)
{
	// The code's offset from VAL_ErrAlreadyRegistered picks the text, so the codes must follow the
	// table's order; a code two past it reads VALp_StrCannotSave.
	const int32_t index = VALp_StrAlreadyRegistered + (code - VAL_ErrAlreadyRegistered);
	U_SubString(Up_G_buffer, U_BUFFER_SIZE, STRp_Lookup(&VALp_G_STRs, index), name);
	Up_G_err_buf = 0;
	Up_ReportError(VALp_Loc(site), U_SevError);
	return code;
}

ErrCode VALp_ReportCannotConvert(int32_t site, int32_t sourceId, const char *targetName)
{
	U_SubString(Up_G_buffer, U_BUFFER_SIZE, STRp_Lookup(&VALp_G_STRs, VALp_StrCannotConvert),
	            sourceId, targetName);
	Up_G_err_buf = 0;
	Up_ReportError(VALp_Loc(site), U_SevError);
	return VAL_ErrCannotConvert;
}

const char *VALp_AllocationName()
{
	return STRp_Lookup(&VALp_G_STRs, VALp_StrAllocationName);
}
