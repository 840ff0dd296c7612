// The caps of wide lines: the ink of a butt cap, whose quad is only the strip on its cut, and what the caps of pieces
// far beyond the guard band leave on the window.
#include <string>

#include "line_canvas.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Cap = ZT_Line_Cap;

class CapQuadTest : public ::testing::TestWithParam<Api> {
protected:
    LineCanvas canvas{GetParam(), 200, 200};
};
INSTANTIATE_ON_EVERY_API(CapQuadTest);

// The ink beyond a butt cap's cut is the kernel's tail alone: 0.8 x 1.1 x exp(-2 a^2 / 1.05^2) at a pixels beyond the
// end, which the point's half pixel puts on pixel centres: a = 1 leaves 218, a = 2 less than the 1 % that is kept. It
// lies only where the pixel is within half the stroke's odd width, 50.5, of the end: on 101 rows.
TEST_P(CapQuadTest, AButtCapInksItsStripAndNothingBeyond) {
    constexpr int kWeight = 101;
    const Path line{{80, 100}, {120, 100}};
    const Picture smooth = canvas.Shoot(kSmooth, Pen(kWeight, Cap::Butt), line);
    KeepPicture(smooth, "butt");
    const std::string row = std::string(3, '.') + std::string(41, '#') + std::string(3, '.');
    for (const int y : {60, 100, 140}) {
        EXPECT_EQ(RowText(smooth, y, 77, 123), row) << y;
        EXPECT_NEAR(Gray(smooth, 121, y), 218, 2) << y;
        EXPECT_NEAR(Gray(smooth, 79, y), 218, 2) << y;
    }

    int strip = 0;
    int beyond = 0;
    for (int y = 0; y < smooth.Height(); ++y) {
        for (int x = 0; x < smooth.Width(); ++x) {
            const bool inked = Gray(smooth, x, y) != 255;
            strip += inked && (x == 79 || x == 121);
            beyond += inked && (x < 79 || x > 121);
        }
    }
    EXPECT_EQ(strip, 2 * kWeight);
    EXPECT_EQ(beyond, 0);

    // Without anti-aliasing the cut adds no pixel whose centre lies a whole pixel beyond the end.
    EXPECT_EQ(InkedPixels(canvas.Shoot(kAliased, Pen(kWeight, Cap::Butt), line)), 41 * kWeight);
}

// A short piece a million pixels up is moved onto the guard band at 8192, where it shrinks to a point. Its caps belong
// a million pixels away, out of reach of the window however wide the stroke; a cap that truly reaches it still draws.
TEST_P(CapQuadTest, CapsOfPiecesFarBeyondTheGuardBandStayWhereTheyBelong) {
    constexpr int kWeight = 30001;
    const int pixels = canvas.scene.Width() * canvas.scene.Height();
    for (const Cap cap : {Cap::Butt, Cap::Round, Cap::Square, Cap::Diamond}) {
        const Picture smooth = canvas.Shoot(kSmooth, Pen(kWeight, cap), {{100, 1e6f}, {100, 1e6f + 30}});
        EXPECT_EQ(InkedPixels(smooth), 0) << "cap " << static_cast<int>(cap);

        const Picture aliased = canvas.Shoot(kAliased, Pen(kWeight, cap), {{100, 1e6f + 30}, {100, 1e6f}});
        EXPECT_EQ(InkedPixels(aliased), 0) << "cap " << static_cast<int>(cap);
    }

    // A closed ring up there, whose every side shrinks to a point on the band, leaves no dot on the window either.
    const Path ring{{100, 1e6f}, {100, 1e6f + 30}, {120, 1e6f + 15}, {100, 1e6f}};
    EXPECT_EQ(InkedPixels(canvas.Shoot(kSmooth, Pen(kWeight, Cap::Round, ZT_Line_Join::Round), ring)), 0);

    // The same piece 10000 pixels up truly reaches the window: its round cap, a disc of radius 15000, covers it all.
    EXPECT_EQ(InkedPixels(canvas.Shoot(kSmooth, Pen(kWeight, Cap::Round), {{100, 10000}, {100, 10030}})), pixels);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
