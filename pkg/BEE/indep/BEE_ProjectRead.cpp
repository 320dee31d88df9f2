/*
 * BEE_ProjectRead.cpp -- reading a project file: the RIFX 'Egg!' chunk, its version rules and
 * headers, the item tree, damaged sections, and the layers of every composition once all items
 * exist (a layer may use an item that comes later in the file).
 */
#include "BEE/indep/BEEp_ProjectFile.h"

#include <algorithm>
#include <ctime>
#include <cstring>

#include "EMUL.h"
#include "PR.h"

namespace {

// BEEp_SkipSection tries to allocate this many bytes (1,048,576) after an out-of-memory failure,
// and reading goes on only if the allocation succeeds.
constexpr uint32_t kTestAllocationSize = 0x100000;
// Files of this version or later carry an item label in 'idta'. Older files leave the label that
// the new item was made with.
constexpr int16_t kLabelVersion = 16;

// Reports the string at textIndex at the file-read site and returns the document-version error. A
// file that is too new and one that is too old share one error code but show different text.
ErrCode ReportVersion(int32_t textIndex)
{
	Up_ReportErrString(BEEp_Loc(BEEp_SiteFileRead), U_SevError, BEEp_Str(textIndex));
	return VT_ErrDocVersion;
}

ErrCode NotProject(void)
{
	Up_ReportErrString(BEEp_Loc(BEEp_SiteFileRead), U_SevError, BEEp_Str(BEEp_StrFileNotProject));
	return BEE_ErrNotProject;
}

/* Looks at the first 12 bytes before the chunk reader does, so that a file of another kind is
 * told as such rather than as a damaged chunk. */
ErrCode CheckForm(SLU_File *file)
{
	// Bytes 0..3 must be the RIFX id and bytes 8..11 the project form type; bytes 4..7 are not
	// looked at. A read shorter than 12 bytes counts as "not a project" rather than as a read
	// error.
	uint8_t bytes[12];
	int64_t count = sizeof bytes;
	if (ErrCode err = FILE_NRead(file->file, &count, bytes))
		return err;
	if (count < (int64_t)sizeof bytes || BEEp_Get32(bytes) != SLU_ID_RIFX ||
	    BEEp_Get32(bytes + 8) != BEE_ID_PROJECT_FORM)
		return NotProject();
	// Rewinds to the start so that the following SLU_Descend sees the RIFX header itself.
	return FILE_SetPos(file->file, FILE_FromStart, 0);
}

ErrCode ReadHead(BEEp_ProjectReader &reader, const SLU_Cursor &riff, BEEp_ProjectHead *head)
{
	// The buffer is zeroed and may be larger than the head, so bytes past what the atom held read
	// as zero; size tells how much the file really gave.
	uint8_t bytes[BEEp_HeadReadMax] = {};
	uint32_t size = 0;
	if (ErrCode err = SLU_ReadAtom(reader.file, BEEp_ID_HEAD, &riff, sizeof bytes, bytes, &size))
		return err;
	// Two bytes are enough for the version. It is checked before the full head size, so a head of
	// another version gets the newer/older message instead of a damage report.
	if (size < 2)
		return BEEp_FileStrange(BEEp_SiteFileRead);
	head->version = (int16_t)BEEp_Get16(bytes);
	if (head->version > BEE_PROJECT_VERSION)
		return ReportVersion(BEEp_StrFileNewer);
	if (head->version < BEE_PROJECT_OLDEST_VERSION)
		return ReportVersion(BEEp_StrFileOlder);
	// The full head is required only now: for example, a 10-byte head of an allowed version is
	// refused here.
	if (size < BEEp_HeadSize)
		return BEEp_FileStrange(BEEp_SiteFileRead);
	head->values[0] = BEEp_Get32(bytes + 4);
	head->values[1] = BEEp_Get32(bytes + 8);
	head->nextID = BEEp_Get32(bytes + 12);
	head->timeStamp = BEEp_Get32(bytes + 16);
	// The version is kept on the reader because ApplyIdta and every shell message use it.
	reader.version = head->version;
	return SLU_ReadAtom(reader.file, BEEp_ID_NHED, &riff, BEEp_NhedSize, head->nhed, nullptr);
}

/* Whether item lies in the subtree of top (itself included), by its parent chain. */
bool InSubtree(BEE_ItemH item, BEE_ItemH top)
{
	// The depth cap ends the walk after 100000 steps, answering false, even if the parent links
	// form a ring.
	for (int32_t depth = 0; item && depth < 100000; ++depth, item = BEEp_Rec(item).parent)
		if (item == top)
			return true;
	return false;
}

/* Forgets what was registered of a subtree about to be disposed of. */
void Forget(BEEp_ProjectReader &reader, BEE_ItemH top)
{
	// erase returns the following iterator, so std::next is used only when nothing was erased.
	// Both the id map and the pending compositions lose the subtree, so pass two never reaches an
	// item that is about to be freed.
	for (auto it = reader.items.begin(); it != reader.items.end();)
		it = InSubtree(it->second, top) ? reader.items.erase(it) : std::next(it);
	std::erase_if(reader.comps, [top](const BEEp_PendingComp &comp) { return InSubtree(comp.comp, top); });
}


ErrCode TellProgress(BEEp_ProjectReader &reader, BEE_ItemH item)
{
	char name[BEE_NAME_SIZE];
	// The name is copied out, so the progress record points at a local copy rather than into the
	// item's block.
	std::memcpy(name, (**item).name, sizeof name);
	int64_t position = 0;
	FILE_InqPos(reader.file->file, &position);
	BEE_ProjectProgressRec progress = {};
	progress.name = name;
	// For example, position 300000 of a 1200000-byte file gives 0.25. A size of zero gives 0.
	progress.fraction = reader.fileSize > 0 ? (float)((double)position / (double)reader.fileSize) : 0.0f;
	// A nonzero shell answer is kept on the reader so that BEEp_SkipSection returns it instead of
	// skipping on. It also ends the read here.
	reader.shellAnswer = BEE_CallShell(BEE_MSG_PROJECT_PROGRESS, reinterpret_cast<intptr_t>(&progress));
	return reader.shellAnswer;
}

bool ValidRatio(const M_Ratio &ratio)
{
	// Only the scale is checked; callers add sign checks where they need them.
	return ratio.scale != 0;
}

ErrCode ReadCompPart(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, BEE_ItemH item)
{
	uint8_t cdta[BEEp_CdtaReadMax] = {};
	uint32_t size = 0;
	// The buffer is zeroed, and size must reach BEEp_CdtaSize, so fields past a short atom are
	// never trusted.
	if (ErrCode err = SLU_ReadAtom(reader.file, BEEp_ID_CDTA, &chunk, sizeof cdta, cdta, &size))
		return err;
	if (size < BEEp_CdtaSize)
		return BEEp_FileStrange(BEEp_SiteFileRead);
	// The values go into a copy first, so the item's composition part is overwritten only once
	// every checked value is sound. A refused 'cdta' leaves the part as BEEp_NewItem made it.
	BEE_CompPart comp;
	std::memcpy(&comp, &(**item).u.comp, sizeof comp);
	comp.dsf = (BEE_DSF)BEEp_Get32(cdta);
	comp.frameDuration = BEEp_GetTime(cdta + 4);
	comp.currentTime = BEEp_GetTime(cdta + 20);
	comp.workStart = BEEp_GetTime(cdta + 28);
	comp.workDuration = BEEp_GetTime(cdta + 36);
	comp.duration = BEEp_GetTime(cdta + 44);
	comp.flags = BEEp_Get32(cdta + 136);
	comp.width = BEEp_Get16(cdta + 140);
	comp.height = BEEp_Get16(cdta + 142);
	comp.pixelAspect = {(int32_t)BEEp_Get32(cdta + 144), BEEp_Get32(cdta + 148)};
	comp.frameRate = (M_Fixed)BEEp_Get32(cdta + 156);
	comp.furtherTime = BEEp_GetTime(cdta + 164);
	comp.shutterAngle = {(int32_t)BEEp_Get32(cdta + 172), BEEp_Get32(cdta + 176)};
	comp.shutterPhase = {(int32_t)BEEp_Get32(cdta + 180), BEEp_Get32(cdta + 184)};
	/* what later code divides by or sizes with must be sound */
	const bool sound = comp.width >= 1 && comp.height >= 1 && BEE_DSF_H(comp.dsf) >= 1 &&
	                   BEE_DSF_V(comp.dsf) >= 1 && comp.frameRate > 0 && comp.frameDuration.value > 0 &&
	                   comp.frameDuration.scale != 0 && comp.currentTime.scale != 0 &&
	                   comp.workStart.scale != 0 && comp.workDuration.scale != 0 &&
	                   comp.duration.scale != 0 && comp.duration.value > 0 && comp.furtherTime.scale != 0 &&
	                   ValidRatio(comp.pixelAspect) && comp.pixelAspect.value > 0 &&
	                   ValidRatio(comp.shutterAngle) && ValidRatio(comp.shutterPhase);
	if (!sound)
		return BEEp_FileStrange(BEEp_SiteFileRead);
	std::memcpy(&(**item).u.comp, &comp, sizeof comp);

	// The position just after 'cdta' is kept so that the 'prin' lookup and then the layer scan
	// each start from it.
	int64_t position = 0;
	if (ErrCode err = FILE_InqPos(reader.file->file, &position))
		return err;
	SLU_Cursor prin;
	int32_t found = 0;
	if (ErrCode err = SLU_DescendStable(reader.file, SLU_ID_LIST, BEEp_ID_PRIN, &chunk, &prin, &found))
		return err;
	// When a renderer list exists, the reader goes back to the saved position and PR_ReadInstance
	// locates it itself. A renderer already in slot 0 is disposed before it is replaced.
	if (found) {
		if (ErrCode err = FILE_SetPos(reader.file->file, FILE_FromStart, position))
			return err;
		PR_InstanceH instance = nullptr;
		if (ErrCode err = PR_ReadInstance(reader.file, &chunk, &instance, nullptr))
			return err;
		if (Handle old = (**item).u.comp.renderers[0])
			PR_DisposeInstance(reinterpret_cast<PR_InstanceH>(old));
		(**item).u.comp.renderers[0] = reinterpret_cast<Handle>(instance);
	}
	/* the layer chunks are read once every item exists */
	if (ErrCode err = FILE_SetPos(reader.file->file, FILE_FromStart, position))
		return err;
	// Only each layer list's data start and list type are recorded. ReadCompLayers seeks back to
	// them after the whole tree is read, because a layer's source item may come later in the file.
	BEEp_PendingComp pending = {item, {}};
	for (;;) {
		SLU_Cursor layer;
		if (ErrCode err = SLU_Descend(reader.file, SLU_ID_LIST, BEEp_ID_LAYR, &chunk, &layer, &found))
			return err;
		if (!found)
			break;
		pending.layers.push_back({layer.dataStart, layer.listType});
		if (ErrCode err = SLU_Ascend(reader.file, &layer))
			return err;
	}
	// The composition is queued even when it has no layers, so BreakParentRings still runs for it.
	reader.comps.push_back(std::move(pending));
	return VT_ErrNone;
}

ErrCode ReadSolidPart(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, BEE_ItemH item)
{
	uint8_t crdt[BEEp_CrdtSize] = {};
	uint32_t size = 0;
	if (ErrCode err = SLU_ReadAtom(reader.file, BEEp_ID_CRDT, &chunk, sizeof crdt, crdt, &size))
		return err;
	// Width and height are taken from the zeroed buffer before the size check. A short atom gives
	// zeros there, so the same test refuses it.
	const uint16_t width = BEEp_Get16(crdt + 8), height = BEEp_Get16(crdt + 10);
	if (size < BEEp_CrdtSize || width < 1 || height < 1)
		return BEEp_FileStrange(BEEp_SiteFileRead);
	BEE_Item &rec = BEEp_Rec(item);
	rec.u.solid.color = BEEp_Get32(crdt);
	rec.u.solid.width = width;
	rec.u.solid.height = height;
	return VT_ErrNone;
}

ErrCode ReadChildren(BEEp_ProjectReader &reader, const SLU_Cursor &parent, BEE_ItemH folder);

ErrCode ReadFolderPart(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, BEE_ItemH folder)
{
	uint8_t sfdt[BEEp_SfdtSize];
	// 'sfdt' must be present, but its bytes are not used.
	if (ErrCode err = SLU_ReadAtom(reader.file, BEEp_ID_SFDT, &chunk, sizeof sfdt, sfdt, nullptr))
		return err;
	SLU_Cursor list;
	if (ErrCode err = SLU_Descend(reader.file, SLU_ID_LIST, BEEp_ID_SFDR, &chunk, &list, nullptr))
		return err;
	if (ErrCode err = ReadChildren(reader, list, folder))
		return err;
	return SLU_Ascend(reader.file, &list);
}

ErrCode ReadKindPart(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, BEE_ItemH item)
{
	switch (BEEp_Rec(item).kind) {
	case BEE_ItemFolder:
		return ReadFolderPart(reader, chunk, item);
	case BEE_ItemComp:
		return ReadCompPart(reader, chunk, item);
	case BEE_ItemSolid:
		return ReadSolidPart(reader, chunk, item);
	// Footage items keep only their 'idta' fields, and each one counts toward reader.missingFiles.
	case BEE_ItemFootage:
		/* kept without its source until footage can be restored */
		++reader.missingFiles;
		return VT_ErrNone;
	default:
		return VT_ErrNone;
	}
}

/* The record fields of 'idta' (the item is new, made by BEEp_NewItem). */
void ApplyIdta(BEEp_ProjectReader &reader, const uint8_t *idta, BEE_ItemH item)
{
	BEE_Item &rec = BEEp_Rec(item);
	// idOffset shifts every id read from the file: for example, id 5 with offset 1000 becomes
	// 1005. ReadSource looks layer sources up with the same offset.
	rec.id = BEEp_Get32(idta + 16) + reader.idOffset;
	rec.flags = BEEp_Get32(idta + 20);
	if (reader.version >= kLabelVersion)
		rec.label = (int8_t)idta[58];
	const uint32_t date = BEEp_Get32(idta + 80);
	// A zero modification date is replaced by the current time.
	rec.modDate = date ? date : (uint32_t)std::time(nullptr);
}

ErrCode ReadItemParts(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, const uint8_t *idta, BEE_ItemH item)
{
	// A nonzero byte 57 of 'idta' means a comment chunk is present. The comment is attached before
	// the kind-specific part is read.
	if (idta[57]) {
		Handle comment = nullptr;
		if (ErrCode err = BEEp_ReadComment(reader.file, chunk, &comment))
			return err;
		BEEp_Rec(item).comment = comment;
	}
	// Solids send no progress message.
	if (BEEp_Rec(item).kind != BEE_ItemSolid)
		if (ErrCode err = TellProgress(reader, item))
			return err;
	if (ErrCode err = ReadKindPart(reader, chunk, item))
		return err;
	/* a proxy's source is not restored yet */
	if (idta[56])
		++reader.missingFiles;
	return VT_ErrNone;
}

ErrCode ReadChildren(BEEp_ProjectReader &reader, const SLU_Cursor &parent, BEE_ItemH folder)
{
	for (;;) {
		SLU_Cursor chunk;
		int32_t found = 0;
		// The 'item' lists under parent are read one by one until none is left.
		if (ErrCode err = SLU_Descend(reader.file, SLU_ID_LIST, BEEp_ID_ITEM, &parent, &chunk, &found))
			return err;
		if (!found)
			return VT_ErrNone;
		BEE_ItemH item = nullptr;
		// A failed item is dropped when BEEp_SkipSection allows it, and the next item is tried. A
		// null item without an error (a defunct kind) is passed over too.
		if (ErrCode err = BEEp_ReadItem(reader, chunk, &item)) {
			if (ErrCode fatal = BEEp_SkipSection(reader, err))
				return fatal;
		} else if (item) {
			// -1 appends to the folder. If insertion fails, the item and everything it registered
			// are dropped, and the error ends the read.
			if (ErrCode err = BEEp_InsertItem(folder, -1, item)) {
				Forget(reader, item);
				BEEp_DisposeReadItem(item);
				return err;
			}
			// Items are registered under their offset id for ReadSource. An id seen twice keeps
			// the later item.
			reader.items[BEEp_Rec(item).id] = item;
			if (ErrCode err = BEEp_TellShell(BEE_MsgItemRead, reader.file, reader.version, reader.skipped,
			                                 &chunk, item, reader.idOffset, reader.importing))
				return err;
		}
		// Ascending after each item, whether it was read, skipped or passed over, puts the file at
		// the next sibling.
		if (ErrCode err = SLU_Ascend(reader.file, &chunk))
			return err;
	}
}

/* A layer that could not be put into its composition, with the solid read inline for it. */
void DisposeLayerAndSolid(BEE_LayerH layer)
{
	// The source is taken before the layer is disposed. Only a solid without a parent (the state
	// of an inline solid read for this layer) is disposed with it.
	BEE_ItemH source = BEEp_LayerRec(layer).source;
	BEEp_DisposeLayer(layer);
	if (source && BEEp_IsItem(source) && BEEp_Rec(source).kind == BEE_ItemSolid && !BEEp_Rec(source).parent)
		BEEp_DisposeReadItem(source);
}

/* A damaged file may make parents form a ring; the layer where a chain comes back to itself loses
 * its parent, so that every chain ends. */
void BreakParentRings(BEE_ItemH comp)
{
	// Maps layer id to layer, so each parent step is one lookup. With duplicate ids the first
	// layer keeps the key, since emplace does not overwrite.
	std::unordered_map<int32_t, BEE_LayerH> byID;
	const LIST_Handle layers = BEEp_Rec(comp).u.comp.layers;
	const int32_t count = BEEp_Count(layers);
	for (int32_t i = 0; i < count; ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		byID.emplace((int32_t)BEEp_LayerRec(layer).id, layer);
	}
	for (int32_t i = 0; i < count; ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		int32_t steps = 0;
		// A chain that ends (parent 0 or an unknown id) stops the walk, while one still going
		// after count steps has come back on itself. For example, with A→B→A and count 2, the walk
		// from A reaches steps 2 and A's parentID becomes 0; the walk from B then ends at A.
		for (BEE_LayerH at = layer; at && BEEp_LayerRec(at).parentID != 0; ++steps) {
			if (steps >= count) {
				BEEp_LayerRec(layer).parentID = 0;
				break;
			}
			const auto parent = byID.find(BEEp_LayerRec(at).parentID);
			at = parent == byID.end() ? nullptr : parent->second;
		}
	}
}

/* The layers of one composition, in file order. */
ErrCode ReadCompLayers(BEEp_ProjectReader &reader, const BEEp_PendingComp &comp)
{
	for (const BEEp_PendingLayer &pending : comp.layers) {
		SLU_Cursor chunk = {};
		// Goes 8 bytes back from the recorded data start and descends with no parent cursor, so
		// the layer list is found again from its own header.
		if (ErrCode err = FILE_SetPos(reader.file->file, FILE_FromStart, pending.chunkStart - 8))
			return err;
		if (ErrCode err = SLU_Descend(reader.file, SLU_ID_LIST, pending.listType, nullptr, &chunk, nullptr))
			return err;
		BEE_LayerH layer = nullptr;
		// A layer refused by BEEp_ReadLayer is already disposed there; one refused by
		// BEEp_InsertLayer is disposed here together with its inline solid. In both cases
		// BEEp_SkipSection decides whether the next layer is tried.
		ErrCode err = BEEp_ReadLayer(reader, comp.comp, chunk, &layer);
		if (!err) {
			err = BEEp_InsertLayer(layer, -1);
			if (err)
				DisposeLayerAndSolid(layer);
		}
		if (err) {
			if (ErrCode fatal = BEEp_SkipSection(reader, err))
				return fatal;
			continue;
		}
		// The shell hears only of layers that were inserted.
		if (ErrCode shell = BEEp_TellShell(BEE_MsgLayerRead, reader.file, reader.version, reader.skipped,
		                                   &chunk, layer, reader.idOffset, reader.importing))
			return shell;
	}
	return VT_ErrNone;
}

/* Pass two: the layers of every composition read, in file order. */
ErrCode ReadPendingLayers(BEEp_ProjectReader &reader)
{
	for (const BEEp_PendingComp &comp : reader.comps) {
		if (ErrCode err = ReadCompLayers(reader, comp))
			return err;
		// Rings are broken only after all of a composition's layers are in, since a parent may be
		// read after its child.
		BreakParentRings(comp.comp);
	}
	return VT_ErrNone;
}

ErrCode ReadRootFolder(BEEp_ProjectReader &reader, const SLU_Cursor &riff, BEEp_ProjectHead *head, BEE_ItemH root)
{
	SLU_Cursor fold;
	if (ErrCode err = SLU_Descend(reader.file, SLU_ID_LIST, BEEp_ID_FOLD, &riff, &fold, nullptr))
		return err;
	uint32_t size = 0;
	// 'fdta' goes straight into head->window.
	if (ErrCode err = SLU_ReadAtom(reader.file, BEEp_ID_FDTA, &fold, BEEp_FdtaSize, head->window.bytes, &size))
		return err;
	if (ErrCode err = ReadChildren(reader, fold, root))
		return err;
	if (ErrCode err = SLU_Ascend(reader.file, &fold))
		return err;
	// The position after the folder list is kept because pass two seeks around the file. It is
	// restored so the caller can ascend out of the RIFX chunk.
	int64_t afterFold = 0;
	if (ErrCode err = FILE_InqPos(reader.file->file, &afterFold))
		return err;
	if (ErrCode err = ReadPendingLayers(reader))
		return err;
	return FILE_SetPos(reader.file->file, FILE_FromStart, afterFold);
}

} // namespace

ErrCode BEEp_SkipSection(BEEp_ProjectReader &reader, ErrCode err)
{
	// A stop asked for by the shell always wins. After that each skip is counted, and once more
	// than BEEp_MaxSkippedSections have been skipped the error is returned. An out-of-memory error
	// is skipped only if a test block can still be allocated; that block is freed at once.
	if (reader.shellAnswer)
		return reader.shellAnswer;
	if (++reader.skipped > BEEp_MaxSkippedSections)
		return err;
	if (err == VT_ErrOutOfMemory) {
		Handle test = U_AllocateHandleQuiet(kTestAllocationSize, 0);
		if (!test)
			return err;
		DisposeHandle(test);
	}
	return VT_ErrNone;
}

void BEEp_DisposeReadItem(BEE_ItemH item)
{
	if (BEEp_IsItem(item))
		BEEp_DisposeItem(item);
}

ErrCode BEEp_ReadItem(BEEp_ProjectReader &reader, const SLU_Cursor &chunk, BEE_ItemH *item)
{
	*item = nullptr;
	uint8_t idta[BEEp_IdtaSize] = {};
	uint32_t size = 0;
	if (ErrCode err = SLU_ReadAtom(reader.file, BEEp_ID_IDTA, &chunk, sizeof idta, idta, &size))
		return err;
	// The kind is read before the size check, so a short 'idta' of a defunct kind is still passed
	// over without an error.
	const int16_t kind = (int16_t)BEEp_Get16(idta);
	/* the defunct kinds of old files hold nothing that is still used: they are passed over */
	if (kind == BEE_ItemDefunct2 || kind == BEE_ItemDefunct3)
		return VT_ErrNone;
	if (size < BEEp_IdtaSize || kind < BEE_ItemFolder || kind > BEE_ItemFootage)
		return BEEp_FileStrange(BEEp_SiteFileRead);
	char name[BEE_NAME_SIZE];
	std::memcpy(name, idta + 24, sizeof name);
	// The name field may lack a terminator, so its last byte is forced to 0.
	name[BEE_NAME_SIZE - 1] = 0;
	BEE_ItemH made = nullptr;
	if (ErrCode err = BEEp_NewItem(kind, name, &made))
		return err;
	ApplyIdta(reader, idta, made);
	// If a part fails, whatever the item registered (such as a queued composition, or children of
	// a folder) is forgotten before the item is disposed.
	if (ErrCode err = ReadItemParts(reader, chunk, idta, made)) {
		Forget(reader, made);
		BEEp_DisposeReadItem(made);
		return err;
	}
	*item = made;
	return VT_ErrNone;
}

ErrCode BEEp_ReadProjectChunks(BEEp_ProjectReader &reader, BEEp_ProjectHead *head, BEE_ItemH *root)
{
	*root = nullptr;
	*head = {};
	SLU_File *file = reader.file;
	// The file size is used only for progress fractions.
	if (ErrCode err = FILE_InqLargeSize(file->file, &reader.fileSize))
		return err;
	if (ErrCode err = CheckForm(file))
		return err;
	SLU_Cursor riff;
	if (ErrCode err = SLU_Descend(file, SLU_ID_RIFX, BEE_ID_PROJECT_FORM, nullptr, &riff, nullptr))
		return err;
	if (ErrCode err = ReadHead(reader, riff, head))
		return err;
	BEE_ItemH folder = nullptr;
	// The root folder is made here and filled by ReadRootFolder. The RIFX chunk is ascended only
	// after the shell has seen the whole project.
	if (ErrCode err = BEEp_NewItem(BEE_ItemFolder, BEEp_Str(BEEp_StrRootName), &folder))
		return err;
	ErrCode err = ReadRootFolder(reader, riff, head, folder);
	if (!err)
		err = BEEp_TellShell(BEE_MsgReadProject, file, reader.version, reader.skipped, &riff,
		                     &BEEp_Project(), reader.idOffset, reader.importing);
	if (!err)
		err = SLU_Ascend(file, &riff);
	// The id map and the pending list matter only during this read and are emptied on every path
	// that reaches this point.
	reader.items.clear();
	reader.comps.clear();
	/* an import keeps what fitted in memory */
	if (err && !(reader.importing && err == VT_ErrOutOfMemory)) {
		BEEp_DisposeReadItem(folder);
		return err;
	}
	*root = folder;
	return err;
}

/* A comment read back always ends with its terminator. */
ErrCode BEEp_ReadComment(SLU_File *file, const SLU_Cursor &parent, Handle *comment)
{
	Handle text = nullptr;
	// A missing 'cmta' gives a null text and no error, and *comment is left untouched.
	if (ErrCode err = SLU_ReadHandle(file, &parent, BEEp_ID_CMTA, &text))
		return err;
	if (!text)
		return VT_ErrNone;
	const Size size = GetHandleSize(text);
	// For example, "abc" of size 3 grows to 4 with text[3] set to 0, and an empty handle becomes a
	// single 0. If growing fails, the text is freed and out-of-memory is returned.
	if (size == 0 || (*text)[size - 1] != 0) {
		SetHandleSize(text, size + 1);
		if (MemError()) {
			DisposeHandle(text);
			return VT_ErrOutOfMemory;
		}
		(*text)[size] = 0;
	}
	*comment = text;
	return VT_ErrNone;
}
