/*
 * BEE_CameraViews.cpp -- what a composition is seen through: the active camera, camera layers
 * chosen by ID, the six fixed and three custom stored views, the default camera, the camera
 * matrices and the world-to-composition view matrix; the stored views' command (90 "Camera View").
 *
 * A composition's stored views live in its views handle: one slot per fixed and custom view, each
 * either unset (the view's default camera) or set by BEE_SetCameraView. The handle is made on the
 * first change and kept until the composition goes; its address never changes, so records that
 * keep a copy of the composition part stay true.
 */
#include "BEE/indep/BEEp_Geometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "EMUL.h"

namespace {

// Slots in the views handle: the fixed views first, then the custom views.
constexpr int32_t kStoredViews = BEE_NUM_FIXED_VIEWS + BEE_NUM_CUSTOM_VIEWS;
// Every custom view shares the same 30 degree pitch; they differ only in yaw.
constexpr double kCustomPitch = 30.0;
constexpr double kCustomYaw[BEE_NUM_CUSTOM_VIEWS] = {-30.0, 0.0, 30.0};
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The layout of one slot in the views handle, copied in and out with memcpy. An isSet of zero
// means the view uses its default camera, and a cleared handle starts with every slot in that
// state.
struct StoredSlot {
	uint32_t isSet;
	BEE_StoredView view;
};

ErrCode ReportView(int32_t site, int32_t textIndex)
{
	// Reports the view error text and always returns a bad-parameter error.
	Up_ReportErrString(BEEp_Loc(site), U_SevError, BEEp_Str(textIndex));
	return VT_ErrBadParam;
}

BEE_CompPart CompPart(BEE_ItemH comp)
{
	BEE_CompPart part;
	// This is a copy: any change must be copied back into the record, as EnsureViews and the
	// geometry functions do.
	std::memcpy(&part, &BEEp_Rec(comp).u.comp, sizeof part);
	return part;
}

/* The slot of a checked stored view. */
int32_t SlotIndex(const BEE_CameraView &view)
{
	// Custom view v is slot BEE_NUM_FIXED_VIEWS + v. The view must already have passed
	// BEEp_CheckView.
	return view.type == BEE_ViewFixed ? (int32_t)view.value : BEE_NUM_FIXED_VIEWS + (int32_t)view.value;
}

bool IsStored(const BEE_CameraView &view)
{
	return view.type == BEE_ViewFixed || view.type == BEE_ViewCustom;
}

/* The default camera of a stored view: at the default distance from the centre, looking at it. */
ErrCode DefaultStoredView(BEE_ItemH comp, int32_t slot, BEE_StoredView *stored)
{
	double d = 0.0;
	if (ErrCode err = BEE_GetDefaultCameraDistanceToImagePlane(comp, &d))
		return err;
	const BEE_CompPart part = CompPart(comp);
	const double centre[3] = {part.width / 2.0, part.height / 2.0, 0.0};
	// Each fixed view sits one distance from the centre along a single axis, in the order -z, -x,
	// -y, +z, +x, +y.
	static const double kFixedOffsets[BEE_NUM_FIXED_VIEWS][3] = {
		{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
	double offset[3];
	if (slot < BEE_NUM_FIXED_VIEWS) {
		for (int i = 0; i < 3; ++i)
			offset[i] = kFixedOffsets[slot][i] * d;
	} else {
		const double yaw = kCustomYaw[slot - BEE_NUM_FIXED_VIEWS] * kRadiansPerDegree;
		const double pitch = kCustomPitch * kRadiansPerDegree;
		// At yaw 0 and pitch 30 degrees, the offset is (0, -d/2, -0.866d): still at distance d
		// from the centre.
		offset[0] = d * std::cos(pitch) * std::sin(yaw);
		offset[1] = -d * std::sin(pitch);
		offset[2] = -d * std::cos(pitch) * std::cos(yaw);
	}
	// The camera looks back from its offset towards the centre.
	const double look[3] = {-offset[0], -offset[1], -offset[2]};
	M_Matrix4 rotation;
	BEEp_LookAt(look, rotation);
	*stored = {};
	for (int i = 0; i < 3; ++i)
		stored->position[i] = centre[i] + offset[i];
	BEEp_RotationAngles(rotation, stored->orientation);
	// A default stored view's zoom is the default distance itself.
	stored->zoom = d;
	return VT_ErrNone;
}

ErrCode StoredView(BEE_ItemH comp, const BEE_CameraView &view, BEE_StoredView *stored)
{
	const int32_t slot = SlotIndex(view);
	// A slot is used only when the handle exists and the slot's isSet is nonzero. Otherwise the
	// default is computed afresh on every call.
	if (Handle views = CompPart(comp).views) {
		StoredSlot s;
		std::memcpy(&s, *views + (size_t)slot * sizeof s, sizeof s);
		if (s.isSet) {
			*stored = s.view;
			return VT_ErrNone;
		}
	}
	return DefaultStoredView(comp, slot, stored);
}

void StoredMatrix(const BEE_StoredView &stored, M_Matrix4 *matrix)
{
	M_Matrix4 m;
	// Starts from identity, applies the stored rotation, then translates to the stored position.
	m.SetIdentity();
	BEEp_AppendRotationXYZ(stored.orientation, m);
	m.Translate(stored.position[0], stored.position[1], stored.position[2]);
	*matrix = m;
}

bool Finite(const double *values, int32_t count)
{
	// Used to check stored views before they are written. A NaN or an infinity in any element
	// fails.
	for (int32_t i = 0; i < count; ++i)
		if (!std::isfinite(values[i]))
			return false;
	return true;
}

/* The composition's camera layers from the top. */
template <typename Fn>
ErrCode ForEachCamera(BEE_ItemH comp, Fn fn)
{
	// Walks the layer indices from 0 until BEE_GetIndLayer returns no layer, skipping non-camera
	// layers. fn can set stop to end the walk early.
	for (int32_t i = 0;; ++i) {
		BEE_LayerH layer = nullptr;
		if (ErrCode err = BEE_GetIndLayer(comp, i, &layer))
			return err;
		if (!layer)
			return VT_ErrNone;
		if (BEEp_LayerRec(layer).kind != BEE_LayerCamera)
			continue;
		bool stop = false;
		if (ErrCode err = fn(layer, &stop))
			return err;
		if (stop)
			return VT_ErrNone;
	}
}

/* ---- the stored views' undo ------------------------------------------------------------------ */

/* The slot of a stored view as it was, exchanged with the slot as it is. */
class ViewPart : public BEEp_UndoPart {
public:
	// kept_ holds the slot's contents from before the command. Each Swap exchanges kept_ with the
	// live slot, so repeated swaps alternate between the two states.
	ViewPart(BEE_ItemH comp, int32_t slot, const StoredSlot &kept) : comp_(comp), slot_(slot), kept_(kept) {}
	ErrCode Swap() override
	{
		Handle views = CompPart(comp_).views;
		StoredSlot present;
		std::memcpy(&present, *views + (size_t)slot_ * sizeof present, sizeof present);
		std::memcpy(*views + (size_t)slot_ * sizeof kept_, &kept_, sizeof kept_);
		kept_ = present;
		// Every swap touches the composition's video stamp, as the command itself does.
		return BEE_TouchItem(comp_, BEE_StampVideo, nullptr, nullptr);
	}
	bool Keeps(const void *target, int32_t aspect) const override
	{
		// The aspect is the slot index, so BEEp_CmdCameraView adds at most one part per
		// composition and slot to a record.
		return target == comp_ && aspect == slot_;
	}

private:
	BEE_ItemH comp_;
	int32_t slot_;
	StoredSlot kept_;
};

ErrCode EnsureViews(BEE_ItemH comp, Handle *views)
{
	*views = CompPart(comp).views;
	if (*views)
		return VT_ErrNone;
	// On first use, all slots are allocated cleared (unset) and the handle is written back into
	// the item's record. Later calls return the same handle.
	Handle made = U_AllocateHandleClear(BEEp_Loc(BEEp_SiteGeomViewCmd), BEEp_Str(BEEp_StrGeomAllocViews),
	                                    kStoredViews * sizeof(StoredSlot), 0);
	if (!made)
		return VT_ErrOutOfMemory;
	BEE_CompPart part = CompPart(comp);
	part.views = made;
	std::memcpy(&BEEp_Rec(comp).u.comp, &part, sizeof part);
	*views = made;
	return VT_ErrNone;
}

} // namespace

/* ---- shared ------------------------------------------------------------------------------------- */

ErrCode BEEp_CheckComp(BEE_ItemH comp, int32_t site)
{
	if (ErrCode err = BEEp_CheckItem(comp, site))
		return err;
	const int32_t kind = BEEp_Rec(comp).kind;
	return kind == BEE_ItemComp ? VT_ErrNone : BEEp_ReportStrange(site, BEEp_StrCtxComp, kind);
}

ErrCode BEEp_CheckView(const BEE_CameraView *view, int32_t site)
{
	// Active-camera and camera-layer views pass whatever their value. Fixed and custom views need
	// an index below their count.
	if (!view)
		return ReportView(site, BEEp_StrGeomBadCameraView);
	switch (view->type) {
	case BEE_ViewActiveCamera:
	case BEE_ViewCameraLayer:
		return VT_ErrNone;
	case BEE_ViewFixed:
		return view->value < BEE_NUM_FIXED_VIEWS ? VT_ErrNone : ReportView(site, BEEp_StrGeomBadCameraViewIndex);
	case BEE_ViewCustom:
		return view->value < BEE_NUM_CUSTOM_VIEWS ? VT_ErrNone : ReportView(site, BEEp_StrGeomBadCameraViewIndex);
	default:
		return ReportView(site, BEEp_StrGeomBadCameraViewType);
	}
}

ErrCode BEEp_DefaultCamera(BEE_ItemH comp, M_Matrix4 *matrix, double *distance)
{
	double d = 0.0;
	if (ErrCode err = BEE_GetDefaultCameraDistanceToImagePlane(comp, &d))
		return err;
	const BEE_CompPart part = CompPart(comp);
	// The default camera has no rotation: it sits at the composition centre, moved back by the
	// default distance along -z. That distance also serves as its zoom.
	matrix->SetIdentity();
	matrix->Translate(part.width / 2.0, part.height / 2.0, -d);
	*distance = d;
	return VT_ErrNone;
}

ErrCode BEEp_NewCompGeometry(BEE_ItemH comp)
{
	PR_InstanceH instance = nullptr;
	if (ErrCode err = PR_NewInstance(nullptr, &instance))
		return err;
	BEE_CompPart part = CompPart(comp);
	// The new instance goes in the first renderer slot, and the part is copied back into the
	// record.
	part.renderers[0] = reinterpret_cast<Handle>(instance);
	std::memcpy(&BEEp_Rec(comp).u.comp, &part, sizeof part);
	return VT_ErrNone;
}

void BEEp_DisposeCompGeometry(BEE_ItemH comp)
{
	BEE_CompPart part = CompPart(comp);
	// Every renderer slot is disposed and nulled, and the stored views handle is freed. The record
	// then holds nulls, so the views handle lasts no longer than the composition's geometry.
	for (Handle &renderer : part.renderers) {
		PR_DisposeInstance(reinterpret_cast<PR_InstanceH>(renderer));
		renderer = nullptr;
	}
	if (part.views)
		U_FreeHandle(part.views);
	part.views = nullptr;
	std::memcpy(&BEEp_Rec(comp).u.comp, &part, sizeof part);
}

/* ---- views -------------------------------------------------------------------------------------- */

ErrCode BEE_ConstructDefaultCameraView(BEE_CameraView *view)
{
	if (!view)
		return BEEp_BadParam(BEEp_SiteGeomView, "BEE_ConstructDefaultCameraView");
	*view = {BEE_ViewActiveCamera, 0};
	return VT_ErrNone;
}

ErrCode BEE_GetNumCameras(BEE_ItemH comp, int32_t *count)
{
	if (!count)
		return BEEp_BadParam(BEEp_SiteGeomView, "BEE_GetNumCameras");
	*count = 0;
	if (ErrCode err = BEEp_CheckComp(comp, BEEp_SiteGeomView))
		return err;
	int32_t n = 0;
	if (ErrCode err = ForEachCamera(comp, [&](BEE_LayerH, bool *) -> ErrCode {
		    ++n;
		    return VT_ErrNone;
	    }))
		return err;
	*count = n;
	return VT_ErrNone;
}

ErrCode BEE_GetActiveCamera(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime, BEE_LayerH *camera)
{
	if (!camera || !compTime)
		return BEEp_BadParam(BEEp_SiteGeomCamera, "BEE_GetActiveCamera");
	*camera = nullptr;
	if (ErrCode err = BEEp_CheckComp(comp, BEEp_SiteGeomCamera))
		return err;
	if (ErrCode err = BEEp_CheckView(view, BEEp_SiteGeomCamera))
		return err;
	// A camera-layer view names its layer by ID. That layer must exist and must be a camera.
	if (view->type == BEE_ViewCameraLayer) {
		BEE_LayerH layer = nullptr;
		if (ErrCode err = BEE_LookupLayerID(comp, view->value, &layer))
			return err;
		if (!layer || BEEp_LayerRec(layer).kind != BEE_LayerCamera)
			return ReportView(BEEp_SiteGeomCamera, BEEp_StrGeomBadCameraView);
		*camera = layer;
		return VT_ErrNone;
	}
	// A stored view has no camera layer: camera stays null and the call succeeds.
	if (view->type != BEE_ViewActiveCamera)
		return VT_ErrNone;
	BEE_LayerH found = nullptr;
	// The active-camera view takes the first camera, from the top, that is active at compTime. If
	// none is active, camera stays null.
	if (ErrCode err = ForEachCamera(comp, [&](BEE_LayerH layer, bool *stop) -> ErrCode {
		    int32_t active = 0;
		    if (ErrCode e = BEE_LayerActive(layer, compTime, &active, nullptr))
			    return e;
		    if (active) {
			    found = layer;
			    *stop = true;
		    }
		    return VT_ErrNone;
	    }))
		return err;
	*camera = found;
	return VT_ErrNone;
}

ErrCode BEE_GetIndexedCameraView(BEE_ItemH comp, int32_t index, BEE_CameraView *view)
{
	if (!view)
		return BEEp_BadParam(BEEp_SiteGeomView, "BEE_GetIndexedCameraView");
	*view = {};
	int32_t cameras = 0;
	if (ErrCode err = BEE_GetNumCameras(comp, &cameras))
		return err;
	// Index 0 is the active camera, 1 to cameras are the camera layers from the top, and the
	// stored views follow. With 2 cameras, index 3 is the first fixed view and index 2 +
	// kStoredViews is the last custom view.
	if (index < 0 || index > cameras + kStoredViews)
		return ReportView(BEEp_SiteGeomView, BEEp_StrGeomBadCameraViewIndex);
	if (index == 0) {
		*view = {BEE_ViewActiveCamera, 0};
	} else if (index <= cameras) {
		int32_t seen = 0;
		BEE_CameraView found = {};
		ForEachCamera(comp, [&](BEE_LayerH layer, bool *stop) -> ErrCode {
			if (++seen == index) {
				found = {BEE_ViewCameraLayer, BEEp_LayerRec(layer).id};
				*stop = true;
			}
			return VT_ErrNone;
		});
		*view = found;
	} else {
		// The first stored index after the cameras maps to slot 0.
		const int32_t slot = index - cameras - 1;
		*view = slot < BEE_NUM_FIXED_VIEWS ? BEE_CameraView{BEE_ViewFixed, (uint32_t)slot}
		                                   : BEE_CameraView{BEE_ViewCustom, (uint32_t)(slot - BEE_NUM_FIXED_VIEWS)};
	}
	return VT_ErrNone;
}

ErrCode BEE_GetCameraViewName(BEE_ItemH comp, const BEE_CameraView *view, char *name)
{
	if (!name)
		return BEEp_BadParam(BEEp_SiteGeomView, "BEE_GetCameraViewName");
	name[0] = 0;
	if (ErrCode err = BEEp_CheckComp(comp, BEEp_SiteGeomView))
		return err;
	if (ErrCode err = BEEp_CheckView(view, BEEp_SiteGeomView))
		return err;
	switch (view->type) {
	case BEE_ViewActiveCamera:
		std::snprintf(name, BEE_NAME_SIZE, "%s", BEEp_Str(BEEp_StrGeomViewActiveCamera));
		return VT_ErrNone;
	case BEE_ViewCameraLayer: {
		// The camera-layer branch of BEE_GetActiveCamera does not use the time, but it does
		// require a non-null one.
		const T_Time anyTime = {0, 1};
		BEE_LayerH camera = nullptr;
		if (ErrCode err = BEE_GetActiveCamera(comp, view, &anyTime, &camera))
			return err;
		return BEE_GetLayerName(camera, name);
	}
	default:
		// Stored view names are consecutive strings starting at BEEp_StrGeomViewFront, indexed by
		// slot.
		std::snprintf(name, BEE_NAME_SIZE, "%s", BEEp_Str(BEEp_StrGeomViewFront + SlotIndex(*view)));
		return VT_ErrNone;
	}
}

ErrCode BEE_GetStoredCameraView(BEE_ItemH comp, const BEE_CameraView *view, BEE_StoredView *stored)
{
	if (!stored)
		return BEEp_BadParam(BEEp_SiteGeomView, "BEE_GetStoredCameraView");
	*stored = {};
	if (ErrCode err = BEEp_CheckComp(comp, BEEp_SiteGeomView))
		return err;
	if (ErrCode err = BEEp_CheckView(view, BEEp_SiteGeomView))
		return err;
	// Only fixed and custom views have stored data.
	if (!IsStored(*view))
		return BEEp_BadParam(BEEp_SiteGeomView, "BEE_GetStoredCameraView");
	return StoredView(comp, *view, stored);
}

ErrCode BEEp_CmdCameraView(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	// Words 2 to 4 carry the composition, the view and the stored view, as BEE_SetCameraView packs
	// them.
	BEE_ItemH comp = reinterpret_cast<BEE_ItemH>(args->word[2]);
	const auto *view = reinterpret_cast<const BEE_CameraView *>(args->word[3]);
	const auto *stored = reinterpret_cast<const BEE_StoredView *>(args->word[4]);
	if (ErrCode err = BEEp_CheckComp(comp, BEEp_SiteGeomViewCmd))
		return err;
	int32_t inTree = 0;
	// With no root, inTree stays 0 and the command is refused.
	if (BEEp_Root())
		BEE_DoesFolderContainItem(BEEp_Root(), comp, &inTree);
	if (!inTree || !stored)
		return BEEp_CmdBadArg(BEE_CmdIdCameraView);
	if (ErrCode err = BEEp_CheckView(view, BEEp_SiteGeomViewCmd))
		return err;
	// Stored values must be finite and the zoom must be positive; a NaN zoom fails that test as
	// well.
	if (!IsStored(*view) || !Finite(stored->position, 3) || !Finite(stored->orientation, 3) ||
	    !std::isfinite(stored->zoom) || !(stored->zoom > 0.0))
		return BEEp_CmdBadArg(BEE_CmdIdCameraView);
	Handle views = nullptr;
	if (ErrCode err = EnsureViews(comp, &views))
		return err;
	const int32_t slot = SlotIndex(*view);
	// The slot's previous contents are saved for undo only the first time a record touches that
	// slot. Merged commands therefore undo to the state before the first of them.
	StoredSlot previous;
	std::memcpy(&previous, *views + (size_t)slot * sizeof previous, sizeof previous);
	BEEp_UndoRecord &rec = BEEp_RecordFor(merge, record);
	if (!rec.Keeps(comp, slot))
		rec.Add(std::make_unique<ViewPart>(comp, slot, previous));
	// Setting isSet means this view no longer follows its default camera.
	const StoredSlot now = {1, *stored};
	std::memcpy(*views + (size_t)slot * sizeof now, &now, sizeof now);
	BEE_TouchItem(comp, BEE_StampVideo, nullptr, nullptr);
	return VT_ErrNone;
}

ErrCode BEE_SetCameraView(BEE_ItemH comp, const BEE_CameraView *view, const BEE_StoredView *stored)
{
	BEE_CmdArgs args = {{0, 0, reinterpret_cast<intptr_t>(comp), reinterpret_cast<intptr_t>(view),
	                     reinterpret_cast<intptr_t>(stored)}};
	return BEEp_InGroup(nullptr, BEE_CmdIdCameraView,
	                    [&] { return BEE_DoCommand(BEE_CmdIdCameraView, &args); });
}

/* ---- cameras ------------------------------------------------------------------------------------ */

ErrCode BEE_GetCameraMatrix(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime, M_Matrix4 *matrix,
                            double *zoom)
{
	if (zoom)
		*zoom = 0.0;
	if (!matrix)
		return BEEp_BadParam(BEEp_SiteGeomCamera, "BEE_GetCameraMatrix");
	// The matrix is zeroed before any check that can fail, so a failure leaves it zero.
	matrix->SetZero();
	BEE_LayerH camera = nullptr;
	if (ErrCode err = BEE_GetActiveCamera(comp, view, compTime, &camera))
		return err;
	M_Matrix4 m;
	double z = 0.0;
	// The source is chosen in this order: the stored view first, then the camera layer that was
	// found, then the composition's default camera.
	if (IsStored(*view)) {
		BEE_StoredView stored;
		if (ErrCode err = StoredView(comp, *view, &stored))
			return err;
		StoredMatrix(stored, &m);
		z = stored.zoom;
	} else if (camera) {
		// The camera layer's matrix and zoom are read at the layer's own time, mapped from
		// compTime.
		T_Time layerTime;
		if (ErrCode err = BEE_CompToLayerTime(camera, compTime, &layerTime))
			return err;
		if (ErrCode err = BEE_GetLayerToWorldMatrix3D(camera, &layerTime, &m))
			return err;
		double values[4] = {0, 0, 0, 0};
		if (ErrCode err = BEEp_LayerStreamValue(camera, BEE_StreamZoom, layerTime, values))
			return err;
		// Only the first component of the zoom stream is used.
		z = values[0];
	} else if (ErrCode err = BEEp_DefaultCamera(comp, &m, &z)) {
		return err;
	}
	*matrix = m;
	if (zoom)
		*zoom = z;
	return VT_ErrNone;
}

ErrCode BEE_GetCameraDistanceToImagePlane(BEE_ItemH comp, const T_Time *compTime, double *distance)
{
	if (!distance)
		return BEEp_BadParam(BEEp_SiteGeomCamera, "BEE_GetCameraDistanceToImagePlane");
	*distance = 0.0;
	const BEE_CameraView view = {BEE_ViewActiveCamera, 0};
	M_Matrix4 m;
	// The active camera's zoom is returned as the distance to the image plane.
	return BEE_GetCameraMatrix(comp, &view, compTime, &m, distance);
}

ErrCode BEE_GetViewMatrix(BEE_ItemH comp, const BEE_CameraView *view, const T_Time *compTime, M_Matrix4 *matrix)
{
	if (!matrix)
		return BEEp_BadParam(BEEp_SiteGeomCamera, "BEE_GetViewMatrix");
	matrix->SetZero();
	M_Matrix4 m;
	double zoom = 0.0;
	if (ErrCode err = BEE_GetCameraMatrix(comp, view, compTime, &m, &zoom))
		return err;
	// The camera matrix must invert, and the zoom must be finite and nonzero; otherwise a
	// matrix-inversion error is reported.
	if (!m.InvertQuiet() || !(zoom != 0.0) || !std::isfinite(zoom))
		return Up_ReportPkgErrString(BEEp_Loc(BEEp_SiteGeomCamera), U_SevError, M_ErrMatrixInvert,
		                             "BEE_GetViewMatrix");
	const BEE_CompPart part = CompPart(comp);
	// After inversion into camera space, the view is moved out by the zoom, projected with it, and
	// shifted so the optical axis lands on the composition centre.
	m.Translate(0.0, 0.0, -zoom);
	m.Project(zoom);
	m.Translate(part.width / 2.0, part.height / 2.0, 0.0);
	*matrix = m;
	return VT_ErrNone;
}
