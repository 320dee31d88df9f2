/*
 * PF_World.h -- pixel worlds: starting the pixel engine, allocating and disposing worlds, wrapping
 * display bitmaps, fills, premultiplication, copies and the world classes.
 *
 * Conventions of this header:
 *  - A world is a PF_LayerDef (PF.h): 8-bit (4 bytes per pixel) or deep (PF_WorldFlag_DEEP, 16-bit
 *    channels on 0..32768, 8 bytes per pixel). Colour is straight unless an operation says
 *    otherwise.
 *  - Rectangles are M_Rect (top, left, bottom, right; right and bottom exclusive); a null rectangle
 *    means the whole world.
 *  - Depth conversion: 8 to 16 bits is (v * 32768 + 128) / 255, 16 to 8 bits (v * 255 + 16384) >> 15.
 *  - A world argument that is null, has a negative size, no pixels or rows shorter than its width
 *    reports "invalid parameter" and answers the operation's stated code (3 unless said otherwise).
 *  - ref is the caller's effect reference, handed through to progress callbacks; it may be null.
 */
#ifndef PF_WORLD_H
#define PF_WORLD_H

#include "BM.h"
#include "PF.h"

VT_EXTERN_C_BEGIN

/* ---- the package ------------------------------------------------------------------------------ */

/* Starts the pixel engine: fills the std function table and acquires the 8-bit premultiply tables
 * from the math package. Needs PF's strings installed (else "no strings for pkg #37!", 0x1C01). A
 * second birth reports 12; a failed table allocation answers 4 and leaves the package unborn. The
 * 8-bit premultiply operations answer 11 ("the pixel engine has not been started") without it. */
VT_EXPORT ErrCode PF_Birth(void);
/* Stops the pixel engine and releases the premultiply tables; without a birth it reports 11. */
VT_EXPORT ErrCode PF_Death(void);

/* Obsolete: the std function table can no longer be replaced. Reports "Obsolete routine" and
 * answers 515 without changing anything. */
VT_EXPORT ErrCode PF_OverrideStdFuncs(const void *funcs);

/* ---- worlds ----------------------------------------------------------------------------------- */

/* PF_NewWorld flags. A flags value of 4 or more makes an 8-bit world whatever bit 1 says. */
enum {
	PF_NewWorldFlag_CLEAR_PIXELS = 1u << 0,
	PF_NewWorldFlag_DEEP_PIXELS = 1u << 1
};

/* Fills *world with a new world of width x height pixels (each 1..30000) over a new display bitmap
 * of 32 or 64 bits per pixel whose pixels stay locked until PF_DisposeWorld. The record's flags
 * become writable (and deep), extent_hint 0, 0, height, width, world_stamp PF_WORLD_STAMP. With
 * PF_NewWorldFlag_CLEAR_PIXELS the row_bytes * height pixel bytes are zeroed; otherwise their
 * contents are undefined. Bad dimensions report "invalid parameter" and answer 516 (a null world:
 * 3), leaving the record zeroed; a failure of the bitmap answers its code (4 out of memory). The
 * caller disposes the world with PF_DisposeWorld. */
VT_EXPORT ErrCode PF_NewWorld(PF_ProgPtr ref, int32_t width, int32_t height, int32_t flags,
                              PF_LayerDef *world);
/* Disposes a world made by PF_NewWorld: unlocks and disposes its bitmap and zeroes the record. A
 * null world ("invalid parameter") or one without PF_WORLD_STAMP ("effects modules should only
 * dispose worlds they have allocated") answers 516 and changes nothing. */
VT_EXPORT ErrCode PF_DisposeWorld(PF_ProgPtr ref, PF_LayerDef *world);
/* *bitmap = the display bitmap holding the world's pixels. A null world, output or bitmap reports
 * "invalid parameter" and answers 3 (*bitmap null). */
VT_EXPORT ErrCode PF_GetBMFromPF(const PF_LayerDef *world, BM_WorldH *bitmap);
/* Fills *world with a writable world over the pixels of bitmap (32 bits per pixel: 8-bit world,
 * 64: deep). rect (null: the whole bitmap) chooses the part of the bitmap the world covers; it must
 * lie inside the bitmap and not be empty. The world does not own the pixels: it has no world_stamp
 * (PF_DisposeWorld refuses it), and the bitmap's pixels must stay locked while it is used. A bitmap
 * of another depth reports "PF_Worlds can only be 64 or 32 bits per pixel"; that, a bad rectangle
 * or a null argument answers 3 with *world zeroed. */
VT_EXPORT ErrCode PF_MakeBMIntoPF(BM_WorldH bitmap, const M_Rect *rect, PF_LayerDef *world);
/* PF_MakeBMIntoPF for a layer's source bitmap, which effects read but never write: the world
 * covers the whole bitmap, is not writable, and its extent_hint is rect (null: the whole bitmap;
 * clipped to it), the part of the layer that holds pixels of interest. */
VT_EXPORT ErrCode PF_MakeBMIntoPF_Layer(BM_WorldH bitmap, const M_Rect *rect, PF_LayerDef *world);
/* *pixels = the world's data typed as 8-bit / 16-bit pixels. A null argument or a world of the
 * other depth reports "invalid parameter" and answers 3 (*pixels null). */
VT_EXPORT ErrCode PF_GetPixelData8(PF_LayerDef *world, PF_Pixel8 **pixels);
VT_EXPORT ErrCode PF_GetPixelData16(PF_LayerDef *world, PF_Pixel16 **pixels);

/* ---- fills ------------------------------------------------------------------------------------ */

/* Sets every pixel of rect (clipped to the world) to color, all four channels; a null colour is
 * transparent black. The colour is converted to the world's depth. A bad world answers -50
 * (paramErr), reported as "invalid parameter". */
VT_EXPORT ErrCode PF_Fill(PF_ProgPtr ref, const PF_Pixel8 *color, const M_Rect *rect,
                          PF_LayerDef *world);
VT_EXPORT ErrCode PF_Fill16(PF_ProgPtr ref, const PF_Pixel16 *color, const M_Rect *rect,
                            PF_LayerDef *world);

/* ---- premultiplication -------------------------------------------------------------------------
 * Premultiplying against black scales each colour channel by alpha: 8-bit c = fcm[a][c] (that is
 * (a * c + 127) / 255), 16-bit c = (c * a + 16383) >> 15. Unpremultiplying divides: 8-bit
 * c = fcd[a][c] ((255 * c + a / 2) / a, 255 when c >= a), 16-bit c = (c * 32768 + a / 2) / a, 32768
 * when c > a. A pixel of alpha 0 becomes all zero; a pixel of full alpha is unchanged; alpha itself
 * never changes. */

/* forward 1 premultiplies, 0 unpremultiplies the world (or rect of it, clipped) in place, by its
 * depth. A bad world answers 3; forward other than 0 or 1 answers 3. */
VT_EXPORT ErrCode PF_Premul(PF_ProgPtr ref, int32_t forward, PF_LayerDef *world);
VT_EXPORT ErrCode PF_PremulRect(PF_ProgPtr ref, int32_t forward, const M_Rect *rect,
                                PF_LayerDef *world);
/* The same for one colour, in place (a null colour answers 3). */
VT_EXPORT ErrCode PF_PremulColor(int32_t forward, PF_Pixel8 *color);
VT_EXPORT ErrCode PF_PremulColor16(int32_t forward, PF_Pixel16 *color);

/* Runs of count pixels from src to dst (src null, or equal to dst: in place; otherwise the runs
 * must not overlap). PF_BlackMatte / PF_DeBlackMatte premultiply / unpremultiply 8-bit pixels,
 * the 16 forms deep pixels (the unpremultiply from a separate source gives a pixel of alpha 0
 * opaque-white colour channels 32768 and keeps its alpha, and copies the colour of a pixel of full
 * alpha). The ARGB forms take raw bytes in the order alpha, red, green, blue; the BGRA forms bytes
 * in the order blue, green, red, alpha (display bitmaps of that order). A null dst or a negative
 * count answers 3; count 0 does nothing. */
VT_EXPORT ErrCode PF_BlackMatte(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_DeBlackMatte(int32_t count, const PF_Pixel8 *src, PF_Pixel8 *dst);
VT_EXPORT ErrCode PF_BlackMatte16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst);
VT_EXPORT ErrCode PF_DeBlackMatte16(int32_t count, const PF_Pixel16 *src, PF_Pixel16 *dst);
VT_EXPORT ErrCode PF_BlackMatteARGB(int32_t count, const uint8_t *src, uint8_t *dst);
VT_EXPORT ErrCode PF_DeBlackMatteARGB(int32_t count, const uint8_t *src, uint8_t *dst);
VT_EXPORT ErrCode PF_BlackMatteBGRA(int32_t count, const uint8_t *src, uint8_t *dst);
VT_EXPORT ErrCode PF_DeBlackMatteBGRA(int32_t count, const uint8_t *src, uint8_t *dst);
/* Re-mattes count BGRA pixels premultiplied against black so that they are premultiplied against
 * matte instead (its alpha is ignored): each colour c becomes c + fcm[255 - a][matte colour], at
 * most 255; alpha is kept. src null or equal to dst: in place. */
VT_EXPORT ErrCode PF_MatteBlackToMatteColorBGRA(int32_t count, const uint8_t *src, uint8_t *dst,
                                                const PF_Pixel8 *matte);

/* ---- copies ------------------------------------------------------------------------------------
 * Copy srcRect of src onto dstRect of dst (null rectangles: whole worlds). A rectangle that is
 * empty, starts at or beyond its world's right or bottom edge, or ends at or before 0 copies
 * nothing and succeeds. Rectangles of equal size copy pixels one to one, clipped to both worlds;
 * otherwise srcRect is scaled onto dstRect (the part of dstRect inside dst is written; source
 * samples beyond src's edges take the nearest edge pixel).
 *
 * Draft copies take any depths (converting channels) and scale by the nearest pixel. HQ copies
 * need equal depths ("PF_CopyBits_HQ_Straight_Static requires src and dst worlds to have same bit
 * depth", 3, nothing written) and scale with a filter at least as smooth as bilinear (bilinear when
 * enlarging, an area-weighted tent when reducing); the Straight form weights colour by alpha, so
 * transparent pixels lend no colour, the Premul form filters premultiplied channels as they are.
 * The plain names call through the std function table; the _Static names are the bodies. A bad
 * world answers 3. A copy of equal-sized rectangles between worlds of one depth may overlap (a
 * rectangle moved within a world); scaled copies and copies between depths must not share pixels. */
VT_EXPORT ErrCode PF_CopyBits_Draft(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                    const M_Rect *dstRect, PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CopyBits_HQ_Straight(PF_ProgPtr ref, const M_Rect *srcRect,
                                          const PF_LayerDef *src, const M_Rect *dstRect,
                                          PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CopyBits_HQ_Premul(PF_ProgPtr ref, const M_Rect *srcRect,
                                        const PF_LayerDef *src, const M_Rect *dstRect,
                                        PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CopyBits_Draft_Static(PF_ProgPtr ref, const M_Rect *srcRect,
                                           const PF_LayerDef *src, const M_Rect *dstRect,
                                           PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CopyBits_HQ_Straight_Static(PF_ProgPtr ref, const M_Rect *srcRect,
                                                 const PF_LayerDef *src, const M_Rect *dstRect,
                                                 PF_LayerDef *dst);
VT_EXPORT ErrCode PF_CopyBits_HQ_Premul_Static(PF_ProgPtr ref, const M_Rect *srcRect,
                                               const PF_LayerDef *src, const M_Rect *dstRect,
                                               PF_LayerDef *dst);
/* The draft copy of straight colour, as a plain body (same rules as PF_CopyBits_Draft). */
VT_EXPORT ErrCode PF_CopyBits2_LO_Straight(PF_ProgPtr ref, const M_Rect *srcRect,
                                           const PF_LayerDef *src, const M_Rect *dstRect,
                                           PF_LayerDef *dst);

/* Copies between display bitmaps: both are wrapped with PF_MakeBMIntoPF (whose errors they answer)
 * and copied by the draft copy (PF_WorldCopy through the table, PF_WorldCopy_Static by the body),
 * or by the HQ copies (_HQ and _HQ_Straight: straight colour; _HQ_Premul: premultiplied). */
VT_EXPORT ErrCode PF_WorldCopy(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                               const M_Rect *dstRect, BM_WorldH dst);
VT_EXPORT ErrCode PF_WorldCopy_Static(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                                      const M_Rect *dstRect, BM_WorldH dst);
VT_EXPORT ErrCode PF_WorldCopy_HQ(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                                  const M_Rect *dstRect, BM_WorldH dst);
VT_EXPORT ErrCode PF_WorldCopy_HQ_Straight(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                                           const M_Rect *dstRect, BM_WorldH dst);
VT_EXPORT ErrCode PF_WorldCopy_HQ_Premul(PF_ProgPtr ref, const M_Rect *srcRect, BM_WorldH src,
                                         const M_Rect *dstRect, BM_WorldH dst);

/* Channels of PF_ChannelCopy, in pixel order. */
enum {
	PF_Channel_ALPHA = 0,
	PF_Channel_RED = 1,
	PF_Channel_GREEN = 2,
	PF_Channel_BLUE = 3
};
/* Copies channel srcChannel of srcRect of src into channel dstChannel of dst, the rectangle's
 * top-left pixel landing on (dstX, dstY); the other channels of dst are kept. Pixels are taken one
 * to one and clipped to both worlds. Worlds of different depths report "Can't copy different
 * channel worlds."; that, a bad world or a channel outside 0..3 answers 3. */
VT_EXPORT ErrCode PF_ChannelCopy(PF_ProgPtr ref, const M_Rect *srcRect, const PF_LayerDef *src,
                                 int32_t srcChannel, int32_t dstX, int32_t dstY, PF_LayerDef *dst,
                                 int32_t dstChannel);

/* PF's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table PFp_G_STRs;
VT_EXPORT extern const char *const PFp_G_STRtab[];

VT_EXTERN_C_END

#ifdef __cplusplus

/* ---- world classes -----------------------------------------------------------------------------
 * Objects over a PF_LayerDef. Failures throw PF_Exception holding the result code: 513 for a depth
 * the class does not support (and for premultiplying float worlds), 4 when memory runs out, 516
 * for a view rectangle outside its parent, or the code of a failed PF_NewWorld. */

class VT_EXPORT PF_Exception {
public:
	explicit PF_Exception(ErrCode c) : code(c) {}
	ErrCode code;
};

class VT_EXPORT PF_PixelContainerBase {
public:
	virtual ~PF_PixelContainerBase();
};

/* A world object: the virtual table pointer followed by the world record. Integer worlds that own
 * their pixels were made by PF_NewWorld; float worlds keep theirs in one locked handle, tagged
 * "memory for blurring", whose first 16 bytes hold the handle and whose pixels follow (row_bytes =
 * width * pixel size). PF_WorldFlag_OWNS_PIXELS in world.flags says the object frees its pixels. */
class VT_EXPORT PF_TWorld : public PF_PixelContainerBase {
public:
	/* A new world of depth 8, 16 or 32 (float) bits per channel that owns its pixels (contents
	 * undefined). The caller deletes it. */
	static PF_TWorld *New(int32_t width, int32_t height, int32_t depth);
	/* A new object wrapping *def (8-bit or deep by its flags), not owning the pixels. */
	static PF_TWorld *New(const PF_LayerDef *def);

	~PF_TWorld() override;
	/* 8, 16, or 32 for both float forms. */
	virtual int16_t BitsPerChannel() const = 0;
	/* Zeroes width * pixel size bytes of every row (the row padding is left alone). */
	virtual void Clear() = 0;
	/* Premultiply / unpremultiply the whole world in place (float worlds throw 513). */
	virtual void BlackMatte() = 0;
	virtual void DeBlackMatte() = 0;

	bool OwnsPixels() const { return (world.flags & PF_WorldFlag_OWNS_PIXELS) != 0; }

	PF_LayerDef world;

protected:
	PF_TWorld();
	PF_TWorld(const PF_TWorld &) = delete;
	PF_TWorld &operator=(const PF_TWorld &) = delete;
};

/* A world of pixels P: PF_Pixel8, PF_Pixel16, PF_PixelFloat or PF_PixelFloatPlus. */
template <typename P>
class VT_EXPORT PF_TWorldX : public PF_TWorld {
public:
	/* Allocates width x height pixels (owning them). */
	PF_TWorldX(int32_t width, int32_t height);
	/* Wraps width x height pixels at pixels, rows width * sizeof(P) bytes apart (not owning). */
	PF_TWorldX(int32_t width, int32_t height, P *pixels);
	/* A view of r of parent (same rows, not owning); r must lie inside the parent and not be empty,
	 * else 516. */
	PF_TWorldX(PF_TWorldX<P> *parent, const M_Rect &r);
	/* Copies the record (not owning); its depth must be this class's (else 513; float forms always
	 * throw 513). */
	explicit PF_TWorldX(const PF_LayerDef *def);
	~PF_TWorldX() override;

	int16_t BitsPerChannel() const override;
	void Clear() override;
	void BlackMatte() override;
	void DeBlackMatte() override;

	P *Row(int32_t y) const
	{
		return reinterpret_cast<P *>(static_cast<char *>(world.data) +
		                             static_cast<intptr_t>(y) * world.row_bytes);
	}
	P &At(int32_t x, int32_t y) const { return Row(y)[x]; }
};

extern template class VT_EXPORT PF_TWorldX<PF_Pixel8>;
extern template class VT_EXPORT PF_TWorldX<PF_Pixel16>;
extern template class VT_EXPORT PF_TWorldX<PF_PixelFloat>;
extern template class VT_EXPORT PF_TWorldX<PF_PixelFloatPlus>;

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(PF_TWorld) == sizeof(void *) + sizeof(PF_LayerDef), "record plus one pointer");
#endif

#endif

#endif
