/*
 * Opens and closes a resource file kept beside a specified file, recording it in the specification
 * record's resFileOpen flag and resRefNum. FILE_OpenResFile validates the spec, the permission and
 * the file, creates the fork file on writable opens when it is absent, then opens it and stores
 * the reference. FILE_CloseResFile and the shared FILEp_CloseResFile close it and clear that
 * state.
 */
#include <cerrno>

#include "FILE/posix/FILEp_Posix.h"

ErrCode FILEp_CloseResFile(FILEp_SpecRec &rec, int32_t site)
{
	// Closing with nothing open is a quiet success, so FILE_Dispose can call this whether or not a
	// resource file was opened.
	if (!rec.resFileOpen)
		return VT_ErrNone;
	CloseResFile(rec.resRefNum);
	// ResError is read before the record is cleared. The record is reset even when the close
	// fails, so the spec never stays marked open.
	const OSErr err = ResError();
	rec.resFileOpen = 0;
	rec.resRefNum = 0;
	if (err != noErr)
		return FILEp_ReportFailure(site, err, FILEp_StrClosingResources, FILEp_FullPath(rec));
	return VT_ErrNone;
}

ErrCode FILE_OpenResFile(FILE_Spec spec, int32_t permission, int16_t *refNum)
{
	// -1 goes out before any check, so every failure leaves the caller a non-reference.
	if (refNum)
		*refNum = -1;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteResFile, &rec))
		return err;
	if (refNum == nullptr || (permission != FILE_PermRead && permission != FILE_PermWrite &&
	                          permission != FILE_PermReadWrite))
		return FILEp_ReportCode(FILEp_SiteResFile, VT_ErrBadParam, FILEp_StrBadParameter);
	if (!FILEp_HasName(*rec))
		return FILEp_ReportNoName(FILEp_SiteResFile);
	// A spec that already holds a resource file or an open resource fork is refused.
	if (rec->resFileOpen || rec->resource.permission != FILE_Closed)
		return FILEp_ReportState(FILEp_SiteResFile, opWrErr, FILEp_StrCannotOpenFile, FILEp_StrOpen);
	const std::string path = FILEp_FullPath(*rec);
	struct stat st;
	if (!FILEp_Stat(path, &st))
		return FILEp_ReportErrno(FILEp_SiteResFile, errno, FILEp_StrOpeningResources, path);
	if (S_ISDIR(st.st_mode))
		return FILEp_ReportState(FILEp_SiteResFile, FILE_ErrIsDirectory, FILEp_StrCannotDirectory,
		                         FILEp_StrOpen);
	const std::string forkPath = FILEp_ResourceForkPath(path);
	// Any permission that carries the FILE_PermWrite bit may create the fork file.
	const bool writable = (permission & FILE_PermWrite) != 0;
	if (writable && !FILEp_EntryExists(forkPath)) {
		if (OSErr err = EMUL_CreateResFile(forkPath.c_str()))
			return FILEp_ReportFailure(FILEp_SiteResFile, err, FILEp_StrOpeningResources, path);
	}
	const int16_t ref = EMUL_OpenResFile(forkPath.c_str(), writable ? 0 : 1);
	// A reference of zero or less is a failure. When ResError still reads noErr, resFNotFound is
	// reported, so the failure never passes as success.
	if (ref <= 0) {
		const OSErr err = ResError();
		return FILEp_ReportFailure(FILEp_SiteResFile, err ? err : resFNotFound,
		                           FILEp_StrOpeningResources, path);
	}
	rec->resFileOpen = 1;
	rec->resRefNum = ref;
	*refNum = ref;
	return VT_ErrNone;
}

ErrCode FILE_CloseResFile(FILE_Spec spec)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteResFile, &rec))
		return err;
	// Unlike FILEp_CloseResFile, the public close reports fnOpnErr when nothing is open.
	if (!rec->resFileOpen)
		return FILEp_ReportState(FILEp_SiteResFile, fnOpnErr, FILEp_StrCannotClosedFile,
		                         FILEp_StrClose);
	return FILEp_CloseResFile(*rec, FILEp_SiteResFile);
}
