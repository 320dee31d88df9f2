/*
 * The lens formulas and the default camera's distance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BEE_Geometry.h"
#include "BEE_TestSupport.h"

namespace {

using bee_test::ProjectTest;

// One formula case: fn gets a and b and writes its result, which must come within 1e-4 of
// expected.
struct FormulaCase {
	const char *what;
	double a, b;
	double expected;
	ErrCode (*fn)(double, double, double *);
};

// sqrt(1872) is the diagonal of 36 by 24 film (1296 + 576). The field-of-view values fit
// 2·atan(film / (2·focal)): film 20 over focal 10 gives 2·atan(1) = 90 degrees. Aperture is focal
// / f-stop and f-stop is focal / aperture, with an aperture of 0 or NaN giving 0.
const FormulaCase kFormulas[] = {
	{"50 mm on 35 mm film", 50.0, std::sqrt(1872.0), 46.79300334, BEE_CalculateFieldOfView},
	{"film as wide as twice the focal length", 10.0, 20.0, 90.0, BEE_CalculateFieldOfView},
	{"focal length 0 sees everything", 0.0, 36.0, 180.0, BEE_CalculateFieldOfView},
	{"90 degrees over film 20", 90.0, 20.0, 10.0, BEE_CalculateFocalLength},
	{"the default camera over a diagonal of 800", 46.793003343965573, 800.0, 924.50033, BEE_CalculateFocalLength},
	{"aperture", 50.0, 2.0, 25.0, BEE_CalculateAperture},
	{"f-stop", 50.0, 25.0, 2.0, BEE_CalculateFStop},
	{"f-stop of aperture 0", 50.0, 0.0, 0.0, BEE_CalculateFStop},
	{"f-stop of an aperture that is not a number", 50.0, NAN, 0.0, BEE_CalculateFStop},
};

TEST(BEE_CameraFormulas, TableOfCases)
{
	for (const FormulaCase &c : kFormulas) {
		double out = -1.0;
		// The output starts at -1, so a call that returns 0 without writing fails the near check.
		EXPECT_EQ(c.fn(c.a, c.b, &out), 0) << c.what;
		EXPECT_NEAR(out, c.expected, 1e-4) << c.what;
	}
}

// Turning a focal length into degrees over 36 film and back must give the focal length again,
// within a billionth of it.
TEST(BEE_CameraFormulas, FieldOfViewAndFocalLengthInvertEachOther)
{
	for (double focal : {15.0, 35.0, 50.0, 200.0}) {
		double degrees = 0.0, back = 0.0;
		ASSERT_EQ(BEE_CalculateFieldOfView(focal, 36.0, &degrees), 0);
		ASSERT_EQ(BEE_CalculateFocalLength(degrees, 36.0, &back), 0);
		EXPECT_NEAR(back, focal, 1e-9 * focal);
	}
}

class BEE_CameraDistance : public ProjectTest {};

TEST_F(BEE_CameraDistance, NullOutputsAreBadParameters)
{
	EXPECT_EQ(BEE_CalculateFieldOfView(1, 1, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BEE_CalculateFocalLength(1, 1, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BEE_CalculateAperture(1, 1, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BEE_CalculateFStop(1, 1, nullptr), VT_ErrBadParam);
	BEE_ItemH comp = Add(BEE_ItemComp, "c");
	EXPECT_EQ(BEE_GetItemDiagonal(comp, nullptr), VT_ErrBadParam);
	EXPECT_EQ(BEE_GetDefaultCameraDistanceToImagePlane(comp, nullptr), VT_ErrBadParam);
}

TEST_F(BEE_CameraDistance, SquarePixels640By480)
{
	BEE_ItemH comp = Add(BEE_ItemComp, "c");
	double diagonal = 0.0, distance = 0.0;
	ASSERT_EQ(BEE_GetItemDiagonal(comp, &diagonal), 0);
	EXPECT_DOUBLE_EQ(diagonal, 800.0);
	ASSERT_EQ(BEE_GetDefaultCameraDistanceToImagePlane(comp, &distance), 0);
	// 640 by 480 has a diagonal of 800; the default camera's distance is that diagonal times 50
	// over the film diagonal sqrt(1872), about 924.5.
	EXPECT_NEAR(distance, 800.0 * 50.0 / std::sqrt(1872.0), 1e-9);
	EXPECT_NEAR(distance, 924.5, 0.01);
}

TEST_F(BEE_CameraDistance, PixelAspectWidensTheDiagonal)
{
	BEE_ItemH comp = Add(BEE_ItemComp, "c");
	(**comp).u.comp.pixelAspect = {2, 1};
	double diagonal = 0.0;
	ASSERT_EQ(BEE_GetItemDiagonal(comp, &diagonal), 0);
	// Pixel aspect 2/1 doubles the width to 1280 before the diagonal is taken.
	EXPECT_DOUBLE_EQ(diagonal, std::hypot(1280.0, 480.0));
}

TEST_F(BEE_CameraDistance, OnlyCompositionsHaveADefaultCamera)
{
	vt_test::MessageCapture messages;
	messages.Install();
	BEE_ItemH folder = Add(BEE_ItemFolder, "f");
	double distance = 5.0;
	// A folder has no default camera: a generic error, and the output is set to 0 although it
	// started at 5.
	EXPECT_EQ(BEE_GetDefaultCameraDistanceToImagePlane(folder, &distance), VT_ErrGeneric);
	EXPECT_EQ(distance, 0.0);
	bee_test::WrongMagic damaged;
	EXPECT_EQ(BEE_GetDefaultCameraDistanceToImagePlane(damaged, &distance), VT_ErrInternalDamaged);
	double diagonal = 5.0;
	EXPECT_EQ(BEE_GetItemDiagonal(damaged, &diagonal), VT_ErrInternalDamaged);
	EXPECT_EQ(diagonal, 0.0);
}

} // namespace
