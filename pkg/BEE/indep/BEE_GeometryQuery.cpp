/*
 * BEE_GeometryQuery.cpp -- matrices asked of the composition's 3D renderer: the transform query
 * record, its tagged accessors, the project model's own answer (what the default renderer gives)
 * and BEE_Get3DMatrix.
 */
#include "BEE/indep/BEEp_Geometry.h"

#include <cstring>

namespace {

/* The record handed to renderers. The fields up to `answered` are the ones renderers know of
 * (through the accessors); the view is the project model's own. */
struct XFormQuery {
	// Checked compares this against BEE_XFORM_QUERY_TAG before any other field of the record is
	// used.
	uint32_t tag;              /* BEE_XFORM_QUERY_TAG */
	// Ask rewrites both spaces before each round of asking, because BEE_Get3DMatrix reuses one
	// record for up to three asks.
	uint32_t srcSpace;
	uint32_t dstSpace;
	BEE_ItemH comp;
	// Left null by BEE_Get3DMatrix when neither kind needs a layer.
	BEE_LayerH layer;
	T_Time transformTime;      /* composition time */
	T_Time viewTime;           /* composition time */
	BEE_LayerH camera;         /* null: the default camera or a stored view */
	// Ask zeroes this before any renderer sees it. It holds an answer only once answered is 1.
	M_Matrix4 matrix;
	uint8_t answered;
	// Only the project model's own answer reads this, to get the view matrix for the composition
	// space.
	BEE_CameraView view;
};

// Indexed directly by a kind that BEE_Get3DMatrix has already range-checked. It gives the space a
// renderer is asked about, and two kinds share the layer space.
constexpr uint32_t kSpaceOfKind[] = {BEE_XFormSpaceSource, BEE_XFormSpaceLayer, BEE_XFormSpaceLayer,
                                     BEE_XFormSpaceWorld, BEE_XFormSpaceComp};

// Reports the damaged-record error and returns VT_ErrInternalDamaged. It is used wherever Checked
// rejects a record.
ErrCode VerifyFailed()
{
	Up_ReportErrString(BEEp_Loc(BEEp_SiteGeomQuery), U_SevError, BEEp_Str(BEEp_StrGeomQueryVerify));
	return VT_ErrInternalDamaged;
}

// Gives null for a null pointer or a wrong tag. Otherwise it gives the same pointer, viewed as a
// query record.
const XFormQuery *Checked(const void *query)
{
	const auto *q = static_cast<const XFormQuery *>(query);
	return q && q->tag == BEE_XFORM_QUERY_TAG ? q : nullptr;
}

/* Runs an accessor: the tag first, then the output. */
template <typename Out, typename Fn>
ErrCode Get(const void *query, Out *out, Fn fn)
{
	// The output is zeroed first, so a caller sees a zero value on every failure path.
	if (out)
		*out = {};
	const XFormQuery *q = Checked(query);
	// The tag is checked before the output, so a bad record is reported as damage even when out is
	// null too.
	if (!q)
		return VerifyFailed();
	if (!out)
		return BEEp_BadParam(BEEp_SiteGeomQuery, "BEE_QueryGetXForm");
	*out = fn(*q);
	return VT_ErrNone;
}

/* ---- the project model's own answer ------------------------------------------------------------ */

/* The way from a space to the world (toWorld) or back. */
ErrCode SpaceMatrix(const XFormQuery &q, uint32_t space, bool toWorld, M_Matrix4 *m)
{
	// Starts from identity, so the world space and any other unlisted space fall to the default
	// case unchanged.
	m->SetIdentity();
	switch (space) {
	case BEE_XFormSpaceSource:
	case BEE_XFormSpaceLayer: {
		if (ErrCode err = BEEp_CheckLayer(q.layer, BEEp_SiteGeomQuery))
			return err;
		// Layer matrices are read at layer time, so the composition time is converted first.
		T_Time layerTime;
		if (ErrCode err = BEE_CompToLayerTime(q.layer, &q.transformTime, &layerTime))
			return err;
		// Both the source space and the layer space use the layer's local matrix alone, without
		// its parents.
		if (ErrCode err = BEEp_LocalMatrix4(q.layer, layerTime, nullptr, m))
			return err;
		break;
	}
	case BEE_XFormSpaceComp:
		/* a two-dimensional layer is drawn flat: its world is the composition */
		if (q.layer && BEEp_IsLayer(q.layer) && !BEEp_LayerIs3D(BEEp_LayerRec(q.layer)))
			return VT_ErrNone;
		// The view matrix serves as the world-to-composition step. Flipping toWorld means a
		// composition destination uses it as is, and only a composition source is inverted below.
		if (ErrCode err = BEE_GetViewMatrix(q.comp, &q.view, &q.viewTime, m))
			return err;
		toWorld = !toWorld;
		break;
	default:
		return VT_ErrNone;
	}
	// Each matrix is built in the to-world direction and inverted for the destination side. A
	// singular matrix is reported, not returned.
	if (!toWorld && !m->InvertQuiet())
		return Up_ReportPkgErrString(BEEp_Loc(BEEp_SiteGeomQuery), U_SevError, M_ErrMatrixInvert, "BEE_Get3DMatrix");
	return VT_ErrNone;
}

ErrCode InstallDefaultAnswer()
{
	// Registers BEEp_AnswerTransformQuery with PR as the default query proc. BEE_Get3DMatrix does
	// this on every call, before any asking.
	return PR_SetDefaultQueryProc(BEEp_AnswerTransformQuery);
}

/* Asks the composition's renderers, then answers with the project model's own matrices. */
ErrCode Ask(XFormQuery &q, uint32_t srcSpace, uint32_t dstSpace, M_Matrix4 *answer)
{
	// The reset is needed because the record is reused. A stale answered flag would make every
	// renderer be skipped.
	q.srcSpace = srcSpace;
	q.dstSpace = dstSpace;
	q.answered = 0;
	q.matrix.SetZero();
	BEE_CompPart part;
	// The composition's renderer list is copied out of its record before the loop.
	std::memcpy(&part, &BEEp_Rec(q.comp).u.comp, sizeof part);
	for (Handle renderer : part.renderers) {
		// Once one renderer has answered, the rest are skipped, so the first answer wins.
		if (!renderer || q.answered)
			continue;
		PR_QueryH query = nullptr;
		// Each renderer gets its own PR query, with the record as its refcon.
		if (ErrCode err = PR_NewQuery(reinterpret_cast<PR_InstanceH>(renderer), &query))
			return err;
		ErrCode err = PR_StuffQueryRefcon(query, &q);
		if (!err)
			err = PR_Query(query);
		// The query is disposed before the error is checked, so a failed stuff or query still
		// releases it.
		PR_DisposeQuery(query);
		if (err)
			return err;
	}
	// If no renderer answered, the project model's matrices are used instead.
	if (!q.answered)
		if (ErrCode err = BEEp_AnswerTransformQuery(&q))
			return err;
	*answer = q.matrix;
	return VT_ErrNone;
}

} // namespace

// Composes source-to-world with world-to-destination, source step first. For example, Layer to
// Comp on a 3D layer gives the local matrix times the view matrix, and Layer to World gives the
// local matrix times identity. Storing the result through BEE_QuerySetXForm sets answered to 1.
ErrCode BEEp_AnswerTransformQuery(void *query)
{
	const XFormQuery *q = Checked(query);
	if (!q)
		return VerifyFailed();
	M_Matrix4 toWorld, fromWorld;
	if (ErrCode err = SpaceMatrix(*q, q->srcSpace, true, &toWorld))
		return err;
	if (ErrCode err = SpaceMatrix(*q, q->dstSpace, false, &fromWorld))
		return err;
	toWorld *= fromWorld;
	return BEE_QuerySetXForm(query, &toWorld);
}

/* ---- accessors -------------------------------------------------------------------------------- */

ErrCode BEE_QueryGetXFormSrcType(const void *query, uint32_t *space)
{
	return Get(query, space, [](const XFormQuery &q) { return q.srcSpace; });
}

ErrCode BEE_QueryGetXFormDstType(const void *query, uint32_t *space)
{
	return Get(query, space, [](const XFormQuery &q) { return q.dstSpace; });
}

ErrCode BEE_QueryGetXFormGetComp(const void *query, BEE_ItemH *comp)
{
	return Get(query, comp, [](const XFormQuery &q) { return q.comp; });
}

ErrCode BEE_QueryGetXFormGetLayer(const void *query, BEE_LayerH *layer)
{
	return Get(query, layer, [](const XFormQuery &q) { return q.layer; });
}

ErrCode BEE_QueryGetXFormGetTransformTime(const void *query, T_Time *time)
{
	return Get(query, time, [](const XFormQuery &q) { return q.transformTime; });
}

ErrCode BEE_QueryGetXFormGetViewTime(const void *query, T_Time *time)
{
	return Get(query, time, [](const XFormQuery &q) { return q.viewTime; });
}

ErrCode BEE_QueryGetXFormGetCamera(const void *query, BEE_LayerH *camera)
{
	return Get(query, camera, [](const XFormQuery &q) { return q.camera; });
}

// Both outputs are zeroed first. answered reports whether the record already holds a matrix that
// was set.
ErrCode BEE_QueryGetXForm(const void *query, M_Matrix4 *matrix, int32_t *answered)
{
	if (answered)
		*answered = 0;
	if (matrix)
		matrix->SetZero();
	const XFormQuery *q = Checked(query);
	if (!q)
		return VerifyFailed();
	if (!matrix)
		return BEEp_BadParam(BEEp_SiteGeomQuery, "BEE_QueryGetXForm");
	*matrix = q->matrix;
	if (answered)
		*answered = q->answered;
	return VT_ErrNone;
}

// Setting answered here stops Ask from asking any later renderer.
ErrCode BEE_QuerySetXForm(void *query, const M_Matrix4 *matrix)
{
	if (!Checked(query))
		return VerifyFailed();
	if (!matrix)
		return BEEp_BadParam(BEEp_SiteGeomQuery, "BEE_QuerySetXForm");
	// The const is dropped only after Checked has accepted the tag.
	auto *q = static_cast<XFormQuery *>(query);
	q->matrix = *matrix;
	q->answered = 1;
	return VT_ErrNone;
}

/* ---- asking ------------------------------------------------------------------------------------ */

ErrCode BEE_Get3DMatrix(BEE_ItemH comp, BEE_LayerH layer, int32_t srcKind, int32_t dstKind,
                        const BEE_CameraView *view, const T_Time *compTime, M_Matrix4 *matrix)
{
	// Zeroed first, so every error leaves a zero matrix.
	if (matrix)
		matrix->SetZero();
	if (!matrix || !compTime || srcKind < BEE_XFormSource || srcKind > BEE_XFormComp || dstKind < BEE_XFormSource ||
	    dstKind > BEE_XFormComp)
		return BEEp_BadParam(BEEp_SiteGeomQuery, "BEE_Get3DMatrix");
	if (ErrCode err = BEEp_CheckComp(comp, BEEp_SiteGeomQuery))
		return err;
	if (ErrCode err = BEEp_CheckView(view, BEEp_SiteGeomQuery))
		return err;
	// A layer-based kind needs a valid layer from this same composition. Otherwise the layer
	// argument is ignored and stored as null.
	const bool needsLayer = srcKind <= BEE_XFormLayer || dstKind <= BEE_XFormLayer;
	if (needsLayer) {
		if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteGeomQuery))
			return err;
		if (BEEp_LayerRec(layer).comp != comp)
			return BEEp_BadParam(BEEp_SiteGeomQuery, "BEE_Get3DMatrix");
	}
	XFormQuery q = {};
	q.tag = BEE_XFORM_QUERY_TAG;
	q.comp = comp;
	q.layer = needsLayer ? layer : nullptr;
	// Transform time and view time both start as the same composition time.
	q.transformTime = q.viewTime = *compTime;
	q.view = *view;
	// The view's active camera is stored so renderers can read it through
	// BEE_QueryGetXFormGetCamera.
	if (ErrCode err = BEE_GetActiveCamera(comp, view, compTime, &q.camera))
		return err;
	if (ErrCode err = InstallDefaultAnswer())
		return err;
	const uint32_t dstSpace = kSpaceOfKind[dstKind];
	M_Matrix4 m;
	// Every other source kind takes a single ask. Layer-with-parents into a source or layer space
	// is identity.
	if (srcKind != BEE_XFormLayerWithParents) {
		if (ErrCode err = Ask(q, kSpaceOfKind[srcKind], dstSpace, &m))
			return err;
	} else if (dstSpace == BEE_XFormSpaceSource || dstSpace == BEE_XFormSpaceLayer) {
		m.SetIdentity();
	} else {
		/* the layer alone to the world, its parents after the answer, then on to the destination */
		if (ErrCode err = Ask(q, BEE_XFormSpaceLayer, BEE_XFormSpaceWorld, &m))
			return err;
		T_Time layerTime;
		// The parents' matrix is taken at layer time, like the layer's own matrix.
		if (ErrCode err = BEE_CompToLayerTime(layer, compTime, &layerTime))
			return err;
		M_Matrix4 parents;
		if (ErrCode err = BEEp_ParentWorld4(layer, layerTime, &parents))
			return err;
		m *= parents;
		if (dstSpace != BEE_XFormSpaceWorld) {
			M_Matrix4 onward;
			if (ErrCode err = Ask(q, BEE_XFormSpaceWorld, dstSpace, &onward))
				return err;
			m *= onward;
		}
	}
	*matrix = m;
	return VT_ErrNone;
}

ErrCode BEE_GetLayerToCompMatrix4(BEE_LayerH layer, const BEE_CameraView *view, const T_Time *compTime,
                                  M_Matrix4 *matrix)
{
	if (matrix)
		matrix->SetZero();
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteGeomQuery))
		return err;
	// The layer is checked first because its record is read to find the composition.
	return BEE_Get3DMatrix(BEEp_LayerRec(layer).comp, layer, BEE_XFormLayerWithParents, BEE_XFormComp, view,
	                       compTime, matrix);
}
