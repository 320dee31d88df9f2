/*
 * Holds the package's message and phrase texts and the helpers that turn an error code and a call
 * site into a reported message and return the same code, so callers can write return
 * TDBp_Report(...). Texts are looked up by index through TDBp_Str, so the order of TDBp_G_STRtab
 * must match the TDBp_Str* constants; the static_assert checks only the count. The check functions
 * validate a stream in layers: TDBp_Check for structural soundness, then the keyed, key-index,
 * spatial and interpolation checks built on top of it, each reporting through these helpers.
 */
#include "TDB/indep/TDBp.h"

#include <cstdio>

#include "EMUL.h"
#include "STR.h"

// Entries with %s are filled with a phrase from this same table; one entry takes the interpolation
// number and another the unknown error code.
const char *const TDBp_G_STRtab[] = {
	"time stream operation",
	"time stream",
	"attempt to %s an internally damaged time stream.",
	"attempt to %s time stream key value.",
	"attempt to %s a constant time stream.",
	"attempt to %s a time stream with no key values.",
	"invalid time scale in %s.",
	"%s caused time value overflow.",
	"attempt to %s a time stream at a time position not representable in the stream time scale.",
	"interpolation method not allowed for this stream (%d).",
	"invalid time stream information in file (%s).",
	"attempt to %s a non-spatial stream.",
	"only 2d spatial streams allow arc-length interpolation",
	"only 2d or 3d spatial streams are allowed for this operation.",
	"custom streams are not allowed for this operation.",
	"unknown error (%ld).",
	"Expression info block",
	"multiple value interpolation array",
	"adaptive stream temporary data",
	"invalid time stream rescaling technique",
	"key data size mismatch",
	"no custom interp function specified",
	"stream isn't spatial",
	"time stream key index",
	"Some interpolated values may be incorrect in this project due to nearly overlapping keyframes.",
	"old-style header info",
	"unrecognized chunk ID",
	"old-style header length",
	"header length",
	"unknown old-style interpolation constant",
	"unknown old-style data type constant",
	"multiple value interpolation array",
	"tangent data",
	"header info",
	"create",
	"dispose",
	"get a value from",
	"insert a key value into",
	"remove a key value from",
	"alter a key value in",
	"duplicate",
	"merge",
	"write out",
	"read in",
	"overwrite an already existing",
	"get a key value from",
	"inquire about a key value in",
	"time stream rescale",
	"unable to inquire derivative",
	"compute derivative to a non-spatial",
	"move a key onto an already existing",
	"change",
	"convert the dimensions of",
	"copy a key value of",
	"set the expression of",
	"update",
	"iterate over",
	"use the path of",
	STR_TAB_END,
};
// One entry per text index plus the STR_TAB_END terminator.
static_assert(sizeof TDBp_G_STRtab / sizeof TDBp_G_STRtab[0] == TDBp_StrCount + 1);

// Starts empty; TDBp_Str reads texts only through it.
STR_Table TDBp_G_STRs = {};

const char *TDBp_Str(int32_t index)
{
	return STRp_Lookup(&TDBp_G_STRs, index);
}

// Combines the package with the call site into the location attached to each report.
static LocCode Loc(int32_t site)
{
	return VT_LOC(VT_PkgTDB, site);
}

/* The message of a code that takes the operation's phrase; -1 for the others. */
static int32_t PhrasedMessage(ErrCode code)
{
	switch (code) {
	case VT_ErrInternalDamaged: return TDBp_StrDamaged;
	case TDB_ErrKeyExists: return TDBp_StrKeyExists;
	case TDB_ErrConstant: return TDBp_StrConstant;
	case TDB_ErrNoKeys: return TDBp_StrNoKeys;
	case TDB_ErrTimeScale: return TDBp_StrTimeScale;
	case TDB_ErrTimeOverflow: return TDBp_StrOverflow;
	case TDB_ErrTimeNotRepresentable: return TDBp_StrNotRepresentable;
	case TDB_ErrNotSpatial: return TDBp_StrNotSpatial;
	default: return -1;
	}
}

// Messages that take no argument.
static int32_t FixedMessage(ErrCode code)
{
	switch (code) {
	case TDB_ErrArcLength2D: return TDBp_StrArcLength2D;
	case TDB_ErrNot2DOr3D: return TDBp_StrNot2DOr3D;
	case TDB_ErrCustom: return TDBp_StrCustom;
	default: return -1;
	}
}

// A phrased message names the operation: a message of the form "attempt to %s a constant time
// stream." is filled with the text at phraseIndex. Codes without a known message report as unknown
// with their numeric value. snprintf truncates text longer than the buffer.
ErrCode TDBp_Report(int32_t site, ErrCode code, int32_t phraseIndex)
{
	char text[U_BUFFER_SIZE];
	if (int32_t phrased = PhrasedMessage(code); phrased >= 0)
		std::snprintf(text, sizeof text, TDBp_Str(phrased), TDBp_Str(phraseIndex));
	else if (int32_t fixed = FixedMessage(code); fixed >= 0)
		std::snprintf(text, sizeof text, "%s", TDBp_Str(fixed));
	else
		std::snprintf(text, sizeof text, TDBp_Str(TDBp_StrUnknownError), (long)code);
	Up_ReportErrString(Loc(site), U_SevError, text);
	return code;
}

// The interpolation number goes into the message and the return value is always TDB_ErrInterp.
ErrCode TDBp_ReportInterp(int32_t site, int32_t interp)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, TDBp_Str(TDBp_StrInterp), (int)interp);
	Up_ReportErrString(Loc(site), U_SevError, text);
	return TDB_ErrInterp;
}

// Every bad parameter reports the same generic operation text and returns VT_ErrBadParam.
ErrCode TDBp_BadParam(int32_t site)
{
	return TDBp_ReportDetail(site, VT_ErrBadParam, TDBp_StrOperation);
}

// The code and the detail text are handed to the reporter separately instead of being formatted
// here.
ErrCode TDBp_ReportDetail(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportPkgErrString(Loc(site), U_SevError, code, TDBp_Str(textIndex));
	return code;
}

// File information errors always report at the read site and return TDB_ErrFileInfo.
ErrCode TDBp_ReportFileInfo(int32_t whatIndex)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, TDBp_Str(TDBp_StrFileInfo), TDBp_Str(whatIndex));
	Up_ReportErrString(Loc(TDBp_SiteRead), U_SevError, text);
	return TDB_ErrFileInfo;
}

ErrCode TDBp_ReportText(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportErrString(Loc(site), U_SevError, TDBp_Str(textIndex));
	return code;
}

/* ---- checks ---------------------------------------------------------------------------------------- */

ErrCode TDBp_Check(TDB_StreamHandle stream, int32_t site, int32_t phrase)
{
	// An invalid or empty handle is a parameter error, not damage, since nothing can be read from
	// it.
	Handle h = reinterpret_cast<Handle>(stream);
	if (!EMUL_IsValidHandle(h) || *h == nullptr)
		return TDBp_BadParam(site);
	const Size size = GetHandleSize(h);
	// The header size is checked before any field is read.
	if (size < (Size)sizeof(TDB_Stream))
		return TDBp_Report(site, VT_ErrInternalDamaged, phrase);
	const TDB_Stream &s = TDBp_Rec(stream);
	bool sound = s.magic == TDB_STREAM_MAGIC && s.dimensions >= 1 && s.timeScale != 0;
	sound = sound && (s.desc.customSize != 0 || s.desc.valueType < TDB_TypeCount);
	sound = sound && size >= (Size)TDBp_BlockSize(s);
	// A constant stream must have no key list and a keyed stream must have one.
	sound = sound && (TDBp_IsConstant(s) ? s.keys == nullptr : s.keys != nullptr);
	// The key list must be a valid handle whose header carries the list magic and this stream's
	// key size.
	if (sound && s.keys)
		sound = EMUL_IsValidHandle(reinterpret_cast<Handle>(s.keys)) && (**s.keys).magic == LIST_MAGIC &&
		        (**s.keys).itemSize == TDBp_KeySize(s);
	if (!sound)
		return TDBp_Report(site, VT_ErrInternalDamaged, phrase);
	return VT_ErrNone;
}

// Adds to TDBp_Check that the stream has keys to work on rather than a single constant value.
ErrCode TDBp_CheckKeyed(TDB_StreamHandle stream, int32_t site, int32_t phrase)
{
	if (ErrCode err = TDBp_Check(stream, site, phrase))
		return err;
	if (TDBp_IsConstant(TDBp_Rec(stream)))
		return TDBp_Report(site, TDB_ErrConstant, phrase);
	return VT_ErrNone;
}

ErrCode TDBp_CheckKey(TDB_StreamHandle stream, int32_t site, int32_t phrase, int32_t index)
{
	if (ErrCode err = TDBp_CheckKeyed(stream, site, phrase))
		return err;
	const int32_t count = TDBp_NumKeys(TDBp_Rec(stream));
	if (count == 0)
		return TDBp_Report(site, TDB_ErrNoKeys, phrase);
	// An empty stream reports no keys before the index is examined; any other out-of-range index
	// reports VT_ErrOutOfRange.
	if (index < 0 || index >= count)
		return TDBp_ReportDetail(site, VT_ErrOutOfRange, TDBp_StrKeyIndex);
	return VT_ErrNone;
}

ErrCode TDBp_CheckSpatial(TDB_StreamHandle stream, int32_t site, int32_t phrase)
{
	if (ErrCode err = TDBp_Check(stream, site, phrase))
		return err;
	if (!TDBp_IsSpatial(TDBp_Rec(stream)))
		return TDBp_Report(site, TDB_ErrNotSpatial, phrase);
	return VT_ErrNone;
}

// Bit interp-1 of the mask allows each of interpolations 1 to 15: interp 3 needs bit 2, the value
// 4. Zero and values above 15 are never allowed.
bool TDBp_InterpAllowed(uint16_t mask, int32_t interp)
{
	// All negative values share one mask bit, and only down to INT8_MIN.
	if (interp < 0)
		return interp >= INT8_MIN && (mask & TDB_IMASK_NEGATIVE) != 0;
	return interp >= 1 && interp <= 15 && (mask & (1u << (interp - 1))) != 0;
}

ErrCode TDBp_CheckInterp(uint16_t mask, int32_t interp, int32_t site)
{
	if (!TDBp_InterpAllowed(mask, interp))
		return TDBp_ReportInterp(site, interp);
	return VT_ErrNone;
}
