/*
 * BEE_RenderLayer.cpp -- one two-dimensional layer of a composition frame: its track matte, its
 * wireframe, its source frame, and the transform and composite with opacity, transfer mode, matte
 * and motion blur.
 */
#include "BEE/indep/BEEp_Render.h"

#include <algorithm>
#include <cmath>

#include "PF_Transform.h"
#include "PF_World.h"

namespace {

constexpr int32_t kBlurSamples = PF_TRANSFORM_MAX_MATRICES;

/* Matte flags of the track matte types 0..4. */
constexpr uint32_t kMatteFlags[] = {0, 0, PF_MatteFlag_Inverted, PF_MatteFlag_Luminance,
                                    PF_MatteFlag_Luminance | PF_MatteFlag_Inverted};

/* The layer's opacity at layerTime as a fraction (0..1). */
ErrCode Opacity(BEE_LayerH layer, const T_Time &layerTime, double *opacity)
{
	double v[4] = {100, 0, 0, 0};
	if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamOpacity, layerTime, v))
		return err;
	*opacity = std::isnan(v[0]) ? 0.0 : std::clamp(v[0] / 100.0, 0.0, 1.0);
	return VT_ErrNone;
}

/* Whether the layer's scale lets it be seen (neither factor 0 nor not a number). */
ErrCode Scaled(BEE_LayerH layer, const T_Time &layerTime, bool *seen)
{
	double v[4] = {100, 100, 100, 0};
	if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamScale, layerTime, v))
		return err;
	*seen = v[0] != 0 && v[1] != 0 && !std::isnan(v[0]) && !std::isnan(v[1]);
	return VT_ErrNone;
}

/* The product of the opacities of the collapsing layers of the trace at time (rendered
 * composition). */
ErrCode TraceOpacity(const std::vector<BEE_LayerH> &trace, const T_Time &time, double *opacity)
{
	double product = 1.0;
	T_Time t = time;
	for (BEE_LayerH layer : trace) {
		T_Time layerTime;
		double o = 1.0;
		if (ErrCode err = BEE_CompToLayerTime(layer, &t, &layerTime))
			return err;
		if (ErrCode err = Opacity(layer, layerTime, &o))
			return err;
		product *= o;
		if (ErrCode err = BEE_LayerToSourceTime(layer, &layerTime, &t))
			return err;
	}
	*opacity = product;
	return VT_ErrNone;
}

/* The matrix from the entry layer's source pixels to the rendered composition's pixels at time
 * (a time of the rendered composition): the layer's own, then each collapsing layer's outward. */
ErrCode LayerToRenderedComp(const BEEp_RunEntry &entry, const T_Time &time, M_Matrix3 *matrix)
{
	std::vector<M_Matrix3> outer(entry.trace.size());
	T_Time t = time;
	for (size_t j = 0; j < entry.trace.size(); ++j) {
		T_Time layerTime;
		if (ErrCode err = BEE_CompToLayerTime(entry.trace[j], &t, &layerTime))
			return err;
		if (ErrCode err = BEE_GetLayerToCompMatrix(entry.trace[j], &layerTime, &outer[j]))
			return err;
		if (ErrCode err = BEE_LayerToSourceTime(entry.trace[j], &layerTime, &t))
			return err;
	}
	T_Time layerTime;
	if (ErrCode err = BEE_CompToLayerTime(entry.layer, &t, &layerTime))
		return err;
	M_Matrix3 m;
	if (ErrCode err = BEE_GetLayerToCompMatrix(entry.layer, &layerTime, &m))
		return err;
	for (size_t j = entry.trace.size(); j-- > 0;)
		m *= outer[j];
	*matrix = m;
	return VT_ErrNone;
}

/* The times of the composite: the frame's, or with motion blur the 17 samples across the shutter,
 * t0 + i d with t0 = time + frame x phase and d = frame x angle / 16. */
ErrCode SampleTimes(const BEE_RenderOptions &request, const BEE_RenderOptions &layerOptions, bool blur,
                    std::vector<T_Time> *times)
{
	const M_Ratio angle = layerOptions.shutterAngle, phase = layerOptions.shutterPhase;
	if (!blur || (angle.value == 0 && phase.value == 0)) {
		times->assign(1, request.time);
		return VT_ErrNone;
	}
	const T_Time frame = request.frameDuration, sixteenth = {1, 16};
	T_Time offset, t0, d;
	if (ErrCode err = T_MulTime(&frame, &phase, &offset))
		return err;
	if (ErrCode err = T_AddTime(&request.time, &offset, &t0))
		return err;
	if (ErrCode err = T_MulTime(&frame, &angle, &d))
		return err;
	if (ErrCode err = T_MulTime(&d, &sixteenth, &d))
		return err;
	times->resize(kBlurSamples);
	for (int32_t i = 0; i < kBlurSamples; ++i) {
		const T_Time steps = {i, 1};
		T_Time step;
		if (ErrCode err = T_MulTime(&d, &steps, &step))
			return err;
		if (ErrCode err = T_AddTime(&t0, &step, &(*times)[(size_t)i]))
			return err;
	}
	return VT_ErrNone;
}

/* ---- wireframe --------------------------------------------------------------------------------- */

template <typename P>
void Plot(const PF_LayerDef &view, int32_t x, int32_t y, const P &pixel)
{
	if (x < 0 || y < 0 || x >= view.width || y >= view.height)
		return;
	reinterpret_cast<P *>(static_cast<char *>(view.data) + (intptr_t)y * view.row_bytes)[x] = pixel;
}

template <typename P>
void DrawLine(const PF_LayerDef &view, const M_Vector3 &a, const M_Vector3 &b, const P &pixel)
{
	const double dx = b.x - a.x, dy = b.y - a.y;
	const double length = std::max(std::fabs(dx), std::fabs(dy));
	/* lines far outside the frame are not walked pixel by pixel */
	if (!(length < 1e6))
		return;
	const int32_t steps = (int32_t)std::ceil(length);
	for (int32_t i = 0; i <= steps; ++i) {
		const double f = steps ? (double)i / steps : 0.0;
		Plot(view, (int32_t)std::floor(a.x + dx * f + 0.5), (int32_t)std::floor(a.y + dy * f + 0.5), pixel);
	}
}

/* The outline of the layer's source rectangle in opaque white, one pixel wide. */
ErrCode DrawWireframe(const BEEp_CompRender &render, const BEEp_RunEntry &entry, const BEEp_Target &target)
{
	const BEE_Layer &rec = BEEp_LayerRec(entry.layer);
	int32_t width = 0, height = 0;
	if (ErrCode err = BEE_GetItemDimensions(rec.source, &width, &height))
		return err;
	M_Matrix3 m;
	if (ErrCode err = LayerToRenderedComp(entry, render.options.time, &m))
		return err;
	m *= target.fromComp;
	/* through the centres of the layer's corner pixels, so that the outline lies on its border */
	const double right = std::max(width - 1, 0), bottom = std::max(height - 1, 0);
	M_Vector3 corners[4] = {{0, 0, 1}, {right, 0, 1}, {right, bottom, 1}, {0, bottom, 1}};
	for (M_Vector3 &c : corners)
		if (!m.TransformPointAndDivide(c))
			return VT_ErrNone;
	const bool deep = (target.view.flags & PF_WorldFlag_DEEP) != 0;
	for (int i = 0; i < 4; ++i) {
		const M_Vector3 &a = corners[i], &b = corners[(i + 1) % 4];
		if (deep)
			DrawLine(target.view, a, b, PF_Pixel16{PF_MAX_CHAN16, PF_MAX_CHAN16, PF_MAX_CHAN16, PF_MAX_CHAN16});
		else
			DrawLine(target.view, a, b, PF_Pixel8{PF_MAX_CHAN8, PF_MAX_CHAN8, PF_MAX_CHAN8, PF_MAX_CHAN8});
	}
	return VT_ErrNone;
}

/* ---- the pieces of the composite --------------------------------------------------------------- */

/* The track matte of the entry (the layer above it) rendered into a world of its own. */
class Matte {
public:
	ErrCode Render(const BEEp_CompRender &render, const BEEp_RunEntry &entry)
	{
		const BEE_Layer &rec = BEEp_LayerRec(entry.layer);
		int32_t index = 0;
		if (rec.trackMatte == BEE_MatteNone || rec.trackMatte > BEE_MatteLumaInverted)
			return VT_ErrNone;
		if (ErrCode err = BEE_LayerIndex(entry.layer, &index))
			return err;
		BEE_LayerH above = nullptr;
		/* the top layer of a stack can be a matte but never has one */
		if (index == 0 || BEE_GetIndLayer(rec.comp, index - 1, &above) || !above)
			return VT_ErrNone;
		BM_WorldInfo info;
		if (ErrCode err = BM_GetWorldInfo(render.world, &info))
			return err;
		if (ErrCode err = world_.Make(info.width, info.height, info.depth == 64))
			return err;
		if (ErrCode err = BEEp_ClearForField(world_.world, render.options.field))
			return err;
		if (ErrCode err = BEEp_MakeTarget(world_.world, render.options, &target_))
			return err;
		const BEEp_RunEntry matteEntry{above, true, entry.trace};
		if (ErrCode err = BEEp_RenderLayer(render, matteEntry, target_, true))
			return err;
		flags_ = kMatteFlags[rec.trackMatte];
		used_ = true;
		return VT_ErrNone;
	}
	const PF_LayerDef *View() const { return used_ ? &target_.view : nullptr; }
	uint32_t Flags() const { return flags_; }

private:
	BEEp_WorldGuard world_;
	BEEp_Target target_ = {};
	uint32_t flags_ = 0;
	bool used_ = false;
};

/* The options of the layer's source frame. */
ErrCode SourceOptions(const BEEp_CompRender &render, BEE_LayerH layer, const T_Time &layerTime,
                      BEE_RenderOptions *options)
{
	if (ErrCode err = BEE_SetupLayerRO(layer, &layerTime, options))
		return err;
	const BEE_CompPart &comp = BEEp_Rec(BEEp_LayerRec(layer).comp).u.comp;
	if (!(comp.flags & BEE_CompFlagOwnDSF))
		options->dsf = render.options.dsf;
	options->depth = render.options.depth;
	options->further[0] = render.options.further[0];
	options->further[1] = render.options.further[1];
	return BEE_LayerToSourceTime(layer, &layerTime, &options->time);
}

/* The transfer mode record of the layer at layerTime. */
ErrCode CompositeMode(BEE_LayerH layer, const T_Time &layerTime, PF_CompositeMode *mode)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	*mode = PF_CompositeMode{rec.transferMode, 0, (uint8_t)(rec.transferFlags & 1), 0};
	if (!(rec.transferFlags & 2))
		return VT_ErrNone;
	uint32_t scale = 0;
	if (ErrCode err = BEE_GetLayerTimeScale(layer, &scale))
		return err;
	T_Time t;
	if (ErrCode err = T_ConvTime(&layerTime, scale, &t, nullptr))
		return err;
	mode->rand_seed = (uint32_t)t.value;
	return VT_ErrNone;
}

bool MotionBlur(const BEEp_CompRender &render, const BEE_Layer &rec)
{
	return (rec.switches & BEE_SwitchMotionBlur) && (BEEp_Rec(rec.comp).u.comp.flags & BEE_CompFlagMotionBlur) &&
	       render.options.frameDuration.value != 0;
}

/* Transforms the source frame onto the target through every sample's matrix. */
ErrCode Composite(const BEEp_CompRender &render, const BEEp_RunEntry &entry, const BEEp_Target &target,
                  const T_Time &layerTime, double opacity, const Matte &matte)
{
	const BEE_Layer &rec = BEEp_LayerRec(entry.layer);
	BEE_RenderOptions sourceOptions;
	if (ErrCode err = SourceOptions(render, entry.layer, layerTime, &sourceOptions))
		return err;
	std::vector<T_Time> times;
	if (ErrCode err = SampleTimes(render.options, sourceOptions, MotionBlur(render, rec), &times))
		return err;
	M_Matrix3 matrices[kBlurSamples];
	for (size_t i = 0; i < times.size(); ++i) {
		M_Matrix3 &m = matrices[i];
		m.SetIdentity();
		m.Scale(BEE_DSF_H(sourceOptions.dsf), BEE_DSF_V(sourceOptions.dsf));
		M_Matrix3 toComp;
		if (ErrCode err = LayerToRenderedComp(entry, times[i], &toComp))
			return err;
		m *= toComp;
		m *= target.fromComp;
	}
	PF_CompositeMode mode;
	if (ErrCode err = CompositeMode(entry.layer, layerTime, &mode))
		return err;
	BEEp_FrameGuard source;
	if (ErrCode err = BEE_CheckoutItemFrame(rec.source, &sourceOptions, 0, &source.frame))
		return err;
	PF_LayerDef sourceView;
	if (ErrCode err = PF_MakeBMIntoPF(source.frame.world, nullptr, &sourceView))
		return err;
	const uint8_t opacity8 = (uint8_t)std::lround(opacity * PF_MAX_CHAN8);
	const uint16_t opacity15 = (uint16_t)std::lround(opacity * PF_MAX_CHAN16);
	return PF_TransformWorld(&sourceView, const_cast<PF_LayerDef *>(&target.view), (int32_t)times.size(),
	                         matrices, rec.quality == BEE_QualityBest, opacity8, opacity15, &mode,
	                         matte.View(), matte.Flags());
}

} // namespace

ErrCode BEEp_RenderLayer(const BEEp_CompRender &render, const BEEp_RunEntry &entry, const BEEp_Target &target,
                         bool asMatte)
{
	if (target.empty)
		return VT_ErrNone;
	T_Time compTime, layerTime;
	if (ErrCode err = BEEp_TimeDownTrace(entry.trace, render.options.time, &compTime))
		return err;
	int32_t shown = 0;
	const ErrCode seen = asMatte ? BEE_LayerInRange(entry.layer, &compTime, &shown, &layerTime)
	                             : BEE_LayerActive(entry.layer, &compTime, &shown, &layerTime);
	if (seen)
		return seen;
	const BEE_Layer &rec = BEEp_LayerRec(entry.layer);
	if (!shown || rec.kind != BEE_LayerAV)
		return VT_ErrNone;
	if (BEEp_LayerIs3D(rec) && BEEp_LayerCanShowVideo(rec)) {
		/* a three-dimensional track matte needs the 3D renderer */
		Up_ReportErrString(BEEp_Loc(BEEp_SiteRender3D), U_SevError, BEEp_Str(BEEp_StrRenderNo3D));
		return VT_ErrBadParam;
	}
	if (rec.quality == BEE_QualityWireframe)
		return DrawWireframe(render, entry, target);
	double opacity = 1.0, traced = 1.0;
	bool scaled = true;
	if (ErrCode err = Opacity(entry.layer, layerTime, &opacity))
		return err;
	if (ErrCode err = TraceOpacity(entry.trace, render.options.time, &traced))
		return err;
	if (ErrCode err = Scaled(entry.layer, layerTime, &scaled))
		return err;
	opacity *= traced;
	if (opacity <= 0 || !scaled)
		return VT_ErrNone;
	Matte matte;
	if (ErrCode err = matte.Render(render, entry))
		return err;
	return Composite(render, entry, target, layerTime, opacity, matte);
}
