/*
 * TDB_TestSupport.h -- what the stream tests share: streams disposed of at the end of a scope,
 * streams built from tables of keys, reading keys back as doubles, and checking reports.
 */
#ifndef TDB_TEST_SUPPORT_H
#define TDB_TEST_SUPPORT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TDB.h"
#include "VT_TestSupport.h"

namespace tdb_test {

/* Every interpolation type 1..3 allowed. */
constexpr uint16_t kAllInterps = 0x7;
constexpr int32_t kScale = 100;  /* the time scale of the streams made below: 1/100 s */

/* A stream disposed of at the end of the scope. */
class StreamHolder {
public:
	StreamHolder() = default;
	explicit StreamHolder(TDB_StreamHandle stream) : stream_(stream) {}
	~StreamHolder() { Reset(); }
	StreamHolder(const StreamHolder &) = delete;
	StreamHolder &operator=(const StreamHolder &) = delete;
	void Reset(TDB_StreamHandle stream = nullptr)
	{
		if (stream_) {
			EXPECT_EQ(TDB_DisposeStream(stream_), 0);
		}
		stream_ = stream;
	}
	TDB_StreamHandle get() const { return stream_; }
	TDB_StreamHandle *out() { return &stream_; }
	TDB_StreamHandle release()
	{
		TDB_StreamHandle s = stream_;
		stream_ = nullptr;
		return s;
	}
	operator TDB_StreamHandle() const { return stream_; }
	TDB_Stream &rec() const { return **stream_; }

private:
	TDB_StreamHandle stream_ = nullptr;
};

/* One key of a table: time in the stream's scale, values, interpolations. */
struct Key {
	int32_t time;
	std::vector<double> values;
	int32_t in = TDB_InterpLinear;
	int32_t out = TDB_InterpLinear;
};

/* The parts of a key read back with TDB_GetKeyF. */
struct KeyData {
	std::vector<double> values, inSpeeds, inInfluences, outSpeeds, outInfluences;  /* non-spatial */
	std::vector<double> inTangents, outTangents;                                  /* spatial */
	int32_t in = 0, out = 0;
};

class StreamTest : public vt_test::LibraryTest {
protected:
	/* A new stream of doubles (or of desc); fails the test when it cannot be made. */
	TDB_StreamHandle NewStream(int32_t dimensions, bool constant = false, bool spatial = false,
	                           const TDB_ValueDesc *desc = nullptr, uint16_t iMask = kAllInterps,
	                           uint16_t spIMask = kAllInterps, uint32_t scale = kScale)
	{
		TDB_StreamHandle stream = nullptr;
		EXPECT_EQ(TDB_NewStream(dimensions, scale, constant, spatial, iMask, spIMask, desc, &stream), 0);
		return stream;
	}
	/* A keyed stream of doubles holding keys (inserted in the order given). */
	TDB_StreamHandle NewKeyedStream(int32_t dimensions, const std::vector<Key> &keys, bool spatial = false)
	{
		TDB_StreamHandle stream = NewStream(dimensions, false, spatial);
		for (const Key &k : keys)
			EXPECT_EQ(TDB_InsertKeyF(stream, nullptr, k.time, 0, k.values.data(), k.in, k.out), 0);
		return stream;
	}
	/* Key index read back as doubles. */
	KeyData GetKey(TDB_StreamHandle stream, int32_t index)
	{
		const TDB_Stream &s = **stream;
		const size_t n = (size_t)s.dimensions;
		const bool spatial = (s.flags & TDB_StreamSpatial) != 0;
		const bool constant = (s.flags & TDB_StreamConstant) != 0;
		std::vector<double> all(n * 5);
		KeyData out;
		EXPECT_EQ(TDB_GetKeyF(stream, index, all.data(), &out.in, &out.out), 0);
		auto part = [&](size_t k) { return std::vector<double>(all.begin() + (long)(k * n), all.begin() + (long)((k + 1) * n)); };
		out.values = part(0);
		if (constant)
			return out;
		if (spatial) {
			out.inTangents = part(1);
			out.outTangents = part(2);
		} else {
			out.inSpeeds = part(1);
			out.inInfluences = part(2);
			out.outSpeeds = part(3);
			out.outInfluences = part(4);
		}
		return out;
	}
	/* The times of every key, in the stream's scale. */
	std::vector<int32_t> KeyTimes(TDB_StreamHandle stream)
	{
		int32_t count = 0;
		EXPECT_EQ(TDB_GetNumKeys(stream, &count), 0);
		std::vector<int32_t> times;
		for (int32_t i = 0; i < count; ++i) {
			T_Time t{};
			EXPECT_EQ(TDB_IndexToTime(stream, i, &t), 0);
			times.push_back(t.value);
		}
		return times;
	}
	/* The value at a time in the stream's scale, as doubles. */
	std::vector<double> ValueAt(TDB_StreamHandle stream, int32_t time)
	{
		std::vector<double> v((size_t)(**stream).dimensions);
		EXPECT_EQ(TDB_GetValueF(stream, nullptr, time, v.data(), nullptr), 0);
		return v;
	}

	/* The one report made since the last check contains text and was made by TDB with severity 8. */
	void ExpectReport(const std::string &text, int32_t pkg = VT_PkgTDB)
	{
		ASSERT_EQ(messages.logged.size(), 1u)
			<< (messages.logged.empty() ? "no report" : messages.logged.back().text);
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr(text));
		EXPECT_EQ(messages.logged[0].loc >> 16, pkg);
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		messages.Clear();
	}
	void ExpectNoReport()
	{
		EXPECT_TRUE(messages.logged.empty()) << messages.logged.front().text;
		messages.Clear();
	}
};

} // namespace tdb_test

#endif
