/*
 * Keeps an animated shape as two parallel sequences: a TDB progress stream whose keys each hold
 * one number, and a LIST of owned shape handles, one per key. The value of key i is kept equal to
 * i. Inserting or removing a key updates both sequences and then renumbers the keys after it.
 * Reading at a time takes the interpolated progress value and the key index from TDB, turns the
 * value into a fraction between two neighbouring keys and blends their shapes. Every shape handed
 * out is a fresh duplicate that the caller must dispose, and OMp_CheckStream checks that the two
 * sequences have the same length before use.
 */
#include "OM/indep/OMp.h"

#include <algorithm>

#include "EMUL.h"
#include "STR.h"
#include "U.h"

namespace {

/* Every interpolation type 1..3 is allowed on the progress stream. */
constexpr uint16_t kProgressInterps = 0x7;

inline OM_Stream &Rec(OM_StreamHandle stream)
{
	return **stream;
}

int32_t KeyCount(OM_StreamHandle stream)
{
	// The count comes from the list header. OMp_CheckStream makes sure it equals the number of
	// progress keys.
	return (**Rec(stream).shapes).numItems;
}

OM_ShapeHandle ShapeAt(OM_StreamHandle stream, int32_t index)
{
	OM_ShapeHandle shape = nullptr;
	// Starts null, and an error from LIST_GetItem is ignored here.
	LIST_GetItem(Rec(stream).shapes, index, &shape);
	return shape;
}

double ProgressAt(OM_StreamHandle stream, int32_t index)
{
	// Only values[0] is used, because progress streams have one dimension.
	double values[5] = {};
	TDB_GetKeyF(Rec(stream).progress, index, values, nullptr, nullptr);
	return values[0];
}

/* Makes the values of keys from..count-1 equal their indices again. */
ErrCode Renumber(OM_StreamHandle stream, int32_t from)
{
	TDB_StreamHandle progress = Rec(stream).progress;
	// The start is clamped to 0. For example, after removing key 2 of 5, keys 2 and 3 hold 3 and 4
	// and are set to 2 and 3.
	for (int32_t i = std::max(from, 0); i < KeyCount(stream); ++i) {
		double values[5] = {};
		int32_t in = 0, out = 0;
		if (ErrCode err = TDB_GetKeyF(progress, i, values, &in, &out))
			return err;
		const double index = i;
		// Only keys whose value differs are rewritten, and their in and out interpolations are
		// kept as read.
		if (values[0] != index) {
			if (ErrCode err = TDB_SetKeyF(progress, i, &index, in, out))
				return err;
		}
	}
	return VT_ErrNone;
}

/* a + (b - a) f rounded to the nearest unit; it lies between a and b, so it fits. */
int32_t Lerp(int32_t a, int32_t b, double f)
{
	// out starts as a, so a failed rounding returns a. For example, a=10, b=20 and f=0.3 give 13.
	int32_t out = a;
	OMp_RoundToInt32((double)a + ((double)b - (double)a) * f, &out);
	return out;
}

bool Compatible(OM_ShapeHandle a, OM_ShapeHandle b)
{
	const OM_Shape &ra = OMp_Rec(a);
	const OM_Shape &rb = OMp_Rec(b);
	// Shapes blend only when type and flags match, and Bezier shapes also need equal item counts
	// so points pair one for one.
	if (ra.type != rb.type || ra.flags != rb.flags)
		return false;
	return ra.type != OM_ShapeBezier || OMp_ItemCount(a) == OMp_ItemCount(b);
}

/* A new shape between a and b at fraction f (both checked and compatible). */
ErrCode Blend(OM_ShapeHandle a, OM_ShapeHandle b, double f, OM_ShapeHandle *out)
{
	OMp_Points pa, pb;
	// For non-Bezier shapes pa stays empty, so the point loop and the write are skipped and only
	// the bounds blend.
	if (OMp_Rec(a).type == OM_ShapeBezier) {
		if (ErrCode err = OMp_ReadPoints(a, &pa))
			return err;
		if (ErrCode err = OMp_ReadPoints(b, &pb))
			return err;
	}
	OM_ShapeHandle shape = nullptr;
	// The duplicate of a brings a's type, flags and its own list, whose points are then
	// overwritten with the blended ones.
	if (ErrCode err = OM_DupShape(a, &shape))
		return err;
	for (size_t i = 0; i < pa.size(); ++i)
		pa[i] = OM_Point{Lerp(pa[i].x, pb[i].x, f), Lerp(pa[i].y, pb[i].y, f)};
	if (!pa.empty()) {
		if (ErrCode err = OMp_WritePoints(OMp_Rec(shape).vertices, pa)) {
			OM_DisposeShape(shape);
			return err;
		}
	}
	const M_FixedRect ba = OMp_Rec(a).bounds, bb = OMp_Rec(b).bounds;
	OMp_Rec(shape).bounds = M_FixedRect{Lerp(ba.left, bb.left, f), Lerp(ba.top, bb.top, f),
	                                    Lerp(ba.right, bb.right, f), Lerp(ba.bottom, bb.bottom, f)};
	*out = shape;
	return VT_ErrNone;
}

/* The key shape or blend at a time, with the key found there. */
ErrCode ShapeAtTime(OM_StreamHandle stream, const T_Time *time, int32_t streamTime, OM_ShapeHandle *shape,
                    int32_t *keyIndex, int32_t *exact)
{
	TDB_StreamHandle progress = Rec(stream).progress;
	double v = 0;
	// v is the interpolated progress value at the time. a is the key index from TDB_TimeToIndex,
	// and exact is set when the time sits on a key.
	if (ErrCode err = TDB_GetValueF(progress, time, streamTime, &v, nullptr))
		return err;
	int32_t a = -1;
	if (ErrCode err = TDB_TimeToIndex(progress, time, streamTime, &a, exact))
		return err;
	*keyIndex = a;
	const int32_t count = KeyCount(stream);
	// Before the first key, at or past the last key, or exactly on a key, the call returns a copy
	// of the key clamped into range.
	if (a < 0 || a >= count - 1 || *exact)
		return OM_DupShape(ShapeAt(stream, std::clamp(a, 0, count - 1)), shape);
	const double va = ProgressAt(stream, a);
	const double vb = ProgressAt(stream, a + 1);
	// Because values equal indices, va=a and vb=a+1, so f=v-a. For example, v=2.4 at a=2 gives
	// 0.4. Equal values give 0.
	const double f = vb != va ? std::clamp((v - va) / (vb - va), 0.0, 1.0) : 0.0;
	OM_ShapeHandle from = ShapeAt(stream, a);
	OM_ShapeHandle to = ShapeAt(stream, a + 1);
	if (ErrCode err = OMp_Check(from, OMp_SiteStreamShape))
		return err;
	if (ErrCode err = OMp_Check(to, OMp_SiteStreamShape))
		return err;
	// Incompatible neighbours never blend: the earlier key's shape is returned for every f.
	if (f <= 0 || !Compatible(from, to))
		return OM_DupShape(from, shape);
	if (f >= 1)
		return OM_DupShape(to, shape);
	return Blend(from, to, f, shape);
}

} // namespace

ErrCode OMp_CheckStream(OM_StreamHandle stream, int32_t site)
{
	Handle h = reinterpret_cast<Handle>(stream);
	// The handle must be valid and its block present before its size and fields are read.
	if (!EMUL_IsValidHandle(h) || *h == nullptr)
		return OMp_BadParam(site);
	if (GetHandleSize(h) < (Size)sizeof(OM_Stream))
		return OMp_ReportCode(site, VT_ErrInternalDamaged, OMp_StrShapeStream);
	const OM_Stream &rec = Rec(stream);
	bool sound = rec.magic == OM_STREAM_MAGIC && rec.progress != nullptr && rec.shapes != nullptr &&
	             EMUL_IsValidHandle(reinterpret_cast<Handle>(rec.shapes));
	int32_t keys = -1;
	// The list items must be the size of one shape handle, and the number of keys must equal the
	// number of list items. The rest of this file indexes the two sequences in step on that basis.
	if (sound)
		sound = (**rec.shapes).itemSize == (int32_t)sizeof(OM_ShapeHandle) &&
		        TDB_GetNumKeys(rec.progress, &keys) == 0 && keys == (**rec.shapes).numItems;
	if (!sound)
		return OMp_ReportCode(site, VT_ErrInternalDamaged, OMp_StrShapeStream);
	return VT_ErrNone;
}

ErrCode OM_NewStream(uint32_t timeScale, OM_StreamHandle *stream)
{
	if (OMp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgOM);
	if (stream)
		*stream = nullptr;
	if (stream == nullptr)
		return OMp_BadParam(OMp_SiteStreamNew);
	TDB_StreamHandle progress = nullptr;
	// Makes a progress stream of one dimension with the caller's time scale and kProgressInterps
	// allowed.
	if (ErrCode err = TDB_NewStream(1, timeScale, 0, 0, kProgressInterps, 0, nullptr, &progress))
		return err;
	LIST_Handle shapes = nullptr;
	ErrCode err = LIST_New(0, (int32_t)sizeof(OM_ShapeHandle), OM_POINT_BLOCK_ITEMS, 0, &shapes);
	// The record is allocated only if the list was made. On either failure both parts are
	// disposed, and the list error or out-of-memory is returned.
	Handle h = err ? nullptr
	               : U_AllocateHandleClear(VT_LOC(VT_PkgOM, OMp_SiteStreamNew), OMp_Str(OMp_StrShapeStream),
	                                       (uint32_t)sizeof(OM_Stream), 0);
	if (h == nullptr) {
		LIST_Dispose(shapes, nullptr);
		TDB_DisposeStream(progress);
		return err ? err : VT_ErrOutOfMemory;
	}
	OM_Stream &rec = *reinterpret_cast<OM_Stream *>(*h);
	rec.magic = OM_STREAM_MAGIC;
	rec.progress = progress;
	rec.shapes = shapes;
	*stream = reinterpret_cast<OM_StreamHandle>(h);
	return VT_ErrNone;
}

ErrCode OM_DisposeStream(OM_StreamHandle stream)
{
	if (stream == nullptr)
		return VT_ErrNone;
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamNew))
		return err;
	// Owned shapes are disposed first, then the list, then the progress stream. The progress
	// stream's dispose error is returned after the record is freed.
	for (int32_t i = 0; i < KeyCount(stream); ++i)
		OM_DisposeShape(ShapeAt(stream, i));
	LIST_Dispose(Rec(stream).shapes, nullptr);
	const ErrCode err = TDB_DisposeStream(Rec(stream).progress);
	Rec(stream).magic = 0;
	U_FreeHandle(reinterpret_cast<Handle>(stream));
	return err;
}

ErrCode OM_InsertKeyShapePlus(OM_StreamHandle stream, const T_Time *time, int32_t streamTime,
                              OM_ShapeHandle shape, int32_t inInterp, int32_t outInterp, int32_t replace,
                              int32_t *index)
{
	if (index)
		*index = -1;
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamKey))
		return err;
	if (ErrCode err = OMp_Check(shape, OMp_SiteStreamKey))
		return err;
	TDB_StreamHandle progress = Rec(stream).progress;
	int32_t at = -1;
	// at is compared with TDB_NO_INDEX below to decide between replacing an existing key and
	// inserting a new one.
	if (ErrCode err = TDB_GetKeyIndex(progress, time, streamTime, &at))
		return err;
	OM_ShapeHandle copy = nullptr;
	// The stream stores its own copy, so the caller keeps ownership of shape.
	if (ErrCode err = OM_DupShape(shape, &copy))
		return err;
	if (at != TDB_NO_INDEX && replace) {
		const double value = at;
		// When replacing, the key's value stays equal to its index. The old shape is disposed only
		// after the list holds the copy.
		if (ErrCode err = TDB_SetKeyF(progress, at, &value, inInterp, outInterp)) {
			OM_DisposeShape(copy);
			return err;
		}
		OM_ShapeHandle old = ShapeAt(stream, at);
		LIST_SetItem(Rec(stream).shapes, at, &copy);
		OM_DisposeShape(old);
	} else {
		/* The key goes in first: it checks the time and the interpolations. */
		int32_t before = -1;
		ErrCode err = TDB_TimeToIndex(progress, time, streamTime, &before, nullptr);
		// The new key follows key before, so its value is before+1. For example, with keys at
		// times 0, 10 and 20, inserting at 15 gives before=1 and value 2, and the old key 2 is
		// renumbered to 3.
		const double value = before + 1;
		if (!err)
			err = TDB_InsertKeyF(progress, time, streamTime, replace, &value, inInterp, outInterp);
		// If the list insert fails, the new key is removed again so both sequences keep the same
		// length.
		if (!err && (err = LIST_Insert(&copy, before + 1, Rec(stream).shapes)))
			TDB_RemoveKey(progress, before + 1);
		if (err) {
			OM_DisposeShape(copy);
			return err;
		}
		at = before + 1;
		// Every key after the new one has moved up by one and is renumbered.
		if ((err = Renumber(stream, at + 1)))
			return err;
	}
	if (index)
		*index = at;
	return VT_ErrNone;
}

ErrCode OM_InsertKeyShape(OM_StreamHandle stream, const T_Time *time, int32_t streamTime, OM_ShapeHandle shape)
{
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamKey))
		return err;
	int32_t in = 0, out = 0;
	if (ErrCode err = TDB_ChooseInterps(Rec(stream).progress, time, streamTime, &in, &out))
		return err;
	// When TDB gives no interpolation choice, linear is used both ways.
	if (in == 0 || out == 0)
		in = out = TDB_InterpLinear;
	// Passing replace as 1 means a key already at this time gets the new shape.
	return OM_InsertKeyShapePlus(stream, time, streamTime, shape, in, out, 1, nullptr);
}

ErrCode OM_RemoveKeyShape(OM_StreamHandle stream, int32_t index)
{
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamKey))
		return err;
	// The key is removed first, so TDB's check of the index guards the list access that follows.
	if (ErrCode err = TDB_RemoveKey(Rec(stream).progress, index))
		return err;
	OM_ShapeHandle shape = ShapeAt(stream, index);
	LIST_Remove(index, Rec(stream).shapes, nullptr, nullptr);
	OM_DisposeShape(shape);
	return Renumber(stream, index);
}

ErrCode OM_GetKeyShape(OM_StreamHandle stream, int32_t index, OM_ShapeHandle *shape)
{
	if (shape)
		*shape = nullptr;
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamShape))
		return err;
	if (shape == nullptr)
		return OMp_BadParam(OMp_SiteStreamShape);
	// Only indices 0..count-1 are accepted.
	if (index < 0 || index >= KeyCount(stream))
		return OMp_ReportCode(OMp_SiteStreamShape, VT_ErrOutOfRange, OMp_StrKeyShapes);
	return OM_DupShape(ShapeAt(stream, index), shape);
}

ErrCode OM_GetShape(OM_StreamHandle stream, const T_Time *time, int32_t streamTime, OM_ShapeHandle *shape)
{
	if (shape)
		*shape = nullptr;
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamShape))
		return err;
	if (shape == nullptr)
		return OMp_BadParam(OMp_SiteStreamShape);
	int32_t keyIndex = -1, exact = 0;
	// The key index and exact flag found here are not passed back.
	return ShapeAtTime(stream, time, streamTime, shape, &keyIndex, &exact);
}

ErrCode OM_GetShapeInfo(OM_StreamHandle stream, const T_Time *time, int32_t streamTime, OM_ShapeInfo *info)
{
	// The defaults show no key, with key index -1.
	if (info)
		*info = OM_ShapeInfo{0, -1, 0, 0, 0, 0, {}};
	if (ErrCode err = OMp_CheckStream(stream, OMp_SiteStreamShape))
		return err;
	if (info == nullptr)
		return OMp_BadParam(OMp_SiteStreamShape);
	OM_ShapeHandle shape = nullptr;
	int32_t keyIndex = -1, exact = 0;
	if (ErrCode err = ShapeAtTime(stream, time, streamTime, &shape, &keyIndex, &exact))
		return err;
	// The vertex count is items divided by 3, because each Bezier vertex takes three items.
	const OM_Shape &rec = OMp_Rec(shape);
	*info = OM_ShapeInfo{KeyCount(stream), keyIndex, exact, rec.type, rec.flags,
	                     rec.type == OM_ShapeBezier ? OMp_ItemCount(shape) / 3 : 0, rec.bounds};
	// The shape was a duplicate, so it is disposed once its fields are copied.
	OM_DisposeShape(shape);
	return VT_ErrNone;
}
