/*
 * Tests U semaphores: how creation checks its counts, single tries with a zero timeout, the
 * maximum count, timed waits, a forever wait ended by a release from another thread, and waits
 * that a signal interrupts. Each test keeps its semaphore in the fixture's sem. TearDown disposes
 * it and checks that it is set back to null, so a test may stop at any point without leaking it.
 */
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "U_MemoryTestSupport.h"

namespace {

using ::testing::HasSubstr;

class USemaphoreTest : public vt_test::LibraryTest {
protected:
	void TearDown() override
	{
		EXPECT_EQ(U_DisposeSemaphore(&sem), 0);
		EXPECT_EQ(sem, nullptr);
		LibraryTest::TearDown();
	}
	void Sleep(long ms)
	{
		// Splits milliseconds into seconds and nanoseconds: 1500 ms gives {1, 500000000}.
		const timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
		nanosleep(&pause, nullptr);
	}

	U_Semaphore sem = nullptr;
};

TEST_F(USemaphoreTest, CreationRefusesBadCounts)
{
	const struct {
		int32_t initial, maximum;
	} cases[] = {{-1, 1}, {2, 1}, {0, 0}, {0, -4}};
	for (const auto &c : cases) {
		messages.Clear();
		U_Semaphore s = reinterpret_cast<U_Semaphore>(1);
		EXPECT_EQ(U_NewSemaphore(c.initial, c.maximum, &s), paramErr) << c.initial << "/" << c.maximum;
		EXPECT_EQ(s, nullptr);
		ASSERT_EQ(messages.logged.size(), 1u);
		EXPECT_THAT(messages.logged[0].text, HasSubstr("creating semaphore failed."));
	}
	messages.Clear();
	EXPECT_EQ(U_NewSemaphore(0, 1, nullptr), paramErr);
	EXPECT_EQ(messages.logged.size(), 1u);
}

TEST_F(USemaphoreTest, ZeroTimeoutOnlyTries)
{
	ASSERT_EQ(U_NewSemaphore(0, 2, &sem), 0);
	int32_t acquired = -1;
	// A zero timeout tries once: acquired is 1 if the count was above 0 and 0 otherwise, and the
	// call still returns 0.
	EXPECT_EQ(U_WaitForSemaphore(sem, 0, &acquired), 0);
	EXPECT_EQ(acquired, 0) << "count 0: returns at once";
	EXPECT_EQ(U_UnacquireSemaphore(sem), 0);
	EXPECT_EQ(U_WaitForSemaphore(sem, 0, &acquired), 0);
	EXPECT_EQ(acquired, 1);
	EXPECT_EQ(U_WaitForSemaphore(sem, 0, &acquired), 0);
	EXPECT_EQ(acquired, 0);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(USemaphoreTest, MaximumCountIsEnforced)
{
	ASSERT_EQ(U_NewSemaphore(1, 1, &sem), 0);
	// A release at the maximum of 1 fails with paramErr and leaves the count at 1.
	EXPECT_EQ(U_UnacquireSemaphore(sem), paramErr);
	ASSERT_EQ(messages.logged.size(), 1u);
	EXPECT_THAT(messages.logged[0].text, HasSubstr("unacquiring semaphore failed."));
	int32_t acquired = 0;
	U_WaitForSemaphore(sem, 0, &acquired);
	EXPECT_EQ(acquired, 1);
	EXPECT_EQ(U_UnacquireSemaphore(sem), 0);
	U_WaitForSemaphore(sem, 0, &acquired);
	EXPECT_EQ(acquired, 1) << "the refused release added nothing";
	U_WaitForSemaphore(sem, 0, &acquired);
	EXPECT_EQ(acquired, 0);
}

TEST_F(USemaphoreTest, TimedWaitTimesOut)
{
	ASSERT_EQ(U_NewSemaphore(0, 1, &sem), 0);
	const uint32_t start = EMUL_Milliseconds();
	int32_t acquired = -1;
	EXPECT_EQ(U_WaitForSemaphore(sem, 30, &acquired), 0);
	EXPECT_EQ(acquired, 0);
	// Unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps.
	EXPECT_GE(EMUL_Milliseconds() - start, 30u);
	EXPECT_TRUE(messages.logged.empty()) << "a timeout is not an error";
}

TEST_F(USemaphoreTest, ReleaseFromAnotherThreadWakesAForeverWait)
{
	ASSERT_EQ(U_NewSemaphore(0, 1, &sem), 0);
	std::atomic<int32_t> acquired{-1};
	std::thread waiter([&] {
		int32_t got = -1;
		U_WaitForSemaphore(sem, U_WAIT_FOREVER, &got);
		acquired = got;
	});
	// The pause lets the waiter block; acquired still at -1 shows it has not returned before the
	// release.
	Sleep(20);
	EXPECT_EQ(acquired.load(), -1);
	EXPECT_EQ(U_UnacquireSemaphore(sem), 0);
	waiter.join();
	EXPECT_EQ(acquired.load(), 1);
}

void IgnoreSignal(int)
{
}

TEST_F(USemaphoreTest, InterruptedWaitStartsAgain)
{
	struct sigaction action = {}, previous = {};
	action.sa_handler = IgnoreSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;  /* no SA_RESTART: the signal interrupts the wait */
	ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

	ASSERT_EQ(U_NewSemaphore(0, 1, &sem), 0);
	// Runs with a finite timeout and with U_WAIT_FOREVER; in both, the signal lands mid-wait and
	// the waiter must stay blocked until the release gives it 1.
	for (uint32_t timeout : {5000u, U_WAIT_FOREVER}) {
		std::atomic<int32_t> acquired{-1};
		std::atomic<bool> started{false};
		std::thread waiter([&] {
			started = true;
			int32_t got = -1;
			U_WaitForSemaphore(sem, timeout, &got);
			acquired = got;
		});
		while (!started)
			Sleep(1);
		Sleep(30);
		// The signal goes only to the waiter thread, and its handler does nothing, so its one
		// effect is the interrupted wait.
		pthread_kill(waiter.native_handle(), SIGUSR1);
		Sleep(30);
		EXPECT_EQ(acquired.load(), -1) << "still waiting after the signal, timeout " << timeout;
		EXPECT_EQ(U_UnacquireSemaphore(sem), 0);
		waiter.join();
		EXPECT_EQ(acquired.load(), 1) << timeout;
	}
	sigaction(SIGUSR1, &previous, nullptr);
	EXPECT_TRUE(messages.logged.empty());
}

TEST_F(USemaphoreTest, BadArgumentsAreReported)
{
	int32_t acquired = -1;
	EXPECT_EQ(U_WaitForSemaphore(nullptr, 0, &acquired), paramErr);
	EXPECT_EQ(acquired, 0);
	ASSERT_EQ(messages.logged.size(), 1u);
	EXPECT_THAT(messages.logged[0].text, HasSubstr("wait for semaphore failed."));
	messages.Clear();
	EXPECT_EQ(U_UnacquireSemaphore(nullptr), paramErr);
	EXPECT_EQ(messages.logged.size(), 1u);
	// Disposing null, or a pointer to a null semaphore, is accepted with no report.
	EXPECT_EQ(U_DisposeSemaphore(nullptr), 0);
	U_Semaphore none = nullptr;
	EXPECT_EQ(U_DisposeSemaphore(&none), 0);
}

} // namespace
