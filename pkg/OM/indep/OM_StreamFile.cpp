/*
 * Writes and reads a shape stream as a list chunk holding the TDB progress stream, followed by a
 * nested list chunk with one shape per key. Reading checks that the progress stream has a usable
 * form, reads exactly as many shapes as it has keys and rejects a second shape list. The record is
 * built only after every chunk has been ascended. On any read error, everything read so far is
 * disposed and *stream stays null.
 */
#include "OM/indep/OMp.h"

#include "EMUL.h"
#include "STR.h"
#include "U.h"

namespace {

/* A progress stream a shape stream can use: keyed, one dimension of numbers, not spatial. */
bool UsableProgress(TDB_StreamHandle progress)
{
	// The stream needs one dimension, no custom value size, and neither the constant nor the
	// spatial flag.
	const TDB_Stream &s = **progress;
	return s.dimensions == 1 && s.desc.customSize == 0 &&
	       (s.flags & (TDB_StreamConstant | TDB_StreamSpatial)) == 0;
}

/* Reads one 'shap' per key from inside 'omks' into a new list of shapes. */
ErrCode ReadKeyShapes(SLU_File *file, const SLU_Cursor *omks, int32_t count, LIST_Handle *shapes)
{
	if (ErrCode err = LIST_New(0, (int32_t)sizeof(OM_ShapeHandle), OM_POINT_BLOCK_ITEMS, 0, shapes))
		return err;
	ErrCode err = VT_ErrNone;
	// Each shape is appended at the end, at position -1. If the insert fails, the shape isn't in
	// the list, so it is disposed here.
	for (int32_t i = 0; !err && i < count; ++i) {
		OM_ShapeHandle shape = nullptr;
		if ((err = OM_ReadShape(file, omks, &shape)))
			break;
		if ((err = LIST_Insert(&shape, -1, *shapes)))
			OM_DisposeShape(shape);
	}
	if (!err) {
		SLU_Cursor extra{};
		int32_t found = 0;
		// After count shapes, another shape list means the file has more shapes than keys, which
		// is reported as bad file information.
		err = SLU_DescendStable(file, SLU_ID_LIST, OM_ID_SHAPE_LIST, omks, &extra, &found);
		if (!err && found) {
			SLU_Ascend(file, &extra);
			err = OMp_ReportFileInfo(OMp_StrKeyShapes);
		}
	}
	if (err) {
		// On error every shape already in the list is disposed, then the list, and *shapes is set
		// to null.
		const int32_t read = (***shapes).numItems;
		for (int32_t i = 0; i < read; ++i) {
			OM_ShapeHandle shape = nullptr;
			LIST_GetItem(*shapes, i, &shape);
			OM_DisposeShape(shape);
		}
		LIST_Dispose(*shapes, nullptr);
		*shapes = nullptr;
	}
	return err;
}

} // namespace

ErrCode OM_WriteStream(OM_StreamHandle stream, SLU_File *file)
{
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamFile))
		return err;
	if (file == nullptr)
		return OMp_BadParam(OMp_SiteStreamFile);
	SLU_Cursor outer{}, inner{};
	// Layout: an outer list with the progress stream, then an inner key-shape list with the shapes
	// in key order.
	ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, OM_ID_STREAM_LIST, &outer);
	if (!err)
		err = TDB_WriteStream((**stream).progress, file);
	if (!err)
		err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, OM_ID_KEY_SHAPES, &inner);
	// The count is zero once an error has happened, so no shape is written after a failure.
	const int32_t count = err ? 0 : (**(**stream).shapes).numItems;
	for (int32_t i = 0; !err && i < count; ++i) {
		OM_ShapeHandle shape = nullptr;
		LIST_GetItem((**stream).shapes, i, &shape);
		err = OM_WriteShape(shape, file);
	}
	if (!err)
		err = SLU_EndChunkWrite(file, &inner);
	if (!err)
		err = SLU_EndChunkWrite(file, &outer);
	return err;
}

ErrCode OM_ReadStream(SLU_File *file, const SLU_Cursor *parent, OM_StreamHandle *stream)
{
	if (OMp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgOM);
	if (stream)
		*stream = nullptr;
	if (file == nullptr || stream == nullptr)
		return OMp_BadParam(OMp_SiteStreamFile);
	SLU_Cursor outer{}, omks{};
	if (ErrCode err = SLU_Descend(file, SLU_ID_LIST, OM_ID_STREAM_LIST, parent, &outer, nullptr))
		return err;
	TDB_StreamHandle progress = nullptr;
	LIST_Handle shapes = nullptr;
	int32_t count = 0;
	ErrCode err = TDB_ReadStream(file, &outer, &progress);
	if (!err && !UsableProgress(progress))
		err = OMp_ReportFileInfo(OMp_StrShapeStream);
	if (!err)
		err = TDB_GetNumKeys(progress, &count);
	if (!err)
		err = SLU_Descend(file, SLU_ID_LIST, OM_ID_KEY_SHAPES, &outer, &omks, nullptr);
	if (!err) {
		err = ReadKeyShapes(file, &omks, count, &shapes);
		// omks is ascended even when reading failed, and the first error is the one kept.
		if (ErrCode ascend = SLU_Ascend(file, &omks); !err)
			err = ascend;
	}
	if (!err)
		err = SLU_Ascend(file, &outer);
	Handle h = nullptr;
	if (!err) {
		h = U_AllocateHandleClear(VT_LOC(VT_PkgOM, OMp_SiteStreamFile), OMp_Str(OMp_StrShapeStream),
		                          (uint32_t)sizeof(OM_Stream), 0);
		if (h == nullptr)
			err = VT_ErrOutOfMemory;
	}
	if (err) {
		// shapes is null when ReadKeyShapes failed, because it already disposed its shapes. The
		// guard skips the loop in that case.
		for (int32_t i = 0; shapes && i < count; ++i) {
			OM_ShapeHandle shape = nullptr;
			LIST_GetItem(shapes, i, &shape);
			OM_DisposeShape(shape);
		}
		LIST_Dispose(shapes, nullptr);
		TDB_DisposeStream(progress);
		return err;
	}
	OM_Stream &rec = *reinterpret_cast<OM_Stream *>(*h);
	rec.magic = OM_STREAM_MAGIC;
	rec.progress = progress;
	rec.shapes = shapes;
	*stream = reinterpret_cast<OM_StreamHandle>(h);
	return VT_ErrNone;
}
