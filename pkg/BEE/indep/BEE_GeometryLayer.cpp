/*
 * BEE_GeometryLayer.cpp -- a layer's matrices: the 3x3 layer-to-composition matrix of a
 * two-dimensional layer, the 4x4 layer-to-world matrix of a three-dimensional one, the
 * pre-rotation matrices, parents (each evaluated at its own layer time for the same composition
 * time) and the auto-orient rotation.
 *
 * A two-dimensional layer in a three-dimensional chain takes part through its 3x3 matrix lifted
 * uniformly to 4x4; a three-dimensional parent of a two-dimensional layer gives its 4x4 matrix
 * without z. Matrices are built step by step, each step appended (row-vector points).
 */
#include "BEE/indep/BEEp_Geometry.h"

#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
/* Parents nest at most this deep; deeper means a loop in a damaged project (or a camera facing a
 * layer that it is parented to through the orient-towards-camera mode). */
constexpr int32_t kMaxDepth = 200;

// Nesting count shared by every Comp3 and World4 call in progress. Each guard raises it on entry
// and lowers it on exit, including early error returns.
int32_t gDepth = 0;

/* Counts the nesting of matrix computations; a loop is reported once where it is found. */
class DepthGuard {
public:
	DepthGuard() { ++gDepth; }
	~DepthGuard() { --gDepth; }
	DepthGuard(const DepthGuard &) = delete;
	DepthGuard &operator=(const DepthGuard &) = delete;
	// The guard has already counted itself, so the 201st nested level fails here. The error then
	// returns up through every outer level without being reported again.
	ErrCode Check(int32_t site) const
	{
		return gDepth > kMaxDepth ? BEEp_ReportStrange(site, BEEp_StrCtxLayer, gDepth) : VT_ErrNone;
	}
};

// A ratio with a zero value or a zero scale yields fallback. {10, 11}, for example, gives about
// 0.909.
double RatioValue(const M_Ratio &r, double fallback)
{
	return r.scale && r.value ? (double)r.value / r.scale : fallback;
}

// Reads a 16.16 fixed-point number; 0x18000 gives 1.5.
double FixedValue(M_Fixed f)
{
	return f / 65536.0;
}

// A null output or time pointer is rejected before the layer handle is examined.
ErrCode CheckArgs(BEE_LayerH layer, const T_Time *time, const void *out, int32_t site, const char *operation)
{
	if (!out || !time)
		return BEEp_BadParam(site, operation);
	return BEEp_CheckLayer(layer, site);
}

/* ---- the position path ---------------------------------------------------------------------- */

/* Whether the stream's expression is on and has not failed. */
bool ExpressionWorks(TDB_StreamHandle stream)
{
	// A stream counts as having a working expression only if it has expression text, the
	// expression is not flagged disabled, and it has no error message.
	Handle text = nullptr, message = nullptr;
	uint32_t flags = 0;
	TDB_GetStreamExpression(stream, &text);
	if (!text)
		return false;
	TDB_GetStreamExprFlags(stream, &flags);
	TDB_GetStreamExprErrorMessage(stream, &message);
	return !(flags & TDB_ExprDisabled) && !message;
}

/* The direction of an expression's motion: the values one stream tick apart (after the time, or
 * before it where the value stands still after). */
ErrCode ExpressionDirection(TDB_StreamHandle stream, const T_Time &t, double direction[3])
{
	// The probe step is one unit of the stream's own time scale. The forward difference is used
	// unless the value is unchanged one tick later, in which case the backward difference is used.
	// A value that is flat on both sides gives a zero direction.
	const T_Time tick = {1, (**stream).timeScale};
	T_Time after, before;
	if (ErrCode err = TDB_AddTime(&t, &tick, &after))
		return err;
	const T_Time minusTick = {-1, tick.scale};
	if (ErrCode err = TDB_AddTime(&t, &minusTick, &before))
		return err;
	double a[4] = {}, b[4] = {}, c[4] = {};
	if (ErrCode err = TDB_GetValueF(stream, &before, 0, a, nullptr))
		return err;
	if (ErrCode err = TDB_GetValueF(stream, &t, 0, b, nullptr))
		return err;
	if (ErrCode err = TDB_GetValueF(stream, &after, 0, c, nullptr))
		return err;
	const bool moves = c[0] != b[0] || c[1] != b[1] || c[2] != b[2];
	for (int i = 0; i < 3; ++i)
		direction[i] = moves ? c[i] - b[i] : b[i] - a[i];
	return VT_ErrNone;
}

/* The position path's direction at t; *has 0 where the position neither varies nor has a working
 * expression. */
ErrCode PathDirection(BEE_LayerH layer, const T_Time &t, double direction[3], bool *has)
{
	// The expression test comes before the constant flag, so a constant position driven by a
	// working expression still has a direction. A spatial stream uses its path tangent; any other
	// stream uses its derivative. Whatever the tangent call wrote is copied out even when that
	// call fails, and its error is returned.
	direction[0] = direction[1] = direction[2] = 0.0;
	*has = false;
	TDB_StreamHandle position = nullptr;
	if (ErrCode err = BEE_GetStream(layer, BEE_StreamPosition, &position))
		return err;
	if (!position)
		return VT_ErrNone;
	if (ExpressionWorks(position)) {
		*has = true;
		return ExpressionDirection(position, t, direction);
	}
	if ((**position).flags & TDB_StreamConstant)
		return VT_ErrNone;
	*has = true;
	double tangent[4] = {};
	const ErrCode err = ((**position).flags & TDB_StreamSpatial)
		? TDB_GetSpaceTangent(position, &t, 0, tangent)
		: TDB_GetDeriv(position, &t, 0, tangent);
	for (int i = 0; i < 3; ++i)
		direction[i] = tangent[i];
	return err;
}

/* ---- steps ------------------------------------------------------------------------------------ */

struct Transform {
	// Scale defaults to 100 percent and aspects to 1, so layers that never read these streams get
	// unit factors.
	double anchor[4] = {0, 0, 0, 0};
	double position[4] = {0, 0, 0, 0};
	double scale[4] = {100, 100, 100, 100};
	double rotation[4] = {0, 0, 0, 0};      /* X, Y, Z rotation */
	double orientation[4] = {0, 0, 0, 0};
	double sourceAspect = 1.0;
	double destinationAspect = 1.0;
};

// Anchor is read only for audio/video layers. Scale is read only for those and for cameras in mode
// 1. X and Y rotation and orientation are read only for 3-D layers. Anything not read keeps the
// Transform defaults.
ErrCode ReadTransform(BEE_LayerH layer, const T_Time &t, Transform *tf)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	const bool av = rec.kind == BEE_LayerAV;
	if (av)
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamAnchor, t, tf->anchor))
			return err;
	if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamPosition, t, tf->position))
		return err;
	if (av || (rec.kind == BEE_LayerCamera && rec.cameraMode == 1))
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamScale, t, tf->scale))
			return err;
	double z[4] = {0, 0, 0, 0};
	if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamZRotation, t, z))
		return err;
	tf->rotation[2] = z[0];
	if (BEEp_LayerIs3D(BEEp_LayerRec(layer))) {
		double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamXRotation, t, x))
			return err;
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamYRotation, t, y))
			return err;
		tf->rotation[0] = x[0];
		tf->rotation[1] = y[0];
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamOrientation, t, tf->orientation))
			return err;
	}
	return BEEp_LayerAspects(layer, &tf->sourceAspect, &tf->destinationAspect);
}

// Shifts points by minus the origin, converted from fixed point, so that the origin maps to 0.
void TranslateOrigin(const M_FixedPoint *origin, M_Matrix3 &m)
{
	if (origin)
		m.Translate(-FixedValue(origin->h), -FixedValue(origin->v));
}

// Builds the 2-D matrix in this order: origin, anchor, source aspect, scale, rotation (Z plus any
// path angle), inverse destination aspect, position. For example, with anchor (50,50), scale 200
// and position (100,100), the point (60,50) goes to (10,0), then (20,0), then (120,100).
ErrCode Local3(BEE_LayerH layer, const T_Time &t, const M_FixedPoint *origin, M_Matrix3 *out)
{
	Transform tf;
	if (ErrCode err = ReadTransform(layer, t, &tf))
		return err;
	double pathAngle = 0.0;
	if (ErrCode err = BEEp_PathAngle(layer, t, &pathAngle))
		return err;
	const double angle = tf.rotation[2] + pathAngle;
	M_Matrix3 m;
	m.SetIdentity();
	TranslateOrigin(origin, m);
	m.Translate(-tf.anchor[0], -tf.anchor[1]);
	m.Scale(tf.sourceAspect, 1.0);
	m.Scale(tf.scale[0] / 100.0, tf.scale[1] / 100.0);
	m.Rotate(angle * kRadiansPerDegree);
	m.Scale(1.0 / tf.destinationAspect, 1.0);
	m.Translate(tf.position[0], tf.position[1]);
	*out = m;
	return VT_ErrNone;
}

// Follows the same step order as Local3 in three dimensions. Orientation is applied before the X,
// Y and Z rotations, and the auto-orient matrix after them. Only audio/video layers take the
// anchor step.
ErrCode Local3DMatrix(BEE_LayerH layer, const T_Time &t, const M_FixedPoint *origin, M_Matrix4 *out)
{
	Transform tf;
	if (ErrCode err = ReadTransform(layer, t, &tf))
		return err;
	M_Matrix4 autoOrient;
	if (ErrCode err = BEE_GetLayerAutoOrientMatrix(layer, &t, &autoOrient))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	M_Matrix4 m;
	m.SetIdentity();
	if (origin)
		m.Translate(-FixedValue(origin->h), -FixedValue(origin->v), 0.0);
	if (rec.kind == BEE_LayerAV)
		m.Translate(-tf.anchor[0], -tf.anchor[1], -tf.anchor[2]);
	m.Scale(tf.sourceAspect, 1.0, 1.0);
	if (rec.kind == BEE_LayerAV || (rec.kind == BEE_LayerCamera && rec.cameraMode == 1))
		m.Scale(tf.scale[0] / 100.0, tf.scale[1] / 100.0, tf.scale[2] / 100.0);
	BEEp_AppendRotationXYZ(tf.orientation, m);
	BEEp_AppendRotationXYZ(tf.rotation, m);
	m *= autoOrient;
	m.Scale(1.0 / tf.destinationAspect, 1.0, 1.0);
	m.Translate(tf.position[0], tf.position[1], tf.position[2]);
	*out = m;
	return VT_ErrNone;
}

// Declared ahead because Comp3 and World4 call each other when 2-D and 3-D layers are mixed in a
// chain.
ErrCode World4(BEE_LayerH layer, const T_Time &t, const M_FixedPoint *origin, M_Matrix4 *out);

/* The 2-D chain: the layer's 3x3, then its parents' (a 3-D parent without z). */
ErrCode Comp3(BEE_LayerH layer, const T_Time &t, const M_FixedPoint *origin, M_Matrix3 *out)
{
	DepthGuard guard;
	if (ErrCode err = guard.Check(BEEp_SiteGeomMatrix2D))
		return err;
	// A 3-D layer met in a 2-D chain is evaluated with its full world matrix, and the z terms are
	// then dropped.
	if (BEEp_LayerIs3D(BEEp_LayerRec(layer))) {
		M_Matrix4 world;
		if (ErrCode err = World4(layer, t, origin, &world))
			return err;
		out->AssignFromByDroppingZ(world);
		return VT_ErrNone;
	}
	M_Matrix3 m;
	if (ErrCode err = Local3(layer, t, origin, &m))
		return err;
	BEE_LayerH parent = nullptr;
	T_Time parentTime;
	if (ErrCode err = BEEp_ParentAt(layer, t, &parent, &parentTime))
		return err;
	if (parent) {
		M_Matrix3 p;
		if (ErrCode err = Comp3(parent, parentTime, nullptr, &p))
			return err;
		// With row-vector points, appending the parent after the layer's own matrix applies the
		// layer first and the parent second.
		m *= p;
	}
	*out = m;
	return VT_ErrNone;
}

ErrCode World4(BEE_LayerH layer, const T_Time &t, const M_FixedPoint *origin, M_Matrix4 *out)
{
	DepthGuard guard;
	if (ErrCode err = guard.Check(BEEp_SiteGeomMatrix3D))
		return err;
	// A flat layer is built through the 2-D chain and then lifted to 4 × 4.
	if (!BEEp_LayerIs3D(BEEp_LayerRec(layer))) {
		M_Matrix3 m3;
		if (ErrCode err = Comp3(layer, t, origin, &m3))
			return err;
		return M_Matrix3ToMatrix4Uniform(&m3, out);
	}
	M_Matrix4 m;
	if (ErrCode err = Local3DMatrix(layer, t, origin, &m))
		return err;
	BEE_LayerH parent = nullptr;
	T_Time parentTime;
	if (ErrCode err = BEEp_ParentAt(layer, t, &parent, &parentTime))
		return err;
	if (parent) {
		M_Matrix4 p;
		if (ErrCode err = World4(parent, parentTime, nullptr, &p))
			return err;
		m *= p;
	}
	*out = m;
	return VT_ErrNone;
}

} // namespace

/* ---- shared ------------------------------------------------------------------------------------- */

ErrCode BEEp_PathAngle(BEE_LayerH layer, const T_Time &layerTime, double *degrees)
{
	*degrees = 0.0;
	// The angle is 0 unless the auto-orient-along-path switch is on. For example, a direction of
	// (0,1) gives atan2(1,0), which is 90 degrees.
	if (!(BEEp_LayerRec(layer).switches & BEE_SwitchAutoOrientPath))
		return VT_ErrNone;
	double d[3];
	bool has = false;
	if (ErrCode err = PathDirection(layer, layerTime, d, &has))
		return err;
	if (has)
		*degrees = std::atan2(d[1], d[0]) * kDegreesPerRadian;
	return VT_ErrNone;
}

bool BEEp_LayerIs3D(const BEE_Layer &rec)
{
	// Lights and cameras are always 3-D; an audio/video layer is 3-D only with its 3-D switch on.
	return rec.kind != BEE_LayerAV || (rec.switches & BEE_Switch3D);
}

ErrCode BEEp_LayerStreamValue(BEE_LayerH layer, int32_t type, const T_Time &layerTime, double values[4])
{
	TDB_StreamHandle stream = nullptr;
	if (ErrCode err = BEE_GetStream(layer, type, &stream))
		return err;
	// A missing stream is not an error, and values keeps whatever the caller put in it.
	if (!stream)
		return VT_ErrNone;
	// The orientation stream is read as a struct and its three angles are copied out. Every other
	// stream is read directly as floating-point values.
	if (type != BEE_StreamOrientation)
		return TDB_GetValueF(stream, &layerTime, 0, values, nullptr);
	BEE_OrientationValue value = {};
	if (ErrCode err = TDB_GetValue(stream, &layerTime, 0, &value, nullptr))
		return err;
	for (int i = 0; i < 3; ++i)
		values[i] = value.angles[i];
	return VT_ErrNone;
}

namespace {

/* The pixel aspect (x factor) of a composition; 1 for anything else or a ratio without a value. */
double CompAspect(BEE_ItemH comp)
{
	// Returns 1 for a null, dead or non-composition handle. Otherwise the stored ratio is passed
	// through RatioValue with 1 as the fallback.
	if (!comp || !BEEp_IsItem(comp) || BEEp_Rec(comp).kind != BEE_ItemComp)
		return 1.0;
	M_Ratio r;
	std::memcpy(&r, &BEEp_Rec(comp).u.comp.pixelAspect, sizeof r);
	return RatioValue(r, 1.0);
}

/* The parent a layer names in its composition, or null. */
BEE_LayerH NamedParent(BEE_LayerH layer)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	BEE_LayerH parent = nullptr;
	if (rec.parentID != 0 && rec.comp)
		BEE_LookupLayerID(rec.comp, (uint32_t)rec.parentID, &parent);
	// A layer named as its own parent is treated as having none.
	return parent != layer ? parent : nullptr;
}

/* The source aspect of layer when its destination aspect is dst: the source item's for an
 * audio/video layer (dst when the item's ratio has no value), 1 for lights and cameras. */
ErrCode SourceAspect(BEE_LayerH layer, double dst, double *source)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	*source = rec.kind == BEE_LayerAV ? dst : 1.0;
	// Lights and cameras, or an audio/video layer without a source item, keep the default set just
	// above.
	if (rec.kind != BEE_LayerAV || !rec.source)
		return VT_ErrNone;
	M_Ratio r = {1, 1};
	if (ErrCode err = BEE_GetItemHSF(rec.source, &r))
		return err;
	*source = RatioValue(r, dst);
	return VT_ErrNone;
}

} // namespace

ErrCode BEEp_LayerAspectsUnder(BEE_LayerH layer, BEE_LayerH parent, double *source, double *destination)
{
	/* The destination is the parent's source aspect, which falls back to the parent's own
	 * destination: the nearest ancestor with an aspect of its own gives it, else the composition.
	 * A damaged chain could loop: it is followed at most as many steps as there are layers. */
	const BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	// The step limit is the number of layers in the composition. It is 0 when the layer's
	// composition is not a live composition, which sends the result straight to the composition's
	// aspect.
	int32_t steps = comp && BEEp_IsItem(comp) && BEEp_Rec(comp).kind == BEE_ItemComp
	                    ? BEEp_Count(BEEp_Rec(comp).u.comp.layers)
	                    : 0;
	double dst = 0.0;
	// The walk climbs from parent through the named parents until it finds a nonzero aspect. It
	// passes 0 as the fallback, so an audio/video ancestor without a usable ratio yields 0 and the
	// walk goes on. A light or camera yields 1 and ends it. The walk also stops at the layer
	// itself, at a null parent, or when the steps run out.
	for (BEE_LayerH at = parent; at && at != layer && steps-- > 0 && dst == 0.0; at = NamedParent(at))
		if (ErrCode err = SourceAspect(at, 0.0, &dst))
			return err;
	if (dst == 0.0)
		dst = CompAspect(comp);
	// The layer's own source aspect falls back to the destination, so a layer without a ratio of
	// its own has matching source and destination aspects.
	double src = dst;
	if (ErrCode err = SourceAspect(layer, dst, &src))
		return err;
	*source = src;
	*destination = dst;
	return VT_ErrNone;
}

ErrCode BEEp_LayerAspects(BEE_LayerH layer, double *source, double *destination)
{
	return BEEp_LayerAspectsUnder(layer, NamedParent(layer), source, destination);
}

// Converts layer time to composition time and then to the parent's own layer time. A parent id
// that names no layer gives a null parent and success, not an error.
ErrCode BEEp_ParentAt(BEE_LayerH layer, const T_Time &layerTime, BEE_LayerH *parent, T_Time *parentTime)
{
	*parent = nullptr;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	if (rec.parentID == 0 || !rec.comp)
		return VT_ErrNone;
	BEE_LayerH found = nullptr;
	if (ErrCode err = BEE_LookupLayerID(rec.comp, (uint32_t)rec.parentID, &found))
		return err;
	if (!found)
		return VT_ErrNone;
	T_Time compTime;
	if (ErrCode err = BEE_LayerToCompTime(layer, &layerTime, &compTime))
		return err;
	if (ErrCode err = BEE_CompToLayerTime(found, &compTime, parentTime))
		return err;
	*parent = found;
	return VT_ErrNone;
}

ErrCode BEEp_LocalMatrix4(BEE_LayerH layer, const T_Time &layerTime, const M_FixedPoint *origin, M_Matrix4 *matrix)
{
	if (BEEp_LayerIs3D(BEEp_LayerRec(layer)))
		return Local3DMatrix(layer, layerTime, origin, matrix);
	M_Matrix3 m3;
	if (ErrCode err = Local3(layer, layerTime, origin, &m3))
		return err;
	return M_Matrix3ToMatrix4Uniform(&m3, matrix);
}

ErrCode BEEp_WorldAtCompTime(BEE_LayerH layer, const T_Time &compTime, M_Matrix4 *matrix)
{
	T_Time layerTime;
	if (ErrCode err = BEE_CompToLayerTime(layer, &compTime, &layerTime))
		return err;
	return World4(layer, layerTime, nullptr, matrix);
}

ErrCode BEEp_ParentWorld4(BEE_LayerH layer, const T_Time &layerTime, M_Matrix4 *matrix)
{
	matrix->SetIdentity();
	BEE_LayerH parent = nullptr;
	T_Time parentTime;
	if (ErrCode err = BEEp_ParentAt(layer, layerTime, &parent, &parentTime))
		return err;
	// Without a parent the identity set above is returned.
	return parent ? World4(parent, parentTime, nullptr, matrix) : VT_ErrNone;
}

/* ---- public ------------------------------------------------------------------------------------- */

namespace {

/* The layer's matrix in the form the layer function gives, zeroed on failure. */
template <typename Matrix, typename LayerFn>
ErrCode LayerMatrix(BEE_LayerH layer, const T_Time *layerTime, const M_FixedPoint *origin, Matrix *matrix,
                    int32_t site, const char *operation, LayerFn of)
{
	// The output is zeroed first, so every failure after this point leaves a zero matrix.
	if (matrix)
		matrix->SetZero();
	if (ErrCode err = CheckArgs(layer, layerTime, matrix, site, operation))
		return err;
	Matrix m;
	if (ErrCode err = of(layer, *layerTime, origin, &m))
		return err;
	*matrix = m;
	return VT_ErrNone;
}

} // namespace

ErrCode BEE_GetLayerToCompMatrixPlus(BEE_LayerH layer, const T_Time *layerTime, const M_FixedPoint *origin,
                                     M_Matrix3 *matrix)
{
	return LayerMatrix(layer, layerTime, origin, matrix, BEEp_SiteGeomMatrix2D, "BEE_GetLayerToCompMatrix", Comp3);
}

ErrCode BEE_GetLayerToCompMatrix(BEE_LayerH layer, const T_Time *layerTime, M_Matrix3 *matrix)
{
	return BEE_GetLayerToCompMatrixPlus(layer, layerTime, nullptr, matrix);
}

ErrCode BEE_GetLayerToWorldMatrix3DPlus(BEE_LayerH layer, const T_Time *layerTime, const M_FixedPoint *origin,
                                        M_Matrix4 *matrix)
{
	return LayerMatrix(layer, layerTime, origin, matrix, BEEp_SiteGeomMatrix3D, "BEE_GetLayerToWorldMatrix3D",
	                   World4);
}

ErrCode BEE_GetLayerToWorldMatrix3D(BEE_LayerH layer, const T_Time *layerTime, M_Matrix4 *matrix)
{
	return BEE_GetLayerToWorldMatrix3DPlus(layer, layerTime, nullptr, matrix);
}

ErrCode BEE_GetLayerToWorldMatrix3DTraced(const BEE_LayerH *trace, int32_t count, const T_Time *compTime,
                                          M_Matrix4 *matrix)
{
	constexpr int32_t kMaxTrace = 64;
	if (matrix)
		matrix->SetZero();
	// The trace must hold between 1 and 64 layers.
	if (!trace || !compTime || !matrix || count < 1 || count > kMaxTrace)
		return BEEp_BadParam(BEEp_SiteGeomMatrix3D, "BEE_GetLayerToWorldMatrix3DTraced");
	for (int32_t i = 0; i < count; ++i)
		if (ErrCode err = BEEp_CheckLayer(trace[i], BEEp_SiteGeomMatrix3D))
			return err;
	// trace[0] is the innermost layer. Each next entry must be a layer whose source is the
	// composition that holds the previous one, so trace[count - 1] is the outermost.
	for (int32_t i = 0; i + 1 < count; ++i)
		if (BEEp_LayerRec(trace[i + 1]).source != BEEp_LayerRec(trace[i]).comp)
			return BEEp_BadParam(BEEp_SiteGeomMatrix3D, "BEE_GetLayerToWorldMatrix3DTraced");
	/* the composition time of each level, from the outside in */
	T_Time time = *compTime;
	M_Matrix4 m;
	m.SetIdentity();
	// The walk goes from the outermost layer inward. Each level's matrix is put before the
	// accumulated outer ones, and the time is carried into the next inner composition through the
	// layer's source time.
	for (int32_t i = count - 1; i >= 0; --i) {
		T_Time layerTime;
		if (ErrCode err = BEE_CompToLayerTime(trace[i], &time, &layerTime))
			return err;
		M_Matrix4 level;
		if (ErrCode err = World4(trace[i], layerTime, nullptr, &level))
			return err;
		level *= m;
		m = level;
		if (i > 0)
			if (ErrCode err = BEE_LayerToSourceTime(trace[i], &layerTime, &time))
				return err;
	}
	*matrix = m;
	return VT_ErrNone;
}

ErrCode BEE_GetPreRotLayerToWorldMatrix4(BEE_LayerH layer, const T_Time *layerTime, M_Matrix4 *matrix)
{
	if (matrix)
		matrix->SetZero();
	if (ErrCode err = CheckArgs(layer, layerTime, matrix, BEEp_SiteGeomMatrix3D, "BEE_GetPreRotLayerToWorldMatrix"))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	const bool scaled = rec.kind == BEE_LayerAV || (rec.kind == BEE_LayerCamera && rec.cameraMode == 1);
	double anchor[4] = {0, 0, 0, 0}, scale[4] = {100, 100, 100, 100};
	if (rec.kind == BEE_LayerAV)
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamAnchor, *layerTime, anchor))
			return err;
	if (scaled)
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamScale, *layerTime, scale))
			return err;
	// Flat layers drop the z anchor and keep the z scale at 100 percent.
	if (!BEEp_LayerIs3D(BEEp_LayerRec(layer)))
		anchor[2] = 0.0, scale[2] = 100.0;
	M_Matrix4 m;
	m.SetIdentity();
	m.Translate(-anchor[0], -anchor[1], -anchor[2]);
	m.Scale(scale[0] / 100.0, scale[1] / 100.0, scale[2] / 100.0);
	*matrix = m;
	return VT_ErrNone;
}

ErrCode BEE_GetPreRotLayerToWorldMatrix3(BEE_LayerH layer, const T_Time *layerTime, M_Matrix3 *matrix)
{
	if (matrix)
		matrix->SetZero();
	M_Matrix4 m4;
	// When matrix is null, a null pointer is passed on, so the 4 × 4 call reports the bad
	// parameter and returns before the dereference below.
	if (ErrCode err = BEE_GetPreRotLayerToWorldMatrix4(layer, layerTime, matrix ? &m4 : nullptr))
		return err;
	matrix->AssignFromByDroppingZ(m4);
	return VT_ErrNone;
}

namespace {

/* The parent's matrix (the identity without a parent) in the form the layer function gives. */
template <typename Matrix, typename LayerFn>
ErrCode ParentMatrix(BEE_LayerH layer, const T_Time *layerTime, int32_t *hasParent, Matrix *matrix, LayerFn of)
{
	if (matrix)
		matrix->SetZero();
	if (hasParent)
		*hasParent = 0;
	// The matrix is passed to CheckArgs only when hasParent is also given, so a null hasParent is
	// reported as a bad parameter.
	if (ErrCode err = CheckArgs(layer, layerTime, hasParent && matrix ? matrix : nullptr, BEEp_SiteGeomParent,
	                            "BEE_GetParentMatrix"))
		return err;
	BEE_LayerH parent = nullptr;
	T_Time parentTime;
	if (ErrCode err = BEEp_ParentAt(layer, *layerTime, &parent, &parentTime))
		return err;
	Matrix m;
	m.SetIdentity();
	if (parent)
		if (ErrCode err = of(parent, parentTime, nullptr, &m))
			return err;
	*matrix = m;
	*hasParent = parent != nullptr;
	return VT_ErrNone;
}

} // namespace

ErrCode BEE_GetParentMatrix4(BEE_LayerH layer, const T_Time *layerTime, int32_t *hasParent, M_Matrix4 *matrix)
{
	return ParentMatrix(layer, layerTime, hasParent, matrix, World4);
}

ErrCode BEE_GetParentMatrix3(BEE_LayerH layer, const T_Time *layerTime, int32_t *hasParent, M_Matrix3 *matrix)
{
	return ParentMatrix(layer, layerTime, hasParent, matrix, Comp3);
}

// The first mode that applies decides the direction: path, then point of interest, then toward the
// camera. When no mode applies, the direction stays zero before BEEp_LookAt.
ErrCode BEE_GetLayerAutoOrientMatrix(BEE_LayerH layer, const T_Time *layerTime, M_Matrix4 *matrix)
{
	if (matrix)
		matrix->SetZero();
	if (ErrCode err = CheckArgs(layer, layerTime, matrix, BEEp_SiteGeomAutoOrient, "BEE_GetLayerAutoOrientMatrix"))
		return err;
	const BEE_Layer rec = BEEp_LayerRec(layer);
	const T_Time t = *layerTime;
	double d[3] = {0, 0, 0};
	if (rec.switches & BEE_SwitchAutoOrientPath) {
		bool has = false;
		if (ErrCode err = PathDirection(layer, t, d, &has))
			return err;
	} else if ((rec.switches & BEE_SwitchOrientPOI) &&
	           (rec.kind == BEE_LayerCamera ||
	            (rec.kind == BEE_LayerLight && rec.lightType != BEE_LightPoint && rec.lightType != BEE_LightAmbient))) {
		TDB_StreamHandle poiStream = nullptr;
		if (ErrCode err = BEE_GetStream(layer, BEE_StreamAnchor, &poiStream))
			return err;
		if (poiStream) {
			double position[4] = {0, 0, 0, 0}, poi[4] = {0, 0, 0, 0}, src, dst;
			if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamPosition, t, position))
				return err;
			if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamAnchor, t, poi))
				return err;
			if (ErrCode err = BEEp_LayerAspects(layer, &src, &dst))
				return err;
			// Only the x difference is scaled by the destination aspect, which matches the aspect
			// steps placed around the rotation in the layer matrices.
			d[0] = (poi[0] - position[0]) * dst;
			d[1] = poi[1] - position[1];
			d[2] = poi[2] - position[2];
		}
	} else if (rec.kind == BEE_LayerAV && (rec.switches & BEE_Switch3D) && (rec.switches & BEE_SwitchOrientCamera) &&
	           rec.comp) {
		T_Time compTime;
		if (ErrCode err = BEE_LayerToCompTime(layer, &t, &compTime))
			return err;
		BEE_CameraView view = {BEE_ViewActiveCamera, 0};
		M_Matrix4 camera, parentWorld;
		if (ErrCode err = BEE_GetCameraMatrix(rec.comp, &view, &compTime, &camera, nullptr))
			return err;
		if (ErrCode err = BEEp_ParentWorld4(layer, t, &parentWorld))
			return err;
		/* the camera's position in the space the layer's position is given in */
		M_Vector3 eye = {camera.mat[3][0], camera.mat[3][1], camera.mat[3][2]};
		// If the parent's world matrix cannot be inverted, the camera position stays in world
		// space.
		if (parentWorld.InvertQuiet())
			M_TransformVector3(&parentWorld, &eye, &eye);
		double position[4] = {0, 0, 0, 0};
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamPosition, t, position))
			return err;
		d[0] = position[0] - eye.x;
		d[1] = position[1] - eye.y;
		d[2] = position[2] - eye.z;
	}
	M_Matrix4 m;
	BEEp_LookAt(d, m);
	*matrix = m;
	return VT_ErrNone;
}
