/*
 * Checks tree walking and lookup over the fixed tree built in WalkTest::SetUp. It covers
 * BEE_ForEachItem with its flags, BEE_GetNextItem's depth-first order, BEE_FindItem,
 * BEE_LookupItemID and BEE_DoesFolderContainItem. It also checks refused tree changes and damaged
 * handles. The Walk helper joins the visited names and checks that each callback's index locates
 * the item in its parent's children list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BEE_TestSupport.h"

namespace {

/* Root { A, F1 { B, F2 { C } }, D } */
class WalkTest : public bee_test::ProjectTest {
protected:
	void SetUp() override
	{
		ProjectTest::SetUp();
		if (HasFatalFailure())
			return;
		// The order of Add matters: the expected walks and indices, such as B at 0 and F2 at 1 in
		// F1, follow it.
		a = Add(BEE_ItemComp, "A");
		f1 = Add(BEE_ItemFolder, "F1");
		b = Add(BEE_ItemSolid, "B", f1);
		f2 = Add(BEE_ItemFolder, "F2", f1);
		c = Add(BEE_ItemComp, "C", f2);
		d = Add(BEE_ItemSolid, "D");
	}

	static std::string Walk(BEE_ItemH folder, int32_t flags)
	{
		std::string visited;
		// A null folder walks from the root.
		EXPECT_EQ(BEE_ForEachItem(folder,
			[](void *refcon, BEE_ItemH item, BEE_ItemH parent, int32_t index) -> ErrCode {
				LIST_Handle siblings = (**parent).u.folder.children;
				BEE_ItemH at = nullptr;
				// The index the walk passes must be the item's position among its parent's
				// children.
				LIST_GetItem(siblings, index, &at);
				EXPECT_EQ(at, item) << "index in the parent";
				*static_cast<std::string *>(refcon) += Name(item);
				return 0;
			},
			&visited, flags), 0);
		return visited;
	}

	BEE_ItemH a, f1, b, f2, c, d;
};

TEST_F(WalkTest, ForEachItemFlags)
{
	struct Case {
		BEE_ItemH folder;
		int32_t flags;
		const char *visited;
	};
	// Without BEE_IterFolders, folders are descended but not reported, and BEE_IterNoDescend stays
	// in the start folder. BEE_IterBackwards reverses the order, yet still reports a folder before
	// its contents. A start folder is itself not visited.
	const Case cases[] = {
		{nullptr, 0, "ABCD"},
		{nullptr, BEE_IterFolders, "AF1BF2CD"},
		{nullptr, BEE_IterNoDescend, "AD"},
		{nullptr, BEE_IterNoDescend | BEE_IterFolders, "AF1D"},
		{nullptr, BEE_IterBackwards, "DCBA"},
		{nullptr, BEE_IterBackwards | BEE_IterFolders, "DF1F2CBA"},
		{f1, BEE_IterFolders, "BF2C"},
	};
	for (const Case &k : cases)
		EXPECT_EQ(Walk(k.folder, k.flags), k.visited) << k.flags;
}

TEST_F(WalkTest, ForEachItemStopsWithTheCallbacksAnswer)
{
	int32_t calls = 0;
	// A nonzero answer on the second call ends the walk and becomes its result, with no message
	// shown.
	EXPECT_EQ(BEE_ForEachItem(nullptr, [](void *refcon, BEE_ItemH, BEE_ItemH, int32_t) -> ErrCode {
		return ++*static_cast<int32_t *>(refcon) == 2 ? 77 : 0;
	}, &calls, 0), 77);
	EXPECT_EQ(calls, 2);
	EXPECT_EQ(messages.shown.size(), 0u);
	// Starting at a non-folder fails with VT_ErrGeneric.
	EXPECT_EQ(BEE_ForEachItem(a, [](void *, BEE_ItemH, BEE_ItemH, int32_t) -> ErrCode { return 0; },
	                          nullptr, 0), VT_ErrGeneric) << "not a folder";
}

TEST_F(WalkTest, GetNextItemIsTheDepthFirstSuccessor)
{
	std::vector<std::string> order;
	BEE_ItemH item = nullptr;
	// From null the successor is the root. Each later call gives the next item in pre-order,
	// folders included, and null after the last.
	ASSERT_EQ(BEE_GetNextItem(nullptr, &item), 0);
	EXPECT_EQ(item, root);
	while (item) {
		order.push_back(Name(item));
		ASSERT_EQ(BEE_GetNextItem(item, &item), 0);
	}
	EXPECT_EQ(order, (std::vector<std::string>{"Root", "A", "F1", "B", "F2", "C", "D"}));
}

TEST_F(WalkTest, FindLookupAndContainment)
{
	BEE_ItemH parent = nullptr;
	int32_t index = -1;
	// The index is the position in the parent: C is first in F2, and F2 is second in F1.
	ASSERT_EQ(BEE_FindItem(c, &parent, &index), 0);
	EXPECT_EQ(parent, f2);
	EXPECT_EQ(index, 0);
	ASSERT_EQ(BEE_FindItem(f2, &parent, &index), 0);
	EXPECT_EQ(parent, f1);
	EXPECT_EQ(index, 1);

	BEE_ItemH found = nullptr;
	ASSERT_EQ(BEE_LookupItemID((**f2).id, &found), 0);
	EXPECT_EQ(found, f2) << "folders are looked up too";
	ASSERT_EQ(BEE_LookupItemID((**root).id, &found), 0);
	EXPECT_EQ(found, root);
	// An unused id is not an error; the lookup succeeds with null.
	ASSERT_EQ(BEE_LookupItemID(0xFFFFFFF0u, &found), 0);
	EXPECT_EQ(found, nullptr);

	int32_t yes = -1;
	// Containment holds at any depth: F1 holds C through F2, but F2 does not hold B.
	EXPECT_EQ(BEE_DoesFolderContainItem(f1, c, &yes), 0);
	EXPECT_EQ(yes, 1);
	EXPECT_EQ(BEE_DoesFolderContainItem(f2, b, &yes), 0);
	EXPECT_EQ(yes, 0);
	EXPECT_EQ(BEE_DoesFolderContainItem(root, d, &yes), 0);
	EXPECT_EQ(yes, 1);

	/* Taken out of the tree: not found, and not looked up. */
	ASSERT_EQ(BEEp_RemoveItem(f2, &parent, &index), 0);
	EXPECT_EQ(parent, f1);
	EXPECT_EQ(index, 1);
	ASSERT_EQ(BEE_FindItem(c, &parent, &index), 0);
	EXPECT_EQ(parent, nullptr);
	EXPECT_EQ(index, BEE_NOT_FOUND_INDEX);
	ASSERT_EQ(BEE_LookupItemID((**c).id, &found), 0);
	EXPECT_EQ(found, nullptr);
	// A removed item can then be disposed.
	EXPECT_EQ(BEEp_DisposeItem(f2), 0);
	EXPECT_EQ(messages.shown.size(), 0u);
}

TEST_F(WalkTest, TreeChangesThatWouldBreakTheTreeAreRefused)
{
	// F1 is taken out so it can be offered to the inserts below.
	ASSERT_EQ(BEEp_RemoveItem(f1, nullptr, nullptr), 0);
	EXPECT_EQ(BEEp_InsertItem(f2, -1, f1), VT_ErrBadParam) << "into its own descendant";
	EXPECT_EQ(BEEp_InsertItem(f1, -1, f1), VT_ErrBadParam) << "into itself";
	EXPECT_EQ(BEEp_InsertItem(root, 5, f1), VT_ErrBadParam) << "index beyond the end";
	// Only this insert succeeds, putting F1 first.
	EXPECT_EQ(BEEp_InsertItem(root, 0, f1), 0);
	EXPECT_EQ(BEEp_InsertItem(root, 0, a), VT_ErrBadParam) << "already in a folder";
	EXPECT_EQ(BEEp_DisposeItem(a), VT_ErrBadParam) << "still in a folder";
	// The root itself cannot be removed.
	EXPECT_EQ(BEEp_RemoveItem(root, nullptr, nullptr), VT_ErrBadParam);
	// Inserting into a non-folder is a generic error, unlike the bad-parameter refusals above.
	EXPECT_EQ(BEEp_InsertItem(a, 0, d), VT_ErrGeneric) << "not a folder";
	EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"F1", "A", "D"}));
}

TEST_F(WalkTest, DamagedHandlesAreReportedAndChangeNothing)
{
	bee_test::WrongMagic bad;
	BEE_ItemH parent = a;
	int32_t index = 0, yes = 1;
	BEE_ItemH next = a;
	// The calls run in order while the array is initialised, each with a damaged or null handle.
	const struct {
		const char *what;
		ErrCode result;
	} calls[] = {
		{"find", BEE_FindItem(bad, &parent, &index)},
		{"find null", BEE_FindItem(nullptr, &parent, &index)},
		{"next", BEE_GetNextItem(bad, &next)},
		{"contains", BEE_DoesFolderContainItem(root, bad, &yes)},
		{"walk", BEE_ForEachItem(bad, [](void *, BEE_ItemH, BEE_ItemH, int32_t) -> ErrCode { return 0; },
		                         nullptr, 0)},
		{"insert", BEEp_InsertItem(root, -1, bad)},
	};
	for (const auto &call : calls)
		EXPECT_EQ(call.result, VT_ErrInternalDamaged) << call.what;
	// Failed calls still clear their outputs: parent and next to null, index to
	// BEE_NOT_FOUND_INDEX and yes to 0.
	EXPECT_EQ(parent, nullptr);
	EXPECT_EQ(index, BEE_NOT_FOUND_INDEX);
	EXPECT_EQ(next, nullptr);
	EXPECT_EQ(yes, 0);
	// Each of the six calls logs once, the first entry is the fatal damage report, and the tree is
	// left unchanged.
	ASSERT_EQ(messages.logged.size(), 6u);
	EXPECT_EQ(messages.logged[0].severity, U_SevFatal);
	EXPECT_NE(messages.logged[0].text.find("damaged item."), std::string::npos);
	EXPECT_EQ(messages.logged[0].loc >> 16, VT_PkgBEE);
	EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A", "F1", "D"}));
}

} // namespace
