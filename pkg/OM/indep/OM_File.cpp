/*
 * Stores a shape as a list chunk that holds a fixed-size, big-endian header atom. For Bezier
 * shapes the vertex list follows it, written and read through LIST with SwapPoint fixing each
 * point's byte order. Reading descends into the chunk and checks the header's length, magic number
 * and type, plus the Bezier list's item size and item count. Only after that does it allocate the
 * handle and ascend out of the chunk. On any failure the list that was read is disposed and *shape
 * stays null.
 */
#include "OM/indep/OMp.h"

#include <bit>
#include <cstring>

#include "EMUL.h"
#include "STR.h"
#include "U.h"

namespace {

void PutU16(uint8_t *at, uint16_t value)
{
	// Most significant byte first, so the file layout does not depend on the host. GetU16 and
	// GetU32 reverse this.
	at[0] = (uint8_t)(value >> 8);
	at[1] = (uint8_t)value;
}

void PutU32(uint8_t *at, uint32_t value)
{
	at[0] = (uint8_t)(value >> 24);
	at[1] = (uint8_t)(value >> 16);
	at[2] = (uint8_t)(value >> 8);
	at[3] = (uint8_t)value;
}

uint16_t GetU16(const uint8_t *at)
{
	return (uint16_t)((at[0] << 8) | at[1]);
}

uint32_t GetU32(const uint8_t *at)
{
	return ((uint32_t)at[0] << 24) | ((uint32_t)at[1] << 16) | ((uint32_t)at[2] << 8) | at[3];
}

/* The 'shph' record: the shape record with its fields big-endian; the list word tells only whether
 * a vertex list follows. */
void PackHeader(const OM_Shape &rec, uint8_t *out)
{
	PutU16(out, rec.magic);
	out[2] = rec.type;
	out[3] = rec.flags;
	PutU32(out + 4, (uint32_t)rec.bounds.left);
	PutU32(out + 8, (uint32_t)rec.bounds.top);
	PutU32(out + 12, (uint32_t)rec.bounds.right);
	PutU32(out + 16, (uint32_t)rec.bounds.bottom);
	// Only a 1 or a 0 is written; the pointer itself never reaches the file.
	PutU32(out + 20, rec.vertices != nullptr ? 1u : 0u);
}

void UnpackHeader(const uint8_t *in, OM_Shape *rec)
{
	rec->magic = GetU16(in);
	rec->type = in[2];
	rec->flags = in[3];
	rec->bounds = M_FixedRect{(int32_t)GetU32(in + 4), (int32_t)GetU32(in + 8), (int32_t)GetU32(in + 12),
	                          (int32_t)GetU32(in + 16)};
	// The file's list word is ignored here. Only ReadContents fills in vertices, and only for
	// Bezier shapes.
	rec->vertices = nullptr;
}

/* Turns a point between memory and file byte order (the same exchange both ways). */
ErrCode SwapPoint(void *, LIST_Handle, void *item)
{
	// On big-endian hosts memory order already matches file order, so items pass unchanged.
	// Swapping twice restores a point, which lets one function serve both directions.
	if constexpr (std::endian::native == std::endian::little) {
		OM_Point p;
		std::memcpy(&p, item, sizeof p);
		p.x = (int32_t)__builtin_bswap32((uint32_t)p.x);
		p.y = (int32_t)__builtin_bswap32((uint32_t)p.y);
		std::memcpy(item, &p, sizeof p);
	}
	return VT_ErrNone;
}

/* Reads the shape's fields and its list from inside the open 'shap' chunk. */
ErrCode ReadContents(SLU_File *file, const SLU_Cursor *shap, OM_Shape *rec)
{
	uint8_t header[OM_SHAPE_HEADER_SIZE];
	uint32_t sizeRead = 0;
	if (ErrCode err = SLU_ReadAtom(file, OM_ID_SHAPE_HEADER, shap, sizeof header, header, &sizeRead))
		return err;
	if (sizeRead != sizeof header)
		return OMp_ReportFileInfo(OMp_StrHeaderLength);
	UnpackHeader(header, rec);
	if (rec->magic != OM_SHAPE_MAGIC)
		return OMp_ReportFileInfo(OMp_StrMagic);
	if (rec->type < OM_ShapeRect || rec->type > OM_ShapeOval)
		return OMp_ReportFileInfo(OMp_StrShapeType);
	// Rectangles and ovals are rebuilt from their bounds, so no list follows their header.
	if (rec->type != OM_ShapeBezier)
		return VT_ErrNone;
	LIST_Handle list = nullptr;
	if (ErrCode err = LIST_ReadPlus(file, shap, SwapPoint, nullptr, &list))
		return err;
	int32_t count = 0;
	ErrCode err = LIST_GetNumItems(list, &count);
	// The item count must be a multiple of 3 because each vertex is stored with its outgoing
	// handle and the next vertex's incoming handle.
	if (!err && ((**list).itemSize != OM_POINT_ITEM_SIZE || count % 3 != 0))
		err = OMp_ReportFileInfo(OMp_StrVertexList);
	if (err) {
		// The list is disposed here so a failed check does not leak it; rec->vertices is still
		// null at this point.
		LIST_Dispose(list, nullptr);
		return err;
	}
	rec->vertices = list;
	return VT_ErrNone;
}

} // namespace

ErrCode OM_WriteShape(OM_ShapeHandle shape, SLU_File *file)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteWrite))
		return err;
	if (file == nullptr)
		return OMp_BadParam(OMp_SiteWrite);
	uint8_t header[OM_SHAPE_HEADER_SIZE];
	PackHeader(OMp_Rec(shape), header);
	SLU_Cursor cursor{};
	// The header atom and the vertex list are written inside this chunk, which is closed last.
	if (ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, OM_ID_SHAPE_LIST, &cursor))
		return err;
	ErrCode err = SLU_WriteAtom(file, OM_ID_SHAPE_HEADER, sizeof header, header);
	if (!err && OMp_Rec(shape).type == OM_ShapeBezier)
		err = LIST_WritePlus(OMp_Rec(shape).vertices, SwapPoint, SwapPoint, nullptr, file);
	if (err)
		return err;
	return SLU_EndChunkWrite(file, &cursor);
}

ErrCode OM_ReadShape(SLU_File *file, const SLU_Cursor *parent, OM_ShapeHandle *shape)
{
	// If OMp_G_STRs holds no strings, the call is refused through STRp_ForgotInit before anything
	// else is done.
	if (OMp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgOM);
	// *shape is cleared first so the caller sees null after any failure.
	if (shape)
		*shape = nullptr;
	if (file == nullptr || shape == nullptr)
		return OMp_BadParam(OMp_SiteRead);
	SLU_Cursor shap{};
	if (ErrCode err = SLU_Descend(file, SLU_ID_LIST, OM_ID_SHAPE_LIST, parent, &shap, nullptr))
		return err;
	OM_Shape rec{};
	if (ErrCode err = ReadContents(file, &shap, &rec))
		return err;
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgOM, OMp_SiteRead), OMp_Str(OMp_StrAllocShape),
	                                 (uint32_t)sizeof(OM_Shape), 0);
	// The chunk is ascended only once the allocation has succeeded. If either step fails, the list
	// read into rec and the handle are released.
	ErrCode err = h ? SLU_Ascend(file, &shap) : VT_ErrOutOfMemory;
	if (err) {
		LIST_Dispose(rec.vertices, nullptr);
		U_FreeHandle(h);
		return err;
	}
	*reinterpret_cast<OM_Shape *>(*h) = rec;
	*shape = reinterpret_cast<OM_ShapeHandle>(h);
	return VT_ErrNone;
}
