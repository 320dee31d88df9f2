/*
 * Operations that allocate, run with their k-th allocation failing for k = 1, 2, ... until one
 * runs clean: every failing run must report exactly once, answer the out-of-memory code and give
 * back every byte it took.
 */
#include <functional>
#include <string>

#include "U_MemoryTestSupport.h"

namespace {

using u_mem_test::FailKth;
using u_mem_test::HandleWith;
using u_mem_test::kLoc;

// Fixture that reruns one operation with each of its allocations failing in turn and checks each
// failure for its answer, its reports and the bytes it gives back.
class UMemoryFaultTest : public u_mem_test::MemoryTest {
protected:
	// undo runs only after the clean run. reportsPerFailure is 0 for calls that fail without
	// logging.
	struct Operation {
		std::function<ErrCode()> run;
		std::function<void()> undo;  /* frees what a successful run made */
		int32_t allocations;         /* how many of its allocations are asked about */
		int32_t reportsPerFailure = 1;
	};

	// For k from 1 to 50, a filter fails only the k-th allocation it is asked about. A run that
	// asks fewer than k allocations met no failure and counts as the clean one. Each failing run
	// must answer VT_ErrOutOfMemory, log reportsPerFailure messages and leave EMUL's allocated
	// byte count where it was, and the number of failing runs must equal allocations.
	void RunWithEachAllocationFailing(const char *what, const Operation &op)
	{
		int32_t failuresSeen = 0;
		for (int32_t k = 1; k <= 50; ++k) {
			FailKth filter;
			filter.k = k;
			filter.Install();
			messages.Clear();
			const uint64_t before = EMUL_GetAllocatedBytes();
			const ErrCode err = op.run();
			// The filter is removed before the checks, so undo and later calls allocate normally.
			U_SetRandErrFilter(nullptr, nullptr);
			if ((int32_t)filter.asked.size() < k) {
				EXPECT_EQ(err, 0) << what << ": the clean run";
				EXPECT_TRUE(messages.logged.empty()) << what << ": the clean run";
				op.undo();
				break;
			}
			++failuresSeen;
			EXPECT_EQ(err, VT_ErrOutOfMemory) << what << ", allocation " << k << " failing";
			EXPECT_EQ((int32_t)messages.logged.size(), op.reportsPerFailure)
				<< what << ", allocation " << k << " failing";
			EXPECT_EQ(EMUL_GetAllocatedBytes(), before) << what << ", allocation " << k << " failing";
		}
		EXPECT_EQ(failuresSeen, op.allocations) << what;
	}
};

TEST_F(UMemoryFaultTest, RegisterHogGrowingTheTable)
{
	for (int i = 0; i < 10; ++i) {
		U_HogID filler = 0;
		ASSERT_EQ(U_RegisterHog(("filler " + std::to_string(i)).c_str(), &filler), 0);
	}
	/* The table is full: a registration allocates the name and grows the table. */
	U_HogID hog = 123;
	// Two allocations are asked, so runs k = 1 and 2 fail and k = 3 runs clean. undo is empty
	// because the hog stays registered, and the sentinel 123 in hog is overwritten by the clean
	// run.
	RunWithEachAllocationFailing("U_RegisterHog", {[&] { return U_RegisterHog("eleventh", &hog); },
	                                               [] {}, 2});
	int32_t count = -1;
	uint64_t bytes = 1;
	EXPECT_EQ(U_GetHogStats(hog, &count, &bytes), 0) << "the clean run registered it";
	EXPECT_EQ(count, 0);
	startBytes = EMUL_GetAllocatedBytes();  /* hog names and the table live until U_Death */
}

TEST_F(UMemoryFaultTest, HandleOperations)
{
	Handle source = HandleWith("source contents");
	Handle copy = nullptr;
	// Duplicating asks one allocation, and undo frees the clean copy.
	RunWithEachAllocationFailing("U_DuplicateHandle",
	                             {[&] { return U_DuplicateHandle(source, "copy", &copy); },
	                              [&] { U_FreeHandle(copy); }, 1});

	Handle growing = HandleWith("grow me");
	// Resizing a handle, refilling an emptied handle and resizing a pointer each ask one
	// allocation. Each object keeps the clean run's result and is freed after its run.
	RunWithEachAllocationFailing("U_ResizeHandle",
	                             {[&] { return U_ResizeHandle(kLoc, 4096, 0, "grown", &growing); },
	                              [] {}, 1});
	U_FreeHandle(growing);

	Handle emptied = HandleWith("emptied");
	U_EmptyHandle(emptied);
	RunWithEachAllocationFailing("U_ReallocateHandle",
	                             {[&] { return U_ReallocateHandle(64, "refilled", emptied); },
	                              [] {}, 1});
	U_FreeHandle(emptied);

	Ptr p = U_AllocatePtrQuiet(16, 0);
	RunWithEachAllocationFailing("U_ResizePtr",
	                             {[&] { return U_ResizePtr(kLoc, 4096, 0, "grown", &p); }, [] {}, 1});
	U_FreePtr(p);
	U_FreeHandle(source);
}

TEST_F(UMemoryFaultTest, HogOperations)
{
	U_HogID hog = 0;
	ASSERT_EQ(U_RegisterHog("faults", &hog), 0);
	// The baseline moves past the hog registration, whose memory lives until U_Death.
	startBytes = EMUL_GetAllocatedBytes();
	Handle source = HandleWith("plain contents");
	Handle hogHandle = nullptr;
	// The clean run's hog handle is kept and used by the next two operations, so its undo does
	// nothing.
	RunWithEachAllocationFailing("U_NewHogHandleFromHandle",
	                             {[&] { return U_NewHogHandleFromHandle(hog, source, &hogHandle); },
	                              [] {}, 1});

	Handle back = nullptr;
	RunWithEachAllocationFailing("U_NewHandleFromHogHandle",
	                             {[&] { return U_NewHandleFromHogHandle(hogHandle, &back); },
	                              [&] { U_FreeHandle(back); }, 1});

	RunWithEachAllocationFailing("U_ResizeHogHandle",
	                             {[&] { return U_ResizeHogHandle(hogHandle, 5000, kLoc, "grown"); },
	                              [] {}, 1});
	int32_t count = 0;
	uint64_t bytes = 0;
	// After the resize to 5000 the hog holds its one handle at 5000 bytes, so the failed runs
	// changed neither count nor bytes.
	U_GetHogStats(hog, &count, &bytes);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(bytes, 5000u) << "failed resizes left the count alone";

	Handle quiet = nullptr;
	// With U_HogQuiet a failed allocation answers out of memory without logging, so 0 reports are
	// expected. undo frees the clean handle, so the count is back to 1.
	RunWithEachAllocationFailing("U_NewHogHandle quiet",
	                             {[&] { return U_NewHogHandle(hog, kLoc, "q", 10, 0, U_HogQuiet, &quiet); },
	                              [&] { U_FreeHogHandle(quiet); }, 1, 0});
	U_GetHogStats(hog, &count, &bytes);
	EXPECT_EQ(count, 1) << "failed allocations were not counted";
	U_FreeHogHandle(hogHandle);
	U_FreeHandle(source);
}

} // namespace
