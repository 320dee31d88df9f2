/*
 * PR.h -- the 3D renderer plug-in host.
 *
 * A renderer turns a composition's three-dimensional layers into pixels and answers the matrices
 * the project model asks of it. The host keeps a table of registered renderers, each known by its
 * match name (the key written into project files) and reached through a small table of entry
 * points. A composition holds an instance of its chosen renderer: the renderer's private data
 * with the host's record around it. Instances are written to and read from project files as
 *
 *   LIST 'PRin' {
 *     'prin' 104 bytes, big-endian, zero-filled first:
 *        0  u32      layout of this record, PR_INSTANCE_LAYOUT (1)
 *        4  char[32] the renderer's match name, NUL-terminated
 *       36  char[32] the renderer's display name when written, NUL-terminated
 *       68  u32      the renderer's version, (major << 16) | minor
 *       72  u32      the instance's flags (kept for the renderer)
 *       76  u32      bytes of 'prda' (0: no 'prda' follows)
 *       80  24 bytes zero
 *     'prda' the renderer's flattened data, as its flatten entry made it (its byte order is the
 *            renderer's)
 *   }
 *
 * The default renderer ("Standard 3D") is always registered. It keeps no data and answers the
 * transform query through the procedure the project model installs (PR_SetDefaultQueryProc), so
 * that matrices can be asked of a composition before any plug-in is loaded.
 *
 * Results. Every operation answers an ErrCode and reports a failure once, where it is detected,
 * at (71 << 16) | site:
 *   2                      "damaged rendering plug-in instance." (severity 16): a handle that
 *                          is not a live instance or query of the host
 *   3                      a null output or another bad argument ("<operation> -- a bad parameter
 *                          was passed.")
 *   PR_ErrUnknownRenderer  "rendering plug-in \"<name>\" is not registered."
 *   PR_ErrRegistered       "rendering plug-in \"<name>\" is already registered."
 *   PR_ErrInUse            "rendering plug-in \"<name>\" is still in use."
 *   PR_ErrFileInfo         "invalid rendering plug-in instance in file (<what>)." with <what>
 *                          "instance header" or "instance data"
 * The renderers' own failures and those of the chunk file package are answered as they come.
 * Outputs are neutral (null, zeros, "") on failure.
 */
#ifndef PR_H
#define PR_H

#include "SLU.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define PR_MAJOR_VERSION 4
#define PR_MINOR_VERSION 8

VT_EXPORT int32_t PR_PkgObjectVersion(void);
/* Checks, on the first call, the packages PR depends on; then compares PR's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode PR_CheckVersions(LocCode loc, int32_t expectedMajor);

/* PR's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table PRp_G_STRs;
VT_EXPORT extern const char *const PRp_G_STRtab[];

enum {
	PR_ErrUnknownRenderer = VT_PKG_ERR(VT_PkgPR, 1), /* 0x4701 */
	PR_ErrRegistered = VT_PKG_ERR(VT_PkgPR, 2),      /* 0x4702 */
	PR_ErrInUse = VT_PKG_ERR(VT_PkgPR, 3),           /* 0x4703 */
	PR_ErrFileInfo = VT_PKG_ERR(VT_PkgPR, 4)         /* 0x4704 */
};

#define PR_NAME_SIZE 32
#define PR_INSTANCE_LAYOUT 1u
#define PR_INSTANCE_RECORD_SIZE 104
#define PR_ID_INSTANCE_LIST SLU_FOURCC('P', 'R', 'i', 'n')
#define PR_ID_INSTANCE SLU_FOURCC('p', 'r', 'i', 'n')
#define PR_ID_INSTANCE_DATA SLU_FOURCC('p', 'r', 'd', 'a')
/* The match name of the default renderer. */
#define PR_DEFAULT_RENDERER "Standard 3D"

/* What the host knows of a renderer. */
typedef struct PR_RendererInfo {
	char matchName[PR_NAME_SIZE];   /* unique among the registered renderers; never "" */
	char displayName[PR_NAME_SIZE]; /* shown to the user ("" shows the match name) */
	uint32_t version;               /* (major << 16) | minor */
} PR_RendererInfo;

/* A renderer's entry points. refcon is the one given at registration. A null entry means: no
 * data (new, flatten, unflatten), nothing to release (dispose), no answer (query). */
typedef struct PR_RendererProcs {
	/* A new instance's data; *data may stay null (no data). */
	ErrCode (*newInstance)(void *refcon, Handle *data);
	/* Releases data (called only for non-null data). */
	ErrCode (*disposeInstance)(void *refcon, Handle data);
	/* The bytes that stand for data in a file: a new handle, then the host's (null: no bytes). */
	ErrCode (*flattenInstance)(void *refcon, Handle data, Handle *flat);
	/* Data from bytes that flatten made (size may be 0, bytes then null). */
	ErrCode (*unflattenInstance)(void *refcon, const void *bytes, uint32_t size, Handle *data);
	/* Answers a query: queryRefcon is the project model's record (for a matrix, its transform
	 * query, read and written only through its accessors). Leaving the record unanswered is not
	 * an error. */
	ErrCode (*query)(void *refcon, Handle data, void *queryRefcon);
} PR_RendererProcs;

/* ---- the renderer table -------------------------------------------------------------------------- */

/* Adds a renderer (info and procs are copied). An empty match name, one without a terminator
 * within PR_NAME_SIZE bytes, or null arguments: 3; a match name already registered:
 * PR_ErrRegistered. */
VT_EXPORT ErrCode PR_RegisterRenderer(const PR_RendererInfo *info, const PR_RendererProcs *procs,
                                      void *refcon);
/* Removes a registered renderer. The default renderer cannot be removed (3); a renderer with live
 * instances: PR_ErrInUse; an unknown name: PR_ErrUnknownRenderer. */
VT_EXPORT ErrCode PR_UnregisterRenderer(const char *matchName);
/* The number of registered renderers (the default one included, always index 0). */
VT_EXPORT ErrCode PR_CountRenderers(int32_t *count);
/* The renderer at index (0 .. count - 1; else 3). */
VT_EXPORT ErrCode PR_GetIndRenderer(int32_t index, PR_RendererInfo *info);
/* Whether a renderer is registered under matchName (*found 0 or 1; info may be null). */
VT_EXPORT ErrCode PR_FindRenderer(const char *matchName, int32_t *found, PR_RendererInfo *info);

/* The default renderer's answer to a query, installed by the project model (null removes it; the
 * default renderer then leaves every query unanswered). */
typedef ErrCode (*PR_DefaultQueryProc)(void *queryRefcon);
VT_EXPORT ErrCode PR_SetDefaultQueryProc(PR_DefaultQueryProc proc);

/* ---- instances --------------------------------------------------------------------------------- */

typedef struct PR_Instance **PR_InstanceH;

/* A new instance of the renderer matchName (null: the default renderer), with the data its new
 * entry makes. */
VT_EXPORT ErrCode PR_NewInstance(const char *matchName, PR_InstanceH *instance);
/* Releases the instance and its data (null: nothing). */
VT_EXPORT ErrCode PR_DisposeInstance(PR_InstanceH instance);
/* An independent copy (the data copied through the renderer's flatten and unflatten entries). */
VT_EXPORT ErrCode PR_DuplicateInstance(PR_InstanceH instance, PR_InstanceH *copy);
/* The renderer of the instance. */
VT_EXPORT ErrCode PR_GetInstanceRenderer(PR_InstanceH instance, PR_RendererInfo *info);
/* The renderer's data of the instance (still the instance's; null when none). */
VT_EXPORT ErrCode PR_GetInstanceData(PR_InstanceH instance, Handle *data);
/* The instance's flags, kept for the renderer and written with it. */
VT_EXPORT ErrCode PR_GetInstanceFlags(PR_InstanceH instance, uint32_t *flags);
VT_EXPORT ErrCode PR_SetInstanceFlags(PR_InstanceH instance, uint32_t flags);

/* Writes LIST 'PRin' for the instance at the file position. */
VT_EXPORT ErrCode PR_WriteInstance(SLU_File *file, PR_InstanceH instance);
/* Reads LIST 'PRin' among the siblings at the file position within parent (may be null; a
 * missing list answers 8449) into a new instance and ascends past it. When the renderer named in
 * the file is not registered, the instance is a new one of the default renderer, its stored data
 * is dropped, and missing (may be null) receives the names and version read from the file (so
 * that the caller can tell the user); otherwise missing is zeroed. A record shorter than 80 bytes,
 * of another layout, or with a name lacking its terminator, or data whose size differs from the
 * record's: PR_ErrFileInfo. */
VT_EXPORT ErrCode PR_ReadInstance(SLU_File *file, const SLU_Cursor *parent, PR_InstanceH *instance,
                                  PR_RendererInfo *missing);

/* ---- queries ------------------------------------------------------------------------------------
 * A query asks an instance's renderer one question. The project model makes it, hands it its own
 * record as the refcon, runs it and releases it. */

typedef struct PR_QueryRec **PR_QueryH;

VT_EXPORT ErrCode PR_NewQuery(PR_InstanceH instance, PR_QueryH *query);
/* The record handed to the renderer by PR_Query (the caller's; it must outlive the run). */
VT_EXPORT ErrCode PR_StuffQueryRefcon(PR_QueryH query, void *refcon);
/* Runs the renderer's query entry with the instance's data and the refcon (a renderer without a
 * query entry leaves it unanswered: 0). The instance must still live. */
VT_EXPORT ErrCode PR_Query(PR_QueryH query);
/* null: nothing. */
VT_EXPORT ErrCode PR_DisposeQuery(PR_QueryH query);

VT_EXTERN_C_END

#endif
