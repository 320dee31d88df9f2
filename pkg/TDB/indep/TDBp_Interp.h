/*
 * TDBp_Interp.h -- what the value, interpolation, update, tangent and path sources of TDB share
 * (private to the library): their report sites, the ease curve of a segment, and where a time
 * lies on the path of a spatial stream.
 */
#ifndef TDBP_INTERP_H
#define TDBP_INTERP_H

#include <cfloat>

#include "BEZ.h"
#include "TDB/indep/TDBp.h"

/* Values come out the same in every build: no fused multiply-adds (as in BEZ). */
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not be carried out in extended precision");
#define TDBP_NO_CONTRACTION _Pragma("GCC optimize(\"fp-contract=off\")")

/* Site numbers of the value, interpolation, update, tangent and path sources. */
enum {
	TDBp_SiteValue = 300,
	TDBp_SiteValues,
	TDBp_SiteValuesAlloc,
	TDBp_SiteDisposeValue,
	TDBp_SiteAddTime,
	TDBp_SiteEvaluate,
	TDBp_SiteUpdate,
	TDBp_SiteVelocity,
	TDBp_SiteInfluence,
	TDBp_SiteTangents,
	TDBp_SiteClamped,
	TDBp_SiteSpaceTangents,
	TDBp_SiteChooseInterps,
	TDBp_SiteDeriv,
	TDBp_SiteSpaceTangent,
	TDBp_SiteCalcT,
	TDBp_SiteZeroVelocity,
	TDBp_SitePredict,
	TDBp_SiteDirectManip,
	TDBp_SiteAdaptive,
	TDBp_SiteAdaptiveAlloc
};

/* Private bits of the built-in key's flags while it caches a keyed stream's value. */
enum {
	TDBp_CacheIsKey = 0x4000  /* the cached time is a key's time */
};

constexpr double TDBp_Sixth = TDB_AUTO_INFLUENCE;

/* ---- ease curves -------------------------------------------------------------------------------------
 * A segment from key A to key B runs on A's out side and B's in side. Its ease is a 2-D cubic in
 * (seconds from A, value): (0, y0) .. (dt, y1), the handles from the speed and influence of a
 * Bezier side, or a sixth of the way along the chord for a linear side. */

struct TDBp_EaseSide {
	int32_t interp;
	double speed;
	double influence;
};

enum class TDBp_SegKind {
	Hold,    /* either side hold: the earlier value until the later key */
	Linear,  /* both sides linear: a straight line, no curve */
	Curve,   /* linear or Bezier on each side, at least one Bezier */
	Other    /* any other pair: no interpolation (the earlier value) */
};
TDBp_SegKind TDBp_SegmentKind(int32_t outInterp, int32_t inInterp);

struct TDBp_Ease {
	double p[4][2];
	BEZ_Curve Curve() { return BEZ_Curve{2, {p[0], p[1], p[2], p[3]}}; }
};
/* The ease of a Curve segment; made non-decreasing (when y1 >= y0) on request. */
TDBp_Ease TDBp_MakeEase(double dt, double y0, double y1, const TDBp_EaseSide &out, const TDBp_EaseSide &in,
                        bool nonDecreasing);

/* The seconds from key a to key b (int64 difference of the stored times). */
double TDBp_Seconds(const TDB_Stream &s, int32_t from, int32_t to);

/* ---- the path of a spatial stream ------------------------------------------------------------------- */

inline bool TDBp_BezierPath(const TDB_Stream &s)
{
	return s.spInterp == TDB_SPATIAL_BEZIER_PATH;
}
inline bool TDBp_ArcLengthMode(const TDB_Stream &s)
{
	return (s.flags & TDB_StreamArcLength) != 0;
}
inline bool TDBp_IsFloating(const TDB_Stream &s, int32_t index)
{
	return (TDBp_Key(s, index)->flags & TDB_KeyFloat) != 0 && index > 0 && index < TDBp_NumKeys(s) - 1;
}
inline double TDBp_SegmentLength(const TDB_Stream &s, int32_t index)
{
	return TDBp_SpatialOf(TDBp_Key(s, index))->segmentLength;
}

/* A run of the path: fixed key a, the next fixed key b (a when a is the last key), the roving keys
 * in between, and the distance along the path from a to b. */
struct TDBp_Run {
	int32_t a;
	int32_t b;
	double length;
};
/* The run that holds key index: a is the last fixed key at or before it. */
TDBp_Run TDBp_RunAt(const TDB_Stream &s, int32_t index);
/* The ease of a run in (seconds, distance): TDBp_MakeEase on a's out and b's in ease, made
 * non-decreasing. Its kind through kind; only a Curve run builds the curve (else zeros). */
TDBp_Ease TDBp_RunEase(const TDB_Stream &s, const TDBp_Run &run, TDBp_SegKind *kind);

/* The control points (4 * dimensions doubles: P0, P1, P2, P3) of the path segment from key index
 * to the next: a Bezier segment through the keys' tangents on a Bezier path, else the straight
 * line with handles at a third and two thirds. multiplied: every coordinate times the stream's
 * multiplier of its dimension (the space arc lengths are measured in). */
void TDBp_SegmentPoints(const TDB_Stream &s, int32_t index, bool multiplied, double *points);

/* Where a time lies on the path: the segment (from key segment) and its parameter t, the distance
 * s travelled in the run, and the speed along the path ds/dtime (distance per second). */
struct TDBp_PathSpot {
	TDBp_Run run;
	int32_t segment;
	double t;
	double s;
	double speed;
};
/* The spot at time, at or after key index (a key of the run of the spot). Arc-length mode needs
 * 2-D or 3-D (0x1D13), as does a Bezier path; a missing arc table is built. */
ErrCode TDBp_LocateOnPath(TDB_StreamHandle stream, int32_t time, int32_t index, TDBp_PathSpot *spot);
/* The arc table of the segment from key index: the key's own, built when missing. */
ErrCode TDBp_ArcTable(TDB_StreamHandle stream, int32_t index, LIST_Handle *table);
/* Builds (or rebuilds) the arc table of the segment from key index to the stream's accuracy and
 * stores it and the segment's length in the key. */
ErrCode TDBp_BuildArcTable(TDB_StreamHandle stream, int32_t index);

/* Stores spatial tangents (either may be null: that side is left, or, for a spatially continuous
 * key, turned to point against the other while keeping its length), makes them the user's (the
 * key stops being spatially modifiable and gets TDB_KeyUserSpatial2) and marks the segments
 * around the key dirty. */
void TDBp_SpaceTangentsChanged(TDB_StreamHandle stream, int32_t index, const double *in, const double *out);

/* ---- the value path --------------------------------------------------------------------------------- */

/* Runs TDB_UpdateStream when a dirty range is set. */
ErrCode TDBp_UpdateIfDirty(TDB_StreamHandle stream);

#endif
