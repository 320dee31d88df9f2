/*
 * LIST_TestSupport.h -- lists made and disposed of within a test, and reading them back as vectors.
 */
#ifndef LIST_TEST_SUPPORT_H
#define LIST_TEST_SUPPORT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LIST.h"
#include "VT_TestSupport.h"

namespace list_test {

/* A list that is disposed of at the end of the scope (after its read-only count is cleared). */
class ListHolder {
public:
	ListHolder() = default;
	explicit ListHolder(LIST_Handle list) : list_(list) {}
	~ListHolder() { Reset(); }
	ListHolder(const ListHolder &) = delete;
	ListHolder &operator=(const ListHolder &) = delete;
	void Reset()
	{
		if (list_ == nullptr)
			return;
		while ((*list_)->readOnlyCount > 0)
			LIST_RemoveReadOnly(list_);
		EXPECT_EQ(LIST_Dispose(list_, refcon), 0);
		list_ = nullptr;
	}
	LIST_Handle get() const { return list_; }
	LIST_Handle *out() { return &list_; }
	operator LIST_Handle() const { return list_; }
	LIST_Header &header() const { return **list_; }
	void *refcon = nullptr;

private:
	LIST_Handle list_ = nullptr;
};

/* The 4-byte items of a list, read through the public interface. */
inline std::vector<int32_t> Values(LIST_Handle list)
{
	int32_t count = 0;
	EXPECT_EQ(LIST_GetNumItems(list, &count), 0);
	std::vector<int32_t> out((size_t)count);
	for (int32_t i = 0; i < count; ++i)
		EXPECT_EQ(LIST_Get4Item(list, i, &out[(size_t)i]), 0);
	return out;
}

/* Items of two 16-bit fields: key orders them, tag tells equal keys apart. */
struct Pair {
	int16_t key;
	int16_t tag;
	bool operator==(const Pair &o) const { return key == o.key && tag == o.tag; }
};

inline int32_t CompareKeys(void *, LIST_Handle, const void *a, const void *b)
{
	return static_cast<const Pair *>(a)->key - static_cast<const Pair *>(b)->key;
}

inline std::vector<Pair> Pairs(LIST_Handle list)
{
	int32_t count = 0;
	EXPECT_EQ(LIST_GetNumItems(list, &count), 0);
	std::vector<Pair> out((size_t)count);
	for (int32_t i = 0; i < count; ++i)
		EXPECT_EQ(LIST_GetItem(list, i, &out[(size_t)i]), 0);
	return out;
}

class ListTest : public vt_test::LibraryTest {
protected:
	/* A new list of 4-byte items holding values. */
	LIST_Handle NewValues(const std::vector<int32_t> &values, int32_t blockSize = 4,
	                      int32_t minBlocks = 1, int32_t flags = 0)
	{
		LIST_Handle list = nullptr;
		EXPECT_EQ(LIST_New(flags, 4, blockSize, minBlocks, &list), 0);
		for (int32_t v : values)
			EXPECT_EQ(LIST_Insert4(v, -1, list), 0);
		return list;
	}
	void ExpectReport(const std::string &text, int32_t severity = U_SevError)
	{
		ASSERT_EQ(messages.logged.size(), 1u)
			<< (messages.logged.empty() ? "no report" : messages.logged.back().text);
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr(text));
		EXPECT_EQ(messages.logged[0].severity, severity);
		messages.Clear();
	}
	void ExpectNoReport()
	{
		EXPECT_TRUE(messages.logged.empty()) << messages.logged.front().text;
		messages.Clear();
	}
};

} // namespace list_test

#endif
