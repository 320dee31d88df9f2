/*
 * Project files: what is saved comes back (and saves to the same bytes), the version rules,
 * files that are not projects, damaged items and layers, the shell's messages, import.
 */
#include "BEE_ProjectFileTestSupport.h"

#include <algorithm>
#include <map>

namespace {

using namespace bee_file_test;

// Failures are reported with EXPECT, so the test goes on and may receive a null item.
BEE_ItemH Child(BEE_ItemH folder, int32_t index)
{
	BEE_ItemH item = nullptr;
	EXPECT_EQ(LIST_GetItem((**folder).u.folder.children, index, &item), 0);
	return item;
}

BEE_ItemH Find(const char *name)
{
	BEE_ItemH item = nullptr;
	// Walks every item from a null start and returns the first with that name, or null when no
	// name matches; where two items share a name, only the first is ever found.
	while (BEE_GetNextItem(item, &item) == 0 && item)
		if (std::strcmp((**item).name, name) == 0)
			return item;
	return nullptr;
}

BEE_LayerH LayerAt(BEE_ItemH comp, int32_t index)
{
	BEE_LayerH layer = nullptr;
	EXPECT_EQ(BEE_GetIndLayer(comp, index, &layer), 0);
	return layer;
}

int32_t NumKeys(TDB_StreamHandle stream)
{
	int32_t count = 0;
	EXPECT_EQ(TDB_GetNumKeys(stream, &count), 0);
	return count;
}

using ProjectFileRoundTrip = ProjectFileTest;

TEST_F(ProjectFileRoundTrip, SaveOpenSaveGivesTheSameBytes)
{
	// The head values 11 and 22 go out with the first save and must come back in info, then go out
	// again with the second.
	BuildSample();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(BEE_SaveProject(Path("a.vtp").c_str(), 11, 22), 0);
	BEE_ProjectFileInfo info = {};
	ASSERT_EQ(BEE_OpenProject(Path("a.vtp").c_str(), &info), 0);
	EXPECT_EQ(info.version, BEE_PROJECT_VERSION);
	EXPECT_EQ(info.untitled, 0);
	EXPECT_EQ(info.skippedSections, 0);
	EXPECT_EQ(info.headValues[0], 11u);
	EXPECT_EQ(info.headValues[1], 22u);
	ASSERT_EQ(BEE_SaveProject(Path("b.vtp").c_str(), 11, 22), 0);
	const Bytes first = ReadBytes(Path("a.vtp")), second = ReadBytes(Path("b.vtp"));
	EXPECT_GT(first.size(), 1000u);
	EXPECT_EQ(first.size(), second.size());
	const auto differ = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
	// mismatch reports where the two saves first differ, so the failure message points to the
	// first byte that did not round-trip.
	EXPECT_TRUE(differ.first == first.end() && differ.second == second.end())
		<< "the files differ from byte " << (differ.first - first.begin());
	EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProjectFileRoundTrip, WhatWasSavedComesBack)
{
	BuildSample();
	ASSERT_FALSE(HasFatalFailure());
	const uint32_t mainID = (**Find("Main")).id;
	ASSERT_EQ(BEE_SaveProject(Path("a.vtp").c_str(), 0, 0), 0);
	// A fresh project is made first so that everything checked below can only have come from the
	// file; root is then refreshed, since the fixture's root still belongs to the discarded
	// project.
	ASSERT_EQ(BEEp_NewProject(), 0);
	ASSERT_EQ(BEE_OpenProject(Path("a.vtp").c_str(), nullptr), 0);
	root = project->root;

	EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Shots", "Main"}));
	EXPECT_EQ(ChildNames(Child(root, 0)), (std::vector<std::string>{"Inner", "Empty", "Grey Solid"}));
	BEE_ItemH main = Find("Main"), inner = Find("Inner"), grey = Find("Grey Solid");
	ASSERT_TRUE(main && inner && grey);
	EXPECT_EQ((**main).id, mainID);
	EXPECT_EQ((**main).label, 5);
	char comment[64];
	ASSERT_EQ(BEE_GetItemComment(main, sizeof comment, comment), 0);
	EXPECT_STREQ(comment, "the main composition");

	ASSERT_EQ((**(**main).u.comp.layers).numItems, 5);
	BEE_LayerH nested = LayerAt(main, 0), blue = LayerAt(main, 1), greyLayer = LayerAt(main, 2);
	BEE_LayerH light = LayerAt(main, 3), camera = LayerAt(main, 4);
	EXPECT_EQ((**nested).source, inner);
	EXPECT_EQ((**greyLayer).source, grey);
	ASSERT_NE((**blue).source, nullptr);
	EXPECT_STREQ((**(**blue).source).name, "Blue Solid");
	EXPECT_EQ((**(**blue).source).u.solid.color, 0x0000FFu);
	// The inline solid has no parent folder, yet it must still come back as the blue layer's
	// source, with its name and colour.
	EXPECT_EQ((**(**blue).source).parent, nullptr);
	EXPECT_EQ((**nested).parentID, (int32_t)(**blue).id);
	EXPECT_EQ((**blue).label, 3);
	EXPECT_EQ((**blue).transferMode, 4u);
	EXPECT_EQ((**blue).trackMatte, (uint32_t)BEE_MatteLuma);
	EXPECT_STREQ(*(**blue).comment, "a layer comment");
	EXPECT_EQ((**light).kind, (uint32_t)BEE_LayerLight);
	EXPECT_EQ((**camera).filmSize, 36.5);
	EXPECT_EQ((**camera).cameraValue, 9u);
	EXPECT_NE((**nested).switches & BEE_Switch3D, 0u);

	EXPECT_EQ(NumKeys((**nested).streams[BEE_StreamPosition]), 3);
	EXPECT_EQ(NumKeys((**light).streams[BEE_StreamIntensity]), 2);
	Handle expression = nullptr;
	ASSERT_EQ(TDB_GetStreamExpression((**blue).streams[BEE_StreamOpacity], &expression), 0);
	ASSERT_NE(expression, nullptr);
	EXPECT_EQ(std::string(*expression, (size_t)GetHandleSize(expression)), "wiggle(2, 10)");

	TDB_StreamHandle markers = (**nested).streams[BEE_StreamMarker];
	ASSERT_EQ(NumKeys(markers), 2);
	BEE_MarkerValue value = {};
	// Key 1 is the marker inserted at 200, the one whose comment and chapter fill their fields.
	ASSERT_EQ(TDB_GetKey(markers, 1, &value, nullptr, nullptr), 0);
	EXPECT_EQ(value.header[0], 60u);
	EXPECT_EQ(value.header[2], 7u);
	EXPECT_EQ(std::strlen(value.comment), BEE_MARKER_COMMENT_SIZE - 1u);
	EXPECT_EQ(std::strlen(value.chapter), BEE_MARKER_TEXT_SIZE - 1u);
	EXPECT_STREQ(value.url, "http://example.invalid/shot");
	EXPECT_STREQ(value.frameTarget, "_blank");

	TDB_StreamHandle orientation = (**nested).streams[BEE_StreamOrientation];
	ASSERT_EQ(NumKeys(orientation), 2);
	BEE_OrientationValue turn = {};
	ASSERT_EQ(TDB_GetKey(orientation, 1, &turn, nullptr, nullptr), 0);
	EXPECT_EQ(turn.angles[2], 30.0);

	ASSERT_EQ((**(**blue).masks).numItems, 2);
	BEE_MaskH window = nullptr;
	ASSERT_EQ(BEE_GetIndMask(blue, 0, &window), 0);
	EXPECT_STREQ((**window).name, "Window");
	EXPECT_EQ((**window).flags, (uint32_t)BEE_MaskInverted);
	EXPECT_EQ((**window).color, 0x123456u);
	EXPECT_EQ(NumKeys((**window).feather), 2);
	OM_ShapeHandle shape = nullptr;
	ASSERT_EQ(OM_GetKeyShape((**window).shape, 1, &shape), 0);
	EXPECT_EQ((**shape).bounds.right, 110 << 16);
	OM_DisposeShape(shape);
}

/* The writer writes 'mrda' up to its largest size (four full texts); the reader takes it back. */
TEST_F(ProjectFileRoundTrip, LongestMarkerIsReadBack)
{
	BEE_ItemH comp = Add(BEE_ItemComp, "Comp");
	BEE_LayerH layer = AddSolidLayer(comp, "S", 0);
	BEE_MarkerValue full = Marker(1, 'q', BEE_MARKER_TEXT_SIZE - 1);
	std::memset(full.url, 'u', BEE_MARKER_TEXT_SIZE - 1);
	std::memset(full.frameTarget, 'f', BEE_MARKER_TEXT_SIZE - 1);
	ASSERT_EQ(TDB_InsertKey((**layer).streams[BEE_StreamMarker], nullptr, 0, 0, &full, TDB_InterpHold, TDB_InterpHold), 0);
	ASSERT_EQ(BEE_SaveProject(Path("m.vtp").c_str(), 0, 0), 0);
	const Bytes bytes = ReadBytes(Path("m.vtp"));
	const size_t mrda = FindId(bytes, "mrda");
	ASSERT_NE(mrda, std::string::npos);
	// Bytes 6 and 7 after the id are the low half of the big-endian chunk size; all four texts are
	// full, so the size is 12 + 64 + 3 · 1024 = 3148.
	EXPECT_EQ(bytes[mrda + 6] * 256 + bytes[mrda + 7], 12 + 64 + 3 * 1024);
	ASSERT_EQ(BEE_OpenProject(Path("m.vtp").c_str(), nullptr), 0);
	BEE_LayerH read = LayerAt(Find("Comp"), 0);
	BEE_MarkerValue value = {};
	ASSERT_EQ(TDB_GetKey((**read).streams[BEE_StreamMarker], 0, &value, nullptr, nullptr), 0);
	// Both structs start zeroed, so comparing every byte checks the texts together with their
	// terminators and the unused bytes.
	EXPECT_EQ(std::memcmp(&value, &full, sizeof value), 0);
}

TEST_F(ProjectFileRoundTrip, ChunkLayoutOfTheFile)
{
	Add(BEE_ItemComp, "Empty Comp");
	BEE_ItemH comp = Add(BEE_ItemComp, "With Solid");
	AddSolidLayer(comp, "Inline", 0x808080);
	ASSERT_EQ(BEE_SaveProject(Path("l.vtp").c_str(), 0, 0), 0);
	const Bytes bytes = ReadBytes(Path("l.vtp"));
	ASSERT_GE(bytes.size(), 32u);
	EXPECT_EQ(std::memcmp(bytes.data(), "RIFX", 4), 0);
	// After RIFX and its size comes the form type "Egg!" and then the "head" chunk, whose size
	// word occupies bytes 16 to 19 and whose payload begins with the version at bytes 20 and 21.
	EXPECT_EQ(std::memcmp(&bytes[8], "Egg!head", 8), 0);
	EXPECT_EQ(bytes[18] * 256 + bytes[19], 20);                    /* head size */
	EXPECT_EQ(bytes[20] * 256 + bytes[21], BEE_PROJECT_VERSION);
	EXPECT_EQ(CountId(bytes, "cdta"), 2);
	EXPECT_EQ(CountId(bytes, "Layr"), 1);                          /* the empty comp has none */
	/* the solid's item follows its layer's 'ldta' directly */
	const size_t ldta = FindId(bytes, "ldta");
	ASSERT_NE(ldta, std::string::npos);
	// The test finds the item 8 + 160 bytes after the 'ldta' id, so it expects a 160-byte layer
	// payload followed at once by a LIST whose type is "Item".
	EXPECT_EQ(std::memcmp(&bytes[ldta + 8 + 160], "LIST", 4), 0);
	EXPECT_EQ(std::memcmp(&bytes[ldta + 8 + 160 + 8], "Item", 4), 0);
	EXPECT_EQ(CountId(bytes, "crdt"), 1);
}

/* ---- versions and files that are not projects ----------------------------------------------------- */

using ProjectFileVersions = ProjectFileTest;

// Counts every notification code in the map that refcon points to; operator[] starts each unseen
// code at 0.
void NotifyCount(void *refcon, int32_t code)
{
	(*static_cast<std::map<int32_t, int> *>(refcon))[code]++;
}

TEST_F(ProjectFileVersions, VersionRules)
{
	Add(BEE_ItemComp, "Comp");
	ASSERT_EQ(BEE_SaveProject(Path("v.vtp").c_str(), 0, 0), 0);
	const Bytes saved = ReadBytes(Path("v.vtp"));
	struct Case {
		int version;
		ErrCode result;
		const char *message;
		int untitled;
	} cases[] = {
	    {49, 0, nullptr, 0},
	    {48, 0, "this project must be converted from an earlier version and will open as \"Untitled\".  "
	            "The original file will be unchanged.", 1},
	    {11, 0, "this project must be converted", 1},
	    {50, 9, "this file was created with a newer version of Vantor -- time to upgrade your application!", 0},
	    {10, 9, "this file was created with an older version of Vantor, and can't be opened.", 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		Bytes bytes = saved;
		// The version is patched into both bytes, big-endian, in a copy of the saved file: 49
		// opens as it is, 11 to 48 open converted and untitled, and 10 and 50 are refused with 9.
		bytes[20] = (uint8_t)(c.version >> 8);
		bytes[21] = (uint8_t)c.version;
		WriteBytes(Path("w.vtp"), bytes);
		std::map<int32_t, int> notified;
		BEE_SetProjectNotifyCallbackFunc(NotifyCount, &notified);
		// Each row starts a new project holding only "Before", so the listing at the end shows
		// whether the open replaced it or left it alone.
		ASSERT_EQ(BEEp_NewProject(), 0);
		root = project->root;
		Add(BEE_ItemFolder, "Before");
		messages.Clear();
		BEE_ProjectFileInfo info = {};
		EXPECT_EQ(BEE_OpenProject(Path("w.vtp").c_str(), &info), c.result);
		if (c.message) {
			ASSERT_FALSE(messages.shown.empty());
			EXPECT_NE(messages.shown.back().text.find(c.message), std::string::npos) << messages.shown.back().text;
		} else {
			EXPECT_TRUE(messages.shown.empty());
		}
		EXPECT_EQ(info.untitled, c.untitled);
		// One BEE_ProjNotifyConverted is expected for the rows that convert and none for the rest,
		// which is exactly the untitled flag.
		EXPECT_EQ(notified[BEE_ProjNotifyConverted], c.untitled);
		/* refused files leave the open project as it was */
		EXPECT_EQ(ChildNames(project->root), c.result ? std::vector<std::string>{"Before"}
		                                              : std::vector<std::string>{"Comp"});
	}
}

TEST_F(ProjectFileVersions, FilesThatAreNotProjects)
{
	Add(BEE_ItemComp, "Comp");
	ASSERT_EQ(BEE_SaveProject(Path("p.vtp").c_str(), 0, 0), 0);
	const Bytes saved = ReadBytes(Path("p.vtp"));
	Bytes riff = saved;
	std::memcpy(riff.data(), "RIFF", 4);
	Bytes otherForm = saved;
	std::memcpy(&otherForm[8], "FaFX", 4);
	// The cases are an empty file, three bytes, the little-endian "RIFF" id, a RIFX with another
	// form type, and 100 bytes of 'A'; each must give BEE_ErrNotProject with one message and leave
	// "Comp" in place.
	const Bytes cases[] = {Bytes{}, Bytes{'R', 'I', 'F'}, riff, otherForm, Bytes(100, 0x41)};
	for (const Bytes &bytes : cases) {
		WriteBytes(Path("x.vtp"), bytes);
		messages.Clear();
		EXPECT_EQ(BEE_OpenProject(Path("x.vtp").c_str(), nullptr), BEE_ErrNotProject);
		ASSERT_EQ(messages.shown.size(), 1u);
		EXPECT_NE(messages.shown[0].text.find("not a valid Project file."), std::string::npos);
		EXPECT_EQ(ChildNames(project->root), std::vector<std::string>{"Comp"});
	}
	messages.Clear();
	// A missing file gives fnfErr and one message, and a null path gives 3, as BEE_SaveProject
	// does.
	EXPECT_EQ(BEE_OpenProject(Path("missing.vtp").c_str(), nullptr), fnfErr);
	EXPECT_EQ(messages.shown.size(), 1u);
	EXPECT_EQ(BEE_OpenProject(nullptr, nullptr), 3);
	messages.Clear();
}

/* A file cut anywhere fails without touching the open project (or, where whole items were cut
 * off at the end, opens with fewer of them); nothing crashes. */
TEST_F(ProjectFileVersions, TruncatedFiles)
{
	BuildSample();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(BEE_SaveProject(Path("t.vtp").c_str(), 0, 0), 0);
	const Bytes saved = ReadBytes(Path("t.vtp"));
	// Cuts at one byte short, at a half, at a third and at 40 and 12 bytes; every cut is expected
	// to fail the open and leave "Kept" as the only item.
	for (size_t size : {saved.size() - 1, saved.size() / 2, saved.size() / 3, (size_t)40, (size_t)12}) {
		SCOPED_TRACE(size);
		WriteBytes(Path("cut.vtp"), Bytes(saved.begin(), saved.begin() + (long)size));
		ASSERT_EQ(BEEp_NewProject(), 0);
		root = project->root;
		Add(BEE_ItemFolder, "Kept");
		EXPECT_NE(BEE_OpenProject(Path("cut.vtp").c_str(), nullptr), 0);
		EXPECT_EQ(ChildNames(project->root), std::vector<std::string>{"Kept"});
	}
	messages.Clear();
}

/* ---- damaged sections ------------------------------------------------------------------------------ */

class ProjectFileDamage : public ProjectFileTest {
protected:
	/* n compositions "C0".."C<n-1>", each with a solid layer, saved. */
	Bytes SaveComps(int n)
	{
		for (int i = 0; i < n; ++i) {
			BEE_ItemH comp = Add(BEE_ItemComp, ("C" + std::to_string(i)).c_str());
			AddSolidLayer(comp, "S", 0);
		}
		EXPECT_EQ(BEE_SaveProject(Path("d.vtp").c_str(), 0, 0), 0);
		return ReadBytes(Path("d.vtp"));
	}
	/* Width 0 in the cdta of composition i. */
	static void BreakComp(Bytes &bytes, int i)
	{
		// The two bytes sit 140 bytes into the payload, after the 8 bytes of id and size.
		const size_t at = FindId(bytes, "cdta", i);
		ASSERT_NE(at, std::string::npos);
		bytes[at + 8 + 140] = 0;
		bytes[at + 8 + 141] = 0;
	}
	int Skipped(int comps, int broken, ErrCode expected)
	{
		Bytes bytes = SaveComps(comps);
		for (int i = 0; i < broken; ++i)
			BreakComp(bytes, i);
		WriteBytes(Path("broken.vtp"), bytes);
		messages.Clear();
		// info starts zeroed, so a load that fails and fills nothing returns 0 skipped sections.
		BEE_ProjectFileInfo info = {};
		EXPECT_EQ(BEE_OpenProject(Path("broken.vtp").c_str(), &info), expected);
		return info.skippedSections;
	}
};

TEST_F(ProjectFileDamage, ThreeDamagedItemsAreSkipped)
{
	// Five compositions, the first three broken: those three are skipped, C3 and C4 load, and a
	// message gives the count.
	EXPECT_EQ(Skipped(5, 3, 0), 3);
	EXPECT_EQ(ChildNames(project->root), (std::vector<std::string>{"C3", "C4"}));
	ASSERT_FALSE(messages.shown.empty());
	EXPECT_NE(messages.shown.back().text.find("your project file is apparently damaged (skipped sections: 3).  "
	                                          "Please save using a different name."),
	          std::string::npos);
}

TEST_F(ProjectFileDamage, TheTenthDamagedItemEndsTheLoad)
{
	// With ten broken, the load fails with VT_ErrInternalDamaged and reports no skips; the project
	// that saved the eleven compositions stays open.
	EXPECT_EQ(Skipped(11, 10, VT_ErrInternalDamaged), 0);
	EXPECT_EQ(ChildNames(project->root).size(), 11u);   /* the open project is untouched */
	messages.Clear();
}

TEST_F(ProjectFileDamage, DamagedLayerIsSkippedAlone)
{
	Bytes bytes = SaveComps(2);
	/* stretch denominator 0 in the first layer */
	const size_t ldta = FindId(bytes, "ldta");
	// Put32 writes the zero 108 bytes into the first layer's payload; only that layer is dropped,
	// C1 keeps its layer, and the file opens untitled.
	Put32(bytes, ldta + 8 + 108, 0);
	WriteBytes(Path("layer.vtp"), bytes);
	BEE_ProjectFileInfo info = {};
	ASSERT_EQ(BEE_OpenProject(Path("layer.vtp").c_str(), &info), 0);
	EXPECT_EQ(info.skippedSections, 1);
	EXPECT_EQ(info.untitled, 1);
	EXPECT_EQ((**(**Find("C0")).u.comp.layers).numItems, 0);
	EXPECT_EQ((**(**Find("C1")).u.comp.layers).numItems, 1);
	messages.Clear();
}

/* Chunk ids and sizes damaged at places through the file: every one is refused or skipped, and
 * the open project stays whole when the load fails. */
TEST_F(ProjectFileDamage, CorruptBytesNeverCrash)
{
	BuildSample();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(BEE_SaveProject(Path("c.vtp").c_str(), 0, 0), 0);
	const Bytes saved = ReadBytes(Path("c.vtp"));
	// The step of size / 97 + 1 gives about 97 positions; starting at 8 leaves the RIFX id and
	// size intact, and each position is tried with 0x00, 0xFF and 0x7F.
	for (size_t at = 8; at < saved.size(); at += saved.size() / 97 + 1) {
		for (uint8_t value : {(uint8_t)0x00, (uint8_t)0xFF, (uint8_t)0x7F}) {
			Bytes bytes = saved;
			bytes[at] = value;
			WriteBytes(Path("c2.vtp"), bytes);
			// A successful open replaces the project, so the root is checked only after a failure,
			// when the old project must still be in place.
			if (BEE_OpenProject(Path("c2.vtp").c_str(), nullptr) != 0) {
				EXPECT_NE(project->root, nullptr);
			}
		}
	}
	messages.Clear();
}

/* A lack of memory inside an item skips it only while 1 MB can still be had. */
TEST_F(ProjectFileDamage, OutOfMemoryIsSkippedOnlyWithRoomLeft)
{
	// The comment is 776 characters, and the filter below fails allocations of 777 bytes, one more
	// than that length.
	const std::string comment(776, 'c');
	BEE_ItemH comp = Add(BEE_ItemComp, "Commented");
	ASSERT_EQ(BEEp_SetItemComment(comp, comment.c_str()), 0);
	Add(BEE_ItemComp, "Plain");
	ASSERT_EQ(BEE_SaveProject(Path("o.vtp").c_str(), 0, 0), 0);
	struct Case {
		bool failTestBlock;
		ErrCode result;
		std::vector<std::string> names;
	} cases[] = {/* a failed load leaves the open project as it was */
	             {true, VT_ErrOutOfMemory, {"Commented", "Plain"}},
	             {false, 0, {"Plain"}}};
	for (const Case &c : cases) {
		// The filter is a captureless lambda turned into a plain function pointer, so it can only
		// read the case's flag from static storage.
		static bool failTestBlock;
		failTestBlock = c.failTestBlock;
		U_SetRandErrFilter(
		    [](int32_t, int32_t size, void *) -> int32_t {
			    // A non-zero return fails the allocation; when the 1 MB (0x100000) request fails
			    // as well, the load gives VT_ErrOutOfMemory and keeps both items, otherwise
			    // "Commented" is skipped and only "Plain" loads.
			    return size == 777 || (failTestBlock && size == 0x100000);
		    },
		    nullptr);
		BEE_ProjectFileInfo info = {};
		EXPECT_EQ(BEE_OpenProject(Path("o.vtp").c_str(), &info), c.result);
		// The filter is removed right after the open, so the listing and the next case run with
		// normal allocation.
		U_SetRandErrFilter(nullptr, nullptr);
		EXPECT_EQ(ChildNames(project->root), c.names);
	}
	messages.Clear();
}

/* ---- the shell's messages -------------------------------------------------------------------------- */

struct ShellLog {
	std::map<int32_t, int> counts;
	// abortOn of −1 makes Shell return 0 until a test names a message to abort on; lastFraction of
	// −1 shows that no progress message has arrived yet.
	int32_t abortOn = -1;
	float lastFraction = -1;
};

ErrCode Shell(void *refcon, int32_t message, intptr_t data)
{
	auto &log = *static_cast<ShellLog *>(refcon);
	log.counts[message]++;
	if (message == BEE_MSG_PROJECT_PROGRESS)
		log.lastFraction = reinterpret_cast<const BEE_ProjectProgressRec *>(data)->fraction;
	if (message == BEE_MsgWriteProject) {
		/* the shell appends a section of its own inside the RIFX */
		const auto *rec = reinterpret_cast<const BEE_ProjectIORec *>(data);
		// Writes a three-byte 'shll' atom into the file during the save; the read branch below
		// expects to find it again inside rec->enclosing.
		EXPECT_EQ(SLU_WriteAtom(rec->file, SLU_FOURCC('s', 'h', 'l', 'l'), 3, "abc"), 0);
	}
	if (message == BEE_MsgReadProject) {
		const auto *rec = reinterpret_cast<const BEE_ProjectIORec *>(data);
		// Four zeroed bytes leave a terminator after the three bytes read, so EXPECT_STREQ can
		// compare them.
		char text[4] = {};
		EXPECT_EQ(SLU_ReadAtom(rec->file, SLU_FOURCC('s', 'h', 'l', 'l'), rec->enclosing, 3, text, nullptr), 0);
		EXPECT_STREQ(text, "abc");
	}
	// Returning 99 for the chosen message is what the abort test expects BEE_SaveProject and
	// BEE_OpenProject to hand back.
	return message == log.abortOn ? 99 : 0;
}

TEST_F(ProjectFileTest, ShellIsToldOfEveryItemAndLayer)
{
	BuildSample();
	ASSERT_FALSE(HasFatalFailure());
	ShellLog log;
	BEE_SetCallbackFunc(Shell, &log);
	ASSERT_EQ(BEE_SaveProject(Path("s.vtp").c_str(), 0, 0), 0);
	/* 5 items in folders (inline solids are not announced), 6 layers, progress for the 4 that are
	 * not solids */
	EXPECT_EQ(log.counts[BEE_MsgItemWritten], 5);
	EXPECT_EQ(log.counts[BEE_MsgLayerWritten], 6);
	EXPECT_EQ(log.counts[BEE_MsgWriteProject], 1);
	EXPECT_EQ(log.counts[BEE_MSG_PROJECT_PROGRESS], 4);
	// Clears the counts and puts abortOn and lastFraction back to −1 before the open.
	log = {};
	ASSERT_EQ(BEE_OpenProject(Path("s.vtp").c_str(), nullptr), 0);
	EXPECT_EQ(log.counts[BEE_MsgItemRead], 5);
	EXPECT_EQ(log.counts[BEE_MsgLayerRead], 6);
	EXPECT_EQ(log.counts[BEE_MsgReadProject], 1);
	EXPECT_GT(log.lastFraction, 0.0f);
	EXPECT_LE(log.lastFraction, 1.0f);
}

TEST_F(ProjectFileTest, ShellAbortsSavingAndOpening)
{
	Add(BEE_ItemComp, "Comp");
	ASSERT_EQ(BEE_SaveProject(Path("keep.vtp").c_str(), 0, 0), 0);
	const Bytes before = ReadBytes(Path("keep.vtp"));
	ShellLog log;
	BEE_SetCallbackFunc(Shell, &log);
	// Each abort point is tried against the existing keep.vtp and the new new.vtp; afterwards
	// keep.vtp must be unchanged and new.vtp must not exist.
	for (int32_t message : {BEE_MsgItemWritten, BEE_MsgWriteProject}) {
		log.abortOn = message;
		EXPECT_EQ(BEE_SaveProject(Path("keep.vtp").c_str(), 0, 0), 99);
		EXPECT_EQ(BEE_SaveProject(Path("new.vtp").c_str(), 0, 0), 99);
		EXPECT_TRUE(ReadBytes(Path("keep.vtp")) == before);
		EXPECT_EQ(Listing(), std::vector<std::string>{"keep.vtp"});
	}
	log.abortOn = BEE_MsgItemRead;
	Add(BEE_ItemFolder, "Kept");
	// Aborting on the first item read must leave "Comp" and "Kept" where they were.
	EXPECT_EQ(BEE_OpenProject(Path("keep.vtp").c_str(), nullptr), 99);
	EXPECT_EQ(ChildNames(project->root), (std::vector<std::string>{"Comp", "Kept"}));
}

/* ---- what cannot be saved yet ---------------------------------------------------------------------- */

TEST_F(ProjectFileTest, FootageAndEffectsAreRefused)
{
	BEE_ItemH comp = Add(BEE_ItemComp, "Comp");
	BEE_LayerH layer = AddSolidLayer(comp, "S", 0);
	(**layer).parade = NewHandle(4);
	EXPECT_EQ(BEE_SaveProject(Path("e.vtp").c_str(), 0, 0), BEE_ErrNotSavable);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_NE(messages.shown[0].text.find("effect stacks can't be saved in a project file yet."), std::string::npos);
	DisposeHandle((**layer).parade);
	(**layer).parade = nullptr;
	messages.Clear();
	Add(BEE_ItemFootage, "Clip");
	EXPECT_EQ(BEE_SaveProject(Path("e.vtp").c_str(), 0, 0), BEE_ErrNotSavable);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_NE(messages.shown[0].text.find("footage items can't be saved in a project file yet."), std::string::npos);
	// Neither refused save leaves a file behind in the folder.
	EXPECT_TRUE(Listing().empty());
	messages.Clear();
}

/* ---- commands: dirty flag and undo ----------------------------------------------------------------- */

TEST_F(ProjectFileTest, CommandsKeepTheirFlags)
{
	Add(BEE_ItemComp, "Comp");
	ASSERT_EQ(BEE_SetProjectDirty(project, 1), 0);
	BEE_CmdArgs args = {};
	const std::string path = Path("c.vtp");
	// word[2] carries the path for the save, open and import commands; args is cleared before each
	// command so a result left in word[0] is not carried into the next.
	args.word[2] = reinterpret_cast<intptr_t>(path.c_str());
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdSaveProject, &args), 0);
	int32_t dirty = 1;
	BEE_GetProjectDirty(project, &dirty);
	EXPECT_EQ(dirty, 0);
	args = {};
	args.word[2] = reinterpret_cast<intptr_t>(path.c_str());
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdOpenProject, &args), 0);
	BEE_GetProjectDirty(project, &dirty);
	EXPECT_EQ(dirty, 0);
	EXPECT_EQ(args.word[0], 0);
	args = {};
	args.word[2] = reinterpret_cast<intptr_t>(path.c_str());
	ASSERT_EQ(BEE_DoCommand(BEE_CmdIdImportProject, &args), 0);
	// Import sets word[0] to 1 where open left it 0, marks the project dirty and leaves nothing to
	// undo.
	EXPECT_EQ(args.word[0], 1);
	BEE_GetProjectDirty(project, &dirty);
	EXPECT_EQ(dirty, 1);
	int32_t undo = 1;
	BEE_UndoAvailable(&undo);
	EXPECT_EQ(undo, 0);
}

/* ---- import ----------------------------------------------------------------------------------------- */

TEST_F(ProjectFileTest, ImportShiftsIDsIntoAFolder)
{
	BuildSample();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(BEE_SaveProject(Path("i.vtp").c_str(), 0, 0), 0);
	// nextID of the saved project bounds the IDs in the file; the checks below expect every
	// imported ID to fall between before and before + fileNext.
	const uint32_t fileNext = project->nextID;
	ASSERT_EQ(BEEp_NewProject(), 0);
	root = project->root;
	BEE_ItemH target = Add(BEE_ItemFolder, "Imported");
	Add(BEE_ItemComp, "Own");
	const uint32_t before = project->nextID;
	BEE_ProjectFileInfo info = {};
	ASSERT_EQ(BEE_ImportProject(Path("i.vtp").c_str(), target, &info), 0);
	EXPECT_EQ(info.itemsImported, 2);
	EXPECT_EQ(ChildNames(target), (std::vector<std::string>{"Shots", "Main"}));
	EXPECT_GE(project->nextID, before + fileNext);
	/* every imported item lies above the offset; the nested layer still uses the imported Inner */
	BEE_ItemH main = Child(target, 1), inner = Child(Child(target, 0), 0);
	EXPECT_GT((**main).id, before);
	EXPECT_LT((**main).id, before + fileNext);
	// The nested layer's source must be the imported Inner inside the target folder, found through
	// the shifted IDs.
	EXPECT_EQ((**LayerAt(main, 0)).source, inner);
	BEE_ItemH found = nullptr;
	ASSERT_EQ(BEE_LookupItemID((**main).id, &found), 0);
	EXPECT_EQ(found, main);
	/* importing again gives other IDs again */
	ASSERT_EQ(BEE_ImportProject(Path("i.vtp").c_str(), nullptr, nullptr), 0);
	EXPECT_NE((**Child(root, 2)).id, (**main).id);
	EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProjectFileTest, ImportingAnOldFileWarns)
{
	Add(BEE_ItemComp, "Comp");
	ASSERT_EQ(BEE_SaveProject(Path("old.vtp").c_str(), 0, 0), 0);
	Bytes bytes = ReadBytes(Path("old.vtp"));
	// Only the low byte of the version is changed; info.version reading back 30 shows that the
	// high byte was 0.
	bytes[21] = 30;
	WriteBytes(Path("old.vtp"), bytes);
	BEE_ProjectFileInfo info = {};
	ASSERT_EQ(BEE_ImportProject(Path("old.vtp").c_str(), nullptr, &info), 0);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_NE(messages.shown[0].text.find("importing project created with an earlier version."), std::string::npos);
	EXPECT_EQ(info.version, 30);
	EXPECT_EQ(ChildNames(project->root), (std::vector<std::string>{"Comp", "Comp"}));
	messages.Clear();
	// A composition given as the target is refused with 3.
	EXPECT_EQ(BEE_ImportProject(Path("old.vtp").c_str(), Child(project->root, 0), nullptr), 3);
	messages.Clear();
}

/* ---- window records and movie atoms ---------------------------------------------------------------- */

TEST(ProjectFileRecords, WindowRectSharedForm)
{
	const BEE_WindowRect native = {-5, 10, 70000, 300, 2, 0x01020304};
	BEE_WindowShared shared = {};
	ASSERT_EQ(BEE_WindowRectShared(&native, &shared), 0);
	// The shared form is big-endian 16-bit top, left, bottom, right, then the fifth field and
	// extra: 10, −5 as FF FB, 300 as 01 2C, and 70000 clamped to 7F FF.
	const uint8_t expected[14] = {0, 10, 0xFF, 0xFB, 1, 44, 0x7F, 0xFF, 0, 2, 1, 2, 3, 4};
	EXPECT_EQ(std::memcmp(shared.bytes, expected, 14), 0);
	BEE_WindowRect back = {};
	ASSERT_EQ(BEE_WindowRectNative(&shared, &back), 0);
	EXPECT_EQ(back.left, -5);
	// Clamped to 32767 on the way out, right does not return to 70000.
	EXPECT_EQ(back.right, 32767);
	EXPECT_EQ(back.bottom, 300);
	EXPECT_EQ(back.extra, 0x01020304u);
}

TEST(ProjectFileRecords, MovieAtomsSwapToBigEndian)
{
	BEE_VTProjAtom atom = {BEE_VTPROJ_HEADER_SIZE, BEE_VTPROJ_ATOM_VERSION, 0x0A0B0C0D};
	ASSERT_EQ(BEE_SwapVTProjAtom(&atom), 0);
	// Every field comes out big-endian, e.g. 0x0A0B0C0D becomes the bytes 0A 0B 0C 0D.
	const uint8_t expected[12] = {0, 0, 0, 16, 0, 1, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D};
	EXPECT_EQ(std::memcmp(&atom, expected, 12), 0);
	BEE_VTProjLinkAtom link = {};
	link.size = 284;
	link.outputIndex = 3;
	std::strcpy(link.projectPath, "/p.vtp");
	ASSERT_EQ(BEE_SwapVTProjLinkAtom(&link), 0);
	const auto *bytes = reinterpret_cast<const uint8_t *>(&link);
	// The size 284 sits in bytes 2 and 3 and the output index in byte 23, while the path string
	// comes through unchanged.
	EXPECT_EQ(bytes[2] * 256 + bytes[3], 284);
	EXPECT_EQ(bytes[23], 3);
	EXPECT_STREQ(link.projectPath, "/p.vtp");
	// A second swap restores the native order, so the size reads 284 again.
	ASSERT_EQ(BEE_SwapVTProjLinkAtom(&link), 0);
	EXPECT_EQ(link.size, 284u);
}

} // namespace
