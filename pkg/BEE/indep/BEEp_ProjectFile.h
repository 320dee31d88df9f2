/*
 * BEEp_ProjectFile.h -- what the project file's reader and writer share (private to the
 * library): their messages, report sites, the chunk vocabulary, the big-endian field helpers and
 * the state of one save or load.
 */
#ifndef BEEP_PROJECTFILE_H
#define BEEP_PROJECTFILE_H

#include "BEE/indep/BEEp_Geometry.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BEE_LayerCmd.h"
#include "BEE_ProjectFile.h"
#include "SLU.h"

/* The project file's messages, appended after the geometry's block (X(index name, text)). New
 * ones go at the end. */
#define BEEp_FILE_STRINGS(X) \
	X(FileNotProject, "not a valid Project file.") \
	X(FileStrangeData, "strange data in project file.") \
	X(FileNewer, "this file was created with a newer version of Vantor -- time to upgrade your application!") \
	X(FileOlder, "this file was created with an older version of Vantor, and can't be opened. You can convert this file using an older version of Vantor and resaving.") \
	X(FileConvertOpen, "this project must be converted from an earlier version and will open as \"Untitled\".  The original file will be unchanged.") \
	X(FileConvertImport, "importing project created with an earlier version.") \
	X(FileMissingFile, "^L1 file is missing since you last saved this project.") \
	X(FileMissingFiles, "^L1 files are missing since you last saved this project.") \
	X(FileMissingEffectImport, "^L1 effect reference is missing. (^2)") \
	X(FileMissingEffectsImport, "^L1 effect references are missing. (^2)") \
	X(FileMissingEffectsImportEtc, "^L1 effect references are missing. (^2, etc.)") \
	X(FileMissingEffectOpen, "^L1 effect reference has been removed because an effect used by this project is missing. (^2)") \
	X(FileMissingEffectsOpen, "^L1 effect references have been removed because some effects used by this project are missing. (^2)") \
	X(FileMissingEffectsOpenEtc, "^L1 effect references have been removed because some effects used by this project are missing. (^2, etc.)") \
	X(FileDamaged, "your project file is apparently damaged (skipped sections: %ld).  Please save using a different name.") \
	X(FileImportMemory, "Not enough memory to import this project. As much as can fit in memory has been loaded. Please save using a different name.") \
	X(FileLocked, "File \"%s\" is locked. Please save file under different name.") \
	X(FileTempName, "T%X%.5s.vtp") \
	X(FileNoFootage, "footage items can't be saved in a project file yet.") \
	X(FileNoProxy, "proxies can't be saved in a project file yet.") \
	X(FileNoEffects, "effect stacks can't be saved in a project file yet.") \
	X(FileNoProject, "there is no open project.") \
	X(FileAllocMarker, "marker key")

#define BEEp_FILE_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrFileBefore = BEEp_StrGeomAfter - 1,
	BEEp_FILE_STRINGS(BEEp_FILE_STRING_INDEX)
	BEEp_StrFileAfter
};

/* Report sites of the project file: 1300..1399. */
enum {
	BEEp_SiteFileFirst = 1300,
	BEEp_SiteFileWrite = BEEp_SiteFileFirst,
	BEEp_SiteFileWriteLayer,
	BEEp_SiteFileRead,
	BEEp_SiteFileReadLayer,
	BEEp_SiteFileSave,
	BEEp_SiteFileOpen,
	BEEp_SiteFileImport,
	BEEp_SiteFileWindow,
	BEEp_SiteFileSwap,
	BEEp_SiteFileReport
};

/* ---- the chunk vocabulary ---------------------------------------------------------------------- */

#define BEEp_ID_HEAD SLU_FOURCC('h', 'e', 'a', 'd')
#define BEEp_ID_NHED SLU_FOURCC('n', 'h', 'e', 'd')
#define BEEp_ID_FOLD SLU_FOURCC('F', 'o', 'l', 'd')
#define BEEp_ID_FDTA SLU_FOURCC('f', 'd', 't', 'a')
#define BEEp_ID_ITEM SLU_FOURCC('I', 't', 'e', 'm')
#define BEEp_ID_IDTA SLU_FOURCC('i', 'd', 't', 'a')
#define BEEp_ID_CMTA SLU_FOURCC('c', 'm', 't', 'a')
#define BEEp_ID_SFDT SLU_FOURCC('s', 'f', 'd', 't')
#define BEEp_ID_SFDR SLU_FOURCC('S', 'f', 'd', 'r')
#define BEEp_ID_CDTA SLU_FOURCC('c', 'd', 't', 'a')
#define BEEp_ID_CRDT SLU_FOURCC('c', 'r', 'd', 't')
#define BEEp_ID_GIDE SLU_FOURCC('G', 'i', 'd', 'e')
#define BEEp_ID_GDTA SLU_FOURCC('g', 'd', 't', 'a')
#define BEEp_ID_PRIN SLU_FOURCC('P', 'R', 'i', 'n')
#define BEEp_ID_PIN SLU_FOURCC('P', 'i', 'n', ' ')
#define BEEp_ID_LAYR SLU_FOURCC('L', 'a', 'y', 'r')
#define BEEp_ID_SLAY SLU_FOURCC('S', 'L', 'a', 'y')
#define BEEp_ID_CLAY SLU_FOURCC('C', 'L', 'a', 'y')
#define BEEp_ID_LDTA SLU_FOURCC('l', 'd', 't', 'a')
#define BEEp_ID_PAR8 SLU_FOURCC('P', 'a', 'r', '8')
#define BEEp_ID_SEQS SLU_FOURCC('S', 'e', 'q', 'S')
#define BEEp_ID_ENAM SLU_FOURCC('e', 'n', 'a', 'm')
#define BEEp_ID_MPRD SLU_FOURCC('M', 'p', 'r', 'd')
#define BEEp_ID_MDTA SLU_FOURCC('m', 'd', 't', 'a')
#define BEEp_ID_MRST SLU_FOURCC('m', 'r', 's', 't')
#define BEEp_ID_MRKY SLU_FOURCC('m', 'r', 'k', 'y')
#define BEEp_ID_MRDA SLU_FOURCC('m', 'r', 'd', 'a')
#define BEEp_ID_OTST SLU_FOURCC('o', 't', 's', 't')
#define BEEp_ID_OTKY SLU_FOURCC('o', 't', 'k', 'y')
#define BEEp_ID_OTDA SLU_FOURCC('o', 't', 'd', 'a')
#define BEEp_STREAM_KIND SLU_FOURCC('N', 'R', 'V', 'L')
#define BEEp_STREAM_END SLU_FOURCC('E', 'N', 'D', ' ')

enum {
	BEEp_HeadSize = 20,
	BEEp_HeadReadMax = 40,
	BEEp_NhedSize = 20,
	BEEp_FdtaSize = 14,
	BEEp_IdtaSize = 84,
	BEEp_SfdtSize = 4,
	BEEp_CdtaSize = 196,
	BEEp_CdtaReadMax = 216,
	BEEp_CrdtSize = 12,
	BEEp_GdtaSize = 8,
	BEEp_LdtaSize = 160,
	BEEp_MdtaSize = 16,
	BEEp_MaskRecSize = 48,       /* a mask in the mask list: ID, name, mode, flags, colour */
	BEEp_OtdaSize = 24,
	BEEp_MrdaHeaderSize = 12,
	/* the largest marker value the writer makes: the header and four full texts */
	BEEp_MrdaReadMax = BEEp_MrdaHeaderSize + BEE_MARKER_COMMENT_SIZE + 3 * BEE_MARKER_TEXT_SIZE,
	BEEp_EnamSize = 48,
	BEEp_MaxSkippedSections = 9
};

/* ---- big-endian fields ------------------------------------------------------------------------- */

inline void BEEp_Put16(uint8_t *at, uint32_t value)
{
	at[0] = (uint8_t)(value >> 8);
	at[1] = (uint8_t)value;
}
inline void BEEp_Put32(uint8_t *at, uint32_t value)
{
	at[0] = (uint8_t)(value >> 24);
	at[1] = (uint8_t)(value >> 16);
	at[2] = (uint8_t)(value >> 8);
	at[3] = (uint8_t)value;
}
/* A name field of BEE_NAME_SIZE bytes: the name up to its end, the rest zero, so that no stale
 * bytes behind the terminator reach the file. */
inline void BEEp_PutName(uint8_t *at, const char *name)
{
	const size_t length = strnlen(name, BEE_NAME_SIZE - 1);
	std::memcpy(at, name, length);
	std::memset(at + length, 0, BEE_NAME_SIZE - length);
}

inline void BEEp_PutTime(uint8_t *at, const T_Time &time)
{
	BEEp_Put32(at, (uint32_t)time.value);
	BEEp_Put32(at + 4, time.scale);
}
void BEEp_PutDouble(uint8_t *at, double value);
inline uint16_t BEEp_Get16(const uint8_t *at)
{
	return (uint16_t)((at[0] << 8) | at[1]);
}
inline uint32_t BEEp_Get32(const uint8_t *at)
{
	return ((uint32_t)at[0] << 24) | ((uint32_t)at[1] << 16) | ((uint32_t)at[2] << 8) | at[3];
}
inline T_Time BEEp_GetTime(const uint8_t *at)
{
	return T_Time{(int32_t)BEEp_Get32(at), BEEp_Get32(at + 4)};
}
double BEEp_GetDouble(const uint8_t *at);

/* "strange data in project file." at site; answers 2. */
ErrCode BEEp_FileStrange(int32_t site);

/* ---- writing ------------------------------------------------------------------------------------- */

struct BEEp_ProjectWriter {
	SLU_File *file = nullptr;
	int32_t itemsDone = 0;
	int32_t itemsTotal = 0;
};

/* Refuses, before anything is written, what the file cannot hold yet (footage, proxies, effect
 * stacks) and layer lists that hold something other than layers. */
ErrCode BEEp_CheckSavable(BEE_ItemH root);
/* Writes the whole RIFX chunk at the file position. */
ErrCode BEEp_WriteProjectChunks(SLU_File *file, uint32_t value1, uint32_t value2);
/* One LIST 'Item'; announce: a folder walk's item (progress and message 12). */
ErrCode BEEp_WriteItem(BEEp_ProjectWriter &writer, BEE_ItemH item, bool announce);
/* One layer chunk of list type listType, then message 29. */
ErrCode BEEp_WriteLayer(BEEp_ProjectWriter &writer, BEE_LayerH layer, ResType listType);
/* LIST 'Gide': gdta of settings (3 bytes) and the guide list (a copy swapped to big-endian by
 * 32-bit words; guides null: an empty list). */
ErrCode BEEp_WriteGuides(SLU_File *file, const uint8_t settings[3], LIST_Handle guides);
/* Calls the shell with an I/O record; a non-zero answer is answered (the shell reported it). */
ErrCode BEEp_TellShell(int32_t message, SLU_File *file, int16_t version, int32_t skipped,
                       const SLU_Cursor *enclosing, void *object, uint32_t idOffset, bool importing);

/* ---- reading ------------------------------------------------------------------------------------- */

/* A layer chunk found in a composition, read once every item of the file exists. */
struct BEEp_PendingLayer {
	int64_t chunkStart;          /* file position of the chunk's header */
	ResType listType;
};
struct BEEp_PendingComp {
	BEE_ItemH comp;
	std::vector<BEEp_PendingLayer> layers;
};

struct BEEp_ProjectReader {
	SLU_File *file = nullptr;
	int16_t version = BEE_PROJECT_VERSION;
	bool importing = false;
	uint32_t idOffset = 0;
	int64_t fileSize = 0;
	int32_t skipped = 0;
	ErrCode shellAnswer = 0;     /* a shell's abort inside an item ends the load, never skips it */
	int32_t missingFiles = 0;
	int32_t missingEffects = 0;
	std::vector<std::string> missingEffectNames;
	std::unordered_map<uint32_t, BEE_ItemH> items;   /* by the ID they carry in memory */
	std::vector<BEEp_PendingComp> comps;
};

/* Reads the RIFX chunk into a new detached folder *root holding the items of the file's root
 * folder, with their layers. head receives the file's counters. Nothing of the project is
 * changed. On failure *root is null and everything read is disposed of -- except when an import
 * runs out of memory: then *root holds what was read and the answer is 4. */
struct BEEp_ProjectHead {
	int16_t version;
	uint32_t values[2];
	uint32_t nextID;
	uint32_t timeStamp;
	uint8_t nhed[BEEp_NhedSize];
	BEE_WindowShared window;
};
ErrCode BEEp_ReadProjectChunks(BEEp_ProjectReader &reader, BEEp_ProjectHead *head, BEE_ItemH *root);
/* Reads one LIST 'Item' (the cursor is open on it, the file position after its list type) into a
 * new detached item. */
ErrCode BEEp_ReadItem(BEEp_ProjectReader &reader, const SLU_Cursor &itemChunk, BEE_ItemH *item);
/* Reads the layer chunk of a composition's pending list into a new layer of comp (not yet in its
 * list). */
ErrCode BEEp_ReadLayer(BEEp_ProjectReader &reader, BEE_ItemH comp, const SLU_Cursor &layerChunk,
                       BEE_LayerH *layer);
/* The 'cmta' comment inside parent into *comment (left alone when there is none); a comment
 * read back always ends with its terminator. */
ErrCode BEEp_ReadComment(SLU_File *file, const SLU_Cursor &parent, Handle *comment);
/* Counts a damaged section: 0 to go on, or err when the load must end with it (the tenth, or a
 * lack of memory that a 1 MB test allocation confirms). */
ErrCode BEEp_SkipSection(BEEp_ProjectReader &reader, ErrCode err);
/* Disposes of a detached item read from a file, with the layers of its compositions. */
void BEEp_DisposeReadItem(BEE_ItemH item);

/* The dispatcher's commands 4, 5 and 6. */
ErrCode BEEp_CmdSaveProject(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdOpenProject(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);
ErrCode BEEp_CmdImportProject(BEE_CmdArgs *, BEEp_UndoRecord *, std::unique_ptr<BEEp_UndoRecord> *);

#endif
