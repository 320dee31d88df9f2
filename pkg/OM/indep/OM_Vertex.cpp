/*
 * Edits Bezier shapes whose vertex list stores three items per vertex: the vertex at 3k, its
 * outgoing handle at 3k+1 and the incoming handle of the next vertex at 3k+2. The last item
 * belongs to vertex 0, so the path closes. Each public call validates with OMp_CheckVertex or
 * OMp_CheckBezier. It then either sets single items in place through SetItems or edits a vector
 * copy and writes it back with OMp_ReplacePoints. Coordinates computed in doubles are rounded to
 * 32 bits, and overflow is reported if they don't fit.
 */
#include "OM/indep/OMp.h"

#include <cmath>

namespace {

/* Rounds a point of doubles to fixed point; false when a coordinate does not fit. */
bool ToPoint(const double *xy, OM_Point *out)
{
	return OMp_RoundToInt32(xy[0], &out->x) && OMp_RoundToInt32(xy[1], &out->y);
}

/* point moved by (dx, dy); false when a coordinate leaves the 32-bit range. */
bool Moved(const OM_Point &point, int64_t dx, int64_t dy, OM_Point *out)
{
	// The int32 coordinate is added to an int64, so the sum can't wrap before the range test.
	const int64_t x = point.x + dx;
	const int64_t y = point.y + dy;
	if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
		return false;
	*out = OM_Point{(int32_t)x, (int32_t)y};
	return true;
}

ErrCode SetItems(OM_ShapeHandle shape, std::initializer_list<std::pair<int32_t, OM_Point>> items)
{
	for (const auto &[index, point] : items) {
		// Items are written in order, so a failure leaves the earlier items already changed.
		if (ErrCode err = LIST_SetItem(OMp_Rec(shape).vertices, index, &point))
			return err;
	}
	return VT_ErrNone;
}

/* Splits segment index at t; the new vertex goes at index + 3. */
ErrCode SplitSegment(OM_ShapeHandle shape, OMp_Points &points, int32_t index, double t)
{
	OMp_Segment segment = OMp_GetSegment(points, index);
	const BEZ_Curve curve = OMp_CurveOf(segment);
	double halves[7][2];
	// The subdivision fills seven points, fourteen doubles in all.
	if (ErrCode err = BEZ_SubdivideCurve(&curve, t, &halves[0][0]))
		return err;
	/* halves: P0, A, D, F, E, C, P3. A and C become the handles kept at the segment's ends; D, F and
	 * E the new vertex's incoming handle, position and outgoing handle. */
	OM_Point made[5];
	for (int32_t k = 0; k < 5; ++k) {
		if (!ToPoint(halves[k + 1], &made[k]))
			return OMp_ReportOverflow(OMp_SiteAddVertex);
	}
	// For example, splitting segment 0 of a 6-item path gives P0, A, D, F, E, C, P3 in its first
	// seven items, 9 items in all, with the new vertex F at item 3.
	points[(size_t)index + 1] = made[0];
	points[(size_t)index + 2] = made[1];
	points.insert(points.begin() + index + 3, {made[2], made[3], made[4]});
	return OMp_ReplacePoints(OMp_Rec(shape).vertices, points);
}

} // namespace

ErrCode OM_ShapeIndexToCtpt(OM_ShapeHandle shape, int32_t index, int32_t *ctpt)
{
	if (ctpt)
		*ctpt = 0;
	if (ErrCode err = OMp_CheckBezier(shape, OMp_SiteIndex, OMp_PhIndex))
		return err;
	if (ctpt == nullptr)
		return OMp_BadParam(OMp_SiteIndex);
	const int32_t count = OMp_ItemCount(shape);
	if (index < 0 || index >= count)
		return OMp_ReportBadIndex(OMp_SiteIndex, OMp_StrOutsidePath, index);
	// An item maps to the vertex it belongs to: 3k-1, 3k and 3k+1 all map to 3k. For example, with
	// 9 items, item 5 gives 6 and item 8 gives 9, which wraps to 0.
	const int32_t vertex = (index + 1) / 3 * 3;
	*ctpt = vertex < count ? vertex : 0;
	return VT_ErrNone;
}

ErrCode OM_ShapeGetBezPoints(OM_ShapeHandle shape, int32_t index, OM_Point *vertex, OM_Point *in,
                             OM_Point *out)
{
	for (OM_Point *p : {vertex, in, out}) {
		if (p)
			*p = OM_Point{};
	}
	int32_t count = 0;
	if (ErrCode err = OMp_CheckVertex(shape, OMp_SiteGetPoints, OMp_PhGetPoints, index, &count))
		return err;
	const LIST_Handle list = OMp_Rec(shape).vertices;
	OM_Point found[3];
	// The outgoing handle sits at index+1, and OMp_InHandle locates the incoming one.
	const int32_t items[3] = {index, OMp_InHandle(index, count), index + 1};
	for (int32_t k = 0; k < 3; ++k) {
		if (ErrCode err = LIST_GetItem(list, items[k], &found[k]))
			return err;
	}
	if (vertex)
		*vertex = found[0];
	if (in)
		*in = found[1];
	if (out)
		*out = found[2];
	return VT_ErrNone;
}

ErrCode OM_ShapeAddBezVertex(OM_ShapeHandle shape, int32_t index, double t, const OM_Point *point,
                             int32_t *newIndex)
{
	if (newIndex)
		*newIndex = -1;
	if (ErrCode err = OMp_CheckBezier(shape, OMp_SiteAddVertex, OMp_PhAddVertex))
		return err;
	const int32_t count = OMp_ItemCount(shape);
	// A point with index -1 on an empty path makes the first vertex.
	const bool first = point && index == -1 && count == 0;
	// A point with index -1 appends after the last vertex, at count-3. For the first vertex this
	// is -3, so newIndex comes out as 0.
	if (point && index == -1)
		index = count - 3;
	if (!first) {
		if (ErrCode err = OMp_CheckVertex(shape, OMp_SiteAddVertex, OMp_PhAddVertex, index, nullptr))
			return err;
	}
	// Splitting by t needs t strictly between 0 and 1.
	if (!point && !(t > 0.0 && t < 1.0))
		return OMp_BadParam(OMp_SiteAddVertex);
	OMp_Points points;
	if (ErrCode err = OMp_ReadPoints(shape, &points))
		return err;
	if (point) {
		/* Between the outgoing handle of vertex index and the incoming handle of the next. */
		points.insert(points.begin() + (first ? 0 : index + 2), {*point, *point, *point});
		if (ErrCode err = OMp_ReplacePoints(OMp_Rec(shape).vertices, points))
			return err;
	} else if (ErrCode err = SplitSegment(shape, points, index, t)) {
		return err;
	}
	if (newIndex)
		*newIndex = index + 3;
	return VT_ErrNone;
}

ErrCode OM_ShapeRemoveBezVertex(OM_ShapeHandle shape, int32_t index)
{
	int32_t count = 0;
	if (ErrCode err = OMp_CheckVertex(shape, OMp_SiteRemoveVertex, OMp_PhRemoveVertex, index, &count))
		return err;
	OMp_Points points;
	if (ErrCode err = OMp_ReadPoints(shape, &points))
		return err;
	if (index > 0) {
		// Erases the vertex's incoming handle, the vertex and its outgoing handle, so the previous
		// vertex's outgoing handle now faces the next vertex's incoming handle.
		points.erase(points.begin() + index - 1, points.begin() + index + 2);
	} else if (count == 3) {
		// Removing the only vertex leaves an empty path.
		points.clear();
	} else {
		/* Vertex 1 becomes vertex 0; its incoming handle (item 2) becomes the last item. */
		OMp_Points rest(points.begin() + 3, points.end() - 1);
		// For example, with 9 items, items 3 to 7 are kept and item 2 is appended, which gives 6
		// items.
		rest.push_back(points[2]);
		points.swap(rest);
	}
	return OMp_ReplacePoints(OMp_Rec(shape).vertices, points);
}

ErrCode OM_ShapeMoveBezVertex(OM_ShapeHandle shape, int32_t index, const OM_Point *position)
{
	int32_t count = 0;
	if (ErrCode err = OMp_CheckVertex(shape, OMp_SiteMoveVertex, OMp_PhMoveVertex, index, &count))
		return err;
	if (position == nullptr)
		return OMp_BadParam(OMp_SiteMoveVertex);
	OM_Point vertex, in, out;
	if (ErrCode err = OM_ShapeGetBezPoints(shape, index, &vertex, &in, &out))
		return err;
	// The difference is taken in 64 bits. Both handles move by the same amount as the vertex, so
	// the curve keeps its shape around it.
	const int64_t dx = (int64_t)position->x - vertex.x;
	const int64_t dy = (int64_t)position->y - vertex.y;
	if (!Moved(in, dx, dy, &in) || !Moved(out, dx, dy, &out))
		return OMp_ReportOverflow(OMp_SiteMoveVertex);
	return SetItems(shape, {{index, *position}, {OMp_InHandle(index, count), in}, {index + 1, out}});
}

ErrCode OM_ShapeMoveBezTangents(OM_ShapeHandle shape, int32_t index, const OM_Point *in, const OM_Point *out)
{
	int32_t count = 0;
	if (ErrCode err = OMp_CheckVertex(shape, OMp_SiteMoveTangents, OMp_PhMoveTangents, index, &count))
		return err;
	// Each handle is optional. in is written before out, so a failure on out leaves in already
	// changed.
	if (in) {
		if (ErrCode err = SetItems(shape, {{OMp_InHandle(index, count), *in}}))
			return err;
	}
	if (out)
		return SetItems(shape, {{index + 1, *out}});
	return VT_ErrNone;
}

ErrCode OM_ShapeSetDefaultBezTangents(OM_ShapeHandle shape, int32_t index)
{
	int32_t count = 0;
	if (ErrCode err = OMp_CheckVertex(shape, OMp_SiteDefaultTangents, OMp_PhDefaultTangents, index, &count))
		return err;
	OMp_Points points;
	if (ErrCode err = OMp_ReadPoints(shape, &points))
		return err;
	const OM_Point v = points[(size_t)index];
	// For vertex 0, the previous vertex wraps to the last one.
	const OM_Point prev = points[(size_t)(index > 0 ? index - 3 : count - 3)];
	const OM_Point next = points[(size_t)OMp_NextVertex(index, count)];
	const double dx = (double)next.x - prev.x;
	const double dy = (double)next.y - prev.y;
	// Both handles lie along the chord from the previous vertex to the next, each a third of the
	// distance to its neighbour. For example, with prev (-30,0), vertex (0,0) and next (30,0), in
	// is (-10,0) and out is (10,0). When prev and next coincide, both handles collapse onto the
	// vertex.
	const double length = std::hypot(dx, dy);
	OM_Point in = v, out = v;
	if (length > 0.0) {
		const double toNext = std::hypot((double)next.x - v.x, (double)next.y - v.y) / 3.0;
		const double toPrev = std::hypot((double)v.x - prev.x, (double)v.y - prev.y) / 3.0;
		const double ux = dx / length, uy = dy / length;
		const double outXY[2] = {v.x + ux * toNext, v.y + uy * toNext};
		const double inXY[2] = {v.x - ux * toPrev, v.y - uy * toPrev};
		if (!ToPoint(outXY, &out) || !ToPoint(inXY, &in))
			return OMp_ReportOverflow(OMp_SiteDefaultTangents);
	}
	return SetItems(shape, {{OMp_InHandle(index, count), in}, {index + 1, out}});
}

ErrCode OM_ShapeDirectManipSegment(OM_ShapeHandle shape, int32_t index, const OM_Point *grab,
                                   const OM_Point *position, double *t)
{
	// With a grab point, *t is only an output and is cleared up front. Without one, *t is the
	// input parameter.
	if (grab && t)
		*t = 0.0;
	if (ErrCode err = OMp_CheckVertex(shape, OMp_SiteDirectManip, OMp_PhDirectManip, index, nullptr))
		return err;
	// Without a grab point, t must be given and lie within 0..1.
	if (position == nullptr || (grab == nullptr && (t == nullptr || !(*t >= 0.0 && *t <= 1.0))))
		return OMp_BadParam(OMp_SiteDirectManip);
	OMp_Points points;
	if (ErrCode err = OMp_ReadPoints(shape, &points))
		return err;
	OMp_Segment segment = OMp_GetSegment(points, index);
	BEZ_Curve curve = OMp_CurveOf(segment);
	// When a grab point is given, BEZ_DirectManipSetup replaces this value using the grab point.
	double grabbed = t ? *t : 0.0;
	if (grab) {
		const double at[2] = {(double)grab->x, (double)grab->y};
		if (ErrCode err = BEZ_DirectManipSetup(&curve, at, &grabbed, nullptr))
			return err;
	}
	const double to[2] = {(double)position->x, (double)position->y};
	if (ErrCode err = BEZ_DirectManipCurve(&curve, grabbed, to))
		return err;
	OM_Point out, in;
	if (!ToPoint(segment.p[1], &out) || !ToPoint(segment.p[2], &in))
		return OMp_ReportOverflow(OMp_SiteDirectManip);
	// Only the segment's two handles are written, so its end vertices don't move.
	if (ErrCode err = SetItems(shape, {{index + 1, out}, {index + 2, in}}))
		return err;
	if (t)
		*t = grabbed;
	return VT_ErrNone;
}
