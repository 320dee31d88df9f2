/*
 * Reads a chunk file of big-endian headers: each chunk is a 4-byte id and a 4-byte size, list
 * chunks (per SLUp_IsListId) add a 4-byte list type counted in that size, and data is padded to
 * even length. A search starts at the current file position and walks siblings up to the parent's
 * end or the file's end. Callers must therefore stand at the start of the parent's data, which a
 * successful descend into that parent leaves them at. A found chunk comes back as an open cursor;
 * SLU_Read and SLU_Ascend require it open, and ascending moves past its padded data and closes it.
 */
#include "SLU/indep/SLUp.h"

#include "EMUL.h"
#include "U.h"

namespace {

/* Where the siblings of a search end: the end of the parent's data, or the end of the file. */
ErrCode SearchBound(SLU_File &state, const SLU_Cursor *parent, int64_t *bound)
{
	// parent->size counts a list's type too, so this bound is the true end of the parent's bytes.
	if (parent != nullptr) {
		*bound = parent->dataStart + (int64_t)parent->size;
		return VT_ErrNone;
	}
	return FILE_InqLargeSize(state.file, bound);
}

bool Matches(const SLU_Cursor &chunk, ResType id, ResType listType)
{
	// An id of 0 takes the first chunk of any kind; a listType of 0 accepts any list type, and
	// also non-list chunks, whose listType is 0, whenever the id agrees.
	if (id == 0)
		return true;
	return chunk.id == id && (listType == 0 || chunk.listType == listType);
}

/* Reads the header of the chunk at position, which lies before bound, and checks that the chunk
 * stays within bound. Leaves the file position at the chunk's data (after a list type). */
ErrCode ReadHeader(SLU_File &state, int64_t position, int64_t bound, SLU_Cursor *chunk)
{
	// Fewer than 8 bytes before the bound, such as 3 stray bytes at the end of a list, cannot hold
	// a header and count as damage.
	if (bound - position < 8)
		return SLUp_ReportDamaged(SLUp_SiteDescend, SLUp_StrHeaderCutShort);
	uint8_t header[8];
	if (ErrCode err = FILE_Read(state.file, sizeof header, header))
		return err;
	chunk->id = SLUp_GetU32(header);
	chunk->size = SLUp_GetU32(header + 4);
	chunk->listType = 0;
	chunk->dataStart = position + 8;
	// Example: a chunk at 100 with size 50 has dataStart 108 and ends at 158, so inside a bound of
	// 140 it is rejected before its data is touched.
	if (chunk->dataStart + (int64_t)chunk->size > bound)
		return SLUp_ReportDamaged(SLUp_SiteDescend, SLUp_StrPastContainer);
	if (SLUp_IsListId(chunk->id)) {
		// The list type is counted in the size, so a list whose size is under 4 cannot hold it.
		if (chunk->size < 4)
			return SLUp_ReportDamaged(SLUp_SiteDescend, SLUp_StrListTooShort);
		uint8_t type[4];
		if (ErrCode err = FILE_Read(state.file, sizeof type, type))
			return err;
		chunk->listType = SLUp_GetU32(type);
	}
	return VT_ErrNone;
}

/* The search shared by both descends. On a damaged chunk or a failure of the file the position
 * goes back to where the search began; when nothing is found it stays at the end of the search
 * unless stable. */
ErrCode Descend(SLU_File *state, ResType id, ResType listType, const SLU_Cursor *parent,
                SLU_Cursor *cursor, int32_t *found, bool stable)
{
	// Outputs are cleared first so that every failure leaves found at 0 and a cursor that is not
	// open.
	if (found)
		*found = 0;
	if (cursor)
		cursor->mark = 0;
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteDescend))
		return err;
	if (cursor == nullptr)
		return SLUp_ReportCode(SLUp_SiteDescend, VT_ErrBadParam, SLUp_StrBadParameter);
	if (parent != nullptr) {
		if (ErrCode err = SLUp_CheckOpen(parent, SLUp_SiteDescend))
			return err;
	}
	// The search starts at the current position, not at the parent's dataStart.
	int64_t start = 0;
	int64_t bound = 0;
	if (ErrCode err = FILE_InqPos(state->file, &start))
		return err;
	if (ErrCode err = SearchBound(*state, parent, &bound))
		return err;
	int64_t position = start;
	SLU_Cursor chunk{};
	while (position < bound) {
		if (ErrCode err = ReadHeader(*state, position, bound, &chunk)) {
			// Going back to the start lets the caller carry on from the same place after a damaged
			// chunk or a file error.
			FILE_SetPos(state->file, FILE_FromStart, start);
			return err;
		}
		if (Matches(chunk, id, listType)) {
			chunk.mark = SLU_CURSOR_OPEN;
			*cursor = chunk;
			if (found)
				*found = 1;
			return VT_ErrNone;
		}
		/* Every step moves on by at least the 8-byte header, and the size was checked against
		 * the bound, so the search always ends. */
		position = chunk.dataStart + SLUp_PaddedSize(chunk.size);
		if (ErrCode err = FILE_SetPos(state->file, FILE_FromStart, position)) {
			FILE_SetPos(state->file, FILE_FromStart, start);
			return err;
		}
	}
	// Without stable, a failed search leaves the file at the bound, for example the end of the
	// parent.
	if (stable) {
		if (ErrCode err = FILE_SetPos(state->file, FILE_FromStart, start))
			return err;
	}
	// A caller that passes found gets a quiet success with found 0; without it, absence is a
	// reported error.
	if (found)
		return VT_ErrNone;
	return SLUp_ReportText(SLUp_SiteDescend, SLU_ErrMissingData, SLUp_StrMissingData);
}

} // namespace

ErrCode SLU_Descend(SLU_File *state, ResType id, ResType listType, const SLU_Cursor *parent,
                    SLU_Cursor *cursor, int32_t *found)
{
	return Descend(state, id, listType, parent, cursor, found, false);
}

ErrCode SLU_DescendStable(SLU_File *state, ResType id, ResType listType, const SLU_Cursor *parent,
                          SLU_Cursor *cursor, int32_t *found)
{
	// The stable search suits optional chunks: a miss leaves the caller's position where it was.
	return Descend(state, id, listType, parent, cursor, found, true);
}

ErrCode SLU_Ascend(SLU_File *state, SLU_Cursor *cursor)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteAscend))
		return err;
	if (ErrCode err = SLUp_CheckOpen(cursor, SLUp_SiteAscend))
		return err;
	// Moves past the data and its pad byte, e.g. size 5 goes to dataStart + 6, where the next
	// sibling's header begins.
	if (ErrCode err = FILE_SetPos(state->file, FILE_FromStart,
	                              cursor->dataStart + SLUp_PaddedSize(cursor->size)))
		return err;
	// Clearing the mark makes any further read or ascend with this cursor fail in SLUp_CheckOpen.
	cursor->mark = 0;
	return VT_ErrNone;
}

ErrCode SLU_Read(SLU_File *state, const SLU_Cursor *cursor, uint32_t maximum, void *destination)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteRead))
		return err;
	if (ErrCode err = SLUp_CheckOpen(cursor, SLUp_SiteRead))
		return err;
	// A null destination is accepted only for an empty chunk.
	if (destination == nullptr && cursor->size > 0)
		return SLUp_ReportCode(SLUp_SiteRead, VT_ErrBadParam, SLUp_StrBadParameter);
	// maximum 0 means no limit; otherwise a chunk larger than the caller's buffer is refused
	// before any byte is read.
	if (maximum != 0 && cursor->size > maximum)
		return SLUp_ReportText(SLUp_SiteRead, VT_ErrOutOfRange, SLUp_StrChunkTooBig);
	// For a list, dataStart is at its list type, so those 4 bytes come first in what is read.
	if (ErrCode err = FILE_SetPos(state->file, FILE_FromStart, cursor->dataStart))
		return err;
	if (cursor->size == 0)
		return VT_ErrNone;
	return FILE_Read(state->file, cursor->size, destination);
}

ErrCode SLU_ReadAtom(SLU_File *state, ResType id, const SLU_Cursor *parent, uint32_t maximum,
                     void *destination, uint32_t *sizeRead)
{
	if (sizeRead)
		*sizeRead = 0;
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteReadAtom))
		return err;
	// Unlike SLU_Read, a maximum of 0 is refused here, so the buffer size is always known.
	if (maximum == 0 || destination == nullptr)
		return SLUp_ReportCode(SLUp_SiteReadAtom, VT_ErrBadParam, SLUp_StrBadParameter);
	SLU_Cursor cursor;
	if (ErrCode err = SLU_Descend(state, id, 0, parent, &cursor, nullptr))
		return err;
	if (ErrCode err = SLU_Read(state, &cursor, maximum, destination))
		return err;
	if (ErrCode err = SLU_Ascend(state, &cursor))
		return err;
	// sizeRead is set only after the chunk has been read and ascended.
	if (sizeRead)
		*sizeRead = cursor.size;
	return VT_ErrNone;
}

ErrCode SLU_ReadHandle(SLU_File *state, const SLU_Cursor *parent, ResType id, Handle *h)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteReadHandle))
		return err;
	if (h == nullptr)
		return SLUp_ReportCode(SLUp_SiteReadHandle, VT_ErrBadParam, SLUp_StrBadParameter);
	SLU_Cursor cursor;
	int32_t found = 0;
	// The stable search keeps the file position unchanged when the chunk is absent.
	if (ErrCode err = SLU_DescendStable(state, id, 0, parent, &cursor, &found))
		return err;
	// A missing chunk is not an error: the call succeeds and leaves *h as it was.
	if (!found)
		return VT_ErrNone;
	Handle data = U_AllocateHandle(VT_LOC(VT_PkgSLU, SLUp_SiteReadHandle),
	                               SLUp_Str(SLUp_StrAllocChunkData), cursor.size, 0);
	if (data == nullptr)
		return VT_ErrOutOfMemory;
	ErrCode err = SLU_Read(state, &cursor, 0, *data);
	if (!err)
		err = SLU_Ascend(state, &cursor);
	// On failure the handle is freed and *h is left alone; on success the caller owns the handle.
	if (err) {
		DisposeHandle(data);
		return err;
	}
	*h = data;
	return VT_ErrNone;
}
