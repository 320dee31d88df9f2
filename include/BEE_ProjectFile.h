/*
 * BEE_ProjectFile.h -- project files: saving the project, opening one, importing one into a
 * folder, the records the shell callback receives while a project file is written or read, and
 * the window-record and movie-atom conversions that belong to the file format.
 *
 * A project file is one big-endian chunk file (SLU.h): RIFX 'Egg!' {
 *   'head' (20 bytes): u16 file version (BEE_PROJECT_VERSION), u16 0, the two caller values of
 *          BEE_SaveProject, the project's next ID and its current time stamp;
 *   'nhed' (20 bytes): u16 sorting mode, u16 0, u32 guide properties, u32 first project setting
 *          (stored little-endian), u32 second project setting, u8 project setting flag, 3 zeros;
 *   LIST 'Fold' { 'fdta' (the project window, shared form), one LIST 'Item' per item of the root
 *          folder };
 *   the shell's own sections (BEE_MsgWriteProject / BEE_MsgReadProject) }.
 * Each item is LIST 'Item' { 'idta' (84 bytes), 'cmta' (comment), its kind's part, guides }; a
 * folder holds its children in LIST 'Sfdr', a composition its 'cdta' (196 bytes), its renderer
 * instance (LIST 'PRin') and one LIST 'Layr' per layer; a solid its 'crdt'. A layer chunk holds
 * 'ldta' (160 bytes), the inline solid of a solid layer, its masks (LIST 'Mprd'), the standard
 * streams that differ from their defaults (each after its 'tdsi' identifier; markers as LIST
 * 'mrst', orientation as LIST 'otst'), an 'END ' identifier, its guides and its comment.
 *
 * Versions. Files of version BEE_PROJECT_VERSION are current. Files of versions 11 to 48 are read
 * and opened untitled (the shell must ask for a new name before saving over them): opening warns
 * "this project must be converted from an earlier version and will open as "Untitled".  The
 * original file will be unchanged.", importing "importing project created with an earlier
 * version.", and the project notification callback receives BEE_ProjNotifyConverted. Version 50
 * and later, and versions below 11, are refused with 9 and their message.
 *
 * Damaged files. A file that is not RIFX 'Egg!' answers BEE_ErrNotProject ("not a valid Project
 * file."). An item (with what it contains) or a layer that cannot be read is skipped as a damaged
 * section; the tenth ends the load with its result, and so does a lack of memory unless a test
 * allocation of 1 MB still succeeds. A load with skipped sections reports "your project file is
 * apparently damaged (skipped sections: <n>).  Please save using a different name." and opens
 * untitled. A load that fails leaves the open project exactly as it was.
 *
 * Not yet stored. Footage items, proxies and effect stacks are refused on saving
 * (BEE_ErrNotSavable, "<what> can't be saved in a project file yet.") rather than written in a
 * form that could not be read back. When reading, a footage item is kept without its source and
 * counted as a missing file; the effects of a layer are counted and named as missing effects.
 *
 * Saving is safe: when the target exists the project is written to a new file beside it, named
 * "T<tick count & 0xFF in hex><up to five characters of the target's name>.vtp", which replaces the
 * target only when it is complete; on failure it is deleted and the target is untouched. A target
 * that cannot be written answers BEE_ErrFileLocked ("File "<name>" is locked. Please save file
 * under different name.").
 */
#ifndef BEE_PROJECT_FILE_H
#define BEE_PROJECT_FILE_H

#include "BEE_Layer.h"
#include "SLU.h"

VT_EXTERN_C_BEGIN

#define BEE_PROJECT_VERSION 49
#define BEE_PROJECT_OLDEST_VERSION 11

#define BEE_ID_PROJECT_FORM SLU_FOURCC('E', 'g', 'g', '!')

enum {
	BEE_ErrNotProject = VT_PKG_ERR(VT_PkgBEE, 0x41),  /* "not a valid Project file." */
	BEE_ErrNotSavable = VT_PKG_ERR(VT_PkgBEE, 0x42),  /* footage, proxies, effect stacks */
	BEE_ErrFileLocked = 787                           /* the target cannot be written */
};

/* The shell callback's record for messages BEE_MsgWriteProject (3), BEE_MsgReadProject (4),
 * BEE_MsgItemWritten (12), BEE_MsgItemRead (13), BEE_MsgLayerWritten (29) and BEE_MsgLayerRead
 * (30), passed as the data word (a pointer to it, valid during the call). */
typedef struct BEE_ProjectIORec {
	SLU_File *file;              /* the chunk file, positioned where the shell may write or read */
	int16_t version;             /* the file's version */
	int16_t loaderWord;          /* 1 while importing, else 0 */
	int32_t loaderLong;          /* sections skipped so far */
	const SLU_Cursor *enclosing; /* reading: the chunk the shell reads inside (RIFX for message 4,
	                              * the item or layer chunk otherwise); null when writing */
	void *object;                /* BEE_ProjectRec *, BEE_ItemH or BEE_LayerH */
	uint32_t idOffset;           /* messages 3 and 4: the amount added to the item IDs read */
} BEE_ProjectIORec;

/* The record of progress message 66, sent before the kind-specific part of each item other than
 * a solid, while writing and while reading. */
#define BEE_MSG_PROJECT_PROGRESS BEE_MsgProjectProgress
typedef struct BEE_ProjectProgressRec {
	const char *name;            /* the item's name */
	float fraction;              /* writing: items done / items in all; reading: bytes read / size */
	uint8_t flag;                /* 0 */
} BEE_ProjectProgressRec;

/* What opening or importing found (every field 0 when not applicable). */
typedef struct BEE_ProjectFileInfo {
	int16_t version;             /* the file's version */
	int16_t untitled;            /* 1: the project must be saved under a new name */
	int32_t skippedSections;     /* damaged items and layers skipped */
	int32_t missingFiles;        /* footage items whose source was not restored */
	int32_t missingEffects;      /* effects of layers that were not restored */
	uint32_t headValues[2];      /* the two caller values given to BEE_SaveProject */
	int32_t itemsImported;       /* importing: the items put into the folder */
	int32_t partial;             /* importing: memory ran out; what was read so far was kept */
} BEE_ProjectFileInfo;

/* The project notification callback: told BEE_ProjNotifyConverted when a file of an earlier
 * version has been read. fn null removes it. */
enum { BEE_ProjNotifyConverted = 54 };
typedef void (*BEE_ProjectNotifyFunc)(void *refcon, int32_t code);
VT_EXPORT ErrCode BEE_SetProjectNotifyCallbackFunc(BEE_ProjectNotifyFunc fn, void *refcon);

/* Saves the open project to path (command 4: not undoable; the project is clean afterwards).
 * value1 and value2 are stored in 'head' and handed back by opening. No project, a null path: 3;
 * footage, proxies or effect stacks: BEE_ErrNotSavable; errors of the file package as they come;
 * an abort by the shell callback: its answer. */
VT_EXPORT ErrCode BEE_SaveProject(const char *path, uint32_t value1, uint32_t value2);
/* Opens the project file at path in place of the open project (command 5: not undoable; the
 * dirty flag is left as it is). info (may be null) receives what was found. On failure the open
 * project stays as it was. */
VT_EXPORT ErrCode BEE_OpenProject(const char *path, BEE_ProjectFileInfo *info);
/* Imports the items of the project file's root folder into folder (null: the root folder), last
 * (command 6: not undoable; the project is dirty afterwards). Item IDs are shifted by the
 * project's next ID, which then grows by the file's; the time stamp takes the file's when that is
 * larger. A file of another version than the current one warns; a lack of memory keeps what was
 * read and reports "Not enough memory to import this project. As much as can fit in memory has
 * been loaded. Please save using a different name.". */
VT_EXPORT ErrCode BEE_ImportProject(const char *path, BEE_ItemH folder, BEE_ProjectFileInfo *info);

/* The dispatcher's commands (BEE_DoCommand): arguments as in BEE.h. */
enum {
	BEE_CmdIdSaveProject = 4,    /* [2] const char *path, [3] [4] the caller values of 'head' */
	BEE_CmdIdOpenProject = 5,    /* [2] const char *path, [3] BEE_ProjectFileInfo * (may be 0);
	                              * [0] 1 when the project opened untitled */
	BEE_CmdIdImportProject = 6   /* [2] const char *path, [3] folder (0: root), [4]
	                              * BEE_ProjectFileInfo * (may be 0); [0] the items imported */
};

/* ---- window records -------------------------------------------------------------------------- */

/* A window's place in the platform's coordinates. */
typedef struct BEE_WindowRect {
	int32_t left;
	int32_t top;
	int32_t right;
	int32_t bottom;
	int16_t state;               /* the shell's window state word */
	uint32_t extra;              /* a further word of the shell's */
} BEE_WindowRect;

/* The shared (file) form, 14 bytes big-endian: top, left, bottom, right as signed 16-bit numbers
 * (coordinates beyond that range are clamped), the state word, the further word. */
VT_EXPORT ErrCode BEE_WindowRectShared(const BEE_WindowRect *native, BEE_WindowShared *shared);
VT_EXPORT ErrCode BEE_WindowRectNative(const BEE_WindowShared *shared, BEE_WindowRect *native);
/* The project window that 'fdta' stores: the one last read or set (zeros at first). */
VT_EXPORT ErrCode BEE_SetProjectWindow(const BEE_WindowShared *shared);
VT_EXPORT ErrCode BEE_GetProjectWindow(BEE_WindowShared *shared);

/* ---- project data embedded in rendered movies ------------------------------------------------- */

#pragma pack(push, 2)
/* 'vtLK', the link from a rendered movie to its project (284 bytes). */
typedef struct BEE_VTProjLinkAtom {
	uint32_t size;               /* 284 */
	uint32_t version;            /* 0x00010000 */
	uint32_t time;               /* the current time, seconds */
	uint32_t projectWord;
	uint32_t renderQueueWord;
	uint32_t outputIndex;        /* 16-bit index in a 32-bit field */
	char projectPath[260];
} BEE_VTProjLinkAtom;

/* 'vtEP', the header in front of an embedded project file's bytes (12 bytes). */
typedef struct BEE_VTProjAtom {
	uint32_t headerSize;         /* 16 */
	uint32_t version;            /* 0x00010000 */
	uint32_t dataLength;         /* bytes of the project file that follow */
} BEE_VTProjAtom;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(BEE_VTProjLinkAtom) == 284, "project link atom");
static_assert(sizeof(BEE_VTProjAtom) == 12, "embedded project atom");
#endif

#define BEE_VTPROJ_ATOM_VERSION 0x00010000u
#define BEE_VTPROJ_HEADER_SIZE 16u

/* Swaps the six leading 32-bit fields between host and big-endian order (in place; swapping
 * twice restores the record). */
VT_EXPORT ErrCode BEE_SwapVTProjLinkAtom(BEE_VTProjLinkAtom *atom);
/* Swaps the three fields of the embedded project header. */
VT_EXPORT ErrCode BEE_SwapVTProjAtom(BEE_VTProjAtom *atom);

VT_EXTERN_C_END

#endif
