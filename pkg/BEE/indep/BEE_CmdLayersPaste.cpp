/*
 * BEE_CmdLayersPaste.cpp -- copying layers to a scrap and pasting them into a composition.
 *
 * A layers scrap holds copies of the copied layers, top first, in a list of layer handles. The
 * copies are in no composition's list; each keeps the ID of the layer it copies, so that pasting
 * can give the pasted layers the parents they had among themselves. A copy owns what a layer owns
 * (and its own solid, for a solid that lives in its layer), and dies with the scrap.
 */
#include "BEE/indep/BEEp_LayerCmd.h"

#include <algorithm>
#include <map>

namespace {

constexpr uint32_t kCircularSolidColor = 0xFF0000;

intptr_t W(const void *p)
{
	return reinterpret_cast<intptr_t>(p);
}

std::vector<BEE_LayerH> ScrapLayers(BEE_ScrapH scrap)
{
	std::vector<BEE_LayerH> layers;
	const LIST_Handle list = (**scrap).items;
	for (int32_t i = 0; i < BEEp_Count(list); ++i)
		layers.push_back(BEEp_At<BEE_LayerH>(list, i));
	return layers;
}

/* A layers scrap whose copies are all sound. */
bool IsLayersScrap(BEE_ScrapH scrap)
{
	if (!scrap || GetHandleSize(reinterpret_cast<Handle>(scrap)) != (Size)sizeof(BEE_Scrap) ||
	    (**scrap).kind != BEE_ScrapLayers || !(**scrap).items)
		return false;
	const std::vector<BEE_LayerH> layers = ScrapLayers(scrap);
	return std::all_of(layers.begin(), layers.end(), [](BEE_LayerH l) { return BEEp_IsLayer(l); });
}

bool InProject(BEE_ItemH item)
{
	int32_t inside = 0;
	return BEEp_IsItem(item) && BEEp_Root() && BEE_DoesFolderContainItem(BEEp_Root(), item, &inside) == 0 && inside;
}

/* What the pasted copy of a scrap layer uses as its source: its own, or, where that would make
 * the composition hold itself, a red solid of the same size in its place. A source that left the
 * project cannot be pasted (3). */
ErrCode PasteSource(BEE_ItemH comp, BEE_LayerH copy)
{
	BEE_ItemH source = BEEp_LayerRec(copy).source;
	if (!source)
		return VT_ErrNone;
	const bool own = BEEp_IsItem(source) && BEEp_Rec(source).kind == BEE_ItemSolid && !BEEp_Rec(source).parent;
	if (!own && !InProject(source))
		return BEEp_CmdBadArg(BEE_CmdIdPasteLayer);
	if (BEEp_Rec(source).kind != BEE_ItemComp || !BEEp_CompHolds(source, comp))
		return VT_ErrNone;
	Up_ReportErrString(BEEp_Loc(BEEp_SiteLayerCmdPaste), U_SevWarning, BEEp_Str(BEEp_StrCircularPaste));
	const uint16_t width = BEEp_Rec(source).u.comp.width;
	const uint16_t height = BEEp_Rec(source).u.comp.height;
	BEE_ItemH solid = nullptr;
	if (ErrCode err = BEEp_NewItem(BEE_ItemSolid, BEEp_Str(BEEp_StrCircularSolidName), &solid))
		return err;
	BEE_Item &rec = BEEp_Rec(solid);
	rec.u.solid.width = width;
	rec.u.solid.height = height;
	rec.u.solid.color = kCircularSolidColor;
	BEEp_LayerRec(copy).source = solid;
	return VT_ErrNone;
}

/* A copy of a scrap layer made for comp (a fresh ID there). */
ErrCode CopyFor(BEE_ItemH comp, BEE_LayerH layer, BEE_LayerH *copy)
{
	BEE_ItemH home = BEEp_LayerRec(layer).comp;
	BEEp_LayerRec(layer).comp = comp;
	const ErrCode err = BEEp_DuplicateLayer(layer, copy);
	BEEp_LayerRec(layer).comp = home;
	if (err)
		return err;
	if (ErrCode e = PasteSource(comp, *copy)) {
		BEEp_DisposeLayer(*copy);
		*copy = nullptr;
		return e;
	}
	return VT_ErrNone;
}

/* The parents of the pasted layers: a parent pasted with them becomes the new copy; another one is
 * kept when it is a layer of comp (pasting where the layers were copied from), else dropped. */
void Reparent(BEE_ItemH comp, const std::vector<BEE_LayerH> &originals, const std::vector<BEE_LayerH> &pasted)
{
	std::map<int32_t, int32_t> ids;
	for (size_t i = 0; i < originals.size(); ++i)
		ids[(int32_t)BEEp_LayerRec(originals[i]).id] = (int32_t)BEEp_LayerRec(pasted[i]).id;
	const std::vector<BEE_LayerH> present = BEEp_CompLayers(comp);
	for (BEE_LayerH layer : pasted) {
		int32_t &parent = BEEp_LayerRec(layer).parentID;
		if (!parent)
			continue;
		if (const auto it = ids.find(parent); it != ids.end()) {
			parent = it->second;
			continue;
		}
		const bool kept = std::any_of(present.begin(), present.end(), [&](BEE_LayerH l) {
			return std::find(pasted.begin(), pasted.end(), l) == pasted.end() && (int32_t)BEEp_LayerRec(l).id == parent;
		});
		if (!kept)
			parent = 0;
	}
}

/* The order of the layers to copy: as they stand in their composition, top first. */
ErrCode CopyOrder(const BEE_LayerH *layers, int32_t count, std::vector<BEE_LayerH> *ordered)
{
	if (!layers || count < 1)
		return BEEp_BadParam(BEEp_SiteLayerCmdPaste, "BEE_CopyLayersToScrap");
	BEE_ItemH comp = nullptr;
	std::vector<std::pair<int32_t, BEE_LayerH>> byIndex;
	for (int32_t i = 0; i < count; ++i) {
		BEE_LayerH layer = layers[i];
		if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteLayerCmdPaste))
			return err;
		if (BEEp_LayerListIndex(layer) < 0 || !InProject(BEEp_LayerRec(layer).comp) ||
		    (comp && BEEp_LayerRec(layer).comp != comp))
			return BEEp_BadParam(BEEp_SiteLayerCmdPaste, "BEE_CopyLayersToScrap");
		comp = BEEp_LayerRec(layer).comp;
		byIndex.push_back({BEEp_LayerListIndex(layer), layer});
	}
	std::sort(byIndex.begin(), byIndex.end());
	byIndex.erase(std::unique(byIndex.begin(), byIndex.end()), byIndex.end());
	for (const auto &entry : byIndex)
		ordered->push_back(entry.second);
	return VT_ErrNone;
}

BEE_ScrapHeader HeaderOf(BEE_ItemH comp)
{
	const BEE_CompPart &part = BEEp_Rec(comp).u.comp;
	BEE_ScrapHeader header = {};
	header.frameDuration = part.frameDuration;
	header.sourceWidth = part.width;
	header.sourceHeight = part.height;
	header.sourcePixelAspect = part.pixelAspect;
	header.compPixelAspect = part.pixelAspect;
	return header;
}

} // namespace

void BEEp_DisposeScrapLayers(LIST_Handle layers)
{
	const int32_t count = BEEp_Count(layers);
	for (int32_t i = 0; i < count; ++i)
		BEEp_DisposeLayer(BEEp_At<BEE_LayerH>(layers, i));
}

ErrCode BEEp_CmdPasteLayer(BEE_CmdArgs *args, BEEp_UndoRecord *merge, std::unique_ptr<BEEp_UndoRecord> *record)
{
	BEE_ItemH comp = nullptr;
	if (ErrCode err = BEEp_LayerCmdComp(args->word[2], BEE_CmdIdPasteLayer, &comp))
		return err;
	BEE_ScrapH scrap = reinterpret_cast<BEE_ScrapH>(args->word[3]);
	const intptr_t index = args->word[4];
	if (!IsLayersScrap(scrap) || index < -1 || index > (intptr_t)BEEp_CompLayers(comp).size())
		return BEEp_CmdBadArg(BEE_CmdIdPasteLayer);
	const std::vector<BEE_LayerH> originals = ScrapLayers(scrap);
	std::vector<BEE_LayerH> pasted;
	for (BEE_LayerH layer : originals) {
		BEE_LayerH copy = nullptr;
		if (ErrCode err = CopyFor(comp, layer, &copy)) {
			for (BEE_LayerH made : pasted)
				BEEp_DisposeLayer(made);
			return err;
		}
		pasted.push_back(copy);
	}
	/* The copies enter the list one below the other; the record owns each from its placement on,
	 * and a failure leaves the ones already placed for the dispatcher to drop with the record. */
	BEEp_UndoRecord &rec = BEEp_RecordFor(merge, record);
	int32_t at = index == -1 ? 0 : (int32_t)index;
	for (size_t i = 0; i < pasted.size(); ++i, ++at) {
		if (ErrCode err = BEEp_PlaceLayer(rec, pasted[i], at)) {
			rec.Swap();
			for (size_t j = i; j < pasted.size(); ++j)
				BEEp_DisposeLayer(pasted[j]);
			return err;
		}
	}
	Reparent(comp, originals, pasted);
	args->word[0] = W(pasted.empty() ? nullptr : pasted.front());
	return VT_ErrNone;
}

ErrCode BEE_CopyLayersToScrap(const BEE_LayerH *layers, int32_t count, BEE_ScrapH *scrap)
{
	if (!scrap)
		return BEEp_BadParam(BEEp_SiteLayerCmdPaste, "BEE_CopyLayersToScrap");
	*scrap = nullptr;
	std::vector<BEE_LayerH> ordered;
	if (ErrCode err = CopyOrder(layers, count, &ordered))
		return err;
	BEE_ScrapH made = nullptr;
	if (ErrCode err = BEE_NewScrap(&made))
		return err;
	LIST_Handle list = nullptr;
	if (ErrCode err = BEEp_NewHandleList(&list)) {
		BEE_DisposeScrap(made);
		return err;
	}
	(**made).kind = BEE_ScrapLayers;
	(**made).header = HeaderOf(BEEp_LayerRec(ordered.front()).comp);
	(**made).items = list;
	for (BEE_LayerH layer : ordered) {
		BEE_LayerH copy = nullptr;
		ErrCode err = BEEp_DuplicateLayer(layer, &copy);
		if (!err) {
			BEEp_LayerRec(copy).id = BEEp_LayerRec(layer).id;
			err = LIST_Insert(&copy, -1, (**made).items);
			if (err)
				BEEp_DisposeLayer(copy);
		}
		if (err) {
			BEE_DisposeScrap(made);
			return err;
		}
	}
	*scrap = made;
	return VT_ErrNone;
}

ErrCode BEE_CmdPasteLayersIntoComp(BEE_ItemH comp, BEE_ScrapH scrap, int32_t index, BEE_LayerH *first)
{
	if (first)
		*first = nullptr;
	BEE_CmdArgs args = {{0, 0, W(comp), W(scrap), index}};
	const ErrCode err = BEEp_InGroup(nullptr, BEE_CmdIdPasteLayer, [&] { return BEE_DoCommand(BEE_CmdIdPasteLayer, &args); });
	if (!err && first)
		*first = reinterpret_cast<BEE_LayerH>(args.word[0]);
	return err;
}
