/*
 * BEE_LayerRecord.cpp -- layer records: creation with the defaults of each kind, disposal with
 * what they own, copies, and their place in a composition's layer list and among their source's
 * users.
 */
#include "BEE/indep/BEEp_Layer.h"

#include "EMUL.h"

namespace {

bool IsComp(BEE_ItemH item)
{
	return BEEp_IsItem(item) && BEEp_Rec(item).kind == BEE_ItemComp;
}

/* Whether comp appears anywhere among the sources that item uses (item itself included). */
bool Uses(BEE_ItemH item, BEE_ItemH comp, int32_t depth = 0)
{
	// The item itself counts as using comp. This is what rejects a layer whose source is the very
	// comp it would sit in.
	if (item == comp)
		return true;
	// Non-comp items have no layers, so the search ends there. The depth cap answers false beyond
	// 1001 nested levels instead of recursing further.
	if (!IsComp(item) || depth > 1000)
		return false;
	const LIST_Handle layers = BEEp_Rec(item).u.comp.layers;
	for (int32_t i = 0; i < BEEp_Count(layers); ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		// Descends through each layer's source. For example, if comp A holds a layer of comp B and
		// B holds a layer of comp C, then Uses(A, C) is true at depth 2.
		if (BEEp_IsLayer(layer) && Uses(BEEp_LayerRec(layer).source, comp, depth + 1))
			return true;
	}
	return false;
}

bool IdTaken(BEE_ItemH comp, uint32_t id)
{
	// Reads the comp member of the item union without checking its kind, so comp must already be
	// known to be a composition.
	const LIST_Handle layers = BEEp_Rec(comp).u.comp.layers;
	for (int32_t i = 0; i < BEEp_Count(layers); ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		if (BEEp_IsLayer(layer) && BEEp_LayerRec(layer).id == id)
			return true;
	}
	return false;
}

/* A project-wide fresh ID (so that layers made together differ) that no layer of comp holds. */
uint32_t FreshLayerID(BEE_ItemH comp)
{
	// Zero is never handed out because a parentID of 0 means no parent. The loop draws again until
	// the ID is free among comp's layers.
	uint32_t id = 0;
	do
		BEE_FreshID(&id);
	while (id == 0 || IdTaken(comp, id));
	return id;
}

/* The default name of a light or camera: "Light <n>" / "Camera <n>", unique among comp's layers. */
ErrCode DefaultName(BEE_ItemH comp, uint32_t kind, char name[BEE_NAME_SIZE])
{
	// The base text is copied into name first so that BEE_MakeUniqueName can adjust it in place
	// within comp's layer names.
	U_CopyString(BEEp_Str(kind == BEE_LayerLight ? BEEp_StrDefaultLightName : BEEp_StrDefaultCameraName),
	             BEE_NAME_SIZE, name);
	return BEE_MakeUniqueName(BEE_NameScopeLayers, comp, nullptr, 0, name);
}

/* The out point of a new layer: its source duration. */
ErrCode InitialTimes(BEE_LayerH layer)
{
	BEE_Layer &rec = BEEp_LayerRec(layer);
	// In and start points are 0 in the comp's frame scale. The out point is the source duration
	// converted into that same scale.
	const uint32_t scale = BEEp_LayerStreamScale(rec);
	rec.inPoint = {0, scale};
	rec.startTime = {0, scale};
	T_Time duration;
	if (ErrCode err = BEE_GetSourceDuration(layer, &duration))
		return err;
	T_Time out;
	if (ErrCode err = T_ConvTime(&duration, scale, &out, nullptr))
		return err;
	// This writes through a fresh BEEp_LayerRec rather than through rec, which was taken before
	// the two calls above.
	BEEp_LayerRec(layer).outPoint = out;
	return VT_ErrNone;
}

ErrCode Fill(BEE_LayerH layer, BEE_ItemH comp, uint32_t kind, BEE_ItemH source, const char *name)
{
	// Kind, magic, comp and source are set first because the later steps read them back from the
	// record. FreshLayerID and DefaultName use comp, InitialTimes uses comp and the layer, and
	// BEEp_AddMissingStreams uses kind, switches and light type.
	BEE_Layer &rec = BEEp_LayerRec(layer);
	rec.kind = kind;
	rec.magic = BEE_LAYER_MAGIC;
	rec.comp = comp;
	rec.source = source;
	rec.id = FreshLayerID(comp);
	rec.stretchNum = 1;
	rec.stretchDen = 1;
	rec.quality = BEE_QualityBest;
	rec.switches = BEE_SwitchVideo | BEE_SwitchEffects;
	// The audio switch is turned on only for AV layers whose source item is flagged as having
	// audio.
	if (kind == BEE_LayerAV && source && (BEEp_Rec(source).flags & BEE_ItemFlagHasAudio))
		rec.switches |= BEE_SwitchAudio;
	/* lights and cameras start looking at their point of interest */
	if (kind != BEE_LayerAV)
		rec.switches |= BEE_SwitchOrientPOI;
	// A spot light keeps an anchor stream, which is named point of interest.
	// BEEp_LayerHasStreamType gives point and ambient lights none.
	if (kind == BEE_LayerLight)
		rec.lightType = BEE_LightSpot;
	// A given name is truncated to BEE_NAME_SIZE. An unnamed AV layer stays empty so that its
	// shown name falls back to its source's name, while lights and cameras get a unique default.
	char text[BEE_NAME_SIZE] = "";
	if (name)
		U_CopyString(name, BEE_NAME_SIZE, text);
	else if (kind != BEE_LayerAV)
		if (ErrCode err = DefaultName(comp, kind, text))
			return err;
	std::memcpy(BEEp_LayerRec(layer).name, text, BEE_NAME_SIZE);
	// Times and streams come last because stream defaults depend on the switches and light type
	// set above. On failure, BEEp_NewLayer disposes of the partly filled record.
	if (ErrCode err = InitialTimes(layer))
		return err;
	return BEEp_AddMissingStreams(layer);
}

/* Frees what the record owns; the handle itself stays. */
void DisposeContents(BEE_LayerH layer)
{
	// Each owned block's field is nulled after it is freed. Clearing magic stops the record
	// matching BEE_LAYER_MAGIC.
	BEE_Layer &rec = BEEp_LayerRec(layer);
	BEEp_DisposeLayerStreams(rec);
	BEEp_DisposeLayerMasks(rec);
	if (rec.parade) {
		DisposeHandle(rec.parade);
		rec.parade = nullptr;
	}
	if (rec.comment) {
		DisposeHandle(rec.comment);
		rec.comment = nullptr;
	}
	if (rec.guides) {
		LIST_Dispose(rec.guides, nullptr);
		rec.guides = nullptr;
	}
	rec.magic = 0;
}

/* A solid in no folder lives inside its layer (a new solid layer, a solid read inline from a
 * project file): it belongs to that layer alone. */
bool OwnsSolid(const BEE_Layer &rec)
{
	// Only a solid item with no parent counts as owned. A solid placed in a folder is shared and
	// outlives its layers.
	return rec.source && BEEp_IsItem(rec.source) && BEEp_Rec(rec.source).kind == BEE_ItemSolid &&
	       !BEEp_Rec(rec.source).parent;
}

/* The layer's own solid dies with it. */
void DisposeOwnSolid(BEE_LayerH layer)
{
	if (OwnsSolid(BEEp_LayerRec(layer))) {
		BEE_ItemH solid = BEEp_LayerRec(layer).source;
		// The source field is cleared before the solid is freed, so the record never names a freed
		// item.
		BEEp_LayerRec(layer).source = nullptr;
		BEEp_DisposeItem(solid);
	}
}

/* A copy of a layer gets a copy of the solid the original owns. */
ErrCode CopyOwnSolid(BEE_LayerH copy)
{
	// The copy still names the original's solid until the new one is stored. If creation fails,
	// BEEp_DuplicateLayer's cleanup calls DisposeContents but not DisposeOwnSolid, so the
	// original's solid survives.
	if (!OwnsSolid(BEEp_LayerRec(copy)))
		return VT_ErrNone;
	BEE_ItemH original = BEEp_LayerRec(copy).source;
	BEE_ItemH solid = nullptr;
	// The new solid takes its name from the original at creation; size, colour, label and flags
	// are then copied field by field.
	if (ErrCode err = BEEp_NewItem(BEE_ItemSolid, BEEp_Rec(original).name, &solid))
		return err;
	BEE_Item &rec = BEEp_Rec(solid);
	rec.u.solid.width = BEEp_Rec(original).u.solid.width;
	rec.u.solid.height = BEEp_Rec(original).u.solid.height;
	rec.u.solid.color = BEEp_Rec(original).u.solid.color;
	rec.label = BEEp_Rec(original).label;
	rec.flags = BEEp_Rec(original).flags;
	BEEp_LayerRec(copy).source = solid;
	return VT_ErrNone;
}

// Returns the first position of layer, or -1 when it is absent.
int32_t IndexIn(LIST_Handle list, BEE_LayerH layer)
{
	for (int32_t i = 0; i < BEEp_Count(list); ++i)
		if (BEEp_At<BEE_LayerH>(list, i) == layer)
			return i;
	return -1;
}

void Unregister(BEE_LayerH layer)
{
	// Drops layer from its source's users. Nothing happens when the source is not a valid item or
	// the layer is not listed.
	BEE_ItemH source = BEEp_LayerRec(layer).source;
	if (!BEEp_IsItem(source))
		return;
	const LIST_Handle users = BEEp_Rec(source).users;
	if (const int32_t at = IndexIn(users, layer); at >= 0)
		LIST_Remove(at, users, nullptr, nullptr);
}

/* Copies of the blocks a layer owns into copy (whose fields still name the original's). */
ErrCode CopyOwned(BEE_LayerH copy)
{
	// The copy starts as a byte copy, so its fields name the original's blocks. They are saved and
	// cleared first so that, if any step fails, DisposeContents on the copy frees only what was
	// duplicated and never the original's blocks.
	BEE_Layer &rec = BEEp_LayerRec(copy);
	TDB_StreamHandle originals[BEE_STREAM_STANDARD_END];
	std::memcpy(originals, rec.streams, sizeof originals);
	const LIST_Handle masks = rec.masks;
	const Handle parade = rec.parade;
	const Handle comment = rec.comment;
	const LIST_Handle guides = rec.guides;
	std::memset(rec.streams, 0, sizeof rec.streams);
	rec.masks = nullptr;
	rec.parade = rec.comment = nullptr;
	rec.guides = nullptr;
	// Each standard stream slot that is set is duplicated into the same slot; empty slots stay
	// null.
	for (int32_t type = 0; type < BEE_STREAM_STANDARD_END; ++type) {
		if (!originals[type])
			continue;
		TDB_StreamHandle stream = nullptr;
		if (ErrCode err = TDB_DuplicateStream(originals[type], &stream))
			return err;
		BEEp_LayerRec(copy).streams[type] = stream;
	}
	LIST_Handle maskCopy = nullptr;
	if (ErrCode err = BEEp_DuplicateMaskList(masks, &maskCopy))
		return err;
	BEEp_LayerRec(copy).masks = maskCopy;
	const Handle blocks[2] = {parade, comment};
	Handle copies[2] = {};
	// If the comment's copy fails, the parade's copy is freed here, because neither copy has been
	// stored in the record yet.
	for (int32_t i = 0; i < 2; ++i)
		if (blocks[i])
			if (ErrCode err = U_DuplicateHandle(blocks[i], BEEp_Str(BEEp_StrAllocLayer), &copies[i])) {
				if (copies[0])
					DisposeHandle(copies[0]);
				return err;
			}
	BEEp_LayerRec(copy).parade = copies[0];
	BEEp_LayerRec(copy).comment = copies[1];
	// Guides are duplicated only when the original has a list; otherwise the copy keeps null.
	if (guides) {
		LIST_Handle guideCopy = nullptr;
		if (ErrCode err = LIST_Duplicate(guides, &guideCopy))
			return err;
		BEEp_LayerRec(copy).guides = guideCopy;
	}
	return VT_ErrNone;
}

} // namespace

ErrCode BEEp_NewLayer(BEE_ItemH comp, uint32_t kind, BEE_ItemH source, const char *name, BEE_LayerH *layer)
{
	if (!layer)
		return BEEp_BadParam(BEEp_SiteNewLayer, "BEEp_NewLayer");
	*layer = nullptr;
	if (ErrCode err = BEEp_CheckItem(comp, BEEp_SiteNewLayer))
		return err;
	if (BEEp_Rec(comp).kind != BEE_ItemComp)
		return BEEp_ReportStrange(BEEp_SiteNewLayer, BEEp_StrCtxComp, BEEp_Rec(comp).kind);
	// kind is unsigned, so this one bound rejects every value past camera.
	if (kind > BEE_LayerCamera)
		return BEEp_ReportStrange(BEEp_SiteNewLayer, BEEp_StrCtxLayer, (int32_t)kind);
	// A source is allowed only for AV layers, must be a comp, solid or footage item, and must not
	// contain comp at any depth. This stops a comp from being placed inside itself, directly or
	// through nesting.
	if (source) {
		if (ErrCode err = BEEp_CheckItem(source, BEEp_SiteNewLayer))
			return err;
		const int32_t sourceKind = BEEp_Rec(source).kind;
		if (kind != BEE_LayerAV ||
		    (sourceKind != BEE_ItemComp && sourceKind != BEE_ItemSolid && sourceKind != BEE_ItemFootage) ||
		    Uses(source, comp))
			return BEEp_BadParam(BEEp_SiteNewLayer, "BEEp_NewLayer");
	}
	// The block is cleared so that every field Fill does not set starts at zero. DisposeContents
	// after a failed Fill then finds null for blocks that were never made.
	Handle block = U_AllocateHandleClear(BEEp_Loc(BEEp_SiteNewLayer), BEEp_Str(BEEp_StrAllocLayer),
	                                     sizeof(BEE_Layer), 0);
	if (!block)
		return VT_ErrOutOfMemory;
	BEE_LayerH h = reinterpret_cast<BEE_LayerH>(block);
	if (ErrCode err = Fill(h, comp, kind, source, name)) {
		DisposeContents(h);
		DisposeHandle(block);
		return err;
	}
	*layer = h;
	return VT_ErrNone;
}

ErrCode BEEp_DisposeLayer(BEE_LayerH layer)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteDisposeLayer))
		return err;
	BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	// A layer still listed in its comp is refused; BEEp_RemoveLayer must come first. The contents
	// go first, then the owned solid, then the handle.
	if (IsComp(comp) && IndexIn(BEEp_Rec(comp).u.comp.layers, layer) >= 0)
		return BEEp_BadParam(BEEp_SiteDisposeLayer, "BEEp_DisposeLayer");
	DisposeContents(layer);
	DisposeOwnSolid(layer);
	DisposeHandle(reinterpret_cast<Handle>(layer));
	return VT_ErrNone;
}

ErrCode BEEp_InsertLayer(BEE_LayerH layer, int32_t index)
{
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteInsertLayer))
		return err;
	BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	if (ErrCode err = BEEp_CheckItem(comp, BEEp_SiteInsertLayer))
		return err;
	if (BEEp_Rec(comp).kind != BEE_ItemComp)
		return BEEp_ReportStrange(BEEp_SiteInsertLayer, BEEp_StrCtxComp, BEEp_Rec(comp).kind);
	const LIST_Handle layers = BEEp_Rec(comp).u.comp.layers;
	BEE_ItemH source = BEEp_LayerRec(layer).source;
	// The index may be -1 up to the current count. Also refused are a layer already present, a
	// source that is not a valid item, and a source that now contains comp, since the contents may
	// have changed since creation.
	if (index < -1 || index > BEEp_Count(layers) || IndexIn(layers, layer) >= 0 ||
	    (source && (!BEEp_IsItem(source) || Uses(source, comp))))
		return BEEp_BadParam(BEEp_SiteInsertLayer, "BEEp_InsertLayer");
	if (ErrCode err = LIST_Insert(&layer, index, layers))
		return err;
	// The layer is registered among its source's users. If that fails, the comp insertion is
	// undone so that the layer is in neither list.
	if (source)
		if (ErrCode err = LIST_Insert(&layer, -1, BEEp_Rec(source).users)) {
			LIST_Remove(IndexIn(layers, layer), layers, nullptr, nullptr);
			return err;
		}
	return VT_ErrNone;
}

ErrCode BEEp_RemoveLayer(BEE_LayerH layer, int32_t *index)
{
	if (index)
		*index = BEE_NOT_FOUND_INDEX;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteRemoveLayer))
		return err;
	BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	if (ErrCode err = BEEp_CheckItem(comp, BEEp_SiteRemoveLayer))
		return err;
	// A comp field that names a valid item of another kind gives a null list. The layer is then
	// not found there and is rejected as a bad parameter.
	const LIST_Handle layers = BEEp_Rec(comp).kind == BEE_ItemComp ? BEEp_Rec(comp).u.comp.layers : nullptr;
	const int32_t at = IndexIn(layers, layer);
	if (at < 0)
		return BEEp_BadParam(BEEp_SiteRemoveLayer, "BEEp_RemoveLayer");
	if (ErrCode err = LIST_Remove(at, layers, nullptr, nullptr))
		return err;
	// The layer is unregistered from its source only after the list removal succeeds. On success,
	// index reports the position the layer had.
	Unregister(layer);
	if (index)
		*index = at;
	return VT_ErrNone;
}

ErrCode BEEp_DuplicateLayer(BEE_LayerH layer, BEE_LayerH *copy)
{
	if (!copy)
		return BEEp_BadParam(BEEp_SiteDuplicateLayer, "BEEp_DuplicateLayer");
	*copy = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteDuplicateLayer))
		return err;
	Handle block = U_AllocateHandle(BEEp_Loc(BEEp_SiteDuplicateLayer), BEEp_Str(BEEp_StrAllocLayer),
	                                sizeof(BEE_Layer), 0);
	if (!block)
		return VT_ErrOutOfMemory;
	// The whole record is byte-copied, including comp, source, switches and times. CopyOwned and
	// CopyOwnSolid then replace every block the original owns.
	std::memcpy(*block, *layer, sizeof(BEE_Layer));
	BEE_LayerH h = reinterpret_cast<BEE_LayerH>(block);
	if (ErrCode err = CopyOwned(h)) {
		DisposeContents(h);
		DisposeHandle(block);
		return err;
	}
	if (ErrCode err = CopyOwnSolid(h)) {
		DisposeContents(h);
		DisposeHandle(block);
		return err;
	}
	// The copy gets a new ID only when its comp is a composition; otherwise it keeps the
	// original's ID. Like a new layer, it is neither inserted nor registered with its source.
	BEE_ItemH comp = BEEp_LayerRec(h).comp;
	if (IsComp(comp))
		BEEp_LayerRec(h).id = FreshLayerID(comp);
	*copy = h;
	return VT_ErrNone;
}

/* ---- the procedure that composition disposal calls -------------------------------------------- */

ErrCode BEEp_DisposeLayerOfComp(BEE_LayerH layer)
{
	// Entries that fail BEEp_IsLayer are skipped with success. Unlike BEEp_DisposeLayer, this does
	// not check list membership, but it unregisters from the source's users before freeing.
	if (!BEEp_IsLayer(layer))
		return VT_ErrNone;
	Unregister(layer);
	DisposeContents(layer);
	DisposeOwnSolid(layer);
	DisposeHandle(reinterpret_cast<Handle>(layer));
	return VT_ErrNone;
}
