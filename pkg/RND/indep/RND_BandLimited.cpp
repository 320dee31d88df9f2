#include "RND.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "RND/indep/RNDp_Core.h"
#include "STR.h"
#include "U.h"

RNDP_NO_CONTRACTION

namespace {

/* The fixed part of a band-limited state; the ring of length doubles follows it. */
#pragma pack(push, 2)
struct BandLimitedHeader {
	RND_FloatState uniform;
	uint32_t magic;  /* RND_BL_MAGIC */
	int32_t index;   /* the ring entry that leaves next */
	int32_t length;  /* ring entries */
	int32_t flags;   /* RND_BLClamp */
	double low;
	double high;
	double sum;      /* the sum of the ring: the current output */
	double spread;   /* k: how far a new draw is pushed away from the middle of [low, high) */
};
#pragma pack(pop)

static_assert(sizeof(BandLimitedHeader) == RND_BL_HEADER_SIZE);
static_assert(offsetof(BandLimitedHeader, magic) == 16 && offsetof(BandLimitedHeader, low) == 32 &&
              offsetof(BandLimitedHeader, spread) == 56);

/* The ring is read and written with memcpy: a handle block promises no alignment for doubles. */
double RingEntry(const char *block, int32_t i)
{
	double entry;
	std::memcpy(&entry, block + RND_BL_HEADER_SIZE + (size_t)i * sizeof entry, sizeof entry);
	return entry;
}

void SetRingEntry(char *block, int32_t i, double entry)
{
	std::memcpy(block + RND_BL_HEADER_SIZE + (size_t)i * sizeof entry, &entry, sizeof entry);
}

int64_t BlockSize(int32_t length)
{
	return RND_BL_HEADER_SIZE + (int64_t)length * (int64_t)sizeof(double);
}

/* The header of state when it is a sound band-limited state: the magic word, a positive length
 * the block is large enough for, and a ring position inside it. Null otherwise. */
BandLimitedHeader *SoundHeader(RND_BandLimitedState state)
{
	if (state == nullptr || *state == nullptr)
		return nullptr;
	int32_t size = 0;
	if (U_GetHandleSize(state, &size) != VT_ErrNone || size < RND_BL_HEADER_SIZE)
		return nullptr;
	auto *header = reinterpret_cast<BandLimitedHeader *>(*state);
	if (header->magic != RND_BL_MAGIC || header->length <= 0 || BlockSize(header->length) > size ||
	    header->index < 0 || header->index >= header->length)
		return nullptr;
	return header;
}

double SpreadFactor(int32_t length, double confidence)
{
	if (confidence == 1.0)
		return 1.0;
	return std::max(RNDp_Log((double)length + 1.0) / 1.3, 1.0);
}

} // namespace

ErrCode RND_NewBandLimitedState(uint32_t seed, int32_t flags, int32_t length, double confidence, double low,
                                double high, RND_BandLimitedState *state)
{
	if (state == nullptr)
		return RNDp_Refuse(RNDp_SiteArguments, RNDp_StrNullArgument);
	*state = nullptr;
	if (length <= 0)
		return RNDp_Refuse(RNDp_SiteArguments, RNDp_StrBadLength);
	if (!(confidence > 0.0 && confidence <= 1.0))
		return RNDp_Refuse(RNDp_SiteArguments, RNDp_StrBadConfidence);

	const uint64_t size = (uint64_t)BlockSize(length);
	Handle block = U_AllocateHandle(VT_LOC(VT_PkgRND, RNDp_SiteBandLimitedAlloc),
	                                STRp_Lookup(&RNDp_G_STRs, RNDp_StrBandLimitedName), (uint32_t)size,
	                                (uint32_t)(size >> 32));
	if (block == nullptr)
		return VT_ErrOutOfMemory;

	BandLimitedHeader header{};
	RND_InitFloatState(seed, &header.uniform);
	header.magic = RND_BL_MAGIC;
	header.index = 0;
	header.length = length;
	header.flags = flags;
	header.low = low;
	header.high = high;
	header.spread = SpreadFactor(length, confidence);
	double sum = 0.0;
	for (int32_t i = 0; i < length; ++i) {
		const double entry = RNDp_NextDouble(header.uniform, low, high) / (double)length;
		SetRingEntry(*block, i, entry);
		sum += entry;
	}
	header.sum = sum;
	std::memcpy(*block, &header, sizeof header);
	*state = block;
	return VT_ErrNone;
}

ErrCode RND_GetNextBLFloats(RND_BandLimitedState state, int32_t count, double *values)
{
	if (const ErrCode err = RNDp_CheckCall(state, count, values, sizeof *values))
		return err;
	const BandLimitedHeader *sound = SoundHeader(state);
	if (sound == nullptr) {
		if (count > 0)
			std::memset(values, 0, (size_t)count * sizeof *values);
		return RNDp_Refuse(RNDp_SiteBandLimitedState, RNDp_StrDamagedBandLimited);
	}
	BandLimitedHeader h = *sound;
	char *block = *state;
	const double clampLow = std::min(h.low, h.high);
	const double clampHigh = std::max(h.low, h.high);
	/* Draws are spread about the middle of their own range, so the noise stays centred in it. A
	 * factor of 1 leaves them as drawn (exactly, without the rounding of moving them there and back). */
	const double middle = 0.5 * h.low + 0.5 * h.high;
	const double length = (double)h.length;
	for (int32_t i = 0; i < count; ++i) {
		values[i] = (h.flags & RND_BLClamp) ? std::clamp(h.sum, clampLow, clampHigh) : h.sum;
		h.sum -= RingEntry(block, h.index);
		double draw = RNDp_NextDouble(h.uniform, h.low, h.high);
		if (h.spread != 1.0)
			draw = (draw - middle) * h.spread + middle;
		const double entry = draw / length;
		SetRingEntry(block, h.index, entry);
		h.sum += entry;
		if (++h.index == h.length)
			h.index = 0;
	}
	std::memcpy(block, &h, sizeof h);
	return VT_ErrNone;
}

ErrCode RND_DisposeBandLimitedState(RND_BandLimitedState state)
{
	if (state == nullptr)
		return VT_ErrNone;
	BandLimitedHeader *header = SoundHeader(state);
	if (header == nullptr)
		return RNDp_Refuse(RNDp_SiteBandLimitedState, RNDp_StrDamagedBandLimited);
	header->magic = 0;
	return U_FreeHandle(state);
}
