/*
 * Checks project-wide state kept across calls: the ID and time-stamp counters and how a new
 * project keeps them, and the dirty flag with its change-only callback. It also covers guide
 * properties and settings passed back as stored, frozen item stamps, and answers from the shell
 * callback. Each test works on the fixture's project.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BEE_TestSupport.h"

namespace {

using bee_test::ProjectTest;

TEST_F(ProjectTest, CountersAdvanceAndSurviveANewProject)
{
	uint32_t a = 0, b = 0, now = 0, fresh = 0;
	// Each ID is one more than the previous. A fresh time stamp is Now plus one and also becomes
	// the new Now.
	ASSERT_EQ(BEE_FreshID(&a), 0);
	ASSERT_EQ(BEE_FreshID(&b), 0);
	EXPECT_EQ(b, a + 1);
	ASSERT_EQ(BEE_Now(&now), 0);
	ASSERT_EQ(BEE_FreshTimeStamp(&fresh), 0);
	EXPECT_EQ(fresh, now + 1);
	ASSERT_EQ(BEE_Now(&now), 0);
	EXPECT_EQ(now, fresh);

	/* IDs of the old project may live on in undo records: a new project never hands them out
	 * again. */
	ASSERT_EQ(BEEp_NewProject(), 0);
	// nextID stays above every ID already issued and the time stamp is kept, while the other
	// fields return to their defaults.
	EXPECT_GT(project->nextID, b);
	EXPECT_EQ(project->timeStamp, now);
	EXPECT_EQ(project->sortingMode, BEE_SortName);
	EXPECT_EQ(project->guideProps, BEE_DEFAULT_GUIDE_PROPS);
	EXPECT_EQ(project->dirty, 0);
	EXPECT_STREQ((**project->root).name, "Root");
	EXPECT_EQ((**project->root).kind, BEE_ItemFolder);
	EXPECT_EQ(bee_test::Val((**project->root).parent), nullptr);
}

TEST_F(ProjectTest, DirtyFlagNotifiesOnlyOnChange)
{
	// Static, because only a lambda with no captures converts to the plain function pointer the
	// setter takes. The callback also checks it is handed the current project.
	static std::vector<int32_t> seen;
	seen.clear();
	BEE_SetProjectDirtyNotifyCallbackFunc([](BEE_ProjectRec *p, int32_t dirty) {
		BEE_ProjectRec *mine = nullptr;
		BEE_QueryProject(&mine);
		EXPECT_EQ(p, mine);
		seen.push_back(dirty);
	});
	EXPECT_EQ(BEE_SetProjectDirty(project, 1), 0);
	// Any nonzero value counts as dirty, so going from 1 to 7 is not a change.
	EXPECT_EQ(BEE_SetProjectDirty(project, 7), 0);  /* still dirty: no call */
	EXPECT_EQ(BEE_SetProjectDirty(project, 0), 0);
	EXPECT_EQ(seen, (std::vector<int32_t>{1, 0}));
	int32_t dirty = -1;
	EXPECT_EQ(BEE_GetProjectDirty(project, &dirty), 0);
	EXPECT_EQ(dirty, 0);

	BEE_ProjectRec other = {};
	// A record that is not the current project is refused, and the failed calls send no notice.
	EXPECT_EQ(BEE_SetProjectDirty(&other, 1), VT_ErrBadParam);
	EXPECT_EQ(BEE_GetProjectDirty(project, nullptr), VT_ErrBadParam);
	EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ProjectTest, GuidePropsAndSettingsComeBackUnchanged)
{
	uint32_t props = 0;
	EXPECT_EQ(BEE_GetProjectGuideProps(project, &props), 0);
	EXPECT_EQ(props, 5u);
	// All 32 bits are stored as given.
	EXPECT_EQ(BEE_SetProjectGuideProps(project, 0xDEADBEEF), 0);
	EXPECT_EQ(BEE_GetProjectGuideProps(project, &props), 0);
	EXPECT_EQ(props, 0xDEADBEEFu);

	// The settings are read straight from these project fields, including the all-ones maximum.
	project->settingsFirst = 7;
	project->settingsSecond = 0xFFFFFFFF;
	project->settingsFlag = 1;
	BEE_ProjectSettings settings = {};
	EXPECT_EQ(BEE_GetProjectSettings(project, &settings), 0);
	EXPECT_EQ(settings.first, 7u);
	EXPECT_EQ(settings.second, 0xFFFFFFFFu);
	EXPECT_EQ(settings.flag, 1);
}

TEST_F(ProjectTest, FrozenStampsAreTheCompositionsOwn)
{
	BEE_ItemH comp = Add(BEE_ItemComp, "Comp");
	BEE_ItemH solid = Add(BEE_ItemSolid, "Solid");
	(**comp).u.comp.changeStamp = 42;
	// While stamps are frozen, a composition reports its own changeStamp and any other item
	// reports 0.
	ASSERT_EQ(BEE_SetFreezeStamps(1), 0);
	uint32_t stamp = 1;
	EXPECT_EQ(BEE_FreshItemTimeStamp(comp, &stamp), 0);
	EXPECT_EQ(stamp, 42u);
	EXPECT_EQ(BEE_FreshItemTimeStamp(solid, &stamp), 0);
	EXPECT_EQ(stamp, 0u);
	ASSERT_EQ(BEE_SetFreezeStamps(0), 0);
	uint32_t now = 0;
	BEE_Now(&now);
	EXPECT_EQ(BEE_FreshItemTimeStamp(solid, &stamp), 0);
	// Once unfrozen, the item stamp advances like BEE_FreshTimeStamp, to Now plus one.
	EXPECT_EQ(stamp, now + 1);
}

TEST_F(ProjectTest, ShellCallbackAnswersReachTheCaller)
{
	struct Call {
		int32_t message;
		intptr_t data;
	};
	static std::vector<Call> calls;
	calls.clear();
	int refcon = 0;
	// The callback's return value goes back unchanged through BEE_CallShell. The 517 here is only
	// a marker value.
	BEE_SetCallbackFunc([](void *r, int32_t message, intptr_t data) -> ErrCode {
		EXPECT_NE(r, nullptr);
		calls.push_back({message, data});
		return message == BEE_MsgPollAbort ? 517 : 0;
	}, &refcon);
	EXPECT_EQ(BEE_CallShell(BEE_MsgPollAbort, 0), 517);
	BEE_ItemH solid = Add(BEE_ItemSolid, "S");
	// Touching an item calls the shell with BEE_MsgItemChanged and the item handle as data.
	EXPECT_EQ(BEE_TouchItem(solid, BEE_StampVideo, nullptr, nullptr), 0);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[1].message, BEE_MsgItemChanged);
	EXPECT_EQ(calls[1].data, (intptr_t)solid);
	BEE_SetCallbackFunc(nullptr, nullptr);
	// With no callback installed, BEE_CallShell answers 0.
	EXPECT_EQ(BEE_CallShell(BEE_MsgPollAbort, 0), 0);
}

} // namespace
