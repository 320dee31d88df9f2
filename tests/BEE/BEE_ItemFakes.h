/*
 * BEE_ItemFakes.h -- footage objects and layers as the import pipeline and the layer model would
 * provide them, for tests of the item queries that ask them.
 */
#ifndef BEE_ITEM_FAKES_H
#define BEE_ITEM_FAKES_H

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BEE.h"
#include "EMUL.h"

namespace bee_test {

struct FakeFootage {
	BEE_FootageDesc desc;
	M_Ratio aspect;
	char path[64];
};

inline ErrCode DescribeFake(Handle footage, BEE_FootageDesc *desc)
{
	*desc = reinterpret_cast<FakeFootage *>(*footage)->desc;
	return 0;
}
inline ErrCode AspectOfFake(Handle footage, M_Ratio *aspect)
{
	*aspect = reinterpret_cast<FakeFootage *>(*footage)->aspect;
	return 0;
}
inline ErrCode PathOfFake(Handle footage, int32_t maxLength, char *path)
{
	std::snprintf(path, (size_t)maxLength, "%s", reinterpret_cast<FakeFootage *>(*footage)->path);
	return 0;
}
inline ErrCode DisposeFake(Handle footage)
{
	DisposeHandle(footage);
	return 0;
}
inline void InstallFakeFootage()
{
	const BEEp_FootageProcs procs = {DescribeFake, AspectOfFake, PathOfFake, DisposeFake};
	BEEp_SetFootageProcs(&procs);
}
/* Attaches a fake footage object to a footage item (which then owns it). */
inline void AttachFootage(BEE_ItemH item, const FakeFootage &fake)
{
	Handle h = NewHandle(sizeof(FakeFootage));
	std::memcpy(*h, &fake, sizeof fake);
	(**item).u.footage.footage = h;
}

/* Layers: records of a name, the composition holding them and what they convert. */
struct FakeLayer {
	char name[BEE_NAME_SIZE];
	BEE_ItemH comp;
	BEE_ItemH source;
	uint32_t convertedTo;
	std::vector<std::string> *masks;
};
using FakeLayerH = FakeLayer **;

inline ErrCode FakeLayerName(BEE_LayerH layer, char name[BEE_NAME_SIZE])
{
	std::memcpy(name, (**reinterpret_cast<FakeLayerH>(layer)).name, BEE_NAME_SIZE);
	return 0;
}
inline ErrCode FakeMaskNames(BEE_LayerH layer, BEEp_NameFunc fn, void *refcon)
{
	for (const std::string &mask : *(**reinterpret_cast<FakeLayerH>(layer)).masks)
		if (ErrCode err = fn(refcon, mask.c_str()))
			return err;
	return 0;
}
inline ErrCode FakeLayerComp(BEE_LayerH layer, BEE_ItemH *comp)
{
	*comp = (**reinterpret_cast<FakeLayerH>(layer)).comp;
	return 0;
}
inline ErrCode FakeConvert(BEE_LayerH layer, uint32_t scale)
{
	(**reinterpret_cast<FakeLayerH>(layer)).convertedTo = scale;
	return 0;
}
/* A layer shows its source over the same span of time. */
inline ErrCode FakeNewer(BEE_LayerH layer, int32_t which, const T_Time *start, const T_Time *duration,
                         uint32_t stamp, BEE_CScanState *scan, int32_t *newer)
{
	BEE_ItemH source = (**reinterpret_cast<FakeLayerH>(layer)).source;
	return source ? BEEp_IsItemNewerInScan(source, which, start, duration, stamp, scan, newer) : 0;
}
inline void InstallFakeLayers()
{
	BEEp_LayerProcs procs = {};
	procs.getName = FakeLayerName;
	procs.forEachMaskName = FakeMaskNames;
	procs.getComp = FakeLayerComp;
	procs.convertScale = FakeConvert;
	procs.isNewerThan = FakeNewer;
	BEEp_SetLayerProcs(&procs);
}

/* Fake layers for one test; their handles are added to compositions' layer lists (and taken out
 * again before the project goes). */
class FakeLayers {
public:
	~FakeLayers()
	{
		for (auto &[layer, list] : added_) {
			int32_t index = -1;
			Handle h = reinterpret_cast<Handle>(layer);
			if (LIST_GetItemPos(list, &h, &index) == 0)
				LIST_Remove(index, list, nullptr, nullptr);
		}
		for (FakeLayerH layer : layers_)
			DisposeHandle(reinterpret_cast<Handle>(layer));
	}
	/* A layer named name in comp (added last to its layer list), showing source. */
	BEE_LayerH Add(BEE_ItemH comp, const char *name, BEE_ItemH source = nullptr,
	               std::vector<std::string> *masks = nullptr)
	{
		FakeLayerH layer = reinterpret_cast<FakeLayerH>(NewHandleClear(sizeof(FakeLayer)));
		std::snprintf((**layer).name, BEE_NAME_SIZE, "%s", name);
		(**layer).comp = comp;
		(**layer).source = source;
		(**layer).masks = masks;
		layers_.push_back(layer);
		if (comp) {
			LIST_Handle list = (**comp).u.comp.layers;
			LIST_Insert(&layer, -1, list);
			added_.push_back({layer, list});
		}
		return reinterpret_cast<BEE_LayerH>(layer);
	}
	static FakeLayer &Rec(BEE_LayerH layer) { return **reinterpret_cast<FakeLayerH>(layer); }

private:
	std::vector<FakeLayerH> layers_;
	std::vector<std::pair<FakeLayerH, LIST_Handle>> added_;
};

} // namespace bee_test

#endif
