/*
 * Mp_Matrix.h -- what the matrix sources share (private to the library): report sites, the
 * reporting of their failures, and the 3x3 cofactor helpers that the C functions and the classes
 * both use.
 */
#ifndef MP_MATRIX_H
#define MP_MATRIX_H

#include "M.h"
#include "M.h"

/* Site numbers of the matrix reports, (17 << 16) | site. */
enum {
	Mp_SiteMatrix4Invert = 0x2D, /* also the decomposition */
	Mp_SiteNormalVector = 0x2E,
	Mp_SitePlaneIntersect = 0x2F,
	Mp_SiteMatrixBadParam = 0x30,
	Mp_SiteMatrix3Invert = 0x31,
	Mp_SiteFixMatrix = 0x32,
	Mp_SiteNormalMatrix = 0x33
};


/* Reports code with text at (17 << 16) | site, severity 8; answers code. */
ErrCode Mp_ReportMatrixError(ErrCode code, int32_t site, const char *text);
/* Reports a null or out-of-range argument of the named function; answers 3. */
ErrCode Mp_MatrixBadParam(const char *function);

/* The 3x3 adjugate (transposed cofactor matrix) and determinant; out may be m. */
void Mp_Matrix3Adjugate(const M_Matrix3 &m, M_Matrix3 &adjugate, double &det);

#endif
