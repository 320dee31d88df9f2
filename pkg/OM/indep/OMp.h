/*
 * OMp.h -- what the sources of OM share (private to the library): message indices, report sites,
 * the checks every operation starts with, and the points of a shape as plain arrays.
 */
#ifndef OMP_H
#define OMP_H

#include <vector>

#include "BEZ.h"
#include "OM.h"

/* Indices into OMp_G_STRtab. */
enum {
	OMp_StrShapeOperation = 0,  /* with 3: "shape operation -- a bad parameter was passed." */
	OMp_StrShapeRecord,         /* with 2 */
	OMp_StrNotBezier,           /* 0x2001, %s: a phrase */
	OMp_StrNotMultipleOf3,      /* 0x2002, %ld: the index */
	OMp_StrOutsidePath,         /* 0x2002, %ld: the index */
	OMp_StrBadType,             /* 0x2003, %ld: the type */
	OMp_StrFileInfo,            /* 0x2004 (and 2 for the magic), %s: what */
	OMp_StrCoordOverflow,       /* 4353 */
	OMp_StrAllocShape,
	OMp_StrHeaderLength,
	OMp_StrMagic,
	OMp_StrShapeType,
	OMp_StrVertexList,
	/* phrases of the vertex operations */
	OMp_PhIndex,
	OMp_PhGetPoints,
	OMp_PhAddVertex,
	OMp_PhRemoveVertex,
	OMp_PhMoveVertex,
	OMp_PhMoveTangents,
	OMp_PhDefaultTangents,
	OMp_PhDirectManip,
	OMp_PhOrient,
	OMp_PhDirection,
	/* shape streams */
	OMp_StrShapeStream,         /* with 2; also the allocation name */
	OMp_StrKeyShapes,           /* OM_ErrFileInfo of a stream's shapes */
	OMp_StrCount
};

/* Site numbers of OM's location codes, (32 << 16) | site. */
enum {
	OMp_SiteNew = 1,  /* also the allocation of a new shape */
	OMp_SiteDispose,
	OMp_SiteDup,
	OMp_SiteSetType,
	OMp_SiteBounds,
	OMp_SiteRecalc,
	OMp_SiteAbsToRel,
	OMp_SiteRelToAbs,
	OMp_SiteOffset,
	OMp_SiteIndex,
	OMp_SiteGetPoints,
	OMp_SiteAddVertex,
	OMp_SiteRemoveVertex,
	OMp_SiteMoveVertex,
	OMp_SiteMoveTangents,
	OMp_SiteDefaultTangents,
	OMp_SiteDirectManip,
	OMp_SiteValues,
	OMp_SiteIntersect,
	OMp_SitePointInfo,
	OMp_SiteCompare,
	OMp_SiteOrient,
	OMp_SiteDirection,
	OMp_SiteWrite,
	OMp_SiteRead,
	OMp_SiteStreamNew,
	OMp_SiteStreamKey,
	OMp_SiteStreamShape,
	OMp_SiteStreamFile
};

const char *OMp_Str(int32_t index);
/* Reports text textIndex with the English text of code appended; answers code. */
ErrCode OMp_ReportCode(int32_t site, ErrCode code, int32_t textIndex);
/* 3, "shape operation -- a bad parameter was passed." */
ErrCode OMp_BadParam(int32_t site);
/* OM_ErrNotBezier with the operation's phrase. */
ErrCode OMp_ReportNotBezier(int32_t site, int32_t phraseIndex);
/* OM_ErrBadIndex: "vertex index %ld ..." for textIndex OMp_StrNotMultipleOf3 or OMp_StrOutsidePath. */
ErrCode OMp_ReportBadIndex(int32_t site, int32_t textIndex, int32_t index);
ErrCode OMp_ReportBadType(int32_t site, int32_t type);
/* 4353. */
ErrCode OMp_ReportOverflow(int32_t site);
/* OM_ErrFileInfo (2 for OMp_StrMagic) naming what was wrong. */
ErrCode OMp_ReportFileInfo(int32_t whatIndex);

/* Checks a shape handle and its record: 3 for a null, dead or foreign handle, 2 for a record whose
 * magic is wrong or whose type is outside 1..3, and for a Bezier path whose list is missing, holds
 * items other than 8 bytes or not a whole number of vertices (a list the list package refuses
 * answers as it does). Once checked, a Bezier path's list can be read as vertex triplets. */
ErrCode OMp_Check(OM_ShapeHandle shape, int32_t site);
/* OMp_Check, then OM_ErrNotBezier with phrase unless the shape is a Bezier path. */
ErrCode OMp_CheckBezier(OM_ShapeHandle shape, int32_t site, int32_t phrase);
/* OMp_CheckBezier, then OM_ErrBadIndex unless index is a multiple of 3 inside the list; *count
 * (may be null) receives the item count. */
ErrCode OMp_CheckVertex(OM_ShapeHandle shape, int32_t site, int32_t phrase, int32_t index,
                        int32_t *count);

inline OM_Shape &OMp_Rec(OM_ShapeHandle shape)
{
	return **shape;
}

using OMp_Points = std::vector<OM_Point>;

/* The item count of a checked Bezier shape's list. */
inline int32_t OMp_ItemCount(OM_ShapeHandle shape)
{
	return (**OMp_Rec(shape).vertices).numItems;
}
/* Checks a shape stream handle and its record: 3 for a null, dead or foreign handle, 2 ("shape
 * stream") for a wrong magic, a missing progress stream or a shape list that does not hold one
 * shape handle per key. */
ErrCode OMp_CheckStream(OM_StreamHandle stream, int32_t site);

/* Copies the items of a checked Bezier shape's list. */
ErrCode OMp_ReadPoints(OM_ShapeHandle shape, OMp_Points *points);
/* Overwrites the items of the list with points, which must have the list's count. */
ErrCode OMp_WritePoints(LIST_Handle list, const OMp_Points &points);
/* Makes the list hold exactly points (its count changes first, so a failure leaves it as it was). */
ErrCode OMp_ReplacePoints(LIST_Handle list, const OMp_Points &points);
/* A new vertex list (item size 8, blocks of 4) holding points; *list null on failure. */
ErrCode OMp_NewPointList(const OMp_Points &points, LIST_Handle *list);

/* The rectangle the outline spans in shape units: the box, or 0..1.0 in 8.24 in relative form. */
M_FixedRect OMp_Frame(const OM_Shape &rec);
/* The points of the path a rectangle or an oval of the given frame becomes. */
OMp_Points OMp_RectPath(const M_FixedRect &frame);
OMp_Points OMp_OvalPath(const M_FixedRect &frame);
/* The points of any checked shape: the list of a path, the path of a rectangle or an oval. */
ErrCode OMp_OutlinePoints(OM_ShapeHandle shape, OMp_Points *points);

/* (value - lo) / (hi - lo) as an 8.24 fraction through the 8.24 ratio routine (0 when hi == lo).
 * Differences beyond 32 bits are halved first, costing at most one unit. A fraction out of the 8.24
 * range answers 4353, reported once (by the routine, or here at site). */
ErrCode OMp_ToFraction(int32_t lo, int32_t hi, int32_t value, int32_t *out, int32_t site);
/* lo + fraction * (hi - lo), fraction in 8.24, rounded half away from zero; false when the result
 * does not fit 32 bits (nothing reported). */
bool OMp_FromFraction(int32_t lo, int32_t hi, int32_t fraction, int32_t *out);

/* value rounded to the nearest integer, halves away from zero; false when it does not fit 32 bits
 * (or is NaN). */
bool OMp_RoundToInt32(double value, int32_t *out);
/* The item index of the vertex after the one at index (0 after the last). */
inline int32_t OMp_NextVertex(int32_t index, int32_t count)
{
	return index + 3 < count ? index + 3 : 0;
}
/* The item index of the incoming handle of the vertex at index (the last item for vertex 0). */
inline int32_t OMp_InHandle(int32_t index, int32_t count)
{
	return index > 0 ? index - 1 : count - 1;
}

/* The four control points of segment index (from the vertex at index to the next), as doubles of
 * the raw fixed-point units: x and y of P0, P1, P2, P3. */
struct OMp_Segment {
	double p[4][2];
};
OMp_Segment OMp_GetSegment(const OMp_Points &points, int32_t index);
/* A two-dimensional curve record on segment's points (which it writes into when changed). */
inline BEZ_Curve OMp_CurveOf(OMp_Segment &segment)
{
	return BEZ_Curve{2, {segment.p[0], segment.p[1], segment.p[2], segment.p[3]}};
}

#endif
