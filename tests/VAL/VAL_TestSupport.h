/*
 * VAL_TestSupport.h -- the fixture of VAL's tests: the library's lower packages and VAL started,
 * and a check of the one report a failing call makes.
 */
#ifndef VAL_TEST_SUPPORT_H
#define VAL_TEST_SUPPORT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "VAL.h"
#include "VT_TestSupport.h"

namespace val_test {

class ValTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		vt_test::LibraryTest::SetUp();
		ASSERT_EQ(VAL_Birth(), VT_ErrNone);
		messages.Clear();
	}
	void TearDown() override
	{
		EXPECT_EQ(VAL_Death(), VT_ErrNone);
		vt_test::LibraryTest::TearDown();
	}

	/* Exactly one report was made, at VAL's site, with severity 8 and text in its line. */
	void ExpectOneReport(int32_t site, const std::string &text)
	{
		ASSERT_EQ(messages.logged.size(), 1u) << text;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgVAL, site));
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr(text));
		messages.Clear();
	}

	void ExpectNoReport()
	{
		EXPECT_TRUE(messages.logged.empty()) << messages.LastLogged();
	}

	/* Bytes held in handles and pointers. Handles stay listed by the platform layer after they
	 * are lost, so the leak checker cannot see a lost handle; this count can. */
	static uint64_t AllocatedBytes() { return EMUL_GetAllocatedBytes(); }
};

/* A value of a built-in numeric type holding number, set through the member its type uses. */
inline VAL_Value MakeNumeric(int32_t typeId, double number)
{
	VAL_Value value{};
	EXPECT_EQ(VAL_NewValue(typeId, nullptr, &value), VT_ErrNone);
	switch (typeId) {
	case VAL_TypeFpShort: value.data.fpShort = (float)number; break;
	case VAL_TypeFpLong: value.data.fpLong = number; break;
	case VAL_TypeULong: value.data.uword[0] = (uint32_t)number; break;
	case VAL_TypeFixed: value.data.word[0] = (int32_t)(number * 65536.0); break;
	case VAL_TypeUFixed: value.data.uword[0] = (uint32_t)(number * 65536.0); break;
	default: value.data.word[0] = (int32_t)number; break;
	}
	return value;
}

/* A new "NRVL Handle" value holding bytes. */
inline VAL_Value MakeHandle(const std::string &bytes)
{
	VAL_Value value{};
	uint32_t size = (uint32_t)bytes.size();
	EXPECT_EQ(VAL_NewValue(VAL_TypeHandle, &size, &value), VT_ErrNone);
	if (value.data.handle != nullptr && size > 0)
		std::memcpy(*value.data.handle, bytes.data(), size);
	return value;
}

inline std::string HandleBytes(const VAL_Value &value)
{
	uint32_t size = 0;
	EXPECT_EQ(VAL_GetDeepDataSize(&value, &size), VT_ErrNone);
	if (value.data.handle == nullptr || size == 0)
		return {};
	return std::string(*value.data.handle, size);
}

} // namespace val_test

#endif
