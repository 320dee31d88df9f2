/*
 * Builds FILE's error reports. Message texts are looked up in the package string table, and "%s"
 * in them is filled with a single argument. Reports are passed to U's reporting calls with a
 * location code made from the FILE package and a site. Each report function returns the code it
 * was given, so callers can write return FILEp_Report....
 */
#include <cerrno>
#include <cstdio>

#include "FILE/indep/FILEp.h"
#include "STR.h"
#include "U.h"

const char *FILEp_Str(int32_t index)
{
	return STRp_Lookup(&FILEp_G_STRs, index);
}

// Every "%s" gets arg and "%%" becomes '%'; any other '%' is copied as it is. "a %s b %%" with "x"
// gives "a x b %".
std::string FILEp_Format(std::string_view text, std::string_view arg)
{
	std::string out;
	out.reserve(text.size() + arg.size());
	for (size_t i = 0; i < text.size(); ++i) {
		const std::string_view rest = text.substr(i);
		if (rest.starts_with("%s")) {
			out += arg;
			++i;
		} else if (rest.starts_with("%%")) {
			out += '%';
			++i;
		} else {
			out += text[i];
		}
	}
	return out;
}

ErrCode FILEp_ReportText(int32_t site, ErrCode code, const std::string &text, int32_t severity)
{
	// The text goes through "%s", so its percent signs are never read as a format; snprintf cuts
	// it to U_BUFFER_SIZE.
	std::snprintf(Up_G_buffer, U_BUFFER_SIZE, "%s", text.c_str());
	// Only a negative code is kept in Up_G_err_buf; anything else stores 0.
	Up_G_err_buf = code < 0 ? code : 0;
	Up_ReportError(VT_LOC(VT_PkgFILE, site), severity);
	return code;
}

ErrCode FILEp_ReportCode(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportPkgErrString(VT_LOC(VT_PkgFILE, site), U_SevError, code, FILEp_Str(textIndex));
	return code;
}

ErrCode FILEp_ReportState(int32_t site, ErrCode code, int32_t templateIndex, int32_t verbIndex)
{
	return FILEp_ReportText(site, code, FILEp_Format(FILEp_Str(templateIndex), FILEp_Str(verbIndex)));
}

ErrCode FILEp_ReportNoName(int32_t site)
{
	return FILEp_ReportText(site, bdNamErr, FILEp_Str(FILEp_StrMustIncludeName));
}

ErrCode FILEp_ReportFailure(int32_t site, ErrCode code, int32_t verbIndex, const std::string &path)
{
	// Five codes have texts of their own. Any other code fills "^1 file "^2"." with the verb and
	// path. That text is reported as a system error when the code is negative and as a package
	// error otherwise.
	switch (code) {
	case fnfErr:
		return FILEp_ReportText(site, code, FILEp_Format(FILEp_Str(FILEp_StrNotFound), path));
	case dskFulErr:
		return FILEp_ReportText(site, code, FILEp_Str(FILEp_StrDiskFull));
	case eofErr:
		return FILEp_ReportText(site, code, FILEp_Str(FILEp_StrReadPastEnd));
	case permErr:
		return FILEp_ReportText(site, code, FILEp_Format(FILEp_Str(FILEp_StrCantAccess), path));
	case dupFNErr:
		return FILEp_ReportText(site, code, FILEp_Format(FILEp_Str(FILEp_StrAlreadyExists), path));
	default:
		break;
	}
	char text[U_BUFFER_SIZE];
	U_SubString(text, (int32_t)sizeof text, FILEp_Str(FILEp_StrVerbFile), FILEp_Str(verbIndex),
	            path.c_str());
	const LocCode loc = VT_LOC(VT_PkgFILE, site);
	if (code < 0)
		Up_ReportSyserrString(loc, U_SevError, code, text);
	else
		Up_ReportPkgErrString(loc, U_SevError, code, text);
	return code;
}

/* A name too long for the file system and a path too long for it have their own texts. */
static bool HasOverlongName(const std::string &path)
{
	size_t start = 0;
	// The test is <=, so the part after the last slash is checked as well, including the empty one
	// after a trailing slash.
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		if (end - start > 255)
			return true;
		start = end + 1;
	}
	return false;
}

ErrCode FILEp_ReportErrno(int32_t site, int err, int32_t verbIndex, const std::string &path)
{
	if (err == ENAMETOOLONG) {
		// A path shorter than FILE_PATH_MAX - 7 bytes, or one with a component over 255 bytes, is
		// blamed on a name; otherwise it is reported as nested too deeply.
		if (HasOverlongName(path) || path.size() < FILE_PATH_MAX - 1 - 6)
			return FILEp_ReportText(site, bdNamErr, FILEp_Str(FILEp_StrNameTooLong));
		return FILEp_ReportText(site, bdNamErr, FILEp_Format(FILEp_Str(FILEp_StrPathTooDeep), path));
	}
	// Other errno values are translated by FILE_TranslateError and then reported through
	// FILEp_ReportFailure.
	return FILEp_ReportFailure(site, FILE_TranslateError(err), verbIndex, path);
}
