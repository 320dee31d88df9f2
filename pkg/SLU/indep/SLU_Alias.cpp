/*
 * Stores a FILE_Alias in the chunk file as an alias-type list that holds one 'alas' atom of the
 * flattened record, and reads it back. Writing opens the list, then the atom, lets
 * FILE_WriteAliasRec put the bytes, and ends the two innermost first so each end patches its own
 * size. Reading descends to the list (unless the caller is already inside it), reads the atom into
 * a handle, unflattens it and ascends back out. SLU_WriteFileSpec builds a temporary alias from a
 * spec and goes through the same writer.
 */
#include "SLU/indep/SLUp.h"

#include "EMUL.h"
#include "U.h"

ErrCode SLU_WriteAliasRec(SLU_File *state, FILE_Alias alias)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteWriteAlias))
		return err;
	if (alias == nullptr)
		return SLUp_ReportCode(SLUp_SiteWriteAlias, VT_ErrBadParam, SLUp_StrBadParameter);
	SLU_Cursor list;
	SLU_Cursor atom;
	// The list is begun with size 0; SLU_EndChunkWrite writes its real size once the atom inside
	// it is done.
	if (ErrCode err = SLU_BeginChunkWrite(state, SLU_ID_LIST, 0, SLU_ID_ALAS_LIST, &list))
		return err;
	if (ErrCode err = SLU_BeginChunkWrite(state, SLU_ID_ALAS_ATOM, 0, 0, &atom))
		return err;
	if (ErrCode err = FILE_WriteAliasRec(state->file, alias))
		return err;
	if (ErrCode err = SLU_EndChunkWrite(state, &atom))
		return err;
	return SLU_EndChunkWrite(state, &list);
}

ErrCode SLU_WriteFileSpec(SLU_File *state, FILE_Spec spec, FILE_Spec relativeTo)
{
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteWriteAlias))
		return err;
	FILE_Alias alias = nullptr;
	if (ErrCode err = FILE_NewAliasRec(spec, relativeTo, &alias))
		return err;
	const ErrCode err = SLU_WriteAliasRec(state, alias);
	// The temporary alias is disposed whether or not the write succeeded.
	FILE_DisposeAliasRec(alias);
	return err;
}

namespace {

/* Reads the 'alas' atom within container and makes the record from its bytes alone, so that a
 * damaged record can never make the reader run past its chunk. */
ErrCode ReadAliasAtom(SLU_File *state, const SLU_Cursor *container, FILE_Alias *alias)
{
	SLU_Cursor atom;
	if (ErrCode err = SLU_Descend(state, SLU_ID_ALAS_ATOM, 0, container, &atom, nullptr))
		return err;
	// The buffer is exactly the atom's size, so the unflatten below sees only the chunk's own
	// bytes.
	Handle bytes = U_AllocateHandle(VT_LOC(VT_PkgSLU, SLUp_SiteReadAlias),
	                                SLUp_Str(SLUp_StrAllocAliasData), atom.size, 0);
	if (bytes == nullptr)
		return VT_ErrOutOfMemory;
	ErrCode err = SLU_Read(state, &atom, 0, *bytes);
	if (!err)
		err = FILE_UnflattenAliasRec(*bytes, atom.size, alias);
	DisposeHandle(bytes);
	if (!err)
		err = SLU_Ascend(state, &atom);
	return err;
}

} // namespace

ErrCode SLU_ReadAliasRec(SLU_File *state, const SLU_Cursor *parent, int32_t alreadyInside,
                         FILE_Alias *alias)
{
	if (alias)
		*alias = nullptr;
	if (ErrCode err = SLUp_CheckState(state, SLUp_SiteReadAlias))
		return err;
	// With alreadyInside, parent must be the open alias list itself, since the atom search then
	// starts at the current file position inside it.
	if (alias == nullptr || (alreadyInside && parent == nullptr))
		return SLUp_ReportCode(SLUp_SiteReadAlias, VT_ErrBadParam, SLUp_StrBadParameter);
	SLU_Cursor list;
	const SLU_Cursor *container = parent;
	if (!alreadyInside) {
		if (ErrCode err = SLU_Descend(state, SLU_ID_LIST, SLU_ID_ALAS_LIST, parent, &list, nullptr))
			return err;
		container = &list;
	}
	FILE_Alias record = nullptr;
	ErrCode err = ReadAliasAtom(state, container, &record);
	// The list is ascended only when this call descended into it; a caller already inside ascends
	// its own list.
	if (!err && !alreadyInside)
		err = SLU_Ascend(state, &list);
	// On any failure the record built so far is dropped, and *alias keeps the null set on entry.
	if (err) {
		FILE_DisposeAliasRec(record);
		return err;
	}
	*alias = record;
	return VT_ErrNone;
}
