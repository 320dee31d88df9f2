#include "M/indep/Mp_Matrix.h"

#include "U.h"

ErrCode Mp_ReportMatrixError(ErrCode code, int32_t site, const char *text)
{
	Up_ReportErrString(VT_LOC(VT_PkgM, site), U_SevError, text);
	return code;
}

ErrCode Mp_MatrixBadParam(const char *function)
{
	/* Shown as "<function> -- a bad parameter was passed." */
	Up_ReportPkgErrString(VT_LOC(VT_PkgM, Mp_SiteMatrixBadParam), U_SevError, VT_ErrBadParam, function);
	return VT_ErrBadParam;
}
