/*
 * Fuzz harness of the project file reader: opens the input as a project file in place of a small
 * project and, when it is accepted, uses the project as a client would: walks its items and
 * layers, saves it and opens what was saved. A refused input must leave the small project whole.
 */
#include "FuzzSupport.h"

#include "BEE_Layer.h"
#include "BEE_ProjectFile.h"
#include "M.h"

namespace {

std::string TempPath(const char *what)
{
	return "/tmp/vt-fuzz-project-" + std::to_string(getpid()) + what;
}

void Start()
{
	static bool started = false;
	if (started)
		return;
	started = true;
	fuzz::StartLibrary();
	int32_t birth = 0;
	if (M_Birth(M_ServiceBasic, &birth) != 0)
		std::abort();
}

/* A project of one composition with a solid layer, so that a refused file has something to keep. */
void SmallProject()
{
	BEE_ProjectRec *project = nullptr;
	BEE_ItemH comp = nullptr, solid = nullptr;
	BEE_LayerH layer = nullptr;
	if (BEEp_NewProject() != 0 || BEE_QueryProject(&project) != 0 ||
	    BEEp_NewItem(BEE_ItemComp, "Kept", &comp) != 0 || BEEp_InsertItem(project->root, -1, comp) != 0 ||
	    BEEp_NewItem(BEE_ItemSolid, "S", &solid) != 0 || BEEp_NewLayer(comp, BEE_LayerAV, solid, nullptr, &layer) != 0 ||
	    BEEp_InsertLayer(layer, -1) != 0)
		std::abort();
}

void Exercise()
{
	BEE_ItemH item = nullptr;
	while (BEE_GetNextItem(item, &item) == 0 && item) {
		BEE_ItemInfo info;
		BEE_GetItemInfo(item, &info);
		for (int32_t i = 0; (**item).kind == BEE_ItemComp; ++i) {
			BEE_LayerH layer = nullptr;
			if (BEE_GetIndLayer(item, i, &layer) != 0 || !layer)
				break;
			BEE_LayerInfo layerInfo;
			BEE_GetLayerInfo(layer, &layerInfo);
			T_Time time = {0, 600}, layerTime;
			BEE_CompToLayerTime(layer, &time, &layerTime);
			int32_t yes = 0;
			BEE_LayerActive(layer, &time, &yes, nullptr);
		}
	}
	const std::string saved = TempPath("-saved.vtp");
	if (BEE_SaveProject(saved.c_str(), 0, 0) == 0)
		BEE_OpenProject(saved.c_str(), nullptr);
	std::remove(saved.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	Start();
	SmallProject();
	const std::string path = TempPath(".vtp");
	FILE *out = std::fopen(path.c_str(), "wb");
	if (out == nullptr)
		std::abort();
	if (size > 0 && std::fwrite(data, 1, size, out) != size)
		std::abort();
	std::fclose(out);
	if (BEE_OpenProject(path.c_str(), nullptr) == 0) {
		Exercise();
	} else {
		BEE_ProjectRec *project = nullptr;
		BEE_QueryProject(&project);
		BEE_ItemH kept = nullptr;
		if (!project->root || BEE_GetNextItem(project->root, &kept) != 0 || !kept ||
		    std::string((**kept).name) != "Kept")
			std::abort();
	}
	std::remove(path.c_str());
	BEEp_DisposeProject();
	BEEp_ResetCommands();
	return 0;
}
