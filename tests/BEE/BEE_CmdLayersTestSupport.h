/*
 * BEE_CmdLayersTestSupport.h -- what the tests of the layer and mask commands share: a project with
 * a main composition, a nested one and a solid, and snapshots of every layer of the project's
 * compositions (values, stream handles and contents, masks) that compare whole states.
 */
#ifndef BEE_CMD_LAYERS_TEST_SUPPORT_H
#define BEE_CMD_LAYERS_TEST_SUPPORT_H

#include "BEE_CmdTestSupport.h"
#include "BEE_Layer.h"
#include "BEE_LayerCmd.h"

namespace bee_layer_cmd_test {

/* A stream's state; custom streams (markers, orientation) as their keys' bytes. */
inline std::vector<double> AnyStreamState(TDB_StreamHandle stream)
{
	if (!stream)
		return {};
	const TDB_Stream &s = **stream;
	if (!s.desc.customSize)
		return bee_cmd_test::StreamState(stream);
	std::vector<double> out = {(double)s.flags, (double)s.dimensions};
	std::vector<uint8_t> bytes(s.desc.customSize);
	int32_t count = (s.flags & TDB_StreamConstant) ? 1 : 0;
	if (!count)
		TDB_GetNumKeys(stream, &count);
	for (int32_t k = 0; k < count; ++k)
		if (TDB_GetKey(stream, k, bytes.data(), nullptr, nullptr) == 0)
			out.insert(out.end(), bytes.begin(), bytes.end());
	return out;
}

struct MaskState {
	BEE_MaskH mask;
	std::string name;
	uint32_t mode, flags, color;
	std::vector<double> feather, opacity, expansion;
	bool operator==(const MaskState &) const = default;
};

struct LayerState {
	BEE_LayerH layer;
	std::vector<int64_t> values;
	std::string name, comment;
	BEE_ItemH source;
	std::vector<std::pair<TDB_StreamHandle, std::vector<double>>> streams;
	std::vector<MaskState> masks;
	bool operator==(const LayerState &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const LayerState &s)
{
	return os << "{layer " << s.name << "}";
}

inline LayerState Snapshot(BEE_LayerH layer)
{
	const BEE_Layer &r = **layer;
	int64_t film = 0;
	std::memcpy(&film, &r.filmSize, sizeof film);
	LayerState s{layer,
	             {r.kind, r.id, r.parentID, r.inPoint.value, r.inPoint.scale, r.outPoint.value, r.outPoint.scale,
	              r.startTime.value, r.startTime.scale, r.stretchNum, r.stretchDen, r.switches, r.quality,
	              r.label, r.transferMode, r.transferFlags, r.trackMatte, r.lightType, film},
	             r.name,
	             r.comment ? *r.comment : "",
	             r.source,
	             {},
	             {}};
	for (int32_t type = 0; type < BEE_STREAM_STANDARD_END; ++type)
		s.streams.push_back({r.streams[type], AnyStreamState(r.streams[type])});
	int32_t count = 0;
	BEE_GetNumMasks(layer, &count);
	for (int32_t i = 0; i < count; ++i) {
		BEE_MaskH mask = nullptr;
		BEE_GetIndMask(layer, i, &mask);
		const BEE_Mask &m = **mask;
		s.masks.push_back({mask, m.name, m.mode, m.flags, m.color, AnyStreamState(m.feather),
		                   AnyStreamState(m.opacity), AnyStreamState(m.expansion)});
	}
	return s;
}

inline std::vector<BEE_LayerH> Layers(BEE_ItemH comp)
{
	std::vector<BEE_LayerH> out;
	for (int32_t i = 0;; ++i) {
		BEE_LayerH layer = nullptr;
		if (BEE_GetIndLayer(comp, i, &layer) != 0 || !layer)
			return out;
		out.push_back(layer);
	}
}

/* The project with a main composition "Main", a composition "Nested" and a solid "Red" (64 x 48);
 * the undo stacks hold up to 200 steps and start empty. */
class LayerCommandTest : public bee_cmd_test::CommandTest {
protected:
	void SetUp() override
	{
		CommandTest::SetUp();
		BEE_Prefs prefs{};
		ASSERT_EQ(BEE_GetDefaultPrefs(&prefs), 0);
		prefs.undoLevels = 200;
		ASSERT_EQ(BEE_SetPrefs(&prefs), 0);
		ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &comp), 0);
		ASSERT_EQ(BEE_CmdSetItemName(comp, "Main"), 0);
		ASSERT_EQ(BEE_CmdNewComp(nullptr, nullptr, &nested), 0);
		ASSERT_EQ(BEE_CmdSetItemName(nested, "Nested"), 0);
		ASSERT_EQ(BEE_CmdNewSolid(nullptr, "Red", 64, 48, 0xFF0000, &solid), 0);
		ASSERT_EQ(BEE_ClearUndoRedo(), 0);
		messages.Clear();
	}

	/* The items of the project and every layer of its compositions. */
	struct State {
		std::vector<bee_cmd_test::ItemState> items;
		std::vector<std::vector<LayerState>> comps;
		bool operator==(const State &) const = default;
	};
	State Now()
	{
		State state{ProjectState(), {}};
		for (const bee_cmd_test::ItemState &item : state.items) {
			if (item.kind != BEE_ItemComp)
				continue;
			std::vector<LayerState> layers;
			for (BEE_LayerH layer : Layers(item.item))
				layers.push_back(Snapshot(layer));
			state.comps.push_back(layers);
		}
		return state;
	}

	BEE_LayerH NewLayer(BEE_ItemH source, BEE_ItemH into = nullptr)
	{
		BEE_LayerH layer = nullptr;
		EXPECT_EQ(BEE_CmdNewLayer(into ? into : comp, source, -1, &layer), 0);
		return layer;
	}

	BEE_ItemH comp = nullptr;
	BEE_ItemH nested = nullptr;
	BEE_ItemH solid = nullptr;
};

} // namespace bee_layer_cmd_test

#endif
