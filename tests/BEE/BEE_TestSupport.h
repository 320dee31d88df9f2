/*
 * BEE_TestSupport.h -- what the project tests share: a fixture with a fresh project, trees built
 * from a short description, and the names of a folder's children.
 */
#ifndef BEE_TEST_SUPPORT_H
#define BEE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BEE.h"
#include "VT_TestSupport.h"

namespace bee_test {

/* A copy of a field of a packed record: the test macros take their arguments by reference, and a
 * reference to a misaligned field is not allowed. */
template <typename T>
T Val(T value)
{
	return value;
}

/* The library started with a new, empty project; the project, the installed procedures and the
 * shell callback are taken down after. */
class ProjectTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		vt_test::LibraryTest::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_EQ(BEEp_NewProject(), 0);
		ASSERT_EQ(BEE_QueryProject(&project), 0);
		root = project->root;
		ASSERT_NE(root, nullptr);
	}
	void TearDown() override
	{
		/* the tree first: its footage goes through the installed procedures */
		EXPECT_EQ(BEEp_DisposeProject(), 0);
		BEE_SetCallbackFunc(nullptr, nullptr);
		BEE_SetProjectDirtyNotifyCallbackFunc(nullptr);
		BEEp_SetFootageProcs(nullptr);
		BEEp_SetLayerProcs(nullptr);
		BEE_SetFreezeStamps(0);
		BEE_SetScanLowMemoryMode(0);
		U_SetRandErrFilter(nullptr, nullptr);
		vt_test::LibraryTest::TearDown();
	}

	/* A new item of kind named name, put last into folder (null: the root). */
	BEE_ItemH Add(int32_t kind, const char *name, BEE_ItemH folder = nullptr)
	{
		BEE_ItemH item = nullptr;
		EXPECT_EQ(BEEp_NewItem(kind, name, &item), 0);
		EXPECT_EQ(BEEp_InsertItem(folder ? folder : root, -1, item), 0);
		return item;
	}

	static std::string Name(BEE_ItemH item) { return (**item).name; }

	/* The names of a folder's children in order. */
	static std::vector<std::string> ChildNames(BEE_ItemH folder)
	{
		std::vector<std::string> names;
		LIST_Handle children = (**folder).u.folder.children;
		for (int32_t i = 0; i < (**children).numItems; ++i) {
			BEE_ItemH child = nullptr;
			EXPECT_EQ(LIST_GetItem(children, i, &child), 0);
			names.push_back(Name(child));
		}
		return names;
	}

	BEE_ProjectRec *project = nullptr;
	BEE_ItemH root = nullptr;
};

/* A fake handle that fails the item check: a live handle whose record lacks the magic. */
class WrongMagic {
public:
	WrongMagic() : h_(reinterpret_cast<BEE_ItemH>(NewHandleClear(sizeof(BEE_Item)))) {}
	~WrongMagic() { DisposeHandle(reinterpret_cast<Handle>(h_)); }
	WrongMagic(const WrongMagic &) = delete;
	WrongMagic &operator=(const WrongMagic &) = delete;
	operator BEE_ItemH() const { return h_; }

private:
	BEE_ItemH h_;
};

} // namespace bee_test

#endif
