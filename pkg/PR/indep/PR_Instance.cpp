/*
 * PR_Instance.cpp -- renderer instances: the renderer's data inside the host's record, made,
 * copied and released through the renderer's entry points.
 */
#include "PR/indep/PRp.h"

#include <cstring>

#include "EMUL.h"
#include "U.h"

namespace {

// The handle is dereferenced twice with no checks of its own; callers run PRp_CheckInstance first.
PR_Instance &Rec(PR_InstanceH instance)
{
	return **instance;
}

/* Releases data through its renderer (nothing for null data). */
ErrCode ReleaseData(const PRp_Renderer &renderer, Handle data)
{
	// With a dispose entry point the renderer frees the data itself; otherwise the handle is freed
	// here.
	if (!data)
		return VT_ErrNone;
	if (renderer.procs.disposeInstance)
		return renderer.procs.disposeInstance(renderer.refcon, data);
	U_FreeHandle(data);
	return VT_ErrNone;
}

} // namespace

ErrCode PRp_CheckInstance(PR_InstanceH instance, int32_t site)
{
	Handle h = reinterpret_cast<Handle>(instance);
	// Each test guards the next: a null or invalid handle, a null master pointer and a short block
	// are all refused before the magic field is read.
	if (!h || !EMUL_IsValidHandle(h) || !*h || GetHandleSize(h) < (Size)sizeof(PR_Instance) ||
	    Rec(instance).magic != PRp_INSTANCE_MAGIC)
		return PRp_ReportDamaged(site);
	return VT_ErrNone;
}

PRp_Renderer *PRp_InstanceRenderer(PR_InstanceH instance, int32_t site)
{
	char name[PR_NAME_SIZE];
	std::memcpy(name, Rec(instance).matchName, PR_NAME_SIZE);
	PRp_Renderer *r = PRp_FindRenderer(name);
	// A failed lookup is reported here, so callers only need to return PR_ErrUnknownRenderer.
	if (!r)
		PRp_ReportNamed(site, PR_ErrUnknownRenderer, PRp_StrUnknown, name);
	return r;
}

ErrCode PRp_MakeInstance(PRp_Renderer &renderer, Handle data, uint32_t flags, PR_InstanceH *instance)
{
	Handle h = U_AllocateHandleClear(PRp_Loc(PRp_SiteNewInstance), PRp_Str(PRp_StrAllocInstance),
	                                 sizeof(PR_Instance), 0);
	// The data is released even on this failure, so the function owns data on every path.
	if (!h) {
		ReleaseData(renderer, data);
		return VT_ErrOutOfMemory;
	}
	*instance = reinterpret_cast<PR_InstanceH>(h);
	PR_Instance &rec = Rec(*instance);
	rec.magic = PRp_INSTANCE_MAGIC;
	std::memcpy(rec.matchName, renderer.info.matchName, PR_NAME_SIZE);
	rec.flags = flags;
	rec.data = data;
	// Each instance made adds one to the renderer's live count; PR_DisposeInstance takes it away
	// again.
	++renderer.liveInstances;
	return VT_ErrNone;
}

ErrCode PR_NewInstance(const char *matchName, PR_InstanceH *instance)
{
	if (!instance)
		return PRp_BadParam(PRp_SiteNewInstance, "PR_NewInstance");
	*instance = nullptr;
	// A null match name selects PR_DEFAULT_RENDERER; a new instance always starts with flags 0.
	const char *name = matchName ? matchName : PR_DEFAULT_RENDERER;
	if (!PRp_NameOk(name))
		return PRp_BadParam(PRp_SiteNewInstance, "PR_NewInstance");
	PRp_Renderer *renderer = PRp_FindRenderer(name);
	if (!renderer)
		return PRp_ReportNamed(PRp_SiteNewInstance, PR_ErrUnknownRenderer, PRp_StrUnknown, name);
	Handle data = nullptr;
	if (renderer->procs.newInstance)
		if (ErrCode err = renderer->procs.newInstance(renderer->refcon, &data))
			return err;
	return PRp_MakeInstance(*renderer, data, 0, instance);
}

ErrCode PR_DisposeInstance(PR_InstanceH instance)
{
	if (!instance)
		return VT_ErrNone;
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteInstance))
		return err;
	PRp_Renderer *renderer = PRp_InstanceRenderer(instance, PRp_SiteInstance);
	Handle data = Rec(instance).data;
	// The record is marked dead before its handle is freed, so it no longer carries the live
	// magic.
	Rec(instance).magic = PRp_DEAD_MAGIC;
	U_FreeHandle(reinterpret_cast<Handle>(instance));
	// With its renderer unknown, the data is freed as a plain handle and no count is changed. The
	// error is still returned although the instance is already gone.
	if (!renderer) {
		U_FreeHandle(data);
		return PR_ErrUnknownRenderer;
	}
	--renderer->liveInstances;
	return ReleaseData(*renderer, data);
}

ErrCode PR_DuplicateInstance(PR_InstanceH instance, PR_InstanceH *copy)
{
	if (!copy)
		return PRp_BadParam(PRp_SiteInstance, "PR_DuplicateInstance");
	*copy = nullptr;
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteInstance))
		return err;
	PRp_Renderer *renderer = PRp_InstanceRenderer(instance, PRp_SiteInstance);
	if (!renderer)
		return PR_ErrUnknownRenderer;
	Handle flat = nullptr, data = nullptr;
	// The copy is made by flattening the data and unflattening the result, so the renderer decides
	// what is copied.
	if (Rec(instance).data && renderer->procs.flattenInstance)
		if (ErrCode err = renderer->procs.flattenInstance(renderer->refcon, Rec(instance).data, &flat))
			return err;
	// A renderer without an unflatten entry point gives the copy null data, and any flattened
	// handle is simply freed.
	if (renderer->procs.unflattenInstance) {
		const uint32_t size = flat ? (uint32_t)GetHandleSize(flat) : 0;
		if (flat)
			HLock(flat);
		// A zero-size flattened handle is passed as a null pointer.
		const ErrCode err = renderer->procs.unflattenInstance(renderer->refcon, size ? *flat : nullptr,
		                                                      size, &data);
		U_FreeHandle(flat);
		if (err)
			return err;
	} else {
		U_FreeHandle(flat);
	}
	// The copy keeps the original's flags.
	return PRp_MakeInstance(*renderer, data, Rec(instance).flags, copy);
}

ErrCode PR_GetInstanceRenderer(PR_InstanceH instance, PR_RendererInfo *info)
{
	if (!info)
		return PRp_BadParam(PRp_SiteInstance, "PR_GetInstanceRenderer");
	*info = {};
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteInstance))
		return err;
	const PRp_Renderer *renderer = PRp_InstanceRenderer(instance, PRp_SiteInstance);
	if (!renderer)
		return PR_ErrUnknownRenderer;
	*info = renderer->info;
	return VT_ErrNone;
}

ErrCode PR_GetInstanceData(PR_InstanceH instance, Handle *data)
{
	if (!data)
		return PRp_BadParam(PRp_SiteInstance, "PR_GetInstanceData");
	*data = nullptr;
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteInstance))
		return err;
	*data = Rec(instance).data;
	return VT_ErrNone;
}

ErrCode PR_GetInstanceFlags(PR_InstanceH instance, uint32_t *flags)
{
	if (!flags)
		return PRp_BadParam(PRp_SiteInstance, "PR_GetInstanceFlags");
	*flags = 0;
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteInstance))
		return err;
	*flags = Rec(instance).flags;
	return VT_ErrNone;
}

ErrCode PR_SetInstanceFlags(PR_InstanceH instance, uint32_t flags)
{
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteInstance))
		return err;
	// Flags are stored as given, with no check of their bits.
	Rec(instance).flags = flags;
	return VT_ErrNone;
}
