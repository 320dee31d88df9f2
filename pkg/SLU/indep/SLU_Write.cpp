/*
 * Writes chunks in the layout the reader walks: an 8-byte big-endian id and size, a 4-byte list
 * type for lists, the data, and a zero pad byte after odd-sized data. SLU_BeginChunkWrite writes
 * the header at the current position and returns an open cursor, and everything written after it
 * counts as the chunk's data. SLU_EndChunkWrite then measures that data, pads it and patches the
 * size field when it differs from the size first written. Chunks nest by beginning an inner one
 * before ending the outer, and they are ended innermost first.
 */
#include "SLU/indep/SLUp.h"

#include "EMUL.h"
#include "STR.h"
#include "U.h"

ErrCode SLU_InitFile(FILE_Spec file, SLU_File *state)
{
	// A zero count means SLU's strings were never installed, so no message could be shown; that is
	// reported as a forgotten initialization.
	if (SLUp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgSLU);
	if (file == nullptr || state == nullptr)
		return SLUp_ReportCode(SLUp_SiteInitFile, VT_ErrBadParam, SLUp_StrBadParameter);
	state->file = file;
	state->reserved = 0;
	state->flag = 1;
	return VT_ErrNone;
}

ErrCode SLU_BeginChunkWrite(SLU_File *state, ResType id, uint32_t size, ResType listType,
                            SLU_Cursor *cursor)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteBeginWrite))
		return err;
	if (cursor == nullptr)
		return SLUp_ReportCode(SLUp_SiteBeginWrite, VT_ErrBadParam, SLUp_StrBadParameter);
	cursor->mark = 0;
	// A list's size also counts its 4-byte list type, so the sum must still fit in 32 bits.
	if (listType != 0 && size > UINT32_MAX - 4)
		return SLUp_ReportCode(SLUp_SiteBeginWrite, VT_ErrOutOfRange, SLUp_StrWritingToFile);
	// The size may be provisional: a list begun with 0 is written as 4 and corrected when it ends.
	const uint32_t written = listType != 0 ? size + 4 : size;
	int64_t position = 0;
	if (ErrCode err = FILE_InqPos(state->file, &position))
		return err;
	uint8_t header[12];
	SLUp_PutU32(header, id);
	SLUp_PutU32(header + 4, written);
	SLUp_PutU32(header + 8, listType);
	if (ErrCode err = FILE_Write(state->file, listType != 0 ? 12 : 8, header))
		return err;
	cursor->id = id;
	cursor->size = written;
	cursor->listType = listType;
	// dataStart lies just past the 8-byte id and size, so for a list it points at the list type.
	cursor->dataStart = position + 8;
	cursor->mark = SLU_CURSOR_OPEN;
	return VT_ErrNone;
}

ErrCode SLU_EndChunkWrite(SLU_File *state, SLU_Cursor *cursor)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteEndWrite))
		return err;
	if (ErrCode err = SLUp_CheckOpen(cursor, SLUp_SiteEndWrite))
		return err;
	int64_t position = 0;
	if (ErrCode err = FILE_InqPos(state->file, &position))
		return err;
	// Example: a list begun at 0 has dataStart 8; after its type and 5 data bytes the file is at
	// 17, giving length 9.
	const int64_t length = position - cursor->dataStart;
	if (length < 0 || length > (int64_t)UINT32_MAX)
		return SLUp_ReportCode(SLUp_SiteEndWrite, VT_ErrOutOfRange, SLUp_StrWritingToFile);
	const uint32_t size = (uint32_t)length;
	// The pad byte follows the data but is not counted in the size.
	if (size & 1) {
		static const uint8_t pad = 0;
		if (ErrCode err = FILE_Write(state->file, 1, &pad))
			return err;
	}
	// Continuing the example, 9 differs from the 4 first written, so the field at 4 is rewritten
	// and the file moves on to 8 + 10 = 18.
	if (size != cursor->size) {
		uint8_t field[4];
		SLUp_PutU32(field, size);
		if (ErrCode err = FILE_SetPos(state->file, FILE_FromStart, cursor->dataStart - 4))
			return err;
		if (ErrCode err = FILE_Write(state->file, 4, field))
			return err;
		if (ErrCode err = FILE_SetPos(state->file, FILE_FromStart,
		                              cursor->dataStart + SLUp_PaddedSize(size)))
			return err;
		cursor->size = size;
	}
	cursor->mark = 0;
	return VT_ErrNone;
}

ErrCode SLU_WriteAtom(SLU_File *state, ResType id, int64_t size, const void *data)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteWriteAtom))
		return err;
	if (size < 0 || (data == nullptr && size > 0))
		return SLUp_ReportCode(SLUp_SiteWriteAtom, VT_ErrBadParam, SLUp_StrBadParameter);
	if (size > (int64_t)UINT32_MAX)
		return SLUp_ReportCode(SLUp_SiteWriteAtom, VT_ErrOutOfRange, SLUp_StrWritingToFile);
	SLU_Cursor cursor;
	if (ErrCode err = SLU_BeginChunkWrite(state, id, (uint32_t)size, 0, &cursor))
		return err;
	if (size > 0) {
		if (ErrCode err = FILE_Write(state->file, size, data))
			return err;
	}
	return SLU_EndChunkWrite(state, &cursor);
}

ErrCode SLU_WriteHandle(SLU_File *state, ResType id, Handle h)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteWriteHandle))
		return err;
	if (!EMUL_IsValidHandle(h))
		return SLUp_ReportCode(SLUp_SiteWriteHandle, VT_ErrBadParam, SLUp_StrBadParameter);
	HLock(h);
	// The handle is locked so its data cannot move while FILE_Write copies from it.
	const ErrCode err = SLU_WriteAtom(state, id, GetHandleSize(h), *h);
	HUnlock(h);
	return err;
}
