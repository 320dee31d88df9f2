/*
 * BEZ.h -- single cubic Bezier segments of any number of dimensions, in double precision: points and
 * derivatives, the parameter at which one coordinate takes a value (keyframe interpolation turns a
 * time into a curve parameter this way), arc-length tables, subdivision, monotonic clamping,
 * adaptive sampling, direct manipulation of a segment and least-squares fitting of curves to point
 * sequences.
 *
 * A curve is P(t) = P0 (1-t)^3 + 3 P1 t (1-t)^2 + 3 P2 t^2 (1-t) + P3 t^3 for t in 0..1: P0 and P3
 * are the end points, P1 and P2 the handles. Component k of a point is its k-th double; "x" is
 * component 0 and "y" component 1. Arrays of points hold the points one after the other, n doubles
 * each.
 *
 * Results. Every operation returns an ErrCode. Bad arguments (a null curve or output, a curve of
 * dimension 1 or more without its control points, a count out of range, a NaN where a value is
 * needed, a curve with fewer dimensions than the operation reads) are reported once with severity 8
 * at (41 << 16) | site as "<phrase> -- a bad parameter was passed." and answer 3; outputs are then
 * neutral (0, or an unchanged list) and nothing the caller stored is changed. List errors and
 * allocation failures are answered as they come (reported by the list and memory packages).
 * Evaluation itself cannot fail: a curve whose dimension count is below 1 evaluates to nothing and
 * succeeds.
 *
 * Arithmetic. Points and derivatives are evaluated in the grouping documented below, in plain
 * double precision without fused multiply-adds, so every build gives the same bits.
 */
#ifndef BEZ_H
#define BEZ_H

#include "LIST.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define BEZ_MAJOR_VERSION 4
#define BEZ_MINOR_VERSION 2

VT_EXPORT int32_t BEZ_PkgObjectVersion(void);
/* Checks, on the first call, the packages BEZ depends on; then compares BEZ's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode BEZ_CheckVersions(LocCode loc, int32_t expectedMajor);

/* BEZ's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table BEZp_G_STRs;
VT_EXPORT extern const char *const BEZp_G_STRtab[];

/* ---- the curve record ----------------------------------------------------------------------------
 * dimensionCount doubles per control point; ctpts[0..3] point at P0, P1, P2 and P3. The arrays are
 * the caller's: the record only refers to them, and the operations that change a curve
 * (BEZ_CurveSetNonDecreasing, BEZ_DirectManipCurve, BEZ_LinearlyInterpolateCurve) write into them.
 * 20 bytes in a 32-bit build. */
typedef struct BEZ_Curve {
	int32_t dimensionCount;
	double *ctpts[4];
} BEZ_Curve;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(BEZ_Curve) == 20, "curve record");
static_assert(offsetof(BEZ_Curve, ctpts) == 4, "curve record");
#endif

/* A new curve record, zeroed (dimension count 0, no control points), in *curve (null on failure).
 * Allocated at (41 << 16) | 1 under the name "Bezier curve"; out of memory: 4 (reported by U). */
VT_EXPORT ErrCode BEZ_NewCurve(BEZ_Curve **curve);
/* Frees the record only, never the control-point arrays. A null curve does nothing. */
VT_EXPORT ErrCode BEZ_DisposeCurve(BEZ_Curve *curve);
/* Points the curve at the caller's arrays of dimensionCount doubles each. With dimensionCount 1 or
 * more every array must exist (else 3 and the record is unchanged); below 1 the curve evaluates to
 * nothing and the pointers are only stored. */
VT_EXPORT ErrCode BEZ_CurveSetCtpts(BEZ_Curve *curve, int32_t dimensionCount, double *p0, double *p1,
                                    double *p2, double *p3);

/* ---- evaluation ----------------------------------------------------------------------------------
 * Per component, with u = 1 - t (t is not restricted to 0..1: outside it the cubic is extended):
 *   point            = ((3 t P1 + u P0) u + 3 t^2 P2) u + t^3 P3
 *   first derivative = 3 ((2 a + b t) t - P0 + P1)
 *   second derivative = 6 (a + b t)
 * with a = P0 - 2 P1 + P2 and b = 3 (P1 - P2) - P0 + P3, each evaluated left to right. Outputs
 * receive dimensionCount doubles. */

VT_EXPORT ErrCode BEZ_EvaluatePoint(const BEZ_Curve *curve, double t, double *point);
/* count points, at the parameters ts[0..count-1], into points (count * dimensionCount doubles).
 * count 0 does nothing; a negative count is refused. */
VT_EXPORT ErrCode BEZ_EvaluatePoints(const BEZ_Curve *curve, int32_t count, const double *ts,
                                     double *points);
VT_EXPORT ErrCode BEZ_EvaluateDeriv(const BEZ_Curve *curve, double t, double *deriv);
VT_EXPORT ErrCode BEZ_EvaluateDeriv2(const BEZ_Curve *curve, double t, double *deriv2);
/* The point and both derivatives at t; any of the three outputs may be null (not wanted). */
VT_EXPORT ErrCode BEZ_EvaluateDerivs(const BEZ_Curve *curve, double t, double *point, double *deriv,
                                     double *deriv2);

/* ---- parameter from a coordinate ---------------------------------------------------------------
 * BEZ_TFromX answers the t in 0..1 at which component 0 equals x (BEZ_TFromY: component 1 equals
 * y). Beyond the start (x below P0[0] on a segment whose x grows) or within 1e-10 of it the answer
 * is exactly 0, without solving; else beyond the end or within 1e-10 of it exactly 1. A segment
 * whose coordinate falls from P0 to P3 is treated the same way with the sides exchanged. In between,
 * the cubic a t^3 + b t^2 + c t + d = 0 (d = P0 - x, c = 3 (P1 - P0), b = 3 (P0 - 2 P1 + P2),
 * a = 3 (P1 - P2) - P0 + P3) is solved in closed form: a leading coefficient below 1e-10 in
 * magnitude drops it to the quadratic (roots 2c / (-b -+ sqrt(b^2 - 4ac)) with the sign that avoids
 * cancellation) and then to the linear case; the cubic goes through its depressed form (three real
 * roots by acos and cos, one by cube roots). The smallest root in 0..1 is taken (there is only one
 * where the coordinate is monotonic) and polished by at most three Newton steps on the same cubic,
 * each kept only while it lowers the residual: the closed form alone loses digits when the cubic is
 * nearly quadratic. When rounding leaves no usable root, the root is found by bisection instead.
 * x NaN: 3. A curve without the component read: 3. */
VT_EXPORT ErrCode BEZ_TFromX(const BEZ_Curve *curve, double x, double *t);
VT_EXPORT ErrCode BEZ_TFromY(const BEZ_Curve *curve, double y, double *t);
/* Component 1 of the point at BEZ_TFromX(x) (BEZ_EvaluateXFromY: component 0 at BEZ_TFromY(y)).
 * Needs 2 dimensions. */
VT_EXPORT ErrCode BEZ_EvaluateYFromX(const BEZ_Curve *curve, double x, double *y);
VT_EXPORT ErrCode BEZ_EvaluateXFromY(const BEZ_Curve *curve, double y, double *x);
/* ys[i] = BEZ_EvaluateYFromX(firstX + i * stepX) for i = 0..count-1 (each x computed from i, not
 * accumulated, so no drift). count 0 does nothing; a negative count or a NaN firstX or stepX: 3. */
VT_EXPORT ErrCode BEZ_EvaluateYFromXs(const BEZ_Curve *curve, double firstX, double stepX, int32_t count,
                                      double *ys);

/* Derivatives of a 2-D curve read as a function y(x) (BEZ_EvaluateXFromYPrime: as x(y), giving
 * dx/dy at the t of BEZ_TFromY(y)). With x' = dx/dt and y' = dy/dt at the t of BEZ_TFromX(x):
 *   dy/dx = y' / x'       d2y/dx2 = (y'' x' - y' x'') / x'^3
 * Where x' vanishes (below 1e-10 of the extent of the control points in x -- an end whose handle has
 * no length in x, or a vertical tangent): dy/dx is the limit along the curve, the ratio of the first
 * derivatives of x and y that do not vanish, of the same order; it is +-infinity when y turns
 * before x does (vertical tangent). d2y/dx2 there is +-infinity, or 0 when the curve does not bend
 * at that point. A curve whose x does not change at all has dy/dx = d2y/dx2 = 0. Needs 2 dimensions.
 * BEZ_Evaluate1dDerivsFromX fills any of y, dydx, d2ydx2 that is not null. */
VT_EXPORT ErrCode BEZ_EvaluateXFromYPrime(const BEZ_Curve *curve, double y, double *dxdy);
VT_EXPORT ErrCode BEZ_Evaluate1dDerivFromX(const BEZ_Curve *curve, double x, double *dydx);
VT_EXPORT ErrCode BEZ_Evaluate1dDeriv2FromX(const BEZ_Curve *curve, double x, double *d2ydx2);
VT_EXPORT ErrCode BEZ_Evaluate1dDerivsFromX(const BEZ_Curve *curve, double x, double *y, double *dydx,
                                            double *d2ydx2);

/* ---- arc length ----------------------------------------------------------------------------------
 * An arc table is a list (LIST.h) of BEZ_ArcEntry items (16 bytes), created with item size 16 and
 * blocks of 32 items. Entry i of a table of count entries is (t, s) with t = i * (1 / (count - 1))
 * and s the length of the polyline through the points at the entries' parameters up to t (entry 0
 * is (0, 0)). Step lengths are Euclidean over every component (components 0 and 1 of a 2-D curve,
 * 0, 1 and 2 of a 3-D curve). Lengths approach the true arc length as count grows. */
typedef struct BEZ_ArcEntry {
	double t;
	double s;
} BEZ_ArcEntry;

#define BEZ_ARC_ITEM_SIZE 16
#define BEZ_ARC_BLOCK_ITEMS 32

/* Builds the table of count entries (count >= 2, else 3) into *table, creating the list when *table
 * is null, else reusing it (cut or grown to count entries; a list whose items are not 16 bytes is
 * refused with 3). length (may be null) receives the total length, the last entry's s. On failure
 * a list this call created is disposed of and *table is null again. */
VT_EXPORT ErrCode BEZ_BuildArcTable(const BEZ_Curve *curve, int32_t count, LIST_Handle *table,
                                    double *length);
/* The length from t = 0 to t, and the parameter at length s, read from *table by binary search and
 * linear interpolation between the two entries around the value (an exact hit answers its entry).
 * When *table is null or empty it is first built with count entries (as BEZ_BuildArcTable); a table
 * that has entries is used as it stands and count is ignored. BEZ_TFromS: |s| < 1e-10 or s below 0
 * gives 0; s within 1e-10 of the total, or beyond it, gives 1. BEZ_SFromT mirrors it: t below
 * 1e-10 gives 0, t within 1e-10 of 1 or beyond it gives the total. A NaN t or s: 3. */
VT_EXPORT ErrCode BEZ_SFromT(const BEZ_Curve *curve, double t, int32_t count, LIST_Handle *table,
                             double *s);
VT_EXPORT ErrCode BEZ_TFromS(const BEZ_Curve *curve, double s, int32_t count, LIST_Handle *table,
                             double *t);

/* The same over a chain of curveCount segments (curves[0..curveCount-1], each its own record; a
 * segment's length is measured along its own points, so a gap between segments adds nothing).
 * The table holds entries (u, s) with u = segment index + t: countPerCurve entries per segment
 * (countPerCurve >= 2), the entry at the start of a segment shared with the end of the one before,
 * the last u exactly curveCount; curveCount * (countPerCurve - 1) + 1 entries in all (more than
 * LIST_MAX_ITEMS: 10). BEZ_TFromSSpline answers the segment and its t at length s of the chain,
 * building the table when *table is null or empty; s at or below 0 gives segment 0, t 0; s at or
 * beyond the total (within 1e-10) gives the last segment, t 1. curveCount below 1: 3. */
VT_EXPORT ErrCode BEZ_BuildArcSpline(int32_t curveCount, const BEZ_Curve *curves, int32_t countPerCurve,
                                     LIST_Handle *table, double *length);
VT_EXPORT ErrCode BEZ_TFromSSpline(int32_t curveCount, const BEZ_Curve *curves, double s,
                                   int32_t countPerCurve, LIST_Handle *table, int32_t *curveIndex,
                                   double *t);

/* Points spaced by arc length: the points at lengths 0, spacing, 2 spacing ... up to the total,
 * and then the end point unless the last of them lies within 1e-10 of the end (a curve of no length
 * gives its start point alone). Lengths are turned into parameters through an arc table of
 * tableCount entries (>= 2), built for the call and freed after. The points (dimensionCount doubles
 * each) replace the contents of *points, a list of items of 8 * dimensionCount bytes, created when
 * null (other item sizes: 3). spacing must be positive and finite (3); more points than a list can
 * hold answer 10. The dimension count must be at least 1. BEZ_EvaluateByCurvature is the same
 * routine. */
VT_EXPORT ErrCode BEZ_EvaluateByDistance(const BEZ_Curve *curve, double spacing, int32_t tableCount,
                                         LIST_Handle *points);
VT_EXPORT ErrCode BEZ_EvaluateByCurvature(const BEZ_Curve *curve, double spacing, int32_t tableCount,
                                          LIST_Handle *points);

/* ---- subdivision and clamping --------------------------------------------------------------------- */

/* Splits the curve at t by de Casteljau's construction, per component: A = P0 + (P1 - P0) t,
 * B = P1 + (P2 - P1) t, C = P2 + (P3 - P2) t, D = A + (B - A) t, E = B + (C - B) t,
 * F = D + (E - D) t. points receives the seven points P0, A, D, F, E, C, P3 (7 * dimensionCount
 * doubles): the halves are points 0..3 and 3..6. */
VT_EXPORT ErrCode BEZ_SubdivideCurve(const BEZ_Curve *curve, double t, double *points);

/* Keeps component 1 from leaving the range of the end points along the segment, by pulling the
 * handles back along their own directions: when P1[1] exceeds P3[1], P1 moves toward P0 until
 * P1[1] = P3[1] (P1[0] = P0[0] + (P1[0] - P0[0]) k with k = (P3[1] - P0[1]) / (P1[1] - P0[1]));
 * when P2[1] is below P0[1], P2 moves toward P3 until P2[1] = P0[1] (k = (P3[1] - P0[1]) /
 * (P3[1] - P2[1])). *changed (may be null) is 1 when either applied. A segment whose end point
 * lies below its start point in component 1 cannot be made non-decreasing and is left as it is
 * (changed 0). Needs 2 dimensions. */
VT_EXPORT ErrCode BEZ_CurveSetNonDecreasing(BEZ_Curve *curve, int32_t *changed);

/* ---- adaptive sampling -----------------------------------------------------------------------------
 * Asked whether the piece of the curve between t0 and t1 (whose end points are point0 and point1)
 * is flat enough to be drawn as a straight line; depth is 0 for the whole curve and grows by one
 * with each halving. Non-zero: flat enough. */
typedef int32_t (*BEZ_FlatEnoughFunc)(void *refcon, int32_t depth, double t0, double t1,
                                      const double *point0, const double *point1, const BEZ_Curve *curve);

/* The deepest halving: a piece at this depth is taken as flat without asking, so that a decision
 * function that never agrees still ends (with 2^20 pieces). */
#define BEZ_ADAPTIVE_MAX_DEPTH 20

/* Appends to *points (a list of items of 8 * dimensionCount bytes, created when null; other item
 * sizes: 3) the point at t = 0, then refines 0..1: a piece whose two end points both lie below
 * lowerBound, or both above upperBound, in component 0 is skipped; otherwise, when flatEnough
 * agrees, its end point is appended, else it is split at (t0 + t1) / 2 and both halves are refined
 * in order. minY and maxY (either may be null; not null needs 2 dimensions) are a running minimum
 * and maximum of component 1 that the caller initialises: each appended point updates them. On
 * failure the list is restored to its former items (a list this call created is disposed of). A
 * null flatEnough or a NaN bound: 3. The dimension count must be at least 1. */
VT_EXPORT ErrCode BEZ_EvaluateAdaptively(BEZ_FlatEnoughFunc flatEnough, void *refcon, double lowerBound,
                                         double upperBound, const BEZ_Curve *curve, LIST_Handle *points,
                                         double *minY, double *maxY);

/* ---- direct manipulation ---------------------------------------------------------------------------
 * Dragging a point of a segment: the end points stay, the handles move so that the curve passes
 * through the new position at the grabbed parameter. */

/* The parameter of the point of the curve nearest to position (dimensionCount doubles), as a drag
 * starts: the curve is sampled at 64 intervals and the nearest sample refined by Newton's method.
 * distance (may be null) receives the distance to that point. Needs dimension 1 or more. */
VT_EXPORT ErrCode BEZ_DirectManipSetup(const BEZ_Curve *curve, const double *position, double *t,
                                       double *distance);

/* Moves the handles so that the point at t becomes newPosition. With the Bernstein weights
 * w1 = 3 t (1-t)^2 and w2 = 3 t^2 (1-t), each handle takes the share wi / (w1^2 + w2^2) of the drag
 * (the smallest handle motion that moves the point exactly): near the start P1 does most of the
 * work, near the end P2. Since the curve then passes exactly through newPosition, calling this
 * again with the same t for each new mouse position is the same as moving the original curve. A t
 * within BEZ_GRAB_LIMIT of an end is taken as that limit (an end point itself cannot be moved by
 * the handles, and the shares grow without bound toward it). t outside 0..1 or NaN: 3. */
#define BEZ_GRAB_LIMIT 0.02
VT_EXPORT ErrCode BEZ_DirectManipCurve(BEZ_Curve *curve, double t, const double *newPosition);

/* ---- straight lines ------------------------------------------------------------------------------- */

/* Makes the curve straight with a uniform parameter: P1 = P0 + (P3 - P0) / 3 and
 * P2 = P0 + 2 (P3 - P0) / 3, so that every component moves linearly in t. */
VT_EXPORT ErrCode BEZ_LinearlyInterpolateCurve(BEZ_Curve *curve);
/* point = from + (to - from) t, per component, for dimensionCount components (>= 0). */
VT_EXPORT ErrCode BEZ_LinearlyInterpolateLine(int32_t dimensionCount, const double *from, const double *to,
                                              double t, double *point);
/* *isLinear = 1 when the curve is a straight line: both handles lie within tolerance (a distance,
 * >= 0) of the line through P0 and P3 (of P0 itself when the end points coincide). A curve of one
 * dimension, or below 1, is always straight. */
VT_EXPORT ErrCode BEZ_IsLinearFunc(const BEZ_Curve *curve, double tolerance, int32_t *isLinear);

/* ---- fitting ---------------------------------------------------------------------------------------
 * Fitting a cubic to count points (count * dimensionCount doubles, count >= 2, dimensionCount >= 1).
 * The fitted curve starts at the first point and ends at the last; the handles are chosen by linear
 * least squares so that the curve at each point's parameter comes closest to the point. Parameters
 * start as the normalised chord length (uniform when the points all coincide).
 *
 * Ends. A tangent (dimensionCount doubles, any length; null = free) constrains its handle to the
 * ray from its end point along it: startTangent points from the first point into the curve,
 * endTangent from the last point back into it. A free handle is placed anywhere. When the points do
 * not determine a handle (too few points, coincident points) it takes its default: a third of the
 * chord from its end point, along the chord or along its tangent. A constrained handle that comes
 * out behind its end point is put at the default and the other handle fitted again.
 *
 * Error measure: the largest squared distance between a point and the curve at that point's
 * parameter (so it is in squared units of the points), with the index of that worst point.
 * Tolerances are distances: a fit is good enough when its error is at most tolerance^2.
 *
 * Refinement: each round moves the inner parameters (the end parameters stay 0 and 1) toward the
 * nearest points of the curve by a Gauss-Newton step taken for the parameters and the handles
 * together (halved up to three times until it lowers the sum of squared distances; failing that,
 * one Newton-Raphson step of each parameter alone), then fits the handles again. Rounds stop when
 * the error is within tolerance, when the sum of squared distances no longer falls, or when the
 * iterations are spent; the fit with the smallest error is kept. A sampled cubic is recovered to
 * rounding in a handful of rounds. Denominators (of the normal equations and of the Newton steps)
 * below 1e-11 count as zero.
 *
 * Fitted curves come out as 4 * dimensionCount doubles: P0, P1, P2, P3. */

/* One fit with the chord-length parameters, no refinement. error (may be null): its error. */
VT_EXPORT ErrCode BEZ_FitOneCurve(int32_t dimensionCount, int32_t count, const double *points,
                                  const double *startTangent, const double *endTangent, double *ctpts,
                                  double *error);
/* A fit refined by at most maxIterations (>= 0) rounds of Newton steps, stopping early once the
 * error is within tolerance (>= 0). error and worstIndex may be null. */
VT_EXPORT ErrCode BEZ_FitOneCurveIter(int32_t dimensionCount, int32_t count, const double *points,
                                      const double *startTangent, const double *endTangent,
                                      double tolerance, int32_t maxIterations, double *ctpts,
                                      double *error, int32_t *worstIndex);
/* The error of the curve ctpts against the points: at the given parameters (count doubles), or,
 * with params null, at each point's nearest parameter (chord length refined by Newton's method). */
VT_EXPORT ErrCode BEZ_FitOneCurveError(int32_t dimensionCount, int32_t count, const double *points,
                                       const double *ctpts, const double *params, double *error,
                                       int32_t *worstIndex);

/* Iterations each piece of BEZ_FitMultipleCurves gets. */
#define BEZ_FIT_ITERATIONS 12

/* A chain of curves through the points within tolerance (>= 0): one curve is fitted (with free ends
 * and BEZ_FIT_ITERATIONS refinements); when its error exceeds tolerance^2 the points are split at
 * the worst one, which both pieces share, and each piece is fitted again with its handle at the
 * split constrained to the tangent there (the direction from the next point to the previous one),
 * so the chain stays smooth. Two points always fit (a straight line), so the splitting ends. The
 * curves (items of 32 * dimensionCount bytes: P0, P1, P2, P3, the end point of one curve being
 * the start of the next) replace the contents of *curves, a list created when null (other item
 * sizes: 3). */
VT_EXPORT ErrCode BEZ_FitMultipleCurves(int32_t dimensionCount, int32_t count, const double *points,
                                        double tolerance, LIST_Handle *curves);
/* The same splitting for a piece of a longer sequence: appends to the existing list curves the
 * chain through the points with the given end tangents (either may be null: free). On failure the
 * list keeps its former items. */
VT_EXPORT ErrCode BEZ_FitMultipleCurvesIterate(int32_t dimensionCount, int32_t count, const double *points,
                                               const double *startTangent, const double *endTangent,
                                               double tolerance, LIST_Handle curves);

VT_EXTERN_C_END

#endif
