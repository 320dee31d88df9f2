/*
 * BEE_ProjectWrite.cpp -- writing a project file: the RIFX 'Egg!' chunk with its headers, the
 * root folder and the item tree (folders, compositions, solids), guides and the shell's messages.
 */
#include "BEE/indep/BEEp_ProjectFile.h"

#include <cstring>

#include "PR.h"

namespace {

constexpr ResType kProjectFormList = SLU_ID_RIFX;
constexpr int32_t kEmptyGuideItemSize = 8;

uint8_t BoolByte(bool yes)
{
	return yes ? 1 : 0;
}

/* The fixed-size atom of a record built in a zero-filled buffer. */
template <size_t N>
ErrCode WriteRecord(SLU_File *file, ResType id, const uint8_t (&bytes)[N])
{
	return SLU_WriteAtom(file, id, (int64_t)N, bytes);
}

// Fills the 'head' record: the format version in the first two bytes, the two caller-supplied
// words at 4 and 8, then the project's next ID and time stamp; bytes the code does not set stay
// zero from the initializer.
ErrCode WriteHead(SLU_File *file, uint32_t value1, uint32_t value2)
{
	const BEE_ProjectRec &project = BEEp_Project();
	uint8_t head[BEEp_HeadSize] = {};
	BEEp_Put16(head, BEE_PROJECT_VERSION);
	BEEp_Put32(head + 4, value1);
	BEEp_Put32(head + 8, value2);
	BEEp_Put32(head + 12, project.nextID);
	BEEp_Put32(head + 16, project.timeStamp);
	return WriteRecord(file, BEEp_ID_HEAD, head);
}

/* The first project setting is stored in the host's little-endian order, as the format has it. */
ErrCode WriteNhed(SLU_File *file)
{
	const BEE_ProjectRec &project = BEEp_Project();
	uint8_t nhed[BEEp_NhedSize] = {};
	BEEp_Put16(nhed, project.sortingMode);
	BEEp_Put32(nhed + 4, project.guideProps);
	const uint32_t first = project.settingsFirst;
	// Byte i takes bits 8*i up to 8*i+7, so the lowest byte comes first: 0x11223344 is stored as
	// 44 33 22 11.
	for (int32_t i = 0; i < 4; ++i)
		nhed[8 + i] = (uint8_t)(first >> (8 * i));
	BEEp_Put32(nhed + 12, project.settingsSecond);
	nhed[16] = project.settingsFlag;
	return WriteRecord(file, BEEp_ID_NHED, nhed);
}

ErrCode WriteComment(SLU_File *file, Handle comment)
{
	return comment ? SLU_WriteHandle(file, BEEp_ID_CMTA, comment) : VT_ErrNone;
}

// Fills the 'idta' record from the item: kind, ID, flags and name, then one-byte flags at 56 and
// 57 telling whether a proxy and a comment exist, and the label at 58.
ErrCode WriteIdta(SLU_File *file, const BEE_Item &rec)
{
	uint8_t idta[BEEp_IdtaSize] = {};
	BEEp_Put16(idta, (uint16_t)rec.kind);
	BEEp_Put32(idta + 16, rec.id);
	BEEp_Put32(idta + 20, rec.flags);
	BEEp_PutName(idta + 24, rec.name);
	idta[56] = BoolByte(rec.proxy != nullptr);
	idta[57] = BoolByte(rec.comment != nullptr);
	idta[58] = (uint8_t)rec.label;
	BEEp_Put32(idta + 80, rec.modDate);
	return WriteRecord(file, BEEp_ID_IDTA, idta);
}

/* The number of layers: the value 'cdta' keeps at 160, recomputed at each save. */
uint32_t CountLayers(const BEE_CompPart &comp)
{
	return (uint32_t)BEEp_Count(comp.layers);
}

// Works from a local copy of the composition part and lays its fields out at fixed offsets of the
// 'cdta' record; the offsets not written here stay zero.
ErrCode WriteCdta(SLU_File *file, BEE_ItemH item)
{
	BEE_CompPart comp;
	std::memcpy(&comp, &(**item).u.comp, sizeof comp);
	uint8_t cdta[BEEp_CdtaSize] = {};
	BEEp_Put32(cdta, (uint32_t)comp.dsf);
	BEEp_PutTime(cdta + 4, comp.frameDuration);
	BEEp_PutTime(cdta + 20, comp.currentTime);
	BEEp_PutTime(cdta + 28, comp.workStart);
	BEEp_PutTime(cdta + 36, comp.workDuration);
	BEEp_PutTime(cdta + 44, comp.duration);
	BEEp_Put32(cdta + 136, comp.flags);
	BEEp_Put16(cdta + 140, comp.width);
	BEEp_Put16(cdta + 142, comp.height);
	BEEp_Put32(cdta + 144, (uint32_t)comp.pixelAspect.value);
	BEEp_Put32(cdta + 148, comp.pixelAspect.scale);
	BEEp_Put32(cdta + 156, (uint32_t)comp.frameRate);
	BEEp_Put32(cdta + 160, CountLayers(comp));
	BEEp_PutTime(cdta + 164, comp.furtherTime);
	BEEp_Put32(cdta + 172, (uint32_t)comp.shutterAngle.value);
	BEEp_Put32(cdta + 176, comp.shutterAngle.scale);
	BEEp_Put32(cdta + 180, (uint32_t)comp.shutterPhase.value);
	BEEp_Put32(cdta + 184, comp.shutterPhase.scale);
	return WriteRecord(file, BEEp_ID_CDTA, cdta);
}

ErrCode WriteLayerList(BEEp_ProjectWriter &writer, LIST_Handle layers, ResType listType)
{
	for (int32_t i = 0; i < BEEp_Count(layers); ++i)
		if (ErrCode err = BEEp_WriteLayer(writer, BEEp_At<BEE_LayerH>(layers, i), listType))
			return err;
	return VT_ErrNone;
}

// Writes 'cdta', then the first renderer instance when there is one, then each layer as a LIST
// 'layr' chunk through BEEp_WriteLayer; the layers go last.
ErrCode WriteCompPart(BEEp_ProjectWriter &writer, BEE_ItemH item)
{
	if (ErrCode err = WriteCdta(writer.file, item))
		return err;
	if (Handle renderer = (**item).u.comp.renderers[0])
		if (ErrCode err = PR_WriteInstance(writer.file, reinterpret_cast<PR_InstanceH>(renderer)))
			return err;
	/* the further lists hold the layer model's own handles, not layers: they are not stored */
	return WriteLayerList(writer, (**item).u.comp.layers, BEEp_ID_LAYR);
}

// Writes an all-zero 'sfdt' record, then a LIST 'sfdr' chunk holding each child written through
// BEEp_WriteItem. Because BEEp_WriteItem comes back here for a child folder, nested folders become
// nested chunks.
ErrCode WriteFolderPart(BEEp_ProjectWriter &writer, BEE_ItemH folder)
{
	const uint8_t sfdt[BEEp_SfdtSize] = {};
	if (ErrCode err = WriteRecord(writer.file, BEEp_ID_SFDT, sfdt))
		return err;
	SLU_Cursor list;
	if (ErrCode err = SLU_BeginChunkWrite(writer.file, SLU_ID_LIST, 0, BEEp_ID_SFDR, &list))
		return err;
	const LIST_Handle children = BEEp_Children(folder);
	for (int32_t i = 0; i < BEEp_Count(children); ++i)
		if (ErrCode err = BEEp_WriteItem(writer, BEEp_At<BEE_ItemH>(children, i), true))
			return err;
	return SLU_EndChunkWrite(writer.file, &list);
}

ErrCode WriteSolidPart(SLU_File *file, const BEE_Item &rec)
{
	uint8_t crdt[BEEp_CrdtSize] = {};
	BEEp_Put32(crdt, rec.u.solid.color);
	BEEp_Put16(crdt + 8, rec.u.solid.width);
	BEEp_Put16(crdt + 10, rec.u.solid.height);
	return WriteRecord(file, BEEp_ID_CRDT, crdt);
}

// The name is copied into a local buffer so the pointer handed to the shell does not point into
// the item's handle. With 3 of 12 items done the fraction is 0.25. An empty count gives 0 rather
// than a division by zero.
ErrCode TellProgress(BEEp_ProjectWriter &writer, BEE_ItemH item)
{
	char name[BEE_NAME_SIZE];
	std::memcpy(name, (**item).name, sizeof name);
	BEE_ProjectProgressRec progress = {};
	progress.name = name;
	progress.fraction = writer.itemsTotal > 0 ? (float)writer.itemsDone / (float)writer.itemsTotal : 0.0f;
	return BEE_CallShell(BEE_MSG_PROJECT_PROGRESS, reinterpret_cast<intptr_t>(&progress));
}

ErrCode WriteKindPart(BEEp_ProjectWriter &writer, BEE_ItemH item)
{
	switch ((**item).kind) {
	case BEE_ItemFolder:
		return WriteFolderPart(writer, item);
	case BEE_ItemComp:
		return WriteCompPart(writer, item);
	case BEE_ItemSolid:
		return WriteSolidPart(writer.file, **item);
	// Render items have no kind-specific data; their chunk holds only 'idta' and the comment.
	case BEE_ItemRender:
		return VT_ErrNone;
	default:
		/* BEEp_CheckSavable refused every other kind before anything was written */
		return BEEp_FileStrange(BEEp_SiteFileWrite);
	}
}

// Iteration callback: adds one to the int32_t counter passed as refcon for each item visited.
ErrCode CountItem(void *refcon, BEE_ItemH, BEE_ItemH, int32_t)
{
	++*static_cast<int32_t *>(refcon);
	return VT_ErrNone;
}

// Reports the given text as an error at the file-write site, then returns BEE_ErrNotSavable so the
// caller stops.
ErrCode NotSavable(int32_t textIndex)
{
	Up_ReportErrString(BEEp_Loc(BEEp_SiteFileWrite), U_SevError, BEEp_Str(textIndex));
	return BEE_ErrNotSavable;
}

// Checks each layer in turn and stops at the first one refused. A layer with a parade is refused,
// and so is a layer whose source is a solid that has a proxy.
ErrCode CheckLayerList(LIST_Handle layers)
{
	for (int32_t i = 0; i < BEEp_Count(layers); ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteFileWrite))
			return err;
		if (BEEp_LayerRec(layer).parade)
			return NotSavable(BEEp_StrFileNoEffects);
		BEE_ItemH source = BEEp_LayerRec(layer).source;
		if (source && BEEp_IsItem(source) && BEEp_Rec(source).kind == BEE_ItemSolid &&
		    BEEp_Rec(source).proxy)
			return NotSavable(BEEp_StrFileNoProxy);
	}
	return VT_ErrNone;
}

// Iteration callback: footage and any item with a proxy are refused outright. Only compositions go
// on to have their layers checked.
ErrCode CheckItemSavable(void *, BEE_ItemH item, BEE_ItemH, int32_t)
{
	const BEE_Item &rec = BEEp_Rec(item);
	if (rec.kind == BEE_ItemFootage)
		return NotSavable(BEEp_StrFileNoFootage);
	if (rec.proxy)
		return NotSavable(BEEp_StrFileNoProxy);
	if (rec.kind != BEE_ItemComp)
		return VT_ErrNone;
	return CheckLayerList(rec.u.comp.layers);
}

} // namespace

// Stores the 64 IEEE bits as two 32-bit words with the high word first, through BEEp_Put32, so the
// double has a fixed byte order in the file. BEEp_GetDouble reads them back in the same order;
// memcpy moves the bits without breaking aliasing rules.
void BEEp_PutDouble(uint8_t *at, double value)
{
	uint64_t bits;
	std::memcpy(&bits, &value, sizeof bits);
	BEEp_Put32(at, (uint32_t)(bits >> 32));
	BEEp_Put32(at + 4, (uint32_t)bits);
}

double BEEp_GetDouble(const uint8_t *at)
{
	const uint64_t bits = ((uint64_t)BEEp_Get32(at) << 32) | BEEp_Get32(at + 4);
	double value;
	std::memcpy(&value, &bits, sizeof value);
	return value;
}

ErrCode BEEp_FileStrange(int32_t site)
{
	Up_ReportErrString(BEEp_Loc(site), U_SevError, BEEp_Str(BEEp_StrFileStrangeData));
	return VT_ErrInternalDamaged;
}

// Packs the arguments into a BEE_ProjectIORec and sends it to the shell. importing becomes 1 or 0
// in loaderWord, and skipped goes into loaderLong.
ErrCode BEEp_TellShell(int32_t message, SLU_File *file, int16_t version, int32_t skipped,
                       const SLU_Cursor *enclosing, void *object, uint32_t idOffset, bool importing)
{
	BEE_ProjectIORec rec = {};
	rec.file = file;
	rec.version = version;
	rec.loaderWord = importing ? 1 : 0;
	rec.loaderLong = skipped;
	rec.enclosing = enclosing;
	rec.object = object;
	rec.idOffset = idOffset;
	return BEE_CallShell(message, reinterpret_cast<intptr_t>(&rec));
}

// Runs CheckItemSavable over the tree from root and returns the first refusal, so a save can be
// refused before anything is written.
ErrCode BEEp_CheckSavable(BEE_ItemH root)
{
	return BEE_ForEachItem(root, CheckItemSavable, nullptr, BEE_IterFolders);
}

// Writes a LIST 'gide' chunk: a 'gdta' record whose first three bytes come from settings, then a
// list built from the guides. When guides is null, the item size falls back to
// kEmptyGuideItemSize.
ErrCode BEEp_WriteGuides(SLU_File *file, const uint8_t settings[3], LIST_Handle guides)
{
	const int32_t count = BEEp_Count(guides);
	const int32_t itemSize = guides ? (**guides).itemSize : kEmptyGuideItemSize;
	/* a fresh copy, so that the list header written depends only on the guides themselves */
	LIST_Handle copy = nullptr;
	// A capacity of at least 1 is asked for even when there are no guides; the copy is disposed of
	// on every path after this point.
	if (ErrCode err = LIST_New(0, itemSize, count > 0 ? count : 1, 0, &copy))
		return err;
	ErrCode err = VT_ErrNone;
	std::vector<uint8_t> item((size_t)itemSize);
	for (int32_t i = 0; i < count && !err; ++i) {
		err = LIST_GetItem(guides, i, item.data());
		// Each whole 4-byte word is read in host order and rewritten through BEEp_Put32. Trailing
		// bytes of an item that do not make a full word are left as they are.
		for (size_t w = 0; !err && w + 4 <= item.size(); w += 4) {
			uint32_t word;
			std::memcpy(&word, &item[w], 4);
			BEEp_Put32(&item[w], word);
		}
		if (!err)
			err = LIST_Insert(item.data(), -1, copy);
	}
	SLU_Cursor gide;
	if (!err)
		err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, BEEp_ID_GIDE, &gide);
	if (!err) {
		uint8_t gdta[BEEp_GdtaSize] = {};
		std::memcpy(gdta, settings, 3);
		err = WriteRecord(file, BEEp_ID_GDTA, gdta);
		if (!err)
			err = LIST_Write(copy, file);
		if (!err)
			err = SLU_EndChunkWrite(file, &gide);
	}
	LIST_Dispose(copy, nullptr);
	return err;
}

// Writes one LIST 'item' chunk in this order: 'idta', the comment, the kind's own part, and for
// compositions and footage an empty guide chunk. Progress is reported before the kind part, for
// every kind but solids. It is reported before itemsDone is raised, so the first item reports 0.
ErrCode BEEp_WriteItem(BEEp_ProjectWriter &writer, BEE_ItemH item, bool announce)
{
	SLU_Cursor list;
	if (ErrCode err = SLU_BeginChunkWrite(writer.file, SLU_ID_LIST, 0, BEEp_ID_ITEM, &list))
		return err;
	if (ErrCode err = WriteIdta(writer.file, **item))
		return err;
	if (ErrCode err = WriteComment(writer.file, (**item).comment))
		return err;
	const int16_t kind = (**item).kind;
	if (kind != BEE_ItemSolid)
		if (ErrCode err = TellProgress(writer, item))
			return err;
	if (ErrCode err = WriteKindPart(writer, item))
		return err;
	if (kind == BEE_ItemComp || kind == BEE_ItemFootage) {
		const uint8_t settings[3] = {};
		if (ErrCode err = BEEp_WriteGuides(writer.file, settings, nullptr))
			return err;
	}
	if (ErrCode err = SLU_EndChunkWrite(writer.file, &list))
		return err;
	// A solid written inside a layer passes false. It is then neither counted toward itemsDone nor
	// announced, which keeps itemsDone in step with the total counted from the folders.
	if (!announce)
		return VT_ErrNone;
	++writer.itemsDone;
	return BEEp_TellShell(BEE_MsgItemWritten, writer.file, BEE_PROJECT_VERSION, 0, nullptr, item, 0, false);
}

// Counts the items first, so that progress has its total before any item is written. It then opens
// the form and writes 'head' and 'nhed'. Next comes a LIST 'fold' chunk with the project window's
// 'fdta' bytes and each top-level item. Last, the shell is given BEE_MsgWriteProject while the
// form is still open, and the form is closed.
ErrCode BEEp_WriteProjectChunks(SLU_File *file, uint32_t value1, uint32_t value2)
{
	BEE_ItemH root = BEEp_Root();
	BEEp_ProjectWriter writer;
	writer.file = file;
	if (ErrCode err = BEE_ForEachItem(root, CountItem, &writer.itemsTotal, BEE_IterFolders))
		return err;
	SLU_Cursor riff, fold;
	if (ErrCode err = SLU_BeginChunkWrite(file, kProjectFormList, 0, BEE_ID_PROJECT_FORM, &riff))
		return err;
	if (ErrCode err = WriteHead(file, value1, value2))
		return err;
	if (ErrCode err = WriteNhed(file))
		return err;
	if (ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, BEEp_ID_FOLD, &fold))
		return err;
	BEE_WindowShared window;
	BEE_GetProjectWindow(&window);
	if (ErrCode err = SLU_WriteAtom(file, BEEp_ID_FDTA, BEEp_FdtaSize, window.bytes))
		return err;
	const LIST_Handle children = BEEp_Children(root);
	for (int32_t i = 0; i < BEEp_Count(children); ++i)
		if (ErrCode err = BEEp_WriteItem(writer, BEEp_At<BEE_ItemH>(children, i), true))
			return err;
	if (ErrCode err = SLU_EndChunkWrite(file, &fold))
		return err;
	// The shell's message comes after 'fold' is closed but before the form is, so whatever the
	// shell writes lands inside the form.
	if (ErrCode err = BEEp_TellShell(BEE_MsgWriteProject, file, BEE_PROJECT_VERSION, 0, nullptr,
	                                 &BEEp_Project(), 0, false))
		return err;
	return SLU_EndChunkWrite(file, &riff);
}
