/*
 * RND.h -- reproducible random numbers: integers in a range, doubles in a range, Gaussian doubles
 * and band-limited (smoothed) noise.
 *
 * Every generator keeps its whole state in a record the caller owns, so the same seed yields the
 * same sequence in every build on every machine (renders repeat frame by frame). The underlying
 * generator is x = x * 1664525 + 1013904223 (modulo 2^32); its top bits are the raw values.
 *
 * Bad arguments (a null state or output, a negative count, an empty range) and damaged states are
 * reported as verification failures at (56 << 16) | site and answer 3 without advancing the state;
 * an output array is then filled with zeros where it exists.
 */
#ifndef RND_H
#define RND_H

#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define RND_MAJOR_VERSION 3
#define RND_MINOR_VERSION 1

VT_EXPORT int32_t RND_PkgObjectVersion(void);
/* Checks, on the first call, the packages RND depends on; then compares RND's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode RND_CheckVersions(LocCode loc, int32_t expectedMajor);

#pragma pack(push, 2)

/* State of the integer generator. Raw values are (current AND mask) >> shift: the top b bits of the
 * generator, b being the number of bits set in mask. */
typedef struct RND_LongState {
	uint32_t reserved; /* 0 */
	uint32_t current;  /* the seed at start */
	uint32_t mask;     /* b ones, top-aligned */
	uint32_t shift;    /* 32 - b */
} RND_LongState;

/* State of the double generator: a long state for all 32 bits (mask 0xFFFFFFFF, shift 0). */
typedef RND_LongState RND_FloatState;

/* State of the Gaussian generator. */
typedef struct RND_GaussianState {
	double pair[2];           /* the last pair drawn in the unit disc */
	double factor;            /* its factor sqrt(-2 ln s / s) */
	int32_t hasSpare;         /* 1 when pair[1] * factor is still to be answered */
	RND_FloatState uniform;   /* the doubles the pairs are drawn from */
} RND_GaussianState;

#pragma pack(pop)

/* Band-limited noise state: a handle of RND_BL_HEADER_SIZE + 8 * length bytes (layout in the
 * source), created by RND_NewBandLimitedState and freed by RND_DisposeBandLimitedState. */
typedef Handle RND_BandLimitedState;
#define RND_BL_HEADER_SIZE 64
#define RND_BL_MAGIC 0x9AFF9AFFu
enum {
	RND_BLClamp = 1 /* clamp every output to [low, high] */
};

/* Makes state produce values 0..2^b - 1, where 2^b - 1 is the smallest all-ones number not below
 * maximum (maximum 5 gives 0..7; maximum 0 gives only 0), starting from seed. */
VT_EXPORT ErrCode RND_InitLongState(uint32_t seed, uint32_t maximum, RND_LongState *state);
/* count raw values (see RND_LongState) into values; the state advances by count steps. */
VT_EXPORT ErrCode RND_GetNextRandomMaskedLongs(RND_LongState *state, int32_t count, uint32_t *values);
/* count values in [low, high]: each raw value modulo (high - low + 1), plus low. Any range of
 * int32_t works, the whole one included; high < low is refused. */
VT_EXPORT ErrCode RND_GetNextRandomLongs(RND_LongState *state, int32_t low, int32_t high, int32_t count,
                                         int32_t *values);

/* Makes state a double generator starting from seed. */
VT_EXPORT ErrCode RND_InitFloatState(uint32_t seed, RND_FloatState *state);
/* count doubles low + (high - low) * u * 2.3283064370807974e-10, u being the next 32 generator bits,
 * evaluated in that order. The factor is 1 / (2^32 - 1): the largest u gives high itself. low above
 * high is allowed and mirrors the range. */
VT_EXPORT ErrCode RND_GetNextRandomFloats(RND_FloatState *state, double low, double high, int32_t count,
                                          double *values);

/* Makes state a Gaussian generator starting from seed (no spare held). */
VT_EXPORT ErrCode RND_InitGaussianState(uint32_t seed, RND_GaussianState *state);
/* count standard normal doubles (mean 0, deviation 1) by the polar method: a pair (u, v) is drawn
 * uniformly in [-1, 1) until 0 < s = u^2 + v^2 < 1; u * f and then v * f are answered, with
 * f = sqrt(-2 ln s / s). The second of a pair is kept in the state for the next value, also across
 * calls. */
VT_EXPORT ErrCode RND_GetNextGaussianFloats(RND_GaussianState *state, int32_t count, double *values);

/* Creates band-limited noise: the running mean of the last length uniform draws in [low, high)
 * (length > 0), each draw spread about the middle of the range by a factor k before it enters, so
 * that the mean keeps some of the range's spread. k is 1 when confidence is exactly 1.0, otherwise
 * ln(length + 1) / 1.3 and at least 1; confidence must lie in (0, 1]. flags: RND_BLClamp. The
 * handle is named from RND's string table and allocated at (56 << 16) | 2; *state is null on
 * failure. Errors: 3 (length <= 0, "bad confidence"), 4 (out of memory, reported by U). */
VT_EXPORT ErrCode RND_NewBandLimitedState(uint32_t seed, int32_t flags, int32_t length, double confidence,
                                          double low, double high, RND_BandLimitedState *state);
/* count values of the noise: each is the current mean (clamped to [low, high] with RND_BLClamp);
 * then the oldest draw leaves the mean and a new one enters. A state without its magic word or with
 * an inconsistent length or position is refused (3). */
VT_EXPORT ErrCode RND_GetNextBLFloats(RND_BandLimitedState state, int32_t count, double *values);
/* Frees the state (null is accepted and does nothing). A handle without the magic word is refused
 * (3) and not freed. */
VT_EXPORT ErrCode RND_DisposeBandLimitedState(RND_BandLimitedState state);

/* RND's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table RNDp_G_STRs;
VT_EXPORT extern const char *const RNDp_G_STRtab[];

VT_EXTERN_C_END

#endif
