/*
 * PF_TestSupport.h -- the fixture every pixel-engine test uses: U, the string tables, M and PF
 * started for one test, with messages captured; and small worlds over test-owned pixels.
 */
#ifndef PF_TEST_SUPPORT_H
#define PF_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PF_World.h"
#include "../support/VT_TestSupport.h"

/* Pixel comparison and printing for EXPECT_EQ (global, so that lookup finds them by the pixel
 * records' namespace). */
inline bool operator==(const PF_Pixel8 &a, const PF_Pixel8 &b)
{
	return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator==(const PF_Pixel16 &a, const PF_Pixel16 &b)
{
	return std::memcmp(&a, &b, sizeof a) == 0;
}
inline std::ostream &operator<<(std::ostream &os, const PF_Pixel8 &p)
{
	return os << "{a " << int(p.alpha) << ", r " << int(p.red) << ", g " << int(p.green) << ", b "
	          << int(p.blue) << "}";
}
inline std::ostream &operator<<(std::ostream &os, const PF_Pixel16 &p)
{
	return os << "{a " << p.alpha << ", r " << p.red << ", g " << p.green << ", b " << p.blue << "}";
}

namespace pf_test {

class PFTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		vt_test::LibraryTest::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_EQ(PF_Birth(), 0);
		messages.Clear();
	}
	void TearDown() override
	{
		EXPECT_EQ(PF_Death(), 0);
		vt_test::LibraryTest::TearDown();
	}
};

/* A world record over pixels the test owns (no platform bitmap): width x height pixels of type P
 * (PF_Pixel8 or PF_Pixel16), rows padded by padPixels pixels, every byte first set to fillByte so
 * that a write outside the rectangle shows. */
template <typename P>
class TestWorld {
public:
	TestWorld(int32_t width, int32_t height, int32_t padPixels = 0, uint8_t fillByte = 0)
		: stride_(width + padPixels), pixels_(static_cast<size_t>(stride_) * (height > 0 ? height : 0))
	{
		std::memset(pixels_.data(), fillByte, pixels_.size() * sizeof(P));
		world = PF_LayerDef{};
		world.flags = PF_WorldFlag_WRITEABLE | (sizeof(P) == 8 ? PF_WorldFlag_DEEP : 0u);
		world.data = pixels_.data();
		world.row_bytes = stride_ * static_cast<int32_t>(sizeof(P));
		world.width = width;
		world.height = height;
		world.extent_hint = M_Rect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
	}
	TestWorld(const TestWorld &) = delete;
	TestWorld &operator=(const TestWorld &) = delete;

	P &At(int32_t x, int32_t y) { return pixels_[static_cast<size_t>(y) * stride_ + x]; }
	/* The padding pixel after row y (only with padPixels > 0). */
	P &Pad(int32_t y) { return pixels_[static_cast<size_t>(y) * stride_ + world.width]; }
	void FillAll(const P &p)
	{
		for (auto &q : pixels_)
			q = p;
	}

	PF_LayerDef world;

private:
	int32_t stride_;
	std::vector<P> pixels_;
};

/* Pixel (x, y) of any world record, read by value. */
template <typename P>
P PixelOf(const PF_LayerDef &world, int32_t x, int32_t y)
{
	P p;
	std::memcpy(&p, static_cast<const char *>(world.data) + static_cast<intptr_t>(y) * world.row_bytes +
	                    static_cast<intptr_t>(x) * sizeof(P),
	            sizeof p);
	return p;
}

} // namespace pf_test

#endif
