// The length of the emulated dashes on the 3D device's engine path, which the DPI scale of the first dashed line of
// the process fixes. Each test runs in a process of its own, so each one's line is that first dashed line.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "device3d/host_interface_3d.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class DashScale : public EnginePathTest {
protected:
    /// A 20-pixel line along x from (10, 20), dashed with the scale that the host set before it.
    Picture FirstDashedLineAt(float dpiScale) {
        Driver().set_option("Dpi_Scale", dpiScale);
        if (Driver().establish_all() != kEstablished)
            throw std::runtime_error("The 3D device could not be established again");
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_line_pattern(ZT_Line_Pattern::Selection);
        pen.set_color(ZT_RGB32::from_argb(kBlack));
        const std::vector<ZT_Point> line = {Centre(10, 20), Centre(30, 20)};
        Driver().DrawPolyline(pen, 2, line.data(), kStandardDrawDC);
        return EndAndRead();
    }

    /// The line of the test drawn as dashes and gaps of `dash` pixels: the rasteriser leaves out the last pixel.
    static Picture DashesOf(int dash) {
        Picture expected(kWidth, kHeight, kWhite);
        for (int x = 0; x < 20; ++x)
            if ((x / dash) % 2 == 0)
                expected.At(10 + x, kHeight - 1 - 20) = kBlack;
        return expected;
    }

    void ExpectDashesOf(float dpiScale, int dash) {
        const Picture picture = FirstDashedLineAt(dpiScale);
        KeepPicture(picture.Enlarged(4), "dashes");
        EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
        EXPECT_TRUE(SamePicture(picture, DashesOf(dash))) << "DPI scale " << dpiScale;
    }
};
INSTANTIATE_ON_EVERY_SETUP(DashScale);

// A sound scale sets the length: 3 pixels times the scale.
TEST_P(DashScale, OfTwoGivesDashesOfSixPixels) {
    ExpectDashesOf(2.0f, 6);
}

// A scale of 0 or less, one whose dash would be shorter than a pixel, and one that is not a number all count as 1:
// taken as they stand they made dashes of no length, or of a negative or NaN one, so that each segment asked for
// billions of points, or for a count that no integer holds.
TEST_P(DashScale, OfZeroGivesTheDashesOfScaleOne) {
    ExpectDashesOf(0.0f, 3);
}

TEST_P(DashScale, OfTheLeastDenormalGivesTheDashesOfScaleOne) {
    ExpectDashesOf(std::numeric_limits<float>::denorm_min(), 3);
}

TEST_P(DashScale, BelowAThirdGivesTheDashesOfScaleOne) {
    ExpectDashesOf(0.25f, 3);
}

TEST_P(DashScale, BelowZeroGivesTheDashesOfScaleOne) {
    ExpectDashesOf(-2.0f, 3);
}

TEST_P(DashScale, OfNaNGivesTheDashesOfScaleOne) {
    ExpectDashesOf(std::numeric_limits<float>::quiet_NaN(), 3);
}

TEST_P(DashScale, OfInfinityGivesTheDashesOfScaleOne) {
    ExpectDashesOf(std::numeric_limits<float>::infinity(), 3);
}

// A finite scale is taken as it is, however large: the one dash of the largest float covers the whole line.
TEST_P(DashScale, OfTheLargestFloatGivesOneDashOverTheLine) {
    ExpectDashesOf(std::numeric_limits<float>::max(), 20);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
