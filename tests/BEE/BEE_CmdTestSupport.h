/*
 * BEE_CmdTestSupport.h -- what the tests of commands, undo and the clipboard share: a fixture with
 * a new project, and snapshots of the project and of streams that compare whole states.
 */
#ifndef BEE_CMD_TEST_SUPPORT_H
#define BEE_CMD_TEST_SUPPORT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BEE.h"
#include "TDB.h"
#include "VT_TestSupport.h"

namespace bee_cmd_test {

/* Every interpolation type 1..3 allowed. */
constexpr uint16_t kAllInterps = 0x7;

/* One item as a user sees it (change stamps and dates left out). */
struct ItemState {
	// Compared by handle identity, so an undo that restores an item under a different handle
	// counts as a different state.
	BEE_ItemH item;
	BEE_ItemH parent;
	int32_t index;
	int32_t kind;
	std::string name;
	int32_t label;
	std::string comment;
	// Solid width, height and colour, or the composition's numbers; empty for every other kind, as
	// filled in by Collect.
	std::vector<int64_t> fields;
	// The defaulted comparison covers every member, so name, label, comment, position in the tree
	// and the kind-specific numbers must all match.
	bool operator==(const ItemState &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const ItemState &s)
{
	// Prints only name, kind and index, which is enough to tell items apart in a test failure
	// message.
	return os << "{" << s.name << " kind " << s.kind << " at " << s.index << "}";
}

/* A stream's keys, values, tangents, flags and expression, as numbers. */
inline std::vector<double> StreamState(TDB_StreamHandle stream)
{
	const TDB_Stream &s = **stream;
	// Flags and dimensions lead, so streams whose shapes differ never compare equal, even when
	// their key data agrees.
	std::vector<double> out = {(double)s.flags, (double)s.dimensions};
	const size_t n = (size_t)s.dimensions;
	// Five doubles per dimension for TDB_GetKeyF to fill; the constant branch keeps only the first
	// n, while the keyed branch appends all of them.
	std::vector<double> data(n * 5);
	if (s.flags & TDB_StreamConstant) {
		if (TDB_GetKeyF(stream, 0, data.data(), nullptr, nullptr) == 0)
			out.insert(out.end(), data.begin(), data.begin() + (long)n);
	} else {
		int32_t count = 0;
		TDB_GetNumKeys(stream, &count);
		// Each key adds its time value, in and out interpolation and flags, then spatial flags on
		// spatial streams, then the 5n data values. A 1-D non-spatial stream with one key
		// therefore gives 2 + 4 + 5 = 11 numbers before any expression.
		for (int32_t k = 0; k < count; ++k) {
			T_Time t{};
			int32_t in = 0, outInterp = 0;
			uint16_t flags = 0;
			TDB_IndexToTime(stream, k, &t);
			TDB_GetKeyF(stream, k, data.data(), &in, &outInterp);
			TDB_GetKeyFlags(stream, k, &flags);
			out.insert(out.end(), {(double)t.value, (double)in, (double)outInterp, (double)flags});
			if (s.flags & TDB_StreamSpatial) {
				uint32_t sp = 0;
				TDB_GetKeySpFlags(stream, k, &sp);
				out.push_back(sp);
			}
			out.insert(out.end(), data.begin(), data.end());
		}
	}
	Handle text = nullptr;
	TDB_GetStreamExpression(stream, &text);
	// The expression text is appended byte by byte, then its flags offset by 1000, so both the
	// text and the flags show up in comparisons.
	if (text) {
		int32_t size = 0;
		U_GetHandleSize(text, &size);
		for (int32_t i = 0; i < size; ++i)
			out.push_back((*text)[i]);
		uint32_t flags = 0;
		TDB_GetStreamExprFlags(stream, &flags);
		out.push_back(1000 + flags);
	}
	return out;
}

class CommandTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		LibraryTest::SetUp();
		ASSERT_EQ(BEEp_NewProject(), 0);
		ASSERT_EQ(BEE_QueryProject(&project), 0);
		root = project->root;
		messages.Clear();
	}
	void TearDown() override
	{
		// Streams from NewStream are disposed of here, before the command state is reset and the
		// project disposed.
		for (TDB_StreamHandle s : streams_)
			EXPECT_EQ(TDB_DisposeStream(s), 0);
		EXPECT_EQ(BEEp_ResetCommands(), 0);
		EXPECT_EQ(BEEp_DisposeProject(), 0);
		BEE_SetProjectDirty(project, 0);
		LibraryTest::TearDown();
	}

	/* A stream of doubles disposed of by the fixture. */
	TDB_StreamHandle NewStream(int32_t dimensions, bool constant = false, bool spatial = false)
	{
		TDB_StreamHandle stream = nullptr;
		EXPECT_EQ(TDB_NewStream(dimensions, 100, constant, spatial, kAllInterps, kAllInterps, nullptr, &stream), 0);
		streams_.push_back(stream);
		return stream;
	}

	/* The root and every item of the project, folders included, in tree order. */
	std::vector<ItemState> ProjectState()
	{
		std::vector<ItemState> out;
		// The root goes first, with a null parent and index 0, because the iteration adds only the
		// items below it, folders included.
		Collect(&out, root, nullptr, 0);
		BEE_ForEachItem(nullptr, &CommandTest::Collect, &out, BEE_IterFolders);
		return out;
	}

	BEE_ProjectSettings Settings()
	{
		BEE_ProjectSettings s{};
		BEE_GetProjectSettings(project, &s);
		return s;
	}

	int32_t UndoSteps()
	{
		// Both depths are read in one call; UndoSteps and RedoSteps each return one of them.
		int32_t undo = 0, redo = 0;
		BEE_GetUndoDepth(&undo, &redo);
		return undo;
	}
	int32_t RedoSteps()
	{
		int32_t undo = 0, redo = 0;
		BEE_GetUndoDepth(&undo, &redo);
		return redo;
	}
	std::string UndoName()
	{
		char text[64];
		// The name is read into a 64-character buffer, whose size is passed along with it.
		EXPECT_EQ(BEE_GetUndoName(sizeof text, text), 0);
		return text;
	}
	std::string RedoName()
	{
		char text[64];
		EXPECT_EQ(BEE_GetRedoName(sizeof text, text), 0);
		return text;
	}

	BEE_ProjectRec *project = nullptr;
	BEE_ItemH root = nullptr;

private:
	static ErrCode Collect(void *refcon, BEE_ItemH item, BEE_ItemH parent, int32_t index)
	{
		const BEE_Item &r = **item;
		// A null comment is recorded as an empty string, so the states before and after the
		// "comment removed" step still compare as values.
		ItemState s{item, parent, index, r.kind, r.name, r.label, r.comment ? *r.comment : "", {}};
		if (r.kind == BEE_ItemSolid)
			s.fields = {r.u.solid.width, r.u.solid.height, r.u.solid.color};
		if (r.kind == BEE_ItemComp) {
			BEE_CompPart c;
			// The composition part is read through a local copy taken with memcpy, and its fields
			// are read from that copy.
			std::memcpy(&c, &r.u.comp, sizeof c);
			// Times are recorded as value and scale pairs, except furtherTime and shutterPhase,
			// which give only their value.
			s.fields = {c.flags, c.dsf, c.pixelAspect.value, c.pixelAspect.scale, c.frameDuration.value,
			            c.frameDuration.scale, c.currentTime.value, c.currentTime.scale, c.workStart.value,
			            c.workStart.scale, c.workDuration.value, c.workDuration.scale, c.duration.value,
			            c.duration.scale, c.furtherTime.value, c.width, c.height, c.frameRate,
			            c.shutterAngle.value, c.shutterAngle.scale, c.shutterPhase.value};
		}
		// refcon is the vector that ProjectState passes in.
		static_cast<std::vector<ItemState> *>(refcon)->push_back(s);
		return 0;
	}

	std::vector<TDB_StreamHandle> streams_;
};

} // namespace bee_cmd_test

#endif
