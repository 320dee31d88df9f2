/*
 * PRp.h -- what the sources of PR share (private to the library): message indices, report sites,
 * the renderer table and the checks of instances and queries.
 */
#ifndef PRP_H
#define PRP_H

#include "PR.h"

/* Indices into PRp_G_STRtab. */
enum {
	PRp_StrDamaged = 0,          /* "damaged rendering plug-in instance." */
	PRp_StrUnknown,              /* "rendering plug-in \"%s\" is not registered." */
	PRp_StrRegistered,
	PRp_StrInUse,
	PRp_StrFileInfo,             /* "invalid rendering plug-in instance in file (%s)." */
	PRp_StrInstanceHeader,
	PRp_StrInstanceData,
	PRp_StrAllocInstance,        /* allocation names */
	PRp_StrAllocQuery,
	PRp_StrAllocData,
	PRp_StrCount
};

/* Site numbers of PR's location codes, (71 << 16) | site. Site 1 is the version check. */
enum {
	PRp_SiteRegister = 2,
	PRp_SiteUnregister,
	PRp_SiteTable,
	PRp_SiteNewInstance,
	PRp_SiteInstance,
	PRp_SiteWrite,
	PRp_SiteRead,
	PRp_SiteQuery
};

#define PRp_INSTANCE_MAGIC 0x5052696Eu  /* 'PRin' */
#define PRp_QUERY_MAGIC 0x50527179u     /* 'PRqy' */
#define PRp_DEAD_MAGIC 0xDEADu

struct PR_Instance {
	uint32_t magic;                 /* PRp_INSTANCE_MAGIC */
	char matchName[PR_NAME_SIZE];   /* the renderer's */
	uint32_t flags;
	Handle data;                    /* the renderer's, or null */
};

struct PR_QueryRec {
	uint32_t magic;                 /* PRp_QUERY_MAGIC */
	PR_InstanceH instance;
	void *refcon;
};

const char *PRp_Str(int32_t index);
inline LocCode PRp_Loc(int32_t site)
{
	return VT_LOC(VT_PkgPR, site);
}
/* "<operation> -- a bad parameter was passed." (severity 8); answers 3. */
ErrCode PRp_BadParam(int32_t site, const char *operation);
/* A message with a name in it ("%s"), severity 8; answers code. */
ErrCode PRp_ReportNamed(int32_t site, ErrCode code, int32_t textIndex, const char *name);
/* "damaged rendering plug-in instance." (severity 16); answers 2. */
ErrCode PRp_ReportDamaged(int32_t site);

/* ---- the renderer table ------------------------------------------------------------------------- */

struct PRp_Renderer {
	PR_RendererInfo info;
	PR_RendererProcs procs;
	void *refcon;
	int32_t liveInstances;
};
/* The registered renderer named matchName, or null (nothing reported). */
PRp_Renderer *PRp_FindRenderer(const char *matchName);
/* The renderer of a checked instance, or null when it has gone (reported as unknown at site). */
PRp_Renderer *PRp_InstanceRenderer(PR_InstanceH instance, int32_t site);
/* Whether name is a non-empty text terminated within PR_NAME_SIZE bytes. */
bool PRp_NameOk(const char *name);

/* ---- checks ---------------------------------------------------------------------------------------- */

/* A live instance of the host, else the damage report at site (2). */
ErrCode PRp_CheckInstance(PR_InstanceH instance, int32_t site);
/* A new instance of renderer with the given data (taken over: disposed of through the renderer
 * when the instance cannot be made). */
ErrCode PRp_MakeInstance(PRp_Renderer &renderer, Handle data, uint32_t flags, PR_InstanceH *instance);

#endif
