/*
 * Samples shapes, hit-tests points against them and compares shapes. Every entry point gets its
 * outline from OMp_OutlinePoints, which builds rectangle and oval paths from the frame and reads
 * Bezier points from the shape. OM_ShapeGetValues evaluates each segment at evenly spaced
 * parameters, in batches, and stores scaled float points in the caller's list or in a new one.
 * OM_ShapeIntersect tests containment by shape type. OM_ShapeGetPointInfo looks within a tolerance
 * for a vertex, then a handle, then a segment, and then tests for inside. OM_ShapeCompare checks
 * type, flags and bounds, then the raw points.
 */
#include "OM/indep/OMp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/* Parameters evaluated per call of BEZ_EvaluatePoints, so that no request allocates more. */
constexpr int32_t kBatch = 256;
/* The most pieces one segment is flattened into. */
constexpr int32_t kMaxPieces = 4096;

// A point in raw shape units, as doubles, for evaluated curves and flattened polylines.
struct XY {
	double x, y;
};

/* The number one raw unit of the shape's points stands for. */
double UnitOf(const OM_Shape &rec)
{
	// Relative points are 8.24 fractions of the box, so a raw value of 2^23 becomes 0.5. Absolute
	// points are scaled by M_FIXED_ONE instead.
	return (rec.flags & OM_FlagRelative) ? 1.0 / M_FIX24_ONE : 1.0 / M_FIXED_ONE;
}

/* Evaluates the segment at t = (first + i) / steps for i = 0..count-1 into out (count points). */
ErrCode EvaluateRun(OMp_Segment &segment, int32_t steps, int32_t first, int32_t count, XY *out)
{
	const BEZ_Curve curve = OMp_CurveOf(segment);
	double ts[kBatch];
	double xy[2 * kBatch];
	// Batches keep ts and xy on the stack. For example, count 600 runs as 256, 256 and 88.
	for (int32_t done = 0; done < count;) {
		const int32_t n = std::min(kBatch, count - done);
		for (int32_t i = 0; i < n; ++i)
			ts[i] = (double)(first + done + i) / steps;
		if (ErrCode err = BEZ_EvaluatePoints(&curve, n, ts, xy))
			return err;
		for (int32_t i = 0; i < n; ++i)
			out[done + i] = XY{xy[2 * i], xy[2 * i + 1]};
		done += n;
	}
	return VT_ErrNone;
}

/* The closed polyline of the path (each segment's end point being the next segment's first), with
 * its segments cut so that the polyline stays within tolerance (raw units) of the curve: n pieces
 * stray at most 3/4 * max |second difference of the control points| / n^2. */
ErrCode Flatten(const OMp_Points &points, double tolerance, std::vector<XY> *polyline)
{
	polyline->clear();
	for (int32_t index = 0; index < (int32_t)points.size(); index += 3) {
		OMp_Segment s = OMp_GetSegment(points, index);
		double bend = 0.0;
		for (int32_t k = 0; k < 2; ++k)
			bend = std::max(bend, std::hypot(s.p[k][0] - 2 * s.p[k + 1][0] + s.p[k + 2][0],
			                                 s.p[k][1] - 2 * s.p[k + 1][1] + s.p[k + 2][1]));
		// For example, a bend of 48 times the tolerance gives sqrt(36) = 6 pieces. A straight
		// segment (bend 0) gives 0 pieces, which the clamp raises to 1.
		const double wanted = std::ceil(std::sqrt(0.75 * bend / tolerance));
		const int32_t pieces = (int32_t)std::clamp(wanted, 1.0, (double)kMaxPieces);
		const size_t start = polyline->size();
		polyline->resize(start + (size_t)pieces);
		if (ErrCode err = EvaluateRun(s, pieces, 0, pieces, polyline->data() + start))
			return err;
	}
	return VT_ErrNone;
}

/* Non-zero winding of the closed polyline around p. */
bool Winds(const std::vector<XY> &polyline, XY p)
{
	int32_t winding = 0;
	const size_t n = polyline.size();
	for (size_t i = 0; i < n; ++i) {
		const XY a = polyline[i];
		const XY b = polyline[(i + 1) % n];
		// The sign of this cross product tells which side of edge a→b the point p lies on.
		const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
		// An upward crossing with p on the positive side adds one, and a downward crossing with p
		// on the negative side subtracts one. The half-open y tests count a vertex lying exactly
		// at p.y only once.
		if (a.y <= p.y) {
			if (b.y > p.y && side > 0)
				++winding;
		} else if (b.y <= p.y && side < 0) {
			--winding;
		}
	}
	return winding != 0;
}

/* Inside test of a checked shape whose outline points are given. */
ErrCode Inside(const OM_Shape &rec, const OMp_Points &outline, const OM_Point &point, bool *inside)
{
	const M_FixedRect f = OMp_Frame(rec);
	const double x = point.x, y = point.y;
	switch (rec.type) {
	case OM_ShapeRect:
		*inside = f.left <= point.x && point.x < f.right && f.top <= point.y && point.y < f.bottom;
		return VT_ErrNone;
	case OM_ShapeOval: {
		const double rx = ((double)f.right - f.left) / 2, ry = ((double)f.bottom - f.top) / 2;
		// An oval with zero width or height contains nothing, and returning here avoids dividing
		// by zero.
		if (rx == 0 || ry == 0) {
			*inside = false;
			return VT_ErrNone;
		}
		// The point is normalised to the unit circle, and points on the boundary count as inside.
		const double u = (x - (f.left + rx)) / rx, v = (y - (f.top + ry)) / ry;
		*inside = u * u + v * v <= 1.0;
		return VT_ErrNone;
	}
	default: {
		/* 1/16 of a pixel, or of 1/4096 of the box. */
		const double tolerance = (rec.flags & OM_FlagRelative) ? M_FIX24_ONE / 65536.0 : M_FIXED_ONE / 16.0;
		std::vector<XY> polyline;
		if (ErrCode err = Flatten(outline, tolerance, &polyline))
			return err;
		*inside = !polyline.empty() && Winds(polyline, XY{x, y});
		return VT_ErrNone;
	}
	}
}

double Distance(const OM_Point &a, const OM_Point &b)
{
	return std::hypot((double)a.x - b.x, (double)a.y - b.y);
}

} // namespace

ErrCode OM_ShapeGetValues(OM_ShapeHandle shape, int32_t samplesPerSegment, LIST_Handle *values)
{
	if (ErrCode err = OMp_Check(shape, OMp_SiteValues))
		return err;
	if (values == nullptr || samplesPerSegment < 1)
		return OMp_BadParam(OMp_SiteValues);
	if (*values) {
		int32_t ignored;
		// The count itself is not used; this call only has to succeed before the item size is read
		// through the handle.
		if (ErrCode err = LIST_GetNumItems(*values, &ignored))
			return err;
		if ((**values)->itemSize != (int32_t)sizeof(M_FloatPoint))
			return OMp_BadParam(OMp_SiteValues);
	}
	OMp_Points outline;
	if (ErrCode err = OMp_OutlinePoints(shape, &outline))
		return err;
	// Computed in 64 bits so the product cannot overflow before the limit check. For example, an
	// oval's 12 points make 4 segments, and 10 samples each give 40 items.
	const int64_t total = (int64_t)outline.size() / 3 * samplesPerSegment;
	if (total > LIST_MAX_ITEMS)
		return OMp_ReportCode(OMp_SiteValues, VT_ErrOutOfRange, OMp_StrShapeOperation);
	// Only a list created here is disposed on failure. A caller's list is kept, even after it has
	// been resized.
	const bool created = *values == nullptr;
	if (created) {
		if (ErrCode err = LIST_New(0, (int32_t)sizeof(M_FloatPoint), 32, 0, values))
			return err;
	}
	const LIST_Handle list = *values;
	ErrCode err = LIST_SetNumItems((int32_t)total, list, nullptr);
	if (!err && total > 0) {
		void *address = nullptr;
		err = LIST_GetAddress(list, 0, LIST_LockNormal, &address);
		if (!err) {
			const double unit = UnitOf(OMp_Rec(shape));
			M_FloatPoint *out = static_cast<M_FloatPoint *>(address);
			XY run[kBatch];
			for (size_t index = 0; index < outline.size() && !err; index += 3) {
				OMp_Segment segment = OMp_GetSegment(outline, (int32_t)index);
				// Each segment gives samplesPerSegment points, from t = 0 up to but not including
				// 1, fetched kBatch at a time.
				for (int32_t first = 0; first < samplesPerSegment && !err; first += kBatch) {
					const int32_t n = std::min(kBatch, samplesPerSegment - first);
					err = EvaluateRun(segment, samplesPerSegment, first, n, run);
					for (int32_t i = 0; i < n && !err; ++i)
						*out++ = M_FloatPoint{run[i].x * unit, run[i].y * unit};
				}
			}
			// The list is unlocked even when evaluation failed, and the first error is the one
			// returned.
			const ErrCode unlocked = LIST_Unlock(list);
			if (!err)
				err = unlocked;
		}
	}
	if (err && created) {
		LIST_Dispose(list, nullptr);
		*values = nullptr;
	}
	return err;
}

ErrCode OM_ShapeIntersect(OM_ShapeHandle shape, const OM_Point *point, int32_t *inside)
{
	if (inside)
		*inside = 0;
	if (ErrCode err = OMp_Check(shape, OMp_SiteIntersect))
		return err;
	if (point == nullptr || inside == nullptr)
		return OMp_BadParam(OMp_SiteIntersect);
	OMp_Points outline;
	if (ErrCode err = OMp_OutlinePoints(shape, &outline))
		return err;
	bool in = false;
	if (ErrCode err = Inside(OMp_Rec(shape), outline, *point, &in))
		return err;
	*inside = in;
	return VT_ErrNone;
}

ErrCode OM_ShapeGetPointInfo(OM_ShapeHandle shape, const OM_Point *point, int32_t tolerance,
                             OM_PointInfo *info)
{
	if (info)
		*info = OM_PointInfo{OM_PartNone, -1, 0.0, 0.0};
	if (ErrCode err = OMp_Check(shape, OMp_SitePointInfo))
		return err;
	if (point == nullptr || info == nullptr || tolerance < 0)
		return OMp_BadParam(OMp_SitePointInfo);
	OMp_Points outline;
	if (ErrCode err = OMp_OutlinePoints(shape, &outline))
		return err;
	const int32_t count = (int32_t)outline.size();
	// best starts at the tolerance, so only parts at or within that distance are accepted.
	OM_PointInfo best{OM_PartNone, -1, 0.0, (double)tolerance};
	auto consider = [&best](int32_t part, int32_t index, double t, double distance) {
		// The first hit may equal the tolerance. Later hits must be strictly closer, so on a tie
		// the earlier index wins.
		if (distance <= best.distance && (best.part == OM_PartNone || distance < best.distance))
			best = OM_PointInfo{part, index, t, distance};
	};
	for (int32_t i = 0; i < count; i += 3)
		consider(OM_PartVertex, i, 0.0, Distance(outline[(size_t)i], *point));
	// Handles are searched only when no vertex was close enough; segments and inside come later in
	// the same way.
	if (best.part == OM_PartNone) {
		for (int32_t i = 0; i < count; ++i) {
			if (i % 3 == 0)
				continue;
			const bool out = i % 3 == 1;
			// Item i%3 == 1 is the outgoing handle of vertex i-1. Item i%3 == 2 is the incoming
			// handle of the vertex after i-2.
			const int32_t vertex = out ? i - 1 : OMp_NextVertex(i - 2, count);
			// A handle lying on its own vertex is skipped, as in rectangle paths built by
			// OMp_RectPath.
			if (std::memcmp(&outline[(size_t)i], &outline[(size_t)vertex], sizeof(OM_Point)) == 0)
				continue;
			consider(out ? OM_PartOutHandle : OM_PartInHandle, vertex, 0.0, Distance(outline[(size_t)i], *point));
		}
	}
	if (best.part == OM_PartNone) {
		const double at[2] = {(double)point->x, (double)point->y};
		for (int32_t i = 0; i < count; i += 3) {
			OMp_Segment segment = OMp_GetSegment(outline, i);
			const BEZ_Curve curve = OMp_CurveOf(segment);
			double t = 0.0, distance = 0.0;
			// Any error from the nearest-point search ends the whole call.
			if (ErrCode err = BEZ_DirectManipSetup(&curve, at, &t, &distance))
				return err;
			consider(OM_PartSegment, i, t, distance);
		}
	}
	if (best.part == OM_PartNone) {
		bool in = false;
		if (ErrCode err = Inside(OMp_Rec(shape), outline, *point, &in))
			return err;
		if (in)
			best = OM_PointInfo{OM_PartInside, -1, 0.0, 0.0};
	}
	// When nothing was hit, the distance is reset to 0 so the tolerance stored in best is not
	// returned.
	if (best.part == OM_PartNone)
		best.distance = 0.0;
	*info = best;
	return VT_ErrNone;
}

ErrCode OM_ShapeCompare(OM_ShapeHandle a, OM_ShapeHandle b, int32_t *equal)
{
	if (equal)
		*equal = 0;
	if (ErrCode err = OMp_Check(a, OMp_SiteCompare))
		return err;
	if (ErrCode err = OMp_Check(b, OMp_SiteCompare))
		return err;
	if (equal == nullptr)
		return OMp_BadParam(OMp_SiteCompare);
	const OM_Shape ra = OMp_Rec(a), rb = OMp_Rec(b);
	// The flags are compared as a whole, so an absolute and a relative shape never count as equal.
	if (ra.type != rb.type || ra.flags != rb.flags || !M_EqualFixedRect(&ra.bounds, &rb.bounds))
		return VT_ErrNone;
	// Rectangles and ovals are equal through their bounds alone; Bezier points are compared byte
	// by byte below.
	if (ra.type == OM_ShapeBezier) {
		OMp_Points pa, pb;
		if (ErrCode err = OMp_ReadPoints(a, &pa))
			return err;
		if (ErrCode err = OMp_ReadPoints(b, &pb))
			return err;
		if (pa.size() != pb.size() ||
		    (!pa.empty() && std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(OM_Point)) != 0))
			return VT_ErrNone;
	}
	*equal = 1;
	return VT_ErrNone;
}
