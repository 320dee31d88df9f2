/*
 * BEE_LayerQuery.cpp -- what a layer tells about itself: its name and info, its source, its
 * parent, its place in its composition, and the look-ups of a composition's layers.
 */
#include "BEE/indep/BEEp_Layer.h"

namespace {

// Yields null instead of failing when comp is not a valid composition item, so a layer whose comp
// field names anything else simply finds no layers.
LIST_Handle LayersOf(BEE_ItemH comp)
{
	return BEEp_IsItem(comp) && BEEp_Rec(comp).kind == BEE_ItemComp ? BEEp_Rec(comp).u.comp.layers : nullptr;
}

// The item check reports its own error first; only a valid item of another kind is then reported
// as strange, together with that kind.
ErrCode CheckComp(BEE_ItemH comp, int32_t site)
{
	if (ErrCode err = BEEp_CheckItem(comp, site))
		return err;
	const int32_t kind = BEEp_Rec(comp).kind;
	return kind == BEE_ItemComp ? VT_ErrNone : BEEp_ReportStrange(site, BEEp_StrCtxComp, kind);
}

// Linear scan of comp's layer list that skips entries failing BEEp_IsLayer; the first layer
// holding id wins, and null means no match or that comp is not a composition.
BEE_LayerH FindID(BEE_ItemH comp, uint32_t id)
{
	const LIST_Handle layers = LayersOf(comp);
	for (int32_t i = 0; i < BEEp_Count(layers); ++i) {
		BEE_LayerH layer = BEEp_At<BEE_LayerH>(layers, i);
		if (BEEp_IsLayer(layer) && BEEp_LayerRec(layer).id == id)
			return layer;
	}
	return nullptr;
}

// The message is chosen by layer kind (light, camera, or any other kind), is reported at error
// severity against the layer-source site, and always ends in a bad-parameter result.
ErrCode NoSource(const BEE_Layer &rec)
{
	const int32_t text = rec.kind == BEE_LayerLight    ? BEEp_StrLightNoSource
	                     : rec.kind == BEE_LayerCamera ? BEEp_StrCameraNoSource
	                                                   : BEEp_StrLayerNoSource;
	Up_ReportErrString(BEEp_Loc(BEEp_SiteLayerSource), U_SevError, BEEp_Str(text));
	return VT_ErrBadParam;
}

} // namespace

// An explicit name always wins; only an unnamed AV layer whose source is a valid item shows its
// source's name. Every other layer shows rec.name as stored, even when that is empty.
void BEEp_ShownLayerName(const BEE_Layer &rec, char name[BEE_NAME_SIZE])
{
	if (rec.name[0] != '\0' || rec.kind != BEE_LayerAV || !BEEp_IsItem(rec.source)) {
		U_CopyString(rec.name, BEE_NAME_SIZE, name);
		return;
	}
	// The buffer is emptied before the item name is asked for.
	name[0] = '\0';
	BEE_GetItemName(rec.source, name);
}

ErrCode BEE_GetLayerName(BEE_LayerH layer, char *name)
{
	// Once name is known to be non-null it is emptied before the layer check, so every later
	// failure still leaves the caller an empty string.
	if (!name)
		return BEEp_BadParam(BEEp_SiteLayerName, "BEE_GetLayerName");
	name[0] = '\0';
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerName))
		return err;
	BEEp_ShownLayerName(BEEp_LayerRec(layer), name);
	return VT_ErrNone;
}

ErrCode BEE_GetLayerInfo(BEE_LayerH layer, BEE_LayerInfo *info)
{
	// info is zeroed before the layer check, so a failed call hands back an all-zero record.
	if (!info)
		return BEEp_BadParam(BEEp_SiteLayerInfo, "BEE_GetLayerInfo");
	*info = BEE_LayerInfo{};
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerInfo))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	BEE_LayerInfo result = {};
	result.kind = rec.kind;
	result.switches = rec.switches;
	result.quality = rec.quality;
	result.stretchNum = rec.stretchNum;
	result.stretchDen = rec.stretchDen;
	BEEp_ShownLayerName(rec, result.name);
	// Source kind and name are filled only when the source is a valid item; an unset or stale
	// source leaves them zero and empty.
	if (BEEp_IsItem(rec.source)) {
		result.sourceKind = BEEp_Rec(rec.source).kind;
		// Footage takes its name from the footage description, while other kinds use the item
		// record's own name; both are truncated to sourceName's size.
		if (result.sourceKind == BEE_ItemFootage) {
			BEE_FootageDesc desc = {};
			BEEp_DescribeFootage(rec.source, &desc);
			U_CopyString(desc.name, sizeof result.sourceName, result.sourceName);
		} else {
			U_CopyString(BEEp_Rec(rec.source).name, sizeof result.sourceName, result.sourceName);
		}
	}
	*info = result;
	return VT_ErrNone;
}

ErrCode BEE_GetLayerSourceNullOK(BEE_LayerH layer, BEE_ItemH *source)
{
	if (!source)
		return BEEp_BadParam(BEEp_SiteLayerSource, "BEE_GetLayerSourceNullOK");
	*source = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerSource))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	// Only AV layers report a source. Lights and cameras yield null with success, and so does an
	// AV layer that has no source.
	if (rec.kind == BEE_LayerAV)
		*source = rec.source;
	return VT_ErrNone;
}

ErrCode BEE_GetLayerSource(BEE_LayerH layer, BEE_ItemH *source)
{
	if (ErrCode err = BEE_GetLayerSourceNullOK(layer, source))
		return err;
	// The call above has already checked the pointer and the layer, so the only new failure here
	// is a missing source, reported by layer kind.
	return *source ? VT_ErrNone : NoSource(BEEp_LayerRec(layer));
}

ErrCode BEE_GetLayerParentLayer(BEE_LayerH layer, BEE_LayerH *parent)
{
	if (!parent)
		return BEEp_BadParam(BEEp_SiteLayerParent, "BEE_GetLayerParentLayer");
	*parent = nullptr;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerParent))
		return err;
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	// A parentID of 0 means no parent. Any other ID is looked up among the layers of the layer's
	// own comp, and an ID no layer holds yields null.
	if (rec.parentID != 0)
		*parent = FindID(rec.comp, (uint32_t)rec.parentID);
	// A layer that names itself as parent reads as having none.
	if (*parent == layer)
		*parent = nullptr;
	return VT_ErrNone;
}

ErrCode BEE_LayerIndex(BEE_LayerH layer, int32_t *index)
{
	if (!index)
		return BEEp_BadParam(BEEp_SiteLayerIndex, "BEE_LayerIndex");
	*index = BEE_NOT_FOUND_INDEX;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerIndex))
		return err;
	const LIST_Handle layers = LayersOf(BEEp_LayerRec(layer).comp);
	// The index is the zero-based position in the comp's list. A layer that is not in the list,
	// such as a new or removed one, keeps BEE_NOT_FOUND_INDEX and still succeeds.
	for (int32_t i = 0; i < BEEp_Count(layers); ++i)
		if (BEEp_At<BEE_LayerH>(layers, i) == layer) {
			*index = i;
			break;
		}
	return VT_ErrNone;
}

ErrCode BEE_GetIndLayer(BEE_ItemH comp, int32_t index, BEE_LayerH *layer)
{
	if (!layer)
		return BEEp_BadParam(BEEp_SiteIndLayer, "BEE_GetIndLayer");
	*layer = nullptr;
	if (ErrCode err = CheckComp(comp, BEEp_SiteIndLayer))
		return err;
	const LIST_Handle layers = LayersOf(comp);
	// An out-of-range index, negative or past the end, yields null with success rather than an
	// error.
	if (index >= 0 && index < BEEp_Count(layers))
		*layer = BEEp_At<BEE_LayerH>(layers, index);
	return VT_ErrNone;
}

ErrCode BEE_LookupLayerID(BEE_ItemH comp, uint32_t id, BEE_LayerH *layer)
{
	if (!layer)
		return BEEp_BadParam(BEEp_SiteLookupLayer, "BEE_LookupLayerID");
	*layer = nullptr;
	if (ErrCode err = CheckComp(comp, BEEp_SiteLookupLayer))
		return err;
	*layer = FindID(comp, id);
	return VT_ErrNone;
}
