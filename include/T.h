/*
 * T.h -- rational time.
 */
#ifndef T_H
#define T_H

#include "M.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define T_MAJOR_VERSION 2
#define T_MINOR_VERSION 7

VT_EXPORT int32_t T_PkgObjectVersion(void);
/* Checks, on the first call, the packages T depends on; then compares T's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode T_CheckVersions(LocCode loc, int32_t expectedMajor);

/* ---- times ---------------------------------------------------------------------------------------
 * A time is the exact number of seconds value / scale, with the layout of M_Ratio (every M ratio
 * operation takes it). Fractions are not kept reduced: adding times of equal scale keeps that scale,
 * converting to a frame scale keeps the frame scale. In files a time is two big-endian 32-bit words,
 * value then scale (see T_TimeSwap). A span is a start time and a duration, covering
 * [start, start + duration]. A frame rate is 16.16 fixed point frames per second.
 *
 * Every operation answers an ErrCode and, when it fails, stores the invalid time {T_INVALID_VALUE, 0}
 * in its time outputs: never a partial result. Outputs may be the same records as inputs. A null
 * pointer answers 3 (reported) without writing through it. A zero scale answers 0x1106 and an
 * overflow that even a double-precision approximation cannot absorb answers 0x1102, both reported
 * with the text of the M operation that met them. */
typedef M_Ratio T_Time;

#define T_INVALID_VALUE ((int32_t)0x80000000)
#define T_INVALID_SCALE 0u

/* out = a + b, a - b, a * b; an overflowing exact result is replaced by an approximation silently. */
VT_EXPORT ErrCode T_AddTime(const T_Time *a, const T_Time *b, T_Time *out);
VT_EXPORT ErrCode T_SubTime(const T_Time *a, const T_Time *b, T_Time *out);
VT_EXPORT ErrCode T_MulTime(const T_Time *a, const T_Time *b, T_Time *out);

/* out = t expressed with the scale newScale, the value rounded to nearest (halves up); exact (may be
 * null) = 1 when no rounding happened. */
VT_EXPORT ErrCode T_ConvTime(const T_Time *t, uint32_t newScale, T_Time *out, uint8_t *exact);
/* The value part of T_ConvTime for value / scale (T_INVALID_VALUE on failure). */
VT_EXPORT ErrCode T_ShortConvTime(int32_t value, uint32_t scale, uint32_t newScale, int32_t *out);

/* order gets the sign of a - b (only the sign is meaningful; 0 on failure). */
VT_EXPORT ErrCode T_CompareTime(const T_Time *a, const T_Time *b, int32_t *order);
/* The smaller / larger of a and b; a on a tie. */
VT_EXPORT ErrCode T_MinTime(const T_Time *a, const T_Time *b, T_Time *out);
VT_EXPORT ErrCode T_MaxTime(const T_Time *a, const T_Time *b, T_Time *out);
/* t clamped to [lo, hi]; lo > hi answers 3 ("invalid rational range"). */
VT_EXPORT ErrCode T_ClipTime(const T_Time *t, const T_Time *lo, const T_Time *hi, T_Time *out);
/* t clamped to [start, start + duration]. */
VT_EXPORT ErrCode T_SpanClipTime(const T_Time *t, const T_Time *start, const T_Time *duration,
                                 T_Time *out);
/* out = t divided by gcd(|value|, scale); changed (may be null) = 1 when that gcd was above 1. */
VT_EXPORT ErrCode T_ReduceTime(const T_Time *t, T_Time *out, uint8_t *changed);

/* The overlap of two spans: start = the later start, duration = the earlier end minus that start,
 * 0 (with its scale kept) when the spans do not meet. */
VT_EXPORT ErrCode T_IntersectSpanTime(const T_Time *aStart, const T_Time *aDuration, const T_Time *bStart,
                                      const T_Time *bDuration, T_Time *outStart, T_Time *outDuration);
/* The smallest span covering both spans. */
VT_EXPORT ErrCode T_UnionSpanTime(const T_Time *aStart, const T_Time *aDuration, const T_Time *bStart,
                                  const T_Time *bDuration, T_Time *outStart, T_Time *outDuration);

/* The duration of one frame at rate (16.16 frames per second), reduced: 29.97, 59.94 and 23.976 fps
 * (within one unit of the last place of 1964114, 3928228, 1571291) give exactly 100/2997, 100/5994
 * and 1000/23976 (reduced); any other rate r gives 65536/r. A rate of 0 or below answers 3. */
VT_EXPORT ErrCode T_FrameRate2Duration(int32_t rate, T_Time *out);
/* The number of frames of frameDuration in |duration| (frame durations count by magnitude):
 * truncated, or rounded up when roundUp is non-zero. 0 on failure. A zero frame duration answers
 * 0x1104. */
VT_EXPORT ErrCode T_CountFrames(const T_Time *duration, const T_Time *frameDuration, uint8_t roundUp,
                                int32_t *count);
/* t rounded to the nearest multiple of |frameDuration| with the frame's scale (halves away from
 * zero after t is first converted to that scale, which rounds halves up). When that conversion
 * overflows the rounding is done in double precision (halves up) and the result turned into a
 * fraction; a result out of range is reported as a verification failure at (63 << 16) | 14 and
 * answers 3. A zero frame duration answers 3. */
VT_EXPORT ErrCode T_RoundToNearestTime(const T_Time *t, const T_Time *frameDuration, T_Time *out);

/* Swaps the byte order of both words of t in place (file order <-> memory order). */
VT_EXPORT ErrCode T_TimeSwap(T_Time *t);

/* T's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table Tp_G_STRs;
VT_EXPORT extern const char *const Tp_G_STRtab[];

VT_EXTERN_C_END

#endif
