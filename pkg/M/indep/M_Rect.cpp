/*
 * Point and rectangle operations for 16-bit, 32-bit and fixed-point records. Each public function
 * passes its own name and pointers to a template, which checks the pointers with ArgsPresent and
 * reports a missing one under that name. Coordinates are widened into Box and computed there. The
 * results go back through StoreCheckedBox when they can leave the record's range, or through
 * StoreBox when every coordinate comes from an input. The fixed-to-integer conversions choose how
 * edges round: nearest, shrunk inward or grown outward.
 */
#include "M_Fixed.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "M.h"
#include "M/indep/Mp_Fixed.h"
#include "U.h"

/* The three rectangle records (and the three point records) differ only in the width and order of
 * their fields, so every operation is written once over a rectangle widened to 64 bits and stored
 * back with a range check. Fixed-point rectangles are handled in raw units: 1 is 1/65536. */

namespace {

// Texts passed to the reporting calls; the phrases name the kind of operation for overflow
// reports.
constexpr const char *kNullArgumentMessage = "null point or rectangle";
constexpr const char *kRectArithmeticPhrase = "in rectangle arithmetic";
constexpr const char *kRectConversionPhrase = "converting rectangle";

// Sixty-four bits hold the sum of two 32-bit coordinates and a 32-bit value times 65536, the
// widest values formed here.
struct Box {
	int64_t left, top, right, bottom;
};

// The coordinate type of a record, taken from its left field, which sets the range that BoxFits
// checks.
template <typename R>
using CoordOf = std::remove_cvref_t<decltype(R{}.left)>;

template <typename R>
Box ToBox(const R &r)
{
	return {r.left, r.top, r.right, r.bottom};
}

// For int16_t the range is -32768 to 32767, so 40000 fails.
template <typename C>
constexpr bool CoordFits(int64_t value)
{
	return value >= std::numeric_limits<C>::min() && value <= std::numeric_limits<C>::max();
}

template <typename R>
bool BoxFits(const Box &b)
{
	using C = CoordOf<R>;
	return CoordFits<C>(b.left) && CoordFits<C>(b.top) && CoordFits<C>(b.right) && CoordFits<C>(b.bottom);
}

/* Stores b (which must fit) into r field by field. */
template <typename R>
void StoreBox(const Box &b, R *r)
{
	using C = CoordOf<R>;
	r->left = (C)b.left;
	r->top = (C)b.top;
	r->right = (C)b.right;
	r->bottom = (C)b.bottom;
}

/* Stores b into r when it fits; otherwise reports an overflow and answers 0x1102 without storing. */
template <typename R>
ErrCode StoreCheckedBox(const Box &b, R *r, const char *phrase)
{
	// On failure the record is left untouched, so InsetRectT and OffsetRectT keep the caller's
	// rectangle while the centring and conversion functions clear theirs.
	if (!BoxFits<R>(b)) [[unlikely]]
		return Mp_ReportFixedError(M_ErrOverflow, phrase, Mp_SiteGeometryRange);
	StoreBox(b, r);
	return VT_ErrNone;
}

template <typename R>
void ClearRect(R *r)
{
	StoreBox(Box{0, 0, 0, 0}, r);
}

/* True when every pointer is given; otherwise reports a verification failure naming the operation. */
template <typename... P>
bool ArgsPresent(const char *operation, const P *...args)
{
	// A fold over all pointers; every one must be non-null.
	if ((... && (args != nullptr))) [[likely]]
		return true;
	U_ReportFailedVerification(VT_LOC(VT_PkgM, Mp_SiteGeometryArgs), 0, operation, kNullArgumentMessage);
	return false;
}

bool IsEmpty(const Box &b)
{
	// Inverted rectangles count as empty too: {0, 0, 0, 5} has width 0 and {5, 0, 0, 5} has width
	// -5.
	return b.right - b.left < 1 || b.bottom - b.top < 1;
}

/* The common part of a and b; false (and all zeros) when it has no area. */
bool Intersect(const Box &a, const Box &b, Box *out)
{
	const int64_t left = std::max(a.left, b.left);
	const int64_t right = std::min(a.right, b.right);
	// The strict test means rectangles that only share an edge do not intersect: a.right = 10 and
	// b.left = 10 give left = right = 10.
	if (right > left) {
		const int64_t top = std::max(a.top, b.top);
		const int64_t bottom = std::min(a.bottom, b.bottom);
		if (bottom > top) {
			*out = {left, top, right, bottom};
			return true;
		}
	}
	*out = {0, 0, 0, 0};
	return false;
}

/* A rectangle takes part in a union unless it is degenerate in either direction. */
bool IsPresentInUnion(const Box &b)
{
	// Unlike IsEmpty, only zero width or height leaves a rectangle out here; an inverted one still
	// takes part.
	return b.right != b.left && b.bottom != b.top;
}

Box Union(const Box &a, const Box &b)
{
	const bool hasA = IsPresentInUnion(a);
	const bool hasB = IsPresentInUnion(b);
	if (!hasA && !hasB)
		return {0, 0, 0, 0};
	if (!hasA)
		return b;
	if (!hasB)
		return a;
	// Both present: the bounding box of the two.
	return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
	        std::max(a.bottom, b.bottom)};
}

bool Contains(const Box &outer, const Box &inner)
{
	return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
	       inner.bottom <= outer.bottom;
}

bool SameFields(const Box &a, const Box &b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int32_t Relation(const Box &a, const Box &b)
{
	// Equality is tested first, so two identical empty rectangles are equal, while any other empty
	// one is disjoint from everything.
	if (SameFields(a, b))
		return M_RectsEqual;
	Box common;
	if (IsEmpty(a) || IsEmpty(b) || !Intersect(a, b, &common))
		return M_RectsDisjoint;
	if (Contains(b, a))
		return M_RectInside;
	if (Contains(a, b))
		return M_RectContains;
	return M_RectsOverlap;
}

/* r moved so that its centre meets the centre of within; an odd difference in size leaves the
 * extra unit on the right (bottom) side, and a rectangle larger than within overhangs more to the
 * left (top): the position is the floor of the exact centred position. */
Box Centered(const Box &r, const Box &within)
{
	const int64_t width = r.right - r.left;
	const int64_t height = r.bottom - r.top;
	// The arithmetic shift floors. Width 3 in 0..10 gives (10 - 3) >> 1 = 3, so 3..6. Width 13
	// gives -3 >> 1 = -2, so -2..11.
	const int64_t left = within.left + ((within.right - within.left - width) >> 1);
	const int64_t top = within.top + ((within.bottom - within.top - height) >> 1);
	return {left, top, left + width, top + height};
}

/* ---- the operations, once for every record ------------------------------------------------------ */

template <typename P, typename C>
ErrCode SetPointT(const char *operation, P *pt, C h, C v)
{
	if (!ArgsPresent(operation, pt))
		return VT_ErrBadParam;
	// h and v already have the field type, so no range check is needed.
	pt->h = h;
	pt->v = v;
	return VT_ErrNone;
}

template <typename T>
ErrCode CopyT(const char *operation, const T *src, T *dst)
{
	if (!ArgsPresent(operation, src, dst))
		return VT_ErrBadParam;
	*dst = *src;
	return VT_ErrNone;
}

template <typename P>
int32_t EqualPointT(const char *operation, const P *a, const P *b)
{
	if (!ArgsPresent(operation, a, b))
		return 0;
	return a->h == b->h && a->v == b->v;
}

template <typename R, typename C>
ErrCode SetRectT(const char *operation, R *r, C left, C top, C right, C bottom)
{
	if (!ArgsPresent(operation, r))
		return VT_ErrBadParam;
	// The coordinates arrive in the record's own type, so StoreBox needs no range check.
	StoreBox(Box{left, top, right, bottom}, r);
	return VT_ErrNone;
}

template <typename R>
int32_t EqualRectT(const char *operation, const R *a, const R *b)
{
	if (!ArgsPresent(operation, a, b))
		return 0;
	return SameFields(ToBox(*a), ToBox(*b));
}

template <typename R>
ErrCode InsetRectT(const char *operation, R *r, int64_t dh, int64_t dv)
{
	if (!ArgsPresent(operation, r))
		return VT_ErrBadParam;
	const Box b = ToBox(*r);
	// Positive deltas shrink and negative ones grow; {0,0,10,10} inset by 6 becomes {6,6,4,4},
	// which is empty and so stored as zeros.
	Box inset{b.left + dh, b.top + dv, b.right - dh, b.bottom - dv};
	if (IsEmpty(inset))
		inset = {0, 0, 0, 0};
	return StoreCheckedBox(inset, r, kRectArithmeticPhrase);
}

template <typename R>
ErrCode OffsetRectT(const char *operation, R *r, int64_t dh, int64_t dv)
{
	if (!ArgsPresent(operation, r))
		return VT_ErrBadParam;
	const Box b = ToBox(*r);
	return StoreCheckedBox(Box{b.left + dh, b.top + dv, b.right + dh, b.bottom + dv}, r,
	                       kRectArithmeticPhrase);
}

template <typename R>
ErrCode CenterRectT(const char *operation, const R *r, const R *within, R *out)
{
	if (!ArgsPresent(operation, r, within, out))
		return VT_ErrBadParam;
	const Box centered = Centered(ToBox(*r), ToBox(*within));
	// Centring can leave the coordinate range, for example a large rectangle centred near the edge
	// of a 16-bit range.
	const ErrCode err = StoreCheckedBox(centered, out, kRectArithmeticPhrase);
	if (err != VT_ErrNone)
		ClearRect(out);
	return err;
}

template <typename R>
int32_t SectRectT(const char *operation, const R *a, const R *b, R *out)
{
	// out is optional; with a missing input it is still cleared and 0 is returned.
	if (!ArgsPresent(operation, a, b)) {
		if (out)
			ClearRect(out);
		return 0;
	}
	Box common;
	const bool overlap = Intersect(ToBox(*a), ToBox(*b), &common);
	// Intersect has already zeroed common when there is no overlap, so out gets zeros in that
	// case.
	if (out)
		StoreBox(common, out);
	return overlap;
}

template <typename R>
ErrCode UnionRectT(const char *operation, const R *a, const R *b, R *out)
{
	if (!ArgsPresent(operation, a, b, out))
		return VT_ErrBadParam;
	// Every union coordinate is taken from one of the inputs, so it fits the record without a
	// check.
	StoreBox(Union(ToBox(*a), ToBox(*b)), out);
	return VT_ErrNone;
}

template <typename R>
int32_t EmptyRectT(const char *operation, const R *r)
{
	// A missing rectangle counts as empty.
	if (!ArgsPresent(operation, r))
		return 1;
	return IsEmpty(ToBox(*r));
}

template <typename R>
int32_t CompareRectT(const char *operation, const R *a, const R *b)
{
	// A missing rectangle compares as disjoint.
	if (!ArgsPresent(operation, a, b))
		return M_RectsDisjoint;
	return Relation(ToBox(*a), ToBox(*b));
}

template <typename P, typename R>
int32_t PtInRectT(const char *operation, const P *pt, const R *r)
{
	if (!ArgsPresent(operation, pt, r))
		return 0;
	// Half-open test: left and top are inside, right and bottom are not, so h = 10 lies outside
	// 0..10.
	return r->left <= pt->h && pt->h < r->right && r->top <= pt->v && pt->v < r->bottom;
}

template <typename P, typename R>
ErrCode PtToRectT(const char *operation, const P *a, const P *b, R *out)
{
	if (!ArgsPresent(operation, a, b, out))
		return VT_ErrBadParam;
	// The corners may come in any order; min and max make left <= right and top <= bottom, and
	// each value is an input coordinate.
	StoreBox(Box{std::min(a->h, b->h), std::min(a->v, b->v), std::max(a->h, b->h), std::max(a->v, b->v)},
	         out);
	return VT_ErrNone;
}

/* ---- fixed-point rectangles to integer rectangles ---------------------------------------------- */

constexpr int64_t Truncated(int64_t fixedEdge)
{
	// The shift rounds toward negative infinity, so -0x8000 (-0.5) gives -1 and 0x18000 (1.5)
	// gives 1.
	return fixedEdge >> 16;
}

constexpr int64_t RoundedUp(int64_t fixedEdge)
{
	// Ceiling: 0x10000 gives 1 and 0x10001 gives 2.
	return (fixedEdge + 0xFFFF) >> 16;
}

constexpr int64_t Nearest(int64_t fixedEdge)
{
	// Nearest, with halves rounded up: 0x18000 (1.5) gives 2 and -0x8000 (-0.5) gives 0.
	return (fixedEdge + 0x8000) >> 16;
}

enum class Rounding { Nearest, Inside, Outside };

template <typename R>
ErrCode FixedToIntegerRectT(const char *operation, const M_FixedRect *in, R *out, Rounding rounding)
{
	if (!ArgsPresent(operation, in, out)) {
		if (out)
			ClearRect(out);
		return VT_ErrBadParam;
	}
	const Box f = ToBox(*in);
	Box b;
	switch (rounding) {
	case Rounding::Nearest:
		b = {Nearest(f.left), Nearest(f.top), Nearest(f.right), Nearest(f.bottom)};
		break;
	case Rounding::Inside:
		// Edges move inward so the integer rectangle lies within the fixed one: left 0x18000 gives
		// 2 and right 0x38000 gives 3.
		b = {RoundedUp(f.left), RoundedUp(f.top), Truncated(f.right), Truncated(f.bottom)};
		break;
	case Rounding::Outside:
		// Edges move outward so the integer rectangle covers the fixed one.
		b = {Truncated(f.left), Truncated(f.top), RoundedUp(f.right), RoundedUp(f.bottom)};
		break;
	}
	// A 16-bit target fails for any fixed edge that rounds past 32767, and the output is then
	// cleared.
	const ErrCode err = StoreCheckedBox(b, out, kRectConversionPhrase);
	if (err != VT_ErrNone)
		ClearRect(out);
	return err;
}

template <typename R>
ErrCode IntegerToFixedRectT(const char *operation, const R *in, M_FixedRect *out)
{
	if (!ArgsPresent(operation, in, out)) {
		if (out)
			ClearRect(out);
		return VT_ErrBadParam;
	}
	const Box b = ToBox(*in);
	// Each edge is scaled to raw fixed units; a 32-bit edge can exceed the fixed field's range,
	// which the checked store catches.
	const ErrCode err = StoreCheckedBox(Box{b.left * M_FIXED_ONE, b.top * M_FIXED_ONE, b.right * M_FIXED_ONE,
	                                        b.bottom * M_FIXED_ONE},
	                                    out, kRectConversionPhrase);
	if (err != VT_ErrNone)
		ClearRect(out);
	return err;
}

} // namespace

/* ---- points -------------------------------------------------------------------------------------- */

ErrCode M_SetPt(M_Point *pt, int16_t h, int16_t v)
{
	// __func__ makes any failed-verification report name this public function, not the template.
	return SetPointT(__func__, pt, h, v);
}

ErrCode M_SetLPt(M_LPoint *pt, int32_t h, int32_t v)
{
	return SetPointT(__func__, pt, h, v);
}

ErrCode M_SetFixedPt(M_FixedPoint *pt, M_Fixed h, M_Fixed v)
{
	return SetPointT(__func__, pt, h, v);
}

ErrCode M_CopyPt(const M_Point *src, M_Point *dst)
{
	return CopyT(__func__, src, dst);
}

ErrCode M_CopyLPt(const M_LPoint *src, M_LPoint *dst)
{
	return CopyT(__func__, src, dst);
}

ErrCode M_CopyFixedPt(const M_FixedPoint *src, M_FixedPoint *dst)
{
	return CopyT(__func__, src, dst);
}

int32_t M_EqualPt(const M_Point *a, const M_Point *b)
{
	return EqualPointT(__func__, a, b);
}

int32_t M_EqualLPt(const M_LPoint *a, const M_LPoint *b)
{
	return EqualPointT(__func__, a, b);
}

int32_t M_EqualFixedPt(const M_FixedPoint *a, const M_FixedPoint *b)
{
	return EqualPointT(__func__, a, b);
}

/* ---- setting, copying, comparing ----------------------------------------------------------------- */

ErrCode M_SetRect(M_Rect *r, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
	return SetRectT(__func__, r, left, top, right, bottom);
}

ErrCode M_SetLRect(M_LRect *r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	return SetRectT(__func__, r, left, top, right, bottom);
}

ErrCode M_SetFixedRect(M_FixedRect *r, M_Fixed left, M_Fixed top, M_Fixed right, M_Fixed bottom)
{
	return SetRectT(__func__, r, left, top, right, bottom);
}

ErrCode M_SetWHRect(M_WHRect *r, int16_t h, int16_t v, int16_t width, int16_t height)
{
	// The width-height record has no left/right fields, so it is stored directly rather than
	// through Box.
	if (!ArgsPresent(__func__, r))
		return VT_ErrBadParam;
	*r = M_WHRect{h, v, width, height};
	return VT_ErrNone;
}

ErrCode M_CopyRect(const M_Rect *src, M_Rect *dst)
{
	return CopyT(__func__, src, dst);
}

ErrCode M_CopyLRect(const M_LRect *src, M_LRect *dst)
{
	return CopyT(__func__, src, dst);
}

ErrCode M_CopyFixedRect(const M_FixedRect *src, M_FixedRect *dst)
{
	return CopyT(__func__, src, dst);
}

ErrCode M_CopyWHRect(const M_WHRect *src, M_WHRect *dst)
{
	return CopyT(__func__, src, dst);
}

int32_t M_EqualRect(const M_Rect *a, const M_Rect *b)
{
	return EqualRectT(__func__, a, b);
}

int32_t M_EqualLRect(const M_LRect *a, const M_LRect *b)
{
	return EqualRectT(__func__, a, b);
}

int32_t M_EqualFixedRect(const M_FixedRect *a, const M_FixedRect *b)
{
	return EqualRectT(__func__, a, b);
}

int32_t M_EqualWHRect(const M_WHRect *a, const M_WHRect *b)
{
	if (!ArgsPresent(__func__, a, b))
		return 0;
	// Compared field by field; no notion of emptiness applies to this record.
	return a->h == b->h && a->v == b->v && a->width == b->width && a->height == b->height;
}

int32_t M_RectCompare(const M_Rect *a, const M_Rect *b)
{
	return CompareRectT(__func__, a, b);
}

int32_t M_LRectCompare(const M_LRect *a, const M_LRect *b)
{
	return CompareRectT(__func__, a, b);
}

int32_t M_FixedRectCompare(const M_FixedRect *a, const M_FixedRect *b)
{
	return CompareRectT(__func__, a, b);
}

/* ---- moving and resizing ------------------------------------------------------------------------- */

ErrCode M_InsetRect(M_Rect *r, int32_t dh, int32_t dv)
{
	// The deltas are wider than the 16-bit fields, so a large delta is caught by the range check,
	// not by truncation.
	return InsetRectT(__func__, r, dh, dv);
}

ErrCode M_InsetLRect(M_LRect *r, int32_t dh, int32_t dv)
{
	return InsetRectT(__func__, r, dh, dv);
}

// Deltas are in raw fixed units, so 65536 moves each edge by one unit.
ErrCode M_InsetFixedRect(M_FixedRect *r, M_Fixed dh, M_Fixed dv)
{
	return InsetRectT(__func__, r, dh, dv);
}

ErrCode M_OffsetRect(M_Rect *r, int32_t dh, int32_t dv)
{
	return OffsetRectT(__func__, r, dh, dv);
}

ErrCode M_OffsetLRect(M_LRect *r, int32_t dh, int32_t dv)
{
	return OffsetRectT(__func__, r, dh, dv);
}

ErrCode M_OffsetFixedRect(M_FixedRect *r, M_Fixed dh, M_Fixed dv)
{
	// Offsetting moves all four edges by the same amount, so the size is kept unless the range
	// check refuses it.
	return OffsetRectT(__func__, r, dh, dv);
}

ErrCode M_CenterRect(const M_Rect *r, const M_Rect *within, M_Rect *out)
{
	return CenterRectT(__func__, r, within, out);
}

ErrCode M_CenterLRect(const M_LRect *r, const M_LRect *within, M_LRect *out)
{
	return CenterRectT(__func__, r, within, out);
}

ErrCode M_CenterFixedRect(const M_FixedRect *r, const M_FixedRect *within, M_FixedRect *out)
{
	return CenterRectT(__func__, r, within, out);
}

/* ---- intersection, union, emptiness, containment ------------------------------------------------- */

int32_t M_SectRect(const M_Rect *a, const M_Rect *b, M_Rect *out)
{
	// The return value is 1 when the rectangles overlap with positive area and 0 otherwise.
	return SectRectT(__func__, a, b, out);
}

int32_t M_SectLRect(const M_LRect *a, const M_LRect *b, M_LRect *out)
{
	return SectRectT(__func__, a, b, out);
}

int32_t M_SectFixedRect(const M_FixedRect *a, const M_FixedRect *b, M_FixedRect *out)
{
	return SectRectT(__func__, a, b, out);
}

ErrCode M_UnionRect(const M_Rect *a, const M_Rect *b, M_Rect *out)
{
	return UnionRectT(__func__, a, b, out);
}

ErrCode M_UnionLRect(const M_LRect *a, const M_LRect *b, M_LRect *out)
{
	return UnionRectT(__func__, a, b, out);
}

ErrCode M_UnionFixedRect(const M_FixedRect *a, const M_FixedRect *b, M_FixedRect *out)
{
	return UnionRectT(__func__, a, b, out);
}

int32_t M_EmptyRect(const M_Rect *r)
{
	return EmptyRectT(__func__, r);
}

int32_t M_EmptyLRect(const M_LRect *r)
{
	return EmptyRectT(__func__, r);
}

int32_t M_EmptyFixedRect(const M_FixedRect *r)
{
	return EmptyRectT(__func__, r);
}

int32_t M_PtInRect(const M_Point *pt, const M_Rect *r)
{
	return PtInRectT(__func__, pt, r);
}

int32_t M_PtInLRect(const M_LPoint *pt, const M_LRect *r)
{
	return PtInRectT(__func__, pt, r);
}

int32_t M_PtInFixedRect(const M_FixedPoint *pt, const M_FixedRect *r)
{
	return PtInRectT(__func__, pt, r);
}

ErrCode M_Pt2Rect(const M_Point *a, const M_Point *b, M_Rect *out)
{
	return PtToRectT(__func__, a, b, out);
}

ErrCode M_LPt2LRect(const M_LPoint *a, const M_LPoint *b, M_LRect *out)
{
	return PtToRectT(__func__, a, b, out);
}

ErrCode M_FixedPt2FixedRect(const M_FixedPoint *a, const M_FixedPoint *b, M_FixedRect *out)
{
	return PtToRectT(__func__, a, b, out);
}

/* ---- conversions --------------------------------------------------------------------------------- */

ErrCode M_FixedRect2Rect(const M_FixedRect *in, M_Rect *out)
{
	// Nearest rounding into 16-bit fields.
	return FixedToIntegerRectT(__func__, in, out, Rounding::Nearest);
}

ErrCode M_FixedRect2LRect(const M_FixedRect *in, M_LRect *out)
{
	return FixedToIntegerRectT(__func__, in, out, Rounding::Nearest);
}

ErrCode M_FixedRect2RectIn(const M_FixedRect *in, M_Rect *out)
{
	// Inside rounding can produce an empty rectangle when the fixed rectangle spans less than one
	// whole unit.
	return FixedToIntegerRectT(__func__, in, out, Rounding::Inside);
}

ErrCode M_FixedRect2LRectIn(const M_FixedRect *in, M_LRect *out)
{
	return FixedToIntegerRectT(__func__, in, out, Rounding::Inside);
}

ErrCode M_FixedRect2RectOut(const M_FixedRect *in, M_Rect *out)
{
	return FixedToIntegerRectT(__func__, in, out, Rounding::Outside);
}

ErrCode M_FixedRect2LRectOut(const M_FixedRect *in, M_LRect *out)
{
	return FixedToIntegerRectT(__func__, in, out, Rounding::Outside);
}

ErrCode M_Rect2FixedRect(const M_Rect *in, M_FixedRect *out)
{
	// Every 16-bit coordinate times 65536 stays within 32 bits, so this conversion fits whenever
	// the fixed field holds 32 bits.
	return IntegerToFixedRectT(__func__, in, out);
}

ErrCode M_LRect2FixedRect(const M_LRect *in, M_FixedRect *out)
{
	return IntegerToFixedRectT(__func__, in, out);
}
