/*
 * BEEp.h -- what the sources of BEE share (private to the library): message indices, report
 * sites, the checks every item operation starts with, the process's project and the procedures
 * that the layer model and the import pipeline install.
 *
 * New messages go at the end of their block of the string table so that the indices of the
 * others stay.
 */
#ifndef BEEP_H
#define BEEP_H

#include <cstring>

#include "BEE.h"
#include "LIST.h"
#include "U.h"

/* Indices into BEEp_G_STRtab. */
enum {
	BEEp_StrTypeFolder = 0,      /* "Folder": display names of kinds 1..7 follow in order */
	BEEp_StrTypeDefunct2,
	BEEp_StrTypeDefunct3,
	BEEp_StrTypeComp,
	BEEp_StrTypeRender,
	BEEp_StrTypeSolid,
	BEEp_StrTypeFootage,
	BEEp_StrCtxItemType,         /* "item type." -- error-context words */
	BEEp_StrCtxFolder,
	BEEp_StrCtxFootage,
	BEEp_StrCtxComp,
	BEEp_StrCtxRender,
	BEEp_StrCtxSolid,
	BEEp_StrCtxLayer,
	BEEp_StrCtxType,             /* "type" */
	BEEp_StrDamagedItem,         /* "damaged item." */
	BEEp_StrStrange,             /* "strange situation [%s/%ld]." */
	BEEp_StrRootName,            /* "Root" */
	BEEp_StrUndoProjectSettings, /* "Project Settings" */
	BEEp_StrUndoTimeChange,      /* "Time Change" */
	BEEp_StrAllocItem,           /* allocation names */
	BEEp_StrAllocComment,
	BEEp_StrAllocList,
	BEEp_StrAllocScan,
	BEEp_StrDamagedScan,         /* "damaged scan state." */
	BEEp_StrCmdFirst,            /* the commands' and the clipboard's block (BEEp_Cmd.h) */
	BEEp_StrCmdEnd = BEEp_StrCmdFirst + 106
	/* then the blocks of the layers (BEEp_Layer.h), the layer commands (BEEp_LayerCmd.h), the
	 * geometry (BEEp_Geometry.h), the project file (BEEp_ProjectFile.h), the frame cache
	 * (BEEp_Cache.h) and the renderer (BEEp_Render.h), each starting where the one before ends;
	 * BEEp_StrCount is the renderer block's end */
};

const char *BEEp_Str(int32_t index);

/* Site numbers of BEE's locations, (26 << 16) | site; a damaged item is reported at the site of
 * the operation it was handed to. */
enum {
	BEEp_SiteFreshItemTimeStamp = 1,
	BEEp_SiteForEachItem,
	BEEp_SiteGetNextItem,
	BEEp_SiteFindItem,
	BEEp_SiteLookupItemID,
	BEEp_SiteFolderContains,
	BEEp_SiteGetTypeName,
	BEEp_SiteGetItemInfo,
	BEEp_SiteGetItemName,
	BEEp_SiteGetItemPath,
	BEEp_SiteGetItemComment,
	BEEp_SiteGetItemCommentLength,
	BEEp_SiteGetItemModDate,
	BEEp_SiteGetItemDimensions,
	BEEp_SiteGetItemDuration,
	BEEp_SiteGetItemCurrentTime,
	BEEp_SiteGetItemHSF,
	BEEp_SiteGetCompSettings,
	BEEp_SiteGetCompDimensionsDSF,
	BEEp_SiteAdjustForDSF,
	BEEp_SiteMakeUniqueName,
	BEEp_SiteProject,
	BEEp_SiteTouchItem,
	BEEp_SiteIsItemNewerThan,
	BEEp_SiteScan,
	BEEp_SiteSort,
	BEEp_SiteNewItem,
	BEEp_SiteDisposeItem,
	BEEp_SiteInsertItem,
	BEEp_SiteRemoveItem,
	BEEp_SiteSetItemName,
	BEEp_SiteSetItemComment,
	BEEp_SiteSetCompFrameRate,
	BEEp_SiteStrings,
	BEEp_SiteCount
};

inline LocCode BEEp_Loc(int32_t site)
{
	return VT_LOC(VT_PkgBEE, site);
}

/* ---- reports (each once, where detected) ------------------------------------------------------ */

/* "damaged item." with severity 16 at site; answers 2. */
ErrCode BEEp_ReportDamaged(int32_t site);
/* "strange situation [<context>/<kind>]." with severity 8 at site; answers 1. contextIndex is one
 * of the BEEp_StrCtx... words. */
ErrCode BEEp_ReportStrange(int32_t site, int32_t contextIndex, int32_t kind);
/* "<operation> -- a bad parameter was passed." with severity 8 at site; answers 3. */
ErrCode BEEp_BadParam(int32_t site, const char *operation);

/* ---- item checks ------------------------------------------------------------------------------ */

/* Whether item is a live handle to a record that begins with the magic (nothing reported). */
bool BEEp_IsItem(BEE_ItemH item);
/* BEEp_IsItem, else reports the damage at site and answers 2. */
ErrCode BEEp_CheckItem(BEE_ItemH item, int32_t site);

inline BEE_Item &BEEp_Rec(BEE_ItemH item)
{
	return **item;
}

/* The children list of a checked folder. */
inline LIST_Handle BEEp_Children(BEE_ItemH folder)
{
	return (**folder).u.folder.children;
}
/* Count and i-th element of a list of handles (4- or 8-byte items, the platform's pointers). The
 * list must be valid. */
int32_t BEEp_Count(LIST_Handle list);
template <typename H>
inline H BEEp_At(LIST_Handle list, int32_t index)
{
	H h = nullptr;
	std::memcpy(&h, reinterpret_cast<char *>(*list) + sizeof(LIST_Header) + (size_t)index * sizeof(H),
	            sizeof(H));
	return h;
}
/* A new empty list of handles. */
ErrCode BEEp_NewHandleList(LIST_Handle *list);

/* ---- the project ------------------------------------------------------------------------------ */

/* The process's project record (its root is null while no project is open). */
BEE_ProjectRec &BEEp_Project(void);
/* The root folder, or null. */
inline BEE_ItemH BEEp_Root(void)
{
	return BEEp_Project().root;
}
/* Whether the stamps are frozen. */
bool BEEp_StampsFrozen(void);

/* ---- installed procedures ----------------------------------------------------------------------- */

const BEEp_FootageProcs &BEEp_Footage(void);
const BEEp_LayerProcs &BEEp_Layers(void);
/* The layer model's own procedures (the table in force until others are installed). */
BEEp_LayerProcs BEEp_LayerModelProcs(void);

/* ---- per-kind answers shared by the queries and sorting ------------------------------------------ */

/* The duration (folders and solids: 0/600); kinds without one: the inconsistency report at site. */
ErrCode BEEp_ItemDuration(BEE_ItemH item, int32_t site, T_Time *duration);
/* The footage description (zero when the item has no footage or no procedures). */
void BEEp_DescribeFootage(BEE_ItemH item, BEE_FootageDesc *desc);
/* The footage's file path ("" when none). */
void BEEp_FootagePath(BEE_ItemH item, char *path, int32_t maxLength);

/* ---- scans -------------------------------------------------------------------------------------- */

/* Thrown inside a scan; turned back into its code at the public operation. */
struct BEEp_ScanError {
	ErrCode code;
};

#endif
