/*
 * PR_Registry.cpp -- the table of registered renderers. The default renderer is always its first
 * entry; it keeps no data and answers queries through the procedure the project model installs.
 */
#include "PR/indep/PRp.h"

#include <cstring>
#include <vector>

namespace {

// Set by PR_SetDefaultQueryProc. While it is null, queries put to the default renderer succeed and
// do nothing.
PR_DefaultQueryProc gDefaultQuery = nullptr;

// Ignores the renderer refcon and the instance data, and passes on only the query refcon.
ErrCode DefaultQuery(void *, Handle, void *queryRefcon)
{
	return gDefaultQuery ? gDefaultQuery(queryRefcon) : VT_ErrNone;
}

PRp_Renderer MakeDefault()
{
	PRp_Renderer r = {};
	std::strcpy(r.info.matchName, PR_DEFAULT_RENDERER);
	std::strcpy(r.info.displayName, PR_DEFAULT_RENDERER);
	// 1 in the high 16 bits, 0 in the low.
	r.info.version = (1u << 16) | 0u;
	r.procs.query = DefaultQuery;
	return r;
}

// The function-local static is built on the first call, so the default entry sits at index 0
// before any lookup or registration. Because it is a vector, a push_back or erase can invalidate
// pointers that PRp_FindRenderer returned earlier.
std::vector<PRp_Renderer> &Table()
{
	static std::vector<PRp_Renderer> table = {MakeDefault()};
	return table;
}

} // namespace

bool PRp_NameOk(const char *name)
{
	// memchr looks for the terminator only within the first PR_NAME_SIZE bytes, so a name that
	// fills them all without one fails.
	return name && name[0] && std::memchr(name, 0, PR_NAME_SIZE);
}

// A linear search by exact strcmp. An invalid name answers null and nothing is reported.
PRp_Renderer *PRp_FindRenderer(const char *matchName)
{
	if (!PRp_NameOk(matchName))
		return nullptr;
	for (PRp_Renderer &r : Table())
		if (std::strcmp(r.info.matchName, matchName) == 0)
			return &r;
	return nullptr;
}

// The display name may be empty but must be terminated. A duplicate match name is refused with
// PR_ErrRegistered. New entries are appended with no live instances, so the default stays first.
ErrCode PR_RegisterRenderer(const PR_RendererInfo *info, const PR_RendererProcs *procs, void *refcon)
{
	if (!info || !procs || !PRp_NameOk(info->matchName) ||
	    !std::memchr(info->displayName, 0, PR_NAME_SIZE))
		return PRp_BadParam(PRp_SiteRegister, "PR_RegisterRenderer");
	if (PRp_FindRenderer(info->matchName))
		return PRp_ReportNamed(PRp_SiteRegister, PR_ErrRegistered, PRp_StrRegistered, info->matchName);
	PRp_Renderer r = {*info, *procs, refcon, 0};
	Table().push_back(r);
	return VT_ErrNone;
}

ErrCode PR_UnregisterRenderer(const char *matchName)
{
	// The default renderer can never be unregistered; asking to do so is reported as a bad
	// parameter.
	if (!PRp_NameOk(matchName) || std::strcmp(matchName, PR_DEFAULT_RENDERER) == 0)
		return PRp_BadParam(PRp_SiteUnregister, "PR_UnregisterRenderer");
	PRp_Renderer *r = PRp_FindRenderer(matchName);
	if (!r)
		return PRp_ReportNamed(PRp_SiteUnregister, PR_ErrUnknownRenderer, PRp_StrUnknown, matchName);
	if (r->liveInstances > 0)
		return PRp_ReportNamed(PRp_SiteUnregister, PR_ErrInUse, PRp_StrInUse, matchName);
	std::vector<PRp_Renderer> &table = Table();
	// The index comes from the pointer's offset into the table. Erasing shifts the later entries
	// down, so indices from PR_GetIndRenderer change.
	table.erase(table.begin() + (r - table.data()));
	return VT_ErrNone;
}

ErrCode PR_CountRenderers(int32_t *count)
{
	if (!count)
		return PRp_BadParam(PRp_SiteTable, "PR_CountRenderers");
	*count = (int32_t)Table().size();
	return VT_ErrNone;
}

ErrCode PR_GetIndRenderer(int32_t index, PR_RendererInfo *info)
{
	if (!info)
		return PRp_BadParam(PRp_SiteTable, "PR_GetIndRenderer");
	*info = {};
	if (index < 0 || index >= (int32_t)Table().size())
		return PRp_BadParam(PRp_SiteTable, "PR_GetIndRenderer");
	*info = Table()[(size_t)index].info;
	return VT_ErrNone;
}

// info is optional. A null matchName is a bad parameter, but an empty or unterminated name just
// sets found to 0.
ErrCode PR_FindRenderer(const char *matchName, int32_t *found, PR_RendererInfo *info)
{
	if (!found || !matchName)
		return PRp_BadParam(PRp_SiteTable, "PR_FindRenderer");
	if (info)
		*info = {};
	const PRp_Renderer *r = PRp_FindRenderer(matchName);
	*found = r != nullptr;
	if (r && info)
		*info = r->info;
	return VT_ErrNone;
}

ErrCode PR_SetDefaultQueryProc(PR_DefaultQueryProc proc)
{
	gDefaultQuery = proc;
	return VT_ErrNone;
}
