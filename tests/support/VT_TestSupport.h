/*
 * VT_TestSupport.h -- what most tests share: capturing the message boxes and the log that reports
 * produce, and a fixture that starts the library's lower packages the way a shell does.
 */
#ifndef VT_TEST_SUPPORT_H
#define VT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EMUL.h"
#include "M.h"
#include "STR.h"
#include "U.h"
#include "VT.h"

namespace vt_test {

struct ShownMessage {
	std::string title;
	std::string text;
	int32_t iconClass;
};

struct LoggedMessage {
	LocCode loc;
	int32_t severity;
	std::string text;
};

/* Installs a message-box presenter that records instead of printing; restores the previous one. */
class MessageCapture {
public:
	MessageCapture() { EMUL_GetMessageBoxPresenter(&previous_, &previousRefcon_); }
	~MessageCapture() { EMUL_SetMessageBoxPresenter(previous_, previousRefcon_); }
	MessageCapture(const MessageCapture &) = delete;
	MessageCapture &operator=(const MessageCapture &) = delete;

	void Install() { EMUL_SetMessageBoxPresenter(&MessageCapture::Present, this); }
	/* Also records what reaches the log callback (U must be born). */
	void InstallLog() { U_SetLoggingCallback(&MessageCapture::Log, this); }

	std::vector<ShownMessage> shown;
	std::vector<LoggedMessage> logged;

	void Clear()
	{
		shown.clear();
		logged.clear();
	}
	const std::string &LastShown() const
	{
		static const std::string none;
		return shown.empty() ? none : shown.back().text;
	}
	const std::string &LastLogged() const
	{
		static const std::string none;
		return logged.empty() ? none : logged.back().text;
	}

private:
	static int32_t Present(void *refcon, void *, const char *title, const char *text, int32_t icon)
	{
		static_cast<MessageCapture *>(refcon)->shown.push_back(
			{title ? title : "", text ? text : "", icon});
		return 0;
	}
	static ErrCode Log(void *refcon, LocCode loc, int32_t severity, const char *text)
	{
		static_cast<MessageCapture *>(refcon)->logged.push_back({loc, severity, text ? text : ""});
		return 0;
	}

	EMUL_MessageBoxPresenter previous_ = nullptr;
	void *previousRefcon_ = nullptr;
};

/* The platform layer keeps every live handle in its registry, so the leak sanitizer never sees a
 * lost handle; a test that stopped the library must leave the allocated bytes where it found them. */
inline void ExpectNoHandleLeak(uint64_t allocatedAtStart)
{
	EXPECT_EQ(EMUL_GetAllocatedBytes(), allocatedAtStart) << "handles or pointers leaked";
}

/* Starts U alone for one test, with its dialogs and log captured; stops it after. */
class UTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		allocatedAtStart_ = EMUL_GetAllocatedBytes();
		messages.Install();
		ASSERT_EQ(U_Birth("Vantor test", 0), 0);
		messages.InstallLog();
		messages.Clear();
	}
	void TearDown() override
	{
		EXPECT_EQ(U_Death(), 0);
		ExpectNoHandleLeak(allocatedAtStart_);
	}

	MessageCapture messages;

private:
	uint64_t allocatedAtStart_ = 0;
};

/* Starts U, every string table and M for one test, with messages captured; stops them after. */
class LibraryTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		messages.Install();
		allocatedAtStart_ = EMUL_GetAllocatedBytes();
		ASSERT_EQ(U_Birth("Vantor test", 0), 0);
		messages.InstallLog();
		ASSERT_EQ(STRp_BirthStrTab(VT_GetStrTabDescriptors()), 0);
		int32_t started = 0;
		ASSERT_EQ(M_Birth(M_ServiceBasic, &started), 0);
		messages.Clear();
	}
	void TearDown() override
	{
		EXPECT_EQ(M_Death(), 0);
		EXPECT_EQ(STRp_DeathStrTab(VT_GetStrTabDescriptors()), 0);
		EXPECT_EQ(U_Death(), 0);
		ExpectNoHandleLeak(allocatedAtStart_);
	}

	MessageCapture messages;

private:
	uint64_t allocatedAtStart_ = 0;
};

} // namespace vt_test

#endif
