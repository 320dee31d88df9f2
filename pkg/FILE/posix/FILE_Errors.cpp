/*
 * Maps a POSIX errno value to the package's error codes. Zero becomes VT_ErrNone, and related
 * errnos share one code: ENOSPC, EDQUOT and EFBIG, for example, all give dskFulErr. Any value not
 * listed falls back to ioErr.
 */
#include <cerrno>

#include "FILE/posix/FILEp_Posix.h"

ErrCode FILE_TranslateError(int32_t errnoValue)
{
	switch (errnoValue) {
	case 0:
		return VT_ErrNone;
	case ENOENT:
		return fnfErr;
	case ENOTDIR:
		return dirNFErr;
	case ENOSPC:
	case EDQUOT:
	case EFBIG:
		return dskFulErr;
	case EACCES:
	case EPERM:
		return permErr;
	case EROFS:
		return wPrErr;
	case EEXIST:
		return dupFNErr;
	case ENOTEMPTY:
	case EBUSY:
	case ETXTBSY:
		return fBsyErr;
	case EMFILE:
	case ENFILE:
		return tmfoErr;
	case ENAMETOOLONG:
	case ELOOP:
	case EILSEQ:
		return bdNamErr;
	case EINVAL:
	case EOVERFLOW:
		return paramErr;
	case EBADF:
		return rfNumErr;
	case ENOMEM:
		return memFullErr;
	case ENODEV:
	case ENXIO:
		return nsvErr;
	case EISDIR:
		return FILE_ErrIsDirectory;
	case ENOTSUP:
		return VT_ErrUnsupportedEnv;
	default:
		return ioErr;
	}
}
