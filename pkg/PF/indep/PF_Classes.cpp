/*
 * Wraps a PF_LayerDef in PF_TWorld objects of a fixed pixel type and decides who frees the pixels.
 * The New factories pick the PF_TWorldX instantiation from a bit depth or from the definition's
 * DEEP flag. The constructors either allocate pixels (float types in a locked handle, 8- and
 * 16-bit through PF_NewWorld), wrap caller pixels, view a sub-rectangle of a parent, or copy an
 * existing definition. PF_WorldFlag_OWNS_PIXELS is set only by the allocating constructor and
 * tells the destructor whether to free anything. Failures are thrown as PF_Exception, with
 * std::bad_alloc turned into an out-of-memory code.
 */
#include "PF_World.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "EMUL.h"
#include "PF/indep/PFp.h"
#include "PF/indep/PFp_Kernels.h"
#include "U.h"

namespace {

// Largest side for allocated float worlds and wrapped pixels; it also keeps width and height
// within the int16_t fields of the extent.
constexpr int32_t kMaxSide = 30000;
/* Float pixels start this far into their handle; the bytes before hold the handle itself. */
constexpr size_t kHandleSlot = 16;

template <typename P>
constexpr bool kIsFloat = std::is_same_v<P, PF_PixelFloat> || std::is_same_v<P, PF_PixelFloatPlus>;

[[noreturn]] void Throw(ErrCode code)
{
	throw PF_Exception(code);
}

M_Rect WholeExtent(int32_t width, int32_t height)
{
	// M_Rect fields run top, left, bottom, right, so the whole world is {0, 0, height, width}.
	return M_Rect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
}

/* Float pixels in one locked handle, the handle kept in its first bytes. */
template <typename P>
void AllocateFloatPixels(int32_t width, int32_t height, PF_LayerDef *world)
{
	if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
		Throw(PFp_BadParam(PFp_SiteClasses, PF_Err_InvalidParam));
	// One pixel more than width * height supplies the bytes in front of the pixels that hold the
	// handle, as long as a pixel is at least kHandleSlot bytes. For example, 100 x 50 asks for
	// 5001 pixels.
	const uint64_t bytes = (static_cast<uint64_t>(width) * height + 1) * sizeof(P);
	// The 64-bit size is split into its low and high 32-bit halves for U_AllocateHandle.
	Handle h = U_AllocateHandle(VT_LOC(VT_PkgPF, PFp_SiteClasses), PFp_Str(PFp_StrMemBlurring),
	                            static_cast<uint32_t>(bytes), static_cast<uint32_t>(bytes >> 32));
	if (h == nullptr)
		Throw(VT_ErrOutOfMemory);
	// The handle stays locked while the world lives, since world->data points into it;
	// FreeFloatPixels unlocks it before freeing.
	HLock(h);
	// Stores the handle itself at the start of its block so FreeFloatPixels can recover it from
	// world.data alone.
	std::memcpy(*h, &h, sizeof h);
	*world = PF_LayerDef{};
	world->flags = PF_WorldFlag_WRITEABLE | PF_WorldFlag_OWNS_PIXELS;
	world->data = *h + kHandleSlot;
	// Rows are packed with no padding.
	world->row_bytes = width * static_cast<int32_t>(sizeof(P));
	world->width = width;
	world->height = height;
	world->extent_hint = WholeExtent(width, height);
}

void FreeFloatPixels(const PF_LayerDef &world)
{
	Handle h;
	// Precondition: data must still be the pointer AllocateFloatPixels set, kHandleSlot bytes past
	// the stored handle.
	std::memcpy(&h, static_cast<char *>(world.data) - kHandleSlot, sizeof h);
	HUnlock(h);
	U_FreeHandle(h);
}

template <typename P>
constexpr int16_t kBits = std::is_same_v<P, PF_Pixel8> ? 8 : std::is_same_v<P, PF_Pixel16> ? 16 : 32;

} // namespace

PF_PixelContainerBase::~PF_PixelContainerBase() = default;

PF_TWorld::PF_TWorld() : world{} {}

PF_TWorld::~PF_TWorld() = default;

// Depth 32 means PF_PixelFloat, and any depth other than 8, 16 or 32 throws
// PF_Err_BadCallbackParam. Only std::bad_alloc is caught, so a PF_Exception from a constructor
// propagates unchanged.
PF_TWorld *PF_TWorld::New(int32_t width, int32_t height, int32_t depth)
{
	try {
		switch (depth) {
		case 8:
			return new PF_TWorldX<PF_Pixel8>(width, height);
		case 16:
			return new PF_TWorldX<PF_Pixel16>(width, height);
		case 32:
			return new PF_TWorldX<PF_PixelFloat>(width, height);
		default:
			Throw(PF_Err_BadCallbackParam);
		}
	} catch (const std::bad_alloc &) {
		Throw(VT_ErrOutOfMemory);
	}
}

PF_TWorld *PF_TWorld::New(const PF_LayerDef *def)
{
	if (def == nullptr)
		Throw(PFp_BadParam(PFp_SiteClasses, PF_Err_InvalidParam));
	try {
		// The DEEP flag alone picks 16 over 8 bits; a float world is never made here.
		if (def->flags & PF_WorldFlag_DEEP)
			return new PF_TWorldX<PF_Pixel16>(def);
		return new PF_TWorldX<PF_Pixel8>(def);
	} catch (const std::bad_alloc &) {
		Throw(VT_ErrOutOfMemory);
	}
}

template <typename P>
PF_TWorldX<P>::PF_TWorldX(int32_t width, int32_t height)
{
	if constexpr (kIsFloat<P>) {
		AllocateFloatPixels<P>(width, height, &world);
	} else {
		const int32_t flags = std::is_same_v<P, PF_Pixel16> ? PF_NewWorldFlag_DEEP_PIXELS : 0;
		// For 16-bit pixels the deep flag is requested. Ownership is marked afterwards so the
		// destructor disposes the world.
		if (ErrCode err = PF_NewWorld(nullptr, width, height, flags, &world))
			Throw(err);
		world.flags |= PF_WorldFlag_OWNS_PIXELS;
	}
}

template <typename P>
PF_TWorldX<P>::PF_TWorldX(int32_t width, int32_t height, P *pixels)
{
	// Zero-sized worlds may pass a null pointer. The wrapper never owns these pixels, and fields
	// not set here keep the zeros from PF_TWorld's constructor.
	if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
	    (pixels == nullptr && width > 0 && height > 0))
		Throw(PFp_BadParam(PFp_SiteClasses, PF_Err_InvalidParam));
	world.flags = PF_WorldFlag_WRITEABLE | (std::is_same_v<P, PF_Pixel16> ? PF_WorldFlag_DEEP : 0u);
	world.data = pixels;
	world.row_bytes = width * static_cast<int32_t>(sizeof(P));
	world.width = width;
	world.height = height;
	world.extent_hint = WholeExtent(width, height);
}

template <typename P>
PF_TWorldX<P>::PF_TWorldX(PF_TWorldX<P> *parent, const M_Rect &r)
{
	// The rectangle must have positive size and lie inside the parent.
	if (parent == nullptr || r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top ||
	    r.right > parent->world.width || r.bottom > parent->world.height)
		Throw(PFp_BadParam(PFp_SiteClasses, PF_Err_InvalidParam));
	// Copying the parent keeps its row_bytes, so view rows stride across the parent's rows. For
	// example, r = {10, 20, 30, 60} gives a 40 x 20 view whose pixel (0, 0) is parent pixel (20,
	// 10). The view never frees the pixels, so the parent must outlive it.
	world = parent->world;
	world.flags &= ~static_cast<uint32_t>(PF_WorldFlag_OWNS_PIXELS);
	world.width = r.right - r.left;
	world.height = r.bottom - r.top;
	world.data = parent->Row(r.top) + r.left;
	world.extent_hint = WholeExtent(world.width, world.height);
	/* A view never passes for the world that allocated the pixels. */
	world.world_stamp = 0;
}

template <typename P>
PF_TWorldX<P>::PF_TWorldX(const PF_LayerDef *def)
{
	// Float worlds cannot be built from a definition; this throw comes before any other check.
	if constexpr (kIsFloat<P>)
		Throw(PF_Err_BadCallbackParam);
	if (def == nullptr)
		Throw(PFp_BadParam(PFp_SiteClasses, PF_Err_InvalidParam));
	// The definition's depth must match this instantiation: DEEP for 16-bit, no DEEP for 8-bit.
	if (((def->flags & PF_WorldFlag_DEEP) ? 16 : 8) != kBits<P>)
		Throw(PF_Err_BadCallbackParam);
	world = *def;
	// The caller keeps ownership of the pixels.
	world.flags &= ~static_cast<uint32_t>(PF_WorldFlag_OWNS_PIXELS);
}

template <typename P>
PF_TWorldX<P>::~PF_TWorldX()
{
	// Views and wrappers free nothing.
	if (!OwnsPixels())
		return;
	if constexpr (kIsFloat<P>)
		FreeFloatPixels(world);
	else
		PF_DisposeWorld(nullptr, &world);
}

template <typename P>
int16_t PF_TWorldX<P>::BitsPerChannel() const
{
	return kBits<P>;
}

template <typename P>
void PF_TWorldX<P>::Clear()
{
	// Cleared row by row because row_bytes can exceed the width in views; bytes outside each row's
	// width stay untouched.
	for (int32_t y = 0; y < world.height; ++y)
		std::memset(Row(y), 0, static_cast<size_t>(world.width) * sizeof(P));
}

template <typename P>
void PF_TWorldX<P>::BlackMatte()
{
	if constexpr (kIsFloat<P>) {
		Throw(PF_Err_BadCallbackParam);
	} else if constexpr (std::is_same_v<P, PF_Pixel8>) {
		// The 8-bit path needs PFp_CheckTables to succeed before converting, while the 16-bit path
		// does not call it.
		if (ErrCode err = PFp_CheckTables(PFp_SiteClasses))
			Throw(err);
		for (int32_t y = 0; y < world.height; ++y)
			PFp_PremulRow8(world.width, nullptr, Row(y));
	} else {
		for (int32_t y = 0; y < world.height; ++y)
			PFp_PremulRow16(world.width, nullptr, Row(y));
	}
}

template <typename P>
void PF_TWorldX<P>::DeBlackMatte()
{
	if constexpr (kIsFloat<P>) {
		Throw(PF_Err_BadCallbackParam);
	} else if constexpr (std::is_same_v<P, PF_Pixel8>) {
		if (ErrCode err = PFp_CheckTables(PFp_SiteClasses))
			Throw(err);
		for (int32_t y = 0; y < world.height; ++y)
			PFp_UnpremulRow8(world.width, nullptr, Row(y));
	} else {
		for (int32_t y = 0; y < world.height; ++y)
			PFp_UnpremulRow16(world.width, nullptr, Row(y));
	}
}

template class PF_TWorldX<PF_Pixel8>;
template class PF_TWorldX<PF_Pixel16>;
template class PF_TWorldX<PF_PixelFloat>;
template class PF_TWorldX<PF_PixelFloatPlus>;
