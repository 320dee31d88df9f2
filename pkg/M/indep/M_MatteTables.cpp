/*
 * Keeps one shared, reference-counted pair of 256 x 256 byte tables indexed by a * 256 + c: fcm
 * holds a * c / 255 rounded, and fcd holds 255 * c / a rounded, or 255 when c >= a. The first
 * acquire allocates and fills the pair, and the last matching release frees it.
 */
#include "M.h"

#include "U.h"

namespace {

constexpr int32_t kSiteMatteTables = 0x1D;

/* Both tables live in one block: fcm first, fcd after it. */
Ptr gTables = nullptr;
int32_t gUsers = 0;

void BuildTables(uint8_t *fcm, uint8_t *fcd)
{
	for (int32_t a = 0; a < 256; ++a) {
		for (int32_t c = 0; c < 256; ++c) {
			fcm[a * 256 + c] = static_cast<uint8_t>((a * c + 127) / 255);
			// c < a also rules out a = 0 as a divisor. For a = 128 and c = 64: (16320 + 64) / 128
			// = 128.
			fcd[a * 256 + c] = static_cast<uint8_t>(c < a ? (255 * c + a / 2) / a : 255);
		}
	}
}

} // namespace

ErrCode M_AcquireMatteTables(const uint8_t **fcm, const uint8_t **fcd)
{
	if (fcm == nullptr || fcd == nullptr)
		return Up_ReportPkgErrString(VT_LOC(VT_PkgM, kSiteMatteTables), U_SevError, VT_ErrBadParam,
		                             "premultiply tables");
	*fcm = nullptr;
	*fcd = nullptr;
	if (gTables == nullptr) {
		gTables = U_AllocatePtr(VT_LOC(VT_PkgM, kSiteMatteTables), "premultiply tables",
		                        2 * M_MATTE_TABLE_SIZE, 0);
		// The out pointers were cleared above, so a failed allocation leaves them null and gUsers
		// unchanged.
		if (gTables == nullptr)
			return VT_ErrOutOfMemory;
		auto *bytes = reinterpret_cast<uint8_t *>(gTables);
		BuildTables(bytes, bytes + M_MATTE_TABLE_SIZE);
	}
	++gUsers;
	*fcm = reinterpret_cast<const uint8_t *>(gTables);
	*fcd = *fcm + M_MATTE_TABLE_SIZE;
	return VT_ErrNone;
}

ErrCode M_ReleaseMatteTables(void)
{
	if (gUsers == 0)
		return Up_ReportPkgErrString(VT_LOC(VT_PkgM, kSiteMatteTables), U_SevError, VT_ErrDeath,
		                             "premultiply tables");
	if (--gUsers == 0) {
		U_FreePtr(gTables);
		gTables = nullptr;
	}
	return VT_ErrNone;
}
