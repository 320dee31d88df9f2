#include "OM/indep/OMp.h"

#include <cmath>
#include <cstring>

ErrCode OMp_ReadPoints(OM_ShapeHandle shape, OMp_Points *points)
{
	const LIST_Handle list = OMp_Rec(shape).vertices;
	const int32_t count = OMp_ItemCount(shape);
	points->assign((size_t)count, OM_Point{});
	if (count == 0)
		return VT_ErrNone;
	void *first = nullptr;
	if (ErrCode err = LIST_GetAddress(list, 0, LIST_LockNormal, &first))
		return err;
	std::memcpy(points->data(), first, (size_t)count * sizeof(OM_Point));
	return LIST_Unlock(list);
}

ErrCode OMp_WritePoints(LIST_Handle list, const OMp_Points &points)
{
	/* Item by item, so that the list's own rules (a read-only list) hold; the first refusal comes
	 * before anything is written. */
	for (size_t i = 0; i < points.size(); ++i) {
		if (ErrCode err = LIST_SetItem(list, (int32_t)i, &points[i]))
			return err;
	}
	return VT_ErrNone;
}

ErrCode OMp_ReplacePoints(LIST_Handle list, const OMp_Points &points)
{
	if (ErrCode err = LIST_SetNumItems((int32_t)points.size(), list, nullptr))
		return err;
	return OMp_WritePoints(list, points);
}

ErrCode OMp_NewPointList(const OMp_Points &points, LIST_Handle *list)
{
	*list = nullptr;
	LIST_Handle made = nullptr;
	if (ErrCode err = LIST_New(0, OM_POINT_ITEM_SIZE, OM_POINT_BLOCK_ITEMS, 0, &made))
		return err;
	if (ErrCode err = OMp_ReplacePoints(made, points)) {
		LIST_Dispose(made, nullptr);
		return err;
	}
	*list = made;
	return VT_ErrNone;
}

M_FixedRect OMp_Frame(const OM_Shape &rec)
{
	if (rec.flags & OM_FlagRelative)
		return M_FixedRect{0, 0, M_FIX24_ONE, M_FIX24_ONE};
	return rec.bounds;
}

OMp_Points OMp_RectPath(const M_FixedRect &frame)
{
	const OM_Point corners[4] = {{frame.left, frame.top},
	                             {frame.right, frame.top},
	                             {frame.right, frame.bottom},
	                             {frame.left, frame.bottom}};
	/* Each corner with its outgoing handle, then the next corner's incoming handle. */
	OMp_Points points;
	for (size_t k = 0; k < 4; ++k)
		points.insert(points.end(), {corners[k], corners[k], corners[(k + 1) % 4]});
	return points;
}

namespace {

/* The middle of lo..hi, rounded down (exact in 64 bits, so no overflow). */
int32_t Middle(int32_t lo, int32_t hi)
{
	return (int32_t)(((int64_t)lo + hi) >> 1);
}

/* The handle length of a quarter ellipse of the frame's extent lo..hi, in whole units. */
int32_t HandleLength(int32_t lo, int32_t hi)
{
	return (int32_t)std::llround(((double)hi - (double)lo) * 0.5 * OM_OVAL_KAPPA);
}

} // namespace

OMp_Points OMp_OvalPath(const M_FixedRect &frame)
{
	const int32_t cx = Middle(frame.left, frame.right);
	const int32_t cy = Middle(frame.top, frame.bottom);
	/* Handles never reach past the frame's centre, so these sums stay inside the frame. */
	const int32_t hx = HandleLength(frame.left, frame.right);
	const int32_t hy = HandleLength(frame.top, frame.bottom);
	/* Clockwise on the screen from the top vertex; the last item is the top vertex's incoming
	 * handle. */
	return OMp_Points{
		{cx, frame.top},         {cx + hx, frame.top},    {frame.right, cy - hy},
		{frame.right, cy},       {frame.right, cy + hy},  {cx + hx, frame.bottom},
		{cx, frame.bottom},      {cx - hx, frame.bottom}, {frame.left, cy + hy},
		{frame.left, cy},        {frame.left, cy - hy},   {cx - hx, frame.top},
	};
}

ErrCode OMp_OutlinePoints(OM_ShapeHandle shape, OMp_Points *points)
{
	const OM_Shape &rec = OMp_Rec(shape);
	switch (rec.type) {
	case OM_ShapeRect:
		*points = OMp_RectPath(OMp_Frame(rec));
		return VT_ErrNone;
	case OM_ShapeOval:
		*points = OMp_OvalPath(OMp_Frame(rec));
		return VT_ErrNone;
	default:
		return OMp_ReadPoints(shape, points);
	}
}

bool OMp_RoundToInt32(double value, int32_t *out)
{
	const double rounded = std::round(value);
	if (!(rounded >= (double)INT32_MIN && rounded <= (double)INT32_MAX))
		return false;
	*out = (int32_t)rounded;
	return true;
}

OMp_Segment OMp_GetSegment(const OMp_Points &points, int32_t index)
{
	const int32_t count = (int32_t)points.size();
	const OM_Point &p0 = points[(size_t)index];
	const OM_Point &p1 = points[(size_t)index + 1];
	const OM_Point &p2 = points[(size_t)index + 2];
	const OM_Point &p3 = points[(size_t)OMp_NextVertex(index, count)];
	return OMp_Segment{{{(double)p0.x, (double)p0.y},
	                    {(double)p1.x, (double)p1.y},
	                    {(double)p2.x, (double)p2.y},
	                    {(double)p3.x, (double)p3.y}}};
}
