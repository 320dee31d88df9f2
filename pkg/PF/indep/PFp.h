/*
 * PFp.h -- what the sources of PF share (private to the library): message indices, report sites,
 * the report helpers and the world check every operation starts with.
 */
#ifndef PFP_H
#define PFP_H

#include "PF.h"
#include "PF_World.h"
#include "STR.h"

/* Indices into PFp_G_STRtab. New texts are appended at the end (before PFp_StrCount), never
 * inserted, so that every index already in use stays valid. */
enum {
	PFp_StrInvalidParam = 0,     /* "invalid parameter" */
	PFp_StrDisposeForeign,       /* "effects modules should only dispose worlds they have allocated" */
	PFp_StrBMDepth,              /* "PF_Worlds can only be 64 or 32 bits per pixel" */
	PFp_StrCopyDepth,            /* "PF_CopyBits_HQ_Straight_Static requires src and dst worlds ..." */
	PFp_StrChannelDepth,         /* "Can't copy different channel worlds." */
	PFp_StrObsolete,             /* "Obsolete routine" */
	PFp_StrMemBlurring,          /* allocation name "memory for blurring" */
	PFp_StrTransferDepth,        /* "PF_TransferRect requires src and dst worlds to have same bit depth" */
	PFp_StrIterateDepth,         /* "PF_Iterate requires source and dst worlds to be same depth" */
	PFp_StrBlendScratch,         /* allocation name "blending scratch buffer" */
	PFp_StrUnimplementedXfer,    /* "unimplemented transfer mode." */
	PFp_StrSubpixel,             /* "subpixel" */
	PFp_StrWorlds,               /* "worlds" */
	PFp_StrNotBorn,              /* an operation that needs the package's tables before PF_Birth */
	PFp_StrMatteTables,          /* allocation name of the premultiply tables */
	PFp_StrConvolveDepth,        /* "PF_Convolve requires source and dst worlds to be same depth" */
	PFp_StrTransformDepth,       /* "PF_TransformWorld requires src and dst worlds to have same bit depth" */
	PFp_StrCount
};

/* Site numbers of PF's location codes, (37 << 16) | site. P1 uses 1..199, transfer modes 200..399,
 * sampling, blur, iteration and HLS 400..699, the layer transform 700..799. */
enum {
	PFp_SiteBirth = 1,
	PFp_SiteDeath,
	PFp_SiteOverrideStdFuncs,
	PFp_SiteNewWorld,
	PFp_SiteDisposeWorld,
	PFp_SiteGetBM,
	PFp_SiteMakeBM,
	PFp_SiteMakeBMLayer,
	PFp_SiteGetPixelData,
	PFp_SiteFill,
	PFp_SitePremul,
	PFp_SitePremulColor,
	PFp_SiteCopyDraft,
	PFp_SiteCopyHQ,
	PFp_SiteWorldCopy,
	PFp_SiteChannelCopy,
	PFp_SiteMatte,
	PFp_SiteClasses,
	PFp_SiteTables
};

/* The text of the table at index (installed by STRp_BirthStrTab). */
const char *PFp_Str(int32_t index);
/* Reports text textIndex as it stands (severity 8) at (37 << 16) | site; answers code. */
ErrCode PFp_Report(int32_t site, ErrCode code, int32_t textIndex);
/* Reports text textIndex with the English text of code appended; answers code. */
ErrCode PFp_ReportCode(int32_t site, ErrCode code, int32_t textIndex);
/* "invalid parameter" reported at site; answers code. */
ErrCode PFp_BadParam(int32_t site, ErrCode code);

/* Bytes per pixel of an integer world: 8 when the deep flag is set, 4 otherwise. */
inline int32_t PFp_PixelBytes(const PF_LayerDef &world)
{
	return (world.flags & PF_WorldFlag_DEEP) ? 8 : 4;
}
inline bool PFp_IsDeep(const PF_LayerDef &world)
{
	return (world.flags & PF_WorldFlag_DEEP) != 0;
}

/* Checks a world before it is read or written: not null, a width and height of at least 0, pixels
 * (data) present when it has any, and rows at least width pixels apart. A failure reports "invalid
 * parameter" at site and answers code (the caller's documented result for a bad world). */
ErrCode PFp_CheckWorld(const PF_LayerDef *world, int32_t site, ErrCode code);

/* Address of pixel (x, y) of a checked world (x and y inside it). */
template <typename P>
inline P *PFp_PixelAt(const PF_LayerDef &world, int32_t x, int32_t y)
{
	return reinterpret_cast<P *>(static_cast<char *>(world.data) +
	                             static_cast<intptr_t>(y) * world.row_bytes) + x;
}

/* The rectangle of a world that a rectangle argument names, as 32-bit edges: the whole world for
 * a null one. Not clipped. */
M_LRect PFp_RectOrWhole(const PF_LayerDef &world, const M_Rect *rect);
/* rect clipped to the world's bounds (possibly empty: right <= left or bottom <= top). */
M_LRect PFp_ClipToWorld(const PF_LayerDef &world, M_LRect rect);
inline bool PFp_IsEmpty(const M_LRect &r)
{
	return r.right <= r.left || r.bottom <= r.top;
}

/* The 8-bit premultiply tables (alpha * 256 + colour), valid between PF_Birth and PF_Death; null
 * outside. fcm[a][c] = (a * c + 127) / 255; fcd[a][c] = (255 * c + a / 2) / a for c < a, else 255. */
extern const uint8_t *PFp_G_fcm_table;
extern const uint8_t *PFp_G_fcd_table;
/* Reports at site and answers VT_ErrDeath when the tables are missing (PF not started). */
ErrCode PFp_CheckTables(int32_t site);

#endif
