/*
 * BEE_CmdLayersNew.cpp -- the handlers of the commands that add, remove, copy and reorder layers:
 * a new layer from an item, a new solid layer, lights and cameras, clearing, duplicating and
 * moving a layer.
 *
 * A layer enters or leaves its composition's list only through BEEp_PlaceLayer, whose undo part
 * owns the layer while it is out; a new layer is handed to it by its first placement, and disposed
 * of here when that fails.
 */
#include "BEE/indep/BEEp_LayerCmd.h"

namespace {

constexpr intptr_t kMaxSolidSize = 30000;

/* The list index of word for a new layer of comp: -1 the top, else 0..count. */
bool NewIndex(BEE_ItemH comp, intptr_t word, int32_t *index)
{
	const intptr_t count = (intptr_t)BEEp_CompLayers(comp).size();
	*index = word == -1 ? 0 : (int32_t)word;
	return word >= -1 && word <= count;
}

/* Puts a layer that is in no list into the record at index, or disposes of it. */
ErrCode Enter(BEEp_UndoRecord &record, BEE_LayerH layer, int32_t index, BEE_CmdArgs *args)
{
	if (ErrCode err = BEEp_PlaceLayer(record, layer, index)) {
		BEEp_DisposeLayer(layer);
		return err;
	}
	args->word[0] = reinterpret_cast<intptr_t>(layer);
	return VT_ErrNone;
}

/* A new light or camera at the top of the composition of word[2], named by word[3]. */
ErrCode NewLightOrCamera(uint32_t kind, int32_t number, uint32_t lightType, BEE_CmdArgs *args,
                         BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ItemH comp = nullptr;
	if (ErrCode err = BEEp_LayerCmdComp(args->word[2], number, &comp))
		return err;
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_NewLayer(comp, kind, nullptr, reinterpret_cast<const char *>(args->word[3]), &layer))
		return err;
	if (kind == BEE_LayerLight && BEEp_LayerRec(layer).lightType != lightType) {
		BEEp_LayerRec(layer).lightType = lightType;
		if (ErrCode err = BEEp_RebuildLayerStreams(layer)) {
			BEEp_DisposeLayer(layer);
			return err;
		}
	}
	return Enter(BEEp_RecordFor(merge, record), layer, 0, args);
}

} // namespace

ErrCode BEEp_CmdNewLayer(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ItemH comp = nullptr;
	if (ErrCode err = BEEp_LayerCmdComp(args->word[2], BEE_CmdIdNewLayer, &comp))
		return err;
	BEE_ItemH source = reinterpret_cast<BEE_ItemH>(args->word[3]);
	if (ErrCode err = BEEp_CheckItem(source, BEEp_SiteLayerCmdItem))
		return err;
	const int32_t kind = BEEp_Rec(source).kind;
	int32_t inside = 0;
	BEE_DoesFolderContainItem(BEEp_Root(), source, &inside);
	int32_t index = 0;
	const bool ok = inside && (kind == BEE_ItemFootage || kind == BEE_ItemSolid || kind == BEE_ItemComp) &&
	                !(kind == BEE_ItemComp && BEEp_CompHolds(source, comp)) &&
	                NewIndex(comp, args->word[4], &index);
	if (!ok)
		return BEEp_CmdBadArg(BEE_CmdIdNewLayer);
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_NewLayer(comp, BEE_LayerAV, source, nullptr, &layer))
		return err;
	return Enter(BEEp_RecordFor(merge, record), layer, index, args);
}

ErrCode BEEp_CmdNewSolidLayer(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ItemH comp = nullptr;
	if (ErrCode err = BEEp_LayerCmdComp(args->word[2], BEE_CmdIdNewSolidLayer, &comp))
		return err;
	const intptr_t width = args->word[4];
	const intptr_t height = args->word[5];
	int32_t index = 0;
	const bool ok = width >= 1 && width <= kMaxSolidSize && height >= 1 && height <= kMaxSolidSize &&
	                NewIndex(comp, args->word[7], &index);
	if (!ok)
		return BEEp_CmdBadArg(BEE_CmdIdNewSolidLayer);
	const char *name = reinterpret_cast<const char *>(args->word[3]);
	BEE_ItemH solid = nullptr;
	if (ErrCode err = BEEp_NewItem(BEE_ItemSolid, name ? name : BEEp_Str(BEEp_StrSolidLayerName), &solid))
		return err;
	BEE_Item &rec = BEEp_Rec(solid);
	rec.u.solid.width = (uint16_t)width;
	rec.u.solid.height = (uint16_t)height;
	rec.u.solid.color = (uint32_t)args->word[6];
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_NewLayer(comp, BEE_LayerAV, solid, nullptr, &layer)) {
		BEEp_DisposeItem(solid);
		return err;
	}
	return Enter(BEEp_RecordFor(merge, record), layer, index, args);
}

ErrCode BEEp_CmdNewLight(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	const intptr_t type = args->word[4];
	if (type < BEE_LightParallel || type > BEE_LightAmbient) {
		BEE_ItemH comp = nullptr;
		if (ErrCode err = BEEp_LayerCmdComp(args->word[2], BEE_CmdIdNewLight, &comp))
			return err;
		return BEEp_CmdBadArg(BEE_CmdIdNewLight);
	}
	return NewLightOrCamera(BEE_LayerLight, BEE_CmdIdNewLight, (uint32_t)type, args, merge, record);
}

ErrCode BEEp_CmdNewCamera(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	return NewLightOrCamera(BEE_LayerCamera, BEE_CmdIdNewCamera, 0, args, merge, record);
}

ErrCode BEEp_CmdClearLayer(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_LayerCmdLayer(args->word[2], BEE_CmdIdClearLayer, &layer))
		return err;
	BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	BEEp_UndoRecord &rec = BEEp_RecordFor(merge, record);
	if (ErrCode err = BEEp_PlaceLayer(rec, layer, BEEp_OUT_OF_LIST))
		return err;
	/* Its children would name a parent that is no longer there. */
	const int32_t id = (int32_t)BEEp_LayerRec(layer).id;
	for (BEE_LayerH other : BEEp_CompLayers(comp)) {
		if (BEEp_LayerRec(other).parentID == id) {
			BEEp_KeepLayerValues(rec, other);
			BEEp_LayerRec(other).parentID = 0;
		}
	}
	return VT_ErrNone;
}

ErrCode BEEp_CmdDuplicateLayer(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_LayerCmdLayer(args->word[2], BEE_CmdIdDuplicateLayer, &layer))
		return err;
	BEE_LayerH copy = nullptr;
	if (ErrCode err = BEEp_DuplicateLayer(layer, &copy))
		return err;
	return Enter(BEEp_RecordFor(merge, record), copy, BEEp_LayerListIndex(layer), args);
}

ErrCode BEEp_CmdLayerReorder(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_LayerH layer = nullptr;
	if (ErrCode err = BEEp_LayerCmdLayer(args->word[2], BEE_CmdIdLayerReorder, &layer))
		return err;
	const intptr_t index = args->word[3];
	if (index < 0 || index >= (intptr_t)BEEp_CompLayers(BEEp_LayerRec(layer).comp).size())
		return BEEp_CmdBadArg(BEE_CmdIdLayerReorder);
	return BEEp_PlaceLayer(BEEp_RecordFor(merge, record), layer, (int32_t)index);
}
