/*
 * U_Semaphore.cpp -- counting semaphores over POSIX semaphores.
 *
 * A wait interrupted by a signal (the POSIX form of an alert) is started again unless the time
 * since the call began already reaches the timeout. The maximum count is enforced on release:
 * releases are serialised so that two of them cannot both pass the check.
 */
#include <semaphore.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <new>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Mem.h"

// The record behind a U_Semaphore handle: the POSIX semaphore, the ceiling that releases may not
// pass, and the lock that turns the read-then-post of a release into one step among releasers.
struct U_SemaphoreRec {
	sem_t sem;
	int32_t maximumCount;
	std::mutex releaseLock;
};

namespace {

LocCode Loc(int32_t site)
{
	return VT_LOC(VT_PkgU, site);
}

ErrCode ReportWaitFailed()
{
	Up_ReportErrString(Loc(Up_SiteSemaphoreWait), U_SevError, "wait for semaphore failed.");
	return paramErr;
}

// Gives the absolute CLOCK_MONOTONIC time that many milliseconds from now, for sem_clockwait,
// carrying whole seconds out of the nanoseconds: 5 s + 900,000,000 ns plus 250 ms gives 6 s +
// 150,000,000 ns.
timespec DeadlineAfter(uint32_t milliseconds)
{
	timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	deadline.tv_sec += milliseconds / 1000;
	deadline.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
	if (deadline.tv_nsec >= 1000000000L) {
		deadline.tv_sec += 1;
		deadline.tv_nsec -= 1000000000L;
	}
	return deadline;
}

} // namespace

ErrCode U_NewSemaphore(int32_t initialCount, int32_t maximumCount, U_Semaphore *sem)
{
	if (sem)
		*sem = nullptr;
	U_SemaphoreRec *rec = nullptr;
	// The count limits are checked before anything is allocated; a refusal, a failed allocation or
	// a failed sem_init all end in the same report and paramErr.
	if (sem && maximumCount >= 1 && initialCount >= 0 && initialCount <= maximumCount &&
	    (uint32_t)maximumCount <= (uint32_t)SEM_VALUE_MAX)
		rec = new (std::nothrow) U_SemaphoreRec;
	if (rec && sem_init(&rec->sem, 0, (unsigned)initialCount) != 0) {
		delete rec;
		rec = nullptr;
	}
	if (!rec) {
		Up_ReportErrString(Loc(Up_SiteSemaphoreNew), U_SevError, "creating semaphore failed.");
		return paramErr;
	}
	rec->maximumCount = maximumCount;
	*sem = rec;
	return VT_ErrNone;
}

ErrCode U_DisposeSemaphore(U_Semaphore *sem)
{
	if (!sem || !*sem)
		return VT_ErrNone;
	sem_destroy(&(*sem)->sem);
	delete *sem;
	*sem = nullptr;
	return VT_ErrNone;
}

ErrCode U_UnacquireSemaphore(U_Semaphore sem)
{
	bool released = false;
	if (sem) {
		std::lock_guard<std::mutex> guard(sem->releaseLock);
		int value = 0;
		// A post happens only while the value is under maximumCount; waiters can only lower the
		// value meanwhile, so the post cannot take it past the ceiling.
		released = sem_getvalue(&sem->sem, &value) == 0 && value < sem->maximumCount &&
		           sem_post(&sem->sem) == 0;
	}
	if (!released) {
		Up_ReportErrString(Loc(Up_SiteSemaphoreUnacquire), U_SevError,
		                   "unacquiring semaphore failed.");
		return paramErr;
	}
	return VT_ErrNone;
}

ErrCode U_WaitForSemaphore(U_Semaphore sem, uint32_t timeoutMs, int32_t *acquired)
{
	if (acquired)
		*acquired = 0;
	if (!sem || !acquired)
		return ReportWaitFailed();
	// A timeout at or above U_WAIT_FOREVER waits without limit, and 0 only tries once; the
	// deadline is fixed here, so retries after a signal do not extend it.
	const bool forever = timeoutMs >= U_WAIT_FOREVER;
	const uint32_t start = EMUL_Milliseconds();
	const timespec deadline = DeadlineAfter(forever ? 0 : timeoutMs);
	for (;;) {
		int result;
		if (forever)
			result = sem_wait(&sem->sem);
		else if (timeoutMs == 0)
			result = sem_trywait(&sem->sem);
		else
			result = sem_clockwait(&sem->sem, CLOCK_MONOTONIC, &deadline);
		if (result == 0) {
			*acquired = 1;
			return VT_ErrNone;
		}
		// A timeout or an empty try is not an error: the call succeeds with *acquired left at 0.
		if (errno == ETIMEDOUT || errno == EAGAIN)
			return VT_ErrNone;
		if (errno != EINTR)
			return ReportWaitFailed();
		// After EINTR the wait is started again unless the elapsed time already reaches the
		// timeout; with a zero timeout this returns at once.
		if (!forever && EMUL_Milliseconds() - start >= timeoutMs)
			return VT_ErrNone;
	}
}
