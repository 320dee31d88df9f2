#include "OM/indep/OMp.h"

namespace {

/* Makes the vertex at item index item 0 (the items keep their cyclic order). */
ErrCode RotateToFront(OM_ShapeHandle shape, int32_t index)
{
	if (index == 0)
		return VT_ErrNone;
	return LIST_Rotate(OMp_Rec(shape).vertices, -index);
}

/* The first vertex to keep at the top: the middle of the run of top vertices. */
int32_t TopVertex(const OMp_Points &points)
{
	const int32_t count = (int32_t)points.size();
	const int32_t vertices = count / 3;
	int32_t top = 0;
	for (int32_t i = 3; i < count; i += 3) {
		if (points[(size_t)i].y < points[(size_t)top].y)
			top = i;
	}
	const int32_t y = points[(size_t)top].y;
	auto at = [&](int32_t unwrapped) { return points[(size_t)(((unwrapped % count) + count) % count)].y; };
	/* The run [first, last] in unwrapped item indices: first may lie before 0 across the wrap. */
	int32_t first = top, last = top;
	int32_t inRun = 1;
	while (inRun < vertices && at(first - 3) == y) {
		first -= 3;
		++inRun;
	}
	while (inRun < vertices && at(last + 3) == y) {
		last += 3;
		++inRun;
	}
	if (inRun == vertices)
		return 0;  /* every vertex is a top vertex: none is more in the middle than another */
	const int32_t middle = first + last;  /* twice the average; halved and rounded down below */
	const int32_t rounded = middle >= 0 ? middle / 2 / 3 * 3 : -((-middle + 5) / 6) * 3;
	return ((rounded % count) + count) % count;
}

/* Twice the signed area enclosed by the path's cubic segments (positive: clockwise on the
 * screen): per segment, (6 c01 + 3 c02 + c03 + 3 c12 + 3 c13 + 6 c23) / 10 with cij the cross
 * product of control points i and j. */
double DoubleArea(const OMp_Points &points)
{
	static const double kWeights[4][4] = {{0, 6, 3, 1}, {0, 0, 3, 3}, {0, 0, 0, 6}, {0, 0, 0, 0}};
	double sum = 0.0;
	for (int32_t index = 0; index < (int32_t)points.size(); index += 3) {
		const OMp_Segment s = OMp_GetSegment(points, index);
		for (int32_t i = 0; i < 4; ++i) {
			for (int32_t j = i + 1; j < 4; ++j)
				sum += kWeights[i][j] * (s.p[i][0] * s.p[j][1] - s.p[j][0] * s.p[i][1]);
		}
	}
	return sum / 10.0;
}

} // namespace

ErrCode OM_OrientPolyTop(OM_ShapeHandle shape)
{
	if (ErrCode err = OMp_CheckBezier(shape, OMp_SiteOrient, OMp_PhOrient))
		return err;
	if (OMp_ItemCount(shape) == 0)
		return VT_ErrNone;
	OMp_Points points;
	if (ErrCode err = OMp_ReadPoints(shape, &points))
		return err;
	return RotateToFront(shape, TopVertex(points));
}

ErrCode OM_OrientPolyVertex(OM_ShapeHandle shape, int32_t index)
{
	if (ErrCode err = OMp_CheckBezier(shape, OMp_SiteOrient, OMp_PhOrient))
		return err;
	if (index < 0)
		return OMp_ReportBadIndex(OMp_SiteOrient, OMp_StrOutsidePath, index);
	if (index >= OMp_ItemCount(shape))
		return VT_ErrNone;
	if (index % 3 != 0)
		return OMp_ReportBadIndex(OMp_SiteOrient, OMp_StrNotMultipleOf3, index);
	return RotateToFront(shape, index);
}

ErrCode OM_SetPolyDir(OM_ShapeHandle shape, int32_t direction, int32_t *reversed)
{
	if (reversed)
		*reversed = 0;
	if (ErrCode err = OMp_CheckBezier(shape, OMp_SiteDirection, OMp_PhDirection))
		return err;
	if (direction != OM_DirClockwise && direction != OM_DirCounterClockwise)
		return OMp_BadParam(OMp_SiteDirection);
	OMp_Points points;
	if (ErrCode err = OMp_ReadPoints(shape, &points))
		return err;
	const double area = DoubleArea(points);
	const bool wrong = direction == OM_DirClockwise ? area < 0.0 : area > 0.0;
	if (!wrong)
		return VT_ErrNone;
	/* Reversed, the list runs from the last item (vertex 0's incoming handle) back to vertex 0;
	 * one step toward the end brings vertex 0 back to the front, followed by its former incoming
	 * handle as its outgoing one. */
	const LIST_Handle list = OMp_Rec(shape).vertices;
	if (ErrCode err = LIST_Reverse(list))
		return err;
	if (ErrCode err = LIST_Rotate(list, 1))
		return err;
	if (reversed)
		*reversed = 1;
	return VT_ErrNone;
}
