/*
 * Checks project sorting. It covers each mode's order of the root's children, the tie breaks when
 * items lack the sorted value, the sorting of sub-folders, and the deferred resort. SortTest
 * builds one tree in SetUp. SortedBy sets a mode, which marks the project for a resort, then runs
 * BEE_LazyProjectResort and reads the root's child names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BEE_ItemFakes.h"
#include "BEE_TestSupport.h"

namespace {

using Names = std::vector<std::string>;

/* Root { Folder "b", footage "m1", footage "m2", composition "c", solid "a" } with sizes, paths,
 * durations, labels, dates and comments chosen so that each mode gives its own order. */
class SortTest : public bee_test::ProjectTest {
protected:
	void SetUp() override
	{
		ProjectTest::SetUp();
		// Stop if the base fixture failed to build the project.
		if (HasFatalFailure())
			return;
		// Footage sizes, paths and durations come from fakes, so the fakes are installed before
		// the first footage is added.
		bee_test::InstallFakeFootage();
		BEE_ItemH folder = Add(BEE_ItemFolder, "b");
		BEE_ItemH m1 = Footage("m1", 100, "/x/B.mov", {5, 1});
		BEE_ItemH m2 = Footage("m2", 900, "/x/a.mov", {1, 1});
		BEE_ItemH comp = Add(BEE_ItemComp, "c");  /* 10 s */
		BEE_ItemH solid = Add(BEE_ItemSolid, "a");
		// Two solids go inside folder "b", out of name order, so the sub-folder check can see them
		// sorted.
		Add(BEE_ItemSolid, "z", folder);
		Add(BEE_ItemSolid, "y", folder);
		const struct {
			BEE_ItemH item;
			int8_t label;
			uint32_t date;
			const char *comment;
		} extras[] = {
			{folder, 3, 50, nullptr},
			{m1, 1, 40, "Beta"},
			{m2, 2, 10, nullptr},
			{comp, 5, 30, "alpha"},
			{solid, 4, 20, "gamma"},
		};
		// Labels and dates are written straight into the records. Comments go through
		// BEEp_SetItemComment, and a null comment leaves the item without one.
		for (const auto &e : extras) {
			(**e.item).label = e.label;
			(**e.item).modDate = e.date;
			ASSERT_EQ(BEEp_SetItemComment(e.item, e.comment), 0);
		}
	}

	// Adds a footage item whose file size, path and duration live in an attached fake.
	BEE_ItemH Footage(const char *name, uint64_t size, const char *path, T_Time duration)
	{
		BEE_ItemH item = Add(BEE_ItemFootage, name);
		bee_test::FakeFootage fake = {};
		fake.desc.fileSize = size;
		fake.desc.duration = duration;
		std::snprintf(fake.path, sizeof fake.path, "%s", path);
		bee_test::AttachFootage(item, fake);
		return item;
	}

	// Every mode change must set resortNeeded, and the lazy resort must clear it before the order
	// is read.
	Names SortedBy(int32_t mode)
	{
		EXPECT_EQ(BEE_SetProjectSortingMode(project, mode), 0);
		EXPECT_EQ(project->resortNeeded, 1);
		EXPECT_EQ(BEE_LazyProjectResort(project), 0);
		EXPECT_EQ(project->resortNeeded, 0);
		return ChildNames(root);
	}
};

TEST_F(SortTest, EveryModeWithItsTieBreaks)
{
	struct Case {
		int32_t mode;
		Names order;
	};
	// Items lacking the mode's value come last in kind order: folder b, composition c, solid a.
	// Size, duration and mod date run largest first; label and name run smallest first. Path and
	// comment compare letters without case, so "alpha" < "Beta" < "gamma".
	const Case cases[] = {
		{BEE_SortName, {"a", "b", "c", "m1", "m2"}},
		{BEE_SortNone, {"b", "c", "a", "m1", "m2"}},          /* by kind: 1, 4, 6, 7 */
		{BEE_SortSize, {"m2", "m1", "b", "c", "a"}},
		{BEE_SortDuration, {"c", "m1", "m2", "b", "a"}},
		{BEE_SortPath, {"m2", "m1", "b", "c", "a"}},          /* "/x/a" before "/x/B" */
		{BEE_SortLabel, {"m1", "m2", "b", "a", "c"}},
		{BEE_SortModDate, {"b", "m1", "c", "a", "m2"}},
		{BEE_SortComment, {"c", "m1", "a", "b", "m2"}},       /* alpha, Beta, gamma, then none */
	};
	for (const Case &c : cases)
		EXPECT_EQ(SortedBy(c.mode), c.order) << "mode " << c.mode;
	BEE_ItemH folder = nullptr;
	// The folder is the first item added after the root, so its id is the root's plus one.
	ASSERT_EQ(BEE_LookupItemID((**root).id + 1, &folder), 0);
	// The name sort reaches into folder "b" as well, whose solids "z" and "y" come back as "y",
	// "z".
	ASSERT_EQ(SortedBy(BEE_SortName).size(), 5u);
	EXPECT_EQ(ChildNames(folder), (Names{"y", "z"})) << "sub-folders are sorted too";
}

TEST_F(SortTest, ResortWaitsForAWalkAndTellsTheShell)
{
	// The callback is a captureless lambda so it converts to a function pointer. The counter is
	// static so the lambda can reach it, and it is reset in case the test runs again.
	static int resorted = 0;
	resorted = 0;
	BEE_SetCallbackFunc([](void *, int32_t message, intptr_t) -> ErrCode {
		resorted += message == BEE_MsgProjectResorted;
		return 0;
	}, nullptr);
	ASSERT_EQ(BEE_SetProjectSortingMode(project, BEE_SortName), 0);
	/* From inside a walk the root's list is locked: nothing happens yet. */
	EXPECT_EQ(BEE_ForEachItem(nullptr, [](void *refcon, BEE_ItemH, BEE_ItemH, int32_t) -> ErrCode {
		// The project is passed as refcon; inside the walk the lazy resort returns 0 without
		// resorting.
		return BEE_LazyProjectResort(static_cast<BEE_ProjectRec *>(refcon));
	}, project, BEE_IterNoDescend), 0);
	EXPECT_EQ(resorted, 0);
	EXPECT_EQ(project->resortNeeded, 1);
	// Outside the walk the resort happens, and the shell gets BEE_MsgProjectResorted once.
	EXPECT_EQ(BEE_LazyProjectResort(project), 0);
	EXPECT_EQ(resorted, 1);
	EXPECT_EQ(BEE_LazyProjectResort(project), 0);
	EXPECT_EQ(resorted, 1) << "not needed again";
	// A mode of BEE_SortModeCount is refused, leaving the mode at BEE_SortName.
	EXPECT_EQ(BEE_SetProjectSortingMode(project, BEE_SortModeCount), VT_ErrBadParam);
	int32_t mode = -1;
	EXPECT_EQ(BEE_GetProjectSortingMode(project, &mode), 0);
	EXPECT_EQ(mode, BEE_SortName);
}

} // namespace
