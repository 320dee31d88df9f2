/*
 * U_MemoryTestSupport.h -- what the U memory tests share: a fixture that checks that every test
 * gives back what it allocated, and fault-injection filters.
 */
#ifndef U_MEMORY_TEST_SUPPORT_H
#define U_MEMORY_TEST_SUPPORT_H

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "VT_TestSupport.h"

namespace u_mem_test {

constexpr LocCode kLoc = VT_LOC(VT_PkgT, 0x42);

/* U and its neighbours born, allocation injection and limits off at the end, and no bytes left
 * behind in handles or pointers. */
class MemoryTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		LibraryTest::SetUp();
		startBytes = EMUL_GetAllocatedBytes();
	}
	void TearDown() override
	{
		U_SetRandErrFilter(nullptr, nullptr);
		EMUL_ClearMemUsageLimits();
		EMUL_SetPurgeRequestHook(nullptr, nullptr);
		EXPECT_EQ(EMUL_GetAllocatedBytes(), startBytes) << "bytes leaked by the test";
		LibraryTest::TearDown();
	}
	/* The one report made since the last Clear (fails the test if there were others). */
	const vt_test::LoggedMessage &OnlyReport()
	{
		static const vt_test::LoggedMessage none{0, 0, ""};
		EXPECT_EQ(messages.logged.size(), 1u);
		return messages.logged.empty() ? none : messages.logged.back();
	}

	uint64_t startBytes = 0;
};

inline int32_t FailAlways(int32_t, int32_t, void *)
{
	return 1;
}

/* Records every question and fails the k-th one (k = 0: none). */
struct FailKth {
	int32_t k = 0;
	std::vector<std::pair<int32_t, int32_t>> asked;

	static int32_t Filter(int32_t a, int32_t b, void *refcon)
	{
		auto *self = static_cast<FailKth *>(refcon);
		self->asked.push_back({a, b});
		return (int32_t)self->asked.size() == self->k;
	}
	void Install() { U_SetRandErrFilter(&FailKth::Filter, this); }
};

inline std::string Contents(Handle h)
{
	return std::string(*h, (size_t)GetHandleSize(h));
}

inline Handle HandleWith(const std::string &text)
{
	Handle h = U_AllocateHandleQuiet((uint32_t)text.size(), 0);
	if (h)
		std::memcpy(*h, text.data(), text.size());
	return h;
}

} // namespace u_mem_test

#endif
