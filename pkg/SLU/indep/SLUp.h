/*
 * SLUp.h -- what the sources of SLU share (private to the library): message indices, report
 * sites, reporting and big-endian helpers.
 */
#ifndef SLUP_H
#define SLUP_H

#include "SLU.h"

/* Indices into SLUp_G_STRtab. */
enum {
	SLUp_StrMissingData = 0,
	SLUp_StrDamagedChunk,      /* "damaged chunk in file (%s)." */
	SLUp_StrPastContainer,
	SLUp_StrListTooShort,
	SLUp_StrHeaderCutShort,
	SLUp_StrLoadingSaving,
	SLUp_StrWritingToFile,
	SLUp_StrChunkTooBig,
	SLUp_StrBadParameter,
	SLUp_StrAllocChunkData,
	SLUp_StrAllocAliasData,
	SLUp_StrCount
};

/* Site numbers of SLU's location codes, (33 << 16) | site. Site 1 is the version check. */
enum {
	SLUp_SiteInitFile = 2,
	SLUp_SiteBeginWrite,
	SLUp_SiteEndWrite,
	SLUp_SiteWriteAtom,
	SLUp_SiteWriteHandle,
	SLUp_SiteDescend,
	SLUp_SiteAscend,
	SLUp_SiteRead,
	SLUp_SiteReadAtom,
	SLUp_SiteReadHandle,
	SLUp_SiteWriteAlias,
	SLUp_SiteReadAlias
};

const char *SLUp_Str(int32_t index);
/* Reports the message textIndex exactly as it stands; answers code. */
ErrCode SLUp_ReportText(int32_t site, ErrCode code, int32_t textIndex);
/* Reports the message textIndex with the English text of code appended; answers code. */
ErrCode SLUp_ReportCode(int32_t site, ErrCode code, int32_t textIndex);
/* "damaged chunk in file (<what>)."; answers SLU_ErrDamagedChunk. */
ErrCode SLUp_ReportDamaged(int32_t site, int32_t whatIndex);
/* Checks the file state every entry point takes: 3 (reported) for a null state or file. */
ErrCode SLUp_CheckState(const SLU_File *state, int32_t site);
/* Checks that a cursor is open: 2 "loading/saving structure." otherwise. */
ErrCode SLUp_CheckOpen(const SLU_Cursor *cursor, int32_t site);

inline void SLUp_PutU32(uint8_t *out, uint32_t value)
{
	out[0] = (uint8_t)(value >> 24);
	out[1] = (uint8_t)(value >> 16);
	out[2] = (uint8_t)(value >> 8);
	out[3] = (uint8_t)value;
}

inline uint32_t SLUp_GetU32(const uint8_t *in)
{
	return ((uint32_t)in[0] << 24) | ((uint32_t)in[1] << 16) | ((uint32_t)in[2] << 8) | in[3];
}

inline bool SLUp_IsListId(ResType id)
{
	return id == SLU_ID_LIST || id == SLU_ID_RIFX || id == SLU_ID_RIFF;
}

/* The bytes a chunk of data size occupies after its header: the data and its pad byte. */
inline int64_t SLUp_PaddedSize(uint32_t size)
{
	return (int64_t)size + (size & 1);
}

#endif
