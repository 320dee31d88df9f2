/*
 * PR_Query.cpp -- queries: one question put to an instance's renderer with the project model's
 * record as its refcon.
 */
#include "PR/indep/PRp.h"

#include "EMUL.h"
#include "U.h"

namespace {

// A query passes only when EMUL_IsValidHandle accepts its handle, the master pointer is set, the
// block is at least a PR_QueryRec long and it holds the query magic. The dead magic that
// PR_DisposeQuery writes fails this test. Any failure is reported as damage at the query site.
ErrCode CheckQuery(PR_QueryH query)
{
	Handle h = reinterpret_cast<Handle>(query);
	// The size test comes before the magic test, so that magic is never read past the end of a
	// short block.
	if (!h || !EMUL_IsValidHandle(h) || !*h || GetHandleSize(h) < (Size)sizeof(PR_QueryRec) ||
	    (**query).magic != PRp_QUERY_MAGIC)
		return PRp_ReportDamaged(PRp_SiteQuery);
	return VT_ErrNone;
}

} // namespace

// *query is cleared before the instance is checked, so the caller sees null on every failure. The
// block is allocated cleared, so refcon stays null until PR_StuffQueryRefcon sets it.
ErrCode PR_NewQuery(PR_InstanceH instance, PR_QueryH *query)
{
	if (!query)
		return PRp_BadParam(PRp_SiteQuery, "PR_NewQuery");
	*query = nullptr;
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteQuery))
		return err;
	Handle h = U_AllocateHandleClear(PRp_Loc(PRp_SiteQuery), PRp_Str(PRp_StrAllocQuery),
	                                 sizeof(PR_QueryRec), 0);
	if (!h)
		return VT_ErrOutOfMemory;
	PR_QueryH made = reinterpret_cast<PR_QueryH>(h);
	(**made).magic = PRp_QUERY_MAGIC;
	(**made).instance = instance;
	*query = made;
	return VT_ErrNone;
}

ErrCode PR_StuffQueryRefcon(PR_QueryH query, void *refcon)
{
	if (ErrCode err = CheckQuery(query))
		return err;
	(**query).refcon = refcon;
	return VT_ErrNone;
}

ErrCode PR_Query(PR_QueryH query)
{
	if (ErrCode err = CheckQuery(query))
		return err;
	// Nothing in the query keeps its instance alive, so the stored instance is checked again
	// before its renderer is looked up.
	const PR_QueryRec rec = **query;
	if (ErrCode err = PRp_CheckInstance(rec.instance, PRp_SiteQuery))
		return err;
	const PRp_Renderer *renderer = PRp_InstanceRenderer(rec.instance, PRp_SiteQuery);
	if (!renderer)
		return PR_ErrUnknownRenderer;
	// A renderer without a query procedure answers success and does nothing.
	if (!renderer->procs.query)
		return VT_ErrNone;
	// The procedure gets the renderer's registration refcon, the instance's data handle (which may
	// be null) and the query's refcon, in that order.
	return renderer->procs.query(renderer->refcon, (**rec.instance).data, rec.refcon);
}

// A null query is accepted and does nothing.
ErrCode PR_DisposeQuery(PR_QueryH query)
{
	if (!query)
		return VT_ErrNone;
	if (ErrCode err = CheckQuery(query))
		return err;
	(**query).magic = PRp_DEAD_MAGIC;
	U_FreeHandle(reinterpret_cast<Handle>(query));
	return VT_ErrNone;
}
