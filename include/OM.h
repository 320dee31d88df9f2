/*
 * OM.h -- mask shapes: the outline of a mask, a rectangle, an oval or a closed Bezier path inside a
 * bounding box, in absolute or relative coordinates. Shapes are edited vertex by vertex, converted
 * between coordinate forms, oriented so that keyed shapes interpolate sensibly, and read and written
 * as chunks of the project file.
 *
 * Coordinates. A shape in absolute form (flag OM_FlagRelative clear) has its box and its points in
 * 16.16 fixed point. In relative form the points are 8.24 fractions of the shape's own box
 * (0 = left or top edge, 1.0 = 0x1000000 = right or bottom edge) and the box itself is expressed in
 * 8.24 fractions of the reference rectangle given to OM_AbsToRel. Operations that take or give
 * points work in the units the shape is stored in, called "shape units" below. The "frame" of a
 * shape is the rectangle its outline spans in shape units: the box in absolute form,
 * 0..0x1000000 in both directions in relative form.
 *
 * Bezier paths. The vertex list holds three points per vertex: item 3k is vertex k, item 3k + 1 its
 * outgoing handle, item 3k - 1 its incoming handle (the last item for vertex 0: the path is
 * closed). Segment k runs from vertex k through items 3k + 1 and 3k + 2 to vertex k + 1 (vertex 0
 * after the last). Vertices are named by their item index (a multiple of 3) wherever an operation
 * takes one.
 *
 * Results. Every operation returns an ErrCode and reports its failures once, with severity 8 at
 * (32 << 16) | site:
 *   3       a null, dead or foreign shape handle, or another bad argument ("shape operation -- a
 *           bad parameter was passed.")
 *   2       a shape record whose magic is not OM_SHAPE_MAGIC or whose type is outside 1..3, or a
 *           Bezier path whose list is missing or does not hold whole vertices of 8-byte points
 *           ("shape record -- internal structure damaged."); nothing is changed
 *   4       out of memory (reported by the memory package)
 *   OM_ErrNotBezier       a vertex operation on a shape that is not a Bezier path
 *   OM_ErrBadIndex        a vertex index that is not a multiple of 3 or lies outside the path
 *   OM_ErrBadType         a shape type outside 1..3
 *   OM_ErrCoordOverflow   4353: a coordinate that fixed point cannot hold (a fraction that 8.24
 *                         cannot hold is reported by the 8.24 division, "overflow in fix24 divide.")
 *   OM_ErrFileInfo        a shape chunk whose contents do not describe a shape
 * Failures of the list, chunk and Bezier packages are answered as they come (they have reported
 * them). Outputs are neutral on failure (0, null, -1 for an index) and a failed operation leaves
 * the shape as it was.
 */
#ifndef OM_H
#define OM_H

#include "LIST.h"
#include "M.h"
#include "SLU.h"
#include "T.h"
#include "TDB.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define OM_MAJOR_VERSION 8
#define OM_MINOR_VERSION 8

VT_EXPORT int32_t OM_PkgObjectVersion(void);
/* Checks, on the first call, the packages OM depends on; then compares OM's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode OM_CheckVersions(LocCode loc, int32_t expectedMajor);

/* OM's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table OMp_G_STRs;
VT_EXPORT extern const char *const OMp_G_STRtab[];

enum {
	OM_ErrNotBezier = VT_PKG_ERR(VT_PkgOM, 1),  /* 0x2001 "cannot %s a shape that is not a Bezier path." */
	OM_ErrBadIndex = VT_PKG_ERR(VT_PkgOM, 2),   /* 0x2002 */
	OM_ErrBadType = VT_PKG_ERR(VT_PkgOM, 3),    /* 0x2003 "unknown shape type %ld." */
	OM_ErrFileInfo = VT_PKG_ERR(VT_PkgOM, 4),   /* 0x2004 "invalid shape information in file (%s)." */
	OM_ErrCoordOverflow = 4353                  /* "overflow converting shape coordinates." */
};

/* ---- the shape record ------------------------------------------------------------------------- */

#define OM_SHAPE_MAGIC 0xB2DE  /* 45790 */

enum {
	OM_ShapeRect = 1,
	OM_ShapeBezier = 2,
	OM_ShapeOval = 3
};

/* Bits of OM_Shape.flags. */
enum {
	OM_FlagRelative = 0x1  /* the shape is in relative form */
};

/* A point of the vertex list: two signed 32-bit fixed-point values (16.16 in absolute form, 8.24
 * fractions of the box in relative form). */
typedef struct OM_Point {
	int32_t x;
	int32_t y;
} OM_Point;

/* The shape record, in a relocatable handle. 24 bytes in a 32-bit build, where every field falls on
 * its natural alignment; here the list handle is a native pointer, aligned at offset 24, and the
 * record takes 32 bytes. */
typedef struct OM_Shape {
	uint16_t magic;        /*  0 OM_SHAPE_MAGIC */
	uint8_t type;          /*  2 OM_ShapeRect, OM_ShapeBezier or OM_ShapeOval */
	uint8_t flags;         /*  3 OM_FlagRelative */
	M_FixedRect bounds;    /*  4 left, top, right, bottom */
	LIST_Handle vertices;  /* 20 Bezier paths: the list of OM_Point items; null otherwise */
} OM_Shape;

typedef OM_Shape **OM_ShapeHandle;

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(OM_Shape) == 24, "shape record");
static_assert(offsetof(OM_Shape, bounds) == 4, "shape record");
static_assert(offsetof(OM_Shape, vertices) == 20, "shape record");
#endif

/* The vertex list of a new Bezier shape: items of 8 bytes, grown 4 items at a time. */
#define OM_POINT_ITEM_SIZE 8
#define OM_POINT_BLOCK_ITEMS 4

/* ---- life --------------------------------------------------------------------------------------- */

/* A new shape of type 1..3 (else OM_ErrBadType) in absolute form, in *shape (null on failure).
 * bounds null: the box 0, 0, 1.0, 1.0; otherwise a copy of bounds with left <= right and
 * top <= bottom (the coordinates exchanged where needed). A Bezier shape gets an empty vertex list.
 * Allocated at (32 << 16) | 1 under the name "shape"; out of memory: 4. Reports "no strings for
 * pkg #32!" (0x1C01) when OM's strings were never installed. */
VT_EXPORT ErrCode OM_NewShape(int32_t type, const M_FixedRect *bounds, OM_ShapeHandle *shape);
/* Frees the shape and its vertex list. A null shape does nothing; a damaged one is refused (2) and
 * kept. */
VT_EXPORT ErrCode OM_DisposeShape(OM_ShapeHandle shape);
/* A deep copy (its own vertex list) in *copy, null on failure. */
VT_EXPORT ErrCode OM_DupShape(OM_ShapeHandle shape, OM_ShapeHandle *copy);

/* ---- type, bounds and coordinate form ------------------------------------------------------------ */

/* Converts the shape to type (1..3, else OM_ErrBadType), in the form it is in:
 *  - a rectangle becomes a path of four corner vertices, top-left, top-right, bottom-right,
 *    bottom-left (clockwise on the screen), each handle on its vertex (straight sides);
 *  - an oval becomes a path of four vertices at the middles of the top, right, bottom and left
 *    sides of the frame, clockwise, with horizontal and vertical handles of OM_OVAL_KAPPA times the
 *    half-width or half-height (rounded to the nearest unit);
 *  - a path becomes a rectangle or an oval with the same box; its vertex list is discarded;
 *  - a rectangle and an oval become each other by their type alone.
 * Converting to the type the shape has does nothing. */
VT_EXPORT ErrCode OM_SetShapeType(OM_ShapeHandle shape, int32_t type);

/* The handle length, relative to the radius, of the four-segment approximation of a quarter
 * ellipse: 4 (sqrt(2) - 1) / 3 = 0.5522847498... With it each segment starts and ends exactly on
 * the ellipse with the ellipse's tangent and also passes through the ellipse at its middle (the 45
 * degree point); in between it strays outward by at most 0.027% of the radius. */
#define OM_OVAL_KAPPA 0.55228474983079339840

/* The stored box (16.16 in absolute form, 8.24 fractions of the reference in relative form). */
VT_EXPORT ErrCode OM_GetShapeBounds(OM_ShapeHandle shape, M_FixedRect *bounds);
/* Replaces the box with bounds, normalised as by OM_NewShape. The vertex list is not touched: in
 * relative form the outline follows the new box, in absolute form the points stay where they are. */
VT_EXPORT ErrCode OM_SetShapeBounds(OM_ShapeHandle shape, const M_FixedRect *bounds);
/* Makes the box of a Bezier path the smallest one enclosing all its points, vertices and handles
 * (the curve lies inside them). In relative form the box moves and the points are re-expressed as
 * fractions of the new box, each rounded to the nearest 8.24 step of it.
 * A rectangle or an oval, and a path without vertices, only have their box normalised. */
VT_EXPORT ErrCode OM_RecalcBounds(OM_ShapeHandle shape);

/* Converts an absolute shape to relative form (nothing to do when it is relative already): each
 * point (x, y) becomes ((x - box left) / box width, (y - box top) / box height) as 8.24 fractions
 * (rounded half away from zero), then the box is re-expressed against reference in the same way
 * (left and right against the reference's width, top and bottom against its height). A zero width
 * or height, of the box or of the reference, gives 0 in that direction. A fraction that 8.24
 * cannot hold (outside -128..128) fails with 4353 (the 8.24 division reports it) and the shape is
 * left as it was. Converting back with the same reference restores each coordinate within
 * extent / 2^25 + 1 units, extent being the box's or the reference's width or height (so within one
 * unit while it is below 256.0); an extent beyond 32 bits, whose differences are halved before the
 * division, adds extent / 2^30. */
VT_EXPORT ErrCode OM_AbsToRel(OM_ShapeHandle shape, const M_FixedRect *reference);
/* The inverse: the box from the reference (edge = reference edge + fraction * extent, rounded to
 * the nearest unit), then the points from the box; the relative flag is cleared. Nothing to do for
 * an absolute shape. A coordinate beyond the 16.16 range: 4353, the shape left as it was. */
VT_EXPORT ErrCode OM_RelToAbs(OM_ShapeHandle shape, const M_FixedRect *reference);

/* Moves the shape by dx, dy (shape units of its box: 16.16 in absolute form, 8.24 of the
 * reference in relative form). In absolute form the box and every point move; in relative form only
 * the box moves, and the points with it. A coordinate beyond the 32-bit range: 4353, nothing
 * moved. */
VT_EXPORT ErrCode OM_OffsetShape(OM_ShapeHandle shape, M_Fixed dx, M_Fixed dy);

/* ---- vertices -------------------------------------------------------------------------------------
 * All on Bezier paths only (OM_ErrNotBezier otherwise); points in shape units. */

/* The item index of the vertex that item index belongs to: the vertex itself, or the vertex whose
 * handle it is (item 3k + 2, the incoming handle of vertex k + 1, maps to 3k + 3, and the last item
 * to 0). An index outside the list: OM_ErrBadIndex. */
VT_EXPORT ErrCode OM_ShapeIndexToCtpt(OM_ShapeHandle shape, int32_t index, int32_t *ctpt);
/* The vertex at item index (a multiple of 3 inside the list, else OM_ErrBadIndex) and its incoming
 * and outgoing handles. Any output may be null. */
VT_EXPORT ErrCode OM_ShapeGetBezPoints(OM_ShapeHandle shape, int32_t index, OM_Point *vertex,
                                       OM_Point *in, OM_Point *out);

/* Adds a vertex after the vertex at item index; *newIndex (may be null) receives the new vertex's
 * item index (index + 3).
 *  - point null: the new vertex lies on segment index, at parameter t (0 < t < 1, else 3): the
 *    segment is split there by de Casteljau's construction (BEZ_SubdivideCurve), so the path keeps
 *    its form (each new coordinate is rounded to the nearest unit).
 *  - point given: a corner vertex at point (both handles on it) is inserted between vertex index
 *    and the next; index -1 appends it after the last vertex, also to a path without vertices. t is
 *    not used.
 * A coordinate out of range: 4353. */
VT_EXPORT ErrCode OM_ShapeAddBezVertex(OM_ShapeHandle shape, int32_t index, double t,
                                       const OM_Point *point, int32_t *newIndex);
/* Removes the vertex at item index with its two handles; the segment from the vertex before it to
 * the one after keeps their handles. When vertex 0 is removed, vertex 1 becomes vertex 0. */
VT_EXPORT ErrCode OM_ShapeRemoveBezVertex(OM_ShapeHandle shape, int32_t index);
/* Moves the vertex at item index to position; its handles move with it by the same amount, so the
 * tangents keep their direction and length. 4353 when a handle would leave the 32-bit range. */
VT_EXPORT ErrCode OM_ShapeMoveBezVertex(OM_ShapeHandle shape, int32_t index, const OM_Point *position);
/* Puts the incoming and outgoing handles of the vertex at item index at in and out; a null one
 * stays where it is. */
VT_EXPORT ErrCode OM_ShapeMoveBezTangents(OM_ShapeHandle shape, int32_t index, const OM_Point *in,
                                          const OM_Point *out);
/* Gives the vertex at item index smooth tangents: both handles lie on the line through the vertex
 * parallel to the line from the previous vertex to the next, the outgoing one a third of the way to
 * the next vertex, the incoming one a third of the way to the previous vertex. When the previous and
 * the next vertex coincide (a path of one or two vertices) both handles are put on the vertex. */
VT_EXPORT ErrCode OM_ShapeSetDefaultBezTangents(OM_ShapeHandle shape, int32_t index);

/* Drags a point of segment index (from the vertex at item index to the next): the segment's two
 * handles move (BEZ_DirectManipCurve) so that the curve passes through position at the grabbed
 * parameter. grab given: the grabbed parameter is that of the point of the segment nearest to grab
 * (BEZ_DirectManipSetup) and is stored in *t (t may then be null). grab null: *t is the grabbed
 * parameter (0..1, else 3), as found by the first call of the same drag: calling again for each
 * new mouse position with that parameter is the same as dragging the original segment. A
 * parameter within BEZ_GRAB_LIMIT of an end is taken as that limit. 4353 when a handle would leave
 * the 32-bit range. */
VT_EXPORT ErrCode OM_ShapeDirectManipSegment(OM_ShapeHandle shape, int32_t index, const OM_Point *grab,
                                             const OM_Point *position, double *t);

/* ---- sampling, hit tests, comparison ---------------------------------------------------------------
 * These work on every type: a rectangle or an oval is taken as the path OM_SetShapeType would make
 * of it. */

/* Samples the outline: samplesPerSegment (>= 1, else 3) points per segment, at t = i /
 * samplesPerSegment for i = 0 .. samplesPerSegment - 1 (BEZ_EvaluatePoints), segment after
 * segment; the first point of each segment is its vertex, and the closing point (vertex 0 again) is
 * not repeated. Each point is an M_FloatPoint (h = x, v = y) holding the number the fixed-point
 * value stands for (pixels in absolute form, fractions of the box in relative form). The points
 * replace the contents of *values, a list of 16-byte items created when *values is null (another
 * item size: 3). A path without vertices gives no points. */
VT_EXPORT ErrCode OM_ShapeGetValues(OM_ShapeHandle shape, int32_t samplesPerSegment, LIST_Handle *values);

/* *inside = 1 when point (shape units) lies inside the outline. A rectangle covers
 * left <= x < right, top <= y < bottom of its frame; an oval the points of its frame's ellipse
 * (boundary included); a path the points of non-zero winding number, its segments flattened to
 * within 1/16 of a unit of the form (1/16 pixel, or 1/16 of 1/4096 of the box). */
VT_EXPORT ErrCode OM_ShapeIntersect(OM_ShapeHandle shape, const OM_Point *point, int32_t *inside);

/* Parts of the outline that OM_ShapeGetPointInfo finds. */
enum {
	OM_PartNone = 0,       /* outside the shape and farther than the tolerance from it */
	OM_PartVertex = 1,     /* index: the vertex */
	OM_PartInHandle = 2,   /* index: the vertex whose incoming handle it is */
	OM_PartOutHandle = 3,  /* index: the vertex whose outgoing handle it is */
	OM_PartSegment = 4,    /* index: the segment's first vertex; t: the parameter of the nearest point */
	OM_PartInside = 5      /* inside the outline (OM_ShapeIntersect) */
};
typedef struct OM_PointInfo {
	int32_t part;     /* OM_PartNone .. OM_PartInside */
	int32_t index;    /* item index of the vertex concerned; -1 for none and inside */
	double t;         /* segments only; else 0 */
	double distance;  /* shape units from point to the part found; 0 for inside and none */
} OM_PointInfo;
/* What lies under point (shape units) within tolerance (shape units, >= 0, else 3), tested in this
 * order: the nearest vertex, the nearest handle that lies off its vertex, the nearest segment, the
 * inside. */
VT_EXPORT ErrCode OM_ShapeGetPointInfo(OM_ShapeHandle shape, const OM_Point *point, int32_t tolerance,
                                       OM_PointInfo *info);

/* *equal = 1 when both shapes have the same type, flags, box and points, else 0. */
VT_EXPORT ErrCode OM_ShapeCompare(OM_ShapeHandle a, OM_ShapeHandle b, int32_t *equal);

/* ---- orientation ------------------------------------------------------------------------------------
 * These rotate or reverse the vertex list of a Bezier path without changing the path itself. */

/* Makes the top vertex the first: the vertex with the smallest y (the first found among equal
 * ones), extended backwards and forwards (around the wrap) over neighbouring vertices of the same
 * y into a run; the middle of the run, the average of its first and last item index rounded down
 * to a multiple of 3 (modulo the item count across the wrap), becomes vertex 0. When every vertex
 * has the same y the list stays as it is. */
VT_EXPORT ErrCode OM_OrientPolyTop(OM_ShapeHandle shape);
/* Rotates the list so that the vertex at item index becomes item 0. Nothing happens when index is
 * at or beyond the item count; an index that is negative or not a multiple of 3 (a handle would
 * become item 0): OM_ErrBadIndex. */
VT_EXPORT ErrCode OM_OrientPolyVertex(OM_ShapeHandle shape, int32_t index);

/* Directions of a path, as seen on the screen (y growing downwards). */
enum {
	OM_DirClockwise = 1,
	OM_DirCounterClockwise = 2
};
/* Makes the path run in direction: when its signed area (the exact area enclosed by its cubic
 * segments, positive for clockwise) has the other sign, the order of the vertices is reversed,
 * vertex 0 staying vertex 0 and each vertex's handles exchanging roles. A path enclosing no area
 * is left as it is. *reversed (may be null) is 1 when the list was reversed. Another direction: 3. */
VT_EXPORT ErrCode OM_SetPolyDir(OM_ShapeHandle shape, int32_t direction, int32_t *reversed);

/* ---- files ------------------------------------------------------------------------------------------
 * A shape is stored as LIST 'shap' { 'shph' (24 bytes: magic u16, type u8, flags u8, left, top,
 * right, bottom as signed 32-bit, and the vertex-list word: 1 when a vertex list follows, else 0;
 * ignored on reading), and for a Bezier path the vertex list as the list package writes it
 * (LIST 'list'), each item as two big-endian 32-bit values x, y }. */

#define OM_ID_SHAPE_LIST SLU_FOURCC('s', 'h', 'a', 'p')
#define OM_ID_SHAPE_HEADER SLU_FOURCC('s', 'h', 'p', 'h')
#define OM_SHAPE_HEADER_SIZE 24

/* Writes the shape chunk at the file position. */
VT_EXPORT ErrCode OM_WriteShape(OM_ShapeHandle shape, SLU_File *file);
/* Reads the shape chunk among the siblings at the file position within parent (may be null) into a
 * new shape (*shape, null on failure) and leaves the file position after it. A missing chunk
 * answers 8449; damaged chunks answer as the chunk and list packages do; a 'shph' shorter than 24
 * bytes (OM_ErrFileInfo "header length", a longer one 10 from the chunk package), a magic other
 * than OM_SHAPE_MAGIC (2), a type outside 1..3 (OM_ErrFileInfo "shape type") or a vertex list whose
 * items are not 8 bytes or not a whole number of vertices (OM_ErrFileInfo "vertex list") are
 * refused. */
VT_EXPORT ErrCode OM_ReadShape(SLU_File *file, const SLU_Cursor *parent, OM_ShapeHandle *shape);

/* ---- shape streams ------------------------------------------------------------------------------------
 * A shape stream animates a shape. It holds a progress stream -- a keyed TDB stream of one dimension
 * of 64-bit floats whose key k has the value k -- and the key shapes, shape k belonging to key k (the
 * stream keeps its own copies). The keys' times, interpolations and temporal ease are the progress
 * stream's: set them with the TDB operations on OM_Stream.progress (but insert and remove keys only
 * through the operations below, which keep the shapes beside the keys and the values equal to the
 * indices).
 *
 * The shape at a time: before the first key the first key shape, from the last key on the last one,
 * at a key its shape. Between keys k and k + 1 the progress stream's value v gives the eased fraction
 * f = (v - v_k) / (v_k+1 - v_k), clamped to 0..1 (a hold gives 0). Two key shapes of the same type
 * and form (absolute or relative) whose vertex lists have the same count interpolate point by point
 * and their boxes edge by edge, each coordinate a + (b - a) f rounded to the nearest unit (halves away
 * from zero); other pairs hold the earlier shape until the later key.
 *
 * Failures: a null, dead or foreign stream handle 3; a record whose magic is not OM_STREAM_MAGIC, or
 * whose shape list does not hold one shape per key, 2 ("shape stream -- internal structure
 * damaged."); TDB's codes (no keys 0x1D03, an occupied time 0x1D01, interpolations 0x1D07 ...) as TDB
 * reports them. A failed call leaves the stream as it was.
 *
 * File: LIST 'om-s' { LIST 'tdbs' (the progress stream, TDB.h), LIST 'omks' { one LIST 'shap' per
 * key, in key order } }. Reading refuses a progress stream that is constant, spatial, custom or not
 * one-dimensional, and an 'omks' whose shape count differs from the key count (OM_ErrFileInfo "key
 * shapes"). */

#define OM_STREAM_MAGIC 0xB2DF
#define OM_ID_STREAM_LIST SLU_FOURCC('o', 'm', '-', 's')
#define OM_ID_KEY_SHAPES SLU_FOURCC('o', 'm', 'k', 's')

typedef struct OM_Stream {
	uint16_t magic;             /* OM_STREAM_MAGIC */
	int16_t reserved;           /* zero */
	TDB_StreamHandle progress;  /* the keys' times, interpolations and ease */
	LIST_Handle shapes;         /* OM_ShapeHandle items, one per key, in key order */
} OM_Stream;
typedef OM_Stream **OM_StreamHandle;

/* A new shape stream without keys (allocation name "shape stream"), its keys counted in 1/timeScale
 * seconds (0: 0x1D04); *stream null on failure. */
VT_EXPORT ErrCode OM_NewStream(uint32_t timeScale, OM_StreamHandle *stream);
/* Frees the stream, its progress stream and its key shapes. A null stream does nothing. */
VT_EXPORT ErrCode OM_DisposeStream(OM_StreamHandle stream);
/* Inserts a copy of shape as a key at time (T_Time, or streamTime in the stream's scale when time is
 * null) with the given interpolations. A key already at that time has its shape and interpolations
 * replaced when replace is set, else 0x1D01. *index (may be null) receives the key's index
 * (-1 on failure). */
VT_EXPORT ErrCode OM_InsertKeyShapePlus(OM_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                        OM_ShapeHandle shape, int32_t inInterp, int32_t outInterp,
                                        int32_t replace, int32_t *index);
/* OM_InsertKeyShapePlus replacing a key at that time, with the interpolations TDB_ChooseInterps
 * picks from the neighbours (linear for the first key). */
VT_EXPORT ErrCode OM_InsertKeyShape(OM_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                    OM_ShapeHandle shape);
/* Removes key index and its shape (10 for an index outside the keys). */
VT_EXPORT ErrCode OM_RemoveKeyShape(OM_StreamHandle stream, int32_t index);
/* A copy of key shape index, the caller's to dispose of; *shape null on failure. */
VT_EXPORT ErrCode OM_GetKeyShape(OM_StreamHandle stream, int32_t index, OM_ShapeHandle *shape);
/* The shape at a time, a new shape the caller disposes of; *shape null on failure. */
VT_EXPORT ErrCode OM_GetShape(OM_StreamHandle stream, const T_Time *time, int32_t streamTime,
                              OM_ShapeHandle *shape);

/* What OM_GetShapeInfo tells about the shape at a time. */
typedef struct OM_ShapeInfo {
	int32_t keyCount;
	int32_t keyIndex;     /* the last key at or before the time, -1 before the first */
	int32_t isKey;        /* 1 when a key lies exactly at the time */
	int32_t type;         /* of the shape at the time */
	int32_t flags;
	int32_t vertexCount;  /* Bezier paths; 0 for the other types */
	M_FixedRect bounds;
} OM_ShapeInfo;
/* The shape at a time described (all zero, keyIndex -1, on failure). */
VT_EXPORT ErrCode OM_GetShapeInfo(OM_StreamHandle stream, const T_Time *time, int32_t streamTime,
                                  OM_ShapeInfo *info);

/* Writes LIST 'om-s' at the file position. */
VT_EXPORT ErrCode OM_WriteStream(OM_StreamHandle stream, SLU_File *file);
/* Reads LIST 'om-s' among the siblings at the file position within parent (may be null) into a new
 * stream (*stream, null on failure); a missing chunk answers 8449. */
VT_EXPORT ErrCode OM_ReadStream(SLU_File *file, const SLU_Cursor *parent, OM_StreamHandle *stream);

VT_EXTERN_C_END

#endif
