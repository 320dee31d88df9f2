/*
 * BEEp_Render.h -- what the render sources share (private to the library): their messages, report
 * sites, the clock and progress of a render, the target a composite draws into, and the steps of
 * rendering one frame.
 */
#ifndef BEEP_RENDER_H
#define BEEP_RENDER_H

#include "BEE/indep/BEEp_Cache.h"

#include <vector>

#include "BEE_Render.h"
#include "M_Matrix.h"
#include "PF.h"

/* The render's messages, appended after the frame cache's block (X(index name, text)). New ones
 * go at the end. */
#define BEEp_RENDER_STRINGS(X) \
	X(RenderNo3D, "No rendering plug-in for 3D layers") \
	X(RenderCtxFieldLabel, "field label") \
	X(RenderNoFootage, "footage frames can't be rendered yet.") \
	X(RenderAllocRuns, "render runs") \
	X(RenderAllocSave, "frame to save") \
	X(RenderSaveFailed, "unable to save the frame.")

#define BEEp_RENDER_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrRenderBefore = BEEp_StrCacheAfter - 1,
	BEEp_RENDER_STRINGS(BEEp_RENDER_STRING_INDEX)
	BEEp_StrRenderAfter,
	BEEp_StrCount = BEEp_StrRenderAfter
};

/* Report sites of the render: 1500..1599. */
enum {
	BEEp_SiteRenderFirst = 1500,
	BEEp_SiteRenderOptions = BEEp_SiteRenderFirst,
	BEEp_SiteRenderShutter,
	BEEp_SiteRenderField,
	BEEp_SiteRenderCheckout,
	BEEp_SiteRenderComp,
	BEEp_SiteRenderLayer,
	BEEp_SiteRenderRuns,
	BEEp_SiteRender3D,
	BEEp_SiteRenderSource,
	BEEp_SiteRenderCollapse,
	BEEp_SiteRenderDraw,
	BEEp_SiteRenderSave,
	BEEp_SiteRenderProgress
};

/* ---- the clock and the shell (BEE_RenderProgress.cpp) ------------------------------------------- */

/* Ticks of 1/60 s on the render's clock. */
uint32_t BEEp_RenderTicks(void);
/* Polls the shell for an abort (at most once every 3 ticks): 517 when it asks to stop. */
ErrCode BEEp_PollAbort(void);
/* Polls for an abort, then tells the shell of progress (at most once every 15 ticks unless the
 * phase changed). */
ErrCode BEEp_ReportProgress(const BEE_RenderProgress &progress);

/* ---- options (BEE_RenderOptions.cpp) ------------------------------------------------------------ */

/* value / scale as a double (0 when the scale is 0). */
double BEEp_RatioValue(const M_Ratio &ratio);
/* Snaps options->time of item (see BEE_SnapItemTime) and, for a composition, sets the frame
 * duration to the composition's. */
ErrCode BEEp_SnapOptions(BEE_ItemH item, BEE_RenderOptions *options);
/* Checks the parts of options that a render relies on (field 0..2, factors at least 1). */
ErrCode BEEp_CheckOptions(const BEE_RenderOptions *options, int32_t site, const char *operation);

/* ---- the target of a composite ------------------------------------------------------------------ */

/* Where a composition frame's layers are drawn: a view of the destination's pixels (the region,
 * and only the lines of the field) and the matrix from the composition's full-size pixels to the
 * view's pixels. */
struct BEEp_Target {
	PF_LayerDef view;
	M_Matrix3 fromComp;
	bool empty;
};
/* The target of world for options (region, field, downsample factor). */
ErrCode BEEp_MakeTarget(BM_WorldH world, const BEE_RenderOptions &options, BEEp_Target *target);

/* ---- frames (BEE_RenderItem.cpp, BEE_RenderComp.cpp) -------------------------------------------- */

/* A frame checked out for the length of a scope, checked in at its end. */
class BEEp_FrameGuard {
public:
	BEEp_FrameGuard() = default;
	~BEEp_FrameGuard();
	BEEp_FrameGuard(const BEEp_FrameGuard &) = delete;
	BEEp_FrameGuard &operator=(const BEEp_FrameGuard &) = delete;
	BEE_ItemFrame frame = {};
};

/* A world made for a render and disposed of at the end of the scope unless released. */
class BEEp_WorldGuard {
public:
	BEEp_WorldGuard() = default;
	~BEEp_WorldGuard();
	BEEp_WorldGuard(const BEEp_WorldGuard &) = delete;
	BEEp_WorldGuard &operator=(const BEEp_WorldGuard &) = delete;
	/* A new world of width x height, 64 bits per pixel when deep; locked while the guard holds it. */
	ErrCode Make(int32_t width, int32_t height, bool deep);
	BM_WorldH Release();
	BM_WorldH world = nullptr;
	bool locked = false;
};

/* The size a frame of item has for options (its size reduced by the downsample factor). */
ErrCode BEEp_FrameSize(BEE_ItemH item, const BEE_RenderOptions &options, int32_t *width, int32_t *height);
/* Renders a composition into world (its size for options, locked), options already snapped and at
 * the composition's own downsample factor. */
ErrCode BEEp_RenderCompInto(BEE_ItemH comp, const BEE_RenderOptions &options, BM_WorldH world);
/* Clears world (locked) for a field: all of it, or only the field's lines. */
ErrCode BEEp_ClearForField(BM_WorldH world, int32_t field);

/* ---- rendering a composition frame (BEE_RenderComp.cpp, BEE_RenderLayer.cpp) ------------------- */

/* One layer of a run: the layer, whether it serves as a track matte (kept even when inactive), and
 * the trace of collapsing layers that led to it, from the rendered composition inward. */
struct BEEp_RunEntry {
	BEE_LayerH layer = nullptr;
	bool isMatte = false;
	std::vector<BEE_LayerH> trace;
};

/* A composition frame being rendered. */
struct BEEp_CompRender {
	BEE_ItemH comp = nullptr;
	BEE_RenderOptions options = {};   /* the request, snapped */
	BM_WorldH world = nullptr;        /* the destination (locked) */
};

/* The time in the entry's composition for a time of the rendered composition (down the trace). */
ErrCode BEEp_TimeDownTrace(const std::vector<BEE_LayerH> &trace, const T_Time &time, T_Time *compTime);
/* Renders one two-dimensional entry into target. asMatte: the entry is drawn as a track matte (it
 * is drawn whenever it is within its time span, its video switch aside). */
ErrCode BEEp_RenderLayer(const BEEp_CompRender &render, const BEEp_RunEntry &entry,
                         const BEEp_Target &target, bool asMatte);
/* Whether the layer's composition source is drawn straight into its composition. */
bool BEEp_LayerCollapses(BEE_LayerH layer);

#endif
