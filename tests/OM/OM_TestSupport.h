/*
 * OM_TestSupport.h -- shapes made and disposed of within a test, paths built from point tables,
 * their points read back, and curve evaluation for comparing outlines.
 */
#ifndef OM_TEST_SUPPORT_H
#define OM_TEST_SUPPORT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BEZ.h"
#include "OM.h"
#include "VT_TestSupport.h"

/* In the global namespace, where lookup finds them for the library's own record types. */
inline bool operator==(const OM_Point &a, const OM_Point &b)
{
	return a.x == b.x && a.y == b.y;
}

inline std::ostream &operator<<(std::ostream &out, const OM_Point &p)
{
	return out << "(" << p.x << ", " << p.y << ")";
}

inline bool operator==(const M_FixedRect &a, const M_FixedRect &b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream &operator<<(std::ostream &out, const M_FixedRect &r)
{
	return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace om_test {

constexpr int32_t kOne = M_FIXED_ONE;
constexpr int32_t kFrac = M_FIX24_ONE;

using Points = std::vector<OM_Point>;

/* A shape disposed of at the end of the scope. */
class ShapeHolder {
public:
	ShapeHolder() = default;
	explicit ShapeHolder(OM_ShapeHandle shape) : shape_(shape) {}
	~ShapeHolder() { Reset(); }
	ShapeHolder(const ShapeHolder &) = delete;
	ShapeHolder &operator=(const ShapeHolder &) = delete;
	void Reset()
	{
		if (shape_) {
			EXPECT_EQ(OM_DisposeShape(shape_), 0);
		}
		shape_ = nullptr;
	}
	OM_ShapeHandle get() const { return shape_; }
	OM_ShapeHandle *out() { return &shape_; }
	operator OM_ShapeHandle() const { return shape_; }
	OM_Shape &rec() const { return **shape_; }

private:
	OM_ShapeHandle shape_ = nullptr;
};

/* The items of a shape's vertex list. */
inline Points PointsOf(OM_ShapeHandle shape)
{
	LIST_Handle list = (**shape).vertices;
	if (list == nullptr)
		return {};
	int32_t count = 0;
	EXPECT_EQ(LIST_GetNumItems(list, &count), 0);
	Points out((size_t)count);
	for (int32_t i = 0; i < count; ++i)
		EXPECT_EQ(LIST_GetItem(list, i, &out[(size_t)i]), 0);
	return out;
}

/* A vertex with its incoming and outgoing handle. */
struct Vertex {
	OM_Point in, at, out;
};

/* The list items of a path through the vertices: vertex, out, (next vertex's in) ... */
inline Points ItemsOf(const std::vector<Vertex> &vertices)
{
	Points items;
	for (size_t k = 0; k < vertices.size(); ++k) {
		items.push_back(vertices[k].at);
		items.push_back(vertices[k].out);
		items.push_back(vertices[(k + 1) % vertices.size()].in);
	}
	return items;
}

/* A corner vertex: both handles on it. */
inline Vertex Corner(int32_t x, int32_t y)
{
	return Vertex{{x, y}, {x, y}, {x, y}};
}

/* The point of segment k (from item 3k) of a path's items at t, in raw units. */
inline void SegmentPoint(const Points &items, size_t k, double t, double *xy)
{
	double p[4][2];
	for (size_t j = 0; j < 4; ++j) {
		const OM_Point &q = items[(3 * k + j) % items.size()];
		p[j][0] = q.x;
		p[j][1] = q.y;
	}
	BEZ_Curve curve{2, {p[0], p[1], p[2], p[3]}};
	ASSERT_EQ(BEZ_EvaluatePoint(&curve, t, xy), 0);
}

class ShapeTest : public vt_test::LibraryTest {
protected:
	/* A new shape; fails the test when it cannot be made. */
	OM_ShapeHandle NewShape(int32_t type, const M_FixedRect *bounds = nullptr)
	{
		OM_ShapeHandle shape = nullptr;
		EXPECT_EQ(OM_NewShape(type, bounds, &shape), 0);
		return shape;
	}
	/* A Bezier path of the given list items, in absolute form, its box enclosing them. */
	OM_ShapeHandle NewPath(const Points &items)
	{
		OM_ShapeHandle shape = NewShape(OM_ShapeBezier);
		for (const OM_Point &p : items)
			EXPECT_EQ(LIST_Insert(&p, -1, (**shape).vertices), 0);
		EXPECT_EQ(OM_RecalcBounds(shape), 0);
		return shape;
	}

	/* The one report made since the last check contains text and carries code's package. */
	void ExpectReport(const std::string &text, int32_t pkg = VT_PkgOM)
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

} // namespace om_test

#endif
