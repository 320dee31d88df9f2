/*
 * BEE.h -- the project model: the project record, its tree of items (folders, footage,
 * compositions, solids), their IDs and change stamps, walks over the tree, unique names, sorting,
 * the dirty flag and the shell callback.
 *
 * Items. A BEE_ItemH is a relocatable handle to a BEE_Item record. The record is the engine's:
 * read it freely, but change it only through the operations of this header (and the commands of
 * the dispatcher), which keep the IDs, the stamps and the dirty flag right.
 *
 * Results. Every operation answers an ErrCode and gives its results through out-parameters, which
 * are neutral (0, null, "") on failure.
 *   - A null item handle, a dead one, or one whose record does not begin with BEE_ITEM_MAGIC:
 *     "damaged item." is reported with severity 16 at (26 << 16) | n, n naming the operation, and
 *     the answer is 2.
 *   - A kind that a query does not serve: "strange situation [<context>/<kind>]." with severity 8,
 *     answer 1.
 *   - A null output pointer or an argument out of range: "<operation> -- a bad parameter was
 *     passed." with severity 8, answer 3.
 *   - Searches that find nothing are not errors: the handle result is null.
 * Allocation failures are reported by the memory package and answered as 4.
 */
#ifndef BEE_H
#define BEE_H

#include "LIST.h"
#include "M.h"
#include "T.h"
#include "VT_Base.h"

VT_EXTERN_C_BEGIN

#define BEE_MAJOR_VERSION 193
#define BEE_MINOR_VERSION 20

VT_EXPORT int32_t BEE_PkgObjectVersion(void);
/* Checks, on the first call, the packages BEE depends on; then compares BEE's major version
 * with expectedMajor. A mismatch is reported fatally at loc and answers 7. */
VT_EXPORT ErrCode BEE_CheckVersions(LocCode loc, int32_t expectedMajor);

/* BEE's messages (installed by STRp_BirthStrTab). */
struct STR_Table;
VT_EXPORT extern struct STR_Table BEEp_G_STRs;
VT_EXPORT extern const char *const BEEp_G_STRtab[];

/* ---- items ------------------------------------------------------------------------------------ */

#define BEE_ITEM_MAGIC 0xBEE1u
#define BEE_NAME_SIZE 32          /* item names: at most 31 characters and the terminator */
#define BEE_TICKS_SCALE 600u      /* the scale of times answered "in ticks" */
#define BEE_NOT_FOUND_INDEX ((int32_t)0x80000000)

/* Item kinds. */
enum {
	BEE_ItemFolder = 1,
	BEE_ItemDefunct2 = 2,
	BEE_ItemDefunct3 = 3,
	BEE_ItemComp = 4,
	BEE_ItemRender = 5,
	BEE_ItemSolid = 6,
	BEE_ItemFootage = 7
};

/* Item flags. */
enum {
	BEE_ItemFlagStill = 0x10,     /* no duration */
	BEE_ItemFlagHasVideo = 0x20,  /* the item has video (compositions, solids; footage as described) */
	BEE_ItemFlagHasAudio = 0x40,  /* the item has audio */
	BEE_ItemFlagUseProxy = 0x100  /* the proxy footage is used instead of the main source */
};

/* Composition flags. */
enum {
	BEE_CompFlagMotionBlur = 0x8,
	BEE_CompFlagLayerSwitch10 = 0x10,  /* enables the layers' paired switch 0x10 */
	BEE_CompFlagSnapFrames = 0x20,     /* render times snap to whole frames */
	BEE_CompFlagSnapHalfFrames = 0x40, /* render times snap to half frames */
	BEE_CompFlagOwnDSF = 0x80          /* the composition's own downsample factor always applies */
};

/* A downsample factor: horizontal factor in the low 16 bits, vertical in the high 16 bits. */
typedef int32_t BEE_DSF;
#define BEE_MAKE_DSF(h, v) ((BEE_DSF)(((uint32_t)(uint16_t)(v) << 16) | (uint16_t)(h)))
#define BEE_DSF_H(dsf) ((int16_t)((uint32_t)(dsf) & 0xFFFF))
#define BEE_DSF_V(dsf) ((int16_t)((uint32_t)(dsf) >> 16))

/* Which change-stamp list of an item. */
enum { BEE_StampVideo = 0, BEE_StampAudio = 1 };

typedef struct BEE_Item **BEE_ItemH;
/* Layers are the records of the layer model; items only hold their handles. */
typedef struct BEE_Layer **BEE_LayerH;

/* The records keep the 2-byte packing of their first form where their 32-bit offsets hold (ILP32
 * builds). On 64-bit platforms, where pointers shift the offsets anyway, their fields are
 * naturally aligned, so that they can be used through references like any other. */
#if INTPTR_MAX == INT32_MAX
#define BEE_PACK_BEGIN _Pragma("pack(push, 2)")
#else
#define BEE_PACK_BEGIN _Pragma("pack(push)")
#endif
#define BEE_PACK_END _Pragma("pack(pop)")

BEE_PACK_BEGIN

/* One span of an item's time (at scale 600, end exclusive) and the stamp of its last change. */
typedef struct BEE_StampSpan {
	int32_t start;
	int32_t end;
	uint32_t stamp;
} BEE_StampSpan;

typedef struct BEE_FolderPart {
	LIST_Handle children;   /* BEE_ItemH items, in display order */
} BEE_FolderPart;

typedef struct BEE_FootagePart {
	Handle footage;         /* the import pipeline's footage object (null until it is attached) */
	T_Time currentTime;
} BEE_FootagePart;

typedef struct BEE_SolidPart {
	uint16_t width;
	uint16_t height;
	uint32_t color;
} BEE_SolidPart;

typedef struct BEE_CompPart {
	LIST_Handle layers;         /* BEE_LayerH, top layer first */
	uint32_t flags;             /* BEE_CompFlag... */
	BEE_DSF dsf;
	M_Ratio pixelAspect;
	T_Time frameDuration;       /* from the frame rate (BEE_SetCompFrameRate) */
	T_Time currentTime;
	T_Time workStart;
	T_Time workDuration;
	T_Time duration;
	T_Time furtherTime;         /* kept for the shell, not interpreted */
	uint16_t width;
	uint16_t height;
	M_Fixed frameRate;          /* 16.16 frames per second */
	M_Ratio shutterAngle;       /* fraction of a frame (1/2 = 180 degrees) */
	M_Ratio shutterPhase;       /* fraction of a frame; the value is signed */
	uint32_t changeStamp;       /* answered by BEE_FreshItemTimeStamp while stamps are frozen */
	LIST_Handle further[2];     /* handle lists converted with the layers on a scale change */
	Handle renderers[2];        /* the 3D renderer host's instances: the chosen renderer, then the
	                             * second one the composition records (null: none) */
	Handle views;               /* the stored fixed and custom camera views (null: the defaults) */
} BEE_CompPart;

typedef struct BEE_Item {
	uint16_t magic;             /* BEE_ITEM_MAGIC */
	BEE_ItemH parent;           /* null only for the root folder */
	int16_t kind;               /* BEE_Item... */
	uint32_t id;
	uint32_t flags;             /* BEE_ItemFlag... */
	char name[BEE_NAME_SIZE];
	Handle proxy;               /* proxy footage object, or null */
	LIST_Handle users;          /* BEE_LayerH of the layers using this item (a solid: its layer first) */
	uint32_t modDate;           /* seconds since 1970 */
	int8_t label;               /* colour index */
	Handle comment;             /* NUL-terminated text, or null */
	LIST_Handle stamps[2];      /* BEE_StampSpan lists, video and audio, sorted, not overlapping */
	union {
		BEE_FolderPart folder;
		BEE_FootagePart footage;
		BEE_SolidPart solid;
		BEE_CompPart comp;
	} u;
	Handle cacheDir;            /* the frame cache's sort directory of the item's frames (null: none) */
} BEE_Item;

BEE_PACK_END

#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(offsetof(BEE_Item, parent) == 2, "item record");
static_assert(offsetof(BEE_Item, name) == 16, "item record");
static_assert(offsetof(BEE_Item, stamps) == 66, "item record");
static_assert(offsetof(BEE_Item, u) == 74, "item record");
#endif

/* ---- the project ------------------------------------------------------------------------------ */

typedef struct BEE_ProjectSettings {
	uint32_t first;
	uint32_t second;
	uint8_t flag;
} BEE_ProjectSettings;

BEE_PACK_BEGIN
typedef struct BEE_ProjectRec {
	uint32_t timeStamp;         /* current time stamp (BEE_Now) */
	uint32_t nextID;
	BEE_ItemH root;             /* null while there is no project */
	uint8_t dirty;
	uint16_t sortingMode;       /* BEE_Sort... */
	uint32_t guideProps;
	uint8_t resortNeeded;
	uint32_t settingsFirst;
	uint32_t settingsSecond;
	uint8_t settingsFlag;
} BEE_ProjectRec;
BEE_PACK_END

#define BEE_DEFAULT_GUIDE_PROPS 5u

/* The process's project record (always the same address; its root is null while no project is
 * open). */
VT_EXPORT ErrCode BEE_QueryProject(BEE_ProjectRec **project);

/* The next ID (the counter is advanced after). Null out: 3. */
VT_EXPORT ErrCode BEE_FreshID(uint32_t *id);
/* Advances the time-stamp counter and gives the new value. */
VT_EXPORT ErrCode BEE_FreshTimeStamp(uint32_t *stamp);
/* The current time stamp, unchanged. */
VT_EXPORT ErrCode BEE_Now(uint32_t *stamp);
/* A stamp for a change of item: a fresh stamp, or while stamps are frozen (BEE_SetFreezeStamps)
 * the composition's own change stamp for a composition and 0 for any other kind. */
VT_EXPORT ErrCode BEE_FreshItemTimeStamp(BEE_ItemH item, uint32_t *stamp);
/* The freeze-stamps switch (off at start): used while a change must not invalidate what was
 * rendered, e.g. while a preview re-reads a composition. */
VT_EXPORT ErrCode BEE_SetFreezeStamps(int32_t frozen);
VT_EXPORT ErrCode BEE_GetFreezeStamps(int32_t *frozen);

/* The dirty flag. Setting a different value calls the dirty-notify callback (when installed) with
 * the project and the new value. A project other than the process's: 3. */
typedef void (*BEE_DirtyNotifyFunc)(BEE_ProjectRec *project, int32_t dirty);
VT_EXPORT ErrCode BEE_SetProjectDirty(BEE_ProjectRec *project, int32_t dirty);
VT_EXPORT ErrCode BEE_GetProjectDirty(BEE_ProjectRec *project, int32_t *dirty);
/* fn null removes the callback. */
VT_EXPORT ErrCode BEE_SetProjectDirtyNotifyCallbackFunc(BEE_DirtyNotifyFunc fn);

/* Guide properties and project settings: stored and answered unchanged (the settings are changed
 * by the dispatcher's undoable command). */
VT_EXPORT ErrCode BEE_SetProjectGuideProps(BEE_ProjectRec *project, uint32_t props);
VT_EXPORT ErrCode BEE_GetProjectGuideProps(BEE_ProjectRec *project, uint32_t *props);
VT_EXPORT ErrCode BEE_GetProjectSettings(BEE_ProjectRec *project, BEE_ProjectSettings *settings);

/* ---- the shell callback ----------------------------------------------------------------------- */

/* Message numbers of the shell callback (the data word of each in brackets). */
enum {
	BEE_MsgPollAbort = 0,        /* long work polls for a user abort (0) */
	BEE_MsgRenderProgress = 1,   /* progress of a render (the progress record) */
	BEE_MsgWriteProject = 3,     /* the shell writes its sections of a project file (the file) */
	BEE_MsgReadProject = 4,      /* the shell reads its sections of a project file (the file) */
	BEE_MsgProjectResorted = 5,  /* the project's folders were resorted (0) */
	BEE_MsgItemChanged = 6,      /* an item's content changed (the item handle) */
	BEE_MsgItemWritten = 12,     /* an item was written to a project file (the item handle) */
	BEE_MsgItemRead = 13,        /* an item was read from a project file (the item handle) */
	BEE_MsgLayerWritten = 29,    /* a layer was written (the layer handle) */
	BEE_MsgLayerRead = 30,       /* a layer was read (the layer handle) */
	BEE_MsgProjectProgress = 66, /* progress of saving or loading a project file (the progress
	                              * record, BEE_ProjectFile.h) */
	BEE_MsgCompFrameRendered = 71 /* a composition frame was rendered (the item handle) */
};
/* Called with the refcon, a message and its data word; a non-zero answer is answered to the
 * library's caller as an error. */
typedef ErrCode (*BEE_CallbackFunc)(void *refcon, int32_t message, intptr_t data);
/* Installs the shell's callback (fn null removes it). */
VT_EXPORT ErrCode BEE_SetCallbackFunc(BEE_CallbackFunc fn, void *refcon);
/* Sends a message to the shell: the callback's answer, 0 when none is installed. Nothing is
 * reported: the answer is the shell's decision. */
VT_EXPORT ErrCode BEE_CallShell(int32_t message, intptr_t data);

/* ---- walks ------------------------------------------------------------------------------------ */

/* Flags of BEE_ForEachItem. */
enum {
	BEE_IterNoDescend = 0x1,     /* do not enter sub-folders */
	BEE_IterBackwards = 0x2,     /* each folder's children last to first */
	BEE_IterFolders = 0x4        /* call the callback for folders too, before their contents */
};
/* A non-zero answer stops the walk and is answered by BEE_ForEachItem. The callback may not add
 * or remove items of the folder being walked. */
typedef ErrCode (*BEE_ItemFunc)(void *refcon, BEE_ItemH item, BEE_ItemH parent, int32_t index);
/* Calls fn for the items of folder (null: the root folder), depth first. A folder that is not a
 * folder: the inconsistency error (1). No project: 3. */
VT_EXPORT ErrCode BEE_ForEachItem(BEE_ItemH folder, BEE_ItemFunc fn, void *refcon, int32_t flags);
/* The depth-first successor of item: a folder's first child, else the next sibling, else the next
 * sibling of the nearest ancestor that has one; null after the last item. item null: the root. */
VT_EXPORT ErrCode BEE_GetNextItem(BEE_ItemH item, BEE_ItemH *next);
/* Locates item in the project's tree: its parent folder and its index there; not in the tree:
 * parent null and index BEE_NOT_FOUND_INDEX. Either output may be null. */
VT_EXPORT ErrCode BEE_FindItem(BEE_ItemH item, BEE_ItemH *parent, int32_t *index);
/* The item (folders included) with the ID; none: null and 0. */
VT_EXPORT ErrCode BEE_LookupItemID(uint32_t id, BEE_ItemH *item);
/* *yes = 1 when item lies (at any depth) inside folder. */
VT_EXPORT ErrCode BEE_DoesFolderContainItem(BEE_ItemH folder, BEE_ItemH item, int32_t *yes);

/* ---- queries ---------------------------------------------------------------------------------- */

/* The display name of a kind (1..7), e.g. "Composition"; a static text. Other codes: 1. */
VT_EXPORT ErrCode BEE_GetTypeName(int32_t kind, const char **name);

/* What the import pipeline tells of a footage item's source. */
typedef struct BEE_FootageDesc {
	char name[64];
	char typeText[32];
	uint16_t width;
	uint16_t height;
	T_Time duration;
	M_Fixed frameRate;
	int32_t fieldOrder;         /* 0 none, 1 upper first, 2 lower first */
	uint32_t reserved;          /* keeps fileSize 8-aligned on every platform */
	uint64_t fileSize;
} BEE_FootageDesc;

typedef struct BEE_ItemInfo {
	int16_t kind;
	char name[BEE_NAME_SIZE];
	char typeName[BEE_NAME_SIZE];
	uint16_t width;
	uint16_t height;
	T_Time duration;
	uint32_t flags;             /* item flags, BEE_ItemFlagStill added when the duration is 0 */
	int32_t numUsers;           /* layers using the item */
	/* compositions */
	M_Fixed frameRate;
	BEE_DSF dsf;
	uint16_t dsWidth;
	uint16_t dsHeight;
	uint32_t reserved0;         /* keeps the footage part 8-aligned on every platform */
	/* footage */
	BEE_FootageDesc footage;
	char reserved[64];
} BEE_ItemInfo;
#ifdef __cplusplus
static_assert(sizeof(BEE_ItemInfo) == 296, "item info record");
#endif

/* Fills info (zeroed first). */
VT_EXPORT ErrCode BEE_GetItemInfo(BEE_ItemH item, BEE_ItemInfo *info);
/* name: BEE_NAME_SIZE bytes. */
VT_EXPORT ErrCode BEE_GetItemName(BEE_ItemH item, char *name);
/* The file path of a footage item's source, cut to maxLength - 1 characters; "" for other kinds
 * and footage without a file. maxLength at least 1. */
VT_EXPORT ErrCode BEE_GetItemPath(BEE_ItemH item, int32_t maxLength, char *text);
/* The comment cut to maxLength - 1 characters (never splitting a double-byte character); "" when
 * there is none. maxLength at least 1. */
VT_EXPORT ErrCode BEE_GetItemComment(BEE_ItemH item, int32_t maxLength, char *text);
/* The comment's length in bytes without its terminator (0 when none). */
VT_EXPORT ErrCode BEE_GetItemCommentLength(BEE_ItemH item, int32_t *length);
VT_EXPORT ErrCode BEE_GetItemModDate(BEE_ItemH item, uint32_t *date);
/* Folders 0 x 0; compositions and solids their own; footage its source's. Other kinds: 1. */
VT_EXPORT ErrCode BEE_GetItemDimensions(BEE_ItemH item, int32_t *width, int32_t *height);
/* The duration (folders and solids 0/600) and the same in ticks of 1/600 s (either output may be
 * null). Other kinds: 1. */
VT_EXPORT ErrCode BEE_GetItemDuration(BEE_ItemH item, T_Time *duration, int32_t *ticks);
/* The time cursor (folders and solids 0/600), likewise. */
VT_EXPORT ErrCode BEE_GetItemCurrentTime(BEE_ItemH item, T_Time *time, int32_t *ticks);
/* The pixel aspect: folders 0/0; compositions their own; a solid that of the composition holding
 * its layer (1/1 without one); footage its source's. */
VT_EXPORT ErrCode BEE_GetItemHSF(BEE_ItemH item, M_Ratio *pixelAspect);

BEE_PACK_BEGIN
typedef struct BEE_CompSettings {
	BEE_ItemH item;
	char name[BEE_NAME_SIZE];
	T_Time duration;
	T_Time furtherTime;
	uint16_t width;
	uint16_t height;
	M_Fixed frameRate;
	M_Ratio pixelAspect;
	BEE_DSF dsf;
	uint32_t flags;
	M_Ratio shutterAngle;
	M_Ratio shutterPhase;
} BEE_CompSettings;
BEE_PACK_END

/* The settings of a composition (another kind: 1). */
VT_EXPORT ErrCode BEE_GetCompSettings(BEE_ItemH item, BEE_CompSettings *settings);

/* The part of the render options that sizes a frame. */
typedef struct BEE_DSFOptions {
	BEE_DSF dsf;                /* 0 in either half: the composition's own */
} BEE_DSFOptions;
/* A rectangle: top, left, bottom, right. */
typedef struct BEE_Rect {
	int32_t top;
	int32_t left;
	int32_t bottom;
	int32_t right;
} BEE_Rect;
/* The size a composition renders at: the factor of options (may be null) when it is non-zero in
 * both halves and the composition lacks BEE_CompFlagOwnDSF, else its own. rect (may be null)
 * receives (0, 0, height, width). */
VT_EXPORT ErrCode BEE_GetCompDimensionsDSF(BEE_ItemH item, const BEE_DSFOptions *options,
                                           int32_t *width, int32_t *height, BEE_Rect *rect);
/* Each dimension d with factor f becomes (d - 1) / f + 1, 0 staying 0. A factor below 1: 3. */
VT_EXPORT ErrCode BEE_AdjustForDSF(int32_t width, int32_t height, BEE_DSF dsf, int32_t *w, int32_t *h);

/* ---- unique names ----------------------------------------------------------------------------- */

enum {
	BEE_NameScopeNone = 0,      /* (any other value too) the first candidate is taken */
	BEE_NameScopeProject = 1,   /* all items of the project */
	BEE_NameScopeLayers = 2,    /* the layers of the composition container */
	BEE_NameScopeMasks = 3      /* the masks of maskLayer */
};
/* Rewrites name (BEE_NAME_SIZE bytes) in place so that no name of the scope equals it (exactly):
 * "<name> <n>" for n = 1, 2, ... or, asCopy, "<base>Copy" then "<base>Copy <n>" continuing any
 * number that follows a final "Copy". Bases are cut so that the number always fits in 31
 * characters. */
VT_EXPORT ErrCode BEE_MakeUniqueName(int32_t scope, BEE_ItemH container, BEE_LayerH maskLayer,
                                     int32_t asCopy, char *name);

/* ---- change stamps ----------------------------------------------------------------------------- */

/* Records a fresh item stamp over [start, start + duration] of the video or audio list of item
 * (start null: the whole item, 0 to its duration; solids and stills: all of time), sets the
 * modification date and tells the shell (BEE_MsgItemChanged; its answer is answered). which
 * other than 0 or 1: 3. */
VT_EXPORT ErrCode BEE_TouchItem(BEE_ItemH item, int32_t which, const T_Time *start,
                                const T_Time *duration);
/* *newer = 1 when a change newer than stamp was recorded over [start, start + duration] (start
 * null: the whole item) of item or of the sources it uses there. A stamp equal to BEE_Now answers
 * no at once. */
VT_EXPORT ErrCode BEE_IsItemNewerThan(BEE_ItemH item, int32_t which, const T_Time *start,
                                      const T_Time *duration, uint32_t stamp, int32_t *newer);

/* ---- scans ------------------------------------------------------------------------------------- */

/* A scan visits each (item, start, duration) once during one recursive question over sources. */
typedef struct BEE_CScanState BEE_CScanState;
#define BEE_SCAN_TAG 0xFECA1000u
#define BEE_SCAN_BUCKETS 512

VT_EXPORT ErrCode BEE_StartScan(BEE_CScanState **scan);
/* Disposes of the state; null is accepted. A damaged state: 2. */
VT_EXPORT ErrCode BEE_EndScan(BEE_CScanState *scan);
/* *yes = 1 the first time a triple is asked (and records it), 0 afterwards. In low-memory mode a
 * triple that cannot be recorded for lack of memory, even after freeing memory, answers 1 without
 * being recorded; otherwise that lack answers 4. ShouldScan asks for the whole item (0, 0). */
VT_EXPORT ErrCode BEE_ShouldScan(BEE_CScanState *scan, BEE_ItemH item, int32_t *yes);
VT_EXPORT ErrCode BEE_ShouldScanInterval(BEE_CScanState *scan, BEE_ItemH item, const T_Time *start,
                                         const T_Time *duration, int32_t *yes);
VT_EXPORT ErrCode BEE_SetScanLowMemoryMode(int32_t on);
VT_EXPORT ErrCode BEE_GetScanLowMemoryMode(int32_t *on);

/* ---- sorting ----------------------------------------------------------------------------------- */

enum {
	BEE_SortName = 0,       /* case-sensitive */
	BEE_SortNone = 1,       /* the tie-breaks alone */
	BEE_SortSize = 2,       /* 64-bit size, largest first */
	BEE_SortDuration = 3,   /* longest first */
	BEE_SortPath = 4,       /* file path, case-insensitive, items without a path last */
	BEE_SortLabel = 5,      /* ascending */
	BEE_SortModDate = 6,    /* newest first */
	BEE_SortComment = 7,    /* case-insensitive, items without a comment last */
	BEE_SortModeCount = 8
};
/* Sets the mode and marks a resort as needed (even when the mode is unchanged). Mode 8 or above:
 * 3. Ties: kind ascending, type name, name, then label descending. */
VT_EXPORT ErrCode BEE_SetProjectSortingMode(BEE_ProjectRec *project, int32_t mode);
VT_EXPORT ErrCode BEE_GetProjectSortingMode(BEE_ProjectRec *project, int32_t *mode);
/* Sorts every folder's children when a resort is needed and the root folder's list is not locked
 * (then it stays needed); tells the shell (BEE_MsgProjectResorted) after sorting. */
VT_EXPORT ErrCode BEE_LazyProjectResort(BEE_ProjectRec *project);

/* ---- building blocks of the dispatcher's commands and of tests --------------------------------
 * These change the tree without undo; the dispatcher's commands are built on them. */

/* A new project: counters kept (they never go back; 1 and 1 for the first), sorting mode 0, guide
 * properties 5, default settings, and a root folder named "Root". An open project is disposed of
 * first. */
VT_EXPORT ErrCode BEEp_NewProject(void);
/* Disposes of the root folder and the whole tree; no project: nothing happens. */
VT_EXPORT ErrCode BEEp_DisposeProject(void);
/* A new item of kind (not yet in any folder) named name (null: ""; cut to 31 characters), with a
 * fresh ID, the current date and, per kind: an empty child list (folders), an empty layer list
 * and 640 x 480, 30 fps, 1/1 pixel aspect, 10 s (compositions), 100 x 100 (solids). */
VT_EXPORT ErrCode BEEp_NewItem(int32_t kind, const char *name, BEE_ItemH *item);
/* Disposes of an item that is in no folder, with what it owns (a folder's subtree, the footage
 * object through the footage procedures). An item still in a folder: 3. */
VT_EXPORT ErrCode BEEp_DisposeItem(BEE_ItemH item);
/* Puts an item that is in no folder into folder at index (-1: last). Putting a folder into itself
 * or its own descendant: 3. */
VT_EXPORT ErrCode BEEp_InsertItem(BEE_ItemH folder, int32_t index, BEE_ItemH item);
/* Takes item out of its folder; parent and index (may be null) receive where it was. The root: 3. */
VT_EXPORT ErrCode BEEp_RemoveItem(BEE_ItemH item, BEE_ItemH *parent, int32_t *index);
/* Renames (cut to 31 characters without splitting a double-byte character). */
VT_EXPORT ErrCode BEEp_SetItemName(BEE_ItemH item, const char *name);
/* Replaces the comment (null or "": none). */
VT_EXPORT ErrCode BEEp_SetItemComment(BEE_ItemH item, const char *comment);
/* Sets the frame rate of a composition: the frame duration from T_FrameRate2Duration, its scale
 * brought into 2000..115200 (doubling value and scale while below, halving while above); on a
 * scale change the layers and the further lists are converted through the layer procedures. The
 * times of the composition are not changed here. Rate 0 or below: 3. */
VT_EXPORT ErrCode BEEp_SetCompFrameRate(BEE_ItemH comp, M_Fixed rate);
/* The frame duration T_FrameRate2Duration gives for rate, brought into the scale range above. */
VT_EXPORT ErrCode BEEp_FrameDurationForRate(M_Fixed rate, T_Time *frameDuration);

/* What the import pipeline does for footage items, installed by it (null members: the footage is
 * treated as missing: 0 x 0, no duration, no path, size 0). */
typedef struct BEEp_FootageProcs {
	ErrCode (*describe)(Handle footage, BEE_FootageDesc *desc);
	ErrCode (*getPixelAspect)(Handle footage, M_Ratio *aspect);
	/* path: maxLength bytes; "" when the footage has no file */
	ErrCode (*getPath)(Handle footage, int32_t maxLength, char *path);
	ErrCode (*dispose)(Handle footage);
} BEEp_FootageProcs;
/* Copies the table; null removes the procedures. */
VT_EXPORT ErrCode BEEp_SetFootageProcs(const BEEp_FootageProcs *procs);

/* What the layer model does for items, installed by it. */
typedef ErrCode (*BEEp_NameFunc)(void *refcon, const char *name);
typedef struct BEEp_LayerProcs {
	/* The name a layer shows in its composition (a camera's or light's own, else its source's). */
	ErrCode (*getName)(BEE_LayerH layer, char name[BEE_NAME_SIZE]);
	/* Calls fn with each mask name of layer; a non-zero answer stops and is answered. */
	ErrCode (*forEachMaskName)(BEE_LayerH layer, BEEp_NameFunc fn, void *refcon);
	/* The composition that holds layer. */
	ErrCode (*getComp)(BEE_LayerH layer, BEE_ItemH *comp);
	/* Converts a layer to a new time scale. */
	ErrCode (*convertScale)(BEE_LayerH layer, uint32_t newScale);
	/* Converts an element of a composition's further lists to a new time scale. */
	ErrCode (*convertFurther)(Handle element, uint32_t newScale);
	/* Whether the layer's sources changed after stamp within the composition span, asked through
	 * scan (BEEp_IsItemNewerInScan for each source). */
	ErrCode (*isNewerThan)(BEE_LayerH layer, int32_t which, const T_Time *start,
	                       const T_Time *duration, uint32_t stamp, BEE_CScanState *scan,
	                       int32_t *newer);
	/* Disposes of a layer of a composition being disposed of (its list is freed after). */
	ErrCode (*dispose)(BEE_LayerH layer);
} BEEp_LayerProcs;
/* Copies the table; null restores the layer model's own procedures (installed from the start). */
VT_EXPORT ErrCode BEEp_SetLayerProcs(const BEEp_LayerProcs *procs);
/* BEE_IsItemNewerThan inside a running scan (for the layer procedures). */
VT_EXPORT ErrCode BEEp_IsItemNewerInScan(BEE_ItemH item, int32_t which, const T_Time *start,
                                         const T_Time *duration, uint32_t stamp,
                                         BEE_CScanState *scan, int32_t *newer);


/* ==== commands, undo and the clipboard ===========================================================
 *
 * Every change to the project goes through BEE_DoCommand, which runs a numbered command (1..92),
 * records on the undo stack what takes it back and keeps the dirty flag. The BEE_Cmd... operations
 * below are built from numbered commands, each inside one undo group: BEE_StartGroup first,
 * BEE_EndGroup on every path; they answer the first error, or the error of ending the group.
 *
 * Undo entries of stream commands keep a duplicate of the stream as it was before the step (only
 * the first change of a stream within a collapsed run makes one); undoing exchanges the stream's
 * block with the duplicate, so the stream keeps its handle and comes back exactly, keys, tangents,
 * flags and expression included; redoing exchanges them again. Item commands keep the item's
 * fields (or its place in the tree) the same way. An item taken out of the tree (command 1, or an
 * undone new item) is owned by the entry that took it out, and disposed of with that entry.
 *
 * Reports of the dispatcher: a number outside 1..92 "command #<n>" at (26 << 16) | 2, answer 1; an
 * entry without a handler beeps and answers 5; a bad argument (a handle that is not an item of
 * the project, a null stream, an index out of range) "<command> -- a bad parameter was passed.",
 * answer 3, and the command changes nothing.
 */

#define BEE_CMD_COUNT 92
#define BEE_CMD_WORDS 10

/* Command flags. */
enum {
	BEE_CmdFlagNotUndoable = 0x1,   /* clears the undo stack and records nothing */
	BEE_CmdFlagNoUndoReport = 0x2,  /* no "can't undo last action." when nothing is recorded */
	BEE_CmdFlagCollapsible = 0x4,   /* a run of the same command merges into one undo entry */
	BEE_CmdFlagMarkClean = 0x8,     /* the project is clean after it (else dirty) */
	BEE_CmdFlagKeepDirty = 0x10     /* the dirty flag is left as it is */
};

/* Command numbers with a handler in this library (the others answer 5 until the objects they
 * change exist). Arguments: word[0] and word[1] are written back to the caller (results); the
 * inputs follow. Pointers are passed cast to intptr_t. */
enum {
	BEE_CmdIdRemoveItem = 1,        /* [2] item (not the root) */
	BEE_CmdIdNewProject = 2,        /* a new, empty project (not undoable; the project is clean) */
	BEE_CmdIdCloseProject = 3,      /* disposes of the project's tree (not undoable) */
	BEE_CmdIdCopy = 8,              /* [2] clipboard slot, [3] BEE_ScrapH (the library's from then) */
	BEE_CmdIdKeyframeChange = 10,   /* [2] stream, [3] key index, [4] [5] new time value and scale
	                               * (scale 0: [4] in the stream's scale); [0] the key's new index */
	BEE_CmdIdNewComp = 11,          /* [2] folder (0: root), [3] const char *name; [0] the item */
	BEE_CmdIdCompSettings = 15,     /* [2] const BEE_CompSettings * (its item; all but the duration) */
	BEE_CmdIdCompDuration = 16,     /* [2] comp, [3] [4] duration value and scale */
	BEE_CmdIdShutterAngle = 17,     /* [2] comp, [3] [4] angle as a fraction of a frame */
	BEE_CmdIdChangeValue = 23,      /* [2] stream, [3] [4] time value and scale (scale 0: [3] in the
	                               * stream's scale), [5] const double * (one per dimension): a
	                               * constant stream takes the value; a keyed one gets or changes
	                               * the key at the time; [0] the key's index (0 when constant) */
	BEE_CmdIdRemoveKeyframe = 24,   /* [2] stream, [3] key index */
	BEE_CmdIdInterpChange = 25,     /* [2] stream, [3] key index, [4] in, [5] out interpolation */
	BEE_CmdIdInterpDrag = 26,       /* the same, collapsible */
	BEE_CmdIdTimeChange = 28,       /* [2] comp, [3] BEE_CompTime..., [4] [5] time value and scale */
	BEE_CmdIdTimeMove = 29,         /* the same, collapsible, the dirty flag left alone */
	BEE_CmdIdNameChange = 30,       /* [2] item, [3] const char *name */
	BEE_CmdIdSolidSettings = 40,    /* [2] solid (0: a new one in folder [3], 0: root), [4] width,
	                               * [5] height, [6] colour, [7] const char *name (new solids);
	                               * [0] the solid */
	BEE_CmdIdNull = 50,             /* changes nothing, undoably */
	BEE_CmdIdEaseAdjustment = 51,   /* [2] stream, [3] key index, [4]..[7] const double * in speeds,
	                               * in influences, out speeds, out influences (each may be 0) */
	BEE_CmdIdTangentAdjustment = 52,/* [2] stream, [3] key index, [4] [5] const double * in and out
	                               * spatial tangents (each may be 0) */
	BEE_CmdIdKeyframeFlag = 55,     /* [2] stream, [3] key index, [4] mask, [5] bits, [6] 1 for the
	                               * spatial flags, 0 for the temporal ones */
	BEE_CmdIdNewFolder = 60,        /* [2] folder (0: root), [3] const char *name; [0] the item */
	BEE_CmdIdChangeFolder = 61,     /* [2] item, [3] folder, [4] index there (-1: last) */
	BEE_CmdIdMoveItem = 62,         /* [2] item, [3] its new index in its folder (-1: last) */
	BEE_CmdIdItemLabel = 77,        /* [2] item, [3] label */
	BEE_CmdIdItemComment = 79,      /* [2] item, [3] const char *comment (0 or "": none) */
	BEE_CmdIdSetExpression = 86,    /* [2] stream, [3] const char *text (0 or "": removed) */
	BEE_CmdIdSetExpressionFlags = 87, /* [2] stream, [3] mask, [4] bits */
	BEE_CmdIdProjectSettings = 89   /* [2] first, [3] second, [4] flag */
};

/* Which time of a composition a time change sets. */
enum {
	BEE_CompTimeCurrent = 0,
	BEE_CompTimeWorkStart = 1,
	BEE_CompTimeWorkDuration = 2
};

typedef struct BEE_CmdArgs {
	intptr_t word[BEE_CMD_WORDS];
} BEE_CmdArgs;

/* Runs command number with args (may be null: all words 0); word[0] and word[1] of the handler's
 * copy are written back to args. Outside undo and redo the redo stack is cleared first; a
 * not-undoable command clears the undo stack; a collapsible command following the same command
 * (and not inhibited) merges into its undo entry; any other command's entry is pushed, as a group
 * of its own when no group is open. A command that succeeds marks the project dirty (clean for
 * BEE_CmdFlagMarkClean; unchanged for BEE_CmdFlagKeepDirty). A failing command changes nothing. */
VT_EXPORT ErrCode BEE_DoCommand(int32_t number, BEE_CmdArgs *args);
/* The flags and the undo name ("" when none; a static text) of a command; 1..92 only (else the
 * "command #<n>" report, 1). Either output may be null. */
VT_EXPORT ErrCode BEE_GetCommandInfo(int32_t number, uint16_t *flags, const char **undoName);

/* Opens a group named name (copied), or, when name is null, by the undo name of commandNumber.
 * Groups nest; only the outermost names the step. Opening the outermost one drops the oldest
 * groups while the stack holds its maximum, and the next command never merges into an older
 * entry. */
VT_EXPORT ErrCode BEE_StartGroup(const char *name, int32_t commandNumber);
/* Closes the innermost group; closing the outermost marks its last entry as the group's end, and
 * the next command never merges into the group. Closing more groups than were opened leaves a
 * negative depth, which the next BEE_Undo repairs (two beeps). */
VT_EXPORT ErrCode BEE_EndGroup(void);
/* The next collapsible command starts an entry of its own. */
VT_EXPORT ErrCode BEE_InhibitCollapsingForNextCmd(void);

/* Takes back the last step (the last group): open groups are closed first (one beep). Each entry's
 * redo record goes on the redo stack; an error stops the step and is answered. Nothing to undo: 0.
 * The next command never merges into what is left. */
VT_EXPORT ErrCode BEE_Undo(void);
/* Brings back the last step taken back. */
VT_EXPORT ErrCode BEE_Redo(void);
VT_EXPORT ErrCode BEE_UndoAvailable(int32_t *available);
VT_EXPORT ErrCode BEE_RedoAvailable(int32_t *available);
/* The name of the step BEE_Undo / BEE_Redo would take: text of at most maxLength - 1 characters,
 * "" when there is none. maxLength at least 1. */
VT_EXPORT ErrCode BEE_GetUndoName(int32_t maxLength, char *text);
VT_EXPORT ErrCode BEE_GetRedoName(int32_t maxLength, char *text);
/* The number of steps on each stack (either output may be null). */
VT_EXPORT ErrCode BEE_GetUndoDepth(int32_t *undoSteps, int32_t *redoSteps);
VT_EXPORT ErrCode BEE_ClearRedoStack(void);
VT_EXPORT ErrCode BEE_ClearUndoRedo(void);

#pragma pack(push, 2)
/* Preferences of the project model (fifteen 32-bit words). */
typedef struct BEE_Prefs {
	uint16_t cacheSetting;       /* kept for the frame cache */
	uint16_t undoLevels;         /* steps kept on each of the undo and redo stacks (default 20) */
	uint8_t cacheSetting2;       /* kept for the frame cache (default 1) */
	uint8_t approximateReuse;    /* kept for the frame cache (default 1) */
	uint8_t reserved[54];
} BEE_Prefs;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(BEE_Prefs) == 60, "preferences record");
#endif
#define BEE_DEFAULT_UNDO_LEVELS 20
#define BEE_BIRTH_UNDO_LEVELS 10   /* the stacks' maximum until preferences are set */

/* The default preferences. */
VT_EXPORT ErrCode BEE_GetDefaultPrefs(BEE_Prefs *prefs);
/* Stores prefs (copied); the maximum number of steps of both stacks becomes undoLevels (steps
 * beyond it are dropped, oldest first, when the next step is recorded). */
VT_EXPORT ErrCode BEE_SetPrefs(const BEE_Prefs *prefs);
/* The preferences set (the defaults before any). */
VT_EXPORT ErrCode BEE_GetPrefs(BEE_Prefs *prefs);

/* Disposes of both stacks' entries and of every clipboard slot's scrap, and puts the dispatcher
 * back as it starts (maximum 10 steps, no preferences): the package's death calls it, and tests. */
VT_EXPORT ErrCode BEEp_ResetCommands(void);

/* ---- commands on items and the project ---------------------------------------------------------
 * Items must be in the project's tree; folders must be folders, compositions compositions. */

/* A new folder / composition (640 x 480, 30 fps, 10 s unless settings give more: with settings,
 * its item is ignored and every field applies) / solid in folder (null: the root), last.
 * *item null on failure. */
VT_EXPORT ErrCode BEE_CmdNewFolder(BEE_ItemH folder, const char *name, BEE_ItemH *item);
VT_EXPORT ErrCode BEE_CmdNewComp(BEE_ItemH folder, const BEE_CompSettings *settings, BEE_ItemH *item);
VT_EXPORT ErrCode BEE_CmdNewSolid(BEE_ItemH folder, const char *name, int32_t width, int32_t height,
                                  uint32_t color, BEE_ItemH *item);
/* Width and height 1..30000. */
VT_EXPORT ErrCode BEE_CmdSetSolidSettings(BEE_ItemH solid, int32_t width, int32_t height, uint32_t color);
/* Takes the item (with a folder's contents) out of the project; undo puts it back where it was. */
VT_EXPORT ErrCode BEE_CmdRemoveItem(BEE_ItemH item);
/* Moves the item to index of its folder (-1: last). */
VT_EXPORT ErrCode BEE_CmdMoveItem(BEE_ItemH item, int32_t index);
/* Moves the item into folder at index (-1: last); not into itself or its own contents. */
VT_EXPORT ErrCode BEE_CmdChangeFolder(BEE_ItemH item, BEE_ItemH folder, int32_t index);
VT_EXPORT ErrCode BEE_CmdSetItemName(BEE_ItemH item, const char *name);
VT_EXPORT ErrCode BEE_CmdSetItemLabel(BEE_ItemH item, int32_t label);
/* comment null or "": none. */
VT_EXPORT ErrCode BEE_CmdSetItemComment(BEE_ItemH item, const char *comment);
/* Applies every field of settings to settings->item (width and height 1..30000, a frame rate
 * above 0, pixel aspect, shutter angle and phase with non-zero scales, both downsample factors at
 * least 1, a duration above 0); then keeps the current time below the duration by one frame and
 * sets the work area start, its duration and the current time through time changes. One step
 * named "Composition Settings". */
VT_EXPORT ErrCode BEE_CmdSetCompSettings(const BEE_CompSettings *settings);
VT_EXPORT ErrCode BEE_CmdSetCompDuration(BEE_ItemH comp, const T_Time *duration);
VT_EXPORT ErrCode BEE_CmdSetCompShutterAngle(BEE_ItemH comp, const M_Ratio *angle);
/* which: BEE_CompTime...; the current time moves without making the project dirty. */
VT_EXPORT ErrCode BEE_CmdSetCompTime(BEE_ItemH comp, int32_t which, const T_Time *time);
VT_EXPORT ErrCode BEE_CmdSetProjectSettings(BEE_ProjectRec *project, const BEE_ProjectSettings *settings);

/* ---- commands on streams --------------------------------------------------------------------------
 * Streams belong to the caller's objects (layers, effects, masks); the commands change them in
 * place and keep their handles. Errors of the stream package are answered as they come. */

struct TDB_Stream;
/* time null: a constant stream's value; else the key at time (inserted when there is none, with
 * the interpolations TDB_ChooseInterps gives). values: one double per dimension; for a custom
 * stream whose value is a whole number of doubles (an orientation), that many doubles, stored as
 * the key's bytes (other custom streams: 0x1D15). (Each call is a step of its own; a run of
 * command BEE_CmdIdChangeValue given to BEE_DoCommand collapses.) */
VT_EXPORT ErrCode BEE_CmdSetStreamValue(struct TDB_Stream **stream, const T_Time *time,
                                        const double *values);
/* Moves key index to time; *newIndex (may be null) receives its index there. */
VT_EXPORT ErrCode BEE_CmdSetKeyTime(struct TDB_Stream **stream, int32_t index, const T_Time *time,
                                    int32_t *newIndex);
VT_EXPORT ErrCode BEE_CmdRemoveKey(struct TDB_Stream **stream, int32_t index);
VT_EXPORT ErrCode BEE_CmdSetKeyInterp(struct TDB_Stream **stream, int32_t index, int32_t inInterp,
                                      int32_t outInterp);
/* spatial 0: the temporal flags; else the spatial flags. Bits under mask replaced. */
VT_EXPORT ErrCode BEE_CmdSetKeyFlags(struct TDB_Stream **stream, int32_t index, int32_t spatial,
                                     uint32_t mask, uint32_t bits);
/* Speeds and influences (TDB_SetKeyVelocityF, TDB_SetKeyInfluence); each array may be null. */
VT_EXPORT ErrCode BEE_CmdSetKeyEase(struct TDB_Stream **stream, int32_t index, const double *inSpeeds,
                                    const double *inInfluences, const double *outSpeeds,
                                    const double *outInfluences);
/* Spatial tangents (TDB_SetKeySpaceTangentsF); either may be null. */
VT_EXPORT ErrCode BEE_CmdSetKeySpaceTangents(struct TDB_Stream **stream, int32_t index,
                                             const double *inTangent, const double *outTangent);
/* text null or "": the expression is removed. */
VT_EXPORT ErrCode BEE_CmdSetStreamExpression(struct TDB_Stream **stream, const char *text);
VT_EXPORT ErrCode BEE_CmdSetStreamExprFlags(struct TDB_Stream **stream, uint32_t mask, uint32_t bits);


/* ---- the clipboard --------------------------------------------------------------------------------
 * A scrap is what a copy puts on the clipboard: copied layers (the layer model's) or copied
 * streams with their keys. The library keeps one scrap per clipboard slot; BEE_CmdSetScrap
 * replaces a slot's scrap undoably. The public form of a keyframes scrap is the keyframe text:
 *
 *   Norvel Vantor 5.0 Keyframe Data                      (lines end with CR LF)
 *
 *   <tab>Units Per Second<tab>30                           (also read: "... 4.0 Keyframe Data")
 *   <tab>Source Width<tab>640       <tab>Source Height<tab>480
 *   <tab>Source Pixel Aspect Ratio<tab>1       <tab>Comp Pixel Aspect Ratio<tab>1
 *
 *   <stream name>     or, for effect parameters: <name><tab><effect><tab>Effect Parameter #<n><tab>
 *   <tab>Frame<tab><label unit><tab>...                  (one column per dimension)
 *   <tab><frame><tab><value><tab>...                     (constant streams: no frame)
 *
 *   End of Keyframe Data
 *
 * Frames are composition frames (key time through the layer's stretch and start, over the frame
 * duration). Reading refuses text that breaks these rules with "invalid clipboard format --
 * <what> (line <l>, near column <c>)." (severity 8, answer BEE_ErrClipboardFormat); text that is
 * not keyframe text at all reports "unable to parse clipboard.". */

#define BEE_SCRAP_SLOTS 4
#define BEE_FLAVOR_TEXT SLU_FOURCC('T', 'E', 'X', 'T')
/* The flavour of vector paths offered for a scrap holding mask shapes alone (made by the shape
 * module). */
#define BEE_FLAVOR_PATH SLU_FOURCC('P', 'A', 'T', 'H')
#define BEE_MAX_FLAVORS 2

enum {
	BEE_ErrClipboardFormat = VT_PKG_ERR(VT_PkgBEE, 0x40)  /* keyframe text that cannot be read */
};

/* Scrap kinds. */
enum { BEE_ScrapEmpty = 0, BEE_ScrapLayers = 1, BEE_ScrapKeyframes = 2 };

/* Stream types of the layer model that the keyframe text treats apart. */
#define BEE_STREAM_TYPE_FIRST_WRITTEN 2    /* types below are never written */
#define BEE_STREAM_TYPE_POINT_OF_INTEREST 2 /* shown as "Point of Interest" on lights and cameras */
#define BEE_STREAM_TYPE_FIRST_MASK 128     /* mask streams: 128..639; every fourth from 128 is a */
#define BEE_STREAM_TYPE_FIRST_EFFECT 640   /* mask shape (not written); effect parameters from 640 */

/* Flags of a scrap stream. */
enum {
	BEE_ScrapStreamOnLightOrCamera = 1, /* the stream belongs to a light or a camera */
	BEE_ScrapStreamFromText = 2         /* read from keyframe text: its type is unknown (0) and
	                                     * pasting matches it by its names */
};

#pragma pack(push, 2)
/* Twelve words describing the copied material. */
typedef struct BEE_ScrapHeader {
	T_Time frameDuration;        /* one frame of the composition copied from (1 / frame rate) */
	int32_t sourceWidth;
	int32_t sourceHeight;
	M_Ratio sourcePixelAspect;
	M_Ratio compPixelAspect;
	int32_t reserved[4];
} BEE_ScrapHeader;

/* One copied stream. */
typedef struct BEE_ScrapStream {
	struct TDB_Stream **stream;  /* the scrap's copy, with the copied keys */
	int32_t streamType;          /* the layer model's stream type */
	int32_t flags;               /* BEE_ScrapStream... */
	int32_t paramNumber;         /* effect parameters: the parameter's number */
	T_Time layerStart;           /* key time -> composition time: time * layerStretch + layerStart */
	M_Ratio layerStretch;
	char name[BEE_NAME_SIZE];    /* display name (effect parameters: the parameter's) */
	char effectName[BEE_NAME_SIZE];
	char unit[16];               /* e.g. "pixels" ("" when none) */
	char labels[4][16];          /* labels of the first four dimensions ("" when none), e.g. "X" */
} BEE_ScrapStream;

/* The clipboard record (allocation name "clipboard data"). */
typedef struct BEE_Scrap {
	int16_t kind;                /* BEE_Scrap... */
	int16_t reserved0;
	BEE_ScrapHeader header;
	LIST_Handle items;           /* keyframes: BEE_ScrapStream; layers: the layer model's records */
	char reserved[64];
} BEE_Scrap;
#pragma pack(pop)
#if INTPTR_MAX == INT32_MAX && defined(__cplusplus)
static_assert(sizeof(BEE_ScrapHeader) == 48, "scrap header");
static_assert(sizeof(BEE_Scrap) == 120, "scrap record");
#endif
typedef BEE_Scrap **BEE_ScrapH;

/* A new empty scrap (the caller's until it is handed to a slot). */
VT_EXPORT ErrCode BEE_NewScrap(BEE_ScrapH *scrap);
/* Disposes of a scrap with its copies; null: nothing. A scrap held by a slot may not be disposed
 * of (3). */
VT_EXPORT ErrCode BEE_DisposeScrap(BEE_ScrapH scrap);
/* The scrap of a clipboard slot (0..BEE_SCRAP_SLOTS - 1), null when the slot is empty; it stays
 * the library's. */
VT_EXPORT ErrCode BEE_QueryScrap(int32_t slot, BEE_ScrapH *scrap);
/* Replaces the scrap of slot with scrap (the library's from then; null empties the slot), as one
 * undoable step named "Clipboard Change". The dirty flag is left alone. */
VT_EXPORT ErrCode BEE_CmdSetScrap(int32_t slot, BEE_ScrapH scrap);

/* What to copy from one stream: its description (stream: the source) and the keys, by index
 * (keyIndices null: every key). */
typedef struct BEE_ScrapSource {
	BEE_ScrapStream info;
	const int32_t *keyIndices;
	int32_t keyCount;
} BEE_ScrapSource;
/* A new keyframes scrap holding copies of the sources' selected keys (constant streams: their
 * value), in the order given; keyed streams with no key selected are left out. */
VT_EXPORT ErrCode BEE_CopyKeysToNewScrap(const BEE_ScrapHeader *header, const BEE_ScrapSource *sources,
                                         int32_t count, BEE_ScrapH *scrap);
/* Calls fn with each stream of a keyframes scrap (nothing for the other kinds); a non-zero answer
 * stops the walk and is answered. */
typedef ErrCode (*BEE_ScrapStreamFunc)(void *refcon, const BEE_ScrapStream *stream, int32_t index);
VT_EXPORT ErrCode BEE_ForEachScrapStream(BEE_ScrapH scrap, BEE_ScrapStreamFunc fn, void *refcon);
/* Makes every keyed stream of the scrap constant, keeping its first key's value. */
VT_EXPORT ErrCode BEE_MakeScrapStreamsConstant(BEE_ScrapH scrap);
/* The public flavours the scrap offers (at most BEE_MAX_FLAVORS): text for layers and keyframes;
 * the path flavour instead for keyframes that are mask shapes alone; none for an empty scrap. */
VT_EXPORT ErrCode BEE_QueryScrapPublicFlavors(BEE_ScrapH scrap, uint32_t flavors[BEE_MAX_FLAVORS],
                                              int32_t *count);
/* The scrap in a public flavour, in a new handle (the caller's; text without a terminator). Text
 * of a layers scrap is the message that keyframes must be copied; of a keyframes scrap, the
 * keyframe text. A flavour the scrap does not offer, or the path flavour (made by the shape
 * module): 5. */
VT_EXPORT ErrCode BEE_ConvertScrapToPublic(BEE_ScrapH scrap, uint32_t flavor, Handle *data);
/* A new keyframes scrap read from public data (text only; the handle's size is the text's length,
 * a terminator is not needed). Data shorter than the first line is ignored: 0 and *scrap null.
 * Other flavours: 5. */
VT_EXPORT ErrCode BEE_ConvertScrapFromPublic(uint32_t flavor, Handle data, BEE_ScrapH *scrap);

VT_EXTERN_C_END

#endif
