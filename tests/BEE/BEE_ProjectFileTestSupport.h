/*
 * BEE_ProjectFileTestSupport.h -- what the project file tests share: a project with FILE born and
 * a temporary folder, a sample project that uses every part of the file, file bytes and the
 * places of chunks in them.
 */
#ifndef BEE_PROJECT_FILE_TEST_SUPPORT_H
#define BEE_PROJECT_FILE_TEST_SUPPORT_H

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BEE_Layer.h"
#include "BEE_LayerCmd.h"
#include "BEE_ProjectFile.h"
#include "BEE_TestSupport.h"
#include "EMUL.h"
#include "FILE.h"
#include "OM.h"
#include "TDB.h"

namespace bee_file_test {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as an empty vector, because the stream iterator reaches its
// end at once.
inline Bytes ReadBytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so writing a shorter damaged copy over an existing file leaves none of its old
// bytes behind.
inline void WriteBytes(const std::string &path, const Bytes &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

/* The offset of the nth occurrence (from 0) of a chunk id in bytes; npos when there is none. */
inline size_t FindId(const Bytes &bytes, const char (&id)[5], int nth = 0)
{
	// Every byte offset is tried, not only chunk boundaries, so four matching bytes inside text or
	// numbers also count; nth counts down on each match and the match that finds it at 0 is
	// returned, e.g. nth 1 skips the first hit and returns the second.
	for (size_t i = 0; i + 4 <= bytes.size(); ++i)
		if (std::memcmp(&bytes[i], id, 4) == 0 && nth-- == 0)
			return i;
	return std::string::npos;
}

inline int CountId(const Bytes &bytes, const char (&id)[5])
{
	int count = 0;
	// Asks FindId for the 0th, 1st, 2nd... match until one is missing, so the count is the number
	// of offsets where the id occurs.
	while (FindId(bytes, id, count) != std::string::npos)
		++count;
	return count;
}

inline void Put32(Bytes &bytes, size_t at, uint32_t value)
{
	// Writes the value big-endian, the byte order of a RIFX file; the caller must keep at + 3
	// inside bytes, since nothing here checks it.
	bytes[at] = (uint8_t)(value >> 24);
	bytes[at + 1] = (uint8_t)(value >> 16);
	bytes[at + 2] = (uint8_t)(value >> 8);
	bytes[at + 3] = (uint8_t)value;
}

/* A project in a fresh temporary folder, FILE born. */
class ProjectFileTest : public bee_test::ProjectTest {
protected:
	// FILE is born only after the base project exists, and the folder comes from mkdtemp, which
	// fills in the X's in place, so each test gets a new empty folder.
	void SetUp() override
	{
		bee_test::ProjectTest::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_EQ(FILE_Birth(), 0);
		char folder[] = "/tmp/vt-projfile-XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		dir = folder;
	}
	void TearDown() override
	{
		// FTW_DEPTH makes nftw visit a folder's files before the folder itself, so std::remove
		// empties it before removing it; FTW_PHYS keeps the walk from following links out of the
		// folder.
		nftw(dir.c_str(), Remove, 8, FTW_DEPTH | FTW_PHYS);
		// The notify callback is cleared before FILE and the base project go down, so no later
		// notification reaches a refcon that pointed into a finished test; teardown runs in the
		// reverse of SetUp's order.
		BEE_SetProjectNotifyCallbackFunc(nullptr, nullptr);
		EXPECT_EQ(FILE_Death(), 0);
		bee_test::ProjectTest::TearDown();
	}

	std::string Path(const char *name) const { return dir + "/" + name; }

	/* The names in the temporary folder. */
	std::vector<std::string> Listing() const
	{
		std::vector<std::string> names;
		FILE_Spec spec = nullptr, entry = nullptr;
		int32_t count = 0;
		// If the folder cannot be read, or an entry cannot be queried, those names are left out,
		// so a failure shows up as a shorter list in the tests' comparisons.
		if (FILE_New(dir.c_str(), &spec) == 0 && FILE_DirFileCount(spec, &count) == 0)
			for (int32_t i = 0; i < count; ++i)
				if (FILE_DirInqFileSpec(spec, i, &entry) == 0) {
					char name[FILE_NAME_SIZE];
					FILE_InqName(entry, name);
					names.push_back(name);
					FILE_Dispose(entry);
				}
		FILE_Dispose(spec);
		return names;
	}

	BEE_LayerH AddLayer(BEE_ItemH comp, uint32_t kind, BEE_ItemH source, const char *name = nullptr)
	{
		BEE_LayerH layer = nullptr;
		// Index −1 appends the layer last, as in LayerTest::NewLayer.
		EXPECT_EQ(BEEp_NewLayer(comp, kind, source, name, &layer), 0);
		EXPECT_EQ(BEEp_InsertLayer(layer, -1), 0);
		return layer;
	}

	/* A solid layer whose solid lives inside the layer. */
	BEE_LayerH AddSolidLayer(BEE_ItemH comp, const char *name, uint32_t color)
	{
		BEE_ItemH solid = nullptr;
		// The solid is made with BEEp_NewItem and put in no folder, so it is found only through
		// its layer; the round-trip test expects its parent to be null, and the shell test expects
		// it not to be announced as an item.
		EXPECT_EQ(BEEp_NewItem(BEE_ItemSolid, name, &solid), 0);
		(**solid).u.solid.color = color;
		(**solid).u.solid.width = 320;
		return AddLayer(comp, BEE_LayerAV, solid);
	}

	static Handle Text(const char *text)
	{
		// The handle holds the characters without a terminating NUL, so readers take its length
		// from GetHandleSize.
		Handle h = NewHandle((Size)std::strlen(text));
		std::memcpy(*h, text, std::strlen(text));
		return h;
	}

	static void KeyStream(TDB_StreamHandle stream, std::initializer_list<std::pair<int32_t, double>> keys)
	{
		// Keys are placed by the integer time argument with a null T_Time, and every dimension of
		// a key gets the same value, e.g. a 2-D position keyed at 300 with 200.0 stores (200,
		// 200).
		ASSERT_EQ(TDB_SetConstant(stream, 0, 1), 0);
		const int32_t dimensions = (**stream).dimensions;
		for (const auto &[time, value] : keys) {
			const std::vector<double> values((size_t)dimensions, value);
			ASSERT_EQ(TDB_InsertKeyF(stream, nullptr, time, 1, values.data(), TDB_InterpLinear, TDB_InterpLinear), 0);
		}
	}

	static BEE_MarkerValue Marker(uint32_t duration, char fill, size_t chapterLength)
	{
		BEE_MarkerValue value = {};
		value.header[0] = duration;
		value.header[2] = 7;
		// The comment fills all but the last byte and the chapter fills chapterLength bytes, so
		// each stays NUL-terminated by the zeroing above as long as chapterLength is below the
		// chapter's size.
		std::memset(value.comment, fill, sizeof value.comment - 1);
		std::memset(value.chapter, fill, chapterLength);
		std::strcpy(value.url, "http://example.invalid/shot");
		std::strcpy(value.frameTarget, "_blank");
		return value;
	}

	/* Folders, compositions (one inside another), a solid in a folder, layers of all three kinds,
	 * solid layers, masks with a keyed shape, keyed and expression streams, long markers,
	 * orientation keys, comments and parents. */
	void BuildSample()
	{
		// Root ends up with Shots and Main; Shots holds Inner, Empty and Grey Solid, making five
		// items in folders.
		BEE_ItemH folder = Add(BEE_ItemFolder, "Shots");
		BEE_ItemH inner = Add(BEE_ItemComp, "Inner", folder);
		BEE_ItemH main = Add(BEE_ItemComp, "Main");
		Add(BEE_ItemFolder, "Empty", folder);
		BEE_ItemH solid = Add(BEE_ItemSolid, "Grey Solid", folder);
		ASSERT_EQ(BEEp_SetItemComment(main, "the main composition"), 0);
		(**main).label = 5;

		AddSolidLayer(inner, "Red Solid", 0xFF0000);
		BEE_LayerH nested = AddLayer(main, BEE_LayerAV, inner);
		// The variable `red` holds the layer named "Blue Solid" with colour 0x0000FF; the
		// round-trip test reads it back as `blue`, and nested is parented to it by ID.
		BEE_LayerH red = AddSolidLayer(main, "Blue Solid", 0x0000FF);
		AddLayer(main, BEE_LayerAV, solid);
		BEE_LayerH light = AddLayer(main, BEE_LayerLight, nullptr);
		BEE_LayerH camera = AddLayer(main, BEE_LayerCamera, nullptr);
		(**camera).filmSize = 36.5;
		(**camera).cameraValue = 9;
		(**nested).parentID = (int32_t)(**red).id;
		ASSERT_EQ(BEE_CmdSetLayerComment(red, "a layer comment"), 0);
		(**red).label = 3;
		(**red).transferMode = 4;
		(**red).trackMatte = BEE_MatteLuma;

		// Main gets five layers (nested, the inline solid, Grey Solid, light, camera) and Inner
		// gets one, six in all, the count the shell test expects.
		KeyStream((**nested).streams[BEE_StreamPosition], {{0, 10.0}, {300, 200.0}, {600, 50.0}});
		TDB_SetStreamExpression((**red).streams[BEE_StreamOpacity], Text("wiggle(2, 10)"), nullptr);
		TDB_SetStreamExprFlags((**red).streams[BEE_StreamOpacity], 1, 1);
		KeyStream((**light).streams[BEE_StreamIntensity], {{0, 80.0}, {900, 120.0}});

		const BEE_MarkerValue shortMarker = Marker(30, 'a', 10);
		// The second marker fills the chapter to its limit, so saving has to carry the longest
		// chapter text.
		const BEE_MarkerValue longMarker = Marker(60, 'z', BEE_MARKER_TEXT_SIZE - 1);
		TDB_StreamHandle markers = (**nested).streams[BEE_StreamMarker];
		ASSERT_EQ(TDB_InsertKey(markers, nullptr, 100, 0, &shortMarker, TDB_InterpHold, TDB_InterpHold), 0);
		ASSERT_EQ(TDB_InsertKey(markers, nullptr, 200, 0, &longMarker, TDB_InterpHold, TDB_InterpHold), 0);

		ASSERT_EQ(BEE_CmdSetLayerSwitch(nested, BEE_Switch3D, 1), 0);
		// The orientation stream is looked up only after the 3D switch is set, and the ASSERT
		// makes sure it is there before it is keyed.
		TDB_StreamHandle orientation = (**nested).streams[BEE_StreamOrientation];
		ASSERT_NE(orientation, nullptr);
		const BEE_OrientationValue turn = {{10.0, 20.0, 30.0}};
		ASSERT_EQ(TDB_SetConstant(orientation, 0, 1), 0);
		ASSERT_EQ(TDB_InsertKey(orientation, nullptr, 300, 1, &turn, TDB_InterpLinear, TDB_InterpLinear), 0);

		BEE_MaskH mask = nullptr, plain = nullptr;
		ASSERT_EQ(BEEp_NewMask(red, "Window", &mask), 0);
		ASSERT_EQ(BEEp_InsertMask(red, -1, mask), 0);
		ASSERT_EQ(BEEp_NewMask(red, nullptr, &plain), 0);
		ASSERT_EQ(BEEp_InsertMask(red, -1, plain), 0);
		(**mask).flags = BEE_MaskInverted;
		(**mask).color = 0x123456;
		M_FixedRect box = {};
		// The corners are shifted by 16 into fixed point; the round-trip test reads the third
		// value back as bounds.right.
		M_SetFixedRect(&box, 10 << 16, 20 << 16, 110 << 16, 220 << 16);
		OM_ShapeHandle shape = nullptr;
		ASSERT_EQ(OM_NewShape(OM_ShapeRect, &box, &shape), 0);
		ASSERT_EQ(OM_InsertKeyShape((**mask).shape, nullptr, 0, shape), 0);
		ASSERT_EQ(OM_InsertKeyShape((**mask).shape, nullptr, 300, shape), 0);
		OM_DisposeShape(shape);
		KeyStream((**mask).feather, {{0, 0.0}, {150, 12.0}});
		BEE_ClearUndoRedo();
	}

	std::string dir;

private:
	static int Remove(const char *path, const struct stat *, int, struct FTW *)
	{
		// A non-zero return from std::remove stops the nftw walk.
		return std::remove(path);
	}
};

} // namespace bee_file_test

#endif
