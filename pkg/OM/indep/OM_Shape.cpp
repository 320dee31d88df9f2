/*
 * Creates, copies, frees and edits shape records kept in handles. Each record holds a magic value,
 * a type, flags, a bounding box and, for Bezier shapes, a list of vertex points. Each public call
 * after creation first checks the handle with OMp_Check, then changes the record through OMp_Rec,
 * so a freed or damaged handle is reported instead of used. New and set boxes pass through
 * Normalised. Offsetting and recalculating edit a vector copy of the points from OMp_ReadPoints
 * and write it back with OMp_WritePoints, and they store the new box only after the points are
 * written.
 */
#include "OM/indep/OMp.h"

#include <algorithm>
#include <cstring>

#include "EMUL.h"
#include "STR.h"
#include "U.h"

namespace {

/* The fields of the packed rectangle are copied out: std::min and std::max take references. */
M_FixedRect Normalised(const M_FixedRect &r)
{
	const M_Fixed left = r.left, top = r.top, right = r.right, bottom = r.bottom;
	// Each edge pair is sorted, so for example {left 10, top 5, right 2, bottom 8} becomes {2, 5,
	// 10, 8}.
	return M_FixedRect{std::min(left, right), std::min(top, bottom), std::max(left, right),
	                   std::max(top, bottom)};
}

// Gets a zero-filled handle the size of one OM_Shape and tags it with the call site for error
// reports. On failure *shape is left as it was.
ErrCode AllocateShape(int32_t site, OM_ShapeHandle *shape)
{
	Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgOM, site), OMp_Str(OMp_StrAllocShape),
	                                 (uint32_t)sizeof(OM_Shape), 0);
	if (h == nullptr)
		return VT_ErrOutOfMemory;
	*shape = reinterpret_cast<OM_ShapeHandle>(h);
	return VT_ErrNone;
}

void FreeShape(OM_ShapeHandle shape)
{
	// Clearing the magic first means a later OMp_Check that still reaches this memory through the
	// handle finds no valid magic.
	OMp_Rec(shape).magic = 0;
	U_FreeHandle(reinterpret_cast<Handle>(shape));
}

} // namespace

/* ---- life --------------------------------------------------------------------------------------- */

ErrCode OM_NewShape(int32_t type, const M_FixedRect *bounds, OM_ShapeHandle *shape)
{
	// The string table must be loaded before anything else, because every error report looks up
	// its text in OMp_G_STRs.
	if (OMp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgOM);
	if (shape == nullptr)
		return OMp_BadParam(OMp_SiteNew);
	*shape = nullptr;
	// Types outside OM_ShapeRect..OM_ShapeOval are reported, and *shape stays null.
	if (type < OM_ShapeRect || type > OM_ShapeOval)
		return OMp_ReportBadType(OMp_SiteNew, type);
	OM_ShapeHandle made = nullptr;
	if (ErrCode err = AllocateShape(OMp_SiteNew, &made))
		return err;
	LIST_Handle list = nullptr;
	// Only a Bezier shape gets a vertex list; other types keep vertices null. If the list can't be
	// made, the new handle is freed so it doesn't leak.
	if (type == OM_ShapeBezier) {
		if (ErrCode err = LIST_New(0, OM_POINT_ITEM_SIZE, OM_POINT_BLOCK_ITEMS, 0, &list)) {
			FreeShape(made);
			return err;
		}
	}
	OM_Shape &rec = OMp_Rec(made);
	rec.magic = OM_SHAPE_MAGIC;
	rec.type = (uint8_t)type;
	rec.flags = 0;
	// With no bounds given, the shape gets the unit box from 0 to M_FIXED_ONE on both axes.
	rec.bounds = bounds ? Normalised(*bounds) : M_FixedRect{0, 0, M_FIXED_ONE, M_FIXED_ONE};
	rec.vertices = list;
	*shape = made;
	return VT_ErrNone;
}

ErrCode OM_DisposeShape(OM_ShapeHandle shape)
{
	// Disposing null succeeds and does nothing.
	if (shape == nullptr)
		return VT_ErrNone;
	if (ErrCode err = OMp_Check(shape, OMp_SiteDispose))
		return err;
	// The vertex list is freed before the record. If that fails, the record stays alive and the
	// error is returned.
	if (ErrCode err = LIST_Dispose(OMp_Rec(shape).vertices, nullptr))
		return err;
	FreeShape(shape);
	return VT_ErrNone;
}

ErrCode OM_DupShape(OM_ShapeHandle shape, OM_ShapeHandle *copy)
{
	// The output is cleared first, so the caller sees null on every failure path.
	if (copy)
		*copy = nullptr;
	if (ErrCode err = OMp_Check(shape, OMp_SiteDup))
		return err;
	if (copy == nullptr)
		return OMp_BadParam(OMp_SiteDup);
	LIST_Handle list = nullptr;
	// The list is duplicated before the record is allocated. If the allocation then fails, the
	// duplicate is disposed below.
	if (OMp_Rec(shape).vertices) {
		if (ErrCode err = LIST_Duplicate(OMp_Rec(shape).vertices, &list))
			return err;
	}
	OM_ShapeHandle made = nullptr;
	if (ErrCode err = AllocateShape(OMp_SiteDup, &made)) {
		LIST_Dispose(list, nullptr);
		return err;
	}
	// memcpy copies the whole record, including the source's vertex list handle. The next line
	// points the copy at its own list so the two shapes don't share one.
	std::memcpy(*made, *shape, sizeof(OM_Shape));
	OMp_Rec(made).vertices = list;
	*copy = made;
	return VT_ErrNone;
}

/* ---- type and bounds ------------------------------------------------------------------------------ */

ErrCode OM_SetShapeType(OM_ShapeHandle shape, int32_t type)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteSetType))
		return err;
	if (type < OM_ShapeRect || type > OM_ShapeOval)
		return OMp_ReportBadType(OMp_SiteSetType, type);
	// Setting the same type returns at once and leaves the list untouched.
	const int32_t from = OMp_Rec(shape).type;
	if (from == type)
		return VT_ErrNone;
	// The new path is built from the current frame. An old rectangle gives the rectangle path, and
	// any other non-Bezier type gives the oval path.
	if (type == OM_ShapeBezier) {
		const M_FixedRect frame = OMp_Frame(OMp_Rec(shape));
		LIST_Handle list = nullptr;
		if (ErrCode err = OMp_NewPointList(from == OM_ShapeRect ? OMp_RectPath(frame) : OMp_OvalPath(frame),
		                                   &list))
			return err;
		OMp_Rec(shape).vertices = list;
	} else if (from == OM_ShapeBezier) {
		if (ErrCode err = LIST_Dispose(OMp_Rec(shape).vertices, nullptr))
			return err;
		OMp_Rec(shape).vertices = nullptr;
	}
	// The type is written last, so a failure above leaves the old type and list still matching.
	OMp_Rec(shape).type = (uint8_t)type;
	return VT_ErrNone;
}

ErrCode OM_GetShapeBounds(OM_ShapeHandle shape, M_FixedRect *bounds)
{
	// The output is zeroed first, so every failure leaves an empty rectangle.
	if (bounds)
		*bounds = M_FixedRect{};
	if (ErrCode err = OMp_Check(shape, OMp_SiteBounds))
		return err;
	if (bounds == nullptr)
		return OMp_BadParam(OMp_SiteBounds);
	*bounds = OMp_Rec(shape).bounds;
	return VT_ErrNone;
}

ErrCode OM_SetShapeBounds(OM_ShapeHandle shape, const M_FixedRect *bounds)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteBounds))
		return err;
	if (bounds == nullptr)
		return OMp_BadParam(OMp_SiteBounds);
	OMp_Rec(shape).bounds = Normalised(*bounds);
	return VT_ErrNone;
}

namespace {

/* The smallest rectangle holding every point (which must exist). */
M_FixedRect PointBounds(const OMp_Points &points)
{
	// Starts from the first point. The caller makes sure the list isn't empty. For example, points
	// (3,7) and (-1,9) give {-1, 7, 3, 9}.
	M_Fixed left = points[0].x, top = points[0].y, right = left, bottom = top;
	for (const OM_Point &p : points) {
		left = std::min(left, p.x);
		right = std::max(right, p.x);
		top = std::min(top, p.y);
		bottom = std::max(bottom, p.y);
	}
	return M_FixedRect{left, top, right, bottom};
}

} // namespace

ErrCode OM_RecalcBounds(OM_ShapeHandle shape)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteRecalc))
		return err;
	OM_Shape &rec = OMp_Rec(shape);
	// For a non-Bezier shape or an empty path, the stored box is only re-normalised.
	if (rec.type != OM_ShapeBezier || OMp_ItemCount(shape) == 0) {
		rec.bounds = Normalised(rec.bounds);
		return VT_ErrNone;
	}
	OMp_Points points;
	if (ErrCode err = OMp_ReadPoints(shape, &points))
		return err;
	const M_FixedRect enclosing = PointBounds(points);
	// When the points are absolute coordinates, the box becomes their enclosing rectangle.
	if (!(OMp_Rec(shape).flags & OM_FlagRelative)) {
		OMp_Rec(shape).bounds = enclosing;
		return VT_ErrNone;
	}
	/* Relative form: the enclosing fractions become the new box, and the points fractions of it. */
	const M_FixedRect box = OMp_Rec(shape).bounds;
	M_FixedRect moved;
	// Each edge is mapped through the current box. If any result doesn't fit, overflow is reported
	// before the points or the box change.
	if (!OMp_FromFraction(box.left, box.right, enclosing.left, &moved.left) ||
	    !OMp_FromFraction(box.left, box.right, enclosing.right, &moved.right) ||
	    !OMp_FromFraction(box.top, box.bottom, enclosing.top, &moved.top) ||
	    !OMp_FromFraction(box.top, box.bottom, enclosing.bottom, &moved.bottom))
		return OMp_ReportOverflow(OMp_SiteRecalc);
	// Each point is re-expressed relative to the enclosing rectangle. An error returns before the
	// write, leaving the list and box unchanged.
	for (OM_Point &p : points) {
		if (ErrCode err = OMp_ToFraction(enclosing.left, enclosing.right, p.x, &p.x, OMp_SiteRecalc))
			return err;
		if (ErrCode err = OMp_ToFraction(enclosing.top, enclosing.bottom, p.y, &p.y, OMp_SiteRecalc))
			return err;
	}
	if (ErrCode err = OMp_WritePoints(OMp_Rec(shape).vertices, points))
		return err;
	// The box is stored only after the points were written, so a write failure keeps the old box.
	OMp_Rec(shape).bounds = Normalised(moved);
	return VT_ErrNone;
}

/* ---- offsetting ------------------------------------------------------------------------------------ */

namespace {

// Adds in 64 bits so the sum can't wrap. For example, INT32_MAX plus 1 returns false and leaves
// *out untouched.
bool Offset(int32_t value, M_Fixed delta, int32_t *out)
{
	const int64_t moved = (int64_t)value + delta;
	if (moved < INT32_MIN || moved > INT32_MAX)
		return false;
	*out = (int32_t)moved;
	return true;
}

} // namespace

ErrCode OM_OffsetShape(OM_ShapeHandle shape, M_Fixed dx, M_Fixed dy)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteOffset))
		return err;
	const M_FixedRect box = OMp_Rec(shape).bounds;
	M_FixedRect moved;
	// The whole box is checked for overflow before any point is read or changed.
	if (!Offset(box.left, dx, &moved.left) || !Offset(box.right, dx, &moved.right) ||
	    !Offset(box.top, dy, &moved.top) || !Offset(box.bottom, dy, &moved.bottom))
		return OMp_ReportOverflow(OMp_SiteOffset);
	// Relative points are expressed against the box, so moving the box moves them. Only absolute
	// Bezier points are shifted here.
	const bool movePoints = OMp_Rec(shape).type == OM_ShapeBezier && !(OMp_Rec(shape).flags & OM_FlagRelative);
	if (movePoints) {
		OMp_Points points;
		if (ErrCode err = OMp_ReadPoints(shape, &points))
			return err;
		for (OM_Point &p : points) {
			// Overflow on any point returns before the write, so the list and box keep their old
			// values.
			if (!Offset(p.x, dx, &p.x) || !Offset(p.y, dy, &p.y))
				return OMp_ReportOverflow(OMp_SiteOffset);
		}
		if (ErrCode err = OMp_WritePoints(OMp_Rec(shape).vertices, points))
			return err;
	}
	OMp_Rec(shape).bounds = moved;
	return VT_ErrNone;
}
