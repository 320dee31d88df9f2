/*
 * BEE_RenderComp.cpp -- a composition frame: clearing it (whole or one field), grouping its layers
 * from the bottom up into runs of two- and three-dimensional layers (collapsed compositions
 * replaced by their own layers), rendering the runs with progress and abort, and telling the shell.
 */
#include "BEE/indep/BEEp_Render.h"

#include <cstring>
#include <new>

namespace {

/* Collapsed compositions nested deeper than this are drawn as frames of their own. */
constexpr size_t kMaxTrace = 64;

// A run of entries in bottom-to-top order that all share one dimensionality; threeD decides
// whether Render3DRun or Render2DRun draws it.
struct Run {
	bool threeD = false;
	std::vector<BEEp_RunEntry> entries;
};

/* Groups layers into runs: consecutive layers of one dimensionality share a run. */
class RunBuilder {
public:
	// trace holds the collapsing layers from the rendered composition down to comp, outermost
	// first; each collapse pushes one layer and pops it again, so trace is unchanged when Add
	// returns, on errors too.
	ErrCode Add(BEE_ItemH comp, const T_Time &compTime, std::vector<BEE_LayerH> &trace);
	std::vector<Run> runs;

private:
	ErrCode AddLayer(BEE_LayerH layer, const T_Time &compTime, std::vector<BEE_LayerH> &trace);
	void Append(BEEp_RunEntry &&entry, bool threeD);
};

void RunBuilder::Append(BEEp_RunEntry &&entry, bool threeD)
{
	// A new run starts only when the list is empty or the dimensionality changes, so layers 2D,
	// 2D, 3D, 2D give three runs: [2D, 2D], [3D], [2D].
	if (runs.empty() || runs.back().threeD != threeD)
		runs.push_back(Run{threeD, {}});
	runs.back().entries.push_back(std::move(entry));
}

ErrCode RunBuilder::AddLayer(BEE_LayerH layer, const T_Time &compTime, std::vector<BEE_LayerH> &trace)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteRenderRuns))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	/* lights and cameras act only through the 3D renderer and the camera */
	if (rec.kind != BEE_LayerAV)
		return VT_ErrNone;
	// A layer stays in a run when it is active at compTime or serves as a track matte; the entry
	// records the matte flag.
	int32_t active = 0, matte = 0;
	T_Time layerTime;
	if (ErrCode err = BEE_LayerActive(layer, &compTime, &active, &layerTime))
		return err;
	if (ErrCode err = BEE_LayerIsUsedAsTrackMatte(layer, 1, &matte))
		return err;
	if (!active && !matte)
		return VT_ErrNone;
	// Only active layers collapse, and only while fewer than kMaxTrace collapses enclose them;
	// deeper ones are appended as ordinary entries. The collapsed composition's layers join the
	// current runs at the source time, so a collapsed 2D composition between 2D layers does not
	// split a run.
	if (active && trace.size() < kMaxTrace && BEEp_LayerCollapses(layer)) {
		T_Time sourceTime;
		if (ErrCode err = BEE_LayerToSourceTime(layer, &layerTime, &sourceTime))
			return err;
		trace.push_back(layer);
		const ErrCode err = Add(rec.source, sourceTime, trace);
		trace.pop_back();
		return err;
	}
	// A 3D layer that cannot show video goes into a 2D run.
	const bool threeD = BEEp_LayerIs3D(rec) && BEEp_LayerCanShowVideo(rec);
	// The entry copies trace as it stands now, which is the chain of collapsing layers above this
	// layer.
	Append(BEEp_RunEntry{layer, matte != 0, trace}, threeD);
	return VT_ErrNone;
}

/* Adds the layers of comp, bottom first, at compTime (the composition's own time). */
ErrCode RunBuilder::Add(BEE_ItemH comp, const T_Time &compTime, std::vector<BEE_LayerH> &trace)
{
	if (ErrCode err = BEEp_CheckItem(comp, BEEp_SiteRenderRuns))
		return err;
	const LIST_Handle layers = BEEp_Rec(comp).u.comp.layers;
	// Index 0 is the top layer, since a layer's matte is the one at index - 1, so counting down
	// from the last index adds the bottom layer first.
	for (int32_t i = BEEp_Count(layers) - 1; i >= 0; --i)
		if (ErrCode err = AddLayer(BEEp_At<BEE_LayerH>(layers, i), compTime, trace))
			return err;
	return VT_ErrNone;
}

ErrCode BuildRuns(BEE_ItemH comp, const T_Time &time, std::vector<Run> *runs)
{
	// A bad_alloc from growing the vectors becomes an out-of-memory report; *runs is assigned only
	// on success and is otherwise left as it was.
	try {
		RunBuilder builder;
		std::vector<BEE_LayerH> trace;
		if (ErrCode err = builder.Add(comp, time, trace))
			return err;
		*runs = std::move(builder.runs);
		return VT_ErrNone;
	} catch (const std::bad_alloc &) {
		return Up_ReportPkgErrString(BEEp_Loc(BEEp_SiteRenderRuns), U_SevError, VT_ErrOutOfMemory,
		                             BEEp_Str(BEEp_StrRenderAllocRuns));
	}
}

/* Renders the entries of a two-dimensional run in order while the layer limit lasts. */
ErrCode Render2DRun(const BEEp_CompRender &render, const Run &run, const BEEp_Target &target,
                    int32_t *layersLeft)
{
	const int32_t count = (int32_t)run.entries.size();
	// A layersLeft of -1 never reaches 0, so it means no limit. With a limit of 2 and runs of 3
	// and 1 entries, the first run draws 2 layers and the second draws none, though each still
	// reports that it is done.
	for (int32_t k = 0; k < count && *layersLeft != 0; ++k) {
		if (ErrCode err = BEEp_ReportProgress({render.comp, BEE_ProgressLayers, k, count}))
			return err;
		if (ErrCode err = BEEp_RenderLayer(render, run.entries[(size_t)k], target, false))
			return err;
		if (*layersLeft > 0)
			--*layersLeft;
		// Abort is polled after each layer, so an abort ends the frame between layers.
		if (ErrCode err = BEEp_PollAbort())
			return err;
	}
	return BEEp_ReportProgress({render.comp, BEE_ProgressRunDone, count, count});
}

/* No 3D renderer can render yet. */
ErrCode Render3DRun(void)
{
	// Any 3D run therefore ends BEEp_RenderCompInto with VT_ErrBadParam, after the runs below it
	// have drawn.
	Up_ReportErrString(BEEp_Loc(BEEp_SiteRender3D), U_SevError, BEEp_Str(BEEp_StrRenderNo3D));
	return VT_ErrBadParam;
}

bool HasMasks(BEE_LayerH layer)
{
	int32_t masks = 0;
	// A failing mask count is treated as no masks.
	return BEE_GetNumMasks(layer, &masks) == VT_ErrNone && masks > 0;
}

bool CouldRasterize(const BEE_Layer &rec)
{
	return rec.kind == BEE_LayerAV && BEEp_IsItem(rec.source) && BEEp_Rec(rec.source).kind == BEE_ItemComp;
}

bool CouldFlatten(BEE_LayerH layer)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	// Flattening needs a rasterizable 2D layer with no masks, no parade while effects are switched
	// on, no track matte, a transfer mode equal to 2 and bit 0 of transferFlags clear.
	return CouldRasterize(rec) && !BEEp_LayerIs3D(rec) && !HasMasks(layer) &&
	       !((rec.switches & BEE_SwitchEffects) && rec.parade) && rec.trackMatte == BEE_MatteNone &&
	       rec.transferMode == 2 && !(rec.transferFlags & 1);
}

ErrCode BeginCould(BEE_LayerH layer, int32_t *yes, const char *operation)
{
	// *yes is cleared before any check so that callers see 0 on every failure; a null yes is
	// reported before the layer is checked.
	if (yes)
		*yes = 0;
	if (!yes)
		return BEEp_BadParam(BEEp_SiteRenderCollapse, operation);
	return BEEp_CheckLayer(layer, BEEp_SiteRenderCollapse);
}

} // namespace

bool BEEp_LayerCollapses(BEE_LayerH layer)
{
	// The collapse switch alone is not enough; the layer must also pass CouldFlatten.
	return (BEEp_LayerRec(layer).switches & BEE_SwitchCollapse) && CouldFlatten(layer);
}

ErrCode BEE_CouldLayerRasterize(BEE_LayerH layer, int32_t *yes)
{
	if (ErrCode err = BeginCould(layer, yes, "BEE_CouldLayerRasterize"))
		return err;
	*yes = CouldRasterize(BEEp_LayerRec(layer));
	return VT_ErrNone;
}

ErrCode BEE_CouldLayerCompFlatten(BEE_LayerH layer, int32_t *yes)
{
	if (ErrCode err = BeginCould(layer, yes, "BEE_CouldLayerCompFlatten"))
		return err;
	*yes = CouldFlatten(layer);
	return VT_ErrNone;
}

ErrCode BEEp_TimeDownTrace(const std::vector<BEE_LayerH> &trace, const T_Time &time, T_Time *compTime)
{
	T_Time t = time;
	// Each collapsing layer maps composition time to layer time and then to its source time,
	// outermost first, ending in the time of the innermost composition. An empty trace returns
	// time unchanged.
	for (BEE_LayerH layer : trace) {
		T_Time layerTime;
		if (ErrCode err = BEE_CompToLayerTime(layer, &t, &layerTime))
			return err;
		if (ErrCode err = BEE_LayerToSourceTime(layer, &layerTime, &t))
			return err;
	}
	*compTime = t;
	return VT_ErrNone;
}

ErrCode BEEp_ClearForField(BM_WorldH world, int32_t field)
{
	// Field 0 clears the whole world. Field 1 clears rows 0, 2, 4 and so on, and field 2 clears
	// rows 1, 3 and so on; with a height of 5, field 2 clears rows 1 and 3.
	if (field == 0)
		return BM_ClearWorldToZeros(world);
	BM_WorldInfo info;
	if (ErrCode err = BM_GetWorldInfo(world, &info))
		return err;
	char *base = static_cast<char *>(info.baseAddr);
	for (int32_t y = field - 1; y < info.height; y += 2)
		std::memset(base + (intptr_t)y * info.rowBytes, 0, (size_t)info.rowBytes);
	return VT_ErrNone;
}

ErrCode BEEp_RenderCompInto(BEE_ItemH comp, const BEE_RenderOptions &options, BM_WorldH world)
{
	// The world is cleared first, so a composition with no drawable layers still yields a cleared
	// frame.
	if (ErrCode err = BEEp_ClearForField(world, options.field))
		return err;
	BEEp_CompRender render;
	render.comp = comp;
	render.options = options;
	render.world = world;
	BEEp_Target target;
	if (ErrCode err = BEEp_MakeTarget(world, options, &target))
		return err;
	std::vector<Run> runs;
	if (ErrCode err = BuildRuns(comp, options.time, &runs))
		return err;
	// Any negative limit becomes -1, meaning unlimited; a limit of 0 draws no layers.
	int32_t layersLeft = options.layerLimit < 0 ? -1 : options.layerLimit;
	for (const Run &run : runs) {
		const ErrCode err = run.threeD ? Render3DRun() : Render2DRun(render, run, target, &layersLeft);
		if (err)
			return err;
	}
	// The shell is told only after every run has succeeded.
	return BEE_CallShell(BEE_MsgCompFrameRendered, (intptr_t)comp);
}
