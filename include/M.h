/*
 * M.h -- math: ratios, fixed point, matrices.
 */
#ifndef M_H
#define M_H

#include "VT_Base.h"
#include "M_Fixed.h"
#include "M_Matrix.h"

VT_EXTERN_C_BEGIN

#define M_MAJOR_VERSION 15
#define M_MINOR_VERSION 9

VT_EXPORT int32_t M_PkgObjectVersion(void);
/* Checks, on the first call, the packages M depends on; then compares M's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode M_CheckVersions(LocCode loc, int32_t expectedMajor);

/* Optional services of M_Birth. */
enum {
	M_ServiceBasic = 1,
	M_ServiceFastCharMath = 2,
	M_ServiceTrig = 4,
	M_ServiceGaussian = 8
};

/* Starts the package with the requested services; servicesStarted receives those started (the basic
 * service always; unknown bits are ignored). Needs M's strings installed (else "no strings for
 * pkg #17!", 0x1C01). A second birth reports 12 at (17 << 16) | 0x14; a null servicesStarted
 * answers 3. */
VT_EXPORT ErrCode M_Birth(int32_t services, int32_t *servicesStarted);
/* Stops the package; without a birth it reports 11 at (17 << 16) | 0x15. */
VT_EXPORT ErrCode M_Death(void);
/* Hands the 36-byte globals record to another instance of the library. M_GetGlobals copies it out
 * and detaches it from this instance, which is then no longer alive (not alive: 11 reported at
 * (17 << 16) | 0x16). M_SetGlobals attaches a record obtained so: this instance must not be alive
 * (else 12), and a record without the born marker reports 2 and changes nothing (site 0x17). A null
 * pointer answers 3. */
#define M_GLOBALS_SIZE 36
VT_EXPORT ErrCode M_GetGlobals(void *globals);
VT_EXPORT ErrCode M_SetGlobals(const void *globals);

/* ---- result codes --------------------------------------------------------------------------------
 * Arithmetic failures of the package. Each is reported once, where it is detected, at
 * (17 << 16) | site with severity 8 (underflow: 4); the text names the operation. */
enum {
	M_ErrOverflow = VT_PKG_ERR(VT_PkgM, 2),           /* 0x1102 "overflow %s." */
	M_ErrUnderflow = VT_PKG_ERR(VT_PkgM, 3),          /* 0x1103 "underflow %s." */
	M_ErrDivideByZero = VT_PKG_ERR(VT_PkgM, 4),       /* 0x1104 "divide by zero %s." */
	M_ErrUnrequestedService = VT_PKG_ERR(VT_PkgM, 5), /* 0x1105 a table M_Birth was not asked for */
	M_ErrZeroDenominator = VT_PKG_ERR(VT_PkgM, 6),    /* 0x1106 "zero denominator %s." */
	M_ErrMatrixInvert = VT_PKG_ERR(VT_PkgM, 7),       /* 0x1107 */
	M_ErrMatrixDecompose = VT_PKG_ERR(VT_PkgM, 8),    /* 0x1108 */
	M_ErrNormalVector = VT_PKG_ERR(VT_PkgM, 9),       /* 0x1109 */
	M_ErrPlaneIntersect = VT_PKG_ERR(VT_PkgM, 10)     /* 0x110A */
};

/* ---- ratios ----------------------------------------------------------------------------------------
 * A ratio is the exact number value / scale. Operations do not keep fractions reduced: they keep the
 * caller's scale where they can (equal scales add without changing the scale). They compute exactly
 * in 32-bit integers when the result fits, reduce the operands by their greatest common divisor and
 * retry when an intermediate overflows, and only then, where allowed, fall back to a double-precision
 * result turned back into a fraction by M_FpLong2Ratio.
 *
 * Arguments are passed by pointer; an output may be the same record as an input. A null pointer
 * answers 3 ("a bad parameter was passed", reported) without writing through it. A failed ratio
 * operation leaves 0/0 in its output. A zero scale in an operand answers 0x1106 (reported). */
typedef struct M_Ratio {
	int32_t value;
	uint32_t scale;
} M_Ratio;

/* The approximation flag of M_AddRatio, M_SubRatio, M_MulRatio, M_DivRatio and M_RecipRatio:
 *  - null: the result must be exact; an overflow is reported and answered (0x1102).
 *  - M_APPROX_SILENT: a double-precision approximation is used silently when the exact computation
 *    overflows; only a failure of the approximation itself is reported and answered (0x1102).
 *  - a pointer to a byte: on entry, the bit M_ApproxAllowed allows the approximation; on return the
 *    byte holds the outcome M_ApproxExact, M_ApproxApproximated or M_ApproxFailed. An overflow the
 *    approximation cannot absorb is then not reported: the operation answers 0 with the output 0/0
 *    and the outcome M_ApproxFailed. (Errors other than overflow are still reported and answered,
 *    with the outcome M_ApproxFailed.) */
#define M_APPROX_SILENT ((uint8_t *)(intptr_t)-1)
enum {
	M_ApproxExact = 0,
	M_ApproxFailed = 1,
	M_ApproxApproximated = 2,
	M_ApproxAllowed = 2
};

/* Overflow tests (nonzero = would overflow). The signed product test is conservative: it refuses
 * every product whose operands' significant bits add up to more than 31, even if it would fit. */
VT_EXPORT int32_t M_AddWouldOverflow(int32_t a, int32_t b);
VT_EXPORT int32_t M_MulWouldOverflow(int32_t a, int32_t b);
VT_EXPORT int32_t M_UMulWouldOverflow(uint32_t a, uint32_t b);

/* Greatest common divisor by Euclid's algorithm on magnitudes; gcd(x, 0) is 1 (so gcd(0, x) is x).
 * The signed form answers the magnitude, which is 2^31 for gcd(INT32_MIN, INT32_MIN). */
VT_EXPORT uint32_t M_UnsignedGCD(uint32_t a, uint32_t b);
VT_EXPORT uint32_t M_SignedGCD(int32_t a, int32_t b);
/* Least common multiple of the magnitudes, exact in 64 bits; 0 when either argument is 0. */
VT_EXPORT uint64_t M_UnsignedLCM(uint32_t a, uint32_t b);
VT_EXPORT uint64_t M_SignedLCM(int32_t a, int32_t b);

/* out = a + b, a - b, a * b, a / b; approx as described above. Errors: 3, 0x1102, 0x1106; division
 * by a zero value answers 0x1104. Sites: 16 (add, subtract), 17 (multiply, divide). */
VT_EXPORT ErrCode M_AddRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx);
VT_EXPORT ErrCode M_SubRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx);
VT_EXPORT ErrCode M_MulRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx);
VT_EXPORT ErrCode M_DivRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out, uint8_t *approx);
/* out = 1 / a: value and scale change places and the sign moves to the value. A scale that does not
 * fit a signed value even after reduction makes the result an approximation (approx as above).
 * A zero value answers 0x1104. */
VT_EXPORT ErrCode M_RecipRatio(const M_Ratio *a, M_Ratio *out, uint8_t *approx);
/* out = a divided by gcd(|value|, scale); changed (may be null) = 1 when that gcd was above 1.
 * A zero value reduces to 0/1. */
VT_EXPORT ErrCode M_ReduceRatio(const M_Ratio *a, M_Ratio *out, uint8_t *changed);

/* out = a expressed with the scale newScale, the value rounded to nearest (halves up). exact (may be
 * null) = 1 when no rounding happened. A value that does not fit 32 bits is an overflow: with an
 * overflow byte, that byte becomes 1 and the output 0/0 without a report (answer 0); without one,
 * 0x1102 is reported and answered. overflow is 0 after any other outcome. Site 18. */
VT_EXPORT ErrCode M_ConvRatio(const M_Ratio *a, uint32_t newScale, M_Ratio *out, uint8_t *exact,
                              uint8_t *overflow);
/* The value part of M_ConvRatio for value / scale (outValue 0 on failure). Site 19. */
VT_EXPORT ErrCode M_ShortConvRatio(int32_t value, uint32_t scale, uint32_t newScale, int32_t *outValue,
                                   uint8_t *overflow);

/* order gets the sign of a - b (only the sign is meaningful). Exact for every pair of valid ratios. */
VT_EXPORT ErrCode M_CompareRatio(const M_Ratio *a, const M_Ratio *b, int32_t *order);
/* The smaller / larger of a and b; a on a tie. */
VT_EXPORT ErrCode M_MinRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out);
VT_EXPORT ErrCode M_MaxRatio(const M_Ratio *a, const M_Ratio *b, M_Ratio *out);
/* t clamped to [lo, hi]; lo > hi answers 3 ("invalid rational range", site 0x18). */
VT_EXPORT ErrCode M_ClipRatio(const M_Ratio *t, const M_Ratio *lo, const M_Ratio *hi, M_Ratio *out);
/* t clamped to [start, start + duration]. */
VT_EXPORT ErrCode M_ClipRatioToSpan(const M_Ratio *t, const M_Ratio *start, const M_Ratio *duration,
                                    M_Ratio *out);
/* The span (start, duration) clipped to the span (clipStart, clipDuration): its start and its end
 * are each clamped into the clip span; outDuration = clipped end - clipped start. */
VT_EXPORT ErrCode M_ClipSpanToSpan(const M_Ratio *start, const M_Ratio *duration,
                                   const M_Ratio *clipStart, const M_Ratio *clipDuration,
                                   M_Ratio *outStart, M_Ratio *outDuration);

/* The fraction nearest to x with a scale of at most 2^30 (continued fractions and semiconvergents;
 * the value fits 32 bits), reduced. 0 gives 0/1, magnitudes below 2^-31 give 0/1, integral
 * magnitudes of 2^30 and more are rounded to n/1. A magnitude that does not fit 32 bits (or NaN, or
 * an infinity) is out of range: with an outOfRange byte, that byte becomes 1 and out 0/0 (answer 0,
 * no report); without one, 0x1102 is reported and answered. outOfRange is 0 after success. */
VT_EXPORT ErrCode M_FpLong2Ratio(double x, M_Ratio *out, uint8_t *outOfRange);

/* floor(x + 0.5): halves round toward positive infinity (2.5 -> 3, -2.5 -> -2). */
VT_EXPORT double M_RoundDouble(double x);
/* The multiple of |m| nearest to x, halves away from zero (5 -> 10 and -5 -> -10 for m = 10).
 * m = 0 answers x. */
VT_EXPORT int64_t M_RoundToNearestMult(int32_t x, int32_t m);

/* ---- premultiply tables ----------------------------------------------------------------------
 * Two 256 x 256 byte tables indexed by alpha * 256 + colour, shared by every user and counted:
 * fcm[a][c] = (a * c + 127) / 255 (premultiply) and fcd[a][c] = (255 * c + a / 2) / a when c < a,
 * else 255 (unpremultiply). M_AcquireMatteTables builds them on the first acquisition and answers
 * them (4, reported, when memory runs out; both outputs null then; a null output answers 3);
 * M_ReleaseMatteTables frees them with the last release (11 without an acquisition). */
#define M_MATTE_TABLE_SIZE 65536
VT_EXPORT ErrCode M_AcquireMatteTables(const uint8_t **fcm, const uint8_t **fcd);
VT_EXPORT ErrCode M_ReleaseMatteTables(void);

/* M's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table Mp_G_STRs;
VT_EXPORT extern const char *const Mp_G_STRtab[];

VT_EXTERN_C_END

#endif
