/*
 * BEZ_TestSupport.h -- curves owned by a test, lists disposed of at the end of a test, and the
 * independent references the tests compare against (de Casteljau points, bisection, numerical
 * integration).
 */
#ifndef BEZ_TEST_SUPPORT_H
#define BEZ_TEST_SUPPORT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BEZ.h"
#include "LIST.h"
#include "VT_TestSupport.h"

namespace bez_test {

/* A curve record together with the control-point arrays it points at. */
class Curve {
public:
	Curve(std::vector<double> p0, std::vector<double> p1, std::vector<double> p2, std::vector<double> p3)
		: points_{std::move(p0), std::move(p1), std::move(p2), std::move(p3)}
	{
		Point();
	}
	/* A 2-D curve from four (x, y) pairs. */
	Curve(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
		: Curve({x0, y0}, {x1, y1}, {x2, y2}, {x3, y3})
	{
	}
	Curve(const Curve &other) : points_(other.points_) { Point(); }
	Curve &operator=(const Curve &) = delete;

	BEZ_Curve *get() { return &record_; }
	const BEZ_Curve *get() const { return &record_; }
	std::vector<double> &ctpt(int i) { return points_[(size_t)i]; }
	const std::vector<double> &ctpt(int i) const { return points_[(size_t)i]; }
	int32_t n() const { return record_.dimensionCount; }

	/* De Casteljau's construction: an evaluation independent of the library's formula. */
	std::vector<double> At(double t) const
	{
		std::vector<double> out((size_t)n());
		for (int32_t k = 0; k < n(); ++k) {
			double q[4] = {points_[0][(size_t)k], points_[1][(size_t)k], points_[2][(size_t)k],
			               points_[3][(size_t)k]};
			for (int level = 3; level > 0; --level) {
				for (int i = 0; i < level; ++i)
					q[i] = q[i] + (q[i + 1] - q[i]) * t;
			}
			out[(size_t)k] = q[0];
		}
		return out;
	}

	/* Speed |P'(t)| from the derivative's own Bernstein form. */
	double Speed(double t) const
	{
		const double u = 1.0 - t;
		double sum = 0.0;
		for (int32_t k = 0; k < n(); ++k) {
			const size_t c = (size_t)k;
			const double d = 3.0 * (u * u * (points_[1][c] - points_[0][c]) +
			                        2.0 * u * t * (points_[2][c] - points_[1][c]) +
			                        t * t * (points_[3][c] - points_[2][c]));
			sum += d * d;
		}
		return std::sqrt(sum);
	}

	/* Arc length from 0 to t by composite Simpson's rule on the speed. */
	double Length(double t = 1.0, int intervals = 20000) const
	{
		const double h = t / intervals;
		double sum = Speed(0.0) + Speed(t);
		for (int i = 1; i < intervals; ++i)
			sum += (i % 2 ? 4.0 : 2.0) * Speed(i * h);
		return sum * h / 3.0;
	}

	/* The t at which component k equals value, by bisection on a component that grows (or falls)
	 * monotonically. */
	double BisectT(int32_t k, double value) const
	{
		const bool falling = points_[3][(size_t)k] < points_[0][(size_t)k];
		double lo = 0.0, hi = 1.0;
		for (int i = 0; i < 200; ++i) {
			const double mid = 0.5 * (lo + hi);
			if (mid <= lo || mid >= hi)
				break;
			if ((At(mid)[(size_t)k] < value) != falling)
				lo = mid;
			else
				hi = mid;
		}
		return 0.5 * (lo + hi);
	}

private:
	void Point()
	{
		record_.dimensionCount = (int32_t)points_[0].size();
		for (int i = 0; i < 4; ++i)
			record_.ctpts[i] = points_[(size_t)i].data();
	}

	std::array<std::vector<double>, 4> points_;
	BEZ_Curve record_{};
};

/* A list disposed of at the end of the scope. */
class List {
public:
	List() = default;
	~List() { Reset(); }
	List(const List &) = delete;
	List &operator=(const List &) = delete;
	void Reset()
	{
		if (list_ != nullptr) {
			EXPECT_EQ(LIST_Dispose(list_, nullptr), 0);
		}
		list_ = nullptr;
	}
	LIST_Handle *out() { return &list_; }
	LIST_Handle get() const { return list_; }
	int32_t Count() const
	{
		int32_t count = -1;
		EXPECT_EQ(LIST_GetNumItems(list_, &count), 0);
		return count;
	}
	/* Every item's doubles, item after item. */
	std::vector<double> Doubles() const
	{
		const int32_t count = Count();
		const size_t perItem = (size_t)(*list_)->itemSize / sizeof(double);
		std::vector<double> out((size_t)count * perItem);
		for (int32_t i = 0; i < count; ++i)
			EXPECT_EQ(LIST_GetItem(list_, i, out.data() + (size_t)i * perItem), 0);
		return out;
	}
	std::vector<BEZ_ArcEntry> Entries() const
	{
		const std::vector<double> d = Doubles();
		std::vector<BEZ_ArcEntry> out;
		for (size_t i = 0; i + 1 < d.size(); i += 2)
			out.push_back({d[i], d[i + 1]});
		return out;
	}

private:
	LIST_Handle list_ = nullptr;
};

/* The library started as a shell starts it, with BEZ's reports captured. */
class BEZTest : public vt_test::LibraryTest {
protected:
	/* Exactly one report was made, at BEZ's site with severity 8, containing text. */
	void ExpectRefused(int32_t site, const std::string &text)
	{
		ASSERT_EQ(messages.logged.size(), 1u) << text;
		EXPECT_EQ(messages.logged[0].loc, VT_LOC(VT_PkgBEZ, site));
		EXPECT_EQ(messages.logged[0].severity, U_SevError);
		EXPECT_THAT(messages.logged[0].text, ::testing::HasSubstr(text));
		messages.Clear();
	}
	void ExpectNoReport()
	{
		EXPECT_TRUE(messages.logged.empty()) << messages.LastLogged();
		messages.Clear();
	}
};

/* Report sites, as the messages carry them. */
enum {
	kSiteNewCurve = 1,
	kSiteCurve = 2,
	kSiteEvaluate = 3,
	kSiteSolve = 4,
	kSiteArc = 5,
	kSiteSpline = 6,
	kSiteDistance = 7,
	kSiteSubdivide = 8,
	kSiteAdaptive = 9,
	kSiteDirectManip = 10,
	kSiteLinear = 11,
	kSiteFit = 12
};

} // namespace bez_test

#endif
