/*
 * BEE_Project.cpp -- the process's project record: its counters, the dirty flag and its notify
 * callback, guide properties and settings, the shell callback, and the procedures installed by
 * the layer model and the import pipeline.
 */
#include "BEE/indep/BEEp.h"

namespace {

/* The counters live in the record and survive from one project to the next: IDs and stamps are
 * unique within the process, and records of an old project (undo stacks, the clipboard) may still
 * hold them. */
BEE_ProjectRec gProject = {1, 1, nullptr, 0, BEE_SortName, BEE_DEFAULT_GUIDE_PROPS, 0, 0, 0, 0};

// The settings values BEEp_NewProject puts into each fresh project.
const BEE_ProjectSettings kDefaultSettings = {0, 0, 0};

// Called only when the dirty flag actually changes value.
BEE_DirtyNotifyFunc gDirtyNotify = nullptr;
BEE_CallbackFunc gShell = nullptr;
// Passed back unchanged as the first argument on each shell call.
void *gShellRefcon = nullptr;
// While set, BEE_FreshItemTimeStamp hands out no new stamps.
bool gFrozen = false;

BEEp_FootageProcs gFootageProcs = {};
// Starts as the layer model's procedures. Passing null to BEEp_SetLayerProcs restores them.
BEEp_LayerProcs gLayerProcs = BEEp_LayerModelProcs();

// Only the one process record is accepted. Any other pointer, including null, is a bad parameter.
ErrCode CheckProject(BEE_ProjectRec *project, const char *operation)
{
	return project == &gProject ? VT_ErrNone : BEEp_BadParam(BEEp_SiteProject, operation);
}

} // namespace

BEE_ProjectRec &BEEp_Project(void)
{
	return gProject;
}

bool BEEp_StampsFrozen(void)
{
	return gFrozen;
}

const BEEp_FootageProcs &BEEp_Footage(void)
{
	return gFootageProcs;
}

const BEEp_LayerProcs &BEEp_Layers(void)
{
	return gLayerProcs;
}

ErrCode BEEp_SetFootageProcs(const BEEp_FootageProcs *procs)
{
	// Passing null clears every footage procedure back to an empty set.
	gFootageProcs = procs ? *procs : BEEp_FootageProcs{};
	return VT_ErrNone;
}

ErrCode BEEp_SetLayerProcs(const BEEp_LayerProcs *procs)
{
	gLayerProcs = procs ? *procs : BEEp_LayerModelProcs();
	return VT_ErrNone;
}

ErrCode BEE_QueryProject(BEE_ProjectRec **project)
{
	if (!project)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_QueryProject");
	*project = &gProject;
	return VT_ErrNone;
}

// The old project is disposed first. If making the new root then fails, the project has no root at
// all.
ErrCode BEEp_NewProject(void)
{
	if (ErrCode err = BEEp_DisposeProject())
		return err;
	BEE_ItemH root = nullptr;
	if (ErrCode err = BEEp_NewItem(BEE_ItemFolder, BEEp_Str(BEEp_StrRootName), &root))
		return err;
	// The counters are read after the root is made, so any ID or stamp drawn for it stays used.
	const uint32_t stamp = gProject.timeStamp;
	const uint32_t nextID = gProject.nextID;
	// The reset clears the dirty flag and every other field. The counters, root and defaults are
	// then put back.
	gProject = BEE_ProjectRec{};
	gProject.timeStamp = stamp;
	gProject.nextID = nextID;
	gProject.root = root;
	gProject.sortingMode = BEE_SortName;
	gProject.guideProps = BEE_DEFAULT_GUIDE_PROPS;
	gProject.settingsFirst = kDefaultSettings.first;
	gProject.settingsSecond = kDefaultSettings.second;
	gProject.settingsFlag = kDefaultSettings.flag;
	return VT_ErrNone;
}

ErrCode BEEp_DisposeProject(void)
{
	BEE_ItemH root = gProject.root;
	if (!root)
		return VT_ErrNone;
	// The root is detached before disposal, so the record never points at a folder being disposed.
	gProject.root = nullptr;
	return BEEp_DisposeItem(root);
}

ErrCode BEE_FreshID(uint32_t *id)
{
	if (!id)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_FreshID");
	*id = gProject.nextID++;
	return VT_ErrNone;
}

ErrCode BEE_FreshTimeStamp(uint32_t *stamp)
{
	if (!stamp)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_FreshTimeStamp");
	*stamp = ++gProject.timeStamp;
	return VT_ErrNone;
}

ErrCode BEE_Now(uint32_t *stamp)
{
	if (!stamp)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_Now");
	*stamp = gProject.timeStamp;
	return VT_ErrNone;
}

ErrCode BEE_FreshItemTimeStamp(BEE_ItemH item, uint32_t *stamp)
{
	if (!stamp)
		return BEEp_BadParam(BEEp_SiteFreshItemTimeStamp, "BEE_FreshItemTimeStamp");
	*stamp = 0;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteFreshItemTimeStamp))
		return err;
	// While frozen, a composition gets its own change stamp back and any other item gets 0, and
	// the counter does not move.
	if (!gFrozen)
		return BEE_FreshTimeStamp(stamp);
	const BEE_Item &rec = BEEp_Rec(item);
	*stamp = 0;
	if (rec.kind == BEE_ItemComp)
		*stamp = rec.u.comp.changeStamp;
	return VT_ErrNone;
}

ErrCode BEE_SetFreezeStamps(int32_t frozen)
{
	gFrozen = frozen != 0;
	return VT_ErrNone;
}

ErrCode BEE_GetFreezeStamps(int32_t *frozen)
{
	if (!frozen)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_GetFreezeStamps");
	*frozen = gFrozen;
	return VT_ErrNone;
}

ErrCode BEE_SetProjectDirty(BEE_ProjectRec *project, int32_t dirty)
{
	if (ErrCode err = CheckProject(project, "BEE_SetProjectDirty"))
		return err;
	// Normalised to 0 or 1 so that different nonzero inputs compare equal and do not fire the
	// callback twice.
	const uint8_t value = dirty != 0;
	if (value == gProject.dirty)
		return VT_ErrNone;
	gProject.dirty = value;
	if (gDirtyNotify)
		gDirtyNotify(&gProject, value);
	return VT_ErrNone;
}

ErrCode BEE_GetProjectDirty(BEE_ProjectRec *project, int32_t *dirty)
{
	// Zeroed before the project check, so a rejected call leaves 0 rather than stale data.
	if (dirty)
		*dirty = 0;
	if (ErrCode err = CheckProject(project, "BEE_GetProjectDirty"))
		return err;
	if (!dirty)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_GetProjectDirty");
	*dirty = gProject.dirty;
	return VT_ErrNone;
}

ErrCode BEE_SetProjectDirtyNotifyCallbackFunc(BEE_DirtyNotifyFunc fn)
{
	gDirtyNotify = fn;
	return VT_ErrNone;
}

ErrCode BEE_SetProjectGuideProps(BEE_ProjectRec *project, uint32_t props)
{
	if (ErrCode err = CheckProject(project, "BEE_SetProjectGuideProps"))
		return err;
	gProject.guideProps = props;
	return VT_ErrNone;
}

ErrCode BEE_GetProjectGuideProps(BEE_ProjectRec *project, uint32_t *props)
{
	if (props)
		*props = 0;
	if (ErrCode err = CheckProject(project, "BEE_GetProjectGuideProps"))
		return err;
	if (!props)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_GetProjectGuideProps");
	*props = gProject.guideProps;
	return VT_ErrNone;
}

ErrCode BEE_GetProjectSettings(BEE_ProjectRec *project, BEE_ProjectSettings *settings)
{
	if (settings)
		*settings = BEE_ProjectSettings{};
	if (ErrCode err = CheckProject(project, "BEE_GetProjectSettings"))
		return err;
	if (!settings)
		return BEEp_BadParam(BEEp_SiteProject, "BEE_GetProjectSettings");
	*settings = {gProject.settingsFirst, gProject.settingsSecond, gProject.settingsFlag};
	return VT_ErrNone;
}

ErrCode BEE_SetCallbackFunc(BEE_CallbackFunc fn, void *refcon)
{
	gShell = fn;
	gShellRefcon = refcon;
	return VT_ErrNone;
}

ErrCode BEE_CallShell(int32_t message, intptr_t data)
{
	// With no shell installed, every message succeeds without effect.
	return gShell ? gShell(gShellRefcon, message, data) : VT_ErrNone;
}
